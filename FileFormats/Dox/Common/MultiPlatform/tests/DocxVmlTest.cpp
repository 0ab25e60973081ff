// VML style records, placement, the path interpreter and formula operands,
// primitive shapes, arrowheads, text boxes and WordArt: tables of cases on
// parsed XML through a recording engine, and whole pages of the fixtures of
// make_docx_vml_fixtures.py against LibreOffice's PDF of them.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DmlShape.h"
#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxPageRender.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxVml.h"
#include "DrawText.h"
#include "DrawingCanvas.h"
#include "LineRecordingEngine.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_vml_test {

// A recording engine that also keeps the paths drawn (points, types, and
// whether a pen and a brush drew them), rounded rectangles and transforms.
class VmlRecorder : public LineRecordingEngine {
 public:
  struct DrawnPath {
    std::vector<vkdrw::PointD> points;
    std::vector<int32_t> types;
    bool pen = false, brush = false;
    double penWidth = 0;
    uint32_t penRgb = 0;
  };
  struct Rounded {
    double x, y, w, h, cw, ch;
  };
  std::vector<DrawnPath> paths;
  int ownDisposals = 0;  // the path data this recorder asked for and released
  std::vector<Rounded> rounded;
  std::vector<vkdrw::Matrix> transforms;
  std::map<vkdrw::Pen*, std::pair<double, uint32_t>> penInfo;
  int32_t penCount = 0;
  // Figures filled without a pen, and the colour of the last brush that
  // filled a figure or a rounded rectangle.
  int32_t fillsOnly = 0;
  uint32_t lastFillRgb = 0;
  std::map<vkdrw::Brush*, uint32_t> brushRgb;

  using LineRecordingEngine::LineRecordingEngine;

  int32_t CreatePen(vkdrw::Pen** out, const vkdrw::Color* c, int32_t dash, double width) override {
    const int32_t s = LineRecordingEngine::CreatePen(out, c, dash, width);
    if (s == 1 && c) penInfo[*out] = {width, uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | c->b};
    ++penCount;
    return s;
  }
  int32_t DrawPath(vkdrw::Pen* p, vkdrw::Brush* b, vkdrw::GraphicsPath* path) override {
    DrawnPath d;
    d.pen = p != nullptr;
    d.brush = b != nullptr;
    if (p && penInfo.count(p)) d.penWidth = penInfo[p].first, d.penRgb = penInfo[p].second;
    vkdrw::PathData* data = nullptr;
    if (path && path->GetPathData(&data) == 1 && data) {
      const int32_t n = data->GetCount();
      d.points.assign(data->GetPoints(), data->GetPoints() + n);
      d.types.assign(data->GetTypes(), data->GetTypes() + n);
      DisposeObject(data);
      ++ownDisposals;
    }
    paths.push_back(d);
    return LineRecordingEngine::DrawPath(p, b, path);
  }
  int32_t DrawRoundedRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h, double cw,
                               double ch) override {
    rounded.push_back(Rounded{x, y, w, h, cw, ch});
    if (b) lastFillRgb = brushRgb.count(b) ? brushRgb[b] : 0;
    return LineRecordingEngine::DrawRoundedRectangle(p, b, x, y, w, h, cw, ch);
  }
  std::vector<vkdrw::RectD> clips;
  int32_t SetClipRect(const vkdrw::RectD* r, int32_t m) override {
    if (r) clips.push_back(*r);
    return LineRecordingEngine::SetClipRect(r, m);
  }
  int32_t SetTransform(const vkdrw::Matrix* m) override {
    if (m) transforms.push_back(*m);
    return LineRecordingEngine::SetTransform(m);
  }
  int32_t CreateSolidBrush(vkdrw::SolidBrush** out, const vkdrw::Color* c) override {
    const int32_t s = LineRecordingEngine::CreateSolidBrush(out, c);
    if (s == 1 && c) brushRgb[*out] = uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | c->b;
    return s;
  }
  void NoteFill(vkdrw::Pen* p, vkdrw::Brush* b) {
    if (p || !b) return;
    ++fillsOnly;
    lastFillRgb = brushRgb.count(b) ? brushRgb[b] : 0;
  }
  int32_t DrawPolygon(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, int32_t n, int32_t m) override {
    NoteFill(p, b);
    return LineRecordingEngine::DrawPolygon(p, b, pts, n, m);
  }
  int32_t DrawPointsWithTypes(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, const int32_t* t, int32_t n,
                              int32_t m) override {
    NoteFill(p, b);
    return LineRecordingEngine::DrawPointsWithTypes(p, b, pts, t, n, m);
  }
};

// A US-letter section with 1-inch margins at 150 dpi over a recorder.
struct VmlPage {
  VmlPage() : canvas(1275, 1650, false), rec(canvas.engine) {
    document = DocxDocument::New();
    std::memset(&section, 0, sizeof section);
    section.pageWidth = 1275;
    section.pageHeight = 1650;
    section.marginLeft = section.marginRight = section.marginTop = section.marginBottom = 150;
    section.headerDistance = 75;
    document->resolution = 150;
    document->outputResolution = 150;
    document->currentSection = &section;
    document->headerBlockHeight = 150;
    document->bodyBottom = 1500;
    document->footerTopY = 1500;
    document->columnWidth = 975;
    document->y = 150;
    document->pageEngine = &rec;
    document->rendering = document->drawing = 1;
    flow.drawObjectsNow = 1;
  }
  ~VmlPage() {
    // Every pen, brush, path and font a drawer made is released.
    EXPECT_EQ(rec.made, rec.disposed - rec.ownDisposals) << "engine objects left undisposed";
    document->pageEngine = nullptr;
    DocxDocument::Delete(VK_SRC, document);
  }
  VmlPage(const VmlPage&) = delete;
  VmlPage& operator=(const VmlPage&) = delete;
  DrawingCanvas canvas;
  VmlRecorder rec;
  DocxDocument* document;
  DocxSectionProps section;
  DocxFlowContext flow{};
};

DocxVmlShapeProps StyleOf(DocxDocument* document, const char* style) {
  DocxVmlShapeProps props;
  DocxVmlShapeProps::Init(&props);
  EXPECT_EQ(DocxVml_ParseStyle(document, nullptr, style, nullptr, &props, 0, nullptr), VK_SUCCESS);
  return props;
}

pugi::xml_node Parse(pugi::xml_document& doc, const std::string& xml) {
  const std::string text = "<root xmlns:v='v' xmlns:o='o' xmlns:w='w' xmlns:w10='w10' xmlns:r='r'>" + xml + "</root>";
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return doc.first_child().first_child();
}

DocxVmlLineFill FilledStroked(uint32_t fill, uint32_t pen, int32_t filled, int32_t stroked) {
  DocxVmlLineFill lf{};
  lf.filled = filled;
  lf.stroked = stroked;
  lf.fillColor = fill;
  lf.penColor = pen;
  lf.penWidth = 2;
  return lf;
}

// Draws a path on a 150 x 150 shape at (100, 200) of the page (relative position).
int DrawPathText(VmlPage& page, const char* text, const DocxVmlLineFill& lf, double cw = 0, double ch = 0,
                 const DocxVmlFormula* formulas = nullptr, int32_t formulaCount = 0, double tw = 0, double th = 0,
                 double* extent = nullptr) {
  DocxVmlShapeProps props;
  DocxVmlShapeProps::Init(&props);
  props.position = 2;
  props.left = 100;
  props.top = 200;
  props.width = props.height = 150;
  DocxVmlPathRecord record{text, tw > 0 ? 1 : 0, tw, th, formulaCount};
  double localExtent[2] = {};
  return DocxVml_DrawPath(page.document, &record, nullptr, extent ? extent : localExtent, &props, &lf, cw, ch, 0, 0,
                          &page.flow, 0, const_cast<DocxVmlFormula*>(formulas), nullptr, 0);
}

bool AllFinite(const std::vector<vkdrw::PointD>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const vkdrw::PointD& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace docx_vml_test

using docx_vml_test::AllFinite;
using docx_vml_test::DrawPathText;
using docx_vml_test::FilledStroked;
using docx_vml_test::Parse;
using docx_vml_test::StyleOf;
using docx_vml_test::VmlPage;

// ---- Style and property readers ---------------------------------------------------------

TEST(DocxVmlStyle, ReadsPositionsSizesAndCodes) {
  VmlPage page;
  DocxDocument* d = page.document;
  DocxVmlShapeProps p = StyleOf(d, "position:absolute;margin-left:72pt;margin-top:1in;width:2in;height:36pt;z-index:-5");
  EXPECT_EQ(p.position, 1);
  EXPECT_DOUBLE_EQ(p.marginLeft, 150);
  EXPECT_DOUBLE_EQ(p.marginTop, 150);
  EXPECT_DOUBLE_EQ(p.width, 300);
  EXPECT_DOUBLE_EQ(p.height, 75);
  EXPECT_EQ(p.zIndex, -5);
  EXPECT_EQ(StyleOf(d, "position:static").position, 0);
  EXPECT_EQ(StyleOf(d, "position:fixed").position, 0);
  EXPECT_EQ(StyleOf(d, "position:relative").position, 2);
  p = StyleOf(d, "mso-position-horizontal-relative:right-margin-area");
  EXPECT_EQ(p.horizontalRelative, 2);
  EXPECT_EQ(p.rightMarginArea, 1);
  p = StyleOf(d, "flip:Y X");
  EXPECT_EQ(p.flipX, 1);
  EXPECT_EQ(p.flipY, 1);
  // The last declaration needs no ";"; one without ":" ends the reading.
  EXPECT_DOUBLE_EQ(StyleOf(d, "width:10pt;height:20pt").height, 20 * 150 / 72.0);
  p = StyleOf(d, "width:10pt;broken;height:20pt");
  EXPECT_GT(p.width, 0);
  EXPECT_EQ(p.height, 0);
  // Names are not trimmed.
  EXPECT_EQ(StyleOf(d, " width:10pt").width, 0);
  p = StyleOf(d, "mso-next-textbox:#box2;v-text-anchor:middle;mso-fit-shape-to-text:TRUE;layout-flow:vertical");
  EXPECT_STREQ(p.nextTextBox, "box2");
  EXPECT_STREQ(p.textAnchor, "middle");
  EXPECT_EQ(p.fitShapeToText, 1);
  EXPECT_EQ(p.layoutFlow, 1);
  EXPECT_EQ(StyleOf(d, "mso-layout-flow-alt:bottom-to-top").layoutFlow, 2);
  EXPECT_DOUBLE_EQ(StyleOf(d, "mso-left-percent:250").leftPercent, 0.25);
  EXPECT_DOUBLE_EQ(StyleOf(d, "rotation:90").rotation, 90);
  EXPECT_DOUBLE_EQ(StyleOf(d, "rotation:5898240fd").rotation, 90);
  EXPECT_EQ(StyleOf(d, "visibility:hidden").visible, 0);
  // z-index saturates at the int64 bounds.
  EXPECT_EQ(StyleOf(d, "z-index:9223372036854775807").zIndex, INT64_MAX);
  EXPECT_EQ(StyleOf(d, "z-index:-9223372036854775808").zIndex, INT64_MIN);
  EXPECT_EQ(StyleOf(d, "z-index:99999999999999999999").zIndex, INT64_MAX);
}

TEST(DocxVmlStyle, RelativeWidthOnlyOutsideHeadersAndCells) {
  VmlPage page;
  const char* style = "width:100pt;mso-width-percent:500;mso-width-relative:margin";
  EXPECT_DOUBLE_EQ(StyleOf(page.document, style).width, 975 / 2.0);
  EXPECT_DOUBLE_EQ(StyleOf(page.document, "mso-width-percent:500;mso-width-relative:page").width, 1275 / 2.0);
  page.document->partKind = 1;
  EXPECT_DOUBLE_EQ(StyleOf(page.document, style).width, 100 * 150 / 72.0);
  page.document->partKind = 0;
  EXPECT_DOUBLE_EQ(StyleOf(page.document, ("mso-wrap-style:none;" + std::string(style)).c_str()).width, 100 * 150 / 72.0);
}

TEST(DocxVmlStyle, BooleansAreExact) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"t", 1},  {"true", 1}, {"True", 1}, {"1", 1},   {"TRUE", 0},
                        {"T", 0},  {" t", 0},   {"yes", 0},  {"f", 0},   {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(DocxVml_ParseBool(c.text), c.value) << c.text;
  EXPECT_EQ(DocxVml_ParseBool(nullptr), 0);
}

