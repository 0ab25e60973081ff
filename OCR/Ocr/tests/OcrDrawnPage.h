// The prose page the OCR test-page tool draws for the tests that read
// through the real engine: seed 3, 12-point serif (or the size given), 4 x 2.5 inches at
// 300 dpi, in a folder of its own that goes with the object.
#ifndef VKOCR_TESTS_OCRDRAWNPAGE_H
#define VKOCR_TESTS_OCRDRAWNPAGE_H

#include <cstdlib>
#include <cstring>
#include <string>

#include "OcrAutoZoning.h"
#include "OcrPage.h"
#include "PageImage.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

struct OcrDrawnProsePage {
  // base is the drawn files' path without extension (.png, .json); empty
  // when the tool did not draw the page.
  std::string folder, base;
  explicit OcrDrawnProsePage(const char* prefix, int32_t sizePt = 12) {
    std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) return;
    folder = pattern;
    int code = 0;
    // Drawn once for every caller (DrawTruthPage keeps the drawing).
    DrawTruthPage("--seed 3 --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":" +
                      std::to_string(sizePt) + ",\"dpi\":300,\"page_in\":[4.0,2.5]}'",
                  folder + "/page", &code);
    if (code == 0) base = folder + "/page";
  }
  ~OcrDrawnProsePage() {
    int code = 0;
    if (!folder.empty()) RunCommand("rm -rf " + folder, &code);
  }
  OcrDrawnProsePage(const OcrDrawnProsePage&) = delete;
  OcrDrawnProsePage& operator=(const OcrDrawnProsePage&) = delete;
};

// The drawn prose twice, apart, as a page of the engine's own text zones
// (each with its area record), zoned on the page's bitmap. At 150 dpi the
// page is the 300-dpi drawing halved, in colour, so that recognition works
// on a bitmap enlarged twice (working is then 2), or made black and white,
// so that it works on the page's own pixels. ok is false when the
// tool drew nothing or the layout found fewer than two blocks.
struct EngineZonedPage {
  OcrDrawnProsePage drawn;
  VKOCRPAGE page = nullptr;
  int32_t width = 0, height = 0;
  double working = 1.0;  // working-bitmap pixels per zoning pixel
  bool ok = false;
  // bilevelPage: a 1-bit page also below 300 dpi (recognition then reads the
  // page bitmap's own pixels: working stays 1).
  EngineZonedPage(OcrTestEngine& t, const char* prefix, int32_t dpi = 300, bool bilevelPage = false,
                  int32_t sizePt = 12)
      : drawn(prefix, sizePt) {
    if (drawn.base.empty()) return;
    const int32_t bits = dpi == 300 ? 1 : 24;
    BITMAPHANDLE prose;
    memset(&prose, 0, sizeof(prose));
    if (V_LoadBitmapA((drawn.base + ".png").c_str(), &prose, sizeof(prose), bits, VK_ORDER_BGR, nullptr, nullptr) !=
        1)
      return;
    BITMAPHANDLE bitmap = MakeWhiteBitmap(2 * prose.Width + 600, 2 * prose.Height + 600, bits);
    V_CombineBitmap(&bitmap, 0, 0, prose.Width, prose.Height, &prose, 0, 0, VK_CB_COPY, 0);
    V_CombineBitmap(&bitmap, prose.Width + 600, prose.Height + 600, prose.Width, prose.Height, &prose, 0, 0,
                    VK_CB_COPY, 0);
    V_FreeBitmap(&prose);
    if (dpi != 300 && V_SizeBitmap(&bitmap, bitmap.Width * dpi / 300, bitmap.Height * dpi / 300, 4) != 1) return;
    const VK_RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (bits != 1 && bilevelPage &&
        V_ColorResBitmap(&bitmap, nullptr, sizeof(bitmap), 1, VK_CRF_USERPALETTE, blackWhite, nullptr, 2) != 1) {
      V_FreeBitmap(&bitmap);
      return;
    }
    bitmap.XResolution = bitmap.YResolution = dpi;
    working = dpi < 176 && bitmap.BitsPerPixel != 1 ? 2.0 : 1.0;
    width = bitmap.Width, height = bitmap.Height;
    if (V_OcrPage_FromBitmap(t.engine, &page, &bitmap, 1, nullptr, nullptr) != 1) return;
    // The engine's area analysis reads black and white: a 1-bit copy of
    // the page bitmap, in its pixels.
    BITMAPHANDLE bilevel;
    memset(&bilevel, 0, sizeof(bilevel));
    if (V_CopyBitmap(&bilevel, page->Image()->ProcessingBitmap(), sizeof(bilevel), 0) != 1) return;
    if (bilevel.BitsPerPixel != 1)
      V_ColorResBitmap(&bilevel, nullptr, sizeof(bilevel), 1, VK_CRF_USERPALETTE, blackWhite, nullptr, 2);
    vkocr::OcrZoneEntry* entries = nullptr;
    uint32_t count = 0;
    const int32_t zoned = vkocr::OcrZoning_Engine(t.engine, &bilevel, 1.0, nullptr, 0, &entries, &count);
    V_FreeBitmap(&bilevel);
    for (uint32_t i = 0; i < count; ++i)
      if (entries[i].zone.ZoneType != OcrZoneType_Text || page->Zones()->AddEntry(&entries[i]) != 1)
        vkocr::OcrZoneEntry_Release(&entries[i]);
    if (entries) V_LocalFree(entries, __LINE__, __FILE__);
    ok = zoned == 1 && page->Zones()->Size() >= 2;

  }
  ~EngineZonedPage() {
    if (page) V_OcrPage_Destroy(page);  // the page took the bitmap over
  }
  EngineZonedPage(const EngineZonedPage&) = delete;
  EngineZonedPage& operator=(const EngineZonedPage&) = delete;
};

#endif
