// Codec choice by content and by host format id.
#include <tiffio.h>

#include <cstring>

#include "ImageCodecs.h"
#include "MetafileCodec.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {

// Tests run from the firmest signature to the loosest; the metafile probe comes last and takes
// only what no other test claimed. Each size check guards the bytes compared after it, so short
// data falls through to None.
Codec DetectCodec(const uint8_t* data, size_t size) {
  if (!data) return Codec::None;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return Codec::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Codec::Jpeg;
  // Both byte orders of classic TIFF (42, '*') and of BigTIFF (43, '+'). The length of 4 makes
  // memcmp compare the zero byte too.
  if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
                    std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0))
    return Codec::Tiff;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Codec::Gif;
  // Two letters are weak evidence, so 18 bytes are asked for: the 14-byte file header and the
  // 4-byte size that opens the info header.
  if (size >= 18 && data[0] == 'B' && data[1] == 'M') return Codec::Bmp;
  switch (DetectMetafile(data, size)) {
    case MetafileKind::Wmf: return Codec::Wmf;
    case MetafileKind::Emf: return Codec::Emf;
    case MetafileKind::Pict: return Codec::Pict;
    default: return Codec::None;
  }
}

// The sink's abort status doubles as the signal that a row arrived. decodeRows has to hand the
// sink's status back unchanged, or the depth is lost and 0 comes out.
int32_t FirstRowDepth(
    const std::function<int(Picture& head, ImageDetails& details, const PictureRowSink& rows)>& decodeRows) {
  Picture head;
  ImageDetails details;
  int32_t depth = 0;
  const PictureRowSink stop = [&depth](const Picture& pic, const uint8_t*, int32_t) {
    depth = pic.bpp;
    return VK_ERR_USER_ABORT;
  };
  // A decode that fails earlier, or succeeds without giving a row, ends with another status and so
  // answers 0.
  return decodeRows(head, details, stop) == VK_ERR_USER_ABORT ? depth : 0;
}

// Keep this in step with EncodeImage's switch. Raw samples, JPEG 2000 and JBIG2 can be written
// there but have no codec here, so they give None.
Codec CodecForFormat(int32_t format) {
  switch (format) {
    case VK_FMT_GIF: return Codec::Gif;
    case VK_FMT_LOSSLESS: case 17: case 29: case VK_FMT_PNG: return Codec::Png;
    case VK_FMT_BMP: return Codec::Bmp;
    case VK_FMT_JPEG: case VK_FMT_JPEG_420: case VK_FMT_JPEG_422: return Codec::Jpeg;
    case VK_FMT_CCITT_G3_1D: case VK_FMT_CCITT_G3_2D: case VK_FMT_CCITT_G4:
    case VK_FMT_TIFF_LZW: case VK_FMT_TIFF: return Codec::Tiff;
    case VK_FMT_WMF: return Codec::Wmf;
    case VK_FMT_EMF: return Codec::Emf;
    case VK_FMT_PICT: return Codec::Pict;
    default: return Codec::None;
  }
}

int DecodeImageFile(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
                PageIndex* index) {
  // Page 0 or below counts as the first page. A later page of a JPEG goes on to DecodeImage, which
  // refuses it.
  if (page <= 1 && DetectCodec(data, size) == Codec::Jpeg) return JpegDecodeFile(data, size, pic, details);
  return DecodeImage(data, size, page, pic, details, index);
}

int DecodeImage(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
                PageIndex* index) {
  // Only TIFF and GIF hold several pages. Page 2 of unrecognised data therefore answers
  // VK_ERR_PAGE_RANGE, not VK_ERR_FORMAT.
  if (page > 1 && DetectCodec(data, size) != Codec::Tiff && DetectCodec(data, size) != Codec::Gif)
    return VK_ERR_PAGE_RANGE;
  switch (DetectCodec(data, size)) {
    case Codec::Png: return PngDecode(data, size, pic, details);
    case Codec::Jpeg: return JpegDecode(data, size, pic, details);
    case Codec::Tiff: return TiffDecode(data, size, page, pic, details, index);
    case Codec::Bmp: return BmpDecode(data, size, pic, details);
    case Codec::Gif: return GifDecode(data, size, page, pic, details, index);
    case Codec::Wmf: case Codec::Emf: case Codec::Pict: {
      // MetafileDecode is handed only the format field, so the codec is recorded here, before the
      // decode and whatever its status.
      details.codec = DetectCodec(data, size);
      return MetafileDecode(data, size, pic, details.format);
    }
    default: return VK_ERR_FORMAT;
  }
}

