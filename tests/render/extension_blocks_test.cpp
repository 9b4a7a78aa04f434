// extension_blocks_test.cpp: tables, task items, footnotes and front matter, parsed and written in
// every format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "roundtrip.h"
#include "text.h"
#include "vellix.h"
#include "vellix.hpp"

using vellix_test::take_string;

namespace {

constexpr int tables = VELLIX_OPT_TABLES;
constexpr int tasks = VELLIX_OPT_TASKLISTS;
constexpr int notes = VELLIX_OPT_FOOTNOTES;
constexpr int front = VELLIX_OPT_FRONT_MATTER;
constexpr int all_blocks = tables | tasks | notes | front;

std::string render(const std::string &md, int options, const char *format = "html") {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  std::string f = format, out;
  if (f == "html") out = take_string(vellix_render_html(doc, options));
  if (f == "xml") out = take_string(vellix_render_xml(doc, options));
  if (f == "commonmark") out = take_string(vellix_render_commonmark(doc, options, 0));
  if (f == "latex") out = take_string(vellix_render_latex(doc, options, 0));
  if (f == "man") out = take_string(vellix_render_man(doc, options, 0));
  vellix_node_free(doc);
  return out;
}

struct html_case {
  std::string what;
  std::string markdown;
  int options;
  std::string html;
};

void check_cases(const std::vector<html_case> &cases) {
  for (const auto &c : cases) EXPECT_EQ(render(c.markdown, c.options), c.html) << c.what;
}

const char *const two_cell_head =
    "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n";

TEST(Tables, ReadAsGitHubDoes) {
  std::string head = two_cell_head;
  check_cases({
      {"alignments and a body", "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |\n", tables,
       "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th align=\"center\">b</th>\n"
       "<th align=\"right\">c</th>\n<th>d</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
       "<td align=\"left\">1</td>\n<td align=\"center\">2</td>\n<td align=\"right\">3</td>\n"
       "<td>4</td>\n</tr>\n</tbody>\n</table>\n"},
      {"no body, no tbody", "a|b\n-|-\n", tables, head + "</table>\n"},
      {"the option off", "a|b\n-|-\n", 0, "<p>a|b\n-|-</p>\n"},
      {"cell counts differ", "a|b|c\n-|-\n", tables, "<p>a|b|c\n-|-</p>\n"},
      {"the paragraph keeps the lines before the header", "p\na|b\n-|-\n", tables,
       "<p>p</p>\n" + head + "</table>\n"},
      {"a row of dashes alone is a setext underline", "a\n---\n", tables, "<h2>a</h2>\n"},
      {"one column without pipes", "a\n:-\n", tables,
       "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n</tr>\n</thead>\n</table>\n"},
      {"short rows padded, long rows cut", "a|b\n-|-\nc\nd|e|f\n", tables,
       head + "<tbody>\n<tr>\n<td>c</td>\n<td></td>\n</tr>\n<tr>\n<td>d</td>\n<td>e</td>\n"
              "</tr>\n</tbody>\n</table>\n"},
      {"escaped pipes, code spans too", "`x\\|y` | b\\|c\n--|--\n", tables,
       "<table>\n<thead>\n<tr>\n<th><code>x|y</code></th>\n<th>b|c</th>\n</tr>\n</thead>\n"
       "</table>\n"},
      {"an escaped backslash does not escape the pipe", "a\\\\|b\n-|-\n", tables,
       "<table>\n<thead>\n<tr>\n<th>a\\</th>\n<th>b</th>\n</tr>\n</thead>\n</table>\n"},
      {"a blank line ends it", "a|b\n-|-\n\nc|d\n", tables, head + "</table>\n<p>c|d</p>\n"},
      {"another block ends it", "a|b\n-|-\n> q\n", tables,
       head + "</table>\n<blockquote>\n<p>q</p>\n</blockquote>\n"},
      {"inside a quote; a lazy line is no row", "> a|b\n> -|-\nc|d\n", tables,
       "<blockquote>\n" + head + "</table>\n</blockquote>\n<p>c|d</p>\n"},
      {"inside an item", "- a|b\n  -|-\n  c|d\n- x\n", tables,
       "<ul>\n<li>\n" + head +
           "<tbody>\n<tr>\n<td>c</td>\n<td>d</td>\n</tr>\n</tbody>\n</table>\n</li>\n"
           "<li>x</li>\n</ul>\n"},
      {"cells hold inlines", "*a*|[l](/u)\n-|-\n", tables,
       "<table>\n<thead>\n<tr>\n<th><em>a</em></th>\n<th><a href=\"/u\">l</a></th>\n</tr>\n"
       "</thead>\n</table>\n"},
      {"a delimiter cell needs a dash", "a|b\n:|-\n", tables, "<p>a|b\n:|-</p>\n"},
  });
}

TEST(TaskItems, TakeTheirCheckboxFromTheText) {
  check_cases({
      {"both states", "- [ ] a\n- [x] b\n- [X] c\n", tasks,
       "<ul>\n<li><input type=\"checkbox\" disabled=\"\" /> a</li>\n"
       "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> b</li>\n"
       "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> c</li>\n</ul>\n"},
      {"the option off", "- [ ] a\n", 0, "<ul>\n<li>[ ] a</li>\n</ul>\n"},
      {"no whitespace after it", "- [ ]a\n", tasks, "<ul>\n<li>[ ]a</li>\n</ul>\n"},
      {"another letter", "- [y] a\n", tasks, "<ul>\n<li>[y] a</li>\n</ul>\n"},
      {"a bare checkbox", "1. [x]\n", tasks,
       "<ol>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> </li>\n</ol>\n"},
      {"not in a paragraph outside items", "[ ] a\n", tasks, "<p>[ ] a</p>\n"},
      {"only the item's first block", "- > [ ] q\n", tasks,
       "<ul>\n<li>\n<blockquote>\n<p>[ ] q</p>\n</blockquote>\n</li>\n</ul>\n"},
      {"nested item", "- a\n  - [x] b\n", tasks,
       "<ul>\n<li>a\n<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> "
       "b</li>\n</ul>\n</li>\n</ul>\n"},
  });
}

std::string backref(const char *label, int number) {
  std::string n = std::to_string(number);
  return std::string(" <a href=\"#fnref-") + label +
         "\" class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"" + n +
         "\" aria-label=\"Back to reference " + n + "\">\xe2\x86\xa9</a>";
}

std::string ref(const char *label, int number, const char *suffix = "") {
  return std::string("<sup class=\"footnote-ref\"><a href=\"#fn-") + label + "\" id=\"fnref-" +
         label + suffix + "\" data-footnote-ref>" + std::to_string(number) + "</a></sup>";
}

const char *const section_open = "<section class=\"footnotes\" data-footnotes>\n<ol>\n";
const char *const section_close = "</ol>\n</section>\n";

TEST(Footnotes, NumberedByFirstReferenceAndGathered) {
  std::string open = section_open, close = section_close;
  check_cases({
      {"one note", "x[^1]\n\n[^1]: one\n", notes,
       "<p>x" + ref("1", 1) + "</p>\n" + open + "<li id=\"fn-1\">\n<p>one" + backref("1", 1) +
           "</p>\n</li>\n" + close},
      {"order of first reference; unreferenced and undefined",
       "[^b]: b\n[^a]: a\n[^u]: u\n\n[^a] [^B] [^none]\n", notes,
       "<p>" + ref("a", 1) + " " + ref("b", 2) + " [^none]</p>\n" + open +
           "<li id=\"fn-a\">\n<p>a" + backref("a", 1) + "</p>\n</li>\n<li id=\"fn-b\">\n<p>b" +
           backref("b", 2) + "</p>\n</li>\n" + close},
      {"indented blocks belong to it, and the way back goes last",
       "r[^n]\n\n[^n]: one\n\n    two\n", notes,
       "<p>r" + ref("n", 1) + "</p>\n" + open + "<li id=\"fn-n\">\n<p>one</p>\n<p>two" +
           backref("n", 1) + "</p>\n</li>\n" + close},
      {"a second reference", "[^n] [^n]\n\n[^n]: x\n", notes,
       "<p>" + ref("n", 1) + " " + ref("n", 1, "-2") + "</p>\n" + open + "<li id=\"fn-n\">\n<p>x" +
           backref("n", 1) +
           " <a href=\"#fnref-n-2\" class=\"footnote-backref\" data-footnote-backref "
           "data-footnote-backref-idx=\"1-2\" aria-label=\"Back to reference 1-2\">"
           "\xe2\x86\xa9<sup class=\"footnote-ref\">2</sup></a></p>\n</li>\n" +
           close},
      {"the first of two definitions wins", "[^n]\n\n[^n]: first\n\n[^n]: second\n", notes,
       "<p>" + ref("n", 1) + "</p>\n" + open + "<li id=\"fn-n\">\n<p>first" + backref("n", 1) +
           "</p>\n</li>\n" + close},
      {"labels are escaped in attributes", "r[^a\"<&b]\n\n[^a\"<&b]: x\n", notes,
       "<p>r" + ref("a%22%3C&amp;b", 1) + "</p>\n" + open + "<li id=\"fn-a%22%3C&amp;b\">\n<p>x" +
           backref("a%22%3C&amp;b", 1) + "</p>\n</li>\n" + close},
      {"the option off: a link reference definition", "[^1]\n\n[^1]: /u\n", 0,
       "<p><a href=\"/u\">^1</a></p>\n"},
      {"no label with whitespace: a link reference definition", "[^a b]\n\n[^a b]: x\n", notes,
       "<p><a href=\"x\">^a b</a></p>\n"},
  });
}

// A definition is written only when written text reaches it, and only
// written references count: otherwise a way back points at an anchor that
// is never written, or a heading's id skips a name no written heading has.
TEST(Footnotes, OnlyWrittenReferencesCount) {
  std::string open = section_open, close = section_close;
  constexpr int ids = notes | VELLIX_OPT_HEADING_IDS;
  auto item = [](const char *label, const std::string &body) {
    return std::string("<li id=\"fn-") + label + "\">\n" + body + "</li>\n";
  };
  check_cases({
      {"a reference inside a dropped nested definition", "[^1]\n[^1]:[^n]:[^1]\n", notes,
       "<p>" + ref("1", 1) + "</p>\n" + open + item("1", backref("1", 1) + "\n") + close},
      {"a reference from an unreferenced definition", "[^a]\n\n[^u]: [^a]\n\n[^a]: a\n", notes,
       "<p>" + ref("a", 1) + "</p>\n" + open + item("a", "<p>a" + backref("a", 1) + "</p>\n") +
           close},
      {"a definition referred to only by itself", "[^n]: see [^n]\n", notes, ""},
      {"numbered in the order the output reaches references",
       "[^a] [^b]\n\n[^a]: x [^c]\n\n[^c]: c\n\n[^b]: b\n", notes,
       "<p>" + ref("a", 1) + " " + ref("b", 2) + "</p>\n" + open +
           item("a", "<p>x " + ref("c", 3) + backref("a", 1) + "</p>\n") +
           item("b", "<p>b" + backref("b", 2) + "</p>\n") +
           item("c", "<p>c" + backref("c", 3) + "</p>\n") + close},
      {"a heading in a dropped definition takes no id", "[^n]: # a\n\n# a\n", ids,
       "<h1 id=\"a\">a</h1>\n"},
      {"an empty heading in a dropped definition", "[^n]:#\n#\n", ids, "<h1></h1>\n"},
      {"a heading in a note is named after the main text's", "[^a]: # x\n\n# x\n\n[^a]\n", ids,
       "<h1 id=\"x\">x</h1>\n<p>" + ref("a", 1) + "</p>\n" + open +
           item("a", "<h1 id=\"x-1\">x</h1>\n" + backref("a", 1) + "\n") + close},
  });
}

TEST(FrontMatter, KeptApartOnlyWhenClosed) {
  check_cases({
      {"closed by dashes", "---\ntitle: x\n---\n# h\n", front, "<h1>h</h1>\n"},
      {"closed by dots", "---\na: 1\n...\ntext\n", front, "<p>text</p>\n"},
      {"never closed: ordinary Markdown", "---\na: 1\n", front, "<hr />\n<p>a: 1</p>\n"},
      {"not at the start", "x\n\n---\na\n---\n", front, "<p>x</p>\n<hr />\n<h2>a</h2>\n"},
      {"the option off", "---\na\n---\n", 0, "<hr />\n<h2>a</h2>\n"},
  });
  EXPECT_EQ(render("---\ntitle: x\n---\n", front, "xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n"
            "<document xmlns=\"http://commonmark.org/xml/1.0\">\n"
            "  <front_matter xml:space=\"preserve\">title: x\n</front_matter>\n"
            "</document>\n");
  EXPECT_EQ(render("---\nt: 1\n---\n", front, "latex"), "\n");
}

TEST(FrontMatter, PositionsOfLaterBlocksCountItsLines) {
  std::string md = "---\na\nb\n---\npara\n";
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), front);
  vellix_node *fm = vellix_node_first_child(doc);
  ASSERT_EQ(vellix_node_get_type(fm), VELLIX_NODE_FRONT_MATTER);
  EXPECT_STREQ(vellix_node_get_literal(fm), "a\nb\n");
  EXPECT_EQ(vellix_node_get_end_line(fm), 4);
  EXPECT_EQ(vellix_node_get_start_line(vellix_node_next(fm)), 5);
  vellix_node_free(doc);
}

