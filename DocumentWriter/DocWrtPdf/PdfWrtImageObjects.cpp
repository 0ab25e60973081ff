// Image XObjects and their soft masks, written at assembly: the image file
// is read as it is (JPEG, JPEG 2000) or loaded and coded again through the
// file host, with the filter chain the document's options ask for.
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <zlib.h>

#include "ApiUtils.h"
#include "PdfWrtDoc.h"
#include "PdfWrtHostIo.h"
#include "PdfWrtImages.h"
#include "PdfWrtSecurity.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkregion.h"

namespace {

// A kernel block owned for the length of one object.
struct KernelBytes {
  // The block may be larger than length says, as after DeflateInto or PassPngThrough. It must be
  // one that V_LocalFree accepts.
  uint8_t* data = nullptr;
  uint64_t length = 0;
  KernelBytes() = default;
  KernelBytes(const KernelBytes&) = delete;
  KernelBytes& operator=(const KernelBytes&) = delete;
  ~KernelBytes() { Reset(); }
  // Leaves the object empty, so it can be called repeatedly and the destructor may follow.
  void Reset() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
    data = nullptr;
    length = 0;
  }
};

// Owns the bitmap and a duplicate of its palette. ImageStream only borrows that palette, so this
// object has to live until the dictionary is written.
struct LoadedBitmap {
  BITMAPHANDLE h;
  HVKPALETTE palette = nullptr;
  LoadedBitmap() { std::memset(&h, 0, sizeof h); }
  LoadedBitmap(const LoadedBitmap&) = delete;
  LoadedBitmap& operator=(const LoadedBitmap&) = delete;
  ~LoadedBitmap() {
    if (palette) V_WinDeleteObject(palette);
    // The zeroed handle has no flags set, so nothing is freed when no bitmap was ever loaded.
    if (h.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&h);
  }
};

// What goes into the dictionary besides the fixed keys, and the stream.
struct ImageStream {
  KernelBytes bytes;
  // Complete dictionary text, written as it stands; it has to name the filters in decoding order,
  // the outermost coding first.
  char filter[160] = "";
  bool grayArray = false;  // "[ /DeviceGray ]" after fax or JBIG2 coding
  int32_t bitsPerComponent = 8;
  int32_t components = 1;
  // Borrowed from LoadedBitmap and never freed here. Null means a device colour space chosen by
  // the number of components.
  HVKPALETTE palette = nullptr;  // Indexed colour space
};

int Level(const PDFWRTDoc* doc) { return doc->pdfA ? 1 : Z_DEFAULT_COMPRESSION; }

// Deflates into a buffer of `room` bytes; true (and the bytes replaced) when
// the result fits.
bool DeflateInto(const PDFWRTDoc* doc, KernelBytes* bytes, uint64_t room) {
  // Callers ask for a share of the input size, which rounds down to 0 for tiny inputs.
  if (room == 0) return false;
  auto* out = static_cast<uint8_t*>(V_LocalAlloc(room, 1, __LINE__, __FILE__));
  if (!out) return false;
  uLongf size = static_cast<uLongf>(room);
  // compress2 reports an error when the output would exceed size, so a result that does not fit
  // ends here and the input bytes stay as they were.
  if (compress2(out, &size, bytes->data, static_cast<uLong>(bytes->length), Level(doc)) != Z_OK) {
    V_LocalFree(out, __LINE__, __FILE__);
    return false;
  }
  bytes->Reset();
  bytes->data = out;
  bytes->length = size;
  return true;
}

// Copies captured host output into a block of our own.
int TakeCapture(const PdfHostCapture& capture, KernelBytes* bytes) {
  const int64_t size = capture.Size();
  // Nothing captured counts as a failed write, even if the save itself reported success.
  if (size <= 0) return VK_ERR_FILE_WRITE;
  bytes->data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(size), 1, __LINE__, __FILE__));
  if (!bytes->data) return VK_ERR_NO_MEMORY;
  // The capture frees its own block with V_GlobalFree, whereas KernelBytes uses V_LocalFree; hence
  // a copy instead of handing over the pointer.
  std::memcpy(bytes->data, capture.Bytes(), static_cast<size_t>(size));
  bytes->length = static_cast<uint64_t>(size);
  return VK_SUCCESS;
}

