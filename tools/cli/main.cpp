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

  char *text = tool::convert(s.inputs, s);
  if (!text) return tool::exit_failure;
  size_t len = std::strlen(text);
  bool ok = s.output ? tool::write_file(s.output, text, len) : tool::write_stdout(text, len);
  std::free(text);
  return ok ? tool::exit_ok : tool::exit_failure;
}
