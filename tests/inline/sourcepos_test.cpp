// sourcepos_test.cpp: source positions of inline nodes, across lines and inside multi-line spans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inline_fixture.h"

namespace inline_test {
namespace {

struct pos {
  // The expected tables and push_back() fill these by position, so the order must stay type, start
  // line and column, end line and column.
  int type, start_line, start_column, end_line, end_column;
  bool operator==(const pos &) const = default;
};

// Lets gtest print readable positions when two vectors differ.
std::ostream &operator<<(std::ostream &os, const pos &p) {
  return os << "type " << p.type << " " << p.start_line << ":" << p.start_column << "-"
            << p.end_line << ":" << p.end_column;
}

// Every inline node of the block, in document order.
std::vector<pos> positions(vellix_node *block) {
  std::vector<pos> out;
  vellix_iter *it = vellix_iter_new(block);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    // Containers such as emphasis also produce an EXIT event, so only ENTER is taken, which puts a
    // parent before its children. The iterator starts at the block, which is left out.
    if (ev == VELLIX_EVENT_ENTER && n != block)
      out.push_back({n->type, vellix::start_line(n), vellix::start_column(n), vellix::end_line(n),
                     vellix::end_column(n)});
  }
  vellix_iter_free(it);
  return out;
}

std::vector<pos> positions_of(const std::string &md, int options = VELLIX_OPT_SOURCEPOS) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  // The vector holds plain integers, so it stays valid once the tree is freed.
  std::vector<pos> out = positions(first_inline_block(doc));
  vellix_node_free(doc);
  return out;
}

constexpr int TEXT = VELLIX_NODE_TEXT, SOFT = VELLIX_NODE_SOFTBREAK, HARD = VELLIX_NODE_LINEBREAK,
              CODE = VELLIX_NODE_CODE, HTML = VELLIX_NODE_HTML_INLINE, EMPH = VELLIX_NODE_EMPH,
              STRONG = VELLIX_NODE_STRONG, LINK = VELLIX_NODE_LINK;

TEST(SourcePos, LaterLinesCountFromTheBlockContent) {
  // Breaks carry no position at all: all four numbers are 0.
  EXPECT_EQ(positions_of("ab\ncd"),
            (std::vector<pos>{{TEXT, 1, 1, 1, 2}, {SOFT, 0, 0, 0, 0}, {TEXT, 2, 1, 2, 2}}));
  // The text ends at column 4, not 2, because its range still covers the two spaces that make the
  // hard break.
  EXPECT_EQ(positions_of("ab  \ncd"),
            (std::vector<pos>{{TEXT, 1, 1, 1, 4}, {HARD, 0, 0, 0, 0}, {TEXT, 2, 1, 2, 2}}));
}

TEST(SourcePos, ConstructsCoverTheirBytes) {
  // A code span's range leaves out its backticks (column 4 alone), while emphasis includes its
  // delimiters (7 to 9).
  EXPECT_EQ(positions_of("a `b` *c*"), (std::vector<pos>{{TEXT, 1, 1, 1, 2},
                                                         {CODE, 1, 4, 1, 4},
                                                         {TEXT, 1, 6, 1, 6},
                                                         {EMPH, 1, 7, 1, 9},
                                                         {TEXT, 1, 8, 1, 8}}));
  // Emphasis made from one run spans the whole run, outer and inner alike.
  EXPECT_EQ(positions_of("***a***"),
            (std::vector<pos>{{EMPH, 1, 1, 1, 7}, {STRONG, 1, 1, 1, 7}, {TEXT, 1, 4, 1, 4}}));
  EXPECT_EQ(positions_of("x [a\nb](c) &amp;"), (std::vector<pos>{{TEXT, 1, 1, 1, 2},
                                                                 {LINK, 1, 3, 2, 5},
                                                                 {TEXT, 1, 4, 1, 4},
                                                                 {SOFT, 0, 0, 0, 0},
                                                                 {TEXT, 2, 1, 2, 1},
                                                                 {TEXT, 2, 6, 2, 11}}));
}

