// The text lines of the body layout and their pieces, shared by the units
// that build, measure, draw and place them (the text-flow entry is DocxText.cpp).
#ifndef VK_DOCX_TEXT_LINE_H
#define VK_DOCX_TEXT_LINE_H

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DocxStructs.h"
#include "DocxWrapArea.h"
#include "DrawText.h"
#include "FontKerning.h"
#include "OfficeUtf8Text.h"
#include "vkstatus.h"

// One stretch of same-format text on a line, x relative to the line start.
struct DocxTextPiece {
  DocxTextPiece* next;
  char* text;
  int32_t length;
  double x;
  double width;
  double trailingWidth;  // of the spaces that end the piece
  double gridExcess;     // what line breaking adds to its width (GridExcessSpan)
  char* link;  // the hyperlink target handed to the text drawing, or null
  DocxRunProps run;
  DocxDrawingObject* object;  // an inline drawing: no text
  double objectLeft, objectBottom;
  DocxNode mathNode;  // an m:oMath placed here instead of text
  double mathX;       // display zones: the page x they are drawn at
  double mathAscent;
  int32_t mathDisplay;
  int32_t textsInline;  // piece, text and link live in a line's piece blocks
  int32_t formShade;    // a form field's result: shaded grey unless the settings forbid it
};

// Storage of a line's text pieces, freed with the lines: each block twice
// the last, so a line of many words costs a few allocations and a line of
// one piece no more than before.
struct DocxPieceBlock {
  DocxPieceBlock* next;
  size_t used;
  size_t capacity;
};

// A tab on a line: where it began, its stop, and where the text after it
// starts once aligned (x relative to the line start).
struct DocxLineTab {
  double start, stop, textStart;
  int32_t kind;    // 0 left, 1 right, 2 centre, 3 decimal
  int32_t leader;  // w:leader: 1 dot, 2 hyphen, 3 underscore, 4 heavy, 5 middle dot
  DocxTextPiece* before;  // the last piece before the tab, or null
  // The tab's own run: its highlight or shading fills the gap, its
  // underline draws a line through a gap without a leader.
  int32_t filled;
  uint32_t fill;
  int32_t underline;
  uint32_t colour;
};

constexpr int32_t kDocxLineTabs = 63;

// What a line's height is made of: the tallest font's and the extents of
// text moved by w:position.
struct DocxLineHeights {
  double ascent, fontHeight, leading, raised, lowered;
};

struct DocxTextLine {
  DocxTextLine* nextLine;
  int32_t lineNumber;
  double usedWidth;
  double gridExcess;  // what line breaking adds to the text since the last tab
  double availWidth;
  double lineHeight;  // under the paragraph's line rule
  double ascent;
  double fontHeight;
  double leading;  // the tallest font's line gap, counted above its ascent
  int32_t endsAtBreak;  // the last piece ends in a space or hyphen
  int32_t pageBreakAfter;  // a w:br w:type="page" ends the line
  int32_t columnBreakAfter;  // a w:br w:type="column" ends the line
  int32_t manualBreak;     // a w:br ends the line: never justified
  int32_t heightPending;   // opened by a w:br: the next run laid on it sets its height, smaller or not
  double raised, lowered;  // extents of text moved by w:position
  DocxTextPiece* firstJustified;  // the last piece before the line's last tab
  DocxLineTab* tabs;  // kDocxLineTabs records, made at the line's first tab
  int32_t tabCount;    // at most kDocxLineTabs; later tabs still move the text
  double noteHeight;   // room the footnotes referenced on the line take at the page's bottom
  double noteTrailing;  // the spacing below its last note's text, which may pass the body's foot
  int32_t pendingTab;  // 1 + the index of a right, centre or decimal tab whose text is not aligned yet
  DocxTextPiece* pieces;
  DocxTextPiece* lastPiece;
  DocxTextPiece* breakAfter;  // last piece ending at a break; null: none
  // The line's height when breakAfter was set: what it keeps when the
  // pieces after it go down to a new line.
  DocxLineHeights breakHeights;
  double objectHeight;  // the tallest inline drawing, standing on the baseline
  // Flowing round wrap areas: the line before, the predicted top of the
  // line (page y, before its move), how far it went below an area, whether
  // text was moved right of an area (with text before the gap: wrapGap),
  // and the room up to an area that ended the line (0: the whole width).
  DocxTextLine* prevLine;
  double top;
  int32_t topKnown;
  double moveDistance;
  int32_t movedDown;
  int32_t wrapShifted;
  int32_t wrapGap;
  double justifyWidth;
  DocxPieceBlock* pieceBlocks;  // the newest first
  int32_t clearKind;  // begun by a break with w:clear: starts below those areas
  int32_t positional;  // holds a w:ptab: its text stands where the tab put it
  int32_t overAreas;  // the page's first line that no area moves off the page: areas ignored
};

