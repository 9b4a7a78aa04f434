// structure_test.cpp: block structure of small documents, through vellix_parse_document.
#include <gtest/gtest.h>

#include <string>

#include "block_helpers.h"

namespace {

using block_test::parse_outline;

// One row of a table: Markdown source and the outline its tree must give. In an outline, brackets
// hold a container's children, quotes hold a leaf's text with its newlines escaped, a star after
// ul marks a loose list, and ol carries its first number and delimiter, as in ol2).
struct outline_case {
  // Ends at its first NUL, having no length beside it, so input containing a NUL byte cannot be a
  // row here.
  const char *markdown;
  const char *expected;
};

// A mismatch does not stop the loop, so one run reports the failing rows together. They share a
// single source line, and the trace is what tells which Markdown failed.
void expect_outlines(const outline_case *cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    SCOPED_TRACE(testing::Message() << "markdown: " << block_test::quoted(cases[i].markdown));
    EXPECT_EQ(parse_outline(cases[i].markdown), cases[i].expected);
  }
}

// The argument must be the array itself: on a pointer, sizeof would give a wrong row count.
#define EXPECT_OUTLINES(table) expect_outlines(table, sizeof(table) / sizeof(table[0]))

// A line lacking its container's marker may still extend an open paragraph inside it. In "> a"
// then "---" the second line is a break, not an underline for the quoted text; four spaces before
// "b" make no code, since indented code cannot interrupt a paragraph.
TEST(BlockStructure, LazyContinuation) {
  static const outline_case cases[] = {
      {"> a\nb\n", "bq[p\"a\\nb\"]"},
      {"> a\n---\n", "bq[p\"a\"] hr"},
      {"> a\n    b\n", "bq[p\"a\\nb\"]"},
      {"- a\nb\n", "ul[li[p\"a\\nb\"]]"},
      {"> - a\nb\n", "bq[ul[li[p\"a\\nb\"]]]"},
      {"> > a\nb\n", "bq[bq[p\"a\\nb\"]]"},
      // Only paragraphs continue lazily.
      {">     code\nnot code\n", "bq[code\"code\\n\"] p\"not code\""},
      {"> ```\nb\n", "bq[code\"\"] p\"b\""},
      {"> # h\nb\n", "bq[h1\"h\"] p\"b\""},
      // A lazy line cannot start a block of its own on the paragraph's behalf.
      {"> a\n- b\n", "bq[p\"a\"] ul[li[p\"b\"]]"},
      {"> a\n\nb\n", "bq[p\"a\"] p\"b\""},
  };
  EXPECT_OUTLINES(cases);
}

// Tabs advance to the next multiple of four columns. In ">\t\tfoo" the first tab covers columns 1
// to 3 and the second 4 to 7, seven in all; the marker takes one and the code indent four, which
// leaves the two spaces expected before "foo".
TEST(BlockStructure, Tabs) {
  static const outline_case cases[] = {
      {"\tfoo\tbaz\t\tbim\n", "code\"foo\\tbaz\\t\\tbim\\n\""},
      {"  \tfoo\n", "code\"foo\\n\""},
      // The tab after '>' gives its one optional column; the rest stays content.
      {">\t\tfoo\n", "bq[code\"  foo\\n\"]"},
      {"-\t\tfoo\n", "ul[li[code\"  foo\\n\"]]"},
      {"-\tfoo\n", "ul[li[p\"foo\"]]"},
      {"- foo\n\n\tbar\n", "ul*[li[p\"foo\" p\"bar\"]]"},
      {" - foo\n   - bar\n\t - baz\n", "ul[li[p\"foo\" ul[li[p\"bar\" ul[li[p\"baz\"]]]]]]"},
      {"#\tFoo\n", "h1\"Foo\""},
      {"*\t*\t*\t\n", "hr"},
      {"    a\n\t\tb\n", "code\"a\\n\\tb\\n\""},
  };
  EXPECT_OUTLINES(cases);
}

