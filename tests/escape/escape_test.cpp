// escape_test.cpp: HTML and link destination escaping, byte by byte and on whole texts.
#include "escape/escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vellix;

namespace {

std::string html(const std::string &in) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  std::vector<unsigned char> exact(in.begin(), in.end());  // a read past the end shows
  escape_html(&b, exact.data(), static_cast<int32_t>(in.size()));
  std::string out(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size));
  vellix_strbuf_release(&b);
  return out;
}

std::string href(const std::string &in) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  std::vector<unsigned char> exact(in.begin(), in.end());  // a read past the end shows
  escape_href(&b, exact.data(), static_cast<int32_t>(in.size()));
  std::string out(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size));
  vellix_strbuf_release(&b);
  return out;
}

}  // namespace

TEST(EscapeHtml, EveryByte) {
  for (int c = 0; c < 256; c++) {
    std::string in(1, static_cast<char>(c));
    std::string plain = in;
    switch (c) {
      case '"':
        plain = "&quot;";
        break;
      case '&':
        plain = "&amp;";
        break;
      case '<':
        plain = "&lt;";
        break;
      case '>':
        plain = "&gt;";
        break;
    }
    EXPECT_EQ(html(in), plain) << c;
  }
}

TEST(EscapeHtml, Texts) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"a < b && c > \"d\"", "a &lt; b &amp;&amp; c &gt; &quot;d&quot;"},
      {"it's a/b", "it's a/b"},
      {"\xC3\xA9\xE2\x82\xAC<\x01\x7F\xFF", "\xC3\xA9\xE2\x82\xAC&lt;\x01\x7F\xFF"},
      {std::string("a\0<", 3), std::string("a\0&lt;", 6)},
      {"<<>>", "&lt;&lt;&gt;&gt;"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(html(c.in), c.want) << c.in;
}

namespace {

std::string html_byte_by_byte(const std::string &in) {
  std::string out;
  for (char c : in) out += html(std::string(1, c));
  return out;
}

}  // namespace

// Text is looked at in words and blocks of bytes, short text is written
// straight into room made up front and long text a run at a time: every
// byte to escape, and bytes one bit away from them, at every offset of
// every length around those sizes, after text already in the buffer.
TEST(EscapeHtml, AnyByteAtAnyOffsetOfAnyLength) {
  const char probes[] = {'"', '&', '<', '>', '\x23', '\x27', '\x3D', '\x3F', '\xA6', '\xBE', 'a'};
  const int lengths[] = {1,  2,  3,  4,  5,  6,  7,  8,    9,    12,   15,
                         16, 17, 23, 24, 31, 32, 33, 1023, 1024, 1025, 4100};
  for (int len : lengths) {
    for (char probe : probes) {
      for (int at = 0; at<len; at += len> 64 ? 37 : 1) {
        std::string in(static_cast<size_t>(len), 'x');
        in[static_cast<size_t>(at)] = probe;
        in[static_cast<size_t>(len - 1)] = len % 2 ? '>' : 'y';
        vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
        vellix_strbuf_append_cstr(&b, "kept");
        // Exactly len bytes on the heap, so that a read past them shows.
        std::vector<unsigned char> exact(in.begin(), in.end());
        escape_html(&b, exact.data(), len);
        ASSERT_EQ(std::string(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size)),
                  "kept" + html_byte_by_byte(in))
            << "length " << len << ", byte " << static_cast<int>(probe) << " at " << at;
        ASSERT_EQ(b.ptr[b.size], 0);
        vellix_strbuf_release(&b);
      }
    }
  }
  std::string all_quotes(1024, '"');  // the worst case of the direct path
  EXPECT_EQ(html(all_quotes), html_byte_by_byte(all_quotes));
}

TEST(EscapeHtml, NonPositiveLengthAppendsNothing) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  vellix_strbuf_append_cstr(&b, "x");
  escape_html(&b, reinterpret_cast<const unsigned char *>("<"), 0);
  escape_html(&b, reinterpret_cast<const unsigned char *>("<"), -4);
  escape_href(&b, reinterpret_cast<const unsigned char *>(" "), 0);
  EXPECT_STREQ(reinterpret_cast<char *>(b.ptr), "x");
  vellix_strbuf_release(&b);
}

TEST(EscapeHref, EveryByte) {
  const char *safe_punct = "!#$%()*+,-./:;=?@_~";
  int safe = 0;
  for (int c = 0; c < 256; c++) {
    std::string in(1, static_cast<char>(c));
    bool is_safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   (c != 0 && std::strchr(safe_punct, c) != nullptr);
    safe += is_safe;
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    std::string want = is_safe ? in : c == '&' ? "&amp;" : c == '\'' ? "&#x27;" : hex;
    EXPECT_EQ(href(in), want) << c;
    // Long destinations are looked at sixteen bytes at a time: the byte
    // must be found the same way at every place in a block.
    for (size_t at : {0, 1, 7, 8, 14, 15, 16, 31, 37}) {
      std::string run(40, 'k');
      run[at] = static_cast<char>(c);
      EXPECT_EQ(href(run), run.substr(0, at) + want + run.substr(at + 1)) << c << " at " << at;
    }
  }
  EXPECT_EQ(safe, 81);
}

TEST(EscapeHref, Destinations) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"/a b?x=1&y='2'", "/a%20b?x=1&amp;y=&#x27;2&#x27;"},
      {"\xC3\xA9", "%C3%A9"},
      {"a%20b%", "a%20b%"},  // existing escapes and a lone % pass unchanged
      {"[]\"<>\\`|", "%5B%5D%22%3C%3E%5C%60%7C"},
      {"{^}", "%7B%5E%7D"},
      {std::string("\0\n", 2), "%00%0A"},
      {"https://example.com/path_(x)~", "https://example.com/path_(x)~"},
  };
  for (const Case &c : cases) EXPECT_EQ(href(c.in), c.want) << c.in;
}

// Safe bytes are skipped in blocks and words, the last block overlapping
// the one before: an unsafe one at every offset of every length up to
// three blocks.
TEST(EscapeHref, UnsafeByteAtAnyOffset) {
  for (int len = 1; len <= 48; len++) {
    for (int at = 0; at < len; at++) {
      std::string in(static_cast<size_t>(len), 'a');
      in[static_cast<size_t>(at)] = ' ';
      std::string want =
          in.substr(0, static_cast<size_t>(at)) + "%20" + in.substr(static_cast<size_t>(at) + 1);
      EXPECT_EQ(href(in), want) << "length " << len << ", at " << at;
    }
  }
}
