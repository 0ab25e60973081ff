// Text lines of the body layout: the paragraph's runs broken into lines at
// word ends, the lines placed on pages and drawn.
#ifndef VK_DOCX_TEXT_H
#define VK_DOCX_TEXT_H

#include <cstdint>

struct DocxDocument;
struct DocxFlowContext;
struct DocxParaLayout;
struct DocxBodyCalls;
struct DocxRunProps;
struct DocxParaProps;
struct DocxShadingLine;
namespace pugi {
struct xml_node_struct;
}

// Line ends inside a text element are blanks, not line breaks (only w:br
// and w:cr break the line): each line feed and carriage return of
// text[0, length) becomes a blank in place, the length kept so the offsets
// the passes share hold.
void DocxText_BlankLineEnds(char* text, int32_t length);
// Whether text[0, length) holds a line feed or carriage return.
bool DocxText_HasLineEnds(const char* text, int32_t length);
// A kernel copy of text[0, length) with its terminator; null without memory.
char* DocxText_TerminatedCopy(const char* text, int32_t length);
// The text of a text element (w:t, a:t, m:t) as it is read, its line ends
// blanks, so that the builder and the layout never see one (a w:t that
// wraps its words in line ends, as pandoc's reference document does, lays
// them out on one line): from itself when it holds none, else a terminated
// copy this frees. text is null without memory.
struct DocxTextRead {
  DocxTextRead(const char* from, int32_t length);
  ~DocxTextRead();
  DocxTextRead(const DocxTextRead&) = delete;
  DocxTextRead& operator=(const DocxTextRead&) = delete;
  const char* text;

 private:
  char* copy;
};

// The calls table of the layout road: text, lines and font metrics.
const DocxBodyCalls* DocxText_Calls();

// Where the paragraph's last line stood before a list label was laid out.
struct DocxTextLabelMark {
  const void* line;       // null: no line yet
  const void* lastPiece;  // the line's last piece then, or null
  double usedWidth;
};
DocxTextLabelMark DocxText_MarkLabel(const DocxDocument* document);
// A right-justified label ends at the x the line had before it: the
// label's pieces move left by their width and the text after it starts
// there. The width moved (0 when the label did not stay on that line).
double DocxText_EndLabelAtMark(DocxDocument* document, const DocxTextLabelMark& mark);

// An empty list label opens the paragraph's first line, as high as the
// label's font (30 % higher for East Asian faces, 43 % for Mangal), when
// the paragraph has none yet. 1, -1 without memory, -2 for missing arguments.
int DocxText_OpenLabelLine(DocxDocument* document, DocxRunProps* label);

// What a carriage return's height grows by in a face: 1.3 East Asian, 1.43
// Mangal, else 1.
double DocxText_MarkRaise(const char* face);

// A paragraph mark's height: a carriage return measured in the run's font,
// raised as above; 0 when nothing could be measured.
double DocxText_MarkHeight(DocxDocument* document, DocxRunProps* run);

// The height of the first line's tallest font, 0 without lines (tests).
double DocxText_FirstLineFontHeight(const DocxParaLayout* layout);

// Lays out one w:p at the document's y; while paginating, opens pages where
// lines pass the body's bottom; while rendering, draws the page's lines.
// 1, -1 memory, -100 cancelled, or a parser failure; kDocxTextRelayoutPage
// when the body paragraph stopped before running on to the next page, its
// page to be laid out again round its areas (DocxWrapArea_RelayoutBeforeBreak).
constexpr int kDocxTextRelayoutPage = 1002;
int DocxText_LayoutParagraph(DocxDocument* document, pugi::xml_node_struct* paragraph, DocxFlowContext* flow);

// The next tab stop after x (relative to the paragraph start x start):
// explicit stops (compared at 1e-5), the hanging indent as a stop unless
// noHangingStop, else the default interval. Pixels from the page's text
// start, like the stops' positions.
double DocxText_NextStop(const DocxParaProps* para, double defaultTab, int32_t noHangingStop, double start, double x,
                         int32_t* leader, int32_t* isDefault);

// Under widow control, the line number (of lineCount) before which a page
// break that would fall before lineNumber goes instead: never one line
// alone at either side. firstOnPage is the paragraph's first line on the
// page (0: it starts below other content there); a paragraph already at the
// page's top breaks where it overflows.
int32_t DocxText_WidowBreak(int32_t lineNumber, int32_t lineCount, int32_t firstOnPage);

