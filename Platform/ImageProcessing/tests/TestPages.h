// Pages drawn for the zoning tests: a white kernel bitmap at a given
// resolution with the drawing library on it, so each test knows exactly
// where it put text, rules, pictures and boxes.
#ifndef VKIMGCOR_TESTPAGES_H
#define VKIMGCOR_TESTPAGES_H

#include <cstring>
#include <string>
#include <vector>

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkimgcor.h"
#include "vkkrn_memory.h"

// Draws known content onto a white bitmap, runs the zoner on it and compares the rectangles that
// come back. A test builds a Page, draws through its helpers, passes the page's bitmap to Zoning
// and picks out areas by kind, then checks them with Inside and Overlap. Page keeps one engine
// bound to its bitmap and a list of the drawing objects made on it, while Zoning holds the result
// arrays until it is destroyed. Prose supplies repeatable filler text for the drawn paragraphs.
struct Page {
  BITMAPHANDLE b{};
  vkdrw::Engine* e = nullptr;
  std::vector<vkdrw::Disposable*> objects;

  Page(int w, int h, int dpi = 150, int bpp = 24) {
    // Set before creation because V_CreateBitmap carries a positive resolution over from the
    // caller's record.
    b.XResolution = b.YResolution = dpi;
    V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR, nullptr,
                   VK_VIEW_TOPLEFT, nullptr, 0);
    b.XResolution = b.YResolution = dpi;
    V_FillBitmap(&b, 0xFFFFFF);
    V_Drw_FromBitmap(1, &e, &b);
  }
  ~Page() {
    // Order matters: the objects go back through the engine that made them, and the engine goes
    // before the bitmap it draws on.
    for (auto* o : objects) e->DisposeObject(o);
    V_Drw_Destroy(e);
    V_FreeBitmap(&b);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  vkdrw::Pen* Pen(uint32_t rgb, double width) {
    vkdrw::Color c{255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    vkdrw::Pen* p = nullptr;
    e->CreatePen(&p, &c, 0, width);
    // The page owns the pen from here on, so callers must not dispose of it; brushes, fonts and
    // string formats follow the same rule.
    objects.push_back(p);
    return p;
  }
  vkdrw::SolidBrush* Brush(uint32_t rgb) {
    vkdrw::Color c{255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    vkdrw::SolidBrush* s = nullptr;
    e->CreateSolidBrush(&s, &c);
    objects.push_back(s);
    return s;
  }
  vkdrw::Font* Font(double points, uint32_t style = 0) {
    vkdrw::Font* f = nullptr;
    e->CreateFont(&f, nullptr, "Liberation Serif", style, points);
    objects.push_back(f);
    return f;
  }
  // Wrapped text inside a box (pixels), in the colour given.
  void Text(const std::string& text, double x, double y, double w, double h, double points = 11, uint32_t rgb = 0) {
    vkdrw::StringFormat* f = nullptr;
    e->CreateStringFormat(&f, 0, 0, 0);
    objects.push_back(f);
    const vkdrw::RectD r{x, y, w, h};
    e->DrawStringInRect(text.c_str(), int32_t(text.size()), Font(points), Brush(rgb), &r, f);
  }
  void Line(double x1, double y1, double x2, double y2, double width = 2) {
    e->DrawLine(Pen(0, width), x1, y1, x2, y2);
  }
  void Box(double x, double y, double w, double h, double width = 2) {
    e->DrawRectangle(Pen(0, width), nullptr, x, y, w, h);
  }
  void Fill(double x, double y, double w, double h, uint32_t rgb = 0) {
    e->DrawRectangle(nullptr, Brush(rgb), x, y, w, h);
  }
};

inline std::string Prose(int words, int seed = 0) {
  static const char* kWords[] = {"the", "quarterly", "report", "shows", "steady", "growth", "in", "most",
                                 "regions", "while", "costs", "of", "shipping", "rose", "sharply", "during",
                                 "winter", "and", "our", "teams", "answered", "with", "new", "routes"};
  std::string s;
  // The sequence depends on seed alone, so a test sees the same text on each run; the unsigned
  // arithmetic wraps by definition.
  unsigned v = unsigned(seed) * 2654435761u + 12345u;
  for (int i = 0; i < words; ++i) {
    v = v * 1103515245u + 12345u;
    if (i) s += ' ';
    // The upper bits pick the word, since the low bits of such a generator repeat after very few
    // steps.
    s += kWords[(v >> 16) % (sizeof kWords / sizeof *kWords)];
  }
  return s;
}

// Owns what V_IntAutoZoneBitmap hands back.
struct Zoning {
  pVKZONEAREA areas = nullptr;
  int32_t count = 0;
  VK_RECT* boxes = nullptr;
  int32_t boxCount = 0;
  VK_RECT* lines = nullptr;
  int32_t lineCount = 0;
  BITMAPHANDLE output{};
  int32_t minFilter = -1;
  int status = 0;

  Zoning(BITMAPHANDLE* b, uint32_t flags) {
    status = V_IntAutoZoneBitmap(b, flags, &areas, &count, &boxes, &boxCount, &output, &lines, &lineCount,
                                 &minFilter);
  }
  ~Zoning() {
    V_FreeZoneData(areas, count);
    V_GlobalFree(boxes);
    V_GlobalFree(lines);
    V_FreeBitmap(&output);
  }
  // The pointers lead into areas, so they must not be used after this Zoning is destroyed.
  std::vector<const VKZONEAREA*> Kind(int kind) const {
    std::vector<const VKZONEAREA*> out;
    for (int32_t i = 0; i < count; ++i)
      if (areas[i].Kind == kind) out.push_back(&areas[i]);
    return out;
  }
};

// Slack widens outer on all four sides: with outer.left 10 and slack 2, an inner.left of 8 still
// passes and 7 does not.
inline bool Inside(const VK_RECT& inner, const VK_RECT& outer, int slack = 0) {
  return inner.left >= outer.left - slack && inner.top >= outer.top - slack && inner.right <= outer.right + slack &&
         inner.bottom <= outer.bottom + slack;
}
// Strict comparisons treat right and bottom as exclusive: spans 0 to 10 and 10 to 20 touch but do
// not overlap.
inline bool Overlap(const VK_RECT& a, const VK_RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

#endif