TEST(SourcePos, UnmatchedRunsAreTextOverTheirBytes) {
  // With the last argument false, neighbouring text nodes stay separate, so each unmatched run
  // shows its own range.
  direct_paragraph p("a ``b *c [d", VELLIX_OPT_SOURCEPOS, 1, 0, false);
  EXPECT_EQ(positions(p.para), (std::vector<pos>{{TEXT, 1, 1, 1, 2},
                                                 {TEXT, 1, 3, 1, 4},
                                                 {TEXT, 1, 5, 1, 6},
                                                 {TEXT, 1, 7, 1, 7},
                                                 {TEXT, 1, 8, 1, 9},
                                                 {TEXT, 1, 10, 1, 10},
                                                 {TEXT, 1, 11, 1, 11}}));
}

TEST(SourcePos, BlockColumnShiftsEveryLine) {
  // The first byte lands in column 5 + 2 = 7, and the line after the break starts at 7 again.
  direct_paragraph p("a\nb", VELLIX_OPT_SOURCEPOS, 5, 2);
  EXPECT_EQ(positions(p.para),
            (std::vector<pos>{{TEXT, 1, 7, 1, 7}, {SOFT, 0, 0, 0, 0}, {TEXT, 2, 7, 2, 7}}));
}

// Line endings inside a code span or raw HTML move the lines of what
// follows; the end column of the spanning node counts from the line start.
TEST(SourcePos, MultiLineSpansAdvanceTheLine) {
  EXPECT_EQ(positions_of("a `b\nc` d"),
            (std::vector<pos>{{TEXT, 1, 1, 1, 2}, {CODE, 1, 4, 2, 1}, {TEXT, 2, 3, 2, 4}}));
  EXPECT_EQ(positions_of("a <b\nc='d'> e"),
            (std::vector<pos>{{TEXT, 1, 1, 1, 2}, {HTML, 1, 3, 2, 5}, {TEXT, 2, 7, 2, 8}}));
  EXPECT_EQ(positions_of("`a\nb\nc` d"),
            (std::vector<pos>{{CODE, 1, 2, 3, 1}, {TEXT, 3, 3, 3, 4}}));
}

TEST(SourcePos, WithoutTheOptionSpansDoNotAdvanceTheLine) {
  // Here the line ending counts as one more column: "b" is 4, the line ending 5, "c" 6, and the
  // text after the span starts at 8.
  EXPECT_EQ(positions_of("a `b\nc` d", VELLIX_OPT_DEFAULT),
            (std::vector<pos>{{TEXT, 1, 1, 1, 2}, {CODE, 1, 4, 1, 6}, {TEXT, 1, 8, 1, 9}}));
}

// Text left over from a run or an opener that made nothing (or less than its
// whole run) keeps the position of the whole run, and only what is left.
TEST(SourcePos, LeftoverRunsAndOpenersKeepTheirBytes) {
  // Lines are not compared here, only columns.
  struct placed {
    std::string text;
    int start_column, end_column;
    bool operator==(const placed &) const = default;
  };
  struct row {
    const char *md;
    std::vector<placed> texts;
  };
  // Columns measure source bytes, not the literal: in the last row the curly quotes make the
  // literal 12 bytes long, yet it spans columns 1 to 8. In the first row one of three asterisks is
  // used, so "**" remains but still covers 1 to 3.
  const row rows[] = {
      {"***a* b", {{"**", 1, 3}, {"a", 4, 4}, {" b", 6, 7}}},
      {"*a _b* c_", {{"a _b", 2, 5}, {" c_", 7, 9}}},
      {"[a *b [c](d)", {{"[a *b ", 1, 6}, {"c", 8, 8}}},
      {"a\n![b *c", {{"a", 1, 1}, {"![b *c", 1, 6}}},
      {"\"a [b\" c",
       {{"\xE2\x80\x9C"
         "a [b\xE2\x80\x9D c",
         1, 8}}},
  };
  for (const row &r : rows) {
    std::string md = r.md;
    vellix_node *doc =
        vellix_parse_document(md.data(), md.size(), VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT);
    // Each literal is copied into a std::string, since the tree is freed before the comparison.
    std::vector<placed> got;
    vellix_iter *it = vellix_iter_new(first_inline_block(doc));
    while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
      vellix_node *n = vellix_iter_get_node(it);
      if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER && n->type == VELLIX_NODE_TEXT)
        got.push_back({vellix_node_get_literal(n), vellix::start_column(n), vellix::end_column(n)});
    }
    vellix_iter_free(it);
    vellix_node_free(doc);
    EXPECT_EQ(got, r.texts) << r.md;
  }
}

}  // namespace
}  // namespace inline_test
