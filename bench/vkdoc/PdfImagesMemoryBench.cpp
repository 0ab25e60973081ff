// Image-heavy PDF pages to pictures: peak memory of `vkdoc convert` of a
// 20-page PDF whose pages each hold their own photo and share a logo
// (make_image_pdf.py), side by side with mutool on the same file in one run:
// to PNG and to BMP (mutool: PNM) at 96 and 300 dpi. Goal: vkdoc's peak
// resident memory at most 1.2x mutool's for each; times are shown beside.
// Exits 1 when a goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchChild.h"
#include "BinaryFolder.h"

namespace pdf_images_bench {

constexpr int kPages = 20;
constexpr int kRounds = 2;
constexpr double kGoal = 1.2;

// The lower peak and the best time of kRounds runs.
vkbench::BestRun Measure(const std::string& out, const std::string& command) {
  return vkbench::BestOfRuns(out, command, kRounds);
}

}  // namespace pdf_images_bench

int main() {
  namespace pib = pdf_images_bench;
  char folder[] = "/tmp/bench-vkdoc-pdf-images-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder, out = dir + "/out", pdf = dir + "/images.pdf";
  const std::string vkdoc = BinaryFolder() + "/vkdoc";
  if (std::system(("/usr/bin/python3 '" VK_IMAGE_PDF_SCRIPT "' " + std::to_string(pib::kPages) + " '" + pdf + "'").c_str()) !=
      0) {
    std::fprintf(stderr, "cannot make %s (python3-reportlab, python3-pil, python3-numpy)\n", pdf.c_str());
    return 1;
  }
  bool met = true, failed = false;
  for (const int dpi : {96, 300}) {
    const std::string r = " -r " + std::to_string(dpi) + " ";
    struct Case {
      const char* name;
      std::string ours, theirs;
    } cases[] = {
        {"PNG", vkdoc + " convert '" + pdf + "' --dpi " + std::to_string(dpi) + " -o '" + out + "/p.png'",
         "mutool draw -q" + r + "-o '" + out + "/p%d.png' '" + pdf + "' 2>/dev/null"},
        {"BMP", vkdoc + " convert '" + pdf + "' --dpi " + std::to_string(dpi) + " -o '" + out + "/p.bmp'",
         "mutool draw -q" + r + "-c rgb -o '" + out + "/p%d.pnm' '" + pdf + "' 2>/dev/null"},
    };
    for (const Case& c : cases) {
      const vkbench::BestRun ours = pib::Measure(out, c.ours), theirs = pib::Measure(out, c.theirs);
      if (!ours.ok || !theirs.ok || theirs.peakKb <= 0) {
        std::fprintf(stderr, "a conversion to %s at %d dpi failed (is mutool installed?)\n", c.name, dpi);
        failed = true;
        continue;
      }
      const double ratio = static_cast<double>(ours.peakKb) / theirs.peakKb;
      std::printf("%d image pages at %d dpi to %s: peak vkdoc %.1f MiB, mutool %.1f MiB, ratio %.3f (goal <= %.1f); "
                  "time vkdoc %.2f s, mutool %.2f s\n",
                  pib::kPages, dpi, c.name, ours.peakKb / 1024.0, theirs.peakKb / 1024.0, ratio, pib::kGoal,
                  ours.seconds, theirs.seconds);
      met = met && ratio <= pib::kGoal;
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  if (failed) return 1;
  std::printf("%s\n", met ? "goals met" : "goal missed");
  return met ? 0 : 1;
}
