// fuzz_roundtrip.cpp: whatever the CommonMark renderer writes is parsed and rendered again.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "markup_check.h"

// The written Markdown need not give back the same tree (soft breaks become
// spaces when wrapping, hard breaks vanish under VELLIX_OPT_SOFT_TO_HARD,
// adjacent lists gain a comment), so only the second pass's safety is
// checked; what this target adds is text shaped by the writer's escaping
// and wrapping, which random bytes seldom are.
// Input: an option byte, a width byte, then the Markdown.
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  int options = fuzz::options_from(in.byte());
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
  std::free(markdown_again);
  std::free(html);
  std::free(markdown);
  vellix_node_free(again);
  vellix_node_free(doc);
  return 0;
}
