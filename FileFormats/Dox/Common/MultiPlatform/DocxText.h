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
namespace pugi {
struct xml_node_struct;
}

// The calls table of the layout road: text, lines and font metrics.
const DocxBodyCalls* DocxText_Calls();

// Lays out one w:p at the document's y; while paginating, opens pages where
// lines pass the body's bottom; while rendering, draws the page's lines.
// 1, -1 memory, -100 cancelled, or a parser failure.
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

// Frees the paragraph's lines and their pieces.
void DocxText_FreeLines(DocxParaLayout* layout);

// Index just past the last whole UTF-8 character of text[start, end) whose
// summed widths (width(user, character, its length)) stay within limit; at
// least one whole character (an invalid byte counts as one). *fitted gets the
// width taken.
using DocxTextWidthFn = double (*)(void* user, const char* character, int32_t length);
int32_t DocxText_FitIndex(const char* text, int32_t start, int32_t end, double limit, DocxTextWidthFn width,
                          void* user, double* fitted);

// A paragraph of a nested area (header, footer, note) laid out at the
// document's y within width: no page opens, lines are drawn when draw is
// set. The paragraph's own lines are kept aside and given back. *height gets
// the lines' height with the spacing before and after. 1 or a parser failure.
int DocxText_LayoutArea(DocxDocument* document, pugi::xml_node_struct* paragraph, DocxFlowContext* flow,
                        double width, int32_t draw, double* height);

// A measured m:oMath on the paragraph's lines, drawn with its line through
// DocxMath_DrawPlaced: inline where the text has reached (a new line when it
// does not fit), or a display zone on a line of its own drawn at page x.
// 1, -1 memory, -2 bad arguments.
int DocxText_AddMathItem(DocxDocument* document, pugi::xml_node_struct* oMath, double x, double width,
                         double height, double ascent, int32_t display);

#endif
