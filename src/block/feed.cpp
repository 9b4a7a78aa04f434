// feed.cpp: cutting fed text into lines, and the one-call parsing entry points.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/cpu.h"
#if VELLIX_WIDE_SCANS
#include <immintrin.h>
#endif

#include "block/line_ops.h"
#include "block/parser.h"
#include "foundation/bytesets.h"

namespace vellix {

namespace {

// Bytes that end the run of ordinary line bytes: NUL, LF and CR.
constexpr byte_set line_stop = bytes_of({"\n\r\0", 3});

// Word-at-a-time form of the line_stop scan: eight bytes are tested with a
// few arithmetic operations instead of eight table loads.
constexpr uint64_t ones = 0x0101010101010101u;
constexpr uint64_t highs = 0x8080808080808080u;

// Marks the zero bytes of w in their high bits. A false mark can only follow
// a true one in a higher byte (the borrow runs upwards), so the lowest mark
// is always a true zero.
inline uint64_t zero_bytes(uint64_t w) { return (w - ones) & ~w & highs; }

// Nonzero exactly when some byte of w is below n (n at most 128).
inline uint64_t any_byte_below(uint64_t w, uint64_t n) { return (w - ones * n) & ~w & highs; }

inline const unsigned char *find_line_stop(const unsigned char *q, const unsigned char *end) {
#if defined(__SSE2__)
  // Every x86-64 processor has SSE2: sixteen bytes per step. The three stop
  // bytes are all below 14, so one unsigned minimum finds the bytes that may
  // be one. The first of them nearly always is; when it is not (a tab, say)
  // the step compares the three exactly. The word loop below takes the tail.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
  const __m128i thirteen = _mm_set1_epi8(13);
  while (end - q >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
    if (unsigned low = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, thirteen), v)))) {
      const unsigned char *first = q + std::countr_zero(low);
      if (line_stop[*first]) return first;
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                 _mm_cmpeq_epi8(v, nul));
      if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
        return q + std::countr_zero(mask);
    }
    q += 16;
  }
#endif
  while (end - q >= 8) {
    uint64_t w;
    std::memcpy(&w, q, 8);
    // All three stop bytes are below 14, so words of text pass on one test;
    // only words with a control byte (a tab, say) look closer.
    if (any_byte_below(w, 14)) {
      uint64_t hits = zero_bytes(w) | zero_bytes(w ^ (ones * '\n')) | zero_bytes(w ^ (ones * '\r'));
      if (hits) {
        // The lowest mark is the first byte in memory on a little-endian
        // machine; elsewhere the byte loop below finds it.
        if constexpr (std::endian::native == std::endian::little)
          return q + (std::countr_zero(hits) >> 3);
        break;
      }
    }
    q += 8;
  }
  while (q < end && !line_stop[*q]) q++;
  return q;
}

#if VELLIX_WIDE_SCANS
// find_line_stop thirty-two bytes per step, for processors with AVX2: most
// lines then end in their first step. The baseline takes the tail.
[[gnu::target("avx2")]] inline const unsigned char *find_line_stop_wide(const unsigned char *q,
                                                                        const unsigned char *end) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  const __m256i nul = _mm256_setzero_si256(), thirteen = _mm256_set1_epi8(13);
  while (end - q >= 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
    if (unsigned low = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, thirteen), v)))) {
      const unsigned char *first = q + std::countr_zero(low);
      if (line_stop[*first]) return first;
      __m256i hit =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr)),
                          _mm256_cmpeq_epi8(v, nul));
      if (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
        return q + std::countr_zero(mask);
    }
    q += 32;
  }
  return find_line_stop(q, end);
}
#endif

constexpr unsigned char replacement_char[3] = {0xEF, 0xBF, 0xBD};
constexpr unsigned char byte_order_mark[3] = {0xEF, 0xBB, 0xBF};
constexpr size_t FILE_BLOCK = 4096;

// Lines longer than a buffer may ever be still have to reach the buffer's
// size check, which aborts; the clamp only keeps the length from wrapping.
inline int32_t clamp_len(size_t n) {
  return n > static_cast<size_t>(VELLIX_STRBUF_MAX) ? VELLIX_STRBUF_MAX + 1
                                                    : static_cast<int32_t>(n);
}

