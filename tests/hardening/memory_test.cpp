// memory_test.cpp: parsing and rendering free every block, and a caller's allocator is the only one
// used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "counting_mem.h"
#include "examples.h"
#include "vellix.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define VELLIX_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLIX_SANITIZED 1
#endif

namespace {

using vellix_test::conformance_examples;
using vellix_test::counting_mem;
using vellix_test::stats;

vellix_node *parse_with(vellix_mem *mem, const std::string &text, int options) {
  vellix_parser *p = vellix_parser_new_with_mem(options, mem);
  vellix_parser_feed(p, text.data(), text.size());
  vellix_node *doc = vellix_parser_finish(p);
  vellix_parser_free(p);
  return doc;
}

void render_all(vellix_node *doc, int options, vellix_mem *mem) {
  char *outputs[] = {vellix_render_html(doc, options), vellix_render_xml(doc, options),
                     vellix_render_commonmark(doc, options, 40),
                     vellix_render_latex(doc, options, 40), vellix_render_man(doc, options, 40)};
  for (char *out : outputs) mem->free(out);
}

TEST(Memory, EveryExampleFreesEveryBlock) {
  vellix_test::reset_counts();
  for (int options : {0, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_CHECK_UTF8}) {
    for (const auto &ex : conformance_examples()) {
      vellix_node *doc = parse_with(counting_mem(), ex.markdown, options);
      render_all(doc, options, counting_mem());
      vellix_node_free(doc);
      ASSERT_EQ(stats().live, 0) << "example " << ex.number;
    }
  }
  EXPECT_GT(stats().calls, 0);
}

std::string one_call_with(vellix_mem *mem, const std::string &text, int options) {
  vellix_parser *p = vellix_parser_new_with_mem(options, mem);
  vellix_parser_feed(p, text.data(), text.size());
  char *html = vellix_parser_finish_html(p, options);
  vellix_parser_free(p);
  std::string out = html ? html : "<null>";
  mem->free(html);
  return out;
}

// The one-call path forgets each block's inline nodes at once instead of
// freeing them one by one; what they held on their own must still go back.
TEST(Memory, OneCallFreesEveryBlock) {
  vellix_test::reset_counts();
  constexpr int option_sets[] = {
      0, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_GFM | VELLIX_OPT_FRONT_MATTER,
      VELLIX_OPT_HEADING_IDS, VELLIX_OPT_FOOTNOTES | VELLIX_OPT_HEADING_IDS};
  for (int options : option_sets) {
    for (const auto &ex : conformance_examples()) {
      one_call_with(counting_mem(), ex.markdown, options);
      ASSERT_EQ(stats().live, 0) << "example " << ex.number << ", options " << options;
    }
  }
}

// Blocks whose inline nodes fill several of the pool's blocks, beside ones
// whose strings cannot be carved: a text run and a destination longer than
// any carved string, quotes that smart punctuation replaces, a text node
// grown across pieces, and links whose parts were decoded.
TEST(Memory, OneCallFreesLargeBlocksAndStringsOfTheirOwn) {
  std::string text;
  for (int i = 0; i < 20000; i++) text += "*a* _b_ `c` ";
  text +=
      "\n\n" + std::string(20000, 'x') + " [l](/" + std::string(12000, 'u') + " \"t&amp;\")\n\n";
  text += "\"quoted\" 'single' a&amp;b [r] [r][] ![i](/p\\)q)\n\n[r]: /ref 'title'\n\n";
  for (int i = 0; i < 3000; i++) text += "para " + std::to_string(i) + " *x* [r]\n\n";
  for (int options : {0, VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS | VELLIX_OPT_GFM}) {
    vellix_test::reset_counts();
    std::string html = one_call_with(counting_mem(), text, options);
    EXPECT_EQ(stats().live, 0) << "options " << options;
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), options);
    char *expected = vellix_render_html(doc, options);
    EXPECT_EQ(html, expected) << "options " << options;
    std::free(expected);
    vellix_node_free(doc);
  }
}

TEST(Memory, UnfinishedParserFreesItsDocument) {
  vellix_test::reset_counts();
  vellix_parser *p = vellix_parser_new_with_mem(0, counting_mem());
  const char text[] = "> quote\n- item\n\n```\ncode";
  vellix_parser_feed(p, text, sizeof text - 1);
  vellix_parser_free(p);
  EXPECT_EQ(stats().live, 0);
}

#ifndef VELLIX_SANITIZED
// The C library's allocator, counted while `watching` is set. Defining these
// in the test program takes the C library's place for the whole process.
bool watching = false;
long foreign_allocations = 0;

}  // namespace

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

extern "C" void *malloc(size_t n) {
  if (watching) foreign_allocations++;
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
  if (watching) foreign_allocations++;
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
  if (watching) foreign_allocations++;
  return __libc_realloc(p, n);
}
extern "C" void free(void *p) { __libc_free(p); }

