// latex.cpp: writes a tree as the body of a LaTeX document through the wrapping engine.
#include <array>
#include <cstdio>
#include <cstring>

#include "render/engine.h"
#include "scan/scanners.h"

using namespace vellix;

namespace {

// ---- character writer ------------------------------------------------------

// Replacements that do not depend on the mode or the next byte; NULL means
// the character is written as it is (or handled in write_char).
constexpr auto ascii_replacements = [] {
  std::array<const char *, 128> t{};
  t['{'] = "\\{";
  t['}'] = "\\}";
  t['#'] = "\\#";
  t['%'] = "\\%";
  t['&'] = "\\&";
  t['^'] = "\\^{}";
  t['|'] = "\\textbar{}";
  t['<'] = "\\textless{}";
  t['>'] = "\\textgreater{}";
  t['['] = "{[}";
  t[']'] = "{]}";
  t['"'] = "\\textquotedbl{}";
  t['\''] = "\\textquotesingle{}";
  return t;
}();

// Typographic characters that only text spells out in TeX's ligature forms.
const char *text_only_replacement(int32_t c) {
  switch (c) {
    case 0x2013:
      return "--";
    case 0x2014:
      return "---";
    case 0x2018:
      return "`";
    case 0x2019:
      return "'";
    case 0x201C:
      return "``";
    case 0x201D:
      return "''";
    default:
      return nullptr;
  }
}

void write_char(vellix_render_state *state, vellix_escape_mode mode, int32_t c,
                unsigned char next) {
  if (mode == VELLIX_ESC_NONE) {
    emit_code_point(state, c);
    return;
  }
  bool text = mode == VELLIX_ESC_TEXT;
  const char *out = nullptr;
  if (c < 0x80) {
    out = ascii_replacements[c];
    switch (c) {
      case '$':
        out = text ? "\\$" : nullptr;
        break;
      case '_':
        out = text ? "\\_" : nullptr;
        break;
      case '-':
        // A following hyphen would make a dash ligature.
        out = next == '-' ? "-{}" : nullptr;
        break;
      case '~':
        out = text ? "\\textasciitilde{}" : nullptr;
        break;
      case '\\':
        out = mode == VELLIX_ESC_URL ? "/" : "\\textbackslash{}";
        break;
      default:
        break;
    }
  } else if (c == 0xA0) {
    out = "~";
  } else if (c == 0x2026) {
    out = "\\ldots{}";
  } else if (text) {
    out = text_only_replacement(c);
  }
  if (out)
    emit_ascii(state, out);
  else
    emit_code_point(state, c);
}

// ---- node handler ----------------------------------------------------------

// Markup fixed by the node's type alone. It is written first; the switches
// below write the rest, and never both for one event.
// No default: the build names a node type this writer does not handle.
constexpr node_markup markup_for(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_BLOCK_QUOTE:
      return {{spacing::none, "\\begin{quote}", spacing::line_end},
              {spacing::none, "\\end{quote}", spacing::blank_line}};
    case VELLIX_NODE_ITEM:
      return {literally("\\item "), then(spacing::line_end)};
    case VELLIX_NODE_PARAGRAPH:
      return {{}, then(spacing::blank_line)};
    case VELLIX_NODE_HEADING:
      return {{}, {spacing::none, "}", spacing::blank_line}};
    case VELLIX_NODE_THEMATIC_BREAK:
      // \linethickness is a picture-mode command, not a length: as the rule's
      // height it stops LaTeX. 0.4pt is LaTeX's own default rule width.
      return {{spacing::blank_line, "\\begin{center}\\rule{0.5\\linewidth}{0.4pt}\\end{center}",
               spacing::blank_line},
              {}};
    case VELLIX_NODE_LINEBREAK:
      return {{spacing::none, "\\\\", spacing::line_end}, {}};
    case VELLIX_NODE_EMPH:
      return {literally("\\emph{"), literally("}")};
    case VELLIX_NODE_STRONG:
      return {literally("\\textbf{"), literally("}")};
    case VELLIX_NODE_LINK:
      return {{}, literally("}")};
    case VELLIX_NODE_NONE:
    case VELLIX_NODE_DOCUMENT:
    case VELLIX_NODE_LIST:
    case VELLIX_NODE_CODE_BLOCK:
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_CUSTOM_BLOCK:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
    case VELLIX_NODE_CUSTOM_INLINE:
    case VELLIX_NODE_IMAGE:
      return {};
  }
  return {};
}

