// Evaluator set-up and teardown, the error and operator tables, lookups.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "FormulaEvaluator.h"
#include "ReaderWriterLock.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_setup_detail {

// The row index is the operator id: it links the text, the rank copied by Init and the answer of
// LookupOperator.
struct OperatorRow {
  const char* key;
  int8_t precedence;
  uint8_t associativity;
};

// Row order matters, since the index is the id. "+" sits in row 9, so LookupOperator answers 9 and
// operatorRank[9] holds precedence 5. Row 0 has no key, which leaves id 0 free to mean "no
// operator". The count 18 is repeated in the loops below and has to change with the table.
const OperatorRow kOperatorRows[18] = {
    {nullptr, -1, 0}, {"(", 0, 0},  {")", 0, 0},  {"intersect", 0, 1}, {"-x", 1, 0}, {"%", 2, 0},
    {"^", 3, 2},      {"*", 4, 1},  {"/", 4, 1},  {"+", 5, 1},         {"-", 5, 1},  {"&", 6, 1},
    {"=", 7, 1},      {">", 7, 1},  {">=", 7, 1}, {"<", 7, 1},         {"<=", 7, 1}, {"<>", 7, 1},
};

// The id of an error is its index plus one, so "#N/A" is 1, "#NULL!" is 7 and 0 means not an error
// name. FnIsErr relies on "#N/A" coming first.
const char* const kErrorRows[7] = {"#N/A", "#VALUE!", "#REF!", "#DIV/0!", "#NUM!", "#NAME?", "#NULL!"};

// Null text and a missing key both give a zero id. The value is copied out before the guard goes
// out of scope, so no iterator outlives the lock.
template <typename Map>
typename Map::mapped_type FindLocked(FormulaWorkbook* workbook, const Map& map, const char* text) {
  if (!text) return typename Map::mapped_type();
  RwLockGuard hold;
  hold.AcquireRead(workbook ? workbook->Lock() : nullptr);
  auto it = map.find(text);
  return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace formula_setup_detail

// State is reset before the workbook is checked, so a call refused for a null workbook still
// leaves the counters and modes at zero.
int FormulaEvaluator::Init(FormulaWorkbook* workbook) {
  for (int i = 0; i < 18; ++i) {
    operatorRank[i].precedence = formula_setup_detail::kOperatorRows[i].precedence;
    operatorRank[i].associativity = formula_setup_detail::kOperatorRows[i].associativity;
  }
  for (VisitKey& entry : visitChain) entry = VisitKey{};
  visitCount = 0;
  recordMode = 0;
  shiftMode = 0;
  originColumn = 0;
  originRow = 0;
  nameCount_ = 0;
  circular_ = 0;
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  try {
    AddErrorNames(workbook);
    AddFunctionNames(workbook);
    AddOperators(workbook);
  } catch (...) {
    // Filling the maps may throw halfway. Emptying them here means a failed call leaves no partial
    // tables behind.
    ClearMaps();
    return VK_ERR_NO_MEMORY;
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return LoadDefinedNames(workbook);
}

void FormulaEvaluator::AddErrorNames(FormulaWorkbook* workbook) {
  RwLockGuard hold;
  hold.AcquireWrite(workbook->Lock());
  for (int i = 0; i < 7; ++i) errorIds.emplace(formula_setup_detail::kErrorRows[i], static_cast<uint8_t>(i + 1));
}

void FormulaEvaluator::AddOperators(FormulaWorkbook* workbook) {
  RwLockGuard hold;
  hold.AcquireWrite(workbook->Lock());
  // Starts at 1 because row 0 has a null key.
  for (int i = 1; i < 18; ++i) operatorIds.emplace(formula_setup_detail::kOperatorRows[i].key, static_cast<uint8_t>(i));
}

// The print areas, print titles and defined names own blocks released with V_LocalFree, while
// compiled names are objects that need delete. The remaining containers are just cleared. Each map
// is emptied right after its values are released, so a second call finds nothing to release twice.
void FormulaEvaluator::ClearMaps() {
  for (auto& entry : printAreas) V_LocalFree(entry.second, __LINE__, __FILE__);
  printAreas.clear();
  for (auto& entry : printTitles) V_LocalFree(entry.second, __LINE__, __FILE__);
  printTitles.clear();
  for (auto& entry : definedNames) V_LocalFree(entry.second, __LINE__, __FILE__);
  definedNames.clear();
  for (auto& entry : compiledNames) delete entry.second;
  compiledNames.clear();
  errorIds.clear();
  operatorIds.clear();
  functionIds.clear();
  unresolvedNames.clear();
}

void FormulaEvaluator::Destroy() { ClearMaps(); }

uint8_t FormulaEvaluator::LookupErrorName(FormulaWorkbook* workbook, const char* text) {
  return formula_setup_detail::FindLocked(workbook, errorIds, text);
}

uint8_t FormulaEvaluator::LookupOperator(FormulaWorkbook* workbook, const char* text) {
  // The operators are the fixed rows the table is made of: the tokenizer asks
  // for every character of every formula, so no lock and no map walk.
  (void)workbook;
  if (!text || !*text) return 0;
  for (uint8_t i = 1; i < 18; ++i) {
    const char* key = formula_setup_detail::kOperatorRows[i].key;
    // Comparing the first character avoids most strcmp calls. The whole key must match, so ">=" is
    // not taken for ">", and "-x" (4) stays apart from "-" (10).
    if (key[0] == text[0] && !std::strcmp(key, text)) return i;
  }
  return 0;
}

uint16_t FormulaEvaluator::LookupFunction(FormulaWorkbook* workbook, const char* text) {
  return formula_setup_detail::FindLocked(workbook, functionIds, text);
}

// Empty text answers 0 here, before the lock is touched.
uint8_t FormulaEvaluator::GetErrorID(FormulaWorkbook* workbook, const char* text) {
  return (text && *text) ? LookupErrorName(workbook, text) : 0;
}

uint8_t FormulaEvaluator::GetOperatorID(FormulaWorkbook* workbook, const char* text) {
  return (text && *text) ? LookupOperator(workbook, text) : 0;
}

uint16_t FormulaEvaluator::GetFunctionID(FormulaWorkbook* workbook, const char* text) {
  return (text && *text) ? LookupFunction(workbook, text) : 0;
}

}  // namespace VuviVodurezeduzov
