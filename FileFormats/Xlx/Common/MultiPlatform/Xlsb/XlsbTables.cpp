// The tables (list objects) of a binary sheet: their parts' records.
#include <cstring>
#include <new>

#include "../XlsxModel.h"
#include "../XlsxRelationships.h"
#include "../XlsxTables.h"
#include "XlsbReader.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_tables_detail {

constexpr int32_t kKeyListPart = 1429, kKeyEndListParts = 1430, kKeyBeginList = 727, kKeyBeginListCols = 729,
                  kKeyEndListCols = 730, kKeyBeginListCol = 731, kKeyTableStyleClient = 1153;

int32_t Le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int32_t CountUntil(const XlsbRecordTable* table, int32_t from, int32_t key, int32_t endKey) {
  int32_t n = 0;
  for (int32_t i = from; i < table->count && table->records[i].key != endKey; ++i) n += table->records[i].key == key;
  return n;
}

}  // namespace xlsb_tables_detail

int VuviVodurezeduzov::Table::ReadXlsb(Table* table, XlsbRecordTable* records) {
  using namespace xlsb_tables_detail;
  if (!table || !records) return VK_ERR_INVALID_PARAMETER;
  int32_t nextColumn = 0;
  for (int32_t i = 0; i < records->count; ++i) {
    XlsbRecord& record = records->records[i];
    const uint8_t* data = record.data;
    const uint8_t* end = data ? data + record.stored : nullptr;
    int status = VK_SUCCESS;
    switch (record.key) {
      case kKeyBeginList: {
        if (!data || record.stored < 64) return VK_ERR_INVALID_PARAMETER;
        const int32_t r1 = Le32(data), r2 = Le32(data + 4), c1 = Le32(data + 8), c2 = Le32(data + 12);
        table->rangeValid = r1 >= 0 && r2 >= r1 && r2 < kXlsxMaxRows && c1 >= 0 && c2 >= c1 && c2 < kXlsxMaxColumns;
        if (table->rangeValid) {
          table->firstRow = r1 + 1;
          table->lastRow = r2 + 1;
          table->firstColumn = c1 + 1;
          table->lastColumn = c2 + 1;
        }
        table->id = Le32(data + 20);
        table->showHeaderRow = Le32(data + 24) != 0;
        table->showTotalsRow = Le32(data + 28) != 0;
        const uint8_t* at = data + 64;
        char* name = nullptr;
        if (at < end) status = XlsbReadWideString(1, 0, &at, end, &name);
        if (status != VK_SUCCESS) return status;
        XlsxStrFree(&table->name);
        table->name = name;
        break;
      }
      case kKeyBeginListCols:
      case kKeyBeginListCol: {
        if (!table->columns) {
          // Never more columns than column records follow.
          int32_t count = CountUntil(records, i, kKeyBeginListCol, kKeyEndListCols);
          if (record.key == kKeyBeginListCols && data && record.stored == 4 && Le32(data) >= 0 && Le32(data) < count)
            count = Le32(data);
          if (count > kXlsxMaxTableColumns) count = kXlsxMaxTableColumns;
          if (count > 0) {
            table->columns = static_cast<XlsxTableColumn*>(
                V_LocalAllocInit(size_t(count), sizeof(XlsxTableColumn), VK_SRC));
            if (!table->columns) return VK_ERR_NO_MEMORY;
            table->columnCount = count;
          }
        }
        if (record.key != kKeyBeginListCol || nextColumn >= table->columnCount) break;
        if (!data || record.stored < 24) return VK_ERR_INVALID_PARAMETER;
        XlsxTableColumn& column = table->columns[nextColumn++];
        column.id = Le32(data);
        const uint8_t* at = data + 24;
        char* caption = nullptr;
        if (at < end) status = XlsbReadWideString(1, 1, &at, end, nullptr);
        if (status == VK_SUCCESS && at < end) status = XlsbReadWideString(1, 0, &at, end, &caption);
        if (status != VK_SUCCESS) return status;
        column.name = caption;
        break;
      }
      case kKeyTableStyleClient: {
        if (!data || record.stored < 6) return VK_ERR_INVALID_PARAMETER;
        const uint16_t flags = uint16_t(data[0] | data[1] << 8);
        table->showFirstColumn = flags & 1;
        table->showLastColumn = flags >> 1 & 1;
        table->showRowStripes = flags >> 2 & 1;
        table->showColumnStripes = flags >> 3 & 1;
        const uint8_t* at = data + 2;
        char* style = nullptr;
        status = XlsbReadWideString(1, 0, &at, end, &style);
        if (status != VK_SUCCESS) return status;
        XlsxStrFree(&table->styleName);
        table->styleName = style;
        break;
      }
      default: break;
    }
  }
  return VK_SUCCESS;
}

int XlsbSheet_ReadTables(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  using namespace xlsb_tables_detail;
  auto* records = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!records || !workbook) return VK_ERR_INVALID_PARAMETER;
  const int first = XlsxMapLookupLocked(records, workbook, kKeyListPart);
  if (first < 0) return VK_SUCCESS;
  int32_t count = CountUntil(records, first, kKeyListPart, kKeyEndListParts);
  if (count > kXlsxMaxTablesPerSheet) count = kXlsxMaxTablesPerSheet;
  if (count < 1) return VK_SUCCESS;
  sheet->tables = static_cast<VuviVodurezeduzov::TableBase**>(
      V_LocalAllocInit(size_t(count), sizeof(VuviVodurezeduzov::TableBase*), VK_SRC));
  if (!sheet->tables) return VK_ERR_NO_MEMORY;
  int status = VK_SUCCESS;
  for (int32_t i = first; i < records->count && records->records[i].key != kKeyEndListParts &&
                          sheet->tableCount < count && status == VK_SUCCESS;
       ++i) {
    XlsbRecord& record = records->records[i];
    if (record.key != kKeyListPart || !record.data) continue;
    const uint8_t* at = record.data;
    char* id = nullptr;
    status = XlsbReadWideString(0, 0, &at, record.data + record.stored, &id);
    if (status != VK_SUCCESS || !id) continue;
    const XlsxRelationship* relationship =
        XlsxRelationships_FindById(sheet->relationships, sheet->relationshipCount, id);
    XlsbText_Free(&id);
    if (!relationship || !relationship->path || !*relationship->path) continue;
    XlsbRecordTable* part = XlsbRecordTable_New(VK_SRC);
    if (!part) {
      status = VK_ERR_NO_MEMORY;
      break;
    }
    status = XlsbRecordTable::Load(part, workbook, relationship->path);
    auto* table = status == VK_SUCCESS ? new (std::nothrow) VuviVodurezeduzov::Table() : nullptr;
    if (status == VK_SUCCESS && !table) status = VK_ERR_NO_MEMORY;
    if (status == VK_SUCCESS) status = VuviVodurezeduzov::Table::ReadXlsb(table, part);
    XlsbRecordTable_Free(VK_SRC, part);
    if (status == VK_SUCCESS && sheet->name && !(table->sheetName = XlsxStrDup(sheet->name))) status = VK_ERR_NO_MEMORY;
    if (status == VK_SUCCESS) status = XlsxTable_ResolveStyle(table, workbook);
    if (status != VK_SUCCESS) {
      delete table;
      break;
    }
    sheet->tables[sheet->tableCount++] = table;
  }
  if (status != VK_SUCCESS) XlsxSheet_FreeTables(sheet);
  return status;
}
