// fuzz_tree.cpp: runs a byte-coded program of tree operations; the tree must never need repair.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"

namespace {

constexpr int POOL = 48;

// Every node made so far and not yet freed; a freed subtree leaves the pool.
struct pool {
  vellix_node *nodes[POOL] = {};
  int count = 0;

  vellix_node *pick(uint8_t b) const { return count ? nodes[b % count] : nullptr; }

  void add(vellix_node *n) {
    if (count < POOL) nodes[count++] = n;
    else vellix_node_free(n);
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

  void free_all() {
    while (count) {
      vellix_node *n = nodes[0];
      while (vellix_node_parent(n)) n = vellix_node_parent(n);
      free_subtree(n);
    }
  }
};

// A short NUL-terminated string taken from the input, NULL now and then.
const char *read_string(fuzz::input &in, char (&buf)[40]) {
  uint8_t len = in.byte();
  if (len == 0xFF) return nullptr;
  len %= sizeof buf;
  size_t i = 0;
  for (; i < len && in.size; i++) buf[i] = static_cast<char>(in.byte());
  buf[i] = 0;
  return buf;
}

void read_every_attribute(vellix_node *n) {
  volatile size_t sink = 0;
  const char *strings[] = {vellix_node_get_type_string(n), vellix_node_get_literal(n),
                           vellix_node_get_fence_info(n),  vellix_node_get_url(n),
                           vellix_node_get_title(n),       vellix_node_get_on_enter(n),
                           vellix_node_get_on_exit(n)};
  for (const char *s : strings)
    if (s) sink = sink + std::strlen(s);
  sink = sink + vellix_node_get_heading_level(n) + vellix_node_get_list_type(n) +
         vellix_node_get_list_delim(n) + vellix_node_get_list_start(n) +
         vellix_node_get_list_tight(n) + vellix_node_get_start_line(n) +
         vellix_node_get_end_column(n);
}

void set_attribute(fuzz::input &in, vellix_node *n) {
  char buf[40];
  int value = static_cast<int8_t>(in.byte());
  switch (in.byte() % 12) {
    case 0: vellix_node_set_literal(n, read_string(in, buf)); break;
    case 1: vellix_node_set_heading_level(n, value); break;
    case 2: vellix_node_set_list_type(n, static_cast<vellix_list_type>(value)); break;
    case 3: vellix_node_set_list_delim(n, static_cast<vellix_delim_type>(value)); break;
    case 4: vellix_node_set_list_start(n, value); break;
    case 5: vellix_node_set_list_tight(n, value); break;
    case 6: vellix_node_set_fence_info(n, read_string(in, buf)); break;
    case 7: vellix_node_set_url(n, read_string(in, buf)); break;
    case 8: vellix_node_set_title(n, read_string(in, buf)); break;
    case 9: vellix_node_set_on_enter(n, read_string(in, buf)); break;
    case 10: vellix_node_set_on_exit(n, read_string(in, buf)); break;
    case 11: vellix_node_set_literal(n, vellix_node_get_literal(n)); break;  // own storage
  }
  read_every_attribute(n);
}

void walk(fuzz::input &in, vellix_node *root) {
  vellix_iter *it = vellix_iter_new(root);
  int steps = 0;
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE && steps++ < 4096) {
    vellix_node *n = vellix_iter_get_node(it);
    if ((in.byte() & 0x1F) == 0 && n != root)
      vellix_iter_reset(it, n, VELLIX_EVENT_EXIT);  // skip what lies below
  }
  vellix_iter_free(it);
}

void render(fuzz::input &in, vellix_node *root) {
  int options = fuzz::options_from(in.byte());
  int width = fuzz::width_from(in.byte());
  char *out = nullptr;
  switch (in.byte() % 5) {
    case 0: out = vellix_render_html(root, options); break;
    case 1: out = vellix_render_xml(root, options); break;
    case 2: out = vellix_render_commonmark(root, options, width); break;
    case 3: out = vellix_render_latex(root, options, width); break;
    case 4: out = vellix_render_man(root, options, width); break;
  }
  std::free(out);
}

void check_root_of(vellix_node *n) {
  while (vellix_node_parent(n)) n = vellix_node_parent(n);
  if (vellix_node_check(n, stderr) != 0) {
    std::fprintf(stderr, "a tree built through the API needed repair\n");
    std::abort();
  }
}

}  // namespace

extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  pool p;
  while (in.size) {
    uint8_t op = in.byte() % 13;
    if (op == 0) {
      p.add(vellix_node_new(static_cast<vellix_node_type>(in.byte() % 24)));
      continue;
    }
    vellix_node *a = p.pick(in.byte());
    vellix_node *b = p.pick(in.byte());
    if (!a) continue;
    switch (op) {
      case 1: set_attribute(in, a); break;
      case 2: vellix_node_insert_before(a, b); break;
      case 3: vellix_node_insert_after(a, b); break;
      case 4: vellix_node_replace(a, b); break;
      case 5: vellix_node_prepend_child(a, b); break;
      case 6: vellix_node_append_child(a, b); break;
      case 7: vellix_node_unlink(a); break;
      case 8: walk(in, a); break;
      case 9: vellix_consolidate_text_nodes(a); break;
      case 10: check_root_of(a); break;
      case 11: render(in, a); break;
      case 12: p.free_subtree(a); break;
    }
  }
  for (int i = 0; i < p.count; i++) check_root_of(p.nodes[i]);
  p.free_all();
  return 0;
}
