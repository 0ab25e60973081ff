// Shape records of a drawing our script builds byte by byte: each anchor's
// style, geometry, picture, positioning and group children equal what the
// script meant, walked anchor by anchor and through the index alike; and
// the faults of hostile drawings: counts past their data, nesting, budgets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "DocShapeRecords.h"
#include "Read.h"
#include "ShapeAnchors.h"
#include "OfficeArtFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

using officeart_fixtures::FixtureDir;
using officeart_fixtures::ReadFile;

// Keeps both streams open for as long as the record list read from them. The destructor's body
// runs before the members are destroyed, so the list is freed while the streams still exist. The
// unique pointers also prevent a copy, which would free the list twice.
struct Drawing {
  std::unique_ptr<doc_fixtures::StreamFile> table, word;
  ODrawRecList list{};
  int32_t status = 0;
  // By default the drawing fills the whole file. A base and length pick out a drawing that sits
  // inside a larger table stream.
  explicit Drawing(const std::string& dir, const std::string& name = "drawing.bin", int64_t base = 0,
                   int64_t length = -1) {
    const Bytes bytes = ReadFile(dir + "/" + name);
    table = std::make_unique<doc_fixtures::StreamFile>(bytes);
    word = std::make_unique<doc_fixtures::StreamFile>(ReadFile(dir + "/word.bin"));
    // A negative length means everything from base to the end of the file: 1000 bytes with base
    // 200 gives 800.
    const uint32_t size = static_cast<uint32_t>(length < 0 ? static_cast<int64_t>(bytes.size()) - base : length);
    ODrawRec_Source source{table->handle(), base, size, nullptr, 0};
    // The result is stored for the test to assert on, since a fatal gtest check cannot be used in
    // a constructor.
    status = ODrawRec_ReadRecordList(&source, kODrawDoc, &list, 0);
  }
  ~Drawing() { ODrawRecList_FreeIfAny(&list); }
};

// Null, an empty path and a file that cannot be examined give -1, which is distinct from the 0 of
// an empty file.
int64_t FileSize(const char* path) {
  struct stat st {};
  return path && path[0] && stat(path, &st) == 0 ? st.st_size : -1;
}

// The child array can have unused slots, so its capacity is not the number of children. A null
// array counts as none whatever the capacity says.
int32_t UsedChildren(const DocShapeRecord& a) {
  int32_t n = 0;
  for (int32_t i = 0; i < a.childCapacity && a.children; ++i) n += a.children[i].present;
  return n;
}

// Finds the k-th child in use, counting from 0 and skipping empty slots. With slots used, empty,
// used, k = 1 gives the third slot. The count goes down only on used slots, because the && stops
// before k-- on the others.
const DocShapeOutput* Child(const DocShapeRecord& a, int k) {
  for (int32_t i = 0; i < a.childCapacity && a.children; ++i)
    if (a.children[i].present && k-- == 0) return &a.children[i];
  return nullptr;
}

// A shape's WordArt record, or an empty one for a shape without it.
const DocWordArtText& WordArt(const DocShapeRecord& r) {
  // Static, so the reference stays valid after the return; the two helpers below do the same.
  static const DocWordArtText kNone{};
  return r.style.wordArt ? *r.style.wordArt : kNone;
}

// A shape's freeform geometry, or an empty one for a shape without it.
const DocShapeGeometry& Geometry(const DocShapeRecord& r) {
  static const DocShapeGeometry kNone{};
  return r.geometry ? *r.geometry : kNone;
}

// A shape's picture record, or an empty one for a shape without it.
const DocShapePicture& Picture(const DocShapeRecord& r) {
  static const DocShapePicture kNone{};
  return r.picture ? *r.picture : kNone;
}

