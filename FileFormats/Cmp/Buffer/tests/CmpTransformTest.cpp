// fltTransform against jpegtran: djpeg of our output equals djpeg of
// `jpegtran -perfect` (MCU-multiple sizes) or `jpegtran -trim` (others)
// pixel for pixel, for baseline, progressive and grey cjpeg fixtures.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

#include "Buffer/CmpBuffer.h"
#include "CMP/CmpTransform.h"
#include "vkstatus.h"

namespace cmptransform_test {

// Makes the fixture pictures once in a private temporary directory. `ok` becomes true only when
// both pictures and all ten JPEG files were written, and the tests skip themselves while it is
// false.
struct Fixtures {
  std::string dir;
  bool ok = false;
  Fixtures() {
    const char* tmp = getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_cmptr_XXXXXX";
    if (!mkdtemp(&t[0]))
      return;
    // Set only once the directory exists. After a failed mkdtemp `dir` stays empty and the
    // destructor has nothing to remove.
    dir = t;
    // Two source pictures (an MCU multiple and not), then cjpeg's kinds.
    ok = Picture(64, 48, "even") && Picture(61, 37, "odd");
    // Each row is a file name prefix and its cjpeg switches. With the size appended, the first row
    // gives base420_even.jpg and base420_odd.jpg, the names the tests ask Path() for.
    const char* kinds[][2] = {{"base420", "-quality 80 -sample 2x2"},
                              {"base422", "-quality 85 -sample 2x1 -restart 1"},
                              {"prog420", "-quality 75 -progressive -sample 2x2"},
                              {"grey", "-quality 90 -grayscale"},
                              {"greyprog", "-quality 70 -grayscale -progressive"}};
    // The && stops running cjpeg after the first failure, so one missing or unwilling tool turns
    // the whole set off.
    for (const char* size : {"even", "odd"})
      for (auto& k : kinds)
        ok = ok && Run("cjpeg " + std::string(k[1]) + " -outfile '" + Path(std::string(k[0]) + "_" + size) +
                       "' '" + dir + "/" + size + ".ppm'");
  }
  ~Fixtures() {
    if (!dir.empty())
      system(("rm -rf '" + dir + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir + "/" + name + ".jpg"; }
  // True only when the shell reports exit status 0. The stderr redirection is appended last, so a
  // command may carry its own `>` for stdout.
  static bool Run(const std::string& cmd) { return system((cmd + " 2>/dev/null").c_str()) == 0; }
  // Writes a binary PPM with gradients in red and green and a 5 by 3 pixel checker in blue, all
  // but the bright squares with noise of 0 to 22 added. The casts wrap: at x = 63 with n = 22, red
  // is 274 - 256 = 18, which gives hard edges as well as smooth areas.
  bool Picture(int w, int h, const char* name) {
    std::ofstream f(dir + "/" + name + ".ppm", std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    // A fixed seed makes the pictures the same on every run. The unsigned arithmetic below wraps
    // modulo 2^32 by definition.
    uint32_t seed = 9;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        seed = seed * 1103515245u + 12345u;
        const int n = static_cast<int>((seed >> 16) % 23);
        const unsigned char px[3] = {static_cast<unsigned char>(x * 4 + n), static_cast<unsigned char>(y * 5 + n),
                                     static_cast<unsigned char>(((x / 5 + y / 3) & 1) ? 200 : 30 + n)};
        f.write(reinterpret_cast<const char*>(px), 3);
      }
    return static_cast<bool>(f);
  }
};

// The function-local static is built at the first call and shared by the tests that follow. Its
// destructor deletes the directory when the program exits.
const Fixtures& Get() {
  static Fixtures f;
  return f;
}

// A file that cannot be opened gives an empty vector, which the cut-file test relies on to see
// that no output exists.
std::vector<char> Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Decodes to a PNM file beside the JPEG and returns that whole file. The header is part of it, so
// comparing two results compares width, height and channel count too. Empty when djpeg fails.
std::vector<char> Pixels(const std::string& jpeg) {
  const std::string out = jpeg + ".pnm";
  if (!Fixtures::Run("djpeg -dct int -outfile '" + out + "' '" + jpeg + "'"))
    return {};
  return Read(out);
}

struct Op {
  const char* name;
  uint32_t bits;
  const char* jpegtran;
};

// The values combine: 0x0C is 0x04 | 0x08, a quarter and a half turn; 0x06 is a quarter turn
// followed by the horizontal flip, which is the transpose; 0x05 is a quarter turn followed by the
// vertical flip, the transverse.
const Op kOps[] = {{"rot90", 0x04, "-rotate 90"},     {"rot180", 0x08, "-rotate 180"},
                   {"rot270", 0x0C, "-rotate 270"},   {"flipv", 0x01, "-flip vertical"},
                   {"fliph", 0x02, "-flip horizontal"}, {"transpose", 0x06, "-transpose"},
                   {"transverse", 0x05, "-transverse"}};

class TransformTable : public ::testing::TestWithParam<const char*> {};

// Runs seven transforms on two sizes for each parameter. Both files go through the same djpeg with
// the same integer DCT, so a pixel difference can come only from the JPEG data.
TEST_P(TransformTable, DecodesAsJpegtranOutput) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "cjpeg/jpegtran fixtures not made";
  for (const char* size : {"even", "odd"}) {
    const std::string name = std::string(GetParam()) + "_" + size;
    const std::string src = fx.Path(name);
    for (const Op& op : kOps) {
      const std::string ours = fx.dir + "/" + name + "_" + op.name + "_ours.jpg";
      const std::string theirs = fx.dir + "/" + name + "_" + op.name + "_jt.jpg";
      // With 2x2 sampling an MCU is 16 by 16 pixels: 64 by 48 is exactly 4 by 3 of them, while 61
      // by 37 leaves partial ones. jpegtran refuses those under -perfect and drops them under
      // -trim where they cannot be moved.
      const bool even = std::string(size) == "even";
      ASSERT_TRUE(Fixtures::Run(std::string("jpegtran ") + (even ? "-perfect " : "-trim ") + op.jpegtran +
                                " -outfile '" + theirs + "' '" + src + "'"))
          << name << " " << op.name;
      CmpTransformRecord r{sizeof(CmpTransformRecord), src.c_str(), ours.c_str(), op.bits, 0};
      ASSERT_EQ(fltTransform(&r), VK_SUCCESS) << name << " " << op.name;
      const std::vector<char> a = Pixels(ours), b = Pixels(theirs);
      // Two failed decodes would both be empty and compare equal, so emptiness is ruled out first.
      ASSERT_FALSE(a.empty()) << name << " " << op.name;
      EXPECT_TRUE(a == b) << name << " " << op.name;
    }
  }
}

// These strings must match the prefixes in the `kinds` table, because the test builds its source
// paths from them.
INSTANTIATE_TEST_SUITE_P(Fixtures, TransformTable,
                         ::testing::Values("base420", "base422", "prog420", "grey", "greyprog"));

// Comments and ICC profiles stay with the image.
TEST(Transform, CommentAndIccProfileAreKept) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "fixtures not made";
  const std::string icc = fx.dir + "/profile.icc", src = fx.dir + "/meta.jpg", out = fx.dir + "/meta_rot.jpg";
  {
    // 3000 patterned bytes stand for a profile. Only their survival is tested, never their meaning
    // as colour data.
    std::ofstream f(icc, std::ios::binary);
    for (int i = 0; i < 3000; i++)
      f.put(static_cast<char>(i * 7));
  }
  const std::string plain = fx.dir + "/meta_plain.jpg";
  // cjpeg embeds the profile first, then wrjpgcom copies that file to stdout with the comment
  // added. Either tool failing skips the test.
  if (!Fixtures::Run("cjpeg -quality 80 -icc '" + icc + "' -outfile '" + plain + "' '" + fx.dir + "/even.ppm'") ||
      !Fixtures::Run("wrjpgcom -comment 'kept words' '" + plain + "' > '" + src + "'"))
    GTEST_SKIP() << "cjpeg -icc or wrjpgcom missing";
  CmpTransformRecord r{sizeof(CmpTransformRecord), src.c_str(), out.c_str(), 0x0C, 0};
  ASSERT_EQ(fltTransform(&r), VK_SUCCESS);
  const std::vector<char> bytes = Read(out), profile = Read(icc);
  // A std::string built from iterators keeps zero bytes, which the search needs: the profile's
  // very first byte is 0.
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("kept words"), std::string::npos);
  EXPECT_NE(text.find("ICC_PROFILE"), std::string::npos);
  EXPECT_NE(text.find(std::string(profile.begin(), profile.begin() + 200)), std::string::npos);
  const std::string theirs = fx.dir + "/meta_jt.jpg";
  ASSERT_TRUE(Fixtures::Run("jpegtran -perfect -rotate 270 -outfile '" + theirs + "' '" + src + "'"));
  EXPECT_TRUE(Pixels(out) == Pixels(theirs));
}

