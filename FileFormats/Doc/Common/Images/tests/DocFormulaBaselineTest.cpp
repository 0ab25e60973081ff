// The baseline of a formula preview read from its EMF: the line most text
// stands on, mapped through the window and viewport, as a fraction of the
// picture's device height.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DocFixtures.h"
#include "DocPictures.h"

namespace {

using Bytes = std::vector<uint8_t>;

using doc_fixtures::Put32At;

void Record(Bytes& b, uint32_t type, std::vector<uint32_t> words) {
  const size_t at = b.size();
  b.resize(at + 8 + 4 * words.size());
  Put32At(b, at, type);
  Put32At(b, at + 4, static_cast<uint32_t>(8 + 4 * words.size()));
  for (size_t i = 0; i < words.size(); ++i) Put32At(b, at + 8 + 4 * i, words[i]);
}

// A header whose device bounds run from top to bottom (inclusive).
Bytes Header(int32_t top, int32_t bottom) {
  Bytes b(88, 0);
  Put32At(b, 0, 1);
  Put32At(b, 4, 88);
  Put32At(b, 12, static_cast<uint32_t>(top));
  Put32At(b, 20, static_cast<uint32_t>(bottom));
  b[40] = ' ', b[41] = 'E', b[42] = 'M', b[43] = 'F';
  return b;
}

// EMR_EXTTEXTOUTW with its reference point and character count.
void Text(Bytes& b, int32_t y, uint32_t chars) {
  Record(b, 84, {0, 0, 0, 0, 1, 0, 0, 0, static_cast<uint32_t>(y), chars, 0x4C, 0, 0, 0, 0, 0, 0, 0});
}

TEST(DocFormulaBaseline, FromTheMetafileText) {
  struct Case {
    const char* name;
    Bytes emf;
    double want;
  };
  std::vector<Case> cases;
  {  // LibreOffice's preview: 0.01 mm logical units at 96 pixels an inch.
    Bytes b = Header(0, 17);
    Record(b, 17, {8});
    Record(b, 11, {96, 96});
    Record(b, 9, {2540, 2540});
    Record(b, 22, {24});
    Text(b, 370, 1);
    Text(b, 370, 1);
    Record(b, 14, {0, 16, 20});
    cases.push_back({"mapped", b, 370.0 * 96 / 2540 / 18});
  }
  {  // A fraction: the main line has more characters than either part.
    Bytes b = Header(0, 39);
    Record(b, 22, {24});
    Text(b, 10, 1);
    Text(b, 24, 3);
    Text(b, 36, 1);
    cases.push_back({"most text", b, 24.0 / 40});
  }
  {  // Pixel units still move by the window and viewport origins.
    Bytes b = Header(0, 39);
    Record(b, 10, {0, 100});
    Record(b, 12, {0, 4});
    Record(b, 22, {24});
    Text(b, 120, 2);
    cases.push_back({"text origins", b, 24.0 / 40});
  }
  {  // Text aligned by its top tells no baseline.
    Bytes b = Header(0, 19);
    Record(b, 22, {0});
    Text(b, 10, 2);
    cases.push_back({"top aligned", b, -1});
  }
  {  // A fixed-unit map mode is not mapped.
    Bytes b = Header(0, 19);
    Record(b, 17, {3});
    Record(b, 22, {24});
    Text(b, 10, 2);
    cases.push_back({"himetric", b, -1});
  }
  {  // A baseline outside the picture.
    Bytes b = Header(0, 19);
    Record(b, 22, {24});
    Text(b, 45, 2);
    cases.push_back({"outside", b, -1});
  }
  {  // A record claiming more than the bytes hold ends the walk.
    Bytes b = Header(0, 19);
    Record(b, 22, {24});
    Text(b, 10, 2);
    Put32At(b, b.size() - 80 + 4, 0x7FFFFFF0u);
    cases.push_back({"overlong record", b, -1});
  }
  cases.push_back({"not a metafile", Bytes(100, 0x41), -1});
  {
    Bytes b = Header(0, 19);
    b.resize(60);
    cases.push_back({"truncated header", b, -1});
  }
  for (const Case& c : cases) {
    const double got = DocPictures_MetafileBaseline(c.emf.data(), c.emf.size());
    if (c.want < 0)
      EXPECT_EQ(got, -1) << c.name;
    else
      EXPECT_NEAR(got, c.want, 1e-3) << c.name;
  }
  EXPECT_EQ(DocPictures_MetafileBaseline(nullptr, 100), -1);
}

}  // namespace
