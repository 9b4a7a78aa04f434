// references.cpp: placeholder reference map so the block parser can link.
#include "block/references.h"

namespace vellix {

// Allocates and frees a map that stores only its allocator: adding leaves it unchanged, and every
// lookup returns null whatever was added before.
vellix_reference_map *reference_map_new(vellix_mem *mem) {
  auto *map = static_cast<vellix_reference_map *>(mem->calloc(1, sizeof(vellix_reference_map)));
  // Kept because reference_map_free takes no allocator and releases the map through this one.
  map->mem = mem;
  return map;
}

void reference_map_free(vellix_reference_map *map) {
  // A null map is accepted and ignored.
  if (map) map->mem->free(map);
}

void reference_map_add(vellix_reference_map *, vellix_slice, vellix_slice, vellix_slice) {}

vellix_reference *reference_map_find(vellix_reference_map *, vellix_slice) { return nullptr; }

unsigned char *normalize_label(vellix_mem *, vellix_slice) { return nullptr; }

int32_t parse_reference_definition(vellix_mem *, vellix_slice, vellix_reference_map *) { return 0; }

}  // namespace vellix
