// schemes.cpp: URI schemes and the URL prefixes that HTML output treats as unsafe.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

static constexpr byte_set scheme_rest = alnum | bytes_of("+.-");
static constexpr int32_t longest_scheme = 32;

// Reads at most one byte past the longest scheme, so ":" after 33 scheme
// bytes is never reached.
int32_t match_scheme(const unsigned char *text) {
  if (!letter[text[0]]) return 0;
  const unsigned char *p = text + 1;
  while (scheme_rest[*p] && p - text <= longest_scheme) p++;
  int32_t len = distance(text, p);
  if (len < 2 || len > longest_scheme || *p != ':') return 0;
  return len + 1;
}

// Raster image data URLs are let through; everything else under data: (SVG
// among them, which can carry script) is unsafe.
static constexpr std::array<std::string_view, 4> safe_data_images = {
    "data:image/png", "data:image/gif", "data:image/jpeg", "data:image/webp"};
static constexpr std::array<std::string_view, 4> unsafe_schemes = {
    "javascript:", "vbscript:", "file:", "data:"};

// The bytes an unsafe scheme can begin with, in either case. Nearly every
// destination is http, https or relative, and is let through on its first
// byte; the safe data images begin like data: and are never cut short here.
static constexpr byte_set unsafe_first = [] {
  byte_set s{};
  for (std::string_view scheme : unsafe_schemes) {
    unsigned char c = static_cast<unsigned char>(scheme[0]);
    s[c] = true;
    s[c - 'a' + 'A'] = true;
  }
  return s;
}();

int32_t match_dangerous_url(const unsigned char *text) {
  if (!unsafe_first[text[0]]) return 0;
  for (std::string_view safe : safe_data_images)
    if (starts_with_nocase(text, safe)) return 0;
  for (std::string_view scheme : unsafe_schemes)
    if (starts_with_nocase(text, scheme)) return static_cast<int32_t>(scheme.size());
  return 0;
}

}  // namespace vellix
