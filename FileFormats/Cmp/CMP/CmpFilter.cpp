// Exports of libvfcmp: the stream probe, fltInfoCMP and fltLoadCMP over the
// sequential decode run, and the forwarders fltInfo and fltLoad.
#include "CMP/CmpFilter.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "CMP/CmpHeader.h"
#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUCMYK.h"
#include "TifCom/TifComIfd.h"
#include "vkbitmap.h"
#include "vkexport.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kDefaultReadBuffer = 1024;
// A frame may claim at most this many pixels per byte of its stream: more
// cannot come from real entropy-coded data, and the page is not allocated.
constexpr int64_t kMaxPixelsPerByte = 4096;

struct CmpReader {
  VKRHANDLE file = VK_INVALID_RHANDLE;
  int64_t base = 0;    // file offset of the stream's first byte
  int64_t length = 0;  // bytes of the stream
  int64_t next = 0;    // stream position of the next sequential read
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  int64_t scrambleStart = -1;  // stream position where a CMP file's scrambled data begin
  // A TIFF page's JPEG stream, read from here instead of the file.
  std::vector<uint8_t> memory;
  TifComJpegPageInfo tiffPage;
  bool fromTiff = false;
};

int32_t CmpReadCallback(DctCodec* c, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  CmpReader* in = static_cast<CmpReader*>(c->CallbackData);
  int64_t at = position < 0 ? in->next : position;
  if (at > in->length)
    at = in->length;
  if (!in->fromTiff && (at != in->next || position >= 0)) {
    if (V_RedirectedSeek(in->file, in->base + at, 0) != in->base + at)
      return VK_ERR_FILE_READ;
  }
  int64_t n = *size < in->capacity ? *size : in->capacity;
  if (n > in->length - at)
    n = in->length - at;
  if (in->fromTiff) {
    memcpy(in->buffer, in->memory.data() + at, static_cast<size_t>(n));
    *buffer = in->buffer;
    *size = static_cast<uint32_t>(n);
    in->next = at + n;
    if (in->next >= in->length)
      *endFlag = 1;
    return 0;
  }
  int32_t got = n > 0 ? V_RedirectedRead(in->file, in->buffer, static_cast<int32_t>(n)) : 0;
  if (got < 0 || got != n)
    return VK_ERR_FILE_READ;
  // The reader's own buffer is descrambled, never the caller's stream.
  CmpScrambleRange(in->buffer, static_cast<size_t>(got), at, in->scrambleStart);
  *buffer = in->buffer;
  *size = static_cast<uint32_t>(got);
  in->next = at + got;
  if (in->next >= in->length)
    *endFlag = 1;
  return 0;
}

// The container from the first two bytes: "VO"/"Vo" CMP, "VC" CMP frame
// form, "II"/"MM" JPEG in TIFF, anything else JPEG.
int32_t CmpProbeStream(CmpReader* in, DctCodec* c, uint32_t readBufferSize) {
  in->capacity = readBufferSize ? readBufferSize : kDefaultReadBuffer;
  in->buffer = static_cast<uint8_t*>(V_LocalAlloc(in->capacity, 1, __LINE__, __FILE__));
  if (!in->buffer)
    return VK_ERR_NO_MEMORY;
  uint8_t head[2];
  if (V_RedirectedSeek(in->file, in->base, 0) != in->base || in->length < 2 ||
      V_RedirectedRead(in->file, head, 2) != 2)
    return VK_ERR_FILE_READ;
  if (V_RedirectedSeek(in->file, in->base, 0) != in->base)
    return VK_ERR_FILE_READ;
  in->next = 0;
  c->CallbackData = in;
  c->ReadCallback = CmpReadCallback;
  c->StartInput();
  if (head[0] == 'V' && (head[1] == 'O' || head[1] == 'o'))
    c->Container = 0;
  else if (head[0] == 'V' && head[1] == 'C')
    c->Container = 0, c->Flags |= 0x20000000u;
  else if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))
    c->Container = 2;
  else
    c->Container = 1;
  return 0;
}

void CmpFreeReadBuffers(CmpReader* in) {
  V_LocalFree(in->buffer, __LINE__, __FILE__);
  in->buffer = nullptr;
}

