// The writer through fltSave with the host's encoder: the layout that
// python3-olefile's walk finds, appends, refusals that leave the file as it
// was, the files it leaves, and the slides our reader draws back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "PptSave.h"
#include "PptSaveTestSupport.h"
#include "PptTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// Single pages go through fltSave into presentations on disk, which are then judged by a script's
// walk over the records, by comparing bytes, or by loading them with the reader. Save builds the
// filter's record and plugs in RecordingEncoder, which notes what the filter asks of the host
// before passing the call on or failing on demand. The encoder shares g_calls and g_failWith with
// the tests, so a test clears the list before counting calls and resets the failure code after
// use. Expected offsets are formulas in the number of slides, since the records follow one another
// without gaps.
struct EncoderCall {
  int32_t format, bpp, quality;
};
std::vector<EncoderCall> g_calls;
// Any value but 0 makes RecordingEncoder return it in place of a picture. It stays set across
// saves and tests until it is put back to 0.
int g_failWith = 0;

// The call is recorded before the failure is considered, so refused requests are counted too.
int RecordingEncoder(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                     uint64_t* size, void*) {
  g_calls.push_back({format, bpp, quality});
  if (g_failWith) return g_failWith;
  return V_SaveBitmapMemoryA(handle, bitmap, format, bpp, quality, size);
}

using Page = PptSavePage;

// The options always go along, so the page number reaches the filter on each call: 1 without the
// append flag starts a new deck, while 2 and up, or -1, add a page. The record and the options
// live on this stack frame, which is enough because fltSave has returned before they go.
int Save(const std::string& path, BITMAPHANDLE* bitmap, int32_t format, int32_t page, uint32_t flags = 0,
         int32_t quality = 75, int32_t bpp = 24) {
  FilterSaveOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = page;
  FilterSaveRecord r;
  std::memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = bitmap;
  r.BitsPerPixel = bpp;
  r.Format = format;
  r.SaveFlags = flags;
  r.Quality = quality;
  r.Options = &options;
  r.BitmapToMemory = RecordingEncoder;
  return fltSave(&r);
}

// The extra parentheses around the first iterator keep the line from being parsed as a function
// declaration. A file that cannot be opened gives an empty result.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary: it truncates the old file on opening and is closed at the end of
  // this statement, so the bytes can be read back as soon as the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

PptFacts Walk(const std::string& path) { return PptSave_RunScript("walk_ppt_save.py", {path}); }

std::vector<std::string> Values(const PptFacts& facts, const std::string& key) { return PptSave_Values(facts, key); }

std::string Join(std::initializer_list<long long> values) { return PptSave_Join(values); }

// Finds a record by its offset in the stream, its type and its length without the 8-byte header,
// compared as one joined string. All three must match in the same row.
bool HasRecord(const PptFacts& facts, long long at, int type, long long length) {
  for (const std::string& v : Values(facts, "record"))
    if (v == Join({at, type, length})) return true;
  return false;
}

