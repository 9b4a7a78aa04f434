// latex.cpp: writes a tree as the body of a LaTeX document through the wrapping engine.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "render/engine.h"
#include "scan/scanners.h"
#include "tree/node_types.h"

using namespace vellix;

namespace {

// ---- character writer ------------------------------------------------------

// The replacement of each ASCII character in each mode, NULL for one
// written as it is. Only a hyphen also depends on the byte after it.
using replacement_row = std::array<const char *, 128>;

constexpr replacement_row replacements_in(vellix_escape_mode mode) {
  replacement_row t{};
  if (mode == VELLIX_ESC_NONE) return t;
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
  t['\\'] = mode == VELLIX_ESC_URL ? "/" : "\\textbackslash{}";
  // Only running text needs these escaped; link targets keep them as written.
  if (mode == VELLIX_ESC_TEXT) {
    t['$'] = "\\$";
    t['_'] = "\\_";
    t['~'] = "\\textasciitilde{}";
  }
  return t;
}

constexpr std::array<replacement_row, 4> replacements = {
    replacements_in(VELLIX_ESC_NONE), replacements_in(VELLIX_ESC_TEXT),
    replacements_in(VELLIX_ESC_TITLE), replacements_in(VELLIX_ESC_URL)};

constexpr byte_stops latex_stops = stops_for(
    [](vellix_escape_mode mode, int b) { return replacements[mode][b] != nullptr || b == '-'; });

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
    out = replacements[mode][c];
    // A following hyphen would make a dash ligature.
    if (c == '-' && next == '-') out = "-{}";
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
    case VELLIX_NODE_STRIKETHROUGH:
      // A rule drawn over the boxed text: the kernel has no strike-out and
      // the body must compile without packages of its own. The box does not
      // break across lines.
      return {literally("{\\sbox0{"), literally("}\\rlap{\\rule[0.5ex]{\\wd0}{0.4pt}}\\usebox0}")};
    case VELLIX_NODE_LINK:
      return {{}, literally("}")};
    case VELLIX_NODE_TABLE:
      return {{}, {spacing::line_end, "\\end{tabular}", spacing::blank_line}};
    case VELLIX_NODE_TABLE_ROW:
      return {{}, {spacing::none, " \\\\", spacing::line_end}};
    case VELLIX_NODE_TABLE_CELL:
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
    case VELLIX_NODE_FRONT_MATTER:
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
  emit(state, text, allow_wrap(state), VELLIX_ESC_TEXT);
}

// Scratch text of one call, freed on every path out.
struct scratch {
  vellix_strbuf buf;
  explicit scratch(vellix_mem *mem) : buf(strbuf_with(mem)) {}
  ~scratch() { vellix_strbuf_release(&buf); }
  scratch(const scratch &) = delete;
  scratch &operator=(const scratch &) = delete;
  void add(const char *s) { vellix_strbuf_append_cstr(&buf, s); }
  void add(const unsigned char *s, int32_t n) { vellix_strbuf_append(&buf, s, n); }
  void put(const void *s, int32_t n) { strbuf_put(&buf, s, n); }
  const char *text() const { return reinterpret_cast<const char *>(buf.ptr); }
};

// What a URL byte becomes inside \url and \href. hyperref reads "%", "#"
// and "&" escaped, and "_", "~", "$", quotes and brackets bare, the same
// whether the argument is read afresh or was already read as part of an
// enclosing command's argument. A backslash, a caret (TeX reads "^^5c" as a
// backslash), a brace or any byte that is not a URL character is
// percent-encoded, which means the same URL: TeX's own escapes there would be
// written into the PDF's URL as markup, and some of them stop TeX.
enum class url_byte : uint8_t { percent, bare, escaped, slash };

constexpr auto url_bytes = [] {
  std::array<url_byte, 256> t{};  // url_byte::percent
  for (int c = '0'; c <= '9'; c++) t[c] = url_byte::bare;
  for (int c = 'a'; c <= 'z'; c++) t[c] = t[c - 'a' + 'A'] = url_byte::bare;
  for (unsigned char c : std::string_view("!$'()*+,-./:;=?@[]_`~")) t[c] = url_byte::bare;
  for (unsigned char c : std::string_view("%#&")) t[c] = url_byte::escaped;
  // Windows paths and mistyped URLs mean a slash.
  t['\\'] = url_byte::slash;
  return t;
}();

