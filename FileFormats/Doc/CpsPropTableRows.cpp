// Table row layout records: a row's DocTap turned into the record that the
// pagination, drawing and document-core output read (cells, margins,
// spacing, shading, widths, borders), its cells laid out line by line, and
// its height.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocPageContext.h"
#include "DocFloatingObject.h"
#include "DocTable.h"
#include "FIBPropStream.h"
#include "FIBPropTables.h"
#include "PropPars.h"
#include "Read.h"

using namespace docread;

namespace {

constexpr uint32_t kGrey = 0xFFC8C8C8u;

// A CSSA slot {cb, itcFirst, itcLim, grfbrc, ftsWidth, wWidth}: the twips of
// the sides its mask names (of those in only).
void ApplySlot(const uint8_t* slot, int32_t* sides, uint8_t only = 0x0F) {
  if (slot[0] == 0) return;
  const uint8_t mask = slot[3] & only;
  const int32_t value = slot[4] == 3 ? static_cast<int16_t>(U16(slot + 5)) : 0;
  if (mask & 0x01) sides[1] = value;  // top
  if (mask & 0x02) sides[0] = value;  // left
  if (mask & 0x04) sides[3] = value;  // bottom
  if (mask & 0x08) sides[2] = value;  // right
}

// A cell-range padding's left and right margins, on the cells of its range
// alone: LibreOffice gives the others the row's.
void ApplyCellSides(const uint8_t* slot, DocTableRowLayout* row) {
  if (slot[0] == 0) return;
  const int32_t value = slot[4] == 3 ? static_cast<int16_t>(U16(slot + 5)) : 0;
  for (int32_t j = slot[1]; j < slot[2] && j < DocTableRow_CellCount(row); ++j) {
    DocTableCellLayout& c = row->cells[j];
    if (slot[3] & 0x02) c.sideMargins[0] = value;
    if (slot[3] & 0x08) c.sideMargins[1] = value;
    c.ownSides = static_cast<uint8_t>(c.ownSides | (slot[3] & 0x02 ? 1 : 0) | (slot[3] & 0x08 ? 2 : 0));
  }
}

void CellShading(const uint8_t* shd, DocTableCellLayout* cell) {
  const uint32_t fore = U32(shd), back = U32(shd + 4);
  const uint16_t ipat = U16(shd + 8);
  if (ipat == 255 || ipat == 0xFFFF) return;
  if (ipat >= 2) {
    cell->shaded = 1;
    cell->shadingColour = kGrey;
    return;
  }
  const uint32_t cv = ipat == 0 ? back : fore;
  const bool automatic = (cv >> 24) == 0xFF;
  cell->shadingColour = (cv & 0x00FFFFFFu) | 0xFF000000u;
  if (!automatic)
    cell->shaded = (cv & 0x00FFFFFFu) != 0x00FFFFFFu;
  else if (ipat == 1) {
    cell->shaded = 1;
    cell->shadingColour = 0xFF000000u;
  }
}

// The height a nested row adds to its cell: at least its specified height,
// exactly the specified height when that is negative, else what it holds.
double NestedRowHeight(const DocTableRowLayout& nested) {
  const double specified = nested.specifiedHeight, computed = nested.computedHeight;
  if (specified < 0) return -specified;
  return specified > computed ? specified : computed;
}

// A cell of turned text (flows 1 and 3) outside a vertical merge.
bool TurnedAlone(uint16_t flags) {
  const int32_t flow = (flags >> 2) & 7, merge = (flags >> 5) & 3;
  return (flow == 1 || flow == 3) && merge == 0;
}

// The room cell c, drawn width wide, leaves its nested rows (its leading
// margin, the right one in a right-to-left row, taken off).
double NestedRoom(const DocTableRowLayout& outer, const DocTableCellLayout& c, double width) {
  return width - DocTableCell_SideMargin(outer, c, outer.rightToLeft ? 2 : 0);
}

// A nested row wider than its cell's room (from the cell's left text edge to
// its right edge) keeps its columns and is cut at that edge; its text keeps
// the lines of its own widths. So LibreOffice lays out the same file.
void FitNestedTo(double room, DocTableRowLayout* nested) {
  const int32_t n = DocTableRow_CellCount(nested);
  for (int32_t j = 0; j < n; ++j) nested->cells[j].drawnWidth = 0;
  if (!(room > 0) || n <= 0) return;
  // Each cell's own width: a merge's first cell holds the widths it spans.
  std::vector<double> own(static_cast<size_t>(n));
  double total = 0;
  for (int32_t j = 0; j < n; ++j) {
    double w = nested->cells[j].width;
    // After a merge's first cell the cells it continues over are the
    // merged ones that follow it: no scan back from each.
    if (nested->cells[j].horizontalMerge == 1)
      for (int32_t k = j + 1; k < n && nested->cells[k].horizontalMerge == 2; ++k) w -= nested->cells[k].width;
    own[j] = std::isfinite(w) && w > 0 ? w : 0;
    total += own[j];
  }
  if (!(total > room + 1)) return;
  double left = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double right = std::min(left + own[j], room), from = std::min(left, room);
    left += own[j];
    own[j] = right - from;
  }
  // Only the drawing is cut: width keeps the cell's own.
  for (int32_t j = 0; j < n; ++j) {
    DocTableCellLayout& c = nested->cells[j];
    double w = own[j];
    if (c.horizontalMerge == 1)
      for (int32_t k = j + 1; k < n && nested->cells[k].horizontalMerge == 2; ++k) w += own[k];
    c.drawnWidth = w > 0 ? w : -1;
  }
}