// A byte order mark is dropped only at the very start of the input, and the
// input may be cut anywhere, even inside the mark. Until three bytes have been
// seen, the ones that match so far wait in partial_line: none of them is a
// line stop, so if the mark fails they are simply the start of the first line.
// Returns where the piece's line text begins.
const unsigned char *skip_byte_order_mark(vellix_parser *parser, const unsigned char *p,
                                          const unsigned char *end, bool final) {
  vellix_strbuf *held = &parser->partial_line;
  VELLIX_ASSERT(held->size < 3);
  while (p < end && held->size < 3 && *p == byte_order_mark[held->size])
    vellix_strbuf_append_byte(held, *p++);
  if (held->size == 3) {
    vellix_strbuf_clear(held);
    parser->start_decided = true;
  } else if (p < end || final) {
    parser->start_decided = true;
  }
  return p;
}

// Cuts [p, end) into lines with the given stop finder; see feed_bytes.
template <class Finder>
[[gnu::always_inline]] inline void split_lines(vellix_parser *parser, const unsigned char *p,
                                               const unsigned char *end, bool final, Finder find) {
  vellix_strbuf *partial = &parser->partial_line;
  while (p < end) {
    const unsigned char *q = find(p, end);
    // The commonest case first: a whole line in the piece, ended by LF.
    if (q < end && *q == '\n' && partial->size == 0) {
      int32_t len = clamp_len(static_cast<size_t>(q - p));
      if (!take_line_at_document_level(parser, p, len)) process_line(parser, p, len);
      p = q + 1;
      continue;
    }
    if (q == end && !final) {
      vellix_strbuf_append(partial, p, clamp_len(static_cast<size_t>(end - p)));
      return;
    }
    if (q < end && *q == 0) {
      vellix_strbuf_append(partial, p, clamp_len(static_cast<size_t>(q - p)));
      vellix_strbuf_append(partial, replacement_char, 3);
      p = q + 1;
      continue;
    }
    if (partial->size > 0) {
      vellix_strbuf_append(partial, p, clamp_len(static_cast<size_t>(q - p)));
      process_line(parser, partial->ptr, partial->size);
      vellix_strbuf_clear(partial);
    } else {
      process_line(parser, p, clamp_len(static_cast<size_t>(q - p)));
    }
    if (q == end) return;
    if (*q == '\r') {
      if (++q == end) {
        parser->pending_cr = true;
        return;
      }
    }
    if (*q == '\n') q++;
    p = q;
  }
}

#if VELLIX_WIDE_SCANS
[[gnu::target("avx2")]] void split_lines_wide(vellix_parser *parser, const unsigned char *p,
                                              const unsigned char *end, bool final) {
  split_lines(parser, p, end, final, find_line_stop_wide);
}
#endif

}  // namespace

void feed_bytes(vellix_parser *parser, const unsigned char *bytes, size_t len, bool final) {
  uint64_t total = static_cast<uint64_t>(parser->bytes_fed) + len;
  parser->bytes_fed = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
  // An empty piece must not forget a CR that ended the previous one, or the
  // LF of a CR LF pair would end a second line.
  if (len == 0) return;

  const unsigned char *p = bytes;
  const unsigned char *end = bytes + len;
  if (!parser->start_decided) {
    p = skip_byte_order_mark(parser, p, end, final);
    if (!parser->start_decided) return;
  } else if (parser->pending_cr && p[0] == '\n') {
    p++;  // the LF half of a CR LF pair split between two pieces
  }
  parser->pending_cr = false;

  if (p == end) return;
#if VELLIX_WIDE_SCANS
  if (wide_scans_available()) {
    split_lines_wide(parser, p, end, final);
    return;
  }
#endif
  split_lines(parser, p, end, final, find_line_stop);
}

}  // namespace vellix

using namespace vellix;

extern "C" {

// Feeding a finished parser would reopen nothing: its tree is the caller's.
// A NULL buffer holds no bytes, whatever length comes with it.
void vellix_parser_feed(vellix_parser *parser, const char *buffer, size_t len) {
  if (parser == nullptr || parser->finished || buffer == nullptr) return;
  feed_bytes(parser, reinterpret_cast<const unsigned char *>(buffer), len, false);
}

vellix_node *vellix_parse_document(const char *buffer, size_t len, int options) {
  vellix_parser *parser = vellix_parser_new(options);
  if (buffer) feed_whole_input(parser, reinterpret_cast<const unsigned char *>(buffer), len);
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  return doc;
}

// A read error ends the input like the end of the stream does: the result
// cannot say more, so callers that care check ferror themselves. A NULL
// stream is an empty one.
vellix_node *vellix_parse_file(FILE *f, int options) {
  unsigned char block[FILE_BLOCK];
  vellix_parser *parser = vellix_parser_new(options);
  size_t n = FILE_BLOCK;
  while (f && n == FILE_BLOCK) {
    n = std::fread(block, 1, FILE_BLOCK, f);
    if (n == 0) break;
    feed_bytes(parser, block, n, n < FILE_BLOCK);
  }
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  return doc;
}

}  // extern "C"
