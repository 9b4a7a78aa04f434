// latex_test.cpp: the LaTeX writer: markup per node, link classes, counters and escapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_tree.h"

using namespace wrap_test;

namespace {

std::string latex(const std::string &markdown, int options = 0, int width = 0) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  return render(vellix_render_latex, doc, options, width);
}

struct latex_case {
  const char *markdown;
  const char *expected;
  int options = 0;
  int width = 0;
};

TEST(LatexTest, Documents) {
  const std::vector<latex_case> cases = {
      {"# Title", "\\section{Title}\n"},
      {"## a\n### b\n#### c\n##### d\n###### e",
       "\\subsection{a}\n\n\\subsubsection{b}\n\n\\paragraph{c}\n\n\\subparagraph{d}\n\n{e}\n"},
      {"Hello *world* and **more**", "Hello \\emph{world} and \\textbf{more}\n"},
      {"50% & $5_x^2", "50\\% \\& \\$5\\_x\\^{}2\n"},
      {"a--b", "a-{}-b\n"},
      {"a--b", "a--b\n", VELLIX_OPT_SMART_PUNCT},
      {"a---b \"q\" 'r' x...", "a---b ``q'' `r' x\\ldots{}\n", VELLIX_OPT_SMART_PUNCT},
      {"> q\n>\n> r", "\\begin{quote}\nq\n\nr\n\n\\end{quote}\n"},
      // A tight list has no blank lines between its items; a loose one keeps them.
      {"- a\n- b", "\\begin{itemize}\n\\item a\n\\item b\n\\end{itemize}\n"},
      {"- a\n\n- b", "\\begin{itemize}\n\\item a\n\n\\item b\n\n\\end{itemize}\n"},
      {"- a\n  1. b\n\n     c\n- d\n\ne",
       "\\begin{itemize}\n\\item a\n\\begin{enumerate}\n\\item b\n\nc\n\n\\end{enumerate}\n"
       "\\item d\n\\end{itemize}\n\ne\n"},
      {"1. a", "\\begin{enumerate}\n\\item a\n\\end{enumerate}\n"},
      // LaTeX steps the counter before it prints an item.
      {"3. a", "\\begin{enumerate}\n\\setcounter{enumi}{2}\n\\item a\n\\end{enumerate}\n"},
      {"0. a", "\\begin{enumerate}\n\\setcounter{enumi}{-1}\n\\item a\n\\end{enumerate}\n"},
      {"```\nx {y} \\\n```", "\\begin{verbatim}\nx {y} \\\n\\end{verbatim}\n"},
      // A literal that would close verbatim gets a zero-width no-break space.
      {"```\n\\end{verbatim}\\end {verbatim*}\\end{itemize}\\end\n```",
       "\\begin{verbatim}\n\\end\xEF\xBB\xBF{verbatim}\\end\xEF\xBB\xBF {verbatim*}\\end{itemize}"
       "\\end\n\\end{verbatim}\n"},
      {"a\n\n***\n\nb", "a\n\n\\begin{center}\\rule{0.5\\linewidth}{0.4pt}\\end{center}\n\nb\n"},
      {"`a_b` c", "\\texttt{a\\_b} c\n"},
      {"a  \nb", "a\\\\\nb\n"},
      {"a\nb", "a\nb\n"},
      {"a\nb", "a b\n", 0, 72},
      {"a\nb", "a b\n", VELLIX_OPT_SOFT_TO_SPACE},
      {"a\nb", "a\\\\\nb\n", VELLIX_OPT_SOFT_TO_HARD},
      {"<div>\nx\n</div>\n\na <b>c</b> d", "a c d\n"},
      {"back\\\\slash", "back\\textbackslash{}slash\n"},
  };
  for (const latex_case &c : cases)
    EXPECT_EQ(latex(c.markdown, c.options, c.width), c.expected) << c.markdown;
}

TEST(LatexTest, LinkClasses) {
  const std::vector<latex_case> cases = {
      // No heading writes a target yet, so an internal link is its text.
      {"[x](#sec)", "{x}\n"},
      {"[x](page.html)", "{x}\n"},
      {"[x]()", "{x}\n"},
      {"<http://a.b/c_d>", "\\url{http://a.b/c_d}\n"},
      {"<me@x.org>", "\\href{mailto:me@x.org}\\nolinkurl{me@x.org}\n"},
      {"[site](http://a \"t\")", "\\href{http://a}{site}\n"},
      {"[http://a](http://a \"t\")", "\\href{http://a}{http://a}\n"},
      {"[site](http://a/%7E~x)", "\\href{http://a/\\%7E~x}{site}\n"},
      {"[*x*](http://a)", "\\href{http://a}{\\emph{x}}\n"},
  };
  for (const latex_case &c : cases) EXPECT_EQ(latex(c.markdown), c.expected) << c.markdown;
}