int SaveToMemory(BITMAPHANDLE* bitmap, int32_t format, int32_t quality, KernelBytes* bytes) {
  PdfHostCapture capture;
  int rc = capture.Start();
  if (rc != VK_SUCCESS) return rc;
  rc = V_SaveBitmapA("Memory", bitmap, format, 0, quality, nullptr);
  // Stop has to come before TakeCapture, because only Stop fills in the captured bytes and their
  // size. It also ends the redirection after a failed save.
  capture.Stop();
  return rc == VK_SUCCESS ? TakeCapture(capture, bytes) : rc;
}

// JBIG2 with the generic-region template the embedded form expects; the
// caller's own encoder options are put back afterwards.
int SaveJbig2(BITMAPHANDLE* bitmap, KernelBytes* bytes) {
  VK_JBIG2OPTIONS saved;
  std::memset(&saved, 0, sizeof saved);
  saved.uStructSize = sizeof saved;
  const bool haveSaved = V_GetJBIG2Options(&saved) == VK_SUCCESS;
  VK_JBIG2OPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  const int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  std::memcpy(options.GenericAt, at, 8);
  std::memcpy(options.RefinementAt, at, 8);
  options.Value21 = 4096;
  options.Value74 = 270;
  V_SetJBIG2Options(&options);
  PdfHostCapture capture;
  int rc = capture.Start();
  if (rc == VK_SUCCESS) rc = V_SaveBitmapA("Memory", bitmap, VK_FMT_JBIG2, 0, 2, nullptr);
  // Does nothing if Start failed, so one call serves both outcomes.
  capture.Stop();
  if (haveSaved) V_SetJBIG2Options(&saved);
  if (rc == VK_ERR_NOT_AVAILABLE) return VK_ERR_IMAGE_FORMAT_824;
  if (rc != VK_SUCCESS) return rc;
  rc = TakeCapture(capture, bytes);
  // Works on our copy in place; the length does not change.
  if (rc == VK_SUCCESS) pdfwrt_fixJbig2PageAssociation(bytes->data, bytes->length);
  return rc;
}