constexpr int32_t kMaxRefitDepth = 8;

// Deeper rows are laid out (and fitted to their cells' own widths) before
// their cells are cut: the rows in each cut cell of a fitted row are fitted
// again to the cut, a level at a time, down to nesting depth kMaxRefitDepth
// (depth is the row's own nesting depth, not a count of calls). Rows in
// turned cells (flows 1 and 3) were never fitted, as LayoutCell leaves them.
void RefitDeeper(const DocStory* story, const DocTableRowLayout& row, int32_t depth) {
  if (depth >= kMaxRefitDepth) return;
  const int32_t n = DocTableRow_CellCount(&row);
  for (int32_t k = 0; k < n; ++k) {
    const DocTableCellLayout& c = row.cells[k];
    const int32_t flow = (c.flags >> 2) & 7;
    if (c.drawnWidth == 0 || flow == 1 || flow == 3) continue;
    const double room = NestedRoom(row, c, c.drawnWidth < 0 ? 0 : c.drawnWidth);
    for (int32_t i = std::max(c.firstChar, 0); i < c.endChar && i < story->charCount;) {
      const DocCharRecord& at = story->chars[i];
      if (!(at.rowLayouts && at.rowLayoutCount > depth + 1 && at.rowLayouts[depth + 1].lastChar >= i)) {
        ++i;
        continue;
      }
      DocTableRowLayout& deeper = at.rowLayouts[depth + 1];
      FitNestedTo(room, &deeper);
      // In a cell wholly past the edge, the whole row is.
      if (c.drawnWidth < 0)
        for (int32_t j = 0; j < DocTableRow_CellCount(&deeper); ++j) deeper.cells[j].drawnWidth = -1;
      RefitDeeper(story, deeper, depth + 1);
      i = deeper.lastChar + 1;
    }
  }
}

void FitNested(const DocStory* story, const DocTableRowLayout& outer, int32_t cell, DocTableRowLayout* nested,
               int32_t depth) {
  FitNestedTo(NestedRoom(outer, outer.cells[cell], outer.cells[cell].width), nested);
  RefitDeeper(story, *nested, depth);
}

