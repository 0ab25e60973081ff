// Saving, inspecting, appending and converting whole intermediate OCR documents.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "WriterContext.h"
#include "vkkrn.h"

namespace {

bool Exists(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

// Entries of a file as (kind, width) pairs, read through a fresh object.
std::vector<std::pair<int, int>> Entries(const std::string& path) {
  // The kinds are 0 for an OCR page, 1 for SVG, 2 for an empty page and 3 for raster. The
  // numbering of entries starts at 1. A file that does not open gives an empty list, and a bad
  // entry ends the list early, so either shows as a difference in the comparison.
  std::vector<std::pair<int, int>> out;
  DocumentWriterLD* doc = nullptr;
  if (V_DocWriter_CreateLDObject(&doc) != VK_SUCCESS) return out;
  if (doc->Open(path.c_str(), 1, 0) == VK_SUCCESS) {
    for (uint32_t i = 1; i <= doc->GetPageCount(); ++i) {
      LdEntryInfo info;
      if (doc->GetEntryInfo(static_cast<int32_t>(i), &info) != VK_SUCCESS) break;
      out.emplace_back(info.nKind, info.nWidth);
    }
  }
  V_DocWriter_DestroyLDObject(doc);
  return out;
}

// Stored entry indexes, straight from the file bytes.
std::vector<int32_t> StoredIndexes(const std::string& path) {
  std::vector<int32_t> out;
  DocumentWriterLD* doc = nullptr;
  V_DocWriter_CreateLDObject(&doc);
  if (doc->Open(path.c_str(), 1, 0) != VK_SUCCESS) {
    V_DocWriter_DestroyLDObject(doc);
    return out;
  }
  // The object supplies only the count. It is destroyed before the bytes are read, and the indexes
  // are then taken from the file itself, where the library cannot have adjusted them.
  uint32_t count = doc->GetPageCount();
  V_DocWriter_DestroyLDObject(doc);
  std::vector<uint8_t> bytes = ReadBytes(path);
  // The header is 28 bytes, and so is an empty page's entry, with its index at byte 4 and its kind
  // at byte 8. The second entry therefore starts at 56.
  size_t at = 28;
  for (uint32_t i = 0; i < count && at + 28 <= bytes.size(); ++i) {
    int32_t index, kind;
    std::memcpy(&index, bytes.data() + at + 4, 4);
    std::memcpy(&kind, bytes.data() + at + 8, 4);
    out.push_back(index);
    if (kind != LD_ENTRY_EMPTYPAGE) break;  // only empty pages are walked here
    at += 28;
  }
  return out;
}

// Gives each test three scratch paths and one bitmap. Make() writes documents whose entries carry
// their position as their width, so a (kind, width) pair from Entries() tells both what an entry
// is and where it stood in its source.
class LdFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = TempPath("ldfiles_source.ld");
    other_ = TempPath("ldfiles_other.ld");
    out_ = TempPath("ldfiles_out");
    MakeBitmap(&image_, 8, 4, 24);
  }
  void TearDown() override {
    V_FreeBitmap(&image_);
    for (const std::string& p : {source_, other_, out_}) std::remove(p.c_str());
  }
  // Writes a file: 'o' OCR page, 'e' empty page, 'r' raster page, 's' SVG page; width = position.
  void Make(const std::string& path, const std::string& kinds, int storedIndex = 0) {
    // Without this a document from an earlier Make() could still be there.
    std::remove(path.c_str());
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
    int position = 0;
    for (char kind : kinds) {
      ++position;
      switch (kind) {
        case 'o': {
          TestPage page(2, 1, 3, 2);
          // The width only marks the position here; the page's contents do not depend on it.
          page.record.Info.nWidth = position;
          // Lent, not handed over: the fixture's one bitmap serves all pages and is freed in
          // TearDown.
          page.record.pBitmap = &image_;
          ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
          break;
        }
        case 'e': {
          // storedIndex reaches only the empty pages, the kind whose indexes StoredIndexes() can
          // walk.
          LdEntryInfo empty = {28, storedIndex, LD_ENTRY_EMPTYPAGE, position, 10, 96, 96};
          ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&empty));
          break;
        }
        case 'r': {
          LdRasterEntry raster;
          std::memset(&raster, 0, sizeof raster);
          // 8 x 4 pixels at unequal resolutions, which the conversion tests need to see each axis
          // divided by its own.
          raster.Info = {56, 0, LD_ENTRY_RASTERPAGE, position, 4, 200, 100};
          raster.pBitmap = &image_;
          ASSERT_EQ(VK_SUCCESS, doc->WriteEntry3(&raster));
          break;
        }
        case 's': {
          static char svg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='72' height='72'/>";
          LdSvgEntry entry;
          std::memset(&entry, 0, sizeof entry);
          entry.Info = {72, 0, LD_ENTRY_SVGPAGE, position, 72, 72, 72};
          entry.pData = reinterpret_cast<uint8_t*>(svg);
          // Without the closing zero, since the entry holds the text alone.
          entry.uDataBytes = sizeof svg - 1;
          ASSERT_EQ(VK_SUCCESS, doc->WriteEntry1(&entry));
          break;
        }
      }
    }
    V_DocWriter_DestroyLDObject(doc);
  }
  // The caller destroys the object. It opens the file for reading, so the file must already exist.
  DocumentWriterLD* OpenObject(const std::string& path) {
    DocumentWriterLD* doc = nullptr;
    EXPECT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    EXPECT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 1, 0));
    return doc;
  }
  std::string source_, other_, out_;
  BITMAPHANDLE image_;
};

