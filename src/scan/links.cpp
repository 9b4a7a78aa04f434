// links.cpp: link titles and runs of whitespace between the parts of a link.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

// Escapes are read from left to right, so a backslash escapes the byte after
// it only when it is not itself escaped: in 'x\\' the closer closes. A
// closer that is escaped may still end the title when no longer match exists
// (the lone backslash before it is then an ordinary character), so the walk
// goes on past escaped closers and stops at the first unescaped one, or at
// anything that is not UTF-8.
int32_t match_link_title(const unsigned char *text) {
  unsigned char open = text[0], close;
  switch (open) {
    case '"':
      close = '"';
      break;
    case '\'':
      close = '\'';
      break;
    case '(':
      close = ')';
      break;
    default:
      return 0;
  }
  const unsigned char *p = text + 1;
  int32_t found = 0;
  bool escaped = false;
  for (;;) {
    unsigned char c = *p;
    if (c == close) {
      found = distance(text, p) + 1;
      if (!escaped) return found;
    } else if (c == open && !escaped) {
      return found;
    }
    int32_t n = utf8_char_length(p);
    if (n == 0) return found;
    escaped = c == '\\' && !escaped;
    p += n;
  }
}

int32_t match_spacechars(const unsigned char *text) {
  return distance(text, skip_bytes(text, whitespace));
}

}  // namespace vellix