// A 1-bit grey image coded as the document's OneBitCompression asks.
int CodeOneBit(const PDFWRTDoc* doc, BITMAPHANDLE* bitmap, ImageStream* s) {
  // Must lie between kOneBitG3 and kOneBitJbig2, which CodeHostImage checks: the value indexes
  // kFormats below.
  const int32_t mode = doc->oneBitCompression;
  if (mode == kOneBitJbig2) {
    const int rc = SaveJbig2(bitmap, &s->bytes);
    if (rc != VK_SUCCESS) return rc;
    std::snprintf(s->filter, sizeof s->filter, "/Filter [/JBIG2Decode]\n");
    s->grayArray = true;
    return VK_SUCCESS;
  }
  static const int32_t kFormats[] = {0, VK_FMT_CCITT_G3_1D, VK_FMT_CCITT_G3_2D, VK_FMT_CCITT_G4, VK_FMT_TIFF_LZW};
  if (SaveToMemory(bitmap, kFormats[mode], 0, &s->bytes) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  // The extra Flate layer is kept only if it saves about 3 percent: 10000 coded bytes must deflate
  // into 9700. Otherwise the coded data stay as they are and the filter names one stage only.
  const bool deflated = DeflateInto(doc, &s->bytes, s->bytes.length * 97 / 100);
  const char* flate = deflated ? "/FlateDecode " : "";
  // DecodeParms runs parallel to Filter, so a Flate stage in front needs a null entry of its own:
  // [/FlateDecode /CCITTFaxDecode] goes with [null <<...>>].
  const char* null = deflated ? "null " : "";
  const int32_t columns = bitmap->Width;
  switch (mode) {
    case kOneBitG3:
      // Without /K the decoder takes its default of 0, pure one-dimensional coding. The other two
      // cases state K: positive for mixed, negative for pure two-dimensional coding.
      std::snprintf(s->filter, sizeof s->filter, "/Filter [%s/CCITTFaxDecode]\n/DecodeParms [%s <</Columns %d>>]\n",
                    flate, null, columns);
      break;
    case kOneBitG3TwoD:
      std::snprintf(s->filter, sizeof s->filter,
                    "/Filter [%s/CCITTFaxDecode]\n/DecodeParms [%s <</K 1\n/Columns %d\n>>]\n", flate, null, columns);
      break;
    case kOneBitG4:
      std::snprintf(s->filter, sizeof s->filter,
                    "/Filter [%s/CCITTFaxDecode]\n/DecodeParms [%s <</K -1\n/Columns %d\n>>]\n", flate, null,
                    columns);
      break;
    default:
      std::snprintf(s->filter, sizeof s->filter, "/Filter [%s/LZWDecode]\n ", flate);
      return VK_SUCCESS;  // LZW keeps the samples: the palette still applies
  }
  // Tells CodeHostImage to drop the palette, so the colour space becomes DeviceGray.
  s->grayArray = true;
  return VK_SUCCESS;
}

// Fax and JBIG2 coding know black and white only; two other colours (two
// grey levels of a lossless page) keep their palette.
bool IsBlackAndWhite(const BITMAPHANDLE* b) {
  // Without a palette of its own in the handle, the host's grey scale test decides.
  if (!b->Palette) return V_IsGrayScaleBitmap(b) > 0;
  const VK_RGBQUAD* entries = b->Palette;
  auto level = [](const VK_RGBQUAD& e) {
    if (e.rgbRed == 0 && e.rgbGreen == 0 && e.rgbBlue == 0) return 0;
    if (e.rgbRed == 255 && e.rgbGreen == 255 && e.rgbBlue == 255) return 1;
    return -1;
  };
  // The two entries may come in either order, but black twice or white twice fails.
  const int first = level(entries[0]), second = level(entries[1]);
  return first >= 0 && second >= 0 && first != second;
}

uint32_t Be32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
  // reach a sign bit.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The host codes lossless images as PNG: samples deflated with a predictor
// chosen per row, which Flate with PNG predictors reads as they are. The
// data of an 8-bit grey or RGB picture (not interlaced, no transparency) go
// into the stream unchanged, sparing a decode and a second deflate. False,
// with s untouched, for any other file.
bool PassPngThrough(const PDFWRTDoc* doc, PDFWRTImageInfo* e, ImageStream* s) {
  if (doc->colorCompression == 1 || doc->colorCompression == 3) return false;  // LZW asked for
  KernelBytes file;
  if (ApiUtils_ReadWholeFile(e->path, &file.data, &file.length) != VK_SUCCESS) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  const uint64_t n = file.length;
  if (n < 8 || std::memcmp(file.data, kSignature, 8) != 0) return false;
  uint32_t width = 0, height = 0;
  int type = -1;
  bool header = false;
  uint64_t packed = 0;  // IDAT data moved together at the start of the block
  // A chunk is 12 bytes plus its data: length, type, data and checksum. The loop ends when fewer
  // than 12 bytes remain; checksums are not compared.
  for (uint64_t at = 8; at + 12 <= n;) {
    const uint32_t length = Be32(file.data + at);
    // Subtracting on the right avoids overflow: the loop condition guarantees that n - at is at
    // least 12.
    if (length > n - at - 12) return false;
    const uint8_t* kind = file.data + at + 4;
    uint8_t* data = file.data + at + 8;
    if (std::memcmp(kind, "IHDR", 4) == 0) {
      if (length != 13 || header) return false;
      width = Be32(data), height = Be32(data + 4);
      // 8 bits, compression 0, filter method 0, no interlacing.
      if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
      type = data[9];
      header = true;
    } else if (std::memcmp(kind, "IDAT", 4) == 0) {
      if (!header) return false;
      // The target never runs ahead of the source, since every chunk carries 12 bytes of framing.
      // The first IDAT chunk after a normal header begins at 33, so its data move from 41 to 0.
      // Only bytes already examined are overwritten, and memmove allows for overlap.
      std::memmove(file.data + packed, data, length);
      packed += length;
    } else if (std::memcmp(kind, "tRNS", 4) == 0 || std::memcmp(kind, "PLTE", 4) == 0) {
      // Transparency or a palette would need dictionary entries that this path does not write, so
      // the image takes the decoding path.
      return false;
    } else if (std::memcmp(kind, "IEND", 4) == 0) {
      break;
    }
    at += 12 + static_cast<uint64_t>(length);
  }
  // Only colour types 0 (grey) and 2 (RGB) pass. The size must also fit the signed 32-bit fields
  // of the image info.
  if (!header || (type != 0 && type != 2) || packed == 0 || width == 0 || height == 0 || width > 0x7FFFFFFF ||
      height > 0x7FFFFFFF)
    return false;
  const int32_t components = type == 2 ? 3 : 1;
  // Predictor 15 means that each row starts with a byte naming its own predictor. Colors and
  // Columns give the row length: 100 RGB pixels make 300 sample bytes after that byte.
  std::snprintf(s->filter, sizeof s->filter,
                "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors %d /BitsPerComponent 8 /Columns %u >>\n",
                components, width);
  s->bytes.Reset();
  s->bytes.data = file.data;
  s->bytes.length = packed;
  // The block now belongs to the stream; clearing the pointer keeps the destructor of file from
  // freeing it too.
  file.data = nullptr;
  file.length = 0;
  s->bitsPerComponent = 8;
  s->components = components;
  e->width = static_cast<int32_t>(width);
  e->height = static_cast<int32_t>(height);
  return true;
}

// Loads a file of the file host and codes it again.
int CodeHostImage(PDFWRTDoc* doc, PDFWRTImageInfo* e, ImageStream* s, LoadedBitmap* bitmap) {
  if (PassPngThrough(doc, e, s)) return VK_SUCCESS;
  {
    // Scoped to the load alone, so the thread's redirection is back in force before SaveToMemory
    // starts a capture.
    PdfRedirectSuspension suspended;
    const int rc = V_LoadBitmapA(e->path, &bitmap->h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr);
    if (rc != VK_SUCCESS) return rc;
  }
  BITMAPHANDLE* b = &bitmap->h;
  // Samples deeper than 8 bits per component, or packed 16-bit pixels, are
  // written as 8-bit RGB.
  if (b->BitsPerPixel > 8 && b->BitsPerPixel != 24) {
    // Afterwards the depth is either at most 8 bits or exactly 24, which the component and palette
    // choices below depend on.
    const int rc = V_ColorResBitmap(b, b, VK_BITMAPHANDLE_SIZE, 24, 0, nullptr, nullptr, 0);
    if (rc != VK_SUCCESS) return rc;
  }
  const int32_t bpp = b->BitsPerPixel;
  if (bpp <= 8) bitmap->palette = V_DupBitmapPalette(b);
  // Palette depths stay packed: a 4-bit image has one component of 4 bits, a 24-bit image three of
  // 8.
  s->bitsPerComponent = bpp <= 8 ? bpp : 8;
  s->components = bpp >= 24 ? 3 : 1;
  const int32_t mode = doc->oneBitCompression;
  // One-bit images in two other colours fall through to raw samples, as the LZW branch below
  // requires more than 1 bit.
  if (bpp == 1 && IsBlackAndWhite(b) && mode >= kOneBitG3 && mode <= kOneBitJbig2) {
    const int rc = CodeOneBit(doc, b, s);
    if (rc != VK_SUCCESS) return rc;
  } else if (bpp > 1 && bpp != 2 && (doc->colorCompression == 1 || doc->colorCompression == 3)) {
    if (SaveToMemory(b, VK_FMT_TIFF_LZW, 0, &s->bytes) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
    const bool deflated = DeflateInto(doc, &s->bytes, s->bytes.length * 97 / 100);
    std::snprintf(s->filter, sizeof s->filter, "/Filter [%s/LZWDecode]\n", deflated ? "/FlateDecode " : "");
  } else {
    int rc = SaveToMemory(b, VK_FMT_RAW_SAMPLES, 0, &s->bytes);
    if (rc == VK_ERR_NOT_AVAILABLE) return VK_ERR_IMAGE_FORMAT_1497;
    if (rc != VK_SUCCESS) return rc;
    // compressBound is zlib's upper limit for this input, so even samples that grow when deflated
    // fit.
    if (!DeflateInto(doc, &s->bytes, compressBound(static_cast<uLong>(s->bytes.length))))
      return VK_ERR_NO_MEMORY;
    std::snprintf(s->filter, sizeof s->filter, "/Filter /FlateDecode ");
  }
  // Set after coding, because only then is it known whether the samples still need their palette.
  if (!s->grayArray) s->palette = bitmap->palette;
  // The dictionary describes what was coded.
  e->width = b->Width;
  e->height = b->Height;
  return VK_SUCCESS;
}

int ReadWhole(const char* path, KernelBytes* bytes) {
  return ApiUtils_ReadWholeFile(path, &bytes->data, &bytes->length);
}

int CodeJpeg(PDFWRTDoc* doc, PDFWRTImageInfo* e, ImageStream* s) {
  const int rc = ReadWhole(e->path, &s->bytes);
  if (rc != VK_SUCCESS) return rc;
  s->bitsPerComponent = e->bitsPerComponent > 8 ? 8 : e->bitsPerComponent;
  s->components = e->components;
  // Dividing first makes the room 0 for files under 100 bytes, which then stay plain DCT; 250
  // bytes get a room of 194. On failure the bytes are still the original JPEG.
  if (DeflateInto(doc, &s->bytes, s->bytes.length / 100 * 97))
    std::snprintf(s->filter, sizeof s->filter, "/Filter [/FlateDecode /DCTDecode]\n");
  else
    std::snprintf(s->filter, sizeof s->filter, "/Filter /DCTDecode\n");
  return VK_SUCCESS;
}

void WriteIndexed(PDFWRTDoc* doc, int32_t object, HVKPALETTE palette) {
  // Clamped to 1..256: the entries array holds no more, and an Indexed space needs at least one
  // colour.
  int count = V_GetPaletteSize(palette);
  if (count < 1) count = 1;
  if (count > 256) count = 256;
  VK_RGBQUAD entries[256];
  // Entries the host does not fill in stay black.
  std::memset(entries, 0, sizeof entries);
  V_GetPaletteEntries(palette, 0, count, entries);
  // The number is the highest valid index, not the count: 16 colours give 15.
  pdfwrt_printf(doc, "/ColorSpace [ /Indexed /DeviceRGB %d <", count - 1);
  if (!doc->security.on) {
    for (int i = 0; i < count; ++i)
      pdfwrt_printf(doc, "%02x%02x%02x ", entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue);
  } else {
    uint8_t table[768];
    for (int i = 0; i < count; ++i) {
      table[3 * i] = entries[i].rgbRed;
      table[3 * i + 1] = entries[i].rgbGreen;
      table[3 * i + 2] = entries[i].rgbBlue;
    }
    // In an encrypted document strings are encrypted too, with the key of the object holding them.
    // This has to happen on the raw bytes, before they are turned into hex digits.
    pdfwrt_encryptForObject(doc, object, table, static_cast<uint64_t>(count) * 3);
    static const char kHex[] = "0123456789ABCDEF";
    // Two digits per byte: 256 colours give 1536 digits and the terminator.
    char text[2 * 768 + 1];
    for (int i = 0; i < 3 * count; ++i) {
      text[2 * i] = kHex[table[i] >> 4];
      text[2 * i + 1] = kHex[table[i] & 15];
    }
    text[6 * count] = 0;
    pdfwrt_write(doc, text);
  }
  pdfwrt_write(doc, "> ]\n");
}

}  // namespace

int64_t pdfwrt_writeImageObject(PDFWRTDoc* doc, PDFWRTImageInfo* e) {
  if (!doc || !e) return VK_ERR_NULL_POINTER;
  // Everything is coded before the first byte of the object is written, so
  // a failure leaves no half object behind.
  ImageStream s;
  // Declared at this level because s.palette may point to its palette until WriteIndexed has run.
  LoadedBitmap bitmap;
  int rc;
  switch (e->kind) {
    case kPdfImageJpeg:
      rc = CodeJpeg(doc, e, &s);
      break;
    case kPdfImageJpeg2000:
      rc = ReadWhole(e->path, &s.bytes);
      s.bitsPerComponent = 8;
      // Width, height and component count are taken from the image info as given; the file is not
      // parsed here.
      s.components = e->components;
      std::snprintf(s.filter, sizeof s.filter, "/Filter /JPXDecode\n");
      break;
    case kPdfImageFile:
      rc = CodeHostImage(doc, e, &s, &bitmap);
      break;
    default:
      rc = VK_ERR_NOT_AVAILABLE;
      break;
  }
  if (rc != VK_SUCCESS) return rc;
  if (!pdfwrt_beginObject(doc, e->objectNumber)) return VK_ERR_NO_MEMORY;
  pdfwrt_printf(doc, "<<\n/Type /XObject\n/Subtype /Image\n/Name /%s\n/Width %d\n/Height %d\n", e->name, e->width,
                e->height);
  pdfwrt_write(doc, s.filter);
  if (e->invert) {
    // One reversed pair per component, so that the highest sample value maps to 0 and the lowest
    // to 1.
    const char* decode =
        s.components == 3 ? "[1 0 1 0 1 0]" : s.components == 4 ? "[1 0 1 0 1 0 1 0]" : "[1 0]";
    pdfwrt_printf(doc, "/Decode %s\n", decode);
  }
  pdfwrt_printf(doc, "/BitsPerComponent %d\n", s.bitsPerComponent);
  // PDF/A-1 does not allow soft masks, so the reference is left out there.
  if (e->hasSoftMask && !doc->pdfA) pdfwrt_printf(doc, "/SMask %d 0 R\n", e->maskObjectNumber);
  // Tested first, since an image mask must not have a colour space. It also has to be one
  // component of one bit; other images marked as masks are written as ordinary ones.
  if (e->imageMask && s.components == 1 && s.bitsPerComponent == 1) {
    pdfwrt_write(doc, "/ImageMask true\n");
  } else if (e->kind == kPdfImageJpeg2000) {
    // JPEG 2000 data carry their own colour space.
  } else if (s.grayArray) {
    pdfwrt_write(doc, "/ColorSpace [ /DeviceGray ]\n");
  } else if (s.palette) {
    WriteIndexed(doc, e->objectNumber, s.palette);
  } else {
    const char* space = s.components == 4 ? "DeviceCMYK" : s.components == 3 ? "DeviceRGB" : "DeviceGray";
    pdfwrt_printf(doc, "/ColorSpace /%s\n", space);
  }
  pdfwrt_printf(doc, "/Length %ld\n>>\nstream\n", static_cast<long>(s.bytes.length));
  // Encryption comes after all compression, as a reader decrypts before applying the filters. It
  // works in place on the byte count already written as /Length.
  pdfwrt_encryptForObject(doc, e->objectNumber, s.bytes.data, s.bytes.length);
  rc = pdfwrt_writeRaw(doc, s.bytes.data, s.bytes.length);
  if (rc < 0) return rc;
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  // Success gives the file position after the object, unlike pdfwrt_writeSoftMaskObject, which
  // returns 1.
  return static_cast<int64_t>(doc->position);
}

int pdfwrt_writeSoftMaskObject(PDFWRTDoc* doc, PDFWRTImageInfo* e) {
  if (!doc || !e) return VK_ERR_NULL_POINTER;
  KernelBytes samples;
  VKRHANDLE h = V_RedirectedTempFileOpenA(e->maskFile, O_RDONLY, 0x100);
  if (h == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  // Seeking to the end yields the size; the second seek goes back to the start before reading.
  const int64_t size = V_RedirectedTempFileSeek(h, 0, VK_SEEK_END);
  int rc = VK_SUCCESS;
  if (size <= 0 || V_RedirectedTempFileSeek(h, 0, VK_SEEK_SET) != 0) {
    rc = VK_ERR_FILE_READ;
  } else {
    samples.data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(size), 1, __LINE__, __FILE__));
    samples.length = static_cast<uint64_t>(size);
    if (!samples.data) rc = VK_ERR_NO_MEMORY;
    else if (V_RedirectedTempFileReadBig(h, samples.data, size) != size) rc = VK_ERR_FILE_READ;
  }
  // Closed on success and failure alike, before the status is examined.
  V_RedirectedTempFileClose(h);
  if (rc != VK_SUCCESS) return rc;
  // A mask that does not cover the image would be read past its end.
  if (samples.length != static_cast<uint64_t>(e->width) * static_cast<uint64_t>(e->height)) return VK_ERR_FORMAT;
  // The raw size had to be checked before this call, which replaces length by the deflated size.
  if (!DeflateInto(doc, &samples, compressBound(static_cast<uLong>(samples.length)))) return VK_ERR_NO_MEMORY;
  // Records the deflated length, not the number of mask samples.
  e->maskLength = static_cast<int64_t>(samples.length);
  if (!pdfwrt_beginObject(doc, e->maskObjectNumber)) return VK_ERR_NO_MEMORY;
  // The samples are not premultiplied, so no /Matte.
  pdfwrt_printf(doc,
                "<</BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode /Width %d /Height %d /Length %d "
                "/Subtype /Image /Type /XObject>>\n",
                e->width, e->height, static_cast<int>(samples.length));
  pdfwrt_write(doc, "stream\n");
  pdfwrt_encryptForObject(doc, e->maskObjectNumber, samples.data, samples.length);
  rc = pdfwrt_writeRaw(doc, samples.data, samples.length);
  if (rc < 0) return rc;
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  return 1;
}

