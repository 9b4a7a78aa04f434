// main.cpp: the vellix command-line tool: Markdown in, HTML, XML, CommonMark,
// LaTeX or man out.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tool.h"

int main(int argc, char **argv) {
  // Write errors must come back as EPIPE and EFBIG to be reported and to
  // let temporary files be removed, rather than kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  tool::remember_umask();

  tool::settings s;
  int status = tool::parse_arguments(argc, argv, s);
  if (status >= 0) return status;
  if (s.output_dir) return tool::run_batch(s);

  bool to_stdout = !s.output || tool::is_stdin_name(s.output);
  // HTML and XML are written out as they are made, never held whole.
  if (tool::streams(s)) {
    tool::stdout_sink out_stdout;
    tool::file_sink out_file(s.output);
    tool::output_sink &out = to_stdout ? static_cast<tool::output_sink &>(out_stdout) : out_file;
    return tool::convert_streaming(s.inputs, s, out) ? tool::exit_ok : tool::exit_failure;
  }

  tool::result out;
  const char *name = s.inputs.empty() ? "-" : s.inputs.front();
  if (!tool::convert(s.inputs, s, name, out)) return tool::exit_failure;
  bool ok = to_stdout ? tool::write_stdout(out.pieces()) : tool::write_file(s.output, out.pieces());
  return ok ? tool::exit_ok : tool::exit_failure;
}