// The marker's width plus the spaces after it sets the column that later lines must reach: "- foo"
// needs two, so " bar" falls outside. "10) a" needs four, which "    - b" just meets. Ordered
// markers stop at nine digits, and an empty item followed by a blank line takes no further
// content.
TEST(BlockStructure, ListMarkers) {
  static const outline_case cases[] = {
      {"- foo\n  bar\n", "ul[li[p\"foo\\nbar\"]]"},
      {"- foo\n\n  bar\n", "ul*[li[p\"foo\" p\"bar\"]]"},
      {"- foo\n\n bar\n", "ul[li[p\"foo\"]] p\"bar\""},
      // Five spaces after the marker: the item's text is indented code.
      {"-     code\n", "ul[li[code\"code\\n\"]]"},
      {"1.     code\n", "ol1.[li[code\"code\\n\"]]"},
      {"-    four\n      more\n", "ul[li[p\"four\\nmore\"]]"},
      // Interrupting a paragraph needs "1" and some text.
      {"a\n2. x\n", "p\"a\\n2. x\""},
      {"a\n1. x\n", "p\"a\" ol1.[li[p\"x\"]]"},
      {"a\n1.\n", "p\"a\\n1.\""},
      {"a\n*  \n", "p\"a\\n*\""},
      {"a\n* b\n", "p\"a\" ul[li[p\"b\"]]"},
      {"123456789. x\n", "ol123456789.[li[p\"x\"]]"},
      {"1234567890. x\n", "p\"1234567890. x\""},
      {"-a\n", "p\"-a\""},
      {"- a\n+ b\n", "ul[li[p\"a\"]] ul[li[p\"b\"]]"},
      {"1. a\n2) b\n", "ol1.[li[p\"a\"]] ol2)[li[p\"b\"]]"},
      {"3. a\n7. b\n", "ol3.[li[p\"a\"] li[p\"b\"]]"},
      {"0. a\n", "ol0.[li[p\"a\"]]"},
      {"-\n  foo\n", "ul[li[p\"foo\"]]"},
      {"-\n\n  foo\n", "ul[li[]] p\"foo\""},
      {"- a\n -  b\n", "ul[li[p\"a\"] li[p\"b\"]]"},
      {"- a\n    - b\n", "ul[li[p\"a\" ul[li[p\"b\"]]]]"},
      {"10) a\n    - b\n", "ol10)[li[p\"a\" ul[li[p\"b\"]]]]"},
      {"- - - a\n", "ul[li[ul[li[ul[li[p\"a\"]]]]]]"},
  };
  EXPECT_OUTLINES(cases);
}

// What counts is a blank line between items or between an item's direct children. After "- c" in
// the nested list, the blank line separates the outer items, so the star is on the outer list. A
// line holding just ">" is not blank to the list around the quote.
TEST(BlockStructure, ListTightness) {
  static const outline_case cases[] = {
      {"- a\n- b\n", "ul[li[p\"a\"] li[p\"b\"]]"},
      {"- a\n\n- b\n", "ul*[li[p\"a\"] li[p\"b\"]]"},
      {"- a\n\n\n- b\n", "ul*[li[p\"a\"] li[p\"b\"]]"},
      {"- a\n\n  b\n", "ul*[li[p\"a\" p\"b\"]]"},
      // Blank lines after the last item, or inside code, keep a list tight.
      {"- a\n- b\n\n", "ul[li[p\"a\"] li[p\"b\"]]"},
      {"- a\n- b\n\n\n\nc\n", "ul[li[p\"a\"] li[p\"b\"]] p\"c\""},
      {"- ```\n  a\n\n\n  ```\n- b\n", "ul[li[code\"a\\n\\n\\n\"] li[p\"b\"]]"},
      // A blank line inside a nested list loosens only that list.
      {"- a\n  - b\n\n    c\n- d\n", "ul[li[p\"a\" ul*[li[p\"b\" p\"c\"]]] li[p\"d\"]]"},
      {"- a\n  - b\n  - c\n\n- d\n", "ul*[li[p\"a\" ul[li[p\"b\"] li[p\"c\"]]] li[p\"d\"]]"},
      {"* a\n*\n\n* c\n", "ul*[li[p\"a\"] li[] li[p\"c\"]]"},
      {"- a\n  > b\n  >\n- c\n", "ul[li[p\"a\" bq[p\"b\"]] li[p\"c\"]]"},
  };
  EXPECT_OUTLINES(cases);
}

