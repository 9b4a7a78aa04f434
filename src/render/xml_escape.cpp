// xml_escape.cpp: the byte table and run-copying loop behind escape_xml.
#include "render/xml_escape.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/utf8.h"
#include "render/html_out.h"

namespace vellix {
namespace {

// Index into xml_replacements; 0 copies the byte. XML_MULTIBYTE marks every
// byte from 0x80 up: the sequence it starts is decoded, and one that is not
// well-formed UTF-8, or is U+FFFE or U+FFFF, becomes U+FFFD, since none of
// them may stand in an XML document.
enum : uint8_t { XML_COPY = 0, XML_CONTROL = 1, XML_MULTIBYTE = 6 };

struct replacement {
  const char *text;
  int32_t len;
};

constexpr replacement xml_replacements[] = {
    {"", 0}, {"\xEF\xBF\xBD", 3}, {"&quot;", 6}, {"&amp;", 5}, {"&lt;", 4}, {"&gt;", 4},
};

constexpr std::array<uint8_t, 256> make_xml_table() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 0x20; c++)
    if (c != '\t' && c != '\n' && c != '\r') t[c] = XML_CONTROL;
  t['"'] = 2;
  t['&'] = 3;
  t['<'] = 4;
  t['>'] = 5;
  for (int c = 0x80; c < 0x100; c++) t[c] = XML_MULTIBYTE;
  return t;
}

constexpr std::array<uint8_t, 256> xml_table = make_xml_table();

}  // namespace

void escape_xml(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  if (len <= 0) return;
  int32_t run = 0;  // start of the bytes not yet written
  for (int32_t i = 0; i < len; i++) {
#if defined(__SSE2__)
    // Sixteen bytes a step while none may need a replacement. As signed
    // bytes, the controls and every byte from 0x80 up are below 0x20, so
    // one comparison finds both; tabs and line ends come along and are
    // copied by the table below, which has the last word on every byte.
    while (len - i >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                              _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('>')))));
      if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) {
        i += std::countr_zero(mask);
        break;
      }
      i += 16;
    }
#endif
    // One branch per eight bytes while all of them are copied as they are.
    while (len - i >= 8 && (xml_table[src[i]] | xml_table[src[i + 1]] | xml_table[src[i + 2]] |
                            xml_table[src[i + 3]] | xml_table[src[i + 4]] | xml_table[src[i + 5]] |
                            xml_table[src[i + 6]] | xml_table[src[i + 7]]) == 0)
      i += 8;
    if (i >= len) break;
    uint8_t k = xml_table[src[i]];
    if (k == XML_COPY) continue;
    if (k == XML_MULTIBYTE) {
      int32_t c;
      int32_t n = utf8_decode_char(src + i, len - i, &c);
      if (n > 0 && c != 0xFFFE && c != 0xFFFF) {
        i += n - 1;
        continue;
      }
      put_bytes(buf, src + run, i - run);
      put_bytes(buf, xml_replacements[XML_CONTROL].text, xml_replacements[XML_CONTROL].len);
      if (n > 0) i += n - 1;  // an ill-formed sequence costs one byte at a time
    } else {
      put_bytes(buf, src + run, i - run);
      put_bytes(buf, xml_replacements[k].text, xml_replacements[k].len);
    }
    run = i + 1;
  }
  put_bytes(buf, src + run, len - run);
}

void escape_xml_cstr(vellix_strbuf *buf, const unsigned char *src) {
  if (src) escape_xml(buf, src, static_cast<int32_t>(strlen(reinterpret_cast<const char *>(src))));
}

}  // namespace vellix
