// edit_test.cpp: the containment rules and the tree edits.
#include <set>

#include "tree_helpers.h"

using namespace tree_test;

namespace {

class EditTest : public CountingTest {};

// What a general block container accepts. Items, table rows and table cells are absent because
// these containers refuse them: they belong under a list, a table or a row. A document is absent
// because no parent takes one.
const std::set<int> blocks = {VELLIX_NODE_BLOCK_QUOTE,  VELLIX_NODE_LIST,
                              VELLIX_NODE_CODE_BLOCK,   VELLIX_NODE_HTML_BLOCK,
                              VELLIX_NODE_CUSTOM_BLOCK, VELLIX_NODE_PARAGRAPH,
                              VELLIX_NODE_HEADING,      VELLIX_NODE_THEMATIC_BREAK,
                              VELLIX_NODE_TABLE,        VELLIX_NODE_FOOTNOTE_DEFINITION,
                              VELLIX_NODE_FRONT_MATTER};
// Ten entries are plain type numbers, so the set is right just as long as the inline types keep
// those values.
const std::set<int> inlines = {11,
                               12,
                               13,
                               14,
                               15,
                               16,
                               17,
                               18,
                               19,
                               20,
                               VELLIX_NODE_STRIKETHROUGH,
                               VELLIX_NODE_FOOTNOTE_REFERENCE};
// Past the last type, so that unknown values are covered too.
constexpr int last_type_tested = 30;

// Allowed child types by parent type, written out independently of the code.
std::set<int> allowed_under(int parent) {
  // Types sharing a return value follow the same rule. A list, a table and a table row each accept
  // exactly one child type.
  switch (parent) {
    case VELLIX_NODE_DOCUMENT:
    case VELLIX_NODE_BLOCK_QUOTE:
    case VELLIX_NODE_ITEM:
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      return blocks;
    case VELLIX_NODE_LIST:
      return {VELLIX_NODE_ITEM};
    case VELLIX_NODE_TABLE:
      return {VELLIX_NODE_TABLE_ROW};
    case VELLIX_NODE_TABLE_ROW:
      return {VELLIX_NODE_TABLE_CELL};
    // A custom block takes any type but a document, unknown values included. With values 0 to 30
    // tested, that makes 30 allowed types.
    case VELLIX_NODE_CUSTOM_BLOCK: {
      std::set<int> all;
      for (int t = 0; t <= last_type_tested; t++)
        if (t != VELLIX_NODE_DOCUMENT) all.insert(t);
      return all;
    }
    case VELLIX_NODE_PARAGRAPH:
    case VELLIX_NODE_HEADING:
    case VELLIX_NODE_TABLE_CELL:
    case VELLIX_NODE_CUSTOM_INLINE:
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_STRONG:
    case VELLIX_NODE_LINK:
    case VELLIX_NODE_IMAGE:
    case VELLIX_NODE_STRIKETHROUGH:
      return inlines;
    // Leaves and unknown type values end up here and accept no child at all.
    default:
      return {};
  }
}

// Every pair of types through all four edits that take a parent.
TEST_F(EditTest, ContainmentMatrix) {
  // Both loops run from 0 to 30, which gives 961 pairs of parent and child type.
  for (int p = 0; p <= last_type_tested; p++) {
    std::set<int> ok = allowed_under(p);
    for (int c = 0; c <= last_type_tested; c++) {
      // Compared with the edits' int results below, so an edit has to return exactly 1 when it is
      // allowed and 0 when it is refused.
      bool expect = ok.count(c) != 0;
      vellix_node *parent = make(static_cast<vellix_node_type>(p));
      vellix_node *holder = make(VELLIX_NODE_CUSTOM_BLOCK);  // gives parent a parent
      vellix_node *anchor = make(static_cast<vellix_node_type>(c));
      // Linked without checks because some parents tested here, a document for one, would be
      // refused under a custom block. The holder must have them all the same, so that freeing it
      // frees the parent too.
      vellix::append_child_unchecked(holder, parent);
      // Only a type with room for children can hold the anchor; every edit
      // under any other is refused whether or not it has one.
      if (vellix::layout_of(parent).children) vellix::append_child_unchecked(parent, anchor);
      // Each of the four edits gets a node of its own, since an accepted node stays linked and
      // would turn the next edit into a move.
      vellix_node *child[4];
      for (auto &n : child) n = make(static_cast<vellix_node_type>(c));
      std::string where =
          std::string(vellix::node_type_name(p)) + " <- " + vellix::node_type_name(c);
      EXPECT_EQ(vellix_node_append_child(parent, child[0]), expect) << where;
      EXPECT_EQ(vellix_node_prepend_child(parent, child[1]), expect) << where;
      // The two sibling edits are judged by the anchor's parent, not by the anchor. For a parent
      // without room for children the anchor is still detached, and the refusal then matches the
      // expected 0.
      EXPECT_EQ(vellix_node_insert_before(anchor, child[2]), expect) << where;
      EXPECT_EQ(vellix_node_insert_after(anchor, child[3]), expect) << where;
      EXPECT_EQ(link_fault(holder), "") << where;
      // A refused node still belongs to the test, while an accepted one goes with the holder. The
      // parent pointers have to be read before the holder is freed, because that also frees the
      // accepted nodes.
      for (auto &n : child)
        if (!n->parent) vellix_node_free(n);
      if (!anchor->parent) vellix_node_free(anchor);
      vellix_node_free(holder);
    }
  }
}

// Refusals that hold whatever the types allow: null arguments, cycles, and siblings for a node
// that has no parent. The types are mostly legal pairs, such as a quote in a quote, so the refusal
// must come from the general rule.
TEST_F(EditTest, GeneralRulesRefuse) {
  vellix_node *doc = make(VELLIX_NODE_DOCUMENT);
  vellix_node *bq = make(VELLIX_NODE_BLOCK_QUOTE);
  vellix_node *inner = make(VELLIX_NODE_BLOCK_QUOTE);
  vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
  with(doc, {with(bq, {with(inner, {para})})});
  vellix_node *custom = make(VELLIX_NODE_CUSTOM_BLOCK);
  vellix_node *other_doc = make(VELLIX_NODE_DOCUMENT);
  // The edits run while the table is being initialised, in the order listed and on the same tree.
  // As each should change nothing, a single shape check afterwards covers them together. In
  // "ancestor as sibling", bq is the parent of inner, so placing it beside inner would put bq
  // inside itself.
  struct {
    const char *what;
    int result;
  } cases[] = {
      {"null parent", vellix_node_append_child(nullptr, custom)},
      {"null child", vellix_node_append_child(doc, nullptr)},
      {"self", vellix_node_append_child(bq, bq)},
      {"own parent under child", vellix_node_append_child(inner, bq)},
      {"ancestor under descendant", vellix_node_prepend_child(inner, doc)},
      {"document under custom block", vellix_node_append_child(custom, other_doc)},
      {"insert before a root", vellix_node_insert_before(doc, custom)},
      {"insert after a root", vellix_node_insert_after(doc, custom)},
      {"insert null", vellix_node_insert_after(para, nullptr)},
      {"insert at null", vellix_node_insert_before(nullptr, custom)},
      {"ancestor as sibling", vellix_node_insert_before(inner, bq)},
      {"replace with ancestor", vellix_node_replace(para, bq)},
      {"replace a root", vellix_node_replace(doc, custom)},
  };
  for (const auto &c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(shape(doc), "document(block_quote(block_quote(paragraph)))");
  EXPECT_EQ(link_fault(doc), "");
  // Offered as a child or sibling in several cases above, this node must still be detached, which
  // is also why it is freed separately.
  EXPECT_EQ(custom->parent, nullptr);
  vellix_node_free(doc);
  vellix_node_free(custom);
  vellix_node_free(other_doc);
}

// Putting a node next to itself would make it its own sibling and lose it
// from its parent; it is refused and the tree stays as it was.
TEST_F(EditTest, NodeBesideItselfIsRefused) {
  vellix_node *a = make(VELLIX_NODE_TEXT, "a");
  vellix_node *b = make(VELLIX_NODE_TEXT, "b");
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {a, b});
  // The nodes used are the first and the last child, so a wrong relink would also disturb the
  // parent's own links to its ends.
  EXPECT_EQ(vellix_node_insert_before(a, a), 0);
  EXPECT_EQ(vellix_node_insert_after(b, b), 0);
  EXPECT_EQ(vellix_node_replace(a, a), 0);
  EXPECT_EQ(shape(para), "paragraph('a' 'b')");
  EXPECT_EQ(link_fault(para), "");
  vellix_node_free(para);
}

// Each case starts from paragraph('a' 'b' 'c') plus a detached 'x', with 'y'
// the only child of a second paragraph, and names the result of one edit.
TEST_F(EditTest, EditsLinkAndMove) {
  // The names index the node array built for each case, so their order must match the order in
  // which 'a', 'b', 'c', 'x' and 'y' are created there.
  enum node_name { A, B, C, X, Y };
  struct edit_case {
    const char *what;
    // The three sibling edits share this signature, with the node already in place first and the
    // moved node second, so one table can drive them.
    int (*edit)(vellix_node *, vellix_node *);
    node_name target, moved;
    const char *expect;
    const char *other;  // the second paragraph afterwards
  } cases[] = {
      {"insert before first", vellix_node_insert_before, A, X, "paragraph('x' 'a' 'b' 'c')",
       "paragraph('y')"},
      {"insert before middle", vellix_node_insert_before, B, X, "paragraph('a' 'x' 'b' 'c')",
       "paragraph('y')"},
      {"insert after last", vellix_node_insert_after, C, X, "paragraph('a' 'b' 'c' 'x')",
       "paragraph('y')"},
      {"insert after middle", vellix_node_insert_after, B, X, "paragraph('a' 'b' 'x' 'c')",
       "paragraph('y')"},
      {"move from other parent", vellix_node_insert_after, A, Y, "paragraph('a' 'y' 'b' 'c')",
       "paragraph"},
      {"previous after next", vellix_node_insert_after, B, A, "paragraph('b' 'a' 'c')",
       "paragraph('y')"},
      {"next before previous", vellix_node_insert_before, B, C, "paragraph('a' 'c' 'b')",
       "paragraph('y')"},
      {"last before first", vellix_node_insert_before, A, C, "paragraph('c' 'a' 'b')",
       "paragraph('y')"},
      {"first after last", vellix_node_insert_after, C, A, "paragraph('b' 'c' 'a')",
       "paragraph('y')"},
      {"already in place", vellix_node_insert_after, A, B, "paragraph('a' 'b' 'c')",
       "paragraph('y')"},
      {"replace middle", vellix_node_replace, B, X, "paragraph('a' 'x' 'c')", "paragraph('y')"},
      {"replace by moved", vellix_node_replace, C, Y, "paragraph('a' 'b' 'y')", "paragraph"},
      {"replace by neighbour", vellix_node_replace, A, B, "paragraph('b' 'c')", "paragraph('y')"},
  };
  // Moves within one parent are the delicate cases, as taking the node out changes its target's
  // neighbours. For "previous after next", removing 'a' leaves 'b' 'c', and linking it after 'b'
  // gives 'b' 'a' 'c'. For "replace by neighbour", 'b' leaves its place after 'a' and then takes
  // over the place of 'a', so 'b' 'c' remain.
  for (const auto &c : cases) {
    vellix_node *n[5] = {make(VELLIX_NODE_TEXT, "a"), make(VELLIX_NODE_TEXT, "b"),
                         make(VELLIX_NODE_TEXT, "c"), make(VELLIX_NODE_TEXT, "x"),
                         make(VELLIX_NODE_TEXT, "y")};
    vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {n[A], n[B], n[C]});
    vellix_node *other = with(make(VELLIX_NODE_PARAGRAPH), {n[Y]});
    EXPECT_EQ(c.edit(n[c.target], n[c.moved]), 1) << c.what;
    EXPECT_EQ(shape(para), c.expect) << c.what;
    // When 'y' is moved away, the second paragraph must be left properly empty; in the other cases
    // it must not change.
    EXPECT_EQ(shape(other), c.other) << c.what;
    EXPECT_EQ(link_fault(para), "") << c.what;
    EXPECT_EQ(link_fault(other), "") << c.what;
    // Nodes without a parent are an unused 'x' and a replaced target. They are freed before the
    // paragraphs, since the linked nodes die with their parent and could no longer be asked for
    // theirs.
    for (vellix_node *d : n) {
      if (d->parent) continue;
      // Replaced nodes come back fully detached and owned by the caller.
      EXPECT_EQ(d->next, nullptr) << c.what;
      EXPECT_EQ(d->prev, nullptr) << c.what;
      vellix_node_free(d);
    }
    vellix_node_free(para);
    vellix_node_free(other);
  }
}

