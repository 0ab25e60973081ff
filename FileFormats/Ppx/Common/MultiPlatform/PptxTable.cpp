// Slide tables drawn row by row through a GraphicsTable: cell fills on the
// engine, cell text through the text layout, borders by each GraphicsCell
// when it closes. Counts come from the file, so every loop is bounded by
// the grid and the rows that are there.
#include "PptxTable.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DrawObjects.h"
#include "GraphicsTable.h"
#include "PptxText.h"
#include "PptxTextStyles.h"
#include "Pptx.h"
#include "PptxView.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

#include "PptxBuiltInTableStyles.inc"

// Stands for "no line": with dash style 5 a side is left out of the cell's border block and takes
// no width off the fill.
constexpr PptxLine kNoBorder{5, 0, 0, 0};

// The node type is tested first, so a null node, text or a comment is no match. The namespace
// prefix and the case of the name are ignored.
bool NameIs(pugi::xml_node node, const char* name) {
  return node.type() == pugi::node_element && Pptx_EqualsNoCase(Xml_LocalName(node.name()), name);
}

// The first child of that local name, then its siblings while they keep it.
pugi::xml_node FirstNamed(pugi::xml_node parent, const char* name) { return Xml_ChildByLocalName(parent, name); }

// Text, comments and other non-element nodes between elements are skipped. A null node gives a
// null node back, so callers can chain calls without testing.
pugi::xml_node NextElement(pugi::xml_node node) {
  pugi::xml_node next = node.next_sibling();
  while (next && next.type() != pugi::node_element) next = next.next_sibling();
  return next;
}

// Stops at the first element of another name instead of searching past it. Grid columns and rows
// are therefore counted and later walked over the same unbroken run, which keeps the counts and
// the walk in step.
pugi::xml_node NextNamed(pugi::xml_node node, const char* name) {
  const pugi::xml_node next = NextElement(node);
  return NameIs(next, name) ? next : pugi::xml_node();
}

int64_t Int64Attribute(pugi::xml_node element, const char* name, int64_t fallback) {
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, name);
  if (!a) return fallback;
  // strtoll reports overflow through errno but does not clear it, so an old ERANGE would make a
  // good value look out of range.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(a.value(), &end, 10);
  // No digits or a value outside 64 bits gives the fallback. Digits followed by other text still
  // count, so "12abc" reads as 12.
  if (end == a.value() || errno == ERANGE) return fallback;
  return v;
}

// The attribute name must match exactly here, case included. The bound of 1e15 keeps the later
// cast to int64_t in range.
double DoubleAttribute(pugi::xml_node element, const char* name, double fallback) {
  const pugi::xml_attribute a = element.attribute(name);
  if (!a) return fallback;
  const double v = std::strtod(a.value(), nullptr);
  return std::isfinite(v) && std::fabs(v) < 1e15 ? v : fallback;
}

// tblPr can only be the table's first element: a table of many rows and no
// tblPr is not searched row by row for every cell.
pugi::xml_node TableProperties(pugi::xml_node tbl) {
  pugi::xml_node first = tbl.first_child();
  while (first && first.type() != pugi::node_element) first = first.next_sibling();
  return NameIs(first, "tblPr") ? first : pugi::xml_node();
}

// An inch is 914400 EMU, so at 96 dpi one pixel is 9525 EMU and 914400 EMU become 96 pixels.
double EmuToPixels(double emu, int32_t dpi) { return emu * dpi / 914400.0; }

// Margins and lengths are whole EMU before they become pixels.
double WholeEmuToPixels(double emu, int32_t dpi) {
  return EmuToPixels(static_cast<double>(static_cast<int64_t>(emu)), dpi);
}

PptxLine ChildLine(PptxView* view, pugi::xml_node element) {
  return element ? PptxView_ReadChildLine(view, element) : kNoBorder;
}

// Without a solidFill the target keeps what it had, so a style part that sets no fill lets the
// fill of an earlier part show.
void ReadStyleFill(PptxView* view, pugi::xml_node tcStyle, PptxFill* fill) {
  const pugi::xml_node solid = Xml_ChildByLocalName(Xml_ChildByLocalName(tcStyle, "fill"), "solidFill");
  if (solid) PptxView_ReadSolidFill(view, solid, pugi::xml_node(), fill);
}

// Clears just what styles decide. Position, margins, text layout and the merge flag stay, because
// the caller has already set the rectangle when the style is read.
void ResetRecord(TableCellRecord* record) {
  record->topBorder = record->leftBorder = record->bottomBorder = record->rightBorder = kNoBorder;
  std::memset(&record->fill, 0, sizeof record->fill);
  record->fill.kind = kPptxFillNone;
  record->textColor = 0;
  record->bold = 0;
}

