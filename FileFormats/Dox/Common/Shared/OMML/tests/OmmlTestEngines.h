// Engines for the math layout tests: a measuring engine, a recording engine
// over a white canvas, and readers of what the recorder wrote down.
#ifndef VK_OMML_TEST_ENGINES_H
#define VK_OMML_TEST_ENGINES_H

#include <cstdio>
#include <string>
#include <vector>

#include "DrawingCanvas.h"
#include "OMML/DrawOMML.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace omml_test {

struct RecordedText {
  std::string text;
  double x, y;
};

struct RecordedImage {
  double x, y, width, height;
};

inline std::vector<RecordedText> TextsOf(const RecordingEngine& rec) {
  std::vector<RecordedText> out;
  for (const std::string& call : rec.With("text '")) {
    const size_t end = call.rfind("' at ");
    if (end == std::string::npos) continue;
    RecordedText t{call.substr(6, end - 6), 0, 0};
    std::sscanf(call.c_str() + end + 5, "%lf,%lf", &t.x, &t.y);
    out.push_back(t);
  }
  return out;
}

inline std::vector<RecordedImage> ImagesOf(const RecordingEngine& rec) {
  std::vector<RecordedImage> out;
  for (const std::string& call : rec.With("image ")) {
    RecordedImage i{};
    std::sscanf(call.c_str() + 6, "%lf,%lf %lfx%lf", &i.x, &i.y, &i.width, &i.height);
    out.push_back(i);
  }
  return out;
}

// A measuring engine and a page of 1600 x 1200 pixels drawn through a
// recorder.
struct MathEngines {
  vkdrw::Engine* measure = nullptr;
  DrawingCanvas canvas;
  RecordingEngine rec;

  explicit MathEngines(int width = 1600, int height = 1200)
      : canvas(width, height, true), rec(canvas.engine) {
    V_Drw_Create(1, &measure);
  }
  ~MathEngines() { V_Drw_Destroy(measure); }
  MathEngines(const MathEngines&) = delete;
  MathEngines& operator=(const MathEngines&) = delete;

  // The ink of the canvas (pixels darker than light grey), or false.
  bool InkBox(int* left, int* top, int* right, int* bottom) const {
    *left = canvas.h.Width, *top = canvas.h.Height, *right = -1, *bottom = -1;
    for (int y = 0; y < canvas.h.Height; ++y)
      for (int x = 0; x < canvas.h.Width; ++x) {
        const uint32_t rgb = canvas.Rgb(x, y);
        if (((rgb >> 8) & 0xff) < 160) {
          if (x < *left) *left = x;
          if (x > *right) *right = x;
          if (y < *top) *top = y;
          if (y > *bottom) *bottom = y;
        }
      }
    return *right >= *left;
  }
};

// The font-unit constant c in pixels at size 21 half-points and 150 dpi.
inline double FontUnits(double c, int size = 21, double dpi = 150) {
  return c / 2048.0 * size * 0.5 / 72.0 * dpi;
}

}  // namespace omml_test

#endif
