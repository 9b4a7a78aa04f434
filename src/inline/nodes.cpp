// nodes.cpp: making inline nodes with their source positions, and the stack records' slots.
#include <cstring>

#include "inline/inline_internal.h"

namespace vellix {

namespace {

// A chunk starts with the link to the one taken before it, padded to keep
// the slots after it aligned.
constexpr size_t chunk_header = 8;
constexpr size_t chunk_bytes = chunk_header + static_cast<size_t>(inline_record_slots::slot_size) *
                                                  inline_record_slots::chunk_slots;

void *cut_from_new_chunk(vellix_inline_state *st) {
  inline_record_slots &r = st->records;
  constexpr size_t bytes = chunk_bytes;
  auto *chunk = static_cast<unsigned char *>(st->mem->realloc(nullptr, bytes));
  std::memcpy(chunk, &r.chunks, sizeof(void *));
  r.chunks = chunk;
  r.chunk_next = chunk + chunk_header + inline_record_slots::slot_size;
  r.chunk_end = chunk + bytes;
  return chunk + chunk_header;
}

}  // namespace

void *take_record(vellix_inline_state *st) {
  inline_record_slots &r = st->records;
  void *slot;
  if (r.free_list) {
    slot = r.free_list;
    std::memcpy(&r.free_list, slot, sizeof(void *));
  } else if (r.local_used < inline_record_slots::local_count) {
    slot = r.local + inline_record_slots::slot_size * r.local_used++;
  } else if (r.chunk_next != r.chunk_end) {
    slot = r.chunk_next;
    r.chunk_next += inline_record_slots::slot_size;
  } else {
    slot = cut_from_new_chunk(st);
  }
  return slot;
}

// Entries mostly go in the order they came, newest first, above all when a
// block ends and its whole stack is emptied into text nodes. A slot cut last
// is then uncut, and a chunk with nothing cut goes back at once, so that the
// nodes made as the stack empties can take its room. Only while the free
// list is empty: a chunk must never go with a free slot in it.
void give_back_record(vellix_inline_state *st, void *record) {
  inline_record_slots &r = st->records;
  auto *slot = static_cast<unsigned char *>(record);
  if (r.free_list == nullptr && r.chunks && slot + inline_record_slots::slot_size == r.chunk_next) {
    r.chunk_next = slot;
    auto *chunk = static_cast<unsigned char *>(r.chunks);
    if (slot == chunk + chunk_header) {
      std::memcpy(&r.chunks, chunk, sizeof(void *));
      st->mem->free(chunk);
      // Every older chunk is cut to its end.
      r.chunk_next = r.chunk_end =
          r.chunks ? static_cast<unsigned char *>(r.chunks) + chunk_bytes : nullptr;
    }
    return;
  }
  std::memcpy(record, &r.free_list, sizeof(void *));
  r.free_list = record;
}

void release_records(vellix_inline_state *st) {
  inline_record_slots &r = st->records;
  while (void *chunk = r.chunks) {
    std::memcpy(&r.chunks, chunk, sizeof(void *));
    st->mem->free(chunk);
  }
  r.free_list = nullptr;
  r.chunk_next = r.chunk_end = nullptr;
  r.local_used = 0;
}

vellix_node *new_inline_node(vellix_inline_state *st, int type) {
  return st->pool ? pool_node(st->pool, type) : alloc_node(st->mem, type);
}

unsigned char *node_string(vellix_inline_state *st, const vellix_node *node,
                           const unsigned char *bytes, int32_t len) {
  return st->pool ? pool_string(st->pool, node, bytes, len) : copy_bytes(st->mem, bytes, len);
}

void set_span(vellix_inline_state *st, vellix_node *node, int32_t s, int32_t e) {
  set_positions(node, span_of(st, s, e));
}

void settle_stub(vellix_inline_state *st, text_stub *stub, int32_t width) {
  vellix_node *node = &stub->node;
  if (node->literal_len > 0)
    link_before(node,
                new_text_node_at(st, stub_span(stub, width), stub->literal, node->literal_len));
  unlink_unchecked(node);
  node->next = node->prev = node->parent = nullptr;
}

vellix_node *new_text_node_from_buffer(vellix_inline_state *st, int32_t s, int32_t e,
                                       vellix_strbuf *buf) {
  if (st->pool) {
    vellix_node *node = new_text_node(st, s, e, buf->ptr, buf->size);
    vellix_strbuf_release(buf);
    return node;
  }
  vellix_node *node = new_inline_node(st, VELLIX_NODE_TEXT);
  set_span(st, node, s, e);
  node->literal_len = buf->size;
  set_literal(node, vellix_strbuf_take(buf));
  return node;
}

// Only LF is counted: the block text joins its lines with LF, so a CR here
// can only be one the block parser kept inside a line.
void account_for_line_endings(vellix_inline_state *st, vellix_node *node, int32_t matchlen,
                              int32_t extra) {
  if (!(st->options & VELLIX_OPT_SOURCEPOS) || matchlen == 0) return;
  const unsigned char *p = st->input.data + st->pos - matchlen - extra;
  int32_t lines = 0, since = 0;
  for (int32_t i = 0; i < matchlen; i++) {
    if (p[i] == '\n') {
      lines++;
      since = 0;
    } else {
      since++;
    }
  }
  if (lines == 0) return;
  st->line += lines;
  set_end_line(node, end_line(node) + lines);
  set_end_column(node, since);
  st->line_origin = since + extra - st->pos;
}

}  // namespace vellix
