// The PLT writer: vector drawings written as HP-GL/2 plot files, read back
// by hp2xx and by the plug-in's own HP-GL/2 reader, and fltSave's statuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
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

// A raster object of w x h pixels, white unless paint marks it, from p1 to p2.
void AddRaster(Drawing* g, int32_t w, int32_t h, VecPoint p1, VecPoint p2,
               void (*paint)(BITMAPHANDLE*) = nullptr) {
  VecRasterObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_RASTER;
  o.bitmap.uStructSize = sizeof o.bitmap;
  ASSERT_EQ(V_CreateBitmap(&o.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, w, h, 24, VK_ORDER_BGR,
                           nullptr, 1, nullptr, 0),
            VK_SUCCESS);
  if (paint) {
    V_FillBitmap(&o.bitmap.bitmap, 0xFFFFFF);
    paint(&o.bitmap.bitmap);
  }
  o.p1 = p1;
  o.p2 = p2;
  VecObject handle{};
  EXPECT_EQ(V_VecAddObjectA(&g->d, &g->layer, VEC_KIND_RASTER, &o, &handle), VK_SUCCESS);
  V_FreeBitmap(&o.bitmap.bitmap);
}

std::string TempPath(const char* name) {
  static const std::string dir = [] {
    const std::string made = pcl_test::MadeFolder("pcl_plt");
    return made.empty() ? std::string("/tmp") : made;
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

namespace pcl_plt {
extern const std::string kTrailer;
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
  // The PCL writer alike: the page stops with the write's status.
  V_GetUniqueRedirectFileNameA(name);
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, name, VK_RTB_WRITE, &kEmpty, 0, 4096), VK_SUCCESS);
  EXPECT_EQ(PclWriteDrawing(&big.d, 251, name, 0), VK_ERR_FILE_WRITE);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  // Both write a large drawing whole to a file that takes it.
  int st = 0;
  EXPECT_GT(Written(&big, "big.plt", &st).size(), 20000u);
  EXPECT_EQ(st, VK_SUCCESS);
  EXPECT_EQ(PclWriteDrawing(&big.d, 251, TempPath("big.pcl").c_str(), 0), VK_SUCCESS);
  EXPECT_EQ(Slurp(TempPath("big.pcl")).substr(Slurp(TempPath("big.pcl")).size() - 74), kTrailer);
}

