// fuzz_render.cpp: parse any bytes with any options and render them in all five formats.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "markup_check.h"

namespace {

[[noreturn]] void fail(const char *what, const char *out) {
  std::fprintf(stderr, "%s\n--- output\n%s\n", what, out);
  std::abort();
}

}  // namespace

// Input: an option byte (bit 7: also convert with vellix_markdown_to_html),
// a width byte, a repeat byte, then the Markdown. A repeat byte of 0xFC or
// more writes the Markdown 64 to 512 times over, up to 64 KiB: short inputs
// then nest thousands deep or run long, beyond what the input size allows.
// It is kept rare and small: the fuzzer keeps such inputs for their new
// coverage, and at 256 KiB they took the target down to ten runs a second.
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  uint8_t head = in.byte();
  int options = fuzz::options_from(head);
  int width = fuzz::width_from(in.byte());
  uint8_t repeat_byte = in.byte();
  std::string copies;
  if (repeat_byte >= 0xFC && in.size) {
    constexpr size_t MAX = size_t{64} << 10;
    size_t repeat = size_t{64} << (repeat_byte - 0xFC);
    if (repeat > MAX / in.size) repeat = MAX / in.size;
    for (size_t i = 0; i < repeat; i++)
      copies.append(reinterpret_cast<const char *>(in.data), in.size);
    in = {reinterpret_cast<const uint8_t *>(copies.data()), copies.size()};
  }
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
