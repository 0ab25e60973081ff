/*
 * Builds tables and changes them by region: merging, sizes, borders and shading. A table element
 * holds its row and column counts and one flat collection of cells, row after row, and each access
 * by row and column rests on that order. A merged area is described by its top left cell, which
 * carries the spans, while the other cells stay in the grid and link to it. Changes by region
 * first collect the merged areas the region touches, then visit the cells in and around them; 0 as
 * a status means no, as opposed to an error.
 */
#include "VKDocCoreTable.h"

#include <algorithm>
#include <string>

#include "vkkrn_memory.h"

namespace {

constexpr DocCoreColor kOpaqueBlack{255, 0, 0, 0};
constexpr DocCoreColor kNoColor{0, 0, 0, 0};
// Indexed by Border further down, so the two orders must match; the names also become part of the
// attribute keys.
const char* const kSides[] = {"top", "bottom", "left", "right"};

bool RegionValid(const DocCoreCellRegion& r) {
  // The ends are exclusive and an empty region is refused: columns 1 to 3 mean columns 1 and 2.
  return r.firstColumn >= 0 && r.firstColumn < r.endColumn && r.firstRow >= 0 && r.firstRow < r.endRow;
}

bool RegionFits(const DocCoreCellRegion& r, uint32_t rows, uint32_t columns) {
  // An end equal to the count still fits, because ends are exclusive. RegionValid is checked
  // before, so the casts see no negative numbers.
  return static_cast<uint32_t>(r.endColumn) <= columns && static_cast<uint32_t>(r.endRow) <= rows;
}

// The attributes every new cell starts with. Attribute values are never
// changed in place, so the cells of a table share one set of them.
int MakeCellDefaults(const CVKDocCoreEditDocument& doc, ElementPtr* out) {
  ElementPtr c;
  VK_CHECK(doc.NewElement(&c));
  VK_CHECK(c->SetUINT32("rowSpan", 1));
  VK_CHECK(c->SetUINT32("colSpan", 1));
  VK_CHECK(c->SetUINT32("status", 0));
  VK_CHECK(c->SetDOUBLE("_width", 0));
  VK_CHECK(c->SetDOUBLE("_height", 0));
  VK_CHECK(c->SetDOUBLE("_marginTop", 0.07));
  VK_CHECK(c->SetDOUBLE("_marginBottom", 0.07));
  VK_CHECK(c->SetDOUBLE("_marginLeft", 0.07));
  VK_CHECK(c->SetDOUBLE("_marginRight", 0.07));
  for (const char* side : kSides) {
    // Gives keys such as "_border-top-color". WriteBorder puts together the same names, so a
    // change here has to be made there too.
    std::string key = std::string("_border-") + side;
    VK_CHECK(c->SetCOLOR((key + "-color").c_str(), kOpaqueBlack));
    VK_CHECK(c->SetDOUBLE((key + "-size").c_str(), 1));
    VK_CHECK(c->SetUINT32((key + "-style").c_str(), 0));
  }
  VK_CHECK(c->SetCOLOR("_backgroundColor", kNoColor));
  *out = c;
  return VK_SUCCESS;
}

// The collections are made after the shared attributes are copied, one pair for each cell; taken
// from the defaults, they would be the same collections in all cells.
int MakeCell(const CVKDocCoreEditDocument& doc, const ElementPtr& defaults, int32_t row, int32_t column,
             ElementPtr* out) {
  ElementPtr c;
  VK_CHECK(doc.NewElement(&c));
  VK_CHECK(c->CopyAttributes(defaults));
  // Points hold the column first and the row second, here and in linkPoint, the reverse of the
  // order in which rows and columns are passed around.
  VK_CHECK(c->SetPOINT("point", column, row));
  VK_CHECK(doc.NewCollectionOn(*c, kKeyContent));
  VK_CHECK(doc.NewCollectionOn(*c, kKeyLists));
  *out = c;
  return VK_SUCCESS;
}

int ReadSpan(const CVKDocCoreElement& cell, uint32_t* rowSpan, uint32_t* colSpan) {
  VK_CHECK(cell.GetUINT32("rowSpan", rowSpan));
  return cell.GetUINT32("colSpan", colSpan);
}

// A cell with a readable linkPoint is covered by a merged area; point receives the column and then
// the row of the area's lead cell.
bool HasLinkPoint(const CVKDocCoreElement& cell, int32_t* point) {
  return cell.GetPOINT("linkPoint", point) == VK_SUCCESS;
}

}  // namespace