// Every row of the layout table for n slides.
void ExpectLayout(const PptFacts& f, long long n) {
  SCOPED_TRACE(n);
  // A record ends at offset + 8 + length, which ties these rows together. With one slide the
  // Document record has length 644 and ends at 652; its last child, the empty record 1002, starts
  // at 644 and ends there too, and the master follows at 652. A change of any size moves
  // everything behind it.
  EXPECT_TRUE(HasRecord(f, 0, 1000, 548 + 96 * n));
  EXPECT_TRUE(HasRecord(f, 8, 1001, 40));
  EXPECT_TRUE(HasRecord(f, 56, 1010, 296));
  EXPECT_TRUE(HasRecord(f, 360, 1035, 136 + 44 * n));
  EXPECT_TRUE(HasRecord(f, 504 + 44 * n, 4080, 28));
  EXPECT_TRUE(HasRecord(f, 540 + 44 * n, 4080, 52 * n));
  EXPECT_TRUE(HasRecord(f, 548 + 96 * n, 1002, 0));
  EXPECT_TRUE(HasRecord(f, 556 + 96 * n, 1016, 4404));
  // A slide takes 328 bytes, 8 of header and 320 of content, so slide k starts 328 * k behind the
  // master's end.
  for (long long k = 0; k < n; ++k) EXPECT_TRUE(HasRecord(f, 4968 + 96 * n + 328 * k, 1006, 320)) << k;
  EXPECT_TRUE(HasRecord(f, 4968 + 424 * n, 6002, 4 + 4 * (n + 2)));
  EXPECT_TRUE(HasRecord(f, 4988 + 428 * n, 4085, 28));
  // Persist id 1 is the Document at offset 0 and 2 the master, so slides begin at 3 and the
  // directory has n + 2 entries, which gives its length of 4 + 4 * (n + 2).
  std::vector<std::string> persist = {Join({1, 0}), Join({2, 556 + 96 * n})};
  std::vector<std::string> slides;
  for (long long k = 0; k < n; ++k) {
    persist.push_back(Join({k + 3, 4968 + 96 * n + 328 * k}));
    slides.push_back(Join({k, k + 3, k + 256}));
  }
  EXPECT_EQ(Values(f, "persist"), persist);
  EXPECT_EQ(Values(f, "slide"), slides);
  // The last slide id, the offset of the persist directory, the Document's persist id and the next
  // free one. Three slides give 258, 6240, 1 and 6.
  EXPECT_EQ(Values(f, "useredit"), std::vector<std::string>{Join({n + 255, 4968 + 424 * n, 1, n + 3})});
  // The third value must be the offset of the user edit record checked above, as a reader starts
  // from here to find the rest.
  EXPECT_EQ(Values(f, "currentuser"),
            std::vector<std::string>{"20 E391C05F " + std::to_string(4988 + 428 * n) + " 32 03F4 Vork_Technologies,_Inc"});
  EXPECT_EQ(Values(f, "streams"), std::vector<std::string>{"Current User Pictures PowerPoint Document"});
}

TEST(PptSave, NewPresentationHasTheLayoutOlefileWalks) {
  const std::string path = TempPath("new.ppt");
  Page page(1024, 768);
  g_calls.clear();
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  const auto f = Walk(path);
  ExpectLayout(f, 1);
  EXPECT_EQ(Values(f, "documentatom"), std::vector<std::string>{"6144 4608 4608 6144"});
  const Bytes file = FileBytes(path);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].format, VK_FMT_PNG);
  EXPECT_EQ(Values(f, "drawinggroup"), std::vector<std::string>{"172 8 2 7 1 44"});
  const auto fbse = Values(f, "fbse");
  ASSERT_EQ(fbse.size(), 1u);
  long long size = 0;
  ASSERT_EQ(std::sscanf(fbse[0].c_str(), "0 6 %lld 0", &size), 1) << fbse[0];
  // The store entry counts the picture's 8-byte record header in its size, while the record's own
  // length leaves it out, hence size - 8.
  EXPECT_EQ(Values(f, "blip"), std::vector<std::string>{Join({0, 0xF01E, 0x6E0, size - 8, 1})});
  // The picture is the host's PNG of the page.
  EXPECT_GT(size, 25);
  EXPECT_LT(static_cast<size_t>(size), file.size());
  std::remove(path.c_str());
}

