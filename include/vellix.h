/* vellix.h: public C interface of the vellix Markdown library. */
#ifndef VELLIX_H
#define VELLIX_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32)
#define VELLIX_EXPORT
#elif defined(VELLIX_BUILDING)
#define VELLIX_EXPORT __attribute__((visibility("default")))
#else
#define VELLIX_EXPORT
#endif

/* C callers may pass any int where an enumeration is asked for; giving the
 * enumerations int as their type in C++ makes every such value well defined
 * inside the library, with the same layout as in C. */
#ifdef __cplusplus
#define VELLIX_ENUM(name) enum name : int
#else
#define VELLIX_ENUM(name) enum name
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version -------------------------------------------------------- */

#define VELLIX_VERSION 7682 /* major * 65536 + minor * 256 + patch */
#define VELLIX_VERSION_STRING "0.30.2"

VELLIX_EXPORT int vellix_version(void);
VELLIX_EXPORT const char *vellix_version_string(void);

/* ---- Options (bits of one int, given to the parser and to renderers) - */

#define VELLIX_OPT_DEFAULT 0
#define VELLIX_OPT_SOURCEPOS (1 << 1)
#define VELLIX_OPT_SOFT_TO_HARD (1 << 2)
#define VELLIX_OPT_SOFT_TO_SPACE (1 << 4)
#define VELLIX_OPT_CHECK_UTF8 (1 << 9)
#define VELLIX_OPT_SMART_PUNCT (1 << 10)
#define VELLIX_OPT_ALLOW_UNSAFE (1 << 17)

/* GitHub-style extensions, each off unless its bit is set. */
#define VELLIX_OPT_TABLES (1 << 20)
#define VELLIX_OPT_STRIKETHROUGH (1 << 21)
#define VELLIX_OPT_TASKLISTS (1 << 22)
#define VELLIX_OPT_AUTOLINKS (1 << 23)
#define VELLIX_OPT_FOOTNOTES (1 << 24)
#define VELLIX_OPT_HEADING_IDS (1 << 25)
/* A leading block between "---" lines (YAML, say) kept apart; not part of
 * the GitHub set. */
#define VELLIX_OPT_FRONT_MATTER (1 << 26)
#define VELLIX_OPT_TAGFILTER (1 << 27)
/* Everything GitHub renders: all of the above but front matter. */
#define VELLIX_OPT_GFM                                                                          \
  (VELLIX_OPT_TABLES | VELLIX_OPT_STRIKETHROUGH | VELLIX_OPT_TASKLISTS | VELLIX_OPT_AUTOLINKS | \
   VELLIX_OPT_FOOTNOTES | VELLIX_OPT_HEADING_IDS | VELLIX_OPT_TAGFILTER)

/* ---- Memory --------------------------------------------------------- */

/* Every allocation of a tree, parser, iterator or rendered string goes
 * through the record it was made with. The slots must never return NULL;
 * the record must outlive everything made with it. */
typedef struct vellix_mem {
  void *(*calloc)(int32_t count, int32_t size);
  void *(*realloc)(void *ptr, int32_t size);
  void (*free)(void *ptr);
} vellix_mem;

VELLIX_EXPORT vellix_mem *vellix_get_default_mem_allocator(void);

/* ---- Nodes ---------------------------------------------------------- */