// mergedHeight: for turned text that opens a vertical merge, the merge's
// height (layout pixels) its lines run along; -1 while it is not known.
int32_t LayoutCell(DocReader* reader, DocStory* story, DocTableRowLayout* row, int32_t cell, int32_t first,
                   int32_t end, const DocSection* section, int32_t depth, double mergedHeight = -1) {
  DocTableCellLayout& c = row->cells[cell];
  c.firstChar = first;
  c.endChar = end;
  const int32_t flow = (c.flags >> 2) & 7, merge = (c.flags >> 5) & 3;
  if ((flow == 1 || flow == 3) && merge == 3 && mergedHeight == -1) return VK_SUCCESS;
  c.laidOut = 1;
  double height = 0, fine = 0;
  int32_t i = first, previous = -1;
  bool afterNested = false;
  while (i < end && i < story->charCount) {
    const int32_t p = story->chars[i].paragraph >= 0 && story->chars[i].paragraph < story->paraCount
                          ? story->chars[i].paragraph : 0;
    int32_t stop = i;
    while (stop < end && stop < story->charCount && story->chars[stop].paragraph == story->chars[i].paragraph) ++stop;
    // The bare cell mark that must follow a nested table ending its cell
    // holds no line, as in LibreOffice's layout of the same file.
    if (afterNested && stop >= end && stop == i + 1 &&
        (story->chars[i].kind == kDocCharCellMark || story->chars[i].kind == kDocCharInnerCellEnd))
      break;
    afterNested = false;
    const DocParaRecord& para = story->paras[p];
    // A paragraph that a nested row opens is the nested cell's: the nested
    // row's height holds its spacing, and the cell adds none for it.
    const DocCharRecord& head = story->chars[i];
    const bool opensNested = head.rowLayouts && head.rowLayoutCount > depth && head.rowLayouts[depth].lastChar >= i;
    double before = opensNested ? 0 : para.spaceBefore;
    if (previous >= 0 && para.contextualSpacing && story->paras[previous].style == para.style) before = 0;
    height += before / kDocTwipsPerPixel;
    fine += before / kDocTwipsPerPixel;
    bool firstLine = true;
    while (i < stop) {
      // A nested row laid out before its cell adds its height whole.
      const DocCharRecord& at = story->chars[i];
      if (at.rowLayouts && at.rowLayoutCount > depth && at.rowLayouts[depth].lastChar >= i) {
        if (flow != 1 && flow != 3) FitNested(story, *row, cell, &at.rowLayouts[depth], depth);
        const DocTableRowLayout& nested = at.rowLayouts[depth];
        height += NestedRowHeight(nested);
        fine += NestedRowHeight(nested);
        int32_t next = nested.lastChar + 1;
        if (next < end && next < story->charCount && story->chars[next].rowEnd) ++next;
        i = next;
        firstLine = true;
        afterNested = true;
        continue;
      }
      // Floating objects of the cell are placed from its column and the
      // height laid out so far.
      for (int32_t k = i; k < stop; ++k) {
        DocCharRecord& o = story->chars[k];
        if (o.kind != kDocCharObject || !DocChar_Extra(o).object) continue;
        auto* f = static_cast<DocFloatingObject*>(DocChar_Extra(o).object);
        f->inCell = 1;
        f->cellIndex = cell;
        f->rowCharIndex = row->firstChar;
        f->posY = height;
        f->posX = row->cells[cell].columnLeft.firstBoundary / kDocTwipsPerFineUnit;
      }
      DocLineRequest q;
      q.start = i;
      q.paragraphLimit = stop;
      q.paragraph = p;
      q.available = CpsProp_CellTextWidth(reader, story, row, p, cell, mergedHeight);
      q.firstLine = firstLine;
      q.cellMode = 1;
      q.section = section;
      double line[2];
      const int32_t last = CpsProp_BuildLine(reader, story, &q, line);
      if (last < 0) return last;
      story->chars[last].lineEnd = 1;
      height += line[0];
      fine += line[1];
      i = last + 1 > i ? last + 1 : i + 1;
      firstLine = false;
    }
    const bool lastOfCell = stop >= end;
    if (!opensNested && !(lastOfCell && para.spaceAfterAuto)) {
      height += para.spaceAfter / kDocTwipsPerPixel;
      fine += para.spaceAfter / kDocTwipsPerPixel;
    }
    previous = p;
  }
  if (merge != 1) {
    c.contentHeight = height;
    c.contentHeightFine = fine;
  }
  return VK_SUCCESS;
}

