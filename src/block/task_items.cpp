// task_items.cpp: the checkbox that makes a list item a task item.
#include "block/extensions.h"
#include "block/line_ops.h"

namespace vellix {

void take_task_marker(vellix_parser *p, vellix_node *para) {
  vellix_node *item = para->parent;
  if (!item || item->type != VELLIX_NODE_ITEM || first_child(item) != para) return;
  vellix_strbuf *text = &p->leaf_text;
  const unsigned char *s = text->ptr;  // read only until owned
  // "[ ]", "[x]" or "[X]" and whitespace after it: a line end counts, so an
  // item of a bare checkbox is a task with no text.
  if (text->size < 4 || s[0] != '[' || s[2] != ']') return;
  if (s[1] != ' ' && s[1] != 'x' && s[1] != 'X') return;
  if (!is_space_or_tab(s[3]) && !is_line_end(s[3])) return;
  scratch_own(&p->scratch, text);  // the marker is cut off in place
  s = text->ptr;
  attrs(item).list.task = s[1] == ' ' ? VELLIX_TASK_UNCHECKED : VELLIX_TASK_CHECKED;
  int32_t drop = 3;
  while (drop < text->size && is_space_or_tab(s[drop])) drop++;
  vellix_strbuf_drop_front(text, drop);
  set_content_offset(para, content_offset(para) + drop);
}

}  // namespace vellix
