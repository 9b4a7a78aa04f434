// chars_test.cpp: the four byte classes against sets written out independently.
#include "foundation/chars.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vellix;

namespace {

// Written as character lists rather than ranges so that an off-by-one in the
// table's ranges cannot be mirrored here.
const char spaces[] = "\t\n\v\f\r ";
const char punctuation[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
const char digits[] = "0123456789";
const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool in(const char *set, int c) { return c != 0 && std::strchr(set, c) != nullptr; }

}  // namespace

TEST(ByteClasses, EveryByteIsInExactlyTheStatedClass) {
  EXPECT_EQ(std::strlen(punctuation), 32u);
  for (int c = 0; c < 256; c++) {
    SCOPED_TRACE(c);
    auto b = static_cast<unsigned char>(c);
    EXPECT_EQ(ascii_is_space(b), in(spaces, c));
    EXPECT_EQ(ascii_is_punct(b), in(punctuation, c));
    EXPECT_EQ(ascii_is_digit(b), in(digits, c));
    EXPECT_EQ(ascii_is_alpha(b), in(letters, c));
  }
}

TEST(ByteClasses, EdgeBytes) {
  EXPECT_TRUE(ascii_is_space(0x0B));
  EXPECT_TRUE(ascii_is_space(0x0C));
  for (unsigned char c : {'$', '+', '<', '=', '>', '^', '`', '|', '~'})
    EXPECT_TRUE(ascii_is_punct(c));
  EXPECT_FALSE(ascii_is_punct(0x7F));
  EXPECT_FALSE(ascii_is_space(0) || ascii_is_punct(0) || ascii_is_digit(0) || ascii_is_alpha(0));
  for (int c = 0x80; c < 256; c++) EXPECT_EQ(byte_class_table[c], byte_class::none) << c;
}
