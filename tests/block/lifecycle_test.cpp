// lifecycle_test.cpp: creating, finishing and freeing parsers; reading streams; the version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "block/parser.h"
#include "block_helpers.h"
#include "counting_mem.h"

namespace {

using vellix_test::counting_mem;
using vellix_test::reset_counts;
using vellix_test::stats;

TEST(ParserLifecycle, FinishedTreeOutlivesParserAndLeaksNothing) {
  reset_counts();
  vellix_parser *parser = vellix_parser_new_with_mem(0, counting_mem());
  const char text[] = "[a]: /u\n\n> - x\n>   ```\n>   code\n\n<div>\n";
  vellix_parser_feed(parser, text, sizeof text - 1);
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  EXPECT_EQ(block_test::outline(doc), "bq[ul[li[p\"x\" code\"code\\n\"]]] html\"<div>\\n\"");
  vellix_node_free(doc);
  EXPECT_EQ(stats().live, 0);
}

// Nobody else can reach the open tree or the open leaf's text of a parser
// that is never finished, so freeing the parser frees them.
TEST(ParserLifecycle, FreeingAnUnfinishedParserFreesItsTree) {
  const char *inputs[] = {"", "abc", "> - a\n  b\n```\ncode\n", "[a]: /u\npara", "<!--\nx"};
  for (const char *text : inputs) {
    SCOPED_TRACE(block_test::quoted(text));
    reset_counts();
    vellix_parser *parser = vellix_parser_new_with_mem(0, counting_mem());
    vellix_parser_feed(parser, text, std::strlen(text));
    vellix_parser_free(parser);
    EXPECT_EQ(stats().live, 0);
  }
}

TEST(ParserLifecycle, SecondFinishAndLateFeedsDoNothing) {
  reset_counts();
  vellix_parser *parser = vellix_parser_new_with_mem(0, counting_mem());
  vellix_parser_feed(parser, "a\nb", 3);
  vellix_node *doc = vellix_parser_finish(parser);
  ASSERT_NE(doc, nullptr);
  const std::string before = block_test::full_dump(doc);
  long live = stats().live;
  vellix_parser_feed(parser, "\n# more\n", 8);
  EXPECT_EQ(vellix_parser_finish(parser), nullptr);
  EXPECT_EQ(stats().live, live);
  EXPECT_EQ(block_test::full_dump(doc), before);
  vellix_parser_free(parser);
  vellix_node_free(doc);
  EXPECT_EQ(stats().live, 0);
}

TEST(ParserLifecycle, EmptyInputGivesAnEmptyDocument) {
  vellix_node *doc = vellix_parse_document("", 0, 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(vellix_node_get_type(doc), VELLIX_NODE_DOCUMENT);
  EXPECT_EQ(vellix_node_first_child(doc), nullptr);
  vellix_node_free(doc);
  doc = vellix_parse_document(nullptr, 0, 0);
  ASSERT_NE(doc, nullptr);
  vellix_node_free(doc);
}

TEST(Version, NumberAndString) {
  EXPECT_EQ(vellix_version(), 7682);
  EXPECT_EQ(vellix_version(), (0 << 16) | (30 << 8) | 2);
  EXPECT_STREQ(vellix_version_string(), "0.30.2");
}

// Counts the reads a stream sees. With a stream buffer no larger than the
// parser's blocks, each of its freads reaches this function directly.
struct counted_source {
  std::string data;
  size_t at = 0;
  int reads = 0;
};

ssize_t counted_read(void *cookie, char *buf, size_t size) {
  auto *src = static_cast<counted_source *>(cookie);
  src->reads++;
  size_t n = std::min(size, src->data.size() - src->at);
  std::memcpy(buf, src->data.data() + src->at, n);
  src->at += n;
  return static_cast<ssize_t>(n);
}

vellix_node *parse_counted(counted_source *src) {
  cookie_io_functions_t io = {counted_read, nullptr, nullptr, nullptr};
  FILE *f = fopencookie(src, "r", io);
  static char stream_buffer[4096];
  setvbuf(f, stream_buffer, _IOFBF, sizeof stream_buffer);
  vellix_node *doc = vellix_parse_file(f, 0);
  std::fclose(f);
  return doc;
}

// Text of the given size whose 4096-byte block boundaries fall inside a CR LF
// pair, inside a multi-byte character and inside a line.
std::string text_of_size(size_t size) {
  std::string out;
  const std::string pattern = "- item é\r\n  > q ὐ\r\n\r\n    code\r\npara `x`\r\n";
  while (out.size() < size) out += pattern;
  out.resize(size);
  if (size > 4096) out[4095] = '\r', out[4096] = '\n';
  return out;
}

TEST(ParseFile, ParsesLikeOneDocumentWhateverTheSize) {
  for (size_t size : {0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 20000}) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    counted_source src;
    src.data = text_of_size(size);
    vellix_node *doc = parse_counted(&src);
    EXPECT_EQ(block_test::full_dump(doc), block_test::parse_full(src.data));
    vellix_node_free(doc);
    EXPECT_EQ(src.at, src.data.size());
  }
  // A split multi-byte character at the block boundary is not repaired away.
  std::string utf8(4095, 'a');
  utf8 += "é\n";
  counted_source src;
  src.data = utf8;
  vellix_node *doc = parse_counted(&src);
  EXPECT_EQ(block_test::full_dump(doc), block_test::parse_full(utf8, VELLIX_OPT_CHECK_UTF8));
  vellix_node_free(doc);
}

TEST(ParseFile, ExactlyOneBlockTakesTwoReads) {
  counted_source src;
  src.data = text_of_size(4096);
  vellix_node *doc = parse_counted(&src);
  EXPECT_EQ(src.reads, 2);
  EXPECT_EQ(block_test::full_dump(doc), block_test::parse_full(src.data));
  vellix_node_free(doc);
}

TEST(ParseFile, ByteOrderMarkOnlyAtTheStart) {
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string text = "\xEF\xBB\xBF# title\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  vellix_node *doc = vellix_parse_file(f, 0);
  std::fclose(f);
  EXPECT_EQ(block_test::outline(doc), "h1\"title\"");
  vellix_node_free(doc);
}

}  // namespace

namespace {

// Reference links may copy as much text as the input is long, and never less
// than 100000 bytes; the count of bytes fed stops at its largest value.
TEST(ParserLifecycle, ExpansionLimitFollowsTheBytesFed) {
  struct limit_case {
    size_t size;
    uint32_t start;
    uint32_t limit;
  };
  const limit_case cases[] = {
      {10, 0, 100000}, {100000, 0, 100000}, {150001, 0, 150001}, {7, UINT32_MAX - 3, UINT32_MAX}};
  for (const limit_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    vellix_parser *parser = vellix_parser_new(0);
    parser->bytes_fed = c.start;
    const std::string text(c.size, 'a');
    vellix_parser_feed(parser, text.data(), 3);
    vellix_parser_feed(parser, text.data(), text.size() - 3);
    vellix_node *doc = vellix_parser_finish(parser);
    EXPECT_EQ(parser->bytes_fed, std::min<uint64_t>(uint64_t{c.start} + c.size, UINT32_MAX));
    EXPECT_EQ(parser->references->expansion_limit, c.limit);
    vellix_parser_free(parser);
    vellix_node_free(doc);
  }
}

}  // namespace
