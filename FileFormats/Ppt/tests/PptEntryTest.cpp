// The exports as the host calls them: identification, the "TPP" block, its
// cached and rescaled sizes, page numbering, the missing stream, freeing,
// protected decks and their passwords, and document properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "PptEntry.h"
#include "PptTestSupport.h"
#include "VkFixtureCache.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

// C linkage drops the parameter types from the symbol, so a declaration here that differs from the
// definition would still link; the two have to be kept in step by hand.
extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);
extern "C" int fltLoad(FilterLoadRecord* record);
extern "C" int fltReadFileMetaDataItems(MetaDataRequest* request);

namespace {

// An empty list of facts means the fixtures are absent, and the tests then skip instead of
// failing. A true result is also what allows the tests to index the "slides" facts with [0].
bool HaveFixtures() { return !PptTest_FactValues("deck.ppt", "slides").empty(); }

TEST(PptEntry, InfoOfADeckAndItsCachedBlock) {
  if (!HaveFixtures()) GTEST_SKIP() << "no LibreOffice fixtures here";
  PptCall call(PptTest_Fixture("deck.ppt"), 96, 1);
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.info.Format, VK_FMT_PPT);
  EXPECT_EQ(call.info.TotalPages, std::stoi(PptTest_FactValues("deck.ppt", "slides")[0]));
  // 10 x 7.5 in at 96 dpi, and LibreOffice's PDF page at the same resolution.
  EXPECT_EQ(call.info.Width, 960);
  EXPECT_EQ(call.info.Height, 720);
  double pw = 0, ph = 0;
  int pages = 0;
  // The fact holds a page count, then the width and height in points, 72 to the inch. A width of
  // 720 points gives 720 * 96 / 72 = 960 pixels; the casts below drop any fraction.
  std::sscanf(PptTest_FactValues("deck.ppt", "pdf")[0].c_str(), "%d %lf %lf", &pages, &pw, &ph);
  EXPECT_EQ(call.info.Width, static_cast<int32_t>(pw * 96 / 72));
  EXPECT_EQ(call.info.Height, static_cast<int32_t>(ph * 96 / 72));
  // The size is that of the unpacked page, not of the file: 960 pixels of 3 bytes make rows of
  // 2880 bytes, and there are 720 rows.
  EXPECT_EQ(call.info.SizeDisk, 720u * 2880u);
  EXPECT_EQ(call.info.BitsPerPixel, 24);
  auto* block = static_cast<PptCacheBlock*>(call.slot.Block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->tag, kPptTag);
  // The cached path reads no file: the second call has no handle at all.
  call.record.File = VK_INVALID_RHANDLE;
  call.options.PageNumber = 0;
  // Without this clearing, the values left by the first call would satisfy the checks below even
  // if the second call filled in nothing.
  std::memset(&call.info, 0, sizeof call.info);
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.info.Width, 960);
  EXPECT_EQ(call.info.PageNumber, 1);
  // Page numbers are clamped at both ends: 0 above came back as 1, and a number past the end comes
  // back as the last page.
  call.options.PageNumber = 99;
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.info.PageNumber, call.info.TotalPages);
  // Twice the resolution: twice the size, still without the file.
  call.record.Settings.XResolution = call.record.Settings.YResolution = 192;
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.info.Width, 1920);
  EXPECT_EQ(call.info.Height, 1440);
  EXPECT_EQ(call.info.XResolution, 192);
  // A resolution of 0 is normalised (screen or 96), never kept as 0.
  call.record.Settings.XResolution = call.record.Settings.YResolution = 0;
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_GT(call.info.XResolution, 0);
  EXPECT_GT(call.info.Width, 0);
  EXPECT_GT(block->settings->XResolution, 0);
}

TEST(PptEntry, RescalingComputesFromTheSlideSizeAsTheLoadDraws) {
  if (!HaveFixtures()) GTEST_SKIP() << "no LibreOffice fixtures here";
  PptCall call(PptTest_Fixture("deck.ppt"), 96, 1);
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  auto* block = static_cast<PptCacheBlock*>(call.slot.Block);
  ASSERT_NE(block, nullptr);
  // A slide of 4000 master units: truncate(4000 * 300 / 576) = 2083 pixels,
  // where rescaling the cached 666 would give 2081.
  block->slideWidth = 4000;
  // Integer division turns 666.67 into 666. The fraction lost at 96 dpi grows to about two pixels
  // at 300 dpi, which is the difference this test looks for.
  block->width = 4000 * 96 / 576;
  call.record.Settings.XResolution = call.record.Settings.YResolution = 300;
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.info.Width, 2083);
}

