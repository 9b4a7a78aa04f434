// escape_test.cpp: HTML and link destination escaping, byte by byte and on whole texts.
#include "escape/escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vellix;

namespace {

std::string html(const std::string &in) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  escape_html(&b, reinterpret_cast<const unsigned char *>(in.data()),
              static_cast<int32_t>(in.size()));
  std::string out(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size));
  vellix_strbuf_release(&b);
  return out;
}

std::string href(const std::string &in) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  escape_href(&b, reinterpret_cast<const unsigned char *>(in.data()),
              static_cast<int32_t>(in.size()));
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
