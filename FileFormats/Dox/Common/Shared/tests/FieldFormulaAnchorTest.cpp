// The field formula evaluator against two independent anchors: python3's
// eval of generated arithmetic, and LibreOffice Calc's values of the
// formulas on which the evaluator follows spreadsheet rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Checks the field formula evaluator against results worked out by other programs. Each test makes
// a scratch directory, has a Python script write its formulas there, evaluates them one line at a
// time and compares. One script mode gives a formula, a tab and the expected number; the other
// gives a spreadsheet that LibreOffice turns into two-field CSV lines. Init must succeed before
// the first evaluation and Release follows the last, while the text inside each result is cleared
// by the loop that received it.
std::string FieldFormulaAnchorScript() {
  const char* dir = std::getenv("VK_FIELD_FORMULA_SCRIPTS");
  return std::string(dir ? dir : ".") + "/field_formula_anchors.py";
}

std::string FieldFormulaAnchorPython() {
  const char* python = std::getenv("VK_PYTHON");
  return python ? python : "/usr/bin/python3";
}

// mkdtemp overwrites the X characters in place, so the template has to be a writable array, copied
// into the returned string before it goes out of scope. Failure gives an empty string, which
// callers must test before building paths from it.
std::string MakeAnchorDir() {
  char dirTemplate[] = "/tmp/vk_field_formula_XXXXXX";
  return mkdtemp(dirTemplate) ? dirTemplate : "";
}

struct AnchorEvaluation {
  int status = 0;
  FieldFormulaValue value{};
};

// The input text is cleared here, but the text inside the returned value is still held: the caller
// has to clear it.
AnchorEvaluation EvaluateAnchorFormula(const FieldFormulaEvaluator& evaluator, const std::string& formula) {
  DrawObjsText text{nullptr, -1};
  text.SetBytes(formula.data(), static_cast<int32_t>(formula.size()));
  AnchorEvaluation e;
  e.status = evaluator.Evaluate(&text, &e.value);
  text.Clear();
  return e;
}

// One CSV line of two fields, with doubled quotes inside quoted fields.
std::vector<std::string> SplitAnchorCsv(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The pair has to be tested before the closing quote, or the first quote of a pair would end
      // the field. For example, "a""b" becomes a"b, with the extra increment skipping the second
      // quote.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(FieldFormulaPythonAnchor, GeneratedArithmeticMatchesEval) {
  const std::string dir = MakeAnchorDir();
  ASSERT_FALSE(dir.empty());
  const std::string cmd = FieldFormulaAnchorPython() + " " + FieldFormulaAnchorScript() + " eval " + dir + "/eval.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  FieldFormulaEvaluator evaluator;
  int status = 0;
  evaluator.Init(&status);
  ASSERT_EQ(status, VK_SUCCESS);
  // Taken after Init, so the evaluator's own tables are part of the baseline; the matching checks
  // below must therefore run before Release.
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  std::ifstream in(dir + "/eval.txt");
  std::string line;
  int count = 0, mismatches = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string formula = line.substr(0, tab);
    const double expected = std::strtod(line.c_str() + tab + 1, nullptr);
    AnchorEvaluation e = EvaluateAnchorFormula(evaluator, formula);
    ++count;
    // The tolerance is relative, so an expected 1000 allows a difference of about 1e-9, and the
    // tiny constant keeps the bound above zero when 0 is expected.
    const bool ok = e.status == VK_SUCCESS && e.value.kind == kFieldFormulaNumber &&
                    std::fabs(e.value.number - expected) <= 1e-12 * std::fabs(expected) + 1e-300;
    // The counter rises for each mismatch, but only the first ten are printed.
    if (!ok && ++mismatches <= 10)
      ADD_FAILURE() << formula << ": status " << e.status << " kind " << e.value.kind << " value "
                    << e.value.number << ", python " << expected;
    e.value.text.Clear();
  }
  // Without this count an empty or cut-off file would pass, since the loop would find nothing
  // wrong.
  EXPECT_EQ(count, 10000);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(V_ResourceCount(0), resources);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
  evaluator.Release();
  std::system(("rm -rf " + dir).c_str());
}

TEST(FieldFormulaCalcAnchor, ValuesMatchLibreOfficeCalc) {
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice missing";
  const std::string dir = MakeAnchorDir();
  ASSERT_FALSE(dir.empty());
  const std::string make = FieldFormulaAnchorPython() + " " + FieldFormulaAnchorScript() + " calc " + dir;
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  // Cell contents not "as shown", so numbers keep their full precision.
  const std::string convert = "cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                              "false,true,false,false' --outdir " + dir + " formulas.fods >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  std::ifstream in(dir + "/formulas.csv");
  ASSERT_TRUE(in.good());
  FieldFormulaEvaluator evaluator;
  int status = 0;
  evaluator.Init(&status);
  ASSERT_EQ(status, VK_SUCCESS);
  std::string line;
  int rows = 0;
  bool failed = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitAnchorCsv(line);
    ASSERT_EQ(f.size(), 2u) << line;
    const std::string& formula = f[0];
    std::string calc = f[1];
    ++rows;
    AnchorEvaluation e = EvaluateAnchorFormula(evaluator, formula);
    ASSERT_EQ(e.status, VK_SUCCESS) << formula;
    const FieldFormulaValue& v = e.value;
    if (v.kind == kFieldFormulaNumber) {
      double scale = 1;
      // Calc may show a percentage: "50%" loses its sign and 50 / 100 gives 0.5, the evaluator's
      // scale.
      if (!calc.empty() && calc.back() == '%') {
        calc.pop_back();
        scale = 100;
      }
      char* end = nullptr;
      const double expected = std::strtod(calc.c_str(), &end) / scale;
      // The whole field must parse. Otherwise an error name, or an empty field, would be read as 0
      // and could match a zero result.
      EXPECT_TRUE(end && *end == '\0' && !calc.empty()) << formula << ": Calc gives " << calc;
      EXPECT_NEAR(v.number, expected, 1e-9) << formula;
    } else if (v.kind == kFieldFormulaBoolean) {
      EXPECT_EQ(v.boolean ? "TRUE" : "FALSE", calc) << formula;
    } else if (v.kind == kFieldFormulaText || v.kind == kFieldFormulaError) {
      EXPECT_EQ(std::string(v.text.text ? v.text.text : ""), calc) << formula;
    } else {
      ADD_FAILURE() << formula << ": kind " << v.kind;
    }
    failed = failed || HasFailure();
    // v refers to this value, so the text can be cleared only after the comparisons.
    e.value.text.Clear();
  }
  EXPECT_GE(rows, 80);
  evaluator.Release();
  // A failed run leaves the spreadsheet and the CSV on disk for inspection.
  if (!failed) std::system(("rm -rf " + dir).c_str());
}

}  // namespace
