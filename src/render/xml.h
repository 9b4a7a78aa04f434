// xml.h: the XML writer, for callers that take its output in pieces.
#pragma once

#include "render/sink.h"
#include "vellix.h"

namespace vellix {

// vellix_render_xml, or with a sink the same bytes handed to it in pieces
// and NULL returned.
char *render_xml_to(vellix_node *root, int options, const render_sink *sink);

}  // namespace vellix
