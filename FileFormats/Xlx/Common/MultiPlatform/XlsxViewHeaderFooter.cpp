// Headers and footers of printed pages: the page set-up's codes drawn in
// the paper's top and bottom margins, at the header and footer distances.
#include <pugixml.hpp>

#include <new>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DrawText.h"
#include "SheetHeaderFooter.h"
#include "XlsxModel.h"
#include "XlsxView.h"
#include "Xlsb/XlsbReader.h"
#include "vkstatus.h"

// What the sheet's tree said of its header and footer.
struct XlsxHeaderFooter {
  // Odd, even and first-page header and footer codes, in that order.
  std::string codes[6];
  // The even and first-page codes are kept whatever these flags say; the flags go along to the
  // page drawing.
  bool differentFirst = false, differentOddEven = false;
  // Distances are in inches and become pixels only when a page is drawn, so one record serves any
  // resolution.
  double headerInches = 0.3, footerInches = 0.3, rightInches = 0.7;
  long long firstPageNumber = 1;
};

namespace xlsx_header_footer_detail {

// The order must match the codes array, since one index serves both: 0 is the odd header, 3 the
// even footer and 5 the first-page footer.
constexpr const char* kCodeNames[6] = {"oddHeader", "oddFooter", "evenHeader", "evenFooter", "firstHeader", "firstFooter"};

// Page numbers past these are no page a spreadsheet prints.
long long ClampPageNumber(long long number) { return std::max(-1000000LL, std::min(1000000LL, number)); }

// A binary sheet's header and footer record, with its set-up's margins and
// first page number.
int ReadBinary(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& setup) {
  // On a result of 1 these texts belong to this function, which frees them at the end.
  char* codes[6];
  int32_t flags = 0;
  const int found = XlsbSheet_ReadHeaderFooter(sheet, workbook, codes, &flags);
  // 0 means the sheet has no such record, which is no error; other values are passed on as the
  // status.
  if (found != 1) return found == 0 ? VK_SUCCESS : found;
  int status = VK_SUCCESS;
  try {
    auto kept = std::make_unique<XlsxHeaderFooter>();
    // The record's order: odd, even and first-page header and footer.
    for (int i = 0; i < 6; ++i)
      if (codes[i]) kept->codes[i].assign(codes[i], std::min(std::strlen(codes[i]), kSheetHeaderMaxBytes));
    // With no text in any code the record is dropped by its unique_ptr and the sheet keeps a null
    // pointer, so drawing has nothing to do.
    if (SheetHeader_HasText(kept->codes, 6)) {
      // Bit 0 stands for different odd and even pages, bit 1 for a different first page; a value
      // of 3 sets both.
      kept->differentOddEven = (flags & 1) != 0;
      kept->differentFirst = (flags & 2) != 0;
      kept->headerInches = setup.headerMargin;
      kept->footerInches = setup.footerMargin;
      kept->rightInches = setup.margins[1];
      if (setup.usePageStart) kept->firstPageNumber = ClampPageNumber(setup.pageStart);
      // Ownership passes to the sheet as the last step, once nothing more can throw. The caller
      // has already freed any earlier record.
      sheet->headerFooter = kept.release();
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  }
  // Reached after success, after codes without text and after a failed allocation, so the texts
  // are freed on each of these ways out.
  for (int i = 0; i < 6; ++i) XlsbText_Free(&codes[i]);
  return status;
}

}  // namespace xlsx_header_footer_detail

// Reads the codes from the binary record or from the XML tree, whichever the sheet has, and
// replaces what an earlier call left. A binary sheet needs its page set-up passed in; an XML sheet
// takes the same values from its own tree and ignores the argument.
int XlsxSheet_ReadHeaderFooter(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup* binarySetup) {
  namespace d = xlsx_header_footer_detail;
  if (!sheet) return VK_ERR_INVALID_PARAMETER;
  if (sheet->xlsbTable) {
    if (!binarySetup) return VK_ERR_INVALID_PARAMETER;
    XlsxSheet_FreeHeaderFooter(sheet);
    return d::ReadBinary(sheet, workbook, *binarySetup);
  }
  if (!sheet->xml) return VK_SUCCESS;
  XlsxSheet_FreeHeaderFooter(sheet);
  const pugi::xml_node worksheet = sheet->xml->document_element();
  const pugi::xml_node node = worksheet.child("headerFooter");
  if (!node) return VK_SUCCESS;
  try {
    auto* kept = new XlsxHeaderFooter();
    // Attached to the sheet before any text is copied, so the handler below can free it through
    // the sheet if a copy runs out of memory.
    sheet->headerFooter = kept;
    for (int i = 0; i < 6; ++i) {
      // A missing element gives an empty string, so it simply leaves its code empty. Longer codes
      // are cut at the byte limit.
      const char* code = node.child_value(d::kCodeNames[i]);
      kept->codes[i].assign(code, std::min(std::strlen(code), kSheetHeaderMaxBytes));
    }
    if (!SheetHeader_HasText(kept->codes, 6)) {
      XlsxSheet_FreeHeaderFooter(sheet);
      return VK_SUCCESS;
    }
    kept->differentFirst = node.attribute("differentFirst").as_bool();
    kept->differentOddEven = node.attribute("differentOddEven").as_bool();
    // Missing attributes fall back to the same distances the struct starts with: 0.3 inches for
    // header and footer, 0.7 for the right margin.
    const pugi::xml_node margins = worksheet.child("pageMargins"), setup = worksheet.child("pageSetup");
    kept->headerInches = margins.attribute("header").as_double(0.3);
    kept->footerInches = margins.attribute("footer").as_double(0.3);
    kept->rightInches = margins.attribute("right").as_double(0.7);
    // The stored number counts only when its switch is on: a firstPageNumber of 5 without
    // useFirstPageNumber still starts at 1.
    const long long first = setup.attribute("useFirstPageNumber").as_bool() ? setup.attribute("firstPageNumber").as_llong(1) : 1;
    kept->firstPageNumber = d::ClampPageNumber(first);
  } catch (const std::bad_alloc&) {
    XlsxSheet_FreeHeaderFooter(sheet);
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// The pointer is cleared after the delete, so a second call does nothing and drawing sees no
// header. The delete needs the full struct definition above.
void XlsxSheet_FreeHeaderFooter(XlsxSheet* sheet) {
  if (!sheet) return;
  delete sheet->headerFooter;
  sheet->headerFooter = nullptr;
}

// Gathers the stored codes, paper frame, margins and default font into one page description in
// pixels and passes it on to be drawn. A sheet without codes or without a paper width succeeds
// with nothing drawn.
int XlsxView_DrawHeaderFooter(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine) {
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  const XlsxHeaderFooter* kept = sheet->headerFooter;
  if (!kept || sheet->paperFrame[2] <= 0) return VK_SUCCESS;
  const double rx = workbook->resolutionX, ry = workbook->resolutionY;
  SheetHeaderPage page;
  page.codes = kept->codes;
  page.differentFirst = kept->differentFirst;
  page.differentOddEven = kept->differentOddEven;
  page.firstPageNumber = kept->firstPageNumber;
  // A page position outside the sheet's count is treated as its first page.
  page.pageIndex = workbook->pageInSheet >= 0 && workbook->pageInSheet < sheet->pageCount ? workbook->pageInSheet : 0;
  page.pageCount = sheet->pageCount;
  page.sheetName = sheet->name;
  page.fileName = workbook->loadRecord ? workbook->loadRecord->FileName : nullptr;
  page.pageWidth = sheet->paperFrame[2];
  page.pageHeight = sheet->paperFrame[3];
  page.left = sheet->paperFrame[0];
  // Inches times dots per inch: a right margin of 0.7 at 96 dpi is 67.2 pixels. The horizontal
  // resolution serves here and the vertical one for the header and footer distances.
  page.right = kept->rightInches * rx;
  page.header = kept->headerInches * ry;
  page.footer = kept->footerInches * ry;
  page.pixelsPerPoint = ry / 72.0;
  // The sheet's default font, at its size, for runs that name none.
  page.base = sheet->defaultFont;
  // Without a default font, or with a size that is not positive, 11 points is used, which at 96
  // dpi gives a height of 11 * 96 / 72, about 14.7 pixels.
  const double points = sheet->hasDefaultFont && sheet->defaultFontPoints > 0 ? sheet->defaultFontPoints : 11;
  // The name is filled in on the page's copy, so the sheet's own font stays as it was.
  if (!sheet->hasDefaultFont || !page.base.faceName[0])
    std::snprintf(page.base.faceName, sizeof page.base.faceName, "%s", "Calibri");
  page.base.height = points * ry / 72.0;
  return SheetHeader_DrawPage(engine, page);
}