int32_t Truncate(double v) {
  // Written as a negated range test so that NaN fails it too. NaN and values outside int32_t
  // become 0 instead of reaching a cast that would be undefined.
  if (!(v > INT_MIN && v < INT_MAX)) return 0;
  return static_cast<int32_t>(v);
}

void TextRect(const PptxView* view, const TableCellRecord* r, double* left, double* top, double* right,
              double* bottom) {
  // With the default side margin of 91440 EMU at 96 dpi, a cell from 0 to 100 pixels leaves its
  // text the span from 9.6 to 90.4.
  const int32_t dpi = view->xResolution;
  *left = r->left + WholeEmuToPixels(r->marL, dpi);
  *right = r->right - WholeEmuToPixels(r->marR, dpi);
  *top = r->top + WholeEmuToPixels(r->marT, dpi);
  *bottom = r->bottom - WholeEmuToPixels(r->marB, dpi);
}

// Fill, then the text lines clipped to the cell; the layout is freed.
// The text goes through the row's cell when there is one, so the document
// core knows it for the cell's.
int DrawCellContent(PptxView* view, vkdrw::Engine* engine, TableCellRecord* r, GraphicsCell* cell) {
  // The fill goes first because the text is painted over it. It has its own test for cells without
  // a fill.
  PptxView_FillTableCell(view, engine, r, r->left, r->top, r->right, r->bottom);
  double left, top, right, bottom;
  TextRect(view, r, &left, &top, &right, &bottom);
  r->text.drawThroughTarget = cell ? 1 : 0;
  r->text.textTarget = cell;
  if (r->text.lineCount > 0) {
    // The clip is the whole cell and not the text rectangle, so text may run into the margins but
    // not into neighbouring cells. It has to be reset below or it would cut whatever is drawn
    // next.
    DrawObjs_SetClipRect(engine, r->left, r->top, r->right, r->bottom);
    // Line numbers passed to the text layout start at 1, while the line array itself is indexed
    // from 0.
    for (int32_t line = 1; line <= r->text.lineCount; ++line)
      PptxView_DrawTextLine(view, engine, &r->text, line, nullptr, left, top, right, bottom);
    DrawObjs_ResetClipAlt(engine);
  }
  PptxView_FreeTextLines(&r->text);
  // Zeroing drops the freed pointer. The row and slot clean-up later calls the free function on
  // the same record again and must find nothing there.
  std::memset(&r->text, 0, sizeof r->text);
  return VK_SUCCESS;
}

// Also returns the state to 0, so the column counts as unmerged afterwards.
void FreeSlot(VMergeSlot* slot) {
  PptxView_FreeTextLines(&slot->cell.text);
  std::memset(slot, 0, sizeof *slot);
}

// Merges still open when the table ends (a rowSpan past the last row) are
// drawn down to the table's bottom and freed.
void CloseOpenMerges(PptxView* view, vkdrw::Engine* engine, VMergeSlot* slots, double tableBottom) {
  for (int32_t j = 0; j < kPptxMergeSlots; ++j) {
    VMergeSlot* slot = &slots[j];
    // States 1 and 2 are merges whose content has not been drawn yet, since that waits for the
    // closing row.
    if (slot->state == 1 || slot->state == 2) {
      if (tableBottom > slot->cell.bottom) slot->cell.bottom = tableBottom;
      // There is no closing row here and so no graphics cell to draw through: the text goes out
      // with a null target.
      DrawCellContent(view, engine, &slot->cell, nullptr);
    }
    FreeSlot(slot);
  }
}

// The order is the precedence, as each part is applied over the ones before it. Bands come first,
// then header and total rows, then first and last columns, then corners, so a corner wins over its
// row and column.
const char* const kBandOrder[] = {"band1H", "band2H", "band1V", "band2V", "firstRow", "lastRow",
                                  "firstCol", "lastCol", "neCell", "nwCell", "seCell", "swCell"};
// Runs parallel to kBandOrder: entry k is the bit that switches on the part named at k. A change
// to one array needs the same change in the other.
const int32_t kBandBits[] = {kTablePartBand1H,   kTablePartBand2H,  kTablePartBand1V,  kTablePartBand2V,
                             kTablePartFirstRow, kTablePartLastRow, kTablePartFirstCol, kTablePartLastCol,
                             kTablePartNeCell,   kTablePartNwCell,  kTablePartSeCell,  kTablePartSwCell};

}  // namespace

double PptxView_TableRowScale(double heightPixels, int32_t dpi) {
  if (dpi <= 0) return 1.0;
  // At 96 dpi the limit is 48 pixels, and a row up to that gets 1 + 0.02 x (150 / 96 - 1) =
  // 1.01125. At 150 dpi the factor is exactly 1, and above that it falls slightly below 1.
  if (heightPixels <= static_cast<int32_t>(dpi * 36 / 72.0 + 0.5)) return 1.0 + 0.02 * (150.0 / dpi - 1.0);
  return 1.0;
}

