// Strip planning: strips within a 1 MB row and the caller's wishes, the
// order of bands, strips and tiles, and the pattern painted over damaged MCUs.
#include <algorithm>

#include "Ici/DctCodec.h"
#include "vkstatus.h"

namespace {

// Counted in bytes: PlanStrips compares it with the packed bytes of one strip row.
constexpr int64_t kRowLimit = 0x100000;

// A multiple of zero or less returns v unchanged, so neither helper divides by zero. RoundUp(100,
// 16) is 112, RoundDown(100, 16) is 96.
int64_t RoundUp(int64_t v, int64_t m) { return m > 0 ? (v + m - 1) / m * m : v; }
int64_t RoundDown(int64_t v, int64_t m) { return m > 0 ? v / m * m : v; }

}  // namespace

// Settles the tile size, then the strip size and mode, then the band width, and leaves the cursor
// on the first band for NextBand and StartStrip. Mode 0 is part of a tile's width and one MCU row,
// mode 1 a full tile width and part of its height, mode 2 whole tiles side by side in one tile
// row, mode 3 the full image width.
int32_t DctCodec::PlanStrips() {
  const int64_t W = ImageWidth, H = ImageHeight, mw = McuWidth, mh = McuHeight;
  if (W == 0 || H == 0)
    return VK_ERR_CODEC_SIZE;
  if (mw <= 0 || mh <= 0)
    return VK_ERR_CODEC_45;
  auto rowBytes = [this](int64_t w) { return (w * RowBitsPerPixel + 7) / 8; };
  if (TileWidth < W) {
    if (TileWidth <= 0 || TileWidth % mw != 0)
      return VK_ERR_CODEC_45;
    TileWidthMcu = TileWidth;
  } else {
    // A tile covering the image is cut to the image, and only its MCU size is rounded up: 100
    // pixels with 16-pixel MCUs keep TileWidth 100 but get TileWidthMcu 112.
    TileWidth = static_cast<int32_t>(W);
    TileWidthMcu = static_cast<int32_t>(RoundUp(W, mw));
  }
  if (TileHeight < H) {
    if (TileHeight <= 0)
      return VK_ERR_CODEC_45;
    TileHeightMcu = TileHeight;
  } else {
    TileHeight = static_cast<int32_t>(H);
    TileHeightMcu = static_cast<int32_t>(RoundUp(H, mh));
  }
  const int64_t TW = TileWidth, TH = TileHeight;
  // The smallest strip that can be planned: one MCU, or less where the image or tile is smaller.
  // Requests and budgets below it fail.
  const int64_t wmin = std::min({mw, W, TW}), hmin = std::min({mh, H, TH});
  int64_t width = 0, height = 0;
  int32_t mode = 0;
  bool budgeted = false;
  for (int guard = 0; guard < 4; guard++) {
    int64_t wreq = StripWidthRequest, hreq = StripHeightRequest, budget = StripByteBudget;
    // Two nonzero requests win over a budget. A budget counts only when a request is missing.
    if (!(wreq && hreq) && budget <= 0) {
      // The default: one MCU row (or one tile row) over the full width.
      wreq = W;
      hreq = TW < W ? TH : TH < mh ? TH : mh;
    }
    if (wreq && hreq) {
      if (wreq < wmin || hreq < hmin)
        return VK_ERR_CODEC_46;
      if (wreq < TW) {
        mode = 0, height = hmin, width = std::max(RoundDown(wreq, mw), wmin);
      } else if (hreq < TH) {
        mode = 1, width = TW, height = std::max(RoundDown(hreq, mh), hmin);
      } else if (wreq >= W) {
        mode = 3, width = W, height = hreq >= H ? H : std::max(RoundDown(hreq, TH), TH);
      } else {
        mode = 2, height = TH, width = std::max(RoundDown(wreq, TW), TW);
      }
    } else {
      budgeted = true;
      const int64_t B = budget;
      if (B < rowBytes(TW) * TH) {
        if (B < rowBytes(wmin) * hmin)
          return VK_ERR_CODEC_46;
        if (B < rowBytes(TW) * hmin) {
          mode = 0, height = hmin;
          // With 24-bit pixels, 16x16 MCUs and a budget of 20000, an MCU takes 768 bytes, so 26
          // fit and the width is 416.
          width = std::max(B / (rowBytes(mw) * hmin) * mw, wmin);
        } else {
          mode = 1, width = TW;
          height = std::max(B / (rowBytes(TW) * mh) * mh, hmin);
        }
      } else if (B < rowBytes(W) * H) {
        if (B < rowBytes(W) * TH) {
          mode = 2, height = TH, width = std::max(B / (rowBytes(TW) * TH) * TW, TW);
        } else {
          mode = 3, width = W, height = std::max(B / (rowBytes(W) * TH) * TH, TH);
        }
      } else {
        mode = 3, width = W, height = H;
      }
    }
    if (rowBytes(width) <= kRowLimit)
      break;
    // A row over 1 MB: plan again within that many rows of 1 MB.
    StripWidthRequest = StripHeightRequest = 0;
    StripByteBudget = height * kRowLimit;
  }
  StripMode = mode;

  // Band width: a divisor of the tile's MCU columns within the converters' limit.
  const int64_t c = TileWidthMcu / mw;
  // Only mode 0 splits a tile across, so the other modes fit bands to the whole tile width.
  int64_t s = mode == 0 ? std::max<int64_t>(width / mw, 1) : c;
  const int64_t L = BandLimit / mw;
  int64_t band = 1;
  if (mode == 0 && budgeted) {
    int64_t best = -1, bestStrip = s;
    for (int64_t i = 1; i * i <= c; i++) {
      if (c % i)
        continue;
      for (int64_t b : {c / i, i}) {
        if (b * mw > BandLimit || b > s)
          continue;
        int64_t stripMcus = s / b * b;
        int64_t n = (c + stripMcus - 1) / stripMcus;
        // Strips across the tile weigh squared, bands once. For 40 columns and room for 26, a band
        // of 20 costs 2 * 2 * 2 = 8 and one of 8 costs 20, so 20 wins if BandLimit allows it, and
        // the strip shrinks to 20 columns.
        int64_t cost = n * n * (c / b);
        if (best < 0 || cost < best)
          best = cost, band = b, bestStrip = stripMcus;
      }
    }
    s = bestStrip;
    width = s * mw;
  } else {
    for (int64_t i = 1; i <= L && i * i <= s; i++) {
      if (s % i)
        continue;
      // As i rises s / i falls, so the first hit is the widest band. With s and c at 40 and L at
      // 16, i = 4 gives 10; until then the small divisor i is kept as the fallback.
      if (c % (s / i) == 0 && s / i <= L) {
        band = s / i;
        break;
      }
      if (c % i == 0)
        band = i;
    }
  }
  BandWidth = static_cast<int32_t>(band * mw);
  McusPerBand = static_cast<int32_t>(band);

  PaddedWidth = static_cast<int32_t>((W + TW - 1) / TW * TileWidthMcu);
  PaddedHeight = static_cast<int32_t>((H + TH - 1) / TH * TileHeightMcu);
  switch (mode) {
  case 0:
    StripWidth = StripStepX = static_cast<int32_t>(width);
    StripStepY = static_cast<int32_t>(mh);
    break;
  case 1:
    StripWidth = StripStepX = TileWidthMcu;
    StripStepY = static_cast<int32_t>(height);
    break;
  case 2:
    StripWidth = TileWidthMcu;
    StripStepX = static_cast<int32_t>(width);
    StripStepY = TileHeightMcu;
    break;
  default:
    StripWidth = TileWidthMcu;
    StripStepX = PaddedWidth;
    StripStepY = height != H ? static_cast<int32_t>(height) : PaddedHeight;
    break;
  }
  // The result replaces the requests, so planning again without resetting them starts from these
  // sizes, not from the budget.
  StripWidthRequest = static_cast<int32_t>(width);
  StripHeightRequest = static_cast<int32_t>(height);
  CurX = CurY = StripX = StripY = 0;
  EndX = StripWidth;
  EndY = static_cast<int32_t>(std::min<int64_t>(mh, TH));
  StripEndX = StripStepX;
  StripEndY = StripStepY;
  return 0;
}

