// The colour-converter library bound under its loader key: its conversions
// against ImageMagick (CIELab D65, ICC profiles of Ghostscript) and the
// published D50 values, the binding with the library absent or incomplete,
// and CIELab saves read back by libjpeg.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "Buffer/CmpBuffer.h"
#include "BufferTestBitmap.h"
#include "CMP/CmpSave.h"
#include "TifCom/TifComColor.h"
#include "vkbitmap.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace clrcnv_test {

// Where the profiles are looked for. Without them the profile comparison skips, and the refusal
// test leaves out its CMYK part.
const char kProfiles[] = "/usr/share/color/icc/ghostscript/";

struct TempDir : buffer_test_support::ScratchDir {
  TempDir() : ScratchDir("vk_clr") {}
};

// Judged by the exit status alone, so a missing program and a failing one both count as absent.
bool HaveImageMagick() { return system("convert -version >/dev/null 2>&1") == 0; }

// Collects a command's stdout. The command's exit status is not passed on, so callers judge by the
// text: a failed convert leaves nothing for sscanf to parse and the expected count of 3 is missed.
std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

using buffer_test_support::ReadBytes;

// Zeroed first, so the source profile record stays empty unless a test fills it in. The default
// white point is D50.
VK_CLR_OPTIONS Options(int32_t mode, int32_t white = 50) {
  VK_CLR_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  o.Mode = mode;
  o.WhitePoint = white;
  o.Pair[0] = 32, o.Pair[1] = 63;
  // An offset and a range for each of L, a and b. Lab() below undoes the coding with the same
  // numbers, so the two have to change together.
  const int32_t gamut[6] = {0, 100, 128, 170, 96, 200};
  memcpy(o.Gamut, gamut, sizeof gamut);
  return o;
}

using Handle = buffer_test_support::ConverterHandle;

struct Rgb {
  int r, g, b;
};

// Turns coded bytes back into CIELab values. L covers 0 to 100; a is zero at byte 128 and runs
// from about -85.3 to 84.7; b is zero at byte 96 and runs from about -75.3 to 124.7.
void Lab(const uint8_t* bytes, double* lab) {
  lab[0] = bytes[0] * 100.0 / 255.0;
  lab[1] = (bytes[1] - 128) * 170.0 / 255.0;
  lab[2] = (bytes[2] - 96) * 200.0 / 255.0;
}

// Binds the library before each test. A fatal failure in SetUp keeps the test body from running,
// so the bodies may count on a bound converter.
class ColorConverter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TifComBindColorConverter(nullptr), 1) << "libvkclrcnv.so not found"; }
};

TEST_F(ColorConverter, PlainInkBothWaysIsTheDocumentedRule) {
  Handle toBgr, toInk;
  VK_CLR_OPTIONS o = Options(VK_CLR_MODE_PLAIN);
  ASSERT_EQ(TifComClrInit(&toBgr.h, VK_CLR_KIND_CMYK, VK_CLR_KIND_BGR, &o), 1);
  ASSERT_EQ(TifComClrInit(&toInk.h, VK_CLR_KIND_BGR, VK_CLR_KIND_CMYK, &o), 1);
  // C, M, Y, K ink to B, G, R: 255 - min(255, ink + K).
  const uint8_t ink[3][4] = {{100, 0, 50, 30}, {0, 0, 0, 0}, {200, 250, 10, 60}};
  // The first pixel gives B = 255 - (50 + 30) = 175 from Y, G = 255 - (0 + 30) = 225 from M and R
  // = 255 - (100 + 30) = 125 from C. In the third, M + K = 310 and C + K = 260 are both clipped at
  // 255, which gives 0.
  const uint8_t want[3][3] = {{175, 225, 125}, {255, 255, 255}, {185, 0, 0}};
  uint8_t bgr[9];
  ASSERT_EQ(TifComClrConvert(toBgr.h, ink, bgr, 3, 1, 0, 0), 1);
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++)
      EXPECT_EQ(bgr[3 * i + c], want[i][c]) << i << " " << c;
  // Every colour survives B, G, R -> ink -> B, G, R, also in place (rows
  // longer than the library's chunks, so growing pixels would overtake).
  const int n = 700;
  // `row` has room for four bytes a pixel because it is converted in place: 2100 bytes of B, G, R
  // grow into 2800 bytes of ink.
  std::vector<uint8_t> row(n * 4), original(n * 3);
  for (int i = 0; i < n; i++) {
    original[3 * i] = static_cast<uint8_t>(i), original[3 * i + 1] = static_cast<uint8_t>(i * 7);
    original[3 * i + 2] = static_cast<uint8_t>(255 - i * 3);
  }
  memcpy(row.data(), original.data(), original.size());
  std::vector<uint8_t> inks(n * 4);
  // The conversion into a separate buffer has to come first. It is the reference for the in-place
  // one, which overwrites its own source.
  ASSERT_EQ(TifComClrConvert(toInk.h, row.data(), inks.data(), n, 1, 0, 0), 1);
  ASSERT_EQ(TifComClrConvert(toInk.h, row.data(), row.data(), n, 1, 0, 0), 1);
  EXPECT_EQ(row, inks);
  ASSERT_EQ(TifComClrConvert(toBgr.h, row.data(), row.data(), n, 1, 0, 0), 1);
  // Only the first 2100 bytes are colour again; the last 700 still hold ink from the step before.
  EXPECT_EQ(0, memcmp(row.data(), original.data(), original.size()));
}

