// Tables of the editable document: cell lookup, merging and splitting areas,
// column widths, row heights, borders and shading.
#ifndef VKDOCCORE_TABLE_H
#define VKDOCCORE_TABLE_H

#include <vector>

#include "VKDocCoreEditDocument.h"

// A short-lived view of one table's grid.
class CVKDocCoreTableAccessor {
 public:
  virtual ~CVKDocCoreTableAccessor() = default;
  // 1, 0 when the element is no table ("cells", "rows" or "columns" unusable), -1.
  int Open(const CVKDocCoreElement& table);
  int GetCell(int64_t row, int64_t column, ElementPtr* cell) const;
  // Open and GetCell for one cell, without taking the other cells: 1, 0 as
  // Open, or GetCell's status.
  static int FindCell(const CVKDocCoreElement& table, int64_t row, int64_t column, ElementPtr* cell);

  uint32_t rows = 0;
  uint32_t columns = 0;

 private:
  ElementPtr cells_;
  std::vector<ElementPtr> members_;
};

// The area a cell region covers once widened to whole merged cells.
class CVKDocCoreTableRegion {
 public:
  virtual ~CVKDocCoreTableRegion();
  int Build(const CVKDocCoreElement& table, const DocCoreCellRegion& region);
  bool Flagged(int64_t row, int64_t column) const;
  bool LeftEdge(int64_t row, int64_t column) const;
  bool TopEdge(int64_t row, int64_t column) const;
  bool RightEdge(int64_t row, int64_t column) const;
  bool BottomEdge(int64_t row, int64_t column) const;

  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t* flags = nullptr;
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

int TableCanMerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region);
int TableMerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region);
int TableCanUnmerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region);
int TableUnmerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region);
int TableSetColumnWidth(const CVKDocCoreElement& table, int32_t column, double width);
int TableSetRowHeight(const CVKDocCoreElement& table, int32_t row, double height);

enum class BorderValue { Size, Style, Color };
struct BorderSetting {
  BorderValue kind;
  double size;
  uint32_t style;
  DocCoreColor color;
};
int TableSetBorder(const CVKDocCoreElement& table, const DocCoreCellRegion& region, int32_t side,
                   const BorderSetting& setting);
int TableSetCellColor(const CVKDocCoreElement& table, const DocCoreCellRegion& region, DocCoreColor color);

#endif
