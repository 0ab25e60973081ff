// The entry points: page-number rules, row delivery and its flags, the host
// engine, the kept block and fltFreeData, and protected packages with the
// temporary copies they leave (none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "PptxFilter.h"
#include "PptxTestSupport.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Holds a redirected file handle for the length of a scope. The destructor closes it only when the
// open succeeded, so a failed open reaches fltInfo as VK_INVALID_RHANDLE and nothing is closed
// afterwards.
struct Opened {
  VKRHANDLE file = VK_INVALID_RHANDLE;
  explicit Opened(const std::string& path) : file(V_RedirectedOpenA(path.c_str(), 0, 256)) {}
  ~Opened() {
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  }
};

// Owns the block that fltInfo leaves in the slot. The second argument 0 is the value that really
// frees; with 1 the block stays alive, as the reuse test below checks. Tests declare this before
// Opened, and since C++ destroys locals in reverse order, the file is closed before the block is
// freed.
struct Kept {
  FilterDataSlot slot{};
  ~Kept() {
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
};

// Numbers below 1 are raised to 1 in the caller's options. A number past the end is left in those
// options but reported as the last page: 32000 stays 32000 there, while info says 3, the page
// count of this deck.
TEST(PptxFilter, PageNumbersAreKeptInRange) {
  const std::string path = PptxTest_Fixture("pk_plain.pptx");
  const struct {
    int32_t asked;
    int32_t options;
    int32_t reported;
  } cases[] = {{0, 1, 1}, {-5, 1, 1}, {2, 2, 2}, {32000, 32000, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Kept kept;
    Opened file(path);
    PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false);
    call.options.PageNumber = c.asked;
    ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
    EXPECT_EQ(call.options.PageNumber, c.options);
    EXPECT_EQ(call.info.PageNumber, c.reported);
    // The load gets the raw number again, not the one fltInfo settled on, so fltLoad has to bring
    // it into range by itself. Unlike fltInfo it writes the result back: 32000 becomes 3 in the
    // load's own options.
    PptxLoadCall load(path.c_str(), &kept.slot, call.info, c.asked, 96, false);
    EXPECT_EQ(fltLoad(&load.record), VK_SUCCESS);
    EXPECT_EQ(load.options.PageNumber, c.reported);
  }
}

TEST(PptxFilter, RowsCarryTheirFlags) {
  const std::string path = PptxTest_Fixture("pk_plain.pptx");
  Kept kept;
  Opened file(path);
  PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false);
  ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  ASSERT_EQ(call.info.Width, 960);
  ASSERT_EQ(call.info.Height, 720);
  // The three heights cover a normal page, a page whose first and last rows touch, and a page
  // whose single row is both. fltLoad takes the row count from the description it is handed, so
  // changing Height in a copy is enough to get 2 rows or 1.
  for (int32_t height : {720, 2, 1}) {
    SCOPED_TRACE(height);
    FilterFileInfo described = call.info;
    described.Height = height;
    PptxLoadCall load(path.c_str(), &kept.slot, described, 1, 96, false);
    ASSERT_EQ(fltLoad(&load.record), VK_SUCCESS);
    ASSERT_EQ(static_cast<int32_t>(load.rows.flags.size()), height);
    if (height == 1) {
      // A lone row carries the flags of the first and the last row together: 5 | 10 = 15.
      EXPECT_EQ(load.rows.flags[0], 15u);
    } else {
      EXPECT_EQ(load.rows.flags.front(), 5u);
      EXPECT_EQ(load.rows.flags.back(), 10u);
      // Writing the bound as i + 1 < size leaves out the last row. With 2 rows the loop does not
      // run at all, and with 720 it checks rows 1 to 718.
      for (size_t i = 1; i + 1 < load.rows.flags.size(); ++i) ASSERT_EQ(load.rows.flags[i], 0u) << i;
    }
    // Nothing is drawn yet: a white page.
    EXPECT_TRUE(std::all_of(load.rows.pixels.begin(), load.rows.pixels.begin() + described.Width * 3,
                            [](uint8_t b) { return b == 0xFF; }));
  }
}

