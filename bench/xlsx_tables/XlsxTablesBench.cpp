// A workbook of ten tables and 10,000 conditional-format rules (2,000
// formats of five rules): fltInfo (the workbook and sheet load, which reads
// the sheet's tables and conditional formats), against python3-openpyxl's
// load_workbook of the same file, run side by side. The rules are counted
// apart (their read alone is shown too).
// Goal: at most 0.1 of openpyxl's time. Exits 1 when it is missed.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "../xlsx/XlsxBenchRun.h"
#include "XlsxCfRead.h"
#include "XlsxModel.h"
#include "XlsxUnZip.h"

namespace xlsx_tables_bench {

// The run makes its workbook with a Python script in a new temporary folder, then times the load
// three times and the Python load twice. The smallest time of each side counts, and their ratio
// decides the exit code. The rules are read again from the file's bytes under a clock of their
// own, so that read stays out of the ratio. Its count must be 10,000 in each round before a time
// can pass.
constexpr double kTimeGoal = 0.1;

// The printed 1 comes after the save, and main takes it as the sign that the workbook was written.
// Ranges repeat every 200 turns (f = 0 and f = 200 both give K1:T1), while the rules still add up
// to 2,000 x 5 = 10,000.
const char* const kMake = R"(
import sys, openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule, Rule
from openpyxl.styles import Font
from openpyxl.styles.differential import DifferentialStyle
from openpyxl.worksheet.table import Table, TableStyleInfo
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in range(1, 201):
    ws.append(["k%d" % r] + [r * c for c in range(1, 20)])
for t in range(10):
    c = chr(ord("A") + t)
    ws["%s1" % c] = "Key%d" % t
    table = Table(displayName="T%d" % t, ref="%s1:%s200" % (c, c))
    table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium2", showRowStripes=True)
    ws.add_table(table)
bold = DifferentialStyle(font=Font(bold=True))
for f in range(2000):
    ref = "K%d:T%d" % (f % 200 + 1, f % 200 + 1)
    ws.conditional_formatting.add(ref, CellIsRule(operator="between", formula=["1", "%d" % f], font=Font(bold=True)))
    ws.conditional_formatting.add(ref, CellIsRule(operator="greaterThan", formula=["%d" % f], font=Font(bold=True)))
    ws.conditional_formatting.add(ref, FormulaRule(formula=["MOD(K1,%d)=0" % (f + 2)], font=Font(bold=True)))
    ws.conditional_formatting.add(ref, Rule(type="top10", rank=f % 10 + 1, dxf=bold))
    ws.conditional_formatting.add(ref, Rule(type="aboveAverage", aboveAverage=False, dxf=bold))
    ws["U%d" % (f % 200 + 1)] = f
wb.save(sys.argv[1])
print(1)
)";

// The clock starts after the import, so starting Python and loading openpyxl are not charged to
// the anchor. The assert keeps a load that lost rules or tables from printing a time.
const char* const kAnchor = R"(
import sys, time, openpyxl
t = time.perf_counter()
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
n = sum(len(cf.rules) for cf in ws.conditional_formatting)
assert n == 10000 and len(ws.tables) == 10, (n, len(ws.tables))
print(time.perf_counter() - t)
)";

// The sheet part's conditional formats: the rule count, or -1.
long ReadSheetRules(const std::vector<uint8_t>& bytes) {
  XlsxPackage package{};
  long rules = -1;
  if (XlsxUnZip_ReadDirectoryFromMemory(bytes.data(), bytes.size(), &package) == 1) {
    pugi::xml_document doc;
    if (XlsxUnZip_LoadXmlPart(0, bytes.data(), bytes.size(), &package, "xl/worksheets/sheet1.xml", &doc) == 1) {
      XlsxSheet sheet{};
      XlsxWorkbook workbook{};
      // The sheet only borrows the document on the stack; the pointer is cleared again before
      // either leaves scope.
      sheet.xml = &doc;
      std::vector<VuviVodurezeduzov::XlsxCfBlock> formats;
      if (XlsxSheet::ReadX14ConditionalFormats(&sheet, &workbook, &formats) == 1) {
        // Set only after a successful read, so a sheet without rules gives 0 and a failure stays
        // -1.
        rules = 0;
        for (const auto& f : formats) rules += static_cast<long>(f.rules.size());
      }
      sheet.xml = nullptr;
    }
  }
  XlsxUnZip_FreeDirectory(&package);
  return rules;
}

}  // namespace xlsx_tables_bench

int main() {
  using namespace xlsx_tables_bench;
  using namespace xlsx_bench_run;
  char dir[] = "/tmp/xlsx_tables_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/tables.xlsx";
  if (std::atof(Python(kMake, path).c_str()) != 1) {
    std::printf("could not make the workbook with python3-openpyxl\n");
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  // Read once ahead of the rounds, which keeps file access out of the rules' own time.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double ours = 1e9, rulesOnly = 1e9;
  for (int round = 0; round < 3; ++round) {
    FilterDataSlot slot{};
    InfoRun run;
    const auto started = vkbench::Clock::now();
    if (run.Run(path, &slot) != 1) {
      std::printf("fltInfo failed\n");
      return 1;
    }
    ours = std::min(ours, vkbench::Seconds(started));
    const auto rulesStarted = vkbench::Clock::now();
    const long rules = ReadSheetRules(bytes);
    rulesOnly = std::min(rulesOnly, vkbench::Seconds(rulesStarted));
    // Released after both clocks have been read, so freeing is in neither time.
    if (slot.Block) fltFreeData(slot.Block, 0);
    if (rules != 10000) {
      std::printf("read %ld rules, not 10000\n", rules);
      return 1;
    }
  }
  double anchor = 1e9;
  // Output that is not a number becomes 0 in atof; the ratio is then infinite and counts as a
  // miss.
  for (int round = 0; round < 2; ++round) anchor = std::min(anchor, std::atof(Python(kAnchor, path).c_str()));
  const double ratio = ours / anchor;
  std::printf("fltInfo with its tables and 10000 rules: %.4f s (the rules alone %.4f s)\n"
              "anchor: python3-openpyxl load_workbook: %.4f s\n", ours, rulesOnly, anchor);
  // The unrounded ratio is compared: 0.1004 prints as 0.100 and is still MISSED.
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  // rmdir removes only an empty folder, so the workbook goes first.
  std::remove(path.c_str());
  rmdir(dir);
  return ratio <= kTimeGoal ? 0 : 1;
}