TEST(Transform, InPlaceTwiceGivesTheImageBackAndBadRequestsAreRefused) {
  const Fixtures& fx = Get();
  if (!fx.ok)
    GTEST_SKIP() << "fixtures not made";
  const std::string copy = fx.dir + "/inplace.jpg";
  ASSERT_TRUE(Fixtures::Run("cp '" + fx.Path("base420_even") + "' '" + copy + "'"));
  const std::vector<char> before = Pixels(copy);
  // A null output path makes the transform replace the source file. Two half turns cancel exactly
  // here because 64 by 48 has no partial MCUs to lose.
  CmpTransformRecord r{sizeof(CmpTransformRecord), copy.c_str(), nullptr, 0x08, 0};
  ASSERT_EQ(fltTransform(&r), VK_SUCCESS);
  // Without this check a transform that did nothing would pass the round trip below.
  EXPECT_FALSE(Pixels(copy) == before);
  ASSERT_EQ(fltTransform(&r), VK_SUCCESS);
  EXPECT_TRUE(Pixels(copy) == before);

  EXPECT_EQ(fltTransform(nullptr), VK_ERR_INVALID_PARAMETER);
  // 0x10 lies outside the four low bits that the transforms use.
  CmpTransformRecord bad{sizeof(CmpTransformRecord), copy.c_str(), nullptr, 0x10, 0};
  EXPECT_EQ(fltTransform(&bad), VK_ERR_INVALID_PARAMETER);
  const std::string missing = fx.dir + "/none.jpg";
  CmpTransformRecord none{sizeof(CmpTransformRecord), missing.c_str(), nullptr, 0x04, 0};
  EXPECT_LT(fltTransform(&none), 0);
  // A cut file fails and leaves no output behind.
  const std::vector<char> whole = Read(fx.Path("base420_even"));
  const std::string cut = fx.dir + "/cut.jpg", out = fx.dir + "/cut_out.jpg";
  {
    std::ofstream f(cut, std::ios::binary);
    f.write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  }
  CmpTransformRecord c{sizeof(CmpTransformRecord), cut.c_str(), out.c_str(), 0x04, 0};
  EXPECT_LT(fltTransform(&c), 0);
  // The output must be absent or empty; Read() gives the same answer for both.
  EXPECT_TRUE(Read(out).empty());
  // A CMP file cut inside its header.
  const std::string cmp = fx.dir + "/x.cmp";
  {
    std::ofstream f(cmp, std::ios::binary);
    // Ten bytes, fewer than the 24 that the header takes up in the orientation test below.
    f << "VO12345678";
  }
  CmpTransformRecord k{sizeof(CmpTransformRecord), cmp.c_str(), nullptr, 0x04, 0};
  EXPECT_EQ(fltTransform(&k), VK_ERR_FILE_READ);
}