double PptxView_CellTextHeight(const TextBodyLayout* layout) {
  if (!layout || !layout->lines || layout->lineCount <= 0) return 0;
  const TextLine* lines = static_cast<const TextLine*>(layout->lines);
  double height = 0;
  for (int32_t i = 0; i < layout->lineCount; ++i) {
    const TextLine& l = lines[i];
    height += l.height * l.spacingFactor;
    if (l.paragraphEnd) height += l.spaceAfter;
    // Space before is left out for the first line of the cell and for lines that continue a
    // paragraph. Two one-line paragraphs of height 24 with 6 after the first and 4 before the
    // second need 24 + 6 + 4 + 24 = 58, plus any space after the second.
    if (i > 0 && !l.continuation) height += l.spaceBefore;
  }
  // A sum that is NaN, infinite or negative counts as no text, so it cannot stretch the row.
  return std::isfinite(height) && height > 0 ? height : 0;
}

uint32_t PptxView_SchemeColorOf(PptxView* view, pugi::xml_node element) {
  const pugi::xml_node scheme = Xml_ChildByLocalName(element, "schemeClr");
  return scheme ? PptxView_SchemeColor(view, scheme, pugi::xml_node()) : 0xFF000000u;
}

// A missing attribute and a false one both leave the bit clear, and a table without tblPr gets no
// special rows, columns or bands.
int32_t PptxView_TableLookFlags(pugi::xml_node tblPr) {
  if (!tblPr) return 0;
  struct Flag {
    const char* name;
    int32_t bit;
  } const flags[] = {{"firstRow", kTableLookFirstRow}, {"bandRow", kTableLookBandRow},
                     {"lastRow", kTableLookLastRow},   {"firstCol", kTableLookFirstCol},
                     {"bandCol", kTableLookBandCol},   {"lastCol", kTableLookLastCol}};
  int32_t bits = 0;
  for (const Flag& f : flags) {
    const pugi::xml_attribute a = Xml_AttributeNoCase(tblPr, f.name);
    if (a && Pptx_IsTrue(a.value())) bits |= f.bit;
  }
  return bits;
}

// Works on indexes and look flags alone. In a table of one row the same cell can be in both the
// first and the last row. Which part wins is settled later by the order in which they are applied.
int32_t PptxView_TableStyleParts(pugi::xml_node, int32_t i, int32_t j, int32_t R, int32_t C, int32_t L) {
  int32_t parts = kTablePartWhole;
  const bool firstRow = L & kTableLookFirstRow, lastRow = L & kTableLookLastRow;
  const bool firstCol = L & kTableLookFirstCol, lastCol = L & kTableLookLastCol;
  if (i == 0 && firstRow) parts |= kTablePartFirstRow;
  if (i == R - 1 && lastRow) parts |= kTablePartLastRow;
  if (j == 0 && firstCol) parts |= kTablePartFirstCol;
  if (j == C - 1 && lastCol) parts |= kTablePartLastCol;
  if (L & kTableLookBandCol) {
    const bool odd = j % 2 != 0;
    // With a first column switched on, banding starts beside it: column 1 is band1V and column 2
    // is band2V. Without it, column 0 is band1V.
    parts |= (firstCol ? odd : !odd) ? kTablePartBand1V : kTablePartBand2V;
  }
  if (L & kTableLookBandRow) {
    const bool odd = i % 2 != 0;
    // The same shift for rows. With a header row, row 0 also gets the band2H bit, but firstRow is
    // applied after the bands and overrides what it sets itself.
    parts |= (firstRow ? odd : !odd) ? kTablePartBand1H : kTablePartBand2H;
  }
  // A corner needs both of its look flags: a header row without a first column has no north-west
  // corner.
  if (i == 0) {
    if (j == C - 1 && firstRow && lastCol) parts |= kTablePartNeCell;
    if (j == 0 && firstRow && firstCol) parts |= kTablePartNwCell;
  }
  if (i == R - 1) {
    if (j == 0 && lastRow && firstCol) parts |= kTablePartSwCell;
    if (j == C - 1 && lastRow && lastCol) parts |= kTablePartSeCell;
  }
  return parts;
}

pugi::xml_node PptxView_FindTableStyle(pugi::xml_node list, const char* id) {
  if (!id) return pugi::xml_node();
  // Siblings are compared by styleId alone, and the first match is taken. A null list has no
  // children, so the loop ends at once.
  for (pugi::xml_node style = Xml_ChildByLocalName(list, "tblStyle"); style; style = style.next_sibling()) {
    if (Pptx_EqualsNoCaseSafe(Xml_AttributeNoCase(style, "styleId").value(), id)) return style;
  }
  return pugi::xml_node();
}

