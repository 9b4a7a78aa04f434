// deep_input_test.cpp: documents and trees 100,000 levels deep, handled on a 256 KiB stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::repeat;

// A 256 KiB stack has 262,144 bytes, under 3 for each of 100,000 levels, so one call frame per
// level can't fit. Lowering this number or raising the stack size weakens that guarantee.
constexpr int DEPTH = 100000;

// Runs the job on a thread whose stack is 256 KiB, so any recursion over the
// depth of the tree overflows it and fails the test.
void on_small_stack(const std::function<void()> &job) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create takes, so
  // the job has to travel through the void pointer argument.
  auto trampoline = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  // The cast drops const just to fit the void pointer; the trampoline puts it back before calling.
  // A failed creation returns here, before the join could use a thread that was never started.
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()> *>(&job)),
            0);
  // The job and whatever it captured by reference live in the callers' frames, so this function
  // must not return before the thread has ended.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Depth of the deepest node, walking with the iterator.
int tree_depth(vellix_node *root) {
  int depth = 0, deepest = 0;
  vellix_iter *it = vellix_iter_new(root);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (ev == VELLIX_EVENT_ENTER) {
      // Nodes without children add no level, and the same test on EXIT keeps the count balanced.
      // Document, quote, paragraph, text gives 3, since the text is a leaf.
      if (vellix_node_first_child(n)) depth++;
      if (depth > deepest) deepest = depth;
    } else if (ev == VELLIX_EVENT_EXIT && vellix_node_first_child(n)) {
      depth--;
    }
  }
  vellix_iter_free(it);
  return deepest;
}

// Everything a caller may do with a tree, none of which may recurse.
void exercise(vellix_node *doc) {
  char *outputs[] = {vellix_render_html(doc, VELLIX_OPT_SOURCEPOS),
                     vellix_render_xml(doc, VELLIX_OPT_SOURCEPOS),
                     vellix_render_commonmark(doc, 0, 72), vellix_render_latex(doc, 0, 72),
                     vellix_render_man(doc, 0, 72)};
  for (char *out : outputs) {
    EXPECT_NE(out, nullptr);
    std::free(out);
  }
  // This changes the tree by merging neighbouring text nodes, so it comes after the renderers, and
  // the check then judges the merged tree.
  vellix_consolidate_text_nodes(doc);
  EXPECT_EQ(vellix_node_check(doc, stderr), 0);
}

struct deep_case {
  const char *name;
  std::string markdown;
  int min_depth;  // the parse must really nest this deep
};

class DeepInput : public ::testing::TestWithParam<int> {};

// The 200,000 delimiters on each side pair up two by two into strong emphasis, well above the
// 50,000 levels asked for. Brackets with no matching definition stay text, so that case asks for a
// depth of just 1.
std::vector<deep_case> deep_cases() {
  return {
      {"block quotes", repeat("> ", DEPTH) + "a\n", DEPTH},
      {"list items", repeat("- ", DEPTH) + "a\n", DEPTH},
      {"ordered items", repeat("1. ", DEPTH) + "a\n", DEPTH},
      {"emphasis", repeat("*", 2 * DEPTH) + "a" + repeat("*", 2 * DEPTH) + "\n", DEPTH / 2},
      {"underscores", repeat("_", 2 * DEPTH) + "a" + repeat("_", 2 * DEPTH) + "\n", DEPTH / 2},
      {"brackets", repeat("[", DEPTH) + "a" + repeat("]", DEPTH) + "\n", 1},
      {"images", repeat("![", DEPTH) + "a" + repeat("](b)", DEPTH) + "\n", DEPTH},
      {"links in images", repeat("![", DEPTH) + "[a](u)" + repeat("](b)", DEPTH) + "\n", DEPTH},
  };
}

TEST_P(DeepInput, ParsesRendersChecksAndFrees) {
  deep_case c = deep_cases()[GetParam()];
  SCOPED_TRACE(c.name);
  on_small_stack([&] {
    vellix_node *doc = vellix_parse_document(c.markdown.data(), c.markdown.size(), 0);
    EXPECT_GE(tree_depth(doc), c.min_depth);
    exercise(doc);
    vellix_node_free(doc);
  });
}

// The parameter is an index into deep_cases() and the upper bound is exclusive, so 8 must grow
// with the table or a new case never runs.
INSTANTIATE_TEST_SUITE_P(All, DeepInput, ::testing::Range(0, 8));

TEST(DeepTree, BuiltThroughTheApi) {
  on_small_stack([] {
    vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
    vellix_node *parent = doc;
    for (int i = 0; i < DEPTH; i++) {
      vellix_node *quote = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
      ASSERT_TRUE(vellix_node_append_child(parent, quote));
      parent = quote;
    }
    vellix_node *para = vellix_node_new(VELLIX_NODE_PARAGRAPH);
    ASSERT_TRUE(vellix_node_append_child(parent, para));
    vellix_node *inl = para;
    for (int i = 0; i < DEPTH; i++) {
      // Links and emphasis alternate, which puts links inside links, a nesting that parsed
      // Markdown does not produce.
      vellix_node *emph = vellix_node_new(i % 2 ? VELLIX_NODE_EMPH : VELLIX_NODE_LINK);
      if (i % 2 == 0) vellix_node_set_url(emph, "https://example.com/");
      ASSERT_TRUE(vellix_node_append_child(inl, emph));
      inl = emph;
    }
    // Three text siblings in a row give the consolidation in exercise() something to merge; the
    // literal "abc" below proves that it did.
    for (const char *piece : {"a", "b", "c"}) {
      vellix_node *text = vellix_node_new(VELLIX_NODE_TEXT);
      vellix_node_set_literal(text, piece);
      ASSERT_TRUE(vellix_node_append_child(inl, text));
    }
    // The document and the paragraph add 2 to the 100,000 quotes and 100,000 inlines, so 200,002;
    // the text leaves add nothing.
    EXPECT_EQ(tree_depth(doc), 2 * DEPTH + 2);
    exercise(doc);
    EXPECT_STREQ(vellix_node_get_literal(vellix_node_first_child(inl)), "abc");
    vellix_node_free(doc);
  });
}

}  // namespace
