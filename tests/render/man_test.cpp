// man_test.cpp: the man writer: macros per node, item indentation and roff escapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "counting_mem.h"
#include "engine_tree.h"

using namespace wrap_test;

namespace {

// The same options go to the parser and to the writer, so a soft-break option in a row reaches the
// code that writes the break. A width of 0 turns wrapping off.
std::string man(const std::string &markdown, int options = 0, int width = 0) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  return render(vellix_render_man, doc, options, width);
}

// Options and width default to 0, so a row that tests plain output gives just its two strings, and
// one that sets a width must spell out the options before it.
struct man_case {
  const char *markdown;
  const char *expected;
  int options = 0;
  int width = 0;
};

// Whole pages are compared, so macro order counts. In a tight list ".PD 0" comes after the first
// item, which keeps the space above the list, and ".PD" restores the spacing at the end. A nested
// tight list ends with its own ".PD", so the outer list has to write ".PD 0" again before its next
// item, as the row with "9." and "10." shows.
TEST(ManTest, Documents) {
  const std::vector<man_case> cases = {
      {"# Name", ".SH\nName\n"},
      {"## Options\n###### Deep", ".SS\nOptions\n.SS\nDeep\n"},
      {"first\n\nsecond", ".PP\nfirst\n.PP\nsecond\n"},
      // A tight list's items follow each other without a blank line; a
      // loose one keeps it.
      {"- a\n- b", ".IP \\[bu] 2\na\n.PD 0\n.IP \\[bu] 2\nb\n.PD\n"},
      {"- a\n\n- b", ".IP \\[bu] 2\na\n.IP \\[bu] 2\nb\n"},
      {"- a\\\n  b\n- c", ".IP \\[bu] 2\na\n.PD 0\n.P\n.PD\nb\n.PD 0\n.IP \\[bu] 2\nc\n.PD\n"},
      {"3. a\n4. b", ".IP \"3.\" 4\na\n.PD 0\n.IP \"4.\" 4\nb\n.PD\n"},
      {"9. a\n   1. x\n   2. y\n10. b",
       ".IP \"9.\" 4\na\n.RS\n.PD 0\n.IP \"1.\" 4\nx\n.IP \"2.\" 4\ny\n.PD\n.RE\n.PD 0\n"
       ".IP \"10.\" 4\nb\n.PD\n"},
      {"- a\n\n  b", ".IP \\[bu] 2\na\n.RS\n.PP\nb\n.RE\n"},
      {"- a\n\n  b\n\n  c\n- d", ".IP \\[bu] 2\na\n.RS\n.PP\nb\n.PP\nc\n.RE\n.IP \\[bu] 2\nd\n"},
      {"- a\n  - b\n\n    c", ".IP \\[bu] 2\na\n.RS\n.IP \\[bu] 2\nb\n.RS\n.PP\nc\n.RE\n.RE\n"},
      {"> q", ".RS\n.PP\nq\n.RE\n"},
      {"```\nx\n```", ".IP\n.nf\n\\f[C]\nx\n\\f[]\n.fi\n"},
      {"a\n\n---", ".PP\na\n.PP\n  *  *  *  *  *\n"},
      {"*a* and **b**", ".PP\n\\f[I]a\\f[] and \\f[B]b\\f[]\n"},
      {"use `x-y`", ".PP\nuse \\f[C]x\\-y\\f[]\n"},
      {"[site](url)", ".PP\nsite (url)\n"},
      {"![logo](l.png)", ".PP\n[IMAGE: logo]\n"},
      {"foo  \nbar", ".PP\nfoo\n.PD 0\n.P\n.PD\nbar\n"},
      {"foo\nbar", ".PP\nfoo\nbar\n"},
      {"foo\nbar", ".PP\nfoo bar\n", 0, 72},
      {"foo\nbar", ".PP\nfoo bar\n", VELLIX_OPT_SOFT_TO_SPACE},
      {"foo\nbar", ".PP\nfoo\n.PD 0\n.P\n.PD\nbar\n", VELLIX_OPT_SOFT_TO_HARD},
      {"<div>\nx\n</div>\n\na <b>b</b>", ".PP\na b\n"},
  };
  for (const man_case &c : cases)
    EXPECT_EQ(man(c.markdown, c.options, c.width), c.expected) << c.markdown;
}

