// emphasis.cpp: delimiter runs, the delimiter stack, and matching emphasis and smart quotes.
#include <array>

#include "foundation/utf8.h"
#include "inline/inline_internal.h"

namespace vellix {

namespace {

constexpr unsigned char left_single[] = "\xE2\x80\x98";
constexpr unsigned char right_single[] = "\xE2\x80\x99";
constexpr unsigned char left_double[] = "\xE2\x80\x9C";
constexpr unsigned char right_double[] = "\xE2\x80\x9D";
constexpr int32_t quote_len = 3;

constexpr int32_t no_char = 0x0A;  // what the edges of the text count as
// Bad UTF-8 counts as the U+FFFD that every renderer but HTML writes for it,
// so that the written text reads back with the same delimiters, and input
// read with and without VELLIX_OPT_CHECK_UTF8 nests the same.
constexpr int32_t bad_char = 0xFFFD;

// ASCII neighbours, by far the most common, need no decoding.
int32_t char_before(const vellix_inline_state *st) {
  if (st->pos == 0) return no_char;
  const unsigned char *in = st->input.data;
  if (in[st->pos - 1] < 0x80) return in[st->pos - 1];
  int32_t b = st->pos - 1;
  while (b > 0 && (in[b] & 0xC0) == 0x80) b--;
  // Only a character that ends right at pos is the one before it; a lone
  // continuation byte there is bad UTF-8 after whatever b begins.
  int32_t c;
  return utf8_decode_char(in + b, st->pos - b, &c) == st->pos - b ? c : bad_char;
}

int32_t char_after(const vellix_inline_state *st) {
  if (st->pos >= st->input.len) return no_char;
  if (st->input.data[st->pos] < 0x80) return st->input.data[st->pos];
  int32_t c;
  return utf8_decode_char(st->input.data + st->pos, st->input.len - st->pos, &c) > 0 ? c : bad_char;
}

// Whitespace and punctuation as utf8_is_space and utf8_is_punctuation see
// them, for the ASCII characters that border nearly every run, so that only
// others are looked up in the Unicode tables.
struct flank_class {
  bool space, punct;
};

constexpr std::array<uint8_t, 128> ascii_flanks = [] {
  std::array<uint8_t, 128> t{};
  for (int c = 0; c < 128; c++)
    t[c] = static_cast<uint8_t>(
        (c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 ? 1 : 0) |
        ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                 (c >= 0x7B && c <= 0x7E)
             ? 2
             : 0));
  return t;
}();

flank_class classify(int32_t c) {
  if (c >= 0 && c < 0x80) return {(ascii_flanks[c] & 1) != 0, (ascii_flanks[c] & 2) != 0};
  return {utf8_is_space(c) != 0, utf8_is_punctuation(c) != 0};
}

bool is_emphasis_byte(unsigned char c) { return c == '*' || c == '_'; }

// Bytes whose runs are counted whole and wrap what they match in a node;
// quotes only change their own text.
bool wraps(unsigned char c) { return is_emphasis_byte(c) || c == '~'; }

// Runs of three or more tildes never strike through.
constexpr int32_t longest_tilde_run = 2;

// Kinds of closer that share an opener floor: quotes and '_' one each; '*'
// six, since whether the closer may open and its length mod 3 decide which
// openers it may take; '~' two, one per run length.
int floor_index(const vellix_delimiter *c) {
  switch (c->delim_byte) {
    case '"':
      return 0;
    case '\'':
      return 1;
    case '_':
      return 2;
    case '~':
      return 9 + c->run_length - 1;
    default:
      return 3 + (c->may_open ? 3 : 0) + c->run_length % 3;
  }
}

// CommonMark's rule of three: a run that may both open and close pairs with
// another only if their total length is no multiple of 3, unless both are.
// Tildes pair only with a run of their own length.
bool can_pair(const vellix_delimiter *o, const vellix_delimiter *c) {
  if (!o->may_open || o->delim_byte != c->delim_byte) return false;
  if (c->delim_byte == '~') return o->run_length == c->run_length;
  return !(c->may_open || o->may_close) || c->run_length % 3 == 0 ||
         (o->run_length + c->run_length) % 3 != 0;
}

// A flank's class as a source hint keeps it: 0 other, 1 space, 2
// punctuation.
uint32_t hint_class(flank_class f) { return uint32_t{f.space} | uint32_t{f.punct} << 1; }

vellix_node *push_delimiter(vellix_inline_state *st, int32_t start, const unsigned char *text,
                            int32_t len, unsigned char c, bool may_open, bool may_close,
                            uint8_t flanks) {
  auto *d = static_cast<vellix_delimiter *>(take_record(st));
  d->delim_byte = c;
  d->may_open = may_open;
  d->may_close = may_close;
  d->flanks = flanks;
  d->end_pos = st->pos;
  d->run_length = len;
  d->older = st->delimiters;
  d->newer = nullptr;
  if (st->delimiters) st->delimiters->newer = d;
  st->delimiters = d;
  return init_stub(st, &d->stub, start, text, len);
}

// Wraps the nodes between the opener's and the closer's text nodes in
// emphasis, using up one or two characters of each run. Returns the next
// closer candidate: the closer again while characters of it remain.
vellix_delimiter *insert_emphasis(vellix_inline_state *st, vellix_delimiter *o,
                                  vellix_delimiter *c) {
  vellix_node *to = o->text_node(), *tc = c->text_node();
  int32_t use = to->literal_len >= 2 && tc->literal_len >= 2 ? 2 : 1;
  bool strike = c->delim_byte == '~';
  if (strike) use = tc->literal_len;
  to->literal_len -= use;
  tc->literal_len -= use;
  while (c->older != o) remove_delimiter(st, c->older);

  int type = strike ? VELLIX_NODE_STRIKETHROUGH : use == 1 ? VELLIX_NODE_EMPH : VELLIX_NODE_STRONG;
  vellix_node *emph = new_inline_node_like<VELLIX_NODE_EMPH>(st, type);
  // What the CommonMark writer needs to write this node as the source did.
  set_hint(emph, source_hint::make(c->delim_byte, strike && use == 1, o->flanks, c->flanks,
                                   to->literal_len, tc->literal_len));
  adopt_siblings(emph, to->next, tc);
  link_after(to, emph);
  node_positions from = stub_span(&o->stub, o->width()), to_end = stub_span(&c->stub, c->width());
  set_positions(emph, {from.start_line, from.start_column, to_end.end_line, to_end.end_column});

  if (to->literal_len == 0) remove_delimiter(st, o);
  if (tc->literal_len > 0) return c;
  vellix_delimiter *next = c->newer;
  remove_delimiter(st, c);
  return next;
}

}  // namespace