// Zero rows or columns are allowed and give a table with an empty collection. The result is handed
// out only when complete, so a failure leaves the caller's pointer alone.
int CVKDocCoreEditDocument::MakeTable(int32_t rows, int32_t columns, ElementPtr* out) {
  if (rows < 0 || columns < 0) return VK_ERR_INVALID_PARAMETER;
  ElementPtr t;
  VK_CHECK(NewElement(&t));
  VK_CHECK(SetKind(*t, kKeyType, kTypeBlock));
  VK_CHECK(SetKind(*t, kKeyBlockType, kBlockTable));
  VK_CHECK(t->SetUINT32("_alignment", 0));
  VK_CHECK(t->SetDOUBLE("_leftIndent", 0));
  VK_CHECK(t->SetSTRING("id", NextId()));
  VK_CHECK(t->SetUINT32("rows", static_cast<uint32_t>(rows)));
  VK_CHECK(t->SetUINT32("columns", static_cast<uint32_t>(columns)));
  ElementPtr cells;
  VK_CHECK(NewCollection(&cells));
  ElementPtr defaults;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      // Made with the first cell, so a table without cells creates no defaults.
      if (!defaults) VK_CHECK(MakeCellDefaults(*this, &defaults));
      ElementPtr cell;
      VK_CHECK(MakeCell(*this, defaults, r, c, &cell));
      // This order fixes each cell's place as row * columns + column: in a table of 2 rows and 3
      // columns, the cell at row 1, column 2 is sixth, at place 5.
      VK_CHECK(cells->AppendChild(cell));
    }
  }
  VK_CHECK(t->SetELEMENT("cells", cells));
  *out = t;
  return VK_SUCCESS;
}

// ---- accessor ----

