// Reads of one file on several threads at once, each into its own drawing,
// equal the serial read.
#include <gtest/gtest.h>

#include <thread>

#include "DxfTestSupport.h"

namespace {

std::string SampleFile() {
  std::vector<std::string> body;
  for (int i = 0; i < 200; i++) {
    const std::string x = std::to_string(i);
    body.insert(body.end(), {"0", "LINE", "8", "L" + std::to_string(i % 7), "10", x, "20", "0", "11", x, "21", "5",
                             "0", "CIRCLE", "10", x, "40", "2", "62", std::to_string(1 + i % 250), "0", "ELLIPSE",
                             "10", x, "11", "3", "21", "3", "40", "0.5"});
  }
  return dxftest::EntitiesFile(body);
}

size_t CountObjects(const std::string& bytes) {
  dxftest::Drawing d;
  if (dxftest::Read(bytes, d.get()) != 1) return 0;
  dxftest::AllObjects all(d.get());
  return all.objects.size();
}

TEST(DxfConcurrency, ParallelReadsEqualTheSerialOne) {
  const std::string bytes = SampleFile();
  const size_t serial = CountObjects(bytes);
  ASSERT_EQ(serial, 600u);
  size_t counts[4] = {};
  std::vector<std::thread> threads;
  for (auto& c : counts) threads.emplace_back([&bytes, &c] { c = CountObjects(bytes); });
  for (auto& t : threads) t.join();
  for (size_t c : counts) EXPECT_EQ(c, serial);
}

}  // namespace
