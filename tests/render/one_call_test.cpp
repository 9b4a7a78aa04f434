// one_call_test.cpp: the one-call HTML, which drops each block's inlines once written, equals parse
// + render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "examples.h"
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

TEST(OneCall, EmptyAndNullTextGiveAnEmptyString) {
  EXPECT_EQ(take(vellix_markdown_to_html(nullptr, 0, 0)), "");
  EXPECT_EQ(take(vellix_markdown_to_html("", 0, 0)), "");
  EXPECT_EQ(vellix_parser_finish_html(nullptr, 0), nullptr);
}

}  // namespace
