// Set-up, evaluation and release of one evaluator for each of 10,000
// generated arithmetic formulas, timed beside python3 evaluating the same
// texts with eval in one process (its start-up and file reading excluded).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "FieldFormula.h"
#include "vkexport.h"

namespace {

constexpr double kGoal = 3.0;
constexpr int kRounds = 5;

// Gives the command's exit code, or -1 when it did not exit normally, for example when a signal
// killed it. Callers only test against 0, so both kinds of failure stop the bench.
int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_field_formula_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  const std::string python = "/usr/bin/python3";
  if (RunCommand(python + " " + VK_FIELD_FORMULA_ANCHORS + " eval " + dir + "/eval.txt") != 0) return 2;
  std::vector<std::string> formulas;
  {
    // The formula is the part of a line before its first tab. A line without a tab is kept whole,
    // since find then gives npos. The python script splits at the same place, so both sides
    // evaluate the same texts.
    std::ifstream in(dir + "/eval.txt");
    std::string line;
    while (std::getline(in, line)) formulas.push_back(line.substr(0, line.find('\t')));
  }
  // The anchor reads the texts first, then times only the eval loop.
  const std::string script =
      "import sys,time\n"
      "texts=[l.split('\\t')[0] for l in open(sys.argv[1])]\n"
      "best=1e9\n"
      "for r in range(" + std::to_string(kRounds) + "):\n"
      "  t=time.perf_counter()\n"
      "  for s in texts: eval(s)\n"
      "  best=min(best,time.perf_counter()-t)\n"
      "open(sys.argv[2],'w').write(repr(best))\n";
  std::ofstream(dir + "/anchor.py") << script;
  if (RunCommand(python + " " + dir + "/anchor.py " + dir + "/eval.txt " + dir + "/anchor.txt") != 0) return 2;
  // Stays 0 if no number can be read, which the check after the timing treats as a failure.
  double anchor = 0;
  {
    std::ifstream in(dir + "/anchor.txt");
    in >> anchor;
  }
  int failures = 0;
  const double ours = vkbench::Best(kRounds, [&] {
    for (const std::string& f : formulas) {
      FieldFormulaEvaluator* evaluator = FieldFormulaEvaluator_New(VK_SRC);
      int status = 0;
      evaluator->Init(&status);
      DrawObjsText text{nullptr, -1};
      text.SetBytes(f.data(), static_cast<int32_t>(f.size()));
      FieldFormulaValue result{};
      // Success takes both a return of 1 and a numeric result. The count runs on over repeated
      // passes, so one bad formula can add several failures.
      if (evaluator->Evaluate(&text, &result) != 1 || result.kind != kFieldFormulaNumber) ++failures;
      result.text.Clear();
      text.Clear();
      FieldFormulaEvaluator_Delete(VK_SRC, evaluator);
    }
  });
  // Removed before the results are judged, so a failed evaluation leaves no folder behind either.
  RunCommand("rm -rf " + dir);
  if (failures || anchor <= 0) {
    std::fprintf(stderr, "evaluation failed (%d) or no anchor time\n", failures);
    return 1;
  }
  // Both times are in seconds: 0.3 against 0.1 gives 3.0, which still meets the goal.
  const double ratio = ours / anchor;
  std::printf("field formulas: %zu generated arithmetic texts, best of %d\n", formulas.size(), kRounds);
  std::printf("  ours:   FieldFormulaEvaluator Init + Evaluate + Release per text\n");
  std::printf("  anchor: python3 eval of the same texts in one process\n");
  std::printf("  ours %.1f ms, anchor %.1f ms, ratio %.2f (goal <= %.1f)\n", ours * 1e3, anchor * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
