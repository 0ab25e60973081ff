// Defined names and print areas of the workbook part, table column
// references, and the lookups of names and compiled names.
#include <cctype>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <string>

#include "FormulaEvaluator.h"
#include "ReaderWriterLock.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_names_detail {

// Child element by name; by local name when the children carry a prefix.
pugi::xml_node ChildByName(pugi::xml_node parent, const char* name) {
  pugi::xml_node exact = parent.child(name);
  if (exact) return exact;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    const char* colon = std::strchr(child.name(), ':');
    if (colon && std::strcmp(colon + 1, name) == 0) return child;
  }
  return pugi::xml_node();
}

pugi::xml_node NextByName(pugi::xml_node node, const char* name) {
  for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling()) {
    if (std::strcmp(next.name(), name) == 0) return next;
    const char* colon = std::strchr(next.name(), ':');
    if (colon && std::strcmp(colon + 1, name) == 0) return next;
  }
  return pugi::xml_node();
}

// Splits exactly Table[Column]; false for any other text.
bool SplitTableColumn(const char* text, std::string* table, std::string* column) {
  const char* open = std::strchr(text, '[');
  if (!open || open == text) return false;
  const char* close = std::strchr(open + 1, ']');
  if (!close || close[1] != 0 || close == open + 1) return false;
  for (const char* p = open + 1; p < close; ++p)
    if (*p == '[') return false;
  for (const char* p = text; p < open; ++p)
    if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.' || *p == '\\' ||
          static_cast<unsigned char>(*p) >= 0x80))
      return false;
  table->assign(text, open);
  column->assign(open + 1, close);
  return true;
}

// Sheet part of a reference text, quoted when the name needs it.
std::string SheetPart(const char* sheet) {
  std::string name = sheet ? sheet : "";
  bool quote = name.empty();
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80))
      quote = true;
  if (!quote) return name + "!";
  std::string out = "'";
  for (char c : name) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'!";
}

}  // namespace formula_names_detail

int FormulaEvaluator::ResolveTableReference(FormulaWorkbook* workbook, const char* formula, ChartString* out) {
  namespace d = formula_names_detail;
  if (!workbook || !formula || !out) return VK_ERR_INVALID_PARAMETER;
  ChartString::Free(out);
  std::string tableName, columnName;
  if (!d::SplitTableColumn(formula, &tableName, &columnName)) return 1;  // not resolved here
  int32_t count = workbook->TableCount();
  const FormulaTableInfo* table = nullptr;
  for (int32_t i = 0; i < count && !table; ++i) {
    const FormulaTableInfo* t = workbook->Table(i);
    if (t && t->name && tableName == t->name) table = t;
  }
  if (!table) return ChartString::Set(out, "#REF!");
  if (table->kind == 1) return 1;
  int32_t index = -1;
  for (int32_t i = 0; i < table->columnCount && index < 0; ++i) {
    const char* name = table->columnNames ? table->columnNames[i] : nullptr;
    if (name && columnName == name) index = i;
  }
  if (index < 0) return ChartString::Set(out, "#REF!");
  std::string text = d::SheetPart(table->sheetName);
  int32_t column = table->firstColumn + index;
  int32_t firstRow = table->firstRow, lastRow = table->lastRow;
  bool wholeColumn = table->firstWholeColumn && table->lastWholeColumn;
  if (!wholeColumn) {
    // Data rows only: the header and totals rows are not part of a column.
    firstRow += table->headerRowCount > 0 ? table->headerRowCount : 0;
    lastRow -= table->totalsRowCount > 0 ? table->totalsRowCount : 0;
  }
  if (index >= table->lastColumn - table->firstColumn + 1 || table->singleCell || firstRow > lastRow) {
    text += "#REF!";
    return ChartString::Set(out, text.c_str());
  }
  // Absolute: a name's relative parts are offsets from the cell that uses
  // it, and a table column is the same cells wherever it is used.
  ChartString first = {nullptr, -1}, last = {nullptr, -1};
  int status = XlsxFormatCellRef(column, wholeColumn ? 0 : firstRow, 1, 1, &first, wholeColumn);
  if (status == 1) status = XlsxFormatCellRef(column, wholeColumn ? 0 : lastRow, 1, 1, &last, wholeColumn);
  if (status == 1) {
    text += first.text;
    text += ":";
    text += last.text;
    status = ChartString::Set(out, text.c_str());
  }
  ChartString::Free(&first);
  ChartString::Free(&last);
  return status;
}

int FormulaEvaluator::BuildNameText(FormulaWorkbook* workbook, const char* formula, ChartString* out,
                                    bool* unresolved) {
  *unresolved = false;
  if (std::strchr(formula, '[')) {
    std::string table, column;
    if (!formula_names_detail::SplitTableColumn(formula, &table, &column)) {
      *unresolved = true;
      ChartString::Free(out);
      return 1;
    }
    return ResolveTableReference(workbook, formula, out);
  }
  return ChartString::Set(out, formula);
}

int FormulaEvaluator::StoreName(FormulaWorkbook* workbook, const char* name, int isPrintArea, int32_t sheetIndex,
                                ChartString* text) {
  ReaderWriterLock* lock = workbook->Lock();
  // 1 a sheet's print area, 2 its print titles.
  std::map<int32_t, char*>* sheetNames = isPrintArea == 1 ? &printAreas : isPrintArea == 2 ? &printTitles : nullptr;
  if (!sheetNames && !name) return 0;
  bool present;
  {
    RwLockGuard read;
    read.AcquireRead(lock);
    present = sheetNames ? sheetNames->count(sheetIndex) != 0
                         : (definedNames.count(name) != 0 || unresolvedNames.count(name) != 0);
  }
  if (present) return 0;
  RwLockGuard write;
  write.AcquireWrite(lock);
  if (sheetNames) {
    if (sheetNames->emplace(sheetIndex, text->text).second) text->text = nullptr, text->length = -1;
  } else if (definedNames.count(name) == 0 && unresolvedNames.count(name) == 0) {
    if (definedNames.emplace(name, text->text).second) text->text = nullptr, text->length = -1;
  }
  return 1;
}