TEST_F(LdFileTest, SaveToNewPathCopiesEveryKindWithIndexesOneToN) {
  Make(source_, "eee", 9);
  // Shows that the odd indexes really are in the source; otherwise the check of 1, 2, 3 in the
  // copy would prove nothing.
  EXPECT_EQ((std::vector<int32_t>{9, 9, 9}), StoredIndexes(source_));
  DocumentWriterLD* doc = OpenObject(source_);
  ASSERT_EQ(VK_SUCCESS, V_SaveToLD(doc, out_.c_str()));
  V_DocWriter_DestroyLDObject(doc);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), StoredIndexes(out_));

  Make(source_, "oers");
  doc = OpenObject(source_);
  ASSERT_EQ(VK_SUCCESS, V_SaveToLD(doc, TempPath("ldfiles_copy").c_str()));
  DocumentWriterLD* copy = OpenObject(TempPath("ldfiles_copy"));
  // The four kinds in the order of "oers", each with its position as width.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {3, 3}, {1, 4}}), Entries(TempPath("ldfiles_copy")));
  LdPageRecord a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(VK_SUCCESS, doc->ReadPage(1, &a, 0));
  ASSERT_EQ(VK_SUCCESS, copy->ReadPage(1, &b, 0));
  // Leaves the bitmap out, which is why the image bytes are compared separately below.
  ExpectSamePage(a, b);
  BITMAPHANDLE* original = a.pBitmap;  // packed fields: copied out before use
  BITMAPHANDLE* copied = b.pBitmap;
  ASSERT_NE(nullptr, copied);
  EXPECT_EQ(0, std::memcmp(original->Data, copied->Data, original->BytesPerLine * original->Height));
  // Each record goes back to the object that read it, before that object is destroyed.
  doc->FreePage(&a);
  copy->FreePage(&b);
  LdSvgEntry sa, sb;
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry1(4, &sa));
  ASSERT_EQ(VK_SUCCESS, copy->ReadEntry1(4, &sb));
  uint64_t bytesA = sa.uDataBytes, bytesB = sb.uDataBytes;
  ASSERT_EQ(bytesA, bytesB);
  EXPECT_EQ(0, std::memcmp(sa.pData, sb.pData, bytesA));
  doc->FreeEntry1(&sa);
  copy->FreeEntry1(&sb);
  V_DocWriter_DestroyLDObject(copy);
  V_DocWriter_DestroyLDObject(doc);
  std::remove(TempPath("ldfiles_copy").c_str());
}

