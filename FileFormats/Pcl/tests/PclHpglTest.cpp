// HP-GL/2 commands and PCL raster graphics: parsed commands, the objects a
// plot adds to the page drawing, and raster rows decoded into bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "PclHpgl.h"
#include "PclFixtures.h"
#include "PclTestSupport.h"
#include "vkbitmap.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace {

struct Item {
  uint32_t kind = 0;
  uint32_t flags = 0;
  std::vector<VecPoint> points;
  std::vector<uint8_t> types;
  VecPenDesc pen{};
  VecBrushDesc brush{};
  int32_t bitmapWidth = 0, bitmapHeight = 0;
  std::vector<std::vector<uint8_t>> rows;
  std::string text;
  double textHeight = 0;
  int32_t escapement = 0;
};

int CollectAll(VecDrawing*, void* descriptor, void* user) {
  auto* header = static_cast<VecObject*>(descriptor);
  auto* out = static_cast<std::vector<Item>*>(user);
  Item it;
  it.kind = header->kind;
  it.flags = header->flags;
  switch (header->kind) {
    case VEC_KIND_POLYDRAW: {
      auto* o = static_cast<VecPolyDrawObject*>(descriptor);
      it.points.assign(o->points, o->points + o->count);
      it.types.assign(o->types, o->types + o->count);
      it.pen = o->pen;
      it.brush = o->brush;
      break;
    }
    case VEC_KIND_POLYLINE: {
      // A figure of the pen path: a move, then lines.
      auto* o = static_cast<VecPolylineObject*>(descriptor);
      it.points.assign(o->points, o->points + o->count);
      it.types.assign(static_cast<size_t>(o->count), 2);
      if (o->count > 0) it.types[0] = 6;
      it.pen = o->pen;
      break;
    }
    case VEC_KIND_RECTANGLE: {
      auto* o = static_cast<VecRectangleObject*>(descriptor);
      it.points = {o->p1, o->p2};
      it.pen = o->pen;
      it.brush = o->brush;
      break;
    }
    case VEC_KIND_RASTER: {
      auto* o = static_cast<VecRasterObject*>(descriptor);
      it.points = {o->p1, o->p2};
      it.bitmapWidth = o->bitmap.bitmap.Width;
      it.bitmapHeight = o->bitmap.bitmap.Height;
      for (int32_t y = 0; y < o->bitmap.bitmap.Height; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(o->bitmap.bitmap.BytesPerLine));
        V_GetBitmapRow(&o->bitmap.bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
        it.rows.push_back(row);
      }
      break;
    }
    case VEC_KIND_TEXT: {
      auto* t = static_cast<VecTextObject*>(descriptor);
      it.text = t->text;
      it.points = {t->base};
      it.textHeight = t->height;
      it.escapement = t->font.font.escapement;
      break;
    }
    default: break;
  }
  out->push_back(it);
  return 1;
}

struct Page {
  int status = 0;
  std::vector<Item> items;
  double pageWidth = 0, pageLength = 0, cursorX = 0, cursorY = 0;
  HpglState hpgl;
  std::vector<Item> Of(uint32_t kind) const {
    std::vector<Item> r;
    // Window (clip) objects are left out.
    for (const Item& i : items)
      if (i.kind == kind && !(i.kind == VEC_KIND_POLYDRAW && (i.flags & 16))) r.push_back(i);
    return r;
  }
};

// Interprets one page of an open job (plot = true: a plot stream of HP-GL/2).
Page InterpretPage(VKRHANDLE h, PageList& pages, const PclLoadOptions& options, int32_t page, bool plot,
                   const char* converter = nullptr) {
  Page p;
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), options);
  if (plot) s->flagsB |= kFlagBHpglStream;
  if (converter) s->raster.converterName = converter;
  VecDrawing d{};
  V_VecInit(&d);
  s->drawing = &d;
  p.status = InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, page);
  V_VecEnumObjectsRaw(&d, CollectAll, &p.items);
  p.pageWidth = s->pageWidth;
  p.pageLength = s->pageLength;
  p.cursorX = s->cursorX;
  p.cursorY = s->cursorY;
  p.hpgl = s->hpgl;
  ReleaseInterpreterState(s.get());
  V_VecFree(&d);
  return p;
}

// Interprets page 1 of a PCL job.
Page RunJob(const std::string& bytes, bool plot = false, const char* converter = nullptr) {
  MemoryFile file(bytes);
  const VKRHANDLE h = file.Open();
  PclLoadOptions options{};
  PageList pages;
  BuildPageList(h, options, &pages, plot ? 1 : 0);
  Page p = InterpretPage(h, pages, options, 1, plot, converter);
  V_RedirectedClose(h);
  return p;
}

std::vector<HpglCommand> Parse(const std::string& text) {
  std::vector<HpglCommand> out;
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  int32_t at = 0;
  for (;;) {
    HpglCommand c;
    const int32_t used = ParseHpglCommand(t, static_cast<int32_t>(text.size()), at, &c);
    if (used <= 0) break;
    at += used;
    if (c.code >= 0) out.push_back(c);
  }
  return out;
}

}  // namespace

TEST(PclHpgl, CommandsAreCutFromTheText) {
  struct Case {
    const char* text;
    std::vector<int32_t> codes;
    std::vector<double> firstParams;
  } cases[] = {
      {"PA10,10PD20,20;", {6, 5}, {10, 10}},
      {"PA1.5E+2,0;", {6}, {150, 0}},
      {"PA10,,20;", {6}, {10}},
      {"PA1E2,0;", {6}, {1}},  // "E2" starts an unrecognised command
      {"pa100,100;", {}, {}},
      {"IN;SP1;PU 5 , 6;", {0, 3, 4}, {}},
      {"\x1b%1A", {41}, {}},
      {"\x1b%-1B", {54}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<HpglCommand> got = Parse(c.text);
    ASSERT_EQ(got.size(), c.codes.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, c.codes[i]) << c.text;
    }
    if (!got.empty() && !c.firstParams.empty()) {
      EXPECT_EQ(got[0].params, c.firstParams) << c.text;
    }
  }
  // A label ends at ";" (the terminator ETX after IN, too).
  const Page p = RunJob("IN;SP1;LBAB;CD\x03", true);
  const std::vector<Item> texts = p.Of(VEC_KIND_TEXT);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "AB");
}

TEST(PclHpgl, NumbersAreStrtodsValues) {
  // Each token as the parser cuts it: the value and the sign bit strtod
  // gives, the short forms plots use read without it and the rest through it.
  const char* tokens[] = {
      "0", "-0", "+0", "7", "-7", "+12", "4000", "-32768", "2147483647", "-2147483649", "1.5", "-1.5", ".5",
      "-.5", "+.25", "5.", "-5.", "0.1", "0.3", "2.675", "0.035", "1016.0000", "3.3867", "-0.0001",
      "123456789012345", "1234567890.12345", "999999999999999", "0.000000000000001", "1234567890123456",
      "12345678901234567890", "0.1234567890123456789", "9007199254740993", "1.5E+2", "1.5e-3", "2.5E+400",
      "-2.5E+400", "1.0E-400", "000000000000000000001", "-00.50",
  };
  for (const char* token : tokens) {
    const auto* b = reinterpret_cast<const uint8_t*>(token);
    const double got = HpglNumber(b, b + std::strlen(token));
    double want = std::strtod(token, nullptr);
    if (!std::isfinite(want)) want = want < 0 ? -1e300 : 1e300;
    EXPECT_EQ(got, want) << token;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << token;
  }
  // Exponents only right after a fraction digit and with a sign: otherwise
  // the "E" ends the number (and starts another command).
  struct Case {
    const char* text;
    std::vector<double> params;
  } cases[] = {
      {"PA1.25E+1,-.5;", {12.5, -0.5}},   {"PA1.5e-1,2;", {0.15, 2}}, {"PA1.E+2,3;", {1}},
      {"PA1.5E2,3;", {1.5}},              {"PA15E+1,3;", {15}},       {"PA-0,+7.;", {-0.0, 7}},
      {"PA 0.035 , 1016.5;", {0.035, 1016.5}},
  };
  for (const Case& c : cases) {
    const std::vector<HpglCommand> got = Parse(c.text);
    ASSERT_FALSE(got.empty()) << c.text;
    EXPECT_EQ(got[0].params, c.params) << c.text;
  }
}

