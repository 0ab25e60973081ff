// CMYK planes against ImageMagick: its CMYK JPEGs (plain, progressive, the
// first component sampled 2x2) load
// into four planes equal to its own CMYK decode (libjpeg's accurate integer
// transform) sample for sample; planes saved as
// format 391 decode in it at a PSNR of 40 dB or more.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Buffer/CmpCmyk.h"
#include "BufferTestBitmap.h"
#include "CMP/CmpSave.h"
#include "CMP/CmpSaveCmyk.h"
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
         Run("convert '" + dir + "/src.ppm' -colorspace CMYK -quality 80 -sampling-factor 2x2 '" + Path("imsub") + "'") &&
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
  for (const char* name : {"im", "improg", "imsub"}) {
    const std::vector<uint8_t> ref = Reference(fx.Path(name));
    ASSERT_EQ(ref.size(), static_cast<size_t>(kW) * kH * 4) << name;
    Planes p;
    ASSERT_EQ(LoadPlanes(fx.Path(name), &p), VK_SUCCESS) << name;
    // libjpeg's islow samples (the older transform's margins, 4 levels and
    // 1 for nine samples in ten, kept as the floor).
    int worst = 0, overOne = 0;
    for (int k = 0; k < 4; k++)
      for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++) {
        const int d = abs(p.data[k][i] - ref[i * 4 + k]);
        worst = std::max(worst, d);
        overOne += d > 1;
      }
    EXPECT_LE(worst, 4) << name;
    EXPECT_LE(overOne * 10, kW * kH * 4) << name;
    // The accurate integer transform: its samples exactly.
    EXPECT_EQ(worst, 0) << name;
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

// Plane bitmaps over the loaded rows (the test's own memory).
void PlaneViews(Planes& p, BITMAPHANDLE views[4]) {
  for (int k = 0; k < 4; k++) {
    views[k] = p.bitmaps[k];
    views[k].Data = p.data[k].data();
    views[k].BytesPerLine = kW;
    views[k].ViewPerspective = VK_VIEW_TOPLEFT;
  }
}

TEST(CmykPlanes, SavedPlanesReadBackInImageMagick) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  Planes p;
  ASSERT_EQ(LoadPlanes(fx.Path("im"), &p), VK_SUCCESS);
  BITMAPHANDLE views[4];
  PlaneViews(p, views);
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
      ASSERT_EQ(again.data[k][i], back[i * 4 + k]);  // the same decode exactly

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

bool DjpegClean(const std::string& path) {
  const std::string log = path + ".log";
  const bool ran = Fixtures::Run("djpeg -verbose -outfile /dev/null '" + path + "' 2>'" + log + "'");
  std::ifstream f(log);
  const std::string trace((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ran && trace.find("arning") == std::string::npos && trace.find("Corrupt") == std::string::npos;
}

// Planes saved as 4:4:4 CMYK and as YCCK with halved chroma (Adobe
// transform 2, so djpeg has nothing to guess) read back in ImageMagick and
// in our own plane load alike.
TEST(CmykPlanes, YcckSavesReadBackInImageMagick) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  Planes p;
  ASSERT_EQ(LoadPlanes(fx.Path("im"), &p), VK_SUCCESS);
  BITMAPHANDLE views[4];
  PlaneViews(p, views);
  for (int format : {392, 393}) {
    const std::string out = fx.dir + "/ycck_" + std::to_string(format) + ".jpg";
    ASSERT_EQ(buffer_test_support::SaveCmykPlanes(out, views, format, 8), VK_SUCCESS) << format;
    EXPECT_TRUE(DjpegClean(out)) << format;
    const std::vector<uint8_t> back = Reference(out);
    ASSERT_EQ(back.size(), static_cast<size_t>(kW) * kH * 4);
    std::vector<uint8_t> source(back.size());
    for (int k = 0; k < 4; k++)
      for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++)
        source[i * 4 + k] = p.data[k][i];
    // The fixture's checks change every 3 rows: only halving across keeps
    // them whole.
    if (format == 393) {
      EXPECT_GE(Psnr(source, back), 30.0) << format;
    }
    Planes again;
    ASSERT_EQ(LoadPlanes(out, &again), VK_SUCCESS);
    int worst = 0;
    for (int k = 0; k < 4; k++)
      for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++)
        worst = std::max(worst, abs(again.data[k][i] - back[i * 4 + k]));
    EXPECT_LE(worst, 4) << format;
    // The accurate integer transform, the YCCK conversion and replicated
    // chroma: ImageMagick's samples exactly.
    EXPECT_EQ(worst, 0) << format;
  }
}

