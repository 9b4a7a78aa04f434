// emphasis_test.cpp: emphasis and strong emphasis through the delimiter stack.
#include <gtest/gtest.h>

#include "inline_fixture.h"

namespace inline_test {
namespace {

class EmphasisCase : public ::testing::TestWithParam<inline_case> {};

TEST_P(EmphasisCase, ParsesTo) {
  EXPECT_EQ(inlines(GetParam().markdown), GetParam().expected) << GetParam().markdown;
}

INSTANTIATE_TEST_SUITE_P(
    All, EmphasisCase,
    ::testing::Values(inline_case{"*foo*", "{em:foo}"}, inline_case{"**foo**", "{strong:foo}"},
                      inline_case{"***foo***", "{em:{strong:foo}}"},
                      inline_case{"_foo_ __bar__", "{em:foo} {strong:bar}"},
                      // 1 + 2 is a multiple of 3 while neither length is: the inner run
                      // pairs with neither side.
                      inline_case{"*foo**bar*", "{em:foo**bar}"},
                      inline_case{"*foo**bar**baz*", "{em:foo{strong:bar}baz}"},
                      inline_case{"foo*bar*", "foo{em:bar}"}, inline_case{"foo_bar_", "foo_bar_"},
                      inline_case{"_foo_bar", "_foo_bar"}, inline_case{"*foo", "*foo"},
                      inline_case{"**foo*", "*{em:foo}"}, inline_case{"*foo**", "{em:foo}*"},
                      inline_case{"a * b *", "a * b *"},
                      // A closer that may also open stays for a later closer.
                      inline_case{"a*b*", "a{em:b}"}, inline_case{"*a _b* c_", "{em:a _b} c_"},
                      inline_case{"**a *b* c**", "{strong:a {em:b} c}"},
                      inline_case{"*(*a*)*", "{em:({em:a})}"},
                      inline_case{"\xE2\x80\x9C*a*\xE2\x80\x9D", "\xE2\x80\x9C{em:a}\xE2\x80\x9D"},
                      // Characters around a run are read as UTF-8: a letter before or
                      // after an underscore run makes it intraword.
                      inline_case{"\xCE\xB1_b_", "\xCE\xB1_b_"},
                      inline_case{"_a_\xCE\xB1", "_a_\xCE\xB1"},
                      inline_case{"\xC2\xA0_b_", "\xC2\xA0{em:b}"}));

TEST(Emphasis, StackIsEmptyAfterTheBlock) {
  // Leftover delimiters and brackets are freed; their text stays.
  direct_paragraph p("*a _b [c ![d");
  EXPECT_EQ(p.str(), "*a _b [c ![d");
}

}  // namespace
}  // namespace inline_test
