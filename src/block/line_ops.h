// line_ops.h: moving through the current line, and adding blocks and text, for the line processor.
#pragma once

#include "block/parser.h"
#include "foundation/bytesets.h"
#include "foundation/chars.h"

namespace vellix {

inline bool is_space_or_tab(unsigned char c) { return c == ' ' || c == '\t'; }

// The bytes that can open a block (other than by indentation) as the first
// nonblank byte of a line. Most lines of prose start with none of them and
// skip every test at once. '|' and ':' start table delimiter rows, '[' a
// footnote definition, '=' and '-' also setext underlines.
inline constexpr byte_set block_start_byte = bytes_of(">#`~<=-*_+0123456789|:[");

// Whether a block may start at `at`, the first nonblank byte of a line
// indented less than four columns, in the len bytes before the line's end:
// true wherever one of the start tests might match, so that false lets the
// line skip them all. The bytes of block_start_byte are looked at a little
// closer, since prose starts with "**", "[", "`" or "2019" often enough.
// in_paragraph says the start would interrupt a paragraph: only there do
// setext underlines and table delimiter rows count.
bool start_byte_may_start(const unsigned char *s, int32_t at, int32_t len, bool in_paragraph,
                          int options);
inline bool may_start_block(const unsigned char *s, int32_t at, int32_t len, bool in_paragraph,
                            int options) {
  return block_start_byte[s[at]] && start_byte_may_start(s, at, len, in_paragraph, options);
}

// What the open chain ends in, as the short path sees it (see
// take_short_line in lines.cpp).
enum chain_leaf_kind : uint8_t {
  CHAIN_WALK = 0,       // anything else: every line takes the walk
  CHAIN_PARAGRAPH = 1,  // more text, a next item or a blank line
  CHAIN_FENCED = 2,     // more code, blank lines too
  CHAIN_HEADING = 3,    // an ATX heading: only a blank line after it
  CHAIN_CONTAINER = 4,  // a paragraph or ATX heading starting in it, a blank line
  CHAIN_HTML = 5,       // an HTML block that a blank line ends: more lines of it
  CHAIN_RAW_HTML = 6,   // an HTML block that a terminator ends: lines up to it
  CHAIN_INDENTED = 7,   // indented code: more lines indented as code
  CHAIN_SETEXT = 8,     // a setext heading: only a blank line after it
  CHAIN_BREAK = 9,      // a thematic break: blank lines, or a block after it
};

// Whether a paragraph's text borrowed from the input (see text_scratch) may
// take in the n bytes at `bytes` and the LF after them where they lie: they
// must follow it there, and the text must stay within what any buffer may
// hold, as a copied text would.
inline bool borrowed_text_may_grow(const vellix_strbuf *text, const unsigned char *bytes,
                                   int32_t n) {
  return scratch_borrowed(text) && text->ptr + text->size == bytes &&
         n < VELLIX_STRBUF_MAX - text->size;
}

// What take_short_line does for an empty line after a paragraph or an ATX
// heading, and for a line that begins a paragraph in its container, as
// take_line_at_document_level calls them.
void end_leaf_on_empty_line(vellix_parser *p);
void open_paragraph_on_line(vellix_parser *p, const unsigned char *bytes, int32_t len);
// False, doing nothing, unless the fenced code block at the bottom of the
// chain takes the whole line as code: it is not indented, and the line
// starts with neither space, tab nor the fence's byte, so it cannot close it.
bool take_code_line_as_is(vellix_parser *p, const unsigned char *bytes, int32_t len);

// The commonest lines of prose, taken before process_line is called, where
// nothing but the document holds the chain's leaf: an empty line, which
// ends a paragraph or heading; and a line that starts with a byte that
// starts no block (and so is not blank or indented either), which goes on
// the paragraph or begins one in the document; and a line of fenced code
// that take_code_line_as_is takes. They are what
// take_short_line would make of them, less its checks. More of a paragraph
// whose text so far the input lends and ends right before the line grows
// that text over the line and its LF in place. The caller has found the
// LF at bytes[len].
inline bool take_line_at_document_level(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  if (!p->chain_known || p->chain_step_count != 0 || p->front_matter != 0) return false;
  uint8_t leaf = p->chain_leaf;
  if (len == 0) {
    if ((leaf != CHAIN_PARAGRAPH && leaf != CHAIN_HEADING) || p->blank_shortcut) return false;
    end_leaf_on_empty_line(p);
    return true;
  }
  unsigned char b = bytes[0];
  if (leaf == CHAIN_FENCED) {
    if (!take_code_line_as_is(p, bytes, len)) return false;
    p->blank_shortcut = false;
    return true;
  }
  if (b == ' ' || b == '\t' || block_start_byte[b]) return false;
  if (leaf == CHAIN_CONTAINER) {
    open_paragraph_on_line(p, bytes, len);
  } else {
    vellix_strbuf *text = &p->leaf_text;
    if (leaf != CHAIN_PARAGRAPH || !borrowed_text_may_grow(text, bytes, len)) return false;
    text->size += len + 1;
    p->line_no++;
    p->last_line_len = len;
  }
  p->blank_shortcut = false;
  return true;
}

// Longer fences are as good as this long: fence_length is one byte.
inline constexpr int32_t MAX_FENCE_LENGTH = 255;

// List item numbers longer than this are not markers.
inline constexpr int32_t MAX_LIST_DIGITS = 9;
static_assert(MAX_LIST_DIGITS + 1 + 4 <= 255, "an item's marker width fits its byte");

inline bool has_flag(const vellix_node *n, uint16_t f) { return (n->flags & f) != 0; }

// Finds the first byte at or after pos that is neither space nor tab. A result
// still ahead of pos is reused, which keeps every line to a bounded number of
// scans however many container markers it carries.
inline void find_first_nonblank(vellix_parser *p, vellix_slice line) {
  if (p->first_nonblank <= p->pos) {
    int32_t i = p->pos;
    int32_t c = p->col;
    for (;;) {
      unsigned char b = line.data[i];
      if (b == ' ') {
        c++;
      } else if (b == '\t') {
        c += 4 - (c & 3);
      } else {
        break;
      }
      i++;
    }
    p->first_nonblank = i;
    p->first_nonblank_col = c;
  }
  p->indent = p->first_nonblank_col - p->col;
  p->line_blank = is_line_end(line.data[p->first_nonblank]);
}

// Moves count bytes, or count columns, forward. By columns a tab may be
// consumed only partly (tab_partly_used); pos then stays on it while col moves
// inside it. The terminator after the line's LF stops the walk.
inline void advance(vellix_parser *p, vellix_slice line, int32_t count, bool columns) {
  while (count > 0) {
    unsigned char b = line.data[p->pos];
    if (b == '\t') {
      int32_t w = 4 - (p->col & 3);
      if (columns) {
        p->tab_partly_used = count < w;
        int32_t n = count < w ? count : w;
        p->col += n;
        if (count >= w) p->pos++;
        count -= n;
      } else {
        p->pos++;
        p->col += w;
        p->tab_partly_used = false;
        count--;
      }
    } else if (b == 0) {
      return;
    } else {
      p->pos++;
      p->col++;
      p->tab_partly_used = false;
      count--;
    }
  }
}

// The open leaf block's text, with room for more bytes and a terminator
// after them: it lives in the scratch's open tail, which only this grows.
inline vellix_strbuf *leaf_room(vellix_parser *p, int32_t more) {
  scratch_room(&p->scratch, &p->leaf_text, more);
  return &p->leaf_text;
}

// Closes blocks upward from parent until one may hold the new type, then
// appends a new open block there.
vellix_node *add_block(vellix_parser *p, vellix_node *parent, int type, int32_t start_column);
// Appends the line from pos, with its LF, to the open leaf block's text.
void add_line(vellix_parser *p, vellix_slice line);
// Tries block starts at the current position until none applies or a block
// that takes text has been opened; returns the innermost container and sets
// *started when any block was opened.
vellix_node *open_new_blocks(vellix_parser *p, vellix_slice line, vellix_node *container,
                             bool all_matched, bool *started);

}  // namespace vellix
