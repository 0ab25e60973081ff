// Text bodies of slides: lines of measured runs laid out by
// PptxView_DrawTextBody, placed and drawn by the line drawers, freed with
// PptxView_FreeTextLines. Lengths are pixels at the view's resolution.
#ifndef VK_PPX_PPTXTEXT_H
#define VK_PPX_PPTXTEXT_H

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
  char* text;        // kernel memory, NUL-terminated UTF-8
  int32_t capacity;  // bytes of text
  DrawFontDesc font;
  uint32_t colour;   // 0xAABBGGRR
  double width;      // letter spacing included
  int32_t isBullet;
  int32_t isTabGap;  // only advances the pen
  TextRunStyle props;
  int32_t used;  // bytes of text, kept while the layout appends
};

struct TextLine {
  TextRun* runs;
  int32_t runCount;
  double height;
  double ascent;
  double baseline;  // from the line top; 0 until drawn
  double width;
  int32_t alignment;  // 0 left, 1 centre, 2 right
  double xOffset;
  int32_t continuation;  // 1: continues a paragraph
  int32_t paragraphEnd;  // 1: space after applies below
  int32_t hangsOnBullet;
  double spaceBefore, spaceAfter;
  int32_t bulletLine;
  double afterBulletX;
  double spacingFactor;
  int32_t runCapacity;
  // The largest font size placed on the line, in pixels: percentage spacing
  // before and after is a fraction of it.
  double textSize;
};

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
