// commonmark_test.cpp: the CommonMark writer on trees built through the API.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_tree.h"

using namespace wrap_test;

namespace {

// One row of the tables below: a tree to build, how to render it, and the exact bytes wanted,
// trailing spaces included.
struct cm_case {
  const char *name;
  // A builder rather than a node, so each run gets a fresh tree and the static tables hold no
  // nodes between tests.
  std::function<vellix_node *()> tree;
  const char *expected;
  // Rows are filled by position, so a case that needs only a width must still give 0 here first,
  // as in "a b\n", 0, 72.
  int options = 0;
  // At 0 nothing is wrapped and a soft break is written as a newline; at a positive width it
  // becomes a space that wrapping may use.
  int width = 0;
};

std::string cm(vellix_node *root, int options = 0, int width = 0) {
  return render(vellix_render_commonmark, root, options, width);
}

const std::vector<cm_case> &blocks() {
  static const std::vector<cm_case> cases = {
      {"heading with emphasis",
       [] {
         return doc({heading(1, {text("Hello "), emph({text("world")})})});
       },
       "# Hello *world*\n"},
      {"heading level 3, never wrapped",
       [] { return doc({heading(3, {text("a b c d e f g h")})}); }, "### a b c d e f g h\n", 0, 8},
      {"paragraphs separated by one blank line",
       [] {
         return doc({para({text("a")}), para({text("b")})});
       },
       "a\n\nb\n"},
      {"tight bullet list",
       [] {
         return doc({bullets(true, {item({para({text("a")})}), item({para({text("b")})})})});
       },
       "  - a\n  - b\n"},
      {"loose bullet list",
       [] {
         return doc({bullets(false, {item({para({text("a")})}), item({para({text("b")})})})});
       },
       "  - a\n\n  - b\n"},
      {"ordered list from 9, continuation indented by the marker width",
       [] {
         // The marker is padded to four columns, "9.  " with two spaces and "10. " with one, so
         // the continuation lines line up at four spaces on both sides of the change in digits.
         return doc(
             {ordered(9, true,
                      {item({para({text("a"), soft(), text("x")})}),
                       item({para({text("b"), soft(), text("y")})}), item({para({text("c")})})})});
       },
       "9.  a\n    x\n10. b\n    y\n11. c\n"},
      {"numbers survive nested lists",
       [] {
         // The inner list counts 1, 2 on its own, and the outer one must then go on with 10, so
         // the running number has to be kept per list.
         return doc({ordered(
             9, true,
             {item({para({text("a")}),
                    ordered(1, true, {item({para({text("x")})}), item({para({text("y")})})})}),
              item({para({text("b")})})})});
       },
       "9.  a\n    1.  x\n    2.  y\n10. b\n"},
      {"parenthesis delimiter",
       [] { return doc({ordered(1, true, {item({para({text("a")})})}, VELLIX_DELIM_PAREN)}); },
       "1)  a\n"},
      {"blank line between a paragraph and a tight list survives",
       [] {
         // Tightness removes blank lines inside the list only; the one between the paragraph and
         // the list belongs to the document.
         return doc({para({text("a")}), bullets(true, {item({para({text("b")})})})});
       },
       "a\n\n  - b\n"},
      {"nested list in a tight item",
       [] {
         return doc({bullets(
             true, {item({para({text("a")}), bullets(true, {item({para({text("b")})})})})})});
       },
       "  - a\n      - b\n"},
      {"block quote with two paragraphs",
       [] {
         // The blank line between the paragraphs carries the "> " prefix with its trailing space.
         // A bare blank line would end the quote and leave b in a second one.
         return doc({quote({para({text("a")}), para({text("b")})})});
       },
       "> a\n> \n> b\n"},
      {"nested quote in list",
       [] {
         // Prefixes add up: the second line gets the item's four spaces first and then the quote's
         // "> ".
         return doc({bullets(true, {item({quote({para({text("q"), soft(), text("r")})})})})});
       },
       "  - > q\n    > r\n"},
      {"code block without info", [] { return doc({code_block("x\n")}); }, "``` \nx\n```\n"},
      {"code block fence outruns backticks in the code",
       [] { return doc({code_block("a ```` b\n", "py")}); }, "````` py\na ```` b\n`````\n"},
      {"code block info with a backtick uses tildes",
       [] { return doc({code_block("x\n", "a`b")}); }, "~~~ a`b\nx\n~~~\n"},
      {"code block in item starts on the marker line",
       [] { return doc({bullets(false, {item({code_block("x\n\ny\n")})})}); },
       "  - ``` \n    x\n    \n    y\n    ```\n"},
      {"code block after a paragraph",
       [] {
         return doc({para({text("p")}), code_block("x\n")});
       },
       "p\n\n``` \nx\n```\n"},
      {"thematic break",
       [] {
         // The blank line matters here: dashes directly under "a" would be read as the underline
         // of a level-2 heading.
         return doc({para({text("a")}), make(VELLIX_NODE_THEMATIC_BREAK)});
       },
       "a\n\n-----\n"},
      {"HTML block written as it is",
       [] {
         // The stars stay unescaped, since a backslash inside raw HTML would show up as content. A
         // block opened by <div> runs to the next blank line, so the one before "p" is what makes
         // it a paragraph.
         return doc(
             {with_literal(VELLIX_NODE_HTML_BLOCK, "<div>\n*x*\n</div>\n"), para({text("p")})});
       },
       "<div>\n*x*\n</div>\n\np\n"},
  };
  return cases;
}

const std::vector<cm_case> &inlines() {
  static const std::vector<cm_case> cases = {
      {"plus at line start", [] { return doc({para({text("+ 1")})}); }, "\\+ 1\n"},
      {"digit then period then space", [] { return doc({para({text("2. x")})}); }, "2\\. x\n"},
      {"digit then period then letter", [] { return doc({para({text("2.x")})}); }, "2.x\n"},
      {"digit then parenthesis at end", [] { return doc({para({text("12)")})}); }, "12\\)\n"},
      {"minus and equals at line start only",
       [] {
         // With no width the soft break is a newline, so "=" stands first on a line and is
         // escaped. The minus inside the first line can't reach a line start and stays bare,
         // unlike in the next case at width 72.
         return doc({para({text("- a - b"), soft(), text("= c =")})});
       },
       "\\- a - b\n\\= c =\n"},
      {"wrapped text guards a minus that may begin a line",
       [] { return doc({para({text("a - b")})}); }, "a \\- b\n", 0, 72},
      {"unwrapped text does not", [] { return doc({para({text("a - b")})}); }, "a - b\n"},
      {"tildes that could open a fence", [] { return doc({para({text("~~~ a ~ b")})}); },
       "\\~~~ a ~ b\n"},
      {"digits before a minus keep it", [] { return doc({para({text("1-2")})}); }, "1-2\n"},
      {"always-escaped punctuation", [] { return doc({para({text("a!#*<>[\\]_`b")})}); },
       "a\\!\\#\\*\\<\\>\\[\\\\\\]\\_\\`b\n"},
      {"ampersand only before a letter", [] { return doc({para({text("a &b & c &1")})}); },
       "a \\&b & c &1\n"},
      {"control characters as references", [] { return doc({para({text("a\tb\x01")})}); },
       "a&#9;b&#1;\n"},
      {"non-ASCII unchanged", [] { return doc({para({text("\xc3\xa9*")})}); }, "\xc3\xa9\\*\n"},
      {"nested emphasis alone", [] { return doc({para({emph({emph({text("x")})})})}); }, "*_x_*\n"},
      {"strong", [] { return doc({para({strong({text("s")})})}); }, "**s**\n"},
      {"code span with single backtick", [] { return doc({para({code("a`b")})}); }, "``a`b``\n"},
      {"code span starting with backtick", [] { return doc({para({code("`a")})}); }, "`` `a ``\n"},
      {"empty code span", [] { return doc({para({code("")})}); }, "`  `\n"},
      {"code span of spaces is not padded", [] { return doc({para({code("  ")})}); }, "`  `\n"},
      {"code span with spaces both ends", [] { return doc({para({code(" a ")})}); }, "`  a  `\n"},
      {"code span skipping used counts", [] { return doc({para({code("` `` a")})}); },
       "``` ` `` a ```\n"},
      {"URL autolink", [] { return doc({para({link("http://a.b/c", {text("http://a.b/c")})})}); },
       "<http://a.b/c>\n"},
      {"autolink text split in pieces",
       [] {
         // The link's text only equals its URL once both pieces are joined, so a check of the
         // first child alone would miss the autolink.
         return doc({para({link("http://a", {text("http:"), text("//a")})})});
       },
       "<http://a>\n"},
      {"email autolink", [] { return doc({para({link("mailto:me@x.org", {text("me@x.org")})})}); },
       "<me@x.org>\n"},
      {"text differs from URL", [] { return doc({para({link("http://a", {text("site")})})}); },
       "[site](http://a)\n"},
      {"no scheme, no autolink",
       [] { return doc({para({link("page.html", {text("page.html")})})}); },
       "[page.html](page.html)\n"},
      {"text with a further child is not dropped",
       [] {
         // The first child equals the URL, but the short form has no room for the emphasis after
         // it, so the full link form is needed to keep "b".
         return doc({para({link("http://a", {text("http://a"), emph({text("b")})})})});
       },
       "[http://a*b*](http://a)\n"},
      {"code child is not an autolink",
       [] { return doc({para({link("http://a", {code("http://a")})})}); },
       "[`http://a`](http://a)\n"},
      {"title with quote and backslash",
       [] { return doc({para({link("url", {text("text")}, "ti\"t\\le")})}); },
       "[text](url \"ti\\\"t\\\\le\")\n"},
      {"URL escapes", [] { return doc({para({link("a b(c)\td", {text("x")})})}); },
       "[x](a%20b\\(c\\)%09d)\n"},
      {"empty URL", [] { return doc({para({link("", {text("x")})})}); }, "[x]()\n"},
      {"image with title", [] { return doc({para({image("i.png", {text("alt")}, "t")})}); },
       "![alt](i.png \"t\")\n"},
      {"inline HTML written as it is",
       [] { return doc({para({with_literal(VELLIX_NODE_HTML_INLINE, "<b*>")})}); }, "<b*>\n"},
      {"hard break",
       [] {
         return doc({para({text("a"), hard(), text("b")})});
       },
       "a  \nb\n"},
      {"soft break at width 0 is a newline",
       [] {
         // This tree is rendered three times, here and in the next two cases: the newline turns
         // into a space either through the width or through the option.
         return doc({para({text("a"), soft(), text("b")})});
       },
       "a\nb\n"},
      {"soft break at width 72 is a space",
       [] {
         return doc({para({text("a"), soft(), text("b")})});
       },
       "a b\n", 0, 72},
      {"soft break to space",
       [] {
         return doc({para({text("a"), soft(), text("b")})});
       },
       "a b\n", VELLIX_OPT_SOFT_TO_SPACE},
      {"soft to hard: two spaces, newline, no wrapping",
       [] {
         // The width of 5 is ignored: the first line keeps its 11 characters and the only line end
         // is the one from the soft break.
         return doc({para({text("aaa bbb ccc"), soft(), text("d")})});
       },
       "aaa bbb ccc  \nd\n", VELLIX_OPT_SOFT_TO_HARD, 5},
      {"soft to hard: hard break has no spaces",
       [] {
         return doc({para({text("a"), hard(), text("b")})});
       },
       "a\nb\n", VELLIX_OPT_SOFT_TO_HARD},
      {"smart punctuation escaped", [] { return doc({para({text("\"a\" 'b' a--b c...d e-f")})}); },
       "\\\"a\\\" \\'b\\' a\\--b c\\.\\..d e-f\n", VELLIX_OPT_SMART_PUNCT},
      {"no smart punctuation escapes without the option",
       [] { return doc({para({text("\"a\" a--b")})}); }, "\"a\" a--b\n"},
      {"custom inline",
       [] {
         // The enter and exit strings go out as they are around the children, with no escaping.
         vellix_node *c = make(VELLIX_NODE_CUSTOM_INLINE, {text("x")});
         vellix_node_set_on_enter(c, "{{");
         vellix_node_set_on_exit(c, "}}");
         return doc({para({c})});
       },
       "{{x}}\n"},
  };
  return cases;
}

vellix_node *bullet_of(const char *s) { return bullets(true, {item({para({text(s)})})}); }
// The delimiter is only a request: after a list already written with the same one, the writer
// switches to the other.
vellix_node *numbered_of(const char *s, vellix_delim_type delim) {
  return ordered(1, true, {item({para({text(s)})})}, delim);
}

// Headings whose breaks end lines, and lists that directly follow lists:
// each must read back as the tree it was written from.
const std::vector<cm_case> &read_back_cases() {
  static const std::vector<cm_case> cases = {
      {"soft break in a level-1 heading: underlined",
       [] {
         // A "#" heading ends with its line, so a heading that keeps a line break needs the
         // underlined form, "===" for level 1 and "---" for level 2.
         return doc({heading(1, {text("a"), soft(), text("b")})});
       },
       "a\nb\n===\n"},
      {"hard break in a level-2 heading, at a width too",
       [] {
         // A width turns soft breaks into spaces but leaves hard ones as line ends, so this
         // heading is still underlined at 72.
         return doc({heading(2, {text("a"), hard(), text("b")})});
       },
       "a  \nb\n---\n", 0, 72},
      {"break deep in the heading's inlines",
       [] {
         // The break sits two levels down, so looking only at the heading's direct children would
         // pick the one-line form and lose it.
         return doc({heading(2, {emph({strong({text("a"), soft(), text("b")})})})});
       },
       "***a\nb***\n---\n"},
      {"soft to hard makes the soft break a hard one",
       [] {
         return doc({heading(1, {text("a"), soft(), text("b")})});
       },
       "a  \nb\n===\n", VELLIX_OPT_SOFT_TO_HARD},
      {"line starts in an underlined heading are escaped as in a paragraph",
       [] {
         // Left bare, "- b" would start a list, and the lone "=" would be taken as the underline
         // and end the heading a line early.
         return doc({heading(1, {text("a"), soft(), text("- b"), soft(), text("=")})});
       },
       "a\n\\- b\n\\=\n===\n"},
      {"underlined heading between paragraphs",
       [] {
         // Without the blank line after "p", the underline would take in that paragraph's line as
         // part of the heading.
         return doc(
             {para({text("p")}), heading(1, {text("a"), soft(), text("b")}), para({text("q")})});
       },
       "p\n\na\nb\n===\n\nq\n"},
      {"underlined heading in a quote and first in a tight item",
       [] {
         // The underline needs the container's prefix as well. Without "> " it could not close the
         // heading in the quote, and an unindented "---" would be a thematic break outside the
         // item.
         return doc({quote({heading(1, {text("a"), soft(), text("b")})}),
                     bullets(true, {item({heading(2, {text("c"), soft(), text("d")})})})});
       },
       "> a\n> b\n> ===\n\n  - c\n    d\n    ---\n"},
      {"two bullet lists",
       [] {
         // A blank line does not separate two lists with the same marker, it only makes them one
         // loose list. The change from "-" to "*" is what keeps them apart.
         return doc({bullet_of("a"), bullet_of("b")});
       },
       "  - a\n\n  * b\n"},
      {"three bullet lists alternate",
       [] {
         // Only direct neighbours have to differ, so the third list can go back to "-".
         return doc({bullet_of("a"), bullet_of("b"), bullet_of("c")});
       },
       "  - a\n\n  * b\n\n  - c\n"},
      {"ordered lists with the same delimiter",
       [] {
         return doc({numbered_of("a", VELLIX_DELIM_PAREN), numbered_of("b", VELLIX_DELIM_PAREN)});
       },
       "1)  a\n\n1.  b\n"},
      {"delimiters that already differ are kept, the next one switches",
       [] {
         // The second list already differs from the first and keeps its parenthesis; the third
         // asks for the same one as the second and gets a period.
         return doc({numbered_of("a", VELLIX_DELIM_PERIOD), numbered_of("b", VELLIX_DELIM_PAREN),
                     numbered_of("c", VELLIX_DELIM_PAREN)});
       },
       "1.  a\n\n1)  b\n\n1.  c\n"},
      {"lists of different kinds keep their markers",
       [] {
         return doc({bullet_of("a"), numbered_of("b", VELLIX_DELIM_PERIOD), bullet_of("c")});
       },
       "  - a\n\n1.  b\n\n  - c\n"},
      {"adjacent lists in a tight item stay tight",
       [] {
         // Inside a tight item no blank line may be added, so the marker change alone has to
         // separate b from c.
         return doc({bullets(true, {item({para({text("a")}), bullet_of("b"), bullet_of("c")})})});
       },
       "  - a\n      - b\n      * c\n"},
      {"adjacent lists in a quote",
       [] {
         return doc({quote({bullet_of("a"), bullet_of("b")})});
       },
       ">   - a\n> \n>   * b\n"},
      {"a list nested in a switched one has its own usual marker",
       [] {
         // The choice depends on the lists next to each other at one level: c has no list before
         // it in its item, so it starts with "-" although its parent uses "*".
         return doc({bullet_of("a"), bullets(true, {item({para({text("b")}), bullet_of("c")}),
                                                    item({para({text("d")})})})});
       },
       "  - a\n\n  * b\n      - c\n  * d\n"},
      {"blocks after a bullet list that opens an item stay in the item",
       [] {
         // The reader sets an item's content column at the first thing after its marker. Here that
         // is the inner "-" in column 6, not the usual 4, so y needs six spaces; with four it
         // would fall out of the item.
         return doc({bullets(false, {item({bullet_of("x"), para({text("y")})})})});
       },
       "  -   - x\n      \n      y\n"},
      {"the same under a numbered item, and two levels deep",
       [] {
         // The shift adds up by level: the first bullet stands at column 6 and the second at 10,
         // so y is indented by ten and z by six. The four spaces after "1." are also the most a
         // marker may have before its content reads as indented code.
         return doc({ordered(1, false,
                             {item({bullets(false, {item({bullet_of("x"), para({text("y")})})}),
                                    para({text("z")})})})});
       },
       "1.    -   - x\n          \n          y\n      \n      z\n"},
      {"a second bullet list keeps its column, what follows it moves",
       [] {
         // The second list is written at the item's four spaces plus its own two, which puts "*"
         // in column 6 like the first "-". Only z, which has no such offset of its own, has to
         // move from 4 to 6.
         return doc({bullets(false, {item({bullet_of("x"), bullet_of("y"), para({text("z")})})})});
       },
       "  -   - x\n    \n      * y\n      \n      z\n"},
      {"the blank line after an HTML block in a quote keeps the quote open",
       [] {
         // The blank line ends the HTML block, so y becomes a paragraph; its "> " keeps that
         // paragraph in the same quote.
         return doc(
             {quote({with_literal(VELLIX_NODE_HTML_BLOCK, "<div>\nx\n"), para({text("y")})})});
       },
       "> \n> \n> <div>\n> x\n> \n> y\n"},
      {"and so does the one after an HTML block that ends an item in a quote",
       [] {
         // Both items must stay in one list within one quote, so the line between them is "> " and
         // not empty.
         return doc({quote({bullets(false, {item({with_literal(VELLIX_NODE_HTML_BLOCK, "<div>\n")}),
                                            item({para({text("b")})})})})});
       },
       ">   - \n>     \n>     <div>\n> \n>   - b\n"},
      {"an empty first item keeps a loose list loose",
       [] {
         // A list is read as loose because of blank lines between its items. With an empty item
         // there is no paragraph to bring one, yet without it b would come back tight and lose its
         // <p>.
         return doc({ordered(1, false, {item({}), item({para({text("b")})})})});
       },
       "1.  \n\n2.  b\n"},
      {"so does a first item ending in an empty one",
       [] {
         return doc(
             {bullets(false, {item({bullets(true, {item({})})}), item({para({text("b")})})})});
       },
       "  -   - \n\n  - b\n"},
      {"three bullet markers alone on a line would read as a thematic break",
       [] {
         // Three or more equal "-" with only spaces between them are a thematic break. Two are
         // harmless, so only the innermost marker changes to "*".
         return doc({bullets(true, {item({bullets(true, {item({bullets(true, {item({})})})})})})});
       },
       "  -   -   * \n"},
      {"as they would with an HTML block below them",
       [] {
         // The HTML starts on a line of its own, twelve spaces in for three items of four columns,
         // so the marker line holds nothing but markers here too.
         return doc({bullets(
             true,
             {item({bullets(true, {item({bullets(true, {item({with_literal(VELLIX_NODE_HTML_BLOCK,
                                                                           "<div>\n")})})})})})})});
       },
       "  -   -   * \n            <div>\n"},
      {"a list after a paragraph after a list is not switched",
       [] {
         // The paragraph already ends the first list, so both can use "-".
         return doc({bullet_of("a"), para({text("p")}), bullet_of("b")});
       },
       "  - a\n\np\n\n  - b\n"},
  };
  return cases;
}

// Unchanged one-line headings where an underlined one is not needed or
// would merge with what comes before.
const std::vector<cm_case> &one_line_headings() {
  static const std::vector<cm_case> cases = {
      {"level 3 and below have no underlined form",
       [] {
         // Markdown has underlines for levels 1 and 2 only, so the break is given up for a space.
         return doc({heading(3, {text("a"), soft(), text("b")})});
       },
       "### a b\n"},
      {"at a width a soft break is a space",
       [] {
         return doc({heading(1, {text("a"), soft(), text("b")})});
       },
       "# a b\n", 0, 72},
      {"soft to space",
       [] {
         return doc({heading(1, {text("a"), soft(), text("b")})});
       },
       "# a b\n", VELLIX_OPT_SOFT_TO_SPACE},
      {"after a paragraph in a tight item, which it would join",
       [] {
         // A tight item has no blank line between its blocks, so an underlined form would read p,
         // a and b as one heading. A "#" line can follow a paragraph directly.
         return doc({bullets(
             true, {item({para({text("p")}), heading(1, {text("a"), soft(), text("b")})})})});
       },
       "  - p\n    # a b\n"},
  };
  return cases;
}

// Leaves the tree to the caller, which can still render or free it; only the returned buffer is
// freed, after it is copied.
std::string html_of(vellix_node *root, int options = 0) {
  char *html = vellix_render_html(root, options);
  std::string s = html;
  free(html);
  return s;
}

// Expectations are not fatal, so one failing row is reported by its name and the rest still run.
void run_cases(const std::vector<cm_case> &cases) {
  for (const cm_case &c : cases) EXPECT_EQ(cm(c.tree(), c.options, c.width), c.expected) << c.name;
}

TEST(CommonmarkTest, Blocks) { run_cases(blocks()); }
TEST(CommonmarkTest, Inlines) { run_cases(inlines()); }
// Compared as text only: a soft break written as a space can't come back as a break.
TEST(CommonmarkTest, OneLineHeadings) { run_cases(one_line_headings()); }

// Checks each row twice: the exact text, and that parsing this text gives the same HTML as the
// tree it came from. The second check catches an expected string that is itself read differently.
TEST(CommonmarkTest, BreakingHeadingsAndAdjacentListsReadBack) {
  for (const cm_case &c : read_back_cases()) {
    vellix_node *tree = c.tree();
    // With soft to hard, the hard breaks asked for are what must come back.
    std::string expected_html = html_of(tree, c.options);
    // The HTML is taken before this call, and the tree is not used again after it.
    std::string written = cm(tree, c.options, c.width);
    EXPECT_EQ(written, c.expected) << c.name;
    vellix_node *back = vellix_parse_document(written.data(), written.size(), 0);
    // Rendered without the case's options, since their effect must already be in the text: with
    // soft to hard, "a  \nb" has to parse as a real hard break.
    EXPECT_EQ(html_of(back), expected_html) << c.name << "\nwritten:\n" << written;
    vellix_node_free(back);
  }
}

TEST(CommonmarkTest, WrapsAtTheWidthWithItemIndent) {
  // Builds a new tree for each of the three widths.
  auto tree = [] {
    return doc({bullets(
        true, {item({para({text("one two three four five six seven eight nine ten")})})})});
  };
  // The indent counts towards the width and the limit itself is allowed: "    seven eight nine" is
  // exactly 20 columns, while "four" after "  - one two three" would make 22.
  EXPECT_EQ(cm(tree(), 0, 20),
            "  - one two three\n    four five six\n    seven eight nine\n    ten\n");
  EXPECT_EQ(cm(tree(), 0, 0), "  - one two three four five six seven eight nine ten\n");
  // A word is never split: "    three" takes 9 columns and simply runs over the width of 8.
  EXPECT_EQ(cm(tree(), 0, 8),
            "  - one\n    two\n    three\n    four\n    five\n    six\n    seven\n"
            "    eight\n    nine\n    ten\n");
}

// A wrapped line must not begin with something the reader takes for a list
// marker: the space before a digit is never a break.
TEST(CommonmarkTest, WrappingKeepsDigitsOffLineStarts) {
  // Both markers end their lines, at 7 and 8 columns, and need no backslash there, whereas "2. x"
  // at a line start is written "2\. x".
  std::string out = cm(doc({para({text("aaaa 1. bbbb 22) cccc")})}), 0, 8);
  EXPECT_EQ(out, "aaaa 1.\nbbbb 22)\ncccc\n");
}

TEST(CommonmarkTest, LinkTextMergedOnlyUnderLinks) {
  // Kept in a variable so that its literal can be checked after rendering.
  vellix_node *a = text("a");
  // Holds split text both outside and inside a link, so one render shows both behaviours.
  vellix_node *root = doc({para({a, text("b"), link("http://x", {text("http://"), text("x")})})});
  // Calls the writer directly, because the tree has to be looked at afterwards; the test then
  // frees both the string and the root itself.
  char *out = vellix_render_commonmark(root, 0, 0);
  EXPECT_STREQ(out, "ab<http://x>\n");
  EXPECT_STREQ(vellix_node_get_literal(a), "a");  // outside links the tree is left alone
  free(out);
  vellix_node_free(root);
}

}  // namespace