// The terminator is no bare byte, so runs stop at it.
static_assert(url_bytes[0] != url_byte::bare);

void append_url(scratch &out, const char *url) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const unsigned char *p = reinterpret_cast<const unsigned char *>(url);
  while (*p) {
    // Most of a URL is bare, so it goes in runs rather than a byte a call.
    const unsigned char *run = p;
    while (url_bytes[*p] == url_byte::bare) p++;
    out.put(run, static_cast<int32_t>(p - run));
    if (!*p) break;
    switch (url_bytes[*p]) {
      case url_byte::bare:
        break;
      case url_byte::escaped: {
        const char enc[] = {'\\', static_cast<char>(*p)};
        out.put(enc, 2);
        break;
      }
      case url_byte::slash:
        out.put("/", 1);
        break;
      case url_byte::percent: {
        const char enc[] = {'\\', '%', hex[*p >> 4], hex[*p & 15]};
        out.put(enc, 4);
        break;
      }
    }
    p++;
  }
}

void emit_url(vellix_render_state *state, const char *url) {
  scratch out(state->mem);
  append_url(out, url);
  if (out.buf.size) emit_literal(state, out.text());
}

bool has_scheme(const char *url) {
  return *url && match_scheme(reinterpret_cast<const unsigned char *>(url));
}

const char *list_environment(vellix_node *list) {
  return vellix_node_get_list_type(list) == VELLIX_LIST_ORDERED ? "enumerate" : "itemize";
}

// Whether the default label of the enumeration level can show every number
// of the list: levels 2 and 4 letter their items, which stops LaTeX below 1
// or past 26, and level 3 numbers them in roman, which shows nothing for 0.
bool labels_show(int32_t level, int64_t start, vellix_node *list) {
  if (level == 1) return true;
  if (start < 1) return false;
  if (level == 3) return true;
  int64_t last = start - 1;
  for (vellix_node *item = first_child(list); item && last <= 26; item = item->next) last++;
  return last <= 26;
}

// LaTeX numbers nested enumerations with its own counter per level, and
// steps the counter before printing an item, so a list starting at n sets
// the counter of its depth to n - 1 (0 for the default start, 1, which is
// left unwritten). The standard classes have counters for four levels only,
// and a deeper enumeration stops LaTeX whatever the counter.
void write_counter_setting(vellix_render_state *state, vellix_node *list) {
  static constexpr const char *suffixes[] = {"", "i", "ii", "iii", "iv"};
  int64_t start = vellix_node_get_list_start(list);
  if (vellix_node_get_list_type(list) != VELLIX_LIST_ORDERED || start == 1) return;
  int32_t level = 0;
  // Past the last counter the exact level no longer matters, so the walk stops there.
  for (vellix_node *n = list; n && level <= 4; n = n->parent)
    if (n->type == VELLIX_NODE_LIST && vellix_node_get_list_type(n) == VELLIX_LIST_ORDERED) level++;
  if (level <= 4) {
    char number[24];
    snprintf(number, sizeof number, "%lld", static_cast<long long>(start - 1));
    emit_literal(state, "\\setcounter{enum");
    emit_literal(state, suffixes[level]);
    emit_literal(state, "}{");
    emit_literal(state, number);
    emit_literal(state, "}");
    if (!labels_show(level, start, list)) {
      request_line_end(state);
      emit_literal(state, "\\renewcommand{\\labelenum");
      emit_literal(state, suffixes[level]);
      emit_literal(state, "}{\\arabic{enum");
      emit_literal(state, suffixes[level]);
      emit_literal(state, "}.}");
    }
  }
  request_line_end(state);
}

// ---- link targets ----------------------------------------------------------

// The name of the target a heading writes, or NULL when it writes none.
// Every other place asks this one.
const char *heading_target(vellix_node *n) {
  const char *id = vellix_node_get_heading_id(n);
  return id && id[0] ? id : nullptr;
}

struct footnote_lookup;

