/*
 * Measures the headers and footers of the sections, then draws them page by page.
 * DocxHdrFtr_LayoutAllSections goes through the slots that name a part, lays each out without
 * rendering and stores its height, shape types, wrap areas and anchored objects in the slot.
 * DocxHdrFtr_LayoutPageParts later takes the slots that apply to one page and walks the same parts
 * again at their place on it. Both go through DocxHdrFtr_LayoutPart and steer it by document
 * fields such as partKind, currentSection and y. Measuring must come first, since a footer's top
 * on the page is derived from its stored height.
 */
#include "DocxHdrFtr.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxConv.h"
#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxVmlRead.h"
#include "DocxWrapArea.h"
#include "DocxXml.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_hdrftr_detail {

constexpr int kCancelled = -100;
// Slots in the order they are laid out: first page, even pages, default.
struct SlotOrder {
  int32_t slot;
  int32_t marker;
  int32_t builderKind;
};
// The marker goes to hdrFtrSlot and the last number to the builder. The two count in opposite
// directions: the first page is 0 for one and 2 for the other, so they must not be swapped.
constexpr SlotOrder kHeaderSlots[3] = {{kDocxFirstHeader, 0, 2}, {kDocxEvenHeader, 1, 1}, {kDocxDefaultHeader, 2, 0}};
constexpr SlotOrder kFooterSlots[3] = {{kDocxFirstFooter, 0, 2}, {kDocxEvenFooter, 1, 1}, {kDocxDefaultFooter, 2, 0}};

// The slot's part of that kind; null while the slot has opened none.
DocxPart* PartOf(const DocxHdrFtrRef* slot, int32_t partKind) {
  if (!slot->parts) return nullptr;
  return partKind == 1 ? &slot->parts->header : &slot->parts->footer;
}

// Header and footer part share one allocation, made at first use and kept until
// DocxHdrFtr_FreeSlots. False means there was no memory.
bool MakeParts(DocxHdrFtrRef* slot) {
  if (!slot->parts)
    slot->parts = static_cast<DocxHdrFtrParts*>(V_LocalAllocInit(1, sizeof(DocxHdrFtrParts), VK_SRC));
  return slot->parts != nullptr;
}

void FreeWrapAreas(DocxDocument* document) {
  V_LocalFree(document->wrapAreas, VK_SRC);
  document->wrapAreas = nullptr;
  document->wrapAreaCount = document->wrapAreaCapacity = 0;
}

// The page's wrap areas become the slot's.
int MoveWrapAreas(DocxDocument* document, DocxHdrFtrRef* slot) {
  // What the slot held from an earlier layout goes first, so laying a slot out again replaces its
  // areas instead of adding to them.
  V_LocalFree(slot->wrapAreas, VK_SRC);
  slot->wrapAreas = nullptr;
  slot->wrapAreaCount = 0;
  if (document->wrapAreaCount > 0 && document->wrapAreas) {
    const int32_t count = document->wrapAreaCount;
    slot->wrapAreas = static_cast<DocxWrapArea*>(V_LocalAllocInit(count, sizeof(DocxWrapArea), VK_SRC));
    if (!slot->wrapAreas) return VK_ERR_NO_MEMORY;
    std::memcpy(slot->wrapAreas, document->wrapAreas, sizeof(DocxWrapArea) * count);
    slot->wrapAreaCount = count;
  }
  // Emptying the page's list keeps this part's areas from pushing aside the text of the next slot.
  // When the copy could not be allocated, the list is left as it was.
  FreeWrapAreas(document);
  return VK_SUCCESS;
}

void ResetProperties(DocxDocument* document) {
  if (document->currentRun && document->defaultRun) DocxRunProps::CopyFrom(document->currentRun, document->defaultRun, 1);
  if (document->currentPara && document->defaultPara)
    DocxParaProps::CopyFrom(document->currentPara, document->defaultPara);
}

void ClearStyleNames(DocxDocument* document) {
  // With no previous style name SameStyleContextual cannot match, so the first paragraph of a part
  // and the one after a table keep their spacing.
  document->para.styleName[0] = 0;
  document->para.previousStyleName[0] = 0;
}

// After every element the next starts from the defaults.
void EndElement(DocxDocument* document) {
  // This has to run after the element is laid out, because LayOutParagraph still reads the frame
  // and style from currentPara. A frame left active would make the next paragraph count as framed
  // and add no height.
  ResetProperties(document);
  document->reader.listLabelPending = 0;
  if (document->currentPara) {
    document->currentPara->frame.active = 0;
    document->currentPara->appliedStyleCount = 0;
  }
}