// A CMP file takes the transform in its header's orientation; its coded
// data stay as they are.
TEST(Transform, CmpFilesTurnTheirHeaderOrientation) {
  const int w = 24, h = 16;
  // Rows are 24 * 3 = 72 bytes, already a multiple of four, so no row padding question arises.
  std::vector<uint8_t> px(static_cast<size_t>(w) * 3 * h);
  for (size_t i = 0; i < px.size(); i++)
    px[i] = static_cast<uint8_t>(i * 7);
  CmpBitmapInfoHeader bh;
  memset(&bh, 0, sizeof bh);
  bh.biSize = sizeof bh;
  bh.biWidth = w;
  // A negative height marks the rows as top-down, the starting point of the orientation table
  // below.
  bh.biHeight = -h;
  bh.biBitCount = 24;
  std::vector<uint8_t> cmp(1 << 16);
  // Goes in as the buffer's capacity and comes back as the bytes written, to which `cmp` is then
  // cut.
  uint64_t size = cmp.size();
  ASSERT_EQ(fltSaveBuffer(px.data(), &bh, cmp.data(), &size, 25, 0, 5, nullptr, 0), VK_SUCCESS);
  cmp.resize(size);
  const char* tmp = getenv("TMPDIR");
  const std::string path = std::string(tmp ? tmp : "/tmp") + "/vk_cmptr_orient_" + std::to_string(getpid()) + ".cmp";
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before fltTransform opens it.
  auto write = [&](const std::vector<uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
  };
  // From top-down (orientation 1) each transform gives its TIFF orientation.
  struct Case {
    uint32_t transform, orientation;
  } cases[] = {{0x00, 1}, {0x01, 4}, {0x02, 2}, {0x04, 6}, {0x08, 3}, {0x0C, 8}, {0x06, 5}, {0x05, 7}};
  for (const Case& c : cases) {
    // The transform works in place, so each case has to start again from the untouched file or the
    // turns would add up.
    write(cmp);
    CmpTransformRecord r{sizeof(CmpTransformRecord), path.c_str(), nullptr, c.transform, 0};
    ASSERT_EQ(fltTransform(&r), VK_SUCCESS) << c.transform;
    const std::vector<char> got = Read(path);
    ASSERT_EQ(got.size(), cmp.size());
    // Byte 12 of the header holds the orientation. Everything from byte 24 on is coded data and
    // must be identical.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint8_t>(got[12])), c.orientation) << c.transform;
    EXPECT_TRUE(std::equal(cmp.begin() + 24, cmp.end(), reinterpret_cast<const uint8_t*>(got.data()) + 24));
  }
  // Four quarter turns come back to the start; 90 then a vertical flip is
  // the transverse.
  write(cmp);
  for (int i = 0; i < 4; i++) {
    CmpTransformRecord r{sizeof(CmpTransformRecord), path.c_str(), nullptr, 0x04, 0};
    ASSERT_EQ(fltTransform(&r), VK_SUCCESS);
  }
  // The steps are 1 to 6, 6 to 3, 3 to 8 and 8 back to 1.
  EXPECT_EQ(Read(path)[12], 1);
  std::vector<uint8_t> head(cmp.begin(), cmp.begin() + 24);
  // Clearing byte 21 also clears its 0x20 bit, the top-down mark. The vertical flip then takes
  // orientation 4 to 1, and the bit must come back with it.
  head[21] = 0;  // bottom-up rows: orientation 4
  ASSERT_EQ(CmpSetOrientation(head.data(), head.size(), 0x01), 0);
  EXPECT_EQ(head[12], 1);
  EXPECT_EQ(head[21] & 0x20, 0x20);
  // A header shorter than 24 bytes is a read error, while a full one with a wrong first letter is
  // a format error.
  EXPECT_EQ(CmpSetOrientation(head.data(), 20, 0x01), VK_ERR_FILE_READ);
  head[0] = 'X';
  EXPECT_EQ(CmpSetOrientation(head.data(), head.size(), 0x01), VK_ERR_FORMAT);
  // The turned file still decodes to the same pixels.
  std::vector<uint8_t> a(px.size()), b(px.size());
  ASSERT_EQ(fltLoadBuffer(cmp.data(), static_cast<int64_t>(cmp.size()), a.data(), 0, w, h, 24, nullptr, 0), VK_SUCCESS);
  // At this point the file has been through the four quarter turns.
  const std::vector<char> turned = Read(path);
  ASSERT_EQ(fltLoadBuffer(reinterpret_cast<const uint8_t*>(turned.data()), static_cast<int64_t>(turned.size()), b.data(),
                          0, w, h, 24, nullptr, 0),
            VK_SUCCESS);
  EXPECT_TRUE(a == b);
  unlink(path.c_str());
}

}  // namespace cmptransform_test
