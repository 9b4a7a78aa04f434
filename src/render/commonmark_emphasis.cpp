// commonmark_emphasis.cpp: the CommonMark writer's emphasis delimiters and the characters beside
// them.
#include "render/commonmark_emphasis.h"

#include <cstdio>
#include <cstring>

#include "escape/escape.h"
#include "foundation/chars.h"
#include "foundation/strbuf.h"
#include "foundation/utf8.h"
#include "render/commonmark_source_form.h"

namespace vellix {

namespace {

// ---- characters beside emphasis delimiters ---------------------------------
//
// Whether a delimiter opens or closes depends on the classes of the
// characters on either side as written: space, punctuation or other. A
// character reference is punctuation at both ends whatever it stands for,
// so text read from one ("&#x1F600;*---*", "*&nbsp;x*") gives emphasis its
// own character would not give. Where that is so, the character is written
// as a reference again.

enum class char_class { space, punct, other };

char_class class_of(int32_t c) {
  if (c < 0 || utf8_is_space(c)) return c < 0 ? char_class::other : char_class::space;
  return utf8_is_punctuation(c) ? char_class::punct : char_class::other;
}

// The first and last code points of a text, -1 for none or an ill-formed
// one; *bytes is their length.
int32_t first_code_point(const char *text, size_t len, int32_t *bytes) {
  int32_t c = -1;
  *bytes = len ? utf8_decode_char(reinterpret_cast<const unsigned char *>(text),
                                  static_cast<int32_t>(len), &c)
               : -1;
  return *bytes > 0 ? c : -1;
}

int32_t last_code_point(const char *text, size_t len, int32_t *bytes) {
  size_t start = len;
  while (start > 0 && len - start < 4 &&
         (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
    start--;
  if (start == 0) return *bytes = -1;
  int32_t c = first_code_point(text + start - 1, len - start + 1, bytes);
  return *bytes == static_cast<int32_t>(len - start + 1) ? c : (*bytes = -1);
}

// A byte that begins no well-formed character is written as U+FFFD, which
// is what the delimiter then stands beside.
int32_t written_code_point(int32_t c, int32_t *bytes) {
  if (c >= 0) return c;
  *bytes = 1;
  return 0xFFFD;
}

// The class of what emphasis writes first inside its opener, or last inside
// its closer: a text's own character, anything else begins and ends with
// punctuation ("`", "[", "<", "!", a delimiter, ")", ">").
char_class inner_edge(const vellix_node *emphasis, bool at_end) {
  const vellix_node *child = at_end ? last_child(emphasis) : first_child(emphasis);
  if (!child || child->type != VELLIX_NODE_TEXT) return char_class::punct;
  const char *text = reinterpret_cast<const char *>(literal(child));
  size_t len = text ? strlen(text) : 0;
  int32_t bytes;
  int32_t c = at_end ? last_code_point(text, len, &bytes) : first_code_point(text, len, &bytes);
  return class_of(c);
}

// A character outside a delimiter that is neither space nor punctuation
// lets an opener open, or a closer close, only where the other side is not
// punctuation. Inside one, a space keeps it from opening or closing at all.
bool blocks_outer_edge(int32_t c, const vellix_node *emphasis, bool before_opener) {
  return class_of(c) == char_class::other &&
         inner_edge(emphasis, !before_opener) == char_class::punct;
}

// Before an opener it also lets the opener close, and the opener would
// close emphasis open around it written with the same character. (Not a
// text's only character: a delimiter may stand before it too, for which a
// reference could do the same.)
bool closes_open_emphasis_after(int32_t c, const vellix_node *text) {
  if (c < 0x80 || class_of(c) != char_class::other) return false;
  int32_t steps = 0;  // bounds the walk under deep inlines
  for (const vellix_node *p = text->parent; p && is_inline_type(p->type) && steps++ < 64;
       p = p->parent) {
    if (p->type == VELLIX_NODE_LINK || p->type == VELLIX_NODE_IMAGE) return false;
    if (is_emphasis(p)) return true;
  }
  return false;
}

bool blocks_inner_edge(int32_t c) { return c >= 0x80 && class_of(c) == char_class::space; }

// Writes the reference for c into out (at least 16 bytes).
void reference_for(int32_t c, char *out) { snprintf(out, 16, "&#%d;", static_cast<int>(c)); }

bool in_emphasis_run(const vellix_node *node) {
  return !node->prev && !node->next && is_emphasis(node->parent);
}

// Emphasis must never put its delimiter next to one of the same character,
// or the two would read back as one run: "**" and "*" are "***". So
// emphasis that is the only child of emphasis takes the character its
// parent did not (strong emphasis there stays "**", which "*" or "_"
// around it keeps apart), and emphasis right after emphasis that closed
// with "*" takes "_", where the "_" can close: not before a letter or
// digit, nor before the parent's own closing.
// What "_" may stand beside and still open or close: the line's edge, a
// space or ASCII punctuation (anything else might be a letter).
bool space_or_punct(unsigned char c) {
  return c == 0 || c == ' ' || c == '\t' || c == '\n' || ascii_is_punct(c);
}

// Anything else counts as part of a word for "_" (control characters too).
bool is_word_byte(unsigned char c) { return !space_or_punct(c); }

bool underscore_can_close(vellix_node *node, bool parent_underscore) {
  vellix_node *next = node->next;
  if (!next) return !is_emphasis(node->parent) || !parent_underscore;
  if (next->type != VELLIX_NODE_TEXT) return true;
  return space_or_punct(static_cast<unsigned char>(*vellix_node_get_literal(next)));
}

constexpr int32_t tracked_emphasis = 64;

bool tracked_underscore(const emphasis_marks *marks, int32_t depth) {
  return (marks->underscores >> depth) & 1;
}

// Decided on entry, where the parent's or previous sibling's delimiter is
// the last thing written.
//
// Emphasis first or last among several children of emphasis has its
// delimiter against its parent's too, and takes "_" where that is "*" and
// "_" can open and close there; where both characters would clash, "*"
// stays.
bool ends_in_word(vellix_node *text) {
  if (!text || text->type != VELLIX_NODE_TEXT) return false;
  const char *s = vellix_node_get_literal(text);
  size_t len = strlen(s);
  return len > 0 && is_word_byte(static_cast<unsigned char>(s[len - 1]));
}

// Emphasis written between letters or digits, or first in emphasis and
// followed by one, can only be written with "*".
bool needs_star(vellix_node *emphasis) {
  if (ends_in_word(emphasis->prev)) return true;
  return emphasis->next && !underscore_can_close(emphasis, true);
}

// The class of the last character written, a line's edge counting as space.
char_class class_before(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  if (out->size == 0 || line_is_empty(state)) return char_class::space;
  int32_t bytes;
  int32_t c = last_code_point(reinterpret_cast<const char *>(out->ptr),
                              static_cast<size_t>(out->size), &bytes);
  return class_of(c);
}

// Whether a delimiter run of d between characters of the classes before and
// after it can open or close, as CommonMark 0.30 reads it.
bool left_flanking(char_class before, char_class after) {
  return after != char_class::space && (after != char_class::punct || before != char_class::other);
}

bool right_flanking(char_class before, char_class after) {
  return before != char_class::space && (before != char_class::punct || after != char_class::other);
}

bool run_can_close(unsigned char d, char_class before, char_class after) {
  if (!right_flanking(before, after)) return false;
  return d == '*' || !left_flanking(before, after) || after == char_class::punct;
}

// A closer just written can close only if what follows lets it: a letter
// after one that follows punctuation ("*(a)*b"), or one after "_" inside a
// word, keeps it from closing. A reference for that character is
// punctuation, which lets it close in both cases.
bool closer_needs_reference(const vellix_render_state *state, int32_t c) {
  const vellix_strbuf *out = state->buffer;
  if (out->size == 0 || line_is_empty(state)) return false;
  unsigned char d = out->ptr[out->size - 1];
  if (d != '*' && d != '_') return false;
  int32_t run = out->size;
  while (run > 0 && out->ptr[run - 1] == d) run--;
  // A line's start reads as a space, and every prefix ends in one.
  char_class before = char_class::space;
  if (run > 0 && out->ptr[run - 1] != '\n') {
    int32_t bytes;
    before = class_of(last_code_point(reinterpret_cast<const char *>(out->ptr),
                                      static_cast<size_t>(run), &bytes));
  }
  char_class after = class_of(c);
  return !run_can_close(d, before, after) && run_can_close(d, before, char_class::punct);
}

// An opener that could also close would close emphasis still open around
// it written with the same character, which would then end too soon.
// Only the emphasis up to the nearest link counts: a link's text is read
// on its own.
bool opener_closes_open(const vellix_render_state *state, const emphasis_marks *marks,
                        vellix_node *node, int32_t depth, bool underscore) {
  char_class before = class_before(state), inside = inner_edge(node, false);
  bool right =
      before != char_class::space && (before != char_class::punct || inside != char_class::other);
  if (!right || (underscore && inside != char_class::punct)) return false;
  int32_t d = depth - 1, steps = 0;  // steps bound the walk under deep inlines of other kinds
  for (vellix_node *p = node->parent; p && d >= 0 && is_inline_type(p->type) && steps++ < 256;
       p = p->parent) {
    if (p->type == VELLIX_NODE_LINK || p->type == VELLIX_NODE_IMAGE) break;
    if (!is_emphasis(p)) continue;
    if (d >= tracked_emphasis) break;
    if (tracked_underscore(marks, d) == underscore) return true;
    d--;
  }
  return false;
}

// True when emphasis deeper inside opens inside a word: its "*" could also
// close, and would close this one if it were written with "*" too. The
// walk stops at links, whose text is read on its own, and after a bounded
// number of nodes, so that deep nesting stays linear.
bool opens_inside_a_word_below(vellix_node *emphasis) {
  int32_t budget = 256;
  for (vellix_node *n = first_child(emphasis); n && budget-- > 0;) {
    if (n->parent != emphasis && is_emphasis(n) && ends_in_word(n->prev)) return true;
    n = walk_next(n, emphasis, n->type != VELLIX_NODE_LINK && n->type != VELLIX_NODE_IMAGE);
  }
  return false;
}

// A "_" closer before a letter or digit closes once that character is
// written as a reference (see closer_needs_reference), unless a space
// stands before it.
bool closes_by_reference(vellix_node *node) {
  vellix_node *next = node->next;
  return next && next->type == VELLIX_NODE_TEXT && inner_edge(node, true) != char_class::space;
}

int32_t delimiter_length(const vellix_node *node) {
  return node->type == VELLIX_NODE_STRONG ? 2 : 1;
}

// The length of the run of "*" that ends the output, without one a
// backslash escapes.
int32_t opener_run(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  int32_t end = out->size, start = end;
  while (start > 0 && out->ptr[start - 1] == '*') start--;
  int32_t slashes = 0;
  while (start - slashes > 0 && out->ptr[start - slashes - 1] == '\\') slashes++;
  return end - start - (slashes % 2);
}

// Emphasis first but not last in "*" emphasis whose opener was written
// last, with more such emphasis first in it, may join the parent's run: the
// closers, each apart from the others, then take from the run's end, the
// innermost first, and no opener of the chain stands apart, where it could
// close one still open around it ("***(*(*(*"). The rule of three bars a
// closer whose length and the run's add up to a multiple of 3, so the run
// must avoid those of every closer that takes from it.
bool joins_run(const vellix_render_state *state, vellix_node *node) {
  const vellix_strbuf *out = state->buffer;
  if (node->prev || !node->next || !is_emphasis(node->parent) || line_is_empty(state) ||
      out->ptr[out->size - 1] != '*')
    return false;
  int32_t run = opener_run(state), budget = 64;  // bounds the walks under deep nesting
  bool lengths[3] = {false, false, false};
  // The run written so far: the parent's opener and those it joined.
  int32_t above = 0;
  for (vellix_node *p = node->parent; is_emphasis(p) && above < run && budget-- > 0;
       p = p->parent) {
    above += delimiter_length(p);
    lengths[delimiter_length(p)] = true;
  }
  if (above != run) return false;
  vellix_node *e = node;
  for (; budget-- > 0; e = first_child(e)) {
    run += delimiter_length(e);
    lengths[delimiter_length(e)] = true;
    vellix_node *child = first_child(e);
    if (!is_emphasis(child) || !child->next) break;
  }
  // The innermost of a chain joins too, but a lone emphasis joins no run of
  // its parent's alone.
  bool chain = e != node || above > delimiter_length(node->parent);
  bool barred = (lengths[1] && (run + 1) % 3 == 0) || (lengths[2] && (run + 2) % 3 == 0);
  return budget > 0 && chain && !barred && inner_edge(e, false) != char_class::space;
}

bool run_can_open(unsigned char d, char_class before, char_class after) {
  if (!left_flanking(before, after)) return false;
  return d == '*' || !right_flanking(before, after) || before == char_class::punct;
}

// The class of the first (or last, at_end) character a text writes, U+FFFD
// for a bad byte; an empty text counts as U+FFFD would, as other.
char_class text_edge_class(const vellix_node *text, bool at_end) {
  const char *s = reinterpret_cast<const char *>(literal(text));
  size_t len = s ? strlen(s) : 0;
  int32_t bytes;
  int32_t c = at_end ? last_code_point(s, len, &bytes) : first_code_point(s, len, &bytes);
  return class_of(written_code_point(c, &bytes));
}

// True for emphasis below whose opener will stand between punctuation
// (after punctuation or an inline other than text, before punctuation), where it
// can close as well as open. Such an opener needs a character that no
// emphasis open around it has. The walk stops at links, whose text is read
// on its own, and after a bounded number of nodes.
bool opener_between_punctuation_below(vellix_node *emphasis) {
  int32_t budget = 256;
  for (vellix_node *n = first_child(emphasis); n && budget-- > 0;) {
    // (First in its parent, an opener joins the parent's run or takes the
    // other character; see joins_run.)
    if (is_emphasis(n) && n->prev && inner_edge(n, false) == char_class::punct) {
      vellix_node *prev = n->prev;
      bool after_punct = prev->type != VELLIX_NODE_TEXT;
      if (prev && prev->type == VELLIX_NODE_TEXT) {
        const char *t = reinterpret_cast<const char *>(literal(prev));
        size_t len = t ? strlen(t) : 0;
        int32_t bytes;
        after_punct = len > 0 && class_of(written_code_point(last_code_point(t, len, &bytes),
                                                             &bytes)) == char_class::punct;
      }
      if (after_punct) return true;
    }
    n = walk_next(n, emphasis, n->type != VELLIX_NODE_LINK && n->type != VELLIX_NODE_IMAGE);
  }
  return false;
}

// Emphasis between two texts inside emphasis may take its parent's
// character where its opener can only open and its closer can close (a
// letter after a "_" closer is written as a reference): nested runs of one
// character read back as written then. Doing so leaves the other character
// free for an opener between punctuation further in, which no emphasis
// open around it may share.
bool shares_parent_character(const vellix_render_state *state, vellix_node *node,
                             bool parent_underscore) {
  vellix_node *prev = node->prev, *next = node->next;
  if (!prev || !next || prev->type != VELLIX_NODE_TEXT || next->type != VELLIX_NODE_TEXT ||
      !is_emphasis(node->parent))
    return false;
  unsigned char d = parent_underscore ? '_' : '*';
  char_class before = class_before(state), inside = inner_edge(node, false);
  if (!run_can_open(d, before, inside) || right_flanking(before, inside)) return false;
  char_class last = inner_edge(node, true), after = text_edge_class(next, false);
  if (!run_can_close(d, last, after) && !run_can_close(d, last, char_class::punct)) return false;
  return opener_between_punctuation_below(node);
}

// Emphasis first in "*" emphasis whose only other child, last, is emphasis
// too: its delimiters meet the parent's opener, the next one's opener, and
// that one's closer meets the parent's closer, which two characters cannot
// all keep apart. So the first joins the parent's run ("**f*_)_*"). The rule
// of three would bar a closer from a run whose length and its own add up
// to a multiple of 3, unless neither the run nor the closer can both open
// and close; the run joins only where no closer is so barred.
bool joins_between_neighbours(const vellix_render_state *state, vellix_node *node) {
  vellix_node *parent = node->parent, *next = node->next;
  const vellix_strbuf *out = state->buffer;
  if (node->prev || !is_emphasis(parent) || !is_emphasis(next) || next->next ||
      line_is_empty(state) || out->ptr[out->size - 1] != '*' ||
      opener_run(state) != delimiter_length(parent))
    return false;
  // Only where the next one's opener stands between punctuation, where it
  // could close the parent too; elsewhere "*", "_", "*" keeps them apart.
  if (inner_edge(next, false) != char_class::punct) return false;
  int32_t start = out->size - opener_run(state);
  char_class before = char_class::space;
  if (start > 0 && out->ptr[start - 1] != '\n') {
    int32_t bytes;
    before = class_of(last_code_point(reinterpret_cast<const char *>(out->ptr),
                                      static_cast<size_t>(start), &bytes));
  }
  char_class inside = inner_edge(node, false);
  if (inside == char_class::space) return false;
  bool opener_only =
      before == char_class::space || (before == char_class::punct && inside == char_class::other);
  // The first one's closer stands before the next one's opener, the
  // parent's after the next one's closer: both punctuation.
  bool first_closes_only = inner_edge(node, true) == char_class::other;
  char_class after = char_class::punct;
  if (vellix_node *n = parent->next)
    after = n->type == VELLIX_NODE_TEXT ? text_edge_class(n, false)
            : n->type == VELLIX_NODE_SOFTBREAK || n->type == VELLIX_NODE_LINEBREAK
                ? char_class::space
                : char_class::punct;
  else if (!parent->parent || !is_inline_type(parent->parent->type))
    after = char_class::space;
  bool parent_closes_only = after == char_class::space;
  int32_t run = opener_run(state) + delimiter_length(node);
  bool first_barred = (run + delimiter_length(node)) % 3 == 0;
  bool parent_barred = (run + delimiter_length(parent)) % 3 == 0;
  return (!first_barred || (opener_only && first_closes_only)) &&
         (!parent_barred || (opener_only && parent_closes_only));
}

// True where emphasis first in this one, with more first in it, each with
// something after it, would join this one's "*" in a run of at least three
// that the rule of three bars for none of their closers.
bool chain_joins_below(vellix_node *node) {
  int32_t run = delimiter_length(node), members = 1, budget = 64;
  bool lengths[3] = {false, false, false};
  lengths[delimiter_length(node)] = true;
  for (vellix_node *e = first_child(node); is_emphasis(e) && e->next && budget-- > 0;
       e = first_child(e)) {
    run += delimiter_length(e);
    lengths[delimiter_length(e)] = true;
    members++;
    vellix_node *child = first_child(e);
    if ((!is_emphasis(child) || !child->next) && inner_edge(e, false) == char_class::space)
      return false;
  }
  bool barred = (lengths[1] && (run + 1) % 3 == 0) || (lengths[2] && (run + 2) % 3 == 0);
  return budget > 0 && members >= 3 && !barred;
}

bool enter_underscore(const vellix_render_state *state, const emphasis_marks *marks,
                      vellix_node *node, int32_t depth) {
  const vellix_strbuf *out = state->buffer;
  // With a line end still due, what was written last lies on a line before.
  unsigned char last = out->size > 0 && !line_is_empty(state) ? out->ptr[out->size - 1] : 0;
  if (in_emphasis_run(node)) return node->type == VELLIX_NODE_EMPH && last != '_';
  if (depth >= tracked_emphasis) return false;
  if (joins_run(state, node) || joins_between_neighbours(state, node)) return false;
  bool in_emphasis = is_emphasis(node->parent);
  // A "_" against the parent's "*" is punctuation beside it, where a letter
  // or digit was before, so the parent's delimiter must not need one: its
  // opening must follow a space or punctuation, its closing precede one.
  size_t opener = node->parent && node->parent->type == VELLIX_NODE_STRONG ? 2 : 1;
  bool first = in_emphasis && !node->prev &&
               (out->size <= static_cast<int32_t>(opener) ||
                !is_word_byte(out->ptr[out->size - 1 - opener]));
  bool final = in_emphasis && !node->next && underscore_can_close(node->parent, true);
  bool parent_underscore = in_emphasis && depth > 0 && tracked_underscore(marks, depth - 1);
  bool after_emphasis = is_emphasis(node->prev);
  if (in_emphasis && shares_parent_character(state, node, parent_underscore))
    return parent_underscore;
  // Inside "*" emphasis, a "*" after punctuation could close it as well as
  // open.
  bool middle = in_emphasis && node->prev && node->next && !parent_underscore && last < 0x80 &&
                ascii_is_punct(last);
  // Emphasis last in "*" emphasis, both single, writes one closing run of
  // two with its parent's, which the rule of three bars from an opener of
  // one that can also close: the parent's, opened inside a word, or this
  // one's.
  bool closers_barred = in_emphasis && !node->next && !parent_underscore &&
                        delimiter_length(node) + delimiter_length(node->parent) == 2 &&
                        (ends_in_word(node->parent->prev) ||
                         right_flanking(class_before(state), inner_edge(node, false)));
  bool star_clashes = (first && last == '*') || (final && !parent_underscore) ||
                      (after_emphasis && last == '*') || middle || closers_barred;
  bool underscore_clashes =
      (first && last == '_') || (final && parent_underscore) || (after_emphasis && last == '_');
  star_clashes = star_clashes || opener_closes_open(state, marks, node, depth, false);
  underscore_clashes = underscore_clashes || opener_closes_open(state, marks, node, depth, true);
  // "_" opens only after a space or punctuation, not inside a word.
  // (After a character beyond ASCII, by its class: "”" is punctuation.)
  bool can_open = last < 0x80 ? space_or_punct(last) : class_before(state) != char_class::other;
  if (!star_clashes) {
    // A chain of emphasis first in this one that will join its run (see
    // joins_run) needs this one's "*".
    if (chain_joins_below(node)) return false;
    // Emphasis in this one that cannot take "_" (inside a word, or first and
    // followed by a letter or digit) takes "*", so this one takes "_" if it
    // can.
    // So does emphasis right after this one, whose "*" would meet this
    // one's closing "*".
    bool child_needs_star =
        (is_emphasis(node->next) && needs_star(node->next)) || opens_inside_a_word_below(node);
    for (vellix_node *child = first_child(node); child && !child_needs_star; child = child->next)
      child_needs_star = is_emphasis(child) && needs_star(child);
    return child_needs_star && !underscore_clashes && can_open &&
           underscore_can_close(node, parent_underscore);
  }
  if (underscore_clashes) return false;
  if (!can_open) return false;
  if (underscore_can_close(node, parent_underscore)) return true;
  // A "*" opener right after the parent's is one run with it, which the
  // closers then take from its end, innermost first; CommonMark 0.30 bars
  // only a closer whose length and the run's add up to a multiple of 3, so
  // a run of 3 (or 6) is safe for closers of one or two, and "*" stays there.
  // Only where "*" truly fails does "_" come with a reference: "middle"
  // above guesses from the byte before alone.
  bool merges = first && last == '*' && (opener_run(state) + delimiter_length(node)) % 3 != 0;
  bool star_fails = merges || (final && !parent_underscore) || (after_emphasis && last == '*') ||
                    opener_closes_open(state, marks, node, depth, false);
  return star_fails && closes_by_reference(node);
}

// Below the tracked depth only the rule for runs applies, and is worked out
// again on exit: from the closing delimiter just written when the only
// child is emphasis of the same run, else by a walk up the run, so that
// each run is walked once.
bool exit_underscore(const vellix_render_state *state, const emphasis_marks *marks,
                     vellix_node *node, int32_t depth) {
  if (depth < tracked_emphasis) return tracked_underscore(marks, depth);
  if (node->type != VELLIX_NODE_EMPH || !in_emphasis_run(node)) return false;
  const vellix_strbuf *out = state->buffer;
  vellix_node *child = first_child(node);
  if (child && child->type == VELLIX_NODE_EMPH && in_emphasis_run(child))
    return out->size > 0 && out->ptr[out->size - 1] == '*';
  bool flip = true;  // this node's choice is the opposite of its parent's
  vellix_node *n = node->parent;
  for (int32_t d = depth - 1;; d--, n = n->parent, flip = !flip) {
    if (d < tracked_emphasis) return flip != tracked_underscore(marks, d);
    if (n->type != VELLIX_NODE_EMPH || !in_emphasis_run(n)) return flip;
  }
}

// Emphasis that opens inside a word takes "*" (see needs_star), and its
// opener can then close as well; with "*" emphasis open around it, it would
// close that one. The letter before it written as a reference is
// punctuation, after which the opener can only open.
bool opens_inside_word_under_star(const emphasis_marks *marks, const vellix_node *text, int32_t c) {
  const vellix_node *emphasis = text->next;
  if (class_of(c) != char_class::other || inner_edge(emphasis, false) != char_class::other)
    return false;
  int32_t d = marks->depth - 1;
  for (const vellix_node *p = text->parent; p && d >= 0 && is_inline_type(p->type); p = p->parent) {
    if (p->type == VELLIX_NODE_LINK || p->type == VELLIX_NODE_IMAGE) break;
    if (!is_emphasis(p)) continue;
    if (d >= tracked_emphasis) break;
    if (!tracked_underscore(marks, d)) return true;
    d--;
  }
  return false;
}

// ---- the canonical form ------------------------------------------------------
//
// A run is pure when it can only open, or only close. In the canonical form
// every character that touches a run from outside and is neither space nor
// punctuation (a letter, a digit, U+FFFD) is written as a character
// reference, which is punctuation to the reader, and so is every space that
// touches one from inside. An opener then follows a space, a line's edge or
// punctuation and precedes no space, so it opens; it can close as well only
// where it follows punctuation and precedes punctuation (mirrored for
// closers). With runs written apart, pure runs pair as the tree nests: each
// closer's nearest open opener of its character is its own, the pairs
// inside having gone first, and their lengths (one or two) give emphasis or
// strong emphasis. An opener that can close too is safe where no open
// emphasis around it in the scope could be taken by it: for "_" none
// written with "_" (a "_" that takes nothing bars every later "_" closer
// from the openers before it), for "*" none of its own length (the rule of
// three keeps runs of one and two apart). Tildes pair only by length. So
// each node takes a character those rules and the runs it touches leave:
// runs that touch must differ, or they read as one.

// The low bits of emphasis_plan::canonical pick the character where either
// would do: the writer's own, "*", or the other one than the parent's.
// canonical_join: text beside a run that begins (after it) or ends (before
// it) with delimiters of the run's character writes them bare, so that they
// join the run and are left over as text when the reader pairs it, where
// escaped they would be punctuation that lets the run close.
constexpr uint8_t canonical_preference = 3, canonical_join = 4;

// The bytes of text, at its start or end, that a joining form writes bare:
// the delimiters d there (at most 5, so that out needs 16 bytes), written into out. What the text
// has next to them then flanks the run: a letter or the like there is written as a reference too,
// which is punctuation, so that the run can only close after a closer, or only open before an
// opener. 0 for none.
size_t joined_edge(const char *text, size_t len, bool at_end, unsigned char d, char *out) {
  size_t n = 0;
  while (n < len && n < 5 && static_cast<unsigned char>(text[at_end ? len - 1 - n : n]) == d) n++;
  if (n == 0) return 0;
  char ref[16] = "";
  size_t extra = 0;
  if (n < len) {
    int32_t bytes, c;
    c = at_end ? last_code_point(text, len - n, &bytes)
               : first_code_point(text + n, len - n, &bytes);
    c = written_code_point(c, &bytes);
    if (class_of(c) == char_class::other) {
      reference_for(c, ref);
      extra = static_cast<size_t>(bytes);
    }
  }
  if (n + extra > len) return 0;
  size_t r = strlen(ref);
  if (at_end) {
    memcpy(out, ref, r);
    memset(out + r, d, n);
  } else {
    memset(out, d, n);
    memcpy(out + n, ref, r);
  }
  out[n + r] = '\0';
  return n + extra;
}

bool joins_text_before(const vellix_render_state *state, const vellix_node *node) {
  const vellix_node *prev = node->prev;
  if (!prev || prev->type != VELLIX_NODE_TEXT || line_is_empty(state)) return false;
  const vellix_strbuf *out = state->buffer;
  unsigned char last = out->size > 0 ? out->ptr[out->size - 1] : 0;
  if (last != '*' && last != '_') return false;
  const char *text = vellix_node_get_literal(const_cast<vellix_node *>(prev));
  size_t len = strlen(text);
  char joined[32];
  return joined_edge(text, len, true, last, joined) > 0;
}

// The class of a delimited node's first character inside, as the canonical
// form writes it: a space there is a reference, and a link written bare
// begins with a letter.
char_class canonical_inside(const vellix_render_state *state, const vellix_node *node) {
  vellix_node *first = first_child(node);
  if (first && first->type == VELLIX_NODE_LINK && bare_link_text(state, first))
    return char_class::other;
  char_class c = inner_edge(node, false);
  return c == char_class::space ? char_class::punct : c;
}

bool opener_can_close(const vellix_render_state *state, const vellix_node *node) {
  return class_before(state) != char_class::space &&
         canonical_inside(state, node) == char_class::punct;
}

// What the emphasis open around node (up to the nearest link, whose text is
// read on its own) was written with: bit 0 "*" of one, bit 1 "*" of two,
// bit 2 "_". The walk is bounded, so deep nesting stays linear; what lies
// beyond is left to the read-back.
constexpr unsigned star_one = 1, star_two = 2, underscores = 4;

unsigned open_emphasis_around(const emphasis_marks *marks, const vellix_node *node, int32_t depth) {
  unsigned used = 0;
  int32_t d = depth - 1, steps = 0;
  for (const vellix_node *p = node->parent; p && d >= 0 && is_inline_type(p->type) && steps++ < 256;
       p = p->parent) {
    if (p->type == VELLIX_NODE_LINK || p->type == VELLIX_NODE_IMAGE) break;
    if (!is_emphasis(p)) continue;
    if (d >= tracked_emphasis) break;
    used |= tracked_underscore(marks, d) ? underscores
            : delimiter_length(p) == 1   ? star_one
                                         : star_two;
    d--;
  }
  return used;
}

// The characters an opener that can close may take beside the emphasis
// open around it: bit 0 "*", bit 1 "_".
unsigned free_for_closing_opener(unsigned used, const vellix_node *node) {
  unsigned star = delimiter_length(node) == 1 ? star_one : star_two;
  return ((used & star) ? 0u : 1u) | ((used & underscores) ? 0u : 2u);
}

// Emphasis first in node that touches its opener must take the other
// character, and then must still be free to open there: which of node's
// characters leave it one.
unsigned leaves_first_child_free(const vellix_render_state *state, unsigned used,
                                 const vellix_node *node) {
  const vellix_node *child = first_child(node);
  if (!is_emphasis(child) || canonical_inside(state, child) != char_class::punct) return 3;
  unsigned child_free = free_for_closing_opener(used, child);
  // node with "*" leaves "_" to the child, and the other way round.
  return ((child_free & 2) ? 1u : 0u) | ((child_free & 1) ? 2u : 0u);
}

bool canonical_character(const vellix_render_state *state, const emphasis_marks *marks,
                         vellix_node *node, int32_t depth, bool choice) {
  unsigned allowed = 3;  // bit 0 "*", bit 1 "_"
  const vellix_strbuf *out = state->buffer;
  // Text before it that ends in delimiters written bare joins this run.
  if ((marks->plan->canonical & canonical_join) && joins_text_before(state, node))
    return out->ptr[out->size - 1] == '_';
  if (!line_is_empty(state) && out->size > 0 &&
      (is_emphasis(node->prev) || (!node->prev && is_emphasis(node->parent)))) {
    unsigned char last = out->ptr[out->size - 1];
    if (last == '*') allowed &= ~1u;
    if (last == '_') allowed &= ~2u;
  }
  bool in_emphasis = is_emphasis(node->parent) && depth > 0;
  bool parent_underscore = in_emphasis && tracked_underscore(marks, depth - 1);
  unsigned parent_bit = parent_underscore ? 2u : 1u;
  // The closer meets the parent's.
  if (in_emphasis && !node->next) allowed &= ~parent_bit;
  unsigned used = open_emphasis_around(marks, node, depth);
  if (opener_can_close(state, node)) allowed &= free_for_closing_opener(used, node);
  // Emphasis after this one that closes the parent meets both this one's
  // closer and the parent's, and must differ from each: this one then
  // takes the parent's character.
  unsigned wanted = allowed & leaves_first_child_free(state, used, node);
  if (in_emphasis && is_emphasis(node->next) && !node->next->next && (wanted & parent_bit))
    wanted &= parent_bit;
  if (wanted) allowed = wanted;
  // Where nothing is left the writer's own choice stands, for the read-back
  // to reject: see plan_scope.
  if (allowed == 1 || allowed == 2) return allowed == 2;
  uint8_t preference = marks->plan->canonical & canonical_preference;
  if (allowed == 0 || preference == 1) return choice;
  return preference == 2 ? false : in_emphasis && !parent_underscore;
}

// The first (or last) character of text in the canonical form: a reference
// where it touches a run from outside and is neither space nor punctuation,
// or touches one from inside and is a space; as it is (-1) where it touches
// one from inside and is neither; else 0, for the writer's other rules.
int32_t canonical_reference(const vellix_render_state *state, const emphasis_plan *plan,
                            const vellix_node *node, const char *text, size_t len, bool at_end,
                            char *out) {
  const vellix_node *outside = at_end ? node->next : node->prev;
  bool beside = is_delimited(outside), inside = !outside && is_delimited(node->parent);
  if (!beside && !inside) return 0;
  if (beside && (plan->canonical & canonical_join) && is_emphasis(outside)) {
    // After a closer, the closer's character; before an opener, either.
    unsigned char d = static_cast<unsigned char>(at_end ? text[len - 1] : '\0');
    if (!at_end && state->buffer->size > 0 && !line_is_empty(state))
      d = state->buffer->ptr[state->buffer->size - 1];
    if (d == '*' || d == '_') {
      if (size_t n = joined_edge(text, len, at_end, d, out)) return static_cast<int32_t>(n);
    }
  }
  int32_t bytes;
  int32_t c = at_end ? last_code_point(text, len, &bytes) : first_code_point(text, len, &bytes);
  if (c < 0 && at_end && static_cast<unsigned char>(text[len - 1]) < 0x80) return 0;
  // A bad byte is written as U+FFFD, one for each.
  c = written_code_point(c, &bytes);
  if (static_cast<size_t>(bytes) > len) return 0;
  char_class k = class_of(c);
  if (inside && k == char_class::other) return -1;
  if (k != (inside ? char_class::space : char_class::other)) return 0;
  reference_for(c, out);
  return bytes;
}

// A letter or digit (or anything else that is neither space nor
// punctuation) beside a run of a node the plan marks, written as a
// reference: returns its bytes, 0 where the plan says nothing, -1 where it
// keeps the character as it is.
int32_t planned_reference(const vellix_render_state *state, const emphasis_marks *marks,
                          const vellix_node *node, const char *text, size_t len, bool at_end,
                          char *out) {
  if (!marks->plan || (marks->plan->count == 0 && !marks->plan->canonical)) return 0;
  const vellix_node *outside = at_end ? node->next : node->prev;
  const vellix_node *inside = !outside && is_delimited(node->parent) ? node->parent : nullptr;
  if (marks->plan->canonical)
    return canonical_reference(state, marks->plan, node, text, len, at_end, out);
  uint8_t flags = is_delimited(outside) ? plan_flags(marks->plan, outside) & ~plan_inner_references
                  : inside              ? plan_flags(marks->plan, inside) & ~plan_references
                                        : 0;
  if ((flags & (plan_join | plan_chosen)) == (plan_join | plan_chosen) &&
      is_emphasis(outside ? outside : inside)) {
    auto d = static_cast<unsigned char>((flags & plan_underscore) ? '_' : '*');
    // A text of nothing but delimiters joins the run before it, or only
    // that after it where none is before (as the pairing search models it).
    bool start_owned = is_delimited(node->prev) || (!node->prev && is_delimited(node->parent));
    size_t run = 0;
    while (run < len && static_cast<unsigned char>(text[run]) == d) run++;
    if (!(at_end && run == len && start_owned))
      if (size_t n = joined_edge(text, len, at_end, d, out)) return static_cast<int32_t>(n);
  }
  if (flags & plan_bare) return -1;
  if (!(flags & (plan_references | plan_inner_references))) return 0;
  int32_t bytes;
  int32_t c = at_end ? last_code_point(text, len, &bytes) : first_code_point(text, len, &bytes);
  if (c < 0 && at_end) {
    // A bad byte is written as U+FFFD, one for each.
    if (static_cast<unsigned char>(text[len - 1]) < 0x80) return 0;
    c = 0xFFFD, bytes = 1;
  }
  c = written_code_point(c, &bytes);
  if (class_of(c) != char_class::other || static_cast<size_t>(bytes) > len) return 0;
  reference_for(c, out);
  return bytes;
}

}  // namespace

uint8_t plan_flags(const emphasis_plan *plan, const vellix_node *node) {
  if (!plan) return 0;
  for (int32_t i = 0; i < plan->count; i++)
    if (plan->nodes[i] == node) return plan->flags[i];
  return 0;
}

bool planned_character(const emphasis_plan *plan, const vellix_node *node, bool choice) {
  uint8_t flags = plan_flags(plan, node);
  if (flags & plan_chosen) choice = (flags & plan_underscore) != 0;
  return (flags & plan_flip) ? !choice : choice;
}

size_t edge_reference(const vellix_render_state *state, const emphasis_marks *marks,
                      const vellix_node *node, const char *text, size_t len, bool after_delimiter,
                      bool at_end, char *out) {
  if (len == 0) return 0;
  int32_t bytes, c;
  bool blocked;
  if (int32_t n = planned_reference(state, marks, node, text, len, at_end, out))
    return n < 0 ? 0 : static_cast<size_t>(n);
  if (!at_end) {
    c = written_code_point(first_code_point(text, len, &bytes), &bytes);
    if (is_emphasis(node->prev) && after_delimiter && closer_needs_reference(state, c)) {
      reference_for(c, out);
      return static_cast<size_t>(bytes);
    }
    if (static_cast<unsigned char>(text[0]) < 0x80) return 0;
    bool after_opener = after_delimiter && !node->prev;
    blocked = (after_opener && blocks_inner_edge(c)) ||
              (is_emphasis(node->prev) && blocks_outer_edge(c, node->prev, false));
  } else {
    c = last_code_point(text, len, &bytes);
    // A link first in the emphasis may yet be written bare after a letter
    // (see bare_literal), where the letter must stay as it is.
    const vellix_node *first = is_emphasis(node->next) ? first_child(node->next) : nullptr;
    bool may_be_bare =
        first && first->type == VELLIX_NODE_LINK && (state->options & VELLIX_OPT_AUTOLINKS);
    if (c >= 0 && c < 0x80 && first && !may_be_bare && blocks_outer_edge(c, node->next, true)) {
      reference_for(c, out);
      return 1;
    }
    if (first && !may_be_bare) {
      // A bad byte is written as U+FFFD, which its reference stands for too.
      int32_t written_bytes = bytes, w = written_code_point(c, &written_bytes);
      if (opens_inside_word_under_star(marks, node, w)) {
        reference_for(w, out);
        return static_cast<size_t>(written_bytes);
      }
    }
    if (static_cast<unsigned char>(text[len - 1]) < 0x80) return 0;
    // A bad byte is written as U+FFFD, a character like a letter here, and
    // its reference stands for it.
    c = written_code_point(c, &bytes);
    bool before_closer = !node->next && is_emphasis(node->parent);
    blocked = (before_closer && blocks_inner_edge(c)) ||
              (is_emphasis(node->next) &&
               (blocks_outer_edge(c, node->next, true) ||
                (static_cast<size_t>(bytes) < len && closes_open_emphasis_after(c, node))));
  }
  // A byte that begins no character has no reference of its own.
  if (!blocked || c < 0) return 0;
  reference_for(c, out);
  return static_cast<size_t>(bytes);
}

bool canonical_single_tilde(const vellix_render_state *state, const emphasis_plan *plan,
                            const vellix_node *node, int32_t depth, uint64_t single_tildes,
                            bool choice) {
  unsigned allowed = 3;  // bit 0 "~~", bit 1 "~"
  if (opener_can_close(state, node)) {
    int32_t d = depth - 1, steps = 0;
    for (const vellix_node *p = node->parent;
         p && d >= 0 && is_inline_type(p->type) && steps++ < 256; p = p->parent) {
      if (p->type == VELLIX_NODE_LINK || p->type == VELLIX_NODE_IMAGE) break;
      if (p->type != VELLIX_NODE_STRIKETHROUGH) continue;
      allowed &= (single_tildes >> (d % 64) & 1) ? ~2u : ~1u;
      d--;
    }
  }
  if (allowed == 1 || allowed == 2)
    choice = allowed == 2;
  else if (allowed == 3 && (plan->canonical & canonical_preference) == 2)
    choice = false;
  return planned_character(plan, node, choice);
}

void write_emphasis(vellix_render_state *state, emphasis_marks *marks, vellix_node *node,
                    bool entering) {
  bool underscore;
  if (entering) {
    int32_t depth = marks->depth++;
    underscore = enter_underscore(state, marks, node, depth);
    if (depth < tracked_emphasis && marks->plan && marks->plan->canonical)
      underscore = canonical_character(state, marks, node, depth, underscore);
    if (depth < tracked_emphasis) underscore = planned_character(marks->plan, node, underscore);
    underscore = source_character(marks->plan, node, underscore);
    if (depth < tracked_emphasis) {
      uint64_t bit = uint64_t{1} << depth;
      marks->underscores = underscore ? marks->underscores | bit : marks->underscores & ~bit;
    }
  } else {
    underscore =
        source_character(marks->plan, node, exit_underscore(state, marks, node, --marks->depth));
  }
  bool strong = node->type == VELLIX_NODE_STRONG;
  emit_literal(state, underscore ? (strong ? "__" : "_") : (strong ? "**" : "*"));
}

// ---- planning a scope ------------------------------------------------------
//
// The choices above look at a node and its neighbours; how the reader pairs
// runs depends on the whole scope (a paragraph's, heading's or cell's
// inlines, with each link's text paired on its own inside it). So a scope
// whose delimited nodes are not all of the plain shape below is written
// alone and read back, and where it reads back otherwise, the plan that
// overrides the writer's choice for the nodes nearest the first difference
// is searched for, a bounded number of tries.

namespace {

// The class of the character the reader meets beside a run, for text that
// the writer copies as it is: ASCII only (else -1, not known here), and
// none of the delimiter bytes or controls.
int plain_class(const vellix_node *n, bool at_end) {
  if (!n || n->type != VELLIX_NODE_TEXT) return -1;
  const char *s = reinterpret_cast<const char *>(literal(n));
  int32_t len = s ? n->literal_len : 0;
  if (len <= 0) return -1;
  auto c = static_cast<unsigned char>(at_end ? s[len - 1] : s[0]);
  if (c >= 0x80 || (c < 0x20) || c == '*' || c == '_' || c == '~' || c == 0x7F) return -1;
  return static_cast<int>(class_of(c));
}

int outer_class(const vellix_node *n, const vellix_node *beside, bool at_end) {
  if (!beside) {
    const vellix_node *p = n->parent;
    // A link's text is read between its brackets.
    return static_cast<int>(p && (p->type == VELLIX_NODE_LINK || p->type == VELLIX_NODE_IMAGE)
                                ? char_class::punct
                                : char_class::space);
  }
  if (beside->type == VELLIX_NODE_SOFTBREAK || beside->type == VELLIX_NODE_LINEBREAK)
    return static_cast<int>(char_class::space);
  return plain_class(beside, !at_end);
}

// Delimited nodes that hold no other and touch none, with text inside
// their runs and text, a line end or the scope's edge outside, where each
// opener can only open and each closer only close: the reader pairs them
// as written whatever character each takes. Text written next to them
// ends on an ASCII character that is no delimiter, so it is written as it
// is, or escaped (punctuation either way).
bool plainly_delimited(const vellix_node *n, bool autolinks) {
  if (is_delimited(n->parent)) return false;
  int before = outer_class(n, n->prev, false), after = outer_class(n, n->next, true);
  int first = plain_class(first_child(n), false), last = plain_class(last_child(n), true);
  if (before < 0 || after < 0 || first < 0 || last < 0) return false;
  auto space = static_cast<int>(char_class::space), other = static_cast<int>(char_class::other);
  // An address or URL literal could run on over a delimiter that touches it.
  if (autolinks && (before != space || (after != space && last != other))) return false;
  bool opens = (before == space && first != space) || (before != space && first == other);
  bool closes = (after == space && last != space) || (after != space && last == other);
  return opens && closes;
}

bool needs_planning(const vellix_node *scope, int32_t options) {
  bool autolinks = (options & VELLIX_OPT_AUTOLINKS) != 0;
  for (const vellix_node *n = first_child(scope); n; n = walk_next(n, scope, true))
    if (is_delimited(n) && !plainly_delimited(n, autolinks)) return true;
  return false;
}

// A scope's inlines as a string to compare: text with each byte that
// begins no character as U+FFFD (as every writer but HTML has it), and a
// mark for each other node's events, with what else it holds.
constexpr unsigned char mark = 1;

void append_escaped(vellix_strbuf *out, const char *s) {
  if (!s) return;
  const auto *p = reinterpret_cast<const unsigned char *>(s);
  auto len = static_cast<int32_t>(strlen(s));
  for (int32_t i = 0; i < len;) {
    // Plain ASCII, nearly all text, goes in runs.
    int32_t run = i;
    while (run < len && p[run] < 0x80 && p[run] != mark) run++;
    if (run > i) {
      vellix_strbuf_append(out, p + i, run - i);
      i = run;
      continue;
    }
    int32_t c;
    int32_t k = utf8_decode_char(p + i, len - i, &c);
    if (k <= 0) {
      vellix_strbuf_append(out, reinterpret_cast<const unsigned char *>("\xEF\xBF\xBD"), 3);
      i++;
      continue;
    }
    if (p[i] == mark) vellix_strbuf_append_byte(out, mark);
    vellix_strbuf_append(out, p + i, k);
    i += k;
  }
}

void append_mark(vellix_strbuf *out, const vellix_node *n, bool entering) {
  // A soft break only gets a mark where it counts as a hard one.
  int type = n->type == VELLIX_NODE_SOFTBREAK ? static_cast<int>(VELLIX_NODE_LINEBREAK) : n->type;
  unsigned char m[3] = {mark, static_cast<unsigned char>(type + 2),
                        static_cast<unsigned char>(entering ? 'e' : 'x')};
  vellix_strbuf_append(out, m, 3);
}

// A destination as an href writes it: the writer may spell one another way
// ("<# >" as "#%20") that reads back as other bytes with the same link. Bad
// bytes become U+FFFD first, as the writer writes them.
void append_destination(vellix_strbuf *out, const char *url) {
  if (!url) return;
  vellix_strbuf read = strbuf_with(out->mem);
  append_escaped(&read, url);
  escape_href(out, read.ptr, read.size);
  vellix_strbuf_release(&read);
}

// Where each delimited node's opener falls in the signature.
struct placed {
  const vellix_node *node;
  int32_t at;
};

// Under VELLIX_OPT_SOFT_TO_HARD (soft_as_hard) a soft break is what a hard
// one is: the writer writes it as one.
void signature(const vellix_node *scope, bool soft_as_hard, vellix_strbuf *out,
               vellix_strbuf *places) {
  const vellix_node *n = first_child(scope);
  while (n) {
    auto *node = const_cast<vellix_node *>(n);
    if (n->type == VELLIX_NODE_TEXT) {
      append_escaped(out, vellix_node_get_literal(node));
    } else if (n->type == VELLIX_NODE_SOFTBREAK && !soft_as_hard) {
      // Wrapping moves line ends and writes them as spaces: either is
      // whitespace beside a run.
      vellix_strbuf_append_byte(out, ' ');
    } else {
      if (places && is_delimited(n)) {
        placed p{n, out->size};
        vellix_strbuf_append(places, reinterpret_cast<const unsigned char *>(&p), sizeof p);
      }
      append_mark(out, n, true);
      if (n->type == VELLIX_NODE_CODE || n->type == VELLIX_NODE_HTML_INLINE)
        append_escaped(out, vellix_node_get_literal(node));
      if (n->type == VELLIX_NODE_LINK || n->type == VELLIX_NODE_IMAGE) {
        append_destination(out, vellix_node_get_url(node));
        vellix_strbuf_append_byte(out, mark);
        vellix_strbuf_append_byte(out, 0x7F);
        append_escaped(out, vellix_node_get_title(node));
        vellix_strbuf_append_byte(out, mark);
      }
      if (n->type == VELLIX_NODE_FOOTNOTE_REFERENCE)
        append_escaped(out, vellix_node_get_footnote_label(node));
    }
    // Leaving every node that ends here, innermost first.
    if (first_child(n)) {
      n = first_child(n);
      continue;
    }
    if (n->type != VELLIX_NODE_TEXT && (n->type != VELLIX_NODE_SOFTBREAK || soft_as_hard))
      append_mark(out, n, false);
    while (n != scope && !n->next) {
      n = n->parent;
      if (n != scope) append_mark(out, n, false);
    }
    n = n == scope ? nullptr : n->next;
  }
}

constexpr int32_t reads_back = -1;
constexpr int32_t reads_as_other_blocks = -2;

struct trial_context {
  vellix_mem *mem;
  vellix_node *scope;
  int32_t options, read_options, width;
  scope_writer write;
  const vellix_strbuf *expected;
  vellix_strbuf got;
  bool soft_as_hard;
  vellix_strbuf definitions;  // read after each try; see note_definitions
};

// A scope read back alone has no footnote definitions, so its references
// would read as text under every plan: each label it refers to is defined
// after it, in blocks of their own that the comparison passes over.
void note_definitions(const vellix_node *scope, int32_t read_options, vellix_strbuf *out) {
  if (!(read_options & VELLIX_OPT_FOOTNOTES)) return;
  const vellix_node *n = first_child(scope);
  while (n) {
    if (n->type == VELLIX_NODE_FOOTNOTE_REFERENCE) {
      vellix_strbuf_append_cstr(out, "\n\n[^");
      vellix_strbuf_append_cstr(out, vellix_node_get_footnote_label(const_cast<vellix_node *>(n)));
      vellix_strbuf_append_cstr(out, "]: x\n");
    }
    if (first_child(n)) {
      n = first_child(n);
      continue;
    }
    while (n != scope && !n->next) n = n->parent;
    n = n == scope ? nullptr : n->next;
  }
}

// Only the definitions note_definitions added may follow the scope.
bool only_definitions_after(const vellix_node *block) {
  for (const vellix_node *n = block->next; n; n = n->next)
    if (n->type != VELLIX_NODE_FOOTNOTE_DEFINITION) return false;
  return true;
}

// Writes the scope with plan and reads it back: reads_back, or the offset
// of the first difference in the signature.
int32_t try_plan(trial_context *t, const emphasis_plan *plan) {
  char *text = t->write(t->scope, t->options, t->width, plan);
  vellix_parser *parser = vellix_parser_new_with_mem(t->read_options, t->mem);
  vellix_parser_feed(parser, text, strlen(text));
  if (t->definitions.size)
    vellix_parser_feed(parser, reinterpret_cast<const char *>(t->definitions.ptr),
                       static_cast<size_t>(t->definitions.size));
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  t->mem->free(text);
  vellix_node *block = first_child(doc);
  int want = t->scope->type == VELLIX_NODE_HEADING ? VELLIX_NODE_HEADING : VELLIX_NODE_PARAGRAPH;
  int32_t result = reads_as_other_blocks;
  if (block && block->type == want &&
      (!block->next || (t->definitions.size && only_definitions_after(block)))) {
    vellix_strbuf_clear(&t->got);
    signature(block, t->soft_as_hard, &t->got, nullptr);
    const vellix_strbuf *e = t->expected;
    int32_t k = 0;
    while (k < e->size && k < t->got.size && e->ptr[k] == t->got.ptr[k]) k++;
    result = k == e->size && k == t->got.size ? reads_back : k;
  }
  vellix_node_free(doc);
  return result;
}

void set_flags(emphasis_plan *plan, const vellix_node *node, uint8_t flags) {
  for (int32_t i = 0; i < plan->count; i++)
    if (plan->nodes[i] == node) {
      plan->flags[i] = flags;
      return;
    }
  if (plan->count == emphasis_plan::most) return;
  plan->nodes[plan->count] = node;
  plan->flags[plan->count++] = flags;
}

// In a seed only (above the flags' byte): every node takes the one
// character, so that runs that touch join, as the reader may have met them.
constexpr uint16_t plan_same = 256;

// The tries a scope may take: each writes and reads the scope once.
constexpr int32_t most_tries = 96;
// Scopes up to this many bytes may take every try. A longer one takes
// fewer, in proportion, so that no scope costs more re-reading than a
// short scope's full search, and the writer stays a few times its plain
// cost on dense emphasis however long a paragraph grows.
constexpr int32_t full_search_bytes = 2048;
constexpr int32_t fewest_tries = 4;

int32_t tries_for(int32_t bytes) {
  if (bytes <= full_search_bytes) return most_tries;
  int64_t tries = int64_t{most_tries} * full_search_bytes / bytes;
  return tries < fewest_tries ? fewest_tries : static_cast<int32_t>(tries);
}
// The nodes tried on either side of the first difference.
constexpr int32_t nearest = 3;

// From plan, changes the flags of one node at a time among those nearest
// the first difference, keeping each change that moves it later, until the
// scope reads back or no change helps. Returns the last difference.
bool alternates(const vellix_node *node);

void seed_plan(emphasis_plan *plan, const placed *at, int32_t count, uint16_t seed) {
  plan->count = 0;
  for (int32_t k = 0; k < count && k < emphasis_plan::most; k++) {
    auto flags = static_cast<uint8_t>(seed & 0xFF);
    if ((seed & plan_chosen) && !(seed & plan_same) && alternates(at[k].node))
      flags ^= plan_underscore;
    set_flags(plan, at[k].node, flags);
  }
}

// Odd in the count of delimited nodes around node and of those right
// before it, each touching the next.
bool alternates(const vellix_node *node) {
  int32_t steps = 0;  // bounded under deep nesting
  bool odd = false;
  for (const vellix_node *n = node->parent; is_delimited(n) && steps < 64; n = n->parent, steps++)
    odd = !odd;
  for (const vellix_node *n = node->prev; is_delimited(n) && steps < 128; n = n->prev, steps++)
    odd = !odd;
  return odd;
}

int32_t search(trial_context *t, emphasis_plan *plan, const placed *at, int32_t count, int32_t diff,
               int32_t *tries, int32_t limit) {
  static constexpr uint8_t moves[] = {plan_flip,
                                      plan_references,
                                      plan_bare,
                                      plan_inner_references,
                                      plan_flip | plan_references,
                                      plan_flip | plan_bare,
                                      plan_flip | plan_inner_references};
  while (diff >= 0 && *tries < limit) {
    // The openers nearest the difference: the last ones before it, then
    // the first ones after it.
    int32_t split = 0;
    while (split < count && at[split].at <= diff) split++;
    const vellix_node *candidates[2 * nearest];
    int32_t n = 0;
    for (int32_t k = split - 1; k >= 0 && k >= split - nearest; k--) candidates[n++] = at[k].node;
    for (int32_t k = split; k < count && k < split + nearest; k++) candidates[n++] = at[k].node;
    bool better = false;
    for (int32_t k = 0; k < n && !better && *tries < limit; k++) {
      uint8_t was = plan_flags(plan, candidates[k]);
      for (uint8_t m : moves) {
        if (*tries >= limit) break;
        set_flags(plan, candidates[k], was ^ m);
        int32_t d = try_plan(t, plan);
        ++*tries;
        if (d == reads_back || d > diff) {
          diff = d;
          better = true;
          break;
        }
        set_flags(plan, candidates[k], was);
      }
    }
    if (!better) break;
  }
  return diff;
}

// From the canonical form: runs that touch may have to join, and which of
// several neighbours must change at once shows only when all do. So every
// combination of turned characters among the nodes nearest the first
// difference is tried, keeping the first that moves it later, until the
// scope reads back or none does.
constexpr int32_t jointly = 6;

// The nodes tried together: those nearest the difference, or the last one
// opened before it with the delimited nodes around it and the one before it,
// which a run that closes too soon may belong to.
int32_t joint_nodes(const placed *at, int32_t count, int32_t split, bool around,
                    const vellix_node **nodes) {
  int32_t n = 0;
  if (!around) {
    for (int32_t k = split - 1; k >= 0 && n < jointly - 1; k--) nodes[n++] = at[k].node;
    for (int32_t k = split; k < count && n < jointly; k++) nodes[n++] = at[k].node;
    return n;
  }
  if (split == 0) return 0;
  const vellix_node *last = at[split - 1].node;
  nodes[n++] = last;
  if (is_delimited(last->prev)) nodes[n++] = last->prev;
  for (const vellix_node *p = last->parent; is_delimited(p) && n < jointly; p = p->parent)
    nodes[n++] = p;
  return n;
}

int32_t search_jointly(trial_context *t, emphasis_plan *plan, const placed *at, int32_t count,
                       int32_t diff, int32_t *tries, int32_t limit) {
  while (diff >= 0 && *tries < limit) {
    int32_t split = 0;
    while (split < count && at[split].at <= diff) split++;
    bool better = false;
    for (bool around : {false, true}) {
      const vellix_node *nodes[jointly];
      uint8_t was[jointly];
      int32_t n = joint_nodes(at, count, split, around, nodes);
      for (int32_t k = 0; k < n; k++) was[k] = plan_flags(plan, nodes[k]);
      for (unsigned mask = 0; mask < (1u << n) && !better && *tries < limit; mask++) {
        for (int32_t k = 0; k < n; k++)
          set_flags(plan, nodes[k], plan_chosen | ((mask >> k & 1) ? plan_underscore : 0));
        int32_t d = try_plan(t, plan);
        ++*tries;
        if (d == reads_back || d > diff) {
          diff = d;
          better = true;
        }
      }
      if (better) break;
      for (int32_t k = 0; k < n; k++) set_flags(plan, nodes[k], was[k]);
    }
    if (!better) break;
  }
  return diff;
}

// ---- a search that follows the reader's pairing --------------------------
//
// Where no form above reads back, each node's character (or tilde count)
// and whether the letters beside its runs are references are chosen node by
// node in the order the openers come, while the reader's pairing is played
// through the scope as written so far. Delimiters of several nodes that
// touch with one character are one run, which the reader pairs by what is
// left of it and by the rule of three on its whole length: forms that two
// characters kept apart cannot reach. A closer only ever takes an opener
// before it, so once a boundary's runs are played their pairs are final, and
// a choice that pairs a run with the wrong node, or leaves a delimiter as
// text, is dropped there with every choice after it. The model sees the
// classes of the characters beside each run as the writer writes them;
// what it gets wrong the read-back of the chosen form catches.

// One piece of the scope as written: text or another inline seen only by
// the classes at its edges, or one delimited node's opener or closer. The
// edge of a text that touches a run belongs to the node of that run, whose
// choice says whether a letter there is a reference.
struct piece {
  int32_t node;  // index into the plan's nodes for a delimiter, else -1
  bool opening;
  char_class first, last;
  int32_t first_owner, last_owner;  // -1: written as the writer likes
  bool first_inside, last_inside;   // the owner's run is around the text
  // Delimiter characters at a text's edge beside a run (first_owner's), as
  // a piece of their own: escaped they are punctuation, joined (see
  // plan_join) they are part of the run that the reader must leave over.
  unsigned char literal = 0;
  int32_t literal_count = 0;
  // A link that bare_owner's choice may write bare, as its text: the
  // classes of that text's ends then.
  int32_t bare_owner = -1;
  char_class bare_first = char_class::punct, bare_last = char_class::punct;
  // 1 for the bracket that opens a link's text holding delimited nodes, -1
  // for what closes it: the reader pairs the runs between on their own.
  int32_t bracket = 0;
};

// A run on the reader's stack: its members are the delimiters it holds, in
// order, the first of them [front, back) still unpaired.
struct played_run {
  unsigned char c;
  bool may_open, may_close;
  int32_t length, left, index;
  int32_t front, back;  // into the member arrays
};

struct pairing_model {
  static constexpr int32_t most_pieces = 1024;
  // Zeroed by the caller's allocation.
  const vellix_node *nodes[emphasis_plan::most];
  int32_t count;
  piece pieces[most_pieces];
  int32_t piece_count;
  int32_t opener_piece[emphasis_plan::most];  // where each node opens
  bool beside_letter[emphasis_plan::most];    // a text edge it owns is neither
                                              // space nor punctuation
  bool owns_literal[emphasis_plan::most];     // delimiters at a text edge it owns
  bool bare_link[emphasis_plan::most];        // a link first in it may be bare
};

int32_t node_index(const pairing_model *m, const vellix_node *n) {
  for (int32_t i = 0; i < m->count; i++)
    if (m->nodes[i] == n) return i;
  return -1;
}

bool add_piece(pairing_model *m, piece p) {
  if (m->piece_count == pairing_model::most_pieces) return false;
  if (p.first == char_class::other && p.first_owner >= 0) m->beside_letter[p.first_owner] = true;
  if (p.last == char_class::other && p.last_owner >= 0) m->beside_letter[p.last_owner] = true;
  if (p.literal) m->owns_literal[p.first_owner] = true;
  if (p.bare_owner >= 0) m->bare_link[p.bare_owner] = true;
  m->pieces[m->piece_count++] = p;
  return true;
}

// The delimiters, at most as many as joined_edge writes bare, that begin (or
// end, at_end) a text.
constexpr size_t most_joined = 5;

size_t delimiter_edge(const char *s, size_t len, bool at_end) {
  if (len == 0) return 0;
  char d = at_end ? s[len - 1] : s[0];
  if (d != '*' && d != '_') return 0;
  size_t n = 0;
  while (n < len && n < most_joined && s[at_end ? len - 1 - n : n] == d) n++;
  return n;
}

// The class of the character beside delimiters a text writes bare: a letter
// or the like there is written as a reference (see joined_edge).
char_class beside_joined(const char *s, size_t len, bool at_end) {
  int32_t bytes;
  int32_t c = at_end ? last_code_point(s, len, &bytes) : first_code_point(s, len, &bytes);
  char_class k = class_of(written_code_point(c, &bytes));
  return k == char_class::other ? char_class::punct : k;
}

// A text as pieces: the delimiters at an edge that touches a run apart, as
// the writer may join them to it (a text of nothing but delimiters joins
// the run before it where there is one), and the rest.
bool add_text(pairing_model *m, const vellix_node *n, int32_t start_owner, int32_t end_owner) {
  const char *s = reinterpret_cast<const char *>(literal(n));
  size_t len = strlen(s);
  size_t lead = start_owner >= 0 ? delimiter_edge(s, len, false) : 0;
  bool whole = lead > 0 && strspn(s, s[0] == '*' ? "*" : "_") == len;
  size_t tail = end_owner >= 0 && !(whole && lead) ? delimiter_edge(s + lead, len - lead, true) : 0;
  auto literal_piece = [m, s](size_t at, size_t count, int32_t owner) {
    piece p{-1, false, char_class::punct, char_class::punct, owner, owner, false, false};
    p.literal = static_cast<unsigned char>(s[at]);
    p.literal_count = static_cast<int32_t>(count);
    return add_piece(m, p);
  };
  if (lead && !literal_piece(0, lead, start_owner)) return false;
  if (lead + tail < len) {
    piece p{-1,
            false,
            lead ? beside_joined(s + lead, len - lead, false) : text_edge_class(n, false),
            tail ? beside_joined(s, len - tail, true) : text_edge_class(n, true),
            lead ? -1 : start_owner,
            tail ? -1 : end_owner,
            !is_delimited(n->prev),
            !is_delimited(n->next)};
    if (!add_piece(m, p)) return false;
  }
  return !tail || literal_piece(len - tail, tail, end_owner);
}

bool holds_delimited(const vellix_node *link) {
  for (const vellix_node *d = first_child(link); d; d = walk_next(d, link, true))
    if (is_delimited(d)) return true;
  return false;
}

bool is_link(const vellix_node *n) {
  return n->type == VELLIX_NODE_LINK || n->type == VELLIX_NODE_IMAGE;
}

// Builds the model; false where the scope holds too many pieces. A link
// whose text holds delimited nodes is its text between two bracket pieces;
// any other is one piece, its text unseen (skipped counts those open).
bool model_scope(const vellix_node *scope, int32_t options, const placed *at, int32_t count,
                 pairing_model *m) {
  if (count > emphasis_plan::most) return false;
  for (int32_t k = 0; k < count; k++) m->nodes[m->count++] = at[k].node;
  const vellix_node *n = first_child(scope);
  int32_t skipped = 0;
  auto leave = [m, &skipped](const vellix_node *x) {
    if (!is_link(x)) return true;
    if (skipped > 0) return skipped--, true;
    piece p{-1, false, char_class::punct, char_class::punct, -1, -1, false, false};
    p.bracket = -1;
    return add_piece(m, p);
  };
  while (n) {
    if (is_link(n) && !skipped && holds_delimited(n)) {
      piece p{-1, false, char_class::punct, char_class::punct, -1, -1, false, false};
      p.bracket = 1;
      if (!add_piece(m, p)) return false;
    } else if (is_link(n)) {
      // Written with brackets or angle brackets, which are punctuation at
      // both ends.
      piece p{-1, false, char_class::punct, char_class::punct, -1, -1, false, false};
      // Bare, a link first in emphasis begins and ends with its text's
      // characters (see bare_link_text).
      const char *bare = n->type == VELLIX_NODE_LINK && !skipped && is_emphasis(n->parent)
                             ? bare_link_text_outside_links(options, const_cast<vellix_node *>(n))
                             : nullptr;
      if (bare && *bare) {
        size_t len = strlen(bare);
        int32_t bytes;
        p.bare_owner = node_index(m, n->parent);
        p.bare_first = class_of(written_code_point(first_code_point(bare, len, &bytes), &bytes));
        p.bare_last = class_of(written_code_point(last_code_point(bare, len, &bytes), &bytes));
      }
      if (!skipped && !add_piece(m, p)) return false;
      skipped++;
    }
    int32_t idx = is_delimited(n) ? node_index(m, n) : -1;
    if (is_delimited(n) && idx < 0) return false;
    if (idx >= 0) {
      m->opener_piece[idx] = m->piece_count;
      if (!add_piece(m, {idx, true, char_class::punct, char_class::punct, -1, -1, false, false}))
        return false;
    } else if (n->type == VELLIX_NODE_TEXT) {
      const char *s = reinterpret_cast<const char *>(literal(n));
      if (s && *s && !skipped) {
        auto owner = [m](const vellix_node *beside, const vellix_node *parent) {
          return is_delimited(beside)              ? node_index(m, beside)
                 : !beside && is_delimited(parent) ? node_index(m, parent)
                                                   : -1;
        };
        if (!add_text(m, n, owner(n->prev, n->parent), owner(n->next, n->parent))) return false;
      }
    } else if (!skipped && !is_link(n)) {
      char_class c = n->type == VELLIX_NODE_SOFTBREAK ? char_class::space : char_class::punct;
      char_class after = n->type == VELLIX_NODE_LINEBREAK ? char_class::space : c;
      if (!add_piece(m, {-1, false, c, after, -1, -1, false, false})) return false;
    }
    if (first_child(n)) {
      n = first_child(n);
      continue;
    }
    while (n != scope && !n->next) {
      if (!leave(n)) return false;
      n = n->parent;
      if (n == scope) break;
      if (is_delimited(n) && !add_piece(m, {node_index(m, n), false, char_class::punct,
                                            char_class::punct, -1, -1, false, false}))
        return false;
    }
    if (n == scope) break;
    if (!leave(n)) return false;
    n = n->next;
  }
  return true;
}

// Choice bits per node: bit 0 the other character ("_", or one tilde); bit 1
// a letter outside its runs, bit 2 one inside them, written as a reference.
// A side with no reference is modelled as written bare. The choices are
// tried in this order: bare or both sides first, which the writer writes as
// modelled; one side alone leaves the other to the writer's own rules.
// Bit 3 joins the delimiters at the edges of texts beside its runs to them
// (see plan_join), bit 4 writes a link first in it bare (plan_bare_link):
// each is tried after every choice without it.
constexpr uint8_t choose_other = 1, choose_outer = 2, choose_inner = 4, choose_join = 8,
                  choose_bare_link = 16;
constexpr uint8_t choice_order[] = {0, 1, 6, 7};
constexpr int32_t most_choices = 16;

unsigned char chosen_byte(const vellix_node *n, uint8_t choice) {
  if (n->type == VELLIX_NODE_STRIKETHROUGH) return '~';
  return (choice & choose_other) ? '_' : '*';
}

int32_t chosen_length(const vellix_node *n, uint8_t choice) {
  if (n->type == VELLIX_NODE_STRIKETHROUGH) return (choice & choose_other) ? 1 : 2;
  return delimiter_length(n);
}

// The choices the search tries for node k, in order; returns their count.
int32_t choices_of(const pairing_model *m, int32_t k, uint8_t *out) {
  int32_t n = m->beside_letter[k] ? 4 : 2;
  for (int32_t i = 0; i < n; i++) out[i] = choice_order[i];
  for (uint8_t extra : {choose_join, choose_bare_link}) {
    if (!(extra == choose_join ? m->owns_literal[k] : m->bare_link[k])) continue;
    for (int32_t i = 0; i < n; i++) out[n + i] = out[i] | extra;
    n *= 2;
  }
  return n;
}

// Whether a piece is delimiters the reader sees as a run: a node's, or a
// text's that its owner's choice joins to the run beside it.
bool joined(const pairing_model *m, const uint8_t *choice, const piece &p) {
  if (!p.literal) return false;
  uint8_t c = choice[p.first_owner];
  return (c & choose_join) && chosen_byte(m->nodes[p.first_owner], c) == p.literal;
}

bool in_run(const pairing_model *m, const uint8_t *choice, const piece &p) {
  return p.node >= 0 || joined(m, choice, p);
}

char_class seen_class(const uint8_t *choice, const piece &p, bool at_end) {
  if (p.bare_owner >= 0 && (choice[p.bare_owner] & choose_bare_link))
    return at_end ? p.bare_last : p.bare_first;
  char_class c = at_end ? p.last : p.first;
  int32_t owner = at_end ? p.last_owner : p.first_owner;
  bool inside = at_end ? p.last_inside : p.first_inside;
  if (c == char_class::other && owner >= 0 &&
      (choice[owner] & (inside ? choose_inner : choose_outer)))
    return char_class::punct;
  return c;
}

// The reader's pairing, played over the pieces [0, end) with the choices
// of the nodes that open there. Returns false as soon as a pair is not one
// of the tree's nodes or a delimiter is left as text; at the scope's end
// (end == piece_count) nothing may be left open either.
// Text joined to a run is no node's: its members are told apart by
// negative ids, so that two of them never pair as one node.
bool only_text(const played_run &r, const int32_t *member_node) {
  for (int32_t k = r.front; k < r.back; k++)
    if (member_node[k] >= 0) return false;
  return true;
}

bool play(const pairing_model *m, const uint8_t *choice, int32_t end) {
  // Each node has two runs, and each run at least one member of a node
  // between pieces of joined text, which are at most as many again.
  constexpr int32_t most_runs = 4 * emphasis_plan::most + 2;
  played_run stack[most_runs];
  int32_t depth = 0, runs = 0;
  int32_t member_node[most_runs], member_left[most_runs];
  int32_t members = 0;
  int32_t floors[11];
  for (int32_t &f : floors) f = -1;
  // Inside link text the reader pairs runs above base alone, and what is
  // left there when the text closes is text.
  constexpr int32_t most_brackets = 4;
  int32_t base = 0, outer_base[most_brackets], outer_floors[most_brackets][11], brackets = 0;
  int32_t i = 0;
  while (i < end) {
    const piece &at = m->pieces[i];
    if (at.bracket > 0) {
      if (brackets == most_brackets) return false;
      outer_base[brackets] = base;
      memcpy(outer_floors[brackets++], floors, sizeof floors);
      base = depth;
      for (int32_t &f : floors) f = -1;
    } else if (at.bracket < 0 && brackets > 0) {
      for (int32_t b = base; b < depth; b++)
        if (!only_text(stack[b], member_node)) return false;
      depth = base;
      base = outer_base[--brackets];
      memcpy(floors, outer_floors[brackets], sizeof floors);
    }
    if (!in_run(m, choice, at)) {
      i++;
      continue;
    }
    int32_t j = i;
    while (j < m->piece_count && in_run(m, choice, m->pieces[j])) j++;
    if (j > end) return true;  // the boundary is not all chosen yet
    char_class edge_before =
        i == 0 ? char_class::space : seen_class(choice, m->pieces[i - 1], true);
    char_class edge_after =
        j == m->piece_count ? char_class::space : seen_class(choice, m->pieces[j], false);
    auto byte_of = [m, choice](const piece &p) {
      return p.node >= 0 ? chosen_byte(m->nodes[p.node], choice[p.node]) : p.literal;
    };
    for (int32_t k = i; k < j;) {
      int32_t run_start = k;
      unsigned char c = byte_of(m->pieces[k]);
      played_run r{c, false, false, 0, 0, runs++, members, members};
      while (k < j && byte_of(m->pieces[k]) == c) {
        if (members == most_runs) return false;
        const piece &p = m->pieces[k];
        member_node[members] = p.node >= 0 ? p.node : -2 - k;
        member_left[members] =
            p.node >= 0 ? chosen_length(m->nodes[p.node], choice[p.node]) : p.literal_count;
        r.length += member_left[members++];
        k++;
      }
      r.back = members;
      r.left = r.length;
      // Runs of other characters beside it are punctuation to it.
      char_class before = run_start > i ? char_class::punct : edge_before;
      char_class after = k < j ? char_class::punct : edge_after;
      bool bs = before == char_class::space, bp = before == char_class::punct;
      bool as = after == char_class::space, ap = after == char_class::punct;
      bool left = !as && (!ap || bs || bp), right = !bs && (!bp || as || ap);
      r.may_open = left, r.may_close = right;
      if (c == '_' && left && right) r.may_open = bp, r.may_close = ap;
      bool text = only_text(r, member_node);
      if (!r.may_open && !r.may_close && text) continue;
      if ((!r.may_open && !r.may_close) || (c == '~' && r.length > 2)) return false;
      if (depth == most_runs) return false;
      stack[depth++] = r;
      // The closer just pushed takes what it can, as the reader does.
      played_run *cl = &stack[depth - 1];
      while (cl->may_close && cl->left > 0) {
        int fi = c == '_'   ? 2
                 : c == '~' ? 9 + cl->length - 1
                            : 3 + (cl->may_open ? 3 : 0) + cl->length % 3;
        int32_t o = depth - 2;
        if (o < base) o = -1;
        auto pairs = [cl](const played_run &op) {
          if (!op.may_open || op.c != cl->c) return false;
          if (cl->c == '~') return op.length == cl->length;
          return !(cl->may_open || op.may_close) || cl->length % 3 == 0 ||
                 (op.length + cl->length) % 3 != 0;
        };
        while (o >= base && stack[o].index >= floors[fi] && !pairs(stack[o])) o--;
        if (o < base || stack[o].index < floors[fi]) o = -1;
        if (o < 0) {
          floors[fi] = cl->index;
          if (!cl->may_open && !only_text(*cl, member_node)) return false;
          break;
        }
        // Runs between the two are left as text, which only joined text
        // may be.
        for (int32_t b = o + 1; b < depth - 1; b++)
          if (!only_text(stack[b], member_node)) return false;
        if (o + 2 != depth) {
          stack[o + 1] = *cl;
          depth = o + 2;
          cl = &stack[depth - 1];
        }
        played_run *op = &stack[o];
        int32_t use = c == '~' ? cl->left : op->left >= 2 && cl->left >= 2 ? 2 : 1;
        int32_t inner = op->back - 1, outer = cl->front;
        // The pair must be one node's opener and closer, whole.
        if (member_node[inner] != member_node[outer] || member_left[inner] != use ||
            member_left[outer] != use)
          return false;
        op->back--, op->left -= use;
        cl->front++, cl->left -= use;
        if (op->left == 0) {
          stack[o] = *cl;
          depth--;
          cl = &stack[depth - 1];
        }
      }
      if (cl->left == 0 || !cl->may_open) depth--;
    }
    i = j;
  }
  if (end < m->piece_count) return true;
  for (int32_t b = 0; b < depth; b++)
    if (!only_text(stack[b], member_node)) return false;
  return true;
}

// The tries of the reader that the search may play, per node of the scope.
// A play is at most the scope's pieces long, and a scope holds at most
// emphasis_plan::most nodes, so the search costs at most a constant times
// the scope; it runs only where every form above has failed.
constexpr int32_t plays_per_node = 1024;
constexpr int32_t most_checked_forms = 64;

void choices_to_plan(const pairing_model *m, const uint8_t *choice, emphasis_plan *plan) {
  plan->count = 0;
  plan->canonical = 0;
  plan->links_chosen = true;
  for (int32_t k = 0; k < m->count; k++) {
    uint8_t c = choice[k];
    set_flags(plan, m->nodes[k],
              plan_chosen | ((c & choose_other) ? plan_underscore : 0) |
                  ((c & choose_outer) ? plan_references : 0) |
                  ((c & choose_inner) ? plan_inner_references : 0) |
                  ((c & choose_join) ? plan_join : 0) |
                  ((c & choose_bare_link) ? plan_bare_link : 0) |
                  ((c & (choose_outer | choose_inner)) ? 0 : plan_bare));
  }
}

// Depth-first over the nodes in the order they open, with an explicit
// stack of choices (no recursion), each prefix played from the start:
// scopes hold at most emphasis_plan::most nodes, so a play is short.
int32_t search_by_pairing(trial_context *t, emphasis_plan *plan, const placed *at, int32_t count) {
  auto *m = static_cast<pairing_model *>(t->mem->calloc(1, sizeof(pairing_model)));
  if (!m) return 0;
  int32_t result = 0;
  if (model_scope(t->scope, t->options, at, count, m) && m->count > 0) {
    uint8_t choice[emphasis_plan::most] = {}, step[emphasis_plan::most] = {};
    uint8_t order[emphasis_plan::most][most_choices];
    int32_t choices[emphasis_plan::most];
    for (int32_t i = 0; i < m->count; i++) choices[i] = choices_of(m, i, order[i]);
    int32_t plays = plays_per_node * m->count, checked = 0, k = 0;
    while (plays-- > 0 && checked < most_checked_forms) {
      int32_t end = k + 1 < m->count ? m->opener_piece[k + 1] : m->piece_count;
      bool ok = play(m, choice, end);
      if (ok && k + 1 < m->count) {
        ++k;
        choice[k] = order[k][step[k] = 0];
        continue;
      }
      if (ok) {
        choices_to_plan(m, choice, plan);
        checked++;
        if (try_plan(t, plan) == reads_back) {
          result = reads_back;
          break;
        }
      }
      // References change nothing for a node with no letter beside its
      // runs: its choices with them would only play the same again.
      while (k >= 0 && step[k] + 1 == choices[k]) k--;
      if (k < 0) break;
      choice[k] = order[k][++step[k]];
    }
  }
  t->mem->free(m);
  return result;
}

}  // namespace

constexpr uint8_t canonical_forms = 3;

void plan_scope(vellix_mem *mem, vellix_node *scope, int32_t options, int32_t read_options,
                int32_t width, scope_writer write, emphasis_plan *plan) {
  plan->count = 0;
  plan->canonical = 0;
  plan->source_form = false;
  plan->links_chosen = false;
  if (!needs_planning(scope, options)) return;
  vellix_strbuf expected = strbuf_with(mem), places = strbuf_with(mem);
  bool soft_as_hard = (options & VELLIX_OPT_SOFT_TO_HARD) != 0;
  signature(scope, soft_as_hard, &expected, &places);
  trial_context t{mem,   scope,     options,          read_options, width,
                  write, &expected, strbuf_with(mem), soft_as_hard, strbuf_with(mem)};
  note_definitions(scope, read_options, &t.definitions);
  const auto *at = reinterpret_cast<const placed *>(places.ptr);
  int32_t count = places.size / static_cast<int32_t>(sizeof(placed));
  int32_t tries = 1, limit = tries_for(expected.size);
  int32_t diff = try_plan(&t, plan), own = diff;
  // Next the source's own delimiters, where the parser noted them.
  if (diff >= 0 && has_source_hints(scope)) {
    plan->source_form = true;
    if (try_plan(&t, plan) == reads_back) diff = reads_back;
    plan->source_form = diff == reads_back;
  }
  // Forms that treat every node alike come first, one try each: the
  // writer's choices turned, or with other references beside the runs;
  // characters alternating by depth and between neighbours, so that no two
  // runs that touch share one; one character for every run, so that runs
  // that touch join as the reader may first have met them. Then a search
  // from the writer's own choices, and from the form that went furthest.
  static constexpr uint16_t seeds[] = {plan_flip,
                                       plan_references,
                                       plan_bare,
                                       plan_references | plan_inner_references,
                                       plan_chosen | plan_references,
                                       plan_chosen | plan_underscore | plan_references,
                                       plan_chosen,
                                       plan_chosen | plan_underscore,
                                       plan_chosen | plan_same | plan_bare,
                                       plan_chosen | plan_same | plan_underscore | plan_bare,
                                       plan_chosen | plan_same,
                                       plan_chosen | plan_same | plan_underscore,
                                       plan_chosen | plan_bare,
                                       plan_chosen | plan_underscore | plan_bare,
                                       plan_chosen | plan_same | plan_references,
                                       plan_chosen | plan_same | plan_underscore | plan_references};
  // The canonical form next, with each of its preferences where a node may
  // take either character: a few tries more, outside the search's budget.
  for (uint8_t join : {uint8_t{0}, canonical_join})
    for (uint8_t form = 1; form <= canonical_forms && diff >= 0; form++) {
      plan->canonical = form | join;
      if (try_plan(&t, plan) == reads_back) diff = reads_back;
    }
  // Then a search from it, where runs that touch may have to join.
  for (uint8_t join : {uint8_t{0}, canonical_join}) {
    if (diff == reads_back) break;
    plan->canonical = 1 | join;
    plan->count = 0;
    int32_t canonical_tries = 0;
    diff = search_jointly(&t, plan, at, count, try_plan(&t, plan), &canonical_tries, limit);
  }
  if (diff != reads_back) plan->canonical = 0, plan->count = 0, diff = own;
  uint16_t best_seed = 0;
  int32_t best = diff;
  for (uint16_t seed : seeds) {
    if (diff < 0 || tries >= limit) break;
    seed_plan(plan, at, count, seed);
    int32_t d = try_plan(&t, plan);
    tries++;
    if (d == reads_back) diff = d;
    if (d > best) best = d, best_seed = seed;
  }
  if (diff >= 0) {
    plan->count = 0;
    diff = search(&t, plan, at, count, diff, &tries, limit / 2);
  }
  if (diff >= 0 && best_seed) {
    seed_plan(plan, at, count, best_seed);
    diff = search(&t, plan, at, count, best, &tries, limit);
  }
  // Last, the search that plays the reader's pairing (see search_by_pairing),
  // which reaches runs shared by several nodes. Where no plan tried reads
  // back, the writer's own choices stand.
  if (diff != reads_back) diff = search_by_pairing(&t, plan, at, count);
  if (diff != reads_back) plan->count = 0, plan->canonical = 0, plan->links_chosen = false;
  vellix_strbuf_release(&t.got);
  vellix_strbuf_release(&t.definitions);
  vellix_strbuf_release(&places);
  vellix_strbuf_release(&expected);
}

}  // namespace vellix
