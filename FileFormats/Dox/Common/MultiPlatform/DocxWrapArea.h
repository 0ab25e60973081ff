// A rectangle of the page that text flows around, registered by a floating
// object that wraps text; the page's list and the header/footer slots keep them.
#ifndef VK_DOCX_WRAP_AREA_H
#define VK_DOCX_WRAP_AREA_H

#include <cstdint>

struct DocxDocument;
struct DocxDrawingObject;
namespace pugi {
struct xml_node_struct;
}

// Page pixels at the layout resolution, as the layout cursor's y.
struct DocxWrapArea {
  double y;  // top, in the layout cursor's coordinates
  double x;
  double height;
  double width;
  int32_t elementIndex;
  int32_t aboveCursor;  // 1 registered above the cursor; 2 its page was laid out again round it;
                        // 3 kept for its paragraph's next breaking, 2 again once that meets it
  int32_t paragraphRelative;
  int32_t lineNumber;
  int32_t fromPage;  // copied from the page record at a render's start
  int32_t side;      // DocxWrapSide: where text may stand beside it
  int32_t late;      // of an object moved to this page with its line: kDocxLatePush or kDocxLateBeside
  int32_t behindLines;  // met after lines of its paragraph were broken without it
  // Kept for its paragraph's next breaking and met there again: the lines
  // before that paragraph were laid out without it.
  int32_t ownLinesOnly;
  int32_t movesWithMargins;  // a header or footer object's, moved with the margins on an even page
};

// How the lines of a late object's own paragraph meet its area on the page
// it moved to: below it, or (those broken again beside it, carried from the
// page before) beside it as any later text.
enum DocxLateKind { kDocxLateNone = 0, kDocxLatePush = 1, kDocxLateBeside = 2 };

// The sides of an area text may use (the anchor's wrapText).
enum DocxWrapSide {
  kDocxWrapBothSides = 0,
  kDocxWrapLeftOnly = 1,
  kDocxWrapRightOnly = 2,
  kDocxWrapLargerSide = 3  // the side with more room on each line
};

// The page's list, kept sorted by x, then y (equal ones in the order they
// came): 1, or -1 when it cannot grow (the list is then freed and emptied).
// The paragraph element's objects waiting for their line (lateState 1) up
// to lineNumber join the current page: moved from the record of the page the
// paragraph started on, their wrap areas into the page's list (beside the
// lines carried there when the paragraph was broken again knowing them, on
// the page after startPage). 1, or -1 when a list cannot grow.
int DocxWrapArea_PlaceLateObjects(DocxDocument* document, int32_t element, int32_t lineNumber, int32_t startPage);

// The y at or below y where a line of the element of this height passes no
// late area of the element (its lines were broken before the area was
// placed: they go below it rather than under it). A line broken beside the
// areas it was carried to (brokenBeside) passes those it knew.
double DocxWrapArea_LatePush(const DocxDocument* document, int32_t element, double y, double height,
                             int32_t brokenBeside);

// 1 when the object's late area was known to the lines carried to the page
// level pages after its paragraph's first (areas alike on several pages
// are known on each).
int32_t DocxWrapArea_KnownAt(const DocxDocument* document, const DocxDrawingObject* object, int32_t level);

// The paragraph's node can be broken a second time: its parse counts
// nothing (notes, fields, boxes, controls, VML) and it is bounded.
int32_t DocxWrapArea_ParagraphRepeatable(pugi::xml_node_struct* paragraph);

int DocxLayout_InsertWrapArea(DocxDocument* document, int32_t paragraphRelative, int32_t suppress, double x, double y,
                              double height, double width);
// The header/footer list: appended with serial numbers; 1 or -1 (freed).
int DocxLayout_AddWrapArea(DocxDocument* document, double x, double y, double height, double width);

// The wrap box {x, y, width, height} narrowed to the bounding box of a
// wp:wrapPolygon (points in 1/21600 of the object's size).
void DocxDrawing_ReadWrapPolygon(pugi::xml_node_struct* polygon, const DocxDrawingObject* object, double box[4]);

// Where a span of text (a word or an inline object) of width goes on a line
// whose text runs from left to right (page x) and whose box is [top, top +
// height): areas in list order. Areas of the element being laid out that were
// registered at a later line, and areas copied from the page record for later
// elements, are passed over.
struct DocxWrapSpan {
  double left, right;  // the line's text edges
  double top, height;
  double x;            // where the span would start
  double width;
  int32_t lineEmpty;   // nothing is on the line yet
  int32_t element;     // the element being laid out
  int32_t lineNumber;  // the line's number in its paragraph
  int32_t carried;     // the line goes on the next page: the element's own areas stay behind
};
enum DocxWrapFitKind {
  kDocxWrapFits = 0,     // at x (possibly moved right of areas)
  kDocxWrapNextLine = 1, // does not fit beside the areas: a new line
  kDocxWrapMoveDown = 2  // an empty line goes below an area: by down
};
struct DocxWrapFit {
  int32_t kind;
  double x;      // kDocxWrapFits: where the span starts
  double down;   // kDocxWrapMoveDown: how far the line moves
  double limit;  // the left of the area that stopped it, or (kDocxWrapFits) of the next one right of it; 0 none
  int32_t shifted;  // the span was moved right of an area
};
// Narrower room than this right of an area at the line's start takes no text.
constexpr double kDocxWrapMinRoom = 37.5;
void DocxWrapArea_FitSpan(const DocxWrapArea* areas, int32_t count, const DocxWrapSpan* span, DocxWrapFit* out);

