// commonmark_roundtrip_test.cpp: written-out Markdown reads back as the same document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "examples.h"
#include "roundtrip.h"
#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::commonmark_of;
using vellix_test::conformance_examples;
using vellix_test::example;
using vellix_test::html_of;
using vellix_test::read_file;
using vellix_test::reads_back_the_same;
using vellix_test::reflowed_html_of;

// One line of the list of expected failures. The kind decides which weaker check the example must
// still pass; the reason is for people to read.
struct known_failure {
  std::string kind;  // how far the example must still hold
  std::string reason;
};

// Examples that do not survive the trip, keyed by "number/width", from the
// data file "roundtrip_known_failures.txt": lines "number width kind reason".
std::map<std::string, known_failure> known_failures() {
  std::map<std::string, known_failure> known;
  // The path is joined by the compiler, so the macro must expand to a string literal.
  FILE *f = fopen(VELLIX_TEST_DATA "/roundtrip_known_failures.txt", "r");
  // A list that cannot be opened counts as empty, which makes the test stricter: every example
  // then has to hold exactly.
  if (!f) return known;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    // The offset is set by the %n at the end of the format, so it may be read only after all three
    // fields have matched.
    int number, width, used;
    // Room for the 31 characters that %31s admits and the closing NUL.
    char kind[32];
    // Comment lines are skipped first; blank or malformed lines then fail the count. %n is not
    // counted by sscanf, hence 3 and not 4. For a line "42 40 reflow some words" the offset is 13,
    // just past the space after the kind, so the reason starts at "some".
    if (line[0] == '#' || sscanf(line, "%d %d %31s %n", &number, &width, kind, &used) != 3)
      continue;
    std::string reason = line + used;
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    // The width is part of the key because an example may hold at one width and fail at another. A
    // second line with the same number and width replaces the first.
    known[std::to_string(number) + "/" + std::to_string(width)] = {kind, reason};
  }
  fclose(f);
  return known;
}

// What a listed example must still satisfy, so that the list cannot hide a
// new fault of another kind.
bool holds_as_far_as_listed(const known_failure &k, const std::string &markdown,
                            const std::string &written) {
  // Only the kind "reflow" excuses a failure, and only when both texts agree once the places of
  // soft breaks are left out. An entry with any other kind, a misspelt one included, still fails
  // the test.
  return k.kind == "reflow" &&
         reflowed_html_of(written, false) == reflowed_html_of(markdown, false);
}

// The list is enforced in both directions: an example that fails must be listed and satisfy its
// kind, and one that holds must not be listed. A change to the writer can therefore neither break
// an example quietly nor leave a stale entry behind.
TEST(CommonmarkRoundTrip, ConformanceExamplesReadBackTheSame) {
  const auto &examples = conformance_examples();
  // Stops the test if examples are missing, since the loops below would pass over an empty or
  // shortened set without a failure.
  ASSERT_EQ(examples.size(), 652u);
  auto known = known_failures();
  // The comparison below is exact at both widths, so an example whose soft breaks move when
  // wrapped at 40 belongs in the list under "reflow", although its meaning is kept.
  for (int width : {0, 40}) {
    int held = 0;
    for (const example &ex : examples) {
      std::string key = std::to_string(ex.number) + "/" + std::to_string(width);
      std::string expected = html_of(ex.markdown);
      std::string written = commonmark_of(ex.markdown, width);
      std::string got = html_of(written);
      // Looked up with count, as indexing the map with an unknown key would add an empty entry.
      bool listed = known.count(key) > 0;
      if (got == expected) {
        held++;
        // A listed example that now holds is a failure too, so that the entry is removed and a
        // later relapse is noticed.
        EXPECT_FALSE(listed) << "example " << ex.number << " at width " << width
                             << " now holds; remove it from roundtrip_known_failures.txt";
      } else {
        // The left operand guards the map access: only a key known to be listed is used as an
        // index, here and in the message.
        EXPECT_TRUE(listed && holds_as_far_as_listed(known[key], ex.markdown, written))
            << "example " << ex.number << " at width " << width
            << (listed ? " (listed as " + known[key].kind + ")" : "") << "\nmarkdown:\n"
            << ex.markdown << "\nwritten:\n"
            << written << "\nexpected:\n"
            << expected << "\ngot:\n"
            << got;
      }
    }
    // The totals are printed for information and decide nothing; listed examples that fail are not
    // among those counted as held.
    printf("round trip at width %d: %d of %zu conformance examples hold\n", width, held,
           examples.size());
  }
}

