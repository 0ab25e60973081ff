// Tables from ruling lines: lines that cross form a grid; its rows and
// columns give the cells, and a missing stretch of a line merges the two
// cells on either side into one spanning cell.
#ifndef VKIMGCOR_TABLEGRID_H
#define VKIMGCOR_TABLEGRID_H

#include <vector>

#include "RulingLines.h"

namespace vkimgcor {

struct TableCell {
  Rect box;  // inside the ruling lines
  int32_t row = 0, column = 0;
  bool carved = false;  // a part of a cell around a table drawn inside it
};

struct TableGrid {
  Rect box;                        // outer bound of its lines
  int32_t rows = 0, columns = 0;   // grid before spans are merged
  std::vector<TableCell> cells;    // row by row, left to right
  std::vector<int32_t> lines;      // indexes into the line list
};

// Grids of at least two horizontal and two vertical lines; a single framed
// box (one cell) only when oneCell is set.
std::vector<TableGrid> FindTables(const std::vector<RulingLine>& lines, int32_t tolerance, bool oneCell);

// A cell holding another table keeps only the parts around it (above,
// beside and below each inner table), so the inner table's text is read
// once, by its own cells; parts with nothing inside are the caller's to
// drop.
void CarveNestedTables(std::vector<TableGrid>& tables);

}  // namespace vkimgcor

#endif
