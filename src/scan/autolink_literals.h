// autolink_literals.h: finding bare URLs, www. domains and e-mail addresses in running text.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

enum autolink_kind : uint8_t { AUTOLINK_NONE, AUTOLINK_WWW, AUTOLINK_URL, AUTOLINK_EMAIL };

// What one scan of a run of domain bytes learnt, kept so that later
// candidates starting inside the same run ("_www._www._www.") are judged
// without reading the run again. Positions are indexes into the text.
struct domain_memo {
  int32_t from;             // first byte of the run scanned; -1 before any scan
  int32_t end;              // just past the run
  int32_t trimmed_end;      // end without trailing periods and underscores
  int32_t last_dot;         // the last period before trimmed_end, or -1
  int32_t dot_before;       // the period before last_dot, or -1
  int32_t last_underscore;  // the last '_' before trimmed_end, or -1
  // Just past the last local part (the bytes an address may have before its
  // '@') read so far: no byte before it can start another one.
  int32_t local_end;
};

struct autolink_match {
  int32_t start, end;  // text[start, end) is the link text
  autolink_kind kind;
};

inline constexpr domain_memo fresh_domain_memo = {-1, -1, -1, -1, -1, -1, 0};

// The first autolink literal that begins in text[from, to) and may run past
// `to`; kind AUTOLINK_NONE when there is none. `from` is taken to begin a
// run of text (what precedes it was read as something else). Reads no
// further than text.len.
autolink_match find_autolink_literal(vellix_slice text, int32_t from, int32_t to,
                                     domain_memo *memo);

}  // namespace vellix
