// utf8.cpp: UTF-8 decoding, encoding, repair and case folding; Unicode space and punctuation.
#include "foundation/utf8.h"

#include <array>

#include "foundation/chars.h"

namespace vellix {

namespace {

#include "foundation/case_fold_data.inc"
#include "foundation/punct_data.inc"

constexpr unsigned char replacement[3] = {0xEF, 0xBF, 0xBD};

inline void append_replacement(vellix_strbuf *buf) { vellix_strbuf_append(buf, replacement, 3); }

// The folding entry of c, or -1.
int32_t find_case_fold(int32_t c) {
  // The high bits of c pick a block of 256 code points, and the search then compares only the low
  // byte. For c = 0x0410 that is block 4 and low byte 0x10.
  int32_t block = c >> 8;
  if (block >= case_fold_blocks) return -1;
  // The next block's first index ends this block's half-open range, so case_fold_block_first needs
  // one entry more than there are blocks. An empty block gives lo == hi and falls through to -1.
  int32_t lo = case_fold_block_first[block], hi = case_fold_block_first[block + 1];
  unsigned low = static_cast<unsigned>(c & 0xFF);
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (case_fold_low[mid] < low)
      lo = mid + 1;
    else if (case_fold_low[mid] > low)
      hi = mid;
    else
      return mid;
  }
  return -1;
}

}  // namespace

int32_t utf8_decode_char(const unsigned char *text, int32_t len, int32_t *out) {
  *out = -1;
  // utf8_step requires at least one byte, so empty input has to be turned away first.
  if (len == 0) return -1;
  int32_t n = utf8_step(text, len < 0 ? INT32_MAX : len);
  if (n < 0) return -1;
  int32_t c;
  switch (n) {
    case 1:
      c = text[0];
      break;
    case 2:
      c = ((text[0] & 0x1F) << 6) | (text[1] & 0x3F);
      break;
    case 3:
      // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. No range check is needed here, because
      // utf8_step has already rejected overlong forms and surrogates.
      c = ((text[0] & 0x0F) << 12) | ((text[1] & 0x3F) << 6) | (text[2] & 0x3F);
      break;
    default:
      c = ((text[0] & 0x07) << 18) | ((text[1] & 0x3F) << 12) | ((text[2] & 0x3F) << 6) |
          (text[3] & 0x3F);
      break;
  }
  *out = c;
  return n;
}

// U+FFFE and U+FFFF get their ordinary three-byte forms: writing them as the
// lone bytes FE and FF would put ill-formed UTF-8 into the output.
void utf8_encode_char(int32_t c, vellix_strbuf *buf) {
  unsigned char b[4];
  int32_t n;
  if (c < 0x80) {
    b[0] = static_cast<unsigned char>(c);
    n = 1;
  } else if (c < 0x800) {
    // 0xE9 becomes C3 A9: the top bits 3 go into the lead byte, the low six bits 0x29 into the
    // continuation.
    b[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    b[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    b[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    n = 3;
  } else if (c < 0x110000) {
    b[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    b[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    n = 4;
  } else {
    append_replacement(buf);
    return;
  }
  vellix_strbuf_append(buf, b, n);
}

// Well-formed stretches are measured first and appended in one piece, so clean text costs a single
// append.
void utf8_check(vellix_strbuf *buf, const unsigned char *text, int32_t len) {
  int32_t i = 0;
  while (i < len) {
    int32_t start = i, step = 0;
    while (i < len) {
      unsigned char c = text[i];
      if (c != 0 && c < 0x80) {
        i++;
        continue;
      }
      // utf8_step would accept a NUL as a one-byte character, so it is given the ill-formed result
      // -1 here.
      step = c == 0 ? -1 : utf8_step(text + i, len - i);
      if (step < 0) break;
      i += step;
    }
    vellix_strbuf_append(buf, text + start, i - start);
    // Reaching the end means the inner loop ran out of text rather than stopping at a bad byte, so
    // no replacement is due.
    if (i >= len) break;
    append_replacement(buf);
    // For E2 82 41, step is -2: one U+FFFD stands for both bytes and copying resumes at 41.
    i += -step;  // step holds minus the length of the ill-formed part
  }
}

void utf8_case_fold(vellix_strbuf *buf, const unsigned char *text, int32_t len) {
  int32_t i = 0;
  while (i < len) {
    // ASCII runs, the common case in link labels, are lowered straight into
    // the buffer's storage.
    int32_t start = i;
    while (i < len && text[i] < 0x80) i++;
    if (i > start) {
      int32_t run = i - start;
      // The grow leaves capacity above size + run, which covers the terminator written after the
      // loop.
      vellix_strbuf_grow(buf, buf->size + run);
      unsigned char *dst = buf->ptr + buf->size;
      for (int32_t k = 0; k < run; k++) {
        unsigned char c = text[start + k];
        dst[k] = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
      }
      buf->size += run;
      buf->ptr[buf->size] = 0;
      // Without this exit, decoding zero remaining bytes would return -1 and add a stray U+FFFD.
      if (i >= len) break;
    }
    int32_t c;
    int32_t n = utf8_decode_char(text + i, len - i, &c);
    if (n < 0) {
      append_replacement(buf);
      // Only one byte is passed over, so E2 82 yields two U+FFFD here where utf8_check yields one.
      i++;
      continue;
    }
    int32_t k = find_case_fold(c);
    // A folding can be longer than one character, as with U+00DF to "ss", so its length is the
    // distance to the next offset.
    if (k >= 0)
      vellix_strbuf_append(buf, case_fold_bytes + case_fold_offset[k],
                           case_fold_offset[k + 1] - case_fold_offset[k]);
    else
      vellix_strbuf_append(buf, text + i, n);  // well-formed, so identical to re-encoding
    i += n;
  }
}

int utf8_is_space(int32_t c) {
  // Vertical tab (0x0B) does not count as space. A failed decode's -1 also lands in this branch
  // and gives 0.
  if (c < 0x80) return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

int utf8_is_punctuation(int32_t c) {
  if (c < 0x80) return ascii_is_punct(static_cast<unsigned char>(c));
  // Larger code points are answered without the binary search.
  if (c > punct_last) return 0;
  return in_code_point_ranges(punct_ranges, punct_range_count, static_cast<uint32_t>(c));
}

}  // namespace vellix
