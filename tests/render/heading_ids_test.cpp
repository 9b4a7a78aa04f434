// heading_ids_test.cpp: heading anchor names made from the text, unique in the document, readable
// and settable, and written by the HTML, XML and LaTeX writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vellix.h"

namespace {

constexpr int ids = VELLIX_OPT_HEADING_IDS;

std::vector<std::string> heading_ids(const std::string &md, int options = ids) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  std::vector<std::string> out;
  for (vellix_node *n = vellix_node_first_child(doc); n; n = vellix_node_next(n))
    if (vellix_node_get_type(n) == VELLIX_NODE_HEADING)
      out.push_back(vellix_node_get_heading_id(n));
  vellix_node_free(doc);
  return out;
}

std::string take(char *s) {
  std::string out(s);
  std::free(s);
  return out;
}

struct slug_case {
  const char *heading;
  const char *id;
};

TEST(HeadingIds, MadeFromTheTextAsGitHubMakesThem) {
  const slug_case cases[] = {
      {"# Install", "install"},
      {"# Getting Started", "getting-started"},
      {"# Hello, *World*!", "hello-world"},
      {"# snake_case and kebab-case", "snake_case-and-kebab-case"},
      {"# `code` [link](/u) <b>raw</b>", "code-link-raw"},
      {"# C++ & Rust (2024)", "c--rust-2024"},
      {"# a  b", "a--b"},
      {"# Ärger über Ölpreise", "ärger-über-ölpreise"},
      {"# ![alt text](i.png) Logo", "-logo"},
      {"Setext\nover two lines\n===", "setextover-two-lines"},
      {"# &amp; 1.2.3", "-123"},
  };
  for (const slug_case &c : cases) {
    std::vector<std::string> got = heading_ids(c.heading);
    ASSERT_EQ(got.size(), 1u) << c.heading;
    EXPECT_EQ(got[0], c.id) << c.heading;
  }
}

// Beyond ASCII, GitHub keeps word characters (letters, marks, decimal and
// letter numbers, connector punctuation) lowered, and drops the rest.
TEST(HeadingIds, KeepWordCharactersOfEveryScriptAndDropTheRest) {
  const slug_case cases[] = {
      {"# Привет Мир", "привет-мир"},
      {"# 日本語の説明", "日本語の説明"},
      {"# ＡＢＣ", "ａｂｃ"},                  // full-width letters lower too
      {"# İstanbul", "i\xCC\x87stanbul"},      // U+0130 lowers to two code points
      {"# Cafe\xCC\x81 x", "cafe\xCC\x81-x"},  // a combining mark stays
      {"# हिंदी", "हिंदी"},                      // vowel signs and the nasal mark are marks
      {"# ٣ or ४ or Ⅻ", "٣-or-४-or-ⅻ"},        // digits of other scripts, a roman numeral
      {"# x² ½ ①", "x--"},                     // other numbers are dropped
      {"# © 2024 Acme™", "-2024-acme"},
      {"# 🚀 Launch 🎉", "-launch-"},
      {"# a — b · c", "a--b--c"},  // dashes and dots other than '-' go
      {"# a\xC2\xA0"
       "b\xE3\x80\x80"
       "c",
       "abc"},           // so do spaces other than U+0020
      {"# a‿b", "a‿b"},  // connector punctuation, like '_'
      // A variation selector is a mark, so it outlives the emoji it follows.
      {"# ❤️ Love", "\xEF\xB8\x8F-love"},
      {"# a\xFF\xC3"
       "b",
       "ab"},  // ill-formed bytes name nothing
  };
  for (const slug_case &c : cases) {
    std::vector<std::string> got = heading_ids(c.heading);
    ASSERT_EQ(got.size(), 1u) << c.heading;
    EXPECT_EQ(got[0], c.id) << c.heading;
  }
}

TEST(HeadingIds, RepeatsGetNumberedAndNeverCollide) {
  EXPECT_EQ(heading_ids("# A\n## a\n### A!\n"), (std::vector<std::string>{"a", "a-1", "a-2"}));
  // A heading already named like a numbered repeat pushes the repeat on.
  EXPECT_EQ(heading_ids("# a-1\n# a\n# a\n# a\n"),
            (std::vector<std::string>{"a-1", "a", "a-2", "a-3"}));
  EXPECT_EQ(heading_ids("# a\n# a\n# a-1\n"), (std::vector<std::string>{"a", "a-1", "a-1-1"}));
  // Names compare after lowering, in every script; dropped symbols leave
  // nothing to tell two headings apart.
  EXPECT_EQ(heading_ids("# Über\n# über\n# ÜBER ©\n"),
            (std::vector<std::string>{"über", "über-1", "über-"}));
  EXPECT_EQ(heading_ids("# 🚀 Go\n# Go\n# 🎉 Go\n"),
            (std::vector<std::string>{"-go", "go", "-go-1"}));
  // Headings in containers count, in document order.
  vellix_node *doc = vellix_parse_document("> # x\n\n- # x\n", 13, ids);
  char *html = vellix_render_html(doc, 0);
  EXPECT_EQ(take(html),
            "<blockquote>\n<h1 id=\"x\">x</h1>\n</blockquote>\n<ul>\n<li>\n<h1 id=\"x-1\">x</h1>\n"
            "</li>\n</ul>\n");
  vellix_node_free(doc);
  // A heading with nothing to name it by gets no id, and its repeats count on.
  EXPECT_EQ(heading_ids("# !!!\n# ???\n"), (std::vector<std::string>{"", "-1"}));
}