// Writes fuzz seeds of collected pages when DOCWRT_SEED_DIR names a folder (fuzz/ocrdoc/seeds).
TEST_F(LdFileTest, WriteSeedsWhenAsked) {
  const char* folder = std::getenv("DOCWRT_SEED_DIR");
  if (!folder) GTEST_SKIP() << "DOCWRT_SEED_DIR not set";
  Make(std::string(folder) + "/collected.ld", "ersre");
  Make(std::string(folder) + "/indexes.ld", "eee", 9);
}

TEST_F(LdFileTest, SaveToValidFileAppendsAndToItsOwnFileDoubles) {
  Make(source_, "er");
  Make(out_, "o");
  DocumentWriterLD* doc = OpenObject(source_);
  ASSERT_EQ(VK_SUCCESS, V_SaveToLD(doc, out_.c_str()));
  // The page that was already in the file stays in front, and the new entries follow it.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {3, 2}}), Entries(out_));
  // The object's own file: its entries are copied once, not chased for ever.
  ASSERT_EQ(VK_SUCCESS, V_SaveToLD(doc, source_.c_str()));
  V_DocWriter_DestroyLDObject(doc);
  // Read only after the object is destroyed, because it held this same file open during the save.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {2, 1}, {3, 2}}), Entries(source_));
}

TEST_F(LdFileTest, SaveOverAnotherFileReplacesIt) {
  Make(source_, "e");
  WriteBytes(out_, std::vector<uint8_t>(100, 'x'));
  DocumentWriterLD* doc = OpenObject(source_);
  ASSERT_EQ(VK_SUCCESS, V_SaveToLD(doc, out_.c_str()));
  V_DocWriter_DestroyLDObject(doc);
  // None of the 100 bytes survive: the result is a header and one empty page, 28 bytes each.
  EXPECT_EQ(28u + 28u, ReadBytes(out_).size());
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SaveToLD(nullptr, out_.c_str()));
}

// The type follows from the kinds of page present, and more than one kind gives MIXED. Empty pages
// do not set a type, so for "ee" the 77 put in beforehand is still there.
TEST_F(LdFileTest, FileInfoReportsKindAndCount) {
  struct Case {
    const char* kinds;
    uint32_t type;
  } cases[] = {{"ooo", DOCWRTVKDDOCUMENTTYPE_OCR}, {"oor", DOCWRTVKDDOCUMENTTYPE_MIXED},
               {"ss", DOCWRTVKDDOCUMENTTYPE_SVG},  {"rr", DOCWRTVKDDOCUMENTTYPE_RASTER},
               {"ee", 77}};
  for (const Case& c : cases) {
    Make(source_, c.kinds);
    DOCWRTVKDFILEINFO info = {12, 77, 0};
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetVkdFileInfo(source_.c_str(), &info)) << c.kinds;
    EXPECT_EQ(c.type, info.DocumentType) << c.kinds;
    EXPECT_EQ(std::strlen(c.kinds), info.nPageCount) << c.kinds;
  }
  Make(source_, "");
  DOCWRTVKDFILEINFO info = {12, 77, 99};
  // A document without entries is an error, yet the count is set: 99 becomes 0.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterGetVkdFileInfo(source_.c_str(), &info));
  EXPECT_EQ(0u, info.nPageCount);
  // A record of the wrong size is refused before anything is stored in it, so the 99 remains.
  info = {16, 77, 99};
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_DocWriterGetVkdFileInfo(source_.c_str(), &info));
  EXPECT_EQ(99u, info.nPageCount);
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_DocWriterGetVkdFileInfo(nullptr, &info));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_DocWriterGetVkdFileInfo(source_.c_str(), nullptr));
  info = {12, 0, 0};
  EXPECT_EQ(VK_ERR_FILE_OPEN, V_DocWriterGetVkdFileInfo(TempPath("ldfiles_missing").c_str(), &info));
  // 40 bytes are enough for a header, so this fails over what the header says and not over its
  // length.
  WriteBytes(out_, std::vector<uint8_t>(40, 'x'));
  EXPECT_EQ(VK_ERR_FORMAT, V_DocWriterGetVkdFileInfo(out_.c_str(), &info));
}

