// fltLoad of pages of one file from several threads at once: a call owns
// its document or the slot's kept one, so the rows match a single-threaded
// load; the slot keeps the opened file across pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkpdfpsengine.h"

// Declared by hand: C linkage carries no parameter types, so a mismatch with the filter's
// definitions would still link.
extern "C" int fltLoad(FilterLoadRecord* record);
extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace pdf_filter_load_test {

// What one load delivered: the pixels, the number of rows (-1 when the load failed) and the flags
// of its callbacks ORed together.
struct RowCopy {
  std::vector<uint8_t> bytes;
  int rows = 0;
  uint32_t flagsSeen = 0;
};

// Stands in for the host's row callback. Each band is copied to the place its first row gives and
// the buffer only grows, so the result does not depend on band order. Rows are packed at width * 3
// bytes without padding. The filter goes on only while this returns 1.
int KeepRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row, int32_t count,
             void* user) {
  auto* copy = static_cast<RowCopy*>(user);
  const size_t rowBytes = size_t(bitmap->Width) * 3;
  if (copy->bytes.size() < (size_t(row) + count) * rowBytes) copy->bytes.resize((size_t(row) + count) * rowBytes);
  memcpy(copy->bytes.data() + size_t(row) * rowBytes, rows, rowBytes * count);
  copy->rows += count;
  copy->flagsSeen |= flags;
  return 1;
}

// Four letter pages of text and shapes, written here.
std::string WriteFourPages() {
  // The whole file is built in memory, so each object's byte offset is known when the
  // cross-reference table is written.
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  // Objects are numbered in the order they are added, starting at 1. The fixed references such as
  // "3 0 R" for the font depend on that order.
  auto add = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  // Each page object is followed by its content stream, so the pages have the even numbers 4 to
  // 10.
  add("<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R] /Count 4 >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int page = 0; page < 4; ++page) {
    // The size is read before add appends this page: with 3 objects present the page becomes 4 and
    // its content 3 + 2 = 5.
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(offsets.size() + 2) + " 0 R >>");
    // The rectangle moves (x = 50, 90, 130, 170) and the text grows from page to page, so rows of
    // the wrong page cannot pass a comparison.
    const std::string content = "0 0 1 rg " + std::to_string(50 + page * 40) + " 300 200 150 re f BT /F1 " +
                                std::to_string(20 + page * 6) + " Tf 72 650 Td (Page " + std::to_string(page + 1) +
                                " of four) Tj ET";
    add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const size_t xref = pdf.size();
  // One entry more than there are objects, for the free entry 0.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[32];
    // A table entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter,
    // then a space and a newline.
    snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  const char* tmp = getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vfpdf_load_" + std::to_string(getpid()) + ".pdf";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "";
  fwrite(pdf.data(), 1, pdf.size(), f);
  fclose(f);
  return path;
}

// Loads one page through fltLoad and returns what KeepRows collected. The callback is set even
// when an engine is given, so rows sent to a drawing host by mistake would be counted. The record
// points at locals, which live just long enough for the call.
RowCopy LoadPage(const std::string& file, int page, int dpi, vkdrw::Engine* engine = nullptr,
                 FilterDataSlot* slot = nullptr) {
  RowCopy copy;
  BITMAPHANDLE templ;
  memset(&templ, 0, sizeof templ);
  // Its 1 by 1 size does not matter: the filter works out the page size from the resolution and
  // takes only the order, and a fallback resolution, from this bitmap.
  V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, 1, 1, 24);
  templ.Order = VK_ORDER_RGB;
  FilterLoadOptions options;
  memset(&options, 0, sizeof options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadRecord record;
  memset(&record, 0, sizeof record);
  record.FileName = file.c_str();
  record.Bitmap = &templ;
  record.Callback = KeepRows;
  record.UserData = &copy;
  record.FileInfo = &info;
  record.Options = &options;
  record.Settings.uStructSize = sizeof record.Settings;
  record.Settings.XResolution = dpi;
  record.Settings.YResolution = dpi;
  record.Engine = engine;
  record.Slot = slot;
  // -1 tells a failed load from one that succeeded without rows, which is what a drawing host
  // gets.
  if (fltLoad(&record) != 1) copy.rows = -1;
  return copy;
}

// fltInfo of page 1 with the host's slot, as the host opens a file.
int DescribeInto(const std::string& file, FilterDataSlot* slot) {
  FilterLoadOptions options;
  memset(&options, 0, sizeof options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterInfoRecord record;
  memset(&record, 0, sizeof record);
  record.FileName = file.c_str();
  // No open handle is passed; the filter opens the file by its name.
  record.File = -1;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  return fltInfo(&record);
}

}  // namespace pdf_filter_load_test

TEST(PdfFilterLoad, AHostEngineGetsThePageDrawnAndNoRows) {
  using namespace pdf_filter_load_test;  // NOLINT
  const std::string file = WriteFourPages();
  ASSERT_FALSE(file.empty());
  const RowCopy rows = LoadPage(file, 2, 72);
  ASSERT_GT(rows.rows, 0);
  // The callback's width is not kept, so it is worked back from the byte count: bytes / 3 per
  // pixel / rows.
  const int32_t h = rows.rows, w = static_cast<int32_t>(rows.bytes.size() / 3 / h);
  BITMAPHANDLE target;
  memset(&target, 0, sizeof target);
  ASSERT_EQ(1, V_CreateBitmap(&target, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24, VK_ORDER_RGB, nullptr,
                              1, nullptr, 0));
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(1, V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &target));
  const RowCopy drawn = LoadPage(file, 2, 72, engine);
  // The engine goes before the bitmap it draws into is read and freed.
  V_Drw_Destroy(engine);
  EXPECT_EQ(0, drawn.rows) << "no rows for a drawing host";
  ASSERT_EQ(1, V_IntAccessBitmap(&target, 0));
  std::vector<uint8_t> pixels(rows.bytes.size());
  for (int32_t y = 0; y < h; ++y)
    ASSERT_GT(V_GetBitmapRow(&target, pixels.data() + size_t(y) * w * 3, y, uint32_t(w) * 3), 0);
  V_IntReleaseBitmap(&target, 0, 1);
  V_FreeBitmap(&target);
  size_t off = 0;
  // Counts channel values that differ by more than 1, which leaves room for rounding in the
  // engine's drawing.
  for (size_t i = 0; i < pixels.size(); ++i) off += std::abs(int(pixels[i]) - int(rows.bytes[i])) > 1;
  EXPECT_EQ(0u, off) << "of " << pixels.size();
  unlink(file.c_str());
}

