#include "FormulaTestWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ReaderWriterLock.h"
#include "ZipFiles.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace formula_test {

using VuviVodurezeduzov::FormulaCell;
using VuviVodurezeduzov::FormulaEvaluator;

bool ParseA1(const std::string& ref, uint32_t* column, uint32_t* row) {
  size_t i = 0;
  uint32_t c = 0, r = 0;
  while (i < ref.size() && ref[i] == '$') ++i;
  size_t letters = 0;
  while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])) && letters < 4)
    c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i++])) - 'A' + 1), ++letters;
  while (i < ref.size() && ref[i] == '$') ++i;
  size_t digits = 0;
  while (i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i])) && digits < 8)
    r = r * 10 + (ref[i++] - '0'), ++digits;
  if (i != ref.size() || !letters || !digits) return false;
  *column = c;
  *row = r;
  return true;
}

FormulaTestWorkbook::FormulaTestWorkbook() {
  lock_ = ReaderWriterLock_New(__LINE__, __FILE__);
  if (lock_) lock_->Init();
}

FormulaTestWorkbook::~FormulaTestWorkbook() {
  if (evaluatorReady_) evaluator_.Destroy();
  sheets_.clear();
  ReaderWriterLock_Free(__LINE__, __FILE__, lock_);
}

int FormulaTestWorkbook::AddSheet(const std::string& name) {
  sheets_.emplace_back();
  sheets_.back().name = name;
  return static_cast<int>(sheets_.size()) - 1;
}

const char* FormulaTestWorkbook::CurrentSheetName() {
  if (current_ < 0 || current_ >= static_cast<int32_t>(sheets_.size())) return nullptr;
  return sheets_[current_].name.c_str();
}

void FormulaTestWorkbook::Reindex(TestSheet* sheet) {
  int32_t index = 0;
  for (auto& entry : sheet->cells) entry.second.cell.index = index++;
}

TestCell* FormulaTestWorkbook::Place(const std::string& ref) {
  if (sheets_.empty()) AddSheet("Sheet1");
  uint32_t column, row;
  if (!ParseA1(ref, &column, &row)) return nullptr;
  TestSheet& sheet = sheets_[current_];
  TestCell& cell = sheet.cells[{row, column}];
  cell.cell.column = column;
  cell.cell.row = row;
  // A package is indexed once per sheet after it is read.
  if (!bulkLoading_) Reindex(&sheet);
  return &cell;
}

TestCell* FormulaTestWorkbook::AddPlaceholder(uint32_t column, uint32_t row) {
  RwLockGuard hold;
  hold.AcquireWrite(lock_);
  TestSheet& sheet = sheets_[current_];
  TestCell& cell = sheet.cells[{row, column}];
  cell.cell.index = static_cast<int32_t>(sheet.cells.size()) - 1;
  cell.cell.column = column;
  cell.cell.row = row;
  cell.cell.number = NAN;
  cell.cell.placeholder = 1;
  cell.cell.sharedString = -1;
  return &cell;
}

TestCell* FormulaTestWorkbook::SetNumber(const std::string& ref, double number) {
  TestCell* cell = Place(ref);
  cell->cell.kind = VuviVodurezeduzov::kXlsxCellNumber;
  cell->cell.number = number;
  return cell;
}

TestCell* FormulaTestWorkbook::SetText(const std::string& ref, const std::string& text) {
  TestCell* cell = Place(ref);
  sharedStrings_.push_back(text);
  cell->cell.kind = VuviVodurezeduzov::kXlsxCellSharedString;
  cell->cell.sharedString = static_cast<int32_t>(sharedStrings_.size()) - 1;
  cell->cell.number = NAN;
  return cell;
}

TestCell* FormulaTestWorkbook::SetBoolean(const std::string& ref, bool value) {
  TestCell* cell = Place(ref);
  cell->cell.kind = VuviVodurezeduzov::kXlsxCellBoolean;
  cell->cell.number = value ? 1.0 : 0.0;
  cell->text = value ? "TRUE" : "FALSE";
  return cell;
}

TestCell* FormulaTestWorkbook::SetError(const std::string& ref, const std::string& text) {
  TestCell* cell = Place(ref);
  cell->cell.kind = VuviVodurezeduzov::kXlsxCellError;
  cell->text = text;
  return cell;
}

TestCell* FormulaTestWorkbook::SetFormula(const std::string& ref, const std::string& formula, double storedNumber) {
  TestCell* cell = SetNumber(ref, storedNumber);
  cell->formula = formula;
  cell->recalc = true;
  return cell;
}

