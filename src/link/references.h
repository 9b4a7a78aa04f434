// references.h: link reference definitions and the map that resolves reference links.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

struct vellix_footnote_map;

struct vellix_reference {
  vellix_reference *next;   // the definition added before this one
  unsigned char *label;     // owned, normalised, never empty
  unsigned char *url;       // owned, decoded, never NULL
  unsigned char *title;     // owned, decoded, or NULL
  uint32_t order;           // the map's count when added
  uint32_t expansion_size;  // strlen(url) + strlen(title)
};

struct vellix_reference_map {
  vellix_mem *mem;
  vellix_reference *entries;  // newest first
  vellix_reference **sorted;  // built at the first lookup, one per distinct label
  uint32_t count;
  uint32_t expansion_used;
  uint32_t expansion_limit;  // 0: no limit
  // Footnote definitions by label, for the inline phase; owned by the parser.
  vellix_footnote_map *footnotes;
};

vellix_reference_map *reference_map_new(vellix_mem *mem);
void reference_map_free(vellix_reference_map *map);
void reference_map_add(vellix_reference_map *map, vellix_slice label, vellix_slice url,
                       vellix_slice title);
vellix_reference *reference_map_find(vellix_reference_map *map, vellix_slice label);
// Owned normalised label (case-folded, trimmed, spaces collapsed) or NULL.
unsigned char *normalize_label(vellix_mem *mem, vellix_slice label);
// Bytes of one definition at the start of text (with its line ending), added
// to the map; 0 if the text does not start with a definition.
int32_t parse_reference_definition(vellix_slice text, vellix_reference_map *map);

}  // namespace vellix
