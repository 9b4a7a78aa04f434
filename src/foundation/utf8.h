// utf8.h: UTF-8 decoding, encoding, repair, case folding and Unicode character classes.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// Bytes taken (1 to 4), or -1 for ill-formed, truncated or empty input (then
// *out = -1). A negative len means the text is terminated and unbounded.
int32_t utf8_decode_char(const unsigned char *text, int32_t len, int32_t *out);
// Appends the UTF-8 of c (c >= 0); values above U+10FFFF become U+FFFD.
void utf8_encode_char(int32_t c, vellix_strbuf *buf);
// Appends a copy of the text with every ill-formed part (and NUL) replaced by U+FFFD.
void utf8_check(vellix_strbuf *buf, const unsigned char *text, int32_t len);
// Appends the Unicode 15.1 full case folding of the text.
void utf8_case_fold(vellix_strbuf *buf, const unsigned char *text, int32_t len);
int utf8_is_space(int32_t c);
int utf8_is_punctuation(int32_t c);

}  // namespace vellix
