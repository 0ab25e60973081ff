// fltLoadBuffer and fltSaveBuffer: JPEG streams decoded from and encoded
// into caller memory, with two-field (Motion-JPEG "AVI1") frames.
#include "Buffer/CmpBuffer.h"

#include <string.h>

#include <new>
#include <vector>

#include "CMP/CmpHeader.h"
#include "CMP/CmpSave.h"
#include "TifCom/TifComColor.h"
#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Ici/EncodeRun.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"
#include "Swcu/CUCMYK.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace cmpbuffer {
namespace {

constexpr uint32_t kSegmentBytes = 65536;
constexpr int64_t kMaxPixelsPerByte = 4096;
constexpr uint32_t kFieldFirst = kDctFlagAviOddFirst;  // first image: rows 0, 2, 4 ...
constexpr uint32_t kFieldSecond = kDctFlagAviEvenFirst;  // first image: rows 1, 3, 5 ...
constexpr uint32_t kFieldBits = kFieldFirst | kFieldSecond;
constexpr uint32_t kNoIccHandling = 0x400000;  // caller flag: embedded profiles ignored

// The caller's stream is only ever copied from: the codec works in a window
// of its own, so a read-only or shared stream stays as it was.
struct BufferReader {
  const uint8_t* data;
  int64_t size;  // bytes of this image (limited by a field size)
  int64_t pos;
  uint8_t* window;
  int64_t scrambleStart = -1;  // a CMP stream's scrambled data region
};

int32_t CmpBufferReadCallback(DctCodec* c, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  BufferReader* in = static_cast<BufferReader*>(c->CallbackData);
  if (position != -1)
    in->pos = position < 0 ? 0 : position > in->size ? in->size : position;
  int64_t n = *size < kSegmentBytes ? *size : kSegmentBytes;
  if (n > in->size - in->pos)
    n = in->size - in->pos;
  if (n < 0)
    n = 0;
  if (n > 0)
    memcpy(in->window, in->data + in->pos, static_cast<size_t>(n));
  CmpScrambleRange(in->window, static_cast<size_t>(n), in->pos, in->scrambleStart);
  *buffer = in->window;
  *size = static_cast<uint32_t>(n);
  in->pos += n;
  *endFlag = 0;
  return 0;
}

struct LoadTarget {
  uint8_t* pixels;
  int64_t rows;      // rows of the buffer
  int64_t rowBytes;
  bool bottomUp;
  uint8_t* Row(int64_t r) const {
    return pixels + static_cast<size_t>(bottomUp ? rows - 1 - r : r) * static_cast<size_t>(rowBytes);
  }
};

int32_t PixelCodeFor(const DctCodec* c, int32_t bpp) {
  const bool lossless = (c->Flags & kDctFlagLossless) != 0;
  if (c->ComponentsInFrame == 1) {
    if (bpp == 8 && (c->BitsPerPixel == 8 || (lossless && c->SamplePrecision <= 8)))
      return 1;
    if (bpp == 16 && (c->BitsPerPixel == 12 || lossless))
      return 2;
    if (bpp == 12 && c->BitsPerPixel == 12 && !lossless)
      return 11;
    return VK_ERR_UNSUPPORTED_DEPTH;
  }
  if (bpp == 24)
    return 3;
  if (bpp == 32 && !lossless)
    return 4;
  return VK_ERR_UNSUPPORTED_DEPTH;
}

// One JPEG image of the stream, its header read. `limit` bounds the bytes
// it may read (a field size), counted from `start`.
struct ImageRun {
  DctCodec* c = nullptr;
  BufferReader in{};
  ~ImageRun() {
    if (c) {
      FinishDecode(c);
      c->Close();
      DctCodecDelete(c);
    }
    V_LocalFree(in.window, __LINE__, __FILE__);
  }
};

// `passedOver` (may be null) learns of the damage a tolerant header read
// goes on over.
int32_t OpenImage(ImageRun* run, const uint8_t* stream, int64_t size, int32_t frameHeight, uint32_t codecFlags,
                  uint32_t callerFlags, bool cmp = false, int32_t* passedOver = nullptr) {
  run->in.window = static_cast<uint8_t*>(V_LocalAlloc(kSegmentBytes, 1, __LINE__, __FILE__));
  run->c = DctCodecCreate();
  if (!run->in.window || !run->c)
    return VK_ERR_NO_MEMORY;
  DctCodec* c = run->c;
  c->SetDefaults(0);
  run->in.data = stream;
  run->in.size = size;
  run->in.pos = 0;
  c->CallbackData = &run->in;
  c->ReadCallback = CmpBufferReadCallback;
  c->StartInput();
  c->Container = 1;
  c->AllowMultiScan = 1;
  c->FrameHeight = frameHeight;
  c->Flags |= codecFlags;
  if (callerFlags & 0x1000000)
    c->Flags2 |= 0x02;
  if (callerFlags & 0x2000)
    c->Flags3 |= 0x40;
  if (callerFlags & 0x4000000)
    c->Flags |= kFieldSecond;
  if (callerFlags & 0x8000000)
    c->Flags |= kFieldFirst;
  if (callerFlags & 0x10000000)
    c->Flags |= 0x40000000u;
  // Embedded profiles are collected (no larger than the stream) unless the
  // caller asks for no ICC handling, as the file road's option 0x400000.
  if (callerFlags & kNoIccHandling) {
    c->Flags2 &= static_cast<uint8_t>(~0x10);
  } else {
    c->IccChunkCallback = CmpCollectIccChunk;
    c->IccProfileLimit = size;
  }
  int32_t status;
  if (cmp) {
    // The header is read from the stream itself; the data region reaches
    // the codec descrambled in its own window.
    CmpHeaderInfo header;
    const size_t head = static_cast<size_t>(size < kCmpNewFormBytes + 3 ? size : kCmpNewFormBytes + 3);
    status = CmpParseHeader(stream, head, &header);
    if (status == 0 && header.DataStart >= size)
      status = VK_ERR_FILE_READ;
    if (status != 0)
      return status;
    run->in.scrambleStart = header.DataStart;
    if ((status = CmpReadHeader(c, header)) != 0)
      return status;
  } else {
    status = JpegReadHeaders(c, 1);
  }
  // A tolerant decode goes on over damage the header read reported.
  if (status == VK_ERR_JPEG_RESTART && (c->Flags2 & 0x02)) {
    if (passedOver)
      *passedOver = status;
    status = 0;
  }
  if (status > 0)
    status = 0;
  if (status != 0)
    return status;
  if (c->ImageWidth == 0 || c->ImageHeight == 0 || c->ComponentsInFrame == 0 || c->BitsPerPixel == 0)
    return VK_ERR_FORMAT;
  int64_t coded = size - c->IoPosition();
  if (coded < 1)
    coded = 1;
  if (static_cast<int64_t>(c->ImageWidth) * c->ImageHeight > coded * kMaxPixelsPerByte)
    return VK_ERR_FORMAT;
  return 0;
}

// An embedded RGB profile converts every decoded colour row, as the file
// road's rows; a profile that cannot be used leaves them as decoded.
IccTransform* RowIccTransform(const DctCodec* c, int32_t bpp) {
  IccTransform* icc = static_cast<IccTransform*>(c->IccTransform);
  return icc && icc->Handle && (bpp == 24 || bpp == 32) ? icc : nullptr;
}

void ConvertIccRow(IccTransform* icc, uint8_t* row, int32_t width, int32_t bpp, std::vector<uint8_t>& packed) {
  if (bpp == 24) {
    ApplyIccTransform(icc, row, width, 3);
    return;
  }
  packed.resize(static_cast<size_t>(width) * 3);
  for (int32_t x = 0; x < width; x++)
    memcpy(&packed[3 * static_cast<size_t>(x)], row + 4 * static_cast<size_t>(x), 3);
  ApplyIccTransform(icc, packed.data(), width, 3);
  for (int32_t x = 0; x < width; x++)
    memcpy(row + 4 * static_cast<size_t>(x), &packed[3 * static_cast<size_t>(x)], 3);
}

int32_t StartDecode(DctCodec* c, int32_t bpp) {
  const int32_t code = PixelCodeFor(c, bpp);
  if (code < 0)
    return code;
  c->OutputPixelCode = code;
  return c->PrepareDecode();
}

// Band after band into the row table until the codec reports every row
// done (a progressive frame's in its last pass); `band` sees the rows top
// to bottom of each band as it lands, and a status other than 0 from it
// stops the run.
template <typename Band>
int32_t ReadBands(DctCodec* c, uint8_t** table, Band band) {
  for (;;) {
    int32_t done[4];
    const int32_t read = c->ReadRows(table, done, 0);
    if (read < 0)
      return read;
    if (done[0] > done[2])
      return 0;
    if (done[1] < done[3]) {
      const int32_t status = band(done[1], done[3]);
      if (status != 0)
        return status;
    }
    if (done[3] >= static_cast<int32_t>(c->ImageHeight) && DecodeLastPass(c))
      return 0;
  }
}

// The run's status once its rows are in: a worker's failure; damage a
// tolerant decode went on over is a success, data that ended early a
// strict decode's failure.
int32_t EndStatus(DctCodec* c, int32_t result) {
  if (result == 0 && c->WorkerError < 0)
    result = c->WorkerError;
  if (result == VK_ERR_JPEG_RESTART && (c->Flags2 & 0x02))
    result = 0;
  if (result == 0 && c->DataEnded && !(c->Flags2 & 0x02))
    result = VK_ERR_FILE_READ;
  return result;
}

// Decodes the open image into buffer rows first, first + step, ...; rows
// the buffer does not have go to a scratch row.
int32_t DecodeImage(DctCodec* c, const LoadTarget& t, int64_t first, int64_t step, int32_t bpp) {
  int32_t status = StartDecode(c, bpp);
  if (status != 0)
    return status;
  std::vector<uint8_t*> table(c->ImageHeight);
  std::vector<uint8_t> scratch(static_cast<size_t>(t.rowBytes));
  for (uint32_t y = 0; y < c->ImageHeight; y++) {
    const int64_t r = first + step * y;
    table[y] = r < t.rows ? t.Row(r) : scratch.data();
  }
  int32_t result = ReadBands(c, table.data(), [](int32_t, int32_t) { return 0; });
  const int32_t waited = c->WaitForRows();
  if (result == 0 && waited < 0)
    result = waited;
  if (IccTransform* icc = RowIccTransform(c, bpp)) {
    std::vector<uint8_t> packed;
    for (uint32_t y = 0; y < c->ImageHeight && icc->Status == 1; y++) {
      const int64_t r = first + step * y;
      if (r >= t.rows)
        break;
      ConvertIccRow(icc, t.Row(r), static_cast<int32_t>(c->ImageWidth), bpp, packed);
    }
  }
  return EndStatus(c, result);
}

// The bytes after the image that begins at `from`: the next SOI after its
// EOI (the stream's end when there is none).
int64_t NextImage(const uint8_t* s, int64_t size, int64_t from) {
  for (int64_t i = from < 2 ? 2 : from; i + 1 < size; i++)
    if (s[i] == 0xFF && s[i + 1] == 0xD9) {
      for (int64_t j = i + 2; j + 1 < size; j++)
        if (s[j] == 0xFF && s[j + 1] == 0xD8)
          return j;
      return size;
    }
  return size;
}

void PutSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& payload) {
  out.push_back(0xFF);
  out.push_back(marker);
  out.push_back(static_cast<uint8_t>((payload.size() + 2) >> 8));
  out.push_back(static_cast<uint8_t>(payload.size() + 2));
  out.insert(out.end(), payload.begin(), payload.end());
}