// Documents that use every construct, for the checks over all writers.
const std::vector<std::string> documents = {
    "---\ntitle: \"x\"\nlist: [a, b]\n---\n\n# Title\n",
    "| a | b | c |\n|:--|:-:|--:|\n| 1 | `x\\|y` | *e* |\n| only |\n",
    "p\n\n| x \\| y | [l](/u \"t\") |\n|---|---|\n| \\\\ | .dot |\n",
    "> a|b\n> -|-\n> c|d\n\n- a|b\n  -|-\n  c|d\n",
    "- [ ] a\n- [x] b\n\n  more\n- plain\n\n1. [X] one\n",
    "Text[^1] and[^long] and again[^1].\n\n[^1]: One.\n[^long]: Para.\n\n    > quote\n\n"
    "    second\n",
    "|a|b|\n|-|-|\n|[^n]|x|\n\n[^n]: in a cell\n",
    "- [ ] see[^n]\n\n[^n]: - [x] nested task\n",
};

TEST(ExtensionBlocks, ReadBackFromTheCommonMarkWriter) {
  for (const auto &md : documents) {
    std::string written = render(md, all_blocks, "commonmark");
    EXPECT_EQ(render(written, all_blocks), render(md, all_blocks)) << md << "\n--- written as ---\n"
                                                                   << written;
    EXPECT_EQ(render(written, all_blocks, "commonmark"), written) << md;
  }
}

