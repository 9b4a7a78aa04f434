// lines.cpp: processing one line — which blocks continue, which start, where its text goes.
#include "block/parser.h"

namespace vellix {

void process_line(vellix_parser *parser, const unsigned char *, int32_t) { parser->line_no++; }

}  // namespace vellix