// The value of one expectation key; NAN when the record has no such value.
double Value(const DocShapeRecord& a, const std::string& key) {
  const DocShapeStyle& s = a.style;
  const DocShapeGeometry& g = Geometry(a);
  static const std::map<std::string, std::function<double(const DocShapeRecord&)>> kFields = {
      {"shapeType", [](const DocShapeRecord& r) { return r.shapeType; }},
      {"rotation", [](const DocShapeRecord& r) { return r.style.rotation; }},
      {"textLeft", [](const DocShapeRecord& r) { return r.style.textLeft; }},
      {"textTop", [](const DocShapeRecord& r) { return r.style.textTop; }},
      {"textRight", [](const DocShapeRecord& r) { return r.style.textRight; }},
      {"nextTextBox", [](const DocShapeRecord& r) { return r.style.nextTextBox; }},
      {"textFlow", [](const DocShapeRecord& r) { return r.style.textFlow; }},
      {"wordArtLength", [](const DocShapeRecord& r) { return WordArt(r).textLength; }},
      {"wordArt0", [](const DocShapeRecord& r) { return WordArt(r).text ? WordArt(r).text[0] : -1; }},
      {"wordArtSize", [](const DocShapeRecord& r) { return WordArt(r).size; }},
      {"fontNameLength", [](const DocShapeRecord& r) { return WordArt(r).fontNameLength; }},
      {"stretch", [](const DocShapeRecord& r) { return WordArt(r).stretch; }},
      {"bold", [](const DocShapeRecord& r) { return WordArt(r).bold; }},
      {"textOn", [](const DocShapeRecord& r) { return WordArt(r).textOn; }},
      {"italic", [](const DocShapeRecord& r) { return WordArt(r).italic; }},
      {"geoRight", [](const DocShapeRecord& r) { return r.style.geoRight; }},
      {"fillKind", [](const DocShapeRecord& r) { return r.style.fillKind; }},
      {"fillColor", [](const DocShapeRecord& r) { return r.style.fillColor; }},
      {"fillOpacity", [](const DocShapeRecord& r) { return r.style.fillOpacity; }},
      {"lineColor", [](const DocShapeRecord& r) { return r.style.lineColor; }},
      {"lineWidth", [](const DocShapeRecord& r) { return r.style.lineWidth; }},
      {"lineDashing", [](const DocShapeRecord& r) { return r.style.lineDashing; }},
      {"dashCount", [](const DocShapeRecord& r) { return r.style.dashCount; }},
      {"startArrow", [](const DocShapeRecord& r) { return r.style.startArrow; }},
      {"endArrow", [](const DocShapeRecord& r) { return r.style.endArrow; }},
      {"startArrowWidth", [](const DocShapeRecord& r) { return r.style.startArrowWidth; }},
      {"startArrowLength", [](const DocShapeRecord& r) { return r.style.startArrowLength; }},
      {"endArrowWidth", [](const DocShapeRecord& r) { return r.style.endArrowWidth; }},
      {"endArrowLength", [](const DocShapeRecord& r) { return r.style.endArrowLength; }},
      {"lineOn", [](const DocShapeRecord& r) { return r.style.lineOn; }},
      {"flipH", [](const DocShapeRecord& r) { return r.style.flipH; }},
      {"flipV", [](const DocShapeRecord& r) { return r.style.flipV; }},
      {"wrapLeft", [](const DocShapeRecord& r) { return r.wrapLeft; }},
      {"wrapTop", [](const DocShapeRecord& r) { return r.wrapTop; }},
      {"wrapRight", [](const DocShapeRecord& r) { return r.wrapRight; }},
      {"wrapBottom", [](const DocShapeRecord& r) { return r.wrapBottom; }},
      {"posH", [](const DocShapeRecord& r) { return r.horizontalPosition; }},
      {"posRelH", [](const DocShapeRecord& r) { return r.horizontalRelation; }},
      {"posV", [](const DocShapeRecord& r) { return r.verticalPosition; }},
      {"posRelV", [](const DocShapeRecord& r) { return r.verticalRelation; }},
      {"allowOverlap", [](const DocShapeRecord& r) { return r.allowOverlap; }},
      {"layoutInCell", [](const DocShapeRecord& r) { return r.layoutInCell; }},
      {"shapePath", [](const DocShapeRecord& r) { return Geometry(r).shapePath; }},
      {"vertexCount", [](const DocShapeRecord& r) { return Geometry(r).vertexCount; }},
      {"segmentCount", [](const DocShapeRecord& r) { return Geometry(r).segmentCount; }},
      {"geoLeft", [](const DocShapeRecord& r) { return Geometry(r).geoLeft; }},
      {"geoTop", [](const DocShapeRecord& r) { return Geometry(r).geoTop; }},
      {"geoBottom", [](const DocShapeRecord& r) { return Geometry(r).geoBottom; }},
      {"gGeoRight", [](const DocShapeRecord& r) { return Geometry(r).geoRight; }},
      {"gFillColor", [](const DocShapeRecord& r) { return static_cast<uint32_t>(Geometry(r).fillColor); }},
      {"gLineColor", [](const DocShapeRecord& r) { return Geometry(r).lineColor; }},
      {"gLineOn", [](const DocShapeRecord& r) { return Geometry(r).lineOn; }},
      {"gLineWidth", [](const DocShapeRecord& r) { return Geometry(r).lineWidth; }},
      {"blipCount", [](const DocShapeRecord& r) { return Picture(r).blips.count; }},
      {"blipType", [](const DocShapeRecord& r) { return Picture(r).blip ? Picture(r).blip->recType : -1; }},
      {"blipBytes", [](const DocShapeRecord& r) { return Picture(r).blip ? FileSize(Picture(r).blip->blip->file) : -1; }},
      {"cropTop", [](const DocShapeRecord& r) { return Picture(r).crop[0]; }},
      {"cropLeft", [](const DocShapeRecord& r) { return Picture(r).crop[1]; }},
      {"cropRight", [](const DocShapeRecord& r) { return Picture(r).crop[2]; }},
      {"cropBottom", [](const DocShapeRecord& r) { return Picture(r).crop[3]; }},
      {"grayscale", [](const DocShapeRecord& r) { return Picture(r).grayscale; }},
      {"bilevel", [](const DocShapeRecord& r) { return Picture(r).bilevel; }},
      {"hasGroups", [](const DocShapeRecord& r) { return r.hasGroups; }},
      {"childCount", [](const DocShapeRecord& r) { return UsedChildren(r); }},
  };
  const auto f = kFields.find(key);
  // Whole names have to be looked up before the indexed ones. Otherwise dashCount would be taken
  // for a dash index, and std::stoi would throw on "Count".
  if (f != kFields.end()) return f->second(a);
  // Indexed keys: adjustN, dashN, vNx/vNy, segNtype/segNcount, cN<field>.
  auto number = [&](size_t at) { return std::stoi(key.substr(at)); };
  // Adjust keys count from 1 and dash keys from 0: adjust1 is adjust[0], while dash0 is dashes[0].
  if (key.rfind("adjust", 0) == 0) return s.adjust[number(6) - 1];
  if (key.rfind("dash", 0) == 0) return s.dashes ? s.dashes[number(4)] : NAN;
  // The index is a single digit: v2y is the y of vertex 2. An index past the count gives NAN, so a
  // vertex lost in reading fails its row.
  if (key[0] == 'v' && std::isdigit(key[1])) {
    const int i = key[1] - '0';
    if (!g.vertices || i >= g.vertexCount) return NAN;
    return key[2] == 'x' ? g.vertices[i].x : g.vertices[i].y;
  }
  if (key.rfind("seg", 0) == 0) {
    const int i = key[3] - '0';
    // For seg1count the digit is at place 3 and the field name starts at place 4.
    if (!g.segments || i >= g.segmentCount) return NAN;
    return key.substr(4) == "type" ? g.segments[i].type : g.segments[i].count;
  }
  if (key[0] == 'c' && std::isdigit(key[1])) {
    // The digit counts children in use, as Child does, so the expectations do not depend on which
    // slots the reader filled.
    const DocShapeOutput* c = Child(a, key[1] - '0');
    if (!c) return NAN;
    const std::string field = key.substr(2);
    if (field == "type") return c->shapeType;
    if (field == "id") return c->shapeId;
    if (field == "left") return c->rect[0];
    if (field == "top") return c->rect[1];
    if (field == "right") return c->rect[2];
    if (field == "bottom") return c->rect[3];
    if (field == "lineColor") return c->style.lineColor;
    if (field == "fillColor") return c->style.fillColor;
    if (field == "endArrowWidth") return c->style.endArrowWidth;
    if (field == "endArrowLength") return c->style.endArrowLength;
    if (field == "format") return c->imageFormat;
    if (field == "crop") return c->cropped;
    if (field == "cropTop") return c->crop[0];
    // The picture id is used as a file path; the value is the size of that file, or -1 if there is
    // none.
    if (field == "bytes") return FileSize(c->pictureId);
  }
  // NAN is not near any number, so a misspelt key or a missing value fails the comparison and
  // cannot pass unnoticed.
  return NAN;
}

