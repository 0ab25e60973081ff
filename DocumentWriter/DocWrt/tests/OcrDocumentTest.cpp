/*
 * Writes documents through DocumentWriterLD, then checks them both as raw bytes and through the
 * reading calls. Most tests write in an inner block, so that destroying the object completes the
 * file before it is read again by ReadBytes or a second object. The fixture hands out temporary
 * paths and removes them after each test. Open's second argument selects the mode: 0 starts a new
 * file, 1 reads, and 3 opens a file or creates it. The last test checks little and instead
 * produces sample files when an environment variable asks for them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DocWrtTestSupport.h"
#include "vkkrn.h"

namespace {

// Lets a unique_ptr release the object through the library's own function. The tests depend on
// this also closing the file, as several never call Close before reading the bytes.
struct LdDeleter {
  void operator()(DocumentWriterLD* object) const { V_DocWriter_DestroyLDObject(object); }
};
using LdPtr = std::unique_ptr<DocumentWriterLD, LdDeleter>;

// Uses EXPECT because gtest's ASSERT macros return without a value and so can't be used in a
// function that returns one.
LdPtr NewObject() {
  DocumentWriterLD* object = nullptr;
  EXPECT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&object));
  return LdPtr(object);
}

// Copies the value out, as the offset may be unaligned. The caller must ensure that at + 4 doesn't
// pass the end.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

class OcrDocumentTest : public ::testing::Test {
 protected:
  // Runs after the test body's locals are gone, so an LdPtr declared there has already released
  // its file.
  void TearDown() override {
    for (const auto& path : paths_) std::remove(path.c_str());
  }
  // Registers the path for removal and deletes any leftover from an earlier run, so the test
  // starts without the file. It returns a copy, because a later push_back may move the stored
  // strings.
  std::string Path(const std::string& name) {
    paths_.push_back(TempPath(name));
    std::remove(paths_.back().c_str());
    return paths_.back();
  }
  std::vector<std::string> paths_;
};

TEST_F(OcrDocumentTest, FreshFileIsTheBareHeader) {
  std::string path = Path("fresh.ld");
  LdPtr doc = NewObject();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
  EXPECT_EQ(1, doc->IsOpen());
  EXPECT_EQ(0u, doc->GetPageCount());
  doc->Close();
  EXPECT_EQ(0, doc->IsOpen());
  struct stat info;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_TRUE(info.st_mode & S_IRUSR);  // an ordinary readable file
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(28u, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), "VORKOCRDocument\0", 16));
  // After the 16 signature bytes come three 32-bit fields; the middle one, at offset 20, is the
  // entry count.
  EXPECT_EQ(1u, U32At(bytes, 16));
  EXPECT_EQ(0u, U32At(bytes, 20));
  EXPECT_EQ(0u, U32At(bytes, 24));
}

TEST_F(OcrDocumentTest, OcrPageRoundTripsByteForByte) {
  std::string path = Path("pages.ld");
  TestPage page(3, 3, 10, 14);
  TestPage empty(0, 0, 0, 0);
  {
    LdPtr doc = NewObject();
    ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 1));
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
    EXPECT_EQ(0, page.record.Info.nIndex);  // the caller's record keeps 0
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(empty.Record()));
    EXPECT_EQ(2u, doc->GetPageCount());
  }
  std::vector<uint8_t> bytes = ReadBytes(path);
  // Blocks begin with a 32-bit count. Each zone takes 400 bytes, a 4-byte cell count and 240 bytes
  // of cells: 4 + 3 * 644 = 1936.
  uint32_t zoneBlock = 4 + 3 * (404 + 240);
  // Each zone's list has its own count and ten characters of 184 bytes: 4 + 3 * 1844 = 5536.
  uint32_t charBlock = 4 + 3 * (4 + 1840);
  uint32_t fontBlock = 4 + 14 * 512;
  // The 92-byte record, the three blocks and a 28-byte trailer: 92 + 1936 + 5536 + 7172 + 28 =
  // 14764.
  size_t first = 92 + zoneBlock + charBlock + fontBlock + 28;
  // The empty page still stores its three block counts: 92 + 3 * 4 + 28 = 132. With the header the
  // file has 28 + 14764 + 132 = 14924 bytes.
  ASSERT_EQ(28 + first + 132, bytes.size());
  EXPECT_EQ(2u, U32At(bytes, 20));
  EXPECT_EQ(1u, U32At(bytes, 28 + 4));  // stored index: count + 1
  EXPECT_EQ(2u, U32At(bytes, 28 + first + 4));

  LdPtr doc = NewObject();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 1, 0));
  LdFileHeader header;
  ASSERT_EQ(VK_SUCCESS, doc->GetHeader(&header));
  EXPECT_EQ(2u, header.entryCount);
  LdEntryInfo info;
  ASSERT_EQ(VK_SUCCESS, doc->GetEntryInfo(1, &info));
  EXPECT_EQ(LD_ENTRY_OCRPAGE, info.nKind);
  EXPECT_EQ(1000, info.nWidth);
  EXPECT_EQ(300, info.nYResolution);

  LdPageRecord back;
  ASSERT_EQ(VK_SUCCESS, doc->ReadPage(1, &back, 0));
  ExpectSamePage(page.record, back);
  EXPECT_EQ(nullptr, +(back.pBitmap));
  doc->FreePage(&back);
  // FreePage clears the record as well as releasing its memory, which lets the same variable take
  // the next page.
  EXPECT_EQ(nullptr, +(back.pZones));
  EXPECT_EQ(0u, back.nFontCount);

  ASSERT_EQ(VK_SUCCESS, doc->ReadPage(2, &back, 0));
  ExpectSamePage(empty.record, back);
  doc->FreePage(&back);

  // Skipping image and text still gives the fonts and the trailer.
  ASSERT_EQ(VK_SUCCESS, doc->ReadPage(1, &back, 1));
  EXPECT_EQ(0u, back.nZoneCount);
  EXPECT_EQ(0u, back.nCharListCount);
  ASSERT_EQ(14u, back.nFontCount);
  EXPECT_EQ(0, std::memcmp(back.pFontNames, page.fonts.data(), 14 * 512));
  EXPECT_EQ(100, back.nMarginRight);
  EXPECT_EQ(24u, back.uPageFlags);
  doc->FreePage(&back);
}

TEST_F(OcrDocumentTest, PageImageRoundTrips) {
  std::string path = Path("image.ld");
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 16, 8, 24);
  TestPage page(1, 0, 2, 1);
  // The page only borrows the bitmap; the test frees it at the end, after the comparisons.
  page.record.pBitmap = &bitmap;
  {
    LdPtr doc = NewObject();
    ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
    // WritePage fills in the size fields of the caller's own record.
    EXPECT_GT(page.record.uBitmapBytes, 0u);
    // Bits divided by 8192 give whole KiB, rounded down: 16 * 8 * 24 = 3072 bits, so the expected
    // value here is 0.
    EXPECT_EQ(uint64_t(16 * 8 * 24 / 8192), page.record.uBitmapKiB);
  }
  LdPtr doc = NewObject();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 2, 0));
  LdPageRecord back;
  ASSERT_EQ(VK_SUCCESS, doc->ReadPage(1, &back, 0));
  ASSERT_NE(nullptr, +(back.pBitmap));
  EXPECT_EQ(1u, back.bBitmapOwned);
  EXPECT_EQ(16, back.pBitmap->Width);
  EXPECT_EQ(8, back.pBitmap->Height);
  EXPECT_EQ(24, back.pBitmap->BitsPerPixel);
  // Rows are compared one at a time over their 16 * 3 = 48 pixel bytes, since padding and row
  // stride may differ between the two bitmaps.
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(0, std::memcmp(bitmap.Data + y * bitmap.BytesPerLine, back.pBitmap->Data + y * back.pBitmap->BytesPerLine,
                             48))
        << "row " << y;
  ExpectSamePage(page.record, back);
  doc->FreePage(&back);
  V_FreeBitmap(&bitmap);
}

TEST_F(OcrDocumentTest, EntriesOfEveryKindRoundTrip) {
  std::string path = Path("kinds.ld");
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 8, 4, 8);
  const char svg[] = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  {
    LdPtr doc = NewObject();
    // Mode 3 on a path with no file creates the document.
    ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 3, 0));
    LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 816, 1056, 96, 96};
    ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&empty));
    LdRasterEntry raster;
    std::memset(&raster, 0, sizeof raster);
    raster.Info = {56, 0, LD_ENTRY_RASTERPAGE, 8, 4, 200, 100};
    raster.pBitmap = &bitmap;
    ASSERT_EQ(VK_SUCCESS, doc->WriteEntry3(&raster));
    LdSvgEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.Info = {72, 0, LD_ENTRY_SVGPAGE, 10, 20, 72, 72};
    entry.pData = reinterpret_cast<uint8_t*>(const_cast<char*>(svg));
    // sizeof counts the terminating zero, so that byte is stored and must come back too.
    entry.uDataBytes = sizeof svg;
    ASSERT_EQ(VK_SUCCESS, doc->WriteEntry1(&entry));
    // Wrong kinds write nothing.
    LdPageRecord wrong;
    std::memset(&wrong, 0, sizeof wrong);
    // Kind 2 is the empty page, which WritePage refuses; the entry count below must stay at 3.
    wrong.Info.nKind = 2;
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc->WritePage(&wrong));
    EXPECT_EQ(3u, doc->GetPageCount());
  }
  std::vector<uint8_t> bytes = ReadBytes(path);
  EXPECT_EQ(3u, U32At(bytes, 20));
  EXPECT_EQ(2u, U32At(bytes, 28 + 8));  // first entry kind: 28 bytes of an empty page

  LdPtr doc = NewObject();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 1, 0));
  LdEntryInfo empty;
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry2(1, &empty));
  EXPECT_EQ(816, empty.nWidth);
  EXPECT_EQ(1056, empty.nHeight);
  LdRasterEntry raster;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc->ReadEntry3(1, &raster));  // entry 1 is not a raster page
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry3(2, &raster));
  ASSERT_NE(nullptr, +(raster.pBitmap));
  EXPECT_EQ(8, raster.pBitmap->BitsPerPixel);
  // Compares the first row only: 8 pixels at 8 bits are 8 bytes.
  EXPECT_EQ(0, std::memcmp(bitmap.Data, raster.pBitmap->Data, 8));
  doc->FreeEntry3(&raster);
  EXPECT_EQ(nullptr, +(raster.pBitmap));
  LdSvgEntry entry;
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry1(3, &entry));
  ASSERT_EQ(sizeof svg, +entry.uDataBytes);
  EXPECT_EQ(0, std::memcmp(svg, entry.pData, sizeof svg));
  doc->FreeEntry1(&entry);
  V_FreeBitmap(&bitmap);
}

TEST_F(OcrDocumentTest, StoredIndexesBecomeKeysOneToN) {
  std::string path = Path("indexes.ld");
  {
    LdPtr doc = NewObject();
    ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
    // The width carries the index (105, 105, 100), so each entry can be recognised after
    // renumbering.
    for (int index : {5, 5, 0}) {
      LdEntryInfo entry = {28, index, LD_ENTRY_EMPTYPAGE, 100 + index, 10, 96, 96};
      ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&entry));
    }
  }
  LdPtr doc = NewObject();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 1, 0));
  EXPECT_EQ(3u, doc->GetPageCount());
  LdEntryInfo info;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(VK_SUCCESS, doc->GetEntryInfo(k, &info)) << k;
  // Stored indexes 5, 5 and 3 (0 is written as count + 1) become keys 5, 6, 3,
  // renumbered in key order.
  int widths[3];
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(VK_SUCCESS, doc->GetEntryInfo(k, &info));
    widths[k - 1] = info.nWidth;
  }
  // Sorted, the keys 3, 5, 6 become 1, 2, 3: the entry written last, of width 100, comes first,
  // and the two with index 5 follow.
  EXPECT_EQ(100, widths[0]);
  EXPECT_EQ(105, widths[1]);
  EXPECT_EQ(105, widths[2]);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc->GetEntryInfo(0, &info));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc->GetEntryInfo(4, &info));
}

TEST_F(OcrDocumentTest, AppendAndCopyFileJoinEntries) {
  std::string first = Path("first.ld");
  std::string second = Path("second.ld");
  std::string copy = Path("copy.ld");
  {
    LdPtr a = NewObject();
    ASSERT_EQ(VK_SUCCESS, a->Open(first.c_str(), 0, 0));
    LdEntryInfo entry = {28, 0, LD_ENTRY_EMPTYPAGE, 1, 1, 96, 96};
    ASSERT_EQ(VK_SUCCESS, a->WriteEntry2(&entry));
    LdPtr b = NewObject();
    ASSERT_EQ(VK_SUCCESS, b->Open(second.c_str(), 0, 0));
    TestPage page(1, 1, 3, 2);
    ASSERT_EQ(VK_SUCCESS, b->WritePage(page.Record()));
    // A different width marks this entry, so it can be told from the first document's own empty
    // page after the append.
    entry.nWidth = 2;
    ASSERT_EQ(VK_SUCCESS, b->WriteEntry2(&entry));
    // Both objects are still open for writing here. The appended entries follow the existing one
    // in their own order, so the OCR page becomes 2 and the empty page 3.
    ASSERT_EQ(VK_SUCCESS, a->Append(b.get()));
    EXPECT_EQ(3u, a->GetPageCount());
    LdEntryInfo info;
    ASSERT_EQ(VK_SUCCESS, a->GetEntryInfo(2, &info));
    EXPECT_EQ(LD_ENTRY_OCRPAGE, info.nKind);
    ASSERT_EQ(VK_SUCCESS, a->GetEntryInfo(3, &info));
    EXPECT_EQ(2, info.nWidth);
    LdPageRecord back;
    ASSERT_EQ(VK_SUCCESS, a->ReadPage(2, &back, 0));
    ExpectSamePage(page.record, back);
    a->FreePage(&back);
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER, a->Append(nullptr));
  }
  LdPtr tool = NewObject();
  // CopyFile works on an object that has opened nothing. The block above has ended, so the source
  // file is complete.
  ASSERT_EQ(VK_SUCCESS, tool->CopyFile(first.c_str(), 0, copy.c_str(), 0));
  EXPECT_EQ(ReadBytes(first), ReadBytes(copy));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, tool->CopyFile(nullptr, 0, copy.c_str(), 0));
}

TEST_F(OcrDocumentTest, OpenOrCreateOnEmptyFileMakesAFreshDocument) {
  std::string path = Path("empty.ld");
  // Leaves a file of zero bytes, which mode 3 must treat as new and give a 28-byte header, not
  // reject as truncated.
  WriteBytes(path, {});
  LdPtr doc = NewObject();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 3, 0));
  doc->Close();
  EXPECT_EQ(28u, ReadBytes(path).size());
  // A file with content opens read-write and keeps its entries.
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 3, 0));
  LdEntryInfo entry = {28, 0, LD_ENTRY_EMPTYPAGE, 1, 1, 96, 96};
  ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&entry));
  doc->Close();
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 3, 0));
  EXPECT_EQ(1u, doc->GetPageCount());
  // Opens again without Close, so Open must let go of the document it already holds.
  EXPECT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 1, 0));
  doc->SetMaxMemory(1000);
  EXPECT_EQ(1000, doc->GetMaxMemory());
}

}  // namespace

namespace {

// Writes the fuzz seeds when DOCWRT_SEED_DIR names a folder (fuzz/ocrdoc/seeds).
TEST(OcrDocumentSeeds, WriteSeedsWhenAsked) {
  const char* folder = std::getenv("DOCWRT_SEED_DIR");
  // GTEST_SKIP returns from the test, so an ordinary run writes nothing.
  if (!folder) GTEST_SKIP() << "DOCWRT_SEED_DIR not set";
  std::string base = std::string(folder) + "/";
  BITMAPHANDLE colour, mono;
  MakeBitmap(&colour, 8, 4, 24);
  MakeBitmap(&mono, 16, 2, 1);
  struct Seed {
    const char* name;
    int pages;
    bool image;
    bool others;
  } seeds[] = {{"empty.ld", 0, false, false}, {"page.ld", 1, false, false}, {"image.ld", 1, true, false},
               {"mixed.ld", 2, true, true}};
  for (const Seed& seed : seeds) {
    std::string path = base + seed.name;
    std::remove(path.c_str());
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
    for (int p = 0; p < seed.pages; ++p) {
      TestPage page(2, p, 3, 2);
      // In the mixed seed the first page gets the 24-bit image and the second the 1-bit one. The
      // bitmaps serve several seeds, so they are freed only after the loop.
      if (seed.image) page.record.pBitmap = p ? &mono : &colour;
      ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
    }
    if (seed.others) {
      // This entry and the raster page below share index 7, giving the seed a duplicate for the
      // reader to resolve. The SVG entry's 0 is stored as count + 1, here 4 + 1 = 5.
      LdEntryInfo empty = {28, 7, LD_ENTRY_EMPTYPAGE, 10, 10, 96, 96};
      ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&empty));
      LdRasterEntry raster;
      std::memset(&raster, 0, sizeof raster);
      raster.Info = {56, 7, LD_ENTRY_RASTERPAGE, 16, 2, 96, 96};
      raster.pBitmap = &mono;
      ASSERT_EQ(VK_SUCCESS, doc->WriteEntry3(&raster));
      char svg[] = "<svg/>";
      LdSvgEntry entry;
      std::memset(&entry, 0, sizeof entry);
      entry.Info = {72, 0, LD_ENTRY_SVGPAGE, 1, 1, 72, 72};
      entry.pData = reinterpret_cast<uint8_t*>(svg);
      entry.uDataBytes = sizeof svg;
      ASSERT_EQ(VK_SUCCESS, doc->WriteEntry1(&entry));
    }
    // Destroying the object finishes this seed's file before the next one starts.
    V_DocWriter_DestroyLDObject(doc);
  }
  V_FreeBitmap(&colour);
  V_FreeBitmap(&mono);
}

}  // namespace