TEST_F(EditTest, ChildEditsOnEmptyAndFilledParents) {
  vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
  vellix_node *b = make(VELLIX_NODE_TEXT, "b");
  // The first child of an empty parent has to become both its first and its last child.
  ASSERT_EQ(vellix_node_prepend_child(para, b), 1);
  EXPECT_EQ(vellix::first_child(para), b);
  EXPECT_EQ(vellix::last_child(para), b);
  ASSERT_EQ(vellix_node_prepend_child(para, make(VELLIX_NODE_TEXT, "a")), 1);
  ASSERT_EQ(vellix_node_append_child(para, make(VELLIX_NODE_TEXT, "c")), 1);
  EXPECT_EQ(shape(para), "paragraph('a' 'b' 'c')");
  EXPECT_EQ(link_fault(para), "");

  // Appending a node that already has a parent moves it, with its subtree.
  vellix_node *emph = make(VELLIX_NODE_EMPH);
  // The first child 'a' moves into the emphasis, leaving 'b' 'c'. Appending the emphasis gives 'b'
  // 'c' emph, and prepending the last child brings it to the front, with 'a' still inside.
  ASSERT_EQ(vellix_node_append_child(emph, vellix::first_child(para)), 1);
  ASSERT_EQ(vellix_node_append_child(para, emph), 1);
  ASSERT_EQ(vellix_node_prepend_child(para, vellix::last_child(para)), 1);
  EXPECT_EQ(shape(para), "paragraph(emph('a') 'b' 'c')");
  EXPECT_EQ(link_fault(para), "");

  // A lone child moved to its own parent's front or back stays valid.
  vellix_node *only = vellix::first_child(emph);
  // Taking out the lone child empties the parent for a moment, so both end links must be set again
  // when it returns.
  ASSERT_EQ(vellix_node_append_child(emph, only), 1);
  ASSERT_EQ(vellix_node_prepend_child(emph, only), 1);
  EXPECT_EQ(vellix::first_child(emph), only);
  EXPECT_EQ(vellix::last_child(emph), only);
  EXPECT_EQ(link_fault(para), "");
  vellix_node_free(para);
}

