// Border line styles, shading colours, document-core borders and the
// arithmetic of tab leaders.
#include <cmath>

#include "CpsPropLayout.h"
#include "DocPageContext.h"
#include "PropPars.h"

namespace {

constexpr int32_t kLineStyles[28] = {5,  0,  0,  7,  0,  0,  2,  1,  3,  0,  8,  9,  10, 11,
                                     12, 13, 14, 15, 16, 17, 18, 19, 0,  24, 20, 21, 22, 23};
constexpr double kShadeFactors[11] = {0.9, 0.8, 0.75, 0.7, 0.6, 0.5, 0.4, 0.3, 0.25, 0.2, 0.1};

}  // namespace

// Types of 28 and above get 0, the same value several entries in the table hold, so 0 does not
// mark an unknown type.
int32_t Doc_BorderLineStyle(uint8_t brcType) { return brcType < 28 ? kLineStyles[brcType] : 0; }

// Two null pointers match, one alone does not. Space is not compared, so paragraphs whose borders
// differ only in padding still join into one box.
int32_t Doc_SameBorders(const DocBorderSpec* a, const DocBorderSpec* b) {
  if (!a || !b) return a == b ? 1 : 0;
  for (int i = 0; i < 4; ++i)
    if (a[i].colour != b[i].colour || a[i].width != b[i].width || a[i].style != b[i].style) return 0;
  return 1;
}

uint32_t CpsProp_ShadingColor(const DocShading* shading) {
  if (!shading) return 0xFF000000u;
  uint32_t back = shading->back;
  // The bounds keep the index within the eleven factors. Pattern 8 takes entry 5, 0.5, so a
  // channel of 255 becomes 127; patterns outside the range leave the back colour unscaled.
  if (shading->pattern >= 3 && shading->pattern <= 13) {
    const double f = kShadeFactors[shading->pattern - 3];
    const uint32_t r = static_cast<uint32_t>((back & 0xFF) * f);
    const uint32_t g = static_cast<uint32_t>(((back >> 8) & 0xFF) * f);
    const uint32_t b = static_cast<uint32_t>(((back >> 16) & 0xFF) * f);
    back = r | (g << 8) | (b << 16);
  }
  return (back & 0x00FFFFFFu) | 0xFF000000u;
}

int32_t CpsProp_ToDocCoreBorder(DocCoreBorder* out, const DocBorderRecord* border) {
  if (!out || !border) return 0;
  if (border->style >= 1 && border->style <= 254) {
    out->present = 1;
    out->style = Doc_BorderLineStyle(border->style);
  } else if (border->style == 255 && out->present) {
    out->present = 0;
    out->style = 0;
  } else {
    return 1;
  }
  out->colour = border->colour;
  out->width = border->points > 1 ? border->points : 1;
  out->reserved = 0;
  return 1;
}

int32_t CpsProp_LeaderCopyCount(double start, double end, double leaderWidth) {
  // The negated tests also reject NaN, which would pass a plain less-than check.
  if (!(leaderWidth >= 1.0) || !(end > start) || !std::isfinite(end - start)) return 0;
  const double copies = std::floor((end - start) / leaderWidth);
  // Capped before the cast. A gap of 40 with a leader 12 wide gives 3 copies.
  return copies > 1e6 ? 1000000 : static_cast<int32_t>(copies);
}

int32_t CpsProp_LeaderShouldGrow(double tabWidth, double leaderWidth) {
  const double lw = std::trunc(leaderWidth), tw = std::trunc(tabWidth);
  if (!(lw >= 1.0) || !(tw >= 0.0) || !(leaderWidth < tabWidth) || tw > 2147483647.0) return 0;
  // Widths are compared whole: 50 over 12 leaves 2 and asks for growth, 49 leaves 1 and does not.
  return static_cast<int64_t>(tw) % static_cast<int64_t>(lw) > 1 ? 1 : 0;
}

int32_t CpsProp_DecodeCellBorder(const DocReader*, DocBorderRecord* out, const DocTap* tap, const uint8_t* brc,
                                 const uint8_t* brc80, const uint8_t* styleOverride) {
  if (!out) return 1;
  out->style = 255;
  out->points = 1;
  out->pixels = 0;
  out->colour = 0xFF000000u;
  out->automatic = 0;
  out->firstBoundary = tap && tap->defTable.rgdxaCenter && tap->defTable.itcMac > 0 ? tap->defTable.rgdxaCenter[0] : 0;
  if (brc) {
    out->style = brc[5];
    // Whole points only: 12 eighths give 1, and 4 give 0, which CpsProp_ToDocCoreBorder raises to
    // 1. Pixels keep the fraction.
    out->points = brc[4] >> 3;
    out->pixels = brc[4] * kDocPixelsPerEighthPoint;
    out->colour = Doc_ResolveColor(brc, 0xFF000000u);
    out->automatic = brc[3] == 0xFF ? 1 : 0;
  } else if (brc80) {
    out->style = brc80[1];
    out->points = brc80[0] >> 3;
    out->pixels = brc80[0] * kDocPixelsPerEighthPoint;
    uint32_t colour = 0xFF000000u;
    Doc_IcoToColor(brc80[2], &colour, 0xFF000000u);
    out->colour = colour | 0xFF000000u;
    out->automatic = brc80[2] == 0 ? 1 : 0;
  }
  if (styleOverride) {
    out->colour = Doc_ResolveColor(styleOverride, out->colour);
    // With style 0 instead of 255, CpsProp_ToDocCoreBorder no longer clears a border already
    // present.
    if (out->style == 255) out->style = 0;
  }
  return 1;
}

int32_t CpsProp_RowCellCount(const DocTap* tap) {
  if (!tap) return 0;
  const int32_t n = tap->defTable.itcMac;
  return n > kDocMaxRowCells ? kDocMaxRowCells : n;
}
