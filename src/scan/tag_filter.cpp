// tag_filter.cpp: the raw-HTML tags that GitHub-style output disarms even when raw HTML is let
// through.
#include "scan/bytesets.h"
#include "scan/scanners.h"

namespace vellix {

using namespace scan;

// These elements change how a browser reads everything after them (raw
// text, a new document, script), so one stray tag in a comment or a README
// can swallow or take over the rest of the page.
static constexpr std::array<std::string_view, 9> filtered_tags = {
    "title", "textarea", "style", "xmp", "iframe", "noembed", "noframes", "script", "plaintext"};

// A tag name ends at whitespace, "/", ">" or the end of the text; "<scripts"
// is another element and is left alone.
static constexpr byte_set tag_name_end = whitespace | bytes_of("/>");

int32_t match_filtered_tag(const unsigned char *text) {
  if (text[0] != '<') return 0;
  const unsigned char *name = text + 1 + (text[1] == '/');
  for (std::string_view tag : filtered_tags) {
    if (!starts_with_nocase(name, tag)) continue;
    unsigned char after = name[tag.size()];
    if (after == 0 || tag_name_end[after])
      return distance(text, name) + static_cast<int32_t>(tag.size());
  }
  return 0;
}

}  // namespace vellix
