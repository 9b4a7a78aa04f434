// fuzz_tree.cpp: runs a byte-coded program of tree operations; the tree must never need repair.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checked_mem.h"
#include "fuzz_input.h"

namespace {

constexpr int POOL = 48;

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

bool is_leaf(vellix_node *n) {
  switch (vellix_node_get_type(n)) {
    case VELLIX_NODE_CODE_BLOCK:
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_THEMATIC_BREAK:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_LINEBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
    case VELLIX_NODE_FRONT_MATTER:
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      return true;
    default:
      return false;
  }
}

bool is_text(vellix_node *n) { return vellix_node_get_type(n) == VELLIX_NODE_TEXT; }

// Nodes the program can name. Every live node is in the pool or below a node
// that is, so freeing the pool's trees frees everything; a node freed by the
// library (merged text) or by the program leaves the pool first.
struct pool {
  vellix_node *nodes[POOL] = {};
  int count = 0;

  // 0xFF names no node, for the calls that accept NULL.
  vellix_node *pick(uint8_t b) const { return count && b != 0xFF ? nodes[b % count] : nullptr; }

  bool has(vellix_node *n) const {
    for (int i = 0; i < count; i++)
      if (nodes[i] == n) return true;
    return false;
  }

  bool add(vellix_node *n) {
    if (count == POOL) return false;
    nodes[count++] = n;
    return true;
  }

  void drop(vellix_node *n) {
    for (int i = 0; i < count; i++)
      if (nodes[i] == n) {
        nodes[i] = nodes[--count];
        return;
      }
  }

  static bool inside(vellix_node *n, vellix_node *root) {
    for (; n; n = vellix_node_parent(n))
      if (n == root) return true;
    return false;
  }

  void free_subtree(vellix_node *root) {
    int kept = 0;
    for (int i = 0; i < count; i++)
      if (!inside(nodes[i], root)) nodes[kept++] = nodes[i];
    count = kept;
    vellix_node_free(root);
  }

  // Text merging frees every text node below root that follows another text
  // node, and, for a text root, the text siblings that follow it. The
  // renderers merge only under links, so this may drop more than they free;
  // a dropped node stays below its parent, which is never text and stays.
  void drop_mergeable(vellix_node *root) {
    if (root == nullptr) return;
    if (is_text(root))
      for (vellix_node *s = vellix_node_next(root); is_text(s); s = vellix_node_next(s)) drop(s);
    for (int i = 0; i < count;) {
      vellix_node *n = nodes[i];
      if (n != root && is_text(n) && is_text(vellix_node_previous(n)) && inside(n, root))
        drop(n);
      else
        i++;
    }
  }