constexpr markup_table fixed_markup = per_type(markup_for);

bool allow_wrap(const vellix_render_state *state) {
  return state->width > 0 && !(state->options & VELLIX_OPT_SOFT_TO_SPACE);
}

void emit_text(vellix_render_state *state, const char *text) {
  state->emit(state, text, allow_wrap(state), VELLIX_ESC_TEXT);
}

void emit_url(vellix_render_state *state, const char *url) {
  state->emit(state, url, false, VELLIX_ESC_URL);
}

const char *list_environment(vellix_node *list) {
  return vellix_node_get_list_type(list) == VELLIX_LIST_ORDERED ? "enumerate" : "itemize";
}

// LaTeX numbers nested enumerations with its own counter per level, so a
// start number must go to the counter of this list's depth.
void write_counter_setting(vellix_render_state *state, vellix_node *list) {
  static constexpr const char *suffixes[] = {"", "i", "ii", "iii", "iv", "v"};
  int32_t start = vellix_node_get_list_start(list);
  if (start < 2) return;
  int32_t level = 0;
  // Past level 5 the exact level no longer matters, so the walk stops there.
  if (vellix_node_get_list_type(list) == VELLIX_LIST_ORDERED) {
    for (vellix_node *n = list; n && level <= 5; n = n->parent)
      if (n->type == VELLIX_NODE_LIST && vellix_node_get_list_type(n) == VELLIX_LIST_ORDERED)
        level++;
  }
  if (level >= 1 && level <= 5) {
    char number[20];
    snprintf(number, sizeof number, "%d", static_cast<int>(start));
    emit_literal(state, "\\setcounter{enum");
    emit_literal(state, suffixes[level]);
    emit_literal(state, "}{");
    state->emit(state, number, false, VELLIX_ESC_TEXT);
    emit_literal(state, "}");
  }
  state->request_line_end(state);
}

void write_heading_start(vellix_render_state *state, vellix_node *node) {
  static constexpr const char *commands[] = {
      "", "\\section", "\\subsection", "\\subsubsection", "\\paragraph", "\\subparagraph"};
  int32_t level = vellix_node_get_heading_level(node);
  if (level >= 1 && level <= 5) emit_literal(state, commands[level]);
  emit_literal(state, "{");
}

// True when the link's whole text is a single text node equal to target, so
// that the text may be left out in favour of the URL itself. Only a lone text
// child qualifies: any further child would be lost.
bool text_is(vellix_node *link, const char *target) {
  vellix_node *text = link->first_child;
  if (text->type != VELLIX_NODE_TEXT) return false;
  // Merges only the text siblings that follow: given a text node, the merge
  // walks no subtree.
  vellix_consolidate_text_nodes(text);
  return !text->next && strcmp(vellix_node_get_literal(text), target) == 0;
}

