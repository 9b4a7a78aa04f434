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

}  // namespace