// Each row of shapes.tsv holds a shape id, a key and the wanted value. A failed ASSERT in here
// leaves this helper only; the calling test goes on.
void ExpectShapes(const std::string& dir, const std::vector<DocShapeRecord>& anchors, int atLeast = 100) {
  std::ifstream in(dir + "/shapes.tsv");
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    int32_t spid = 0;
    std::string key;
    double want = 0;
    s >> spid >> key >> want;
    const DocShapeRecord* a = nullptr;
    // The search does not stop at the first match, so with a repeated id the last anchor is the
    // one checked.
    for (const DocShapeRecord& r : anchors)
      if (r.spid == spid) a = &r;
    ASSERT_NE(a, nullptr) << spid;
    const double got = Value(*a, key);
    EXPECT_NEAR(got, want, 1e-4) << "shape " << spid << " " << key;
    ++checked;
  }
  // A missing or empty file yields no rows and no mismatches, so the number of rows checked is
  // what makes that case fail.
  EXPECT_GT(checked, atLeast);
}

// The fixture directory is obtained once for the suite and shared by its tests, which therefore
// must not change what is in it.
class ShapeRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new std::string(FixtureDir()); }
  static void TearDownTestSuite() { delete dir_; }
  static std::string* dir_;
};
std::string* ShapeRecords::dir_ = nullptr;

TEST_F(ShapeRecords, AnchorsEqualWhatTheScriptBuilt) {
  ASSERT_FALSE(dir_->empty());
  Drawing d(*dir_);
  ASSERT_EQ(d.status, 1);
  // The first record is the part common to all drawings, passed on as dgg, and the second is the
  // drawing with the shapes. The calls below depend on that order.
  ASSERT_EQ(d.list.count, 2);
  const ODrawRecord* dgg = &d.list.records[0];
  const ODrawRecord* dg = &d.list.records[1];
  DocReader reader;
  // The anchors arrive with their ids and positions; the draw call fills in the rest of each
  // record in place.
  std::vector<DocShapeRecord> indexed = ReadAnchors(*dir_ + "/anchors.tsv");
  ASSERT_EQ(DocShapes_DrawDrawings(d.word->handle(), dgg, dg, indexed.data(), static_cast<int32_t>(indexed.size()),
                                   &reader),
            1);
  ExpectShapes(*dir_, indexed);
  // The walk of one anchor at a time gives the same records.
  std::vector<DocShapeRecord> single = ReadAnchors(*dir_ + "/anchors.tsv");
  // The same reader is used again after the indexed pass, so nothing that pass left in it may
  // change the results.
  for (DocShapeRecord& a : single) ASSERT_EQ(DocShapes_DrawDrawing(d.word->handle(), dgg, dg, &a, &reader), 1);
  ExpectShapes(*dir_, single);
  for (size_t i = 0; i < single.size(); ++i) {
    // Compares the two ways directly, which also covers shapes that have no row for these values
    // in the file.
    EXPECT_EQ(single[i].hasGroups, indexed[i].hasGroups) << single[i].spid;
    EXPECT_EQ(UsedChildren(single[i]), UsedChildren(indexed[i]));
  }
  // Each record owns what was allocated for it, and the two sets share nothing, so both have to be
  // freed.
  for (DocShapeRecord& a : indexed) DocShapes_FreeAnchor(&a);
  for (DocShapeRecord& a : single) DocShapes_FreeAnchor(&a);
}

