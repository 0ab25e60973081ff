// VML text boxes: their content laid out as a small document (measured or
// drawn), linked boxes continuing one story, insets, anchors, fit to text,
// vertical flows; and WordArt text paths stretched over their shape.
#include <strings.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>

#include "DocxDrawing.h"
#include "DocxHdrFtr.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "DocxVml.h"
#include "DrawText.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace docx_vml_text_box_detail {

// Text boxes inside text boxes deeper than this are not laid out.
constexpr int32_t kVmlMaxTextBoxDepth = 16;
// Lines of one paragraph looked at when a linked box overflows.
constexpr int32_t kVmlMaxBoxLines = 4096;

// A zero, negative or NaN resolution gives the default, so callers can divide by the result.
double BoxResolution(const DocxDocument* d) { return d->resolution > 0 ? d->resolution : kDocxLayoutDpi; }

// Looks at direct children and returns the first match, or an empty node that tests false. Drawing
// asks for a match in any letter case, the fit pass for an exact one.
pugi::xml_node ContentOf(pugi::xml_node textBox, bool anyCase) {
  for (pugi::xml_node c = textBox.first_child(); c; c = c.next_sibling())
    if (anyCase ? strcasecmp(c.name(), "w:txbxContent") == 0 : std::strcmp(c.name(), "w:txbxContent") == 0) return c;
  return pugi::xml_node();
}

// The layout state a text box borrows from its paragraph.
struct SavedFlow {
  // SaveFlow fills this by position, so a field added or moved here must be added or moved there
  // at the same place, and put back in RestoreFlow. The drawing flag and wrapAroundObjects are not
  // part of it; code that changes those keeps its own copy.
  double x, y, columnOffsetX, textWidth, lastBlockHeight;
  int32_t textBoxContent, lineStart;
  double spacingOwed, spacingBefore;
};
SavedFlow SaveFlow(const DocxDocument* d) {
  return SavedFlow{d->x,         d->y,         d->columnOffsetX,  d->textWidth,        d->lastBlockHeight,
                   d->textBoxContent, d->lineStart, d->para.spacingOwed, d->para.spacingBefore};
}
void RestoreFlow(DocxDocument* d, const SavedFlow& s) {
  d->x = s.x;
  d->y = s.y;
  d->columnOffsetX = s.columnOffsetX;
  d->textWidth = s.textWidth;
  d->lastBlockHeight = s.lastBlockHeight;
  d->textBoxContent = s.textBoxContent;
  d->lineStart = s.lineStart;
  d->para.spacingOwed = s.spacingOwed;
  d->para.spacingBefore = s.spacingBefore;
}

// The content's left edge on the page: the area layout draws from the
// section's left margin plus the column offset.
void SetContentLeft(DocxDocument* d, double left) {
  // With a left margin of 96, a left edge of 150 gives a column offset of 54. The offset may be
  // negative when the box starts inside the margin.
  const DocxSectionProps* section = d->currentSection;
  d->columnOffsetX = left - DocxSection_LeftMargin(d, section);
}
// The inverse of SetContentLeft: margin 96 plus offset 54 gives 150 again.
double ContentLeft(const DocxDocument* d) {
  const DocxSectionProps* section = d->currentSection;
  return DocxSection_LeftMargin(d, section) + d->columnOffsetX;
}

}  // namespace docx_vml_text_box_detail

// ---- Linked overflow -------------------------------------------------------------------

