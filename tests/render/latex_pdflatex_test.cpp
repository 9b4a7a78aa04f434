// latex_pdflatex_test.cpp: LaTeX output of long documents and of every extension compiles with
// pdflatex.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::read_file;

bool have_pdflatex() { return std::system("command -v pdflatex >/dev/null 2>&1") == 0; }

std::string latex_of(const std::string &markdown, int width, int options = 0) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), options);
  char *out = vellix_render_latex(doc, options, width);
  std::string s = out;
  free(out);
  vellix_node_free(doc);
  return s;
}

// The lines of the log that report errors, for the failure message.
std::string errors_in(const std::string &log) {
  std::string found;
  size_t at = 0;
  while ((at = log.find("\n!", at)) != std::string::npos) {
    size_t end = log.find('\n', at + 1);
    for (int more = 0; more < 3 && end != std::string::npos; more++) end = log.find('\n', end + 1);
    found += log.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? log.size() : end;
  }
  return found;
}

// A scratch directory for one compilation, removed with its contents.
struct tex_dir {
  std::string path = ::testing::TempDir() + "vellix_latex_" + std::to_string(getpid()) + "_" +
                     std::to_string(counter()++);
  tex_dir() { EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path; }
  ~tex_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
  static int &counter() {
    static int n = 0;
    return n;
  }
  std::string file(const std::string &name) const { return path + "/" + name; }
};

