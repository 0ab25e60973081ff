// Drawings read from files that python3-ezdxf writes, judged against what
// ezdxf reads from the same files (scripts/fixtures/make_dxf_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <cmath>
#include <map>

#include <rapidjson/document.h>

#include "DxfTestSupport.h"
#include "VkFixtureCache.h"

using namespace vfdxf;
using dxftest::AllObjects;
using dxftest::Drawing;

namespace {

// Each version becomes part of a fixture's name, such as simple_AC1015.dxf, so the script has to
// write a file and a JSON for every one listed.
const char* kVersions[] = {"AC1009", "AC1015", "AC1018", "AC1021", "AC1024"};

// The fixtures, made once for every test program.
const std::string& FixtureDir() {
  // A function-local static is filled once, at the first call, and the result is kept even if it
  // is empty. Empty is the sign that NEED_FIXTURES looks for.
  static const std::string dir = [] {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    if (!python || !scripts) return std::string();
    const std::string script = std::string(scripts) + "/make_dxf_fixtures.py";
    // Trying the import first turns a missing ezdxf into a skip; without it, the same lack would
    // look like a script that broke.
    if (vk_fixture_cache::RunShell(std::string(python) + " -c 'import ezdxf' 2>/dev/null") != 0) return std::string();
    // Hashing the script ties the folder to its contents, so changing the script makes new
    // fixtures without deleting the old ones by hand.
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string d = vk_fixture_cache::KeyedFolder("dxf-fixtures", key);
    const bool made = vk_fixture_cache::MakeOnceByCommand(
        d, vk_fixture_cache::Hex(key), std::string(python) + " '" + script + "' '" + d + "' >/dev/null");
    return made ? d : std::string();
  }();
  return dir;
}

// This has to be a macro, because GTEST_SKIP returns from the function it stands in; within a
// helper it would leave the helper and the test would go on. It comes first in a test, before any
// path is built on the folder.
#define NEED_FIXTURES()                                                 \
  if (FixtureDir().empty()) GTEST_SKIP() << "python3-ezdxf not available"

// Parse copies the strings it keeps, so the temporary file contents may go at the end of the
// statement. Unreadable JSON gives a document that is neither object nor array, which several
// callers assert on before using it.
rapidjson::Document Json(const std::string& path) {
  rapidjson::Document doc;
  doc.Parse(vk_fixture_cache::FileBytes(path).c_str());
  return doc;
}

// The value has to be an array of at least three numbers; a 2D point must be written with its z.
VecPoint P(const rapidjson::Value& v) { return VecPoint{v[0].GetDouble(), v[1].GetDouble(), v[2].GetDouble(), 0}; }

double Dist(const VecPoint& a, const VecPoint& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// Clamping t to 0..1 measures to the nearer end when the foot of the perpendicular falls outside.
// For p = (0,0,5) and the segment (3,4,5)-(6,8,5), t is below 0 and the distance is that to
// (3,4,5), which is 5.
double SegmentDistance(const VecPoint& p, const VecPoint& a, const VecPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const VecPoint q = {a.x + t * dx, a.y + t * dy, a.z + t * dz, 0};
  return Dist(p, q);
}

// Starting from the first point lets a line of a single point give a real distance. An empty line
// gives INFINITY.
double ToPolyline(const VecPoint& p, const std::vector<VecPoint>& line) {
  double best = line.empty() ? INFINITY : Dist(p, line[0]);
  for (size_t i = 1; i < line.size(); i++) best = std::min(best, SegmentDistance(p, line[i - 1], line[i]));
  return best;
}

// The symmetric Hausdorff distance of two polylines.
double Hausdorff(const std::vector<VecPoint>& a, const std::vector<VecPoint>& b) {
  // One direction alone would call a short piece of the other line a perfect match. Distances run
  // from corner points to segments, so the two lines need not have the same points, only the same
  // course.
  double h = 0;
  for (const VecPoint& p : a) h = std::max(h, ToPolyline(p, b));
  for (const VecPoint& p : b) h = std::max(h, ToPolyline(p, a));
  return h;
}

// The cast comes first because tolower is undefined for the negative values a plain char may have.
std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// Entry i of names and entry i of descs belong to the same layer. Callers also use the result of
// Index as the drawing's own layer index, which holds as long as the loop passes over no layer.
struct DrawingLayers {
  std::vector<std::string> names;  // lower case, as the drawing has them
  std::vector<VecLayerDesc> descs;
  explicit DrawingLayers(VecDrawing* d) {
    for (int i = 0; i < V_VecGetLayerCount(d); i++) {
      VecLayer l;
      VecLayerDesc desc = {};
      desc.uStructSize = sizeof(desc);
      if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
      names.push_back(Lower(desc.name));
      // The descriptor is kept and not released here; the destructor releases it, so descs may be
      // read as long as this object lives.
      descs.push_back(desc);
    }
  }
  ~DrawingLayers() {
    for (auto& d : descs) V_VecFreeLayerA(&d);
  }
  // Case is ignored and the wanted name is cut to 63 characters, as the drawing's names are: a
  // name of 70 characters is found by its first 63. The answer is -1 when there is none.
  int Index(const std::string& name) const {
    const std::string want = Lower(name).substr(0, 63);
    for (size_t i = 0; i < names.size(); i++)
      if (names[i] == want) return (int)i;
    return -1;
  }
};

// Without an extrusion the entity lies in the XY plane. With one, x and y of the normal decide and
// the sign of z does not. Circles and arcs that pass are compared by centre and radius or end
// points, the others by their outlines.
bool IsUp(const rapidjson::Value& e) {
  if (!e.HasMember("extrusion")) return true;
  const VecPoint n = P(e["extrusion"]);
  return std::fabs(n.x) < 1e-9 && std::fabs(n.y) < 1e-9;
}

// How many objects the reader makes of an entity (kinds: 1 vertex, 2 line,
// 6 polygon, 0 any curve).
std::map<int, int> ObjectsOf(const rapidjson::Value& e) {
  const std::string t = e["type"].GetString();
  // A thickness draws the line out into a strip, whose four edges become four lines.
  if (t == "LINE") return {{2, e["thickness"].GetDouble() != 0 ? 4 : 1}};
  if (t == "POINT") return {{1, 1}};
  // A thick circle becomes its two rims and sixteen lines between them, 18 objects in all.
  if (t == "CIRCLE") return e["thickness"].GetDouble() != 0 ? std::map<int, int>{{0, 2}, {2, 16}} : std::map<int, int>{{0, 1}};
  if (t == "ARC" || t == "ELLIPSE") return {{0, 1}};
  if (t == "3DFACE" && e["invisible"].GetInt() != 0) {
    int n = 0;
    // Bit i set hides the edge from corner i, and each edge left gives one line: an invisible
    // value of 5 hides edges 0 and 2 and leaves 2 lines. A face with no hidden edge falls through
    // to the single polygon below.
    for (int i = 0; i < 4; i++) n += !(e["invisible"].GetInt() & (1 << i));
    return {{2, n}};
  }
  return {{6, 1}};
}

// These numbers have to agree with the keys of ObjectsOf. Circles, arcs and polydraws all fall
// under 0, because an ellipse or a tilted circle need not keep the kind of a flat one.
int KindClass(uint32_t kind) {
  switch (kind) {
    case VEC_KIND_VERTEX: return 1;
    case VEC_KIND_LINE: return 2;
    case VEC_KIND_POLYGON: return 6;
    default: return 0;
  }
}

// The RGB value (0x00BBGGRR) ezdxf gives a colour number; 0, 7 and 234 are ours.
bool IsOwnEntry(int i);

// Numbers outside 0..255 and our own entries are answered from our table, so a pen can be checked
// with any number. The rest is packed with red lowest: ezdxf's [255, 0, 0] becomes 0x0000FF.
uint32_t EzdxfColour(const rapidjson::Document& colours, int aci) {
  if (aci < 0 || aci > 255 || IsOwnEntry(aci)) return ColourOfIndex((int16_t)aci);
  const auto& c = colours[aci];
  return (uint32_t)c[0].GetInt() | ((uint32_t)c[1].GetInt() << 8) | ((uint32_t)c[2].GetInt() << 16);
}

// There is no SetUp here, so each test of this suite has to call NEED_FIXTURES itself.
class DxfEzdxf : public ::testing::TestWithParam<const char*> {};

// Entries where our table holds other values than ezdxf's (greys 8, 9 and
// 250-255, and the darkest shade of some hues), beside 0, 7 and 234.
const int kOwnEntries[] = {8,   9,   109, 119, 129, 139, 147, 149, 157, 159, 167, 169, 177, 179, 187,
                           189, 197, 199, 209, 219, 229, 239, 249, 250, 251, 252, 253, 254};

bool IsOwnEntry(int i) {
  for (int e : kOwnEntries)
    if (e == i) return true;
  return i == 0 || i == 7 || i == 234;
}

TEST(DxfEzdxfColours, TableAgreesWithEzdxf) {
  NEED_FIXTURES();
  const auto colours = Json(FixtureDir() + "/colours.json");
  ASSERT_TRUE(colours.IsArray());
  // Entry 0 is left out, since it stands for a colour by block and is one of ours.
  for (int i = 1; i < 256; i++) {
    if (IsOwnEntry(i)) continue;
    EXPECT_EQ(ColourOfIndex((int16_t)i), EzdxfColour(colours, i)) << i;
  }
  // The skipped entries would otherwise go unchecked, so three of them are pinned to values. With
  // red in the low byte, 0x172613 is red 0x13, green 0x26 and blue 0x17.
  EXPECT_EQ(ColourOfIndex(8), 0x7F7F7Fu);
  EXPECT_EQ(ColourOfIndex(109), 0x172613u);
  EXPECT_EQ(ColourOfIndex(250), 0x545454u);
}

TEST_P(DxfEzdxf, Header) {
  NEED_FIXTURES();
  const std::string stem = FixtureDir() + "/simple_" + GetParam();
  const auto json = Json(stem + ".json");
  const std::string bytes = vk_fixture_cache::FileBytes(stem + ".dxf");
  // The HEADER store lives for one read: read the section on its own.
  dxftest::MemoryFile file(bytes);
  DxfReader reader;
  // The order matters: the reader is initialised first, then given its header store, and its line
  // reader is opened last, on a file that has to outlive it.
  InitReader(&reader);
  reader.header = new DxfHeader();
  OpenLineReader(&reader.lineReader, file.handle);
  DxfGroup g;
  bool found = false;
  // The loop ends at the header, at EOF or when a group cannot be read. After a SECTION the
  // condition inside reads one group more, its name, so on success the reader stands just behind
  // "HEADER", where ReadHeaderSection takes over.
  while (!found && ReadGroup(&reader.lineReader, &g) == 1 && !(g.code == 0 && SameText(g.text, "EOF"))) {
    if (g.code == 0 && SameText(g.text, "SECTION") && ReadGroup(&reader.lineReader, &g) == 1 &&
        SameText(g.text, "HEADER"))
      found = true;
  }
  // Without a header section, ReadHeaderSection would start at the wrong place, so the test ends
  // here.
  ASSERT_TRUE(found);
  ASSERT_EQ(ReadHeaderSection(&reader), 1);
  DxfHeader& h = *reader.header;
  EXPECT_EQ(h.Var("$ACADVER").text, json["acadver"].GetString());
  const VecPoint mn = P(json["extmin"]), mx = P(json["extmax"]);
  EXPECT_DOUBLE_EQ(h.Var("$EXTMIN").p.x, mn.x);
  EXPECT_DOUBLE_EQ(h.Var("$EXTMIN").p.y, mn.y);
  EXPECT_DOUBLE_EQ(h.Var("$EXTMAX").p.x, mx.x);
  EXPECT_DOUBLE_EQ(h.Var("$EXTMAX").p.z, mx.z);
  EXPECT_EQ(h.Var("$INSUNITS").i16, json["insunits"].GetInt());
  EXPECT_EQ(h.Var("$TILEMODE").i16, json["tilemode"].GetInt());
  EXPECT_EQ(reader.extentsValid, 1);
  // The store was made by this test and is deleted by it. Clearing the pointer before
  // ReleaseReader keeps a deleted store from being reached through the reader.
  delete reader.header;
  reader.header = nullptr;
  ReleaseReader(&reader);
}

TEST_P(DxfEzdxf, LayersAndObjects) {
  NEED_FIXTURES();
  const std::string stem = FixtureDir() + "/simple_" + GetParam();
  const auto json = Json(stem + ".json");
  const auto colours = Json(FixtureDir() + "/colours.json");
  Drawing d;
  dxftest::Reader reader;
  // The test passes a reader of its own so that the version text can still be looked at after the
  // read.
  ASSERT_EQ(dxftest::ReadBytes(vk_fixture_cache::FileBytes(stem + ".dxf"), d.get(), &reader.r), 1);
  EXPECT_EQ(reader.r.versionText, json["acadver"].GetString());
  DrawingLayers layers(d.get());
  std::map<std::string, int> layerColour;
  for (const auto& l : json["layers"].GetArray()) {
    const int i = layers.Index(l["name"].GetString());
    ASSERT_GE(i, 0) << l["name"].GetString();
    // Index finds the layer without regard to case; this line then compares the spelling itself,
    // cut to the same 63 characters.
    EXPECT_EQ(layers.descs[(size_t)i].name, std::string(l["name"].GetString()).substr(0, 63));
    EXPECT_EQ(layers.descs[(size_t)i].visible != 0, l["on"].GetBool() && !l["frozen"].GetBool()) << layers.names[(size_t)i];
    EXPECT_EQ(layers.descs[(size_t)i].locked != 0, l["locked"].GetBool()) << layers.names[(size_t)i];
    // A frozen layer keeps its colour negated, which draws as entry 7.
    layerColour[layers.names[(size_t)i]] = l["frozen"].GetBool() ? 7 : std::abs(l["color"].GetInt());
  }
  // Linetype names are matched in lower case, as layer names are. The value is the number of
  // dashes that a pen of this type should have.
  std::map<std::string, int> dashes;
  for (auto it = json["linetypes"].MemberBegin(); it != json["linetypes"].MemberEnd(); ++it)
    dashes[Lower(it->name.GetString())] = it->value.GetInt();
  std::map<std::string, std::string> layerLinetype;
  for (const auto& l : json["layers"].GetArray())
    layerLinetype[Lower(l["name"].GetString()).substr(0, 63)] = Lower(l["linetype"].GetString());

  // Positions may differ by a millionth of this, 0.00041 units.
  const double size = 410;  // the drawing's extents, (-10,-10) to (400,300)
  // Per layer, the entities in order, each giving its objects in order.
  std::map<int, std::vector<const rapidjson::Value*>> entitiesOf;
  // The pointers lead into json, which therefore has to stay unchanged while they are used. An
  // entity on an unknown layer lands under -1, which the ASSERT in the loop below reports.
  for (const auto& e : json["entities"].GetArray()) entitiesOf[layers.Index(e["layer"].GetString())].push_back(&e);
  for (auto& [layerIndex, entities] : entitiesOf) {
    ASSERT_GE(layerIndex, 0);
    VecLayer l;
    ASSERT_EQ(V_VecGetLayerByIndex(d.get(), layerIndex, &l), 1);
    auto objects = dxftest::ObjectsOf(d.get(), &l);
    // The totals by class are compared before any single object, so a surplus or missing object is
    // named as such and not only through the mismatches it causes further on.
    std::map<int, int> want, got;
    for (const auto* e : entities)
      for (auto [k, n] : ObjectsOf(*e)) want[k] += n;
    for (const auto& o : objects) got[KindClass(o.kind)]++;
    EXPECT_EQ(got, want) << "layer " << layers.names[(size_t)layerIndex];
    size_t next = 0;
    for (const auto* ep : entities) {
      const auto& e = *ep;
      int n = 0;
      for (auto [k, c] : ObjectsOf(e)) n += c;
      // When the counts disagree, the objects may run out before the entities do. The difference
      // has been reported above, so the walk just ends.
      if (next >= objects.size()) break;
      const auto& o = objects[next];
      // The walk moves on by as many objects as the entity makes, and the first of them is the one
      // compared: a thick line takes 4 places, a thick circle 18.
      next += (size_t)n;
      const std::string t = e["type"].GetString();
      SCOPED_TRACE(t + " on " + layers.names[(size_t)layerIndex]);
      // Colour: the entity's own, its layer's, or by block (ACI 7 outside blocks).
      int aci = e["color"].GetInt();
      // 256 means the layer's colour. This step has to come before the test for 0, and it uses the
      // value noted above, where a frozen layer counts as 7.
      if (aci == 256) aci = layerColour[layers.names[(size_t)layerIndex]];
      if (aci == 0) aci = 7;
      // The pointer stays null for kinds not listed here, and the pen checks are then passed over.
      const VecPenDesc* pen = nullptr;
      if (o.kind == VEC_KIND_LINE) pen = &o.As<VecLineObject>().pen;
      if (o.kind == VEC_KIND_VERTEX) pen = &o.As<VecVertexObject>().pen;
      if (o.kind == VEC_KIND_CIRCLE) pen = &o.As<VecCircleObject>().pen;
      if (o.kind == VEC_KIND_ARC) pen = &o.As<VecArcObject>().pen;
      if (o.kind == VEC_KIND_POLYGON) pen = &o.As<VecPolygonObject>().pen;
      if (o.kind == VEC_KIND_POLYDRAW) pen = &o.As<VecPolyDrawObject>().pen;
      if (pen) {
        EXPECT_EQ(pen->u.log.colour, EzdxfColour(colours, aci));
        std::string lt = Lower(e["linetype"].GetString());
        // "bylayer" is replaced by the layer's linetype, looked up under the same shortened
        // lower-case name that the map was filled with.
        if (lt == "bylayer") lt = layerLinetype[layers.names[(size_t)layerIndex]];
        // A linetype without an entry counts as continuous, with no dashes. A pen takes at most
        // eight, so a pattern of ten is expected as 8.
        const int want = std::min(dashes.count(lt) ? dashes[lt] : 0, 8);
        // Only an extended pen holds dashes. A plain one counts as 0, so a solid line must not
        // have become an extended pen with dashes.
        EXPECT_EQ(pen->extended ? (int)pen->u.ext.dashCount : 0, want) << lt;
        if (!pen->extended) {
          EXPECT_EQ(pen->u.log.widthX, 1);  // line weights need the drawing-units option
        }
      }
      if (t == "LINE") {
        ASSERT_EQ(o.kind, (uint32_t)VEC_KIND_LINE);
        EXPECT_LE(Dist(o.As<VecLineObject>().p1, P(e["start"])), 1e-6 * size);
        EXPECT_LE(Dist(o.As<VecLineObject>().p2, P(e["end"])), 1e-6 * size);
      } else if (t == "POINT") {
        ASSERT_EQ(o.kind, (uint32_t)VEC_KIND_VERTEX);
        EXPECT_LE(Dist(o.As<VecVertexObject>().point, P(e["location"])), 1e-6 * size);
      } else if (t == "CIRCLE" && IsUp(e)) {
        ASSERT_EQ(o.kind, (uint32_t)VEC_KIND_CIRCLE);
        EXPECT_LE(Dist(o.As<VecCircleObject>().centre, P(e["center"])), 1e-6 * size);
        EXPECT_NEAR(o.As<VecCircleObject>().radius, e["radius"].GetDouble(), 1e-6 * size);
      } else if (t == "ARC" && IsUp(e)) {
        ASSERT_EQ(o.kind, (uint32_t)VEC_KIND_ARC);
        const auto& a = o.As<VecArcObject>();
        EXPECT_LE(Dist(a.centre, P(e["center"])), 1e-6 * size);
        // The ends are worked out from start and sweep in degrees: a start of 30 and a sweep of 60
        // put the end at 90. Comparing points and not angles makes 350 and -10 the same.
        const double s = a.start * M_PI / 180, f = (a.start + a.sweep) * M_PI / 180;
        const VecPoint start = {a.centre.x + a.radius * cos(s), a.centre.y + a.radius * sin(s), a.centre.z, 0};
        const VecPoint end = {a.centre.x + a.radius * cos(f), a.centre.y + a.radius * sin(f), a.centre.z, 0};
        EXPECT_LE(Dist(start, P(e["start_point"])), 1e-6 * size);
        EXPECT_LE(Dist(end, P(e["end_point"])), 1e-6 * size);
      } else if (t == "CIRCLE" || t == "ELLIPSE") {
        // Outlines: extruded circles and turned ellipses, within 0.2 % of
        // the entity's size of ezdxf's flattening.
        std::vector<VecPoint> theirs;
        for (const auto& p : e["path"].GetArray()) theirs.push_back(P(p));
        const double entitySize = t == "CIRCLE" ? 2 * e["radius"].GetDouble() : e["size"].GetDouble();
        // These curves can arrive as different kinds, so what is compared is the outline they draw
        // and not their fields.
        const auto ours = dxftest::Outline(d.get(), o);
        ASSERT_GT(ours.size(), 4u);
        EXPECT_LE(Hausdorff(ours, theirs), 0.002 * entitySize);
      } else if (t == "3DFACE" || t == "TRACE") {
        std::vector<VecPoint> v;
        for (const auto& p : e["vertices"].GetArray()) v.push_back(P(p));
        if (o.kind == VEC_KIND_POLYGON) {
          const auto& poly = o.As<VecPolygonObject>();
          ASSERT_EQ(poly.count, 4);
          // TRACE stores its corners crosswise, with the third opposite the second, while the
          // polygon goes round. Exchanging the last two brings ezdxf's corners into the polygon's
          // order.
          if (t == "TRACE") std::swap(v[2], v[3]);
          for (int i = 0; i < 4; i++) EXPECT_LE(Dist(poly.points[i], v[(size_t)i]), 1e-6 * size);
        } else {
          // The first visible edge.
          int first = 0;
          while (e["invisible"].GetInt() & (1 << first)) first++;
          EXPECT_LE(Dist(o.As<VecLineObject>().p1, v[(size_t)first]), 1e-6 * size);
          // The remainder closes the face: edge 3 runs from the fourth corner back to the first.
          EXPECT_LE(Dist(o.As<VecLineObject>().p2, v[(size_t)(first + 1) % 4]), 1e-6 * size);
        }
      } else if (t == "ARC") {
        // For an arc on a tilted plane the start point alone is compared; it also shows that the
        // outline begins at the right end.
        const auto ours = dxftest::Outline(d.get(), o);
        ASSERT_GT(ours.size(), 2u);
        EXPECT_LE(Dist(ours.front(), P(e["start_point"])), 1e-6 * size);
      }
    }
    dxftest::FreeObjects(objects);
  }
  // The block's entities in its group, with the colour marks of the block road.
  VecGroup part;
  ASSERT_EQ(V_VecGetGroupByNameA(d.get(), "PART", &part), 1);
  // Passing a group in place of a layer lists what is inside the block. The first line keeps the
  // colour of entry 0, the mark for by block, while outside blocks colour 0 was expected as 7.
  auto inBlock = dxftest::ObjectsOf(d.get(), nullptr, &part);
  ASSERT_EQ(inBlock.size(), 3u);
  EXPECT_EQ(inBlock[0].As<VecLineObject>().pen.u.log.colour, ColourOfIndex(0));
  dxftest::FreeObjects(inBlock);
}

// The same drawing with other line ends, comments and 1023-character values.
TEST_P(DxfEzdxf, LineEndsAndCommentsReadAlike) {
  NEED_FIXTURES();
  const std::string stem = FixtureDir() + "/simple_" + GetParam();
  // The plain file is read once, and the three variants are compared with that reading and not
  // with the JSON.
  Drawing base;
  ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(stem + ".dxf"), base.get()), 1);
  AllObjects want(base.get());
  for (const char* suffix : {"_lf", "_cr", "_crlf"}) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(stem + suffix + ".dxf"), d.get()), 1) << suffix;
    AllObjects got(d.get());
    // The sizes have to agree before the loop may use one index for both lists; the same holds for
    // the outlines below.
    ASSERT_EQ(got.objects.size(), want.objects.size()) << suffix;
    for (size_t i = 0; i < got.objects.size(); i++) {
      EXPECT_EQ(got.objects[i].kind, want.objects[i].kind);
      const auto a = dxftest::Outline(d.get(), got.objects[i]);
      const auto b = dxftest::Outline(base.get(), want.objects[i]);
      ASSERT_EQ(a.size(), b.size());
      // An exact 0 is right here: the numbers are spelled alike in all files, so reading them has
      // to give the same doubles.
      for (size_t j = 0; j < a.size(); j++) EXPECT_EQ(Dist(a[j], b[j]), 0.0);
    }
  }
}