void FormulaTestWorkbook::SetWorkbookXml(const std::string& xml) { workbookXml_.load_string(xml.c_str()); }

void FormulaTestWorkbook::AddTable(const std::string& name, const std::string& sheet, const std::string& range,
                                   int headerRows, int totalsRows, const std::vector<std::string>& columns,
                                   int kind) {
  auto table = std::make_unique<TestTable>();
  table->name = name;
  table->sheet = sheet;
  table->columns = columns;
  for (const std::string& c : table->columns) table->columnPointers.push_back(c.c_str());
  FormulaRef ref;
  std::memset(&ref, 0, sizeof(ref));
  FormulaRef_ParseRange(&ref, range.c_str());
  table->info.kind = kind;
  table->info.name = table->name.c_str();
  table->info.sheetName = table->sheet.c_str();
  table->info.firstColumn = ref.first.column;
  table->info.firstRow = ref.first.row;
  table->info.lastColumn = ref.last.column;
  table->info.lastRow = ref.last.row;
  table->info.firstWholeColumn = ref.first.wholeColumn;
  table->info.lastWholeColumn = ref.last.wholeColumn;
  table->info.singleCell = ref.single;
  table->info.headerRowCount = headerRows;
  table->info.totalsRowCount = totalsRows;
  table->info.columnCount = static_cast<int32_t>(table->columnPointers.size());
  table->info.columnNames = table->columnPointers.data();
  FormulaRef_Clear(&ref);
  tables_.push_back(std::move(table));
}

void FormulaTestWorkbook::SetBinaryNames(
    const std::vector<std::pair<int32_t, std::pair<std::string, std::string>>>& names) {
  binary_ = true;
  binaryNames_.clear();
  for (const auto& n : names) binaryNames_.push_back({n.first, n.second.first, n.second.second});
}

int FormulaTestWorkbook::ReadBinaryName(int32_t index, VuviVodurezeduzov::FormulaBinaryName* out) {
  if (index < 0 || index >= static_cast<int32_t>(binaryNames_.size())) return VK_ERR_INVALID_PARAMETER;
  out->sheetIndex = binaryNames_[index].sheet;
  out->name = binaryNames_[index].name.c_str();
  out->formula = binaryNames_[index].formula.c_str();
  return 1;
}

const VuviVodurezeduzov::FormulaTableInfo* FormulaTestWorkbook::Table(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(tables_.size())) return nullptr;
  return &tables_[index]->info;
}

const char* FormulaTestWorkbook::SharedString(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(sharedStrings_.size())) return nullptr;
  return sharedStrings_[index].c_str();
}

int FormulaTestWorkbook::FindCell(uint32_t column, uint32_t row, FormulaCell* out) {
  ++lookups;
  if (current_ < 0 || current_ >= static_cast<int32_t>(sheets_.size())) return 0;
  RwLockGuard hold;
  hold.AcquireRead(lock_);
  auto& cells = sheets_[current_].cells;
  auto it = cells.find({row, column});
  if (it == cells.end()) return 0;
  *out = it->second.cell;
  if (!it->second.text.empty()) out->text = it->second.text.c_str();
  out->pendingFormula = !it->second.evaluated && (it->second.recalc || it->second.shared || !it->second.formula.empty());
  return 1;
}

int FormulaTestWorkbook::UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn,
                                    uint32_t* lastRow) {
  if (current_ < 0 || current_ >= static_cast<int32_t>(sheets_.size())) return 0;
  const auto& cells = sheets_[current_].cells;
  if (cells.empty()) return 0;
  // Cells are only ever added: the extent of a count read before still holds.
  if (extentSheet_ == current_ && extentCount_ == cells.size()) {
    *firstColumn = extent_[0];
    *firstRow = extent_[1];
    *lastColumn = extent_[2];
    *lastRow = extent_[3];
    return 1;
  }
  *firstRow = cells.begin()->first.first;
  *lastRow = cells.rbegin()->first.first;
  *firstColumn = UINT32_MAX;
  *lastColumn = 0;
  for (const auto& entry : cells) {
    *firstColumn = std::min(*firstColumn, entry.first.second);
    *lastColumn = std::max(*lastColumn, entry.first.second);
  }
  extentSheet_ = current_;
  extentCount_ = cells.size();
  extent_[0] = *firstColumn;
  extent_[1] = *firstRow;
  extent_[2] = *lastColumn;
  extent_[3] = *lastRow;
  return 1;
}

