// inlines.cpp: the inline parse of one block: set-up, dispatch, text runs, breaks, escapes,
// entities.
#include "inline/inlines.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "escape/entities.h"
#include "foundation/bytesets.h"
#include "foundation/chars.h"
#include "foundation/cpu.h"

#if VELLIX_WIDE_SCANS
#include <immintrin.h>
#endif
#include "inline/inline_internal.h"

namespace vellix {

namespace {

enum handler : uint8_t {
  H_TEXT,
  H_LINE_ENDING,
  H_CODE,
  H_BACKSLASH,
  H_ENTITY,
  H_ANGLE,
  H_DELIMITER,
  H_HYPHEN,
  H_PERIOD,
  H_OPEN,
  H_BANG,
  H_CLOSE,
  H_TILDE,  // a delimiter with strikethrough, else text
};

struct dispatch_entry {
  char byte;
  handler h;
};

constexpr dispatch_entry dispatch_entries[] = {
    {'\n', H_LINE_ENDING}, {'\r', H_LINE_ENDING}, {'`', H_CODE},      {'\\', H_BACKSLASH},
    {'&', H_ENTITY},       {'<', H_ANGLE},        {'*', H_DELIMITER}, {'_', H_DELIMITER},
    {'\'', H_DELIMITER},   {'"', H_DELIMITER},    {'-', H_HYPHEN},    {'.', H_PERIOD},
    {'[', H_OPEN},         {'!', H_BANG},         {']', H_CLOSE},     {'~', H_TILDE},
};

constexpr std::array<uint8_t, 256> make_dispatch() {
  std::array<uint8_t, 256> t{};
  for (const auto &e : dispatch_entries) t[static_cast<unsigned char>(e.byte)] = e.h;
  return t;
}

constexpr std::array<uint8_t, 256> dispatch = make_dispatch();

// Bytes that end a text run, indexed by smart + 2 * strikethrough. Every
// byte with a handler of its own is in the fullest set; the others leave out
// the four that only matter for smart punctuation, or '~', which only
// matters for strikethrough, so that without those options they stay inside
// ordinary runs.
constexpr byte_flags stop_sets[4] = {
    flags_of(bytes_of("\n\r!&*<[\\]_`")), flags_of(bytes_of("\n\r!&*<[\\]_`\"'-.")),
    flags_of(bytes_of("\n\r!&*<[\\]_`~")), flags_of(bytes_of("\n\r!&*<[\\]_`\"'-.~"))};

// The first byte of the stop set at or after i at which goes_on says no, or
// len. Sixteen bytes are tested a step with a test that may also flag a few
// bytes outside the set (tab, VT and FF with the line ends, '^' with the
// brackets); the table has the last word on each byte flagged, so the wider
// test costs only a rare second look. goes_on is asked about every stop byte
// in order, and a run that goes on over one (a soft line ending) is scanned
// on from the step it was found in. In line in its one caller, which then
// loads the constants once for all the lines of a run.
template <bool smart, bool strike, typename Goes_on>
[[gnu::always_inline]] inline int32_t find_text_stop(const unsigned char *in, int32_t i,
                                                     int32_t len, Goes_on goes_on) {
  const uint8_t *f = stop_sets[smart + 2 * strike].data();
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), bang = _mm_set1_epi8('!'), amp = _mm_set1_epi8('&');
  const __m128i star = _mm_set1_epi8('*'), lt = _mm_set1_epi8('<');
  const __m128i bracket = _mm_set1_epi8('['), five = _mm_set1_epi8(5);
  const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\''), dash = _mm_set1_epi8('-');
  const __m128i one = _mm_set1_epi8(1), tilde = _mm_set1_epi8('~');
  auto candidates = [&](const unsigned char *p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // v <= CR; and '[' to '`' by one unsigned range test.
    __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, cr), v);
    __m128i b = _mm_sub_epi8(v, bracket);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(b, five), b));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, bang), _mm_cmpeq_epi8(v, amp)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, star), _mm_cmpeq_epi8(v, lt)));
    if constexpr (smart) {
      // '-' and '.' are neighbours.
      __m128i d = _mm_sub_epi8(v, dash);
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(d, one), d));
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)));
    }
    if constexpr (strike) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, tilde));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  for (; len - i >= 16; i += 16)
    for (unsigned mask = candidates(in + i); mask; mask &= mask - 1) {
      int32_t at = i + __builtin_ctz(mask);
      if (f[in[at]] && !goes_on(at)) return at;
    }
  // Fewer than 16 bytes are left: the 16 that end the text are tested
  // instead, those before i masked off, so that the end of nearly every run
  // costs one step rather than a byte at a time. Never a byte past len, which
  // may be the end of an allocation.
  if (i < len && len >= 16) {
    int32_t base = len - 16;
    for (unsigned mask = candidates(in + base) & (~0u << (i - base)); mask; mask &= mask - 1) {
      int32_t at = base + __builtin_ctz(mask);
      if (f[in[at]] && !goes_on(at)) return at;
    }
    return len;
  }
