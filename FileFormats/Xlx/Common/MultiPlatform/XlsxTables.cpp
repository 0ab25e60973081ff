// The table parts of a worksheet: each `tablePart` of `tableParts` names a
// relationship whose target holds a `table` element with the range, the
// header and totals rows, the columns and the style switches.
#include <pugixml.hpp>

#include <cstring>
#include <new>
#include <string>

#include "ApiUtils.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxUnZip.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "Xlsb/XlsbReader.h"

namespace xlsx_tables_detail {

// Letters then digits, '$' allowed before each: column and row, 1-based.
const char* ParseCellName(const char* p, int32_t* column, int32_t* row) {
  if (*p == '$') ++p;
  int64_t c = 0, r = 0;
  int letters = 0, digits = 0;
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
    // Base 26 without a zero digit, with A as 1: "AB" is 1 * 26 + 2 = 28 and "XFD" is 16384. The |
    // 0x20 folds upper case to lower.
    c = c * 26 + ((*p | 0x20) - 'a' + 1);
    // The limits of three letters and seven digits stop the loops early on long input, so the sums
    // cannot overflow; the exact bounds are tested after both loops.
    if (++letters > 3) return nullptr;
    ++p;
  }
  if (*p == '$') ++p;
  while (*p >= '0' && *p <= '9') {
    r = r * 10 + (*p - '0');
    if (++digits > 7) return nullptr;
    ++p;
  }
  // The sheet limits, column 16384 and row 1048576. "XFE1" (column 16385) and "A0" are refused,
  // and the outputs are left untouched.
  if (!letters || !digits || c > 16384 || r < 1 || r > 1048576) return nullptr;
  *column = static_cast<int32_t>(c);
  *row = static_cast<int32_t>(r);
  // Points just past the name, so the caller can look for a colon or the end of the text.
  return p;
}

// A copy with every "_x000a_" turned into a line feed.
char* ColumnName(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    // strncmp stops at the terminator, so a shorter rest of the text is not read past its end.
    // "Net_x000a_Sales" becomes two lines.
    if (std::strncmp(p, "_x000a_", 7) == 0) {
      out.push_back('\n');
      p += 7;
    } else {
      out.push_back(*p++);
    }
  }
  // Null when the copy cannot be made, which Table::Read reports as out of memory.
  return XlsxStrDup(out.c_str());
}

// An absent attribute leaves the value as it was, so the defaults of the object stand.
void SetSwitch(const pugi::xml_node& node, const char* name, int32_t* value) {
  if (pugi::xml_attribute a = node.attribute(name)) *value = a.as_bool() ? 1 : 0;
}

}  // namespace xlsx_tables_detail

// Gives a size fit for allocation: it is not above the limit, nor above the number of children
// present, whatever the count attribute claims. A smaller count is honoured, so with 5 children
// and a count of 3 the callers read the first 3. Without the attribute the children decide.
int32_t XlsxBoundedChildCount(const pugi::xml_node& parent, const char* childName, int32_t limit) {
  int32_t present = 0;
  for (pugi::xml_node c = parent.child(childName); c && present < limit; c = c.next_sibling(childName)) ++present;
  const pugi::xml_attribute count = parent.attribute("count");
  if (!count) return present;
  const long long claimed = count.as_llong();
  // A count of zero, a negative one or one that is not a number gives 0, even with children
  // present.
  return claimed <= 0 ? 0 : (claimed < present ? static_cast<int32_t>(claimed) : present);
}

// Accepts one cell or two corners in any order and writes the outputs only when the whole text is
// valid. "C5:A2" gives columns 1 to 3 and rows 2 to 5; "B3" gives a range of one cell.
int XlsxParseCellRange(const char* text, int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                       int32_t* lastRow) {
  namespace d = xlsx_tables_detail;
  if (!text || !firstColumn || !firstRow || !lastColumn || !lastRow) return 0;
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  const char* p = d::ParseCellName(text, &c1, &r1);
  if (!p) return 0;
  if (*p == ':') {
    p = d::ParseCellName(p + 1, &c2, &r2);
    if (!p) return 0;
  } else {
    c2 = c1;
    r2 = r1;
  }
  // Anything left over makes the text invalid, such as a second range after a space.
  if (*p) return 0;
  *firstColumn = c1 < c2 ? c1 : c2;
  *lastColumn = c1 < c2 ? c2 : c1;
  *firstRow = r1 < r2 ? r1 : r2;
  *lastRow = r1 < r2 ? r2 : r1;
  return 1;
}

