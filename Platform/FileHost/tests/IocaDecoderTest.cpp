// Image segments of print streams through the load-from-memory function
// (format 254), against the PIL images make_ioca_fixtures.py coded them
// from (and djpeg's reading of the same JPEG data).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IocaDecoder.h"
#include "VkFixtureCache.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// The lambda runs once per process, so later calls only return the stored path. The folder is
// keyed by a hash of the generator script, so an edited script gets a different key from that of
// its old output.
const std::string& FixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const std::string script = from + "/make_ioca_fixtures.py";
    const std::string d = vk_fixture_cache::KeyedFolder("ioca_fixtures", vk_fixture_cache::HashFile(script));
    vk_fixture_cache::MakeOnceByCommand(d, "made", "/usr/bin/python3 '" + script + "' '" + d + "' >'" + d +
                                                       "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

struct Case {
  std::string name;
  int status = 0;
  std::string compare;
  int width = 0, height = 0;
};

// A line with fewer than five readable fields is dropped, and an unreadable model.txt gives an
// empty list. The count check in the decode test turns that into a failure instead of a pass over
// no cases.
std::vector<Case> Cases() {
  std::vector<Case> out;
  std::ifstream in(FixtureDir() + "/model.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Case c;
    if (words >> c.name >> c.status >> c.compare >> c.width >> c.height) out.push_back(c);
  }
  return out;
}

struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

Pnm ReadPnm(const std::string& path) {
  Pnm p;
  const std::string bytes = vk_fixture_cache::FileBytes(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> p.width >> p.height >> maxValue;
  // Exactly one whitespace byte separates the header from the samples. Left unread, it would shift
  // each sample by one.
  in.get();
  p.channels = magic == "P6" ? 3 : 1;
  const size_t n = static_cast<size_t>(p.width) * p.height * p.channels;
  p.pixels.resize(n);
  // A short file leaves its missing samples at zero, since resize has already cleared them.
  in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(n));
  return p;
}

// The format word set here is what selects the segment decoder; info must be non-null and is wiped
// first.
int Load(const std::string& bytes, BITMAPHANDLE* bitmap, FilterFileInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->uStructSize = VK_FILEINFO_SIZE;
  info->Format = vkfil::kIocaSegmentFormat;
  return V_LoadBitmapMemoryA(bytes.data(), bitmap, sizeof *bitmap, 0, 1, bytes.size(), nullptr, info);
}

TEST(IocaSegments, DecodeToTheirSourceImages) {
  const std::vector<Case> cases = Cases();
  ASSERT_GE(cases.size(), 20u) << "fixtures in " << FixtureDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = vk_fixture_cache::FileBytes(FixtureDir() + "/" + c.name + ".ioca");
    ASSERT_FALSE(bytes.empty());
    BITMAPHANDLE bitmap{};
    FilterFileInfo info{};
    const int status = Load(bytes, &bitmap, &info);
    EXPECT_EQ(status, c.status);
    // Status 1 is success. A refused segment must leave no pixel data, so there is nothing to
    // compare or free.
    if (status != 1) {
      EXPECT_EQ(bitmap.Data, nullptr);
      continue;
    }
    const Pnm expected = ReadPnm(FixtureDir() + "/" + c.name + ".pnm");
    // The sizes are asserted, not just expected, because the loop below indexes the reference
    // pixels by the bitmap's coordinates.
    ASSERT_EQ(bitmap.Width, expected.width);
    ASSERT_EQ(bitmap.Height, expected.height);
    EXPECT_EQ(info.Width, expected.width);
    EXPECT_EQ(bitmap.XResolution, 240);
    double squared = 0;
    int64_t differ = 0, samples = 0;
    for (int y = 0; y < bitmap.Height; ++y)
      for (int x = 0; x < bitmap.Width; ++x) {
        // Red sits in the low byte, which gives got the R, G, B order of the reference. For a
        // one-channel reference only red is compared.
        const uint32_t colour = static_cast<uint32_t>(V_GetPixelColor(&bitmap, y, x));
        const uint8_t got[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                static_cast<uint8_t>(colour >> 16)};
        for (int k = 0; k < expected.channels; ++k) {
          // With width 10 and 3 channels, y=2, x=3, k=1 reads sample (20 + 3) * 3 + 1 = 70.
          const int want = expected.pixels[(static_cast<size_t>(y) * expected.width + x) * expected.channels + k];
          const int d = got[k] - want;
          squared += d * d;
          differ += d != 0;
          ++samples;
        }
      }
    if (c.compare == "exact") {
      EXPECT_EQ(differ, 0);
    } else {
      const double mse = squared / static_cast<double>(samples);
      // Identical images would divide by zero, hence the fixed 99. The 40 dB floor allows a mean
      // squared error of about 6.5, roughly 2.5 levels a sample.
      const double psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
      EXPECT_GE(psnr, 40.0);
    }
    if (bitmap.BitsPerPixel == 1) {
      VK_RGBQUAD palette[2];
      ASSERT_EQ(V_GetBitmapColors(&bitmap, 0, 2, palette), 2);
      EXPECT_EQ(palette[0].rgbRed, 255);  // 0 is the background, 1 the ink
      EXPECT_EQ(palette[1].rgbRed, 0);
    }
    V_FreeBitmap(&bitmap);
  }
}

// Tries prefixes of 1, 8, 15 and so on bytes. A cut may still decode, so success and a negative
// status both pass, but zero or another positive value fails.
TEST(IocaSegments, CutAnywhereAnswersWithoutCrashing) {
  const std::string bytes = vk_fixture_cache::FileBytes(FixtureDir() + "/bilevel_g4_203.ioca");
  ASSERT_FALSE(bytes.empty());
  for (size_t cut = 1; cut < bytes.size(); cut += 7) {
    BITMAPHANDLE bitmap{};
    FilterFileInfo info{};
    const int status = Load(bytes.substr(0, cut), &bitmap, &info);
    EXPECT_TRUE(status == 1 || status < 0);
    if (status == 1) V_FreeBitmap(&bitmap);
  }
}

TEST(IocaSegments, OtherFormatsStillSniffAndRefuseSegments) {
  const std::string bytes = vk_fixture_cache::FileBytes(FixtureDir() + "/bilevel_raw_160.ioca");
  BITMAPHANDLE bitmap{};
  // Without the format word a segment is not a picture the host sniffs.
  EXPECT_EQ(V_LoadBitmapMemoryA(bytes.data(), &bitmap, sizeof bitmap, 0, 1, bytes.size(), nullptr, nullptr),
            VK_ERR_FORMAT);
}

}  // namespace
