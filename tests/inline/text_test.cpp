// text_test.cpp: text runs, line breaks, backslash escapes and entity references.
#include <gtest/gtest.h>

#include "foundation/cpu.h"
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

// A text run is scanned many bytes a step by a test wider than the stop set
// ('^', tab and VT pass it too), so each stop byte is placed at every offset
// across two steps, after filler full of those near misses: each must still
// end the run. Both scans run, the wide one where the processor has it.
TEST(InlineText, EveryStopByteEndsARunWhereverItFalls) {
  struct stop_case {
    const char *construct, *expected;
    int options;
  };
  constexpr int smart = VELLIX_OPT_SMART_PUNCT, strike = VELLIX_OPT_STRIKETHROUGH;
  const stop_case cases[] = {
      {"*a*", "{em:a}", 0},
      {"_a_", "{em:a}", 0},
      {"`a`", "{code:a}", 0},
      {"[a](b)", "{link b:a}", 0},
      {"![a](b)", "{img b:a}", 0},
      {"<http://x>", "{link http://x:http://x}", 0},
      {"&amp;", "&", 0},
      {"\\*", "*", 0},
      {"b\nc", "b{sb}c", 0},
      {"\"a\"",
       "\xE2\x80\x9C"
       "a\xE2\x80\x9D",
       smart},
      {"'", "\xE2\x80\x99", smart},
      {"--", "\xE2\x80\x93", smart},
      {"...", "\xE2\x80\xA6", smart},
      {"~a~", "{del:a}", strike},
      {"~a~", "~a~", smart},
      {"*a*", "{em:a}", smart | strike},
  };
  const std::string near_misses = "x^\t\v^yz^\tw^^q\tr^st^uv^";
  for (bool narrow : {false, true}) {
    vellix::wide_scans_disabled = narrow;
    for (const stop_case &c : cases) {
      for (size_t offset = 0; offset <= 2 * 32 + 1; offset++) {
        std::string filler = "p" + near_misses.substr(0, offset % near_misses.size());
        while (filler.size() < offset + 1) filler += 'a';
        // A space keeps '_' and quotes free to open.
        std::string md = filler + " " + c.construct;
        EXPECT_EQ(inlines(md, c.options), filler + " " + c.expected)
            << "offset " << offset << ": " << c.construct << (narrow ? ", narrow scan" : "");
      }
    }
  }
  vellix::wide_scans_disabled = false;
}

}  // namespace
}  // namespace inline_test