TEST_F(ColorConverter, LabMatchesImageMagickAtD65AndPublishedValuesAtD50) {
  Handle d65, back, d50;
  VK_CLR_OPTIONS o65 = Options(VK_CLR_MODE_LAB, 65), o50 = Options(VK_CLR_MODE_LAB, 50);
  ASSERT_EQ(TifComClrInit(&d65.h, VK_CLR_KIND_BGR, VK_CLR_KIND_LAB, &o65), 1);
  ASSERT_EQ(TifComClrInit(&back.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &o65), 1);
  // The D50 values are constants in this test, so they are checked before the ImageMagick skip and
  // hold on machines without it.
  ASSERT_EQ(TifComClrInit(&d50.h, VK_CLR_KIND_BGR, VK_CLR_KIND_LAB, &o50), 1);
  // sRGB red at D50 (Bradford): L 54.29, a 80.80, b 69.89; grey has no a, b.
  const uint8_t red[6] = {0, 0, 255, 128, 128, 128};
  uint8_t lab[6];
  ASSERT_EQ(TifComClrConvert(d50.h, red, lab, 2, 1, 0, 0), 1);
  double v[3];
  Lab(lab, v);
  // The tolerances are about one whole step of the byte coding: 100 / 255 = 0.39 for L, 170 / 255
  // = 0.67 for a and 200 / 255 = 0.78 for b.
  EXPECT_NEAR(v[0], 54.29, 0.4);
  EXPECT_NEAR(v[1], 80.80, 0.7);
  EXPECT_NEAR(v[2], 69.89, 0.8);
  Lab(lab + 3, v);
  EXPECT_NEAR(v[0], 53.59, 0.4);
  EXPECT_NEAR(v[1], 0.0, 0.7);
  EXPECT_NEAR(v[2], 0.0, 0.8);
  if (!HaveImageMagick())
    GTEST_SKIP() << "ImageMagick missing";
  const Rgb colours[] = {{255, 0, 0}, {10, 200, 90}, {30, 60, 200}, {250, 240, 20}, {90, 90, 90}, {200, 120, 150}};
  for (const Rgb& c : colours) {
    char cmd[200];
    // convert prints the pixel as text, and sed keeps only the three numbers between "cielab(" and
    // the closing bracket.
    snprintf(cmd, sizeof cmd, "convert xc:'rgb(%d,%d,%d)' -colorspace Lab txt:- | sed -n 's/.*cielab(\\(.*\\)).*/\\1/p'",
             c.r, c.g, c.b);
    double im[3];
    ASSERT_EQ(sscanf(Output(cmd).c_str(), "%lf,%lf,%lf", &im[0], &im[1], &im[2]), 3) << cmd;
    const uint8_t bgr[3] = {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r)};
    uint8_t ours[3];
    ASSERT_EQ(TifComClrConvert(d65.h, bgr, ours, 1, 1, 0, 0), 1);
    Lab(ours, v);
    // Within the byte coding's half step (0.2 L, 0.33 a, 0.39 b) and a little.
    EXPECT_NEAR(v[0], im[0], 0.35) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(v[1], im[1], 0.5) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(v[2], im[2], 0.55) << c.r << "," << c.g << "," << c.b;
    // And back to the colour, in place: one step of the byte coding moves
    // the dark channel of a saturated colour most (sRGB is steep there).
    ASSERT_EQ(TifComClrConvert(back.h, ours, ours, 1, 1, 0, 0), 1);
    // `ours` holds B, G, R again by now. For pure red, blue and green (both 0) may be off by 8,
    // red (255) by only 2.
    for (int k = 0; k < 3; k++)
      EXPECT_LE(abs(ours[k] - bgr[k]), bgr[k] < 32 ? 8 : 2) << c.r << "," << c.g << "," << c.b << " channel " << k;
  }
}