namespace VuviVodurezeduzov {

// The style pointer is not freed, because XlsxTable_ResolveStyle borrows it from the style sheet.
TableBase::~TableBase() {
  XlsxStrFree(&name);
  XlsxStrFree(&styleName);
  XlsxStrFree(&sheetName);
}

// Also runs on a table whose reading stopped halfway; columnCount covers the whole array,
// including columns whose name was not read.
Table::~Table() {
  if (columns) {
    for (int32_t i = 0; i < columnCount; ++i) XlsxStrFree(&columns[i].name);
    V_LocalFree(columns, VK_SRC);
  }
}

PivotTable::~PivotTable() {
  if (rowGroups) V_LocalFree(rowGroups, VK_SRC);
}

// Fills a freshly made table. The style name is only copied here and turned into a style later by
// XlsxTable_ResolveStyle. After an error the caller deletes the table, and its destructor releases
// what was copied.
int Table::Read(Table* table, const pugi::xml_node& element) {
  namespace d = xlsx_tables_detail;
  // An empty node is an error here, unlike in PivotTable::Read. XlsxSheet_ReadTables depends on it
  // for a table part whose relationship is not found.
  if (!table || !element) return VK_ERR_FORMAT;
  table->id = element.attribute("id").as_int();
  if (pugi::xml_attribute a = element.attribute("name")) {
    table->name = XlsxStrDup(a.as_string());
    if (!table->name) return VK_ERR_NO_MEMORY;
  }
  // A bad range does not fail the read; it is recorded in rangeValid.
  table->rangeValid = XlsxParseCellRange(element.attribute("ref").as_string(), &table->firstColumn,
                                         &table->firstRow, &table->lastColumn, &table->lastRow);
  if (pugi::xml_attribute a = element.attribute("headerRowCount")) table->showHeaderRow = a.as_int() > 0 ? 1 : 0;
  if (pugi::xml_attribute a = element.attribute("totalsRowCount")) table->showTotalsRow = a.as_int() > 0 ? 1 : 0;
  if (const pugi::xml_node list = element.child("tableColumns")) {
    const int32_t count = XlsxBoundedChildCount(list, "tableColumn", kXlsxMaxTableColumns);
    if (count > 0) {
      table->columns = static_cast<XlsxTableColumn*>(
          V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsxTableColumn), VK_SRC));
      if (!table->columns) return VK_ERR_NO_MEMORY;
      // Set before the names are copied, so the destructor frees the names already made if a later
      // copy fails.
      table->columnCount = count;
      int32_t i = 0;
      for (pugi::xml_node c = list.child("tableColumn"); c && i < count; c = c.next_sibling("tableColumn"), ++i) {
        table->columns[i].id = c.attribute("id").as_int();
        if (pugi::xml_attribute a = c.attribute("name")) {
          table->columns[i].name = d::ColumnName(a.as_string());
          if (!table->columns[i].name) return VK_ERR_NO_MEMORY;
        }
      }
    }
  }
  if (const pugi::xml_node info = element.child("tableStyleInfo")) {
    if (pugi::xml_attribute a = info.attribute("name")) {
      table->styleName = XlsxStrDup(a.as_string());
      if (!table->styleName) return VK_ERR_NO_MEMORY;
    }
    d::SetSwitch(info, "showFirstColumn", &table->showFirstColumn);
    d::SetSwitch(info, "showLastColumn", &table->showLastColumn);
    d::SetSwitch(info, "showRowStripes", &table->showRowStripes);
    d::SetSwitch(info, "showColumnStripes", &table->showColumnStripes);
  }
  return VK_SUCCESS;
}

