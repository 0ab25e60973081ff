// Setting a 1 KB comment on a 20 MB JPEG through fltSetCommentCMP, against
// `wrjpgcom -comment` on the same file (which copies the whole file too),
// side by side in one run: ours may take at most 1.2 times as long (best of
// five each). Exits non-zero on a miss or a failed edit.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "Meta/CmpMetaRecords.h"

namespace {

constexpr int kWidth = 2560, kHeight = 1920, kRuns = 5;
constexpr double kGoal = 1.2;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Noise at quality 100: about 20 MB of entropy-coded data.
bool MakeFixture(const std::string& jpg) {
  std::string ppm = jpg + ".ppm";
  {
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    std::vector<uint8_t> row(kWidth * 3);
    uint32_t seed = 777;
    for (int y = 0; y < kHeight; y++) {
      for (uint8_t& v : row) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(seed >> 23);
      }
      f.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
  }
  std::string cmd = "cjpeg -quality 100 -sample 1x1 -outfile '" + jpg + "' '" + ppm + "'";
  int rc = system(cmd.c_str());
  unlink(ppm.c_str());
  return rc == 0;
}

bool Copy(const std::string& from, const std::string& to) {
  return system(("cp '" + from + "' '" + to + "'").c_str()) == 0;
}

}  // namespace

int main() {
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string base = dir + "/vk_cmp_meta_bench_" + std::to_string(getpid());
  std::string jpg = base + ".jpg", theirs = base + "_wrjpgcom.jpg", ours = base + "_ours.jpg";
  if (!MakeFixture(jpg)) {
    fprintf(stderr, "cjpeg could not make the fixture\n");
    return 2;
  }
  std::string text(1024, 'c');
  double anchor = 1e9, best = 1e9;
  bool ok = true;
  for (int run = 0; run < kRuns && ok; run++) {
    double start = Seconds();
    ok = system(("wrjpgcom -comment '" + text + "' '" + jpg + "' > '" + theirs + "'").c_str()) == 0;
    anchor = std::min(anchor, Seconds() - start);
    ok = ok && Copy(jpg, ours);
    CmpCommentEntry comments[CMP_COMMENT_COUNT] = {};
    comments[CMP_COMMENT_JPEG] = {text.c_str(), static_cast<uint32_t>(text.size())};
    CmpSetCommentRecord r = {ours.c_str(), nullptr, comments, nullptr, nullptr, nullptr, nullptr};
    start = Seconds();
    ok = ok && fltSetCommentCMP(&r) == 1;
    best = std::min(best, Seconds() - start);
  }
  long size = 0;
  if (FILE* f = fopen(jpg.c_str(), "rb")) {
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fclose(f);
  }
  unlink(jpg.c_str()), unlink(theirs.c_str()), unlink(ours.c_str());
  if (!ok) {
    fprintf(stderr, "edit failed\n");
    return 1;
  }
  double ratio = best / anchor;
  printf("cmp_metadata: 1 KB comment on %.1f MB; wrjpgcom %.3f s, fltSetCommentCMP %.3f s, ratio %.2f (goal %.2f)\n",
         size / 1e6, anchor, best, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