int FormulaTestWorkbook::NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow,
                                         uint32_t* column, uint32_t* row) {
  if (current_ < 0 || current_ >= static_cast<int32_t>(sheets_.size())) return 0;
  const auto& cells = sheets_[current_].cells;
  uint32_t c = *column, r = *row;
  while (r <= lastRow) {
    ++rangeSteps;
    if (c < firstColumn) c = firstColumn;
    if (c > lastColumn) {
      c = firstColumn;
      ++r;
      continue;
    }
    auto it = cells.lower_bound({r, c});
    if (it == cells.end()) return 0;
    if (it->first.first == r && it->first.second <= lastColumn) {
      *column = it->first.second;
      *row = r;
      return 1;
    }
    // Nothing left in this row's span: the next row that has a cell.
    r = it->first.first == r ? r + 1 : it->first.first;
    c = firstColumn;
  }
  return 0;
}

int FormulaTestWorkbook::UpdateCellFormula(FormulaEvaluator* evaluator, const FormulaCell& cell) {
  (void)evaluator;
  ++updates;
  auto& cells = sheets_[current_].cells;
  auto it = cells.find({cell.row, cell.column});
  if (it != cells.end()) EvaluateCell(&it->second);
  return 1;
}

// What the sheet load pass does for one cell: the library's formula step.
void FormulaTestWorkbook::EvaluateCell(TestCell* cell) {
  if (binaryCells_)
    VuviVodurezeduzov::XlsxSheet_EvaluateXlsbCell(&evaluator_, this, cell->cell);
  else
    VuviVodurezeduzov::XlsxSheet_EvaluateCellFormula(&evaluator_, this, cell->cell);
}

int FormulaTestWorkbook::RunFormulaPass() {
  return VuviVodurezeduzov::XlsxSheet_EvaluateFormulas(&evaluator_, this, binaryCells_ ? 1 : 0);
}

int32_t FormulaTestWorkbook::CellCount() { return static_cast<int32_t>(sheets_[current_].cells.size()); }

int FormulaTestWorkbook::CellAt(int32_t index, FormulaCell* out) {
  auto& cells = sheets_[current_].cells;
  if (order_.size() != cells.size()) {
    order_.clear();
    for (const auto& entry : cells) order_.push_back(entry.first);
  }
  if (index < 0 || index >= static_cast<int32_t>(order_.size())) return 0;
  auto it = cells.find(order_[index]);
  if (it == cells.end()) return 0;
  *out = it->second.cell;
  if (!it->second.text.empty()) out->text = it->second.text.c_str();
  return 1;
}

int FormulaTestWorkbook::FormulaState(const FormulaCell& cell, VuviVodurezeduzov::XlsxFormulaState* out) {
  using namespace VuviVodurezeduzov;
  auto& cells = sheets_[current_].cells;
  auto it = cells.find({cell.row, cell.column});
  if (it == cells.end()) return 0;
  const TestCell& c = it->second;
  *out = XlsxFormulaState();
  out->type = c.shared ? kXlsxFormulaShared
                       : (c.array ? kXlsxFormulaArray : (c.formula.empty() ? kXlsxFormulaNone : kXlsxFormulaNormal));
  out->recalc = c.recalc;
  out->evaluated = c.evaluated;
  out->sharedIndex = c.sharedIndex;
  out->text = c.formula.empty() ? nullptr : c.formula.c_str();
  return 1;
}

int FormulaTestWorkbook::SharedFormula(int32_t si, VuviVodurezeduzov::XlsxSharedFormula* out) {
  RwLockGuard hold;
  hold.AcquireRead(lock_);
  auto& shared = sheets_[current_].sharedFormulas;
  auto it = shared.find(si);
  if (it == shared.end() || !it->second) return 0;
  out->masterColumn = it->second->masterColumn;
  out->masterRow = it->second->masterRow;
  out->text = it->second->text.c_str();
  out->compiled = &it->second->compiled;
  return 1;
}

void FormulaTestWorkbook::MarkEvaluated(const FormulaCell& cell) {
  auto& cells = sheets_[current_].cells;
  auto it = cells.find({cell.row, cell.column});
  if (it != cells.end()) it->second.evaluated = true;
}

int FormulaTestWorkbook::ApplyResult(const FormulaCell& cell, const VuviVodurezeduzov::XlsxResultUpdate& update) {
  auto& cells = sheets_[current_].cells;
  auto it = cells.find({cell.row, cell.column});
  if (it == cells.end()) return 1;
  TestCell& c = it->second;
  if (update.setKind) c.cell.kind = update.kind;
  if (update.setNumber) c.cell.number = update.number;
  if (update.setText) c.text = update.text ? update.text : "";
  return 1;
}