// Every TEST_P above runs once for each version in kVersions.
INSTANTIATE_TEST_SUITE_P(Versions, DxfEzdxf, ::testing::ValuesIn(kVersions));

TEST(DxfEzdxfFiles, HandWrittenAc1006) {
  NEED_FIXTURES();
  Drawing d;
  ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(FixtureDir() + "/ac1006.dxf"), d.get()), 1);
  AllObjects all(d.get());
  // One line and one circle are expected and nothing else, so an object made by mistake from
  // another group would be noticed.
  ASSERT_EQ(all.objects.size(), 2u);
  EXPECT_EQ(all.Count(VEC_KIND_LINE), 1u);
  EXPECT_EQ(all.Count(VEC_KIND_CIRCLE), 1u);
  EXPECT_EQ(V_VecGetLayerCount(d.get()), 1);  // "PARTS" falls back to layer "0"
}

TEST(DxfEzdxfFiles, DrawingUnits) {
  NEED_FIXTURES();
  struct Case {
    const char* file;
    double factor;
  } cases[] = {{"units_mm", 1000}, {"units_um", 1}};
  // The file holds a line of 10 units. In millimetres its end has to come out at 10000 and in
  // micrometres at 10, so the drawing is in micrometres.
  for (const Case& c : cases) {
    Drawing d;
    dxftest::Reader reader;
    FilterLoadOptions options = {};
    FilterLoadRecord load = {};
    // This bit switches on the drawing-units option; without it the factors would not be applied.
    // Options and load record are held by pointer, so both have to live until the read is over.
    reinterpret_cast<uint8_t*>(&options)[15] |= 0x10;
    load.Options = &options;
    reader.r.loadRecord = &load;
    ASSERT_EQ(dxftest::ReadBytes(vk_fixture_cache::FileBytes(FixtureDir() + "/" + c.file + ".dxf"), d.get(),
                                 &reader.r), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.objects.size(), 1u);
    // The tolerance grows with the factor, which keeps it the same share of the length in both
    // cases.
    EXPECT_NEAR(all.objects[0].As<VecLineObject>().p2.x, 10 * c.factor, 1e-9 * c.factor) << c.file;
  }
}

}  // namespace