double DistanceOf(const DocxDocument* document) {
  const DocxSectionProps* section = document->currentSection;
  if (!section) return 0;
  return document->partKind == 1 ? section->headerDistance : section->footerDistance;
}

double TextWidthOf(const DocxDocument* document) {
  const DocxSectionProps* section = document->currentSection;
  if (!section) return document->columnWidth;
  return section->pageWidth - section->marginLeft - section->marginRight;
}

bool SameStyleContextual(const DocxDocument* document) {
  const DocxParaProps* para = document->currentPara;
  // previousStyleName still names the paragraph before only until LayOutParagraph copies the
  // current style over it, so the question has to be asked before that copy.
  return para && para->contextualSpacing && document->para.previousStyleName[0] &&
         std::strcmp(para->styleId, document->para.previousStyleName) == 0;
}

// The one area the restarted layout keeps.
int KeepOnlyArea(DocxDocument* document, int32_t index) {
  // The area that forced the restart is already in place when the second walk begins, so text
  // above its paragraph can meet it. The others are dropped because the second walk adds them
  // again.
  const DocxWrapArea kept = document->wrapAreas[index];
  document->wrapAreas[0] = kept;
  document->wrapAreaCount = 1;
  return VK_SUCCESS;
}

// An area added by the paragraph that starts above its top, or -1.
int32_t AreaAboveParagraph(const DocxDocument* document, int32_t firstNew, double top) {
  // Areas before firstNew come from earlier content and were already known when this paragraph was
  // laid out, so they give no reason to restart.
  for (int32_t i = firstNew; i < document->wrapAreaCount; ++i)
    if (document->wrapAreas[i].y < top) return i;
  return -1;
}

// The objects a paragraph of the part anchored (pending from index
// `first`): those placed with it take its top, as the part's offset.
void PlacePartObjects(DocxDocument* document, int32_t first, double partTop) {
  for (int32_t i = first; document->anchoredObjects && i < document->anchoredObjectCount; ++i) {
    DocxDrawingObject& object = document->anchoredObjects[i];
    // Clearing paragraphRelative makes the move happen once, and placedWithParagraph remembers
    // that y now counts from the part's top. An object 5 below a paragraph that starts 30 into the
    // part gets y 35; drawn in a part whose top is at 700, it stands at 735.
    if (!object.paragraphRelative) continue;
    object.y += partTop;
    object.paragraphRelative = 0;
    object.placedWithParagraph = 1;
  }
}

// The objects the part anchored leave the pending list for the slot.
int MoveAnchoredObjects(DocxDocument* document, DocxHdrFtrRef* slot, int32_t first) {
  V_LocalFree(slot->anchoredObjects, VK_SRC);
  slot->anchoredObjects = nullptr;
  slot->anchoredObjectCount = 0;
  // Only what was added from index first on belongs to the part. With 5 pending and first at 3,
  // two objects move to the slot and the list shrinks back to 3.
  const int32_t count = document->anchoredObjectCount - first;
  if (count <= 0 || !document->anchoredObjects) return VK_SUCCESS;
  slot->anchoredObjects =
      static_cast<DocxDrawingObject*>(V_LocalAllocInit(count, sizeof(DocxDrawingObject), VK_SRC));
  if (!slot->anchoredObjects) return VK_ERR_NO_MEMORY;
  std::memcpy(slot->anchoredObjects, document->anchoredObjects + first, sizeof(DocxDrawingObject) * count);
  slot->anchoredObjectCount = count;
  document->anchoredObjectCount = first;
  return VK_SUCCESS;
}

