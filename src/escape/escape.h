// escape.h: HTML and URL escaping into a buffer.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// Append the text escaped for HTML content and double-quoted attributes.
void escape_html(vellix_strbuf *buf, const unsigned char *src, int32_t len);
// Append a link destination escaped for an href or src attribute.
void escape_href(vellix_strbuf *buf, const unsigned char *src, int32_t len);

}  // namespace vellix
