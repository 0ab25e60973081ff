// Recognised pages through the bridge into a recording RTF row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "OcrPage.h"
#include "TxtOrg.h"
#include "WriterContext.h"
#include "vkkrn.h"

extern "C" int V_ConvertToAltoXml(DocumentWriterLD*, const char*, DOCWRTALTOXMLOPTIONS*) __attribute__((weak));

namespace {

// Run flags of the page's first zone: its low bits and its reading-order block.
std::string FirstZone(int low) { return std::to_string(low | TxtOrg_BlockFlags(0)); }


std::vector<std::string>* g_calls = nullptr;
DOCWRTPAGEPROP g_lastPage;
std::vector<uint32_t> g_pixels;  // pixels (5, 5) and (5, 15) of each bitmap, 24-bit

uint32_t Pixel(const BITMAPHANDLE* b, int x, int y) {
  if (x >= b->Width || y >= b->Height) return 0xDEAD;
  const uint8_t* p = b->Data + static_cast<size_t>(y) * b->BytesPerLine + x * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}
int g_state = 0;
std::vector<double> g_textY;  // y of each text call

void Note(const std::string& call) { g_calls->push_back(call); }

DocWriterFunctionTable RecordingRow() {
  DocWriterFunctionTable row;
  std::memset(&row, 0, sizeof row);
  row.pWriterBeginDocument = [](void** data, const char*, int, DocWriterSettings*) {
    *data = &g_state;
    Note("begin");
    return 1;
  };
  row.pWriterEndDocument = [](void*, int) {
    Note("end");
    return 1;
  };
  row.pWriterFreeDocument = [](void*) {
    Note("free");
    return 1;
  };
  row.pWriterBeginPage = [](void*, DOCWRTPAGEPROP* p, int, int) {
    g_lastPage = *p;
    Note("page");
    return 1;
  };
  row.pWriterBitmap = [](void*, const VK_RECT* r, BITMAPHANDLE* b, float) {
    g_pixels.push_back(Pixel(b, 5, 5));
    g_pixels.push_back(Pixel(b, 5, 15));
    Note("bitmap " + std::to_string(r->right) + "x" + std::to_string(r->bottom) + " " +
         std::to_string(b->BitsPerPixel));
    return 1;
  };
  row.pWriterLine = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen) {
    Note("line " + std::to_string(pen->lopnWidth.x));
    return 1;
  };
  row.pWriterRectangle = [](void*, const VK_POINT*, const VK_POINT*, const LOGPEN*, const LOGBRUSH* brush) {
    Note("rectangle " + std::to_string(brush->lbStyle));
    return 1;
  };
  row.pWriterText = [](void*, const wchar_t* text, LOGFONT* font, const char*, LOGPEN*, LOGBRUSH*, double*,
                       double, double y, double, double, double, double, int alignment, int, int flags) {
    g_textY.push_back(y);
    std::string narrow;
    for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
    Note("text " + narrow + " " + std::to_string(font->lfHeight) + " " + std::to_string(font->lfEscapement) + " " +
         std::to_string(alignment) + " " + std::to_string(flags) + " " + font->lfFaceName);
    return 1;
  };
  return row;
}

struct Progress {
  std::vector<std::string> steps;
  int stopStep = -1;
  int stopPage = -1;
};

int OnProgress(void* user, int step, int page) {
  auto* p = static_cast<Progress*>(user);
  p->steps.push_back(std::to_string(step) + ":" + std::to_string(page));
  return step == p->stopStep && page == p->stopPage ? 0 : 1;
}

class OcrBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    row_ = RecordingRow();
    DocWriter_SetWriterRow(DOCUMENTFORMAT_RTF, &row_);
    ld_ = TempPath("bridge.ld");
    out_ = TempPath("bridge.rtf");
    MakeBitmap(&image_, 40, 20, 24);
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
    ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 0, 0));
  }
  void TearDown() override {
    DocWriter_SetWriterRow(DOCUMENTFORMAT_RTF, nullptr);
    V_DocWriter_DestroyLDObject(doc_);
    V_FreeBitmap(&image_);
    std::remove(ld_.c_str());
    g_calls = nullptr;
  }
  void AddPages(int count, bool recognised, bool withImage) {
    for (int i = 0; i < count; ++i) {
      TestPage page(0, 0, 0, 15);
      page.record.bRecognized = recognised;
      if (withImage) page.record.pBitmap = &image_;
      ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
    }
  }
  std::vector<std::string> calls_;
  DocWriterFunctionTable row_;
  std::string ld_, out_;
  BITMAPHANDLE image_;
  DocumentWriterLD* doc_ = nullptr;
};

