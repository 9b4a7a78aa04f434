// pool.cpp: carving nodes and strings out of blocks, and the live count that frees each block.
#include "tree/pool.h"

#include <atomic>
#include <cstring>

#include "foundation/strbuf.h"
#include "tree/node.h"

namespace vellix {

namespace {

// Far above the nodes any one block can hold, far below overflow.
constexpr int32_t LIVE_BIAS = 1 << 30;
// Blocks start small, so that a short document costs one small call, and
// double up to a size the C library still serves from its heap rather than
// from a mapping of its own per block.
constexpr int32_t FIRST_BLOCK = 2048;
constexpr int32_t LAST_BLOCK = 64 * 1024;
// Longer strings get an allocation of their own instead of ending a block early.
constexpr int32_t CARVE_MAX = LAST_BLOCK / 8;

constexpr int32_t NODE_SIZE = static_cast<int32_t>((sizeof(vellix_node) + 7) & ~size_t{7});
static_assert(sizeof(node_block) % alignof(vellix_node) == 0);

unsigned char *storage(node_block *block) { return reinterpret_cast<unsigned char *>(block + 1); }

// The block loses one count; the last one out frees it.
void drop_live(node_block *block, int32_t count) {
  if (std::atomic_ref<int32_t>(block->live).fetch_sub(count, std::memory_order_acq_rel) == count)
    block->mem->free(block);
}

void leave_block(node_pool *pool) {
  if (pool->block == nullptr) return;
  drop_live(pool->block, LIVE_BIAS - pool->handed);
  pool->block = nullptr;
  pool->next = pool->end = nullptr;
  pool->handed = 0;
}

// Starts a block with room for at least `need` bytes.
void new_block(node_pool *pool, int32_t need) {
  leave_block(pool);
  int32_t size = pool->next_size < FIRST_BLOCK ? FIRST_BLOCK : pool->next_size;
  pool->next_size = size < LAST_BLOCK ? 2 * size : LAST_BLOCK;
  int32_t header = static_cast<int32_t>(sizeof(node_block));
  if (size - header < need) size = need + header;
  // Never zeroed as a whole: each node is cleared as it is carved.
  auto *block = static_cast<node_block *>(pool->mem->realloc(nullptr, size));
  block->mem = pool->mem;
  block->owner = pool->recycling ? pool : nullptr;
  block->older = pool->newest;
  if (pool->recycling) pool->newest = block;
  block->live = LIVE_BIAS;
  block->size = size - header;
  pool->block = block;
  pool->next = storage(block);
  pool->end = pool->next + block->size;
}

// Room for a node, aligned, and `extra` bytes after it, in the current block.
bool has_room(const node_pool *pool, int32_t extra) {
  if (pool->block == nullptr) return false;
  auto at = reinterpret_cast<uintptr_t>(pool->next);
  uintptr_t aligned = (at + 7) & ~uintptr_t{7};
  return reinterpret_cast<uintptr_t>(pool->end) - aligned >=
         static_cast<uintptr_t>(NODE_SIZE) + static_cast<uintptr_t>(extra);
}

vellix_node *carve_node(node_pool *pool, int32_t type) {
  auto at = reinterpret_cast<uintptr_t>(pool->next);
  auto *node = reinterpret_cast<vellix_node *>((at + 7) & ~uintptr_t{7});
  pool->next = reinterpret_cast<unsigned char *>(node) + NODE_SIZE;
  pool->handed++;
  std::memset(static_cast<void *>(node), 0, sizeof(vellix_node));
  node->mem_ = pool->mem;
  node->block = pool->block;
  node->type = type;
  return node;
}

bool in_block(const vellix_node *node, const unsigned char *p) {
  node_block *b = node->block;
  if (b == nullptr) return false;
  const unsigned char *s = storage(b);
  return p >= s && p < s + b->size;
}

}  // namespace

namespace {

// A record from the free list keeps the block it was first carved from.
vellix_node *reuse_node(node_pool *pool, int32_t type) {
  vellix_node *node = pool->free_nodes;
  pool->free_nodes = node->next;
  node_block *block = node->block;
  std::memset(static_cast<void *>(node), 0, sizeof(vellix_node));
  node->mem_ = pool->mem;
  node->block = block;
  node->type = type;
  return node;
}

}  // namespace

vellix_node *pool_node(node_pool *pool, int32_t type) {
  if (pool->free_nodes) return reuse_node(pool, type);
  if (!has_room(pool, 0)) new_block(pool, NODE_SIZE + 7);
  return carve_node(pool, type);
}

vellix_node *pool_node_with_literal(node_pool *pool, int32_t type, const unsigned char *bytes,
                                    int32_t len) {
  int32_t extra = len < CARVE_MAX ? len + 1 : 0;
  vellix_node *node;
  // A literal may only be carved in its node's own block, so a free record
  // serves only when it comes from the block being filled.
  if (pool->free_nodes && pool->free_nodes->block == pool->block &&
      pool->end - pool->next >= extra) {
    node = reuse_node(pool, type);
  } else {
    if (!has_room(pool, extra)) new_block(pool, NODE_SIZE + 7 + extra);
    node = carve_node(pool, type);
  }
  set_literal(node, pool_string(pool, node, bytes, len));
  node->literal_len = len;
  return node;
}

unsigned char *pool_string(node_pool *pool, const vellix_node *owner, const unsigned char *bytes,
                           int32_t len) {
  if (len < 0) len = 0;
  if (owner->block == nullptr || owner->block != pool->block || len >= CARVE_MAX ||
      pool->end - pool->next < len + 1)
    return copy_bytes(node_mem(owner), bytes, len);
  unsigned char *s = pool->next;
  if (len > 0) std::memcpy(s, bytes, static_cast<size_t>(len));
  s[len] = 0;
  pool->next += len + 1;
  return s;
}

bool pool_extend(node_pool *pool, const unsigned char *string, int32_t old_size, int32_t new_size) {
  if (pool->block == nullptr || string + old_size != pool->next || pool->end - string < new_size ||
      new_size - old_size > CARVE_MAX)
    return false;
  pool->next = const_cast<unsigned char *>(string) + new_size;
  return true;
}

bool pool_take_back(node_pool *pool, vellix_node *node) {
  if (pool->block == nullptr || node->block != pool->block) return false;
  auto *start = reinterpret_cast<unsigned char *>(node);
  unsigned char *after = start + NODE_SIZE;
  if (literal(node) == after)
    after += node->literal_len + 1;
  else if (literal(node))
    return false;  // its own allocation, which only freeing the node gives back
  if (after != pool->next) return false;
  pool->next = start;
  pool->handed--;
  return true;
}

// Owners are cleared before any count drops, since the last drop of a block
// frees it, and with it the link to the next older one.
void pool_stop_recycling(node_pool *pool) {
  for (node_block *b = pool->newest; b; b = b->older) b->owner = nullptr;
  pool->newest = nullptr;
  pool->recycling = false;
  while (vellix_node *node = pool->free_nodes) {
    pool->free_nodes = node->next;
    drop_live(node->block, 1);
  }
}

void pool_reuse_if_empty(node_pool *pool) {
  node_block *b = pool->block;
  if (b == nullptr || b->owner) return;
  int32_t freed = LIVE_BIAS - std::atomic_ref<int32_t>(b->live).load(std::memory_order_acquire);
  if (freed != pool->handed) return;
  std::atomic_ref<int32_t>(b->live).store(LIVE_BIAS, std::memory_order_relaxed);
  pool->handed = 0;
  pool->next = storage(b);
}

void pool_release(node_pool *pool) {
  pool_stop_recycling(pool);
  leave_block(pool);
  pool->next_size = 0;
}

struct scratch_chunk {
  scratch_chunk *below;
  int32_t size;  // bytes of storage after this header
  int32_t used;
};

namespace {

constexpr int32_t SCRATCH_CHUNK = 256 * 1024;

scratch_chunk *push_chunk(text_scratch *scratch, int32_t size) {
  int32_t header = static_cast<int32_t>(sizeof(scratch_chunk));
  auto *chunk = static_cast<scratch_chunk *>(scratch->mem->realloc(nullptr, header + size));
  chunk->size = size;
  chunk->used = 0;
  chunk->below = scratch->top;
  scratch->top = chunk;
  return chunk;
}

}  // namespace

unsigned char *scratch_copy(text_scratch *scratch, const unsigned char *bytes, int32_t len) {
  if (len < 0) len = 0;
  scratch_chunk *chunk = scratch->top;
  if (chunk == nullptr || chunk->size - chunk->used < len + 1) {
    if (len + 1 > SCRATCH_CHUNK / 4 && chunk) {
      // A long text gets a chunk of its own under the top one, whose room
      // stays for the texts that follow.
      scratch->top = chunk->below;
      scratch_chunk *own = push_chunk(scratch, len + 1);
      own->used = len + 1;
      scratch->top = chunk;
      chunk->below = own;
      chunk = own;
      auto *s = reinterpret_cast<unsigned char *>(chunk + 1);
      if (len > 0) std::memcpy(s, bytes, static_cast<size_t>(len));
      s[len] = 0;
      return s;
    }
    chunk = push_chunk(scratch, len + 1 > SCRATCH_CHUNK ? len + 1 : SCRATCH_CHUNK);
  }
  unsigned char *s = reinterpret_cast<unsigned char *>(chunk + 1) + chunk->used;
  if (len > 0) std::memcpy(s, bytes, static_cast<size_t>(len));
  s[len] = 0;
  chunk->used += len + 1;
  return s;
}

void scratch_release(text_scratch *scratch) {
  while (scratch_chunk *chunk = scratch->top) {
    scratch->top = chunk->below;
    scratch->mem->free(chunk);
  }
}

void free_node_string(const vellix_node *node, unsigned char *string) {
  if (string && !in_block(node, string)) node_mem(node)->free(string);
}

unsigned char *resize_node_string(const vellix_node *node, unsigned char *string, int32_t keep,
                                  int32_t size) {
  if (string == nullptr || !in_block(node, string))
    return static_cast<unsigned char *>(node_mem(node)->realloc(string, size));
  auto *out = static_cast<unsigned char *>(node_mem(node)->realloc(nullptr, size));
  if (keep > 0) std::memcpy(out, string, static_cast<size_t>(keep < size ? keep : size));
  return out;
}

void release_node_record(vellix_node *node) {
  node_block *b = node->block;
  if (b == nullptr) {
    node_mem(node)->free(node);
  } else if (node_pool *pool = b->owner) {
    node->next = pool->free_nodes;
    pool->free_nodes = node;
  } else {
    drop_live(b, 1);
  }
}

}  // namespace vellix