namespace docx_text_detail {

constexpr int kCancelled = -100;
constexpr int32_t kJustifyBoth = 5;
constexpr int32_t kProbeBytes = 1024;
// Bounds the memory of hostile input (an indent wider than the page puts
// one character on each line).
constexpr int32_t kMaxParagraphLines = 200000;

// The engine's metrics are whole pixels: they are taken at 16 times the
// resolution so that line heights do not drift down a page.
constexpr double kMetricsScale = 16;

// How a run's text measures and draws: its font (two thirds high for super-
// and subscript), small capitals, character spacing and horizontal scale.
constexpr int32_t kDocxRunMeasureWide = 512;  // a power of two
struct DocxRunMeasure {
  DocxDocument* document;
  DrawFontDesc desc;
  DrawFontDesc small;  // lower case of small capitals, upper-cased 0.2 smaller
  int32_t smallCaps;
  double spacing;  // pixels after every character
  double scale;    // 1 unscaled
  // A section grid of characters (2 linesAndChars, 3 snapToChars; else 0):
  // an East Asian character advances one em space of the grid font, other
  // text measures in the grid font under linesAndChars.
  int32_t gridType;
  DrawFontDesc grid;
  double gridEm;
  // GridExcessSpan's excess of each character, once measured: ASCII ones
  // of desc and small by code, others of desc in an open-addressed table
  // keyed by their bytes and length (0 empty). Cleared on first use.
  int32_t excessReady, wideReady, wideCount;
  uint8_t asciiKnown[2][128];
  double asciiExcess[2][128];
  uint64_t wideKey[kDocxRunMeasureWide];
  double wideExcess[kDocxRunMeasureWide];
  // The face's letter pairs when the run is kerned (w:kern set), else null.
  const FontKerningFace* kerning;
};

bool OnDocumentGrid(const DocxDocument* d);
// Text other than blanks, or math, on the line beside its inline drawings
// (hidden text counts).
bool LineHoldsText(const DocxTextLine* line);
double ObjectRaise(const DocxParaProps* para, const DocxTextLine* line);
double ObjectLift(const DocxParaProps* para, const DocxTextLine* line);
double Px(const DocxDocument* d, double halfPoints);
// The paragraph's spacing before and after in pixels, to the twip.
double SpaceBeforePx(const DocxDocument* d, const DocxParaProps* para);
double SpaceAfterPx(const DocxDocument* d, const DocxParaProps* para);
DocxTextLine* NewLine(DocxParaLayout* layout, double avail);
bool Framed(const DocxDocument* d, const DocxParaProps* para);
double AvailableWidth(const DocxDocument* d, const DocxParaProps* para, bool firstLine);
void RaiseHeight(DocxDocument* d, DocxTextLine* line, DocxRunProps* run);
// A line break ending the paragraph: its last line takes the paragraph's run
// properties' height (run), smaller or not.
void SettleBreakLine(DocxDocument* d, DocxRunProps* run);
void ApplyShiftedExtents(DocxTextLine* line);
void InitRunMeasure(DocxRunMeasure* m, DocxDocument* d, DocxRunProps* run);
bool IsLowerAscii(char c);
double GridStretchWidth(const DocxRunMeasure* m, const char* text, int32_t n, bool eastAsian,
                        const DrawFontDesc* desc);
// Calls out(at, px) for each letter pair of the kerned run's text that its
// face moves closer or apart: at is the byte index of the pair's second letter.
template <class Out>
void ForEachKernPair(const DocxRunMeasure* m, const char* text, int32_t length, const DrawFontDesc* desc, Out out);
// The sum of the run's pair adjustments over text.
double KernSpan(const DocxRunMeasure* m, const char* text, int32_t length, const DrawFontDesc* desc);

// The byte length (at least 1) of the UTF-8 character at text, of the
// remaining bytes; its code point in *code when asked.
inline int32_t NextCodePoint(const char* text, int32_t remaining, uint32_t* code = nullptr) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const int32_t step = lead < 0x80 ? 1 : DocxUtf8CharLength(text, remaining);
  if (code) *code = lead < 0x80 ? lead : DocxUtf8Decode(text, step);
  return step > 0 ? step : 1;
}

