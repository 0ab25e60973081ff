/*
 * Converts the size and placement markup of DOCX drawings into the pixel fields of an object
 * record, copies records into growing lists, and turns placements into inches for the document
 * builder. Size has to be read before position, because alignment subtracts the width or height
 * the record holds at that moment. The position readers leave a reference code, an alignment code
 * and an offset flag, and the export functions pick their formula from these, so code tables,
 * readers and exporters must change together. Page size and margins come from the document's
 * current section and count as 0 without one.
 */
#include "DocxDrawingObject.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "DocBuilder.h"
#include "DocxDrawing.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_drawing_object_detail {

// Bounds EMU values to the signed 32-bit range, on both sides for offsets and from 0 for sizes.
constexpr int64_t kMaxEmu = 0x7FFFFFFF;

double PageWidthOf(const DocxDocument* d) { return d->currentSection ? d->currentSection->pageWidth : 0; }
double PageHeightOf(const DocxDocument* d) { return d->currentSection ? d->currentSection->pageHeight : 0; }
// Sides are 0 left, 1 right, 2 top and anything else bottom.
double MarginOf(const DocxDocument* d, int side) {
  const DocxSectionProps* s = d->currentSection;
  if (!s) return 0;
  switch (side) {
    case 0: return DocxSection_LeftMargin(d, s);
    case 1: return DocxSection_RightMargin(d, s);
    case 2: return s->marginTop;
    default: return s->marginBottom;
  }
}

// The code is the table position plus one, so the order of the names is part of the contract: 1
// page, 2 paragraph, 3 line. An unlisted name, "margin" among them, gives 0, which the readers
// treat as the margin.
int32_t CodeV(const char* from) {
  static const char* const kNames[] = {"page", "paragraph", "line", "topMargin", "bottomMargin", "insideMargin",
                                       "outsideMargin"};
  for (int32_t i = 0; i < 7; ++i)
    if (std::strcmp(from, kNames[i]) == 0) return i + 1;
  return 0;
}

// Same scheme as CodeV but with other meanings: 2 is the column and 3 the character here, so a
// code is only valid for its own axis.
int32_t CodeH(const char* from) {
  static const char* const kNames[] = {"page", "column", "character", "leftMargin", "rightMargin", "insideMargin",
                                       "outsideMargin"};
  for (int32_t i = 0; i < 7; ++i)
    if (std::strcmp(from, kNames[i]) == 0) return i + 1;
  return 0;
}

// "bottom" and unknown words share 0.
int32_t AlignCodeV(const char* text) {
  if (std::strcmp(text, "center") == 0) return 1;
  if (std::strcmp(text, "inside") == 0) return 2;
  if (std::strcmp(text, "outside") == 0) return 3;
  if (std::strcmp(text, "top") == 0) return 4;
  return 0;
}

// Left and unknown words share 2, and centre is 0 where the vertical code has 1. A zero-filled
// record therefore reads as centred across and bottom-aligned down.
int32_t AlignCodeH(const char* text) {
  if (std::strcmp(text, "center") == 0) return 0;
  if (std::strcmp(text, "inside") == 0) return 1;
  if (std::strcmp(text, "outside") == 0) return 3;
  if (std::strcmp(text, "right") == 0) return 4;
  return 2;
}

// A missing child is a null node that tests false, so an anchor with none of these four elements
// does not wrap.
bool AnchorWraps(const pugi::xml_node& anchor) {
  return anchor.child("wp:wrapSquare") || anchor.child("wp:wrapThrough") || anchor.child("wp:wrapTight") ||
         anchor.child("wp:wrapTopAndBottom");
}

// wp:posOffset EMU, signed and bounded.
double OffsetPixels(const DocxDocument* d, const pugi::xml_node& offset) {
  // Text without digits gives 0, and strtoll saturates on overflow, so the bounds below also catch
  // numbers too long for 64 bits. "-914400" stays negative and moves the object one inch left or
  // up.
  const char* text = offset.child_value();
  errno = 0;
  long long value = std::strtoll(text, nullptr, 10);
  if (value > kMaxEmu) value = kMaxEmu;
  if (value < -kMaxEmu) value = -kMaxEmu;
  return Docx_EmuToPixels(value, d->resolution);
}

}  // namespace docx_drawing_object_detail