TEST(ExtensionBlocks, CommonMarkTablesAreAligned) {
  EXPECT_EQ(render("a|bbbb\n:-:|-:\nccccc|\\|\n", tables, "commonmark"),
            "| a     | bbbb |\n| :---: | ---: |\n| ccccc | \\|   |\n");
}

std::string fed_in_pieces(const std::string &md, size_t piece, int options) {
  vellix_parser *p = vellix_parser_new(options);
  for (size_t i = 0; i < md.size(); i += piece)
    vellix_parser_feed(p, md.data() + i, std::min(piece, md.size() - i));
  vellix_node *doc = vellix_parser_finish(p);
  vellix_parser_free(p);
  std::string out = take_string(vellix_render_xml(doc, options | VELLIX_OPT_SOURCEPOS));
  vellix_node_free(doc);
  return out;
}

TEST(ExtensionBlocks, FeedingInPiecesChangesNothing) {
  for (const auto &md : documents) {
    std::string whole = fed_in_pieces(md, md.size() + 1, all_blocks);
    for (size_t piece : {1, 2, 3, 7}) EXPECT_EQ(fed_in_pieces(md, piece, all_blocks), whole) << md;
  }
}

bool have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the command on the text as a file; returns what it printed, or
// "exit N" when it failed.
std::string run_on(const std::string &command, const std::string &text) {
  std::string path = ::testing::TempDir() + "vellix_ext_" + std::to_string(getpid());
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  FILE *p = popen((command + " '" + path + "' 2>&1").c_str(), "r");
  std::string out;
  char buf[1024];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = p ? pclose(p) : -1;
  remove(path.c_str());
  if (status != 0) out += "exit " + std::to_string(status);
  return out;
}

