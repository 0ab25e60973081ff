// HtmlPrep_PrepareFile (read, decode, page classes, image filter with a host
// list, reference rewriting) on a 10 MB page with 20,000 pictures, against
// lxml.html.parse of the same file timed inside python. Goal: at most 2x.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "HtmlPrepareTools.h"

namespace {

// Builds the same page of about 10 MiB on every run. A block is 432 bytes of markup and words plus
// a picture of some 54 bytes, so the 20,000 pictures fill about 9.7 million bytes and the
// remaining blocks carry text only. Longer words could reach the size limit before all the
// pictures are in.
std::string MakePage() {
  std::string page = "<!DOCTYPE html>\n<html><head><title>bench</title>\n<style>\np { margin: 0 }\n</style>\n"
                     "<link rel=\"stylesheet\" href=\"style sheet.css\"></head><body>\n";
  const char* words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
  int image = 0;
  while (page.size() < (10u << 20) - 200) {
    page += "<div class=\"para\"><p>";
    for (int i = 0; i < 5; ++i) page += words;
    page += "</p>";
    if (image < 20000) {
      // Four kinds in turn, 5,000 of each: a local path with an escaped space, a host under
      // allowed.example, one matching the wildcard entry, and one on neither entry. Picture 6, for
      // example, comes from cdn6.pattern.example. Quoting varies too: double, single and, for
      // widths, none.
      switch (image % 4) {
        case 0: page += "<img src=\"pictures/p" + std::to_string(image) + "%20a.png\" alt=\"local\">"; break;
        case 1: page += "<img src=\"http://www.allowed.example/i" + std::to_string(image) + ".png\">"; break;
        case 2: page += "<img src='https://cdn" + std::to_string(image % 9) + ".pattern.example/x.png' width=40>"; break;
        default: page += "<img src=\"http://tracker.example/t.gif?u=" + std::to_string(image) + "\" width=1 height=1>";
      }
      ++image;
    }
    page += "</div>\n";
  }
  return page + "</body></html>\n";
}

}  // namespace

int main() {
  char dir[] = "/tmp/html_prep_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/page.html";
  const std::string page = MakePage();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(page.data(), 1, page.size(), f);
    std::fclose(f);
  }
  HtmlLoadOptions options{};
  options.uStructSize = sizeof options;
  std::strcpy(options.ImageHosts, "allowed.example|*.pattern.example");
  double ours = 1e9;
  // Each round starts with an empty buffer, so growing it is part of the time; freeing it comes
  // after the clock is read.
  for (int round = 0; round < 5; ++round) {
    GrowBuffer buffer;
    int changed = 0;
    int local = 0;
    const auto started = vkbench::Clock::now();
    const int status = HtmlPrep_PrepareFile(path.c_str(), &buffer, 0, &options, &changed, &local);
    ours = std::min(ours, vkbench::Seconds(started) * 1000);
    // The page always holds pictures from an unlisted host, so a run reporting no change did not
    // do the work being timed.
    if (status != 1 || !changed) {
      std::printf("preparation failed: %d\n", status);
      return 1;
    }
  }
  const std::string script = std::string(dir) + "/parse.py";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    // Also the best of five and in milliseconds, printed as one bare number for fscanf.
    std::fputs("import sys, time, lxml.html\nbest = 1e9\nfor _ in range(5):\n"
               "    t = time.perf_counter()\n    lxml.html.parse(sys.argv[1])\n"
               "    best = min(best, time.perf_counter() - t)\nprint(best * 1000)\n", f);
    std::fclose(f);
  }
  // Stays -1 when python cannot be started or prints no number, for instance because lxml is not
  // installed.
  double anchor = -1;
  if (FILE* p = popen(("/usr/bin/python3 " + script + " " + path).c_str(), "r")) {
    if (std::fscanf(p, "%lf", &anchor) != 1) anchor = -1;
    pclose(p);
  }
  std::system(("rm -rf " + std::string(dir)).c_str());
  if (anchor <= 0) {
    std::printf("lxml anchor did not run\n");
    return 1;
  }
  const double ratio = ours / anchor;
  std::printf("html_prep: %.1f ms against lxml.html.parse %.1f ms: %.2fx (goal 2x) %s\n", ours, anchor, ratio,
              ratio <= 2.0 ? "met" : "MISSED");
  return ratio <= 2.0 ? 0 : 1;
}