// fltSaveCMP of a 24-bit bitmap as 391-393: the fixed RGB-to-ink
// conversion, read back as CMYK by ImageMagick and by our plane load.
TEST(CmykPlanes, BitmapSavesAsCmykAndYcck) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  const int stride = (kW * 3 + 3) & ~3;
  std::vector<uint8_t> bgr(static_cast<size_t>(stride) * kH);
  std::vector<uint8_t> ink(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      // Smooth colour: the halved chroma of YCCK loses little of it.
      const int r = x * 5, g = y * 8, b = 200 - x * 2 - y * 3;
      uint8_t* px = &bgr[static_cast<size_t>(y) * stride + x * 3];
      px[0] = static_cast<uint8_t>(b), px[1] = static_cast<uint8_t>(g), px[2] = static_cast<uint8_t>(r);
      RgbToInk(r, g, b, &ink[(static_cast<size_t>(y) * kW + x) * 4]);
      const uint8_t* k = &ink[(static_cast<size_t>(y) * kW + x) * 4];
      ASSERT_EQ(255 - std::min(255, k[0] + k[3]), r);  // the conversion is exact
    }
  BITMAPHANDLE bm = buffer_test_support::Bgr24Bitmap(bgr, kW, kH, stride, 200);
  for (int format : {391, 392, 393}) {
    const std::string out = fx.dir + "/bitmap_" + std::to_string(format) + ".jpg";
    ASSERT_EQ(buffer_test_support::SaveBitmapCmp(&bm, out, format, 10), VK_SUCCESS) << format;
    EXPECT_TRUE(DjpegClean(out)) << format;
    const std::vector<uint8_t> back = Reference(out);
    ASSERT_EQ(back.size(), ink.size()) << format;
    EXPECT_GE(Psnr(ink, back), format == 391 ? 38.0 : 32.0) << format;
    Planes again;
    ASSERT_EQ(LoadPlanes(out, &again), VK_SUCCESS);
    int worst = 0;
    for (int k = 0; k < 4; k++)
      for (size_t i = 0; i < static_cast<size_t>(kW) * kH; i++)
        worst = std::max(worst, abs(again.data[k][i] - back[i * 4 + k]));
    EXPECT_LE(worst, 4) << format;
    // The accurate integer transform, the YCCK conversion and replicated
    // chroma: ImageMagick's samples exactly.
    EXPECT_EQ(worst, 0) << format;
    EXPECT_EQ(buffer_test_support::SaveBitmapCmp(&bm, out, format, 0), VK_ERR_CODEC_QUALITY);
  }
  BITMAPHANDLE grey = bm;
  grey.BitsPerPixel = 8;
  grey.BytesPerLine = kW;
  EXPECT_EQ(buffer_test_support::SaveBitmapCmp(&grey, fx.dir + "/grey_cmyk.jpg", 391, 10), VK_ERR_UNSUPPORTED_DEPTH);
}

// A CMYK file rotated losslessly decodes as jpegtran's rotation of it.
TEST(CmykPlanes, TransformsKeepFourComponents) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "ImageMagick or cjpeg missing";
  for (const char* name : {"im", "improg", "imsub"}) {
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
