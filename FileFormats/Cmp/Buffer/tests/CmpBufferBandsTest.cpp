// fltLoadBufferBands against fltLoadBuffer over files from cjpeg and Pillow:
// the same status and the same rows, whole and damaged, strict and
// tolerant, handed out top to bottom in bands of at most an MCU row.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Buffer/CmpBuffer.h"
#include "vkstatus.h"

namespace cmpbands_test {

constexpr uint32_t kTolerant = 0x1000000;

struct Scratch {
  std::string path;
  Scratch() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_cmpbands_XXXXXX";
    path = mkdtemp(&t[0]) ? t : std::string();
  }
  ~Scratch() {
    if (!path.empty())
      system(("rm -rf '" + path + "'").c_str());
  }
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Have(const char* what) { return system((std::string(what) + " >/dev/null 2>&1").c_str()) == 0; }

struct Case {
  const char* name;
  int width, height;
  bool grey;
  const char* cjpeg;   // cjpeg options; null: made by Pillow
  const char* pillow;  // Pillow save() keywords after the format
};

const Case kCases[] = {
    {"baseline420", 61, 45, false, "-sample 2x2", nullptr},
    {"baseline444", 61, 45, false, "-sample 1x1", nullptr},
    {"baseline422", 61, 45, false, "-sample 2x1", nullptr},
    {"baseline440", 61, 45, false, "-sample 1x2", nullptr},
    {"progressive420", 61, 45, false, "-progressive -sample 2x2", nullptr},
    {"progressive444", 33, 70, false, "-progressive -sample 1x1", nullptr},
    {"progressive440", 45, 61, false, "-progressive -sample 1x2", nullptr},
    {"grey", 61, 45, true, "-grayscale", nullptr},
    {"grey_progressive", 40, 77, true, "-grayscale -progressive", nullptr},
    {"restart_rows", 61, 45, false, "-restart 1 -sample 2x2", nullptr},
    {"restart_blocks", 64, 48, false, "-restart 5B -sample 2x1", nullptr},
    {"optimised", 50, 50, false, "-optimize -sample 2x2", nullptr},
    {"arithmetic", 61, 45, false, "-arithmetic -sample 2x2", nullptr},
    {"one_pixel", 1, 1, false, "-sample 2x2", nullptr},
    {"odd_17x9", 17, 9, false, "-sample 2x2", nullptr},
    {"wide_8001x3", 8001, 3, false, "-sample 2x2", nullptr},
    {"tall_9x301", 9, 301, false, "-restart 2 -sample 2x2", nullptr},
    {"pillow420", 61, 45, false, nullptr, "subsampling=2, quality=85"},
    {"pillow444", 37, 23, false, nullptr, "subsampling=0"},
    {"pillow_progressive", 64, 33, false, nullptr, "progressive=True, dpi=(300, 300)"},
    {"pillow_grey", 29, 41, true, nullptr, "dpi=(150, 150)"},
    {"pillow_srgb_profile", 41, 29, false, nullptr,
     "icc_profile=ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()"},
};

// A gradient with a disc and some noise, written as PNM (cjpeg) or by Pillow.
std::string MakeJpeg(const std::string& dir, const Case& c) {
  const std::string jpg = dir + "/" + c.name + ".jpg";
  if (c.cjpeg) {
    const std::string pnm = dir + "/" + c.name + (c.grey ? ".pgm" : ".ppm");
    std::ofstream out(pnm, std::ios::binary);
    out << (c.grey ? "P5\n" : "P6\n") << c.width << " " << c.height << "\n255\n";
    uint32_t s = 11;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        s = s * 1103515245u + 12345u;
        const bool disc = (x - c.width / 2) * (x - c.width / 2) + (y - c.height / 2) * (y - c.height / 2) <
                          c.width * c.height / 8;
        const unsigned char rgb[3] = {static_cast<unsigned char>(x * 255 / c.width),
                                      static_cast<unsigned char>(disc ? 200 : y * 255 / c.height),
                                      static_cast<unsigned char>((s >> 16) & 255)};
        out.write(reinterpret_cast<const char*>(rgb), c.grey ? 1 : 3);
      }
    out.close();
    const std::string cmd = std::string("cjpeg -quality 80 ") + c.cjpeg + " -outfile '" + jpg + "' '" + pnm + "'";
    return system(cmd.c_str()) == 0 ? jpg : std::string();
  }
  const std::string script = dir + "/" + c.name + ".py";
  std::ofstream(script) << "from PIL import Image, ImageCms\n"
                        << "w, h = " << c.width << ", " << c.height << "\n"
                        << "im = Image.new('RGB', (w, h))\n"
                        << "im.putdata([((x * 255) // w, (y * 255) // h, (x * y * 7) & 255)"
                        << " for y in range(h) for x in range(w)])\n"
                        << "im.convert('" << (c.grey ? "L" : "RGB") << "').save('" << jpg << "', 'JPEG', "
                        << c.pillow << ")\n";
  return system(("/usr/bin/python3 '" + script + "'").c_str()) == 0 ? jpg : std::string();
}