// A line after a break with w:clear starts below the areas beside it on the
// cleared side ("left": those whose middle is left of the line's, "right"
// the others, "all" every one), and below any it then meets: how far the
// span's line moves down (0 when none is in its way).
enum DocxClearKind { kDocxClearNone = 0, kDocxClearAll = 1, kDocxClearLeft = 2, kDocxClearRight = 3 };
double DocxWrapArea_ClearDown(const DocxWrapArea* areas, int32_t count, const DocxWrapSpan* span, int32_t clear);

// A wrapping anchored object placed at its page position registers its
// rectangle: with the anchor's distances (pixels) and effect extents
// {left, top, right, bottom}, box the wrap box {x, y, width, height} and
// topAndBottom across the whole width (of its column in a section of
// columns), side a DocxWrapSide. Body objects go to the page's list,
// header and footer objects (laid out while paginating) to the header/footer
// list. 1 or -1.
// The object notes whether its area starts at the left margin (or spans
// the line), which decides whether it may end its page.
int DocxWrapArea_RegisterObject(DocxDocument* document, DocxDrawingObject* object, const double box[4],
                                const double distances[4], const double extents[4], int32_t topAndBottom,
                                int32_t side = kDocxWrapBothSides);

// A floating table's or frame's box {x, y, width, height} with its distances
// from the text {left, top, right, bottom}: an area of the body (outside
// cells), text on its sides given (DocxWrapSide). 1 or -1.
int DocxWrapArea_RegisterTable(DocxDocument* document, double x, double y, double width, double height,
                               const double distances[4], int32_t side = kDocxWrapBothSides);

// Pagination opens a page: the pending areas go into the finished page's
// record, except those of keepElement (-1: none), whose lines all move to
// the new page and take them along. 1 or -1.
int DocxWrapArea_ClosePage(DocxDocument* document, int32_t keepElement);
// A section laid out again drops the pending areas of its elements, from
// element on (header and footer areas stay).
void DocxWrapArea_DropFrom(DocxDocument* document, int32_t element);
// The pending areas and body objects of elements from element on go, from
// the open page's record too (the element is laid out again from its start).
void DocxWrapArea_ForgetElement(DocxDocument* document, int32_t element);
// The pending paragraph-relative areas of element move down by shift.
void DocxWrapArea_ShiftElement(DocxDocument* document, int32_t element, double shift);
// Pagination opens a page: the areas of its header and footer set (laid out
// once per section) join the page's list for every element. 1 or -1.
struct DocxSectionProps;
int DocxWrapArea_InsertPageParts(DocxDocument* document, int32_t page, const DocxSectionProps* section);
// Pagination, before the paragraph element index runs on from the page it
// started on (below earlier elements there): 1 when an area it registered
// above their text would lay the page out again after it. The paragraph
// then stops short, the page is laid out again round the area, and the
// paragraph runs on from that pass. 0 when an object of it waits for a
// later page's line.
int32_t DocxWrapArea_RelayoutBeforeBreak(const DocxDocument* document, int32_t index);
// Whether an object of element in list waits for a later page's line.
bool DocxWrapArea_ObjectWaits(const DocxDrawingObject* list, int32_t count, int32_t element);
using DocxNodePtr = pugi::xml_node_struct*;
// Pagination after element index (begun on page pageBefore): when it
// registered an area above text already placed on its page, the page is laid
// out again from its first element round that area (once a page, in one
// column, for pages of plain paragraphs whose state a second pass cannot
// count twice). A paragraph that moved whole onto a new page is laid out
// again there, once. 1 with *restartNode and *restartIndex set; else 0, and
// the areas' above-cursor marks are cleared so every pass flows alike;
// negative (a memory failure) when the page could not be set back.
int32_t DocxWrapArea_Relayout(DocxDocument* document, int32_t index, int32_t pageBefore, DocxNodePtr* restartNode,
                              int32_t* restartIndex);
// A paragraph running over a page break breaks the lines it carries beside
// the next page's header and footer areas, and a render resuming inside it
// breaks the lines before beside the page before's areas (as its pass saw
// them: those of later elements passed over): the document's other list.
// While paginating, the paragraph's late areas known to the lines it
// carries (d->para.lateKnownCount of d->lateAreas) join the next page's. 1 or -1.
int DocxWrapArea_LoadNextPageParts(DocxDocument* document, int32_t page, const DocxSectionProps* section);
int DocxWrapArea_LoadPrior(DocxDocument* document, const DocxWrapArea* areas, int32_t count, int32_t element);
void DocxWrapArea_FreeOther(DocxDocument* document);
// Sets the document's late area at (growing the list up to
// kDocxMaxLateKnown): 1, or 0 when the list is full or memory runs out.
int32_t DocxWrapArea_SetLate(DocxDocument* document, int32_t at, const double box[4], int32_t side, int32_t level);
void DocxWrapArea_FreeLate(DocxDocument* document);
// A render starts with its page's areas. 1 or -1.
int DocxWrapArea_StartRender(DocxDocument* document);
// 1 when the page has areas the line breaker must consult.
int32_t DocxWrapArea_Active(const DocxDocument* document);

#endif
