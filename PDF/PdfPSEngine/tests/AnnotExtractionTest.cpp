// Annotation extraction against what python3-fitz reports of the same
// fixtures (make_annot_fixtures.py).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "EngineFixtures.h"
#include "PdfFixtures.h"
#include "vkbitmap.h"
#include "vkpdf.h"
#include "vkpdfpsengine_annot.h"
#include "vkpdfpsengine_facade.h"
#include "DocWrt/AccountedBuffer.h"
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAdaptations.h"
#include "PdfAnnotSession.h"
#include "PdfEngineFrame.h"
#include "PdfEngineSave.h"
#include "vkstatus.h"

namespace pdfengine {
// Declared by hand, so the parameter types must match the engine's definition exactly; a mismatch
// would surface as an unresolved symbol at link time.
void RunPageForEngine(fz_context* ctx, fz_page* page, fz_device* dev, fz_cookie* cookie);
}

namespace annot_extraction_test {

using Truth = std::map<std::string, std::string>;

// Pointer fields of the packed records are read by value.
#define VK_FIELD(x) static_cast<const void*>(x)

// An empty string means the fixtures could not be made, and SetUp tests for that. The reference
// stays valid for the whole process because the string is static.
const std::string& AnnotFixtureDir() {
  static std::string dir;
  static std::once_flag once;
  // The script runs at the first call and its result is kept even when it is empty, so later tests
  // and threads share one directory and a failure is not retried.
  std::call_once(once, [] {
    dir = engine_fixtures::RunFixtureScript("VK_PDF_ANNOT_FIXTURE_SCRIPT", "VK_PDF_ANNOT_FIXTURE_DIR");
  });
  return dir;
}

std::string AnnotPath(const std::string& name) { return AnnotFixtureDir() + "/" + name; }

// Turns each line of "key=value" words into one map, so row i can be compared with item i of an
// extraction. A line without any pair gives no row, and a file that cannot be opened gives an
// empty vector, so callers check the size before they index. Words split at blanks, so a value
// cannot hold one; texts come hex-coded for Unhex.
std::vector<Truth> ReadTruth(const std::string& name = "annots.truth") {
  std::vector<Truth> rows;
  std::ifstream in(AnnotPath(name));
  for (std::string line; std::getline(in, line);) {
    Truth row;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // The first equals sign splits the word, so further ones stay in the value: "a=b=c" gives
      // key "a" and value "b=c".
      const size_t eq = word.find('=');
      if (eq != std::string::npos) row[word.substr(0, eq)] = word.substr(eq + 1);
    }
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// "1,2.5,3" gives {1, 2.5, 3} and an empty text gives an empty vector. A part that is not a number
// becomes 0, because atof reports no error.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) out.push_back(atof(part.c_str()));
  return out;
}

// A lone "-" stands for an empty text. Otherwise two digits make one byte, "4869" giving "Hi", and
// an odd last digit is dropped by the i + 1 bound.
std::string Unhex(const std::string& hex) {
  if (hex == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// Makes a null field comparable as an empty string. Checks that must tell null from empty use
// VK_FIELD instead.
std::string Text(const char* text) { return text ? text : ""; }

// The parts that the kind-specific records have in common, so that one set of comparisons serves
// them all. The pointers lead into the annotation's own record and are good only until its list is
// freed.
struct KindView {
  uint32_t stroke = 0;
  // Needed because a stroke of 0 is also a real colour, black.
  bool hasStroke = false;
  const PdfEngineBorderStyle* border = nullptr;
  const PdfEngineInteriorColor* interior = nullptr;
  const char* startEnding = nullptr;
  const char* endEnding = nullptr;
  // Flattened as x, y, x, y, the same order as the "vertices" value of the truth file.
  std::vector<double> points;
};

// Casts kindInfo to the record that belongs to item.kind; a case with the wrong type would read
// another record's layout. What a kind does not supply stays null or empty, and the truth test
// then skips that comparison.
KindView ViewOf(const PdfEngineAnnotation& item) {
  KindView v;
  auto points = [&](const PdfEnginePoint* p, int n) {
    for (int i = 0; i < n; ++i) {
      v.points.push_back(p[i].x);
      v.points.push_back(p[i].y);
    }
  };
  switch (item.kind) {
    case PDF_ENGINE_ANNOT_TEXT:
      v.stroke = static_cast<PdfEngineTextAnnotInfo*>(item.kindInfo)->color;
      v.hasStroke = true;
      break;
    // Only the callout is passed on. The record has a border too, but leaving it out keeps its
    // colour from being compared with the truth's stroke; KindRecordsOfTheFirstPage checks that
    // colour itself.
    case PDF_ENGINE_ANNOT_FREETEXT: {
      auto* f = static_cast<PdfEngineFreeTextInfo*>(item.kindInfo);
      points(f->callout, f->calloutCount);
      break;
    }
    case PDF_ENGINE_ANNOT_LINE: {
      auto* l = static_cast<PdfEngineLineAnnotInfo*>(item.kindInfo);
      v.border = &l->border;
      v.interior = &l->interior;
      v.startEnding = l->startLineEnding;
      v.endEnding = l->endLineEnding;
      v.points = {l->start.x, l->start.y, l->end.x, l->end.y};
      break;
    }
    case PDF_ENGINE_ANNOT_SQUARE: {
      auto* s = static_cast<PdfEngineSquareAnnotInfo*>(item.kindInfo);
      v.border = &s->border;
      v.interior = &s->interior;
      break;
    }
    case PDF_ENGINE_ANNOT_CIRCLE: {
      auto* c = static_cast<PdfEngineCircleAnnotInfo*>(item.kindInfo);
      v.border = &c->border;
      v.interior = &c->interior;
      break;
    }
    case PDF_ENGINE_ANNOT_POLYLINE: {
      auto* p = static_cast<PdfEnginePolylineAnnotInfo*>(item.kindInfo);
      v.border = &p->border;
      v.interior = &p->interior;
      v.startEnding = p->startLineEnding;
      v.endEnding = p->endLineEnding;
      points(p->points, p->pointCount);
      break;
    }
    case PDF_ENGINE_ANNOT_POLYGON: {
      auto* p = static_cast<PdfEnginePolygonAnnotInfo*>(item.kindInfo);
      v.border = &p->border;
      v.interior = &p->interior;
      points(p->points, p->pointCount);
      break;
    }
    // Ink passes on no interior, so a fill in the truth is not compared for it. The points of all
    // strokes form one run here; strokeFlags is checked separately.
    case PDF_ENGINE_ANNOT_INK: {
      auto* p = static_cast<PdfEngineInkAnnotInfo*>(item.kindInfo);
      v.border = &p->border;
      points(p->points, p->pointCount);
      break;
    }
    // The four text markup kinds share one record, which holds its colour directly and has no
    // border taken from it here.
    case PDF_ENGINE_ANNOT_HIGHLIGHT:
    case PDF_ENGINE_ANNOT_UNDERLINE:
    case PDF_ENGINE_ANNOT_STRIKEOUT:
    case PDF_ENGINE_ANNOT_SQUIGGLY: {
      auto* m = static_cast<PdfEngineMarkupAnnotInfo*>(item.kindInfo);
      v.stroke = m->color;
      v.hasStroke = true;
      points(m->points, m->pointCount);
      break;
    }
    // Stamps and any other kind come back empty; the truth test looks at stamps in a block of its
    // own.
    default:
      break;
  }
  // Records with a border take their stroke colour from it, so this has to follow the switch. Text
  // notes and markup leave border null and keep the colour set above.
  if (v.border) {
    v.stroke = v.border->color;
    v.hasStroke = true;
  }
  return v;
}

// Owns the one list that the tests fill through Extract. A test that extracts more than once frees
// the list in between, and TearDown frees what is left.
class AnnotExtractionTest : public engine_fixtures::EngineFixtureTest {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so no test runs on paths that start with an empty
    // directory.
    ASSERT_FALSE(AnnotFixtureDir().empty()) << "annotation fixtures not made";
    EngineFixtureTest::SetUp();
  }
  // Pages count from 1, and the default range 1 to -1 takes in the whole document. The file object
  // is made for the call and not freed here: the engine takes it over, even on a failed call, as
  // BadArguments checks for a null list.
  int Extract(const std::string& name, int flags, int first = 1, int last = -1) {
    return V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(AnnotPath(name).c_str()), nullptr, nullptr,
                                         &list_, first, last, flags);
  }
  void TearDown() override {
    // Also runs after tests that have freed the list themselves, so freeing must leave a list that
    // can be freed again, with count 0 and no items.
    V_PdfEngineFreeAnnotations(&list_);
    EngineFixtureTest::TearDown();
  }
  PdfEngineAnnotationList list_ = {};
};

// The parameter is a base name: "annots" selects annots.pdf and annots.truth.
class AnnotTruthTest : public AnnotExtractionTest, public ::testing::WithParamInterface<const char*> {};

// Walks truth rows and items in step, so the engine must report the annotations in the order of
// the truth file. Many keys are optional, and a comparison runs only when the row has the key and
// the kind supplies the value.
TEST_P(AnnotTruthTest, ItemsEqualWhatFitzReports) {
  const std::string name = GetParam();
  const std::vector<Truth> truth = ReadTruth(name + ".truth");
  // Stops an empty or cut-off truth file from passing with nothing compared: "annots" needs at
  // least 101 rows, "comments" at least 2.
  ASSERT_GT(truth.size(), name == "annots" ? 100u : 1u);
  ASSERT_EQ(VK_SUCCESS, Extract(name + ".pdf", 0));
  // Fatal, because the loop indexes truth by the item number.
  ASSERT_EQ(int(truth.size()), list_.count);
  for (int i = 0; i < list_.count; ++i) {
    const PdfEngineAnnotation& item = list_.items[i];
    const Truth& t = truth[i];
    SCOPED_TRACE(testing::Message() << "item " << i << " kind " << item.kind << " page " << item.pageNumber);
    EXPECT_EQ(atoi(t.at("kind").c_str()), item.kind);
    EXPECT_EQ(atoi(t.at("page").c_str()), item.pageNumber);
    std::vector<double> rect = Numbers(t.at("rect"));
    // LibreOffice's notes come without appearances: the page load draws the
    // note icon, which widens a box narrower than 10 to 28 from its
    // top-left corner, and the item reports the Rect the icon was given.
    if (name == "comments" && item.kind == PDF_ENGINE_ANNOT_TEXT) {
      EXPECT_EQ(1, item.appearanceFlags & 1);
      // A note from x 129.7 to 129.75 is 0.05 wide, so its right edge is expected at 129.7 + 28 =
      // 157.7. A height of 13.8 is not below 10 and stays; a smaller one would keep rect[3] and
      // put rect[1] 32 below it.
      if (std::fabs(rect[2] - rect[0]) < 10) rect[2] = rect[0] + 28;
      if (std::fabs(rect[3] - rect[1]) < 10) rect[1] = rect[3] - 32;
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(rect[k], item.rect[k], 0.01) << k;
    // The engine gives object and generation number, the truth only the object number, so xref 12
    // is compared as "12 0".
    EXPECT_EQ(t.at("xref") + " 0", Text(item.objectRef));
    EXPECT_EQ(atoi(t.at("flags").c_str()), item.flags);
    EXPECT_EQ(Unhex(t.at("title")), Text(item.author));
    EXPECT_EQ(Unhex(t.at("subject")), Text(item.subject));
    // One free text has both plain contents and rich text. The engine reports the words of the
    // rich text, while the truth file holds the plain ones, so the expected value is swapped for
    // that item.
    const bool rich = item.kind == PDF_ENGINE_ANNOT_FREETEXT && Unhex(t.at("content")) == "free text body";
    EXPECT_EQ(rich ? "rich words" : Unhex(t.at("content")), Text(item.contents));
    double opacity = atof(t.at("opacity").c_str());
    // A negative opacity in the truth means none was set, which the engine reports as fully
    // opaque.
    if (opacity < 0) opacity = 1;
    if (item.kind == PDF_ENGINE_ANNOT_INK) opacity = 0.5;  // InkHighlight at full opacity
    EXPECT_NEAR(opacity, item.opacity, 1e-6);
    // The replies in these fixtures are all group members. An annotation without "irt" must have a
    // null reference, not an empty string, hence the check through VK_FIELD.
    if (t.count("irt")) {
      EXPECT_EQ(t.at("irt") + " 0", Text(item.replyRef));
      EXPECT_STREQ("Group", item.replyType);
    } else {
      EXPECT_EQ(nullptr, VK_FIELD(item.replyRef));
    }
    const int64_t modTime = item.modTime;
    // Three cases: no "mtime" key expects 0, a number is compared as it is, and "-" leaves the
    // time unchecked.
    if (!t.count("mtime") || t.at("mtime") != "-") {
      EXPECT_EQ(t.count("mtime") ? atoll(t.at("mtime").c_str()) : 0, modTime);
    }
    const KindView view = ViewOf(item);
    if (t.count("stroke") && view.hasStroke) {
      EXPECT_EQ(uint32_t(atol(t.at("stroke").c_str())), view.stroke);
    }
    if (t.count("fill") && view.interior) {
      // Kind 0 goes with a real fill colour; FacadeSlotsForward passes kind 1 for an empty
      // interior.
      EXPECT_EQ(0, view.interior->kind);
      EXPECT_EQ(uint32_t(atol(t.at("fill").c_str())), view.interior->color);
    }
    // Without a positive width in the truth neither the width nor the dash count is compared.
    if (view.border && t.count("width") && atof(t.at("width").c_str()) > 0) {
      EXPECT_NEAR(atof(t.at("width").c_str()), view.border->width, 1e-6);
      EXPECT_EQ(atoi(t.at("dashes").c_str()), view.border->dashCount);
    }
    if (t.count("le") && view.startEnding) {
      // "Square,None" gives the start and then the end. Without a comma find returns npos and npos
      // + 1 wraps to 0, so both ends would be expected to equal the whole text.
      const std::string le = t.at("le");
      EXPECT_EQ(le.substr(0, le.find(',')), Text(view.startEnding));
      EXPECT_EQ(le.substr(le.find(',') + 1), Text(view.endEnding));
    }
    // Lines are left out of this comparison although ViewOf fills in their two ends. The count is
    // asserted first because the loop indexes both vectors.
    if (t.count("vertices") && item.kind != PDF_ENGINE_ANNOT_LINE) {
      const std::vector<double> points = Numbers(t.at("vertices"));
      ASSERT_EQ(points.size(), view.points.size());
      for (size_t k = 0; k < points.size(); ++k) EXPECT_NEAR(points[k], view.points[k], 0.01) << k;
    }
    if (item.kind == PDF_ENGINE_ANNOT_STAMP) {
      auto* stamp = static_cast<PdfEngineStampAnnotInfo*>(item.kindInfo);
      // The fixed size pins the binary layout of the embedded text record; adding a field to it
      // breaks this check.
      EXPECT_EQ(276u, stamp->text.structSize);
      EXPECT_EQ(4, stamp->verticalAlignment);
      // This extraction passes no flags, and a stamp gets a bitmap only when
      // PDF_ENGINE_ANNOT_RENDER_STAMPS is asked for.
      EXPECT_EQ(nullptr, VK_FIELD(stamp->bitmap));
    }
    if (name == "annots") EXPECT_EQ(1, item.appearanceFlags & 1);
  }
}

// The python3-fitz fixtures and LibreOffice's export of comments.
INSTANTIATE_TEST_SUITE_P(Fixtures, AnnotTruthTest, ::testing::Values("annots", "comments"));

// Checks fields that the truth file does not cover, against values known from the fixture. Item
// numbers and counts below depend on the order and content of page 1, so a change to the fixture
// script has to be followed here.
TEST_F(AnnotExtractionTest, KindRecordsOfTheFirstPage) {
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", 0, 1, 1));
  std::map<int, int> kinds;
  for (int i = 0; i < list_.count; ++i) kinds[list_.items[i].kind]++;
  // Links, the widget and the popup give nothing; eight notes with the popup's parent.
  EXPECT_EQ(8, kinds[PDF_ENGINE_ANNOT_TEXT]);
  EXPECT_EQ(2, kinds[PDF_ENGINE_ANNOT_FREETEXT]);
  EXPECT_EQ(5, kinds[PDF_ENGINE_ANNOT_STAMP]);
  const PdfEngineAnnotation* note = &list_.items[0];
  auto* text = static_cast<PdfEngineTextAnnotInfo*>(note->kindInfo);
  EXPECT_EQ(48u, text->structSize);
  EXPECT_EQ(0, text->iconIndex);
  EXPECT_EQ(1, static_cast<PdfEngineTextAnnotInfo*>(list_.items[1].kindInfo)->iconIndex);
  EXPECT_EQ(6, static_cast<PdfEngineTextAnnotInfo*>(list_.items[6].kindInfo)->iconIndex);
  for (int i = 0; i < list_.count; ++i) {
    const PdfEngineAnnotation& item = list_.items[i];
    if (item.kind == PDF_ENGINE_ANNOT_FREETEXT) {
      auto* f = static_cast<PdfEngineFreeTextInfo*>(item.kindInfo);
      EXPECT_EQ(256u, f->structSize);
      // The intent tells the two free texts of the page apart; the callout one is expected to have
      // three points, the last at x 300.
      if (Text(f->intent) == "FreeTextCallout") {
        EXPECT_EQ(3, f->calloutCount);
        EXPECT_DOUBLE_EQ(300, f->callout[2].x);
        EXPECT_STREQ("Helv", f->familyName);
        EXPECT_DOUBLE_EQ(14, f->fontSize);
        EXPECT_EQ(0xFF0000u, f->textColor);
      } else {
        // DS then the rich text's second paragraph decide.
        EXPECT_STREQ("Times New Roman", f->familyName);
        EXPECT_DOUBLE_EQ(20, f->fontSize);
        EXPECT_EQ(3, f->styleFlags);
        EXPECT_EQ(0x0080FFu, f->textColor);
        EXPECT_EQ(0xFF0000u, f->border.color);  // the DA colour
        EXPECT_NE(nullptr, VK_FIELD(f->richText));
        EXPECT_NEAR(0.8, item.opacity, 1e-6);
      }
    }
    if (item.kind == PDF_ENGINE_ANNOT_SQUARE) {
      auto* s = static_cast<PdfEngineSquareAnnotInfo*>(item.kindInfo);
      // Splits the squares into cloudy ones and the rest, so any further plain square on page 1
      // would have to meet the inset and dash values below.
      if (s->cloudy) {
        EXPECT_EQ(2, s->cloudIntensity);
      } else {
        // RD [4 6 8 10] on the dashed square.
        EXPECT_NEAR(item.rect[0] + 4, s->rect[0], 0.01);
        EXPECT_NEAR(item.rect[1] + 6, s->rect[1], 0.01);
        EXPECT_NEAR(item.rect[2] - 8, s->rect[2], 0.01);
        EXPECT_NEAR(item.rect[3] - 10, s->rect[3], 0.01);
        EXPECT_EQ(PDF_ENGINE_BORDER_DASHED, s->border.style);
      }
    }
    if (item.kind == PDF_ENGINE_ANNOT_CIRCLE) {
      auto* c = static_cast<PdfEngineCircleAnnotInfo*>(item.kindInfo);
      // The radius is half the item's width less 5: a box 100 wide gives 45.
      EXPECT_NEAR((item.rect[2] - item.rect[0]) / 2 - 5, c->radiusX, 0.01);
    }
    if (item.kind == PDF_ENGINE_ANNOT_POLYGON) {
      EXPECT_EQ(1, static_cast<PdfEnginePolygonAnnotInfo*>(item.kindInfo)->cloudy);
    }
    if (item.kind == PDF_ENGINE_ANNOT_INK) {
      auto* ink = static_cast<PdfEngineInkAnnotInfo*>(item.kindInfo);
      // Fatal, so that the five flags below are not read from a shorter array.
      ASSERT_EQ(5, ink->pointCount);
      const int expected[5] = {0, 1, 1, 0, 1};
      for (int k = 0; k < 5; ++k) EXPECT_EQ(expected[k], ink->strokeFlags[k]);
    }
  }
}

// With this flag the rectangles are compared with the truth's "raw" values instead of "rect", for
// the same items in the same order.
TEST_F(AnnotExtractionTest, PageSpaceFlagKeepsTheStoredRectangles) {
  const std::vector<Truth> truth = ReadTruth();
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", PDF_ENGINE_ANNOT_PAGE_SPACE));
  ASSERT_EQ(int(truth.size()), list_.count);
  int rotatedStamps = 0;
  for (int i = 0; i < list_.count; ++i) {
    const std::vector<double> raw = Numbers(truth[i].at("raw"));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(raw[k], list_.items[i].rect[k], 0.01) << i;
    if (list_.items[i].kind == PDF_ENGINE_ANNOT_STAMP && atoi(truth[i].at("rot").c_str()) == 90) {
      // Rotations are the stamp's own, not less the page's.
      EXPECT_EQ(0, static_cast<PdfEngineStampAnnotInfo*>(list_.items[i].kindInfo)->text.rotation);
      ++rotatedStamps;
    }
  }
  // Fails if no stamp met the condition above, since the rotation check would then have passed
  // without running.
  EXPECT_GT(rotatedStamps, 0);
}

TEST_F(AnnotExtractionTest, AllTwoHundredFiftyAnnotationsOfOnePageAreKept) {
  ASSERT_EQ(VK_SUCCESS, Extract("many.pdf", 0));
  ASSERT_EQ(250, list_.count);
  // The numbered texts show that the order is kept and that no annotation is lost or doubled,
  // which the count alone would not.
  for (int i = 0; i < 250; ++i) EXPECT_EQ("square " + std::to_string(i), Text(list_.items[i].contents));
}

// Copies the bitmap into rows of exactly Width * 4 bytes, the layout of the samples it is compared
// with. It assumes four bytes to a pixel.
std::vector<uint8_t> BitmapRgba(BITMAPHANDLE* bitmap) {
  std::vector<uint8_t> out(size_t(bitmap->Width) * bitmap->Height * 4);
  // A full BytesPerLine long, as rows may be padded; only the first Width * 4 bytes are copied on,
  // so padding never reaches the result.
  std::vector<uint8_t> row(size_t(bitmap->BytesPerLine));
  // Row reads have to lie between the access and the release, and nothing in between returns
  // early.
  V_IntAccessBitmap(bitmap, 0);
  for (int y = 0; y < bitmap->Height; ++y) {
    V_GetBitmapRow(bitmap, row.data(), y, uint32_t(bitmap->Width * 4));
    memcpy(out.data() + size_t(y) * bitmap->Width * 4, row.data(), size_t(bitmap->Width) * 4);
  }
  V_IntReleaseBitmap(bitmap, 0, 1);
  return out;
}

// Stamps fall into three groups: "Approved" gets no bitmap, the others must have one, and those
// with a "pam" file in the truth are also compared by pixel. The totals at the end make sure no
// group was silently skipped.
TEST_F(AnnotExtractionTest, StampBitmapsEqualFitzPixmaps) {
  const std::vector<Truth> truth = ReadTruth();
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", PDF_ENGINE_ANNOT_RENDER_STAMPS));
  int compared = 0, plain = 0;
  for (int i = 0; i < list_.count; ++i) {
    const PdfEngineAnnotation& item = list_.items[i];
    if (item.kind != PDF_ENGINE_ANNOT_STAMP) continue;
    auto* stamp = static_cast<PdfEngineStampAnnotInfo*>(item.kindInfo);
    SCOPED_TRACE(Text(stamp->name));
    if (Text(stamp->name) == "Approved") {
      // The plain stamp is left to the caller's own drawing.
      EXPECT_EQ(nullptr, VK_FIELD(stamp->bitmap));
      EXPECT_NE(nullptr, VK_FIELD(item.contents));
      ++plain;
      continue;
    }
    ASSERT_NE(nullptr, VK_FIELD(stamp->bitmap));
    // Once a stamp is rendered its contents are null, the reverse of the plain stamp above, which
    // keeps its contents and has no bitmap.
    EXPECT_EQ(nullptr, VK_FIELD(item.contents));
    if (!truth[i].count("pam")) continue;
    pdf_fixtures::NetpbmImage pam;
    ASSERT_TRUE(pdf_fixtures::ReadNetpbm(AnnotPath(truth[i].at("pam")), &pam));
    auto* bitmap = static_cast<BITMAPHANDLE*>(stamp->bitmap);
    ASSERT_EQ(4, pam.n);
    // The sizes are fatal because the sample comparison needs two buffers of the same length.
    ASSERT_EQ(pam.w, bitmap->Width);
    ASSERT_EQ(pam.h, bitmap->Height);
    const std::vector<uint8_t> ours = BitmapRgba(bitmap);
    // The engine's rasteriser places a few edge pixels of the slightly
    // turned border differently; the rest is within a level.
    EXPECT_LT(engine_fixtures::SamplesOff(pam.samples, ours, 1), ours.size() * 3 / 100);
    EXPECT_LT(engine_fixtures::SamplesOff(pam.samples, ours, 128), ours.size() * 3 / 200);
    ++compared;
  }
  EXPECT_EQ(4, plain);
  EXPECT_EQ(4, compared);
}

// Extracts page 2 twice, without and with rendered stamps, and compares the rectangles of the same
// stamps.
TEST_F(AnnotExtractionTest, StampRectanglesTurnOnQuarterTurnedPages) {
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", 0, 2, 2));
  // Rectangles are copied by value because the first list is freed before the second extraction
  // fills it.
  std::vector<std::array<double, 4>> before;
  for (int i = 0; i < list_.count; ++i)
    if (list_.items[i].kind == PDF_ENGINE_ANNOT_STAMP)
      before.push_back({list_.items[i].rect[0], list_.items[i].rect[1], list_.items[i].rect[2], list_.items[i].rect[3]});
  V_PdfEngineFreeAnnotations(&list_);
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", PDF_ENGINE_ANNOT_RENDER_STAMPS, 2, 2));
  size_t k = 0;
  int turned = 0;
  for (int i = 0; i < list_.count; ++i) {
    const PdfEngineAnnotation& item = list_.items[i];
    if (item.kind != PDF_ENGINE_ANNOT_STAMP) continue;
    auto* stamp = static_cast<PdfEngineStampAnnotInfo*>(item.kindInfo);
    // Advances for every stamp, also those not checked below, or the pairs would slip. This relies
    // on both runs giving the same stamps in the same order.
    const auto& r = before[k++];
    const std::string name = Text(stamp->name);
    // A box 100 wide and 40 high must become 40 wide and 100 high. The sum of left and right is
    // twice the centre's x, so comparing the sums shows that the centre has not moved sideways.
    if (name == "SBFinal" || name == "SBCustomWord" || name == "SHSignHere") {
      // The width and height change places about the centre.
      EXPECT_NEAR(r[3] - r[1], item.rect[2] - item.rect[0], 0.01) << name;
      EXPECT_NEAR(r[2] - r[0], item.rect[3] - item.rect[1], 0.01) << name;
      EXPECT_NEAR(r[0] + r[2], item.rect[0] + item.rect[2], 0.01) << name;
      ++turned;
    }
  }
  EXPECT_EQ(3, turned);
}

// Renders page 1 in bands and expects every band to come with the same annotation kinds, in the
// same order, as a direct extraction of that page.
TEST_F(AnnotExtractionTest, BandsCarryThePageAnnotations) {
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", 0, 1, 1));
  struct Seen {
    int bands = 0;
    std::vector<std::vector<int>> kinds;
  } seen;
  // Captures nothing so that it converts to a plain function pointer; its state comes in through
  // user. The band's pixels are freed here, while of the annotation list only the kinds are copied
  // out.
  auto callback = [](PdfEngineBand* band, void* user) -> int32_t {
    auto* s = static_cast<Seen*>(user);
    auto* list = static_cast<PdfEngineAnnotationList*>(band->annotations);
    std::vector<int> kinds;
    // A band without a list counts as having no annotations, so it shows up as a mismatch instead
    // of a crash.
    for (int i = 0; list && i < list->count; ++i) kinds.push_back(list->items[i].kind);
    s->kinds.push_back(kinds);
    V_PdfHugeMemoryFree(band->pixels);
    return 1;
  };
  // At 18 dots per inch a point is a quarter of a pixel, so the 612 by 792 page becomes 153 by 198
  // pixels.
  int32_t rect[4] = {0, 0, 612 / 4, 792 / 4};
  int32_t interpretation = 0;
  const int status = V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(AnnotPath("annots.pdf").c_str()), nullptr,
                                               1, 0, 18, 18, nullptr, nullptr, rect, 50, callback, &seen, 0,
                                               &interpretation);
  ASSERT_EQ(VK_SUCCESS, status);
  std::vector<int> expected;
  for (int i = 0; i < list_.count; ++i) expected.push_back(list_.items[i].kind);
  // A single band would not show that the list is repeated for later ones.
  ASSERT_GE(seen.kinds.size(), 2u);
  for (const auto& kinds : seen.kinds) EXPECT_EQ(expected, kinds);
}

// Runs the same malformed file under each flag, since each can take a different path through the
// engine; the item counts and fields must come out alike.
TEST_F(AnnotExtractionTest, HostileDictionariesGiveItemsAndNoHang) {
  for (int flags : {0, PDF_ENGINE_ANNOT_APPEARANCE_HANDLES, PDF_ENGINE_ANNOT_RENDER_STAMPS, PDF_ENGINE_ANNOT_PAGE_SPACE}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(VK_SUCCESS, Extract("hostile.pdf", flags));
    ASSERT_EQ(6, list_.count);
    auto* ink = static_cast<PdfEngineInkAnnotInfo*>(list_.items[2].kindInfo);
    EXPECT_EQ(100000, ink->pointCount);
    auto* quads = static_cast<PdfEngineMarkupAnnotInfo*>(list_.items[3].kindInfo);
    // Three points are reported as they are, not rounded to the four that make a whole quad.
    EXPECT_EQ(3, quads->pointCount);
    // Rich text that is not XML leaves the plain contents.
    EXPECT_STREQ("plain", list_.items[4].contents);
    auto* text = static_cast<PdfEngineFreeTextInfo*>(list_.items[4].kindInfo);
    // 99 characters and the terminating zero, so the copy is cut and still ends properly.
    EXPECT_EQ(99u, strlen(text->familyName));  // the DS shorthand's family, cut to the field
    EXPECT_EQ("6 0", Text(list_.items[1].replyRef));  // a reply to itself is only a reference
    // Each round fills the list anew, so it is freed before the next flag is tried.
    V_PdfEngineFreeAnnotations(&list_);
  }
}

// The function in a slot of the facade's table of virtual operations.
template <typename F>
F AnnotFacadeSlot(PSEngine* engine, int slot) {
  // Reads the table pointer from the start of the object and counts slots from 0. Nothing checks
  // F, so it must match the real signature, with the engine as an explicit first argument in place
  // of this.
  void** table = *reinterpret_cast<void***>(engine);
  return reinterpret_cast<F>(table[slot]);
}

// Pins the slot numbers 13, 40 and 63 that callers of the facade depend on. A virtual function
// inserted before them would shift them and make these calls reach another function.
TEST_F(AnnotExtractionTest, FacadeSlotsForward) {
  PSEngine* engine = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_PsEngine_Create(&engine));
  auto extract = AnnotFacadeSlot<int (*)(PSEngine*, PdfEngineFileObject*, PdfEnginePasswordCallback, void*,
                                         PdfEngineAnnotationList*, int32_t, int32_t, int32_t)>(engine, 13);
  auto release = AnnotFacadeSlot<int (*)(PSEngine*, void*)>(engine, 40);
  ASSERT_EQ(VK_SUCCESS,
            extract(engine, V_PdfFileCreateFromPath(AnnotPath("many.pdf").c_str()), nullptr, nullptr, &list_, 1, 1, 0));
  EXPECT_EQ(250, list_.count);
  EXPECT_EQ(1, release(engine, &list_));
  // Releasing through the facade has to empty the list, or TearDown would free the same items
  // again.
  EXPECT_EQ(0, list_.count);
  EXPECT_EQ(nullptr, VK_FIELD(list_.items));
  EXPECT_EQ(1, release(engine, nullptr));
  auto cloudy = AnnotFacadeSlot<int (*)(PSEngine*, PdfEnginePathPrinter, void*, const double*, int32_t,
                                        const PdfEngineBorderStyle*, const PdfEngineInteriorColor*, int32_t, double*)>(
      engine, 63);
  // With no border and an empty interior nothing is drawn, so the call succeeds without a printer.
  // A null border pointer is an error all the same.
  PdfEngineBorderStyle none = {};
  none.style = PDF_ENGINE_BORDER_NONE;
  PdfEngineInteriorColor empty = {};
  empty.kind = 1;
  const double points[4] = {0, 0, 10, 10};
  double box[4] = {};
  EXPECT_EQ(VK_SUCCESS, cloudy(engine, nullptr, nullptr, points, 2, &none, &empty, 1, box));
  EXPECT_EQ(VK_ERR_NULL_POINTER, cloudy(engine, nullptr, nullptr, points, 2, nullptr, &empty, 1, box));
  V_PsEngine_Destroy(engine);
}

