/*
 * Reads the borders that paragraphs carry directly or through their style, decides which
 * neighbouring paragraphs share one box, and draws the box. One lookup turns a paragraph into a
 * four-side set, ordered top, left, right, bottom; the sharing tests all compare such sets.
 * Collect marks runs over a whole sibling list, Share compares two given paragraphs, and the
 * next-paragraph test works step by step against a set kept on the document, so its answers depend
 * on the order of calls. Drawing takes a separate box structure with its own side order and draws
 * each side through the line routine.
 */
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "DocxBody.h"
#include "DocxLayout.h"
#include "DocxParagraphBorders.h"
#include "DocxRead.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_paragraph_borders_detail {

constexpr int32_t kDoubleBorder = 4;

// The borders of a paragraph: the first of its w:pPr children that settles
// them, a w:pBdr or a w:pStyle whose style has one; false when none does.
bool BordersOf(DocxDocument* document, const pugi::xml_node& paragraph, DocxBorderSet* out) {
  // Cleared first so that the caller gets a defined set even when the answer is false.
  std::memset(out, 0, sizeof *out);
  for (pugi::xml_node child = paragraph.child("w:pPr").first_child(); child; child = child.next_sibling()) {
    pugi::xml_node group;
    if (std::strcmp(child.name(), "w:pBdr") == 0) {
      group = child;
    } else if (std::strcmp(child.name(), "w:pStyle") == 0) {
      const DocxStyleEntry* style = DocxStyle_Find(document, child.attribute("w:val").value());
      // The style record holds the first child of its w:pPr: walk the siblings.
      for (pugi::xml_node p(style ? style->paraProps : nullptr); p && !group; p = p.next_sibling())
        if (std::strcmp(p.name(), "w:pBdr") == 0) group = p;
    }
    // A style without borders does not end the search; a later child can still settle them.
    if (!group) continue;
    DocxParser_ParseBorders(document, group.internal_object(), out->sides);
    return true;
  }
  return false;
}

// Pairs sides by index, so both arrays must hold four sides in the same order.
bool SidesEqual(const DocxBorderSide* a, const DocxBorderSide* b) {
  for (int side = 0; side < 4; ++side)
    if (!DocxBorder_Equal(&a[side], &b[side])) return false;
  return true;
}

}  // namespace docx_paragraph_borders_detail

// Spacing and the present flag are not compared, so sides differing only in those count as equal.
// Two nulls are equal, one null is not.
int DocxBorder_Equal(const DocxBorderSide* a, const DocxBorderSide* b) {
  if (!a || !b) return a == b;
  return a->colour == b->colour && a->style == b->style && a->size == b->size;
}

// Compares the following paragraph with the set remembered from an earlier call, not with the
// borders of the paragraph passed in. Calls should therefore follow document order. The immediate
// sibling must be a w:p, and any other node there gives 0.
int DocxParser_NextParagraphSharesBorders(DocxDocument* document, DocxNode paragraph) {
  using namespace docx_paragraph_borders_detail;
  if (!document || !paragraph) return 0;
  const pugi::xml_node next = pugi::xml_node(paragraph).next_sibling();
  if (!next || std::strcmp(next.name(), "w:p") != 0) return 0;
  DocxBorderSet found;
  if (!BordersOf(document, next, &found)) return 0;
  if (!document->previousBorders) {
    document->previousBorders = static_cast<DocxBorderSet*>(V_LocalAllocInit(1, sizeof(DocxBorderSet), VK_SRC));
    if (!document->previousBorders) return 0;
  }
  DocxBorderSet& previous = *document->previousBorders;
  // Bottom, right, left, top.
  int shared = 1;
  for (int side : {3, 2, 1, 0}) shared = shared && DocxBorder_Equal(&previous.sides[side], &found.sides[side]);
  // Stored even after a mismatch, because the next call compares against it. The returns above
  // leave the remembered set as it was.
  previous = found;
  return shared;
}