#endif
  for (; i < len; i++)
    if (f[in[i]] && !goes_on(i)) break;
  return i;
}

#if VELLIX_WIDE_SCANS
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i eq(__m256i x, char c) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(c));
}

// The same candidates as find_text_stop's, thirty-two bytes a step.
template <bool smart, bool strike>
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned wide_text_candidates(
    const unsigned char *p) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  __m256i hit = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8('\r')), v);
  __m256i b = _mm256_sub_epi8(v, _mm256_set1_epi8('['));
  hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(_mm256_min_epu8(b, _mm256_set1_epi8(5)), b));
  hit = _mm256_or_si256(hit, _mm256_or_si256(eq(v, '!'), eq(v, '&')));
  hit = _mm256_or_si256(hit, _mm256_or_si256(eq(v, '*'), eq(v, '<')));
  if constexpr (smart) {
    __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('-'));
    hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(1)), d));
    hit = _mm256_or_si256(hit, _mm256_or_si256(eq(v, '"'), eq(v, '\'')));
  }
  if constexpr (strike) hit = _mm256_or_si256(hit, eq(v, '~'));
  return static_cast<unsigned>(_mm256_movemask_epi8(hit));
}

// find_text_stop for processors with AVX2. Text with fewer than 32 bytes
// left goes to the baseline scan, which is exact on its own.
template <bool smart, bool strike, typename Goes_on>
[[gnu::target("avx2"), gnu::always_inline]] inline int32_t find_text_stop_wide(
    const unsigned char *in, int32_t i, int32_t len, Goes_on goes_on) {
  if (len - i < 32) return find_text_stop<smart, strike>(in, i, len, goes_on);
  const uint8_t *f = stop_sets[smart + 2 * strike].data();
  for (; len - i >= 32; i += 32)
    for (unsigned mask = wide_text_candidates<smart, strike>(in + i); mask; mask &= mask - 1) {
      int32_t at = i + __builtin_ctz(mask);
      if (f[in[at]] && !goes_on(at)) return at;
    }
  if (i == len) return len;
  // The 32 bytes that end the text, those before i masked off, as in the
  // baseline scan.
  int32_t base = len - 32;
  for (unsigned mask = wide_text_candidates<smart, strike>(in + base) & (~0u << (i - base)); mask;
       mask &= mask - 1) {
    int32_t at = base + __builtin_ctz(mask);
    if (f[in[at]] && !goes_on(at)) return at;
  }
  return len;
}
#endif

// Finds the text run at pos and moves pos past it; [start, text_end) is the
// run's text and end - 1 its last byte.
struct text_span {
  int32_t start, end, text_end;
};

// Whether the stop byte at end, not the first of the text, is a soft line
// ending that a text run may keep as it stands: an LF with text right on
// both sides, no spaces to drop and none that make the break hard.
[[gnu::always_inline]] inline bool soft_break_stays(const unsigned char *in, int32_t len,
                                                    int32_t end) {
  return end + 1 < len && in[end] == '\n' && !ascii_is_space(in[end - 1]) && in[end + 1] != ' ' &&
         in[end + 1] != '\t';
}

// Whether the run that stopped at end goes on over the soft line ending
// there, and if so moves the line bookkeeping past it.
[[gnu::always_inline]] inline bool run_goes_on(vellix_inline_state *st, int32_t end) {
  if (!st->fold_breaks || st->brackets || !soft_break_stays(st->input.data, st->input.len, end))
    return false;
  st->line++;
  st->line_origin = -(end + 1);
  return true;
}

// Where the text run whose scan starts at end stops. A run that stops at a
// soft line ending with text right on both sides of it, no spaces to drop,
// goes on over it when fold_breaks allows: the run's bytes are then the
// input's as they stand, line ending and all, with one scan and one copy for
// the lines together.
template <bool smart, bool strike>
int32_t find_run_end(vellix_inline_state *st, int32_t end) {
  return find_text_stop<smart, strike>(st->input.data, end, st->input.len,
                                       [st](int32_t at) { return run_goes_on(st, at); });
}