int DocxNameList_Add(DocxTextBoxOverflowList* list, pugi::xml_node_struct* node, int32_t linesShown,
                     double remainingHeight, const char* name) {
  if (!list || !name) return VK_ERR_INVALID_PARAMETER;
  // The first entry for a name wins. A box is often measured and then drawn, and both passes
  // report the same overflow, so the second report must succeed without adding anything.
  if (DocxNameList_Find(list, name)) return VK_SUCCESS;
  auto* entry = static_cast<DocxTextBoxOverflowEntry*>(V_LocalAllocInit(1, sizeof(DocxTextBoxOverflowEntry), VK_SRC));
  if (!entry) return VK_ERR_NO_MEMORY;
  // The copy stops one byte short, and next is not set anywhere in this function: both the
  // terminator and the end of the list rely on the allocation coming back zeroed.
  std::strncpy(entry->name, name, sizeof entry->name - 1);
  entry->node = node;
  entry->linesShown = linesShown;
  entry->remainingHeight = remainingHeight;
  // Walking the address of the link, not the entry, lets an empty list and a filled one be
  // appended to in the same way.
  DocxTextBoxOverflowEntry** tail = &list->first;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  ++list->count;
  return VK_SUCCESS;
}

const DocxTextBoxOverflowEntry* DocxNameList_Find(const DocxTextBoxOverflowList* list, const char* name) {
  // A null list is a normal case: the document has none until some box first overflows.
  if (!list || !name) return nullptr;
  for (const DocxTextBoxOverflowEntry* e = list->first; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

void DocxNameList_Free(DocxTextBoxOverflowList* list) {
  if (!list) return;
  for (DocxTextBoxOverflowEntry* e = list->first; e;) {
    // The link must be read before its entry is freed. The nodes the entries point to belong to
    // the XML tree and are left alone.
    DocxTextBoxOverflowEntry* next = e->next;
    V_LocalFree(e, VK_SRC);
    e = next;
  }
  // The list header itself stays with its owner, emptied and ready for reuse.
  list->first = nullptr;
  list->count = 0;
}

void DocxVml_FreeTextBoxOverflow(DocxDocument* document) {
  if (!document || !document->textBoxOverflow) return;
  DocxNameList_Free(document->textBoxOverflow);
  V_LocalFree(document->textBoxOverflow, VK_SRC);
  // Clearing the pointer lets a second call return early and lets OverflowListOf start a new list.
  document->textBoxOverflow = nullptr;
}

namespace docx_vml_text_box_detail {

// Creates the list on first use. When that allocation fails the result is null, which
// DocxNameList_Add rejects and the layout code then reports as out of memory.
DocxTextBoxOverflowList* OverflowListOf(DocxDocument* d) {
  if (!d->textBoxOverflow)
    d->textBoxOverflow =
        static_cast<DocxTextBoxOverflowList*>(V_LocalAllocInit(1, sizeof(DocxTextBoxOverflowList), VK_SRC));
  return d->textBoxOverflow;
}

}  // namespace docx_vml_text_box_detail

void DocxVml_ReadInsets(DocxDocument* document, const char* inset, DocxVmlInsets* insets) {
  using namespace docx_vml_text_box_detail;
  if (!insets) return;
  const double r = document ? BoxResolution(document) : kDocxLayoutDpi;
  // Defaults come first, so whatever the attribute omits keeps them: at a resolution of 96 that is
  // 9.6 at the left and right and 4.8 at the top and bottom.
  insets->left = insets->right = static_cast<float>(0.1 * r);
  insets->top = insets->bottom = static_cast<float>(0.05 * r);
  if (!inset) return;
  // The attribute lists its values in the order left, top, right, bottom. For "0,,12pt" the left
  // and right are parsed, while the empty second part and the absent fourth leave top and bottom
  // at their defaults.
  float* order[4] = {&insets->left, &insets->top, &insets->right, &insets->bottom};
  const char* at = inset;
  for (int32_t i = 0; i < 4 && at; ++i) {
    const char* comma = std::strchr(at, ',');
    size_t n = comma ? static_cast<size_t>(comma - at) : std::strlen(at);
    char part[50] = {};
    // Longer parts are cut to 49 characters, which leaves the zero that ends the string in place.
    if (n > sizeof part - 1) n = sizeof part - 1;
    std::memcpy(part, at, n);
    if (part[0]) {
      const double v = DocxDrawing_ParseVmlLength(document, part);
      // A value that is not finite or is absurdly large is dropped in favour of the default, so it
      // cannot spoil the widths computed from the insets.
      if (std::isfinite(v) && std::fabs(v) < 1e6) *order[i] = static_cast<float>(v);
    }
    at = comma ? comma + 1 : nullptr;
  }
}

// ---- Content layout --------------------------------------------------------------------

int32_t DocxDocument::LayoutTextBoxContent(DocxNode first, DocxFlowContext* flow, DocxVmlShapeProps* props,
                                           const char* boxName, double* contentHeight, double availableWidth,
                                           int32_t measure, const DocxTextBoxOverflowEntry* overflow,
                                           const DocxVmlInsets* insets) {
  using namespace docx_vml_text_box_detail;
  // Too deep a nesting counts as success with no height added, so the outer boxes still lay out.
  if (textBoxContent >= kVmlMaxTextBoxDepth) return VK_SUCCESS;
  const SavedFlow saved = SaveFlow(this);
  // Without a flow or shape, as from LayoutContentAt, drawing is allowed. Otherwise the shape must
  // have a z-index of zero or more during the pass that draws objects, or have position 0 while
  // the drawing flag is set.
  const bool mayDraw = !flow || !props || (props->zIndex >= 0 && flow->drawObjectsNow) ||
                       (props->position == 0 && drawing);
  const bool draws = !measure && mayDraw && pageEngine && (rendering || drawing);
  // Zero when there is no shape, which switches off splitting below, since that needs a positive
  // height.
  const double availableHeight =
      props ? props->height - (insets ? insets->top + insets->bottom : 0) : 0;
  const DocxAreaCalls* areas = DocxArea_Calls(this);
  // The depth was saved before this step, so RestoreFlow at the end also undoes the count. Leaving
  // without it would use up a nesting level for good.
  ++textBoxContent;
  textWidth = availableWidth;
  double total = 0;
  int status = VK_SUCCESS;
  // The content gets its own flow context, released after each paragraph, so its state does not
  // mix with that of the paragraph holding the box.
  DocxFlowContext inner{};
  double* heights = nullptr;
  for (pugi::xml_node child(first); child && status == VK_SUCCESS; child = child.next_sibling()) {
    const char* name = child.name();
    double h = 0;
    bool stop = false;
    if (std::strcmp(name, "w:p") == 0) {
      DocxAreaLineRange range{};
      range.end = -1;
      // The skip applies to the paragraph that was split; the siblings after it start at their
      // first line.
      if (overflow && overflow->node == child.internal_object()) range.first = overflow->linesShown;
      // Splitting needs both a next box to name and a known height. Other boxes lay out their
      // paragraphs whole and leave the excess to the clip.
      const bool named = boxName && boxName[0] && availableHeight > 0;
      if (named) {
        // One buffer serves all paragraphs of this call and is allocated when the first one needs
        // it.
        if (!heights) heights = static_cast<double*>(V_LocalAlloc(kVmlMaxBoxLines, sizeof(double), VK_SRC));
        if (!heights) {
          status = VK_ERR_NO_MEMORY;
          break;
        }
        range.heights = heights;
        range.capacity = kVmlMaxBoxLines;
        // Measured first: a paragraph passing the box's bottom goes on in the next box.
        status = DocxText_LayoutArea(this, child.internal_object(), &inner, availableWidth, 0, &h, &range);
        DocxFreeFlowContext(&inner);
        if (status != VK_SUCCESS) break;
        // With 100 available, 70 used and three lines of 12, the paragraph would end at 106. The
        // room is 30, so two lines fit (24), fit becomes 2 and 12 remains for the next box. The
        // comparison is strict: a line ending exactly on the bottom edge moves on.
        if (total + h > availableHeight) {
          int32_t fit = range.first;
          double sum = 0;
          const double room = availableHeight - total;
          while (fit < range.count && sum + heights[fit] < room) sum += heights[fit++];
          double remaining = 0;
          for (int32_t i = fit; i < range.count; ++i) remaining += heights[i];
          // The paragraph's height can pass the bottom although all its lines fit. Then nothing is
          // recorded and it stays whole in this box.
          if (fit < range.count) {
            // Filed under the next box's name, which is how that box finds its starting paragraph
            // and line when it has no content of its own.
            status = DocxNameList_Add(OverflowListOf(this), child.internal_object(), fit, remaining, boxName);
            if (!textBoxOverflow) status = VK_ERR_NO_MEMORY;
            if (status != VK_SUCCESS) break;
            // Layout ends after this paragraph; the paragraphs behind it are reached by the next
            // box, which walks on from the recorded node.
            range.end = fit;
            stop = true;
          }
        }
      }
      // A paragraph in a chained box has been measured already, so it is laid out again just for
      // drawing. In other boxes this is the single pass, whether it draws or measures.
      if (draws || !named) {
        // A box continuing a chain starts at the line after those shown before.
        status = DocxText_LayoutArea(this, child.internal_object(), &inner, availableWidth, draws ? 1 : 0, &h,
                                     named || range.first > 0 ? &range : nullptr);
        DocxFreeFlowContext(&inner);
      } else if (stop) {
        // The measured height covers the whole paragraph, so when it was cut and is not drawn, the
        // height is summed again from the lines kept here: 24 in a split after two lines of 12.
        h = 0;
        for (int32_t i = range.first; i < range.end && i < range.count; ++i) h += heights[i];
      }
    } else if (std::strcmp(name, "w:tbl") == 0 && areas && areas->LayoutTable) {
      // Tables are taken whole, without splitting between boxes, and the floating result is not
      // used.
      int32_t floating = 0;
      status = areas->LayoutTable(areas->user, this, child.internal_object(), &h, &floating);
      if (status == VK_SUCCESS && draws && areas->DrawTable) status = areas->DrawTable(areas->user, this, child.internal_object());
    } else if (std::strcmp(name, "w:sdt") == 0 && areas && areas->ReadSdtBlock) {
      status = areas->ReadSdtBlock(areas->user, this, child.internal_object(), &inner, availableWidth, &h);
      DocxFreeFlowContext(&inner);
    }
    if (status != VK_SUCCESS) break;
    // One bad height would otherwise spread through the total and the position of every later
    // block.
    if (!std::isfinite(h) || h < 0) h = 0;
    total += h;
    // The next block is laid out from here, so y must advance even when only measuring.
    y += h;
    if (stop) break;
  }
  V_LocalFree(heights, VK_SRC);
  // Puts y back too, so callers learn the height through contentHeight alone.
  RestoreFlow(this, saved);
  if (status != VK_SUCCESS) return status;
  // Added, not assigned: the caller must start from zero. On failure it is left unchanged.
  if (contentHeight) *contentHeight += total;
  return DocxCallStatusCallback(this->status);
}

int32_t DocxDocument::LayoutContentAt(DocxNode first, const DocxParaLayout* paraLayout, double atX, double atY,
                                      double availableWidth) {
  using namespace docx_vml_text_box_detail;
  (void)paraLayout;
  // Not covered by SavedFlow, so it is kept apart; it is forced on because the layout draws only
  // while rendering or drawing is set.
  const int32_t savedDrawing = drawing;
  const SavedFlow saved = SaveFlow(this);
  drawing = 1;
  SetContentLeft(this, atX);
  y = atY;
  // With no flow or shape the content may draw at once, and with no name or height it is never
  // split.
  const int32_t status = LayoutTextBoxContent(first, nullptr, nullptr, nullptr, nullptr, availableWidth, 0, nullptr,
                                              nullptr);
  RestoreFlow(this, saved);
  drawing = savedDrawing;
  return status;
}

int DocxVml_LayoutTextBoxNode(DocxDocument* document, pugi::xml_node_struct* textBox, DocxFlowContext* flow,
                              double* contentHeight, DocxVmlShapeProps* props, int32_t* fit, double availableWidth,
                              int32_t* vertical) {
  using namespace docx_vml_text_box_detail;
  if (!document || !textBox || !props) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node box(textBox);
  pugi::xml_node content = ContentOf(box, false);
  // The text box's own style goes into separate properties, so parsing it does not overwrite those
  // of the shape.
  DocxVmlShapeProps own;
  DocxVmlShapeProps::Init(&own);
  const char* chain = nullptr;
  if (pugi::xml_attribute style = box.attribute("style")) {
    const int status = DocxVml_ParseStyle(document, flow, style.value(), textBox, &own, 1, nullptr);
    if (status != VK_SUCCESS) return status;
    // The flag is raised here but never cleared, so the caller must set its starting value.
    if (own.fitShapeToText == 1 && fit) *fit = 1;
    // Points into own, so it is valid only until this function returns.
    chain = own.nextTextBox[0] ? own.nextTextBox : nullptr;
  }
  if (fit && *fit && content && content.first_child()) {
    const double y = document->y;
    // Vertical text runs along the shape's height, so that height serves as the line width and the
    // measured total is really a width.
    const bool isVertical = own.layoutFlow == 1 || own.layoutFlow == 2;
    if (isVertical && vertical) *vertical = 1;
    const int status = document->LayoutTextBoxContent(content.first_child().internal_object(), flow, props, chain,
                                                      contentHeight, isVertical ? props->height : availableWidth, 1,
                                                      nullptr, nullptr);
    document->y = y;
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int DocxVml_FitShapeToTextBox(DocxDocument* document, pugi::xml_node_struct* shape, DocxFlowContext* flow,
                              DocxVmlShapeProps* props) {
  if (!document || !shape || !props) return VK_ERR_INVALID_PARAMETER;
  for (pugi::xml_node box = pugi::xml_node(shape).child("v:textbox"); box; box = box.next_sibling("v:textbox")) {
    DocxVmlInsets insets;
    DocxVml_ReadInsets(document, box.attribute("inset") ? box.attribute("inset").value() : nullptr, &insets);
    // The measuring pass may alter the flow, so a copy is put back before the status is even
    // checked.
    DocxFlowContext saved = flow ? *flow : DocxFlowContext{};
    double content = 0;
    int32_t fit = 0, vertical = 0;
    const int status = DocxVml_LayoutTextBoxNode(document, box.internal_object(), flow, &content, props, &fit,
                                                 props->width - insets.left - insets.right, &vertical);
    if (flow) *flow = saved;
    if (status != VK_SUCCESS) return status;
    // Content of 40 with the default insets at a resolution of 96 gives a height of 49.6, or for
    // vertical text a width of 59.2. With several text boxes, each later one starts from the size
    // set by the earlier ones.
    if (fit) {
      if (vertical)
        props->width = insets.left + content + insets.right;
      else
        props->height = insets.top + content + insets.bottom;
    }
  }
  return VK_SUCCESS;
}

// ---- Drawing ---------------------------------------------------------------------------

int DocxVml_RotateTextBoxContent(DocxDocument* document, const DocxVmlShapeProps* boxProps,
                                 const DocxVmlShapeProps* shapeProps, vkdrw::Matrix* saved, double x, double y) {
  // Returns 1 only if the transform was changed, which tells the caller whether the saved matrix
  // has to be put back.
  if (!document || !boxProps || !shapeProps || !document->pageEngine) return 0;
  const int32_t flow = boxProps->layoutFlow;
  if (flow != 1 && flow != 2) return 0;
  vkdrw::Engine* engine = document->pageEngine;
  // The caller's clip was set for unturned text, so it is dropped before the turned one is made.
  engine->ResetClip();
  vkdrw::Matrix turned{};
  if (saved) engine->GetTransform(saved);
  engine->GetTransform(&turned);
  // The pivot is the box's top left corner after the shape's own rotation about its centre. For a
  // 200 by 100 box at 0,0 turned by 90 degrees, the centre is 100,50 and the corner lands at about
  // 150,-50.
  const double cx = x + shapeProps->textBoxWidth / 2, cy = y + shapeProps->textBoxHeight / 2;
  const double a = shapeProps->rotation * 0.01745;
  const double px = cx + (x - cx) * std::cos(a) - (y - cy) * std::sin(a);
  const double py = cy + (x - cx) * std::sin(a) + (y - cy) * std::cos(a);
  // Layout units to output units. The pivot needs it because the matrix works in output units; the
  // clip below stays in layout units.
  const double k = document->outputResolution > 0 && document->resolution > 0
                       ? document->outputResolution / document->resolution
                       : 1;
  V_Matrix_RotateAt(&turned, flow == 1 ? 90.0 : 270.0, px * k, py * k);
  engine->SetTransform(&turned);
  // In turned coordinates width and height swap. For flow 1 and a 200 by 100 shape the clip
  // reaches 100 to the right of the pivot and 200 above it, which the quarter turn maps back onto
  // the shape.
  const double w = shapeProps->width, h = shapeProps->height;
  if (flow == 1)
    DrawObjs_SetClipRect(engine, px, py - w, px + h, py);
  else
    DrawObjs_SetClipRect(engine, px - h, py, px, py + w);
  // Moves the text's start into the turned clip by the same amount the clip was shifted. The
  // caller's RestoreFlow undoes it.
  if (flow == 1)
    document->y -= w;
  else
    document->columnOffsetX -= h;
  return 1;
}

int DocxVml_DrawTextBox(DocxDocument* document, pugi::xml_node_struct* textBox, DocxFlowContext* flow,
                        DocxVmlShapeProps* props, const DocxVmlLineFill* lineFill, const char* boxName, double x,
                        double y, double width, double height, int32_t drawBox, int32_t inGroup) {
  using namespace docx_vml_text_box_detail;
  if (!document || !textBox || !props) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node box(textBox);
  pugi::xml_node content = ContentOf(box, true);
  const SavedFlow saved = SaveFlow(document);
  const int32_t savedDrawing = document->drawing;
  if (document->rendering || document->secondOutputMode) document->drawing = 1;
  DocxVmlInsets insets;
  DocxVml_ReadInsets(document, box.attribute("inset") ? box.attribute("inset").value() : nullptr, &insets);
  DocxVmlShapeProps own;
  DocxVmlShapeProps::Init(&own);
  const char* chain = nullptr;
  int32_t fit = lineFill ? lineFill->fit : 0;
  if (pugi::xml_attribute style = box.attribute("style")) {
    own.fitShapeToText = fit;
    const int status = DocxVml_ParseStyle(document, flow, style.value(), textBox, &own, 1, nullptr);
    // The flow fields are still untouched here, so the drawing flag is all there is to undo.
    if (status != VK_SUCCESS) {
      document->drawing = savedDrawing;
      return status;
    }
    // A box naming itself as its successor gets no chain, or its overflow would be filed under its
    // own name.
    if (own.nextTextBox[0] && !(boxName && std::strcmp(own.nextTextBox, boxName) == 0)) chain = own.nextTextBox;
    fit = own.fitShapeToText;
  }
  const bool vertical = own.layoutFlow == 1 || own.layoutFlow == 2;
  const double available = vertical ? height - (insets.top + insets.bottom) : width - (insets.left + insets.right);
  // In a group the shape's margins act as offsets from x and y; outside one they are not added
  // again.
  const double left = x + insets.left + (inGroup ? props->marginLeft : 0);
  const double top = y + insets.top + (inGroup ? props->marginTop : 0);
  SetContentLeft(document, left);
  document->y = top;
  document->x = 0;
  document->lineStart = 1;
  const int32_t savedWrap = document->wrapAroundObjects;
  int status = VK_SUCCESS;
  DocxNode first = content ? content.first_child().internal_object() : nullptr;
  const DocxTextBoxOverflowEntry* overflow = nullptr;
  // Only a box without content continues another. Its predecessor must have been laid out before
  // it, or there is no entry yet and it stays empty.
  if (!first && boxName && boxName[0]) {
    overflow = DocxNameList_Find(document->textBoxOverflow, boxName);
    if (overflow) first = overflow->node;
  }
  // Layout reads the splitting height from the properties, so a copy carries the height passed in
  // without changing the shape's own.
  DocxVmlShapeProps boxed = *props;
  boxed.height = height;
  // Text at the top of a box of fixed size needs no measuring, which saves a full layout pass.
  if (first && (fit || std::strcmp(props->textAnchor, "top") != 0)) {
    double measured = 0;
    status = document->LayoutTextBoxContent(first, flow, &boxed, chain, &measured, available, 1, overflow, &insets);
    document->y = top;
    if (status == VK_SUCCESS) {
      if (fit) {
        // The box grows with the shape, so its clip shows all of the text.
        if (vertical)
          props->width = width = insets.left + measured + insets.right;
        else
          props->height = height = insets.top + measured + insets.bottom;
        // The copy must follow the grown height, or the drawing pass would split the text at the
        // old one.
        boxed.height = height;
      } else if (strcasecmp(props->textAnchor, "bottom") == 0) {
        // For y 0, height 200, text of 50 and an inset of 4.8 the text starts at 145.2. Text
        // taller than the box starts above it, and the clip hides its beginning.
        document->y = y + height - (measured + insets.bottom);
      } else {
        // Other anchors centre the text. Text of 260 in a height of 200 gives -30, so it starts at
        // the top inset instead and loses its end, not its beginning.
        const double offset = height / 2 - measured / 2;
        document->y = y + (offset < 0 ? insets.top : offset);
      }
    }
  }
  vkdrw::Engine* engine = document->pageEngine;
  // The box goes down before the text so as not to cover it, and after the fit so as to have the
  // final size.
  if (status == VK_SUCCESS && drawBox && lineFill && engine) {
    vkdrw::Pen* pen = nullptr;
    vkdrw::Brush* brush = nullptr;
    DocxVml_MakeLineFillTools(engine, lineFill, vkdrw::RectD{x, y, width, height}, &pen, &brush);
    status = DrawObjs_Rectangle(engine, pen, brush, ContentLeft(document) - insets.left, y, width, height);
    DrawObjs_DisposeIfSet(engine, pen);
    DrawObjs_DisposeIfSet(engine, brush);
    // A box that could not be painted does not stop the text; a user abort does.
    if (status != VK_ERR_USER_ABORT) status = VK_SUCCESS;
  }
  if (status == VK_SUCCESS && first) {
    if (props->wrapStyleNone) document->wrapAroundObjects = 0;
    if (document->drawing && engine) {
      const DocxSectionProps* section = document->currentSection;
      // Cuts at the top and bottom insets only; sideways the clip spans the page.
      DrawObjs_SetClipRect(engine, 0, y + insets.top, section ? section->pageWidth : x + width,
                           y + height - insets.bottom);
      vkdrw::Matrix kept{};
      // Must come after the clip above, which it replaces for vertical text, and before the
      // layout, whose start it moves.
      const int turned = DocxVml_RotateTextBoxContent(document, &own, props, &kept, x, y);
      status = document->LayoutTextBoxContent(first, flow, &boxed, chain, nullptr, available, 0, overflow, &insets);
      // After an abort the transform and clip are left as they are.
      if (status != VK_ERR_USER_ABORT) {
        if (turned) engine->SetTransform(&kept);
        DrawObjs_ResetClip(engine, 0);
      }
    } else {
      // Laid out even when nothing is drawn, so that overflow for a linked box is still recorded.
      status = document->LayoutTextBoxContent(first, flow, &boxed, chain, nullptr, available, 0, overflow, &insets);
    }
  }
  document->wrapAroundObjects = savedWrap;
  RestoreFlow(document, saved);
  document->drawing = savedDrawing;
  return status;
}

int DocxVml_DrawTextPath(DocxDocument* document, const DocxVmlShapeProps* props, const DocxShapeTextFormat* format,
                         DocxFlowContext* flow, DocxDrawingObject* object, uint32_t textColour) {
  using namespace docx_vml_text_box_detail;
  if (!document || !props || !format) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Engine* engine = document->pageEngine;
  if (!engine) return VK_SUCCESS;
  char text[kDocxVmlTextCapacity];
  std::memcpy(text, format->text, sizeof text);
  text[sizeof text - 1] = 0;
  double x = 0, y = 0;
  DocxVml_PositionShape(document, props, flow, object, &x, &y, 0);
  const DocxSectionProps* section = document->currentSection;
  // Centres on the page: a width of 200 on a page of 800 gives 300. The position found above is
  // then added as an offset, except for position 1, where it is dropped.
  if (props->horizontalAlign == 2 && section)
    x = section->pageWidth / 2 - props->width / 2 + (props->position == 1 ? 0 : x);
  DocxShapeTextFormat sized = *format;
  const double r = BoxResolution(document);
  if (format->fitShape) {
    // Whole points, stored doubled: a height of 100 at a resolution of 96 gives 75 points and a
    // size of 150. The range check also keeps the conversion to an integer defined.
    const double points = std::trunc(72.0 * props->height / r);
    sized.size = std::isfinite(points) && points > 0 && points < 1e5 ? static_cast<int32_t>(points) * 2 : 0;
  }
  DrawFontDesc font;
  DocxVml_MakeTextPathFont(&font, document, &sized);
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  DrawTextSize size{};
  if (length > 0) DrawObjs_MeasureText(document->measureEngine ? document->measureEngine : engine, text, length, &font, &size);
  // An empty text, or one without width, has nothing to stretch.
  if (!(size.width > 0) || !std::isfinite(size.width) || !(props->width > 0)) return DocxCallStatusCallback(document->status);
  const double k = document->outputResolution > 0 && document->resolution > 0 ? document->outputResolution / document->resolution : 1;
  vkdrw::Matrix saved{}, turned{};
  engine->GetTransform(&saved);
  turned = saved;
  // Text measuring 150 in a shape 300 wide gets a scale of 2. Just the horizontal axis is
  // stretched; the height comes from the font size.
  const double scale = props->width / size.width;
  V_Matrix_Scale(&turned, scale, 1);
  if (props->rotation != 0)
    V_Matrix_RotateAt(&turned, std::fmod(props->rotation, 360.0), k * (x + props->width / 2),
                      k * (y + props->height / 2));
  engine->SetTransform(&turned);
  const double savedScale = V_Matrix_GetM11(&saved);
  const double newScale = V_Matrix_GetM11(&turned);
  // The transform also stretches positions, so x and width are divided by the scale in effect:
  // with 2, an x of 100 is passed as 50 and lands on 100 again. A zero matrix element would make
  // the ratio useless, hence the fallback.
  const double g = savedScale != 0 && newScale != 0 ? newScale / savedScale : scale;
  int status = DrawObjs_DrawTextFlagged(engine, text, length, &font, textColour, 0, x / g, y, props->width / g,
                                        props->height, 0);
  // An abort leaves at once, with the stretched transform still set.
  if (status == VK_ERR_USER_ABORT) return status;
  engine->ResetTransform();
  engine->SetTransform(&saved);
  // Any other drawing error is dropped; the result is that of the status callback.
  return DocxCallStatusCallback(document->status);
}
