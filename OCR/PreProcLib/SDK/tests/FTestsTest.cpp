// The letter 'f' tests on hand-built rings: stem, crossbar and hook, the
// 't' shape they refuse, and the thin strokes reported beside them.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/f_tests.h"

namespace unit_FTestsTest {

using namespace shape_test;

namespace {

// 111 x 197: stem 20..40, crossbar 0..85 at 170..185, hook to x = 110.
const Points kF = {{20, 64},   {40, 64},  {40, 170}, {85, 170},  {85, 185},  {40, 185}, {40, 235}, {110, 240},
                   {110, 260}, {30, 255}, {20, 240}, {20, 185},  {0, 185},   {0, 170},  {20, 170}};
// 71 x 167: stem 20..40 up to 230, crossbar 0..70 at 175..195, no hook.
const Points kT = {{20, 64}, {40, 64}, {40, 175}, {70, 175}, {70, 195}, {40, 195},
                   {40, 230}, {20, 230}, {20, 195}, {0, 195},  {0, 175},  {20, 175}};
// A slash 81 x 197 with flat ends.
const Points kSlash = {{0, 64}, {20, 64}, {80, 260}, {60, 260}};

TEST(FTests, StemCrossbarAndHook) {
  Shape f({kF});
  EXPECT_EQ(char_shape_test_187(nullptr, f.first(), f.l(), f.b(), f.w(), f.h(), false, false), 'f');
  EXPECT_EQ(char_shape_test_187(nullptr, f.first(), f.l(), f.b(), f.w(), f.h(), true, true), 'f');
  EXPECT_EQ(char_shape_test_189(nullptr, f.first(), f.l(), f.b(), f.w(), f.h()), 'f');
  char out = 'x';
  EXPECT_TRUE(char_shape_test_188(nullptr, f.first(), f.l(), f.b(), f.w(), f.h(), &out, true));
  EXPECT_EQ(out, 0);
  // Band lines above the outline have no crossing: refused before any rule.
  EXPECT_EQ(char_shape_test_187(nullptr, f.first(), f.l(), f.b(), f.w(), 300, false, false), 0);
}

TEST(FTests, TShapeIsRefused) {
  Shape t({kT});
  EXPECT_EQ(char_shape_test_187(nullptr, t.first(), t.l(), t.b(), t.w(), t.h(), false, false), 0);
  EXPECT_EQ(char_shape_test_189(nullptr, t.first(), t.l(), t.b(), t.w(), t.h()), 0);
  char out = 'x';
  EXPECT_FALSE(char_shape_test_188(nullptr, t.first(), t.l(), t.b(), t.w(), t.h(), &out, true));
}

TEST(FTests, ThinStrokesAndEmptyLists) {
  Shape slash({kSlash});
  char out = 'x';
  EXPECT_FALSE(char_shape_test_188(nullptr, slash.first(), slash.l(), slash.b(), slash.w(), slash.h(), &out, true));
  EXPECT_EQ(out, '/');
  // Without an output character nothing is reported, and it is no 'f'.
  EXPECT_FALSE(char_shape_test_188(nullptr, slash.first(), slash.l(), slash.b(), slash.w(), slash.h(), nullptr, true));
  EXPECT_EQ(char_shape_test_187(nullptr, nullptr, 0, 64, 50, 100, false, false), 0);
  EXPECT_EQ(char_shape_test_189(nullptr, nullptr, 0, 64, 50, 100), 0);
  out = 'x';
  EXPECT_FALSE(char_shape_test_188(nullptr, nullptr, 0, 64, 50, 100, &out, false));
  // A box of height 11: band lines one unit apart, no division by zero.
  Shape small({Rect(0, 64, 4, 74)});
  EXPECT_EQ(char_shape_test_187(nullptr, small.first(), small.l(), small.b(), small.w(), small.h(), true, true), 0);
  EXPECT_FALSE(char_shape_test_188(nullptr, small.first(), 0, 64, 5, 3, &out, true));
}

// Rendered glyphs of the faces: every 'f' is taken for an 'f' and nothing
// else is, with the top-width veto on and off.
void ExpectOnlyFsTaken(const char* faces, const char* chars) {
  std::vector<Glyph> glyphs = RenderGlyphs(faces, "6,9,12", chars);
  ASSERT_GE(glyphs.size(), 20u);
  for (const Glyph& g : glyphs) {
    Shape s(g);
    const int want = g.code == 'f' ? 'f' : 0;
    for (bool veto : {true, false})
      EXPECT_EQ(char_shape_test_187(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), veto, false), want)
          << static_cast<char>(g.code) << " face " << g.font << " size " << g.size << " veto " << veto;
  }
}

// The stem-and-serif 'l' has no hook or crossbar.
TEST(FTests, RenderedSerifLAndFAreToldApart) {
  ExpectOnlyFsTaken("LiberationSerif-Regular.ttf,DejaVuSerif.ttf,NotoSerif-Regular.ttf,NimbusRoman-Regular.otf,"
                    "FreeSerif.ttf,C059-Roman.otf",
                    "lf");
}

// A plain bar leaning right, as an unsheared italic 'l' reaches the shape
// rules: its top lies right of the stem measured low down, but it has no hook.
const Points kLeaningBar = {{80, 228}, {57, 64}, {75, 64}, {102, 228}};

Points Leaning(const Points& points, int run, int rise) {
  Points out;
  for (const auto& p : points) out.push_back({p.first + (p.second - 64) * run / rise, p.second});
  return out;
}

TEST(FTests, LeaningStrokesWithoutHookAreRefused) {
  Shape bar({kLeaningBar});
  for (bool veto : {true, false})
    EXPECT_EQ(char_shape_test_187(nullptr, bar.first(), bar.l(), bar.b(), bar.w(), bar.h(), veto, false), 0) << veto;
  // The same lean on a real 'f' keeps its hook beyond the leaning stem.
  Shape f({Leaning(kF, 1, 7)});
  EXPECT_EQ(char_shape_test_187(nullptr, f.first(), f.l(), f.b(), f.w(), f.h(), true, false), 'f');
  // Rendered italic and oblique faces: no 'l' is taken for an 'f'.
  ExpectOnlyFsTaken("LiberationSerif-Italic.ttf,DejaVuSerif-Italic.ttf,NotoSerif-Italic.ttf,LiberationSans-Italic.ttf,"
                    "DejaVuSans-Oblique.ttf,NotoSans-Italic.ttf,FreeSerifItalic.ttf,FreeSansOblique.ttf",
                    "l");
}

}  // namespace

}  // namespace unit_FTestsTest

