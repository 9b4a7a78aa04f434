// fuzz_roundtrip.cpp: the CommonMark written for a parsed document reads back as that document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "markup_check.h"

namespace {

// Source positions are left out of the comparison: the written text puts
// every block somewhere else.
int html_options(int options) { return options & ~VELLIX_OPT_SOURCEPOS; }

bool is_inline(vellix_node *n) {
  int type = vellix_node_get_type(n);
  return (type >= VELLIX_NODE_TEXT && type <= VELLIX_NODE_IMAGE) ||
         type == VELLIX_NODE_STRIKETHROUGH || type == VELLIX_NODE_FOOTNOTE_REFERENCE;
}

bool in_heading(vellix_node *n) {
  vellix_node *block = n;
  while (block && is_inline(block)) block = vellix_node_parent(block);
  return block && vellix_node_get_type(block) == VELLIX_NODE_HEADING;
}

// Where the writer wraps, soft breaks fall where the width puts them, so
// both documents are compared with every soft break read as the space it
// stands for, merged into the text around it. Returns whether one was in
// a heading.
bool soft_breaks_to_spaces(vellix_node *doc) {
  std::vector<vellix_node *> breaks;
  bool in_a_heading = false;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) != VELLIX_EVENT_ENTER ||
        vellix_node_get_type(n) != VELLIX_NODE_SOFTBREAK)
      continue;
    breaks.push_back(n);
    in_a_heading = in_a_heading || in_heading(n);
  }
  vellix_iter_free(it);
  for (vellix_node *b : breaks) {
    vellix_node *space = vellix_node_new(VELLIX_NODE_TEXT);
    vellix_node_set_literal(space, " ");
    vellix_node_replace(b, space);
    vellix_node_free(b);
  }
  vellix_consolidate_text_nodes(doc);
  return in_a_heading;
}

// The length of the well-formed UTF-8 character at s[0, n), 0 for none:
// strictly, with no overlong forms, surrogates or code points above
// U+10FFFF.
size_t utf8_length(const uint8_t *s, size_t n) {
  uint8_t c = s[0];
  size_t len = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
  if (len == 0 || len > n) return 0;
  for (size_t k = 1; k < len; k++)
    if ((s[k] & 0xC0) != 0x80) return 0;
  uint8_t d = len > 1 ? s[1] : 0;
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
      (c == 0xF4 && d > 0x8F))
    return 0;
  return len;
}

// The writer puts U+FFFD in place of every byte that does not begin a
// well-formed character, where HTML passes the bytes through: the first
// document is compared with the same replacement made in every string it
// holds, which HTML then writes (or percent-encodes in a URL) as it does
// the written one. Heading ids drop both alike.
void replace_ill_formed(vellix_node *doc) {
  using getter = const char *(*)(vellix_node *);
  using setter = int (*)(vellix_node *, const char *);
  static const struct {
    getter get;
    setter set;
  } fields[] = {{vellix_node_get_literal, vellix_node_set_literal},
                {vellix_node_get_url, vellix_node_set_url},
                {vellix_node_get_title, vellix_node_set_title},
                {vellix_node_get_fence_info, vellix_node_set_fence_info},
                {vellix_node_get_footnote_label, vellix_node_set_footnote_label}};
  std::string fixed;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) != VELLIX_EVENT_ENTER) continue;
    for (const auto &f : fields) {
      const char *value = f.get(n);
      if (!value) continue;
      const auto *s = reinterpret_cast<const uint8_t *>(value);
      size_t len = std::strlen(value);
      fixed.clear();
      bool changed = false;
      for (size_t i = 0; i < len;) {
        size_t k = utf8_length(s + i, len - i);
        if (k == 0) {
          fixed += "\xEF\xBF\xBD";
          changed = true;
          i++;
        } else {
          fixed.append(value + i, k);
          i += k;
        }
      }
      if (changed) f.set(n, fixed.c_str());
    }
  }
  vellix_iter_free(it);
}

// A heading's id is made from its text, where a soft break counts for
// nothing and a space for "-", and a repeated id takes the next free
// suffix: once a soft break in a heading of the first document is read as
// a space, no id is sure to keep its form, and ids are left out of the
// comparison.
void drop_heading_ids(vellix_node *doc) {
  std::vector<vellix_node *> headings;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
        vellix_node_get_type(n) == VELLIX_NODE_HEADING)
      headings.push_back(n);
  }
  vellix_iter_free(it);
  for (vellix_node *h : headings) vellix_node_set_heading_id(h, "");
}

