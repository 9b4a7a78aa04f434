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
// fragments and XML), instead of being held whole.
bool streams(const settings &s);

// Where convert_streaming writes: begin is called once every input has
// been read, then write for each piece, then finish. Each reports its own
// failures; a false from write means no more need be written.
struct output_sink {
  virtual bool begin() = 0;
  virtual bool write(std::string_view piece) = 0;
  virtual bool finish() = 0;

 protected:
  ~output_sink() = default;
};

// Like convert, but hands the result to `out` in pieces as it is made,
// never holding it whole; returns false, after reporting, when an input
// cannot be read (out is never begun then) or when writing fails.
bool convert_streaming(const std::vector<const char *> &inputs, const settings &s,
                       output_sink &out);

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
bool write_file(const char *path, const std::vector<std::string_view> &pieces);

// A file written the way write_file writes it, in pieces: begin (which
// reports its failures), write any number of times, then finish, which
// puts the new text in place whole or, after reporting, leaves the file as
// it was. Write errors are kept for finish to report.
class file_output {
 public:
  file_output() = default;
  file_output(const file_output &) = delete;
  file_output &operator=(const file_output &) = delete;
  ~file_output();

  bool begin(const char *path);
  void write(std::string_view piece);
  bool finish();

 private:
  enum class kind { temporary, device, linked };
  bool begin_in_place(kind k, int flags);
  void fail(int err);

  kind kind_ = kind::temporary;
  int fd_ = -1;
  bool ok_ = true;
  int err_ = 0;
  size_t written_ = 0;
  mode_t mode_ = 0;
  std::string path_;    // as given, for messages about the replacement
  std::string target_;  // the file it names once links are followed
  std::string temp_;    // the temporary file beside it
  std::string old_;     // a linked file's old text, put back on failure
};
[[noreturn]] void die_of_broken_pipe();

// The two places convert_streaming writes to: standard output, and a
// file replaced as write_file replaces it. Write failures on the file wait
// for finish, which reports them and leaves the file as it was.
struct stdout_sink final : output_sink {
  bool begin() override { return true; }
  bool write(std::string_view piece) override { return write_stdout({piece}); }
  bool finish() override { return true; }
};

struct file_sink final : output_sink {
  explicit file_sink(const char *path) : path(path) {}
  bool begin() override { return file.begin(path); }
  bool write(std::string_view piece) override {
    file.write(piece);
    return true;
  }
  bool finish() override { return file.finish(); }

  const char *path;
  file_output file;
};

// Permission bits for newly created files, read once before threads start.
void remember_umask();

// Batch mode (-d): each input on its own into the output directory.
int run_batch(const settings &s);

}  // namespace tool

#endif
