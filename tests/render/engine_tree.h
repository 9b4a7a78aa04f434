// engine_tree.h: builds small trees through the public API for the text writers' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "vellix.h"

namespace wrap_test {

// A node of the given type holding the given children, appended in order.
// Fails the test when a child is refused, since the tree would then not be
// the one the test means.
inline vellix_node *make(vellix_node_type type, std::initializer_list<vellix_node *> kids = {}) {
  vellix_node *n = vellix_node_new(type);
  for (vellix_node *k : kids) EXPECT_TRUE(vellix_node_append_child(n, k)) << "child refused";
  return n;
}

inline vellix_node *with_literal(vellix_node_type type, const char *literal) {
  vellix_node *n = vellix_node_new(type);
  vellix_node_set_literal(n, literal);
  return n;
}

inline vellix_node *text(const char *s) { return with_literal(VELLIX_NODE_TEXT, s); }
inline vellix_node *code(const char *s) { return with_literal(VELLIX_NODE_CODE, s); }
inline vellix_node *soft() { return vellix_node_new(VELLIX_NODE_SOFTBREAK); }
inline vellix_node *hard() { return vellix_node_new(VELLIX_NODE_LINEBREAK); }

inline vellix_node *para(std::initializer_list<vellix_node *> kids) {
  return make(VELLIX_NODE_PARAGRAPH, kids);
}
inline vellix_node *doc(std::initializer_list<vellix_node *> kids) {
  return make(VELLIX_NODE_DOCUMENT, kids);
}
inline vellix_node *emph(std::initializer_list<vellix_node *> kids) {
  return make(VELLIX_NODE_EMPH, kids);
}
inline vellix_node *strong(std::initializer_list<vellix_node *> kids) {
  return make(VELLIX_NODE_STRONG, kids);
}
inline vellix_node *quote(std::initializer_list<vellix_node *> kids) {
  return make(VELLIX_NODE_BLOCK_QUOTE, kids);
}
inline vellix_node *item(std::initializer_list<vellix_node *> kids) {
  return make(VELLIX_NODE_ITEM, kids);
}

inline vellix_node *heading(int level, std::initializer_list<vellix_node *> kids) {
  vellix_node *n = make(VELLIX_NODE_HEADING, kids);
  vellix_node_set_heading_level(n, level);
  return n;
}

inline vellix_node *bullets(bool tight, std::initializer_list<vellix_node *> items) {
  vellix_node *n = make(VELLIX_NODE_LIST, items);
  vellix_node_set_list_type(n, VELLIX_LIST_BULLET);
  vellix_node_set_list_tight(n, tight);
  return n;
}

inline vellix_node *ordered(int start, bool tight, std::initializer_list<vellix_node *> items,
                            vellix_delim_type delim = VELLIX_DELIM_PERIOD) {
  vellix_node *n = make(VELLIX_NODE_LIST, items);
  vellix_node_set_list_type(n, VELLIX_LIST_ORDERED);
  vellix_node_set_list_start(n, start);
  vellix_node_set_list_tight(n, tight);
  vellix_node_set_list_delim(n, delim);
  return n;
}

inline vellix_node *code_block(const char *literal, const char *info = "") {
  vellix_node *n = with_literal(VELLIX_NODE_CODE_BLOCK, literal);
  vellix_node_set_fence_info(n, info);
  return n;
}

inline vellix_node *link(vellix_node_type type, const char *url, const char *title,
                         std::initializer_list<vellix_node *> kids) {
  vellix_node *n = make(type, kids);
  vellix_node_set_url(n, url);
  vellix_node_set_title(n, title);
  return n;
}
inline vellix_node *link(const char *url, std::initializer_list<vellix_node *> kids,
                         const char *title = "") {
  return link(VELLIX_NODE_LINK, url, title, kids);
}
inline vellix_node *image(const char *url, std::initializer_list<vellix_node *> kids,
                          const char *title = "") {
  return link(VELLIX_NODE_IMAGE, url, title, kids);
}

using render_fn = char *(*)(vellix_node *, int, int);

// Renders and frees the tree; the string is released with the default free.
inline std::string render(render_fn fn, vellix_node *root, int options = 0, int width = 0) {
  char *out = fn(root, options, width);
  std::string s = out ? out : "<null>";
  std::free(out);
  vellix_node_free(root);
  return s;
}

}  // namespace wrap_test
