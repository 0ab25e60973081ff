/*
 * Runs mutool to draw page 1 into a PNG beside the PDF, loads it at 24 bits and unpacks it into
 * three bytes per pixel, row 0 first. A failed command or load gives back the empty Raster.
 */
#include "PdfImageTestSupport.h"

#include <cstring>

#include "vkbitmap.h"
#include "vkfil.h"

Raster RenderMupdf(const std::string& pdf, int dpi, const std::string& password) {
  const std::string png = pdf + ".mupdf.png";
  const std::string option = password.empty() ? "" : "-p '" + password + "' ";
  Raster r;
  if (RunCommand("mutool draw -q -r " + std::to_string(dpi) + " -c rgb " + option + "-o '" + png + "' '" + pdf +
                 "' 1") != 0)
    return r;
  BITMAPHANDLE b;
  std::memset(&b, 0, sizeof b);
  if (V_LoadBitmapA(png.c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, 0, nullptr, nullptr) != 1) return r;
  r.width = b.Width;
  r.height = b.Height;
  r.pixels.reserve(static_cast<size_t>(b.Width) * b.Height * 3);
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) {
      // The row comes before the column here. The low byte is stored first: 0x030201 becomes 1, 2,
      // 3.
      const uint32_t c = static_cast<uint32_t>(V_GetPixelColor(&b, y, x));
      r.pixels.push_back(uint8_t(c)), r.pixels.push_back(uint8_t(c >> 8)), r.pixels.push_back(uint8_t(c >> 16));
    }
  V_FreeBitmap(&b);
  return r;
}