TEST_F(ColorConverter, ProfilesConvertAsImageMagickDoes) {
  const std::string a98 = std::string(kProfiles) + "a98.icc", cmyk = std::string(kProfiles) + "default_cmyk.icc",
                    srgb = std::string(kProfiles) + "srgb.icc";
  const std::vector<uint8_t> a98Bytes = ReadBytes(a98), cmykBytes = ReadBytes(cmyk), srgbBytes = ReadBytes(srgb);
  if (a98Bytes.empty() || cmykBytes.empty() || srgbBytes.empty() || !HaveImageMagick())
    GTEST_SKIP() << "Ghostscript's profiles or ImageMagick missing";
  // The same record is filled, freed and filled again, with one free for each successful fill.
  VK_ICC_PROFILE info;
  memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  ASSERT_EQ(TifComFillIccProfile(&info, a98Bytes.data(), static_cast<uint32_t>(a98Bytes.size())), 1);
  // Profile signatures are four characters, so "RGB" comes with its trailing space.
  EXPECT_STREQ(info.ColorSpace, "RGB ");
  EXPECT_STREQ(info.DeviceClass, "mntr");
  EXPECT_EQ(TifComFreeIccProfile(&info), 1);
  ASSERT_EQ(TifComFillIccProfile(&info, cmykBytes.data(), static_cast<uint32_t>(cmykBytes.size())), 1);
  EXPECT_STREQ(info.ColorSpace, "CMYK");
  EXPECT_EQ(TifComFreeIccProfile(&info), 1);

  // The pixel is written in the order ImageMagick is given it. RGB cases leave the fourth byte
  // unused, and %s takes the profile's path.
  struct Case {
    const std::vector<uint8_t>* profile;
    int32_t kind;
    uint8_t pixel[4];  // R, G, B or C, M, Y, K
    const char* imageMagick;
  };
  const Case cases[] = {
      {&a98Bytes, VK_CLR_KIND_BGR, {200, 40, 10, 0}, "xc:'rgb(200,40,10)' -profile %s"},
      {&a98Bytes, VK_CLR_KIND_BGR, {60, 180, 120, 0}, "xc:'rgb(60,180,120)' -profile %s"},
      // Perceptual rendering to the built-in (version 4) sRGB profile has
      // Little CMS compensate the black point: ImageMagick is asked to.
      {&cmykBytes, VK_CLR_KIND_CMYK, {0, 0, 0, 0}, "-colorspace CMYK xc:'cmyk(0,0,0,0)' -black-point-compensation -profile %s"},
      {&cmykBytes, VK_CLR_KIND_CMYK, {255, 0, 0, 0}, "-colorspace CMYK xc:'cmyk(255,0,0,0)' -black-point-compensation -profile %s"},
      {&cmykBytes, VK_CLR_KIND_CMYK, {0, 128, 255, 0}, "-colorspace CMYK xc:'cmyk(0,128,255,0)' -black-point-compensation -profile %s"},
      {&cmykBytes, VK_CLR_KIND_CMYK, {40, 80, 20, 100}, "-colorspace CMYK xc:'cmyk(40,80,20,100)' -black-point-compensation -profile %s"},
  };
  for (const Case& c : cases) {
    VK_CLR_OPTIONS o = Options(VK_CLR_MODE_PROFILE);
    // The nested record carries its own size field. Left zeroed, as in the refusal test below, the
    // profile mode answers an invalid parameter.
    o.SourceProfile.uStructSize = sizeof o.SourceProfile;
    o.SourceProfile.Profile = c.profile->data();
    o.SourceProfile.Size = c.profile->size();
    Handle h;
    ASSERT_EQ(TifComClrInit(&h.h, c.kind, VK_CLR_KIND_BGR, &o), 1);
    uint8_t in[4];
    memcpy(in, c.pixel, 4);
    // The table is in R, G, B order but the converter wants B, G, R. Ink pixels already have the
    // right order.
    if (c.kind == VK_CLR_KIND_BGR)
      std::swap(in[0], in[2]);
    uint8_t out[3];
    ASSERT_EQ(TifComClrConvert(h.h, in, out, 1, 1, 0, 0), 1);
    // Picks the file matching the bytes by address, so both sides convert with the same profile.
    const std::string path = c.profile == &a98Bytes ? a98 : cmyk;
    char source[160];
    snprintf(source, sizeof source, c.imageMagick, path.c_str());
    const std::string cmd = "convert -size 1x1 " + std::string(source) + " -profile " + srgb +
                            " -depth 8 txt:- | sed -n 's/.*srgb(\\(.*\\)).*/\\1/p'";
    int rgb[3];
    ASSERT_EQ(sscanf(Output(cmd).c_str(), "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]), 3) << cmd;
    // `out` is B, G, R and `rgb` is R, G, B, hence the mirrored index. Up to 3 levels are allowed
    // between the two results.
    for (int k = 0; k < 3; k++)
      EXPECT_LE(abs(out[2 - k] - rgb[k]), 3) << cmd << " channel " << k << ": " << int(out[2]) << "," << int(out[1]) << "," << int(out[0]);
  }
}

TEST_F(ColorConverter, BrokenOrMismatchedProfilesAndRequestsAreRefused) {
  const std::vector<uint8_t> cmykBytes = ReadBytes(std::string(kProfiles) + "default_cmyk.icc");
  VK_CLR_OPTIONS o = Options(VK_CLR_MODE_PROFILE);
  Handle h;
  // Mode 4 without a profile record, then a CMYK profile for an RGB source.
  EXPECT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_BGR, VK_CLR_KIND_BGR, &o), VK_ERR_INVALID_PARAMETER);
  // A refused request must leave the handle null, so nothing is there to release.
  EXPECT_EQ(h.h, nullptr);
  // Longer than the 128 bytes of an ICC header, so the refusal is for the contents and not just
  // for a short buffer.
  std::vector<uint8_t> junk(600, 0x41);
  o.SourceProfile.uStructSize = sizeof o.SourceProfile;
  o.SourceProfile.Profile = junk.data();
  o.SourceProfile.Size = junk.size();
  EXPECT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_CMYK, VK_CLR_KIND_BGR, &o), VK_ERR_INVALID_PARAMETER);
  VK_ICC_PROFILE info;
  memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  EXPECT_EQ(TifComFillIccProfile(&info, junk.data(), static_cast<uint32_t>(junk.size())), VK_ERR_INVALID_PARAMETER);
  // No skip here: without Ghostscript's profile only these two checks are left out and the rest of
  // the test still runs.
  if (!cmykBytes.empty()) {
    o.SourceProfile.Profile = cmykBytes.data();
    o.SourceProfile.Size = cmykBytes.size();
    EXPECT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_BGR, VK_CLR_KIND_BGR, &o), VK_ERR_INVALID_PARAMETER);
    // Cut short: the header's size is larger than the bytes.
    EXPECT_EQ(TifComFillIccProfile(&info, cmykBytes.data(), 2000), VK_ERR_INVALID_PARAMETER);
  }
  // Each request below differs from an accepted one in a single respect. Here it is the white
  // point, 60, where the other tests use 50 and 65.
  VK_CLR_OPTIONS lab = Options(VK_CLR_MODE_LAB, 60);
  EXPECT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &lab), VK_ERR_INVALID_PARAMETER);
  lab = Options(VK_CLR_MODE_LAB, 50);
  // A wrong record size has its own status, distinct from a bad value inside the record.
  lab.uStructSize = 48;
  EXPECT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &lab), VK_ERR_RECORD_SIZE);
  lab = Options(VK_CLR_MODE_LAB, 50);
  // The options are good here; the pair of kinds, ink to CIELab, is what gets refused.
  EXPECT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_CMYK, VK_CLR_KIND_LAB, &lab), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &lab), 1);
  uint8_t px[3] = {128, 128, 96};
  // The sixth argument is 1 where the successful calls pass 0.
  EXPECT_EQ(TifComClrConvert(h.h, px, px, 1, 1, 1, 0), VK_ERR_INVALID_PARAMETER);
  // With the library bound, a null handle gives the null pointer status. The binding test gets a
  // different one for the same call while the library is unbound.
  EXPECT_EQ(TifComClrConvert(nullptr, px, px, 1, 1, 0, 0), VK_ERR_NULL_POINTER);
}

