// sink.h: where the HTML and XML writers hand their output in pieces as it is made.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace vellix