// Widths of a row without cell boundaries: each cell's preferred width,
// else its width range; all scaled to the table's preferred width.
void PreferredCellWidths(const DocReader* reader, const DocTap* tap, int32_t position, DocTableRowLayout* row) {
  const int32_t n = row->cellCount;
  const DocTDefTable& def = tap->defTable;
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t* tc = def.tc80 && j < def.tc80Count ? def.tc80 + 20 * j : nullptr;
    if (tc) row->cells[j].width = DocTable_PreferredWidth(reader, position, (U16(tc) >> 9) & 7,
                                                          static_cast<int16_t>(U16(tc + 2)));
  }
  for (const auto& slot : tap->cellWidth) {  // {cb, itcFirst, itcLim, ftsWidth, wWidth}
    if (slot[0] == 0) continue;
    const int32_t width = DocTable_PreferredWidth(reader, position, slot[3], static_cast<int16_t>(U16(slot + 4)));
    for (int32_t j = slot[1]; j < slot[2] && j < n; ++j) row->cells[j].width = width;
  }
  for (const auto& range : tap->cellWidths) {  // {itcFirst, itcLim, dxaCol}
    if (range[1] <= range[0]) continue;
    for (int32_t j = range[0]; j < range[1] && j < n; ++j)
      if (row->cells[j].width == 0) row->cells[j].width = static_cast<int16_t>(U16(range + 2));
  }
  const int32_t table = DocTable_PreferredWidth(reader, position, tap->tableWidth[0],
                                                static_cast<int16_t>(U16(tap->tableWidth + 1)));
  double sum = 0;
  for (int32_t j = 0; j < n; ++j) sum += row->cells[j].width;
  if (table > 0 && sum > 0)
    for (int32_t j = 0; j < n; ++j) row->cells[j].width *= table / sum;
  const double u = reader->units.unitMode == kDocFineUnitMode ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  row->preferredWidth = static_cast<int32_t>(table / u);
}

// The table's outer borders (top, left, bottom, right) and its inside lines,
// from the 8-byte borders or, without them, the 4-byte ones.
void TableBorders(const DocReader* reader, const DocTap* tap, DocTableRowLayout* row) {
  const uint8_t* wide = tap->tableBorders[0] ? tap->tableBorders + 1 : nullptr;
  const uint8_t* narrow = !wide && tap->tableBorders80[0] ? tap->tableBorders80 + 1 : nullptr;
  if (!wide && !narrow) return;
  DocBorderRecord sides[6];
  for (int s = 0; s < 6; ++s)
    CpsProp_DecodeCellBorder(reader, &sides[s], tap, wide ? wide + 8 * s : nullptr, narrow ? narrow + 4 * s : nullptr,
                             nullptr);
  static const int kOrder[4] = {0, 1, 2, 3};  // MS-DOC: top, left, bottom, right, inside H, inside V
  for (int s = 0; s < 4; ++s) row->tableBorders[s] = sides[kOrder[s]];
  for (int32_t j = 0; j < row->cellCount; ++j) {
    const int32_t boundary = row->cells[j].columnLeft.firstBoundary;
    row->cells[j].columnTop = sides[4];
    row->cells[j].columnLeft = sides[5];
    row->cells[j].columnLeft.firstBoundary = boundary;
  }
}

void SetCellSide(const DocReader* reader, const DocTap* tap, DocTableCellLayout* cell, int side, const uint8_t* brc,
                 const uint8_t* brc80) {
  CpsProp_DecodeCellBorder(reader, &cell->borders[side], tap, brc, brc80, nullptr);
  const uint8_t width = brc ? brc[4] : brc80[0], type = brc ? brc[5] : brc80[1];
  if (width < 8) cell->borders[side].points = 1;
  if (type != 0 && width != 0)
    cell->borderMask |= static_cast<uint8_t>(1 << side);
  else
    cell->borderMask &= static_cast<uint8_t>(~(1 << side));
}

// Border-range operands {cb, itcFirst, itcLim, sides, border}: each sets the
// named sides (1 top, 2 left, 4 bottom, 8 right) of the cells in its range.
void ApplyBorderRanges(const DocReader* reader, const DocTap* tap, DocTableRowLayout* row) {
  const auto apply = [&](const uint8_t* slot, const uint8_t* brc, const uint8_t* brc80) {
    for (int32_t j = slot[1]; j < slot[2] && j < row->cellCount; ++j)
      for (int s = 0; s < 4; ++s)
        if (slot[3] & (1 << s)) SetCellSide(reader, tap, &row->cells[j], s, brc, brc80);
  };
  if (tap->setBrc80[0]) apply(tap->setBrc80, nullptr, tap->setBrc80 + 4);
  for (const auto& slot : tap->cellBorders)
    if (slot[0]) apply(slot, slot + 4, nullptr);
}