void ApplyLoadOptions(DctCodec* c, const FilterLoadOptions* o) {
  if (!o || o->uStructSize < sizeof(FilterLoadOptions))
    return;
  const uint32_t f = o->CodecFlags;
  if (f & 0x800)
    c->Flags |= kDctFlagG3Fax, c->LabIlluminant = 8;
  if (f & 0x2000)
    c->Flags2 |= 0x08;
  if (f & 0x1000)
    c->Flags |= 0x40000000u;
  if (f & 0x4000)
    c->Flags |= kDctFlagRgb;
  if (f & 0x10000)
    c->Flags2 |= 0x02;
  if (f & 0x4000000)
    c->Flags3 |= 0x01;
  if (f & 0x400000)
    c->Flags2 &= static_cast<uint8_t>(~0x10);
  c->ScanCount = o->ProgressivePasses;
  if (f & 0x8000) {
    c->Region[0] = o->RoiLeft, c->Region[1] = o->RoiTop, c->Region[2] = o->RoiSize;
  } else {
    c->Region[0] = -1;
  }
}

// A JPEG-in-TIFF page: the file read whole, the page's stream made of its
// tables and strips, and that stream read as a JPEG file. RGB pages carry
// their samples untransformed, separated ones their ink.
int32_t OpenTiffPage(CmpReader* in, DctCodec* c, const FilterLoadOptions* options) {
  const int32_t page = options && options->uStructSize >= sizeof(FilterLoadOptions) && options->PageNumber > 0
                           ? options->PageNumber
                           : 1;
  // The file is held whole while its page is made a stream.
  if (in->length > (int64_t{1} << 30))
    return VK_ERR_MEMORY_LIMIT;
  std::vector<uint8_t> file(static_cast<size_t>(in->length));
  if (V_RedirectedSeek(in->file, in->base, 0) != in->base)
    return VK_ERR_FILE_READ;
  for (int64_t done = 0; done < in->length;) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(in->length - done, 1 << 30));
    if (V_RedirectedRead(in->file, file.data() + done, want) != want)
      return VK_ERR_FILE_READ;
    done += want;
  }
  int32_t status = TifComJpegOfPage(file.data(), file.size(), page, &in->memory, &in->tiffPage);
  if (status == VK_ERR_TAG_ABSENT)
    return VK_ERR_PAGE_RANGE;
  if (status != VK_SUCCESS)
    return status;
  in->fromTiff = true;
  in->length = static_cast<int64_t>(in->memory.size());
  in->next = 0;
  c->StartInput();
  c->Container = 1;
  if ((status = JpegReadHeaders(c, 1)) != 0)
    return status;
  if (in->tiffPage.photometric == 2)
    c->Flags |= kDctFlagRgb;
  // A separated page's Adobe stream holds the ink itself, not inverted.
  if (in->tiffPage.photometric == 5 && (c->Flags & kDctFlagAdobe))
    c->Flags |= kDctFlagInTiff;
  return 0;
}

// Only the JPEG containers are read here: the CMP header comes with its own
// reader, a TIFF page is made a JPEG stream first.
int32_t CmpOpenStream(CmpReader* in, DctCodec* c, uint32_t readBufferSize, const FilterLoadOptions* options) {
  int32_t status = CmpProbeStream(in, c, readBufferSize);
  if (status != 0)
    return status;
  ApplyLoadOptions(c, options);
  // Sequential frames whose components come in scans of their own are
  // decoded through the coefficient store.
  c->AllowMultiScan = 1;
  if (c->Container == 0 && !(c->Flags & 0x20000000u)) {
    // The CMP header is read straight from the file: the codec's window
    // must see the data region only once it is descrambled.
    uint8_t head[kCmpNewFormBytes + 3];
    const int32_t want = in->length < static_cast<int64_t>(sizeof head) ? static_cast<int32_t>(in->length)
                                                                       : static_cast<int32_t>(sizeof head);
    if (V_RedirectedSeek(in->file, in->base, 0) != in->base || V_RedirectedRead(in->file, head, want) != want)
      return VK_ERR_FILE_READ;
    CmpHeaderInfo header;
    if ((status = CmpParseHeader(head, static_cast<size_t>(want), &header)) != 0)
      return status;
    if (header.DataStart >= in->length)
      return VK_ERR_FILE_READ;
    in->scrambleStart = header.DataStart;
    // The codec's window starts where the probe left it.
    if (V_RedirectedSeek(in->file, in->base, 0) != in->base)
      return VK_ERR_FILE_READ;
    in->next = 0;
    if ((status = CmpReadHeader(c, header)) != 0)
      return status;
  } else if (c->Container == 2) {
    if ((status = OpenTiffPage(in, c, options)) != 0)
      return status;
  } else if (c->Container != 1) {
    return VK_ERR_FORMAT;
  } else {
    status = JpegReadHeaders(c, 1);
  }
  if (status != 0)
    return status;
  // Four components with an Adobe transform are YCCK, else CMYK.
  c->SelectFourComponentMode();
  if (c->ImageWidth == 0 || c->ImageHeight == 0 || c->ComponentsInFrame == 0 || c->BitsPerPixel == 0)
    return VK_ERR_FORMAT;
  // The pixels a header claims must be within reach of its coded bytes.
  int64_t coded = in->length - c->IoPosition();
  if (coded < 1)
    coded = 1;
  if (static_cast<int64_t>(c->ImageWidth) * c->FrameHeight > coded * kMaxPixelsPerByte ||
      static_cast<int64_t>(c->ImageWidth) * c->ImageHeight > coded * kMaxPixelsPerByte)
    return VK_ERR_FORMAT;
  return 0;
}

