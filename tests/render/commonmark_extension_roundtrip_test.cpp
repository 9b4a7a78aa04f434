// commonmark_extension_roundtrip_test.cpp: extensions, bad UTF-8 and vertical tabs read back alike.
#include <gtest/gtest.h>

#include <string>

#include "roundtrip.h"
#include "vellix.h"

namespace {

using vellix_test::commonmark_of;
using vellix_test::html_of;
using vellix_test::reads_back_the_same;

// Documents the writer once changed in meaning under an extension, each
// with the form it now writes at width 0; every one must also read back
// the same when wrapped.
constexpr int AS = VELLIX_OPT_AUTOLINKS | VELLIX_OPT_STRIKETHROUGH;

// Each row is checked in two ways: the exact text written without wrapping, then whether source
// and written text still mean the same at several widths. The first pins which of several valid
// spellings the writer picks. The second still catches a change of meaning that someone has copied
// into the expected text.
TEST(CommonmarkExtensionRoundTrip, MendedFormsReadBackTheSame) {
  struct mended {
    const char *what;
    // The same options go to the writing and to the reading back, because the spelling depends on
    // them: in "\[ www\.x.com" the first period is escaped since autolinks could make a link of
    // the domain once the bracket is plain text.
    int options;
    // Both are C strings, so a row cannot hold a NUL byte. The written form is compared byte for
    // byte, trailing spaces and the last newline included.
    const char *markdown, *written;
  };
  const mended cases[] = {
      {"www. domain behind a bracket that never closes", VELLIX_OPT_AUTOLINKS, "[ www.x.com\n",
       "\\[ www\\.x.com\n"},
      {"URL behind a bracket that never closes", VELLIX_OPT_AUTOLINKS, "[ http://x.com/a\n",
       "\\[ http\\://x.com/a\n"},
      {"address behind a bracket that never closes", VELLIX_OPT_AUTOLINKS, "[ a@b.com\n",
       "\\[ a\\@b.com\n"},
      {"address that an escape cut short", VELLIX_OPT_AUTOLINKS, "foo\\+@bar.example.com\n",
       "foo+\\@bar.example.com\n"},
      {"domain whose escaped underscore would end it early", VELLIX_OPT_AUTOLINKS,
       "[ www.a_b.com\n", "\\[ www\\.a\\_b.com\n"},
      {"address in text that is not ASCII", VELLIX_OPT_AUTOLINKS, "[ caf\xC3\xA9 x@y.z\n",
       "\\[ caf\xC3\xA9 x\\@y.z\n"},
      {"delimiter row after a header whose pipe was escaped", VELLIX_OPT_TABLES,
       "a \\| b\n| --- | --- |\n", "a | b\n\\| --- | --- |\n"},
      {"delimiter row of one column after a header whose pipe was escaped", VELLIX_OPT_TABLES,
       "a \\| b\n:-- | --\n", "a | b\n\\:-- | --\n"},
      {"address literal that angle brackets would not take", VELLIX_OPT_AUTOLINKS, "l@.r\n",
       "[l@.r](mailto:l@.r)\n"},
      {"space first in a footnote definition's text", VELLIX_OPT_FOOTNOTES,
       "[^n]\n[^n]:[x]: y\n [^n]\n", "[^n]\n\n[^n]: &#32;[^n]\n"},
      {"footnote definitions after raw HTML that runs to the end", VELLIX_OPT_FOOTNOTES,
       "[^n]\n[^n]: x\n\n<!--\na\n", "[^n]\n\n[^n]: x\n\n<!--\na\n"},
      {"address behind an escaped underscore, and a domain before it", VELLIX_OPT_AUTOLINKS,
       "[_www.e@.c\n", "\\[\\_www\\.e\\@.c\n"},
      {"strikethrough inside strikethrough, opening after a letter", VELLIX_OPT_STRIKETHROUGH,
       "~~a~b~ c~~\n", "~~a~b~ c~~\n"},
      {"control character beside tildes", VELLIX_OPT_STRIKETHROUGH,
       "a~~\x17"
       "b~~\n",
       "a~~\x17"
       "b~~\n"},
      {"www. domain first in strikethrough after a letter", AS, "t~www.b~\n", "t~~www.b~~\n"},
      {"www. domain first in emphasis after a letter", AS, "t*www.b*\n", "t*www.b*\n"},
      {"curly quote before emphasis last in emphasis", VELLIX_OPT_SMART_PUNCT, "r*b\"*a***\n",
       "r*b\xE2\x80\x9D_a_*\\*\n"},
      {"URL first in strikethrough after a letter", AS, "t~http://x.y~\n", "t~~http://x.y~~\n"},
      {"address first in strikethrough after a letter", AS, "a~x@y.zz~\n", "a~~x@y.zz~~\n"},
      {"domain with a path, then a period, first in strikethrough", AS, "a~www.b/c.~\n",
       "a~~www.b/c.~~\n"},
      {"domain first in strikethrough before a space", AS, "a~www.b c~\n", "a~~www.b c~~\n"},
      {"domain first in strikethrough before a line end", AS, "a~www.b\nc~\n", "a~~www.b\nc~~\n"},
      {"reference to a control character before strikethrough", VELLIX_OPT_STRIKETHROUGH,
       "&#xF;~~=~~\n", "&#15;~~=~~\n"},
      {"domain first in strikethrough, followed by escaped text", AS, "u(g~www.r~~<pr~\n",
       "u(&#103;~~[www.r](http://www.r)\\~\\~\\<pr~~\n"},
      {"URL that cannot be written bare, first in strikethrough", AS, "b~http://x.y/a_b~\n",
       "&#98;~~<http://x.y/a_b>~~\n"},
      {"link first in strikethrough after a letter from a reference", VELLIX_OPT_STRIKETHROUGH,
       "&#98;~~[x](y)~~\n", "&#98;~~[x](y)~~\n"},
      {"URL last in strikethrough, before text that would extend it bare", AS, "a~http://-~<!\n",
       "&#97;~~<http://->~~\\<\\!\n"},
      {"letter outside ASCII before strikethrough around a URL", AS, "\xC3\xA9~http://-~<!\n",
       "&#233;~~<http://->~~\\<\\!\n"},
      {"strikethrough opening after a letter inside strikethrough of both lengths",
       VELLIX_OPT_STRIKETHROUGH, "~a/~b/x~~c~~ d~e~\n", "~~a/~b/&#120;~~c~~ d~e~~\n"},
      {"strikethrough closing on punctuation before a symbol from a reference",
       VELLIX_OPT_STRIKETHROUGH, "(~a(~&#x2233;m\n", "(~~a(~~&#8755;m\n"},
      {"strikethrough opening on punctuation after a symbol from a reference",
       VELLIX_OPT_STRIKETHROUGH, "&#x2233;~(a~\n", "&#8755;~~(a~~\n"},
      {"task item beginning with a block tag", VELLIX_OPT_TASKLISTS, "- [ ] <pre>x\n",
       "  - [ ] <pre>x\n"},
      {"footnote definition whose paragraph begins with a line break", VELLIX_OPT_FOOTNOTES,
       "[^0]\n\n[^0]: \x0b\n    one\n", "[^0]\n\n[^0]: \x0b\n    one\n"},
      {"footnote reference at a line start before a colon", VELLIX_OPT_FOOTNOTES,
       "x\n[^0]\\: b\n\n[^0]: y\n", "x\n[^0]\\: b\n\n[^0]: y\n"},
      {"bullet list first in a footnote definition", VELLIX_OPT_FOOTNOTES,
       "[^0]\n\n[^0]: - ```\n        x\n      ```\n",
       "[^0]\n\n[^0]:\n      - ``` \n          x\n        ```\n"},
      {"loose list of one item made loose by a footnote definition, ending the document",
       VELLIX_OPT_FOOTNOTES, "- x\n\n  [^1]:\n", "  - x\n    \n    [^//]:\n"},
      {"the same, with a footnote of the label the writer would take", VELLIX_OPT_FOOTNOTES,
       "- x\n\n  [^//]:\n  [^1]:\n\na[^//]\n", "  - x\n    \n    [^///]:\n\na[^//]\n\n[^//]: \n"},
      {"the same, in a list nested in an item", VELLIX_OPT_FOOTNOTES, "- - x\n\n    [^1]:\n- y\n",
       "  -   - x\n        \n        [^//]:\n  - y\n"},
      {"the same, before a heading written as underlined text", VELLIX_OPT_FOOTNOTES,
       "2) x\n\n   [^1]:\no\nr\n-\n", "2)  x\n    \n    [^//]:\n\no\nr\n---\n"},
      {"the same, in a quote before another quote", VELLIX_OPT_FOOTNOTES,
       ">- ]\n>\n>   [^1]:\n\n>\n", ">   - \\]\n>     \n>     [^//]:\n\n> \n"},
      {"table first in an item right under a paragraph in a tight item", VELLIX_OPT_TABLES,
       "- x\n  - | a |\n    | - |\n", "  - x\n      - | a   |\n        | --- |\n"},
      {"table first in bullet items three deep", VELLIX_OPT_TABLES, "- - - |||\n      -|-\n",
       "  -   -   * \n            |     |     |\n            | --- | --- |\n"},
      {"table header that reads as a delimiter row, in a tight item", VELLIX_OPT_TABLES,
       "- | :- \n :- \n  | -: |\n", "  - \\| :-\n    | \\:- |\n    | --: |\n"},
  };
  for (const mended &c : cases) {
    // A mismatch does not end the loop, so one run shows every row that a change to the writer
    // touches.
    EXPECT_EQ(commonmark_of(c.markdown, 0, c.options), c.written) << c.what;
    // Width 1 is the narrowest target and pushes the most text to line starts, where it could be
    // read as a block; 20 mixes broken and unbroken places; 0 checks the meaning of the form
    // pinned just above.
    for (int width : {0, 1, 20})
      EXPECT_TRUE(reads_back_the_same(c.markdown, width, c.options))
          << c.what << " at width " << width;
  }
}

// Forms that read back the same already stay as they were.
TEST(CommonmarkExtensionRoundTrip, FormsThatHeldStay) {
  struct kept {
    int options;
    const char *markdown, *written;
  };
  const kept cases[] = {
      {VELLIX_OPT_AUTOLINKS, "[link www.a.com](u)\n", "[link www.a.com](u)\n"},
      {VELLIX_OPT_AUTOLINKS, "`c`www.a.com\n", "`c`www.a.com\n"},
      {VELLIX_OPT_AUTOLINKS, "see www.\n", "see www.\n"},
      {VELLIX_OPT_STRIKETHROUGH, "~~a ~b~ c~~\n", "~~a ~~b~~ c~~\n"},
      {AS, "~www.b~\n", "~~[www.b](http://www.b)~~\n"},
      {AS, "t~x www.b~\n", "t~~x [www.b](http://www.b)~~\n"},
      {AS, "(~www.b~\n", "(~~[www.b](http://www.b)~~\n"},
  };
  for (const kept &c : cases) {
    EXPECT_EQ(commonmark_of(c.markdown, 0, c.options), c.written) << c.markdown;
    // Meaning is checked at width 0 alone here, and the source text itself names the row in a
    // failure.
    EXPECT_TRUE(reads_back_the_same(c.markdown, 0, c.options)) << c.markdown;
  }
}

// A line of nothing but a vertical tab or form feed is no blank line, yet
// the parser keeps nothing of it: paragraphs that begin with a soft break,
// two soft breaks with nothing between, a paragraph with no text. Each has
// that form written, and reads back the same at every width and with soft
// breaks read as hard ones.
TEST(CommonmarkExtensionRoundTrip, LinesOfVerticalTabsAndFormFeeds) {
  struct mended {
    const char *what, *markdown, *written;
  };
  // A form feed is written as a vertical tab, so the first two rows share one written form. Code
  // 11 is the vertical tab: "_\v_" at a line start needs it spelt "&#11;", while after "x " or
  // after two delimiters the raw byte stays.
  const mended cases[] = {
      {"two soft breaks with nothing between", "o\n\v\nl\n", "o\n\v\nl\n"},
      {"form feed line", "o\n\f\nl\n", "o\n\v\nl\n"},
      {"paragraph that begins with a soft break", "\v\no\n", "\v\no\n"},
      {"paragraph with no text", "a\n\n\v\n\nb\n", "a\n\n\v\n\nb\n"},
      {"soft break first in emphasis", "(*\v\n?*\n", "(*\v\n?*\n"},
      {"soft break last in emphasis", "*a\n\v*\n", "*a\n\v*\n"},
      {"vertical tab after delimiters that begin a line", "_\v_\n", "*&#11;*\n"},
      {"vertical tab after delimiters that wrapping could move to a line start", "x *\v*\n",
       "x *\v*\n"},
      {"vertical tab after two delimiters at a line start", "**\v**\v*\n", "**\v**\v\\*\n"},
      {"soft break first in emphasis after a letter", "r*\v\n\x01*\n", "r*\v\n\x01*\n"},
  };
  for (const mended &c : cases) {
    EXPECT_EQ(commonmark_of(c.markdown, 0), c.written) << c.what;
    // Narrow widths matter most for rows like "x *\v*", where a break after the x would put the
    // delimiter at a line start.
    for (int width : {0, 1, 20})
      EXPECT_TRUE(reads_back_the_same(c.markdown, width)) << c.what << " at width " << width;
    // The options are tried one at a time. Each changes how a soft break is rendered, so a break
    // lost or added beside the vertical tab shows up; the number printed tells which option
    // failed.
    for (int options : {VELLIX_OPT_SOFT_TO_HARD, VELLIX_OPT_SOFT_TO_SPACE})
      EXPECT_TRUE(reads_back_the_same(c.markdown, 0, options)) << c.what << " " << options;
  }
}

// Replaces each occurrence from left to right in a copy of the string. The text to look for must
// not be empty, as an empty one is found at every position and the loop would not end.
std::string replaced(const std::string &s, const std::string &from, const std::string &to) {
  std::string out = s;
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
    out.replace(at, from.size(), to);
  return out;
}

// A byte that is not UTF-8 counts as the U+FFFD the writers put in its
// place wherever it decides structure (beside a delimiter run, before the
// end of an HTML block), so that what is written reads back as the
// original, and reading with VELLIX_OPT_CHECK_UTF8 gives the same.
TEST(CommonmarkExtensionRoundTrip, BadBytesCountAsTheirReplacement) {
  const int options = VELLIX_OPT_STRIKETHROUGH | VELLIX_OPT_AUTOLINKS;
  // Each bad byte sits where its class decides the reading: in "a\xFF*#a*" the star stands before
  // punctuation, so whether it opens emphasis turns on what the byte before it counts as. The rest
  // of every document is ASCII, which the bytewise replacement below relies on.
  for (const char *md :
       {"a\xF7~http://-~<!\n", "a\xFF*#a*\n",
        "*a#*\xFF"
        "b\n",
        "\xFF~~#a~~\n", "x\xC3_#y_\n", "_#y_\x80z\n", "(\xA0_^_\n", "<!D\xA5>\nc\n",
        "<style\n\xFF</style>\no\n", "\xCE****a***z*\n", "**\xFF*\xFF*\xFF*?*\n"}) {
    // Without the UTF-8 check the bad bytes reach the HTML unchanged, so this string needs the
    // replacement below before it can be compared.
    std::string as_is = html_of(md, options);
    std::string checked = html_of(md, options | VELLIX_OPT_CHECK_UTF8);
    std::string written = commonmark_of(md, 0, options);
    // The written text is read without the check because the writer has already put U+FFFD in
    // place of the bad bytes; the source needs the check to reach the same HTML.
    EXPECT_EQ(html_of(written, options), checked) << md;
    // The list must name every bad byte used in the documents above. The replacement is the bytes
    // EF BF BD, none of which is listed, so a later pass leaves alone what an earlier one put in.
    for (const char *bad : {"\xFF", "\xF7", "\xC3", "\x80", "\xA0", "\xA5", "\xCE"})
      as_is = replaced(as_is, bad, "\xEF\xBF\xBD");
    // Equal strings show that the bad bytes led to the same structure as U+FFFD would, since the
    // bytes themselves are now the only thing made equal by hand.
    EXPECT_EQ(as_is, checked) << md;
  }
}

}  // namespace
