// angle_test.cpp: autolinks and raw inline HTML, including forms that never close.
#include <gtest/gtest.h>

#include "inline_fixture.h"

namespace inline_test {
namespace {

class AngleCase : public ::testing::TestWithParam<inline_case> {};

TEST_P(AngleCase, ParsesTo) {
  EXPECT_EQ(inlines(GetParam().markdown), GetParam().expected) << GetParam().markdown;
}

INSTANTIATE_TEST_SUITE_P(
    Autolinks, AngleCase,
    ::testing::Values(inline_case{"<http://a.b/c>", "{link http://a.b/c:http://a.b/c}"},
                      inline_case{"<a@b.c>", "{link mailto:a@b.c:a@b.c}"},
                      inline_case{"<http://a/?x&amp;y>", "{link http://a/?x&y:http://a/?x&y}"},
                      inline_case{"<http://a/\\*>", "{link http://a/\\*:http://a/\\*}"},
                      inline_case{"<http://a b>", "<http://a b>"}, inline_case{"<a:b>", "<a:b>"}));

INSTANTIATE_TEST_SUITE_P(
    RawHtml, AngleCase,
    ::testing::Values(inline_case{"a <!-- x --> b", "a {html:<!-- x -->} b"},
                      inline_case{"x <?php ?>", "x {html:<?php ?>}"},
                      inline_case{"x <!DOCTYPE x>", "x {html:<!DOCTYPE x>}"},
                      inline_case{"x <![CDATA[ x ]]>", "x {html:<![CDATA[ x ]]>}"},
                      inline_case{"x <a href='x'>t</a>", "x {html:<a href='x'>}t{html:</a>}"},
                      inline_case{"x <a\nb='c'>", "x {html:<a\nb='c'>}"}, inline_case{"a <", "a <"},
                      inline_case{"x <!-- a", "x <!-- a"},
                      // Unclosed forms stay text, every later start included.
                      inline_case{"x <? a <? b", "x <? a <? b"},
                      inline_case{"x <!A a <!B b", "x <!A a <!B b"},
                      inline_case{"x <![CDATA[ a <![CDATA[ b", "x <![CDATA[ a <![CDATA[ b"},
                      inline_case{"x <? a ?", "x <? a ?"},
                      inline_case{"x <![CDATA[ a ]]", "x <![CDATA[ a ]]"}));

// A body can stop at an ill-formed byte as well as at the end; only the
// closing delimiter itself may end the form. Later starts past that byte
// must still be tried.
TEST(RawHtml, BodyStoppedByIllFormedByteDoesNotClose) {
  EXPECT_EQ(direct("<?a\xFF?>"), "<?a\xFF?>");
  EXPECT_EQ(direct("<!A \xFF>"), "<!A \xFF>");
  EXPECT_EQ(direct("<![CDATA[\xFF]]>"), "<![CDATA[\xFF]]>");
  EXPECT_EQ(direct("<?a\xFF <?b?>"), "<?a\xFF {html:<?b?>}");
  EXPECT_EQ(direct("<!A \xFF <!B c>"), "<!A \xFF {html:<!B c>}");
  EXPECT_EQ(direct("<?a \xFF?> <?b \xFF?>"), "<?a \xFF?> <?b \xFF?>");
}

}  // namespace
}  // namespace inline_test