vellix_node *read_delimiter_run(vellix_inline_state *st, unsigned char c) {
  const unsigned char *in = st->input.data;
  int32_t before = char_before(st);
  int32_t start = st->pos;
  if (wraps(c)) {
    while (st->pos < st->input.len && in[st->pos] == c) st->pos++;
  } else {
    st->pos++;
  }
  int32_t n = st->pos - start;
  int32_t after = char_after(st);

  flank_class b = classify(before), a = classify(after);
  bool before_space = b.space, before_punct = b.punct;
  bool after_space = a.space, after_punct = a.punct;
  bool left = n > 0 && !after_space && (!after_punct || before_space || before_punct);
  bool right = n > 0 && !before_space && (!before_punct || after_space || after_punct);

  bool may_open = left, may_close = right;
  if (c == '_' && left && right) {
    may_open = before_punct;
    may_close = after_punct;
  } else if (c == '\'' || c == '"') {
    may_open = left && (!right || before == '(' || before == '[') && before != ']' && before != ')';
  }

  const unsigned char *text = in + start;
  int32_t len = n;
  bool smart = smart_punct(st);
  if (smart && c == '\'') {
    text = right_single;
    len = quote_len;
  } else if (smart && c == '"') {
    text = may_close ? right_double : left_double;
    len = quote_len;
  }
  bool pushes = c == '~' ? n <= longest_tilde_run : is_emphasis_byte(c) || smart;
  if ((may_open || may_close) && pushes)
    return push_delimiter(st, start, text, len, c, may_open, may_close,
                          static_cast<uint8_t>(hint_class(b) | hint_class(a) << 2));
  return new_text_node(st, start, st->pos - 1, text, len);
}

void remove_delimiter(vellix_inline_state *st, vellix_delimiter *d) {
  // A run not used up stays in the children as text, perhaps beside text.
  if (d->stub.node.literal_len > 0) st->texts_may_touch = true;
  settle_stub(st, &d->stub, d->width());
  if (d->older) d->older->newer = d->newer;
  if (d->newer)
    d->newer->older = d->older;
  else
    st->delimiters = d->older;
  give_back_record(st, d);
}

void resolve_emphasis(vellix_inline_state *st, int32_t floor) {
  // Most blocks and most link texts hold no delimiter at all.
  if (!st->delimiters || st->delimiters->end_pos < floor) return;
  // floors[i]: the lowest end_pos an opener may have for closers of kind i.
  // Raised to a closer's position when it finds nothing, so the next closer
  // of its kind never searches the same stretch again.
  int32_t floors[11];
  for (int32_t &f : floors) f = floor;

  vellix_delimiter *cand = nullptr;
  for (vellix_delimiter *d = st->delimiters; d && d->end_pos >= floor; d = d->older) cand = d;

  while (cand) {
    vellix_delimiter *c = cand;
    if (!c->may_close) {
      cand = c->newer;
      continue;
    }
    int i = floor_index(c);
    vellix_delimiter *o = c->older;
    while (o && o->end_pos >= floors[i] && !can_pair(o, c)) o = o->older;
    if (o && o->end_pos < floors[i]) o = nullptr;

    if (wraps(c->delim_byte)) {
      cand = o ? insert_emphasis(st, o, c) : c->newer;
    } else {
      bool single = c->delim_byte == '\'';
      c->stub.literal = single ? right_single : right_double;
      c->stub.node.literal_len = quote_len;
      cand = c->newer;
      if (o) {
        o->stub.literal = single ? left_single : left_double;
        o->stub.node.literal_len = quote_len;
        remove_delimiter(st, o);
        remove_delimiter(st, c);
      }
    }
    if (!o) {
      floors[i] = c->end_pos;
      if (!c->may_open) remove_delimiter(st, c);
    }
  }

  while (st->delimiters && st->delimiters->end_pos >= floor) remove_delimiter(st, st->delimiters);
}

}  // namespace vellix
