// roundtrip_check.cpp: reports the documents whose CommonMark output does not read back the same.
//
//   roundtrip_check [-w 0,20,72] [-o OPTIONS] [-d DIR] -r N [-s SEED]   N random documents
//   roundtrip_check [-w 0,20,72] [-o OPTIONS] [-d DIR] [-l LIST] FILE... files, or those in LIST
//
// OPTIONS are the option bits to read and write with (a number, 0x... for
// hexadecimal; default 0).
//
// Prints how many documents fail at each width and exits with 1 when any
// does; with -d, every failing document is written to DIR for reduction,
// and with -v, what was written and both readings are shown.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "examples.h"
#include "roundtrip.h"
#include "text.h"

namespace {

using namespace vellix_test;

std::vector<int> parse_widths(const char *s) {
  std::vector<int> widths;
  for (char *end; *s; s = *end ? end + 1 : end)
    widths.push_back(static_cast<int>(strtol(s, &end, 10)));
  return widths;
}

struct source {
  std::string name, text;
};

std::vector<source> random_sources(size_t n, uint64_t seed) {
  std::vector<std::string> pieces;
  for (const example &ex : conformance_examples()) pieces.push_back(ex.markdown);
  std::vector<source> out;
  for (size_t i = 0; i < n; i++) {
    random_source rnd(seed + i);
    out.push_back({"random-" + std::to_string(seed + i), random_document(pieces, rnd)});
  }
  return out;
}

std::string base_name(const std::string &path, size_t index) {
  size_t slash = path.rfind('/');
  return std::to_string(index) + "-" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> widths = {0, 20, 72};
  std::vector<std::string> paths;
  const char *dump = nullptr;
  bool verbose = false;
  size_t random = 0;
  uint64_t seed = 1;
  int options = 0;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(a, "-w") && v) {
      widths = parse_widths(v), i++;
    } else if (!strcmp(a, "-o") && v) {
      options = static_cast<int>(strtoul(v, nullptr, 0)), i++;
    } else if (!strcmp(a, "-d") && v) {
      dump = v, i++;
    } else if (!strcmp(a, "-v")) {
      verbose = true;
    } else if (!strcmp(a, "-r") && v) {
      random = strtoull(v, nullptr, 10), i++;
    } else if (!strcmp(a, "-s") && v) {
      seed = strtoull(v, nullptr, 10), i++;
    } else if (!strcmp(a, "-l") && v) {
      std::string list = read_file(v);
      for (size_t at = 0, end; at < list.size(); at = end + 1) {
        end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) paths.push_back(list.substr(at, end - at));
      }
      i++;
    } else if (a[0] == '-') {
      fprintf(stderr,
              "usage: roundtrip_check [-w W,...] [-o OPTIONS] [-d DIR] (-r N [-s SEED] | [-l LIST] "
              "FILE...)\n");
      return 2;
    } else {
      paths.push_back(a);
    }
  }
  std::vector<source> sources = random_sources(random, seed);
  for (const std::string &p : paths) sources.push_back({p, read_file(p)});

  bool any = false;
  for (int width : widths) {
    size_t failed = 0;
    for (size_t i = 0; i < sources.size(); i++) {
      if (reads_back_the_same(sources[i].text, width, options)) continue;
      failed++;
      printf("  width %d: %s\n", width, sources[i].name.c_str());
      if (verbose) {
        const std::string &md = sources[i].text;
        std::string written = commonmark_of(md, width, options);
        bool reflow = rewraps(width, options);
        printf("--- written\n%s--- read\n%s--- read back\n%s", written.c_str(),
               (reflow ? reflowed_html_of(md, false, options, false, true)
                       : html_of(md, options, true))
                   .c_str(),
               (reflow ? reflowed_html_of(written, false, options) : html_of(written, options))
                   .c_str());
      }
      if (dump) {
        std::string out =
            std::string(dump) + "/w" + std::to_string(width) + "-" + base_name(sources[i].name, i);
        if (FILE *f = fopen(out.c_str(), "wb")) {
          fwrite(sources[i].text.data(), 1, sources[i].text.size(), f);
          fclose(f);
        }
      }
    }
    printf("width %d: %zu of %zu fail\n", width, failed, sources.size());
    any = any || failed > 0;
  }
  return any ? 1 : 0;
}
