// xml_escape.h: escaping of text and attribute values for the XML renderer.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// Appends len bytes (nothing for len <= 0) so that they are valid XML
// character data inside elements and double-quoted attributes: markup bytes
// become references; forbidden control bytes, the non-characters U+FFFE and
// U+FFFF, and each byte that does not belong to well-formed UTF-8 become
// U+FFFD. Everything else is copied as it is.
void escape_xml(vellix_strbuf *buf, const unsigned char *src, int32_t len);
// The same for a NUL-terminated string; NULL appends nothing.
void escape_xml_cstr(vellix_strbuf *buf, const unsigned char *src);

}  // namespace vellix
