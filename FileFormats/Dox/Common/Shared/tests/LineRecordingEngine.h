// A recording engine that also keeps every line, polyline and rectangle
// drawn, with the width and colour of the pen that drew it.
#ifndef VK_DOX_SHARED_TESTS_LINE_RECORDING_ENGINE_H
#define VK_DOX_SHARED_TESTS_LINE_RECORDING_ENGINE_H

#include <map>
#include <vector>

#include "RecordingEngine.h"

class LineRecordingEngine : public RecordingEngine {
 public:
  struct Line {
    double x1, y1, x2, y2;
    double width;
    uint32_t rgb;  // 0xRRGGBB of the pen
  };
  struct Rect {
    double x, y, width, height;
    int32_t hatch;
  };
  std::vector<Line> lines;
  std::vector<std::vector<vkdrw::PointD>> polylines;
  std::vector<Rect> rects;
  std::vector<int32_t> hatches;
  int polygons = 0;

  using RecordingEngine::RecordingEngine;

  int32_t CreatePen(vkdrw::Pen** out, const vkdrw::Color* c, int32_t dash, double width) override {
    const int32_t s = RecordingEngine::CreatePen(out, c, dash, width);
    if (s == 1 && c != nullptr)
      pens_[*out] = PenInfo{width, uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | c->b};
    return s;
  }
  int32_t CreateHatchBrush(vkdrw::HatchBrush** out, int32_t style, const vkdrw::Color* f,
                           const vkdrw::Color* b) override {
    hatches.push_back(style);
    const int32_t s = RecordingEngine::CreateHatchBrush(out, style, f, b);
    if (s == 1) hatchOf_[*out] = style;
    return s;
  }
  int32_t DrawLine(vkdrw::Pen* p, double x1, double y1, double x2, double y2) override {
    const PenInfo info = pens_.count(p) ? pens_[p] : PenInfo{0, 0};
    lines.push_back(Line{x1, y1, x2, y2, info.width, info.rgb});
    return RecordingEngine::DrawLine(p, x1, y1, x2, y2);
  }
  int32_t DrawLines(vkdrw::Pen* p, const vkdrw::PointD* pts, int32_t n) override {
    polylines.emplace_back(pts, pts + n);
    return RecordingEngine::DrawLines(p, pts, n);
  }
  int32_t DrawRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    rects.push_back(Rect{x, y, w, h, hatchOf_.count(b) ? hatchOf_[b] : -1});
    return RecordingEngine::DrawRectangle(p, b, x, y, w, h);
  }
  int32_t DrawPolygon(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, int32_t n,
                      int32_t m) override {
    ++polygons;
    return RecordingEngine::DrawPolygon(p, b, pts, n, m);
  }

 private:
  struct PenInfo {
    double width;
    uint32_t rgb;
  };
  std::map<const void*, PenInfo> pens_;
  std::map<const void*, int32_t> hatchOf_;
};

#endif
