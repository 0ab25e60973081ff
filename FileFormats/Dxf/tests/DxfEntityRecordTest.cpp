// The writer's records for kernel objects made here: colour numbers and
// lineweights, 2D and 3D polylines, fills, arcs, ellipses, Bezier pieces,
// texts, blocks of groups and clones, and the sections of both forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DxfTestSupport.h"
#include "DxfWriter.h"

using namespace vfdxf;

namespace record_tests {

// Zeroing the whole descriptor first leaves its extended mark at 0, so the plain pen in u.log is
// the one in force. Colours hold red in the low byte: 0x0000FF is red.
VecPenDesc Pen(uint32_t colour, int32_t width = 1, uint32_t style = 0) {
  VecPenDesc p = {};
  p.uStructSize = sizeof(p);
  p.u.log.style = style;
  p.u.log.widthX = width;
  p.u.log.colour = colour;
  return p;
}

// A hollow brush differs from a filled one by style 1 alone; its colour is still stored, so a case
// that finds no SOLID proves that the style was heeded and not that the colour was missing.
VecBrushDesc Brush(uint32_t colour, bool hollow = false) {
  VecBrushDesc b = {};
  b.uStructSize = sizeof(b);
  b.u.plain.style = hollow ? 1 : 0;
  b.u.plain.colour = colour;
  return b;
}

// Size and kind are written after V_VecInitObject, so the values for T are the ones that stand.
// The remaining fields start as zero bytes, which puts unset points at the origin and unset angles
// at 0. Because of the memset, T has to be a plain structure without constructors or virtual
// methods.
template <typename T>
T Object(uint32_t kind) {
  T o;
  std::memset(&o, 0, sizeof(o));
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(T);
  o.header.kind = kind;
  return o;
}

// A drawing of one layer "0" that the case fills.
struct Built {
  dxftest::Drawing d;
  VecLayer layer = {};
  // The layer has to exist before Add can run, since Add passes the handle that V_VecAddLayerA
  // fills in here.
  Built() {
    VecLayerDesc desc = {};
    desc.uStructSize = sizeof(desc);
    std::strcpy(desc.name, "0");
    desc.visible = 1;
    V_VecAddLayerA(d.get(), &desc, &layer, 0);
  }
  // The kind comes from the object's own header, so it cannot disagree with what Object<T> put
  // there. ASSERT_EQ needs a method returning void, and on failure it leaves only Add: the failure
  // is recorded, but the calling case goes on.
  template <typename T>
  void Add(T& o) {
    ASSERT_EQ(V_VecAddObjectA(d.get(), &layer, o.header.kind, &o, nullptr), 1);
  }
  // The returned handle serves twice: objects are added to the group through it, and a clone
  // stores it to name the group it repeats.
  VecGroup Group(const char* name) {
    VecGroupDesc desc = {};
    desc.uStructSize = sizeof(desc);
    std::strcpy(desc.name, name);
    VecGroup g = {};
    V_VecAddGroupA(d.get(), &desc, &g, 0);
    return g;
  }
};

// The search resumes one character after each hit, not after its end, so hits may overlap. That
// matters for patterns framed by newlines: of two adjoining groups, the newline that ends one also
// begins the next.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The groups of the nth record of that entity, from its "0" group up to
// the next one, as "\ncode\nvalue\n..." ("" when there is none).
std::string RecordOf(const std::string& text, const std::string& entity, size_t nth = 0) {
  // Every newline closes a line here, so text after the last newline would be left out. The writer
  // ends its text with "EOF" and a newline, which keeps the last group whole.
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from))
    lines.push_back(text.substr(from, at - from));
  size_t seen = 0;
  // DXF text is pairs of lines, a code and then its value. Stepping by two keeps i on codes, so a
  // value of "0", such as a coordinate, is not taken for the start of a record.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    // The count moves only when code and entity both match, because || stops at the first true
    // operand. With nth = 1 the first match compares 0 with 1 and is passed over, and the second
    // is returned.
    if (lines[i] != "0" || lines[i + 1] != entity || seen++ != nth) continue;
    std::string out = "\n0\n" + entity + "\n";
    // Copying ends at the next code 0. The result begins and ends with a newline, so a search for
    // "\n62\n1\n" also finds the first and the last group and cannot match part of a longer
    // number.
    for (size_t k = i + 2; k + 1 < lines.size() && lines[k] != "0"; k += 2) out += lines[k] + "\n" + lines[k + 1] + "\n";
    return out;
  }
  return "";
}

