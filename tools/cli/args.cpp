// args.cpp: the command line of the vellix tool: options, help and version.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool.h"

namespace tool {
namespace {

// Turns the command line into a `settings` record, or into an exit status when the run ends there.
// parse_arguments walks argv, keeps plain arguments as inputs and hands options to parse_long or
// parse_short, which look them up in the three tables below; values go through apply_value. The
// parsers return -1 to go on and an exit status otherwise, having already printed the message.
// check_combination runs last, on the finished record. The help text is written by hand, so a new
// table row needs a line here as well.
const char usage_text[] =
    "Usage: vellix [OPTIONS] [FILE...]\n"
    "Convert Markdown (CommonMark 0.30) to HTML, XML, CommonMark, LaTeX or man.\n"
    "The FILEs are read in order as one document (a blank line follows a file\n"
    "whose last line has no line break); with no FILE, or for '-', standard\n"
    "input is read.\n"
    "\n"
    "Output:\n"
    "  -t, --to FORMAT       html (the default), xml, commonmark (or md), latex\n"
    "                        (or tex) or man\n"
    "  -o, --output FILE     write to FILE, replacing it atomically, instead of\n"
    "                        standard output ('-')\n"
    "  -d, --output-dir DIR  batch mode: convert each FILE on its own into DIR,\n"
    "                        mirroring the tree of the inputs, with the\n"
    "                        extension html, xml, md, tex or man; a directory\n"
    "                        given as FILE brings its .md and .markdown files\n"
    "      --base DIR        batch mode: paths under DIR are relative to DIR\n"
    "                        (default: the common parent of the inputs)\n"
    "  -j, --jobs N          batch mode: use N threads (default: one per core)\n"
    "  -w, --width N         wrap commonmark, latex and man output at N columns\n"
    "                        (default 0: do not wrap)\n"
    "\n"
    "Whole documents:\n"
    "  -s, --standalone      write a whole HTML page, LaTeX document or man page\n"
    "                        instead of a fragment\n"
    "      --title TEXT      the page's title (default: the first heading, else\n"
    "                        the file name)\n"
    "      --css URL         HTML: link the stylesheet URL (may be repeated)\n"
    "      --section N       man: the manual section (default 1)\n"
    "      --date TEXT       man: the date of the page (default none)\n"
    "\n"
    "Parsing and rendering:\n"
    "      --sourcepos       add source positions to HTML and XML elements\n"
    "      --soft-to-hard    render soft line breaks as hard line breaks\n"
    "      --soft-to-space   render soft line breaks as spaces (not with\n"
    "                        --soft-to-hard)\n"
    "      --smart-punct     make curly quotes, dashes and ellipses of straight\n"
    "                        quotes, '--', '---' and '...'\n"
    "      --check-utf8      replace invalid UTF-8 in the input by U+FFFD\n"
    "      --allow-unsafe    write raw HTML and dangerous URLs (javascript:,\n"
    "                        vbscript:, file:, most data:) to HTML output instead\n"
    "                        of suppressing them; only for trusted input\n"
    "\n"
    "GitHub-style extensions (each off unless given):\n"
    "      --gfm             all of the following but --front-matter\n"
    "      --tables          pipe tables\n"
    "      --strikethrough   ~struck~ and ~~struck~~ text\n"
    "      --tasklists       list items that start with [ ] or [x] are tasks\n"
    "      --autolinks       www. domains, http(s) URLs and e-mail addresses in\n"
    "                        text become links\n"
    "      --footnotes       [^label] references and [^label]: definitions\n"
    "      --heading-ids     give every heading an id made from its text\n"
    "      --tagfilter       with --allow-unsafe, disarm raw HTML that opens\n"
    "                        title, textarea, style, xmp, iframe, noembed,\n"
    "                        noframes, script or plaintext\n"
    "      --front-matter    keep a leading block between '---' lines (YAML,\n"
    "                        say) apart: XML and commonmark write it, the\n"
    "                        other formats leave it out\n"
    "\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the library version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when an input cannot be read or the output\n"
    "cannot be written, 2 on a usage error.\n";

struct bit_flag {
  const char *name;
  // Or-ed into settings::options, so repeating a flag changes nothing and no later flag takes a
  // bit away.
  int bit;
};

// One flag per option bit, named after the bit.
constexpr bit_flag bit_flags[] = {
    {"sourcepos", VELLIX_OPT_SOURCEPOS},
    {"soft-to-hard", VELLIX_OPT_SOFT_TO_HARD},
    {"soft-to-space", VELLIX_OPT_SOFT_TO_SPACE},
    {"smart-punct", VELLIX_OPT_SMART_PUNCT},
    {"check-utf8", VELLIX_OPT_CHECK_UTF8},
    {"allow-unsafe", VELLIX_OPT_ALLOW_UNSAFE},
    {"gfm", VELLIX_OPT_GFM},
    {"tables", VELLIX_OPT_TABLES},
    {"strikethrough", VELLIX_OPT_STRIKETHROUGH},
    {"tasklists", VELLIX_OPT_TASKLISTS},
    {"autolinks", VELLIX_OPT_AUTOLINKS},
    {"footnotes", VELLIX_OPT_FOOTNOTES},
    {"heading-ids", VELLIX_OPT_HEADING_IDS},
    {"tagfilter", VELLIX_OPT_TAGFILTER},
    {"front-matter", VELLIX_OPT_FRONT_MATTER},
};

// Connects a row of `valued_options` with its case in apply_value. A new value needs both: without
// a case it would drop out of the switch and be reported as an invalid number.
enum class valued { to, output, output_dir, base, jobs, width, title, css, section, date };

struct valued_option {
  // 0 when the option has only a long form.
  char short_name;
  const char *long_name;
  valued which;
};

// Long names have to match in full, so an abbreviation such as --out is an unknown option.
constexpr valued_option valued_options[] = {
    {'t', "to", valued::to},
    {'o', "output", valued::output},
    {'d', "output-dir", valued::output_dir},
    {0, "base", valued::base},
    {'j', "jobs", valued::jobs},
    {'w', "width", valued::width},
    {0, "title", valued::title},
    {0, "css", valued::css},
    {0, "section", valued::section},
    {0, "date", valued::date},
};

struct switch_flag {
  char short_name;
  const char *long_name;
  // A pointer to member, so one loop can set whichever bool of `settings` the row names.
  bool settings::*field;
};

// Flags that are not option bits.
constexpr switch_flag switch_flags[] = {
    {'s', "standalone", &settings::standalone},
};

// Whole decimal numbers from `lo` to INT_MAX; anything else is refused.
bool parse_number(const char *text, long lo, int &out) {
  // strtol would skip leading blanks and take a sign, so the first character must be a digit. This
  // refuses "+5", " 5", "-1" and an empty argument.
  if (*text < '0' || *text > '9') return false;
  char *end;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise make a good number fail.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // `*end` refuses trailing text such as "12x". The INT_MAX test matters where long is wider than
  // int; where they are equal, errno already reports the overflow. `out` is written only on
  // success.
  if (errno || *end || v < lo || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// `shown` is the option as the message should spell it, such as "-w" or "--width". False means
// that the error has been printed already. A repeated option replaces its earlier value, except
// for css.
bool apply_value(settings &s, valued which, const char *shown, const char *value) {
  int n;
  switch (which) {
    case valued::to:
      if (format_from_name(value, s.to)) return true;
      usage_error("unknown format '%s' (html, xml, commonmark or md, latex or tex, man)", value);
      return false;
    case valued::output:
      s.output = value;
      return true;
    case valued::output_dir:
      s.output_dir = value;
      return true;
    case valued::base:
      s.base = value;
      return true;
    case valued::title:
      s.title = value;
      return true;
    case valued::css:
      // Collects instead of replacing, so the stylesheets keep the order of the command line.
      s.css.push_back(value);
      return true;
    case valued::section:
      s.section = value;
      return true;
    case valued::date:
      s.date = value;
      return true;
    case valued::jobs:
      if (parse_number(value, 1, n)) {
        s.jobs = static_cast<unsigned>(n);
        return true;
      }
      // Only a refused number leaves the switch this way, to share the message built at the end.
      break;
    case valued::width:
      if (parse_number(value, 0, n)) {
        s.width = n;
        return true;
      }
      break;
  }
  char what[64];
  // Formats in two steps: '%%s' comes out as '%s', so for --width the buffer holds "invalid number
  // for --width: '%s'" and usage_error fills in the value. `shown` becomes part of a format string
  // here, which works because it matched a table name and so has no percent sign.
  std::snprintf(what, sizeof what, "invalid number for %s: '%%s'", shown);
  usage_error(what, value);
  return false;
}

// Returns the status instead of exiting; the caller passes it up to parse_arguments, which stops
// there.
int print_and_exit(const char *text) {
  std::fputs(text, stdout);
  // stdout may be buffered, so a full disk might show only when the buffer is written. Flushing
  // here lets the failure reach the exit status, and ferror also catches a write that failed
  // earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // A reader that closed the pipe early is treated apart from other write errors.
    if (errno == EPIPE) die_of_broken_pipe();
    std::fprintf(stderr, "vellix: standard output: %s\n", std::strerror(errno));
    return exit_failure;
  }
  return exit_ok;
}

int show_version() {
  char text[64];
  std::snprintf(text, sizeof text, "vellix %s\n", vellix_version_string());
  return print_and_exit(text);
}

// Null if no row matches. The first test skips rows without a short form, whose 0 is not a letter
// to compare.
const valued_option *find_short(char c) {
  for (const auto &v : valued_options)
    if (v.short_name && v.short_name == c) return &v;
  return nullptr;
}

const switch_flag *find_short_switch(char c) {
  for (const auto &f : switch_flags)
    if (f.short_name == c) return &f;
  return nullptr;
}

// One "--name" or "--name=value" argument; `i` advances past a separate value.
int parse_long(int argc, char **argv, int &i, settings &s) {
  const char *arg = argv[i];
  const char *name = arg + 2;
  const char *eq = std::strchr(name, '=');
  // The name ends at the first '=', so "--width=72" gives a length of 5 and the value "72". Later
  // '=' signs belong to the value, as a URL may need.
  size_t len = eq ? static_cast<size_t>(eq - name) : std::strlen(name);
  // `name` is not terminated at the '=', so the lengths are compared first and then just that many
  // bytes. Equal length also keeps a prefix from matching.
  auto is = [&](const char *n) { return std::strlen(n) == len && std::memcmp(n, name, len) == 0; };
  char shown[48];
  // Cuts a long name to 40 characters, which with the dashes and the terminator makes 43 of the 48
  // bytes.
  std::snprintf(shown, sizeof shown, "--%.*s", static_cast<int>(len < 40 ? len : 40), name);

  for (const auto &v : valued_options) {
    if (!is(v.long_name)) continue;
    // "--title=" counts as a given, empty value and does not reach for the next argument.
    const char *value = eq ? eq + 1 : nullptr;
    if (!value) {
      if (i + 1 >= argc) {
        usage_error("option '%s' needs an argument", shown);
        return exit_usage;
      }
      // Taken as it stands, even if it begins with a dash: "--title --gfm" sets the title to
      // "--gfm". `i` is the caller's loop index, so the value is not read again as an argument.
      value = argv[++i];
    }
    return apply_value(s, v.which, shown, value) ? -1 : exit_usage;
  }
  for (const auto &f : bit_flags) {
    if (!is(f.name)) continue;
    // A flag is either given or not, so "--tables=no" is an error and does not turn tables on.
    if (eq) {
      usage_error("option '%s' takes no argument", shown);
      return exit_usage;
    }
    s.options |= f.bit;
    return -1;
  }
  for (const auto &f : switch_flags) {
    if (!is(f.long_name)) continue;
    if (eq) {
      usage_error("option '%s' takes no argument", shown);
      return exit_usage;
    }
    s.*f.field = true;
    return -1;
  }
  // Acts at once, so arguments after it are never looked at. With a value, as in "--help=x", it
  // falls through to the unknown option.
  if (!eq && is("help")) return print_and_exit(usage_text);
  if (!eq && is("version")) return show_version();
  usage_error("unknown option '%s'", arg);
  return exit_usage;
}

// One "-x", "-xVALUE" or "-x VALUE" argument.
int parse_short(int argc, char **argv, int &i, settings &s) {
  const char *arg = argv[i];
  if (const valued_option *v = find_short(arg[1])) {
    char shown[3] = {'-', arg[1], 0};
    // The rest of the argument is the value: "-w72" gives "72". An '=' is not special here, so
    // "-w=72" passes "=72", which is refused as a number.
    const char *value = arg[2] ? arg + 2 : nullptr;
    if (!value) {
      if (i + 1 >= argc) {
        usage_error("option '%s' needs an argument", shown);
        return exit_usage;
      }
      value = argv[++i];
    }
    return apply_value(s, v->which, shown, value) ? -1 : exit_usage;
  }
  // A switch has to stand alone: short options cannot be bundled, and "-sh" ends as an unknown
  // option.
  if (const switch_flag *f = find_short_switch(arg[1]); f && arg[2] == 0) {
    s.*f->field = true;
    return -1;
  }
  if (std::strcmp(arg, "-h") == 0) return print_and_exit(usage_text);
  if (std::strcmp(arg, "-V") == 0) return show_version();
  usage_error("unknown option '%s'", arg);
  return exit_usage;
}

// Combinations that cannot mean anything are refused before any work.
int check_combination(const settings &s) {
  // Runs after the whole command line is read, so the order of the options makes no difference.
  if (s.output && s.output_dir) {
    usage_error("%s", "-o and -d cannot be used together");
    return exit_usage;
  }
  constexpr int both_breaks = VELLIX_OPT_SOFT_TO_HARD | VELLIX_OPT_SOFT_TO_SPACE;
  // Compares with the full mask because either bit alone is fine; only the two together are
  // refused.
  if ((s.options & both_breaks) == both_breaks) {
    usage_error("%s", "--soft-to-hard and --soft-to-space cannot be used together");
    return exit_usage;
  }
  if (s.base && !s.output_dir) {
    usage_error("%s", "--base is for batch mode (-d)");
    return exit_usage;
  }
  // The remaining rules concern batch mode only; otherwise an empty input list is valid and means
  // standard input.
  if (!s.output_dir) return -1;
  if (s.inputs.empty()) {
    usage_error("%s", "batch mode (-d) needs input files");
    return exit_usage;
  }
  for (const char *in : s.inputs) {
    if (is_stdin_name(in)) {
      usage_error("%s", "batch mode (-d) cannot read standard input");
      return exit_usage;
    }
  }
  return -1;
}

}  // namespace

// `fmt` may hold one %s, filled from `arg`. A fixed message is passed as `arg` with "%s" as the
// format. The function only prints; the caller picks the exit status.
void usage_error(const char *fmt, const char *arg) {
  std::fputs("vellix: ", stderr);
  std::fprintf(stderr, fmt, arg);
  std::fputs("\nTry 'vellix --help' for more information.\n", stderr);
}

// Returns -1 when the work can start with `s`, otherwise the status to exit with. In that case `s`
// may be partly filled.
int parse_arguments(int argc, char **argv, settings &s) {
  bool options_done = false;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    // Options and files may be mixed in any order. A lone "-" is an input, not an option, so the
    // parsers below always find a character after the dash.
    if (options_done || arg[0] != '-' || arg[1] == 0) {
      s.inputs.push_back(arg);
      continue;
    }
    int status;
    if (arg[1] == '-') {
      if (arg[2] == 0) {
        // "--" itself is dropped and all that follows is input, so "-- -x.md" names the file
        // "-x.md".
        options_done = true;
        continue;
      }
      status = parse_long(argc, argv, i, s);
    } else {
      status = parse_short(argc, argv, i, s);
    }
    if (status >= 0) return status;
  }
  return check_combination(s);
}

}  // namespace tool
