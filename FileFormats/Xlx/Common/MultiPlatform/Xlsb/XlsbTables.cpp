// The tables (list objects) of a binary sheet: their parts' records.
#include <cstring>
#include <new>

#include "ApiUtils.h"
#include "../XlsxModel.h"
#include "../XlsxRelationships.h"
#include "../XlsxTables.h"
#include "XlsbReader.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_tables_detail {

constexpr int32_t kKeySxView = 664, kKeySxLocation = 698, kKeySxRowFields = 693, kKeySxRowItems = 683,
                  kKeySxEndRowItems = 684, kKeySxRowItem = 681;
constexpr int32_t kKeyListPart = 1429, kKeyEndListParts = 1430, kKeyBeginList = 727, kKeyBeginListCols = 729,
                  kKeyEndListCols = 730, kKeyBeginListCol = 731, kKeyTableStyleClient = 1153;

int32_t Le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A nullable wide string at the cursor in place of the owned text: 1 or the
// string reader's failure (the text then stays).
int ReplaceWithWideString(const uint8_t* at, const uint8_t* end, char** owned) {
  char* text = nullptr;
  const int status = XlsbReadWideString(1, 0, &at, end, &text);
  if (status != VK_SUCCESS) return status;
  XlsxStrFree(owned);
  *owned = text;
  return VK_SUCCESS;
}

int32_t CountUntil(const XlsbRecordTable* table, int32_t from, int32_t key, int32_t endKey) {
  int32_t n = 0;
  for (int32_t i = from; i < table->count && table->records[i].key != endKey; ++i) n += table->records[i].key == key;
  return n;
}

// First record of the key, -1 when none.
int32_t FirstOf(const XlsbRecordTable* table, int32_t key) {
  for (int32_t i = 0; i < table->count; ++i)
    if (table->records[i].key == key) return i;
  return -1;
}

// A row item's repeat count and type; false for a record of another size.
bool RowItem(const XlsbRecord& record, uint16_t* repeat, uint8_t* type) {
  if (record.key != kKeySxRowItem || !record.data || record.size != 12 || record.stored < 3) return false;
  *repeat = uint16_t(record.data[0] | record.data[1] << 8);
  *type = record.data[2];
  return true;
}

// A header, data row or column given as a sheet position, as an offset into
// the range: 1 when not past the range's start, 0 when past its end.
int32_t OffsetInRange(int32_t raw, int32_t first, int32_t extent) {
  if (raw <= first) return 1;
  const int64_t offset = int64_t(raw) - first;
  return offset > extent ? 0 : int32_t(offset);
}

// One table or pivot part into the next slot: 1 or the failure (the object
// is then freed).
template <class T>
int ReadBinaryTablePart(const XlsxSheet* sheet, XlsxWorkbook* workbook, const char* path,
                        VuviVodurezeduzov::TableBase** slots, int32_t* filled) {
  XlsbRecordTable* part = XlsbRecordTable_New(VK_SRC);
  if (!part) return VK_ERR_NO_MEMORY;
  int status = XlsbRecordTable::Load(part, workbook, path);
  T* table = status == VK_SUCCESS ? new (std::nothrow) T() : nullptr;
  if (status == VK_SUCCESS && !table) status = VK_ERR_NO_MEMORY;
  if (status == VK_SUCCESS) status = T::ReadXlsb(table, part);
  XlsbRecordTable_Free(VK_SRC, part);
  if (status == VK_SUCCESS && sheet->name && !(table->sheetName = XlsxStrDup(sheet->name))) status = VK_ERR_NO_MEMORY;
  if (status == VK_SUCCESS) status = XlsxTable_ResolveStyle(table, workbook);
  if (status != VK_SUCCESS) {
    delete table;
    return status;
  }
  slots[(*filled)++] = table;
  return VK_SUCCESS;
}

int32_t CountPivotParts(const XlsxSheet* sheet) {
  int32_t pivots = 0;
  for (int32_t r = 0; r < sheet->relationshipCount && sheet->relationships; ++r)
    pivots += XlsxPartNamesEqual(sheet->relationships[r].type, "pivotTable") && sheet->relationships[r].path &&
              std::strstr(sheet->relationships[r].path, ".bin");
  return pivots < kXlsxMaxTablesPerSheet ? pivots : kXlsxMaxTablesPerSheet;
}

