// checked_mem.h: an allocator record that catches blocks freed through the wrong allocator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vellix.h"

namespace fuzz {

// Every block carries a header with a tag, so a block of this allocator freed
// with free() trips AddressSanitizer (the pointer is not one malloc gave out),
// and a malloc block freed here fails the tag test. The live count tells
// whether everything made through the record came back to it. The targets
// run one input at a time, so one process-wide count is enough.
struct checked_mem {
  static constexpr uint64_t TAG = 0x76656c6c69786d65;  // "vellixme"
  struct header {
    uint64_t tag;
    uint64_t size;
  };

  static long &live() {
    static long count = 0;
    return count;
  }

  [[noreturn]] static void fail(const char *what) {
    std::fprintf(stderr, "checked allocator: %s\n", what);
    std::abort();
  }

  static header *head_of(void *ptr) {
    header *h = static_cast<header *>(ptr) - 1;
    if (h->tag != TAG) fail("a block that this allocator did not make came back to it");
    return h;
  }

  static void *wrap(header *h, size_t size) {
    if (h == nullptr) fail("out of memory");
    h->tag = TAG;
    h->size = size;
    return h + 1;
  }

  static void *calloc_fn(int32_t count, int32_t size) {
    if (count < 0 || size < 0) fail("negative calloc arguments");
    size_t n = static_cast<size_t>(count) * static_cast<size_t>(size);
    live()++;
    return wrap(static_cast<header *>(std::calloc(1, sizeof(header) + n)), n);
  }

  static void *realloc_fn(void *ptr, int32_t size) {
    if (size < 0) fail("negative realloc size");
    if (ptr == nullptr) {
      live()++;
      return wrap(static_cast<header *>(std::malloc(sizeof(header) + size)), size);
    }
    header *h = head_of(ptr);
    h->tag = 0;
    return wrap(static_cast<header *>(std::realloc(h, sizeof(header) + size)), size);
  }

  static void free_fn(void *ptr) {
    if (ptr == nullptr) return;
    header *h = head_of(ptr);
    h->tag = 0;
    live()--;
    std::free(h);
  }

  static vellix_mem *record() {
    static vellix_mem mem = {calloc_fn, realloc_fn, free_fn};
    return &mem;
  }
};

}  // namespace fuzz