// LibreOffice's DOC of pictures and shapes anchored to the page, margin,
// paragraph and character, groups and freeforms, against the script's own
// walk of the same records.
TEST(ShapeRecordsLibreOffice, AnchorsEqualAnIndependentWalk) {
  // The shell's command -v gives a non-zero status when the program is not found, and the test is
  // then skipped instead of failing.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string dir = officeart_fixtures::LibreOfficeDir();
  ASSERT_FALSE(dir.empty());
  std::ifstream region(dir + "/region.tsv");
  int64_t fc = 0, lcb = 0;
  region >> fc >> lcb;
  // A region file that is missing or unreadable leaves the length at 0, so this catches it before
  // the table is read.
  ASSERT_GT(lcb, 0);
  // The drawing is a part of the table stream here, so its offset and length are passed in place
  // of the defaults.
  Drawing d(dir, "table.bin", fc, lcb);
  ASSERT_EQ(d.status, 1);
  // A real document may hold further records after the two that are used, hence at least 2 and not
  // exactly 2.
  ASSERT_GE(d.list.count, 2);
  std::vector<DocShapeRecord> anchors = ReadAnchors(dir + "/anchors.tsv");
  ASSERT_GE(anchors.size(), 10u);
  DocReader reader;
  ASSERT_EQ(DocShapes_DrawDrawings(d.word->handle(), &d.list.records[0], &d.list.records[1], anchors.data(),
                                   static_cast<int32_t>(anchors.size()), &reader),
            1);
  ExpectShapes(dir, anchors, 120);
  int pictures = 0;
  for (DocShapeRecord& a : anchors) {
    if (a.shapeType == kDocPictureFrame) {
      ++pictures;
      ASSERT_NE(a.picture, nullptr);
      ASSERT_NE(a.picture->blip, nullptr);
      // It is not enough that the record names a picture: its bytes must have been written out to
      // a file.
      EXPECT_GT(FileSize(a.picture->blip->blip->file), 0);
    }
    DocShapes_FreeAnchor(&a);
  }
  // Without this count, a document whose pictures were all missed would pass the loop above.
  EXPECT_GE(pictures, 8);
}

// Records built here: the cases that need a drawing of their own.
ODrawRecord Container(uint16_t type, std::vector<ODrawRecord>* children) {
  // The record borrows the vector's storage. The vector must stay alive and must not grow
  // afterwards, and so has to be complete before it is wrapped. A copy of the record points at the
  // same children.
  ODrawRecord r{};
  r.recType = type;
  r.container.children = children->data();
  r.container.childCount = static_cast<int32_t>(children->size());
  return r;
}

ODrawRecord Fsp(uint32_t spid, int32_t type) {
  ODrawRecord r{};
  // Gives a shape its id and type. Anchors are matched to shapes by this id, and type 0 is what
  // the tests use for freeforms and for groups' own shapes.
  r.recType = kODrawFsp;
  r.fsp.spid = spid;
  r.fsp.shapeType = type;
  return r;
}

ODrawRecord ClientAnchor() {
  ODrawRecord r{};
  r.recType = kODrawClientAnchor;
  return r;
}

TEST_F(ShapeRecords, ManyAnchorsSharingOneShapeStayWithinTheBudget) {
  // A freeform whose vertex array the FOPT holds once; every anchor copies it.
  std::vector<uint8_t> complex(6 + 4 * 4000);
  // A six-byte header of three little-endian 16-bit numbers: the count twice, 0x0FA0 = 4000, and
  // then 0xFFF0, which stands for points of four bytes, two 16-bit coordinates each. The points
  // themselves stay zero.
  complex[0] = complex[2] = 0xA0;
  complex[1] = complex[3] = 0x0F;  // 4000 points
  complex[4] = 0xF0;
  complex[5] = 0xFF;
  // Property 325 is the vertex array. The 1 marks a value held in the complex data that follows,
  // so the data's size must match the count in its header.
  ODrawPropEntry entry{325, 0, 1, 0, complex.data(), static_cast<int32_t>(complex.size())};
  ODrawRecord fopt{};
  fopt.recType = kODrawFopt;
  fopt.fopt.entries = &entry;
  fopt.fopt.entryCount = 1;
  std::vector<ODrawRecord> shape = {Fsp(7, 0), ClientAnchor(), fopt};
  std::vector<ODrawRecord> top = {Container(kODrawSpContainer, &shape)};
  ODrawRecord dg = Container(kODrawDgContainer, &top);
  // Copied in full, this would be 10000 * 4000 = 40 million vertices from 16 KB of data.
  std::vector<DocShapeRecord> anchors(10000);
  for (DocShapeRecord& a : anchors) a.spid = 7;
  // Running out of budget is not an error: the call still returns 1, and the anchors past the
  // limit go without an array.
  ASSERT_EQ(DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &dg, anchors.data(), 10000, nullptr), 1);
  uint64_t bytes = 0;
  for (DocShapeRecord& a : anchors) {
    // The geometry record itself is there for each anchor, also where the budget left no room for
    // its vertices.
    ASSERT_NE(a.geometry, nullptr);
    if (a.geometry->vertices) {
      EXPECT_EQ(a.geometry->vertexCount, 4000);
    }
    // The count is added whether or not there is an array, so a count left standing without its
    // vertices would push the total over the limit.
    bytes += a.geometry->vertexCount * sizeof(DocVertex);
    DocShapes_FreeAnchor(&a);
  }
  EXPECT_EQ(anchors[0].geometry, nullptr);  // freed
  EXPECT_LE(bytes, kDocShapeArrayBudget);
  // The lower bound shows that the arrays really are copied until the budget is nearly used, and
  // not refused from the start.
  EXPECT_GT(bytes, kDocShapeArrayBudget / 2);
}

