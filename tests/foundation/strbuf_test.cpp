// strbuf_test.cpp: buffer growth, the editing operations, slices and freeing.
#include "foundation/strbuf.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "counting_mem.h"

using namespace vellix;

namespace {

// Uses size, so zero bytes in the text are kept. It also works on a buffer without storage, whose
// ptr is vellix_strbuf_empty and not null.
std::string contents(const vellix_strbuf &b) {
  return std::string(reinterpret_cast<const char *>(b.ptr), static_cast<size_t>(b.size));
}

// Checks the terminator invariant along with the contents.
void expect_contents(const vellix_strbuf &b, const std::string &want) {
  EXPECT_EQ(contents(b), want);
  // A buffer is in one of two states: with its own block, where size stays below capacity to leave
  // room for the zero at ptr[size], or without one, where ptr is the shared empty string and size
  // is 0.
  if (b.capacity > 0) {
    EXPECT_LT(b.size, b.capacity);
    EXPECT_EQ(b.ptr[b.size], 0);
  } else {
    EXPECT_EQ(b.ptr, vellix_strbuf_empty);
    EXPECT_EQ(b.size, 0);
  }
}

// The caller owns the block of the returned buffer and has to release it. For an empty s nothing
// is appended, so the buffer stays without storage.
vellix_strbuf holding(const std::string &s) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  vellix_strbuf_append(&b, reinterpret_cast<const unsigned char *>(s.data()),
                       static_cast<int32_t>(s.size()));
  return b;
}

const unsigned char *bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

}  // namespace

TEST(Strbuf, DefaultAllocatorIsOneSharedRecord) {
  vellix_mem *mem = vellix_get_default_mem_allocator();
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem, vellix_get_default_mem_allocator());
  void *p = mem->calloc(4, 4);
  for (int i = 0; i < 16; i++) EXPECT_EQ(static_cast<unsigned char *>(p)[i], 0);
  // The old pointer is overwritten without a null check, since this allocator aborts on failure,
  // as the last test of this file shows.
  p = mem->realloc(p, 64);
  mem->free(p);
}

// The capacities fit the target plus half of it plus one, rounded up to a multiple of 8: 7 gives 7
// + 3 + 1 = 11, so 16, and 256 gives 385, so 392. Zero and negative sizes allocate nothing.
TEST(Strbuf, InitialCapacityFollowsTheGrowthRule) {
  struct Case {
    int32_t initial, capacity;
  } cases[] = {{0, 0}, {-3, 0}, {1, 8}, {7, 16}, {256, 392}, {1000, 1504}};
  for (const Case &c : cases) {
    vellix_test::reset_counts();
    vellix_strbuf b;
    vellix_strbuf_init(&b, vellix_test::counting_mem(), c.initial);
    EXPECT_EQ(b.capacity, c.capacity) << c.initial;
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(vellix_test::stats().calls, c.capacity > 0 ? 1 : 0);
    vellix_strbuf_release(&b);
    EXPECT_EQ(vellix_test::stats().live, 0);
  }
}

TEST(Strbuf, GrowReallocatesOnlyWhenTargetReachesCapacity) {
  vellix_test::reset_counts();
  vellix_strbuf b;
  vellix_strbuf_init(&b, vellix_test::counting_mem(), 0);
  // Unlike an initial size of 0, growing to 0 does allocate: the target has reached the capacity
  // of 0, and the terminator needs a byte.
  vellix_strbuf_grow(&b, 0);
  EXPECT_EQ(b.capacity, 8);
  vellix_strbuf_grow(&b, 7);
  EXPECT_EQ(b.capacity, 8);
  // The first allocation does not count as a reallocation.
  EXPECT_EQ(vellix_test::stats().reallocs, 0);
  vellix_strbuf_grow(&b, 8);  // equal: the terminator needs one more byte
  EXPECT_EQ(b.capacity, 16);
  EXPECT_EQ(vellix_test::stats().reallocs, 1);
  vellix_strbuf_append(&b, bytes("abcdefghij"), 10);
  vellix_strbuf_grow(&b, 100);
  // 100 + 50 + 1 = 151, rounded up to 152.
  EXPECT_EQ(b.capacity, 152);
  expect_contents(b, "abcdefghij");
  vellix_strbuf_release(&b);
  EXPECT_EQ(vellix_test::stats().live, 0);
}

