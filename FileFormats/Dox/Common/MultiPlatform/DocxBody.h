// The paragraph and run parser of the body: walks a w:p and its runs, hands
// text, tabs, breaks, symbols and drawings to the layout calls and, with the
// document builder bound, emits the paragraph to it.
#ifndef VK_DOCX_BODY_H
#define VK_DOCX_BODY_H

#include <cstdint>

#include "DocxProps.h"

struct DocxDocument;
struct DocxFlowContext;
struct DocxRunProps;
struct DocxParaProps;
namespace pugi {
struct xml_node_struct;
}
using DocxNode = pugi::xml_node_struct*;

enum : int {
  kDocxParseTableInRun = 1000,  // the paragraph is cut at a w:tbl inside a run
  kDocxMaxBodyNesting = 64,     // runs, smart tags, hyperlinks, tags, insertions
};

struct DocxBorderInfo {
  const void* records;
  int32_t index;
};

// 1 done, -100 cancelled, 1000 a table inside a run, -9 nesting too deep,
// or a builder / status-callback failure.
int DocxParser_ParseParagraph(DocxDocument* document, DocxNode firstChild, DocxFlowContext* flow, int32_t countFlag,
                              int32_t firstIndex, int32_t endIndex, const DocxBorderInfo* borders, int32_t runOffset);
void DocxParser_ResetParagraphState(DocxDocument* document, const DocxRunProps* run, const DocxParaProps* para,
                                    int32_t background);
int DocxParser_IsInlineContent(DocxNode node);

int DocxParser_ParseRun(DocxDocument* document, DocxNode firstChild, DocxFlowContext* flow, DocxRunProps* run,
                        int32_t runOffset);
int DocxParser_ApplyRunPropsChildren(DocxDocument* document, DocxNode node);
// kind 0 line, 1 page, 2 column; clear 0 none, 1 all, 2 left, 3 right.
int DocxParser_Break(DocxDocument* document, int32_t kind, int32_t clear, DocxRunProps* run);
int DocxText_TabStep(DocxDocument* document, DocxFlowContext* flow);
int DocxParser_ResolveAlternateContent(DocxDocument* document, DocxNode firstChild, DocxFlowContext* flow);
int DocxParser_ChoiceIsAutoFitShape(DocxNode alternateContent);
int DocxParser_ChoiceIsUpright(DocxNode alternateContent);

// The span of text[0, *length) without the character at both ends. The text
// is shared by concurrent renders: it is never written.
const char* Docx_TrimChar(const char* text, int32_t* length, char character);

// The UTF-8 text of a w:sym code (hexadecimal): 0 when it is not a code.
int32_t Docx_SymbolText(const char* hex, char out[5]);

namespace vkdrw {
class Engine;
}
// A paragraph's border sides in the order top, left, right, bottom.
struct DocxBorderSet {
  DocxBorderSide sides[4];
};

// Colour, style and width equal.
int DocxBorder_Equal(const DocxBorderSide* a, const DocxBorderSide* b);
// 1 when the next sibling is a w:p whose borders (direct, else its style's)
// equal the stored previous ones; borders found either way replace them.
int DocxParser_NextParagraphSharesBorders(DocxDocument* document, DocxNode paragraph);
// The engine dash of a border style code; 5 draws nothing.
int32_t Docx_BorderDashStyle(int32_t style);
// side 0 top, 1 left, 2 bottom, 3 right.
int Docx_DrawBorderLine(vkdrw::Engine* engine, const DocxBorderSide* border, DocxDocument* document, int32_t side,
                        double x1, double y1, double x2, double y2);

// Web-settings divs: the div and its parents, outermost first.
struct DocxDivChain {
  int32_t ids[kDocxMaxBodyNesting];
  int32_t count;
  int32_t currentId;
};
// 0 when the id is no div; else 1, the margins added to the sums.
int DocxWebSettings_CollectDivChain(DocxDocument* document, DocxDivChain* chain, int32_t id, double* leftSum,
                                    double* rightSum, int32_t mark);
// How the block after the given one stands to the div: 1 a w:p of the same
// div, 2 of a child div, 3 of the parent div; 4 a w:tbl whose first row is of
// the same div, 5 of a child div; 0 anything else.
int32_t DocxWebSettings_NextBlockDivRelation(DocxDocument* document, DocxNode block, int32_t id);

// The document's div state between paragraphs (DocxDocument::divState).
enum DocxDivStateSlot { kDocxDivNesting = 0, kDocxDivNestingSecond = 1, kDocxDivDepth = 2, kDocxDivRelation = 3 };

// The frame of the previous paragraph (DocxDocument::previousFrame).
struct DocxFrameState {
  DocxFrameProps frame;
};

// The list-label bookkeeping between paragraphs (DocxDocument::labelMarks).
enum DocxLabelMarkSlot {
  kDocxLabelLaidOut = 0,
  kDocxLabelAbstractId = 1,
  kDocxLabelLevel = 2,
  kDocxLabelParaEmpty = 3,
  kDocxLabelRestartCounter = 4,
  kDocxLabelRestartPair = 5,  // and 6
  kDocxLabelRestartMark = 7
};
// Advances the label restart counter after a paragraph without a label.
void DocxParser_LabelRestartStep(DocxDocument* document);

// A paragraph without lines beside floating objects: where its mark stands.
// Pixels; x relative to the section's left margin, y in the cursor's.
struct DocxMarkPlace {
  double top;         // the mark's top: y, the spacing owed and the spacing before
  double height;      // the mark's height
  double left;        // text left: the indents and div margin, first-line rule applied
  double textWidth;   // the area's width less the text left and the right indents
  double indentLeft;  // the left indent and the div left margin
  double columnX;     // the column's x offset
  double resolution;  // of these pixels (the room rule's 37.5 is at 150)
};
struct DocxMarkObject {
  double top, left, height, width;
};
// The index of the object the mark goes below, in the order given (left to
// right: each one the mark stands beside moves it on), or -1 when it stays.
int32_t DocxParser_MarkPushObject(const DocxMarkPlace* place, const DocxMarkObject* objects, int32_t count);

#endif
