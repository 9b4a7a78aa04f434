// inline_scanners_test.cpp: languages of the autolink, raw HTML, title and URL recognisers.
#include "scan_harness.h"

namespace vellix::testing {
namespace {

// Scanning begins after the "<", and the length includes the closing ">", so "ab:c>" gives 5. The
// part behind the colon may be empty and ends at the first ">". Spaces, "<" and control bytes
// below 0x20 reject the link, but \x7F is accepted. Multibyte characters must be complete:
// "\xC3\xA9" passes and a lone "\xC3" does not.
TEST(InlineScanners, AutolinkUri) {
  // A scheme has 2 to 32 characters. One letter and 31 more reach the limit, and with ":x>" the
  // match is 35 bytes long; the next string is one character over and must give 0.
  std::string scheme32 = "a" + std::string(31, 'b') + ":x>";
  std::string scheme33 = "a" + std::string(32, 'b') + ":x>";
  check_cases({
      SCAN_CASE(match_autolink_uri, "ab:c>", 5),
      SCAN_CASE(match_autolink_uri, "AB:c>", 5),
      SCAN_CASE(match_autolink_uri, "a+.-9:c>", 8),
      SCAN_CASE(match_autolink_uri, "ab:>", 4),
      SCAN_CASE(match_autolink_uri, "ab:c>d>", 5),
      SCAN_CASE(match_autolink_uri, "ab:\x7F>", 5),
      SCAN_CASE(match_autolink_uri, "ab:\xC3\xA9>", 6),
      SCAN_CASE(match_autolink_uri, scheme32, 35),
      SCAN_CASE(match_autolink_uri, scheme33, 0),
      SCAN_CASE(match_autolink_uri, "a:b>", 0),
      SCAN_CASE(match_autolink_uri, "1b:c>", 0),
      SCAN_CASE(match_autolink_uri, "ab:c d>", 0),
      SCAN_CASE(match_autolink_uri, "ab:<>", 0),
      SCAN_CASE(match_autolink_uri, "ab:c\n>", 0),
      SCAN_CASE(match_autolink_uri, "ab:c\x01>", 0),
      SCAN_CASE(match_autolink_uri, "ab:c", 0),
      SCAN_CASE(match_autolink_uri, "ab:\xC3>", 0),
      SCAN_CASE(match_autolink_uri, "a_b:c>", 0),
  });
}

// The count starts after "<" and includes ">". The local part takes ASCII letters, digits and a
// fixed set of punctuation, so a quote, a space or "\xC3\xA9" gives 0. A domain of one label is
// enough, but no label may be empty or have a hyphen at either end.
TEST(InlineScanners, AutolinkEmail) {
  // Domain labels are limited to 63 characters: 2 for "a@", 63 and the ">" make 66, and 64
  // characters give 0.
  std::string label63 = "a@" + std::string(63, 'x') + ">";
  std::string label64 = "a@" + std::string(64, 'x') + ">";
  // The label limit starts afresh after each dot, and another label may follow a full one: 4 + 63
  // + 3 = 70.
  std::string label63_inner = "a@b." + std::string(63, 'x') + ".c>";
  check_cases({
      SCAN_CASE(match_autolink_email, "a@b>", 4),
      SCAN_CASE(match_autolink_email, "a@b.c>", 6),
      SCAN_CASE(match_autolink_email, "a.b+c@x-y.z9>", 13),
      SCAN_CASE(match_autolink_email, "!#$%&'*+-./=?^_`{|}~@x>", 23),
      SCAN_CASE(match_autolink_email, "a@1-2>", 6),
      SCAN_CASE(match_autolink_email, label63, 66),
      SCAN_CASE(match_autolink_email, label63_inner, 70),
      SCAN_CASE(match_autolink_email, label64, 0),
      SCAN_CASE(match_autolink_email, "a@-b>", 0),
      SCAN_CASE(match_autolink_email, "a@b->", 0),
      SCAN_CASE(match_autolink_email, "a@b.>", 0),
      SCAN_CASE(match_autolink_email, "a@b..c>", 0),
      SCAN_CASE(match_autolink_email, "a@.b>", 0),
      SCAN_CASE(match_autolink_email, "a@b", 0),
      SCAN_CASE(match_autolink_email, "a@>", 0),
      SCAN_CASE(match_autolink_email, "@b>", 0),
      SCAN_CASE(match_autolink_email, "a b@c>", 0),
      SCAN_CASE(match_autolink_email, "a\"b@c>", 0),
      SCAN_CASE(match_autolink_email, "a@b_c>", 0),
      SCAN_CASE(match_autolink_email, "a@b@c>", 0),
      SCAN_CASE(match_autolink_email, "\xC3\xA9@b>", 0),
  });
}

// The input starts after "<" and the length runs through the ">" that ends the tag, so a ">"
// inside quotes is skipped: "a b='>'>" gives 8. Line ends are allowed between attributes and
// inside quoted values. A slash must touch the final ">", closing tags take no attributes, and a
// quoted value must be followed by whitespace or the tag's end, so "a b='c'd>" gives 0. One
// invalid UTF-8 byte in a value rejects the whole tag.
TEST(InlineScanners, HtmlTag) {
  check_cases({
      SCAN_CASE(match_html_tag, "a href='x' data-y=z w>rest", 22),
      SCAN_CASE(match_html_tag, "/p>", 3),
      SCAN_CASE(match_html_tag, "/a\n>", 4),
      SCAN_CASE(match_html_tag, "a/>", 3),
      SCAN_CASE(match_html_tag, "a>", 2),
      SCAN_CASE(match_html_tag, "A-1>", 4),
      SCAN_CASE(match_html_tag, "a b c>", 6),
      SCAN_CASE(match_html_tag, "a _c:d.e-f>", 11),
      SCAN_CASE(match_html_tag, "a b = 'c' >", 11),
      SCAN_CASE(match_html_tag, "a b='>'>", 8),
      SCAN_CASE(match_html_tag, "a b='x\"y'>", 10),
      SCAN_CASE(match_html_tag, "a b=\"x'y\">", 10),
      SCAN_CASE(match_html_tag, "a b=x/>", 7),
      SCAN_CASE(match_html_tag, "a b=\xC3\xA9>", 7),
      SCAN_CASE(match_html_tag, "a\nb=\"c\nd\"\r/>", 12),
      SCAN_CASE(match_html_tag, "a / >", 0),
      SCAN_CASE(match_html_tag, "1a>", 0),
      SCAN_CASE(match_html_tag, "a", 0),
      SCAN_CASE(match_html_tag, "/a b>", 0),
      SCAN_CASE(match_html_tag, "/1>", 0),
      SCAN_CASE(match_html_tag, "a b=>", 0),
      SCAN_CASE(match_html_tag, "a b=\"x>", 0),
      SCAN_CASE(match_html_tag, "a b=x`>", 0),
      SCAN_CASE(match_html_tag, "a b=x=y>", 0),
      SCAN_CASE(match_html_tag, "a b='c'd>", 0),
      SCAN_CASE(match_html_tag, "a -b>", 0),
      SCAN_CASE(match_html_tag, "a b=\"\xFF\">", 0),
      SCAN_CASE(match_html_tag, "a b=x\xFF>", 0),
  });
}

// Scanning begins at the second hyphen of "<!--", so "--->" stands for the empty comment "<!---->"
// and gives 4. The text may not start with ">" or "->", contain "--" or end in a hyphen. This is
// stricter than the block recogniser, which takes "<!-->" as a kind 2 start.
TEST(InlineScanners, HtmlComment) {
  check_cases({
      SCAN_CASE(match_html_comment, "- x -->", 7),
      SCAN_CASE(match_html_comment, "--->", 4),
      SCAN_CASE(match_html_comment, "--x-->", 6),
      SCAN_CASE(match_html_comment, "-a\nb-->", 7),
      SCAN_CASE(match_html_comment, "- \xC3\xA9 -->", 8),
      SCAN_CASE(match_html_comment, "-a-->b-->", 5),
      SCAN_CASE(match_html_comment, "-->", 0),
      SCAN_CASE(match_html_comment, "->", 0),
      SCAN_CASE(match_html_comment, "->x-->", 0),
      SCAN_CASE(match_html_comment, "-->x-->", 0),
      SCAN_CASE(match_html_comment, "-a--b-->", 0),
      SCAN_CASE(match_html_comment, "-a--->", 0),
      SCAN_CASE(match_html_comment, "- \xFF -->", 0),
      SCAN_CASE(match_html_comment, "- a", 0),
      SCAN_CASE(match_html_comment, "- a--", 0),
      SCAN_CASE(match_html_comment, "x-->", 0),
  });
}

// The result is the length of the content after "<?", without the closing "?>". A missing close is
// not a failure: "abc" gives 3, and an invalid byte merely stops the count, so the caller must
// look for "?>" at the returned offset. Empty content also gives 0.
TEST(InlineScanners, HtmlProcessingInstruction) {
  check_cases({
      SCAN_CASE(match_html_processing_instruction, "xml?>", 3),
      SCAN_CASE(match_html_processing_instruction, "?>", 0),
      SCAN_CASE(match_html_processing_instruction, "a?b>c?>", 5),
      SCAN_CASE(match_html_processing_instruction,
                "a?"
                "?>",
                4),
      SCAN_CASE(match_html_processing_instruction,
                "??"
                "?>",
                2),
      SCAN_CASE(match_html_processing_instruction, "a\n?>", 2),
      SCAN_CASE(match_html_processing_instruction, "?\xC3\xA9?>", 3),
      SCAN_CASE(match_html_processing_instruction, "abc", 3),
      SCAN_CASE(match_html_processing_instruction, "a?", 1),
      SCAN_CASE(match_html_processing_instruction,
                "a\xFF"
                "b?>",
                1),
      SCAN_CASE(match_html_processing_instruction, "a?\xFF", 1),
      SCAN_CASE(match_html_processing_instruction, "", 0),
  });
}

// As with processing instructions, the closing ">" is neither counted nor required: "AB " gives 3,
// so the caller has to check for it. The name must be all capitals and followed by whitespace,
// which is narrower than the kind 4 block start, where "<!X" is enough.
TEST(InlineScanners, HtmlDeclaration) {
  check_cases({
      SCAN_CASE(match_html_declaration, "DOCTYPE html>", 12),
      SCAN_CASE(match_html_declaration, "AB ", 3),
      SCAN_CASE(match_html_declaration, "A\n\nx>", 4),
      SCAN_CASE(match_html_declaration, "A \xC3\xA9>", 4),
      SCAN_CASE(match_html_declaration, "DOCTYPE html \xFF>", 13),
      SCAN_CASE(match_html_declaration, "DOCTYPE>", 0),
      SCAN_CASE(match_html_declaration, "doctype html>", 0),
      SCAN_CASE(match_html_declaration, "DOCtype x>", 0),
      SCAN_CASE(match_html_declaration, " A>", 0),
  });
}

// The count covers "CDATA[" and the content but not the closing "]]>", which the caller must check
// for; empty content gives 6, so 0 always means no match. Brackets are consumed in groups: in
// "CDATA[x]]]>" the three brackets go together and the ">" becomes content, giving 11 with no
// close found.
TEST(InlineScanners, HtmlCdata) {
  check_cases({
      SCAN_CASE(match_html_cdata, "CDATA[x]]>", 7),
      SCAN_CASE(match_html_cdata, "cdata[x]]>", 7),
      SCAN_CASE(match_html_cdata, "CDATA[", 6),
      SCAN_CASE(match_html_cdata, "CDATA[]]>", 6),
      SCAN_CASE(match_html_cdata, "CDATA[x]]]>", 11),
      SCAN_CASE(match_html_cdata, "CDATA[x]]]>y]]>", 12),
      SCAN_CASE(match_html_cdata, "CDATA[x]]>]]>", 7),
      SCAN_CASE(match_html_cdata, "CDATA[]]]]>", 11),
      SCAN_CASE(match_html_cdata, "CDATA[a]b]]c]]>", 12),
      SCAN_CASE(match_html_cdata, "CDATA[a\nb]]>", 9),
      SCAN_CASE(match_html_cdata, "CDATA[x]", 7),
      SCAN_CASE(match_html_cdata, "CDATA[x]]", 7),
      SCAN_CASE(match_html_cdata, "CDATA[]\xC3\xA9]]>", 9),
      SCAN_CASE(match_html_cdata, "CDATA[\xFF]]>", 6),
      SCAN_CASE(match_html_cdata, "CDATA{x]]>", 0),
      SCAN_CASE(match_html_cdata, "CDAT", 0),
      SCAN_CASE(match_html_cdata, "xCDATA[", 0),
  });
}

// Both delimiters are counted. An escaped delimiter is content if another one closes the title
// later, so "a\"b" in quotes gives 6, but it serves as the close when none follows, so the same
// text cut after \" gives 4. Parenthesised titles reject an unescaped "(" inside.
TEST(InlineScanners, LinkTitle) {
  check_cases({
      SCAN_CASE(match_link_title, "\"a\\\"b\"", 6),
      SCAN_CASE(match_link_title, "\"a\\\"", 4),
      SCAN_CASE(match_link_title, "\"a\\\" b\"", 7),
      SCAN_CASE(match_link_title, "\"\"", 2),
      SCAN_CASE(match_link_title, "\"a\"b\"", 3),
      SCAN_CASE(match_link_title, "\"a\nb\"", 5),
      SCAN_CASE(match_link_title, "\"\\\\\"x\"", 4),
      SCAN_CASE(match_link_title, "\"a'b(\"", 6),
      SCAN_CASE(match_link_title, "'a'", 3),
      SCAN_CASE(match_link_title, "'a\\'b'", 6),
      SCAN_CASE(match_link_title, "'a\"b'", 5),
      SCAN_CASE(match_link_title, "(a)", 3),
      SCAN_CASE(match_link_title, "()", 2),
      SCAN_CASE(match_link_title, "(a\\(b)", 6),
      SCAN_CASE(match_link_title, "(a\\)b)", 6),
      SCAN_CASE(match_link_title, "(a\\)", 4),
      SCAN_CASE(match_link_title, "(a\\(b\\)c)", 9),
      SCAN_CASE(match_link_title, "(a(b)", 0),
      SCAN_CASE(match_link_title, "(a)b)", 3),
      SCAN_CASE(match_link_title, "\"\xC3\xA9\"", 4),
      SCAN_CASE(match_link_title, "\"abc", 0),
      SCAN_CASE(match_link_title, "\"a\xFF\"", 0),
      SCAN_CASE(match_link_title, "\"a\\\xFF\"", 0),
      SCAN_CASE(match_link_title, "x\"", 0),
      SCAN_CASE(match_link_title, ")a)", 0),
      // An escaped backslash escapes nothing after it.
      SCAN_CASE(match_link_title, "'x\\\\') 'y'", 5),
      SCAN_CASE(match_link_title, "(x\\\\) (y)", 5),
      SCAN_CASE(match_link_title, "\"\\\\\\\"\"", 6),
  });
}

// Six ASCII characters count: space, tab, line feed, vertical tab, form feed and carriage return.
// A no-break space ends the run.
TEST(InlineScanners, Spacechars) {
  check_cases({
      SCAN_CASE(match_spacechars, " \t\n x", 4),
      SCAN_CASE(match_spacechars, "\v\f\r", 3),
      SCAN_CASE(match_spacechars, "x", 0),
      SCAN_CASE(match_spacechars, "\xC2\xA0", 0),
  });
}

// The length includes the colon, and nothing is required after it. The length limits are those of
// autolink schemes.
TEST(InlineScanners, Scheme) {
  // Punctuation counts towards the limit like letters do: 32 characters and the colon give 33.
  std::string scheme32 = "a" + std::string(31, '+') + ":";
  std::string scheme33 = "a" + std::string(32, '.') + ":";
  check_cases({
      SCAN_CASE(match_scheme, "ab:x", 3),
      SCAN_CASE(match_scheme, "A+b-c.9:", 8),
      SCAN_CASE(match_scheme, scheme32, 33),
      SCAN_CASE(match_scheme, scheme33, 0),
      SCAN_CASE(match_scheme, "a:", 0),
      SCAN_CASE(match_scheme, "a_b:", 0),
      SCAN_CASE(match_scheme, "1a:", 0),
      SCAN_CASE(match_scheme, "+a:", 0),
      SCAN_CASE(match_scheme, "ab", 0),
      SCAN_CASE(match_scheme, "ab :", 0),
  });
}

// The result is the length of the matched scheme with its colon, 11 for "javascript:". A "data:"
// URL gives 0 only when image/png, gif, jpeg or webp follows, and that is a prefix test, so
// "data:image/pngx" is exempt while the incomplete "data:image/jpe" still gives 5. Matching is
// anchored at the first byte, so a leading space gives 0.
TEST(InlineScanners, DangerousUrl) {
  check_cases({
      SCAN_CASE(match_dangerous_url, "JaVaScRiPt:alert", 11),
      SCAN_CASE(match_dangerous_url, "vbscript:x", 9),
      SCAN_CASE(match_dangerous_url, "FILE:///etc/passwd", 5),
      SCAN_CASE(match_dangerous_url, "data:", 5),
      SCAN_CASE(match_dangerous_url, "data:text/html,x", 5),
      SCAN_CASE(match_dangerous_url, "data:image/svg+xml", 5),
      SCAN_CASE(match_dangerous_url, "data:image/jpe", 5),
      SCAN_CASE(match_dangerous_url, "data:image/", 5),
      SCAN_CASE(match_dangerous_url, "data:image/png", 0),
      SCAN_CASE(match_dangerous_url, "data:image/gif,x", 0),
      SCAN_CASE(match_dangerous_url, "data:image/jpeg;base64,x", 0),
      SCAN_CASE(match_dangerous_url, "DATA:IMAGE/WEBP", 0),
      SCAN_CASE(match_dangerous_url, "DATA:IMAGE/PNG;base64", 0),
      SCAN_CASE(match_dangerous_url, "data:image/pngx", 0),
      SCAN_CASE(match_dangerous_url, "mailbox:x", 0),
      SCAN_CASE(match_dangerous_url, "https://x", 0),
      SCAN_CASE(match_dangerous_url, "javascript", 0),
      SCAN_CASE(match_dangerous_url, " javascript:x", 0),
      SCAN_CASE(match_dangerous_url, "", 0),
  });
}

// Also reached without match_at, on a destination string that is simply
// NUL-terminated; here in a block of exactly its size.
TEST(InlineScanners, SchemeAndDangerousUrlOnPlainStrings) {
  auto direct = [](recogniser fn, const char *s) {
    // The terminator is copied too, because a recogniser receives only a pointer and has nothing
    // else to tell it where the input ends.
    size_t n = std::strlen(s) + 1;
    // With no slack behind the NUL, a recogniser that reads further leaves the allocation, which
    // an address sanitizer can report.
    auto buf = std::make_unique<unsigned char[]>(n);
    std::memcpy(buf.get(), s, n);
    return fn(buf.get());
  };
  EXPECT_EQ(direct(match_dangerous_url, "javascript:"), 11);
  // The input ends in the middle of "jpeg", so the exemption fails at the NUL and the result falls
  // back to the 5 bytes of "data:".
  EXPECT_EQ(direct(match_dangerous_url, "data:image/jpe"), 5);
  EXPECT_EQ(direct(match_dangerous_url, "dat"), 0);
  EXPECT_EQ(direct(match_scheme, "http:"), 5);
  EXPECT_EQ(direct(match_scheme, "http"), 0);
}

// Only A-Z and a-z fold. Bytes that differ from a letter in the 0x20 or 0x80
// bit, and punctuation that differs from ":", "[" or ">" in the 0x20 bit,
// must stay distinct.
TEST(InlineScanners, CaseFoldsOnlyAsciiLetters) {
  // Each odd byte is a required one with a single bit changed: \x1A is ":" without 0x20, \x7B is
  // "[" with it, and \xCA is "J" with 0x80. A slash is covered too: \x0F breaks the image
  // exemption, so that case expects 5 instead of 0. Some literals are split because a hex escape
  // would otherwise absorb a following a to f.
  check_cases({
      SCAN_CASE(match_dangerous_url,
                "javascript\x1A"
                "alert",
                0),
      SCAN_CASE(match_dangerous_url,
                "\xCA"
                "avascript:",
                0),
      SCAN_CASE(match_dangerous_url, "data\x1A", 0),
      SCAN_CASE(match_dangerous_url, "data:image\x0Fpng", 5),
      SCAN_CASE(match_html_block_start, "<\xD0RE>", 0),
      SCAN_CASE(match_html_block_start, "<pre\x1E", 0),
      SCAN_CASE(match_html_block_start,
                "<![\xC3"
                "DATA[",
                0),
      SCAN_CASE(match_html_block_start, "<![CDATA\x7B", 0),
      SCAN_CASE(match_html_block_end_1, "</script\x1E", 0),
      SCAN_CASE(match_html_block_end_1,
                "</\xD3"
                "CRIPT>",
                0),
      SCAN_CASE(match_html_cdata, "CDATA\x7B", 0),
      SCAN_CASE(match_html_cdata, "CD\xC1TA[", 0),
  });
}

}  // namespace
}  // namespace vellix::testing