TEST(PclHpgl, StateCommandsAndPenTable) {
  EXPECT_EQ(RunJob("IN;NP3;", true).hpgl.penCount, 4);
  EXPECT_EQ(RunJob("IN;NP600;", true).hpgl.penCount, 1024);
  EXPECT_EQ(RunJob("IN;NP600;", true).hpgl.pens.size(), 1024u);
  // SC with equal corners is ignored.
  EXPECT_EQ(RunJob("IN;SC0,0,0,100;", true).hpgl.scaleType, -1);
  EXPECT_EQ(RunJob("IN;SC0,100,0,100;", true).hpgl.scaleType, 0);
  // PW with pen 3 changes pens 0 and 1: 0.5 mm is 6 dots at 300 per inch; IN and PW; give 0.35 mm (4 dots).
  const Page w = RunJob("IN;PW0.5,3;", true);
  EXPECT_EQ(w.hpgl.pens[0].width, 6);
  EXPECT_EQ(w.hpgl.pens[1].width, 6);
  EXPECT_EQ(w.hpgl.pens[3].width, 0);
  EXPECT_EQ(RunJob("IN;", true).hpgl.pens[1].width, 4);
  EXPECT_EQ(RunJob("IN;PW2;PW;", true).hpgl.pens[1].width, 4);
  // Huge pen numbers are ignored: no table of billions of pens.
  const Page big = RunJob("IN;SP1000000000;PC2000000000,255,0,0;NP99999999999;", true);
  EXPECT_EQ(big.status, VK_SUCCESS);
  EXPECT_LE(big.hpgl.pens.size(), static_cast<size_t>(kHpglMaxPens));
  // The pen IN chose stays: pen 1, black, so a plot that never selects a
  // pen draws in black.
  EXPECT_EQ(big.hpgl.pen, 1);
  EXPECT_EQ(RunJob("IN;", true).hpgl.pen, 1);
  EXPECT_EQ(RunJob("IN;SP0;", true).hpgl.pen, 0);
  // "SI;" changes nothing, "SR;" sets 0.75 and 1.5 percent of P2 - P1.
  const Page si = RunJob("IN;SI;", true);
  EXPECT_EQ(si.hpgl.charWidth, 40);
  const Page sr = RunJob("IN;SR;", true);
  EXPECT_NEAR(sr.hpgl.charWidth, 0.0075 * (sr.hpgl.p2x - sr.hpgl.p1x), 1e-9);
  // PC of pens 0 to 8 needs the pen-colour flag; pen 9 always changes.
  const Page pc = RunJob("IN;PC1,255,0,0;PC9,0,255,0;", true);
  EXPECT_EQ(pc.hpgl.pens[1].colour, 0u);
  EXPECT_EQ(pc.hpgl.pens[9].colour, 0x00FF00u);
}

TEST(PclHpgl, PenPathPolygonsAndShapes) {
  // PD;PA100,0,100,100;PU; is one figure of three points (a poly-line: the
  // kernel strokes it in one pass).
  const Page a = RunJob("IN;SP1;PD;PA100,0,100,100;PU;", true);
  std::vector<Item> d = a.Of(VEC_KIND_POLYLINE);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].types, (std::vector<uint8_t>{6, 2, 2}));
  // 100 plotter units are 29.5 dots.
  EXPECT_NEAR(d[0].points[1].x - d[0].points[0].x, 100 * 0.2952726843239732, 1e-6);
  EXPECT_NEAR(d[0].points[2].y - d[0].points[1].y, 100 * 0.2952726843239732, 1e-6);
  // A path of one point makes nothing.
  EXPECT_TRUE(RunJob("IN;PU10,10;SP1;", true).Of(VEC_KIND_POLYLINE).empty());
  // Moves alone draw nothing and add nothing; each pen-down run is a figure of its own.
  EXPECT_TRUE(RunJob("IN;PU0,0;PU10,10;SP1;", true).Of(VEC_KIND_POLYLINE).empty());
  EXPECT_EQ(RunJob("IN;SP1;PU0,0;PD10,0;PU20,0;PD30,0,30,10;PU;", true).Of(VEC_KIND_POLYLINE).size(), 2u);
  // FP after PM2 fills in pen 1's colour, solid.
  const Page f = RunJob("IN;SP1;PM0;PD100,0,100,100;PM2;FP;", true);
  d = f.Of(VEC_KIND_POLYDRAW);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].brush.u.plain.style, 0u);
  EXPECT_EQ(d[0].brush.u.plain.colour, 0u);
  EXPECT_EQ(d[0].pen.u.log.style, 5u);
  EXPECT_EQ(d[0].points.size(), 3u);
  EXPECT_EQ(d[0].types.back() & 1, 1);
  // EP after FP draws the outline too, closed by PM2 (the edge back to the start is drawn).
  const std::vector<Item> edged = RunJob("IN;SP1;PM0;PD100,0,100,100;PM2;FP;EP;", true).Of(VEC_KIND_POLYDRAW);
  ASSERT_EQ(edged.size(), 2u);
  EXPECT_EQ(edged[1].types, (std::vector<uint8_t>{6, 2, 3}));
  // BR ends at (60, 0); AA0,0,90 from (10, 0) ends at (0, 10).
  const Page br = RunJob("IN;SP1;PD;BR10,0,20,0,30,0,10,0,20,0,30,0;", true);
  EXPECT_NEAR(br.hpgl.pos.x, 60, 1e-9);
  EXPECT_NEAR(br.hpgl.pos.y, 0, 1e-9);
  EXPECT_EQ(br.Of(VEC_KIND_BEZIER).size(), 1u);
  EXPECT_TRUE(RunJob("IN;SP1;PD;BZ1,1,2,2;", true).Of(VEC_KIND_BEZIER).empty());
  // Arcs are drawn with the pen down; with the pen up (after IN) they only move it.
  for (bool down : {true, false}) {
    const Page aa = RunJob(std::string("IN;SP1;PA10,0;") + (down ? "PD;" : "") + "AA0,0,90;", true);
    EXPECT_NEAR(aa.hpgl.pos.x, 0, 1e-9);
    EXPECT_NEAR(aa.hpgl.pos.y, 10, 1e-9);
    EXPECT_EQ(aa.Of(VEC_KIND_ARC).size(), down ? 1u : 0u);
    const Page up = RunJob(std::string("IN;SP1;PA10,0;") + (down ? "PD;" : "") + "AT0,10,-10,0;", true);
    EXPECT_NEAR(up.hpgl.pos.x, -10, 1e-9);
    EXPECT_EQ(up.Of(VEC_KIND_ARC).size(), down ? 1u : 0u);
  }
  // RA and RR right after IN: null pen, filled solid in the pen's colour (the default fill type);
  // EA keeps a hollow brush.
  for (const char* shape : {"RA100,100;", "RR100,100;", "EA100,100;"}) {
    const Page ra = RunJob(std::string("IN;SP1;PC1,0,0,255;") + shape, true);
    const std::vector<Item> r = ra.Of(VEC_KIND_RECTANGLE);
    ASSERT_EQ(r.size(), 1u) << shape;
    const bool edge = shape[0] == 'E';
    EXPECT_EQ(r[0].pen.u.log.style, edge ? 0u : 5u) << shape;
    EXPECT_EQ(r[0].brush.u.plain.style, edge ? 1u : 0u) << shape;
  }
  EXPECT_EQ(RunJob("IN;SP1;PA50,50;CI20;", true).Of(VEC_KIND_CIRCLE).size(), 1u);
  // AT through (0, 10) from (10, 0) to (-10, 0): half a turn counter-clockwise about the origin.
  const Page at = RunJob("IN;SP1;PA10,0;PD;AT0,10,-10,0;", true);
  ASSERT_EQ(at.Of(VEC_KIND_ARC).size(), 1u);
  EXPECT_NEAR(at.hpgl.pos.x, -10, 1e-9);
  EXPECT_EQ(RunJob("IN;SP1;PA50,50;WG20,0,90;", true).Of(VEC_KIND_PIE).size(), 1u);
}

