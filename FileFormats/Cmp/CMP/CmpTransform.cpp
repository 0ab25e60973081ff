// fltTransform: rotates or flips a JPEG file without decoding its pixels.
// Every quantised coefficient is read into the store, each block moved to
// its new place with its coefficients transposed and the signs of odd
// columns (horizontal reverse) or rows (vertical flip) changed, and the
// blocks coded again with tables of their own statistics. Edge MCUs that a
// flip would move off the MCU grid are trimmed, as `jpegtran -trim` does.
#include "CMP/CmpTransform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CMP/CmpSave.h"
#include "Codec1/HugeMemory.h"
#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Ici/EncodeRun.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace cmptransform {
namespace {

constexpr int64_t kMaxPixelsPerByte = 4096;
constexpr uint32_t kWindowBytes = 65536;

struct MemoryReader {
  const uint8_t* data;
  int64_t size, pos;
  std::vector<uint8_t> kept;  // the segments that go on into the output
  uint8_t window[kWindowBytes];
};

// Comments and ICC profile chunks stay with the image (as jpegtran's
// -copy comments, and the colour meaning of its samples); Exif, whose
// orientation and thumbnail a rotation would falsify, does not.
int32_t KeepSegment(DctCodec* c, int32_t marker, int32_t length, const uint8_t* payload, int32_t) {
  MemoryReader* in = static_cast<MemoryReader*>(c->CallbackData);
  const bool icc = marker == 0xE2 && length >= 14 && memcmp(payload, "ICC_PROFILE", 12) == 0;
  if ((marker != 0xFE && !icc) || length < 0 || length > 65533)
    return 0;
  in->kept.push_back(0xFF);
  in->kept.push_back(static_cast<uint8_t>(marker));
  in->kept.push_back(static_cast<uint8_t>((length + 2) >> 8));
  in->kept.push_back(static_cast<uint8_t>(length + 2));
  in->kept.insert(in->kept.end(), payload, payload + length);
  return 0;
}

int32_t ReadCallback(DctCodec* c, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  MemoryReader* in = static_cast<MemoryReader*>(c->CallbackData);
  if (position != -1)
    in->pos = position < 0 ? 0 : position > in->size ? in->size : position;
  int64_t n = *size < kWindowBytes ? *size : kWindowBytes;
  if (n > in->size - in->pos)
    n = in->size - in->pos;
  if (n > 0)
    memcpy(in->window, in->data + in->pos, static_cast<size_t>(n));
  else
    n = 0;
  *buffer = in->window;
  *size = static_cast<uint32_t>(n);
  in->pos += n;
  *endFlag = in->pos >= in->size;
  return 0;
}

// A transform as a transpose first, then a horizontal reverse, then a
// vertical flip.
struct Moves {
  bool t = false, h = false, v = false;
  void Then(char op) {
    if (op == 'H')
      h = !h;
    else if (op == 'V')
      v = !v;
    else {  // a transpose after H and V swaps them
      const bool oh = h;
      h = v, v = oh, t = !t;
    }
  }
};

Moves MovesFor(uint32_t bits) {
  Moves m;
  switch (bits & 0x0C) {
  case 0x04: m.Then('T'), m.Then('H'); break;  // 90 clockwise
  case 0x08: m.Then('H'), m.Then('V'); break;
  case 0x0C: m.Then('T'), m.Then('V'); break;  // 270 clockwise
  default: break;
  }
  if (bits & 0x01)
    m.Then('V');
  if (bits & 0x02)
    m.Then('H');
  return m;
}

}  // namespace
}  // namespace cmptransform

// TIFF orientations 1-8 as a transpose, then a horizontal reverse, then a
// vertical flip of the stored image.
int32_t CmpSetOrientation(uint8_t* header, size_t size, uint32_t transform) {
  using cmptransform::Moves;
  static const uint8_t kMoves[8][3] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1},
                                       {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}};
  if (!header || size < 24)
    return VK_ERR_FILE_READ;
  if (memcmp(header, "Vork", 4) != 0 && memcmp(header, "VORK", 4) != 0)
    return VK_ERR_FORMAT;
  const uint32_t stored = header[12] | (header[13] << 8);
  const uint32_t now = stored >= 1 && stored <= 8 ? stored : (header[21] & 0x20) ? 1 : 4;
  Moves m;
  const uint8_t* o = kMoves[now - 1];
  if (o[0])
    m.Then('T');
  if (o[1])
    m.Then('H');
  if (o[2])
    m.Then('V');
  const Moves t = cmptransform::MovesFor(transform);
  // The transform's own moves after the stored orientation's.
  if (t.t)
    m.Then('T');
  if (t.h)
    m.Then('H');
  if (t.v)
    m.Then('V');
  uint32_t after = 1;
  for (uint32_t k = 0; k < 8; k++)
    if (kMoves[k][0] == m.t && kMoves[k][1] == m.h && kMoves[k][2] == m.v)
      after = k + 1;
  header[21] |= 0x20;
  header[12] = static_cast<uint8_t>(after), header[13] = 0;
  return 0;
}

