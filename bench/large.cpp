// large.cpp: parses and renders a large real-world document; reports time and peak memory.
// Usage: bench_large [MEGABYTES] (default 200). The document is the conformance
// examples' Markdown repeated, which mixes every construct CommonMark has.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

template <class F>
double timed(F &&f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  std::string unit;
  for (const auto &ex : vellix_test::conformance_examples()) unit += ex.markdown + "\n";
  std::string text;
  text.reserve(megabytes << 20);
  while (text.size() + unit.size() <= (megabytes << 20)) text += unit;
  std::printf("document: %.1f MB, peak before parsing %ld MiB\n", text.size() / 1048576.0,
              peak_rss_mib());

  vellix_node *doc = nullptr;
  double parse = timed([&] { doc = vellix_parse_document(text.data(), text.size(), 0); });
  std::printf("parse:  %7.3f s  %7.1f MB/s  peak %ld MiB\n", parse, text.size() / 1048576.0 / parse,
              peak_rss_mib());
  struct {
    const char *name;
    char *(*render)(vellix_node *);
  } renderers[] = {
      {"html", [](vellix_node *d) { return vellix_render_html(d, 0); }},
      {"xml", [](vellix_node *d) { return vellix_render_xml(d, 0); }},
      {"commonmark", [](vellix_node *d) { return vellix_render_commonmark(d, 0, 0); }},
      {"latex", [](vellix_node *d) { return vellix_render_latex(d, 0, 0); }},
      {"man", [](vellix_node *d) { return vellix_render_man(d, 0, 0); }},
  };
  for (auto &r : renderers) {
    char *out = nullptr;
    double s = timed([&] { out = r.render(doc); });
    std::printf("%-11s %7.3f s  output %7.1f MB  peak %ld MiB\n", r.name, s,
                std::strlen(out) / 1048576.0, peak_rss_mib());
    std::free(out);
  }
  double freeing = timed([&] { vellix_node_free(doc); });
  std::printf("free:   %7.3f s\n", freeing);
  return 0;
}
