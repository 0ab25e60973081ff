// The page painter of the XLS plug-in: the selected page of the selected
// sheet into its own bitmap (handed to the host row by row) or into the
// host's drawing engine.
#ifndef VK_XLS_COMMON_XLSVIWERPAGE_H
#define VK_XLS_COMMON_XLSVIWERPAGE_H

#include <cstdint>

#include "vkbitmap_handle.h"

struct XlsWorkbook;
struct XlsPageRect;
struct RenderSettings;

// The page rectangle the selection names (null without one).
const XlsPageRect* XlsView_SelectedPage(const XlsWorkbook* workbook);
// The scale of a whole-sheet page on the paper by the fit flag (1, 1 in the
// printed-pages mode or for ratios that are not positive numbers).
void XlsView_PageScale(int32_t layoutMode, int32_t fitFlag, double sx, double sy, double* outX, double* outY);
// The page's size in pixels: the paper at the resolution for a page kind
// outside the printed-pages mode, else the selected page rounded.
int XlsView_OutputSize(const XlsWorkbook* workbook, const RenderSettings& settings, int32_t* width, int32_t* height);
// Paints the selected page at the output size (the host's maximum applies).
// With keep, the finished bitmap is handed over there instead of freed (no
// rows are sent then).
int XlsView_PaintPage(XlsWorkbook* workbook, int32_t outputWidth, int32_t outputHeight, BITMAPHANDLE* keep = nullptr);

#endif
