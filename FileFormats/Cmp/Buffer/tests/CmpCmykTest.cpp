// CMYK planes against ImageMagick: its CMYK JPEGs (YCCK, progressive) load
// into four planes equal to its own CMYK decode within the codec's
// inverse transform accuracy; planes saved as
// format 391 decode in it at a PSNR of 40 dB or more.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "Buffer/CmpCmyk.h"
#include "CMP/CmpTransform.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace cmpcmyk_test {

constexpr int kW = 45, kH = 29;

struct Fixtures {
  std::string dir;
  bool ok = false;
  Fixtures() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_cmyk_XXXXXX";
    if (!mkdtemp(&t[0]))
      return;
    dir = t;
    {
      std::ofstream f(dir + "/src.ppm", std::ios::binary);
      f << "P6\n" << kW << " " << kH << "\n255\n";
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          const unsigned char px[3] = {static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 8),
                                       static_cast<unsigned char>(((x / 4 + y / 3) & 1) ? 220 : 40)};
          f.write(reinterpret_cast<const char*>(px), 3);
        }
    }
    ok = Run("convert '" + dir + "/src.ppm' -colorspace CMYK -quality 90 '" + Path("im") + "'") &&
         Run("convert '" + dir + "/src.ppm' -colorspace CMYK -quality 85 -interlace JPEG '" + Path("improg") + "'") &&
         Run("cjpeg -quality 90 -outfile '" + Path("rgb") + "' '" + dir + "/src.ppm'");
  }
  ~Fixtures() {
    if (!dir.empty())
      system(("rm -rf '" + dir + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir + "/" + name + ".jpg"; }
  static bool Run(const std::string& cmd) { return system((cmd + " >/dev/null 2>&1").c_str()) == 0; }
};

const Fixtures& Get() {
  static Fixtures f;
  return f;
}

// ImageMagick's CMYK samples (ink values), pixel after pixel, with the
// accurate integer transform and replicated subsampled components (the
// codec's own upsampling, as djpeg -nosmooth).
std::vector<uint8_t> Reference(const std::string& jpeg) {
  const std::string raw = jpeg + ".cmyk";
  if (!Fixtures::Run("convert -define jpeg:dct-method=islow -define jpeg:fancy-upsampling=off '" + jpeg +
                        "' -depth 8 'cmyk:" + raw + "'"))
    return {};
  std::ifstream f(raw, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Planes {
  BITMAPHANDLE bitmaps[4];
  std::vector<uint8_t> data[4];
  int calls[4] = {0, 0, 0, 0};
  Planes() {
    for (int k = 0; k < 4; k++) {
      V_InitBitmap(&bitmaps[k], sizeof(BITMAPHANDLE), kW, kH, 8);
      data[k].assign(static_cast<size_t>(kW) * kH, 0);
    }
  }
  ~Planes() {
    for (auto& b : bitmaps)
      V_FreeBitmap(&b);
  }
};

int TakeRow(void* host, BITMAPHANDLE* plane, uint8_t* row, uint32_t, int32_t index, int32_t count, void*) {
  Planes* p = static_cast<Planes*>(host);
  const int k = static_cast<int>(plane - p->bitmaps);
  if (k < 0 || k > 3 || count != 1 || index < 0 || index >= kH)
    return VK_ERR_BAD_POSITION;
  memcpy(&p->data[k][static_cast<size_t>(index) * kW], row, kW);
  p->calls[k]++;
  return 1;
}

int LoadPlanes(const std::string& path, Planes* p, uint32_t wanted = 4) {
  CmpCmykLoadRecord r;
  memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Planes = p->bitmaps;
  r.PlanesWanted = wanted;
  r.HostValue = p;
  r.RowFunction = TakeRow;
  return fltLoadCMYKArrayCMP(&r);
}

TEST(CmykPlanes, ImageMagickFilesLoadAsItsOwnDecode) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  for (const char* name : {"im", "improg"}) {
    const std::vector<uint8_t> ref = Reference(fx.Path(name));
    ASSERT_EQ(ref.size(), static_cast<size_t>(kW) * kH * 4) << name;
    Planes p;
    ASSERT_EQ(LoadPlanes(fx.Path(name), &p), VK_SUCCESS) << name;
    // Within the codec's accuracy against libjpeg's islow (its colour loads
    // are held to 4 of djpeg's), and within 1 for nine samples in ten.
    int worst = 0, overOne = 0;
    for (int k = 0; k < 4; k++)
      for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++) {
        const int d = abs(p.data[k][i] - ref[i * 4 + k]);
        worst = std::max(worst, d);
        overOne += d > 1;
      }
    EXPECT_LE(worst, 4) << name;
    EXPECT_LE(overOne * 10, kW * kH * 4) << name;
  }
}

TEST(CmykPlanes, TwoPlanesWantedCallCyanAndMagentaOnly) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  Planes p;
  ASSERT_EQ(LoadPlanes(fx.Path("im"), &p, 2), VK_SUCCESS);
  EXPECT_EQ(p.calls[0], kH);
  EXPECT_EQ(p.calls[1], kH);
  EXPECT_EQ(p.calls[2], 0);
  EXPECT_EQ(p.calls[3], 0);
  Planes q;
  EXPECT_EQ(LoadPlanes(fx.Path("rgb"), &q), VK_ERR_NOT_AVAILABLE);  // three components
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); i++)
    se += (a[i] - b[i]) * (a[i] - b[i]);
  return se == 0 ? 99 : 10 * log10(255.0 * 255.0 * a.size() / se);
}

