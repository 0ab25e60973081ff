// Zoning of a page: ruling lines and tables, pictures, check boxes, then
// text blocks by recursive cuts along white gaps (columns first where a
// gap runs from top to bottom, paragraphs where one runs across).
#ifndef VKIMGCOR_PAGELAYOUT_H
#define VKIMGCOR_PAGELAYOUT_H

#include <cstdint>
#include <vector>

#include "TableGrid.h"

namespace vkimgcor {

struct LayoutCell {
  Rect box;
  int32_t kind = 0;            // VK_CELL_*
  std::vector<Rect> lines;     // text lines inside
  Rect ink;                    // ink bound (empty when none)
  int32_t orientation = 1;     // 1 horizontal, 0 vertical
};

struct LayoutArea {
  int32_t kind = 0;            // VK_AREA_*
  Rect box;
  std::vector<Rect> lines;     // text areas
  int32_t rows = 0, columns = 0;
  std::vector<LayoutCell> cells;  // tables
};

struct PageLayout {
  std::vector<LayoutArea> areas;  // reading order
  std::vector<Rect> checkBoxes;
  std::vector<Rect> rulingLines;
  bool minFilterAllowed = true;
  InkMask cleaned;                // the page's ink without table ruling lines
};

// Analyses a readable bitmap. Throws std::bad_alloc when memory runs out.
void AnalysePage(const BITMAPHANDLE& bitmap, uint32_t flags, bool wantCleaned, PageLayout& layout);

}  // namespace vkimgcor

#endif