// quality reaches the JPEG and JPEG 2000 encoders only; the other formats ignore it.
int EncodeImage(const Picture& pic, int32_t format, int32_t quality, std::vector<uint8_t>& out) {
  if (pic.width <= 0 || pic.height <= 0) return VK_ERR_EMPTY_BITMAP;
  switch (format) {
    case VK_FMT_GIF: return GifEncode(pic, out);
    case VK_FMT_LOSSLESS: case 17: case 29: case VK_FMT_PNG: return PngEncode(pic, out);
    case VK_FMT_BMP: return BmpEncode(pic, out);
    case VK_FMT_JPEG: case VK_FMT_JPEG_420: case VK_FMT_JPEG_422: return JpegEncode(pic, quality, out);
    // Formats a PDF stream carries are bare coded data, not TIFF files.
    case VK_FMT_CCITT_G3_1D: return TiffEncode(pic, COMPRESSION_CCITTFAX3, 0, true, out);
    case VK_FMT_CCITT_G3_2D: return TiffEncode(pic, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, true, out);
    case VK_FMT_CCITT_G4: return TiffEncode(pic, COMPRESSION_CCITTFAX4, 0, true, out);
    case VK_FMT_TIFF_LZW: return TiffEncode(pic, COMPRESSION_LZW, 0, true, out);
    case VK_FMT_TIFF:
      // A whole TIFF file this time, not a bare strip. Group 4 codes bilevel pixels only, so every
      // other depth takes LZW.
      return TiffEncode(pic, pic.bpp == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW, 0, false, out);
    case VK_FMT_RAW_SAMPLES: return RawSamplesEncode(pic, false, out);
    case VK_FMT_JPEG2000: return Jpeg2000Encode(pic, quality, out);
    case VK_FMT_JBIG2: return Jbig2Encode(pic, out);
    default: return VK_ERR_NOT_AVAILABLE;
  }
}

int RawSamplesEncode(const Picture& src, bool alphaOnly, std::vector<uint8_t>& out) {
  if (alphaOnly && src.bpp <= 8) {
    // An alpha channel already taken out as a grey bitmap: its grey levels.
    std::vector<uint8_t> bgra(static_cast<size_t>(src.width) * 4);
    out.clear();
    out.reserve(static_cast<size_t>(src.width) * static_cast<size_t>(src.height));
    for (int32_t y = 0; y < src.height; ++y) {
      RowToBgra(src, y, bgra.data());
      // Byte 1 of a B,G,R,A pixel is green; in a grey picture the three colours are equal, so one
      // of them is the level.
      for (int32_t x = 0; x < src.width; ++x) out.push_back(bgra[4 * static_cast<size_t>(x) + 1]);
    }
    return VK_SUCCESS;
  }
  if (alphaOnly && src.bpp != 32 && src.bpp != 64) return VK_ERR_UNSUPPORTED_DEPTH;
  Picture converted;
  const Picture* pic = &src;
  // The loops below have no case for 16 or 64-bit colour, so these become 24 and 48 first. For
  // alphaOnly a 64-bit picture stays as it is, since the conversion would drop the alpha.
  if (src.bpp == 16 || (src.bpp == 64 && !alphaOnly)) {
    int st = ConvertDepth(src, src.bpp == 16 ? 24 : 48, converted);
    if (st != VK_SUCCESS) return st;
    pic = &converted;
  }
  const int bpp = pic->bpp;
  out.clear();
  for (int32_t y = 0; y < pic->height; ++y) {
    const uint8_t* row = pic->Row(y);
    if (alphaOnly) {
      const int px = bpp / 8;
      // The last byte of the pixel: byte 3 of 4, or byte 7 of 8, the high byte of a 16-bit alpha.
      // A picture without alpha counts as opaque, 255.
      for (int32_t x = 0; x < pic->width; ++x) out.push_back(pic->hasAlpha ? row[x * px + px - 1] : 255);
    } else if (bpp <= 8) {
      // Copies the used bytes and leaves out the row's padding: 10 pixels of 1 bit take (10 + 7) /
      // 8 = 2 bytes. Palette indices go out as stored.
      out.insert(out.end(), row, row + (static_cast<size_t>(pic->width) * bpp + 7) / 8);
    } else if (bpp == 24 || bpp == 32) {
      const int px = bpp / 8;
      for (int32_t x = 0; x < pic->width; ++x)
        out.push_back(row[x * px + 2]), out.push_back(row[x * px + 1]), out.push_back(row[x * px]);
    } else {  // 48: big-endian 16-bit R,G,B
      // Samples are stored B,G,R with the low byte first, so for the first pixel the bytes go out
      // in the order 5, 4, 3, 2, 1, 0.
      for (int32_t x = 0; x < pic->width; ++x)
        for (int c = 2; c >= 0; --c) out.push_back(row[6 * x + 2 * c + 1]), out.push_back(row[6 * x + 2 * c]);
    }
  }
  return VK_SUCCESS;
}

}  // namespace vkfil
