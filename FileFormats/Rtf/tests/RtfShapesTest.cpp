// Drawing objects: array values, resolved properties, group spaces, custom
// geometry and anchored shapes drawn on the page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DrawObjects.h"
#include "DrawingCanvas.h"
#include "RtfDrawing.h"
#include "RtfLoad.h"
#include "RtfShapes.h"
#include "RtfTestSupport.h"
#include "VkFixtureCache.h"
#include "vkstatus.h"

namespace {

RtfShapePropEntry Entry(const char* name, const char* value) {
  RtfShapePropEntry e{};
  std::strncpy(e.name, name, sizeof e.name - 1);
  e.value = const_cast<char*>(value);
  return e;
}

TEST(RtfShapes, ArrayValues) {
  struct Case {
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> elements;
  } cases[] = {{"8;3;(0,0);(21600,0);(21600,21600)", {{0, 0}, {21600, 0}, {21600, 21600}}},
               {"8;2;(5,7)", {{5, 7}, {0, 0}}},
               {"2;3;10;20", {{10, 0}, {20, 0}, {0, 0}}},
               {"8;1;(-5,-7)", {{-5, -7}}},
               {"8;2;(3);(4,x)", {{3, 0}, {4, 0}}},
               {"x;3;1;2;3", {}},
               {"8", {}},
               {"8;0", {}},
               // Counts beyond the tokens, from the file: only what the text holds.
               {"8;100000000;(1,2)", {{1, 2}}},
               {"0;2;1;2", {{1, 0}, {2, 0}}},
               {"2147483647;2;1;2", {{1, 0}, {2, 0}}}};
  for (const Case& c : cases) {
    RtfShapeArray array{};
    ASSERT_EQ(RtfDrawing_ParseShapeArray(c.text, &array), VK_SUCCESS) << c.text;
    ASSERT_EQ(array.count, static_cast<int32_t>(c.elements.size())) << c.text;
    for (size_t i = 0; i < c.elements.size(); ++i) {
      EXPECT_EQ(array.elements[i].a, c.elements[i].first) << c.text;
      EXPECT_EQ(array.elements[i].b, c.elements[i].second) << c.text;
    }
    RtfShapeArray_Free(&array);
  }
}

TEST(RtfShapes, ResolvedProperties) {
  const RtfShapePropEntry entries[] = {Entry("rotation", "5898240"), Entry("fillColor", "255"),
                                       Entry("shapetype", "3"),      Entry("lineWidth", "914400"),
                                       Entry("fFilled", "0"),        Entry("adjust3Value", "7"),
                                       Entry("geoleft", "100"),      Entry("unknownName", "5"),
                                       Entry("pVerticies", "8;1;(1,2)"), Entry("pVerticies", "8;2;(3,4);(5,6)")};
  RtfShapeValues v{};
  RtfShapeValues_SetDefaults(&v, 150);
  EXPECT_EQ(v.fillColor, 0xFFFFFFFFu);
  EXPECT_EQ(v.lineColor, 0xFF000000u);
  EXPECT_EQ(v.posrelh, 2);
  EXPECT_EQ(v.adjust[0], -1);
  ASSERT_EQ(RtfDrawing_SetShapeProperty(entries, sizeof entries / sizeof entries[0], &v, 150), VK_SUCCESS);
  EXPECT_EQ(v.rotation, 90);
  EXPECT_EQ(v.fillColor, 0xFF0000FFu);
  EXPECT_EQ(v.shapeType, 3);
  EXPECT_DOUBLE_EQ(v.lineWidth, 150);
  EXPECT_EQ(v.fFilled, 0);
  EXPECT_EQ(v.adjust[2], 7);
  EXPECT_EQ(v.geoLeft, 100);
  ASSERT_EQ(v.pVerticies.count, 2);
  EXPECT_EQ(v.pVerticies.elements[1].a, 5);
  const RtfShapePropEntry negative[] = {Entry("rotation", "-65535")};
  RtfDrawing_SetShapeProperty(negative, 1, &v, 150);
  EXPECT_EQ(v.rotation, 0);
  RtfShapeValues_Free(&v);
}

TEST(RtfShapes, GroupSpacesMapToTheGroupBox) {
  RtfShapeValues group{}, child{};
  RtfShapeValues_SetDefaults(&group, 1440);
  group.groupLeft = 1000;
  group.groupRight = 3000;
  group.groupTop = 0;
  group.groupBottom = 1000;
  RtfShapeValues_SetDefaults(&child, 1440);
  child.relLeft = 1000;
  child.relRight = 2000;
  child.relTop = 500;
  child.relBottom = 1000;
  RtfDrawing_MapGroupChild(group, 400, 200, &child);
  EXPECT_DOUBLE_EQ(child.relLeft, 0);  // relLeft = groupLeft starts at the group's left edge
  EXPECT_DOUBLE_EQ(child.relRight, 200);
  EXPECT_DOUBLE_EQ(child.relTop, 100);
  EXPECT_DOUBLE_EQ(child.relBottom, 200);
  // A space of no width or height: the children at the group's corner.
  group.groupRight = group.groupLeft;
  group.groupBottom = group.groupTop;
  child.relLeft = 5;
  child.relRight = 9;
  child.relTop = 5;
  child.relBottom = 9;
  RtfDrawing_MapGroupChild(group, 400, 200, &child);
  EXPECT_DOUBLE_EQ(child.relLeft, 0);
  EXPECT_DOUBLE_EQ(child.relRight, 0);
  EXPECT_DOUBLE_EQ(child.relBottom, 0);
}

// Custom geometry on pixels: a filled right triangle over the top-right half
// of a 100 x 100 box.
struct Triangle {
  bool filledInside = false, emptyOutside = false;
};

Triangle DrawTriangle(const char* segments, int32_t geoLeft) {
  DrawingCanvas canvas(120, 120, false);
  RtfShapeValues v{};
  RtfShapeValues_SetDefaults(&v, 96);
  char vertices[128];
  std::snprintf(vertices, sizeof vertices, "8;3;(%d,0);(%d,0);(%d,21600)", geoLeft, geoLeft + 21600,
                geoLeft + 21600);
  const RtfShapePropEntry entries[] = {Entry("pVerticies", vertices), Entry("pSegmentInfo", segments)};
  EXPECT_EQ(RtfDrawing_SetShapeProperty(entries, 2, &v, 96), VK_SUCCESS);
  v.geoLeft = geoLeft;
  v.geoRight = geoLeft + 21600;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(canvas.engine, 0xFF0000FFu, 0, 0, &brush);
  EXPECT_EQ(RtfDrawing_DrawCustomGeometry(canvas.engine, v, brush, nullptr, 10, 10, 100, 100), VK_SUCCESS);
  DrawObjs_DisposeIfSet(canvas.engine, reinterpret_cast<vkdrw::Disposable*>(brush));
  RtfShapeValues_Free(&v);
  auto red = [&](int x, int y) {
    const uint8_t* p = &canvas.bytes[static_cast<size_t>(y) * Bgr24RowBytes(120) + 3 * x];
    return p[2] > 200 && p[1] < 80 && p[0] < 80;
  };
  Triangle t;
  t.filledInside = red(90, 30);
  t.emptyOutside = !red(30, 90);
  return t;
}

TEST(RtfShapes, CustomGeometryHonoursRepeatCountsAndGeometryOrigin) {
  // Move to, two lines in one segment (count 2), close, end.
  const Triangle counted = DrawTriangle("2;4;16384;2;24577;32768", 0);
  EXPECT_TRUE(counted.filledInside);
  EXPECT_TRUE(counted.emptyOutside);
  // The same outline in a geometry space that starts at 5000.
  const Triangle shifted = DrawTriangle("2;4;16384;2;24577;32768", 5000);
  EXPECT_TRUE(shifted.filledInside);
  EXPECT_TRUE(shifted.emptyOutside);
  // Without an end segment nothing is drawn.
  EXPECT_FALSE(DrawTriangle("2;3;16384;2;24577", 0).filledInside);
  // Segments beyond the vertices stop the walk.
  EXPECT_FALSE(DrawTriangle("2;3;16384;8191;32768", 0).filledInside);
}

// A page rendered to pixels at 96 dpi.
struct ShapePage {
  std::vector<std::vector<uint8_t>> rows;
  int width = 0;
  bool Red(int x, int y) const {
    if (y < 0 || y >= static_cast<int>(rows.size()) || x < 0 || x >= width) return false;
    const uint8_t* p = &rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 3];
    return p[2] > 200 && p[1] < 80 && p[0] < 80;
  }
};

int CollectShapeRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  auto* page = static_cast<ShapePage*>(user);
  page->width = bitmap->Width;
  page->rows.emplace_back(row, row + bitmap->BytesPerLine);
  return 1;
}

ShapePage RenderRtf(const std::string& rtf, int32_t pageNumber, int32_t dpi) {
  rtf_test::MemoryFile file(rtf);
  ShapePage page;
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = pageNumber;
  info.XResolution = info.YResolution = dpi;
  FilterLoadRecord load{};
  load.FileName = file.name();
  load.FileInfo = &info;
  load.Callback = CollectShapeRows;
  load.UserData = &page;
  EXPECT_EQ(fltLoad(&load), VK_SUCCESS);
  return page;
}

ShapePage RenderShapes(const std::string& shapes) {
  return RenderRtf("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\paperw12240\\paperh15840\\margl1440"
                   "\\margr1440\\margt1440\\margb1440 Text " + shapes + " more text\\par}",
                   1, 96);
}

std::string Shape(const char* anchor, const char* props) {
  return std::string("{\\shp{\\*\\shpinst") + anchor + "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3" +
         "{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}" + props + "}}";
}

TEST(RtfShapes, AnchoredShapesOnThePage) {
  // One inch to two inches across, two to three inches down: 96..192, 192..288.
  const char* box = "\\shpleft1440\\shptop2880\\shpright2880\\shpbottom4320";
  const ShapePage rect = RenderShapes(Shape(box, "{\\sp{\\sn shapeType}{\\sv 1}}"));
  EXPECT_TRUE(rect.Red(144, 240));
  EXPECT_TRUE(rect.Red(100, 196));
  EXPECT_FALSE(rect.Red(220, 240));
  const ShapePage ellipse = RenderShapes(Shape(box, "{\\sp{\\sn shapeType}{\\sv 3}}"));
  EXPECT_TRUE(ellipse.Red(144, 240));
  EXPECT_FALSE(ellipse.Red(99, 195));
  const ShapePage preset = RenderShapes(Shape(box, "{\\sp{\\sn shapeType}{\\sv 5}}"));  // triangle
  EXPECT_TRUE(preset.Red(144, 270));
  EXPECT_FALSE(preset.Red(99, 195));
  // A reversed anchor rectangle is the flipped shape in the same box.
  const char* triangle = "{\\sp{\\sn shapeType}{\\sv 0}}{\\sp{\\sn pVerticies}{\\sv 8;3;(0,0);(21600,0);(21600,21600)}}"
                         "{\\sp{\\sn pSegmentInfo}{\\sv 2;4;16384;2;24577;32768}}";
  const ShapePage plain = RenderShapes(Shape(box, triangle));
  EXPECT_TRUE(plain.Red(180, 210));
  EXPECT_FALSE(plain.Red(108, 276));
  const ShapePage flipped = RenderShapes(Shape("\\shpleft2880\\shptop2880\\shpright1440\\shpbottom4320", triangle));
  EXPECT_TRUE(flipped.Red(108, 210));
  EXPECT_FALSE(flipped.Red(180, 276));
  // A wide rectangle turned by 90 degrees about its centre (192, 240) stands upright.
  const ShapePage turned = RenderShapes(Shape("\\shpleft1440\\shptop2880\\shpright4320\\shpbottom4320",
                                              "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn rotation}{\\sv 5898240}}"));
  EXPECT_TRUE(turned.Red(192, 160));
  EXPECT_TRUE(turned.Red(192, 320));
  EXPECT_FALSE(turned.Red(110, 240));
  EXPECT_FALSE(turned.Red(275, 240));
  // A text box that fits itself to its four lines grows from its 8 pixels
  // (192..200) to the text's height and its insets, and no further.
  const char* thin = "\\shpleft1440\\shptop2880\\shpright4320\\shpbottom3000";
  const std::string text = "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard one\\par two\\par three\\par four\\par}";
  const ShapePage fitted = RenderShapes(Shape(thin, ("{\\sp{\\sn fFitShapeToText}{\\sv 1}}" + text).c_str()));
  const ShapePage fixed = RenderShapes(Shape(thin, text.c_str()));
  EXPECT_TRUE(fitted.Red(280, 196));
  EXPECT_TRUE(fitted.Red(280, 240));
  EXPECT_FALSE(fitted.Red(280, 300));
  EXPECT_TRUE(fixed.Red(280, 196));
  EXPECT_FALSE(fixed.Red(280, 240));
  // A group in its own space: its child over the top right quarter.
  const ShapePage group = RenderShapes(
      "{\\shpgrp{\\*\\shpinst\\shpleft1440\\shptop2880\\shpright2880\\shpbottom4320\\shpbxpage\\shpbxignore"
      "\\shpbypage\\shpbyignore\\shpwr3{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}"
      "{\\sp{\\sn groupLeft}{\\sv 1000}}{\\sp{\\sn groupTop}{\\sv 0}}{\\sp{\\sn groupRight}{\\sv 1100}}"
      "{\\sp{\\sn groupBottom}{\\sv 100}}}"
      "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}"
      "{\\sp{\\sn relLeft}{\\sv 1050}}{\\sp{\\sn relTop}{\\sv 0}}{\\sp{\\sn relRight}{\\sv 1100}}"
      "{\\sp{\\sn relBottom}{\\sv 50}}}}}");
  EXPECT_TRUE(group.Red(170, 210));
  EXPECT_FALSE(group.Red(120, 260));
}

