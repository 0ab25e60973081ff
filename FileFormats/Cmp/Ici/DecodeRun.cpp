// The sequential decode run: blocks of each MCU through the Huffman
// decoders, the inverse transform and the colour converter into band rows.
#include "Ici/DecodeRun.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Ici/DctCodec.h"
#include "Ici/InverseDct.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"
#include "Swcu/CUCOLOR.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxBlocksPerMcu = 10;

struct DecodeState {
  DecodeConverter convert = nullptr;
  const int32_t* quant[4] = {};
  const uint32_t* dc[4] = {};
  const uint32_t* ac[4] = {};
  int32_t predictors[4] = {};
  int32_t blocksH[4] = {}, blocksV[4] = {};
  int64_t mcusX = 0, mcusY = 0, nextMcuRow = 0, mcuIndex = 0;
  int32_t rowBytes = 0;  // bytes of one frame row in the pixel code
  int32_t bytesPerPixelNum = 0, bytesPerPixelDen = 1;
  int32_t scratchStride = 0;
  alignas(16) int16_t coefficients[64];
  alignas(16) int32_t samples[64 * kMaxBlocksPerMcu];
  uint8_t* scratch = nullptr;  // one converted MCU
  uint8_t* scratchRows[32] = {};
};

DecodeState* State(DctCodec* c) { return static_cast<DecodeState*>(c->DecodeWork); }

// Bytes of a run of pixels in a pixel code, as numerator over denominator.
void PixelBytes(int32_t code, int32_t* num, int32_t* den) {
  *den = 1;
  if (code == 10)
    *num = 1, *den = 2;
  else if (code == 11)
    *num = 3, *den = 2;
  else
    *num = code;
}

int32_t PrimeReader(DctCodec* c) {
  c->BitBuffer = 0;
  c->DecBitCount = 0;
  c->DecBitsFree = 32;
  c->MarkerSeen = 0;
  return c->RefillBits();
}

// At a restart boundary: finds the RSTn marker, clears the predictors and
// starts the bit reader after it.
int32_t RestartCheck(DctCodec* c, DecodeState* s) {
  if (!c->RestartInterval || s->mcuIndex == 0 || s->mcuIndex % c->RestartInterval != 0)
    return 0;
  if (!c->MarkerSeen) {
    int32_t status = c->Resynchronise();
    if (status != 0)
      return status;
  }
  if (c->MarkerSeen && c->ByteCursor < c->ByteEnd && *c->ByteCursor >= 0xD0 && *c->ByteCursor <= 0xD7)
    c->ByteCursor++;
  for (int32_t& p : s->predictors)
    p = 0;
  return PrimeReader(c);
}

// One MCU row of the frame into the caller's rows (those inside the frame).
int32_t DecodeBandSingle(DctCodec* c, DecodeState* s, uint8_t** rows) {
  const int32_t count = c->ComponentsInFrame;
  const int32_t mw = c->McuWidthPx, mh = c->McuHeightPx;
  const int64_t top = s->nextMcuRow * mh;
  const int32_t inside = c->ImageHeight - top < mh ? static_cast<int32_t>(c->ImageHeight - top) : mh;
  for (int64_t mx = 0; mx < s->mcusX; mx++, s->mcuIndex++) {
    int32_t* at = s->samples;
    bool ended = c->DataEnded || (c->DecBitCount < 0 && c->InputState == 1);
    if (ended) {
      c->DataEnded = 1;
    } else {
      int32_t status = RestartCheck(c, s);
      if (status != 0)
        return status;
    }
    for (int32_t ci = 0; ci < count; ci++)
      for (int32_t b = 0; b < s->blocksH[ci] * s->blocksV[ci]; b++, at += 64) {
        memset(s->coefficients, 0, sizeof(s->coefficients));
        if (!c->DataEnded) {
          int32_t status;
          if (c->BitsPerPixel == 12)
            status = c->DecodeBlock12(s->coefficients, &s->predictors[ci], s->dc[ci], s->ac[ci]);
          else if (c->ByteEnd - c->ByteCursor >= 640)
            status = c->DecodeBlockFast(s->coefficients, &s->predictors[ci], s->dc[ci], s->ac[ci]);
          else
            status = c->DecodeBlock(s->coefficients, &s->predictors[ci], s->dc[ci], s->ac[ci]);
          if (status != 0)
            return status;
        }
        if (c->BitsPerPixel == 12)
          InverseDct12(s->coefficients, at, s->quant[ci]);
        else
          InverseDct8(s->coefficients, at, s->quant[ci]);
      }
    int64_t x0 = mx * mw;
    int64_t n = c->ImageWidth - x0 < mw ? c->ImageWidth - x0 : mw;
    int64_t from = x0 * s->bytesPerPixelNum / s->bytesPerPixelDen;
    if (n == mw && inside == mh && c->PixelCode != 4) {
      // A whole MCU converts straight into the rows (the 32-bit code keeps
      // the caller's fourth bytes, so it goes through the scratch rows).
      uint8_t* direct[32];
      for (int32_t r = 0; r < mh; r++)
        direct[r] = rows[top + r] + from;
      s->convert(c, s->samples, direct);
      continue;
    }
    s->convert(c, s->samples, s->scratchRows);
    // Copy the part of the MCU inside the frame.
    int64_t bytes = (n * s->bytesPerPixelNum + s->bytesPerPixelDen - 1) / s->bytesPerPixelDen;
    for (int32_t r = 0; r < inside; r++)
      memcpy(rows[top + r] + from, s->scratchRows[r], static_cast<size_t>(bytes));
  }
  return 0;
}

}  // namespace