// A double border (4) takes the default here; its second line comes from Docx_DrawBorderLine.
int32_t Docx_BorderDashStyle(int32_t style) {
  switch (style) {
    case 0:
    case 1: return 5;  // nil and none: no line
    case 5: return 2;  // dotted
    case 6: return 1;  // dashed
    case 22: return 3;  // dashDotStroked
    default: return 0;
  }
}

int Docx_DrawBorderLine(vkdrw::Engine* engine, const DocxBorderSide* border, DocxDocument* document, int32_t side,
                        double x1, double y1, double x2, double y2) {
  if (!engine || !border || !document) return VK_ERR_INVALID_PARAMETER;
  const double resolution = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  // Size counts eighths of a point: 24 at 144 dpi is 3 points, so 6 pixels. Anything below 8 gets
  // the minimum width of 1.
  const int32_t width = border->size < 8 ? 1 : static_cast<int32_t>((border->size / 8) * resolution / 72);
  vkdrw::Pen* pen = nullptr;
  // The pen is tested, not the result: style 5 (nil, none) makes none.
  DrawObjs_MakePen(engine, border->colour, Docx_BorderDashStyle(border->style), &pen, nullptr, width);
  int status = VK_SUCCESS;
  if (pen) {
    const double half = width / 2.0;
    // Vertical lines move outward by half their width and grow by half at both ends, to cover the
    // corners. With width 6, a left line at x 100 from y 50 to 200 runs at x 97 from 47 to 203.
    if (side == 1 || side == 3) {
      const double outward = side == 1 ? -half : half;
      x1 += outward;
      x2 += outward;
      y1 -= half;
      y2 += half;
    }
    status = engine->DrawLine(pen, x1, y1, x2, y2);
    if (status == VK_SUCCESS && border->style == docx_paragraph_borders_detail::kDoubleBorder) {
      // The offset is a quarter of size in points, twice the pen width: size 24 at 144 dpi gives
      // 12 pixels for a 6 pixel pen, leaving 6 clear. The second line goes right of a vertical
      // line and below a horizontal one.
      const double gap = border->size * 2 * 0.125 / 72 * resolution;
      const bool vertical = side == 1 || side == 3;
      status = engine->DrawLine(pen, x1 + (vertical ? gap : 0), y1 + (vertical ? 0 : gap), x2 + (vertical ? gap : 0),
                                y2 + (vertical ? 0 : gap));
    }
    engine->DisposeObject(pen);
  }
  // The callback runs even when nothing was drawn, but a drawing error takes precedence over its
  // answer.
  const int answer = DocxCallStatusCallback(document->status);
  return status == VK_SUCCESS ? answer : status;
}

// Must be called with rising indexes, since each call may revise the position given by the one
// before.
void DocxParagraphBorders_MergeWithPrevious(DocxParagraphBorderRecord* records, int32_t index) {
  if (!records || index <= 0) return;
  DocxParagraphBorderRecord& previous = records[index - 1];
  DocxParagraphBorderRecord& current = records[index];
  const DocxBorderSide a[] = {previous.top, previous.left, previous.right, previous.bottom};
  const DocxBorderSide b[] = {current.top, current.left, current.right, current.bottom};
  if (!docx_paragraph_borders_detail::SidesEqual(a, b)) return;
  // Position 0 stands alone, 1 opens a run, 2 is inside and 3 closes it. Three equal paragraphs go
  // 1, 3 after the first merge and 1, 2, 3 after the second.
  previous.boxPosition = previous.boxPosition == 0 ? 1 : 2;
  current.boxPosition = 3;
}