namespace {

// The largest distance from any point of one set of outlines to the other.
double SetHausdorff(const std::vector<std::vector<VecPoint>>& ours, const std::vector<VecPoint>& theirs) {
  // Our outlines stay separate, since joining them would add segments between pieces that are not
  // in the drawing. Each of our points has to lie near their path, and each of theirs near at
  // least one of our pieces.
  double h = 0;
  for (const auto& line : ours)
    for (const VecPoint& p : line) h = std::max(h, ToPolyline(p, theirs));
  for (const VecPoint& p : theirs) {
    double best = INFINITY;
    for (const auto& line : ours) best = std::min(best, ToPolyline(p, line));
    h = std::max(h, best);
  }
  return h;
}

// Needs at least one point, as the first one starts both corners of the box.
double Diagonal(const std::vector<VecPoint>& pts) {
  VecPoint lo = pts[0], hi = pts[0];
  for (const VecPoint& p : pts) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 0};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 0};
  }
  return Dist(lo, hi);
}

TEST(DxfEzdxfFiles, Polylines) {
  NEED_FIXTURES();
  const auto json = Json(FixtureDir() + "/polylines_AC1024.json");
  ASSERT_TRUE(json.IsArray());
  Drawing d;
  ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(FixtureDir() + "/polylines_AC1024.dxf"), d.get()), 1);
  DrawingLayers layers(d.get());
  for (const auto& e : json.GetArray()) {
    const std::string name = e["layer"].GetString();
    SCOPED_TRACE(name);
    const int index = layers.Index(name);
    ASSERT_GE(index, 0);
    VecLayer l;
    ASSERT_EQ(V_VecGetLayerByIndex(d.get(), index, &l), 1);
    auto objects = dxftest::ObjectsOf(d.get(), &l);
    std::map<uint32_t, int> kinds;
    for (const auto& o : objects) kinds[o.kind]++;
    if (e.HasMember("faces")) {
      if (e["mesh"].Size() == 2) {
        // A mesh of m by n points has one polygon between four neighbours: 5 by 4 points give 4 x
        // 3 = 12.
        const int m = e["mesh"][0].GetInt(), n = e["mesh"][1].GetInt();
        EXPECT_EQ(kinds[VEC_KIND_POLYGON], (m - 1) * (n - 1));
      } else {
        int quads = 0, edges = 0;
        // Each number is one more than the face's corner count. A 5 is a quad and adds one
        // polygon; a 4 is a triangle and adds its three edges as lines. The first choice picks the
        // counter, the second the amount.
        for (const auto& f : e["faces"].GetArray()) (f.GetInt() - 1 == 4 ? quads : edges) += f.GetInt() - 1 == 4 ? 1 : f.GetInt() - 1;
        EXPECT_EQ(kinds[VEC_KIND_POLYGON], quads);
        EXPECT_EQ(kinds[VEC_KIND_LINE], edges);
      }
    } else {
      std::vector<VecPoint> theirs;
      for (const auto& p : e["path"].GetArray()) theirs.push_back(P(p));
      const double size = Diagonal(theirs);
      std::vector<std::vector<VecPoint>> ours;
      bool wide = false;
      for (const auto& o : objects) {
        if (o.kind == VEC_KIND_POLYGON) {
          // A wide segment: its centre line runs along the path.
          wide = true;
          const auto& q = o.As<VecPolygonObject>();
          ASSERT_EQ(q.count, 4);
          // Corners 0 and 3 lie at one end of the wide segment and 1 and 2 at the other, so the
          // midpoints of these pairs are the ends of its centre line.
          const VecPoint a = {(q.points[0].x + q.points[3].x) / 2, (q.points[0].y + q.points[3].y) / 2, 0, 0};
          const VecPoint b = {(q.points[1].x + q.points[2].x) / 2, (q.points[1].y + q.points[2].y) / 2, 0, 0};
          ours.push_back({a, b});
        } else {
          ours.push_back(dxftest::Outline(d.get(), o));
        }
      }
      ASSERT_FALSE(ours.empty());
      // The tolerance is half a percent of the path's diagonal, which leaves room for arcs cut
      // into chords differently on the two sides.
      EXPECT_LE(SetHausdorff(ours, theirs), 0.005 * size) << (wide ? "wide" : "thin");
    }
    dxftest::FreeObjects(objects);
  }
}

}  // namespace

