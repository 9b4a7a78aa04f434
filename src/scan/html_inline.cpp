// html_inline.cpp: bodies of raw inline HTML comments, processing instructions, declarations and
// CDATA.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

static constexpr byte_set declaration_body_stop = stop_at(">");

// The comment text cannot hold "--", so the first "--" after the opening
// hyphen is the only possible close; everything is decided there.
int32_t match_html_comment(const unsigned char *text) {
  if (text[0] != '-') return 0;
  const unsigned char *body = text + 1;
  const unsigned char *p = body;
  while (!(p[0] == '-' && p[1] == '-')) {
    int32_t n = utf8_char_length(p);
    if (n == 0) return 0;
    p += n;
  }
  if (p[2] != '>') return 0;
  // A body ending in "-" would have put the first "--" one byte earlier.
  if (p > body && (body[0] == '>' || (body[0] == '-' && body[1] == '>'))) return 0;
  return distance(text, p) + 3;
}

// Each byte decides its item: "?" always takes the character after it, so the
// greedy walk is the only parse and its end is the longest match.
int32_t match_html_processing_instruction(const unsigned char *text) {
  const unsigned char *p = text;
  for (;;) {
    unsigned char c = *p;
    int32_t n;
    if (c == '?') {
      if (p[1] == '>') break;
      n = utf8_char_length(p + 1);
      if (n == 0) break;
      n++;
    } else {
      n = utf8_char_length(p);
      if (n == 0) break;
    }
    p += n;
  }
  return distance(text, p);
}

int32_t match_html_declaration(const unsigned char *text) {
  const unsigned char *p = skip_bytes(text, upper);
  if (p == text) return 0;
  const unsigned char *q = skip_bytes(p, whitespace);
  if (q == p) return 0;
  return distance(text, skip_utf8_until(q, declaration_body_stop));
}

// As with processing instructions the item at each position is forced: a "]"
// pairs with the next byte unless that is "]", and then the pair takes a
// third byte unless it is ">".
int32_t match_html_cdata(const unsigned char *text) {
  if (!starts_with_nocase(text, "cdata[")) return 0;
  const unsigned char *p = text + 6;
  for (;;) {
    int32_t n;
    if (p[0] != ']') {
      n = utf8_char_length(p);
    } else if (p[1] != ']') {
      n = utf8_char_length(p + 1);
      n = n ? n + 1 : 0;
    } else if (p[2] != '>') {
      n = utf8_char_length(p + 2);
      n = n ? n + 2 : 0;
    } else {
      break;
    }
    if (n == 0) break;
    p += n;
  }
  return distance(text, p);
}

}  // namespace vellix