int32_t Resolution(int32_t units, int32_t value, uint32_t* infoFlags) {
  if (units == 2)
    return (value * 254 + 50) / 100;
  if (units == 0) {
    if (infoFlags)
      *infoFlags |= 0x20000;
    return value > 9 ? value : value * 150;
  }
  return value;
}

int32_t FormatId(const DctCodec* c) {
  if (c->Container == 0)
    return 5;
  const int32_t h = c->HSampling[0], v = c->VSampling[0];
  auto trio = [h, v](int32_t first) { return h != 2 ? first : v == 2 ? first + 1 : first + 2; };
  if (c->Flags & kDctFlagExif)
    return h * v == 4 ? 101 : 98;
  if (c->Flags2 & 0xC0)
    return trio(391);  // CMYK, or YCCK (CMYK with a colour transform)
  if (c->Flags & kDctFlagG3Fax)
    return trio(171);
  if (c->Flags & kDctFlagRgb)
    return 182;
  if (h != 2)
    return 10;
  return v == 2 ? 21 : 23;
}

void CmpFillFileInfo(const DctCodec* c, FilterFileInfo* info, const FilterLoadOptions* options) {
  info->Format = FormatId(c);
  info->PageNumber = 1;
  info->TotalPages = 1;
  info->Width = static_cast<int32_t>(c->ImageWidth);
  info->Height = c->FrameHeight;
  info->BitsPerPixel = c->ComponentsInFrame == 1 ? c->BitsPerPixel : 24;
  info->SizeDisk = static_cast<uint64_t>(info->Height) *
                   ((static_cast<uint64_t>(info->Width) * info->BitsPerPixel + 7) / 8);
  const char* name = c->Container == 0 ? "CMP" : "JPEG";
  if (c->Flags & kDctFlagLossless)
    name = "Lossless JPEG", info->Flags |= 0x400;
  else if (c->Flags & kDctFlagProgressive)
    name = c->Container == 0 ? name : "Progressive JPEG", info->Flags |= 0x2;
  memset(info->Compression, 0, sizeof(info->Compression));
  strncpy(info->Compression, name, 16);
  if (c->Flags & kDctFlagThumbnail)
    info->Flags |= 0x4;
  info->XResolution = Resolution(c->DensityUnits, c->XDensity, &info->Flags);
  info->YResolution = Resolution(c->DensityUnits, c->YDensity, &info->Flags);
  const bool ignoreOrientation =
      options && options->uStructSize >= sizeof(FilterLoadOptions) && (options->CodecFlags & 0x200000);
  info->ViewPerspective = ignoreOrientation || c->Orientation < 1 ? 1 : c->Orientation;
  info->Order = c->BitsPerPixel > 8 ? 2 : (c->Flags & 0x4000) ? 0 : 1;
  info->ColorSpace = (c->Flags & kDctFlagRgb) ? 0 : (c->Flags & kDctFlagG3Fax) ? 3 : c->ComponentsInFrame == 4 ? 2 : 1;
}

