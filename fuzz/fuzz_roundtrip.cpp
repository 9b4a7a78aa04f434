// fuzz_roundtrip.cpp: whatever the CommonMark renderer writes is parsed and rendered again.
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"

extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  int options = fuzz::options_from(in.byte());
  int width = fuzz::width_from(in.byte());
  vellix_node *doc = vellix_parse_document(reinterpret_cast<const char *>(in.data), in.size, options);
  char *markdown = vellix_render_commonmark(doc, options, width);
  vellix_node *again = vellix_parse_document(markdown, std::strlen(markdown), options);
  char *html = vellix_render_html(again, options);
  char *markdown_again = vellix_render_commonmark(again, options, width);
  std::free(markdown_again);
  std::free(html);
  std::free(markdown);
  vellix_node_free(again);
  vellix_node_free(doc);
  return 0;
}
