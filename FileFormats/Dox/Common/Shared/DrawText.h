// Fonts and text runs of the Office renderers: a font record becomes an
// engine font (well-known faces the engine cannot match are renamed first),
// runs are drawn through the engine or through a table cell, and sizes are
// estimated from the font height whenever the engine cannot measure.
#ifndef VK_DRAW_TEXT_H
#define VK_DRAW_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vkdrw.h"

struct BITMAPHANDLE;
class GraphicsCell;

// A font as the renderers describe it: the size in device pixels, then a
// block laid out as the Windows LOGFONT record.
struct DrawFontDesc {
  double height;         // font size in device pixels, positive
  int32_t logHeight;     // the height rounded and negated
  int32_t averageWidth;  // 0 = not given
  int32_t escapement;
  int32_t orientation;
  int32_t weight;  // above 500 is bold
  uint8_t italic, underline, strikeout;  // 1 = on
  uint8_t charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
  char faceName[32];  // NUL-terminated
};
static_assert(offsetof(DrawFontDesc, logHeight) == 8 && offsetof(DrawFontDesc, weight) == 24 &&
                  offsetof(DrawFontDesc, italic) == 28 && offsetof(DrawFontDesc, faceName) == 36,
              "font record layout");

// Two descriptions of one font: the face name up to its end, not the bytes
// after it nor the record's tail padding.
inline bool DrawObjs_SameFontDesc(const DrawFontDesc& a, const DrawFontDesc& b) {
  return std::memcmp(&a, &b, offsetof(DrawFontDesc, faceName)) == 0 &&
         std::strncmp(a.faceName, b.faceName, sizeof a.faceName) == 0;
}

// The engine font's nine metrics; the first three are height, ascent, descent.
struct DrawTextMetrics {
  int32_t height, ascent, descent, reserved3, reserved4, typoAscent, typoDescent, averageWidth,
      maxWidth;
};
static_assert(sizeof(DrawTextMetrics) == sizeof(vkdrw::FontMetrics), "nine int32");

struct DrawTextSize {
  double width, height;
};

struct DrawCharWidths {
  double* widths;  // kernel memory, the caller's (V_LocalFree)
  int32_t count;
};

// Per-character sizes of fonts, one list per face initial A-Z. The owner keeps
// the record zeroed and frees it with DrawObjs_FreeFontMetricsCache.
struct DrawFontMetricsList;
struct DrawFontMetricsCache {
  DrawFontMetricsList* lists[26];
};

// ---- fonts and metrics ----
vkdrw::Font* DrawObjs_CreateFont(vkdrw::Engine* engine, DrawFontDesc desc);
int32_t DrawObjs_GetResolvedFaceName(vkdrw::Engine* engine, const DrawFontDesc* desc, char* buffer,
                                     int32_t size);
int32_t DrawObjs_GetFontCharWidths(vkdrw::Engine* engine, uint32_t first, uint32_t last,
                                   const DrawFontDesc* desc, DrawCharWidths* out, int32_t option);
int32_t DrawObjs_GetTextMetrics(vkdrw::Engine* engine, const DrawFontDesc* desc,
                                DrawTextMetrics* out);
int32_t DrawObjs_GetTextMetricsEx(vkdrw::Engine* engine, const DrawFontDesc* desc,
                                  DrawTextMetrics* out);
// The font's own line metrics at desc->height (pixels): the horizontal
// header's ascent, descent and line gap, the Windows values where it has
// none, the typographic ones where the font asks for them. 0 when the
// font's tables give none.
int32_t DrawObjs_GetFontLineMetrics(vkdrw::Engine* engine, const DrawFontDesc* desc, double* ascent,
                                    double* descent, double* lineGap);