#if VELLIX_WIDE_SCANS
template <bool smart, bool strike>
[[gnu::target("avx2")]] int32_t find_run_end_wide(vellix_inline_state *st, int32_t end) {
  return find_text_stop_wide<smart, strike>(st->input.data, end, st->input.len,
                                            [st](int32_t at) { return run_goes_on(st, at); });
}
#endif

using run_end_finder = int32_t (*)(vellix_inline_state *, int32_t);

// Indexed by wide, then smart + 2 * strikethrough; chosen once per block.
constexpr run_end_finder run_end_finders[2][4] = {
    {find_run_end<false, false>, find_run_end<true, false>, find_run_end<false, true>,
     find_run_end<true, true>},
#if VELLIX_WIDE_SCANS
    {find_run_end_wide<false, false>, find_run_end_wide<true, false>,
     find_run_end_wide<false, true>, find_run_end_wide<true, true>},
#else
    {find_run_end<false, false>, find_run_end<true, false>, find_run_end<false, true>,
     find_run_end<true, true>},
#endif
};

// Where the text from byte 1 on stops being one run, for a block that has
// no inline state: breaks fold as run_goes_on folds them with no opener on
// the stack, which there is none of before the first stop.
template <bool smart, bool strike>
int32_t find_plain_end(const unsigned char *in, int32_t len) {
  return find_text_stop<smart, strike>(
      in, 1, len, [in, len](int32_t at) { return soft_break_stays(in, len, at); });
}

#if VELLIX_WIDE_SCANS
template <bool smart, bool strike>
[[gnu::target("avx2")]] int32_t find_plain_end_wide(const unsigned char *in, int32_t len) {
  return find_text_stop_wide<smart, strike>(
      in, 1, len, [in, len](int32_t at) { return soft_break_stays(in, len, at); });
}
#endif

using plain_end_finder = int32_t (*)(const unsigned char *, int32_t);

constexpr plain_end_finder plain_end_finders[2][4] = {
    {find_plain_end<false, false>, find_plain_end<true, false>, find_plain_end<false, true>,
     find_plain_end<true, true>},
#if VELLIX_WIDE_SCANS
    {find_plain_end_wide<false, false>, find_plain_end_wide<true, false>,
     find_plain_end_wide<false, true>, find_plain_end_wide<true, true>},
#else
    {find_plain_end<false, false>, find_plain_end<true, false>, find_plain_end<false, true>,
     find_plain_end<true, true>},
#endif
};

[[gnu::always_inline]] inline text_span scan_text_run(vellix_inline_state *st) {
  if (st->autolink_next.kind != AUTOLINK_NONE && st->autolink_next.start == st->pos)
    return {st->pos, st->pos, st->pos};
  const unsigned char *in = st->input.data;
  int32_t len = st->input.len, start = st->pos, end = start + 1;
  // What is left of a run cut short for an autolink literal is not read again.
  if (st->autolink_run_end > end) end = st->autolink_run_end;
  end = st->find_run_end(st, end);
  if (autolink_literals(st)) end = stop_at_autolink_literal(st, start, end);
  int32_t text_end = end;
  // Spaces before a line ending belong to the break, never to the text. A
  // run folded over earlier line endings keeps them: they are its breaks.
  if (end < len && is_line_end(in[end]))
    while (text_end > start && in[text_end - 1] != '\n' && ascii_is_space(in[text_end - 1]))
      text_end--;
  st->pos = end;
  return {start, end, text_end};
}

vellix_node *read_text_run(vellix_inline_state *st) {
  // The run may end on a later line than it starts (fold_breaks).
  node_positions span = span_of(st, st->pos, st->pos);
  text_span t = scan_text_run(st);
  if (t.end == t.start) return read_autolink_literal(st);
  node_positions last = span_of(st, t.end - 1, t.end - 1);
  span.end_line = last.end_line;
  span.end_column = last.end_column;
  return new_text_node_at(st, span, st->input.data + t.start, t.text_end - t.start);
}