TEST(DxfRecords, ColourNumbersAndLineWeights) {
  struct Case {
    uint32_t rgb;
    bool dark;
    int number;
  } cases[] = {
      {0xFFFFFF, false, 255}, {0x000000, false, 7}, {0x0000FF, false, 1},  // red, not its twin 10
      {0x00FFFF, false, 2},   {0x7F7F7F, false, 8}, {0x010000, false, 7},  // nearly black: the nearest
      {0x000000, true, 0},    {0xFFFFFF, true, 7},
  };
  for (const Case& c : cases) {
    // The background is state shared by the whole program and changes the answer: black is 7 on a
    // light ground and 0 on a dark one, white 255 and 7. It is set back to light after the loop so
    // that later cases see the usual numbers.
    SetDarkBackground(c.dark);
    EXPECT_EQ(DxfColourNumber(c.rgb), c.number) << std::hex << c.rgb << (c.dark ? " dark" : "");
  }
  SetDarkBackground(false);
  // Pairs of pen width and expected lineweight. A width between two weights takes the lower one (4
  // gives 0, 26 gives 25, 210 gives 200); from 211 on the answer is -1, which means that no weight
  // is written.
  const int widths[][2] = {{0, 0}, {4, 0}, {5, 5}, {26, 25}, {210, 200}, {211, -1}, {5000, -1}};
  for (const auto& wv : widths) EXPECT_EQ(DxfLineWeight(wv[0]), wv[1]) << wv[0];
  // In the records: R13 after the colour, R12 none.
  for (int width : {210, 211}) {
    Built b;
    auto l = Object<VecLineObject>(VEC_KIND_LINE);
    l.p2 = {10, 0, 0, 0};
    l.pen = Pen(0xFFFFFF, width);
    b.Add(l);
    std::string r13, r12;
    ASSERT_EQ(DxfWriteDrawing(b.d.get(), false, &r13), 1);
    ASSERT_EQ(DxfWriteDrawing(b.d.get(), true, &r12), 1);
    EXPECT_NE(RecordOf(r13, "LINE").find("\n62\n255\n"), std::string::npos);
    // Width 210 has to give group 370 with 200, and width 211 must not.
    EXPECT_EQ(RecordOf(r13, "LINE").find("\n370\n200\n") != std::string::npos, width == 210) << width;
    // Comparing positions shows more than the line above: the first 370 of the record is the one
    // holding 200, and for width 211 there is no 370 of any value, so -1 is not written out
    // either.
    EXPECT_EQ(RecordOf(r13, "LINE").find("\n370\n"), width == 210 ? RecordOf(r13, "LINE").find("\n370\n200\n")
                                                                   : std::string::npos);
    EXPECT_EQ(r12.find("\n370\n"), std::string::npos);
  }
}

