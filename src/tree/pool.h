// pool.h: nodes and their strings carved out of larger blocks, and giving them back.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "tree/node.h"
#include "vellix.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLIX_POOL_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELLIX_POOL_POISON 1
#endif
#ifdef VELLIX_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace vellix {

// What one parser carves from: the block being filled and its free range.
// Records come in a few sizes, all multiples of 8 from the common part up.
inline constexpr int record_classes = [] {
  int largest = 0;
  for (const node_layout &l : node_layouts) largest = l.size > largest ? l.size : largest;
  return (largest - static_cast<int>(sizeof(vellix_node))) / 8 + 1;
}();

struct node_pool {
  vellix_mem *mem;
  node_block *block;  // NULL before the first node and after pool_release
  unsigned char *next;
  unsigned char *end;
  // Where the free range began before the newest record was carved, its
  // alignment padding included: taking that record back gives the padding
  // back too, so a string carved before it can grow in place again.
  unsigned char *record_from;
  int32_t handed;  // nodes carved from block so far
  int32_t next_size;
  node_block *newest;  // every block carved while recycling, newest first
  // Freed records by size, linked through next: a record is only carved
  // again for a type of the same size.
  vellix_node *free_nodes[record_classes];
  bool recycling;  // freed nodes go to free_nodes
  // Bytes cut from every record whose type has positions: 0, or the size of
  // the positions part when records are carved without it (see
  // without_positions), which is only for a parse whose tree no caller sees
  // and whose writer never reads a position. The inline short paths carve
  // whole records regardless (pool_node_fast).
  int32_t cut;
  bool region;  // carving for pool_reset_region to forget
  // Blocks of the region filled before the block being filled, newest first,
  // linked through older. They keep their bias, so no free of a node in them
  // can reach zero and free them under the region.
  node_block *region_full;
  // Some node carved in the region since its last reset holds a string
  // allocated on its own, which the reset does not free. Every place that
  // gives a node of the pool such a string sets it (pool_owns_apart).
  bool region_apart;
};

// Strings this long or longer get an allocation of their own instead of
// ending a block early.
inline constexpr int32_t pool_carve_max = 64 * 1024 / 8;

inline node_pool pool_with(vellix_mem *mem) {
  node_pool pool{};
  pool.mem = mem;
  pool.recycling = true;
  return pool;
}

// A zeroed node with the pool's allocator, its block and its type set.
vellix_node *pool_node(node_pool *pool, int32_t type);
// A node whose literal is a copy of len bytes plus a terminator, both carved
// together when they fit.
vellix_node *pool_node_with_literal(node_pool *pool, int32_t type, const unsigned char *bytes,
                                    int32_t len);

// The common case of the two above, in line, for a type known to the
// compiler: no freed record waits for the type's size (or the pool is in a
// region, which never reuses one) and the record, with its literal when it
// has one, fits the free range. Then carving is a bump of the range and a few
// stores whose offsets the layout table fixes at compile time; anything else
// returns NULL and the caller takes the general path above, which decides
// exactly as it would have.
namespace pool_detail {
inline void unpoison(const unsigned char *p, size_t n) {
#ifdef VELLIX_POOL_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
// Where a record of `need` bytes would start, or NULL when the free range
// is too short. Signed, since rounding up may pass an unaligned end.
inline unsigned char *room_for(const node_pool *pool, int32_t need) {
  auto at = reinterpret_cast<uintptr_t>(pool->next);
  auto aligned = (at + 7) & ~uintptr_t{7};
  auto room = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(pool->end) - aligned);
  return room >= need ? reinterpret_cast<unsigned char *>(aligned) : nullptr;
}
// Zeroes a record of a size fixed at compile time with plain word stores:
// for the larger block records the compiler would start a string store,
// which costs more to start than the dozen stores do.
template <int32_t Size, size_t... I>
inline void zero_words(unsigned char *at, std::index_sequence<I...>) {
  constexpr uint64_t zero = 0;
  (std::memcpy(at + 8 * I, &zero, 8), ...);
}
template <int32_t Size>
inline void zero_record(unsigned char *at) {
  static_assert(Size % 8 == 0);
  zero_words<Size>(at, std::make_index_sequence<Size / 8>{});
}
// The layout a record of Layout is carved with, whole or without positions.
template <int32_t Layout, bool Cut>
constexpr node_layout carved_layout = Cut ? without_positions(node_layouts[type_index(Layout)])
                                          : node_layouts[type_index(Layout)];
template <int32_t Layout, bool Cut>
vellix_node *start_record(node_pool *pool, unsigned char *at, int32_t type) {
  constexpr node_layout l = carved_layout<Layout, Cut>;
  static_assert(l.caller_type == 0, "only known types take the short path");
  unpoison(at, l.size);
  zero_record<l.size>(at);
  auto *node = reinterpret_cast<vellix_node *>(at);
  node->block_offset = static_cast<uint16_t>(at - reinterpret_cast<unsigned char *>(pool->block));
  node->type = static_cast<uint8_t>(type_index(type));
  node->flags = l.flags;
  pool->handed++;
  return node;
}
template <int32_t Layout, bool Cut>
constexpr int free_class = (carved_layout<Layout, Cut>.size - sizeof(vellix_node)) / 8;

template <int32_t Layout, bool Cut>
vellix_node *node_fast(node_pool *pool, int32_t type) {
  constexpr int32_t size = carved_layout<Layout, Cut>.size;
  if (pool->free_nodes[free_class<Layout, Cut>] && !pool->region) return nullptr;
  unsigned char *at = room_for(pool, size);
  if (at == nullptr) return nullptr;
  pool->record_from = pool->next;
  pool->next = at + size;
  return start_record<Layout, Cut>(pool, at, type);
}
}  // namespace pool_detail