TEST_F(ShapeRecords, EveryTopLevelGroupOfADrawingIsFoundThroughTheIndex) {
  // Two groups at the drawing's top level around a shape of its own (6),
  // the second holding group 7 of children 8 and 9; anchor 99 is nowhere.
  ODrawRecord fspgr{}, childAnchors[2]{}, fdg{};
  // This record marks the group's own shape and gives the coordinate space, 0 to 100, in which its
  // children are placed.
  fspgr.recType = kODrawFspgr;
  fspgr.fspgr = ODrawRect{0, 0, 100, 100};
  for (int k = 0; k < 2; ++k) {
    // The two children split the group's space into a left half, 0 to 50, and a right half, 50 to
    // 100.
    childAnchors[k].recType = kODrawChildAnchor;
    childAnchors[k].childAnchor = ODrawRect{k * 50, 0, k * 50 + 50, 100};
  }
  fdg.recType = kODrawFdg;
  fdg.fdg.csp = 9;
  fdg.fdg.spidCur = 10;
  // The vectors are built from the inside out, because a container keeps a pointer to its children
  // and these must already be in their final place.
  std::vector<ODrawRecord> patriarchShape = {Fsp(1, 0)}, five = {Fsp(5, 3), ClientAnchor()}, six = {Fsp(6, 1)},
                           secondShape = {Fsp(2, 0)}, own = {Fsp(7, 0), fspgr, ClientAnchor()},
                           eight = {Fsp(8, 3), childAnchors[0]}, nine = {Fsp(9, 1), childAnchors[1]};
  std::vector<ODrawRecord> group = {Container(kODrawSpContainer, &own), Container(kODrawSpContainer, &eight),
                                    Container(kODrawSpContainer, &nine)};
  std::vector<ODrawRecord> first = {Container(kODrawSpContainer, &patriarchShape), Container(kODrawSpContainer, &five)};
  std::vector<ODrawRecord> second = {Container(kODrawSpContainer, &secondShape), Container(kODrawSpgrContainer, &group)};
  // Shape 6 stands between the two groups, so a search that stops after the first group would miss
  // both it and group 7.
  std::vector<ODrawRecord> records = {fdg, Container(kODrawSpgrContainer, &first), Container(kODrawSpContainer, &six),
                                      Container(kODrawSpgrContainer, &second)};
  ODrawRecord dg = Container(kODrawDgContainer, &records);
  const int32_t spids[] = {5, 6, 7, 99};
  DocShapeRecord walked[4]{}, indexed[4]{};
  for (int k = 0; k < 4; ++k) {
    walked[k].spid = indexed[k].spid = spids[k];
    // A box of 1440 by 1440 gives the group's children a real size to be scaled to; left at zero,
    // it would have none.
    walked[k].ownRect[2] = walked[k].ownRect[3] = indexed[k].ownRect[2] = indexed[k].ownRect[3] = 1440;
    ASSERT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &dg, &walked[k], nullptr), 1);
  }
  ASSERT_EQ(DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &dg, indexed, 4, nullptr), 1);
  // Group 7 has type 0, just like the id that is nowhere, so its two children are what tells the
  // cases apart. The missing id still returns 1.
  const int32_t types[] = {3, 1, 0, 0}, children[] = {0, 0, 2, 0};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(spids[k]);
    EXPECT_EQ(walked[k].shapeType, types[k]);
    EXPECT_EQ(UsedChildren(walked[k]), children[k]);
    EXPECT_EQ(indexed[k].shapeType, walked[k].shapeType);
    EXPECT_EQ(indexed[k].hasGroups, walked[k].hasGroups);
    EXPECT_EQ(UsedChildren(indexed[k]), children[k]);
    for (int c = 0; c < children[k]; ++c) {
      EXPECT_EQ(Child(indexed[k], c)->shapeId, Child(walked[k], c)->shapeId);
      EXPECT_EQ(Child(indexed[k], c)->shapeType, Child(walked[k], c)->shapeType);
      // The left edge differs between the two children, so it also shows a swapped order.
      EXPECT_EQ(Child(indexed[k], c)->rect[0], Child(walked[k], c)->rect[0]);
    }
    DocShapes_FreeAnchor(&walked[k]);
    DocShapes_FreeAnchor(&indexed[k]);
  }
  // Read after the anchor was freed: freeing releases the arrays and leaves this flag as it was.
  EXPECT_EQ(walked[2].hasGroups, 1);
}

TEST_F(ShapeRecords, GroupsNestedDeeperThanTheBoundEndThere) {
  // 200 groups, each holding the next; every group's own shape has the anchor's id.
  constexpr int kDepth = 200;
  // Both outer vectors get their full size at once. Growing them later could move the inner
  // vectors while containers already point into them.
  std::vector<std::vector<ODrawRecord>> own(kDepth), children(kDepth);
  std::vector<ODrawRecord> groups(kDepth);
  // Runs from the innermost group outwards, since groups[i] takes a copy of groups[i + 1], which
  // has to be finished by then.
  for (int i = kDepth - 1; i >= 0; --i) {
    ODrawRecord fspgr{};
    fspgr.recType = kODrawFspgr;
    fspgr.fspgr = ODrawRect{0, 0, 100, 100};
    // The shared id makes each level a match for the anchor, so the search has a reason to look at
    // all 200.
    own[i] = {Fsp(5, 0), fspgr, ClientAnchor()};
    ODrawRecord ownShape = Container(kODrawSpContainer, &own[i]);
    children[i] = {ownShape};
    if (i + 1 < kDepth) children[i].push_back(groups[i + 1]);
    groups[i] = Container(kODrawSpgrContainer, &children[i]);
  }
  // Under the drawing's patriarch, as every drawing has it.
  std::vector<ODrawRecord> patriarchShape = {Fsp(1, 0)};
  std::vector<ODrawRecord> patriarch = {Container(kODrawSpContainer, &patriarchShape), groups[0]};
  std::vector<ODrawRecord> top = {Container(kODrawSpgrContainer, &patriarch)};
  ODrawRecord dg = Container(kODrawDgContainer, &top);
  DocShapeRecord a{};
  a.spid = 5;
  a.ownRect[2] = a.ownRect[3] = 1440;
  // Going past the nesting bound does not count as a failure: the walk returns 1 and keeps the
  // group it had found.
  EXPECT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &dg, &a, nullptr), 1);
  EXPECT_EQ(a.hasGroups, 1);
  DocShapes_FreeAnchor(&a);
  DocShapeRecord indexed{};
  // No box is set this time, so the indexed way also has to cope with a group anchor of zero size.
  indexed.spid = 5;
  EXPECT_EQ(DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &dg, &indexed, 1, nullptr), 1);
  EXPECT_EQ(indexed.hasGroups, 1);
  DocShapes_FreeAnchor(&indexed);
}

