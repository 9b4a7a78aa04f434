// blocks_test.cpp: parsed nodes share blocks, yet every node still lives and dies on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "examples.h"
#include "vellix.h"

namespace {

// Two allocators with counts of their own, so a test can see which one a
// block went back to. Atomic: the thread test frees through both at once.
template <int Tag>
struct tally {
  static inline std::atomic<long> live{0};
  static void *calloc_(int32_t n, int32_t size) {
    live++;
    return std::calloc(static_cast<size_t>(n), static_cast<size_t>(size));
  }
  static void *realloc_(void *p, int32_t size) {
    if (p == nullptr) live++;
    return std::realloc(p, static_cast<size_t>(size));
  }
  static void free_(void *p) {
    if (p) live--;
    std::free(p);
  }
  static vellix_mem *mem() {
    static vellix_mem m = {calloc_, realloc_, free_};
    return &m;
  }
};
using mem_a = tally<0>;
using mem_b = tally<1>;

vellix_node *parse_with(vellix_mem *mem, const std::string &text) {
  vellix_parser *p = vellix_parser_new_with_mem(0, mem);
  vellix_parser_feed(p, text.data(), text.size());
  vellix_node *doc = vellix_parser_finish(p);
  vellix_parser_free(p);
  return doc;
}

// The output comes from the root's allocator, so it goes back to it.
std::string html_of(vellix_node *doc, vellix_mem *mem) {
  char *html = vellix_render_html(doc, 0);
  std::string s = html;
  mem->free(html);
  return s;
}

// Enough text for many blocks, with every kind of carved string.
const std::string &sample() {
  static const std::string text = [] {
    std::string unit =
        "# Head *one*\n\nSome `code` and [a link](/url \"title\") with &amp; and \\* here,\n"
        "a second line with <b>html</b>.\n\n```info\ncode block\n```\n\n- item **bold**\n\n"
        "> quote _emph_ ![img](/i.png)\n\n";
    std::string out;
    for (int i = 0; i < 400; i++) out += unit;
    return out;
  }();
  return text;
}

void move_children(vellix_node *from, vellix_node *to) {
  while (vellix_node *child = vellix_node_first_child(from)) vellix_node_append_child(to, child);
}

// Each case edits a tree parsed with allocator A (sometimes with a second tree
// from allocator B), frees everything in the order it gives, and requires
// both counts back at zero; ASan sees any use after a block went away.
struct edit_case {
  const char *name;
  void (*run)(vellix_node *a, vellix_node *b);
};

const edit_case edit_cases[] = {
    {"move to a tree of another allocator, free the source first",
     [](vellix_node *a, vellix_node *b) {
       std::string expected = html_of(a, mem_a::mem());
       move_children(a, b);
       vellix_node_free(a);
       EXPECT_EQ(html_of(b, mem_b::mem()), expected);
       vellix_node_free(b);
     }},
    {"keep one subtree past its document",
     [](vellix_node *a, vellix_node *b) {
       vellix_node *kept = vellix_node_last_child(a);
       vellix_node_unlink(kept);
       vellix_node_free(a);
       vellix_node_append_child(b, kept);
       EXPECT_FALSE(html_of(b, mem_b::mem()).empty());
       vellix_node_free(b);
     }},
    {"replace every carved string through the setters",
     [](vellix_node *a, vellix_node *b) {
       vellix_iter *it = vellix_iter_new(a);
       vellix_event_type ev;
       while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
         vellix_node *n = vellix_iter_get_node(it);
         if (ev != VELLIX_EVENT_ENTER) continue;
         std::string lit =
             std::string(vellix_node_get_literal(n) ? vellix_node_get_literal(n) : "");
         if (!lit.empty()) {
           EXPECT_EQ(vellix_node_set_literal(n, (lit + "!").c_str()), 1);
         }
         if (vellix_node_get_type(n) == VELLIX_NODE_LINK) {
           EXPECT_EQ(vellix_node_set_url(n, vellix_node_get_url(n)), 1);
         }
         if (vellix_node_get_type(n) == VELLIX_NODE_CODE_BLOCK) {
           EXPECT_EQ(vellix_node_set_fence_info(n, ""), 1);
         }
       }
       vellix_iter_free(it);
       EXPECT_NE(html_of(a, mem_a::mem()).find("code block\n!"), std::string::npos);
       vellix_node_free(a);
       vellix_node_free(b);
     }},
    {"free leaves while an iterator walks on",
     [](vellix_node *a, vellix_node *b) {
       vellix_iter *it = vellix_iter_new(a);
       vellix_event_type ev;
       while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
         vellix_node *n = vellix_iter_get_node(it);
         if (ev == VELLIX_EVENT_ENTER && vellix_node_get_type(n) == VELLIX_NODE_TEXT)
           vellix_node_free(n);
       }
       vellix_iter_free(it);
       EXPECT_EQ(html_of(a, mem_a::mem()).find("Some"), std::string::npos);
       vellix_node_free(a);
       vellix_node_free(b);
     }},
    {"mix parsed nodes with nodes built through the API",
     [](vellix_node *a, vellix_node *b) {
       vellix_node *para = vellix_node_new_with_mem(VELLIX_NODE_PARAGRAPH, mem_b::mem());
       vellix_node *text = vellix_node_new_with_mem(VELLIX_NODE_TEXT, mem_b::mem());
       vellix_node_set_literal(text, "built");
       vellix_node_append_child(para, text);
       vellix_node *parsed_text = vellix_node_first_child(vellix_node_first_child(a));
       vellix_node_append_child(para, parsed_text);
       vellix_node_prepend_child(a, para);
       vellix_node_free(b);
       EXPECT_EQ(html_of(a, mem_a::mem()).substr(0, 20), "<p>builtHead </p>\n<h");
       vellix_node_free(a);
     }},
};

