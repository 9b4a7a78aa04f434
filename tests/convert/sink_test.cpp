// sink_test.cpp: the one-call HTML handed out in pieces joins to the whole string.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/one_call.h"
#include "examples.h"
#include "render/xml.h"
#include "vellix.h"

namespace {

using vellix_test::conformance_examples;

constexpr int option_sets[] = {
    VELLIX_OPT_DEFAULT,
    VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SOFT_TO_HARD | VELLIX_OPT_SMART_PUNCT,
    VELLIX_OPT_ALLOW_UNSAFE | VELLIX_OPT_GFM,
    // Footnotes and heading ids build the whole tree first.
    VELLIX_OPT_GFM | VELLIX_OPT_FOOTNOTES | VELLIX_OPT_HEADING_IDS | VELLIX_OPT_FRONT_MATTER,
};

void collect(void *context, const char *data, size_t len) {
  static_cast<std::vector<std::string> *>(context)->emplace_back(data, len);
}

std::string take(char *s) {
  std::string out = s ? s : "<null>";
  std::free(s);
  return out;
}

std::string joined(const std::vector<std::string> &pieces) {
  std::string all;
  for (const std::string &piece : pieces) all += piece;
  return all;
}

// With pieces of a byte the output is cut after every node, so somewhere a
// cut falls between a block's last byte and the line break that the next
// block adds only when the output does not already end in one.
TEST(Sink, PiecesJoinToTheOneCallStringWhereverTheyAreCut) {
  for (int options : option_sets) {
    for (const auto &ex : conformance_examples()) {
      std::string expected =
          take(vellix_markdown_to_html(ex.markdown.data(), ex.markdown.size(), options));
      vellix_parser *p = vellix_parser_new(options);
      vellix_parser_feed(p, ex.markdown.data(), ex.markdown.size());
      std::vector<std::string> pieces;
      ASSERT_TRUE(vellix::parser_finish_html_to(p, options, {collect, &pieces, 1}));
      vellix_parser_free(p);
      ASSERT_EQ(joined(pieces), expected) << "example " << ex.number << ", options " << options;
    }
  }
}

// At the default size a long document still comes in several pieces.
TEST(Sink, LongDocumentComesInSeveralPieces) {
  std::string doc;
  for (const auto &ex : conformance_examples()) doc += ex.markdown + "\n\n";
  while (doc.size() < 400000) doc += doc;
  std::string expected = take(vellix_markdown_to_html(doc.data(), doc.size(), 0));
  vellix_parser *p = vellix_parser_new(0);
  vellix_parser_feed(p, doc.data(), doc.size());
  std::vector<std::string> pieces;
  ASSERT_TRUE(vellix::parser_finish_html_to(p, 0, {collect, &pieces, 0}));
  vellix_parser_free(p);
  EXPECT_GT(pieces.size(), 4u);
  EXPECT_EQ(joined(pieces), expected);
}

TEST(Sink, ShortDocumentsComeOutWholeAndEmptyOnesNotAtAll) {
  struct {
    const char *markdown;
    const char *html;
  } cases[] = {{"", nullptr},
               {"a\n", "<p>a</p>\n"},
               {"# h\n\n> q\n", "<h1>h</h1>\n<blockquote>\n<p>q</p>\n</blockquote>\n"}};
  for (const auto &c : cases) {
    vellix_parser *p = vellix_parser_new(0);
    vellix_parser_feed(p, c.markdown, std::char_traits<char>::length(c.markdown));
    std::vector<std::string> pieces;
    ASSERT_TRUE(vellix::parser_finish_html_to(p, 0, {collect, &pieces, 0}));
    if (c.html)
      EXPECT_EQ(pieces, std::vector<std::string>{c.html});
    else
      EXPECT_TRUE(pieces.empty());
    vellix_parser_free(p);
  }
}

// The XML writer hands over everything it has at each cut.
TEST(Sink, XmlPiecesJoinToTheWholeStringWhereverTheyAreCut) {
  for (int options : option_sets) {
    for (const auto &ex : conformance_examples()) {
      vellix_node *doc = vellix_parse_document(ex.markdown.data(), ex.markdown.size(), options);
      std::string expected = take(vellix_render_xml(doc, options));
      for (int32_t piece_size : {1, 0}) {
        std::vector<std::string> pieces;
        vellix::render_sink sink = {collect, &pieces, piece_size};
        EXPECT_EQ(vellix::render_xml_to(doc, options, &sink), nullptr);
        ASSERT_EQ(joined(pieces), expected)
            << "example " << ex.number << ", options " << options << ", pieces of " << piece_size;
      }
      vellix_node_free(doc);
    }
  }
}

TEST(Sink, NullOrFinishedParserWritesNothing) {
  std::vector<std::string> pieces;
  EXPECT_FALSE(vellix::parser_finish_html_to(nullptr, 0, {collect, &pieces, 0}));
  vellix_parser *p = vellix_parser_new(0);
  vellix_parser_feed(p, "a\n", 2);
  vellix_node_free(vellix_parser_finish(p));
  EXPECT_FALSE(vellix::parser_finish_html_to(p, 0, {collect, &pieces, 0}));
  vellix_parser_free(p);
  EXPECT_TRUE(pieces.empty());
}

}  // namespace
