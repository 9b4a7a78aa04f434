// feed_test.cpp: text fed in pieces parses like one piece; byte order marks, CR LF, NUL.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_helpers.h"
#include "examples.h"
#include "foundation/cpu.h"

namespace {

using block_test::full_dump;

// Feeds the text cut at the given offsets (ascending), then finishes.
std::string dump_of_pieces(const std::string &text, const std::vector<size_t> &cuts,
                           int options = 0) {
  vellix_parser *parser = vellix_parser_new(options);
  size_t from = 0;
  for (size_t cut : cuts) {
    vellix_parser_feed(parser, text.data() + from, cut - from);
    from = cut;
  }
  vellix_parser_feed(parser, text.data() + from, text.size() - from);
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  std::string out = full_dump(doc);
  vellix_node_free(doc);
  return out;
}

std::string dump_of_document(const std::string &text, int options = 0) {
  return block_test::parse_full(text, options);
}

std::string with_line_ends(const std::string &text, const char *ending) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += ending;
    else
      out += c;
  }
  return out;
}

// Every way of cutting the text in two, and one byte at a time.
void expect_same_for_every_split(const std::string &text, const std::string &expected,
                                 int options = 0) {
  for (size_t k = 0; k <= text.size(); k++)
    ASSERT_EQ(dump_of_pieces(text, {k}, options), expected) << "cut at " << k;
  std::vector<size_t> every;
  for (size_t k = 1; k < text.size(); k++) every.push_back(k);
  ASSERT_EQ(dump_of_pieces(text, every, options), expected) << "one byte at a time";
}

TEST(Feeding, EveryConformanceExampleSplitAnywhere) {
  const auto &examples = vellix_test::conformance_examples();
  ASSERT_EQ(examples.size(), 652u);
  for (const auto &ex : examples) {
    SCOPED_TRACE(testing::Message() << "example " << ex.number);
    const std::string expected = dump_of_document(ex.markdown);
    expect_same_for_every_split(ex.markdown, expected);
    // CR LF and CR end lines exactly like LF, wherever the pieces are cut.
    const std::string crlf = with_line_ends(ex.markdown, "\r\n");
    ASSERT_EQ(dump_of_document(crlf), expected);
    expect_same_for_every_split(crlf, expected);
    ASSERT_EQ(dump_of_document(with_line_ends(ex.markdown, "\r")), expected);
  }
}

std::string long_document() {
  std::string doc;
  for (const auto &ex : vellix_test::conformance_examples()) doc += ex.markdown + "\n";
  doc += "- é ὐ 😀 multi-byte\n  > quoted ü\n\n```\nç\n```\n";
  return doc;
}

TEST(Feeding, LongDocumentInRandomPieces) {
  for (const char *ending : {"\n", "\r\n", "\r"}) {
    const std::string text = with_line_ends(long_document(), ending);
    const std::string expected = dump_of_document(text);
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; round++) {
      std::uniform_int_distribution<size_t> step(1, round < 20 ? 8 : 300);
      std::vector<size_t> cuts;
      for (size_t at = step(rng); at < text.size(); at += step(rng)) cuts.push_back(at);
      ASSERT_EQ(dump_of_pieces(text, cuts), expected) << "round " << round;
    }
  }
}

TEST(Feeding, CutsInsideMultiByteCharactersAndCrLf) {
  const std::string text = with_line_ends(long_document(), "\r\n");
  const std::string expected = dump_of_document(text);
  std::vector<size_t> inside;  // just after a lead or continuation byte, or a CR
  for (size_t k = 1; k < text.size(); k++) {
    unsigned char before = static_cast<unsigned char>(text[k - 1]);
    unsigned char at = static_cast<unsigned char>(text[k]);
    if (before == '\r' || (at >= 0x80 && at < 0xC0)) inside.push_back(k);
  }
  ASSERT_GT(inside.size(), 100u);
  ASSERT_EQ(dump_of_pieces(text, inside), expected);
  // Repair of invalid UTF-8 works on whole lines, so cut characters survive it.
  const std::string small = "é\r\nὐ 😀\r\n    ç\r\n";
  expect_same_for_every_split(small, dump_of_document(small, VELLIX_OPT_CHECK_UTF8),
                              VELLIX_OPT_CHECK_UTF8);
  EXPECT_EQ(dump_of_document(small, VELLIX_OPT_CHECK_UTF8), dump_of_document(small));
}

TEST(Feeding, CrThenLfInTheNextPieceEndsOneLine) {
  const std::string one = dump_of_document("a\r\nb");
  EXPECT_EQ(dump_of_pieces("a\r\nb", {2}), one);
  // An empty piece in between changes nothing.
  EXPECT_EQ(dump_of_pieces("a\r\nb", {2, 2, 2}), one);
  EXPECT_EQ(block_test::parse_outline("a\r\nb"), "p\"a\\nb\"");
  // Two CRs are two line ends even when a piece ends between them.
  EXPECT_EQ(dump_of_pieces("a\r\rb", {2}), dump_of_document("a\n\nb"));
}

std::string outline_of_pieces(const std::vector<std::string> &pieces) {
  vellix_parser *parser = vellix_parser_new(0);
  for (const std::string &p : pieces) vellix_parser_feed(parser, p.data(), p.size());
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  std::string out = block_test::outline(doc);
  vellix_node_free(doc);
  return out;
}