// Calls out(stretch, length, eastAsian) for every stretch of East Asian or
// of other characters.
template <class Out>
int ForEachScriptStretch(const char* text, int32_t length, Out out) {
  for (int32_t i = 0; i < length;) {
    int32_t step = NextCodePoint(text + i, length - i);
    const bool eastAsian = DocxHasEastAsianText(text + i, step) != 0;
    int32_t end = i + step;
    while (end < length) {
      step = NextCodePoint(text + end, length - end);
      if ((DocxHasEastAsianText(text + end, step) != 0) != eastAsian) break;
      end += step;
    }
    const int status = out(text + i, end - i, eastAsian);
    if (status != VK_SUCCESS) return status;
    i = end;
  }
  return VK_SUCCESS;
}
int32_t CharacterCount(const char* text, int32_t length);
double MeasureSpan(void* user, const char* text, int32_t length);
double GridExcessSpan(void* user, const char* text, int32_t length);
bool IsBreakByte(char c);
void MovePieces(DocxTextLine* from, DocxTextLine* to);
void FreePiece(DocxTextPiece* piece);
void* CarvePiece(DocxTextLine* line, size_t size);
void FreePieceBlocks(DocxTextLine* line);
void FreeLine(DocxTextLine* line);
void AppendPiece(DocxTextLine* line, DocxTextPiece* piece);
DocxLineHeights HeightsOf(const DocxTextLine* line);
void SetHeights(DocxTextLine* line, const DocxLineHeights& heights);
void MarkBreak(DocxTextLine* line, DocxTextPiece* piece);
int AddPiece(DocxTextLine* line, DocxRunProps* run, const char* text, int32_t length, double width,
             const char* link);
double SpacedHeight(const DocxDocument* d, const DocxParaProps* para, double height);
double RuleHeight(const DocxDocument* d, const DocxParaProps* para, double height);
double GridHeight(const DocxDocument* d, const DocxParaProps* para, double height);
double LineLeftX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line);
double RuledLineHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line);
double PredictedHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line);
double WrapTextHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line);
double PredictParagraphTop(const DocxDocument* d, const DocxParaProps* para);
bool WrapOn(const DocxDocument* d, const DocxParaProps* para);
double WrapParagraphTop(DocxDocument* d, const DocxParaProps* para);
double WrapLineTop(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line);
int32_t DeepLevel(DocxDocument* d, const DocxTextLine* line, double predicted, double height, double* top);
int32_t DeepAreas(DocxDocument* d, int32_t level);
double WrapLineSite(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line, double height, double* top,
                  const DocxWrapArea** areas, int32_t* count, int32_t* carried, bool deep);
