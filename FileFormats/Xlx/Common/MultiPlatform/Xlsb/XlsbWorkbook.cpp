// A binary workbook's part tables, sheet list and shared strings.
#include <cstring>

#include "../XlsxCells.h"
#include "../XlsxModel.h"
#include "../XlsxRelationships.h"
#include "../XlsxStyles.h"
#include "XlsbReader.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_workbook_detail {

bool IsBinaryPath(const char* path) { return path && std::strstr(path, ".bin"); }

int LoadTable(XlsxWorkbook* workbook, const char* path, XlsbRecordTable** out) {
  XlsbRecordTable* table = XlsbRecordTable_New(VK_SRC);
  if (!table) return VK_ERR_NO_MEMORY;
  const int status = XlsbRecordTable::Load(table, workbook, path);
  if (status != VK_SUCCESS) {
    XlsbRecordTable_Free(VK_SRC, table);
    return status;
  }
  *out = table;
  return VK_SUCCESS;
}

// Sheet information of a record, parsed on first use.
const XlsbSheetInfo* SheetInfoOf(XlsbRecord* record, int* status) {
  *status = VK_SUCCESS;
  if (!record->parsed) *status = XlsbRecord::ParseSheetInfo(record);
  return *status == VK_SUCCESS ? static_cast<const XlsbSheetInfo*>(record->parsed) : nullptr;
}

// UTF-16 offset of a run to a byte position of the UTF-8 text.
size_t ByteOfUnit(const char* text, size_t length, uint32_t unit) {
  size_t at = 0;
  uint32_t units = 0;
  while (at < length && units < unit) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return at < length ? at : length;
}

}  // namespace xlsb_workbook_detail

int XlsbWorkbook_ReadSheetEntries(XlsxWorkbook* workbook) {
  using namespace xlsb_workbook_detail;
  if (!workbook || !workbook->package) return VK_ERR_INVALID_PARAMETER;
  XlsxPackage* package = workbook->package;
  package->isXlsb = 1;
  int status = LoadTable(workbook, package->workbookPart.path, &package->workbookTable);
  if (status != VK_SUCCESS) return status;
  XlsbRecordTable* table = package->workbookTable;
  status = XlsbDefinedNames_Init(workbook);
  if (status != VK_SUCCESS) return status;
  const int first = XlsxMapLookupLocked(table, workbook, kXlsbBundleSh);
  const int32_t count = XlsbRunLength(table, first, kXlsbBundleSh);
  if (count < 1) return VK_SUCCESS;
  package->sheetEntries = static_cast<XlsxSheetEntry*>(V_LocalAllocInit(size_t(count), sizeof(XlsxSheetEntry), VK_SRC));
  workbook->sheetNames = static_cast<char*>(V_LocalAllocInit(size_t(count), kXlsxSheetNameSize, VK_SRC));
  if (!package->sheetEntries || !workbook->sheetNames) return VK_ERR_NO_MEMORY;
  package->sheetEntryCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const XlsbSheetInfo* info = SheetInfoOf(&table->records[first + i], &status);
    if (!info) return status;
    char id[16];
    std::snprintf(id, sizeof id, "%u", info->sheetId);
    XlsxSheetEntry& entry = package->sheetEntries[i];
    entry.sheetId = XlsxStrDup(id);
    if (!entry.sheetId) return VK_ERR_NO_MEMORY;
    if (info->relationshipId) {
      entry.relationshipId = XlsxStrDup(info->relationshipId);
      if (!entry.relationshipId) return VK_ERR_NO_MEMORY;
    }
    if (info->name)
      std::strncpy(workbook->sheetNames + size_t(i) * kXlsxSheetNameSize, info->name, kXlsxSheetNameSize - 1);
  }
  return VK_SUCCESS;
}

int XlsbDefinedNames_Init(XlsxWorkbook* workbook) {
  XlsbRecordTable* table = XlsbWorkbookTable(workbook);
  if (!table) return VK_ERR_INVALID_PARAMETER;
  XlsbDefinedNames_Free(&workbook->definedNames, &workbook->definedNameCount);
  const int32_t count = XlsbRunLength(table, XlsxMapLookupLocked(table, workbook, kXlsbName), kXlsbName);
  if (count < 1) return VK_SUCCESS;
  void* names = V_LocalAllocInit(size_t(count), sizeof(XlsbDefinedName), VK_SRC);
  if (!names) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_ARRAY, names, VK_SRC);
  workbook->definedNames = names;
  workbook->definedNameCount = count;
  return VK_SUCCESS;
}

