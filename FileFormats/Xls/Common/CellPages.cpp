// The host's page number to a sheet and a page inside that sheet.
#include "CellFrmt.h"
#include "Workbook.h"
#include "vkstatus.h"

int XlsSelectPage(XlsWorkbook* workbook) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  int32_t page = workbook->requestedPage;
  if (page > workbook->pageCount) page = workbook->pageCount;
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