TEST_F(OcrBridgeTest, UnrecognisedPagesBecomeImagesWithProgress) {
  AddPages(2, false, true);
  Progress progress;
  DOCWRTOCRCALLBACKS callbacks = {OnProgress, nullptr};
  // 200 x 100 dpi: the page is drawn twice as high.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, &progress, 0, &callbacks, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                           nullptr, nullptr, nullptr));
  EXPECT_EQ((std::vector<std::string>{"begin", "page", "bitmap 40x40 24", "page", "bitmap 40x40 24", "end"}), calls_);
  EXPECT_EQ((std::vector<std::string>{"0:-1", "1:-1", "2:0", "3:0", "2:1", "3:1", "4:-1", "5:-1"}), progress.steps);
  // Margins 40/30/100/50 reach the page as 40, 30, min(40,100) and min(25,30), the last two scaled by 0.75.
  EXPECT_EQ(40u, g_lastPage.uLeftMargin);
  EXPECT_EQ(30u, g_lastPage.uTopMargin);
  EXPECT_EQ(30u, g_lastPage.uRightMargin);
  EXPECT_EQ(18u, g_lastPage.uBottomMargin);
}

TEST_F(OcrBridgeTest, DocumentWithoutPagesGivesAnEmptyDocument) {
  Progress progress;
  DOCWRTOCRCALLBACKS callbacks = {OnProgress, nullptr};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, &progress, 0, &callbacks, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                           nullptr, nullptr, nullptr));
  EXPECT_EQ((std::vector<std::string>{"begin", "end"}), calls_);
  EXPECT_EQ((std::vector<std::string>{"0:-1", "1:-1", "4:-1", "5:-1"}), progress.steps);
}

TEST_F(OcrBridgeTest, StoppingAtTheThirdPageKeepsTwo) {
  AddPages(3, false, true);
  Progress progress;
  progress.stopStep = 2;
  progress.stopPage = 2;
  DOCWRTOCRCALLBACKS callbacks = {OnProgress, nullptr};
  EXPECT_EQ(0, V_DocWriterFromOcr(doc_, &progress, 0, &callbacks, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr, nullptr,
                                  nullptr, nullptr));
  EXPECT_EQ(2, std::count(calls_.begin(), calls_.end(), std::string("page")));
  EXPECT_EQ("end", calls_.back());
  EXPECT_EQ("5:-1", progress.steps.back());
  EXPECT_EQ(0, std::count(progress.steps.begin(), progress.steps.end(), std::string("4:-1")));
}

TEST_F(OcrBridgeTest, PageWithoutImageFailsAfterFinishing) {
  AddPages(1, false, true);
  AddPages(1, false, false);
  EXPECT_EQ(VK_ERR_NO_BITMAP_DATA, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF,
                                                      nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, std::count(calls_.begin(), calls_.end(), std::string("page")));
  EXPECT_EQ("end", calls_.back());
}

TEST_F(OcrBridgeTest, EmptyDocumentAndRefusals) {
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_DocWriterFromOcr(nullptr, nullptr, 0, nullptr, out_.c_str(), 3, nullptr, nullptr,
                                                    nullptr, nullptr));
  // The object's own format and JSON are written without a writer; ALTO
  // needs the ALTO writer.
  if (!V_ConvertToAltoXml) {
    EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(),
                                                       DOCUMENTFORMAT_ALTOXML, nullptr, nullptr, nullptr, nullptr));
  }
  for (int format : {DOCUMENTFORMAT_VKD, DOCUMENTFORMAT_JSON}) {
    EXPECT_EQ(VK_SUCCESS,
              V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), format, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(format == DOCUMENTFORMAT_VKD ? 28u : 2u, ReadBytes(out_).size()) << format;
    std::remove(out_.c_str());
  }
  EXPECT_TRUE(calls_.empty());
  LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 1, 1, 96, 96};
  ASSERT_EQ(VK_SUCCESS, doc_->WriteEntry2(&empty));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF,
                                                     nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("end", calls_.back());
  LdPageRecord page;
  std::memset(&page, 0, sizeof page);
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterFromOcrPage(&page, nullptr, nullptr, out_.c_str(), 3, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_NO_BITMAP_DATA,
            V_DocWriterFromOcrPage(&page, nullptr, nullptr, out_.c_str(), DOCUMENTFORMAT_TEXT, nullptr, nullptr));
}