// A node of `type`, whose layout is that of Layout (breaks share one),
// carved whole whatever the pool's cut: this is the inline phase's path, and
// the one-call path's inline nodes lie in a region whose bytes serve block
// after block, where a shorter record would save no page and a test of the
// cut would cost every node. Records are self-describing, so a tree may mix
// both kinds.
template <int32_t Layout>
vellix_node *pool_node_fast(node_pool *pool, int32_t type) {
  return pool_detail::node_fast<Layout, false>(pool, type);
}
// The same for the block phase, which heeds the cut: its records make the
// tree that stays until it is written.
template <int32_t Layout>
vellix_node *pool_block_fast(node_pool *pool, int32_t type) {
  return pool->cut ? pool_detail::node_fast<Layout, true>(pool, type)
                   : pool_detail::node_fast<Layout, false>(pool, type);
}

// A node of type Type with its literal carved right after it, positions set;
// whole, as pool_node_fast.
template <int32_t Type>
vellix_node *pool_literal_node_fast(node_pool *pool, const node_positions &span,
                                    const unsigned char *bytes, int32_t len) {
  constexpr node_layout l = node_layouts[type_index(Type)];
  static_assert(l.literal != 0);
  if (pool->free_nodes[pool_detail::free_class<Type, false>] && !pool->region) return nullptr;
  if (static_cast<uint32_t>(len) >= static_cast<uint32_t>(pool_carve_max)) return nullptr;
  unsigned char *at = pool_detail::room_for(pool, l.size + len + 1);
  if (at == nullptr) return nullptr;
  unsigned char *text = at + l.size;
  pool->record_from = pool->next;
  pool->next = text + len + 1;
  vellix_node *node = pool_detail::start_record<Type, false>(pool, at, Type);
  pool_detail::unpoison(text, static_cast<size_t>(len) + 1);
  if (len > 0) std::memcpy(text, bytes, static_cast<size_t>(len));
  text[len] = 0;
  *node_part<unsigned char *>(node, l.literal) = text;
  node->literal_len = len;
  if constexpr (l.positions != 0) *node_part<node_positions>(node, l.positions) = span;
  return node;
}

// A NUL-terminated copy of len bytes that owner may hold: carved from the
// pool when owner lives in the block being filled, a separate allocation of
// owner's allocator otherwise.
unsigned char *pool_string(node_pool *pool, const vellix_node *owner, const unsigned char *bytes,
                           int32_t len);