// The text node last appended to the block while no delimiter or bracket
// refers to it, with the bytes its literal has room for. Text that follows
// it directly goes into its literal instead of a node of its own: no later
// step can come between the two (emphasis and links only ever split the
// children at delimiter and bracket nodes), so this is the merge that
// consolidation would make anyway, done before the nodes are made. The
// literal grows geometrically, so a long chain of pieces stays linear.
struct open_run {
  vellix_node *node;
  int32_t room;
};

void extend_run(vellix_inline_state *st, open_run *run, const unsigned char *bytes, int32_t len,
                int32_t end_column) {
  vellix_node *node = run->node;
  if (node->flags & VELLIX_NODE_FLAG_SCRATCH_LITERAL) {
    // Input the run points into: bytes that follow it there only lengthen
    // it; anything else is written into a copy of its own, never the input.
    const unsigned char *lent = literal(node);
    if (bytes == lent + node->literal_len && in_input(st, bytes, len)) {
      node->literal_len += len;
      set_end_column(node, end_column);
      return;
    }
    node->flags &= static_cast<uint16_t>(~VELLIX_NODE_FLAG_SCRATCH_LITERAL);
    set_literal(node, node_string(st, node, lent, node->literal_len));
    run->room = node->literal_len + 1;
  }
  int64_t need = static_cast<int64_t>(node->literal_len) + len + 1;
  if (need > run->room && st->pool && need <= VELLIX_STRBUF_MAX &&
      pool_extend(st->pool, literal(node), run->room, static_cast<int32_t>(need))) {
    // Carved last from the pool: it grows where it lies, to its exact size.
    run->room = static_cast<int32_t>(need);
  } else if (need > run->room) {
    int64_t room = 2 * static_cast<int64_t>(run->room);
    if (room < need || room > static_cast<int64_t>(VELLIX_STRBUF_MAX) + 1) room = need;
    set_literal(node, resize_node_string(node, literal(node), node->literal_len + 1,
                                         static_cast<int32_t>(room)));
    if (st->pool) pool_owns_apart(st->pool);
    run->room = static_cast<int32_t>(room);
  }
  // The bytes may lie just past the literal, in a node taken back to the pool.
  if (len > 0) std::memmove(literal(node) + node->literal_len, bytes, static_cast<size_t>(len));
  node->literal_len += len;
  literal(node)[node->literal_len] = 0;
  set_end_column(node, end_column);
}

// A run that has ended gives back the slack its doubling left, so the
// finished tree holds its text at its exact size. Only a literal grown by
// doubling has any: one carved from the pool grows to exact sizes.
void end_run(vellix_inline_state *st, open_run *run) {
  vellix_node *node = run->node;
  if (node && run->room > node->literal_len + 1)
    set_literal(
        node, static_cast<unsigned char *>(st->mem->realloc(literal(node), node->literal_len + 1)));
  run->node = nullptr;
}

// Whether a node a handler returned is text nothing else refers to: the
// delimiter and bracket a handler pushes are always the newest entries.
bool is_plain_text(const vellix_inline_state *st, const vellix_node *node) {
  return node->type == VELLIX_NODE_TEXT &&
         !(st->delimiters && st->delimiters->text_node() == node) &&
         !(st->brackets && st->brackets->text_node() == node);
}

// Whether last, the last child before node is appended, is the text of the
// newest delimiter or opener (or of the one below it, when node brought its
// own). Text beside such a node needs no merge yet: an opener either becomes
// a link and goes, or is dropped from the stack; a delimiter run is used up
// and goes, or is taken off its stack with text left. Both of those set
// texts_may_touch.
bool is_stacked(const vellix_inline_state *st, const vellix_node *last, const vellix_node *node) {
  const vellix_delimiter *d = st->delimiters;
  if (d && d->text_node() == node) d = d->older;
  if (d && d->text_node() == last) return true;
  const vellix_bracket *b = st->brackets;
  if (b && b->text_node() == node) b = b->older;
  return b && b->text_node() == last;
}

// Consumes CR, LF or CR LF at pos and moves the position bookkeeping to the
// start of the next line.
void consume_line_ending(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t len = st->input.len;
  if (st->pos < len && in[st->pos] == '\r') st->pos++;
  if (st->pos < len && in[st->pos] == '\n') st->pos++;
  st->line++;
  st->line_origin = -st->pos;
}

// Whether the line ending at pos follows two spaces, which make it hard.
bool hard_line_ending(const vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t nl = st->pos;
  return nl >= 2 && in[nl - 1] == ' ' && in[nl - 2] == ' ';
}

