// PCL XL streams: streams built here (both bindings, page set-up, paths,
// shapes, images, text, hostile sizes) and Ghostscript's pxlmono/pxlcolor
// printer output judged against its own rendering of the source PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include <unistd.h>

#include "PclTestSupport.h"
#include "PclXl.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace {
namespace xltest {

using pcl_test::HostCall;
using pcl_test::MemoryFile;

// Writes PCL XL tags in one binding.
struct Xl {
  bool little;
  std::string b;
  explicit Xl(bool le = true) : little(le) { b = std::string(le ? ")" : "(") + " HP-PCL XL;2;0;test\n"; }
  void U16(uint32_t v) {
    if (little) b += char(v & 255), b += char(v >> 8 & 255);
    else b += char(v >> 8 & 255), b += char(v & 255);
  }
  void U32(uint32_t v) {
    if (little) U16(v & 0xFFFF), U16(v >> 16);
    else U16(v >> 16), U16(v & 0xFFFF);
  }
  Xl& Ub(int v) { b += char(0xC0), b += char(v); return *this; }
  Xl& Us(int v) { b += char(0xC1); U16(static_cast<uint32_t>(v)); return *this; }
  Xl& Xy(int x, int y) { b += char(0xD3); U16(static_cast<uint16_t>(x)); U16(static_cast<uint16_t>(y)); return *this; }
  Xl& Box(int x1, int y1, int x2, int y2) {
    b += char(0xE3);
    for (int v : {x1, y1, x2, y2}) U16(static_cast<uint16_t>(v));
    return *this;
  }
  Xl& Bytes(const std::string& s) {
    b += char(0xC8), b += char(0xC1);
    U16(static_cast<uint32_t>(s.size()));
    b += s;
    return *this;
  }
  Xl& A(int id) { b += char(0xF8), b += char(id); return *this; }
  Xl& Op(int op) { b += char(op); return *this; }
  Xl& Data(const std::string& d) { b += char(0xFA); U32(static_cast<uint32_t>(d.size())); b += d; return *this; }
  Xl& Session(int upm = 300) { return Xy(upm, upm).A(137).Ub(0).A(134).Op(0x41); }
  Xl& Page(int media = 0, int orient = 0) { return Ub(orient).A(40).Ub(media).A(37).Op(0x43); }
  std::string End() { return b + char(0x44) + char(0x42); }
};

struct Obj {
  uint32_t kind;
  std::vector<VecPoint> pts;
  uint32_t brush = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> types;
};

int Collect(VecDrawing*, void* descriptor, void* user) {
  auto* h = static_cast<VecObject*>(descriptor);
  auto* out = static_cast<std::vector<Obj>*>(user);
  Obj o{h->kind, {}, 0, h->flags, {}};
  if (h->kind == VEC_KIND_POLYDRAW) {
    auto* p = static_cast<VecPolyDrawObject*>(descriptor);
    if (p->count > 0) {
      o.pts.assign(p->points, p->points + p->count);
      o.types.assign(p->types, p->types + p->count);
    }
    o.brush = p->brush.u.plain.colour;
  } else if (h->kind == VEC_KIND_RASTER) {
    auto* r = static_cast<VecRasterObject*>(descriptor);
    o.pts = {r->p1, r->p2};
  } else if (h->kind == VEC_KIND_TEXT) {
    auto* t = static_cast<VecTextObject*>(descriptor);
    o.pts = {t->base};
  }
  out->push_back(o);
  return 1;
}

struct Parsed {
  int status = 0;
  int32_t pages = 0;
  double width = 0, length = 0;  // 1/300 inch
  VecPoint hi{};
  std::vector<Obj> objs;
};

Parsed Parse(const std::string& bytes, int32_t page = 1, LoadFromMemoryFunction load = nullptr) {
  Parsed r;
  PclInterpreterState s;
  InitInterpreterState(&s, PclLoadOptions{});
  s.loadFromMemory = load;
  VecDrawing d{};
  V_VecInit(&d);
  s.drawing = &d;
  r.status = ParsePclXlBuffer(&s, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                              page, &r.pages);
  r.width = s.pageWidth;
  r.length = s.pageLength;
  VecPoint lo{};
  V_VecGetParallelogram(&d, &lo, &r.hi);
  V_VecEnumObjectsRaw(&d, Collect, &r.objs);
  ReleaseInterpreterState(&s);
  V_VecFree(&d);
  return r;
}

TEST(PclXl, BindingsReadValuesInTheirByteOrder) {
  // Rectangle box (0x1234 = 4660 under ')'), page height 3300 at 300 units.
  for (bool le : {true, false}) {
    Xl x(le);
    x.Session().Page().Box(100, 200, 4660 / 10, 400).A(66).Op(0xA0);
    const Parsed p = Parse(x.End());
    ASSERT_EQ(p.status, VK_SUCCESS) << le;
    ASSERT_EQ(p.objs.size(), 1u);
    EXPECT_NEAR(p.objs[0].pts[0].x, 100, 0.5);
    EXPECT_NEAR(p.objs[0].pts[0].y, 3300 - 200, 0.5);
    EXPECT_NEAR(p.objs[0].pts[1].x, 466, 0.5);
  }
}

TEST(PclXl, MediaSizesByNumberNameAndOrientation) {
  struct Case {
    int upm;
    std::string name;
    int media, orient;
    double w, h;  // user units
  } cases[] = {{600, "", 0, 0, 5100, 6600},       {600, "", 0, 1, 6600, 5100},
               {300, "LEGAL", 0, 0, 2550, 4200},  {300, "JPOSTD", 0, 0, 2362, 1748},
               {300, "JPOST", 0, 0, 1181, 1748},  {300, "JIS B5", 0, 0, 2148, 3033},
               {300, "", 3, 0, 2175, 3150},       {300, "", 6, 0, 1237, 2850}};
  for (const Case& c : cases) {
    Xl x;
    x.Session(c.upm).Ub(c.orient).A(40);
    if (c.name.empty()) x.Ub(c.media).A(37);
    else x.Bytes(c.name).A(37);
    x.Op(0x43);
    const Parsed p = Parse(x.End());
    ASSERT_EQ(p.status, VK_SUCCESS) << c.name;
    EXPECT_NEAR(p.hi.x, c.w, 1.0) << c.name << " " << c.media;
    EXPECT_NEAR(p.hi.y, c.h, 1.0) << c.name << " " << c.media;
  }
}

TEST(PclXl, PathsFollowTheCursorAndPageOrigin) {
  Xl x;
  x.Session().Page();
  // Page origin (10, 20); LinePath to (100, 200) from cursor (0, 0), then a Bezier.
  x.Xy(10, 20).A(42).Op(0x75).Op(0x85).Xy(0, 0).A(76).Op(0x6B).Xy(100, 200).A(69).Op(0x9B);
  x.Xy(110, 200).A(81).Xy(120, 210).A(82).Xy(130, 230).A(69).Op(0x93).Op(0x84).Op(0x86);
  // A second PaintPath without NewPath draws nothing more.
  x.Op(0x86);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_EQ(p.objs.size(), 1u);
  const std::vector<VecPoint>& pts = p.objs[0].pts;
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_NEAR(pts[0].x, 10, 0.5);
  EXPECT_NEAR(pts[0].y, 3300 - 20, 0.5);
  EXPECT_NEAR(pts[1].x, 110, 0.5);
  EXPECT_NEAR(pts[1].y, 3300 - 220, 0.5);
  EXPECT_NEAR(pts[4].x, 140, 0.5);
  EXPECT_NEAR(pts[4].y, 3300 - 250, 0.5);
}

TEST(PclXl, SetCursorAndCloseSubPathStartTheNextFigure) {
  // Two triangles, the second begun by SetCursor (no CloseSubPath), a third
  // after CloseSubPath: three figures, not one outline joined by lines.
  Xl x;
  x.Session().Page().Op(0x85).Xy(100, 100).A(76).Op(0x6B);
  x.Xy(200, 100).A(69).Op(0x9B).Xy(100, 200).A(69).Op(0x9B);
  x.Xy(400, 100).A(76).Op(0x6B).Xy(500, 100).A(69).Op(0x9B).Xy(500, 200).A(69).Op(0x9B).Op(0x84);
  x.Xy(300, 400).A(69).Op(0x9B).Xy(200, 400).A(69).Op(0x9B).Op(0x86);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_EQ(p.objs.size(), 2u);  // the fill, then the stroke of the open figures
  std::vector<int> kinds;
  for (uint8_t t : p.objs[0].types) kinds.push_back(t & ~1);
  EXPECT_EQ(kinds, (std::vector<int>{6, 2, 2, 6, 2, 2, 6, 2, 2}));
  EXPECT_NEAR(p.objs[0].pts[6].x, 500, 0.5) << "the third figure starts at the cursor";
}

TEST(PclXl, LinePathDataBlocksOfEachPointType) {
  for (int type = 0; type < 4; ++type) {
    Xl x;
    x.Session().Page().Ub(0).A(4).Op(0x63).Op(0x85).Xy(50, 50).A(76).Op(0x6B);
    x.Ub(2).A(77).Ub(type).A(80).Op(0x9B);
    std::string d;
    if (type < 2) d = {char(10), char(20), char(type ? -5 : 30), char(40)};
    else {
      Xl y(true);
      y.b.clear();
      y.U16(10), y.U16(20), y.U16(type == 3 ? 0xFFFB : 30), y.U16(40);
      d = y.b;
    }
    x.Data(d).Op(0x86);
    const Parsed p = Parse(x.End());
    ASSERT_EQ(p.status, VK_SUCCESS);
    ASSERT_EQ(p.objs.size(), 1u) << type;
    ASSERT_EQ(p.objs[0].pts.size(), 3u);
    EXPECT_NEAR(p.objs[0].pts[2].x, (type == 1 || type == 3) ? -5 : 30, 0.5) << type;
  }
}

TEST(PclXl, ImagesKeepTheirWidthOverBlocksAndCompressions) {
  // A 3-pixel grey image in two blocks: raw, then run-length; then delta rows.
  for (int mode : {0, 1, 3}) {
    Xl x;
    x.Session().Page().Ub(1).A(3).Op(0x6A).Xy(100, 100).A(76).Op(0x6B);
    x.Ub(0).A(100).Ub(2).A(98).Us(3).A(108).Us(4).A(107).Xy(30, 40).A(103).Op(0xB0);
    for (int block = 0; block < 2; ++block) {
      std::string d;
      if (mode == 0) d = std::string("\x00\x80\xff\x00\x10\x20\x30\x00", 8);
      else if (mode == 1) d = std::string("\x02\x00\x80\xff\xff\x00\x02\x10\x20\x30\xff\x00", 12);
      else d = std::string("\x04\x00\x40\x00\x80\xff\x02\x00\x20\x30", 10);
      x.Ub(mode).A(101).Us(2 * block).A(109).Us(2).A(99).Op(0xB1).Data(d);
    }
    x.Op(0xB2);
    const Parsed p = Parse(x.End());
    ASSERT_EQ(p.status, VK_SUCCESS) << mode;
    ASSERT_EQ(p.objs.size(), 1u) << mode;
    EXPECT_EQ(p.objs[0].kind, static_cast<uint32_t>(VEC_KIND_RASTER));
    EXPECT_NEAR(p.objs[0].pts[0].x, 100, 0.5);
    EXPECT_NEAR(p.objs[0].pts[1].x, 130, 0.5) << mode;
    EXPECT_NEAR(p.objs[0].pts[1].y, 3300 - 140, 0.5) << mode << ": four rows over two blocks";
  }
}

TEST(PclXl, BuiltInFontTextAndDownloadedBitmapGlyphs) {
  Xl x;
  x.Session().Page().Xy(100, 300).A(76).Op(0x6B);
  x.Bytes("Helvetica Lt    ").A(168).Us(22).A(166).Us(277).A(170).Op(0x6F).Bytes("AB").A(171).Op(0xA8);
  x.Bytes("C").A(171).Op(0xA8);
  // A bitmap font "F" with one 8 x 2 glyph for 'x', drawn twice with x-spacing 20.
  std::string hdr("\x00\x00\x00\x0e\xfe\x00\x00\x01", 8);
  x.Bytes("F").A(168).Ub(0).A(169).Op(0x4F).Us(8).A(167).Op(0x50).Data(hdr).Op(0x51);
  x.Bytes("F").A(168).Op(0x52).Ub('x').A(162).Us(12).A(163).Op(0x53);
  x.Data(std::string("\x00\x00\x00\x02\x00\x05\x00\x08\x00\x02\xff\x81", 12)).Op(0x54);
  x.Bytes("F").A(168).Us(50).A(166).Us(277).A(170).Op(0x6F).Xy(400, 300).A(76).Op(0x6B);
  x.Bytes("xx").A(171).b += std::string("\xc8\xc0\x02\x14\x14\xf8\xaf", 7);
  x.Op(0xA8);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_EQ(p.objs.size(), 4u);
  EXPECT_EQ(p.objs[0].kind, static_cast<uint32_t>(VEC_KIND_TEXT));
  EXPECT_NEAR(p.objs[0].pts[0].x, 100, 0.5);
  // Two characters at CharSize 22 move the cursor by 20 units.
  EXPECT_NEAR(p.objs[1].pts[0].x, 120, 0.5);
  EXPECT_EQ(p.objs[2].kind, static_cast<uint32_t>(VEC_KIND_RASTER));
  // The glyph sits at its left and top offsets from the cursor; x-spacing moves it.
  EXPECT_NEAR(p.objs[2].pts[0].x, 402, 0.5);
  EXPECT_NEAR(p.objs[2].pts[0].y, 3300 - 295, 0.5);
  EXPECT_NEAR(p.objs[3].pts[0].x, 422, 0.5);
}

// Bitmap glyphs are drawn at the font's resolution (its "BR" segment, with
// a 4-byte or an older 2-byte size; 300 dpi without one) in the session's
// units, and leave their clear bits see-through.
TEST(PclXl, BitmapGlyphsScaleByTheFontAndSessionResolutions) {
  const std::string br600 = std::string("BR\x00\x00\x00\x04\x02\x58\x02\x58", 10);
  const std::string br150Short = std::string("BR\x00\x04\x00\x96\x00\x96", 8);
  const std::string end = std::string("\xff\xff\x00\x00\x00\x00", 6);
  struct Case {
    int session;
    std::string segments;
    double width, height;  // of the 8 x 2 glyph, in session units
  } cases[] = {
      {600, br600 + end, 8, 2}, {300, br600 + end, 4, 1}, {600, "", 16, 4},
      {600, br150Short + end, 32, 8}, {150, br600 + end, 2, 0.5},
  };
  for (const Case& c : cases) {
    Xl x;
    x.Session(c.session).Page();
    const std::string hdr = std::string("\x00\x00\x00\x0e\xfe\x00\x00\x01", 8) + c.segments;
    x.Bytes("F").A(168).Ub(0).A(169).Op(0x4F).Us(static_cast<int>(hdr.size())).A(167).Op(0x50).Data(hdr).Op(0x51);
    x.Bytes("F").A(168).Op(0x52).Ub('x').A(162).Us(12).A(163).Op(0x53);
    x.Data(std::string("\x00\x00\x00\x02\x00\x05\x00\x08\x00\x02\xff\x81", 12)).Op(0x54);
    x.Bytes("F").A(168).Us(50).A(166).Us(277).A(170).Op(0x6F).Xy(400, 300).A(76).Op(0x6B);
    x.Bytes("xx").A(171).Op(0xA8);
    const Parsed p = Parse(x.End());
    ASSERT_EQ(p.status, VK_SUCCESS) << c.session;
    ASSERT_EQ(p.objs.size(), 2u) << c.session;
    for (const Obj& o : p.objs) {
      EXPECT_EQ(o.kind, static_cast<uint32_t>(VEC_KIND_RASTER));
      EXPECT_NEAR(std::fabs(o.pts[1].x - o.pts[0].x), c.width, 1e-6) << c.session << " " << c.segments.size();
      EXPECT_NEAR(std::fabs(o.pts[1].y - o.pts[0].y), c.height, 1e-6) << c.session << " " << c.segments.size();
      EXPECT_TRUE(o.flags & kRasterTransparent);
      EXPECT_TRUE(o.flags & VEC_OBJ_RASTER_GLYPH);
    }
    // The second glyph follows the first by its width and left offset, scaled alike.
    EXPECT_NEAR(p.objs[1].pts[0].x - p.objs[0].pts[0].x, c.width * 10 / 8, 1e-6) << c.session;
  }
}

// A glyph downloaded under a negative (sint16) or NaN-free out-of-range
// character code is kept under code 0, the range's end, and drawn there.
TEST(PclXl, OutOfRangeCharacterCodesAreHeldToTheRange) {
  Xl x;
  x.Session().Page();
  std::string hdr("\x00\x00\x00\x0e\xfe\x00\x00\x01", 8);
  x.Bytes("F").A(168).Ub(0).A(169).Op(0x4F).Us(8).A(167).Op(0x50).Data(hdr).Op(0x51);
  // CharCode -1 as a sint16 (data type 0xc3).
  x.Bytes("F").A(168).Op(0x52);
  x.b += std::string("\xc3\xff\xff", 3);
  x.A(162).Us(12).A(163).Op(0x53);
  x.Data(std::string("\x00\x00\x00\x02\x00\x05\x00\x08\x00\x02\xff\x81", 12)).Op(0x54);
  x.Bytes("F").A(168).Us(50).A(166).Us(277).A(170).Op(0x6F).Xy(400, 300).A(76).Op(0x6B);
  x.Bytes(std::string(1, '\0')).A(171).Op(0xA8);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_EQ(p.objs.size(), 1u);
  EXPECT_EQ(p.objs[0].kind, static_cast<uint32_t>(VEC_KIND_RASTER));
}

TEST(PclXl, EveryPageOfAJobIsItsOwn) {
  Xl x;
  x.Session();
  for (int i = 0; i < 3; ++i) x.Page().Box(10 * i, 10, 100, 100).A(66).Op(0xA0).Op(0x44);
  const std::string job = x.b + char(0x42);
  for (int32_t page = 1; page <= 4; ++page) {
    const Parsed p = Parse(job, page);
    ASSERT_EQ(p.status, VK_SUCCESS);
    EXPECT_EQ(p.pages, 3);
    ASSERT_EQ(p.objs.size(), 1u);
    EXPECT_NEAR(p.objs[0].pts[0].x, 10 * (std::min(page, 3) - 1), 0.5) << page;
  }
}

TEST(PclXl, HostileStreamsAnswerAStatus) {
  const std::string head = Xl().Session().Page().b;
  auto u32 = [](uint32_t v) { return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24)}; };
  // 400 intersections of two combs of 1,500 teeth points each: concave
  // figures whose exact intersections would take minutes all told.
  Xl combs;
  combs.Session().Page();
  for (int k = 0; k < 400; ++k) {
    Xl d(true);
    d.b.clear();
    for (int i = 0; i < 1500; ++i) d.U16(100 + i + k % 2), d.U16(i % 2 ? 100 : 1000);
    combs.Op(0x85).Xy(100, 1100).A(76).Op(0x6B).Us(1500).A(77).Ub(2).A(80).Op(0x9B).Data(d.b).Op(0x84);
    combs.Ub(0).A(83).Op(k ? 0x67 : 0x62);
  }
  // Page scales multiplied past the largest double, then two L-shaped clips.
  Xl huge;
  huge.Session().Page();
  const float big = 1e38f;
  std::string f32(reinterpret_cast<const char*>(&big), 4);
  for (int k = 0; k < 10; ++k) huge.b += "\xd5" + f32 + f32 + "\xf8\x2b\x77";
  for (int k = 0; k < 2; ++k) {
    huge.Op(0x85).Xy(100, 100).A(76).Op(0x6B);
    for (const auto& q : {std::make_pair(500, 100), {500, 200}, {200, 200}, {200, 500}, {100, 500}})
      huge.Xy(q.first + 50 * k, q.second).A(69).Op(0x9B);
    huge.Op(0x84).Ub(0).A(83).Op(k ? 0x67 : 0x62);
  }
  huge.Box(0, 0, 600, 600).A(66).Op(0xA0);
  const std::string cases[] = {
      combs.b,                                                            // clips of 3,000 edges, 400 times
      huge.b,                                                             // clip points beyond any double
      head + "\xfa" + u32(0xFFFFFFFFu) + "abc",                           // 4 GB data block
      head + "\xc2" + u32(65535) + "\xf8\x6c\xc2" + u32(65535) + "\xf8\x6b\xb0\xc0\x00\xf8\x65\xb1\xfa" + u32(16) +
          std::string(16, '\x01') + "\xb2",                               // 65535 x 65535 image
      head + "\xc9\xc2" + u32(0xFFFFFFFFu) + "ab",                        // array of 2^32 elements
      head + std::string(100000, '\xc0'),                                 // values cut short
      head + std::string(20000, '\x7f'),                                  // operators and no EndPage
      head.substr(0, head.size() - 3),                                    // no page at all
      std::string(") HP-PCL XL;2;0\n"),
      head + "\x4f\xc8\xc0\xc8" + std::string(200, 'N') + "\xf8\xa8\x51", // name of 200 bytes
  };
  for (const std::string& c : cases) {
    const Parsed p = Parse(c);
    EXPECT_TRUE(p.status == VK_SUCCESS || p.status < 0);
  }
  // Through the entries too.
  for (const std::string& c : cases) {
    MemoryFile f(c);
    HostCall call;
    const VKRHANDLE h = f.Open();
    const int st = call.Info(h, 1);
    V_RedirectedClose(h);
    EXPECT_TRUE(st == VK_SUCCESS || st < 0);
  }
}