int32_t SelectDecodeLayout(DctCodec* c, int32_t pixelCode) {
  const int32_t count = c->ComponentsInFrame;
  if (count < 1 || count > 4)
    return VK_ERR_FORMAT;
  if (pixelCode != 1 && pixelCode != 2 && pixelCode != 3 && pixelCode != 4 && pixelCode != 10 && pixelCode != 11)
    return VK_ERR_UNSUPPORTED_DEPTH;
  int32_t hmax = 1, vmax = 1, blocks = 0;
  if (count == 1) {
    // A single component is one non-interleaved block per MCU.
    c->HSampling[0] = c->VSampling[0] = 1;
  }
  for (int32_t i = 0; i < count; i++) {
    if (c->HSampling[i] < 1 || c->HSampling[i] > 4 || c->VSampling[i] < 1 || c->VSampling[i] > 4)
      return VK_ERR_CODEC_48;
    hmax = c->HSampling[i] > hmax ? c->HSampling[i] : hmax;
    vmax = c->VSampling[i] > vmax ? c->VSampling[i] : vmax;
    c->BlocksPerComponent[i] = c->HSampling[i] * c->VSampling[i];
    blocks += c->BlocksPerComponent[i];
  }
  if (blocks > kMaxBlocksPerMcu)
    return VK_ERR_CODEC_48;
  // Every component's factors must divide the largest, so that the
  // replicated chroma covers whole pixels.
  for (int32_t i = 0; i < count; i++)
    if (hmax % c->HSampling[i] != 0 || vmax % c->VSampling[i] != 0)
      return VK_ERR_CODEC_48;
  c->McuWidthPx = 8 * hmax;
  c->McuHeightPx = 8 * vmax;
  c->PixelCode = pixelCode;
  if (count == 1)
    c->ConvertLayout = 0;
  else if (count == 4)
    c->ConvertLayout = 7;
  else if (c->Flags & kDctFlagRgb)
    c->ConvertLayout = 6;
  else if (hmax == 2 && vmax == 1)
    c->ConvertLayout = 1;
  else if (hmax == 1 && vmax == 1)
    c->ConvertLayout = 2;
  else if (hmax == 2 && vmax == 2)
    c->ConvertLayout = 3;
  else
    c->ConvertLayout = 6;
  c->BlocksPerMcu = blocks;
  return 0;
}

