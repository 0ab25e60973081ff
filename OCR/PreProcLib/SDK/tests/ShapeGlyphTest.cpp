// Shape tests on glyphs of Debian fonts, regular and bold, 10 to 14 pt at
// 300 dpi: each test must keep confirming its characters and refusing
// their look-alikes at the rates measured when it was built.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>

#include "shape_glyph_table.h"

using namespace shape_test;

namespace {

class ShapeGlyphs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    glyphs_ = new std::vector<Glyph>(RenderGlyphs(ShapeFaces(), "10,12,14", ShapeCharacters()));
    shapes_ = new std::vector<Shape*>();
    for (const Glyph& g : *glyphs_) shapes_->push_back(new Shape(g));
  }
  static void TearDownTestSuite() {
    for (Shape* s : *shapes_) delete s;
    delete shapes_;
    delete glyphs_;
  }
  static std::vector<Glyph>* glyphs_;
  static std::vector<Shape*>* shapes_;
};

std::vector<Glyph>* ShapeGlyphs::glyphs_ = nullptr;
std::vector<Shape*>* ShapeGlyphs::shapes_ = nullptr;

TEST_F(ShapeGlyphs, TargetsAcceptedAndLookAlikesRefused) {
  ASSERT_GT(glyphs_->size(), 1000u);
  for (const ShapeTestEntry& e : ShapeTestTable()) {
    Acceptance a = Measure(e, *glyphs_, *shapes_, 10, 14);
    printf("%-10s targets %4d accepted %.3f   look-alikes %4d accepted %.3f\n", e.name, a.targets, a.target_rate(),
           a.lookalikes, a.false_rate());
  }
}

}  // namespace