// --- Ghostscript's printer output ---------------------------------------------

const std::string& GsDir() {
  static const std::string dir = [] {
    const std::string made = pcl_test::MadeFolder("pclxl_fixtures");
    if (made.empty()) return std::string();
    const std::string command = pcl_test::Env("VK_PYTHON", "/usr/bin/python3") + " " +
                                pcl_test::Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                                "/make_pclxl_fixtures.py " + made;
    return std::system(command.c_str()) == 0 ? std::string(made) : std::string();
  }();
  return dir;
}

struct Grey {
  int w = 0, h = 0;
  std::vector<double> v;
  double At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? v[size_t(y) * w + x] : 255; }
};

Grey ReadPgm(const std::string& path) {
  Grey g;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxv = 0;
  in >> magic;
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> g.w >> g.h >> maxv;
  in.get();
  if (magic != "P5" || g.w <= 0 || g.h <= 0) return Grey();
  std::string px(size_t(g.w) * g.h, '\0');
  in.read(&px[0], static_cast<std::streamsize>(px.size()));
  for (unsigned char c : px) g.v.push_back(c);
  return g;
}

Grey LoadGrey(const std::string& bytes, int32_t page, int32_t* count, int32_t dpi = 75) {
  Grey g;
  MemoryFile file(bytes);
  HostCall call;
  call.options.XResolution = call.options.YResolution = dpi;
  const VKRHANDLE h = file.Open();
  const int st = call.Info(h, page);
  V_RedirectedClose(h);
  if (st != VK_SUCCESS) return g;
  *count = call.info.TotalPages;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, call.info.Width, call.info.Height, 24);
  pcl_test::Rows rows;
  FilterLoadRecord r{};
  r.FileName = file.name();
  r.Bitmap = &bitmap;
  r.Callback = pcl_test::RowSink;
  r.UserData = &rows;
  r.PageWidth = call.info.Width;
  r.PageHeight = call.info.Height;
  FilterFileInfo info = call.info;
  r.FileInfo = &info;
  r.Slot = &call.slot;
  r.Options = &call.options;
  const int loaded = fltLoad(&r);
  V_FreeBitmap(&bitmap);
  if (loaded != VK_SUCCESS) return g;
  g.w = call.info.Width;
  g.h = static_cast<int>(rows.rows.size());
  for (const auto& row : rows.rows)
    for (int x = 0; x < g.w; ++x) g.v.push_back((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0);
  return g;
}