// Says that a node of the pool was just given a string allocated on its own.
inline void pool_owns_apart(node_pool *pool) { pool->region_apart = true; }
// Whether a reset must be preceded by a walk that frees strings.
inline bool pool_region_has_apart(const node_pool *pool) { return pool->region_apart; }
// Grows the string that ends at the pool's free range, in place, from old_size
// to new_size bytes (terminators included); false when it cannot.
bool pool_extend(node_pool *pool, const unsigned char *string, int32_t old_size, int32_t new_size);
// Undoes the carving of a detached node with no strings but its literal when
// nothing was carved after it; its bytes stay as they are until the pool
// carves again. False, changing nothing, otherwise.
bool pool_take_back(node_pool *pool, vellix_node *node);
// From now on freed nodes give their count back at once, as after
// pool_release, while the pool still carves.
void pool_stop_recycling(node_pool *pool);
// For a walk that makes one block's inline nodes, writes them and is done
// with them, over and over: what the pool carves from here on lies in blocks
// of its own, never in a freed record of the tree, and pool_reset_region
// forgets all of it at once, without a look at any record. Before a reset
// the caller frees every string of those nodes that was allocated on its
// own, and unlinks them: after it their records are gone. Nothing carved in
// the region may outlive the reset, nor have user data.
void pool_begin_region(node_pool *pool);
void pool_reset_region(node_pool *pool);
// Frees every block the pool carved from, ending a region, and with them
// every node it made, without a look at any record: for a tree dropped whole
// by the code that parsed it, which has already freed the strings its nodes
// got on their own, and whose nodes never had user data. Only while the
// pool still recycles, since only then does it know all its blocks.
void pool_forget_all(node_pool *pool);
// Lets go of the block being filled, ending a region (reset first); the pool
// can carve again afterwards.
void pool_release(node_pool *pool);

// Bytes that live only as long as the parse: paragraph and heading text,
// which the inline phase turns into nodes. Kept apart from the blocks so that
// it leaves neither dead bytes in the tree nor holes the tree cannot reuse.
//
// The text of the leaf block being read is written straight into the scratch,
// in an open tail: a buffer lent from the room after the newest text of a
// chunk, which grows while the block is open and becomes a text of the
// scratch, at its exact size, when the block closes (scratch_seal). Until
// then nothing else is carved from that chunk. The lent buffer is an ordinary
// vellix_strbuf for reading, shrinking and appending within its capacity, but
// only scratch_room may grow it and nothing may free it: its mem is a guard
// that stops the process if a growth or a release of its own is tried.
//
// A tail may also be borrowed (scratch_borrow): its bytes are then the
// caller's input itself, read only, with capacity 0 and size > 0. Growing it
// first copies it into the scratch (scratch_own); it must be owned before
// anything writes to it, the terminator of a truncation included.
struct scratch_chunk {
  scratch_chunk *below;  // older
  scratch_chunk *above;  // newer, NULL for the top
  int32_t size;          // bytes of storage after this header
  int32_t used;          // bytes of sealed texts, from the start
  int32_t live;          // sealed texts not yet dropped
};
struct text_scratch {
  vellix_mem *mem;
  scratch_chunk *top;     // newest chunk, or NULL
  scratch_chunk *bottom;  // oldest chunk, or NULL
  scratch_chunk *open;    // the chunk the open tail is lent from, or NULL
};

