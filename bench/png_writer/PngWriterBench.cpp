// The PNG writer of conversions (V_SaveBitmapA to a .png file) against
// libpng with its defaults (adaptive filters, deflate level 6) writing the
// same pages to a file: a text PDF page and a DOCX page (written by
// reportlab and python3-docx) rendered by the file host at 96 and 300 dpi,
// and the 300-dpi PDF page as a bilevel picture. Goals on every page: our
// time at most 0.5x libpng's, our file at most 1.10x its size. Exits 1 when
// a goal is missed.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "SampleDocuments.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace {

constexpr int kRounds = 7;
constexpr double kTimeGoal = 0.5, kSizeGoal = 1.10;

// The page as black and white (grey level below 160 is black), 1 bit a pixel.
bool Bilevel(const BITMAPHANDLE& colour, BITMAPHANDLE* out) {
  std::memset(out, 0, sizeof *out);
  if (V_CreateBitmap(out, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, colour.Width, colour.Height, 1, VK_ORDER_BGR,
                     nullptr, VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return false;
  out->XResolution = colour.XResolution;
  out->YResolution = colour.YResolution;
  std::vector<uint8_t> row(static_cast<size_t>(colour.BytesPerLine));
  for (int32_t y = 0; y < colour.Height; ++y) {
    V_GetBitmapRow(&colour, row.data(), y, static_cast<uint32_t>(row.size()));
    uint8_t* bits = out->Data + static_cast<size_t>(y) * out->BytesPerLine;
    std::memset(bits, 0, static_cast<size_t>(out->BytesPerLine));
    for (int32_t x = 0; x < colour.Width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * 3];
      if ((p[0] + 2 * p[1] + p[2]) / 4 >= 160) bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}

// libpng as a program writes a page when it sets nothing but the header.
bool LibpngDefaults(const BITMAPHANDLE& bitmap, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  const bool grey = bitmap.BitsPerPixel == 1;
  png_set_IHDR(png, info, bitmap.Width, bitmap.Height, grey ? 1 : 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, static_cast<png_uint_32>(bitmap.XResolution / 0.0254 + 0.5),
               static_cast<png_uint_32>(bitmap.YResolution / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (!grey) png_set_bgr(png);
  for (int32_t y = 0; y < bitmap.Height; ++y) png_write_row(png, bitmap.Data + static_cast<size_t>(y) * bitmap.BytesPerLine);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main() {
  const std::string dir = vkbench::MakeSampleDocuments(VK_FIXTURE_SCRIPTS);
  if (dir.empty()) return 1;
  struct Page {
    const char* name;
    BITMAPHANDLE bitmap;
  };
  std::vector<Page> pages;
  for (const char* kind : {"pdf", "docx"})
    for (int dpi : {96, 300}) {
      static char names[4][32];
      char* name = names[pages.size()];
      std::snprintf(name, sizeof names[0], "%s page, %d dpi", kind, dpi);
      Page page{name, {}};
      if (!vkbench::FileHostRenderPage(dir + "/sample." + kind, 1, dpi, &page.bitmap)) {
        std::fprintf(stderr, "cannot render %s\n", name);
        return 1;
      }
      pages.push_back(page);
    }
  Page bilevel{"pdf page, 300 dpi, bilevel", {}};
  if (!Bilevel(pages[1].bitmap, &bilevel.bitmap)) return 1;
  pages.push_back(bilevel);

  bool met = true;
  std::printf("%-28s %10s %10s %7s %10s %10s %7s\n", "page", "ours ms", "libpng ms", "ratio", "ours KB", "libpng KB",
              "ratio");
  for (Page& page : pages) {
    const std::string ours = dir + "/ours.png", theirs = dir + "/libpng.png";
    double ourBest = 1e9, theirBest = 1e9;
    bool ok = true;
    vkbench::BestAlternating(
        kRounds, [&] { ok = ok && V_SaveBitmapA(ours.c_str(), &page.bitmap, VK_FMT_PNG, 0, 0, nullptr) == 1; },
        [&] { ok = ok && LibpngDefaults(page.bitmap, theirs); }, &ourBest, &theirBest);
    if (!ok) {
      std::fprintf(stderr, "%s: a write failed\n", page.name);
      return 1;
    }
    // Our file must read back as the page it was written from.
    BITMAPHANDLE back;
    std::memset(&back, 0, sizeof back);
    bool same = V_LoadBitmapA(ours.c_str(), &back, VK_BITMAPHANDLE_SIZE, page.bitmap.BitsPerPixel, VK_ORDER_BGR,
                              nullptr, nullptr) == 1 &&
                back.Width == page.bitmap.Width && back.Height == page.bitmap.Height;
    const size_t rowBytes = (static_cast<size_t>(page.bitmap.Width) * page.bitmap.BitsPerPixel + 7) / 8;
    for (int32_t y = 0; same && y < back.Height; ++y)
      same = std::memcmp(back.Data + static_cast<size_t>(y) * back.BytesPerLine,
                         page.bitmap.Data + static_cast<size_t>(y) * page.bitmap.BytesPerLine, rowBytes) == 0;
    V_FreeBitmap(&back);
    const double time = ourBest / theirBest;
    const double size = static_cast<double>(FileSize(ours)) / static_cast<double>(FileSize(theirs));
    std::printf("%-28s %10.2f %10.2f %7.3f %10.1f %10.1f %7.3f%s\n", page.name, ourBest * 1e3, theirBest * 1e3, time,
                FileSize(ours) / 1024.0, FileSize(theirs) / 1024.0, size, same ? "" : "  (pixels differ)");
    if (time > kTimeGoal || size > kSizeGoal || !same) met = false;
    V_FreeBitmap(&page.bitmap);
  }
  std::printf("goals: time at most %.2fx libpng's defaults, size at most %.2fx: %s\n", kTimeGoal, kSizeGoal,
              met ? "met" : "MISSED");
  V_FileHostShutdown();
  std::system(("rm -rf '" + dir + "'").c_str());
  return met ? 0 : 1;
}
