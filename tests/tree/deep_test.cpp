// deep_test.cpp: trees 100,000 levels deep, handled on a thread with a small stack.
#include <pthread.h>

#include <functional>

#include "tree/iter.h"
#include "tree_helpers.h"

using namespace tree_test;

namespace {

constexpr int DEPTH = 100000;

// Runs fn on a thread with a 256 KiB stack: a walk that recursed once per
// level would overflow it many times over.
void on_small_stack(std::function<void()> fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  auto run = [](void *arg) -> void * {
    (*static_cast<std::function<void()> *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &fn), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}

// What the thread found; checked on the main thread afterwards.
struct deep_result {
  int damaged_check = -1, clean_check = -1, refused_cycle = -1;
  long enters = 0, exits = 0;
  std::string merged;
  long live_after_free = -1;
};

class DeepTest : public CountingTest {};

// document > 100,000 nested block quotes > paragraph > 100,000 nested
// emphasis > three text nodes, all built through the API.
TEST_F(DeepTest, BuildCheckWalkConsolidateFree) {
  deep_result r;
  on_small_stack([&r] {
    vellix_node *doc = make(VELLIX_NODE_DOCUMENT);
    vellix_node *cur = doc;
    for (int i = 0; i < DEPTH; i++) {
      vellix_node *bq = make(VELLIX_NODE_BLOCK_QUOTE);
      if (!vellix_node_append_child(cur, bq)) return;
      cur = bq;
    }
    vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
    vellix_node_append_child(cur, para);
    cur = para;
    for (int i = 0; i < DEPTH; i++) {
      vellix_node *emph = make(VELLIX_NODE_EMPH);
      vellix_node_append_child(cur, emph);
      cur = emph;
    }
    vellix_node *deepest = cur;
    for (const char *s : {"x", "y", "z"})
      vellix_node_append_child(deepest, make(VELLIX_NODE_TEXT, s));

    // Moving the top quote under the deepest one would close a cycle; the
    // ancestor walk must see it without recursing.
    r.refused_cycle = vellix_node_append_child(deepest->parent, vellix::first_child(doc));

    // Break a mirrored link at the bottom and one half-way up.
    vellix::set_last_child(deepest, vellix::first_child(deepest));
    para->parent = nullptr;
    r.damaged_check = vellix_node_check(doc, nullptr);
    r.clean_check = vellix_node_check(doc, nullptr);

    vellix_iter *it = vellix_iter_new(doc);
    vellix_event_type ev;
    while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE)
      (ev == VELLIX_EVENT_ENTER ? r.enters : r.exits)++;
    vellix_iter_free(it);

    vellix_consolidate_text_nodes(doc);
    r.merged = shape(deepest);

    vellix_node_free(doc);
    r.live_after_free = vellix_test::stats().live;
  });
  EXPECT_EQ(r.refused_cycle, 0);
  EXPECT_EQ(r.damaged_check, 2);
  EXPECT_EQ(r.clean_check, 0);
  long containers = 1 + DEPTH + 1 + DEPTH;
  EXPECT_EQ(r.enters, containers + 3);
  EXPECT_EQ(r.exits, containers);
  EXPECT_EQ(r.merged, "emph('xyz')");
  EXPECT_EQ(r.live_after_free, 0);
}

}  // namespace