// Walks the row items twice: first to count the groups for one allocation, then to fill them. The
// location has to be read before that, because the rows of the groups start from firstDataRow.
int PivotTable::Read(PivotTable* pivot, const pugi::xml_node& element) {
  namespace d = xlsx_tables_detail;
  if (!pivot) return VK_ERR_INVALID_PARAMETER;
  if (!element) return VK_SUCCESS;
  if (pugi::xml_attribute a = element.attribute("name")) {
    pivot->name = XlsxStrDup(a.as_string());
    if (!pivot->name) return VK_ERR_NO_MEMORY;
  }
  if (const pugi::xml_node location = element.child("location")) {
    pivot->rangeValid = XlsxParseCellRange(location.attribute("ref").as_string(), &pivot->firstColumn,
                                           &pivot->firstRow, &pivot->lastColumn, &pivot->lastRow);
    pivot->firstHeaderRow = location.attribute("firstHeaderRow").as_int();
    pivot->firstDataRow = location.attribute("firstDataRow").as_int();
    pivot->firstDataColumn = location.attribute("firstDataCol").as_int();
    // Offsets outside the range count as none.
    const int32_t rows = pivot->rangeValid ? pivot->lastRow - pivot->firstRow + 1 : 0;
    // For the range A3:C20 there are 18 rows, so 18 is still accepted and 19 becomes 0. With an
    // invalid range rows is 0 and both offsets end up 0.
    if (pivot->firstDataRow < 0 || pivot->firstDataRow > rows) pivot->firstDataRow = 0;
    if (pivot->firstHeaderRow < 0 || pivot->firstHeaderRow > rows) pivot->firstHeaderRow = 0;
  }
  if (const pugi::xml_node info = element.child("pivotTableStyleInfo")) {
    if (pugi::xml_attribute a = info.attribute("name")) {
      pivot->styleName = XlsxStrDup(a.as_string());
      if (!pivot->styleName) return VK_ERR_NO_MEMORY;
    }
    d::SetSwitch(info, "showRowHeaders", &pivot->showRowHeaders);
    d::SetSwitch(info, "showColHeaders", &pivot->showColumnHeaders);
    d::SetSwitch(info, "showRowStripes", &pivot->showRowStripes);
    d::SetSwitch(info, "showColStripes", &pivot->showColumnStripes);
    d::SetSwitch(info, "showLastColumn", &pivot->showLastColumn);
  }
  if (const pugi::xml_node fields = element.child("rowFields"))
    pivot->rowFieldCount = XlsxBoundedChildCount(fields, "field", kXlsxMaxColumns);
  const pugi::xml_node items = element.child("rowItems");
  int32_t groups = 0, walked = 0;
  // An item with neither "r" nor "t" starts a new group. The bound on walked limits the work on a
  // very long list and has to be the same in the second walk, or the two would see different
  // items.
  for (pugi::xml_node i = items.child("i"); i && walked < kXlsxMaxPivotRowItems; i = i.next_sibling("i"), ++walked)
    if (!i.attribute("r") && !i.attribute("t")) ++groups;
  if (groups <= 0) return VK_SUCCESS;
  pivot->rowGroups =
      static_cast<XlsxPivotRowGroup*>(V_LocalAllocInit(static_cast<size_t>(groups), sizeof(XlsxPivotRowGroup), VK_SRC));
  if (!pivot->rowGroups) return VK_ERR_NO_MEMORY;
  pivot->rowGroupCount = groups;
  // Counts rows from the start of the pivot range, one for each item, whether or not the item
  // belongs to a group.
  int32_t row = pivot->firstDataRow, group = -1;
  walked = 0;
  for (pugi::xml_node i = items.child("i"); i && walked < kXlsxMaxPivotRowItems;
       i = i.next_sibling("i"), ++walked, ++row) {
    const pugi::xml_attribute r = i.attribute("r"), t = i.attribute("t");
    if (!r && !t) {
      if (group + 1 >= groups) break;
      // With firstDataRow 1 and the items plain, r, t="default", plain, the first group starts at
      // row 1, gains a row at 2 and a subtotal at 3, and the second group starts at row 4.
      pivot->rowGroups[++group] = XlsxPivotRowGroup{row, 1, 0, 0};
    } else if (group >= 0 && !t) {
      ++pivot->rowGroups[group].rowCount;
    } else if (group >= 0 && std::strcmp(t.as_string(), "default") == 0) {
      // The row is stored for the first subtotal of a group; further ones only raise the count.
      // Items of other types, or ahead of the first group, are passed over but still use up a row.
      if (pivot->rowGroups[group].subtotalCount++ == 0) pivot->rowGroups[group].firstSubtotalRow = row;
    }
  }
  return VK_SUCCESS;
}

}  // namespace VuviVodurezeduzov