// What one object becomes, in each form.
TEST(DxfRecords, ObjectsAndTheirRecords) {
  // One case fills a drawing once through make; check then runs on the text of each form, with
  // older true for R12.
  struct Case {
    const char* what;
    std::function<void(Built&)> make;
    std::function<void(const std::string& text, bool older)> check;
  };
  const VecPoint square[4] = {{0, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 0, 0}, {10, 0, 0, 0}};
  // The point arrays are static so that lambdas without a capture can name them; the objects hold
  // pointers into them, not copies made here.
  static VecPoint flat[3] = {{0, 0, 0, 0}, {5, 5, 0, 0}, {10, 0, 0, 0}};
  static VecPoint lifted[3] = {{0, 0, 0, 0}, {5, 5, 0.001, 0}, {10, 0, 0, 0}};
  static VecPoint bezier[4] = {{0, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 0, 0}, {10, 0, 0, 0}};
  static VecPoint corners[4];
  std::memcpy(corners, square, sizeof(corners));
  // The outer lambda returns the actual filler, which captures the pointer by value. The count is
  // fixed at 3, so an array passed here needs at least three points.
  auto polyline = [](VecPoint* pts) {
    return [pts](Built& b) {
      auto p = Object<VecPolylineObject>(VEC_KIND_POLYLINE);
      p.points = pts;
      p.count = 3;
      p.pen = Pen(0);
      b.Add(p);
    };
  };
  // A count of 3 takes the first three corners of the square, which is the triangle (0,0), (0,10),
  // (10,10). The brush is red and the pen black, so the colour of a record tells which of the two
  // it came from.
  auto polygon = [](int count, bool filled) {
    return [count, filled](Built& b) {
      auto p = Object<VecPolygonObject>(VEC_KIND_POLYGON);
      p.points = corners;
      p.count = count;
      p.pen = Pen(0);
      p.brush = Brush(0x0000FF, !filled);
      b.Add(p);
    };
  };
  const std::vector<Case> cases = {
      {"2D polyline", polyline(flat),
       [](const std::string& t, bool older) {
         EXPECT_EQ(Count(t, "\n0\nVERTEX\n"), 3u);
         // Flag 32 on a VERTEX marks a point of a 3D polyline, so a flat one must have none.
         EXPECT_EQ(Count(t, "\n70\n32\n"), 0u);
         if (!older) EXPECT_NE(t.find("\n100\nAcDb2dPolyline\n"), std::string::npos);
       }},
      {"3D polyline (one z of 0.001)", polyline(lifted),
       [](const std::string& t, bool older) {
         // All three vertices carry the 3D flag although only the middle one is lifted: the choice
         // is made for the whole polyline, and its POLYLINE record has to agree with flag 8.
         EXPECT_EQ(Count(t, "\n70\n32\n"), 3u);
         EXPECT_NE(RecordOf(t, "POLYLINE").find("\n70\n8\n"), std::string::npos);
         if (!older) EXPECT_NE(t.find("\n100\nAcDb3dPolyline\n"), std::string::npos);
       }},
      {"filled square: SOLID and 3DFACE", polygon(4, true),
       [](const std::string& t, bool) {
         EXPECT_EQ(Count(t, "\n0\nSOLID\n"), 1u);
         EXPECT_EQ(Count(t, "\n0\n3DFACE\n"), 1u);
         // The SOLID's corners run P0, P1, P3, P2.
         const std::string solid = RecordOf(t, "SOLID");
         // Codes 12 and 22 are the third corner. Here it is (10,0), the fourth point of the
         // square; in the order round the outline it would have been (10,10).
         EXPECT_NE(solid.find("\n12\n10\n22\n0\n"), std::string::npos) << solid;
         // Colour 1 is the red of the brush. The black pen would have given 7.
         EXPECT_NE(solid.find("\n62\n1\n"), std::string::npos);
       }},
      {"hollow square: 3DFACE only", polygon(4, false),
       [](const std::string& t, bool) {
         EXPECT_EQ(Count(t, "\n0\nSOLID\n"), 0u);
         EXPECT_EQ(Count(t, "\n0\n3DFACE\n"), 1u);
       }},
      {"hollow triangle: closed POLYLINE of four vertices", polygon(3, false),
       [](const std::string& t, bool) { EXPECT_EQ(Count(t, "\n0\nVERTEX\n"), 4u); }},
      {"filled triangle: a SOLID", polygon(3, true),
       [](const std::string& t, bool) {
         EXPECT_EQ(Count(t, "\n0\nSOLID\n"), 1u);
         EXPECT_EQ(Count(t, "\n0\nVERTEX\n"), 0u);
       }},
      {"hollow rectangle: 3DFACE only",
       [](Built& b) {
         auto r = Object<VecRectangleObject>(VEC_KIND_RECTANGLE);
         // The first corner stays at the origin from the zeroed object, so the rectangle measures
         // 10 by 5.
         r.p2 = {10, 5, 0, 0};
         r.pen = Pen(0);
         r.brush = Brush(0, true);
         b.Add(r);
       },
       [](const std::string& t, bool) {
         EXPECT_EQ(Count(t, "\n0\nSOLID\n"), 0u);
         EXPECT_EQ(Count(t, "\n0\n3DFACE\n"), 1u);
       }},
      {"arc of negative sweep",
       [](Built& b) {
         auto a = Object<VecArcObject>(VEC_KIND_ARC);
         a.radius = 5;
         a.start = 90;
         // The arc runs clockwise from 90 to 30 degrees. DXF arcs run counter-clockwise, so the
         // same curve has to be written with its ends exchanged, from 30 to 90.
         a.sweep = -60;
         a.pen = Pen(0);
         b.Add(a);
       },
       [](const std::string& t, bool) {
         const std::string arc = RecordOf(t, "ARC");
         EXPECT_NE(arc.find("\n50\n30\n51\n90\n"), std::string::npos) << arc;
       }},
      {"elliptical arc of 0 to 90 degrees",
       [](Built& b) {
         auto e = Object<VecEllipticalArcObject>(VEC_KIND_ELLIPTICAL_ARC);
         e.radiusX = 10;
         e.radiusY = 5;
         // The start angle stays 0, so the end parameter in radians is pi / 2, the 1.57079632679
         // looked for below. R12 has no ELLIPSE entity and gets lines instead.
         e.sweep = 90;
         e.pen = Pen(0);
         b.Add(e);
       },
       [](const std::string& t, bool older) {
         EXPECT_EQ(Count(t, "\n0\nELLIPSE\n"), older ? 0u : 1u);
         if (older) EXPECT_EQ(Count(t, "\n0\nLINE\n"), 11u);  // one Bezier piece
         else EXPECT_NE(RecordOf(t, "ELLIPSE").find("\n41\n0\n42\n1.57079632679\n"), std::string::npos) << t;
       }},
      {"full ellipse: no parameters",
       [](Built& b) {
         auto e = Object<VecEllipseObject>(VEC_KIND_ELLIPSE);
         e.radiusX = 4;
         e.radiusY = 8;
         e.pen = Pen(0);
         e.brush = Brush(0, true);
         b.Add(e);
       },
       [](const std::string& t, bool older) {
         // One Bezier piece gives eleven LINEs, so four pieces and the closing line make 4 x 11 +
         // 1 = 45.
         if (older) {
           EXPECT_EQ(Count(t, "\n0\nLINE\n"), 45u);  // four Bezier pieces and the close, not an octagon
           return;
         }
         const std::string e = RecordOf(t, "ELLIPSE");
         // The longer radius is the vertical one, so the major axis is (0,8,0) and the ratio in
         // group 40 is 4 / 8 = 0.5. Taking X as the major axis would give a ratio of 2, while DXF
         // allows at most 1.
         EXPECT_NE(e.find("\n11\n0\n21\n8\n31\n0\n40\n0.5\n"), std::string::npos) << e;
         EXPECT_EQ(e.find("\n41\n"), std::string::npos);
       }},
      {"Bezier piece: eleven LINEs, the first of no length",
       [](Built& b) {
         auto p = Object<VecPolylineObject>(VEC_KIND_BEZIER);
         p.points = bezier;
         p.count = 4;
         p.pen = Pen(0);
         b.Add(p);
       },
       [](const std::string& t, bool) {
         EXPECT_EQ(Count(t, "\n0\nLINE\n"), 11u);
         // RecordOf returns the first LINE, whose two ends are both the start of the curve at the
         // origin.
         EXPECT_NE(RecordOf(t, "LINE").find("\n10\n0\n20\n0\n30\n0\n11\n0\n21\n0\n31\n0\n"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    Built b;
    c.make(b);
    // Both forms are written from the same drawing, one after the other, so a writer that altered
    // the drawing for R12 would show up in the R13 checks.
    for (bool older : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (older ? " R12" : " R13"));
      std::string text;
      ASSERT_EQ(DxfWriteDrawing(b.d.get(), older, &text), 1);
      c.check(text, older);
      // And the reader takes it back.
      dxftest::Drawing back;
      EXPECT_EQ(dxftest::Read(text, back.get()), 1);
    }
  }
}

TEST(DxfRecords, TextsAndTheirFont) {
  Built b;
  auto t = Object<VecTextObject>(VEC_KIND_TEXT);
  // A named array and not a literal, because the object holds a pointer to the characters; it
  // lives until the end of the case.
  char lines[] = "First line\nSecond";
  t.text = lines;
  t.height = 3;
  t.pen = Pen(0);
  // The font descriptor carries a size of its own, which Object<T> does not fill: that sets the
  // header's alone.
  t.font.uStructSize = sizeof(t.font);
  t.font.font.weight = 700;
  t.font.font.underline = 1;
  std::strcpy(t.font.font.faceName, "Arial");
  b.Add(t);
  std::string r13, r12;
  ASSERT_EQ(DxfWriteDrawing(b.d.get(), false, &r13), 1);
  ASSERT_EQ(DxfWriteDrawing(b.d.get(), true, &r12), 1);
  // R13: one MTEXT whose value starts with the face, bold, upright, underlined.
  EXPECT_NE(RecordOf(r13, "MTEXT").find("\n1\n{\\fArial|b1|i0;\\LFirst line\\PSecond}\n"), std::string::npos) << r13;
  // R12 has no MTEXT: a TEXT a line, never "%%P" (a plus-minus sign there).
  EXPECT_EQ(Count(r12, "\n0\nTEXT\n"), 2u);
  EXPECT_EQ(r12.find("%%P"), std::string::npos);
  // Adding 4 steps over the characters of "\n20\n", so atof starts at the Y value and stops at the
  // newline after it.
  double y1 = std::atof(RecordOf(r12, "TEXT", 0).substr(RecordOf(r12, "TEXT", 0).find("\n20\n") + 4).c_str());
  double y2 = std::atof(RecordOf(r12, "TEXT", 1).substr(RecordOf(r12, "TEXT", 1).find("\n20\n") + 4).c_str());
  // The text height is 3, so a drop of more than 3 shows that the second line is set a full line
  // pitch below and does not touch the first.
  EXPECT_GT(y1 - y2, 3.0);  // a line pitch lower
  // The reader finds the face and both lines again.
  dxftest::Drawing back;
  // The way back goes through R13, where both lines travel in one MTEXT: \P has to become a
  // newline again and leave a single text object.
  ASSERT_EQ(dxftest::Read(r13, back.get()), 1);
  dxftest::AllObjects all(back.get());
  ASSERT_EQ(all.Count(VEC_KIND_TEXT), 1u);
  const auto& got = all.objects[0].As<VecTextObject>();
  EXPECT_STREQ(got.text, "First line\nSecond");
  EXPECT_STREQ(got.font.font.faceName, "Arial");
  EXPECT_EQ(got.font.font.underline, 1);
}

TEST(DxfRecords, GroupsClonesAndSections) {
  Built b;
  // Three sorts of name: one with a blank, which a block name must not keep, the drawing's own
  // model space, and an anonymous block, marked by its asterisk.
  const VecGroup door = b.Group("DOOR PANEL"), model = b.Group("$MODEL_SPACE"), anon = b.Group("*D1");
  for (const VecGroup& g : {door, model, anon}) {
    auto l = Object<VecLineObject>(VEC_KIND_LINE);
    l.p2 = {1, 1, 0, 0};
    l.pen = Pen(0);
    ASSERT_EQ(V_VecAddObjectToGroupA(b.d.get(), &g, VEC_KIND_LINE, &l, nullptr), 1);
  }
  auto clone = [&](const VecGroup& g, double rx, double rz) {
    auto c = Object<VecCloneObject>(VEC_KIND_CLONE);
    c.group = g;
    c.cloneFlags = 7;
    c.position = {20, 0, 0, 0};
    // The scale has to be given, since the zeroed object would otherwise shrink the group to a
    // point.
    c.scale = {1, 1, 1, 0};
    c.rotation = {rx, 0, rz, 0};
    c.pen = Pen(0);
    b.Add(c);
  };
  clone(door, 0, 30);
  clone(anon, 40, 0);  // turned about X: DXF cannot insert it
  for (bool older : {true, false}) {
    SCOPED_TRACE(older ? "R12" : "R13");
    std::string text;
    ASSERT_EQ(DxfWriteDrawing(b.d.get(), older, &text), 1);
    EXPECT_EQ(text.find("MODEL_SPACE\n70\n64"), std::string::npos);
    EXPECT_NE(text.find("\n0\nBLOCK\n"), std::string::npos);
    // The blank has become an underscore here, and the INSERT below has to use the same spelling
    // or it would name a block that does not exist.
    EXPECT_NE(text.find("\n2\nDOOR_PANEL\n70\n64\n"), std::string::npos);
    // 65 is the 64 of a named block plus 1, the bit for an anonymous one.
    EXPECT_NE(text.find("\n2\n*D1\n70\n65\n"), std::string::npos);
    // One INSERT (turned about Z); the other clone became its line.
    EXPECT_EQ(Count(text, "\n0\nINSERT\n"), 1u);
    EXPECT_NE(RecordOf(text, "INSERT").find("\n2\nDOOR_PANEL\n"), std::string::npos);
    EXPECT_NE(RecordOf(text, "INSERT").find("\n50\n30\n"), std::string::npos);
    // The blocks hold LINEs too, so the text is cut to the ENTITIES section before counting: from
    // its name up to the first ENDSEC after it.
    const std::string entities = text.substr(text.find("\n2\nENTITIES\n"));
    // This one LINE comes from the clone turned about X. The line of the other clone stays inside
    // its block.
    EXPECT_EQ(Count(entities.substr(0, entities.find("ENDSEC")), "\n0\nLINE\n"), 1u);
    if (older) {
      EXPECT_EQ(text.find("BLOCK_RECORD"), std::string::npos);
      EXPECT_EQ(text.find("CLASSES"), std::string::npos);
      EXPECT_NE(text.find("\n2\nVPORT\n"), std::string::npos);
    } else {
      // The spaces and each group have a block record; the drawing's own
      // "$MODEL_SPACE" group none.
      EXPECT_EQ(Count(text, "\n0\nBLOCK_RECORD\n"), 4u);
      // A table's own name follows a code 2, so the count above saw records alone: the two spaces,
      // DOOR_PANEL and *D1.
      for (const char* table : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
        EXPECT_NE(text.find(std::string("\n0\nTABLE\n2\n") + table + "\n"), std::string::npos) << table;
      EXPECT_NE(text.find("\n1\nRASTERVARIABLES\n"), std::string::npos);
      EXPECT_NE(text.find("\n2\n*PAPER_SPACE\n"), std::string::npos);
      EXPECT_EQ(Count(text, "\n0\nDICTIONARY\n"), 3u);
      EXPECT_EQ(Count(text, "\n0\nMLINESTYLE\n"), 1u);
      // The marker must not be left standing in the finished text.
      EXPECT_EQ(text.find("@HANDSEED@"), std::string::npos);
    }
  }
  // The host's drawing keeps its clone: the writer exploded a copy.
  dxftest::AllObjects all(b.d.get());
  // Checked after both forms were written, so neither of the two writes may have replaced a clone
  // in the drawing itself.
  EXPECT_EQ(all.Count(VEC_KIND_CLONE), 2u);
}

TEST(DxfRecords, AnEmptyDrawingHasEverySection) {
  // This drawing has not even a layer, unlike those made by Built.
  dxftest::Drawing d;
  std::string r12, r13;
  ASSERT_EQ(DxfWriteDrawing(d.get(), true, &r12), 1);
  ASSERT_EQ(DxfWriteDrawing(d.get(), false, &r13), 1);
  EXPECT_NE(r12.find("\n2\nHEADER\n"), std::string::npos);
  // Matching the whole tail in one piece proves that BLOCKS and ENTITIES are present, empty and in
  // this order, with nothing between the last section and EOF.
  EXPECT_NE(r12.find("\n2\nBLOCKS\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"), std::string::npos) << r12;
  EXPECT_NE(r13.find("\n2\nOBJECTS\n"), std::string::npos);
  EXPECT_EQ(r13.substr(r13.size() - 4), "EOF\n");
}

}  // namespace record_tests