TEST_F(OcrBridgeTest, TablesAndPicturesOfRecognisedPages) {
  TestPage page(3, 0, 0, 1);
  page.record.pBitmap = &image_;
  page.zones[0].Zone.ZoneType = 2;  // picture under the text
  page.zones[0].Zone.Bounds = {0, 0, 10, 10};
  page.zones[1].Zone.ZoneType = 2;  // overlay picture over the text
  std::strcpy(page.zones[1].Zone.Name, "OVERLAY1");
  page.zones[1].Zone.Bounds = {5, 5, 5, 15};  // zero width: skipped
  page.zones[2].Zone.ZoneType = 1;  // table with one double-bordered cell
  OcrZoneCellRecord cell;
  std::memset(&cell, 0, sizeof cell);
  cell.Bounds = {0, 0, 20, 10};
  cell.LeftBorderWidth = cell.TopBorderWidth = cell.RightBorderWidth = cell.BottomBorderWidth = 2;
  cell.LeftBorderStyle = cell.TopBorderStyle = cell.RightBorderStyle = cell.BottomBorderStyle = 1;
  page.zones[2].CellCount = 1;
  page.zones[2].Cells = &cell;
  page.record.uZoneBlockBytes += 80;
  ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                           nullptr, nullptr, nullptr));
  EXPECT_EQ((std::vector<std::string>{"begin", "page", "bitmap 10x20 24", "rectangle 1", "end"}), calls_);
}

TEST_F(OcrBridgeTest, CharactersBecomeRunsWithFontsAndSpaces) {
  for (int view : {1, 4}) {
    calls_.clear();
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    ASSERT_EQ(VK_SUCCESS, doc->Open(ld_.c_str(), 0, 0));
    TestPage page(1, 0, 5, 2);
    page.record.pBitmap = &image_;
    page.zones[0].Zone.ViewPerspective = view;
    page.chars[0][1].Positions = 4;  // B ends a word
    page.chars[0][3].FontSize = 18;  // D and E are larger
    page.chars[0][4].FontSize = 18;
    for (auto& c : page.chars[0]) c.FontIndex = 1;
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                             nullptr, nullptr, nullptr));
    V_DocWriter_DestroyLDObject(doc);
    std::vector<std::string> texts;
    for (const auto& call : calls_)
      if (call.rfind("text", 0) == 0) texts.push_back(call);
    // Page flags 24: a space at every word end and base-line alignment; the heights are fitted to the
    // characters' extent (their width, or their height for turned text).
    std::string turn = view == 4 ? "900" : "0";
    std::string first = view == 4 ? "14" : "13", second = view == 4 ? "25" : "15";
    // The first run ends inside the word CDE: it says so.
    EXPECT_EQ((std::vector<std::string>{"text AB C " + first + " " + turn + " 24 " + FirstZone(4 | kDocWriterRunInWord) + " Times New Roman",
                                        "text DE " + second + " " + turn + " 24 " + FirstZone(5) + " Times New Roman"}),
              texts)
        << view;
  }
}

TEST_F(OcrBridgeTest, EachLineOfAZoneStartsAtItsOwnTop) {
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, &row_);
  TestPage page(1, 0, 4, 1);
  page.record.pBitmap = &image_;
  page.zones[0].Zone.Bounds = {0, 0, 100, 80};
  page.chars[0][1].Positions = 1;  // AB ends the first line
  for (int c = 2; c < 4; ++c) page.chars[0][c].Bounds = {(c - 2) * 10, 45, (c - 2) * 10 + 8, 60};
  for (auto& c : page.chars[0]) c.FontIndex = 0;
  g_textY.clear();
  EXPECT_EQ(VK_SUCCESS,
            V_DocWriterFromOcrPage(page.Record(), nullptr, nullptr, out_.c_str(), DOCUMENTFORMAT_TEXT, nullptr, nullptr));
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, nullptr);
  ASSERT_EQ(2u, g_textY.size());
  // CD 40 units below AB (tops 5 and 45), not on AB's line.
  EXPECT_LT(g_textY[0], g_textY[1]);
  EXPECT_DOUBLE_EQ(g_textY[1] / g_textY[0], (45.0 + page.chars[0][2].Base) / (5.0 + page.chars[0][0].Base));
}

