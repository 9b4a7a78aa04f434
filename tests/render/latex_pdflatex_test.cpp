// latex_pdflatex_test.cpp: LaTeX output of a long document compiles with pdflatex.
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

std::string latex_of(const std::string &markdown, int width) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), 0);
  char *out = vellix_render_latex(doc, 0, width);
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

// The body needs only what a minimal including document provides: T1
// fonts for the quote and bar glyphs, graphicx (in draft mode, since the
// images the document names do not exist) and hyperref for links.
TEST(LatexPdflatex, LongDocumentCompiles) {
  if (!have_pdflatex())
    GTEST_SKIP() << "pdflatex is not installed (Debian: texlive-latex-base): LaTeX output not "
                    "compiled";
  std::string guide = read_file(VELLIX_TEST_DATA "/roundtrip_guide.md");
  ASSERT_GT(guide.size(), 5000u);

  std::string dir = ::testing::TempDir() + "vellix_latex_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
  std::string tex =
      "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[draft]{graphicx}\n"
      "\\usepackage{hyperref}\n\\begin{document}\n" +
      latex_of(guide, 0) + latex_of(guide, 72) + "\\end{document}\n";
  FILE *f = fopen((dir + "/guide.tex").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(tex.data(), 1, tex.size(), f);
  fclose(f);

  std::string cmd = "cd '" + dir +
                    "' && pdflatex -interaction=nonstopmode -halt-on-error -no-shell-escape "
                    "guide.tex >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << errors_in(read_file(dir + "/guide.log"));
  EXPECT_FALSE(read_file(dir + "/guide.pdf").empty());

  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