TEST_F(LdFileTest, AppendFileJoinsEntriesAndCreatesAMissingDestination) {
  Make(source_, "or");
  Make(other_, "e");
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAppendVkdA(source_.c_str(), other_.c_str()));
  // The destination's own page comes first, then the source's two in their order.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {0, 1}, {3, 2}}), Entries(other_));
  std::remove(out_.c_str());
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAppendVkdA(source_.c_str(), out_.c_str()));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {3, 2}}), Entries(out_));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAppendVkdA(nullptr, out_.c_str()));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAppendVkdA(source_.c_str(), nullptr));
}

TEST_F(LdFileTest, FailedAppendLeavesNoFileAndNoHalfEntry) {
  // A source that is missing creates nothing.
  std::remove(out_.c_str());
  EXPECT_EQ(VK_ERR_FILE_OPEN, V_DocWriterAppendVkdA(TempPath("ldfiles_missing").c_str(), out_.c_str()));
  EXPECT_FALSE(Exists(out_));
  // A source whose last entry is cut short: the destination keeps its bytes.
  Make(source_, "oo");
  std::vector<uint8_t> bytes = ReadBytes(source_);
  // Cuts into the last entry while the first stays whole, so a copy made entry by entry could add
  // one page before it met the damage. The byte compare below rules that out.
  bytes.resize(bytes.size() - 40);
  WriteBytes(source_, bytes);
  Make(other_, "e");
  std::vector<uint8_t> before = ReadBytes(other_);
  EXPECT_GT(0, V_DocWriterAppendVkdA(source_.c_str(), other_.c_str()));
  EXPECT_EQ(before, ReadBytes(other_));
}

TEST_F(LdFileTest, ZoneCellsThatUseUpTheBlockLeaveNoRoomForTheNextZone) {
  // Zone 0 claims five cells: they fill the room the block kept for zone 1,
  // whose record then has no bytes left in the block. What follows in the
  // file would read as a cell count of 0x40000000.
  std::remove(source_.c_str());
  DocumentWriterLD* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(source_.c_str(), 0, 0));
  // Without cells the zone block is 4 + 2 * 404 = 812 bytes, and the character block follows it
  // directly.
  TestPage page(2, 0, 3, 0);
  uint32_t huge = 0x40000000;
  // Five cells of 80 bytes take zone 0 up to byte 808 of the 812. Read on regardless, zone 1's
  // cell count would come from byte 1208, which is 396 bytes into the character block and falls in
  // the third character, where this value is put.
  std::memcpy(page.chars[0][2].Reserved8 + 12, &huge, 4);
  ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
  V_DocWriter_DestroyLDObject(doc);
  std::vector<uint8_t> bytes = ReadBytes(source_);
  const size_t zoneBlock = 28 + 92;
  uint32_t five = 5;
  // Zone 0's cell count, behind the block's own count and the 400-byte zone: byte 120 + 404 = 524
  // of the file.
  std::memcpy(bytes.data() + zoneBlock + 4 + 400, &five, 4);
  WriteBytes(source_, bytes);
  doc = OpenObject(source_);
  LdPageRecord read;
  // The block's size has to stop the read, since the file itself goes on for long enough.
  EXPECT_EQ(VK_ERR_FILE_READ, doc->ReadPage(1, &read, 0));
  // FreePage is called after a failed read too, so ReadPage has to leave the record in a state
  // that can be freed.
  doc->FreePage(&read);
  V_DocWriter_DestroyLDObject(doc);
}

// --- Conversion -------------------------------------------------------------

std::vector<std::string>* g_calls = nullptr;