// libjpeg's reading of a colour-fax stream: the samples as coded (no colour
// conversion), the sampling, the G3FAX segments and its warnings.
struct JpegRead {
  // `h` and `v` are the sampling factors of the first three components; `g3fax` counts the G3FAX
  // segments.
  int width = 0, height = 0, components = 0, warnings = 0, g3fax = 0;
  int h[3] = {}, v[3] = {};
  std::vector<uint8_t> samples;
};

// Returns false when libjpeg reports a fatal error, in which case `out` may be partly filled.
// Recoverable damage still returns true and shows up in `warnings`.
bool ReadJpeg(const std::vector<uint8_t>& bytes, JpegRead* out) {
  jpeg_decompress_struct d;
  buffer_test_support::LibjpegTrap trap;
  d.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = buffer_test_support::LibjpegTrapExit;
  // Has to be in place before the first libjpeg call that can fail, because error_exit must not
  // return to libjpeg. The jump lands here and the decoder is released.
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  // Must come before jpeg_read_header, which reads past the APP1 segments; by default libjpeg does
  // not keep them.
  jpeg_save_markers(&d, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d, TRUE);
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
    if (m->data_length >= 6 && memcmp(m->data, "G3FAX", 5) == 0)
      out->g3fax++;
  // libjpeg converts only when the coded and the wanted colour space differ. Naming the same one
  // for both hands over the L, a, b samples untouched.
  d.jpeg_color_space = JCS_YCbCr;
  d.out_color_space = JCS_YCbCr;  // as coded
  jpeg_start_decompress(&d);
  out->width = static_cast<int>(d.output_width), out->height = static_cast<int>(d.output_height);
  out->components = d.output_components;
  for (int c = 0; c < 3 && c < d.num_components; c++)
    out->h[c] = d.comp_info[c].h_samp_factor, out->v[c] = d.comp_info[c].v_samp_factor;
  out->samples.resize(static_cast<size_t>(out->width) * out->height * out->components);
  while (d.output_scanline < d.output_height) {
    // Points straight into `samples`, so each scanline is decoded to its final place without a
    // copy.
    JSAMPROW row = out->samples.data() + static_cast<size_t>(d.output_scanline) * out->width * out->components;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  // Read after the finish call, so that warnings about the end of the stream are counted too.
  out->warnings = static_cast<int>(trap.mgr.num_warnings);
  jpeg_destroy_decompress(&d);
  return true;
}

// Neither is a multiple of 8 or 16, so every sampling has partial MCUs at the right and bottom
// edges.
constexpr int kW = 61, kH = 43;

struct Picture : buffer_test_support::SmoothBgr {
  Picture() : SmoothBgr(kW, kH, 200) {}
};

// Saves the picture in each CIELab format, lets libjpeg decode it, and turns the samples back into
// colour through the library. The result is compared with the original picture, so coding and
// conversion errors are measured together.
TEST_F(ColorConverter, CielabSavesReadBackThroughLibjpeg) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Picture pic;
  Handle toBgr;
  VK_CLR_OPTIONS o = Options(VK_CLR_MODE_LAB, 50);
  ASSERT_EQ(TifComClrInit(&toBgr.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &o), 1);
  // `h` and `v` are the sampling factors expected for L. The limits are in levels of 0 to 255: the
  // mean over all channels and the worst single one, wider where a and b are subsampled.
  struct Case {
    int32_t format, h, v;
    double meanLimit;
    int worstLimit;
  };
  // 171 4:4:4, 172 4:2:0, 173 4:2:2 (chroma of L, a, b: a and b halved).
  const Case cases[] = {{171, 1, 1, 0.8, 5}, {172, 2, 2, 1.0, 8}, {173, 2, 1, 1.0, 8}};
  for (const Case& c : cases) {
    const std::string path = dir.path + "/lab" + std::to_string(c.format) + ".jpg";
    ASSERT_EQ(pic.Save(path, c.format, 2), VK_SUCCESS) << c.format;
    JpegRead jr;
    ASSERT_TRUE(ReadJpeg(ReadBytes(path), &jr)) << c.format;
    EXPECT_EQ(jr.warnings, 0) << c.format;
    EXPECT_EQ(jr.g3fax, 3) << c.format;
    ASSERT_EQ(jr.width, kW);
    ASSERT_EQ(jr.height, kH);
    ASSERT_EQ(jr.components, 3);
    EXPECT_EQ(jr.h[0], c.h) << c.format;
    EXPECT_EQ(jr.v[0], c.v) << c.format;
    EXPECT_EQ(jr.h[1], 1);
    // exiftool knows no table of the G3FAX segments (minor notes, one
    // each); nothing else may be reported.
    if (system("command -v exiftool >/dev/null 2>&1") == 0) {
      // grep takes out the known notes, so what remains must be empty. Machines without exiftool
      // pass over this check.
      EXPECT_EQ(Output("exiftool -q -q -validate -warning -a -s3 '" + path +
                       "' 2>&1 | grep -v -e 'Unknown APP1' -e '^3 Warnings (all minor)$'"),
                "")
          << c.format;
    }
    // The L, a, b samples back to colour through the library.
    std::vector<uint8_t> back(jr.samples.size());
    ASSERT_EQ(TifComClrConvert(toBgr.h, jr.samples.data(), back.data(), kW, kH, 0, 0), 1);
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        for (int k = 0; k < 3; k++) {
          const int d = abs(back[(static_cast<size_t>(y) * kW + x) * 3 + k] - pic.Pixel(x, y)[k]);
          sum += d;
          worst = std::max(worst, d);
        }
    // The sum covers 61 * 43 * 3 = 7869 channel values.
    EXPECT_LE(sum / (kW * kH * 3), c.meanLimit) << c.format;
    EXPECT_LE(worst, c.worstLimit) << c.format;
  }
  // Colour fax takes 24-bit bitmaps only.
  Picture grey;
  // Only the depth in the description changes; the pixels stay as they were, so the refusal rests
  // on the depth alone.
  grey.bm.BitsPerPixel = 8;
  EXPECT_EQ(grey.Save(dir.path + "/grey.jpg", 171, 10), VK_ERR_UNSUPPORTED_DEPTH);
}