TEST(PptEntry, BadCallsAndFilesAndTheFreeFlag) {
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  FilterInfoRecord none{};
  EXPECT_EQ(fltInfo(&none), VK_ERR_INVALID_PARAMETER);
  // No "Current User", and slide sizes that are no page: -9, nothing cached.
  std::vector<std::pair<const char*, PptSynthOptions>> refused(4);
  // Slot 0 varies the streams and keeps the default width; slots 1 to 3 take the three widths,
  // hence the i + 1 below.
  refused[0].first = "no current user";
  refused[0].second.currentUser = false;
  const int32_t sizes[] = {0, -5760, 0x7FFFFFFF};
  for (int i = 0; i < 3; ++i) {
    refused[i + 1].first = "slide width";
    refused[i + 1].second.width = sizes[i];
  }
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.first) + " " + std::to_string(c.second.width));
    const std::string path = TempPath("refused.ppt");
    ASSERT_TRUE(PptTest_WriteDeck(c.second, path));
    {
      // The inner scope destroys the call object before the file is removed, so nothing it holds
      // on the file outlasts the file.
      PptCall call(path);
      EXPECT_EQ(call.Info(), VK_ERR_FORMAT);
      EXPECT_EQ(call.slot.Block, nullptr);
    }
    std::remove(path.c_str());
  }
  // fltFreeData: a nonzero flag frees nothing.
  PptCacheBlock* block = PptCacheBlock_New();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(fltFreeData(block, 1), VK_SUCCESS);
  // Reading the tag is valid only because the nonzero flag left the block alive. After the next
  // call the block is gone and must not be touched.
  EXPECT_EQ(block->tag, kPptTag);
  EXPECT_EQ(fltFreeData(block, 0), VK_SUCCESS);
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_SUCCESS);
}

TEST(PptEntry, LoadDeliversThePageRowByRow) {
  if (!HaveFixtures()) GTEST_SKIP() << "no LibreOffice fixtures here";
  PptCall call(PptTest_Fixture("deck.ppt"), 96, 2);
  ASSERT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.Load(), VK_SUCCESS);
  EXPECT_EQ(call.rows.count, 720);
  EXPECT_EQ(call.rows.width, 960);
  ASSERT_EQ(call.rows.flags.size(), 720u);
  // The first and last rows carry marks that share no bit, 5 and 10, while an inner row carries 0.
  EXPECT_EQ(call.rows.flags.front(), 5u);
  EXPECT_EQ(call.rows.flags.back(), 10u);
  EXPECT_EQ(call.rows.flags[1], 0u);
  // The ellipse of slide 2 (2 cm, 10 cm, 6 x 4 cm, #CC3333) at its centre,
  // and the master's bar along the bottom (#3355CC).
  const auto pixel = [&](int x, int y) { return &call.rows.pixels[(static_cast<size_t>(y) * 960 + x) * 3]; };
  // Pixels are stored blue, green, red, so index 2 is red. The centre lies at 2 + 3 = 5 cm and 10
  // + 2 = 12 cm, which at 96 dpi is 5 / 2.54 * 96 = 189 and 12 / 2.54 * 96 = 454.
  EXPECT_EQ(pixel(189, 454)[2], 0xCC);
  EXPECT_EQ(pixel(189, 454)[0], 0x33);
  EXPECT_EQ(pixel(900, 700)[0], 0xCC);
  EXPECT_EQ(pixel(900, 700)[2], 0x33);
  EXPECT_EQ(pixel(900, 300)[1], 0xFF);  // white between the shapes
  // Without a row sink the page has nowhere to go.
  call.load.Callback = nullptr;
  EXPECT_EQ(call.Load(), VK_ERR_INVALID_PARAMETER);
  PptCall missing(PptTest_Fixture("no-such.ppt"));
  EXPECT_EQ(missing.Load(), VK_ERR_FILE_OPEN);
}