// Labels: DI; returns to horizontal, CR and LF start a new line under the
// first, SM marks every point of a pen move, SR sizes from P1-P2 in plotter
// units whatever SC makes of the user units.
TEST(PclHpgl, LabelDirectionLinesSymbolsAndRelativeSize) {
  struct Text {
    std::string text;
    double x, y, height;
    int32_t escapement;
  };
  auto texts = [](const std::string& plot) {
    std::vector<Text> out;
    const Page p = RunJob(plot, true);
    EXPECT_EQ(p.status, VK_SUCCESS);
    for (const Item& i : p.Of(VEC_KIND_TEXT)) out.push_back({i.text, i.points[0].x, i.points[0].y, i.textHeight, i.escapement});
    return out;
  };
  std::vector<Text> t = texts("IN;SP1;SI0.3,0.5;PA1000,1000;DI0,1;LBUp\x03;DI;LBFlat\x03;");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].escapement, 900);
  EXPECT_EQ(t[1].escapement, 0);
  // Two lines: the second starts under the first, two character heights down.
  t = texts("IN;SP1;SI0.3,0.5;PA1000,3000;LBOne\r\nTwo\x03;");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "One");
  EXPECT_EQ(t[1].text, "Two");
  EXPECT_NEAR(t[1].x, t[0].x, 1e-6);
  const double height = 0.5 * 400 * kHpglPlotterToDots;
  EXPECT_NEAR(t[0].height, height, 1e-6);
  EXPECT_NEAR(t[0].y - t[1].y, 2 * height, 1e-3);
  // LF alone keeps the pen's column: the next line starts where the first ended.
  t = texts("IN;SP1;SI0.3,0.5;PA1000,3000;LBOne\nTwo\x03;");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_GT(t[1].x, t[0].x + 10);
  // SM draws its symbol at each point reached, and SM; ends it.
  t = texts("IN;SP1;SM*;PA100,100;PD200,100,300,200;PU;SM;PA400,400;PD500,500;");
  ASSERT_EQ(t.size(), 3u);
  for (const Text& x : t) EXPECT_EQ(x.text, "*");
  EXPECT_NEAR(t[2].x - t[0].x, 200 * kHpglPlotterToDots, 1e-6);
  // SR: 1.5 % of P2y - P1y, the same with and without scaling.
  for (const char* sc : {"", "SC0,100,0,100;"}) {
    t = texts(std::string("IN;") + sc + "SP1;SR1,1.5;PA10,10;LBText\x03;");
    ASSERT_EQ(t.size(), 1u) << sc;
    const Page p = RunJob(std::string("IN;") + sc, true);
    EXPECT_NEAR(t[0].height, 0.015 * (p.hpgl.p2y - p.hpgl.p1y) * kHpglPlotterToDots, 1e-6) << sc;
    EXPECT_LT(t[0].height, 100) << sc;
  }
}

TEST(PclHpgl, EncodedPolylineInBothForms) {
  // 8-bit PE: pen up to (10, 10) absolute, then a relative line (20, 0) and
  // a dot (0, 0) that leaves a 4-unit stroke.
  auto enc8 = [](int v) {
    unsigned u = v < 0 ? static_cast<unsigned>(-v) * 2 + 1 : static_cast<unsigned>(v) * 2;
    std::string out;
    while (u >= 64) {
      out.push_back(static_cast<char>(63 + (u % 64)));
      u /= 64;
    }
    out.push_back(static_cast<char>(191 + u));
    return out;
  };
  auto enc7 = [](int v) {
    unsigned u = v < 0 ? static_cast<unsigned>(-v) * 2 + 1 : static_cast<unsigned>(v) * 2;
    std::string out;
    while (u >= 32) {
      out.push_back(static_cast<char>(63 + (u % 32)));
      u /= 32;
    }
    out.push_back(static_cast<char>(95 + u));
    return out;
  };
  for (int seven = 0; seven < 2; ++seven) {
    auto e = seven ? enc7 : enc8;
    std::string pe = std::string("IN;SP1;PE") + (seven ? "7" : "") + "<=" + e(10) + e(10) + e(20) + e(0) + e(0) +
                     e(0) + ";";
    const Page p = RunJob(pe, true);
    const std::vector<Item> d = p.Of(VEC_KIND_POLYDRAW);
    ASSERT_EQ(d.size(), 1u) << seven;
    ASSERT_EQ(d[0].points.size(), 3u);
    const double k = 0.2952726843239732;
    EXPECT_NEAR(d[0].points[1].x - d[0].points[0].x, 16 * k, 1e-4);
    // The point before the dot moved back by 4 units in x and y.
    EXPECT_NEAR(d[0].points[2].x - d[0].points[1].x, 4 * k, 1e-4);
    EXPECT_NEAR(d[0].points[2].y - d[0].points[1].y, 4 * k, 1e-4);
    EXPECT_NEAR(p.hpgl.pos.x, 30, 1e-6);
  }
  // A long PE without a terminator ends with the block, bounded.
  std::string run = "IN;SP1;PE";
  run.append(1 << 18, '\xC1');
  const Page big = RunJob(run, true);
  EXPECT_TRUE(big.status == VK_SUCCESS || big.status == VK_ERR_NO_MEMORY);
}

TEST(PclHpgl, PictureFrameInsidePclPlacesThePlot) {
  // Cursor at (300, 300), a 1-inch frame anchored there; a line of 1016 units.
  const std::string job = kE + "E" + kE + "*p300x300Y" + kE + "*c720x720Y" + kE + "*c0T" + kE + "%1B" +
                          "IN;SP1;PU0,0;PD1016,0;" + kE + "%1A" + "X";
  const Page p = RunJob(job);
  EXPECT_EQ(p.status, VK_SUCCESS);
  const std::vector<Item> d = p.Of(VEC_KIND_POLYLINE);
  ASSERT_EQ(d.size(), 1u);
  const double left = 75 + 300, top = 150 + 300, size = 300;
  EXPECT_NEAR(d[0].points[0].x, left, 0.5);
  EXPECT_NEAR(d[0].points[0].y, p.pageLength - (top + size), 0.5);
  EXPECT_NEAR(d[0].points[1].x, left + 300, 0.5);
  // After ESC % 1 A the text is drawn at the pen.
  const std::vector<Item> t = p.Of(VEC_KIND_TEXT);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NEAR(p.cursorX, left + 300 - 75, 40);  // the "X" moved the cursor by one cell
  EXPECT_NEAR(p.cursorY, (top + size) - 150, 0.5);
}

TEST(PclHpgl, DefaultInputWindowIsAPlacedFrame) {
  // A placed frame reaching below the text area: IW without parameters clips
  // to the frame, so the line at its foot is kept; a plot stream keeps the
  // text-area window.
  const std::string job = kE + "E" + kE + "&l6c2E" + kE + "*p0x0Y" + kE + "*c5592x8056y0T" + kE + "%1B" +
                          "IN;IW;SP1;PU0,10;PD4000,10;" + kE + "%1A";
  const Page p = RunJob(job);
  ASSERT_EQ(p.status, VK_SUCCESS);
  const Item* window = nullptr;
  for (const Item& i : p.items) {
    if (i.kind == VEC_KIND_POLYDRAW && (i.flags & 16)) window = &i;
    else if (i.kind == VEC_KIND_POLYLINE) break;  // the pen path
  }
  ASSERT_NE(window, nullptr);
  double low = 1e9;
  for (const VecPoint& v : window->points) low = std::fmin(low, v.y);
  EXPECT_NEAR(low, p.pageLength - (p.hpgl.frameTop + p.hpgl.frameHeight), 0.5);
  const std::vector<Item> d = p.Of(VEC_KIND_POLYLINE);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_GE(d[0].points[0].y, low);
}

TEST(PclHpgl, PenStartsAtTheCursorAfterEscPercentOneB) {
  // The cursor at (300, 600) dots from the text origin; an inch to the right from there with the pen.
  const std::string job = kE + "E" + kE + "*p300x600Y" + kE + "%1B" + "SP1;PD;PR1016,0;PU;" + kE + "%1A" + "X";
  const Page p = RunJob(job);
  ASSERT_EQ(p.status, VK_SUCCESS);
  const std::vector<Item> d = p.Of(VEC_KIND_POLYLINE);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_GE(d[0].points.size(), 2u);
  EXPECT_NEAR(d[0].points[0].x, 75 + 300, 0.5);
  EXPECT_NEAR(d[0].points[0].y, p.pageLength - (150 + 600), 0.5);
  EXPECT_NEAR(d[0].points.back().x, 75 + 600, 0.5);
  // ESC % 0 B keeps the pen where HP-GL/2 left it (the plot's origin after a reset).
  const Page zero = RunJob(kE + "E" + kE + "*p300x600Y" + kE + "%0B" + "SP1;PD;PR1016,0;PU;" + kE + "%0A");
  const std::vector<Item> z = zero.Of(VEC_KIND_POLYLINE);
  ASSERT_EQ(z.size(), 1u);
  EXPECT_GT(std::fabs(z[0].points[0].y - (zero.pageLength - (150 + 600))), 10);
}

TEST(PclHpgl, MostlyWhiteStrokesAskForADarkBackground) {
  PclInterpreterState s;
  EXPECT_FALSE(HasManyWhiteStrokes(&s));
  s.hpgl.segments = 10;
  s.hpgl.whiteSegments = 4;
  EXPECT_TRUE(HasManyWhiteStrokes(&s));
  s.hpgl.whiteSegments = 3;
  EXPECT_FALSE(HasManyWhiteStrokes(&s));
  // Pen 0 is white after IN.
  const Page p = RunJob("IN;SP0;PD100,100,200,0;", true);
  EXPECT_EQ(p.hpgl.whiteSegments, p.hpgl.segments);
  PclPenOptions o{};
  o.PenColor[2] = 0x0000FF;
  o.PenWidth[2] = 3;
  o.Flags = 1;
  ASSERT_EQ(SetPenSetup(&s, &o), VK_SUCCESS);
  EXPECT_EQ(s.hpgl.pens[2].colour, 0x0000FFu);
  EXPECT_EQ(s.hpgl.pens[2].width, 3);
  EXPECT_EQ(s.hpgl.penColourFlag, 1);
  EXPECT_EQ(SetPenSetup(&s, nullptr), VK_ERR_NULL_POINTER);
}