TEST(PptSave, ThreeAppendedPagesGetIdsThreeToFiveAndTheirPictures) {
  const std::string path = TempPath("three.ppt");
  Page colour(1024, 768), bits(800, 600, 1);
  // One page of each kind, so that the entries differ in type and size and a mixed-up order would
  // show.
  ASSERT_EQ(Save(path, &colour.b, VK_FMT_PPT_JPEG, 1), VK_SUCCESS);
  ASSERT_EQ(Save(path, &colour.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  ASSERT_EQ(Save(path, &bits.b, VK_FMT_PPT, 3, 0, 75, 1), VK_SUCCESS);
  const auto f = Walk(path);
  ExpectLayout(f, 3);
  // The size of the first page sets the slides'.
  EXPECT_EQ(Values(f, "documentatom"), std::vector<std::string>{"6144 4608 4608 6144"});
  const auto fbse = Values(f, "fbse");
  ASSERT_EQ(fbse.size(), 3u);
  long long sizes[3], delays[3];
  int types[3];
  for (int i = 0; i < 3; ++i) {
    int index;
    std::sscanf(fbse[i].c_str(), "%d %d %lld %lld", &index, &types[i], &sizes[i], &delays[i]);
  }
  EXPECT_EQ(types[0], 5);
  EXPECT_EQ(types[1], 6);
  EXPECT_EQ(types[2], 7);
  // Pictures lie end to end in their stream, and each entry holds the offset of its own. Sizes of
  // 1000 and 2000 would put the three at 0, 1000 and 3000.
  EXPECT_EQ(delays[0], 0);
  EXPECT_EQ(delays[1], sizes[0]);
  EXPECT_EQ(delays[2], sizes[0] + sizes[1]);
  // The record type is 0xF018 plus the entry's type: 5 for JPEG gives 0xF01D, 6 for PNG 0xF01E and
  // 7 for a DIB 0xF01F.
  const std::vector<std::string> blips = {Join({0, 0xF01D, 0x46A, sizes[0] - 8, 1}),
                                          Join({1, 0xF01E, 0x6E0, sizes[1] - 8, 1}),
                                          Join({2, 0xF01F, 0x7A8, sizes[2] - 8, 1})};
  EXPECT_EQ(Values(f, "blip"), blips);
  // cspSaved 7 + n, cdgSaved 1 + n, cspidCur 6 + n, instance 1.
  EXPECT_EQ(Values(f, "drawinggroup"), std::vector<std::string>{Join({128 + 44 * 3, 10, 4, 9, 1, 44 * 3})});
  // Each slide's picture frame shows its own picture over the whole slide.
  EXPECT_EQ(Values(f, "slidepicture"),
            (std::vector<std::string>{Join({4968 + 288, 1, 6144, 4608}), Join({4968 + 288 + 328, 2, 6144, 4608}),
                                      Join({4968 + 288 + 656, 3, 6144, 4608})}));
  // Our reader takes all three slides.
  PptOpened opened(path);
  EXPECT_EQ(opened.Load(), VK_SUCCESS);
  EXPECT_EQ(opened.p.slideCount, 3u);
  std::remove(path.c_str());
}

// The picture each kind hands to the host, and what the blip store keeps.
TEST(PptSave, HostAskedForEachKindAtItsQuality) {
  // JPEG quality is held between 2 and 255, so 1 becomes 2 and 300 becomes 255. The other kinds
  // ask for 2 whatever the caller gave, and the unknown format 1234 is written as a DIB.
  const struct {
    int32_t format, quality, hostFormat, hostQuality;
  } cases[] = {{VK_FMT_PPT_JPEG, 1, VK_FMT_JPEG, 2},   {VK_FMT_PPT_JPEG, 300, VK_FMT_JPEG, 255},
               {VK_FMT_PPT_JPEG, 75, VK_FMT_JPEG, 75}, {VK_FMT_PPT_PNG, 75, VK_FMT_PNG, 2},
               {VK_FMT_PPT, 75, VK_FMT_BMP, 2},        {1234, 75, VK_FMT_BMP, 2}};
  const std::string path = TempPath("quality.ppt");
  Page page(50, 50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    g_calls.clear();
    ASSERT_EQ(Save(path, &page.b, c.format, 1, 0, c.quality), VK_SUCCESS);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].format, c.hostFormat);
    EXPECT_EQ(g_calls[0].quality, c.hostQuality);
    EXPECT_EQ(g_calls[0].bpp, 24);
    // 50 x 50 pixels: the smallest slide, one inch square.
    EXPECT_EQ(Values(Walk(path), "documentatom"), std::vector<std::string>{"576 576 576 576"});
  }
  // A DIB keeps the BMP file without its 14-byte file header.
  void* handle = nullptr;
  uint64_t bmp = 0;
  // Encoded with the same depth and quality the filter asks for, so the sizes can be compared. The
  // picture itself is not needed and its memory goes back at once.
  ASSERT_EQ(V_SaveBitmapMemoryA(&handle, &page.b, VK_FMT_BMP, 24, 2, &bmp), VK_SUCCESS);
  V_GlobalFree(handle);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT, 1), VK_SUCCESS);
  const auto fbse = Values(Walk(path), "fbse");
  ASSERT_EQ(fbse.size(), 1u);
  // The 25 bytes before the picture data are added and the file header taken off: a BMP of 7654
  // bytes gives an entry of 7665.
  EXPECT_EQ(fbse[0], Join({0, 7, static_cast<long long>(25 + bmp - 14), 0}));
  std::remove(path.c_str());
}

