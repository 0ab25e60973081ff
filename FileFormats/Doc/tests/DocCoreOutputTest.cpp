// The document-core road of the DOC plug-in: row heights and vertical
// alignment of LibreOffice's DOC table against the ODT's own values; a
// floating picture turned, flipped and cropped, and one centred on the page,
// judged by the JSON's attributes and by their pixels against LibreOffice's
// page (make_doc_doccore_fixtures.py, judge_doc_doccore.py); the placement
// table of floating pictures; inline pictures of the Data stream.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CpsPropDocCore.h"
#include "DocBuilder.h"
#include "DocFixtures.h"
#include "DocFloatingObject.h"
#include "DocHostPages.h"
#include "DocPictureServices.h"
#include "DocPictures.h"
#include "Read.h"
#include "vkdoccore.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "VkScratch.h"

namespace doc_core_output_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-doccore", "make_doc_doccore_fixtures.py", {"make_doc_page_fixtures.py"});
  return folder;
}

// The document-core JSON of a fixture through the file host.
std::string JsonOf(const std::string& stem) {
  const std::string out = vk_scratch::ProcessDir() + "/" + stem + "-ours.json";
  return WriteDocCore(Folder() + "/" + stem + ".doc", out) == VK_SUCCESS ? out : "";
}

// The judge's lines of the given kind, as numbers; pages: LibreOffice's
// page, then ours, when given.
std::vector<std::vector<double>> Judged(const std::string& json, const std::vector<std::string>& pages,
                                        const char* kind) {
  std::string command = std::string(std::getenv("VK_PYTHON")) + " '" + std::getenv("VK_FIXTURE_SCRIPTS") +
                        "/judge_doc_doccore.py' '" + json + "'";
  for (const std::string& page : pages) command += " '" + page + "'";
  std::vector<std::vector<double>> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[512];
  const std::string prefix = std::string(kind) + " ";
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::string(line).compare(0, prefix.size(), prefix) != 0) continue;
    std::vector<double> values;
    char* at = line + prefix.size();
    for (char* end = nullptr;; at = end) {
      const double v = std::strtod(at, &end);
      if (end == at) break;
      values.push_back(v);
    }
    out.push_back(values);
  }
  pclose(pipe);
  return out;
}

// The number after "key": in a fixture's own JSON, from position at; NaN for null.
double Stated(const std::string& json, const std::string& key, size_t* at) {
  const size_t found = json.find("\"" + key + "\": ", *at);
  if (found == std::string::npos) return -1;
  *at = found + key.size() + 4;
  return json.compare(*at, 4, "null") == 0 ? NAN : std::atof(json.c_str() + *at);
}

std::vector<uint8_t> FromBase64(const std::string& text);

// Every cell keeps its row's height (exact or at least, in inches) and its
// column's vertical alignment, as the ODT states them.
TEST(DocCoreOutput, CellsKeepRowHeightsAndVerticalAlignment) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string json = JsonOf("cells");
  ASSERT_FALSE(json.empty()) << V_FileHostLastError();
  const std::string stated = Read(Folder() + "/cells.json");
  std::vector<double> heights;
  for (size_t at = 0;;) {
    const double h = Stated(stated, "height", &at);
    if (h == -1) break;
    heights.push_back(std::isnan(h) ? 0 : h);
  }
  ASSERT_EQ(heights.size(), 3u);
  const char* const kAligns[] = {"\"top\"", "\"middle\"", "\"bottom\""};
  std::vector<int> aligns;
  const size_t list = stated.find("\"alignments\"");
  for (size_t at = list; aligns.size() < 3;) {
    size_t best = std::string::npos;
    int which = -1;
    for (int k = 0; k < 3; ++k) {
      const size_t f = stated.find(kAligns[k], at);
      if (f < best) best = f, which = k;
    }
    if (which < 0) break;
    aligns.push_back(which);
    at = best + 1;
  }
  ASSERT_EQ(aligns.size(), 3u);
  const auto cells = Judged(json, {}, "cell");
  ASSERT_EQ(cells.size(), 9u);
  double worst = 0;
  for (const auto& c : cells) {
    ASSERT_EQ(c.size(), 4u);
    const int row = static_cast<int>(c[0]), column = static_cast<int>(c[1]);
    SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
    EXPECT_NEAR(c[2], heights[row], 0.01);
    worst = std::fmax(worst, std::fabs(c[2] - heights[row]));
    EXPECT_EQ(static_cast<int>(c[3]), aligns[column]);
  }
  std::printf("row heights within %.4f in of the ODT's; 9 of 9 alignments kept\n", worst);
}

