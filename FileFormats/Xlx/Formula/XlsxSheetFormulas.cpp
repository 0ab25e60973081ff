// The formula step of the sheet load pass.
#include "XlsxSheetFormulas.h"

#include <cmath>

#include "FormulaEvaluator.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace xlsx_sheet_formulas_detail {

struct OriginRestore {
  FormulaEvaluator* ev;
  int32_t column, row, record;
  ~OriginRestore() {
    ev->originColumn = column;
    ev->originRow = row;
    ev->recordMode = record;
  }
};

bool Considered(uint8_t kind) {
  return kind == kXlsxCellDate || kind == kXlsxCellError || kind == kXlsxCellNumber || kind == kXlsxCellFormulaString;
}

// Marked once evaluated (not before: a cell met again while its own formula
// runs is a circle, and keeps its value). A formula with no stored result
// that reads an empty cell shows 0, as spreadsheets show it.
int Store(XlsxFormulaSheet* sheet, const FormulaCell& cell, int status, FormulaValue* result, bool uncomputed) {
  sheet->MarkEvaluated(cell);
  if (status == 1 && uncomputed && result->kind == kFormulaEmpty) {
    result->kind = kFormulaNumber;
    result->number = 0.0;
  }
  int applied = 1;
  XlsxResultUpdate update;
  if (status == 1 && XlsxSheet_ResultUpdate(*result, cell.kind, &update)) applied = sheet->ApplyResult(cell, update);
  FormulaValue_FreeTexts(result);
  return applied;
}

// A failing formula keeps the stored value: its status is not passed on.
int EvaluateAndStore(FormulaEvaluator* ev, XlsxFormulaSheet* sheet, const FormulaCell& cell, const char* text,
                     bool uncomputed) {
  if (!text) {
    sheet->MarkEvaluated(cell);
    return 1;
  }
  FormulaValue result;
  FormulaValue_Reset(&result);
  int status = ev->Evaluate(sheet->Formulas(), text, cell, &result, nullptr);
  return Store(sheet, cell, status, &result, uncomputed);
}

}  // namespace xlsx_sheet_formulas_detail

bool XlsxSheet_ResultUpdate(const FormulaValue& result, uint8_t cellKind, XlsxResultUpdate* update) {
  *update = XlsxResultUpdate();
  switch (result.kind) {
    case kFormulaBoolean:
      update->setKind = true;
      update->kind = kXlsxCellBoolean;
      update->setNumber = true;
      update->number = result.boolean ? 1.0 : 0.0;
      update->setText = true;
      update->text = result.boolean ? "TRUE" : "FALSE";
      return true;
    case kFormulaNumber:
      update->setNumber = true;
      update->number = result.number;
      // A cell that held an error, a text or a boolean shows the number now.
      if (cellKind != kXlsxCellNumber && cellKind != kXlsxCellDate) {
        update->setKind = true;
        update->kind = kXlsxCellNumber;
      }
      return true;
    case kFormulaError:
    case kFormulaText: {
      const bool hasText = result.text.text && result.text.length >= 1 && *result.text.text;
      // An error needs its name; an empty text result shows an empty cell,
      // not the stored value.
      if (!hasText && result.kind == kFormulaError) return false;
      update->setText = true;
      update->text = hasText ? result.text.text : "";
      // Errors and texts are no numbers: the stored number would be shown.
      update->setKind = true;
      update->kind = result.kind == kFormulaError ? kXlsxCellError : kXlsxCellFormulaString;
      update->setNumber = true;
      update->number = std::nan("");
      return true;
    }
    default: return false;
  }
}

int XlsxSheet_EvaluateCellFormula(FormulaEvaluator* evaluator, XlsxFormulaSheet* sheet, const FormulaCell& cell) {
  namespace d = xlsx_sheet_formulas_detail;
  if (!evaluator || !sheet || !sheet->Formulas()) return VK_ERR_INVALID_PARAMETER;
  XlsxFormulaState state;
  if (sheet->FormulaState(cell, &state) != 1 || state.evaluated) return 1;
  if (!state.uncomputed && !d::Considered(cell.kind)) return 1;
  if (state.type == kXlsxFormulaNone || (!state.recalc && !state.uncomputed) || state.type == kXlsxFormulaArray) {
    sheet->MarkEvaluated(cell);
    return 1;
  }
  FormulaWorkbook* book = sheet->Formulas();
  if (state.type != kXlsxFormulaShared)
    return d::EvaluateAndStore(evaluator, sheet, cell, state.text, state.uncomputed != 0);
  XlsxSharedFormula shared;
  if (sheet->SharedFormula(state.sharedIndex, &shared) != 1 || !shared.compiled || !shared.text) {
    sheet->MarkEvaluated(cell);
    return 1;
  }
  FormulaValue result;
  FormulaValue_Reset(&result);
  int status;
  {
    d::OriginRestore restore{evaluator, evaluator->originColumn, evaluator->originRow, evaluator->recordMode};
    evaluator->originColumn = static_cast<int32_t>(shared.masterColumn);
    evaluator->originRow = static_cast<int32_t>(shared.masterRow);
    if (shared.compiled->Empty()) {
      evaluator->recordMode = 1;
      status = evaluator->Evaluate(book, shared.text, cell, &result, shared.compiled);
    } else {
      status = evaluator->EvalCompiled(book, *shared.compiled, cell, &result);
    }
  }
  return d::Store(sheet, cell, status, &result, state.uncomputed != 0);
}

int XlsxSheet_EvaluateXlsbCell(FormulaEvaluator* evaluator, XlsxFormulaSheet* sheet, const FormulaCell& cell) {
  namespace d = xlsx_sheet_formulas_detail;
  if (!evaluator || !sheet || !sheet->Formulas()) return VK_ERR_INVALID_PARAMETER;
  XlsxFormulaState state;
  if (sheet->FormulaState(cell, &state) != 1 || !state.text || !*state.text || state.evaluated) return 1;
  if (!state.recalc) {
    sheet->MarkEvaluated(cell);
    return 1;
  }
  return d::EvaluateAndStore(evaluator, sheet, cell, state.text, state.uncomputed != 0);
}

int XlsxSheet_EvaluateFormulas(FormulaEvaluator* evaluator, XlsxFormulaSheet* sheet, int binary) {
  if (!evaluator || !sheet || !sheet->Formulas()) return VK_ERR_INVALID_PARAMETER;
  try {
    int status = sheet->Status();
    if (status != 1) return status;
    const int32_t count = sheet->CellCount();
    for (int32_t i = 0; i < count; ++i) {
      FormulaCell cell;
      if (sheet->CellAt(i, &cell) != 1) break;
      // Most cells hold no formula left to deal with: nothing to ask of them.
      if (cell.pendingFormula) {
        status = binary ? XlsxSheet_EvaluateXlsbCell(evaluator, sheet, cell)
                        : XlsxSheet_EvaluateCellFormula(evaluator, sheet, cell);
        evaluator->ResetVisits();
        if (status != 1) return status;
      }
      if ((i + 1) % 1000 == 0) {
        status = sheet->Status();
        if (status != 1) return status;
      }
    }
    return sheet->Status();
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

}  // namespace VuviVodurezeduzov
