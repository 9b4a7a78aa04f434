// heading_ids.cpp: anchor names for headings as GitHub makes them, made unique with -1, -2, ...
#include "block/heading_ids.h"

#include <cstring>

#include "foundation/anchor.h"
#include "tree/pool.h"

namespace vellix {

struct heading_id_entry {
  unsigned char *name;  // owned by the set; NULL marks a free slot
  int32_t len;
  uint32_t hash;
  int32_t next_suffix;
};

namespace {

uint32_t hash_of(const unsigned char *s, int32_t len) {
  uint32_t h = 2166136261u;
  for (int32_t i = 0; i < len; i++) h = (h ^ s[i]) * 16777619u;
  return h;
}

heading_id_entry *find_slot(heading_id_set *set, const unsigned char *s, int32_t len, uint32_t h) {
  uint32_t mask = static_cast<uint32_t>(set->capacity) - 1;
  for (uint32_t i = h & mask;; i = (i + 1) & mask) {
    heading_id_entry *e = &set->slots[i];
    if (!e->name || (e->hash == h && e->len == len && std::memcmp(e->name, s, len) == 0)) return e;
  }
}

// Kept at most half full, so that every probe ends at a free slot soon.
void grow(heading_id_set *set) {
  heading_id_entry *old = set->slots;
  int32_t old_capacity = set->capacity;
  set->capacity = old_capacity ? 2 * old_capacity : 16;
  set->slots = static_cast<heading_id_entry *>(
      set->mem->calloc(set->capacity, static_cast<int32_t>(sizeof(heading_id_entry))));
  for (int32_t i = 0; i < old_capacity; i++)
    if (old[i].name) *find_slot(set, old[i].name, old[i].len, old[i].hash) = old[i];
  set->mem->free(old);
}

// Whether the name is taken; if not, takes it.
bool take(heading_id_set *set, const unsigned char *s, int32_t len) {
  if (2 * (set->count + 1) > set->capacity) grow(set);
  uint32_t h = hash_of(s, len);
  heading_id_entry *e = find_slot(set, s, len, h);
  if (e->name) return false;
  e->name = copy_bytes(set->mem, s, len);
  e->len = len;
  e->hash = h;
  e->next_suffix = 1;
  set->count++;
  return true;
}

}  // namespace

// What a reader sees of the heading: text and code, not raw HTML, and not
// image descriptions, which are no text on the page. Line breaks add
// nothing, as GitHub drops them with the punctuation.
void heading_slug(vellix_strbuf *buf, const vellix_node *heading) {
  for (const vellix_node *n = first_child(heading); n;) {
    bool descend = n->type != VELLIX_NODE_IMAGE;
    if (n->type == VELLIX_NODE_TEXT || n->type == VELLIX_NODE_CODE)
      anchor_append_text(buf, literal(n), n->literal_len);
    n = walk_next(n, heading, descend);
  }
}

void assign_heading_id(heading_id_set *set, vellix_node *heading) {
  vellix_strbuf name = strbuf_with(set->mem);
  heading_slug(&name, heading);
  int32_t base = name.size;
  if (!take(set, name.ptr, base)) {
    // Repeats count on from where the last repeat of this name stopped, and
    // skip names a heading already has ("a", "a", "a-1" give "a", "a-1",
    // "a-1-1").
    for (;;) {
      heading_id_entry *e = find_slot(set, name.ptr, base, hash_of(name.ptr, base));
      int32_t suffix = e->next_suffix++;
      char digits[16];
      int32_t n = 0;
      digits[n++] = '-';
      char rev[12];
      int32_t r = 0;
      for (uint32_t v = static_cast<uint32_t>(suffix); v || r == 0; v /= 10)
        rev[r++] = static_cast<char>('0' + v % 10);
      while (r) digits[n++] = rev[--r];
      vellix_strbuf_truncate(&name, base);
      vellix_strbuf_append(&name, reinterpret_cast<const unsigned char *>(digits), n);
      if (take(set, name.ptr, name.size)) break;
    }
  }
  free_node_string(heading, attrs(heading).heading.id);
  attrs(heading).heading.id =
      name.size > 0 ? copy_bytes(node_mem(heading), name.ptr, name.size) : nullptr;
  vellix_strbuf_release(&name);
}

void heading_id_set_release(heading_id_set *set) {
  if (!set->slots) return;
  for (int32_t i = 0; i < set->capacity; i++)
    if (set->slots[i].name) set->mem->free(set->slots[i].name);
  set->mem->free(set->slots);
  set->slots = nullptr;
  set->capacity = set->count = 0;
}

}  // namespace vellix
