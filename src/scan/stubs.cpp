// stubs.cpp: placeholder recognisers so other subsystems link while the real ones are written.
#include "scan/scanners.h"

namespace vellix {

// An offset equal to len is accepted: with len 5, offset 5 runs r on the lent NUL alone, while
// offset 6 returns 0 before anything is written. The byte at data[len] changes during the call, so
// no other thread may use the buffer meanwhile.
int32_t match_at(recogniser r, vellix_slice slice, int32_t offset) {
  if (slice.data == nullptr || offset < 0 || offset > slice.len) return 0;
  unsigned char saved = slice.data[slice.len];
  slice.data[slice.len] = 0;
  int32_t result = r(slice.data + offset);
  // Text that goes on past the slice gets its own byte back before the caller sees the result.
  slice.data[slice.len] = saved;
  return result;
}

// Zero is the no-match answer, so callers go on as for ordinary text. The definitions have
// external linkage, so a program links this one or the real one of the same name, not both.
int32_t match_atx_heading_start(const unsigned char *) { return 0; }
int32_t match_setext_underline(const unsigned char *) { return 0; }
int32_t match_fence_open(const unsigned char *) { return 0; }
int32_t match_fence_close(const unsigned char *) { return 0; }
int32_t match_html_block_start(const unsigned char *) { return 0; }
int32_t match_html_block_start_7(const unsigned char *) { return 0; }
int32_t match_html_block_end_1(const unsigned char *) { return 0; }
int32_t match_html_block_end_2(const unsigned char *) { return 0; }
int32_t match_html_block_end_3(const unsigned char *) { return 0; }
int32_t match_html_block_end_4(const unsigned char *) { return 0; }
int32_t match_html_block_end_5(const unsigned char *) { return 0; }

// Entry 0 is null and the last index is 5, so the kind must be known to be 1 to 5 before a caller
// indexes and calls.
const recogniser html_block_end_by_kind[6] = {nullptr,
                                              match_html_block_end_1,
                                              match_html_block_end_2,
                                              match_html_block_end_3,
                                              match_html_block_end_4,
                                              match_html_block_end_5};

int32_t match_autolink_uri(const unsigned char *) { return 0; }
int32_t match_autolink_email(const unsigned char *) { return 0; }
int32_t match_html_tag(const unsigned char *) { return 0; }
int32_t match_html_comment(const unsigned char *) { return 0; }
int32_t match_html_processing_instruction(const unsigned char *) { return 0; }
int32_t match_html_declaration(const unsigned char *) { return 0; }
int32_t match_html_cdata(const unsigned char *) { return 0; }
int32_t match_link_title(const unsigned char *) { return 0; }
int32_t match_spacechars(const unsigned char *) { return 0; }
int32_t match_scheme(const unsigned char *) { return 0; }
int32_t match_dangerous_url(const unsigned char *) { return 0; }

}  // namespace vellix