// A horizontal merge's first cell holds the text of the cells it continues
// over (the drawing puts it there); a merged cell with no merge before it is
// a cell of its own: no cell's words are lost.
TEST(DocCoreOutput, MergedCellsKeepTheWordsOfEveryCell) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string json = JsonOf("merged");
  ASSERT_FALSE(json.empty()) << V_FileHostLastError();
  const std::string ours = Read(json);
  for (const char* word : {"alpha0", "bravo0", "charlie0", "delta1", "echo1", "foxtrot1"})
    EXPECT_NE(ours.find(word), std::string::npos) << word;
}

// The turned, flipped and cropped picture carries those properties, its box
// and pixels as the author's page shows it (LibreOffice's page of the ODT:
// LibreOffice's DOC reader drops the turn and the flip); the centred one
// sits where LibreOffice's page of the DOC shows it.
TEST(DocCoreOutput, FloatingPicturesTurnFlipCropAndPlaceAsLibreOfficeShows) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string json = JsonOf("turned");
  ASSERT_FALSE(json.empty()) << V_FileHostLastError();
  const std::string stated = Read(Folder() + "/turned.json");
  const auto author = Judged(json, {Folder() + "/turned-source-1.png"}, "picture");
  const auto reread = Judged(json, {Folder() + "/turned-1.png"}, "picture");
  ASSERT_EQ(author.size(), 2u);
  ASSERT_EQ(reread.size(), 2u);
  const std::vector<double>& turned = author[0];
  ASSERT_EQ(turned.size(), 14u);
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    static const char* const kKeys[] = {"x", "y", "width", "height"};
    EXPECT_NEAR(turned[k], Stated(stated, kKeys[k], &at), 0.02) << kKeys[k];
  }
  EXPECT_NEAR(turned[4], Stated(stated, "rotation", &at), 0.5);
  EXPECT_EQ(turned[5], Stated(stated, "flipHorizontal", &at));
  EXPECT_EQ(turned[6], 0);
  const size_t crop = stated.find("\"crop\": [") + 9;
  const std::vector<double> crops = {std::atof(stated.c_str() + crop),
                                     std::atof(stated.c_str() + stated.find(',', crop) + 1),
                                     std::atof(stated.c_str() + stated.find(',', stated.find(',', crop) + 1) + 1),
                                     std::atof(stated.c_str() + stated.rfind(',', stated.find(']', crop)) + 1)};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(turned[7 + k], crops[k], 0.01) << "crop " << k;
  EXPECT_EQ(turned[11], 1) << "the bytes show the effects";
  EXPECT_GE(turned[12], 0.9) << "turned picture against the author's page";
  const std::vector<double>& centred = reread[1];
  ASSERT_EQ(centred.size(), 14u);
  at = stated.find("\"centred\"");
  EXPECT_NEAR(centred[2], Stated(stated, "width", &at), 0.02);
  EXPECT_NEAR(centred[3], Stated(stated, "height", &at), 0.02);
  EXPECT_NEAR(centred[0], Stated(stated, "x", &at), 0.02);
  EXPECT_NEAR(centred[1], Stated(stated, "y", &at), 0.02);
  EXPECT_EQ(centred[11], 0) << "an untouched picture goes as it is";
  EXPECT_GE(centred[12], 0.95) << "centred picture against LibreOffice's page of the DOC";
  std::printf("turned picture SSIM %.4f against the ODT's page (%.4f against LibreOffice's DOC page, which "
              "drops the turn); centred picture SSIM %.4f\n",
              turned[12], reread[0][12], centred[12]);
}

