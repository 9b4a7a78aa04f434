// html_blocks.cpp: the seven HTML block start conditions and the five end conditions.
#include <algorithm>

#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

// Kind-1 names: their contents are raw until the matching end tag.
static constexpr std::array<std::string_view, 4> raw_text_names = {"pre", "script", "style",
                                                                   "textarea"};

// Kind-6 names, sorted for binary search.
static constexpr std::array<std::string_view, 62> block_names = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "section",  "source",   "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul"};
static_assert(std::is_sorted(block_names.begin(), block_names.end()));

// No kind-1 or kind-6 name is longer than this.
static constexpr int32_t longest_name = 10;

static bool is_raw_text_name(std::string_view name) {
  return std::find(raw_text_names.begin(), raw_text_names.end(), name) != raw_text_names.end();
}

static bool is_block_name(std::string_view name) {
  return std::binary_search(block_names.begin(), block_names.end(), name);
}

// Kinds 1 and 6, at the byte after "<". The name is read as a maximal run of
// letters and digits (all candidate names are such), at most one byte past the
// longest name, and must be followed directly by its terminator.
static int32_t match_named_start(const unsigned char *text) {
  const unsigned char *p = text;
  bool closing = *p == '/';
  if (closing) p++;
  char name[longest_name + 1];
  int32_t len = 0;
  while (alnum[*p] && len <= longest_name) name[len++] = static_cast<char>(ascii_lower[*p++]);
  if (len == 0 || len > longest_name) return 0;
  std::string_view word(name, static_cast<size_t>(len));
  bool ends_tag = whitespace[*p] || *p == '>';
  if (!closing && ends_tag && is_raw_text_name(word)) return 1;
  if ((ends_tag || (p[0] == '/' && p[1] == '>')) && is_block_name(word)) return 6;
  return 0;
}

int32_t match_html_block_start(const unsigned char *text) {
  if (text[0] != '<') return 0;
  const unsigned char *p = text + 1;
  if (*p == '?') return 3;
  if (*p != '!') return match_named_start(p);
  p++;
  if (p[0] == '-' && p[1] == '-') return 2;
  if (upper[*p]) return 4;
  // The bracket must be exact; only the letters of CDATA fold.
  if (*p == '[' && starts_with_nocase(p + 1, "cdata[")) return 5;
  return 0;
}

int32_t match_html_block_start_7(const unsigned char *text) {
  if (text[0] != '<') return 0;
  int32_t tag = match_html_tag(text + 1);
  if (tag == 0) return 0;
  // The trailing set admits LF too, but the first LF already completes the
  // match, so only space, tab and FF need skipping before the line end.
  const unsigned char *p = skip_bytes(text + 1 + tag, bytes_of(" \t\f"));
  return line_end[*p] ? 7 : 0;
}

// Length of the kind-1 terminator starting at p, or 0.
static int32_t raw_text_end_at(const unsigned char *p) {
  if (p[0] != '<' || p[1] != '/') return 0;
  for (std::string_view name : raw_text_names)
    if (starts_with_nocase(p + 2, name) && p[2 + name.size()] == '>')
      return static_cast<int32_t>(name.size()) + 3;
  return 0;
}

static int32_t comment_end_at(const unsigned char *p) {
  return p[0] == '-' && p[1] == '-' && p[2] == '>' ? 3 : 0;
}
static int32_t processing_end_at(const unsigned char *p) {
  return p[0] == '?' && p[1] == '>' ? 2 : 0;
}
static int32_t declaration_end_at(const unsigned char *p) { return p[0] == '>' ? 1 : 0; }
static int32_t cdata_end_at(const unsigned char *p) {
  return p[0] == ']' && p[1] == ']' && p[2] == '>' ? 3 : 0;
}

// The line up to the end of its last terminator. Every position is tried as a
// terminator start (lookahead is at most eleven bytes and stops at a NUL);
// the walk stops at LF and steps over a byte that does not begin a
// well-formed character as over one character, the U+FFFD that every
// renderer but HTML writes for it, so that the terminators after it count
// as they do once the text is written out.
template <int32_t (*end_at)(const unsigned char *)>
static int32_t match_through_last_end(const unsigned char *text) {
  const unsigned char *p = text;
  int32_t found = 0;
  for (;;) {
    unsigned char c = *p;
    if (c == '\n' || c == 0) return found;
    if (int32_t n = end_at(p)) found = distance(text, p) + n;
    int32_t step = c < 0x80 ? 1 : utf8_multibyte_length(p);
    p += step > 0 ? step : 1;
  }
}

int32_t match_html_block_end_1(const unsigned char *text) {
  return match_through_last_end<raw_text_end_at>(text);
}
int32_t match_html_block_end_2(const unsigned char *text) {
  return match_through_last_end<comment_end_at>(text);
}
int32_t match_html_block_end_3(const unsigned char *text) {
  return match_through_last_end<processing_end_at>(text);
}
int32_t match_html_block_end_4(const unsigned char *text) {
  return match_through_last_end<declaration_end_at>(text);
}
int32_t match_html_block_end_5(const unsigned char *text) {
  return match_through_last_end<cdata_end_at>(text);
}

const recogniser html_block_end_by_kind[6] = {nullptr,
                                              match_html_block_end_1,
                                              match_html_block_end_2,
                                              match_html_block_end_3,
                                              match_html_block_end_4,
                                              match_html_block_end_5};

}  // namespace vellix
