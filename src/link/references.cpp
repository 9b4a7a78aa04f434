// references.cpp: link reference definitions and the map that resolves reference links.
#include "link/references.h"

#include <cstdlib>
#include <cstring>

#include "escape/entities.h"
#include "foundation/chars.h"
#include "foundation/utf8.h"
#include "link/link_parts.h"
#include "scan/scanners.h"

namespace vellix {

namespace {

constexpr int32_t max_label_bytes = 1000;

int32_t string_length(const unsigned char *s) {
  return s ? static_cast<int32_t>(strlen(reinterpret_cast<const char *>(s))) : 0;
}

int compare_labels(const unsigned char *a, const unsigned char *b) {
  return strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b));
}

// Equal labels sort by order, so the first of each run is the one defined first.
int compare_entries(const void *a, const void *b) {
  auto *x = *static_cast<vellix_reference *const *>(a);
  auto *y = *static_cast<vellix_reference *const *>(b);
  int c = compare_labels(x->label, y->label);
  if (c != 0) return c;
  return x->order < y->order ? -1 : x->order > y->order;
}

int compare_key(const void *key, const void *entry) {
  return compare_labels(static_cast<const unsigned char *>(key),
                        (*static_cast<vellix_reference *const *>(entry))->label);
}

// Freezes the map for lookups: one entry per distinct label, the earliest
// definition winning. entries keeps every record, duplicates included, for freeing.
void build_sorted(vellix_reference_map *map) {
  auto **sorted = static_cast<vellix_reference **>(
      map->mem->calloc(static_cast<int32_t>(map->count), sizeof(vellix_reference *)));
  uint32_t n = 0;
  for (vellix_reference *r = map->entries; r; r = r->next) sorted[n++] = r;
  qsort(sorted, n, sizeof *sorted, compare_entries);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; i++)
    if (kept == 0 || compare_labels(sorted[kept - 1]->label, sorted[i]->label) != 0)
      sorted[kept++] = sorted[i];
  map->sorted = sorted;
  map->count = kept;
}

// Spaces and tabs, then at most one line ending and the spaces and tabs after it.
int32_t skip_spaces_and_line_ending(vellix_slice text, int32_t pos) {
  while (pos < text.len && (text.data[pos] == ' ' || text.data[pos] == '\t')) pos++;
  int32_t line_start = pos;
  if (pos < text.len && text.data[pos] == '\r') pos++;
  if (pos < text.len && text.data[pos] == '\n') pos++;
  if (pos == line_start) return pos;
  while (pos < text.len && (text.data[pos] == ' ' || text.data[pos] == '\t')) pos++;
  return pos;
}

// Index just past the end of the line if only spaces and tabs remain on it,
// else -1.
int32_t end_of_line(vellix_slice text, int32_t pos) {
  while (pos < text.len && (text.data[pos] == ' ' || text.data[pos] == '\t')) pos++;
  if (pos == text.len) return pos;
  int32_t here = pos;
  if (text.data[pos] == '\r') pos++;
  if (pos < text.len && text.data[pos] == '\n') pos++;
  return pos > here ? pos : -1;
}

// The key normalize_label makes, for a label of ASCII bytes only: letters
// folded to lower case, whitespace runs to one space, none at either end.
// Writes at most label.len + 1 bytes to out; false, writing nothing that
// counts, when the label holds a byte that is not ASCII.
bool normalize_ascii_label(vellix_slice label, unsigned char *out) {
  int32_t w = 0;
  bool in_space = false;
  for (int32_t i = 0; i < label.len; i++) {
    unsigned char c = label.data[i];
    if (c >= 0x80) return false;
    if (ascii_is_space(c)) {
      in_space = w > 0;
      continue;
    }
    if (in_space) out[w++] = ' ';
    in_space = false;
    out[w++] = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
  }
  out[w] = 0;
  return true;
}

// A destination's or title's text as the map keeps it: decoded into scratch
// when it holds escapes or entities, else the slice itself.
vellix_slice decoded(vellix_strbuf *scratch, vellix_slice text) {
  if (!link_text_needs_decoding(text)) return text;
  unescape_html_and_punct(scratch, text.data, text.len);
  return {scratch->ptr, scratch->size};
}

// Copies the bytes and a NUL to at; returns the copy and moves at past it.
unsigned char *put_string(unsigned char **at, vellix_slice s) {
  unsigned char *copy = *at;
  if (s.len > 0) std::memcpy(copy, s.data, static_cast<size_t>(s.len));
  copy[s.len] = 0;
  *at = copy + s.len + 1;
  return copy;
}

}  // namespace

vellix_reference_map *reference_map_new(vellix_mem *mem) {
  auto *map = static_cast<vellix_reference_map *>(mem->calloc(1, sizeof(vellix_reference_map)));
  map->mem = mem;
  return map;
}

void reference_map_free(vellix_reference_map *map) {
  if (!map) return;
  vellix_mem *mem = map->mem;
  for (vellix_reference *r = map->entries, *next; r; r = next) {
    next = r->next;
    mem->free(r);
  }
  if (map->sorted) mem->free(map->sorted);
  mem->free(map);
}

