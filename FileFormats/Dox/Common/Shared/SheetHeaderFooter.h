// Headers and footers of a spreadsheet's page set-up, as XLSX (oddHeader and
// its kin) and XLS (HEADER and FOOTER records) write them: a text of codes
// (&L, &C and &R start the left, centre and right sections; &P, &N, &D, &T,
// &F, &Z and &A are fields; &"face,style", &size, &B, &I, &U, &S set the
// font), cut into three sections of styled runs with the fields filled in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawText.h"

struct SheetHeaderRun {
  std::string text;  // UTF-8; '\n' breaks a line
  std::string face;  // empty: the sheet's default font
  double points = 0; // 0: the default size
  bool bold = false, italic = false, underline = false, strikeout = false;
};

struct SheetHeaderFields {
  int32_t page = 1, pages = 1;
  std::string date, time, file, path, sheet;
};

struct SheetHeaderText {
  std::vector<SheetHeaderRun> sections[3];  // left, centre, right
  bool Empty() const;
};

// Codes past this many bytes are not read: spreadsheets keep them to 255
// characters.
constexpr size_t kSheetHeaderMaxBytes = 8192;

SheetHeaderText SheetHeader_Parse(const char* code, size_t length, const SheetHeaderFields& fields);

// The file and path fields of the workbook at path: its name, and its
// folder with the separator that ends it (nothing for a null path).
void SheetHeader_FileFields(const char* path, SheetHeaderFields* fields);

// The text of one section's runs, lines joined by '\n'.
std::string SheetHeader_SectionText(const std::vector<SheetHeaderRun>& runs);

// One header (footer false) or footer drawn between x left and right: the
// header's first baseline below edge by its tallest ascent, the footer's
// last line just above edge. Runs that name no face or size take base's.
int32_t SheetHeader_Draw(vkdrw::Engine* engine, const SheetHeaderText& text, const DrawFontDesc& base,
                         double pixelsPerPoint, double left, double right, double edge, bool footer);

// Whether any of `count` codes shows a text: empty codes and codes of
// section marks alone need no parse (most sheets have nothing else).
bool SheetHeader_HasText(const std::string* codes, int count);

// A printed page's header and footer as the sheet's set-up gives them.
struct SheetHeaderPage {
  // Odd-page header and footer, even-page ones, first-page ones.
  const std::string* codes = nullptr;
  bool differentFirst = false, differentOddEven = false;
  int64_t firstPageNumber = 1;
  int32_t pageIndex = 0, pageCount = 1;  // the page inside the sheet, 0-based
  const char* sheetName = nullptr;
  const char* fileName = nullptr;  // the workbook's path, or null
  // The paper in pixels: its size, its left margin, the right margin, the
  // header and footer distances from its edges.
  double pageWidth = 0, pageHeight = 0, left = 0, right = 0, header = 0, footer = 0;
  double pixelsPerPoint = 1;
  DrawFontDesc base{};  // the sheet's default font, at its size
};

// The page's header (its odd, even or first-page text) and footer, with the
// page number, page count, sheet, file, date and time fields: 1, or the
// drawing's failure (-1 without memory).
int32_t SheetHeader_DrawPage(vkdrw::Engine* engine, const SheetHeaderPage& page);