TEST(Blocks, EditsFreeEverythingThroughTheNodesOwnAllocator) {
  for (const edit_case &c : edit_cases) {
    SCOPED_TRACE(c.name);
    vellix_node *a = parse_with(mem_a::mem(), sample());
    vellix_node *b = parse_with(mem_b::mem(), "");
    c.run(a, b);
    EXPECT_EQ(mem_a::live.load(), 0);
    EXPECT_EQ(mem_b::live.load(), 0);
  }
}

// A tree used to hold one allocation per node and one per string; now the
// blocks hold nearly all of both.
TEST(Blocks, AParsedTreeHoldsFarFewerAllocationsThanNodes) {
  vellix_node *doc = parse_with(mem_a::mem(), sample());
  long nodes = 0;
  vellix_iter *it = vellix_iter_new(doc);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) nodes += ev == VELLIX_EVENT_ENTER;
  vellix_iter_free(it);
  EXPECT_LT(mem_a::live.load() * 4, nodes);
  vellix_node_free(doc);
}

// Nodes of one parse in two trees freed on two threads at once: the blocks
// they share are counted down from both sides.
TEST(Threads, TreesSharingBlocksFreedAtOnce) {
  for (int round = 0; round < 20; round++) {
    vellix_node *a = parse_with(mem_a::mem(), sample());
    vellix_node *b = parse_with(mem_b::mem(), "");
    int i = 0;
    for (vellix_node *n = vellix_node_first_child(a); n;) {
      vellix_node *next = vellix_node_next(n);
      if (i++ % 2) vellix_node_append_child(b, n);
      n = next;
    }
    std::thread ta([a] { vellix_node_free(a); });
    std::thread tb([b] { vellix_node_free(b); });
    ta.join();
    tb.join();
  }
  EXPECT_EQ(mem_a::live.load(), 0);
  EXPECT_EQ(mem_b::live.load(), 0);
}

}  // namespace
