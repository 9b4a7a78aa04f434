// consolidate_test.cpp: merging runs of adjacent text nodes.
#include <functional>

#include "tree_helpers.h"

using namespace tree_test;

namespace {

class ConsolidateTest : public CountingTest {};

// Builds a text node that lies on a single line, with the same start and end line, so a merged
// node's positions can be traced back to the nodes they came from.
vellix_node *text_at(const char *s, int line, int start, int end) {
  vellix_node *n = make(VELLIX_NODE_TEXT, s);
  vellix::set_start_line(n, line);
  vellix::set_end_line(n, line);
  vellix::set_start_column(n, start);
  vellix::set_end_column(n, end);
  return n;
}

TEST_F(ConsolidateTest, RunsMergeIntoTheirFirstNode) {
  vellix_node *a = text_at("a", 1, 1, 1);
  vellix_node *b = text_at("b", 1, 2, 2);
  vellix_node *c = text_at("c", 2, 5, 5);
  vellix_node *d = text_at("dd", 3, 6, 7);
  vellix_node *emph = with(make(VELLIX_NODE_EMPH), {text_at("x", 1, 4, 4)});
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {a, b, emph, c, d});
  vellix_consolidate_text_nodes(para);
  EXPECT_EQ(shape(para), "paragraph('ab' emph('x') 'cdd')");
  EXPECT_EQ(link_fault(para), "");
  // The first node keeps its start and its end line and takes the end column
  // of the last node merged.
  EXPECT_EQ(vellix::first_child(para), a);
  EXPECT_EQ(a->literal_len, 2);
  EXPECT_EQ(vellix::start_line(a), 1);
  EXPECT_EQ(vellix::start_column(a), 1);
  EXPECT_EQ(vellix::end_line(a), 1);
  EXPECT_EQ(vellix::end_column(a), 2);
  // The last child was d before the merge. Once d is absorbed, the parent's last-child link has to
  // move back to c.
  EXPECT_EQ(vellix::last_child(para), c);
  EXPECT_EQ(c->literal_len, 3);
  EXPECT_EQ(vellix::start_line(c), 2);
  EXPECT_EQ(vellix::start_column(c), 5);
  EXPECT_EQ(vellix::end_line(c), 2);
  EXPECT_EQ(vellix::end_column(c), 7);
  vellix_node_free(para);
}

TEST_F(ConsolidateTest, Shapes) {
  struct shape_case {
    const char *what;
    std::function<vellix_node *()> build;
    const char *after;
  } cases[] = {
      {"three in a row",
       [] {
         return with(make(VELLIX_NODE_PARAGRAPH),
                     {make(VELLIX_NODE_TEXT, "a"), make(VELLIX_NODE_TEXT, "b"),
                      make(VELLIX_NODE_TEXT, "c")});
       },
       "paragraph('abc')"},
      {"separated by breaks",
       [] {
         // Breaks are nodes of their own, so the texts around them are not adjacent and each stays
         // a run of one.
         return with(
             make(VELLIX_NODE_PARAGRAPH),
             {make(VELLIX_NODE_TEXT, "a"), make(VELLIX_NODE_SOFTBREAK), make(VELLIX_NODE_TEXT, "b"),
              make(VELLIX_NODE_LINEBREAK), make(VELLIX_NODE_TEXT, "c")});
       },
       "paragraph('a' softbreak 'b' linebreak 'c')"},
      {"unset literals",
       [] {
         // A text node without a literal counts as empty. The first node survives the merge, so it
         // starts with nothing and has to end up holding 'b'.
         return with(make(VELLIX_NODE_PARAGRAPH),
                     {make(VELLIX_NODE_TEXT), make(VELLIX_NODE_TEXT, "b"), make(VELLIX_NODE_TEXT)});
       },
       "paragraph('b')"},
      {"at every depth",
       [] {
         // Merging must stop at each parent's edge: 'st' does not reach into the link, and 'lk'
         // does not join the 'uv' that follows the strong node. Text placed directly in a custom
         // block is merged as well.
         return with(make(VELLIX_NODE_DOCUMENT),
                     {with(make(VELLIX_NODE_PARAGRAPH),
                           {with(make(VELLIX_NODE_STRONG),
                                 {make(VELLIX_NODE_TEXT, "s"), make(VELLIX_NODE_TEXT, "t"),
                                  with(make(VELLIX_NODE_LINK), {make(VELLIX_NODE_TEXT, "l"),
                                                                make(VELLIX_NODE_TEXT, "k")})}),
                            make(VELLIX_NODE_TEXT, "u"), make(VELLIX_NODE_TEXT, "v")}),
                      with(make(VELLIX_NODE_CUSTOM_BLOCK),
                           {make(VELLIX_NODE_TEXT, "p"), make(VELLIX_NODE_TEXT, "q")})});
       },
       "document(paragraph(strong('st' link('lk')) 'uv') custom_block('pq'))"},
  };
  // Each tree is built afresh and freed inside the loop, because consolidation changes it in
  // place.
  for (const auto &c : cases) {
    vellix_node *root = c.build();
    vellix_consolidate_text_nodes(root);
    EXPECT_EQ(shape(root), c.after) << c.what;
    EXPECT_EQ(link_fault(root), "") << c.what;
    vellix_node_free(root);
  }
}

// A text node given as the root takes in the run of siblings after it
// (the renderers pass a link's first child), but nothing before it.
TEST_F(ConsolidateTest, TextRootTakesFollowingSiblings) {
  vellix_node *first = make(VELLIX_NODE_TEXT, "a");
  vellix_node *root = make(VELLIX_NODE_TEXT, "b");
  vellix_node *link = with(make(VELLIX_NODE_LINK),
                           {first, root, make(VELLIX_NODE_TEXT, "c"), make(VELLIX_NODE_TEXT, "d")});
  vellix_consolidate_text_nodes(root);
  EXPECT_EQ(shape(link), "link('a' 'bcd')");
  // The nodes for 'c' and 'd' are gone, so the root, once the second of four children, is now the
  // last.
  EXPECT_EQ(vellix::last_child(link), root);
  EXPECT_EQ(link_fault(link), "");
  vellix_node_free(link);
}

TEST_F(ConsolidateTest, LoneTextNodesKeepTheirStorage) {
  vellix_node *a = make(VELLIX_NODE_TEXT, "a");
  vellix_node *b = make(VELLIX_NODE_TEXT, "b");
  // The emphasis between a and b keeps them apart, so neither has a neighbour to merge with.
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {a, make(VELLIX_NODE_EMPH), b});
  const unsigned char *la = vellix::literal(a), *lb = vellix::literal(b);
  // Taken after the tree is built, so the differences below count the consolidation alone.
  vellix_test::counting_stats before = vellix_test::stats();
  vellix_consolidate_text_nodes(para);
  // Comparing pointers rather than text shows that the literals were left in place, not rebuilt
  // with equal contents.
  EXPECT_EQ(vellix::literal(a), la);
  EXPECT_EQ(vellix::literal(b), lb);
  // Only the iterator record comes and goes.
  EXPECT_EQ(vellix_test::stats().calls, before.calls + 1);
  EXPECT_EQ(vellix_test::stats().reallocs, before.reallocs);
  vellix_node_free(para);
  // A null root has nothing to merge and the call must simply return.
  vellix_consolidate_text_nodes(nullptr);
}

}  // namespace
