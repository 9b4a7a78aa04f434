// footnotes_in_links_test.cpp: footnote references inside links and image descriptions, where
// they cannot stand as written, in every format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "roundtrip.h"
#include "vellix.h"

using vellix_test::take_string;

namespace {

constexpr int notes = VELLIX_OPT_FOOTNOTES;

std::string render(const std::string &md, const char *format) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), notes);
  std::string f = format, out;
  if (f == "html") out = take_string(vellix_render_html(doc, notes));
  if (f == "xml") out = take_string(vellix_render_xml(doc, notes));
  if (f == "commonmark") out = take_string(vellix_render_commonmark(doc, notes, 0));
  if (f == "latex") out = take_string(vellix_render_latex(doc, notes, 0));
  if (f == "man") out = take_string(vellix_render_man(doc, notes, 0));
  vellix_node_free(doc);
  return out;
}

std::string ref(const char *label, int number, const char *suffix = "") {
  return std::string("<sup class=\"footnote-ref\"><a href=\"#fn-") + label + "\" id=\"fnref-" +
         label + suffix + "\" data-footnote-ref>" + std::to_string(number) + "</a></sup>";
}

// The footnotes section's list item, with its way back and any others.
std::string note(const char *label, int number, const std::string &text,
                 const std::string &more_ways_back = "") {
  std::string n = std::to_string(number);
  return std::string("<li id=\"fn-") + label + "\">\n<p>" + text + " <a href=\"#fnref-" + label +
         "\" class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"" + n +
         "\" aria-label=\"Back to reference " + n + "\">\xe2\x86\xa9</a>" + more_ways_back +
         "</p>\n</li>\n";
}

std::string section(const std::string &items) {
  return "<section class=\"footnotes\" data-footnotes>\n<ol>\n" + items + "</ol>\n</section>\n";
}

struct io_case {
  const char *what;
  std::string markdown, expected;
};

// An anchor inside a link's anchor is invalid HTML (browsers end the link
// at it), and an alt text holds no markup: the reference follows the
// outermost link or image, in order, so its number shows and the way back
// from the note has an anchor to reach.
TEST(FootnotesInLinks, HtmlWritesTheReferenceAfterTheLinkOrImage) {
  std::vector<io_case> cases = {
      {"in an image description", "![a[^1]](x.png)\n\n[^1]: note\n",
       "<p><img src=\"x.png\" alt=\"a\" />" + ref("1", 1) + "</p>\n" +
           section(note("1", 1, "note"))},
      {"in the middle of a link", "[a[^1] b](u \"t\") c\n\n[^1]: x\n",
       "<p><a href=\"u\" title=\"t\">a b</a>" + ref("1", 1) + " c</p>\n" +
           section(note("1", 1, "x"))},
      {"in an image in a link, then in the link, then again outside",
       "[![i[^n]](p)*e[^m]*](v) [^n]\n\n[^n]: N\n[^m]: M\n",
       "<p><a href=\"v\"><img src=\"p\" alt=\"i\" /><em>e</em></a>" + ref("n", 1) + ref("m", 2) +
           " " + ref("n", 1, "-2") + "</p>\n" +
           section(note("n", 1, "N",
                        " <a href=\"#fnref-n-2\" class=\"footnote-backref\" "
                        "data-footnote-backref data-footnote-backref-idx=\"1-2\" "
                        "aria-label=\"Back to reference 1-2\">\xe2\x86\xa9<sup "
                        "class=\"footnote-ref\">2</sup></a>") +
                   note("m", 2, "M"))},
      {"in a link in a note's text", "a[^1]\n\n[^1]: see [l[^2]](u)\n[^2]: two\n",
       "<p>a" + ref("1", 1) + "</p>\n" +
           section(note("1", 1, "see <a href=\"u\">l</a>" + ref("2", 2)) + note("2", 2, "two"))},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(render(c.markdown, "html"), c.expected) << c.what;
    // The one-call conversion writes inlines as it makes them.
    EXPECT_EQ(take_string(vellix_markdown_to_html(c.markdown.data(), c.markdown.size(), notes)),
              c.expected)
        << c.what;
  }
}

// Inside \href or \hyperlink a note's mark would be a link within a link,
// and an included graphic has no place for its description at all; the
// note follows, numbered as everywhere else, and inside a heading or a
// note's text it still takes the form those need.
TEST(FootnotesInLinks, LatexWritesTheNoteAfterTheLinkOrGraphic) {
  std::vector<io_case> cases = {
      {"in a graphic's description", "![a[^1]](x.png)\n\n[^1]: note\n",
       "\\protect\\includegraphics{x.png}\\footnote{note}\n"},
      {"in a link", "[a[^1] b](http://u) c[^2]\n\n[^1]: x\n[^2]: y\n",
       "\\href{http://u}{a b}\\footnote{x} c\\footnote{y}\n"},
      {"in a remote image, written as a link", "![r[^1]](http://h/r.png)\n\n[^1]: x\n",
       "\\href{http://h/r.png}{r}\\footnote{x}\n"},
      {"in a graphic in a link", "[![i[^1]](p)](http://v)\n\n[^1]: x\n",
       "\\href{http://v}{\\protect\\includegraphics{p}}\\footnote{x}\n"},
      {"in a link in a heading", "# [h[^1]](http://u)\n\n[^1]: x\n",
       "\\section{\\href{http://u}{h}\\texorpdfstring{\\protect\\footnotemark[1]}{}}\n\n"
       "\\footnotetext[1]{x}\n\\setcounter{footnote}{1}\n"},
      {"in a link in a note's text", "a[^1]\n\n[^1]: see [l[^2]](http://u)\n[^2]: two\n",
       "a\\footnote{see \\href{http://u}{l}\\footnotemark[2]}\\footnotetext[2]{two}"
       "\\setcounter{footnote}{2}\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(render(c.markdown, "latex"), c.expected) << c.what;
}

// Every writer keeps the note's text and the reference's number.
TEST(FootnotesInLinks, NoWriterLosesTheNote) {
  const std::string md = "![a[^1]](x.png) [b[^2]](http://u)\n\n[^1]: first\n[^2]: second\n";
  for (const char *format : {"html", "xml", "commonmark", "latex", "man"}) {
    std::string out = render(md, format);
    for (const char *text : {"first", "second"})
      EXPECT_NE(out.find(text), std::string::npos) << format << " lost " << text << "\n" << out;
  }
  std::string man = render(md, "man");
  EXPECT_NE(man.find("[IMAGE: a[1]]"), std::string::npos) << man;
  EXPECT_NE(man.find("b[2]"), std::string::npos) << man;
}

}  // namespace