// The turned and cropped picture without a flip, on both roads: the JSON's
// picture and the page drawn at 96 dpi, each where the author's page shows
// it (LibreOffice's page of the ODT; its page of the DOC is also measured,
// which shows the picture unturned).
TEST(DocCoreOutput, TurnedPictureShowsOnBothRoadsWhereTheAuthorSawIt) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string json = JsonOf("rotated");
  ASSERT_FALSE(json.empty()) << V_FileHostLastError();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/rotated.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  BITMAPHANDLE page{};
  ASSERT_EQ(LoadPage(document, 1, nullptr, &page), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  const std::string drawn = vk_scratch::ProcessDir() + "/rotated-ours-1.ppm";
  ASSERT_TRUE(WritePpm(page, drawn));
  V_FreeBitmap(&page);
  const auto author = Judged(json, {Folder() + "/rotated-source-1.png"}, "picture");
  const auto reread = Judged(json, {Folder() + "/rotated-1.png"}, "picture");
  const auto pageRoad = Judged(json, {Folder() + "/rotated-source-1.png", drawn}, "picture");
  ASSERT_EQ(author.size(), 2u);
  ASSERT_EQ(pageRoad.size(), 2u);
  ASSERT_EQ(author[0].size(), 14u);
  EXPECT_NEAR(author[0][4], 270, 0.5);
  EXPECT_EQ(author[0][5], 0);
  EXPECT_GE(author[0][12], 0.9) << "the JSON's picture";
  EXPECT_GE(pageRoad[0][13], 0.9) << "the drawn page's picture";
  EXPECT_GE(pageRoad[1][13], 0.9) << "the drawn page's centred picture";
  std::printf("turned picture SSIM against the ODT's page: JSON %.4f, drawn page %.4f (LibreOffice's DOC page %.4f)\n",
              author[0][12], pageRoad[0][13], reread[0][12]);
}

// LibreOffice's formula object: its metafile picture in the frame's size
// (the picture's own height, no line being laid out), drawn with ink.
TEST(DocCoreOutput, FormulaPictureKeepsItsFrameSize) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string out = JsonOf("formula");
  ASSERT_FALSE(out.empty()) << V_FileHostLastError();
  const std::string stated = Read(Folder() + "/formula.json");
  const auto pictures = Judged(out, {}, "picture");
  ASSERT_EQ(pictures.size(), 1u);
  size_t at = 0;
  EXPECT_NEAR(pictures[0][2], Stated(stated, "width", &at), 0.02);
  EXPECT_NEAR(pictures[0][3], Stated(stated, "height", &at), 0.02);
  const std::string json = Read(out);
  const size_t url = json.find("data:image;base64,");
  ASSERT_NE(url, std::string::npos);
  const std::vector<uint8_t> bytes = FromBase64(json.substr(url + 18, json.find('"', url) - url - 18));
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_LoadBitmapMemoryA(bytes.data(), &bitmap, sizeof bitmap, 24, VK_ORDER_BGR, bytes.size(), nullptr, nullptr),
            VK_SUCCESS);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  size_t ink = 0;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x) ink += row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 300;
  }
  EXPECT_GT(ink, 20u) << "the formula's strokes";
  std::printf("formula picture %.3f x %.3f in, %zu dark pixels of %d x %d\n", pictures[0][2], pictures[0][3], ink,
              bitmap.Width, bitmap.Height);
  V_FreeBitmap(&bitmap);
}

