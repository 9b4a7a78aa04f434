// html_render_test.cpp: HTML output for trees built through the API and for parsed documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "counting_mem.h"
#include "vellix.h"

namespace {

// Renders and frees the result with the root's own allocator.
std::string html_of(vellix_node *root, int options = VELLIX_OPT_DEFAULT) {
  char *s = vellix_render_html(root, options);
  std::string out(s);
  std::free(s);
  return out;
}

// The pointer and the size go in separately, so the length doesn't depend on a terminator. The
// result is copied into a std::string before the buffer is released, which leaves callers with
// nothing to free.
std::string md_to_html(const std::string &md, int options = VELLIX_OPT_DEFAULT) {
  char *s = vellix_markdown_to_html(md.data(), md.size(), options);
  std::string out(s);
  std::free(s);
  return out;
}

vellix_node *text(const char *s) {
  vellix_node *t = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(t, s);
  return t;
}

// Serves the types whose content is a literal instead of children: code blocks, code spans and raw
// HTML. The new node has no parent yet, so the caller has to append it to a tree or free it.
vellix_node *with_literal(vellix_node_type type, const char *s) {
  vellix_node *n = vellix_node_new(type);
  vellix_node_set_literal(n, s);
  return n;
}

// A null child gives an empty paragraph that the caller fills, which suits tests needing several
// inlines. The check is EXPECT_TRUE because the ASSERT macros return void and won't compile in a
// function that returns a value.
vellix_node *para(vellix_node *child) {
  vellix_node *p = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  if (child) {
    EXPECT_TRUE(vellix_node_append_child(p, child));
  }
  return p;
}

// The block belongs to the document from here on, so freeing the document frees the block too.
vellix_node *doc_of(vellix_node *block) {
  vellix_node *d = vellix_node_new(VELLIX_NODE_DOCUMENT);
  EXPECT_TRUE(vellix_node_append_child(d, block));
  return d;
}

// A list of one-paragraph items holding the given texts.
vellix_node *list_of(vellix_list_type type, int start, bool tight,
                     std::initializer_list<const char *> items) {
  vellix_node *l = vellix_node_new(VELLIX_NODE_LIST);
  vellix_node_set_list_type(l, type);
  // The start number is set for bullet lists as well; the bullet cases pass 0 and expect a plain
  // <ul>.
  vellix_node_set_list_start(l, start);
  // The flag sits on the list while each item still holds a paragraph, so tight and loose lists
  // have the same node shape and differ only when rendered.
  vellix_node_set_list_tight(l, tight ? 1 : 0);
  for (const char *s : items) {
    vellix_node *item = vellix_node_new(VELLIX_NODE_ITEM);
    EXPECT_TRUE(vellix_node_append_child(item, para(text(s))));
    EXPECT_TRUE(vellix_node_append_child(l, item));
  }
  return l;
}

// Frees the tree at the end of the scope, also when a failed ASSERT returns early from the test.
// Give it the topmost node, and keep one owner per tree, since two would free the same root twice.
struct owned_tree {
  vellix_node *root;
  explicit owned_tree(vellix_node *r) : root(r) {}
  ~owned_tree() { vellix_node_free(root); }
};

// Ordered lists write a start attribute for 3 and for 0 but not for 1, which is what HTML assumes
// without one. In a loose list the paragraph tags come back and each item's content moves to its
// own lines.
TEST(HtmlTree, ListsTightLooseAndStartNumbers) {
  struct list_case {
    vellix_list_type type;
    int start;
    bool tight;
    const char *want;
  };
  const list_case cases[] = {
      {VELLIX_LIST_BULLET, 0, true, "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      {VELLIX_LIST_BULLET, 0, false, "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n"},
      {VELLIX_LIST_ORDERED, 1, true, "<ol>\n<li>a</li>\n<li>b</li>\n</ol>\n"},
      {VELLIX_LIST_ORDERED, 3, true, "<ol start=\"3\">\n<li>a</li>\n<li>b</li>\n</ol>\n"},
      {VELLIX_LIST_ORDERED, 0, true, "<ol start=\"0\">\n<li>a</li>\n<li>b</li>\n</ol>\n"},
  };
  for (const list_case &c : cases) {
    // Every case gets a fresh tree, freed at the end of its iteration, so no case sees the
    // settings of another.
    owned_tree t(doc_of(list_of(c.type, c.start, c.tight, {"a", "b"})));
    EXPECT_EQ(html_of(t.root), c.want) << "type " << c.type << " start " << c.start;
  }
}

TEST(HtmlTree, TightnessOnlyDropsTheParagraphTagsOfDirectItems) {
  // A paragraph inside a block quote inside a tight item keeps its tags:
  // only the grandparent decides.
  vellix_node *l = list_of(VELLIX_LIST_BULLET, 0, true, {"a"});
  vellix_node *quote = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
  ASSERT_TRUE(vellix_node_append_child(quote, para(text("q"))));
  // The item now holds the paragraph "a" and then the quote. The grandparent of "a" is the tight
  // list, so its tags go; the grandparent of "q" is the item, so its tags stay.
  ASSERT_TRUE(vellix_node_append_child(vellix_node_first_child(l), quote));
  owned_tree t(doc_of(l));
  // The newline after "a" comes from the quote, which must start on a fresh line. A tight item
  // with text alone stays on one line, as in <li>a</li>.
  EXPECT_EQ(html_of(t.root), "<ul>\n<li>a\n<blockquote>\n<p>q</p>\n</blockquote>\n</li>\n</ul>\n");
}

// The info string is cut at the first space or tab, so "ruby startline=3" gives language-ruby and
// "c++\tx" gives language-c++. A null or empty info writes no class. The last case has no blank to
// cut at, so it reaches the attribute whole and must be escaped there.
TEST(HtmlTree, CodeBlocksEscapeAndUseTheFirstWordOfTheInfo) {
  struct code_case {
    const char *info;
    const char *want_open;
  };
  const code_case cases[] = {
      {nullptr, "<pre><code>"},
      {"", "<pre><code>"},
      {"ruby startline=3", "<pre><code class=\"language-ruby\">"},
      {"c++\tx", "<pre><code class=\"language-c++\">"},
      {"a\"><script>", "<pre><code class=\"language-a&quot;&gt;&lt;script&gt;\">"},
  };
  for (const code_case &c : cases) {
    // The literal holds <, &, > and a double quote, so one block covers the four escapes. It also
    // ends in a newline, and the closing tags follow that directly.
    vellix_node *cb = with_literal(VELLIX_NODE_CODE_BLOCK, "if (a < b && c > \"d\") {}\n");
    vellix_node_set_fence_info(cb, c.info);
    owned_tree t(doc_of(cb));
    EXPECT_EQ(html_of(t.root), std::string(c.want_open) +
                                   "if (a &lt; b &amp;&amp; c &gt; &quot;d&quot;) {}\n"
                                   "</code></pre>\n")
        << (c.info ? c.info : "(null)");
  }
}

TEST(HtmlTree, HeadingsOfEveryLevel) {
  for (int level = 1; level <= 6; level++) {
    vellix_node *h = vellix_node_new(VELLIX_NODE_HEADING);
    // A refused level stops the test here, before a heading with some other level could be
    // compared.
    ASSERT_TRUE(vellix_node_set_heading_level(h, level));
    ASSERT_TRUE(vellix_node_append_child(h, text("t")));
    owned_tree t(doc_of(h));
    std::string d = std::to_string(level);
    EXPECT_EQ(html_of(t.root), "<h" + d + ">t</h" + d + ">\n");
  }
}

// Blocks with different endings stand next to each other. A block that already ended its line must
// not cause a second newline, and one that didn't must get its newline before the next block.
TEST(HtmlTree, BlocksStartOnFreshLinesWithoutBlankLines) {
  vellix_node *d = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_node *quote = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
  ASSERT_TRUE(vellix_node_append_child(quote, para(text("q"))));
  ASSERT_TRUE(vellix_node_append_child(d, quote));
  // This literal has no final newline while the later "<p>\n" has one, so both sides of the
  // newline rule are met when raw HTML is copied.
  ASSERT_TRUE(vellix_node_append_child(d, with_literal(VELLIX_NODE_HTML_BLOCK, "<div>x</div>")));
  ASSERT_TRUE(vellix_node_append_child(d, vellix_node_new(VELLIX_NODE_THEMATIC_BREAK)));
  ASSERT_TRUE(vellix_node_append_child(d, with_literal(VELLIX_NODE_HTML_BLOCK, "<p>\n")));
  ASSERT_TRUE(vellix_node_append_child(d, para(text("z"))));
  owned_tree t(d);
  // With default options both raw blocks become the same placeholder on a line of its own, so the
  // ending of the literal makes no difference.
  EXPECT_EQ(html_of(t.root),
            "<blockquote>\n<p>q</p>\n</blockquote>\n<!-- raw HTML omitted -->\n<hr />\n"
            "<!-- raw HTML omitted -->\n<p>z</p>\n");
  // Raw literals are copied as they are; a newline is added only when the
  // literal does not end with one.
  EXPECT_EQ(html_of(t.root, VELLIX_OPT_ALLOW_UNSAFE),
            "<blockquote>\n<p>q</p>\n</blockquote>\n<div>x</div>\n<hr />\n<p>\n<p>z</p>\n");
}

TEST(HtmlTree, EmptyDocumentAndInlineRoots) {
  owned_tree empty(vellix_node_new(VELLIX_NODE_DOCUMENT));
  // A document writes no tag of its own, so without children the result is an empty string, not a
  // newline.
  EXPECT_EQ(html_of(empty.root), "");

  vellix_node *em = vellix_node_new(VELLIX_NODE_EMPH);
  ASSERT_TRUE(vellix_node_append_child(em, text("x")));
  owned_tree t(em);
  // An inline root gets no paragraph around it and no newline at the end, since only blocks end
  // their line.
  EXPECT_EQ(html_of(t.root), "<em>x</em>");
  // The walk never leaves the root, even when it has siblings.
  vellix_node *p = para(nullptr);
  ASSERT_TRUE(vellix_node_append_child(p, text("a")));
  ASSERT_TRUE(vellix_node_append_child(p, text("b")));
  owned_tree tp(p);
  // Rendering starts at the first text, so a "b" in the output would mean that the walk had moved
  // on to the sibling. The child is only borrowed; tp still owns it through the paragraph.
  EXPECT_EQ(html_of(vellix_node_first_child(p)), "a");
}

TEST(HtmlTree, InlineMarkupAndRawInlineHtml) {
  vellix_node *p = para(nullptr);
  vellix_node *strong = vellix_node_new(VELLIX_NODE_STRONG);
  ASSERT_TRUE(vellix_node_append_child(strong, text("s")));
  ASSERT_TRUE(vellix_node_append_child(p, strong));
  // The code literal is escaped under both option sets below. Only the raw <b> changes between
  // them.
  ASSERT_TRUE(vellix_node_append_child(p, with_literal(VELLIX_NODE_CODE, "<&>")));
  // A hard break writes a newline after its tag, which is why both expected strings go on to a
  // second line inside the paragraph.
  ASSERT_TRUE(vellix_node_append_child(p, vellix_node_new(VELLIX_NODE_LINEBREAK)));
  ASSERT_TRUE(vellix_node_append_child(p, with_literal(VELLIX_NODE_HTML_INLINE, "<b>")));
  // Single quotes and slashes stay as they are in text, unlike the quotes in a link destination,
  // which become &#x27;.
  ASSERT_TRUE(vellix_node_append_child(p, text("'a/b'")));
  owned_tree t(doc_of(p));
  EXPECT_EQ(html_of(t.root),
            "<p><strong>s</strong><code>&lt;&amp;&gt;</code><br />\n"
            "<!-- raw HTML omitted -->'a/b'</p>\n");
  EXPECT_EQ(html_of(t.root, VELLIX_OPT_ALLOW_UNSAFE),
            "<p><strong>s</strong><code>&lt;&amp;&gt;</code><br />\n<b>'a/b'</p>\n");
}

TEST(HtmlTree, SoftBreakOptions) {
  struct soft_case {
    int options;
    const char *want;
  };
  // The last row sets both options to fix which one wins: the break tag is written, not the space.
  const soft_case cases[] = {
      {VELLIX_OPT_DEFAULT, "<p>a\nb</p>\n"},
      {VELLIX_OPT_SOFT_TO_HARD, "<p>a<br />\nb</p>\n"},
      {VELLIX_OPT_SOFT_TO_SPACE, "<p>a b</p>\n"},
      {VELLIX_OPT_SOFT_TO_HARD | VELLIX_OPT_SOFT_TO_SPACE, "<p>a<br />\nb</p>\n"},
  };
  // One tree serves the four rows, so the test also relies on rendering leaving the tree as it
  // was.
  vellix_node *p = para(text("a"));
  ASSERT_TRUE(vellix_node_append_child(p, vellix_node_new(VELLIX_NODE_SOFTBREAK)));
  ASSERT_TRUE(vellix_node_append_child(p, text("b")));
  owned_tree t(doc_of(p));
  for (const soft_case &c : cases) EXPECT_EQ(html_of(t.root, c.options), c.want) << c.options;
}

TEST(HtmlTree, CustomNodesWriteTheirTextsUnescaped) {
  vellix_node *cb = vellix_node_new(VELLIX_NODE_CUSTOM_BLOCK);
  vellix_node_set_on_enter(cb, "<section class=\"x\">");
  vellix_node_set_on_exit(cb, "</section>");
  vellix_node *ci = vellix_node_new(VELLIX_NODE_CUSTOM_INLINE);
  vellix_node_set_on_enter(ci, "<kbd>");
  vellix_node_set_on_exit(ci, "</kbd>");
  // The child text is still escaped to K&amp;, although the enter and exit texts around it are
  // copied unchanged.
  ASSERT_TRUE(vellix_node_append_child(ci, text("K&")));
  ASSERT_TRUE(vellix_node_append_child(cb, ci));  // a custom block may hold inlines directly
  ASSERT_TRUE(vellix_node_append_child(cb, vellix_node_new(VELLIX_NODE_CUSTOM_BLOCK)));
  // Each text of the outer block stands on its own line, whereas the custom inline adds no
  // newlines, so <kbd> and </kbd> stay joined to their content.
  owned_tree t(doc_of(cb));
  // The empty custom block writes no texts and, by the newline rule, no
  // blank lines either.
  EXPECT_EQ(html_of(t.root), "<section class=\"x\">\n<kbd>K&amp;</kbd>\n</section>\n");
}

TEST(HtmlTree, LinksTitlesAndDestinations) {
  struct link_case {
    const char *url;
    const char *title;
    int options;
    const char *want;
  };
  // In the first row the space becomes %20, the ampersand &amp; and the single quote &#x27;; in a
  // title the single quote stays. A null URL still writes an empty href, but a null title writes
  // no attribute. A javascript: destination is emptied while the link and its text remain, unless
  // unsafe output is allowed.
  const link_case cases[] = {
      {"/a b?x=1&y='2'", nullptr, 0, "<a href=\"/a%20b?x=1&amp;y=&#x27;2&#x27;\">t</a>"},
      {"/u", "say \"hi\" <now> & 'then'", 0,
       "<a href=\"/u\" title=\"say &quot;hi&quot; &lt;now&gt; &amp; 'then'\">t</a>"},
      {nullptr, nullptr, 0, "<a href=\"\">t</a>"},
      {"javascript:alert(1)", nullptr, 0, "<a href=\"\">t</a>"},
      {"javascript:alert(1)", nullptr, VELLIX_OPT_ALLOW_UNSAFE,
       "<a href=\"javascript:alert(1)\">t</a>"},
      {"data:image/png;base64,AAAA", nullptr, 0, "<a href=\"data:image/png;base64,AAAA\">t</a>"},
  };
  for (const link_case &c : cases) {
    vellix_node *a = vellix_node_new(VELLIX_NODE_LINK);
    vellix_node_set_url(a, c.url);
    vellix_node_set_title(a, c.title);
    ASSERT_TRUE(vellix_node_append_child(a, text("t")));
    // The link itself is the root here, so the expected strings have no paragraph around them.
    owned_tree t(a);
    EXPECT_EQ(html_of(t.root, c.options), c.want) << (c.url ? c.url : "(null)");
  }
}

TEST(HtmlTree, ImageDescriptionBecomesPlainAltText) {
  vellix_node *img = vellix_node_new(VELLIX_NODE_IMAGE);
  vellix_node_set_url(img, "/i.png");
  vellix_node_set_title(img, "T\"");
  vellix_node *em = vellix_node_new(VELLIX_NODE_EMPH);
  ASSERT_TRUE(vellix_node_append_child(em, text("e")));
  ASSERT_TRUE(vellix_node_append_child(img, em));
  // Hard and soft breaks both turn into one space in the alt text: this one separates "e" from
  // "c<", and the later soft break separates the code from the raw tag.
  ASSERT_TRUE(vellix_node_append_child(img, vellix_node_new(VELLIX_NODE_LINEBREAK)));
  ASSERT_TRUE(vellix_node_append_child(img, with_literal(VELLIX_NODE_CODE, "c<")));
  ASSERT_TRUE(vellix_node_append_child(img, vellix_node_new(VELLIX_NODE_SOFTBREAK)));
  ASSERT_TRUE(vellix_node_append_child(img, with_literal(VELLIX_NODE_HTML_INLINE, "<b x=\"1\">")));
  // If the end of this nested image also ended the alt text, the "k" added after it would land
  // outside the attribute. Its URL and title must not show up either.
  vellix_node *inner = vellix_node_new(VELLIX_NODE_IMAGE);
  vellix_node_set_url(inner, "/j.png");
  vellix_node_set_title(inner, "inner");
  ASSERT_TRUE(vellix_node_append_child(inner, text("n")));
  ASSERT_TRUE(vellix_node_append_child(img, inner));
  vellix_node *ci = vellix_node_new(VELLIX_NODE_CUSTOM_INLINE);
  // The enter text of a custom inline is left out of the alt text, so only the child "k" appears.
  vellix_node_set_on_enter(ci, "<x>");
  ASSERT_TRUE(vellix_node_append_child(ci, text("k")));
  ASSERT_TRUE(vellix_node_append_child(img, ci));
  vellix_node *p = para(img);
  // The text after the image shows that normal output resumes once the outer image has closed.
  ASSERT_TRUE(vellix_node_append_child(p, text("after")));
  owned_tree t(doc_of(p));
  // Raw HTML is escaped inside alt text even when unsafe output is allowed;
  // the nested image adds only its text, and the outer title closes it.
  const char *want =
      "<p><img src=\"/i.png\" alt=\"e c&lt; &lt;b x=&quot;1&quot;&gt;nk\" title=\"T&quot;\" />"
      "after</p>\n";
  EXPECT_EQ(html_of(t.root), want);
  EXPECT_EQ(html_of(t.root, VELLIX_OPT_ALLOW_UNSAFE), want);
}

TEST(HtmlTree, SourcePositionsOnlyOnBlocks) {
  vellix_node *p = para(nullptr);
  vellix_node *em = vellix_node_new(VELLIX_NODE_EMPH);
  ASSERT_TRUE(vellix_node_append_child(em, text("x")));
  ASSERT_TRUE(vellix_node_append_child(p, em));
  // The list is loose so that its inner paragraph writes a tag, which then has to carry a position
  // as well.
  vellix_node *l = list_of(VELLIX_LIST_ORDERED, 2, false, {"y"});
  owned_tree t(vellix_node_new(VELLIX_NODE_DOCUMENT));
  ASSERT_TRUE(vellix_node_append_child(t.root, p));
  ASSERT_TRUE(vellix_node_append_child(t.root, l));
  // Nodes built through the API have no source, so their positions read 0:0-0:0. The emphasis gets
  // no attribute, and start comes before data-sourcepos.
  EXPECT_EQ(html_of(t.root, VELLIX_OPT_SOURCEPOS),
            "<p data-sourcepos=\"0:0-0:0\"><em>x</em></p>\n"
            "<ol start=\"2\" data-sourcepos=\"0:0-0:0\">\n<li data-sourcepos=\"0:0-0:0\">\n"
            "<p data-sourcepos=\"0:0-0:0\">y</p>\n</li>\n</ol>\n");
}

TEST(HtmlTree, OutputUsesTheTreeAllocatorAndLeavesNothingBehind) {
  using namespace vellix_test;
  // This has to run before the first allocation, because the final check expects the live count to
  // return to zero.
  reset_counts();
  vellix_mem *mem = counting_mem();
  {
    // Each node is created with the counting allocator, so that building, rendering and freeing
    // show up in the same counts.
    vellix_node *d = vellix_node_new_with_mem(VELLIX_NODE_DOCUMENT, mem);
    vellix_node *p = vellix_node_new_with_mem(VELLIX_NODE_PARAGRAPH, mem);
    vellix_node *t = vellix_node_new_with_mem(VELLIX_NODE_TEXT, mem);
    vellix_node_set_literal(t, "x");
    ASSERT_TRUE(vellix_node_append_child(p, t));
    ASSERT_TRUE(vellix_node_append_child(d, p));
    // Taken once the tree is complete, so that whatever the nodes and the literal needed is part
    // of the baseline and only rendering can change the number.
    long before = stats().live;
    char *s = vellix_render_html(d, VELLIX_OPT_DEFAULT);
    EXPECT_STREQ(s, "<p>x</p>\n");
    // Only the result is still alive: the iterator and scratch are gone.
    EXPECT_EQ(stats().live, before + 1);
    // The result came from the tree's allocator and must go back to the same one, or the live
    // count would stay above zero.
    mem->free(s);
    vellix_node_free(d);
  }
  EXPECT_EQ(stats().live, 0);
}

TEST(HtmlTree, DeepTreesRenderWithoutRecursion) {
  // At this depth one call per level would risk running out of stack. Destroying the tree at the
  // end of the test meets the same depth.
  const int depth = 100000;
  owned_tree t(vellix_node_new(VELLIX_NODE_DOCUMENT));
  vellix_node *cur = t.root;
  for (int i = 0; i < depth; i++) {
    vellix_node *q = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
    ASSERT_TRUE(vellix_node_append_child(cur, q));
    cur = q;
  }
  ASSERT_TRUE(vellix_node_append_child(cur, para(text("deep"))));
  std::string out = html_of(t.root);
  std::string open = "<blockquote>\n", close = "</blockquote>\n";
  EXPECT_EQ(out.size(), depth * (open.size() + close.size()) + strlen("<p>deep</p>\n"));
  // The paragraph must follow exactly the opening tags, at offset 1300000. Comparing numbers keeps
  // a failure message short where the whole string would run to megabytes.
  EXPECT_EQ(out.find("<p>deep</p>\n"), depth * open.size());
}

// Parsed documents: these need the parsers.

// Any node of a tree can be the root: the walk writes that node and its
// descendants, entering and leaving empty containers, and stops at the
// root's own end however many siblings and ancestors it has.
TEST(HtmlParsed, EveryKindOfSubtreeRootStopsAtItsEnd) {
  // Parses into three top-level blocks: a quote, a tight list whose first item is empty, and a
  // paragraph holding an image and text.
  const char *md = "> *a* b\n\n- \n- c\n\n![i *j*](u) k\n";
  vellix_node *doc = vellix_parse_document(md, strlen(md), VELLIX_OPT_DEFAULT);
  owned_tree t(doc);
  vellix_node *quote = vellix_node_first_child(doc);
  // The inner call gives the paragraph inside the quote, the outer one the emphasis that begins
  // it.
  vellix_node *emph = vellix_node_first_child(vellix_node_first_child(quote));
  vellix_node *list = vellix_node_next(quote);
  vellix_node *empty_item = vellix_node_first_child(list);
  vellix_node *image = vellix_node_first_child(vellix_node_next(list));
  // These roots are borrowed from the document, which t frees. The empty item must still write
  // both of its tags, and the last row is a plain text node with its leading space kept.
  struct {
    vellix_node *root;
    const char *html;
  } cases[] = {
      {quote, "<blockquote>\n<p><em>a</em> b</p>\n</blockquote>\n"},
      {emph, "<em>a</em>"},
      {list, "<ul>\n<li></li>\n<li>c</li>\n</ul>\n"},
      {empty_item, "<li></li>\n"},
      {image, "<img src=\"u\" alt=\"i j\" />"},
      {vellix_node_next(image), " k"},
  };
  for (const auto &c : cases) {
    // The nodes were found by position, so a document parsed into another shape can show up here
    // as a null root, before anything is rendered.
    ASSERT_NE(c.root, nullptr);
    EXPECT_EQ(html_of(c.root), c.html);
  }
}

TEST(HtmlParsed, DocumentsFromMarkdown) {
  struct md_case {
    const char *md;
    int options;
    const char *want;
  };
  // A blank line between items makes the list loose and brings the paragraph tags back. An empty
  // title in the source still writes title="", unlike the null title of a link built by hand. In
  // the image row, the hard break after *e* becomes a single space.
  const md_case cases[] = {
      {"Hello *world*", 0, "<p>Hello <em>world</em></p>\n"},
      {"> q\n", 0, "<blockquote>\n<p>q</p>\n</blockquote>\n"},
      {"- a\n- b\n", 0, "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      {"- a\n\n- b\n", 0, "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n"},
      {"3. x\n", 0, "<ol start=\"3\">\n<li>x</li>\n</ol>\n"},
      {"``` ruby startline=3\n<x>\n```\n", 0,
       "<pre><code class=\"language-ruby\">&lt;x&gt;\n</code></pre>\n"},
      {"a\n<div>\n\nb <i>c</i>\n", 0,
       "<p>a</p>\n<!-- raw HTML omitted -->\n<p>b <!-- raw HTML omitted -->c<!-- raw HTML "
       "omitted --></p>\n"},
      {"a\n<div>\n\nb <i>c</i>\n", VELLIX_OPT_ALLOW_UNSAFE, "<p>a</p>\n<div>\n<p>b <i>c</i></p>\n"},
      {"![*e*  \n`c`](/i \"t\")\n", 0, "<p><img src=\"/i\" alt=\"e c\" title=\"t\" /></p>\n"},
      {"[x](</a b> \"\")\n", 0, "<p><a href=\"/a%20b\" title=\"\">x</a></p>\n"},
      {"a\nb\n", VELLIX_OPT_SOFT_TO_HARD, "<p>a<br />\nb</p>\n"},
      {"a\nb\n", VELLIX_OPT_SOFT_TO_SPACE, "<p>a b</p>\n"},
  };
  for (const md_case &c : cases) EXPECT_EQ(md_to_html(c.md, c.options), c.want) << c.md;
}

TEST(HtmlParsed, SourcePositionsOnBlockTags) {
  // Lines and columns count from 1 and the end is inclusive, so the five letters of "Hello" span
  // 1:1-1:5.
  EXPECT_EQ(md_to_html("Hello", VELLIX_OPT_SOURCEPOS), "<p data-sourcepos=\"1:1-1:5\">Hello</p>\n");
  // On the third line the quote starts at column 1, and the list and its item at column 3. The
  // item's paragraph writes no tag in a tight list, so its position appears nowhere.
  EXPECT_EQ(md_to_html("# *h*\n\n> - a\n", VELLIX_OPT_SOURCEPOS),
            "<h1 data-sourcepos=\"1:1-1:5\"><em>h</em></h1>\n"
            "<blockquote data-sourcepos=\"3:1-3:5\">\n<ul data-sourcepos=\"3:3-3:5\">\n"
            "<li data-sourcepos=\"3:3-3:5\">a</li>\n</ul>\n</blockquote>\n");
}

}  // namespace
