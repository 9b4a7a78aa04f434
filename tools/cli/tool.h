// tool.h: what the parts of the vellix command-line tool share.
#ifndef VELLIX_TOOL_H
#define VELLIX_TOOL_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vellix.h"

namespace tool {

enum class format { html, xml, commonmark, latex, man };

// Everything the command line decides; filled by parse_arguments.
struct settings {
  format to = format::html;
  int options = VELLIX_OPT_DEFAULT;
  int width = 0;
  const char *output = nullptr;      // -o: one file instead of standard output
  const char *output_dir = nullptr;  // -d: batch mode
  const char *base = nullptr;        // --base: batch paths are relative to it
  unsigned jobs = 0;                 // 0: one thread per core
  bool standalone = false;           // -s: a whole document, not a fragment
  const char *title = nullptr;       // -s: HTML <title> and man .TH
  const char *section = "1";         // -s: man .TH section
  const char *date = "";             // -s: man .TH date
  std::vector<const char *> css;     // -s: HTML stylesheets, in order
  std::vector<const char *> inputs;  // empty: standard input
};

// Exit statuses, part of the tool's documented interface.
constexpr int exit_ok = 0;
constexpr int exit_failure = 1;  // unreadable input, unwritable output
constexpr int exit_usage = 2;

// Returns -1 when the tool should go on and convert, otherwise the status
// to exit with (after --help, --version or a usage error).
int parse_arguments(int argc, char **argv, settings &s);

// The usage hint printed after a usage error.
void usage_error(const char *fmt, const char *arg);

// The format's name as given to --to and the file extension of batch mode.
const char *format_name(format f);
const char *format_extension(format f);
bool format_from_name(const char *name, format &f);

// A converted document: the renderer's text between what -s puts around
// it. `body` is the renderer's result, freed with free().
struct result {
  std::string head;
  char *body = nullptr;
  std::string tail;

  result() = default;
  result(const result &) = delete;
  result &operator=(const result &) = delete;
  ~result();
  std::vector<std::string_view> pieces() const;
};

// Parses the inputs in order as one document and renders it into `out`.
// Returns false, after reporting, when an input cannot be opened or read.
// `name` is the file the document is called after when -s needs a title.
bool convert(const std::vector<const char *> &inputs, const settings &s, const char *name,
             result &out);

// Whether the document can be written out while it is converted (HTML
// fragments), instead of being held whole.
bool streams(const settings &s);

// Like convert, but hands the result to `write` in pieces as it is made,
// never holding it whole; returns false, after reporting, when an input
// cannot be read (nothing is written then) or when `write` fails.
bool convert_streaming(const std::vector<const char *> &inputs, const settings &s,
                       bool (*write)(std::string_view));

// What -s writes around the body, from the parsed document (which it may
// edit: a man page gets its NAME section).
void wrap_standalone(vellix_node *doc, const settings &s, const char *name, result &out);

// "-" stands for standard input in file lists and messages, and for
// standard output after -o.
bool is_stdin_name(const char *name);
const char *display_name(const char *name);

// Writes to standard output, or replaces `path`; reports errors. A reader
// of standard output that has gone away ends the process as SIGPIPE would.
bool write_stdout(const std::vector<std::string_view> &pieces);
bool write_stdout_piece(std::string_view piece);
bool write_file(const char *path, const std::vector<std::string_view> &pieces);
[[noreturn]] void die_of_broken_pipe();

// Permission bits for newly created files, read once before threads start.
void remember_umask();

// Batch mode (-d): each input on its own into the output directory.
int run_batch(const settings &s);

}  // namespace tool

#endif