bool BrokenForNextPage(const DocxDocument* d, const DocxTextLine* line);
// A page's first line that a move below areas (taking its top to movedTop)
// would push past the foot: the move is cleared and the page's lines fill
// over the areas.
bool FirstLineOverAreas(DocxDocument* d, DocxTextLine* line, double movedTop, double height, double bottom,
                        bool carried);
int WrapPlace(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line, double width, double height);
void PushMarkBelow(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line);
char* CapsCopy(const char* text, int32_t length);
int LayOutWords(DocxDocument* d, DocxRunProps* run, const char* text, int32_t length, const char* link);
int AddRunText(void*, DocxDocument* d, DocxFlowContext* flow, DocxRunProps* run, const char* text, int32_t length,
               int32_t startOffset, int32_t);
int FlushPendingText(void*, DocxDocument* d, DocxFlowContext*);
int AppendLine(void*, DocxDocument* d, int32_t, void*, DocxRunProps* run, int32_t, double);
int EndLineAtBreak(DocxDocument* d, bool column);
int PageBreak(void*, DocxDocument* d);
double DecimalPartWidth(DocxDocument* d, DocxTextLine* line, const DocxLineTab& tab);
void ResolveTab(DocxDocument* d, DocxTextLine* line);
void DropPendingTab(DocxTextLine* line);
int32_t TabKindOf(const DocxParaProps* para, double stop, int32_t isDefault);
double NextTabStop(void*, DocxDocument* d, DocxParaProps* para, int32_t* kind, int32_t* defaultUsed, double,
                   double x);
int ApplyTab(void*, DocxDocument*, DocxFlowContext*);
int Metrics(void*, DocxDocument* d, DocxRunProps* run, int32_t size, DrawTextMetrics* out);
int DocumentNothing(void*, DocxDocument*);
int ColumnBreakLine(void*, DocxDocument* d, int32_t mode);
int CollectNothing(void*, DocxDocument*, int32_t, int32_t);
int RunsOf(void* user, DocxDocument* d, DocxNode node, DocxFlowContext* flow);
double RuleHeight(const DocxDocument* d, const DocxParaProps* para, double height);
double AlignWidth(const DocxTextLine* line);
bool MirroredLine(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line);
double StartX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line);
bool RightToLeftPiece(const DocxTextPiece* p);
void MirrorPieces(const DocxTextLine* line, double span, std::vector<double>* out, std::vector<bool>* alone);
int FillRect(DocxDocument* d, uint32_t colour, double x, double y, double width, double height);
bool RunFill(const DocxRunProps* run, uint32_t* colour);
int DrawRunBorder(DocxDocument* d, const DocxRunBorder& border, double x, double y, double width, double height);
int32_t TrailingSpaces(const DocxTextPiece* p);
int DrawWord(DocxDocument* d, const char* text, int32_t n, const DrawFontDesc* desc, uint32_t colour, int32_t option,
             double x, double y);
int DrawStretches(DocxDocument* d, const DocxRunMeasure& m, const DocxTextPiece* p, double x, double baseline,
                  uint32_t colour, const char* link, double linkHeight, const DrawTextMetrics& metrics);
int DrawPiece(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, const DocxTextPiece* p, double x,
              double width, double top, double baseline);
void RecordTabRun(DocxLineTab* tab, const DocxRunProps* run);
int DrawTabGap(DocxDocument* d, const DocxTextLine* line, const DocxLineTab& tab, double x0, double top,
               double baseline);
int DrawTabLeader(DocxDocument* d, const DocxTextLine* line, const DocxLineTab& tab, double x0, double baseline);
int DrawLine(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, double top);
double PointsPx(const DocxDocument* d, double points);
double SideWidth(const DocxDocument* d, const DocxBorderSide& side);
double SideRoom(const DocxDocument* d, const DocxBorderSide& side);
bool HasSides(const DocxParaProps* para);
void BoxExtent(const DocxDocument* d, const DocxParaProps* para, double* left, double* right);
int DrawBoxPart(DocxDocument* d, const DocxParaProps* para, double top, double bottom, bool drawTop, bool drawBottom);
int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber, int32_t index,
                   DocxSectionProps* section = nullptr);
