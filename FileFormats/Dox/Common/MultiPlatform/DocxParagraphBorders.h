// Paragraph borders: the boxes that adjacent paragraphs with equal sides
// share, collected for a range of sibling paragraphs, and the drawing of
// one box.
#ifndef VK_DOCX_PARAGRAPH_BORDERS_H
#define VK_DOCX_PARAGRAPH_BORDERS_H

#include <cstdint>

#include "DocxProps.h"

struct DocxDocument;
namespace pugi {
struct xml_node_struct;
}

struct DocxParagraphBorderRecord {
  DocxBorderSide top, left, right, bottom;
  int32_t between, bar;
  int32_t hasBorders;   // the paragraph has a w:pBdr, direct or from its style
  int32_t boxPosition;  // 0 alone, 1 first of a shared box, 2 a middle one, 3 continues the box before
  double boxX, boxY;
};

// Record index shares the box of record index - 1 when their four sides are
// equal in style, colour and width (the spaces may differ).
void DocxParagraphBorders_MergeWithPrevious(DocxParagraphBorderRecord* records, int32_t index);

// One zeroed record per sibling from first, at most count of them; w:p
// siblings get their borders and box positions. 1, or -1 without memory
// (nothing collected). *out is the caller's (V_LocalFree).
int DocxParagraphBorders_Collect(DocxDocument* document, pugi::xml_node_struct* first, int32_t count,
                                 DocxParagraphBorderRecord** out);

// 1 when paragraphs a and b both have borders and share one box.
int32_t DocxParagraphBorders_Share(DocxDocument* document, pugi::xml_node_struct* a, pugi::xml_node_struct* b);

// A box of border lines: the sides in the order top, bottom, left, right;
// spaceAbove and topSpace in pixels.
struct DocxBorderBox {
  DocxBorderSide sides[4];
  double spaceAbove;  // kept above the first line
  double topSpace;    // the top border's space
  int32_t continued;  // drawn on a page before: neither top nor bottom again
};

// Draws the box round [leftX, rightX] x [topY, bottomY], each side outside
// by its space: 1, the first failing line's status (-100 cancelled), or
// VK_ERR_INVALID_PARAMETER without a page engine.
int DocxParagraphBorders_DrawBox(DocxDocument* document, const DocxBorderBox* box, double leftX, double rightX,
                                 double topY, double bottomY, double bottomAdjust);

#endif
