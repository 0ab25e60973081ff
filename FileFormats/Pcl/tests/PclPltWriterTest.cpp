// The PLT writer: vector drawings written as HP-GL/2 plot files, read back
// by hp2xx and by the plug-in's own HP-GL/2 reader, and fltSave's statuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "PclFixtures.h"
#include "PclTestSupport.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace pcl_plt {

struct Drawing {
  VecDrawing d{};
  VecLayer layer{8, -1};
  Drawing() {
    V_VecInit(&d);
    VecLayerDesc desc{};
    desc.uStructSize = sizeof desc;
    std::strncpy(desc.name, "Layer", sizeof desc.name - 1);
    desc.visible = 1;
    V_VecAddLayerA(&d, &desc, &layer, 0);
    V_VecSetActiveLayer(&d, &layer);
  }
  ~Drawing() { V_VecFree(&d); }
};

VecPenDesc Pen(uint32_t colour, uint32_t style = 0) {
  VecPenDesc p{};
  p.uStructSize = sizeof p;
  p.u.log = {style, 1, 0, colour};
  return p;
}

VecBrushDesc Brush(uint32_t style, uint32_t colour, uint64_t hatch = 0) {
  VecBrushDesc b{};
  b.uStructSize = sizeof b;
  b.u.plain = {style, colour, hatch};
  return b;
}

void AddLine(Drawing* g, double x1, double y1, double x2, double y2, uint32_t colour = 0) {
  VecLineObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_LINE;
  o.p1 = {x1, y1, 0, 0};
  o.p2 = {x2, y2, 0, 0};
  o.pen = Pen(colour);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(&g->d, &g->layer, VEC_KIND_LINE, &o, &h), VK_SUCCESS);
}

std::string TempPath(const char* name) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/pcl_plt_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir + "/" + name;
}

std::string Written(Drawing* g, const char* name, int* status) {
  const std::string path = TempPath(name);
  *status = PltWriteDrawing(&g->d, path.c_str());
  return Slurp(path);
}

// The coordinate pairs of every PU and PD command, in order.
std::vector<std::pair<long, long>> PenPoints(const std::string& plot) {
  std::vector<std::pair<long, long>> out;
  const std::regex command("P[UD]([-0-9,]*);");
  for (auto it = std::sregex_iterator(plot.begin(), plot.end(), command); it != std::sregex_iterator(); ++it) {
    std::vector<long> v;
    const std::string args = (*it)[1];
    size_t at = 0;
    while (at < args.size()) {
      const size_t comma = args.find(',', at);
      v.push_back(std::stol(args.substr(at, comma - at)));
      at = comma == std::string::npos ? args.size() : comma + 1;
    }
    for (size_t i = 0; i + 1 < v.size(); i += 2) out.emplace_back(v[i], v[i + 1]);
  }
  return out;
}

}  // namespace pcl_plt

using namespace pcl_plt;