int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber);
bool DropLineAfterFinalBreak(DocxParaLayout* layout);
// Whether a hard page break ending the paragraph before opened this page.
bool HardBreakOpenedPage(const DocxDocument* d);
// Whether a paragraph at the page's top keeps its spacing before: on page 1,
// the page a section starts and a page a hard break opened.
bool KeepsSpacingAtPageTop(const DocxDocument* d);
bool ContentFollows(const pugi::xml_node& element);
int OpenPageAfterParagraph(DocxDocument* d, const pugi::xml_node& paragraph);
bool OnValue(const pugi::xml_node& element);
pugi::xml_node ParagraphProperty(DocxDocument* d, const pugi::xml_node& paragraph, const char* name);
bool ParagraphFlag(DocxDocument* d, const pugi::xml_node& paragraph, const char* name);
bool OnlyLateAreas(const DocxDocument* d);
int32_t CollectLateKnown(DocxDocument* d, const DocxParaProps* para, int32_t first);
void UndoFirstBreaking(DocxDocument* d, int32_t pending, int32_t onceBefore);
int32_t LastLineOnNewPage(const DocxDocument* d, const DocxParaProps* para, int32_t first, int32_t startPage);
double Bounded(double v);
void StackBelow(DocxDocument* d, double offset);
double FrameWidth(const DocxParaProps* para, const DocxParaLayout* layout);
int RegisterFrameArea(DocxDocument* d, const DocxFrameProps& frame, double x, double y, double width,
                      double height);
double LineNoteRoom(const DocxDocument* d, const DocxTextLine* line);
double FirstNoteRoom(const DocxDocument* d, const DocxTextLine* line);
int PlaceFramedNotes(DocxDocument* d, double y, double foot);
bool FrameOf(DocxDocument* d, const pugi::xml_node& p, DocxFrameProps* out);
int LayOutFramed(DocxDocument* d, const DocxParaProps* para, const pugi::xml_node& node, double bodyTop);

// Calls out(user, stretch, length, desc) for every stretch of the text in
// one font: lower case of small capitals upper-cased in the smaller font.
template <class Out>
int ForEachCapsStretch(const DocxRunMeasure* m, const char* text, int32_t length, Out out) {
  if (!m->smallCaps) return out(text, length, &m->desc);
  char upper[256];
  for (int32_t i = 0; i < length;) {
    const bool lower = IsLowerAscii(text[i]);
    int32_t end = i;
    while (end < length && IsLowerAscii(text[end]) == lower && end - i < static_cast<int32_t>(sizeof upper)) ++end;
    int status;
    if (lower) {
      for (int32_t k = i; k < end; ++k) upper[k - i] = static_cast<char>(text[k] - 'a' + 'A');
      status = out(upper, end - i, &m->small);
    } else {
      status = out(text + i, end - i, &m->desc);
    }
    if (status != VK_SUCCESS) return status;
    i = end;
  }
  return VK_SUCCESS;
}

template <class Out>
void ForEachKernPair(const DocxRunMeasure* m, const char* text, int32_t length, const DrawFontDesc* desc, Out out) {
  if (!m->kerning || !text || !desc) return;
  uint32_t previous = 0;
  for (int32_t i = 0; i < length;) {
    uint32_t code = 0;
    const int32_t step = NextCodePoint(text + i, length - i, &code);
    const double px = previous ? FontKerning_PairPx(m->kerning, previous, code, desc->height) : 0;
    if (px != 0) out(i, px);
    previous = code;
    i += step;
  }
}

}  // namespace docx_text_detail

#endif