// Every render of this writer runs on this context, so the handler's
// engine state can be taken as one.
struct latex_state : vellix_render_state {
  latex_state(vellix_node *root, int32_t options, int32_t width, char_writer writer)
      : vellix_render_state(root, options, width, writer, &latex_stops) {}
  ~latex_state() {
    mem->free(targets);
    mem->free(queued);
    if (deferred.mem) vellix_strbuf_release(&deferred);
  }
  footnote_lookup *footnotes = nullptr;
  // Set for the text of a footnote, which is written as an argument, where
  // verbatim cannot stand and footnotes do not nest. A footnote first
  // referred to there gets its mark, and its definition is queued in `top`,
  // the document's render, to follow the outer footnote as \footnotetext;
  // a queue rather than a render within a render, so that a chain of notes
  // each first referred to in the one before costs no stack.
  bool in_argument = false;
  latex_state *top = nullptr;
  vellix_node **queued = nullptr;
  int32_t queued_count = 0, queued_capacity = 0;
  int32_t footnote_counter = 0;  // LaTeX's footnote counter as the output leaves it
  // A footnote first referred to inside a heading (a moving argument, where
  // \footnote stops LaTeX) or inside a table or struck text (boxes, which
  // lose a footnote's text) gets only its mark there; its \footnotetext
  // waits here until the outermost such node is written.
  vellix_node *deferring = nullptr;
  vellix_strbuf deferred = {};  // mem is set on first use
  int32_t deferred_last = 0;    // the highest number deferred
  // The outermost link or image being written, or NULL. A footnote
  // reference inside it follows it instead: within \href or \hyperlink the
  // note's mark, a link itself, would lie inside another link, and an
  // included graphic has no place for its description's references at all.
  // held_reference says whether one was met inside.
  vellix_node *holder = nullptr;
  bool held_reference = false;
  // The target names the document writes, sorted, collected on the first
  // link that needs them: a \hyperlink to a name no target has is a
  // dangling reference in the PDF, so such a link is written as its text.
  vellix_node *root = nullptr;  // of the document: only its targets are written
  bool targets_collected = false;
  const char **targets = nullptr;  // the names, owned by their nodes
  int32_t target_count = 0;
};

int compare_names(const void *a, const void *b) {
  return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// Headings hold inlines only, so the walk steps through blocks alone, down
// only into blocks that hold blocks: a fraction of the nodes.
void collect_targets(latex_state *state) {
  state->targets_collected = true;
  int32_t capacity = 0;
  vellix_node *root = state->root;
  for (vellix_node *n = root; n;) {
    if (n->type == VELLIX_NODE_HEADING) {
      if (const char *name = heading_target(n)) {
        if (state->target_count == capacity) {
          capacity = capacity ? capacity * 2 : 16;
          state->targets = static_cast<const char **>(state->mem->realloc(
              state->targets, capacity * static_cast<int32_t>(sizeof(const char *))));
        }
        state->targets[state->target_count++] = name;
      }
    }
    n = walk_next(n, root, first_child(n) && is_block_type(first_child(n)->type));
  }
  if (state->target_count)
    qsort(state->targets, state->target_count, sizeof(const char *), compare_names);
}

bool has_target(latex_state *state, const char *name) {
  if (!state->targets_collected) collect_targets(state);
  return state->target_count &&
         bsearch(&name, state->targets, state->target_count, sizeof(const char *), compare_names);
}

void write_heading_start(vellix_render_state *state, vellix_node *node) {
  static constexpr const char *commands[] = {
      "", "\\section", "\\subsection", "\\subsubsection", "\\paragraph", "\\subparagraph"};
  if (const char *name = heading_target(node)) {
    emit_literal(state, "\\hypertarget{");
    emit_url(state, name);
    emit_literal(state, "}{}");
    request_line_end(state);
  }
  int32_t level = vellix_node_get_heading_level(node);
  if (level >= 1 && level <= 5) emit_literal(state, commands[level]);
  emit_literal(state, "{");
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// The name a fragment reaches, as browsers match it against ids: with its
// percent escapes decoded, so that "#%C3%BCber" (the form in which
// GitHub's pages show the anchor of "Über") reaches that heading here as
// in HTML. "%00" stays as it is, since names end at a NUL.
void decode_fragment(scratch &out, const char *fragment) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(fragment); *p; p++) {
    int hi = p[0] == '%' ? hex_value(p[1]) : -1;
    int lo = hi >= 0 ? hex_value(p[2]) : -1;
    unsigned char byte = static_cast<unsigned char>(hi * 16 + lo);
    if (lo < 0 || byte == 0) {
      out.add(p, 1);
      continue;
    }
    out.add(&byte, 1);
    p += 2;
  }
}

