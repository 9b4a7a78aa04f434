// html.cpp: the HTML renderer and the one-call Markdown to HTML conversion.
#include <cstdlib>

#include "foundation/strbuf.h"
#include "tree/node.h"
#include "vellix.h"

using namespace vellix;

extern "C" char *vellix_render_html(vellix_node *root, int options) {
  (void)options;
  vellix_strbuf out = strbuf_with(root->mem);
  return reinterpret_cast<char *>(vellix_strbuf_take(&out));
}

extern "C" char *vellix_markdown_to_html(const char *text, size_t len, int options) {
  vellix_node *doc = vellix_parse_document(text, len, options);
  char *html = vellix_render_html(doc, options);
  vellix_node_free(doc);
  return html;
}