// ---- Lists -------------------------------------------------------------------------

int DocxDrawingObject_GrowList(DocxDrawingObject** list, int32_t count, int line, const char* file) {
  // The capacity is not stored but worked out from count, so this must run before every append,
  // with count rising one at a time. Skipping the call at a full count would let the next record
  // land past the end.
  if (!list || count < 0) return VK_ERR_INVALID_PARAMETER;
  if (count == 0 || !*list) {
    // The new array is obtained before the old one is released, so a failed allocation leaves the
    // caller's list intact.
    auto* array = static_cast<DocxDrawingObject*>(V_LocalAllocInit(10, sizeof(DocxDrawingObject), line, file));
    if (!array) return VK_ERR_NO_MEMORY;
    V_LocalFree(*list, VK_SRC);
    *list = array;
    return VK_SUCCESS;
  }
  // Capacities 10, 20, 40 ...: growing one record at a time would copy a
  // page of many objects quadratically often.
  int64_t capacity = 10;
  while (capacity < count) capacity *= 2;
  // Only a count equal to a capacity means the array is full: 11 records sit in room for 20 and
  // return here, while 20 records go on to be given room for 40.
  if (capacity != count) return VK_SUCCESS;
  // Full counts are 10 times a power of two, so 10485760 is the last one that still grows and
  // 20971520 is refused.
  if (count >= (1 << 24)) return VK_ERR_NO_MEMORY;
  auto* grown = static_cast<DocxDrawingObject*>(
      V_LocalRealloc(*list, static_cast<size_t>(capacity) * 2 * sizeof(DocxDrawingObject), line, file));
  if (!grown) return VK_ERR_NO_MEMORY;
  *list = grown;
  return VK_SUCCESS;
}

// The object must not lie inside *list, because growing can move or replace the array before the
// copy is made.
int DocxDrawingObject_AppendToList(DocxDocument* document, const DocxDrawingObject* object,
                                   DocxDrawingObject** list, int32_t count, int line, const char* file) {
  if (!document || !object || !list || count < 0) return VK_ERR_INVALID_PARAMETER;
  // Without an array the count is meaningless; resetting it keeps the slot index inside the 10
  // records about to be allocated.
  if (!*list) count = 0;
  const int grown = DocxDrawingObject_GrowList(list, count, line, file);
  if (grown != VK_SUCCESS) return grown;
  DocxDrawingObject* array = *list;
  *list = array;
  DocxDrawingObject* slot = array + count;
  // A flat copy: node pointers in the record are shared with the source, so the XML tree has to
  // outlive the list.
  std::memcpy(slot, object, sizeof *slot);
  // The stamps go into the copy alone and record where the layout stands now; the caller's object
  // keeps its own values.
  slot->storyKind = document->areaKind;
  slot->sectionIndex = document->currentSection ? document->currentSection->index : 0;
  slot->columnOffsetX = document->columnOffsetX;
  slot->elementIndex = document->currentElementIndex;
  return VK_SUCCESS;
}

int DocxDrawingObject_AppendIfPaginating(DocxDocument* document, const DocxDrawingObject* object,
                                         DocxDrawingObject** list, int32_t count, int line, const char* file) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  // Success is also returned when nothing was stored, so the status alone does not tell a caller
  // to raise its count.
  if (!document->paginating || document->rendering) return VK_SUCCESS;
  return DocxDrawingObject_AppendToList(document, object, list, count, line, file);
}

// Fits qsort, which is not stable by itself, hence the second word as tie-breaker. Keys are
// compared rather than subtracted because an unsigned difference would wrap.
int DocxDrawing_CompareZOrderKeys(const void* a, const void* b) {
  const uint32_t* left = static_cast<const uint32_t*>(a);
  const uint32_t* right = static_cast<const uint32_t*>(b);
  if (left[0] != right[0]) return left[0] < right[0] ? -1 : 1;
  // Equal keys keep document order.
  return left[1] < right[1] ? -1 : left[1] > right[1] ? 1 : 0;
}

// ---- Extent and position -----------------------------------------------------------

int64_t DocxDrawing_ReadEmu(const char* text) {
  // Negative and unreadable sizes become 0, and "3000000000" becomes 2147483647.
  if (!text || !*text) return 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (value <= 0) return 0;
  return value > docx_drawing_object_detail::kMaxEmu ? docx_drawing_object_detail::kMaxEmu : value;
}