namespace pcl_plt {

const std::string kHeader = std::string("\x1b") +
                            "%-12345X@PJL JOB NAME=\"VORK Technologies, Inc. - PCL writer\"\r\n@PJL SET RET=ON\r\n"
                            "@PJL SET DUPLEX=OFF\r\n@PJL SET ECONOMODE=OFF\r\n@PJL SET OUTBIN=UPPER\r\n"
                            "@PJL SET FINISH=NONE\r\n@PJL SET PAGEPROTECT=AUTO\r\n@PJL SET PAPER=A4\r\n"
                            "@PJL SET HOLD=OFF\r\n@PJL SET RESOLUTION=300\r\n@PJL ENTER LANGUAGE=PCL";
extern const std::string kTrailer;
const std::string kTrailer = std::string("\x1b%0A\x1b") + "%-12345X@PJL EOJ NAME=\"VORK Technologies, Inc. - PCL writer\"" +
                             "\x1b%-12345X";

std::string Job(Drawing* g, const char* name, int* status, int32_t format = 251, uint32_t options = 0) {
  const std::string path = TempPath(name);
  *status = PclWriteDrawing(&g->d, format, path.c_str(), options);
  return Slurp(path);
}

void AddText(Drawing* g, const char* text, const char* face, double x, double y) {
  VecTextObject t{};
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof t;
  t.header.kind = VEC_KIND_TEXT;
  t.base = {x, y, 0, 0};
  t.text = const_cast<char*>(text);
  t.height = 50;
  t.pen = Pen(0);
  t.brush = Brush(1, 0);
  t.font.uStructSize = sizeof t.font;
  std::strncpy(t.font.font.faceName, face, sizeof t.font.font.faceName - 1);
  t.font.font.height = 50;
  t.font.font.weight = 400;
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(&g->d, &g->layer, VEC_KIND_TEXT, &t, &h), VK_SUCCESS);
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace pcl_plt

TEST(PclJobWriter, HeaderSetupAndTrailerExactly) {
  ASSERT_EQ(kHeader.size(), 283u);
  ASSERT_EQ(kTrailer.size(), 74u);
  Drawing empty;
  int st = 0;
  const std::string job = Job(&empty, "empty.pcl", &st);
  ASSERT_EQ(st, VK_SUCCESS);
  EXPECT_EQ(job.substr(0, 283), kHeader);
  EXPECT_EQ(job.substr(job.size() - 74), kTrailer);
  // A square drawing is portrait, a wide one landscape.
  Drawing square;
  AddLine(&square, 0, 0, 10, 10);
  const std::string p = Job(&square, "square.pcl", &st);
  EXPECT_NE(p.find("\x1b&l0O"), std::string::npos);
  EXPECT_NE(p.find("\x1b*c5592x8056y0T\x1b%1B\x1b%BINWUAC14,4SP1PWTD1IWSC0,2330,0,3357,0RO0"), std::string::npos);
  Drawing wide;
  AddLine(&wide, 0, 0, 20, 10);
  const std::string l = Job(&wide, "wide.pcl", &st);
  EXPECT_NE(l.find("\x1b&l1O"), std::string::npos);
  EXPECT_NE(l.find("\x1b*c8056x5592y0T\x1b%1B\x1b%BINWUAC14,4SP1PWTD1IWSC0,3357,0,2330,0RO0"), std::string::npos);
  // The wide line is fitted into the 3355-dot box, centred.
  EXPECT_NE(l.find("PU1,326;PD3356,2003;"), std::string::npos) << l.substr(283);
}

TEST(PclJobWriter, ClosedPolyDrawFiguresGetTheirLastSide) {
  // Both writers draw the side back to a figure's start when a point closes
  // it; an open figure stays open.
  struct Case {
    std::vector<uint8_t> types;
    bool closed;
  } cases[] = {{{6, 2, 3}, true}, {{6, 2, 2}, false}};
  for (const Case& k : cases) {
    Drawing g;
    AddLine(&g, 0, 0, 100, 100);  // fixes the extent: the triangle maps to known dots
    std::vector<VecPoint> pts = {{10, 10, 0, 0}, {90, 10, 0, 0}, {50, 90, 0, 0}};
    VecPolyDrawObject o{};
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof o;
    o.header.kind = VEC_KIND_POLYDRAW;
    o.points = pts.data();
    o.types = const_cast<uint8_t*>(k.types.data());
    o.count = 3;
    o.pen = Pen(0);
    o.brush = Brush(1, 0);
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_POLYDRAW, &o, &h), VK_SUCCESS);
    int st = 0;
    const std::string job = Job(&g, "closed.pcl", &st);
    ASSERT_EQ(st, VK_SUCCESS);
    const std::string plot = Written(&g, "closed.plt", &st);
    ASSERT_EQ(st, VK_SUCCESS);
    for (const std::string* out : {&job, &plot}) {
      const std::string body = out->substr(out == &job ? 283 : 0);
      const auto pairs = PenPoints(body);
      // The figure's start: the first point after the diagonal that is not its end.
      ASSERT_GE(pairs.size(), 4u) << body;
      size_t first = 2;
      while (first < pairs.size() && pairs[first] == pairs[1]) ++first;
      ASSERT_LT(first, pairs.size()) << body;
      const std::string startText = std::to_string(pairs[first].first) + "," + std::to_string(pairs[first].second);
      // Reached again with the pen down: "PD x,y" or a continued "PD...,x,y".
      const std::regex drawnTo("PD([-0-9]+,[-0-9]+,)*" + startText + "[;,]");
      const std::string afterStart = body.substr(body.find(startText) + startText.size());
      EXPECT_EQ(std::regex_search(afterStart, drawnTo), k.closed) << (out == &job ? "job: " : "plot: ") << body;
    }
  }
}

