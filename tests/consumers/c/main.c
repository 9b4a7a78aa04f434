/* main.c: a C program using an installed vellix, built with the flags that
 * pkg-config gives; prints "ok" when every check holds. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vellix.h>

static int failures;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      failures++;                                                              \
    }                                                                          \
  } while (0)

/* Counts live blocks, to show that everything of a tree comes from and
 * returns to the allocator it was made with. */
static long live;

static void *counting_calloc(int32_t count, int32_t size) {
  void *p = calloc((size_t)count, (size_t)size);
  if (!p) abort();
  live++;
  return p;
}

static void *counting_realloc(void *ptr, int32_t size) {
  void *p = realloc(ptr, (size_t)size);
  if (!p) abort();
  if (!ptr) live++;
  return p;
}

static void counting_free(void *ptr) {
  if (ptr) live--;
  free(ptr);
}

int main(void) {
  CHECK(vellix_version() == VELLIX_VERSION);
  CHECK(strcmp(vellix_version_string(), VELLIX_VERSION_STRING) == 0);

  const char *md = "# Hello\n\n*world*\n";
  char *html = vellix_markdown_to_html(md, strlen(md), VELLIX_OPT_DEFAULT);
  CHECK(strcmp(html, "<h1>Hello</h1>\n<p><em>world</em></p>\n") == 0);
  free(html);

  /* Fed one byte at a time, through a caller's allocator. */
  vellix_mem mem = {counting_calloc, counting_realloc, counting_free};
  vellix_parser *parser = vellix_parser_new_with_mem(VELLIX_OPT_DEFAULT, &mem);
  const char *text = "- a\n- [b](/u \"t\")\n";
  for (const char *c = text; *c; c++) vellix_parser_feed(parser, c, 1);
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);

  int items = 0;
  const char *url = NULL;
  vellix_iter *iter = vellix_iter_new(doc);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(iter)) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(iter);
    if (ev != VELLIX_EVENT_ENTER) continue;
    if (vellix_node_get_type(n) == VELLIX_NODE_ITEM) items++;
    if (vellix_node_get_type(n) == VELLIX_NODE_LINK) url = vellix_node_get_url(n);
  }
  vellix_iter_free(iter);
  CHECK(items == 2);
  CHECK(url && strcmp(url, "/u") == 0);

  char *xml = vellix_render_xml(doc, VELLIX_OPT_DEFAULT);
  CHECK(strstr(xml, "<link destination=\"/u\" title=\"t\">") != NULL);
  mem.free(xml);
  vellix_node_free(doc);
  CHECK(live == 0);

  if (failures) return 1;
  puts("ok");
  return 0;
}