TEST(HeadingIds, NoneWithoutTheBit) {
  EXPECT_EQ(heading_ids("# Install\n", 0), (std::vector<std::string>{""}));
  EXPECT_EQ(take(vellix_markdown_to_html("# Install\n", 10, 0)), "<h1>Install</h1>\n");
}

TEST(HeadingIds, ReadAndSetThroughTheApi) {
  vellix_node *para = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  EXPECT_EQ(vellix_node_get_heading_id(para), nullptr);
  EXPECT_EQ(vellix_node_set_heading_id(para, "x"), 0);
  vellix_node *h = vellix_node_new(VELLIX_NODE_HEADING);
  EXPECT_STREQ(vellix_node_get_heading_id(h), "");
  EXPECT_EQ(vellix_node_set_heading_id(h, "mine"), 1);
  EXPECT_STREQ(vellix_node_get_heading_id(h), "mine");
  EXPECT_EQ(vellix_node_set_heading_id(h, vellix_node_get_heading_id(h)), 1);
  EXPECT_STREQ(vellix_node_get_heading_id(h), "mine");
  EXPECT_EQ(vellix_node_set_heading_id(h, ""), 1);
  EXPECT_STREQ(vellix_node_get_heading_id(h), "");
  vellix_node_free(h);
  vellix_node_free(para);
}

// A caller's id is any string; it must not be able to leave the attribute.
TEST(HeadingIds, WrittenEscapedByHtmlAndXml) {
  vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_node *h = vellix_node_new(VELLIX_NODE_HEADING);
  vellix_node *t = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(t, "T");
  vellix_node_append_child(h, t);
  vellix_node_append_child(doc, h);
  vellix_node_set_heading_id(h, "x\"><script>&");
  for (int options : {VELLIX_OPT_DEFAULT, VELLIX_OPT_ALLOW_UNSAFE})
    EXPECT_EQ(take(vellix_render_html(doc, options)),
              "<h1 id=\"x&quot;&gt;&lt;script&gt;&amp;\">T</h1>\n");
  EXPECT_NE(take(vellix_render_xml(doc, 0))
                .find("<heading level=\"1\" id=\"x&quot;&gt;&lt;script&gt;&amp;\">"),
            std::string::npos);
  vellix_node_free(doc);
}

// Links to "#name" resolve: in HTML by the id, in LaTeX by \hypertarget.
TEST(HeadingIds, LinksToThemResolveInHtmlAndLatex) {
  const std::string md = "# Install\n\nsee [it](#install) and [gone](#nowhere)\n";
  EXPECT_EQ(take(vellix_markdown_to_html(md.data(), md.size(), ids)),
            "<h1 id=\"install\">Install</h1>\n<p>see <a href=\"#install\">it</a> and "
            "<a href=\"#nowhere\">gone</a></p>\n");
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), ids);
  std::string latex = take(vellix_render_latex(doc, 0, 0));
  EXPECT_NE(latex.find("\\hypertarget{install}{}\n\\section{Install}"), std::string::npos) << latex;
  EXPECT_NE(latex.find("\\hyperlink{install}{it}"), std::string::npos) << latex;
  EXPECT_EQ(latex.find("\\hyperlink{nowhere}"), std::string::npos) << latex;
  vellix_node_free(doc);
  // A link may name a heading as browsers show its anchor, percent-encoded.
  const std::string uber = "# Über\n\n[a](#über) [b](#%C3%BCber) [c](#%c3%bcber) [d](#%C3)\n";
  doc = vellix_parse_document(uber.data(), uber.size(), ids);
  latex = take(vellix_render_latex(doc, 0, 0));
  EXPECT_EQ(latex,
            "\\hypertarget{\\%C3\\%BCber}{}\n\\section{Über}\n\n"
            "\\protect\\hyperlink{\\%C3\\%BCber}{a} \\protect\\hyperlink{\\%C3\\%BCber}{b} "
            "\\protect\\hyperlink{\\%C3\\%BCber}{c} {d}\n");
  vellix_node_free(doc);
}

// The one-call path parses and writes block by block; it must name the
// headings as the whole parse does, also when fed in pieces.
TEST(HeadingIds, SameByEveryEntryPoint) {
  const std::string md = "# a\n\n> ## a\n\ntext\n\n# A\n\na\n---\n";
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), ids);
  std::string whole = take(vellix_render_html(doc, ids));
  vellix_node_free(doc);
  EXPECT_EQ(take(vellix_markdown_to_html(md.data(), md.size(), ids)), whole);
  vellix_parser *p = vellix_parser_new(ids);
  for (char c : md) vellix_parser_feed(p, &c, 1);
  doc = vellix_parser_finish(p);
  vellix_parser_free(p);
  EXPECT_EQ(take(vellix_render_html(doc, ids)), whole);
  vellix_node_free(doc);
  EXPECT_NE(whole.find("id=\"a-3\""), std::string::npos) << whole;
}

}  // namespace
