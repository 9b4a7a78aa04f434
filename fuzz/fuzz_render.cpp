// fuzz_render.cpp: parse any bytes with any options and render them in all five formats.
#include <cstdlib>

#include "fuzz_input.h"

extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  int options = fuzz::options_from(in.byte());
  int width = fuzz::width_from(in.byte());
  vellix_node *doc = vellix_parse_document(reinterpret_cast<const char *>(in.data), in.size, options);
  char *outputs[] = {vellix_render_html(doc, options), vellix_render_xml(doc, options),
                     vellix_render_commonmark(doc, options, width),
                     vellix_render_latex(doc, options, width), vellix_render_man(doc, options, width)};
  for (char *out : outputs) std::free(out);
  vellix_node_free(doc);
  return 0;
}
