// A page image file (PNG or TIFF) as 8-bit grey rows, for the engine
// harness. Read with libpng and libtiff alone: the harness is timed as a
// whole process, and a general image library costs it a hundred shared
// libraries to load before the page is even opened.
//
// Grey pages come back as their own levels, bilevel PNG pages as their own
// rows of bits (1 white, most significant bit first), bilevel TIFF pages as
// grey 0 and 255; colour is weighted 0.299, 0.587, 0.114.
#ifndef ENGINE_TOOLS_PAGE_IMAGE_H
#define ENGINE_TOOLS_PAGE_IMAGE_H

#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

namespace page_image {

struct Grey {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width bytes a row
  // A bilevel PNG instead: (width + 7) / 8 bytes a row, the bits past the
  // width set (white), `pixels` empty.
  bool bilevel = false;
  std::vector<uint8_t> bits;
};

namespace detail {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

inline void silent(png_structp, png_const_charp) {}
[[noreturn]] inline void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

inline bool read_png(FILE* file, Grey* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, silent);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;  // before setjmp: a longjmp skips no destructor
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_user_limits(png, 1 << 16, 1 << 16);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Bilevel rows are read as they are stored: no grey bytes to make and
  // threshold again.
  out->bilevel = type == PNG_COLOR_TYPE_GRAY && depth == 1;
  if (depth > 8) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (!(type & PNG_COLOR_MASK_COLOR) && depth < 8 && !out->bilevel) png_set_expand_gray_1_2_4_to_8(png);
  if ((type & PNG_COLOR_MASK_COLOR) || type == PNG_COLOR_TYPE_PALETTE) png_set_rgb_to_gray(png, 1, 0.299, 0.587);
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->width = static_cast<int32_t>(png_get_image_width(png, info));
  out->height = static_cast<int32_t>(png_get_image_height(png, info));
  const size_t row_bytes = out->bilevel ? (static_cast<size_t>(out->width) + 7) / 8 : static_cast<size_t>(out->width);
  if (png_get_channels(png, info) != 1 || png_get_rowbytes(png, info) != row_bytes) png_longjmp(png, 1);
  std::vector<uint8_t>& target = out->bilevel ? out->bits : out->pixels;
  target.resize(row_bytes * static_cast<size_t>(out->height));
  rows.resize(static_cast<size_t>(out->height));
  for (int32_t r = 0; r < out->height; ++r) rows[size_t(r)] = target.data() + size_t(r) * row_bytes;
  png_read_image(png, rows.data());
  const int spare = static_cast<int>(row_bytes * 8 - static_cast<size_t>(out->width));
  if (out->bilevel && spare > 0)
    for (int32_t r = 0; r < out->height; ++r) rows[size_t(r)][row_bytes - 1] |= static_cast<uint8_t>((1u << spare) - 1);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

inline bool read_tiff(const char* path, Grey* out) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path, "r"), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0 || w > (1u << 16) || h > (1u << 16)) return false;
  std::vector<uint32_t> rgba(size_t(w) * size_t(h));
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) return false;
  out->width = static_cast<int32_t>(w);
  out->height = static_cast<int32_t>(h);
  out->pixels.resize(rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t p = rgba[i];
    // Fixed-point 0.299 / 0.587 / 0.114 (sum 2^14): grey levels stay exact.
    out->pixels[i] = static_cast<uint8_t>((TIFFGetR(p) * 4899u + TIFFGetG(p) * 9617u + TIFFGetB(p) * 1868u + 8192u) >> 14);
  }
  return true;
}

}  // namespace detail

// False when the file cannot be opened or is no readable PNG or TIFF.
inline bool read_grey(const std::string& path, Grey* out) {
  std::unique_ptr<FILE, detail::FileCloser> file(fopen(path.c_str(), "rb"));
  if (!file) return false;
  uint8_t head[8] = {};
  const size_t n = fread(head, 1, sizeof head, file.get());
  if (n == 8 && png_sig_cmp(head, 0, 8) == 0) {
    rewind(file.get());
    return detail::read_png(file.get(), out);
  }
  if (n >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))) {
    file.reset();
    return detail::read_tiff(path.c_str(), out);
  }
  return false;
}

}  // namespace page_image

#endif