// A font's line ascent, descent and gap (pixels at dpi) in the whole twips
// LibreOffice's line layout keeps them in: ascent, descent and gap in whole
// pixels of its 8640 dpi reference device, then the text's height (ascent
// and descent together), the ascent and the gap each to the nearest twip;
// the descent takes what the rounded height leaves below the rounded ascent.
void DrawObjs_RoundLineMetrics(double dpi, double* ascent, double* descent, double* gap);
// The estimate from the font height alone.
void DrawObjs_EstimateFontMetrics(const DrawFontDesc* desc, DrawTextMetrics* out);
int32_t DrawObjs_SaveTextState(vkdrw::Engine* engine, const DrawFontDesc* desc);
void DrawObjs_RestoreTextState(vkdrw::Engine* engine, int32_t state, const DrawFontDesc* desc);

// ---- measuring ----
int32_t DrawObjs_MeasureText(vkdrw::Engine* engine, const char* text, int32_t length,
                             const DrawFontDesc* desc, DrawTextSize* out);
int32_t DrawObjs_MeasureTextW(vkdrw::Engine* engine, const wchar_t* text, int32_t length,
                              const DrawFontDesc* desc, DrawTextSize* out);
int32_t DrawObjs_MeasureTextPrecise(vkdrw::Engine* engine, const char* text, int32_t length,
                                    DrawTextSize* out, DrawFontDesc desc);
void DrawObjs_EstimateTextSize(int32_t length, const DrawFontDesc* desc, DrawTextSize* out);

// 2 (nothing returned) for codes 0x80-0xFF and beyond the 256-code table.
int32_t DrawObjs_GetCachedCharSize(vkdrw::Engine* engine, DrawFontMetricsCache* cache,
                                   uint32_t code, DrawTextSize* out, DrawFontDesc desc);
// 2 when the face does not start with a letter, -1 out of memory, else 1.
int32_t DrawObjs_GetCachedFontMetrics(vkdrw::Engine* engine, DrawFontMetricsCache* cache,
                                      uint32_t code, DrawTextSize* out, DrawFontDesc desc);
void DrawObjs_FreeFontMetricsCache(DrawFontMetricsCache* cache);

// ---- drawing ----
// A width and height both exactly 0 draw at the point (x, y), anything else
// in the rectangle. Options B, C and A go to the string format in that order.
int32_t DrawObjs_DrawText(vkdrw::Engine* engine, const char* text, int32_t length,
                          const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                          double y, double width, double height, int32_t optionB, int32_t optionC,
                          const char* second);
// The font, string format and brush of the last text drawn on an engine,
// kept for the next call of the same font, colour and option (the words of a
// page mostly share them). The owner keeps it zeroed and releases it with
// DrawObjs_ReleaseKeptText before the engine goes.
struct DrawKeptText {
  vkdrw::Engine* engine;
  DrawFontDesc desc;
  uint32_t color;
  int32_t option;
  vkdrw::Font* font;
  vkdrw::StringFormat* format;
  vkdrw::Brush* brush;
};
// DrawObjs_DrawText at the point (x, y), options B and C 0, with kept's
// objects when they match (made and kept otherwise).
int32_t DrawObjs_DrawTextKept(DrawKeptText* kept, vkdrw::Engine* engine, const char* text,
                              int32_t length, const DrawFontDesc* desc, uint32_t color,
                              int32_t optionA, double x, double y);
void DrawObjs_ReleaseKeptText(DrawKeptText* kept);
int32_t DrawObjs_DrawTextIfText(vkdrw::Engine* engine, const char* text, int32_t length,
                                const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                                double y, double width, double height, int32_t optionB,
                                int32_t optionC, const char* second);
int32_t DrawObjs_DrawTextToTarget(vkdrw::Engine* engine, GraphicsCell* target, const char* text,
                                  int32_t length, const DrawFontDesc* desc, uint32_t color,
                                  double x, double y, double width, double height, int32_t optionA,
                                  int32_t optionB, int32_t optionC, const char* second);
int32_t DrawObjs_DrawTextToTargetIfText(vkdrw::Engine* engine, GraphicsCell* target,
                                        const char* text, int32_t length,
                                        const DrawFontDesc* desc, uint32_t color, double x,
                                        double y, double width, double height, int32_t optionA,
                                        int32_t optionB, int32_t optionC, const char* second);
