// front_matter.cpp: a leading block between "---" lines, held back until its closing line arrives.
#include "block/extensions.h"
#include "block/line_ops.h"
#include "tree/splice.h"

namespace vellix {

namespace {

// "---" (or "..." when dots are allowed) and nothing after it but spaces
// and tabs.
bool is_fence_line(const unsigned char *s, int32_t len, bool dots) {
  if (len < 3) return false;
  unsigned char c = s[0];
  if (c != '-' && !(dots && c == '.')) return false;
  if (s[1] != c || s[2] != c) return false;
  for (int32_t i = 3; i < len; i++)
    if (!is_space_or_tab(s[i])) return false;
  return true;
}

void hold_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  vellix_strbuf_append(&p->front_lines, bytes, len);
  vellix_strbuf_append_byte(&p->front_lines, '\n');
  p->front_line_count++;
}

}  // namespace

bool take_front_matter_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  if (p->front_matter == FRONT_MATTER_FIRST_LINE) {
    if (!is_fence_line(bytes, len, false)) {
      p->front_matter = FRONT_MATTER_DECIDED;
      return false;
    }
    p->front_matter = FRONT_MATTER_HELD;
    hold_line(p, bytes, len);
    return true;
  }
  if (!is_fence_line(bytes, len, true)) {
    hold_line(p, bytes, len);
    return true;
  }
  // The opening line is not part of the raw text; the closing line ends it.
  vellix_strbuf *held = &p->front_lines;
  int32_t first = 0;
  while (held->ptr[first] != '\n') first++;
  vellix_node *fm = pool_node(&p->pool, VELLIX_NODE_FRONT_MATTER);
  fm->literal_len = held->size - first - 1;
  set_literal(fm, pool_string(&p->pool, fm, held->ptr + first + 1, fm->literal_len));
  p->line_no = p->front_line_count + 1;
  set_start_line(fm, 1);
  set_start_column(fm, 1);
  set_end_line(fm, p->line_no);
  set_end_column(fm, len);
  p->last_line_len = len;
  append_child_unchecked(p->document, fm);
  vellix_strbuf_release(held);
  p->front_matter = FRONT_MATTER_DECIDED;
  return true;
}

void finish_front_matter(vellix_parser *p) {
  if (p->front_matter != FRONT_MATTER_HELD) {
    vellix_strbuf_release(&p->front_lines);
    return;
  }
  p->front_matter = FRONT_MATTER_DECIDED;
  vellix_strbuf held = p->front_lines;
  p->front_lines = strbuf_with(p->mem);
  int32_t start = 0;
  for (int32_t i = 0; i < held.size; i++) {
    if (held.ptr[i] != '\n') continue;
    process_line(p, held.ptr + start, i - start);
    start = i + 1;
  }
  vellix_strbuf_release(&held);
}

}  // namespace vellix