// Wrapping must never move something to the start of a line where it would
// be read as the start of a block: a list marker, a setext underline, a code
// fence, a heading, a quote or an HTML block. Every hazard is tried at every
// break position, at top level, in a quote and in a list item.
TEST(CommonmarkRoundTrip, WrappingNeverStartsABlock) {
  // Four sorts of text: bare markers, code spans whose content begins with a marker, a dash given
  // as an escape or as a reference (45 is its code), and emphasis or a link whose text begins with
  // one. The ordered markers use the number 1 because a list that starts with another number
  // cannot interrupt a paragraph.
  const char *hazards[] = {
      "-",     "+",     "*",       "=",      "--",    "---",   "==",      "~~~",        "```",
      "#",     ">",     "1.",      "1)",     "- - -", "* * *", "<div>",   "<!-- c -->", "`- x`",
      "`# x`", "`> x`", "`~~~ x`", "`1. x`", "`=`",   "\\-",   "&#45; x", "*- x*",      "[- x](u)"};
  const char *containers[] = {"", "> ", "- "};
  for (const char *container : containers) {
    for (const char *hazard : hazards) {
      // The hazard appears once in the middle and once at the end, since some dangers need a line
      // to themselves: "--" alone under "aa bbb" would turn the words above into a heading.
      std::string md = std::string(container) + "aa bbb " + hazard + " cc d " + hazard + "\n";
      // Computed from the source and not from any written text, so all widths are held against the
      // same reading.
      std::string expected = reflowed_html_of(md, false);
      // The sweep moves the break through the line. "aa bbb - cc d -" is 15 characters long, so at
      // top level a width of 13 or 14 has room for all but the last dash, which would then fall to
      // a line of its own, and widths from 15 up fit the whole line.
      for (int width = 1; width <= 24; width++) {
        std::string written = commonmark_of(md, width);
        // Soft breaks are meant to differ from the source here, so the comparison leaves out where
        // they fall; a block started by accident still shows.
        EXPECT_EQ(reflowed_html_of(written, false), expected)
            << "width " << width << "\nmarkdown:\n"
            << md << "written:\n"
            << written;
      }
    }
  }
}

// A long real document reads back the same at every width, up to where
// its soft line breaks fall, and writing what was written changes nothing.
TEST(CommonmarkRoundTrip, LongDocumentAtEveryWidth) {
  std::string guide = read_file(VELLIX_TEST_DATA "/roundtrip_guide.md");
  // A guide that is missing or cut short would make the checks below pass with little or nothing
  // to compare.
  ASSERT_GT(guide.size(), 5000u);
  std::string expected = reflowed_html_of(guide, false);
  for (int width : {0, 8, 20, 40, 72}) {
    std::string written = commonmark_of(guide, width);
    // Two separate properties: this one compares meaning with the source, the next compares text
    // with text. Either can fail alone, for instance when a second writing changes a spelling but
    // not the document.
    EXPECT_EQ(reflowed_html_of(written, false), expected) << "width " << width;
    // The second writing must use the same width, as another width would move the breaks by
    // design.
    EXPECT_EQ(commonmark_of(written, width), written) << "width " << width;
  }
}

// Compares only the first writing with the second, so examples on the list of known failures get
// no exemption: even where the first trip changes the document, its result must be stable from
// then on.
TEST(CommonmarkRoundTrip, WritingIsAFixedPoint) {
  for (const example &ex : conformance_examples()) {
    for (int width : {0, 40}) {
      std::string written = commonmark_of(ex.markdown, width);
      EXPECT_EQ(commonmark_of(written, width), written)
          << "example " << ex.number << " at width " << width;
    }
  }
}

// Documents of pieces of the conformance examples, some nested in quotes
// and items, meet far more neighbours than the examples alone: every one
// must read back the same, exactly at width 0 and up to where soft breaks
// fall at the others. The seeds are fixed, so a failure names its document.
TEST(CommonmarkRoundTrip, RandomDocumentsReadBackTheSame) {
  // Only the Markdown of each example is taken; the random documents are judged against their own
  // reading, not against the examples' expected HTML.
  std::vector<std::string> pieces;
  for (const example &ex : conformance_examples()) pieces.push_back(ex.markdown);
  ASSERT_FALSE(pieces.empty());
  for (uint64_t seed = 1; seed <= 1000; seed++) {
    // A new source for each seed makes every document independent of those before it, so a failing
    // seed can be replayed alone.
    vellix_test::random_source rnd(seed);
    std::string md = vellix_test::random_document(pieces, rnd);
    // All widths use the one document built above. The text streamed after the check, including
    // another call of the writer, is evaluated only when the check fails, so passing runs do not
    // pay for it.
    for (int width : {0, 20, 72})
      EXPECT_TRUE(reads_back_the_same(md, width))
          << "seed " << seed << " at width " << width << "\nmarkdown:\n"
          << md << "written:\n"
          << commonmark_of(md, width);
  }
}

