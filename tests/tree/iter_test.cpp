// iter_test.cpp: iterator event sequences, reset, and changes made during a walk.
#include "tree/iter.h"

#include <functional>

#include "tree_helpers.h"

using namespace tree_test;

namespace {

class IterTest : public CountingTest {};

// Text nodes are shown by their literal so that several in one walk can be told apart; other nodes
// are shown by type name.
std::string label(const vellix_node *n) {
  if (n->type == VELLIX_NODE_TEXT)
    return "'" + std::string(vellix_node_get_literal(const_cast<vellix_node *>(n))) + "'";
  return vellix::node_type_name(n->type);
}

// "+x" for an enter event, "-x" for an exit, space separated; the walk must
// end with DONE and a NULL node.
std::string walk(vellix_iter *it) {
  // Goes on from wherever the iterator stands, so it can also record what is left of a walk after
  // a reset.
  std::string out;
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    // The getters must describe the same event that the call to next has just returned.
    EXPECT_EQ(ev, vellix_iter_get_event_type(it));
    if (!out.empty()) out += " ";
    // An event that is neither enter nor exit leaves a "?" in the string, which makes the
    // comparison with the expected sequence fail.
    out += (ev == VELLIX_EVENT_ENTER ? "+" : ev == VELLIX_EVENT_EXIT ? "-" : "?");
    out += label(vellix_iter_get_node(it));
  }
  EXPECT_EQ(vellix_iter_get_node(it), nullptr);
  EXPECT_EQ(vellix_iter_get_event_type(it), VELLIX_EVENT_DONE);
  return out;
}

std::string walk(vellix_node *root) {
  vellix_iter *it = vellix_iter_new(root);
  std::string out = walk(it);
  vellix_iter_free(it);
  return out;
}

// Leaves produce a single enter event, while containers produce an enter and an exit even when
// empty. An unknown type is walked as a container.
TEST_F(IterTest, EventSequences) {
  struct seq_case {
    const char *what;
    std::function<vellix_node *()> build;
    const char *events;
  } cases[] = {
      {"empty paragraph", [] { return make(VELLIX_NODE_PARAGRAPH); }, "+paragraph -paragraph"},
      {"leaf root", [] { return make(VELLIX_NODE_TEXT, "t"); }, "+'t'"},
      {"empty custom inline", [] { return make(VELLIX_NODE_CUSTOM_INLINE); },
       "+custom_inline -custom_inline"},
      {"unknown type", [] { return make(static_cast<vellix_node_type>(100)); },
       "+<unknown> -<unknown>"},
      {"every block leaf",
       [] {
         // None of these four has children, yet the custom block gets an exit event: the type
         // decides, not the presence of children.
         return with(make(VELLIX_NODE_DOCUMENT),
                     {make(VELLIX_NODE_CODE_BLOCK), make(VELLIX_NODE_HTML_BLOCK),
                      make(VELLIX_NODE_THEMATIC_BREAK), make(VELLIX_NODE_CUSTOM_BLOCK)});
       },
       "+document +code_block +html_block +thematic_break +custom_block -custom_block "
       "-document"},
      {"nested inlines",
       [] {
         // The empty emphasis is the link's last child, so the walk has to leave both in turn,
         // "-emph -link", before it moves on to the soft break.
         return with(
             make(VELLIX_NODE_PARAGRAPH),
             {make(VELLIX_NODE_TEXT, "a"),
              with(make(VELLIX_NODE_STRONG),
                   {with(make(VELLIX_NODE_LINK), {make(VELLIX_NODE_CODE), make(VELLIX_NODE_EMPH)}),
                    make(VELLIX_NODE_SOFTBREAK)}),
              make(VELLIX_NODE_LINEBREAK), make(VELLIX_NODE_HTML_INLINE),
              with(make(VELLIX_NODE_IMAGE), {make(VELLIX_NODE_TEXT, "i")})});
       },
       "+paragraph +'a' +strong +link +code +emph -emph -link +softbreak -strong +linebreak "
       "+html_inline +image +'i' -image -paragraph"},
      {"lists",
       [] {
         // The first item holds an empty heading and the second holds nothing, so both kinds of
         // item must give an enter and an exit.
         return with(make(VELLIX_NODE_BLOCK_QUOTE),
                     {with(make(VELLIX_NODE_LIST),
                           {with(make(VELLIX_NODE_ITEM), {make(VELLIX_NODE_HEADING)}),
                            make(VELLIX_NODE_ITEM)})});
       },
       "+block_quote +list +item +heading -heading -item +item -item -list -block_quote"},
  };
  for (const auto &c : cases) {
    vellix_node *root = c.build();
    EXPECT_EQ(walk(root), c.events) << c.what;
    vellix_node_free(root);
  }
}

// A walk started inside a tree stays in the root's subtree: neither the
// root's siblings nor its parent are visited.
TEST_F(IterTest, WalkStaysUnderRoot) {
  vellix_node *emph = with(make(VELLIX_NODE_EMPH), {make(VELLIX_NODE_TEXT, "b")});
  vellix_node *a = make(VELLIX_NODE_TEXT, "a");
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {a, emph, make(VELLIX_NODE_TEXT, "c")});
  // The emphasis has a next sibling and a parent, both of which the walk could run into if it did
  // not compare with its root.
  EXPECT_EQ(walk(emph), "+emph +'b' -emph");
  // A leaf root ends the walk after one event, although 'b' and 'c' come after it in the
  // paragraph.
  EXPECT_EQ(walk(a), "+'a'");
  vellix_node_free(para);
}

