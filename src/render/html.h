// html.h: the HTML writer's walk, for callers that make a block's children only as it is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/sink.h"
#include "vellix.h"

namespace vellix {

// expand is called on entering every node that may have children, before
// they are looked at; when it returns true, release is called on leaving
// that node, after its children are written. Instead of children, expand
// may give the length of a prefix of the node's literal that is all the
// text they would write: the writer then escapes it where they would go. Expanded nodes never nest.
// written is called on every node outside the expanded ones (and on those,
// after release) that holds a literal or is of a type that keeps strings of
// its own, once the writer is done with it: past that point the walk reads
// only the node's links and type.
struct html_expander {
  bool (*expand)(void *context, vellix_node *node, int32_t *plain);
  void (*release)(void *context, vellix_node *node);
  void (*written)(void *context, vellix_node *node);
  void *context;
};

// vellix_render_html with an expander (or NULL) and the output buffer sized
// for about size_hint bytes of input from the start. With a sink the HTML
// goes there and the result is NULL.
char *render_html_expanding(vellix_node *root, int options, uint32_t size_hint,
                            const html_expander *expander, const render_sink *sink = nullptr);

}  // namespace vellix
