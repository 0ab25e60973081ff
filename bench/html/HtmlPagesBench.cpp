// `vkdoc convert --dpi 96` of a 10-page HTML file (the page count, then
// every page to PNG, in one process: one conversion) against the work a
// user would do by hand: the browser printing the same page to PDF (its
// paper set by CSS) and `mutool draw -r 96` of that PDF, side by side, each
// the best of three runs. Goal: at most 1.1x. `vkdoc info` alone is timed
// too: a process of its own converts once more.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BinaryFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::vector<std::vector<std::string>>& steps) {
  const auto start = Clock::now();
  for (const auto& step : steps)
    if (!vkbench::RunArgv(step)) {
      std::fprintf(stderr, "failed: %s\n", step[0].c_str());
      return -1;
    }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  char pattern[] = "/tmp/vk_bench_html_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  std::string body;
  for (int page = 1; page <= 10; ++page) {
    body += std::string(page > 1 ? "<h1 style='page-break-before:always'>" : "<h1>") + "Chapter " +
            std::to_string(page) + "</h1>";
    for (int p = 0; p < 12; ++p)
      body += "<p>Paragraph " + std::to_string(p) +
              " of a report whose pages the bench draws: plain words in a serif face, long enough to wrap "
              "over two or three lines on a letter page.</p>";
  }
  std::ofstream(dir + "/report.html") << "<html><body>" << body << "</body></html>";
  std::ofstream(dir + "/twin.html") << "<html><head><style>@page { size: 8.5in 11in; margin: 0 }</style></head><body>"
                                    << body << "</body></html>";
  const std::string vkdoc = BinaryFolder() + "/vkdoc";
  const std::vector<std::vector<std::string>> ours = {
      {vkdoc, "convert", dir + "/report.html", "--dpi", "96", "-o", dir + "/ours.png"}};
  const std::vector<std::vector<std::string>> info = {{vkdoc, "info", dir + "/report.html"}};
  const std::vector<std::vector<std::string>> anchor = {
      {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
       "--user-data-dir=" + dir + "/profile", "--print-to-pdf=" + dir + "/direct.pdf", "file://" + dir + "/twin.html"},
      {"mutool", "draw", "-q", "-r", "96", "-o", dir + "/theirs-%d.png", dir + "/direct.pdf"}};
  double best = 1e30, bestAnchor = 1e30, bestInfo = 1e30;
  for (int round = 0; round < 3; ++round) {
    const double a = Seconds(ours), b = Seconds(anchor), c = Seconds(info);
    if (a < 0 || b < 0 || c < 0) return 1;
    best = std::min(best, a);
    bestAnchor = std::min(bestAnchor, b);
    bestInfo = std::min(bestInfo, c);
  }
  std::ifstream tenth(dir + "/ours-10.png");
  if (!tenth) return std::fprintf(stderr, "vkdoc did not write ten pages\n"), 1;
  const double ratio = best / bestAnchor;
  std::printf("10-page HTML: vkdoc convert %.2f s (vkdoc info alone %.2f s); anchor: browser print + mutool draw %.2f s\n",
              best, bestInfo, bestAnchor);
  std::printf("ratio: %.2f (goal at most 1.10) %s\n", ratio, ratio <= 1.10 ? "met" : "MISSED");
  std::system(("rm -rf '" + dir + "'").c_str());
  return ratio <= 1.10 ? 0 : 1;
}
