// gfm_inline_render_test.cpp: strikethrough and autolink literals in all five formats, through the
// round trip, chunked feeding, and the XML, groff and LaTeX checkers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vellix.h"

namespace {

// Checks strikethrough and autolink literals by comparing what the five writers produce from short
// Markdown samples. Most tests go through one path: parse a string, render the tree in a chosen
// format, free the tree and compare the text. A shared list of sample documents feeds the
// round-trip, byte-by-byte and bits-off tests as well as the runs of xmllint, groff and pdflatex.
// Those last three write a scratch file, run the tool through a shell, judge it by status and
// output, and skip themselves when the tool is not installed.
constexpr int inline_bits = VELLIX_OPT_STRIKETHROUGH | VELLIX_OPT_AUTOLINKS;

enum format { html, xml, commonmark, latex, man };

// Width reaches only the CommonMark, LaTeX and man writers; for HTML and XML it is ignored. The
// writer's buffer belongs to the caller, so it is copied into a string and released with free
// here.
std::string render(vellix_node *doc, format f, int options, int width = 0) {
  char *s = f == html         ? vellix_render_html(doc, options)
            : f == xml        ? vellix_render_xml(doc, options)
            : f == commonmark ? vellix_render_commonmark(doc, options, width)
            : f == latex      ? vellix_render_latex(doc, options, width)
                              : vellix_render_man(doc, options, width);
  std::string out(s);
  std::free(s);
  return out;
}

// The same options go to the parser and the writer, so a test that needs them to differ must call
// render on a tree of its own.
std::string convert(const std::string &md, format f, int options = inline_bits, int width = 0) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  std::string out = render(doc, f, options, width);
  vellix_node_free(doc);
  return out;
}

// Documents that put both extensions in every container and next to the
// constructs they interact with.
const char *const documents[] = {
    "~~struck~~ and ~one~, not ~~~three~~~; www.example.com and https://x.org/a_(b).\n",
    "> - ~~quoted *item*~~ mail@example.com\n>   lazy ~~line\n>   two~~\n",
    "# ~~Old~~ title www.a.org #\n\nsee [~~link~~](u) and `~~code~~` and \\~~not~~\n",
    "1. http://a.org/x?y=1&amp;z, (www.b.org/c).\n2. ~~a ~b~ c~~ x~~y~~z\n",
    "text ~~with\nsoft break~~ and a@b.co.\n\n    ~~indented code~~\n",
    "~ ~~ ~~~ ~~~~ tildes alone, ~~ a~~, ~~a ~~, *~~x*~~\n",
};

TEST(GfmInlineRender, EachFormatWritesStrikethrough) {
  const std::string md = "a ~~b~~ c\n";
  EXPECT_EQ(convert(md, html), "<p>a <del>b</del> c</p>\n");
  EXPECT_NE(convert(md, xml).find("<strikethrough>\n      <text xml:space=\"preserve\">b</text>\n"
                                  "    </strikethrough>"),
            std::string::npos);
  EXPECT_EQ(convert(md, commonmark), "a ~~b~~ c\n");
  EXPECT_EQ(convert(md, latex), "a {\\sbox0{b}\\rlap{\\rule[0.5ex]{\\wd0}{0.4pt}}\\usebox0} c\n");
  EXPECT_EQ(convert(md, man), ".PP\na [DELETED: b] c\n");
}

TEST(GfmInlineRender, EachFormatWritesAutolinkLiterals) {
  const std::string md = "see www.a.org and b@c.org\n";
  EXPECT_EQ(convert(md, html),
            "<p>see <a href=\"http://www.a.org\">www.a.org</a> and "
            "<a href=\"mailto:b@c.org\">b@c.org</a></p>\n");
  EXPECT_NE(convert(md, xml).find("<link destination=\"http://www.a.org\">"), std::string::npos);
  EXPECT_EQ(convert(md, commonmark), "see [www.a.org](http://www.a.org) and <b@c.org>\n");
  EXPECT_NE(convert(md, latex).find("\\href{http://www.a.org}{www.a.org}"), std::string::npos);
  EXPECT_NE(convert(md, man).find("www.a.org"), std::string::npos);
}

// Tildes that were text must stay text when the writer's output is read
// again with strikethrough on.
TEST(GfmInlineRender, CommonMarkWriterReadsBackTheSame) {
  for (const char *md : documents) {
    for (int width : {0, 20}) {
      // Wrapping moves soft breaks, which HTML written with spaces for
      // them does not show.
      int read = inline_bits | VELLIX_OPT_SOFT_TO_SPACE;
      // HTML is the yardstick, not the CommonMark text, since the writer may spell the same
      // document differently from the source.
      std::string html_before = convert(md, html, read);
      std::string cm = convert(md, commonmark, inline_bits, width);
      EXPECT_EQ(convert(cm, html, read), html_before) << md << "\nwritten as\n" << cm;
    }
  }
  // A tree built through the API holds text the parser would never leave.
  vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_node *para = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  vellix_node *text = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(text, "~a~ ~~b~~");
  // Appending hands each node to its parent, so freeing doc at the end releases all three.
  vellix_node_append_child(para, text);
  vellix_node_append_child(doc, para);
  std::string cm = render(doc, commonmark, inline_bits);
  EXPECT_EQ(convert(cm, html), "<p>~a~ ~~b~~</p>\n") << cm;
  vellix_node_free(doc);
}

