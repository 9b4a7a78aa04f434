/* c99_api.c: a plain C99 user of the public header, linked against the shared library. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellix.h"

/* Builds a document tree by hand through the public C calls, checks its links and getters, walks
   it with an iterator against a table of expected events, then removes a node, merges texts and
   frees the tree. The nodes are created with a counting allocator, so a block that is not given
   back shows up in the final balance. Failed expectations are printed and counted while the run
   goes on, and the count decides the exit status. */
static int failures = 0;
/* Goes up for each new block and down for each non-null free; it must be back at zero once the
   document is gone. */
static long live_blocks = 0;

/* The condition is evaluated exactly once, which matters because many uses make the tree edit
   inside it. The do/while(0) wrapper lets the macro stand as a single statement, even in an
   unbraced if. */
#define EXPECT(cond)                                                     \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      failures++;                                                        \
    }                                                                    \
  } while (0)

static void *count_calloc(int32_t count, int32_t size) {
  live_blocks++;
  return calloc((size_t)count, (size_t)size);
}

static void *count_realloc(void *ptr, int32_t size) {
  /* Reallocating NULL acts as a fresh allocation, so only that case adds a block; resizing an
     existing one leaves the balance alone. */
  if (ptr == NULL) live_blocks++;
  return realloc(ptr, (size_t)size);
}

static void count_free(void *ptr) {
  /* Freeing NULL is legal and releases nothing, so it must not lower the balance. */
  if (ptr != NULL) live_blocks--;
  free(ptr);
}

/* Static storage keeps the table valid until the program ends, longer than any node made with it. */
static vellix_mem counting = {count_calloc, count_realloc, count_free};

static vellix_node *node(vellix_node_type type) {
  return vellix_node_new_with_mem(type, &counting);
}

static vellix_node *text(const char *s) {
  vellix_node *t = node(VELLIX_NODE_TEXT);
  vellix_node_set_literal(t, s);
  return t;
}

/* document: heading("Title"), paragraph("Hello, " emph("world") "!" softbreak " See "
 * link("vellix")),
 * ordered list of one item holding a code block. */
static vellix_node *build(void) {
  vellix_node *doc = node(VELLIX_NODE_DOCUMENT);
  vellix_node *heading = node(VELLIX_NODE_HEADING);
  vellix_node *para = node(VELLIX_NODE_PARAGRAPH);
  vellix_node *emph = node(VELLIX_NODE_EMPH);
  vellix_node *link = node(VELLIX_NODE_LINK);
  vellix_node *list = node(VELLIX_NODE_LIST);
  vellix_node *item = node(VELLIX_NODE_ITEM);
  vellix_node *code = node(VELLIX_NODE_CODE_BLOCK);

  EXPECT(vellix_node_set_heading_level(heading, 2));
  EXPECT(vellix_node_append_child(heading, text("Title")));
  EXPECT(vellix_node_append_child(doc, heading));

  EXPECT(vellix_node_append_child(para, text("Hello, ")));
  EXPECT(vellix_node_append_child(emph, text("world")));
  EXPECT(vellix_node_append_child(para, emph));
  EXPECT(vellix_node_append_child(para, text("!")));
  EXPECT(vellix_node_append_child(para, node(VELLIX_NODE_SOFTBREAK)));
  EXPECT(vellix_node_append_child(para, text(" See ")));
  EXPECT(vellix_node_set_url(link, "https://example.org/"));
  EXPECT(vellix_node_set_title(link, "home"));
  EXPECT(vellix_node_append_child(link, text("vellix")));
  EXPECT(vellix_node_append_child(para, link));
  /* Placed as a sibling instead of appended to the document; this works because heading already
     has its parent by now. */
  EXPECT(vellix_node_insert_after(heading, para));

  EXPECT(vellix_node_set_list_type(list, VELLIX_LIST_ORDERED));
  EXPECT(vellix_node_set_list_start(list, 3));
  EXPECT(vellix_node_set_list_delim(list, VELLIX_DELIM_PAREN));
  EXPECT(vellix_node_set_fence_info(code, "c"));
  EXPECT(vellix_node_set_literal(code, "int x;\n"));
  /* The list is put together from the inside out and joins the document last, so main can find it
     as the last child. */
  EXPECT(vellix_node_append_child(item, code));
  EXPECT(vellix_node_append_child(list, item));
  EXPECT(vellix_node_append_child(doc, list));

  {
    /* A refused edit leaves the node with its caller. */
    vellix_node *para2 = node(VELLIX_NODE_PARAGRAPH);
    EXPECT(!vellix_node_append_child(list, para2));
    EXPECT(vellix_node_parent(para2) == NULL);
    /* para2 never joined the tree, so freeing the document would not reach it and live_blocks
       would stay above zero. */
    vellix_node_free(para2);
  }
  return doc;
}