// fltSaveBuffer of the same picture: the file save's bytes.
int BufferSave(const Picture& p, int32_t format, int32_t quality, int bits, std::vector<uint8_t>* out) {
  // Rows are laid end to end, 61 * 3 = 183 bytes each, without padding to a multiple of four.
  std::vector<uint8_t> packed;
  for (int y = 0; y < kH; y++)
    packed.insert(packed.end(), p.Pixel(0, y), p.Pixel(0, y) + kW * 3);
  CmpBitmapInfoHeader h;
  memset(&h, 0, sizeof h);
  h.biSize = 40;
  h.biWidth = kW;
  h.biHeight = -kH;  // top-down
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bits);
  // 200 dots per inch / 0.0254 = 7874 per metre. The resolution is stored in the JPEG header, so
  // it has to agree with the file save's for the bytes to match.
  h.biXPelsPerMeter = h.biYPelsPerMeter = 7874;  // 200 dpi
  // The raw size plus 4096 bytes for headers and tables: 7869 + 4096 = 11965.
  out->assign(packed.size() + 4096, 0);
  uint64_t size = out->size();
  const int status = fltSaveBuffer(packed.data(), &h, out->data(), &size, quality, 0, format, nullptr, 0);
  out->resize(status == VK_SUCCESS ? size : 0);
  return status;
}

