// chars.cpp: the byte class table behind ascii_is_space, _punct, _digit and _alpha.
#include "foundation/chars.h"

namespace vellix {

namespace {

// Locale-independent on purpose: the answers must not change with the C
// library's setlocale, so nothing here consults <cctype>.
constexpr byte_class classify(int c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return byte_class::space;
  if (c >= '0' && c <= '9') return byte_class::digit;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return byte_class::alpha;
  if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
      (c >= 0x7B && c <= 0x7E))
    return byte_class::punct;
  return byte_class::none;
}

constexpr std::array<byte_class, 256> build_byte_classes() {
  std::array<byte_class, 256> table{};
  for (int c = 0; c < 256; c++) table[c] = classify(c);
  return table;
}

}  // namespace

constinit const std::array<byte_class, 256> byte_class_table = build_byte_classes();

}  // namespace vellix