TEST(PclHpgl, DrawingProbe) {
  struct Case {
    const char* text;
    int32_t found;
  } cases[] = {{"IN;SP1;PU100,100;", 0}, {"IN;PA10,10;", 1}, {"IN;LBHI\x03", 1}, {"in;pa10,10;", 0}, {"", 0}};
  for (const Case& c : cases) {
    int32_t found = -1;
    const std::string t = c.text;
    EXPECT_EQ(HpglHasDrawingCommands(reinterpret_cast<const uint8_t*>(t.data()), static_cast<int32_t>(t.size()),
                                     &found),
              VK_SUCCESS);
    EXPECT_EQ(found, c.found) << c.text;
  }
}

TEST(PclRaster, DecodersFollowTheirTables) {
  struct Case {
    int method;
    std::vector<uint8_t> data, seed, want;
  } cases[] = {
      {0, {1, 2, 3}, {}, {1, 2, 3, 0}},
      {1, {2, 0xAA, 0, 0xBB}, {}, {0xAA, 0xAA, 0xAA, 0xBB}},
      {1, {2, 0xAA, 0}, {}, {0, 0, 0, 0}},  // odd length: nothing
      {2, {0xFE, 0x11, 0x00, 0x22}, {}, {0x11, 0x11, 0x11, 0x22}},
      {2, {0x80, 0x01, 0x33, 0x44}, {}, {0x33, 0x44, 0, 0}},
      {3, {0x21, 0x55, 0x66}, {1, 2, 3, 4}, {1, 0x55, 0x66, 4}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(4, 0);
    if (!c.seed.empty()) row = c.seed;
    int32_t got = 0;
    const auto* d = c.data.data();
    const int32_t n = static_cast<int32_t>(c.data.size());
    switch (c.method) {
      case 0: DecodeUnencoded(d, n, row.data(), 4, &got); break;
      case 1: DecodeRunLength(d, n, row.data(), 4, &got); break;
      case 2: DecodeTiffPackBits(d, n, row.data(), 4, &got); break;
      default: DecodeDeltaRow(d, n, row.data(), 4, &got); break;
    }
    EXPECT_EQ(row, c.want) << c.method;
  }
  // Delta-row offsets of 31 and 255 continue in further bytes.
  std::vector<uint8_t> row(400, 0);
  const uint8_t data[] = {0x1F, 0xFF, 0x02, 0x77};  // offset 31 + 255 + 2 = 288
  int32_t got = 0;
  DecodeDeltaRow(data, 4, row.data(), 400, &got);
  EXPECT_EQ(row[288], 0x77);
  EXPECT_EQ(got, 289);
  // An offset past the row ends the row.
  const uint8_t past[] = {0x1F, 0xFF, 0xFF, 0xFF, 0x10, 0x77};
  DecodeDeltaRow(past, 6, row.data(), 400, &got);
  EXPECT_EQ(got, 400);
}

namespace {

std::string RasterJob(const std::vector<std::string>& rows, int method, int width = 16) {
  std::string job = kE + "E" + kE + "*t300R" + kE + "*r" + std::to_string(width) + "S" + kE + "*r1A" + kE + "*b" +
                    std::to_string(method) + "M";
  for (const std::string& r : rows) job += kE + "*b" + std::to_string(r.size()) + "W" + r;
  return job;
}

}  // namespace

TEST(PclRaster, RowsBecomeOneBitmapBeforeTheText) {
  const std::string job = RasterJob({std::string("\xF0\x00", 2), std::string("\x0F\x00", 2)}, 0) + "Hi";
  const Page p = RunJob(job);
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_GE(p.items.size(), 2u);
  EXPECT_EQ(p.items[0].kind, static_cast<uint32_t>(VEC_KIND_RASTER));
  EXPECT_EQ(p.items.back().kind, static_cast<uint32_t>(VEC_KIND_TEXT));
  const Item& b = p.items[0];
  // Zero bytes at the right are trimmed to whole inked bytes.
  EXPECT_EQ(b.bitmapWidth, 8);
  EXPECT_EQ(b.bitmapHeight, 2);
  EXPECT_EQ(b.rows[0][0], 0xF0);
  EXPECT_EQ(b.rows[1][0], 0x0F);
  // Placed at the cursor (75, 150 + 37.5), one dot per pixel at 300 dpi.
  EXPECT_NEAR(b.points[0].x, 75, 1e-9);
  EXPECT_NEAR(p.pageLength - b.points[0].y, 150 + 37.5, 1e-9);
  EXPECT_NEAR(b.points[0].y - b.points[1].y, 2, 1e-9);
}

TEST(PclRaster, AdaptiveAndOtherMethods) {
  // Adaptive: an unencoded row AB CD, then three blank rows, then two copies.
  const Page a = RunJob(RasterJob({std::string("\x00\x00\x02\xAB\xCD\x04\x00\x03\x05\x00\x02", 11)}, 5) + kE + "*rB");
  const std::vector<Item> b = a.Of(VEC_KIND_RASTER);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].bitmapHeight, 6);
  EXPECT_EQ(b[0].rows[0][0], 0xAB);
  EXPECT_EQ(b[0].rows[0][1], 0xCD);
  EXPECT_EQ(b[0].rows[1][0], 0x00);
  EXPECT_EQ(b[0].rows[5][0], 0x00);  // copies of the last row added (blank)
  // ESC * b 9 M is method 0; PackBits and delta rows through the job.
  EXPECT_EQ(RunJob(RasterJob({"\x81\x82"}, 9) + kE + "*rB").Of(VEC_KIND_RASTER)[0].rows[0][0], 0x81);
  const Page pb = RunJob(RasterJob({std::string("\xFF\x3C", 2)}, 2) + kE + "*rB");
  EXPECT_EQ(pb.Of(VEC_KIND_RASTER)[0].rows[0][1], 0x3C);
  const Page dr = RunJob(RasterJob({std::string("\x01\xAA\xBB", 3), std::string("\x00\x11", 2)}, 3) + kE + "*rB");
  const Item d = dr.Of(VEC_KIND_RASTER)[0];
  EXPECT_EQ(d.rows[1][0], 0x11);
  EXPECT_EQ(d.rows[1][1], 0xAA);
  // ESC * t 72 R keeps 72 and ends the command: 8 pixels become 33.3 dots.
  const std::string t72 = kE + "E" + kE + "*t72r300R" + kE + "*r8S" + kE + "*r1A" + kE + "*b1W\xFF" + kE + "*rB";
  const Item r72 = RunJob(t72).Of(VEC_KIND_RASTER)[0];
  EXPECT_NEAR(r72.points[1].x - r72.points[0].x, 8 * 300.0 / 72, 1e-6);
}

TEST(PclRaster, HostileSizesStayBounded) {
  // A width of two billion pixels: the rows are refused, the page loads.
  const Page w = RunJob(kE + "E" + kE + "*r2000000000S" + kE + "*r1A" + kE + "*b2W\xFF\xFF" + kE + "*rB" + "text");
  EXPECT_EQ(w.status, VK_SUCCESS);
  EXPECT_TRUE(w.Of(VEC_KIND_RASTER).empty());
  EXPECT_EQ(w.Of(VEC_KIND_TEXT).size(), 1u);
  // Adaptive blocks of 65535 blank rows, many times: bounded by the page.
  std::string blocks;
  for (int i = 0; i < 40; ++i) blocks += std::string("\x04\xFF\xFF", 3);
  const Page a = RunJob(RasterJob({blocks}, 5, 64) + kE + "*rB");
  EXPECT_EQ(a.status, VK_SUCCESS);
  const std::vector<Item> b = a.Of(VEC_KIND_RASTER);
  // All rows blank: the bitmap may be made or not, but never past the page.
  for (const Item& i : b) EXPECT_LE(i.bitmapHeight, 3301);
  // CMYK raster without the conversion library: rows dropped, the rest drawn.
  const Page c = RunJob(kE + "E" + kE + "*r-4U" + kE + "*r1A" + kE + "*b2W\xFF\xFF" + kE + "*rC" + "ok", false,
                        "VKDIS_missing.so");
  EXPECT_EQ(c.status, VK_SUCCESS);
  EXPECT_TRUE(c.Of(VEC_KIND_RASTER).empty());
  EXPECT_EQ(c.Of(VEC_KIND_TEXT).size(), 1u);
}