TEST(ExtensionBlocks, XmlIsWellFormed) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint not found";
  for (const auto &md : documents)
    EXPECT_EQ(run_on("xmllint --noout", render(md, all_blocks, "xml")), "") << md;
}

TEST(ExtensionBlocks, ManPassesGroffWithTablesWithoutWarnings) {
  if (!have("groff")) GTEST_SKIP() << "groff not found";
  for (const auto &md : documents)
    EXPECT_EQ(run_on("groff -t -man -Tutf8 -ww -z", ".TH T 1\n" + render(md, all_blocks, "man")),
              "")
        << md;
}

// Every extension together, heading ids and autolinks included, in the
// two formats an outside checker reads.
TEST(ExtensionBlocks, SampleWithEveryExtensionPassesXmllintAndGroff) {
  std::string md = vellix_test::read_file(VELLIX_TEST_DATA "/extensions_sample.md");
  ASSERT_GT(md.size(), 500u);
  const int options = VELLIX_OPT_GFM | VELLIX_OPT_FRONT_MATTER;
  if (have("xmllint")) {
    for (int extra : {0, VELLIX_OPT_SOURCEPOS})
      EXPECT_EQ(run_on("xmllint --noout", render(md, options | extra, "xml")), "") << extra;
  }
  if (have("groff")) {
    vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
    for (int width : {0, 30})
      EXPECT_EQ(run_on("groff -t -man -Tutf8 -ww -z",
                       ".TH T 1\n" + take_string(vellix_render_man(doc, options, width))),
                "")
          << width;
    vellix_node_free(doc);
  }
  if (!have("xmllint") || !have("groff")) GTEST_SKIP() << "xmllint or groff not found";
}