int32_t OpenRedirected(CmpReader* in, const char* path, uint64_t offset) {
  in->file = V_RedirectedOpenA(path, 0x8000, 0x100);
  if (in->file == VK_INVALID_RHANDLE)
    return VK_ERR_FILE_NOT_OPENED;
  int64_t end = V_RedirectedSeek(in->file, 0, 2);
  if (end < 0 || static_cast<uint64_t>(end) < offset)
    return VK_ERR_FILE_READ;
  in->base = static_cast<int64_t>(offset);
  in->length = end - in->base;
  return 0;
}

struct Delivery {
  FilterLoadRecord* record;
  uint32_t rowBytes;
};

// The part of the frame a load delivers, in image rows and columns.
struct Window {
  int32_t left, top, width, height;
};

// The band's rows inside the window to the host's row callback, one call
// for the band; rows are numbered from the window's top.
int32_t CmpDeliverRows(FilterLoadRecord* r, const Window& w, uint8_t* rows, int32_t first, int32_t count,
                       int32_t stride, int32_t bpp, uint32_t rowBytes, uint8_t* packed, void* icc_) {
  int32_t from = first > w.top ? first : w.top;
  int32_t to = first + count < w.top + w.height ? first + count : w.top + w.height;
  if (from >= to)
    return 1;
  uint32_t flags = 3;
  if (from == w.top)
    flags |= 4;
  const bool last = to == w.top + w.height;
  if (last)
    flags |= 8;
  const size_t skip = static_cast<size_t>(w.left) * bpp / 8;
  uint8_t* out = rows + static_cast<size_t>(from - first) * stride;
  if (skip != 0 || static_cast<uint32_t>(stride) != rowBytes) {
    for (int32_t y = from; y < to; y++)
      memcpy(packed + static_cast<size_t>(y - from) * rowBytes, rows + static_cast<size_t>(y - first) * stride + skip,
             rowBytes);
    out = packed;
  }
  if (IccTransform* icc = static_cast<IccTransform*>(icc_)) {
    if (bpp == 24) {
      for (int32_t y = 0; y < to - from; y++)
        ApplyIccTransform(icc, out + static_cast<size_t>(y) * (out == packed ? rowBytes : stride), w.width, 3);
    } else if (icc->Status == 1) {
      icc->Status = VK_ERR_UNSUPPORTED_DEPTH;  // once; the rows go as decoded
    }
  }
  int status = r->Callback(r->FileInfo, r->Bitmap, out, flags, from - w.top, to - from, r->UserData);
  if (status != 1)
    return status;
  return last ? 2 : 1;
}

// Two-field images: field row k is frame row 2k, the row between two field
// rows their byte-wise average, the last field row repeated below itself
// when the frame has a row there. Frame rows go one a call, clipped to the
// window (in frame rows).
struct FieldDelivery {
  FilterLoadRecord* record;
  Window frame;             // the rows and columns delivered
  int32_t frameRows = 0;    // rows of the whole frame
  uint32_t rowBytes = 0;
  std::vector<uint8_t> previous, current, between;
  int32_t previousRow = -1;  // the field row kept from the last band

  int32_t Emit(int32_t y, const uint8_t* row) {
    if (y < frame.top || y >= frame.top + frame.height)
      return 1;
    uint32_t flags = 3;
    if (y == frame.top)
      flags |= 4;
    const bool last = y == frame.top + frame.height - 1;
    if (last)
      flags |= 8;
    int status = record->Callback(record->FileInfo, record->Bitmap, const_cast<uint8_t*>(row), flags, y - frame.top,
                                  1, record->UserData);
    if (status != 1)
      return status;
    return last ? 2 : 1;
  }

  // One band of decoded field rows [first, first + count).
  int32_t Band(uint8_t** table, int32_t first, int32_t count, int32_t fieldEnd, int32_t bpp, void* icc_) {
    IccTransform* icc = static_cast<IccTransform*>(icc_);
    const size_t skip = static_cast<size_t>(frame.left) * bpp / 8;
    // A progressive pass starts the frame again.
    if (first <= previousRow)
      previousRow = -1;
    for (int32_t k = first; k < first + count; k++) {
      memcpy(current.data(), table[k] + skip, rowBytes);
      if (icc && bpp == 24)
        ApplyIccTransform(icc, current.data(), frame.width, 3);
      else if (icc && icc->Status == 1)
        icc->Status = VK_ERR_UNSUPPORTED_DEPTH;
      int32_t status;
      if (previousRow == k - 1 && k > 0) {
        for (uint32_t i = 0; i < rowBytes; i++)
          between[i] = static_cast<uint8_t>((previous[i] + current[i]) >> 1);
        if ((status = Emit(2 * k - 1, between.data())) != 1)
          return status;
      }
      if ((status = Emit(2 * k, current.data())) != 1)
        return status;
      // The last decoded field row stands in for the one below it.
      if (k == fieldEnd - 1 && 2 * k + 1 < frameRows && (status = Emit(2 * k + 1, current.data())) != 1)
        return status;
      previous.swap(current);
      previousRow = k;
    }
    return 1;
  }
};