int32_t DctCodec::PrepareDecode() {
  DctCodec* c = this;
  const int32_t pixelCode = OutputPixelCode;
  FinishDecode(c);
  if (c->ImageWidth == 0 || c->ImageHeight == 0)
    return VK_ERR_FORMAT;
  if (c->Flags & (kDctFlagProgressive | kDctFlagLossless | kDctFlagMultiScan))
    return VK_ERR_NOT_AVAILABLE;
  if (c->ScanComponents[0] != c->ComponentsInFrame)
    return VK_ERR_NOT_AVAILABLE;  // the frame's components come in several scans
  int32_t status = SelectDecodeLayout(c, pixelCode);
  if (status != 0)
    return status;
  DecodeConverter convert = ChooseDecodeConverter(c);
  if (!convert)
    return VK_ERR_NOT_AVAILABLE;
  if ((status = c->BuildTables(2, 0)) != 0 || (status = c->BuildTables(2, 1)) != 0 ||
      (status = c->BuildTables(2, 2)) != 0)
    return status;
  const int64_t mcusX = (static_cast<int64_t>(c->ImageWidth) + c->McuWidthPx - 1) / c->McuWidthPx;
  int32_t num, den;
  PixelBytes(pixelCode, &num, &den);
  // Rows are the frame's width: partial MCUs go through the scratch rows.
  const int64_t rowBytes = (static_cast<int64_t>(c->ImageWidth) * num + den - 1) / den;
  if (rowBytes > kDctWindowMax)
    return VK_ERR_CODEC_SIZE;  // no output row over 1 MB
  const int32_t scratchStride = c->McuWidthPx * 4 + 8;
  const size_t head = (sizeof(DecodeState) + 63) / 64 * 64;
  const size_t scratchBytes = static_cast<size_t>(scratchStride) * c->McuHeightPx;
  // One kernel block, so that the codec's Close frees it too.
  uint8_t* block = static_cast<uint8_t*>(V_LocalAlloc(head + scratchBytes, 1, __LINE__, __FILE__));
  if (!block)
    return VK_ERR_NO_MEMORY;
  memset(block, 0, head + scratchBytes);
  DecodeState* s = new (block) DecodeState;
  c->DecodeWork = s;
  s->convert = convert;
  s->mcusX = mcusX;
  s->bytesPerPixelNum = num;
  s->bytesPerPixelDen = den;
  s->rowBytes = static_cast<int32_t>(rowBytes);
  s->scratchStride = scratchStride;
  s->scratch = block + head;
  for (int32_t ci = 0; ci < c->ComponentsInFrame; ci++) {
    s->quant[ci] = static_cast<const int32_t*>(c->Tables[0].BuiltTables[c->Tables[0].ComponentSlot[ci]][1]);
    s->dc[ci] = static_cast<const uint32_t*>(c->Tables[1].BuiltTables[c->Tables[1].ComponentSlot[ci]][1]);
    s->ac[ci] = static_cast<const uint32_t*>(c->Tables[2].BuiltTables[c->Tables[2].ComponentSlot[ci]][1]);
    if (!s->quant[ci] || !s->dc[ci] || !s->ac[ci]) {
      FinishDecode(c);
      return VK_ERR_CODEC_NO_TABLE;
    }
    s->blocksH[ci] = c->HSampling[ci];
    s->blocksV[ci] = c->VSampling[ci];
  }
  s->mcusY = (static_cast<int64_t>(c->ImageHeight) + c->McuHeightPx - 1) / c->McuHeightPx;
  for (int32_t r = 0; r < c->McuHeightPx; r++)
    s->scratchRows[r] = s->scratch + static_cast<size_t>(r) * s->scratchStride;
  c->ResetPredictors();
  c->ByteWindow = c->ByteCursor = c->ByteEnd = nullptr;
  c->InputState = 0;
  c->DataEnded = 0;
  c->RowFlags = 7;
  if ((status = PrimeReader(c)) != 0) {
    FinishDecode(c);
    return status;
  }
  return 0;
}

int32_t DctCodec::ReadRows(uint8_t** rows, int32_t* done, int32_t resume) {
  (void)resume;  // a band is retried only after damage, which ends this run
  if (!done)
    return VK_ERR_INVALID_PARAMETER;
  DecodeState* s = State(this);
  done[0] = 1, done[1] = 0, done[2] = 0, done[3] = 0;
  if (!s || s->nextMcuRow >= s->mcusY)
    return 0;
  if (!rows)
    return VK_ERR_INVALID_PARAMETER;
  int32_t status = DecodeBandSingle(this, s, rows);
  if (status != 0) {
    FinishDecode(this);
    return status;
  }
  int64_t top = s->nextMcuRow * McuHeightPx;
  int64_t bottom = top + McuHeightPx < ImageHeight ? top + McuHeightPx : ImageHeight;
  done[0] = 0, done[1] = static_cast<int32_t>(top), done[2] = static_cast<int32_t>(ImageWidth),
  done[3] = static_cast<int32_t>(bottom);
  s->nextMcuRow++;
  return 0;
}

void FinishDecode(DctCodec* c) {
  DecodeState* s = State(c);
  if (!s)
    return;
  s->~DecodeState();
  V_LocalFree(s, __LINE__, __FILE__);
  c->DecodeWork = nullptr;
}