int CVKDocCoreTableAccessor::Open(const CVKDocCoreElement& table) {
  // An element without cells or counts is no usable table and gives 0; only a failed copy of the
  // list gives an error.
  if (CVKDocCoreEditDocument::GetCollection(table, "cells", &cells_) != VK_SUCCESS) return 0;
  if (table.GetUINT32("rows", &rows) != VK_SUCCESS) return 0;
  if (table.GetUINT32("columns", &columns) != VK_SUCCESS) return 0;
  try {
    // Copied into an indexed array so that GetCell needn't walk the collection. It is a snapshot:
    // cells added or removed later don't show up until the next Open.
    members_.assign(cells_->ChildItems().begin(), cells_->ChildItems().end());
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Needs a successful Open. Places outside the grid, and places inside it for which the collection
// has no member, both report an absent attribute.
int CVKDocCoreTableAccessor::GetCell(int64_t row, int64_t column, ElementPtr* cell) const {
  if (!cells_) return VK_ERR_NULL_POINTER;
  if (row < 0 || column < 0 || row >= rows || column >= columns) return VK_ERR_ATTRIBUTE_ABSENT;
  // Computed in 64 bits, so that large counts don't wrap around to a wrong cell.
  uint64_t place = static_cast<uint64_t>(row) * columns + static_cast<uint64_t>(column);
  if (place >= members_.size()) return VK_ERR_ATTRIBUTE_ABSENT;
  *cell = members_[place];
  return VK_SUCCESS;
}

// Follows the rules of Open and GetCell for a single lookup, walking the collection instead of
// copying it. For many cells an accessor is cheaper.
int CVKDocCoreTableAccessor::FindCell(const CVKDocCoreElement& table, int64_t row, int64_t column,
                                      ElementPtr* cell) {
  ElementPtr cells;
  uint32_t rows = 0, columns = 0;
  if (CVKDocCoreEditDocument::GetCollection(table, "cells", &cells) != VK_SUCCESS) return 0;
  if (table.GetUINT32("rows", &rows) != VK_SUCCESS) return 0;
  if (table.GetUINT32("columns", &columns) != VK_SUCCESS) return 0;
  if (!cells) return VK_ERR_NULL_POINTER;
  if (row < 0 || column < 0 || row >= rows || column >= columns) return VK_ERR_ATTRIBUTE_ABSENT;
  uint64_t place = static_cast<uint64_t>(row) * columns + static_cast<uint64_t>(column);
  for (const ElementPtr& member : cells->ChildItems()) {
    // Counts down to the wanted member: place 5 reaches 0 at the sixth.
    if (place-- == 0) {
      *cell = member;
      return VK_SUCCESS;
    }
  }
  return VK_ERR_ATTRIBUTE_ABSENT;
}

// ---- covered area ----

CVKDocCoreTableRegion::~CVKDocCoreTableRegion() {
  if (flags) V_LocalFree(flags, VK_SRC);
}

// Flags each place covered by a merged area that the region touches, even outside the region, and
// sets bounds one step wider than that. Meant to run once per object, since the destructor frees a
// single array. In a 4 by 4 table with a 2 by 2 area led by row 1, column 1, a region of just row
// 2, column 2 flags all four cells, and the bounds become rows 0 to 4 and columns 0 to 4.
int CVKDocCoreTableRegion::Build(const CVKDocCoreElement& table, const DocCoreCellRegion& region) {
  if (!RegionValid(region)) return VK_ERR_INVALID_PARAMETER;
  VK_CHECK(table.GetUINT32("rows", &rows));
  VK_CHECK(table.GetUINT32("columns", &columns));
  uint64_t count = static_cast<uint64_t>(rows) * columns;
  // One flag for each place, and at least one so that an empty grid doesn't ask for zero bytes.
  // The flags have to start at 0.
  flags = static_cast<uint32_t*>(V_LocalAllocInit(count ? count : 1, sizeof(uint32_t), VK_SRC));
  if (!flags) return VK_ERR_NO_MEMORY;
  left = 0, top = 0, right = columns, bottom = rows;
  if (!RegionFits(region, rows, columns)) return VK_ERR_INVALID_PARAMETER;
  CVKDocCoreTableAccessor accessor;
  int status = accessor.Open(table);
  if (status != VK_SUCCESS) return status;

  int64_t runLeft = region.firstColumn, runTop = region.firstRow;
  int64_t runRight = region.endColumn, runBottom = region.endRow;
  for (int64_t r = region.firstRow; r < region.endRow; ++r) {
    for (int64_t c = region.firstColumn; c < region.endColumn; ++c) {
      // Already covered by an area found earlier, so its lead needn't be looked up again.
      if (Flagged(r, c)) continue;
      ElementPtr cell;
      VK_CHECK(accessor.GetCell(r, c, &cell));
      int64_t leadRow = r, leadColumn = c;
      int32_t link[2];
      // Spans count only on the lead cell, so a covered cell is swapped for its lead before they
      // are read.
      if (HasLinkPoint(*cell, link)) {
        leadColumn = link[0];
        leadRow = link[1];
        VK_CHECK(accessor.GetCell(leadRow, leadColumn, &cell));
      }
      uint32_t rowSpan = 1, colSpan = 1;
      VK_CHECK(ReadSpan(*cell, &rowSpan, &colSpan));
      int64_t areaBottom = leadRow + rowSpan, areaRight = leadColumn + colSpan;
      runLeft = std::min(runLeft, leadColumn);
      runTop = std::min(runTop, leadRow);
      runRight = std::max(runRight, areaRight);
      runBottom = std::max(runBottom, areaBottom);
      // Clamped to the grid, so that a span reaching past the last row or column can't write
      // outside the flags.
      for (int64_t ar = std::max<int64_t>(leadRow, 0); ar < std::min<int64_t>(areaBottom, rows); ++ar)
        for (int64_t ac = std::max<int64_t>(leadColumn, 0); ac < std::min<int64_t>(areaRight, columns); ++ac)
          flags[ar * columns + ac] = 1;
    }
  }
  // The extra step takes in the neighbours, whose touching borders TableSetBorder writes too. At
  // the rim of the table there is none, hence the clamping.
  left = static_cast<uint32_t>(std::max<int64_t>(runLeft - 1, 0));
  top = static_cast<uint32_t>(std::max<int64_t>(runTop - 1, 0));
  right = static_cast<uint32_t>(std::min<int64_t>(runRight + 1, columns));
  bottom = static_cast<uint32_t>(std::min<int64_t>(runBottom + 1, rows));
  return VK_SUCCESS;
}

bool CVKDocCoreTableRegion::Flagged(int64_t row, int64_t column) const {
  // Places outside the grid count as not flagged, so callers may ask about row - 1 or column + 1
  // without checking first.
  if (row < 0 || column < 0 || row >= rows || column >= columns) return false;
  return flags[row * columns + column] != 0;
}
// An edge is a flagged place whose neighbour on that side is unflagged or beyond the table. It
// belongs to the whole flagged area, so borders between two merged areas inside it are no edges.
// The three tests below work alike.
bool CVKDocCoreTableRegion::LeftEdge(int64_t row, int64_t column) const {
  return Flagged(row, column) && (column == 0 || !Flagged(row, column - 1));
}
bool CVKDocCoreTableRegion::TopEdge(int64_t row, int64_t column) const {
  return Flagged(row, column) && (row == 0 || !Flagged(row - 1, column));
}
bool CVKDocCoreTableRegion::RightEdge(int64_t row, int64_t column) const {
  return Flagged(row, column) && (column + 1 == columns || !Flagged(row, column + 1));
}
bool CVKDocCoreTableRegion::BottomEdge(int64_t row, int64_t column) const {
  return Flagged(row, column) && (row + 1 == rows || !Flagged(row + 1, column));
}

// ---- merging ----

namespace {

// The shape of the region is checked before the table is read, its fit afterwards, because the
// counts come from the accessor.
int OpenForRegion(const CVKDocCoreElement& table, const DocCoreCellRegion& region,
                  CVKDocCoreTableAccessor* accessor) {
  if (!RegionValid(region)) return VK_ERR_INVALID_PARAMETER;
  int status = accessor->Open(table);
  if (status != VK_SUCCESS) return status;
  if (!RegionFits(region, accessor->rows, accessor->columns)) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

}  // namespace

// Answers 0 if the region is a single cell or would cut through an existing merged area; areas
// lying fully inside are fine.
int TableCanMerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region) {
  CVKDocCoreTableAccessor accessor;
  VK_CHECK(OpenForRegion(table, region, &accessor));
  if (region.endRow - region.firstRow == 1 && region.endColumn - region.firstColumn == 1) return 0;
  for (int64_t r = region.firstRow; r < region.endRow; ++r) {
    for (int64_t c = region.firstColumn; c < region.endColumn; ++c) {
      ElementPtr cell;
      VK_CHECK(accessor.GetCell(r, c, &cell));
      int32_t link[2];
      if (HasLinkPoint(*cell, link)) {
        // A lead above or to the left means the area starts outside the region. Otherwise the lead
        // is visited by this same loop, and its spans are checked there.
        if (link[1] < region.firstRow || link[0] < region.firstColumn) return 0;
        continue;
      }
      uint32_t rowSpan = 1, colSpan = 1;
      VK_CHECK(ReadSpan(*cell, &rowSpan, &colSpan));
      // Catches areas that run out at the bottom or right: a lead in row 1 with a rowSpan of 2
      // ends at 3, too far for a region ending at row 2.
      if (r + rowSpan > region.endRow || c + colSpan > region.endColumn) return 0;
    }
  }
  return VK_SUCCESS;
}

// Turns the first cell into the lead of the whole region and links the others to it. Their content
// is appended to the lead's, row by row: cells A, B over C, D end up as A, B, C, D in one cell.
int TableMerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region) {
  VK_CHECK(TableCanMerge(table, region));
  CVKDocCoreTableAccessor accessor;
  VK_CHECK(accessor.Open(table));
  ElementPtr lead, leadContent;
  VK_CHECK(accessor.GetCell(region.firstRow, region.firstColumn, &lead));
  VK_CHECK(lead->SetUINT32("rowSpan", static_cast<uint32_t>(region.endRow - region.firstRow)));
  VK_CHECK(lead->SetUINT32("colSpan", static_cast<uint32_t>(region.endColumn - region.firstColumn)));
  // A lead must not have a link, or it would be taken for a covered cell.
  VK_CHECK(lead->DeleteAttribute("linkPoint"));
  VK_CHECK(lead->SetUINT32("status", 0));
  VK_CHECK(CVKDocCoreEditDocument::GetCollection(*lead, "content", &leadContent));
  for (int64_t r = region.firstRow; r < region.endRow; ++r) {
    for (int64_t c = region.firstColumn; c < region.endColumn; ++c) {
      if (r == region.firstRow && c == region.firstColumn) continue;
      ElementPtr cell, content;
      VK_CHECK(accessor.GetCell(r, c, &cell));
      VK_CHECK(cell->SetUINT32("rowSpan", 1));
      VK_CHECK(cell->SetUINT32("colSpan", 1));
      VK_CHECK(cell->SetPOINT("linkPoint", region.firstColumn, region.firstRow));
      VK_CHECK(cell->SetUINT32("status", 1));
      VK_CHECK(CVKDocCoreEditDocument::GetCollection(*cell, "content", &content));
      // With a shared collection, the lead's own content would be appended to itself and then
      // removed.
      if (content == leadContent) continue;
      // A copy, so the loop doesn't depend on the source list while its members get a new place,
      // and they stay alive until the source is emptied.
      ElementList moving = content->ChildItems();
      for (const ElementPtr& member : moving) VK_CHECK(leadContent->AppendChild(member));
      content->RemoveAllChildren();
    }
  }
  return VK_SUCCESS;
}

// One linked cell or one span above 1 is enough for a yes; a region of plain cells gives 0.
int TableCanUnmerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region) {
  CVKDocCoreTableAccessor accessor;
  VK_CHECK(OpenForRegion(table, region, &accessor));
  for (int64_t r = region.firstRow; r < region.endRow; ++r) {
    for (int64_t c = region.firstColumn; c < region.endColumn; ++c) {
      ElementPtr cell;
      VK_CHECK(accessor.GetCell(r, c, &cell));
      int32_t link[2];
      if (HasLinkPoint(*cell, link)) return VK_SUCCESS;
      uint32_t rowSpan = 1, colSpan = 1;
      VK_CHECK(ReadSpan(*cell, &rowSpan, &colSpan));
      if (rowSpan > 1 || colSpan > 1) return VK_SUCCESS;
    }
  }
  return 0;
}