TEST_F(AnnotExtractionTest, HandlesKeepTheDocumentAfterTheCall) {
  ASSERT_EQ(VK_SUCCESS, Extract("many.pdf", 0));
  ASSERT_EQ(250, list_.count);
  for (int i = 0; i < list_.count; ++i) EXPECT_NE(nullptr, VK_FIELD(list_.items[i].appearanceHandle)) << i;
  void* kept = nullptr;
  // Belongs to the list and must be copied before the list is freed; after that only the copy may
  // be used.
  void* seventh = list_.items[7].appearanceHandle;
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineCopyAppearanceStream(&kept, seventh));
  V_PdfEngineFreeAnnotations(&list_);
  // The copy alone keeps the session: copying it again still works.
  void* again = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineCopyAppearanceStream(&again, kept));
  // Eight bytes compare the seven letters and the terminating zero of the handle's tag.
  EXPECT_EQ(0, memcmp(again, "V_APPTR", 8));
  // Each copy is let go on its own, in either order, because each holds its own claim on the
  // session.
  V_PdfEngineFreeAppearanceStream(kept);
  V_PdfEngineFreeAppearanceStream(again);
}

TEST_F(AnnotExtractionTest, QuarterTurnedAppearancesTurnWithThePage) {
  ASSERT_EQ(VK_SUCCESS, Extract("annots.pdf", 0, 2, 2));
  int turned = 0;
  for (int i = 0; i < list_.count; ++i) {
    double m[6];
    // The record is packed, so the matrix is copied out before it is used as doubles. {0, 1, -1,
    // 0} counts as turned, an upright {1, 0, 0, 1} does not.
    memcpy(m, list_.items[i].appearanceMatrix, sizeof m);
    // a, c, b, d of a quarter turn: a and d zero, b and c opposite.
    if (std::fabs(m[0]) < 1e-6 && std::fabs(m[3]) < 1e-6 && std::fabs(m[1] + m[2]) < 1e-6 && m[1] != 0) ++turned;
  }
  EXPECT_EQ(list_.count, turned);
}