int enter_link(latex_state *state, vellix_node *node) {
  const char *url = vellix_node_get_url(node);

  if (url[0] == '#') {
    scratch name(state->mem);
    decode_fragment(name, url + 1);
    if (!has_target(state, name.text())) {
      emit_literal(state, "{");
    } else {
      emit_literal(state, "\\protect\\hyperlink{");
      emit_url(state, name.text());
      emit_literal(state, "}{");
    }
  } else if (!has_scheme(url)) {
    emit_literal(state, "{");
  } else if (*vellix_node_get_title(node)) {
    emit_literal(state, "\\href{");
    emit_url(state, url);
    emit_literal(state, "}{");
  } else if (!first_child(node)) {
    emit_literal(state, "{");
  } else if (strncmp(url, "mailto:", 7) != 0 && children_spell(node, url)) {
    emit_literal(state, "\\url{");
    emit_url(state, url);
    emit_literal(state, "}");
    return 0;
  } else if (strncmp(url, "mailto:", 7) == 0 && children_spell(node, url + 7)) {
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

// The length of an "\end" at p that, with the spaces after it, would close
// a verbatim environment, else 0. LaTeX ends verbatim at the first
// "\end{verbatim}" wherever it stands, and the verbatim package also past
// spaces after "\end".
int32_t verbatim_end_at(const char *p) {
  if (strncmp(p, "\\end", 4) != 0) return 0;
  const char *q = p + 4;
  while (*q == ' ' || *q == '\t') q++;
  return strncmp(q, "{verbatim", 9) == 0 ? 4 : 0;
}

// A literal that could close its verbatim environment would hand the rest
// of the block to TeX as markup. A zero-width no-break space (U+FEFF, which
// LaTeX's UTF-8 input typesets as nothing) after each such "\end" keeps it
// text without changing what the PDF shows; other literals are written as
// they are.
// A code block in a command's argument (a footnote's text), where TeX has
// read the characters already and verbatim stops it: the lines in the
// typewriter font, each character escaped, every space kept as a tie.
void write_code_lines(vellix_render_state *state, const char *literal) {
  request_line_end(state);
  emit_literal(state, "\\par\\noindent{\\ttfamily\\mbox{}");
  scratch run(state->mem);
  for (const char *p = literal; *p; p++) {
    if (*p != ' ' && *p != '\t' && *p != '\n') {
      run.add(reinterpret_cast<const unsigned char *>(p), 1);
      continue;
    }
    if (run.buf.size) emit(state, run.text(), false, VELLIX_ESC_TEXT);
    vellix_strbuf_truncate(&run.buf, 0);
    if (*p != '\n') {
      emit_literal(state, "~");
    } else if (p[1]) {
      emit_literal(state, "\\\\");
      request_line_end(state);
      emit_literal(state, "\\mbox{}");
    }
  }
  if (run.buf.size) emit(state, run.text(), false, VELLIX_ESC_TEXT);
  emit_literal(state, "}\\par");
  request_blank_line(state);
}

void write_code_block(vellix_render_state *state, const char *literal) {
  if (static_cast<latex_state *>(state)->in_argument) {
    write_code_lines(state, literal);
    return;
  }
  request_line_end(state);
  emit_literal(state, "\\begin{verbatim}");
  request_line_end(state);
  if (!strstr(literal, "\\end")) {
    emit_literal(state, literal);
  } else {
    scratch out(state->mem);
    const char *done = literal;
    for (const char *p = literal; (p = strstr(p, "\\end")); p++) {
      if (int32_t n = verbatim_end_at(p)) {
        out.add(reinterpret_cast<const unsigned char *>(done), static_cast<int32_t>(p + n - done));
        out.add("\xEF\xBB\xBF");
        done = p + n;
      }
    }
    out.add(done);
    emit_literal(state, out.text());
  }
  request_line_end(state);
  emit_literal(state, "\\end{verbatim}");
  request_blank_line(state);
}

// A graphic is included only from a path whose every byte TeX reads as
// itself in a file name (a backslash counts as a slash); elsewhere the path
// could not be written without markup that changes the name.
bool is_plain_path(const char *path) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path); *p; p++)
    if (*p < 0x80 && url_bytes[*p] != url_byte::bare && *p != '\\' && *p != ' ') return false;
  return *path != 0;
}

