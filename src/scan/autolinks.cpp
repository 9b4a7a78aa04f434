// autolinks.cpp: the URI and e-mail forms between "<" and ">".
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

// Controls, space, "<" and ">" end a URI; DEL does not.
static constexpr byte_set uri_stop = byte_range(0x00, 0x20) | bytes_of("<>");
static constexpr byte_set email_local = alnum | bytes_of("!#$%&'*+-./=?^_`{|}~");
static constexpr byte_set label_byte = alnum | bytes_of("-");
static constexpr int32_t longest_label = 63;

int32_t match_autolink_uri(const unsigned char *text) {
  int32_t scheme = match_scheme(text);
  if (scheme == 0) return 0;
  const unsigned char *p = skip_utf8_until(text + scheme, uri_stop);
  return *p == '>' ? distance(text, p) + 1 : 0;
}

// Labels are maximal runs of letters, digits and "-", since only "." or ">"
// may follow one; a run is read no further than one byte past the limit.
int32_t match_autolink_email(const unsigned char *text) {
  const unsigned char *p = skip_bytes(text, email_local);
  if (p == text || *p != '@') return 0;
  for (;;) {
    const unsigned char *label = ++p;
    while (label_byte[*p] && p - label <= longest_label) p++;
    int32_t len = distance(label, p);
    if (len == 0 || len > longest_label || label[0] == '-' || p[-1] == '-') return 0;
    if (*p == '>') return distance(text, p) + 1;
    if (*p != '.') return 0;
  }
}

}  // namespace vellix
