// Text runs as the layout measures them: font descriptions from character
// properties, a per-character width cache, words, East-Asian and grid
// measuring, line filling, line heights, grid snapping and tabs.
#ifndef VK_RTF_RTFTEXT_H
#define VK_RTF_RTFTEXT_H

#include <cstdint>

#include "DrawText.h"
#include "RtfLayout.h"

struct RtfCharSlot {
  double width, height;
  int32_t valid;
};

struct RtfCharWidthEntry {
  char face[128];
  double height;
  int32_t style;  // 1 bold, 2 italic
  RtfCharSlot slots[256];
};

struct RtfCharWidthBucket {
  RtfCharWidthEntry* entries;
  int32_t count;
  int32_t capacity;
};

// One bucket per initial letter of a face name.
struct RtfCharWidthCache {
  RtfCharWidthBucket* buckets[26];
  RtfCharWidthEntry* last;  // the entry of the last lookup
};

constexpr int32_t kRtfBucketFirstRoom = 20;

void RtfText_MakeFontDesc(DrawFontDesc* out, const RtfDocument* document, const RtfCharProps* props,
                          double resolution);
void RtfCharWidthCache_Free(RtfCharWidthCache* cache);
int RtfText_CachedCharWidth(RtfCharWidthCache* cache, vkdrw::Engine* engine, uint32_t code,
                            const DrawFontDesc* desc, DrawTextSize* out);
int RtfText_CharWidth(RtfCharWidthCache* cache, vkdrw::Engine* engine, uint32_t code, const DrawFontDesc* desc,
                      DrawTextSize* out);
// Kerning applies from the run's \kerning size up.
bool RtfText_KerningOn(const RtfCharProps* props);
int RtfText_MeasureRun(RtfCharWidthCache* cache, vkdrw::Engine* engine, const char* text, int32_t length,
                       const DrawFontDesc* desc, DrawTextSize* out);
// As RtfText_MeasureRun, each character's advance rounded to the layout
// unit (a sixth of a twip) at the resolution (pixels per inch; 0 leaves
// them unrounded); with kern, the font's pair adjustments
// between neighbouring Latin-1 characters join the advances (each face's
// pairs are read once and shared read-only, so threads may measure).
int RtfText_MeasureRunAt(RtfCharWidthCache* cache, vkdrw::Engine* engine, const char* text, int32_t length,
                         const DrawFontDesc* desc, double resolution, bool kern, DrawTextSize* out);
double RtfText_RoundAdvance(double width, double resolution);  // rounded to the layout unit
// The grid font size of a run (half-points) for a section, or the run's own
// size when the grid has no size.
int32_t RtfText_GridFontSize(const RtfDocument* document, const RtfSectionProps* section, int32_t fontSize);
int32_t RtfText_MeasureWord(RtfDocument* document, RtfLayoutContext* context, const DrawFontDesc* desc,
                            const char* text, int32_t length, int32_t start, double* width,
                            double* widthNoTrail, const RtfCharProps* props, int32_t* spaces);
int RtfText_MeasureEastAsian(RtfDocument* document, RtfLayoutContext* context, const char* text, int32_t length,
                             double extra, const DrawFontDesc* desc, const RtfCharProps* props, double* width,
                             double* widthNoTrail);
int32_t RtfText_FitCharacters(RtfDocument* document, RtfLayoutContext* context, const DrawFontDesc* desc,
                              const char* text, int32_t length, int32_t start, double available, double* width,
                              double* widthNoTrail, const RtfCharProps* props, int32_t atLineStart);
int RtfText_FillRunLines(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                         int32_t runIndex);
int RtfText_NewLine(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                    const RtfCharProps* props, RtfParaLayout* layout, int32_t continuing);
int RtfText_UpdateLineMetrics(RtfDocument* document, RtfLayoutContext* context, RtfLine* line,
                              const RtfCharProps* props);
double RtfText_LineHeight(RtfLayoutContext* context, const RtfParaProps* props, RtfLine* line);
double RtfText_SnapToGrid(RtfLayoutContext* context, const RtfParaProps* props, int32_t flag, double height);
// Closes a line: its final height, snapped, into the paragraph's text height.
void RtfText_CloseLine(RtfLayoutContext* context, const RtfParagraph* paragraph, RtfParaLayout* layout,
                       RtfLine* line);
struct RtfTabEntry {
  int16_t kind;
  int16_t leader;
  double position;
};
void RtfText_NextTabStop(RtfDocument* document, RtfLayoutContext* context, const RtfParaLayout* layout,
                         const RtfTabStops* stops, RtfTabEntry* out, int32_t firstLine, double x, double offset);
int RtfText_LayoutTab(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph);
int RtfText_LayoutPositionalTab(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                                int32_t runIndex);
// The pen after a word of the width, aligned to the pending tab.
void RtfText_AlignToTab(RtfLayoutContext* context, RtfParaLayout* layout, RtfLine* line, const char* text,
                        int32_t length, double width, const DrawFontDesc* desc);
int32_t RtfText_FindGap(const RtfLine* line, int32_t value, int32_t mode, int32_t second);

#endif