TEST_F(OcrBridgeTest, SinglePageToText) {
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, &row_);
  TestPage page(1, 0, 3, 1);
  page.record.pBitmap = &image_;
  for (auto& c : page.chars[0]) c.FontIndex = 0;
  EXPECT_EQ(VK_SUCCESS,
            V_DocWriterFromOcrPage(page.Record(), nullptr, nullptr, out_.c_str(), DOCUMENTFORMAT_TEXT, nullptr, nullptr));
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, nullptr);
  // Text output takes one height step toward the extent.
  EXPECT_EQ((std::vector<std::string>{"begin", "page", "text ABC 30 0 24 " + FirstZone(5) + " Arial", "end"}), calls_);
  // Without an image the loader is asked for one.
  calls_.clear();
  page.record.pBitmap = nullptr;
  DOCWRTOCRPAGELOADER loader = {[](void* user, int, int index, BITMAPHANDLE* bitmap) {
    EXPECT_EQ(0, index);
    MakeBitmap(bitmap, 8, 8, 24);
    return 1;
  }};
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, &row_);
  EXPECT_EQ(VK_SUCCESS,
            V_DocWriterFromOcrPage(page.Record(), nullptr, &loader, out_.c_str(), DOCUMENTFORMAT_TEXT, nullptr, nullptr));
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, nullptr);
  EXPECT_EQ(4u, calls_.size());
}

// A loader may lend the text writer only a page's size and resolution; the
// writers that draw the page still need its pixels.
TEST_F(OcrBridgeTest, TextTakesThePageSizeWithoutItsPixels) {
  static bool sizeOnly = false;
  auto load = [](void*, int, int, BITMAPHANDLE* bitmap) {
    MakeBitmap(bitmap, 40, 20, 24);
    if (!sizeOnly) return 1;
    const BITMAPHANDLE full = *bitmap;
    std::memset(bitmap, 0, sizeof *bitmap);
    bitmap->uStructSize = sizeof *bitmap;
    bitmap->Width = full.Width;
    bitmap->Height = full.Height;
    bitmap->BitsPerPixel = full.BitsPerPixel;
    bitmap->XResolution = full.XResolution;
    bitmap->YResolution = full.YResolution;
    bitmap->ViewPerspective = full.ViewPerspective;
    BITMAPHANDLE owned = full;
    V_FreeBitmap(&owned);
    return 1;
  };
  const struct {
    const char* name;
    int format;
    bool onePage;  // through V_DocWriterFromOcrPage
    int sizeOnlyStatus;
  } cases[] = {
      {"text, one page", DOCUMENTFORMAT_TEXT, true, VK_SUCCESS},
      {"text, document", DOCUMENTFORMAT_TEXT, false, VK_SUCCESS},
      {"RTF draws the page", DOCUMENTFORMAT_RTF, false, VK_ERR_NO_BITMAP_DATA},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TestPage page(1, 0, 3, 1);
    for (auto& c : page.chars[0]) c.FontIndex = 0;
    if (!k.onePage) {
      V_DocWriter_DestroyLDObject(doc_);
      std::remove(ld_.c_str());
      ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
      ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 0, 0));
      ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
    }
    std::vector<std::string> seen[2];
    int status[2];
    for (int pass = 0; pass < 2; ++pass) {
      sizeOnly = pass == 1;
      calls_.clear();
      DocWriter_SetWriterRow(k.format, &row_);
      if (k.onePage) {
        DOCWRTOCRPAGELOADER loader = {load};
        status[pass] =
            V_DocWriterFromOcrPage(page.Record(), nullptr, &loader, out_.c_str(), k.format, nullptr, nullptr);
      } else {
        DOCWRTOCRCALLBACKS callbacks = {nullptr, load};
        status[pass] = V_DocWriterFromOcr(doc_, nullptr, 0, &callbacks, out_.c_str(), k.format, nullptr, nullptr,
                                          nullptr, nullptr);
      }
      DocWriter_SetWriterRow(k.format, nullptr);
      seen[pass] = calls_;
      std::remove(out_.c_str());
    }
    EXPECT_EQ(VK_SUCCESS, status[0]);
    EXPECT_EQ(k.sizeOnlyStatus, status[1]);
    if (k.sizeOnlyStatus == VK_SUCCESS) {
      EXPECT_EQ(seen[0], seen[1]);
      EXPECT_NE(std::find_if(seen[1].begin(), seen[1].end(),
                             [](const std::string& call) { return call.rfind("text ABC ", 0) == 0; }),
                seen[1].end());
    }
  }
  sizeOnly = false;
}