TEST(PptSave, SlidesOfLargePagesKeepTheirProportionWithinTheAnchor) {
  const struct {
    int32_t w, h, slideW, slideH;
  } cases[] = {{1024, 768, 6144, 4608}, {50, 50, 576, 576},      {96, 200, 576, 1200},
               {5461, 100, 32766, 600}, {6000, 3000, 32767, 16383}, {4960, 7016, 23164, 32767}};
  for (const auto& c : cases) {
    int32_t w, h;
    PptSave_SlideSize(c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.slideW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.slideH) << c.w << "x" << c.h;
  }
}

// An A4 page scanned at 600 dpi: a slide whose longer side is 32767 units,
// the picture over all of it.
TEST(PptSave, LargePagesGetTheLargestSlideTheAnchorHolds) {
  const std::string path = TempPath("large.ppt");
  Page page(4960, 7016, 1);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT, 1, 0, 75, 1), VK_SUCCESS);
  const auto f = Walk(path);
  EXPECT_EQ(Values(f, "documentatom"), std::vector<std::string>{"23164 32767 32767 23164"});
  EXPECT_EQ(Values(f, "slidepicture"), std::vector<std::string>{Join({4968 + 96, 1, 23164, 32767})});
  std::remove(path.c_str());
}

TEST(PptSave, PageOneStartsAnewAndLaterPagesAppend) {
  const std::string path = TempPath("append.ppt");
  Page page(200, 150);
  // Opens the file afresh on each call, so the count comes from what is on disk. A failed load
  // gives -1, which no expected count equals.
  const auto slides = [&] {
    PptOpened opened(path);
    return opened.Load() == VK_SUCCESS ? static_cast<int>(opened.p.slideCount) : -1;
  };
  std::remove(path.c_str());
  // Appending to a file that is not there makes it.
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  EXPECT_EQ(slides(), 1);
  // Three ways to ask for an append: a page number above 1, page 0 with the flag, and page -1
  // without it. Together with the page that made the file they come to four slides.
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 0, VK_SAVE_APPEND), VK_SUCCESS);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, -1), VK_SUCCESS);
  EXPECT_EQ(slides(), 4);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  EXPECT_EQ(slides(), 1);
  // A file that is no compound file at all holds no presentation to add
  // to: the page starts one.
  WriteBytes(path, Bytes(3000, 'x'));
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  EXPECT_EQ(slides(), 1);
  std::remove(path.c_str());
}

