// The tall symbols of math zones: stored pictures stretched to the height
// they must cover, and enlarged font sizes where no picture exists.
#include <cmath>
#include <cstring>

#include "DrawPicture.h"
#include "OmmlLayout.h"
#include "OmmlPictureBytes.h"
#include "vkbitmap.h"
#include "vkstatus.h"


namespace omml_symbols_detail {

// Says how a stored picture becomes the character asked for, so one picture can serve a pair: '('
// is drawn as stored, and ')' is the same picture passed through V_ReverseBitmap. The value is
// chosen in FindSymbol and acted on only when drawing, since neither transform changes the size.
enum SymbolTransform { kAsStored, kMirrored, kFlipped };

struct SymbolPicture {
  uint32_t chars[2];  // the stored character and the one made from it (0: none)
  // Only the ratio of the two matters: the width follows from the height. The parenthesis at
  // height 100 is 100 * 759 / 3658, about 20.7 wide.
  double designWidth, designHeight;
  bool operatorRule;  // height from the operator's smallest height
  SymbolTransform second;
};

// The position of an entry is also its index into kOmmlSymbolPictureBytes, so both tables must
// keep the same order, and the loop bound in FindSymbol must follow the count here.
const SymbolPicture kSymbols[15] = {
    {{0x2211, 0}, 1719, 2650, true, kAsStored},
    {{0x221A, 0}, 902, 1728, false, kAsStored},
    {{'(', ')'}, 759, 3658, false, kMirrored},
    {{'{', '}'}, 634, 3668, false, kMirrored},
    {{'[', ']'}, 413, 3639, false, kMirrored},
    {{0x222B, 0}, 932, 3120, true, kAsStored},
    {{0x222C, 0}, 1565, 3110, true, kAsStored},
    {{0x222D, 0}, 2112, 3130, true, kAsStored},
    {{0x220F, 0x2210}, 2026, 2765, true, kFlipped},
    {{0x22C1, 0x22C0}, 1988, 2765, true, kFlipped},
    {{0x22C3, 0x22C2}, 1767, 2794, true, kFlipped},
    {{0x2502, 0x007C}, 125, 3629, false, kAsStored},
    {{0x222E, 0}, 960, 3101, true, kAsStored},
    {{0x222F, 0}, 1526, 3101, true, kAsStored},
    {{0x2230, 0}, 2093, 3101, true, kAsStored},
};

// The picture of the character and how to transform it; null without one.
const SymbolPicture* FindSymbol(const char* text, SymbolTransform* transform, int32_t* index) {
  if (!text || !*text) return nullptr;
  for (int32_t i = 0; i < 15; ++i) {
    const SymbolPicture& s = kSymbols[i];
    // The first matching entry wins. Both outputs are written only on a match, so callers must
    // test the returned pointer before using them.
    if (Omml_CharEquals(text, s.chars[0])) {
      *transform = kAsStored;
    } else if (s.chars[1] && Omml_CharEquals(text, s.chars[1])) {
      *transform = s.second;
    } else {
      continue;
    }
    *index = i;
    return &s;
  }
  return nullptr;
}

void PictureSize(const SymbolPicture& s, DrawTextSize* out, int32_t grow, double wanted,
                 double smallest) {
  double h = wanted;
  // An operator never gets lower than its smallest height, and gets taller only when it may grow.
  // With smallest 40, wanted 60 gives 60 with grow set and 40 without it; wanted 30 gives 40
  // either way. Other symbols take the wanted height as it is.
  if (s.operatorRule) h = grow && wanted >= smallest ? wanted : smallest;
  out->height = h;
  out->width = h * s.designWidth / s.designHeight;
}

// A decoded picture, released on every path.
struct SymbolBitmap {
  BITMAPHANDLE h{};
  ~SymbolBitmap() { V_FreeBitmap(&h); }
};

}  // namespace omml_symbols_detail

// Shares FindSymbol and PictureSize with Omml_DrawSymbolPicture, so a symbol measures exactly as
// it is later drawn. A return of 2 means there is no picture for the text, and out is then left
// untouched.
int32_t Omml_SymbolPictureSize(const char* text, DrawTextSize* out, int32_t grow, double wanted,
                               double dpi, double smallest) {
  (void)dpi;
  omml_symbols_detail::SymbolTransform transform;
  int32_t index = 0;
  const auto* s = omml_symbols_detail::FindSymbol(text, &transform, &index);
  if (!s) return 2;
  omml_symbols_detail::PictureSize(*s, out, grow, wanted, smallest);
  return VK_SUCCESS;
}

