// check.cpp: the tree checker, which repairs links that mirror first_child and next.
#include <cstdio>

#include "tree/node.h"

namespace vellix {

static int report(FILE *out, const char *link, const vellix_node *node) {
  if (out) {
    std::fprintf(out, "Invalid '%s' in node type %s at %d:%d\n", link, node_type_name(node->type),
                 start_line(node), start_column(node));
  }
  return 1;
}

// A child the containment rules would not have let in: the parsers never
// make one and the edits refuse one, but a caller can reach one by changing
// links by hand. Nothing is repaired, since no link is wrong.
static int check_containment(FILE *out, const vellix_node *parent, const vellix_node *child) {
  if (type_may_contain(parent->type, child->type)) return 0;
  if (out) {
    std::fprintf(out, "Invalid child of type %s in node type %s at %d:%d\n",
                 node_type_name(child->type), node_type_name(parent->type), start_line(child),
                 start_column(child));
  }
  return 1;
}

}  // namespace vellix

using namespace vellix;

extern "C" {

// first_child and next are trusted; prev, parent and last_child are made to
// agree with them. The walk climbs back through the parent links it has just
// repaired, so it needs no stack. The root's own outward links are never read.
int vellix_node_check(vellix_node *root, FILE *out) {
  if (root == nullptr) return 0;
  int errors = 0;
  vellix_node *cur = root;
  for (;;) {
    if (vellix_node *first = first_child(cur)) {
      if (first->prev) {
        errors += report(out, "prev", first);
        first->prev = nullptr;
      }
      if (first->parent != cur) {
        errors += report(out, "parent", first);
        first->parent = cur;
      }
      errors += check_containment(out, cur, first);
      cur = first;
      continue;
    }
    for (;;) {
      if (cur == root) return errors;
      if (vellix_node *next = cur->next) {
        if (next->prev != cur) {
          errors += report(out, "prev", next);
          next->prev = cur;
        }
        if (next->parent != cur->parent) {
          errors += report(out, "parent", next);
          next->parent = cur->parent;
        }
        errors += check_containment(out, cur->parent, next);
        cur = next;
        break;
      }
      vellix_node *parent = cur->parent;
      if (last_child(parent) != cur) {
        errors += report(out, "last_child", parent);
        set_last_child(parent, cur);
      }
      cur = parent;
    }
  }
}

}  // extern "C"