/* The enumeration macro hides the shape of these from the formatter. */
/* clang-format off */
typedef VELLIX_ENUM(vellix_node_type) {
  VELLIX_NODE_NONE = 0,
  /* block types */
  VELLIX_NODE_DOCUMENT = 1,
  VELLIX_NODE_BLOCK_QUOTE = 2,
  VELLIX_NODE_LIST = 3,
  VELLIX_NODE_ITEM = 4,
  VELLIX_NODE_CODE_BLOCK = 5,
  VELLIX_NODE_HTML_BLOCK = 6,
  VELLIX_NODE_CUSTOM_BLOCK = 7,
  VELLIX_NODE_PARAGRAPH = 8,
  VELLIX_NODE_HEADING = 9,
  VELLIX_NODE_THEMATIC_BREAK = 10,
  /* inline types */
  VELLIX_NODE_TEXT = 11,
  VELLIX_NODE_SOFTBREAK = 12,
  VELLIX_NODE_LINEBREAK = 13,
  VELLIX_NODE_CODE = 14,
  VELLIX_NODE_HTML_INLINE = 15,
  VELLIX_NODE_CUSTOM_INLINE = 16,
  VELLIX_NODE_EMPH = 17,
  VELLIX_NODE_STRONG = 18,
  VELLIX_NODE_LINK = 19,
  VELLIX_NODE_IMAGE = 20,
  /* extension block types */
  VELLIX_NODE_TABLE = 21,
  VELLIX_NODE_TABLE_ROW = 22,
  VELLIX_NODE_TABLE_CELL = 23,
  VELLIX_NODE_FOOTNOTE_DEFINITION = 24,
  VELLIX_NODE_FRONT_MATTER = 25,
  /* extension inline types */
  VELLIX_NODE_STRIKETHROUGH = 26,
  VELLIX_NODE_FOOTNOTE_REFERENCE = 27
} vellix_node_type;

typedef VELLIX_ENUM(vellix_list_type) {
  VELLIX_LIST_NONE = 0,
  VELLIX_LIST_BULLET = 1,
  VELLIX_LIST_ORDERED = 2
} vellix_list_type;

typedef VELLIX_ENUM(vellix_delim_type) {
  VELLIX_DELIM_NONE = 0,
  VELLIX_DELIM_PERIOD = 1,
  VELLIX_DELIM_PAREN = 2
} vellix_delim_type;

typedef VELLIX_ENUM(vellix_table_align) {
  VELLIX_TABLE_ALIGN_NONE = 0,
  VELLIX_TABLE_ALIGN_LEFT = 1,
  VELLIX_TABLE_ALIGN_CENTER = 2,
  VELLIX_TABLE_ALIGN_RIGHT = 3
} vellix_table_align;

typedef VELLIX_ENUM(vellix_task_state) {
  VELLIX_TASK_NONE = 0,      /* an ordinary item */
  VELLIX_TASK_UNCHECKED = 1, /* "[ ]" */
  VELLIX_TASK_CHECKED = 2    /* "[x]" or "[X]" */
} vellix_task_state;
/* clang-format on */

typedef struct vellix_node vellix_node;

/* A NULL allocator means the default one. The type is kept as given, any int:
 * a value this enumeration does not name is an unknown type, whose node takes
 * no children, fits only under a custom block, is named "<unknown>" and is
 * written by no renderer (its children still are, under a custom block). */
VELLIX_EXPORT vellix_node *vellix_node_new(vellix_node_type type);
VELLIX_EXPORT vellix_node *vellix_node_new_with_mem(vellix_node_type type, vellix_mem *mem);
/* Frees the node and its whole subtree; NULL is ignored. */
VELLIX_EXPORT void vellix_node_free(vellix_node *node);

VELLIX_EXPORT vellix_node *vellix_node_next(vellix_node *node);
VELLIX_EXPORT vellix_node *vellix_node_previous(vellix_node *node);
VELLIX_EXPORT vellix_node *vellix_node_parent(vellix_node *node);
VELLIX_EXPORT vellix_node *vellix_node_first_child(vellix_node *node);
VELLIX_EXPORT vellix_node *vellix_node_last_child(vellix_node *node);

VELLIX_EXPORT vellix_node_type vellix_node_get_type(vellix_node *node);
VELLIX_EXPORT const char *vellix_node_get_type_string(vellix_node *node);

