// scan_harness.h: runs recogniser cases through match_at the way the parsers call them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scanners.h"

namespace vellix::testing {

using namespace std::literals;

struct scan_case {
  const char *recogniser_name;
  recogniser fn;
  std::string_view input;
  int32_t expected;
};

#define SCAN_CASE(fn, input, expected) \
  ::vellix::testing::scan_case { #fn, ::vellix::fn, input, expected }

// The slice alone in a heap block of exactly len + 1 bytes: any read past
// the lent NUL is an out-of-bounds read that AddressSanitizer reports.
inline int32_t scan_exact(recogniser fn, std::string_view input) {
  size_t len = input.size();
  auto buf = std::make_unique<unsigned char[]>(len + 1);
  std::memcpy(buf.get(), input.data(), len);
  buf[len] = 'Z';
  int32_t result = match_at(fn, {buf.get(), static_cast<int32_t>(len)}, 0);
  EXPECT_EQ(buf[len], 'Z') << "byte after the slice not restored";
  return result;
}

// The slice inside a longer text, after a prefix and before a tail that would
// change most results if it were read; the whole buffer must come back as it was.
inline int32_t scan_embedded(recogniser fn, std::string_view input, std::string_view tail) {
  std::string text = "<!--x "s + std::string(input) + std::string(tail);
  std::string before = text;
  auto *data = reinterpret_cast<unsigned char *>(text.data());
  int32_t offset = 6;
  int32_t result = match_at(fn, {data, offset + static_cast<int32_t>(input.size())}, offset);
  EXPECT_EQ(text, before) << "buffer changed by match_at";
  return result;
}

// Tails chosen so that reading them would complete or extend a match of
// nearly every recogniser.
inline const std::vector<std::string_view> &tails() {
  static const std::vector<std::string_view> t = {"\n"sv, " >\"')]]>-->?>\n"sv, "x>\n"sv, "#"sv};
  return t;
}

// Shows control and non-ASCII bytes as \xNN so failures are readable.
inline std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

inline void check_cases(const std::vector<scan_case> &cases) {
  for (const scan_case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.recogniser_name << " on \"" << printable(c.input) << "\"");
    EXPECT_EQ(scan_exact(c.fn, c.input), c.expected);
    for (std::string_view tail : tails()) EXPECT_EQ(scan_embedded(c.fn, c.input, tail), c.expected);
  }
}

inline std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) out += s;
  return out;
}

}  // namespace vellix::testing