// The section that holds the story's character at index, if any.
const DocSection* SectionAt(const DocReader* reader, const DocStory* story, int32_t index) {
  if (!(reader->layout && reader->layout->sections && reader->layout->sectionCount > 0)) return nullptr;
  return DocSection_FindByPosition(story->firstCp + index, reader->layout->sections, reader->layout->sectionCount);
}

}  // namespace

int32_t CpsProp_BuildTableRowLayout(DocReader* reader, DocStory* story, const DocTap* tap, const int32_t* header,
                                    int32_t first, int32_t last, int32_t rowNumber, int32_t depth, int32_t) {
  if (!reader || !story || !story->chars || !tap || first < 0 || first >= story->charCount || last < first ||
      depth < 1 || depth > 255)
    return VK_ERR_INVALID_PARAMETER;
  if (last >= story->charCount) last = story->charCount - 1;
  const DocSection* section = SectionAt(reader, story, first);
  int32_t status = CpsProp_ParseFieldCodes(story, first, last + 1, nullptr);
  if (status == VK_SUCCESS && !reader->docCoreOutput) status = CpsProp_HideDocVariableResults(story, first, last + 1);
  if (status != VK_SUCCESS) return status;
  DocCharRecord& at = story->chars[first];
  if (at.rowLayoutCount < depth) {
    auto* grown = static_cast<DocTableRowLayout*>(Alloc(sizeof(DocTableRowLayout) * depth, &status));
    if (!grown) return -1;
    if (at.rowLayouts) {
      std::memcpy(grown, at.rowLayouts, sizeof(DocTableRowLayout) * at.rowLayoutCount);
      Free(at.rowLayouts);
    } else {
      ++story->attachments;
    }
    at.rowLayouts = grown;
    at.rowLayoutCount = depth;
  }
  if (depth == 1) at.rowStart = 1;
  else at.nestedRowStart = 1;
  DocTableRowLayout& row = at.rowLayouts[depth - 1];
  DocTableRow_FreeCells(&row);  // a row laid out again starts afresh
  row = DocTableRowLayout{};
  row.firstChar = first;
  row.lastChar = last;
  row.alignment = static_cast<uint8_t>(tap->jc);
  row.leftOffset = tap->dxaLeft;
  row.maySplit = tap->fCantSplit && tap->fCantSplit90 ? 0 : 1;
  row.hPosition = tap->dxaAbs;
  row.vPosition = tap->dyaAbs;
  row.rightToLeft = tap->fBiDi ? 1 : 0;
  // Positioned tables: anchors from the position code, distances from text.
  row.vAnchor = static_cast<uint8_t>((tap->pc >> 4) & 3);
  row.hAnchor = static_cast<uint8_t>((tap->pc >> 6) & 3);
  row.fromText[0] = tap->dyaFromText;
  row.fromText[1] = tap->dxaFromText;
  row.fromText[2] = tap->dxaFromTextRight;
  row.fromText[3] = tap->dyaFromTextBottom;
  for (const auto& slot : tap->cellPaddingDefault) ApplySlot(slot, row.cellMargins);
  for (int s = 0; s < kDocCellSpacingSlots; ++s) {
    ApplySlot(tap->cellSpacingDefault[s], row.cellSpacing);
    row.spacingSlots[s] = tap->cellSpacingDefault[s][4] == 3 ? static_cast<int16_t>(U16(tap->cellSpacingDefault[s] + 5)) : 0;
  }
  // A cell-range padding's top and bottom are the whole row's (LibreOffice
  // lays the row out so); its sides go to its cells below.
  for (const auto& slot : tap->cellPadding) ApplySlot(slot, row.cellMargins, 0x05);
  if (header) {
    row.headerRow = 1;
    row.headerFirstChar = *header;
  }
  // Cells: no more than the 63 the record holds, whatever itcMac says.
  const int32_t n = CpsProp_RowCellCount(tap);
  if ((status = DocTableRow_SetCellCount(&row, n)) != VK_SUCCESS) return status;
  const double scale = section && section->horizontalScale > 0 ? section->horizontalScale : 1.0;
  const DocTDefTable& def = tap->defTable;
  const int32_t shaded = tap->shd.records ? tap->shd.cb / 10 : 0;
  for (int32_t j = 0; j < n; ++j) {
    DocTableCellLayout& cell = row.cells[j];
    const uint8_t* tc = def.tc80 && j < def.tc80Count ? def.tc80 + 20 * j : nullptr;
    cell.flags = tc ? U16(tc) : 0;
    cell.drawnWidth = 0;
    // Each text-flow range {itcFirst, itcLim, flow} turns its cells (the
    // last one naming a cell wins); the East Asian vertical flows turn Latin
    // text as their plain forms do.
    for (const uint8_t* range : tap->textFlows) {
      if (!(j >= range[0] && j < range[1])) continue;
      static const uint16_t kPlain[8] = {0, 1, 2, 3, 0, 1, 6, 7};
      cell.flags = static_cast<uint16_t>((cell.flags & ~(7u << 2)) | (kPlain[range[2] & 7] << 2));
    }
    const int32_t hm = cell.flags & 3;
    cell.horizontalMerge = hm == 0 ? 0 : (hm & 2) ? 2 : 1;
    if (j < shaded) CellShading(tap->shd.records + 10 * j, &cell);
    if (def.rgdxaCenter && j < def.itcMac) {
      row.cells[j].columnLeft.firstBoundary = def.rgdxaCenter[j];
      cell.width = (def.rgdxaCenter[j + 1] - def.rgdxaCenter[j]) * scale;
    }
    if (tc) {
      static const int kSide[4] = {4, 8, 12, 16};  // top, left, bottom, right
      for (int s = 0; s < 4; ++s) {
        const uint8_t* brc = tc + kSide[s];
        if (brc[1] == 0 || brc[0] == 0) continue;
        CpsProp_DecodeCellBorder(reader, &cell.borders[s], tap, nullptr, brc, nullptr);
        if (brc[0] < 8) cell.borders[s].points = 1;
        cell.borderMask |= static_cast<uint8_t>(1 << s);
      }
    }
  }
  const int32_t position = story->firstCp + first;
  if (!(def.rgdxaCenter && def.itcMac > 0)) PreferredCellWidths(reader, tap, position, &row);
  TableBorders(reader, tap, &row);
  ApplyBorderRanges(reader, tap, &row);
  for (const auto& slot : tap->cellPadding) ApplyCellSides(slot, &row);
  for (int32_t j = 0; j < n; ++j) {
    DocTableCellLayout& cell = row.cells[j];
    if (cell.horizontalMerge == 1)
      for (int32_t k = j + 1; k < n && row.cells[k].horizontalMerge == 2; ++k) cell.width += row.cells[k].width;
    cell.textWidth = cell.width - (DocTableCell_SideMargin(row, cell, 0) + DocTableCell_SideMargin(row, cell, 2));
  }
  if (def.rgdxaCenter && def.itcMac > 0) row.rowWidth = def.rgdxaCenter[def.itcMac] - def.rgdxaCenter[0];
  row.specifiedHeight = row.specifiedHeight2 = tap->dyaRowHeight / kDocTwipsPerPixel;
  // Cells, between their cell marks.
  int32_t ends[64];
  // Nested cells end at their inner cell marks.
  CpsProp_CollectCellEnds(story, first, last + 1, ends, depth > 1 ? kDocCharInnerCellEnd : kDocCharCellMark, depth);
  // Turned text in a row of automatic height runs along the height the
  // row's other cells give it: those cells are laid out first.
  const bool automatic = row.specifiedHeight == 0;
  bool turnedLater = false;
  int32_t cellFirst = first;
  for (int32_t j = 0, e = 0; j < n && e < 64 && ends[e] > 0; ++j) {
    int32_t span = j;
    if (row.cells[j].horizontalMerge == 1)
      while (span + 1 < n && row.cells[span + 1].horizontalMerge == 2) ++span;
    const int32_t endIndex = e + (span - j) < 63 ? e + (span - j) : 63;
    const int32_t cellEnd = ends[endIndex] > cellFirst ? ends[endIndex] : cellFirst;
    if (automatic && TurnedAlone(row.cells[j].flags)) {
      row.cells[j].firstChar = cellFirst;
      row.cells[j].endChar = cellEnd;
      turnedLater = true;
    } else if ((status = LayoutCell(reader, story, &row, j, cellFirst, cellEnd, section, depth)) != VK_SUCCESS) {
      return status;
    }
    cellFirst = cellEnd;
    e = endIndex + 1;
    j = span;
  }
  status = CpsProp_RowHeights(reader, story, first, rowNumber < 1 ? 1 : rowNumber, depth);
  if (status != VK_SUCCESS || !turnedLater) return status;
  DocTableRowLayout& laid = story->chars[first].rowLayouts[depth - 1];
  const double margins = static_cast<double>(laid.cellMargins[1]) + laid.cellMargins[3] + laid.cellSpacing[1] +
                         laid.cellSpacing[3];
  const double length = laid.computedHeight * kDocTwipsPerPixel - margins;
  // Rows whose other cells hold nothing keep the turned text's own width.
  bool held = false;
  for (int32_t j = 0; j < n; ++j)
    if (!TurnedAlone(laid.cells[j].flags) && laid.cells[j].laidOut && laid.cells[j].contentHeight > 0) held = true;
  for (int32_t j = 0; j < n; ++j) {
    DocTableCellLayout& cell = laid.cells[j];
    if (!TurnedAlone(cell.flags)) continue;
    cell.turnedLength = held && std::isfinite(length) && length > 0 ? length : 0;
    if ((status = LayoutCell(reader, story, &laid, j, cell.firstChar, cell.endChar, section, depth)) != VK_SUCCESS)
      return status;
  }
  return VK_SUCCESS;
}