TEST(PdfFilterLoad, PagesOfOneFileLoadSideBySide) {
  const std::string file = pdf_filter_load_test::WriteFourPages();
  ASSERT_FALSE(file.empty());
  std::vector<pdf_filter_load_test::RowCopy> alone;
  // Loads made one after another give the reference for the threaded ones.
  for (int page = 1; page <= 4; ++page) alone.push_back(pdf_filter_load_test::LoadPage(file, page, 40));
  for (const auto& copy : alone) {
    // 792 points * 40 / 72 is exactly 440, so rounding outwards adds no row.
    ASSERT_EQ(440, copy.rows);  // a letter page at 40 dpi
    // 15 is 3 | 4 | 8: each band carries 3, the one at row 0 adds 4 and the one reaching the last
    // row adds 8.
    EXPECT_EQ(15u, copy.flagsSeen);
  }
  // Sized up front, so each thread writes its own element and the vector never moves while they
  // run.
  std::vector<pdf_filter_load_test::RowCopy> together(8);
  std::vector<std::thread> threads;
  // Eight loads over four pages run each page twice, so the same page is also loaded by two
  // threads. The index is captured by value because the loop goes on changing it.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { together[i] = pdf_filter_load_test::LoadPage(file, i % 4 + 1, 40); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(alone[i % 4].bytes, together[i].bytes) << i;
}

TEST(PdfFilterLoad, BadRecordsAreRefused) {
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoad(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltInfo(nullptr));
  FilterLoadRecord record;
  memset(&record, 0, sizeof record);
  // A zeroed record has no file name and must be refused before its null pointers are followed.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoad(&record));
}

TEST(PdfFilterLoad, TheSlotKeepsTheOpenedFileAcrossPages) {
  using namespace pdf_filter_load_test;  // NOLINT
  const std::string file = WriteFourPages();
  ASSERT_FALSE(file.empty());
  std::vector<RowCopy> alone;
  // The references must be loaded now, while the path still exists.
  for (int page = 1; page <= 4; ++page) alone.push_back(LoadPage(file, page, 40));
  FilterDataSlot slot;
  memset(&slot, 0, sizeof slot);
  // The description has to come before the loads: fltInfo attaches the kept document, and fltLoad
  // only looks for one.
  ASSERT_EQ(1, DescribeInto(file, &slot));
  ASSERT_NE(nullptr, slot.Block);
  // Gone from the folder: only the file the slot holds open still reads.
  unlink(file.c_str());
  EXPECT_EQ(-1, LoadPage(file, 1, 40).rows) << "a load without the slot opens the file";
  // Backwards, so the kept document also has to serve pages out of file order.
  for (int page = 4; page >= 1; --page) EXPECT_EQ(alone[page - 1].bytes, LoadPage(file, page, 40, nullptr, &slot).bytes) << page;
  EXPECT_EQ(1, DescribeInto(file, &slot)) << "a second description uses the kept document";
  // Side by side: one load uses the kept document, the others wait for
  // nothing and open the file for themselves (it is gone, so they fail),
  // and whichever got the kept one gives the page's rows.
  std::vector<RowCopy> together(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { together[i] = LoadPage(file, i % 4 + 1, 40, nullptr, &slot); });
  for (auto& t : threads) t.join();
  int kept = 0;
  for (int i = 0; i < 8; ++i) {
    // A load that found the kept document busy failed on the missing path, which is allowed here.
    if (together[i].rows == -1) continue;
    ++kept;
    EXPECT_EQ(alone[i % 4].bytes, together[i].bytes) << i;
  }
  // At least one and not exactly one: loads that do not overlap can use the kept document in turn.
  EXPECT_GE(kept, 1);
  // Only after every thread has joined, because the block holds the lock and the document the
  // loads use.
  EXPECT_EQ(1, fltFreeData(slot.Block, 0));
}

TEST(PdfFilterLoad, PagesOfOneSlotLoadSideBySide) {
  using namespace pdf_filter_load_test;  // NOLINT
  const std::string file = WriteFourPages();
  ASSERT_FALSE(file.empty());
  std::vector<RowCopy> alone;
  for (int page = 1; page <= 4; ++page) alone.push_back(LoadPage(file, page, 40));
  FilterDataSlot slot;
  memset(&slot, 0, sizeof slot);
  ASSERT_EQ(1, DescribeInto(file, &slot));
  // The file stays on disk here, so a load that finds the kept document busy can open its own
  // copy, and all eight must succeed with the right rows.
  std::vector<RowCopy> together(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { together[i] = LoadPage(file, i % 4 + 1, 40, nullptr, &slot); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(alone[i % 4].bytes, together[i].bytes) << i;
  EXPECT_EQ(1, fltFreeData(slot.Block, 0));
  unlink(file.c_str());
}
