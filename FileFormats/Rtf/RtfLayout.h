// Layout records of the page calculation: lines and paragraph layouts, the
// positions where pages and columns start and end, the pages, and the
// per-section bookkeeping of columns. Lengths are layout pixels (150 per
// inch) unless a comment says otherwise.
#ifndef VK_RTF_RTFLAYOUT_H
#define VK_RTF_RTFLAYOUT_H

#include <cstdint>

#include "RtfModel.h"

// Characters of a paragraph, as the lines count them: a text run counts its
// UTF-8 bytes, a tab or positional tab one, every other run none.
struct RtfLine {
  double top;  // inside the paragraph; the first line starts at the space before
  double naturalHeight;
  double height;
  double ascent, descent;
  int32_t firstChar;
  int32_t lastChar;  // -1: the line holds no character
  double multipleExtra;
  double rightLimit;  // -1: none
  double curX;
  int32_t objectFlag;
  double objectHeight;
  int32_t floatMarker;
  int32_t gapCount;
  int32_t gapFlag;
  double verticalGap;
  double widthWithSpaces, widthWithoutSpaces;
  int32_t spaceCount, trailingSpaces;
  double noteHeight, noteSeparator;
  double trailingWidth;  // width of the spaces that end the line's last word
  RtfLine* next;
  // Where the line starts when an exclusion beside it moves its start (0:
  // at the indent).
  double startX;
};

// The result of one tab or positional-tab run.
struct RtfTabResult {
  int16_t kind;  // 0 left, 1 right, 2 centre, 3 decimal
  int16_t leader;
  int32_t done;
  double width;  // the gap; shrinks while the words after it are aligned
};
static_assert(sizeof(RtfTabResult) == 16, "16-byte tab results");

// A positioned frame of a framed paragraph (layout pixels, x from the left
// margin, y from the body top).
struct RtfFrameLayout {
  int32_t placed;
  double x, y;
  double width, height;
  double stackOffset;
  double distY, distX;
  int32_t wrap;
  int32_t hasDropCap, dropCapLines, dropCapKind;
};

// Where text of the page may not stand (x from the left margin, y from the
// body top).
struct RtfWrapRect {
  int32_t active;
  double left, top, width, height;
  int32_t anchorIndex;
};

struct RtfParaLayout {
  int32_t isFramed;
  double y, x;
  double textHeight;
  double width;
  int32_t lineCount;
  double spaceAfter, spaceBefore;
  double wrapOffset;
  RtfLine* firstLine;
  RtfLine* lastLine;
  double firstIndent, leftIndent, rightIndent;
  RtfTabResult* tabs;
  int32_t tabCount, tabsDone;
  RtfTabResult* ptabs;
  int32_t ptabCount, ptabsDone;
  int32_t firstLineShown;
  double pieceColumnWidth;
  int32_t isPiece;
  int32_t placedShapesAtStart, wrapRectsAtStart;
  int32_t pageBreakBefore;
  int32_t isEmpty;
  double noteHeight, noteSeparator;
  // Characters laid so far; the paragraph's run kinds the line builder saw.
  int32_t charCount;
  // The list label: its start from the paragraph's left and its width.
  int32_t hasListLabel;
  double listX, listWidth;
  // 1-based page whose bottom shows the paragraph's footnotes (0: none).
  int32_t notePage;
  // The frame of a framed paragraph, or null.
  RtfFrameLayout* frame;
};

// An endnote paragraph placed after the body: its page (1-based) and its top
// inside the body area; a null paragraph stands for the rule above the notes.
struct RtfPlacedNote {
  const RtfParagraph* paragraph;
  int32_t page;
  double y;
};

struct RtfParaSplit {
  int32_t firstLine;
  int32_t lastLine;  // -1: to the end
  double usedHeight;
  double restHeight;
  double noteCarry;
  int32_t firstLineOverflow;
};

struct RtfLayoutPos {
  int32_t kind;  // 0 paragraph, 1 table row, 2 break item
  RtfContentItem* item;
  int32_t index;
  int32_t hasParaSplit;
  RtfParaSplit paraSplit;  // kind 0 only, when hasParaSplit
  int32_t valid;
  double startY;
  int32_t notesOnly;
  // Kind 1: where the row is cut (owned by the layout context), or null.
  struct RtfRowSplit* rowSplit;
};

struct RtfPage {
  RtfLayoutPos start;
  RtfLayoutPos end;
  int32_t section;  // index in the document's sections
  double footnoteHeight;
  // Index of the page's column block in its section, -1 for one column.
  int32_t columnBlock;
  // Exclusions of the page's frames (owned).
  RtfWrapRect* wrapRects;
  int32_t wrapRectCount, wrapRectCapacity;
};

struct RtfColumnRecord {
  RtfLayoutPos start;
  RtfLayoutPos end;
  double footnoteHeight;
};

// One page of a multi-column section.
struct RtfColumnBlock {
  double startY;
  int32_t page;  // 0-based page index
  int32_t columnsUsed;
  RtfColumnRecord columns[kRtfMaxColumns];
};

