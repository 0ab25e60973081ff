// Splines, hatches, solids and attributes of files python3-ezdxf writes,
// judged against what ezdxf makes of them
// (scripts/fixtures/make_dxf_entity_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "DxfTestSupport.h"
#include "VkFixtureCache.h"

using namespace vfdxf;

namespace ezdxf_entities {

// The lambda runs once, at the first call, and its answer is kept for the rest of the program, a
// failure included. An empty string means that there are no fixtures: a variable is unset, ezdxf
// cannot be imported, or the script failed.
const std::string& EntityFixtureDir() {
  static const std::string dir = [] {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    if (!python || !scripts) return std::string();
    const std::string script = std::string(scripts) + "/make_dxf_entity_fixtures.py";
    if (vk_fixture_cache::RunShell(std::string(python) + " -c 'import ezdxf' 2>/dev/null") != 0) return std::string();
    // The folder's key is the hash of the script, so an edited script gets a new folder and old
    // fixtures are not mistaken for its output.
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string d = vk_fixture_cache::KeyedFolder("dxf-entity-fixtures", key);
    const bool made = vk_fixture_cache::MakeOnceByCommand(
        d, vk_fixture_cache::Hex(key), std::string(python) + " '" + script + "' '" + d + "' >/dev/null");
    return made ? d : std::string();
  }();
  return dir;
}

std::string LowerText(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// The objects of the named layer, freed when they go.
struct LayerObjects {
  std::vector<dxftest::Object> objects;
  // The name is compared without regard to case, and the answer is taken before the descriptor is
  // released. With no such layer the list stays empty, which the cases catch by their counts.
  LayerObjects(VecDrawing* d, const std::string& name) {
    for (int i = 0; i < V_VecGetLayerCount(d); i++) {
      VecLayer l;
      VecLayerDesc desc = {};
      desc.uStructSize = sizeof(desc);
      if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
      const bool match = LowerText(desc.name) == LowerText(name);
      V_VecFreeLayerA(&desc);
      if (match) objects = dxftest::ObjectsOf(d, &l);
    }
  }
  ~LayerObjects() { dxftest::FreeObjects(objects); }
};

// The foot of the perpendicular is clamped to the segment. From (13,4) to the segment
// (0,0)-(10,0), t is 1.3 and becomes 1, so the distance is hypot(3,4) = 5. A segment of no length
// keeps t = 0 and measures to its one point, without dividing by zero.
double SegDist(double px, double py, const VecPoint& a, const VecPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::min(1.0, std::max(0.0, t));
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// A line of fewer than two points has no segment and yields INFINITY, which would fail any
// tolerance; the spline case therefore checks the number of points first.
double ToLine(double x, double y, const std::vector<VecPoint>& line) {
  double best = INFINITY;
  for (size_t i = 1; i < line.size(); i++) best = std::min(best, SegDist(x, y, line[i - 1], line[i]));
  return best;
}

class DxfEzdxfEntities : public ::testing::TestWithParam<const char*> {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running. The member is checked before
  // Expected() uses it, because rapidjson's operator[] needs a name that exists.
  void SetUp() override {
    if (EntityFixtureDir().empty()) GTEST_SKIP() << "python3-ezdxf not available";
    json.Parse(vk_fixture_cache::FileBytes(EntityFixtureDir() + "/entities.json").c_str());
    ASSERT_TRUE(json.IsObject());
    ASSERT_TRUE(json.HasMember(GetParam()));
    ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(EntityFixtureDir() + "/" + GetParam()), drawing.get()), 1);
  }
  const rapidjson::Value& Expected() { return json[GetParam()]; }
  rapidjson::Document json;
  dxftest::Drawing drawing;
};

TEST_P(DxfEzdxfEntities, SplinesFollowEzdxfsCurves) {
  for (const auto& m : Expected()["splines"].GetObject()) {
    const std::string layer = m.name.GetString();
    std::vector<VecPoint> theirs;
    // The box starts inside out, so the first point sets all four sides. Its diagonal is the size
    // that the tolerance is taken from.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& p : m.value.GetArray()) {
      const double x = p[0].GetDouble(), y = p[1].GetDouble();
      theirs.push_back({x, y, 0, 0});
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    const double size = std::hypot(x1 - x0, y1 - y0);
    LayerObjects mine(drawing.get(), layer);
    ASSERT_EQ(mine.objects.size(), 1u) << layer;
    const std::vector<VecPoint> ours = dxftest::Outline(drawing.get(), mine.objects[0]);
    ASSERT_GE(ours.size(), 2u) << layer;
    double worst = 0;
    for (const VecPoint& p : ours) worst = std::max(worst, ToLine(p.x, p.y, theirs));
    // Both directions are needed: a curve of ours that stopped halfway would lie wholly on theirs,
    // and only their points would reveal the missing rest.
    for (const VecPoint& p : theirs) worst = std::max(worst, ToLine(p.x, p.y, ours));
    EXPECT_LE(worst, 0.005 * size) << layer;
  }
}

TEST_P(DxfEzdxfEntities, HatchBoundariesCoverEzdxfsOutlines) {
  for (const auto& m : Expected()["hatches"].GetObject()) {
    const std::string layer = m.name.GetString();
    // The four numbers are the lower left and then the upper right corner: x0, y0, x1, y1.
    const auto& box = m.value.GetArray();
    LayerObjects mine(drawing.get(), layer);
    ASSERT_EQ(mine.objects.size(), 1u) << layer;
    const std::vector<VecPoint> ours = dxftest::Outline(drawing.get(), mine.objects[0]);
    ASSERT_FALSE(ours.empty()) << layer;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const VecPoint& p : ours) {
      // fmin and fmax pass over a NaN operand, so a point without real coordinates would not spoil
      // the box.
      x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
    }
    const double tol = 0.005 * std::hypot(box[2].GetDouble() - box[0].GetDouble(), box[3].GetDouble() - box[1].GetDouble());
    EXPECT_NEAR(x0, box[0].GetDouble(), tol) << layer;
    EXPECT_NEAR(y0, box[1].GetDouble(), tol) << layer;
    EXPECT_NEAR(x1, box[2].GetDouble(), tol) << layer;
    EXPECT_NEAR(y1, box[3].GetDouble(), tol) << layer;
    // A hatch can come out as another kind than a polydraw, and then it has to be the one on
    // HATCHCIRCLE. Among the polydraws, HATCHANSI alone has brush kind 3.
    if (mine.objects[0].kind == VEC_KIND_POLYDRAW) {
      const auto& pd = mine.objects[0].As<VecPolyDrawObject>();
      EXPECT_EQ(pd.brush.kind, layer == "HATCHANSI" ? 3u : 0u) << layer;
    } else {
      EXPECT_EQ(layer, "HATCHCIRCLE");
    }
  }
}

