// Ruling lines: long, thin horizontal and vertical strokes (table borders,
// separators, underlines). Thick long shapes are not lines: they belong to
// pictures.
#ifndef VKIMGCOR_RULINGLINES_H
#define VKIMGCOR_RULINGLINES_H

#include <vector>

#include "Components.h"

namespace vkimgcor {

struct RulingLine {
  Rect box;
  bool horizontal = true;
  int32_t thickness = 1;      // mean across the line
  std::vector<Run> pixels;    // the line's own pixels (runs along x)
};

struct LineLimits {
  int32_t minLength;  // shortest line
  int32_t maxThickness;
};

std::vector<RulingLine> FindRulingLines(const InkMask& mask, const LineLimits& limits);

// Clears the lines' pixels from the mask.
void EraseLines(InkMask& mask, const std::vector<RulingLine>& lines);

}  // namespace vkimgcor

#endif