int enter_link(vellix_render_state *state, vellix_node *node) {
  const char *url = vellix_node_get_url(node);
  // The URL is the node's own NUL-terminated storage, so the byte that
  // match_at borrows past its end exists.
  vellix_slice slice = {reinterpret_cast<unsigned char *>(const_cast<char *>(url)),
                        static_cast<int32_t>(strlen(url))};

  if (url[0] == '#') {
    emit_literal(state, "\\protect\\hyperlink{");
    emit_url(state, url + 1);
    emit_literal(state, "}{");
  } else if (!url[0] || !match_at(match_scheme, slice, 0)) {
    emit_literal(state, "{");
  } else if (*vellix_node_get_title(node)) {
    emit_literal(state, "\\href{");
    emit_url(state, url);
    emit_literal(state, "}{");
  } else if (!node->first_child) {
    emit_literal(state, "{");
  } else if (strncmp(url, "mailto:", 7) != 0 && text_is(node, url)) {
    emit_literal(state, "\\url{");
    emit_url(state, url);
    emit_literal(state, "}");
    return 0;
  } else if (strncmp(url, "mailto:", 7) == 0 && text_is(node, url + 7)) {
    emit_literal(state, "\\href{");
    emit_url(state, url);
    emit_literal(state, "}\\nolinkurl{");
  } else {
    emit_literal(state, "\\href{");
    emit_url(state, url);
    emit_literal(state, "}{");
  }
  return 1;
}

void write_soft_break(vellix_render_state *state) {
  int32_t options = state->options;
  if (options & VELLIX_OPT_SOFT_TO_HARD) {
    write_markup(state, fixed_markup[VELLIX_NODE_LINEBREAK].enter);
  } else if (state->width == 0 && !(options & VELLIX_OPT_SOFT_TO_SPACE)) {
    state->request_line_end(state);
  } else {
    emit_text(state, " ");
  }
}

int enter_node(vellix_render_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_LIST:
      emit_literal(state, "\\begin{");
      emit_literal(state, list_environment(node));
      emit_literal(state, "}");
      state->request_line_end(state);
      write_counter_setting(state, node);
      break;
    case VELLIX_NODE_CODE_BLOCK:
      state->request_line_end(state);
      emit_literal(state, "\\begin{verbatim}");
      state->request_line_end(state);
      emit_literal(state, vellix_node_get_literal(node));
      state->request_line_end(state);
      emit_literal(state, "\\end{verbatim}");
      state->request_blank_line(state);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      state->request_line_end(state);
      emit_literal(state, vellix_node_get_on_enter(node));
      state->request_line_end(state);
      break;
    case VELLIX_NODE_HEADING:
      write_heading_start(state, node);
      break;
    case VELLIX_NODE_TEXT:
      emit_text(state, vellix_node_get_literal(node));
      break;
    case VELLIX_NODE_SOFTBREAK:
      write_soft_break(state);
      break;
    case VELLIX_NODE_CODE:
      emit_literal(state, "\\texttt{");
      state->emit(state, vellix_node_get_literal(node), false, VELLIX_ESC_TEXT);
      emit_literal(state, "}");
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_enter(node));
      break;
    case VELLIX_NODE_LINK:
      return enter_link(state, node);
    case VELLIX_NODE_IMAGE:
      // The description has no place in an included graphic.
      emit_literal(state, "\\protect\\includegraphics{");
      emit_url(state, vellix_node_get_url(node));
      emit_literal(state, "}");
      return 0;
    default:
      break;
  }
  return 1;
}

void exit_node(vellix_render_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_LIST:
      emit_literal(state, "\\end{");
      emit_literal(state, list_environment(node));
      emit_literal(state, "}");
      state->request_blank_line(state);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      state->request_line_end(state);
      emit_literal(state, vellix_node_get_on_exit(node));
      state->request_line_end(state);
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_exit(node));
      break;
    default:
      break;
  }
}

int handle_node(vellix_render_state *state, vellix_node *node, vellix_event_type event, int32_t) {
  write_fixed_markup(state, fixed_markup, node, event);
  if (event == VELLIX_EVENT_ENTER) return enter_node(state, node);
  exit_node(state, node);
  return 1;
}

}  // namespace

extern "C" char *vellix_render_latex(vellix_node *root, int options, int width) {
  if (!root) return nullptr;
  return run_renderer(root, options, width, write_char, handle_node);
}