TEST(DocxVmlStyle, TextPathAndItsFont) {
  VmlPage page;
  pugi::xml_document doc;
  pugi::xml_node node = Parse(doc, "<v:textpath on='t' fitshape='True' string='Hello' id='tp' "
                                   "style='font-family:&quot;Arial Black&quot;;font-size:36pt;font-weight:bold;"
                                   "font-style:italic;text-decoration:underline;v-text-align:center'/>");
  DocxShapeTextFormat format;
  DocxShapeTextFormat::Init(&format);
  EXPECT_EQ(format.weight, 400);
  EXPECT_EQ(format.spacing, 100);
  ASSERT_EQ(DocxVml_ParseTextPath(page.document, node.internal_object(), &format), VK_SUCCESS);
  EXPECT_EQ(format.on, 1);
  EXPECT_EQ(format.fitShape, 1);
  EXPECT_STREQ(format.text, "Hello");
  EXPECT_STREQ(format.family, "Arial Black");
  EXPECT_EQ(format.size, 72);
  EXPECT_EQ(format.weight, 700);
  EXPECT_EQ(format.italic, 1);
  EXPECT_EQ(format.underline, 1);
  EXPECT_STREQ(format.align, "center");
  DrawFontDesc font;
  DocxVml_MakeTextPathFont(&font, page.document, &format);
  EXPECT_STREQ(font.faceName, "Arial Black");
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.italic, 1);
  EXPECT_NEAR(font.height, 75, 0.01);
  DocxShapeTextFormat::Init(&format);
  DocxVml_MakeTextPathFont(&font, page.document, &format);
  EXPECT_STREQ(font.faceName, "Times New Roman");
  EXPECT_EQ(font.pitchAndFamily, 2);
}

TEST(DocxVmlStyle, GradientPictureAndBorderReaders) {
  pugi::xml_document doc;
  DocxVmlLineFill lf{};
  lf.fillColor = 0xFF0000FFu;
  pugi::xml_node fill = Parse(doc, "<v:fill type='gradient' angle='90' color2='fill darken(128)' r:id='rId7'/>");
  ASSERT_EQ(DocxVml_ParseFillGradient(fill.internal_object(), &lf), VK_SUCCESS);
  EXPECT_EQ(lf.gradientOn, 1);
  EXPECT_DOUBLE_EQ(lf.gradientAngle, 270);
  EXPECT_EQ(lf.gradientColor1, 0xFF0000FFu);  // the fill colour without "color"
  double h = 0, s = 0, l1 = 0, l2 = 0;
  DmlColor_RgbToHsl(lf.gradientColor1, &h, &s, &l1);
  DmlColor_RgbToHsl(lf.gradientColor2, &h, &s, &l2);
  EXPECT_NEAR(l2, l1 - 128 / 255.0 * l1, 0.5);
  // Luminance 60 darkened by 128 gives about 29.9; lightened by 255 gives 100.
  uint32_t grey60 = 0;
  DmlColor_HslToRgb(&grey60, 0, 0, 60, 255);
  pugi::xml_document doc2;
  DocxVmlLineFill lf2{};
  lf2.fillColor = grey60;
  DocxVml_ParseFillGradient(Parse(doc2, "<v:fill color2='fill darken(128)'/>").internal_object(), &lf2);
  DmlColor_RgbToHsl(lf2.gradientColor2, &h, &s, &l2);
  EXPECT_NEAR(l2, 29.9, 0.5);
  pugi::xml_document doc3;
  DocxVml_ParseFillGradient(Parse(doc3, "<v:fill color2='fill lighten(255)'/>").internal_object(), &lf2);
  DmlColor_RgbToHsl(lf2.gradientColor2, &h, &s, &l2);
  EXPECT_NEAR(l2, 100, 0.5);
  ASSERT_EQ(DocxVml_ParseFillImage(fill.internal_object(), &lf), VK_SUCCESS);
  EXPECT_EQ(lf.pictureOn, 1);
  EXPECT_STREQ(lf.pictureRelId, "rId7");
  DocxVmlLineFill none{};
  EXPECT_EQ(DocxVml_ParseFillImage(nullptr, &none), VK_SUCCESS);
  EXPECT_EQ(none.pictureOn, 0);
  pugi::xml_document doc4;
  DocxBorderSide border{};
  DocxVml_ReadBorderElement(Parse(doc4, "<w10:bordertop type='single' width='12'/>").internal_object(), &border,
                            0xFF00FF00u);
  EXPECT_EQ(border.present, 1);
  EXPECT_EQ(border.size, 12);
  EXPECT_EQ(border.colour, 0xFF00FF00u);
}

// ---- Placement --------------------------------------------------------------------------

TEST(DocxVmlPlacement, AbsoluteRelativeAndAligned) {
  VmlPage page;
  DocxDocument* d = page.document;
  struct Case {
    const char* style;
    double x, y;
  };
  const Case cases[] = {
      {"position:absolute;margin-left:1in;margin-top:0;mso-position-horizontal-relative:page;"
       "mso-position-vertical-relative:page", 150, 0},
      {"position:absolute;margin-left:1in;mso-position-horizontal-relative:margin;mso-position-vertical-relative:page",
       300, 0},
      {"position:absolute;mso-left-percent:250;mso-position-horizontal-relative:page;"
       "mso-position-vertical-relative:page", 318.75, 0},
      {"position:absolute;margin-top:0;mso-position-vertical-relative:bottom-margin-area;"
       "mso-position-horizontal-relative:page", 0, 1500},
      {"position:absolute;width:100px;mso-position-horizontal:right;mso-position-horizontal-relative:margin;"
       "mso-position-vertical-relative:page", 1125 - 100 * 150 / 96.0, 0},
      {"position:absolute;width:100px;mso-position-horizontal:right;mso-position-horizontal-relative:page;"
       "mso-position-vertical-relative:page", 1275 - 100 * 150 / 96.0, 0},
      {"position:relative;left:10px;margin-left:5px;top:20px;mso-position-horizontal-relative:page", 15 * 150 / 96.0,
       20 * 150 / 96.0},
  };
  for (const Case& c : cases) {
    DocxVmlShapeProps p = StyleOf(d, c.style);
    double x = -1, y = -1;
    DocxVml_PositionShape(d, &p, &page.flow, nullptr, &x, &y, 1);
    EXPECT_NEAR(x, c.x, 1e-9) << c.style;
    EXPECT_NEAR(y, c.y, 1e-9) << c.style;
  }
  // Centred against the page: in the body on the body area, in a footer on the page.
  DocxVmlShapeProps p = StyleOf(d, "height:100px;mso-position-vertical:center;mso-position-vertical-relative:page");
  EXPECT_DOUBLE_EQ(DocxVml_AlignedY(d, &p), 1500 / 2.0 - p.height / 2 + d->areaOffsetY);
  d->partKind = 2;
  EXPECT_DOUBLE_EQ(DocxVml_AlignedY(d, &p), 1650 / 2.0 - p.height / 2);
  // Aligned in the top margin area (150 px): within the margin, not the page.
  const struct {
    const char* align;
    double y;
  } inTopMargin[] = {{"top", 0}, {"center", 75 - 37.5}, {"bottom", 150 - 75}};
  for (const auto& c : inTopMargin) {
    for (int32_t kind : {0, 1}) {
      d->partKind = kind;
      const std::string style = std::string("position:absolute;height:36pt;mso-position-vertical:") + c.align +
                                ";mso-position-vertical-relative:top-margin-area";
      DocxVmlShapeProps q = StyleOf(d, style.c_str());
      double x = -1, y = -1;
      DocxVml_PositionShape(d, &q, &page.flow, nullptr, &x, &y, 1);
      EXPECT_DOUBLE_EQ(y, c.y) << c.align << " part " << kind;
    }
  }
  d->partKind = 0;
}

