/* reference.c: renders standard input with one library call, the yardstick
 * for what the tool writes. Usage: reference FORMAT OPTIONS WIDTH, or
 * reference --version. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellix.h"

/* Reads standard input to its end into a buffer the caller must free. The bytes are not
   terminated, so the length has to travel with them. */
static char *read_all(size_t *len) {
  size_t cap = 1 << 16, n = 0, got;
  char *buf = malloc(cap);
  while (buf && (got = fread(buf + n, 1, cap - n, stdin)) > 0) {
    n += got;
    /* Growing as soon as the buffer is full keeps the next request above zero bytes; a zero-byte
       fread returns 0 and would pass for end of input. After 65536 bytes the capacity becomes
       131072. */
    if (n == cap) buf = realloc(buf, cap *= 2);
  }
  /* fread returns 0 both at end of input and on an error, so ferror has to tell them apart. */
  if (!buf || ferror(stdin)) {
    fputs("reference: cannot read standard input\n", stderr);
    exit(1);
  }
  *len = n;
  return buf;
}

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts(vellix_version_string());
    return 0;
  }
  if (argc != 4) {
    fputs("usage: reference FORMAT OPTIONS WIDTH\n", stderr);
    return 2;
  }
  const char *format = argv[1];
  int options = atoi(argv[2]), width = atoi(argv[3]);
  size_t len;
  char *text = read_all(&len);
  vellix_node *doc = vellix_parse_document(text, len, options);
  free(text);
  char *out = NULL;
  if (strcmp(format, "html") == 0)
    out = vellix_render_html(doc, options);
  else if (strcmp(format, "xml") == 0)
    out = vellix_render_xml(doc, options);
  else if (strcmp(format, "commonmark") == 0)
    out = vellix_render_commonmark(doc, options, width);
  else if (strcmp(format, "latex") == 0)
    out = vellix_render_latex(doc, options, width);
  else if (strcmp(format, "man") == 0)
    out = vellix_render_man(doc, options, width);
  vellix_node_free(doc);
  /* Still NULL when no format name matched. */
  if (!out) {
    fprintf(stderr, "reference: unknown format %s\n", format);
    return 2;
  }
  fputs(out, stdout);
  free(out);
  return 0;
}
