// utf8_of.h: a UTF-8 encoder of the tests' own, so expectations never come from the code under
// test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellix_test {

inline void append_utf8(std::string &s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline std::string utf8_of(const std::vector<int32_t> &cps) {
  std::string s;
  for (int32_t c : cps) append_utf8(s, static_cast<uint32_t>(c));
  return s;
}

}  // namespace vellix_test