TEST(ExtensionBlocks, LatexAndManShapes) {
  EXPECT_EQ(render("a|b\n:-|-:\nc|d\n", tables, "latex"),
            "\\begin{tabular}{lr}\na & b \\\\\n\\hline\nc & d \\\\\n\\end{tabular}\n");
  EXPECT_EQ(render("- [x] a\n", tasks, "latex"),
            "\\begin{itemize}\n\\item \\fbox{x} a\n\\end{itemize}\n");
  // The first reference carries the text; later ones repeat the mark.
  EXPECT_EQ(render("a[^n] b[^n]\n\n[^n]: Note *e*.\n", notes, "latex"),
            "a\\footnote{Note \\emph{e}.} b\\footnotemark[1]\n");
  // Where \footnote would stop LaTeX (a heading) or lose its text (the
  // boxes of a table or of struck text), the mark stays and the text
  // follows the construct, with the counter moved past it.
  EXPECT_EQ(render("a|b\n-|-\nx[^n]|y\n\n# H[^m]\n\n[^n]: N.\n[^m]: M.\n", tables | notes, "latex"),
            "\\begin{tabular}{ll}\na & b \\\\\n\\hline\nx\\footnotemark[1] & y \\\\\n"
            "\\end{tabular}\n\n\\footnotetext[1]{N.}\n\\setcounter{footnote}{1}\n\n"
            "\\section{H\\texorpdfstring{\\protect\\footnotemark[2]}{}}\n\n"
            "\\footnotetext[2]{M.}\n\\setcounter{footnote}{2}\n");
  // Notes do not nest: one first referred to in another's text follows it,
  // and out of order is numbered explicitly.
  EXPECT_EQ(render("a[^1] b[^3]\n\n[^1]: see[^2]\n[^2]: two\n[^3]: three\n", notes, "latex"),
            "a\\footnote{see\\footnotemark[3]}\\footnotetext[3]{two}\\setcounter{footnote}{3} "
            "b\\footnote[2]{three}\n");
  // A footnote's text is an argument, where verbatim cannot stand.
  EXPECT_EQ(render("a[^n]\n\n[^n]: x\n\n        c  d\n        e\n", notes, "latex"),
            "a\\footnote{x\n\n\\par\\noindent{\\ttfamily\\mbox{}c~~d\\\\\n\\mbox{}e}\\par}\n");
  EXPECT_EQ(render("~~a[^k]~~ b\n\n[^k]: K.\n", notes | VELLIX_OPT_STRIKETHROUGH, "latex"),
            "{\\sbox0{a\\footnotemark[1]}\\rlap{\\rule[0.5ex]{\\wd0}{0.4pt}}\\usebox0}"
            "\\footnotetext[1]{K.}\\setcounter{footnote}{1} b\n");
  // Text blocks are set ragged, not adjusted to both margins of a narrow
  // column; tbl aligns them in the column.
  EXPECT_EQ(render("a|b|\n-|-:|\n", tables, "man"),
            ".TS\nallbox;\nlB rB\nl r.\nT{\n.ad l\na\nT}\tT{\n.ad l\nb\nT}\n.TE\n");
  // A cell's "T}" would end its text block early and shift the rest of the
  // table.
  EXPECT_EQ(render("|a|\n|-|\n|T}|\n", tables, "man"),
            ".TS\nallbox;\nlB\nl.\nT{\n.ad l\na\nT}\nT{\n.ad l\n\\&T}\nT}\n.TE\n");
}

