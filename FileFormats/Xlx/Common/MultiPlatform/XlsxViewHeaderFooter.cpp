// Headers and footers of printed pages: the page set-up's codes drawn in
// the paper's top and bottom margins, at the header and footer distances.
#include <pugixml.hpp>

#include <new>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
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
  bool differentFirst = false, differentOddEven = false;
  double headerInches = 0.3, footerInches = 0.3, rightInches = 0.7;
  long long firstPageNumber = 1;
};

namespace xlsx_header_footer_detail {

constexpr const char* kCodeNames[6] = {"oddHeader", "oddFooter", "evenHeader", "evenFooter", "firstHeader", "firstFooter"};

SheetHeaderText Parse(const std::string& code, const SheetHeaderFields& fields) {
  return SheetHeader_Parse(code.c_str(), code.size(), fields);
}

std::string Now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (!localtime_r(&now, &parts)) return std::string();
  char text[64];
  const size_t n = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, n);
}

}  // namespace xlsx_header_footer_detail

namespace xlsx_header_footer_detail {

// A binary sheet's header and footer record and margins.
int ReadBinary(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  char* codes[6];
  int32_t flags = 0;
  const int found = XlsbSheet_ReadHeaderFooter(sheet, workbook, codes, &flags);
  if (found != 1) return found == 0 ? VK_SUCCESS : found;
  int status = VK_SUCCESS;
  try {
    auto kept = std::make_unique<XlsxHeaderFooter>();
    bool text = false;
    const SheetHeaderFields fields;
    // The record's order: odd, even and first-page header and footer.
    for (int i = 0; i < 6; ++i) {
      if (codes[i]) kept->codes[i].assign(codes[i], std::min(std::strlen(codes[i]), kSheetHeaderMaxBytes));
      text = text || !Parse(kept->codes[i], fields).Empty();
    }
    if (text) {
      XlsbPageSetup setup;
      XlsbSheet_ReadPageSetup(sheet, workbook, &setup);
      kept->differentOddEven = (flags & 1) != 0;
      kept->differentFirst = (flags & 2) != 0;
      kept->headerInches = setup.headerMargin;
      kept->footerInches = setup.footerMargin;
      kept->rightInches = setup.margins[1];
      sheet->headerFooter = kept.release();
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  }
  for (int i = 0; i < 6; ++i) XlsbText_Free(&codes[i]);
  return status;
}

}  // namespace xlsx_header_footer_detail

int XlsxSheet_ReadHeaderFooter(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  namespace d = xlsx_header_footer_detail;
  if (!sheet) return VK_ERR_INVALID_PARAMETER;
  if (sheet->xlsbTable) {
    XlsxSheet_FreeHeaderFooter(sheet);
    return d::ReadBinary(sheet, workbook);
  }
  if (!sheet->xml) return VK_SUCCESS;
  XlsxSheet_FreeHeaderFooter(sheet);
  const pugi::xml_node worksheet = sheet->xml->document_element();
  const pugi::xml_node node = worksheet.child("headerFooter");
  if (!node) return VK_SUCCESS;
  try {
    auto* kept = new XlsxHeaderFooter();
    sheet->headerFooter = kept;
    bool text = false;
    const SheetHeaderFields fields;
    for (int i = 0; i < 6; ++i) {
      const char* code = node.child_value(d::kCodeNames[i]);
      kept->codes[i].assign(code, std::min(std::strlen(code), kSheetHeaderMaxBytes));
      text = text || !d::Parse(kept->codes[i], fields).Empty();
    }
    if (!text) {
      XlsxSheet_FreeHeaderFooter(sheet);
      return VK_SUCCESS;
    }
    kept->differentFirst = node.attribute("differentFirst").as_bool();
    kept->differentOddEven = node.attribute("differentOddEven").as_bool();
    const pugi::xml_node margins = worksheet.child("pageMargins"), setup = worksheet.child("pageSetup");
    kept->headerInches = margins.attribute("header").as_double(0.3);
    kept->footerInches = margins.attribute("footer").as_double(0.3);
    kept->rightInches = margins.attribute("right").as_double(0.7);
    const long long first = setup.attribute("useFirstPageNumber").as_bool() ? setup.attribute("firstPageNumber").as_llong(1) : 1;
    kept->firstPageNumber = std::max(-1000000LL, std::min(1000000LL, first));
  } catch (const std::bad_alloc&) {
    XlsxSheet_FreeHeaderFooter(sheet);
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

void XlsxSheet_FreeHeaderFooter(XlsxSheet* sheet) {
  if (!sheet) return;
  delete sheet->headerFooter;
  sheet->headerFooter = nullptr;
}

int XlsxView_DrawHeaderFooter(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine) {
  namespace d = xlsx_header_footer_detail;
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  const XlsxHeaderFooter* kept = sheet->headerFooter;
  if (!kept || sheet->paperFrame[2] <= 0) return VK_SUCCESS;
  const int32_t index = workbook->pageInSheet >= 0 && workbook->pageInSheet < sheet->pageCount ? workbook->pageInSheet : 0;
  const long long number = kept->firstPageNumber + index;
  SheetHeaderFields fields;
  fields.page = static_cast<int32_t>(number);
  fields.pages = sheet->pageCount;
  fields.date = d::Now("%m/%d/%Y");
  fields.time = d::Now("%H:%M:%S");
  fields.sheet = sheet->name ? sheet->name : "";
  SheetHeader_FileFields(workbook->loadRecord ? workbook->loadRecord->FileName : nullptr, &fields);
  // The first page's and the even pages' own texts when the set-up keeps them.
  int variant = 0;
  if (kept->differentFirst && index == 0) variant = 4;
  else if (kept->differentOddEven && number % 2 == 0) variant = 2;
  const double rx = workbook->resolutionX, ry = workbook->resolutionY;
  const double pageW = sheet->paperFrame[2], pageH = sheet->paperFrame[3];
  const double left = sheet->paperFrame[0];
  double right = kept->rightInches * rx;
  if (!(right >= 0) || right > pageW - left) right = 0;
  double top = kept->headerInches * ry, bottom = kept->footerInches * ry;
  if (!(top >= 0) || top > pageH / 2) top = 0;
  if (!(bottom >= 0) || bottom > pageH / 2) bottom = 0;
  // The sheet's default font, at its size, for runs that name none.
  DrawFontDesc base = sheet->defaultFont;
  const double points = sheet->hasDefaultFont && sheet->defaultFontPoints > 0 ? sheet->defaultFontPoints : 11;
  if (!sheet->hasDefaultFont || !base.faceName[0]) std::snprintf(base.faceName, sizeof base.faceName, "%s", "Calibri");
  base.height = points * ry / 72.0;
  int status = VK_SUCCESS;
  try {
    for (int part = 0; part < 2 && status == VK_SUCCESS; ++part) {
      const SheetHeaderText text = d::Parse(kept->codes[variant + part], fields);
      status = SheetHeader_Draw(engine, text, base, ry / 72.0, left, pageW - right, part == 0 ? top : pageH - bottom,
                                part == 1);
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  }
  return status;
}