void XlsbDefinedNames_Free(void** names, int32_t* count) {
  if (!names || !*names) return;
  auto* entries = static_cast<XlsbDefinedName*>(*names);
  for (int32_t i = 0; count && i < *count; ++i) XlsbDefinedName_Clear(&entries[i]);
  V_ResourceRemove(VK_RESOURCE_ARRAY, *names, VK_SRC);
  V_LocalFree(*names, VK_SRC);
  *names = nullptr;
  if (count) *count = 0;
}

int XlsbWorkbook_OpenBinaryPart(XlsxWorkbook* workbook, const char* type, XlsxPartLocation* location,
                                XlsbRecordTable** table) {
  using namespace xlsb_workbook_detail;
  if (!workbook || !workbook->package || !type || !location || !table) return VK_ERR_INVALID_PARAMETER;
  const XlsxPackage* package = workbook->package;
  const XlsxRelationship* relationship =
      XlsxRelationships_FindByType(package->workbookRelationships, package->workbookRelationshipCount, type);
  if (!relationship || !IsBinaryPath(relationship->path)) return VK_FALSE_OR_NOT_FOUND;
  const int status = XlsxPartLocation_FromRelationship(location, relationship);
  if (status != VK_SUCCESS) return status;
  return LoadTable(workbook, location->path, table);
}

int XlsbWorkbook_ReadSheets(XlsxWorkbook* workbook) {
  using namespace xlsb_workbook_detail;
  if (!workbook || !workbook->package || !workbook->package->workbookTable) return VK_ERR_FORMAT;
  XlsxPackage* package = workbook->package;
  XlsbRecordTable* table = package->workbookTable;
  const int first = XlsxMapLookupLocked(table, workbook, kXlsbBundleSh);
  const int32_t total = XlsbRunLength(table, first, kXlsbBundleSh);
  int32_t counted = 0;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < total; ++i) {
    const XlsbSheetInfo* info = SheetInfoOf(&table->records[first + i], &status);
    if (!info) return VK_ERR_FORMAT;
    if (workbook->includeHiddenSheets || info->state == 0) ++counted;
  }
  workbook->pageCount = 0;
  workbook->sheetCount = 0;
  if (counted < 1) return VK_ERR_FORMAT;
  workbook->sheets = static_cast<XlsxSheet*>(V_LocalAllocInit(size_t(counted), sizeof(XlsxSheet), VK_SRC));
  if (!workbook->sheets) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_ARRAY, workbook->sheets, VK_SRC);
  workbook->sheetCount = counted;
  for (int32_t j = 0; j < counted; ++j) XlsxSheet::Init(&workbook->sheets[j]);
  int32_t j = 0;
  for (int32_t i = 0; i < total && j < counted; ++i) {
    const XlsbSheetInfo* info = static_cast<const XlsbSheetInfo*>(table->records[first + i].parsed);
    if (!workbook->includeHiddenSheets && info->state != 0) continue;
    status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status != VK_SUCCESS) return status;
    XlsxSheet& sheet = workbook->sheets[j++];
    const char* name = workbook->sheetNames + size_t(i) * kXlsxSheetNameSize;
    sheet.name = XlsxStrDup(name);
    if (!sheet.name) return VK_ERR_NO_MEMORY;
    sheet.nameLength = int32_t(std::strlen(name));
    sheet.state = int32_t(info->state <= 2 ? info->state : 0);
    if (!info->relationshipId) return VK_ERR_FORMAT;
    const XlsxRelationship* relationship = XlsxRelationships_FindById(
        package->workbookRelationships, package->workbookRelationshipCount, info->relationshipId);
    if (!relationship) return VK_ERR_FORMAT;
    status = XlsxPartLocation_FromRelationship(&sheet.part, relationship);
    XlsbRecordTable* sheetTable = nullptr;
    if (status == VK_SUCCESS) status = LoadTable(workbook, sheet.part.path, &sheetTable);
    sheet.xlsbTable = sheetTable;
    if (status == VK_SUCCESS)
      status = workbook->ReadRelationships(sheet.part.folder, sheet.part.name, &sheet.relationships,
                                           &sheet.relationshipCount);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int XlsxRichString::ReadXlsb(XlsxRichString* string, XlsbRecord* record, const VuviVodurezeduzov::StyleSheet* styles) {
  using namespace xlsb_workbook_detail;
  if (!string || !record) return VK_ERR_INVALID_PARAMETER;
  if (!record->parsed) {
    const int status = XlsbRecord::ParseRichString(record, record->key == kXlsbCellRString ? 8 : 0);
    if (status != VK_SUCCESS) return status;
  }
  const auto* rich = static_cast<const XlsbRichString*>(record->parsed);
  XlsxRichString::Clear(string);
  if (!rich->text) return VK_SUCCESS;
  string->text = XlsxStrDup(rich->text);
  if (!string->text) return VK_ERR_NO_MEMORY;
  const size_t length = std::strlen(string->text);
  // Runs start at UTF-16 offsets; the text is cut at the matching UTF-8 bytes.
  const int32_t runs = rich->runCount;
  const bool leading = runs > 0 && rich->runStarts[0] > 0;
  const int32_t pieces = runs > 0 ? runs + (leading ? 1 : 0) : 1;
  string->runs = static_cast<XlsxTextRun*>(V_LocalAllocInit(size_t(pieces), sizeof(XlsxTextRun), VK_SRC));
  if (!string->runs) return VK_ERR_NO_MEMORY;
  string->runCount = pieces;
  int32_t k = 0;
  auto addPiece = [&](size_t from, size_t to, int32_t fontIndex) -> int {
    XlsxTextRun& run = string->runs[k++];
    if (to > from) {
      run.text = XlsxStrDupN(string->text + from, to - from);
      if (!run.text) return VK_ERR_NO_MEMORY;
    }
    if (fontIndex >= 0 && styles && styles->fonts && fontIndex < styles->fontCount) {
      auto* font = static_cast<XlsxFont*>(V_LocalAllocInit(1, sizeof(XlsxFont), VK_SRC));
      if (!font) return VK_ERR_NO_MEMORY;
      V_ResourceAdd(VK_RESOURCE_OBJECT, font, VK_SRC);
      *font = styles->fonts[fontIndex];
      run.font = font;
    }
    return VK_SUCCESS;
  };
  if (runs <= 0) return addPiece(0, length, -1);
  int status = VK_SUCCESS;
  if (leading) status = addPiece(0, ByteOfUnit(string->text, length, rich->runStarts[0]), -1);
  for (int32_t i = 0; i < runs && status == VK_SUCCESS; ++i) {
    const size_t from = ByteOfUnit(string->text, length, rich->runStarts[i]);
    if (rich->runStarts[i] > 0 && from >= length) return VK_ERR_INVALID_PARAMETER;
    const size_t to = i + 1 < runs ? ByteOfUnit(string->text, length, rich->runStarts[i + 1]) : length;
    status = addPiece(from, to > from ? to : from, rich->runFonts[i]);
  }
  return status;
}