// Under soft-to-hard a line end alone is a hard break, but an empty line is
// a paragraph break.
TEST(CommonmarkRoundTrip, HardBreaksAloneUnderSoftToHard) {
  // In source form this is "a\", "\", "b" on three lines: two hard breaks in a row with nothing
  // between them.
  const std::string md = "a\\\n\\\nb\n";
  const int options = VELLIX_OPT_SOFT_TO_HARD;
  std::string written = commonmark_of(md, 0, options);
  // The first break needs only a line end. The second would leave an empty line if written the
  // same way and split the paragraph, so it keeps its backslash.
  EXPECT_EQ(written, "a\n\\\nb\n");
  // Both sides need the option: without it the bare line end after "a" would be read as a soft
  // break and the HTML would differ.
  EXPECT_EQ(html_of(written, options), html_of(md, options));
}

// The project's own Markdown, real documents that are kept in the tree.
TEST(CommonmarkRoundTrip, ProjectDocumentsReadBackTheSame) {
  // Each path begins with a slash because it is appended to the source directory as it stands.
  for (const char *path : {"/README.md", "/doc/vellix.1.md", "/doc/vellix.3.md",
                           "/tests/data/README.md", "/tests/data/roundtrip_guide.md"}) {
    std::string md = read_file(std::string(VELLIX_SOURCE_DIR) + path);
    if (md.empty()) continue;  // a document the project no longer has
    for (int width : {0, 20, 72})
      EXPECT_TRUE(reads_back_the_same(md, width)) << path << " at width " << width;
  }
}

// The writer puts U+FFFD for bytes that are not UTF-8, where HTML passes
// them through: the check judges the document as written, so such bytes are
// no false alarm, in every string a node holds.
TEST(CommonmarkRoundTrip, IllFormedBytesAreJudgedAsWritten) {
  // The bad bytes are put in turn into paragraph text, a heading, an indented code block, a
  // fence's info string, a destination with its title, and a code span. They differ in kind as
  // well: among them are an overlong form (C0 AF), an encoded surrogate (ED A0 80), a stray
  // continuation byte (80) and a sequence cut short (E2 82).
  const char *const documents[] = {
      "caf\xE9 au lait\n",   "# h\xC0\xAF\n",           "    co\xED\xA0\x80 de\n",
      "``` i\xF5\nx\n```\n", "[a](/u\x80 \"t\xFF\")\n", "`c\xE2\x82`\n",
  };
  for (const char *md : documents) {
    std::string written = commonmark_of(md, 0);
    // Shows that the plain HTML of source and written text really differs, so the check below
    // passes because it judges the document as written and not because there was nothing to tell
    // apart.
    EXPECT_NE(html_of(written), html_of(md)) << md;
    for (int width : {0, 20}) EXPECT_TRUE(reads_back_the_same(md, width)) << md << " at " << width;
  }
}

