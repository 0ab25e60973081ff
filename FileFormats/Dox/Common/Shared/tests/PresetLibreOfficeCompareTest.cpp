// Our drawing of every legacy preset shape type against LibreOffice's
// rendering of the same shapes in an RTF document written here: one filled
// shape without outline per page, compared as filled masks.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawObjects.h"
#include "PresetShape.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

namespace {

constexpr int kDpi = 96;
constexpr int kPage = 4 * kDpi;  // 4-inch square pages without margins
// The shape's box: 0.5 in from the top left, 3 in wide and 2.5 in high.
constexpr double kX = 48, kY = 48, kW = 288, kH = 240;

// Types below 0.97 against LibreOffice 7.4, held at what they reach now.
// LibreOffice draws its own variants of several figures: other default
// adjust values (wave, leftRightUpArrow, bentArrow, bentUpArrow), an
// adjustable block arc and circular arrow, a pie-shaped arc; the rest differ
// in small details (corner cuts, star tips, seal points).
struct Known {
  int32_t type;
  double least;
};
const Known kKnown[] = {
    {10, 0.96}, {11, 0.94}, {19, 0.08}, {59, 0.96}, {60, 0.95}, {64, 0.84}, {71, 0.92},
    {89, 0.96}, {90, 0.92}, {91, 0.85}, {95, 0.86}, {97, 0.95}, {99, 0.41}, {182, 0.28},
    {186, 0.96},
};

double Least(int32_t type) {
  for (const Known& k : kKnown)
    if (k.type == type) return k.least;
  return 0.97;
}

bool HaveTool(const char* path) { return access(path, X_OK) == 0; }

struct Canvas {
  BITMAPHANDLE h{};
  std::vector<uint8_t> bytes;
  vkdrw::Engine* engine = nullptr;
  vkdrw::Brush* brush = nullptr;
  Canvas() {
    bytes.assign(size_t(kPage) * kPage * 3, 255);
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
    EXPECT_EQ(V_Drw_FromBitmap(1, &engine, &h), 1);
    engine->SetSmoothingMode(vkdrw::SmoothingOn);
    DrawObjs_MakeBrush(engine, 0xFF000000, 0, 0, &brush);
  }
  ~Canvas() {
    DrawObjs_DisposeIfSet(engine, brush);
    V_Drw_Destroy(engine);
  }
  std::vector<uint8_t> Draw(int32_t type) {
    const int32_t none[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(PresetShape_Draw(engine, brush, nullptr, none, 0, type, kX, kY, kW, kH, nullptr,
                               nullptr, nullptr, kDpi),
              1);
    std::vector<uint8_t> mask(size_t(kPage) * kPage);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = bytes[i * 3] < 128;
    return mask;
  }
};

bool ReadPgmMask(const std::string& path, std::vector<uint8_t>* mask) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || w != kPage || h != kPage) return false;
  std::vector<uint8_t> pixels(size_t(w) * h);
  in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  if (!in) return false;
  mask->resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) (*mask)[i] = pixels[i] < 128;
  return true;
}

TEST(PresetLibreOfficeCompare, EveryShapeTypeCoversWhatLibreOfficeCovers) {
  if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  // The types with a figure: those that put ink on the page.
  std::vector<int32_t> types;
  for (int32_t type = 1; type <= 202; ++type) {
    Canvas c;
    PresetShape_Draw(c.engine, c.brush, nullptr, nullptr, 0, type, kX, kY, kW, kH, nullptr,
                     nullptr, nullptr, kDpi);
    PresetShapeRecord r{};
    double t[4];
    const double box[4] = {0, 0, 21600, 21600};
    PresetShape_BuildGeometry(&r, t, type, box);
    if (r.path != nullptr) {
      types.push_back(type);
      V_LocalFree(r.path, __LINE__, __FILE__);
    }
  }
  ASSERT_EQ(types.size(), 128u);

  char dirTemplate[] = "/tmp/vk_preset_lo_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  {
    std::ofstream rtf(dir + "/shapes.rtf", std::ios::binary);
    rtf << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
           "\\paperw5760\\paperh5760\\margl0\\margr0\\margt0\\margb0\n";
    for (size_t i = 0; i < types.size(); ++i) {
      if (i > 0) rtf << "\\page\n";
      rtf << "{\\shp{\\*\\shpinst\\shpleft720\\shptop720\\shpright5040\\shpbottom4320\\shpfhdr0"
             "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0"
             "\\shpz0{\\sp{\\sn shapeType}{\\sv "
          << types[i]
          << "}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 0}}"
             "{\\sp{\\sn fLine}{\\sv 0}}}}\\par\n";
    }
    rtf << "}";
  }
  ASSERT_EQ(std::system(("cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" +
                         dir + "/profile --headless --convert-to pdf --outdir " + dir +
                         " shapes.rtf >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("pdftoppm -gray -r 96 " + dir + "/shapes.pdf " + dir + "/page").c_str()),
            0);

  double worst = 1, sum = 0;
  int compared = 0, empty = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/page-%03zu.pgm", i + 1);
    std::vector<uint8_t> theirs;
    ASSERT_TRUE(ReadPgmMask(dir + name, &theirs)) << name;
    Canvas c;
    const std::vector<uint8_t> ours = c.Draw(types[i]);
    size_t both = 0, either = 0;
    for (size_t k = 0; k < ours.size(); ++k) {
      both += ours[k] && theirs[k];
      either += ours[k] || theirs[k];
    }
    if (either == 0) {
      ++empty;  // lines and connectors: nothing filled on either side
      continue;
    }
    const double iou = double(both) / double(either);
    ++compared;
    sum += iou;
    worst = std::min(worst, iou);
    if (iou < Least(types[i])) {  // kept beside LibreOffice's page for a look
      std::snprintf(name, sizeof name, "/ours-%03zu.pgm", i + 1);
      std::ofstream out(dir + name, std::ios::binary);
      out << "P5\n" << kPage << " " << kPage << "\n255\n";
      for (uint8_t v : ours) out.put(char(v ? 0 : 255));
    }
    EXPECT_GE(iou, Least(types[i])) << "shape type " << types[i] << " iou " << iou;
  }
  std::printf("compared %d shape types (%d outline-only), filled-mask IoU worst %.4f mean %.4f\n",
              compared, empty, worst, compared ? sum / compared : 0.0);
  if (!HasFailure()) std::system(("rm -rf " + dir).c_str());
}

}  // namespace