// ---- Protected decks ----

class PptProtected : public ::testing::TestWithParam<const char*> {
protected:
  // A skip raised in SetUp also keeps the test body from running, so the tests below need no check
  // of their own for the fixture.
  void SetUp() override {
    if (PptTest_FactValues(GetParam(), "checked").empty()) GTEST_SKIP() << "no protected fixtures here";
  }
};

TEST_P(PptProtected, PasswordsAndTheBlocksThatKeepThem) {
  const std::string path = PptTest_Fixture(GetParam());
  const auto before = PptTest_TempFiles();
  {
    PptCall right(path, 96, 1, kPptTestPassword);
    ASSERT_EQ(right.Info(), VK_SUCCESS);
    EXPECT_EQ(right.info.TotalPages, std::stoi(PptTest_FactValues("deck.ppt", "slides")[0]));
    auto* block = static_cast<PptCacheBlock*>(right.slot.Block);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->password, nullptr);
    EXPECT_STREQ(block->password, kPptTestPassword);
    // The load takes the block's password and asks nobody.
    right.password.Password = nullptr;
    EXPECT_EQ(right.Load(), VK_SUCCESS);
    EXPECT_EQ(right.rows.count, right.info.Height);
  }
  {
    // The info call keeps the reason in the host's record; the load reports it.
    PptCall wrong(path, 96, 1, "not the password");
    EXPECT_EQ(wrong.Info(), VK_ERR_DETAIL_STORED);
    EXPECT_EQ(wrong.record.DetailStatus, VK_ERR_WRONG_PASSWORD);
    // A refused password leaves no block behind, so the load that follows cannot pick up a
    // password from one.
    EXPECT_EQ(wrong.slot.Block, nullptr);
    EXPECT_EQ(wrong.Load(), VK_ERR_WRONG_PASSWORD);
  }
  {
    PptCall none(path);
    EXPECT_EQ(none.Info(), VK_ERR_DETAIL_STORED);
    EXPECT_EQ(none.record.DetailStatus, VK_ERR_NO_PASSWORD);
    EXPECT_EQ(none.Load(), VK_ERR_NO_PASSWORD);
  }
  // The comparison stands after the inner scopes, when all three call objects are destroyed; a
  // temporary file that outlived its call would show up here.
  EXPECT_EQ(PptTest_TempFiles(), before);
}

TEST_P(PptProtected, DecryptedStreamsEqualThePlainObjectsAndPictures) {
  PptOpened deck(PptTest_Fixture(GetParam()));
  PasswordSource source{};
  source.Password = kPptTestPassword;
  FilterLoadRecord load{};
  load.Password = &source;
  // The password is reached through this pointer, so it has to be set before Load runs.
  deck.p.load = &load;
  ASSERT_EQ(deck.Load(), VK_SUCCESS);
  ASSERT_EQ(deck.p.encrypted, 1);
  // The persist objects as msoffcrypto-tool gives them (the script checked
  // its .plain twin against msoffcrypto-tool).
  const std::string plainDoc = vk_fixture_cache::FileBytes(PptTest_Fixture(std::string(GetParam()) + ".plain"));
  Bytes got(plainDoc.size());
  // Loading may have left the stream anywhere, so the read has to start from an explicit seek to
  // 0.
  CfbStream_Seek(deck.p.document, 0);
  ASSERT_EQ(PptPrser_ReadBytes(deck.p.document, got.data(), got.size()), got.size());
  // Counting the equal prefix lets a failure name one offset instead of printing two whole
  // streams.
  size_t differs = 0;
  while (differs < got.size() && got[differs] == static_cast<uint8_t>(plainDoc[differs])) ++differs;
  EXPECT_EQ(differs, got.size()) << "first difference at byte " << differs;
  // Pictures: those of the plain deck.
  CfbFile* plain = nullptr;
  const VKRHANDLE h = V_RedirectedOpenA(PptTest_Fixture("deck.ppt").c_str(), 0, 256);
  CfbFile_NewFromHandle(&plain, h);
  ASSERT_TRUE(CfbFile_OpenPtr(&plain, false, false));
  const Bytes want = ReadWholeStream(&plain, "Pictures");
  // The bytes were copied into want first, since the streams go with the file object. The handle
  // was opened by this test, so it is closed here, after the object that reads through it.
  CfbFile_Delete(&plain);
  V_RedirectedClose(h);
  if (std::string(GetParam()) == "protected_nopics.ppt") {
    EXPECT_EQ(deck.p.pictures, nullptr);
  } else {
    ASSERT_NE(deck.p.pictures, nullptr);
    // The buffer takes the stream's own size, so the comparison with want catches a wrong length
    // as well as wrong bytes.
    Bytes pics(CfbStream::Size(deck.p.pictures));
    CfbStream_Seek(deck.p.pictures, 0);
    PptPrser_ReadBytes(deck.p.pictures, pics.data(), pics.size());
    EXPECT_EQ(pics, want);
  }
  // This passes only when tempName is not empty, that is, when loading the protected deck recorded
  // a temporary file.
  EXPECT_STREQ(deck.p.tempName[0] ? "made" : "", "made");
}

