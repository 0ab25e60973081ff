// Recognised pages: SVG output, cells of ruled tables, handwriting zones and
// the zone nesting of framed output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BareWriterRow.h"
#include "DocWrtTestSupport.h"
#include "OcrTableCells.h"
#include "TxtOrg.h"
#include "OcrZoneNesting.h"
#include "WriterContext.h"
#include "vkkrn.h"
#include "vksvg.h"
#include "TxtOrg.h"

namespace unit_OcrPageExtrasTest {

namespace {

// Run flags of the page's first zone: its low bits and its reading-order block.
std::string FirstZone(int low) { return std::to_string(low | TxtOrg_BlockFlags(0)); }


// The row's callbacks become plain function pointers and so can capture nothing; they reach the
// running test's list through this pointer. They use it without a null check, so the row may only
// be called between SetUp, which sets it, and TearDown, which clears it.
std::vector<std::string>* g_calls = nullptr;

// Starts from the bare row and replaces three entries. Lines and texts are recorded as strings in
// call order, so a test can compare both what was drawn and when.
DocWriterFunctionTable Row() {
  DocWriterFunctionTable row = BareWriterRow();
  // Accepts the page image without recording it, so counts and indexes into the list cover lines
  // and texts only.
  row.pWriterBitmap = [](void*, const VK_RECT*, BITMAPHANDLE*, float) { return 1; };
  row.pWriterLine = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN*) {
    g_calls->push_back("line " + std::to_string(a->x) + "," + std::to_string(a->y) + " " + std::to_string(b->x) + "," +
                       std::to_string(b->y));
    return 1;
  };
  row.pWriterText = [](void*, const wchar_t* text, LOGFONT* font, const char*, LOGPEN*, LOGBRUSH*, double*, double,
                       double, double, double, double, double, int, int, int flags) {
    std::string narrow;
    // Narrowing by cast keeps the letters intact only for ASCII, which is what these tests write.
    for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
    // Fields are separated by single spaces: text, face, height, flags. The handwriting test cuts
    // the height out of this string, so a change of order or spacing breaks it there.
    g_calls->push_back("text " + narrow + " " + font->lfFaceName + " " + std::to_string(font->lfHeight) + " " +
                       std::to_string(flags));
    return 1;
  };
  return row;
}

// A white 24-bit page with black ruling lines at the given rows and columns.
void RuledPage(BITMAPHANDLE* b, int width, int height, const std::vector<int>& rows, const std::vector<int>& columns,
               int left, int top, int right, int bottom) {
  std::memset(b, 0, sizeof *b);
  // A fatal assertion can only be used in a function returning void, hence the bitmap is handed
  // back through the pointer.
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(b, sizeof *b, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr, 1,
                                       nullptr, 0));
  // Rows are reached through BytesPerLine because a row may be padded beyond its width * 3 bytes
  // of pixels.
  for (int y = 0; y < height; ++y) std::memset(b->Data + static_cast<size_t>(y) * b->BytesPerLine, 0xFF, width * 3);
  auto black = [&](int x, int y) { std::memset(b->Data + static_cast<size_t>(y) * b->BytesPerLine + x * 3, 0, 3); };
  // Both ends are inclusive, here and for the columns, so crossing lines share their corner pixel
  // and the grid has no gaps.
  for (int y : rows)
    for (int x = left; x <= right; ++x) black(x, y);
  for (int x : columns)
    for (int y = top; y <= bottom; ++y) black(x, y);
  b->XResolution = b->YResolution = 100;
}

// Owns a bitmap for one scope, so it is released even when a failed ASSERT leaves the test early.
// The zeroed handle keeps bit 0 of Flags clear, and the destructor then frees nothing if no bitmap
// was made.
struct PageImage {
  BITMAPHANDLE h;
  PageImage() { std::memset(&h, 0, sizeof h); }
  ~PageImage() {
    if (h.Flags & 1u) V_FreeBitmap(&h);
  }
};

class OcrPageExtrasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    row_ = Row();
    ld_ = TempPath("extras.ld");
    out_ = TempPath("extras.out");
  }
  void TearDown() override {
    // The writer table was given the address of row_, a member of this fixture, so the entry is
    // reset before the fixture goes away. Tests that never call Convert pass through here too.
    DocWriter_SetWriterRow(DOCUMENTFORMAT_RTF, nullptr);
    std::remove(ld_.c_str());
    std::remove(out_.c_str());
    g_calls = nullptr;
  }
  // One page through the bridge into the recording RTF row.
  void Convert(TestPage& page) {
    // The row has to be in place before the conversion below looks up the RTF writer. The page is
    // first stored in the LD file and converted from there, not straight from the record.
    DocWriter_SetWriterRow(DOCUMENTFORMAT_RTF, &row_);
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    ASSERT_EQ(VK_SUCCESS, doc->Open(ld_.c_str(), 0, 0));
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(page.Record()));
    EXPECT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc, nullptr, 0, nullptr, out_.c_str(), DOCUMENTFORMAT_RTF, nullptr,
                                             nullptr, nullptr, nullptr));
    V_DocWriter_DestroyLDObject(doc);
  }
  std::vector<std::string> calls_;
  DocWriterFunctionTable row_;
  std::string ld_, out_;
};

TEST_F(OcrPageExtrasTest, RuledTablesWithoutCellsGetTheirCellsDrawn) {
  PageImage page_image;
  BITMAPHANDLE& image = page_image.h;
  // Three rows and three columns of lines enclose two by two cells. The first rectangle passed for
  // detection lies 5 pixels outside the grid, so the expected cells follow the lines and not the
  // rectangle.
  RuledPage(&image, 200, 120, {20, 50, 90}, {30, 100, 170}, 30, 20, 170, 90);
  std::vector<std::vector<VK_RECT>> cells;
  ASSERT_EQ(VK_SUCCESS, OcrDetectTableCells(&image, {{25, 15, 175, 95}, {0, 100, 10, 110}}, &cells));
  ASSERT_EQ(2u, cells.size());
  ASSERT_EQ(4u, cells[0].size());
  EXPECT_EQ((std::vector<int>{30, 20, 100, 50}),
            (std::vector<int>{cells[0][0].left, cells[0][0].top, cells[0][0].right, cells[0][0].bottom}));
  EXPECT_EQ((std::vector<int>{100, 50, 170, 90}),
            (std::vector<int>{cells[0][3].left, cells[0][3].top, cells[0][3].right, cells[0][3].bottom}));
  EXPECT_TRUE(cells[1].empty());  // no lines there

  TestPage page(1, 0, 0, 1);
  // The record only points at the bitmap; page_image is declared before the page and so outlives
  // it.
  page.record.pBitmap = &image;
  page.zones[0].Zone.ZoneType = 1;
  page.zones[0].Zone.Bounds = {25, 15, 175, 95};
  page.record.uPageFlags = 0x20;  // outlines not widened
  Convert(page);
  // The outline, then four lines per cell: left up, top, right down, bottom back.
  ASSERT_EQ(4u + 4 * 4, calls_.size()) << ::testing::PrintToString(calls_);
  EXPECT_EQ("line 25,95 25,15", calls_[0]);
  // Index 4 is the first call after the four outline lines. Cell {30, 20, 100, 50} starts at its
  // bottom left corner, 30,50, and goes up to 30,20.
  EXPECT_EQ("line 30,50 30,20", calls_[4]);
  EXPECT_EQ("line 30,20 100,20", calls_[5]);
  EXPECT_EQ("line 100,20 100,50", calls_[6]);
  EXPECT_EQ("line 100,50 30,50", calls_[7]);
  // The last call closes the fourth cell, {100, 50, 170, 90}, along its bottom from right to left.
  EXPECT_EQ("line 170,90 100,90", calls_.back());
}