namespace {

// Clones replaced by the objects they stand for, level by level.
void ExplodeAll(VecDrawing* d) {
  // Exploding a clone can bring out clones nested in its group, and these are met in the next
  // round. The work ends with the first round that finds none; the limit of eight keeps a clone
  // that cannot be exploded from looping forever.
  for (int round = 0; round < 8; round++) {
    bool any = false;
    for (int i = 0; i < V_VecGetLayerCount(d); i++) {
      VecLayer l;
      if (V_VecGetLayerByIndex(d, i, &l) != 1) continue;
      // The list is taken before anything is exploded, so the loop runs over a fixed set of
      // handles while the layer itself changes.
      auto objects = dxftest::ObjectsOf(d, &l);
      for (auto& o : objects)
        if (o.kind == VEC_KIND_CLONE) {
          any = true;
          EXPECT_EQ(V_VecExplodeObject(d, &o.handle, 0), 1);
        }
      dxftest::FreeObjects(objects);
    }
    if (!any) return;
  }
}

TEST(DxfEzdxfFiles, InsertsPlaceTheirBlocksWhereEzdxfDoes) {
  NEED_FIXTURES();
  const auto json = Json(FixtureDir() + "/inserts_AC1024.json");
  ASSERT_TRUE(json.IsArray());
  Drawing d;
  ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(FixtureDir() + "/inserts_AC1024.dxf"), d.get()), 1);
  ExplodeAll(d.get());
  AllObjects all(d.get());
  std::vector<std::pair<VecPoint, VecPoint>> ours;
  for (const auto& o : all.objects)
    if (o.kind == VEC_KIND_LINE) ours.push_back({o.As<VecLineObject>().p1, o.As<VecLineObject>().p2});
  // With equal counts, a line too many is caught here; the loop below then looks for a counterpart
  // to each of ezdxf's lines.
  ASSERT_EQ(ours.size(), json.Size());
  const double tolerance = 1e-6 * 310;  // of the drawing's size
  for (const auto& line : json.GetArray()) {
    const VecPoint a = P(line[0]), b = P(line[1]);
    double best = INFINITY;
    // The larger of the two end distances counts, so one of our lines has to fit at both ends. The
    // direction matters as well: p is compared with the start and q with the end, so a line drawn
    // backwards does not match.
    for (const auto& [p, q] : ours) best = std::min(best, std::max(Dist(p, a), Dist(q, b)));
    EXPECT_LE(best, tolerance) << a.x << "," << a.y << " - " << b.x << "," << b.y;
  }
}

}  // namespace