void write_file(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// The body needs only what a minimal including document provides: T1
// fonts for the quote and bar glyphs, graphicx (in draft mode, since the
// images the document names do not exist) and hyperref for links.
std::string document(const std::string &body, const std::string &packages = "") {
  return "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[draft]{graphicx}\n" +
         packages + "\\usepackage{hyperref}\n\\begin{document}\n" + body + "\\end{document}\n";
}

// Compiles dir/doc.tex once, recording every file TeX opens in doc.fls;
// returns the exit status.
int pdflatex(const tex_dir &dir) {
  std::string cmd = "cd '" + dir.path +
                    "' && pdflatex -interaction=nonstopmode -halt-on-error -no-shell-escape "
                    "-recorder doc.tex >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

#define SKIP_WITHOUT_PDFLATEX()                                                               \
  if (!have_pdflatex())                                                                       \
  GTEST_SKIP() << "pdflatex is not installed (Debian: texlive-latex-base): LaTeX output not " \
                  "compiled"

TEST(LatexPdflatex, LongDocumentCompiles) {
  SKIP_WITHOUT_PDFLATEX();
  std::string guide = read_file(VELLIX_TEST_DATA "/roundtrip_guide.md");
  ASSERT_GT(guide.size(), 5000u);

  tex_dir dir;
  write_file(dir.file("doc.tex"), document(latex_of(guide, 0) + latex_of(guide, 72)));
  EXPECT_EQ(pdflatex(dir), 0) << errors_in(read_file(dir.file("doc.log")));
  EXPECT_FALSE(read_file(dir.file("doc.pdf")).empty());
}

// Text from the document must stay text: no code block, code span, URL or
// image path may end its environment or argument and hand TeX a command.
// Every hostile piece tries to read a file that holds a marker; the
// recorder's list of opened files must not name it, and the PDF must show
// the attempts as text.
TEST(LatexPdflatex, HostileLiteralsStayText) {
  SKIP_WITHOUT_PDFLATEX();
  tex_dir dir;
  const std::string secret = dir.file("secret.tex");
  write_file(secret, "SECRETMARKER\n");
  const std::string in = "\\input{" + secret + "}";
  const std::string markdown = "```\n\\end{verbatim}\n" + in +
                               "\n\\begin{verbatim}\n```\n\n"
                               "```\nx \\end {verbatim}" +
                               in +
                               "\n```\n\n"
                               "    \\end{verbatim*}\\end{verbatim}" +
                               in +
                               "\n\n"
                               "a `\\end{verbatim}" +
                               in + "` b `}" + in +
                               "{`\n\n"
                               "<http://h/}" +
                               in +
                               "{>\n\n"
                               "[l](http://h/^^5cinput{" +
                               secret + "}) [m](http://h/\\input{" + secret +
                               "} \"t\")\n\n"
                               "[n](#}" +
                               in + "{) [o](x}" + in +
                               "{)\n\n"
                               "![p](x}" +
                               in + "{.png) ![q](http://h/}" + in +
                               "{.png)\n\n"
                               "text " +
                               in + " %" + in + "\n";
  const std::string body = latex_of(markdown, 0) + latex_of(markdown, 30);
  // With the verbatim package too, which ends verbatim past spaces after "\end".
  for (const char *packages : {"", "\\usepackage{verbatim}\n"}) {
    write_file(dir.file("doc.tex"), document(body, packages));
    EXPECT_EQ(pdflatex(dir), 0) << packages << errors_in(read_file(dir.file("doc.log")));
    std::string opened = read_file(dir.file("doc.fls"));
    EXPECT_FALSE(opened.empty());
    EXPECT_EQ(opened.find("secret.tex"), std::string::npos) << packages << body;

    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) continue;
    std::string cmd = "pdftotext '" + dir.file("doc.pdf") + "' '" + dir.file("doc.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string shown = read_file(dir.file("doc.txt"));
    EXPECT_EQ(shown.find("SECRETMARKER"), std::string::npos);
    for (const char *seen : {"\\end{verbatim}\n\\input{", "x \\end {verbatim}\\input{",
                             "\\end{verbatim*}\\end{verbatim}\\input{", "text \\input{"})
      EXPECT_NE(shown.find(seen), std::string::npos) << seen << "\n" << shown;
  }
}

// A README as people write them: badges (remote images inside links),
// internal links to sections, and ordered lists starting at 0, 3 and 10,
// nested. The PDF must number each list from its start, and no reference
// may dangle.
TEST(LatexPdflatex, ReadmeNumbersListsAndLeavesNoDanglingReference) {
  SKIP_WITHOUT_PDFLATEX();
  std::string readme = read_file(VELLIX_TEST_DATA "/readme_sample.md");
  ASSERT_GT(readme.size(), 2000u);
  tex_dir dir;
  write_file(dir.file("doc.tex"), document(latex_of(readme, 0) + latex_of(readme, 72)));
  ASSERT_EQ(pdflatex(dir), 0) << errors_in(read_file(dir.file("doc.log")));
  std::string log = read_file(dir.file("doc.log"));
  for (const char *dangling : {"undefined", "does not exist", "Unknown graphics"})
    EXPECT_EQ(log.find(dangling), std::string::npos) << dangling;

  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return;
  std::string cmd = "pdftotext '" + dir.file("doc.pdf") + "' '" + dir.file("doc.txt") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string shown = read_file(dir.file("doc.txt"));
  // Level 1 numbers in arabic, level 2 in letters, level 3 in roman; a
  // level that letters its items shows a list from 0 in arabic.
  for (const char *number :
       {"\n0. Check the prerequisites", "\n(c) a C compiler", "\n(e) the headers", "\nx. Debian",
        "\nxii. macOS", "\n1. Fetch", "\n3. Put", "\n10. Ctrl-N", "\n12. Ctrl-D", "\n0. quill init",
        "\n1. quill new", "\n2. Read"})
    EXPECT_NE(shown.find(number), std::string::npos) << number << "\n" << shown;
}

// Every extension in one document: a table with alignments, escaped pipes
// and code in cells, strikethrough, task items, footnotes referred to twice
// and from a table cell, a heading and struck text (where \footnote would
// stop LaTeX or lose the text), a note first referred to in another and a
// code block in a note (where footnotes cannot nest and verbatim cannot
// stand), and heading ids that internal links use.
TEST(LatexPdflatex, EveryExtensionCompilesWithItsTextAndTargets) {
  SKIP_WITHOUT_PDFLATEX();
  std::string md = read_file(VELLIX_TEST_DATA "/extensions_sample.md");
  ASSERT_GT(md.size(), 500u);
  const int options = VELLIX_OPT_GFM | VELLIX_OPT_FRONT_MATTER;
  // Wrapped, so that deferred notes and marks meet line ends too.
  std::string body = latex_of(md, 40, options);
  for (const char *link : {"\\hyperlink{the-table}", "\\hyperlink{tasks--to-do}",
                           "\\hyperlink{notes-1}", "\\hyperlink{\\%C3\\%BCber-uns}"})
    EXPECT_NE(body.find(link), std::string::npos) << link << "\n" << body;

  tex_dir dir;
  write_file(dir.file("doc.tex"), document(body));
  ASSERT_EQ(pdflatex(dir), 0) << errors_in(read_file(dir.file("doc.log"))) << body;
  std::string log = read_file(dir.file("doc.log"));
  for (const char *dangling : {"undefined", "does not exist", "Token not allowed"})
    EXPECT_EQ(log.find(dangling), std::string::npos) << dangling << "\n" << body;

  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return;
  std::string cmd = "pdftotext '" + dir.file("doc.pdf") + "' '" + dir.file("doc.txt") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string shown = read_file(dir.file("doc.txt"));
  for (const char *seen :
       {"a | b", "x | y", "{braces}", "gone", "write the parser", "nested and done",
        "Marked heading", "Über uns", "www.example.com", "note_code --kept"})
    EXPECT_NE(shown.find(seen), std::string::npos) << seen << "\n" << shown;
  // Each note's text shows once, numbered by its first reference; the
  // unused one never; front matter is not text.
  struct note_case {
    const char *numbered, *text;
  };
  for (note_case note : {note_case{"1 A note from a table cell", "from a table cell"},
                         {"2 The", "with code and a link to the table"},
                         {"3 The second note.", "second note"},
                         {"4 A note from a heading.", "from a heading"},
                         {"5 A note from struck text.", "from struck text"},
                         {"6 A note inside a note.", "inside a note"}}) {
    EXPECT_NE(shown.find(note.numbered), std::string::npos) << note.numbered << "\n" << shown;
    size_t at = shown.find(note.text);
    EXPECT_EQ(shown.find(note.text, at + 1), std::string::npos) << note.text << "\n" << shown;
  }
  for (const char *absent : {"Never referred", "tags:", "alert"})
    EXPECT_EQ(shown.find(absent), std::string::npos) << absent << "\n" << shown;
}

// Notes referred to inside links, graphics and remote images follow them:
// each still shows its text once, under its number.
TEST(LatexPdflatex, NotesFromLinksAndGraphicsShowTheirText) {
  SKIP_WITHOUT_PDFLATEX();
  std::string md =
      "![a[^g]](x.png) [b[^l]](http://u) ![r[^r]](http://h/r.png) [![i[^n]](p.png)](#h)\n\n"
      "# [H](http://v)\n\n[^g]: From a graphic.\n[^l]: From a link.\n"
      "[^r]: From a remote image.\n[^n]: From a graphic in a link.\n";
  tex_dir dir;
  write_file(dir.file("doc.tex"),
             document(latex_of(md, 0, VELLIX_OPT_FOOTNOTES | VELLIX_OPT_HEADING_IDS)));
  ASSERT_EQ(pdflatex(dir), 0) << errors_in(read_file(dir.file("doc.log")));

  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return;
  std::string cmd = "pdftotext '" + dir.file("doc.pdf") + "' '" + dir.file("doc.txt") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string shown = read_file(dir.file("doc.txt"));
  for (const char *seen : {"1 From a graphic.", "2 From a link.", "3 From a remote image.",
                           "4 From a graphic in a link."})
    EXPECT_NE(shown.find(seen), std::string::npos) << seen << "\n" << shown;
}

}  // namespace
