// First and last index of a character, with the absent and empty cases each
// function answers differently.
#include <gtest/gtest.h>

#include "DocxConvSearch.h"

namespace {

struct SearchCase {
  const char* text;
  char c;
  int32_t first;
  int32_t last;
};

TEST(DocxConvSearch, FirstAndLastIndex) {
  const SearchCase cases[] = {
      {"ppt/slides/slide1.xml", '/', 3, 10}, {"slide1.xml", '/', -1, 0}, {"/a", '/', 0, 0},
      {"a/", '/', 1, 1},                     {"", '/', -1, 0},           {nullptr, '/', -1, 0},
      {"abc", '\0', -1, 0},                  {"x.y.z", '.', 1, 3},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(DocxConv_IndexOfChar(c.text, c.c), c.first);
    EXPECT_EQ(DocxConv_LastIndexOfChar(c.text, c.c), c.last);
  }
}

}  // namespace