TEST(PclPltWriter, PointListsAsThePartShowsThem) {
  struct Case {
    std::vector<VecPoint> points;
    std::vector<uint8_t> types;
    std::string expect;
  } cases[] = {
      // The closed triangle.
      {{{10, 10, 0, 0}, {20, 10, 0, 0}, {15, 20, 0, 0}}, {6, 2, 3}, "PU10,10;PD20,10,15,20,10,10;"},
      // Two moves in one PU.
      {{{1, 1, 0, 0}, {5, 5, 0, 0}, {9, 5, 0, 0}}, {6, 6, 2}, "PU1,1,5,5;PD9,5;"},
      // A closing point that already is the start adds no pair; trailing moves are dropped.
      {{{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}, {7, 7, 0, 0}}, {6, 2, 3, 6}, "PU0,0;PD4,0,0,0;"},
      // A Bezier: pen down first, then BZ with its three points.
      {{{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {4, 0, 0, 0}}, {6, 4, 4, 4}, "PU0,0;PD;BZ1,2,3,2,4,0;"},
  };
  for (const Case& c : cases) {
    VecPolyPoint list{static_cast<int32_t>(c.points.size()), const_cast<VecPoint*>(c.points.data()),
                      const_cast<uint8_t*>(c.types.data())};
    std::string out;
    EXPECT_EQ(PltPointListText(&list, 1, &out), VK_SUCCESS);
    EXPECT_EQ(out, c.expect);
  }
  // A Bezier without its neighbours.
  std::vector<VecPoint> p = {{0, 0, 0, 0}, {1, 1, 0, 0}};
  std::vector<uint8_t> t = {6, 4};
  VecPolyPoint bad{2, p.data(), t.data()};
  std::string out;
  EXPECT_EQ(PltPointListText(&bad, 1, &out), VK_ERR_INVALID_PARAMETER);
}

TEST(PclPltWriter, ScaleFromTheShorterSide) {
  VecDrawing d{};
  V_VecInit(&d);
  EXPECT_DOUBLE_EQ(PltScaleFor(&d, 2, 1), 8636);
  // No height or no width: the other side scales (a zero scale would lose the plot).
  EXPECT_DOUBLE_EQ(PltScaleFor(&d, 2, 0), 4318);
  EXPECT_DOUBLE_EQ(PltScaleFor(&d, 0, 4), 2159);
  EXPECT_DOUBLE_EQ(PltScaleFor(&d, 0, 0), 1);
  d.signature = VEC_SIGNATURE + 100;
  EXPECT_DOUBLE_EQ(PltScaleFor(&d, 2, 1), 4);
  V_VecFree(&d);
  // A single horizontal line keeps its length.
  Drawing g;
  AddLine(&g, 0, 5, 10, 5);
  int st = 0;
  const std::string plot = Written(&g, "flat.plt", &st);
  ASSERT_EQ(st, VK_SUCCESS);
  const auto pts = PenPoints(plot);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1].first - pts[0].first, 8636);
}

TEST(PclPltWriter, ObjectsPensAndFills) {
  Drawing g;
  AddLine(&g, 0, 0, 2, 1);
  VecPoint tri[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}};
  VecPolygonObject poly{};
  V_VecInitObject(&poly.header);
  poly.header.uStructSize = sizeof poly;
  poly.header.kind = VEC_KIND_POLYGON;
  poly.points = tri;
  poly.count = 3;
  poly.pen = Pen(0, 5);
  poly.brush = Brush(0, 0x0000FF);  // red (COLORREF)
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_POLYGON, &poly, &h), VK_SUCCESS);
  VecRectangleObject rect{};
  V_VecInitObject(&rect.header);
  rect.header.uStructSize = sizeof rect;
  rect.header.kind = VEC_KIND_RECTANGLE;
  rect.p1 = {0.5, 0.5, 0, 0};
  rect.p2 = {1.5, 1, 0, 0};
  rect.pen = Pen(0x00FF00);
  rect.brush = Brush(1, 0);
  ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_RECTANGLE, &rect, &h), VK_SUCCESS);
  VecArcObject arc{};
  V_VecInitObject(&arc.header);
  arc.header.uStructSize = sizeof arc;
  arc.header.kind = VEC_KIND_ARC;
  arc.centre = {1, 0.5, 0, 0};
  arc.radius = 0.25;
  arc.start = 0;
  arc.sweep = -90;
  arc.pen = Pen(0);
  ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_ARC, &arc, &h), VK_SUCCESS);
  int st = 0;
  const std::string plot = Written(&g, "objects.plt", &st);
  ASSERT_EQ(st, VK_SUCCESS);
  EXPECT_EQ(plot.rfind("\x1b" "E" "\x1b" "%-12345X@PJL ENTER LANGUAGE = HPGL2\n" "\x1b" "%0BIN;PU;PA;", 0), 0u);
  EXPECT_NE(plot.find("SP2;"), std::string::npos) << plot;  // red polygon without a pen
  EXPECT_NE(plot.find("FT0;"), std::string::npos) << plot;  // hollow rectangle
  EXPECT_NE(plot.find(";PDRA"), std::string::npos) << plot;
  EXPECT_NE(plot.find("SP3;"), std::string::npos) << plot;  // green pen
  // A clockwise arc is written with its own sweep, not a turn longer.
  EXPECT_NE(plot.find(",-90;"), std::string::npos) << plot;
  EXPECT_EQ(plot.find("-450"), std::string::npos) << plot;
}

