// hostile_test.cpp: deep nesting and long runs of blank lines parse exactly, shortcut or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "block/parser.h"
#include "block_helpers.h"
#include "examples.h"
#include "text.h"

namespace {

using vellix_test::repeat;

// Feeds one line at a time and forgets, after each, that later blank lines
// could take the shortcut: every line then takes the full walk.
std::string dump_without_shortcut(const std::string &text, int options = 0) {
  vellix_parser *parser = vellix_parser_new(options);
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    end = end == std::string::npos ? text.size() : end + 1;
    vellix_parser_feed(parser, text.data() + from, end - from);
    parser->blank_shortcut = false;
    from = end;
  }
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  std::string out = block_test::full_dump(doc);
  vellix_node_free(doc);
  return out;
}

// Runs of identical blank lines inside every kind of container, with blank
// lines of different whitespace, lines that close blocks and lines that
// continue them lazily.
const char *const replay_documents[] = {
    "- a\n\n\n\n- b\n",
    "- a\n  - b\n\n\n\n    c\n\n\n- d\n",
    "- ```\n  x\n\n\n\n  y\n  ```\n",
    "- ```\n  x\n      \n      \n      \n  y\n",
    "1. code:\n\n        a\n\n\n\n        b\n\n\n",
    ">     a\n>\n>\n>\n>     b\n",
    "> - a\n>\n>\n> b\n",
    "<!--\n\n\n\n-->\n\n\nx\n",
    "<pre>\n  \n  \n</pre>\n",
    "- [a]: /u\n\n\n\n- b\n\n[a]\n",
    "-\n\n\n  x\n",
    "- a\n \n \n  \n  \n\t\n\t\n- b\n",
    "  - a\n    - b\n  \n  \n        code\n  \n  \n",
    "```\n\t\n\t\n```\n",
    "- \t\n\t\n\t\n  x\n",
    "- - ```\n\n \n  \n   \n    \n     \n\t\n \t\n  \t\n\t \n      x\n",
    "- - ~~~\n   \n\n    \n",
    "  - - ```\n       \n\t\t\n \t \t\n",
    "- 1.     code\n\n \n\t\n          \n\t\t\t\n         more\n",
    "-  - <!--\n\n\t\n       \n -->\n",
    "- ***\n\n  \n\n- b\n",
    "- a\n\n \n\n   \n- b\n",
};

// Footnote definitions on the chain: their four content columns count
// like an item's.
const char *const footnote_replay_documents[] = {
    "[^1]: x\n\n    ```\n    a\n        \n        \n    b\n    ```\n\nr[^1]\n",
    "- [^1]: x\n\n      ~~~\n\t\t\n\t\t\n       \n      ~~~\n\nr[^1]\n",
    "[^1]:\n        code\n\n\n          \n          \n        more\n\nr[^1]\n",
};

TEST(BlankLineShortcut, SameTreeAsFullProcessing) {
  for (const char *doc : replay_documents) {
    SCOPED_TRACE(block_test::quoted(doc));
    EXPECT_EQ(block_test::parse_full(doc), dump_without_shortcut(doc));
  }
  for (const char *doc : footnote_replay_documents) {
    SCOPED_TRACE(block_test::quoted(doc));
    EXPECT_EQ(block_test::parse_full(doc, VELLIX_OPT_FOOTNOTES),
              dump_without_shortcut(doc, VELLIX_OPT_FOOTNOTES));
  }
  for (const auto &ex : vellix_test::conformance_examples()) {
    SCOPED_TRACE(testing::Message() << "example " << ex.number);
    ASSERT_EQ(block_test::parse_full(ex.markdown), dump_without_shortcut(ex.markdown));
  }
  std::string varied = repeat("- ", 30) + "```\n";
  for (int i = 0; i < 90; i++) varied += repeat(i % 3 ? " " : "\t", i) + "\n";
  varied += repeat("  ", 30) + "x\n";
  EXPECT_EQ(block_test::parse_full(varied), dump_without_shortcut(varied));
  const std::string deep = repeat("- ", 50) + "```\n" + repeat("\n", 20) + "x\n" +
                           repeat("  ", 50) + "\n\n" + repeat("  ", 50) + "y\n";
  EXPECT_EQ(block_test::parse_full(deep), dump_without_shortcut(deep));
}

// Random documents built from container markers, fences, HTML and blank
// lines of every whitespace shape.
TEST(BlankLineShortcut, SameTreeOnRandomDocuments) {
  static const char *const pieces[] = {
      "- ",   "* ",  "1. ",   "2) ", "> ",  "  ",  "   ", "    ", "\t",      " \t", "```", "~~~",
      "<!--", "-->", "<div>", "a",   "b c", "# h", "***", "-",    "[x]: /u", "===", "",
  };
  std::mt19937 rng(777);
  std::uniform_int_distribution<size_t> piece(0, sizeof pieces / sizeof pieces[0] - 1);
  std::uniform_int_distribution<int> count(0, 6);
  std::uniform_int_distribution<int> blanks(0, 4);
  for (int round = 0; round < 3000; round++) {
    std::string doc;
    for (int line = 0; line < 12; line++) {
      for (int k = count(rng); k > 0; k--) doc += pieces[piece(rng)];
      doc += "\n";
      for (int b = blanks(rng); b > 0; b--) doc += std::string(pieces[5 + blanks(rng)]) + "\n";
    }
    ASSERT_EQ(block_test::parse_full(doc), dump_without_shortcut(doc))
        << block_test::quoted(doc.c_str());
  }
}

// How the time grows with depth and blank lines is measured by bench/hostile.cpp.
TEST(HostileInput, DeepNestingKeepsItsStructure) {
  const size_t n = 20000;
  struct deep_case {
    std::string opener;
    vellix_node_type container;
  };
  const deep_case cases[] = {{"> ", VELLIX_NODE_BLOCK_QUOTE}, {"- ", VELLIX_NODE_LIST}};
  for (const deep_case &c : cases) {
    SCOPED_TRACE(c.opener);
    const std::string text = repeat(c.opener, n) + "a\n" + repeat("\n", n) + "b\n";
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), 0);
    size_t depth = 0;
    vellix_node *node = vellix_node_first_child(doc);
    for (; vellix_node_get_type(node) == c.container; node = vellix_node_first_child(node)) {
      depth++;
      if (c.container == VELLIX_NODE_LIST) node = vellix_node_first_child(node);  // the item
    }
    EXPECT_EQ(depth, n);
    EXPECT_EQ(block_test::inline_text(node), "a");
    vellix_node *last = vellix_node_last_child(doc);
    EXPECT_EQ(block_test::inline_text(last), "b");
    EXPECT_EQ(vellix_node_get_start_line(last), static_cast<int>(n) + 2);
    vellix_node_free(doc);
  }
}

}  // namespace
