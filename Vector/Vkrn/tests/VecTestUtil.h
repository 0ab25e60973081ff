// Small builders shared by the vector kernel tests.
#pragma once

#include <cstring>
#include <memory>

#include "vkvkrn.h"

struct Drawing {
  std::unique_ptr<VecDrawing> d{new VecDrawing};
  Drawing() { V_VecInit(d.get()); }
  ~Drawing() {
    d->locked = 0;
    V_VecSetEventCallbackA(d.get(), nullptr, nullptr, nullptr, nullptr);
    V_VecFree(d.get());
  }
  VecDrawing* operator->() { return d.get(); }
  VecDrawing* get() { return d.get(); }
};

inline VecLayer AddLayer(VecDrawing* d, const char* name, bool activate = true) {
  VecLayerDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strncpy(desc.name, name, 63);
  desc.visible = 1;
  VecLayer l{8, -1};
  V_VecAddLayerA(d, &desc, &l, 0);
  if (activate) V_VecSetActiveLayer(d, &l);
  return l;
}

inline VecPenDesc Pen(uint32_t colour, int32_t width = 1, uint32_t style = 0) {
  VecPenDesc p{};
  p.uStructSize = sizeof(p);
  p.u.log = {style, width, 0, colour};
  return p;
}

inline VecBrushDesc Brush(uint32_t colour, uint32_t style = 0) {
  VecBrushDesc b{};
  b.uStructSize = sizeof(b);
  b.u.plain = {style, colour, 0};
  return b;
}

inline VecLineObject Line(double x1, double y1, double x2, double y2, uint32_t colour = 0, int32_t width = 1) {
  VecLineObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_LINE;
  o.p1 = {x1, y1, 0, 0};
  o.p2 = {x2, y2, 0, 0};
  o.pen = Pen(colour, width);
  return o;
}

inline VecRectangleObject Rect(double x1, double y1, double x2, double y2, uint32_t fill, uint32_t outline = 0) {
  VecRectangleObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_RECTANGLE;
  o.p1 = {x1, y1, 0, 0};
  o.p2 = {x2, y2, 0, 0};
  o.pen = Pen(outline);
  o.brush = Brush(fill);
  return o;
}

// Parallelogram and viewport so that logical units map 1:1 onto pixels with
// logical y up: logical (0, h) is the top-left device pixel.
inline void FitView(VecDrawing* d, int w, int h) {
  VecPoint lo{0, 0, 0, 0}, hi{double(w), double(h), 0, 0};
  V_VecSetParallelogram(d, &lo, &hi);
  V_VecSetOrigin(d, nullptr);
  V_VecSetCamera(d, nullptr);
  VecRect vp{0, 0, w, h};
  V_VecSetViewport(d, &vp);
}

// A clone of `g` at `at`, scaled and turned (degrees about Z); flag 4 turns
// it about the origin rather than the group's centre.
inline VecCloneObject CloneOf(VecGroup g, VecPoint at, double turn, uint32_t flags = 4, double scale = 1) {
  VecCloneObject c{};
  V_VecInitObject(&c.header);
  c.header.uStructSize = sizeof(c);
  c.header.kind = VEC_KIND_CLONE;
  c.position = at;
  c.group = g;
  c.pen = Pen(0);
  c.brush = Brush(0);
  c.scale = {scale, scale, 1, 0};
  c.rotation = {0, 0, turn, 0};
  c.cloneFlags = flags;
  return c;
}
