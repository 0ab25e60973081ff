// The results XML of recognised pages merged into a file from outside: the
// bytes are the existing file that a document of two pages, then one page
// on its own, save their results into. The first byte picks the encoding
// and layout of the written file. Any input ends in a status.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../RedirectedInput.h"
#include "OcrPage.h"
#include "OcrTestLangData.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkocr.h"

namespace {

// Two zones of recognised words with a space, a line end and a character
// outside the basic plane. Stored per input and cleared after it: the page
// records hold their pointers at 4-byte offsets, where the leak checker
// does not look for them.
void StoreResults(VKOCRPAGE page, int p) {
  OcrCharacterRecord c[6];
  memset(c, 0, sizeof(c));
  const int32_t codes[6] = {'a' + p, 'b', 0x1F600, 'x', '&', '<'};
  for (int i = 0; i < 6; ++i) {
    c[i].uStructSize = sizeof(OcrCharacterRecord);
    c[i].Code = codes[i];
    c[i].Confidence = 90 - i;
    c[i].Bounds = {12 * i, 10, 12 * i + 10, 30};
    c[i].FontSize = 10.5f;
    c[i].Positions = i == 2 ? 4u : i == 5 ? 1u | 8u : 0u;
  }
  OcrZoneCharactersRecord zones[2] = {{sizeof(OcrZoneCharactersRecord), c, 3},
                                      {sizeof(OcrZoneCharactersRecord), c + 3, 3}};
  OcrPageCharactersRecord record = {sizeof(record), zones, 2};
  page->StoreCharacters(&record);
}

struct Fixture {
  VKOCRENGINE engine = nullptr;
  VKOCRDOCUMENT document = nullptr;
  VKOCRPAGE pages[2] = {nullptr, nullptr};
  Fixture() {
    if (V_OcrEngineManager_CreateEngine(0, &engine) != 1) return;
    if (V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory(nullptr, false).c_str()) != 1) return;
    VKOCRDOCUMENTMANAGER manager = nullptr;
    if (V_OcrEngine_GetDocumentManager(engine, &manager) != 1 ||
        V_OcrDocumentManager_CreateDocumentA(manager, &document, 1, nullptr) != 1)
      return;
    for (int p = 0; p < 2; ++p) {
      BITMAPHANDLE bitmap;
      memset(&bitmap, 0, sizeof(bitmap));
      V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 320, 96, 1, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0);
      V_OcrPage_FromBitmap(engine, &pages[p], &bitmap, 1, nullptr, nullptr);
      if (!pages[p]) continue;
      V_OcrDocument_AddPage(document, pages[p]);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (!fixture.document || !fixture.pages[0] || !fixture.pages[1] || size == 0) return 0;
  OcrXmlWriteOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  options.Encoding = data[0] & 3;
  options.Formatted = (data[0] >> 2) & 1;
  snprintf(options.Indent, sizeof(options.Indent), "%s", (data[0] & 8) ? "\t" : "  ");
  const uint32_t flags = data[0] >> 4;
  for (int p = 0; p < 2; ++p) StoreResults(fixture.pages[p], p);
  FuzzWithRedirectedFile(data + 1, size - 1, [&](const char* name) {
    V_OcrDocument_SaveXmlA(fixture.document, name, &options, flags);
    // The merged file is read again for a page of its own.
    V_OcrPage_SaveXmlA(fixture.pages[1], name, 7, nullptr, flags);
  });
  for (VKOCRPAGE page : fixture.pages) V_OcrPage_Unrecognize(page);
  return 0;
}