// A remote graphic cannot be included (TeX reads only local files), so it is
// written as a link around its description; inside a link, which the
// description then already carries, as the description alone. A local path
// that could not be named safely is written as the description too.
int enter_image(vellix_render_state *state, vellix_node *node) {
  const char *url = vellix_node_get_url(node);
  if (has_scheme(url)) {
    bool in_link = node->parent && node->parent->type == VELLIX_NODE_LINK;
    if (in_link) {
      emit_literal(state, "{");
    } else if (first_child(node)) {
      emit_literal(state, "\\href{");
      emit_url(state, url);
      emit_literal(state, "}{");
    } else {
      emit_literal(state, "\\url{");
      emit_url(state, url);
      emit_literal(state, "}");
      return 0;
    }
    return 1;
  }
  if (!is_plain_path(url)) {
    emit_literal(state, "{");
    return 1;
  }
  // The description has no place in an included graphic.
  emit_literal(state, "\\protect\\includegraphics{");
  scratch path(state->mem);
  path.add(url);
  for (int32_t i = 0; i < path.buf.size; i++)
    if (path.buf.ptr[i] == '\\') path.buf.ptr[i] = '/';
  emit_literal(state, path.text());
  emit_literal(state, "}");
  return 0;
}

void write_soft_break(vellix_render_state *state) {
  int32_t options = state->options;
  if (options & VELLIX_OPT_SOFT_TO_HARD) {
    write_markup(state, fixed_markup[VELLIX_NODE_LINEBREAK].enter);
  } else if (state->width == 0 && !(options & VELLIX_OPT_SOFT_TO_SPACE)) {
    request_line_end(state);
  } else {
    emit_text(state, " ");
  }
}

// ---- extensions: tables, task items, footnotes ---------------------------

void write_tabular_start(vellix_render_state *state, vellix_node *table) {
  static constexpr char column_kinds[] = {'l', 'l', 'c', 'r'};
  request_blank_line(state);
  emit_literal(state, "\\begin{tabular}{");
  const vellix_table_data &t = attrs(table).table;
  vellix_strbuf column_spec = strbuf_with(state->mem);
  for (int32_t i = 0; i < t.columns; i++)
    vellix_strbuf_append_byte(&column_spec, column_kinds[t.alignments ? t.alignments[i] & 3 : 0]);
  if (t.columns == 0) vellix_strbuf_append_byte(&column_spec, 'l');
  emit_literal(state, reinterpret_cast<const char *>(column_spec.ptr));
  vellix_strbuf_release(&column_spec);
  emit_literal(state, "}");
  request_line_end(state);
}

// Definitions by number, for the references: the parser leaves them at the
// end of the document, numbered.
struct footnote_lookup {
  vellix_node **by_number;
  int32_t count;
};

footnote_lookup *&footnotes_of(vellix_render_state *state) {
  return static_cast<latex_state *>(state)->footnotes;
}

void build_footnote_lookup(vellix_render_state *state, vellix_node *doc) {
  // Parsed numbers run from 1 to the count of definitions; a number a caller
  // set beyond that is left out rather than sizing the table.
  int32_t count = 0;
  for (vellix_node *n = last_child(doc); n && n->type == VELLIX_NODE_FOOTNOTE_DEFINITION;
       n = n->prev)
    count++;
  if (count == 0) return;
  auto *lookup = static_cast<footnote_lookup *>(state->mem->calloc(1, sizeof(footnote_lookup)));
  lookup->by_number = static_cast<vellix_node **>(state->mem->calloc(count, sizeof(vellix_node *)));
  lookup->count = count;
  for (vellix_node *n = last_child(doc); n && n->type == VELLIX_NODE_FOOTNOTE_DEFINITION;
       n = n->prev)
    if (attrs(n).footnote.number > 0 && attrs(n).footnote.number <= count)
      lookup->by_number[attrs(n).footnote.number - 1] = n;
  footnotes_of(state) = lookup;
}