// The head of one CMP frame: where its data end (a length past the stream
// is cut to it), its mode, quality factor and field flags.
struct FrameHead {
  int64_t headerBytes = 0, end = 0;
  int32_t mode = 0, quality = 0, fieldFlags = 0;
};

int32_t ReadFrameHead(const uint8_t* stream, int64_t streamSize, const CmpFrameDescriptor* d, FrameHead* h) {
  if (!d || d->Size < sizeof(CmpFrameDescriptor) || (d->HeaderKind != 16 && d->HeaderKind != 32))
    return VK_ERR_FORMAT;
  if (d->Width < 1 || d->Width > 65535 || d->Height < 1 || d->Height > 65535)
    return VK_ERR_FORMAT;
  h->headerBytes = d->HeaderKind == 16 ? 4 : 8;
  if (streamSize < h->headerBytes)
    return VK_ERR_FORMAT;
  const uint32_t length = static_cast<uint32_t>(stream[0]) | static_cast<uint32_t>(stream[1]) << 8 |
                          static_cast<uint32_t>(stream[2]) << 16 | static_cast<uint32_t>(stream[3]) << 24;
  if (length < h->headerBytes)
    return VK_ERR_FORMAT;
  h->end = static_cast<int64_t>(length) < streamSize ? static_cast<int64_t>(length) : streamSize;
  h->mode = d->Mode, h->quality = d->Quality;
  if (d->HeaderKind == 32)
    h->fieldFlags = stream[4], h->mode = stream[5], h->quality = stream[6] | (stream[7] << 8);
  return 0;
}