int FormulaTestWorkbook::InitEvaluator() {
  int status = evaluator_.Init(this);
  if (status != 1) {
    evaluator_.Destroy();
    return status;
  }
  evaluatorReady_ = true;
  return 1;
}

void FormulaTestWorkbook::EvaluateSheet() {
  for (auto& entry : sheets_[current_].cells) {
    EvaluateCell(&entry.second);
    evaluator_.ResetVisits();
  }
}

TestCell* FormulaTestWorkbook::FindAt(int32_t sheet, const std::string& ref) {
  uint32_t column, row;
  if (sheet < 0 || sheet >= static_cast<int32_t>(sheets_.size()) || !ParseA1(ref, &column, &row)) return nullptr;
  auto it = sheets_[sheet].cells.find({row, column});
  return it == sheets_[sheet].cells.end() ? nullptr : &it->second;
}

TestCell* FormulaTestWorkbook::Find(const std::string& ref) { return FindAt(current_, ref); }

FormulaCell FormulaTestWorkbook::CellAt(const std::string& ref) {
  if (TestCell* cell = Find(ref)) return cell->cell;
  FormulaCell cell;
  uint32_t column = 0, row = 0;
  ParseA1(ref, &column, &row);
  cell.index = 100000 + static_cast<int32_t>(row * 20 + column);
  cell.column = column;
  cell.row = row;
  return cell;
}