// A byte order mark is dropped only at the very start of the input, however
// the input is cut: a mark cut over pieces is still a mark, and one anywhere
// else is text.
TEST(Feeding, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct bom_case {
    std::string markdown;
    std::string expected;
  };
  const bom_case cases[] = {
      {bom + "# Title\n", "h1\"Title\""},
      {bom + "a\n", "p\"a\""},
      {bom, ""},
      {bom + bom + "a", "p\"" + bom + "a\""},
      {"ab" + bom + "c\n", "p\"ab" + bom + "c\""},
      {"a\n" + bom + "b\n", "p\"a\\n" + bom + "b\""},
      // The start of a mark that does not go on is text.
      {"\xEF\xBB", "p\"\xEF\xBB\""},
      {"\xEF\xBB# x\n", "p\"\xEF\xBB# x\""},
      {"\xEF\n# x\n", "p\"\xEF\" h1\"x\""},
      {"\xEF\xBB\xBB\n", "p\"\xEF\xBB\xBB\""},
      {"\xEF\xEF\xBB\xBF", "p\"\xEF" + bom + "\""},
  };
  for (const bom_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "markdown: " << block_test::quoted(c.markdown.c_str()));
    EXPECT_EQ(block_test::parse_outline(c.markdown), c.expected);
    EXPECT_EQ(outline_of_pieces({c.markdown}), c.expected);
    expect_same_for_every_split(c.markdown, dump_of_document(c.markdown));
  }
  // The stream reader takes the mark like one piece does.
  const std::string text = bom + "# Title\n";
  FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  ASSERT_NE(f, nullptr);
  vellix_node *doc = vellix_parse_file(f, 0);
  std::fclose(f);
  EXPECT_EQ(block_test::outline(doc), "h1\"Title\"");
  vellix_node_free(doc);
}

TEST(Feeding, NulBecomesReplacementCharacter) {
  const std::string nul("a\0b\n\0\n", 6);
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(block_test::parse_outline(nul), "p\"a" + fffd + "b\\n" + fffd + "\"");
  expect_same_for_every_split(nul, dump_of_document(nul));
  // Four bytes, not three, so line lengths count the replacement's bytes.
  vellix_node *doc = vellix_parse_document("a\0", 2, 0);
  vellix_node *para = vellix_node_first_child(doc);
  EXPECT_EQ(vellix_node_get_end_column(para), 4);
  vellix_node_free(doc);
}

// Whole pieces are searched for line ends many bytes at a time (more where
// the processor has the wide scans), past the control bytes that end no
// line; one byte at a time they are searched byte by byte. Wherever such a
// byte stands before a line end, or a NUL, all cut the same lines.
TEST(Feeding, ControlBytesBeforeLineEndsInLongLines) {
  const std::string stops[] = {"\n", "\r", "\r\n", std::string(1, '\0')};
  for (bool narrow : {false, true}) {
    vellix::wide_scans_disabled = narrow;
    for (char control : {'\t', '\x0B', '\x0C', '\x01'}) {
      for (const std::string &stop : stops) {
        std::string text;
        for (int at = 0; at < 40; at++)
          for (int end = at + 1; end < 70; end++)
            text += std::string(at, 'x') + control + std::string(end - at - 1, 'y') + stop;
        std::vector<size_t> every;
        for (size_t k = 1; k < text.size(); k++) every.push_back(k);
        ASSERT_EQ(dump_of_document(text), dump_of_pieces(text, every))
            << "control " << int(control) << " stop " << int(stop[0]) << " narrow " << narrow;
      }
    }
  }
  vellix::wide_scans_disabled = false;
}

TEST(Feeding, UnfinishedLastLineWaitsForFinish) {
  EXPECT_EQ(outline_of_pieces({"ab", "c"}), "p\"abc\"");
  EXPECT_EQ(outline_of_pieces({"    code"}), "code\"code\\n\"");
  EXPECT_EQ(outline_of_pieces({}), "");
  EXPECT_EQ(outline_of_pieces({"", ""}), "");
}

TEST(Feeding, CheckUtf8RepairsEachLine) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct utf8_case {
    std::string markdown;
    std::string repaired;  // outline with VELLIX_OPT_CHECK_UTF8
    std::string raw;       // outline without it
  };
  const utf8_case cases[] = {
      {"a\xFF"
       "b\n",
       "p\"a" + fffd + "b\"",
       "p\"a\xFF"
       "b\""},
      {"    \xC3\n", "code\"" + fffd + "\\n\"", "code\"\xC3\\n\""},
      {"x\xE2\x82\n", "p\"x" + fffd + "\"", "p\"x\xE2\x82\""},
      // The fence recogniser refuses ill-formed info text; repaired, it is a fence.
      {"~~~ \xFF\nx\n", "code(" + fffd + ")\"x\\n\"", "p\"~~~ \xFF\\nx\""},
      {"ok é\n", "p\"ok é\"", "p\"ok é\""},
  };
  for (const utf8_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "markdown: " << block_test::quoted(c.markdown.c_str()));
    EXPECT_EQ(block_test::parse_outline(c.markdown, VELLIX_OPT_CHECK_UTF8), c.repaired);
    EXPECT_EQ(block_test::parse_outline(c.markdown), c.raw);
  }
}

}  // namespace
