// html_tag.cpp: open and closing HTML tags, shared by raw inline HTML and kind-7 blocks.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

static constexpr byte_set tag_name_rest = alnum | bytes_of("-");
static constexpr byte_set attribute_name_start = letter | bytes_of("_:");
static constexpr byte_set attribute_name_rest = alnum | bytes_of("_.:-");
static constexpr byte_set unquoted_value_stop = stop_at(" \t\n\v\f\r\"'=<>`");
static constexpr byte_set double_quoted_stop = stop_at("\"");
static constexpr byte_set single_quoted_stop = stop_at("'");

// End of the attribute value at p, or nullptr when there is none. An unquoted
// value is taken whole: a shorter one could only leave a "/" before the ">",
// which ends the tag at the same byte.
static const unsigned char *scan_attribute_value(const unsigned char *p) {
  if (*p == '"' || *p == '\'') {
    const unsigned char *q =
        skip_utf8_until(p + 1, *p == '"' ? double_quoted_stop : single_quoted_stop);
    return *q == *p ? q + 1 : nullptr;
  }
  const unsigned char *q = skip_utf8_until(p, unquoted_value_stop);
  return q > p ? q : nullptr;
}

// An open tag from the byte after its name; returns the end past ">" or nullptr.
// Whitespace after an attribute is read once: it either leads to "=", or
// separates the next attribute, or is the tag's trailing whitespace.
static const unsigned char *scan_open_tag_rest(const unsigned char *p) {
  const unsigned char *q = skip_bytes(p, whitespace);
  while (q > p && attribute_name_start[*q]) {
    p = skip_bytes(q + 1, attribute_name_rest);
    q = skip_bytes(p, whitespace);
    if (*q == '=') {
      p = scan_attribute_value(skip_bytes(q + 1, whitespace));
      if (p == nullptr) return nullptr;
      q = skip_bytes(p, whitespace);
    }
  }
  if (*q == '/') q++;
  return *q == '>' ? q + 1 : nullptr;
}

int32_t match_html_tag(const unsigned char *text) {
  const unsigned char *p = text;
  bool closing = *p == '/';
  if (closing) p++;
  if (!letter[*p]) return 0;
  p = skip_bytes(p + 1, tag_name_rest);
  if (closing) {
    p = skip_bytes(p, whitespace);
    return *p == '>' ? distance(text, p + 1) : 0;
  }
  const unsigned char *end = scan_open_tag_rest(p);
  return end ? distance(text, end) : 0;
}

}  // namespace vellix
