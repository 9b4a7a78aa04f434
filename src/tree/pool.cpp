// pool.cpp: carving nodes and strings out of blocks, and the live count that frees each block.
#include "tree/pool.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/check.h"
#include "foundation/strbuf.h"
#include "tree/node.h"

namespace vellix {

namespace {

// A region reset hands its blocks' bytes out again without any free the
// address sanitizer could see, so under it the bytes are marked unusable at
// the reset and usable again as they are carved: a node kept past its
// region's reset is then reported where it is touched.
#ifdef VELLIX_POOL_POISON
void poison(const unsigned char *p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void unpoison(const unsigned char *p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
void poison(const unsigned char *, size_t) {}
void unpoison(const unsigned char *, size_t) {}
#endif

// Far above the nodes any one block can hold, far below overflow.
constexpr int32_t LIVE_BIAS = 1 << 30;
// Blocks start small, so that a short document costs one small call, and
// double up to a size the C library still serves from its heap rather than
// from a mapping of its own per block.
constexpr int32_t FIRST_BLOCK = 2048;
constexpr int32_t LAST_BLOCK = 64 * 1024;
constexpr int32_t CARVE_MAX = pool_carve_max;
static_assert(CARVE_MAX == LAST_BLOCK / 8);

static_assert(sizeof(node_block) % alignof(vellix_node) == 0);
static_assert(LAST_BLOCK <= 65536 && CARVE_MAX + 256 < LAST_BLOCK,
              "every record lies within 16 bits of its block's header");

const node_layout &layout_of_type(int32_t type) { return node_layouts[type_index(type)]; }
// The bytes the pool cuts from a record of the layout, which are also the
// layout bit it clears (see without_positions): the positions part when the
// pool cuts and the type has one, else 0.
int32_t cut_from(const node_pool *pool, const node_layout &l) { return pool->cut & l.flags; }
static_assert(sizeof(node_positions) == VELLIX_NODE_FLAG_HAS_POSITIONS);
int32_t size_of_type(const node_pool *pool, int32_t type) {
  const node_layout &l = layout_of_type(type);
  return l.size - cut_from(pool, l);
}
int size_class(int32_t size) { return (size - static_cast<int32_t>(sizeof(vellix_node))) / 8; }

unsigned char *storage(node_block *block) { return reinterpret_cast<unsigned char *>(block + 1); }

void free_user_data_table(node_block *block);

// The block loses one count; the last one out frees it.
void drop_live(node_block *block, int32_t count) {
  if (std::atomic_ref<int32_t>(block->live).fetch_sub(count, std::memory_order_acq_rel) == count) {
    free_user_data_table(block);
    block->mem->free(block);
  }
}

void leave_block(node_pool *pool) {
  if (pool->block == nullptr) return;
  drop_live(pool->block, LIVE_BIAS - pool->handed);
  pool->block = nullptr;
  pool->next = pool->end = nullptr;
  pool->handed = 0;
}

// Starts a block with room for at least `need` bytes. In a region the block
// left keeps its bias until the reset frees it.
void new_block(node_pool *pool, int32_t need) {
  if (pool->region && pool->block) {
    pool->block->older = pool->region_full;
    pool->region_full = pool->block;
    pool->block = nullptr;
    pool->handed = 0;
  }
  leave_block(pool);
  int32_t size = pool->next_size < FIRST_BLOCK ? FIRST_BLOCK : pool->next_size;
  pool->next_size = size < LAST_BLOCK ? 2 * size : LAST_BLOCK;
  int32_t header = static_cast<int32_t>(sizeof(node_block));
  if (size - header < need) size = need + header;
  // Never zeroed as a whole: each node is cleared as it is carved.
  auto *block = static_cast<node_block *>(pool->mem->realloc(nullptr, size));
  block->mem = pool->mem;
  bool recycled = pool->recycling && !pool->region;
  block->owner = recycled ? pool : nullptr;
  block->older = pool->newest;
  block->user_data = nullptr;
  block->user_data_lock = 0;
  if (recycled) pool->newest = block;
  block->live = LIVE_BIAS;
  block->size = size - header;
  pool->block = block;
  pool->next = storage(block);
  pool->end = pool->next + block->size;
}

// Room for a record of `size`, aligned, and `extra` bytes after it, in the
// current block.
bool has_room(const node_pool *pool, int32_t size, int32_t extra) {
  if (pool->block == nullptr) return false;
  return pool_detail::room_for(pool, size + extra) != nullptr;
}

// A clear of each record size with its size known to the compiler, which
// then stores words in line: a clear of a size known only at run time costs
// more than the record's own stores. Reached through a table by size class,
// one indirect call instead of a compare per size.
template <int C>
void clear_class(unsigned char *at) {
  std::memset(at, 0, sizeof(vellix_node) + 8 * C);
}
template <int... C>
constexpr auto clear_table(std::integer_sequence<int, C...>) {
  return std::array<void (*)(unsigned char *), sizeof...(C)>{&clear_class<C>...};
}
constexpr auto record_clears = clear_table(std::make_integer_sequence<int, record_classes>{});

void clear_record(unsigned char *at, int32_t size) { record_clears[size_class(size)](at); }

// Clears a record of the layout's size less the cut and sets what every
// record needs.
vellix_node *init_record(unsigned char *at, node_block *block, int32_t type,
                         const node_layout &layout, int32_t cut) {
  auto *node = reinterpret_cast<vellix_node *>(at);
  clear_record(at, layout.size - cut);
  node->block_offset = static_cast<uint16_t>(at - reinterpret_cast<unsigned char *>(block));
  node->type = static_cast<uint8_t>(type_index(type));
  node->flags = static_cast<uint8_t>(layout.flags & ~cut);
  if (layout.caller_type) *node_part<int32_t>(node, layout.caller_type) = type;
  return node;
}

vellix_node *carve_node(node_pool *pool, int32_t type) {
  const node_layout &layout = layout_of_type(type);
  int32_t cut = cut_from(pool, layout);
  int32_t size = layout.size - cut;
  auto at = reinterpret_cast<uintptr_t>(pool->next);
  auto *record = reinterpret_cast<unsigned char *>((at + 7) & ~uintptr_t{7});
  pool->record_from = pool->next;
  pool->next = record + size;
  pool->handed++;
  unpoison(record, static_cast<size_t>(size));
  return init_record(record, pool->block, type, layout, cut);
}

// A record from the free list keeps the block it was first carved from. Any
// record of the same size serves, whatever layout it was carved with.
vellix_node *reuse_node(node_pool *pool, int32_t type) {
  const node_layout &layout = layout_of_type(type);
  int32_t cut = cut_from(pool, layout);
  vellix_node *&head = pool->free_nodes[size_class(layout.size - cut)];
  vellix_node *node = head;
  head = node->next;
  return init_record(reinterpret_cast<unsigned char *>(node), block_of(node), type, layout, cut);
}

}  // namespace

vellix_node *pool_node(node_pool *pool, int32_t type) {
  int32_t size = size_of_type(pool, type);
  if (pool->free_nodes[size_class(size)] && !pool->region) return reuse_node(pool, type);
  if (!has_room(pool, size, 0)) new_block(pool, size + 7);
  return carve_node(pool, type);
}

vellix_node *pool_node_with_literal(node_pool *pool, int32_t type, const unsigned char *bytes,
                                    int32_t len) {
  int32_t size = size_of_type(pool, type);
  int32_t extra = len < CARVE_MAX ? len + 1 : 0;
  vellix_node *node;
  // A literal may only be carved in its node's own block, so a free record
  // serves only when it comes from the block being filled.
  vellix_node *free = pool->region ? nullptr : pool->free_nodes[size_class(size)];
  if (free && pool->block && block_of(free) == pool->block && pool->end - pool->next >= extra) {
    node = reuse_node(pool, type);
  } else {
    if (!has_room(pool, size, extra)) new_block(pool, size + 7 + extra);
    node = carve_node(pool, type);
  }
  set_literal(node, pool_string(pool, node, bytes, len));
  node->literal_len = len;
  return node;
}

unsigned char *pool_string(node_pool *pool, const vellix_node *owner, const unsigned char *bytes,
                           int32_t len) {
  if (len < 0) len = 0;
  if (pool->block == nullptr || block_of(owner) != pool->block || len >= CARVE_MAX ||
      pool->end - pool->next < len + 1) {
    pool_owns_apart(pool);
    return copy_bytes(node_mem(owner), bytes, len);
  }
  unsigned char *s = pool->next;
  unpoison(s, static_cast<size_t>(len) + 1);
  if (len > 0) std::memcpy(s, bytes, static_cast<size_t>(len));
  s[len] = 0;
  pool->next += len + 1;
  return s;
}

bool pool_extend(node_pool *pool, const unsigned char *string, int32_t old_size, int32_t new_size) {
  if (pool->block == nullptr || string + old_size != pool->next || pool->end - string < new_size ||
      new_size - old_size > CARVE_MAX)
    return false;
  unpoison(pool->next, static_cast<size_t>(new_size - old_size));
  pool->next = const_cast<unsigned char *>(string) + new_size;
  return true;
}

bool pool_take_back(node_pool *pool, vellix_node *node) {
  if (pool->block == nullptr || block_of(node) != pool->block) return false;
  if (node->flags & VELLIX_NODE_FLAG_USER_DATA) return false;
  auto *start = reinterpret_cast<unsigned char *>(node);
  unsigned char *after = start + record_size(node);
  unsigned char *lit = literal(node);
  if (lit == after)
    after += node->literal_len + 1;
  else if (lit)
    return false;  // its own allocation, which only freeing the node gives back
  // Nothing was carved after the record, so it is the newest.
  if (after != pool->next) return false;
  pool->next = pool->record_from;
  pool->handed--;
  return true;
}

// Owners are cleared before any count drops, since the last drop of a block
// frees it, and with it the link to the next older one.
void pool_stop_recycling(node_pool *pool) {
  for (node_block *b = pool->newest; b; b = b->older) b->owner = nullptr;
  pool->newest = nullptr;
  pool->recycling = false;
  for (vellix_node *&head : pool->free_nodes) {
    while (vellix_node *node = head) {
      head = node->next;
      drop_live(block_of(node), 1);
    }
  }
}

void pool_begin_region(node_pool *pool) {
  leave_block(pool);  // it holds nodes of the tree, which the region must not forget
  pool->region = true;
}

// Every node carved since the last reset is gone by the caller's word, and
// with them the only references to the region's bytes.
void pool_reset_region(node_pool *pool) {
  pool->region_apart = false;
  while (node_block *b = pool->region_full) {
    pool->region_full = b->older;
    free_user_data_table(b);
    b->mem->free(b);
  }
  node_block *b = pool->block;
  if (b == nullptr) return;
  free_user_data_table(b);
  b->user_data = nullptr;
  std::atomic_ref<int32_t>(b->live).store(LIVE_BIAS, std::memory_order_relaxed);
  pool->handed = 0;
  pool->next = storage(b);
  poison(storage(b), static_cast<size_t>(b->size));
}

void pool_forget_all(node_pool *pool) {
  VELLIX_ASSERT(pool->recycling);
  if (pool->region) {
    pool_reset_region(pool);
    if (node_block *b = pool->block) b->mem->free(b);
    pool->block = nullptr;
    pool->region = false;
  }
  leave_block(pool);
  while (node_block *b = pool->newest) {
    pool->newest = b->older;
    free_user_data_table(b);
    b->mem->free(b);
  }
  for (vellix_node *&head : pool->free_nodes) head = nullptr;
  pool->next_size = 0;
}

void pool_release(node_pool *pool) {
  pool_stop_recycling(pool);
  if (pool->region) {
    pool_reset_region(pool);
    pool->region = false;
    if (pool->block) unpoison(storage(pool->block), static_cast<size_t>(pool->block->size));
  }
  leave_block(pool);
  pool->next_size = 0;
}

namespace {

constexpr int32_t SCRATCH_CHUNK = 256 * 1024;
// An open tail longer than this leaves the top chunk for a chunk of its own,
// under the top, so that the top's room stays for the texts that follow.
constexpr int32_t LONG_TEXT = SCRATCH_CHUNK / 4;
// A chunk of one long text that has this much room left when it is sealed
// is cut down to the text.
constexpr int32_t SLACK_KEPT = 4096;

unsigned char *storage(scratch_chunk *chunk) {
  return reinterpret_cast<unsigned char *>(chunk + 1);
}

// The tail's storage is the scratch's: reaching any of these is a bug, and
// writing on regardless would corrupt texts already sealed.
[[noreturn]] void tail_misused() {
  std::fprintf(stderr, "[vellix] the open text tail was grown or freed as a buffer, aborting\n");
  std::abort();
}
void *guard_calloc(int32_t, int32_t) { tail_misused(); }
void *guard_realloc(void *, int32_t) { tail_misused(); }
void guard_free(void *) { tail_misused(); }
vellix_mem tail_guard = {guard_calloc, guard_realloc, guard_free};

// Links the chunk in right above `below` (NULL: at the bottom).
void link_chunk(text_scratch *scratch, scratch_chunk *chunk, scratch_chunk *below) {
  chunk->below = below;
  chunk->above = below ? below->above : scratch->bottom;
  (below ? below->above : scratch->bottom) = chunk;
  (chunk->above ? chunk->above->below : scratch->top) = chunk;
}

void unlink_chunk(text_scratch *scratch, scratch_chunk *chunk) {
  (chunk->below ? chunk->below->above : scratch->bottom) = chunk->above;
  (chunk->above ? chunk->above->below : scratch->top) = chunk->below;
}

scratch_chunk *new_chunk(text_scratch *scratch, int32_t size, scratch_chunk *below) {
  int32_t header = static_cast<int32_t>(sizeof(scratch_chunk));
  auto *chunk = static_cast<scratch_chunk *>(scratch->mem->realloc(nullptr, header + size));
  chunk->size = size;
  chunk->used = 0;
  chunk->live = 0;
  link_chunk(scratch, chunk, below);
  return chunk;
}

// Resizes a chunk that holds nothing but the open tail; its neighbours are
// pointed at where it moved.
scratch_chunk *resize_chunk(text_scratch *scratch, scratch_chunk *chunk, int32_t size) {
  scratch_chunk *below = chunk->below;
  unlink_chunk(scratch, chunk);
  int32_t header = static_cast<int32_t>(sizeof(scratch_chunk));
  chunk = static_cast<scratch_chunk *>(scratch->mem->realloc(chunk, header + size));
  chunk->size = size;
  link_chunk(scratch, chunk, below);
  return chunk;
}

// Lends the tail the room after the chunk's sealed texts, all of it.
void lend(text_scratch *scratch, vellix_strbuf *tail, scratch_chunk *chunk) {
  scratch->open = chunk;
  tail->ptr = storage(chunk) + chunk->used;
  tail->capacity = chunk->size - chunk->used;
  tail->ptr[tail->size] = 0;
}

void unlend(text_scratch *scratch, vellix_strbuf *tail) {
  scratch->open = nullptr;
  *tail = scratch_tail_buffer();
}

// Room for `need` bytes, terminator included, at the start of a chunk: a
// long text grows geometrically in a chunk of its own, so that appending
// line by line stays linear.
int32_t room_for_long(int32_t need) {
  int64_t size = static_cast<int64_t>(need) + need / 2;
  return size > VELLIX_STRBUF_MAX_CAPACITY ? VELLIX_STRBUF_MAX_CAPACITY
                                           : static_cast<int32_t>(size);
}

}  // namespace

vellix_strbuf scratch_tail_buffer() { return strbuf_with(&tail_guard); }

void scratch_grow(text_scratch *scratch, vellix_strbuf *tail, int32_t more) {
  int64_t want = static_cast<int64_t>(tail->size) + more + 1;
  if (want > VELLIX_STRBUF_MAX_CAPACITY) vellix_strbuf_grow(tail, VELLIX_STRBUF_MAX + 1);  // aborts
  auto need = static_cast<int32_t>(want);
  scratch_chunk *open = scratch->open;
  bool borrowed = scratch_borrowed(tail);
  if (open && !borrowed && open->used == 0 && open != scratch->top) {
    // Already a chunk of its own: it grows where it is.
    lend(scratch, tail, resize_chunk(scratch, open, room_for_long(need)));
    return;
  }
  scratch_chunk *top = scratch->top;
  const unsigned char *bytes = tail->ptr;  // lent, borrowed or empty
  scratch_chunk *chunk;
  // A borrowed tail kept the top chunk's room (scratch_borrow).
  if ((open == nullptr || borrowed) && top && top->size - top->used >= need)
    chunk = top;
  else if (need > LONG_TEXT && top)
    chunk = new_chunk(scratch, room_for_long(need), top->below);
  else
    chunk = new_chunk(scratch, need > SCRATCH_CHUNK ? room_for_long(need) : SCRATCH_CHUNK, top);
  if (tail->size > 0)
    std::memcpy(storage(chunk) + chunk->used, bytes, static_cast<size_t>(tail->size));
  lend(scratch, tail, chunk);
}

unsigned char *scratch_seal_slow(text_scratch *scratch, vellix_strbuf *tail) {
  if (scratch->open == nullptr) scratch_grow(scratch, tail, 0);
  scratch_chunk *chunk = scratch->open;
  int32_t size = tail->size + 1;
  if (chunk->used == 0 && chunk != scratch->top && chunk->size - size > SLACK_KEPT)
    chunk = resize_chunk(scratch, chunk, size);
  unsigned char *text = storage(chunk) + chunk->used;
  text[size - 1] = 0;
  chunk->used += size;
  chunk->live++;
  tail->size = 0;
  // A chunk of one long text is full; the next tail starts in the top one.
  if (chunk == scratch->top && chunk->used < chunk->size)
    lend(scratch, tail, chunk);
  else
    unlend(scratch, tail);
  return text;
}

void scratch_clear_tail_slow(text_scratch *scratch, vellix_strbuf *tail) {
  if (scratch_borrowed(tail)) {
    tail->size = 0;
    if (scratch->open)
      lend(scratch, tail, scratch->open);
    else
      *tail = scratch_tail_buffer();
    return;
  }
  scratch_chunk *open = scratch->open;
  if (open && open->used == 0 && open != scratch->top) {
    unlink_chunk(scratch, open);
    scratch->mem->free(open);
    unlend(scratch, tail);
    return;
  }
  vellix_strbuf_clear(tail);
}

void scratch_end_tail(text_scratch *scratch, vellix_strbuf *tail) {
  scratch_clear_tail(scratch, tail);
  if (scratch->open) unlend(scratch, tail);
}

void scratch_drop(text_scratch *scratch, const unsigned char *copy) {
  // Texts are mostly dropped oldest first, so the search starts at the bottom.
  scratch_chunk *chunk = scratch->bottom;
  for (; chunk; chunk = chunk->above) {
    const unsigned char *s = storage(chunk);
    if (copy >= s && copy < s + chunk->size) break;
  }
  if (chunk == nullptr || --chunk->live > 0) return;
  // The tail's chunk stays as it is: the tail is written after its texts.
  if (chunk == scratch->open) return;
  // The top chunk is filled again from its start, unless it was made for
  // one long text.
  if (chunk == scratch->top && chunk->size <= SCRATCH_CHUNK) {
    chunk->used = 0;
    return;
  }
  unlink_chunk(scratch, chunk);
  scratch->mem->free(chunk);
}

void scratch_release(text_scratch *scratch, vellix_strbuf *tail) {
  while (scratch_chunk *chunk = scratch->top) {
    scratch->top = chunk->below;
    scratch->mem->free(chunk);
  }
  scratch->bottom = nullptr;
  if (scratch->open || scratch_borrowed(tail)) unlend(scratch, tail);
}

unsigned char *resize_node_string(const vellix_node *node, unsigned char *string, int32_t keep,
                                  int32_t size) {
  if (string == nullptr || !carved_with(node, string))
    return static_cast<unsigned char *>(node_mem(node)->realloc(string, size));
  auto *out = static_cast<unsigned char *>(node_mem(node)->realloc(nullptr, size));
  if (keep > 0) std::memcpy(out, string, static_cast<size_t>(keep < size ? keep : size));
  return out;
}

vellix_node *alloc_node(vellix_mem *mem, int32_t type) {
  constexpr int32_t header = sizeof(node_block);
  const node_layout &layout = layout_of_type(type);
  int32_t size = layout.size;
  auto *block = static_cast<node_block *>(mem->calloc(1, static_cast<size_t>(header + size)));
  block->mem = mem;
  block->live = 1;
  block->size = size;
  return init_record(storage(block), block, type, layout, 0);
}

void release_node_record(vellix_node *node) {
  node_block *b = block_of(node);
  if (node->flags & VELLIX_NODE_FLAG_USER_DATA) set_user_data(node, nullptr);
  if (node_pool *pool = b->owner) {
    vellix_node *&head = pool->free_nodes[size_class(record_size(node))];
    node->next = head;
    head = node;
  } else {
    drop_live(b, 1);
  }
}

// ---- user data, which few callers set: kept beside the records, not in each ----

// Open addressing on the record's offset in its block, where no record lies
// at 0, so 0 marks a free slot. Removal shifts the run back, so that a probe
// may stop at the first free slot.
struct user_data_slot {
  uint32_t key;
  void *data;
};

struct user_data_table {
  int32_t capacity;  // a power of two
  int32_t count;
  user_data_slot slots[1];
};

namespace {

struct block_lock {
  node_block *block;
  explicit block_lock(node_block *b) : block(b) {
    std::atomic_ref<int32_t> flag(block->user_data_lock);
    while (flag.exchange(1, std::memory_order_acquire) != 0)
      while (flag.load(std::memory_order_relaxed) != 0) {
      }
  }
  ~block_lock() {
    std::atomic_ref<int32_t>(block->user_data_lock).store(0, std::memory_order_release);
  }
  block_lock(const block_lock &) = delete;
  block_lock &operator=(const block_lock &) = delete;
};

uint32_t mask_of(const user_data_table *t) { return static_cast<uint32_t>(t->capacity - 1); }
uint32_t home_of(const user_data_table *t, uint32_t key) {
  return ((key >> 3) * 2654435761u) & mask_of(t);
}

user_data_slot *find_slot(user_data_table *t, uint32_t key) {
  if (t == nullptr) return nullptr;
  for (uint32_t i = home_of(t, key);; i = (i + 1) & mask_of(t)) {
    if (t->slots[i].key == key) return &t->slots[i];
    if (t->slots[i].key == 0) return nullptr;
  }
}

void insert_slot(user_data_table *t, uint32_t key, void *data) {
  uint32_t i = home_of(t, key);
  while (t->slots[i].key != 0) i = (i + 1) & mask_of(t);
  t->slots[i] = {key, data};
  t->count++;
}

// Keeps the table at most half full.
void make_room(node_block *b) {
  user_data_table *old = b->user_data;
  if (old && 2 * (old->count + 1) <= old->capacity) return;
  int32_t capacity = old ? 2 * old->capacity : 8;
  size_t bytes =
      sizeof(user_data_table) + sizeof(user_data_slot) * static_cast<size_t>(capacity - 1);
  auto *t = static_cast<user_data_table *>(b->mem->calloc(1, bytes));
  t->capacity = capacity;
  if (old) {
    for (int32_t i = 0; i < old->capacity; i++)
      if (old->slots[i].key) insert_slot(t, old->slots[i].key, old->slots[i].data);
    b->mem->free(old);
  }
  b->user_data = t;
}

void remove_slot(user_data_table *t, user_data_slot *s) {
  auto hole = static_cast<uint32_t>(s - t->slots);
  for (uint32_t i = (hole + 1) & mask_of(t); t->slots[i].key; i = (i + 1) & mask_of(t)) {
    // An entry moves into the hole when its probe from home passed the hole.
    uint32_t home = home_of(t, t->slots[i].key);
    if (((i - home) & mask_of(t)) >= ((i - hole) & mask_of(t))) {
      t->slots[hole] = t->slots[i];
      hole = i;
    }
  }
  t->slots[hole] = {0, nullptr};
  t->count--;
}

void free_user_data_table(node_block *block) {
  if (block->user_data) block->mem->free(block->user_data);
}

}  // namespace

void *user_data(const vellix_node *n) {
  if (!(n->flags & VELLIX_NODE_FLAG_USER_DATA)) return nullptr;
  node_block *b = block_of(n);
  block_lock hold(b);
  user_data_slot *s = find_slot(b->user_data, n->block_offset);
  return s ? s->data : nullptr;
}

void set_user_data(vellix_node *n, void *data) {
  if (data == nullptr && !(n->flags & VELLIX_NODE_FLAG_USER_DATA)) return;
  node_block *b = block_of(n);
  block_lock hold(b);
  if (user_data_slot *s = find_slot(b->user_data, n->block_offset)) {
    if (data) {
      s->data = data;
    } else {
      remove_slot(b->user_data, s);
      n->flags &= static_cast<uint8_t>(~VELLIX_NODE_FLAG_USER_DATA);
    }
    return;
  }
  make_room(b);
  insert_slot(b->user_data, n->block_offset, data);
  n->flags |= VELLIX_NODE_FLAG_USER_DATA;
}

}  // namespace vellix
