// check_test.cpp: the tree checker's repairs, counts and messages.
#include <cstdio>
#include <functional>

#include "tree_helpers.h"

using namespace tree_test;

namespace {

class CheckTest : public CountingTest {};

// Runs the checker with its reports going to a temporary file; returns the
// count and stores what was written.
int check_into(vellix_node *root, std::string *written) {
  FILE *f = std::tmpfile();
  int count = vellix_node_check(root, f);
  std::rewind(f);
  written->clear();
  char chunk[256];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) written->append(chunk, n);
  std::fclose(f);
  return count;
}

// document(block_quote(paragraph('a' emph('b') 'c')) heading), with distinct
// start positions so each report can be told apart.
struct fixture {
  vellix_node *doc, *bq, *para, *a, *emph, *b, *c, *heading;
  fixture() {
    a = make(VELLIX_NODE_TEXT, "a");
    b = make(VELLIX_NODE_TEXT, "b");
    c = make(VELLIX_NODE_TEXT, "c");
    emph = with(make(VELLIX_NODE_EMPH), {b});
    para = with(make(VELLIX_NODE_PARAGRAPH), {a, emph, c});
    bq = with(make(VELLIX_NODE_BLOCK_QUOTE), {para});
    heading = make(VELLIX_NODE_HEADING);
    doc = with(make(VELLIX_NODE_DOCUMENT), {bq, heading});
    int line = 1;
    for (vellix_node *n : {doc, bq, para, a, emph, b, c, heading}) {
      vellix::set_start_line(n, line);
      vellix::set_start_column(n, 10 + line);
      line++;
    }
  }
};

TEST_F(CheckTest, RepairsAndReports) {
  struct check_case {
    const char *what;
    std::function<void(fixture &)> damage;
    int count;
    const char *report;
  } cases[] = {
      {"intact", [](fixture &) {}, 0, ""},
      {"first child's prev", [](fixture &t) { t.a->prev = t.c; }, 1,
       "Invalid 'prev' in node type text at 4:14\n"},
      {"first child's parent", [](fixture &t) { t.b->parent = t.doc; }, 1,
       "Invalid 'parent' in node type text at 6:16\n"},
      {"sibling's prev", [](fixture &t) { t.c->prev = nullptr; }, 1,
       "Invalid 'prev' in node type text at 7:17\n"},
      {"sibling's parent", [](fixture &t) { t.heading->parent = nullptr; }, 1,
       "Invalid 'parent' in node type heading at 8:18\n"},
      {"last child", [](fixture &t) { vellix::set_last_child(t.para, t.a); }, 1,
       "Invalid 'last_child' in node type paragraph at 3:13\n"},
      {"nothing mirrored",
       [](fixture &t) {
         for (vellix_node *n : {t.bq, t.para, t.a, t.emph, t.b, t.c, t.heading}) {
           n->prev = n->parent = nullptr;
           // Text has no children part to write to.
           if (n->flags & vellix::VELLIX_NODE_FLAG_HAS_CHILDREN) vellix::set_last_child(n, nullptr);
         }
         vellix::set_last_child(t.doc, nullptr);
       },
       14,
       "Invalid 'parent' in node type block_quote at 2:12\n"
       "Invalid 'parent' in node type paragraph at 3:13\n"
       "Invalid 'parent' in node type text at 4:14\n"
       "Invalid 'prev' in node type emph at 5:15\n"
       "Invalid 'parent' in node type emph at 5:15\n"
       "Invalid 'parent' in node type text at 6:16\n"
       "Invalid 'last_child' in node type emph at 5:15\n"
       "Invalid 'prev' in node type text at 7:17\n"
       "Invalid 'parent' in node type text at 7:17\n"
       "Invalid 'last_child' in node type paragraph at 3:13\n"
       "Invalid 'last_child' in node type block_quote at 2:12\n"
       "Invalid 'prev' in node type heading at 8:18\n"
       "Invalid 'parent' in node type heading at 8:18\n"
       "Invalid 'last_child' in node type document at 1:11\n"},
  };
  for (const auto &c : cases) {
    for (bool to_stream : {true, false}) {
      fixture t;
      c.damage(t);
      std::string written;
      int count = to_stream ? check_into(t.doc, &written) : vellix_node_check(t.doc, nullptr);
      EXPECT_EQ(count, c.count) << c.what;
      if (to_stream) {
        EXPECT_EQ(written, c.report) << c.what;
      }
      EXPECT_EQ(link_fault(t.doc), "") << c.what << (to_stream ? "" : " (no stream)");
      EXPECT_EQ(shape(t.doc), "document(block_quote(paragraph('a' emph('b') 'c')) heading)");
      EXPECT_EQ(vellix_node_check(t.doc, nullptr), 0) << c.what << ": repairs did not hold";
      vellix_node_free(t.doc);
    }
  }
}

// The checker stays inside the subtree: the root's own links are not its
// business, and a childless root has nothing to check.
TEST_F(CheckTest, RootsOwnLinksAreIgnored) {
  fixture t;
  std::string written;
  t.para->prev = t.heading;
  t.para->next = t.heading;
  t.para->parent = nullptr;
  EXPECT_EQ(check_into(t.para, &written), 0);
  EXPECT_EQ(check_into(t.heading, &written), 0);
  EXPECT_EQ(written, "");
  EXPECT_EQ(t.para->next, t.heading);
  EXPECT_EQ(t.para->prev, t.heading);
  EXPECT_EQ(t.para->parent, nullptr);
  t.para->next = t.para->prev = nullptr;
  t.para->parent = t.bq;
  EXPECT_EQ(vellix_node_check(nullptr, stderr), 0);
  vellix_node_free(t.doc);
}

// Children linked in by hand past the containment rules are found and left
// where they are: first children and later siblings, at any depth.
TEST_F(CheckTest, FindsChildrenTheRulesDoNotAllow) {
  fixture t;
  std::string written;
  vellix_node *item = make(VELLIX_NODE_ITEM);
  vellix_node *text = make(VELLIX_NODE_TEXT, "x");
  vellix::set_start_line(text, 20);
  vellix::set_start_column(text, 3);
  vellix::append_child_unchecked(t.doc, item);      // an item outside a list
  vellix::append_child_unchecked(t.heading, text);  // fine: inline under a heading
  vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
  vellix::append_child_unchecked(t.emph, para);  // a block under an inline, after 'b'
  vellix_node *emph = make(VELLIX_NODE_EMPH);
  vellix::append_child_unchecked(item, emph);  // an inline as an item's first child
  EXPECT_EQ(check_into(t.doc, &written), 3);
  EXPECT_EQ(written,
            "Invalid child of type paragraph in node type emph at 0:0\n"
            "Invalid child of type item in node type document at 0:0\n"
            "Invalid child of type emph in node type item at 0:0\n");
  EXPECT_EQ(vellix::last_child(t.doc), item);
  EXPECT_EQ(vellix::first_child(item), emph);
  EXPECT_EQ(check_into(t.heading, &written), 0);
  vellix_node_free(t.doc);
}

}  // namespace