int32_t CountListParts(const XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t* first) {
  auto* records = static_cast<XlsbRecordTable*>(sheet->xlsbTable);
  *first = XlsxMapLookupLocked(records, workbook, kKeyListPart);
  const int32_t count = *first < 0 ? 0 : CountUntil(records, *first, kKeyListPart, kKeyEndListParts);
  return count < kXlsxMaxTablesPerSheet ? count : kXlsxMaxTablesPerSheet;
}

}  // namespace xlsb_tables_detail

int VuviVodurezeduzov::PivotTable::ReadXlsb(PivotTable* pivot, XlsbRecordTable* records) {
  using namespace xlsb_tables_detail;
  if (!pivot || !records || !records->records || records->count <= 0) return VK_ERR_INVALID_PARAMETER;
  int32_t at = FirstOf(records, kKeySxView);
  if (at >= 0) {
    const XlsbRecord& view = records->records[at];
    if (!view.data || view.size <= 31 || view.stored <= 31) return VK_ERR_INVALID_PARAMETER;
    const int status = ReplaceWithWideString(view.data + 32, view.data + view.stored, &pivot->name);
    if (status != VK_SUCCESS) return status;
  }
  at = FirstOf(records, kKeySxLocation);
  if (at >= 0) {
    const XlsbRecord& location = records->records[at];
    if (!location.data || location.size != 36 || location.stored != 36) return VK_ERR_INVALID_PARAMETER;
    const uint8_t* d = location.data;
    const int32_t r1 = Le32(d), r2 = Le32(d + 4), c1 = Le32(d + 8), c2 = Le32(d + 12);
    pivot->rangeValid = r1 >= 0 && r2 >= r1 && r2 < kXlsxMaxRows && c1 >= 0 && c2 >= c1 && c2 < kXlsxMaxColumns;
    if (pivot->rangeValid) {
      pivot->firstRow = r1 + 1;
      pivot->lastRow = r2 + 1;
      pivot->firstColumn = c1 + 1;
      pivot->lastColumn = c2 + 1;
      // Huge or negative positions give no offset past the range.
      pivot->firstHeaderRow = OffsetInRange(Le32(d + 16), r1, r2 - r1 + 1);
      pivot->firstDataRow = OffsetInRange(Le32(d + 20), r1, r2 - r1 + 1);
      pivot->firstDataColumn = OffsetInRange(Le32(d + 24), c1, c2 - c1 + 1);
    }
  }
  at = FirstOf(records, kKeyTableStyleClient);
  if (at >= 0) {
    const XlsbRecord& client = records->records[at];
    if (!client.data || client.stored < 6) return VK_ERR_INVALID_PARAMETER;
    const uint16_t flags = uint16_t(client.data[0] | client.data[1] << 8);
    pivot->showLastColumn = flags >> 1 & 1;
    pivot->showRowStripes = flags >> 2 & 1;
    pivot->showColumnStripes = flags >> 3 & 1;
    pivot->showRowHeaders = flags >> 4 & 1;
    pivot->showColumnHeaders = flags >> 5 & 1;
    const int status = ReplaceWithWideString(client.data + 2, client.data + client.stored, &pivot->styleName);
    if (status != VK_SUCCESS) return status;
  }
  at = FirstOf(records, kKeySxRowFields);
  if (at >= 0 && records->records[at].data && records->records[at].stored >= 4) {
    const int32_t fields = Le32(records->records[at].data);
    pivot->rowFieldCount = fields < 0 ? 0 : (fields > kXlsxMaxColumns ? kXlsxMaxColumns : fields);
  }
  const int32_t items = FirstOf(records, kKeySxRowItems);
  if (items < 0 || pivot->rowFieldCount <= 0) return VK_SUCCESS;
  int32_t groups = 0, walked = 0;
  uint16_t repeat = 0;
  uint8_t type = 0;
  for (int32_t i = items; i < records->count && records->records[i].key != kKeySxEndRowItems &&
                          walked < kXlsxMaxPivotRowItems;
       ++i)
    if (RowItem(records->records[i], &repeat, &type)) {
      ++walked;
      groups += repeat == 0 && type == 0;
    }
  if (groups <= 0) return VK_SUCCESS;
  pivot->rowGroups =
      static_cast<XlsxPivotRowGroup*>(V_LocalAllocInit(size_t(groups), sizeof(XlsxPivotRowGroup), VK_SRC));
  if (!pivot->rowGroups) return VK_ERR_NO_MEMORY;
  pivot->rowGroupCount = groups;
  int32_t row = pivot->firstDataRow, group = -1;
  walked = 0;
  for (int32_t i = items; i < records->count && records->records[i].key != kKeySxEndRowItems &&
                          walked < kXlsxMaxPivotRowItems;
       ++i) {
    if (!RowItem(records->records[i], &repeat, &type)) continue;
    ++walked;
    if (repeat == 0 && type == 0) {
      if (group + 1 >= groups) break;
      pivot->rowGroups[++group] = XlsxPivotRowGroup{row, 1, 0, 0};
    } else if (group >= 0 && type == 0) {
      ++pivot->rowGroups[group].rowCount;
    } else if (group >= 0 && type == 1) {
      if (pivot->rowGroups[group].subtotalCount++ == 0) pivot->rowGroups[group].firstSubtotalRow = row;
    }
    ++row;
  }
  return VK_SUCCESS;
}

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
        status = ReplaceWithWideString(data + 2, end, &table->styleName);
        if (status != VK_SUCCESS) return status;
        break;
      }
      default: break;
    }
  }
  return VK_SUCCESS;
}

