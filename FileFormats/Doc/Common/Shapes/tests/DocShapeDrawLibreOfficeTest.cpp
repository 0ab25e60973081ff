// LibreOffice's DOC of page-anchored shapes, each in its own colour
// (presets, freeforms, rotated and mirrored shapes, nested groups, a cropped
// picture, a line with an arrowhead, a straight connector, a header
// rectangle), read through the shape records, placed and drawn into a
// 150-dpi page, against pdftoppm's rendering of LibreOffice's PDF of the
// same DOC: the area of every shape (the arrow line's head included, sized
// from the line-end width and length the file holds) overlaps LibreOffice's
// by an IoU of 0.9, its ink box lies within 3 pixels of LibreOffice's, and
// the picture's blurred SSIM in its box is at least 0.9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "DocShapeDrawing.h"
#include "ShapeAnchors.h"
#include "ShapePage.h"
#include "PageCompare.h"
#include "DocShapeRecords.h"
#include "DrawObjects.h"
#include "OfficeArtFixtures.h"
#include "Read.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

using namespace page_compare;

Page FromBitmap(const BITMAPHANDLE& b) {
  Page page;
  page.width = b.Width;
  page.height = b.Height;
  page.rgb.resize(static_cast<size_t>(b.Width) * b.Height * 3);
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(b.Data) + static_cast<size_t>(y) * b.BytesPerLine + 3 * x;
      uint8_t* q = &page.rgb[(static_cast<size_t>(y) * b.Width + x) * 3];
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  return page;
}

std::vector<uint8_t> Erode(const std::vector<uint8_t>& m, int w, int h) {
  std::vector<uint8_t> out(m.size(), 0);
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1 && all; ++dy)
        for (int dx = -1; dx <= 1 && all; ++dx) all = m[static_cast<size_t>(y + dy) * w + x + dx] != 0;
      out[static_cast<size_t>(y) * w + x] = all;
    }
  return out;
}

Box InkBox(const Page& page, const Rgb& c) {
  std::vector<uint8_t> m(static_cast<size_t>(page.width) * page.height);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) m[static_cast<size_t>(y) * page.width + x] = page.Near(x, y, c);
  m = Erode(Erode(m, page.width, page.height), page.width, page.height);
  Box b;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (m[static_cast<size_t>(y) * page.width + x]) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Every shape of the fixture in ours against LibreOffice's page: its mask's
// IoU, its ink box and, for the picture, the blurred SSIM in its box.
void ExpectLibreOfficesShapes(const std::string& dir, const Page& ours) {
  const Page theirs = ReadPpm(dir + "/page.ppm");
  ASSERT_EQ(theirs.width, ours.width);
  ASSERT_EQ(theirs.height, ours.height);
  std::ifstream colours(dir + "/colours.tsv");
  int count = 0;
  for (Rgb c; colours >> c.name >> c.r >> c.g >> c.b; ++count) {
    // Ink boxes of the masks worn twice by a 3x3 square, so that stray text
    // edges of a near colour do not widen them.
    const Box mine = InkBox(ours, c), lo = InkBox(theirs, c);
    ASSERT_TRUE(mine.Found() && lo.Found()) << c.name;
    EXPECT_LE(mine.Distance(lo), 3) << c.name << ": ours " << mine.Text() << ", LibreOffice " << lo.Text();
    if (c.name == "picture") {
      // With a band of the paper around it, so that its edges count.
      const int x0 = lo.left - 8, y0 = lo.top - 8, x1 = lo.right + 9, y1 = lo.bottom + 9;
      EXPECT_GE(BlurredSsim(ours, theirs, x0, y0, x1, y1), 0.9) << "picture " << lo.Text();
    }
  }
  colours.clear();
  colours.seekg(0);
  for (Rgb c; colours >> c.name >> c.r >> c.g >> c.b;) {
    int64_t both = 0, either = 0, mine = 0, lo = 0;
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x) {
        const bool a = ours.Near(x, y, c), b = theirs.Near(x, y, c);
        both += a && b;
        either += a || b;
        mine += a;
        lo += b;
      }
    ASSERT_GT(lo, 1000) << c.name;
    EXPECT_GE(static_cast<double>(both) / either, 0.9) << c.name << ": ours " << mine << " px, LibreOffice " << lo;
  }
  EXPECT_EQ(count, 14);
}

class ShapeDrawLibreOffice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0 || std::system("command -v pdftoppm >/dev/null 2>&1"))
      return;
    dir_ = new std::string(
        officeart_fixtures::FixtureDir("make_doc_shape_draw_lo_fixtures.py", "vk-doc-shape-draw-lo"));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "soffice or pdftoppm is not installed";
    ASSERT_FALSE(dir_->empty());
  }
  static std::string* dir_;
};

std::string* ShapeDrawLibreOffice::dir_ = nullptr;