int32_t DrawObjs_DrawTextViaTarget(vkdrw::Engine* engine, GraphicsCell* target, const char* text,
                                   int32_t length, const DrawFontDesc* desc, uint32_t color,
                                   double x, double y, double width, double height,
                                   int32_t optionA, int32_t optionB, int32_t optionC);
int32_t DrawObjs_DrawTextBox(vkdrw::Engine* engine, const char* text, int32_t length,
                             const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                             double y, double width, double height, int32_t optionB,
                             int32_t optionC);
int32_t DrawObjs_DrawTextBoxW(vkdrw::Engine* engine, const wchar_t* text, int32_t length,
                              const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                              double y, double width, double height, int32_t optionB,
                              int32_t optionC);
int32_t DrawObjs_DrawTextFlagged(vkdrw::Engine* engine, const char* text, int32_t length,
                                 const DrawFontDesc* desc, uint32_t color, int32_t flags, double x,
                                 double y, double width, double height, int32_t optionB);

int32_t DrawObjs_DrawTextAndAdvance(vkdrw::Engine* engine, GraphicsCell* target,
                                    int32_t throughTarget, const char* text, int32_t length,
                                    const DrawFontDesc* desc, double x, double y,
                                    double extraSpacing, vkdrw::StringFormat* format,
                                    vkdrw::Brush* brush, double* nextX);
int32_t DrawObjs_DrawTextAndAdvanceIfText(vkdrw::Engine* engine, GraphicsCell* target,
                                          int32_t throughTarget, const char* text, int32_t length,
                                          const DrawFontDesc* desc, double x, double y,
                                          double extraSpacing, vkdrw::StringFormat* format,
                                          vkdrw::Brush* brush, double* nextX);
int32_t DrawObjs_DrawJustifiedText(vkdrw::Engine* engine, GraphicsCell* target,
                                   int32_t throughTarget, const char* text, int32_t length,
                                   const DrawFontDesc* desc, double x, double y, int32_t optionA,
                                   uint32_t color, int32_t spaceCount, int32_t extraCount,
                                   int32_t optionB, const char* second);
int32_t DrawObjs_DrawTextCharSpaced(vkdrw::Engine* engine, const char* text, int32_t length,
                                    const DrawFontDesc* desc, int32_t option, uint32_t color,
                                    double x, double y, double spacing);
int32_t DrawObjs_AddTextToPath(vkdrw::Engine* engine, const DrawFontDesc* desc, const char* text,
                               int32_t length, int32_t x, int32_t y, int32_t alignment1,
                               int32_t alignment2, int32_t ignored, vkdrw::GraphicsPath** holder);
// Character effects drawn from a text's glyph outlines at (x, y): outlined
// letters stroked with a 1-pixel pen and not filled; embossed and engraved
// ones as a relief, a grey copy below right (emboss) or above left
// (imprint) under the face, which is white for black or automatic text.
// 0 when no path can be made (the caller then draws plain text), else 1 with
// the drawing's status in *status.
enum DrawTextEffectKind : int32_t { kDrawTextOutline = 1, kDrawTextEmboss = 2, kDrawTextImprint = 3 };
int32_t DrawObjs_DrawTextEffect(vkdrw::Engine* engine, int32_t effect, const char* text, int32_t n,
                                const DrawFontDesc* desc, uint32_t colour, double x, double y, int32_t* status);
// How far a shadowed text's grey copy stands below right of it, in pixels,
// for a font of that many pixels.
inline double DrawObjs_TextShadowOffset(double pixelSize) {
  return static_cast<int32_t>(pixelSize / 25) + 1;
}
int32_t DrawObjs_TextTargetCall4(GraphicsCell* target, BITMAPHANDLE* bitmap,
                                 const vkdrw::RectD* destination, const vkdrw::RectD* source);

#endif
