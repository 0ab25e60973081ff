// Render settings and flags of the load context.
#include "Workbook.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace workbook_render_detail {

// Length in inches of a value in the settings' unit (0 pixels, 1 inches,
// 2 millimetres).
double Inches(double value, int32_t unit, int32_t resolution) {
  switch (unit) {
    // A missing resolution counts as 96 pixels per inch, so 816 pixels become 8.5 inches.
    case 0: return value / (resolution > 0 ? resolution : 96);
    case 2: return value / 25.4;
    // Any other unit value is taken as inches already.
    default: return value;
  }
}

}  // namespace workbook_render_detail

int XlsNormaliseRenderSettings(const RenderSettings* in, RenderSettings* out) {
  if (!in || !out) return VK_ERR_INVALID_PARAMETER;
  // All work is done on a copy that is stored last, so in and out may be the same object.
  RenderSettings s = *in;
  s.uStructSize = 68;
  if (s.XResolution <= 0) s.XResolution = 96;
  // Follows the horizontal default, because it borrows that value.
  if (s.YResolution <= 0) s.YResolution = s.XResolution;
  if (s.PageSizeMode == 0) {
    // No page given: a US Letter page without margins.
    s.PageWidth = 8.5;
    s.PageHeight = 11.0;
    s.LeftMargin = s.TopMargin = s.RightMargin = s.BottomMargin = 0;
  } else {
    using workbook_render_detail::Inches;
    s.PageWidth = Inches(s.PageWidth, s.Unit, s.XResolution);
    s.PageHeight = Inches(s.PageHeight, s.Unit, s.YResolution);
    s.LeftMargin = Inches(s.LeftMargin, s.Unit, s.XResolution);
    s.RightMargin = Inches(s.RightMargin, s.Unit, s.XResolution);
    s.TopMargin = Inches(s.TopMargin, s.Unit, s.YResolution);
    s.BottomMargin = Inches(s.BottomMargin, s.Unit, s.YResolution);
    // Modes 2 to 4 are kept; anything else that is not 0 becomes 1.
    if (s.PageSizeMode < 2 || s.PageSizeMode > 4) s.PageSizeMode = 1;
  }
  // The lengths are now inches, so normalising the result again does not scale them twice.
  s.Unit = 1;
  *out = s;
  return VK_SUCCESS;
}

void XlsWorkbook::ApplyRenderSettings(const RenderSettings& settings, uint32_t flags) {
  // Sizes are copied without conversion, so the settings must already have been normalised to
  // inches.
  pageWidth = settings.PageWidth;
  pageHeight = settings.PageHeight;
  resolution = settings.XResolution > 0 ? settings.XResolution : 96;
  fitFlag = settings.PageSizeMode;
  renderFlags = flags;
  // This flag only switches paging on; without it layoutMode keeps its earlier value, unlike the
  // switches below, which are set both ways.
  if (flags & kXlsFlagPaginate) layoutMode = 2;
  uniformGrid = (flags & kXlsFlagNoUniformGrid) ? 0 : 1;
  showHidden = (flags & kXlsFlagShowHidden) ? 1 : 0;
  onePageAcross = (flags & kXlsFlagOnePageAcross) ? 1 : 0;
  downThenAcross = (flags & kXlsFlagDownThenAcross) ? 1 : 0;
  gridLines = (flags & kXlsFlagGridLines) ? 1 : 0;
  sheetPaper = (flags & kXlsFlagSheetPaper) ? 1 : 0;
  gridColour = 0xFFC0C0C0u;
}