TEST(GfmInlineRender, ChunkedFeedingGivesTheSameTree) {
  for (const char *md : documents) {
    std::string text = md;
    vellix_parser *p = vellix_parser_new(inline_bits | VELLIX_OPT_SOURCEPOS);
    // One byte at a time splits every tilde run and address across calls. The pointer is good only
    // during the call, as c is a new variable on each pass.
    for (char c : text) vellix_parser_feed(p, &c, 1);
    vellix_node *doc = vellix_parser_finish(p);
    // The finished tree outlives its parser, and the caller must free it separately.
    vellix_parser_free(p);
    // With source positions on, equality covers where each node lies as well as the shape of the
    // tree.
    EXPECT_EQ(render(doc, xml, VELLIX_OPT_SOURCEPOS),
              convert(text, xml, inline_bits | VELLIX_OPT_SOURCEPOS))
        << md;
    vellix_node_free(doc);
  }
}

TEST(GfmInlineRender, WithTheBitsOffNothingChanges) {
  for (const char *md : documents) {
    EXPECT_EQ(convert(md, html, 0).find("<del>"), std::string::npos) << md;
    // The search names the www form because the samples also hold an ordinary link, to u, which
    // stays a link without the bits.
    EXPECT_EQ(convert(md, html, 0).find("href=\"http://www"), std::string::npos) << md;
  }
}

// ---- external checkers -------------------------------------------------

bool have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string scratch_file(const std::string &name, const std::string &text) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // files.
  std::string path = ::testing::TempDir() + "vellix_gfm_" + std::to_string(getpid()) + "_" + name;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

// Runs a shell command; returns its exit status and puts its output in out.
int run(const std::string &cmd, std::string *out) {
  // Standard error is merged in because the checkers put their complaints there.
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  // This is the wait status, in which an exit code of 1 usually shows as 256, so callers should
  // only compare it with 0.
  return pclose(p);
}

std::string all_documents() {
  std::string all;
  // Each sample already ends in a newline, so the extra one makes a blank line that keeps a
  // paragraph from running on into the next sample.
  for (const char *md : documents) all += std::string(md) + "\n";
  return all;
}

TEST(GfmInlineRender, XmlIsWellFormed) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  for (const char *md : documents) {
    std::string path =
        scratch_file("doc.xml", convert(md, xml, inline_bits | VELLIX_OPT_SOURCEPOS));
    std::string out;
    EXPECT_EQ(run("xmllint --noout '" + path + "'", &out), 0) << md << out;
    std::remove(path.c_str());
  }
}

TEST(GfmInlineRender, ManIsWarningFree) {
  if (!have("groff")) GTEST_SKIP() << "groff is not installed";
  for (int width : {0, 20}) {
    std::string path =
        scratch_file("doc.man", ".TH T 1\n" + convert(all_documents(), man, inline_bits, width));
    std::string out;
    // The writer gives only a body, hence the .TH line put before it. -z suppresses the formatted
    // page and -ww turns on all warnings, so whatever lands in out is a diagnostic; groff can warn
    // and still exit with 0, which is why out is checked too.
    EXPECT_EQ(run("groff -man -Tutf8 -ww -z '" + path + "'", &out), 0);
    EXPECT_EQ(out, "") << "width " << width;
    std::remove(path.c_str());
  }
}

// The body must compile with what the including document loads anyway.
TEST(GfmInlineRender, LatexCompiles) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  // A directory of its own, because pdflatex leaves its log, auxiliary files and PDF beside the
  // source.
  std::string dir = ::testing::TempDir() + "vellix_gfm_tex_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  std::string body = convert(all_documents(), latex, inline_bits, 40);
  std::string tex =
      "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
      "\\usepackage[draft]{graphicx}\n\\usepackage{hyperref}\n"
      "\\begin{document}\n" +
      body + "\\end{document}\n";
  FILE *f = std::fopen((dir + "/doc.tex").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(tex.data(), 1, tex.size(), f);
  std::fclose(f);
  std::string out;
  // Nonstop mode keeps pdflatex from waiting for input at an error, and halting at the first one
  // gives a nonzero status.
  int rc =
      run("cd '" + dir + "' && pdflatex -interaction=nonstopmode -halt-on-error doc.tex", &out);
  // Only the last 3000 bytes are shown, where the halting error stands: output of 5000 bytes is
  // cut to start at 2000, shorter output is shown whole.
  EXPECT_EQ(rc, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
