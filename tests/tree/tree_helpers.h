// tree_helpers.h: building small trees and printing their shape for the tree tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "counting_mem.h"
#include "tree/splice.h"

namespace tree_test {

// Nodes of the tree tests come from the counting allocator, so every fixture
// can require that nothing is left allocated at the end.
class CountingTest : public ::testing::Test {
 protected:
  void SetUp() override { vellix_test::reset_counts(); }
  void TearDown() override { EXPECT_EQ(vellix_test::stats().live, 0) << "blocks leaked"; }
};

inline vellix_node *make(vellix_node_type type, const char *literal = nullptr) {
  vellix_node *n = vellix_node_new_with_mem(type, vellix_test::counting_mem());
  if (literal) vellix_node_set_literal(n, literal);
  return n;
}

// Builds parent with the given children linked without any rule check.
inline vellix_node *with(vellix_node *parent, std::initializer_list<vellix_node *> children) {
  for (vellix_node *c : children) vellix::append_child_unchecked(parent, c);
  return parent;
}

// Shape of a subtree: "type" for a childless node, "type(child child)" otherwise;
// text nodes print as 'literal'. Only first_child and next are followed.
inline std::string shape(const vellix_node *n) {
  std::string s;
  if (n->type == VELLIX_NODE_TEXT) {
    s = "'" +
        std::string(vellix::literal(n) ? reinterpret_cast<const char *>(vellix::literal(n)) : "") +
        "'";
  } else {
    s = vellix::node_type_name(n->type);
  }
  if (vellix::first_child(n)) {
    s += "(";
    for (const vellix_node *c = vellix::first_child(n); c; c = c->next) {
      if (c != vellix::first_child(n)) s += " ";
      s += shape(c);
    }
    s += ")";
  }
  return s;
}

// Empty when every prev, parent and last_child link agrees with the
// first_child and next links below n; otherwise names the first bad link.
inline std::string link_fault(const vellix_node *n) {
  const vellix_node *prev = nullptr;
  for (const vellix_node *c = vellix::first_child(n); c; c = c->next) {
    if (c->parent != n) return std::string("parent of ") + vellix::node_type_name(c->type);
    if (c->prev != prev) return std::string("prev of ") + vellix::node_type_name(c->type);
    std::string inner = link_fault(c);
    if (!inner.empty()) return inner;
    prev = c;
  }
  if (vellix::last_child(n) != prev)
    return std::string("last_child of ") + vellix::node_type_name(n->type);
  return "";
}

}  // namespace tree_test