// Moves past the line ending at pos and the spaces and tabs that start the
// next line, which belong to neither line's text.
void skip_line_ending(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  consume_line_ending(st);
  while (st->pos < st->input.len && (in[st->pos] == ' ' || in[st->pos] == '\t')) st->pos++;
}

vellix_node *read_line_ending(vellix_inline_state *st) {
  bool hard = hard_line_ending(st);
  skip_line_ending(st);
  return new_break_node(st, hard ? VELLIX_NODE_LINEBREAK : VELLIX_NODE_SOFTBREAK);
}

vellix_node *read_backslash(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t b = st->pos++;
  unsigned char c = st->pos < st->input.len ? in[st->pos] : 0;
  if (ascii_is_punct(c)) {
    st->pos++;
    return new_text_node(st, b, b + 1, in + b + 1, 1);
  }
  if (is_line_end(c)) {
    consume_line_ending(st);
    return new_break_node(st, VELLIX_NODE_LINEBREAK);
  }
  return new_text_node(st, b, b, in + b, 1);
}

vellix_node *read_entity(vellix_inline_state *st) {
  int32_t a = st->pos++;
  vellix_strbuf buf = strbuf_with(st->mem);
  int32_t n = unescape_entity(&buf, st->input.data + st->pos, st->input.len - st->pos);
  if (n == 0) return new_text_node(st, a, a, st->input.data + a, 1);
  st->pos += n;
  return new_text_node_from_buffer(st, a, st->pos - 1, &buf);
}

vellix_node *read_bang(vellix_inline_state *st) {
  if (st->pos + 1 < st->input.len && st->input.data[st->pos + 1] == '[')
    return open_bracket(st, true);
  int32_t b = st->pos++;
  return new_text_node(st, b, b, st->input.data + b, 1);
}

vellix_node *dispatch_byte(vellix_inline_state *st) {
  unsigned char c = st->input.data[st->pos];
  switch (dispatch[c]) {
    case H_LINE_ENDING:
      return read_line_ending(st);
    case H_CODE:
      return read_code_span(st);
    case H_BACKSLASH:
      return read_backslash(st);
    case H_ENTITY:
      return read_entity(st);
    case H_ANGLE:
      return read_angle_bracket(st);
    case H_DELIMITER:
      return read_delimiter_run(st, c);
    case H_HYPHEN:
      return read_hyphens(st);
    case H_PERIOD:
      return read_periods(st);
    case H_OPEN:
      if (st->references && st->references->footnotes) {
        if (vellix_node *ref = read_footnote_reference(st)) return ref;
      }
      return open_bracket(st, false);
    case H_BANG:
      return read_bang(st);
    case H_CLOSE:
      return close_bracket(st);
    case H_TILDE:
      return strikethrough(st) ? read_delimiter_run(st, c) : read_text_run(st);
    default:
      return read_text_run(st);
  }
}