// The placement table: Letter page, margins 1 in left, 1.25 in right,
// 0.75 in top, 1 in bottom; a 2 x 1 in shape at offset (1000, 500) twips.
TEST(DocCoreOutput, FloatingPicturePlacementFollowsItsCodes) {
  DocSection section{};
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.leftMargin = 1440;
  section.rightMargin = 1800;
  section.topMargin = 1080;
  section.bottomMargin = 1440;
  struct Case {
    uint8_t position, relation, second;
    double x, y;  // inches
    int32_t xRelative, yRelative;
  };
  // Codes are the OfficeArt value + 1 (0 not given); the second relation is the anchor's bx/by.
  const Case cases[] = {
      {0, 0, 0, (1000 + 1440) / 1440.0, (500 + 1080) / 1440.0, 0, 0},  // no codes: from the margins
      {0, 0, 1, 1000 / 1440.0, 500 / 1440.0, 0, 0},                     // anchor says page
      {0, 0, 2, (1000 + 1440) / 1440.0, 500 / 1440.0, 0, 1},            // column across, paragraph down
      {1, 2, 0, 1000 / 1440.0, 500 / 1440.0, 0, 0},                     // absolute from the page
      {1, 4, 0, 1000 / 1440.0, 500 / 1440.0, 1, 1},                     // from the character, the line
      {2, 1, 0, 1.0, 0.75, 0, 0},                                       // left/top of the margin
      {3, 2, 0, (12240 / 2.0 - 1440) / 1440.0, (15840 / 2.0 - 720) / 1440.0, 0, 0},  // centred on the page
      {3, 1, 0, ((12240 - 1800 - 1440) / 2.0 - 1440 + 1440) / 1440.0, ((15840 - 1080 - 1440) / 2.0 - 720 + 1080) / 1440.0,
       0, 0},                                                                           // centred in the margins
      {4, 2, 0, (12240 - 2880) / 1440.0, (15840 - 1440) / 1440.0, 0, 0},                 // right/bottom of the page
      {4, 1, 0, (12240 - 2880 - 1800) / 1440.0, (15840 - 1440 - 1440) / 1440.0, 0, 0},   // of the margins
      {3, 4, 0, -1.0, -0.5, 1, 1},                                                       // centred on the anchor
      {6, 2, 0, 1000 / 1440.0, 500 / 1440.0, 0, 0},                                     // unknown: the offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("codes " + std::to_string(c.position) + "/" + std::to_string(c.relation) + "/" +
                 std::to_string(c.second));
    DocFloatingObject shape{};
    shape.width = 2880;
    shape.height = 1440;
    shape.posH = shape.posV = c.position;
    shape.posRelH = shape.posRelV = c.relation;
    shape.bx = shape.by = c.second;
    DocBuilderImage image{};
    EXPECT_NEAR(CpsProp_FloatPictureX(&section, &shape, &image, 1000), c.x, 1e-9);
    EXPECT_NEAR(CpsProp_FloatPictureY(&section, &shape, &image, 500), c.y, 1e-9);
    EXPECT_EQ(image.xRelative, c.xRelative);
    EXPECT_EQ(image.yRelative, c.yRelative);
  }
}

// A 4 x 2 DIB, its left half red and its right half blue.
std::vector<uint8_t> HalvesDib() {
  std::vector<uint8_t> b;
  for (uint32_t v : {40u, 4u, 2u}) doc_fixtures::Put32(b, v);
  doc_fixtures::Put16(b, 1);
  doc_fixtures::Put16(b, 24);
  for (int k = 0; k < 6; ++k) doc_fixtures::Put32(b, 0);
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 4; ++x) {
      const bool red = x < 2;
      b.push_back(red ? 0 : 255);  // blue, green, red
      b.push_back(0);
      b.push_back(red ? 255 : 0);
    }
  return b;
}

// The value of the nth attribute named key in a JSON export ("" when absent).
std::string Attribute(const std::string& json, const std::string& key, int nth = 0) {
  const std::string tail = "\",\"key\":\"" + key + "\"";
  size_t at = 0;
  for (int k = 0; k <= nth; ++k, ++at)
    if ((at = json.find(tail, at)) == std::string::npos) return "";
  const size_t end = at - 1;
  const size_t start = json.rfind("\"value\":\"", end);
  return start == std::string::npos ? "" : json.substr(start + 9, end - start - 9);
}

std::vector<uint8_t> FromBase64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t group = 0;
  int bits = 0;
  for (const char ch : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, ch);
    if (!at || !ch) continue;
    group = group << 6 | static_cast<uint32_t>(at - digits);
    if ((bits += 6) >= 8) out.push_back(static_cast<uint8_t>(group >> (bits -= 8)));
  }
  return out;
}