TEST(PclRaster, CmykRowsThroughTheConversionLibrary) {
  // Two pixels a row; planes C, M, Y, then K with the row.
  const std::string planes = kE + "*b2V" + std::string("\x40\x00", 2) + kE + "*b2V" + std::string("\x00\x80", 2) +
                             kE + "*b2V" + std::string("\x10\x00", 2) + kE + "*b2W" + std::string("\x20\xFF", 2);
  const std::string job = kE + "E" + kE + "*t300R" + kE + "*r2S" + kE + "*r-4U" + kE + "*r1A" + planes + planes + kE +
                          "*rC" + "after";
  const Page p = RunJob(job);
  ASSERT_EQ(p.status, VK_SUCCESS);
  const std::vector<Item> b = p.Of(VEC_KIND_RASTER);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].bitmapWidth, 2);
  EXPECT_EQ(b[0].bitmapHeight, 2);
  // R = 255 - min(255, C + K), G likewise from M, B from Y (rows hold B, G, R).
  const std::vector<uint8_t>& row = b[0].rows[0];
  EXPECT_EQ(row[2], 255 - (0x40 + 0x20));
  EXPECT_EQ(row[1], 255 - 0x20);
  EXPECT_EQ(row[0], 255 - (0x10 + 0x20));
  EXPECT_EQ(row[3], 0);  // K 0xFF: black
  EXPECT_EQ(row[4], 0);
  EXPECT_EQ(row[5], 0);
  EXPECT_EQ(p.Of(VEC_KIND_TEXT).size(), 1u);
  // Without the library the image is dropped and the page still loads.
  const Page none = RunJob(job, false, "VKDIS_missing.so");
  EXPECT_EQ(none.status, VK_SUCCESS);
  EXPECT_TRUE(none.Of(VEC_KIND_RASTER).empty());
  EXPECT_EQ(none.Of(VEC_KIND_TEXT).size(), 1u);
}

TEST(PclHpgl, WindowsClipAndAreNotContent) {
  const Page p = RunJob("IN;SP1;IW0,0,1000,1000;PD2000,2000;IW0,0,1000,1000;IW;", true);
  int windows = 0;
  for (const Item& i : p.items)
    if (i.kind == VEC_KIND_POLYDRAW && (i.flags & 16)) {
      ++windows;
      EXPECT_EQ(i.types, (std::vector<uint8_t>{6, 2, 2, 3}));
      EXPECT_EQ(i.pen.u.log.style, 5u);
    }
  // The repeated rectangle adds nothing; IW without parameters adds the text area.
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(p.Of(VEC_KIND_POLYLINE).size(), 1u);
  // Equal corners make no window.
  const Page e = RunJob("IN;SP1;IW5,5,5,5;PD10,10;", true);
  EXPECT_EQ(e.items.size(), 1u);
}

TEST(PclHpgl, HostilePlotParameters) {
  // PS beyond what the page bitmap takes is refused with a clear status.
  EXPECT_EQ(RunJob("IN;PS1000000000000,1000000000000;PD100,100;", true).status, VK_ERR_FORMAT);
  // A sane PS sizes the page of a plot file.
  const Page ok = RunJob("IN;PS10160,7620;SP1;PD100,100;", true);
  EXPECT_EQ(ok.status, VK_SUCCESS);
  EXPECT_NEAR(ok.pageLength, (7620 + 1280) / 3.3867, 0.01);
  // IW and SC with equal corners, huge angles and counts: no crash.
  for (const char* t : {"IN;IW10,10,10,10;SC5,5,5,5;PD10,10;", "IN;SP1;PA0,0;AA0,0,1e30;",
                        "IN;SP1;LT99999999999;PW1e300;CI1e300;", "IN;SP1;RO45;SC0,10,0,10,1;PD5,5;",
                        "IN;SP1;PM0;PD1,1;PM1;CI5;PM2;FP;EP;"}) {
    const Page p = RunJob(t, true);
    EXPECT_TRUE(p.status == VK_SUCCESS || p.status < 0) << t;
  }
}

namespace {

// Ink mask of a page: one byte per pixel, 1 = black.
TEST(PclRaster, ColourRowsByPlane) {
  // Eight pixels: pixel x takes bit (7 - x) of plane j as bit j of its index.
  // Row 1 sends planes F0, CC, AA; row 2 as delta rows changes plane 0 to 0F only.
  const uint8_t rows[2][3] = {{0xF0, 0xCC, 0xAA}, {0x0F, 0xCC, 0xAA}};
  const std::string planes = kE + "*b1V\xF0" + kE + "*b1V\xCC" + kE + "*b1W\xAA" + kE + "*b3M" + kE + "*b2V" +
                             std::string("\x00\x0F", 2) + kE + "*b0V" + kE + "*b0W";
  using Colour = std::vector<uint8_t>;  // B, G, R
  auto bits = [](bool cmy) {
    return [cmy](int index) {
      Colour bgr(3);
      for (int k = 0; k < 3; ++k) bgr[2 - k] = (((index >> k) & 1) != cmy) ? 255 : 0;
      return bgr;
    };
  };
  const uint8_t entry[4][3] = {{30, 20, 10}, {60, 50, 40}, {90, 80, 70}, {120, 110, 100}};
  struct Case {
    const char* name;
    std::string setup;
    int planes;
    std::function<Colour(int)> colour;
  } cases[] = {
      {"ESC * r 3 U", kE + "*r3U", 3, bits(false)},
      {"ESC * r -3 U", kE + "*r-3U", 3, bits(true)},
      {"direct by plane", kE + "*v6W" + std::string("\x00\x02\x01\x01\x01\x01", 6), 3, bits(false)},
      {"direct by plane, CMY", kE + "*v6W" + std::string("\x01\x02\x01\x01\x01\x01", 6), 3, bits(true)},
      // An unassigned palette of 3 bits: black, red, green, yellow, blue, magenta, cyan, white.
      {"indexed by plane, default palette", kE + "*v6W" + std::string("\x00\x00\x03\x08\x08\x08", 6), 3, bits(false)},
      {"indexed by plane, assigned palette",
       kE + "*v6W" + std::string("\x00\x00\x02\x08\x08\x08", 6) + kE + "*v10a20b30c0I" + kE + "*v40a50b60c1I" + kE +
           "*v70a80b90c2I" + kE + "*v100a110b120c3I",
       2, [&](int index) { return Colour{entry[index][0], entry[index][1], entry[index][2]}; }},
  };
  for (const Case& c : cases) {
    const std::string job = kE + "E" + kE + "*t300R" + kE + "*r8S" + c.setup + kE + "*r1A" + planes + kE + "*rC" + "after";
    const Page p = RunJob(job);
    ASSERT_EQ(p.status, VK_SUCCESS) << c.name;
    const std::vector<Item> b = p.Of(VEC_KIND_RASTER);
    ASSERT_EQ(b.size(), 1u) << c.name;
    EXPECT_EQ(b[0].bitmapWidth, 8) << c.name;
    ASSERT_EQ(b[0].bitmapHeight, 2) << c.name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) {
        int index = 0;
        for (int j = 0; j < c.planes; ++j) index |= ((rows[y][j] >> (7 - x)) & 1) << j;
        const Colour want = c.colour(index);
        const Colour got(b[0].rows[static_cast<size_t>(y)].begin() + 3 * x, b[0].rows[static_cast<size_t>(y)].begin() + 3 * x + 3);
        EXPECT_EQ(got, want) << c.name << " row " << y << " pixel " << x;
      }
    EXPECT_EQ(p.Of(VEC_KIND_TEXT).size(), 1u) << c.name;
  }
  // ESC * r 1 U afterwards: rows are monochrome again.
  const Page mono = RunJob(kE + "E" + kE + "*r3U" + kE + "*r1U" + kE + "*r8S" + kE + "*r1A" + kE + "*b1W\xF0" + kE + "*rB");
  ASSERT_EQ(mono.Of(VEC_KIND_RASTER).size(), 1u);
  EXPECT_EQ(mono.Of(VEC_KIND_RASTER)[0].rows[0][0], 0xF0);
}

struct Mask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> ink;
  uint8_t At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? ink[static_cast<size_t>(y) * width + x] : 0;
  }
};

Mask ReadPbm(const std::string& bytes) {
  Mask m;
  size_t i = 0;
  int fields = 0;
  int32_t values[2] = {0, 0};
  if (bytes.compare(0, 2, "P4") != 0) return m;
  i = 2;
  while (fields < 2 && i < bytes.size()) {
    if (bytes[i] == '#') {
      while (i < bytes.size() && bytes[i] != '\n') ++i;
    } else if (bytes[i] >= '0' && bytes[i] <= '9') {
      int32_t v = 0;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') v = v * 10 + (bytes[i++] - '0');
      values[fields++] = v;
      continue;
    }
    ++i;
  }
  ++i;  // the single white space after the height
  m.width = values[0];
  m.height = values[1];
  const size_t stride = static_cast<size_t>((m.width + 7) / 8);
  if (bytes.size() < i + stride * m.height) return Mask{};
  m.ink.resize(static_cast<size_t>(m.width) * m.height);
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x)
      m.ink[static_cast<size_t>(y) * m.width + x] =
          (static_cast<uint8_t>(bytes[i + y * stride + x / 8]) >> (7 - x % 8)) & 1;
  return m;
}