namespace {

// Builds the covered area of region and visits the places of its bounds row
// by row (only the flagged ones when onlyFlagged), stopping at a failure.
template <class Visit>
int ForEachPlace(const CVKDocCoreElement& table, const DocCoreCellRegion& region, bool onlyFlagged, Visit visit) {
  CVKDocCoreTableRegion area;
  // All flags are set before the first visit, so a visitor may reset spans and links without
  // changing which cells come next.
  VK_CHECK(area.Build(table, region));
  CVKDocCoreTableAccessor accessor;
  VK_CHECK(accessor.Open(table));
  for (int64_t r = area.top; r < area.bottom; ++r) {
    for (int64_t c = area.left; c < area.right; ++c) {
      if (onlyFlagged && !area.Flagged(r, c)) continue;
      ElementPtr cell;
      VK_CHECK(accessor.GetCell(r, c, &cell));
      VK_CHECK(visit(area, *cell, r, c));
    }
  }
  return VK_SUCCESS;
}

}  // namespace

// Splits whole areas even if the region touches only one of their cells, because the flags cover
// each area completely. Merged content stays in the former lead; nothing is moved back.
int TableUnmerge(const CVKDocCoreElement& table, const DocCoreCellRegion& region) {
  VK_CHECK(TableCanUnmerge(table, region));
  return ForEachPlace(table, region, true, [](const CVKDocCoreTableRegion&, CVKDocCoreElement& cell, int64_t, int64_t) {
    VK_CHECK(cell.SetUINT32("rowSpan", 1));
    VK_CHECK(cell.SetUINT32("colSpan", 1));
    VK_CHECK(cell.DeleteAttribute("linkPoint"));
    return cell.SetUINT32("status", 0);
  });
}

