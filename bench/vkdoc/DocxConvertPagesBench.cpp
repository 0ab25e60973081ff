// Every page of a long python-docx document to PNG at 96 dpi: `vkdoc convert`
// beside LibreOffice's `--convert-to pdf` followed by `pdftoppm -png -r 96`
// of that PDF, in one run. Goals: ours at most 0.15 of theirs for 500 pages,
// and our time per page flat from 100 to 500 pages (within 1.2x). The same
// conversion to BMP beside pdftoppm's PPM is printed beside, without a goal.
// Exits 1 when a goal is missed. VK_BENCH_VKDOC runs another build's vkdoc.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../OfficePdfAnchor.h"
#include "BenchTiming.h"
#include "BinaryFolder.h"

namespace docx_convert_pages_bench {

constexpr double kRatioGoal = 0.15;
constexpr double kFlatGoal = 1.2;

// A document of about `pages` Letter pages of Liberation Serif paragraphs.
bool MakeDocument(const std::string& path, int pages) {
  const std::string make =
      "/usr/bin/python3 -c \"import docx, random\n"
      "from docx.shared import Pt\n"
      "d = docx.Document(); s = d.styles['Normal']; s.font.name = 'Liberation Serif'; s.font.size = Pt(12)\n"
      "w = 'the quick brown fox jumps over a lazy dog while seven wizards box and judge liquor jars'.split()\n"
      "r = random.Random(3)\n"
      "for i in range(" + std::to_string(pages * 8 + 20) + "): d.add_paragraph(' '.join(r.choice(w) for _ in range(60)))\n"
      "d.save('" + path + "')\"";
  return vkbench::RunShell(make) == 0;
}

// Seconds of one shell command in a fresh output folder; negative when it fails.
double Timed(const std::string& folder, const std::string& command) {
  vkbench::RunShell("rm -rf " + folder + " && mkdir -p " + folder);
  const auto started = vkbench::Clock::now();
  const int rc = vkbench::RunShell(command);
  const double seconds = vkbench::Seconds(started);
  return rc == 0 ? seconds : -1;
}

int CountFiles(const std::string& folder) {
  std::FILE* list = popen(("ls " + folder + " | wc -l").c_str(), "r");
  int count = 0;
  if (list) {
    if (std::fscanf(list, "%d", &count) != 1) count = 0;
    pclose(list);
  }
  return count;
}

// The best of two conversions of path with our tool into folder/p.<extension>.
double Ours(const std::string& vkdoc, const std::string& path, const std::string& folder,
            const std::string& extension, int* pages) {
  double best = -1;
  for (int round = 0; round < 2; ++round) {
    const double t = Timed(folder, vkdoc + " convert " + path + " -o " + folder + "/p." + extension +
                                       " --dpi 96 >/dev/null 2>&1");
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  *pages = CountFiles(folder);
  return best;
}

}  // namespace docx_convert_pages_bench

int main() {
  using namespace docx_convert_pages_bench;
  char pattern[] = "/tmp/bench_docx_convert_pages_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const char* other = std::getenv("VK_BENCH_VKDOC");
  const std::string vkdoc = other ? other : BinaryFolder() + "/vkdoc";
  const std::string small = dir + "/p100.docx", large = dir + "/p500.docx";
  if (!MakeDocument(small, 100) || !MakeDocument(large, 500)) {
    std::fprintf(stderr, "python3-docx cannot write the packages\n");
    vkbench::RunShell("rm -rf " + dir);
    return 1;
  }
  // LibreOffice: the PDF (its profile made by an untimed first call), then the pages.
  const std::string soffice = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to pdf --outdir " + dir + "/pdf " + large +
                              " >/dev/null 2>&1";
  vkbench::RunShell(soffice);
  const double pdf = vkbench::Best(2, [&] { vkbench::RunShell(soffice); });
  const std::string pdfPath = dir + "/pdf/p500.pdf";
  const double png = Timed(dir + "/theirs", "pdftoppm -png -r 96 " + pdfPath + " " + dir + "/theirs/p");
  const int theirPages = CountFiles(dir + "/theirs");
  const double ppm = Timed(dir + "/theirs", "pdftoppm -r 96 " + pdfPath + " " + dir + "/theirs/p");
  int pages500 = 0, pages100 = 0, bmpPages = 0;
  const double ours500 = Ours(vkdoc, large, dir + "/ours", "png", &pages500);
  const double ours100 = Ours(vkdoc, small, dir + "/ours", "png", &pages100);
  const double bmp500 = Ours(vkdoc, large, dir + "/ours", "bmp", &bmpPages);
  vkbench::RunShell("rm -rf " + dir);
  if (png < 0 || ppm < 0 || theirPages < 400) {
    std::fprintf(stderr, "docx_convert_pages: LibreOffice or pdftoppm failed (%d pages)\n", theirPages);
    return 1;
  }
  if (ours500 < 0 || ours100 < 0 || bmp500 < 0 || pages500 < 400 || pages100 < 80) {
    std::fprintf(stderr, "docx_convert_pages: vkdoc convert failed (%d and %d pages)\n", pages500, pages100);
    return 1;
  }
  const double theirs = pdf + png;
  const double ratio = ours500 / theirs;
  const double perPage500 = ours500 / pages500, perPage100 = ours100 / pages100;
  const double flat = perPage500 / perPage100;
  std::printf("docx_convert_pages: %d pages to PNG at 96 dpi, ours %.2f s, LibreOffice PDF %.2f s + pdftoppm %.2f s,"
              " ratio %.3f (goal %.2f)\n",
              pages500, ours500, pdf, png, ratio, kRatioGoal);
  std::printf("docx_convert_pages: per page %.2f ms at %d pages, %.2f ms at %d pages, %.2fx (goal within %.1fx)\n",
              perPage100 * 1000, pages100, perPage500 * 1000, pages500, flat, kFlatGoal);
  std::printf("docx_convert_pages: to BMP %.2f s beside PDF + pdftoppm PPM %.2f s, ratio %.3f (no goal)\n", bmp500,
              pdf + ppm, bmp500 / (pdf + ppm));
  return ratio <= kRatioGoal && flat <= kFlatGoal && flat >= 1 / kFlatGoal ? 0 : 1;
}