TEST(PclPltWriter, HugeAndUndefinedCoordinatesAreClamped) {
  Drawing g;
  AddLine(&g, 0, 0, 1, 1);
  AddLine(&g, 1e300, -1e300, 0.5, 0.5);
  AddLine(&g, std::nan(""), 0, 0.25, 0.25);
  int st = 0;
  const std::string plot = Written(&g, "huge.plt", &st);
  EXPECT_EQ(st, VK_SUCCESS);
  for (const auto& p : PenPoints(plot)) {
    EXPECT_LE(std::labs(p.first), 1073741823L);
    EXPECT_LE(std::labs(p.second), 1073741823L);
  }
}

TEST(PclPltWriter, ReadBackByTheReaderAndHp2xx) {
  Drawing g;
  AddLine(&g, 0, 0, 4, 0);
  AddLine(&g, 4, 0, 4, 2, 0x0000FF);
  AddLine(&g, 4, 2, 0, 2);
  int st = 0;
  const std::string path = TempPath("box.plt");
  st = PltWriteDrawing(&g.d, path.c_str());
  ASSERT_EQ(st, VK_SUCCESS);
  const std::string plot = Slurp(path);
  // Our reader: the plot's pen path in plotter units comes back as written.
  const auto pts = PenPoints(plot);
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_EQ(pts[1], std::make_pair(4L * 4318, 0L));
  EXPECT_EQ(pts[3], std::make_pair(4L * 4318, 2L * 4318));
  MemoryFile file(plot);
  const VKRHANDLE h = file.Open();
  PageList pages;
  BuildPageList(h, PclLoadOptions{}, &pages, 1);
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), PclLoadOptions{});
  VecDrawing d{};
  V_VecInit(&d);
  s->drawing = &d;
  EXPECT_EQ(InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, 1), VK_SUCCESS);
  EXPECT_GT(s->hpgl.segments, 0);
  ReleaseInterpreterState(s.get());
  V_VecFree(&d);
  V_RedirectedClose(h);
  if (access("/usr/bin/hp2xx", X_OK) != 0) GTEST_SKIP() << "hp2xx missing";
  const std::string log = TempPath("hp2xx.log");
  const std::string command =
      "/usr/bin/hp2xx -q -m pbm -f " + TempPath("box.pbm") + " " + path + " > " + log + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string said = Slurp(log);
  EXPECT_EQ(said.find("nknown"), std::string::npos) << said;
  EXPECT_GT(Slurp(TempPath("box.pbm")).size(), 20u);
}

TEST(PclPltWriter, FltSaveStatusesAndAFailingWrite) {
  Drawing g;
  AddLine(&g, 0, 0, 1, 1);
  FilterSaveRecord r{};
  const std::string path = TempPath("saved.plt");
  r.FileName = path.c_str();
  r.Format = 137;
  r.SaveKind = 1;
  r.VectorDrawing = &g.d;
  EXPECT_EQ(fltSave(&r), VK_SUCCESS);
  EXPECT_EQ(Slurp(path).find("IN;PU;PA;"), 43u);
  const std::string other = TempPath("kind0.plt");
  r.FileName = other.c_str();
  r.SaveKind = 0;
  EXPECT_EQ(fltSave(&r), VK_ERR_NOT_AVAILABLE);
  EXPECT_NE(access(other.c_str(), F_OK), 0);
  r.SaveKind = 1;
  r.VectorDrawing = nullptr;
  EXPECT_EQ(fltSave(&r), VK_ERR_INVALID_PARAMETER);
  r.VectorDrawing = &g.d;
  r.FileName = "/nonexistent-dir/x/y.plt";
  EXPECT_EQ(fltSave(&r), VK_ERR_FILE_OPEN);
  // A redirected file that refuses after 4 KB: the write's status, the file closed.
  Drawing big;
  for (int i = 0; i < 2000; ++i) AddLine(&big, i, 0, i, 1);
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  static const uint8_t kEmpty = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, name, VK_RTB_WRITE, &kEmpty, 0, 4096), VK_SUCCESS);
  const int failed = PltWriteDrawing(&big.d, name);
  EXPECT_LT(failed, 0);
  EXPECT_NE(failed, VK_ERR_FILE_OPEN);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
}
