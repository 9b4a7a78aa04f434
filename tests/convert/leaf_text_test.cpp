// leaf_text_test.cpp: leaf block text written into the text scratch, at every size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "counting_mem.h"
#include "vellix.h"

namespace {

using vellix_test::counting_mem;
using vellix_test::reset_counts;
using vellix_test::stats;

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

}  // namespace
