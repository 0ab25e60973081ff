// Pages compared by their ink, for tests that hold our rendering against
// another renderer's: grey pages from the file host or from a PGM file, and
// an F1 of 4 x 4-pixel ink cells that tolerates a cell of displacement
// (renderers differ in antialiasing and by a pixel in placement).
#ifndef VK_TESTSUPPORT_INK_COMPARE_H
#define VK_TESTSUPPORT_INK_COMPARE_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "vkfil.h"
#include "vkkrn.h"

namespace vk_ink {

// A page of grey levels.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> v;
};

inline bool LoadGreyPage(VkFileHostDocument* doc, int page, int dpi, Grey* out) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  request.Order = VK_ORDER_BGR;
  request.Settings.uStructSize = sizeof request.Settings;
  V_GetRasterizeDocOptions(&request.Settings);
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  BITMAPHANDLE b;
  std::memset(&b, 0, sizeof b);
  if (V_FileHostLoadPage(doc, &request, &b) != VK_SUCCESS) return false;
  out->width = b.Width;
  out->height = b.Height;
  out->v.resize(static_cast<size_t>(b.Width) * b.Height);
  const int step = b.BitsPerPixel / 8;
  for (int y = 0; y < b.Height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(b.Data) + static_cast<size_t>(y) * b.BytesPerLine;
    for (int x = 0; x < b.Width; ++x) {
      const uint8_t* p = row + x * step;
      out->v[static_cast<size_t>(y) * b.Width + x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
  }
  V_FreeBitmap(&b);
  return true;
}

inline bool ReadPgm(const std::string& path, Grey* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out->width >> out->height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || out->width <= 0 || out->height <= 0) return false;
  out->v.resize(static_cast<size_t>(out->width) * out->height);
  in.read(reinterpret_cast<char*>(out->v.data()), static_cast<std::streamsize>(out->v.size()));
  return static_cast<size_t>(in.gcount()) == out->v.size();
}

// A page of a PDF as pdftoppm rasters it in grey at dpi, through the PGM
// file stem.pgm; false when pdftoppm or the file fails.
inline bool PdftoppmGreyPage(const std::string& pdf, int page, int dpi, const std::string& stem, Grey* out) {
  const std::string n = std::to_string(page);
  const std::string command = "pdftoppm -q -gray -r " + std::to_string(dpi) + " -singlefile -f " + n + " -l " + n +
                              " '" + pdf + "' '" + stem + "'";
  return std::system(command.c_str()) == 0 && ReadPgm(stem + ".pgm", out);
}

// Ink in 4 x 4 cells (a cell is ink when any pixel is darker than 160);
// each side's ink cells that have ink of the other within one cell, as an
// F1: renderers differ in antialiasing and by a pixel in placement.
inline double InkF1(const Grey& a, const Grey& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  const int cw = (a.width + 3) / 4, ch = (a.height + 3) / 4;
  auto cells = [&](const Grey& g) {
    std::vector<uint8_t> c(static_cast<size_t>(cw) * ch, 0);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.v[static_cast<size_t>(y) * g.width + x] < 160) c[static_cast<size_t>(y / 4) * cw + x / 4] = 1;
    return c;
  };
  const std::vector<uint8_t> ca = cells(a), cb = cells(b);
  auto matched = [&](const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, long* total) {
    long hit = 0;
    *total = 0;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        if (!from[static_cast<size_t>(y) * cw + x]) continue;
        ++*total;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int yy = y + dy, xx = x + dx;
            near = yy >= 0 && yy < ch && xx >= 0 && xx < cw && to[static_cast<size_t>(yy) * cw + xx];
          }
        hit += near;
      }
    return hit;
  };
  long totalA, totalB;
  const long hitA = matched(ca, cb, &totalA), hitB = matched(cb, ca, &totalB);
  if (totalA == 0 && totalB == 0) return 1;
  if (totalA == 0 || totalB == 0) return 0;
  const double precision = static_cast<double>(hitA) / totalA, recall = static_cast<double>(hitB) / totalB;
  return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

// Page 1 of a PDF through pdftoppm at dpi (stem.ppm is written), grey as
// LoadGreyPage makes it: the mean of the three channels.
inline bool PdftoppmGrey(const std::string& pdf, int dpi, const std::string& stem, Grey* out) {
  const std::string command =
      "pdftoppm -r " + std::to_string(dpi) + " -singlefile -f 1 -l 1 '" + pdf + "' '" + stem + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(stem + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out->width >> out->height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || out->width <= 0 || out->height <= 0 || out->width > 30000 ||
      out->height > 30000)
    return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(out->width) * out->height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (static_cast<size_t>(in.gcount()) != rgb.size()) return false;
  out->v.resize(rgb.size() / 3);
  for (size_t i = 0; i < out->v.size(); ++i)
    out->v[i] = static_cast<uint8_t>((rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
  return true;
}

// Table rules of a page: bands of neighbouring rows (horizontal) or
// columns holding a near-black run (below 64) of at least minRun pixels,
// each band one rule's pixel lines, first and last.
inline std::vector<std::pair<int, int>> BlackRuleBands(const Grey& page, bool horizontal, int minRun) {
  std::vector<std::pair<int, int>> bands;
  const int lines = horizontal ? page.height : page.width, along = horizontal ? page.width : page.height;
  for (int i = 0; i < lines; ++i) {
    int run = 0, longest = 0;
    for (int k = 0; k < along && longest < minRun; ++k) {
      const size_t at = horizontal ? static_cast<size_t>(i) * page.width + k : static_cast<size_t>(k) * page.width + i;
      run = page.v[at] < 64 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest < minRun) continue;
    if (!bands.empty() && bands.back().second == i - 1)
      bands.back().second = i;
    else
      bands.push_back({i, i});
  }
  return bands;
}

// Of the other renderer's rule bands (rules 1.5 in across, 0.6 in down at
// dpi), how many ours repeat: a band of ours starting within `near` pixels,
// as many pixels thick give or take one. Smeared over grey pixels, a rule
// of ours is lighter than the limit and missed. *total: theirs.
inline int RuleBandsFound(const Grey& ours, const Grey& theirs, int dpi, int near, int* total) {
  int found = 0;
  *total = 0;
  for (const bool horizontal : {true, false}) {
    const int minRun = horizontal ? dpi * 3 / 2 : dpi * 3 / 5;
    const auto a = BlackRuleBands(ours, horizontal, minRun), b = BlackRuleBands(theirs, horizontal, minRun);
    for (const auto& band : b) {
      ++*total;
      found += std::any_of(a.begin(), a.end(), [&](const std::pair<int, int>& o) {
        return std::abs(o.first - band.first) <= near &&
               std::abs((o.second - o.first) - (band.second - band.first)) <= 1;
      });
    }
  }
  return found;
}

}  // namespace vk_ink

#endif
