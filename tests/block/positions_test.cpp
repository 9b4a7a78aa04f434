// positions_test.cpp: source positions of blocks, above all where each block ends.
#include <gtest/gtest.h>

#include <string>

#include "block_helpers.h"

namespace {

// "type start-end" for every block node, in document order.
std::string block_positions(const std::string &md) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), 0);
  std::string out;
  for (vellix_node *n = doc; n; n = block_test::preorder_next(doc, n)) {
    int t = vellix_node_get_type(n);
    if (t < VELLIX_NODE_DOCUMENT || t > VELLIX_NODE_THEMATIC_BREAK) continue;
    if (!out.empty()) out += ", ";
    out += std::string(vellix_node_get_type_string(n)) + " " +
           std::to_string(vellix_node_get_start_line(n)) + ":" +
           std::to_string(vellix_node_get_start_column(n)) + "-" +
           std::to_string(vellix_node_get_end_line(n)) + ":" +
           std::to_string(vellix_node_get_end_column(n));
  }
  vellix_node_free(doc);
  return out;
}

struct position_case {
  const char *markdown;
  const char *expected;
};

TEST(BlockPositions, EndsAndStarts) {
  static const position_case cases[] = {
      {"", "document 1:1-0:0"},
      // A paragraph is closed while the next line is read but ends on its own last line.
      {"a\nbc\n\nd\n", "document 1:1-4:1, paragraph 1:1-2:2, paragraph 4:1-4:1"},
      {"a\r\nbc\r\n", "document 1:1-2:2, paragraph 1:1-2:2"},
      // Setext headings and fenced code closed by a later line take that line.
      {"foo\n===\nbar\n", "document 1:1-3:3, heading 1:1-3:3, paragraph 3:1-3:3"},
      {"foo\n===\n", "document 1:1-2:3, heading 1:1-2:3"},
      {"```\na\n```\nxy\n", "document 1:1-4:2, code_block 1:1-3:3, paragraph 4:1-4:2"},
      {"```\na\n", "document 1:1-2:1, code_block 1:1-2:1"},
      {"> ```\n> a\nbcd\n",
       "document 1:1-3:3, block_quote 1:1-2:3, code_block 1:3-3:3, paragraph 3:1-3:3"},
      // An ATX heading ends where its closing sequence was cut off.
      {"# foo #\n", "document 1:1-1:5, heading 1:1-1:5"},
      {"# foo #\nbar\n", "document 1:1-2:3, heading 1:1-1:5, paragraph 2:1-2:3"},
      {"  ## x\n", "document 1:1-1:6, heading 1:3-1:6"},
      {"- a\n- bc\n",
       "document 1:1-2:4, list 1:1-2:4, item 1:1-1:3, paragraph 1:3-1:3, "
       "item 2:1-2:4, paragraph 2:3-2:4"},
      {" 1. a\n", "document 1:1-1:5, list 1:2-1:5, item 1:2-1:5, paragraph 1:5-1:5"},
      {"> a\n", "document 1:1-1:3, block_quote 1:1-1:3, paragraph 1:3-1:3"},
      {"\t\tx\n", "document 1:1-1:3, code_block 1:2-1:3"},
      {"    a\n\n\n", "document 1:1-3:0, code_block 1:5-3:0"},
      {"***\nx\n", "document 1:1-2:1, thematic_break 1:1-1:3, paragraph 2:1-2:1"},
      {"<div>\nx\n\ny\n", "document 1:1-4:1, html_block 1:1-2:1, paragraph 4:1-4:1"},
      // An HTML block closed by its end condition ends on that line.
      {"<!--\n-->\nz\n", "document 1:1-3:1, html_block 1:1-2:3, paragraph 3:1-3:1"},
      {"<!-- x -->\nz\n", "document 1:1-2:1, html_block 1:1-1:10, paragraph 2:1-2:1"},
      {"> <pre>\n> </pre>\n", "document 1:1-2:8, block_quote 1:1-2:8, html_block 1:3-2:8"},
  };
  for (const position_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "markdown: " << block_test::quoted(c.markdown));
    EXPECT_EQ(block_positions(c.markdown), c.expected);
  }
}

}  // namespace
