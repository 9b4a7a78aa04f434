// ill_formed.h: makes a parsed document hold U+FFFD where its text holds bytes that are not UTF-8.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "vellix.h"

namespace vellix_test {

// The length of the well-formed UTF-8 character at s[0, n), 0 for none:
// strictly, with no overlong forms, surrogates or code points above
// U+10FFFF.
inline size_t utf8_length(const uint8_t *s, size_t n) {
  uint8_t c = s[0];
  size_t len = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
  if (len == 0 || len > n) return 0;
  for (size_t k = 1; k < len; k++)
    if ((s[k] & 0xC0) != 0x80) return 0;
  uint8_t d = len > 1 ? s[1] : 0;
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
      (c == 0xF4 && d > 0x8F))
    return 0;
  return len;
}

inline bool well_formed(const char *s) {
  const auto *p = reinterpret_cast<const uint8_t *>(s);
  for (size_t i = 0, n = std::strlen(s), k; i < n; i += k)
    if ((k = utf8_length(p + i, n - i)) == 0) return false;
  return true;
}

// The CommonMark writer puts U+FFFD in place of every byte that does not
// begin a well-formed character, where HTML passes the bytes through: a
// document is compared with what was written for it once the same
// replacement is made in every string it holds, which HTML then writes (or
// percent-encodes in a URL) as it does the written one.
inline void replace_ill_formed(vellix_node *doc) {
  using getter = const char *(*)(vellix_node *);
  using setter = int (*)(vellix_node *, const char *);
  static const struct {
    getter get;
    setter set;
  } fields[] = {{vellix_node_get_literal, vellix_node_set_literal},
                {vellix_node_get_url, vellix_node_set_url},
                {vellix_node_get_title, vellix_node_set_title},
                {vellix_node_get_fence_info, vellix_node_set_fence_info},
                {vellix_node_get_footnote_label, vellix_node_set_footnote_label}};
  std::string fixed;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) != VELLIX_EVENT_ENTER) continue;
    for (const auto &f : fields) {
      const char *value = f.get(n);
      if (!value || well_formed(value)) continue;
      const auto *s = reinterpret_cast<const uint8_t *>(value);
      size_t len = std::strlen(value);
      fixed.clear();
      for (size_t i = 0; i < len;) {
        size_t k = utf8_length(s + i, len - i);
        if (k == 0) {
          fixed += "\xEF\xBF\xBD";
          i++;
        } else {
          fixed.append(value + i, k);
          i += k;
        }
      }
      f.set(n, fixed.c_str());
    }
  }
  vellix_iter_free(it);
}

// Footnote labels that are not UTF-8 have no written form that reads back
// the same: the writer puts U+FFFD in them as in all text, while HTML
// writes ids and references from the label as the parser first read it.
inline bool has_ill_formed_label(vellix_node *doc) {
  bool ill_formed = false;
  vellix_iter *it = vellix_iter_new(doc);
  while (!ill_formed && vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    int type = vellix_node_get_type(n);
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
        (type == VELLIX_NODE_FOOTNOTE_DEFINITION || type == VELLIX_NODE_FOOTNOTE_REFERENCE))
      ill_formed = !well_formed(vellix_node_get_footnote_label(n));
  }
  vellix_iter_free(it);
  return ill_formed;
}

}  // namespace vellix_test
