// throughput.cpp: Markdown to HTML throughput on a realistic mixed document.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops,
// so assembling it is not measured.
const std::string &document() {
  static const std::string text = [] {
    std::string unit, out;
    for (const auto &ex : vellix_test::conformance_examples()) unit += ex.markdown + "\n";
    while (out.size() < (4u << 20)) out += unit;
    // Whole units are appended, so the text reaches 4 MiB or passes it by less than one unit.
    return out;
  }();
  return text;
}

void markdown_to_html(benchmark::State &state) {
  const std::string &text = document();
  for (auto _ : state) {
    char *html =
        vellix_markdown_to_html(text.data(), text.size(), static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(html);
    std::free(html);
  }
  // Counts Markdown bytes read, not HTML bytes written, so the rate compares directly with
  // parse_only.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(markdown_to_html)
    ->Arg(VELLIX_OPT_DEFAULT)
    ->Arg(VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS);

void parse_only(benchmark::State &state) {
  const std::string &text = document();
  for (auto _ : state) {
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), 0);
    benchmark::DoNotOptimize(doc);
    // Freeing sits inside the timed loop, so the figure includes releasing the tree.
    vellix_node_free(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_only);

}  // namespace