// Each slot adds a line to g_calls, so a test can compare the order of calls and their values in
// one go. The slots are plain function pointers and their lambdas capture nothing, which is why
// the list is reached through a global. Slots not filled in stay null.
DocWriterFunctionTable RecordingRow() {
  DocWriterFunctionTable row;
  std::memset(&row, 0, sizeof row);
  static int state;
  row.pWriterBeginDocument = [](void** data, const char* name, int, DocWriterSettings*) {
    *data = &state;
    FILE* file = std::fopen(name, "wb");  // the output exists while the writer works
    if (file) std::fclose(file);
    g_calls->push_back("begin");
    return 1;
  };
  row.pWriterEndDocument = [](void*, int) {
    g_calls->push_back("end");
    return 1;
  };
  row.pWriterFreeDocument = [](void*) { return 1; };
  row.pWriterBeginPage = [](void*, DOCWRTPAGEPROP* p, int xr, int yr) {
    g_calls->push_back("page " + std::to_string(p->PageDimensions.right) + "x" +
                       std::to_string(p->PageDimensions.bottom) + " @" + std::to_string(xr) + "," +
                       std::to_string(yr));
    return 1;
  };
  row.pWriterAnnotations = [](void*, void* list) {
    g_calls->push_back("annotations " + std::to_string(static_cast<DOCWRTANNOTATIONLIST*>(list)->uCount));
    return 1;
  };
  row.pWriterBitmap = [](void*, const VK_RECT* r, BITMAPHANDLE* b, float) {
    g_calls->push_back("bitmap " + std::to_string(r->right) + "x" + std::to_string(r->bottom) + " " +
                       std::to_string(b->BitsPerPixel));
    return 1;
  };
  return row;
}

// Puts the recording row in place of the PDF writer for one test. The library is given the address
// of row_, a member, so TearDown must take it out again before the fixture goes away.
class ConvertTest : public LdFileTest {
 protected:
  void SetUp() override {
    LdFileTest::SetUp();
    // Set before the row is registered, because the row's functions use g_calls without a null
    // check.
    g_calls = &calls_;
    row_ = RecordingRow();
    DocWriter_SetWriterRow(DOCUMENTFORMAT_PDF, &row_);
  }
  void TearDown() override {
    DocWriter_SetWriterRow(DOCUMENTFORMAT_PDF, nullptr);
    g_calls = nullptr;
    LdFileTest::TearDown();
  }
  void WriteEmptyPages(const std::vector<std::vector<int>>& pages) {
    std::remove(source_.c_str());
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    ASSERT_EQ(VK_SUCCESS, doc->Open(source_.c_str(), 0, 0));
    for (const auto& p : pages) {
      LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, p[0], p[1], p[2], p[3]};
      ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&empty));
    }
    V_DocWriter_DestroyLDObject(doc);
  }
  std::vector<std::string> calls_;
  DocWriterFunctionTable row_;
};

TEST_F(ConvertTest, CollectedPagesBecomeWriterPages) {
  // 2550 x 3300 at 300 dpi is a letter page; resolution 0 divides by 96.
  WriteEmptyPages({{2550, 3300, 300, 300}, {960, 480, 0, 0}});
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr,
                                            nullptr));
  // Pixels times 72 over the resolution: 2550 * 72 / 300 = 612, and for the second page 960 * 72 /
  // 96 = 720. The replaced resolution, 96, is also what the writer is told.
  EXPECT_EQ((std::vector<std::string>{"begin", "page 612x792 @300,300", "page 720x360 @96,96", "end"}), calls_);
  calls_.clear();
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertInternal(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr,
                                                   nullptr, nullptr, 0));
  EXPECT_EQ(4u, calls_.size());

  Make(source_, "re");
  calls_.clear();
  // The empty page is second, so it is 2 x 10 pixels at 96 dpi: 1.5 and 7.5 points, rounded up to
  // 2 and 8. For the raster page, 8 * 72 / 200 and 4 * 72 / 100 are both 2.88, so 3.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr,
                                            nullptr));
  // The raster page keeps its 200 x 100 dpi: 8 x 4 pixels are 3 x 3 points.
  EXPECT_EQ((std::vector<std::string>{"begin", "page 3x3 @200,100", "bitmap 8x4 24", "page 2x8 @96,96", "end"}),
            calls_);
}

