// text_test.cpp: text runs, line breaks, backslash escapes and entity references.
#include <gtest/gtest.h>

#include "inline_fixture.h"

namespace inline_test {
namespace {

TEST(InlineText, EmptyOrBlankTextMakesNoChildren) {
  for (const char *text : {"", " ", "  \n \t", "\n"}) {
    direct_paragraph p(text);
    EXPECT_EQ(vellix::first_child(p.para), nullptr) << '"' << text << '"';
  }
}

class TextCase : public ::testing::TestWithParam<inline_case> {};

TEST_P(TextCase, ParsesTo) {
  EXPECT_EQ(inlines(GetParam().markdown), GetParam().expected) << GetParam().markdown;
}

INSTANTIATE_TEST_SUITE_P(Breaks, TextCase,
                         ::testing::Values(inline_case{"foo  \nbar", "foo{br}bar"},
                                           inline_case{"foo     \nbar", "foo{br}bar"},
                                           inline_case{"foo \nbar", "foo{sb}bar"},
                                           inline_case{"foo\t\nbar", "foo{sb}bar"},
                                           inline_case{"foo\nbar\n", "foo{sb}bar"},
                                           inline_case{"foo  ", "foo"},
                                           inline_case{"*a*  \nb", "{em:a}{br}b"}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, TextCase,
    ::testing::Values(inline_case{"\\*a\\*", "*a*"}, inline_case{"\\a", "\\a"},
                      inline_case{"\\\\*a*", "\\{em:a}"}, inline_case{"foo\\\nbar", "foo{br}bar"},
                      inline_case{"foo\\", "foo\\"}, inline_case{"\\[a](b)", "[a](b)"},
                      inline_case{"\\`a`", "`a`"}, inline_case{"a!b ! !", "a!b ! !"}));

INSTANTIATE_TEST_SUITE_P(Entities, TextCase,
                         ::testing::Values(inline_case{"&copy; &amp;", "\xC2\xA9 &"},
                                           inline_case{"&#35;&#x41;", "#A"},
                                           inline_case{"&nosuch; &copy", "&nosuch; &copy"},
                                           inline_case{"&&amp;", "&&"}));

// What the block parser never hands over as it is: a CR line ending, and
// spaces kept at the start of a line.
TEST(InlineText, LineEndingsOfEveryKindCountOnce) {
  EXPECT_EQ(direct("a\rb"), "a{sb}b");
  EXPECT_EQ(direct("a\r\nb"), "a{sb}b");
  EXPECT_EQ(direct("a  \r\nb"), "a{br}b");
  EXPECT_EQ(direct("a\n   b"), "a{sb}b");
  // A backslash break leaves the next line's indentation alone.
  EXPECT_EQ(direct("a\\\n  b"), "a{br}  b");
}

}  // namespace
}  // namespace inline_test