// A CMP frame as the JPEG image it stands for: the tables of its quality
// factor (the standard quantisers scaled, the standard Huffman codes), the
// frame (`height` rows) and scan its mode gives, then its data region
// descrambled into our own bytes, up to EOI. A field (polarity 0-2) gets
// an AVI1 segment whose sizes the caller patches.
int32_t FrameImage(const uint8_t* stream, const FrameHead& h, uint32_t width, int32_t height, int32_t polarity,
                   std::vector<uint8_t>& jpeg) {
  int32_t components, hLuma = 1, vLuma = 1;
  switch (h.mode & 0x7F) {
  case 0x60: components = 1; break;
  case 0x00: components = 3, hLuma = 2; break;
  case 0x20: components = 3; break;
  case 0x10: components = 3, hLuma = 2, vLuma = 2; break;
  default: return VK_ERR_FORMAT;
  }
  int32_t tables[2][64];
  for (int32_t t = 0; t < (components == 1 ? 1 : 2); t++) {
    const int32_t status = ScaleQuantTable(kAnnexKQuant[t], h.quality, tables[t]);
    if (status != 0)
      return status;
  }
  bool wide = false;
  for (const auto& table : tables)
    for (int32_t v : table)
      wide = wide || v > 255;
  jpeg.clear();
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD8);
  std::vector<uint8_t> payload;
  if (polarity >= 0) {
    payload = {'A', 'V', 'I', '1', static_cast<uint8_t>(polarity), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutSegment(jpeg, 0xE0, payload);
    payload.clear();
  }
  for (int32_t t = 0; t < (components == 1 ? 1 : 2); t++) {
    payload.push_back(static_cast<uint8_t>((wide ? 0x10 : 0) | t));
    for (int32_t v : tables[t]) {
      if (wide)
        payload.push_back(static_cast<uint8_t>(v >> 8));
      payload.push_back(static_cast<uint8_t>(v));
    }
  }
  PutSegment(jpeg, 0xDB, payload);
  uint8_t huffman[416];
  payload.assign(huffman, huffman + AnnexKHuffmanPayload(huffman));
  PutSegment(jpeg, 0xC4, payload);
  payload = {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
             static_cast<uint8_t>(width), static_cast<uint8_t>(components)};
  for (int32_t ci = 0; ci < components; ci++) {
    payload.push_back(static_cast<uint8_t>(ci + 1));
    payload.push_back(static_cast<uint8_t>(ci == 0 ? (hLuma << 4) | vLuma : 0x11));
    payload.push_back(static_cast<uint8_t>(ci == 0 ? 0 : 1));
  }
  PutSegment(jpeg, wide ? 0xC1 : 0xC0, payload);
  payload = {static_cast<uint8_t>(components)};
  for (int32_t ci = 0; ci < components; ci++) {
    payload.push_back(static_cast<uint8_t>(ci + 1));
    payload.push_back(static_cast<uint8_t>(ci == 0 ? 0x00 : 0x11));
  }
  payload.insert(payload.end(), {0, 63, 0});
  PutSegment(jpeg, 0xDA, payload);
  const size_t data = jpeg.size();
  jpeg.insert(jpeg.end(), stream + h.headerBytes, stream + h.end);
  CmpScrambleRange(jpeg.data() + data, jpeg.size() - data, h.headerBytes, h.headerBytes);
  if (jpeg.size() < data + 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9) {
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
  }
  return 0;
}