TEST(ExtensionBlocks, TreeAttributes) {
  std::string md = "a|b|c\n:-|:-:|-\n\n- [x] t\n\nr[^Lab]\n\n[^lab]: x\n";
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), all_blocks);
  vellix_node *table = vellix_node_first_child(doc);
  ASSERT_EQ(vellix_node_get_type(table), VELLIX_NODE_TABLE);
  EXPECT_EQ(vellix_node_get_table_columns(table), 3);
  EXPECT_EQ(vellix_node_get_table_alignment(table, 0), VELLIX_TABLE_ALIGN_LEFT);
  EXPECT_EQ(vellix_node_get_table_alignment(table, 1), VELLIX_TABLE_ALIGN_CENTER);
  EXPECT_EQ(vellix_node_get_table_alignment(table, 2), VELLIX_TABLE_ALIGN_NONE);
  EXPECT_EQ(vellix_node_get_table_alignment(table, 3), VELLIX_TABLE_ALIGN_NONE);
  EXPECT_EQ(vellix_node_get_table_row_header(vellix_node_first_child(table)), 1);
  // Growing keeps the alignments of the columns that stay.
  EXPECT_EQ(vellix_node_set_table_columns(table, 4), 1);
  EXPECT_EQ(vellix_node_get_table_alignment(table, 1), VELLIX_TABLE_ALIGN_CENTER);
  EXPECT_EQ(vellix_node_set_table_alignment(table, 3, VELLIX_TABLE_ALIGN_RIGHT), 1);
  EXPECT_EQ(vellix_node_set_table_alignment(table, 4, VELLIX_TABLE_ALIGN_RIGHT), 0);
  EXPECT_EQ(vellix_node_set_table_alignment(table, 0, static_cast<vellix_table_align>(9)), 0);
  EXPECT_EQ(vellix_node_set_table_columns(table, 0), 0);

  vellix_node *item = vellix_node_first_child(vellix_node_next(table));
  EXPECT_EQ(vellix_node_get_task_state(item), VELLIX_TASK_CHECKED);
  EXPECT_EQ(vellix_node_set_task_state(item, VELLIX_TASK_UNCHECKED), 1);
  EXPECT_EQ(vellix_node_set_task_state(item, static_cast<vellix_task_state>(3)), 0);
  EXPECT_EQ(vellix_node_set_task_state(table, VELLIX_TASK_CHECKED), 0);
  EXPECT_EQ(vellix_node_get_task_state(table), VELLIX_TASK_NONE);

  vellix_node *para = vellix_node_next(vellix_node_next(table));
  vellix_node *reference = vellix_node_last_child(para);
  ASSERT_EQ(vellix_node_get_type(reference), VELLIX_NODE_FOOTNOTE_REFERENCE);
  // The reference names the definition as the definition spells it.
  EXPECT_STREQ(vellix_node_get_footnote_label(reference), "lab");
  EXPECT_EQ(vellix_node_get_footnote_number(reference), 1);
  vellix_node *def = vellix_node_last_child(doc);
  EXPECT_STREQ(vellix_node_get_footnote_label(def), "lab");
  EXPECT_EQ(vellix_node_set_footnote_label(def, "a b"), 0);
  EXPECT_EQ(vellix_node_set_footnote_label(def, "new"), 1);
  EXPECT_STREQ(vellix_node_get_footnote_label(def), "new");
  EXPECT_EQ(vellix_node_get_footnote_label(table), nullptr);
  EXPECT_EQ(vellix_node_get_literal(def), nullptr);

  std::string html = take_string(vellix_render_html(doc, 0));
  EXPECT_NE(html.find("<th align=\"center\">b</th>"), std::string::npos) << html;
  vellix_node_free(doc);
}

