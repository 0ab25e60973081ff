// The host's page number to a sheet and a page inside that sheet; the
// reset of the cached workbook when the host asks with other settings.
#include <cstring>

#include "CacheBlock.h"
#include "CellFrmt.h"
#include "Workbook.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Clamps the requested page and writes it back, then sets currentSheet and the zero-based
// sheetPage. Only layout mode 2 gives a sheet several pages; otherwise entry page - 1 of the order
// is the sheet.
int XlsSelectPage(XlsWorkbook* workbook) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  int32_t page = workbook->requestedPage;
  if (page > workbook->pageCount) page = workbook->pageCount;
  // Comes after the upper limit, so a pageCount of 0 still gives page 1.
  if (page <= 0) page = 1;
  workbook->requestedPage = page;
  const int32_t orderCount = workbook->pageOrder ? workbook->pageOrderCount : 0;
  if (workbook->layoutMode != 2) {
    // An empty order (or a page beyond it) has no sheet to show.
    if (page - 1 >= orderCount) return VK_ERR_FORMAT;
    workbook->currentSheet = workbook->pageOrder[page - 1];
    workbook->sheetPage = 0;
    return VK_SUCCESS;
  }
  if (orderCount <= 0) return VK_ERR_FORMAT;
  // Searches from the back for the last sheet that starts at or before the page: with first pages
  // 1, 4 and 9, page 6 belongs to the second sheet and page - first is 2.
  for (int32_t i = orderCount - 1; i >= 0; --i) {
    const int32_t sheet = workbook->pageOrder[i];
    if (sheet < 0 || sheet >= workbook->sheetFirstPageCount || !workbook->sheetFirstPages) continue;
    const int32_t first = workbook->sheetFirstPages[sheet];
    if (first <= page) {
      workbook->currentSheet = sheet;
      workbook->sheetPage = page - first;
      break;
    }
  }
  return VK_SUCCESS;
}

// Releases what the block holds, then stores the new settings. Each pointer is nulled once freed,
// so a second Reset skips it.
int XlsCacheBlock::Reset(const int32_t* newSettings, int32_t newLoadOptions) {
  if (sheets) {
    for (int32_t i = 0; i < sheetCount; ++i)
      if (sheets[i] && destroySheet) destroySheet(sheets[i]);
    V_LocalFree(sheets, __LINE__, __FILE__);
    sheets = nullptr;
  }
  reserved[0] = reserved[1] = 0;
  sheetCount = 0;
  state[0] = state[1] = 0;
  if (workBuffer) {
    V_LocalFree(workBuffer, __LINE__, __FILE__);
    workBuffer = nullptr;
  }
  if (globals) {
    globals->lock = &lock;
    globals->Free();
    delete globals;
    globals = nullptr;
  }
  if (sharedStrings) {
    sharedStrings->Free();
    delete sharedStrings;
    sharedStrings = nullptr;
  }
  if (drawingGroup) {
    drawingGroup->Free();
    delete drawingGroup;
    drawingGroup = nullptr;
  }
  loadOptions = newLoadOptions;
  if (engine) {
    V_Drw_Destroy(engine);
    engine = nullptr;
  }
  if (newSettings) std::memcpy(renderSettings, newSettings, sizeof renderSettings);
  else std::memset(renderSettings, 0, sizeof renderSettings);
  return 0;
}

bool XlsCacheBlock::Matches(const void* settings68, int32_t options) const {
  // Stands in for null settings, which Reset stores as zeros, so null matches null.
  static const int32_t kNone[17] = {};
  if (options != loadOptions) return false;
  return std::memcmp(settings68 ? settings68 : kNone, renderSettings, sizeof renderSettings) == 0;
}