int32_t CpsProp_LayOutTurnedMerges(DocReader* reader, DocStory* story, int32_t first, const DocSection* section,
                                   int32_t depth) {
  if (!reader || !story || !story->chars || first < 0 || first >= story->charCount || depth < 1 || depth > 255)
    return VK_ERR_INVALID_PARAMETER;
  DocCharRecord& at = story->chars[first];
  if (!at.rowLayouts || at.rowLayoutCount < depth || !at.rowLayouts[depth - 1].verticalMergedText) return VK_SUCCESS;
  if (!section) section = SectionAt(reader, story, first);
  DocTableRowLayout& row = at.rowLayouts[depth - 1];
  for (int32_t j = 0; j < DocTableRow_CellCount(&row); ++j) {
    DocTableCellLayout& c = row.cells[j];
    const int32_t flow = (c.flags >> 2) & 7;
    if (c.laidOut || (flow != 1 && flow != 3) || ((c.flags >> 5) & 3) != 3) continue;
    if (!(std::isfinite(c.mergedHeight) && c.mergedHeight > 0) || c.firstChar < first || c.endChar < c.firstChar)
      continue;
    const int32_t status = LayoutCell(reader, story, &row, j, c.firstChar, c.endChar, section, depth, c.mergedHeight);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int32_t CpsProp_AddTableExclusion(DocReader* reader, const DocSection* section, const DocStory* story, int32_t index,
                                  double tableWidth, double tableHeight, double xBase, double shift) {
  if (!reader || !section || !story || !story->chars || index < 0 || index >= story->charCount)
    return VK_ERR_INVALID_PARAMETER;
  const DocCharRecord& at = story->chars[index];
  if (!at.rowLayouts || at.rowLayoutCount < 1) return VK_ERR_INVALID_PARAMETER;
  const DocTableRowLayout& row = at.rowLayouts[0];
  // The exclusions convert twips with the fine divisor whatever the unit mode.
  DocPageContext units{};
  units.unitMode = kDocFineUnitMode;
  units.fineDivisor = kDocTwipsPerFineUnit;
  units.twipsPerPixel = kDocTwipsPerPixel;
  double x = 0, y = 0;
  DocTable_RowOrigin(&units, section, &row, &x, &y, 0);
  x += xBase;
  const double fine = kDocTwipsPerFineUnit, px = kDocTwipsPerPixel;
  const double top = row.fromText[0], left = row.fromText[1], right = row.fromText[2], bottom = row.fromText[3];
  const double shifted = x - section->leftMargin / fine;
  DocExclusion area{};
  area.left = shifted - left / fine;
  area.leftPixels = shifted * fine / px - left / px;
  area.top = area.top2 = y - top / px - (row.vAnchor == 1 ? shift : 0);
  area.width = (left + right) / fine + tableWidth;
  area.widthPixels = (left + right) / px + tableWidth * fine / px;
  area.height = area.height2 = top / px + bottom / px + tableHeight;
  area.anchor = index;
  return CpsProp_AppendExclusion(reader, &area);
}