TEST_F(ConvertTest, PdfAnnotationsFollowThePagesWithCallbackAndReserved) {
  WriteEmptyPages({{96, 96, 96, 96}});
  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  // The size is that of the whole record, annotations included, although the call below is handed
  // only its innermost Options.
  options.PdfOptions.Options.uStructSize = sizeof options;
  uint8_t annotation = 0;
  // The recording row reads just the count, so the pointer need not lead to three real
  // annotations.
  options.annotations = {16, 3, &annotation};
  std::vector<int> percents;
  auto callback = [](int percent, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(percent);
    return 1;
  };
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertInternal(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF,
                                                   &options.PdfOptions.Options, callback, &percents, 12345));
  ASSERT_GE(calls_.size(), 4u);
  // Counted from the end, which the size check above makes valid: the annotations come after the
  // last page and before the document is ended.
  EXPECT_EQ("page 72x72 @96,96", calls_[calls_.size() - 3]);
  EXPECT_EQ("annotations 3", calls_[calls_.size() - 2]);
  EXPECT_EQ("end", calls_.back());
  ASSERT_FALSE(percents.empty());
  // The last report must be 100; how many come before it is left open.
  EXPECT_EQ(100, percents.back());
}

TEST_F(ConvertTest, CollectedPagesToTheIntermediateFormatAreSaved) {
  Make(source_, "ere");
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_VKD, nullptr, nullptr,
                                            nullptr));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {2, 3}}), Entries(out_));
  // Collected pages are copied entry by entry, and no writer is begun.
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ConvertTest, RecognisedPagesGoThroughTheBridge) {
  // The first entry decides: the later empty page does not matter to the bridge's
  // own formats, which take the object whole.
  Make(source_, "oe");
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_VKD, nullptr, nullptr,
                                            nullptr));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {2, 2}}), Entries(out_));
  // Clears the intermediate document written just before, so that the JSON has to come from the
  // second call.
  std::remove(out_.c_str());
  ASSERT_EQ(VK_SUCCESS, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_JSON, nullptr, nullptr,
                                            nullptr));
  std::vector<uint8_t> json = ReadBytes(out_);
  EXPECT_EQ(0u, std::string(json.begin(), json.end()).rfind("{\"Page\":{\"Para\":[{\"Line\":[{\"box\":", 0));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ConvertTest, FileWithoutEntriesGivesNoOutput) {
  Make(source_, "");
  std::remove(out_.c_str());
  // Success without a file: the recording row creates the output when it begins, so an empty call
  // list and no file both show that no writer was started.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr,
                                            nullptr));
  EXPECT_FALSE(Exists(out_));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ConvertTest, BadInputLeavesNoOutput) {
  // Not an intermediate document, a missing one, null paths.
  WriteBytes(other_, std::vector<uint8_t>(64, 'x'));
  EXPECT_EQ(VK_ERR_FORMAT, V_DocWriterConvertA(other_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr,
                                               nullptr));
  EXPECT_EQ(VK_ERR_FILE_OPEN, V_DocWriterConvertA(TempPath("ldfiles_missing").c_str(), out_.c_str(),
                                                  DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_DocWriterConvertA(nullptr, out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_DocWriterConvertA(source_.c_str(), nullptr, DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  // None of these failures got as far as creating an output.
  EXPECT_FALSE(Exists(out_));

  // A cut file does not open; a raster page whose image bytes are damaged
  // fails after the empty page before it was written, and the failed
  // conversion removes its output.
  Make(source_, "er");
  std::vector<uint8_t> bytes = ReadBytes(source_);
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 10);
  WriteBytes(source_, cut);
  EXPECT_EQ(VK_ERR_FILE_READ, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr,
                                                  nullptr, nullptr));
  EXPECT_FALSE(Exists(out_));
  // Bytes 100 to 115, which start 44 bytes into the raster entry, behind the 28-byte header and
  // the 28-byte empty page. bytes still has its full length, as only the copy was cut, so this
  // file opens.
  for (size_t i = 28 + 28 + 44; i < 28 + 28 + 44 + 16; ++i) bytes[i] = 0xFF;
  WriteBytes(source_, bytes);
  EXPECT_GT(0, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  // The second call, after "begin". The index holds because the failures before this one made no
  // calls. The page is 1 x 10 pixels at 96 dpi, 0.75 and 7.5 points, rounded to 1 and 8.
  EXPECT_EQ("page 1x8 @96,96", calls_.size() > 1 ? calls_[1] : "");
  EXPECT_FALSE(Exists(out_));

  // A writer that is not in the library answers as a missing writer and leaves nothing.
  Make(source_, "e");
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_DOC, nullptr,
                                                      nullptr, nullptr));
  EXPECT_FALSE(Exists(out_));
}

TEST_F(ConvertTest, ConvertingOntoTheSourceIsRefused) {
  Make(source_, "e");
  std::vector<uint8_t> before = ReadBytes(source_);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterConvertA(source_.c_str(), source_.c_str(), DOCUMENTFORMAT_PDF,
                                                          nullptr, nullptr, nullptr));
  // The refusal has to come before the output is created, which would empty the source.
  EXPECT_EQ(before, ReadBytes(source_));
}

