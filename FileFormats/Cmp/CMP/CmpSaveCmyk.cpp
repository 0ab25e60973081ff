// Adobe CMYK and YCCK streams from ink planes through the coefficient coder.
#include "CMP/CmpSaveCmyk.h"

#include <string.h>

#include "Ici/EncodeRun.h"
#include "Ici/InverseDct.h"
#include "Swcu/CUBUILD.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Turns four ink planes into a JPEG stream. EncodeInkJpeg first builds four full-resolution
// component planes, then averages them down into 8x8 blocks, transforms and quantises each block
// and stores the results MCU by MCU. The blocks and the quantiser steps used for them are handed
// over together in a CoefficientFrame, from which EncodeCoefficientJpeg produces the output.
// EncoderTables owns the quantiser tables, so a return on a failed status frees them too.
struct EncoderTables {
  uint32_t* table[2] = {};
  ~EncoderTables() {
    for (uint32_t* t : table)
      V_LocalFree(t, __LINE__, __FILE__);
  }
};

}  // namespace

int32_t EncodeInkJpeg(const InkImage& im, std::vector<uint8_t>& out) {
  const int32_t w = im.Width, h = im.Height;
  if (w < 1 || h < 1)
    return VK_ERR_EMPTY_BITMAP;
  // A JPEG frame header stores each side in 16 bits, so 65535 is the largest that can be written.
  if (w > 65535 || h > 65535)
    return VK_ERR_BAD_POSITION;
  for (const uint8_t* p : im.Planes)
    if (!p)
      return VK_ERR_INVALID_PARAMETER;
  int32_t H[4] = {1, 1, 1, 1}, V[4] = {1, 1, 1, 1};
  const bool ycck = im.PixelType == 15 || im.PixelType == 16;
  if (im.PixelType == 15)
    H[0] = V[0] = H[3] = V[3] = 2;
  else if (im.PixelType == 16)
    H[0] = H[3] = 2;
  else if (im.PixelType != 7)
    return VK_ERR_CODEC_38;
  // Component 0 has the largest factors in each layout, so it sets the MCU size: 16x16 pixels for
  // type 15, 16x8 for type 16 and 8x8 for type 7.
  const int32_t hmax = H[0], vmax = V[0];
  // The stored components at full resolution: inverted ink, or YCbCr of
  // the ink C, M, Y with K inverted.
  const size_t pixels = static_cast<size_t>(w) * h;
  std::vector<uint8_t> comp[4];
  for (auto& c : comp)
    c.resize(pixels);
  for (size_t i = 0; i < pixels; i++) {
    const int32_t c = im.Planes[0][i], m = im.Planes[1][i], y = im.Planes[2][i], k = im.Planes[3][i];
    if (ycck) {
      // JFIF's equations in 16-bit fixed point, rounded.
      const int32_t Y = (19595 * c + 38470 * m + 7471 * y + 32768) >> 16;
      // Rounding by 32767 keeps the top value in a byte: y = 255 with c = m = 0 sums to 16777215,
      // one short of 256 << 16, and gives 255.
      const int32_t cb = (-11059 * c - 21709 * m + 32768 * y + (128 << 16) + 32767) >> 16;
      const int32_t cr = (32768 * c - 27439 * m - 5329 * y + (128 << 16) + 32767) >> 16;
      comp[0][i] = static_cast<uint8_t>(Y);
      comp[1][i] = static_cast<uint8_t>(cb < 0 ? 0 : cb > 255 ? 255 : cb);
      comp[2][i] = static_cast<uint8_t>(cr < 0 ? 0 : cr > 255 ? 255 : cr);
    } else {
      comp[0][i] = static_cast<uint8_t>(255 - c);
      comp[1][i] = static_cast<uint8_t>(255 - m);
      comp[2][i] = static_cast<uint8_t>(255 - y);
    }
    comp[3][i] = static_cast<uint8_t>(255 - k);
  }
  int32_t steps[2][64];
  EncoderTables enc;
  const int32_t tables = ycck ? 2 : 1;
  for (int32_t t = 0; t < tables; t++) {
    int32_t status = EncoderQuantTable(t, im.Quality, steps[t]);
    if (status == 0)
      status = BuildQuantEncoder(steps[t], &enc.table[t]);
    if (status != 0)
      return status;
  }
  // Components 0 and 3 share table 0 and the two chroma components use table 1. Plain CMYK builds
  // one table for all four.
  const int32_t quant[4] = {0, ycck ? 1 : 0, ycck ? 1 : 0, 0};
  // Type 15 has 4 + 1 + 1 + 4 = 10 blocks in an MCU, type 16 has 6 and type 7 has 4.
  int32_t perMcu = 0;
  for (int32_t ci = 0; ci < 4; ci++)
    perMcu += H[ci] * V[ci];
  // Rounds up so that a partial MCU is still coded: 17 pixels across 16-pixel MCUs need 2.
  const int64_t mcusX = (w + 8 * hmax - 1) / (8 * hmax), mcusY = (h + 8 * vmax - 1) / (8 * vmax);
  std::vector<int16_t> blocks(static_cast<size_t>(mcusX * mcusY * perMcu * 64));
  int32_t input[64], coefficients[64];
  int16_t* b = blocks.data();
  for (int64_t my = 0; my < mcusY; my++)
    for (int64_t mx = 0; mx < mcusX; mx++)
      for (int32_t ci = 0; ci < 4; ci++) {
        // A component sample averages the full-resolution pixels it
        // covers; the last row and column repeat into the padding.
        const int32_t sx = hmax / H[ci], sy = vmax / V[ci], n = sx * sy;
        for (int32_t by = 0; by < V[ci]; by++)
          for (int32_t bx = 0; bx < H[ci]; bx++) {
            for (int32_t y = 0; y < 8; y++)
              for (int32_t x = 0; x < 8; x++) {
                // cx and cy count samples of this component over the whole image; multiplied by sx
                // and sy they become full-resolution pixel positions.
                const int64_t cx = (mx * H[ci] + bx) * 8 + x, cy = (my * V[ci] + by) * 8 + y;
                int32_t sum = 0;
                for (int32_t j = 0; j < sy; j++)
                  for (int32_t i = 0; i < sx; i++) {
                    int64_t px = cx * sx + i, py = cy * sy + j;
                    px = px < w ? px : w - 1;
                    py = py < h ? py : h - 1;
                    sum += comp[ci][static_cast<size_t>(py * w + px)];
                  }
                // The average is kept at 128 times the sample scale and centred on zero. Four
                // pixels of 255 give (1020 * 128 + 2) / 4 - 16384 = 16256, which is 127 * 128.
                input[y * 8 + x] = (sum * 128 + n / 2) / n - 128 * 128;
              }
            ForwardDctQuantise(input, coefficients, enc.table[quant[ci]], 0);
            // Clamped before narrowing to 16 bits. The AC limit of 1023 below is the largest
            // magnitude that baseline coding of 8-bit samples can express.
            b[0] = static_cast<int16_t>(coefficients[0] > 2047 ? 2047 : coefficients[0] < -2047 ? -2047 : coefficients[0]);
            for (int32_t i = 1; i < 64; i++)
              b[i] = static_cast<int16_t>(coefficients[i] > 1023 ? 1023 : coefficients[i] < -1023 ? -1023 : coefficients[i]);
            b += 64;
          }
      }
  CoefficientFrame f;
  f.Width = w;
  f.Height = h;
  f.Components = 4;
  for (int32_t ci = 0; ci < 4; ci++)
    f.H[ci] = H[ci], f.V[ci] = V[ci], f.ComponentIds[ci] = ci + 1, f.QuantIndex[ci] = quant[ci];
  for (int32_t t = 0; t < tables; t++)
    memcpy(f.Quant[t], steps[t], sizeof steps[t]);
  f.QuantCount = tables;
  f.McusX = static_cast<int32_t>(mcusX);
  f.McusY = static_cast<int32_t>(mcusY);
  f.BlocksPerMcu = perMcu;
  // The frame only points at the vector's storage, so blocks must stay alive and unresized until
  // the encode returns.
  f.Blocks = blocks.data();
  f.XDensity = im.XDensity > 0 ? im.XDensity : 72;
  f.YDensity = im.YDensity > 0 ? im.YDensity : 72;
  // YCCK is Adobe transform 2 (1 would say YCbCr).
  f.AdobeTransform = ycck ? 2 : 0;
  f.Optimise = im.Optimise;
  return EncodeCoefficientJpeg(f, out);
}