// Declared by hand, with C linkage: the linker compares the name alone, so a change to the
// parameters at the definition has to be repeated here.
extern "C" int V_VecGetLayoutCountA(const char* fileName, int32_t* count);

namespace {

TEST(DxfEzdxfFiles, LayoutCount) {
  NEED_FIXTURES();
  const auto json = Json(FixtureDir() + "/layouts_AC1024.json");
  // Starting from -1 shows that the call wrote the count, as 0 is a valid answer.
  int32_t count = -1;
  ASSERT_EQ(V_VecGetLayoutCountA((FixtureDir() + "/layouts_AC1024.dxf").c_str(), &count), 1);
  EXPECT_EQ(count, (int32_t)json["names"].Size());
  EXPECT_EQ(count, 3);
  // The main read goes on after the pre-scan as if nothing was read.
  Drawing d;
  ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(FixtureDir() + "/layouts_AC1024.dxf"), d.get()), 1);
  AllObjects all(d.get());
  EXPECT_EQ(all.Count(VEC_KIND_LINE), 1u);  // the model space line
}

// The chosen layout's name reaches the host's holder, cut to its room.
TEST(DxfEzdxfFiles, LayoutNamesReachTheHostsHolder) {
  NEED_FIXTURES();
  const auto json = Json(FixtureDir() + "/layouts_AC1024.json");
  // Sets are compared because the JSON's order need not be that of the indices. Three different
  // names from three indices also prove that no index returned another's layout.
  std::set<std::string> expected, named;
  for (const auto& n : json["names"].GetArray()) expected.insert(n.GetString());
  const std::string bytes = vk_fixture_cache::FileBytes(FixtureDir() + "/layouts_AC1024.dxf");
  for (int32_t index = 0; index < 3; index++) {
    // The holder begins with the room for the text in bytes, and the characters follow directly.
    // It is passed as a bare address, so this layout has to be kept.
    struct {
      uint32_t room;
      char text[64];
    } holder = {sizeof(holder.text), {}};
    // Drawing, reader and load record are new for each index, so nothing of the layout read before
    // can carry over.
    Drawing d;
    dxftest::Reader reader;
    FilterLoadRecord load = {};
    load.DxfLayoutIndex = index;
    load.DxfLayoutName = &holder;
    reader.r.loadRecord = &load;
    ASSERT_EQ(dxftest::ReadBytes(bytes, d.get(), &reader.r), 1);
    named.insert(holder.text);
  }
  EXPECT_EQ(named, expected);
  // The room is given as 4 although the array has 8, so the bytes behind the room show whether the
  // limit is kept: three characters and the terminator fit, and the x at index 4 has to survive.
  struct {
    uint32_t room;
    char text[8];
  } small = {4, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}};
  Drawing d;
  dxftest::Reader reader;
  FilterLoadRecord load = {};
  load.DxfLayoutIndex = 1;
  load.DxfLayoutName = &small;
  reader.r.loadRecord = &load;
  ASSERT_EQ(dxftest::ReadBytes(bytes, d.get(), &reader.r), 1);
  EXPECT_EQ(std::strlen(small.text), 3u);
  EXPECT_EQ(small.text[4], 'x');  // nothing past the room
}

