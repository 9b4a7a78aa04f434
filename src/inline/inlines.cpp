// inlines.cpp: placeholder inline entry points so the block parser can link.
#include "inline/inlines.h"

#include <cstring>

namespace vellix {

void parse_block_inlines(vellix_mem *mem, vellix_node *block, vellix_reference_map *, int) {
  if (!block->literal || block->literal_len == 0) return;
  auto *text = static_cast<vellix_node *>(mem->calloc(1, sizeof(vellix_node)));
  text->mem = mem;
  text->type = VELLIX_NODE_TEXT;
  text->literal = copy_bytes(mem, block->literal, block->literal_len);
  text->literal_len = block->literal_len;
  append_child_unchecked(block, text);
}

bool read_link_label(vellix_inline_state *, vellix_slice *) { return false; }

int32_t scan_link_destination(vellix_slice, int32_t, vellix_slice *) { return -1; }

unsigned char *decode_link_destination(vellix_mem *mem, vellix_slice url) {
  return copy_bytes(mem, url.data, url.len);
}

unsigned char *decode_link_title(vellix_mem *mem, vellix_slice title) {
  return title.len ? copy_bytes(mem, title.data, title.len) : nullptr;
}

}  // namespace vellix
