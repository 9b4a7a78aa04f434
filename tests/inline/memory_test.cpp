// memory_test.cpp: every allocation of an inline parse goes through the parser's allocator and is
// freed.
#include <gtest/gtest.h>

#include <string>

#include "counting_mem.h"
#include "vellix.h"

namespace {

TEST(InlineMemory, EverythingIsFreedWithTheTree) {
  const std::string md =
      "*a* **b** _c_ `d` <http://e> <f@g.h> <!-- i --> &amp; \\* [j](k \"l\") ![m][n] [n]\n"
      "\"o\" 'p' -- ... [unclosed ![ *x _y `z <?q\n\n[n]: /n 'title'\n[n]: /dup\n";
  vellix_test::reset_counts();
  vellix_parser *parser = vellix_parser_new_with_mem(VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS,
                                                     vellix_test::counting_mem());
  vellix_parser_feed(parser, md.data(), md.size());
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  EXPECT_GT(vellix_test::stats().live, 0);
  vellix_node_free(doc);
  EXPECT_EQ(vellix_test::stats().live, 0);
}

// The paragraph's inlines, with emphasis and links as <em> and <a>.
std::string shape_of(vellix_node *doc) {
  std::string out;
  vellix_iter *it = vellix_iter_new(vellix_node_first_child(doc));
  for (vellix_event_type ev; (ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE;) {
    vellix_node *n = vellix_iter_get_node(it);
    const char *tag = vellix_node_get_type(n) == VELLIX_NODE_EMPH   ? "em"
                      : vellix_node_get_type(n) == VELLIX_NODE_LINK ? "a"
                                                                    : nullptr;
    if (tag) out += std::string(ev == VELLIX_EVENT_ENTER ? "<" : "</") + tag + ">";
    if (vellix_node_get_type(n) == VELLIX_NODE_TEXT) out += vellix_node_get_literal(n);
  }
  vellix_iter_free(it);
  return out;
}

// Stacks far deeper than the state's own slots: entries emptied at the
// block's end (newest first), entries matched off the top while older ones
// wait, and slots reused after links took openers out of the middle.
TEST(InlineMemory, DeepStacksKeepTheirEntriesAndFreeThem) {
  auto repeat = [](const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
  };
  struct row {
    std::string md, shape;
  };
  const row rows[] = {
      {repeat("*a _b ", 500) + "c", repeat("*a _b ", 500) + "c"},
      {repeat("_a *b* ", 300) + "c", repeat("_a <em>b</em> ", 300) + "c"},
      {repeat("[a *b ", 200) + "c* ](u) " + repeat("*d ", 200) + "e",
       repeat("[a *b ", 199) + "<a>a <em>b c</em> </a> " + repeat("*d ", 200) + "e"},
  };
  for (const row &r : rows) {
    vellix_test::reset_counts();
    vellix_parser *parser =
        vellix_parser_new_with_mem(VELLIX_OPT_SOURCEPOS, vellix_test::counting_mem());
    vellix_parser_feed(parser, r.md.data(), r.md.size());
    vellix_node *doc = vellix_parser_finish(parser);
    vellix_parser_free(parser);
    EXPECT_EQ(shape_of(doc), r.shape) << r.md.substr(0, 20);
    vellix_node_free(doc);
    EXPECT_EQ(vellix_test::stats().live, 0);
  }
}

}  // namespace
