// An SVG drawing engine and the document it draws into, released together.
#ifndef VK_DOCWRT_SVGDRAWING_H
#define VK_DOCWRT_SVGDRAWING_H

#include "vkdrw.h"
#include "vksvg.h"

struct SvgDrawing {
  vkdrw::Engine* engine = nullptr;
  HVKSVGNODE tree = nullptr;
  SvgDrawing() = default;
  SvgDrawing(const SvgDrawing&) = delete;
  SvgDrawing& operator=(const SvgDrawing&) = delete;
  ~SvgDrawing() {
    if (engine) V_Draw_DestroySvgEngine(engine);
    if (tree) V_SvgFreeNode(tree);
  }
};

#endif