VELLIX_EXPORT void *vellix_node_get_user_data(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_user_data(vellix_node *node, void *user_data);

/* String getters return the node's own storage ("" when unset, NULL for a
 * NULL node or one of another type); setters copy. */
VELLIX_EXPORT const char *vellix_node_get_literal(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_literal(vellix_node *node, const char *content);

VELLIX_EXPORT int vellix_node_get_heading_level(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_heading_level(vellix_node *node, int level);
/* The heading's anchor name: made from its text by the parser under
 * VELLIX_OPT_HEADING_IDS (unique in the document), or set by the caller;
 * "" when it has none. Written as an id in HTML and XML and as a
 * \hypertarget in LaTeX. */
VELLIX_EXPORT const char *vellix_node_get_heading_id(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_heading_id(vellix_node *node, const char *id);

VELLIX_EXPORT vellix_list_type vellix_node_get_list_type(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_list_type(vellix_node *node, vellix_list_type type);
VELLIX_EXPORT vellix_delim_type vellix_node_get_list_delim(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_list_delim(vellix_node *node, vellix_delim_type delim);
VELLIX_EXPORT int vellix_node_get_list_start(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_list_start(vellix_node *node, int start);
VELLIX_EXPORT int vellix_node_get_list_tight(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_list_tight(vellix_node *node, int tight);

VELLIX_EXPORT const char *vellix_node_get_fence_info(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_fence_info(vellix_node *node, const char *info);

VELLIX_EXPORT const char *vellix_node_get_url(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_url(vellix_node *node, const char *url);
VELLIX_EXPORT const char *vellix_node_get_title(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_title(vellix_node *node, const char *title);

VELLIX_EXPORT const char *vellix_node_get_on_enter(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_on_enter(vellix_node *node, const char *on_enter);
VELLIX_EXPORT const char *vellix_node_get_on_exit(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_on_exit(vellix_node *node, const char *on_exit);

/* Tables. A table's columns and their alignments belong to the table; a
 * row holds cells, one per column (a parsed row may hold fewer, which
 * renderers write as empty cells), and the first row is the header when it
 * is marked so. Setting the column count keeps the alignments of the columns
 * that stay and leaves new ones unaligned; it must be 1 to 65535. */
VELLIX_EXPORT int vellix_node_get_table_columns(vellix_node *table);
VELLIX_EXPORT int vellix_node_set_table_columns(vellix_node *table, int columns);
/* Columns count from 0; out of range reads as VELLIX_TABLE_ALIGN_NONE. */
VELLIX_EXPORT vellix_table_align vellix_node_get_table_alignment(vellix_node *table, int column);
VELLIX_EXPORT int vellix_node_set_table_alignment(vellix_node *table, int column,
                                                  vellix_table_align align);
VELLIX_EXPORT int vellix_node_get_table_row_header(vellix_node *row);
VELLIX_EXPORT int vellix_node_set_table_row_header(vellix_node *row, int header);

/* The task state of a list item: VELLIX_TASK_NONE unless the item began
 * with a checkbox. */
VELLIX_EXPORT vellix_task_state vellix_node_get_task_state(vellix_node *item);
VELLIX_EXPORT int vellix_node_set_task_state(vellix_node *item, vellix_task_state state);

/* The label of a footnote reference or definition, as written between "[^"
 * and "]"; references and definitions match as link labels do. */
VELLIX_EXPORT const char *vellix_node_get_footnote_label(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_footnote_label(vellix_node *node, const char *label);
/* The number the parser gave the footnote (in order of first reference,
 * from 1); 0 on a node built through the API until it is set. */
VELLIX_EXPORT int vellix_node_get_footnote_number(vellix_node *node);
VELLIX_EXPORT int vellix_node_set_footnote_number(vellix_node *node, int number);

VELLIX_EXPORT int vellix_node_get_start_line(vellix_node *node);
VELLIX_EXPORT int vellix_node_get_start_column(vellix_node *node);
VELLIX_EXPORT int vellix_node_get_end_line(vellix_node *node);
VELLIX_EXPORT int vellix_node_get_end_column(vellix_node *node);

/* Tree edits return 1 on success and 0, changing nothing, when the move
 * would break the containment rules. */
VELLIX_EXPORT void vellix_node_unlink(vellix_node *node);
VELLIX_EXPORT int vellix_node_insert_before(vellix_node *node, vellix_node *sibling);
VELLIX_EXPORT int vellix_node_insert_after(vellix_node *node, vellix_node *sibling);
VELLIX_EXPORT int vellix_node_replace(vellix_node *oldnode, vellix_node *newnode);
VELLIX_EXPORT int vellix_node_prepend_child(vellix_node *node, vellix_node *child);
VELLIX_EXPORT int vellix_node_append_child(vellix_node *node, vellix_node *child);

/* Repairs mirrored links in the subtree and finds children the containment
 * rules do not allow (left in place), reporting each to `out` (may be NULL);
 * returns the number of repairs and disallowed children. */
VELLIX_EXPORT int vellix_node_check(vellix_node *node, FILE *out);

/* ---- Iteration ------------------------------------------------------ */

/* clang-format off */
typedef VELLIX_ENUM(vellix_event_type) {
  VELLIX_EVENT_NONE = 0,
  VELLIX_EVENT_DONE = 1,
  VELLIX_EVENT_ENTER = 2,
  VELLIX_EVENT_EXIT = 3
} vellix_event_type;
/* clang-format on */

typedef struct vellix_iter vellix_iter;

/* A NULL iterator steps to VELLIX_EVENT_DONE and reads as NULL / NONE;
 * resetting to a NULL node changes nothing. */

VELLIX_EXPORT vellix_iter *vellix_iter_new(vellix_node *root);
VELLIX_EXPORT void vellix_iter_free(vellix_iter *iter);
VELLIX_EXPORT vellix_event_type vellix_iter_next(vellix_iter *iter);
VELLIX_EXPORT void vellix_iter_reset(vellix_iter *iter, vellix_node *current,
                                     vellix_event_type event_type);
VELLIX_EXPORT vellix_node *vellix_iter_get_node(vellix_iter *iter);
VELLIX_EXPORT vellix_event_type vellix_iter_get_event_type(vellix_iter *iter);
VELLIX_EXPORT vellix_node *vellix_iter_get_root(vellix_iter *iter);

VELLIX_EXPORT void vellix_consolidate_text_nodes(vellix_node *root);

/* ---- Parsing -------------------------------------------------------- */

typedef struct vellix_parser vellix_parser;

/* A NULL allocator means the default one. A NULL parser is ignored by feed
 * and free, and finishes as NULL; feeding NULL bytes feeds nothing. */
VELLIX_EXPORT vellix_parser *vellix_parser_new(int options);
VELLIX_EXPORT vellix_parser *vellix_parser_new_with_mem(int options, vellix_mem *mem);
VELLIX_EXPORT void vellix_parser_feed(vellix_parser *parser, const char *buffer, size_t len);
/* Returns the document, owned by the caller from then on; a second call
 * returns NULL. */
VELLIX_EXPORT vellix_node *vellix_parser_finish(vellix_parser *parser);
/* Finishes the parse and returns the HTML that vellix_render_html of the
 * finished document would, with the given render options, allocated with the
 * parser's allocator; the document is not kept, so no tree is returned, and
 * the parser must still be freed. NULL after vellix_parser_finish or a
 * second call. */
VELLIX_EXPORT char *vellix_parser_finish_html(vellix_parser *parser, int options);
VELLIX_EXPORT void vellix_parser_free(vellix_parser *parser);

/* NULL text, or a NULL stream, parses as an empty document. */
VELLIX_EXPORT vellix_node *vellix_parse_document(const char *buffer, size_t len, int options);
VELLIX_EXPORT vellix_node *vellix_parse_file(FILE *f, int options);

/* ---- Rendering: results are freed with the root's allocator --------- */
/* A NULL root renders as NULL. */

VELLIX_EXPORT char *vellix_render_html(vellix_node *root, int options);
VELLIX_EXPORT char *vellix_render_xml(vellix_node *root, int options);
VELLIX_EXPORT char *vellix_render_commonmark(vellix_node *root, int options, int width);
VELLIX_EXPORT char *vellix_render_latex(vellix_node *root, int options, int width);
VELLIX_EXPORT char *vellix_render_man(vellix_node *root, int options, int width);

/* Parses with the default allocator and renders HTML; free with free(). */
VELLIX_EXPORT char *vellix_markdown_to_html(const char *text, size_t len, int options);

#ifdef __cplusplus
}
#endif

#endif /* VELLIX_H */
