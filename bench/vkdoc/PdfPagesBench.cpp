// PDF pages to pictures: `vkdoc convert` of a 300-page and a 600-page text
// PDF (make_text_pdf.py, reportlab) at 96 dpi, side by side with mutool on
// the same file in one run: to PNG against `mutool draw -r 96 -o p%d.png`
// (goal: at most 1.0x), to BMP against `mutool draw -r 96 -c rgb` to PNM
// (goal: at most 1.1x). Best wall time of five rounds each, the two sides
// alternating: vkdoc draws on the cores it is given and mutool on one, so on
// a shared machine a round's wall time swings with the cores others leave;
// the processor time of the best rounds is printed beside it. Also: the file is opened a bounded number of times, not once
// or twice per page. Exits 1 when a goal is missed.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../BenchTiming.h"
#include "BinaryFolder.h"

namespace pdf_pages_bench {

constexpr int kRounds = 5;

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall seconds of a command, negative when it fails; *cpu its processor
// seconds (user and system, every thread).
double Timed(const std::string& command, double* cpu) {
  const double cpuBefore = ChildCpuSeconds();
  const auto started = vkbench::Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = vkbench::Seconds(started);
  *cpu = ChildCpuSeconds() - cpuBefore;
  return status == 0 ? seconds : -1;
}

struct Pair {
  double ours = 1e30, theirs = 1e30;
  double oursCpu = 0, theirsCpu = 0;  // of the best rounds
  bool ok = true;
};

// Best of kRounds of each command, alternating which runs first; the
// output folder is emptied before every run.
Pair Race(const std::string& out, const std::string& ours, const std::string& theirs) {
  Pair p;
  const std::string clear = "rm -rf '" + out + "' && mkdir -p '" + out + "'";
  for (int round = 0; round < kRounds && p.ok; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool oursNow = (side == 0) == (round % 2 == 0);
      if (std::system(clear.c_str()) != 0) p.ok = false;
      double cpu = 0;
      const double t = Timed(oursNow ? ours : theirs, &cpu);
      if (t < 0) p.ok = false;
      double& best = oursNow ? p.ours : p.theirs;
      if (t < best) {
        best = t;
        (oursNow ? p.oursCpu : p.theirsCpu) = cpu;
      }
    }
  }
  return p;
}

// Opens of the input by one conversion, counted with strace; -1 without it.
int OpensOfInput(const std::string& command, const std::string& input, const std::string& dir) {
  const std::string trace = dir + "/opens.txt";
  if (std::system(("strace -f -qq -e trace=open,openat -o '" + trace + "' " + command + " >/dev/null 2>&1").c_str()) != 0)
    return -1;
  std::ifstream in(trace);
  int opens = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(input) != std::string::npos && line.find("= -1") == std::string::npos) ++opens;
  return opens;
}

}  // namespace pdf_pages_bench

int main() {
  namespace ppb = pdf_pages_bench;
  char folder[] = "/tmp/bench-vkdoc-pdf-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder, out = dir + "/out";
  const std::string vkdoc = BinaryFolder() + "/vkdoc";
  bool met = true, failed = false;
  for (const int pages : {300, 600}) {
    const std::string pdf = dir + "/text" + std::to_string(pages) + ".pdf";
    if (std::system(("/usr/bin/python3 '" VK_TEXT_PDF_SCRIPT "' " + std::to_string(pages) + " '" + pdf + "'").c_str()) !=
        0) {
      std::fprintf(stderr, "cannot make %s (python3-reportlab)\n", pdf.c_str());
      failed = true;
      break;
    }
    const ppb::Pair png = ppb::Race(out, vkdoc + " convert '" + pdf + "' --dpi 96 -o '" + out + "/p.png'",
                                    "mutool draw -q -r 96 -o '" + out + "/p%d.png' '" + pdf + "' 2>/dev/null");
    const ppb::Pair bmp = ppb::Race(out, vkdoc + " convert '" + pdf + "' --dpi 96 -o '" + out + "/p.bmp'",
                                    "mutool draw -q -r 96 -c rgb -o '" + out + "/p%d.pnm' '" + pdf + "' 2>/dev/null");
    std::system(("rm -rf '" + out + "' && mkdir -p '" + out + "'").c_str());
    const int opens = ppb::OpensOfInput(vkdoc + " convert '" + pdf + "' --dpi 96 -o '" + out + "/p.bmp'", pdf, dir);
    if (!png.ok || !bmp.ok) {
      std::fprintf(stderr, "a conversion of %s failed (is mutool installed?)\n", pdf.c_str());
      failed = true;
      break;
    }
    const double pngRatio = png.ours / png.theirs, bmpRatio = bmp.ours / bmp.theirs;
    std::printf("%d text pages at 96 dpi to PNG: vkdoc %.3f s, mutool %.3f s, ratio %.3f (goal <= 1.0)\n", pages,
                png.ours, png.theirs, pngRatio);
    std::printf("%d text pages at 96 dpi to BMP: vkdoc %.3f s, mutool to PNM %.3f s, ratio %.3f (goal <= 1.1)\n",
                pages, bmp.ours, bmp.theirs, bmpRatio);
    std::printf("%d text pages, processor time: PNG vkdoc %.3f s, mutool %.3f s; BMP vkdoc %.3f s, mutool %.3f s\n",
                pages, png.oursCpu, png.theirsCpu, bmp.oursCpu, bmp.theirsCpu);
    // The host's detection, the kept document and a few more; never per page.
    if (opens >= 0) std::printf("%d text pages: the input opened %d times (goal <= 4)\n", pages, opens);
    met = met && pngRatio <= 1.0 && bmpRatio <= 1.1 && opens <= 4;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  if (failed) return 1;
  std::printf("%s\n", met ? "goals met" : "goal missed");
  return met ? 0 : 1;
}