namespace {

// The counting allocator itself calls the C library, so it is set aside here:
// this one hands out blocks from a fixed arena and never calls malloc.
alignas(16) unsigned char arena[64 << 20];
size_t arena_used = 0;
long arena_live = 0;

void *arena_calloc(int32_t count, int32_t size) {
  size_t n = (static_cast<size_t>(count) * static_cast<size_t>(size) + 31) & ~size_t{15};
  if (arena_used + n > sizeof arena) std::abort();
  unsigned char *block = arena + arena_used;
  std::memset(block, 0, n);
  std::memcpy(block, &n, sizeof n);
  arena_used += n;
  arena_live++;
  return block + 16;
}
void *arena_realloc(void *p, int32_t size) {
  void *fresh = arena_calloc(1, size);
  if (p) {
    size_t old;
    std::memcpy(&old, static_cast<unsigned char *>(p) - 16, sizeof old);
    std::memcpy(fresh, p,
                old - 16 < static_cast<size_t>(size) ? old - 16 : static_cast<size_t>(size));
    arena_live--;
  }
  return fresh;
}
void arena_free(void *p) {
  if (p) arena_live--;
}
vellix_mem arena_mem = {arena_calloc, arena_realloc, arena_free};

// Parsed nodes share blocks, and their user data lives beside them: each
// node must keep its own value through sets, clears, frees of neighbours
// and a move to another tree, and nothing may be left behind.
TEST(Memory, UserDataOfParsedNodesStaysWithEachNode) {
  vellix_test::reset_counts();
  std::string text;
  for (int i = 0; i < 300; i++) text += "para *" + std::to_string(i) + "* `c` [l](u)\nline\n\n";
  vellix_parser *parser =
      vellix_parser_new_with_mem(VELLIX_OPT_DEFAULT, vellix_test::counting_mem());
  vellix_parser_feed(parser, text.data(), text.size());
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  std::vector<vellix_node *> nodes;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE)
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER)
      nodes.push_back(vellix_iter_get_node(it));
  vellix_iter_free(it);
  ASSERT_GT(nodes.size(), 3000u);
  std::vector<int> marks(nodes.size());
  auto mark = [&](size_t i) { return static_cast<void *>(&marks[i]); };
  for (size_t i = 0; i < nodes.size(); i++)
    ASSERT_EQ(vellix_node_set_user_data(nodes[i], mark(i)), 1);
  for (size_t i = 0; i < nodes.size(); i += 3) vellix_node_set_user_data(nodes[i], nullptr);
  for (size_t i = 0; i < nodes.size(); i++)
    ASSERT_EQ(vellix_node_get_user_data(nodes[i]), i % 3 ? mark(i) : nullptr) << i;
  // Every other paragraph goes, the rest move under a document of their own.
  vellix_node *other = vellix_node_new_with_mem(VELLIX_NODE_DOCUMENT, counting_mem());
  std::set<vellix_node *> gone;
  int k = 0;
  for (vellix_node *p = vellix_node_first_child(doc); p;) {
    vellix_node *next = vellix_node_next(p);
    if (k++ % 2) {
      for (vellix_node *n : nodes)
        for (vellix_node *a = n; a; a = vellix_node_parent(a))
          if (a == p) gone.insert(n);
      vellix_node_free(p);
    } else {
      ASSERT_TRUE(vellix_node_append_child(other, p));
    }
    p = next;
  }
  for (size_t i = 1; i < nodes.size(); i++) {
    if (gone.count(nodes[i])) continue;
    ASSERT_EQ(vellix_node_get_user_data(nodes[i]), i % 3 ? mark(i) : nullptr) << i;
  }
  vellix_node_free(doc);
  vellix_node_free(other);
  EXPECT_EQ(stats().live, 0);
}

TEST(Memory, CallersAllocatorIsTheOnlyOne) {
  std::string all;
  for (const auto &ex : conformance_examples()) all += ex.markdown + "\n\n";
  arena_used = 0;
  arena_live = 0;
  foreign_allocations = 0;
  watching = true;
  vellix_node *doc = parse_with(&arena_mem, all, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT);
  render_all(doc, 0, &arena_mem);
  vellix_node_free(doc);
  vellix_parser *p = vellix_parser_new_with_mem(VELLIX_OPT_GFM, &arena_mem);
  vellix_parser_feed(p, all.data(), all.size());
  arena_mem.free(vellix_parser_finish_html(p, VELLIX_OPT_SOURCEPOS));
  vellix_parser_free(p);
  watching = false;
  EXPECT_EQ(foreign_allocations, 0);
  EXPECT_EQ(arena_live, 0);
  EXPECT_GT(arena_used, 0u);
}
#endif

}  // namespace