// The "\&" guard depends on position: in ".x 'y" the leading period gets it, while the quote in
// mid-line is left as it is. Wrapping can move a word to a line start, so the guard has to be
// decided after the line is broken.
TEST(ManTest, Escapes) {
  const std::vector<man_case> cases = {
      {"a-b \\\\ c", ".PP\na\\-b \\e c\n"},
      {".x 'y\n.z", ".PP\n\\&.x 'y\n\\&.z\n"},
      {"'x .y", ".PP\n\\&'x .y\n"},
      {"a\xe2\x80\x93"
       "b\xe2\x80\x94"
       "c \xe2\x80\x98"
       "d\xe2\x80\x99 \xe2\x80\x9c"
       "e\xe2\x80\x9d",
       ".PP\na\\[en]b\\[em]c \\[oq]d\\[cq] \\[lq]e\\[rq]\n"},
      // troff reads Latin-1: other non-ASCII characters are named.
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", ".PP\ncaf\\[u00E9] \\[u1F600]\n"},
      // A code line that begins with a period must not become a request.
      {"```\na\n.b\n'c\n```", ".IP\n.nf\n\\f[C]\na\n\\&.b\n\\&'c\n\\f[]\n.fi\n"},
      // Nor may a line that wrapping starts with a period.
      {"aaaa .bbbb 'cccc", ".PP\naaaa\n\\&.bbbb\n\\&'cccc\n", 0, 8},
      {"[a](http://x-y)", ".PP\na (http://x\\-y)\n"},
      {"<http://x-y>", ".PP\nhttp://x\\-y\n"},
      {"<me@x.org>", ".PP\nme@x.org (mailto:me@x.org)\n"},
  };
  for (const man_case &c : cases)
    EXPECT_EQ(man(c.markdown, c.options, c.width), c.expected) << c.markdown;
}

TEST(ManTest, WrapsAtTheWidth) {
  const char *md = "one two three four five six seven eight nine ten";
  EXPECT_EQ(man(md, 0, 20), ".PP\none two three four\nfive six seven eight\nnine ten\n");
  // The width is inclusive: "five six" is exactly 8 columns and stays whole, while "three four"
  // would need 10 and is split.
  EXPECT_EQ(man(md, 0, 8), ".PP\none two\nthree\nfour\nfive six\nseven\neight\nnine ten\n");
  EXPECT_EQ(man(md, 0, 0), std::string(".PP\n") + md + "\n");
}

// Item counters come from the default allocator and are all freed, so a
// tree on a counting allocator sees only its own blocks.
TEST(ManTest, ItemCountersBalanceOnDeepLists) {
  vellix_test::reset_counts();
  std::string md;
  // Level i indents its bullet by 2i spaces and its second paragraph by 2i + 2, which keeps "y"
  // inside the item and puts the next bullet one level deeper. The second paragraph makes each
  // item need an indented block.
  for (int i = 0; i < 200; i++)
    md += std::string(2 * i, ' ') + "- x\n\n" + std::string(2 * i + 2, ' ') + "y\n";
  vellix_parser *p = vellix_parser_new_with_mem(0, vellix_test::counting_mem());
  vellix_parser_feed(p, md.data(), md.size());
  vellix_node *doc = vellix_parser_finish(p);
  // The tree outlives its parser, so rendering below works on the nodes alone.
  vellix_parser_free(p);
  char *out = vellix_render_man(doc, 0, 0);
  // Copied first, because the buffer goes back to the counting allocator before the text is
  // searched.
  std::string s = out;
  vellix_test::counting_mem()->free(out);
  vellix_node_free(doc);
  // Checked only after the parser, the output and the tree are released, since a block still held
  // by one of them would count as live.
  EXPECT_EQ(vellix_test::stats().live, 0);
  size_t rs = 0, re = 0;
  for (size_t i = s.find(".RS\n"); i != std::string::npos; i = s.find(".RS\n", i + 1)) rs++;
  for (size_t i = s.find(".RE\n"); i != std::string::npos; i = s.find(".RE\n", i + 1)) re++;
  // An ".RS" without its ".RE" would leave the text after the list indented.
  EXPECT_EQ(rs, re);
  // Without this, a page with no indented blocks would pass the comparison as 0 == 0.
  EXPECT_GT(rs, 0u);
}

}  // namespace