// Page of a job through fltInfo and fltLoad at 300 dpi, as an ink mask.
Mask LoadMask(const std::string& job, int32_t page) {
  Mask m;
  MemoryFile file(job);
  HostCall call;
  call.options.XResolution = call.options.YResolution = 300;
  const VKRHANDLE h = file.Open();
  const int st = call.Info(h, page);
  V_RedirectedClose(h);
  if (st != VK_SUCCESS) return m;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, call.info.Width, call.info.Height, 24);
  pcl_test::Rows rows;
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
  if (loaded != VK_SUCCESS) return m;
  m.width = call.info.Width;
  m.height = static_cast<int32_t>(rows.rows.size());
  m.ink.resize(static_cast<size_t>(m.width) * m.height);
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const uint8_t* p = &rows.rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 3];
      m.ink[static_cast<size_t>(y) * m.width + x] = (p[0] + p[1] + p[2]) < 384 ? 1 : 0;
    }
  return m;
}

// The shift of b that best matches a, from the ink profiles of rows and columns.
int32_t BestShift(const std::vector<double>& a, const std::vector<double>& b, int32_t range) {
  int32_t best = 0;
  double bestCost = -1;
  for (int32_t d = -range; d <= range; ++d) {
    double cost = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const int64_t j = static_cast<int64_t>(i) - d;
      const double v = j >= 0 && j < static_cast<int64_t>(b.size()) ? b[static_cast<size_t>(j)] : 0;
      cost += std::fabs(a[i] - v);
    }
    if (bestCost < 0 || cost < bestCost) bestCost = cost, best = d;
  }
  return best;
}

}  // namespace

TEST(PclRaster, GhostscriptPrinterJobsMatchItsOwnRendering) {
  if (!pcl_test::HaveFixture("gs_ljet4.pcl") || !pcl_test::HaveFixture("gs_ref_1.pbm"))
    GTEST_SKIP() << "Ghostscript or LibreOffice missing";
  for (const char* device : {"gs_ljet4.pcl", "gs_ljet3.pcl", "gs_ljet2p.pcl", "gs_laserjet.pcl"}) {
    for (int32_t page = 1; page <= 2; ++page) {
      const Mask ref = ReadPbm(pcl_test::Fixture("gs_ref_" + std::to_string(page) + ".pbm"));
      const Mask got = LoadMask(pcl_test::Fixture(device), page);
      ASSERT_GT(ref.width, 0);
      ASSERT_GT(got.width, 0) << device;
      std::vector<double> refCols(static_cast<size_t>(ref.width)), gotCols(static_cast<size_t>(ref.width));
      std::vector<double> refRows(static_cast<size_t>(ref.height)), gotRows(static_cast<size_t>(ref.height));
      int64_t refInk = 0;
      for (int32_t y = 0; y < ref.height; ++y)
        for (int32_t x = 0; x < ref.width; ++x) {
          refCols[static_cast<size_t>(x)] += ref.At(x, y);
          refRows[static_cast<size_t>(y)] += ref.At(x, y);
          gotCols[static_cast<size_t>(x)] += got.At(x, y);
          gotRows[static_cast<size_t>(y)] += got.At(x, y);
          refInk += ref.At(x, y);
        }
      ASSERT_GT(refInk, 1000);
      const int32_t dx = BestShift(refCols, gotCols, 100), dy = BestShift(refRows, gotRows, 100);
      int64_t differ = 0;
      for (int32_t y = 0; y < ref.height; ++y)
        for (int32_t x = 0; x < ref.width; ++x) differ += ref.At(x, y) != got.At(x - dx, y - dy);
      const double agree = 1.0 - static_cast<double>(differ) / (static_cast<double>(ref.width) * ref.height);
      std::printf("%s page %d: shift (%d, %d), %.5f of the pixels agree\n", device, page, dx, dy, agree);
      // Each Ghostscript printer model adds its own margins; the shift is written, not judged.
      EXPECT_LT(std::abs(dx), 100) << device;
      EXPECT_LT(std::abs(dy), 100) << device;
      EXPECT_GE(agree, 0.999) << device << " page " << page;
    }
  }
}

namespace {

const std::string& PlotDir() {
  static const std::string dir = [] {
    const std::string out = pcl_test::MadeFolder("pcl_plots");
    if (out.empty()) return std::string();
    const std::string command = pcl_test::Env("VK_PYTHON", "/usr/bin/python3") + " " +
                                pcl_test::Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_hpgl_plots.py " + out;
    return std::system(command.c_str()) == 0 ? out : std::string();
  }();
  return dir;
}

// A long plot answers the host's stop while it is read, and a plot whose
// stop check says go on reads whole.
TEST(PclHpgl, LongPlotsAnswerTheHostsStop) {
  std::string plot = "IN;SP1;";
  for (int i = 0; i < 50000; ++i) plot += "PU" + std::to_string(i % 1000) + ",0;PD" + std::to_string(i % 1000) + ",500;";
  MemoryFile file(plot);
  struct Case {
    int answer;
    int status;
  };
  for (const Case c : {Case{VK_ERR_USER_ABORT, VK_ERR_USER_ABORT}, Case{VK_SUCCESS, VK_SUCCESS}}) {
    SCOPED_TRACE(c.answer);
    static int answer;
    answer = c.answer;
    StatusCallbackRecord stop{};
    stop.Callback = [](int32_t, void*) -> int { return answer; };
    HostCall call;
    call.status = &stop;
    const VKRHANDLE h = file.Open();
    EXPECT_EQ(call.Info(h, 1), c.status);
    V_RedirectedClose(h);
  }
}

// Renders a plot through the entries at the given resolution into a PGM file.
bool RenderPlot(const std::string& bytes, int32_t dpi, const std::string& out, int32_t* format) {
  MemoryFile file(bytes);
  HostCall call;
  call.options.XResolution = call.options.YResolution = dpi;
  const VKRHANDLE h = file.Open();
  const int st = call.Info(h, 1);
  V_RedirectedClose(h);
  *format = call.info.Format;
  if (st != VK_SUCCESS) return false;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, call.info.Width, call.info.Height, 24);
  pcl_test::Rows rows;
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
  if (loaded != VK_SUCCESS || rows.rows.empty()) return false;
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P5\n%d %d\n255\n", call.info.Width, static_cast<int>(rows.rows.size()));
  for (const std::vector<uint8_t>& row : rows.rows)
    for (int32_t x = 0; x < call.info.Width; ++x)
      std::fputc((row[static_cast<size_t>(x) * 3] + row[static_cast<size_t>(x) * 3 + 1] +
                  row[static_cast<size_t>(x) * 3 + 2]) / 3,
                 f);
  std::fclose(f);
  return true;
}

// The thinned-ink IoU of two pages (make_hpgl_plots.py --iou); -1 when the
// script gives nothing.
double PlotIou(const std::string& a, const std::string& b) {
  const std::string command = pcl_test::Env("VK_PYTHON", "/usr/bin/python3") + " " +
                              pcl_test::Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_hpgl_plots.py --iou " + a +
                              " " + b;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  return read ? std::atof(line) : -1;
}

}  // namespace

TEST(PclHpgl, PlotsRenderLikeTheReferencePlotter) {
  const std::string& dir = PlotDir();
  ASSERT_FALSE(dir.empty());
  if (access((dir + "/frame.png").c_str(), R_OK) != 0) GTEST_SKIP() << "hp2xx missing";
  for (const char* name : {"frame", "shapes", "wedges", "polygon", "scaled", "rotated", "encoded"}) {
    const std::string ours = dir + "/" + name + ".ours.pgm";
    int32_t format = 0;
    ASSERT_TRUE(RenderPlot(pcl_test::Slurp(dir + "/" + name + ".plt"), 100, ours, &format)) << name;
    EXPECT_EQ(format, 137) << name;
    const double iou = PlotIou(ours, dir + "/" + name + ".png");
    ASSERT_GE(iou, 0) << name;
    std::printf("%s: ink IoU %.4f against hp2xx\n", name, iou);
    // hp2xx draws a circle under anisotropic scaling as an ellipse; the plug-in keeps a circle.
    // EP edges keep the width 0 of the polygon buffer (PW does not apply); hp2xx draws them with the pen's width.
    const std::string n = name;
    EXPECT_GE(iou, n == "scaled" ? 0.6 : n == "polygon" ? 0.8 : 0.9) << name;
  }
}