int32_t LoadPage(FilterLoadRecord* r, DctCodec* c, CmpReader* in) {
  BITMAPHANDLE* bitmap = r->Bitmap;
  if (!bitmap || !r->Callback)
    return VK_ERR_INVALID_PARAMETER;
  uint64_t offset = r->StreamOffsetFlag && r->StreamOffset > 0 ? r->StreamOffset : 0;
  int32_t status = OpenRedirected(in, r->FileName, offset);
  if (status != 0)
    return status;
  // Embedded profiles are collected unless the options ask for no ICC
  // handling; they cannot be larger than the stream.
  const FilterLoadOptions* o = r->Options && r->Options->uStructSize >= sizeof(FilterLoadOptions) ? r->Options : nullptr;
  if (!o || (!(o->CodecFlags & 0x400000) && !(o->CodecFlags2 & 0x20))) {
    c->IccChunkCallback = CmpCollectIccChunk;
    c->IccProfileLimit = in->length;
  }
  status = CmpOpenStream(in, c, static_cast<uint32_t>(r->ReadBufferSize), r->Options);
  if (status != 0)
    return status;
  // The bitmap's depth picks the pixel code: the stream's depth for one
  // component (16 bits for 12-bit grey), 24 for colour.
  // Lossless grey of up to 8 bits goes into 8- or 16-bit rows, wider
  // samples into 16-bit rows.
  int32_t pixelCode;
  const int32_t bpp = bitmap->BitsPerPixel;
  const bool lossless = (c->Flags & kDctFlagLossless) != 0;
  if (c->ComponentsInFrame == 1 && bpp == 16 && (c->BitsPerPixel == 12 || lossless))
    pixelCode = 2;
  else if (c->ComponentsInFrame == 1 && bpp == 8 && (c->BitsPerPixel == 8 || (lossless && c->SamplePrecision <= 8)))
    pixelCode = 1;
  else if (c->ComponentsInFrame != 1 && bpp == 24)
    pixelCode = 3;
  else
    return VK_ERR_UNSUPPORTED_DEPTH;
  // A region request takes a bitmap of the region's size; the region must
  // lie inside the frame. Two-field images are delivered as whole frames
  // (a bitmap of the field's height takes the field rows as they are).
  const bool fields = c->TwoFields && c->FrameHeight != static_cast<int32_t>(c->ImageHeight) &&
                      (r->RegionFlag || bitmap->Height == c->FrameHeight);
  const int32_t rowsOfFrame = fields ? c->FrameHeight : static_cast<int32_t>(c->ImageHeight);
  Window w = {0, 0, static_cast<int32_t>(c->ImageWidth), rowsOfFrame};
  if (r->RegionFlag) {
    // The region is given as the picture is viewed (its orientation), and
    // loads the stored rows and columns that show it.
    const int32_t view = c->Orientation >= 2 && c->Orientation <= 8 && !(o && (o->CodecFlags & 0x200000))
                             ? c->Orientation : 1;
    const bool turned = view >= 5;
    const int64_t viewWidth = turned ? rowsOfFrame : c->ImageWidth;
    const int64_t viewHeight = turned ? c->ImageWidth : rowsOfFrame;
    const int64_t right = static_cast<int64_t>(r->RegionLeft) + r->RegionWidth;
    const int64_t bottom = static_cast<int64_t>(r->RegionTop) + r->RegionHeight;
    if (r->RegionLeft < 0 || r->RegionTop < 0 || r->RegionWidth < 1 || r->RegionHeight < 1 || right > viewWidth ||
        bottom > viewHeight)
      return VK_ERR_CODEC_SIZE;
    VK_RECT rect = {r->RegionLeft, r->RegionTop, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    if (view != 1) {
      BITMAPHANDLE stored;
      if (V_InitBitmap(&stored, sizeof(stored), static_cast<int32_t>(c->ImageWidth), rowsOfFrame, bpp) !=
          VK_SUCCESS)
        return VK_ERR_CODEC_SIZE;
      stored.ViewPerspective = view;
      status = V_RectToBitmap(&stored, &rect);
      V_FreeBitmap(&stored);
      if (status != VK_SUCCESS)
        return VK_ERR_CODEC_SIZE;
    }
    w = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    if (bitmap->Width != w.width || bitmap->Height != w.height)
      return VK_ERR_CODEC_SIZE;
  } else if (bitmap->Width != static_cast<int32_t>(c->ImageWidth) ||
             (bitmap->Height != static_cast<int32_t>(c->ImageHeight) && bitmap->Height != c->FrameHeight)) {
    return VK_ERR_CODEC_SIZE;
  }
  c->OutputPixelCode = pixelCode;
  // Only the region's MCUs are transformed and converted; a two-field
  // region takes the field rows around it.
  int32_t top = w.top, bottom = w.top + w.height;
  if (fields) {
    top = w.top / 2 - 1 < 0 ? 0 : w.top / 2 - 1;
    bottom = (bottom + 1) / 2 + 1 < static_cast<int32_t>(c->ImageHeight) ? (bottom + 1) / 2 + 1
                                                                           : static_cast<int32_t>(c->ImageHeight);
  }
  c->Region[0] = w.left, c->Region[1] = top, c->Region[2] = w.left + w.width, c->Region[3] = bottom;
  if ((status = c->PrepareDecode()) != 0)
    return status;
  // A profile that could not be used is recorded; the page still loads.
  if (c->IccOpenStatus < 0 && r->LoadStatus == 1)
    r->LoadStatus = c->IccOpenStatus;
  const uint32_t rowBytes = (static_cast<uint32_t>(bitmap->Width) * bpp + 7) / 8;
  const uint32_t frameRowBytes = (c->ImageWidth * static_cast<uint32_t>(bpp) + 7) / 8;
  const int32_t bandRows = c->McuHeightPx;
  // The band's rows, then the packed rows of a region; the row table maps
  // every image row onto the band's rows in turn.
  const size_t bandBytes = static_cast<size_t>(frameRowBytes) * bandRows;
  uint8_t* band = static_cast<uint8_t*>(
      V_LocalAlloc(bandBytes + static_cast<size_t>(rowBytes) * bandRows, 1, __LINE__, __FILE__));
  uint8_t** table = static_cast<uint8_t**>(V_LocalAlloc(c->ImageHeight, sizeof(uint8_t*), __LINE__, __FILE__));
  if (!band || !table) {
    V_LocalFree(band, __LINE__, __FILE__);
    V_LocalFree(table, __LINE__, __FILE__);
    return VK_ERR_NO_MEMORY;
  }
  uint8_t* packed = band + bandBytes;
  for (uint32_t y = 0; y < c->ImageHeight; y++)
    table[y] = band + static_cast<size_t>(y % bandRows) * frameRowBytes;
  if (bpp == 8 && !(r->CodecLoadFlags & 0x800000))
    V_CreateBitmapGrayPalette(bitmap);
  if (!(r->CodecLoadFlags & 0x800000) && c->DensityUnits != 0) {
    bitmap->XResolution = Resolution(c->DensityUnits, c->XDensity, nullptr);
    bitmap->YResolution = Resolution(c->DensityUnits, c->YDensity, nullptr);
  }
  FieldDelivery interlaced;
  if (fields) {
    interlaced.record = r;
    interlaced.frame = w;
    interlaced.frameRows = c->FrameHeight;
    interlaced.rowBytes = rowBytes;
    interlaced.previous.resize(rowBytes);
    interlaced.current.resize(rowBytes);
    interlaced.between.resize(rowBytes);
  }
  const Window fieldWindow = {w.left, top, w.width, bottom - top};
  int32_t result = 1;
  for (;;) {
    int32_t done[4];
    int32_t read = c->ReadRows(table, done, 0);
    if (read < 0) {
      result = read;
      break;
    }
    if (done[0] > done[2])
      break;  // the image is finished
    int32_t delivered;
    if (fields) {
      const int32_t from = done[1] > top ? done[1] : top, to = done[3] < bottom ? done[3] : bottom;
      delivered = from < to ? interlaced.Band(table, from, to - from, bottom, bpp, c->IccTransform) : 1;
    } else {
      delivered = CmpDeliverRows(r, fieldWindow, table[done[1]], done[1], done[3] - done[1],
                                 static_cast<int32_t>(frameRowBytes), bpp, rowBytes, packed, c->IccTransform);
    }
    if (delivered != 1 && delivered != 2) {
      result = delivered;
      break;
    }
    // A progressive decode may deliver the page more than once.
    if (delivered == 2 && DecodeLastPass(c))
      break;
  }
  V_LocalFree(table, __LINE__, __FILE__);
  V_LocalFree(band, __LINE__, __FILE__);
  // A stream that ends before its last row is damaged, and the call says so
  // (tolerant decoding excepted).
  if (result == 1 && c->DataEnded && !(c->Flags2 & 0x02))
    result = VK_ERR_FILE_READ;
  if (result < 0 && r->LoadStatus == 1)
    r->LoadStatus = result;
  // A tolerant load keeps the first damage it painted over.
  if (result == 1 && c->FirstDamageStatus != 0 && r->LoadStatus == 1)
    r->LoadStatus = c->FirstDamageStatus;
  if (result == 1 && c->DataEnded && r->LoadStatus == 1)
    r->LoadStatus = VK_ERR_FILE_READ;
  if (const IccTransform* icc = static_cast<const IccTransform*>(c->IccTransform))
    if (icc->Status != 1 && icc->Status != 2 && r->LoadStatus == 1)
      r->LoadStatus = icc->Status;
  return result;
}

}  // namespace