// A frame-form stream as JPEG: one frame, or for the two-field modes (bit
// 0x80) the frames of both fields one after the other, each one field of
// the descriptor's height (the first (height + 1) / 2 rows, or height / 2
// when its field flag 0x04 says the even field comes first), as a pair of
// AVI1 images.
int32_t FramesAsJpeg(const uint8_t* stream, int64_t streamSize, const CmpFrameDescriptor* d, std::vector<uint8_t>& jpeg) {
  FrameHead first;
  int32_t status = ReadFrameHead(stream, streamSize, d, &first);
  if (status != 0)
    return status;
  if (!(first.mode & 0x80))
    return FrameImage(stream, first, d->Width, d->Height, -1, jpeg);
  const bool evenFirst = (first.fieldFlags & 0x04) != 0;
  const int32_t firstRows = evenFirst ? d->Height / 2 : (d->Height + 1) / 2, secondRows = d->Height - firstRows;
  if (firstRows < 1 || secondRows < 1)
    return VK_ERR_FORMAT;
  const int32_t polarity = evenFirst ? 2 : (first.fieldFlags & 0x02) ? 1 : 0;
  if ((status = FrameImage(stream, first, d->Width, firstRows, polarity, jpeg)) != 0)
    return status;
  // The AVI1 sizes: the second image starts right after the first.
  const uint32_t size = static_cast<uint32_t>(jpeg.size());
  for (int i = 0; i < 4; i++)
    jpeg[12 + i] = jpeg[16 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
  FrameHead second;
  std::vector<uint8_t> next;
  if (first.end < streamSize && ReadFrameHead(stream + first.end, streamSize - first.end, d, &second) == 0 &&
      (second.mode & 0x7F) == (first.mode & 0x7F) &&
      FrameImage(stream + first.end, second, d->Width, secondRows, polarity, next) == 0)
    jpeg.insert(jpeg.end(), next.begin(), next.end());
  return 0;
}

int32_t LoadBuffer(const uint8_t* stream, int64_t streamSize, uint8_t* pixels, int32_t format, int32_t width,
                   int32_t height, int32_t bpp, const CmpFrameDescriptor* frame, uint32_t flags) {
  if (!stream || !pixels || width < 1 || height == 0 || height == INT32_MIN)
    return VK_ERR_INVALID_PARAMETER;
  if (streamSize < 2)
    return VK_ERR_FORMAT;
  if (bpp != 8 && bpp != 12 && bpp != 16 && bpp != 24 && bpp != 32)
    return VK_ERR_UNSUPPORTED_DEPTH;
  uint32_t codecFlags = 0;
  bool cmp = false;
  if (format == 0) {
    if (stream[0] == 'V' && (stream[1] == 'O' || stream[1] == 'o'))
      cmp = true;
    if ((stream[0] == 'I' && stream[1] == 'I') || (stream[0] == 'M' && stream[1] == 'M'))
      return VK_ERR_FORMAT;
  } else if (format == 5 || format == 20) {
    cmp = true;
  } else if (format == 165) {
    return VK_ERR_NOT_AVAILABLE;
  } else if (format == -5 || format == -20) {
    std::vector<uint8_t> jpeg;
    const int32_t status = FramesAsJpeg(stream, streamSize, frame, jpeg);
    if (status != 0)
      return status;
    return LoadBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()), pixels, 10, width, height, bpp, nullptr, flags);
  } else if (format == -10) {
    codecFlags = kDctFlagAvi1;
  }
  LoadTarget t;
  t.pixels = pixels;
  t.bottomUp = height < 0;
  t.rows = height < 0 ? -static_cast<int64_t>(height) : height;
  t.rowBytes = (static_cast<int64_t>(width) * bpp + 7) / 8;
  const int32_t rows = static_cast<int32_t>(t.rows);

  ImageRun first;
  int32_t status = OpenImage(&first, stream, streamSize, rows, codecFlags, flags, cmp);
  if (status != 0)
    return status;
  DctCodec* c = first.c;
  if (c->ImageWidth > static_cast<uint32_t>(width))
    return VK_ERR_CODEC_SIZE;
  if (PixelCodeFor(c, bpp) < 0)
    return VK_ERR_UNSUPPORTED_DEPTH;
  uint32_t fieldSize = c->FieldSize, fieldData = c->FieldDataSize;
  if ((c->Flags & kFieldBits) && fieldData > streamSize) {
    fieldData = static_cast<uint32_t>(streamSize);
    if (fieldSize > fieldData)
      fieldSize = fieldData;
  }
  // A field is an image of at most half the buffer's rows; buffers of 16
  // rows or fewer always take whole frames.
  bool oneField = false;
  // A two-field CMP image goes into every second row at any buffer height.
  const bool cmpFields = cmp && c->TwoFields && t.rows > 1;
  if (cmpFields || !(static_cast<int64_t>(c->ImageHeight) > ((((t.rows + 1) / 2) + 7) & ~int64_t{7}) || t.rows <= 16)) {
    oneField = true;
    if (c->ImageHeight > static_cast<uint32_t>((t.rows + 1) / 2))
      c->ImageHeight = static_cast<uint32_t>((t.rows + 1) / 2);
    c->TwoFields = 1;
    if (fieldSize > 0 && fieldSize < streamSize && !(c->Flags & kFieldBits))
      c->Flags |= (c->Flags2 & 0x20) ? kFieldSecond : kFieldFirst;
  } else {
    c->Flags &= ~kFieldBits;  // a whole frame has no second field
  }
  uint32_t fields = c->Flags & kFieldBits;
  if ((flags & 0x2000000) && (fields == kFieldFirst || fields == kFieldSecond)) {
    fields ^= kFieldBits;
    c->Flags = (c->Flags & ~kFieldBits) | fields;
  }
  const int64_t start = oneField && fields == kFieldSecond ? 1 : 0;
  const int64_t step = oneField ? 2 : 1;
  // The first field is cut where the second begins.
  if (oneField && fields && fieldData > 0 && fieldData < first.in.size)
    first.in.size = fieldData;
  status = DecodeImage(c, t, start, step, bpp);
  if (status != 0)
    return status;
  if (!oneField || (flags & 0x80000000u))
    return VK_SUCCESS;
  if (fields == 0) {
    // One field only: the rows between are the averages of their neighbours,
    // the last row a copy of the row above.
    for (int64_t r = 1; r < t.rows; r += 2) {
      uint8_t* row = t.Row(r);
      const uint8_t* above = t.Row(r - 1);
      if (r + 1 < t.rows) {
        const uint8_t* below = t.Row(r + 1);
        // A two-field CMP image gets the file road's rows ((a + b) >> 1).
        const int32_t half = cmpFields ? 0 : 1;
        for (int64_t i = 0; i < t.rowBytes; i++)
          row[i] = static_cast<uint8_t>((above[i] + below[i] + half) >> 1);
      } else {
        memcpy(row, above, static_cast<size_t>(t.rowBytes));
      }
    }
    return VK_SUCCESS;
  }
  // The second image begins at the field size, else after the first's EOI
  // (searched from where its entropy-coded data ended).
  int64_t next = fieldSize > 0 && fieldSize < streamSize ? fieldSize
                                                          : NextImage(stream, streamSize, c->InputPosition() - 16);
  if (next < 2)
    next = NextImage(stream, streamSize, 2);
  if (next >= streamSize - 2)
    return VK_ERR_FORMAT;  // the second field is missing
  ImageRun second;
  status = OpenImage(&second, stream + next, streamSize - next, rows, kDctFlagAvi1, flags & ~0xC000000u);
  if (status != 0)
    return status;
  DctCodec* s = second.c;
  if (s->ImageWidth > static_cast<uint32_t>(width))
    return VK_ERR_CODEC_SIZE;
  const int64_t secondRows = fields == kFieldFirst ? t.rows / 2 : (t.rows + 1) / 2;
  if (static_cast<int64_t>(s->ImageHeight) > secondRows)
    s->ImageHeight = static_cast<uint32_t>(secondRows);
  if (s->ImageHeight == 0)
    return VK_ERR_FORMAT;
  status = DecodeImage(s, t, 1 - start, 2, bpp);
  return status == 0 ? VK_SUCCESS : status;
}