TEST_F(OcrBridgeTest, NarrowZonesKeepTheirFont) {
  for (bool narrowZone : {false, true}) {
    calls_.clear();
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    ASSERT_EQ(VK_SUCCESS, doc->Open(ld_.c_str(), 0, 0));
    TestPage page(1, 0, 2, 1);
    page.record.pBitmap = &image_;
    page.zones[0].Zone.Bounds = narrowZone ? VK_RECT{0, 0, 10, 100} : VK_RECT{0, 0, 100, 50};
    page.chars[0][1].FontSize = 12;  // 10.5 then 12 points: two runs
    for (auto& c : page.chars[0]) c.FontIndex = 0;
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                             nullptr, nullptr, nullptr));
    V_DocWriter_DestroyLDObject(doc);
    std::vector<std::string> texts;
    for (const auto& call : calls_)
      if (call.rfind("text", 0) == 0) texts.push_back(call);
    // A narrow zone starts B from the height A settled at; elsewhere B starts from its own size.
    std::string second = narrowZone ? "12" : "15";
    // A's run ends inside the word AB.
    EXPECT_EQ((std::vector<std::string>{"text A 12 0 24 " + FirstZone(4 | kDocWriterRunInWord) + " Arial",
                                        "text B " + second + " 0 24 " + FirstZone(5) + " Arial"}),
              texts)
        << narrowZone;
  }
}

TEST_F(OcrBridgeTest, LongZonesAreSplitIntoRuns) {
  TestPage page(1, 0, 9000, 1);
  page.record.pBitmap = &image_;
  for (auto& c : page.chars[0]) c.FontIndex = 0;
  ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                           nullptr, nullptr, nullptr));
  size_t runs = 0, characters = 0;
  for (const auto& call : calls_) {
    if (call.rfind("text ", 0) != 0) continue;
    ++runs;
    characters += call.find(' ', 5) - 5;
  }
  EXPECT_GE(runs, 2u);
  EXPECT_EQ(9000u, characters);
}

TEST_F(OcrBridgeTest, TextOnAPictureIsPaintedOver) {
  TestPage page(2, 0, 2, 1);
  page.record.pBitmap = &image_;
  page.zones[0].Zone.ZoneType = 2;
  page.zones[0].Zone.Bounds = {0, 0, 20, 10};
  page.zones[1].Zone.ZoneType = 0;  // its line {0, 5, 18, 20} lies on the picture
  ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
  g_pixels.clear();
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                           nullptr, nullptr, nullptr));
  ASSERT_EQ(2u, g_pixels.size());
  EXPECT_NE(0xFFFFFFu, g_pixels[0]);  // above the line: the picture
  EXPECT_EQ(0xFFFFFFu, g_pixels[1]);  // on the line: painted white
}

}  // namespace

TEST_F(OcrBridgeTest, OverlappingZonesShareABlockAndZonesApartDoNot) {
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, &row_);
  TestPage page(3, 0, 2, 1);
  page.record.pBitmap = &image_;
  // Zone 1 is a line cut off zone 0's paragraph (inside its rectangle);
  // zone 2 is the next column.
  page.zones[0].Zone.Bounds = {0, 0, 400, 300};
  page.zones[1].Zone.Bounds = {200, 100, 420, 140};
  page.zones[2].Zone.Bounds = {500, 0, 900, 300};
  for (int z = 0; z < 3; ++z)
    for (int c = 0; c < 2; ++c) {
      LdCharacterRecord& ch = page.chars[z][c];
      ch.FontIndex = 0;
      ch.Code = 'K' + 2 * z + c;
      const int32_t left = page.zones[z].Zone.Bounds.left + 10 * c, top = page.zones[z].Zone.Bounds.top + 5;
      ch.Bounds = {left, top, left + 8, top + 15};
    }
  EXPECT_EQ(VK_SUCCESS,
            V_DocWriterFromOcrPage(page.Record(), nullptr, nullptr, out_.c_str(), DOCUMENTFORMAT_TEXT, nullptr, nullptr));
  DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, nullptr);
  std::vector<int32_t> blocks;
  for (const std::string& call : calls_)
    if (call.rfind("text ", 0) == 0) {
      const size_t end = call.rfind(' '), start = call.rfind(' ', end - 1);
      blocks.push_back(TxtOrg_BlockOfFlags(std::stoi(call.substr(start + 1, end - start - 1))));
    }
  EXPECT_EQ((std::vector<int32_t>{1, 1, 3}), blocks);
}