TEST(PclJobWriter, CurvesArcsAndFills) {
  Drawing g;
  std::vector<VecPoint> pts;
  for (int i = 0; i < 7; ++i) pts.push_back({double(i), double(i % 2), 0, 0});
  VecPolylineObject bez{};
  V_VecInitObject(&bez.header);
  bez.header.uStructSize = sizeof bez;
  bez.header.kind = VEC_KIND_BEZIER;
  bez.points = pts.data();
  bez.count = 7;
  bez.pen = Pen(0);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_BEZIER, &bez, &h), VK_SUCCESS);
  VecArcObject arc{};
  V_VecInitObject(&arc.header);
  arc.header.uStructSize = sizeof arc;
  arc.header.kind = VEC_KIND_ARC;
  arc.centre = {3, 0.5, 0, 0};
  arc.radius = 0.5;
  arc.sweep = -90;
  arc.pen = Pen(0);
  ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_ARC, &arc, &h), VK_SUCCESS);
  for (uint32_t style : {0u, 2u}) {
    VecRectangleObject r{};
    V_VecInitObject(&r.header);
    r.header.uStructSize = sizeof r;
    r.header.kind = VEC_KIND_RECTANGLE;
    r.p1 = {1, 0, 0, 0};
    r.p2 = {2, 1, 0, 0};
    r.pen = Pen(0);
    r.brush = Brush(style, 0, 4);
    ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_RECTANGLE, &r, &h), VK_SUCCESS);
  }
  int st = 0;
  const std::string flat = Job(&g, "curves.pcl", &st);
  ASSERT_EQ(st, VK_SUCCESS);
  // Two flattened segments of eleven pieces each (each piece one PU and one PD).
  const size_t arcAt = flat.find("PD;AA");  // the arc starts with the pen put down
  ASSERT_NE(arcAt, std::string::npos);
  EXPECT_EQ(Count(flat.substr(0, arcAt), "PD"), 22u);
  // The clockwise arc keeps its sweep.
  EXPECT_NE(flat.find(",-90;"), std::string::npos);
  EXPECT_EQ(flat.find("-450"), std::string::npos);
  // Same pen style, different brushes: each its own fill type.
  EXPECT_NE(flat.find("FT2;"), std::string::npos);
  EXPECT_NE(flat.find("FT4;"), std::string::npos);
  const std::string bz = Job(&g, "curves_bz.pcl", &st, 251, 8388608u);
  EXPECT_EQ(Count(bz, "BZ"), 2u);
}

// Open curves and unfilled ellipses are stroked; only a filled ellipse is a
// filled polygon.
TEST(PclJobWriter, UnfilledCurvesAreStrokes) {
  for (uint32_t style : {1u, 0u}) {
    Drawing g;
    VecEllipseObject e{};
    V_VecInitObject(&e.header);
    e.header.uStructSize = sizeof e;
    e.header.kind = VEC_KIND_ELLIPSE;
    e.centre = {50, 25, 0, 0};
    e.radiusX = 50;
    e.radiusY = 25;
    e.pen = Pen(0);
    e.brush = Brush(style, 0);
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_ELLIPSE, &e, &h), VK_SUCCESS);
    std::vector<VecPoint> pts = {{0, 0, 0, 0}, {30, 60, 0, 0}, {60, -20, 0, 0}, {100, 40, 0, 0}};
    VecSplineObject sp{};
    V_VecInitObject(&sp.header);
    sp.header.uStructSize = sizeof sp;
    sp.header.kind = VEC_KIND_SPLINE;
    sp.points = pts.data();
    sp.count = 4;
    sp.pen = Pen(0);
    const bool spline = V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_SPLINE, &sp, &h) == VK_SUCCESS;
    int st = 0;
    const std::string job = Job(&g, "ellipse.pcl", &st);
    ASSERT_EQ(st, VK_SUCCESS);
    EXPECT_EQ(Count(job, "FP;"), style == 0 ? 1u : 0u) << style;
    EXPECT_EQ(Count(job, "PM0;"), style == 0 ? 1u : 0u) << style;
    if (spline) EXPECT_GT(Count(job, "PD"), 20u);
  }
}

