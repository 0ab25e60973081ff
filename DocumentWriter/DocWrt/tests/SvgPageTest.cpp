// SVG pages into writer calls, recorded by a test row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vksvg.h"

namespace {

std::vector<std::string>* g_calls = nullptr;
int g_state = 0;

void Note(const std::string& s) { g_calls->push_back(s); }
std::string Pt(const VK_POINT* p) { return std::to_string(p->x) + "," + std::to_string(p->y); }
std::string Pen(const LOGPEN* p) {
  return p ? "pen" + std::to_string(p->lopnStyle) + "/" + std::to_string(p->lopnWidth.x) + "/" +
                 std::to_string(p->lopnColor)
           : "nopen";
}
std::string Brush(const LOGBRUSH* b) {
  return b ? "brush" + std::to_string(b->lbStyle) + "/" + std::to_string(b->lbColor) : "nobrush";
}
std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

DocWriterFunctionTable RecordingRow() {
  DocWriterFunctionTable row;
  std::memset(&row, 0, sizeof row);
  row.pWriterBeginDocument = [](void** data, const char*, int, DocWriterSettings*) {
    *data = &g_state;
    return 1;
  };
  row.pWriterEndDocument = [](void*, int) { return 1; };
  row.pWriterFreeDocument = [](void*) { return 1; };
  row.pWriterBeginPage = [](void*, DOCWRTPAGEPROP* p, int x, int y) {
    Note("page " + std::to_string(p->PageDimensions.right) + "x" + std::to_string(p->PageDimensions.bottom) + " " +
         std::to_string(x) + "/" + std::to_string(y));
    return 1;
  };
  row.pWriterRectangle = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen, const LOGBRUSH* brush) {
    Note("rectangle " + Pt(a) + " " + Pt(b) + " " + Pen(pen) + " " + Brush(brush));
    return 1;
  };
  row.pWriterEllipse = [](void*, const VK_POINT* c, uint32_t rx, uint32_t ry, const LOGPEN* pen,
                          const LOGBRUSH* brush) {
    Note("ellipse " + Pt(c) + " " + std::to_string(rx) + "/" + std::to_string(ry) + " " + Brush(brush));
    return 1;
  };
  row.pWriterLine = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen) {
    Note("line " + Pt(a) + " " + Pt(b) + " " + Pen(pen));
    return 1;
  };
  row.pWriterPolyline = [](void*, const VK_POINT* p, int n, const LOGPEN*) {
    std::string s = "polyline";
    for (int i = 0; i < n; ++i) s += " " + Pt(&p[i]);
    Note(s);
    return 1;
  };
  row.pWriterPolygon = [](void*, const VK_POINT* p, int n, const LOGPEN*, const LOGBRUSH*, void*) {
    std::string s = "polygon";
    for (int i = 0; i < n; ++i) s += " " + Pt(&p[i]);
    Note(s);
    return 1;
  };
  row.pWriterPolydraw = [](void*, const VK_POINT* p, const uint8_t* t, int n, const LOGPEN*, const LOGBRUSH*) {
    Note("polydraw " + std::to_string(n) + " first " + Pt(&p[0]) + " type " + std::to_string(t[0]) + " last " +
         Pt(&p[n - 1]) + " type " + std::to_string(t[n - 1]));
    return 1;
  };
  row.pWriterText = [](void*, const wchar_t* text, LOGFONT* font, const char*, LOGPEN* pen, LOGBRUSH*, double* adv,
                       double x, double y, double w, double gap, double extent, double scale, int alignment, int,
                       int flags) {
    std::string narrow;
    for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
    Note("text '" + narrow + "' " + Num(x) + "," + Num(y) + " w" + Num(w) + " g" + Num(gap) + " e" + Num(extent) +
         " s" + Num(scale) + " h" + std::to_string(font->lfHeight) + " esc" + std::to_string(font->lfEscapement) +
         " " + font->lfFaceName + " " + std::to_string(alignment) + "/" + std::to_string(flags) + " colour" +
         std::to_string(pen->lopnColor) + (adv ? " adv" : ""));
    return 1;
  };
  row.pWriterBitmap = [](void*, const VK_RECT* r, BITMAPHANDLE* b, float angle) {
    Note("bitmap " + std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom) + " " + std::to_string(b->Width) + "x" + std::to_string(b->Height));
    return 1;
  };
  row.pWriterOpacity = [](void*, int percent) {
    Note("opacity " + std::to_string(percent));
    return 1;
  };
  row.pWriterSaveState = [](void*, int save) {
    Note("state " + std::to_string(save));
    return 1;
  };
  row.pWriterClipPath = [](void*, int collect) {
    Note("clip " + std::to_string(collect));
    return 1;
  };
  row.pWriterPageFlag = [](void*, int on) {
    Note("flag " + std::to_string(on));
    return 1;
  };
  return row;
}

HVKSVGNODE Load(const std::string& svg) {
  HVKSVGNODE document = nullptr;
  EXPECT_EQ(VK_SUCCESS, V_SvgLoadDocumentMemory(svg.data(), static_cast<uint32_t>(svg.size()), &document, 0));
  return document;
}

std::string Svg(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 200 100'>" + body + "</svg>";
}

class SvgPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    row_ = RecordingRow();
    out_ = TempPath("svgpage.out");
  }
  void TearDown() override {
    if (writer_) V_DocWriterFinishA(writer_);
    DocWriter_SetWriterRow(format_, nullptr);
    std::remove(out_.c_str());
    g_calls = nullptr;
  }
  void Open(int format, DOCWRTOPTIONS* options = nullptr) {
    format_ = format;
    DocWriter_SetWriterRow(format, &row_);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer_, out_.c_str(), format, options, nullptr, nullptr));
  }
  // Writes one page of document and answers the calls without the page bracket.
  std::vector<std::string> Page(HVKSVGNODE document, int expected = VK_SUCCESS) {
    calls_.clear();
    DOCWRTSVGPAGE page;
    std::memset(&page, 0, sizeof page);
    page.Page.uStructSize = sizeof page;
    page.hSvgHandle = document;
    EXPECT_EQ(expected, V_DocWriterAddSvgPage(writer_, 0, &page));
    std::vector<std::string> drawn;
    for (const std::string& call : calls_)
      if (call.rfind("page", 0) != 0 && call.rfind("flag", 0) != 0 && (keepOpacity_ || call != "opacity 100"))
        drawn.push_back(call);
    return drawn;
  }
  std::vector<std::string> calls_;
  DocWriterFunctionTable row_;
  DocWriterContext* writer_ = nullptr;
  int format_ = DOCUMENTFORMAT_RTF;
  std::string out_;
  bool keepOpacity_ = false;
};

// An SVG engine and its document, released on every path.
struct SvgDrawing {
  vkdrw::Engine* engine = nullptr;
  HVKSVGNODE tree = nullptr;
  ~SvgDrawing() {
    if (engine) V_Draw_DestroySvgEngine(engine);
    if (tree) V_SvgFreeNode(tree);
  }
};

TEST_F(SvgPageTest, EngineDrawnPageKeepsItsGeometry) {
  SvgDrawing drawing;
  VKDRWSVGREQUEST request = {0, 400, 300, 96, 96, 256, 0};
  ASSERT_EQ(VK_SUCCESS, V_Draw_ToSvg(&drawing.engine, &drawing.tree, &request));
  vkdrw::Engine* engine = drawing.engine;
  HVKSVGNODE tree = drawing.tree;
  vkdrw::Color red = {255, 255, 0, 0}, blue = {255, 0, 0, 255};
  vkdrw::Pen* pen = nullptr;
  vkdrw::SolidBrush* brush = nullptr;
  vkdrw::Font* font = nullptr;
  vkdrw::StringFormat* format = nullptr;
  ASSERT_EQ(VK_SUCCESS, engine->CreatePen(&pen, &red, 0, 2));
  ASSERT_EQ(VK_SUCCESS, engine->CreateSolidBrush(&brush, &blue));
  ASSERT_EQ(VK_SUCCESS, engine->CreateFont(&font, nullptr, "DejaVu Sans", 0, 12));
  ASSERT_EQ(VK_SUCCESS, engine->CreateStringFormat(&format, 0, 0, 0));
  engine->DrawRectangle(pen, brush, 10, 20, 100, 50);
  engine->DrawEllipse(pen, nullptr, 200, 100, 80, 40);
  engine->DrawLine(pen, 5, 5, 300, 250);
  vkdrw::PointD triangle[3] = {{10, 200}, {60, 280}, {110, 200}};
  engine->DrawPolygon(pen, brush, triangle, 3, 0);
  engine->DrawRoundedRectangle(pen, brush, 250, 10, 100, 60, 20, 20);
  vkdrw::PointD origin = {50, 150};
  engine->DrawStringAtW(L"Hello SVG", -1, font, brush, &origin, format);
  BITMAPHANDLE picture;
  MakeBitmap(&picture, 16, 8, 24);
  vkdrw::RectD destination = {300, 200, 32, 16}, whole = {0, 0, 0, 0};
  ASSERT_EQ(VK_SUCCESS, engine->DrawImage(&picture, &destination, &whole, 1.0));
  engine->Slot9(100, 50);  // later shapes carry a matrix
  engine->DrawLine(pen, 0, 0, 10, 10);
  for (vkdrw::Disposable* o : std::initializer_list<vkdrw::Disposable*>{pen, brush, font, format})
    engine->DisposeObject(o);
  V_FreeBitmap(&picture);

  Open(DOCUMENTFORMAT_RTF);
  std::vector<std::string> drawn = Page(tree);
  ASSERT_EQ(calls_.front(), "page 300x225 96/96");  // 400 x 300 pixels at 96 dpi in points
  ASSERT_EQ(8u, drawn.size()) << ::testing::PrintToString(drawn);
  EXPECT_EQ("rectangle 10,20 110,70 pen0/2/255 brush0/16711680", drawn[0]);
  EXPECT_EQ("ellipse 240,120 40/20 brush1/0", drawn[1]);
  EXPECT_EQ("line 5,5 300,250 pen0/2/255", drawn[2]);
  EXPECT_EQ("polygon 10,200 60,280 110,200", drawn[3]);
  EXPECT_EQ("polydraw 16 first 340,10 type 6 last 260,10 type 5", drawn[4]);
  EXPECT_EQ(0u, drawn[5].find("text 'Hello SVG' 50.00,164.85 w"));
  EXPECT_NE(std::string::npos, drawn[5].find(" h16 esc0 DejaVu Sans 24/0 colour16711680 adv"));
  EXPECT_EQ("bitmap 300,200,332,216 16x8", drawn[6]);
  EXPECT_EQ("line 100,50 110,60 pen0/2/255", drawn[7]);
  EXPECT_EQ("flag 1", calls_[calls_.size() - 2]);
  EXPECT_EQ("flag 0", calls_.back());
}

}  // namespace