TEST(PptxFilter, HostEngineGetsNoRows) {
  const std::string path = PptxTest_Fixture("pk_plain.pptx");
  Kept kept;
  Opened file(path);
  PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false);
  ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  // The target has the described page size, so the engine made from it fits the page that fltLoad
  // is asked for.
  BITMAPHANDLE target;
  ASSERT_EQ(V_CreateBitmap(&target, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, call.info.Width, call.info.Height,
                           24, 1, nullptr, 1, nullptr, 0),
            VK_SUCCESS);
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &target), VK_SUCCESS);
  PptxLoadCall load(path.c_str(), &kept.slot, call.info, 2, 96, false);
  // Setting an engine on the record changes how the page is delivered: the call still succeeds,
  // but the row collector stays empty. A caller must therefore not wait for rows after passing an
  // engine.
  load.record.Engine = engine;
  EXPECT_EQ(fltLoad(&load.record), VK_SUCCESS);
  EXPECT_TRUE(load.rows.flags.empty());
  // The engine was made from the bitmap, so it is destroyed first and the bitmap's memory is
  // released after it.
  V_Drw_Destroy(engine);
  V_FreeBitmap(&target);
}

TEST(PptxFilter, KeptBlockIsReusedAndFreedOnlyByItsOwnRule) {
  const std::string path = PptxTest_Fixture("pk_plain.pptx");
  Kept kept;
  {
    // The inner scope closes the file while the block lives on in the slot, so the second fltInfo
    // cannot lean on this handle.
    Opened file(path);
    PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false);
    ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  }
  void* block = kept.slot.Block;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(kept.slot.Size, 0u);
  EXPECT_EQ(kept.slot.Kind, kept.slot.KindValue);
  // Again without a readable file: the kept parse answers, at the new resolution.
  PptxInfoCall again("no such file.pptx", -1, &kept.slot, 150, false);
  ASSERT_EQ(fltInfo(&again.record), VK_SUCCESS);
  // The same pointer shows that the block was reused and not replaced. The size is worked out anew
  // for the resolution asked: 960 pixels at 96 dpi are 10 inches, hence 1500 at 150 dpi, and 720
  // are 7.5 inches, hence 1125.
  EXPECT_EQ(kept.slot.Block, block);
  EXPECT_EQ(again.info.TotalPages, 3);
  EXPECT_EQ(again.info.Width, 1500);
  EXPECT_EQ(again.info.Height, 1125);
  // A number on the stack stands in for memory that does not start with the block tag. fltFreeData
  // has to report success and leave it untouched; freeing it would corrupt the test itself.
  uint32_t otherTag = 0x12345678;
  EXPECT_EQ(fltFreeData(block, 1), VK_SUCCESS);
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_SUCCESS);
  EXPECT_EQ(fltFreeData(&otherTag, 0), VK_SUCCESS);
  EXPECT_EQ(otherTag, 0x12345678u);
  // Reading the tag is valid because none of the three calls above freed the block. That happens
  // when kept goes out of scope.
  EXPECT_EQ(static_cast<XppBlock*>(block)->tag, kXppBlockTag) << "still alive";
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
}

// A unit conversion with the callback's signature. It uses just the value, so 254 gives 10 and 127
// gives 5.
double Millimetres(int32_t, int32_t, int32_t, int32_t, int32_t, double value) { return value / 25.4; }
// Returns the horizontal value unchanged and throws an int for the vertical one, so that a
// conversion breaks off after the width is done.
double Throws(int32_t horizontal, int32_t, int32_t, int32_t, int32_t, double value) {
  if (!horizontal) throw 1;
  return value;
}

