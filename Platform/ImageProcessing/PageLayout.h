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

namespace pagelayout_detail {

// The ink of each tile of side `tile` (the last row and column of tiles
// clipped to the mask), row by row of tiles.
// `bands` as PassBands takes it (the sums are the same for any).
std::vector<int32_t> TileInk(const InkMask& mask, int32_t tile, size_t bands = 0);

// Unions of densely inked tiles (side `tile`, ink share at least `level`)
// at least four tiles each way and half filled, in pixels.
std::vector<Rect> DenseRegions(const InkMask& mask, int32_t tile, double level, size_t bands = 0);

// Marks as noise (1) each small text component (role 0) with no larger
// text component within `th` of it.
void DropLoneSpecks(const std::vector<Component>& comps, int32_t th, std::vector<uint8_t>& role);

}  // namespace pagelayout_detail

// Analyses a readable bitmap inside its region (everything without one).
// Answers VK_SUCCESS or the region's failure; throws std::bad_alloc when
// memory runs out.
int AnalysePage(const BITMAPHANDLE& bitmap, uint32_t flags, bool wantCleaned, PageLayout& layout);

}  // namespace vkimgcor

#endif
