// Outside bytes as one binary part: the record-table load, then every field
// reader over every record (on copies, so each reader sees the raw bytes)
// and the formula converter over each record's bytes and after each cell
// prefix. The part doubles as the workbook part, so sheet prefixes and
// defined names resolve through it; then its conditional formats and the
// pivot table reader. Nothing may crash or outlive the case.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ChartString.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxCells.h"
#include "XlsxCfRead.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "vkexport.h"
#include "vkkrn_memory.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

XlsbRecord CopyOf(const XlsbRecord& record, int32_t key) {
  XlsbRecord copy{};
  copy.key = key;
  copy.size = record.size;
  if (record.data && record.stored > 0) {
    copy.data = static_cast<uint8_t*>(V_LocalAlloc(size_t(record.stored), 1, VK_SRC));
    if (copy.data) {
      std::memcpy(copy.data, record.data, size_t(record.stored));
      copy.stored = record.stored;
    }
  }
  return copy;
}

void Release(XlsbRecord* record) {
  if (record->data) V_LocalFree(record->data, VK_SRC);
  XlsbParsed_Free(record->key, record->parsed);
  *record = XlsbRecord{};
}

void ConvertAt(XlsxWorkbook* workbook, const uint8_t* at, const uint8_t* end, const XlsbFormulaCell* cell) {
  if (!at || at >= end) return;
  ChartString text{nullptr, -1};
  XlsbFormulaToText(workbook, &at, end, cell, &text);
  text.Release();
}

void RunReaders(XlsxWorkbook* workbook, const XlsbRecord& source) {
  static const int32_t keys[] = {kXlsbBorder, kXlsbFont, kXlsbBundleSh, kXlsbExternSheet, kXlsbBeginSst,
                                 kXlsbSstItem, kXlsbCellRString, kXlsbColInfo, kXlsbRowHdr, kXlsbName};
  for (int32_t key : keys) {
    XlsbRecord r = CopyOf(source, key);
    int32_t automatic = 0;
    switch (key) {
      case kXlsbBorder: workbook->ParseXlsbBorder(&r); break;
      case kXlsbFont: workbook->ParseXlsbFont(&r, &automatic); break;
      case kXlsbBundleSh: XlsbRecord::ParseSheetInfo(&r); break;
      case kXlsbExternSheet: XlsbRecord::ParseExternSheet(&r); break;
      case kXlsbBeginSst: XlsbRecord::ParseCountPair(&r); break;
      case kXlsbSstItem: XlsbRecord::ParseRichString(&r, 0); break;
      case kXlsbCellRString: {
        XlsxRichString rich{};
        XlsxRichString::ReadXlsb(&rich, &r, workbook->styles);
        XlsxRichString::Clear(&rich);
        break;
      }
      case kXlsbColInfo: {
        XlsbColumnInfo info{};
        XlsbReadColumnInfo(&r, &info);
        break;
      }
      case kXlsbRowHdr: {
        XlsbRowInfo info{};
        XlsbReadRowHeader(&r, &info);
        break;
      }
      case kXlsbName: {
        XlsbDefinedName entry{};
        XlsbReadDefinedName(workbook, &r, &entry);
        XlsbDefinedName_Clear(&entry);
        break;
      }
      default: break;
    }
    Release(&r);
  }
  XlsbRecord fill = CopyOf(source, kXlsbFill);
  XlsxFill f{};
  workbook->ReadXlsbFill(&fill, &f);
  Release(&fill);
  XlsbRecord dxfRecord = CopyOf(source, kXlsbDxf);
  XlsxDxf dxf{};
  workbook->ReadXlsbDxf(&dxfRecord, &dxf);
  if (dxf.numberFormat) V_LocalFree(dxf.numberFormat, VK_SRC);
  Release(&dxfRecord);
  if (source.data && source.stored > 0) {
    const uint8_t* at = source.data;
    const uint8_t* end = source.data + source.stored;
    const XlsbFormulaCell cell{3, 3};
    ConvertAt(workbook, at, end, &cell);
    XlsbCellPrefix prefix{};
    if (XlsbReadCellPrefix(&at, end, &prefix) == 1) {
      ConvertAt(workbook, at, end, nullptr);
      if (end - at > 10) ConvertAt(workbook, at + 10, end, nullptr);  // after a number and its flags
    }
    if (source.stored >= 4) {
      const uint8_t* p = source.data;
      const uint32_t rk = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
      (void)XlsbDecodeRk(&rk);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  XlsxWorkbook workbook{};
  workbook.resolutionX = workbook.resolutionY = 96;
  XlsxPackage package{};
  workbook.package = &package;
  XlsbRecordTable* table = XlsbRecordTable_New(VK_SRC);
  if (!table) return 0;
  package.workbookTable = table;
  if (XlsbRecordTable::LoadBytes(table, &workbook, data, size) == 1) {
    XlsbDefinedNames_Init(&workbook);
    static char names[2 * kXlsxSheetNameSize] = "Sheet one\0";
    std::strcpy(names + kXlsxSheetNameSize, "Q1-2020");
    workbook.sheetNames = names;
    package.sheetEntryCount = 2;
    // Copies first: the readers below consume what they parse.
    std::vector<XlsbRecord> copies;
    for (int32_t i = 0; i < table->count && i < 4096; ++i) copies.push_back(CopyOf(table->records[i], table->records[i].key));
    for (const XlsbRecord& r : copies) RunReaders(&workbook, r);
    for (XlsbRecord& r : copies) Release(&r);
    // The part as a binary sheet: its conditional formats.
    XlsxSheet sheet{};
    sheet.xlsbTable = table;
    std::vector<VuviVodurezeduzov::XlsxCfBlock> formats;
    XlsxSheet::ReadX14ConditionalFormats(&sheet, &workbook, &formats);
    sheet.xlsbTable = nullptr;
    // And as a pivot table part.
    VuviVodurezeduzov::PivotTable pivot;
    VuviVodurezeduzov::PivotTable::ReadXlsb(&pivot, table);
    // Last, as it consumes the cell records: page setup, views, cells and
    // their shared and array formulas.
    sheet.xlsbTable = table;
    sheet.showZeros = 1;
    XlsbPageSetup setup;
    XlsbSheet_ReadPageSetup(&sheet, &workbook, &setup);
    XlsbSheet_ReadFormat(&sheet, &workbook);
    XlsbSheet_ReadSheetData(&sheet, &workbook, 0, 1, 1);
    sheet.xlsbTable = nullptr;
    XlsxSheetCells_Free(&sheet.cells);
    XlsbSheetLayout_Free(&sheet.xlsbLayout);
    workbook.sheetNames = nullptr;
    XlsbDefinedNames_Free(&workbook.definedNames, &workbook.definedNameCount);
  }
  XlsbRecordTable_Free(VK_SRC, table);
  return 0;
}