TEST_F(EditTest, UnlinkDetachesWithChildren) {
  vellix_node *a = make(VELLIX_NODE_TEXT, "a");
  vellix_node *emph = with(make(VELLIX_NODE_EMPH), {make(VELLIX_NODE_TEXT, "b")});
  vellix_node *c = make(VELLIX_NODE_TEXT, "c");
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {a, emph, c});
  // The order covers three positions: a middle child with a neighbour on each side, then the last
  // child, then the one child left, whose removal empties the paragraph.
  struct {
    vellix_node *node;
    const char *left;
  } steps[] = {{emph, "paragraph('a' 'c')"}, {c, "paragraph('a')"}, {a, "paragraph"}};
  for (const auto &s : steps) {
    vellix_node_unlink(s.node);
    EXPECT_EQ(shape(para), s.left);
    EXPECT_EQ(link_fault(para), "");
    EXPECT_EQ(s.node->parent, nullptr);
    EXPECT_EQ(s.node->next, nullptr);
    EXPECT_EQ(s.node->prev, nullptr);
  }
  // Unlinking cuts the node's links to its parent and siblings but leaves its own children
  // attached.
  EXPECT_EQ(shape(emph), "emph('b')");
  vellix_node_unlink(emph);  // already detached: nothing happens
  // After the unlinks these are four separate trees, so each is freed on its own; 'b' goes with
  // the emphasis.
  for (vellix_node *n : {a, emph, c, para}) vellix_node_free(n);
}

}  // namespace