// Render: the slot's objects of one layer (behind the text or in front),
// those placed with a paragraph moved to the part's place on the page.
int DrawSlotObjects(DocxDocument* document, const DocxHdrFtrRef* slot, double partTop, int32_t behind) {
  // The slot's objects are drawn again on every page that shows the part, so the shifts go into a
  // temporary copy. Applied to the slot itself they would add up from page to page.
  if (!slot->anchoredObjects || slot->anchoredObjectCount <= 0 || !document->pageEngine) return VK_SUCCESS;
  const int32_t count = std::min(slot->anchoredObjectCount, kDocxMaxPageObjects);
  auto* placed = static_cast<DocxDrawingObject*>(V_LocalAlloc(count, sizeof(DocxDrawingObject), VK_SRC));
  if (!placed) return VK_ERR_NO_MEMORY;
  std::memcpy(placed, slot->anchoredObjects, sizeof(DocxDrawingObject) * count);
  // The slots were laid out with the odd page's margins; on an even page of
  // mirrored margins what stands from a margin or column moves with it.
  const DocxSectionProps* section = document->currentSection;
  const double mirrorShift = DocxSection_MirrorShift(document, document->pageNumber, section);
  for (int32_t i = 0; i < count; ++i) {
    if (placed[i].placedWithParagraph) placed[i].y += partTop;
    if (DocxSection_MovesWithMargins(placed[i].relativeFromH)) placed[i].x += mirrorShift;
  }
  const int status = DocxDrawing_DrawPageObjects(document, placed, count, behind);
  V_LocalFree(placed, VK_SRC);
  return status;
}

// State of one walk through a part. Height is the flow used so far, measured from startY.
// framedBottom is the lowest foot of the header frames, which take no part in that flow but may
// still make the header taller.
struct PartWalk {
  DocxDocument* document;
  const DocxAreaCalls* areas;
  double startY;
  double height;
  double framedBottom;
};

// One w:p: 1, -100, a failure, or 2 when the part must start again.
int LayOutParagraph(PartWalk& walk, const pugi::xml_node& paragraph, bool mayRestart) {
  DocxDocument* document = walk.document;
  const double distance = DistanceOf(document);
  // Both counts are taken before the layout call, so that afterwards the areas and objects this
  // paragraph added can be told from older ones.
  const int32_t areasBefore = document->wrapAreaCount;
  const int32_t objectsBefore = document->anchoredObjectCount;
  const double top = distance + walk.height;
  DocxFlowContext flow;
  std::memset(&flow, 0, sizeof flow);
  flow.drawObjectsNow = 1;
  int status = VK_SUCCESS;
  const double measured =
      walk.areas->LayoutSubDocument(walk.areas->user, document, paragraph.internal_object(), &flow,
                                    TextWidthOf(document), &status);
  if (status != VK_SUCCESS) {
    // The flow context belongs to this call, so each way out has to free it.
    DocxFreeFlowContext(&flow);
    return status;
  }
  // An area that starts above the paragraph should have affected content already laid out, which
  // only a new walk can do. The test stands before any change to walk.height and before drawing,
  // so the first attempt leaves no output of this paragraph behind.
  if (mayRestart && document->compatibilityMode > 14 && document->paginating && document->wrapAreas) {
    const int32_t above = AreaAboveParagraph(document, areasBefore, top);
    if (above >= 0) {
      DocxFreeFlowContext(&flow);
      KeepOnlyArea(document, above);
      return 2;
    }
  }
  PlacePartObjects(document, objectsBefore, walk.height);
  DocxParaProps* para = document->currentPara;
  const bool framed = para && para->frame.active;
  // A framed paragraph stands outside the flow, so its measured height does not push down what
  // follows.
  if (!framed) walk.height += measured;
  DocxParaLayout& layout = document->para;
  layout.firstLineNumber = 0;
  if (layout.currentLineIndex != -1) layout.currentLineIndex = layout.lineCount + 1;
  const bool contextual = SameStyleContextual(document);
  // Owed spacing and spacing before overlap unless autoSpacingCompat is set. With 10 owed and 12
  // before, 10 is added here and 2 further down, 12 in all; with 6 before, the result is 10. Under
  // autoSpacingCompat the first case gives 22. Contextual spacing between paragraphs of one style
  // drops both.
  if (!contextual) walk.height += layout.spacingOwed;
  double before = layout.spacingBefore;
  if (!document->autoSpacingCompat) before = std::max(0.0, before - layout.spacingOwed);
  if (contextual) before = 0;
  // The frame's foot is turned into a distance from the header's top: a frame at y 50 with height
  // 20 and a header distance of 36 gives 34.
  if (framed && document->partKind == 1 && para->frame.wrap == 1 && para->frame.anchorV == 2)
    walk.framedBottom = std::max(walk.framedBottom, para->frame.y + para->frame.height - distance);
  if (document->drawing && layout.head) {
    layout.drawLine = layout.head;
    document->lineStart = 1;
    const double y = document->y;
    // The spacing before is added to y just for drawing and taken back afterwards, since it enters
    // walk.height separately below.
    document->y = y + before;
    const int32_t count = static_cast<int32_t>(std::distance(paragraph.begin(), paragraph.end()));
    status = DocxParser_ParseParagraph(document, paragraph.first_child().internal_object(), &flow, 0, 0, count,
                                       nullptr, 0);
    if (status == kDocxParseTableInRun) status = VK_SUCCESS;
    document->y = y;
  }
  DocxFreeFlowContext(&flow);
  // VK_ERR_EXCEPTION costs only this paragraph; the bookkeeping below still runs and the walk goes
  // on. Other failures end the part.
  if (status != VK_SUCCESS && status != VK_ERR_EXCEPTION) return status;
  layout.height += before;
  document->lastBlockExtent += before;
  walk.height += before;
  DocxConv_CopyBounded(layout.previousStyleName, kDocxNameCapacity, para ? para->styleId : "");
  // y is computed afresh from the start and the height used, so whatever the layout or drawing
  // calls did to it does not carry over to the next paragraph.
  document->y = walk.startY + walk.height;
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  status = calls->ResetPosition(calls->user, document, 2);
  return status == kCancelled ? status : VK_SUCCESS;
}

