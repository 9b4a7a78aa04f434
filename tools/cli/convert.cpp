// convert.cpp: streaming the inputs into one parser and rendering the result.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/one_call.h"
#include "render/xml.h"
#include "tool.h"

namespace tool {
namespace {

// Input is fed in blocks so that memory follows the document, not the files.
constexpr size_t block_size = 64 * 1024;

struct format_info {
  const char *name;
  const char *alias;  // the name of the batch extension, where it differs
  const char *extension;
  char *(*render)(vellix_node *doc, int options, int width);
};

char *render_html(vellix_node *doc, int options, int) { return vellix_render_html(doc, options); }
char *render_xml(vellix_node *doc, int options, int) { return vellix_render_xml(doc, options); }

// Indexed by `format`.
constexpr format_info formats[] = {
    {"html", nullptr, "html", render_html},
    {"xml", nullptr, "xml", render_xml},
    {"commonmark", "md", "md", vellix_render_commonmark},
    {"latex", "tex", "tex", vellix_render_latex},
    {"man", nullptr, "man", vellix_render_man},
};

const format_info &info(format f) { return formats[static_cast<int>(f)]; }

// Feeds one input; false (after reporting) when it cannot be opened or read.
// A read error must not pass for the end of the input, hence ferror.
// `last` keeps the last byte fed, 0 while nothing has been.
bool feed_input(vellix_parser *parser, const char *name, char *block, char &last) {
  bool from_stdin = is_stdin_name(name);
  FILE *in = from_stdin ? stdin : std::fopen(name, "rb");
  if (!in) {
    std::fprintf(stderr, "vellix: %s: %s\n", name, std::strerror(errno));
    return false;
  }
  size_t got;
  while ((got = std::fread(block, 1, block_size, in)) > 0) {
    vellix_parser_feed(parser, block, got);
    last = block[got - 1];
  }
  int err = errno;
  bool ok = !std::ferror(in);
  if (from_stdin)
    std::clearerr(in);
  else if (std::fclose(in) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) std::fprintf(stderr, "vellix: %s: %s\n", display_name(name), std::strerror(err));
  return ok;
}

}  // namespace

result::~result() { std::free(body); }

std::vector<std::string_view> result::pieces() const {
  return {head, body ? std::string_view(body) : std::string_view(), tail};
}

const char *format_name(format f) { return info(f).name; }
const char *format_extension(format f) { return info(f).extension; }

bool format_from_name(const char *name, format &f) {
  for (size_t i = 0; i < sizeof formats / sizeof formats[0]; i++) {
    const format_info &fi = formats[i];
    if (std::strcmp(fi.name, name) == 0 || (fi.alias && std::strcmp(fi.alias, name) == 0)) {
      f = static_cast<format>(i);
      return true;
    }
  }
  return false;
}

bool is_stdin_name(const char *name) { return std::strcmp(name, "-") == 0; }

const char *display_name(const char *name) { return is_stdin_name(name) ? "standard input" : name; }

namespace {

// Feeds the inputs in order into one new parser; ok says whether all of
// them could be read. With html_only its tree is only ever written as HTML.
vellix_parser *feed_inputs(const std::vector<const char *> &inputs, const settings &s, bool &ok,
                           bool html_only = false) {
  static const char *const stdin_only[] = {"-"};
  const char *const *first = inputs.empty() ? stdin_only : inputs.data();
  size_t count = inputs.empty() ? 1 : inputs.size();

  char *block = static_cast<char *>(std::malloc(block_size));
  vellix_parser *parser = vellix_parser_new(s.options);
  if (html_only) vellix::parser_for_html_only(parser, s.options);
  ok = true;
  for (size_t i = 0; ok && i < count; i++) {
    // A file whose last line has no line break would run on into the next
    // file's first line ("The end." and "# Chapter 2" giving one paragraph):
    // its line is ended and a blank line closes its last block.
    char last = 0;
    ok = feed_input(parser, first[i], block, last);
    if (ok && i + 1 < count && last != 0 && last != '\n' && last != '\r')
      vellix_parser_feed(parser, "\n\n", 2);
  }
  std::free(block);
  return parser;
}

struct sink_state {
  output_sink *out;
  bool ok;
};

// After a failed write the rest of the document is still made, so that
// everything is freed, but no more is written and one failure is reported.
void write_piece(void *context, const char *data, size_t len) {
  sink_state *st = static_cast<sink_state *>(context);
  if (st->ok) st->ok = st->out->write(std::string_view(data, len));
}

}  // namespace

// The HTML and XML writers never look back at what they wrote, so their
// output can go as it is made; the others break and prefix lines in place.
bool streams(const settings &s) {
  return (s.to == format::html || s.to == format::xml) && !s.standalone;
}

bool convert_streaming(const std::vector<const char *> &inputs, const settings &s,
                       output_sink &out) {
  bool ok;
  vellix_parser *parser = feed_inputs(inputs, s, ok, s.to == format::html);
  // The output is not touched unless every input was read: a failure
  // leaves it as it was.
  if (!ok || !out.begin()) {
    vellix_node_free(vellix_parser_finish(parser));
    vellix_parser_free(parser);
    return false;
  }
  sink_state st = {&out, true};
  vellix::render_sink sink = {write_piece, &st, 0};
  if (s.to == format::html) {
    vellix::parser_finish_html_to(parser, s.options, sink);
  } else {
    vellix_node *doc = vellix_parser_finish(parser);
    vellix::render_xml_to(doc, s.options, &sink);
    vellix_node_free(doc);
  }
  vellix_parser_free(parser);
  return out.finish() && st.ok;
}

bool convert(const std::vector<const char *> &inputs, const settings &s, const char *name,
             result &out) {
  bool ok;
  bool html_only = s.to == format::html && !s.standalone;
  vellix_parser *parser = feed_inputs(inputs, s, ok, html_only);
  if (ok && html_only) {
    // Each block's HTML is made as soon as its inlines are parsed, so the
    // whole tree is never held.
    out.body = vellix_parser_finish_html(parser, s.options);
    vellix_parser_free(parser);
    return out.body != nullptr;
  }
  // Finishing even after a failure hands the tree over so that it is freed.
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  if (ok && s.standalone) wrap_standalone(doc, s, name, out);
  out.body = ok ? info(s.to).render(doc, s.options, s.width) : nullptr;
  vellix_node_free(doc);
  if (ok && !out.body) {
    std::fprintf(stderr, "vellix: the %s renderer returned nothing\n", info(s.to).name);
    return false;
  }
  return ok;
}

}  // namespace tool