// Finds the style for the table's style name. Ending without a style is a success; an error means
// that a built-in style could not be built.
int XlsxTable_ResolveStyle(VuviVodurezeduzov::TableBase* table, XlsxWorkbook* workbook) {
  if (!table || !workbook) return VK_ERR_INVALID_PARAMETER;
  // Cleared first, so no pointer from an earlier call remains on any of the early returns.
  table->style = nullptr;
  VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  // A table that names no style gets none; the default style is for names that are not found.
  if (!styles || !table->styleName || !*table->styleName) return VK_SUCCESS;
  int status = VK_SUCCESS;
  const XlsxTableStyle* style = styles->FindTableStyle(table->styleName, workbook, &status);
  if (status != VK_SUCCESS) return status;
  if (!style) {
    style = styles->FindTableStyle(table->isPivot ? styles->defaultPivotStyle : styles->defaultTableStyle, workbook,
                                   &status);
    if (status != VK_SUCCESS) return status;
  }
  // A style without elements has nothing to apply and is treated as no style.
  table->style = style && style->elementCount > 0 ? style : nullptr;
  return VK_SUCCESS;
}

// tableCount must cover just the entries already stored, which XlsxSheet_ReadTables ensures by
// raising it with each one. The reset makes a second call do nothing.
void XlsxSheet_FreeTables(XlsxSheet* sheet) {
  if (!sheet || !sheet->tables) return;
  for (int32_t i = 0; i < sheet->tableCount; ++i) delete sheet->tables[i];
  V_LocalFree(sheet->tables, VK_SRC);
  sheet->tables = nullptr;
  sheet->tableCount = 0;
}

void XlsxWorkbook_FreeTables(VuviVodurezeduzov::TableBase*** tables, int32_t* count) {
  if (!tables || !*tables) return;
  for (int32_t i = 0; count && i < *count; ++i) delete (*tables)[i];
  V_LocalFree(*tables, VK_SRC);
  *tables = nullptr;
  if (count) *count = 0;
}

namespace xlsx_tables_detail {

// Binary parts are told apart by ".bin" in the path, since the relationship type alone does not
// show the format.
bool IsXmlPart(const XlsxRelationship& rel, const char* type) {
  return XlsxPartNamesEqual(rel.type, type) && rel.path && *rel.path && !std::strstr(rel.path, ".bin");
}

// Sizes the list for ReadXmlParts, which uses the same test and the same limit for each sheet.
// Parts that fail to load are counted too, so the result is an upper bound.
int32_t CountXmlParts(const XlsxSheet& sheet, const char* type) {
  int32_t n = 0;
  for (int32_t r = 0; sheet.relationships && r < sheet.relationshipCount && n < kXlsxMaxTablesPerSheet; ++r)
    n += IsXmlPart(sheet.relationships[r], type);
  return n;
}

// The XML parts of one kind of a sheet (T::Read from the root element) into
// the list; a part that cannot be read, or has no root, is left out (the
// sheet's own reading reports it): 1 or -1 out of memory.
template <class T>
int ReadXmlParts(const XlsxSheet& sheet, XlsxWorkbook* workbook, const char* type, const char* root,
                 VuviVodurezeduzov::TableBase** tables, int32_t total, int32_t* n) {
  int32_t own = 0;
  for (int32_t r = 0; r < sheet.relationshipCount && own < kXlsxMaxTablesPerSheet && *n < total; ++r) {
    const XlsxRelationship& rel = sheet.relationships[r];
    if (!IsXmlPart(rel, type)) continue;
    // Counted before loading, so a part that fails still uses up one of the sheet's places, as it
    // did in CountXmlParts.
    ++own;
    pugi::xml_document document;
    if (XlsxUnZip_LoadXmlPart(workbook->packageFile, workbook->packageData, workbook->packageSize,
                              workbook->package, rel.path, &document) != VK_SUCCESS)
      continue;
    const pugi::xml_node element = document.child(root);
    if (!element) continue;
    auto* table = new (std::nothrow) T();
    if (!table) return VK_ERR_NO_MEMORY;
    int read = T::Read(table, element);
    if (read == VK_SUCCESS && sheet.name) {
      table->sheetName = XlsxStrDup(sheet.name);
      if (!table->sheetName) read = VK_ERR_NO_MEMORY;
    }
    if (read != VK_SUCCESS) {
      delete table;
      // Out of memory ends the whole reading; any other failure costs just this table.
      if (read == VK_ERR_NO_MEMORY) return read;
      continue;
    }
    // The list owns the table from here on, and *n counts only the tables stored.
    tables[(*n)++] = table;
  }
  return VK_SUCCESS;
}

}  // namespace xlsx_tables_detail