namespace cmptransform {
namespace {

// The destination MCUs the coder asks for, gathered from the store.
struct TransformSource {
  struct Part {
    std::vector<int64_t> col, row;
  };
  const int16_t* store = nullptr;
  int64_t perMcu = 0, outMcusX = 0;
  int32_t from[64];
  int16_t sign[64];
  Part parts[4];
  int32_t blockComponent[64], blockX[64], blockY[64], blockW[64], blockH[64], blockBase[64];

  static int32_t Fill(void* context, int64_t mcu, int16_t* blocks) {
    const TransformSource* t = static_cast<const TransformSource*>(context);
    const int64_t mx = mcu % t->outMcusX, my = mcu / t->outMcusX;
    for (int64_t k = 0; k < t->perMcu; k++, blocks += 64) {
      const Part& p = t->parts[t->blockComponent[k]];
      const int64_t col = p.col[static_cast<size_t>(mx * t->blockW[k] + t->blockX[k])];
      const int64_t row = p.row[static_cast<size_t>(my * t->blockH[k] + t->blockY[k])];
      if (col < 0 || row < 0) {
        memset(blocks, 0, 128);
        continue;
      }
      const int16_t* src = t->store + (t->blockBase[k] + col + row) * 64;
      int32_t minimum = 0;
      for (int32_t i = 0; i < 64; i++) {
        const int16_t v = src[t->from[i]];
        minimum = v < minimum ? v : minimum;
        blocks[i] = static_cast<int16_t>(t->sign[i] * v);
      }
      // -32768 changed in sign has no 16-bit form.
      if (minimum == -32768)
        for (int32_t i = 0; i < 64; i++)
          if (src[t->from[i]] == -32768 && t->sign[i] < 0)
            return VK_ERR_FORMAT;
    }
    return 0;
  }
};

struct Session {
  DctCodec* c = nullptr;
  MemoryReader* in = nullptr;
  ~Session() {
    if (c) {
      FinishDecode(c);
      c->Close();
      DctCodecDelete(c);
    }
    delete in;
  }
};

int32_t Transform(CmpTransformRecord* r) {
  if (!r || r->uStructSize < sizeof(CmpTransformRecord) || !r->FileName || !*r->FileName || (r->Transform & ~0x0Fu))
    return VK_ERR_INVALID_PARAMETER;
  std::vector<uint8_t> file;
  int32_t status = CmpReadWholeFile(r->FileName, &file);
  if (status != 0)
    return status;
  if (file.size() < 4)
    return VK_ERR_FORMAT;
  // A CMP file keeps its coded data: its header's orientation takes the
  // transform.
  if (file[0] == 'V' && (file[1] == 'O' || file[1] == 'o')) {
    if ((status = CmpSetOrientation(file.data(), file.size(), r->Transform)) != 0)
      return status;
    status = CmpWriteReplacing(r->OutputName ? r->OutputName : r->FileName, file);
    return status == 0 ? VK_SUCCESS : status;
  }
  // The CMP frame form and JPEG in TIFF have no readers here.
  if ((file[0] == 'V' && file[1] == 'C') || (file[0] == 'I' && file[1] == 'I') || (file[0] == 'M' && file[1] == 'M'))
    return VK_ERR_NOT_AVAILABLE;
  Session s;
  s.in = new (std::nothrow) MemoryReader;
  s.c = DctCodecCreate();
  if (!s.in || !s.c)
    return VK_ERR_NO_MEMORY;
  DctCodec* c = s.c;
  c->SetDefaults(0);
  s.in->data = file.data();
  s.in->size = static_cast<int64_t>(file.size());
  s.in->pos = 0;
  c->CallbackData = s.in;
  c->ReadCallback = ReadCallback;
  c->MarkerCallback = KeepSegment;
  c->StartInput();
  c->Container = 1;
  c->AllowMultiScan = 1;
  if ((status = JpegReadHeaders(c, 1)) != 0)
    return status;
  c->MarkerCallback = nullptr;
  const int32_t comps = c->ComponentsInFrame;
  if (c->ImageWidth == 0 || c->ImageHeight == 0 || comps < 1 || comps > 4)
    return VK_ERR_FORMAT;
  // Only 8-bit DCT frames: lossless data has no blocks to move.
  if ((c->Flags & kDctFlagLossless) || c->SamplePrecision != 8)
    return VK_ERR_NOT_AVAILABLE;
  int64_t coded = s.in->size - c->IoPosition();
  if (static_cast<int64_t>(c->ImageWidth) * c->ImageHeight > (coded < 1 ? 1 : coded) * kMaxPixelsPerByte)
    return VK_ERR_FORMAT;
  if (!(c->Flags & kDctFlagProgressive))
    c->Flags |= kDctFlagMultiScan;  // every scan into the store
  c->CoefficientsOnly = 1;
  c->OutputPixelCode = comps == 1 ? 1 : comps == 4 ? 4 : 3;
  if ((status = c->PrepareDecode()) != 0)
    return status;
  HugeMemoryHandle store = nullptr;
  if ((status = DecodeAllCoefficients(c, &store)) != 0)
    return status;

  int32_t H[4], V[4], base[4], hmax = 1, vmax = 1, perMcu = 0;
  for (int32_t ci = 0; ci < comps; ci++) {
    H[ci] = comps == 1 ? 1 : c->HSampling[ci];
    V[ci] = comps == 1 ? 1 : c->VSampling[ci];
    hmax = H[ci] > hmax ? H[ci] : hmax;
    vmax = V[ci] > vmax ? V[ci] : vmax;
    base[ci] = perMcu;
    perMcu += H[ci] * V[ci];
  }
  const int64_t mcuW = 8 * hmax, mcuH = 8 * vmax;
  const int64_t mcusX = (c->ImageWidth + mcuW - 1) / mcuW, mcusY = (c->ImageHeight + mcuH - 1) / mcuH;
  const Moves m = MovesFor(r->Transform);
  int64_t outW = m.t ? c->ImageHeight : c->ImageWidth, outH = m.t ? c->ImageWidth : c->ImageHeight;
  const int64_t outMcuW = m.t ? mcuH : mcuW, outMcuH = m.t ? mcuW : mcuH;
  // A partial MCU on an edge that a flip moves is dropped.
  if (m.h)
    outW = outW / outMcuW * outMcuW;
  if (m.v)
    outH = outH / outMcuH * outMcuH;
  if (outW < 1 || outH < 1)
    return VK_ERR_CODEC_SIZE;
  const int64_t outMcusX = (outW + outMcuW - 1) / outMcuW, outMcusY = (outH + outMcuH - 1) / outMcuH;

  // Source natural index of each destination natural index, and its sign.
  int32_t from[64], sign[64];
  for (int32_t row = 0; row < 8; row++)
    for (int32_t col = 0; col < 8; col++) {
      const int32_t n = row * 8 + col;
      from[n] = m.t ? col * 8 + row : n;
      sign[n] = ((m.h && (col & 1)) != (m.v && (row & 1))) ? -1 : 1;
    }
  int32_t zzFrom[64], zzSign[64];  // in zig-zag positions
  for (int32_t k = 0; k < 64; k++) {
    const int32_t n = kZigZagToNatural[k];
    zzFrom[k] = kZigZagIndex[from[n]];
    zzSign[k] = sign[n];
  }
  // Where each destination block comes from: per component, the store
  // offset (in blocks) that each destination column and row contributes,
  // the flips and the transpose applied; -1 outside the source's grid.
  TransformSource ts;
  ts.perMcu = perMcu;
  ts.outMcusX = outMcusX;
  const int64_t storeBytes = mcusX * mcusY * perMcu * 128;
  ts.store = static_cast<const int16_t*>(HugeMemoryAt(store, 0, storeBytes));
  if (!ts.store)
    return VK_ERR_NO_MEMORY;
  for (int32_t k = 0; k < 64; k++)
    ts.from[k] = zzFrom[k], ts.sign[k] = static_cast<int16_t>(zzSign[k]);
  for (int32_t ci = 0; ci < comps; ci++) {
    const int32_t oh = m.t ? V[ci] : H[ci], ov = m.t ? H[ci] : V[ci];
    const int64_t compW = outMcusX * oh, compH = outMcusY * ov;
    const int64_t srcW = mcusX * H[ci], srcH = mcusY * V[ci];
    // Store offsets of a source column and row of this component's blocks.
    auto srcCol = [&](int64_t sx) { return sx < srcW ? (sx / H[ci]) * perMcu + sx % H[ci] : -1; };
    auto srcRow = [&](int64_t sy) { return sy < srcH ? (sy / V[ci]) * mcusX * perMcu + (sy % V[ci]) * H[ci] : -1; };
    TransformSource::Part& part = ts.parts[ci];
    part.col.resize(static_cast<size_t>(compW));
    part.row.resize(static_cast<size_t>(compH));
    for (int64_t x = 0; x < compW; x++) {
      const int64_t x1 = m.h ? compW - 1 - x : x;
      part.col[static_cast<size_t>(x)] = m.t ? srcRow(x1) : srcCol(x1);
    }
    for (int64_t y = 0; y < compH; y++) {
      const int64_t y1 = m.v ? compH - 1 - y : y;
      part.row[static_cast<size_t>(y)] = m.t ? srcCol(y1) : srcRow(y1);
    }
    for (int32_t b = 0; b < oh * ov; b++) {
      const int32_t k = base[ci] + b;
      ts.blockComponent[k] = ci;
      ts.blockX[k] = b % oh, ts.blockY[k] = b / oh;
      ts.blockW[k] = oh, ts.blockH[k] = ov;
      ts.blockBase[k] = base[ci];
    }
  }

  CoefficientFrame f;
  f.Width = static_cast<int32_t>(outW);
  f.Height = static_cast<int32_t>(outH);
  f.Components = comps;
  int32_t tables = 1;
  for (int32_t ci = 0; ci < comps; ci++) {
    f.H[ci] = m.t ? V[ci] : H[ci];
    f.V[ci] = m.t ? H[ci] : V[ci];
    f.ComponentIds[ci] = c->ComponentIds[ci];
    f.QuantIndex[ci] = c->QuantSelector[ci];
    if (c->QuantSelector[ci] < 0 || c->QuantSelector[ci] > 3 || !c->QuantTable[c->QuantSelector[ci]])
      return VK_ERR_FORMAT;
    tables = c->QuantSelector[ci] + 1 > tables ? c->QuantSelector[ci] + 1 : tables;
  }
  f.QuantCount = tables;
  for (int32_t t = 0; t < tables; t++)
    for (int32_t k = 0; k < 64; k++)
      f.Quant[t][k] = c->QuantTable[t] ? c->QuantTable[t][zzFrom[k]] : 1;
  f.McusX = static_cast<int32_t>(outMcusX);
  f.McusY = static_cast<int32_t>(outMcusY);
  f.BlocksPerMcu = perMcu;
  f.Segments = s.in->kept.data();
  f.SegmentBytes = s.in->kept.size();
  f.Source = TransformSource::Fill;
  f.Context = &ts;
  f.SizeHint = file.size();
  f.DensityUnits = c->DensityUnits == 2 ? 2 : 1;
  f.XDensity = m.t ? c->YDensity : c->XDensity;
  f.YDensity = m.t ? c->XDensity : c->YDensity;
  // An Adobe segment says how the components are to be read (RGB, CMYK,
  // YCCK): it goes with them.
  if (c->Flags & kDctFlagAdobe)
    f.AdobeTransform = c->AdobeTransform;
  if (f.XDensity < 1 || f.YDensity < 1)
    f.XDensity = f.YDensity = 72;
  std::vector<uint8_t> out;
  if ((status = EncodeCoefficientJpeg(f, out)) != 0)
    return status;
  status = CmpWriteReplacing(r->OutputName ? r->OutputName : r->FileName, out);
  return status == 0 ? VK_SUCCESS : status;
}

}  // namespace
}  // namespace cmptransform

extern "C" {

VK_EXPORT int fltTransform(CmpTransformRecord* record) {
  try {
    return cmptransform::Transform(record);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