/* A plus marks entering a node and a minus leaving it. Leaves such as text, softbreak and
   code_block have an enter event only, which is why "-item" directly follows "+code_block". */
static const char *const expected_walk[] = {
    "+document",   "+heading", "+text", "-heading",   "+paragraph", "+text",
    "+emph",       "+text",    "-emph", "+text",      "+softbreak", "+text",
    "+link",       "+text",    "-link", "-paragraph", "+list",      "+item",
    "+code_block", "-item",    "-list", "-document"};

int main(void) {
  size_t n = sizeof expected_walk / sizeof expected_walk[0];
  size_t i = 0;
  vellix_node *doc, *para, *link, *merged;
  vellix_node *stray = NULL;
  vellix_iter *iter;
  vellix_event_type ev;

  doc = build();
  EXPECT(vellix_node_check(doc, stderr) == 0);
  /* The document's children are heading, paragraph and list, so the sibling after the first child
     is the paragraph. */
  para = vellix_node_next(vellix_node_first_child(doc));
  link = vellix_node_last_child(para);
  EXPECT(strcmp(vellix_node_get_url(link), "https://example.org/") == 0);
  EXPECT(vellix_node_get_list_start(vellix_node_last_child(doc)) == 3);

  iter = vellix_iter_new(doc);
  EXPECT(iter != NULL && vellix_iter_get_root(iter) == doc);
  while ((ev = vellix_iter_next(iter)) != VELLIX_EVENT_DONE) {
    char got[64];
    sprintf(got, "%c%s", ev == VELLIX_EVENT_ENTER ? '+' : '-',
            vellix_node_get_type_string(vellix_iter_get_node(iter)));
    /* The index is tested first, so a surplus event is reported without reading past the table. */
    if (i >= n || strcmp(got, expected_walk[i]) != 0) {
      fprintf(stderr, "event %u: got %s, expected %s\n", (unsigned)i, got,
              i < n ? expected_walk[i] : "(end)");
      failures++;
    }
    /* Only remembered here and freed after the loop, because the iterator is still standing on
       this node. */
    if (vellix_node_get_type(vellix_iter_get_node(iter)) == VELLIX_NODE_SOFTBREAK)
      stray = vellix_iter_get_node(iter);
    i++;
  }
  /* Catches a walk that ends early, which the comparisons inside the loop cannot notice. */
  EXPECT(i == n);
  vellix_iter_free(iter);

  /* Without the soft break the two texts around it merge. */
  vellix_node_free(stray);
  vellix_consolidate_text_nodes(doc);
  /* Looked up only after merging, from link, which is no text node and so keeps its place. */
  merged = vellix_node_previous(link);
  EXPECT(strcmp(vellix_node_get_literal(merged), "! See ") == 0);
  EXPECT(vellix_node_get_type(vellix_node_previous(merged)) == VELLIX_NODE_EMPH);
  /* The emphasis still separates this text from the merged one, so it must be unchanged. */
  EXPECT(strcmp(vellix_node_get_literal(vellix_node_first_child(para)), "Hello, ") == 0);

  vellix_node_free(doc);
  EXPECT(live_blocks == 0);
  if (failures == 0) printf("c99 api: ok\n");
  return failures == 0 ? 0 : 1;
}
