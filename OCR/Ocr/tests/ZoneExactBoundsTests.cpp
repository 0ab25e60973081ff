// Exact character bounds over ink drawn on the page.
#include <gtest/gtest.h>

#include <vector>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"
#include "vkbitmap.h"

using namespace vkocr;

// Draws black strokes on a white page and checks which character boxes shrink to the ink beneath
// them. The box round a lone stroke tightens from {45, 35, 65, 75} to {50, 40, 60, 70}, while a
// box over white paper and two boxes that share one connected object keep the bounds they came
// with. The two sharing characters sit in different zones, so neighbours have to be looked for
// across the whole page.
TEST(ZoneExactBounds, TightBoxesUnlessNeighboursCrowd) {
  OcrTestEngine engine;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(400, 200);
  auto ink = [&](int l, int t, int r, int b) {
    // Right and bottom are exclusive: ink(50, 40, 60, 70) fills columns 50 to 59. The pixel call
    // takes the row before the column.
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) V_PutPixelColor(&bitmap, y, x, 0);
  };
  ink(50, 40, 60, 70);
  ink(200, 40, 215, 70);  // two strokes that touch: one object
  ink(215, 40, 230, 70);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  CharacterList first, second;
  first.characters.push_back(MakeCharacter('l', 45, 35, 65, 75));     // loose
  first.characters.push_back(MakeCharacter('x', 150, 40, 170, 70));   // over white
  second.characters.push_back(MakeCharacter('r', 198, 38, 215, 72));  // touching pair, across zones
  second.characters.push_back(MakeCharacter('n', 215, 38, 232, 72));
  OcrZoneCharactersRecord zones[2] = {*&first, *&second};
  OcrPageCharactersRecord results = {16, zones, 2};
  ASSERT_EQ(PagesHelper_ComputeExactBounds(page, &results), 1);
  const int32_t want[4][4] = {{50, 40, 60, 70}, {150, 40, 170, 70}, {198, 38, 215, 72}, {215, 38, 232, 72}};
  // These pointers are taken after the last push_back, which could otherwise move the records.
  const OcrCharacterRecord* all[4] = {&first.characters[0], &first.characters[1], &second.characters[0],
                                      &second.characters[1]};
  for (int i = 0; i < 4; ++i) {
    const OcrRect& b = all[i]->Bounds;
    EXPECT_EQ((std::vector<int32_t>{b.left, b.top, b.right, b.bottom}),
              (std::vector<int32_t>{want[i][0], want[i][1], want[i][2], want[i][3]}))
        << i;
  }
  OcrPageCharactersRecord none = {16, nullptr, 0};
  EXPECT_EQ(PagesHelper_ComputeExactBounds(page, &none), 1);
  // A page without zones succeeds, but a null page is refused even with valid results.
  EXPECT_EQ(PagesHelper_ComputeExactBounds(nullptr, &results), -13);
  V_OcrPage_Destroy(page);
}
