// large.cpp: parses and renders a large real-world document; reports time and peak memory.
// Usage: bench_large [MEGABYTES] [guide|examples] (default 200, guide). The
// document is a real manual (tests/data/roundtrip_guide.md) repeated, or the
// conformance examples' Markdown repeated, which mixes every construct.
// The one-call path runs first, in a child of its own, so that its peak is
// its own and not the whole tree's that follows.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

// The goal for the 200 MB document: parsed and rendered to HTML in
// half of the 4.67 s it took when the speed work began, by either path.
// Other sizes are held to the same rate.
double target_seconds(size_t bytes) { return 4.67 / 2 * static_cast<double>(bytes) / (200 << 20); }

void print_against_target(double s, size_t bytes) {
  double target = target_seconds(bytes);
  std::printf("  %.2fx the target of %.2f s (%s)\n", s / target, target,
              s <= target ? "met" : "not met");
}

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

double xml_estimate(const std::string &unit, size_t size) {
  vellix_node *doc = vellix_parse_document(unit.data(), unit.size(), 0);
  char *xml = vellix_render_xml(doc, 0);
  double per_byte = static_cast<double>(std::strlen(xml)) / static_cast<double>(unit.size());
  std::free(xml);
  vellix_node_free(doc);
  return per_byte * static_cast<double>(size);
}

// vellix_markdown_to_html on the text, in a child process: what the parent
// holds at the fork (the text) counts towards the child's peak, what the
// parent does after it cannot.
void one_call_in_child(const std::string &text) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    char *html = nullptr;
    double s = timed([&] { html = vellix_markdown_to_html(text.data(), text.size(), 0); });
    long peak = peak_rss_mib();
    std::printf("one-call %7.3f s  %7.1f MB/s  output %7.1f MB  peak %ld MiB = %.2fx the input\n",
                s, text.size() / 1048576.0 / s, std::strlen(html) / 1048576.0, peak,
                static_cast<double>(peak) / (text.size() / 1048576.0));
    print_against_target(s, text.size());
    std::free(html);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("one-call failed\n");
}

}  // namespace

int main(int argc, char **argv) {
  size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  bool examples = argc > 2 && std::strcmp(argv[2], "examples") == 0;
  std::string unit;
  if (examples) {
    for (const auto &ex : vellix_test::conformance_examples()) unit += ex.markdown + "\n";
  } else if (FILE *f = std::fopen(VELLIX_TEST_DATA "/roundtrip_guide.md", "rb")) {
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) unit.append(block, got);
    std::fclose(f);
    unit += "\n";
  }
  if (unit.empty()) return 1;
  std::string text;
  text.reserve(megabytes << 20);
  while (text.size() + unit.size() <= (megabytes << 20)) text += unit;
  std::printf("document: %.1f MB, peak before parsing %ld MiB\n", text.size() / 1048576.0,
              peak_rss_mib());
  one_call_in_child(text);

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
    // One output buffer holds at most 1 GiB: past that the library stops the
    // process, by design. XML can run to several times the input, so its size
    // is estimated from one unit first.
    if (std::strcmp(r.name, "xml") == 0 && xml_estimate(unit, text.size()) > (900.0 * (1 << 20))) {
      std::printf("%-11s skipped: the output would pass the 1 GiB buffer limit\n", r.name);
      continue;
    }
    char *out = nullptr;
    double s = timed([&] { out = r.render(doc); });
    std::printf("%-11s %7.3f s  output %7.1f MB  peak %ld MiB\n", r.name, s,
                std::strlen(out) / 1048576.0, peak_rss_mib());
    std::free(out);
    // The figure to hold against the one-call line above.
    if (std::strcmp(r.name, "html") == 0) {
      std::printf("parse + html %7.3f s  peak %.2fx the input\n", parse + s,
                  static_cast<double>(peak_rss_mib()) / (text.size() / 1048576.0));
      print_against_target(parse + s, text.size());
    }
  }
  double freeing = timed([&] { vellix_node_free(doc); });
  std::printf("free:   %7.3f s\n", freeing);
  return 0;
}