TEST_F(ColorConverter, CielabBufferSavesAreTheFileSavesBytes) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Picture pic;
  // One path serves all three formats; each save replaces the file before it is read back.
  for (int32_t format : {171, 172, 173}) {
    const std::string path = dir.path + "/lab.jpg";
    ASSERT_EQ(pic.Save(path, format, 20), VK_SUCCESS) << format;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(BufferSave(pic, format, 20, 24, &bytes), VK_SUCCESS) << format;
    EXPECT_EQ(bytes, ReadBytes(path)) << format;
  }
  std::vector<uint8_t> bytes;
  // The pixels are still 24-bit; the depth given in the header is what is refused.
  EXPECT_EQ(BufferSave(pic, 172, 20, 8, &bytes), VK_ERR_UNSUPPORTED_DEPTH);
}

// Quality factor 0: a lossless stream whose samples libjpeg-tools' `jpeg`
// (without its colour transform) gives back as the library's L, a, b bytes
// of every pixel, exactly.
TEST_F(ColorConverter, LosslessCielabSaveKeepsEveryLabByte) {
  if (system("command -v jpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libjpeg-tools missing";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Picture pic;
  const std::string path = dir.path + "/lab0.jpg", ppm = dir.path + "/lab0.ppm";
  ASSERT_EQ(pic.Save(path, 171, 0), VK_SUCCESS);
  ASSERT_EQ(system(("jpeg -c '" + path + "' '" + ppm + "' >/dev/null 2>&1").c_str()), 0);
  const std::vector<uint8_t> file = ReadBytes(ppm);
  int w = 0, h = 0, maxval = 0, used = 0;
  // %n stores how many characters were read and does not count as a conversion, so three is the
  // full result.
  ASSERT_EQ(sscanf(reinterpret_cast<const char*>(file.data()), "P6 %d %d %d%n", &w, &h, &maxval, &used), 3);
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  ASSERT_EQ(maxval, 255);
  // Exactly one whitespace byte separates the PPM header from the samples, hence the + 1.
  const uint8_t* samples = file.data() + used + 1;
  ASSERT_GE(file.size(), static_cast<size_t>(used + 1 + kW * kH * 3));
  Handle toLab;
  VK_CLR_OPTIONS o = Options(VK_CLR_MODE_LAB, 50);
  ASSERT_EQ(TifComClrInit(&toLab.h, VK_CLR_KIND_BGR, VK_CLR_KIND_LAB, &o), 1);
  int differing = 0;
  for (int y = 0; y < kH; y++) {
    uint8_t lab[kW * 3];
    ASSERT_EQ(TifComClrConvert(toLab.h, pic.Pixel(0, y), lab, kW, 1, 0, 0), 1);
    // Counts rows with at least one wrong byte, not the bytes themselves.
    differing += memcmp(lab, samples + static_cast<size_t>(y) * kW * 3, sizeof lab) != 0;
  }
  EXPECT_EQ(differing, 0);
  // The segments before the frame: JFIF, COM, the three G3FAX, then SOF3.
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::string walk;
  // Starts at 2, past the SOI marker, which has no length field. The bound keeps the marker and
  // its two length bytes inside the file.
  for (size_t at = 2; at + 4 <= bytes.size() && bytes[at] == 0xFF;) {
    const int marker = bytes[at + 1];
    char name[8];
    snprintf(name, sizeof name, "%02X ", marker);
    walk += name;
    if (marker == 0xC3)
      break;
    // A segment's length counts its own two bytes but not the marker's two. A JFIF segment of
    // length 16 thus moves `at` from 2 to 20.
    at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  }
  // C4 is the Huffman table segment, which stands between the last G3FAX segment and the frame
  // header C3.
  EXPECT_EQ(walk, "E0 FE E1 E1 E1 C4 C3 ");
}

// Threads binding at once all get the one binding, and a handle shared by
// threads (as the decoder's workers share it) converts as it does alone.
TEST(ColorConverterThreads, BindOnceAndShareAHandle) {
  // Starts from the unbound state so that the four threads really compete for the binding; this
  // test has no fixture that binds for it.
  TifComUnbindColorConverter();
  std::vector<uint8_t> row(3 * 256), alone(3 * 256);
  for (size_t i = 0; i < row.size(); i++)
    row[i] = static_cast<uint8_t>(i * 11);
  // Each successful bind adds 1, so 4 means that every thread got a bound library.
  std::atomic<int> bound{0};
  {
    std::vector<std::thread> binders;
    for (int t = 0; t < 4; t++)
      binders.emplace_back([&] { bound += TifComBindColorConverter(nullptr); });
    for (std::thread& t : binders)
      t.join();
  }
  ASSERT_EQ(bound.load(), 4);
  Handle h;
  VK_CLR_OPTIONS o = Options(VK_CLR_MODE_LAB, 65);
  ASSERT_EQ(TifComClrInit(&h.h, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &o), 1);
  // Converted before any worker starts, as the single-threaded reference for the 4 * 50 = 200
  // conversions below.
  ASSERT_EQ(TifComClrConvert(h.h, row.data(), alone.data(), 256, 1, 0, 0), 1);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; t++)
    workers.emplace_back([&] {
      // The handle and the source row are shared; every thread writes to its own output buffer.
      std::vector<uint8_t> out(row.size());
      for (int i = 0; i < 50; i++) {
        if (TifComClrConvert(h.h, row.data(), out.data(), 256, 1, 0, 0) != 1 || out != alone)
          mismatches++;
      }
    });
  for (std::thread& t : workers)
    t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Binding: a library file that cannot be loaded, or one without all six
// functions, leaves the converter unbound; CIELab saves then answer -900
// and leave no file. Afterwards the real library binds again.
TEST(ColorConverterBinding, AbsentOrIncompleteLibraryLeavesItUnbound) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  { std::ofstream(dir.path + "/libvkclrcnv.so") << "not a library"; }
  // The environment has to name a folder with a library that lacks some of the functions. Unset,
  // the test fails instead of skipping.
  const char* incomplete = getenv("VK_CLR_DOUBLE_DIR");
  ASSERT_NE(incomplete, nullptr);
  Picture pic;
  // CMYK saves take the library's plain ink rule, or the same rule built in.
  ASSERT_EQ(TifComBindColorConverter(nullptr), 1);
  // Saved while the real library is bound. These bytes are what the built-in rule has to reproduce
  // in the loop.
  ASSERT_EQ(pic.Save(dir.path + "/ink.jpg", 392, 20), VK_SUCCESS);
  const std::vector<uint8_t> ink = ReadBytes(dir.path + "/ink.jpg");
  for (const std::string& folder : {dir.path, std::string(incomplete)}) {
    V_SetLibraryPath(folder.c_str());
    // Drops the real library still bound from before, so that the next bind has to search the new
    // folder.
    TifComUnbindColorConverter();
    EXPECT_EQ(TifComBindColorConverter(nullptr), 0) << folder;
    void* h = nullptr;
    VK_CLR_OPTIONS o = Options(VK_CLR_MODE_PLAIN);
    // While unbound, every converter call gives this one status. Even the null handle below does
    // not give the null pointer status here.
    EXPECT_EQ(TifComClrInit(&h, VK_CLR_KIND_CMYK, VK_CLR_KIND_BGR, &o), VK_ERR_TIFF_COLOR);
    uint8_t px[4] = {};
    EXPECT_EQ(TifComClrConvert(h, px, px, 1, 1, 0, 0), VK_ERR_TIFF_COLOR);
    const std::string out = dir.path + "/lab.jpg";
    EXPECT_EQ(pic.Save(out, 172, 20), VK_ERR_TIFF_COLOR) << folder;
    struct stat st;
    // Nothing has written lab.jpg in this directory yet, so its existence could only come from the
    // refused save.
    EXPECT_NE(stat(out.c_str(), &st), 0) << "a failed save left a file";
    std::vector<uint8_t> bytes;
    EXPECT_EQ(BufferSave(pic, 171, 20, 24, &bytes), VK_ERR_TIFF_COLOR) << folder;
    // A 4:2:0 colour save does not need the library.
    EXPECT_EQ(pic.Save(dir.path + "/plain.jpg", 21, 20), VK_SUCCESS);
    ASSERT_EQ(pic.Save(dir.path + "/ink_builtin.jpg", 392, 20), VK_SUCCESS);
    EXPECT_EQ(ReadBytes(dir.path + "/ink_builtin.jpg"), ink) << folder;
  }
  // The path has to be reset before unbinding and binding again, or the search would go to the
  // last folder of the loop.
  V_SetLibraryPath(nullptr);
  TifComUnbindColorConverter();
  EXPECT_EQ(TifComBindColorConverter(nullptr), 1);
  // The same save that was refused in the loop now succeeds, so the failed binds left nothing
  // behind that blocks it.
  EXPECT_EQ(pic.Save(dir.path + "/lab.jpg", 172, 20), VK_SUCCESS);
}

}  // namespace clrcnv_test
