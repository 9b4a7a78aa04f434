// tagfilter_test.cpp: with raw HTML let through, the tag filter disarms exactly the tags that
// take over the rest of a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vellix.h"

namespace {

std::string to_html(const std::string &md, int options) {
  char *s = vellix_markdown_to_html(md.data(), md.size(), options);
  std::string out(s);
  std::free(s);
  return out;
}

constexpr int filtered = VELLIX_OPT_ALLOW_UNSAFE | VELLIX_OPT_TAGFILTER;

struct tag_case {
  const char *md;
  const char *html;
};

TEST(TagFilter, DisarmsOnlyTheListedTags) {
  const tag_case cases[] = {
      // HTML blocks, opening and closing tags, any case.
      {"<script>alert(1)</script>\n", "&lt;script>alert(1)&lt;/script>\n"},
      {"<STYLE>p{}</Style>\n", "&lt;STYLE>p{}&lt;/Style>\n"},
      {"<iframe src=x>\n", "&lt;iframe src=x>\n"},
      {"<div>\n<textarea>\n</div>\n", "<div>\n&lt;textarea>\n</div>\n"},
      {"<plaintext/>\n", "&lt;plaintext/>\n"},
      // Inline raw HTML; the other tags of the same text stay as they are.
      {"a <title>b</title> <em>c</em>\n", "<p>a &lt;title>b&lt;/title> <em>c</em></p>\n"},
      {"x <xmp> <noembed> <noframes\nid=1>\n",
       "<p>x &lt;xmp> &lt;noembed> &lt;noframes\nid=1></p>\n"},
      // Names that merely begin like a listed one are other elements.
      {"<scripts>\n", "<scripts>\n"},
      {"a <stylesheet> b\n", "<p>a <stylesheet> b</p>\n"},
      // Text and code are escaped as always; nothing is filtered twice.
      {"`<script>`\n", "<p><code>&lt;script&gt;</code></p>\n"},
  };
  for (const tag_case &c : cases) EXPECT_EQ(to_html(c.md, filtered), c.html) << c.md;
}

TEST(TagFilter, ChangesNothingWithoutItsBitOrWithoutUnsafeOutput) {
  const std::string md = "<script>x</script>\n\na <title>t</title>\n";
  EXPECT_EQ(to_html(md, VELLIX_OPT_ALLOW_UNSAFE),
            "<script>x</script>\n<p>a <title>t</title></p>\n");
  // Without unsafe output raw HTML is omitted whether or not it is filtered.
  EXPECT_EQ(to_html(md, VELLIX_OPT_TAGFILTER), to_html(md, VELLIX_OPT_DEFAULT));
}

// A block made through the API may end inside a tag name.
TEST(TagFilter, TagNameAtTheEndOfTheLiteral) {
  vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_node *html = vellix_node_new(VELLIX_NODE_HTML_BLOCK);
  ASSERT_TRUE(vellix_node_set_literal(html, "a<script"));
  ASSERT_TRUE(vellix_node_append_child(doc, html));
  char *s = vellix_render_html(doc, filtered);
  EXPECT_STREQ(s, "a&lt;script\n");
  std::free(s);
  vellix_node_free(doc);
}

}  // namespace
