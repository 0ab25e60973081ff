// Test support: a memory read callback with a chosen window size and a
// sequential MCU loop that decodes a scan's blocks with the codec's block
// decoders (the product's band loops come with the decode runs).
#ifndef VK_CMP_TESTS_SEQUENTIALSCAN_H
#define VK_CMP_TESTS_SEQUENTIALSCAN_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "Ici/DctCodec.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"

struct MemoryInput {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t next = 0;
  uint32_t window = 0;  // 0: as much as asked
  int32_t calls = 0;
  int64_t lastPosition = 0;
  bool copy = false;  // each window in its own exact-size block, so a read past it is caught
  std::unique_ptr<uint8_t[]> held;
};

inline int32_t MemoryRead(DctCodec* codec, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  MemoryInput* in = static_cast<MemoryInput*>(codec->CallbackData);
  in->calls++;
  in->lastPosition = position;
  int64_t at = position < 0 ? in->next : position;
  if (at > in->size)
    at = in->size;
  int64_t n = *size;
  if (in->window && n > in->window)
    n = in->window;
  if (n > in->size - at)
    n = in->size - at;
  *buffer = const_cast<uint8_t*>(in->data) + at;
  if (in->copy) {
    in->held.reset(new uint8_t[n ? n : 1]);
    memcpy(in->held.get(), in->data + at, static_cast<size_t>(n));
    *buffer = in->held.get();
  }
  *size = static_cast<uint32_t>(n);
  in->next = at + n;
  if (in->next >= in->size)
    *endFlag = 1;
  return 0;
}

inline void AttachMemory(DctCodec* codec, MemoryInput* in) {
  codec->CallbackData = in;
  codec->ReadCallback = MemoryRead;
  codec->StartInput();
}

// Every band of a prepared decode into *pixels (3 bytes a pixel, filled
// with `fill` first), each band's report to `band`; then the workers' wait.
template <typename Band>
inline int32_t ReadAllRows(DctCodec* c, std::vector<uint8_t>* pixels, uint8_t fill, Band band) {
  const size_t stride = static_cast<size_t>(c->ImageWidth) * 3;
  pixels->assign(stride * c->ImageHeight, fill);
  std::vector<uint8_t*> rows(c->ImageHeight);
  for (uint32_t y = 0; y < c->ImageHeight; y++)
    rows[y] = pixels->data() + y * stride;
  int32_t status = 0;
  for (int guard = 0; guard < 100000; guard++) {
    int32_t done[4];
    status = c->ReadRows(rows.data(), done, 0);
    if (status != 0 || done[0] > done[2])
      break;
    band(done, stride);
  }
  return status == 0 ? c->WaitForRows() : status;
}

// Blocks of one component over its MCU grid, 64 zig-zag coefficients each.
// Blocks start cleared, as the codec's callers hand them over.
struct ComponentBlocks {
  int32_t widthBlocks = 0, heightBlocks = 0;
  std::shared_ptr<int16_t> coefficients;
  size_t Count() const { return static_cast<size_t>(widthBlocks) * heightBlocks; }
  void Allocate() {
    coefficients.reset(static_cast<int16_t*>(calloc(Count() * 64 + 64, sizeof(int16_t))), free);
  }
  int16_t* Block(int32_t bx, int32_t by) { return coefficients.get() + (static_cast<size_t>(by) * widthBlocks + bx) * 64; }
};

// Twelve: the 12-bit frames' block decoder, a byte at a time (also right
// for 8-bit data); Natural: the one the codec's 8-bit sequential bands use
// (its natural-order blocks put back into zig-zag order here).
enum class BlockDecoder { Twelve, Natural };

// The reader state after a block: what the next block and the restart
// handling see.
struct ReaderState {
  int64_t position;
  uint32_t buffer;
  int32_t count, free, marker;
  bool operator==(const ReaderState& o) const {
    return position == o.position && buffer == o.buffer && count == o.count && free == o.free && marker == o.marker;
  }
};

inline int32_t PrimeScanReader(DctCodec* c) {
  c->BitBuffer = 0;
  c->DecBitCount = 0;
  c->DecBitsFree = 32;
  c->MarkerSeen = 0;
  return c->RefillBits();
}

inline int32_t TakeRestartMarker(DctCodec* c, int32_t* predictors) {
  if (!c->MarkerSeen) {
    int32_t status = c->Resynchronise();
    if (status != 0)
      return status;
  }
  if (c->MarkerSeen && c->ByteCursor < c->ByteEnd && *c->ByteCursor >= 0xD0 && *c->ByteCursor <= 0xD7)
    c->ByteCursor++;
  for (int i = 0; i < 4; i++)
    predictors[i] = 0;
  return PrimeScanReader(c);
}

