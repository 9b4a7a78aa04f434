// link_test.cpp: inline and reference links and images, the bracket stack and the link limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inline_fixture.h"

namespace inline_test {
namespace {

class LinkCase : public ::testing::TestWithParam<inline_case> {};

TEST_P(LinkCase, ParsesTo) {
  EXPECT_EQ(inlines(GetParam().markdown), GetParam().expected) << GetParam().markdown;
}

INSTANTIATE_TEST_SUITE_P(
    Inline, LinkCase,
    ::testing::Values(
        inline_case{"[a](b)", "{link b:a}"}, inline_case{"[a](b \"t\")", "{link b \"t\":a}"},
        inline_case{"[a](b 't')", "{link b \"t\":a}"},
        inline_case{"[a](b (t))", "{link b \"t\":a}"},
        inline_case{"[a](b \"&amp;\\\"&#33;\")", "{link b \"&\"!\":a}"},
        inline_case{"[a]( b\n\"t\" )", "{link b \"t\":a}"},
        inline_case{"[a](/&ouml;\\*)", "{link /\xC3\xB6*:a}"},
        inline_case{"[a](<b c>)", "{link b c:a}"}, inline_case{"[a](<>)", "{link :a}"},
        inline_case{"[a]()", "{link :a}"}, inline_case{"[a](b\"t\")", "{link b\"t\":a}"},
        inline_case{"[a](b c)", "[a](b c)"}, inline_case{"[a](<b\nc>)", "[a]({html:<b\nc>})"},
        inline_case{"[a](<b<c>)", "[a](<b{html:<c>})"}, inline_case{"[a](b(c)d)", "{link b(c)d:a}"},
        inline_case{"[a](b(c)", "[a](b(c)"}, inline_case{"[a](b\\)c)", "{link b)c:a}"},
        inline_case{"![a *b*](c)", "{img c:a {em:b}}"}, inline_case{"[`a](b)`", "[{code:a](b)}"},
        inline_case{"[a <b>](c)", "{link c:a {html:<b>}}"},
        inline_case{"[a <b c=\"](d)\">", "[a {html:<b c=\"](d)\">}"},
        inline_case{"] [a] b]", "] [a] b]"}));

INSTANTIATE_TEST_SUITE_P(
    Nesting, LinkCase,
    ::testing::Values(inline_case{"[a [b](c) d](e)", "[a {link c:b} d](e)"},
                      inline_case{"![a [b](c)](d)", "{img d:a {link c:b}}"},
                      inline_case{"[![a](b)](c)", "{link c:{img b:a}}"},
                      inline_case{"[[[a](b)](c)](d)", "[[{link b:a}](c)](d)"},
                      // Disabling skips image openers but reaches the link openers behind them.
                      inline_case{"[a ![b [c](d)](e)](f)", "[a {img e:b {link d:c}}](f)"},
                      inline_case{"![![a](b)](c)", "{img c:{img b:a}}"},
                      // Emphasis inside link text is settled when the link closes.
                      inline_case{"*[a*](b)", "*{link b:a*}"},
                      inline_case{"[*a](b)*", "{link b:*a}*"},
                      inline_case{"*[*a*](b)*", "{em:{link b:{em:a}}}"},
                      inline_case{"**a [b** c](d)", "**a {link d:b** c}"}));

INSTANTIATE_TEST_SUITE_P(
    References, LinkCase,
    ::testing::Values(inline_case{"[foo][bar]\n\n[bar]: /u \"t\"", "{link /u \"t\":foo}"},
                      inline_case{"[Bar][]\n\n[bar]: /u", "{link /u:Bar}"},
                      inline_case{"[bar]\n\n[bar]: /u", "{link /u:bar}"},
                      inline_case{"![bar]\n\n[bar]: /u", "{img /u:bar}"},
                      inline_case{"[*bar*]\n\n[*bar*]: /u", "{link /u:{em:bar}}"},
                      inline_case{"[foo][nope]\n\n[bar]: /u", "[foo][nope]"},
                      // An unknown full reference is not retried as a shortcut; its
                      // label is parsed again as brackets of its own.
                      inline_case{"[foo][bar]\n\n[foo]: /u", "[foo][bar]"},
                      inline_case{"[foo][bar]\n\n[bar]: /u\n[foo]: /v", "{link /u:foo}"},
                      inline_case{"[a]\n\n[a]: /1\n[A]: /2", "{link /1:a}"},
                      inline_case{"[x [a]]\n\n[a]: /a", "[x {link /a:a}]"},
                      inline_case{"[ ]\n\n[ ]: /u", "[ ]"},
                      inline_case{"[a\\]b]\n\n[a\\]b]: /u", "{link /u:a]b}"},
                      inline_case{"[bar](\n\n[bar]: /u", "{link /u:bar}("}));

// Escapes and character references are read in one pass from left to right
// wherever both are decoded: an escaped '&' starts no reference and a decoded
// backslash escapes nothing. Angle brackets keep their destination as
// written, and an escaped backslash does not escape a title's closer.
INSTANTIATE_TEST_SUITE_P(
    Decoding, LinkCase,
    ::testing::Values(
        inline_case{"[a](/u\\&amp;)", "{link /u&amp;:a}"},
        inline_case{"[a](/u&#92;*)", "{link /u\\*:a}"},
        inline_case{"[a](/u \"\\&quot;\")", "{link /u \"&quot;\":a}"},
        inline_case{"[a](/u \"&#92;&quot;\")", "{link /u \"\\\"\":a}"},
        inline_case{"[a](< b>)", "{link  b:a}"}, inline_case{"[a](<b&amp;c>)", "{link b&c:a}"},
        inline_case{"[a](<b\\>c>)", "{link b>c:a}"}, inline_case{"[a](b(&amp;))", "{link b(&):a}"},
        inline_case{"[a](<b >)", "{link b :a}"},
        inline_case{"[a](/u 'x\\\\') 'y'", "{link /u \"x\\\":a} 'y'"},
        inline_case{"[a](/u (x\\\\)) (y)", "{link /u \"x\\\":a} (y)"},
        // An escaped closer still closes when nothing longer matches.
        inline_case{"[a](/u \"x\\\")", "{link /u \"x\\\":a}"},
        inline_case{"[a]\n\n[a]: /u\\&amp; \"x\\&lt;\"", "{link /u&amp; \"x&lt;\":a}"},
        inline_case{"[a]\n\n[a]: /u&#92;* '&#92;&#42;'", "{link /u\\* \"\\*\":a}"},
        inline_case{"[a]\n\n[a]: < b >", "{link  b :a}"},
        inline_case{"[a]\n\n[a]: /u 'x\\\\'\n'y'", "{link /u \"x\\\":a}"}));

// An unbracketed destination is scanned many bytes a step by a test that
// also lets control bytes through, so each byte that ends or changes the
// destination is placed at every offset across two steps, after filler
// holding such near misses.
TEST(Links, EveryDestinationStopCountsWhereverItFalls) {
  struct stop_case {
    const char *tail, *url_end, *title;
  };
  const stop_case cases[] = {
      {")", "", nullptr},       {"(b))", "(b)", nullptr}, {" \"t\")", "", "t"},
      {"\n'u')", "", "u"},      {"\\))", ")", nullptr},   {"&amp;)", "&", nullptr},
      {"\\a)", "\\a", nullptr},
  };
  const std::string near_misses = "x\x01y\x1Fz!\x7F~q\x02r\x1Es";
  for (const stop_case &c : cases) {
    for (size_t offset = 0; offset <= 2 * 16 + 1; offset++) {
      std::string filler = "p" + near_misses.substr(0, offset % near_misses.size());
      while (filler.size() < offset + 1) filler += 'a';
      std::string expected = "{link " + filler + c.url_end;
      if (c.title) expected += std::string(" \"") + c.title + "\"";
      expected += ":a}";
      EXPECT_EQ(inlines("[a](" + filler + c.tail), expected)
          << "offset " << offset << ": " << c.tail;
    }
  }
}

TEST(Links, UnbracketedDestinationNestsAtMost32Parentheses) {
  std::string open32(32, '('), close32(32, ')');
  EXPECT_EQ(inlines("[a](" + open32 + "x" + close32 + ")"),
            "{link " + open32 + "x" + close32 + ":a}");
  std::string md33 = "[a]((" + open32 + "x" + close32 + "))";
  EXPECT_EQ(inlines(md33), md33);
}

TEST(Links, LabelsHoldAtMostAThousandCharacters) {
  std::string ok(1000, 'x'), tooLong(1001, 'x');
  EXPECT_EQ(inlines("[" + ok + "]\n\n[" + ok + "]: /u"), "{link /u:" + ok + "}");
  EXPECT_EQ(inlines("[a][" + ok + "]\n\n[" + ok + "]: /u"), "{link /u:a}");
  // A 1001-character label is neither a definition nor a match.
  EXPECT_EQ(inlines("[a][" + tooLong + "]\n\n[" + tooLong + "]: /u"), "[a][" + tooLong + "]");
  // Escapes count two characters each.
  std::string escaped;
  for (int i = 0; i < 500; i++) escaped += "\\*";
  EXPECT_EQ(inlines("[a][" + escaped + "]\n\n[" + escaped + "]: /u"), "{link /u:a}");
  EXPECT_EQ(inlines("[a][x" + escaped + "]\n\n[x" + escaped + "]: /u"),
            "[a][x" + std::string(500, '*') + "]");
}

TEST(Links, TitleIsNullWhenAbsentAndUrlNeverNull) {
  const char *md = "[a]() [b](c \"\")";
  vellix_node *doc = vellix_parse_document(md, strlen(md), VELLIX_OPT_DEFAULT);
  vellix_node *para = first_inline_block(doc);
  vellix_node *first = vellix::first_child(para);
  ASSERT_EQ(first->type, VELLIX_NODE_LINK);
  EXPECT_NE(vellix::attrs(first).link.url, nullptr);
  EXPECT_STREQ(reinterpret_cast<char *>(vellix::attrs(first).link.url), "");
  EXPECT_EQ(vellix::attrs(first).link.title, nullptr);
  vellix_node *second = vellix::last_child(para);
  ASSERT_EQ(second->type, VELLIX_NODE_LINK);
  ASSERT_NE(vellix::attrs(second).link.title, nullptr);
  EXPECT_STREQ(reinterpret_cast<char *>(vellix::attrs(second).link.title), "");
  vellix_node_free(doc);
}

}  // namespace
}  // namespace inline_test