unsigned char *normalize_label(vellix_mem *mem, vellix_slice label) {
  if (!label.data || label.len <= 0) return nullptr;
  vellix_strbuf buf = strbuf_with(mem);
  utf8_case_fold(&buf, label.data, label.len);
  vellix_strbuf_trim(&buf);
  vellix_strbuf_collapse_spaces(&buf);
  if (buf.size == 0) {
    vellix_strbuf_release(&buf);
    return nullptr;
  }
  return vellix_strbuf_take(&buf);
}

void reference_map_add(vellix_reference_map *map, vellix_slice label, vellix_slice url,
                       vellix_slice title) {
  // The map is frozen at the first lookup: a definition added later would
  // never be found.
  VELLIX_ASSERT(map->sorted == nullptr);
  // The same key as lookups make, and for ASCII labels made the same cheap way.
  unsigned char ascii_key[max_label_bytes + 1];
  unsigned char *key;
  if (label.len <= max_label_bytes && normalize_ascii_label(label, ascii_key))
    key = ascii_key;
  else
    key = normalize_label(map->mem, label);
  if (!key || !key[0]) {
    if (key && key != ascii_key) map->mem->free(key);
    return;
  }
  // The record and its three strings are one allocation: a document of many
  // definitions made four apiece, and freed them one by one again.
  vellix_strbuf url_scratch = strbuf_with(map->mem), title_scratch = strbuf_with(map->mem);
  vellix_slice key_part = {key, string_length(key)};
  vellix_slice url_part = decoded(&url_scratch, url);
  bool has_title = title.len > 0;
  vellix_slice title_part =
      has_title ? decoded(&title_scratch, link_title_content(title)) : vellix_slice{nullptr, 0};
  // Each part is at most a paragraph's text, so the sum stays far below the
  // largest size an allocator is asked for.
  int64_t size = static_cast<int64_t>(sizeof(vellix_reference)) + key_part.len + 1 + url_part.len +
                 1 + (has_title ? title_part.len + 1 : 0);
  auto *r = static_cast<vellix_reference *>(map->mem->calloc(1, static_cast<int32_t>(size)));
  auto *at = reinterpret_cast<unsigned char *>(r + 1);
  r->label = put_string(&at, key_part);
  r->url = put_string(&at, url_part);
  r->title = has_title ? put_string(&at, title_part) : nullptr;
  vellix_strbuf_release(&url_scratch);
  vellix_strbuf_release(&title_scratch);
  if (key != ascii_key) map->mem->free(key);
  r->order = map->count;
  r->expansion_size =
      static_cast<uint32_t>(string_length(r->url)) + static_cast<uint32_t>(string_length(r->title));
  r->next = map->entries;
  map->entries = r;
  map->count++;
}

vellix_reference *reference_map_find(vellix_reference_map *map, vellix_slice label) {
  if (!map || label.len < 1 || label.len > max_label_bytes || map->count == 0) return nullptr;
  // Most labels are ASCII, and their key is made on the stack.
  unsigned char ascii_key[max_label_bytes + 1];
  unsigned char *key =
      normalize_ascii_label(label, ascii_key) ? ascii_key : normalize_label(map->mem, label);
  if (!key || !key[0]) {
    if (key && key != ascii_key) map->mem->free(key);
    return nullptr;
  }
  if (!map->sorted) build_sorted(map);
  auto *found = static_cast<vellix_reference **>(
      bsearch(key, map->sorted, map->count, sizeof *map->sorted, compare_key));
  if (key != ascii_key) map->mem->free(key);
  if (!found) return nullptr;
  vellix_reference *r = *found;
  // Every use copies the url and title into the tree; past the limit the
  // reference acts as undefined, so output cannot grow without bound.
  if (map->expansion_limit != 0 && r->expansion_size > map->expansion_limit - map->expansion_used)
    return nullptr;
  map->expansion_used += r->expansion_size;
  return r;
}

int32_t parse_reference_definition(vellix_slice text, vellix_reference_map *map) {
  int32_t pos = 0;
  vellix_slice label;
  if (!read_link_label(text, &pos, &label) || label.len == 0) return 0;
  if (pos >= text.len || text.data[pos] != ':') return 0;
  pos = skip_spaces_and_line_ending(text, pos + 1);

  vellix_slice dest;
  int32_t n = scan_link_destination(text, pos, &dest);
  if (n < 0) return 0;
  pos += n;

  int32_t before_title = pos;
  vellix_slice title = {nullptr, 0};
  pos = skip_spaces_and_line_ending(text, pos);
  int32_t m = pos > before_title ? match_at(match_link_title, text, pos) : 0;
  if (m > 0) {
    title = {text.data + pos, m};
    pos += m;
  } else {
    pos = before_title;
  }

  int32_t end = end_of_line(text, pos);
  if (end < 0 && title.len > 0) {
    // The title line stays in the paragraph; the definition ends before it.
    title = {nullptr, 0};
    end = end_of_line(text, before_title);
  }
  if (end < 0) return 0;
  reference_map_add(map, label, dest, title);
  return end;
}

}  // namespace vellix