// One inline picture character of a story over a Data stream of ours,
// emitted into a paragraph of a document of its own.
class InlinePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(V_DC_CreateDocumentEngine(&engine_), 1);
    record_.uStructSize = sizeof record_;
    record_.Engine = engine_;
    path_ = ::testing::TempDir() + "/doc_inline_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    record_.OutputFile = path_.c_str();
    doc_picture_services::Install(&host_);
    reader_.layout = &layout_;
    reader_.docCore = &builder_;
    reader_.infoRecord = &host_;
    chars_.resize(3);
    chars_[0].kind = kDocCharPicture;
    chars_[0].ch = 1;
    chars_[0].width = 300;       // 2 inches at 150 dpi
    chars_[0].lineHeight = 150;  // 1 inch
    pictureExtra_.picture = &picture_;
    chars_[0].extra = &pictureExtra_;
    run_.limit = 1;
    story_.chars = chars_.data();
    story_.charCount = 1;
    story_.runs = &run_;
    story_.runCount = 1;
  }
  void TearDown() override {
    builder_.Release();
    V_DC_DestroyDocumentEngine(engine_);
    std::remove(path_.c_str());
  }

  // Emits the picture whose bytes lie at 16 in the Data stream; the JSON,
  // and the picture output's status in *status.
  std::string Emit(const std::vector<uint8_t>& bytes, int32_t format, int32_t* status, int64_t extra = 0,
                   int32_t location = 16) {
    std::vector<uint8_t> stream(16, 0);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    doc_fixtures::StreamFile data(stream);
    layout_.dataHandle = data.handle();
    run_.pictureLocation = location;
    picture_.dataOffset = 0;
    picture_.dataEnd = static_cast<int64_t>(bytes.size()) + extra;
    picture_.format = format;
    static const DocBuilderPageSetup kLetter = {8.5, 11, 0, 0.5, 0.5, 1, 1, 1, 1, 0};
    int marker = 1;
    if (builder_.Bind(&record_) != 1 || builder_.BeginDocument(&marker) != 1 || builder_.SetSectionProps(&kLetter) != 1 ||
        builder_.NewParagraph() != 1)
      return "";
    *status = CpsProp_OutputInlinePicture(&reader_, nullptr, &story_, 0);
    layout_.dataHandle = VK_INVALID_RHANDLE;
    if (builder_.EndParagraph() != 1 || builder_.EndDocument() != 1) return "";
    return Read(path_);
  }

  DocCoreEngineObject* engine_ = nullptr;
  DocCoreOutputRecord record_{};
  DocCoreBuilder builder_;
  FilterInfoRecord host_{};
  DocLayout layout_{};
  DocReader reader_{};
  DocPictureRecord picture_{};
  DocCharExtra pictureExtra_{};
  DocRunRecord run_{};
  std::vector<DocCharRecord> chars_;
  DocStory story_{};
  std::string path_;
};

// An OLE object shows the picture the reader prepared from its ObjectPool
// storage, whatever the Data stream holds; an object without one shows nothing.
TEST_F(InlinePicture, ObjectShowsItsObjectPoolPicture) {
  const std::vector<uint8_t> prepared = {'O', 'L', 'E', '!', 1, 2, 3};
  char path[] = "/tmp/vk-doc-doccore-ole-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, prepared.data(), prepared.size()), static_cast<ssize_t>(prepared.size()));
  close(fd);
  DocEmbeddedObject object{};
  object.id = 77;
  std::strcpy(object.path, path);
  layout_.embeddedObjects = &object;
  layout_.embeddedObjectCount = 1;
  run_.ole2 = 1;
  int32_t status = 0;
  std::string json = Emit(HalvesDib(), 6, &status, 0, 77);
  EXPECT_EQ(status, VK_SUCCESS);
  const std::vector<uint8_t> bytes = FromBase64(Attribute(json, "imageUrl").substr(18));
  EXPECT_EQ(bytes, prepared);
  json = Emit(HalvesDib(), 6, &status, 0, 78);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(json.find("imageUrl"), std::string::npos);
  layout_.embeddedObjects = nullptr;
  layout_.embeddedObjectCount = 0;
  std::remove(path);
}

