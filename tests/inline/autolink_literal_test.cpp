// autolink_literal_test.cpp: bare URLs, www. domains and e-mail addresses in text, and where they
// must not become links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "inline_fixture.h"

namespace inline_test {
namespace {

std::string links(const std::string &md, int extra = 0) {
  return inlines(md, VELLIX_OPT_AUTOLINKS | extra);
}

// The destinations of every link in the parsed document.
std::vector<std::string> link_urls(const std::string &md) {
  std::vector<std::string> urls;
  vellix_node *doc = vellix_parse_document(md.data(), md.size(), VELLIX_OPT_AUTOLINKS);
  vellix_iter *it = vellix_iter_new(doc);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (ev == VELLIX_EVENT_ENTER && vellix_node_get_type(n) == VELLIX_NODE_LINK)
      urls.push_back(vellix_node_get_url(n));
  }
  vellix_iter_free(it);
  vellix_node_free(doc);
  return urls;
}

struct link_case {
  const char *md;
  const char *tree;
};

TEST(AutolinkLiterals, MakeLinksWithGitHubsEndings) {
  const link_case cases[] = {
      {"www.commonmark.org", "{link http://www.commonmark.org:www.commonmark.org}"},
      {"Visit www.commonmark.org/help for more.",
       "Visit {link http://www.commonmark.org/help:www.commonmark.org/help} for more."},
      {"https://x.org/a?b=c#d and http://y.io",
       "{link https://x.org/a?b=c#d:https://x.org/a?b=c#d} and {link http://y.io:http://y.io}"},
      // Trailing punctuation goes back to the text, inner punctuation stays.
      {"Visit www.commonmark.org/a.b.",
       "Visit {link http://www.commonmark.org/a.b:www.commonmark.org/a.b}."},
      {"www.x.org?!,:*~_ end", "{link http://www.x.org:www.x.org}?!,:*~_ end"},
      // A closing parenthesis stays only while it has an opener in the link.
      {"(www.google.com/search?q=Markup+(business))",
       "({link "
       "http://www.google.com/search?q=Markup+(business):www.google.com/"
       "search?q=Markup+(business)})"},
      {"www.google.com/search?q=(business))+ok",
       "{link "
       "http://www.google.com/search?q=(business))+ok:www.google.com/search?q=(business))+ok}"},
      {"http://a.b/c_(d)))", "{link http://a.b/c_(d):http://a.b/c_(d)}))"},
      // An entity-like ending is not part of the link; other semicolons are.
      {"www.google.com/search?q=commonmark&hl=en",
       "{link "
       "http://www.google.com/search?q=commonmark&hl=en:www.google.com/search?q=commonmark&hl=en}"},
      {"www.google.com/search?q=commonmark&hl;",
       "{link http://www.google.com/search?q=commonmark:www.google.com/search?q=commonmark}&hl;"},
      {"http://x.org/a;b;", "{link http://x.org/a;b;:http://x.org/a;b;}"},
      // The link ends at whitespace or '<', and takes markup characters in the path as they are.
      {"www.x.org/a<b", "{link http://www.x.org/a:www.x.org/a}<b"},
      {"http://x.org/`a`*b*\\", "{link http://x.org/`a`*b*\\:http://x.org/`a`*b*\\}"},
      // Character references are decoded in the destination and the text.
      {"http://x.org/?a=1&amp;b=&copy;x",
       "{link http://x.org/?a=1&b=\xC2\xA9x:http://x.org/?a=1&b=\xC2\xA9x}"},
      {"https://localhost:8080/x", "{link https://localhost:8080/x:https://localhost:8080/x}"},
      // E-mail addresses.
      {"foo@bar.baz", "{link mailto:foo@bar.baz:foo@bar.baz}"},
      {"hello@mail+xyz.example isn't valid, but hello+xyz@mail.example is.",
       "hello@mail+xyz.example isn't valid, but {link "
       "mailto:hello+xyz@mail.example:hello+xyz@mail.example} is."},
      {"a.b-c_d@a.b", "{link mailto:a.b-c_d@a.b:a.b-c_d@a.b}"},
      {"a.b-c_d@a.b.", "{link mailto:a.b-c_d@a.b:a.b-c_d@a.b}."},
      {"-x@y.org", "-{link mailto:x@y.org:x@y.org}"},
      // Emphasis around a link.
      {"*www.x.org* _http://y.org_ ~www.z.org~",
       "{em:{link http://www.x.org:www.x.org}} {em:{link http://y.org:http://y.org}} ~{link "
       "http://www.z.org:www.z.org}~"},
  };
  for (const link_case &c : cases) EXPECT_EQ(links(c.md), c.tree) << c.md;
}

TEST(AutolinkLiterals, StayTextWhereTheyMustNotTrigger) {
  const char *cases[] = {
      // Invalid domains: an underscore in the last two labels, no period, nothing at all.
      "www.a_b.com",
      "www.x.a_b",
      "www.",
      "www.,",
      "http://",
      "http://.",
      "https:// x",
      // Not at the start of a word.
      "xwww.a.com",
      "ahttp://a.com",
      ".www.a.com",
      // E-mail addresses without a period, ending in '-' or '_', or with '+' after the '@'.
      "a@b",
      "a.b-c_d@a.b-",
      "a.b-c_d@a.b_",
      "x@y+z",
      "@a.com",
      // Only the lower-case prefixes count.
      "WWW.A.COM",
      "HTTP://A.COM",
  };
  for (const char *md : cases) EXPECT_EQ(links(md), md);
}

TEST(AutolinkLiterals, CodeAutolinksAndRawHtmlAreReadFirst) {
  EXPECT_EQ(links("`www.a.com`"), "{code:www.a.com}");
  EXPECT_EQ(links("<http://a.com/x>."), "{link http://a.com/x:http://a.com/x}.");
  EXPECT_EQ(links("x <a href=\"http://a.com\">"), "x {html:<a href=\"http://a.com\">}");
}

// A bare URL inside link text would run on over the "](" and eat the
// destination; the explicit link wins and its text stays plain.
TEST(AutolinkLiterals, NeverInsideLinksOrImages) {
  EXPECT_EQ(links("[www.a.com](/u) and ![see http://b.org](i.png)"),
            "{link /u:www.a.com} and {img i.png:see http://b.org}");
  EXPECT_EQ(links("[x]: /ref\n\n[www.a.com][x]"), "{link /ref:www.a.com}");
  // Once the brackets are closed, links are found again.
  EXPECT_EQ(links("[a] www.b.org"), "[a] {link http://www.b.org:www.b.org}");
}

TEST(AutolinkLiterals, InContainersAndAcrossLines) {
  EXPECT_EQ(links("> - see\n>   www.a.org\n"), "see{sb}{link http://www.a.org:www.a.org}");
  EXPECT_EQ(links("# www.a.org #"), "{link http://www.a.org:www.a.org}");
  EXPECT_EQ(links("http://a.org\nb"), "{link http://a.org:http://a.org}{sb}b");
}

// Smart punctuation makes '.' and '-' end text runs; links still span them.
TEST(AutolinkLiterals, SpanTheBytesSmartPunctuationReads) {
  EXPECT_EQ(links("see www.a-b.org/c.d...", VELLIX_OPT_SMART_PUNCT),
            "see {link http://www.a-b.org/c.d:www.a-b.org/c.d}\xE2\x80\xA6");
  EXPECT_EQ(links("it's x.y@a-b.org", VELLIX_OPT_SMART_PUNCT),
            "it\xE2\x80\x99s {link mailto:x.y@a-b.org:x.y@a-b.org}");
}

TEST(AutolinkLiterals, PositionsCoverTheLinkText) {
  vellix_node *doc = vellix_parse_document("ab www.c.d e", 12, VELLIX_OPT_AUTOLINKS);
  vellix_node *link = vellix_node_next(vellix_node_first_child(vellix_node_first_child(doc)));
  ASSERT_EQ(vellix_node_get_type(link), VELLIX_NODE_LINK);
  EXPECT_EQ(vellix_node_get_start_column(link), 4);
  EXPECT_EQ(vellix_node_get_end_column(link), 10);
  EXPECT_EQ(vellix_node_get_start_column(vellix_node_first_child(link)), 4);
  vellix_node_free(doc);
}

TEST(AutolinkLiterals, OffWithoutTheirBit) {
  EXPECT_EQ(inlines("www.a.org http://b.org c@d.org"), "www.a.org http://b.org c@d.org");
}

// Only http, https and mailto destinations can come out of plain text, so
// safe output never has to drop one.
TEST(AutolinkLiterals, NeverMakeAScriptCapableDestination) {
  const char *cases[] = {"javascript:alert(1)//www.a.com", "javascript://www.a.com/%0aalert(1)",
                         "data:text/html,http://a.com", "vbscript:x@y.com"};
  for (const char *md : cases) {
    for (const std::string &url : link_urls(md)) {
      EXPECT_TRUE(url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
                  url.rfind("mailto:", 0) == 0)
          << md << " links to " << url;
    }
  }
}

}  // namespace
}  // namespace inline_test
