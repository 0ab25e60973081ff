// What every chart drawer shares: pens and brushes of a line-and-fill, the
// two palettes and the automatic colour rule, measuring and bounded counts.
#include <cmath>
#include <cstring>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "DrawText.h"
#include "vkdrw.h"

// Clearing both pointers makes a second call harmless: the destructor calls this too and would
// otherwise dispose the same objects again.
void ChartPenBrush::Reset() {
  if (!engine) return;
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  pen = nullptr;
  brush = nullptr;
}

// Disposes the pen held before making the next, so the holder owns one pen at most and can be set
// repeatedly.
void ChartPenBrush::SetPen(uint32_t colour, int32_t style, double width) {
  if (pen) DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  pen = nullptr;
  // NaN, infinite and negative widths become 1, while zero passes through. The cap that follows
  // holds the rest to 1000.
  if (!std::isfinite(width) || width < 0) width = 1;
  if (width > 1000) width = 1000;
  DrawObjs_MakePen(engine, colour, style, &pen, nullptr, width);
}

void ChartPenBrush::SetBrush(uint32_t colour, int32_t kind, const uint8_t* extra) {
  if (brush) DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  brush = nullptr;
  // The eight extra bytes carry the hatch index in their first word.
  int32_t pattern = 0;
  // The bytes are copied, not read through a cast pointer, because a byte array need not be
  // aligned for an integer. Without extra bytes the pattern is 0.
  if (extra) std::memcpy(&pattern, extra, sizeof pattern);
  DrawObjs_MakeBrush(engine, colour, kind, pattern, &brush);
}

void ChartPenBrush::SetLineFill(const ChartLineFill& lineFill) {
  SetBrush(lineFill.fill.colour, lineFill.fill.kind, lineFill.fill.extra);
  SetPen(lineFill.lineColour, lineFill.lineStyle, lineFill.lineWidth);
}

// Resetting drops the caller's own clip along with the plot's, so the caller's must be set again
// or later drawing would spill out of its area. The engine must not be null.
void Chart_RestoreContextClip(vkdrw::Engine* engine, const ChartDrawContext* context) {
  engine->ResetClip();
  if (context && context->clipSet) {
    const vkdrw::RectD clip{context->clipRect[0], context->clipRect[1], context->clipRect[2], context->clipRect[3]};
    engine->SetClipRect(&clip, 0);
  }
}