int LayOutTable(PartWalk& walk, const pugi::xml_node& table) {
  DocxDocument* document = walk.document;
  // The table is measured before it is drawn, and drawing happens only while document->drawing is
  // set.
  const double tableY = document->y;
  double height = 0;
  int32_t floating = 0;
  int status = walk.areas->LayoutTable(walk.areas->user, document, table.internal_object(), &height, &floating);
  if (status != VK_SUCCESS) return status;
  // A floating table takes no room in the flow, so the part's height does not grow by it.
  if (!floating) walk.height += height;
  if (document->drawing) {
    status = walk.areas->DrawTable(walk.areas->user, document, table.internal_object());
    if (status != VK_SUCCESS) return status;
  }
  document->y = tableY + height;
  ClearStyleNames(document);
  return VK_SUCCESS;
}

int LayOutSdt(PartWalk& walk, const pugi::xml_node& sdt) {
  DocxDocument* document = walk.document;
  // Both modes are changed for this block only. They are put back before the status is returned,
  // so a failed block does not leave them altered for the rest of the document.
  const int32_t tagMode = document->blockTagMode;
  const int32_t paginating = document->paginating;
  document->blockTagMode = 1;
  // In the measuring pass of DocxHdrFtr_LayoutAllSections the block is read as if paginating,
  // whatever the mode outside is.
  if (document->marginalMode) document->paginating = 1;
  const DocxSectionProps* section = document->currentSection;
  // The section's last column width is preferred; when it is zero or there is no section, the
  // width between the margins serves.
  const double width = section && section->lastColumnWidth > 0 ? section->lastColumnWidth : TextWidthOf(document);
  const double y = document->y;
  double height = 0;
  DocxFlowContext flow;
  std::memset(&flow, 0, sizeof flow);
  const int status = walk.areas->ReadSdtBlock(walk.areas->user, document, sdt.internal_object(), &flow, width, &height);
  DocxFreeFlowContext(&flow);
  // The block reports its extent through height, so y goes back to the block's top, and only a
  // successful read adds to the walk.
  document->y = y;
  if (status == VK_SUCCESS) walk.height += height;
  document->blockTagMode = tagMode;
  document->paginating = paginating;
  return status;
}

