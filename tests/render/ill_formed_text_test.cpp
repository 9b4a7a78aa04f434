// ill_formed_text_test.cpp: text around bytes that are not UTF-8 survives in every output format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine_tree.h"
#include "foundation/utf8.h"
#include "vellix.h"

namespace {

// Sequences a parser accepts but that are not well-formed UTF-8.
const char *const ill_formed[] = {
    "\xC3",              // two-byte form cut short
    "\xE2\x82",          // three-byte form cut short
    "\xF0\x9F\x98",      // four-byte form cut short
    "\xC0\xAF",          // overlong "/"
    "\xE0\x80\xAF",      // overlong "/" in three bytes
    "\xED\xA0\x80",      // a UTF-16 surrogate
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xF5\x80\x80\x80",  // a first byte above F4
    "\xFF",              // never in UTF-8
    "\x80",              // a lone continuation byte
};

// Where the bad bytes go, each followed by its own word, which the output
// must still show. The parser takes no ill-formed bytes into a title, so the
// title comes through the tree API; it is not written by the LaTeX and man
// writers.
struct place {
  const char *before, *after;
  const char *word;
  bool titled;
};

const place places[] = {
    {"caf", " au lait is nice.\n", "lait", false},  {"# Head", "ing\n", "ing", false},
    {"```\ncode", " block\n```\n", "block", false}, {"[link", " text](/u)\n", "text", false},
    {"[x](https://h/u", "path)\n", "path", false},  {"ti", "tle", "tle", true},
};

vellix_node *document_at(const place &at, const char *bad) {
  std::string text = std::string(at.before) + bad + at.after;
  if (!at.titled) return vellix_parse_document(text.data(), text.size(), 0);
  using namespace wrap_test;
  return doc({para({link("https://h/v", {wrap_test::text("y")}, text.c_str())})});
}

struct format {
  const char *name;
  char *(*render)(vellix_node *, int);
  bool writes_titles, well_formed;
};

char *html(vellix_node *n, int) { return vellix_render_html(n, 0); }
char *xml(vellix_node *n, int) { return vellix_render_xml(n, 0); }
char *commonmark(vellix_node *n, int w) { return vellix_render_commonmark(n, 0, w); }
char *latex(vellix_node *n, int w) { return vellix_render_latex(n, 0, w); }
char *man(vellix_node *n, int w) { return vellix_render_man(n, 0, w); }

// HTML passes the bytes through as they are; the others write U+FFFD.
const format formats[] = {
    {"html", html, true, false},
    {"xml", xml, true, true},
    {"commonmark", commonmark, true, true},
    {"latex", latex, false, true},
    {"man", man, false, true},
};

bool is_well_formed(const std::string &s) {
  const auto *p = reinterpret_cast<const unsigned char *>(s.data());
  int32_t left = static_cast<int32_t>(s.size()), c;
  while (left > 0) {
    int32_t n = vellix::utf8_decode_char(p, left, &c);
    if (n < 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

TEST(IllFormedText, TextAfterBadBytesSurvivesInEveryFormat) {
  for (const char *bad : ill_formed) {
    for (const place &at : places) {
      vellix_node *root = document_at(at, bad);
      for (const format &f : formats) {
        for (int width : {0, 20}) {
          char *raw = f.render(root, width);
          std::string out = raw;
          std::free(raw);
          SCOPED_TRACE(std::string(f.name) + " at width " + std::to_string(width) + " of " +
                       ::testing::PrintToString(std::string(at.before) + bad + at.after));
          if (!at.titled || f.writes_titles) {
            EXPECT_NE(out.find(at.word), std::string::npos) << out;
          }
          if (f.well_formed) {
            EXPECT_TRUE(is_well_formed(out)) << out;
          }
        }
      }
      vellix_node_free(root);
    }
  }
}

// One U+FFFD per byte that begins no well-formed character, the count XML
// output has always had, so the formats agree on what a tree says.
TEST(IllFormedText, ReplacementCountMatchesXml) {
  const char doc[] = "a\xE2\x82z\xED\xA0\x80q\xF0\x9F\x98\x80\n";
  vellix_node *root = vellix_parse_document(doc, sizeof doc - 1, 0);
  auto count = [](char *raw, const std::string &replacement = "\xEF\xBF\xBD") {
    std::string s = raw;
    std::free(raw);
    size_t n = 0;
    for (size_t at = 0; (at = s.find(replacement, at)) != std::string::npos; at++) n++;
    return n;
  };
  size_t in_xml = count(vellix_render_xml(root, 0));
  EXPECT_EQ(in_xml, 5u);
  EXPECT_EQ(count(vellix_render_commonmark(root, 0, 0)), in_xml);
  EXPECT_EQ(count(vellix_render_latex(root, 0, 0)), in_xml);
  // troff is given every character outside ASCII by name.
  EXPECT_EQ(count(vellix_render_man(root, 0, 0), "\\[uFFFD]"), in_xml);
  vellix_node_free(root);
}

}  // namespace
