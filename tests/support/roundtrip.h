// roundtrip.h: checks that written-out Markdown reads back as the same document.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "ill_formed.h"
#include "vellix.h"

namespace vellix_test {

// Raw HTML is kept in the comparison, so that it too must survive.
constexpr int roundtrip_html_options = VELLIX_OPT_ALLOW_UNSAFE;

inline std::string take_string(char *s) {
  std::string out = s ? s : "";
  free(s);
  return out;
}

// With as_written, the document's bytes that are not UTF-8 stand as the
// U+FFFD the writer puts in their place (see replace_ill_formed).
inline std::string html_of(const std::string &markdown, int options = 0, bool as_written = false) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  if (as_written) replace_ill_formed(doc);
  std::string html = take_string(vellix_render_html(doc, options | roundtrip_html_options));
  vellix_node_free(doc);
  return html;
}

inline std::string commonmark_of(const std::string &markdown, int width, int options = 0) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  std::string out = take_string(vellix_render_commonmark(doc, options, width));
  vellix_node_free(doc);
  return out;
}

inline bool in_heading(vellix_node *n) {
  while (n && vellix_node_get_type(n) != VELLIX_NODE_HEADING) n = vellix_node_parent(n);
  return n != nullptr;
}

// The soft breaks of a document, and whether one of them is in a heading.
inline std::vector<vellix_node *> soft_breaks_of(vellix_node *doc, bool *in_a_heading) {
  std::vector<vellix_node *> breaks;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
        vellix_node_get_type(n) == VELLIX_NODE_SOFTBREAK) {
      breaks.push_back(n);
      *in_a_heading = *in_a_heading || in_heading(n);
    }
  }
  vellix_iter_free(it);
  return breaks;
}

inline bool soft_break_in_a_heading(const std::string &markdown, int options) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  bool found = false;
  soft_breaks_of(doc, &found);
  vellix_node_free(doc);
  return found;
}

// What wrapping may change in a document and nothing else: every soft break
// becomes a space in the text around it and, when collapse is set, every run
// of spaces in text becomes one. Code, raw HTML and structure stay exact. A
// heading's id is made from its text with soft breaks as they were read, and
// ids are unique by suffix, so once wrapping has moved a break in or out of
// a heading no id is sure to keep its form: drop_ids then leaves them out.
inline std::string reflowed_html_of(const std::string &markdown, bool collapse, int options = 0,
                                    bool drop_ids = false, bool as_written = false) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  if (as_written) replace_ill_formed(doc);
  bool unused = false;
  std::vector<vellix_node *> breaks = soft_breaks_of(doc, &unused);
  vellix_iter *it = nullptr;
  if (drop_ids) {
    it = vellix_iter_new(doc);
    while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
      vellix_node *n = vellix_iter_get_node(it);
      if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
          vellix_node_get_type(n) == VELLIX_NODE_HEADING)
        vellix_node_set_heading_id(n, "");
    }
    vellix_iter_free(it);
  }
  for (vellix_node *b : breaks) {
    vellix_node *space = vellix_node_new(VELLIX_NODE_TEXT);
    vellix_node_set_literal(space, " ");
    vellix_node_replace(b, space);
    vellix_node_free(b);
  }
  vellix_consolidate_text_nodes(doc);
  if (collapse) {
    static const std::regex spaces(" +");
    it = vellix_iter_new(doc);
    while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
      vellix_node *n = vellix_iter_get_node(it);
      if (vellix_node_get_type(n) == VELLIX_NODE_TEXT)
        vellix_node_set_literal(
            n, std::regex_replace(vellix_node_get_literal(n), spaces, " ").c_str());
    }
    vellix_iter_free(it);
  }
  std::string html = take_string(vellix_render_html(doc, options | roundtrip_html_options));
  vellix_node_free(doc);
  return html;
}

// Whether the writer moves soft breaks at this width: any width but 0
// writes them as spaces, as VELLIX_OPT_SOFT_TO_SPACE does at every width,
// while VELLIX_OPT_SOFT_TO_HARD keeps every line end where it was.
inline bool rewraps(int width, int options) {
  return (width > 0 || (options & VELLIX_OPT_SOFT_TO_SPACE)) &&
         !(options & VELLIX_OPT_SOFT_TO_HARD);
}

// Whether the document has a footnote label that is not UTF-8, which no
// written form reads back as (see has_ill_formed_label).
inline bool ill_formed_label_in(const std::string &markdown, int options) {
  if (!(options & VELLIX_OPT_FOOTNOTES)) return false;
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  bool ill_formed = has_ill_formed_label(doc);
  vellix_node_free(doc);
  return ill_formed;
}

// True when the document written at this width reads back the same: exactly
// where nothing is rewrapped, and up to where soft breaks fall elsewhere. The
// document is compared with U+FFFD for its bytes that are not UTF-8, as the
// writer puts them, and one with a footnote label that is not UTF-8 is not
// judged, as in the round-trip fuzz target.
inline bool reads_back_the_same(const std::string &markdown, int width, int options = 0) {
  if (ill_formed_label_in(markdown, options)) return true;
  std::string written = commonmark_of(markdown, width, options);
  if (!rewraps(width, options))
    return html_of(written, options) == html_of(markdown, options, true);
  bool drop_ids =
      (options & VELLIX_OPT_HEADING_IDS) &&
      (soft_break_in_a_heading(markdown, options) || soft_break_in_a_heading(written, options));
  return reflowed_html_of(written, false, options, drop_ids) ==
         reflowed_html_of(markdown, false, options, drop_ids, true);
}

// A small generator with the same sequence on every platform (the standard
// distributions are not).
class random_source {
 public:
  explicit random_source(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // From 0 to n - 1.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t state_;
};

// Puts every line of text behind the container's marker: the first line
// behind the marker itself, the others behind as many spaces (a quote's ">"
// goes before every line).
inline std::string nest(const std::string &text, const std::string &first,
                        const std::string &rest) {
  std::string out;
  bool line_start = true, first_line = true;
  for (char c : text) {
    if (line_start) {
      out += first_line ? first : rest;
      first_line = false;
    }
    out += c;
    line_start = c == '\n';
  }
  return out;
}

// A document of one to five pieces of the given texts (the conformance
// examples), some of them nested in quotes and list items up to two deep,
// separated by a line end or a blank line.
inline std::string random_document(const std::vector<std::string> &pieces, random_source &rnd) {
  static const char *const containers[][2] = {{"> ", "> "},   {"- ", "  "},   {"* ", "  "},
                                              {"1. ", "   "}, {"2) ", "   "}, {">", ">"}};
  std::string doc;
  size_t count = 1 + rnd.below(5);
  for (size_t i = 0; i < count; i++) {
    std::string piece = pieces[rnd.below(pieces.size())];
    if (piece.empty() || piece.back() != '\n') piece += '\n';
    size_t depth = rnd.below(4);  // none half of the time
    for (depth = depth == 3 ? 0 : depth; depth > 0; depth--) {
      const auto &c = containers[rnd.below(std::size(containers))];
      piece = nest(piece, c[0], c[1]);
    }
    if (i > 0) doc += rnd.below(2) ? "\n" : "";
    doc += piece;
  }
  return doc;
}

}  // namespace vellix_test
