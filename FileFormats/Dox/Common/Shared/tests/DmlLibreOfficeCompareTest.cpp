// Our drawing of every preset (and of a set mirrored, rotated and with other
// adjust values) against LibreOffice's rendering of the same shapes in a
// presentation made by scripts/fixtures/make_preset_pptx.py.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DmlPresetDefinitions.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"

namespace {

constexpr int kDpi = 96;
constexpr int kPage = 4 * kDpi;  // the slides are 4 inches square

bool HaveTool(const char* path) { return access(path, X_OK) == 0; }

int Shell(const std::string& command) { return std::system(command.c_str()); }

struct Case {
  std::string preset;
  double box[4];  // EMU
  int flipH, flipV;
  float rotation;
  int32_t adjusts[8];
};

std::vector<Case> ReadCases(const std::string& path) {
  std::vector<Case> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Case c;
    fields >> c.preset >> c.box[0] >> c.box[1] >> c.box[2] >> c.box[3] >> c.flipH >> c.flipV >>
        c.rotation;
    for (int32_t& a : c.adjusts) fields >> a;
    if (fields) cases.push_back(c);
  }
  return cases;
}

// Ink mask of a binary PGM page (pixels darker than the middle).
bool ReadPgmMask(const std::string& path, std::vector<uint8_t>* mask, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> *w >> *h >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || *w <= 0 || *h <= 0) return false;
  std::vector<uint8_t> pixels(size_t(*w) * *h);
  in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  if (!in) return false;
  mask->resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) (*mask)[i] = pixels[i] < 128;
  return true;
}

std::vector<uint8_t> DrawOurs(const Case& c) {
  BITMAPHANDLE h{};
  std::vector<uint8_t> bytes(size_t(kPage) * kPage * 3, 255);
  h.uStructSize = VK_BITMAPHANDLE_SIZE;
  h.Width = h.Height = kPage;
  h.BitsPerPixel = 24;
  h.BytesPerLine = kPage * 3;
  h.Data = bytes.data();
  h.DataSize = int64_t(bytes.size());
  h.ViewPerspective = VK_VIEW_TOPLEFT;
  h.Order = VK_ORDER_BGR;
  h.Flags = VK_BMF_ALLOCATED;
  h.XResolution = h.YResolution = kDpi;
  vkdrw::Engine* engine = nullptr;
  EXPECT_EQ(V_Drw_FromBitmap(1, &engine, &h), 1);
  engine->SetSmoothingMode(vkdrw::SmoothingOn);
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, 0xFF000000, 0, 0, &brush);
  const double s = double(kDpi) / 914400;
  EXPECT_EQ(DmlShape_DrawPreset(c.preset.c_str(), engine, brush, nullptr, c.adjusts, c.flipH,
                                c.rotation, c.box[0] * s, c.box[1] * s, c.box[2] * s,
                                c.box[3] * s, c.flipV),
            1);
  DrawObjs_DisposeIfSet(engine, brush);
  V_Drw_Destroy(engine);
  std::vector<uint8_t> mask(size_t(kPage) * kPage);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = bytes[i * 3] < 128;
  return mask;
}

TEST(DmlLibreOfficeCompare, EveryPresetCoversWhatLibreOfficeCovers) {
  const char* python = std::getenv("VK_PYTHON");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  ASSERT_NE(python, nullptr);
  ASSERT_NE(scripts, nullptr);
  if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  char dirTemplate[] = "/tmp/vk_dml_lo_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  {
    std::ofstream out(dir + "/definitions.xml", std::ios::binary);
    out.write(kDmlPresetDefinitionsText, kDmlPresetDefinitionsSize);
  }
  ASSERT_EQ(Shell(std::string(python) + " " + scripts + "/make_preset_pptx.py " + dir +
                  "/definitions.xml " + dir + "/presets.pptx " + dir + "/cases.tsv"),
            0);
  ASSERT_EQ(Shell("cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" + dir +
                  "/profile --headless --convert-to pdf --outdir " + dir + " presets.pptx"
                  " >/dev/null 2>&1"),
            0);
  ASSERT_EQ(Shell("pdftoppm -gray -r " + std::to_string(kDpi) + " " + dir + "/presets.pdf " + dir +
                  "/page"),
            0);
  const std::vector<Case> cases = ReadCases(dir + "/cases.tsv");
  ASSERT_GT(cases.size(), 187u);

  double worst = 1, sum = 0;
  int compared = 0, empty = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    char name[64];
    std::snprintf(name, sizeof name, "/page-%03zu.pgm", i + 1);
    std::vector<uint8_t> theirs;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPgmMask(dir + name, &theirs, &w, &h)) << name;
    ASSERT_EQ(w, kPage);
    ASSERT_EQ(h, kPage);
    const std::vector<uint8_t> ours = DrawOurs(c);
    size_t both = 0, either = 0;
    for (size_t k = 0; k < ours.size(); ++k) {
      both += ours[k] && theirs[k];
      either += ours[k] || theirs[k];
    }
    if (either == 0) {
      ++empty;  // outline-only shapes: nothing filled on either side
      continue;
    }
    const double iou = double(both) / double(either);
    ++compared;
    sum += iou;
    worst = std::min(worst, iou);
    if (iou < 0.97 && !(c.preset == "funnel" && iou >= 0.95)) {
      // Kept beside LibreOffice's page for a look.
      std::snprintf(name, sizeof name, "/ours-%03zu.pgm", i + 1);
      std::ofstream out(dir + name, std::ios::binary);
      out << "P5\n" << kPage << " " << kPage << "\n255\n";
      for (uint8_t v : ours) out.put(char(v ? 0 : 255));
    }
    // LibreOffice 7.4 draws the funnel's rim lopsided (a notch on the right,
    // the left side leaving the rim's edge); ours is symmetric.
    const double least = c.preset == "funnel" ? 0.95 : 0.97;
    EXPECT_GE(iou, least) << c.preset << " flipH " << c.flipH << " flipV " << c.flipV
                         << " rotation " << c.rotation << " adj1 " << c.adjusts[0];
  }
  std::printf("compared %d shapes (%d outline-only), filled-mask IoU worst %.4f mean %.4f\n",
              compared, empty, worst, compared ? sum / compared : 0.0);
  if (!HasFailure()) Shell("rm -rf " + dir);
}

}  // namespace