// Returns whether the children may hold adjacent text nodes: only when text
// was appended after text, when a handler rearranged the children itself, or
// when delimiters were left for the final emphasis pass, which may free a
// node between two texts.
// With fold_breaks, a soft line ending that follows the open run is kept in
// its text as "\n" instead of becoming a node between two texts; see
// parse_block_inlines_for_html for when that is allowed.
bool parse_inlines_of(vellix_mem *mem, vellix_node *block, vellix_reference_map *refs, int options,
                      bool merge_text, node_pool *pool, bool fold_breaks) {
  vellix_inline_state st;
  st.mem = mem;
  st.pool = pool;
  st.input = {literal(block), literal(block) ? block->literal_len : 0};
  st.html_skip = 0;
  st.line = start_line(block);
  st.pos = 0;
  st.block_column = start_column(block) + content_offset(block) - 1;
  st.line_origin = 0;
  st.references = refs;
  st.delimiters = nullptr;
  st.brackets = nullptr;
  st.closers_scanned = false;
  st.closer_starts_top = -1;
  st.options = options;
  for (int32_t &p : st.html_unclosed_before) p = 0;
  st.autolink_next.kind = AUTOLINK_NONE;
  st.autolink_memo = fresh_domain_memo;
  st.autolink_run_end = 0;
  st.records.local_used = 0;
  st.records.free_list = nullptr;
  st.records.chunks = nullptr;
  st.records.chunk_next = st.records.chunk_end = nullptr;
  // Autolink literals are looked for in a run's text once it is scanned,
  // and must not find one lines past where the line count stands.
  st.fold_breaks = fold_breaks && !autolink_literals(&st);
  st.borrow_text = fold_breaks && pool;
  st.find_run_end =
      run_end_finders[wide_scans_available()][smart_punct(&st) + 2 * strikethrough(&st)];
  while (st.input.len > 0 && ascii_is_space(st.input.data[st.input.len - 1])) st.input.len--;

  // A NUL would end the parse early; the block parser never lets one through.
  // A handler that returns NULL may have rearranged the children, so the
  // open run ends there.
  open_run run = {nullptr, 0};
  bool adjacent_text = false;
  st.texts_may_touch = false;
  while (st.pos < st.input.len && st.input.data[st.pos] != 0) {
    if (run.node && dispatch[st.input.data[st.pos]] == H_TEXT) {
      text_span t = scan_text_run(&st);
      if (t.end > t.start) {
        extend_run(&st, &run, st.input.data + t.start, t.text_end - t.start,
                   t.end + st.line_origin + st.block_column);
        continue;
      }
    }
    // No bracket may be open: an image's description writes its breaks as
    // spaces, and any opener may yet become one.
    if (fold_breaks && run.node && is_line_end(st.input.data[st.pos]) && !st.brackets &&
        !hard_line_ending(&st)) {
      skip_line_ending(&st);
      static constexpr unsigned char newline[] = "\n";
      extend_run(&st, &run, newline, 1, end_column(run.node));
      continue;
    }
    vellix_node *node = dispatch_byte(&st);
    if (node == nullptr) {
      run.node = nullptr;
      continue;
    }
    bool plain = is_plain_text(&st, node);
    if (run.node && plain) {
      // A node just carved goes back to the pool first, so the run can grow
      // over it; its bytes stay readable until the run's copy is done. Not
      // while the run points into the input: the copy that extend_run then
      // makes of it would be carved over those bytes.
      bool taken_back = st.pool && !(run.node->flags & VELLIX_NODE_FLAG_SCRATCH_LITERAL) &&
                        pool_take_back(st.pool, node);
      extend_run(&st, &run, literal(node), node->literal_len, end_column(node));
      if (!taken_back) vellix_node_free(node);
    } else {
      vellix_node *last = last_child(block);
      if (plain && last && last->type == VELLIX_NODE_TEXT && !is_stacked(&st, last, node))
        adjacent_text = true;
      append_child_unchecked(block, node);
      if (merge_text) {
        end_run(&st, &run);
        run.node = plain ? node : nullptr;
        run.room = node->literal_len + 1;
      }
    }
  }

  end_run(&st, &run);
  resolve_emphasis(&st, 0);
  while (st.delimiters) remove_delimiter(&st, st.delimiters);
  // Openers still on the stack stay as text.
  while (st.brackets) drop_opener(&st);
  // Most blocks stack few enough entries to never need a chunk.
  if (st.records.chunks) release_records(&st);
  return adjacent_text || st.texts_may_touch;
}

}  // namespace

int32_t plain_inline_text(const unsigned char *text, int32_t len, int options) {
  // Autolink literals are looked for inside runs, and stop them.
  if (options & VELLIX_OPT_AUTOLINKS) return -1;
  if (!text) return 0;
  while (len > 0 && ascii_is_space(text[len - 1])) len--;
  if (len == 0) return 0;
  // A first byte with a handler of its own, or a NUL, which ends the parse,
  // is left to the parse.
  if (dispatch[text[0]] != H_TEXT || text[0] == 0) return -1;
  bool smart = options & VELLIX_OPT_SMART_PUNCT, strike = options & VELLIX_OPT_STRIKETHROUGH;
  plain_end_finder find = plain_end_finders[wide_scans_available()][smart + 2 * strike];
  return find(text, len) == len ? len : -1;
}

void parse_block_inlines(vellix_mem *mem, vellix_node *block, vellix_reference_map *refs,
                         int options) {
  parse_inlines_of(mem, block, refs, options, false, nullptr, false);
}

bool parse_block_inlines_merging_text(vellix_mem *mem, vellix_node *block,
                                      vellix_reference_map *refs, int options, node_pool *pool) {
  return parse_inlines_of(mem, block, refs, options, true, pool, false);
}

bool parse_block_inlines_for_html(vellix_mem *mem, vellix_node *block, vellix_reference_map *refs,
                                  int options, node_pool *pool) {
  return parse_inlines_of(mem, block, refs, options, true, pool, true);
}

}  // namespace vellix
