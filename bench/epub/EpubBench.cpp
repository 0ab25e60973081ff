// Unpacking a 5,000-entry EPUB book into its folder against `unzip -q` of
// the same book, side by side, each the best of five runs (goal: at most
// 2x). The anchor runs as a whole process, start-up included. The fltInfo
// goal against direct converter runs waits for the converter library, which
// this machine does not have.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "EpubBook.h"
#include "vkkrn.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

bool Goal(const char* what, double ratio, double goal) {
  std::printf("%s: %.2f (goal at most %.2f) %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
  return ratio <= goal;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/vk_bench_epub_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string book = dir + "/many.epub";
  const std::string make =
      "/usr/bin/python3 -c \"import zipfile\nz = zipfile.ZipFile('" + book +
      "', 'w')\nz.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')\n"
      "for i in range(5000):\n    z.writestr('OEBPS/d%d/e%d.xhtml' % (i % 50, i), ('<p>entry %d</p>' % i) * 40, "
      "compress_type=zipfile.ZIP_DEFLATED)\nz.close()\"";
  if (std::system(make.c_str()) != 0) return 1;
  double ours = 1e30, theirs = 1e30;
  for (int run = 0; run < 5; ++run) {
    EpubPackage package;
    package.storageMode = 1;
    auto a = Clock::now();
    const int st = EpubZip_Unpack(book.c_str(), &package);
    const double ms = Ms(a, Clock::now());
    if (st != 1) {
      std::printf("unpacking failed: %d\n", st);
      return 1;
    }
    Epub_RemoveFolder(package.bookFolder.c_str());
    Epub_FreePackage(&package);
    if (ms < ours) ours = ms;
    const std::string out = dir + "/unzipped";
    a = Clock::now();
    if (std::system(("/usr/bin/unzip -q -o '" + book + "' -d '" + out + "'").c_str()) != 0) return 1;
    const double anchor = Ms(a, Clock::now());
    if (anchor < theirs) theirs = anchor;
    if (std::system(("rm -rf '" + out + "'").c_str()) != 0) return 1;
  }
  std::printf("5,000-entry book: ours %.1f ms; anchor: unzip -q %.1f ms\n", ours, theirs);
  const bool ok = Goal("unpack time", ours / theirs, 2.0);
  std::printf("fltInfo of 50 chapters against 50 converter runs: skipped (no converter library here)\n");
  std::system(("rm -rf '" + dir + "'").c_str());
  return ok ? 0 : 1;
}