TEST_F(OcrPageExtrasTest, HandwritingZonesAreWrittenThroughTheOrganiser) {
  PageImage image;
  MakeBitmap(&image.h, 200, 100, 24);
  image.h.XResolution = image.h.YResolution = 100;
  TestPage page(1, 0, 6, 1);
  page.record.pBitmap = &image.h;
  page.zones[0].Zone.ZoneType = 5;
  page.zones[0].Zone.Bounds = {0, 0, 200, 60};
  page.chars[0][2].Positions = 1;  // two lines of three; C larger: a run of its own
  page.chars[0][2].FontSize = 14;
  // Moves D, E and F to a second line at top 30: D gets {0, 30, 8, 45}, E {10, 30, 18, 45}.
  for (int i = 3; i < 6; ++i) page.chars[0][i].Bounds = {(i - 3) * 10, 30, (i - 3) * 10 + 8, 45};
  for (auto& c : page.chars[0]) c.FontIndex = 0;
  Convert(page);
  std::vector<std::string> texts;
  for (const auto& call : calls_)
    if (call.rfind("text", 0) == 0) texts.push_back(call);
  ASSERT_EQ(3u, texts.size()) << ::testing::PrintToString(calls_);
  // One face and one height for the whole zone, written after it; the last run is marked.
  std::string height = texts[0].substr(texts[0].find("Arial ") + 6);
  // The height is taken from the first run instead of being fixed here; what is tested is that the
  // other runs repeat it.
  height = height.substr(0, height.find(' '));
  // AB's run ends inside the word ABC (kDocWriterRunInWord).
  EXPECT_EQ("text AB Arial " + height + " " + FirstZone(4 | kDocWriterRunInWord), texts[0]);
  EXPECT_EQ("text C Arial " + height + " " + FirstZone(4), texts[1]);
  // C ends a line as well, yet only the zone's last run carries the bits 1 and 0x10.
  EXPECT_EQ("text DEF Arial " + height + " " + FirstZone(21), texts[2]);  // 4 | 1 | 0x10
}

TEST_F(OcrPageExtrasTest, SvgOutputOfARecognisedPage) {
  PageImage page_image;
  BITMAPHANDLE& image = page_image.h;
  MakeBitmap(&image, 200, 100, 24);
  image.XResolution = image.YResolution = 100;
  TestPage page(2, 0, 4, 1);
  page.record.pBitmap = &image;
  page.zones[1].Zone.ZoneType = 2;  // a picture
  page.zones[1].Zone.Bounds = {100, 50, 150, 90};
  // Leaves the picture zone without characters, so the text comes from zone 0 alone.
  page.lists[1].Count = 0;
  for (auto& c : page.chars[0]) c.FontIndex = 0;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcrPage(page.Record(), nullptr, nullptr, out_.c_str(), DOCUMENTFORMAT_SVG,
                                               nullptr, nullptr));
  std::vector<uint8_t> bytes = ReadBytes(out_);
  std::string svg(bytes.begin(), bytes.end());
  HVKSVGNODE document = nullptr;
  // Loading the file shows that it parses as SVG; the tree itself is not examined, and the checks
  // below search the raw bytes.
  ASSERT_EQ(VK_SUCCESS, V_SvgLoadDocument(out_.c_str(), &document, 0));
  V_SvgFreeNode(document);
  // The view box equals the bitmap's size in pixels.
  EXPECT_NE(std::string::npos, svg.find("viewBox=\"0 0 200 100\"")) << svg;
  EXPECT_NE(std::string::npos, svg.find("<image")) << svg;
  EXPECT_NE(std::string::npos, svg.find(">ABCD</text>")) << svg;
  EXPECT_NE(std::string::npos, svg.find("vork:zone=\"0\"")) << svg;
  EXPECT_NE(std::string::npos, svg.find("vork:char=\"0\"")) << svg;
  // An unrecognised page is its image.
  page.record.bRecognized = 0;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcrPage(page.Record(), nullptr, nullptr, out_.c_str(), DOCUMENTFORMAT_SVG,
                                               nullptr, nullptr));
  bytes = ReadBytes(out_);
  svg.assign(bytes.begin(), bytes.end());
  EXPECT_NE(std::string::npos, svg.find("<image"));
  // The record still holds its four characters, so it is the cleared bRecognized that keeps the
  // text out.
  EXPECT_EQ(std::string::npos, svg.find("<text"));
}

