// anchor.cpp: which characters anchor names keep, and their lower case.
#include "foundation/anchor.h"

#include <array>

#include "foundation/utf8.h"

namespace vellix {

namespace {

#include "foundation/anchor_data.inc"

// The anchor byte of each ASCII character, 0 for one that is dropped.
constexpr std::array<unsigned char, 128> ascii_anchor = [] {
  std::array<unsigned char, 128> t{};
  for (unsigned c = '0'; c <= '9'; c++) t[c] = static_cast<unsigned char>(c);
  for (unsigned c = 'a'; c <= 'z'; c++) t[c] = static_cast<unsigned char>(c);
  for (unsigned c = 'A'; c <= 'Z'; c++) t[c] = static_cast<unsigned char>(c + 32);
  t['_'] = '_';
  t['-'] = '-';
  t[' '] = '-';
  return t;
}();

bool is_word(uint32_t c) {
  return in_code_point_ranges(anchor_word_ranges, anchor_word_range_count, c);
}

// Only for word characters, which are all the table lists.
uint32_t lower_of(uint32_t c) {
  int32_t lo = 0, hi = anchor_lower_run_count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const anchor_lower_run &r = anchor_lower_runs[mid];
    if (r.last < c)
      lo = mid + 1;
    else if (r.first > c)
      hi = mid;
    else
      return (c - r.first) % r.stride == 0
                 ? static_cast<uint32_t>(static_cast<int32_t>(c) + r.delta)
                 : c;
  }
  return c;
}

}  // namespace

void anchor_append_char(vellix_strbuf *buf, int32_t c) {
  if (c < 0) return;
  if (c < 0x80) {
    if (unsigned char b = ascii_anchor[static_cast<unsigned>(c)]) vellix_strbuf_append_byte(buf, b);
    return;
  }
  uint32_t u = static_cast<uint32_t>(c);
  if (!is_word(u)) return;
  if (u == 0x0130) {  // the one lower case of two code points: "i" and a combining dot
    vellix_strbuf_append_byte(buf, 'i');
    utf8_encode_char(0x0307, buf);
    return;
  }
  utf8_encode_char(static_cast<int32_t>(lower_of(u)), buf);
}

void anchor_append_text(vellix_strbuf *buf, const unsigned char *text, int32_t len) {
  for (int32_t i = 0; i < len;) {
    int32_t c;
    int32_t n = utf8_decode_char(text + i, len - i, &c);
    if (n <= 0) {
      i++;
      continue;
    }
    anchor_append_char(buf, c);
    i += n;
  }
}

}  // namespace vellix