int XlsbSheet_CountTables(const XlsxSheet* sheet, XlsxWorkbook* workbook, int withPivots) {
  using namespace xlsb_tables_detail;
  if (!sheet || !sheet->xlsbTable || !workbook) return 0;
  int32_t first = -1;
  return CountListParts(sheet, workbook, &first) + (withPivots ? CountPivotParts(sheet) : 0);
}

int XlsbSheet_ReadTablesInto(const XlsxSheet* sheet, XlsxWorkbook* workbook, int withPivots,
                             VuviVodurezeduzov::TableBase** slots, int32_t room, int32_t* filled) {
  using namespace xlsb_tables_detail;
  auto* records = static_cast<XlsbRecordTable*>(sheet ? sheet->xlsbTable : nullptr);
  if (!records || !workbook || !slots || !filled || room < 0) return VK_ERR_INVALID_PARAMETER;
  int32_t first = -1;
  const int32_t lists = CountListParts(sheet, workbook, &first);
  const int32_t pivots = withPivots ? CountPivotParts(sheet) : 0;
  const int32_t end = *filled + pivots + lists < room ? *filled + pivots + lists : room;
  const int32_t pivotEnd = *filled + pivots < end ? *filled + pivots : end;
  int status = VK_SUCCESS;
  // Pivot tables first, in relationship order.
  for (int32_t r = 0; r < sheet->relationshipCount && *filled < pivotEnd && status == VK_SUCCESS; ++r) {
    const XlsxRelationship& rel = sheet->relationships[r];
    if (!XlsxPartNamesEqual(rel.type, "pivotTable") || !rel.path || !std::strstr(rel.path, ".bin")) continue;
    status = ReadBinaryTablePart<VuviVodurezeduzov::PivotTable>(sheet, workbook, rel.path, slots, filled);
  }
  for (int32_t i = first < 0 ? records->count : first;
       i < records->count && records->records[i].key != kKeyEndListParts && *filled < end && status == VK_SUCCESS; ++i) {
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
    status = ReadBinaryTablePart<VuviVodurezeduzov::Table>(sheet, workbook, relationship->path, slots, filled);
  }
  return status;
}

int XlsbSheet_ReadTables(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !sheet->xlsbTable || !workbook) return VK_ERR_INVALID_PARAMETER;
  const int32_t count = XlsbSheet_CountTables(sheet, workbook, 1);
  if (count < 1) return VK_SUCCESS;
  sheet->tables = static_cast<VuviVodurezeduzov::TableBase**>(
      V_LocalAllocInit(size_t(count), sizeof(VuviVodurezeduzov::TableBase*), VK_SRC));
  if (!sheet->tables) return VK_ERR_NO_MEMORY;
  const int status = XlsbSheet_ReadTablesInto(sheet, workbook, 1, sheet->tables, count, &sheet->tableCount);
  if (status != VK_SUCCESS) XlsxSheet_FreeTables(sheet);
  return status;
}