// What is added above a paragraph whose previous one left previousAfter
// below it: the larger of the two spacings is kept, or both with sumBoth.
double DocxText_SpacingGap(double previousAfter, double before, int32_t sumBoth);

// Page x of the left of a paragraph's frame (w:framePr) of frameWidth:
// w:x from its horizontal anchor (page, margin, or the column for "text"),
// else its w:xAlign within the anchor (inside and outside by the shown page
// number's parity).
struct DocxFrameProps;
double DocxText_FrameLeft(const DocxDocument* document, const DocxFrameProps* frame, double frameWidth);
// Page y of the frame's top: w:y below the page's top, the top margin or
// (anchor "text") flowY, the body's y where the paragraph stands; w:yAlign
// places a frame of frameHeight within the page or the margins instead.
double DocxText_FrameTop(const DocxDocument* document, const DocxFrameProps* frame, double frameHeight,
                         double flowY);
// The frame a paragraph of the same frame after it stacks in (the
// previous paragraph's). VK_SUCCESS, VK_ERR_NO_MEMORY, or
// VK_ERR_INVALID_PARAMETER for a null argument.
int DocxText_KeepFrame(DocxDocument* document, const DocxFrameProps* frame);
// A page opened in pagination keeps the stack state of the framed
// paragraphs (the previous paragraph's frame and the stack's height) at the
// element being laid out; a pass that starts that page there restores it
// (statuses as DocxText_KeepFrame's).
struct DocxPageRecord;
void DocxText_SaveFrameStack(const DocxDocument* document, DocxPageRecord* record);
int DocxText_RestoreFrameStack(DocxDocument* document, const DocxFrameProps* frame, double offset);

// The note room counted on a page starts empty at the first line or row
// laid out on it.
void DocxText_EnterNotePage(DocxDocument* document);
// Footnotes noteHeight high placed on the current page: room (theirs, with
// the separator's for the page's first) joins the page's note area.
void DocxText_ReserveNotes(DocxDocument* document, double noteHeight, double room, double trailing);

// Where a paragraph's first line starts, from start where its other lines
// do: back by a hanging indent, on by a first-line indent.
double DocxText_FirstLineStart(const DocxParaProps* para, double start);

// An inline drawing of width x height (its box with effect extents and
// outline allowance) joins the current line, on a new one when it does not
// fit; drawn later with its left and bottom extents. 1 or -1.
struct DocxDrawingObject;
int DocxText_AddInlineObject(DocxDocument* document, const DocxDrawingObject* object, double width, double height,
                             double left, double bottom);

// Where the paragraph being broken into lines will start (page y), as its
// anchored objects and their wrap areas are placed against it.
double DocxText_WrapParagraphTop(DocxDocument* document);

// The number of the line being filled when the pagination will put it past
// the foot of the page its paragraph starts on (single-column body text,
// not the paragraph's first line); 0 otherwise. Changes only its own cache.
int32_t DocxText_LineGoesToLaterPage(DocxDocument* document);

// Frees the paragraph's lines and their pieces.
void DocxText_FreeLines(DocxParaLayout* layout);

// Index just past the last whole UTF-8 character of text[start, end) whose
// summed widths (width(user, character, its length)) stay within limit; at
// least one whole character (an invalid byte counts as one). *fitted gets the
// width taken.
using DocxTextWidthFn = double (*)(void* user, const char* character, int32_t length);
int32_t DocxText_FitIndex(const char* text, int32_t start, int32_t end, double limit, DocxTextWidthFn width,
                          void* user, double* fitted);

// A line height on the section's document grid (w:docGrid w:type other
// than the default, w:linePitch in twips): whole pitches, rounded up; exact
// line rules (1) keep their height.
double DocxText_SnapToGrid(double height, int32_t gridType, int32_t linePitch, int32_t lineRule, double resolution);

// On a line grid a line's text stands centred in the grid rows its own
// height needs, as LibreOffice sets it: the room those rows leave is split
// evenly above and below the text, and what a proportional rule adds beyond
// them stays below. Returns that drop of the text below the line's top;
// 0 off a grid, for rules other than auto (0) and for lines shorter than
// their rows.
double DocxText_GridTextLead(double textHeight, double lineHeight, int32_t gridType, int32_t linePitch,
                             int32_t lineRule, double resolution);

