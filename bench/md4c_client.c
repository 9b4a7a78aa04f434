/* md4c_client.c: the smallest whole-process md4c converter, the peer of `vellix FILE`. */
#include <md4c-html.h>
#include <stdio.h>
#include <stdlib.h>

static void write_out(const MD_CHAR *text, MD_SIZE size, void *userdata) {
  fwrite(text, 1, size, (FILE *)userdata);
}

int main(int argc, char **argv) {
  FILE *in = argc > 1 ? fopen(argv[1], "rb") : stdin;
  if (!in) return 1;
  size_t size = 0, cap = 1 << 16;
  char *text = malloc(cap);
  size_t got;
  while ((got = fread(text + size, 1, cap - size, in)) > 0) {
    size += got;
    /* Growing as soon as the buffer is full keeps cap - size above zero: a full 65536 becomes
       131072. A request for zero bytes would return 0 and end the loop like end of input. */
    if (size == cap) text = realloc(text, cap *= 2);
  }
  int rc = md_html(text, (MD_SIZE)size, write_out, stdout, MD_DIALECT_COMMONMARK, 0);
  free(text);
  return rc == 0 ? 0 : 1;
}
