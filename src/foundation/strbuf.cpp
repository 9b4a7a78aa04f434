// strbuf.cpp: the growable, always NUL-terminated byte buffer and slice trimming.
#include "foundation/strbuf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/chars.h"

namespace vellix {

unsigned char vellix_strbuf_empty[1] = {0};

namespace {

// The shared empty string already holds its zero; skipping the store keeps
// buffers on different threads from ever writing the same byte.
inline void terminate(vellix_strbuf *buf) {
  if (buf->capacity > 0) buf->ptr[buf->size] = 0;
}

// Room for `extra` more content bytes. The sum is formed in 64 bits so that a
// huge request reaches the size limit's abort instead of wrapping around.
// Checked here first so that appends into room already there make no call.
inline void grow_by(vellix_strbuf *buf, int32_t extra) {
  int64_t target = static_cast<int64_t>(buf->size) + extra;
  if (target < buf->capacity) return;
  if (target > VELLIX_STRBUF_MAX) target = static_cast<int64_t>(VELLIX_STRBUF_MAX) + 1;
  vellix_strbuf_grow(buf, static_cast<int32_t>(target));
}

}  // namespace

void vellix_strbuf_init(vellix_strbuf *buf, vellix_mem *mem, int32_t initial_capacity) {
  buf->mem = mem;
  buf->ptr = vellix_strbuf_empty;
  buf->capacity = 0;
  buf->size = 0;
  if (initial_capacity > 0) vellix_strbuf_grow(buf, initial_capacity);
}

// Grows to strictly more than `target` bytes, since the terminator needs one.
void vellix_strbuf_grow(vellix_strbuf *buf, int32_t target) {
  if (buf->capacity > target) return;
  if (target > VELLIX_STRBUF_MAX) {
    std::fprintf(stderr, "[vellix] vellix_strbuf_grow requests buffer with size > %d, aborting\n",
                 VELLIX_STRBUF_MAX);
    std::abort();
  }
  // About 1.5 times the request keeps appends amortised constant. Growth
  // stops at the limit plus the terminator's byte: the size checks (here and
  // in every fast append path) trust that a request at or past the capacity
  // reaches this function, so a capacity beyond the limit would let a request
  // past the limit skip the abort and the write run off the block.
  int64_t wanted = (static_cast<int64_t>(target) + target / 2 + 8) & ~int64_t{7};
  int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, VELLIX_STRBUF_MAX_CAPACITY));
  void *old = buf->capacity > 0 ? buf->ptr : nullptr;
  buf->ptr = static_cast<unsigned char *>(buf->mem->realloc(old, capacity));
  buf->capacity = capacity;
  VELLIX_ASSERT(capacity > target && capacity <= VELLIX_STRBUF_MAX_CAPACITY);
}

void vellix_strbuf_release(vellix_strbuf *buf) {
  if (buf == nullptr) return;
  if (buf->capacity > 0) buf->mem->free(buf->ptr);
  buf->ptr = vellix_strbuf_empty;
  buf->capacity = 0;
  buf->size = 0;
}

void vellix_strbuf_clear(vellix_strbuf *buf) {
  buf->size = 0;
  terminate(buf);
}

void vellix_strbuf_append_byte(vellix_strbuf *buf, int byte) {
  grow_by(buf, 1);
  buf->ptr[buf->size++] = static_cast<unsigned char>(byte);
  buf->ptr[buf->size] = 0;
}

void vellix_strbuf_append(vellix_strbuf *buf, const unsigned char *data, int32_t len) {
  if (len <= 0) return;
  grow_by(buf, len);
  std::memmove(buf->ptr + buf->size, data, static_cast<size_t>(len));
  buf->size += len;
  buf->ptr[buf->size] = 0;
}

void vellix_strbuf_append_cstr(vellix_strbuf *buf, const char *cstr) {
  size_t len = std::strlen(cstr);
  if (len == 0) return;
  // Anything this long cannot fit anyway; let growth report it.
  if (len > static_cast<size_t>(VELLIX_STRBUF_MAX)) grow_by(buf, VELLIX_STRBUF_MAX);
  vellix_strbuf_append(buf, reinterpret_cast<const unsigned char *>(cstr),
                       static_cast<int32_t>(len));
}

unsigned char *vellix_strbuf_take(vellix_strbuf *buf) {
  // The caller frees what it gets, so the shared empty string is never handed out.
  if (buf->capacity == 0) return static_cast<unsigned char *>(buf->mem->calloc(1, 1));
  unsigned char *data = buf->ptr;
  buf->ptr = vellix_strbuf_empty;
  buf->capacity = 0;
  buf->size = 0;
  return data;
}

void vellix_strbuf_truncate(vellix_strbuf *buf, int32_t len) {
  if (len < 0) len = 0;
  if (len < buf->size) {
    buf->size = len;
    buf->ptr[len] = 0;
  }
}

void vellix_strbuf_drop_front(vellix_strbuf *buf, int32_t count) {
  if (count <= 0) return;
  if (count > buf->size) count = buf->size;
  buf->size -= count;
  if (buf->size > 0) std::memmove(buf->ptr, buf->ptr + count, static_cast<size_t>(buf->size));
  terminate(buf);
}

void vellix_strbuf_trim_end(vellix_strbuf *buf) {
  if (buf->size == 0) return;
  while (buf->size > 0 && ascii_is_space(buf->ptr[buf->size - 1])) buf->size--;
  buf->ptr[buf->size] = 0;
}

void vellix_strbuf_trim(vellix_strbuf *buf) {
  if (buf->size == 0) return;
  int32_t lead = 0;
  while (lead < buf->size && ascii_is_space(buf->ptr[lead])) lead++;
  vellix_strbuf_drop_front(buf, lead);
  vellix_strbuf_trim_end(buf);
}

// In place: the write index never passes the read index.
void vellix_strbuf_collapse_spaces(vellix_strbuf *buf) {
  unsigned char *p = buf->ptr;
  int32_t w = 0;
  bool in_space = false;
  for (int32_t r = 0; r < buf->size; r++) {
    if (!ascii_is_space(p[r])) {
      p[w++] = p[r];
      in_space = false;
    } else if (!in_space) {
      p[w++] = ' ';
      in_space = true;
    }
  }
  vellix_strbuf_truncate(buf, w);
}

void vellix_slice_trim(vellix_slice *slice) {
  while (slice->len > 0 && ascii_is_space(slice->data[0])) {
    slice->data++;
    slice->len--;
  }
  while (slice->len > 0 && ascii_is_space(slice->data[slice->len - 1])) slice->len--;
}

unsigned char *copy_bytes(vellix_mem *mem, const unsigned char *data, int32_t len) {
  if (len < 0) len = 0;
  auto *copy = static_cast<unsigned char *>(mem->realloc(nullptr, len + 1));
  if (len > 0) std::memcpy(copy, data, static_cast<size_t>(len));
  copy[len] = 0;
  return copy;
}

}  // namespace vellix
