// anchor.h: the anchor form of text, as GitHub names headings: word characters lowered, spaces as
// '-'.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// Appends the anchor form of the code point c: its lower case if it is '-'
// or a word character (a letter, a mark, a decimal or letter number, or
// connector punctuation such as '_'), '-' for U+0020, and nothing for
// anything else (symbols, emoji, other punctuation, other spaces, controls).
void anchor_append_char(vellix_strbuf *buf, int32_t c);
// The same for every character of UTF-8 text; ill-formed bytes add nothing.
void anchor_append_text(vellix_strbuf *buf, const unsigned char *text, int32_t len);

}  // namespace vellix