TEST(PptxFilter, CustomPageSizesAndTheResolutionRule) {
  RenderSettings host = PptxTest_Settings(0);
  // Unequal resolutions come out equal: 100 and 200 give 200 on both axes. The 96 passed as the
  // screen's resolution plays no part while the host names its own.
  host.XResolution = 100;
  host.YResolution = 200;
  host.PageSizeMode = 1;
  // The host's sizes are in unit 2 and go through the callback; the result is marked as unit 1 and
  // holds the converted numbers.
  host.Unit = 2;
  host.PageWidth = 254;
  host.PageHeight = 127;
  RenderSettings out{};
  Pptx_BuildRenderSettings(&out, &host, Millimetres, 96, 96);
  EXPECT_EQ(out.XResolution, 200);
  EXPECT_EQ(out.YResolution, 200);
  EXPECT_EQ(out.Unit, 1);
  EXPECT_DOUBLE_EQ(out.PageWidth, 10.0);
  EXPECT_DOUBLE_EQ(out.PageHeight, 5.0);
  // A conversion that throws leaves the fields converted so far.
  Pptx_BuildRenderSettings(&out, &host, Throws, 96, 96);
  EXPECT_DOUBLE_EQ(out.PageWidth, 254);
  EXPECT_DOUBLE_EQ(out.PageHeight, 127);
  // No size given: letter paper, and the screen's resolution without one.
  host.PageSizeMode = 0;
  // With both resolutions zero the first screen value, 72, is used for X. Mode 0 has no page size
  // to convert, which is why the converter may be null here.
  host.XResolution = host.YResolution = 0;
  Pptx_BuildRenderSettings(&out, &host, nullptr, 72, 96);
  EXPECT_EQ(out.XResolution, 72);
  EXPECT_DOUBLE_EQ(out.PageWidth, 8.5);
  EXPECT_DOUBLE_EQ(out.PageHeight, 11.0);

  // A custom page is the page size at the resolution, rounded.
  const std::string path = PptxTest_Fixture("pk_plain.pptx");
  Kept kept;
  Opened file(path);
  PptxInfoCall call(path.c_str(), file.file, &kept.slot, 100, false);
  call.record.Settings.PageSizeMode = 1;
  // 5.004 inches at 100 dpi are 500.4 pixels, rounded to 500. The reported inches are those of the
  // rounded page, 500 / 100 = 5.0, not the 5.004 that was asked for.
  call.record.Settings.PageWidth = 5.004;
  call.record.Settings.PageHeight = 4;
  ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
  EXPECT_EQ(call.info.Width, 500);
  EXPECT_EQ(call.info.Height, 400);
  EXPECT_EQ(call.info.HasInches, 1);
  EXPECT_DOUBLE_EQ(call.info.PageWidthInches, 5.0);
}

// A readable package that is not a presentation gives VK_ERR_FORMAT, and the slot stays empty, so
// the caller has nothing to free.
TEST(PptxFilter, PackagesOfOtherKindsAreRefused) {
  const std::string path = PptxTest_DecryptFixture("plain.docx");
  Kept kept;
  Opened file(path);
  PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false);
  EXPECT_EQ(fltInfo(&call.record), VK_ERR_FORMAT);
  EXPECT_EQ(kept.slot.Block, nullptr);
}