// What the band call handed out: the rows in order, and its bands' shape.
struct Collected {
  std::vector<uint8_t> pixels;
  size_t rowBytes = 0;
  int32_t next = 0, bands = 0, tallest = 0;
  bool inOrder = true;
};

int Collect(void* user, const uint8_t* rows, int32_t first, int32_t count) {
  Collected* c = static_cast<Collected*>(user);
  c->inOrder = c->inOrder && first == c->next && count > 0;
  c->next = first + count;
  c->bands++;
  c->tallest = std::max(c->tallest, count);
  memcpy(c->pixels.data() + static_cast<size_t>(first) * c->rowBytes, rows, static_cast<size_t>(count) * c->rowBytes);
  return VK_SUCCESS;
}

// The stream as it is, with one byte of its first scan's data changed
// (past the middle of the data), and cut to two thirds.
std::vector<std::vector<uint8_t>> Variants(const std::vector<uint8_t>& bytes) {
  std::vector<std::vector<uint8_t>> out{bytes};
  size_t at = 2;
  while (at + 4 < bytes.size() && bytes[at + 1] != 0xDA) at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  const size_t data = at + 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  if (data + 8 < bytes.size()) {
    for (const size_t from : {data + (bytes.size() - data) / 2, data + 1}) {
      std::vector<uint8_t> hurt = bytes;
      hurt[from] = static_cast<uint8_t>(hurt[from] == 0xFF ? 0x00 : ~hurt[from] & 0x7F);
      out.push_back(hurt);
    }
  }
  out.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3));
  return out;
}

TEST(BufferBands, RowsAndStatusAreTheWholeLoads) {
  if (!Have("command -v cjpeg") || !Have("/usr/bin/python3 -c 'import PIL.ImageCms'"))
    GTEST_SKIP() << "cjpeg or Pillow missing";
  Scratch dir;
  ASSERT_FALSE(dir.path.empty());
  int compared = 0, damagedCompared = 0;
  for (const Case& c : kCases) {
    const std::string jpg = MakeJpeg(dir.path, c);
    ASSERT_FALSE(jpg.empty()) << c.name;
    const std::vector<std::vector<uint8_t>> variants = Variants(ReadFile(jpg));
    const int32_t bpp = c.grey ? 8 : 24;
    const size_t rowBytes = static_cast<size_t>(c.width) * bpp / 8;
    for (size_t v = 0; v < variants.size(); v++) {
      const std::vector<uint8_t>& s = variants[v];
      int32_t strict = 0;
      for (const uint32_t flags : {0u, kTolerant}) {
        SCOPED_TRACE(std::string(c.name) + " variant " + std::to_string(v) + (flags ? " tolerant" : " strict"));
        std::vector<uint8_t> whole(rowBytes * c.height, 0x5A);
        const int32_t expected = fltLoadBuffer(s.data(), static_cast<int64_t>(s.size()), whole.data(), 0, c.width,
                                               c.height, bpp, nullptr, flags);
        if (!flags)
          strict = expected;
        Collected got;
        got.rowBytes = rowBytes;
        got.pixels.assign(whole.size(), 0xA5);
        int32_t passed = 12345;
        const int32_t status = fltLoadBufferBands(s.data(), static_cast<int64_t>(s.size()), c.width, c.height, bpp,
                                                  flags, Collect, &got, &passed);
        EXPECT_EQ(expected, status);
        EXPECT_TRUE(got.inOrder);
        if (expected != VK_SUCCESS || status != VK_SUCCESS)
          continue;
        EXPECT_EQ(c.height, got.next);
        EXPECT_TRUE(whole == got.pixels);
        // A band is one MCU row: 16 rows at most, never the picture.
        EXPECT_LE(got.tallest, 16);
        EXPECT_EQ(got.bands, (c.height + got.tallest - 1) / got.tallest);
        // The tolerant decode tells what the strict one failed with.
        EXPECT_EQ(strict == VK_SUCCESS ? 0 : strict, passed);
        compared++;
        damagedCompared += strict != VK_SUCCESS;
      }
    }
  }
  EXPECT_GE(compared, 50);
  EXPECT_GE(damagedCompared, 10);
}

