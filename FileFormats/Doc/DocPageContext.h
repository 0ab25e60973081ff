// The per-page drawing context of Word binary pages and the small services
// the layout and drawing call most: where a line starts, the running x,
// colour indexes and records, and the merge of a paragraph's tab stops.
#ifndef VK_DOC_PAGECONTEXT_H
#define VK_DOC_PAGECONTEXT_H

#include <cstdint>

#include "CpsProp.h"
#include "PropPars.h"
#include "Read.h"
struct BITMAPHANDLE;
struct DocTextItem;

struct DocPageContext {
  DocLayout* layout;
  // Page drawing converts every horizontal twip value with the pixel divisor.
  int32_t unitMode;
  double fineDivisor;
  double twipsPerPixel;
  double dpi;
  BITMAPHANDLE* pageBitmap;
  vkdrw::Engine* engine;
  int32_t engineOwned;
  int32_t hostEngine;
  double originY;
  double topLimit, footerReserve, bottomLimit;
  int32_t pageNumber;
  double layoutResolution;
  double outputResolution;
  DocStory* textBoxStory;
  int32_t inMarginal;
  char dataPath[kDocPathChars];
  VKRHANDLE dataHandle;
  const StatusCallbackRecord* status;
  // The host's decoder of picture bytes for this drawing (null: the layout's).
  decltype(DocLayout::loadFromMemory) loadFromMemory;

  double currentX;
  double xExtra;
  double lineNaturalWidth;
  uint32_t spaceCount;
  double spaceExtra;
  double lineWidth;
  double rightCut;  // what a floating area on the right takes off this line's width
  double justificationBase;
  int32_t lineIndent;  // twips
  int32_t firstLine;
  uint8_t lineAlignment;
  uint8_t rightToLeftTable;
  int32_t frameBase;
  double cellBaseX, cellOffset, cellWidth, cellContentWidth;
  int32_t cellLeftMargin, cellRightMargin;  // twips
  const DocSection* section;
  // Page drawing: the copy of a continuous section begun on the page.
  DocSection continuedSection;

  // Text drawing. The reader gives fonts and options; penY is the top of the
  // current line; wrap widths bound field results (cellWrapWidth in cells);
  // the two colours (0 = none) decide automatic text colour; a set hyperlink
  // flag attaches hyperlinkUrl (kernel memory, the context's) to every run;
  // with textOutput set characters become text items instead of drawing.
  const DocReader* reader;
  double penY;
  double lineXOffset;
  double lineHeight, ascent, descent, lineBoxHeight;
  uint8_t gridPlaced;  // the line snapped to the grid: its ascent holds its place in its rows
  uint8_t textRises;   // exact spacing shorter than the text: the text rises over the line's top
  const void* openPlacement;  // the innermost text placement alive on this context (its drawing's own)
  int32_t baselineAtBottom;
  uint8_t rightToLeft;
  double listIndent;  // the list label's width on the line
  double cellWrapWidth, defaultWrapWidth;
  int32_t justifyCount;
  double justifyWidth;
  double lastSpaceBefore, lastSpaceAfter;
  double labelOriginY;
  uint32_t cellShading, textBackground;
  // Text drawing: where the last character border's top and bottom rules
  // ended, so that the next segment of the same box joins them across the
  // room a justified space adds.
  double runBorderEnd;
  int32_t textOutput;
  int32_t hyperlinkOn;
  char* hyperlinkUrl;
  DocTextItem* textItems;  // kernel memory, the context's
  int32_t textItemCount, textItemCapacity;

  // Table drawing: the line-spacing extra of the line drawn, whether the
  // line holds a picture, the height of a floating table's rows drawn so far
  // (its next row's top), and the text width (twips) of the rotated cell
  // being drawn.
  double lineExtra;
  int32_t lineKind;
  double floatingTableOffset;
  double rotatedTextWidth;

  // Paragraph borders: the character range being drawn (its first index and
  // limit), so boxes of paragraphs with the same borders join inside it.
  int32_t rangeFirst, rangeLimit;

  // Shape drawing: set while a box of a linked text-box chain is drawn; the
  // range (first, last character) the paragraph drawing could not fit into
  // the previous box of the chain; set while a group child is drawn.
  int32_t textBoxChain;
  int32_t continuationFirst, continuationLast;
  int32_t groupChild;
  // The text rectangle (left, top, right, bottom) and anchor of the text
  // box being drawn, while textBoxOn: the page's, not written on the shared
  // text-box story's characters.
  double textBox[4];
  int32_t textBoxAnchor, textBoxOn;

  // Note drawing: the note whose text is drawn, and its own reference mark
  // at the text's start (which carries no note), which shows its number.
  const DocNoteRecord* drawnNote;
  const DocCharRecord* drawnNoteMark;
};

// The decoder of picture bytes a page's drawing uses.
inline decltype(DocLayout::loadFromMemory) DocPage_PictureLoader(const DocPageContext* page) {
  if (page->loadFromMemory) return page->loadFromMemory;
  return page->layout ? page->layout->loadFromMemory : nullptr;
}

enum DocLineStartType : int32_t {
  kDocLinePage = 1,
  kDocLineCell = 2,
  kDocLineFrame = 3,
  kDocLineIndent = 4,
};

// x of a line's start in layout units; a is the content width, b a second
// width, c an offset; apply asks for the paragraph's alignment.
double DocPage_LineStartX(DocPageContext* context, const DocParaRecord* paragraph, int32_t type, int32_t apply,
                          double a, double b, double c);
void DocPage_SetX(DocPageContext* context, double value);
double DocPage_AdvanceX(DocPageContext* context, double d);

// Colour indexes 1-16; any other index gives the default. Colours are 0xAABBGGRR.
int32_t Doc_IcoToColor(int32_t ico, uint32_t* colour, uint32_t defaultColour);
uint32_t Doc_IcoToRgb(int32_t ico, uint32_t colour, uint8_t alpha);
// A COLORREF record {red, green, blue, fAuto}; fAuto 0xFF gives the default.
uint32_t Doc_ResolveColor(const uint8_t record[4], uint32_t defaultColour);

// Merges the paragraph's tab changes into one sorted list of at most 64 stops
// (a kernel block the caller owns; one already at *tabs is released). firstLine packs the first-line kind in
// the low byte and, above it, where a hanging paragraph's hidden stop
// stands from the margin. Returns the status callback's
// answer, or the allocation failure's.
int32_t DocRead_MergeTabStops(const DocReader* reader, DocTabStop** tabs, int16_t* tabCount, const DocPap* pap,
                              int32_t firstLine);

#endif
