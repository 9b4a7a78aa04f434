// mem.cpp: the default allocator record, which ends the process instead of returning NULL.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vellix.h"

namespace vellix {

namespace {

// Callers never test allocation results, so running out of memory has to stop
// here, loudly, before a NULL can travel anywhere.
[[noreturn]] void out_of_memory(const char *message) {
  std::fwrite(message, 1, std::strlen(message), stderr);
  std::abort();
}

void *checked_calloc(int32_t count, int32_t size) {
  void *p = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
  if (p == nullptr) out_of_memory("[vellix] calloc returned null pointer, aborting\n");
  return p;
}

void *checked_realloc(void *ptr, int32_t size) {
  void *p = std::realloc(ptr, static_cast<size_t>(size));
  if (p == nullptr) out_of_memory("[vellix] realloc returned null pointer, aborting\n");
  return p;
}

void plain_free(void *ptr) { std::free(ptr); }

// Shared by every caller and never written after static initialisation.
vellix_mem default_mem = {checked_calloc, checked_realloc, plain_free};

}  // namespace

}  // namespace vellix

extern "C" VELLIX_EXPORT vellix_mem *vellix_get_default_mem_allocator(void) {
  return &vellix::default_mem;
}
