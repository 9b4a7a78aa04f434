// tool.h: what the parts of the vellix command-line tool share.
#ifndef VELLIX_TOOL_H
#define VELLIX_TOOL_H

#include <sys/types.h>

#include <cstddef>
#include <string>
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
  unsigned jobs = 0;                 // 0: one thread per core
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

// Parses the inputs in order as one document and renders it. Returns NULL,
// after reporting, when an input cannot be opened or read. The result is
// freed with free() (the tool uses the default allocator).
char *convert(const std::vector<const char *> &inputs, const settings &s);

// "-" stands for standard input in file lists and messages.
bool is_stdin_name(const char *name);
const char *display_name(const char *name);

// Writes to standard output, or atomically replaces `path`; reports errors.
bool write_stdout(const char *data, size_t len);
bool write_file(const char *path, const char *data, size_t len);

// Permission bits for newly created files, read once before threads start.
void remember_umask();

// Batch mode (-d): each input on its own into the output directory.
int run_batch(const settings &s);

}  // namespace tool

#endif
