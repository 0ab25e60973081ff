// Cairo is opened by the first drawing: a process that only measures text
// (a page count, a description) never loads it, and drawing after that
// still lands on the page, curves through cairo.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestBitmap.h"

namespace {

bool CairoLoaded() {
  void* handle = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Exit codes of the child: 0 when every step held, else the step that failed.
int MeasureThenDraw() {
  if (CairoLoaded()) return 2;
  {
    EngineHolder measuring(nullptr);
    vkdrw::Font* f = measuring.Font("Liberation Serif", 24, vkdrw::FontStyleBold | vkdrw::FontStyleItalic);
    if (!f) return 3;
    double size[2] = {0, 0};
    if (measuring.e->MeasureString("Quick fjord", -1, f, size) != 1 || !(size[0] > 50)) return 4;
    // A measuring engine accepts drawing and keeps nothing: no cairo either.
    const vkdrw::PointD at{0, 0};
    if (measuring.e->DrawStringAt("Quick", -1, f, measuring.Brush(0), &at, nullptr) != 1) return 5;
  }
  if (CairoLoaded()) return 6;
  TestBitmap bmp(200, 60, 24);
  EngineHolder drawing(&bmp.h);
  vkdrw::Font* f = drawing.Font("Liberation Serif", 24, vkdrw::FontStyleBold | vkdrw::FontStyleItalic);
  const vkdrw::PointD at{10, 10};
  if (!f || drawing.e->DrawStringAt("Quick", -1, f, drawing.Brush(0), &at, nullptr) != 1) return 7;
  int x0, y0, x1, y1;
  if (!bmp.Ink(0xFFFFFF, x0, y0, x1, y1) || x0 < 5 || y0 < 10) return 8;
  // Solid text and whole-pixel lines go straight to the pixels; a curve
  // through cairo.
  if (drawing.e->DrawEllipse(drawing.Pen(0, 4), nullptr, 20, 10, 160, 40) != 1 || bmp.Rgb(100, 10) == 0xFFFFFF)
    return 9;
  return CairoLoaded() ? 0 : 10;
}

TEST(LazyCairo, MeasuringLeavesCairoUnloadedAndDrawingLoadsIt) {
  // A fresh process, so that no earlier test of this executable has drawn.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(MeasureThenDraw()), testing::ExitedWithCode(0), "");
}

}  // namespace
