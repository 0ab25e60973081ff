// Pair kerning read from the fonts the drawing engine finds.
#include "FontKerning.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DrawText.h"
#include "DrawingCanvas.h"
#include "RecordingEngine.h"

namespace {

DrawFontDesc Face(const char* face, int32_t weight, bool italic) {
  DrawFontDesc d{};
  d.height = 2048;
  d.logHeight = -2048;
  d.weight = weight;
  d.italic = italic;
  std::strncpy(d.faceName, face, sizeof d.faceName - 1);
  return d;
}

// A call without an engine reads nothing and keeps nothing: the face is read
// in full by the first call that can, and then shared.
TEST(FontKerning, AFaceIsKeptOnlyOnceRead) {
  DrawingCanvas canvas{64, 64, true};
  RecordingEngine engine{canvas.engine};
  const DrawFontDesc d = Face("Liberation Serif", 700, true);
  EXPECT_EQ(FontKerning_Find(nullptr, &d), nullptr);
  const FontKerningFace* face = FontKerning_Find(&engine, &d);
  ASSERT_NE(face, nullptr);
  EXPECT_LT(FontKerning_PairPx(face, 'A', 'V', 2048), 0);
  EXPECT_EQ(FontKerning_PairPx(face, 'A', 0x2014, 2048), 0);
  EXPECT_EQ(FontKerning_Find(&engine, &d), face);
  EXPECT_EQ(FontKerning_Find(&engine, nullptr), nullptr);
  EXPECT_EQ(engine.made, engine.disposed);
}

// Greek and Cyrillic letters kern by the face's pairs as Latin ones do
// (LibreOffice sets "Ко" of Liberation Serif 0.54 pt closer at 11 pt);
// codes past the kerned blocks give nothing.
TEST(FontKerning, GreekAndCyrillicPairsAreRead) {
  DrawingCanvas canvas{64, 64, true};
  RecordingEngine engine{canvas.engine};
  const DrawFontDesc d = Face("Liberation Serif", 400, false);
  const FontKerningFace* face = FontKerning_Find(&engine, &d);
  ASSERT_NE(face, nullptr);
  const double ko = FontKerning_PairPx(face, 0x041A, 0x043E, 11);
  EXPECT_NEAR(ko, -0.54, 0.06);
  EXPECT_LT(FontKerning_PairPx(face, 0x0416, 0x0435, 11), 0);  // "же"
  EXPECT_EQ(FontKerning_PairPx(face, 0x041A, 0x0460, 11), 0);
  EXPECT_EQ(FontKerning_PairPx(face, 0x0460, 0x043E, 11), 0);
  EXPECT_EQ(FontKerning_PairPx(face, 0x036F, 0x0391, 11), 0);
}

}  // namespace
