// xml_render_test.cpp: the XML form of trees: elements, attributes, escaping and indentation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vellix.h"

namespace {

const std::string header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n";
const std::string doc_open = "<document xmlns=\"http://commonmark.org/xml/1.0\">\n";

std::string xml_of(vellix_node *root, int options = VELLIX_OPT_DEFAULT) {
  char *s = vellix_render_xml(root, options);
  std::string out(s);
  std::free(s);
  return out;
}

// The output after the two header lines, which every call must start with.
std::string body_of(vellix_node *root, int options = VELLIX_OPT_DEFAULT) {
  std::string out = xml_of(root, options);
  EXPECT_EQ(out.compare(0, header.size(), header), 0) << out;
  return out.substr(std::min(header.size(), out.size()));
}

struct owned_tree {
  vellix_node *root;
  explicit owned_tree(vellix_node *r) : root(r) {}
  ~owned_tree() { vellix_node_free(root); }
};

vellix_node *with_literal(vellix_node_type type, const char *s) {
  vellix_node *n = vellix_node_new(type);
  vellix_node_set_literal(n, s);
  return n;
}

TEST(XmlTree, ParagraphDocument) {
  owned_tree t(vellix_node_new(VELLIX_NODE_DOCUMENT));
  vellix_node *p = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  ASSERT_TRUE(vellix_node_append_child(p, with_literal(VELLIX_NODE_TEXT, "Hi")));
  ASSERT_TRUE(vellix_node_append_child(t.root, p));
  EXPECT_EQ(body_of(t.root), doc_open +
                                 "  <paragraph>\n"
                                 "    <text xml:space=\"preserve\">Hi</text>\n"
                                 "  </paragraph>\n"
                                 "</document>\n");
}

TEST(XmlTree, EmptyContainersAndLeavesWithoutLiteral) {
  owned_tree t(vellix_node_new(VELLIX_NODE_DOCUMENT));
  EXPECT_EQ(body_of(t.root), "<document xmlns=\"http://commonmark.org/xml/1.0\" />\n");
  vellix_node *p = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  ASSERT_TRUE(vellix_node_append_child(p, vellix_node_new(VELLIX_NODE_SOFTBREAK)));
  ASSERT_TRUE(vellix_node_append_child(p, vellix_node_new(VELLIX_NODE_LINEBREAK)));
  ASSERT_TRUE(vellix_node_append_child(p, vellix_node_new(VELLIX_NODE_EMPH)));
  ASSERT_TRUE(vellix_node_append_child(p, with_literal(VELLIX_NODE_CODE, "")));
  ASSERT_TRUE(vellix_node_append_child(t.root, p));
  ASSERT_TRUE(vellix_node_append_child(t.root, vellix_node_new(VELLIX_NODE_THEMATIC_BREAK)));
  ASSERT_TRUE(vellix_node_append_child(t.root, with_literal(VELLIX_NODE_HTML_BLOCK, "<x>\n")));
  EXPECT_EQ(body_of(t.root), doc_open +
                                 "  <paragraph>\n"
                                 "    <softbreak />\n"
                                 "    <linebreak />\n"
                                 "    <emph />\n"
                                 "    <code xml:space=\"preserve\"></code>\n"
                                 "  </paragraph>\n"
                                 "  <thematic_break />\n"
                                 "  <html_block xml:space=\"preserve\">&lt;x&gt;\n</html_block>\n"
                                 "</document>\n");
}

TEST(XmlTree, ListAttributes) {
  struct list_case {
    vellix_list_type type;
    vellix_delim_type delim;
    int start;
    int tight;
    const char *want;
  };
  const list_case cases[] = {
      {VELLIX_LIST_ORDERED, VELLIX_DELIM_PAREN, 2, 1,
       "<list type=\"ordered\" start=\"2\" delim=\"paren\" tight=\"true\" />\n"},
      {VELLIX_LIST_ORDERED, VELLIX_DELIM_PERIOD, 0, 0,
       "<list type=\"ordered\" start=\"0\" delim=\"period\" tight=\"false\" />\n"},
      {VELLIX_LIST_ORDERED, VELLIX_DELIM_NONE, 7, 0,
       "<list type=\"ordered\" start=\"7\" tight=\"false\" />\n"},
      {VELLIX_LIST_BULLET, VELLIX_DELIM_PAREN, 5, 0, "<list type=\"bullet\" tight=\"false\" />\n"},
      {VELLIX_LIST_BULLET, VELLIX_DELIM_NONE, 0, 1, "<list type=\"bullet\" tight=\"true\" />\n"},
  };
  for (const list_case &c : cases) {
    owned_tree t(vellix_node_new(VELLIX_NODE_LIST));
    ASSERT_TRUE(vellix_node_set_list_type(t.root, c.type));
    if (c.delim != VELLIX_DELIM_NONE) {
      ASSERT_TRUE(vellix_node_set_list_delim(t.root, c.delim));
    }
    ASSERT_TRUE(vellix_node_set_list_start(t.root, c.start));
    ASSERT_TRUE(vellix_node_set_list_tight(t.root, c.tight));
    EXPECT_EQ(body_of(t.root), c.want);
  }
}

TEST(XmlTree, TypeAttributes) {
  struct attr_case {
    vellix_node *node;
    const char *want;
  };
  vellix_node *h = vellix_node_new(VELLIX_NODE_HEADING);
  vellix_node_set_heading_level(h, 2);
  vellix_node *code_plain = with_literal(VELLIX_NODE_CODE_BLOCK, "x\n");
  vellix_node *code_info = with_literal(VELLIX_NODE_CODE_BLOCK, "x\n");
  vellix_node_set_fence_info(code_info, "python \"3\"");
  vellix_node *custom = vellix_node_new(VELLIX_NODE_CUSTOM_BLOCK);
  vellix_node *custom_in = vellix_node_new(VELLIX_NODE_CUSTOM_INLINE);
  vellix_node_set_on_enter(custom_in, "<b class=\"k\">");
  vellix_node_set_on_exit(custom_in, "</b>");
  vellix_node *link = vellix_node_new(VELLIX_NODE_LINK);
  vellix_node_set_url(link, "/a?b=1&c=<2>");
  vellix_node *link_bare = vellix_node_new(VELLIX_NODE_LINK);
  vellix_node *img = vellix_node_new(VELLIX_NODE_IMAGE);
  vellix_node_set_url(img, "i.png");
  vellix_node_set_title(img, "it's \"t\"");
  const attr_case cases[] = {
      {h, "<heading level=\"2\" />\n"},
      {code_plain, "<code_block xml:space=\"preserve\">x\n</code_block>\n"},
      {code_info,
       "<code_block info=\"python &quot;3&quot;\" xml:space=\"preserve\">x\n</code_block>\n"},
      {custom, "<custom_block on_enter=\"\" on_exit=\"\" />\n"},
      {custom_in,
       "<custom_inline on_enter=\"&lt;b class=&quot;k&quot;&gt;\" on_exit=\"&lt;/b&gt;\" />\n"},
      {link, "<link destination=\"/a?b=1&amp;c=&lt;2&gt;\" />\n"},
      {link_bare, "<link destination=\"\" />\n"},
      {img, "<image destination=\"i.png\" title=\"it's &quot;t&quot;\" />\n"},
  };
  for (const attr_case &c : cases) {
    EXPECT_EQ(body_of(c.node), c.want);
    vellix_node_free(c.node);
  }
}

TEST(XmlTree, EscapeTable) {
  struct escape_case {
    std::string literal;
    std::string want;
  };
  const escape_case cases[] = {
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'"},
      {"\x01x\x08\x0B\x0C\x0E\x1F",
       "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "\xEF\xBF\xBD"},
      {"\t\n\r\x7F", "\t\n\r\x7F"},
      {"x\xEF\xBF\xBFy\xEF\xBF\xBE", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      // Only the ends of EF BF BE and EF BF BF are non-characters.
      {"\xC2\xBF\xC2\xBE\xEF\xBE\xBF\xE2\xBF\xBE\xEF\xBF\xBD",
       "\xC2\xBF\xC2\xBE\xEF\xBE\xBF\xE2\xBF\xBE\xEF\xBF\xBD"},
      // Bytes that are not well-formed UTF-8 may not stand in XML either:
      // each becomes U+FFFD, and the text after them is kept.
      {"\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a\xFF"
       "b\xC0\x80"
       "c",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"
       "c"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const escape_case &c : cases) {
    owned_tree t(with_literal(VELLIX_NODE_TEXT, c.literal.c_str()));
    EXPECT_EQ(body_of(t.root), "<text xml:space=\"preserve\">" + c.want + "</text>\n");
  }
  // The same table serves attribute values.
  owned_tree link(vellix_node_new(VELLIX_NODE_LINK));
  vellix_node_set_url(link.root, "\x02\xEF\xBF\xBE\"");
  EXPECT_EQ(body_of(link.root), "<link destination=\"\xEF\xBF\xBD\xEF\xBF\xBD&quot;\" />\n");
}

TEST(XmlTree, IndentationStopsAtFortyColumns) {
  const int depth = 25;
  owned_tree t(vellix_node_new(VELLIX_NODE_DOCUMENT));
  vellix_node *cur = t.root;
  for (int i = 0; i < depth; i++) {
    vellix_node *q = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
    ASSERT_TRUE(vellix_node_append_child(cur, q));
    cur = q;
  }
  ASSERT_TRUE(vellix_node_append_child(cur, vellix_node_new(VELLIX_NODE_THEMATIC_BREAK)));
  std::string want = doc_open;
  for (int i = 1; i <= depth; i++)
    want += std::string(std::min(2 * i, 40), ' ') + "<block_quote>\n";
  want += std::string(40, ' ') + "<thematic_break />\n";
  for (int i = depth; i >= 1; i--)
    want += std::string(std::min(2 * i, 40), ' ') + "</block_quote>\n";
  want += "</document>\n";
  EXPECT_EQ(body_of(t.root), want);
}

TEST(XmlTree, DeepTreesStayLinear) {
  const int depth = 100000;
  owned_tree t(vellix_node_new(VELLIX_NODE_DOCUMENT));
  vellix_node *cur = t.root;
  for (int i = 0; i < depth; i++) {
    vellix_node *q = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
    ASSERT_TRUE(vellix_node_append_child(cur, q));
    cur = q;
  }
  std::string body = body_of(t.root);
  // 19 levels below 40 columns in each direction, then 40 columns each;
  // the innermost quote is an empty element.
  size_t open = std::string("<block_quote>\n").size(),
         close = std::string("</block_quote>\n").size();
  size_t want = doc_open.size() + std::string("</document>\n").size();
  for (int i = 1; i < depth; i++) want += 2 * std::min(2 * i, 40) + open + close;
  want += 40 + std::string("<block_quote />\n").size();
  EXPECT_EQ(body.size(), want);
}

TEST(XmlTree, SourcePositionsOnlyForParsedNodes) {
  owned_tree t(vellix_node_new(VELLIX_NODE_PARAGRAPH));
  EXPECT_EQ(body_of(t.root, VELLIX_OPT_SOURCEPOS), "<paragraph />\n");

  const char md[] = "# Hi\n\n- a\n";
  vellix_node *doc = vellix_parse_document(md, sizeof md - 1, VELLIX_OPT_DEFAULT);
  owned_tree parsed(doc);
  EXPECT_EQ(body_of(doc, VELLIX_OPT_SOURCEPOS),
            "<document sourcepos=\"1:1-3:3\" xmlns=\"http://commonmark.org/xml/1.0\">\n"
            "  <heading sourcepos=\"1:1-1:4\" level=\"1\">\n"
            "    <text sourcepos=\"1:3-1:4\" xml:space=\"preserve\">Hi</text>\n"
            "  </heading>\n"
            "  <list sourcepos=\"3:1-3:3\" type=\"bullet\" tight=\"true\">\n"
            "    <item sourcepos=\"3:1-3:3\">\n"
            "      <paragraph sourcepos=\"3:3-3:3\">\n"
            "        <text sourcepos=\"3:3-3:3\" xml:space=\"preserve\">a</text>\n"
            "      </paragraph>\n"
            "    </item>\n"
            "  </list>\n"
            "</document>\n");
}

TEST(XmlTree, ElementNamesAreTheTypeStrings) {
  for (int type = VELLIX_NODE_NONE; type <= VELLIX_NODE_IMAGE; type++) {
    owned_tree t(vellix_node_new(static_cast<vellix_node_type>(type)));
    std::string want = std::string("<") + vellix_node_get_type_string(t.root);
    std::string body = body_of(t.root);
    EXPECT_EQ(body.compare(0, want.size(), want), 0) << body;
    EXPECT_TRUE(body[want.size()] == ' ' || body[want.size()] == '>') << body;
  }
}

TEST(XmlTree, UnknownNodeTypesStillGiveWellFormedElements) {
  // Types beyond the known range can sit in custom blocks; their type string
  // "<unknown>" is no XML name, so the element is named "unknown".
  // A value whose low 16 bits name a heading is no heading either.
  owned_tree t(vellix_node_new(VELLIX_NODE_CUSTOM_BLOCK));
  for (int type : {1000, 65536 + VELLIX_NODE_HEADING, -1})
    ASSERT_TRUE(
        vellix_node_append_child(t.root, vellix_node_new(static_cast<vellix_node_type>(type))));
  ASSERT_TRUE(vellix_node_append_child(t.root, vellix_node_new(VELLIX_NODE_NONE)));
  EXPECT_EQ(body_of(t.root),
            "<custom_block on_enter=\"\" on_exit=\"\">\n  <unknown />\n  <unknown />\n  <unknown "
            "/>\n  <none />\n</custom_block>\n");
  char *html = vellix_render_html(t.root, VELLIX_OPT_DEFAULT);
  EXPECT_STREQ(html, "");  // a custom block with empty enter and exit texts, and no <h0>
  free(html);
}

}  // namespace