// Moves right within the tile, then down, then to the next tile, then to the next tile row.
// Returns 0 inside the same tile, 1 on entering a new one and 2 at the end of the image, with the
// cursor left in place.
int32_t DctCodec::NextBand() {
  const int32_t W = static_cast<int32_t>(ImageWidth), H = static_cast<int32_t>(ImageHeight);
  const int32_t twm = TileWidthMcu > 0 ? TileWidthMcu : 1, thm = TileHeightMcu > 0 ? TileHeightMcu : 1;
  const int32_t tileLeft = CurX / twm * twm, tileTop = CurY / thm * thm;
  if (EndX % twm != 0 && EndX < W) {
    CurX = EndX;
    EndX = std::min(tileLeft + twm, CurX + StripWidth);
    return 0;
  }
  if ((EndY - tileTop) % thm != 0 && EndY < H && EndY < tileTop + TileHeight) {
    CurY = EndY;
    EndY = CurY + McuHeight;
    CurX = tileLeft;
    EndX = tileLeft + StripWidth;
    return 0;
  }
  if (tileLeft + twm < W) {
    CurX = tileLeft + twm;
    EndX = CurX + StripWidth;
    CurY = tileTop;
    EndY = tileTop + McuHeight;
    return 1;
  }
  const int32_t nextRow = tileTop + thm;
  if (nextRow < H) {
    CurX = 0;
    CurY = nextRow;
    EndX = StripWidth;
    EndY = CurY + std::min(TileHeight, McuHeight);
    // The bottom tile row shortens TileHeight itself, which ends the downward steps above at the
    // image edge; TileHeightMcu keeps its planned value.
    if (CurY + TileHeight > H)
      TileHeight = H - CurY;
    return 1;
  }
  return 2;
}