pugi::xml_node PptxView_BuiltInTableStyles() {
  // Parsed once for the process and released when the plug-in is unloaded;
  // the document is only read afterwards, so concurrent page loads share it.
  struct BuiltIn {
    pugi::xml_document document;
    BuiltIn() {
      // If the text fails to parse, the document is emptied, the root below is a null node and
      // every lookup in it finds nothing.
      if (!document.load_string(kPptxBuiltInTableStyles)) document.reset();
    }
  };
  // C++ initialises a function-local static once even when several threads arrive together, so the
  // parse needs no lock.
  static const BuiltIn builtIn;
  return builtIn.document.first_child();
}

pugi::xml_node PptxView_TableStyleOf(PptxView* view, pugi::xml_node table) {
  const pugi::xml_node id = Xml_ChildByLocalName(TableProperties(table), "tableStyleId");
  if (!id) return pugi::xml_node();
  const char* text = id.text().get();
  pugi::xml_node style;
  const PptxPresentation* p = view ? view->presentation : nullptr;
  if (p && p->tableStylesDocument)
    style = PptxView_FindTableStyle(Xml_ChildByLocalName(*p->tableStylesDocument, "tblStyleLst"), text);
  // Reached when the package has no styles part or no style of that id, so a package style takes
  // precedence over a built-in one with the same id.
  if (!style) style = PptxView_FindTableStyle(PptxView_BuiltInTableStyles(), text);
  return style;
}

void PptxView_ApplyTableStylePart(PptxView* view, pugi::xml_node part, TableCellRecord* record) {
  if (!part || !record) return;
  const pugi::xml_node text = Xml_ChildByLocalName(part, "tcTxStyle");
  const pugi::xml_node style = Xml_ChildByLocalName(part, "tcStyle");
  const pugi::xml_node borders = Xml_ChildByLocalName(style, "tcBdr");
  struct Side {
    const char* name;
    PptxLine* line;
  } const sides[] = {{"left", &record->leftBorder},
                     {"right", &record->rightBorder},
                     {"top", &record->topBorder},
                     {"bottom", &record->bottomBorder}};
  for (const Side& side : sides) {
    const pugi::xml_node element = Xml_ChildByLocalName(borders, side.name);
    // A side the part does not mention keeps the line from the parts applied earlier.
    if (element) *side.line = ChildLine(view, element);
  }
  record->textColor = PptxView_SchemeColorOf(view, text);
  // Only the exact value "on" gives bold. A part that has a tcTxStyle without it turns bold off
  // again, while a part with no tcTxStyle leaves the flag alone.
  if (text) record->bold = std::strcmp(Xml_AttributeNoCase(text, "b").value(), "on") == 0 ? 1 : 0;
  ReadStyleFill(view, style, &record->fill);
}

// Builds the look in layers, each over the last: cleared record, whole-table part, the parts
// chosen by the look flags, then the cell's own tcPr. Changing this order changes which setting
// wins.
void PptxView_ReadCellStyle(PptxView* view, pugi::xml_node style, pugi::xml_node tc, int32_t parts,
                            TableCellRecord* record, int32_t position) {
  if (!record) return;
  ResetRecord(record);
  if (style) {
    const pugi::xml_node whole = Xml_ChildByLocalName(style, "wholeTbl");
    if ((parts & kTablePartWhole) && whole) {
      const pugi::xml_node tcStyle = Xml_ChildByLocalName(whole, "tcStyle");
      const pugi::xml_node b = Xml_ChildByLocalName(tcStyle, "tcBdr");
      // Edges on the table's outside take the outer line and the others the inner one. The top
      // left cell of a larger table gets "left" and "top", with "insideV" on its right and
      // "insideH" below. A line missing from the style becomes no border.
      auto side = [&](int32_t bit, const char* outer) {
        return ChildLine(view, Xml_ChildByLocalName(b, (position & bit) ? outer
                                                        : (bit == kTableCellFirstCol || bit == kTableCellLastCol)
                                                            ? "insideV"
                                                            : "insideH"));
      };
      record->leftBorder = side(kTableCellFirstCol, "left");
      record->rightBorder = side(kTableCellLastCol, "right");
      record->topBorder = side(kTableCellFirstRow, "top");
      record->bottomBorder = side(kTableCellLastRow, "bottom");
      ReadStyleFill(view, tcStyle, &record->fill);
    }
    for (size_t k = 0; k < sizeof kBandBits / sizeof kBandBits[0]; ++k) {
      if (!(parts & kBandBits[k])) continue;
      const pugi::xml_node part = Xml_ChildByLocalName(style, kBandOrder[k]);
      if (part) PptxView_ApplyTableStylePart(view, part, record);
    }
  }
  // The cell's own properties win over the style (and apply without one).
  const pugi::xml_node tcPr = Xml_ChildByLocalName(tc, "tcPr");
  struct Own {
    const char* name;
    PptxLine* line;
  } const own[] = {{"lnL", &record->leftBorder},
                   {"lnT", &record->topBorder},
                   {"lnR", &record->rightBorder},
                   {"lnB", &record->bottomBorder}};
  for (const Own& o : own) {
    const pugi::xml_node element = Xml_ChildByLocalName(tcPr, o.name);
    if (element) *o.line = PptxView_ReadBorderLine(view, element);
  }
  if (const pugi::xml_node solid = Xml_ChildByLocalName(tcPr, "solidFill"))
    PptxView_ReadSolidFill(view, solid, pugi::xml_node(), &record->fill);
  // Tested after solidFill, so noFill wins if both are present, and it also removes a fill that
  // came from the style.
  if (Xml_ChildByLocalName(tcPr, "noFill")) record->fill.kind = kPptxFillNone;
}