// A missing attribute, or a null extent, leaves that length as it was; an attribute that is
// present but unreadable sets it to 0.
int DocxDrawing_ReadExtent(DocxDocument* document, pugi::xml_node_struct* extent, DocxDrawingObject* object) {
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(extent);
  if (const pugi::xml_attribute cx = node.attribute("cx"))
    object->width = Docx_EmuToPixels(DocxDrawing_ReadEmu(cx.value()), document->resolution);
  if (const pugi::xml_attribute cy = node.attribute("cy"))
    object->height = Docx_EmuToPixels(DocxDrawing_ReadEmu(cy.value()), document->resolution);
  return VK_SUCCESS;
}

namespace docx_drawing_object_detail {

// wp14:sizeRelH (horizontal) or wp14:sizeRelV: the fraction of the length
// its relativeFrom names; nothing for an empty, zero or negative fraction.
void ReadRelativeSize(DocxDocument* d, const pugi::xml_node& node, bool horizontal, double* size) {
  // Each early return keeps the size already in the record, so an absolute extent read before
  // serves as the fallback.
  const char* text = node.child(horizontal ? "wp14:pctWidth" : "wp14:pctHeight").child_value();
  if (!*text) return;
  const double p = DocxDrawing_ParsePercentage(text);
  // Written as a negation so that NaN is refused too. The value multiplies lengths directly, so
  // 0.5 of an 800 pixel page is 400.
  if (!(p > 0) || p > 1000) return;
  const pugi::xml_attribute from = node.attribute("relativeFrom");
  const char* value = from.value();
  // Vertically the body bottom stands in for the column. It serves when relativeFrom is absent and
  // for names not matched below; in the latter case a zero length falls back to the page less its
  // margins: 0.5 of 816 - 96 - 96 gives 312.
  const double column = horizontal ? d->columnWidth : d->bodyBottom;
  const double page = horizontal ? PageWidthOf(d) : PageHeightOf(d);
  const double low = MarginOf(d, horizontal ? 0 : 2), high = MarginOf(d, horizontal ? 1 : 3);
  if (!from)
    *size = p * column;
  else if (std::strcmp(value, "page") == 0)
    *size = p * page;
  else if (std::strcmp(value, horizontal ? "leftMargin" : "topMargin") == 0)
    *size = p * low;
  else if (std::strcmp(value, horizontal ? "rightMargin" : "bottomMargin") == 0)
    *size = p * high;
  else
    *size = column != 0 ? p * column : p * (page - low - high);
}

}  // namespace docx_drawing_object_detail

// Call it after ReadExtent, which would overwrite the result, and before ReadPositionH, which
// aligns by the width.
int DocxDrawing_ReadRelativeWidth(DocxDocument* document, pugi::xml_node_struct* sizeRel, DocxDrawingObject* object) {
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  docx_drawing_object_detail::ReadRelativeSize(document, pugi::xml_node(sizeRel), true, &object->width);
  return VK_SUCCESS;
}

// The same order holds here for ReadExtent and ReadPositionV.
int DocxDrawing_ReadRelativeHeight(DocxDocument* document, pugi::xml_node_struct* sizeRel,
                                   DocxDrawingObject* object) {
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  docx_drawing_object_detail::ReadRelativeSize(document, pugi::xml_node(sizeRel), false, &object->height);
  return VK_SUCCESS;
}