TEST(Strbuf, AppendsKeepContentsAndTerminator) {
  vellix_strbuf b = holding("");
  vellix_strbuf_append(&b, bytes("x"), 0);
  vellix_strbuf_append(&b, bytes("x"), -1);
  vellix_strbuf_append_cstr(&b, "");
  EXPECT_EQ(b.capacity, 0);  // nothing appended, nothing allocated
  std::string want;
  // Each round adds five bytes, 1500 in all, so the buffer grows several times between appends.
  // The zero byte in "\0z" shows that length, not a terminator, decides how much is appended.
  for (int i = 0; i < 300; i++) {
    vellix_strbuf_append_byte(&b, 'a' + i % 26);
    vellix_strbuf_append_cstr(&b, "<>");
    vellix_strbuf_append(&b, bytes("\0z"), 2);
    want += static_cast<char>('a' + i % 26);
    want += "<>";
    want += std::string("\0z", 2);
  }
  expect_contents(b, want);
  vellix_strbuf_release(&b);
  // A released buffer is a valid empty one again, not a dangling one.
  expect_contents(b, "");
}

TEST(Strbuf, TakeHandsOverStorage) {
  vellix_test::reset_counts();
  vellix_mem *mem = vellix_test::counting_mem();
  vellix_strbuf b = strbuf_with(mem);

  // Taking from a buffer without storage must give a block of its own holding just the terminator,
  // because the caller will free it and the shared empty string must not be freed.
  unsigned char *empty = vellix_strbuf_take(&b);
  ASSERT_NE(empty, vellix_strbuf_empty);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(b.capacity, 0);
  mem->free(empty);

  vellix_strbuf_append_cstr(&b, "abc");
  unsigned char *owned = vellix_strbuf_take(&b);
  EXPECT_STREQ(reinterpret_cast<char *>(owned), "abc");
  expect_contents(b, "");
  // The buffer is used again while the taken block is still alive; freeing that block afterwards
  // shows that the two share nothing.
  vellix_strbuf_append_cstr(&b, "again");
  expect_contents(b, "again");
  mem->free(owned);
  vellix_strbuf_release(&b);
  EXPECT_EQ(vellix_test::stats().live, 0);
}

TEST(Strbuf, ReleaseOfNullOrUnallocatedFreesNothing) {
  vellix_test::reset_counts();
  vellix_strbuf_release(nullptr);
  vellix_strbuf b = strbuf_with(vellix_test::counting_mem());
  vellix_strbuf_release(&b);
  // These calls run on a buffer whose ptr is the shared empty string, so writing a terminator
  // through it would touch memory that every empty buffer uses. The check of vellix_strbuf_empty
  // below watches for that.
  vellix_strbuf_clear(&b);
  vellix_strbuf_truncate(&b, 3);
  vellix_strbuf_drop_front(&b, 3);
  vellix_strbuf_trim(&b);
  vellix_strbuf_collapse_spaces(&b);
  EXPECT_EQ(vellix_test::stats().calls, 0);
  EXPECT_EQ(vellix_strbuf_empty[0], 0);
  expect_contents(b, "");
}

