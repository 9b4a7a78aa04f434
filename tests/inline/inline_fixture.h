// inline_fixture.h: parses Markdown and writes the inline children of its first block compactly.
#pragma once

#include <string>

#include "inline/inlines.h"
#include "link/references.h"
#include "tree/node.h"
#include "vellix.h"

namespace inline_test {

// Text as itself; {sb} and {br} for soft and hard breaks; {code:...},
// {html:...}, {em:...}, {strong:...}, {del:...}; {link URL:...} and {img URL:...}, with
// "TITLE" after the URL only when the node has a title (NULL prints nothing).
inline void describe_into(std::string &out, vellix_node *node) {
  for (vellix_node *n = vellix::first_child(node); n; n = n->next) {
    const char *lit = vellix::literal(n) ? reinterpret_cast<const char *>(vellix::literal(n)) : "";
    switch (n->type) {
      case VELLIX_NODE_TEXT:
        out += std::string(lit, static_cast<size_t>(n->literal_len));
        break;
      case VELLIX_NODE_SOFTBREAK:
        out += "{sb}";
        break;
      case VELLIX_NODE_LINEBREAK:
        out += "{br}";
        break;
      case VELLIX_NODE_CODE:
        out += "{code:" + std::string(lit) + "}";
        break;
      case VELLIX_NODE_HTML_INLINE:
        out += "{html:" + std::string(lit) + "}";
        break;
      case VELLIX_NODE_EMPH:
      case VELLIX_NODE_STRONG:
      case VELLIX_NODE_STRIKETHROUGH:
        out += n->type == VELLIX_NODE_EMPH     ? "{em:"
               : n->type == VELLIX_NODE_STRONG ? "{strong:"
                                               : "{del:";
        describe_into(out, n);
        out += "}";
        break;
      case VELLIX_NODE_LINK:
      case VELLIX_NODE_IMAGE:
        out += n->type == VELLIX_NODE_LINK ? "{link " : "{img ";
        out += vellix::attrs(n).link.url ? reinterpret_cast<const char *>(vellix::attrs(n).link.url)
                                         : "<NULL>";
        if (vellix::attrs(n).link.title)
          out += " \"" + std::string(reinterpret_cast<const char *>(vellix::attrs(n).link.title)) +
                 "\"";
        out += ":";
        describe_into(out, n);
        out += "}";
        break;
      default:
        out += "{?}";
        break;
    }
  }
}

inline std::string describe(vellix_node *block) {
  std::string out;
  describe_into(out, block);
  return out;
}

// The first paragraph or heading of the parsed document.
inline vellix_node *first_inline_block(vellix_node *doc) {
  vellix_iter *it = vellix_iter_new(doc);
  vellix_node *found = nullptr;
  vellix_event_type ev;
  while (!found && (ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (ev == VELLIX_EVENT_ENTER &&
        (n->type == VELLIX_NODE_PARAGRAPH || n->type == VELLIX_NODE_HEADING))
      found = n;
  }
  vellix_iter_free(it);
  return found;
}

// The inline children of the document's first paragraph or heading.
inline std::string inlines(const std::string &md, int options = VELLIX_OPT_DEFAULT) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  vellix_node *block = first_inline_block(doc);
  std::string out = block ? describe(block) : "<no block>";
  vellix_node_free(doc);
  return out;
}

// A paragraph holding exactly the given raw text, parsed on its own, for
// text the block parser would never hand over as it stands.
struct direct_paragraph {
  vellix_node *para;
  vellix::vellix_reference_map *refs;

  explicit direct_paragraph(const std::string &text, int options = VELLIX_OPT_DEFAULT,
                            int start_column = 1, int content_offset = 0, bool consolidate = true) {
    vellix_mem *mem = vellix_get_default_mem_allocator();
    para = vellix_node_new_with_mem(VELLIX_NODE_PARAGRAPH, mem);
    vellix::set_literal(
        para, vellix::copy_bytes(mem, reinterpret_cast<const unsigned char *>(text.data()),
                                 static_cast<int32_t>(text.size())));
    para->literal_len = static_cast<int32_t>(text.size());
    vellix::set_start_line(para, 1);
    vellix::set_start_column(para, start_column);
    vellix::set_content_offset(para, content_offset);
    refs = vellix::reference_map_new(mem);
    vellix::parse_block_inlines(mem, para, refs, options);
    if (consolidate) vellix_consolidate_text_nodes(para);
  }
  ~direct_paragraph() {
    vellix::node_mem(para)->free(vellix::literal(para));
    vellix::set_literal(para, nullptr);
    vellix_node_free(para);
    vellix::reference_map_free(refs);
  }
  direct_paragraph(const direct_paragraph &) = delete;
  direct_paragraph &operator=(const direct_paragraph &) = delete;
  std::string str() const { return describe(para); }
};

inline std::string direct(const std::string &text, int options = VELLIX_OPT_DEFAULT) {
  return direct_paragraph(text, options).str();
}

struct inline_case {
  const char *markdown;
  const char *expected;
};

}  // namespace inline_test