void free_footnote_lookup(vellix_render_state *state) {
  footnote_lookup *lookup = footnotes_of(state);
  if (!lookup) return;
  state->mem->free(lookup->by_number);
  state->mem->free(lookup);
  footnotes_of(state) = nullptr;
}

int handle_node(latex_state *state, vellix_node *node, vellix_event_type event);

// The text of a footnote's blocks, each written by a render of its own.
void write_footnote_text(latex_state *top, vellix_node *def, vellix_strbuf *text) {
  for (vellix_node *b = first_child(def); b; b = b->next) {
    latex_state own(b, top->options, 0, write_char);
    own.in_argument = true;
    own.top = top;
    own.root = top->root;  // links still reach the document's targets
    char *part = run_renderer(&own, b, handle_node);
    if (text->size > 0) vellix_strbuf_append_cstr(text, "\n\n");
    vellix_strbuf_append_cstr(text, part);
    top->mem->free(part);
    while (text->size > 0 &&
           (text->ptr[text->size - 1] == '\n' || text->ptr[text->size - 1] == ' '))
      text->size--;
    text->ptr[text->size] = 0;
  }
}

void queue_footnote(latex_state *top, vellix_node *def) {
  if (top->queued_count == top->queued_capacity) {
    top->queued_capacity = top->queued_capacity ? 2 * top->queued_capacity : 8;
    top->queued = static_cast<vellix_node **>(top->mem->realloc(
        top->queued, top->queued_capacity * static_cast<int32_t>(sizeof(vellix_node *))));
  }
  top->queued[top->queued_count++] = def;
}

// Appends "\footnotetext[n]{...}" for the definition to out.
void append_footnote_text(latex_state *top, vellix_node *def, vellix_strbuf *out) {
  char open[32];
  snprintf(open, sizeof open, "\\footnotetext[%d]{", static_cast<int>(attrs(def).footnote.number));
  vellix_strbuf_append_cstr(out, open);
  vellix_strbuf text = strbuf_with(top->mem);
  write_footnote_text(top, def, &text);
  vellix_strbuf_append(out, text.ptr, text.size);
  vellix_strbuf_release(&text);
  vellix_strbuf_append_byte(out, '}');
}

// Explicitly numbered notes leave LaTeX's counter behind; it is moved on
// to the highest number written, so that the next \footnote takes the one
// after.
void append_counter_setting(latex_state *top, int32_t last, vellix_strbuf *out) {
  if (last <= top->footnote_counter) return;
  char counter[48];
  snprintf(counter, sizeof counter, "\\setcounter{footnote}{%d}", static_cast<int>(last));
  vellix_strbuf_append_cstr(out, counter);
  top->footnote_counter = last;
}

// The notes first referred to inside the text just written, and inside
// theirs, in order; returns the highest number among them, 0 for none.
int32_t append_queued_footnotes(latex_state *top, vellix_strbuf *out) {
  int32_t last = 0;
  for (int32_t i = 0; i < top->queued_count; i++) {
    append_footnote_text(top, top->queued[i], out);
    if (attrs(top->queued[i]).footnote.number > last) last = attrs(top->queued[i]).footnote.number;
  }
  top->queued_count = 0;
  return last;
}

