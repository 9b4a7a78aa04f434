// footnotes.cpp: footnote definitions — their start, the label map, numbering and their place at
// the end.
#include "inline/footnotes.h"

#include <cstdlib>
#include <cstring>

#include "block/extensions.h"
#include "block/line_ops.h"
#include "foundation/chars.h"
#include "tree/splice.h"

namespace vellix {

namespace {

int compare_entries(const void *a, const void *b) {
  auto *x = static_cast<const vellix_footnote_entry *>(a);
  auto *y = static_cast<const vellix_footnote_entry *>(b);
  int c = std::strcmp(reinterpret_cast<const char *>(x->label),
                      reinterpret_cast<const char *>(y->label));
  if (c != 0) return c;
  // Equal labels keep document order, so the first definition wins.
  return x->order < y->order ? -1 : x->order > y->order ? 1 : 0;
}

}  // namespace

vellix_node *try_open_footnote_definition(vellix_parser *p, vellix_slice line,
                                          vellix_node *container) {
  int32_t at = p->first_nonblank;
  const unsigned char *s = line.data + at;
  if (s[0] != '[' || s[1] != '^') return nullptr;
  int32_t n = footnote_label_length(s + 2, line.len - at - 2);
  if (n == 0 || s[2 + n + 1] != ':') return nullptr;
  vellix_node *def = add_block(p, container, VELLIX_NODE_FOOTNOTE_DEFINITION, at + 1);
  vellix_strbuf_append(&p->footnote_defs, reinterpret_cast<const unsigned char *>(&def),
                       sizeof def);
  set_literal(def, copy_bytes(p->mem, s + 2, n));
  def->literal_len = n;
  advance(p, line, at + n + 4 - p->pos, false);
  while (is_space_or_tab(line.data[p->pos])) advance(p, line, 1, false);
  return def;
}

namespace {

int32_t definition_count(const vellix_parser *p) {
  return p->footnote_defs.size / static_cast<int32_t>(sizeof(vellix_node *));
}

vellix_node *definition_at(const vellix_parser *p, int32_t i) {
  vellix_node *n;
  std::memcpy(&n, p->footnote_defs.ptr + i * sizeof n, sizeof n);
  return n;
}

}  // namespace

void collect_footnote_definitions(vellix_parser *p) {
  int32_t count = definition_count(p);
  if (count == 0) return;

  auto *map = static_cast<vellix_footnote_map *>(p->mem->calloc(1, sizeof(vellix_footnote_map)));
  map->mem = p->mem;
  map->entries =
      static_cast<vellix_footnote_entry *>(p->mem->calloc(count, sizeof(vellix_footnote_entry)));
  for (int32_t i = 0; i < count; i++) {
    vellix_node *n = definition_at(p, i);
    unsigned char *key = normalize_label(p->mem, {literal(n), n->literal_len});
    if (!key) continue;
    map->entries[map->count] = {key, n, map->count};
    map->count++;
  }
  qsort(map->entries, static_cast<size_t>(map->count), sizeof *map->entries, compare_entries);
  int32_t kept = 0;
  for (int32_t i = 0; i < map->count; i++) {
    if (kept > 0 && std::strcmp(reinterpret_cast<const char *>(map->entries[kept - 1].label),
                                reinterpret_cast<const char *>(map->entries[i].label)) == 0) {
      p->mem->free(map->entries[i].label);
      continue;
    }
    map->entries[kept++] = map->entries[i];
  }
  map->count = kept;
  p->references->footnotes = map;
}

namespace {

// The definitions that are written, in the order of their numbers, which is
// the order the output first reaches a reference to each.
struct numbering {
  vellix_parser *p;
  vellix_footnote_map *map;
  vellix_node **order;  // map->count slots: a label is numbered at most once
};

void count_reference(numbering *nb, vellix_node *ref) {
  vellix_node *def = footnote_map_find(nb->map, {literal(ref), ref->literal_len});
  if (!def) return;
  vellix_footnote_data &fd = attrs(def).footnote;
  if (fd.number == 0) {
    fd.number = ++nb->map->numbered;
    nb->order[fd.number - 1] = def;
  }
  attrs(ref).footnote.number = fd.number;
  attrs(ref).footnote.ref_index = ++fd.ref_index;
}

// Walks what is written of root in place: a definition inside it is left for
// its own turn, or dropped. Main-text headings got their ids during the
// inline phase; a heading in a definition gets one only here, once the
// definition is known to be written.
void number_within(numbering *nb, vellix_node *root) {
  bool ids =
      root->type == VELLIX_NODE_FOOTNOTE_DEFINITION && (nb->p->options & VELLIX_OPT_HEADING_IDS);
  for (vellix_node *n = first_child(root); n;) {
    bool descend = n->type != VELLIX_NODE_FOOTNOTE_DEFINITION;
    if (n->type == VELLIX_NODE_FOOTNOTE_REFERENCE)
      count_reference(nb, n);
    else if (ids && n->type == VELLIX_NODE_HEADING)
      assign_heading_id(&nb->p->heading_ids, n);
    n = walk_next(n, root, descend);
  }
}

}  // namespace

// Only what is written counts, for numbers, links back and heading ids: the
// main text first, then each numbered definition in turn, which may number
// more. A queue rather than a descent, as notes may chain for thousands.
void number_footnotes(vellix_parser *p) {
  vellix_footnote_map *map = p->references->footnotes;
  if (!map) return;
  numbering nb = {p, map,
                  static_cast<vellix_node **>(
                      p->mem->calloc(map->count > 0 ? map->count : 1, sizeof(vellix_node *)))};
  p->heading_ids.mem = p->mem;
  number_within(&nb, p->document);
  for (int32_t i = 0; i < map->numbered; i++) number_within(&nb, nb.order[i]);
  p->mem->free(nb.order);
}

void place_footnote_definitions(vellix_parser *p) {
  vellix_footnote_map *map = p->references->footnotes;
  if (!map) return;
  number_footnotes(p);
  // Every definition leaves its place; the referenced ones come back at the
  // end of the document in the order of their numbers, the others go.
  int32_t numbered = map->numbered;
  auto *order = static_cast<vellix_node **>(
      p->mem->calloc(numbered > 0 ? numbered : 1, sizeof(vellix_node *)));
  // Backwards, so that a definition nested in another has left it before
  // the outer one may be freed.
  for (int32_t i = definition_count(p); i-- > 0;) {
    vellix_node *n = definition_at(p, i);
    int32_t number = attrs(n).footnote.number;
    vellix_node_unlink(n);
    if (number > 0 && number <= numbered && !order[number - 1])
      order[number - 1] = n;
    else
      vellix_node_free(n);
  }
  for (int32_t i = 0; i < numbered; i++)
    if (order[i]) append_child_unchecked(p->document, order[i]);
  p->mem->free(order);
}

}  // namespace vellix