// The info string shows why one pass matters: unescaping before decoding would turn a\&amp; into
// a&, and decoding before unescaping would turn a&#92;* into a*.
TEST(BlockStructure, FencedCode) {
  const std::string open300(300, '`');
  // One backtick on either side of the kept limit: 254 is too short to close and stays in the code
  // text, while 255 closes a fence opened with 300. The paragraph "after" proves that the block
  // ended there.
  const std::string run254(254, '`');
  const std::string run255(255, '`');
  static const outline_case cases[] = {
      {"````\naaa\n```\n``````\n", "code\"aaa\\n```\\n\""},
      {"```\n", "code\"\""},
      {"``` js\nx\n```\n", "code(js)\"x\\n\""},
      {"~~~ foo\\_bar\n~~~\n", "code(foo_bar)\"\""},
      {"~~~ a&amp;b\n~~~\n", "code(a&b)\"\""},
      {"~~~  spaced info  \n~~~\n", "code(spaced info)\"\""},
      // Escapes and references in one pass: neither undoes the other.
      {"``` a\\&amp;\nx\n```\n", "code(a&amp;)\"x\\n\""},
      {"``` a&#92;*\nx\n```\n", "code(a\\*)\"x\\n\""},
      // The opening fence's indentation is taken from each content line.
      {"  ```\n   a\n  b\nc\n ```\n", "code\" a\\nb\\nc\\n\""},
      {"```\na\n    ```\n", "code\"a\\n    ```\\n\""},
      {"~~~\na\n```\n~~~~\n", "code\"a\\n```\\n\""},
      {"```\n\n  \n```\n", "code\"\\n  \\n\""},
      {"> ```\n> a\n\nb\n", "bq[code\"a\\n\"] p\"b\""},
      {"- ```\n  a\n- b\n", "ul[li[code\"a\\n\"] li[p\"b\"]]"},
      {"```\n``` x\n```\n", "code\"``` x\\n\""},
  };
  EXPECT_OUTLINES(cases);

  // Fence lengths are kept up to 255: a longer opening is closed by 255.
  EXPECT_EQ(parse_outline(open300 + "\nx\n" + run254 + "\n" + run255 + "\nafter\n"),
            "code\"x\\n" + run254 + "\\n\" p\"after\"");
}

// Blank lines inside the block lose up to four columns, so six spaces leave two and two spaces
// leave none. Blank lines at the end are dropped, but spaces ending a text line stay.
TEST(BlockStructure, IndentedCode) {
  static const outline_case cases[] = {
      {"    a\n\n\n", "code\"a\\n\""},
      {"    a\n  \n    b\n", "code\"a\\n\\nb\\n\""},
      {"    a\n      \n    b\n", "code\"a\\n  \\nb\\n\""},
      {"    a   \n\n", "code\"a   \\n\""},
      {"    a\nb\n", "code\"a\\n\" p\"b\""},
      {"a\n    b\n", "p\"a\\nb\""},
      {"    # foo\n", "code\"# foo\\n\""},
  };
  EXPECT_OUTLINES(cases);
}

// One to six # signs need a blank or the line's end after them, so "#5 bolt" is a paragraph. A
// closing run must follow a blank: "foo#" keeps its sign, and "### ###" has no text left.
TEST(BlockStructure, AtxHeadings) {
  static const outline_case cases[] = {
      {"# foo ##\n", "h1\"foo\""},
      {"# foo#\n", "h1\"foo#\""},
      {"### ###\n", "h3\"\""},
      {"#\n", "h1\"\""},
      {"# #\n", "h1\"\""},
      {"## foo ##   \n", "h2\"foo\""},
      {"###### six\n", "h6\"six\""},
      {"####### seven\n", "p\"####### seven\""},
      {"#5 bolt\n", "p\"#5 bolt\""},
      {"   # three\n", "h1\"three\""},
      {"foo\n# bar\nbaz\n", "p\"foo\" h1\"bar\" p\"baz\""},
      {"# a\n#b\n", "h1\"a\" p\"#b\""},
  };
  EXPECT_OUTLINES(cases);
}

