// api_edges_test.cpp: NULL, invalid enum values and empty input at every entry point have a defined
// result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vellix.h"

namespace {

// Feed and free return nothing, so for a null parser the check is that the calls come back at all;
// finish must answer with null.
TEST(ApiEdges, NullParserAndEmptyInput) {
  vellix_parser_feed(nullptr, "x", 1);
  EXPECT_EQ(vellix_parser_finish(nullptr), nullptr);
  vellix_parser_free(nullptr);

  vellix_parser *p = vellix_parser_new_with_mem(0, nullptr);  // default allocator
  // A null pointer with a length of 5 must add nothing, just like the empty string after it, so
  // the finished document has no children.
  vellix_parser_feed(p, nullptr, 5);
  vellix_parser_feed(p, "", 0);
  vellix_node *doc = vellix_parser_finish(p);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(vellix_node_get_type(doc), VELLIX_NODE_DOCUMENT);
  EXPECT_EQ(vellix_node_first_child(doc), nullptr);
  // The first finish handed the document to the caller, so the second has none to give and returns
  // null. The document is freed separately, after the parser, because the parser no longer owns
  // it.
  EXPECT_EQ(vellix_parser_finish(p), nullptr);  // only once
  vellix_parser_feed(p, "more", 4);             // ignored once finished
  vellix_parser_free(p);
  vellix_node_free(doc);

  // Length 3 with a null pointer is the case that matters: the length must not be believed when
  // there is no buffer, so both rounds expect an empty document rather than null.
  for (size_t len : {size_t{0}, size_t{3}}) {
    vellix_node *empty = vellix_parse_document(nullptr, len, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(vellix_node_first_child(empty), nullptr);
    vellix_node_free(empty);
  }
  vellix_node *from_null_file = vellix_parse_file(nullptr, 0);
  ASSERT_NE(from_null_file, nullptr);
  EXPECT_EQ(vellix_node_first_child(from_null_file), nullptr);
  vellix_node_free(from_null_file);

  // Null input to the one-call conversion is an empty document, so the result is an allocated
  // empty string that the caller still has to free. A null node given to a renderer yields null
  // instead.
  char *html = vellix_markdown_to_html(nullptr, 0, 0);
  ASSERT_NE(html, nullptr);
  EXPECT_STREQ(html, "");
  std::free(html);
}

TEST(ApiEdges, RenderersGivenNullReturnNull) {
  EXPECT_EQ(vellix_render_html(nullptr, 0), nullptr);
  EXPECT_EQ(vellix_render_xml(nullptr, 0), nullptr);
  EXPECT_EQ(vellix_render_commonmark(nullptr, 0, 0), nullptr);
  EXPECT_EQ(vellix_render_latex(nullptr, 0, 0), nullptr);
  EXPECT_EQ(vellix_render_man(nullptr, 0, 0), nullptr);
}

TEST(ApiEdges, NullIteratorAndNullNodes) {
  EXPECT_EQ(vellix_iter_new(nullptr), nullptr);
  vellix_iter_free(nullptr);
  // A null iterator reports DONE from next, which ends the usual loop that runs until DONE, while
  // asking for its current event gives NONE.
  EXPECT_EQ(vellix_iter_next(nullptr), VELLIX_EVENT_DONE);
  EXPECT_EQ(vellix_iter_get_node(nullptr), nullptr);
  EXPECT_EQ(vellix_iter_get_event_type(nullptr), VELLIX_EVENT_NONE);
  EXPECT_EQ(vellix_iter_get_root(nullptr), nullptr);
  // Neither call returns a value, so coming back without a crash is the whole check.
  vellix_iter_reset(nullptr, nullptr, VELLIX_EVENT_ENTER);
  vellix_consolidate_text_nodes(nullptr);

  vellix_node_free(nullptr);
  vellix_node_unlink(nullptr);
  EXPECT_EQ(vellix_node_check(nullptr, stderr), 0);
  EXPECT_EQ(vellix_node_append_child(nullptr, nullptr), 0);
  EXPECT_EQ(vellix_node_insert_before(nullptr, nullptr), 0);
  EXPECT_EQ(vellix_node_replace(nullptr, nullptr), 0);
  // The type name of a null node is a real string, unlike its literal, which is null.
  EXPECT_STREQ(vellix_node_get_type_string(nullptr), "NONE");
  EXPECT_EQ(vellix_node_get_literal(nullptr), nullptr);
  EXPECT_EQ(vellix_node_set_literal(nullptr, "x"), 0);
  EXPECT_EQ(vellix_node_get_start_line(nullptr), 0);
}

TEST(ApiEdges, ResetToNullNodeChangesNothing) {
  vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_iter *it = vellix_iter_new(doc);
  EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_ENTER);
  // The iterator stands on the document's ENTER. A reset to null must leave it there, so the walk
  // goes on as for any childless document: EXIT, then DONE.
  vellix_iter_reset(it, nullptr, VELLIX_EVENT_ENTER);
  EXPECT_EQ(vellix_iter_get_node(it), doc);
  EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_EXIT);
  EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_DONE);
  vellix_iter_free(it);
  vellix_node_free(doc);
}

