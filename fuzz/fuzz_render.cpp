// fuzz_render.cpp: parse any bytes with any options and render them in all five formats.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/one_call.h"
#include "fuzz_input.h"
#include "markup_check.h"
#include "render/xml.h"

namespace {

[[noreturn]] void fail(const char *what, const char *out) {
  std::fprintf(stderr, "%s\n--- output\n%s\n", what, out);
  std::abort();
}

// The bytes a tree holds in URLs and titles. Reference links copy their
// definition's (up to the parser's expansion limit), so these count as
// input when output size is measured against it.
size_t copied_bytes(vellix_node *doc) {
  size_t total = 0;
  vellix_iter *it = vellix_iter_new(doc);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    vellix_node_type type = vellix_node_get_type(n);
    if (ev == VELLIX_EVENT_ENTER && (type == VELLIX_NODE_LINK || type == VELLIX_NODE_IMAGE))
      total += std::strlen(vellix_node_get_url(n)) + std::strlen(vellix_node_get_title(n));
  }
  vellix_iter_free(it);
  return total;
}

// Output must stay within a constant factor of the input however deep the
// containers. Each factor covers the format's longest markup or escape per
// input byte: XML writes a node per line, indented by up to 40 spaces, and
// a closing line per container; the others up to about 20 bytes for one
// (a LaTeX quote character, a man page's named character, a CommonMark
// blank line in a code block under a prefix of 32 bytes).
struct format {
  const char *name;
  size_t factor;
};
constexpr format html_format{"HTML", 64}, xml_format{"XML", 200};
constexpr format wrapped_formats[] = {{"CommonMark", 40}, {"LaTeX", 40}, {"man", 40}};

void check_size(const format &f, const char *out, size_t input) {
  size_t len = std::strlen(out);
  if (len > f.factor * input + 1024) {
    std::fprintf(stderr, "%s output of %zu bytes for %zu bytes of input\n", f.name, len, input);
    fail("output grows faster than the input", out);
  }
}

// With a shape byte of 0xC0 or more, the text's first line (up to 16 bytes)
// goes 1 to 253 times in front of the rest: containers that deep around a
// paragraph whose further lines are lazy, the shape that once made output
// grow with depth times lines. A quarter of the inputs take it, and the
// repetition stays small, so that the fuzzer does not hoard big documents.
std::string shaped(const char *text, size_t len, uint8_t shape) {
  std::string doc(text, len);
  if (shape < 0xC0) return doc;
  size_t line = doc.find('\n');
  if (line == std::string::npos || line > 16) return doc;
  std::string prefix = doc.substr(0, line), out;
  for (size_t i = 0, count = (shape & 0x3F) * 4u + 1; i < count; i++) out += prefix;
  return out + doc.substr(line + 1);
}

void append_piece(void *context, const char *data, size_t len) {
  static_cast<std::string *>(context)->append(data, len);
}

}  // namespace

// Input: an option byte (bit 7: also convert with vellix_markdown_to_html
// and write HTML and XML in pieces;
// bit 6: an extension byte follows, see options_from),
// a width byte, a shape byte (see shaped), then the Markdown. (Repeating
// whole inputs into long documents was tried and dropped: the fuzzer hoards
// them for their high hit counts and ran ten times fewer inputs for less
// coverage; long documents are the hardening tests' job.)
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  uint8_t head = in.byte();
  int options = fuzz::options_from(head, in);
  int width = fuzz::width_from(in.byte());
  uint8_t shape = in.byte();
  std::string markdown = shaped(reinterpret_cast<const char *>(in.data), in.size, shape);
  const char *text = markdown.data();
  vellix_node *doc = vellix_parse_document(text, markdown.size(), options);
  size_t input = markdown.size() + copied_bytes(doc);

  char *html = vellix_render_html(doc, options);
  char *xml = vellix_render_xml(doc, options);
  check_size(html_format, html, input);
  check_size(xml_format, xml, input);
  char *outputs[] = {vellix_render_commonmark(doc, options, width),
                     vellix_render_latex(doc, options, width),
                     vellix_render_man(doc, options, width)};
  for (size_t i = 0; i < 3; i++) {
    char *out = outputs[i];
    size_t len = std::strlen(out);
    if (len == 0 || out[len - 1] != '\n') fail("wrapped output does not end in a newline", out);
    check_size(wrapped_formats[i], out, input);
    std::free(out);
  }
  if (!(options & VELLIX_OPT_ALLOW_UNSAFE))
    if (const char *err = fuzz::check_safe_html(html)) fail(err, html);
  if (const char *err = fuzz::check_xml(xml)) fail(err, xml);
  if (head & 0x80) {
    // The tool writes XML out in pieces; cut here every 1 to 64 bytes.
    std::string pieces;
    vellix::render_sink sink = {append_piece, &pieces,
                                1 + static_cast<int32_t>(static_cast<uint32_t>(width) % 64)};
    vellix::render_xml_to(doc, options, &sink);
    if (pieces != xml) fail("XML written in pieces differs from the whole string", pieces.c_str());
  }

  // The CommonMark and LaTeX writers may merge text under links, which must
  // not change what the tree says.
  char *html_again = vellix_render_html(doc, options);
  if (std::strcmp(html, html_again) != 0) fail("rendering changed the tree", html_again);
  std::free(html_again);

  if (head & 0x80) {
    char *direct = vellix_markdown_to_html(text, markdown.size(), options);
    if (std::strcmp(html, direct) != 0)
      fail("one-call conversion differs from parse and render", direct);
    std::free(direct);
    // The tool's path hands the same HTML out in pieces, here cut after
    // nearly every node.
    std::string pieces;
    vellix_parser *parser = vellix_parser_new(options);
    vellix_parser_feed(parser, text, markdown.size());
    vellix::parser_finish_html_to(
        parser, options,
        {append_piece, &pieces, 1 + static_cast<int32_t>(static_cast<uint32_t>(width) % 64)});
    vellix_parser_free(parser);
    if (pieces != html)
      fail("HTML written in pieces differs from parse and render", pieces.c_str());
  }
  std::free(xml);
  std::free(html);
  vellix_node_free(doc);
  return 0;
}