TEST(ExtensionBlocks, BuiltTreesRender) {
  vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_node *table = vellix_node_new(VELLIX_NODE_TABLE);
  vellix_node *row = vellix_node_new(VELLIX_NODE_TABLE_ROW);
  vellix_node *cell = vellix_node_new(VELLIX_NODE_TABLE_CELL);
  vellix_node *text = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(text, "a|b");
  ASSERT_EQ(vellix_node_append_child(cell, text), 1);
  ASSERT_EQ(vellix_node_append_child(row, cell), 1);
  ASSERT_EQ(vellix_node_append_child(table, row), 1);
  ASSERT_EQ(vellix_node_append_child(doc, table), 1);
  vellix_node *stray = vellix_node_new(VELLIX_NODE_TABLE_ROW);
  EXPECT_EQ(vellix_node_append_child(doc, stray), 0);
  vellix_node_free(stray);
  vellix_node_set_table_columns(table, 1);
  vellix_node_set_table_row_header(row, 1);
  EXPECT_EQ(take_string(vellix_render_commonmark(doc, 0, 0)), "| a\\|b |\n| ---- |\n");
  EXPECT_EQ(take_string(vellix_render_html(doc, 0)),
            "<table>\n<thead>\n<tr>\n<th>a|b</th>\n</tr>\n</thead>\n</table>\n");
  vellix_node_free(doc);
}

TEST(ExtensionBlocks, CppWrappers) {
  vellix::node doc = vellix::parse("a|b\n-:|-\n\n- [x] t\n\nr[^n]\n\n[^n]: x\n", vellix::opt::gfm);
  vellix::node_ref table = doc.first_child();
  EXPECT_EQ(table.type(), vellix::node_type::table);
  EXPECT_EQ(table.table_columns(), 2);
  EXPECT_EQ(table.table_alignment(0), vellix::table_align::right);
  EXPECT_TRUE(table.set_table_alignment(1, vellix::table_align::center));
  EXPECT_TRUE(table.first_child().table_row_header());
  vellix::node_ref item = table.next().first_child();
  EXPECT_EQ(item.task_state(), vellix::task_state::checked);
  EXPECT_EQ(doc.last_child().footnote_label(), "n");
  EXPECT_EQ(doc.last_child().footnote_number(), 1);
}

// A header of n columns over n one-cell rows would pad n * n cells; the
// budget keeps the tree linear in the input.
TEST(ExtensionBlocks, PaddingIsBounded) {
  const int n = 3000;
  std::string md;
  for (int i = 0; i < n; i++) md += "a|";
  md += "\n";
  for (int i = 0; i < n; i++) md += "-|";
  md += "\n";
  for (int i = 0; i < n; i++) md += "x\n";
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), tables);
  int cells = 0;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE)
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
        vellix_node_get_type(vellix_iter_get_node(it)) == VELLIX_NODE_TABLE_CELL)
      cells++;
  vellix_iter_free(it);
  EXPECT_LE(cells, 2 * n + (1 << 16));
  EXPECT_GE(cells, 2 * n);
  vellix_node_free(doc);
}

}  // namespace