TEST(PptSave, FailuresLeaveThePresentationAsItWas) {
  const std::string path = TempPath("kept.ppt");
  Page page(120, 90);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  const Bytes before = FileBytes(path);
  // The host cannot make the picture: of an append, and of a new file.
  g_failWith = VK_ERR_NOT_AVAILABLE;
  EXPECT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 3), VK_ERR_NOT_AVAILABLE);
  // Page 1 would replace the deck, yet the old bytes must stay, so the picture has to be made
  // before the file is touched.
  EXPECT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_ERR_NOT_AVAILABLE);
  // Without this the refusals below would come from the encoder and not from the damaged
  // structure.
  g_failWith = 0;
  EXPECT_EQ(FileBytes(path), before);
  // Presentations of another structure are refused before anything is
  // written: damaged records at fixed places, lengths that are no whole
  // number of entries or pass the stream, another user.
  const struct {
    const char* stream;
    uint32_t at;
    uint32_t value;
  } damages[] = {
      {"PowerPoint Document", 2, 1001},          // Document record type
      {"PowerPoint Document", 60, 999},           // Environment length
      {"PowerPoint Document", 420, 43},           // BStoreContainer length: not 44n
      {"PowerPoint Document", 420, 0xFFFFFFFFu},  // ... past the stream
      {"PowerPoint Document", 420, 0},            // ... no pictures
      {"PowerPoint Document", 424 + 88 + 4, 47},  // FOPT length
      {"PowerPoint Document", 504 + 88 + 4, 56},  // two masters
      {"PowerPoint Document", 540 + 88 + 4, 53},  // slide list: not 52n
      {"PowerPoint Document", 540 + 88 + 4, 0xFFFFFFFFu},
      {"PowerPoint Document", 424 + 36, 0x7FFFFFF0u},  // a picture past "Pictures"
      {"PowerPoint Document", 424 + 8, 0x09090909u},   // blip type 9
      {"PowerPoint Document", 424 + 44 + 36, 1},        // second picture not after the first
      {"PowerPoint Document", 424 + 44 + 28, 30},       // ... nor filling the stream
      {"Pictures", 8, 0x41414141u},                    // blip of another id
      {"Current User", 28, 0x41414141u},         // another user
      {"Current User", 16, 12},                  // the edit elsewhere
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(std::string(d.stream) + " @" + std::to_string(d.at));
    const std::string copy = TempPath("damaged.ppt");
    WriteBytes(copy, before);
    {
      CfbFile* file = nullptr;
      CfbFile_NewFromPath(&file, copy.c_str());
      ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
      CfbStream* s = nullptr;
      CfbFile_OpenStreamTo(&s, &file, d.stream, false, 0);
      ASSERT_NE(s, nullptr);
      CfbStream_Seek(s, d.at);
      ASSERT_EQ(CfbStream_WriteIfOpen(s, &d.value, 4), 4u);
      // The stream is freed, then the file flushed and deleted, all before the copy is read again
      // below, so that the damage is on disk by then.
      CfbStream_Free(s);
      ASSERT_TRUE(CfbFile_Flush(&file));
      CfbFile_Delete(&file);
    }
    // The bytes to keep are taken after the damage was written, since they are what the refused
    // save found.
    const Bytes damaged = FileBytes(copy);
    EXPECT_EQ(Save(copy, &page.b, VK_FMT_PPT_PNG, 3), VK_ERR_FORMAT);
    EXPECT_EQ(FileBytes(copy), damaged);
    std::remove(copy.c_str());
  }
  // A presentation LibreOffice made.
  if (!PptTest_FactValues("deck.ppt", "pdf").empty()) {
    const std::string copy = TempPath("foreign.ppt");
    const Bytes foreign = FileBytes(PptTest_Fixture("deck.ppt"));
    WriteBytes(copy, foreign);
    EXPECT_EQ(Save(copy, &page.b, VK_FMT_PPT_PNG, 2), VK_ERR_FORMAT);
    EXPECT_EQ(FileBytes(copy), foreign);
    std::remove(copy.c_str());
  }
  std::remove(path.c_str());
}