// Counts out of range are clamped: a negative one truncates to nothing but drops nothing, and one
// beyond the size truncates nothing but drops everything.
TEST(Strbuf, TruncateAndDropFront) {
  struct Case {
    const char *op;
    int32_t n;
    const char *want;
  } cases[] = {
      {"truncate", -5, ""},      {"truncate", 0, ""},       {"truncate", 3, "abc"},
      {"truncate", 6, "abcdef"}, {"truncate", 9, "abcdef"}, {"drop", -1, "abcdef"},
      {"drop", 0, "abcdef"},     {"drop", 2, "cdef"},       {"drop", 6, ""},
      {"drop", 100, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.n));
    vellix_strbuf b = holding("abcdef");
    if (std::string(c.op) == "truncate")
      vellix_strbuf_truncate(&b, c.n);
    else
      vellix_strbuf_drop_front(&b, c.n);
    expect_contents(b, c.want);
    vellix_strbuf_release(&b);
  }
}

// Trimming removes whitespace at the ends, while collapsing turns each run into one space and
// keeps it at the ends too: "  a \t\n b  " becomes " a b ".
TEST(Strbuf, TextRewrites) {
  using op = void (*)(vellix_strbuf *);
  struct Case {
    op fn;
    std::string in, want;
  } cases[] = {
      {vellix_strbuf_trim, "  a b \n", "a b"},
      {vellix_strbuf_trim, "   ", ""},
      {vellix_strbuf_trim, "\v\fx\r", "x"},
      {vellix_strbuf_trim, "x", "x"},
      {vellix_strbuf_trim_end, " a \t\n", " a"},
      {vellix_strbuf_trim_end, " \t", ""},
      {vellix_strbuf_collapse_spaces, "  a \t\n b  ", " a b "},
      {vellix_strbuf_collapse_spaces, "a\vb\fc", "a b c"},
      {vellix_strbuf_collapse_spaces, "\xC2\xA0", "\xC2\xA0"},  // only ASCII whitespace
      {vellix_strbuf_collapse_spaces, "abc", "abc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    vellix_strbuf b = holding(c.in);
    c.fn(&b);
    expect_contents(b, c.want);
    vellix_strbuf_release(&b);
  }
}

TEST(Strbuf, SliceTrim) {
  struct Case {
    // skip is how far data must have moved and len what is left. For "\n\n" that is 2 and 0: a
    // slice of spaces alone ends up empty at its end, not at its start.
    const char *in;
    int32_t skip, len;
  } cases[] = {{"  ab c \t", 2, 4}, {"\n\n", 2, 0}, {"", 0, 0}, {"x", 0, 1}, {"\vx\f", 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    // The cast only fits the field's type. The text is a string literal, so trimming has to move
    // the pointer and the length without writing.
    unsigned char *data = reinterpret_cast<unsigned char *>(const_cast<char *>(c.in));
    vellix_slice s = {data, static_cast<int32_t>(strlen(c.in))};
    vellix_slice_trim(&s);
    EXPECT_EQ(s.data, data + c.skip);
    EXPECT_EQ(s.len, c.len);
  }
}

TEST(Strbuf, CopyBytesIsTerminated) {
  vellix_test::reset_counts();
  vellix_mem *mem = vellix_test::counting_mem();
  unsigned char *a = copy_bytes(mem, bytes("ab\0c"), 4);
  // Compares five bytes for a copy of four: the zero inside is data, the last one is the added
  // terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(a), 5), std::string("ab\0c\0", 5));
  // A null source is accepted with length 0 and still gives a block that has to be freed.
  unsigned char *e = copy_bytes(mem, nullptr, 0);
  EXPECT_EQ(e[0], 0);
  mem->free(a);
  mem->free(e);
  EXPECT_EQ(vellix_test::stats().live, 0);
}

// Exercises every operation that allocates on one buffer and checks that the
// allocator sees each block returned.
TEST(Strbuf, EveryBlockIsFreed) {
  vellix_test::reset_counts();
  vellix_mem *mem = vellix_test::counting_mem();
  vellix_strbuf b;
  vellix_strbuf_init(&b, mem, 16);
  // 9000 bytes against an initial request of 16 force repeated growth, which the check on reallocs
  // below confirms.
  for (int i = 0; i < 1000; i++) vellix_strbuf_append_cstr(&b, " \\* word\t");
  vellix_strbuf_collapse_spaces(&b);
  vellix_strbuf_trim(&b);
  vellix_strbuf_drop_front(&b, 10);
  vellix_strbuf_truncate(&b, 5);
  mem->free(vellix_strbuf_take(&b));
  vellix_strbuf_grow(&b, 4000);
  vellix_strbuf_append_byte(&b, 'x');
  vellix_strbuf_release(&b);
  // After the release there is no block, so this take allocates a new one, which must be freed as
  // well.
  mem->free(vellix_strbuf_take(&b));
  EXPECT_GT(vellix_test::stats().reallocs, 0);
  EXPECT_EQ(vellix_test::stats().live, 0);
}

TEST(StrbufDeathTest, OversizedRequestAborts) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  // One more than the limit, 2^30 - 1. The statement of EXPECT_DEATH runs in a child process, so b
  // stays usable here.
  EXPECT_DEATH(vellix_strbuf_grow(&b, 1073741824),
               "\\[vellix\\] vellix_strbuf_grow requests buffer with size > 1073741823, aborting");
  EXPECT_DEATH(vellix_strbuf_grow(&b, INT32_MAX), "size > 1073741823");
  // An append whose end would pass the limit must abort, not wrap around.
  vellix_strbuf_append_cstr(&b, "abc");
  // The end would be 3 + INT32_MAX, beyond what an int32_t holds. The source is far shorter than
  // the stated length, so the abort must come before any byte is read.
  EXPECT_DEATH(vellix_strbuf_append(&b, b.ptr, INT32_MAX), "size > 1073741823");
  vellix_strbuf_release(&b);
}

namespace {

// An allocator over address space reserved once and committed only where
// written: each block ends exactly where an inaccessible page begins, so a
// write one byte past a block faults instead of landing in memory that
// happens to be mapped. This lets a test take a buffer to its size limit
// without a gigabyte of real memory (the sanitizers' allocators would refuse
// or commit it) while still catching the overflow the limit must prevent.
struct edge_arena {
  static constexpr size_t span = size_t{2} << 30;  // above any capacity growth can ask for
  unsigned char *base = nullptr;
  unsigned char *block = nullptr;
  size_t block_len = 0;
  // The highest request so far, never reset, so it covers all tests that use the arena.
  size_t largest_request = 0;
};

edge_arena &arena() {
  static edge_arena a = [] {
    edge_arena made;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One page more than the span: the extra page is made inaccessible below and stands right
    // behind every block.
    void *p = mmap(nullptr, edge_arena::span + page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) std::abort();
    made.base = static_cast<unsigned char *>(p);
    if (mprotect(made.base + edge_arena::span, page, PROT_NONE) != 0) std::abort();
    return made;
  }();
  return a;
}

// One live block at a time, which is all a single buffer needs.
void *edge_realloc(void *old, int32_t size) {
  edge_arena &a = arena();
  size_t n = static_cast<size_t>(size);
  a.largest_request = std::max(a.largest_request, n);
  if (n > edge_arena::span) std::abort();
  // The block is placed from the end backwards, so its last byte touches the inaccessible page
  // whatever its size.
  unsigned char *fresh = a.base + edge_arena::span - n;
  // Blocks all end at the same address, so old and new ones overlap: growing from 8 to 16 bytes
  // moves the contents 8 bytes down. That needs memmove, and at most the smaller of the two
  // lengths is copied.
  if (old != nullptr) std::memmove(fresh, old, std::min(a.block_len, n));
  a.block = fresh;
  a.block_len = n;
  return fresh;
}

void *edge_calloc(int32_t count, int32_t size) {
  void *p = edge_realloc(nullptr, count * size);
  // Needed because the pages are reused and may hold bytes of an earlier block.
  std::memset(p, 0, static_cast<size_t>(count) * static_cast<size_t>(size));
  return p;
}

// Nothing to give back, since the next block simply takes the same place. This is why the tests
// below may leave their buffers unreleased.
void edge_free(void *) {}

vellix_mem *edge_mem() {
  static vellix_mem mem = {edge_calloc, edge_realloc, edge_free};
  return &mem;
}

}  // namespace

// The limit must bound the capacity itself: 1.5x growth from a request near
// the limit once gave a capacity above it, after which a request past the
// limit neither grew nor aborted and the append wrote past the block.
TEST(Strbuf, CapacityNeverPassesTheLimit) {
  // The first target is 715827882: with half of it and one added it comes to 1073741824, exactly
  // the highest capacity allowed. The others would pass that, so their growth has to be capped.
  const int32_t targets[] = {VELLIX_STRBUF_MAX / 3 * 2, 900000000, VELLIX_STRBUF_MAX - 1,
                             VELLIX_STRBUF_MAX};
  for (int32_t target : targets) {
    vellix_strbuf b = strbuf_with(edge_mem());
    vellix_strbuf_grow(&b, target);
    EXPECT_GT(b.capacity, target);
    // The capacity may be one above the limit, because the limit counts text and the terminator
    // needs its own byte.
    EXPECT_LE(b.capacity, VELLIX_STRBUF_MAX + 1) << target;
    EXPECT_LE(arena().largest_request, static_cast<size_t>(VELLIX_STRBUF_MAX) + 1) << target;
  }
}

TEST(StrbufDeathTest, FillingToTheLimitAbortsInsteadOfWritingPastTheBlock) {
  const char *message =
      "\\[vellix\\] vellix_strbuf_grow requests buffer with size > 1073741823, aborting";
  vellix_strbuf b = strbuf_with(edge_mem());
  vellix_strbuf_grow(&b, 900000000);
  // Pretend the buffer is full up to its last byte; only the bytes written
  // below are ever touched.
  b.size = b.capacity - 1;
  b.ptr[b.size] = 0;
  const unsigned char two[2] = {'a', 'b'};
  // Each append runs in a child process, so all three start from the same full buffer.
  EXPECT_DEATH(vellix_strbuf_append_byte(&b, 'x'), message);
  EXPECT_DEATH(vellix_strbuf_append(&b, two, 2), message);
  EXPECT_DEATH(vellix_strbuf_append_cstr(&b, "ab"), message);
  // The last byte the limit allows still fits.
  b.size = VELLIX_STRBUF_MAX - 1;
  b.ptr[b.size] = 0;
  // The size goes from 1073741822 to 1073741823 without growth, and the terminator takes the last
  // byte of the block, next to the inaccessible page.
  vellix_strbuf_append_byte(&b, 'x');
  EXPECT_EQ(b.size, VELLIX_STRBUF_MAX);
  EXPECT_EQ(b.ptr[b.size - 1], 'x');
  EXPECT_EQ(b.ptr[b.size], 0);
  EXPECT_DEATH(vellix_strbuf_append_byte(&b, 'y'), message);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above. Clang is asked through __has_feature, in a nested #if
// because a preprocessor without it could not parse the call.
#define VELLIX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLIX_TEST_ASAN 1
#endif
#endif

TEST(StrbufDeathTest, DefaultAllocatorAbortsInsteadOfReturningNull) {
#ifdef VELLIX_TEST_ASAN
  GTEST_SKIP() << "the sanitizer's allocator reports impossible sizes itself";
#else
  vellix_mem *mem = vellix_get_default_mem_allocator();
  EXPECT_DEATH(mem->calloc(INT32_MAX, INT32_MAX),
               "^\\[vellix\\] calloc returned null pointer, aborting\n$");
  // Converted to size_t, -1 becomes the largest possible size, which no heap can provide.
  EXPECT_DEATH(mem->realloc(nullptr, -1),
               "^\\[vellix\\] realloc returned null pointer, aborting\n$");
#endif
}
