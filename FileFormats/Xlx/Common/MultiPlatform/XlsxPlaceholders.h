// Minimal form of the sheet painter, used until the renderer is part of the
// plug-in: a page is painted white.
#ifndef VK_XLX_XLSXPLACEHOLDERS_H
#define VK_XLX_XLSXPLACEHOLDERS_H

#include <cstdint>

#include "vkbitmap_handle.h"

struct XlsxWorkbook;
struct XlsxSheet;

int XlsxView_PaintPage(XlsxWorkbook* workbook, XlsxSheet* sheet, BITMAPHANDLE* bitmap, int32_t engineOutput);

#endif
