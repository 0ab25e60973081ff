// Text bodies of slides: lines of measured runs laid out by
// PptxView_DrawTextBody, placed and drawn by the line drawers, freed with
// PptxView_FreeTextLines. Lengths are pixels at the view's resolution.
#ifndef VK_PPX_PPTXTEXT_H
#define VK_PPX_PPTXTEXT_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "PendingPptxDrawers.h"
#include "PptxTextProperties.h"

// What drawing a run takes from its run properties. A run keeps only this
// (a whole RunProperties is over 600 bytes with its fill): long bodies
// stay small enough to lay out in time that grows with the text.
struct TextRunStyle {
  PptxLine outline;
  uint32_t fillColour;  // 0xAABBGGRR
  int32_t fillKind, fillPattern;
  uint32_t highlightColour;
  int32_t hasHighlight;
  int32_t spacing;  // spc, hundredths of a point
};
TextRunStyle TextRunStyleOf(const RunProperties& properties);

struct TextRun {
  char* text;  // NUL-terminated UTF-8 in the layout's run store
  DrawFontDesc font;
  double width;      // letter spacing included
  int32_t capacity;  // bytes of text
  uint32_t colour;   // 0xAABBGGRR
  int32_t isBullet;
  int32_t isTabGap;  // only advances the pen
  TextRunStyle props;
  int32_t used;  // bytes of text, kept while the layout appends
};

// Doubles first, then the 32-bit fields: no padding, a long body's lines
// take fewer cache lines.
struct TextLine {
  TextRun* runs;
  double height;
  double ascent;
  double baseline;  // from the line top; 0 until drawn
  double width;
  double xOffset;
  double spaceBefore, spaceAfter;
  double afterBulletX;
  double spacingFactor;
  // The largest font size placed on the line, in pixels: percentage spacing
  // before and after is a fraction of it.
  double textSize;
  int32_t runCount;
  int32_t runCapacity;
  int32_t alignment;     // 0 left, 1 centre, 2 right
  int32_t continuation;  // 1: continues a paragraph
  int32_t paragraphEnd;  // 1: space after applies below
  int32_t hangsOnBullet;
  int32_t bulletLine;
};

// ---- run store ----
// Bytes from the layout's run store (8-byte aligned), or the block grown to
// want bytes: in place when it is the store's last, else moved. Null when
// memory runs out. Freed only all at once, by PptxView_FreeTextLines.
void* PptxText_StoreGrow(TextBodyLayout* layout, void* block, size_t had, size_t want);
void PptxText_FreeStore(TextBodyLayout* layout);
// What a line adds to the running sums of line tops (its height and space
// after; its space before, none for the first line).
void PptxText_LineSumTerms(const TextLine* line, int32_t index, double* height, double* before);
// Forgets the line-top sums (freeing them unless they are in the store).
void PptxText_DropLineSums(TextBodyLayout* layout);

// ---- layout ----
int32_t Pptx_VertTextCode(const char* text);
void PptxView_UpdateLineMetrics(PptxView* view, TextLine* line, const ParagraphProperties* properties,
                                const DrawFontDesc* font);
int PptxView_MeasureRunText(vkdrw::Engine* engine, const char* text, int32_t length, const DrawFontDesc* font,
                            double* width, double start);
int PptxView_SplitSymbolRun(PptxView* view, TextBodyLayout* layout, TextLine** line, const char* text,
                            int32_t* position, int32_t length, double* x, const RunProperties* properties,
                            double letterSpacing);
// The clock that date-time fields read; null restores the system clock.
void PptxText_SetClock(time_t (*clock)());

// ---- lines ----
double PptxView_TextLineTop(TextBodyLayout* layout, int32_t line, double top, double bottom);
void PptxView_TextLineOrigin(PptxView* view, TextBodyLayout* layout, int32_t line, vkdrw::PointD* origin,
                             double left, double top, double right, double bottom);
int PptxView_RotateTextForShape(vkdrw::Engine* engine, const PptxShape* shape, vkdrw::Matrix* saved,
                                const TextBodyLayout* layout);

// ---- theme fonts ----
// The face a typeface names: the theme's major or minor Latin face for
// "+mj-lt" and "+mn-lt", the text itself otherwise (null for none).
const char* PptxView_ThemeTypeface(const PptxView* view, const char* typeface);
// A run's face from a latin typeface: the theme face, or the substitute
// face when the engine would fall back for it; at most 31 characters.
void PptxView_SetRunFace(PptxView* view, vkdrw::Engine* engine, const char* typeface, DrawFontDesc* font);

#endif
