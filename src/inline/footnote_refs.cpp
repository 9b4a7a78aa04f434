// footnote_refs.cpp: footnote references and the label map they look in.
#include <cstdlib>
#include <cstring>

#include "foundation/chars.h"
#include "inline/footnotes.h"
#include "inline/inline_internal.h"

namespace vellix {

namespace {

int compare_key(const void *key, const void *entry) {
  return std::strcmp(
      static_cast<const char *>(key),
      reinterpret_cast<const char *>(static_cast<const vellix_footnote_entry *>(entry)->label));
}

}  // namespace

int32_t footnote_label_length(const unsigned char *s, int32_t len) {
  int32_t n = 0;
  while (n < len && n <= MAX_FOOTNOTE_LABEL) {
    unsigned char c = s[n];
    if (c == ']') return n;
    if (c == '[' || ascii_is_space(c)) return 0;
    if (c == '\\' && n + 1 < len && !ascii_is_space(s[n + 1])) n++;
    n++;
  }
  return 0;
}

vellix_node *footnote_map_find(vellix_footnote_map *map, vellix_slice label) {
  if (!map || map->count == 0 || label.len < 1 || label.len > MAX_FOOTNOTE_LABEL) return nullptr;
  unsigned char *key = normalize_label(map->mem, label);
  if (!key) return nullptr;
  auto *found = static_cast<vellix_footnote_entry *>(bsearch(
      key, map->entries, static_cast<size_t>(map->count), sizeof *map->entries, compare_key));
  map->mem->free(key);
  return found ? found->definition : nullptr;
}

void footnote_map_free(vellix_footnote_map *map) {
  if (!map) return;
  for (int32_t i = 0; i < map->count; i++) map->mem->free(map->entries[i].label);
  if (map->entries) map->mem->free(map->entries);
  map->mem->free(map);
}

// References are left unnumbered here: a reference inside a definition that
// is never written must not count, and which definitions are written is known
// only once every inline is parsed (see number_footnotes).
vellix_node *read_footnote_reference(vellix_inline_state *st) {
  const unsigned char *s = st->input.data + st->pos;
  int32_t len = st->input.len - st->pos;
  if (len < 4 || s[1] != '^') return nullptr;
  int32_t n = footnote_label_length(s + 2, len - 2);
  if (n == 0) return nullptr;
  vellix_footnote_map *map = st->references->footnotes;
  vellix_node *def = footnote_map_find(map, {const_cast<unsigned char *>(s) + 2, n});
  if (!def) return nullptr;
  vellix_node *ref = new_inline_node(st, VELLIX_NODE_FOOTNOTE_REFERENCE);
  // The definition's spelling of the label, so that the reference's link
  // target is the definition's id even where the two differ in case.
  set_literal(ref, node_string(st, ref, literal(def), def->literal_len));
  ref->literal_len = def->literal_len;
  set_span(st, ref, st->pos, st->pos + n + 2);
  st->pos += n + 3;
  return ref;
}

}  // namespace vellix
