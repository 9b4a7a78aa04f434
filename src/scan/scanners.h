// scanners.h: the recognisers of block starts, inline forms and URLs, and how to call them.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// A recogniser reads NUL-terminated text and returns the length of its longest
// match at the start (0 for none), or the small code its entry documents.
// It never reads past the NUL, holds no state and allocates nothing.
using recogniser = int32_t (*)(const unsigned char *text);

// Calls the recogniser on slice.data + offset with a NUL placed for the
// duration at slice.data[slice.len] (that byte must exist and be writable).
// Returns 0 without calling it for a NULL slice or an offset beyond len.
int32_t match_at(recogniser r, vellix_slice slice, int32_t offset);

// Block level, called at the first non-blank byte of a line that ends in LF.
int32_t match_atx_heading_start(const unsigned char *text);
int32_t match_setext_underline(const unsigned char *text);  // 1 '=', 2 '-', 0
int32_t match_fence_open(const unsigned char *text);
int32_t match_fence_close(const unsigned char *text);
int32_t match_html_block_start(const unsigned char *text);    // kind 1-6, or 0
int32_t match_html_block_start_7(const unsigned char *text);  // 7, or 0
int32_t match_html_block_end_1(const unsigned char *text);
int32_t match_html_block_end_2(const unsigned char *text);
int32_t match_html_block_end_3(const unsigned char *text);
int32_t match_html_block_end_4(const unsigned char *text);
int32_t match_html_block_end_5(const unsigned char *text);

// End recognisers indexed by HTML block kind; entry 0 and kinds 6, 7 have none.
extern const recogniser html_block_end_by_kind[6];

// Inline level.
int32_t match_autolink_uri(const unsigned char *text);
int32_t match_autolink_email(const unsigned char *text);
int32_t match_html_tag(const unsigned char *text);
int32_t match_html_comment(const unsigned char *text);
int32_t match_html_processing_instruction(const unsigned char *text);
int32_t match_html_declaration(const unsigned char *text);
int32_t match_html_cdata(const unsigned char *text);
int32_t match_link_title(const unsigned char *text);
int32_t match_spacechars(const unsigned char *text);
int32_t match_scheme(const unsigned char *text);
int32_t match_dangerous_url(const unsigned char *text);
// At a '<': the length of "<name" or "</name" for a tag the tag filter
// disarms, else 0.
int32_t match_filtered_tag(const unsigned char *text);

}  // namespace vellix
