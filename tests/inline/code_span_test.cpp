// code_span_test.cpp: backtick code spans, their content normalisation and unmatched runs.
#include <gtest/gtest.h>

#include <string>

#include "inline_fixture.h"

namespace inline_test {
namespace {

class CodeSpanCase : public ::testing::TestWithParam<inline_case> {};

TEST_P(CodeSpanCase, ParsesTo) {
  EXPECT_EQ(inlines(GetParam().markdown), GetParam().expected) << GetParam().markdown;
}

INSTANTIATE_TEST_SUITE_P(
    All, CodeSpanCase,
    ::testing::Values(inline_case{"`a`", "{code:a}"},
                      inline_case{"`` foo ` bar ``", "{code:foo ` bar}"},
                      inline_case{"`  `", "{code:  }"}, inline_case{"` a`", "{code: a}"},
                      inline_case{"`a``b`", "{code:a``b}"}, inline_case{"``a", "``a"},
                      inline_case{"``a`", "``a`"}, inline_case{"`a\nb`", "{code:a b}"},
                      inline_case{"`*a*` *b*", "{code:*a*} {em:b}"},
                      inline_case{"`<a href=\"`\">`", "{code:<a href=\"}\">`"},
                      // Closers of other lengths seen while looking for one
                      // closer must still be found by later openers.
                      inline_case{"``` ` `` ` `` ``", "``` {code:``} {code: }"},
                      inline_case{"`` a ``` b ` c ```", "`` a {code:b ` c}"}));

TEST(CodeSpan, CrLfInsideBecomesOneSpace) {
  EXPECT_EQ(direct("`a\r\nb`"), "{code:a b}");
  EXPECT_EQ(direct("`a\rb`"), "{code:a b}");
}

TEST(CodeSpan, RunsLongerThanAThousandNeverOpen) {
  std::string ok(1000, '`'), tooLong(1001, '`');
  EXPECT_EQ(inlines(ok + "a" + ok), "{code:a}");
  EXPECT_EQ(inlines(tooLong + "a" + tooLong), tooLong + "a" + tooLong);
}

TEST(CodeSpan, UnmatchedOpenersOfOneLengthStayText) {
  // After the first unmatched `` the block is known to hold no later closer
  // of that length; every later one must still come out as text.
  EXPECT_EQ(inlines("`` a `` b ` c `` d"), "{code:a} b ` c `` d");
  EXPECT_EQ(inlines("`a ``b ``c `d"), "{code:a ``b ``c }d");
}

}  // namespace
}  // namespace inline_test
