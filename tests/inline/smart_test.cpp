// smart_test.cpp: curly quotes, dashes and ellipses, and their absence without the option.
#include <gtest/gtest.h>

#include <string>

#include "inline_fixture.h"

namespace inline_test {
namespace {

const std::string en = "\xE2\x80\x93", em = "\xE2\x80\x94", ellipsis = "\xE2\x80\xA6";
const std::string lsq = "\xE2\x80\x98", rsq = "\xE2\x80\x99";
const std::string ldq = "\xE2\x80\x9C", rdq = "\xE2\x80\x9D";

std::string smart(const std::string &md) { return inlines(md, VELLIX_OPT_SMART_PUNCT); }

std::string times(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

TEST(SmartPunct, HyphenRunsSplitIntoDashes) {
  struct dash_case {
    int hyphens, em_dashes, en_dashes;
  };
  const dash_case cases[] = {{2, 0, 1}, {3, 1, 0}, {4, 0, 2},  {5, 1, 1},  {6, 2, 0},  {7, 1, 2},
                             {8, 0, 4}, {9, 3, 0}, {10, 0, 5}, {11, 3, 1}, {13, 3, 2}, {17, 5, 1}};
  for (const auto &c : cases)
    EXPECT_EQ(smart("a" + std::string(c.hyphens, '-') + "b"),
              "a" + times(em, c.em_dashes) + times(en, c.en_dashes) + "b")
        << c.hyphens << " hyphens";
  EXPECT_EQ(smart("a-b -"), "a-b -");
}

TEST(SmartPunct, PeriodsMakeEllipses) {
  EXPECT_EQ(smart("a..."), "a" + ellipsis);
  EXPECT_EQ(smart("a...."), "a" + ellipsis + ".");
  EXPECT_EQ(smart("a....."), "a" + ellipsis + "..");
  EXPECT_EQ(smart("a.. b."), "a.. b.");
}

TEST(SmartPunct, QuotesCurlByPosition) {
  EXPECT_EQ(smart("\"foo\""), ldq + "foo" + rdq);
  EXPECT_EQ(smart("'foo'"), lsq + "foo" + rsq);
  EXPECT_EQ(smart("it's"), "it" + rsq + "s");
  EXPECT_EQ(smart("('a')"), "(" + lsq + "a" + rsq + ")");
  // After '(' a quote that could also close may still open.
  EXPECT_EQ(smart("(\"*a*\")"), "(" + ldq + "{em:a}" + rdq + ")");
  EXPECT_EQ(smart("\"a 'b' c\""), ldq + "a " + lsq + "b" + rsq + " c" + rdq);
  // Unmatched: a lone opener stays an opening quote, a lone closer a closing one.
  EXPECT_EQ(smart("\"a"), ldq + "a");
  EXPECT_EQ(smart("a\""), "a" + rdq);
  EXPECT_EQ(smart("'a"), rsq + "a");
  // Quotes inside link text pair among themselves when the link closes.
  EXPECT_EQ(smart("\"[\"a\"](u)\""), ldq + "{link u:" + ldq + "a" + rdq + "}" + rdq);
}

TEST(SmartPunct, NothingChangesWithoutTheOption) {
  const char *text = "\"a\" 'b' it's -- --- ... ..";
  EXPECT_EQ(inlines(text), text);
  // Straight quotes are never delimiters without the option.
  EXPECT_EQ(inlines("*\"*a*\"*"), "{em:\"{em:a}\"}");
}

}  // namespace
}  // namespace inline_test