TEST_F(ShapeDrawLibreOffice, EveryShapeCoversWhatLibreOfficeDrew) {
  const std::string& dir = *dir_;
  std::ifstream region(dir + "/region.tsv");
  int64_t fc = 0, lcb = 0;
  region >> fc >> lcb;
  ASSERT_GT(lcb, 0);
  const std::vector<uint8_t> tableBytes = officeart_fixtures::ReadFile(dir + "/table.bin");
  doc_fixtures::StreamFile table(tableBytes), word(officeart_fixtures::ReadFile(dir + "/word.bin"));
  ODrawRec_Source source{table.handle(), fc, static_cast<uint32_t>(lcb), nullptr, 0};
  ODrawRecList list{};
  ASSERT_EQ(ODrawRec_ReadRecordList(&source, kODrawDoc, &list, 0), 1);
  ASSERT_GE(list.count, 2);

  std::vector<DocShapeRecord> anchors = ReadAnchors(dir + "/anchors.tsv");
  std::vector<DocShapeRecord> headerAnchors = ReadAnchors(dir + "/header-anchors.tsv");
  ASSERT_EQ(anchors.size(), 12u);
  ASSERT_EQ(headerAnchors.size(), 1u);
  ASSERT_GE(list.count, 3);
  // Each drawing follows its label byte: 0 the main story's, 1 the headers'.
  uint32_t groupLength = 0;
  std::memcpy(&groupLength, &tableBytes[static_cast<size_t>(fc) + 4], 4);
  const bool headerFirst = tableBytes[static_cast<size_t>(fc) + 8 + groupLength] == 1;
  const ODrawRecord* mainDrawing = &list.records[headerFirst ? 2 : 1];
  const ODrawRecord* headerDrawing = &list.records[headerFirst ? 1 : 2];
  DocLayout layout{};
  DocReader reader;
  reader.layout = &layout;
  ASSERT_EQ(DocShapes_DrawDrawings(word.handle(), &list.records[0], mainDrawing, anchors.data(),
                                   static_cast<int32_t>(anchors.size()), &reader),
            1);
  ASSERT_EQ(DocShapes_DrawDrawings(word.handle(), &list.records[0], headerDrawing, headerAnchors.data(),
                                   static_cast<int32_t>(headerAnchors.size()), &reader),
            1);
  layout.mainAnchors = anchors.data();
  layout.mainAnchorCount = static_cast<int32_t>(anchors.size());
  layout.headerAnchors = headerAnchors.data();
  layout.headerAnchorCount = static_cast<int32_t>(headerAnchors.size());
  layout.loadFromMemory = V_LoadBitmapMemoryA;

  std::vector<DocCharRecord> chars(anchors.size() + 2);
  // Each anchor's extra fields, where its object hangs.
  std::vector<DocCharExtra> extras(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) chars[i].extra = &extras[i];
  DocParaRecord para{};
  DocStory story{};
  story.chars = chars.data();
  story.charCount = static_cast<int32_t>(anchors.size());
  story.paras = &para;
  story.paraCount = 1;
  for (const DocShapeRecord& a : anchors) {
    chars[a.cp].kind = kDocCharObject;
    ASSERT_EQ(DocShapes_AttachFloatingObject(&reader, &chars[a.cp], a.cp, 1, nullptr), 1);
  }
  // The header story: its anchor's character, drawn in both passes.
  std::vector<DocCharRecord> headerChars(headerAnchors[0].cp + 3);
  std::vector<DocCharExtra> headerExtras(headerChars.size());
  for (size_t i = 0; i < headerChars.size(); ++i) headerChars[i].extra = &headerExtras[i];
  DocStory header = story;
  header.chars = headerChars.data();
  header.charCount = headerAnchors[0].cp + 1;
  const int32_t range[2] = {0, header.charCount};
  headerChars[headerAnchors[0].cp].kind = kDocCharObject;
  ASSERT_EQ(DocShapes_AttachFloatingObject(&reader, &headerChars[headerAnchors[0].cp], headerAnchors[0].cp, 2, range),
            1);

  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 1275, 1650, 24, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            1);
  std::memset(bitmap.Data, 255, static_cast<size_t>(bitmap.BytesPerLine) * bitmap.Height);
  bitmap.XResolution = bitmap.YResolution = 150;
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(1, &engine, &bitmap), 1);
  DrawObjs_SetHighQuality(engine);
  DocSection section{};
  section.topMargin = section.bottomMargin = section.leftMargin = section.rightMargin = 1440;
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.currentColumn = 1;
  section.columnWidths[0] = 9360;
  DocPageContext page = ShapePageAt150(&layout, engine, &section);
  for (int32_t pass = 0; pass < 2; ++pass)
    for (const DocShapeRecord& a : anchors) EXPECT_EQ(DocShapes_DrawShape(&page, nullptr, &story, a.cp, 1, pass), 1);
  page.inMarginal = 1;
  EXPECT_EQ(DocShapes_DrawShape(&page, nullptr, &header, headerAnchors[0].cp, 1, 0), 1);
  V_Drw_Destroy(engine);
  const Page ours = FromBitmap(bitmap);
  V_FreeBitmap(&bitmap);
  for (DocCharRecord& c : chars) DocShapes_FreeFloatingObject(&c);
  for (DocCharRecord& c : headerChars) DocShapes_FreeFloatingObject(&c);
  for (DocShapeRecord& a : anchors) DocShapes_FreeAnchor(&a);
  for (DocShapeRecord& a : headerAnchors) DocShapes_FreeAnchor(&a);
  ODrawRecList_FreeIfAny(&list);

  ExpectLibreOfficesShapes(dir, ours);
}

// The same DOC through the file host and the plug-in, its page drawn at
// 150 dpi: the layout places every shape, the header's too, where
// LibreOffice does.
TEST_F(ShapeDrawLibreOffice, ThroughThePluginEveryShapeLiesWhereLibreOfficeDrewIt) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((*dir_ + "/shapes.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  Page ours;
  const int status = LoadHostPage(document, 1, 150, &ours);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
  ExpectLibreOfficesShapes(*dir_, ours);
}

}  // namespace