// The rows LoadBuffer gives a whole JPEG frame of width x height, handed to
// `output` band by band as they are decoded: the codec writes each band
// into a ring of one strip's rows, so no more than a strip of pixels is
// held (a progressive frame keeps its coefficients). Streams whose rows
// cannot come once each, top to bottom, are declined with
// VK_ERR_NOT_AVAILABLE: before any band for CMP streams, fields and frames
// of another size; after bands for a progressive frame that delivers an
// early pass.
int32_t LoadBufferBands(const uint8_t* stream, int64_t streamSize, int32_t width, int32_t height, int32_t bpp,
                        uint32_t flags, CmpBandOutput output, void* user, int32_t* passedOver) {
  if (!stream || !output || width < 1 || height < 1)
    return VK_ERR_INVALID_PARAMETER;
  int32_t damage = 0;
  if (passedOver)
    *passedOver = 0;
  if (streamSize < 2)
    return VK_ERR_FORMAT;
  if (bpp != 8 && bpp != 12 && bpp != 16 && bpp != 24 && bpp != 32)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if ((stream[0] == 'I' && stream[1] == 'I') || (stream[0] == 'M' && stream[1] == 'M'))
    return VK_ERR_FORMAT;
  if (stream[0] == 'V' && (stream[1] == 'O' || stream[1] == 'o'))
    return VK_ERR_NOT_AVAILABLE;
  // Workers would finish rows out of band order.
  ImageRun run;
  int32_t status = OpenImage(&run, stream, streamSize, height, 0, flags & ~0x2000u, false, &damage);
  if (status != 0)
    return status;
  DctCodec* c = run.c;
  // A frame of the caller's size is a whole frame, never a field.
  if (c->ImageWidth != static_cast<uint32_t>(width) || c->ImageHeight != static_cast<uint32_t>(height))
    return VK_ERR_NOT_AVAILABLE;
  c->Flags &= ~kFieldBits;
  if ((status = StartDecode(c, bpp)) != 0)
    return status;
  const int64_t rowBytes = (static_cast<int64_t>(width) * bpp + 7) / 8;
  int64_t ringRows = c->StripStepY;
  if (ringRows < c->McuHeightPx)
    ringRows = c->McuHeightPx;
  if (ringRows > height)
    ringRows = height;
  if (ringRows < 1)
    ringRows = 1;
  std::vector<uint8_t> ring(static_cast<size_t>(ringRows * rowBytes));
  std::vector<uint8_t*> table(static_cast<size_t>(height));
  for (int64_t y = 0; y < height; y++)
    table[static_cast<size_t>(y)] = ring.data() + static_cast<size_t>(y % ringRows * rowBytes);
  IccTransform* icc = RowIccTransform(c, bpp);
  std::vector<uint8_t> packed;
  int32_t next = 0;
  int32_t result = ReadBands(c, table.data(), [&](int32_t top, int32_t bottom) -> int32_t {
    // A band the ring holds in one piece, right below the last.
    if (top != next || top % ringRows + (bottom - top) > ringRows)
      return VK_ERR_NOT_AVAILABLE;
    for (int32_t y = top; icc && y < bottom && icc->Status == 1; y++)
      ConvertIccRow(icc, table[static_cast<size_t>(y)], width, bpp, packed);
    next = bottom;
    const int32_t sent = output(user, table[static_cast<size_t>(top)], top, bottom - top);
    return sent == VK_SUCCESS ? 0 : sent;
  });
  const bool restartPassed = result == VK_ERR_JPEG_RESTART;
  result = EndStatus(c, result);
  // A run that ends with rows missing leaves them as the buffer held them:
  // only a whole buffer has them.
  if (result == 0 && next != height)
    result = VK_ERR_NOT_AVAILABLE;
  if (result == 0 && (c->Flags2 & 0x02)) {
    if (damage == 0)
      damage = c->FirstDamageStatus;
    if (damage == 0 && restartPassed)
      damage = VK_ERR_JPEG_RESTART;
    if (damage == 0 && c->DataEnded)
      damage = VK_ERR_FILE_READ;
  }
  if (passedOver)
    *passedOver = damage;
  return result == 0 ? VK_SUCCESS : result;
}

}  // namespace
}  // namespace cmpbuffer

