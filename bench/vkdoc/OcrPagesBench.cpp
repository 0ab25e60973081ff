// Whole pages through `vkdoc ocr PAGE -o OUT.txt` beside ocrad on the same
// pages, both on the same cores (4, then 1), their runs taken in turn: letter
// pages of prose drawn by the test-page tool (grey and 1-bit at 300 dpi, grey
// at 200 dpi, stored without a resolution, as the tool writes them; one and
// two columns).
// Goals, as ratios to ocrad's best wall time of the same page: on 4 cores
// grey 300 dpi at most 3, 1-bit at most 2, grey 200 dpi at most 3; on one
// core every 300 dpi page at most 1.2 (ocrad uses one core either way); our
// peak memory on a grey page at most 90 MB. The CER of both is printed
// beside. Exits 1 when a goal is missed. VK_BENCH_VKDOC runs another build's
// vkdoc instead.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BinaryFolder.h"

namespace {

constexpr int kRuns = 5;
constexpr int kCores = 4;

struct Page {
  const char* name;
  const char* design;
  bool grey;
  double timeGoal;     // ratio to ocrad on kCores
  double oneCoreGoal;  // ratio to ocrad on one core; 0: none
  bool memoryGoal;
};

const Page kPages[] = {
    {"grey 300 dpi", "{\"kind\":\"prose\",\"font\":\"dejavu-serif\",\"size_pt\":10,\"dpi\":300}", true, 3.0, 1.2, true},
    {"grey 300 dpi, two columns",
     "{\"kind\":\"prose\",\"font\":\"dejavu-serif\",\"size_pt\":10,\"dpi\":300,\"columns\":2}", true, 3.0, 1.2, true},
    {"1-bit 300 dpi", "{\"kind\":\"prose\",\"font\":\"dejavu-serif\",\"size_pt\":10,\"dpi\":300}", false, 2.0, 1.2, false},
    {"grey 200 dpi", "{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":10,\"dpi\":200}", true, 3.0, 0, true},
};

// The first `count` processors this process may use.
cpu_set_t FirstCores(int count) {
  cpu_set_t allowed, chosen;
  CPU_ZERO(&chosen);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return chosen;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  return chosen;
}

struct Run {
  double seconds = -1;
  long peakKib = 0;
  bool failed = false;
};

// One run of argv on the first `cores` cores: wall time and the child's peak RSS.
Run RunOnce(const std::vector<std::string>& argv, int coreCount) {
  Run run;
  const cpu_set_t cores = FirstCores(coreCount);
  std::fflush(stdout);  // the child must not print what this process holds
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    sched_setaffinity(0, sizeof cores, &cores);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKib = usage.ru_maxrss;
  return run;
}

// Best of kRuns runs of each, ours and the anchor's taken in turn (the order
// alternating) so that a busy spell of the machine falls on both.
void BestSideBySide(const std::vector<std::string>& ours, const std::vector<std::string>& anchor, int cores,
                    Run* oursBest, Run* anchorBest) {
  *oursBest = Run{};
  *anchorBest = Run{};
  auto take = [cores](const std::vector<std::string>& argv, Run* best) {
    if (best->failed) return;
    const Run r = RunOnce(argv, cores);
    if (r.seconds < 0) {
      best->failed = true;
      return;
    }
    if (best->seconds < 0 || r.seconds < best->seconds) best->seconds = r.seconds;
    best->peakKib = std::max(best->peakKib, r.peakKib);
  };
  for (int i = 0; i < kRuns; ++i) {
    if (i % 2) {
      take(anchor, anchorBest);
      take(ours, oursBest);
    } else {
      take(ours, oursBest);
      take(anchor, anchorBest);
    }
  }
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

double Cer(const std::string& tool, const std::string& truth, const std::string& text) {
  const std::string json = Capture("/usr/bin/python3 " + tool + " score " + truth + " " + text + " 2>/dev/null");
  const size_t at = json.find("\"cer\"");
  return at == std::string::npos ? -1 : std::atof(json.c_str() + json.find(':', at) + 1);
}

}  // namespace

int main() {
  char folder[] = "/tmp/bench-vkdoc-ocr-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder, bin = BinaryFolder();
  const std::string tool = VK_OCRTRUTH_TOOL;
  // VK_BENCH_VKDOC names another build's vkdoc, for a figure before a change.
  const std::string vkdoc = getenv("VK_BENCH_VKDOC") ? getenv("VK_BENCH_VKDOC") : bin + "/vkdoc";
  std::printf("whole pages: vkdoc ocr beside ocrad 0.28 (-l), both on %d cores and then on one, best of %d runs\n",
              kCores, kRuns);
  bool met = true, missedFourCores = false, missedOneCore = false;
  int n = 0;
  for (const Page& p : kPages) {
    const std::string base = dir + "/page-" + std::to_string(n++);
    const std::string make = "/usr/bin/python3 " + tool + " page --seed 80" + std::to_string(n) + " --out " + base +
                             (p.grey ? " --grey" : "") + " --design '" + p.design + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "cannot draw %s (is tools/ocrtruth there?)\n", p.name);
      return 1;
    }
    const std::vector<std::string> oursArgv = {vkdoc, "ocr", base + ".png", "-o", base + ".ours.txt"};
    const std::vector<std::string> anchorArgv = {"ocrad", "-f", "-l", "-F", "utf8", "-o", base + ".ocrad.txt",
                                                 base + ".png"};
    Run ours, anchor, oursOne, anchorOne;
    BestSideBySide(oursArgv, anchorArgv, kCores, &ours, &anchor);
    BestSideBySide(oursArgv, anchorArgv, 1, &oursOne, &anchorOne);
    if (ours.failed || anchor.failed || ours.seconds < 0 || anchor.seconds <= 0 || oursOne.failed ||
        anchorOne.failed || oursOne.seconds < 0 || anchorOne.seconds <= 0) {
      std::fprintf(stderr, "%s: a run failed (is ocrad installed?)\n", p.name);
      return 1;
    }
    const double ratio = ours.seconds / anchor.seconds, megabytes = ours.peakKib / 1024.0;
    const bool timeOk = ratio <= p.timeGoal, memoryOk = !p.memoryGoal || megabytes <= 90.0;
    std::printf("%-26s ours %.3f s %5.1f MB CER %5.2f%%   ocrad %.3f s CER %5.2f%%   time ratio %.2f (goal <= %.0f)%s%s\n",
                p.name, ours.seconds, megabytes, 100 * Cer(tool, base + ".json", base + ".ours.txt"), anchor.seconds,
                100 * Cer(tool, base + ".json", base + ".ocrad.txt"), ratio, p.timeGoal,
                p.memoryGoal ? (memoryOk ? ", memory ok (<= 90 MB)" : ", MEMORY ABOVE 90 MB") : "",
                timeOk ? "" : ", TIME MISSED");
    const double oneRatio = oursOne.seconds / anchorOne.seconds;
    const bool oneOk = p.oneCoreGoal <= 0 || oneRatio <= p.oneCoreGoal;
    std::printf("%-26s one core: ours %.3f s, ocrad %.3f s, time ratio %.2f", "", oursOne.seconds, anchorOne.seconds,
                oneRatio);
    if (p.oneCoreGoal > 0) std::printf(" (goal <= %.1f)%s", p.oneCoreGoal, oneOk ? "" : ", TIME MISSED");
    std::printf("\n");
    met = met && timeOk && memoryOk && oneOk;
    if (!timeOk || !memoryOk) missedFourCores = true;
    if (!oneOk) missedOneCore = true;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  // The one-core goal is not met yet (bench/README.md): said apart, so a
  // four-core regression is not taken for it.
  if (met)
    std::printf("goals met\n");
  else
    std::printf("goal missed:%s%s\n", missedFourCores ? " four cores (time or memory)" : "",
                missedOneCore ? " one core (<= 1.2x ocrad at 300 dpi, not met yet)" : "");
  return met ? 0 : 1;
}
