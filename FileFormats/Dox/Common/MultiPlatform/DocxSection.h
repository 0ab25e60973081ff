// Sections of the body: page geometry, header/footer references, numbering,
// columns and page borders, read from every w:sectPr; the host's page
// override; and the text area of a page.
#ifndef VK_DOCX_SECTION_H
#define VK_DOCX_SECTION_H

#include <cstdint>

#include "DocxProps.h"
#include "DocxStructs.h"

namespace pugi {
class xml_node;
}

// The parts a header or footer reference opened.
struct DocxHdrFtrParts {
  DocxPart header;  // root: its w:hdr
  DocxPart footer;  // root: its w:ftr
};

// A header or footer reference: the relationship id of its part and what
// laying the part out once per load learnt of it (DocxHdrFtr.h).
struct DocxHdrFtrRef {
  char id[kDocxNameCapacity];
  double height;            // pixels below the header or footer distance
  // Owned, made when the slot is laid out: part records are large, and
  // most of a body's many sections open none (each section record is
  // zeroed when made).
  DocxHdrFtrParts* parts;
  DocxNode* shapeTypes;     // owned
  int32_t shapeTypeCount;
  int32_t overlapsBody;     // header slots: an anchored object reaches the body
  DocxWrapArea* wrapAreas;  // owned
  int32_t wrapAreaCount;
  // Owned: the part's anchored objects, drawn on every page that shows it;
  // those placed with a paragraph keep y from the part's top.
  DocxDrawingObject* anchoredObjects;
  int32_t anchoredObjectCount;
};

enum DocxHdrFtrSlot {
  kDocxFirstFooter = 0,
  kDocxDefaultFooter = 1,
  kDocxEvenFooter = 2,
  kDocxFirstHeader = 3,
  kDocxDefaultHeader = 4,
  kDocxEvenHeader = 5
};

struct DocxSectionColumn {
  double space;
  double width;
};

struct DocxPageBorders {
  DocxBorderSide top, left, right, bottom;
  int32_t offsetFromPage;
  int32_t display;  // w:display: 0 every page, 1 a title page only, 2 all but a title page
};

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
  int32_t numberingFormat;
  DocxHdrFtrRef references[6];  // DocxHdrFtrSlot
  int32_t hasHeaderOrFooter, hasHeader, hasFooter;
  int32_t sectionType;  // 0 nextPage, 1 nextColumn, 2 continuous, 3 evenPage, 4 oddPage
  int32_t rtlGutter;
  int32_t titlePage;
  double widthScale;
  int32_t columnCount;
  int32_t columnSeparator;
  DocxSectionColumn* columns;  // columnCount entries
  DocxSectionProps* next;
  int32_t numberingValue;  // maintained by the layout
  int32_t firstPage;       // maintained by the layout
  int32_t defaultFooterUnchanged;
  int32_t index;
  DocxPageBorders pageBorders;
  int32_t hasPageBorders;
  int32_t topMarginExact;
  int32_t gridType;  // 1 lines, 2 linesAndChars, 3 snapToChars
  int32_t gridCharSpace;
  int32_t gridLinePitch;
  double lastColumnWidth;  // the width of the last column, as the layout reads it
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
// At most this many columns; fewer when the text width cannot hold one pixel each.
constexpr int32_t kDocxMaxColumns = 64;
// More sections than this are not read: the last w:sectPr still ends the body.
// A mail merge gives each letter a section: tens of thousands are real
// documents (a section record is about a kilobyte).
constexpr int32_t kDocxMaxSections = 100000;

// Reads every section of the main part's w:body into the document's list; the
// first becomes current. 1, -1 memory, -11 a page edge not positive, or the
// status callback's answer.
int DocxSection_LoadSections(DocxDocument* document, DocxLoadContext* context);
// Fills one record from a w:sectPr (defaults first): 1, -1 or -11. A null
// context suppresses the page override.
int DocxSection_ReadSectPr(DocxDocument* document, const pugi::xml_node& sectPr, DocxSectionProps* section,
                           DocxLoadContext* context);
// The column array sized for the w:num read (cols may be null: one column).
int DocxSection_ReadColumns(DocxDocument* document, DocxNode cols, DocxSectionProps* section);
int DocxSection_ReadPageBorders(DocxDocument* document, DocxNode borders, DocxPageBorders* out);
// The host's page size and margins, when its custom-size flag is set.
void DocxSection_ApplyPageOverride(DocxDocument* document, DocxSectionProps* section, const RenderSettings* settings,
                                   UnitConvertFunction convert);
void DocxSection_FreeList(DocxSectionList* list);

// The text area of a page: header and footer extents, column width and body
// height. Returns 1.
int DocxSection_SetPageMargins(DocxDocument* document, int32_t page, int32_t displayPage);
int DocxSection_SetPageMarginsFor(DocxDocument* document, int32_t page, int32_t displayPage,
                                  const DocxSectionProps* section);
// The left and right margins of the page laid out: on an even page of a
// document with mirrored margins they trade places, so the inside margin
// stays at the fold (the text width is the same on both).
double DocxSection_LeftMargin(const DocxDocument* document, const DocxSectionProps* section);
double DocxSection_RightMargin(const DocxDocument* document, const DocxSectionProps* section);
// The slot of page's header (kind 1) or footer (kind 2) among section's
// references: that of the page's set (first page, default, even); -1 for none.
int32_t DocxSection_PartSlot(const DocxDocument* document, int32_t page, const DocxSectionProps* section,
                             int32_t kind);
// Whether page (1-based) trades its margins; the builder road keeps the
// stored margins, its peer mirrors them itself.
int32_t DocxSection_PageIsMirrored(const DocxDocument* document, int32_t page);
// Header and footer objects are laid out once with the odd page's margins;
// those standing from the margin, the column, the character or the right
// margin (relativeFromH codes 0, 2, 3, 5) move by the mirror shift on an
// even page, and so do their wrap areas.
int32_t DocxSection_MovesWithMargins(int32_t relativeFromH);
double DocxSection_MirrorShift(const DocxDocument* document, int32_t page, const DocxSectionProps* section);

#endif