// hp2xx's own PCL raster job of each plot renders like its PNG of the plot.
TEST(PclRaster, ReferencePlotterRasterJobsRenderLikeItsImages) {
  const std::string& dir = PlotDir();
  ASSERT_FALSE(dir.empty());
  if (access((dir + "/frame.hp2xx.pcl").c_str(), R_OK) != 0) GTEST_SKIP() << "hp2xx missing";
  for (const char* name : {"frame", "shapes", "wedges", "polygon", "scaled", "rotated", "encoded"}) {
    const std::string ours = dir + "/" + name + ".hp2xx.pgm";
    int32_t format = 0;
    ASSERT_TRUE(RenderPlot(pcl_test::Slurp(dir + "/" + name + ".hp2xx.pcl"), 100, ours, &format)) << name;
    EXPECT_NE(format, 137) << name;
    const double iou = PlotIou(ours, dir + "/" + name + ".png");
    ASSERT_GE(iou, 0) << name;
    std::printf("%s: hp2xx PCL job against its PNG, ink IoU %.4f\n", name, iou);
    EXPECT_GE(iou, 0.98) << name;
  }
}

// Inside a PCL job a plot is clipped to its picture frame; the PCL drawing after it only to the page inset.
TEST(PclHpgl, PlotsInsidePclAreClippedToThePictureFrame) {
  // A 1-inch frame at (300, 300) from the text origin; a line of 3 inches from its left edge, half an inch up;
  // then a PCL rule at the right of the frame.
  const std::string job = kE + "E" + kE + "*p300x300Y" + kE + "*c720x720Y" + kE + "*c0T" + kE + "%1B" +
                          "IN;SP1;PW1;PU0,508;PD3048,508;" + kE + "%1A" + kE + "*p900x300Y" + kE + "*c30a30b0P";
  const Page p = RunJob(job);
  ASSERT_EQ(p.status, VK_SUCCESS);
  std::vector<Item> windows;
  for (const Item& i : p.items)
    if (i.kind == VEC_KIND_POLYDRAW && (i.flags & 16)) windows.push_back(i);
  ASSERT_EQ(windows.size(), 2u);
  const double left = 75 + 300, top = 150 + 300;
  EXPECT_NEAR(windows[0].points[0].x, left, 1e-6);
  EXPECT_NEAR(windows[0].points[2].x, left + 300, 1e-6);
  EXPECT_NEAR(windows[0].points[0].y, p.pageLength - (top + 300), 1e-6);
  EXPECT_NEAR(windows[0].points[2].y, p.pageLength - top, 1e-6);
  EXPECT_NEAR(windows[1].points[0].x, 50, 1e-6);
  EXPECT_NEAR(windows[1].points[0].y, 50, 1e-6);
  const Mask m = LoadMask(job, 1);
  ASSERT_GT(m.width, 0);
  const int32_t row = static_cast<int32_t>(top + 150);  // the line, half an inch above the frame's bottom
  int32_t inside = 0, outside = 0, rule = 0;
  for (int32_t y = row - 8; y <= row + 8; ++y) {
    for (int32_t x = static_cast<int32_t>(left) + 20; x < static_cast<int32_t>(left) + 280; ++x) inside += m.At(x, y);
    for (int32_t x = static_cast<int32_t>(left) + 320; x < static_cast<int32_t>(left) + 500; ++x) outside += m.At(x, y);
  }
  for (int32_t y = 150 + 300 + 5; y < 150 + 300 + 25; ++y)
    for (int32_t x = 75 + 900 + 5; x < 75 + 900 + 25; ++x) rule += m.At(x, y);
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(rule, 400);
}

TEST(PclRaster, ConcurrentLoadsOfRasterAndPlotEqualSerialLoads) {
  std::vector<std::string> jobs = {RasterJob({std::string("\xF0\x0F", 2), std::string("\x81\x42", 2)}, 0) + "Hi",
                                   std::string("IN;SP1;PW0.5;PA100,100;PD2000,100,2000,1500;CI300;PM0;PD500,0,0,500;PM2;FP;")};
  if (pcl_test::HaveFixture("gs_ljet4.pcl")) jobs.push_back(pcl_test::Fixture("gs_ljet4.pcl"));
  for (const std::string& job : jobs) {
    const Mask alone = LoadMask(job, 1);
    ASSERT_GT(alone.width, 0);
    std::atomic<int> differ{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        const Mask m = LoadMask(job, 1);
        if (m.width != alone.width || m.ink != alone.ink) ++differ;
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(differ.load(), 0);
  }
}

namespace {

// Page 1 of a job drawn both ways at 300 dpi: row by row from its rasters when
// allowed, and through the drawing library.
struct TwoWays {
  int direct = 0, drawn = 0;
  pcl_test::Rows composed, painted;
};

TwoWays RenderBothWays(const std::string& job, int32_t page, int32_t dpi = 300) {
  TwoWays t;
  MemoryFile file(job);
  const VKRHANDLE h = file.Open();
  PclLoadOptions options{};
  PageList pages;
  BuildPageList(h, options, &pages, 0);
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), options);
  VecDrawing d{};
  V_VecInit(&d);
  s->drawing = &d;
  InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, page);
  const int32_t w = static_cast<int32_t>(std::lround(s->pageWidth * dpi / 300));
  const int32_t ht = static_cast<int32_t>(std::lround(s->pageLength * dpi / 300));
  ReleaseInterpreterState(s.get());
  for (int way = 0; way < 2; ++way) {
    BITMAPHANDLE bitmap{};
    V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, w, ht, 24);
    FilterLoadRecord r{};
    r.Bitmap = &bitmap;
    r.Callback = RowSink;
    r.UserData = way == 0 ? &t.composed : &t.painted;
    r.PageWidth = w;
    r.PageHeight = ht;
    (way == 0 ? t.direct : t.drawn) = RenderPageToHost(&r, &d, way == 0 ? 1 : 0);
    V_FreeBitmap(&bitmap);
  }
  V_VecFree(&d);
  V_RedirectedClose(h);
  return t;
}

}  // namespace

TEST(PclRaster, RasterPagesComposedRowByRowEqualTheDrawnPage) {
  // Two rasters overlapping (the later one's white pixels cover the earlier one's ink),
  // a raster at 150 dpi (scaled: drawn), a raster with text (drawn), and Ghostscript's pages.
  const std::string overlap = kE + "E" + kE + "*t300R" + kE + "*p0x300Y" + kE + "*r16S" + kE + "*r1A" + kE +
                              "*b2W\xFF\xFF" + kE + "*b2W\xF0\x0F" + kE + "*rB" + kE + "*p-2Y" + kE + "*r1A" + kE +
                              "*b2W" + std::string("\x0F\x00", 2) + kE + "*rB";
  const std::string scaled = kE + "E" + kE + "*t150R" + kE + "*r16S" + kE + "*r1A" + kE + "*b2W\xAA\x55" + kE + "*rB";
  struct Case {
    std::string name, job;
    int32_t page;
    bool direct;
  };
  std::vector<Case> cases = {{"overlap", overlap, 1, true},
                             {"scaled", scaled, 1, false},
                             {"with text", RasterJob({std::string("\xF0\x0F", 2)}, 0) + "Hi", 1, false}};
  if (pcl_test::HaveFixture("gs_ljet4.pcl"))
    for (const char* device : {"gs_ljet4.pcl", "gs_laserjet.pcl"})
      for (int32_t page = 1; page <= 2; ++page) cases.push_back({device, pcl_test::Fixture(device), page, true});
  for (const Case& c : cases) {
    const int64_t before = PclDirectPageCount();
    const TwoWays t = RenderBothWays(c.job, c.page);
    ASSERT_EQ(t.direct, VK_SUCCESS) << c.name;
    ASSERT_EQ(t.drawn, VK_SUCCESS) << c.name;
    EXPECT_EQ(PclDirectPageCount() - before, c.direct ? 1 : 0) << c.name;
    ASSERT_EQ(t.composed.rows.size(), t.painted.rows.size()) << c.name;
    int64_t differ = 0, ink = 0;
    for (size_t y = 0; y < t.painted.rows.size(); ++y)
      for (size_t x = 0; x < t.painted.rows[y].size(); ++x) {
        differ += t.composed.rows[y][x] != t.painted.rows[y][x];
        ink += t.painted.rows[y][x] < 128;
      }
    EXPECT_GT(ink, 0) << c.name;
    EXPECT_EQ(differ, 0) << c.name << " page " << c.page;
  }
}