// The first reference carries the footnote's text; later ones repeat the
// mark, and so does a first reference inside a footnote's text, whose own
// text is queued to follow.
void write_footnote_reference(vellix_render_state *state, vellix_node *ref) {
  auto *ls = static_cast<latex_state *>(state);
  latex_state *top = ls->top ? ls->top : ls;
  footnote_lookup *lookup = footnotes_of(top);
  int32_t number = attrs(ref).footnote.number;
  vellix_node *def =
      lookup && number > 0 && number <= lookup->count ? lookup->by_number[number - 1] : nullptr;
  // In a heading the mark is left out of the PDF's bookmarks, which hold
  // only text.
  bool in_heading = ls->deferring && ls->deferring->type == VELLIX_NODE_HEADING;
  char mark[64];
  snprintf(mark, sizeof mark,
           in_heading ? "\\texorpdfstring{\\protect\\footnotemark[%d]}{}" : "\\footnotemark[%d]",
           static_cast<int>(number));
  if (!def || attrs(ref).footnote.ref_index != 1 || ls->in_argument) {
    emit_literal(state, mark);
    if (def && attrs(ref).footnote.ref_index == 1) queue_footnote(top, def);
    return;
  }
  if (ls->deferring) {
    emit_literal(state, mark);
    if (!ls->deferred.mem) ls->deferred = strbuf_with(state->mem);
    // Struck text goes on in its paragraph, where a line end would be a space.
    bool block = ls->deferring->type != VELLIX_NODE_STRIKETHROUGH;
    if (block && ls->deferred.size) vellix_strbuf_append_byte(&ls->deferred, '\n');
    append_footnote_text(top, def, &ls->deferred);
    int32_t last = append_queued_footnotes(top, &ls->deferred);
    if (number > ls->deferred_last) ls->deferred_last = number;
    if (last > ls->deferred_last) ls->deferred_last = last;
    return;
  }
  vellix_strbuf text = strbuf_with(state->mem);
  write_footnote_text(top, def, &text);
  // \footnote numbers by LaTeX's counter when that gives the number, and is
  // told the number where notes came out of order.
  if (number == top->footnote_counter + 1) {
    emit_literal(state, "\\footnote{");
    top->footnote_counter = number;
  } else {
    snprintf(mark, sizeof mark, "\\footnote[%d]{", static_cast<int>(number));
    emit_literal(state, mark);
  }
  emit_literal(state, reinterpret_cast<const char *>(text.ptr));
  emit_literal(state, "}");
  vellix_strbuf_truncate(&text, 0);
  int32_t last = append_queued_footnotes(top, &text);
  append_counter_setting(top, last, &text);
  if (text.size) emit_literal(state, reinterpret_cast<const char *>(text.ptr));
  vellix_strbuf_release(&text);
}

bool boxes_footnotes(vellix_node_type type) {
  return type == VELLIX_NODE_HEADING || type == VELLIX_NODE_TABLE ||
         type == VELLIX_NODE_STRIKETHROUGH;
}

// The marks numbered the deferred footnotes without stepping LaTeX's
// counter, so it is moved on past them.
void write_deferred_footnotes(latex_state *state) {
  bool block = state->deferring->type != VELLIX_NODE_STRIKETHROUGH;
  state->deferring = nullptr;
  if (!state->deferred.mem || state->deferred.size == 0) return;
  if (block) request_line_end(state);
  emit_literal(state, reinterpret_cast<const char *>(state->deferred.ptr));
  vellix_strbuf_truncate(&state->deferred, 0);
  append_counter_setting(state->top ? state->top : state, state->deferred_last, &state->deferred);
  if (state->deferred.size) {
    if (block) request_line_end(state);
    emit_literal(state, reinterpret_cast<const char *>(state->deferred.ptr));
    vellix_strbuf_truncate(&state->deferred, 0);
  }
  if (block) request_blank_line(state);
}

// Writes the references held inside the holder n, in document order.
void release_references(latex_state *state, vellix_node *n) {
  if (n != state->holder) return;
  state->holder = nullptr;
  if (!state->held_reference) return;
  state->held_reference = false;
  for (vellix_node *c = first_child(n); c;) {
    if (c->type == VELLIX_NODE_FOOTNOTE_REFERENCE) write_footnote_reference(state, c);
    c = walk_next(c, n, true);
  }
}

// Returns what enter_node returns, or -1 for a type that is not an extension's.
int enter_extension(vellix_render_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_DOCUMENT:
      build_footnote_lookup(state, node);
      return 1;
    case VELLIX_NODE_TABLE:
      write_tabular_start(state, node);
      return 1;
    case VELLIX_NODE_TABLE_CELL:
      if (node->prev) emit_literal(state, " & ");
      return 1;
    case VELLIX_NODE_ITEM:
      if (attrs(node).list.task == VELLIX_TASK_CHECKED) emit_literal(state, "\\fbox{x} ");
      if (attrs(node).list.task == VELLIX_TASK_UNCHECKED)
        emit_literal(state, "\\fbox{\\phantom{x}} ");
      return 1;
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      if (static_cast<latex_state *>(state)->holder)
        static_cast<latex_state *>(state)->held_reference = true;
      else
        write_footnote_reference(state, node);
      return 0;
    case VELLIX_NODE_FOOTNOTE_DEFINITION:  // written where it is first referred to
    case VELLIX_NODE_FRONT_MATTER:         // data for other programs, not text
      return 0;
    default:
      return -1;
  }
}

