// fuzz_roundtrip.cpp: the CommonMark written for a parsed document reads back as that document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "ill_formed.h"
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

void check_reads_back(vellix_node *doc, vellix_node *again, int options, int width, bool reflow,
                      const char *markdown) {
  vellix_test::replace_ill_formed(doc);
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
  // Not checked: footnote labels that are not UTF-8, which have no form
  // that reads back the same.
  if (equality_checked() && !vellix_test::has_ill_formed_label(doc)) {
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