int DocxParagraphBorders_Collect(DocxDocument* document, pugi::xml_node_struct* first, int32_t count,
                                 DocxParagraphBorderRecord** out) {
  using namespace docx_paragraph_borders_detail;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  // An empty request succeeds with a null array, so callers must check the pointer as well as the
  // status.
  if (!document || count <= 0) return VK_SUCCESS;
  auto* records =
      static_cast<DocxParagraphBorderRecord*>(V_LocalAllocInit(count, sizeof(DocxParagraphBorderRecord), VK_SRC));
  if (!records) return VK_ERR_NO_MEMORY;
  int32_t i = 0;
  // The index counts every sibling, not just paragraphs, so records line up with node positions. A
  // table or a borderless paragraph keeps an unfilled record, which breaks a run.
  for (pugi::xml_node node(first); node && i < count; node = node.next_sibling(), ++i) {
    if (std::strcmp(node.name(), "w:p") != 0) continue;
    DocxBorderSet set;
    if (!BordersOf(document, node, &set)) continue;
    DocxParagraphBorderRecord& record = records[i];
    record.top = set.sides[0];
    record.left = set.sides[1];
    record.right = set.sides[2];
    record.bottom = set.sides[3];
    record.hasBorders = 1;
    if (i > 0 && records[i - 1].hasBorders) DocxParagraphBorders_MergeWithPrevious(records, i);
  }
  *out = records;
  return VK_SUCCESS;
}

// Reads both paragraphs afresh and leaves the document's remembered set alone. It does not check
// that they are adjacent.
int32_t DocxParagraphBorders_Share(DocxDocument* document, pugi::xml_node_struct* a, pugi::xml_node_struct* b) {
  using namespace docx_paragraph_borders_detail;
  if (!document || !a || !b) return 0;
  const pugi::xml_node first(a), second(b);
  if (std::strcmp(first.name(), "w:p") != 0 || std::strcmp(second.name(), "w:p") != 0) return 0;
  DocxBorderSet one, two;
  if (!BordersOf(document, first, &one) || !BordersOf(document, second, &two)) return 0;
  return SidesEqual(one.sides, two.sides) ? 1 : 0;
}

int DocxParagraphBorders_DrawBox(DocxDocument* document, const DocxBorderBox* box, double leftX, double rightX,
                                 double topY, double bottomY, double bottomAdjust) {
  if (!document || !box || !document->pageEngine) return VK_ERR_INVALID_PARAMETER;
  const double dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  // The box orders its sides top, bottom, left, right, unlike DocxBorderSet.
  const DocxBorderSide& top = box->sides[0];
  const DocxBorderSide& bottom = box->sides[1];
  const DocxBorderSide& left = box->sides[2];
  const DocxBorderSide& right = box->sides[3];
  // Spaces are points; one read from a file is kept within a page's reach.
  const auto s = [dpi](const DocxBorderSide& side) {
    // The limit applies after conversion, so it is 1000 pixels either way, not points. A space of
    // 4 at 144 dpi gives 8.
    return side.present ? std::max(-1000.0, std::min(1000.0, side.space * dpi / 72.0)) : 0.0;
  };
  const double x1 = leftX - s(left), x2 = rightX + s(right);
  // With topY 100, spaceAbove 20 and topSpace 5, the box starts at 85, or at 95 when continued.
  const double lineTop = box->continued ? topY - box->topSpace : topY - box->spaceAbove + box->topSpace;
  const double lineBottom = bottomY + s(bottom) + (box->continued ? bottomAdjust : -bottomAdjust);
  vkdrw::Engine* engine = document->pageEngine;
  int status = VK_SUCCESS;
  // A continued box gets only its left and right lines. The side codes passed on are 0 top, 1
  // left, 2 bottom, 3 right, not indexes into the box.
  if (top.present && !box->continued) status = Docx_DrawBorderLine(engine, &top, document, 0, x1, lineTop, x2, lineTop);
  // The first status other than VK_SUCCESS, a callback answer included, skips the remaining sides
  // and is returned.
  if (status == VK_SUCCESS && left.present)
    status = Docx_DrawBorderLine(engine, &left, document, 1, x1, lineTop, x1, lineBottom);
  if (status == VK_SUCCESS && right.present)
    status = Docx_DrawBorderLine(engine, &right, document, 3, x2, lineTop, x2, lineBottom);
  if (status == VK_SUCCESS && bottom.present && !box->continued)
    status = Docx_DrawBorderLine(engine, &bottom, document, 2, x1, lineBottom, x2, lineBottom);
  return status;
}
