// Layout arithmetic of paragraphs and table rows: border line styles,
// shading colours, tab leaders, and the row heights of tables with their
// vertical merges.
#ifndef VK_DOC_CPSPROP_LAYOUT_H
#define VK_DOC_CPSPROP_LAYOUT_H

#include <atomic>
#include <cstdint>

#include "CpsProp.h"

struct DocReader;
struct DocFloatingObject;
struct DocTap;

// Pen line style of an MS-DOC border type (types above 27 give 0).
int32_t Doc_BorderLineStyle(uint8_t brcType);
// 1 when the four borders of both blocks (top, left, right, bottom) agree in
// colour, width and type.
int32_t Doc_SameBorders(const DocBorderSpec* a, const DocBorderSpec* b);
// Background colour of a shading record, opaque.
uint32_t CpsProp_ShadingColor(const DocShading* shading);

// Document-core form of a cell border.
struct DocCoreBorder {
  int32_t present;
  int32_t style;
  uint32_t colour;
  double width;
  int64_t reserved;
};
int32_t CpsProp_ToDocCoreBorder(DocCoreBorder* out, const DocBorderRecord* border);

// A table cell's border from the row's 8-byte Brc or, without one, its
// Brc80 (either may be null), coloured again by a table-style override.
int32_t CpsProp_DecodeCellBorder(const DocReader* reader, DocBorderRecord* out, const DocTap* tap, const uint8_t* brc,
                                 const uint8_t* brc80, const uint8_t* styleOverride);
// Cells of a row, held to the 63 a row layout has.
int32_t CpsProp_RowCellCount(const DocTap* tap);

// Copies of a leader character that fit between start and end, each moving
// by the leader's width. A leader narrower than one unit (a tiny font or a
// face without the character) gives none, so drawing never stalls.
int32_t CpsProp_LeaderCopyCount(double start, double end, double leaderWidth);
// The underlined-tab growth test: 1 while the leader should grow by one
// font unit. Never divides by a width below one unit.
int32_t CpsProp_LeaderShouldGrow(double tabWidth, double leaderWidth);

// Paragraph decorations drawn on the page context's engine: border lines,
// boxes and shading of paragraphs, tab leaders and note numbers. Each returns
// 1 or the first drawing failure.
struct DocPageContext;
struct DocDrawTarget;
// One line in the border's colour, line style (from its type) and width
// (drawing units); nothing visible for an absent border.
int32_t Doc_DrawBorderLine(vkdrw::Engine* engine, const DocBorder* border, double x1, double y1, double x2,
                           double y2);
int32_t CpsProp_DrawParaBorders(DocPageContext* context, DocStory* story, int32_t first, int32_t last);
int32_t CpsProp_DrawParaShading(DocPageContext* context, DocStory* story, int32_t first, int32_t last, int32_t mode);
int32_t CpsProp_DrawTabLeader(DocPageContext* context, const DocDrawTarget* target, DocStory* story, int32_t line,
                              int32_t tab, int32_t mode);
int32_t CpsProp_DrawLeaderChars(DocPageContext* context, const DocDrawTarget* target, DocStory* story, int32_t tab,
                                uint16_t leader, int32_t line, int32_t underline, int32_t mode);
int32_t CpsProp_DrawNoteNumber(DocPageContext* context, const DocDrawTarget* target, DocStory* story, int32_t index,
                               int32_t paragraphChar, int32_t mode, int32_t number);
// The same in a number format of the document (decimal, Roman numerals or letters).
int32_t CpsProp_DrawNoteNumberAs(DocPageContext* context, const DocDrawTarget* target, DocStory* story, int32_t index,
                                 int32_t paragraphChar, int32_t mode, int32_t number, int32_t format);

// Characters of note text laid out for page heights, summed over the
// process: a test's measure of the work a hostile note table causes.
void CpsProp_CountNoteLayout(int64_t chars);
int64_t CpsProp_NoteLayoutChars();

// Field recognition over first..limit: field types on field-begin
// characters, instruction text hidden (kind 7, no width), TOC and hyperlink
// marks, form fields; numPages (may be null) is set when a NUMPAGES field is
// seen. 1, or -1 when a form-field record cannot be had.
int32_t CpsProp_ParseFieldCodes(DocStory* story, int32_t first, int32_t limit, int32_t* numPages);
// A document variable shows nothing on a page: the results of the
// DOCVARIABLE fields that begin in first..limit - 1 (their characters up to
// the first field end) hidden before the lines are made, so they take no
// room there and the drawing writes nothing. The document core keeps them
// (its callers hide them only when the reader lays out pages).
int32_t CpsProp_HideDocVariableResults(DocStory* story, int32_t first, int32_t limit);
// A formula's text after *index up to the separator or end, hidden, stored
// on the field-begin character; *index becomes the last consumed character.
int32_t CpsProp_CollectFieldText(DocStory* story, int32_t begin, int32_t limit, int32_t* index);

