// short_path_test.cpp: lines that only continue the open blocks, or start the next item, build
// the same tree as the full walk over the open blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "block/parser.h"
#include "block_helpers.h"
#include "examples.h"
#include "text.h"

namespace {

using vellix_test::repeat;

// Lines checked for UTF-8 always take the full walk, so on valid UTF-8 the
// checked parse is the walk's tree. The dump adds what items keep of their
// markers, which the public getters do not show but the CommonMark writer
// uses, and the blank-line flags the list tightness test read, which only
// a few nestings would show in the lists' tightness.
std::string dump(const std::string &md, int options) {
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
  std::string out = block_test::full_dump(doc);
  for (vellix_node *n = doc; n; n = block_test::preorder_next(doc, n)) {
    int type = vellix_node_get_type(n);
    if (n->flags & vellix::VELLIX_NODE_FLAG_LAST_LINE_BLANK)
      out += "blank " + std::to_string(type) + " at " +
             std::to_string(vellix_node_get_start_line(n)) + ":" +
             std::to_string(vellix_node_get_start_column(n)) + "\n";
    if (type != VELLIX_NODE_ITEM && type != VELLIX_NODE_LIST) continue;
    const vellix::vellix_list_data &l = vellix::attrs(n).list;
    out += std::to_string(type) + " offset=" + std::to_string(l.marker_offset) +
           " width=" + std::to_string(l.marker_width) + " start=" + std::to_string(l.list_start) +
           " bullet=" + std::to_string(l.bullet_char) + " delim=" + std::to_string(l.list_delim) +
           " task=" + std::to_string(l.task) + "\n";
  }
  vellix_node_free(doc);
  return out;
}

void expect_same_as_walk(const std::string &md) {
  for (int options : {0, static_cast<int>(VELLIX_OPT_GFM)}) {
    ASSERT_EQ(dump(md, options), dump(md, options | VELLIX_OPT_CHECK_UTF8))
        << "options " << options << " markdown " << block_test::quoted(md.c_str());
  }
}

const char *const documents[] = {
    // Item paragraphs, nested lists and quotes, with lazy lines between.
    "- a\n  b\n  c\nd\n  e\n- f\n",
    "- a\n  - b\n    c\n  d\n- e\n  - f\n    - g\n      h\n",
    "> a\n> b\nc\n>d\n>\tf\n",
    "> - a\n>   b\n> - c\n>   > d\n>   > e\n>   f\n",
    "1. a\n   b\n2. c\n3) d\n10. e\n    f\n",
    "- a\n    b\n      c\n\tf\n  \tg\n",
    " -  a\n    b\n -   c\n     d\n",
    "1. a\n2. b\n1234567890. c\n123456789. d\n",
    // Next items that are something else: other bullets and delimiters,
    // breaks, empty items, code after the marker, tabs, blocks after it.
    "- a\n+ b\n* c\n- d\n",
    "1. a\n1) b\n2. c\n",
    "- a\n- - -\n* b\n* * *\n- c\n",
    "- a\n-\n- \n-   \n- b\n",
    "- a\n-     code\n- b\n-\tc\n- \td\n",
    "- a\n- # h\n- > q\n- ```\n  x\n- [r]: /u\n- b\n\n[r]\n",
    "- a\n    - b\n   - c\n  - d\n - e\n",
    "- [ ] a\n- [x] b\n  - [ ] c\n- [r]: /u\n- [^1]: x\n",
    "- a\n- b\n\n- c\n- d\n",
    // Blank lines end paragraphs and headings; what follows in the same
    // item decides whether the list is loose, even when the paragraph held
    // only definitions and is gone.
    "- a\n\n  b\n- c\n",
    "- [x]: /u\n\n  b\n- c\n\n[x]\n",
    "- - [x]: /u\n\n    b\n  - c\n- d\n\n[x]\n",
    "- # h\n\n  b\n- c\n",
    "# h\n\na\n\n\n# i\n  \nb\n",
    "[^1]: [x]: /u\n\n    b\n\nr[^1] [x]\n",
    "> a\n\n> b\n>\n> c\n",
    // Headings, HTML and fences after blank lines, closed in every way.
    "# a #\n## b ##  \n### c\\#\n#### d #e\n##### #\n###### f\t#\t\n####### g\n#h\n#\n",
    "- a\n\n  # b ###\n  #\tc\n  # d\n\n  #\n- e\n",
    "<div>\n  a\n\tb\n\n<table x=1>\n- c\n</table>\n",
    "- <div>\n  a\n   b\n \tc\n  </div>\n\n  <!-- d\n  -->\n",
    "```\na\n```  \n~~~~\nb\n~~~\n~~~~~ \t\n```\n``` x\n  ```\n",
    "- ```\n  a\n   ```\n- ~~~\n  b\n ~~~\n- ```\n  c\n  ````\n",
    "- a\n\n\n  \n\t\n  b\n\n \n- c\n",
    "\n\n \na\n\n\n[^1]: b\n\n\n    c\n\nr[^1]\n",
    // Lists opening after blank lines and headings, nested and quoted.
    "# h\n- a\n\n - b\n\n7) c\n\n  012. d\n\n1234567890. e\n\n+  f\n*    g\n-     h\n",
    "- a\n\n  - b\n\n    1. c\n> x\n>\n> - y\n>\n>  2) z\n",
    "- a\n\n* b\n\n- - c\n\n* * *\n\n-\tx\n\n- # y\n",
    // Lines after a blank line that leave items: the next item, a list of
    // another kind, a paragraph or heading after the list, at every depth,
    // and the lines the walk keeps (code, breaks, quotes, empty items).
    "- a\n\n- b\n\n* c\n\nd\n\n# e\n",
    "- a\n\n`b`\n- c\n\n~d~\n- e\n\n<f\n- g\n\n``` `\n",
    "- a\n  - b\n\n  c\n\n  - d\n\n  1. e\n\n- f\n\n  ## g\n\nh\n",
    "1. a\n\n2) b\n\n3. c\n\n1234567890. d\n\n123456789) e\n",
    "- a\n  - b\n    - c\n\nd\n- e\n  + f\n\n  g\n",
    "- a\n\n    b\n- c\n\n     d\n- e\n\n- - -\n- f\n\n***\n",
    "- a\n\n> b\n- c\n\n-\n- d\n\n-\tx\n- e\n\n-     f\n- g\n\n#\n- h\n\n#x\n",
    "- a\n\n[r]: /u\n- b\n\n[^1]: c\n- d\n\n| x |\n\n[r] [^1]\n",
    " 1.  a\n\n   2.   b\n\n  \t- c\n\n\t- d\n",
    "- a\n\n- [ ] b\n\n* [x] c\n\n<div>\n",
    "a\n\n- b\n\n1) c\n\n> d\n>\n> - e\n>\n> f\n",
    // Fences and HTML blocks opening below containers, and HTML blocks that
    // end on a line: on the one that opens them, later, or never.
    "a\n\n```\nb\n```\n- c\n\n  ~~~ x ~\n  d\n  ~~~\n\n  ``` e`\n\n````` f\n",
    "- a\n\n  <!-- b -->\n  c\n\n  <!--\n  d\n\n  -->e\n  f\n\n<?x\n?>\n<!X\n>\n",
    "> <script>\n> a\n> </SCRIPT> b\n> c\n\n<![CDATA[\nd ]]>\n<pre x>e</pre>\n<style\n",
    "- a\n\n  <div>\n  b\n\n  <a href=\"u\">\n  c\n\n  <a\n\n  <x-y/>\n\n  </d>\n\t<p>\n",
    "-\t```\n  a\n\n- b\n\n \t```x\n\t ~~~\n\n1.  <!-- c\n    d -->\n\n    <!-- e --> -->\n",
    "<!-- a\n\n- b -->\n\n- c\n\n  <!-- d\n- e -->\n",
    // Blocks that interrupt a paragraph, and items and blocks that end a
    // paragraph's items at an outer level, or are lazy lines of it.
    "a\n# b\nc\n```\nd\n```\ne\n<div>\nf\n\ng\n<a>\nh\n- i\nj\n1. k\nl\n2. m\n",
    "- a\n  b\n  ## c\n  d\n  ~~~\n  e\n  ~~~\n  f\n  <!-- g -->\n  h\n  * i\n  j\n  1) k\n",
    "1. a\n   - b\n     1. c\n2. d\n   - e\n3. f\n- g\n  + h\n    * i\n  + j\n# k\n",
    "- a\n  - b\n```\nc\n```\n- d\n  - e\n<div>\n",
    // Lazy lines under deep lists, then what ends them: the lines the walk
    // takes, and those that leave the lists, below a footnote definition too.
    "- - - a\nb\n  c\nb\n\n\nd\n- - - a\nb\n\n  - e\n    f\ng\n\n<b\n",
    "[^1]: - - a\nb\n\n- c\n\nr[^1]\n",
    "- f\n  - g\n<a>\n- h\n  - i\n    j\n2) k\n- l\n  - m\n<!-- n\n-->\n",
    "- a\n  - b\n<!-- c\n-->\n- d\n  - e\n# \n- f\n  - g\n  #h\n> - i\n>   - j\n> - k\n",
    "a\n#\nb\n``` `\nc\n<a>\nd\n2. e\nf\n-\ng\n-   \nh\n* * *\ni\n- - -\n",
    // Fenced code under containers, indented fences and tabs in the offset.
    "- ```\n  a\n   b\n \tc\n\td\n  ```\n- x\n",
    "  ```\n   a\n\tb\n  \tc\n  ```\n",
    "> ```\n> a\n>\tb\n>  ```\n",
    "- > ```\n  > a\n  >  b\n  > ```\n",
    "1. ~~~\n   a\n   ~~\n   ~~~\n",
    "- ```\n  a\n  ````\n  ```\n",
    // Lines that start blocks in a paragraph, or only look as if they might.
    "- a\n  ===\n- b\n  ---\n- c\n  | x |\n",
    "a\n    b\n  - c\n  1. d\n  2. e\n",
    "| a | b |\n| - | - |\n| c | d |\n",
    "- | a |\n  | - |\n  | b |\n",
    "[^1]: a\n    b\n  c\n\nx[^1]\n",
    "- a\n  [^1]: b\n- c\n\nx[^1]\n",
    // Lines blank after some of a chain's quote markers: the walk stops at
    // the container above the first quote that fails, or above the leaf.
    "> a\n>\n> b\n\nc\n> d\n\n>\n> e\n>  \t\n",
    "> a\n> - b\n>\n> - c\n>   d\n>\n>   e\n>  \n> -\n>\n",
    "> > a\n>\n> > b\n> >\n> > c\n\n> > > d\n> >\n>\n",
    "- > a\n  >\n  > b\n\n  > c\n>\n- > d\n \n- e\n",
    "> # a\n>\n> ## b ##\n\n> - # c\n>\n> - d\n>   > e\n>\n",
    "> ```\n> a\n>\n> ```\n>\n> <div>\n>\n> f\n",
    "[^1]: > a\n    >\n    > b\n\n    c\n\nx[^1]\n",
    "1. > a\n   > - b\n   >\n   >   c\n  >\n2. > d\n>\t\n",
    // Quotes opening with a paragraph, and the quote openers the walk keeps.
    "a\n\n> b\n\n>c\n\n >\td\n\n   >  e\n\n    > f\n\n> > g\n> >\n>\n> > h\n",
    "> a\n>\n>     b\n\n>\n\n> - c\n\n> # d\n\n>\t\te\n\n> <div>\n\n> <x\n",
    "- a\n\n  > b\n  c\n- > d\n\n  >  e\n\n[^1]: x\n\n    > f\n\ny[^1]\n",
    "> a\n\n> [r]: /u\n\n> 1. b\n\n> | c |\n> | - |\n\n> ```\n> d\n\n[r]\n",
    // Indented code opening and going on under containers, with tabs that
    // give part of their columns, blank lines and lines that end it.
    "    a\n      b\n\tc\n  \td\n \t e\n\n    f\n  \n\t\n    g\nh\n",
    "- a\n\n      b\n   \t c\n\t\td\n\n      e\n  f\n-     g\n      h\n",
    "> a\n>\n>     b\n>\tc\n>  \td\n>\n>     e\n> f\n\n>      g\n    h\n",
    "1. a\n\n\tb\n\t c\n   \td\n\n[^1]: x\n\n        y\n\t\tz\n\nr[^1]\n",
    "- a\n  - b\n\n        c\n       d\n      e\n    f\n",
    "- a\n\n      b\n\n       \n  \t  \n\t\t\n     \n      c\n",
    "- - d\n\n        e\n   \t\n\n      f\n",
    "    a\n\n        \n     \t\n\t \n    b\n\n[^1]: x\n\n        y\n\n\t\t\n        z\n\nr[^1]\n",
    // Setext headings ended by a blank line, which is where the walk ends them.
    "a\n===\n\nb\n---\n  \t\n- c\n  ==\n\n  d\n  -\n\n> e\n> =\n>\n[^1]: f\n    ===\n\nr[^1]\n",
    // Thematic breaks below containers: the blank lines they take into
    // their end, and every kind of line that closes them.
    "a\n\n***\n\n\n## h\n***\n---\n___\n* * *x\n- - -\n\n    b\n\n***\n```\nc\n```\n***\n> d\n***\n"
    "<div>\n\n***\n===\n***\n- e\n***\n1. f\n***\n\t***\n_\t_ _\n",
    "- a\n\n  ***\n\n- b\n  ***\n  c\n- d\n\n  * * *\n  - e\n  ___\n\n\n  # f\n\n> ***\n> g\n"
    "h\n> ***\n\n[^1]: ***\n\n    i\n\nr[^1]\n",
    // HTML blocks that a blank line ends, and paragraph lines that start
    // with the byte of a fence or an HTML block but open neither.
    "<div>\na\n\n<x-y>\nb\n\n- <div>\n  c\n\n  d\n- <p>\n\n  e\n\n> <div>\n>\n> f\n",
    "a\n<b>c</b>\n``d``\n~e\n``` `\n<x-y>\n<!-- f -->\ng\n\n- h\n  <i>j</i>\n  `k`\n\n> l\n> <m>\n",
    // Fenced code in the document, its lines taken as they are unless they
    // start with the fence's byte or a blank.
    "```\na\n`b\n``\n ```x\n\tc\nd ```\n```\n  ```\n  e\n f\ng\n  ```\n~~~\n`\n~~\n~~~~\nh\n",
    // Prose lines that grow a paragraph where it lies, after lines ended
    // in every way.
    "a\r\nb\rc\nd\n\ne\r\n\r\nf\ng  \nh\\\ni\n",
    // Quotes in quotes opening on one line.
    "a\n\n> > b\n\n>>c\n\n > >  > d\n\n> >     e\n\n> > >\n\n> > - f\n\n>\t>\tg\n\n> >    > h\n",
    "- a\n\n  > > b\n  > > c\n  >\n  > > > d\n> x\n>\n> > > y\n> > ```\n",
};

TEST(ShortPath, SameTreeAsTheWalk) {
  for (const char *doc : documents) expect_same_as_walk(doc);
}

// Each example as it is, as the content of a list item and of a quote.
TEST(ShortPath, ConformanceExamplesInContainers) {
  for (const auto &ex : vellix_test::conformance_examples()) {
    SCOPED_TRACE(testing::Message() << "example " << ex.number);
    std::string item = "- ", quoted = "> ", ordered = "1. ";
    for (size_t i = 0; i < ex.markdown.size(); i++) {
      char c = ex.markdown[i];
      item += c;
      quoted += c;
      ordered += c;
      if (c == '\n' && i + 1 < ex.markdown.size()) {
        item += "  ";
        quoted += "> ";
        ordered += "   ";
      }
    }
    expect_same_as_walk(ex.markdown);
    expect_same_as_walk(item + "- next\n");
    expect_same_as_walk(quoted);
    expect_same_as_walk(ordered + "2. next\n");
  }
}

// Random documents of container markers, item text, fences and tabs.
TEST(ShortPath, SameTreeOnRandomDocuments) {
  static const char *const pieces[] = {
      "- ",    "* ",      "1. ",    "2) ", "> ",    ">",    "  ",  "   ",  "    ",
      "\t",    " \t",     "```",    "~~~", "a",     "b c",  "# h", "***",  "-",
      "- - -", "[x]: /u", "[^1]: ", "===", "| a |", "[ ] ", "",    "10. ", "+ ",
  };
  std::mt19937 rng(4242);
  std::uniform_int_distribution<size_t> piece(0, sizeof pieces / sizeof pieces[0] - 1);
  std::uniform_int_distribution<int> count(0, 5);
  for (int round = 0; round < 3000; round++) {
    std::string doc;
    for (int line = 0; line < 14; line++) {
      for (int k = count(rng); k > 0; k--) doc += pieces[piece(rng)];
      doc += (round & 1) ? "x\n" : "\n";
    }
    expect_same_as_walk(doc);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Deep lists and quotes: the chain's summary is what the lines use.
TEST(ShortPath, DeepChains) {
  expect_same_as_walk(repeat("- ", 200) + "a\n" + repeat("  ", 200) + "b\n" + "c\n" +
                      repeat("  ", 199) + "- d\n" + repeat("  ", 199) + "- e\n");
  expect_same_as_walk(repeat("> ", 20) + "a\n" + repeat("> ", 20) + "b\n" + repeat("> ", 19) +
                      "c\n" + repeat(">", 20) + "d\n");
  expect_same_as_walk(repeat("> - ", 6) + "a\n" + repeat(">   ", 6) + "b\n" + repeat(">   ", 5) +
                      "> - c\n");
}

}  // namespace
