// Sections of the body: page geometry, header/footer presence, numbering
// start and columns, read from every w:sectPr; and the text area of a page.
#ifndef VK_DOCX_SECTION_H
#define VK_DOCX_SECTION_H

#include <cstdint>

#include "DocxStructs.h"

namespace pugi {
class xml_node;
}

// Geometry in pixels at the document resolution.
struct DocxSectionProps {
  double pageHeight;
  double pageWidth;
  int32_t orientation;
  double marginTop, marginBottom, marginLeft, marginRight;
  double headerDistance, footerDistance;
  double gutter;
  int32_t numberingStart;
  int32_t hasNumberingStart;
  int32_t hasHeaderOrFooter, hasHeader, hasFooter;
  int32_t sectionType;  // 0 nextPage, 1 nextColumn, 2 continuous, 3 evenPage, 4 oddPage
  int32_t titlePage;
  double widthScale;
  int32_t columnCount;
  double lastColumnWidth;
  int32_t numberingValue;  // maintained by the layout
  int32_t firstPage;       // maintained by the layout
  int32_t index;
  int32_t hasPageBorders;
  int32_t topMarginExact;
  int32_t gridType;  // 1 lines, 2 linesAndChars, 3 snapToChars
  int32_t gridCharSpace;
  int32_t gridLinePitch;
  DocxSectionProps* next;
};

struct DocxSectionList {
  DocxSectionProps* first;
  DocxSectionProps* last;
  int32_t count;
  int32_t hasHeaderFooterParts;
};

// The largest page edge a section may give, 22 inches: larger sizes are cut
// to it so no page bitmap grows without bound.
constexpr int32_t kDocxLargestPageTwips = 31680;

// Reads every section of the main part's w:body into the document's list; the
// first becomes current. 1, -1 memory, -11 a page edge not positive, or the
// status callback's answer.
int DocxSection_LoadSections(DocxDocument* document, DocxLoadContext* context);
// Fills one record from a w:sectPr (defaults first): 1 or -11.
int DocxSection_ReadSectPr(DocxDocument* document, const pugi::xml_node& sectPr, DocxSectionProps* section);
void DocxSection_FreeList(DocxSectionList* list);

// The text area of a page: header and footer extents, column width and body
// height. Returns 1.
int DocxSection_SetPageMargins(DocxDocument* document, int32_t page, int32_t displayPage);
int DocxSection_SetPageMarginsFor(DocxDocument* document, int32_t page, int32_t displayPage,
                                  const DocxSectionProps* section);

#endif