// A directory that claims a stream larger than the whole file is refused
// before any buffer of that size is made (4 GB here).
TEST_P(PptProtected, StreamSizesPastTheFileAreRefused) {
  if (std::string(GetParam()) == "protected_nopics.ppt") GTEST_SKIP() << "no pictures stream";
  std::string bytes = vk_fixture_cache::FileBytes(PptTest_Fixture(GetParam()));
  // The directory entry named "Pictures" (UTF-16, name length 18), at a
  // 128-byte step after the 512-byte header.
  const std::string name("P\0i\0c\0t\0u\0r\0e\0s\0\0\0", 18);
  size_t entry = std::string::npos;
  // The name could also occur inside stream data, so a match counts only on an entry boundary and
  // with 18 in the length field: eight UTF-16 letters and the terminator, 9 * 2 bytes. The search
  // resumes one byte further on, so overlapping candidates are not missed.
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1))
    if (at >= 512 && (at - 512) % 128 == 0 && at + 128 <= bytes.size() && bytes[at + 0x40] == 18) entry = at;
  ASSERT_NE(entry, std::string::npos);
  const uint32_t huge = 0xFFFFFF00u;
  // The low 32 bits of a stream's size sit at offset 0x78 of its directory entry. Only that field
  // changes, so the rest of the file stays well formed.
  std::memcpy(&bytes[entry + 0x78], &huge, 4);
  const std::string path = TempPath("huge-pictures.ppt");
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  {
    PptCall call(path, 96, 1, kPptTestPassword);
    const int status = call.Info();
    // The refusal may come back directly or be stored in the host's record; both forms count, as
    // long as the reason is the format.
    EXPECT_TRUE(status == VK_ERR_FORMAT || (status == VK_ERR_DETAIL_STORED && call.record.DetailStatus == VK_ERR_FORMAT))
        << status << " " << call.record.DetailStatus;
    EXPECT_EQ(call.slot.Block, nullptr);
  }
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PptProtected,
                         ::testing::Values("protected40.ppt", "protected128.ppt", "protected_nopics.ppt"));

// ---- Properties ----

struct ItemHolder {
  // This has to stay the first member: the reader gets the holder's address and looks for the item
  // pointer at byte 12 from there. With 8-byte pointers it fills bytes 12 to 19 of the 24.
  uint8_t bytes[24] = {};
  std::vector<MetaDataItem> items;
  static int Allocate(void* holder, int32_t count) {
    auto* self = static_cast<ItemHolder*>(holder);
    // The vector owns the array and the holder only lends out its address, so the items stay valid
    // until the next assign or the end of the holder.
    self->items.assign(static_cast<size_t>(count), MetaDataItem{});
    MetaDataItem* at = self->items.data();
    // Offset 12 is not a multiple of 8, so the pointer is copied as bytes rather than stored
    // through a possibly misaligned pointer.
    std::memcpy(self->bytes + 12, &at, sizeof at);
    return VK_SUCCESS;
  }
};

