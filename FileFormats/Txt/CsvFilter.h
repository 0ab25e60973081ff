// CSV files as a workbook: read whole, split into fields and cells with the
// styles of the host's CSV options, and written as an in-memory XLSX package
// that the host's spreadsheet plug-in then loads.
#ifndef VK_TXT_CSVFILTER_H
#define VK_TXT_CSVFILTER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vkfil.h"
#include "vkkrn_io.h"

#pragma pack(push, 4)
struct CsvStyleOptions {
  uint32_t uStructSize;   //   0
  char HeaderFont[32];    //   4
  int32_t HeaderBold;     //  36
  int32_t HeaderItalic;   //  40
  int32_t HeaderUnderline;//  44
  int32_t HeaderSize;     //  48: below 1 = 11
  uint32_t HeaderColor;   //  52
  char BodyFont[32];      //  56
  int32_t BodyBold;       //  88
  int32_t BodyItalic;     //  92
  int32_t BodyUnderline;  //  96
  int32_t BodySize;       // 100
  uint32_t BodyColor;     // 104
  uint32_t Fill1;         // 108: 0xFFFFFF = no fill
  uint32_t Fill2;         // 112
  int32_t StyleMode;      // 116: 0 banded rows, 1 header row, 2 banded columns
  int32_t ColumnWidth;    // 120: 0 or less = automatic
  uint32_t BorderColor;   // 124
  int32_t Border;         // 128
  int32_t HAlign;         // 132: 1 centre, 2 right, else left
  int32_t VAlign;         // 136: 0 top, 1 centre, 2 bottom, else none
};
#pragma pack(pop)
static_assert(sizeof(CsvStyleOptions) == 140 && sizeof(CsvOptions) == 140, "CSV options are 140 bytes");

// The sheet's cells as they come, in row order, written straight into the
// worksheet's rows, with the shared-string table beside them.
struct CsvSheetXml {
  std::string data;    // the rows of sheetData
  std::string shared;  // the table's <si> entries
  std::unordered_map<std::string, uint32_t> strings;
  uint64_t stringCells = 0;
  uint64_t cellCount = 0;
  std::string firstRef, lastRef;
  uint32_t formats = 0;
  // A cell: a text (booleans and shared strings), else a value, else empty.
  void AddCell(uint32_t row, uint32_t column, const std::string& text, double value, bool hasValue, uint32_t style);
  // Ends the last row (which carries no spans).
  void Finish();

 private:
  void FlushRow(bool followed);
  uint32_t row_ = 0, firstColumn_ = 0, lastColumn_ = 0;
  bool open_ = false;
  std::string cells_;
};

struct CsvFont {
  double size = 11;
  int32_t weight = 400;
  uint8_t italic = 0, underline = 0, strike = 0;
  std::string name;
  uint32_t color = 0;
  bool operator==(const CsvFont& o) const {
    return size == o.size && weight == o.weight && italic == o.italic && underline == o.underline &&
           strike == o.strike && name == o.name && color == o.color;
  }
};

struct CsvWorkbook {
  std::vector<CsvFont> fonts;
  std::vector<uint32_t> fills;       // solid colours
  bool border = false;
  uint32_t borderColor = 0;
  struct Format {
    uint32_t font = 0, fill = 0, border = 0;
    uint8_t horizontal = 255, vertical = 255;
  };
  std::vector<Format> formats;
  bool hasSheet = false;
  double defaultWidth = 8;
  std::vector<double> widths;        // per column from 1, automatic widths
  bool trackWidths = true;
  CsvSheetXml sheet;
};

// The file's text as UTF-8 (converted from UTF-16, UTF-7 and 8-bit text;
// invalid bytes become U+FFFD) with what XML 1.0 forbids dropped. 1; -13 no
// handle; -4 size unknown; -7 short read; -1 no memory (the kernel's limit).
int CsvFilter_ReadFile(std::string* text, VKRHANDLE handle, int32_t hint, int32_t* hasMark);
bool CsvFilter_IsNumber(const char* text, size_t length);
bool CsvFilter_ParseNumber(const char* text, size_t length, double* value);
// The shortest text that reads back as the same double.
std::string CsvFilter_FormatNumber(double value);
// s with XML's five special characters (and CR) escaped, appended to out.
void CsvFilter_AppendXmlEscaped(std::string& out, const std::string& s);
// Fields and cells of the text, styled by the options.
int CsvFilter_BuildWorkbook(const std::string& text, const CsvStyleOptions& options, CsvWorkbook* workbook);
// The workbook as an XLSX package in a kernel block (free with V_LocalFree).
int CsvFilter_BuildXlsxPackage(const CsvWorkbook& workbook, uint8_t** package, uint64_t* size);
int CsvFilter_ConvertToXlsx(const std::string& text, uint8_t** package, uint64_t* size, const CsvOptions* options);

#endif
