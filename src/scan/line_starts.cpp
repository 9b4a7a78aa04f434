// line_starts.cpp: ATX heading openers, setext underlines and code fence lines.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

// The bytes a backquote fence's info text may not hold; a tilde fence's info
// text stops only at the line end.
static constexpr byte_set backquote_info_stop = stop_at("`\n\r");
static constexpr byte_set tilde_info_stop = stop_at("\n\r");

int32_t match_atx_heading_start(const unsigned char *text) {
  const unsigned char *p = text;
  while (*p == '#' && p - text < 7) p++;
  int32_t hashes = distance(text, p);
  if (hashes == 0 || hashes > 6) return 0;
  if (space_tab[*p]) return distance(text, skip_bytes(p, space_tab));
  if (line_end[*p]) return hashes + 1;
  return 0;
}

int32_t match_setext_underline(const unsigned char *text) {
  unsigned char c = text[0];
  if (c != '=' && c != '-') return 0;
  const unsigned char *p = text;
  while (*p == c) p++;
  p = skip_bytes(p, space_tab);
  if (!line_end[*p]) return 0;
  return c == '=' ? 1 : 2;
}

// Length of the run of c at text when it is at least three long, else 0.
static int32_t fence_run(const unsigned char *text, unsigned char c) {
  const unsigned char *p = text;
  while (*p == c) p++;
  int32_t n = distance(text, p);
  return n >= 3 ? n : 0;
}

int32_t match_fence_open(const unsigned char *text) {
  unsigned char c = text[0];
  if (c != '`' && c != '~') return 0;
  int32_t run = fence_run(text, c);
  if (run == 0) return 0;
  const unsigned char *rest =
      skip_utf8_until(text + run, c == '`' ? backquote_info_stop : tilde_info_stop);
  return line_end[*rest] ? run : 0;
}

int32_t match_fence_close(const unsigned char *text) {
  unsigned char c = text[0];
  if (c != '`' && c != '~') return 0;
  int32_t run = fence_run(text, c);
  if (run == 0) return 0;
  return line_end[*skip_bytes(text + run, space_tab)] ? run : 0;
}

}  // namespace vellix