TEST(PclJobWriter, TextAsPclTextReadBack) {
  EXPECT_EQ(PclTypefaceForFace("Times"), 16901);
  EXPECT_EQ(PclTypefaceForFace(""), 16602);
  EXPECT_EQ(PclTypefaceForFace("Courier New"), 4099);
  EXPECT_EQ(PclTypefaceForFace("Univers"), 4148);
  Drawing g;
  AddLine(&g, 0, 0, 2330, 3357);
  AddText(&g, "Hello there", "Univers", 300, 3000);
  AddText(&g, "Inject\x1b" "E\x1b&l1O here", "Arial", 300, 2500);
  int st = 0;
  const std::string job = Job(&g, "text.pcl", &st);
  ASSERT_EQ(st, VK_SUCCESS);
  EXPECT_NE(job.find("4148T"), std::string::npos);
  // Control bytes of a text are left out: the job holds no injected commands.
  EXPECT_NE(job.find("InjectE&l1O here"), std::string::npos);
  EXPECT_EQ(Count(job, "\x1b" "E"), 1u);
  // Read back by the plug-in: the texts come back with the same bytes.
  MemoryFile file(job);
  const VKRHANDLE h = file.Open();
  PageList pages;
  BuildPageList(h, PclLoadOptions{}, &pages, 0);
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), PclLoadOptions{});
  VecDrawing d{};
  V_VecInit(&d);
  s->drawing = &d;
  EXPECT_EQ(InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, 1), VK_SUCCESS);
  std::vector<TextItem> texts;
  V_VecEnumObjectsRaw(&d, CollectText, &texts);
  std::string all;
  for (const TextItem& t : texts) all += t.text + "|";
  EXPECT_NE(all.find("Hello"), std::string::npos) << all;
  ReleaseInterpreterState(s.get());
  V_VecFree(&d);
  V_RedirectedClose(h);
}

TEST(PclJobWriter, RasterRowsAndFltSave) {
  Drawing g;
  AddLine(&g, 0, 0, 2330, 3357);
  AddRaster(&g, 10, 4, {100, 400, 0, 0}, {110, 396, 0, 0});
  FilterSaveRecord r{};
  const std::string path = TempPath("saved.pcl");
  r.FileName = path.c_str();
  r.Format = 251;
  r.SaveKind = 1;
  r.VectorDrawing = &g.d;
  ASSERT_EQ(fltSave(&r), VK_SUCCESS);
  const std::string job = Slurp(path);
  EXPECT_EQ(job.substr(0, 283), kHeader);
  // A 10-pixel raster: rows of two bytes before compression, four rows.
  EXPECT_NE(job.find("\x1b*r10s4t1A"), std::string::npos);
  EXPECT_EQ(Count(job, "\x1b*b2m"), 4u);
  EXPECT_NE(job.find("\x1b*rC\x1b%B"), std::string::npos);
  r.FileName = "/nonexistent-dir/x/y.pcl";
  EXPECT_EQ(fltSave(&r), VK_ERR_FILE_OPEN);
}
// A picture goes into the plot as filled rectangles, one per run of ink in a
// row; a page that holds a text the kernel cannot outline is refused and
// leaves no file.
TEST(PclPltWriter, PicturesAsRunsAndUncarriedTextRefused) {
  Drawing g;
  AddLine(&g, 0, 0, 100, 100);
  // Row 0: two runs (columns 1-2 and 5); row 1: one run (columns 0-7).
  AddRaster(&g, 8, 2, {0, 100, 0, 0}, {100, 75, 0, 0}, [](BITMAPHANDLE* b) {
    for (int32_t x : {1, 2, 5}) V_PutPixelColor(b, 0, x, 0);
    for (int32_t x = 0; x < 8; ++x) V_PutPixelColor(b, 1, x, 0);
  });
  VecObject h{};
  int st = 0;
  const std::string plot = Written(&g, "picture.plt", &st);
  ASSERT_EQ(st, VK_SUCCESS);
  EXPECT_EQ(Count(plot, "RA"), 3u);
  // The full second row spans the picture's width (100 drawing units, 86.36 plotter units each)
  // and its half of the picture's height (87.5 to 75).
  EXPECT_NE(plot.find("PU0,7557;RA8636,6477;"), std::string::npos) << plot;
  VecTextObject t{};
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof t;
  t.header.kind = VEC_KIND_TEXT;
  char text[] = "lost";
  t.text = text;
  t.height = 0;  // no outline at height 0
  t.font.uStructSize = sizeof t.font;
  ASSERT_EQ(V_VecAddObjectA(&g.d, &g.layer, VEC_KIND_TEXT, &t, &h), VK_SUCCESS);
  const std::string path = TempPath("refused.plt");
  std::remove(path.c_str());
  EXPECT_EQ(PltWriteDrawing(&g.d, path.c_str()), VK_ERR_NOT_AVAILABLE);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(PclPltWriter, TextAsOutlines) {
  Drawing g;
  AddLine(&g, 0, 0, 100, 50);
  AddText(&g, "Bench", "DejaVu Sans", 10, 10);
  int st = 0;
  const std::string plot = Written(&g, "text.plt", &st);
  EXPECT_EQ(st, VK_SUCCESS);
  EXPECT_GT(PenPoints(plot).size(), 20u);
}

namespace pcl_plt {

struct Grey {
  int w = 0, h = 0;
  std::vector<double> v;
  double At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? v[size_t(y) * w + x] : 255; }
};

Grey FromRows(const Rows& rows, int w) {
  Grey g;
  g.w = w;
  g.h = static_cast<int>(rows.rows.size());
  for (const auto& row : rows.rows)
    for (int x = 0; x < w; ++x) g.v.push_back((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0);
  return g;
}

// The vector kernel's own render of a drawing fitted to w x h.
Grey RenderDrawing(VecDrawing* d, int w, int h) {
  Rows rows;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, w, h, 24);
  FilterLoadRecord r{};
  r.Bitmap = &bitmap;
  r.Callback = RowSink;
  r.UserData = &rows;
  r.PageWidth = w;
  r.PageHeight = h;
  const int st = RenderPageToHost(&r, d);
  V_FreeBitmap(&bitmap);
  return st == VK_SUCCESS ? FromRows(rows, w) : Grey();
}

// A job read back through fltInfo and fltLoad at a resolution.
Grey LoadJob(const std::string& bytes, int32_t dpi) {
  MemoryFile file(bytes);
  HostCall call;
  call.options.XResolution = call.options.YResolution = dpi;
  const VKRHANDLE h = file.Open();
  const int st = call.Info(h, 1);
  V_RedirectedClose(h);
  if (st != VK_SUCCESS) return Grey();
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, call.info.Width, call.info.Height, 24);
  Rows rows;
  FilterLoadRecord r{};
  r.FileName = file.name();
  r.Bitmap = &bitmap;
  r.Callback = RowSink;
  r.UserData = &rows;
  r.PageWidth = call.info.Width;
  r.PageHeight = call.info.Height;
  FilterFileInfo info = call.info;
  r.FileInfo = &info;
  r.Slot = &call.slot;
  r.Options = &call.options;
  const int loaded = fltLoad(&r);
  V_FreeBitmap(&bitmap);
  return loaded == VK_SUCCESS ? FromRows(rows, call.info.Width) : Grey();
}

