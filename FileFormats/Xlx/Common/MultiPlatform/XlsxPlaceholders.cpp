/*
 * Fills the caller's bitmap with white, or succeeds without touching it when engine output is
 * asked for.
 */
#include "XlsxPlaceholders.h"

#include "XlsxModel.h"
#include "vkbitmap.h"
#include "vkstatus.h"

int XlsxView_PaintPage(XlsxWorkbook* workbook, XlsxSheet* sheet, BITMAPHANDLE* bitmap, int32_t engineOutput) {
  (void)sheet;
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  if (engineOutput) return VK_SUCCESS;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  return V_FillBitmap2(bitmap, 0xFFFFFF);
}
