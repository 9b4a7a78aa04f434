// fuzz_feed.cpp: feeding text in pieces must give the same tree, positions included, as one piece.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"

static char *parse_to_xml(const char *text, size_t len, int options, fuzz::input *pieces) {
  vellix_parser *parser = vellix_parser_new(options);
  if (pieces == nullptr) {
    vellix_parser_feed(parser, text, len);
  } else {
    size_t at = 0;
    while (at < len) {
      // Sizes 1 to 16 keep the splits dense: inside CR LF, multi-byte
      // characters, markers and entity references.
      size_t piece = (pieces->byte() & 0x0F) + 1;
      if (piece > len - at) piece = len - at;
      vellix_parser_feed(parser, text + at, piece);
      at += piece;
    }
  }
  vellix_node *doc = vellix_parser_finish(parser);
  vellix_parser_free(parser);
  char *xml = vellix_render_xml(doc, options | VELLIX_OPT_SOURCEPOS);
  vellix_node_free(doc);
  return xml;
}

extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  int options = fuzz::options_from(in.byte());
  size_t split = in.byte();  // the leading bytes that choose the piece sizes
  if (split > in.size) split = in.size;
  fuzz::input pieces{in.data, split};
  const char *text = reinterpret_cast<const char *>(in.data + split);
  size_t len = in.size - split;

  char *whole = parse_to_xml(text, len, options, nullptr);
  char *fed = parse_to_xml(text, len, options, &pieces);
  if (std::strcmp(whole, fed) != 0) {
    std::fprintf(stderr, "pieces differ from one piece\n--- one piece\n%s\n--- pieces\n%s\n", whole, fed);
    std::abort();
  }
  std::free(whole);
  std::free(fed);
  return 0;
}