// The notes of a page the line builder lays out as it meets their
// references: at most 99 (the list keeps up to 100).
struct DocLineNotes {
  int32_t indexes[100];
  int32_t count;
  double totalHeight;  // pixels
  double textWidth;    // fine units
};

// One line to lay out. Widths are fine units; limits below 0 are absent.
struct DocLineRequest {
  int32_t start = 0;
  int32_t chunkLimit = -1, paragraphLimit = -1;
  int32_t paragraph = 0;
  double available = 0;
  double leftOffset = 0;
  // Where the line's positions stand from the tab stops' origin (a frame
  // block in a later column counts its lines from the column).
  double tabOrigin = 0;
  // A Word frame's lines start at the frame's left without the paragraph's
  // indent, so the tabs' origin does not take it either.
  int32_t frameLine = 0;
  int32_t firstLine = 1;
  int32_t cellMode = 0;
  const DocSection* section = nullptr;
  // The line's top on the page (pixels), for the exclusion areas.
  double top = 0;
  // Pagination: notes laid out with the line (null: none), floating
  // shapes registered as exclusion areas (paginating 1), the flag that asks
  // the caller to move the line to the next page (null: never) and the
  // object waiting to be placed (in/out; -1 none).
  DocLineNotes* notes = nullptr;
  int32_t paginating = 0;
  int32_t* restart = nullptr;
  int32_t* pendingObject = nullptr;
  int32_t line = 0;
  // The body's top on the page (pixels): added to the anchor heights that
  // pagination gives floating shapes, which the page drawing reads.
  double pageTop = 0;
};
// Lays out one line: the index of its last character (negative status on
// bad arguments); heights gets the line's height pair.
int32_t CpsProp_BuildLine(DocReader* reader, DocStory* story, const DocLineRequest* request, double heights[2]);

// Lays a header or footer story out at the page width and stores its
// heights in target; a story taller than half the page is cut (the first
// character of the line that would pass it is marked truncated).
int32_t CpsProp_MeasureMarginalStory(DocReader* reader, const DocSection* section, DocMarginalStory* target,
                                     DocStory* content, int32_t isHeader);

// Lays the paragraphs of a framed block first..last out at width from
// (x, y) and adds their height (pixels) to *height; the line ends are marked.
int32_t CpsProp_MeasureFrameBlock(DocReader* reader, DocStory* story, const DocSection* section, int32_t first,
                                  int32_t last, double* height, double x, double y, double width, int32_t paragraph,
                                  double tabOrigin = 0);

// Page table: a new page starting at first (the previous page ends at the
// break, or before it when a line or paragraph end sits at the seam).
int32_t CpsProp_AddPageRecord(DocReader* reader, DocLayout* table, int32_t* count, int32_t first,
                              DocSection* section, const DocStory* story);
// A page's left and right margins (twips) from its section and its number
// (from 1): with mirrored margins an even page trades the stored ones. The
// gutter's share of each comes with them.
struct DocPageMargins {
  int16_t left, right;
  int16_t leftGutter, rightGutter;
};
DocPageMargins CpsProp_PageMargins(const DocSection* section, int32_t page);
// The section as the page shows it (its margins) in *out: the drawing works
// on such copies, so drawing a page writes nothing the layout shares.
void CpsProp_SectionForPage(const DocSection* section, int32_t page, DocSection* out);
// Pagination, which owns the sections while it lays them out: the page's
// margins set on the section; any other page keeps the stored ones.
// *traded, pagination's own, says whether the section holds an even
// page's traded pair.
void CpsProp_MirrorMarginsFor(DocSection* section, int32_t page, uint8_t* traded);
// Every section of the layout back to its stored margins (traded: one
// flag a section).
void CpsProp_RestoreStoredMargins(DocLayout* layout, uint8_t* traded);
// The areas the page's header objects cut out of its body (body top in
// pixels from the page's top).
int32_t CpsProp_AddMarginalAreas(DocReader* reader, DocSection* section, DocStory* header, double bodyTop,
                                 double available);
