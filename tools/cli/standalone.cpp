// standalone.cpp: the document around a rendered body (-s): an HTML page, a
// LaTeX preamble, a man page's title line and NAME section.
#include <cstring>
#include <string>

#include "tool.h"

namespace tool {
namespace {

// The heading's text as a reader sees it: text and code spans, breaks as
// spaces, markup and raw HTML left out, runs of spaces made one.
std::string text_of(vellix_node *heading) {
  std::string raw;
  vellix_iter *it = vellix_iter_new(heading);
  for (vellix_event_type ev; (ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE;) {
    vellix_node *n = vellix_iter_get_node(it);
    if (ev != VELLIX_EVENT_ENTER) continue;
    switch (vellix_node_get_type(n)) {
      case VELLIX_NODE_TEXT:
      case VELLIX_NODE_CODE:
        raw += vellix_node_get_literal(n);
        break;
      case VELLIX_NODE_SOFTBREAK:
      case VELLIX_NODE_LINEBREAK:
        raw += ' ';
        break;
      default:
        break;
    }
  }
  vellix_iter_free(it);
  std::string text;
  for (char c : raw) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

vellix_node *first_heading(vellix_node *doc) {
  for (vellix_node *n = vellix_node_first_child(doc); n; n = vellix_node_next(n))
    if (vellix_node_get_type(n) == VELLIX_NODE_HEADING) return n;
  return nullptr;
}

// "notes/intro.md" is called "intro"; standard input has no name.
std::string name_of_file(const char *name) {
  if (!name || is_stdin_name(name)) return "Untitled";
  std::string base = name;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

std::string title_for(vellix_node *doc, const settings &s, const char *name) {
  if (s.title) return s.title;
  if (vellix_node *h = first_heading(doc)) {
    std::string t = text_of(h);
    if (!t.empty()) return t;
  }
  return name_of_file(name);
}

std::string html_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void html_page(vellix_node *doc, const settings &s, const char *name, result &out) {
  out.head = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out.head += html_escaped(title_for(doc, s, name));
  out.head += "</title>\n";
  for (const char *css : s.css) {
    out.head += "<link rel=\"stylesheet\" href=\"";
    out.head += html_escaped(css);
    out.head += "\">\n";
  }
  out.head += "</head>\n<body>\n";
  out.tail = "</body>\n</html>\n";
}

// What the LaTeX renderer writes needs: T1 fonts for the quote, bar and
// angle glyphs, graphicx and hyperref for images and links. Beyond those,
// the preamble bends three limits of LaTeX that Markdown does not have, so
// that every document compiles:
// - lists nest four deep and list-like environments (quotes) six: deeper
//   ones take the deepest level's labels and indentation, and ordered lists
//   past the fourth level count on a fifth counter, which the renderer sets
//   for start numbers;
// - a character with no glyph in the fonts is shown as its code point in a
//   box, and a byte that is not UTF-8 as a question mark, instead of
//   stopping the run;
// - an image whose file is not there (a URL, say) is shown as its name.
constexpr char latex_preamble[] = R"(\documentclass{article}
\usepackage[T1]{fontenc}
\usepackage[utf8]{inputenc}
\usepackage{textcomp}
\usepackage{graphicx}
\usepackage{hyperref}
\makeatletter
\let\vellix@list\list
\let\vellix@endlist\endlist
\let\vellix@relist\relax
\def\vellix@deeper{\global\advance\@listdepth\@ne}
\def\list{\ifnum\@listdepth>5\relax
  \global\advance\@listdepth\m@ne\let\vellix@relist\vellix@deeper\fi
  \vellix@list}
\def\endlist{\vellix@endlist\vellix@relist}
\let\endquote\endlist
\let\endquotation\endlist
\let\vellix@itemize\itemize
\def\itemize{\ifnum\@itemdepth>\thr@@\advance\@itemdepth\m@ne\fi\vellix@itemize}
\let\enditemize\endlist
\newcounter{enumv}
\renewcommand\theenumv{\arabic{enumv}}
\newcommand\labelenumv{\theenumv.}
\let\vellix@enumerate\enumerate
\def\enumerate{\ifnum\@enumdepth>\thr@@
    \@enumdepth=5\relax\def\@enumctr{enumv}%
    \expandafter\list\csname label\@enumctr\endcsname
      {\usecounter\@enumctr\def\makelabel##1{\hss\llap{##1}}}%
  \else\expandafter\vellix@enumerate\fi}
\let\endenumerate\endlist
\def\vellix@codepoint#1:#2\relax{\fbox{\ttfamily\UTFviii@hexcodepoint
  {\the\numexpr\decode@UTFviii#2\relax}}}
\def\UTFviii@undefined@err#1{\expandafter\vellix@codepoint\string#1\relax}
\def\UTFviii@invalid@err#1{?}
\let\vellix@includegraphics\includegraphics
\renewcommand\includegraphics[2][]{\IfFileExists{\detokenize{#2}}%
  {\vellix@includegraphics[#1]{#2}}{\nolinkurl{#2}}}
\makeatother
\begin{document}
)";

void latex_document(result &out) {
  out.head = latex_preamble;
  out.tail = "\\end{document}\n";
}

// A .TH argument: quoted, so a double quote becomes \(dq and a backslash \e;
// a line end would end the request.
std::string th_argument(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"')
      out += "\\(dq";
    else if (c == '\\')
      out += "\\e";
    else if (c == '\n' || c == '\r')
      out += ' ';
    else
      out += c;
  }
  return out + "\"";
}

std::string first_word(vellix_node *block) {
  std::string text = text_of(block);
  return text.substr(0, text.find(' '));
}

// A page that opens with "# tool - what it does" gets that line as its
// NAME section; one that opens with "# NAME" has one. Either way the page
// is called by the first word of that line ("tool"); "" when it has none.
std::string name_section(vellix_node *doc) {
  vellix_node *h = vellix_node_first_child(doc);
  if (vellix_node_get_type(h) != VELLIX_NODE_HEADING || vellix_node_get_heading_level(h) != 1)
    return "";
  std::string upper;
  for (char c : text_of(h)) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (upper == "NAME") {
    vellix_node *line = vellix_node_next(h);
    return vellix_node_get_type(line) == VELLIX_NODE_PARAGRAPH ? first_word(line) : "";
  }
  std::string page = first_word(h);
  vellix_node *name = vellix_node_new(VELLIX_NODE_HEADING);
  vellix_node *label = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(label, "NAME");
  vellix_node_append_child(name, label);
  vellix_node *line = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  while (vellix_node *child = vellix_node_first_child(h)) vellix_node_append_child(line, child);
  vellix_node_insert_before(h, name);
  vellix_node_insert_before(h, line);
  vellix_node_free(h);
  return page;
}

void man_page(vellix_node *doc, const settings &s, const char *name, result &out) {
  std::string page = name_section(doc);
  std::string title = s.title ? s.title : !page.empty() ? page : name_of_file(name);
  out.head =
      ".TH " + th_argument(title) + " " + th_argument(s.section) + " " + th_argument(s.date) + "\n";
}

}  // namespace

void wrap_standalone(vellix_node *doc, const settings &s, const char *name, result &out) {
  switch (s.to) {
    case format::html:
      html_page(doc, s, name, out);
      break;
    case format::latex:
      latex_document(out);
      break;
    case format::man:
      man_page(doc, s, name, out);
      break;
    case format::xml:         // already a whole document
    case format::commonmark:  // has no document around it
      break;
  }
}

}  // namespace tool