TEST(DxfEzdxfFiles, LayoutCountWithoutBlocks) {
  NEED_FIXTURES();
  int32_t count = -1;
  // A file without blocks is a success with a count of 0, while a file that cannot be opened gives
  // an error code in place of 1.
  EXPECT_EQ(V_VecGetLayoutCountA((FixtureDir() + "/ac1006.dxf").c_str(), &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(V_VecGetLayoutCountA((FixtureDir() + "/no such file.dxf").c_str(), &count), VK_ERR_FILE_OPEN);
}

}  // namespace

namespace {

// One line of an MTEXT as read: its pieces (one a format) left to right.
struct MTextLine {
  struct Piece {
    std::string text;
    VecFontDesc font;
    // The cap height is kept because MeasureTextWidth is given that and not the text height; x is
    // the left end of the piece.
    double cap, x;
  };
  std::vector<Piece> pieces;
  // The pieces are joined as they stand, with no blank put in, so they have to be sorted left to
  // right before this is called.
  std::string Text() const {
    std::string s;
    for (const Piece& p : pieces) s += p.text;
    return s;
  }
};

// Runs of blanks count as one separator and give no empty words. At the end of the text
// find_first_of returns npos, which min turns into the size so that the last word is taken whole.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = s.find_first_not_of(" \t\n", at)) != std::string::npos) {
    const size_t end = std::min(s.find_first_of(" \t\n", at), s.size());
    out.push_back(s.substr(at, end - at));
    at = end;
  }
  return out;
}

