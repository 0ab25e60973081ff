// LibreOffice's DOC of page-anchored shapes, each in its own colour
// (presets, freeforms, rotated and mirrored shapes, nested groups, a cropped
// picture, a line with an arrowhead, a header rectangle), read through the
// shape records, placed and drawn into a 150-dpi page, against pdftoppm's
// rendering of LibreOffice's PDF of the same DOC: the area of every shape
// overlaps LibreOffice's by an IoU of 0.9 (the arrow line's 0.8).
#include <gtest/gtest.h>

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
#include "DocShapeRecords.h"
#include "DrawObjects.h"
#include "OfficeArtFixtures.h"
#include "Read.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

struct Rgb {
  std::string name;
  int r, g, b;
};

struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Near(int x, int y, const Rgb& c) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) < 100;
  }
};

Page ReadPpm(const std::string& path) {
  Page page;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> page.width >> page.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || page.width <= 0 || page.height <= 0) return Page{};
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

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

std::vector<DocShapeRecord> ReadAnchors(const std::string& path) {
  std::vector<DocShapeRecord> anchors;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    DocShapeRecord a{};
    int32_t flags = 0;
    s >> a.cp >> a.spid >> a.ownRect[0] >> a.ownRect[1] >> a.ownRect[2] >> a.ownRect[3] >> flags;
    a.fspaFlags = static_cast<uint16_t>(flags);
    anchors.push_back(a);
  }
  return anchors;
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
  ASSERT_EQ(anchors.size(), 11u);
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
  DocPageContext page{};
  page.layout = &layout;
  page.engine = engine;
  page.dpi = page.layoutResolution = page.outputResolution = 150;
  page.twipsPerPixel = kDocTwipsPerPixel;
  page.fineDivisor = kDocTwipsPerFineUnit;
  page.section = &section;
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

  const Page theirs = ReadPpm(dir + "/page.ppm");
  ASSERT_EQ(theirs.width, ours.width);
  ASSERT_EQ(theirs.height, ours.height);
  std::ifstream colours(dir + "/colours.tsv");
  int count = 0;
  for (Rgb c; colours >> c.name >> c.r >> c.g >> c.b; ++count) {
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
    // A line's arrowhead is 15 pixels at 150 dpi whatever the line's width,
    // LibreOffice's as wide as its marker: the line itself must match.
    const double goal = c.name == "arrow-line" ? 0.8 : 0.9;
    EXPECT_GE(static_cast<double>(both) / either, goal) << c.name << ": ours " << mine << " px, LibreOffice " << lo;
  }
  EXPECT_EQ(count, 13);
}

}  // namespace
