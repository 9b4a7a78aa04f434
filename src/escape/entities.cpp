// entities.cpp: the named character reference table and the decoding of character references.
#include "escape/entities.h"

#include <cstring>

#include "foundation/chars.h"
#include "foundation/utf8.h"

namespace vellix {

constinit const vellix_entity entity_table[VELLIX_ENTITY_COUNT] = {
#include "escape/entity_data.inc"
};

namespace {

// The values stop growing here, so any run of digits is safe to accumulate.
constexpr int32_t code_point_ceiling = 0x110000;
constexpr int32_t max_decimal_digits = 7;
constexpr int32_t max_hex_digits = 6;

inline bool is_hex_digit(unsigned char c) {
  return ascii_is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// strncmp over the name's len bytes, except that a zero byte inside the name
// can never make a match: the exact-length test would otherwise have to read
// past the end of a shorter record name. *exact tells whether the record's
// name is exactly those len bytes.
int compare_name(const unsigned char *name, int32_t len, const char *record, bool *exact) {
  const auto *r = reinterpret_cast<const unsigned char *>(record);
  *exact = false;
  for (int32_t k = 0; k < len; k++) {
    if (name[k] != r[k]) return static_cast<int>(name[k]) - static_cast<int>(r[k]);
    if (r[k] == 0) return 0;
  }
  *exact = r[len] == 0;
  return 0;
}

int32_t decode_numeric(vellix_strbuf *buf, const unsigned char *s, int32_t n) {
  int32_t value = 0, i, digits;
  if (ascii_is_digit(s[1])) {
    for (i = 1; i < n && ascii_is_digit(s[i]); i++) {
      value = value * 10 + (s[i] - '0');
      if (value >= code_point_ceiling) value = code_point_ceiling;
    }
    digits = i - 1;
    if (digits > max_decimal_digits) return 0;
  } else if ((s[1] | 0x20) == 'x') {
    for (i = 2; i < n && is_hex_digit(s[i]); i++) {
      value = value * 16 + ((s[i] | 0x20) % 39 - 9);
      if (value >= code_point_ceiling) value = code_point_ceiling;
    }
    digits = i - 2;
    if (digits > max_hex_digits) return 0;
  } else {
    return 0;
  }
  if (digits < 1 || i >= n || s[i] != ';') return 0;
  if (value == 0 || value >= code_point_ceiling || (value >= 0xD800 && value <= 0xDFFF))
    value = 0xFFFD;
  utf8_encode_char(value, buf);
  return i + 1;
}

int32_t decode_named(vellix_strbuf *buf, const unsigned char *s, int32_t n) {
  int32_t limit = n < VELLIX_ENTITY_SPAN_MAX ? n : VELLIX_ENTITY_SPAN_MAX;
  if (limit < 3) return 0;
  int32_t i = 2;
  for (; i < limit; i++) {
    if (s[i] == ' ') return 0;
    if (s[i] == ';') break;
  }
  if (i >= limit) return 0;
  int32_t k = find_entity(s, i);
  if (k < 0) return 0;
  // The replacement ends at the first zero byte, or fills all 8.
  const unsigned char *bytes = entity_table[k].bytes;
  const void *end = std::memchr(bytes, 0, sizeof entity_table[k].bytes);
  int32_t len = end != nullptr
                    ? static_cast<int32_t>(static_cast<const unsigned char *>(end) - bytes)
                    : static_cast<int32_t>(sizeof entity_table[k].bytes);
  vellix_strbuf_append(buf, bytes, len);
  return i + 1;
}

}  // namespace

// A binary search from the middle record, at most 13 probes for the 2125
// names. A name that is a proper
// prefix of the probed record compares equal but is shorter, so it moves left,
// where shorter names sort.
int32_t find_entity(const unsigned char *name, int32_t len) {
  int32_t low = 0, high = VELLIX_ENTITY_COUNT - 1, p = (VELLIX_ENTITY_COUNT - 1) / 2;
  int32_t found = -1;
  for (;;) {
    bool exact;
    int c = compare_name(name, len, entity_table[p].name, &exact);
    if (c == 0 && exact) {
      found = p;
      break;
    }
    if (c <= 0 && p > low) {
      high = p - 1;
      int32_t next = p - (p - low) / 2;
      p = next == p ? p - 1 : next;
    } else if (c > 0 && p < high) {
      low = p + 1;
      int32_t next = p + (high - p) / 2;
      p = next == p ? p + 1 : next;
    } else {
      break;
    }
  }
  return found;
}

int32_t unescape_entity(vellix_strbuf *buf, const unsigned char *s, int32_t n) {
  if (n >= 3 && s[0] == '#') return decode_numeric(buf, s, n);
  return decode_named(buf, s, n);
}

int unescape_html(vellix_strbuf *buf, const unsigned char *text, int32_t len) {
  int32_t pos = 0;
  while (pos < len) {
    const void *amp = std::memchr(text + pos, '&', static_cast<size_t>(len - pos));
    int32_t i =
        amp != nullptr ? static_cast<int32_t>(static_cast<const unsigned char *>(amp) - text) : len;
    if (i > pos) {
      if (pos == 0) {
        // Nothing to decode: the caller keeps using its own bytes.
        if (i == len) return 0;
        // The decoded text is usually about as long as the source.
        vellix_strbuf_grow(buf, len);
      }
      vellix_strbuf_append(buf, text + pos, i - pos);
    }
    if (i == len) break;
    int32_t consumed = unescape_entity(buf, text + i + 1, len - i - 1);
    if (consumed == 0) vellix_strbuf_append_byte(buf, '&');
    pos = i + 1 + consumed;
  }
  return 1;
}

void unescape_html_or_copy(vellix_strbuf *buf, const unsigned char *text, int32_t len) {
  if (!unescape_html(buf, text, len)) vellix_strbuf_append(buf, text, len);
}

// Runs of bytes that decode to themselves are copied whole.
void unescape_html_and_punct(vellix_strbuf *buf, const unsigned char *text, int32_t len) {
  int32_t run = 0, i = 0;
  while (i < len) {
    unsigned char c = text[i];
    if (c == '\\' && i + 1 < len && ascii_is_punct(text[i + 1])) {
      vellix_strbuf_append(buf, text + run, i - run);
      run = i + 1;  // the escaped byte begins the next run
      i += 2;
    } else if (c == '&') {
      vellix_strbuf_append(buf, text + run, i - run);
      int32_t consumed = unescape_entity(buf, text + i + 1, len - i - 1);
      run = consumed > 0 ? i + 1 + consumed : i;
      i += 1 + consumed;
    } else {
      i++;
    }
  }
  vellix_strbuf_append(buf, text + run, len - run);
}

}  // namespace vellix