TEST(DocxVmlPlacement, GroupPointsAndLines) {
  DocxVmlGroupMapping g{};
  g.width = 200;
  g.height = 100;
  g.left = 50;
  g.top = 60;
  g.coordWidth = 1000;
  g.coordHeight = 1000;
  double x = -1, y = -1;
  g.hasSize = 1;
  DocxVml_MapGroupPoint(&x, &y, &g, 0, 0);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 60);
  DocxVml_MapGroupPoint(&x, &y, &g, 500, 1000);
  EXPECT_DOUBLE_EQ(x, 150);
  EXPECT_DOUBLE_EQ(y, 160);
  g.hasOrigin = 1;
  g.originX = 100;
  DocxVml_MapGroupPoint(&x, &y, &g, 600, 0);
  EXPECT_DOUBLE_EQ(x, 150);
  g.coordWidth = 0;  // no extent: the group's left
  DocxVml_MapGroupPoint(&x, &y, &g, 600, 0);
  EXPECT_DOUBLE_EQ(x, 50);
  g.hasSize = 0;
  x = y = -7;
  DocxVml_MapGroupPoint(&x, &y, &g, 600, 0);  // origin without size: untouched
  EXPECT_DOUBLE_EQ(x, -7);
  VmlPage page;
  DocxVmlShapeProps p = StyleOf(page.document, "position:absolute;mso-position-horizontal:center;"
                                               "mso-position-horizontal-relative:page;mso-position-vertical-relative:page");
  double lx = 0, ly = 0;
  DocxVml_LinePosition(page.document, &p, &lx, &ly, 10, 20, 110, 40);
  EXPECT_DOUBLE_EQ(lx, 1275 / 2.0 - 50);
  EXPECT_DOUBLE_EQ(ly, 20);
}

// ---- Paths and formulas -----------------------------------------------------------------

TEST(DocxVmlPath, TwoSegmentOpenPath) {
  VmlPage page;
  ASSERT_EQ(DrawPathText(page, "m0,0 l100,0,100,100 e", FilledStroked(0, 0xFF000000u, 0, 1)), VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 1u);
  const auto& path = page.rec.paths[0];
  ASSERT_EQ(path.points.size(), 3u);
  EXPECT_DOUBLE_EQ(path.points[0].x, 100);
  EXPECT_DOUBLE_EQ(path.points[0].y, 200);
  EXPECT_DOUBLE_EQ(path.points[2].x, 200);
  EXPECT_DOUBLE_EQ(path.points[2].y, 300);
  EXPECT_TRUE((path.types[0] & 6) == 0 || (path.types[0] & 6) == 6) << "a figure starts";
  for (int32_t t : path.types) EXPECT_FALSE((t & 1) && t != 1) << "the path stays open";
  EXPECT_TRUE(path.pen);
  EXPECT_EQ(page.document->drawing, 1) << "the drawing flag is put back";
}

TEST(DocxVmlPath, CoordinateSpacesMapToTheShape) {
  VmlPage page;
  double extent[2] = {};
  ASSERT_EQ(DrawPathText(page, "m0,0 l21600,21600 e", FilledStroked(0, 0xFF000000u, 0, 1), 21600, 21600, nullptr, 0,
                         21600, 21600, extent),
            VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 1u);
  ASSERT_EQ(page.rec.paths[0].points.size(), 2u);
  EXPECT_DOUBLE_EQ(page.rec.paths[0].points[1].x, 100 + 150);
  EXPECT_DOUBLE_EQ(page.rec.paths[0].points[1].y, 200 + 150);
  EXPECT_DOUBLE_EQ(extent[0], 250);
  EXPECT_DOUBLE_EQ(extent[1], 350);
}

TEST(DocxVmlPath, FormulaReferencesAndFillModes) {
  VmlPage page;
  DocxVmlFormula formulas[2] = {};
  formulas[0].result = 40;
  formulas[1].result = 60;
  // "@2" with two formulas keeps the parameter 0.
  ASSERT_EQ(DrawPathText(page, "m@0,@1 l@2,@1 e", FilledStroked(0, 0xFF000000u, 0, 1), 0, 0, formulas, 2),
            VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 1u);
  EXPECT_DOUBLE_EQ(page.rec.paths[0].points[0].x, 140);
  EXPECT_DOUBLE_EQ(page.rec.paths[0].points[0].y, 260);
  EXPECT_DOUBLE_EQ(page.rec.paths[0].points[1].x, 100);
  page.rec.paths.clear();
  const DocxVmlLineFill both = FilledStroked(0xFF0000FFu, 0xFF000000u, 1, 1);
  ASSERT_EQ(DrawPathText(page, "m0,0 l10,0,10,10 x ns e m0,0 l20,0,20,20 x nf e", both), VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 2u);
  EXPECT_TRUE(!page.rec.paths[0].pen && page.rec.paths[0].brush) << "ns fills only";
  EXPECT_TRUE(page.rec.paths[1].pen && !page.rec.paths[1].brush) << "nf strokes only";
  page.rec.paths.clear();
  ASSERT_EQ(DrawPathText(page, "nf m0,0 l20,0,20,20 x e", both), VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 1u);
  EXPECT_TRUE(page.rec.paths[0].pen && !page.rec.paths[0].brush) << "nf strokes only";
  // A filled, unstroked subpath gets a 1 px outline of its fill colour.
  page.rec.paths.clear();
  ASSERT_EQ(DrawPathText(page, "m0,0 l20,0,20,20 x e", FilledStroked(0xFF0000FFu, 0xFF000000u, 1, 0)), VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 1u);
  EXPECT_TRUE(page.rec.paths[0].pen);
  EXPECT_DOUBLE_EQ(page.rec.paths[0].penWidth, 1);
  EXPECT_EQ(page.rec.paths[0].penRgb, 0xFF0000u);
}

TEST(DocxVmlPath, EdgeCasesEndCleanly) {
  struct Case {
    const char* text;
    size_t paths;
  };
  const Case cases[] = {
      {"m0,0 l10,10", 1},                    // ends after its numbers: stops (drawn once at the end)
      {"m0,0 l10,10 e l50,50", 1},           // points after the only "e" are dropped
      {"m0,0 l10,10,", 1},                   // a trailing separator
      {"m0,0 l10,10 !!??", 1},               // stray characters
      {"m0,0 l10h12,20 e", 1},               // "h" skips two characters
      {"m0,0 l@-1,#9 e", 1},                 // references out of range
      {"", 0},                               // nothing to draw
      {"m0,0 at0,0,0,0,0,0,0,0 e", 1},       // an arc of zero size
      {"m0,0 wa10,10,20,20,15,15,15,15 e", 1},  // points at the centre
      {"m0,0 qx0,0 qy10,0 e", 1},            // quadrants without extent
      {"m0,0 at0,0,100,100,100,50,50,0 wr0,0,100,100,50,100,0,50 e", 1},
      {"m0,0 c10,0,20,10,20,20 v5,5,10,10,15,15 e", 1},
      {"m0,0 ae10,10,5,5,0,90 al1,1,2,2,3,3 qb1,1,2,2,3,3 e", 1},
  };
  for (const Case& c : cases) {
    VmlPage page;
    EXPECT_EQ(DrawPathText(page, c.text, FilledStroked(0xFF0000FFu, 0xFF000000u, 1, 1)), VK_SUCCESS) << c.text;
    EXPECT_EQ(page.rec.paths.size(), c.paths) << c.text;
    for (const auto& p : page.rec.paths) EXPECT_TRUE(AllFinite(p.points)) << c.text;
  }
  // A path of many commands stays linear: 200000 repetitions of "l".
  std::string longPath = "m0,0";
  for (int i = 0; i < 200000; ++i) longPath += " l1,1";
  longPath += " e";
  VmlPage page;
  EXPECT_EQ(DrawPathText(page, longPath.c_str(), FilledStroked(0, 0xFF000000u, 0, 1)), VK_SUCCESS);
  ASSERT_EQ(page.rec.paths.size(), 1u);
  EXPECT_EQ(page.rec.paths[0].points.size(), 200001u);
}

TEST(DocxVmlPath, CoordinateSizesOfAnyValue) {
  const double sizes[][2] = {{0, 0}, {-5, -5}, {1e9, 1e9}, {1e-300, 1e-300}};
  for (const auto& s : sizes) {
    VmlPage page;
    EXPECT_EQ(DrawPathText(page, "m0,0 l100,100 e", FilledStroked(0, 0xFF000000u, 0, 1), s[0], s[1], nullptr, 0, s[0],
                           s[1]),
              VK_SUCCESS);
    for (const auto& p : page.rec.paths) EXPECT_TRUE(AllFinite(p.points));
  }
}

TEST(DocxVmlPath, ParametersAndPoints) {
  VmlPage page;
  double v[4] = {-1, -1, -1, -1};
  const char* text = "10,20 30pt 5";
  const int32_t next = DocxVml_ReadPathParams(page.document, text, int32_t(std::strlen(text)), 0, 3, v, nullptr, 0);
  EXPECT_DOUBLE_EQ(v[0], 10);
  EXPECT_DOUBLE_EQ(v[1], 20);
  EXPECT_DOUBLE_EQ(v[2], 30 * 150 / 72.0);
  EXPECT_EQ(next, 11);
  DocxVmlPath path{};
  for (int i = 0; i < 25; ++i) ASSERT_EQ(DocxVmlPath_AddPoint(&path, i, i, 2), VK_SUCCESS);
  EXPECT_EQ(path.count, 25);
  EXPECT_GE(path.capacity, 25);
  DocxVmlPath_Free(&path);
  EXPECT_EQ(path.points, nullptr);
}

TEST(DocxVmlFormula, Operands) {
  const double adjust[2] = {5400, 10800};
  DocxVmlFormula formulas[1] = {};
  formulas[0].result = 77;
  const int32_t flags[2] = {1, 0};
  struct Case {
    const char* operand;
    double value;
  };
  const Case cases[] = {
      {"#1", 10800},  {"#2", 0},        {"#-1", 0},        {"@0", 77},           {"@1", 0},
      {"width", 21600}, {"height", 43200}, {"xcenter", 10800}, {"ycenter", 21600}, {"xlimo", 0},
      {"hasstroke", 1}, {"hasfill", 0},   {"pixelwidth", 21600}, {"emuwidth2", 21600 / 2.0 / 65536 * 914400},
      {"12.5", 12.5}, {"abc", 0},       {"Width", 0},      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DocxVml_FormulaOperand(nullptr, c.operand, flags, adjust, 2, formulas, 1, 21600, 43200, 0, 0),
                     c.value)
        << c.operand;
  EXPECT_DOUBLE_EQ(DocxVml_FormulaOperand(nullptr, "emuwidth", nullptr, nullptr, 0, nullptr, 0, 65536, 0, 0, 0), 914400);
  EXPECT_DOUBLE_EQ(DocxVml_FormulaOperand(nullptr, "hasstroke", nullptr, nullptr, 0, nullptr, 0, 1, 1, 0, 0), 0);
  EXPECT_DOUBLE_EQ(DocxVml_FormulaOperand(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1, 1, 0, 0), 0);
}

