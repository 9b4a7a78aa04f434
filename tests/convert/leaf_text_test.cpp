// leaf_text_test.cpp: leaf block text written into the text scratch, at every size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "counting_mem.h"
#include "vellix.h"

namespace {

using vellix_test::counting_mem;
using vellix_test::reset_counts;
using vellix_test::stats;
using namespace std::string_literals;

// A document and the HTML it must give, built block by block. Every block's
// bytes differ from its neighbours', so text that lands in the wrong place
// or is overwritten by a later block shows.
struct document {
  std::string markdown;
  std::string html;
  char letter = 'a';

  std::string line(int32_t len) {
    std::string s(static_cast<size_t>(len), letter);
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    return s;
  }
  void paragraph(int lines, int32_t len) {
    html += "<p>";
    for (int i = 0; i < lines; i++) {
      std::string l = line(len);
      markdown += l + "\n";
      html += l + (i + 1 < lines ? "\n" : "");
    }
    html += "</p>\n";
    markdown += "\n";
  }
  void code(int lines, int32_t len) {
    markdown += "```\n";
    html += "<pre><code>";
    for (int i = 0; i < lines; i++) {
      std::string l = line(len);
      markdown += l + "\n";
      html += l + "\n";
    }
    markdown += "```\n\n";
    html += "</code></pre>\n";
  }
  // A paragraph of one link reference definition alone goes, and leaves no
  // HTML; its title runs over many lines.
  void definition(int lines, int32_t len) {
    markdown += "[" + line(3) + "]: /u '";
    for (int i = 0; i < lines; i++) markdown += line(len) + "\n";
    markdown += "'\n\n";
  }
  void heading(int32_t len) {
    std::string l = line(len);
    markdown += "## " + l + "\n";
    html += "<h2>" + l + "</h2>\n";
  }
};

std::string to_html_through(vellix_mem *mem, const std::string &markdown, size_t piece) {
  vellix_parser *parser = vellix_parser_new_with_mem(0, mem);
  for (size_t at = 0; at < markdown.size(); at += piece)
    vellix_parser_feed(parser, markdown.data() + at, std::min(piece, markdown.size() - at));
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  char *html = vellix_render_html(doc, 0);  // from the tree's allocator
  std::string out = html;
  mem->free(html);
  vellix_node_free(doc);
  return out;
}

// Around the sizes where the scratch changes what it does: a text that
// fills the rest of a chunk, one long enough for a chunk of its own, one
// longer than a usual chunk, one that grows its own chunk many times over.
TEST(LeafText, TextsOfEverySizeKeepTheirBytes) {
  struct shape {
    int lines;
    int32_t len;
  };
  const shape shapes[] = {{1, 1},      {3, 40},     {1, 65535},  {1, 65537},  {2, 40000},
                          {1, 262143}, {1, 262145}, {300, 3000}, {7, 150000}, {1, 0}};
  document d;
  for (const shape &s : shapes) {
    if (s.len > 0) {
      d.paragraph(s.lines, s.len);
      d.heading(s.len < 100 ? s.len : 100);
    }
    d.code(s.lines, s.len);
    d.definition(s.lines, s.len > 0 ? s.len : 1);
    d.paragraph(2, 10);  // short ones between long ones reuse the newest chunk
  }
  for (size_t piece : {d.markdown.size(), size_t{4093}}) {
    SCOPED_TRACE(piece);
    reset_counts();
    EXPECT_EQ(to_html_through(counting_mem(), d.markdown, piece), d.html);
    EXPECT_EQ(stats().live, 0);
  }
  char *html = vellix_markdown_to_html(d.markdown.data(), d.markdown.size(), 0);
  EXPECT_EQ(std::string(html), d.html);
  std::free(html);
}

// The open leaf's text belongs to the parser until the block closes, and
// goes with a parser that is never finished, in a chunk of its own or not.
TEST(LeafText, AnUnfinishedParserFreesItsOpenText) {
  for (int32_t len : {10, 70000, 300000}) {
    SCOPED_TRACE(len);
    for (const char *opener : {"", "```\n", "<div>\n"}) {
      reset_counts();
      vellix_parser *parser = vellix_parser_new_with_mem(0, counting_mem());
      std::string text = std::string("p\n\n") + opener + std::string(len, 'x') + "\n" +
                         std::string(len, 'y') + "\n";
      vellix_parser_feed(parser, text.data(), text.size());
      vellix_parser_free(parser);
      EXPECT_EQ(stats().live, 0);
    }
  }
}

// Fed in pieces, no text can stay in the input; given whole, a paragraph's
// lines that follow one another unchanged in it are read where they stand.
// Both must give the same HTML, and the whole input is given in a buffer of
// its exact size, so that the sanitizer sees a read past its end.
std::string html_fed_in_pieces(const std::string &markdown, int options) {
  vellix_parser *parser = vellix_parser_new(options);
  for (char c : markdown) vellix_parser_feed(parser, &c, 1);
  char *html = vellix_parser_finish_html(parser, options);
  vellix_parser_free(parser);
  std::string out = html;
  std::free(html);
  return out;
}

TEST(LeafText, TextReadInPlaceGivesWhatACopyGives) {
  // A NUL in the input is read as U+FFFD, so its line cannot stay in place.
  const std::string inputs[] = {
      "a\n"s,
      "a"s,
      "a\nb\nc\n"s,
      "a\n  b\nc\n"s,
      "a\r\nb\r\n"s,
      "a\nb\r\nc\n"s,
      "a \nb\\\nc  \n"s,
      "- a\n- b\n  c\nd\n"s,
      "> a\nb\n> c\n"s,
      "a\n===\nb\n---\n"s,
      "[x]: /u\n[x] and [y]\n\n[y]: /v 'long\ntitle'\n"s,
      "[x]: /u\n"s,
      "a|b\n-|-\nc|d\n"s,
      "x\na|b\n-|-\n"s,
      "- [ ] a\n- [x] b\nc\n"s,
      "a\n```\ncode\n```\n"s,
      "a\n\tb\n"s,
      "\xef\xbb\xbf"s + "a\nb\n",
      "---\nk: v\n---\na\nb\n"s,
      "---\nk: v\na\nb\n"s,
      "a\0b\nc\n"s,
      "*a\nb* `c\nd` <e\nf> [g\nh](/u)\n"s,
      "a\n    b\n"s,
      "a\n<div>\nb\n"s,
  };
  const int option_sets[] = {0,
                             VELLIX_OPT_SOURCEPOS,
                             VELLIX_OPT_GFM,
                             VELLIX_OPT_SOFT_TO_SPACE | VELLIX_OPT_CHECK_UTF8,
                             VELLIX_OPT_FRONT_MATTER | VELLIX_OPT_SMART_PUNCT,
                             VELLIX_OPT_GFM | VELLIX_OPT_FOOTNOTES | VELLIX_OPT_SOURCEPOS};
  for (const std::string &markdown : inputs) {
    auto exact = std::make_unique<char[]>(markdown.size());
    std::memcpy(exact.get(), markdown.data(), markdown.size());
    for (int options : option_sets) {
      SCOPED_TRACE(testing::Message() << '"' << markdown << "\" options " << options);
      std::string expected = html_fed_in_pieces(markdown, options);
      char *one_call = vellix_markdown_to_html(exact.get(), markdown.size(), options);
      EXPECT_EQ(one_call, expected);
      std::free(one_call);
      vellix_node *doc = vellix_parse_document(exact.get(), markdown.size(), options);
      char *html = vellix_render_html(doc, options);
      EXPECT_EQ(html, expected);
      std::free(html);
      vellix_node_free(doc);
      EXPECT_EQ(std::string(exact.get(), markdown.size()), markdown) << "the input was written";
    }
  }
}

}  // namespace