// Cases the parser cannot produce: a childless link, and link text equal to
// the URL but followed by more children, which must not be dropped.
TEST(LatexTest, LinksBuiltThroughTheApi) {
  EXPECT_EQ(render(vellix_render_latex, doc({para({link("http://a", {})})})), "{}\n");
  EXPECT_EQ(render(vellix_render_latex,
                   doc({para({link("http://a", {text("http://a"), emph({text("b")})})})})),
            "\\href{http://a}{http://a\\emph{b}}\n");
  EXPECT_EQ(
      render(vellix_render_latex, doc({para({link("http://a", {text("http:"), text("//a")})})})),
      "\\url{http://a}\n");
}

// LaTeX keeps one enumeration counter per nesting level of ordered lists.
TEST(LatexTest, CounterFollowsOrderedDepth) {
  auto nested = [](vellix_node *outer) {
    vellix_node *inner = ordered(4, true, {item({para({text("b")})})});
    vellix_node_append_child(vellix_node_first_child(outer), inner);
    return render(vellix_render_latex, doc({outer}));
  };
  EXPECT_NE(nested(ordered(1, true, {item({para({text("a")})})})).find("\\setcounter{enumii}{3}\n"),
            std::string::npos);
  EXPECT_NE(nested(bullets(true, {item({para({text("a")})})})).find("\\setcounter{enumi}{3}\n"),
            std::string::npos);
  std::string one =
      render(vellix_render_latex, doc({ordered(1, true, {item({para({text("a")})})})}));
  EXPECT_EQ(one.find("setcounter"), std::string::npos);

  // Five ordered levels: LaTeX has counters for four.
  vellix_node *list = ordered(0, true, {item({para({text("x")})})});
  for (int i = 0; i < 4; i++) list = ordered(0, true, {item({list})});
  std::string deep = render(vellix_render_latex, doc({list}));
  for (const char *s : {"enumi}", "enumii}", "enumiii}", "enumiv}"})
    EXPECT_NE(deep.find(std::string("\\setcounter{") + s + "{-1}"), std::string::npos) << s;
  EXPECT_EQ(deep.find("enumv"), std::string::npos);
}

// Every character with a replacement, in text, in a URL and in a code span.
TEST(LatexTest, CharacterEscapesByMode) {
  const char *all =
      "{}#%&$_-~^\\|<>[]\"' \xc2\xa0\xe2\x80\xa6\xe2\x80\x93\xe2\x80\x94\xe2\x80\x98"
      "\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d--";
  EXPECT_EQ(render(vellix_render_latex, doc({para({text(all)})})),
            "\\{\\}\\#\\%\\&\\$\\_-\\textasciitilde{}\\^{}\\textbackslash{}\\textbar{}"
            "\\textless{}\\textgreater{}{[}{]}\\textquotedbl{}\\textquotesingle{} ~\\ldots{}"
            "-----`'``''-{}-\n");
  // URLs are percent-encoded where a TeX escape would end up in the PDF's URL.
  EXPECT_EQ(render(vellix_render_latex,
                   doc({para({link((std::string("http://h/") + all).c_str(), {text("t")})})})),
            "\\href{http://h/\\%7B\\%7D\\#\\%\\&$_-~\\%5E/\\%7C\\%3C\\%3E[]\\%22'\\%20"
            "\\%C2\\%A0\\%E2\\%80\\%A6\\%E2\\%80\\%93\\%E2\\%80\\%94\\%E2\\%80\\%98\\%E2\\%80\\%99"
            "\\%E2\\%80\\%9C\\%E2\\%80\\%9D--}{t}\n");
}

// A graphic is included from a local path TeX reads as written; a remote
// one, or one whose path would need markup, is written as its description.
TEST(LatexTest, Images) {
  const std::vector<latex_case> cases = {
      {"![logo](a\\\\b.png)", "\\protect\\includegraphics{a/b.png}\n"},
      {"![logo](<img/a b_c'[1].png>)", "\\protect\\includegraphics{img/a b_c'[1].png}\n"},
      {"![*b*](https://ci/b.svg?branch=main)", "\\href{https://ci/b.svg?branch=main}{\\emph{b}}\n"},
      {"![](data:image/png;base64,AA==)", "\\url{data:image/png;base64,AA==}\n"},
      {"[![Build](https://ci/b.svg)](https://ci/)", "\\href{https://ci/}{{Build}}\n"},
      {"![x](a%b.png) ![y](a{b}.png)", "{x} {y}\n"},
  };
  for (const latex_case &c : cases) EXPECT_EQ(latex(c.markdown), c.expected) << c.markdown;
}

TEST(LatexTest, WrapsTextAtTheWidth) {
  std::string out = latex("one two three four five six seven eight nine ten", 0, 20);
  EXPECT_EQ(out, "one two three four\nfive six seven eight\nnine ten\n");
  EXPECT_EQ(latex("one two three four five six seven eight nine ten", 0, 0),
            "one two three four five six seven eight nine ten\n");
}

}  // namespace
