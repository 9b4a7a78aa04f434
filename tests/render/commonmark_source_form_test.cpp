// commonmark_source_form_test.cpp: the parser's note of how emphasis was delimited, and the
// writer's form that uses it.
#include <gtest/gtest.h>

#include <string>

#include "roundtrip.h"
#include "tree/node.h"
#include "vellix.h"

namespace {

using vellix_test::commonmark_of;
using vellix_test::reads_back_the_same;

vellix_node *first_of_type(vellix_node *root, int type) {
  vellix_iter *it = vellix_iter_new(root);
  vellix_node *found = nullptr;
  while (!found && vellix_iter_next(it) != VELLIX_EVENT_DONE)
    if (vellix_node_get_type(vellix_iter_get_node(it)) == type) found = vellix_iter_get_node(it);
  vellix_iter_free(it);
  return found;
}

struct hint_case {
  const char *markdown;
  int type;
  uint32_t character, one_tilde, before_opener, after_opener, before_closer, after_closer;
  uint32_t opener_rest, closer_rest;
};

// Characters: 1 "_", 2 "*", 3 "~". Classes: 0 other, 1 space (or the
// line's edge), 2 punctuation.
TEST(SourceHint, TheParserNotesHowEachRunWasWritten) {
  const hint_case cases[] = {
      {"*a*\n", VELLIX_NODE_EMPH, 2, 0, 1, 0, 0, 1, 0, 0},
      {"x __a__.\n", VELLIX_NODE_STRONG, 1, 0, 1, 0, 0, 2, 0, 0},
      // The outer node of a shared opener run, two "*" of it left as text.
      {"***a*\n", VELLIX_NODE_EMPH, 2, 0, 1, 0, 0, 1, 2, 0},
      // A closer run left with a character, which then opens the next one.
      {"**a***b*\n", VELLIX_NODE_STRONG, 2, 0, 1, 0, 0, 0, 0, 1},
      // A reference is punctuation to the delimiter rules.
      {"&#97;*b*&#97;\n", VELLIX_NODE_EMPH, 2, 0, 2, 0, 0, 2, 0, 0},
      {"~a~ \n", VELLIX_NODE_STRIKETHROUGH, 3, 1, 1, 0, 0, 1, 0, 0},
      {"(~~a~~)\n", VELLIX_NODE_STRIKETHROUGH, 3, 0, 2, 0, 0, 2, 0, 0},
  };
  for (const hint_case &c : cases) {
    std::string md = c.markdown;
    vellix_node *doc = vellix_parse_document(md.data(), md.size(), VELLIX_OPT_STRIKETHROUGH);
    vellix_node *n = first_of_type(doc, c.type);
    ASSERT_NE(n, nullptr) << md;
    vellix::source_hint h = vellix::hint_of(n);
    EXPECT_EQ(h.character(), c.character) << md;
    EXPECT_EQ(h.one_tilde(), c.one_tilde) << md;
    EXPECT_EQ(h.before_opener(), c.before_opener) << md;
    EXPECT_EQ(h.after_opener(), c.after_opener) << md;
    EXPECT_EQ(h.before_closer(), c.before_closer) << md;
    EXPECT_EQ(h.after_closer(), c.after_closer) << md;
    EXPECT_EQ(h.opener_rest(), c.opener_rest) << md;
    EXPECT_EQ(h.closer_rest(), c.closer_rest) << md;
    vellix_node_free(doc);
  }
}

TEST(SourceHint, NodesMadeThroughTheApiHaveNone) {
  for (int type : {VELLIX_NODE_EMPH, VELLIX_NODE_STRONG, VELLIX_NODE_STRIKETHROUGH}) {
    vellix_node *n = vellix_node_new(static_cast<vellix_node_type>(type));
    EXPECT_EQ(vellix::hint_of(n).character(), 0u);
    vellix_node_free(n);
  }
  // A text node's length is its own, never read as a hint.
  vellix_node *t = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(t, "abc");
  EXPECT_EQ(vellix::hint_of(t).character(), 0u);
  vellix_node_free(t);
}

// Scopes where no form the writer made up reads back, but the source's own
// delimiters, with the characters the source left over beside them written
// bare, do.
TEST(SourceForm, WritesTheSourceDelimitersWhereNoOtherFormReadsBack) {
  const struct {
    const char *what, *markdown, *written;
  } cases[] = {
      {"emphasis sharing an opener run with text left over", "a*_***.a*a*_\n", "a\\*_***.a*a*_\n"},
      {"a closer run shared by two nodes, one left over", "****#**a*#**#a**a*\n",
       "****\\#**a*\\#**\\#a**a*\n"},
      {"runs between punctuation five deep", "*a*(**#*#**a*(***(**(**\n",
       "*a*(**\\#*\\#**a*(***(**(**\n"},
      {"emphasis between brackets", "**]**a*(**]**#*a*#**(**\n",
       "**\\]**a*(**\\]**\\#*a*\\#**(**\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(commonmark_of(c.markdown, 0), c.written) << c.what;
    for (int width : {0, 1, 20})
      EXPECT_TRUE(reads_back_the_same(c.markdown, width)) << c.what << " at width " << width;
  }
}

// An autolink literal first in emphasis opened between punctuation and a
// letter: bracketed, its "[" would let the delimiter close as well.
TEST(SourceForm, WritesALiteralBareWhereTheSourceHadIt) {
  const struct {
    const char *markdown, *written;
  } cases[] = {{"**>*www.w**:**\n", "**\\>*www.w**:**\n"},
               {"*.**www.w*:***\n", "*.**www.w*:***\n"}};
  for (const auto &c : cases) {
    EXPECT_EQ(commonmark_of(c.markdown, 0, VELLIX_OPT_AUTOLINKS), c.written);
    for (int width : {0, 1, 20})
      EXPECT_TRUE(reads_back_the_same(c.markdown, width, VELLIX_OPT_AUTOLINKS))
          << c.markdown << " at width " << width;
  }
}

// Only where the writer's own form fails: the rest is written as before.
TEST(SourceForm, LeavesFormsThatReadBackAsTheyWere) {
  EXPECT_EQ(commonmark_of("**_x_**\n", 0), "**_x_**\n");
  EXPECT_EQ(commonmark_of("__a__ *b*\n", 0), "**a** *b*\n");
}

// A hint the API made stale (the text left over beside a run edited) costs
// only a try: the written form still reads back.
TEST(SourceForm, StaleHintsStillReadBack) {
  std::string md = "a*_***.a*a*_\n";
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), 0);
  vellix_node *text = vellix_node_first_child(first_of_type(doc, VELLIX_NODE_EMPH));
  ASSERT_STREQ(vellix_node_get_literal(text), "*");
  vellix_node_set_literal(text, "**");
  std::string written = vellix_test::take_string(vellix_render_commonmark(doc, 0, 0));
  std::string want = vellix_test::take_string(vellix_render_html(doc, 0));
  EXPECT_EQ(vellix_test::html_of(written), want) << written;
  vellix_node_free(doc);
}

}  // namespace