TEST_F(AnnotExtractionTest, FlattenedAppearancesAreNamedByTheirReference) {
  ASSERT_EQ(VK_SUCCESS, Extract("many.pdf", 0));
  // Replaces each handle in the list by a text in the same field, so appearanceHandle is read as a
  // string from here on.
  ASSERT_EQ(VK_SUCCESS, pdfengine::FlattenAnnotationAppearances(&list_, VK_SUCCESS));
  for (int i = 0; i < list_.count; ++i) {
    const char* flat = static_cast<const char*>(list_.items[i].appearanceHandle);
    ASSERT_NE(nullptr, VK_FIELD(flat));
    // Twelve characters: the eight of the tag with its newline, then "/AP ".
    ASSERT_EQ(0, strncmp(flat, "V_APFLT\n/AP ", 12));
    // "12 0" as four-digit codes of its characters, a point, the unique number.
    std::string expected = "{O";
    char code[8];
    for (const char* p = list_.items[i].objectRef; *p; ++p) {
      snprintf(code, sizeof code, "%.4x", unsigned(*p));
      expected += code;
    }
    EXPECT_NE(nullptr, strstr(flat, (expected + ".").c_str())) << i;
    EXPECT_NE(nullptr, strstr(flat, "/CLOSE pdfmark")) << i;
  }
  // The texts are written as they are.
  AccountedBuffer out;
  const char* flat = static_cast<const char*>(list_.items[0].appearanceHandle);
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineWriteExistingAnnotationStream(nullptr, &out, nullptr, const_cast<char*>(flat)));
  // The writer drops the eight-byte tag and writes the rest. The length is given explicitly so
  // that the comparison does not depend on a terminating zero in the buffer.
  EXPECT_EQ(std::string(flat + 8), std::string(reinterpret_cast<char*>(out.Bytes()), out.length));
  // A failed status only lets the handles go.
  V_PdfEngineFreeAnnotations(&list_);
  ASSERT_EQ(VK_SUCCESS, Extract("many.pdf", 0));
  // The given status comes back unchanged, so a caller can pass on its own error while the handles
  // are cleaned up.
  EXPECT_EQ(-5, pdfengine::FlattenAnnotationAppearances(&list_, -5));
  for (int i = 0; i < list_.count; ++i) EXPECT_EQ(nullptr, VK_FIELD(list_.items[i].appearanceHandle));
}