int32_t CmpInfo(FilterInfoRecord* record) {
  if (!record || !record->FileInfo)
    return VK_ERR_INVALID_PARAMETER;
  DctCodec* c = DctCodecCreate();
  if (!c)
    return VK_ERR_NO_MEMORY;
  c->SetDefaults(0);
  CmpReader in;
  in.file = static_cast<VKRHANDLE>(record->File);
  int32_t status = VK_ERR_FILE_READ;
  int64_t end = in.file == VK_INVALID_RHANDLE ? -1 : V_RedirectedSeek(in.file, 0, 2);
  if (end >= 0) {
    in.length = end;
    status = CmpOpenStream(&in, c, kDefaultReadBuffer, record->Options);
    if (status == 0) {
      CmpFillFileInfo(c, record->FileInfo, record->Options);
      if (in.fromTiff) {
        // The JPEG ids' TIFF counterparts: 10, 21, 23 -> 11, 22, 24.
        FilterFileInfo* info = record->FileInfo;
        const int32_t id = info->Format;
        info->Format = id == 10 ? 11 : id == 21 ? 22 : id == 23 ? 24 : id >= 391 && id <= 393 ? id + 3 : id;
        const FilterLoadOptions* o = record->Options;
        info->PageNumber = o && o->uStructSize >= sizeof(FilterLoadOptions) && o->PageNumber > 0 ? o->PageNumber : 1;
        info->TotalPages = in.tiffPage.pages;
      }
      status = 1;
    }
  }
  CmpFreeReadBuffers(&in);
  c->Close();
  DctCodecDelete(c);
  return status;
}

int32_t CmpLoad(FilterLoadRecord* record) {
  if (!record)
    return VK_ERR_INVALID_PARAMETER;
  if (!record->FileName)
    return VK_ERR_FILE_NOT_OPENED;
  DctCodec* c = DctCodecCreate();
  if (!c)
    return VK_ERR_NO_MEMORY;
  c->SetDefaults(0);
  CmpReader in;
  int32_t status = LoadPage(record, c, &in);
  FinishDecode(c);
  CmpFreeReadBuffers(&in);
  if (in.file != VK_INVALID_RHANDLE)
    V_RedirectedClose(in.file);
  c->Close();
  DctCodecDelete(c);
  return status == 0 ? 1 : status;
}

extern "C" {

VK_EXPORT int fltInfoCMP(FilterInfoRecord* record) {
  try {
    return CmpInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoadCMP(FilterLoadRecord* record) {
  try {
    return CmpLoad(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The family name for other libraries; it grants every request. The
// plug-in's own code reaches the kernel's function (KernelManageMemory).
VK_EXPORT int V_ManageMemory(int request, intptr_t size, intptr_t reserved) {
  (void)request;
  (void)size;
  (void)reserved;
  return 1;
}

}  // extern "C"