TEST(CmykPlanes, SavedPlanesReadBackInImageMagick) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  Planes p;
  ASSERT_EQ(LoadPlanes(fx.Path("im"), &p), VK_SUCCESS);
  // Plane bitmaps over the loaded rows (the test's own memory).
  BITMAPHANDLE views[4];
  for (int k = 0; k < 4; k++) {
    views[k] = p.bitmaps[k];
    views[k].Data = p.data[k].data();
    views[k].BytesPerLine = kW;
    views[k].ViewPerspective = VK_VIEW_TOPLEFT;
  }
  const std::string out = fx.dir + "/saved.jpg";
  CmpCmykSaveRecord s;
  memset(&s, 0, sizeof s);
  s.FileName = out.c_str();
  s.Planes = views;
  s.BitsPerPixel = 8;
  s.Format = 391;
  s.Quality = 8;
  ASSERT_EQ(fltSaveCMYKArrayCMP(&s), VK_SUCCESS);
  const std::vector<uint8_t> back = Reference(out);
  ASSERT_EQ(back.size(), static_cast<size_t>(kW) * kH * 4);
  std::vector<uint8_t> source(back.size());
  for (int k = 0; k < 4; k++)
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++)
      source[i * 4 + k] = p.data[k][i];
  EXPECT_GE(Psnr(source, back), 40.0);
  // Our own load reads it back too.
  Planes again;
  ASSERT_EQ(LoadPlanes(out, &again), VK_SUCCESS);
  for (int k = 0; k < 4; k++)
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++)
      ASSERT_LE(abs(again.data[k][i] - back[i * 4 + k]), 2);

  s.Quality = 0;
  EXPECT_EQ(fltSaveCMYKArrayCMP(&s), VK_ERR_CODEC_QUALITY);
  s.Quality = 8;
  s.BitsPerPixel = 24;
  EXPECT_EQ(fltSaveCMYKArrayCMP(&s), VK_ERR_UNSUPPORTED_DEPTH);
  s.BitsPerPixel = 8;
  s.Format = 394;
  EXPECT_EQ(fltSaveCMYKArrayCMP(&s), VK_ERR_NOT_AVAILABLE);
  s.Format = 10;
  EXPECT_LT(fltSaveCMYKArrayCMP(&s), 0);
  EXPECT_EQ(fltSaveCMYKArrayCMP(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoadCMYKArrayCMP(nullptr), VK_ERR_INVALID_PARAMETER);
}

// A CMYK file rotated losslessly decodes as jpegtran's rotation of it.
TEST(CmykPlanes, TransformsKeepFourComponents) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  for (const char* name : {"im", "improg"}) {
    const std::string ours = fx.dir + "/" + name + "_rot.jpg", theirs = fx.dir + "/" + name + "_jt.jpg";
    const std::string src = fx.Path(name);
    CmpTransformRecord r{sizeof(CmpTransformRecord), src.c_str(), ours.c_str(), 0x04, 0};
    ASSERT_EQ(fltTransform(&r), VK_SUCCESS) << name;
    ASSERT_TRUE(Fixtures::Run("jpegtran -trim -rotate 90 -outfile '" + theirs + "' '" + fx.Path(name) + "'"));
    const std::vector<uint8_t> a = Reference(ours), b = Reference(theirs);
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == b) << name;
  }
}

}  // namespace cmpcmyk_test