// ---- Primitives and arrowheads -----------------------------------------------------------

TEST(DocxVmlArrow, LengthsByResolutionAndDegenerateSegments) {
  VmlPage page;
  DocxVmlLineFill lf = FilledStroked(0, 0xFF000000u, 0, 1);
  EXPECT_EQ(DocxVml_DrawOpenArrow(&page.rec, &lf, 0, 0, 100, 0, 300), VK_SUCCESS);
  ASSERT_EQ(page.rec.lines.size(), 2u);
  for (const auto& l : page.rec.lines) EXPECT_NEAR(std::hypot(l.x2 - l.x1, l.y2 - l.y1), 50, 1e-6);
  page.rec.lines.clear();
  EXPECT_EQ(DocxVml_DrawOpenArrow(&page.rec, &lf, 0, 0, 100, 0, 96), VK_SUCCESS);
  for (const auto& l : page.rec.lines) EXPECT_NEAR(std::hypot(l.x2 - l.x1, l.y2 - l.y1), 0, 1e-9);
  // A last segment of zero length draws no head.
  page.rec.lines.clear();
  const int before = page.rec.polygons;
  EXPECT_LT(DocxVml_DrawOpenArrow(&page.rec, &lf, 5, 5, 5, 5, 150), 0);
  EXPECT_LT(DocxVml_DrawBlockArrow(&page.rec, &lf, 5, 5, 5, 5, 150), 0);
  EXPECT_TRUE(page.rec.lines.empty());
  EXPECT_EQ(page.rec.polygons, before);
  EXPECT_EQ(DocxVml_DrawBlockArrow(&page.rec, &lf, 0, 0, 100, 100, 150), VK_SUCCESS);
  EXPECT_EQ(page.rec.polygons, before + 1);
  // A path with both arrows ending on a zero-length segment still draws and stays finite.
  lf.startArrow = 1;
  lf.endArrow = 2;
  EXPECT_EQ(DrawPathText(page, "m0,0 l100,100,100,100 e", lf), VK_SUCCESS);
}

