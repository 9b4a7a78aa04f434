// merging_test.cpp: merging text while parsing gives the tree that parsing and then merging gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "examples.h"
#include "inline/inlines.h"
#include "link/references.h"
#include "tree/node.h"
#include "vellix.h"

namespace {

using namespace vellix;

// A paragraph away from the first line and column, so that positions show
// whether merged nodes take the right end column.
vellix_node *paragraph_of(const std::string &text) {
  vellix_node *para = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  set_literal(para, copy_bytes(node_mem(para), reinterpret_cast<const unsigned char *>(text.data()),
                               static_cast<int32_t>(text.size())));
  para->literal_len = static_cast<int32_t>(text.size());
  vellix::set_start_line(para, 3);
  vellix::set_start_column(para, 5);
  return para;
}

vellix_reference_map *references() {
  vellix_reference_map *map = reference_map_new(vellix_get_default_mem_allocator());
  for (const char *def : {"[foo]: /url \"title\"\n", "[bar]: /b\n", "[*a*]: <x y>\n"}) {
    unsigned char copy[64];
    std::strcpy(reinterpret_cast<char *>(copy), def);
    parse_reference_definition({copy, static_cast<int32_t>(std::strlen(def))}, map);
  }
  return map;
}

// Every node with its type, positions and strings, so that the two trees
// compare in everything the merge could get wrong.
std::string dump_of(vellix_node *para) {
  std::string out;
  auto str = [](const unsigned char *s) { return s ? reinterpret_cast<const char *>(s) : "-"; };
  vellix_iter *it = vellix_iter_new(para);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (ev == VELLIX_EVENT_EXIT) {
      out += ")";
      continue;
    }
    out += "(" + std::to_string(n->type) + " " + std::to_string(vellix::start_line(n)) + ":" +
           std::to_string(vellix::start_column(n)) + "-" + std::to_string(vellix::end_line(n)) +
           ":" + std::to_string(vellix::end_column(n));
    if (n->type == VELLIX_NODE_LINK || n->type == VELLIX_NODE_IMAGE)
      out += std::string(" <") + str(vellix::attrs(n).link.url) + "> '" +
             str(vellix::attrs(n).link.title) + "'";
    else if (vellix::literal(n))
      out += " [" + std::string(str(vellix::literal(n)), static_cast<size_t>(n->literal_len)) + "]";
    if (vellix::first_child(n) == nullptr) out += ")";
  }
  vellix_iter_free(it);
  return out;
}

// The parse that merges as it goes must say when text nodes may still touch:
// else the merge afterwards is skipped and the tree differs.
void expect_same_tree(const std::string &markdown, int options, const std::string &what) {
  vellix_reference_map *refs_a = references(), *refs_b = references();
  vellix_node *parsed_then_merged = paragraph_of(markdown);
  vellix_node *merged_while_parsing = paragraph_of(markdown);
  parse_block_inlines(vellix::node_mem(parsed_then_merged), parsed_then_merged, refs_a, options);
  vellix_consolidate_text_nodes(parsed_then_merged);
  if (parse_block_inlines_merging_text(vellix::node_mem(merged_while_parsing), merged_while_parsing,
                                       refs_b, options))
    vellix_consolidate_text_nodes(merged_while_parsing);
  ASSERT_NE(vellix::first_child(merged_while_parsing), nullptr) << what;
  EXPECT_EQ(dump_of(merged_while_parsing), dump_of(parsed_then_merged))
      << what << " with options " << options;
  vellix_node_free(parsed_then_merged);
  vellix_node_free(merged_while_parsing);
  reference_map_free(refs_a);
  reference_map_free(refs_b);
}

TEST(Merging, SameTreeAsParsingThenMerging) {
  for (int options : {VELLIX_OPT_DEFAULT, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT}) {
    for (const auto &ex : vellix_test::conformance_examples()) {
      expect_same_tree(ex.markdown, options, "example " + std::to_string(ex.number));
      if (HasFatalFailure()) return;
    }
  }
}

// Text beside an opener or a delimiter run is left unmerged while the run
// is on its stack; each case leaves such a node behind as text in a
// different way, after which the merge must still happen.
TEST(Merging, TextBesideOpenersAndDelimitersLeftBehind) {
  const char *cases[] = {
      "a [b c",                           // opener never closed
      "a [b] c",                          // closed, but no link: not a reference
      "a [b [c](/u) d](/v) e",            // outer opener disabled by the inner link
      "x [a *b](/u) y",                   // delimiter inside a link, never matched
      "x [a **b*](/u) y",                 // delimiter inside a link, partly used
      "x**a*y z",                         // partly used at the end of the block
      "a * b *c d",                       // neither opener nor closer
      "x ![a [b](/u) c](/v) y",           // image with a link inside
      "a 'b' \"c\" [d 'e](/u)",           // quotes, which only change their text
      "a ~~b [c~~](/u) d ~e~ f ~~~g~~~",  // strikethrough runs
      "[foo] x [bar][] y [nope] z",       // references, found and not
  };
  for (int options : {VELLIX_OPT_DEFAULT,
                      VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_STRIKETHROUGH | VELLIX_OPT_SOURCEPOS})
    for (const char *md : cases) expect_same_tree(md, options, md);
}

}  // namespace