TEST_F(AnnotExtractionTest, BadArguments) {
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineExtractAnnotations(nullptr, nullptr, nullptr, &list_, 1, 1, 0));
  // Taken just before the call: even when the list pointer is null the engine must free the file
  // object it was given, exactly once.
  const int64_t freed = engine_fixtures::Counts().freedFiles;
  EXPECT_EQ(VK_ERR_NULL_POINTER,
            V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(AnnotPath("many.pdf").c_str()), nullptr, nullptr,
                                          nullptr, 1, 1, 0));
  EXPECT_EQ(freed + 1, engine_fixtures::Counts().freedFiles);
  EXPECT_EQ(VK_ERR_FILE_OPEN, Extract("missing.pdf", 0));
  EXPECT_EQ(0, list_.count);
  EXPECT_EQ(nullptr, VK_FIELD(list_.items));
  // Freeing a null list must be harmless; the test passes if this returns.
  V_PdfEngineFreeAnnotations(nullptr);
}

// The engine's page load draws LibreOffice's notes (no appearances) with
// our icons and adds nothing on a second load; opening alone changes
// nothing; the saved file then carries those appearances, passes qpdf and
// renders in another process (mutool) as the engine drew the page.
TEST_F(AnnotExtractionTest, PageLoadDrawsNotesAndTheSavedFileRendersAlike) {
  int status = 0;
  fz_context* ctx = pdfengine::NewEngineContext(&status);
  ASSERT_NE(nullptr, ctx);
  const std::string saved = pdf_fixtures::ScratchDir() + "/comments-saved.pdf";
  // A file left by an earlier run could otherwise satisfy the checks on the saved document.
  remove(saved.c_str());
  pdf_document* doc = nullptr;
  fz_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  int opened = -1, afterFirst = -1, afterSecond = -1, saveStatus = 0;
  bool apBeforeLoad = true;
  engine_fixtures::RgbImage ours;
  // fz_try is built on setjmp, so locals that are set inside it and used in fz_always need fz_var
  // to keep their values after a throw.
  fz_var(doc);
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, AnnotPath("comments.pdf").c_str());
    // Measured before any page is loaded, so that growth of the table counts the objects which the
    // load adds.
    opened = pdf_xref_len(ctx, doc);
    pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots));
    apBeforeLoad = pdf_dict_get(ctx, pdf_array_get(ctx, annots, 0), PDF_NAME(AP)) != nullptr;
    page = pdfengine::LoadPageWithFlags(ctx, doc, 0, 0);
    // Thrown rather than asserted: a return out of fz_try would skip the cleanup and leave the
    // context's exception stack unbalanced.
    if (!page) fz_throw(ctx, FZ_ERROR_GENERIC, "page not loaded");
    afterFirst = pdf_xref_len(ctx, doc);
    fz_drop_page(ctx, page);
    page = pdfengine::LoadPageWithFlags(ctx, doc, 0, 0);
    if (!page) fz_throw(ctx, FZ_ERROR_GENERIC, "page not loaded");
    afterSecond = pdf_xref_len(ctx, doc);
    // Drawn at 72 dots per inch without alpha, three samples to a pixel, to match the image that
    // mutool renders below.
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_round_rect(fz_bound_page(ctx, page)), nullptr, 0);
    // A new pixmap's samples are not set, and the page itself may leave the background unpainted.
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    pdfengine::RunPageForEngine(ctx, page, dev, nullptr);
    // Closing finishes the pending drawing, so it comes before the samples are read.
    fz_close_device(ctx, dev);
    ours.w = fz_pixmap_width(ctx, pix);
    ours.h = fz_pixmap_height(ctx, pix);
    // Pixmap samples are a huge-memory block here.
    const size_t stride = size_t(fz_pixmap_stride(ctx, pix));
    std::vector<uint8_t> raw(stride * ours.h);
    // The samples may be a handle to a huge-memory block rather than plain memory, in which case
    // they have to be copied out through its own function.
    if (void* block = v_pdf_huge_block_of(ctx, fz_pixmap_samples(ctx, pix)))
      huge_memory_copy_out(raw.data(), block, raw.size());
    else
      memcpy(raw.data(), fz_pixmap_samples(ctx, pix), raw.size());
    // Takes only w * 3 bytes of each row, leaving out any padding that the stride contains.
    for (int y = 0; y < ours.h; ++y)
      ours.rgb.insert(ours.rgb.end(), raw.begin() + stride * y, raw.begin() + stride * y + size_t(ours.w) * 3);
    // Saved from the document whose page has been loaded, so the appearances made by the load go
    // into the file.
    saveStatus = pdfengine::SaveEngineDocument(ctx, doc, saved.c_str(), nullptr);
  }
  fz_always(ctx) {
    // The device goes before the pixmap it draws into and the page before its document. Dropping
    // null is allowed, so this also works after an early throw.
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  pdfengine::DropEngineContext(ctx);
  EXPECT_FALSE(apBeforeLoad);
  // One appearance form per note, made once.
  EXPECT_EQ(opened + 2, afterFirst);
  EXPECT_EQ(afterFirst, afterSecond);
  ASSERT_EQ(VK_SUCCESS, saveStatus);
  EXPECT_EQ(0, pdf_fixtures::RunCommand("qpdf --check '" + saved + "' >/dev/null 2>&1"));
  // The saved notes: our forms and the widened Rect, as mutool reads them.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("mutool show '" + saved + "' 4 | grep -q '/AP'"));
  EXPECT_EQ(0, pdf_fixtures::RunCommand("mutool show '" + saved + "' 4 | grep -q '129.7 771.389 157.7 785.189'"));
  engine_fixtures::RgbImage theirs;
  ASSERT_TRUE(engine_fixtures::MutoolRgb(saved, 1, 72, &theirs));
  ASSERT_EQ(theirs.w, ours.w);
  ASSERT_EQ(theirs.h, ours.h);
  // One sample in a thousand may differ by more than 8, about 1500 of 1.5 million.
  EXPECT_LE(engine_fixtures::SamplesOff(theirs.rgb, ours.rgb, 8), theirs.rgb.size() / 1000);
  // The icons are there: yellow notes on the page.
  size_t yellow = 0;
  // Strong red with little blue. The white background has full blue and is not counted.
  for (size_t i = 0; i + 2 < ours.rgb.size(); i += 3) yellow += ours.rgb[i] > 200 && ours.rgb[i + 2] < 80;
  EXPECT_GT(yellow, 50u);
}

