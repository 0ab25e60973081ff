// Reads of one file on several threads at once, each into its own drawing,
// equal the serial read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "DxfTestSupport.h"
#include "vkbitmap.h"
#include "VkScratch.h"

namespace {

// Each of the 200 rounds adds a line, a circle and an ellipse. Rounds 0, 20, ... 180 also add a
// TEXT and an MTEXT, so the file holds 600 + 20 = 620 objects, the number asserted below.
std::string SampleFile() {
  std::vector<std::string> body;
  for (int i = 0; i < 200; i++) {
    const std::string x = std::to_string(i);
    body.insert(body.end(), {"0", "LINE", "8", "L" + std::to_string(i % 7), "10", x, "20", "0", "11", x, "21", "5",
                             "0", "CIRCLE", "10", x, "40", "2", "62", std::to_string(1 + i % 250), "0", "ELLIPSE",
                             "10", x, "11", "3", "21", "3", "40", "0.5"});
    // Texts measure their faces on each reader's own engine.
    if (i % 20 == 0)
      body.insert(body.end(), {"0", "TEXT", "10", x, "20", "1", "40", "2", "1", "Text " + x, "0", "MTEXT", "10", x,
                               "20", "3", "40", "1.5", "71", std::to_string(1 + i % 9), "1", "One\\PTwo"});
  }
  return dxftest::EntitiesFile(body);
}

// A failed read counts as 0, which cannot pass for 620, so a worker thread reports its failure
// through its slot and the gtest checks stay on the main thread.
size_t CountObjects(const std::string& bytes) {
  dxftest::Drawing d;
  if (dxftest::Read(bytes, d.get()) != 1) return 0;
  dxftest::AllObjects all(d.get());
  return all.objects.size();
}

TEST(DxfConcurrency, ParallelReadsEqualTheSerialOne) {
  const std::string bytes = SampleFile();
  const size_t serial = CountObjects(bytes);
  ASSERT_EQ(serial, 620u);
  size_t counts[4] = {};
  std::vector<std::thread> threads;
  // The threads share the bytes read-only, and each writes its own slot. The slots are compared
  // after the joins.
  for (auto& c : counts) threads.emplace_back([&bytes, &c] { c = CountObjects(bytes); });
  for (auto& t : threads) t.join();
  for (size_t c : counts) EXPECT_EQ(c, serial);
}

}  // namespace

extern "C" int fltLoad(FilterLoadRecord* record);

namespace {

struct PageInk {
  size_t ink = 0;
};

// Counts bytes, not pixels: a 96 pixel row at 24 bits has 288 of them, and a black pixel adds
// three.
int CountInk(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  for (int32_t x = 0; x < bitmap->Width * 3; x++) static_cast<PageInk*>(user)->ink += row[x] < 128;
  return 1;
}

size_t PageOf(const std::string& path) {
  FilterLoadOptions options = {};
  FilterFileInfo fi = {};
  fi.uStructSize = sizeof(fi);
  BITMAPHANDLE target;
  std::memset(&target, 0, sizeof(target));
  V_InitBitmap(&target, sizeof(target), 96, 64, 24);
  PageInk ink;
  FilterLoadRecord load = {};
  load.FileName = path.c_str();
  load.Bitmap = &target;
  load.Callback = CountInk;
  load.UserData = &ink;
  load.PageWidth = 96;
  load.PageHeight = 64;
  load.FileInfo = &fi;
  load.Options = &options;
  return fltLoad(&load) == 1 ? ink.ink : 0;
}

TEST(DxfConcurrency, ParallelPagesOfOneFileEqualTheSerialOne) {
  const std::string path = vk_scratch::ProcessDir() + "/dxf_concurrent_pages.dxf";
  {
    const std::string bytes = SampleFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const size_t serial = PageOf(path);
  // PageOf gives 0 for a failed load as well as for a blank page. Without this check, five
  // failures would compare equal and pass.
  ASSERT_GT(serial, 0u);
  size_t inks[4] = {};
  std::vector<std::thread> threads;
  for (auto& n : inks) threads.emplace_back([&path, &n] { n = PageOf(path); });
  for (auto& t : threads) t.join();
  for (size_t n : inks) EXPECT_EQ(n, serial);
  // The threads open the file by its path, so it is removed after they are joined.
  std::remove(path.c_str());
}

}  // namespace