// Times the header's characters were searched for objects (for tests).
extern std::atomic<int32_t> g_docMarginalAreaScans;
// The header (or footer) a page shows, as its index in the section's
// marginals: a title-page section's first page (firstA or firstB 1) shows
// the first one, an even page of a facing-pages section (page from 1, 0 when
// unknown) the even one, any other page the default one.
int32_t CpsProp_MarginalSlot(const DocSection* section, int32_t firstA, int32_t firstB, int32_t page, bool header);
// Top and bottom text margins (pixels) that the header and footer the page
// shows leave.
int32_t CpsProp_TextMargins(const DocReader* reader, const DocSection* section, double* top, double* bottom,
                            int32_t firstA, int32_t firstB, int32_t page);
// The same margins of the page's body as laid out: the exact top kept, and
// on a line grid the body narrowed to whole grid rows.
void CpsProp_BodyMargins(const DocReader* reader, const DocSection* section, double* top, double* bottom,
                         int32_t firstA, int32_t firstB, int32_t page);
// Position of a framed paragraph (horizontal unit, pixels).
void CpsProp_FramePosition(const DocReader* reader, const DocFrameRecord* frame, const DocSection* section, double* x,
                           double* y, double width, double paragraphTop, double available);

// An area of the page that text flows around (horizontal unit with a pixel
// copy; vertical pixels).
struct DocExclusion {
  double left, leftPixels;
  double top, top2;
  double width, widthPixels;
  double height, height2;
  int32_t pendingShift;
  int32_t allowOverlap;
  int32_t anchor;
  // A shape's text side: 0 both, 1 left only, 2 right only, 3 the wider one,
  // chosen line by line.
  int32_t wrapSide;
  // A top-and-bottom shape's span over its column's lines (and a frame's box,
  // for a frame without wrapping): the box across, twips from the page's left
  // edge, so that sections of other margins on the page compare alike.
  int32_t span;
  double spanLeft, spanRight;
  // A shape's yaTop, yaBottom and posV before the overlap rule moved it below
  // earlier areas, put back when its area is dropped to be placed again.
  int32_t shapeTop, shapeBottom, shapePosV;
  // Set only for a shape's own area: others (a dropped capital's) may stand
  // at an object character with the fields above zero.
  int32_t fromShape;
};
// 1 when text wraps around the shape (wr 1, 2, 4, 5): it has an area.
bool CpsProp_ShapeWraps(const DocFloatingObject* f);
// 1 when the page's areas hold one anchored at index.
bool CpsProp_AreaListed(const DocReader* reader, int32_t index);
// The column (from 0) a shape placed in the section's current column stands in.
int32_t CpsProp_ShapeColumn(const DocSection* section);
// A section's number in the reader's layout (its index + 1), 0 for one outside it.
int32_t CpsProp_SectionNumber(const DocReader* reader, const DocSection* section);
// The area a line of a paragraph indented by indent (fine units, as wide as
// available) must keep out of: a shape's with text on one side only reaches
// over the other side to the margin or the edge of the text.
DocExclusion CpsProp_ExclusionForLine(const DocExclusion& area, double indent, double available);
// Exclusion areas of one page stay bounded whatever a file anchors.
constexpr int32_t kDocMaxPageExclusions = 4096;
// Appends an area; -1 when the array cannot grow.
int32_t CpsProp_AppendExclusion(DocReader* reader, const DocExclusion* area);
void CpsProp_FreeExclusions(DocReader* reader);
// Keeps the areas keep(area) says to keep, in order (keep may change them).
// A template over the reader's type too: DocReader is incomplete here.
template <class R, class K>
void CpsProp_KeepExclusions(R* reader, K keep) {
  int32_t kept = 0;
  for (int32_t e = 0; e < reader->exclusionCount; ++e) {
    DocExclusion a = reader->exclusions[e];
    if (keep(a)) reader->exclusions[kept++] = a;
  }
  reader->exclusionCount = kept;
}
// The area of a framed block first..last (its frame record on first); none
// once the page holds kDocMaxPageExclusions areas.
int32_t CpsProp_AddFrameExclusion(DocReader* reader, const DocSection* section, const DocStory* story, int32_t first,
                                  int32_t last, double paragraphTop, double available);
// On a move to another column or to a continuous section's first column
// (shift: the old column's left edge on the page less the new one's, twips):
// the page's areas (frames', tables', shapes', dropped capitals') stay where
// they stand on the page, so they shift by it; spans over their column's
// lines (no-wrap frames, top-and-bottom shapes) are dropped unless the
// object's box reaches into the new column (columnLeft to columnRight, twips
// from the page's left edge). Shapes' and tables' areas
// anchored at or after moved (the first character moved to the new column,
// -1 none) are dropped: their lines are laid out again there, and place them
// again from it.
void CpsProp_AreasToColumn(DocReader* reader, const DocStory* story, double shift, double columnLeft,
                           double columnRight, int32_t moved = -1);
