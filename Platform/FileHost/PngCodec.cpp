#include <png.h>

#include <cstring>

#include "ByteReader.h"
#include "ImageCodecs.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (in->Read(out, count) != count) png_error(png, "truncated");
}

void WriteToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void FlushNothing(png_structp) {}

void Warning(png_structp, png_const_charp) {}

// Failures become statuses, not lines on stderr.
[[noreturn]] void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

int PngDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details) {
  if (size < 8 || png_sig_cmp(data, 0, 8)) return VK_ERR_FORMAT;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
  if (!png) return VK_ERR_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  MemoryInput in{data, size, 0};
  // Every object with a destructor lives before setjmp, so a longjmp out of
  // libpng skips none of them.
  std::vector<png_bytep> rowPointers;
  std::vector<VK_RGBQUAD> palette;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return VK_ERR_FORMAT;
  }
  std::vector<png_bytep>* rows = &rowPointers;
  png_set_read_fn(png, &in, ReadFromMemory);
  png_set_user_limits(png, 1 << 20, 1 << 20);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  int bpp = 0;
  int transparentIndex = -1;
  bool alpha = false;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    bpp = depth;
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    palette.assign(1u << depth, VK_RGBQUAD{});
    for (int i = 0; i < count && i < (1 << depth); ++i)
      palette[i] = VK_RGBQUAD{entries[i].blue, entries[i].green, entries[i].red, 0};
    png_bytep trans = nullptr;
    int transCount = 0;
    if (png_get_tRNS(png, info, &trans, &transCount, nullptr)) {
      for (int i = 0; i < transCount; ++i)
        if (trans[i] == 0) { transparentIndex = i; break; }
    }
  } else if (type == PNG_COLOR_TYPE_GRAY && depth <= 8 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    bpp = depth;
  } else if (type == PNG_COLOR_TYPE_GRAY && depth == 16 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_gray_to_rgb(png);
    bpp = 48;
  } else {
    if (type & PNG_COLOR_MASK_PALETTE) png_set_palette_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (depth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png), alpha = true;
    if (type & PNG_COLOR_MASK_ALPHA) alpha = true;
    png_set_bgr(png);
    const bool wide = depth == 16;
    if (wide) png_set_swap(png);
    bpp = (alpha ? 4 : 3) * (wide ? 16 : 8);
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (pic.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), bpp) != VK_SUCCESS) {
    png_destroy_read_struct(&png, &info, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  if (bpp <= 8) {
    if (palette.empty()) pic.SetGreyPalette();
    else pic.palette = palette;
  }
  pic.transparentIndex = transparentIndex;
  pic.hasAlpha = alpha;
  if (!pic.headerOnly) {
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = pic.Row(static_cast<int32_t>(y));
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
  }
  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
    pic.xdpi = static_cast<int32_t>(rx * 0.0254 + 0.5);
    pic.ydpi = static_cast<int32_t>(ry * 0.0254 + 0.5);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  details.codec = Codec::Png;
  details.format = VK_FMT_PNG;
  details.pages = 1;
  std::strcpy(details.compression, "PNG");
  return VK_SUCCESS;
}

namespace {

int WritePng(const Picture* const pic, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
  if (!png) return VK_ERR_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  std::vector<uint8_t> opaque;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return VK_ERR_FILE_WRITE;
  }
  png_set_write_fn(png, &out, WriteToVector, FlushNothing);
  const int bpp = pic->bpp;
  int type = 0, depth = 8;
  if (bpp <= 8) {
    depth = bpp;
    if (pic->IsGreyPalette() && pic->transparentIndex < 0) {
      type = PNG_COLOR_TYPE_GRAY;
    } else {
      type = PNG_COLOR_TYPE_PALETTE;
      for (const VK_RGBQUAD& q : pic->palette) plte.push_back(png_color{q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
  } else {
    depth = bpp >= 48 ? 16 : 8;
    type = (bpp == 32 || bpp == 64) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  }
  png_set_IHDR(png, info, pic->width, pic->height, depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    if (pic->transparentIndex >= 0 && pic->transparentIndex < static_cast<int>(plte.size())) {
      trns.assign(pic->transparentIndex + 1, 255);
      trns[pic->transparentIndex] = 0;
      png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    }
  }
  if (pic->xdpi > 0 && pic->ydpi > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(pic->xdpi / 0.0254 + 0.5),
                 static_cast<png_uint_32>(pic->ydpi / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (bpp > 8) png_set_bgr(png);
  if (depth == 16) png_set_swap(png);
  // 32-bit pictures without alpha store 0 there; PNG must see them opaque.
  const bool fillAlpha = (bpp == 32 || bpp == 64) && !pic->hasAlpha;
  if (fillAlpha) opaque.resize(pic->stride);
  for (int32_t y = 0; y < pic->height; ++y) {
    const uint8_t* row = pic->Row(y);
    if (fillAlpha) {
      std::memcpy(opaque.data(), row, pic->stride);
      const int sample = bpp / 32;
      for (int32_t x = 0; x < pic->width; ++x)
        std::memset(&opaque[(4 * x + 3) * sample], 0xFF, sample);
      row = opaque.data();
    }
    png_write_row(png, const_cast<png_bytep>(row));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return VK_SUCCESS;
}

}  // namespace

int PngEncode(const Picture& src, std::vector<uint8_t>& out) {
  if (src.bpp != 16) return WritePng(&src, out);
  Picture converted;
  int st = ConvertDepth(src, 24, converted);
  return st == VK_SUCCESS ? WritePng(&converted, out) : st;
}

}  // namespace vkfil
