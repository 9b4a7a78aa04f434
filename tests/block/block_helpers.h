// block_helpers.h: tree dumps through the public API, for comparing parses and stating
// expectations.
#pragma once

#include <string>
#include <vector>

#include "vellix.h"

namespace block_test {

// Turns document trees into strings that tests can compare: one form lists every node with its
// positions and attributes, the other squeezes the block structure into a single line. Both follow
// the tree links with loops instead of recursion, and their quoted text is escaped so that line
// ends and control bytes stay visible while bytes from 0x80 up pass through unchanged. The parse
// helpers at the end parse, dump and free the tree, so their callers hold nothing but a string.
inline void append_escaped(std::string &out, const char *s) {
  for (; *s; s++) {
    // Where plain char is signed, a byte such as 0xEF would be negative, pass the test for control
    // bytes below and index the hex table out of range.
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      // High four bits first, then the low four: byte 0x0B gives the digits 0 and b.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Next node of a preorder walk of root's subtree, without recursion.
inline vellix_node *preorder_next(vellix_node *root, vellix_node *n) {
  if (vellix_node_first_child(n)) return vellix_node_first_child(n);
  // The subtree of n is done, so climb to the nearest ancestor with a next sibling. Testing for
  // root first keeps the walk from leaking into root's own siblings.
  while (n != root) {
    if (vellix_node_next(n)) return vellix_node_next(n);
    n = vellix_node_parent(n);
  }
  return nullptr;
}

// Counts the parent steps up to root. n must be root or lie below it, since only meeting root ends
// the loop.
inline int depth_below(vellix_node *root, vellix_node *n) {
  int d = 0;
  for (; n != root; n = vellix_node_parent(n)) d++;
  return d;
}

// Everything the public getters tell about every node, one line per node.
inline std::string full_dump(vellix_node *root) {
  std::string out;
  for (vellix_node *n = root; n; n = preorder_next(root, n)) {
    // Two spaces per level; root itself has depth 0 and is not indented.
    out.append(2 * static_cast<size_t>(depth_below(root, n)), ' ');
    out += vellix_node_get_type_string(n);
    out += " " + std::to_string(vellix_node_get_start_line(n)) + ":" +
           std::to_string(vellix_node_get_start_column(n)) + "-" +
           std::to_string(vellix_node_get_end_line(n)) + ":" +
           std::to_string(vellix_node_get_end_column(n));
    switch (vellix_node_get_type(n)) {
      case VELLIX_NODE_HEADING:
        out += " level=" + std::to_string(vellix_node_get_heading_level(n));
        break;
      case VELLIX_NODE_LIST:
        out += " type=" + std::to_string(vellix_node_get_list_type(n)) +
               " delim=" + std::to_string(vellix_node_get_list_delim(n)) +
               " start=" + std::to_string(vellix_node_get_list_start(n)) +
               " tight=" + std::to_string(vellix_node_get_list_tight(n));
        break;
      case VELLIX_NODE_CODE_BLOCK:
        out += " info=\"";
        append_escaped(out, vellix_node_get_fence_info(n));
        out += "\"";
        break;
      case VELLIX_NODE_LINK:
      case VELLIX_NODE_IMAGE:
        out += " url=\"";
        append_escaped(out, vellix_node_get_url(n));
        out += "\" title=\"";
        append_escaped(out, vellix_node_get_title(n));
        out += "\"";
        break;
      default:
        break;
    }
    const char *lit = vellix_node_get_literal(n);
    // A null and an empty literal both print nothing, so the dump does not tell them apart.
    if (lit && *lit) {
      out += " \"";
      append_escaped(out, lit);
      out += "\"";
    }
    out += "\n";
  }
  return out;
}

// The text a paragraph or heading shows: text and code literals, soft breaks
// as LF; raw inline HTML kept; containers such as emphasis looked through.
inline std::string inline_text(vellix_node *block) {
  std::string out;
  // Starts at the first child but passes block as the root, so the walk ends there; a block
  // without children gives an empty string.
  for (vellix_node *n = vellix_node_first_child(block); n; n = preorder_next(block, n)) {
    switch (vellix_node_get_type(n)) {
      case VELLIX_NODE_SOFTBREAK:
        out += "\n";
        break;
      case VELLIX_NODE_LINEBREAK:
        out += "<br>";
        break;
      default:
        // A null literal has to become "", because a std::string cannot take a null pointer.
        out += vellix_node_get_literal(n) ? vellix_node_get_literal(n) : "";
        break;
    }
  }
  return out;
}

inline std::string quoted(const char *s) {
  std::string out = "\"";
  append_escaped(out, s);
  return out + "\"";
}

// The block structure in one line: bq[...], ul[...] / ol3.[...] with a "*"
// for loose lists, li[...], code"..", code(info)"..", html"..", p"..", h2"..",
// hr. Inline content is flattened with inline_text.
inline std::string outline(vellix_node *root) {
  std::string out;
  std::vector<vellix_node *> open;  // containers whose "]" is still due
  vellix_node *n = vellix_node_first_child(root);
  while (n) {
    // A space separates siblings, but none goes at the very start or right after an opening
    // bracket.
    if (!out.empty() && out.back() != '[') out += ' ';
    bool container = false;
    switch (vellix_node_get_type(n)) {
      case VELLIX_NODE_BLOCK_QUOTE:
        out += "bq[";
        container = true;
        break;
      case VELLIX_NODE_ITEM:
        out += "li[";
        container = true;
        break;
      case VELLIX_NODE_LIST:
        // An ordered list starting at 3 with the parenthesis delimiter gives "ol3)", then "*" if
        // it is loose, then "[".
        if (vellix_node_get_list_type(n) == VELLIX_LIST_BULLET) {
          out += "ul";
        } else {
          out += "ol" + std::to_string(vellix_node_get_list_start(n));
          out += vellix_node_get_list_delim(n) == VELLIX_DELIM_PAREN ? ")" : ".";
        }
        if (!vellix_node_get_list_tight(n)) out += "*";
        out += "[";
        container = true;
        break;
      case VELLIX_NODE_CODE_BLOCK: {
        const char *info = vellix_node_get_fence_info(n);
        out += *info ? "code(" + std::string(info) + ")" : "code";
        out += quoted(vellix_node_get_literal(n));
        break;
      }
      case VELLIX_NODE_HTML_BLOCK:
        out += "html" + quoted(vellix_node_get_literal(n));
        break;
      case VELLIX_NODE_PARAGRAPH:
        out += "p" + quoted(inline_text(n).c_str());
        break;
      case VELLIX_NODE_HEADING:
        out +=
            "h" + std::to_string(vellix_node_get_heading_level(n)) + quoted(inline_text(n).c_str());
        break;
      case VELLIX_NODE_THEMATIC_BREAK:
        out += "hr";
        break;
      default:
        out += vellix_node_get_type_string(n);
        break;
    }
    // Only containers are entered; paragraphs and headings have already had their inline children
    // flattened. The closing bracket waits on the stack until the last child is written.
    if (container && vellix_node_first_child(n)) {
      open.push_back(n);
      n = vellix_node_first_child(n);
      continue;
    }
    // Reached by a container only when it has no children, so it closes at once, as in "li[]".
    if (container) out += "]";
    // At the last sibling, close the enclosing containers until one has a next sibling. For a
    // paragraph ending the only item of a list this writes "]]". An empty stack means the top
    // level is finished, and the null n ends the outer loop.
    while (n && !vellix_node_next(n)) {
      n = open.empty() ? nullptr : open.back();
      if (n) {
        open.pop_back();
        out += "]";
      }
    }
    if (n) n = vellix_node_next(n);
  }
  return out;
}

// Passes the byte length, so NUL bytes within md reach the parser too. The outline is a string of
// its own and outlives the tree freed here.
inline std::string parse_outline(const std::string &md, int options = 0) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  std::string out = outline(doc);
  vellix_node_free(doc);
  return out;
}

// Stricter than parse_outline for comparing two parses: positions, link targets and inline nodes
// count as well.
inline std::string parse_full(const std::string &md, int options = 0) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  std::string out = full_dump(doc);
  vellix_node_free(doc);
  return out;
}

}  // namespace block_test