// A writer that loads no page (rotation) leaves the notes as they were: no
// appearance and the stored Rect.
TEST_F(AnnotExtractionTest, SavingWithoutPageLoadsLeavesTheAnnotationsAlone) {
  const std::string saved = pdf_fixtures::ScratchDir() + "/comments-rotated.pdf";
  const int32_t rotations[] = {90};
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineRotatePdfDocument(V_PdfFileCreateFromPath(AnnotPath("comments.pdf").c_str()),
                                                     nullptr, nullptr, saved.c_str(), 1, 1, rotations));
  // The exit status is that of grep, so 0 means found. This match also shows that mutool could
  // read the file, which gives the missing '/AP' below its meaning.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("mutool show '" + saved + "' 4 | grep -q '129.7 771.389 129.75 785.189'"));
  EXPECT_NE(0, pdf_fixtures::RunCommand("mutool show '" + saved + "' 4 | grep -q '/AP'"));
}

// Extractions of files whose annotations have no appearances, on eight
// threads at once: every page load runs the generators (note icons, free
// text with its fonts, stamps, clouds) in its own context, and each thread
// reports what one thread alone reports.
TEST_F(AnnotExtractionTest, ConcurrentExtractionsGenerateAlike) {
  const char* source = getenv("VK_TEST_SOURCE_DIR");
  const std::string drawn = pdf_fixtures::ScratchDir() + "/undrawn-annots.pdf";
  ASSERT_EQ(0, pdf_fixtures::RunCommand("/usr/bin/python3 '" + std::string(source ? source : ".") +
                                        "/make_annot_appearance_fixtures.py' '" + drawn + "'"));
  const std::string files[] = {drawn, AnnotPath("comments.pdf")};
  // Uses a list of its own because it runs on several threads, where the fixture's list_ would be
  // shared. The status is returned and checked on the main thread.
  auto extract = [](const std::string& path, std::vector<double>* rects) {
    PdfEngineAnnotationList list = {};
    const int status =
        V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(path.c_str()), nullptr, nullptr, &list, 1, -1, 0);
    for (int i = 0; i < list.count; ++i) {
      // Five numbers an annotation, four for the box and one for the appearance bit, hence the 5 *
      // 24 = 120 expected below.
      rects->insert(rects->end(), list.items[i].rect, list.items[i].rect + 4);
      rects->push_back(list.items[i].appearanceFlags & 1);
    }
    V_PdfEngineFreeAnnotations(&list);
    return status;
  };
  std::vector<double> alone[2];
  // The single-threaded results are the reference, so they are gathered before any thread starts.
  for (int f = 0; f < 2; ++f) ASSERT_EQ(VK_SUCCESS, extract(files[f], &alone[f]));
  EXPECT_EQ(size_t(5 * 24), alone[0].size());  // the script writes 24 annotations
  std::vector<double> together[8];
  int statuses[8] = {};
  std::vector<std::thread> threads;
  // Even threads take the first file and odd ones the second. t is captured by value because the
  // loop changes it, and each thread writes only its own array elements, so no lock is needed.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { statuses[t] = extract(files[t % 2], &together[t]); });
  // Results are read only after every thread has ended.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(VK_SUCCESS, statuses[t]) << t;
    // Compared exactly, without a tolerance, since the same steps must give the same doubles
    // whatever the other threads do.
    EXPECT_EQ(alone[t % 2], together[t]) << t;
  }
}

}  // namespace annot_extraction_test