inline text_scratch scratch_with(vellix_mem *mem) { return {mem, nullptr, nullptr, nullptr}; }
// The buffer to lend the open tail through: empty, with the guard allocator.
vellix_strbuf scratch_tail_buffer();
// Makes room for `more` bytes and a terminator after the open tail's bytes,
// lending the tail first when it is not lent; the bytes so far move when the
// chunk is too short for them.
void scratch_grow(text_scratch *scratch, vellix_strbuf *tail, int32_t more);
inline void scratch_room(text_scratch *scratch, vellix_strbuf *tail, int32_t more) {
  if (static_cast<int64_t>(tail->capacity) - tail->size <= more) scratch_grow(scratch, tail, more);
}
inline bool scratch_borrowed(const vellix_strbuf *tail) {
  return tail->capacity == 0 && tail->size > 0;
}
// Empties the open tail, giving back a chunk that was made for it alone, or
// lets go of the bytes it borrowed.
void scratch_clear_tail_slow(text_scratch *scratch, vellix_strbuf *tail);
// The tail of most blocks is in the top chunk, lent or keeping its room
// while borrowed: it starts again right after the chunk's sealed texts.
inline void scratch_clear_tail(text_scratch *scratch, vellix_strbuf *tail) {
  scratch_chunk *open = scratch->open;
  if (open == nullptr || open != scratch->top) {
    scratch_clear_tail_slow(scratch, tail);
    return;
  }
  tail->ptr = reinterpret_cast<unsigned char *>(open + 1) + open->used;
  tail->capacity = open->size - open->used;
  tail->size = 0;
  tail->ptr[0] = 0;
}
// Makes the empty tail the n bytes at `bytes`, which must stay as they are
// until the text has served. The top chunk's room stays the tail's, for the
// texts after this one; a chunk made for one long text, empty now, goes.
inline void scratch_borrow(text_scratch *scratch, vellix_strbuf *tail, const unsigned char *bytes,
                           int32_t n) {
  if (scratch->open && scratch->open != scratch->top) scratch_clear_tail_slow(scratch, tail);
  tail->ptr = const_cast<unsigned char *>(bytes);
  tail->size = n;
  tail->capacity = 0;
}
// Copies a borrowed tail into the scratch, so that it may be written.
inline void scratch_own(text_scratch *scratch, vellix_strbuf *tail) {
  if (scratch_borrowed(tail)) scratch_grow(scratch, tail, 0);
}
// The open tail's bytes become a NUL-terminated text of the scratch, valid
// until scratch_drop of it or scratch_release; the tail starts again empty
// after it.
unsigned char *scratch_seal_slow(text_scratch *scratch, vellix_strbuf *tail);
// Most tails are sealed in the top chunk with room left after them: the
// text stays where it was written and the tail moves on past it.
inline unsigned char *scratch_seal(text_scratch *scratch, vellix_strbuf *tail) {
  scratch_chunk *chunk = scratch->open;
  int32_t size = tail->size + 1;
  if (chunk == nullptr || chunk != scratch->top || tail->capacity <= size)
    return scratch_seal_slow(scratch, tail);
  unsigned char *text = tail->ptr;
  chunk->used += size;
  chunk->live++;
  tail->ptr += size;
  tail->capacity -= size;
  tail->size = 0;
  tail->ptr[0] = 0;
  return text;
}
// Empties the tail and takes back what was lent, once no text will follow.
void scratch_end_tail(text_scratch *scratch, vellix_strbuf *tail);
// Says that a text has served. A chunk all of whose texts have served goes
// back at once, or is filled again from its start when it is the newest and
// of the usual size: the inline phase drops
// block texts in about the order they were sealed, so the texts already
// turned into nodes do not stay beside the tree they became.
void scratch_drop(text_scratch *scratch, const unsigned char *copy);
// Frees every chunk; the tail, if lent, is empty again afterwards.
void scratch_release(text_scratch *scratch, vellix_strbuf *tail);

// Whether p lies in the storage of the node's block, where only its carved
// strings do.
inline bool carved_with(const vellix_node *node, const unsigned char *p) {
  node_block *b = block_of(node);
  auto *s = reinterpret_cast<const unsigned char *>(b + 1);
  return p >= s && p < s + b->size;
}
// Frees a string the node owns, whether carved or allocated on its own:
// inline, since most are carved and freeing them is this one test.
inline void free_node_string(const vellix_node *node, unsigned char *string) {
  if (string && !carved_with(node, string)) node_mem(node)->free(string);
}
// Calls f with each string the node owns besides its children and its
// record (some may be NULL). The literal counts for every type: a node owns
// its literal whatever its type (paragraphs and headings hold their raw
// text for a while), so skipping it would leak.
template <typename F>
inline void each_owned_string(vellix_node *node, F &&f) {
  if (!(node->flags & VELLIX_NODE_FLAG_SCRATCH_LITERAL)) f(literal(node));
  uint8_t strings = type_info(node->type).strings;
  if (strings == 0) return;  // text and the other leaves most trees are made of
  if (strings & owns_info) f(attrs(node).code.fence_info);
  if (strings & owns_custom) {
    f(attrs(node).custom.on_enter);
    f(attrs(node).custom.on_exit);
  }
  if (strings & owns_heading_id) f(attrs(node).heading.id);
  if (strings & owns_alignments) f(attrs(node).table.alignments);
  if (strings & owns_url_title) {
    f(attrs(node).link.url);
    f(attrs(node).link.title);
  }
}
// Frees what the node owns besides its children and its record, inline for
// the walks that free whole trees.
inline void free_node_strings(vellix_node *node) {
  each_owned_string(node, [node](unsigned char *s) { free_node_string(node, s); });
}
// Whether the node owns a string allocated on its own, not carved.
inline bool holds_string_apart(vellix_node *node) {
  bool apart = false;
  each_owned_string(node,
                    [node, &apart](unsigned char *s) { apart |= s && !carved_with(node, s); });
  return apart;
}

// Resizes a string the node owns to size bytes, keeping the first keep bytes;
// the result is always a separate allocation of the node's allocator.
unsigned char *resize_node_string(const vellix_node *node, unsigned char *string, int32_t keep,
                                  int32_t size);
// Gives the node's own record back: to its block, or to its allocator.
void release_node_record(vellix_node *node);

}  // namespace vellix
