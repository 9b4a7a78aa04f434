// runner.cpp: replays kept fuzz findings and the conformance examples through every fuzz target.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "examples.h"
#include "text.h"

extern "C" int fuzz_render_entry(const uint8_t *data, size_t size);
extern "C" int fuzz_feed_entry(const uint8_t *data, size_t size);
extern "C" int fuzz_tree_entry(const uint8_t *data, size_t size);
extern "C" int fuzz_roundtrip_entry(const uint8_t *data, size_t size);

namespace {

using vellix_test::read_file;

using entry = int (*)(const uint8_t *, size_t);

// The header bytes a target reads before the Markdown select options, widths
// and ways of feeding; every set is tried on every conformance example.
struct target {
  const char *name;
  entry run;
  std::vector<std::string> headers;
};

const target targets[] = {
    {"render",
     fuzz_render_entry,
     {{"\x00\x00", 2}, {"\xBF\xFF\x08", 3}, {"\x12\x28", 2}, {"\xC2\xFF\x83", 3}}},
    // Every option, a stream read and an abandoned parser; unknown option
    // bits in single bytes; smart punctuation in pieces of 16.
    {"feed",
     fuzz_feed_entry,
     {{"\xBF\xFF\x01\x00", 4}, {"\x41\xFF\x00\x00", 4}, {"\x10\x00\x01\x0F", 4}}},
    {"tree", fuzz_tree_entry, {{"\x00\x00", 2}, {"\x01\x0D", 2}}},
    {"roundtrip",
     fuzz_roundtrip_entry,
     {{"\x00\x00", 2},
      {"\x3F\x08", 2},
      {"\x12\x28", 2},
      {"\x02\x81", 2},
      {"\x40\xFF\x00", 3},
      {"\x40\xBF\x28", 3}}}};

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

// For the tree target an example is a program; the second header makes its
// first operation a parse, with options, length and text from the example.
TEST_P(FuzzTarget, RunsEveryConformanceExample) {
  ASSERT_FALSE(vellix_test::conformance_examples().empty()) << "conformance examples not found";
  for (const auto &ex : vellix_test::conformance_examples())
    for (const std::string &h : GetParam().headers) run(GetParam().run, h + ex.markdown);
}

INSTANTIATE_TEST_SUITE_P(All, FuzzTarget, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<target> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
