// commonmark_source_form.cpp: the CommonMark writer's form that delimits emphasis as the source
// did.
#include "render/commonmark_source_form.h"

#include <cstdio>
#include <cstring>

#include "foundation/chars.h"
#include "foundation/utf8.h"
#include "tree/node.h"

namespace vellix {

namespace {

// source_hint's values.
constexpr uint32_t hint_other = 0, hint_space = 1, hint_punct = 2;
constexpr uint32_t hint_star = source_hint::character_of('*');
constexpr uint32_t hint_underscore = source_hint::character_of('_');
constexpr uint32_t rest_unknown = source_hint::rest_cap;

// The class the delimiter rules give c, as the parser saw it.
uint32_t class_of(int32_t c) {
  if (c < 0x80) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') return hint_space;
    return ascii_is_punct(static_cast<unsigned char>(c)) ? hint_punct : hint_other;
  }
  if (utf8_is_space(c)) return hint_space;
  return utf8_is_punctuation(c) ? hint_punct : hint_other;
}

// The code point that begins at text[at] (or ends at text[end]), as the
// writer writes it: a byte that begins none is U+FFFD. *bytes: its length.
int32_t point_at(const char *text, size_t len, size_t at, int32_t *bytes) {
  int32_t c = -1;
  int32_t n = utf8_decode_char(reinterpret_cast<const unsigned char *>(text + at),
                               static_cast<int32_t>(len - at), &c);
  *bytes = n > 0 ? n : 1;
  return n > 0 ? c : 0xFFFD;
}

int32_t point_before(const char *text, size_t end, int32_t *bytes) {
  size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    start--;
  int32_t c = -1;
  auto span = static_cast<int32_t>(end - start);
  if (utf8_decode_char(reinterpret_cast<const unsigned char *>(text + start), span, &c) == span) {
    *bytes = span;
    return c;
  }
  *bytes = 1;
  return 0xFFFD;
}

// The hinted run that touches a text's start (or end, at_end) and what the
// source had beside it there: from outside, the run of the node beside the
// text, with the characters of that run still left after the node took its
// own; from inside, the run of the node around it.
struct touching_run {
  unsigned char delimiter = 0;  // 0: no hinted run touches the edge
  uint32_t source_class = 0, rest = 0;
};

touching_run run_touching(const vellix_node *node, bool at_end) {
  const vellix_node *beside = at_end ? node->next : node->prev;
  const vellix_node *owner = beside ? beside : node->parent;
  if (!owner) return {};
  source_hint h = hint_of(owner);
  if (!h.character()) return {};
  unsigned char d = h.character() == hint_star ? '*' : h.character() == hint_underscore ? '_' : '~';
  if (beside)
    return {d, at_end ? h.before_opener() : h.after_closer(),
            at_end ? h.opener_rest() : h.closer_rest()};
  return {d, at_end ? h.before_closer() : h.after_opener(), 0};
}

// One edge of the text: the delimiters there that the source left over from
// the run (raw), then the character next to them, written as a reference
// where the source had punctuation and the character is none, and bare,
// with the writer's references kept off, where both are neither space nor
// punctuation (decided set, bytes its length).
struct edge {
  size_t raw = 0, bytes = 0;
  int32_t c = 0;
  bool decided = false, reference = false;
};

edge plan_edge(const vellix_node *node, const char *text, size_t len, bool at_end) {
  edge e;
  touching_run run = run_touching(node, at_end);
  if (!run.delimiter) return e;
  // Tildes pair whole, so none is ever left over; an unknown rest is left to
  // the writer's own escapes.
  if (run.rest != rest_unknown && run.delimiter != '~')
    while (e.raw < run.rest && e.raw < len &&
           static_cast<unsigned char>(text[at_end ? len - 1 - e.raw : e.raw]) == run.delimiter)
      e.raw++;
  if (e.raw == len) return e;
  int32_t bytes;
  int32_t c = at_end ? point_before(text, len - e.raw, &bytes) : point_at(text, len, e.raw, &bytes);
  uint32_t written = class_of(c);
  if (run.source_class == hint_punct && written != hint_punct)
    e.reference = true;
  else if (run.source_class != hint_other || written != hint_other)
    return e;
  e.decided = true;
  e.c = c;
  e.bytes = static_cast<size_t>(bytes);
  return e;
}

// Writes an edge into out: the raw delimiters and the reference, in the
// order they stand in the text. Returns the bytes of the text it stands
// for, -1 for a character left bare with nothing else, 0 for nothing.
int32_t write_edge(const edge &e, const char *text, size_t len, bool at_end, char *out) {
  char ref[16] = "";
  if (e.decided && e.reference) snprintf(ref, sizeof ref, "&#%d;", static_cast<int>(e.c));
  size_t r = strlen(ref);
  if (e.raw + r + 1 > source_edges::room) return 0;
  if (at_end) {
    memcpy(out, ref, r);
    memcpy(out + r, text + len - e.raw, e.raw);
  } else {
    memcpy(out, text, e.raw);
    memcpy(out + e.raw, ref, r);
  }
  out[e.raw + r] = '\0';
  size_t covered = e.raw + (e.decided && e.reference ? e.bytes : 0);
  if (covered > 0) return static_cast<int32_t>(covered);
  return e.decided ? -1 : 0;
}

}  // namespace

bool has_source_hints(const vellix_node *scope) {
  for (const vellix_node *n = first_child(scope); n; n = walk_next(n, scope, true))
    if (hint_of(n).character()) return true;
  return false;
}

bool source_character(const emphasis_plan *plan, const vellix_node *node, bool choice) {
  if (!plan || !plan->source_form) return choice;
  source_hint h = hint_of(node);
  if (!h.character()) return choice;
  return node->type == VELLIX_NODE_STRIKETHROUGH ? h.one_tilde() : h.character() == hint_underscore;
}

bool opened_on_letter(const vellix_node *link) {
  if (link->prev || !link->parent) return false;
  source_hint h = hint_of(link->parent);
  return h.character() && h.after_opener() == hint_other;
}

void source_text_edges(const vellix_node *text_node, const char *text, size_t len,
                       source_edges *out) {
  out->lead = out->tail = 0;
  if (len == 0) return;
  edge lead = plan_edge(text_node, text, len, false), tail = plan_edge(text_node, text, len, true);
  // Text that is all delimiters left over (between two nodes that shared a
  // run, or beside one) is written bare whole, as the source had it.
  if (lead.raw + tail.raw >= len) {
    if (len + 1 > source_edges::room) return;
    memcpy(out->lead_text, text, len);
    out->lead_text[len] = '\0';
    out->lead = static_cast<int32_t>(len);
    return;
  }
  // One character between the two: the lead decides it, for a reference if
  // either side wants one; the tail keeps only its delimiters.
  size_t lead_end = lead.raw + lead.bytes, tail_start = len - tail.raw - tail.bytes;
  if (tail.decided && lead_end > tail_start) {
    if (lead.decided && lead.raw == tail_start && lead.bytes == tail.bytes)
      lead.reference = lead.reference || tail.reference;
    // Decided still, so that the writer's rules leave the tail alone too.
    tail.reference = false;
    tail.bytes = 0;
  }
  out->lead = write_edge(lead, text, len, false, out->lead_text);
  out->tail = write_edge(tail, text, len, true, out->tail_text);
}

}  // namespace vellix