// ---- sizes ----

namespace {

// Sets key on every cell of one column (byColumn) or one row, in grid order.
int SetLine(const CVKDocCoreElement& table, bool byColumn, int32_t index, const char* key, double value) {
  CVKDocCoreTableAccessor accessor;
  VK_CHECK(accessor.Open(table));
  const uint32_t lines = byColumn ? accessor.columns : accessor.rows;
  const uint32_t length = byColumn ? accessor.rows : accessor.columns;
  // A negative index is refused as well: -1 becomes 4294967295 in the cast.
  if (static_cast<uint32_t>(index) >= lines) return VK_ERR_INVALID_PARAMETER;
  for (uint32_t i = 0; i < length; ++i) {
    ElementPtr cell;
    // Covered cells are set too, so they have the right size when the area is split again.
    VK_CHECK(byColumn ? accessor.GetCell(i, index, &cell) : accessor.GetCell(index, i, &cell));
    VK_CHECK(cell->SetDOUBLE(key, value));
  }
  return VK_SUCCESS;
}

}  // namespace

int TableSetColumnWidth(const CVKDocCoreElement& table, int32_t column, double width) {
  return SetLine(table, true, column, "_width", width);
}

int TableSetRowHeight(const CVKDocCoreElement& table, int32_t row, double height) {
  return SetLine(table, false, row, "_height", height);
}