// A plain DIB goes as it is behind its bitmap file header.
TEST_F(InlinePicture, DibGetsItsFileHeader) {
  int32_t status = 0;
  const std::vector<uint8_t> dib = HalvesDib();
  const std::string json = Emit(dib, 6, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const std::vector<uint8_t> bytes = FromBase64(Attribute(json, "imageUrl").substr(18));
  ASSERT_EQ(bytes.size(), dib.size() + 14);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[10], 54) << "the bits follow the two headers";
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bytes.begin() + 14));
  EXPECT_EQ(Attribute(json, "width", 1), "2");
  EXPECT_EQ(Attribute(json, "height", 1), "1");
  EXPECT_EQ(Attribute(json, "effectsApplied"), "");
}

// Turned a quarter, the picture is drawn turned: its box swaps sides and
// its left half (red) becomes its top.
TEST_F(InlinePicture, TurnedPictureIsDrawnTurnedWithSidesSwapped) {
  picture_.rotation = 90;
  int32_t status = 0;
  const std::string json = Emit(HalvesDib(), 6, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(Attribute(json, "width", 1), "1");
  EXPECT_EQ(Attribute(json, "height", 1), "2");
  EXPECT_EQ(Attribute(json, "rotation"), "90");
  EXPECT_EQ(Attribute(json, "effectsApplied"), "true");
  const std::vector<uint8_t> png = FromBase64(Attribute(json, "imageUrl").substr(18));
  ASSERT_GT(png.size(), 8u);
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_LoadBitmapMemoryA(png.data(), &bitmap, sizeof bitmap, 24, VK_ORDER_RGB, png.size(), nullptr, nullptr),
            VK_SUCCESS);
  EXPECT_EQ(bitmap.Width, 150);
  EXPECT_EQ(bitmap.Height, 300);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  const int32_t top = bitmap.ViewPerspective == VK_VIEW_BOTTOMLEFT ? bitmap.Height - 10 : 10;
  V_GetBitmapRow(&bitmap, row.data(), top, static_cast<uint32_t>(row.size()));
  EXPECT_GT(row[3 * 75], 200) << "red at the top";
  EXPECT_LT(row[3 * 75 + 2], 60);
  V_FreeBitmap(&bitmap);

  // A box of 20,000 inches gets a bitmap within the page drawing's bound.
  chars_[0].width = 3.0e6;
  const std::string huge = Emit(HalvesDib(), 6, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(Attribute(huge, "height", 1), "20000");
  const std::vector<uint8_t> bounded = FromBase64(Attribute(huge, "imageUrl").substr(18));
  BITMAPHANDLE big{};
  ASSERT_EQ(V_LoadBitmapMemoryA(bounded.data(), &big, sizeof big, 24, VK_ORDER_RGB, bounded.size(), nullptr, nullptr),
            VK_SUCCESS);
  EXPECT_LE(std::max(big.Width, big.Height), kDocPictureMaxSide);
  EXPECT_LE(static_cast<double>(big.Width) * big.Height, kDocPictureMaxPixels * 1.01);
  V_FreeBitmap(&big);
}

// A compressed metafile with a crop goes inflated and uncropped, its crop
// carried as attributes; a header claiming more than the stream holds is a
// short read; a horizontal rule is a line.
TEST_F(InlinePicture, MetafileKeepsItsCropShortReadsFailRulesAreLines) {
  const std::string payload(3000, 'E');
  uLongf packedSize = compressBound(payload.size());
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(payload.data()), payload.size()), Z_OK);
  packed.resize(packedSize);
  picture_.hasCrop = 1;
  picture_.cropLeft = 0.25;
  int32_t status = 0;
  std::string json = Emit(packed, 116, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const std::vector<uint8_t> bytes = FromBase64(Attribute(json, "imageUrl").substr(18));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), payload);
  EXPECT_EQ(Attribute(json, "cropLeft"), "0.25");
  EXPECT_EQ(Attribute(json, "effectsApplied"), "false");

  json = Emit(packed, 116, &status, 1);
  EXPECT_EQ(status, VK_ERR_FILE_READ);
  EXPECT_EQ(json.find("imageUrl"), std::string::npos);

  picture_.horizRule = picture_.standardHR = 1;
  json = Emit(packed, 116, &status);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(json.find("imageUrl"), std::string::npos);
  EXPECT_NE(json.find("\"blockType\":4"), std::string::npos) << "a horizontal line";
}

}  // namespace doc_core_output_test
