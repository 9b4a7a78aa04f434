// runner.cpp: replays kept fuzz findings and the conformance examples through every fuzz target.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "examples.h"

extern "C" int fuzz_render_entry(const uint8_t *data, size_t size);
extern "C" int fuzz_feed_entry(const uint8_t *data, size_t size);
extern "C" int fuzz_tree_entry(const uint8_t *data, size_t size);
extern "C" int fuzz_roundtrip_entry(const uint8_t *data, size_t size);

namespace {

using entry = int (*)(const uint8_t *, size_t);

struct target {
  const char *name;
  entry run;
};

const target targets[] = {{"render", fuzz_render_entry},
                          {"feed", fuzz_feed_entry},
                          {"tree", fuzz_tree_entry},
                          {"roundtrip", fuzz_roundtrip_entry}};

std::string read_file(const std::string &path) {
  std::string bytes;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
    std::fclose(f);
  }
  return bytes;
}

std::vector<std::string> inputs_of(const std::string &dir) {
  std::vector<std::string> paths;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') paths.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  return paths;
}

void run(entry fn, const std::string &bytes) {
  fn(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

class FuzzTarget : public ::testing::TestWithParam<target> {};

// A finding that came back would abort or trip a sanitizer here.
TEST_P(FuzzTarget, ReplaysKeptFindings) {
  for (const std::string &path :
       inputs_of(std::string(VELLIX_REGRESSIONS) + "/" + GetParam().name)) {
    SCOPED_TRACE(path);
    run(GetParam().run, read_file(path));
  }
}

// The header bytes select sets of options and widths; all of them are tried
// on every example, so the feeding target checks piecewise parsing of each.
TEST_P(FuzzTarget, RunsEveryConformanceExample) {
  static const char *const headers[] = {"\x00\x00", "\x3F\x08", "\x12\x28", "\x02\x03"};
  for (const auto &ex : vellix_test::conformance_examples())
    for (const char *h : headers) run(GetParam().run, std::string(h, 2) + ex.markdown);
}

INSTANTIATE_TEST_SUITE_P(All, FuzzTarget, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<target> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