std::string ShapeEnv(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Each shape of LibreOffice's RTF against its PDF: the IoU of the filled
// (red) masks at 150 dpi: basic shapes, a freeform, twenty-three preset
// shapes, a flipped and a turned one. LibreOffice's own differences: its RTF
// writes a page anchor as character and paragraph offsets, which both sides
// read alike; it turns about the box's corner (the script moves its page by
// the difference), insets a cross by the shorter side and draws a can as a
// hairline (see the fixture script).
TEST(RtfShapesInterop, FilledMasksMatchLibreOffice) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string script = ShapeEnv("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_rtf_shape_fixtures.py";
  const std::string python = ShapeEnv("VK_PYTHON", "/usr/bin/python3");
  const uint64_t key = vk_fixture_cache::HashFile(script);
  const std::string dir = vk_fixture_cache::KeyedFolder("rtf_shape_fixtures", key);
  ASSERT_TRUE(vk_fixture_cache::MakeOnceByCommand(dir, vk_fixture_cache::Hex(key), python + " " + script + " " + dir));
  std::ifstream in(dir + "/shapes.rtf", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<std::string> names;
  std::ifstream list(dir + "/shapes.list");
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) names.push_back(line);
  ASSERT_FALSE(names.empty());
  // Our red masks (as the script reads red) as binary PBM files, judged in one run of the script.
  struct Scratch {
    std::vector<std::string> paths;
    ~Scratch() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  } scratch;
  std::string command = python + " " + script + " --compare " + dir + "/shapes.pdf";
  for (size_t i = 0; i < names.size(); ++i) {
    const ShapePage page = RenderRtf(bytes.str(), static_cast<int32_t>(i + 1), 150);
    ASSERT_FALSE(page.rows.empty()) << names[i];
    scratch.paths.push_back(::testing::TempDir() + "/rtf_shapes_" + std::to_string(::getpid()) + "_" +
                            std::to_string(i + 1) + ".pbm");
    std::ofstream out(scratch.paths.back(), std::ios::binary);
    out << "P4\n" << page.width << " " << page.rows.size() << "\n";
    for (const auto& row : page.rows) {
      std::vector<uint8_t> bits(static_cast<size_t>(page.width + 7) / 8, 0);
      for (int x = 0; x < page.width; ++x) {
        const uint8_t* p = &row[3 * static_cast<size_t>(x)];
        if (p[2] > 160 && p[1] < 110 && p[0] < 110) bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      out.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
    }
    command += " " + scratch.paths.back();
  }
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<double> ious;
  for (char answer[64]; std::fgets(answer, sizeof answer, pipe);) ious.push_back(std::atof(answer));
  ::pclose(pipe);
  ASSERT_EQ(ious.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::printf("shape %s IoU %.3f\n", names[i].c_str(), ious[i]);
    EXPECT_GE(ious[i], 0.9) << names[i];
  }
}

}  // namespace
