// strikethrough_test.cpp: runs of one or two tildes strike through what they enclose, through the
// same delimiter stack as emphasis.
#include <gtest/gtest.h>

#include <string>

#include "inline_fixture.h"

namespace inline_test {
namespace {

std::string struck(const std::string &md) { return inlines(md, VELLIX_OPT_STRIKETHROUGH); }

struct strike_case {
  const char *md;
  const char *tree;
};

TEST(Strikethrough, PairsRunsOfOneOrTwoTildesOfTheSameLength) {
  const strike_case cases[] = {
      {"~~Hi~~ Hello, world!", "{del:Hi} Hello, world!"},
      {"~one~ and ~~two~~", "{del:one} and {del:two}"},
      // Three or more never match, and never take part.
      {"x ~~~three~~~", "x ~~~three~~~"},
      {"x ~~~~a~~~~ ~~b~~", "x ~~~~a~~~~ {del:b}"},
      // Opener and closer must have the same length.
      {"~~a~", "~~a~"},
      {"~a~~", "~a~~"},
      {"~~a~ b~~", "{del:a~ b}"},
      // Flanking as for '*': a run before a space cannot open, after one cannot close.
      {"~~ a~~", "~~ a~~"},
      {"~~a ~~", "~~a ~~"},
      {"a~~b~~c", "a{del:b}c"},
      // Nesting with itself and with emphasis; the inner pair matches first.
      {"~~a ~b~ c~~", "{del:a {del:b} c}"},
      {"~~*x*~~ **~y~**", "{del:{em:x}} {strong:{del:y}}"},
      {"*a ~~b* c~~", "{em:a ~~b} c~~"},
      // Code spans and escapes come first; link text is resolved on its own.
      {"~~`a~~`~~", "{del:{code:a~~}}"},
      {"\\~~~a~~ \\~a~", "~{del:a} ~a~"},
      {"[~~a](u)~~", "{link u:~~a}~~"},
      {"[~~a~~](u)", "{link u:{del:a}}"},
  };
  for (const strike_case &c : cases) EXPECT_EQ(struck(c.md), c.tree) << c.md;
}

TEST(Strikethrough, SpansLinesAndContainers) {
  EXPECT_EQ(struck("> - ~~a\n>   b~~"), "{del:a{sb}b}");
  EXPECT_EQ(struck("# ~~a~~ #"), "{del:a}");
  // A tilde fence is a code block, not a delimiter.
  EXPECT_EQ(struck("~~~\n~~a~~\n~~~\n\n~~b~~"), "{del:b}");
}

TEST(Strikethrough, PositionsCoverBothRuns) {
  vellix_node *doc = vellix_parse_document("x ~~ab~~", 8, VELLIX_OPT_STRIKETHROUGH);
  vellix_node *del = vellix_node_last_child(vellix_node_first_child(doc));
  ASSERT_EQ(vellix_node_get_type(del), VELLIX_NODE_STRIKETHROUGH);
  EXPECT_EQ(vellix_node_get_type_string(del), std::string("strikethrough"));
  EXPECT_EQ(vellix_node_get_start_column(del), 3);
  EXPECT_EQ(vellix_node_get_end_column(del), 8);
  vellix_node_free(doc);
}

TEST(Strikethrough, TildesAreTextWithoutTheBit) {
  EXPECT_EQ(inlines("~~a~~ ~b~"), "~~a~~ ~b~");
  EXPECT_EQ(inlines("~~a~~", VELLIX_OPT_SMART_PUNCT), "~~a~~");
}

}  // namespace
}  // namespace inline_test