namespace chart_draw_common_detail {
// RGB text order to the model's 0xAABBGGRR.
constexpr uint32_t Opaque(uint32_t rgb) {
  // Swaps red and blue and sets full alpha: 0x4572A7 becomes 0xFFA77245.
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr uint32_t kPaletteA[6] = {Opaque(0x4572A7), Opaque(0xAA4643), Opaque(0x89A54E),
                                   Opaque(0x71588F), Opaque(0x4198AF), Opaque(0xDB843D)};
// Differs from palette A in its first three colours only.
constexpr uint32_t kPaletteB[6] = {Opaque(0x4572C4), Opaque(0xED7D31), Opaque(0xA5A5A5),
                                   Opaque(0x71588F), Opaque(0x4198AF), Opaque(0xDB843D)};

// Rounds up, so 6 items make one cycle and 7 make two. No items, or a negative count, make none.
int Cycles(int count) { return count <= 0 ? 0 : (count + 5) / 6; }
}  // namespace chart_draw_common_detail

// With a first kind of 1 and a second of 2 or more nothing is written, so the caller's array must
// already hold usable colours.
void Chart_SetDefaultPalette(uint32_t palette[6], const int32_t* themeKind, const int32_t* themeKind2) {
  namespace d = chart_draw_common_detail;
  if (!palette || !themeKind || !themeKind2) return;
  if (*themeKind != 1) std::memcpy(palette, d::kPaletteA, sizeof d::kPaletteA);
  else if (*themeKind2 < 2) std::memcpy(palette, d::kPaletteB, sizeof d::kPaletteB);
}

// Changes the palette in place, so it must run once per palette: a second call darkens it further.
// Up to 6 items leave it alone, 13 items are three cycles and give -0.12, and 25 are five cycles
// and give -0.176.
void Chart_DarkenPaletteForCount(uint32_t palette[6], int count) {
  const int c = chart_draw_common_detail::Cycles(count);
  double amount = 0;
  if (c == 2) amount = -0.07;
  else if (c == 3) amount = -0.12;
  else if (c == 4) amount = -0.16;
  else if (c >= 5) amount = -(0.16 + 0.016 * (c - 4));
  // Far beyond a hundred cycles everything is black already.
  if (amount < -1) amount = -1;
  if (amount != 0)
    for (int i = 0; i < 6; ++i) Chart_ApplyTint(&palette[i], amount);
}

// Items past the first six reuse the six colours, lighter with each cycle. With 14 items, k = 13
// is in the third cycle, so it takes palette[1] with a tint of 2 * 0.15 = 0.3. From five cycles on
// the step falls to 0.08, which puts off the limit of 1.
uint32_t Chart_AutoColour(const uint32_t palette[6], int count, int k) {
  if (k < 0) k = 0;
  const int c = chart_draw_common_detail::Cycles(count);
  const double step = c >= 5 ? 0.08 : 0.15;
  // Widened before the addition so that the largest k does not overflow.
  const long long q = (static_cast<long long>(k) + 6) / 6;  // ceil((k + 1) / 6)
  uint32_t colour = palette[k % 6];
  if (q >= 2) {
    double amount = double(q - 1) * step;
    if (amount > 1) amount = 1;
    Chart_ApplyTint(&colour, amount);
  }
  return colour;
}

int Chart_CountOf(double value, int limit) {
  // Written as a negated comparison so that NaN ends up here too. The limit is tested before the
  // cast, which therefore sees only values that fit an int; 3.9 becomes 3.
  if (!(value >= 1)) return 0;
  if (value >= limit) return limit;
  return static_cast<int>(value);
}

// The context's measuring engine goes before the one drawn on. With no engine, text or font the
// size is 0 by 0, and a negative length means the whole string up to its terminator.
DrawTextSize Chart_MeasureText(const ChartDrawContext* context, vkdrw::Engine* fallback, const char* text,
                               int length, const DrawFontDesc* font) {
  DrawTextSize size{0, 0};
  vkdrw::Engine* engine = context && context->measureEngine ? context->measureEngine : fallback;
  if (!engine || !text || !font) return size;
  DrawObjs_MeasureText(engine, text, length < 0 ? int(std::strlen(text)) : length, font, &size);
  // One NaN or infinite size would spread through the sums of a layout, so it counts as nothing.
  if (!std::isfinite(size.width)) size.width = 0;
  if (!std::isfinite(size.height)) size.height = 0;
  return size;
}

// Having nothing to draw is reported as success, so an empty text or a position of NaN skips one
// label and does not stop the chart.
int Chart_DrawTextAt(vkdrw::Engine* engine, const char* text, int length, const DrawFontDesc* font, uint32_t colour,
                     double x, double y, int align, int lineAlign) {
  if (!text || !font) return 1;
  if (length < 0) length = int(std::strlen(text));
  if (length == 0 || !std::isfinite(x) || !std::isfinite(y)) return 1;
  return DrawObjs_DrawTextBox(engine, text, length, font, colour, 0, x, y, 0, 0, align, lineAlign);
}

int Chart_SpokeStride(int spokes) {
  // Rounds up so that the number drawn stays within the bound: 5000 spokes give a stride of 3,
  // which draws 1667 of them.
  return spokes > kChartMaxDrawnSpokes ? (spokes + kChartMaxDrawnSpokes - 1) / kChartMaxDrawnSpokes : 1;
}