  void free_all() {
    while (count) {
      vellix_node *n = nodes[0];
      while (vellix_node_parent(n)) n = vellix_node_parent(n);
      free_subtree(n);
    }
  }
};

// The allocator of every node of one program: trees never mix allocators.
struct program {
  fuzz::input in;
  pool p;
  vellix_mem *mem;
};

// Mostly the known types and a few unknown ones just past them; now and then
// a value that is far out of range, or one whose low 16 bits are a valid type.
vellix_node_type type_from(uint8_t b) {
  static const int odd[8] = {29, 255, 256, 0x10001, 0x10008, -1, INT_MAX, INT_MIN};
  return static_cast<vellix_node_type>(b >= 0xF8 ? odd[b & 7] : b % 29);
}

int value_from(uint8_t b) {
  static const int edges[16] = {INT_MAX, INT_MIN, INT_MAX - 1, -1,  0,          1,     6,   7,
                                9,       10,      99,          100, 1000000000, 65536, 255, 256};
  return b >= 0xF0 ? edges[b & 15] : static_cast<int>(b) - 0x70;
}

vellix_event_type event_from(uint8_t b) {
  static const int events[6] = {
      VELLIX_EVENT_NONE, VELLIX_EVENT_DONE, VELLIX_EVENT_ENTER, VELLIX_EVENT_EXIT, 7, -1};
  return static_cast<vellix_event_type>(events[b % 6]);
}

// A NUL-terminated string taken from the input: NULL for 0xFF, an empty one
// for 0, else up to `cap` - 1 bytes.
template <size_t N>
const char *read_string(fuzz::input &in, char (&buf)[N]) {
  uint8_t len = in.byte();
  if (len == 0xFF) return nullptr;
  len %= N;
  size_t i = 0;
  for (; i < len && in.size; i++) buf[i] = static_cast<char>(in.byte());
  buf[i] = 0;
  return buf;
}

void read_everything(vellix_node *n) {
  volatile size_t sink = 0;
  const char *strings[] = {vellix_node_get_type_string(n), vellix_node_get_literal(n),
                           vellix_node_get_fence_info(n),  vellix_node_get_url(n),
                           vellix_node_get_title(n),       vellix_node_get_on_enter(n),
                           vellix_node_get_on_exit(n)};
  for (const char *s : strings)
    if (s) sink = sink + std::strlen(s);
  vellix_node *links[] = {vellix_node_next(n), vellix_node_previous(n), vellix_node_parent(n),
                          vellix_node_first_child(n), vellix_node_last_child(n)};
  for (vellix_node *l : links) sink = sink + (l != nullptr);
  sink = sink + vellix_node_get_type(n) + vellix_node_get_heading_level(n) +
         vellix_node_get_list_type(n) + vellix_node_get_list_delim(n) +
         vellix_node_get_list_start(n) + vellix_node_get_list_tight(n) +
         vellix_node_get_table_columns(n) + vellix_node_get_table_alignment(n, 0) +
         vellix_node_get_table_row_header(n) + vellix_node_get_task_state(n) +
         vellix_node_get_footnote_number(n) +
         (vellix_node_get_footnote_label(n) ? std::strlen(vellix_node_get_footnote_label(n)) : 0) +
         vellix_node_get_start_line(n) + vellix_node_get_start_column(n) +
         vellix_node_get_end_line(n) + vellix_node_get_end_column(n) +
         (vellix_node_get_user_data(n) != nullptr);
}

// Sets one attribute, from the input or, for strings, from the field's own
// storage (the setter must copy before it frees).
void set_attribute(fuzz::input &in, vellix_node *n) {
  char buf[40];
  int value = value_from(in.byte());
  uint8_t what = in.byte();
  bool own = what & 0x80;
  using getter = const char *(*)(vellix_node *);
  using setter = int (*)(vellix_node *, const char *);
  static const getter gets[] = {vellix_node_get_literal,  vellix_node_get_fence_info,
                                vellix_node_get_url,      vellix_node_get_title,
                                vellix_node_get_on_enter, vellix_node_get_on_exit};
  static const setter sets[] = {vellix_node_set_literal,  vellix_node_set_fence_info,
                                vellix_node_set_url,      vellix_node_set_title,
                                vellix_node_set_on_enter, vellix_node_set_on_exit};
  switch (what = (what & 0x7F) % 19) {
    case 12:
      vellix_node_set_table_columns(n, value);
      break;
    case 13:
      vellix_node_set_table_alignment(n, value & 7, static_cast<vellix_table_align>(value >> 3));
      break;
    case 14:
      vellix_node_set_table_row_header(n, value);
      break;
    case 15:
      vellix_node_set_task_state(n, static_cast<vellix_task_state>(value));
      break;
    case 16:
      vellix_node_set_footnote_number(n, value);
      break;
    case 17:
    case 18:
      // A label read from the node itself, too, must be copied before it goes.
      vellix_node_set_footnote_label(
          n, own ? vellix_node_get_footnote_label(n) : read_string(in, buf));
      break;
    case 0:
      vellix_node_set_heading_level(n, value);
      break;
    case 1:
      vellix_node_set_list_type(n, static_cast<vellix_list_type>(value));
      break;
    case 2:
      vellix_node_set_list_delim(n, static_cast<vellix_delim_type>(value));
      break;
    case 3:
      vellix_node_set_list_start(n, value);
      break;
    case 4:
      vellix_node_set_list_tight(n, value);
      break;
    case 5:
      vellix_node_set_user_data(n, reinterpret_cast<void *>(static_cast<intptr_t>(value)));
      break;
    default: {
      const char *s = own ? gets[what - 6](n) : read_string(in, buf);
      sets[what - 6](n, s);
    }
  }
  read_everything(n);
}

void walk(program &pr, vellix_node *root) {
  vellix_iter *it = vellix_iter_new(root);
  if (root == nullptr) {
    if (it != nullptr || vellix_iter_next(it) != VELLIX_EVENT_DONE) fail("a NULL root gave a walk");
    return;
  }
  if (vellix_iter_get_event_type(it) != VELLIX_EVENT_NONE || vellix_iter_get_node(it) != nullptr)
    fail("a new iterator is not before the first event");
  int steps = 0;
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE && steps++ < 4096) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) != ev || vellix_iter_get_root(it) != root)
      fail("the iterator misreports its event or root");
    uint8_t act = pr.in.byte();
    switch (act & 0x1F) {
      case 1:
        if (n != root) vellix_iter_reset(it, n, VELLIX_EVENT_EXIT);  // skip what lies below
        break;
      case 2: {
        vellix_node *to = pr.p.pick(pr.in.byte());
        vellix_iter_reset(it, to, event_from(pr.in.byte()));
        break;
      }
      case 3:
        // What was passed for good may go before the next step: an exit,
        // or the one visit of a leaf.
        if ((ev == VELLIX_EVENT_EXIT || (ev == VELLIX_EVENT_ENTER && is_leaf(n))) && n != root &&
            pr.p.has(n) && pool::inside(n, root)) {
          if (act & 0x20)
            vellix_node_unlink(n);
          else
            pr.p.free_subtree(n);
        }
        break;
    }
  }
  if (ev == VELLIX_EVENT_DONE && vellix_iter_next(it) != VELLIX_EVENT_DONE)
    fail("the walk went on after it was done");
  vellix_iter_free(it);
}