// Fills the record and lays out the text without painting the cell. The caller must have set the
// record's rectangle, and afterwards may find its bottom moved down. The slot is the merge state
// of this column, or null for columns beyond the slots.
int PptxView_ReadTableCell(PptxView* view, vkdrw::Engine* engine, TableCellRecord* record, pugi::xml_node table,
                           pugi::xml_node tc, int32_t parts, VMergeSlot* slot, int32_t position) {
  if (!view || !record) return VK_SUCCESS;
  const pugi::xml_node tcPr = Xml_ChildByLocalName(tc, "tcPr");
  const pugi::xml_node style = PptxView_TableStyleOf(view, table);
  PptxView_ReadCellStyle(view, style, tc, parts, record, position);
  // The defaults are a tenth of an inch at the sides and a twentieth above and below: 9.6 and 4.8
  // pixels at 96 dpi.
  record->marL = DoubleAttribute(tcPr, "marL", 91440);
  record->marR = DoubleAttribute(tcPr, "marR", 91440);
  record->marT = DoubleAttribute(tcPr, "marT", 45720);
  record->marB = DoubleAttribute(tcPr, "marB", 45720);
  double left, top, right, bottom;
  TextRect(view, record, &left, &top, &right, &bottom);
  // Kept because the height check below may lower the bottom, which must be undone for a cell that
  // starts a vertical merge.
  const double bottomBefore = record->bottom;
  const int32_t savedTableText = view->tableText;
  // The view is shared with all other text drawing, so the flag is set just around the layout call
  // and put back afterwards.
  view->tableText = 1;
  std::memset(&record->text, 0, sizeof record->text);
  record->textHeight = 0;
  const pugi::xml_node body = Xml_ChildByLocalName(tc, "txBody");
  if (body) {
    const int status = PptxView_DrawTextBody(view, engine, tc, body, 1, &record->text, left, top, right, bottom,
                                             nullptr, style ? record : nullptr);
    // A failed layout is released and the cell goes on as an empty one, so one bad text body does
    // not stop the table.
    if (status < 0) {
      PptxView_FreeTextLines(&record->text);
      std::memset(&record->text, 0, sizeof record->text);
    }
  }
  view->tableText = savedTableText;
  record->textHeight = PptxView_CellTextHeight(&record->text);
  // Rows grow to the text: top margin, text height, bottom margin.
  const int32_t dpi = view->xResolution;
  const double marT = WholeEmuToPixels(record->marT, dpi), marB = WholeEmuToPixels(record->marB, dpi);
  // Only the text height is cut to whole pixels. A 40 pixel cell with text of 50.7 and margins of
  // 4.8 becomes 50 + 4.8 + 4.8 = 59.6 high.
  if (marT + record->textHeight + marB > record->bottom - record->top)
    record->bottom = record->top + Truncate(record->textHeight) + marT + marB;
  if (const pugi::xml_attribute anchor = Xml_AttributeNoCase(tcPr, "anchor")) {
    const char* a = anchor.value();
    record->textAnchor = std::strcmp(a, "b") == 0 ? 2 : std::strcmp(a, "ctr") == 0 ? 1 : 0;
    record->text.anchor = record->textAnchor;
  }
  if (slot) {
    const pugi::xml_attribute rowSpan = tc.attribute("rowSpan");
    const pugi::xml_attribute vMerge = tc.attribute("vMerge");
    const int64_t span = rowSpan ? Int64Attribute(tc, "rowSpan", 1) : 1;
    if (span > 1) {
      // A new merge over a column whose earlier one never ended drops the old text.
      if (slot->state == 1 || slot->state == 2) FreeSlot(slot);
      // Counts the rows still to come. A rowSpan of 3 stores 2: the next vMerge cell makes it
      // state 2 with 1 left, and the one after that state 3, the closing row.
      slot->remaining = span - 1 > INT_MAX ? INT_MAX : static_cast<int32_t>(span - 1);
      slot->state = 1;
      // The text may spread over all merged rows, so it must not stretch the first one.
      record->bottom = bottomBefore;
      // A plain struct copy, so record and slot now point to the same text lines.
      // PptxView_DrawTableCell settles which of them keeps the lines.
      slot->cell = *record;
    } else if (vMerge && Pptx_IsTrue(vMerge.value()) && (slot->state == 1 || slot->state == 2)) {
      // A vMerge cell with no open merge in its column does not get here and is drawn as an
      // ordinary cell.
      slot->state = slot->remaining <= 1 ? 3 : 2;
      --slot->remaining;
    }
  }
  return VK_SUCCESS;
}