TEST_P(DxfEzdxfEntities, AttributesAsEzdxfsInsertAttribs) {
  std::vector<std::string> expected;
  for (const auto& a : Expected()["attribs"].GetArray())
    if ((a["flags"].GetInt() & 1) == 0) expected.push_back(a["text"].GetString());
  LayerObjects mine(drawing.get(), "ATTRIBS");
  std::vector<std::string> texts;
  for (const auto& o : mine.objects)
    if (o.kind == VEC_KIND_TEXT) texts.push_back(o.As<VecTextObject>().text);
  // Sorting both sides makes the comparison independent of order while a text that occurs twice
  // still counts twice.
  std::sort(expected.begin(), expected.end());
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, expected);
  // This guards the fixture itself: two empty lists would be equal as well.
  EXPECT_EQ(expected.size(), 2u);  // preset included, invisible left out
}

TEST_P(DxfEzdxfEntities, SolidWithThickness) {
  LayerObjects mine(drawing.get(), "SOLIDS");
  size_t polygons = 0, lines = 0;
  for (const auto& o : mine.objects) {
    // A comparison adds 1 or 0, so these are plain counts by kind; positions are not compared
    // here.
    polygons += o.kind == VEC_KIND_POLYGON;
    lines += o.kind == VEC_KIND_LINE;
  }
  EXPECT_EQ(polygons, 2u);
  EXPECT_EQ(lines, 4u);
}

// Each value is both the file's name and its key in entities.json, so a new version needs an entry
// in both places.
INSTANTIATE_TEST_SUITE_P(Versions, DxfEzdxfEntities, ::testing::Values("entities_AC1015.dxf", "entities_AC1024.dxf"));

}  // namespace ezdxf_entities
