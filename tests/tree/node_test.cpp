// node_test.cpp: node creation, type names, typed accessors and freeing.
#include <cstring>
#include <set>
#include <vector>

#include "tree_helpers.h"

using namespace tree_test;

namespace {

// Exercises the public node calls one at a time: what a new node holds, how its type prints, which
// types each accessor serves, which values the setters refuse, and what freeing releases. Nodes
// come from the counting allocator through `make` (one test also tries the default allocator), and
// the fixture's teardown fails if a block is still live, so a test has to free each root it leaves
// detached. Nodes linked into a tree go with its root. The accessor test is driven by the
// `families` table, where each row pairs a setter and a getter with the types that accept them.
class NodeTest : public CountingTest {};

// A null node prints "NONE" in capitals, while a real node of type 0 prints "none", so the two
// cases can be told apart by the string.
TEST_F(NodeTest, TypeStrings) {
  EXPECT_STREQ(vellix_node_get_type_string(nullptr), "NONE");
  EXPECT_EQ(vellix_node_get_type(nullptr), VELLIX_NODE_NONE);
  // Indexed by the numeric type value, so the order here has to follow the enum: "document" is 1,
  // "paragraph" is 8 and "front_matter", the last, is 25. A type inserted in the middle of the
  // enum shifts the rest and needs its name at the same place.
  const char *names[] = {
      "none",           "document",      "block_quote",  "list",       "item",
      "code_block",     "html_block",    "custom_block", "paragraph",  "heading",
      "thematic_break", "text",          "softbreak",    "linebreak",  "code",
      "html_inline",    "custom_inline", "emph",         "strong",     "link",
      "image",          "table",         "table_row",    "table_cell", "footnote_definition",
      "front_matter"};
  for (int t = 0; t <= VELLIX_NODE_FRONT_MATTER; t++) {
    vellix_node *n = make(static_cast<vellix_node_type>(t));
    EXPECT_EQ(vellix_node_get_type(n), t);
    EXPECT_STREQ(vellix_node_get_type_string(n), names[t]) << t;
    vellix_node_free(n);
  }
  // Checked apart because its name is not in the table above and the loop does not reach its
  // value.
  vellix_node *ref = make(VELLIX_NODE_FOOTNOTE_REFERENCE);
  EXPECT_STREQ(vellix_node_get_type_string(ref), "footnote_reference");
  vellix_node_free(ref);
  vellix_node *unknown = make(static_cast<vellix_node_type>(100));
  EXPECT_STREQ(vellix_node_get_type_string(unknown), "<unknown>");
  vellix_node_free(unknown);
}

// A type value is kept whole: one whose low 16 bits name a known type is
// still unknown (it once became a heading of level 0, or a list of no type).
TEST_F(NodeTest, ValuesBeyondTheTableAreUnknownWhateverTheirLowBits) {
  // Adding 65536 leaves the low 16 bits as they were: a heading is 9, so 65545 cut to 16 bits
  // would read as 9 again. The same holds for -65536 + 8, which would read as a paragraph. The low
  // half of -1 is all ones, and that of 1 << 30 is zero.
  const int values[] = {65536 + VELLIX_NODE_HEADING,    65536 + VELLIX_NODE_LIST,
                        65536 + VELLIX_NODE_TEXT,       -1,
                        -65536 + VELLIX_NODE_PARAGRAPH, 1 << 30};
  for (int v : values) {
    vellix_node *n = make(static_cast<vellix_node_type>(v));
    EXPECT_EQ(vellix_node_get_type(n), v);
    EXPECT_STREQ(vellix_node_get_type_string(n), "<unknown>") << v;
    EXPECT_EQ(vellix_node_get_heading_level(n), 0) << v;
    EXPECT_EQ(vellix_node_get_list_type(n), VELLIX_LIST_NONE) << v;
    EXPECT_EQ(vellix_node_get_literal(n), nullptr) << v;
    vellix_node *doc = make(VELLIX_NODE_DOCUMENT);
    vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
    // Neither a document nor a paragraph takes a child of unknown type. A refused append leaves
    // the child detached, so `n` can still be offered to another parent below.
    EXPECT_FALSE(vellix_node_append_child(doc, n)) << v;
    EXPECT_FALSE(vellix_node_append_child(para, n)) << v;
    vellix_node *text = make(VELLIX_NODE_TEXT, "t");
    // An unknown type takes no children either, so `text` stays detached and has to be freed by
    // itself.
    EXPECT_FALSE(vellix_node_append_child(n, text)) << v;
    vellix_node *custom = make(VELLIX_NODE_CUSTOM_BLOCK);
    // A custom block does accept it. From here `n` belongs to `custom`, and to `doc` after the
    // next append, so freeing `doc` releases all three and `n` must not be freed again.
    EXPECT_TRUE(vellix_node_append_child(custom, n)) << v;
    ASSERT_TRUE(vellix_node_append_child(doc, custom));
    vellix_node_free(doc);
    vellix_node_free(text);
    vellix_node_free(para);
  }
}

// Pins the state a node has before any setter runs. Other tests lean on these defaults, for
// example when they set a value that must differ from the default to be noticed.
TEST_F(NodeTest, NewNodeIsDetachedWithTypeDefaults) {
  vellix_node *list = make(VELLIX_NODE_LIST);
  EXPECT_EQ(vellix::node_mem(list), vellix_test::counting_mem());
  EXPECT_EQ(vellix_node_get_list_type(list), VELLIX_LIST_BULLET);
  EXPECT_EQ(vellix_node_get_list_delim(list), VELLIX_DELIM_NONE);
  EXPECT_EQ(vellix_node_get_list_start(list), 0);
  EXPECT_EQ(vellix_node_get_list_tight(list), 0);
  EXPECT_EQ(list->flags, vellix::node_layouts[list->type].flags);  // no state, only layout
  EXPECT_EQ(list->parent, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(vellix::first_child(list), nullptr);
  // The four positions are joined with a bitwise or, which is 0 only if each of them is 0.
  EXPECT_EQ(vellix_node_get_start_line(list) | vellix_node_get_start_column(list) |
                vellix_node_get_end_line(list) | vellix_node_get_end_column(list),
            0);
  vellix_node *heading = make(VELLIX_NODE_HEADING);
  EXPECT_EQ(vellix_node_get_heading_level(heading), 1);
  vellix_node_free(list);
  vellix_node_free(heading);

  // Without an allocator argument the node takes the library's default one. The node itself can
  // tell its allocator, which is why vellix_node_free needs no second argument.
  vellix_node *dflt = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  EXPECT_EQ(vellix::node_mem(dflt), vellix_get_default_mem_allocator());
  vellix_node_free(dflt);
}

// Which types each accessor family accepts: the setter succeeds exactly for
// these, and the getter answers NULL / 0 for every other type.
struct family {
  // Used only to label failure messages.
  const char *name;
  // Tries one fixed value that is valid for the family, so a result of 0 on a real node points at
  // its type and not at the value.
  int (*set)(vellix_node *);
  bool (*got)(vellix_node *);  // getter answered as for a node of the family
  // Type values for which `set` must return 1 and `got` must be true; for the others both must
  // fail.
  std::set<int> types;
};

// The numbers and enum values set here differ from a new node's defaults (level 3 against 1, start
// 7 against 0, ordered against bullet), so the getter also proves that the value was stored. The
// string getters are only compared with null: on their own types they answer non-null even when
// unset, so those rows test the type check and not the text.
const family families[] = {
    {"literal",
     [](vellix_node *n) { return vellix_node_set_literal(n, "x"); },
     [](vellix_node *n) { return vellix_node_get_literal(n) != nullptr; },
     {VELLIX_NODE_CODE_BLOCK, VELLIX_NODE_HTML_BLOCK, VELLIX_NODE_TEXT, VELLIX_NODE_CODE,
      VELLIX_NODE_HTML_INLINE}},
    {"heading_level",
     [](vellix_node *n) { return vellix_node_set_heading_level(n, 3); },
     [](vellix_node *n) { return vellix_node_get_heading_level(n) == 3; },
     {VELLIX_NODE_HEADING}},
    {"list_type",
     [](vellix_node *n) { return vellix_node_set_list_type(n, VELLIX_LIST_ORDERED); },
     [](vellix_node *n) { return vellix_node_get_list_type(n) == VELLIX_LIST_ORDERED; },
     {VELLIX_NODE_LIST}},
    {"list_delim",
     [](vellix_node *n) { return vellix_node_set_list_delim(n, VELLIX_DELIM_PAREN); },
     [](vellix_node *n) { return vellix_node_get_list_delim(n) == VELLIX_DELIM_PAREN; },
     {VELLIX_NODE_LIST}},
    {"list_start",
     [](vellix_node *n) { return vellix_node_set_list_start(n, 7); },
     [](vellix_node *n) { return vellix_node_get_list_start(n) == 7; },
     {VELLIX_NODE_LIST}},
    {"list_tight",
     [](vellix_node *n) { return vellix_node_set_list_tight(n, 1); },
     [](vellix_node *n) { return vellix_node_get_list_tight(n) == 1; },
     {VELLIX_NODE_LIST}},
    {"fence_info",
     [](vellix_node *n) { return vellix_node_set_fence_info(n, "x"); },
     [](vellix_node *n) { return vellix_node_get_fence_info(n) != nullptr; },
     {VELLIX_NODE_CODE_BLOCK}},
    {"url",
     [](vellix_node *n) { return vellix_node_set_url(n, "x"); },
     [](vellix_node *n) { return vellix_node_get_url(n) != nullptr; },
     {VELLIX_NODE_LINK, VELLIX_NODE_IMAGE}},
    {"title",
     [](vellix_node *n) { return vellix_node_set_title(n, "x"); },
     [](vellix_node *n) { return vellix_node_get_title(n) != nullptr; },
     {VELLIX_NODE_LINK, VELLIX_NODE_IMAGE}},
    {"on_enter",
     [](vellix_node *n) { return vellix_node_set_on_enter(n, "x"); },
     [](vellix_node *n) { return vellix_node_get_on_enter(n) != nullptr; },
     {VELLIX_NODE_CUSTOM_BLOCK, VELLIX_NODE_CUSTOM_INLINE}},
    {"on_exit",
     [](vellix_node *n) { return vellix_node_set_on_exit(n, "x"); },
     [](vellix_node *n) { return vellix_node_get_on_exit(n) != nullptr; },
     {VELLIX_NODE_CUSTOM_BLOCK, VELLIX_NODE_CUSTOM_INLINE}},
};

// Crosses each family with the types 0 to 21, using a fresh node each time so that no earlier
// setter can influence the result. The setter has to run before the getter: a new heading has
// level 1, and `got` looks for the 3 that `set` stores.
TEST_F(NodeTest, AccessorsAnswerOnlyForTheirTypes) {
  for (const family &f : families) {
    EXPECT_EQ(f.set(nullptr), 0) << f.name;
    EXPECT_FALSE(f.got(nullptr)) << f.name;
    for (int t = 0; t <= 21; t++) {
      vellix_node *n = make(static_cast<vellix_node_type>(t));
      bool member = f.types.count(t) != 0;
      // Compares with exactly 1 or 0, so a setter that returned some other non-zero value would
      // fail.
      EXPECT_EQ(f.set(n), member ? 1 : 0) << f.name << " on " << vellix_node_get_type_string(n);
      EXPECT_EQ(f.got(n), member) << f.name << " on " << vellix_node_get_type_string(n);
      vellix_node_free(n);
    }
  }
}

TEST_F(NodeTest, NullNodeGetters) {
  EXPECT_EQ(vellix_node_next(nullptr), nullptr);
  EXPECT_EQ(vellix_node_previous(nullptr), nullptr);
  EXPECT_EQ(vellix_node_parent(nullptr), nullptr);
  EXPECT_EQ(vellix_node_first_child(nullptr), nullptr);
  EXPECT_EQ(vellix_node_last_child(nullptr), nullptr);
  EXPECT_EQ(vellix_node_get_user_data(nullptr), nullptr);
  // A setter reports a null node as a failure, even when the value to store is null as well.
  EXPECT_EQ(vellix_node_set_user_data(nullptr, nullptr), 0);
  EXPECT_EQ(vellix_node_get_start_line(nullptr), 0);
  EXPECT_EQ(vellix_node_get_end_column(nullptr), 0);
}

TEST_F(NodeTest, UserDataIsStoredAndNeverFreed) {
  // A local variable, so a node that tried to free its user data would hand the allocator a
  // pointer that it never gave out.
  int marker = 0;
  vellix_node *n = make(VELLIX_NODE_TEXT);
  EXPECT_EQ(vellix_node_set_user_data(n, &marker), 1);
  EXPECT_EQ(vellix_node_get_user_data(n), &marker);
  vellix_node_free(n);
}

TEST_F(NodeTest, SetterRanges) {
  vellix_node *h = make(VELLIX_NODE_HEADING);
  vellix_node *l = make(VELLIX_NODE_LIST);
  // The setters run while this array is initialised, and a braced list is evaluated from top to
  // bottom. The getters after the loop therefore see the last accepted value: the level ends at 6,
  // after 0 and 7 were refused.
  struct {
    const char *what;
    int result;
    int expected;
  } cases[] = {
      {"heading 0", vellix_node_set_heading_level(h, 0), 0},
      {"heading 7", vellix_node_set_heading_level(h, 7), 0},
      {"heading 6", vellix_node_set_heading_level(h, 6), 1},
      {"list type none", vellix_node_set_list_type(l, VELLIX_LIST_NONE), 0},
      {"list type 3", vellix_node_set_list_type(l, static_cast<vellix_list_type>(3)), 0},
      {"delim none", vellix_node_set_list_delim(l, VELLIX_DELIM_NONE), 0},
      {"delim 3", vellix_node_set_list_delim(l, static_cast<vellix_delim_type>(3)), 0},
      {"delim period", vellix_node_set_list_delim(l, VELLIX_DELIM_PERIOD), 1},
      {"start -1", vellix_node_set_list_start(l, -1), 0},
      {"start 0", vellix_node_set_list_start(l, 0), 1},
  };
  for (const auto &c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(vellix_node_get_heading_level(h), 6);
  // Both list type calls were refused, so the default has to be untouched; a refused setter
  // changes nothing.
  EXPECT_EQ(vellix_node_get_list_type(l), VELLIX_LIST_BULLET);
  EXPECT_EQ(vellix_node_get_list_delim(l), VELLIX_DELIM_PERIOD);
  EXPECT_EQ(vellix_node_get_list_start(l), 0);

  // Only exactly 1 means tight; any other value is stored as loose.
  EXPECT_EQ(vellix_node_set_list_tight(l, 1), 1);
  EXPECT_EQ(vellix_node_get_list_tight(l), 1);
  // The list is tight at this point, so reading 0 next shows that 2 was stored as loose and not
  // just ignored. The call still reports success.
  EXPECT_EQ(vellix_node_set_list_tight(l, 2), 1);
  EXPECT_EQ(vellix_node_get_list_tight(l), 0);
  vellix_node_free(h);
  vellix_node_free(l);
}

// An unset string reads as "" on a type that has the field and as null on a type that lacks it, so
// a caller can tell the two apart.
TEST_F(NodeTest, UnsetStringsReadAsEmpty) {
  vellix_node *code = make(VELLIX_NODE_CODE_BLOCK);
  vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
  EXPECT_STREQ(vellix_node_get_fence_info(code), "");
  EXPECT_STREQ(vellix_node_get_literal(code), "");
  EXPECT_EQ(vellix_node_get_fence_info(para), nullptr);
  vellix_node_free(code);
  vellix_node_free(para);
}

TEST_F(NodeTest, LiteralSetterStoresCopyAndLength) {
  vellix_node *t = make(VELLIX_NODE_TEXT);
  char source[] = "hello";
  ASSERT_EQ(vellix_node_set_literal(t, source), 1);
  // Changing the caller's buffer after the call must not show in the node.
  source[0] = 'J';
  EXPECT_STREQ(vellix_node_get_literal(t), "hello");
  EXPECT_EQ(t->literal_len, 5);

  // The empty string and NULL store nothing at all.
  for (const char *empty : {"", static_cast<const char *>(nullptr)}) {
    // Gives the node a literal first, so that each clearing call has an old string to release and
    // a length to reset.
    ASSERT_EQ(vellix_node_set_literal(t, "abc"), 1);
    ASSERT_EQ(vellix_node_set_literal(t, empty), 1);
    // The internal accessor shows that no block is held, while the public getter below turns the
    // same state into "".
    EXPECT_EQ(vellix::literal(t), nullptr);
    EXPECT_EQ(t->literal_len, 0);
    EXPECT_STREQ(vellix_node_get_literal(t), "");
  }
  vellix_node_free(t);
}

// The new value is copied before the old one is freed, so a field may be set
// from its own getter (a use after free here shows under the sanitizers).
TEST_F(NodeTest, StringSetFromOwnGetter) {
  vellix_node *link = make(VELLIX_NODE_LINK);
  vellix_node_set_url(link, "http://a");
  vellix_node_set_title(link, "t");
  EXPECT_EQ(vellix_node_set_url(link, vellix_node_get_url(link)), 1);
  EXPECT_STREQ(vellix_node_get_url(link), "http://a");
  EXPECT_EQ(vellix_node_set_title(link, vellix_node_get_url(link) + 7), 1);
  EXPECT_STREQ(vellix_node_get_title(link), "a");
  vellix_node *text = make(VELLIX_NODE_TEXT, "same");
  EXPECT_EQ(vellix_node_set_literal(text, vellix_node_get_literal(text)), 1);
  EXPECT_STREQ(vellix_node_get_literal(text), "same");
  EXPECT_EQ(text->literal_len, 4);
  vellix_node_free(link);
  vellix_node_free(text);
}

// Has no expectation of its own: the check is the teardown's count of live blocks after one free
// of the root.
TEST_F(NodeTest, FreeReleasesEveryOwnedString) {
  vellix_node *custom = make(VELLIX_NODE_CUSTOM_BLOCK);
  vellix_node_set_on_enter(custom, "<x>");
  vellix_node_set_on_exit(custom, "</x>");
  vellix_node *code = make(VELLIX_NODE_CODE_BLOCK, "code\n");
  vellix_node_set_fence_info(code, "c");
  vellix_node *para = make(VELLIX_NODE_PARAGRAPH);
  vellix_node *link = make(VELLIX_NODE_LINK);
  vellix_node_set_url(link, "u");
  vellix_node_set_title(link, "t");
  vellix_node *img = make(VELLIX_NODE_IMAGE);
  vellix_node_set_url(img, "i");
  vellix_node *ci = make(VELLIX_NODE_CUSTOM_INLINE);
  vellix_node_set_on_enter(ci, "[");
  // `with` links without asking the containment rules, so the tree only has to hold each kind of
  // string owner, not be one a parser would build.
  with(custom, {code,
                with(para, {link, img, ci, make(VELLIX_NODE_HTML_INLINE, "<b>"),
                            make(VELLIX_NODE_CODE, "c")}),
                make(VELLIX_NODE_HTML_BLOCK, "<div>")});
  // A paragraph holds its raw text between block closing and the inline
  // pass; a tree freed in between must not leak it.
  vellix::set_literal(para, vellix::copy_bytes(vellix::node_mem(para),
                                               reinterpret_cast<const unsigned char *>("raw"), 3));
  // The public setter refuses a paragraph, so the text goes in through the internal one, which is
  // given only the pointer. The length has to be recorded by hand and match the 3 bytes copied.
  para->literal_len = 3;
  vellix_node_free(custom);
}

TEST_F(NodeTest, FreeTakesDescendantsButNotSiblings) {
  vellix_node *a = make(VELLIX_NODE_TEXT, "a");
  vellix_node *c = make(VELLIX_NODE_TEXT, "c");
  vellix_node *emph = with(make(VELLIX_NODE_EMPH), {make(VELLIX_NODE_TEXT, "b")});
  vellix_node *para = with(make(VELLIX_NODE_PARAGRAPH), {a, emph, c});
  // Taken once the tree is complete, so that the difference comes from the one free below.
  long before = vellix_test::stats().live;
  vellix_node_free(emph);
  EXPECT_EQ(vellix_test::stats().live, before - 3);  // emph, its text and the literal
  EXPECT_EQ(shape(para), "paragraph('a' 'c')");
  // `shape` follows only the first_child and next links; this checks that the prev, parent and
  // last_child links were mended too when the middle child went.
  EXPECT_EQ(link_fault(para), "");
  vellix_node_free(para);
}

// Passing means only that both calls return.
TEST_F(NodeTest, FreeAndUnlinkIgnoreNull) {
  vellix_node_free(nullptr);
  vellix_node_unlink(nullptr);
}

}  // namespace