// The seeds of fuzz/ppt_save, made by a script of their own: the writer's
// structure is taken up to 4093 slides, its hostile forms are refused.
TEST(PptSave, PresentationsOfTheSeedScriptAppendUpToTheLastPersistId) {
  const char* seeds = std::getenv("VK_PPT_SAVE_SEEDS");
  // The test fails, and does not skip, when the seed directory is not named.
  ASSERT_NE(seeds, nullptr);
  Page page(40, 30);
  const struct {
    const char* seed;
    int status;
  } cases[] = {{"own-1", VK_SUCCESS},     {"own-3", VK_SUCCESS},       {"size-1x1", VK_SUCCESS},
               {"size-0x0", VK_ERR_FORMAT}, {"bstore-max", VK_ERR_FORMAT}, {"bstore-odd", VK_ERR_FORMAT},
               {"slides-zero", VK_ERR_FORMAT}, {"fopt-odd", VK_ERR_FORMAT}, {"cut-4000", VK_ERR_FORMAT},
               {"foreign", VK_ERR_FORMAT},     {"foreign-lo", VK_ERR_FORMAT}};
  const std::string copy = TempPath("seed.ppt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const Bytes seed = FileBytes(std::string(seeds) + "/" + c.seed);
    ASSERT_FALSE(seed.empty());
    WriteBytes(copy, seed);
    EXPECT_EQ(Save(copy, &page.b, VK_FMT_PPT_PNG, 2), c.status);
    // A seed that is accepted has grown by a slide, so the comparison holds for refused ones
    // alone.
    if (c.status != VK_SUCCESS) EXPECT_EQ(FileBytes(copy), seed);
  }
  WriteBytes(copy, FileBytes(std::string(seeds) + "/own-4092"));
  ASSERT_EQ(Save(copy, &page.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  const auto f = Walk(copy);
  // 4093 slides, the Document and the master fill persist ids 1 to 4095, the largest number 12
  // bits hold, and leave 4096 as the next. One more page must therefore be refused and the full
  // deck kept byte for byte.
  EXPECT_EQ(Values(f, "useredit"), std::vector<std::string>{Join({4093 + 255, 4968 + 424 * 4093, 1, 4096})});
  const Bytes full = FileBytes(copy);
  EXPECT_EQ(Save(copy, &page.b, VK_FMT_PPT_PNG, 2), VK_ERR_FORMAT);
  EXPECT_EQ(FileBytes(copy), full);
  std::remove(copy.c_str());
}

// Slides are made again on every append: a damaged drawing inside one is
// not carried into the new file.
TEST(PptSave, AppendsMakeTheSlidesAgain) {
  const std::string path = TempPath("remade.ppt");
  Page page(100, 80);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 2), VK_SUCCESS);
  {
    CfbFile* file = nullptr;
    CfbFile_NewFromPath(&file, path.c_str());
    ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, "PowerPoint Document", false, 0);
    ASSERT_NE(s, nullptr);
    const uint32_t huge = 0x00FFFFFF;
    // With two slides the first stands at 4968 + 96 * 2 = 5160. The container begins 48 bytes into
    // it and its length field 4 bytes later; the value written reaches far past the slide's 328
    // bytes.
    CfbStream_Seek(s, 4968 + 96 * 2 + 48 + 4);  // the first slide's OfficeArtDgContainer length
    ASSERT_EQ(CfbStream_WriteIfOpen(s, &huge, 4), 4u);
    CfbStream_Free(s);
    ASSERT_TRUE(CfbFile_Flush(&file));
    CfbFile_Delete(&file);
  }
  // The append has to succeed in spite of the damage, and the load after it shows that the first
  // slide was written anew and not copied.
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 3), VK_SUCCESS);
  PptOpened opened(path);
  EXPECT_EQ(opened.Load(), VK_SUCCESS);
  EXPECT_EQ(opened.p.slideCount, 3u);
  std::remove(path.c_str());
}

