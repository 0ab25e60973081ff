// RTF pagination of hostile files from memory: the parse paginates, the page
// count stays under the cap, no position or height in the layout records is
// infinite or NaN, and the first and last pages render at 24 dpi.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "RtfLayout.h"
#include "RtfLoad.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "RtfTableLayout.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

// A row split and the nested row splits of its cells.
void CheckSplit(const RtfRowSplit* split, int32_t depth) {
  if (!split) return;
  Check(depth <= kRtfMaxTableDepth);
  Check(std::isfinite(split->height) && std::isfinite(split->headerHeight) && split->height >= 0);
  for (int32_t c = 0; split->cells && c < split->cellCount; ++c) CheckSplit(split->cells[c].nested, depth + 1);
}

void CheckLayout(const RtfDocument* document) {
  const RtfLayoutContext* c = document->layout;
  if (!c) return;
  Check(c->pageCount >= 0 && c->pageCount <= kRtfMaxPages);
  Check(std::isfinite(c->curY) && std::isfinite(c->curX) && std::isfinite(c->bodyHeight));
  for (int32_t p = 0; p < c->pageCount; ++p) {
    const RtfPage& page = c->pages[p];
    Check(std::isfinite(page.footnoteHeight));
    Check(std::isfinite(page.start.paraSplit.usedHeight) && std::isfinite(page.end.paraSplit.usedHeight));
    Check(page.start.index >= -1 && page.start.index <= document->body->itemCount);
  }
  for (int32_t p = 0; p < c->pageCount; ++p) {
    for (const RtfRowSplit* split : {c->pages[p].start.rowSplit, c->pages[p].end.rowSplit}) CheckSplit(split, 0);
  }
  for (int32_t i = 0; document->body && i < document->body->itemCount; ++i) {
    const RtfContentItem& item = document->body->items[i];
    // Rows: no infinite or NaN width or height (a row of no cell included).
    if (item.kind == kRtfItemRow && item.row && item.row->layout) {
      const auto* row = static_cast<const RtfRowLayout*>(item.row->layout);
      Check(std::isfinite(row->height) && std::isfinite(row->width) && std::isfinite(row->averageCellWidth) &&
            std::isfinite(row->alignOffset) && std::isfinite(row->positionX) && std::isfinite(row->positionY));
      for (int32_t k = 0; k < item.row->cellCount; ++k) {
        const auto* cell = static_cast<const RtfCellLayout*>(item.row->cells[k].layout);
        if (cell) Check(std::isfinite(cell->width) && std::isfinite(cell->totalHeight) && cell->width >= 0);
      }
    }
    if (item.kind != kRtfItemParagraph || !item.paragraph || !item.paragraph->layout) continue;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    Check(std::isfinite(layout->textHeight) && std::isfinite(layout->spaceBefore) && std::isfinite(layout->spaceAfter));
    for (const RtfLine* line = layout->firstLine; line; line = line->next)
      Check(std::isfinite(line->top) && std::isfinite(line->height) && std::isfinite(line->curX));
    if (layout->frame)
      Check(std::isfinite(layout->frame->x) && std::isfinite(layout->frame->y) && std::isfinite(layout->frame->height));
  }
}
}  // namespace

// Every parse makes a measuring engine and measures with the fonts: they
// load once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
    if (file == VK_INVALID_RHANDLE) return;
    RtfDocument* document = RtfDocument_New();
    if (document) {
      const int status = RtfParser_ParseFile(file, document);
      if (status == VK_SUCCESS) Check(document->pageCount >= 1 && document->pageCount <= kRtfMaxPages);
      CheckLayout(document);
      if (status == VK_SUCCESS) {
        // The first and the last page at 24 dpi, rows dropped.
        FilterFileInfo info{};
        info.uStructSize = VK_FILEINFO_SIZE;
        FilterLoadRecord load{};
        load.FileName = name;
        load.FileInfo = &info;
        load.Resolution = 24;
        RtfLoad_RenderPage(&load, 0, document, 1);
        if (document->pageCount > 1) RtfLoad_RenderPage(&load, 0, document, document->pageCount);
      }
      RtfDocument_Free(document);
    }
    V_RedirectedClose(file);
  });
  return 0;
}
