// The row road of JPEG files through the JPEG plug-in: rows come while the
// file is being decoded (a sink that stops at a row stops the decode
// there), they are the whole decode's rows, and the files the plug-in
// decodes whole are answered before anything is decoded.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageCodecs.h"
#include "Picture.h"
#include "vkstatus.h"

namespace {

std::string Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_jpegrows_XXXXXX";
  return mkdtemp(&t[0]) ? t : std::string();
}

// cjpeg's file of a w x h gradient (grey or colour), empty when it fails.
std::vector<uint8_t> Cjpeg(const std::string& dir, int w, int h, bool grey, const char* args) {
  const std::string pnm = dir + "/in.pnm", jpg = dir + "/out.jpg";
  std::ofstream out(pnm, std::ios::binary);
  out << (grey ? "P5\n" : "P6\n") << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < (grey ? 1 : 3); ++c) out.put(static_cast<char>((x * 5 + y * 3 + c * 80) & 255));
  out.close();
  if (std::system(("cjpeg " + std::string(args) + " -outfile '" + jpg + "' '" + pnm + "'").c_str()) != 0) return {};
  std::ifstream in(jpg, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(JpegDecodeRows, PluginFramesComeAsTheyAreDecoded) {
  if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "cjpeg missing";
  const std::string dir = Scratch();
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* args;
    bool grey;
  } cases[] = {{"-sample 2x2", false}, {"-progressive -sample 1x2", false}, {"-grayscale -restart 1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const int w = 77, h = 91;
    const std::vector<uint8_t> bytes = Cjpeg(dir, w, h, c.grey, c.args);
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(vkfil::PluginDecodesWhole(bytes.data(), bytes.size()));
    vkfil::Picture whole;
    vkfil::ImageDetails details;
    ASSERT_EQ(VK_SUCCESS, vkfil::JpegDecodeFile(bytes.data(), bytes.size(), whole, details));
    // Every row, in order, the whole decode's.
    vkfil::Picture head;
    int32_t next = 0, wrong = 0;
    const size_t tight = static_cast<size_t>(w) * (c.grey ? 1 : 3);
    ASSERT_EQ(VK_SUCCESS, vkfil::JpegDecodeFileRows(bytes.data(), bytes.size(), head, details,
                                                    [&](const vkfil::Picture& pic, const uint8_t* row, int32_t y) {
                                                      wrong += y != next++ || pic.bpp != whole.bpp ||
                                                               std::memcmp(row, whole.Row(y), tight) != 0;
                                                      return VK_SUCCESS;
                                                    }));
    EXPECT_EQ(h, next);
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(whole.xdpi, head.xdpi);
    // A sink's refusal at row 20 ends the decode there, with its status.
    vkfil::Picture stopped;
    next = 0;
    EXPECT_EQ(VK_ERR_USER_ABORT, vkfil::JpegDecodeFileRows(bytes.data(), bytes.size(), stopped, details,
                                                           [&](const vkfil::Picture&, const uint8_t*, int32_t y) {
                                                             next = y + 1;
                                                             return y == 20 ? VK_ERR_USER_ABORT : VK_SUCCESS;
                                                           }));
    EXPECT_EQ(21, next);
  }
  // The rows above were the plug-in's.
  void* plugin = dlopen("libvfcmp.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(nullptr, plugin);
  if (plugin) dlclose(plugin);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
