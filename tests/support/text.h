// text.h: small text helpers the tests and benchmarks share: whole files and repeated strings.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vellix_test {

// The file's bytes, or "" when it cannot be read.
inline std::string read_file(const std::string &path) {
  std::string text;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
  std::fclose(f);
  return text;
}

inline std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) out += s;
  return out;
}

}  // namespace vellix_test