// The walk of the part's children; 2 asks for a restart.
int WalkPart(PartWalk& walk, pugi::xml_node child, bool mayRestart) {
  DocxDocument* document = walk.document;
  for (; child; child = child.next_sibling()) {
    // When the next element would start inside a wrap area, the walk moves to the area's foot.
    // With y at 46 and an area from 40 to 60, the height grows by 14 and the element starts at 60.
    // Both comparisons are strict, so an element that starts exactly at the area's foot is not
    // moved. Only the first area found counts.
    if (document->compatibilityMode > 14 && document->wrapAreas) {
      const double y = DistanceOf(document) + walk.height;
      for (int32_t i = 0; i < document->wrapAreaCount; ++i) {
        const DocxWrapArea& area = document->wrapAreas[i];
        if (area.y < y && y < area.y + area.height) {
          walk.height += area.y + area.height - y;
          document->y = walk.startY + walk.height;
          break;
        }
      }
    }
    // Elements of other names are not laid out, yet they still pass through EndElement and the
    // status callback below.
    const char* name = child.name();
    int status = VK_SUCCESS;
    if (std::strcmp(name, "w:p") == 0) {
      status = LayOutParagraph(walk, child, mayRestart);
      if (status == 2) return status;
    } else if (std::strcmp(name, "w:tbl") == 0) {
      status = LayOutTable(walk, child);
    } else if (std::strcmp(name, "w:ins") == 0) {
      DocxFlowContext flow;
      std::memset(&flow, 0, sizeof flow);
      const DocxBodyCalls* calls = DocxBody_Calls(document);
      // The content of a block-level insertion is laid out as runs and adds nothing to
      // walk.height.
      status = calls->LayoutRunsOf(calls->user, document, child.first_child().internal_object(), &flow);
      DocxFreeFlowContext(&flow);
    } else if (std::strcmp(name, "w:sdt") == 0) {
      status = LayOutSdt(walk, child);
    }
    if (status == kCancelled || status == VK_ERR_NO_MEMORY) return status;
    // An exception in one element is passed over, so the rest of the part still appears.
    if (status != VK_SUCCESS && status != VK_ERR_EXCEPTION) return status;
    EndElement(document);
    // Asking after each element lets the caller stop a long part between two elements.
    if ((status = DocxCallStatusCallback(document->status)) != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Areas of the header that reach into the body extend it.
void ApplyBodyOverlap(DocxDocument* document, double* height) {
  const DocxSectionProps* section = document->currentSection;
  if (!section || !document->wrapAreas || document->wrapAreaCount <= 0) return;
  // The tolerance scales with the resolution; at 72 it comes to 20 units.
  const double proximity = 0.2777777777777778 * document->resolution;
  const double distance = section->headerDistance;
  const double bottom = distance + *height;
  // An area counts when it starts less than the tolerance below the limit and ends below the
  // header. Take a header distance of 36, height 20, top margin 72 and resolution 72: bottom is 56
  // and limit 72. An area from 80 to 110 is 8 below the limit, so the height becomes 110 - 36 =
  // 74.
  const double limit = std::max(section->marginTop, bottom);
  // An area reaching the body's foot would leave the body no line: it is
  // not reserved, and stays an area the body's lines meet.
  const double foot = section->pageHeight - section->marginBottom;
  // Here only areas about as wide as the column, starting near its left edge, become header
  // height, and they leave the list because their room is now reserved. Narrower ones stay for
  // text to flow around.
  if (document->headerOnNewPage) {
    int32_t kept = 0;
    for (int32_t i = 0; i < document->wrapAreaCount; ++i) {
      const DocxWrapArea area = document->wrapAreas[i];
      const double areaBottom = area.y + area.height;
      const bool spans = document->columnWidth - proximity <= area.width && area.x < proximity;
      if (spans && areaBottom > bottom && areaBottom < foot && area.y - limit < proximity) {
        document->headerOverlap = 1;
        *height = std::max(*height, areaBottom - distance);
        continue;
      }
      // Kept areas are moved forward in place. Since kept never exceeds i, no entry is overwritten
      // before it has been read.
      document->wrapAreas[kept++] = area;
    }
    document->wrapAreaCount = kept;
    return;
  }
  // In this case the width does not matter, and absorbed areas stay listed. bottom and limit keep
  // their first values while the height grows, so the order of the areas does not change the
  // result.
  for (int32_t i = 0; i < document->wrapAreaCount; ++i) {
    const DocxWrapArea& area = document->wrapAreas[i];
    const double areaBottom = area.y + area.height;
    if (areaBottom > bottom && areaBottom < foot && area.y - limit < proximity) {
      document->headerOverlap = 1;
      *height = std::max(*height, areaBottom - distance);
    }
  }
  // Up to mode 14 the list is emptied here, so LayOutSlot then finds no areas to store in the
  // slot.
  if (document->compatibilityMode <= 14) FreeWrapAreas(document);
}

int LayOutSlot(DocxDocument* document, DocxSectionProps* section, const SlotOrder& order, int32_t partKind) {
  DocxHdrFtrRef* slot = &section->references[order.slot];
  if (!slot->id[0]) return VK_SUCCESS;
  if (!MakeParts(slot)) return VK_ERR_NO_MEMORY;
  DocCoreBuilder* builder = document->builder;
  DocxBuilderHold hold = {};
  int status = VK_SUCCESS;
  // Only the first section's parts go to the builder; those of later sections are laid out under a
  // hold, for their measures.
  const bool emits = builder && section == document->firstSection;
  if (emits) {
    status = partKind == 1 ? builder->BeginHeader(order.builderKind) : builder->BeginFooter(order.builderKind);
    if (status != VK_SUCCESS) return status;
  } else {
    hold.Begin(document);
  }
  // From here on, failures are gathered in status instead of returned, because the builder's
  // marginal or the hold has to be closed at the end in each case.
  document->hdrFtrSlot = order.marker;
  document->para.spacingOwed = 0;
  // Outside pagination the part is not opened again, and the slot goes on with the one it has.
  if (document->paginating) DocxHdrFtr_OpenPart(document, slot, slot);
  DocxPart* part = PartOf(slot, partKind);
  if (partKind == 1)
    document->currentHeader = part;
  else
    document->currentFooter = part;
  status = DocxHdrFtr_CollectShapeTypes(slot, part);
  const int32_t objectsBefore = document->anchoredObjectCount;
  if (status == VK_SUCCESS) {
    double height = 0;
    document->y = partKind == 1 ? section->headerDistance : section->footerDistance;
    const int32_t listed = document->anchoredObjectCount;
    // A part that could not be opened has a null root, so the walk meets no children and nothing
    // is laid out.
    status = DocxHdrFtr_LayoutPart(document, pugi::xml_node(part->root).first_child().internal_object(), &height);
    slot->height = height;
    // The footer is drawn above the bottom by its measured height.
    DocxVml_PlaceAreaObjects(document, listed, partKind == 1 ? section->headerDistance
                                                             : section->pageHeight - section->footerDistance - height);
    // ApplyBodyOverlap reports through this document flag. It is moved to the slot and cleared, or
    // the next slot would be marked as overlapping too.
    if (document->headerOverlap) {
      slot->overlapsBody = 1;
      document->headerOverlap = 0;
    }
  }
  if (status == VK_SUCCESS) status = MoveWrapAreas(document, slot);
  // Not the body's first page's: every page showing the part draws them.
  if (status == VK_SUCCESS) status = MoveAnchoredObjects(document, slot, objectsBefore);
  if (status == VK_SUCCESS) {
    const DocxBodyCalls* calls = DocxBody_Calls(document);
    if (calls->ResetPosition(calls->user, document, 0) == kCancelled) status = kCancelled;
  }
  // The marginal is closed even after a failure, and its own result counts only when nothing
  // failed before.
  if (emits) {
    const int ended = builder->EndMarginal();
    if (status == VK_SUCCESS) status = ended;
  } else {
    hold.End();
  }
  return status;
}

}  // namespace docx_hdrftr_detail

int DocxXml_IsTableNode(DocxNode node) {
  return node && std::strcmp(pugi::xml_node(node).name(), "w:tbl") == 0 ? 1 : 0;
}

void DocxHdrFtr_OpenPart(DocxDocument* document, const DocxHdrFtrRef* source, DocxHdrFtrRef* destination) {
  // No status is returned, so callers have to look at the part's root: it stays null when the
  // reference cannot be opened or is of the wrong kind.
  if (!document || !source || !destination || !source->id[0] || !document->mainPart) return;
  const bool header = document->partKind == 1;
  if (!docx_hdrftr_detail::MakeParts(destination)) return;
  DocxPart* part = docx_hdrftr_detail::PartOf(destination, header ? 1 : 2);
  char id[kDocxNameCapacity];
  std::memcpy(id, source->id, sizeof id);
  // Clearing first removes the root of an earlier opening, so a failed attempt cannot leave the
  // old tree in use.
  std::memset(part, 0, sizeof *part);
  if (Docx_OpenRelatedPart(document, document->mainPart, id, part) != VK_SUCCESS) {
    std::memset(part, 0, sizeof *part);
    return;
  }
  // A reference to a part of another kind (the main part itself) has no root.
  if (part->xmlPart && part->xmlPart->loadStatus == kDocxPartLoaded && part->xmlPart->xml)
    part->root = part->xmlPart->xml->child(header ? "w:hdr" : "w:ftr").internal_object();
}

int DocxHdrFtr_CollectShapeTypes(DocxHdrFtrRef* slot, const DocxPart* part) {
  if (!slot) return VK_ERR_INVALID_PARAMETER;
  V_LocalFree(slot->shapeTypes, VK_SRC);
  slot->shapeTypes = nullptr;
  slot->shapeTypeCount = 0;
  if (!part || !part->root || !part->xmlPart || !part->xmlPart->xml) return VK_SUCCESS;
  // Every v:shapetype of the part's document, in document order; an
  // iterative walk, so the depth of the part costs no stack.
  const pugi::xml_node top = part->xmlPart->xml->document_element();
  // The first pass counts and the second fills an array of exactly that size, so both must walk
  // the same way. The slot owns the array alone; its entries are handles into the part's XML and
  // hold only while that is loaded.
  for (int pass = 0; pass < 2; ++pass) {
    int32_t count = 0;
    for (pugi::xml_node node = top; node;) {
      if (node.type() == pugi::node_element && std::strcmp(node.name(), "v:shapetype") == 0) {
        if (pass == 1) slot->shapeTypes[count] = node.internal_object();
        ++count;
      }
      // Children come first. A node without any climbs until an ancestor has a next sibling, and
      // reaching top again ends the walk.
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
      while (node && node != top && !node.next_sibling()) node = node.parent();
      node = node && node != top ? node.next_sibling() : pugi::xml_node();
    }
    if (count == 0) return VK_SUCCESS;
    if (pass == 0) {
      slot->shapeTypes = static_cast<DocxNode*>(V_LocalAllocInit(count, sizeof(DocxNode), VK_SRC));
      if (!slot->shapeTypes) return VK_ERR_NO_MEMORY;
    } else {
      // The count is set only once the array is filled, so it never covers entries not yet
      // written.
      slot->shapeTypeCount = count;
    }
  }
  return VK_SUCCESS;
}

int DocxHdrFtr_LayoutPart(DocxDocument* document, DocxNode firstChild, double* height) {
  using namespace docx_hdrftr_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (height) *height = 0;
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  ResetProperties(document);
  ClearStyleNames(document);
  // Drawings of the part take their pictures from its relationships.
  struct AreaKindScope {
    DocxDocument* d;
    int32_t saved;
    ~AreaKindScope() { d->areaKind = saved; }
  } scope{document, document->areaKind};
  if (document->partKind == 1 || document->partKind == 2) document->areaKind = document->partKind;
  // A footer is measured at another y than the one it is drawn at.
  document->hdrFtrAreaTop = document->y;
  int status = VK_SUCCESS;
  // While rendering, objects already pending are drawn in two rounds around the walk: 0 before the
  // text and 1 after it.
  if (document->rendering && document->anchoredObjectCount > 0) {
    status = areas->DrawAnchoredObjects(areas->user, document, 0);
    if (status == kCancelled) return status;
  }
  PartWalk walk = {document, areas, document->y, 0, 0};
  const int32_t objectsBefore = document->anchoredObjectCount;
  // An anchored object above its paragraph starts the part again, once.
  status = WalkPart(walk, pugi::xml_node(firstChild), true);
  if (status == 2) {
    // The objects of the first walk are anchored again by the second.
    if (document->anchoredObjectCount > objectsBefore) document->anchoredObjectCount = objectsBefore;
    // The second walk begins from the same top with the same defaults; what differs is the area
    // KeepOnlyArea left in the list. Passing false rules out another restart, so the part is
    // walked twice at most.
    document->y = walk.startY;
    walk.height = walk.framedBottom = 0;
    ResetProperties(document);
    ClearStyleNames(document);
    status = WalkPart(walk, pugi::xml_node(firstChild), false);
  }
  if (status != VK_SUCCESS) {
    ResetProperties(document);
    return status;
  }
  if (document->rendering && document->anchoredObjectCount > 0) {
    status = areas->DrawAnchoredObjects(areas->user, document, 1);
    if (status == kCancelled) return status;
  }
  // The part is as tall as its flow with the last owed spacing, or as its lowest frame if that
  // reaches further. A flow of 20 with 8 owed and a frame foot at 34 give 34.
  double total = std::max(walk.framedBottom, walk.height + document->para.spacingOwed);
  // Only measuring lets areas extend a header. On the page the stored slot already carries the
  // result.
  if (document->marginalMode && document->partKind == 1) ApplyBodyOverlap(document, &total);
  if (height) *height = total;
  return DocxCallStatusCallback(document->status);
}

int DocxHdrFtr_LayoutAllSections(DocxDocument* document) {
  using namespace docx_hdrftr_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  // These are kept because the loop overwrites them. It ends at the first failure but does not
  // return, so the lines after it put them back in that case too.
  const int32_t rendering = document->rendering;
  DocxSectionProps* current = document->currentSection;
  const int32_t partKind = document->partKind;
  document->marginalMode = 1;
  // With rendering off, DocxHdrFtr_LayoutPart skips its calls that draw the pending anchored
  // objects.
  document->rendering = 0;
  int status = VK_SUCCESS;
  for (DocxSectionProps* section = document->firstSection; section && status == VK_SUCCESS;
       section = section->next) {
    document->currentSection = section;
    document->columnWidth = section->pageWidth - (section->marginLeft + section->marginRight);
    document->partKind = 1;
    for (const SlotOrder& order : kHeaderSlots)
      if (status == VK_SUCCESS) status = LayOutSlot(document, section, order, 1);
    document->currentHeader = nullptr;
    document->partKind = 2;
    for (const SlotOrder& order : kFooterSlots)
      if (status == VK_SUCCESS) status = LayOutSlot(document, section, order, 2);
    document->currentFooter = nullptr;
  }
  document->currentHeader = document->currentFooter = nullptr;
  document->partKind = partKind;
  document->rendering = rendering;
  document->currentSection = current;
  document->marginalMode = 0;
  return status;
}

int DocxHdrFtr_LayoutPageParts(DocxDocument* document, int32_t page, const DocxSectionProps* section) {
  using namespace docx_hdrftr_detail;
  if (!document || !section) return VK_ERR_INVALID_PARAMETER;
  if (!document->rendering || !document->drawing) return VK_SUCCESS;
  // The slot and currentSection are not const, hence the cast; this function itself changes no
  // field of the section.
  auto* props = const_cast<DocxSectionProps*>(section);
  const int32_t partKind = document->partKind;
  const double y = document->y;
  DocxSectionProps* current = document->currentSection;
  document->currentSection = props;
  int status = VK_SUCCESS;
  for (int kind = 1; kind <= 2 && status == VK_SUCCESS; ++kind) {
    const int32_t index = DocxSection_PartSlot(document, page, section, kind);
    if (index < 0) continue;
    DocxHdrFtrRef* slot = &props->references[index];
    DocxPart* part = PartOf(slot, kind);
    // A slot that was never opened, or whose reference led to no fitting part, is passed over
    // without an error.
    if (!part || !part->root) continue;
    document->partKind = kind;
    if (kind == 1) {
      document->currentHeader = part;
      document->y = section->headerDistance;
    } else {
      document->currentFooter = part;
      // The footer's top comes from its stored height: a page height of 842, a footer distance of
      // 36 and a height of 40 put it at 766.
      document->y = section->pageHeight - section->footerDistance - slot->height;
    }
    // The walk changes document->y, so the top is kept here for both layers of objects.
    const double partTop = document->y;
    const int32_t areaKind = document->areaKind;
    // areaKind is set around each object layer because DocxHdrFtr_LayoutPart sets and restores it
    // only for its own run.
    document->areaKind = kind;
    status = DrawSlotObjects(document, slot, partTop, 1);
    document->areaKind = areaKind;
    if (status == VK_SUCCESS)
      status = DocxHdrFtr_LayoutPart(document, pugi::xml_node(part->root).first_child().internal_object(), nullptr);
    document->areaKind = kind;
    if (status == VK_SUCCESS) status = DrawSlotObjects(document, slot, partTop, 0);
    document->areaKind = areaKind;
  }
  // The page's body goes on after this call, so section, part kind and y are handed back as they
  // were found, after a failure as well.
  document->currentHeader = document->currentFooter = nullptr;
  document->currentSection = current;
  document->partKind = partKind;
  document->y = y;
  return status;
}

void DocxHdrFtr_FreeSlots(DocxSectionProps* section) {
  if (!section) return;
  // Pointers and counts are cleared together, so a second call finds nothing left to free. The
  // reference id stays, and the section could be laid out again.
  for (DocxHdrFtrRef& slot : section->references) {
    V_LocalFree(slot.shapeTypes, VK_SRC);
    V_LocalFree(slot.wrapAreas, VK_SRC);
    V_LocalFree(slot.anchoredObjects, VK_SRC);
    V_LocalFree(slot.parts, VK_SRC);
    slot.parts = nullptr;
    slot.shapeTypes = nullptr;
    slot.wrapAreas = nullptr;
    slot.anchoredObjects = nullptr;
    slot.shapeTypeCount = slot.wrapAreaCount = slot.anchoredObjectCount = 0;
  }
}
