// Decoding 24-megapixel 4:2:0 cjpeg -quality 90 files (baseline and
// progressive) into 24-bit rows through fltLoadCMP, against
// `djpeg -dct int -nosmooth -outfile /dev/null` on the same file, side by
// side in one run (best of three each). Exits non-zero on a miss or a
// failed load.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "CmpBenchPhoto.h"
#include "CMP/CmpFilter.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 3;

struct Case {
  const char* name;
  const char* options;
  double goal;
};
const Case kCases[] = {
    {"baseline", "-quality 90 -sample 2x2", 1.3},
    {"progressive", "-quality 90 -sample 2x2 -progressive", 1.3},
};

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}


double Anchor(const std::string& jpg) {
  double start = Seconds();
  std::string cmd = "djpeg -dct int -nosmooth -outfile /dev/null '" + jpg + "'";
  if (system(cmd.c_str()) != 0)
    return -1;
  return Seconds() - start;
}

struct Page {
  std::vector<uint8_t> pixels;
  size_t rowBytes = 0;
};

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  Page* page = static_cast<Page*>(user);
  memcpy(&page->pixels[static_cast<size_t>(row) * page->rowBytes], rows, page->rowBytes * count);
  return 1;
}

double Ours(const std::string& jpg, Page* page) {
  double start = Seconds();
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), kWidth, kHeight, 24);
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  FilterLoadRecord record;
  memset(&record, 0, sizeof(record));
  record.FileName = jpg.c_str();
  record.Bitmap = &bitmap;
  record.Callback = TakeRows;
  record.UserData = page;
  record.FileInfo = &info;
  record.LoadStatus = 1;
  int status = fltLoadCMP(&record);
  V_FreeBitmap(&bitmap);
  return status == 1 ? Seconds() - start : -1;
}

// One case: its file, best of kRuns each side; false on a failed load.
bool RunCase(const Case& k, const std::string& jpg, Page* page, double* ratio) {
  // Gradients with texture, so the entropy-coded data are photo-like in size.
  if (!vkbench::MakePhotoJpeg(jpg, kWidth, kHeight, k.options)) {
    fprintf(stderr, "cjpeg could not make the fixture\n");
    return false;
  }
  double anchor = 1e9, ours = 1e9;
  for (int run = 0; run < kRuns; run++) {
    double a = Anchor(jpg), o = Ours(jpg, page);
    if (a < 0 || o < 0) {
      fprintf(stderr, "decode failed\n");
      unlink(jpg.c_str());
      return false;
    }
    anchor = std::min(anchor, a);
    ours = std::min(ours, o);
  }
  unlink(jpg.c_str());
  // A digest of the pixels, so a change of speed can be shown to keep them.
  uint64_t digest = 1469598103934665603ull;
  for (uint8_t b : page->pixels)
    digest = (digest ^ b) * 1099511628211ull;
  *ratio = ours / anchor;
  printf("cmp_decode: %s pixel digest %016llx\n", k.name, static_cast<unsigned long long>(digest));
  printf("cmp_decode: %s %dx%d 4:2:0; djpeg %.3f s, fltLoadCMP %.3f s, ratio %.2f (goal %.2f)\n", k.name, kWidth,
         kHeight, anchor, ours, *ratio, k.goal);
  return true;
}

}  // namespace

int main() {
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string jpg = dir + "/vk_cmp_decode_bench_" + std::to_string(getpid()) + ".jpg";
  Page page;
  page.rowBytes = static_cast<size_t>(kWidth) * 3;
  page.pixels.resize(page.rowBytes * kHeight);
  bool met = true;
  for (const Case& k : kCases) {
    double ratio = 0;
    if (!RunCase(k, jpg, &page, &ratio))
      return 1;
    met = met && ratio <= k.goal;
  }
  return met ? 0 : 1;
}
