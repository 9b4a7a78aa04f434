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
  // Standard output takes the HTML as it is made, so it is never held whole.
  if (to_stdout && tool::streams(s))
    return tool::convert_streaming(s.inputs, s, tool::write_stdout_piece) ? tool::exit_ok
                                                                          : tool::exit_failure;

  tool::result out;
  const char *name = s.inputs.empty() ? "-" : s.inputs.front();
  if (!tool::convert(s.inputs, s, name, out)) return tool::exit_failure;
  bool ok = to_stdout ? tool::write_stdout(out.pieces()) : tool::write_file(s.output, out.pieces());
  return ok ? tool::exit_ok : tool::exit_failure;
}
