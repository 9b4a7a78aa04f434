// chars.h: the four byte classes, answered from one constant table.
#pragma once

#include <array>
#include <cstdint>

namespace vellix {

enum class byte_class : uint8_t { none = 0, space = 1, punct = 2, digit = 3, alpha = 4 };

// 256 entries, one per byte value; bytes 0x80-0xFF belong to no class.
extern const std::array<byte_class, 256> byte_class_table;

inline int ascii_is_space(unsigned char c) { return byte_class_table[c] == byte_class::space; }
inline int ascii_is_punct(unsigned char c) { return byte_class_table[c] == byte_class::punct; }
inline int ascii_is_digit(unsigned char c) { return byte_class_table[c] == byte_class::digit; }
inline int ascii_is_alpha(unsigned char c) { return byte_class_table[c] == byte_class::alpha; }

// LF or CR, the two bytes that end lines (a CR LF pair ends one line).
inline bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

}  // namespace vellix