// Nodes of invalid types exist, refuse children and render without harm.
TEST(ApiEdges, InvalidTypesAndEnumValues) {
  // This block becomes the root that takes in the odd node and the list, so freeing it at the end
  // frees all three.
  vellix_node *custom = vellix_node_new(VELLIX_NODE_CUSTOM_BLOCK);
  vellix_node *odd = vellix_node_new(static_cast<vellix_node_type>(99));
  EXPECT_STREQ(vellix_node_get_type_string(odd), "<unknown>");
  vellix_node *text = vellix_node_new_with_mem(VELLIX_NODE_TEXT, nullptr);
  // A refused append leaves the text with the caller, which is why it is freed on its own here.
  // The odd node may not be a parent but may be a child, as the next append shows.
  EXPECT_EQ(vellix_node_append_child(odd, text), 0);
  vellix_node_free(text);
  EXPECT_EQ(vellix_node_append_child(custom, odd), 1);

  vellix_node *list = vellix_node_new(VELLIX_NODE_LIST);
  // Each setter must turn down a value outside its range by returning 0, and the list must still
  // be fit to append and render afterwards.
  EXPECT_EQ(vellix_node_set_list_type(list, static_cast<vellix_list_type>(7)), 0);
  EXPECT_EQ(vellix_node_set_list_delim(list, static_cast<vellix_delim_type>(-1)), 0);
  EXPECT_EQ(vellix_node_set_list_start(list, -1), 0);
  EXPECT_EQ(vellix_node_append_child(custom, list), 1);

  // An option value of -1 sets every bit at once, including bits that have no option. With three
  // option values and five writers, 15 outputs are rendered and freed; the widths -5, 0 and 1
  // cover negative, zero and very narrow.
  for (int opts : {0, -1, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_ALLOW_UNSAFE}) {
    for (char *out : {vellix_render_html(custom, opts), vellix_render_xml(custom, opts),
                      vellix_render_commonmark(custom, opts, -5),
                      vellix_render_latex(custom, opts, 0), vellix_render_man(custom, opts, 1)}) {
      ASSERT_NE(out, nullptr);
      std::free(out);
    }
  }
  // The check gets no stream to report to and must still return 0, even with a node of unknown
  // type in the tree.
  EXPECT_EQ(vellix_node_check(custom, nullptr), 0);
  vellix_node_free(custom);
}

TEST(ApiEdges, IteratorResetWithUnknownEventActsAsExit) {
  vellix_node *para = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  vellix_node *text = vellix_node_new(VELLIX_NODE_TEXT);
  ASSERT_TRUE(vellix_node_append_child(para, text));
  vellix_iter *it = vellix_iter_new(para);
  // The text is the last child of the paragraph, so going on after its exit leads to the
  // paragraph's own EXIT, and then to DONE because the paragraph is the root.
  vellix_iter_reset(it, text, static_cast<vellix_event_type>(42));
  EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_EXIT);
  EXPECT_EQ(vellix_iter_get_node(it), para);
  EXPECT_EQ(vellix_iter_next(it), VELLIX_EVENT_DONE);
  vellix_iter_free(it);
  vellix_node_free(para);
}

}  // namespace
