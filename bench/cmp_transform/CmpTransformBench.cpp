// Rotating a 24-megapixel 4:2:0 cjpeg -quality 90 file by 90 degrees
// through fltTransform, against `jpegtran -perfect -rotate 90` on the same
// file, side by side in one run: ours may take at most 1.5 times as long
// (best of three each). Exits non-zero on a miss or a failed transform.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "CmpBenchPhoto.h"
#include "CMP/CmpTransform.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 3;
constexpr double kGoal = 1.5;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool MakeFixture(const std::string& jpg) {
  return vkbench::MakePhotoJpeg(jpg, kWidth, kHeight);
}

double Anchor(const std::string& jpg, const std::string& out) {
  double start = Seconds();
  std::string cmd = "jpegtran -perfect -rotate 90 -outfile '" + out + "' '" + jpg + "'";
  if (system(cmd.c_str()) != 0)
    return -1;
  return Seconds() - start;
}

double Ours(const std::string& jpg, const std::string& out) {
  double start = Seconds();
  CmpTransformRecord r{sizeof(CmpTransformRecord), jpg.c_str(), out.c_str(), 0x04, 0};
  int status = fltTransform(&r);
  return status == 1 ? Seconds() - start : -1;
}

}  // namespace

int main() {
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string base = dir + "/vk_cmp_transform_bench_" + std::to_string(getpid());
  std::string jpg = base + ".jpg", theirs = base + "_jt.jpg", ours = base + "_ours.jpg";
  if (!MakeFixture(jpg)) {
    fprintf(stderr, "cjpeg could not make the fixture\n");
    return 2;
  }
  double anchor = 1e9, own = 1e9;
  int rc = 0;
  for (int run = 0; run < kRuns; run++) {
    double a = Anchor(jpg, theirs), o = Ours(jpg, ours);
    if (a < 0 || o < 0) {
      fprintf(stderr, "transform failed\n");
      rc = 1;
      break;
    }
    anchor = std::min(anchor, a);
    own = std::min(own, o);
  }
  unlink(jpg.c_str());
  unlink(theirs.c_str());
  unlink(ours.c_str());
  if (rc != 0)
    return rc;
  double ratio = own / anchor;
  printf("cmp_transform: %dx%d 4:2:0 rotate 90; jpegtran %.3f s, fltTransform %.3f s, ratio %.2f (goal %.2f)\n",
         kWidth, kHeight, anchor, own, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
