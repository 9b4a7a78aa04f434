// one_call.h: the one-call HTML handed out in pieces, for the command-line tool.
#pragma once

#include "render/html.h"
#include "vellix.h"

namespace vellix {

// vellix_parser_finish_html, except that the HTML goes to the sink as it is
// made instead of coming back whole: the pieces add up to the same bytes.
// Returns false, writing nothing, for a NULL or finished parser.
bool parser_finish_html_to(vellix_parser *parser, int options, const render_sink &sink);
// For a parser nothing has been fed yet, whose tree no caller will see: it
// will only be finished by one of the calls above with these options. Its
// blocks may then be carved without what that writer never reads.
void parser_for_html_only(vellix_parser *parser, int options);

}  // namespace vellix