int XlsxSharedStrings::ReadXlsb(XlsxSharedStrings* table, XlsxWorkbook* workbook, XlsbRecordTable* records,
                                const VuviVodurezeduzov::StyleSheet* styles) {
  if (!table || !records) return VK_ERR_INVALID_PARAMETER;
  int64_t count = 0;
  const int begin = XlsxMapLookupLocked(records, workbook, kXlsbBeginSst);
  if (begin >= 0) {
    XlsbRecord& head = records->records[begin];
    if (!head.parsed && head.data) XlsbRecord::ParseCountPair(&head);
    if (head.parsed) count = int32_t(static_cast<const XlsbCountPair*>(head.parsed)->second);
  }
  const int first = XlsxMapLookupLocked(records, workbook, kXlsbSstItem);
  const int32_t run = XlsbRunLength(records, first, kXlsbSstItem);
  if (count > 0 && run == 0) return VK_ERR_FORMAT;
  // The count is a claim of the file: never more items than records.
  if (count <= 0 || count > run) count = run;
  if (count < 1) return VK_SUCCESS;
  auto* items = static_cast<XlsxRichString*>(V_LocalAllocInit(size_t(count), sizeof(XlsxRichString), VK_SRC));
  if (!items) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_ARRAY, items, VK_SRC);
  XlsxSharedStrings::Clear(table);
  table->items = items;
  table->count = int32_t(count);
  for (int32_t k = 0; k < table->count; ++k) {
    XlsbRecord& record = records->records[first + k];
    if (!record.parsed && !record.data) continue;
    const int status = XlsxRichString::ReadXlsb(&items[k], &record, styles);
    if (status != VK_SUCCESS) return status;
    // The item now lives in the table; the record's copy is not needed again.
    XlsbParsed_Free(record.key, record.parsed);
    record.parsed = nullptr;
  }
  return VK_SUCCESS;
}
