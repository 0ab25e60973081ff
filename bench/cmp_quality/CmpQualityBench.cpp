// Rate and distortion of 4:4:4 JPEG saves with optimised tables (fltSaveCMP,
// format 10, option 0x10) against `cjpeg -dct int -sample 1x1 -optimize`,
// both judged by `djpeg -dct int`: for each cjpeg quality, our PSNR at
// cjpeg's file size (interpolated between our quality factors, in log size)
// minus cjpeg's PSNR. A photo-like picture and a sharp synthetic pattern.
// Exits non-zero when a save or a tool fails; the figures are printed.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CmpBenchPhoto.h"
#include "CMP/CmpSave.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

constexpr int kWidth = 1536, kHeight = 1024;

struct Point {
  double bytes, psnr;
};

// Text-like strokes, one-pixel lines and a checkerboard on flat ground.
void SharpRow(int width, int y, uint8_t* rgb) {
  for (int x = 0; x < width; x++) {
    int v = 235;
    if ((y / 16) % 4 == 1 && (x % 12) < 2)
      v = 20;
    if (x % 97 == y % 97 || (x + y) % 131 == 0)
      v = 30;
    if (x > width * 2 / 3 && ((x ^ y) & 1))
      v = 60;
    rgb[3 * x] = static_cast<uint8_t>(v);
    rgb[3 * x + 1] = static_cast<uint8_t>(x > width / 3 && x < width / 2 ? 255 - v : v);
    rgb[3 * x + 2] = static_cast<uint8_t>((y / 64) % 2 ? v : v / 2);
  }
}

bool ReadPpm(const std::string& path, std::vector<uint8_t>* rgb) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  f >> magic >> w >> h >> maxval;
  f.get();
  if (magic != "P6" || w != kWidth || h != kHeight || maxval != 255)
    return false;
  rgb->resize(static_cast<size_t>(w) * h * 3);
  f.read(reinterpret_cast<char*>(rgb->data()), static_cast<std::streamsize>(rgb->size()));
  return static_cast<bool>(f);
}

// djpeg's decode of jpg against the source: the file's size and PSNR.
bool Judge(const std::string& jpg, const std::vector<uint8_t>& source, Point* p) {
  const std::string out = jpg + ".ppm";
  std::vector<uint8_t> rgb;
  if (system(("djpeg -dct int -outfile '" + out + "' '" + jpg + "'").c_str()) != 0 || !ReadPpm(out, &rgb))
    return false;
  unlink(out.c_str());
  double squared = 0;
  for (size_t i = 0; i < rgb.size(); i++)
    squared += (static_cast<double>(rgb[i]) - source[i]) * (static_cast<double>(rgb[i]) - source[i]);
  std::ifstream f(jpg, std::ios::binary | std::ios::ate);
  p->bytes = static_cast<double>(f.tellg());
  p->psnr = 10 * log10(255.0 * 255.0 / (squared / static_cast<double>(rgb.size())));
  return true;
}

// Our PSNR at a file size, between the two ladder points around it.
double PsnrAt(const std::vector<Point>& ours, double bytes) {
  for (size_t i = 0; i + 1 < ours.size(); i++) {
    const Point& a = ours[i];
    const Point& b = ours[i + 1];
    if ((bytes - a.bytes) * (bytes - b.bytes) <= 0) {
      const double t = (log(bytes) - log(a.bytes)) / (log(b.bytes) - log(a.bytes));
      return a.psnr + t * (b.psnr - a.psnr);
    }
  }
  return NAN;
}

int Measure(const char* name, bool sharp, const std::string& base) {
  const std::string ppm = base + ".ppm";
  const int stride = (kWidth * 3 + 3) & ~3;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * kHeight), source;
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; y++) {
    if (sharp)
      SharpRow(kWidth, y, row.data());
    else
      vkbench::PhotoRow(kWidth, kHeight, y, &seed, row.data());
    f.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    source.insert(source.end(), row.begin(), row.end());
    for (int x = 0; x < kWidth; x++)
      for (int c = 0; c < 3; c++)
        pixels[static_cast<size_t>(y) * stride + 3 * x + c] = row[3 * x + 2 - c];
  }
  f.close();
  BITMAPHANDLE bitmap = vkbench::BgrBitmap(pixels, stride, kWidth, kHeight);
  FilterSaveOptions options;
  memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  options.ExtraFlags = 0x10;
  const std::string jpg = base + ".jpg";
  std::vector<Point> ours;
  // Quality factor f scales the tables as cjpeg's quality 100 - f (f <= 50).
  std::vector<int> factors;
  for (int f = 2; f <= 20; f++)
    factors.push_back(f);
  for (int f : {22, 25, 30, 35, 40, 45, 50, 55, 60})
    factors.push_back(f);
  for (int factor : factors) {
    FilterSaveRecord record;
    memset(&record, 0, sizeof record);
    record.FileName = jpg.c_str();
    record.Bitmap = &bitmap;
    record.Format = 10;
    record.Quality = factor;
    record.Options = &options;
    Point p;
    if (fltSaveCMP(&record) != VK_SUCCESS || !Judge(jpg, source, &p))
      return 1;
    ours.push_back(p);
  }
  for (int quality : {50, 75, 90, 95}) {
    const std::string cmd = "cjpeg -dct int -sample 1x1 -optimize -quality " + std::to_string(quality) +
                            " -outfile '" + jpg + "' '" + ppm + "'";
    Point theirs;
    if (system(cmd.c_str()) != 0 || !Judge(jpg, source, &theirs))
      return 1;
    // Ours with the same tables (factor 100 - quality), and at cjpeg's size.
    size_t at = 0;
    while (factors[at] != 100 - quality)
      at++;
    const Point& same = ours[at];
    printf("cmp_quality: %s, cjpeg -quality %d: %.0f bytes %.2f dB; ours, same tables: %.0f bytes %.2f dB; at cjpeg's "
           "size %.2f dB (%+.2f dB)\n",
           name, quality, theirs.bytes, theirs.psnr, same.bytes, same.psnr, PsnrAt(ours, theirs.bytes),
           PsnrAt(ours, theirs.bytes) - theirs.psnr);
  }
  unlink(ppm.c_str());
  unlink(jpg.c_str());
  return 0;
}

}  // namespace

int main() {
  const std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  const std::string base = dir + "/vk_cmp_quality_bench_" + std::to_string(getpid());
  if (Measure("photo", false, base) != 0 || Measure("sharp pattern", true, base) != 0) {
    fprintf(stderr, "cmp_quality: a save or a tool failed\n");
    return 1;
  }
  return 0;
}
