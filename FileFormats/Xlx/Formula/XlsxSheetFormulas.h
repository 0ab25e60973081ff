// The formula step of the sheet load pass: formulas the file marks for
// recalculation (ca) are evaluated once per load, shared blocks compiled on
// their first cell and replayed for the others; binary workbooks' formula
// texts likewise. Results go into the cells by one rule.
#ifndef VK_XLX_XLSXSHEETFORMULAS_H
#define VK_XLX_XLSXSHEETFORMULAS_H

#include <cstdint>

#include "FormulaTypes.h"
#include "FormulaWorkbook.h"

namespace VuviVodurezeduzov {

class FormulaEvaluator;

enum XlsxFormulaType : uint8_t {
  kXlsxFormulaNone = 0,  // the cell has no formula
  kXlsxFormulaNormal = 1,
  kXlsxFormulaArray = 2,
  kXlsxFormulaShared = 3,
};

// A cell's formula as the reader holds it.
struct XlsxFormulaState {
  uint8_t type = kXlsxFormulaNone;
  int32_t recalc = 0;     // ca of the f element; the evaluate flag of a binary cell
  int32_t evaluated = 0;  // dealt with in this load
  int32_t uncomputed = 0;  // written without a result: evaluated whatever ca says
  int32_t sharedIndex = -1;
  const char* text = nullptr;  // the formula text (normal formulas, binary cells)
};

struct XlsxSharedFormula {
  uint32_t masterColumn = 0, masterRow = 0;
  const char* text = nullptr;
  FormulaTokenList* compiled = nullptr;  // empty until the first cell of the block
};

// How a result changes a cell; fields are applied when their flag is set.
struct XlsxResultUpdate {
  bool setKind = false;
  uint8_t kind = 0;
  bool setNumber = false;
  double number = 0.0;
  bool setText = false;
  const char* text = nullptr;  // borrowed from the result
};

// The sheet as the pass needs it; the reader implements it over its sheet,
// tests over their workbook double.
class XlsxFormulaSheet {
 public:
  virtual ~XlsxFormulaSheet() = default;
  virtual FormulaWorkbook* Formulas() = 0;
  virtual int32_t CellCount() = 0;
  // The cell at a position of the sheet's cell order; 1, or 0 past the end.
  virtual int CellAt(int32_t index, FormulaCell* out) = 0;
  virtual int FormulaState(const FormulaCell& cell, XlsxFormulaState* out) = 0;
  // The shared formula of index si, looked up under the reader lock; 1 or 0.
  virtual int SharedFormula(int32_t si, XlsxSharedFormula* out) = 0;
  virtual void MarkEvaluated(const FormulaCell& cell) = 0;
  virtual int ApplyResult(const FormulaCell& cell, const XlsxResultUpdate& update) = 0;
  // The host's status callback; any answer other than 1 stops the load.
  virtual int Status() = 0;
};

// The update a formula result makes to a cell of the given kind; false when
// the cell keeps its stored value (empty, unresolved and range results, and
// errors without a name).
bool XlsxSheet_ResultUpdate(const FormulaValue& result, uint8_t cellKind, XlsxResultUpdate* update);

// One cell's formula, at most once per load; 1 or a negative status of the
// sheet (a failing formula keeps the stored value and is no failure).
int XlsxSheet_EvaluateCellFormula(FormulaEvaluator* evaluator, XlsxFormulaSheet* sheet, const FormulaCell& cell);

// A binary workbook's cell: its formula text when its evaluate flag is set,
// whatever kind it stored; at most once per load.
int XlsxSheet_EvaluateXlsbCell(FormulaEvaluator* evaluator, XlsxFormulaSheet* sheet, const FormulaCell& cell);

// Every cell in the sheet's order, the visit chain cleared after each; the
// status callback before, every 1000 cells and after. 1, the callback's
// answer when it stops, or a negative status.
// binary: the cells of a binary workbook (XlsxSheet_EvaluateXlsbCell).
int XlsxSheet_EvaluateFormulas(FormulaEvaluator* evaluator, XlsxFormulaSheet* sheet, int binary);

}  // namespace VuviVodurezeduzov

#endif
