// Build-time tool: draws the tall math symbols from Noto Sans Math, black on
// transparent, stretched to the pixel size each picture is stored at, and
// writes them as PNG files named by their code point (the vertical bar is a
// solid black RGB strip).
//   MakeMathSymbolPictures <output directory>
#include <cstdio>
#include <cstring>
#include <string>

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

namespace {

// The file name comes from code but the drawn glyph from utf8, so both must describe the same
// character. Width and height are the final size in pixels.
struct SymbolJob {
  unsigned code;
  const char* utf8;
  int width, height;
};

// Width and height are applied independently of each other, so changing one alters the glyph's
// proportions.
const SymbolJob kJobs[] = {
    {0x2211, "\xe2\x88\x91", 179, 276}, {0x221A, "\xe2\x88\x9a", 94, 180},
    {0x0028, "(", 79, 381},             {0x007B, "{", 66, 382},
    {0x005B, "[", 43, 379},             {0x222B, "\xe2\x88\xab", 97, 325},
    {0x222C, "\xe2\x88\xac", 163, 324}, {0x222D, "\xe2\x88\xad", 220, 326},
    {0x220F, "\xe2\x88\x8f", 211, 288}, {0x22C1, "\xe2\x8b\x81", 207, 288},
    {0x22C3, "\xe2\x8b\x83", 184, 291}, {0x222E, "\xe2\x88\xae", 100, 323},
    {0x222F, "\xe2\x88\xaf", 159, 323}, {0x2230, "\xe2\x88\xb0", 218, 323},
};

// Side of the square scratch canvas in pixels. It must hold the glyph drawn at size 500 from (300,
// 200), since ink past an edge would be lost before the crop.
constexpr int kCanvas = 1400;

// Encodes in memory first, so a failed encoding creates no file. The bitmap stays the caller's to
// free.
bool SavePng(BITMAPHANDLE* bitmap, const std::string& path) {
  void* handle = nullptr;
  uint64_t size = 0;
  if (V_SaveBitmapMemoryA(&handle, bitmap, VK_FMT_PNG, 0, 0, &size) != 1 || !handle) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(handle, 1, size, file) == size;
  // Closing flushes buffered bytes, so a full disk may show up only here. The close stands left of
  // && so that it runs even after a short write.
  if (file) ok = std::fclose(file) == 0 && ok;
  V_GlobalFree(handle);
  return ok;
}

// The glyph in grey (0 ink, 255 paper) on a large canvas, cropped to its ink.
bool DrawGlyph(const SymbolJob& job, BITMAPHANDLE* canvas) {
  if (V_CreateBitmap(canvas, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kCanvas, kCanvas, 24,
                     VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return false;
  // The paper must be white before drawing, as the search below counts anything darker than 250 as
  // ink.
  V_FillBitmap(canvas, 0xffffff);
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, canvas) != 1) return false;
  engine->SetSmoothingMode(vkdrw::SmoothingOn);
  engine->SetRenderingHint(vkdrw::TextHintAntiAlias);
  vkdrw::Font* font = nullptr;
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color black{255, 0, 0, 0};
  bool ok = V_Drw_Engine_NewFontA(engine, &font, "Noto Sans Math", 0, 500, 72) == 1 &&
            engine->CreateSolidBrush(&brush, &black) == 1;
  const vkdrw::PointD origin{300, 200};
  if (ok) ok = engine->DrawStringAt(job.utf8, -1, font, brush, &origin, nullptr) == 1;
  if (font) engine->DisposeObject(font);
  if (brush) engine->DisposeObject(brush);
  V_Drw_Destroy(engine);
  if (!ok) return false;
  // The box starts inside out, so a blank canvas leaves right at -1 and is refused below.
  int left = kCanvas, top = kCanvas, right = -1, bottom = -1;
  for (int y = 0; y < kCanvas; ++y) {
    const uint8_t* row = canvas->Data + static_cast<size_t>(y) * canvas->BytesPerLine;
    for (int x = 0; x < kCanvas; ++x) {
      // The middle byte of a BGR pixel is green, which is enough for a grey image. Values 250 to
      // 255 count as paper, so the faintest smoothing does not widen the box.
      if (row[3 * x + 1] < 250) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
  }
  if (right < left) return false;
  // Both edges are inclusive, hence the + 1: ink from column 300 to 478 is 179 pixels wide.
  return V_TrimBitmap(canvas, left, top, right - left + 1, bottom - top + 1) == 1 &&
         V_SizeBitmap(canvas, job.width, job.height, VK_SIZE_BICUBIC) == 1;
}

bool WriteSymbol(const SymbolJob& job, const std::string& directory) {
  BITMAPHANDLE grey{};
  BITMAPHANDLE rgba{};
  bool ok = DrawGlyph(job, &grey) &&
            V_CreateBitmap(&rgba, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, job.width,
                           job.height, 32, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0) == 1;
  if (ok) {
    for (int y = 0; y < job.height; ++y) {
      const uint8_t* in = grey.Data + static_cast<size_t>(y) * grey.BytesPerLine;
      uint8_t* out = rgba.Data + static_cast<size_t>(y) * rgba.BytesPerLine;
      for (int x = 0; x < job.width; ++x) {
        out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
        // Darkness becomes opacity: paper 255 gives alpha 0, ink 0 gives 255, and an edge grey of
        // 100 gives 155.
        out[4 * x + 3] = static_cast<uint8_t>(255 - in[3 * x + 1]);
      }
    }
    char name[32];
    // Padding to four digits turns 0x28 into /0028.png; the leading slash joins the name to the
    // directory.
    std::snprintf(name, sizeof name, "/%04X.png", job.code);
    ok = SavePng(&rgba, directory + name);
  }
  V_FreeBitmap(&grey);
  V_FreeBitmap(&rgba);
  if (!ok) std::fprintf(stderr, "cannot make the picture of U+%04X\n", job.code);
  return ok;
}

bool WriteBar(const std::string& directory) {
  BITMAPHANDLE bar{};
  bool ok = V_CreateBitmap(&bar, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 13, 378, 24,
                           VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0) == 1;
  if (ok) ok = V_FillBitmap(&bar, 0) == 1 && SavePng(&bar, directory + "/2502.png");
  V_FreeBitmap(&bar);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  bool ok = WriteBar(directory);
  // WriteSymbol stands left of && so that one failed symbol does not stop the others from being
  // written.
  for (const SymbolJob& job : kJobs) ok = WriteSymbol(job, directory) && ok;
  return ok ? 0 : 1;
}