// Builds the workbook's own list, with objects separate from those in each sheet's list. It sizes
// the list in a first pass over the sheets and fills it in a second. For XML sheets no style is
// resolved here; that is done by XlsxSheet_ReadTables.
int XlsxWorkbook_ReadTables(XlsxWorkbook* workbook) {
  namespace d = xlsx_tables_detail;
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  // Frees the list of an earlier call, so reading again does not leak it.
  XlsxWorkbook_FreeTables(&workbook->tables, &workbook->tableCount);
  if (!workbook->sheets || workbook->sheetCount <= 0) return VK_SUCCESS;
  // Every sheet's pivot tables, then its tables, as the sheets hold them.
  int64_t total = 0;
  for (int32_t j = 0; j < workbook->sheetCount; ++j) {
    const XlsxSheet& sheet = workbook->sheets[j];
    if (sheet.xlsbTable)
      total += XlsbSheet_CountTables(&sheet, workbook, 1);
    else
      total += d::CountXmlParts(sheet, "pivotTable") + d::CountXmlParts(sheet, "table");
  }
  if (total <= 0) return VK_SUCCESS;
  // Counts come from records present; still, the list stays addressable.
  if (total > (int64_t(1) << 24)) total = int64_t(1) << 24;
  auto** tables = static_cast<VuviVodurezeduzov::TableBase**>(
      V_LocalAllocInit(static_cast<size_t>(total), sizeof(VuviVodurezeduzov::TableBase*), VK_SRC));
  if (!tables) return VK_ERR_NO_MEMORY;
  // Passed down as the size of the list, so the readers stop at its end even when the total was
  // cut to 16777216.
  const int32_t room = static_cast<int32_t>(total);
  int32_t n = 0;
  int status = VK_SUCCESS;
  for (int32_t j = 0; j < workbook->sheetCount && status == VK_SUCCESS; ++j) {
    const XlsxSheet& sheet = workbook->sheets[j];
    if (sheet.xlsbTable) {
      // As for XML parts, a part that cannot be read is left out here.
      const int read = XlsbSheet_ReadTablesInto(&sheet, workbook, 1, tables, room, &n);
      if (read == VK_ERR_NO_MEMORY) status = read;
      continue;
    }
    if (!sheet.relationships) continue;
    status = d::ReadXmlParts<VuviVodurezeduzov::PivotTable>(sheet, workbook, "pivotTable", "pivotTableDefinition",
                                                             tables, room, &n);
    if (status == VK_SUCCESS)
      status = d::ReadXmlParts<VuviVodurezeduzov::Table>(sheet, workbook, "table", "table", tables, room, &n);
  }
  // Attached before the status is tested, so the normal release function can clean up a
  // half-filled list.
  workbook->tables = tables;
  workbook->tableCount = n;
  if (status != VK_SUCCESS) XlsxWorkbook_FreeTables(&workbook->tables, &workbook->tableCount);
  return status;
}

