// VIEWPORTs of a paper layout: frames and the model space they show, where
// the fixture script computes it from ezdxf's viewport parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "DxfTestSupport.h"
#include "VkFixtureCache.h"

using namespace vfdxf;

namespace viewport_tests {

// The folder is worked out on the first call and kept for the rest of the process, so the script
// runs at most once here. An empty string means no fixtures: an environment variable is unset,
// ezdxf cannot be imported, or the script failed. Callers test for it and skip.
const std::string& ViewportFixtureDir() {
  static const std::string dir = [] {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    if (!python || !scripts) return std::string();
    const std::string script = std::string(scripts) + "/make_dxf_entity_fixtures.py";
    if (vk_fixture_cache::RunShell(std::string(python) + " -c 'import ezdxf' 2>/dev/null") != 0) return std::string();
    // The key comes from the script file itself, so an edited script does not reuse the folder of
    // its earlier form.
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string d = vk_fixture_cache::KeyedFolder("dxf-entity-fixtures", key);
    const bool made = vk_fixture_cache::MakeOnceByCommand(
        d, vk_fixture_cache::Hex(key), std::string(python) + " '" + script + "' '" + d + "' >/dev/null");
    return made ? d : std::string();
  }();
  return dir;
}

TEST(DxfViewportMatrix, PlanViewMapsModelToPaper) {
  DxfViewport v;
  v.viewCentre = {50, 50, 0, 0};
  v.viewHeight = 100;
  v.centre = {100, 100, 0, 0};
  v.width = 80;
  v.height = 50;
  VecMatrix m;
  ASSERT_EQ(ViewportMatrix(v, &m), 1);
  // The scale is paper height over view height, 50 / 100 = 0.5. Model (100, 50) lies 50 right of
  // the view centre, so it lands 25 right of the paper centre, at x 125. The width of 80 plays no
  // part in the scale.
  struct Case {
    VecPoint model;
    double x, y;
  } cases[] = {{{50, 50, 0, 0}, 100, 100}, {{100, 50, 0, 0}, 125, 100}, {{50, 0, 0, 0}, 100, 75}};
  for (const Case& c : cases) {
    VecPoint p = c.model;
    TransformPoint(&p, &m);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
  }
  v.viewHeight = 0;
  EXPECT_LT(ViewportMatrix(v, &m), 0);
  // Restored so that the next failure can come only from the zero paper height.
  v.viewHeight = 100;
  v.height = 0;
  EXPECT_LT(ViewportMatrix(v, &m), 0);
}

struct Lines {
  size_t frames = 0;
  std::vector<std::pair<VecPoint, VecPoint>> lines;
};

// Gathers what the reader put on the layer of that name, ignoring case. An unknown name gives zero
// frames and no lines, which the caller's frame check reports.
Lines OnLayer(VecDrawing* d, const std::string& name) {
  Lines out;
  for (int i = 0; i < V_VecGetLayerCount(d); i++) {
    VecLayer l;
    VecLayerDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
    // Compared before the description is freed, because the name is read through it; freeing comes
    // before the skip so that both paths release it.
    const bool match = strcasecmp(desc.name, name.c_str()) == 0;
    V_VecFreeLayerA(&desc);
    if (!match) continue;
    auto objects = dxftest::ObjectsOf(d, &l);
    for (const auto& o : objects) {
      if (o.kind == VEC_KIND_POLYDRAW) out.frames++;
      // The end points are copied by value, so they outlive the freeing of the objects below.
      if (o.kind == VEC_KIND_LINE) out.lines.push_back({o.As<VecLineObject>().p1, o.As<VecLineObject>().p2});
    }
    dxftest::FreeObjects(objects);
  }
  return out;
}

TEST(DxfViewports, ContentsWhereEzdxfsParametersPutThem) {
  if (ViewportFixtureDir().empty()) GTEST_SKIP() << "python3-ezdxf not available";
  rapidjson::Document json;
  json.Parse(vk_fixture_cache::FileBytes(ViewportFixtureDir() + "/viewports.json").c_str());
  ASSERT_TRUE(json.IsObject());
  dxftest::Drawing d;
  ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(ViewportFixtureDir() + "/viewports_AC1015.dxf"), d.get()), 1);
  for (const auto& m : json.GetObject()) {
    const std::string layer = m.name.GetString();
    const Lines got = OnLayer(d.get(), layer);
    EXPECT_EQ(got.frames, 1u) << layer;
    const auto& want = m.value["lines"].GetArray();
    // Equal counts make surplus lines fail too, since the loop below only looks for the wanted
    // ones.
    ASSERT_EQ(got.lines.size(), want.Size()) << layer;
    for (const auto& w : want) {
      const double ax = w[0][0].GetDouble(), ay = w[0][1].GetDouble(), bx = w[1][0].GetDouble(),
                   by = w[1][1].GetDouble();
      bool found = false;
      for (const auto& g : got.lines) {
        // Ends may come in either order, each within 1e-6 of its place in x and y; z is not
        // compared.
        const bool same = std::hypot(g.first.x - ax, g.first.y - ay) < 1e-6 && std::hypot(g.second.x - bx, g.second.y - by) < 1e-6;
        const bool reversed = std::hypot(g.first.x - bx, g.first.y - by) < 1e-6 && std::hypot(g.second.x - ax, g.second.y - ay) < 1e-6;
        found |= same || reversed;
      }
      EXPECT_TRUE(found) << layer << " line (" << ax << ", " << ay << ") - (" << bx << ", " << by << ")";
    }
  }
}

}  // namespace viewport_tests
