// A 48-megapixel colour JPEG (8000 x 6000, 4:2:0, cjpeg) to BMP and PNG:
// `vkdoc convert` side by side with the converters users know on the same
// file, pinned to one core: `djpeg -bmp` for BMP (which holds the picture to
// write it bottom-up) and Pillow's open-and-save for PNG. Goals: vkdoc's
// peak resident memory at most 0.25x theirs and its time at most 1.0x
// (lower peak and best time of three); the progressive file's figures are
// shown beside, without a goal (its coefficients are held). Exits 1 when a
// goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchChild.h"
#include "BinaryFolder.h"

namespace jpeg_pictures_bench {

constexpr int kRounds = 3;
constexpr double kMemoryGoal = 0.25, kTimeGoal = 1.0;

// Pinned to one core, both sides alike.
vkbench::BestRun Measure(const std::string& out, const std::string& command) {
  return vkbench::BestOfRuns(out, "taskset -c 1 " + command, kRounds);
}

// Gradients under noise, so that the file is a photo's size (about 13 MB).
bool MakeJpeg(const std::string& dir, const std::string& jpg, const char* args) {
  const std::string ppm = dir + "/picture.ppm";
  const std::string script = "from PIL import Image\n"
                             "w, h = 8000, 6000\n"
                             "r = Image.linear_gradient('L').resize((w, h))\n"
                             "g = Image.radial_gradient('L').resize((w, h))\n"
                             "b = Image.effect_noise((w, h), 40)\n"
                             "Image.merge('RGB', (r, g, b)).save('" + ppm + "')\n";
  if (std::system(("test -f '" + ppm + "' || /usr/bin/python3 -c \"" + script + "\"").c_str()) != 0) return false;
  return std::system(("cjpeg -quality 90 -sample 2x2 " + std::string(args) + " -outfile '" + jpg + "' '" + ppm + "'")
                         .c_str()) == 0;
}

}  // namespace jpeg_pictures_bench

int main() {
  namespace jpb = jpeg_pictures_bench;
  char folder[] = "/tmp/bench-vkdoc-jpeg-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder, out = dir + "/out";
  const std::string vkdoc = BinaryFolder() + "/vkdoc";
  bool met = true, failed = false;
  for (const bool progressive : {false, true}) {
    const std::string jpg = dir + (progressive ? "/progressive.jpg" : "/baseline.jpg");
    if (!jpb::MakeJpeg(dir, jpg, progressive ? "-progressive" : "")) {
      std::fprintf(stderr, "cannot make %s (cjpeg, python3-pil)\n", jpg.c_str());
      failed = true;
      break;
    }
    struct Case {
      const char* name;
      const char* anchor;
      std::string ours, theirs;
    } cases[] = {
        {"BMP", "djpeg -bmp", vkdoc + " convert '" + jpg + "' -o '" + out + "/p.bmp'",
         "djpeg -bmp -outfile '" + out + "/p.bmp' '" + jpg + "'"},
        {"PNG", "Pillow", vkdoc + " convert '" + jpg + "' -o '" + out + "/p.png'",
         "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + jpg + "').save('" + out + "/p.png')\""},
    };
    for (const Case& c : cases) {
      const vkbench::BestRun ours = jpb::Measure(out, c.ours), theirs = jpb::Measure(out, c.theirs);
      if (!ours.ok || !theirs.ok || theirs.peakKb <= 0) {
        std::fprintf(stderr, "a conversion to %s failed\n", c.name);
        failed = true;
        continue;
      }
      const double memory = static_cast<double>(ours.peakKb) / theirs.peakKb, time = ours.seconds / theirs.seconds;
      std::printf("8000x6000 %s JPEG to %s: peak vkdoc %.1f MiB, %s %.1f MiB, ratio %.3f; time vkdoc %.2f s, "
                  "%s %.2f s, ratio %.3f%s\n",
                  progressive ? "progressive" : "baseline", c.name, ours.peakKb / 1024.0, c.anchor,
                  theirs.peakKb / 1024.0, memory, ours.seconds, c.anchor, theirs.seconds, time,
                  progressive ? " (no goal)" : " (goals <= 0.25, <= 1.0)");
      if (!progressive) met = met && memory <= jpb::kMemoryGoal && time <= jpb::kTimeGoal;
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  if (failed) return 1;
  std::printf("%s\n", met ? "goals met" : "goal missed");
  return met ? 0 : 1;
}