// The top-left corner of the ink (below half grey).
std::pair<int, int> InkCorner(const Grey& g) {
  int x0 = g.w, y0 = g.h;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.v[size_t(y) * g.w + x] < 128) x0 = std::min(x0, x), y0 = std::min(y0, y);
  return {x0, y0};
}

// Mean SSIM over 8 x 8 windows of 3 x 3 box-blurred images, b shifted by (dx, dy).
double BlurredSsim(const Grey& a, const Grey& b, int dx, int dy) {
  auto blur = [](const Grey& g, int w, int h, int ox, int oy) {
    Grey o;
    o.w = w, o.h = h;
    o.v.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) s += g.At(x + i + ox, y + j + oy);
        o.v[size_t(y) * w + x] = s / 9;
      }
    return o;
  };
  const Grey A = blur(a, a.w, a.h, 0, 0), B = blur(b, a.w, a.h, dx, dy);
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  int n = 0;
  for (int y = 0; y + 8 <= a.h; y += 8)
    for (int x = 0; x + 8 <= a.w; x += 8) {
      double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) ma += A.At(x + i, y + j), mb += B.At(x + i, y + j);
      ma /= 64, mb /= 64;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
          const double da = A.At(x + i, y + j) - ma, db = B.At(x + i, y + j) - mb;
          va += da * da, vb += db * db, cov += da * db;
        }
      va /= 63, vb /= 63, cov /= 63;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++n;
    }
  return n ? total / n : 0;
}

