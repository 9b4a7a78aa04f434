// references_test.cpp: reference links in documents stop expanding at the limit.
#include <gtest/gtest.h>

#include <string>

#include "inline_fixture.h"

namespace inline_test {
namespace {

TEST(ReferenceExpansion, ALongDefinitionStopsExpandingInADocument) {
  // url and title hold 60000 bytes; the document is far below 100000 bytes,
  // so the limit is 100000 and only the first use fits.
  std::string def = "[a]: /" + std::string(39999, 'x') + " \"" + std::string(20000, 't') + "\"\n\n";
  std::string out = inlines(def + "[a] [a]");
  EXPECT_EQ(out.rfind("{link /", 0), 0u);
  EXPECT_EQ(out.substr(out.size() - 4), " [a]");
  // A larger document raises the limit to its own size.
  std::string filler = "\n\n" + std::string(100000, 'f') + "\n";
  out = inlines(def + "[a] [a]" + filler);
  EXPECT_EQ(out.find("[a]"), std::string::npos);
}

}  // namespace
}  // namespace inline_test
