// Pages written band by band as they are drawn: the same bytes as the page
// collected whole and then saved, for every depth, order, width and band
// height; pages it cannot write that way are declined before any use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BitmapBridge.h"
#include "ImageCodecs.h"
#include "PageFileWriter.h"
#include "RowSink.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

using vkfil::PageFileWriter;
using vkfil::RowSink;

// Memory that takes bytes at any offset, as a file does.
class MemoryFile : public vkfil::ByteSink {
 public:
  bool Put(const uint8_t* data, size_t size) override { return PutAt(m_end, data, size); }
  bool PutAt(uint64_t offset, const uint8_t* data, size_t size) override {
    if (offset + size > bytes.size()) bytes.resize(offset + size, 0xEE);
    std::memcpy(bytes.data() + offset, data, size);
    if (offset + size > m_end && offset <= m_end) m_end = offset + size;
    return true;
  }
  std::vector<uint8_t> bytes;

 private:
  uint64_t m_end = 0;
};

struct Band {
  int32_t width, height, bpp, order, bandRows, format, resolution;
};

// The plug-in's page description with rows of a pattern that differs per
// row, column and band.
struct Drawn {
  BITMAPHANDLE page;
  std::vector<uint8_t> rows;  // packed, top-down
  size_t packed;
  explicit Drawn(const Band& c) {
    std::memset(&page, 0, sizeof page);
    EXPECT_EQ(VK_SUCCESS, V_CreateBitmap(&page, sizeof page, VK_MEMORY_CONVENTIONAL, c.width, c.height, c.bpp,
                                         c.order, nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
    page.XResolution = page.YResolution = 144;
    packed = (static_cast<size_t>(c.width) * c.bpp + 7) / 8;
    rows.resize(packed * c.height);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // Flat runs too, which the filters and deflate treat differently.
    for (size_t i = 0; i < rows.size() / 3; ++i) rows[i] = 0xFF;
  }
  ~Drawn() { V_FreeBitmap(&page); }
  int Send(RowSink& sink, int32_t bandRows, bool swapFirstBands = false) {
    std::vector<int32_t> starts;
    for (int32_t y = 0; y < page.Height; y += bandRows) starts.push_back(y);
    if (swapFirstBands && starts.size() > 1) std::swap(starts[0], starts[1]);
    for (int32_t y : starts) {
      const int32_t n = std::min(bandRows, page.Height - y);
      const int st = RowSink::Callback(nullptr, &page, rows.data() + packed * y, 3u, y, n, &sink);
      if (st != VK_SUCCESS) return st;
    }
    return VK_SUCCESS;
  }
};

// The whole-page road: the rows collected into the page bitmap, then coded.
std::vector<uint8_t> WholePage(const Band& c) {
  Drawn drawn(c);
  BITMAPHANDLE dest;
  std::memset(&dest, 0, sizeof dest);
  RowSink sink(&dest, VK_VIEW_TOPLEFT, nullptr, nullptr, nullptr);
  EXPECT_EQ(VK_SUCCESS, drawn.Send(sink, c.bandRows));
  EXPECT_EQ(VK_SUCCESS, sink.Finish());
  if (c.resolution > 0) dest.XResolution = dest.YResolution = c.resolution;
  vkfil::Picture pic;
  EXPECT_EQ(VK_SUCCESS, vkfil::BitmapToPicture(&dest, pic, true));
  std::vector<uint8_t> out;
  vkfil::VectorSink file(out);
  EXPECT_EQ(VK_SUCCESS, c.format == VK_FMT_PNG ? vkfil::PngEncodeTo(pic, file) : vkfil::BmpEncodeTo(pic, file));
  V_FreeBitmap(&dest);
  return out;
}

std::string Name(const Band& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bpp) + "-bit order " +
         std::to_string(c.order) + " bands of " + std::to_string(c.bandRows) + (c.format == VK_FMT_PNG ? " PNG" : " BMP");
}

TEST(PageFileWriter, BandsMakeTheBytesOfTheWholePageSave) {
  const Band cases[] = {
      {816, 1056, 24, VK_ORDER_BGR, 64, VK_FMT_BMP, 0},    // a Letter page at 96 dpi
      {816, 1056, 24, VK_ORDER_BGR, 64, VK_FMT_PNG, 0},
      {333, 217, 24, VK_ORDER_RGB, 7, VK_FMT_BMP, 0},      // padded rows, R,G,B order
      {333, 217, 24, VK_ORDER_RGB, 7, VK_FMT_PNG, 0},
      {1, 1, 24, VK_ORDER_BGR, 1, VK_FMT_BMP, 0},
      {1, 1, 24, VK_ORDER_BGR, 1, VK_FMT_PNG, 0},
      {301, 2000, 24, VK_ORDER_BGR, 2000, VK_FMT_BMP, 300}, // one band; taller than a BMP write
      {301, 457, 8, VK_ORDER_BGR, 13, VK_FMT_BMP, 0},      // grey
      {301, 457, 8, VK_ORDER_BGR, 13, VK_FMT_PNG, 0},
      {53, 40, 4, VK_ORDER_BGR, 3, VK_FMT_BMP, 0},
      {53, 40, 4, VK_ORDER_BGR, 3, VK_FMT_PNG, 0},
      {1275, 1650, 1, VK_ORDER_BGR, 100, VK_FMT_BMP, 0},   // bilevel at 150 dpi
      {1275, 1650, 1, VK_ORDER_BGR, 1, VK_FMT_PNG, 200},
      {9, 5, 1, VK_ORDER_BGR, 2, VK_FMT_PNG, 0},
  };
  for (const Band& c : cases) {
    const std::vector<uint8_t> expected = WholePage(c);
    Drawn drawn(c);
    MemoryFile file;
    PageFileWriter writer(file, c.format, c.resolution);
    RowSink sink(nullptr, VK_VIEW_TOPLEFT, nullptr, nullptr, nullptr);
    sink.SetBands(&writer);
    ASSERT_EQ(VK_SUCCESS, drawn.Send(sink, c.bandRows)) << Name(c);
    ASSERT_EQ(VK_SUCCESS, writer.Finish()) << Name(c);
    EXPECT_FALSE(writer.Declined()) << Name(c);
    ASSERT_FALSE(expected.empty()) << Name(c);
    EXPECT_TRUE(file.bytes == expected) << Name(c) << ": " << file.bytes.size() << " bytes against " << expected.size();
  }
}

TEST(PageFileWriter, PagesItCannotWriteAsTheyComeAreDeclinedOrFailed) {
  struct Refused {
    const char* name;
    Band band;
    bool outOfOrder;
    bool shortPage;
    bool declined;
  } cases[] = {
      {"32-bit pixels (alpha decided by the whole page)", {40, 30, 32, VK_ORDER_BGR, 5, VK_FMT_PNG, 0}, false, false, true},
      {"16-bit pixels", {40, 30, 16, VK_ORDER_BGR, 5, VK_FMT_BMP, 0}, false, false, true},
      {"bands out of order", {40, 30, 24, VK_ORDER_BGR, 5, VK_FMT_BMP, 0}, true, false, true},
      {"a short page", {40, 30, 24, VK_ORDER_BGR, 5, VK_FMT_PNG, 0}, false, true, false},
  };
  for (const Refused& c : cases) {
    Drawn drawn(c.band);
    MemoryFile file;
    PageFileWriter writer(file, c.band.format, 0);
    RowSink sink(nullptr, VK_VIEW_TOPLEFT, nullptr, nullptr, nullptr);
    sink.SetBands(&writer);
    int st = VK_SUCCESS;
    if (c.shortPage) {
      st = RowSink::Callback(nullptr, &drawn.page, drawn.rows.data(), 3u, 0, 10, &sink);
      EXPECT_EQ(VK_SUCCESS, st) << c.name;
    } else {
      st = drawn.Send(sink, c.band.bandRows, c.outOfOrder);
      EXPECT_EQ(VK_ERR_USER_ABORT, st) << c.name;
    }
    EXPECT_EQ(c.declined, writer.Declined()) << c.name;
    EXPECT_NE(VK_SUCCESS, writer.Finish()) << c.name;
    // Declined before the first byte, or (out of order) at the first
    // band out of place; either way the file is remade whole.
    if (c.declined && !c.outOfOrder) EXPECT_TRUE(file.bytes.empty()) << c.name;
  }
}

}  // namespace