void WriteSvgPages(const std::string& path, const std::vector<std::string>& documents) {
  std::remove(path.c_str());
  DocumentWriterLD* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
  for (const std::string& svg : documents) {
    LdSvgEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.Info = {72, 0, LD_ENTRY_SVGPAGE, 72, 72, 72, 72};
    // The cast only satisfies the field's type. The text is stored as it is, without being parsed,
    // so a test can also write a page that is not valid SVG.
    entry.pData = reinterpret_cast<uint8_t*>(const_cast<char*>(svg.data()));
    entry.uDataBytes = svg.size();
    ASSERT_EQ(VK_SUCCESS, doc->WriteEntry1(&entry));
  }
  V_DocWriter_DestroyLDObject(doc);
}

TEST_F(ConvertTest, SvgPagesReachTheSvgWriterFlat) {
  // A shape drawn through a reference arrives expanded.
  WriteSvgPages(source_, {"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                          "width='72' height='72'><defs><rect id='r' width='10' height='20'/></defs>"
                          "<use xlink:href='#r' x='5' y='6'/></svg>"});
  // Kept in a variable because a build without SVG pages skips the test instead of failing it.
  int status = V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_SVG, nullptr, nullptr, nullptr);
  if (status == VK_ERR_NOT_AVAILABLE) GTEST_SKIP() << "SVG pages are not wired in this build";
  ASSERT_EQ(VK_SUCCESS, status);
  std::vector<uint8_t> bytes = ReadBytes(out_);
  std::string svg(bytes.begin(), bytes.end());
  EXPECT_NE(std::string::npos, svg.find("<svg"));
  // The reference is gone and the rectangle's height of 20 is still there, so the shape was
  // written out in its place and not dropped.
  EXPECT_EQ(std::string::npos, svg.find("<use"));
  EXPECT_NE(std::string::npos, svg.find("height=\"20\""));
}

TEST_F(ConvertTest, SvgDataThatDoesNotParseStopsTheConversion) {
  // The first page is good, so the fault is in the second. The conversion must fail as a whole and
  // leave no file with just the first page.
  WriteSvgPages(source_, {"<svg xmlns='http://www.w3.org/2000/svg' width='72' height='72'/>", "<svg <<<"});
  std::remove(out_.c_str());
  EXPECT_GT(0, V_DocWriterConvertA(source_.c_str(), out_.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  EXPECT_FALSE(Exists(out_));
}

}  // namespace