// Needs object->height already final for bottom and centre alignment. If both an alignment and an
// offset are present, the later child decides.
int DocxDrawing_ReadPositionV(DocxDocument* document, pugi::xml_node_struct* position, DocxDrawingObject* object) {
  using namespace docx_drawing_object_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(position);
  if (const pugi::xml_attribute from = node.attribute("relativeFrom")) object->relativeFromV = CodeV(from.value());
  const int32_t ref = object->relativeFromV;
  // d is the length to align within and e the start added to y; by default the whole page from its
  // top.
  double e = 0, d = PageHeightOf(document);
  const bool inCell = DocxDrawing_InBodyTableCell(document);
  if (ref == 2 || ref == 3 || (ref == 0 && inCell)) {
    // The paragraph's top is added when the layout knows it.
    object->paragraphRelative = 1;
  } else if (ref == 0) {
    // For the margin outside a cell, with bodyBottom 900, header block 100 and height 200,
    // centring gives 450 - 100 + 100 = 450 and bottom gives 900 + 100 - 200 = 800.
    d = document->bodyBottom;
    e = document->headerBlockHeight;
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "wp:align") == 0) {
      const int32_t a = AlignCodeV(child.child_value());
      const double h = object->height;
      // Inside a body cell every alignment is placed as top, though the alignment actually read is
      // still stored below for the export.
      switch (inCell ? 4 : a) {
        case 4:
          object->alignedV = 1;
          object->y = e;
          break;
        // Only margin, page and line references set y here; with the others it keeps its earlier
        // value. For a line e is 0, so y becomes -h and the object ends at the line's top.
        case 0:
          object->alignedV = 2;
          if (ref == 0) object->y = d + e - h;
          else if (ref == 1) object->y = PageHeightOf(document) - h;
          else if (ref == 3) object->y = e - h;
          break;
        // For a line the object straddles its top, at -h / 2.
        case 1:
          object->alignedV = 3;
          object->y = ref == 3 ? e - h / 2 : d / 2 - h / 2 + e;
          break;
        // Inside and outside leave y and alignedV untouched.
        default: break;
      }
      object->alignCodeV = a;
      object->offsetV = 0;
    } else if (std::strcmp(name, "wp:posOffset") == 0) {
      // e is nonzero only for the margin outside a cell, so paragraph and line offsets stay
      // relative until the layout adds the top.
      object->y = OffsetPixels(document, child) + e;
      object->offsetV = 1;
    }
  }
  return VK_SUCCESS;
}

// Both position readers branch on this test, so a changed condition shifts objects on both axes.
bool DocxDrawing_InBodyTableCell(const DocxDocument* document) {
  return document && document->inTableCell && !document->builder && document->areaKind == 0 &&
         document->partKind == 0 && document->textBoxContent <= 0;
}

// It does not test for a cell itself; the caller must, since the section margins are taken as the
// cell's edges and elsewhere would be the page's.
void DocxDrawing_KeepInCell(const DocxDocument* document, DocxDrawingObject* object) {
  using namespace docx_drawing_object_detail;
  if (!document || !object || object->relativeFromH != 2 || !object->offsetH || !object->wrapsText) return;
  const double left = MarginOf(document, 0), right = PageWidthOf(document) - MarginOf(document, 1);
  // The outer max lets the left edge win: with edges 100 and 300, width 250 and x 120, the min
  // gives 50 and the max 100.
  object->x = std::max(left, std::min(object->x, right - object->width));
}

// Needs object->width already final for right and centre alignment.
int DocxDrawing_ReadPositionH(DocxDocument* document, pugi::xml_node_struct* position, DocxDrawingObject* object) {
  using namespace docx_drawing_object_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(position);
  if (const pugi::xml_attribute from = node.attribute("relativeFrom")) object->relativeFromH = CodeH(from.value());
  const int32_t ref = object->relativeFromH;
  // The start added to x: 0 for the page and for references above 2.
  double d = 0;
  if (ref == 0) d = MarginOf(document, 0);
  else if (ref == 2) d = MarginOf(document, 0) + document->columnOffsetX;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "wp:align") == 0) {
      const int32_t a = AlignCodeH(child.child_value());
      const double w = object->width;
      // Right alignment uses the page's right margin whatever the reference, and inside or outside
      // leaves x alone. In a cell with page 816, margins 200 and 416 and width 50, centring from
      // the margin gives 200 + (200 - 50) / 2 = 275.
      if (a == 2) object->x = d;
      else if (a == 4) object->x = PageWidthOf(document) - MarginOf(document, 1) - w;
      else if (a == 0 && ref <= 2 && DocxDrawing_InBodyTableCell(document))
        // Centred in the cell, whose column the margin and column stand for
        // there; one centred on the page too (half the cell's width from the
        // page's edge would leave it beside its cell), as LibreOffice sets it.
        object->x = (ref == 1 ? MarginOf(document, 0) : d) +
                    (PageWidthOf(document) - MarginOf(document, 0) - MarginOf(document, 1) - w) / 2;
      else if (a == 0) object->x = PageWidthOf(document) / 2 - w / 2;
      object->alignCodeH = a;
      object->offsetH = 0;
    } else if (std::strcmp(name, "wp:posOffset") == 0) {
      object->x = OffsetPixels(document, child) + d;
      object->offsetH = 1;
    }
  }
  return VK_SUCCESS;
}