namespace formula_test_workbook_detail {

struct ZipReader {
  std::string bytes;
  unzFile archive = nullptr;
  ~ZipReader() {
    if (archive) unzClose(archive);
  }
  bool Part(const std::string& name, pugi::xml_document* doc) {
    uint8_t* buffer = nullptr;
    uint64_t size = 0;
    std::string path = name[0] == '/' ? name.substr(1) : name;
    if (Unzip_ReadEntry(archive, path.c_str(), 64u << 20, &buffer, &size) != 1) return false;
    bool ok = doc->load_buffer(buffer, size);
    V_LocalFree(buffer, __LINE__, __FILE__);
    return ok;
  }
};

std::string ResolveTarget(const std::string& base, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string dir = base.substr(0, base.rfind('/') + 1);
  std::string t = target;
  while (t.compare(0, 3, "../") == 0) {
    t.erase(0, 3);
    dir = dir.substr(0, dir.size() - 1);
    dir = dir.substr(0, dir.rfind('/') + 1);
  }
  return dir + t;
}

std::string RelsPath(const std::string& part) {
  size_t slash = part.rfind('/');
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

std::string AllText(pugi::xml_node node) {
  std::string out;
  for (const pugi::xpath_node& t : node.select_nodes(".//*[local-name()='t']")) out += t.node().text().get();
  return out;
}

}  // namespace formula_test_workbook_detail

int FormulaTestWorkbook::LoadXlsx(const std::string& path) {
  namespace d = formula_test_workbook_detail;
  using namespace VuviVodurezeduzov;
  struct BulkLoad {
    bool* flag;
    ~BulkLoad() { *flag = false; }
  } bulk{&bulkLoading_};
  bulkLoading_ = true;
  d::ZipReader zip;
  std::ifstream in(path, std::ios::binary);
  if (!in) return VK_ERR_FILE_OPEN;
  std::stringstream ss;
  ss << in.rdbuf();
  zip.bytes = ss.str();
  zip.archive = Unzip_OpenMemory(zip.bytes.data(), zip.bytes.size());
  if (!zip.archive) return VK_ERR_FORMAT;
  if (!zip.Part("xl/workbook.xml", &workbookXml_)) return VK_ERR_FORMAT;
  pugi::xml_document rels, strings;
  zip.Part("xl/_rels/workbook.xml.rels", &rels);
  if (zip.Part("xl/sharedStrings.xml", &strings))
    for (pugi::xml_node si : strings.first_child().children("si")) sharedStrings_.push_back(d::AllText(si));
  std::map<std::string, std::string> targets;
  for (pugi::xml_node r : rels.first_child().children("Relationship"))
    targets[r.attribute("Id").value()] = d::ResolveTarget("xl/workbook.xml", r.attribute("Target").value());
  for (pugi::xml_node s : workbookXml_.child("workbook").child("sheets").children("sheet")) {
    int32_t index = AddSheet(s.attribute("name").value());
    current_ = index;
    std::string part = targets[s.attribute("r:id").value()];
    pugi::xml_document sheet, sheetRels;
    if (!zip.Part(part, &sheet)) return VK_ERR_FORMAT;
    for (pugi::xml_node cf : sheet.child("worksheet").children("conditionalFormatting")) {
      std::ostringstream text;
      cf.print(text, "", pugi::format_raw);
      sheets_[index].conditionalFormats += text.str();
    }
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
      for (pugi::xml_node c : row.children("c")) {
        TestCell* cell = Place(c.attribute("r").value());
        if (!cell) continue;
        std::string t = c.attribute("t").value();
        pugi::xml_node v = c.child("v");
        const char* value = v.text().get();
        // As the reader stores them: cells without a numeric value hold NaN.
        if (t == "s" || t == "str" || t == "inlineStr" || t == "e") cell->cell.number = NAN;
        if (t == "s") {
          cell->cell.kind = kXlsxCellSharedString;
          cell->cell.sharedString = std::atoi(value);
        } else if (t == "str") {
          cell->cell.kind = kXlsxCellFormulaString;
          cell->text = value;
        } else if (t == "inlineStr") {
          cell->cell.kind = kXlsxCellInlineString;
          cell->text = d::AllText(c.child("is"));
        } else if (t == "b") {
          cell->cell.kind = kXlsxCellBoolean;
          cell->cell.number = std::atof(value);
          cell->text = cell->cell.number != 0 ? "TRUE" : "FALSE";
        } else if (t == "e") {
          cell->cell.kind = kXlsxCellError;
          cell->text = value;
        } else if (v) {
          cell->cell.kind = kXlsxCellNumber;
          cell->cell.number = std::atof(value);
        }
        pugi::xml_node f = c.child("f");
        if (f) {
          cell->formula = f.text().get();
          cell->recalc = f.attribute("ca").as_bool(false);
          cell->array = std::string(f.attribute("t").value()) == "array";
          if (std::string(f.attribute("t").value()) == "shared") {
            cell->shared = true;
            cell->sharedIndex = f.attribute("si").as_int(-1);
            auto& entry = sheets_[index].sharedFormulas[cell->sharedIndex];
            if (!entry && !cell->formula.empty()) {
              entry = std::make_unique<TestSharedFormula>();
              entry->masterColumn = cell->cell.column;
              entry->masterRow = cell->cell.row;
              entry->text = cell->formula;
            }
          }
        }
      }
    }
    Reindex(&sheets_[index]);
    if (zip.Part(d::RelsPath(part), &sheetRels)) {
      for (pugi::xml_node r : sheetRels.first_child().children("Relationship")) {
        std::string type = r.attribute("Type").value();
        if (type.size() < 6 || type.compare(type.size() - 6, 6, "/table") != 0) continue;
        pugi::xml_document table;
        if (!zip.Part(d::ResolveTarget(part, r.attribute("Target").value()), &table)) continue;
        pugi::xml_node root = table.child("table");
        std::vector<std::string> columns;
        for (pugi::xml_node col : root.child("tableColumns").children("tableColumn"))
          columns.push_back(col.attribute("name").value());
        AddTable(root.attribute("name").value(), sheets_[index].name, root.attribute("ref").value(),
                 root.attribute("headerRowCount").as_int(1), root.attribute("totalsRowCount").as_int(0), columns);
      }
    }
  }
  current_ = 0;
  return 1;
}

TestCell* TestCfSheet::At(uint32_t column, uint32_t row) {
  std::string ref;
  for (uint32_t c = column; c > 0; c = (c - 1) / 26) ref.insert(ref.begin(), static_cast<char>('A' + (c - 1) % 26));
  return book_->Find(ref + std::to_string(row));
}

int TestCfSheet::CellView(uint32_t column, uint32_t row, VuviVodurezeduzov::XlsxCfCellView* out) {
  TestCell* cell = At(column, row);
  if (!cell) return 0;
  out->placeholder = cell->cell.placeholder;
  out->dxfId = cell->dxfId;
  out->richPlainText = cell->richText.empty() ? nullptr : cell->richText.c_str();
  return 1;
}

int TestCfSheet::AddPlaceholder(uint32_t column, uint32_t row) {
  ++placeholders;
  return book_->AddPlaceholder(column, row) ? 1 : VK_ERR_NO_MEMORY;
}

void TestCfSheet::SetDifferentialFormat(uint32_t column, uint32_t row, int32_t dxfId) {
  if (TestCell* cell = At(column, row)) cell->dxfId = dxfId;
}

void TestCfSheet::RenumberCells() {
  ++renumbered;
  book_->Renumber();
}

}  // namespace formula_test