int enter_node(latex_state *state, vellix_node *node) {
  if (int r = enter_extension(state, node); r >= 0) return r;
  switch (node->type) {
    case VELLIX_NODE_LIST:
      emit_literal(state, "\\begin{");
      emit_literal(state, list_environment(node));
      emit_literal(state, "}");
      request_line_end(state);
      write_counter_setting(state, node);
      break;
    case VELLIX_NODE_CODE_BLOCK:
      write_code_block(state, vellix_node_get_literal(node));
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      request_line_end(state);
      emit_literal(state, vellix_node_get_on_enter(node));
      request_line_end(state);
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
      emit(state, vellix_node_get_literal(node), false, VELLIX_ESC_TEXT);
      emit_literal(state, "}");
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_enter(node));
      break;
    case VELLIX_NODE_LINK:
      return enter_link(state, node);
    case VELLIX_NODE_IMAGE:
      return enter_image(state, node);
    default:
      break;
  }
  return 1;
}

void exit_node(vellix_render_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_DOCUMENT:
      free_footnote_lookup(state);
      break;
    case VELLIX_NODE_TABLE_ROW:
      if (attrs(node).table_row_header) {
        emit_literal(state, "\\hline");
        request_line_end(state);
      }
      break;
    case VELLIX_NODE_LIST:
      emit_literal(state, "\\end{");
      emit_literal(state, list_environment(node));
      emit_literal(state, "}");
      request_blank_line(state);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      request_line_end(state);
      emit_literal(state, vellix_node_get_on_exit(node));
      request_line_end(state);
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_exit(node));
      break;
    case VELLIX_NODE_IMAGE:
      emit_literal(state, "}");
      break;
    default:
      break;
  }
}

bool is_tight_list(const vellix_node *n) {
  return n && n->type == VELLIX_NODE_LIST &&
         vellix_node_get_list_tight(const_cast<vellix_node *>(n));
}

// Inside a tight list, items are not parted by blank lines: the list itself,
// its items and their direct blocks weaken blank-line requests to line ends.
// A list opens as a block of its parent and decides for itself within.
// Only blocks decide: inline nodes request no blank lines, and the text
// under a block is written while the block's own setting holds.
bool in_tight_list(const vellix_node *b, vellix_event_type event) {
  if (b->type == VELLIX_NODE_LIST && event == VELLIX_EVENT_EXIT) return is_tight_list(b);
  if (b->type == VELLIX_NODE_ITEM) return is_tight_list(b->parent);
  return b->parent && b->parent->type == VELLIX_NODE_ITEM && is_tight_list(b->parent->parent);
}

int handle_node(latex_state *state, vellix_node *node, vellix_event_type event) {
  if (is_block_type(node->type)) state->tight_item = in_tight_list(node, event);
  if (event == VELLIX_EVENT_ENTER && !state->deferring &&
      boxes_footnotes(static_cast<vellix_node_type>(node->type)))
    state->deferring = node;
  if (event == VELLIX_EVENT_ENTER && !state->holder &&
      (node->type == VELLIX_NODE_LINK || node->type == VELLIX_NODE_IMAGE))
    state->holder = node;
  write_fixed_markup(state, fixed_markup, node, event);
  if (event == VELLIX_EVENT_ENTER) {
    int descend = enter_node(state, node);
    if (!descend && state->holder && first_child(node)) {
      state->held_reference = true;  // perhaps: the skipped children are not looked at
      release_references(state, node);
    }
    if (!descend && node == state->deferring) write_deferred_footnotes(state);
    return descend;
  }
  exit_node(state, node);
  release_references(state, node);
  if (node == state->deferring) write_deferred_footnotes(state);
  return 1;
}

}  // namespace

extern "C" char *vellix_render_latex(vellix_node *root, int options, int width) {
  if (!root) return nullptr;
  latex_state state(root, options, width, write_char);
  state.root = root;
  return run_renderer(&state, root, handle_node);
}