// Per-section state of the walk, held by RtfSection::layout.
struct RtfSectionLayout {
  double startY;         // where the section starts on its current page
  double firstStartY;    // where it starts on its first page
  int32_t partStart;     // content index where its part on the current page begins
  int32_t lastItem;      // the item before the section's break
  double contentHeight;  // height its items took since partStart
  int32_t explicitColumnBreak;
  double balancedHeight;
  int32_t firstPage;
  int32_t numberingBase;
  RtfColumnBlock* blocks;
  int32_t blockCount, blockCapacity;
};

// Piece list of a paragraph taller than a page.
struct RtfParaPieceList {
  RtfParaSplit* pieces;
  int32_t count, capacity;
  double heightPerPage;
};

// Largest number of pages a document may have; pagination stops with -9
// beyond it, so that hostile input ends.
constexpr int32_t kRtfMaxPages = 100000;
// The least body height, half an inch, when margins, header or footer leave
// none.
constexpr double kRtfMinBodyHeight = 75.0;

// ---- pagination (RtfPageCalc) ----
int RtfPageCalc_Paginate(RtfDocument* document);
void RtfPageCalc_MarginsToPixels(RtfLayoutContext* context, const RtfSectionProps* geometry);
void RtfPageCalc_SetBodyArea(RtfLayoutContext* context, const RtfSection* section);
int RtfPageCalc_StartNewPage(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                             int32_t count, int32_t index, double previousBodyHeight);
int RtfPageCalc_NextColumn(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                           int32_t count, int32_t index);
double RtfPageCalc_BalancedColumnHeight(RtfLayoutContext* context, RtfContentItem* items, int32_t end,
                                        const RtfSection* section);
void RtfPageCalc_BreakPositions(RtfContentItem* items, int32_t index, RtfLayoutPos* end, RtfLayoutPos* next);
int RtfPageCalc_AddParaPiecePages(RtfDocument* document, RtfLayoutContext* context,
                                  const RtfParaPieceList* pieces, RtfContentItem* items, int32_t index);
// Pages, column blocks and paragraph layouts of the last pagination.
void RtfPageCalc_FreePages(RtfLayoutContext* context);
void RtfSectionLayout_Free(RtfSection* section);

// ---- paragraphs ----
int RtfPageCalc_MeasureParagraph(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                                 double width);
int RtfPageCalc_MeasureParagraphPart(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                                     int32_t linesShown, double width, double columnWidth);
int RtfPageCalc_SplitParagraph(RtfDocument* document, RtfLayoutContext* context, RtfParaLayout* layout,
                               RtfLayoutPos* end, RtfLayoutPos* start, RtfContentItem* items, double heightLeft,
                               int32_t count, int32_t index, int32_t inCell, RtfParaPieceList* pieces);
int RtfPageCalc_MeasureContent(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                               int32_t count, double* height);
void RtfPageCalc_Indents(RtfParaLayout* layout, const RtfParaProps* props, double resolution);
void RtfPageCalc_BorderSpace(RtfLayoutContext* context, const RtfParagraph* paragraph, RtfParaLayout* layout);
void RtfParaLayout_Free(RtfParaLayout* layout);

// ---- frames ----
// Most exclusions one page keeps; later frames register none.
constexpr int32_t kRtfMaxWrapRects = 4096;
// Frame size, position, stacking and exclusion of a measured framed paragraph.
int RtfPageCalc_PlaceFrame(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                           RtfParaLayout* layout);
double RtfPageCalc_FrameX(const RtfLayoutContext* context, int32_t reference, int32_t alignment, double columnX,
                          double posx, double width);
double RtfPageCalc_FrameY(const RtfLayoutContext* context, int32_t reference, int32_t alignment, double currentY,
                          double posy, double height);
// The width a framed paragraph is measured at.
double RtfPageCalc_FrameWidth(const RtfLayoutContext* context, const RtfParaProps* props);
// 1 when the paragraph is laid out as a frame (not in cells, headers or notes).
int32_t RtfPageCalc_IsFrame(const RtfLayoutContext* context, const RtfParagraph* paragraph);
int RtfDrawing_AddWrapRect(RtfLayoutContext* context, const RtfWrapRect& rect);
// Drops the exclusions that the paragraph's measure registered on the
// current page (past the count its layout recorded); with `prepareNext`, its
// recorded count becomes that of the next page, which opens empty.
int RtfPageCalc_ResetPageObjects(RtfLayoutContext* context, RtfParaLayout* layout, int32_t prepareNext);
// Shortens a new line beside the page's exclusions.
void RtfPageCalc_ApplyWrapRects(const RtfLayoutContext* context, RtfParaLayout* layout, RtfLine* line,
                                double lineHeight);
// Height of lines [first, last] (last -1: to the end) with their gaps.
double RtfParaLayout_LinesHeight(const RtfParaLayout* layout, int32_t first, int32_t last);
RtfLine* RtfParaLayout_Line(const RtfParaLayout* layout, int32_t index);

#endif
