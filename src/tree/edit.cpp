// edit.cpp: the containment rules and the tree edits that enforce them.
#include "tree/node.h"

namespace vellix {

static constexpr uint32_t bit(int type) { return 1u << type; }

// Every block type except document and item.
static constexpr uint32_t BLOCK_CHILDREN =
    bit(VELLIX_NODE_BLOCK_QUOTE) | bit(VELLIX_NODE_LIST) | bit(VELLIX_NODE_CODE_BLOCK) |
    bit(VELLIX_NODE_HTML_BLOCK) | bit(VELLIX_NODE_CUSTOM_BLOCK) | bit(VELLIX_NODE_PARAGRAPH) |
    bit(VELLIX_NODE_HEADING) | bit(VELLIX_NODE_THEMATIC_BREAK);

// The inline types, text to image.
static constexpr uint32_t INLINE_CHILDREN =
    ((1u << (VELLIX_NODE_IMAGE + 1)) - 1) & ~((1u << VELLIX_NODE_TEXT) - 1);

// Child types each parent type may hold, by parent type. The custom block is
// handled apart: it takes every type, including values above 20.
static constexpr uint32_t allowed_children[VELLIX_NODE_IMAGE + 1] = {
    /* none */ 0,
    /* document */ BLOCK_CHILDREN,
    /* block_quote */ BLOCK_CHILDREN,
    /* list */ bit(VELLIX_NODE_ITEM),
    /* item */ BLOCK_CHILDREN,
    /* code_block */ 0,
    /* html_block */ 0,
    /* custom_block */ 0,
    /* paragraph */ INLINE_CHILDREN,
    /* heading */ INLINE_CHILDREN,
    /* thematic_break */ 0,
    /* text */ 0,
    /* softbreak */ 0,
    /* linebreak */ 0,
    /* code */ 0,
    /* html_inline */ 0,
    /* custom_inline */ INLINE_CHILDREN,
    /* emph */ INLINE_CHILDREN,
    /* strong */ INLINE_CHILDREN,
    /* link */ INLINE_CHILDREN,
    /* image */ INLINE_CHILDREN,
};

static bool type_may_contain(int parent, int child) {
  if (child == VELLIX_NODE_DOCUMENT) return false;
  if (parent == VELLIX_NODE_CUSTOM_BLOCK) return true;
  if (parent > VELLIX_NODE_IMAGE || child > VELLIX_NODE_IMAGE) return false;
  return (allowed_children[parent] & bit(child)) != 0;
}

// A childless node cannot be an ancestor of anything, so the walk up from the
// parent is only needed when the child has children.
bool node_can_contain(const vellix_node *parent, const vellix_node *child) {
  if (parent == nullptr || child == nullptr || parent == child) return false;
  if (child->first_child) {
    for (const vellix_node *p = parent->parent; p; p = p->parent)
      if (p == child) return false;
  }
  return type_may_contain(parent->type, child->type);
}

// Repairs the old neighbours and parent only; the node's own links are left
// for the caller to overwrite or clear.
static void detach(vellix_node *node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  if (vellix_node *parent = node->parent) {
    if (parent->first_child == node) parent->first_child = node->next;
    if (parent->last_child == node) parent->last_child = node->prev;
  }
}

}  // namespace vellix

using namespace vellix;

extern "C" {

void vellix_node_unlink(vellix_node *node) {
  if (node == nullptr) return;
  detach(node);
  node->next = nullptr;
  node->prev = nullptr;
  node->parent = nullptr;
}

// Inserting a node next to itself is refused: the relinking would make the
// node its own sibling and drop it from its parent.
int vellix_node_insert_before(vellix_node *node, vellix_node *sibling) {
  if (node == nullptr || sibling == nullptr || node == sibling) return 0;
  if (!node_can_contain(node->parent, sibling)) return 0;
  detach(sibling);
  vellix_node *parent = node->parent;
  vellix_node *prev = node->prev;
  sibling->prev = prev;
  sibling->next = node;
  sibling->parent = parent;
  node->prev = sibling;
  if (prev)
    prev->next = sibling;
  else
    parent->first_child = sibling;
  return 1;
}

int vellix_node_insert_after(vellix_node *node, vellix_node *sibling) {
  if (node == nullptr || sibling == nullptr || node == sibling) return 0;
  if (!node_can_contain(node->parent, sibling)) return 0;
  detach(sibling);
  vellix_node *parent = node->parent;
  vellix_node *next = node->next;
  sibling->next = next;
  sibling->prev = node;
  sibling->parent = parent;
  node->next = sibling;
  if (next)
    next->prev = sibling;
  else
    parent->last_child = sibling;
  return 1;
}

int vellix_node_replace(vellix_node *oldnode, vellix_node *newnode) {
  if (!vellix_node_insert_before(oldnode, newnode)) return 0;
  vellix_node_unlink(oldnode);
  return 1;
}

int vellix_node_prepend_child(vellix_node *node, vellix_node *child) {
  if (!node_can_contain(node, child)) return 0;
  detach(child);
  vellix_node *first = node->first_child;
  child->prev = nullptr;
  child->next = first;
  child->parent = node;
  node->first_child = child;
  if (first)
    first->prev = child;
  else
    node->last_child = child;
  return 1;
}

int vellix_node_append_child(vellix_node *node, vellix_node *child) {
  if (!node_can_contain(node, child)) return 0;
  detach(child);
  append_child_unchecked(node, child);
  return 1;
}

}  // extern "C"