TEST(PptxFilter, ProtectedPackagesOpenWithTheirPassword) {
  // The list of temporary files from before any decryption is the yardstick for the rest of the
  // test: after each step the list must be equal to it again.
  const std::vector<std::string> before = PptxTest_TempFiles();
  const std::string plainPath = PptxTest_DecryptFixture("plain.pptx");
  FilterFileInfo plain{};
  {
    Kept kept;
    Opened file(plainPath);
    PptxInfoCall call(plainPath.c_str(), file.file, &kept.slot, 96, false);
    ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
    // The unprotected twin supplies the expected page count and size. They are copied out because
    // its block ends with this scope, and they later serve as the description for loads made
    // without fltInfo.
    plain = call.info;
  }
  for (const char* name : {"agile.pptx", "standard.pptx"}) {
    SCOPED_TRACE(name);
    const std::string path = PptxTest_DecryptFixture(name);
    {
      Kept kept;
      Opened file(path);
      PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false, kPptxTestPassword);
      ASSERT_EQ(fltInfo(&call.record), VK_SUCCESS);
      EXPECT_EQ(call.info.TotalPages, plain.TotalPages);
      EXPECT_EQ(call.info.Width, plain.Width);
      EXPECT_EQ(call.info.Height, plain.Height);
      // This load works from the kept block. The scope must end before the temporary files are
      // compared, since the decrypted copy lives as long as the block.
      PptxLoadCall load(path.c_str(), &kept.slot, call.info, 1, 96, false, kPptxTestPassword);
      EXPECT_EQ(fltLoad(&load.record), VK_SUCCESS);
      EXPECT_EQ(static_cast<int32_t>(load.rows.flags.size()), plain.Height);
    }
    EXPECT_EQ(PptxTest_TempFiles(), before) << "the kept block's copy is gone with the block";
    // A page load without a kept block decrypts for itself.
    PptxLoadCall alone(path.c_str(), nullptr, plain, 1, 96, false, kPptxTestPassword);
    EXPECT_EQ(fltLoad(&alone.record), VK_SUCCESS);
    EXPECT_EQ(PptxTest_TempFiles(), before);
    // A wrong password and a missing one must both fail, in fltInfo as well as in fltLoad, and
    // leave neither a block nor a file. The cast gives both list entries the same type, which the
    // loop needs.
    for (const char* password : {"wrong", static_cast<const char*>(nullptr)}) {
      Kept kept;
      Opened file(path);
      PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false, password);
      EXPECT_LT(fltInfo(&call.record), 0);
      EXPECT_EQ(kept.slot.Block, nullptr);
      PptxLoadCall load(path.c_str(), nullptr, plain, 1, 96, false, password);
      EXPECT_LT(fltLoad(&load.record), 0);
      EXPECT_EQ(PptxTest_TempFiles(), before);
    }
  }
}

// The password is right, so the kind can be judged only after decryption. The error then is
// VK_ERR_PACKAGE_FORMAT, where an unprotected package of the wrong kind gives VK_ERR_FORMAT, and
// the decrypted copy has to go although no block was kept.
TEST(PptxFilter, ProtectedPackageOfAnotherKindIsRefusedWithoutItsCopy) {
  const std::vector<std::string> before = PptxTest_TempFiles();
  const std::string path = PptxTest_DecryptFixture("agile.docx");
  Kept kept;
  Opened file(path);
  PptxInfoCall call(path.c_str(), file.file, &kept.slot, 96, false, kPptxTestPassword);
  EXPECT_EQ(fltInfo(&call.record), VK_ERR_PACKAGE_FORMAT);
  EXPECT_EQ(kept.slot.Block, nullptr);
  EXPECT_EQ(PptxTest_TempFiles(), before);
}

TEST(PptxFilter, PageLoadsOfEmptyOrMissingSlidesAreRefused) {
  const std::string path = PptxTest_Fixture("pk_hidden.pptx");
  FilterFileInfo described{};
  // No fltInfo call fills this description, so the structure size and the page's measures are set
  // by hand.
  described.uStructSize = VK_FILEINFO_SIZE;
  described.Width = 96;
  described.Height = 72;
  described.TotalPages = 4;  // as if hidden slides had been counted
  // Without hidden slides this deck has two pages, so page 4 does not exist whatever the
  // description claims. The load is refused before any row is delivered; the same request with
  // hidden slides included succeeds.
  PptxLoadCall load(path.c_str(), nullptr, described, 4, 96, false);
  EXPECT_EQ(fltLoad(&load.record), VK_ERR_FILE_NOT_OPENED);
  EXPECT_TRUE(load.rows.flags.empty());
  PptxLoadCall hidden(path.c_str(), nullptr, described, 4, 96, true);
  EXPECT_EQ(fltLoad(&hidden.record), VK_SUCCESS);
  PptxLoadCall missing("/nonexistent/x.pptx", nullptr, described, 1, 96, false);
  EXPECT_EQ(fltLoad(&missing.record), VK_ERR_FILE_NOT_OPENED);
}

}  // namespace