// Whether each point (page units at 300 dpi, a pixel of 4 at 75 dpi) of the
// stream's first page is inked.
struct InkProbe {
  int ux, uy;
  bool ink;
};
void ExpectInk(Xl& x, std::initializer_list<InkProbe> probes) {
  int32_t count = 0;
  const Grey g = LoadGrey("\x1B%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n" + x.End(), 1, &count);
  ASSERT_GT(g.w, 0);
  for (const InkProbe& pr : probes)
    EXPECT_EQ(g.At(pr.ux / 4, pr.uy / 4) < 128, pr.ink) << pr.ux << "," << pr.uy;
}

// Mean SSIM over 8 x 8 windows of box-blurred images (3 x 3 by default; a
// halftoned page is seen through a box as wide as its screen's cells).
double BlurredSsim(const Grey& a, const Grey& b, int radius = 1) {
  auto blur = [radius](const Grey& g, int w, int h) {
    Grey o;
    o.w = w, o.h = h;
    o.v.resize(size_t(w) * h);
    const double n = double(2 * radius + 1) * (2 * radius + 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int dy = -radius; dy <= radius; ++dy)
          for (int dx = -radius; dx <= radius; ++dx) s += g.At(x + dx, y + dy);
        o.v[size_t(y) * w + x] = s / n;
      }
    return o;
  };
  const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
  const Grey A = blur(a, w, h), B = blur(b, w, h);
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  int n = 0;
  for (int y = 0; y + 8 <= h; y += 8)
    for (int x = 0; x + 8 <= w; x += 8) {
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

TEST(PclXl, GhostscriptStreamsMatchItsOwnRendering) {
  if (GsDir().empty() || access((GsDir() + "/pxlcolor.pxl").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Ghostscript or reportlab missing";
  for (const char* device : {"pxlmono.pxl", "pxlcolor.pxl", "lj5mono.pxl", "lj5gray.pxl"}) {
    const std::string job = pcl_test::Slurp(GsDir() + "/" + device);
    for (int32_t page = 1; page <= 3; ++page) {
      const Grey ref = ReadPgm(GsDir() + "/ref_" + std::to_string(page) + ".pgm");
      int32_t count = 0;
      const Grey got = LoadGrey(job, page, &count);
      ASSERT_GT(ref.w, 0);
      ASSERT_GT(got.w, 0) << device << " page " << page;
      EXPECT_EQ(count, 3) << device;
      EXPECT_NEAR(got.w, ref.w, 2);
      EXPECT_NEAR(got.h, ref.h, 2);
      const double ssim = BlurredSsim(got, ref);
      std::printf("%s page %d: blurred SSIM %.4f\n", device, page, ssim);
      EXPECT_GE(ssim, 0.9) << device << " page " << page;
    }
  }
}

// Pattern and halftone fills come as filled rectangles one row tall, each
// drawn on its own: rows of a sixteenth of a pixel up to a whole one, and
// cells smaller than a pixel each way, paint their brush's grey at any
// resolution, as one tall rectangle would.
TEST(PclXl, RowRectanglesAreDrawnInTheirBrushesGrey) {
  for (int upm : {300, 600, 1200}) {
    const int k = upm / 300;  // stream units per 300 dpi dot
    Xl x;
    x.Session(upm).Page().Ub(1).A(3).Op(0x6A).Ub(0).A(5).Op(0x79).Ub(127).A(9).Op(0x63);
    for (int r = 0; r < 40 * k; ++r) x.Box(300 * k, 600 * k + r, 600 * k, 600 * k + r + 1).A(66).Op(0xA0);
    x.Ub(0).A(9).Op(0x63);
    for (int r = 0; r < 40 * k; ++r) x.Box(700 * k, 600 * k + r, 900 * k, 600 * k + r + 1).A(66).Op(0xA0);
    x.Ub(127).A(9).Op(0x63);
    for (int r = 0; r < 20 * k; ++r)
      for (int c = 0; c < 20 * k; ++c) x.Box(1000 * k + c, 600 * k + r, 1000 * k + c + 1, 600 * k + r + 1).A(66).Op(0xA0);
    const std::string job = x.End();
    const Parsed p = Parse(job);
    ASSERT_EQ(p.status, VK_SUCCESS);
    EXPECT_EQ(p.objs.size(), size_t(80 * k + 400 * k * k)) << upm;
    for (int dpi : {75, 150, 300}) {
      int32_t count = 0;
      const Grey g = LoadGrey("\x1B%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n" + job, 1, &count, dpi);
      ASSERT_GT(g.w, 0);
      const int y = 620 * dpi / 300;
      EXPECT_NEAR(g.At(450 * dpi / 300, y), 127, 2) << upm << " units, " << dpi << " dpi";  // the grey rows
      EXPECT_NEAR(g.At(800 * dpi / 300, y), 0, 2) << upm << " units, " << dpi << " dpi";    // the black rows
      EXPECT_NEAR(g.At(1010 * dpi / 300, 610 * dpi / 300), 127, 2) << upm << " units, " << dpi << " dpi";  // cells
      EXPECT_NEAR(g.At(450 * dpi / 300, 660 * dpi / 300), 255, 2) << upm << " units, " << dpi << " dpi";
    }
  }
}

// Tiling patterns and smooth shadings, which Ghostscript sends as some
// 220,000 rectangles one dot tall, agree with its rendering of the PDF at
// the job's resolution, each rectangle drawn on its own.
TEST(PclXl, GhostscriptPatternAndShadingFillsMatchItsRendering) {
  if (GsDir().empty() || access((GsDir() + "/fills_pxlmono.pxl").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Ghostscript or pikepdf missing";
  const Grey ref = ReadPgm(GsDir() + "/fills_ref.pgm");
  ASSERT_GT(ref.w, 0);
  for (const char* device : {"fills_pxlmono.pxl", "fills_pxlcolor.pxl"}) {
    int32_t count = 0;
    const Grey got = LoadGrey(pcl_test::Slurp(GsDir() + "/" + device), 1, &count, 300);
    ASSERT_GT(got.w, 0) << device;
    EXPECT_EQ(count, 1) << device;
    EXPECT_NEAR(got.w, ref.w, 2) << device;
    const double ssim = BlurredSsim(got, ref);
    std::printf("%s: blurred SSIM %.4f at 300 dpi\n", device, ssim);
    EXPECT_GE(ssim, 0.97) << device;
  }
}

// A printer's fixed offset from the paper's edge: the page moved (rows and
// columns, at most a fortieth of the page) to where its ink profile best
// meets the reference's.
Grey Aligned(const Grey& got, const Grey& ref) {
  auto best = [](const std::vector<double>& a, const std::vector<double>& b, int limit) {
    int arg = 0;
    double least = -1;
    for (int d = -limit; d <= limit; ++d) {
      double e = 0;
      int n = 0;
      for (int i = std::max(0, -d); i < static_cast<int>(b.size()) && i + d < static_cast<int>(a.size()); ++i, ++n)
        e += (a[size_t(i + d)] - b[size_t(i)]) * (a[size_t(i + d)] - b[size_t(i)]);
      if (n > 0 && (least < 0 || e / n < least)) least = e / n, arg = d;
    }
    return arg;
  };
  auto profiles = [](const Grey& g, std::vector<double>* rows, std::vector<double>* cols) {
    rows->assign(size_t(g.h), 0);
    cols->assign(size_t(g.w), 0);
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) (*rows)[size_t(y)] += g.v[size_t(y) * g.w + x] / g.w, (*cols)[size_t(x)] += g.v[size_t(y) * g.w + x] / g.h;
  };
  std::vector<double> gr, gc, rr, rc;
  profiles(got, &gr, &gc);
  profiles(ref, &rr, &rc);
  const int dy = best(gr, rr, got.h / 40), dx = best(gc, rc, got.w / 40);
  Grey out;
  out.w = got.w, out.h = got.h;
  out.v.resize(got.v.size());
  for (int y = 0; y < got.h; ++y)
    for (int x = 0; x < got.w; ++x) out.v[size_t(y) * got.w + x] = got.At(x + dx, y + dy);
  return out;
}

// One job of a landscape page then a portrait page, printed at 150, 300 and
// 600 dpi: each page keeps its own orientation and agrees with
// Ghostscript's rendering of the PDF (PCL XL glyphs at the job's
// resolution, PCL 5 raster rows skipped at the raster's).
TEST(PclXl, GhostscriptJobsAtEachResolutionKeepEveryPagesOrientation) {
  if (GsDir().empty() || access((GsDir() + "/mixed_pxlmono_600.prn").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Ghostscript or reportlab missing";
  for (const char* job : {"pxlmono_150", "pxlmono_300", "pxlmono_600", "pxlcolor_150", "pxlcolor_300", "pxlcolor_600",
                          "ljet4_150", "ljet4_300", "ljet4_600"}) {
    const std::string bytes = pcl_test::Slurp(GsDir() + "/mixed_" + job + ".prn");
    for (int32_t page = 1; page <= 2; ++page) {
      const Grey ref = ReadPgm(GsDir() + "/mixed_ref_" + std::to_string(page) + ".pgm");
      int32_t count = 0;
      const Grey got = LoadGrey(bytes, page, &count, 150);
      ASSERT_GT(ref.w, 0);
      ASSERT_GT(got.w, 0) << job << " page " << page;
      EXPECT_EQ(count, 2) << job;
      EXPECT_NEAR(got.w, ref.w, 2) << job << " page " << page;
      EXPECT_NEAR(got.h, ref.h, 2) << job << " page " << page;
      // ljet4 halftones the grey squares: its dots are judged through a box
      // of 7 x 7 pixels (a 21st of an inch), the others through 3 x 3.
      const bool halftoned = std::strncmp(job, "ljet4", 5) == 0;
      const Grey aligned = Aligned(got, ref);
      const double ssim = BlurredSsim(aligned, ref, halftoned ? 3 : 1);
      std::printf("%s page %d: blurred SSIM %.4f (3 x 3: %.4f)\n", job, page, ssim, BlurredSsim(aligned, ref));
      EXPECT_GE(ssim, 0.95) << job << " page " << page;
    }
  }
}

// Ghostscript's downloaded bitmap glyphs of 12 pt text, 300 and 600 dpi,
// drawn at 75 dpi: shrunk four and eight times, their strokes keep the
// darkness of Ghostscript's own 75 dpi rendering (a box average left them
// light grey, about half the ink), and the page agrees with it.
TEST(PclXl, SmallBitmapGlyphsShrunkKeepTheirStrokesDark) {
  if (GsDir().empty() || access((GsDir() + "/times_pxlmono_300.pxl").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Ghostscript or reportlab missing";
  const Grey ref = ReadPgm(GsDir() + "/times_ref.pgm");
  ASSERT_GT(ref.w, 0);
  // Mean ink (255 - grey) of the pixels darker than mid-grey, and all the page's ink.
  auto ink = [](const Grey& g, double* total) {
    double sum = 0;
    int n = 0;
    *total = 0;
    for (double v : g.v) {
      *total += 255 - v;
      if (v < 128) sum += 255 - v, ++n;
    }
    return n ? sum / n : 0.0;
  };
  double refTotal = 0;
  const double refInk = ink(ref, &refTotal);
  ASSERT_GT(refInk, 0);
  for (const char* job : {"pxlmono_300", "pxlmono_600", "pxlcolor_300", "pxlcolor_600"}) {
    int32_t count = 0;
    const Grey got = LoadGrey(pcl_test::Slurp(GsDir() + "/times_" + job + ".pxl"), 1, &count, 75);
    ASSERT_GT(got.w, 0) << job;
    EXPECT_NEAR(got.w, ref.w, 2) << job;
    EXPECT_NEAR(got.h, ref.h, 2) << job;
    double total = 0;
    const double level = ink(got, &total);
    const double ssim = BlurredSsim(got, ref);
    std::printf("%s at 75 dpi: text ink %.1f (Ghostscript %.1f), page ink %.2f of its, blurred SSIM %.4f\n", job,
                level, refInk, total / refTotal, ssim);
    EXPECT_GE(level, 0.85 * refInk) << job;
    EXPECT_GT(total, 0.8 * refTotal) << job;
    EXPECT_LT(total, 1.4 * refTotal) << job;
    EXPECT_GE(ssim, 0.92) << job;
  }
}

// Ghostscript sends a clip built of two concave figures as one path of many
// figures: the page's ink agrees with Ghostscript's own rendering of the PDF.
TEST(PclXl, GhostscriptClipOfTwoConcaveFiguresMatchesItsRendering) {
  if (GsDir().empty() || access((GsDir() + "/clips.pxl").c_str(), R_OK) != 0) GTEST_SKIP() << "Ghostscript missing";
  const Grey ref = ReadPgm(GsDir() + "/clips_ref.pgm");
  int32_t count = 0;
  const Grey got = LoadGrey(pcl_test::Slurp(GsDir() + "/clips.pxl"), 1, &count);
  ASSERT_GT(ref.w, 0);
  ASSERT_GT(got.w, 0);
  // The two renderers place an edge pixel differently (centre against any
  // touch), so a pixel that differs counts only when no neighbour agrees.
  auto ink = [](const Grey& g, int x, int y) { return g.At(x, y) < 128; };
  auto near = [&](const Grey& g, int x, int y, bool v) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (ink(g, x + dx, y + dy) == v) return true;
    return false;
  };
  int both = 0, either = 0, refInk = 0, astray = 0;
  for (int y = 0; y < std::min(ref.h, got.h); ++y)
    for (int x = 0; x < std::min(ref.w, got.w); ++x) {
      const bool a = ink(got, x, y), b = ink(ref, x, y);
      both += a && b, either += a || b, refInk += b;
      if (a != b && !(near(ref, x, y, a) && near(got, x, y, b))) ++astray;
    }
  ASSERT_GT(refInk, 1000);
  const double iou = double(both) / either;
  std::printf("clip ink IoU %.4f over %d reference pixels, %d differ beyond a pixel\n", iou, refInk, astray);
  EXPECT_GE(iou, 0.9);
  EXPECT_LE(astray, refInk / 1000);  // sharp tips
}

// Pictures only, at 300 dpi: two-level pixels inside the picture's box agree
// with Ghostscript's rendering of the PDF after the best shift of a few pixels.
TEST(PclXl, Lj5MonoPicturesAgreeWithGhostscriptPixelForPixel) {
  if (GsDir().empty() || access((GsDir() + "/pictures_lj5mono.pxl").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Ghostscript, reportlab or PIL missing";
  const Grey ref = ReadPgm(GsDir() + "/pictures_ref.pgm");
  int32_t count = 0;
  const Grey got = LoadGrey(pcl_test::Slurp(GsDir() + "/pictures_lj5mono.pxl"), 1, &count, 300);
  ASSERT_GT(ref.w, 0);
  ASSERT_GT(got.w, 0);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(got.w, ref.w, 4);
  EXPECT_NEAR(got.h, ref.h, 4);
  int x0 = ref.w, y0 = ref.h, x1 = -1, y1 = -1;
  for (int y = 0; y < ref.h; ++y)
    for (int x = 0; x < ref.w; ++x)
      if (ref.At(x, y) < 128) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  ASSERT_GT(x1, x0 + 1000) << "the picture is in the reference";
  double best = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      long same = 0, all = 0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x, ++all) same += (ref.At(x, y) < 128) == (got.At(x + dx, y + dy) < 128);
      best = std::max(best, double(same) / double(all));
    }
  std::printf("lj5mono pictures: %.4f of the pixels agree\n", best);
  EXPECT_GE(best, 0.99);
}

TEST(PclXl, ConcurrentLoadsOfOneStreamEqualSerialLoads) {
  if (GsDir().empty() || access((GsDir() + "/pxlcolor.pxl").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Ghostscript or reportlab missing";
  const std::string job = pcl_test::Slurp(GsDir() + "/pxlcolor.pxl");
  int32_t count = 0;
  const Grey alone = LoadGrey(job, 2, &count);
  ASSERT_GT(alone.w, 0);
  std::atomic<int> differ{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      int32_t n = 0;
      const Grey g = LoadGrey(job, 2, &n);
      if (g.w != alone.w || g.v != alone.v || n != count) ++differ;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differ.load(), 0);
}

// --- arcs, clipping, JPEG -------------------------------------------------------

double Dist(const VecPoint& p, double x, double y) { return std::hypot(p.x - x, p.y - y); }

TEST(PclXl, ArcsChordsAndPiesFollowTheEllipseAndDirection) {
  // Box (100,100)-(300,200): centre (200,150), radii 100 and 50. Start on the
  // right (angle 0), end at the top; counter-clockwise on the page is a quarter.
  struct Case {
    int op, direction;  // direction -1: attribute absent
    size_t points;
    uint8_t lastType;
  } cases[] = {{0x91, -1, 4, 4}, {0x91, 1, 4, 4}, {0x91, 0, 10, 4}, {0x96, -1, 4, 5}, {0x9E, -1, 5, 5}};
  for (const Case& c : cases) {
    Xl x;
    x.Session().Page().Ub(0).A(4).Op(0x63).Op(0x85);  // null brush: one stroked object
    x.Box(100, 100, 300, 200).A(66).Xy(300, 150).A(79).Xy(200, 100).A(69);
    if (c.direction >= 0) x.Ub(c.direction).A(65);
    x.Op(c.op);
    if (c.op == 0x91) x.Op(0x86);
    const Parsed p = Parse(x.End());
    ASSERT_EQ(p.status, VK_SUCCESS);
    ASSERT_EQ(p.objs.size(), 1u) << c.op;
    const Obj& o = p.objs[0];
    ASSERT_EQ(o.pts.size(), c.points) << c.op << " " << c.direction;
    EXPECT_EQ(o.types.back(), c.lastType) << c.op;
    const size_t arcStart = c.op == 0x9E ? 1 : 0;
    if (c.op == 0x9E) {
      EXPECT_LT(Dist(o.pts[0], 200, 3300 - 150), 0.5);
    }
    EXPECT_LT(Dist(o.pts[arcStart], 300, 3300 - 150), 0.5);
    EXPECT_LT(Dist(o.pts.back(), 200, 3300 - 100), 0.5);
    // Every curve end lies on the ellipse; the quarter's midpoint control stays in its quadrant.
    for (size_t i = arcStart + 3; i < o.pts.size(); i += 3) {
      const double ex = (o.pts[i].x - 200) / 100, ey = (o.pts[i].y - 3150) / 50;
      EXPECT_NEAR(ex * ex + ey * ey, 1, 1e-6) << c.op << " point " << i;
    }
    if (c.points == 10) EXPECT_LT(o.pts[3].y, 3150) << "clockwise passes below the centre";
    else EXPECT_GT(o.pts[arcStart + 1].y, 3150 - 1e-9);
  }
  // ArcPath joins the current figure by a line and leaves the cursor at its end.
  Xl x;
  x.Session().Page().Ub(0).A(4).Op(0x63).Op(0x85).Xy(0, 0).A(76).Op(0x6B).Xy(50, 150).A(69).Op(0x9B);
  x.Box(100, 100, 300, 200).A(66).Xy(300, 150).A(79).Xy(200, 100).A(69).Op(0x91);
  x.Xy(10, 10).A(69).Op(0x9D).Op(0x86);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.objs.size(), 1u);
  const Obj& o = p.objs[0];
  ASSERT_EQ(o.pts.size(), 7u);
  EXPECT_EQ(o.types[2], 2);
  EXPECT_LT(Dist(o.pts[6], 210, 3300 - 110), 0.5);
}

TEST(PclXl, ClipRectanglesIntersectAndResetToThePage) {
  Xl x;
  x.Session().Page().Ub(0).A(83).Box(100, 100, 200, 200).A(66).Op(0x68);
  x.Box(0, 0, 500, 500).A(66).Op(0xA0);
  x.Op(0x61).Ub(0).A(83).Box(150, 150, 300, 300).A(66).Op(0x68).Box(0, 0, 500, 500).A(66).Op(0xA0);
  x.Op(0x60).Box(0, 0, 500, 500).A(66).Op(0xA0);
  x.Op(0x69).Box(0, 0, 500, 500).A(66).Op(0xA0);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  std::vector<const Obj*> clips;
  for (const Obj& o : p.objs)
    if (o.flags & 0x10) clips.push_back(&o);
  ASSERT_EQ(p.objs.size(), 8u);
  ASSERT_EQ(clips.size(), 4u);
  auto box = [](const Obj& o) {
    double r[4] = {1e9, 1e9, -1e9, -1e9};
    for (const VecPoint& q : o.pts) {
      const double qx = q.x, qy = q.y;
      r[0] = std::min(r[0], qx), r[1] = std::min(r[1], qy), r[2] = std::max(r[2], qx), r[3] = std::max(r[3], qy);
    }
    return std::vector<double>(r, r + 4);
  };
  EXPECT_EQ(box(*clips[0]), (std::vector<double>{100, 3100, 200, 3200}));
  EXPECT_EQ(box(*clips[1]), (std::vector<double>{150, 3100, 200, 3150})) << "intersection";
  EXPECT_EQ(box(*clips[2]), (std::vector<double>{100, 3100, 200, 3200})) << "PopGS restores";
  EXPECT_TRUE(clips[3]->pts.empty()) << "SetClipToPage";
}

TEST(PclXl, ClipsLimitInkWhenRendered) {
  // A black square of 4 inches clipped to the inch from 1 to 2 (interior) or
  // outside it (exterior); rendered at 75 dpi.
  for (int region : {0, 1}) {
    Xl x;
    x.Session().Page().Ub(0).A(9).Op(0x63).Op(0x85).Box(300, 300, 600, 600).A(66).Op(0xA1);
    x.Ub(region).A(83).Op(0x62).Op(0x85).Box(0, 0, 1200, 1200).A(66).Op(0xA0);
    int32_t count = 0;
    const Grey g = LoadGrey("\x1B%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n" + x.End(), 1, &count);
    ASSERT_GT(g.w, 0);
    const double inside = g.At(112, 112), outside = g.At(40, 40), off = g.At(400, 400);
    EXPECT_EQ(inside < 128, region == 0) << region << " " << inside;
    EXPECT_EQ(outside < 128, region == 1) << region << " " << outside;
    EXPECT_GT(off, 128) << "beyond the square";
  }
}

TEST(PclXl, ClipsOfAnyTwoFiguresIntersect) {
  // A circle (centre 600,600, radius 300) and a triangle (600,200 1000,1000
  // 200,1000), either first; only ink inside both is kept.
  auto circle = [](Xl& x) { x.Op(0x85).Box(300, 300, 900, 900).A(66).Op(0x99); };
  auto triangle = [](Xl& x) {
    x.Op(0x85).Xy(600, 200).A(76).Op(0x6B).Xy(1000, 1000).A(69).Op(0x9B).Xy(200, 1000).A(69).Op(0x9B).Op(0x84);
  };
  for (bool circleFirst : {true, false}) {
    Xl x;
    x.Session().Page().Ub(0).A(9).Op(0x63);
    circleFirst ? circle(x) : triangle(x);
    x.Ub(0).A(83).Op(0x62);
    circleFirst ? triangle(x) : circle(x);
    x.Ub(0).A(83).Op(0x67).Op(0x85).Box(0, 0, 1200, 1200).A(66).Op(0xA0);
    const Parsed p = Parse(x.b + char(0x44) + char(0x42));
    ASSERT_EQ(p.status, VK_SUCCESS);
    const Obj* clip = nullptr;
    for (const Obj& o : p.objs)
      if (o.flags & 0x10) clip = &o;
    ASSERT_NE(clip, nullptr);
    for (const VecPoint& q : clip->pts) {  // drawing y runs up from the page foot
      const double qx = q.x, qy = 3300 - q.y;
      EXPECT_LE(std::hypot(qx - 600, qy - 600), 300.5) << circleFirst;
      EXPECT_GE(qy, 200 + 2 * std::fabs(qx - 600) - 1) << circleFirst;
      EXPECT_LE(qy, 1000.5) << circleFirst;
    }
    SCOPED_TRACE(circleFirst);
    ExpectInk(x, {{600, 700, true}, {600, 420, true}, {450, 350, false}, {850, 950, false}, {1100, 1100, false}});
  }
}

TEST(PclXl, ClipsOfTwoConcaveFiguresIntersectExactly) {
  // Two concave figures, neither convex: L shapes, a five-pointed star under
  // either fill rule, and the outside of a star. Every pixel of a black page
  // fill at 75 dpi is judged against point-in-figure tests of both figures,
  // except within 1.5 pixels of an edge.
  using Pts = std::vector<std::pair<double, double>>;
  constexpr double kPi = 3.14159265358979323846;
  const Pts ellA = {{100, 100}, {500, 100}, {500, 200}, {200, 200}, {200, 500}, {100, 500}};
  const Pts ellB = {{50, 50}, {450, 50}, {450, 450}, {350, 450}, {350, 150}, {50, 150}};
  Pts star;
  for (int k = 0; k < 5; ++k) {
    const double t = kPi / 2 + k * 4 * kPi / 5;
    star.push_back({300 + 260 * std::cos(t), 300 - 260 * std::sin(t)});
  }
  auto winding = [](const Pts& p, double x, double y) {
    int w = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      const auto a = p[i], b = p[(i + 1) % p.size()];
      if ((a.second <= y) != (b.second <= y)) {
        const double cx = a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second);
        if (cx > x) w += b.second > a.second ? 1 : -1;
      }
    }
    return w;
  };
  auto nearEdge = [](const Pts& p, double x, double y, double d) {
    for (size_t i = 0; i < p.size(); ++i) {
      const auto a = p[i], b = p[(i + 1) % p.size()];
      const double vx = b.first - a.first, vy = b.second - a.second;
      const double t = std::clamp(((x - a.first) * vx + (y - a.second) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
      if (std::hypot(x - a.first - t * vx, y - a.second - t * vy) < d) return true;
    }
    return false;
  };
  auto figure = [](Xl& x, const Pts& p) {
    x.Op(0x85).Xy(int(p[0].first), int(p[0].second)).A(76).Op(0x6B);
    for (size_t i = 1; i < p.size(); ++i)
      x.Xy(int(std::lround(p[i].first)), int(std::lround(p[i].second))).A(69).Op(0x9B);
    x.Op(0x84);
  };
  struct Case {
    const char* name;
    const Pts *first, *second;
    int firstMode, secondMode, secondRegion;  // modes: 0 nonzero, 1 even-odd; region 1: outside
  } cases[] = {{"two Ls", &ellA, &ellB, 0, 0, 0},          {"L then even-odd star", &ellA, &star, 0, 1, 0},
               {"nonzero star then L", &star, &ellB, 0, 0, 0}, {"even-odd star then L", &star, &ellA, 1, 1, 0},
               {"L then outside of star", &ellB, &star, 0, 0, 1}};
  for (const Case& c : cases) {
    Pts s2 = *c.second;
    for (auto& q : s2) q = {std::lround(q.first), std::lround(q.second)};
    Pts s1 = *c.first;
    for (auto& q : s1) q = {std::lround(q.first), std::lround(q.second)};
    Xl x;
    x.Session().Page().Ub(0).A(9).Op(0x63);
    x.Ub(c.firstMode).A(84).Op(0x7F);
    figure(x, s1);
    x.Ub(0).A(83).Op(0x62);
    x.Ub(c.secondMode).A(84).Op(0x7F);
    figure(x, s2);
    x.Ub(c.secondRegion).A(83).Op(0x67).Op(0x85).Box(0, 0, 1200, 1200).A(66).Op(0xA0);
    int32_t count = 0;
    const Grey g = LoadGrey("\x1B%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n" + x.End(), 1, &count);
    ASSERT_GT(g.w, 0) << c.name;
    int wrong = 0, inked = 0;
    for (int py = 0; py < 150; ++py)
      for (int px = 0; px < 150; ++px) {
        const double ux = (px + 0.5) * 4, uy = (py + 0.5) * 4;
        if (nearEdge(s1, ux, uy, 6) || nearEdge(s2, ux, uy, 6)) continue;
        const int w1 = winding(s1, ux, uy), w2 = winding(s2, ux, uy);
        const bool in1 = c.firstMode ? (w1 & 1) : w1 != 0;
        bool in2 = c.secondMode || c.secondRegion ? (w2 & 1) : w2 != 0;
        if (c.secondRegion) in2 = !in2;
        const bool ink = g.At(px, py) < 128;
        inked += ink;
        if (ink != (in1 && in2) && ++wrong <= 5)
          ADD_FAILURE() << c.name << ": pixel " << px << "," << py << (ink ? " inked" : " blank");
      }
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_GT(inked, 100) << c.name;
  }
}

TEST(PclXl, RasterPatternsTileFillsFromTheirOrigin) {
  // A 2 x 2 grey checker pattern over 100 x 100 units (cells of 50) fills the
  // box (100,100)-(500,300); a plain square after it is not clipped away.
  for (int origin : {0, 25}) {
    Xl x;
    x.Session().Page().Ub(1).A(3).Op(0x6A);
    x.Ub(2).A(98).Ub(0).A(100).Us(2).A(108).Us(2).A(107).Xy(100, 100).A(103).Us(7).A(105).Ub(0).A(104).Op(0xB3);
    x.Us(0).A(109).Us(2).A(99).Ub(0).A(101).Op(0xB4).Data(std::string("\x00\xFF\x00\x00\xFF\x00\x00\x00", 8));
    x.Op(0xB5);
    x.Us(7).A(8).Xy(origin, origin).A(12).Op(0x63).Ub(1).A(5).Op(0x79).Box(100, 100, 500, 300).A(66).Op(0xA0);
    x.Ub(0).A(9).Op(0x63).Box(600, 100, 700, 200).A(66).Op(0xA0);
    int32_t count = 0;
    const Grey g = LoadGrey("\x1B%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n" + x.End(), 1, &count);
    ASSERT_GT(g.w, 0);
    int wrong = 0, probes = 0;
    for (int uy = origin + 25; uy < 300; uy += 50)
      for (int ux = origin + 25; ux < 500; ux += 50) {
        if (ux < 100 || uy < 100) continue;
        const bool black = ((ux - origin) / 50 + (uy - origin) / 50) % 2 == 0;
        wrong += (g.At(ux / 4, uy / 4) < 128) != black;
        ++probes;
      }
    EXPECT_GT(probes, 20);
    EXPECT_EQ(wrong, 0) << "origin " << origin;
    EXPECT_GT(g.At(80 / 4, 200 / 4), 128) << "left of the box";
    EXPECT_GT(g.At(300 / 4, 340 / 4), 128) << "below the box";
    EXPECT_LT(g.At(650 / 4, 150 / 4), 128) << "the plain square";
  }
  // An unknown pattern id leaves the brush as it was; hostile sizes are refused.
  Xl x;
  x.Session().Page().Ub(0).A(9).Op(0x63).Us(9).A(8).Op(0x63);
  x.Ub(2).A(98).Us(65535).A(108).Us(65535).A(107).Xy(1, 1).A(103).Us(3).A(105).Op(0xB3).Op(0xB5);
  x.Us(3).A(8).Op(0x63).Box(100, 100, 200, 200).A(66).Op(0xA0);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_FALSE(p.objs.empty());
  EXPECT_EQ(p.objs.back().kind, uint32_t(VEC_KIND_POLYDRAW));
  EXPECT_EQ(p.objs.back().brush, 0u) << "still the black brush";
}

struct JpegCalls {
  int calls = 0;
  std::string bytes;
  int answer = VK_SUCCESS;
} g_jpeg;

int FakeJpeg(const void* data, BITMAPHANDLE* bitmap, uint32_t, int32_t bpp, int32_t, uint64_t length, FilterLoadOptions*,
             FilterFileInfo*) {
  ++g_jpeg.calls;
  g_jpeg.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(length));
  if (g_jpeg.answer != VK_SUCCESS) return g_jpeg.answer;
  return V_CreateBitmap(bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, 6, 4, bpp ? bpp : 24, VK_ORDER_BGR,
                        nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
}

TEST(PclXl, ScanLinesFillTheirRunsWithTheBrush) {
  // From the cursor (100, 200): 40 lines one unit apart, each two runs
  // (gap 0 run 100, gap 50 run 100) in byte pairs; then, in a second
  // ScanLineRel of the same scan, one line 60 further down with a 16-bit pair
  // (x start 300, gap 8, run 400). A ScanLineRel outside BeginScan, and a
  // line cut short, draw nothing more.
  auto u16 = [](Xl& d, uint32_t v) { d.U16(v); };
  Xl lines(true), last(true), cut(true);
  lines.b.clear(), last.b.clear(), cut.b.clear();
  for (int i = 0; i < 40; ++i) {
    u16(lines, i ? 1 : 0), u16(lines, 0), u16(lines, 2);
    lines.b += std::string{char(0), char(0), char(100), char(50), char(100)};
  }
  u16(last, 60), u16(last, 300), u16(last, 1), last.b += char(1), u16(last, 8), u16(last, 400);
  u16(cut, 5), u16(cut, 0), u16(cut, 1000), cut.b += std::string{char(0), char(0)};
  Xl x;
  x.Session().Page().Ub(0).A(9).Op(0x63);
  x.Us(40).A(115).Op(0xB9).Data(lines.b);  // before BeginScan: nothing
  x.Xy(100, 200).A(76).Op(0x6B).Op(0xB6);
  x.Us(40).A(115).Op(0xB9).Data(lines.b).Op(0xB9).Data(last.b).Us(3).A(115).Op(0xB9).Data(cut.b).Op(0xB8);
  const Parsed p = Parse(x.End());
  ASSERT_EQ(p.status, VK_SUCCESS);
  ASSERT_EQ(p.objs.size(), 2u);
  auto box = [](const Obj& o) {
    double r[4] = {1e9, 1e9, -1e9, -1e9};
    for (const VecPoint& q : o.pts) {
      const double qx = q.x, qy = 3300 - q.y;
      r[0] = std::min(r[0], qx), r[1] = std::min(r[1], qy), r[2] = std::max(r[2], qx), r[3] = std::max(r[3], qy);
    }
    return std::vector<double>(r, r + 4);
  };
  EXPECT_EQ(p.objs[0].pts.size(), 80u * 5);
  EXPECT_EQ(box(p.objs[0]), (std::vector<double>{100, 200, 350, 240}));
  EXPECT_EQ(box(p.objs[1]), (std::vector<double>{408, 299, 808, 300}));
  ExpectInk(x, {{150, 220, true}, {300, 220, true}, {225, 220, false}, {150, 260, false}, {150, 180, false}});
}

TEST(PclXl, JpegImagesGoToTheHostDecoderWhole) {
  for (int answer : {int(VK_SUCCESS), int(VK_ERR_FORMAT)}) {
    g_jpeg = JpegCalls();
    g_jpeg.answer = answer;
    Xl x;
    x.Session().Page().Ub(2).A(3).Op(0x6A).Xy(100, 100).A(76).Op(0x6B);
    x.Ub(0).A(100).Ub(2).A(98).Us(6).A(108).Us(4).A(107).Xy(60, 40).A(103).Op(0xB0);
    x.Ub(2).A(101).Us(0).A(109).Us(2).A(99).Op(0xB1).Data("\xFF\xD8jpeg-");
    x.Ub(2).A(101).Us(2).A(109).Us(2).A(99).Op(0xB1).Data("rest\xFF\xD9");
    x.Op(0xB2);
    const Parsed p = Parse(x.End(), 1, FakeJpeg);
    ASSERT_EQ(p.status, VK_SUCCESS);
    EXPECT_EQ(g_jpeg.calls, 1);
    EXPECT_EQ(g_jpeg.bytes, "\xFF\xD8jpeg-rest\xFF\xD9");
    if (answer != VK_SUCCESS) {
      EXPECT_TRUE(p.objs.empty()) << "an undecodable picture is left out";
      continue;
    }
    ASSERT_EQ(p.objs.size(), 1u);
    EXPECT_EQ(p.objs[0].kind, static_cast<uint32_t>(VEC_KIND_RASTER));
    EXPECT_LT(Dist(p.objs[0].pts[0], 100, 3300 - 100), 0.5);
    EXPECT_LT(Dist(p.objs[0].pts[1], 160, 3300 - 140), 0.5);
  }
  // Without a decoder the page still loads.
  Xl x;
  x.Session().Page().Ub(0).A(100).Ub(2).A(98).Us(6).A(108).Us(4).A(107).Op(0xB0);
  x.Ub(2).A(101).Us(4).A(99).Op(0xB1).Data("\xFF\xD8\xFF\xD9").Op(0xB2);
  const Parsed p = Parse(x.End());
  EXPECT_EQ(p.status, VK_SUCCESS);
  EXPECT_TRUE(p.objs.empty());
}

// A JPEG image decoded by the file host's codec holds exactly the pixels that
// djpeg gives the same bytes.
int CollectRasterPixels(VecDrawing*, void* descriptor, void* user) {
  if (static_cast<VecObject*>(descriptor)->kind != VEC_KIND_RASTER) return 1;
  const BITMAPHANDLE& bitmap = static_cast<VecRasterObject*>(descriptor)->bitmap.bitmap;
  auto* rows = static_cast<std::vector<std::string>*>(user);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    std::string row(static_cast<size_t>(bitmap.Width) * 3, '\0');
    if (V_GetBitmapRow(&bitmap, reinterpret_cast<uint8_t*>(&row[0]), y, static_cast<uint32_t>(row.size())) < 0)
      return 1;
    for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);  // BGR to RGB
    rows->push_back(row);
  }
  return 1;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(PclXl, JpegImagesHoldDjpegsPixels) {
  if (std::system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") != 0)
    GTEST_SKIP() << "no cjpeg or djpeg here";
  const std::string dir = pcl_test::MadeFolder("pclxl_jpeg");
  ASSERT_FALSE(dir.empty());
  // An odd-sized picture with gradients and edges, so the decoder's
  // upsampling and rounding both show.
  const int w = 45, h = 29;
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ppm += char(x * 5);
      ppm += char((x / 4 + y / 3) % 2 ? 230 : y * 8);
      ppm += char((x * y * 7) & 255);
    }
  std::ofstream(dir + "/in.ppm", std::ios::binary) << ppm;
  for (const char* options : {"-quality 90", "-quality 60 -sample 1x1", "-grayscale -quality 75"}) {
    SCOPED_TRACE(options);
    // The host decodes JPEG with the JPEG plug-in where it is installed (as
    // djpeg without chroma smoothing does), else with libjpeg's defaults.
    const bool plugin = access((pcl_test::Env("VK_LIB_DIR", "") + "/libvfcmp.so").c_str(), F_OK) == 0;
    const std::string command = "cjpeg " + std::string(options) + " '" + dir + "/in.ppm' > '" + dir +
                                "/a.jpg' && djpeg -ppm " + (plugin ? "-dct int -nosmooth " : "") + "'" + dir +
                                "/a.jpg' > '" + dir + "/ref.pnm'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string jpeg = ReadWhole(dir + "/a.jpg");
    std::string ref = ReadWhole(dir + "/ref.pnm");
    // djpeg's header: magic, width, height, maximum, each then one space.
    std::istringstream head(ref);
    std::string magic;
    int rw = 0, rh = 0, maximum = 0;
    head >> magic >> rw >> rh >> maximum;
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    const std::string pixels = ref.substr(static_cast<size_t>(head.tellg()) + 1);
    const bool grey = magic == "P5";
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w * h * (grey ? 1 : 3)));

    Xl x;
    x.Session().Page().Ub(2).A(3).Op(0x6A).Xy(100, 100).A(76).Op(0x6B);
    x.Ub(0).A(100).Ub(2).A(98).Us(w).A(108).Us(h).A(107).Xy(w, h).A(103).Op(0xB0);
    const size_t half = jpeg.size() / 2;  // sent in two blocks
    x.Ub(2).A(101).Us(0).A(109).Us(h / 2).A(99).Op(0xB1).Data(jpeg.substr(0, half));
    x.Ub(2).A(101).Us(h / 2).A(109).Us(h - h / 2).A(99).Op(0xB1).Data(jpeg.substr(half));
    x.Op(0xB2);
    const std::string stream = x.End();
    PclInterpreterState s;
    InitInterpreterState(&s, PclLoadOptions{});
    s.loadFromMemory = V_LoadBitmapMemoryA;
    VecDrawing d{};
    V_VecInit(&d);
    s.drawing = &d;
    int32_t pages = 0;
    EXPECT_EQ(ParsePclXlBuffer(&s, reinterpret_cast<const uint8_t*>(stream.data()),
                               static_cast<int64_t>(stream.size()), 1, &pages),
              VK_SUCCESS);
    std::vector<std::string> rows;
    V_VecEnumObjectsRaw(&d, CollectRasterPixels, &rows);
    ReleaseInterpreterState(&s);
    V_VecFree(&d);
    ASSERT_EQ(rows.size(), static_cast<size_t>(h));
    // The host's own decode of the whole picture, which the image must hold
    // exactly; and that decode against djpeg's (the plug-in's inverse DCT and
    // colour tables are its own: within 3 levels).
    BITMAPHANDLE whole{};
    ASSERT_EQ(V_LoadBitmapMemoryA(jpeg.data(), &whole, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_RGB, jpeg.size(), nullptr,
                                  nullptr),
              VK_SUCCESS);
    struct Release {
      BITMAPHANDLE* b;
      ~Release() { V_FreeBitmap(b); }
    } release{&whole};
    size_t differing = 0;
    int farthest = 0;
    std::string decoded(static_cast<size_t>(w) * 3, '\0');
    for (int y = 0; y < h; ++y) {
      ASSERT_GE(V_GetBitmapRow(&whole, reinterpret_cast<uint8_t*>(&decoded[0]), y,
                               static_cast<uint32_t>(decoded.size())),
                0);
      for (int i = 0; i < w; ++i)
        for (int c = 0; c < 3; ++c) {
          const uint8_t want = static_cast<uint8_t>(pixels[static_cast<size_t>(grey ? y * w + i : (y * w + i) * 3 + c)]);
          const uint8_t got = static_cast<uint8_t>(decoded[static_cast<size_t>(i * 3 + c)]);
          farthest = std::max(farthest, std::abs(int(got) - int(want)));
          differing += rows[static_cast<size_t>(y)][static_cast<size_t>(i * 3 + c)] != decoded[static_cast<size_t>(i * 3 + c)];
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_LE(farthest, plugin ? 3 : 0);
  }
}

const std::string& TrueTypeDir() {
  static const std::string dir = [] {
    const std::string made = pcl_test::MadeFolder("pclxl_tt");
    if (made.empty()) return std::string();
    const std::string command = pcl_test::Env("VK_PYTHON", "/usr/bin/python3") + " " +
                                pcl_test::Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                                "/make_pclxl_truetype_fixture.py " + made;
    return std::system(command.c_str()) == 0 ? std::string(made) : std::string();
  }();
  return dir;
}

// A binary PBM (P4) as rows of 0/1 ink.
std::vector<std::vector<uint8_t>> ReadP4(const std::string& path, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> *w >> *h;
  in.get();
  std::vector<std::vector<uint8_t>> rows;
  if (magic != "P4" || *w <= 0 || *h <= 0) return rows;
  const int rb = (*w + 7) / 8;
  std::string row(static_cast<size_t>(rb), '\0');
  for (int y = 0; y < *h && in.read(&row[0], rb); ++y) {
    rows.emplace_back(static_cast<size_t>(*w));
    for (int x = 0; x < *w; ++x) rows.back()[static_cast<size_t>(x)] = (static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1;
  }
  return rows;
}

// At 300 and at 150 units per inch, each stream drawn at its own
// resolution: glyphs are rasterised at the session's dots.
TEST(PclXl, TrueTypeGlyphsOfEveryClassMatchAReferenceRendering) {
  if (TrueTypeDir().empty()) GTEST_SKIP() << "fixture script failed (python3-fonttools?)";
  struct Case {
    const char* stem;
    int32_t dpi;
    double least;
  };
  for (const Case& c : {Case{"tt", 300, 0.9}, Case{"tt_150", 150, 0.85}}) {
    int w = 0, h = 0;
    const auto reference = ReadP4(TrueTypeDir() + "/" + c.stem + ".pbm", &w, &h);
    ASSERT_EQ(static_cast<int>(reference.size()), h) << c.stem;
    int32_t count = 0;
    const Grey got = LoadGrey(pcl_test::Slurp(TrueTypeDir() + "/" + c.stem + ".pxl"), 1, &count, c.dpi);
    ASSERT_EQ(got.w, w) << c.stem;
    ASSERT_EQ(got.h, h) << c.stem;
    int64_t both = 0, either = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int ink = got.At(x, y) < 128, ref = reference[static_cast<size_t>(y)][static_cast<size_t>(x)];
        both += ink & ref;
        either += ink | ref;
      }
    ASSERT_GT(either, 5000 * c.dpi * c.dpi / 90000) << c.stem;
    const double iou = static_cast<double>(both) / static_cast<double>(either);
    std::printf("%s: TrueType ink IoU %.4f at %d dpi\n", c.stem, iou, c.dpi);
    EXPECT_GE(iou, c.least) << c.stem;
  }
}

// Threads loading one file (one cache slot) whose page downloads a TrueType
// font; also the road a ThreadSanitizer build checks.
TEST(PclXl, ConcurrentLoadsOfATrueTypeStreamShareOneFile) {
  if (TrueTypeDir().empty()) GTEST_SKIP() << "fixture script failed (python3-fonttools?)";
  const std::string job = pcl_test::Slurp(TrueTypeDir() + "/tt.pxl");
  int32_t count = 0;
  const Grey alone = LoadGrey(job, 1, &count);
  ASSERT_GT(alone.w, 0);
  MemoryFile f(job);
  HostCall shared;
  shared.options.XResolution = shared.options.YResolution = 75;
  {
    const VKRHANDLE h = f.Open();
    ASSERT_EQ(shared.Info(h, 1), VK_SUCCESS);
    V_RedirectedClose(h);
  }
  std::atomic<int> differ{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 2; ++round) {
        BITMAPHANDLE bm{};
        V_InitBitmap(&bm, VK_BITMAPHANDLE_SIZE, shared.info.Width, shared.info.Height, 24);
        pcl_test::Rows rows;
        FilterLoadRecord r{};
        FilterLoadOptions o = shared.options;
        o.PageNumber = 1;
        FilterFileInfo info = shared.info;
        r.FileName = f.name();
        r.Bitmap = &bm;
        r.Callback = pcl_test::RowSink;
        r.UserData = &rows;
        r.PageWidth = shared.info.Width;
        r.PageHeight = shared.info.Height;
        r.FileInfo = &info;
        r.Slot = &shared.slot;
        r.Options = &o;
        if (fltLoad(&r) != VK_SUCCESS || static_cast<int>(rows.rows.size()) != alone.h) {
          ++differ;
        } else {
          for (int y = 0; y < alone.h; ++y)
            for (int x = 0; x < alone.w; ++x) {
              const auto& row = rows.rows[static_cast<size_t>(y)];
              if ((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0 != alone.v[size_t(y) * alone.w + x]) {
                ++differ;
                y = alone.h;
                break;
              }
            }
        }
        V_FreeBitmap(&bm);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differ.load(), 0);
}

TEST(PclXl, TrueTypeCharactersOfAnUnknownClassFailThePage) {
  // A character of class 7 for a TrueType font is refused.
  if (TrueTypeDir().empty()) GTEST_SKIP() << "fixture script failed (python3-fonttools?)";
  std::string job = pcl_test::Slurp(TrueTypeDir() + "/tt.pxl");
  const size_t at = job.find("\x53\xFA");  // the first ReadChar and its data block
  ASSERT_NE(at, std::string::npos);
  std::string bad = job;
  ASSERT_EQ(bad[at + 6], 1);
  bad[at + 7] = 7;
  int32_t pages = 0;
  PclInterpreterState s;
  InitInterpreterState(&s, PclLoadOptions{});
  VecDrawing d{};
  V_VecInit(&d);
  s.drawing = &d;
  const size_t start = bad.find(") HP-PCL XL");
  const int st = ParsePclXlBuffer(&s, reinterpret_cast<const uint8_t*>(bad.data() + start),
                                  static_cast<int64_t>(bad.size() - start), 1, &pages);
  EXPECT_EQ(st, VK_ERR_FORMAT);
  ReleaseInterpreterState(&s);
  V_VecFree(&d);
}

}  // namespace xltest
}  // namespace