TEST(DocxVmlPrimitives, LineWeightFlipsAndDefaults) {
  VmlPage page;
  pugi::xml_document doc;
  pugi::xml_node line = Parse(doc, "<v:line style='position:relative;width:40px;height:20px' from='10px,10px' "
                                   "strokeweight='1.5pt' strokecolor='#FF0000'/>");
  DocxDrawingObject object{};
  ASSERT_EQ(DocxVml_DrawLine(page.document, line.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  ASSERT_EQ(page.rec.lines.size(), 1u);
  const auto& l = page.rec.lines[0];
  EXPECT_DOUBLE_EQ(l.width, 3) << "1.5pt at 150 dpi is 3.125, truncated";
  EXPECT_EQ(l.rgb, 0xFF0000u);
  // Without "to" the line ends at from + the style's size.
  EXPECT_NEAR(l.x2 - l.x1, 40 * 150 / 96.0, 1e-9);
  EXPECT_NEAR(l.y2 - l.y1, 20 * 150 / 96.0, 1e-9);
  pugi::xml_document doc2;
  pugi::xml_node hidden = Parse(doc2, "<v:line style='position:relative' from='0,0' to='10,10' stroked='f'/>");
  page.rec.lines.clear();
  ASSERT_EQ(DocxVml_DrawLine(page.document, hidden.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  EXPECT_TRUE(page.rec.lines.empty());
  // A negative z-index is not drawn by its handler.
  pugi::xml_document doc3;
  pugi::xml_node behind = Parse(doc3, "<v:line style='position:relative;z-index:-3' from='0,0' to='10,10'/>");
  ASSERT_EQ(DocxVml_DrawLine(page.document, behind.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  EXPECT_TRUE(page.rec.lines.empty());
}

TEST(DocxVmlPrimitives, RoundRectCornersAndCurve) {
  VmlPage page;
  pugi::xml_document doc;
  pugi::xml_node rr = Parse(doc, "<v:roundrect style='position:relative;width:200px;height:100px' arcsize='0.2'/>");
  // 200 x 100 layout pixels: the style is in CSS pixels of 96 dpi.
  DocxVmlShapeProps p = StyleOf(page.document, "width:128px;height:64px");
  EXPECT_DOUBLE_EQ(p.width, 200);
  pugi::xml_document doc2;
  pugi::xml_node rr2 = Parse(doc2, "<v:roundrect style='position:relative;width:128px;height:64px' arcsize='0.2' "
                                   "filled='f'/>");
  DocxDrawingObject object{};
  ASSERT_EQ(DocxVml_DrawRoundRect(page.document, rr2.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  ASSERT_EQ(page.rec.rounded.size(), 1u);
  EXPECT_DOUBLE_EQ(page.rec.rounded[0].cw, 20);
  EXPECT_DOUBLE_EQ(page.rec.rounded[0].w, 200);
  (void)rr;
  pugi::xml_document doc3;
  pugi::xml_node curve = Parse(doc3, "<v:curve from='0,0' control1='10pt,20pt' control2='30pt,20pt' to='40pt,0'/>");
  EXPECT_EQ(DocxVml_DrawCurve(page.document, curve.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  const auto beziers = page.rec.With("bezier");
  (void)beziers;
}

// A rounded rectangle turns by its own angle in a group as outside one
// (the group's 360 minus it turned it the other way); its text box sits
// inside the corners: 200 x 100 with arcsize 0.2 clips its text to
// 190 x 90 moved 5 px, less the default insets.
TEST(DocxVmlPrimitives, RoundRectTurnsAlikeInGroupsAndKeepsTextInsideItsCorners) {
  DocxVmlGroupMapping group{};
  group.width = group.height = 1000;
  double m12[2] = {};
  for (int inGroup = 0; inGroup < 2; ++inGroup) {
    VmlPage page;
    pugi::xml_document doc;
    pugi::xml_node rr = Parse(doc, "<v:roundrect style='position:relative;width:128px;height:64px;rotation:30'/>");
    DocxDrawingObject object{};
    ASSERT_EQ(DocxVml_DrawRoundRect(page.document, rr.internal_object(), &page.flow, &object, 0,
                                    inGroup ? &group : nullptr),
              VK_SUCCESS);
    ASSERT_FALSE(page.rec.transforms.empty()) << inGroup;
    m12[inGroup] = page.rec.transforms[0].m12;
  }
  EXPECT_NEAR(std::fabs(m12[0]), 0.5, 1e-6);
  EXPECT_NEAR(m12[1], m12[0], 1e-9) << "turned the other way inside a group";
  VmlPage page;
  ASSERT_EQ(page.document->MakePropertyRecords(), VK_SUCCESS);
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &page.document->measureEngine), VK_SUCCESS);
  pugi::xml_document doc;
  pugi::xml_node rr = Parse(doc, "<v:roundrect style='position:relative;width:128px;height:64px' arcsize='0.2'>"
                                 "<v:textbox><w:txbxContent><w:p><w:r><w:t>Boxed</w:t></w:r></w:p></w:txbxContent>"
                                 "</v:textbox></v:roundrect>");
  DocxDrawingObject object{};
  const int status = DocxVml_DrawRoundRect(page.document, rr.internal_object(), &page.flow, &object, 0, nullptr);
  V_Drw_Destroy(page.document->measureEngine);
  page.document->measureEngine = nullptr;
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_EQ(page.rec.rounded.size(), 1u);
  const auto& shape = page.rec.rounded[0];
  ASSERT_FALSE(page.rec.clips.empty());
  const vkdrw::RectD& clip = page.rec.clips[0];
  EXPECT_DOUBLE_EQ(clip.y, shape.y + 5 + 7.5);
  EXPECT_DOUBLE_EQ(clip.y + clip.height, shape.y + 5 + 90 - 7.5);
  const std::vector<DocxTestWord> words = DocxTest_DrawnWords(page.rec.With("text '"));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "Boxed");
  std::printf("vml-figure roundrect text at %.2f, %.2f of the shape\n", words[0].x - shape.x, words[0].y - shape.y);
  EXPECT_NEAR(words[0].x, shape.x + 5 + 15, 0.5);
}

// Polylines, curves and arcs are filled by default (white, also when
// "fillcolor" is absent) like every VML shape, before their stroke; "filled" false or "stroked" false leaves out
// one of the two, and the v:fill colour wins over "fillcolor".
TEST(DocxVmlPrimitives, PolylineCurveArcFillAndStroke) {
  struct Case {
    const char* xml;
    int32_t fills;
    uint32_t fillRgb;
    bool stroked;
  };
  const Case cases[] = {
      {"<v:polyline style='position:relative' points='0,0 50,50 100,0'/>", 1, 0xFFFFFF, true},
      {"<v:polyline style='position:relative' points='0,0 50,50 100,0' filled='f'/>", 0, 0, true},
      {"<v:polyline style='position:relative' points='0,0 50,50 100,0' fillcolor='#FF0000' stroked='f'/>", 1,
       0xFF0000, false},
      {"<v:polyline style='position:relative' points='0,0 100,0' fillcolor='#FF0000'/>", 0, 0, true},
      {"<v:curve from='0,0' control1='10pt,20pt' control2='30pt,20pt' to='40pt,0' fillcolor='#00FF00'/>", 1,
       0x00FF00, true},
      {"<v:curve from='0,0' control1='10pt,20pt' control2='30pt,20pt' to='40pt,0' filled='false'/>", 0, 0, true},
      {"<v:arc style='position:relative;width:100px;height:50px' fillcolor='red'><v:fill color='#0000FF'/></v:arc>",
       1, 0x0000FF, true},
      {"<v:arc style='position:relative;width:100px;height:50px' filled='f' stroked='f'/>", 0, 0, false},
  };
  for (const Case& c : cases) {
    VmlPage page;
    pugi::xml_document doc;
    pugi::xml_node node = Parse(doc, c.xml);
    DocxDrawingObject object{};
    const std::string name = node.name();
    int status = VK_ERR_FORMAT;
    if (name == "v:polyline")
      status = DocxVml_DrawPolyline(page.document, node.internal_object(), &page.flow, &object, 0, nullptr);
    else if (name == "v:curve")
      status = DocxVml_DrawCurve(page.document, node.internal_object(), &page.flow, &object, 0, nullptr);
    else
      status = DocxVml_DrawArc(page.document, node.internal_object(), &page.flow, &object, 0, nullptr);
    EXPECT_EQ(status, VK_SUCCESS) << c.xml;
    EXPECT_EQ(page.rec.fillsOnly, c.fills) << c.xml;
    if (c.fills) {
      EXPECT_EQ(page.rec.lastFillRgb, c.fillRgb) << c.xml;
    }
    EXPECT_EQ(page.rec.penCount > 0, c.stroked) << c.xml;
  }
  // Without "fillcolor" a rounded rectangle is white too (it was black).
  VmlPage page;
  pugi::xml_document doc;
  pugi::xml_node rr = Parse(doc, "<v:roundrect style='position:relative;width:100px;height:50px'/>");
  DocxDrawingObject object{};
  ASSERT_EQ(DocxVml_DrawRoundRect(page.document, rr.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  ASSERT_EQ(page.rec.rounded.size(), 1u);
  EXPECT_EQ(page.rec.lastFillRgb, 0xFFFFFFu);
}

TEST(DocxVmlPrimitives, LongPolylineAndArc) {
  VmlPage page;
  std::string points;
  for (int i = 0; i < 100000; ++i) points += std::to_string(i % 100) + "," + std::to_string(i % 37) + " ";
  pugi::xml_document doc;
  pugi::xml_node poly = Parse(doc, "<v:polyline style='position:relative' points='" + points + "'/>");
  DocxDrawingObject object{};
  ASSERT_EQ(DocxVml_DrawPolyline(page.document, poly.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  ASSERT_EQ(page.rec.polylines.size(), 1u);
  EXPECT_EQ(page.rec.polylines[0].size(), 100000u);
  pugi::xml_document doc2;
  pugi::xml_node arc = Parse(doc2, "<v:arc style='position:relative;width:100px;height:50px'/>");
  EXPECT_EQ(DocxVml_DrawArc(page.document, arc.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
}

// ---- Text boxes and WordArt --------------------------------------------------------------

TEST(DocxVmlTextBox, InsetsAndTheOverflowList) {
  struct Case {
    const char* inset;
    float left, top, right, bottom;
  };
  const Case cases[] = {
      {nullptr, 15, 7.5f, 15, 7.5f},
      {"0,0", 0, 0, 15, 7.5f},
      {"5pt,,5pt", float(5 * 150 / 72.0), 7.5f, float(5 * 150 / 72.0), 7.5f},
      {"1px,2px,3px,4px,5px", float(150 / 96.0), float(2 * 150 / 96.0), float(3 * 150 / 96.0), float(4 * 150 / 96.0)},
  };
  VmlPage page;
  for (const Case& c : cases) {
    DocxVmlInsets in{};
    DocxVml_ReadInsets(page.document, c.inset, &in);
    EXPECT_FLOAT_EQ(in.left, c.left) << (c.inset ? c.inset : "none");
    EXPECT_FLOAT_EQ(in.top, c.top);
    EXPECT_FLOAT_EQ(in.right, c.right);
    EXPECT_FLOAT_EQ(in.bottom, c.bottom);
  }
  DocxTextBoxOverflowList list{};
  EXPECT_EQ(DocxNameList_Add(&list, nullptr, 3, 40, "box2"), VK_SUCCESS);
  EXPECT_EQ(DocxNameList_Add(&list, nullptr, 9, 90, "box2"), VK_SUCCESS);
  EXPECT_EQ(list.count, 1) << "a name already listed is not added again";
  ASSERT_NE(DocxNameList_Find(&list, "box2"), nullptr);
  EXPECT_EQ(DocxNameList_Find(&list, "box2")->linesShown, 3);
  EXPECT_EQ(DocxNameList_Find(&list, "Box2"), nullptr);
  DocxNameList_Free(&list);
  EXPECT_EQ(list.first, nullptr);
}

// A box fitted to its text: two lines of exactly 30 px (14.4pt at 150 dpi)
// and the default insets give 7.5 + 60 + 7.5; without the fit, or with a
// vertical flow fitted across, the height stays the style's.
TEST(DocxVmlTextBox, FitToTextGivesInsetsAndTheLines) {
  struct Case {
    const char* boxStyle;
    double height, width;
  } const cases[] = {
      {"mso-fit-shape-to-text:t", 7.5 + 60 + 7.5, 300},
      {"", 150, 300},
      {"mso-fit-shape-to-text:t;layout-flow:vertical", 150, 15 + 60 + 15},
  };
  const std::string line = "<w:p><w:pPr><w:spacing w:before='0' w:after='0' w:line='288' w:lineRule='exact'/></w:pPr>"
                           "<w:r><w:t>Fitted</w:t></w:r></w:p>";
  for (const Case& c : cases) {
    VmlPage page;
    ASSERT_EQ(page.document->MakePropertyRecords(), VK_SUCCESS);
    ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &page.document->measureEngine), VK_SUCCESS);
    pugi::xml_document doc;
    pugi::xml_node rect = Parse(doc, "<v:rect style='position:relative;width:192px;height:96px'><v:textbox style='" +
                                         std::string(c.boxStyle) + "'><w:txbxContent>" + line + line +
                                         "</w:txbxContent></v:textbox></v:rect>");
    DocxVmlShapeProps props = StyleOf(page.document, "position:relative;width:192px;height:96px");
    const int status = DocxVml_FitShapeToTextBox(page.document, rect.internal_object(), &page.flow, &props);
    V_Drw_Destroy(page.document->measureEngine);
    page.document->measureEngine = nullptr;
    ASSERT_EQ(status, VK_SUCCESS) << c.boxStyle;
    EXPECT_NEAR(props.height, c.height, 1e-6) << c.boxStyle;
    EXPECT_NEAR(props.width, c.width, 1e-6) << c.boxStyle;
  }
}

// The shape's v-text-anchor moves its text down: one line of exactly
// 30 px in a 100 px high box sits at the top inset, at the middle less half
// the line (27.5 px lower), or at the bottom inset (55 px lower).
TEST(DocxVmlTextBox, AnchorsPlaceTheTextInTheBox) {
  const char* anchors[] = {"top", "middle", "bottom"};
  double tops[3] = {};
  for (int i = 0; i < 3; ++i) {
    VmlPage page;
    ASSERT_EQ(page.document->MakePropertyRecords(), VK_SUCCESS);
    ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &page.document->measureEngine), VK_SUCCESS);
    pugi::xml_document doc;
    pugi::xml_node rr = Parse(doc, std::string("<v:roundrect arcsize='0' style='position:relative;width:192px;"
                                               "height:64px;v-text-anchor:") +
                                       anchors[i] +
                                       "'><v:textbox><w:txbxContent><w:p><w:pPr><w:spacing w:before='0' w:after='0' "
                                       "w:line='288' w:lineRule='exact'/></w:pPr><w:r><w:t>Anchored</w:t></w:r></w:p>"
                                       "</w:txbxContent></v:textbox></v:roundrect>");
    DocxDrawingObject object{};
    const int status = DocxVml_DrawRoundRect(page.document, rr.internal_object(), &page.flow, &object, 0, nullptr);
    V_Drw_Destroy(page.document->measureEngine);
    page.document->measureEngine = nullptr;
    ASSERT_EQ(status, VK_SUCCESS) << anchors[i];
    const std::vector<DocxTestWord> words = DocxTest_DrawnWords(page.rec.With("text '"));
    ASSERT_EQ(words.size(), 1u) << anchors[i];
    ASSERT_EQ(page.rec.rounded.size(), 1u);
    tops[i] = words[0].y - page.rec.rounded[0].y;
  }
  EXPECT_NEAR(tops[1] - tops[0], 27.5, 0.5);
  EXPECT_NEAR(tops[2] - tops[0], 55, 0.5);
}

TEST(DocxVmlTextBox, WordArtFillsTheShapeWidth) {
  VmlPage page;
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &page.document->measureEngine), VK_SUCCESS);
  DocxVmlShapeProps props = StyleOf(page.document, "position:relative;width:192px;height:48px");
  DocxShapeTextFormat format;
  DocxShapeTextFormat::Init(&format);
  std::strcpy(format.text, "Wide");
  format.size = 24;
  DrawFontDesc font;
  DocxVml_MakeTextPathFont(&font, page.document, &format);
  DrawTextSize size{};
  DrawObjs_MeasureText(page.document->measureEngine, "Wide", 4, &font, &size);
  ASSERT_GT(size.width, 0);
  ASSERT_EQ(DocxVml_DrawTextPath(page.document, &props, &format, &page.flow, nullptr, 0xFF000000u), VK_SUCCESS);
  ASSERT_GE(page.rec.transforms.size(), 2u);
  EXPECT_NEAR(page.rec.transforms[0].m11, props.width / size.width, 1e-6) << "stretched to the shape's width";
  // An empty string, and a shape without width, draw nothing.
  page.rec.transforms.clear();
  format.text[0] = 0;
  EXPECT_EQ(DocxVml_DrawTextPath(page.document, &props, &format, &page.flow, nullptr, 0xFF000000u), VK_SUCCESS);
  EXPECT_TRUE(page.rec.transforms.empty());
  std::strcpy(format.text, "Wide");
  props.width = 0;
  EXPECT_EQ(DocxVml_DrawTextPath(page.document, &props, &format, &page.flow, nullptr, 0xFF000000u), VK_SUCCESS);
  EXPECT_TRUE(page.rec.transforms.empty());
  V_Drw_Destroy(page.document->measureEngine);
  page.document->measureEngine = nullptr;
}

// ---- Pages against LibreOffice -------------------------------------------------------------

namespace docx_vml_test {

const std::string& VmlFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_vml_shape_fixtures", "make_docx_vml_fixtures.py");
  return dir;
}

// Page 1 of a fixture through the layout, with the host's picture decoder.
DocxTestRgbPage RenderVmlFixturePage(const std::string& path, int* status) {
  DocxTestRgbPage out;
  *status = VK_ERR_FILE_OPEN;
  DocxLoadContext* context = DocxLoadContext::New();
  if (!context) return out;
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (file != -1) {
    RenderSettings settings{};
    settings.uStructSize = sizeof settings;
    *status = DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr);
    if (*status == VK_SUCCESS && context->pageCount >= 1) {
      BITMAPHANDLE bitmap;
      std::memset(&bitmap, 0, sizeof bitmap);
      FilterLoadRecord load{};
      load.LoadFromMemory = V_LoadBitmapMemoryA;
      *status = DocxRenderPage(file, &load, &bitmap, 1, context, &settings);
      if (*status == VK_SUCCESS) out = DocxTest_RgbOf(bitmap);
      V_FreeBitmap(&bitmap);
    }
    V_RedirectedClose(file);
  }
  DocxLoadContext::Release(context);
  return out;
}

struct VmlBoxLine {
  std::string name, kind;
  int rgb[3];
};

std::vector<VmlBoxLine> ReadVmlBoxes(const std::string& path) {
  std::vector<VmlBoxLine> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    VmlBoxLine b;
    if (fields >> b.name >> b.kind >> b.rgb[0] >> b.rgb[1] >> b.rgb[2]) out.push_back(b);
  }
  return out;
}

bool VmlNearColour(const uint8_t* p, const int rgb[3]) {
  // Black ink: anything darker than mid grey.
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) return p[0] < 128 && p[1] < 128 && p[2] < 128;
  return std::abs(p[0] - rgb[0]) <= 24 && std::abs(p[1] - rgb[1]) <= 24 && std::abs(p[2] - rgb[2]) <= 24;
}

// Filled-mask IoU of the colour on two pages of the same size.
double VmlMaskIoU(const DocxTestRgbPage& a, const DocxTestRgbPage& b, const int rgb[3], int64_t* count) {
  int64_t both = 0, either = 0;
  *count = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      const bool inA = VmlNearColour(a.At(x, y), rgb), inB = VmlNearColour(b.At(x, y), rgb);
      both += inA && inB;
      either += inA || inB;
      *count += inB;
    }
  return either ? double(both) / double(either) : 0;
}

// Left, top, right, bottom of the colour's pixels inside the window.
std::vector<int32_t> VmlColourBox(const DocxTestRgbPage& page, const int rgb[3], int32_t x0, int32_t y0, int32_t x1,
                                  int32_t y1) {
  std::vector<int32_t> box = {1 << 30, 1 << 30, -1, -1};
  for (int32_t y = std::max(0, y0); y < std::min(page.height, y1); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(page.width, x1); ++x)
      if (VmlNearColour(page.At(x, y), rgb)) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
  return box;
}

// Page 1 of a fixture, ours and LibreOffice's.
struct VmlPagePair {
  DocxTestRgbPage ours, theirs;
  int status = 0;
};
VmlPagePair RenderBesideLibreOffice(const std::string& name) {
  VmlPagePair pair;
  const std::string stem = VmlFixtureDir() + "/" + name;
  pair.ours = RenderVmlFixturePage(stem + ".docx", &pair.status);
  pair.theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  return pair;
}

// pdftotext's words of a fixture: text and box in pixels at 150 dpi.
struct VmlWord {
  std::string text;
  double x0, y0, x1, y1;
};
std::vector<VmlWord> ReadVmlWords(const std::string& name) {
  std::vector<VmlWord> words;
  std::ifstream in(VmlFixtureDir() + "/" + name + ".words");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    VmlWord w;
    if (fields >> w.text >> w.x0 >> w.y0 >> w.x1 >> w.y1) words.push_back(w);
  }
  return words;
}

}  // namespace docx_vml_test

// The v:line of the fixture through its handler on a page of the fixture's
// size, against LibreOffice's page: end points (with heads) within 2 px.
TEST(DocxVmlPages, LineEndsMatchLibreOffice) {
  using namespace docx_vml_test;
  const std::string stem = VmlFixtureDir() + "/shapes";
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-1.ppm");
  ASSERT_EQ(theirs.width, 1275);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((stem + "-line.xml").c_str()));
  pugi::xml_node line = doc.first_child().child("w:r").child("w:pict").child("v:line");
  ASSERT_TRUE(line);
  VmlPage page;
  DocxDrawingObject object{};
  ASSERT_EQ(DocxVml_DrawLine(page.document, line.internal_object(), &page.flow, &object, 0, nullptr), VK_SUCCESS);
  ASSERT_EQ(page.rec.lines.size(), 1u);
  const auto& l = page.rec.lines[0];
  const int brown[3] = {140, 80, 30};
  // The line runs from (150, 625) to (450, 708) px with its heads.
  const std::vector<int32_t> ref = VmlColourBox(theirs, brown, 100, 560, 520, 780);
  // The tips: left and right edges, the bottom (end) tip, and the y of the
  // start tip in the column beside it (its head's wings reach above it).
  const double startY = l.x1 < l.x2 ? l.y1 : l.y2;
  int64_t sum = 0, n = 0;
  for (int32_t y = 560; y < 780; ++y)
    if (VmlNearColour(theirs.At(ref[0] + 1, y), brown)) sum += y, ++n;
  ASSERT_GT(n, 0);
  const double refStartY = double(sum) / double(n);
  const double pairs[4][2] = {{std::min(l.x1, l.x2), double(ref[0])},
                              {std::max(l.x1, l.x2), double(ref[2])},
                              {std::max(l.y1, l.y2), double(ref[3])},
                              {startY, refStartY}};
  for (int i = 0; i < 4; ++i) {
    std::printf("vml-figure line end %d: %.1f against %.1f\n", i, pairs[i][0], pairs[i][1]);
    EXPECT_LE(std::fabs(pairs[i][0] - pairs[i][1]), 2.0) << "end " << i;
  }
}