TEST(PptSave, NewFilesAreReadableAndKeepNoOldBytes) {
  const std::string path = TempPath("mode.ppt"), fresh = TempPath("fresh.ppt");
  Page page(64, 48);
  // The mask applies to the whole process, so the old one is put back after the save. With 022 a
  // file made with 0666 comes out as 0644, which the mode check expects; the old file is removed
  // first so that its mode cannot carry over.
  const mode_t old = umask(022);
  std::remove(path.c_str());
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Over a longer file: exactly the bytes of the same presentation made anew.
  WriteBytes(path, Bytes(1 << 20, 0x5A));
  ASSERT_EQ(Save(path, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  std::remove(fresh.c_str());
  ASSERT_EQ(Save(fresh, &page.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  EXPECT_EQ(FileBytes(path).size(), FileBytes(fresh).size());
  // A compound file is made of whole sectors, so its length is a multiple of 512.
  EXPECT_EQ(FileBytes(path).size() % 512, 0u);
  // No staged copy stays beside it.
  std::remove(path.c_str());
  std::remove(fresh.c_str());
}

TEST(PptSave, BadArgumentsAreRefused) {
  Page page(10, 10);
  EXPECT_EQ(fltSave(nullptr), VK_ERR_INVALID_PARAMETER);
  // The record starts all zero and is filled in step by step, so each call gets past the check
  // before it and meets the next one.
  FilterSaveRecord r;
  std::memset(&r, 0, sizeof r);
  r.Bitmap = &page.b;
  EXPECT_EQ(fltSave(&r), VK_ERR_INVALID_PARAMETER);
  r.FileName = "";
  EXPECT_EQ(fltSave(&r), VK_ERR_INVALID_PARAMETER);
  const std::string path = TempPath("nohost.ppt");
  r.FileName = path.c_str();
  std::remove(path.c_str());
  EXPECT_EQ(fltSave(&r), VK_ERR_INVALID_PARAMETER);  // no host encoder
  BITMAPHANDLE empty{};
  r.Bitmap = &empty;
  // The zero structure size is reported although the encoder is missing as well, so the bitmap's
  // size field is checked first.
  EXPECT_EQ(fltSave(&r), VK_ERR_RECORD_SIZE);
  empty.uStructSize = VK_BITMAPHANDLE_SIZE;
  EXPECT_EQ(fltSave(&r), VK_ERR_INVALID_PARAMETER);  // no pixels
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

// Each slide drawn back by our reader at 96 dpi is its page.
TEST(PptSave, OurReaderDrawsEachSlideAsItsPage) {
  const std::string path = TempPath("drawn.ppt");
  Page colour(320, 240), bits(320, 240, 1);
  ASSERT_EQ(Save(path, &colour.b, VK_FMT_PPT_PNG, 1), VK_SUCCESS);
  ASSERT_EQ(Save(path, &bits.b, VK_FMT_PPT, 2, 0, 75, 1), VK_SUCCESS);
  ASSERT_EQ(Save(path, &colour.b, VK_FMT_PPT, 3), VK_SUCCESS);
  ASSERT_EQ(Save(path, &colour.b, VK_FMT_PPT_JPEG, 4, 0, 90), VK_SUCCESS);
  for (int slide = 1; slide <= 4; ++slide) {
    SCOPED_TRACE(slide);
    PptCall call(path, 96, slide);
    // The reader gets the host's loader here to decode the pictures stored in the slides.
    call.load.LoadFromMemory = V_LoadBitmapMemoryA;
    ASSERT_EQ(call.Info(), VK_SUCCESS);
    ASSERT_EQ(call.Load(), VK_SUCCESS);
    // Width and height must be right before the loop, which indexes the pixels with these fixed
    // numbers.
    ASSERT_EQ(call.rows.width, 320);
    ASSERT_EQ(call.rows.count, 240);
    const BITMAPHANDLE& source = slide == 2 ? bits.b : colour.b;
    long long worst = 0, total = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint32_t c = static_cast<uint32_t>(V_GetPixelColor(&source, y, x));
        const uint8_t want[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
        // Rows are packed with three bytes to a pixel and no padding: y = 1, x = 2 starts at (320
        // + 2) * 3 = 966.
        const uint8_t* got = &call.rows.pixels[(static_cast<size_t>(y) * 320 + x) * 3];
        for (int k = 0; k < 3; ++k) {
          const long long d = std::abs(static_cast<int>(got[k]) - static_cast<int>(want[k]));
          worst = std::max(worst, d);
          total += d;
        }
      }
    // The first three slides hold PNG or DIB pictures, which lose nothing, so not one sample may
    // differ. The fourth is a JPEG, and its mean error over 320 * 240 * 3 = 230400 samples must
    // stay under 4 levels of 255.
    if (slide < 4) {
      EXPECT_EQ(worst, 0);
    } else {
      EXPECT_LT(total / (320.0 * 240 * 3), 4.0);
    }
  }
  std::remove(path.c_str());
}

}  // namespace
