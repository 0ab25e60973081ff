// The test plug-in driven by the file host stand-in: registration, loading
// the module, information and concurrent page loads through the host's slot.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "TestPackage.h"
#include "TestPlugin.h"
#include "ZipFiles.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

bool PageIs(const BITMAPHANDLE& bitmap, int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r) {
  if (bitmap.Width != width || bitmap.Height != height || bitmap.BitsPerPixel != 24 || !bitmap.Data) return false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.Data + static_cast<size_t>(y) * bitmap.BytesPerLine;
    for (int32_t x = 0; x < width; ++x)
      if (row[3 * x] != b || row[3 * x + 1] != g || row[3 * x + 2] != r) return false;
  }
  return true;
}

}  // namespace

TEST(FileHost, LoadsPagesThroughTheTestPlugin) {
  static const uint8_t kZipMagic[] = {'P', 'K', 3, 4};
  FilterRegistration reg{};
  reg.uStructSize = sizeof reg;
  reg.LibraryName = "libvktestplugin.so";
  reg.Format = kTestPluginFormat;
  reg.Kind = 901;
  reg.Concurrency = VK_CONCURRENT_PARALLEL;
  reg.Extensions = "tstp";
  reg.Magic = kZipMagic;
  reg.MagicLength = sizeof kZipMagic;
  ASSERT_EQ(V_RegisterFilter(&reg), 1);

  ScratchDir dir;
  const std::string path = dir.File("pages.tstp");
  WriteBytes(path, Package("<pages><page w='40' h='30' color='FF0000'/><page w='20' h='3' color='00FF00'/></pages>"));
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), 1) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, sizeof info), 1) << V_FileHostLastError();
  EXPECT_EQ(info.Format, kTestPluginFormat);
  EXPECT_EQ(info.TotalPages, 2);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < 6; ++r) {
        const int32_t page = 1 + (t + r) % 2;
        FileHostLoadRequest request{};
        request.uStructSize = sizeof request;
        request.Page = page;
        request.BitsPerPixel = 24;
        request.Order = VK_ORDER_BGR;
        request.Settings.uStructSize = sizeof(RenderSettings);
        request.Settings.XResolution = request.Settings.YResolution = 96;
        BITMAPHANDLE bitmap;
        std::memset(&bitmap, 0, sizeof bitmap);
        const int status = V_FileHostLoadPage(document, &request, &bitmap);
        const bool ok = status == 1 && (page == 1 ? PageIs(bitmap, 40, 30, 0, 0, 0xFF) : PageIs(bitmap, 20, 3, 0, 0xFF, 0));
        if (!ok) ++failures;
        V_FreeBitmap(&bitmap);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(V_FileHostClose(document), 1);
  EXPECT_EQ(V_FileHostShutdown(), 1);
}