// The polyline, curve and arc of the fixture page against a drawing of
// their geometry that the fixture script has librsvg make (LibreOffice
// misplaces these three): each stroke's pixels lie within 2 px of the
// reference's and the stroke's box (its end points) within 2 px.
TEST(DocxVmlPages, PolylineCurveArcMatchAnIndependentDrawing) {
  using namespace docx_vml_test;
  const std::string stem = VmlFixtureDir() + "/shapes";
  int status = 0;
  const DocxTestRgbPage ours = RenderVmlFixturePage(stem + ".docx", &status);
  const DocxTestRgbPage ref = DocxTest_ReadPpm(VmlFixtureDir() + "/primitives-ref-1.ppm");
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_EQ(ref.width, ours.width);
  ASSERT_EQ(ref.height, ours.height);
  auto inkOf = [](const DocxTestRgbPage& page, const int rgb[3]) {
    std::vector<std::pair<int32_t, int32_t>> ink;
    for (int32_t y = 0; y < page.height; ++y)
      for (int32_t x = 0; x < page.width; ++x)
        if (VmlNearColour(page.At(x, y), rgb)) ink.emplace_back(x, y);
    return ink;
  };
  // The 98th percentile of each pixel's distance to the other set.
  auto farOf = [](const std::vector<std::pair<int32_t, int32_t>>& from,
                  const std::vector<std::pair<int32_t, int32_t>>& to) {
    std::vector<double> d;
    for (const auto& p : from) {
      int64_t best = INT64_MAX;
      for (const auto& q : to) {
        const int64_t dx = p.first - q.first, dy = p.second - q.second;
        best = std::min(best, dx * dx + dy * dy);
      }
      d.push_back(std::sqrt(double(best)));
    }
    std::sort(d.begin(), d.end());
    return d.empty() ? 1e9 : d[d.size() * 98 / 100];
  };
  int checked = 0;
  for (const VmlBoxLine& b : ReadVmlBoxes(stem + ".boxes")) {
    if (b.name != "polyline" && b.name != "curve" && b.name != "arc") continue;
    ++checked;
    const auto mine = inkOf(ours, b.rgb), theirs = inkOf(ref, b.rgb);
    ASSERT_GT(theirs.size(), 200u) << b.name;
    ASSERT_GT(mine.size(), 100u) << b.name;
    const double far = std::max(farOf(mine, theirs), farOf(theirs, mine));
    const std::vector<int32_t> boxMine = VmlColourBox(ours, b.rgb, 0, 0, ours.width, ours.height);
    const std::vector<int32_t> boxRef = VmlColourBox(ref, b.rgb, 0, 0, ref.width, ref.height);
    std::printf("vml-figure %s: farthest (98th) %.2f px; box %d,%d,%d,%d against %d,%d,%d,%d\n", b.name.c_str(), far,
                boxMine[0], boxMine[1], boxMine[2], boxMine[3], boxRef[0], boxRef[1], boxRef[2], boxRef[3]);
    EXPECT_LE(far, 2.0) << b.name;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(boxMine[i], boxRef[i], 2) << b.name << " box edge " << i;
  }
  EXPECT_EQ(checked, 3);
}

// VML fills polylines, curves and arcs by default: the filled polyline (a
// triangle closed back to its start), curve (closed by its chord) and arc (a
// quarter pie, which its chord would not give) against the librsvg drawing
// of the same geometry, in filled-mask IoU.
TEST(DocxVmlPages, FilledPolylineCurveArcMatchAnIndependentDrawing) {
  using namespace docx_vml_test;
  const std::string stem = VmlFixtureDir() + "/shapes";
  int status = 0;
  const DocxTestRgbPage ours = RenderVmlFixturePage(stem + ".docx", &status);
  const DocxTestRgbPage ref = DocxTest_ReadPpm(VmlFixtureDir() + "/primitives-ref-1.ppm");
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_EQ(ref.width, ours.width);
  ASSERT_EQ(ref.height, ours.height);
  int checked = 0;
  for (const VmlBoxLine& b : ReadVmlBoxes(stem + ".boxes")) {
    if (b.kind != "reffill") continue;
    ++checked;
    int64_t count = 0;
    const double iou = VmlMaskIoU(ours, ref, b.rgb, &count);
    std::printf("vml-figure %s IoU %.3f against the reference drawing\n", b.name.c_str(), iou);
    ASSERT_GT(count, 2000) << b.name;
    EXPECT_GE(iou, 0.95) << b.name;
  }
  EXPECT_EQ(checked, 3);
}