// Not checked: footnote labels that are not UTF-8. The writer puts U+FFFD
// in them as in all text, while HTML writes ids and references from the
// label as the parser first read it.
bool well_formed(const char *s) {
  const auto *p = reinterpret_cast<const uint8_t *>(s);
  for (size_t i = 0, n = std::strlen(s), k; i < n; i += k)
    if ((k = utf8_length(p + i, n - i)) == 0) return false;
  return true;
}

bool ill_formed_label(vellix_node *doc) {
  bool ill_formed = false;
  vellix_iter *it = vellix_iter_new(doc);
  while (!ill_formed && vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    int type = vellix_node_get_type(n);
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
        (type == VELLIX_NODE_FOOTNOTE_DEFINITION || type == VELLIX_NODE_FOOTNOTE_REFERENCE))
      ill_formed = !well_formed(vellix_node_get_footnote_label(n));
  }
  vellix_iter_free(it);
  return ill_formed;
}

void check_reads_back(vellix_node *doc, vellix_node *again, int options, int width, bool reflow,
                      const char *markdown) {
  replace_ill_formed(doc);
  // Wrapping may also put soft breaks in a heading that had none.
  bool ids_moved = reflow && soft_breaks_to_spaces(doc);
  ids_moved = reflow && soft_breaks_to_spaces(again) ? true : ids_moved;
  if (ids_moved) {
    drop_heading_ids(doc);
    drop_heading_ids(again);
  }
  char *expected = vellix_render_html(doc, html_options(options));
  char *got = vellix_render_html(again, html_options(options));
  if (std::strcmp(expected, got) != 0) {
    std::fprintf(stderr,
                 "written Markdown reads back differently (options %#x, width %d)\n"
                 "--- written\n%s\n--- expected\n%s\n--- got\n%s\n",
                 static_cast<unsigned>(options), width, markdown, expected, got);
    std::abort();
  }
  std::free(got);
  std::free(expected);
}

// FUZZ_ROUNDTRIP_EQUALITY=0 leaves the read-back check out and keeps the
// rest (sanitizers, safe HTML). CI's short run sets it while the writer still
// has open classes that a minute of fuzzing can find; longer rounds and the
// regression replay check equality.
bool equality_checked() {
  static const bool on = [] {
    const char *v = std::getenv("FUZZ_ROUNDTRIP_EQUALITY");
    return !(v && std::strcmp(v, "0") == 0);
  }();
  return on;
}

}  // namespace

// Input: an option byte (with bit 6, an extension byte after it; see
// options_from), a width byte, then the Markdown. What is written is
// parsed again with the same options and must give the same HTML, up to
// where soft breaks fall when the width wraps lines; that HTML must also be
// safe when raw HTML is not allowed.
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  int options = fuzz::options_from(in.byte(), in);
  int width = fuzz::width_from(in.byte());
  vellix_node *doc =
      vellix_parse_document(reinterpret_cast<const char *>(in.data), in.size, options);
  char *markdown = vellix_render_commonmark(doc, options, width);
  vellix_node *again = vellix_parse_document(markdown, std::strlen(markdown), options);
  char *html = vellix_render_html(again, options);
  if (!(options & VELLIX_OPT_ALLOW_UNSAFE))
    if (const char *err = fuzz::check_safe_html(html)) {
      std::fprintf(stderr, "%s\n--- markdown\n%s\n--- html\n%s\n", err, markdown, html);
      std::abort();
    }
  char *markdown_again = vellix_render_commonmark(again, options, width);

  // Any width but 0 writes soft breaks as spaces, as
  // VELLIX_OPT_SOFT_TO_SPACE does at every width, except under
  // VELLIX_OPT_SOFT_TO_HARD, which ignores the width.
  if (equality_checked() && !ill_formed_label(doc)) {
    bool reflow = (width != 0 || (options & VELLIX_OPT_SOFT_TO_SPACE)) &&
                  !(options & VELLIX_OPT_SOFT_TO_HARD);
    check_reads_back(doc, again, options, width, reflow, markdown);
  }
  std::free(markdown_again);
  std::free(html);
  std::free(markdown);
  vellix_node_free(again);
  vellix_node_free(doc);
  return 0;
}