TEST_F(IterTest, StateBeforeAndAfterTheWalk) {
  EXPECT_EQ(vellix_iter_new(nullptr), nullptr);
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {make(VELLIX_NODE_TEXT, "a")});
  long before = vellix_test::stats().live;
  vellix_iter *it = vellix_iter_new(para);
  EXPECT_EQ(vellix_test::stats().live, before + 1);  // from the root's allocator
  // A new iterator stands before the first event: it has no current node, but its root is already
  // known.
  EXPECT_EQ(vellix_iter_get_event_type(it), VELLIX_EVENT_NONE);
  EXPECT_EQ(vellix_iter_get_node(it), nullptr);
  EXPECT_EQ(vellix_iter_get_root(it), para);
  EXPECT_EQ(walk(it), "+paragraph +'a' -paragraph");
  // Calling next again after the end must keep returning DONE and must not start the walk over.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_DONE);
    EXPECT_EQ(vellix_iter_get_node(it), nullptr);
  }
  EXPECT_EQ(vellix_iter_get_root(it), para);
  vellix_iter_free(it);
  vellix_node_free(para);
}

// A renderer skips a node's contents by resetting to its exit; a reset makes
// the given pair current and goes on from it.
TEST_F(IterTest, ResetRepositions) {
  vellix_node *emph = with(make(VELLIX_NODE_EMPH), {make(VELLIX_NODE_TEXT, "b")});
  vellix_node *c = make(VELLIX_NODE_TEXT, "c");
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {make(VELLIX_NODE_TEXT, "a"), emph, c});
  vellix_iter *it = vellix_iter_new(para);

  // The reset pair can be read at once, but the following walk does not report it again: it starts
  // with 'c', so neither 'b' nor "-emph" appears.
  vellix_iter_reset(it, emph, VELLIX_EVENT_EXIT);
  EXPECT_EQ(vellix_iter_get_node(it), emph);
  EXPECT_EQ(vellix_iter_get_event_type(it), VELLIX_EVENT_EXIT);
  EXPECT_EQ(walk(it), "+'c' -paragraph");

  // From DONE back into the walk.
  vellix_iter_reset(it, emph, VELLIX_EVENT_ENTER);
  EXPECT_EQ(vellix_iter_get_event_type(it), VELLIX_EVENT_ENTER);
  // Resetting to the enter event goes down into the contents, so 'b' comes next.
  EXPECT_EQ(walk(it), "+'b' -emph +'c' -paragraph");

  // The root's exit is the last event of a walk, so nothing but DONE can follow.
  vellix_iter_reset(it, para, VELLIX_EVENT_EXIT);
  EXPECT_EQ(walk(it), "");

  // Any other event value is taken as an exit.
  vellix_iter_reset(it, emph, VELLIX_EVENT_NONE);
  // The value is stored as given, even though the walk goes on as from an exit.
  EXPECT_EQ(vellix_iter_get_event_type(it), VELLIX_EVENT_NONE);
  EXPECT_EQ(walk(it), "+'c' -paragraph");

  // A finished state can also be set directly, with no node, and the walk stays finished.
  vellix_iter_reset(it, nullptr, VELLIX_EVENT_DONE);
  EXPECT_EQ(vellix_iter_get_event_type(it), VELLIX_EVENT_DONE);
  EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_DONE);
  vellix_iter_free(it);
  vellix_node_free(para);
}

// Leaves may be freed right after their enter event and containers right
// after their exit event; the walk goes on as if they were still there.
TEST_F(IterTest, FreeingPassedNodesDuringTheWalk) {
  vellix_node *doc = with(
      make(VELLIX_NODE_DOCUMENT),
      {with(make(VELLIX_NODE_PARAGRAPH),
            {make(VELLIX_NODE_TEXT, "a"),
             with(make(VELLIX_NODE_EMPH), {make(VELLIX_NODE_TEXT, "b"), make(VELLIX_NODE_CODE)}),
             make(VELLIX_NODE_SOFTBREAK)}),
       make(VELLIX_NODE_THEMATIC_BREAK),
       with(make(VELLIX_NODE_BLOCK_QUOTE), {make(VELLIX_NODE_PARAGRAPH)})});
  vellix_iter *it = vellix_iter_new(doc);
  std::string seen;
  vellix_event_type ev;
  // The current node may be gone by the time next is called again, so the iterator must have
  // worked out its next step beforehand and must not read the freed node.
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    // The label reads the node, so it has to be recorded before the node may be freed below.
    seen += (ev == VELLIX_EVENT_ENTER ? "+" : "-") + label(n) + " ";
    bool leaf = vellix::is_leaf_type(n->type);
    // Containers wait for their exit because freeing one on entry would take away children still
    // to be visited. The soft break is kept and goes with its paragraph. The document has to last
    // until the final free, and the block quote is kept to be seen in the final shape.
    if ((leaf && n->type != VELLIX_NODE_SOFTBREAK) ||
        (ev == VELLIX_EVENT_EXIT && n->type != VELLIX_NODE_DOCUMENT &&
         n->type != VELLIX_NODE_BLOCK_QUOTE))
      vellix_node_free(n);
  }
  EXPECT_EQ(seen,
            "+document +paragraph +'a' +emph +'b' +code -emph +softbreak -paragraph "
            "+thematic_break +block_quote +paragraph -paragraph -block_quote -document ");
  // The kept block quote is empty because its paragraph was freed on exit, so the parent's links
  // must have been updated during the walk.
  EXPECT_EQ(shape(doc), "document(block_quote)");
  vellix_iter_free(it);
  vellix_node_free(doc);
}

}  // namespace
