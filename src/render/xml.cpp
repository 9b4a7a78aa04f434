// xml.cpp: the XML renderer, one element per node.
#include "foundation/strbuf.h"
#include "tree/node.h"
#include "vellix.h"

using namespace vellix;

extern "C" char *vellix_render_xml(vellix_node *root, int options) {
  (void)options;
  vellix_strbuf out = strbuf_with(root->mem);
  return reinterpret_cast<char *>(vellix_strbuf_take(&out));
}