// Definitions are taken off the paragraph before the underline is applied. With "[a]: /url" alone
// nothing remains to be a heading, and "===" becomes text; with "foo" after it, "foo" does. An
// outline of "" means that the definitions left no block behind.
TEST(BlockStructure, SetextAndReferenceDefinitions) {
  static const outline_case cases[] = {
      {"foo\n===\n", "h1\"foo\""},
      {"foo\nbar\n---\n", "h2\"foo\\nbar\""},
      {"foo\n= =\n", "p\"foo\\n= =\""},
      // The underline cannot take a paragraph made only of definitions.
      {"[a]: /url\n===\n", "p\"===\""},
      {"[a]: /url\nfoo\n===\n", "h1\"foo\""},
      {"[a]: /url\n", ""},
      {"[a]: /url\n\n[b]: /other\n", ""},
      {"> foo\n---\n", "bq[p\"foo\"] hr"},
      {"- foo\n---\n", "ul[li[p\"foo\"]] hr"},
      {"foo\n    ===\n", "p\"foo\\n===\""},
      {"    foo\n---\n", "code\"foo\\n\" hr"},
  };
  EXPECT_OUTLINES(cases);
}

// A break wins over a list marker where a line could be either: "- - -" opens no list, and "***"
// between two items splits them into two lists. After a real marker the rest of the line is judged
// afresh, so "- * * *" is an item holding a break.
TEST(BlockStructure, ThematicBreaks) {
  static const outline_case cases[] = {
      {"***\n", "hr"},
      {"- - -\n", "hr"},
      {"_  _  _\n", "hr"},
      {" ***\n", "hr"},
      {"* * * *\n", "hr"},
      {"**\n", "p\"**\""},
      {"--a\n", "p\"--a\""},
      {"_ _ _ a\n", "p\"_ _ _ a\""},
      {"    ***\n", "code\"***\\n\""},
      {"foo\n***\n", "p\"foo\" hr"},
      {"* a\n***\n* b\n", "ul[li[p\"a\"]] hr ul[li[p\"b\"]]"},
      {"- a\n- * * *\n", "ul[li[p\"a\"] li[hr]]"},
      {"***\n\nfoo\n", "hr p\"foo\""},
  };
  EXPECT_OUTLINES(cases);
}

// The opening decides the ending. <div> and <span> blocks stop before a blank line, while <!--,
// <pre> and <?php run through blank lines to their own terminator and keep the whole line it is
// on, as with the "y" after </pre>.
TEST(BlockStructure, HtmlBlocks) {
  static const outline_case cases[] = {
      {"a\n<div>\n", "p\"a\" html\"<div>\\n\""},
      // Kind 7 cannot interrupt a paragraph (the tag stays inline HTML).
      {"a\n<span>\n", "p\"a\\n<span>\""},
      {"<span>\na\n", "html\"<span>\\na\\n\""},
      {"<!-- a\n\nb -->\nc\n", "html\"<!-- a\\n\\nb -->\\n\" p\"c\""},
      {"<div>\na\n\nb\n", "html\"<div>\\na\\n\" p\"b\""},
      {"  <div>\n", "html\"  <div>\\n\""},
      {"> <div>\nb\n", "bq[html\"<div>\\n\"] p\"b\""},
      {"<pre>\n\nx</pre>y\nz\n", "html\"<pre>\\n\\nx</pre>y\\n\" p\"z\""},
      {"<?php\n?>\n", "html\"<?php\\n?>\\n\""},
  };
  EXPECT_OUTLINES(cases);
}

// CR LF counts as one ending and a lone CR as another, so "\r\r" makes a blank line but a single
// "\r\n" does not. Code text comes out with "\n" whichever ending the source had.
TEST(BlockStructure, LineEndingsAndNul) {
  static const outline_case cases[] = {
      {"", ""},
      {"a", "p\"a\""},
      {"a\r\nb\r\n\r\nc", "p\"a\\nb\" p\"c\""},
      {"a\rb\r\rc", "p\"a\\nb\" p\"c\""},
      {"# h\r    x\r", "h1\"h\" code\"x\\n\""},
  };
  EXPECT_OUTLINES(cases);
  // Built from single characters, so there is no terminator and sizeof is exactly the four input
  // bytes.
  const char nul[] = {'a', 0, 'b', '\n'};
  // The length is passed because a plain C string would stop after "a". NUL becomes U+FFFD, three
  // bytes in UTF-8; the expected literal is split so that "b" is not read as another hex digit of
  // \xBD.
  EXPECT_EQ(parse_outline(std::string(nul, sizeof nul)),
            "p\"a\xEF\xBF\xBD"
            "b\"");
}

}  // namespace