// Walks the JBIG2 segment headers and moves segments associated with page 0 to page 1, the page
// embedded data belong to. Other associations stay. Data that end early stop the walk; segments
// already passed keep their change.
void pdfwrt_fixJbig2PageAssociation(uint8_t* data, uint64_t length) {
  uint64_t at = 0;
  // at never exceeds length, because a segment is skipped only if it fits entirely, so the
  // unsigned difference cannot wrap. More than 5 bytes are needed to read h[5].
  while (length - at > 5) {
    const uint8_t* h = data + at;
    const uint64_t left = length - at;
    // The top three bits hold the number of referred-to segments, or mark the long form when above
    // 4.
    const uint32_t referred = h[5] >> 5;
    uint64_t page, end;
    if (referred <= 4) {
      if (left <= referred + 11) return;
      // Four bytes of number, one of flags, one of count, then one byte per reference: with 2
      // references the page is at 8 and the data length at 9.
      page = 6 + referred;
      end = 7 + referred;
    } else {
      if (left <= 9) return;
      // The long form keeps the count in the low 29 bits of a four-byte field.
      const uint32_t n = (uint32_t(h[5]) << 24 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 8 | h[8]) & 0x1FFFFFFF;
      // One byte per reference plus the retention bits, n + 1 of them rounded up to bytes: n = 5
      // gives k = 6, so the page is at 15.
      const uint64_t k = n + (n + 8) / 8;
      if (left <= k + 14) return;
      page = 9 + k;
      end = 10 + k;
    }
    if (data[at + page] == 0) data[at + page] = 1;
    const uint8_t* d = data + at + end;
    const uint64_t dataLength = uint64_t(d[0]) << 24 | uint64_t(d[1]) << 16 | uint64_t(d[2]) << 8 | d[3];
    // A length reaching past the buffer ends the walk; this includes 0xFFFFFFFF, which marks an
    // unknown length.
    if (end + 4 + dataLength > left) return;
    at += end + 4 + dataLength;
  }
}