// A raster block over ink drawn before it: by the transparency modes, its
// white pixels leave the ink (source transparent, the default) or paint over
// it (ESC * v 1 N); a white pattern on its ink paints white only when the
// pattern is opaque (ESC * v 1 O); a colour raster's white shows the page
// under it while the pattern is transparent. Both ways of drawing agree.
TEST(PclRaster, WhitePixelsFollowTheTransparencyModes) {
  auto at = [](const std::string& xy) { return kE + "*p" + xy; };
  // 40 rows of 80 pixels at (400, 290) dots, over the rule's y 300..330.
  auto block = [&](const std::string& row) {
    std::string b = at("400x290Y") + kE + "*t300R" + kE + "*r1A";
    for (int y = 0; y < 40; ++y) b += kE + "*b10W" + row;
    return b + kE + "*rB";
  };
  const std::string white = std::string(9, '\0') + "\x01", black(10, '\xFF');
  // The same block as 24-bit colour (ESC * v 6 W: RGB, direct by pixel): white, its last pixel black.
  std::string colour = kE + "*v6W" + std::string("\x00\x03\x08\x08\x08\x08", 6) + at("400x290Y") + kE + "*t300R" +
                       kE + "*r80S" + kE + "*r1A";
  for (int y = 0; y < 40; ++y) colour += kE + "*b240W" + std::string(237, '\xFF') + std::string(3, '\0');
  colour += kE + "*rC";
  const std::string rule = at("300x300Y") + kE + "*c600a30b0P";
  struct Case {
    std::string name, modes, under, over;
    bool keepsInk, direct;
  };
  const std::vector<Case> cases = {
      {"rule, white raster", "", rule, block(white), true, false},
      {"rule, white raster, opaque source", kE + "*v1N", rule, block(white), false, false},
      {"rule, black raster in a transparent white pattern", kE + "*v1T", rule, block(black), true, false},
      {"rule, black raster in an opaque white pattern", kE + "*v1T" + kE + "*v1O", rule, block(black), false, false},
      {"rule, white colour raster", "", rule, colour, true, false},
      {"rule, white colour raster, opaque pattern", kE + "*v1O", rule, colour, false, false},
      {"black raster, white raster", "", block(black), block(white), true, true},
      {"black raster, white raster, opaque source", kE + "*v1N", block(black), block(white), false, true},
  };
  for (const Case& c : cases) {
    const int64_t before = PclDirectPageCount();
    const TwoWays t = RenderBothWays(kE + "E" + c.modes + c.under + c.over, 1);
    ASSERT_EQ(t.direct, VK_SUCCESS) << c.name;
    ASSERT_EQ(t.drawn, VK_SUCCESS) << c.name;
    EXPECT_EQ(PclDirectPageCount() - before, c.direct ? 1 : 0) << c.name;
    const auto& rows = t.painted.rows;
    ASSERT_GT(rows.size(), 340u) << c.name;
    // PCL positions start at the printable area, 75 dots in and 150 down.
    auto dark = [&](int x, int y) { return rows[y + 150][(x + 75) * 3] < 128; };
    // Under the raster's white, at the rule's (or first raster's) rows; its
    // own black column at x 479 and the rule beside it always show.
    int inkUnder = 0;
    for (int y = 305; y < 325; ++y)
      for (int x = 410; x < 470; ++x) inkUnder += dark(x, y);
    EXPECT_EQ(inkUnder, c.keepsInk ? 20 * 60 : 0) << c.name;
    if (c.over == block(white) || c.over == colour) {
      EXPECT_TRUE(dark(479, 315)) << c.name;
    }
    if (c.under == rule) {
      EXPECT_TRUE(dark(700, 315)) << c.name;
    }
    int64_t differ = 0;
    for (size_t y = 0; y < rows.size(); ++y) differ += t.composed.rows[y] != rows[y];
    EXPECT_EQ(differ, 0) << c.name;
  }
}

TEST(PclRaster, RasterPagesComposedAtLowerResolutionsLookLikeTheDrawnPage) {
  if (!pcl_test::HaveFixture("gs_ljet4.pcl")) GTEST_SKIP() << "Ghostscript or LibreOffice missing";
  for (const char* device : {"gs_ljet4.pcl", "gs_ljet2p.pcl"})
    for (int32_t dpi : {150, 100, 72}) {
      const int64_t before = PclDirectPageCount();
      const TwoWays t = RenderBothWays(pcl_test::Fixture(device), 1, dpi);
      ASSERT_EQ(t.direct, VK_SUCCESS);
      ASSERT_EQ(t.drawn, VK_SUCCESS);
      EXPECT_EQ(PclDirectPageCount() - before, 1) << device << " " << dpi;
      ASSERT_EQ(t.composed.rows.size(), t.painted.rows.size());
      // Both shrink the rows with their own filters: greys within a few steps on average, few far apart.
      int64_t far = 0, total = 0;
      double sum = 0;
      for (size_t y = 0; y < t.painted.rows.size(); ++y)
        for (size_t x = 0; x + 2 < t.painted.rows[y].size(); x += 3) {
          const int a = t.composed.rows[y][x], b = t.painted.rows[y][x];
          far += std::abs(a - b) > 96;
          sum += std::abs(a - b);
          ++total;
        }
      const double farShare = static_cast<double>(far) / total, mean = sum / total;
      std::printf("%s at %d dpi: %.5f of pixels far apart, mean difference %.3f\n", device, dpi, farShare, mean);
      EXPECT_LT(farShare, 0.002) << device << " " << dpi;
      EXPECT_LT(mean, 2.0) << device << " " << dpi;
    }
}


namespace {

struct PlotScan {
  size_t pages = 0;
  std::vector<size_t> objects;  // per page, from interpreting it
  double width = 0, length = 0;  // of page 1
};

PlotScan ScanAndInterpret(const std::string& bytes, bool plot) {
  PlotScan r;
  MemoryFile file(bytes);
  const VKRHANDLE h = file.Open();
  PclLoadOptions options{};
  PageList pages;
  BuildPageList(h, options, &pages, plot ? 1 : 0);
  r.pages = pages.size();
  for (size_t page = 1; page <= pages.size(); ++page) {
    const Page p = InterpretPage(h, pages, options, static_cast<int32_t>(page), plot);
    EXPECT_EQ(p.status, VK_SUCCESS);
    r.objects.push_back(p.items.size());
    if (page == 1) r.width = p.pageWidth, r.length = p.pageLength;
  }
  V_RedirectedClose(h);
  return r;
}

}  // namespace

// The page scan reads plot blocks without keeping them: page counts and
// sizes stay those the interpretation of each page finds, also when a block
// spans the reader's buffers or an escape sits on a buffer's edge; every
// form of the page advance the interpreter obeys ends a page of the scan,
// and drawing after a plot's last advance is its last page.
TEST(PclHpgl, PageScanOfPlotBlocksAgreesWithTheInterpretation) {
  const std::string pad(8186, ' ');
  struct Case {
    const char* name;
    std::string bytes;
    bool plot;
    size_t pages;
    size_t blank = 0;  // the one page drawn empty, if any
  } cases[] = {
      {"one page", "IN;SP1;PA100,100;PD2000,2000;PU;", true, 1},
      {"two advances", "IN;SP1;PD100,100;PG;SP1;PD300,300;PG;", true, 2},
      {"blank page between", "IN;SP1;PD100,100;PG;PG;SP1;PD300,300;PG;", true, 3, 2},
      {"advance in a label", "IN;SP1;PD100,100;LBPG;\x03PU;PD200,200;PG;", true, 1},
      {"label across scan windows", "IN;SP1;PD100,100;LB" + std::string(5000, 'x') + "PG;PD200,200;PG;", true, 1},
      {"after a label", "IN;SP1;LBab\x03PG;SP1;PD300,300;PG;", true, 2},
      {"escape on a buffer edge", "IN;SP1;PD100,100;" + pad + "\x1b%0APU;", true, 1},
      {"long block", "IN;SP1;PD" + std::string(20000, '1') + ",5;PG;", true, 1},
      {"only spaces", std::string(9000, ' '), true, 1, 1},
      {"inside a job", "\x1b" "E\x1b%0BIN;SP1;PD100,100;PU;\x1b%0A\x0c\x1b%0BIN;SP1;PD50,50;\x1b%0A\x0c", false, 2},
      {"job block on a buffer edge", "\x1b" "E\x1b%0BIN;SP1;PD100,100;" + pad + "\x1b%0A\x0c" "abc\x0c", false, 2},
      {"advance with a parameter", "IN;SP1;PD100,100;PG1;SP1;PD300,300;PG;", true, 2},
      {"advances of both forms", "IN;SP1;PD100,100;PG;SP1;PD200,200;PG 1 ;;SP1;PD300,300;PG;", true, 3},
      {"advance before a command", "IN;SP1;PD100,100;PGSP1;PD300,300;PG;", true, 2},
      {"advance at a block's end", "IN;SP1;PD100,100;PG\x1b%0BIN;SP1;PD300,300;PG;", true, 2},
      // The advance is read whole from the next window: nothing of it is
      // taken for drawing on the blank page after it.
      {"advance's parameters across scan windows", "IN;SP1;PD100,100;" + std::string(4074, ' ') + "PG 1 ;PG;", true, 1},
      {"drawing after the last advance", "IN;SP1;PD100,100;PG;SP1;PD300,300;", true, 2},
      {"only a parameter advance", "IN;SP1;PD100,100;PG1;SP1;PD300,300;", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotScan r = ScanAndInterpret(c.bytes, c.plot);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.length, 0);
    // Every page carries what was drawn on it, a blank one nothing.
    for (size_t i = 0; i < r.objects.size(); ++i)
      EXPECT_EQ(r.objects[i] > 0, i + 1 != c.blank) << "page " << i + 1;
  }
}