namespace docx_drawing_object_detail {

enum ExportReference { kExportPage, kExportMargin, kExportText, kExportOther };
// Low is left or top and high is right or bottom, so one formula table serves both axes.
enum ExportAlign { kExportOffset, kExportLow, kExportCentre, kExportHigh };

// One axis of the builder's tables: the page-relative length (pixels) for
// the reference and placement, with the page length, the object's size and
// the margins before (low) and after (high) it.
double ExportAxis(ExportReference reference, ExportAlign align, double offset, double page, double size, double low,
                  double high) {
  switch (reference) {
    case kExportPage:
      return align == kExportOffset ? offset : align == kExportCentre ? page / 2 - size / 2
                                           : align == kExportHigh   ? page - size
                                                                    : 0;
    // Centring works between the margins: page 816, margins of 96 and size 200 give 312 - 100 + 96
    // = 308.
    case kExportMargin:
      return align == kExportOffset   ? offset + low
             : align == kExportCentre ? (page - high - low) / 2 - size / 2 + low
             : align == kExportHigh   ? page - size - high
                                      : low;
    // Measured from the text position itself, so centre and high come out negative.
    case kExportText:
      return align == kExportOffset ? offset : align == kExportCentre ? -size / 2 : align == kExportHigh ? -size : 0;
    // Margin-area references have no alignment formula; the offset passes through whatever the
    // alignment.
    default: return offset;
  }
}

}  // namespace docx_drawing_object_detail

// offset must be the distance without its base: the margin is added here, and object->x from
// ReadPositionH already contains it, so passing that would count it twice.
void DocxDrawing_ExportPositionX(const DocxDocument* document, const DocxDrawingObject* object,
                                 DocBuilderImage* image, double offset) {
  using namespace docx_drawing_object_detail;
  if (!document || !object || !image) return;
  const int32_t from = object->relativeFromH;
  // The column is exported as the margin; only the character counts as text.
  const ExportReference reference = from == 1 ? kExportPage : from == 0 || from == 2 ? kExportMargin
                                                            : from == 3               ? kExportText
                                                                                      : kExportOther;
  // The offset flag is tested first because the alignment code can be a leftover or zero-filled
  // value when an offset was read.
  const ExportAlign align = object->offsetH           ? kExportOffset
                            : object->alignCodeH == 0 ? kExportCentre
                            : object->alignCodeH == 4 ? kExportHigh
                                                      : kExportLow;
  image->wrapFirst = reference == kExportText;
  // Lengths are pixels until this division turns them into inches, so offset has to be in pixels
  // at the same resolution.
  image->x = ExportAxis(reference, align, offset, PageWidthOf(document), object->width, MarginOf(document, 0),
                        MarginOf(document, 1)) /
             kDocxLayoutDpi;
}

void DocxDrawing_ExportPositionY(const DocxDocument* document, const DocxDrawingObject* object,
                                 DocBuilderImage* image, double offset) {
  using namespace docx_drawing_object_detail;
  if (!document || !object || !image) return;
  const int32_t from = object->relativeFromV;
  // Unlike the horizontal axis, code 2 is text here, being the paragraph, together with the line.
  const ExportReference reference = from == 1 ? kExportPage : from == 0 ? kExportMargin
                                                            : from == 2 || from == 3 ? kExportText
                                                                                     : kExportOther;
  // The vertical codes differ from those for X: 1 is centre and 0 is bottom, while top, inside and
  // outside all export as top.
  const ExportAlign align = object->offsetV           ? kExportOffset
                            : object->alignCodeV == 1 ? kExportCentre
                            : object->alignCodeV == 0 ? kExportHigh
                                                      : kExportLow;
  image->wrapSecond = reference == kExportText;
  image->y = ExportAxis(reference, align, offset, PageHeightOf(document), object->height, MarginOf(document, 2),
                        MarginOf(document, 3)) /
             kDocxLayoutDpi;
}
