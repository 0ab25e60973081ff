// The second set of shape tests on glyphs of Debian fonts, regular and bold,
// 10 to 14 pt at 300 dpi: each keeps confirming its characters and refusing
// their look-alikes at the rates measured when it was built.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>

#include "shape_glyph_table2.h"

namespace unit_ShapeGlyph2Test {

using namespace shape_test;

namespace {

// 0.05 outside the measured rates (the benchmark holds the goals of 0.85
// and 0.03 over 8 to 14 pt).
struct Bounds {
  // Has to match ShapeTestEntry::name character for character: it is the key under which the loop
  // below finds the limits of a test.
  const char* name;
  // Both are rates from 0 to 1. A least of 0.00, as for "148 n", lets the target check pass at any
  // rate, and a most of 1.00, as for "216 0/Q", does the same for the look-alikes.
  double least, most;
};
// A test added to ShapeTestTable2() needs a row here, or the run stops at the count check. A
// repeated name would keep just its last row, and a row that matches no entry is never looked at.
const Bounds kBounds[] = {
    {"134 u/n", 0.55, 0.12},
    {"136 u/n/a", 0.51, 0.49},
    {"137 u/n", 0.78, 0.16},
    {"148 n", 0.00, 0.05},
    {"169 h", 0.01, 0.07},
    {"159 m", 0.39, 0.06},
    {"129 M", 0.82, 0.06},
    {"128 w", 0.08, 0.10},
    {"130 W", 0.16, 0.08},
    {"117 y/g", 0.00, 0.05},
    {"181 l/x", 0.34, 0.41},
    {"182 x/l", 0.66, 0.85},
    {"113 E/F", 0.95, 0.55},
    {"114 F/r", 0.40, 0.45},
    {"140 E", 0.56, 0.56},
    {"138 L", 0.00, 0.05},
    {"139 L", 0.74, 0.05},
    {"141 f", 0.00, 0.05},
    {"184 S", 0.79, 0.96},
    {"173 &", 0.36, 0.06},
    {"187 f", 0.94, 0.06},
    {"188 f", 0.94, 0.07},
    {"224 t", 0.90, 0.28},
    {"226 t/f", 0.81, 0.65},
    {"226 t/f slant", 0.81, 0.65},
    {"197 t", 0.95, 0.38},
    {"191 R/P/9", 0.57, 0.10},
    {"192 R/9", 0.35, 0.05},
    {"193 p", 0.43, 0.05},
    {"194 p", 0.54, 0.23},
    {"205 R", 0.16, 0.12},
    {"203 6/9", 0.84, 0.08},
    {"206 6", 0.68, 0.29},
    {"210 0", 0.07, 0.15},
    {"231 6", 0.83, 0.05},
    {"233 0", 0.00, 0.25},
    {"234 0", 0.66, 0.10},
    {"235 0/D", 0.71, 0.97},
    {"216 0/Q", 0.48, 1.00},
    {"211 0/O/D", 0.60, 0.58},
    {"212 0/O/D", 0.17, 0.34},
    {"213 Z/2", 0.46, 0.71},
    {"214 W/M/H", 0.47, 0.96},
    {"196 n/u", 0.95, 0.27},
    {"195 -", 0.83, 0.05},
    {"198 (", 0.90, 0.79},
    {"199 )", 0.91, 0.79},
    {"208 <", 0.95, 0.41},
    {"217 /", 0.95, 0.78},
    {"219 /", 0.59, 0.05},
    {"228 m", 0.76, 0.09},
    {"229 m", 0.94, 0.74},
    {"230 3/5/s", 0.47, 0.23},
    {"236 3", 0.65, 0.13},
    {"237 3", 0.44, 0.09},
    {"243 v/y", 0.87, 0.59},
    {"189 f", 0.36, 0.05},
};

TEST(ShapeGlyphs2, TargetsAcceptedAndLookAlikesRefused) {
  std::vector<Glyph> glyphs = RenderGlyphs(ShapeFaces(), "10,12,14", ShapeCharacters2());
  // Rates over a handful of glyphs would say little, so a short rendering ends the test before any
  // shape is allocated.
  ASSERT_GT(glyphs.size(), 1000u);
  std::vector<Shape*> shapes;
  // Keeps shapes in step with glyphs, so shapes[i] is built from glyphs[i]; Measure gets both
  // vectors.
  for (const Glyph& g : glyphs) shapes.push_back(new Shape(g));
  std::map<std::string, Bounds> bounds;
  for (const Bounds& b : kBounds) bounds[b.name] = b;
  for (const ShapeTestEntry& e : ShapeTestTable2()) {
    Acceptance a = Measure(e, glyphs, shapes, 10, 14);
    printf("%-10s targets %4d accepted %.3f   look-alikes %4d accepted %.3f\n", e.name, a.targets, a.target_rate(),
           a.lookalikes, a.false_rate());
    // Comes before the lookups because operator[] on a missing key would insert a row of zero
    // limits.
    ASSERT_EQ(bounds.count(e.name), 1u) << e.name;
    EXPECT_GT(a.targets, 0) << e.name;
    EXPECT_GE(a.target_rate(), bounds[e.name].least) << e.name;
    EXPECT_LE(a.false_rate(), bounds[e.name].most) << e.name;
  }
  for (Shape* s : shapes) delete s;
}

}  // namespace

}  // namespace unit_ShapeGlyph2Test
