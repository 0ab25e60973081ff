// Per-page state of an SVG page walked into writer calls.
#ifndef VK_DOCWRT_SVGPAGESTATE_H
#define VK_DOCWRT_SVGPAGESTATE_H

#include <string>
#include <utility>
#include <vector>

#include "vkdocwrt.h"
#include "vksvg.h"

// A document value as an int: truncated toward zero, held to the int range
// (NaN gives 0), so that hostile geometry cannot overflow a conversion.
inline int32_t SvgToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// A 2-D affine map as SVG writes it: x' = a x + c y + e, y' = b x + d y + f.
struct SvgAffine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This map first, then next.
  SvgAffine Then(const SvgAffine& next) const;
  VK_POINTD Apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
  VK_POINTD ApplyVector(double x, double y) const { return {a * x + c * y, b * x + d * y}; }
};

SvgAffine SvgItemAffine(const VKSVGTRANSFORM& item);
// The items of a transform list composed (the first applies last).
SvgAffine SvgListAffine(const VKSVGTRANSFORM* items, int count);

struct SvgPageState {
  HVKSVGNODE document = nullptr;
  SvgAffine page;
  std::vector<SvgAffine> groups;  // transforms of the containers walked into

  // Clip-path finder: (node, id) sorted by id, built on first use.
  bool finderBuilt = false;
  HVKSVGITERATOR finderNodes = nullptr;
  std::vector<std::pair<HVKSVGNODE, std::string>> finder;

  // Current clip path and its child nodes.
  bool haveClip = false;
  std::string clipId;
  HVKSVGNODE clipNode = nullptr;
  HVKSVGITERATOR clipChildren = nullptr;
  std::vector<HVKSVGNODE> clipChildNodes;

  int bClipActive = 0;
  int bSkipClipped = 0;
  VK_RECT ClipRect{};
  VK_RECT TextRect{};

  // The previous text element, to drop a text drawn twice.
  bool havePreviousText = false;
  std::string previousText;
  int previousGlyphs = 0;
  VK_POINTD previousFirst{}, previousLast{};
  int bTextHidden = 0;
  int bTextDrawn = 0;

  ~SvgPageState() { Release(); }
  void Release();
};

// The element's own transform, then its containers', then the page's.
SvgAffine DocWriter_SvgElementAffine(const SvgPageState& s, const VKSVGELEMENT& e);
int DocWriter_SvgPenAndBrush(const VKSVGELEMENT& e, LOGPEN* pen, LOGBRUSH* brush);
// Opens the clip bracket of an element that refers to a clip path.
void DocWriter_SvgApplyClip(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e);
// Text elements: positioned glyphs written as runs.
int DocWriter_SvgText(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e);

#endif