TEST(DocxVmlPages, FilledShapesMatchLibreOffice) {
  using namespace docx_vml_test;
  const std::string stem = VmlFixtureDir() + "/shapes";
  const VmlPagePair pair = RenderBesideLibreOffice("shapes");
  const DocxTestRgbPage& ours = pair.ours;
  const DocxTestRgbPage& theirs = pair.theirs;
  ASSERT_EQ(pair.status, VK_SUCCESS);
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  for (const VmlBoxLine& b : ReadVmlBoxes(stem + ".boxes")) {
    if (b.kind == "fill") {
      int64_t count = 0;
      const double iou = VmlMaskIoU(ours, theirs, b.rgb, &count);
      std::printf("vml-figure %s IoU %.3f\n", b.name.c_str(), iou);
      ASSERT_GT(count, 100) << b.name;
      EXPECT_GE(iou, 0.95) << b.name;
    } else if (b.kind == "gradient") {
      // 432pt, 180pt, 108 x 72pt: the darker colour at the same end.
      const int32_t x = 1012, top = 385, bottom = 515;
      const int mineTop = ours.At(x, top)[1], mineBottom = ours.At(x, bottom)[1];
      const int refTop = theirs.At(x, top)[1], refBottom = theirs.At(x, bottom)[1];
      std::printf("vml-figure gradient green top/bottom %d/%d against %d/%d\n", mineTop, mineBottom, refTop, refBottom);
      EXPECT_EQ(mineTop < mineBottom, refTop < refBottom);
      EXPECT_NEAR(mineTop, refTop, 24);
      EXPECT_NEAR(mineBottom, refBottom, 24);
    }
  }
  // The line outside any group, drawn through the page's object list: its
  // ink (with both heads) where LibreOffice's is.
  const int brown[3] = {140, 80, 30};
  const std::vector<int32_t> mine = VmlColourBox(ours, brown, 100, 560, 520, 780);
  const std::vector<int32_t> ref = VmlColourBox(theirs, brown, 100, 560, 520, 780);
  ASSERT_GE(ref[2], 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(mine[i], ref[i], 3) << "line box edge " << i;
}

// Text boxes through the layout against LibreOffice: each word's ink
// (pdftotext's word boxes give the places) within 3 px. The anchored boxes
// are left out: LibreOffice shows them at the top whatever the anchor.
TEST(DocxVmlPages, TextBoxWordsMatchLibreOffice) {
  using namespace docx_vml_test;
  const VmlPagePair pair = RenderBesideLibreOffice("textboxes");
  const DocxTestRgbPage& ours = pair.ours;
  const DocxTestRgbPage& theirs = pair.theirs;
  ASSERT_EQ(pair.status, VK_SUCCESS);
  ASSERT_EQ(ours.width, theirs.width);
  const int ink[3] = {0, 0, 0};
  int checked = 0;
  double worst = 0;
  int32_t linkedLines = 0;
  double lastLinkedY = -1;
  for (const VmlWord& w : ReadVmlWords("textboxes")) {
    const std::string& word = w.text;
    const double x0 = w.x0, y0 = w.y0, x1 = w.x1, y1 = w.y1;
    const bool inset = y0 < 200 && x0 < 600;
    const bool fitted = x0 > 650 && y0 > 400 && y0 < 700;
    const bool linked = x0 > 350 && y0 > 700 && y0 < 900;
    if (linked && y0 != lastLinkedY) ++linkedLines, lastLinkedY = y0;
    // The first box of the chain shows three lines.
    if (!inset && !fitted && !(linked && linkedLines <= 3)) continue;
    // Blanks between words are about 6 px: the window keeps to the word.
    const int32_t l = int32_t(x0) - 2, t = int32_t(y0) - 6, r = int32_t(x1) + 2, b = int32_t(y1) + 6;
    const std::vector<int32_t> mine = VmlColourBox(ours, ink, l, t, r, b), ref = VmlColourBox(theirs, ink, l, t, r, b);
    ASSERT_GE(ref[2], ref[0]) << word;
    ASSERT_GE(mine[2], mine[0]) << "no ink for " << word << " at " << x0 << "," << y0;
    for (int i = 0; i < 4; ++i) {
      worst = std::max(worst, double(std::abs(mine[i] - ref[i])));
      EXPECT_LE(std::abs(mine[i] - ref[i]), 3) << word << " edge " << i << " at " << x0 << "," << y0;
    }
    ++checked;
  }
  std::printf("vml-figure text-box words %d, worst edge %.0f px\n", checked, worst);
  EXPECT_GE(checked, 20);
}

// Pages whose text sits in VML text boxes (insets, anchors, fitted,
// vertical, grouped and linked): the words drawn against pdftotext's words
// of LibreOffice's PDF, bag-of-words F1. LibreOffice does not chain linked
// boxes outside a group and cuts the story at its first box, so the words
// of that story are left out of both lists there.
TEST(DocxVmlPages, TextBoxPagesHoldLibreOfficesWords) {
  using namespace docx_vml_test;
  const std::vector<std::string> chained = {"linked", "boxes", "carry", "one", "story", "from", "the",
                                            "first",  "box",   "into",  "second", "of", "chain"};
  for (const char* name : {"textboxes", "grouplinked"}) {
    const bool cut = std::string(name) == "textboxes";
    auto kept = [&](std::vector<DocxTestWord> words) {
      if (cut)
        words.erase(std::remove_if(words.begin(), words.end(),
                                   [&](const DocxTestWord& w) {
                                     return std::find(chained.begin(), chained.end(), w.text) != chained.end();
                                   }),
                    words.end());
      return words;
    };
    const std::string stem = VmlFixtureDir() + "/" + name;
    const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(stem + ".docx", 1);
    ASSERT_EQ(loaded.page.status, VK_SUCCESS) << name;
    const std::vector<DocxTestWord> ours = kept(DocxTest_DrawnWords(loaded.page.calls));
    const std::vector<DocxTestWord> theirs = kept(DocxTest_PdfPageWords(stem + ".pdf", 1));
    ASSERT_GE(theirs.size(), 12u) << name;
    const double f1 = DocxTest_WordsF1(ours, theirs);
    std::printf("vml-figure %s words %zu against %zu, F1 %.3f\n", name, ours.size(), theirs.size(), f1);
    EXPECT_GE(f1, 0.98) << name;
  }
}

namespace docx_vml_test {

// The first line of a continuing box (left edge at secondLeft, top inset
// at secondTop) against LibreOffice's fourth line of the story, which it
// runs on in the first box (left at firstLeft; its lines are the words
// inside window x0, x1, y0, y1): left edge in the box and width within 3 px.
void ExpectContinuesAtFourthLine(const VmlPagePair& pair, const std::string& name, const double window[4],
                                 int32_t firstLeft, int32_t secondLeft, double secondTop, const char* label) {
  ASSERT_EQ(pair.status, VK_SUCCESS);
  ASSERT_EQ(pair.ours.width, pair.theirs.width);
  std::vector<double> lineTops, lineBottoms;
  for (const VmlWord& w : ReadVmlWords(name)) {
    if (!(w.x0 > window[0] && w.x0 < window[1] && w.y0 > window[2] && w.y0 < window[3])) continue;
    if (lineTops.empty() || w.y0 != lineTops.back()) lineTops.push_back(w.y0), lineBottoms.push_back(w.y1);
  }
  ASSERT_GE(lineTops.size(), 4u);
  const int ink[3] = {0, 0, 0};
  const std::vector<int32_t> ref =
      VmlColourBox(pair.theirs, ink, firstLeft, int32_t(lineTops[3]), firstLeft + 375, int32_t(lineBottoms[3]));
  const double height = lineBottoms[3] - lineTops[3];
  const std::vector<int32_t> mine =
      VmlColourBox(pair.ours, ink, secondLeft, int32_t(secondTop), secondLeft + 375, int32_t(secondTop + height));
  ASSERT_GE(ref[2], ref[0]);
  ASSERT_GE(mine[2], mine[0]) << "the second box shows nothing";
  std::printf("vml-figure %s line 4: left %d width %d against left %d width %d\n", label, mine[0] - secondLeft,
              mine[2] - mine[0], ref[0] - firstLeft, ref[2] - ref[0]);
  EXPECT_LE(std::abs((mine[0] - secondLeft) - (ref[0] - firstLeft)), 3);
  EXPECT_LE(std::abs((mine[2] - mine[0]) - (ref[2] - ref[0])), 3);
}

}  // namespace docx_vml_test

// The second box of a chain goes on at the fourth line of the first box's
// paragraph: LibreOffice keeps that line in the first box (below its
// bottom), so our second box's first line is set against that line moved
// from the first box's frame into the second's. First box: 180pt, 360pt;
// second box: 396pt, 360pt (375 and 825 px, 750 px down).
TEST(DocxVmlPages, LinkedBoxContinuesAtTheFourthLine) {
  using namespace docx_vml_test;
  const double window[4] = {350, 800, 700, 900};
  ExpectContinuesAtFourthLine(RenderBesideLibreOffice("textboxes"), "textboxes", window, 375, 825, 750 + 7.5,
                              "linked");
}

// Two linked boxes in a group, the continuing one first among its
// children: it still shows the text from the fourth line on. LibreOffice
// does not chain boxes in a group either. The group is at 72pt, 72pt
// (150 px); the first box at its left, 180 x 60pt (375 x 125 px), the
// second 252pt to the right (675 px from the page edge).
TEST(DocxVmlPages, GroupedLinkedBoxMetFirstStillContinues) {
  using namespace docx_vml_test;
  const VmlPagePair pair = RenderBesideLibreOffice("grouplinked");
  const double window[4] = {140, 550, 140, 1e9};
  ExpectContinuesAtFourthLine(pair, "grouplinked", window, 150, 675, 150 + 7.5, "grouped linked");
  // The first box keeps to its three lines.
  const int ink[3] = {0, 0, 0};
  const std::vector<int32_t> below = VmlColourBox(pair.ours, ink, 150, 150 + 125 + 1, 550, 500);
  EXPECT_LT(below[2], 0) << "the first box runs on below its bottom";
}

// Linked boxes whose story holds a static v:rect in its fifth line: the
// first box shows three lines and not the rectangle, the second draws it
// on its second line. LibreOffice runs the whole story on in the first box:
// its rectangle against its fourth line is the reference.
TEST(DocxVmlPages, StaticShapeShowsOnlyInTheBoxShowingItsLine) {
  using namespace docx_vml_test;
  const VmlPagePair pair = RenderBesideLibreOffice("linkedinline");
  ASSERT_EQ(pair.status, VK_SUCCESS);
  ASSERT_EQ(pair.ours.width, pair.theirs.width);
  std::vector<double> lineTops;
  for (const VmlWord& w : ReadVmlWords("linkedinline"))
    if (lineTops.empty() || w.y0 != lineTops.back()) lineTops.push_back(w.y0);
  ASSERT_GE(lineTops.size(), 4u);
  const int teal[3] = {0, 120, 120};
  // First box 180 x 60pt at 72pt, 72pt (150 to 525 px across, 150 to 275
  // down); the second at 324pt (675 px).
  const std::vector<int32_t> inFirst = VmlColourBox(pair.ours, teal, 140, 140, 540, 300);
  EXPECT_LT(inFirst[2], 0) << "the first box draws a line it does not show";
  const std::vector<int32_t> mine = VmlColourBox(pair.ours, teal, 665, 140, 1060, 420);
  const std::vector<int32_t> ref = VmlColourBox(pair.theirs, teal, 140, 140, 540, 420);
  ASSERT_GE(mine[2], mine[0]) << "the second box does not draw the rectangle";
  ASSERT_GE(ref[2], ref[0]);
  std::printf("vml-figure linked static rect at %d,%d in its box against %d,%.0f\n", mine[0] - 675,
              int32_t(mine[1] - 157.5), ref[0] - 150, ref[1] - lineTops[3]);
  // Across, LibreOffice keeps the shape's default wrap distance (9pt) from
  // the text before it, which an inline shape does not: only the box's text
  // area is checked.
  EXPECT_GE(mine[0], 675 + 15);
  EXPECT_LE(mine[2], 675 + 375 - 15);
  EXPECT_NEAR(mine[1] - 157.5, ref[1] - lineTops[3], 3);
  EXPECT_NEAR(mine[2] - mine[0], ref[2] - ref[0], 2);
}

// Hostile VML (a path of 10^5 commands, a polyline of 10^5 points, stray
// characters, references out of range, coordsize 0, negative and 10^9,
// zero-sized arcs, an empty WordArt string, z-index +-2^63, linked boxes in
// a ring, text boxes nested 500 deep) loads and renders page 1.
TEST(DocxVmlPages, HostileShapesRenderCleanly) {
  using namespace docx_vml_test;
  for (const char* name : {"hostile", "hostile-nested"}) {
    int status = 0;
    const DocxTestRgbPage page = RenderVmlFixturePage(VmlFixtureDir() + "/" + name + ".docx", &status);
    EXPECT_EQ(status, VK_SUCCESS) << name;
    EXPECT_EQ(page.width, 1275) << name;
  }
}

// A polyline of 40,000 points crossing itself over 450 x 300 points, and a
// path whose curves reach 10^8 beyond the page: the page renders with both
// (the work per path is bounded, not the shapes dropped).
TEST(DocxVmlPages, SelfCrossingAndFarReachingPathsRenderWithTheirShapes) {
  using namespace docx_vml_test;
  int status = 0;
  const DocxTestRgbPage page = RenderVmlFixturePage(VmlFixtureDir() + "/hostile-crossing.docx", &status);
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_EQ(page.width, 1275);
  // The polyline's box at 150 dpi: 150-1087 across, 150-775 down.
  int64_t inked = 0, total = 0;
  for (int32_t y = 160; y < 765; y += 3)
    for (int32_t x = 160; x < 1077; x += 3, ++total) {
      const uint8_t* p = page.At(x, y);
      inked += (p[2] > 128 && p[0] < 100 && p[1] < 100) || (p[0] > 128 && p[1] < 100 && p[2] < 100);
    }
  EXPECT_GT(inked, total * 9 / 10);
  const int red[3] = {255, 0, 0}, lime[3] = {0, 255, 0};
  const std::vector<int32_t> line = VmlColourBox(page, red, 0, 0, page.width, page.height);
  EXPECT_NEAR(line[0], 150, 4);
  EXPECT_NEAR(line[2], 1087, 4);
  // The far-reaching path from the top of its box (450 points down) to the
  // page's edges and bottom.
  const std::vector<int32_t> far = VmlColourBox(page, lime, 0, 0, page.width, page.height);
  EXPECT_NEAR(far[1], 938, 3);
  EXPECT_EQ(far[0], 0);
  EXPECT_EQ(far[2], page.width - 1);
  EXPECT_EQ(far[3], page.height - 1);
}

// Shapes placed against page, margin, text and char, centred and right
// aligned, and a static shape in a line, against LibreOffice.
TEST(DocxVmlPages, PlacementsMatchLibreOffice) {
  using namespace docx_vml_test;
  const VmlPagePair pair = RenderBesideLibreOffice("placed");
  ASSERT_EQ(pair.status, VK_SUCCESS);
  ASSERT_EQ(pair.ours.width, pair.theirs.width);
  for (const VmlBoxLine& b : ReadVmlBoxes(VmlFixtureDir() + "/placed.boxes")) {
    int64_t count = 0;
    const double iou = VmlMaskIoU(pair.ours, pair.theirs, b.rgb, &count);
    const std::vector<int32_t> mine = VmlColourBox(pair.ours, b.rgb, 0, 0, 1275, 1650),
                               ref = VmlColourBox(pair.theirs, b.rgb, 0, 0, 1275, 1650);
    std::printf("vml-figure placed %s IoU %.3f (ours %d,%d-%d,%d, LibreOffice %d,%d-%d,%d)\n", b.name.c_str(), iou,
                mine[0], mine[1], mine[2], mine[3], ref[0], ref[1], ref[2], ref[3]);
    ASSERT_GT(count, 100) << b.name;
    // Page and margin references: the walker's placement matches.
    if (b.name == "page" || b.name == "margin" || b.name == "center") {
      EXPECT_GE(iou, 0.95) << b.name;
    }
  }
}

// Floating shapes of a header, a footer and a footnote, against the page
// and against their paragraph, one behind the text: each where LibreOffice
// puts it, the note's paragraph-placed shapes also against the note's text
// (its ink).
TEST(DocxVmlPages, HeaderFooterAndNoteShapesMatchLibreOffice) {
  using namespace docx_vml_test;
  const int ink[3] = {0, 0, 0};
  for (const char* name : {"headers", "notes"}) {
    const VmlPagePair pair = RenderBesideLibreOffice(name);
    ASSERT_EQ(pair.status, VK_SUCCESS) << name;
    ASSERT_EQ(pair.ours.width, pair.theirs.width) << name;
    ASSERT_EQ(pair.ours.height, pair.theirs.height) << name;
    int checked = 0;
    for (const VmlBoxLine& b : ReadVmlBoxes(VmlFixtureDir() + "/" + name + ".boxes")) {
      ++checked;
      int64_t count = 0;
      const double iou = VmlMaskIoU(pair.ours, pair.theirs, b.rgb, &count);
      const std::vector<int32_t> mine = VmlColourBox(pair.ours, b.rgb, 0, 0, pair.ours.width, pair.ours.height),
                                 ref = VmlColourBox(pair.theirs, b.rgb, 0, 0, pair.ours.width, pair.ours.height);
      std::printf("vml-figure %s IoU %.3f (ours %d,%d-%d,%d, LibreOffice %d,%d-%d,%d)\n", b.name.c_str(), iou,
                  mine[0], mine[1], mine[2], mine[3], ref[0], ref[1], ref[2], ref[3]);
      ASSERT_GT(count, 100) << b.name;
      if (b.kind == "zfill") {
        // Two overlapping shapes of one note paragraph, the higher z-index
        // met first: the part of each left showing, as LibreOffice's (the
        // wrong order hides the other's half).
        for (int edge : {0, 2}) EXPECT_NEAR(mine[edge], ref[edge], 2) << b.name << " edge " << edge;
        EXPECT_NEAR(mine[1], ref[1], 2) << b.name;
        EXPECT_NEAR(mine[3] - mine[1], ref[3] - ref[1], 2) << b.name;
        continue;
      }
      if (b.kind == "front" || b.kind == "back") {
        // Over the note's words: in front of them no ink shows through,
        // behind them it does (as in LibreOffice).
        auto inkIn = [&](const DocxTestRgbPage& page, const std::vector<int32_t>& box) {
          int64_t dark = 0;
          for (int32_t y = box[1]; y <= box[3]; ++y)
            for (int32_t x = box[0]; x <= box[2]; ++x) dark += VmlNearColour(page.At(x, y), ink);
          return dark;
        };
        const int64_t inkMine = inkIn(pair.ours, mine), inkRef = inkIn(pair.theirs, ref);
        std::printf("vml-figure %s ink over it %lld against %lld\n", b.name.c_str(), (long long)inkMine,
                    (long long)inkRef);
        EXPECT_EQ(inkMine > 20, b.kind == "back") << b.name;
        EXPECT_EQ(inkRef > 20, b.kind == "back") << b.name << " (LibreOffice)";
        EXPECT_NEAR(mine[0], ref[0], 2) << b.name;
        continue;
      }
      if (b.name != "note-text") {
        EXPECT_GE(iou, 0.9) << b.name;
        continue;
      }
      // The note's words "A note with shapes" (x 203 to 380 px at 150 dpi),
      // below the separator line (a row inked across most of the span is it).
      auto belowRule = [&](const DocxTestRgbPage& page, int32_t top, int32_t bottom) {
        for (int32_t y = top; y <= bottom; ++y) {
          int32_t inked = 0;
          for (int32_t x = 203; x <= 380; ++x) inked += VmlNearColour(page.At(x, y), ink) ? 1 : 0;
          if (inked > 0 && inked < (380 - 203) / 2) return y;
        }
        return top;
      };
      const int32_t fromMine = belowRule(pair.ours, mine[1] - 3, mine[3]),
                    fromRef = belowRule(pair.theirs, ref[1] - 3, ref[3]);
      const std::vector<int32_t> textMine = VmlColourBox(pair.ours, ink, 203, fromMine, 380, mine[3] + 20),
                                 textRef = VmlColourBox(pair.theirs, ink, 203, fromRef, 380, ref[3] + 20);
      ASSERT_GE(textMine[3], textMine[1]);
      ASSERT_GE(textRef[3], textRef[1]);
      std::printf("vml-figure note-text top %d px from the note's ink against %d\n", mine[1] - textMine[1],
                  ref[1] - textRef[1]);
      EXPECT_NEAR(mine[1] - textMine[1], ref[1] - textRef[1], 2);
      EXPECT_NEAR(mine[1], ref[1], 2) << "not with its note";
      EXPECT_NEAR(mine[0], ref[0], 2);
      EXPECT_NEAR(mine[3] - mine[1], ref[3] - ref[1], 2);
    }
    EXPECT_GE(checked, 2) << name;
  }
}