TEST_F(ShapeRecords, OnlyAShapeWithWordArtPropertiesCarriesAWordArtRecord) {
  // Two-byte characters, low byte first. The sizes in the properties are in bytes, so 4 and 8 come
  // out below as lengths of 2 and 4.
  std::vector<uint8_t> text = {'H', 0, 'i', 0}, face = {'S', 0, 'a', 0, 'n', 0, 's', 0};
  // The font size is 16.16 fixed point, so 36 << 16 reads as 36. In the flag word the upper half
  // says which flags are set on purpose and the lower half gives their values; 0x0420 in both
  // turns on two flags, and the rest stay off.
  ODrawPropEntry wordArt[] = {{192, 0, 1, 0, text.data(), 4},
                              {195, 0, 0, 36u << 16, nullptr, 0},
                              {197, 0, 1, 0, face.data(), 8},
                              {255, 0, 0, 0x04200420u, nullptr, 0},  // stretched, bold
                              {385, 0, 0, 0x0000FFu, nullptr, 0}};
  // The plain shape's geometry-text word sets no flag: no record for it.
  ODrawPropEntry plain[] = {{385, 0, 0, 0x00FF00u, nullptr, 0}, {255, 0, 0, 0x003F0000u, nullptr, 0}};
  ODrawRecord fopts[2]{};
  fopts[0].recType = fopts[1].recType = kODrawFopt;
  fopts[0].fopt.entries = wordArt;
  fopts[0].fopt.entryCount = 5;
  fopts[1].fopt.entries = plain;
  fopts[1].fopt.entryCount = 2;
  std::vector<ODrawRecord> shapes[2] = {{Fsp(9, 136), ClientAnchor(), fopts[0]}, {Fsp(10, 1), ClientAnchor(), fopts[1]}};
  std::vector<ODrawRecord> top = {Container(kODrawSpContainer, &shapes[0]), Container(kODrawSpContainer, &shapes[1])};
  ODrawRecord dg = Container(kODrawDgContainer, &top);
  // Both ways of reading must give the same result, so each round starts from zeroed records.
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "walked");
    DocShapeRecord a[2]{};
    a[0].spid = 9;
    a[1].spid = 10;
    if (indexed) {
      ASSERT_EQ(DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &dg, a, 2, nullptr), 1);
    } else {
      for (DocShapeRecord& r : a) ASSERT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &dg, &r, nullptr), 1);
    }
    EXPECT_EQ(a[0].shapeType, 136);
    ASSERT_NE(a[0].style.wordArt, nullptr);
    const DocWordArtText& w = *a[0].style.wordArt;
    ASSERT_EQ(w.textLength, 2);
    EXPECT_EQ(w.text[0], 'H');
    EXPECT_EQ(w.text[1], 'i');
    EXPECT_EQ(w.size, 36);
    EXPECT_EQ(w.fontNameLength, 4);
    EXPECT_EQ(w.fontName[3], 's');
    EXPECT_EQ(w.stretch, 1);
    EXPECT_EQ(w.bold, 1);
    // The sum is 0 only if all three flags are off.
    EXPECT_EQ(w.textOn + w.italic + w.underline, 0);
    EXPECT_EQ(a[0].style.fillColor, 0x0000FF);
    EXPECT_EQ(a[1].shapeType, 1);
    EXPECT_EQ(a[1].style.wordArt, nullptr);
    EXPECT_EQ(a[1].style.fillColor, 0x00FF00);
    for (DocShapeRecord& r : a) {
      DocShapes_FreeAnchor(&r);
      // Freeing also clears the pointer, so a record can be freed again without harm.
      EXPECT_EQ(r.style.wordArt, nullptr);
    }
  }
}

