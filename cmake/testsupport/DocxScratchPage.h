// A white 24-bit page with a drawing engine and a DOCX document drawing on
// it at 150 dpi, for drawing one object outside a layout (benches, fuzzers).
#pragma once

#include <cstdint>
#include <vector>

#include "DocxSection.h"
#include "DocxStructs.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn.h"

// Ties a pixel buffer, an engine and a document together by plain pointers: the bitmap points into
// bytes, the document at the engine and at section. So bytes must not be resized while the engine
// lives, and copying is deleted. document stays null when it cannot be made, which callers have to
// check.
struct DocxScratchPage {
  std::vector<uint8_t> bytes;
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* engine = nullptr;
  DocxDocument* document = nullptr;
  DocxSectionProps section{};

  DocxScratchPage(int32_t width, int32_t height) {
    // Rows carry no padding: 1275 pixels take 3825 bytes.
    const int32_t stride = width * 3;
    bytes.assign(size_t(stride) * height, 255);
    bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitsPerPixel = 24;
    bitmap.BytesPerLine = stride;
    bitmap.Data = bytes.data();
    bitmap.DataSize = int64_t(bytes.size());
    bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
    bitmap.Order = VK_ORDER_BGR;
    bitmap.Flags = VK_BMF_ALLOCATED;
    V_Drw_FromBitmap(1, &engine, &bitmap);
    document = DocxDocument::New();
    if (!document) return;
    document->resolution = 150;
    // At 150 dpi this is 8.5 x 11 inches with one-inch margins, whatever size the bitmap has.
    section.pageWidth = 1275;
    section.pageHeight = 1650;
    section.marginLeft = section.marginRight = section.marginTop = section.marginBottom = 150;
    document->currentSection = &section;
    document->pageEngine = engine;
    document->rendering = document->drawing = 1;
  }
  ~DocxScratchPage() {
    if (document) {
      // The borrowed pointers are taken back before the document is deleted; the engine is
      // destroyed after it, here.
      document->pageEngine = nullptr;
      document->currentSection = nullptr;
      DocxDocument::Delete(__LINE__, __FILE__, document);
    }
    if (engine) V_Drw_Destroy(engine);
  }
  DocxScratchPage(const DocxScratchPage&) = delete;
  DocxScratchPage& operator=(const DocxScratchPage&) = delete;

  bool Inked() const {
    for (uint8_t b : bytes)
      if (b != 255) return true;
    return false;
  }
};