namespace cmpbuffer {
namespace {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t kYuy2 = FourCc('Y', 'U', 'Y', '2');
constexpr uint32_t kUyvy = FourCc('U', 'Y', 'V', 'Y');
constexpr uint32_t kVgry = FourCc('V', 'G', 'R', 'Y');

enum SourceKind { kGrey8, kGrey12, kGrey16, kBgr24, kBgrx32, kYuy2Kind, kUyvyKind };

struct SaveRows {
  std::vector<const uint8_t*> table;  // image row -> source row
  SourceKind kind;
  int32_t width;
  void* lab = nullptr;  // colour fax: the rows become L, a, b bytes
};

// The CIELab converter of a colour-fax save, freed however the save ends.
struct LabConverter {
  void* handle = nullptr;
  ~LabConverter() {
    if (handle)
      TifComClrFree(handle);
  }
};

uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

int32_t SaveRowSource(void* context, int32_t index, uint8_t* row) {
  const SaveRows* s = static_cast<const SaveRows*>(context);
  if (index < 0 || static_cast<size_t>(index) >= s->table.size())
    return VK_ERR_BAD_POSITION;
  const uint8_t* p = s->table[static_cast<size_t>(index)];
  const int32_t w = s->width;
  switch (s->kind) {
  case kGrey8:
    memcpy(row, p, static_cast<size_t>(w));
    break;
  case kGrey16:
    memcpy(row, p, static_cast<size_t>(w) * 2);
    break;
  case kGrey12:
    // Two pixels in three bytes, as the decoder packs them.
    for (int32_t x = 0; x < w; x++) {
      const uint8_t* q = p + 3 * (x >> 1);
      const uint16_t v = (x & 1) ? static_cast<uint16_t>((q[1] >> 4) | (q[2] << 4))
                                 : static_cast<uint16_t>(q[0] | ((q[1] & 0x0F) << 8));
      memcpy(row + 2 * x, &v, 2);
    }
    break;
  case kBgr24:
  case kBgrx32: {
    const int32_t n = s->kind == kBgr24 ? 3 : 4;
    for (int32_t x = 0; x < w; x++)
      row[3 * x] = p[n * x + 2], row[3 * x + 1] = p[n * x + 1], row[3 * x + 2] = p[n * x];
    break;
  }
  case kYuy2Kind:
  case kUyvyKind: {
    // Packed 4:2:2, two pixels in four bytes; full-range YCbCr as JFIF has it.
    const bool yuy2 = s->kind == kYuy2Kind;
    for (int32_t x = 0; x < w; x++) {
      const uint8_t* q = p + 4 * (x >> 1);
      const int32_t Y = yuy2 ? q[(x & 1) * 2] : q[1 + (x & 1) * 2];
      const int32_t cb = (yuy2 ? q[1] : q[0]) - 128, cr = (yuy2 ? q[3] : q[2]) - 128;
      row[3 * x] = Clamp8(Y + ((91881 * cr + 32768) >> 16));
      row[3 * x + 1] = Clamp8(Y - ((22554 * cb + 46802 * cr - 32768) >> 16));
      row[3 * x + 2] = Clamp8(Y + ((116130 * cb + 32768) >> 16));
    }
    break;
  }
  }
  return s->lab ? CmpLabRow(s->lab, row, w) : 1;
}

// The first image's head: SOI, then an AVI1 segment in place of JFIF and
// the comment; its field sizes are patched once the image is complete.
void InsertAvi1(std::vector<uint8_t>& bytes, int32_t polarity, size_t* payload) {
  size_t after = 2;
  if (bytes.size() > 6 && bytes[2] == 0xFF && bytes[3] == 0xFE)
    after = 4 + ((static_cast<size_t>(bytes[4]) << 8) | bytes[5]);
  static const uint8_t head[4] = {0xFF, 0xE0, 0x00, 0x10};
  std::vector<uint8_t> seg(head, head + 4);
  const uint8_t body[14] = {'A', 'V', 'I', '1', static_cast<uint8_t>(polarity), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  seg.insert(seg.end(), body, body + 14);
  bytes.erase(bytes.begin() + 2, bytes.begin() + static_cast<std::ptrdiff_t>(after));
  bytes.insert(bytes.begin() + 2, seg.begin(), seg.end());
  *payload = 6;
}

// Drops the comment segment that follows SOI (a stream without APPn or
// COM segments; JFIF is not written for it either).
void DropHeadComment(std::vector<uint8_t>& bytes) {
  if (bytes.size() > 6 && bytes[2] == 0xFF && bytes[3] == 0xFE) {
    const size_t after = 4 + ((static_cast<size_t>(bytes[4]) << 8) | bytes[5]);
    if (after <= bytes.size())
      bytes.erase(bytes.begin() + 2, bytes.begin() + static_cast<std::ptrdiff_t>(after));
  }
}

// Frames without Huffman tables (Motion-JPEG's form): the DHT segments of a
// sequential Huffman stream go when they hold only the standard tables,
// which readers supply to such frames. Any other table (optimised,
// progressive or lossless streams) is needed to decode the data: -13.
int32_t DropStandardDht(std::vector<uint8_t>& bytes) {
  uint8_t standard[416];
  const int32_t standardSize = AnnexKHuffmanPayload(standard);
  std::vector<uint8_t> kept(bytes.begin(), bytes.begin() + 2);
  size_t at = 2;
  for (;;) {
    if (at + 4 > bytes.size() || bytes[at] != 0xFF)
      return VK_ERR_FORMAT;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xDA)
      break;
    const size_t length = (static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size())
      return VK_ERR_FORMAT;
    if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return VK_ERR_INVALID_PARAMETER;  // not a sequential Huffman frame
    if (marker == 0xC4) {
      for (size_t t = at + 4; t < at + 2 + length;) {
        // One table: class/id, 16 counts, the symbols; found in the standard
        // payload under the same class/id with the same bytes.
        if (t + 17 > at + 2 + length)
          return VK_ERR_FORMAT;
        size_t n = 17;
        for (int i = 1; i <= 16; i++)
          n += bytes[t + i];
        bool found = false;
        for (int32_t s = 0; s < standardSize && !found;) {
          int32_t m = 17;
          for (int i = 1; i <= 16; i++)
            m += standard[s + i];
          found = static_cast<size_t>(m) == n && t + n <= bytes.size() && memcmp(&bytes[t], standard + s, n) == 0;
          s += m;
        }
        if (!found)
          return VK_ERR_INVALID_PARAMETER;
        t += n;
      }
    } else {
      kept.insert(kept.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                  bytes.begin() + static_cast<ptrdiff_t>(at + 2 + length));
    }
    at += 2 + length;
  }
  kept.insert(kept.end(), bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
  bytes.swap(kept);
  return 0;
}

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

int32_t SaveBuffer(const uint8_t* pixels, const CmpBitmapInfoHeader* h, uint8_t* output, uint64_t* size,
                   int32_t quality, uint32_t flags, int32_t format, const uint8_t* rowSource, int32_t rowCount) {
  if (!pixels || !h || !output || !size)
    return VK_ERR_INVALID_PARAMETER;
  const uint32_t fourcc = h->biCompression;
  SourceKind kind;
  int32_t bpp;  // the depth the save parameters see
  int32_t sourceBits;
  if (fourcc == kYuy2 || fourcc == kUyvy) {
    kind = fourcc == kYuy2 ? kYuy2Kind : kUyvyKind, bpp = 24, sourceBits = 16;
  } else if (fourcc == kVgry) {
    kind = kGrey8, bpp = 8, sourceBits = 8;
  } else {
    switch (h->biBitCount) {
    case 8: kind = kGrey8; break;
    case 12: kind = kGrey12; break;
    case 16: kind = kGrey16; break;
    case 24: kind = kBgr24; break;
    case 32: kind = kBgrx32; break;
    default: return VK_ERR_UNSUPPORTED_DEPTH;
    }
    bpp = h->biBitCount == 32 ? 24 : h->biBitCount;
    sourceBits = h->biBitCount;
  }
  if (bpp == 16 && quality != 0)
    return VK_ERR_CODEC_QUALITY;
  if ((format == 98 || format == 101) && bpp != 8 && bpp != 24)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (h->biWidth < 1 || h->biHeight == 0 || h->biHeight == INT32_MIN)
    return VK_ERR_INVALID_PARAMETER;
  const bool yuvOrGrey = kind == kYuy2Kind || kind == kUyvyKind || fourcc == kVgry;
  const int32_t height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  const bool bottomUp = yuvOrGrey ? h->biHeight <= 0 : h->biHeight > 0;
  if (h->biWidth > 65535 || height > 65535)
    return VK_ERR_BAD_POSITION;
  const bool cmp = format == 5 || format == 20;
  const bool lab = format >= 171 && format <= 173;
  const bool jpeg = cmp || lab || format == 10 || format == 21 || format == 23 || format == 182;
  // Colour fax takes colour sources only.
  if (lab && (bpp != 24 && bpp != 32))
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (cmp && (bpp != 8 && bpp != 24))
    return VK_ERR_UNSUPPORTED_DEPTH;
  // Two-field CMP streams, and CMP streams without their tables (the frame
  // form, flag 0x20000, states none anyway), are not written.
  if (cmp && (flags & 0x50000))
    return VK_ERR_NOT_AVAILABLE;
  // The CMP frame form: coded with the tables derived from the quality
  // factor and Annex K.3's Huffman tables, which it does not state.
  const bool cmpFrame = cmp && (flags & 0x20000);
  if (!jpeg) {
    // Exif and CMYK streams are not written yet.
    if (format == 165 || format == 98 || format == 101 || (format >= 391 && format <= 393))
      return VK_ERR_NOT_AVAILABLE;
    return VK_ERR_CODEC_38;
  }
  if ((format == 21 || format == 23) && bpp == 12)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (format == 182 && bpp != 24)
    return VK_ERR_UNSUPPORTED_DEPTH;
  int32_t q = quality, pixelType = 0, presetFields = 0;
  // A CMP file (not a frame) of 9 rows or more takes the two fields its
  // quality asks for, as the file save does: one stream of the even rows.
  int32_t status = CmpCheckSaveParams(format, bpp, &q, &pixelType, cmp && !cmpFrame && height >= 9 ? &presetFields : nullptr);
  if (status != 0)
    return status;
  const bool lossless = q == 0;
  const bool twoFields = (flags & 0x10000) && height >= 9;
  const bool avi1 = !cmp && (twoFields || (flags & 0x20000));
  const uint8_t* base = rowSource ? rowSource : pixels;
  if (rowSource && rowCount < height)
    return VK_ERR_INVALID_PARAMETER;
  const size_t rowBytes = (static_cast<size_t>(h->biWidth) * sourceBits + 7) / 8;

  EncodeRequest rq;
  rq.Width = h->biWidth;
  rq.PixelType = pixelType;
  rq.Quality = q;
  rq.Optimise = (flags & 0x800000) != 0 && !cmpFrame;
  int32_t derived[2][64];
  if (cmpFrame) {
    if ((status = CmpDerivedQuantTables(q, derived)) != 0)
      return status;
    rq.Quant = derived;
  }
  const bool bare = (flags & 0x2000) != 0;  // no APPn segments
  const bool noTables = (flags & 0x40000) != 0;  // no DHT segments
  rq.Jfif = format != 182 && !avi1 && !bare && !cmp;
  rq.RgbIds = format == 182;
  rq.Precision = bpp == 12 && !lossless ? 12 : 8;
  auto density = [](int32_t perMetre) { return perMetre > 0 ? static_cast<int32_t>((static_cast<int64_t>(perMetre) * 254 + 5000) / 10000) : 0; };
  rq.XDensity = density(h->biXPelsPerMeter);
  rq.YDensity = density(h->biYPelsPerMeter);
  rq.Source = SaveRowSource;
  rq.G3Fax = lab;
  LabConverter converter;
  if (lab && (status = CmpOpenLabEncodeConverter(&converter.handle)) != 0)
    return status;

  std::vector<uint8_t> all;
  const int32_t images = twoFields ? 2 : 1;
  for (int32_t field = 0; field < images; field++) {
    SaveRows rows;
    rows.kind = kind;
    rows.width = h->biWidth;
    rows.lab = converter.handle;
    const int32_t first = twoFields ? field : 0, step = twoFields || presetFields ? 2 : 1;
    for (int32_t y = first; y < height; y += step) {
      const int32_t stored = bottomUp ? height - 1 - y : y;
      rows.table.push_back(base + static_cast<size_t>(stored) * rowBytes);
    }
    rq.Height = static_cast<int32_t>(rows.table.size());
    rq.Context = &rows;
    std::vector<uint8_t> bytes;
    status = lossless ? EncodeLosslessJpeg(rq, bytes) : EncodeBaselineJpeg(rq, bytes);
    if (status != 0)
      return status;
    if (bare && !avi1)
      DropHeadComment(bytes);
    if (noTables && (status = DropStandardDht(bytes)) != 0)
      return status;
    if (cmp) {
      CmpWriteParams wp;
      wp.PixelType = pixelType;
      wp.Width = h->biWidth;
      wp.Height = height;
      wp.TwoFields = presetFields != 0;
      wp.Quality = q;
      wp.XResolution = rq.XDensity;
      wp.YResolution = rq.YDensity;
      std::vector<uint8_t> plain;
      plain.swap(bytes);
      if ((status = cmpFrame ? CmpWrapJpegFrame(plain, wp, bytes) : CmpWrapJpeg(plain, wp, bytes)) != 0)
        return status;
    }
    if (avi1) {
      size_t payload = 0;
      InsertAvi1(bytes, twoFields ? field + 1 : 0, &payload);
      const uint32_t dataLength = static_cast<uint32_t>(bytes.size());
      bytes.resize((bytes.size() + 7) & ~size_t{7}, 0xFF);
      PutBe32(&bytes[payload + 10], dataLength);
      PutBe32(&bytes[payload + 6], static_cast<uint32_t>(bytes.size()));
    }
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  // The room is checked before a byte lands in the caller's buffer.
  if (all.size() > *size)
    return VK_ERR_FILE_WRITE;
  memcpy(output, all.data(), all.size());
  *size = all.size();
  return VK_SUCCESS;
}

}  // namespace
}  // namespace cmpbuffer

extern "C" {

VK_EXPORT int fltLoadBuffer(const uint8_t* stream, int64_t streamSize, uint8_t* pixels, int32_t format, int32_t width,
                            int32_t height, int32_t bitsPerPixel, const CmpFrameDescriptor* frame, uint32_t flags) {
  try {
    return cmpbuffer::LoadBuffer(stream, streamSize, pixels, format, width, height, bitsPerPixel, frame, flags);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoadBufferBands(const uint8_t* stream, int64_t streamSize, int32_t width, int32_t height,
                                 int32_t bitsPerPixel, uint32_t flags, CmpBandOutput output, void* user,
                                 int32_t* passedOver) {
  try {
    return cmpbuffer::LoadBufferBands(stream, streamSize, width, height, bitsPerPixel, flags, output, user,
                                      passedOver);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltSaveBuffer(const uint8_t* pixels, const CmpBitmapInfoHeader* header, uint8_t* output,
                            uint64_t* size, int32_t quality, uint32_t flags, int32_t format, const uint8_t* rowSource,
                            int32_t rowCount) {
  try {
    return cmpbuffer::SaveBuffer(pixels, header, output, size, quality, flags, format, rowSource, rowCount);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