// Shapes 9 (of kind) and 10 (a rectangle) of their own, and a group 20 of
// 21 (of kind) and 22 (a rectangle), read for anchors 9, 10 and 20.
struct KindAndRectangles {
  // The vectors are members because the containers point into them: they have to live as long as
  // the drawing is read.
  ODrawRecord fspgr{}, childAnchors[2]{}, fdg{};
  std::vector<ODrawRecord> shape, rectangle, own, childShape, childRectangle, group, patriarchShape, patriarch, records;
  ODrawRecord dg{};
  DocShapeRecord a[3]{};
  // The shape and its twin in the group take separate properties, so a test can tell which of the
  // two a value came from. Both rectangles share the plain set.
  KindAndRectangles(int32_t kind, const ODrawRecord& fopt, const ODrawRecord& childFopt, const ODrawRecord& plain) {
    fspgr.recType = kODrawFspgr;
    fspgr.fspgr = ODrawRect{0, 0, 100, 100};
    for (int k = 0; k < 2; ++k) {
      childAnchors[k].recType = kODrawChildAnchor;
      childAnchors[k].childAnchor = ODrawRect{k * 50, 0, k * 50 + 50, 100};
    }
    shape = {Fsp(9, kind), ClientAnchor(), fopt};
    rectangle = {Fsp(10, 1), ClientAnchor(), plain};
    own = {Fsp(20, 0), fspgr, ClientAnchor()};
    childShape = {Fsp(21, kind), childAnchors[0], childFopt};
    childRectangle = {Fsp(22, 1), childAnchors[1], plain};
    // Each vector is filled before it is wrapped, from the innermost outwards, and is not touched
    // again.
    group = {Container(kODrawSpContainer, &own), Container(kODrawSpContainer, &childShape),
             Container(kODrawSpContainer, &childRectangle)};
    patriarchShape = {Fsp(1, 0)};
    patriarch = {Container(kODrawSpContainer, &patriarchShape), Container(kODrawSpContainer, &shape),
                 Container(kODrawSpContainer, &rectangle), Container(kODrawSpgrContainer, &group)};
    fdg.recType = kODrawFdg;
    fdg.fdg.csp = 8;
    fdg.fdg.spidCur = 30;
    records = {fdg, Container(kODrawSpgrContainer, &patriarch)};
    dg = Container(kODrawDgContainer, &records);
  }
  // A copy would hold containers that still point into the first object's vectors, and both would
  // free the same anchors.
  KindAndRectangles(const KindAndRectangles&) = delete;
  ~KindAndRectangles() { Free(); }
  // 1 when every anchor was read.
  int32_t Read(bool indexed) {
    // Drops the results of an earlier read, so the same drawing can be read one way and then the
    // other. On the first call the records are still zeroed and there is nothing to release.
    Free();
    const int32_t spids[3] = {9, 10, 20};
    for (int k = 0; k < 3; ++k) {
      a[k] = DocShapeRecord{};
      a[k].spid = spids[k];
      // The box matters for anchor 20, whose children are placed in it; the other two get the same
      // one.
      a[k].ownRect[2] = a[k].ownRect[3] = 1440;
    }
    if (indexed) return DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &dg, a, 3, nullptr);
    for (DocShapeRecord& r : a)
      if (const int32_t status = DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &dg, &r, nullptr); status != 1)
        return status;
    return 1;
  }
  void Free() {
    // This can run twice on the same records, once from the test and once from the destructor, so
    // it relies on freeing being repeatable.
    for (DocShapeRecord& r : a) DocShapes_FreeAnchor(&r);
  }
  // The group's two children (21, 22); false unless both were read.
  bool Children(const DocShapeOutput* out[2]) const {
    // Both places are set before the check, and may be null when the result is false. The order is
    // that of the group: 21, then 22.
    out[0] = Child(a[2], 0);
    out[1] = Child(a[2], 1);
    return UsedChildren(a[2]) == 2 && out[0] && out[1];
  }
};

// The record keeps the caller's pointer and does not copy the entries, so the array must outlive
// each read of the drawing.
ODrawRecord FoptOf(ODrawPropEntry* entries, int32_t count) {
  ODrawRecord r{};
  r.recType = kODrawFopt;
  r.fopt.entries = entries;
  r.fopt.entryCount = count;
  return r;
}

TEST_F(ShapeRecords, OnlyFreeformsCarryAGeometryRecord) {
  // Three points (100, 0), (200, 50), (0, 80) as the FOPT's complex vertex array.
  std::vector<uint8_t> points = {3, 0, 3, 0, 0xF0, 0xFF, 100, 0, 0, 0, 200, 0, 50, 0, 0, 0, 80, 0};
  // The array is 18 bytes: the six of the header and three points of four bytes each.
  ODrawPropEntry vertices[] = {{325, 0, 1, 0, points.data(), static_cast<int32_t>(points.size())},
                               {385, 0, 0, 0x00FF00u, nullptr, 0}};
  ODrawPropEntry plain[] = {{385, 0, 0, 0x0000FFu, nullptr, 0}};
  // Type 0 makes shapes 9 and 21 freeforms, both with the same vertices, while the rectangles
  // carry a fill colour and nothing else.
  KindAndRectangles d(0, FoptOf(vertices, 2), FoptOf(vertices, 2), FoptOf(plain, 1));
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "walked");
    ASSERT_EQ(d.Read(indexed), 1);
    const DocShapeRecord* a = d.a;
    EXPECT_EQ(a[0].shapeType, 0);
    ASSERT_NE(a[0].geometry, nullptr);
    ASSERT_EQ(a[0].geometry->vertexCount, 3);
    ASSERT_NE(a[0].geometry->vertices, nullptr);
    EXPECT_EQ(a[0].geometry->vertices[1].x, 200);
    EXPECT_EQ(a[0].geometry->vertices[2].y, 80);
    // The fill colour is copied into the geometry too, so the path can be drawn from that record
    // alone.
    EXPECT_EQ(a[0].geometry->fillColor, 0x00FF00);
    EXPECT_EQ(a[1].shapeType, 1);
    EXPECT_EQ(a[1].geometry, nullptr);
    EXPECT_EQ(a[1].style.fillColor, 0x0000FF);
    // The group's anchor has no geometry of its own, although its child does: the child's must not
    // end up on the anchor.
    EXPECT_EQ(a[2].geometry, nullptr);
    const DocShapeOutput* children[2];
    ASSERT_TRUE(d.Children(children));
    EXPECT_EQ(children[0]->shapeType, 0);
    ASSERT_NE(children[0]->geometry, nullptr);
    EXPECT_EQ(children[0]->geometry->vertexCount, 3);
    EXPECT_EQ(children[0]->geometry->fillColor, 0x00FF00);
    EXPECT_EQ(children[1]->shapeId, 22);
    EXPECT_EQ(children[1]->geometry, nullptr);
    // The rectangle comes right after the freeform, so this also shows that nothing of the
    // freeform was carried over to it.
    EXPECT_EQ(children[1]->style.fillColor, 0x0000FF);
    d.Free();
    for (const DocShapeRecord& r : d.a) EXPECT_EQ(r.geometry, nullptr);
  }
}

