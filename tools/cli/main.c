/* main.c: the vellix command-line tool: Markdown files in, HTML out. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellix.h"

/* Feeds an open stream to the parser block by block and leaves closing it to main. Returns 0 once
   a read error has been reported, else 1. */
static int convert_stream(vellix_parser *parser, FILE *in, const char *name) {
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, in)) > 0)
    vellix_parser_feed(parser, block, got);
  /* fread gives 0 both at the end and on an error; only ferror tells them apart. */
  if (ferror(in)) {
    fprintf(stderr, "vellix: %s: %s\n", name, strerror(errno));
    return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  vellix_parser *parser = vellix_parser_new(VELLIX_OPT_DEFAULT);
  int ok = 1;
  if (argc > 1 && strcmp(argv[1], "--version") == 0) {
    printf("vellix %s\n", vellix_version_string());
    vellix_parser_free(parser);
    return 0;
  }
  if (argc < 2) ok = convert_stream(parser, stdin, "<stdin>");
  /* Every input goes into the same parser, so several files make one document, and the first
     failure ends the loop. */
  for (int i = 1; ok && i < argc; i++) {
    FILE *in = strcmp(argv[i], "-") == 0 ? stdin : fopen(argv[i], "rb");
    if (!in) {
      fprintf(stderr, "vellix: %s: %s\n", argv[i], strerror(errno));
      ok = 0;
      break;
    }
    ok = convert_stream(parser, in, argv[i]);
    if (in != stdin) fclose(in);
  }
  /* Finished even after a failure, since this hands over the tree to be freed. */
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  if (!ok) {
    vellix_node_free(doc);
    return 1;
  }
  char *html = vellix_render_html(doc, VELLIX_OPT_DEFAULT);
  fputs(html, stdout);
  free(html);
  vellix_node_free(doc);
  /* Buffered text may fail to be written only here, so the flush decides the exit status. */
  return fflush(stdout) == 0 ? 0 : 1;
}
