// fuzz_feed.cpp: feeding text in pieces, reading it from a stream, or checking it for UTF-8
// when it is well formed, must give the same tree, positions included, as one piece.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checked_mem.h"
#include "fuzz_input.h"

namespace {

size_t next_piece(fuzz::input &pieces, size_t len, size_t at) {
  uint8_t b = pieces.byte();
  // Sizes 1 to 16 keep the splits dense: inside CR LF, multi-byte
  // characters, byte order marks, markers and entity references. Long
  // pieces take the path that processes whole lines in place.
  size_t piece = (b & 0x0F) + 1;
  if (b & 0x40) piece *= 97;
  if (piece > len - at) piece = len - at;
  return piece;
}

vellix_node *parse_in_pieces(const char *text, size_t len, int options, fuzz::input pieces,
                             bool abandon) {
  vellix_parser *parser = vellix_parser_new_with_mem(options, fuzz::checked_mem::record());
  size_t at = 0;
  while (at < len && !(abandon && at >= len / 2)) {
    uint8_t empty = pieces.size ? pieces.data[0] : 0;
    if (empty & 0x80) vellix_parser_feed(parser, (empty & 0x20) ? nullptr : text + at, 0);
    size_t piece = next_piece(pieces, len, at);
    vellix_parser_feed(parser, text + at, piece);
    at += piece;
  }
  if (abandon) {
    // Freeing an unfinished parser must take its open tree with it.
    vellix_parser_free(parser);
    return nullptr;
  }
  vellix_node *doc = vellix_parser_finish(parser);
  if (vellix_parser_finish(parser) != nullptr) {
    std::fprintf(stderr, "a second finish returned a tree\n");
    std::abort();
  }
  vellix_parser_free(parser);
  return doc;
}

vellix_node *parse_from_stream(const char *text, size_t len, int options) {
  FILE *f = fmemopen(const_cast<char *>(text), len, "rb");
  if (f == nullptr) return vellix_parse_document(text, len, options);  // fmemopen refuses size 0
  vellix_node *doc = vellix_parse_file(f, options);
  std::fclose(f);
  return doc;
}

char *xml_of(vellix_node *doc, int options) {
  char *xml = vellix_render_xml(doc, options | VELLIX_OPT_SOURCEPOS);
  vellix_node_free(doc);
  return xml;
}

void compare(const char *whole, const char *other, const char *how) {
  if (std::strcmp(whole, other) == 0) return;
  std::fprintf(stderr, "%s differ from one piece\n--- one piece\n%s\n--- %s\n%s\n", how, whole, how,
               other);
  std::abort();
}

// Well-formed UTF-8 (RFC 3629): the text the UTF-8 check leaves alone.
bool is_utf8(const unsigned char *s, size_t len) {
  for (size_t i = 0; i < len;) {
    unsigned char c = s[i];
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || len - i < n) return false;
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (n > 1 && (s[i + 1] < lo || s[i + 1] > hi)) return false;
    for (size_t k = 2; k < n; k++)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

// Input: an option byte (bit 7: also read through a stream; bit 6: an
// extension byte follows, see options_from), a mode byte
// (bit 0: also free a parser fed half the text without finishing it), the
// count of piece-size bytes that follow, those bytes, then the Markdown.
// (Repeating the text across the stream reader's 4096-byte blocks was tried
// and dropped: it made inputs forty times dearer, and the feeding it does is
// the piecewise feeding above with long pieces.)
extern "C" int FUZZ_ENTRY(const uint8_t *data, size_t size) {
  fuzz::input in{data, size};
  uint8_t head = in.byte();
  int options = fuzz::options_from(head, in);
  uint8_t mode = in.byte();
  size_t split = in.byte();
  if (split > in.size) split = in.size;
  fuzz::input pieces{in.data, split};
  const char *text = reinterpret_cast<const char *>(in.data + split);
  size_t len = in.size - split;

  long live = fuzz::checked_mem::live();
  char *whole = xml_of(vellix_parse_document(text, len, options), options);
  vellix_node *doc = parse_in_pieces(text, len, options, pieces, false);
  char *fed = vellix_render_xml(doc, options | VELLIX_OPT_SOURCEPOS);
  compare(whole, fed, "pieces");
  fuzz::checked_mem::record()->free(fed);
  vellix_node_free(doc);
  if (mode & 1) parse_in_pieces(text, len, options, pieces, true);
  if (fuzz::checked_mem::live() != live) {
    std::fprintf(stderr, "blocks made through the parser's allocator were not all freed\n");
    std::abort();
  }
  // Lines checked for UTF-8 always take the full walk over the open blocks,
  // so on well-formed text they show that the short paths build its tree.
  if (!(options & VELLIX_OPT_CHECK_UTF8) && is_utf8(in.data + split, len)) {
    char *checked =
        xml_of(vellix_parse_document(text, len, options | VELLIX_OPT_CHECK_UTF8), options);
    compare(whole, checked, "lines checked for UTF-8");
    std::free(checked);
  }
  if (head & 0x80) {
    char *read = xml_of(parse_from_stream(text, len, options), options);
    compare(whole, read, "stream");
    std::free(read);
  }
  std::free(whole);
  return 0;
}