// Documents the writer once changed in meaning, each with the form it now
// writes at width 0; every one must also read back the same when wrapped.
TEST(CommonmarkRoundTrip, MendedFormsReadBackTheSame) {
  struct mended {
    // There is no options field: the rows cover plain Markdown, and the calls below pass no
    // options.
    const char *what, *markdown, *written;
  };
  // Some spellings follow from block rules. A marker has at most nine digits, so the item after
  // 999999999 repeats that number. Three dashes alone on a line would be a thematic break, so the
  // third marker in "-   -   * " is a star. "[//]: #" is a definition that renders as nothing: in
  // "[//]: #\n<a>" it begins a paragraph, which a lone tag cannot interrupt, so the tag stays
  // inline HTML. Under a blank line it keeps a list of one item loose.
  const mended cases[] = {
      {"emphasis alone in strong emphasis", "**_x_**\n", "**_x_**\n"},
      {"emphasis three deep", "*_*x*_*\n", "*_*x*_*\n"},
      {"emphasis right after emphasis", "_o_*_*\n", "*o*_\\__\n"},
      {"block HTML after a soft break", "a\n    <div>\n", "a\n    <div>\n"},
      {"hard break alone on its line", "a\n\\\nb\n", "a\n\\\nb\n"},
      {"hard break after a space", "g \\\nt\n", "g&#32;  \nt\n"},
      {"item numbers past nine digits", "999999999. a\n999999999. b\n",
       "999999999. a\n999999999. b\n"},
      {"code span holding a run of 32 backticks", "`` ` ```````````````````````````````` ``\n",
       "`` ` ```````````````````````````````` ``\n"},
      {"tilde fence around tildes", "~~~~ `\n~~~\n~~~~\n", "~~~~ `\n~~~\n~~~~\n"},
      {"HTML first in an ordered item", "1. <!-- c -->\n", "1. \n   <!-- c -->\n"},
      {"unclosed raw HTML ending an item", "- <style\n]\n", "  - \n    <style\n\\]\n"},
      {"unclosed raw HTML ending a quote", "> <style\n>\n", "> \n> \n> <style\n> \n"},
      {"thematic break under a paragraph in a tight item", "- r\n  ***\n", "  - r\n    *****\n"},
      {"space at a line start", "- [o]: /u\n f\n", "  - &#32;f\n"},
      {"space at a paragraph end", "a&#32;\n", "a&#32;\n"},
      {"indented lazy line in raw HTML", "> <o\n r>\n", "> <o\n r>\n"},
      {"loose list of one item", "* a\n\n  [f]: /u\n- b\n", "  - a\n    \n    [//]: #\n  * b\n"},
      {"block after an empty last item", "- - \n\n  o\n", "  -   - \n      \n      o\n"},
      {"paragraph after a quote in a tight item", "2) >r\n   >\n   b\n", "2)  > r\n    >\n    b\n"},
      {"tag alone on a paragraph's first line", "[f]: /u\n<a>\n", "[//]: #\n<a>\n"},
      {"markers that would read as a thematic break", "9.\n- - - <div>\n",
       "9.  \n\n  -   -   * \n            <div>\n"},
      {"run of spaces in text", "a  b\n", "a  b\n"},
      {"escapes and references in an info string", "``` a\\\\\\\\b&amp;amp;\n```\n",
       "``` a\\\\\\b\\&amp;\n```\n"},
      {"references in a destination and a title", "[a](/u&amp;amp;x \"t&amp;amp;\")\n",
       "[a](/u\\&amp;x \"t\\&amp;\")\n"},
      {"emphasis first in emphasis, before a letter", "***fo*o*\n", "\\*_*fo*o_\n"},
      {"strong emphasis two deep in emphasis two deep, before a star", "*'*****(**<*****\n",
       "*'*****(**\\<*****\n"},
      {"emphasis two deep in emphasis two deep, with a star left over", "**.**a*#**(**\n",
       "**.**a*\\#**(**\n"},
      {"emphasis three deep after underscores left over", "___*_a*_@_\n", "___*\\_a*_@_\n"},
      {"byte order mark beginning the text",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a\n",
       "&#65279;a\n"},
      {"empty title", "[a](/u \"\")\n", "[a](/u \"\")\n"},
      {"HTML first in an item under a paragraph", "* foo\n  * <!A b\n", "  - foo\n      - <!A b\n"},
      {"paragraph after unclosed HTML in a quote", "> <!--foo\n\nr\n", "> \n> \n> <!--foo\n\nr\n"},
      {"quote after a quote ending in unclosed HTML", "> <pre>\n\n> b\n",
       "> \n> \n> <pre>\n\n> b\n"},
      {"block in an outer quote after unclosed HTML in an inner one", ">>> <pre>\n>> b\n",
       "> > > \n> > > \n> > > <pre>\n> > \n> > b\n"},
      {"raw HTML line that could begin a block", "a <b\n    > c\n", "a <b\n    > c\n"},
      {"spaces after a tag first in a paragraph", "<a href=x>  b c\n", "<a href=x>  b c\n"},
      {"symbol before an opener, from a reference", "&#x1F600;*---*\n", "&#128512;*---*\n"},
      {"symbol after a closer, from a reference", "*-x-*&#x1F600;\n", "*-x-*&#128512;\n"},
      {"no-break spaces inside delimiters", "*&nbsp;x&nbsp;*\n", "*&#160;x&#160;*\n"},
      {"opener that could close emphasis open around it", "***a** ***a*b* **a*b*\n",
       "_**a** ***a*b* \\*\\*a*b_\n"},
      {"emphasis right after emphasis that needs \"*\"", "_a_*-b*f\n", "_a_*-b*f\n"},
      {"hard break first in emphasis", ".*\\\nb.*\n", ".*\\\nb.*\n"},
      {"block HTML first in a paragraph", "[a]: /u\n    <div>b\n", "[//]: #\n    <div>b\n"},
      {"line ends in an info string", "``` a&#10;b&#13;c\nx\n```\n", "``` a&#10;b&#13;c\nx\n```\n"},
      {"heading with a break after unclosed HTML in an item", "- <pre>\nb\\\nc\n-\n",
       "  - \n    <pre>\nb  \nc\n---\n"},
      {"emphasis first in a paragraph after a word", "x\n\n_d*a*able_\n", "x\n\n_d*a*able_\n"},
      {"emphasis opening inside a word two deep", "_a _b c*d*_ e_\n", "_a _b c*d*_ e_\n"},
      {"loose list whose blank line follows a thematic break", "0)\n\n0) ---\n0) d\n",
       "0)  \n\n1) \n   \n   -----\n\n2)  d\n"},
      {"loose list whose first item ends in a thematic break",
       "1. ***\n\n2. b\n\n   [c]: /u\n- x\n",
       "1. \n   \n   -----\n   \n   [//]: #\n\n2.  b\n\n  - x\n"},
      {"loose list whose first item ends in a list ending in a thematic break",
       "- - a\n\n    ***\n- b\n\n  [c]: /u\n1. x\n",
       "  -   - a\n        \n        -----\n    \n      [//]: #\n\n  - b\n\n1.  x\n"},
      {"indented raw HTML line in an item, as far in as the usual marker's content",
       "   - <a\n\t>\n", "  -  <a\n\t>\n"},
      {"indented raw HTML line in an item numbered past nine", "10.  a <b\n    c>\n",
       "10.  a <b\n    c>\n"},
      {"empty first item under a paragraph in a tight item", "- a\n  1. [x]: /u\n  2. b\n",
       "  - a\n    1.  [//]: #\n    2.  b\n"},
      {"bullet markers three deep after an ordered marker", "1. - - *\n", "1.    -   -   * \n"},
      {"indented raw HTML line in an item opening an ordered list", " 10. 0. <s\n    >\n",
       "10.  0.  <s\n    >\n"},
      {"raw HTML line after a tab in an item opening an ordered list", "1. 1.\t<a f=\"\n   \t\">\n",
       "1.   1.  <a f=\"\n\t\">\n"},
      {"indented raw HTML line in a quote first in an item", "* ><o\n      >\n",
       "  -  > <o\n    >\n"},
      {"letter from a reference before emphasis in emphasis", "*a&eacute;*\x02*r*\x05\n",
       "*a&#233;*\x02*r*\x05\n"},
      {"letter alone before emphasis in emphasis", "*&eacute;*b*r*\n", "_\xC3\xA9*b*r_\n"},
      {"spaces alone after a tag first in a paragraph", "<a>  `c`\n", "<a>  `c`\n"},
      {"raw HTML running to the end of an item in a loose list", "-\n\n- <!A\n  b\n- f\n",
       "  - \n\n  - \n    \n    <!A\n    b\n  - f\n"},
      {"closer after punctuation, before a letter", "*(a)*&#98;\n", "*(a)*&#98;\n"},
      {"opener after a letter, before punctuation", "x&#97;*(b)*\n", "x&#97;*(b)*\n"},
      {"emphasis first in emphasis three deep, between punctuation", "***(*(*(*\n", "***(*(*(*\n"},
      {"emphasis first in emphasis three deep, each with text after it", "***(*(5*5*\n",
       "***(*(5*5*\n"},
      {"emphasis first in emphasis four deep", "****(*(*(*(*\n", "****(*(*(*(*\n"},
      {"emphasis inside a word inside \"*\" emphasis", "**c*h*h*?*\n", "_*&#99;*h*h*?_\n"},
      {"emphasis between the delimiters of emphasis and of emphasis after it", "**f*_)_*\n",
       "**f*_)_*\n"},
      {"emphasis last in emphasis opened inside a word", "**f*\xC3\xA9<*r***\n",
       "\\*_f*\xC3\xA9\\<_r_*_\n"},
      {"emphasis first in emphasis that a letter follows", "***a*b*c\n", "\\**_a_&#98;*&#99;\n"},
      {"strong emphasis last in emphasis opened after a letter", "x*o**o***\n", "x*o**o***\n"},
      {"emphasis last in strong emphasis opened after a letter", "r**o*x***\n", "r**o*x***\n"},
      {"tag alone on a first line before tabs the parser took off",
       "[a]: b\n</script>\t\t\n</script>\t6\n", "[//]: #\n</script>\n</script>&#9;6\n"},
      {"indented HTML after an ordered item whose block starts below its marker",
       "  1) <?- x>\n\n   <div>\n-\n", "1) \n   <?- x>\n   \n[//]: #\n   <div>\n-\n"},
      {"tab kept before emphasis after a space", "a \t*b*\n", "a \t*b*\n"},
      {"vertical tab first in emphasis before a space", "a *\x0b b*\n", "a *\x0b b*\n"},
      {"thematic break first in an item under a paragraph in a tight item", "- a\n  1) ---\n",
       "  - a\n    1)  *****\n"},
      {"item after raw HTML running to the end of quotes in an item",
       "> - > > <?\n>  - b\n>  - c\n", ">   - > > \n>     > > \n>     > > <?\n>   - b\n>   - c\n"},
      {"tag first in a heading written as underlined text", "<a href=\"x\"> b\\\nc\n---\n",
       "<a href=\"x\"> b  \nc\n---\n"},
      {"block tag after raw HTML written lazily", "- a\n  - b <?-\n f\n?>-g <!-- c -->\n",
       "  - a\n      - b <?-\n f\n?>-g <!-- c -->\n"},
      {"address autolink that would begin raw HTML", "x <!--a@b.c>\n",
       "x [\\!--a@b.c](mailto:!--a@b.c)\n"},
      {"autolink of the mailto scheme inside a link", "[a <mailto:b@c.d>](u)\n",
       "[a <mailto:b@c.d>](u)\n"},
      {"tab beginning raw HTML after an empty item in an item", "2) *\n   \t<div\n",
       "2) \n     - \n   \t<div\n"},
      {"indented raw HTML after a list opening an item", "- \n   - a\n    <div>\n",
       "  - \n      - a\n      <div>\n"},
      {"tab beginning raw HTML in an item", "- a\n  \t<div>\n", "   - a\n     \t<div>\n"},
      {"tab and space beginning raw HTML first in an item", "- \n  \t <div>\n",
       " - \n   \t <div>\n"},
      {"tab beginning raw HTML in an ordered item", "1. a\n   \t<div>\n", " 1.  a\n     \t<div>\n"},
      {"loose list whose first item ends in unclosed raw HTML", "- <pre\n-\n\n- a\n",
       "  - \n    \n    <pre\n  - \n\n  - a\n"},
      {"tab beginning unclosed raw HTML first in an item", "-\n  \t<pre\na\n",
       "   - \n     \t<pre\na\n"},
      {"tab beginning raw HTML in a list opening an item", "1. - a\n\n     \t<div>\n",
       "1.    -  a\n         \n         \t<div>\n"},
      {"tabs beginning raw HTML in items after one that lost a space", "-\n  \t <p\n-\n  \t<p\n",
       " - \n   \t <p\n - \n   \t<p\n"},
      {"character reference spelt in an autolink", "<http://a&amp;ap;>\n",
       "[http://a\\&ap;](http://a\\&ap;)\n"},
      {"raw HTML beginning with a tab after an empty item in a loose list opening an item",
       "- -\n\n   \t <p\n", "  -   - \n      \n       \t <p\n"},
      {"loose list whose blank line would follow unclosed raw HTML in a list", "-\n\n- - <?\n  a\n",
       "  - \n\n  -   - \n        <?\n      a\n"},
      {"hard break after a tab kept beside a delimiter", "*a*\t\\\nb\n", "*a*\t\\\nb\n"},
      {"control character beside a delimiter",
       "*\x01"
       "a*\n",
       "*\x01"
       "a*\n"},
  };
  for (const mended &c : cases) {
    // Pins the choice among equal spellings, such as "_" in place of "*" for the outer emphasis in
    // "_*&#99;*h*h*?_", which a check of meaning alone would let change.
    EXPECT_EQ(commonmark_of(c.markdown, 0), c.written) << c.what;
    // The expected text covers width 0 only; at 1 and 20 just the meaning is compared, so the
    // places where lines break may change without touching the table.
    for (int width : {0, 1, 20})
      EXPECT_TRUE(reads_back_the_same(c.markdown, width)) << c.what << " at width " << width;
  }
}

}  // namespace
