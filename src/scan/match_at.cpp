// match_at.cpp: applies a recogniser to a slice, bounding it with a borrowed NUL.
#include "scan/scanners.h"

namespace vellix {

// The slice owns one writable byte past its end; lending it a NUL for the
// call is what keeps every recogniser inside the slice even when the slice
// sits in a longer text. A negative offset is refused like one past the end:
// it would point before the slice.
int32_t match_at(recogniser r, vellix_slice slice, int32_t offset) {
  if (slice.data == nullptr || offset < 0 || offset > slice.len) return 0;
  unsigned char *end = slice.data + slice.len;
  unsigned char saved = *end;
  *end = 0;
  int32_t result = r(slice.data + offset);
  *end = saved;
  return result;
}

}  // namespace vellix