int PptxView_FillTableCell(PptxView*, vkdrw::Engine* engine, const TableCellRecord* r, double left, double top,
                           double right, double bottom) {
  if (!r || r->fill.kind == kPptxFillNone) return VK_SUCCESS;
  auto half = [](const PptxLine& line) { return line.dashStyle == 5 ? 0.0 : std::ceil(line.width / 2.0); };
  const double x0 = Truncate(left + 0.5) + half(r->leftBorder);
  const double x1 = Truncate(right + 0.5) - half(r->rightBorder);
  const double y0 = Truncate(top + 0.5) + half(r->topBorder);
  const double y1 = Truncate(bottom + 0.5) - half(r->bottomBorder);
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, r->fill.color, r->fill.kind, r->fill.patternIndex, &brush);
  if (!brush) return VK_SUCCESS;
  const int status = DrawObjs_Rectangle(engine, nullptr, brush, x0, y0, x1 - x0, y1 - y0);
  DrawObjs_DisposeObject(engine, brush);
  return status;
}

void PptxView_CellBordersToGraphicsCell(const TableCellRecord* r, GraphicsCellProperties* block,
                                        const VMergeSlot* slot) {
  if (!r || !block) return;
  const int32_t state = slot ? slot->state : 0;
  // Inner edges of a vertical merge are skipped: the starting row has no bottom line, middle rows
  // have neither top nor bottom, the closing row has no top. Together the rows outline one tall
  // cell. Sides left out keep the zeros the caller put in the block.
  struct Side {
    const PptxLine* line;
    int32_t index;
    bool skip;
  } const sides[] = {{&r->topBorder, kCellBorderTop, state == 2 || state == 3},
                     {&r->bottomBorder, kCellBorderBottom, state == 1 || state == 2},
                     {&r->leftBorder, kCellBorderLeft, false},
                     {&r->rightBorder, kCellBorderRight, false}};
  for (const Side& side : sides) {
    if (side.line->dashStyle == 5 || side.skip) continue;
    GraphicsCellBorder& b = block->borders[side.index];
    b.present = 1;
    b.dashStyle = side.line->dashStyle;
    b.width = side.line->width;
    // Only the low 24 bits are handed on, so the alpha byte of a value such as 0xFF000000 is
    // dropped.
    b.color = side.line->color & 0x00FFFFFFu;
  }
}

int PptxView_DrawTableCell(PptxView* view, vkdrw::Engine* engine, GraphicsRow* row, TableCellRecord* record,
                           VMergeSlot* slot, int32_t column, double rowHeight) {
  if (!view || !record) return VK_SUCCESS;
  GraphicsCell* cell = row ? row->GetCell(column) : nullptr;
  if (cell) cell->Open();
  // The row height is final by now, so cells read before a later neighbour made the row taller
  // also reach its bottom.
  record->bottom = record->top + rowHeight;
  const int32_t state = slot ? slot->state : 0;
  // Merged content waits for the closing row, because the full height is not known before. States
  // 1 and 2 therefore draw nothing here but still pass on their side borders.
  if (state == 3) {
    slot->cell.bottom = record->bottom;
    DrawCellContent(view, engine, &slot->cell, cell);
  } else if (state == 0) {
    DrawCellContent(view, engine, record, cell);
  }
  GraphicsCellProperties block;
  std::memset(&block, 0, sizeof block);
  PptxView_CellBordersToGraphicsCell(record, &block, slot);
  // The row that starts a merge hands its layout to the slot.
  const bool kept = state == 1 && record->text.lines && record->text.lines == slot->cell.text.lines;
  if (!kept) PptxView_FreeTextLines(&record->text);
  std::memset(&record->text, 0, sizeof record->text);
  block.x = Truncate(record->left + 0.5);
  block.y = Truncate(record->top + 0.5);
  block.width = Truncate(std::fabs(record->right - record->left) + 0.5);
  block.height = state == 1 ? slot->cell.bottom - slot->cell.top : rowHeight;
  // Must come after the borders and height above, which still depend on the merge state. The
  // slot's text was already freed when its content was drawn.
  if (state == 3) std::memset(slot, 0, sizeof *slot);
  if (cell) {
    // Properties have to be set before Close, as closing the cell is what draws its borders.
    cell->SetProperties(&block);
    cell->Close();
  }
  return VK_SUCCESS;
}

