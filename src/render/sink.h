// sink.h: where the HTML and XML writers hand their output in pieces as it is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/strbuf.h"

namespace vellix {

// Takes a writer's output in pieces, so that a caller writing it out never
// holds the whole of it. Pieces come in document order; together they are
// exactly the string the writer would return.
struct render_sink {
  void (*write)(void *context, const char *data, size_t len);
  void *context;
  // A piece is handed over once this much is ready (0: 64 KiB). Small sizes
  // cut the output after nearly every node, which is how the cuts are tested.
  int32_t piece_size;
};

// A sink is given the buffer whenever it holds this much, so output in
// memory stays this size whatever the document's.
constexpr int32_t default_piece = 64 * 1024;

inline int32_t piece_of(const render_sink *sink) {
  return sink && sink->piece_size > 0 ? sink->piece_size : default_piece;
}

// Ends a writer's output: the whole string without a sink, else the rest
// handed over and NULL.
inline char *finish_output(vellix_strbuf *out, const render_sink *sink) {
  if (!sink) return reinterpret_cast<char *>(vellix_strbuf_take(out));
  if (out->size > 0)
    sink->write(sink->context, reinterpret_cast<const char *>(out->ptr),
                static_cast<size_t>(out->size));
  vellix_strbuf_release(out);
  return nullptr;
}

}  // namespace vellix
