// fltLoadCMYKArrayCMP and fltSaveCMYKArrayCMP: four-component JPEG images
// to and from four 8-bit plane bitmaps. Loads decode every coefficient
// into the store, then run the inverse transform MCU row by MCU row and
// deliver ink values (0 no ink), as readers of Adobe CMYK files take them:
// an Adobe file's stored samples are inverted, and YCCK (Adobe transform 2)
// holds the inverted C, M, Y as YCbCr. Saves write Adobe CMYK (transform 0,
// inverted samples) through the coefficient coder.
#include "Buffer/CmpCmyk.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "CMP/CmpSave.h"
#include "CMP/CmpSaveCmyk.h"
#include "Codec1/HugeMemory.h"
#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Ici/EncodeRun.h"
#include "Ici/InverseDct.h"
#include "Jfif/JFIFWRIT.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace cmpcmyk {
namespace {

// Caps how many pixels each byte after the headers may stand for; Load applies it before decoding.
// With 1000 such bytes, 4,096,000 pixels still pass and one more is refused.
constexpr int64_t kMaxPixelsPerByte = 4096;
constexpr uint32_t kWindowBytes = 65536;

// Read state behind the codec's callback. data is borrowed from the caller, and window is
// overwritten by the next read, so a buffer handed out holds its bytes only until then.
struct MemoryReader {
  const uint8_t* data;
  int64_t size, pos;
  uint8_t window[kWindowBytes];
};

// Position -1 continues from pos; other values seek, clamped to the file's bounds. The return
// value is 0 even at the end of the data, which shows only in endFlag and a short or zero size.
int32_t ReadCallback(DctCodec* c, uint8_t** buffer, int64_t position, uint32_t* size, int32_t* endFlag) {
  MemoryReader* in = static_cast<MemoryReader*>(c->CallbackData);
  if (position != -1)
    in->pos = position < 0 ? 0 : position > in->size ? in->size : position;
  // size carries the request in and the delivered count out. A request for 70000 bytes of a
  // 100000-byte file yields 65536; the next one yields 34464 and sets endFlag.
  int64_t n = *size < kWindowBytes ? *size : kWindowBytes;
  if (n > in->size - in->pos)
    n = in->size - in->pos;
  if (n < 0)
    n = 0;
  if (n > 0)
    memcpy(in->window, in->data + in->pos, static_cast<size_t>(n));
  *buffer = in->window;
  *size = static_cast<uint32_t>(n);
  in->pos += n;
  *endFlag = in->pos >= in->size;
  return 0;
}

uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// An inverse transform output ((sample - 128) x 256) as the rounded sample.
uint8_t Sample(int32_t v) {
  // The shift leaves 6 fraction bits; 8192 is the level shift of 128 in that scale and 32 rounds.
  // Input 0 gives 8224 >> 6 = 128, and 256 gives 8288 >> 6 = 129.
  const int32_t sum = (v >> 2) + 8192 + 32;
  return static_cast<uint8_t>(sum < 0 ? 0 : sum >= 16384 ? 255 : sum >> 6);
}

// Owns the codec and its reader on every way out of Load, including returns where only one of them
// was created. The codec goes first because its CallbackData points at the reader.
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

// YCbCr to R, G, B in the fixed point of the standard's reference decoder.
struct YccTables {
  // crR and cbB hold finished integers, while crG and cbG keep 16 fraction bits for the caller to
  // add and shift. The rounding half sits in cbG alone, so the sum is rounded once. For cr = 228,
  // crR is (9188100 + 32768) >> 16 = 140.
  int32_t crR[256], cbB[256], crG[256], cbG[256];
  YccTables() {
    const int64_t half = 1 << 15;
    for (int32_t i = 0; i < 256; i++) {
      const int64_t x = i - 128;
      crR[i] = static_cast<int32_t>((91881 * x + half) >> 16);
      cbB[i] = static_cast<int32_t>((116130 * x + half) >> 16);
      crG[i] = static_cast<int32_t>(-46802 * x);
      cbG[i] = static_cast<int32_t>(-22554 * x + half);
    }
  }
};

// Nothing reaches RowFunction until all the coefficients have been decoded, so a decode error is
// returned before any row is delivered. The planes' orientation and resolution are also set before
// the first row.
int32_t Load(CmpCmykLoadRecord* r) {
  if (!r || !r->Planes || !r->RowFunction)
    return VK_ERR_INVALID_PARAMETER;
  if (!r->FileName)
    return VK_ERR_FILE_NOT_OPENED;
  // Declared ahead of the session so that it is destroyed after it: the reader points into these
  // bytes.
  std::vector<uint8_t> file;
  int32_t status = CmpReadWholeFile(r->FileName, &file);
  if (status != 0)
    return status;
  if (file.size() < 4)
    return VK_ERR_FORMAT;
  if ((file[0] == 'V' && (file[1] == 'O' || file[1] == 'o' || file[1] == 'C')) ||
      (file[0] == 'I' && file[1] == 'I') || (file[0] == 'M' && file[1] == 'M'))
    return VK_ERR_NOT_AVAILABLE;  // CMP and TIFF containers have no readers here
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
  c->StartInput();
  c->Container = 1;
  c->AllowMultiScan = 1;
  // Options count only when their stated size covers the whole structure; a shorter one is treated
  // as absent.
  const FilterLoadOptions* o = r->Options && r->Options->uStructSize >= sizeof(FilterLoadOptions) ? r->Options : nullptr;
  if (o && (o->CodecFlags & 0x10000))
    c->Flags2 |= 0x02;
  if ((status = JpegReadHeaders(c, 1)) != 0)
    return status;
  if (c->ComponentsInFrame != 4 || (c->Flags & kDctFlagLossless) || c->SamplePrecision != 8)
    return VK_ERR_NOT_AVAILABLE;
  BITMAPHANDLE* planes = r->Planes;
  // The caller must have sized the bitmaps to the file beforehand; nothing is scaled or cropped
  // here.
  if (planes[0].Width != static_cast<int32_t>(c->ImageWidth) || planes[0].Height != static_cast<int32_t>(c->ImageHeight))
    return VK_ERR_CODEC_SIZE;
  // Bytes left behind the headers, taken as at least 1 in the test, so an image with no data left
  // may still have up to 4096 pixels.
  int64_t coded = s.in->size - c->IoPosition();
  if (static_cast<int64_t>(c->ImageWidth) * c->ImageHeight > (coded < 1 ? 1 : coded) * kMaxPixelsPerByte)
    return VK_ERR_FORMAT;
  if (!(c->Flags & kDctFlagProgressive))
    c->Flags |= kDctFlagMultiScan;
  c->CoefficientsOnly = 1;
  c->OutputPixelCode = 4;
  if ((status = c->PrepareDecode()) != 0)
    return status;
  HugeMemoryHandle store = nullptr;
  if ((status = DecodeAllCoefficients(c, &store)) != 0)
    return status;

  // base is a component's first block within an MCU. Sampling of 2x2, 1x1, 1x1, 2x2 gives bases 0,
  // 4, 5, 6 and perMcu 10.
  int32_t H[4], V[4], base[4], hmax = 1, vmax = 1, perMcu = 0;
  const int32_t* quant[4];
  for (int32_t ci = 0; ci < 4; ci++) {
    H[ci] = c->HSampling[ci], V[ci] = c->VSampling[ci];
    hmax = H[ci] > hmax ? H[ci] : hmax;
    vmax = V[ci] > vmax ? V[ci] : vmax;
    base[ci] = perMcu;
    perMcu += H[ci] * V[ci];
    quant[ci] = static_cast<const int32_t*>(c->Tables[0].BuiltTables[c->Tables[0].ComponentSlot[ci]][1]);
    if (!quant[ci])
      return VK_ERR_CODEC_NO_TABLE;
  }
  const int64_t width = c->ImageWidth, height = c->ImageHeight;
  // Partial MCUs count as whole ones: width 1000 with hmax 2 gives 1015 / 16 = 63 MCUs, covering
  // 1008 samples.
  const int64_t mcusX = (width + 8 * hmax - 1) / (8 * hmax), mcusY = (height + 8 * vmax - 1) / (8 * vmax);
  // A block is 64 coefficients of 2 bytes, hence 128.
  const int64_t rowBytes = mcusX * perMcu * 128;
  // Every plane bitmap takes the file's orientation and resolution.
  const bool ignoreOrientation = o && (o->CodecFlags & 0x200000);
  for (int32_t k = 0; k < 4; k++) {
    planes[k].ViewPerspective = ignoreOrientation || c->Orientation < 1 ? 1 : c->Orientation;
    // Unit 2 is dots per centimetre and is converted to dots per inch with rounding: 118 becomes
    // (29972 + 50) / 100 = 300. Without a real unit the bitmaps keep the resolution they came
    // with.
    if (c->DensityUnits == 1 || c->DensityUnits == 2) {
      planes[k].XResolution = c->DensityUnits == 2 ? (c->XDensity * 254 + 50) / 100 : c->XDensity;
      planes[k].YResolution = c->DensityUnits == 2 ? (c->YDensity * 254 + 50) / 100 : c->YDensity;
    }
  }
  // Planes beyond this count are still decoded but not delivered; with 0 the load succeeds without
  // a single RowFunction call.
  const uint32_t wanted = r->PlanesWanted < 4 ? r->PlanesWanted : 4;
  const bool adobe = (c->Flags & kDctFlagAdobe) != 0;
  const bool ycck = adobe && c->AdobeTransform == 2;
  static const YccTables ycc;
  // One MCU row of each component's samples, then the four output rows.
  std::vector<uint8_t> samples[4];
  int64_t stride[4];
  for (int32_t ci = 0; ci < 4; ci++) {
    // Rows span whole MCUs, so edge blocks can be stored in full although the image may end inside
    // them.
    stride[ci] = mcusX * H[ci] * 8;
    samples[ci].resize(static_cast<size_t>(stride[ci] * V[ci] * 8));
  }
  std::vector<uint8_t> out(static_cast<size_t>(width) * 4);
  int32_t idct[64];
  for (int64_t my = 0; my < mcusY; my++) {
    // Only one MCU row of the store is requested at a time; its offset relies on the blocks lying
    // in MCU order.
    const int16_t* row = static_cast<const int16_t*>(HugeMemoryAt(store, my * rowBytes, rowBytes));
    if (!row)
      return VK_ERR_NO_MEMORY;
    for (int64_t mx = 0; mx < mcusX; mx++)
      for (int32_t ci = 0; ci < 4; ci++)
        for (int32_t b = 0; b < H[ci] * V[ci]; b++) {
          InverseDctExact8(row + (mx * perMcu + base[ci] + b) * 64, idct, quant[ci]);
          // Blocks of a component run left to right, then down, inside the MCU. With H = 2, block
          // 3 of MCU 5 starts at x0 = (10 + 1) * 8 = 88 and y0 = 8.
          const int64_t x0 = (mx * H[ci] + b % H[ci]) * 8, y0 = (b / H[ci]) * 8;
          for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++)
              samples[ci][static_cast<size_t>((y0 + y) * stride[ci] + x0 + x)] = Sample(idct[y * 8 + x]);
        }
    const int64_t top = my * 8 * vmax;
    // The height test drops the padding rows of the last MCU row.
    for (int64_t y = top; y < top + 8 * vmax && y < height; y++) {
      uint8_t* plane[4];
      for (int32_t k = 0; k < 4; k++)
        plane[k] = out.data() + k * width;
      for (int64_t x = 0; x < width; x++) {
        int32_t v[4];
        for (int32_t ci = 0; ci < 4; ci++) {
          // Subsampled components are enlarged by repeating samples: with H = 1 and hmax = 2,
          // columns 4 and 5 both read sample 2.
          const int64_t sx = x * H[ci] / hmax, sy = (y - top) * V[ci] / vmax;
          v[ci] = samples[ci][static_cast<size_t>(sy * stride[ci] + sx)];
        }
        // The converted R, G, B already are the C, M, Y ink values, so inverting them again would
        // be wrong. K bypasses the colour transform and is still inverted.
        if (ycck) {
          const int32_t Y = v[0], cb = v[1], cr = v[2];
          v[0] = Clamp8(Y + ycc.crR[cr]);
          v[1] = Clamp8(Y + ((ycc.cbG[cb] + ycc.crG[cr]) >> 16));
          v[2] = Clamp8(Y + ycc.cbB[cb]);
          v[3] = 255 - v[3];
        } else if (adobe) {
          for (int32_t& e : v)
            e = 255 - e;
        }
        for (int32_t k = 0; k < 4; k++)
          plane[k][x] = static_cast<uint8_t>(v[k]);
      }
      // Bit 4 marks the first row and bit 8 the last; an image of one row gets both, making 15.
      uint32_t flags = 3;
      if (y == 0)
        flags |= 4;
      if (y == height - 1)
        flags |= 8;
      for (uint32_t k = 0; k < wanted; k++) {
        // The wanted planes of one row are delivered before the next row starts. A result other
        // than 1, 0 included, ends the load and is returned unchanged.
        const int result = r->RowFunction(r->HostValue, &planes[k], plane[k], flags, static_cast<int32_t>(y), 1,
                                          r->UserData);
        if (result != 1)
          return result;
      }
    }
  }
  return VK_SUCCESS;
}

