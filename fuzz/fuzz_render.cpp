// fuzz_render.cpp: parse any bytes with any options and render them in all five formats.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "markup_check.h"

namespace {

[[noreturn]] void fail(const char *what, const char *out) {
  std::fprintf(stderr, "%s\n--- output\n%s\n", what, out);
  std::abort();
}

}  // namespace

// Input: an option byte (bit 7: also convert with vellix_markdown_to_html),
// a width byte, then the Markdown. (Repeating short inputs into long, deep
// documents was tried and dropped: the fuzzer hoards them for their high hit
// counts and ran ten times fewer inputs for less coverage; deep documents are
// the hardening tests' job.)
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  uint8_t head = in.byte();
  int options = fuzz::options_from(head);
  int width = fuzz::width_from(in.byte());
  const char *text = reinterpret_cast<const char *>(in.data);
  vellix_node *doc = vellix_parse_document(text, in.size, options);

  char *html = vellix_render_html(doc, options);
  char *xml = vellix_render_xml(doc, options);
  char *outputs[] = {vellix_render_commonmark(doc, options, width),
                     vellix_render_latex(doc, options, width),
                     vellix_render_man(doc, options, width)};
  for (char *out : outputs) {
    size_t len = std::strlen(out);
    if (len == 0 || out[len - 1] != '\n') fail("wrapped output does not end in a newline", out);
    std::free(out);
  }
  if (!(options & VELLIX_OPT_ALLOW_UNSAFE))
    if (const char *err = fuzz::check_safe_html(html)) fail(err, html);
  if (const char *err = fuzz::check_xml(xml)) fail(err, xml);

  // The CommonMark and LaTeX writers may merge text under links, which must
  // not change what the tree says.
  char *html_again = vellix_render_html(doc, options);
  if (std::strcmp(html, html_again) != 0) fail("rendering changed the tree", html_again);
  std::free(html_again);

  if (head & 0x80) {
    char *direct = vellix_markdown_to_html(text, in.size, options);
    if (std::strcmp(html, direct) != 0)
      fail("one-call conversion differs from parse and render", direct);
    std::free(direct);
  }
  std::free(xml);
  std::free(html);
  vellix_node_free(doc);
  return 0;
}