// Stricter than XlsxWorkbook_ReadTables: a part that cannot be loaded or read fails the call, and
// the tables already stored are freed with it.
int XlsxSheet_ReadTables(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  XlsxSheet_FreeTables(sheet);
  if (sheet->xlsbTable) return XlsbSheet_ReadTables(sheet, workbook);
  if (!sheet->xml) return VK_SUCCESS;
  try {
    const pugi::xml_node parts = sheet->xml->document_element().child("tableParts");
    int32_t pivots = 0;
    // Counts binary parts and parts without a path as well, which the loop below skips. The number
    // only has to be large enough for the allocation.
    for (int32_t r = 0; r < sheet->relationshipCount && sheet->relationships; ++r)
      if (XlsxPartNamesEqual(sheet->relationships[r].type, "pivotTable")) ++pivots;
    pivots = pivots < kXlsxMaxTablesPerSheet ? pivots : kXlsxMaxTablesPerSheet;
    const int32_t tableParts = parts ? XlsxBoundedChildCount(parts, "tablePart", kXlsxMaxTablesPerSheet) : 0;
    const int32_t count = pivots + tableParts;
    if (count <= 0) return VK_SUCCESS;
    sheet->tables = static_cast<VuviVodurezeduzov::TableBase**>(
        V_LocalAllocInit(static_cast<size_t>(count), sizeof(VuviVodurezeduzov::TableBase*), VK_SRC));
    if (!sheet->tables) return VK_ERR_NO_MEMORY;
    int status = VK_SUCCESS;
    int32_t i = 0;
    // Pivot tables first, in relationship order.
    for (int32_t r = 0; r < sheet->relationshipCount && i < pivots && status == VK_SUCCESS; ++r) {
      const XlsxRelationship& rel = sheet->relationships[r];
      if (!XlsxPartNamesEqual(rel.type, "pivotTable") || !rel.path || !*rel.path) continue;
      // Binary pivot parts belong to the binary reader.
      if (std::strstr(rel.path, ".bin")) continue;
      // Lives for one pass of the loop; the pivot table keeps copies of its strings, so the
      // document can go.
      pugi::xml_document document;
      status = XlsxUnZip_LoadXmlPart(workbook->packageFile, workbook->packageData, workbook->packageSize,
                                     workbook->package, rel.path, &document);
      if (status != VK_SUCCESS) break;
      const pugi::xml_node root = document.child("pivotTableDefinition");
      if (!root) continue;
      auto* pivot = new (std::nothrow) VuviVodurezeduzov::PivotTable();
      if (!pivot) {
        status = VK_ERR_NO_MEMORY;
        break;
      }
      status = VuviVodurezeduzov::PivotTable::Read(pivot, root);
      if (status == VK_SUCCESS && sheet->name) {
        pivot->sheetName = XlsxStrDup(sheet->name);
        if (!pivot->sheetName) status = VK_ERR_NO_MEMORY;
      }
      if (status == VK_SUCCESS) status = XlsxTable_ResolveStyle(pivot, workbook);
      // The pivot table is not in the list yet, so it has to be deleted here.
      if (status != VK_SUCCESS) {
        delete pivot;
        break;
      }
      sheet->tables[i++] = pivot;
      // Raised together with each stored entry, so XlsxSheet_FreeTables deletes exactly the
      // finished objects, also after an exception.
      sheet->tableCount = i;
    }
    // Goes on at i, right behind the pivot tables. When some of those were skipped there is no
    // gap; the spare places are left at the end of the array.
    for (pugi::xml_node p = parts.child("tablePart"); status == VK_SUCCESS && p && i < count;
         p = p.next_sibling("tablePart")) {
      // pugixml does not resolve namespaces, so the attribute is matched by its literal name,
      // prefix included.
      const pugi::xml_attribute id = p.attribute("r:id");
      if (!id || !*id.as_string()) {
        status = VK_ERR_FORMAT;
        break;
      }
      const XlsxRelationship* found = nullptr;
      for (int32_t r = 0; r < sheet->relationshipCount && sheet->relationships; ++r)
        if (sheet->relationships[r].id && std::strcmp(sheet->relationships[r].id, id.as_string()) == 0) {
          found = &sheet->relationships[r];
          break;
        }
      pugi::xml_document document;
      // Without a matching relationship or path the document stays empty, and Table::Read then
      // returns VK_ERR_FORMAT for the missing root.
      if (found && found->path && *found->path) {
        status = XlsxUnZip_LoadXmlPart(workbook->packageFile, workbook->packageData, workbook->packageSize,
                                       workbook->package, found->path, &document);
        if (status != VK_SUCCESS) break;
      }
      auto* table = new (std::nothrow) VuviVodurezeduzov::Table();
      if (!table) {
        status = VK_ERR_NO_MEMORY;
        break;
      }
      status = VuviVodurezeduzov::Table::Read(table, document.child("table"));
      if (status == VK_SUCCESS && sheet->name) {
        table->sheetName = XlsxStrDup(sheet->name);
        if (!table->sheetName) status = VK_ERR_NO_MEMORY;
      }
      if (status != VK_SUCCESS) {
        delete table;
        break;
      }
      status = XlsxTable_ResolveStyle(table, workbook);
      if (status != VK_SUCCESS) {
        delete table;
        break;
      }
      sheet->tables[i++] = table;
      sheet->tableCount = i;
    }
    if (status != VK_SUCCESS) XlsxSheet_FreeTables(sheet);
    return status;
  } catch (...) {
    // Copying a column name through std::string can throw; the tables stored before that are
    // released and the exception ends here as an error code.
    XlsxSheet_FreeTables(sheet);
    return VK_ERR_READER_EXCEPTION;
  }
}