int PptxView_DrawTable(PptxView* view, vkdrw::Engine* engine, pugi::xml_node table, pugi::xml_node frame) {
  if (!view || !engine) return VK_SUCCESS;
  const int32_t savedPlaceholder = view->placeholderFlag;
  view->placeholderFlag = 0;
  // Puts the flag back on every way out, including the returns on failed allocations.
  struct Restore {
    PptxView* view;
    int32_t flag;
    ~Restore() { view->placeholderFlag = flag; }
  } restore{view, savedPlaceholder};
  // One slot per column for the first 64 columns, kept across rows because a merge outlives the
  // row that starts it.
  VMergeSlot* slots = static_cast<VMergeSlot*>(V_LocalAllocInit(kPptxMergeSlots, sizeof(VMergeSlot), VK_SRC));
  if (!slots) return VK_ERR_NO_MEMORY;
  // Frees the layouts still held by open merges when the function leaves early. After a normal end
  // the slots are already empty.
  struct SlotRelease {
    VMergeSlot* slots;
    ~SlotRelease() {
      for (int32_t j = 0; j < kPptxMergeSlots; ++j) PptxView_FreeTextLines(&slots[j].cell.text);
      V_LocalFree(slots, VK_SRC);
    }
  } slotRelease{slots};
  const int32_t dpiX = view->xResolution, dpiY = view->yResolution;
  // Handles a run of neighbouring tbl elements, each starting from the same frame position.
  for (pugi::xml_node tbl = table; NameIs(tbl, "tbl"); tbl = NextElement(tbl)) {
    std::memset(slots, 0, sizeof(VMergeSlot) * kPptxMergeSlots);
    const pugi::xml_node tblPr = TableProperties(tbl);
    const int32_t look = PptxView_TableLookFlags(tblPr);
    const pugi::xml_attribute rtlAttribute = Xml_AttributeNoCase(tblPr, "rtl");
    const bool rtl = rtlAttribute && Pptx_IsTrue(rtlAttribute.value());
    const pugi::xml_node xfrm = Xml_ChildByLocalName(frame, "xfrm");
    const pugi::xml_node off = Xml_ChildByLocalName(xfrm, "off");
    const pugi::xml_node ext = Xml_ChildByLocalName(xfrm, "ext");
    auto emu = [](pugi::xml_node e, const char* name) {
      const double v = std::strtod(Xml_AttributeNoCase(e, name).value(), nullptr);
      // Missing or unreadable numbers become 0, and the bound keeps the cast to int64_t in range.
      return std::isfinite(v) && std::fabs(v) < 9e15 ? static_cast<double>(static_cast<int64_t>(v)) : 0.0;
    };
    double originX = Truncate(EmuToPixels(emu(off, "x"), dpiX));
    const double originY = Truncate(EmuToPixels(emu(off, "y"), dpiY));
    // Right-to-left tables start at the frame's right edge, and the cells then step to the left
    // from there.
    if (rtl) originX += Truncate(EmuToPixels(emu(ext, "cx"), dpiX));
    const pugi::xml_node grid = Xml_ChildByLocalName(tbl, "tblGrid");
    int32_t C = 0, R = 0;
    for (pugi::xml_node g = FirstNamed(grid, "gridCol"); g && C < INT_MAX; g = NextNamed(g, "gridCol")) ++C;
    for (pugi::xml_node r = FirstNamed(tbl, "tr"); r && R < INT_MAX; r = NextNamed(r, "tr")) ++R;

    GraphicsTable* graphics = GraphicsTable_Create(VK_SRC, engine);
    if (!graphics) return VK_ERR_NO_MEMORY;
    // Declared inside the loop so each table is closed and freed before the next begins, and also
    // on an early return.
    struct TableRelease {
      GraphicsTable* table;
      ~TableRelease() {
        table->Close();
        GraphicsTable_Free(VK_SRC, table);
      }
    } tableRelease{graphics};
    GraphicsTableGeometry geometry{};
    geometry.rightToLeft = rtl ? 1 : 0;
    geometry.x = originX;
    geometry.y = originY;
    // Rows and cells copy the geometry when they are made.
    graphics->SetGeometry(&geometry);
    graphics->Open();
    if (R > 0) graphics->AddRows(R);

    double y = originY;
    int32_t i = 0;
    for (pugi::xml_node tr = FirstNamed(tbl, "tr"); NameIs(tr, "tr") && i < R; tr = NextElement(tr), ++i) {
      const pugi::xml_attribute h = Xml_AttributeNoCase(tr, "h");
      // A row without a height ends the table: neither it nor the rows after it are drawn, and
      // open merges are closed at the y reached so far.
      if (!h || !*h.value()) break;
      const double hpx = EmuToPixels(static_cast<double>(Int64Attribute(tr, "h", 0)), dpiY);
      const double scale = PptxView_TableRowScale(hpx, dpiY);
      // At 96 dpi a row of 370840 EMU is about 38.93 pixels and, being under half an inch, is
      // scaled to about 39.37.
      double rowH = hpx * scale;
      GraphicsRow* row = graphics->GetRow(i);
      if (row) {
        row->Open();
        if (C > 0) row->AddCells(C);
        const GraphicsRowGeometry zero{};
        row->SetGeometry(&zero);
      }
      // The allocation is zeroed, which gives untouched records a null text layout and a clear
      // hMerged flag. It is released by hand at the end of the row, so a return added in between
      // would leak it.
      TableCellRecord* records =
          C > 0 ? static_cast<TableCellRecord*>(V_LocalAllocInit(static_cast<size_t>(C), sizeof(TableCellRecord), VK_SRC))
                : nullptr;
      if (C > 0 && !records) return VK_ERR_NO_MEMORY;

      pugi::xml_node gridCol = FirstNamed(grid, "gridCol");
      double x = originX;
      int32_t j = 0;
      // Cells past the grid have no record: the row stops at the grid.
      for (pugi::xml_node tc = FirstNamed(tr, "tc"); tc && j < C; tc = NextElement(tc), ++j) {
        TableCellRecord* record = &records[j];
        VMergeSlot* slot = j < kPptxMergeSlots ? &slots[j] : nullptr;
        const pugi::xml_attribute hMerge = Xml_AttributeNoCase(tc, "hMerge");
        // A horizontally covered cell uses up a column index but no grid column, since the
        // spanning cell before it has already walked over those widths.
        if (hMerge && Pptx_IsTrue(hMerge.value())) {
          record->hMerged = 1;
          continue;
        }
        // Any other element ends the row's cells. The loop itself steps to the next element of
        // whatever name.
        if (!NameIs(tc, "tc")) break;
        double w = EmuToPixels(static_cast<double>(Int64Attribute(gridCol, "w", 0)), dpiX);
        record->top = y;
        record->bottom = y + rowH;
        const int64_t span = Int64Attribute(tc, "gridSpan", 1);
        double total = w;
        int32_t covered = 1;
        // A span is cut at the grid's last column.
        while (covered < span && j + covered < C) {
          const pugi::xml_node next = NextNamed(gridCol, "gridCol");
          if (!next) break;
          gridCol = next;
          w = EmuToPixels(static_cast<double>(Int64Attribute(gridCol, "w", 0)), dpiX);
          total += w;
          ++covered;
        }
        if (!rtl) {
          record->left = x;
          record->right = x + total;
          x += total;
        } else {
          record->right = x;
          record->left = x - total;
          x -= total;
        }
        int32_t position = 0;
        if (j == 0) position |= kTableCellFirstCol;
        // Uses the last column covered and not the first: in a grid of 4, a cell at column 2
        // spanning 2 reaches column 3 and gets the table's outer right border.
        if (j + covered - 1 >= C - 1) position |= kTableCellLastCol;
        if (i == 0) position |= kTableCellFirstRow;
        if (i == R - 1) position |= kTableCellLastRow;
        const int32_t parts = PptxView_TableStyleParts(tc, i, j, R, C, look);
        if (slot) slot->rowHeight = rowH;
        PptxView_ReadTableCell(view, engine, record, tbl, tc, parts, slot, position);
        // Cells in a vertical merge do not stretch the row. For others the needed height is scaled
        // as well: 60 pixels with a factor of 1.01125 make a row of 60.675, which later cells in
        // the row start from.
        if (record->bottom - record->top > rowH && (!slot || slot->state == 0))
          rowH = (record->bottom - record->top) * scale;
        gridCol = NextNamed(gridCol, "gridCol");
      }
      // Drawing is a second pass because any cell of the row may still have raised rowH during the
      // first.
      for (int32_t k = 0; k < C; ++k) {
        if (records[k].hMerged) continue;
        PptxView_DrawTableCell(view, engine, row, &records[k], k < kPptxMergeSlots ? &slots[k] : nullptr, k, rowH);
      }
      for (int32_t k = 0; k < C; ++k) PptxView_FreeTextLines(&records[k].text);
      V_LocalFree(records, VK_SRC);
      y += rowH;
      if (row) row->ClearCells();
    }
    // Has to run after the last row, when y is the table's bottom, and while the graphics table is
    // still open.
    CloseOpenMerges(view, engine, slots, y);
  }
  return VK_SUCCESS;
}