int FormulaEvaluator::LoadDefinedNames(FormulaWorkbook* workbook) {
  namespace d = formula_names_detail;
  if (!workbook || !workbook->HasPackagePart()) return VK_ERR_INVALID_PARAMETER;
  ChartString text = {nullptr, -1};
  int status = 1;
  try {
    if (workbook->IsBinary()) {
      int32_t count = workbook->BinaryNameCount();
      for (int32_t i = 0; i < count && status == 1; ++i) {
        FormulaBinaryName entry;
        status = workbook->ReadBinaryName(i, &entry);
        if (status != 1) break;
        if (!entry.name || !entry.formula) continue;
        bool unresolved = false;
        status = BuildNameText(workbook, entry.formula, &text, &unresolved);
        if (status != 1) break;
        if (unresolved) {
          RwLockGuard write;
          write.AcquireWrite(workbook->Lock());
          if (!definedNames.count(entry.name)) unresolvedNames.insert(entry.name);
          continue;
        }
        const int sheetName = entry.sheetIndex == -1                       ? 0
                              : std::strcmp(entry.name, "Print_Area") == 0   ? 1
                              : std::strcmp(entry.name, "Print_Titles") == 0 ? 2
                                                                             : 0;
        if (!sheetName || StoreName(workbook, entry.name, sheetName, entry.sheetIndex, &text) == 0)
          StoreName(workbook, entry.name, 0, 0, &text);
        ChartString::Free(&text);
      }
    } else {
      pugi::xml_node root = d::ChildByName(workbook->WorkbookDocument(), "workbook");
      pugi::xml_node names = root ? d::ChildByName(root, "definedNames") : pugi::xml_node();
      pugi::xml_node node = names ? d::ChildByName(names, "definedName") : pugi::xml_node();
      for (; node && status == 1; node = d::NextByName(node, "definedName")) {
        pugi::xml_attribute nameAttribute = node.attribute("name");
        if (!nameAttribute) continue;
        const char* name = nameAttribute.value();
        bool unresolved = false;
        status = BuildNameText(workbook, node.text().get(), &text, &unresolved);
        if (status != 1) break;
        if (unresolved) {
          RwLockGuard write;
          write.AcquireWrite(workbook->Lock());
          if (!definedNames.count(name)) unresolvedNames.insert(name);
          continue;
        }
        if (std::strcmp(name, "_xlnm.Print_Area") == 0)
          StoreName(workbook, name, 1, node.attribute("localSheetId").as_int(0), &text);
        else if (std::strcmp(name, "_xlnm.Print_Titles") == 0)
          StoreName(workbook, name, 2, node.attribute("localSheetId").as_int(0), &text);
        else
          StoreName(workbook, name, 0, 0, &text);
        ChartString::Free(&text);
      }
    }
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  ChartString::Free(&text);
  return status;
}

const char* FormulaEvaluator::FindDefinedName(FormulaWorkbook* workbook, const char* name) {
  if (!name || !*name) return nullptr;
  RwLockGuard read;
  read.AcquireRead(workbook->Lock());
  auto it = definedNames.find(name);
  return it == definedNames.end() ? nullptr : it->second;
}

const char* FormulaEvaluator::LookupName(FormulaWorkbook* workbook, const char* name, bool* unresolved) {
  *unresolved = false;
  if (!name || !*name) return nullptr;
  RwLockGuard read;
  read.AcquireRead(workbook->Lock());
  if (!unresolvedNames.empty() && unresolvedNames.count(name)) {
    *unresolved = true;
    return nullptr;
  }
  auto it = definedNames.find(name);
  return it == definedNames.end() ? nullptr : it->second;
}

bool FormulaEvaluator::IsUnresolvedName(FormulaWorkbook* workbook, const char* name) {
  bool unresolved = false;
  LookupName(workbook, name, &unresolved);
  return unresolved;
}

const FormulaTokenList* FormulaEvaluator::FindCompiledName(FormulaWorkbook* workbook, const char* name) {
  if (!name || !*name) return nullptr;
  RwLockGuard read;
  read.AcquireRead(workbook->Lock());
  auto it = compiledNames.find(name);
  return it == compiledNames.end() ? nullptr : it->second;
}

// The current sheet's entry of a table of sheet-level built-in names.
static const char* CurrentSheetEntry(FormulaWorkbook* workbook, const std::map<int32_t, char*>& names) {
  if (!workbook) return nullptr;
  int32_t sheet = workbook->CurrentSheetIndex();
  RwLockGuard read;
  read.AcquireRead(workbook->Lock());
  auto it = names.find(sheet);
  return it == names.end() ? nullptr : it->second;
}

const char* FormulaEvaluator::GetPrintArea(FormulaWorkbook* workbook) { return CurrentSheetEntry(workbook, printAreas); }

const char* FormulaEvaluator::GetPrintTitles(FormulaWorkbook* workbook) {
  return CurrentSheetEntry(workbook, printTitles);
}

}  // namespace VuviVodurezeduzov
