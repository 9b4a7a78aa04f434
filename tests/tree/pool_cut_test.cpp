// pool_cut_test.cpp: records carved without positions keep every other part and free cleanly.
#include <cstring>
#include <vector>

#include "tree/pool.h"
#include "tree_helpers.h"

using namespace tree_test;
using namespace vellix;

namespace {

class PoolCutTest : public CountingTest {};

constexpr vellix_node_type carved_types[] = {
    VELLIX_NODE_DOCUMENT,     VELLIX_NODE_BLOCK_QUOTE, VELLIX_NODE_LIST,
    VELLIX_NODE_ITEM,         VELLIX_NODE_CODE_BLOCK,  VELLIX_NODE_HTML_BLOCK,
    VELLIX_NODE_PARAGRAPH,    VELLIX_NODE_HEADING,     VELLIX_NODE_THEMATIC_BREAK,
    VELLIX_NODE_TEXT,         VELLIX_NODE_SOFTBREAK,   VELLIX_NODE_LINK,
    VELLIX_NODE_TABLE,        VELLIX_NODE_TABLE_ROW,   VELLIX_NODE_FOOTNOTE_DEFINITION,
    VELLIX_NODE_CUSTOM_BLOCK,
};

// Every part but the positions must survive the cut: a part read at the
// full layout's offset in a short record would read the neighbour's bytes.
TEST_F(PoolCutTest, ShortRecordsKeepEveryOtherPartAndReadNoPosition) {
  node_pool pool = pool_with(vellix_test::counting_mem());
  pool.cut = sizeof(node_positions);
  std::vector<vellix_node *> nodes;
  for (vellix_node_type type : carved_types) {
    const unsigned char *xy = reinterpret_cast<const unsigned char *>("xy");
    vellix_node *n = node_layouts[type].literal ? pool_node_with_literal(&pool, type, xy, 2)
                                                : pool_node(&pool, type);
    const node_layout &full = node_layouts[type];
    EXPECT_EQ(record_size(n), full.size - (full.positions ? 16 : 0)) << node_type_name(type);
    EXPECT_EQ(n->flags & VELLIX_NODE_FLAG_HAS_POSITIONS, 0) << node_type_name(type);
    set_start_line(n, 7);
    set_end_column(n, 9);
    EXPECT_EQ(start_line(n), 0);
    EXPECT_EQ(end_column(n), 0);
    if (full.attrs) std::memset(&attrs(n), 0x5a, static_cast<size_t>(attrs_size(type)));
    nodes.push_back(n);
  }
  // Children hang from the first node that takes them, in carving order.
  vellix_node *parent = nodes[0];
  vellix_node *child = pool_node(&pool, VELLIX_NODE_PARAGRAPH);
  append_child_unchecked(parent, child);
  for (size_t i = 0; i < nodes.size(); i++) {
    vellix_node_type type = carved_types[i];
    if (node_layouts[type].literal) {
      EXPECT_STREQ(reinterpret_cast<const char *>(literal(nodes[i])), "xy") << node_type_name(type);
    }
    if (node_layouts[type].attrs) {
      auto *bytes = reinterpret_cast<const unsigned char *>(&attrs(nodes[i]));
      for (int b = 0; b < attrs_size(type); b++)
        ASSERT_EQ(bytes[b], 0x5a) << node_type_name(type) << " byte " << b;
      // The pattern would be freed as the strings some types own.
      std::memset(&attrs(nodes[i]), 0, static_cast<size_t>(attrs_size(type)));
    }
  }
  EXPECT_EQ(first_child(parent), child);
  EXPECT_EQ(child->parent, parent);
  vellix_node_unlink(child);
  vellix_node_free(child);
  pool_release(&pool);
  for (vellix_node *n : nodes) vellix_node_free(n);
}

// A freed short record serves again only for a record of its own size,
// whatever the type: a code block's full record is a paragraph's short one.
TEST_F(PoolCutTest, FreedShortRecordServesAWholeRecordOfTheSameSize) {
  static_assert(node_layouts[VELLIX_NODE_CODE_BLOCK].size ==
                node_layouts[VELLIX_NODE_PARAGRAPH].size - sizeof(node_positions));
  node_pool pool = pool_with(vellix_test::counting_mem());
  pool.cut = sizeof(node_positions);
  vellix_node *para = pool_node(&pool, VELLIX_NODE_PARAGRAPH);
  vellix_node *keep = pool_node(&pool, VELLIX_NODE_PARAGRAPH);
  vellix_node_free(para);
  pool.cut = 0;
  vellix_node *code = pool_node(&pool, VELLIX_NODE_CODE_BLOCK);
  EXPECT_EQ(code, para);
  set_start_line(code, 3);
  attrs(code).code.fence_char = '~';
  EXPECT_EQ(start_line(code), 3);
  EXPECT_EQ(attrs(code).code.fence_char, '~');
  EXPECT_EQ(first_child(keep), nullptr);  // the neighbour's bytes stayed its own
  vellix_node_free(code);
  pool_release(&pool);
  vellix_node_free(keep);
}

TEST_F(PoolCutTest, NewestShortRecordIsTakenBackWithItsLiteral) {
  node_pool pool = pool_with(vellix_test::counting_mem());
  pool.cut = sizeof(node_positions);
  vellix_node *first = pool_node(&pool, VELLIX_NODE_PARAGRAPH);
  unsigned char *before = pool.next;
  vellix_node *text = pool_node_with_literal(&pool, VELLIX_NODE_HEADING,
                                             reinterpret_cast<const unsigned char *>("abc"), 3);
  EXPECT_TRUE(pool_take_back(&pool, text));
  EXPECT_EQ(pool.next, before);
  pool_release(&pool);
  vellix_node_free(first);
}

}  // namespace