// Puts back the yaTop, yaBottom and posV saved in the shapes' areas anchored
// at or after first (lines laid out again elsewhere), so the overlap rule's
// move is not taken as the shape's own place.
void CpsProp_RestoreShapesFrom(DocReader* reader, const DocStory* story, int32_t first);
// The area of a floating table whose first row starts at index: the table's
// box (width fine units, height pixels) placed by its positioning data from
// xBase, grown by its distances from text; a page-anchored table's top is
// moved up by shift.
int32_t CpsProp_AddTableExclusion(DocReader* reader, const DocSection* section, const DocStory* story, int32_t index,
                                  double tableWidth, double tableHeight, double xBase, double shift);
// The area of a dropped capital at (left, top).
int32_t CpsProp_AddCharExclusion(DocReader* reader, const DocStory* story, int32_t index, double top, double left);

// Floating shapes from the kind-5 character at *index on: each shape that
// text wraps around gets an exclusion area (moved below earlier areas it
// overlaps unless both allow overlap); *index ends on the first character
// of another kind. *listed is set when the character's area exists already;
// *relayout when an area starts above the line. Vertical values pixels,
// horizontal fine units.
int32_t CpsProp_AddShapeExclusions(DocReader* reader, const DocSection* section, DocStory* story, int32_t* index,
                                   int32_t line, int32_t* listed, double available, double lineTop,
                                   double lineBottom, double anchorTop, double lineHeight, int32_t* relayout);
// The paginator's state at the start of a page laid out again.
struct DocPageRestart {
  int32_t paragraph, sectionNumber, chunk, firstChar;
};
// Rewinds to the start of page (1-based): the page's paragraph, section,
// chunk and first character; the working note list and paragraph record
// cleared; the section's pending shift applied to the areas that wait for
// it; the line breaks of the page's characters up to the reader's restart
// stop cleared.
int32_t CpsProp_RestartPage(DocReader* reader, DocStory* story, DocPageRestart* out, struct DocLineNotes* notes,
                            DocParaRecord* working, const DocSection* section, int32_t page);
// Draws the floating shapes anchored at the listed characters of a page:
// only prepared ones, and in the main story shapes anchored in a table cell
// only while their table starts before tableLimit and they lie in the cell.
int32_t DocShapes_DrawAnchoredShapes(DocPageContext* context, DocStory* story, const int32_t* indexes, int32_t count,
                                     int32_t mode, int32_t tableLimit);

// Table cells and rows.
int32_t CpsProp_CollectCellEnds(const DocStory* story, int32_t first, int32_t limit, int32_t* out64, int32_t kind,
                                int32_t depth);
double CpsProp_WidthInsideIndents(const DocParaRecord* para, double width);
double CpsProp_CellTextWidth(const DocReader* reader, const DocStory* story, const DocTableRowLayout* row,
                             int32_t paragraph, int32_t cell, double mergedHeight);

// The layout record of a table row at its first character (index depth - 1),
// its cells laid out and its height computed. Rows declaring more than 63
// cells keep the first 63. -1 when the record cannot be had.
int32_t CpsProp_BuildTableRowLayout(DocReader* reader, DocStory* story, const DocTap* tap, const int32_t* header,
                                    int32_t first, int32_t last, int32_t rowNumber, int32_t depth, int32_t mode);

// The turned cells of the row at first (of nesting depth depth) that open a
// vertical merge, laid out once the merge's height is known: their lines run
// along it. A null section is the one holding the row.
int32_t CpsProp_LayOutTurnedMerges(DocReader* reader, DocStory* story, int32_t first, const DocSection* section,
                                   int32_t depth = 1);

// One row's working summary for the height computation.
struct DocRowSummary {
  int32_t firstChar;
  double height[2];
  int32_t cellCount;
  double content[kDocMaxRowCells][2];
  int32_t merge[kDocMaxRowCells];
  int32_t boundary[kDocMaxRowCells];  // identifies a cell across rows
};

void CpsProp_ApplyRowHeightRule(const DocReader* reader, const DocCharRecord* rowFirst, const DocRowSummary* summary,
                                double* outPair, int32_t level);
int32_t CpsProp_MergedRemainder(const DocRowSummary* rows, int32_t row, int32_t cell, double* outPair);
// Heights of the n rows that end with the row starting at lastRowFirst.
// Rows already summarised by an earlier call for the same story and level
// are taken from the reader's cache, so a table costs linear time.
int32_t CpsProp_RowHeights(DocReader* reader, DocStory* story, int32_t lastRowFirst, int32_t n, int32_t level);
// Releases the row summaries kept between calls.
void CpsProp_FreeRowCache(DocReader* reader);

#endif