void AddRect(Drawing* g, double x1, double y1, double x2, double y2, const VecPenDesc& pen, const VecBrushDesc& brush) {
  VecRectangleObject r{};
  V_VecInitObject(&r.header);
  r.header.uStructSize = sizeof r;
  r.header.kind = VEC_KIND_RECTANGLE;
  r.p1 = {x1, y1, 0, 0};
  r.p2 = {x2, y2, 0, 0};
  r.pen = pen;
  r.brush = brush;
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(&g->d, &g->layer, VEC_KIND_RECTANGLE, &r, &h), VK_SUCCESS);
}

}  // namespace pcl_plt

namespace pcl_plt {

// The test drawing of the job page's proportions (2330 x 3357), or of the
// landscape page's (3357 x 2330) with every point transposed.
void TestPage(Drawing* g, bool hollowRectangles = true, bool landscape = false) {
  auto at = [&](double x, double y) { return landscape ? VecPoint{y, x, 0, 0} : VecPoint{x, y, 0, 0}; };
  const VecPoint lo{0, 0, 0, 0}, hi = at(2330, 3357);
  V_VecSetParallelogram(&g->d, &lo, &hi);
  VecPenDesc pen = Pen(0);
  pen.u.log.widthX = 4;
  auto rect = [&](double x1, double y1, double x2, double y2, const VecBrushDesc& brush) {
    const VecPoint a = at(x1, y1), b = at(x2, y2);
    AddRect(g, a.x, a.y, b.x, b.y, pen, brush);
  };
  auto hollow = [&](double x1, double y1, double x2, double y2) {
    if (hollowRectangles) rect(x1, y1, x2, y2, Brush(1, 0));
  };
  hollow(0, 0, 2330, 3357);
  rect(300, 300, 900, 700, Brush(0, 0));
  hollow(1200, 2400, 2000, 3000);
  for (int i = 0; i < 6; ++i) {
    VecLineObject o{};
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof o;
    o.header.kind = VEC_KIND_LINE;
    o.p1 = at(200.0 + 150 * i, 1000);
    o.p2 = at(2100.0 - 150 * i, 2200);
    o.pen = pen;
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(&g->d, &g->layer, VEC_KIND_LINE, &o, &h), VK_SUCCESS);
  }
  for (double sweep : {270.0, -120.0}) {
    VecArcObject arc{};
    V_VecInitObject(&arc.header);
    arc.header.uStructSize = sizeof arc;
    arc.header.kind = VEC_KIND_ARC;
    arc.centre = at(sweep > 0 ? 700.0 : 1700.0, 1600);
    arc.radius = 250;
    arc.start = 30;
    arc.sweep = sweep;
    arc.pen = pen;
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(&g->d, &g->layer, VEC_KIND_ARC, &arc, &h), VK_SUCCESS);
  }
}

}  // namespace pcl_plt

TEST(PclJobWriter, RoundTripRendersLikeTheDrawing) {
  // A drawing of the job page's own proportions (2330 x 3357) and its
  // transposed, wide twin (written landscape): a frame, solid and hollow
  // rectangles, lines, an arc of each direction; written as a PCL job, read
  // back and rendered at 150 dpi against the kernel's own render. The solid
  // rectangle keeps its fill (RA before the edge).
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    Drawing g;
    TestPage(&g, true, landscape);
    const VecPoint lo{0, 0, 0, 0}, hi = landscape ? VecPoint{3357, 2330, 0, 0} : VecPoint{2330, 3357, 0, 0};
    int st = 0;
    const std::string job = Job(&g, landscape ? "roundtrip_wide.pcl" : "roundtrip.pcl", &st);
    ASSERT_EQ(st, VK_SUCCESS);
    EXPECT_NE(job.find(landscape ? "\x1b&l1O" : "\x1b&l0O"), std::string::npos);
    // The page box as the reader frames its pages: parallelogram, origin, camera.
    V_VecSetParallelogram(&g.d, &lo, &hi);
    V_VecSetOrigin(&g.d, nullptr);
    V_VecSetCamera(&g.d, nullptr);
    const Grey back = LoadJob(job, 150);
    ASSERT_GT(back.w, 0);
    EXPECT_EQ(back.w > back.h, landscape) << back.w << " x " << back.h;
    const Grey original = landscape ? RenderDrawing(&g.d, 1678, 1165) : RenderDrawing(&g.d, 1165, 1678);
    ASSERT_GT(original.w, 0);
    // One shift (the logical page's origin) aligns the frames' corners.
    const auto a = InkCorner(original), b = InkCorner(back);
    ASSERT_LT(a.first, original.w);
    ASSERT_LT(b.first, back.w);
    const double ssim = BlurredSsim(original, back, b.first - a.first, b.second - a.second);
    std::printf("PCL job round trip (%s): shift (%d, %d), blurred SSIM %.4f\n", landscape ? "landscape" : "portrait",
                b.first - a.first, b.second - a.second, ssim);
    EXPECT_GE(ssim, 0.95);
  }
}