void render(program &pr, vellix_node *root) {
  int options = fuzz::options_from(pr.in.byte(), pr.in);
  int width = fuzz::width_from(pr.in.byte());
  char *out = nullptr;
  switch (pr.in.byte() % 5) {
    case 0:
      out = vellix_render_html(root, options);
      break;
    case 1:
      out = vellix_render_xml(root, options);
      break;
    case 2:
      pr.p.drop_mergeable(root);
      out = vellix_render_commonmark(root, options, width);
      break;
    case 3:
      pr.p.drop_mergeable(root);
      out = vellix_render_latex(root, options, width);
      break;
    case 4:
      out = vellix_render_man(root, options, width);
      break;
  }
  if ((root == nullptr) != (out == nullptr)) fail("a render result does not match its root");
  pr.mem->free(out);
}

// Parses a short text and makes its document and as many of its nodes as fit
// nameable, so edits mix parsed nodes (with positions and parser-only fields)
// with built ones.
void parse(program &pr) {
  char buf[128];
  int options = fuzz::options_from(pr.in.byte(), pr.in);
  const char *text = read_string(pr.in, buf);
  vellix_parser *parser = vellix_parser_new_with_mem(options, pr.mem);
  vellix_parser_feed(parser, text, text ? std::strlen(text) : 0);
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  if (!pr.p.add(doc)) {
    vellix_node_free(doc);
    return;
  }
  vellix_iter *it = vellix_iter_new(doc);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE)
    if (ev == VELLIX_EVENT_ENTER && vellix_iter_get_node(it) != doc &&
        !pr.p.add(vellix_iter_get_node(it)))
      break;
  vellix_iter_free(it);
}

void check_tree_of(vellix_node *n) {
  if (vellix_node_check(n, stderr) != 0) fail("a subtree built through the API needed repair");
  while (vellix_node_parent(n)) n = vellix_node_parent(n);
  if (vellix_node_check(n, stderr) != 0) fail("a tree built through the API needed repair");
}

vellix_node *new_node(program &pr, vellix_node_type type) {
  // With the default allocator, all three ways of asking for it.
  if (pr.mem != vellix_get_default_mem_allocator()) return vellix_node_new_with_mem(type, pr.mem);
  switch (type & 3) {
    case 0:
      return vellix_node_new(type);
    case 1:
      return vellix_node_new_with_mem(type, nullptr);
    default:
      return vellix_node_new_with_mem(type, pr.mem);
  }
}

}  // namespace

// Input: a byte choosing the allocator (bit 0: one that checks every block),
// then operations, each an opcode byte and its operands.
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  program pr{{data, size}, {}, nullptr};
  pr.mem = (pr.in.byte() & 1) ? fuzz::checked_mem::record() : vellix_get_default_mem_allocator();
  long live = fuzz::checked_mem::live();
  pool &p = pr.p;
  while (pr.in.size) {
    uint8_t op = pr.in.byte() % 15;
    if (op == 0) {
      vellix_node *n = new_node(pr, type_from(pr.in.byte()));
      if (!p.add(n)) vellix_node_free(n);
      continue;
    }
    if (op == 13) {
      parse(pr);
      continue;
    }
    vellix_node *a = p.pick(pr.in.byte());
    vellix_node *b = p.pick(pr.in.byte());
    switch (op) {
      case 1:
        set_attribute(pr.in, a);
        break;
      case 2:
        vellix_node_insert_before(a, b);
        break;
      case 3:
        vellix_node_insert_after(a, b);
        break;
      case 4:
        vellix_node_replace(a, b);
        break;
      case 5:
        vellix_node_prepend_child(a, b);
        break;
      case 6:
        vellix_node_append_child(a, b);
        break;
      case 7:
        vellix_node_unlink(a);
        break;
      case 8:
        walk(pr, a);
        break;
      case 9:
        p.drop_mergeable(a);
        vellix_consolidate_text_nodes(a);
        break;
      case 10:
        check_tree_of(a);
        break;
      case 11:
        render(pr, a);
        break;
      case 12:
        if (a) p.free_subtree(a);
        break;
      case 14:
        read_everything(a);
        break;
    }
  }
  for (int i = 0; i < p.count; i++) check_tree_of(p.nodes[i]);
  p.free_all();
  if (fuzz::checked_mem::live() != live)
    fail("blocks made through the allocator were not all freed");
  return 0;
}
