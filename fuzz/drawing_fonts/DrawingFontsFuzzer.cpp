// Font bytes from documents: a private collection takes them, and every
// font operation (metrics, tables, widths, measuring, outlines, drawing)
// must answer with a status, never crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "vkbitmap_handle.h"
#include "vkdrw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vkdrw::FontManager* manager = [] {
    vkdrw::FontManager* m = nullptr;
    V_Drw_GetFontManager(1, &m);
    return m;
  }();
  std::vector<uint8_t> pixels(64 * 32 * 3, 255);
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
  bitmap.Width = 64;
  bitmap.Height = 32;
  bitmap.BitsPerPixel = 24;
  bitmap.BytesPerLine = 64 * 3;
  bitmap.Data = pixels.data();
  bitmap.DataSize = int64_t(pixels.size());
  bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
  vkdrw::Engine* engine = nullptr;
  vkdrw::FontCollection* collection = nullptr;
  if (!manager || V_Drw_FromBitmap(1, &engine, &bitmap) != 1) return 0;
  if (manager->CreateFontCollection("fuzz", &collection) == 1 && collection->AddFontMemory(data, size) == 1) {
    char family[256];
    for (int32_t i = 0; i < collection->GetFamilyCount() && i < 4; ++i) {
      if (collection->GetFamilyName(i, family, sizeof family) != 1) continue;
      vkdrw::Font* font = nullptr;
      if (engine->CreateFont(&font, collection, family, vkdrw::FontStyleBold | vkdrw::FontStyleUnderline, 9) != 1)
        continue;
      font->GetMetrics(engine, 96);
      uint16_t widths[256];
      font->GetCharWidths(engine, widths);
      vkdrw::AbcWidth abc[16];
      font->GetCharABCWidths(engine, 'A', 'P', abc);
      for (uint32_t table = 0; table <= 13; ++table) {
        uint32_t length = 0;
        if (font->GetFontData(engine, table, 0, nullptr, &length) == 1 && length > 0 && length < (1u << 24)) {
          std::vector<uint8_t> bytes(length);
          font->GetFontData(engine, table, 0, bytes.data(), &length);
        }
      }
      const wchar_t text[] = {L'W', L'i', 0xD83D, 0xDE00, L' ', 0x627, 0x644, L'\n', L'g', 0};
      double measured[2];
      engine->MeasureStringW(text, -1, font, measured);
      const vkdrw::RectD layout{0, 0, 30, 20};
      vkdrw::RectD out{};
      int32_t fitted = 0, lines = 0;
      engine->MeasureStringLayoutW(text, -1, font, &layout, nullptr, &out, &fitted, &lines);
      vkdrw::GraphicsPath* path = nullptr;
      if (engine->CreatePath(&path) == 1) {
        const vkdrw::PointD origin{1, 1};
        path->AddStringW(engine, text, -1, font, &origin, nullptr);
        engine->DisposeObject(path);
      }
      const vkdrw::Color black{255, 0, 0, 0};
      vkdrw::SolidBrush* brush = nullptr;
      if (engine->CreateSolidBrush(&brush, &black) == 1) {
        const vkdrw::PointD at{2, 2};
        engine->DrawStringAtW(text, -1, font, brush, &at, nullptr);
        engine->DisposeObject(brush);
      }
      engine->DisposeObject(font);
    }
  }
  if (collection) manager->DisposeFontCollection(collection);
  V_Drw_Destroy(engine);
  return 0;
}