// Builds an 8 by 12 character whose Base is counted from its top: with top 10 the base line is at
// 20. Everything not set here is zero. In positions, 1 ends a line and 8 ends the zone.
LdCharacterRecord Character(uint32_t code, int left, int top, uint32_t positions) {
  LdCharacterRecord c;
  std::memset(&c, 0, sizeof c);
  c.uStructSize = 184;
  c.Code = code;
  c.Bounds = {left, top, left + 8, top + 12};
  c.Base = 10;
  c.Positions = positions;
  c.FontSize = 10;
  return c;
}

TEST_F(OcrPageExtrasTest, NestedZonesOfFramedOutputAreMerged) {
  TestPage page(3, 0, 0, 1);
  for (auto& z : page.zones) z.Zone.ViewPerspective = 1;
  page.zones[0].Zone.Bounds = {0, 0, 500, 300};   // container
  page.zones[1].Zone.Bounds = {50, 40, 400, 80};  // inside it
  page.zones[2].Zone.Bounds = {600, 0, 700, 50};  // on its own
  // Base lines are 20 for A, 21 for B and 19 for c, close enough for one line; d at 60 starts
  // another.
  page.chars[0] = {Character('A', 10, 10, 0), Character('B', 20, 11, 8)};
  page.chars[1] = {Character('c', 60, 9, 0), Character('d', 70, 50, 8)};
  page.chars[2] = {Character('z', 610, 10, 8)};
  for (int z = 0; z < 3; ++z) {
    page.lists[z].Count = static_cast<uint32_t>(page.chars[z].size());
    // Taken only after the vectors have their final contents, since assigning to them can move
    // their storage.
    page.lists[z].Characters = page.chars[z].data();
  }
  OcrZoneLayout layout;
  // Each of these three calls differs in one argument from the accepted one below: the format, the
  // third argument, the fourth.
  EXPECT_FALSE(OcrNestZones(page.Record(), DOCUMENTFORMAT_RTF, 1, 0, &layout));
  EXPECT_FALSE(OcrNestZones(page.Record(), DOCUMENTFORMAT_DOCX, 0, 0, &layout));
  EXPECT_FALSE(OcrNestZones(page.Record(), DOCUMENTFORMAT_DOCX, 1, 1, &layout));
  ASSERT_TRUE(OcrNestZones(page.Record(), DOCUMENTFORMAT_DOCX, 1, 0, &layout));
  ASSERT_EQ(3u, layout.page.nZoneCount);
  // The group's characters are laid into lines (c, A and B share one, sorted left to right) and handed
  // back: the container up to its own zone end (B), the nested zone the rest.
  const LdCharacterList& first = layout.page.pCharLists[0];
  ASSERT_EQ(2u, first.Count);
  EXPECT_EQ('A', first.Characters[0].Code);
  EXPECT_EQ('B', first.Characters[1].Code);
  EXPECT_EQ(first.Characters[0].Bounds.top, first.Characters[1].Bounds.top);  // one top for the line
  // The shared line goes on with c in the nested zone, so B must not end it.
  EXPECT_FALSE(first.Characters[1].Positions & 1u);
  const LdCharacterList& second = layout.page.pCharLists[1];
  ASSERT_EQ(2u, second.Count);
  EXPECT_EQ('c', second.Characters[0].Code);
  EXPECT_EQ(first.Characters[0].Bounds.top, second.Characters[0].Bounds.top);
  EXPECT_TRUE(second.Characters[0].Positions & 1u);  // ends the first line
  EXPECT_EQ('d', second.Characters[1].Code);
  // Mask 9 covers both the line end (1) and the zone end (8); d came in with 8 and leaves with 1.
  EXPECT_EQ(1u, second.Characters[1].Positions & 9u);  // ends its line; the zone end was dropped
  ASSERT_EQ(1u, layout.page.pCharLists[2].Count);
  EXPECT_EQ('z', layout.page.pCharLists[2].Characters[0].Code);
  for (uint32_t z = 0; z < 3; ++z) EXPECT_EQ(static_cast<int32_t>(z), layout.page.pZones[z].Zone.Id);
}

}  // namespace

}  // namespace unit_OcrPageExtrasTest