// Decodes the first scan after JpegReadHeaders; mcuRowLimit < 0 decodes all.
inline int32_t DecodeSequentialScan(DctCodec* c, BlockDecoder kind, std::vector<ComponentBlocks>* out,
                                    int32_t mcuRowLimit = -1, std::vector<ReaderState>* trace = nullptr) {
  int32_t count = c->ComponentsInFrame;
  if (count < 1 || count > 4)
    return -9;
  int32_t hmax = 1, vmax = 1, blocks = 0;
  for (int i = 0; i < count; i++) {
    if (c->HSampling[i] < 1 || c->HSampling[i] > 4 || c->VSampling[i] < 1 || c->VSampling[i] > 4)
      return -48;
    hmax = c->HSampling[i] > hmax ? c->HSampling[i] : hmax;
    vmax = c->VSampling[i] > vmax ? c->VSampling[i] : vmax;
    blocks += c->HSampling[i] * c->VSampling[i];
  }
  if (blocks > 10)
    return -48;
  int32_t status = c->BuildTables(2, 1);
  if (status == 0)
    status = c->BuildTables(2, 2);
  if (status != 0)
    return status;
  int32_t ns = c->ScanComponents[0];
  bool interleaved = ns > 1;
  int64_t mcusX, mcusY;
  int32_t single = c->ScanComponents[1];
  if (interleaved) {
    mcusX = (c->ImageWidth + 8 * hmax - 1) / (8 * hmax);
    mcusY = (c->ImageHeight + 8 * vmax - 1) / (8 * vmax);
  } else {
    int64_t w = (static_cast<int64_t>(c->ImageWidth) * c->HSampling[single] + hmax - 1) / hmax;
    int64_t h = (static_cast<int64_t>(c->ImageHeight) * c->VSampling[single] + vmax - 1) / vmax;
    mcusX = (w + 7) / 8;
    mcusY = (h + 7) / 8;
  }
  if (mcuRowLimit >= 0 && mcusY > mcuRowLimit)
    mcusY = mcuRowLimit;
  out->assign(count, ComponentBlocks());
  for (int i = 0; i < count; i++) {
    ComponentBlocks& b = (*out)[i];
    b.widthBlocks = static_cast<int32_t>(interleaved ? mcusX * c->HSampling[i] : (i == single ? mcusX : 0));
    b.heightBlocks = static_cast<int32_t>(interleaved ? mcusY * c->VSampling[i] : (i == single ? mcusY : 0));
    b.Allocate();
  }
  const uint32_t* dc[4];
  const uint32_t* ac[4];
  for (int i = 0; i < count; i++) {
    dc[i] = static_cast<const uint32_t*>(c->Tables[1].BuiltTables[c->Tables[1].ComponentSlot[i]][1]);
    ac[i] = static_cast<const uint32_t*>(c->Tables[2].BuiltTables[c->Tables[2].ComponentSlot[i]][1]);
  }
  std::vector<uint32_t> runValues[4];
  for (int i = 0; i < count && kind == BlockDecoder::Natural; i++) {
    runValues[i].resize(1u << kDecodeLookupAc);
    BuildAcRunValues(ac[i], runValues[i].data());
  }
  int32_t predictors[4] = {0, 0, 0, 0};
  c->ByteWindow = c->ByteCursor = c->ByteEnd = nullptr;
  c->InputState = 0;
  if ((status = PrimeScanReader(c)) != 0)
    return status;
  int64_t mcu = 0;
  for (int64_t my = 0; my < mcusY; my++)
    for (int64_t mx = 0; mx < mcusX; mx++, mcu++) {
      if (c->DecBitCount < 0 && c->InputState == 1) {
        c->DataEnded = 1;
        // The MCUs not reached read as zeros.
        for (int64_t rest = mcu; rest < mcusX * mcusY; rest++)
          for (int j = 0; j < ns; j++) {
            int32_t ci = c->ScanComponents[1 + j];
            int32_t bh = interleaved ? c->HSampling[ci] : 1, bv = interleaved ? c->VSampling[ci] : 1;
            for (int32_t v = 0; v < bv; v++)
              for (int32_t h = 0; h < bh; h++)
                memset((*out)[ci].Block(static_cast<int32_t>((rest % mcusX) * bh + h),
                                        static_cast<int32_t>((rest / mcusX) * bv + v)),
                       0, 64 * sizeof(int16_t));
          }
        return 0;
      }
      if (c->RestartInterval && mcu && mcu % c->RestartInterval == 0 &&
          (status = TakeRestartMarker(c, predictors)) != 0)
        return status;
      for (int j = 0; j < ns; j++) {
        int32_t ci = c->ScanComponents[1 + j];
        int32_t bh = interleaved ? c->HSampling[ci] : 1, bv = interleaved ? c->VSampling[ci] : 1;
        for (int32_t v = 0; v < bv; v++)
          for (int32_t h = 0; h < bh; h++) {
            int16_t* block = (*out)[ci].Block(static_cast<int32_t>(mx * bh + h), static_cast<int32_t>(my * bv + v));
            if (c->BitsPerPixel == 12 || kind == BlockDecoder::Twelve) {
              status = c->DecodeBlock12(block, &predictors[j], dc[ci], ac[ci]);
            } else {
              int16_t natural[64] = {};
              status = c->DecodeBlockNatural(natural, &predictors[j], dc[ci], ac[ci], runValues[ci].data());
              for (int k = 0; k < 64; k++)
                block[k] = natural[kZigZagToNatural[k]];
            }
            if (status != 0)
              return status;
            if (trace)
              trace->push_back({c->InputPosition(), c->BitBuffer, c->DecBitCount, c->DecBitsFree, c->MarkerSeen});
          }
      }
    }
  return 0;
}

#endif
