// block_scanners_test.cpp: languages of the line-start recognisers.
#include "scan_harness.h"

namespace vellix::testing {
namespace {

// The expected number is the bytes consumed by the marker and the blanks after it: six hashes and
// two spaces give 8. The hashes must be followed by a space, a tab or a line end; the end of input
// does not count, so a lone "#" gives 0. One line-end byte is taken at most, which is why "#\r\n"
// gives 2 and "###\n\n" gives 4. The sv suffix keeps the bytes behind an embedded NUL, where a
// plain literal would be cut short.
TEST(BlockScanners, AtxHeadingStart) {
  check_cases({
      SCAN_CASE(match_atx_heading_start, "######  x", 8),
      SCAN_CASE(match_atx_heading_start, "####### x", 0),
      SCAN_CASE(match_atx_heading_start, "#\tx", 2),
      SCAN_CASE(match_atx_heading_start, "## \t x", 5),
      SCAN_CASE(match_atx_heading_start, "#\n", 2),
      SCAN_CASE(match_atx_heading_start, "#\r\n", 2),
      SCAN_CASE(match_atx_heading_start, "###\n\n", 4),
      SCAN_CASE(match_atx_heading_start, "#", 0),
      SCAN_CASE(match_atx_heading_start, "#\v", 0),
      SCAN_CASE(match_atx_heading_start, "#\f", 0),
      SCAN_CASE(match_atx_heading_start, "#x", 0),
      SCAN_CASE(match_atx_heading_start, "#\0 "sv, 0),
      SCAN_CASE(match_atx_heading_start, "x#", 0),
  });
}

// Here the result is the heading level, 1 for "=" and 2 for "-", not a length: "===  \n" gives 1.
// Spaces and tabs may trail the run, but a line end must follow, so "---" at the end of input
// gives 0. Leading blanks are not skipped, so the scan has to begin at the first marker byte.
TEST(BlockScanners, SetextUnderline) {
  check_cases({
      SCAN_CASE(match_setext_underline, "===  \n", 1),
      SCAN_CASE(match_setext_underline, "=\n", 1),
      SCAN_CASE(match_setext_underline, "-\r", 2),
      SCAN_CASE(match_setext_underline, "--- \t\n", 2),
      SCAN_CASE(match_setext_underline, "= =\n", 0),
      SCAN_CASE(match_setext_underline, "=-\n", 0),
      SCAN_CASE(match_setext_underline, "-=\n", 0),
      SCAN_CASE(match_setext_underline, "---", 0),
      SCAN_CASE(match_setext_underline, "--- x\n", 0),
      SCAN_CASE(match_setext_underline, "---\v\n", 0),
      SCAN_CASE(match_setext_underline, " ==\n", 0),
  });
}

// The result is the length of the fence run alone, although the rest of the line is checked too:
// "`````` a b \n" gives 6. A backtick anywhere after a backtick fence rejects it, because such a
// line could be inline code, while a tilde fence accepts both characters there. The line must
// reach its end and hold valid UTF-8, so a stray \xFF, a cut-off \xC3 or a NUL gives 0 even after
// a good run.
TEST(BlockScanners, FenceOpen) {
  check_cases({
      SCAN_CASE(match_fence_open, "```js\n", 3),
      SCAN_CASE(match_fence_open, "```\r", 3),
      SCAN_CASE(match_fence_open, "`````` a b \n", 6),
      SCAN_CASE(match_fence_open, "```` a`b\n", 0),
      SCAN_CASE(match_fence_open, "```js`\n", 0),
      SCAN_CASE(match_fence_open, "``` x ~~~\n", 3),
      SCAN_CASE(match_fence_open, "~~~ a`b~\n", 3),
      SCAN_CASE(match_fence_open, "~~~~~\n", 5),
      SCAN_CASE(match_fence_open, "~~~~~~~ ~~~\n", 7),
      SCAN_CASE(match_fence_open, "``\n", 0),
      SCAN_CASE(match_fence_open, "~~\n", 0),
      SCAN_CASE(match_fence_open, "``~\n", 0),
      SCAN_CASE(match_fence_open, "```", 0),
      SCAN_CASE(match_fence_open, "```js", 0),
      SCAN_CASE(match_fence_open, "~~~\xFF\n", 0),
      SCAN_CASE(match_fence_open, "~~~\xC3\xA9\n", 3),
      SCAN_CASE(match_fence_open, "``` \xC3\n", 0),
      SCAN_CASE(match_fence_open, "```\0\n"sv, 0),
  });
}

// Unlike an opening fence, only spaces and tabs may follow the run before the line end, so "```
// x\n" gives 0. The run length is returned because CommonMark closes a code block only with a
// fence at least as long as the one that opened it.
TEST(BlockScanners, FenceClose) {
  check_cases({
      SCAN_CASE(match_fence_close, "```  \n", 3),
      SCAN_CASE(match_fence_close, "``` x\n", 0),
      SCAN_CASE(match_fence_close, "~~~~\t\n", 4),
      SCAN_CASE(match_fence_close, "~~~~~~\r", 6),
      SCAN_CASE(match_fence_close, "~~\n", 0),
      SCAN_CASE(match_fence_close, "```", 0),
      SCAN_CASE(match_fence_close, "``~\n", 0),
      SCAN_CASE(match_fence_close, "~~~`\n", 0),
      SCAN_CASE(match_fence_close, "```\v\n", 0),
  });
}

// The result is the kind of HTML block, not a length. A kind 1 name must be followed by whitespace
// or ">", so "<pre/>" gives 0, whereas kind 6 also takes "/>" and closing tags: "<p/>" and
// "</div/>" give 6. For both, a name that runs into the end of input gives 0, as "<pre" and "<div"
// show. Case is ignored for the tag names and for CDATA, but kind 4 needs a capital after "<!", so
// "<!doctype" gives 0. Kinds 2 to 5 match on their opening characters alone, which lets "<!-->"
// give 2.
TEST(BlockScanners, HtmlBlockStartKindsOneToSix) {
  check_cases({
      // Kind 1: four raw-text names, opening form only.
      SCAN_CASE(match_html_block_start, "<PRE>", 1),
      SCAN_CASE(match_html_block_start, "<script>", 1),
      SCAN_CASE(match_html_block_start, "<ScRiPt type=x>", 1),
      SCAN_CASE(match_html_block_start, "<style\t", 1),
      SCAN_CASE(match_html_block_start, "<textarea\n", 1),
      SCAN_CASE(match_html_block_start, "<pre", 0),
      SCAN_CASE(match_html_block_start, "</pre>", 0),
      SCAN_CASE(match_html_block_start, "</script>", 0),
      SCAN_CASE(match_html_block_start, "<pre/>", 0),
      SCAN_CASE(match_html_block_start, "<scripts>", 0),
      SCAN_CASE(match_html_block_start, "<pre-x>", 0),
      // Kinds 2 to 5.
      SCAN_CASE(match_html_block_start, "<!--", 2),
      SCAN_CASE(match_html_block_start, "<!-->", 2),
      SCAN_CASE(match_html_block_start, "<!-x", 0),
      SCAN_CASE(match_html_block_start, "<?", 3),
      SCAN_CASE(match_html_block_start, "<?php", 3),
      SCAN_CASE(match_html_block_start, "<!DOCTYPE", 4),
      SCAN_CASE(match_html_block_start, "<!X", 4),
      SCAN_CASE(match_html_block_start, "<!doctype", 0),
      SCAN_CASE(match_html_block_start, "<!", 0),
      SCAN_CASE(match_html_block_start, "<![CDATA[", 5),
      SCAN_CASE(match_html_block_start, "<![cdata[", 5),
      SCAN_CASE(match_html_block_start, "<![CDATA", 0),
      SCAN_CASE(match_html_block_start, "<![CDATA{", 0),
      SCAN_CASE(match_html_block_start, "<!{CDATA[", 0),
      // Kind 6, including the first and last names of the list.
      SCAN_CASE(match_html_block_start, "<DIV class=x>", 6),
      SCAN_CASE(match_html_block_start, "</Table>", 6),
      SCAN_CASE(match_html_block_start, "<p/>", 6),
      SCAN_CASE(match_html_block_start, "</div/>", 6),
      SCAN_CASE(match_html_block_start, "<address>", 6),
      SCAN_CASE(match_html_block_start, "<ul>", 6),
      SCAN_CASE(match_html_block_start, "<figcaption\n", 6),
      SCAN_CASE(match_html_block_start, "<H6 ", 6),
      SCAN_CASE(match_html_block_start, "<tr\v", 6),
      SCAN_CASE(match_html_block_start, "<div\r", 6),
      SCAN_CASE(match_html_block_start, "<h7>", 0),
      SCAN_CASE(match_html_block_start, "<divx>", 0),
      SCAN_CASE(match_html_block_start, "<div/", 0),
      SCAN_CASE(match_html_block_start, "<div/x", 0),
      SCAN_CASE(match_html_block_start, "<div", 0),
      SCAN_CASE(match_html_block_start, "<blockquotes>", 0),
      SCAN_CASE(match_html_block_start, "<figcaptionx>", 0),
      SCAN_CASE(match_html_block_start, "< div>", 0),
      SCAN_CASE(match_html_block_start, "<", 0),
      SCAN_CASE(match_html_block_start, "div>", 0),
      SCAN_CASE(match_html_block_start, "<div\0>"sv, 0),
  });
}

// A whole open or closing tag must stand alone on its line, with only blanks between it and the
// line end; "<a>x\n" and "<a>" without a line end give 0. Form feed counts as such a blank but
// vertical tab does not. Names of kind 6 are not excluded: "<div>\n" gives 7 here, so the order in
// which a caller asks the two recognisers decides the kind.
TEST(BlockScanners, HtmlBlockStartKindSeven) {
  check_cases({
      SCAN_CASE(match_html_block_start_7, "<a href=x>  \n", 7),
      SCAN_CASE(match_html_block_start_7, "<a>\v\n", 0),
      SCAN_CASE(match_html_block_start_7, "<a>\f\n", 7),
      SCAN_CASE(match_html_block_start_7, "<a>\t \r", 7),
      SCAN_CASE(match_html_block_start_7, "</a >\r", 7),
      SCAN_CASE(match_html_block_start_7, "<a>x\n", 0),
      SCAN_CASE(match_html_block_start_7, "<a>", 0),
      SCAN_CASE(match_html_block_start_7, "<div>\n", 7),
      SCAN_CASE(match_html_block_start_7, "<a/>\n", 7),
      SCAN_CASE(match_html_block_start_7, "<a b c='d' e=\"f\" g=h>\n", 7),
      SCAN_CASE(match_html_block_start_7, "<a t=\"\xFF\">\n", 0),
      SCAN_CASE(match_html_block_start_7, "<a\n", 0),
      SCAN_CASE(match_html_block_start_7, "<1a>\n", 0),
      SCAN_CASE(match_html_block_start_7, "</a b>\n", 0),
      SCAN_CASE(match_html_block_start_7, "a>\n", 0),
  });
}

// These return the offset just past the last end marker on the line, not the first: in
// "a</pre>b</PRE>c\n" the markers end at 7 and 14, and 14 is expected. Only a line feed stops the
// search; a carriage return is passed over, so "-->\r-->" gives 7. Invalid UTF-8 is passed over as
// well, unlike in the start recognisers. For kind 1 the four closing names are interchangeable,
// since the function sees the line and not the tag that opened the block.
TEST(BlockScanners, HtmlBlockEnds) {
  check_cases({
      SCAN_CASE(match_html_block_end_1, "a</pre>b</PRE>c\n", 14),
      SCAN_CASE(match_html_block_end_1, "</script>", 9),
      SCAN_CASE(match_html_block_end_1, "</style>", 8),
      SCAN_CASE(match_html_block_end_1, "x</TextArea>", 12),
      SCAN_CASE(match_html_block_end_1, "</pre >", 0),
      SCAN_CASE(match_html_block_end_1, "<pre>", 0),
      SCAN_CASE(match_html_block_end_1, "</div>", 0),
      SCAN_CASE(match_html_block_end_1, "</pre>\n</pre>", 6),
      SCAN_CASE(match_html_block_end_1, "\r</pre>", 7),
      SCAN_CASE(match_html_block_end_1, "\xFF</pre>", 7),
      SCAN_CASE(match_html_block_end_1, "</pre>\xFF</pre>", 13),
      SCAN_CASE(match_html_block_end_1, "\xC3\xA9</pre>", 8),
      SCAN_CASE(match_html_block_end_2, "x-->", 4),
      SCAN_CASE(match_html_block_end_2, "--->", 4),
      SCAN_CASE(match_html_block_end_2, "a-->b-->c", 8),
      SCAN_CASE(match_html_block_end_2, "-->\r-->", 7),
      SCAN_CASE(match_html_block_end_2, "-- >", 0),
      SCAN_CASE(match_html_block_end_2, "\n-->", 0),
      SCAN_CASE(match_html_block_end_2, "\xFF-->", 4),
      SCAN_CASE(match_html_block_end_2, "--", 0),
      SCAN_CASE(match_html_block_end_3, "?>", 2),
      SCAN_CASE(match_html_block_end_3, "a?>b?>", 6),
      SCAN_CASE(match_html_block_end_3, "? >", 0),
      SCAN_CASE(match_html_block_end_4, ">", 1),
      SCAN_CASE(match_html_block_end_4, "a>b>", 4),
      SCAN_CASE(match_html_block_end_4, "abc", 0),
      SCAN_CASE(match_html_block_end_5, "]]>", 3),
      SCAN_CASE(match_html_block_end_5, "]]]>", 4),
      SCAN_CASE(match_html_block_end_5, "x]]>y]]>", 8),
      SCAN_CASE(match_html_block_end_5, "] ]>", 0),
  });
}

}  // namespace
}  // namespace vellix::testing