TEST(PptEntry, PropertiesOfPlainAndProtectedDecksEqualOlefiles) {
  if (!HaveFixtures()) GTEST_SKIP() << "no LibreOffice fixtures here";
  // The facts of the plain deck serve for all three files, because protection must not change the
  // properties.
  const auto metas = PptTest_FactValues("deck.ppt", "meta");
  ASSERT_FALSE(metas.empty());
  for (const char* name : {"deck.ppt", "protected128.ppt", "protected40.ppt"}) {
    SCOPED_TRACE(name);
    const std::string path = PptTest_Fixture(name);
    ItemHolder holder;
    PasswordSource source{};
    source.Password = kPptTestPassword;
    MetaDataRequest request{};
    request.FileName = path.c_str();
    request.Holder = &holder;
    request.Callback = ItemHolder::Allocate;
    request.Password = &source;
    ASSERT_EQ(fltReadFileMetaDataItems(&request), VK_SUCCESS);
    for (const std::string& m : metas) {
      // Only the first space separates key from value, so values may contain spaces: "Title My
      // deck" gives "Title" and "My deck".
      const std::string key = m.substr(0, m.find(' ')), value = m.substr(m.find(' ') + 1);
      // Without this flag a property missing from the items would pass unnoticed, since the value
      // is compared only on a match.
      bool found = false;
      for (const MetaDataItem& item : holder.items)
        if (key == item.Name) {
          found = true;
          EXPECT_EQ(value, item.Value) << key;
        }
      EXPECT_TRUE(found) << key;
    }
  }
}

}  // namespace

namespace {

std::string Seed(const std::string& name) {
  const char* root = std::getenv("VK_SOURCE_ROOT_DIR");
  return std::string(root ? root : ".") + "/fuzz/ppt_decrypt/seeds/" + name;
}

TEST(PptEntry, HostileProtectedFilesAreRefusedAndLeaveNoTemporaryFile) {
  struct Case {
    const char* seed;
    int32_t status;
  };
  // The first seed climbs out of the directory that Seed prepends and ends up in
  // fuzz/ppt_records/seeds. The three successes show that the setup and password work, so the
  // failures come from the seeds themselves.
  const Case cases[] = {
      {"../../ppt_records/seeds/plain", VK_SUCCESS}, {"protected", VK_SUCCESS}, {"protected40-nopics", VK_SUCCESS},
      {"session-past-stream", VK_ERR_FORMAT}, {"objects-overlap", VK_ERR_FORMAT},
      {"object-past-image", VK_ERR_FORMAT}, {"picture-short", VK_ERR_FORMAT},
      {"wrong-password", VK_ERR_WRONG_PASSWORD},
  };
  const auto before = PptTest_TempFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    PptOpened deck(Seed(c.seed));
    PasswordSource source{};
    source.Password = kPptTestPassword;
    FilterLoadRecord load{};
    load.Password = &source;
    deck.p.load = &load;
    EXPECT_EQ(deck.Load(), c.status);
    // The release is explicit because deck is destroyed only at the end of the pass, after the
    // comparison. Comparing in each pass ties a leftover file to its seed.
    PptPresentation_Release(&deck.p);
    EXPECT_EQ(PptTest_TempFiles(), before);
  }
}

TEST(PptEntry, ConcurrentLoadsOfOneFile) {
  if (!HaveFixtures()) GTEST_SKIP() << "no LibreOffice fixtures here";
  const std::string path = PptTest_Fixture("protected128.ppt");
  PptCall info(path, 96, 1, kPptTestPassword);
  ASSERT_EQ(info.Info(), VK_SUCCESS);
  std::vector<std::thread> threads;
  // Results and rows get their full size before any thread starts, so no element moves and each
  // thread writes only to its own.
  std::vector<int> results(4, 0);
  std::vector<PptRows> rows(4);
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      FilterLoadRecord load = info.load;
      // Copying the load record alone would leave its options pointer shared, and the threads
      // would overwrite each other's page number; hence a copy of the options too.
      FilterLoadOptions options = info.options;
      options.PageNumber = i + 1;
      load.Options = &options;
      load.UserData = &rows[static_cast<size_t>(i)];
      results[static_cast<size_t>(i)] = fltLoad(&load);
    });
  }
  // Results may be read only after the joins, which also keep the locals captured by reference
  // alive for as long as the threads use them.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[static_cast<size_t>(i)], VK_SUCCESS);
    EXPECT_EQ(rows[static_cast<size_t>(i)].count, info.info.Height);
  }
}

}  // namespace