// Frees the encoder table on every return after BuildQuantEncoder is called.
struct QuantOwner {
  uint32_t* table = nullptr;
  ~QuantOwner() { V_LocalFree(table, __LINE__, __FILE__); }
};

// Format 391 is coded here from coefficients; the other accepted formats go through EncodeInkJpeg.
// Both build the complete stream in memory before CmpWriteReplacing, so an earlier failure never
// reaches the file.
int32_t Save(CmpCmykSaveRecord* r) {
  if (!r || !r->FileName || !*r->FileName || !r->Planes)
    return VK_ERR_INVALID_PARAMETER;
  if (r->BitsPerPixel != 8)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (r->Quality == 0)
    return VK_ERR_CODEC_QUALITY;
  int32_t quality = r->Quality, pixelType = 0;
  // The check gets the address of the local quality, so later steps use whatever it leaves there
  // and the caller's record keeps its value.
  int32_t status = CmpCheckSaveParams(r->Format, 8, &quality, &pixelType, nullptr);
  if (status != 0)
    return status;
  if (pixelType != 7 && pixelType != 15 && pixelType != 16)
    return VK_ERR_CODEC_38;  // not a four-component format
  // The TIFF forms are not written here.
  if (r->Format > 393)
    return VK_ERR_NOT_AVAILABLE;
  // The options' marker list: checked first, copied behind the Adobe segment.
  std::vector<uint8_t> listed;
  if (const uint8_t* list = CmpSaveMarkerList(r->Options))
    if ((status = JpegMarkerListSegments(list, listed)) != 0)
      return status;
  BITMAPHANDLE* planes = r->Planes;
  const int32_t w = planes[0].Width, h = planes[0].Height;
  if (w < 1 || h < 1)
    return VK_ERR_EMPTY_BITMAP;
  // A JPEG frame header stores each dimension in 16 bits.
  if (w > 65535 || h > 65535)
    return VK_ERR_BAD_POSITION;
  // Data may be null only when FetchRow supplies the rows.
  for (int32_t k = 0; k < 4; k++)
    if (planes[k].Width != w || planes[k].Height != h || planes[k].BitsPerPixel != 8 ||
        (!r->FetchRow && !planes[k].Data))
      return VK_ERR_INVALID_PARAMETER;
  // Plane 0 decides the row order for all four planes.
  const bool bottomUp = planes[0].ViewPerspective == VK_VIEW_BOTTOMLEFT;
  if (r->Format != 391) {
    // YCCK with halved chroma: the whole planes first.
    const size_t pixels = static_cast<size_t>(w) * h;
    // The planes lie one after another, w * h bytes each, without row padding.
    std::vector<uint8_t> ink(pixels * 4);
    for (int32_t k = 0; k < 4; k++)
      for (int32_t y = 0; y < h; y++) {
        uint8_t* dst = ink.data() + k * pixels + static_cast<size_t>(y) * w;
        const int32_t stored = bottomUp ? h - 1 - y : y;
        if (r->FetchRow) {
          const int got = r->FetchRow(&planes[k], dst, stored, 1, r->SaveFlags, r->HostValue1, r->HostValue2, r);
          // One row was asked for, so only 1 is success. Negative results pass through as status;
          // 0 or a larger count becomes a read error.
          if (got != 1)
            return got < 0 ? got : VK_ERR_FILE_READ;
        } else {
          memcpy(dst, planes[k].Data + static_cast<int64_t>(stored) * planes[k].BytesPerLine, static_cast<size_t>(w));
        }
      }
    InkImage im;
    im.Width = w;
    im.Height = h;
    // These pointers borrow from ink, which has to stay alive until EncodeInkJpeg returns.
    for (int32_t k = 0; k < 4; k++)
      im.Planes[k] = ink.data() + k * pixels;
    im.PixelType = pixelType;
    im.Quality = quality;
    // ExtraFlags is read only if the caller's structure is large enough to contain it.
    im.Optimise = r->Options && r->Options->uStructSize >= VK_SAVE_OPTIONS_SIZE_32 && (r->Options->ExtraFlags & 0x10);
    im.XDensity = planes[0].XResolution;
    im.YDensity = planes[0].YResolution;
    std::vector<uint8_t> bytes;
    if ((status = EncodeInkJpeg(im, bytes)) != 0 ||
        (!listed.empty() && (status = JpegInsertAfterAppSegments(bytes, listed)) != 0))
      return status;
    status = CmpWriteReplacing(r->FileName, bytes);
    return status == 0 ? VK_SUCCESS : status;
  }
  int32_t steps[64];
  // One table, that of index 0, serves all four inks.
  if ((status = EncoderQuantTable(0, quality, steps)) != 0)
    return status;
  QuantOwner enc;
  if ((status = BuildQuantEncoder(steps, &enc.table)) != 0)
    return status;
  const int64_t mcusX = (w + 7) / 8, mcusY = (h + 7) / 8;
  // Holds the whole image's coefficients at once: 1000 x 1000 pixels need 125 * 125 * 4 * 64
  // values, or 8,000,000 bytes.
  std::vector<int16_t> blocks(static_cast<size_t>(mcusX * mcusY * 4 * 64));
  std::vector<uint8_t> rows(static_cast<size_t>(mcusX) * 8 * 8 * 4);  // one MCU row of the four planes
  int32_t input[64], coefficients[64];
  for (int64_t my = 0; my < mcusY; my++) {
    for (int32_t k = 0; k < 4; k++)
      for (int32_t y = 0; y < 8; y++) {
        // With h = 20 the third MCU row asks for rows 16 to 19 and then row 19 four more times, so
        // FetchRow must accept repeated requests. It gets eight rows of one plane before the next
        // plane's.
        const int64_t iy = my * 8 + y < h ? my * 8 + y : h - 1;  // the last row repeated
        const int64_t stored = bottomUp ? h - 1 - iy : iy;
        uint8_t* dst = rows.data() + (static_cast<size_t>(k) * 8 + y) * mcusX * 8;
        if (r->FetchRow) {
          const int got = r->FetchRow(&planes[k], dst, static_cast<int32_t>(stored), 1, r->SaveFlags, r->HostValue1,
                                      r->HostValue2, r);
          if (got != 1)
            return got < 0 ? got : VK_ERR_FILE_READ;
        } else {
          memcpy(dst, planes[k].Data + stored * planes[k].BytesPerLine, static_cast<size_t>(w));
        }
        // Fills the block out to its full width, so the transform sees no leftover bytes or
        // artificial edge.
        for (int64_t x = w; x < mcusX * 8; x++)
          dst[x] = dst[w - 1];  // the last column repeated
      }
    for (int64_t mx = 0; mx < mcusX; mx++)
      for (int32_t k = 0; k < 4; k++) {
        for (int32_t y = 0; y < 8; y++)
          for (int32_t x = 0; x < 8; x++)  // Adobe CMYK: inverted samples
            input[y * 8 + x] = ((255 - rows[(static_cast<size_t>(k) * 8 + y) * mcusX * 8 + mx * 8 + x]) - 128) * 128;
        ForwardDctQuantise(input, coefficients, enc.table, 0);
        // Four blocks per MCU in plane order, the layout that McusX and BlocksPerMcu describe to
        // the coder below.
        int16_t* b = &blocks[static_cast<size_t>(((my * mcusX + mx) * 4 + k) * 64)];
        // Keeps DC within 11 bits and AC within 10, the largest AC size baseline Huffman coding of
        // 8-bit samples can express.
        b[0] = static_cast<int16_t>(coefficients[0] > 2047 ? 2047 : coefficients[0] < -2047 ? -2047 : coefficients[0]);
        for (int32_t i = 1; i < 64; i++)
          b[i] = static_cast<int16_t>(coefficients[i] > 1023 ? 1023 : coefficients[i] < -1023 ? -1023 : coefficients[i]);
      }
  }
  CoefficientFrame f;
  f.Width = w;
  f.Height = h;
  f.Components = 4;
  // Equal 1x1 sampling puts one block of each ink in an MCU, and all four refer to quantisation
  // table 0.
  for (int32_t k = 0; k < 4; k++)
    f.H[k] = f.V[k] = 1, f.ComponentIds[k] = k + 1, f.QuantIndex[k] = 0;
  // These must be the steps the blocks were quantised with, since a reader multiplies by them to
  // restore the coefficients.
  memcpy(f.Quant[0], steps, sizeof steps);
  f.QuantCount = 1;
  f.McusX = static_cast<int32_t>(mcusX);
  f.McusY = static_cast<int32_t>(mcusY);
  f.BlocksPerMcu = 4;
  f.Blocks = blocks.data();
  f.XDensity = planes[0].XResolution;
  f.YDensity = planes[0].YResolution;
  f.AdobeTransform = 0;
  f.Optimise = r->Options && r->Options->uStructSize >= VK_SAVE_OPTIONS_SIZE_32 && (r->Options->ExtraFlags & 0x10);
  std::vector<uint8_t> bytes;
  // Borrowed like Blocks: listed must outlive the encode call. An empty list passes zero bytes.
  f.Segments = listed.data();
  f.SegmentBytes = listed.size();
  if ((status = EncodeCoefficientJpeg(f, bytes)) != 0)
    return status;
  status = CmpWriteReplacing(r->FileName, bytes);
  return status == 0 ? VK_SUCCESS : status;
}

}  // namespace
}  // namespace cmpcmyk

extern "C" {

// Exceptions stop here and become status codes, so none crosses the C interface. Unwinding still
// runs the Session destructor.
VK_EXPORT int fltLoadCMYKArrayCMP(CmpCmykLoadRecord* record) {
  try {
    return cmpcmyk::Load(record);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Same exception barrier as the load; a failed allocation of the plane or coefficient buffers
// arrives here as bad_alloc.
VK_EXPORT int fltSaveCMYKArrayCMP(CmpCmykSaveRecord* record) {
  try {
    return cmpcmyk::Save(record);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
