// Goal: the sheet formula pass over a 100,000-cell sheet whose formulas all
// carry ca="1" (shared blocks, SUM over formula cells, DATEDIF over TODAY)
// takes at most 0.5 times as long as `ssconvert --recalc` converting the same
// workbook to CSV. Both are measured less their time on a one-cell workbook,
// side by side in one run. Ours reads the package with the evaluator tests'
// workbook model, the stand-in for the reader's sheet.
// Prints the numbers and exits non-zero when the goal is missed (77 when
// ssconvert is not installed).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "FormulaTestWorkbook.h"
#include "vkfil.h"
#include "vkkrn.h"

extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace {

constexpr double kGoal = 0.5;
constexpr int kRounds = 3;

bool RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Best total time of reading the package and running the pass; passOnly
// gets the best time of the pass alone.
double OurPass(const std::string& path, double* probe, double* passOnly) {
  *passOnly = 1e9;
  return vkbench::Best(kRounds, [&] {
    formula_test::FormulaTestWorkbook book;
    if (book.LoadXlsx(path) != 1 || book.InitEvaluator() != 1) std::abort();
    const auto started = vkbench::Clock::now();
    if (book.RunFormulaPass() != 1) std::abort();
    *passOnly = std::min(*passOnly, vkbench::Seconds(started));
    formula_test::TestCell* cell = book.Find("E2");
    *probe = cell ? cell->cell.number : -1;
  });
}

// Best time of the reader's info call, every sheet loaded with its pass.
double ReaderLoad(const std::string& path) {
  return vkbench::Best(kRounds, [&] {
    FilterDataSlot slot{};
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    FilterInfoRecord record{};
    record.FileName = path.c_str();
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.Settings.Unit = 1;
    record.Settings.XResolution = record.Settings.YResolution = 96;
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    record.File = file;
    const int status = fltInfo(&record);
    V_RedirectedClose(file);
    if (slot.Block) fltFreeData(slot.Block, 0);
    if (status != 1) std::abort();
  });
}

double Anchor(const std::string& path, const std::string& csv) {
  return vkbench::Best(kRounds, [&] {
    if (!RunCommand("ssconvert --recalc '" + path + "' '" + csv + "' >/dev/null 2>&1")) std::abort();
  });
}

}  // namespace

int main() {
  if (!RunCommand("command -v ssconvert >/dev/null 2>&1")) {
    std::printf("sheet pass: ssconvert is not installed\n");
    return 77;
  }
  char dir[] = "/tmp/sheet_pass_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string work = dir, here = VK_SHEET_PASS_SCRIPT_DIR;
  const std::string big = work + "/big.xlsx", small = work + "/small.xlsx";
  const char* rows = std::getenv("VK_SHEET_PASS_ROWS");  // 20000 rows of five cells by default
  if (!RunCommand("/usr/bin/python3 '" + here + "/make_sheet_pass_bench.py' '" + big + "' '" + small + "' " +
                  std::to_string(rows ? std::atoi(rows) : 20000)))
    return 1;
  double probe = 0, unused = 0, pass = 0, smallPass = 0;
  const double ours = OurPass(big, &probe, &pass) - OurPass(small, &unused, &smallPass);
  const double reader = ReaderLoad(big) - ReaderLoad(small);
  const double anchor = Anchor(big, work + "/big.csv") - Anchor(small, work + "/small.csv");
  RunCommand("rm -rf '" + work + "'");
  const double ratio = ours / anchor;
  // E2 = IF(MOD(2,2)=0,B2,C2) = 2*2+1.
  std::printf("sheet pass: read and pass %.3f s (pass alone %.3f s), ssconvert --recalc: %.3f s, ratio %.2f "
              "(pass alone %.2f; goal %.1f), E2=%g\n",
              ours, pass - smallPass, anchor, ratio, (pass - smallPass) / anchor, kGoal, probe);
  std::printf("sheet pass: reader's sheet load %.3f s, ratio %.2f (goal %.1f)\n", reader, reader / anchor, kGoal);
  return ratio <= kGoal && reader / anchor <= kGoal && probe == 5 ? 0 : 1;
}