// MTEXT of one format and of runs in other faces, weights and heights,
// wrapped to the reference width ezdxf wrote: no line passes it, each line
// broken before its width took the next word, and every word of ezdxf's
// plain text is kept in order, each paragraph starting a line.
TEST(DxfEzdxfFiles, MTextWrapsToItsReferenceWidthByRuns) {
  NEED_FIXTURES();
  for (const char* name : {"single", "bold", "heights", "paragraphs"}) {
    SCOPED_TRACE(name);
    const std::string stem = FixtureDir() + "/mtext_" + name + "_AC1024";
    const rapidjson::Document j = Json(stem + ".json");
    ASSERT_TRUE(j.IsObject());
    const double width = j["width"].GetDouble();
    // The reader is kept for the whole round, because the measuring below uses it after the read
    // is done.
    dxftest::Reader reader;
    Drawing d;
    ASSERT_EQ(dxftest::ReadBytes(vk_fixture_cache::FileBytes(stem + ".dxf"), d.get(), &reader.r), 1);
    AllObjects all(d.get());
    ASSERT_GT(all.Count(VEC_KIND_TEXT), 0u);
    // Lines by base line, top to bottom; an object's text holds lines of its own too.
    std::map<double, MTextLine, std::greater<double>> byBase;
    for (const auto& o : all.objects) {
      const auto& t = o.As<VecTextObject>();
      const vfdxf::FaceShape shape = dxftest::ShapeOf(t.font);
      // Ascent is a share of the text height: with y = 100, height 10 and ascent 0.9 the base line
      // is at 91. Rounding to a millionth lets pieces of different faces and heights on one line
      // meet under the same key.
      const double base = std::round((t.base.y - shape.ascent * t.height) * 1e6) / 1e6;
      const double lineStep = shape.line * t.height;
      const std::string text = t.text;
      size_t from = 0, k = 0;
      // A text object may hold several lines. The k-th lies k line steps below the first, and the
      // loop also takes the part after the last newline.
      for (;; k++) {
        const size_t end = text.find('\n', from);
        const std::string part = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        byBase[std::round((base - k * lineStep) * 1e6) / 1e6].pieces.push_back({part, t.font, t.height * shape.cap, t.base.x});
        if (end == std::string::npos) break;
        from = end + 1;
      }
    }
    std::vector<MTextLine> lines;
    for (auto& [y, line] : byBase) {
      // Objects arrive in drawing order, so the pieces are put in order by x before their words
      // are read.
      std::sort(line.pieces.begin(), line.pieces.end(),
                [](const MTextLine::Piece& a, const MTextLine::Piece& b) { return a.x < b.x; });
      lines.push_back(line);
    }
    auto measure = [&](const std::string& s, const MTextLine::Piece& p) {
      // The piece's own font and cap height go into the measurement, so a bold or taller run is
      // measured as it is drawn.
      return vfdxf::MeasureTextWidth(&reader.r, s.c_str(), (int)s.size(), &p.font, p.cap);
    };
    auto lineWidth = [&](const MTextLine& l) {
      // The width runs from the first piece's left end to the farthest right end of any piece, so
      // gaps between pieces count too. It relies on the sorting done above.
      double right = 0;
      for (const MTextLine::Piece& p : l.pieces) right = std::max(right, p.x + measure(p.text, p));
      return right - l.pieces.front().x;
    };
    // The paragraphs' words, and where each paragraph's first line is.
    std::vector<std::vector<std::string>> paragraphs;
    const std::string plain = j["plain"].GetString();
    for (size_t at = 0;;) {
      const size_t end = plain.find('\n', at);
      paragraphs.push_back(Words(plain.substr(at, end == std::string::npos ? std::string::npos : end - at)));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    // Paragraph and word together mark the next word expected from ezdxf's text, and the lines are
    // walked top to bottom against it.
    size_t paragraph = 0, word = 0;
    std::vector<bool> opens(lines.size(), false);
    for (size_t i = 0; i < lines.size(); i++) {
      ASSERT_LT(paragraph, paragraphs.size()) << lines[i].Text();
      // A line that begins while word is 0 opens a paragraph. The width check needs this, as such
      // a line was broken by \P and not for lack of room.
      opens[i] = word == 0;
      for (const std::string& w : Words(lines[i].Text())) {
        // The bounds are asserted before the word is used as an index; a line running on into the
        // next paragraph fails here.
        ASSERT_LT(word, paragraphs[paragraph].size()) << lines[i].Text();
        EXPECT_EQ(w, paragraphs[paragraph][word]) << lines[i].Text();
        word++;
      }
      if (word == paragraphs[paragraph].size()) paragraph++, word = 0;
    }
    // The count is reached only when the last word of the last paragraph was seen, so text lost at
    // the end is caught too.
    EXPECT_EQ(paragraph, paragraphs.size());
    EXPECT_GT(lines.size(), paragraphs.size());  // wrapped, not only broken at \P
    for (size_t i = 0; i < lines.size(); i++) {
      const double w = lineWidth(lines[i]);
      EXPECT_GT(w, 0);
      // The small allowance covers the rounding of the sums and is no licence for a wider line.
      EXPECT_LE(w, width + 1e-9) << lines[i].Text();
      if (i + 1 < lines.size() && !opens[i + 1]) {
        // The next line's first word, after a blank, would have passed it.
        const MTextLine::Piece& next = lines[i + 1].pieces.front();
        const std::string first = " " + Words(next.text).front();
        // This is the other half of the rule: a break made too early also fails. With a width of
        // 100, a line of 90 may end only if the blank and the next word need more than 10,
        // measured in the next line's font.
        EXPECT_GT(w + measure(first, next), width) << lines[i].Text() << " |" << first;
      }
    }
  }
}

}  // namespace
