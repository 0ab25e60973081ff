// Pictures to PDF: `vkdoc convert` turns a 20-page RGB scan (LZW TIFF,
// 200 dpi letter pages of text lines, a colour ramp and a disc) into a PDF,
// against img2pdf on the same file. Both sides are lossless. Goals: our
// time and our file size at most img2pdf's. Exits 1 when a goal is missed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BinaryFolder.h"

namespace {

// Draws the scan into a temporary folder, runs both converters on it and compares the best times
// and the output sizes. MakeScan seeds Random with a constant, so every run of the bench converts
// the same pixels. BestTime and FileSize report a failure as a negative number, and main checks
// both before it divides one side by the other. The sizes have to be read before the folder is
// removed, since the PDFs go with it.
constexpr int kPages = 20;
constexpr uint32_t kWidth = 1700, kHeight = 2200;  // 8.5 x 11 inches at 200 dpi
constexpr int kRuns = 3;

// A linear congruential generator on 32 bits, wrapping on overflow. Next drops the low eight bits,
// which repeat after short cycles in such a generator, and gives 0 to limit - 1; limit must be
// above zero, as it is the divisor.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed) {}
  int Next(int limit) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(limit));
  }
};

bool MakeScan(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  Random r(2026);
  std::vector<uint8_t> page(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int p = 0; p < kPages; ++p) {
    std::fill(page.begin(), page.end(), 255);
    auto put = [&](uint32_t x, uint32_t y, uint8_t red, uint8_t green, uint8_t blue) {
      uint8_t* px = &page[(static_cast<size_t>(y) * kWidth + x) * 3];
      px[0] = red, px[1] = green, px[2] = blue;
    };
    // Lines of words.
    for (uint32_t y = 150; y + 22 < 2050; y += 40)
      for (uint32_t x = 150; x < 1550;) {
        // A word is given a w of 20 to 119 and drawn with both ends included, so w = 20 fills 21
        // columns. The step after it leaves 9 to 24 white pixels. The widest word at the last
        // possible x, 1549, ends at 1668, still left of the page's last column, 1699.
        const uint32_t w = 20 + static_cast<uint32_t>(r.Next(100));
        for (uint32_t yy = y; yy <= y + 22; ++yy)
          for (uint32_t xx = x; xx <= std::min(x + w, kWidth - 1); ++xx) put(xx, yy, 20, 20, 30);
        x += w + 10 + static_cast<uint32_t>(r.Next(16));
      }
    // A colour ramp and a disc.
    for (uint32_t k = 0; k < 300; ++k)
      for (uint32_t y = 300; y <= 700; ++y)
        put(200 + k, y, static_cast<uint8_t>(255 - k / 2), static_cast<uint8_t>(100 + k / 3), static_cast<uint8_t>(50 + k / 2));
    // In the test below, x - 1300 is unsigned and wraps left of the centre, yet its square comes
    // out right modulo 2^32: x = 1100 gives 40000, just as x = 1500 does.
    for (uint32_t y = 200; y <= 600; ++y)
      for (uint32_t x = 1100; x <= 1500; ++x)
        if ((x - 1300) * (x - 1300) + (y - 400) * (y - 400) <= 200 * 200) put(x, y, 240, 200, 40);
    // The tags belong to one directory, and TIFFWriteDirectory below starts a new one, so they are
    // set again for each page before its first scanline.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64u);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
    for (uint32_t y = 0; y < kHeight; ++y)
      if (TIFFWriteScanline(t, &page[static_cast<size_t>(y) * kWidth * 3], y, 0) < 0) {
        TIFFClose(t);
        return false;
      }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return true;
}

// Best wall time of kRuns runs of the command, in seconds; negative when it fails.
double BestTime(const std::string& command) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One failed run ends the measuring, so a time is returned only when every run succeeded.
    if (status != 0) return -1;
    best = std::min(best, seconds);
  }
  return best;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

int main() {
  char folder[] = "/tmp/bench-vkdoc-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string scan = dir + "/scan.tif", ours = dir + "/vkdoc.pdf", theirs = dir + "/img2pdf.pdf";
  if (!MakeScan(scan)) {
    std::fprintf(stderr, "cannot make %s\n", scan.c_str());
    return 1;
  }
  const std::string ourCommand = BinaryFolder() + "/vkdoc convert " + scan + " -o " + ours;
  const std::string anchorCommand = "img2pdf " + scan + " -o " + theirs;
  const double ourTime = BestTime(ourCommand);
  const double anchorTime = BestTime(anchorCommand);
  const long long ourSize = FileSize(ours), anchorSize = FileSize(theirs);
  std::system(("rm -rf '" + dir + "'").c_str());
  // anchorTime and anchorSize are divisors below, so zero is refused along with the failures.
  // FileSize gives -1 for a missing PDF and 0 for an empty one; either ends here.
  if (ourTime < 0 || anchorTime <= 0 || ourSize <= 0 || anchorSize <= 0) {
    std::fprintf(stderr, "a conversion failed (is img2pdf installed?)\n");
    return 1;
  }
  const double timeRatio = ourTime / anchorTime, sizeRatio = static_cast<double>(ourSize) / anchorSize;
  std::printf("pictures to PDF: %d pages of %ux%u RGB, LZW TIFF, lossless on both sides\n", kPages, kWidth, kHeight);
  std::printf("anchor: img2pdf (call: %s)\n", anchorCommand.c_str());
  std::printf("ours:   vkdoc   (call: %s)\n", ourCommand.c_str());
  std::printf("time:  ours %.3f s, img2pdf %.3f s, ratio %.3f (goal <= 1.0)\n", ourTime, anchorTime, timeRatio);
  std::printf("size:  ours %lld bytes, img2pdf %lld bytes, ratio %.4f (goal <= 1.0)\n", ourSize, anchorSize,
              sizeRatio);
  const bool met = timeRatio <= 1.0 && sizeRatio <= 1.0;
  std::printf("%s\n", met ? "goals met" : "goal missed");
  return met ? 0 : 1;
}