int32_t Omml_DrawSymbolPicture(vkdrw::Engine* engine, OmmlZone* zone, const char* text,
                               DrawTextSize* out, int32_t grow, double x, double y,
                               double wanted, double dpi, double smallest) {
  (void)dpi;
  omml_symbols_detail::SymbolTransform transform;
  int32_t index = 0;
  const auto* s = omml_symbols_detail::FindSymbol(text, &transform, &index);
  if (!s) return 2;
  // The size is set before anything that can fail or be skipped, so a zone without a loader still
  // gets its measurements with a success status.
  omml_symbols_detail::PictureSize(*s, out, grow, wanted, smallest);
  if (!zone->pictureLoader) return VK_SUCCESS;
  const double w = std::floor(out->width), h = std::floor(out->height);
  // Written as a negated comparison so that NaN is turned away too. Sizes under one pixel and
  // infinite ones draw nothing but count as success.
  if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h)) return VK_SUCCESS;
  const OmmlPictureBytes& png = kOmmlSymbolPictureBytes[index];
  omml_symbols_detail::SymbolBitmap bitmap;
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  int32_t status = zone->pictureLoader(png.bytes, &bitmap.h, VK_BITMAPHANDLE_SIZE, 0, 1,
                                       uint64_t(png.count), nullptr, &info);
  if (status != VK_SUCCESS) return status;
  // Past the largest side the engine scales while drawing rather than a
  // resampled copy being made at any size asked for.
  const bool resample = w <= kOmmlMaxPictureSide && h <= kOmmlMaxPictureSide;
  if (resample) {
    status = V_SizeBitmap(&bitmap.h, int32_t(w), int32_t(h), VK_SIZE_BICUBIC);
    if (status != VK_SUCCESS) return status;
  }
  // At most one of the two transforms runs. For a picture used as stored, status still holds the
  // success of the steps before.
  if (transform == omml_symbols_detail::kFlipped) status = V_FlipBitmap(&bitmap.h);
  if (transform == omml_symbols_detail::kMirrored) status = V_ReverseBitmap(&bitmap.h);
  if (status != VK_SUCCESS) return status;
  // The source rectangle must match the bitmap as it is now: the whole-pixel size after
  // resampling, otherwise the picture's own size. The target keeps the fraction, so a width of
  // 20.7 is drawn from 20 source pixels.
  const double sw = resample ? w : bitmap.h.Width, sh = resample ? h : bitmap.h.Height;
  return DrawObjs_DrawBitmapRect(engine, &bitmap.h, x, y, out->width, out->height, 0, 0, sw, sh);
}

int32_t Omml_ScaledFontSize(int32_t size, double h, double t) {
  int64_t s = size;
  // With h 10, t 18 and size 21 the result before clamping is ceil(31.5) = 32; with t 25 it is 42.
  // The 64-bit type keeps the products from overflowing ahead of the clamp.
  if (t > 1.5 * h && t <= 2 * h) s = int64_t(std::ceil(1.5 * double(size)));
  else if (t > 2 * h && t < 3 * h) s = 2 * s;
  else if (t > 3 * h && t < 4 * h) s = 3 * s;
  else s = 4 * s;
  return Omml_ClampSize(s, 4);
}

int32_t Omml_NaryFontSize(vkdrw::Engine* engine, OmmlZone* zone, const OmmlNary* nary,
                          double t) {
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &nary->base, zone->dpi);
  desc.italic = 0;
  DrawTextSize size{0, 0};
  // The symbol is measured upright at its base size, and t is compared with that height. With a
  // height of 10, t 15 doubles the size, t 25 triples it and t 35 makes it four times as large.
  Omml_MeasureChar(engine, nary->naryChr, &desc, &size, zone);
  const double h = size.height;
  const int64_t s = Omml_ClampSize(nary->base.size);
  if (t > 2 * h && t < 3 * h) return Omml_ClampSize(3 * s, 4);
  if (t > 3 * h) return Omml_ClampSize(4 * s, 4);
  return Omml_ClampSize(2 * s, 4);
}

int32_t Omml_DrawLargeChar(vkdrw::Engine* engine, OmmlZone* zone, const OmmlRunBase* base,
                           double elementHeight, const char* text, DrawTextSize* out,
                           int32_t keepSize, double x, double y) {
  *out = DrawTextSize{0, 0};
  if (!text || !*text) return VK_SUCCESS;
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, base, zone->dpi);
  desc.italic = 0;
  // The text cache answers only for the zone's own measuring engine, so that one is preferred over
  // the drawing engine.
  vkdrw::Engine* measurer = zone->measureEngine ? zone->measureEngine : engine;
  if (!keepSize) {
    DrawTextSize measured{0, 0};
    Omml_MeasureChar(measurer, text, &desc, &measured, zone);
    Omml_SetFontSize(&desc, Omml_ScaledFontSize(Omml_ClampSize(base->size), measured.height,
                                                elementHeight),
                     zone->dpi);
  }
  const int32_t status =
      Omml_DrawText(engine, text, int32_t(std::strlen(text)), &desc, 0xff000000u, x,
                    y + Omml_TextBaselineOffset(engine, zone, &desc), 4);
  if (status != VK_SUCCESS) return status;
  // Measured again because desc may have been enlarged since: out is the size of the character as
  // drawn. It stays zero for empty text or a failed draw.
  return Omml_MeasureChar(measurer, text, &desc, out, zone);
}
