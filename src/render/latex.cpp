// latex.cpp: placeholder writer until the real one lands.
#include "render/engine.h"

using namespace vellix;

namespace {
void write_char(vellix_render_state *state, vellix_escape_mode, int32_t c, unsigned char) {
  emit_code_point(state, c);
}
int handle_node(vellix_render_state *, vellix_node *, vellix_event_type, int32_t) { return 1; }
}  // namespace

extern "C" char *vellix_render_latex(vellix_node *root, int options, int width) {
  return run_renderer(root, options, width, write_char, handle_node);
}
