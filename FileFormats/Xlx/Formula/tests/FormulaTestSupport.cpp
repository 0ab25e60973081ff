#include "FormulaTestSupport.h"

#include <cstdio>

namespace formula_test {

std::string DescribeValue(const FormulaValue& value) {
  char buffer[64];
  switch (value.kind) {
    case kFormulaNone: return "none";
    case kFormulaUnresolved: return "unresolved";
    case kFormulaRange: return "range";
    case kFormulaEmpty: return "empty";
    case kFormulaError: return std::string("e:") + (value.text.text ? value.text.text : "");
    case kFormulaNumber:
      std::snprintf(buffer, sizeof(buffer), "n:%.15g", value.number);
      return buffer;
    case kFormulaText: return std::string("s:") + (value.text.text ? value.text.text : "");
    case kFormulaBoolean: return value.boolean ? "b:TRUE" : "b:FALSE";
    default: return "kind:" + std::to_string(value.kind);
  }
}

std::string DescribeResult(int status, const FormulaValue& value) {
  if (status != 1) return "status:" + std::to_string(status);
  return DescribeValue(value);
}

std::string DescribeTokens(const FormulaTokenList& list) {
  std::string out;
  for (const FormulaToken& token : list.nodes) {
    if (!out.empty()) out += ' ';
    switch (token.kind) {
      case kTokenValue: out += DescribeValue(token.value); break;
      case kTokenOperator: out += "op:" + std::to_string(token.op); break;
      case kTokenSubExpression: out += "sub(" + DescribeTokens(token.children) + ")"; break;
      case kTokenCall:
        out += "call:" + (token.call ? std::to_string(token.call->functionId) + "[" +
                                            DescribeTokens(token.call->tokens) + "]"
                                      : std::string("null"));
        break;
      case kTokenCellRef:
      {
        const FormulaCellRef& r = token.value.ref.first;
        std::string a1 = r.text;
        size_t digits = a1.find_first_of("0123456789");
        if (r.absRow && digits != std::string::npos) a1.insert(digits, "$");
        if (r.absColumn) a1.insert(0, "$");
        out += "ref:" + a1;
      }
        break;
      case kTokenName: out += std::string("name:") + (token.value.name ? token.value.name : ""); break;
      default: out += "bad"; break;
    }
  }
  return out;
}

void BuildStandardWorkbook(FormulaTestWorkbook* book) {
  book->AddSheet("Sheet1");
  book->AddSheet("Q1 Data");
  book->SelectSheet(0);
  book->SetNumber("A1", 1);
  book->SetNumber("A2", 2);
  book->SetNumber("A3", 3);
  book->SetNumber("B1", 10);
  book->SetNumber("B2", 20);
  book->SetText("B3", "abc");
  book->SetBoolean("C1", true);
  book->SetText("C2", "1");
  book->SetNumber("D5", 77);
  book->SetError("E1", "#N/A");
  book->SetWorkbookXml(
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><definedNames>"
      "<definedName name=\"RelB1\">Sheet1!B1</definedName>"
      "<definedName name=\"AbsB1\">Sheet1!$B$1</definedName>"
      "<definedName name=\"Rate\">0.5</definedName>"
      "<definedName name=\"Twice\">Rate*2</definedName>"
      "<definedName name=\"SelfX\">SelfX+1</definedName>"
      "<definedName name=\"LoopA\">LoopB</definedName>"
      "<definedName name=\"LoopB\">LoopA</definedName>"
      "<definedName name=\"SalesUnits\">Sales[Units]</definedName>"
      "<definedName name=\"SalesCost\">Sales[Cost]</definedName>"
      "<definedName name=\"Embedded\">SUM(Sales[Units])</definedName>"
      "<definedName name=\"External\">[1]Sheet1!$A$1</definedName>"
      "<definedName name=\"ThisRow\">Sales[[#This Row],[Units]]</definedName>"
      "<definedName name=\"AmountsA\">Sheet1!$A$1:$A$3</definedName>"
      "<definedName name=\"RelColumn\">Sheet1!A1:A3</definedName>"
      "<definedName name=\"OtherRange\">'Q1 Data'!$A$1:$A$3</definedName>"
      "</definedNames></workbook>");
  book->AddTable("Sales", "Q1 Data", "B2:D10", 1, 1, {"Region", "Units", "Price"});
}

std::string EvaluateAt(FormulaTestWorkbook* book, const std::string& formula, const std::string& ref) {
  FormulaValue value;
  FormulaValue_Reset(&value);
  int status = book->Evaluator().Evaluate(book, formula.c_str(), book->CellAt(ref), &value, nullptr);
  book->Evaluator().ResetVisits();
  std::string out = DescribeResult(status, value);
  FormulaValue_FreeTexts(&value);
  return out;
}

}  // namespace formula_test