// ---- borders and shading ----

namespace {

// The values index kSides and must stay in its order.
enum Border { kTop, kBottom, kLeft, kRight };

// Changes one property of one side, chosen by the setting's kind; the other two keep their values.
int WriteBorder(CVKDocCoreElement& cell, Border border, const BorderSetting& s) {
  std::string key = std::string("_border-") + kSides[border];
  switch (s.kind) {
    case BorderValue::Size:
      return cell.SetDOUBLE((key + "-size").c_str(), s.size);
    case BorderValue::Style:
      return cell.SetUINT32((key + "-style").c_str(), s.style);
    case BorderValue::Color:
      return cell.SetCOLOR((key + "-color").c_str(), s.color);
  }
  return VK_ERR_INVALID_PARAMETER;
}

// Handles one place within the bounds. A border between two cells is stored on both, so the inner
// cell gets its own side written and the neighbour outside the area the side facing it.
int WalkOne(const CVKDocCoreTableRegion& a, CVKDocCoreElement& cell, int64_t r, int64_t c, int32_t side,
            const BorderSetting& s) {
  const bool f = a.Flagged(r, c);
  auto write = [&](Border b) { return WriteBorder(cell, b, s); };
  // Outside steps: a left, b top, c right, d bottom (see the side table).
  auto outsideA = [&]() { return a.LeftEdge(r, c + 1) ? write(kRight) : a.LeftEdge(r, c) ? write(kLeft) : 1; };
  // The first test finds a neighbour outside the area, the second a cell on its edge; they can't
  // both hold, as the first needs this place unflagged. With only row 1, column 1 flagged, row 0,
  // column 1 gets its bottom border and the flagged cell its top.
  auto outsideB = [&]() { return a.TopEdge(r + 1, c) ? write(kBottom) : a.TopEdge(r, c) ? write(kTop) : 1; };
  auto outsideC = [&]() { return a.RightEdge(r, c - 1) ? write(kLeft) : a.RightEdge(r, c) ? write(kRight) : 1; };
  auto outsideD = [&]() { return a.BottomEdge(r - 1, c) ? write(kTop) : a.BottomEdge(r, c) ? write(kBottom) : 1; };
  switch (side) {
    case 0:
      // Flagged cells get all four sides here, inner ones included; unflagged neighbours get only
      // the side that touches the area. The value 1 stands for nothing to write and lets the
      // checks go on.
      VK_CHECK(a.LeftEdge(r, c + 1) ? write(kRight) : f ? write(kLeft) : 1);
      VK_CHECK(a.TopEdge(r + 1, c) ? write(kBottom) : f ? write(kTop) : 1);
      VK_CHECK(a.RightEdge(r, c - 1) ? write(kLeft) : f ? write(kRight) : 1);
      VK_CHECK(a.BottomEdge(r - 1, c) ? write(kTop) : f ? write(kBottom) : 1);
      return VK_SUCCESS;
    case 2:
      // Cases 2 to 4 deal with inner borders. Both cells at such a border are flagged, so each
      // writes its own side and no neighbour outside is involved.
      if (!f) return VK_SUCCESS;
      if (!a.LeftEdge(r, c)) VK_CHECK(write(kLeft));
      if (!a.TopEdge(r, c)) VK_CHECK(write(kTop));
      if (!a.RightEdge(r, c)) VK_CHECK(write(kRight));
      if (!a.BottomEdge(r, c)) VK_CHECK(write(kBottom));
      return VK_SUCCESS;
    case 3:
      if (!f) return VK_SUCCESS;
      if (!a.TopEdge(r, c)) VK_CHECK(write(kTop));
      if (!a.BottomEdge(r, c)) VK_CHECK(write(kBottom));
      return VK_SUCCESS;
    case 4:
      if (!f) return VK_SUCCESS;
      if (!a.LeftEdge(r, c)) VK_CHECK(write(kLeft));
      if (!a.RightEdge(r, c)) VK_CHECK(write(kRight));
      return VK_SUCCESS;
    case 5:
      VK_CHECK(outsideA());
      VK_CHECK(outsideB());
      VK_CHECK(outsideC());
      return outsideD();
    case 6:
      return outsideC();
    case 7:
      return outsideB();
    case 8:
      return outsideD();
    case 9:
      return outsideA();
    // Other values write nothing and still count as success.
    default:
      return VK_SUCCESS;
  }
}

}  // namespace

int TableSetBorder(const CVKDocCoreElement& table, const DocCoreCellRegion& region, int32_t side,
                   const BorderSetting& setting) {
  // Unflagged places are visited too, since the neighbours hold the other half of the outer
  // borders.
  return ForEachPlace(table, region, false,
                      [&](const CVKDocCoreTableRegion& area, CVKDocCoreElement& cell, int64_t r, int64_t c) {
                        return WalkOne(area, cell, r, c, side, setting);
                      });
}

int TableSetCellColor(const CVKDocCoreElement& table, const DocCoreCellRegion& region, DocCoreColor color) {
  // Only flagged cells are coloured, but a merged area that the region touches is coloured as a
  // whole, covered cells included.
  return ForEachPlace(table, region, true, [&](const CVKDocCoreTableRegion&, CVKDocCoreElement& cell, int64_t, int64_t) {
    return cell.SetCOLOR("_backgroundColor", color);
  });
}
