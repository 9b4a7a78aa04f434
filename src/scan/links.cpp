// links.cpp: link titles and runs of whitespace between the parts of a link.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

// A backslash is an admitted character in its own right, so a closer inside
// the title is admissible exactly when a backslash stands right before it
// (that pair is then read as an escape). Each closer that is reached may end
// the title; the walk goes on past escaped ones for the longest match and
// stops at the first unescaped one, or at anything that is not UTF-8.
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
  const unsigned char *body = text + 1;
  const unsigned char *p = body;
  int32_t found = 0;
  for (;;) {
    unsigned char c = *p;
    bool escaped = p > body && p[-1] == '\\';
    if (c == close) {
      found = distance(text, p) + 1;
      if (!escaped) return found;
    } else if (c == open && !escaped) {
      return found;
    }
    int32_t n = utf8_char_length(p);
    if (n == 0) return found;
    p += n;
  }
}

int32_t match_spacechars(const unsigned char *text) {
  return distance(text, skip_bytes(text, whitespace));
}

}  // namespace vellix
