// link_parts.h: the readers of link labels, destinations and titles that inline links and
// reference definitions share.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// Reads "[label]" at *pos of text. On success the label (trimmed, brackets
// excluded) points into text and *pos is just past the ']'; on failure *pos
// is unchanged.
bool read_link_label(vellix_slice text, int32_t *pos, vellix_slice *label);
// Bytes of the destination at offset (angle brackets included), with the
// destination itself in *destination, or -1 (then *destination is unchanged).
// When verbatim is given, it is set on success to whether the destination
// holds no backslash and no '&', so that it is its own decoded form (what
// link_text_needs_decoding would say, learnt without a second pass).
int32_t scan_link_destination(vellix_slice text, int32_t offset, vellix_slice *destination,
                              bool *verbatim = nullptr);
// Whether a destination or title holds backslash escapes or entities; one
// that does not is its own decoded form.
bool link_text_needs_decoding(vellix_slice text);
// A title's text without its delimiters.
vellix_slice link_title_content(vellix_slice title);
// Owned decoded destination, never NULL.
unsigned char *decode_link_destination(vellix_mem *mem, vellix_slice url);
// Owned decoded title without its delimiters, or NULL for an empty slice.
unsigned char *decode_link_title(vellix_mem *mem, vellix_slice title);

}  // namespace vellix