namespace pcl_plt {

// Ink (below half grey) cut to its box, sampled to w x h and dilated by r.
std::vector<uint8_t> InkMask(const Grey& g, int w, int h, int r) {
  int x0 = g.w, y0 = g.h, x1 = -1, y1 = -1;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.v[size_t(y) * g.w + x] < 128) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  std::vector<uint8_t> m(size_t(w) * h, 0);
  if (x1 < x0) return m;
  std::vector<uint8_t> s(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x0 + static_cast<int>(static_cast<int64_t>(x) * (x1 - x0 + 1) / w);
      const int sy = y0 + static_cast<int>(static_cast<int64_t>(y) * (y1 - y0 + 1) / h);
      s[size_t(y) * w + x] = g.v[size_t(sy) * g.w + sx] < 128;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (s[size_t(y) * w + x])
        for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
          for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i) m[size_t(j) * w + i] = 1;
  return m;
}

Grey ReadPbmGrey(const std::string& path) {
  Grey g;
  const std::string bytes = Slurp(path);
  size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') at = bytes.find('\n', at);
      else ++at;
    }
    const size_t from = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(from, at - from);
  };
  if (token() != "P4") return g;
  const int w = std::stoi(token()), h = std::stoi(token());
  ++at;
  const int rb = (w + 7) / 8;
  if (bytes.size() < at + size_t(rb) * h) return g;
  g.w = w, g.h = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      g.v.push_back((static_cast<uint8_t>(bytes[at + size_t(y) * rb + x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255);
  return g;
}

}  // namespace pcl_plt

TEST(PclPltWriter, Hp2xxDrawsWhatTheKernelDraws) {
  // The same drawing as a plot and as a PCL job: hp2xx's picture and the
  // kernel's render, each cut to its ink and sampled to one size, have ink
  // masks (dilated by 2 pixels) with IoU at least 0.9. Hollow rectangles are
  // left out here: the plot form writes them as RA with FT0, which hp2xx
  // fills.
  if (access("/usr/bin/hp2xx", X_OK) != 0) GTEST_SKIP() << "hp2xx missing";
  Drawing g;
  TestPage(&g, false);
  const VecPoint lo{0, 0, 0, 0}, hi{2330, 3357, 0, 0};
  V_VecSetParallelogram(&g.d, &lo, &hi);
  V_VecSetOrigin(&g.d, nullptr);
  V_VecSetCamera(&g.d, nullptr);
  const Grey ours = RenderDrawing(&g.d, 583, 840);
  ASSERT_GT(ours.w, 0);
  const int w = 400, h = 576;
  const auto a = InkMask(ours, w, h, 2);
  for (const char* name : {"iou.plt", "iou.pcl"}) {
    const std::string path = TempPath(name);
    const bool plot = std::strstr(name, ".plt") != nullptr;
    ASSERT_EQ(plot ? PltWriteDrawing(&g.d, path.c_str()) : PclWriteDrawing(&g.d, 251, path.c_str(), 0), VK_SUCCESS);
    const std::string pbm = path + ".pbm", log = path + ".log";
    const std::string command = "/usr/bin/hp2xx -q -m pbm -d 75 -f " + pbm + " " + path + " > " + log + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(log);
    EXPECT_EQ(Slurp(log).find("nknown"), std::string::npos) << Slurp(log);
    const Grey theirs = ReadPbmGrey(pbm);
    ASSERT_GT(theirs.w, 0) << name;
    const auto b = InkMask(theirs, w, h, 2);
    int64_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) both += a[i] & b[i], either += a[i] | b[i];
    ASSERT_GT(either, 0);
    const double iou = static_cast<double>(both) / static_cast<double>(either);
    std::printf("%s against hp2xx: ink IoU %.4f\n", name, iou);
    EXPECT_GE(iou, 0.9) << name;
  }
}
