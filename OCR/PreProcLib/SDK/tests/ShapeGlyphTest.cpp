// Shape tests on glyphs of Debian fonts, regular and bold, 10 to 14 pt at
// 300 dpi: each test must keep confirming its characters and refusing
// their look-alikes at the rates measured when it was built.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>

#include "shape_glyph_table.h"

using namespace shape_test;

namespace {

// Glyphs and shapes are built once for the suite and held in static members, so a further TEST_F
// would reuse them instead of rendering again. Tests should treat them as read-only for that
// reason.
class ShapeGlyphs : public ::testing::Test {
 protected:
  // googletest calls this once, before the first test of the fixture. The shapes are made in glyph
  // order, which keeps the two vectors parallel.
  static void SetUpTestSuite() {
    glyphs_ = new std::vector<Glyph>(RenderGlyphs(ShapeFaces(), "10,12,14", ShapeCharacters()));
    shapes_ = new std::vector<Shape*>();
    for (const Glyph& g : *glyphs_) shapes_->push_back(new Shape(g));
  }
  static void TearDownTestSuite() {
    // The vector holds plain pointers, so deleting it alone would free the pointers and not the
    // shapes; the elements go first.
    for (Shape* s : *shapes_) delete s;
    delete shapes_;
    delete glyphs_;
  }
  static std::vector<Glyph>* glyphs_;
  static std::vector<Shape*>* shapes_;
};

// Static data members need this definition outside the class. Both pointers stay null until
// SetUpTestSuite has run.
std::vector<Glyph>* ShapeGlyphs::glyphs_ = nullptr;
std::vector<Shape*>* ShapeGlyphs::shapes_ = nullptr;

// Least acceptance of the targets and most acceptance of the look-alikes,
// 0.05 outside the rates measured when the tests were built (the benchmark
// holds the goals of 0.85 and 0.03 over 8 to 14 pt).
struct Bounds {
  const char* name;
  // Limits are inclusive: a target rate equal to least and a look-alike rate equal to most still
  // pass.
  double least, most;
};
// Keyed by entry name, one row for each entry of ShapeTestTable(). Two rows may share a number
// when the name differs, as "73 v" and "73 v on V" do, since each is looked up by its full text.
const Bounds kBounds[] = {
      {"57 G", 0.11, 0.10},
      {"58 S", 0.14, 0.26},
      {"61 8/B", 0.51, 0.18},
      {"70 a", 0.00, 0.06},
      {"102 6/5", 0.00, 0.14},
      {"99 6", 0.41, 0.05},
      {"100 2", 0.14, 0.12},
      {"101 0", 0.93, 1.00},
      {"67 u", 0.95, 0.81},
      {"75 c", 0.88, 0.86},
      {"73 v", 0.00, 0.05},
      {"59 w", 0.70, 0.05},
      {"94 w/v", 0.67, 0.11},
      {"95 /", 0.95, 0.05},
      {"96 / \\", 0.95, 0.06},
      {"97 7", 0.09, 0.05},
      {"98 7", 0.37, 0.05},
      {"104 2", 0.02, 0.10},
      {"109 7/2/z", 0.80, 0.59},
      {"108 2/z", 0.83, 0.99},
      {"76 r", 0.77, 0.05},
      {"77 P", 0.91, 0.14},
      {"78 f", 0.04, 0.08},
      {"168 E", 0.34, 0.66},
      {"73 v on V", 0.49, 0.08},
      {"105 8", 0.95, 0.30},
      {"106 8", 0.95, 0.22},
      {"133 8", 0.95, 0.24},
      {"132 8", 0.92, 0.11},
      {"115 8", 0.00, 0.05},
      {"131 0", 0.02, 0.05},
      {"121 o/a", 0.43, 0.49},
      {"122 U/D/0", 0.57, 0.75},
      {"123 0", 0.81, 0.77},
      {"125 O", 0.70, 0.47},
      {"126 O", 0.49, 0.23},
      {"157 @/o", 0.95, 0.77},
      {"160 o", 0.93, 0.51},
      {"161 o", 0.49, 0.19},
      {"119 a", 0.00, 0.05},
      {"120 a", 0.00, 0.06},
      {"155 6/a/e", 0.90, 0.44},
      {"162 d/a", 0.43, 0.78},
      {"171 b", 0.08, 0.19},
      {"183 q/d", 0.88, 0.43},
      {"110 e/G", 0.93, 0.74},
      {"118 c", 0.00, 0.06},
      {"158 c", 0.77, 0.28},
      {"178 e/c", 0.35, 0.40},
      {"179 c/e", 0.61, 0.42},
      {"180 e", 0.95, 0.41},
      {"142 t", 0.95, 0.11},
      {"143 t", 0.95, 0.32},
      {"144 t", 0.95, 0.29},
      {"145 t", 0.87, 0.05},
      {"146 t", 0.41, 0.11},
      {"150 1/l", 0.37, 0.24},
      {"151 1/l", 0.37, 0.21},
      {"116 i", 0.00, 0.05},
      {"153 ?", 0.47, 0.05},
      {"176 i/j", 0.44, 0.17},
      {"185 i", 0.58, 0.20},
      {"186 i", 0.51, 0.13},
};

TEST_F(ShapeGlyphs, TargetsAcceptedAndLookAlikesRefused) {
  ASSERT_GT(glyphs_->size(), 1000u);
  std::map<std::string, Bounds> bounds;
  // With equal names the later row would replace the earlier one without notice.
  for (const Bounds& b : kBounds) bounds[b.name] = b;
  for (const ShapeTestEntry& e : ShapeTestTable()) {
    Acceptance a = Measure(e, *glyphs_, *shapes_, 10, 14);
    printf("%-10s targets %4d accepted %.3f   look-alikes %4d accepted %.3f\n", e.name, a.targets, a.target_rate(),
           a.lookalikes, a.false_rate());
    // Stops at an entry without limits; bounds[e.name] would otherwise create a row of zeros and
    // judge the test by it.
    ASSERT_EQ(bounds.count(e.name), 1u) << e.name;
    // Without a single target glyph the acceptance rate has nothing to stand on, so an empty
    // target set is a failure of its own.
    EXPECT_GT(a.targets, 0) << e.name;
    EXPECT_GE(a.target_rate(), bounds[e.name].least) << e.name;
    EXPECT_LE(a.false_rate(), bounds[e.name].most) << e.name;
  }
}

}  // namespace