// Footnote room: the reader of a footnote reference (while lines are
// broken) adds the height its note takes at the page's bottom to the line
// being filled; pagination keeps the room of the lines placed on a page free
// below them, so a line whose note does not fit goes down with it. 1, -2 for
// a null document or a negative or absurd height, -1 without memory.
int DocxText_AddFootnoteRoom(DocxDocument* document, double height);

// 1 when a line of height at y, with noteRoom kept free below it for the
// page's footnotes, ends within bottom (half a pixel of tolerance).
int32_t DocxText_LineFits(double y, double height, double noteRoom, double bottom);

// 1 when a paragraph that moves whole to the next page takes the open
// keep-with-next chain before it along: the chain started on this page
// (at y chainY, its first line), below the page's top.
int32_t DocxText_KeepChainMoves(int32_t chainOpen, int32_t chainPage, int32_t page, double chainY, double pageTop);

// How far the text after a tab moves right from the tab's start: kind 1
// right (its end at the stop), 2 centre (its middle), 3 decimal (the end of
// the text before its decimal part); 0 for left tabs, never negative. room
// is the distance from the tab's start to its stop.
double DocxText_TabAlignShift(int32_t kind, double room, double width, double beforeDecimal);

// An absolute tab (w:ptab) on the line being filled: alignment 0 left, 1
// centre, 2 right; leader 0 none, 1 dot, 2 hyphen, 3 underscore, 4 middle
// dot; base 0 the margins, 1 the indents. The text after it, up to the next
// tab or the line's end, is placed at its position as a tab stop's would be,
// and the line keeps its places under the paragraph's alignment. 1, -1
// without memory, -2 without a paragraph.
int DocxText_PositionalTab(DocxDocument* document, int32_t alignment, int32_t leader, int32_t base);
// The x of that position from the line's start (origin: where the line
// starts from the left margin), in an area of the given width.
double DocxText_PositionalStop(int32_t alignment, int32_t base, double area, double indentLeft, double indentRight,
                               double origin);

// Leader characters of characterWidth that fill a tab gap: none when the
// character measures nothing; at most kDocxMaxLeaderCharacters.
constexpr int32_t kDocxMaxLeaderCharacters = 4096;
int32_t DocxText_LeaderCount(double gap, double characterWidth);
// The widening of a run of two or more spaces under
// w:balanceSingleByteDoubleByteWidth with w:useFELayout, from the widths of
// a space in the run's face and in its East Asian face and of "M".
double DocxText_SpaceBalanceFactor(double space, double eastAsianSpace, double em);
// The length of the stretch at text whose characters take one face, and its
// script (-1 none, 0 other, 1 complex, 2 East Asian where the run has an
// East Asian face of its own).
int32_t DocxText_ScriptStretch(const char* text, int32_t length, bool eastAsianFace, int32_t* script);

// 1 when a run's hyperlink target goes to the text drawing with its text:
// http and https targets (any case) of at least 9 characters.
int32_t DocxText_LinkTarget(uint32_t kind, const char* target);

// Automatic text colour on a fill: white below 30 percent luminance, else black.
uint32_t DocxText_AutoTextColour(uint32_t background);

// Lines of an area paragraph to show, [first, end) (end -1: to the last),
// and the height of every line (up to capacity) with their count.
struct DocxAreaLineRange {
  int32_t first;
  int32_t end;
  double* heights;
  int32_t capacity;
  int32_t count;
};
// A paragraph of a nested area (header, footer, note) laid out at the
// document's y within width: no page opens, lines are drawn when draw is
// set. The paragraph's own lines are kept aside and given back. *height gets
// the lines' height with the spacing before and after. 1 or a parser failure.
int DocxText_LayoutArea(DocxDocument* document, pugi::xml_node_struct* paragraph, DocxFlowContext* flow,
                        double width, int32_t draw, double* height, DocxAreaLineRange* range = nullptr);

// A measured m:oMath on the paragraph's lines, drawn with its line through
// DocxMath_DrawPlaced: inline where the text has reached (a new line when it
// does not fit), or a display zone on a line of its own drawn at page x.
// 1, -1 memory, -2 bad arguments.
int DocxText_AddMathItem(DocxDocument* document, pugi::xml_node_struct* oMath, double x, double width,
                         double height, double ascent, int32_t display);

// The lines of the paragraph being drawn that its page shows, with the room
// each is moved down by: their count; up to capacity are written.
int32_t DocxText_PageLines(const DocxDocument* document, DocxShadingLine* lines, int32_t capacity);

#endif
