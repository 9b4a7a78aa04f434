// strbuf.h: the allocator helpers, the growable NUL-terminated byte buffer and byte slices.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/check.h"
#include "vellix.h"

namespace vellix {

// Largest capacity a buffer may ever request (2^30 - 1); larger requests abort.
inline constexpr int32_t VELLIX_STRBUF_MAX = 1073741823;
// Largest capacity a buffer ever has: the limit's content plus a terminator.
inline constexpr int32_t VELLIX_STRBUF_MAX_CAPACITY = VELLIX_STRBUF_MAX + 1;

// Growable byte buffer. Invariant: when capacity > 0, size < capacity and
// ptr[size] == 0; when capacity == 0, ptr is the shared one-byte empty string.
// capacity never exceeds VELLIX_STRBUF_MAX_CAPACITY, so a caller that finds
// too little room and calls vellix_strbuf_grow always gets room or the abort.
struct vellix_strbuf {
  vellix_mem *mem;
  unsigned char *ptr;
  int32_t capacity;
  int32_t size;
};

// The one shared empty string that unallocated buffers point at. Never freed,
// never written with anything but zero.
extern unsigned char vellix_strbuf_empty[1];

// Non-owning byte range. Slices given to the scanners always have one more
// writable byte just past their last byte.
struct vellix_slice {
  unsigned char *data;
  int32_t len;
};

void vellix_strbuf_init(vellix_strbuf *buf, vellix_mem *mem, int32_t initial_capacity);
void vellix_strbuf_grow(vellix_strbuf *buf, int32_t target_size);
void vellix_strbuf_release(vellix_strbuf *buf);
void vellix_strbuf_clear(vellix_strbuf *buf);
void vellix_strbuf_append_byte(vellix_strbuf *buf, int byte);
void vellix_strbuf_append(vellix_strbuf *buf, const unsigned char *data, int32_t len);
void vellix_strbuf_append_cstr(vellix_strbuf *buf, const char *cstr);
unsigned char *vellix_strbuf_take(vellix_strbuf *buf);
void vellix_strbuf_truncate(vellix_strbuf *buf, int32_t len);
void vellix_strbuf_drop_front(vellix_strbuf *buf, int32_t count);
void vellix_strbuf_trim_end(vellix_strbuf *buf);
void vellix_strbuf_trim(vellix_strbuf *buf);
void vellix_strbuf_collapse_spaces(vellix_strbuf *buf);

// Appends len bytes (none when len <= 0). The parsers and writers append into
// buffers they reuse, where the room is nearly always there already, so that
// case is a copy without a call; the rest is vellix_strbuf_append. The source
// must not lie inside the buffer.
inline void strbuf_put(vellix_strbuf *buf, const void *data, int32_t len) {
  if (len <= 0) return;
  VELLIX_ASSERT(reinterpret_cast<uintptr_t>(data) + static_cast<uint32_t>(len) <=
                    reinterpret_cast<uintptr_t>(buf->ptr) ||
                reinterpret_cast<uintptr_t>(data) >=
                    reinterpret_cast<uintptr_t>(buf->ptr) + static_cast<uint32_t>(buf->capacity));
  if (buf->capacity - buf->size > len) {
    std::memcpy(buf->ptr + buf->size, data, static_cast<size_t>(len));
    buf->size += len;
    buf->ptr[buf->size] = 0;
    return;
  }
  vellix_strbuf_append(buf, static_cast<const unsigned char *>(data), len);
}

// Makes room for more bytes and the terminator after them with one check,
// for a caller that then copies in place. A size past any buffer's reaches
// the size limit's abort through the grow.
inline void strbuf_room(vellix_strbuf *buf, int32_t more) {
  int64_t need = static_cast<int64_t>(buf->size) + more;
  if (need >= buf->capacity)
    vellix_strbuf_grow(
        buf, need > VELLIX_STRBUF_MAX ? VELLIX_STRBUF_MAX + 1 : static_cast<int32_t>(need));
}

// A buffer initialised empty with the given allocator (no allocation).
inline vellix_strbuf strbuf_with(vellix_mem *mem) { return {mem, vellix_strbuf_empty, 0, 0}; }

// Trims leading, then trailing, whitespace (ascii_is_space) off the slice in place.
void vellix_slice_trim(vellix_slice *slice);

// Owned copy of len bytes plus a terminator, from the allocator's realloc slot
// with a NULL pointer (how node strings are made).
unsigned char *copy_bytes(vellix_mem *mem, const unsigned char *data, int32_t len);

}  // namespace vellix