TEST_F(ShapeRecords, OnlyPicturesCarryAPictureRecord) {
  // A quarter cropped off the top, then off the left; grayscale.
  ODrawPropEntry top[] = {{256, 0, 0, 0x4000u, nullptr, 0}, {319, 0, 0, 0x40004u, nullptr, 0}};
  // Crops are fractions in 16.16 fixed point: 0x4000 / 0x10000 = 0.25. Property 256 is the top and
  // 258 the left. In 0x40004 the upper half says that the flag counts and the lower half switches
  // it on.
  ODrawPropEntry left[] = {{258, 0, 0, 0x4000u, nullptr, 0}, {319, 0, 0, 0x40004u, nullptr, 0}};
  ODrawPropEntry plain[] = {{385, 0, 0, 0x0000FFu, nullptr, 0}};
  // The single shape is cropped at the top and the child at the left, so a crop given to the wrong
  // shape shows.
  KindAndRectangles d(kDocPictureFrame, FoptOf(top, 2), FoptOf(left, 2), FoptOf(plain, 1));
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "walked");
    ASSERT_EQ(d.Read(indexed), 1);
    const DocShapeRecord* a = d.a;
    ASSERT_NE(a[0].picture, nullptr);
    EXPECT_FLOAT_EQ(a[0].picture->crop[0], 0.25f);
    EXPECT_FLOAT_EQ(a[0].picture->crop[1], 0);
    EXPECT_EQ(a[0].picture->grayscale, 1);
    EXPECT_EQ(a[0].picture->bilevel, 0);
    // The second argument of the draw calls is null here, so the crop and colour settings must be
    // read without any picture data.
    EXPECT_EQ(a[0].picture->blips.count, 0);  // no picture store to read
    EXPECT_EQ(a[1].shapeType, 1);
    EXPECT_EQ(a[1].picture, nullptr);
    EXPECT_EQ(a[1].style.fillColor, 0x0000FF);
    // The group's picture went to its child.
    EXPECT_EQ(a[2].picture, nullptr);
    const DocShapeOutput* children[2];
    ASSERT_TRUE(d.Children(children));
    EXPECT_EQ(children[0]->shapeId, 21);
    EXPECT_EQ(children[0]->shapeType, kDocPictureFrame);
    // A child keeps its crop and colour settings in its own fields with a flag for the crop, where
    // an anchor has a separate picture record.
    EXPECT_EQ(children[0]->cropped, 1);
    EXPECT_FLOAT_EQ(children[0]->crop[1], 0.25f);
    EXPECT_FLOAT_EQ(children[0]->crop[0], 0);
    EXPECT_EQ(children[0]->grayscale, 1);
    EXPECT_EQ(children[1]->shapeId, 22);
    // The rectangle follows the picture in the group, so settings left over from the picture would
    // show up here.
    EXPECT_EQ(children[1]->cropped, 0);
    EXPECT_EQ(children[1]->grayscale, 0);
    d.Free();
    for (const DocShapeRecord& r : d.a) EXPECT_EQ(r.picture, nullptr);
  }
}

TEST_F(ShapeRecords, MissingShapesAndNullArguments) {
  std::vector<ODrawRecord> shape = {ClientAnchor()};  // no FSP
  std::vector<ODrawRecord> top = {Container(kODrawSpContainer, &shape)};
  ODrawRecord dg = Container(kODrawDgContainer, &top);
  DocShapeRecord a{};
  a.spid = 1;
  EXPECT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &dg, &a, nullptr), 1);
  EXPECT_EQ(a.shapeType, 0);
  // The default wrap distance is filled in even though no shape with this id was found.
  EXPECT_FLOAT_EQ(a.wrapLeft, 187.2f);
  EXPECT_EQ(a.children, nullptr);
  // A null anchor is an error in both calls, also when the count says there are three. A null
  // drawing, further down, simply holds no shapes and succeeds.
  EXPECT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &dg, nullptr, nullptr), VK_ERR_NULL_POINTER);
  EXPECT_EQ(DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &dg, nullptr, 3, nullptr), VK_ERR_NULL_POINTER);
  EXPECT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, nullptr, &a, nullptr), 1);
  // Containers claiming children they do not hold, a shape's and a group's.
  for (uint16_t type : {kODrawSpContainer, kODrawSpgrContainer}) {
    ODrawRecord claimed{};
    claimed.recType = type;
    // The count says 4 while the child pointer stays null, so the pointer has to be checked before
    // the count is used.
    claimed.container.childCount = 4;
    std::vector<ODrawRecord> records = {claimed};
    ODrawRecord drawing = Container(kODrawDgContainer, &records);
    DocShapeRecord b{};
    b.spid = 1;
    EXPECT_EQ(DocShapes_DrawDrawing(VK_INVALID_RHANDLE, nullptr, &drawing, &b, nullptr), 1) << type;
    // The container is treated as empty: the anchor keeps type 0 and the call still returns 1.
    EXPECT_EQ(b.shapeType, 0);
    EXPECT_EQ(DocShapes_DrawDrawings(VK_INVALID_RHANDLE, nullptr, &drawing, &b, 1, nullptr), 1) << type;
    DocShapes_FreeAnchor(&b);
  }
}

}  // namespace
