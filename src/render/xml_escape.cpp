// xml_escape.cpp: the byte table and run-copying loop behind escape_xml.
#include "render/xml_escape.h"

#include <array>
#include <cstring>

#include "render/html_out.h"

namespace vellix {
namespace {

// Index into xml_replacements; 0 copies the byte. Entry 6 (0xBE, 0xBF) is
// only a candidate: it is replaced when it ends EF BF BE or EF BF BF.
enum : uint8_t { XML_COPY = 0, XML_CONTROL = 1, XML_NONCHAR_TAIL = 6 };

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
  t[0xBE] = XML_NONCHAR_TAIL;
  t[0xBF] = XML_NONCHAR_TAIL;
  return t;
}

constexpr std::array<uint8_t, 256> xml_table = make_xml_table();

}  // namespace

void escape_xml(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  if (len <= 0) return;
  int32_t run = 0;  // start of the bytes not yet written
  for (int32_t i = 0; i < len; i++) {
    uint8_t k = xml_table[src[i]];
    if (k == XML_COPY) continue;
    if (k == XML_NONCHAR_TAIL) {
      // Decided on the source bytes; EF and BF themselves are never replaced.
      if (i < 2 || src[i - 2] != 0xEF || src[i - 1] != 0xBF) continue;
      put_bytes(buf, src + run, i - run);
      put_bytes(buf, "\xBD", 1);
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