// Streams the call does not hand out: CMP and TIFF bytes, frames of
// another size than asked (a field of a larger buffer too), bad arguments;
// an output's refusal stops the decode with its status.
TEST(BufferBands, DeclinedAndRefused) {
  if (!Have("command -v cjpeg"))
    GTEST_SKIP() << "cjpeg missing";
  Scratch dir;
  const Case c = kCases[0];
  const std::vector<uint8_t> s = ReadFile(MakeJpeg(dir.path, c));
  ASSERT_FALSE(s.empty());
  Collected got;
  got.rowBytes = static_cast<size_t>(c.width) * 3;
  got.pixels.resize(got.rowBytes * c.height);
  const int64_t n = static_cast<int64_t>(s.size());
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, fltLoadBufferBands(s.data(), n, c.width + 1, c.height, 24, 0, Collect, &got, nullptr));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, fltLoadBufferBands(s.data(), n, c.width, c.height * 2, 24, 0, Collect, &got, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoadBufferBands(nullptr, n, c.width, c.height, 24, 0, Collect, &got, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoadBufferBands(s.data(), n, c.width, c.height, 24, 0, nullptr, &got, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoadBufferBands(s.data(), n, 0, c.height, 24, 0, Collect, &got, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoadBufferBands(s.data(), n, c.width, -c.height, 24, 0, Collect, &got, nullptr));
  EXPECT_EQ(VK_ERR_UNSUPPORTED_DEPTH, fltLoadBufferBands(s.data(), n, c.width, c.height, 8, 0, Collect, &got, nullptr));
  EXPECT_EQ(VK_ERR_UNSUPPORTED_DEPTH, fltLoadBufferBands(s.data(), n, c.width, c.height, 7, 0, Collect, &got, nullptr));
  const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0};
  EXPECT_EQ(VK_ERR_FORMAT, fltLoadBufferBands(tiff, sizeof tiff, 1, 1, 24, 0, Collect, &got, nullptr));
  const uint8_t cmp[] = {'V', 'O', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, fltLoadBufferBands(cmp, sizeof cmp, 1, 1, 24, 0, Collect, &got, nullptr));
  EXPECT_EQ(0, got.bands);
  // The output's status ends the run after its first band.
  int calls = 0;
  auto refuse = [](void* user, const uint8_t*, int32_t, int32_t) -> int {
    ++*static_cast<int*>(user);
    return VK_ERR_USER_ABORT;
  };
  EXPECT_EQ(VK_ERR_USER_ABORT, fltLoadBufferBands(s.data(), n, c.width, c.height, 24, 0, refuse, &calls, nullptr));
  EXPECT_EQ(1, calls);
}

// A progressive stream whose last scan comes again after every coefficient
// is complete: the whole tolerant load delivers the rows twice and keeps
// the second pass, so the band call, whose first pass has gone out,
// declines; strict, both refuse the scan alike.
TEST(BufferBands, APassAfterTheCompleteOneIsDeclined) {
  if (!Have("command -v cjpeg"))
    GTEST_SKIP() << "cjpeg missing";
  Scratch dir;
  const Case c = kCases[4];  // progressive 4:2:0
  const std::vector<uint8_t> s = ReadFile(MakeJpeg(dir.path, c));
  ASSERT_GT(s.size(), 4u);
  size_t last = 0;
  for (size_t i = 0; i + 1 < s.size(); i++)
    if (s[i] == 0xFF && s[i + 1] == 0xDA)
      last = i;
  std::vector<uint8_t> again(s.begin(), s.end() - 2);
  again.insert(again.end(), s.begin() + static_cast<std::ptrdiff_t>(last), s.end());
  Collected got;
  got.rowBytes = static_cast<size_t>(c.width) * 3;
  got.pixels.resize(got.rowBytes * c.height);
  std::vector<uint8_t> whole(got.pixels.size());
  const int64_t n = static_cast<int64_t>(again.size());
  const int32_t strict = fltLoadBuffer(again.data(), n, whole.data(), 0, c.width, c.height, 24, nullptr, 0);
  EXPECT_LT(strict, 0);
  EXPECT_EQ(strict, fltLoadBufferBands(again.data(), n, c.width, c.height, 24, 0, Collect, &got, nullptr));
  ASSERT_EQ(VK_SUCCESS, fltLoadBuffer(again.data(), n, whole.data(), 0, c.width, c.height, 24, nullptr, kTolerant));
  got = Collected();
  got.rowBytes = static_cast<size_t>(c.width) * 3;
  got.pixels.resize(got.rowBytes * c.height);
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE,
            fltLoadBufferBands(again.data(), n, c.width, c.height, 24, kTolerant, Collect, &got, nullptr));
  EXPECT_EQ(c.height, got.next);  // the first pass went out whole, once
  EXPECT_TRUE(got.inOrder);
}

}  // namespace cmpbands_test