// Takes the strip's origin from the cursor, so the cursor must already be on the strip's first
// band.
void DctCodec::StartStrip() {
  StripX = CurX;
  StripY = CurY;
  const int32_t thm = TileHeightMcu > 0 ? TileHeightMcu : 1;
  switch (StripMode) {
  case 0:
    StripEndX = EndX;
    StripEndY = EndY;
    break;
  case 1: {
    StripEndX = EndX;
    StripEndY = StripY + StripStepY;
    const int32_t tileBottom = StripY / thm * thm + thm;
    if (StripEndY > tileBottom)
      StripEndY = EndY = tileBottom;
    break;
  }
  case 2:
    // A strip reaching past the image ends at the padded width, so the filler columns of the last
    // MCU are included.
    StripEndX = StripX + StripStepX > static_cast<int32_t>(ImageWidth) ? PaddedWidth : StripX + StripStepX;
    StripEndY = StripY + TileHeightMcu;
    break;
  default:
    StripEndX = PaddedWidth;
    StripEndY = StripY + StripStepY > static_cast<int32_t>(ImageHeight) ? PaddedHeight : StripY + StripStepY;
    break;
  }
}

// Paints a checkerboard of 4x4 pixel squares. The unit is the bytes of four pixels in a row; other
// pixel codes leave the rows untouched.
void DctCodec::FillDamaged(uint8_t** rows, int64_t byteOffset, int32_t mcuCount, int32_t rowCount) const {
  int32_t unit;
  switch (PixelCode) {
  case 3:
    unit = 12;
    break;
  case 2:
    unit = 8;
    break;
  case 1:
    unit = 4;
    break;
  case 11:
    unit = 6;
    break;
  default:
    return;
  }
  const int64_t units = static_cast<int64_t>(mcuCount) * (McuWidth / 4);
  const int32_t fullGroups = rowCount / 4;
  bool start = false;  // the first row of a group, or a lone row, starts white
  for (int32_t r = 0; r < rowCount; r++) {
    // With 10 rows, rows 0 to 3 start white, 4 to 7 black, row 8 white and row 9 black.
    if (r < fullGroups * 4)
      start = (r / 4) % 2 == 0;
    else
      start = !start;  // the rows after the last group flip one by one
    uint8_t* p = rows[r] + byteOffset;
    bool white = start;
    for (int64_t u = 0; u < units; u++, p += unit, white = !white)
      for (int32_t b = 0; b < unit; b++)
        p[b] = white ? 0xFF : 0x00;
  }
}
