// markup_check.h: checks that rendered HTML is safe and rendered XML is well formed.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace fuzz {

inline bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Reads ` name="value"` pairs up to the end of a tag, which is left at `at`.
// Values may hold neither quotes nor angle brackets: both escapers replace them.
// In HTML a name may stand alone, as the footnotes' data attributes do.
inline const char *read_attributes(std::string_view out, size_t &at, bool html) {
  auto name_byte = [&](size_t i) {
    return i < out.size() && out[i] != 0 && std::strchr("abcdefghijklmnopqrstuvwxyz_:-", out[i]);
  };
  // A space not followed by a name is left for the caller (" />").
  while (at < out.size() && out[at] == ' ' && name_byte(at + 1)) {
    size_t name = ++at;
    while (name_byte(at)) at++;
    std::string_view attr = out.substr(name, at - name);
    if (html && attr.substr(0, 5) == "data-" && out.substr(at, 1) != "=") continue;
    if (out.substr(at, 2) != "=\"") return "attribute without a quoted value";
    size_t value = at += 2;
    while (at < out.size() && out[at] != '"') {
      if (out[at] == '<' || out[at] == '>') return "angle bracket inside an attribute value";
      at++;
    }
    if (at == out.size()) return "unterminated attribute value";
    std::string_view v = out.substr(value, at - value);
    at++;
    if (html && (attr == "href" || attr == "src")) {
      // What a browser would run or read from disk, whatever the case.
      for (std::string_view scheme : {"javascript:", "vbscript:", "file:"})
        if (starts_with_nocase(v, scheme)) return "dangerous URL in safe output";
      if (starts_with_nocase(v, "data:") && !starts_with_nocase(v.substr(5), "image/"))
        return "dangerous data URL in safe output";
    }
  }
  return nullptr;
}

// HTML written without VELLIX_OPT_ALLOW_UNSAFE from parsed Markdown: every
// angle bracket belongs to a tag the renderer writes itself, and no link or
// image points at a script.
inline const char *check_safe_html(std::string_view out) {
  static const char *const tags[] = {
      "p",     "blockquote", "ul", "ol", "li", "pre",    "code", "h1",      "h2",  "h3",
      "h4",    "h5",         "h6", "hr", "em", "strong", "a",    "img",     "br",  "table",
      "thead", "tbody",      "tr", "th", "td", "input",  "sup",  "section", "del", nullptr};
  constexpr std::string_view omitted = "<!-- raw HTML omitted -->";
  size_t at = 0;
  while (at < out.size()) {
    char c = out[at];
    if (c == '>') return "stray '>' in safe output";
    if (c != '<') {
      at++;
      continue;
    }
    if (out.substr(at, omitted.size()) == omitted) {
      at += omitted.size();
      continue;
    }
    size_t name = ++at;
    if (at < out.size() && out[at] == '/') name = ++at;
    while (at < out.size() &&
           ((out[at] >= 'a' && out[at] <= 'z') || (out[at] >= '0' && out[at] <= '9')))
      at++;
    std::string_view tag = out.substr(name, at - name);
    bool known = false;
    for (const char *const *t = tags; *t && !known; t++) known = tag == *t;
    if (!known) return "tag the renderer never writes in safe output";
    if (const char *err = read_attributes(out, at, true)) return err;
    if (out.substr(at, 1) == ">")
      at += 1;
    else if (out.substr(at, 3) == " />")
      at += 3;
    else
      return "malformed tag in safe output";
  }
  return nullptr;
}

// XML: the two header lines, then elements that nest properly, quoted
// attributes, no bare angle brackets in text, and no control bytes (the
// escaper replaces them).
inline const char *check_xml(std::string_view out) {
  constexpr std::string_view head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n";
  if (out.substr(0, head.size()) != head) return "missing XML header";
  std::vector<std::string_view> open;
  size_t at = head.size();
  bool root_done = false;
  while (at < out.size()) {
    unsigned char c = static_cast<unsigned char>(out[at]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return "control byte in XML";
    if (c == '>') return "stray '>' in XML";
    if (c != '<') {
      at++;
      continue;
    }
    bool closing = out.substr(at, 2) == "</";
    size_t name = at += closing ? 2 : 1;
    while (at < out.size() && ((out[at] >= 'a' && out[at] <= 'z') || out[at] == '_')) at++;
    std::string_view tag = out.substr(name, at - name);
    if (tag.empty()) return "element without a name";
    if (closing) {
      if (open.empty() || open.back() != tag) return "end tag does not match the open element";
      open.pop_back();
      if (out.substr(at, 1) != ">") return "malformed end tag";
      at++;
      if (open.empty()) root_done = true;
      continue;
    }
    if (root_done) return "second root element";
    if (const char *err = read_attributes(out, at, false)) return err;
    if (out.substr(at, 1) == ">") {
      open.push_back(tag);
      at += 1;
    } else if (out.substr(at, 3) == " />") {
      at += 3;
      if (open.empty()) root_done = true;
    } else {
      return "malformed start tag";
    }
  }
  if (!open.empty()) return "unclosed element at the end of the XML";
  return nullptr;
}

}  // namespace fuzz
