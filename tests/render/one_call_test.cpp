// one_call_test.cpp: the one-call HTML, which drops each block's inlines once written, equals parse
// + render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "examples.h"
#include "foundation/cpu.h"
#include "vellix.h"

namespace {

using vellix_test::conformance_examples;

constexpr int option_sets[] = {
    VELLIX_OPT_DEFAULT,
    VELLIX_OPT_SOURCEPOS,
    VELLIX_OPT_SOFT_TO_HARD,
    VELLIX_OPT_SOFT_TO_SPACE,
    VELLIX_OPT_CHECK_UTF8,
    VELLIX_OPT_SMART_PUNCT,
    VELLIX_OPT_ALLOW_UNSAFE,
    VELLIX_OPT_GFM,
    VELLIX_OPT_GFM | VELLIX_OPT_FRONT_MATTER | VELLIX_OPT_SOURCEPOS,
    VELLIX_OPT_TABLES | VELLIX_OPT_STRIKETHROUGH | VELLIX_OPT_TASKLISTS | VELLIX_OPT_AUTOLINKS,
    VELLIX_OPT_HEADING_IDS,
    VELLIX_OPT_HEADING_IDS | VELLIX_OPT_SOURCEPOS | VELLIX_OPT_TABLES | VELLIX_OPT_SMART_PUNCT,
    VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SOFT_TO_HARD | VELLIX_OPT_CHECK_UTF8 |
        VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_ALLOW_UNSAFE | VELLIX_OPT_GFM | VELLIX_OPT_FRONT_MATTER,
};

std::string take(char *s) {
  std::string out = s ? s : "<null>";
  std::free(s);
  return out;
}

std::string parse_then_render(const std::string &text, int options) {
  vellix_node *doc = vellix_parse_document(text.data(), text.size(), options);
  std::string html = take(vellix_render_html(doc, options));
  vellix_node_free(doc);
  return html;
}

// Fed in pieces of three bytes, so lines and blocks end across pieces.
std::string fed_then_finished_html(const std::string &text, int options) {
  vellix_parser *p = vellix_parser_new(options);
  for (size_t at = 0; at < text.size(); at += 3)
    vellix_parser_feed(p, text.data() + at, text.size() - at < 3 ? text.size() - at : 3);
  std::string html = take(vellix_parser_finish_html(p, options));
  EXPECT_EQ(vellix_parser_finish_html(p, options), nullptr);
  vellix_parser_free(p);
  return html;
}

TEST(OneCall, EveryExampleWithEveryOptionSetEqualsParseAndRender) {
  for (int options : option_sets) {
    for (const auto &ex : conformance_examples()) {
      std::string expected = parse_then_render(ex.markdown, options);
      ASSERT_EQ(take(vellix_markdown_to_html(ex.markdown.data(), ex.markdown.size(), options)),
                expected)
          << "example " << ex.number << ", options " << options;
    }
  }
}

// One long document: the blocks' inline nodes come and go many times over,
// and reference definitions far below their links still resolve.
TEST(OneCall, AllExamplesAsOneDocumentEqualsParseAndRender) {
  std::string all;
  for (const auto &ex : conformance_examples()) all += ex.markdown + "\n\n";
  all += "| a | b |\n|---|:-:|\n| *c* | d ~~e~~ www.example.com |\n\n- [x] done\n\n";
  all += "# Same\n\nSame\n---\n\n> # Same\n\n- # Same-1\n\n# *Same*\n\n";
  all += "[late]: /defined-last\n";
  all = "[late] *and* [late][]\n\n" + all;
  for (int options : option_sets) {
    std::string expected = parse_then_render(all, options);
    EXPECT_EQ(take(vellix_markdown_to_html(all.data(), all.size(), options)), expected)
        << "options " << options;
    EXPECT_EQ(fed_then_finished_html(all, options), expected) << "options " << options;
  }
}

// The one-call path may keep a soft break inside the text around it, which
// only holds where the break is written as a line ending: not in an image's
// description, not in a heading's id, not when the options given at the end
// ask for breaks or spaces.
TEST(OneCall, SoftBreaksWriteAsParseAndRenderWhateverTheirNeighbours) {
  std::string long_lines;
  for (int i = 0; i < 900; i++) long_lines += "word" + std::to_string(i) + " and more\n";
  const std::string cases[] = {
      "a\nb",
      "a \nb",
      "a\n  b",
      "a\t\nb",
      "a\n\tb",
      "a  \nb",
      "a\\\nb",
      "a\r\nb\rc",
      "a\n*b*\nc",
      "*a\nb*\nc",
      "`a\nb`\nc",
      "a &amp;\nb &copy;\n\\*\nc",
      "![a\nb](/u)\nc",
      "[a\nb](/u)\nc\n![d\n[e\nf](/v)\ng](/w)",
      "[a\nb\nc",
      "x\n![a\nb\n",
      "a\n<b\nc='d'>\ne",
      "\"a\nb\" --\n...\nc",
      "a ~~b\nc~~\nd",
      "www.a.com\nb www.c.com\nd@e.co\nf",
      "Setext\nheading\n===\n\n# atx\n\n- item\n  more\n\n> quote\n> more",
      "| a |\n|---|\n| b\nc |",
      long_lines,
  };
  constexpr int render_sets[] = {VELLIX_OPT_DEFAULT, VELLIX_OPT_SOFT_TO_HARD,
                                 VELLIX_OPT_SOFT_TO_SPACE, VELLIX_OPT_HEADING_IDS};
  for (const std::string &text : cases) {
    for (int options : option_sets) {
      EXPECT_EQ(take(vellix_markdown_to_html(text.data(), text.size(), options)),
                parse_then_render(text, options))
          << "options " << options << " on\n"
          << text;
      // Parsed with one set, written with another.
      for (int render : render_sets) {
        vellix_node *doc = vellix_parse_document(text.data(), text.size(), options);
        std::string expected = take(vellix_render_html(doc, render));
        vellix_node_free(doc);
        vellix_parser *p = vellix_parser_new(options);
        vellix_parser_feed(p, text.data(), text.size());
        EXPECT_EQ(take(vellix_parser_finish_html(p, render)), expected)
            << "options " << options << ", written with " << render << " on\n"
            << text;
        vellix_parser_free(p);
      }
    }
  }
}

// A paragraph's text nodes point into its text where their bytes stand
// there as they are; text that follows one without being the next bytes of
// the input (an entity, an escape, a line ending after spaces, a delimiter or
// bracket left as text) must go into a copy, never over the input, which
// later runs still read. Long runs make the copy larger than a pool carve.
TEST(OneCall, TextThatGrowsPastItsInputMatchesParseAndRender) {
  std::string long_run(70000, 'x');
  const std::string cases[] = {
      "abc&amp;def &copy; ghi",
      "abc\\*def\\_ghi\\",
      "abc!def ![ ghi",
      "abc]def] ghi",
      "abc<def <1 ghi",
      "abc `def ``ghi",
      "abc * def _ ghi ** jkl",
      "abc \ndef  \nghi \njkl",
      "[abc &amp; def\nghi",
      "a \"b\" 'c' -- d...",
      "a ~b~ ~~c",
      long_run + "&amp;" + long_run + "\\*" + long_run,
      long_run + " \n" + long_run + "!" + long_run,
  };
  for (bool narrow : {false, true}) {
    vellix::wide_scans_disabled = narrow;
    for (const std::string &text : cases) {
      for (int options : option_sets) {
        EXPECT_EQ(take(vellix_markdown_to_html(text.data(), text.size(), options)),
                  parse_then_render(text, options))
            << "options " << options << (narrow ? ", narrow scans" : "") << " on\n"
            << text.substr(0, 80);
      }
    }
  }
  vellix::wide_scans_disabled = false;
}

// A block whose inlines would be one run of its text is written without a
// parse; anything in it that the parse would make more of must send it back
// to the parse, wherever it lies against the scan's sixteen- and
// thirty-two-byte steps, at the first byte, and whichever the options.
TEST(OneCall, BlocksThatAreAlmostOneRunOfTextMatchParseAndRender) {
  const std::string breakers[] = {
      "\n ", " \n", "\n\t", "\t\n", "  \n", "\r\n", "\r", "*",  "_",   "&amp;", "\\", "`",
      "<",   "[",   "]",    "!",    "'",    "\"",   "-",  "--", "...", "~",     "~~", "www.a.com"};
  const std::string line = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV";
  std::string doc;
  for (const std::string &b : breakers) {
    for (size_t at : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{31}, size_t{32},
                      size_t{33}, line.size() - 1, line.size()}) {
      std::string text = line.substr(0, at) + b + line.substr(at);
      doc += text + "\n\n# " + text + "\n\n" + text + "\n" + line + "\n---\n\n- " + text + "\n\n";
    }
  }
  doc += "plain\nlines\nonly\n\n# plain heading\n\nSetext\nplain\n===\n\n#\n\n";
  for (bool narrow : {false, true}) {
    vellix::wide_scans_disabled = narrow;
    for (int options : option_sets)
      EXPECT_EQ(take(vellix_markdown_to_html(doc.data(), doc.size(), options)),
                parse_then_render(doc, options))
          << "options " << options << (narrow ? ", narrow scans" : "");
  }
  vellix::wide_scans_disabled = false;
}

TEST(OneCall, EmptyAndNullTextGiveAnEmptyString) {
  EXPECT_EQ(take(vellix_markdown_to_html(nullptr, 0, 0)), "");
  EXPECT_EQ(take(vellix_markdown_to_html("", 0, 0)), "");
  EXPECT_EQ(vellix_parser_finish_html(nullptr, 0), nullptr);
}

}  // namespace
