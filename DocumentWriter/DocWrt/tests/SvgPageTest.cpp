// SVG pages into writer calls, recorded by a test row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BareWriterRow.h"
#include "DocWrtTestSupport.h"
#include "SvgDrawing.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vksvg.h"

namespace unit_SvgPageTest {

namespace {

// The row's callbacks are captureless lambdas turned into plain function pointers, so they cannot
// carry the fixture with them and reach its call list through this global. SetUp points it at
// calls_ and TearDown clears it; Note dereferences it unchecked, so a callback may run only
// between the two.
std::vector<std::string>* g_calls = nullptr;

void Note(const std::string& s) { g_calls->push_back(s); }
std::string Pt(const VK_POINT* p) { return std::to_string(p->x) + "," + std::to_string(p->y); }
// A null pen prints as "nopen", which keeps it apart from a pen that was passed but draws nothing:
// an unstroked shape arrives as "pen5/0/0" in the tests below.
std::string Pen(const LOGPEN* p) {
  return p ? "pen" + std::to_string(p->lopnStyle) + "/" + std::to_string(p->lopnWidth.x) + "/" +
                 std::to_string(p->lopnColor)
           : "nopen";
}
std::string Brush(const LOGBRUSH* b) {
  return b ? "brush" + std::to_string(b->lbStyle) + "/" + std::to_string(b->lbColor) : "nobrush";
}
// Two fixed decimals keep tiny floating-point differences out of the string comparisons.
std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// Starts from the bare row and replaces the drawing and page entries with callbacks that append
// one line of text each and return 1. The strings built here are the format that the expectations
// compare against literally, so a changed separator or field order breaks them.
DocWriterFunctionTable RecordingRow() {
  DocWriterFunctionTable row = BareWriterRow();
  row.pWriterBeginPage = [](void*, DOCWRTPAGEPROP* p, int x, int y) {
    Note("page " + std::to_string(p->PageDimensions.right) + "x" + std::to_string(p->PageDimensions.bottom) + " " +
         std::to_string(x) + "/" + std::to_string(y));
    return 1;
  };
  row.pWriterRectangle = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen, const LOGBRUSH* brush) {
    Note("rectangle " + Pt(a) + " " + Pt(b) + " " + Pen(pen) + " " + Brush(brush));
    return 1;
  };
  // The pen is accepted but not recorded, so an expectation on an ellipse says nothing about its
  // outline. The same holds for pen and brush in the polyline, polygon and polydraw entries.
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
  // Records just the point count and the two end points with their types; the curve points between
  // them go unchecked. It reads p[n - 1], so n must be at least 1.
  row.pWriterPolydraw = [](void*, const VK_POINT* p, const uint8_t* t, int n, const LOGPEN*, const LOGBRUSH*) {
    Note("polydraw " + std::to_string(n) + " first " + Pt(&p[0]) + " type " + std::to_string(t[0]) + " last " +
         Pt(&p[n - 1]) + " type " + std::to_string(t[n - 1]));
    return 1;
  };
  row.pWriterText = [](void*, const wchar_t* text, LOGFONT* font, const char*, LOGPEN* pen, LOGBRUSH*, double* adv,
                       double x, double y, double w, double gap, double extent, double scale, int alignment, int,
                       int flags) {
    std::string narrow;
    // Each character is cut down to one byte, which is exact up to U+00FF: é (U+00E9) is recorded
    // as the single byte E9, not as UTF-8.
    for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
    // The advance array shows up only as a trailing " adv" when the pointer is not null; its
    // values are not recorded.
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

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The caller owns
// the returned node; Document below frees it.
HVKSVGNODE Load(const std::string& svg) {
  HVKSVGNODE document = nullptr;
  EXPECT_EQ(VK_SUCCESS, V_SvgLoadDocumentMemory(svg.data(), static_cast<uint32_t>(svg.size()), &document, 0));
  return document;
}

// The viewBox equals the width and height, so one user unit is one pixel and the coordinates in
// body reach the callbacks unscaled.
std::string Svg(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 200 100'>" + body + "</svg>";
}

// Runs one writer per test against the recording row. A test calls Open once to install the row
// and start the writer for a format, then Page for each SVG tree; Page returns the filtered calls
// while calls_ keeps the raw ones of the latest page.
class SvgPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    row_ = RecordingRow();
    out_ = TempPath("svgpage.out");
  }
  // The writer is finished first, while the row and g_calls are still in place for any callback
  // this triggers. Only then is the row for the format reset, so that later tests do not meet this
  // fixture's row. A test that finishes the writer itself must set writer_ to null.
  void TearDown() override {
    if (writer_) V_DocWriterFinishA(writer_);
    DocWriter_SetWriterRow(format_, nullptr);
    std::remove(out_.c_str());
    g_calls = nullptr;
  }
  void Open(int format, DOCWRTOPTIONS* options = nullptr) {
    format_ = format;
    // The row has to be in place before the writer is initialised for that format.
    DocWriter_SetWriterRow(format, &row_);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer_, out_.c_str(), format, options, nullptr, nullptr));
  }
  // Writes one page of document and answers the calls without the page bracket.
  std::vector<std::string> Page(HVKSVGNODE document, int expected = VK_SUCCESS) {
    // Clearing here makes each result cover one page, even when a test writes several.
    calls_.clear();
    DOCWRTSVGPAGE page;
    std::memset(&page, 0, sizeof page);
    // The size covers the whole DOCWRTSVGPAGE although the field sits in its leading Page member.
    page.Page.uStructSize = sizeof page;
    page.hSvgHandle = document;
    EXPECT_EQ(expected, V_DocWriterAddSvgPage(writer_, 0, &page));
    std::vector<std::string> drawn;
    // rfind with position 0 is a prefix test. Besides the page and flag calls, "opacity 100" is
    // dropped unless keepOpacity_ is set, so tests about shapes need not list it; any other
    // percentage stays visible.
    for (const std::string& call : calls_)
      if (call.rfind("page", 0) != 0 && call.rfind("flag", 0) != 0 && (keepOpacity_ || call != "opacity 100"))
        drawn.push_back(call);
    return drawn;
  }
  std::vector<std::string> calls_;
  DocWriterFunctionTable row_;
  DocWriterContext* writer_ = nullptr;
  // Has a usable value from the start because TearDown resets the row for this format even if Open
  // never ran.
  int format_ = DOCUMENTFORMAT_RTF;
  std::string out_;
  bool keepOpacity_ = false;
};



// Draws through the engine into an SVG tree and then writes that tree as a page, so the numbers
// below check both conversions in a row.
TEST_F(SvgPageTest, EngineDrawnPageKeepsItsGeometry) {
  SvgDrawing drawing;
  VKDRWSVGREQUEST request = {0, 400, 300, 96, 96, 256, 0};
  ASSERT_EQ(VK_SUCCESS, V_Draw_ToSvg(&drawing.engine, &drawing.tree, &request));
  vkdrw::Engine* engine = drawing.engine;
  HVKSVGNODE tree = drawing.tree;
  // The components are alpha, red, green, blue, while the callbacks see colours with red in the
  // low byte: red is recorded as 255 and blue as 255 * 65536 = 16711680.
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
  // The engine takes a bounding box and the writer a centre with radii: 200 + 80/2 and 100 + 40/2
  // give 240,120, with radii 40/20. The null brush arrives as "brush1/0", not as "nobrush".
  engine->DrawEllipse(pen, nullptr, 200, 100, 80, 40);
  engine->DrawLine(pen, 5, 5, 300, 250);
  vkdrw::PointD triangle[3] = {{10, 200}, {60, 280}, {110, 200}};
  engine->DrawPolygon(pen, brush, triangle, 3, 0);
  // The corner sizes are full widths, so 20 means a radius of 10: the recorded path starts at 350
  // - 10 = 340 and ends at 250 + 10 = 260 on the top edge.
  engine->DrawRoundedRectangle(pen, brush, 250, 10, 100, 60, 20, 20);
  vkdrw::PointD origin = {50, 150};
  // SVG places text by its baseline, so y 150 comes out lower, at 164.85. The 12 point font at 96
  // dpi has a height of 12 * 96 / 72 = 16, the "h16" below.
  engine->DrawStringAtW(L"Hello SVG", -1, font, brush, &origin, format);
  BITMAPHANDLE picture;
  MakeBitmap(&picture, 16, 8, 24);
  // Destination is position and size, but the callback reports edges: 300 + 32 and 200 + 16 give
  // 332,216.
  vkdrw::RectD destination = {300, 200, 32, 16}, whole = {0, 0, 0, 0};
  ASSERT_EQ(VK_SUCCESS, engine->DrawImage(&picture, &destination, &whole, 1.0));
  engine->Slot9(100, 50);  // later shapes carry a matrix
  // The matrix is already applied when the writer is called: 0,0 to 10,10 is recorded as 100,50 to
  // 110,60.
  engine->DrawLine(pen, 0, 0, 10, 10);
  // The drawing objects and the picture are released before the page is written, so the page has
  // to come from the tree alone. The explicit list type is needed because the four pointers have
  // different types.
  for (vkdrw::Disposable* o : std::initializer_list<vkdrw::Disposable*>{pen, brush, font, format})
    engine->DisposeObject(o);
  V_FreeBitmap(&picture);

  Open(DOCUMENTFORMAT_RTF);
  std::vector<std::string> drawn = Page(tree);
  ASSERT_EQ(calls_.front(), "page 300x225 96/96");  // 400 x 300 pixels at 96 dpi in points
  // Fatal on a wrong count, because the lines below index drawn up to 7.
  ASSERT_EQ(8u, drawn.size()) << ::testing::PrintToString(drawn);
  EXPECT_EQ("rectangle 10,20 110,70 pen0/2/255 brush0/16711680", drawn[0]);
  EXPECT_EQ("ellipse 240,120 40/20 brush1/0", drawn[1]);
  EXPECT_EQ("line 5,5 300,250 pen0/2/255", drawn[2]);
  EXPECT_EQ("polygon 10,200 60,280 110,200", drawn[3]);
  EXPECT_EQ("polydraw 16 first 340,10 type 6 last 260,10 type 5", drawn[4]);
  // Compared as a prefix up to the "w", since the measured width that follows depends on the font;
  // the tail is searched for separately.
  EXPECT_EQ(0u, drawn[5].find("text 'Hello SVG' 50.00,164.85 w"));
  EXPECT_NE(std::string::npos, drawn[5].find(" h16 esc0 DejaVu Sans 24/0 colour16711680 adv"));
  EXPECT_EQ("bitmap 300,200,332,216 16x8", drawn[6]);
  EXPECT_EQ("line 100,50 110,60 pen0/2/255", drawn[7]);
  // Read from the raw list, as Page removes flag calls from its result. The flag goes on and off
  // again after the last shape.
  EXPECT_EQ("flag 1", calls_[calls_.size() - 2]);
  EXPECT_EQ("flag 0", calls_.back());
}

}  // namespace

namespace {

// Owns a tree for the length of a test body. Locals are destroyed before TearDown runs, so the
// tree is already freed when the writer is finished there.
struct Document {
  HVKSVGNODE h;
  explicit Document(const std::string& body) : h(Load(Svg(body))) {}
  ~Document() { V_SvgFreeNode(h); }
};

TEST_F(SvgPageTest, RoundedRectanglesAndSmallCircles) {
  Open(DOCUMENTFORMAT_RTF);
  // Radii of 1 or less give a plain rectangle (the library already clamps radii to half the sides).
  Document narrow("<rect x='10' y='10' width='3' height='20' rx='1' ry='2' fill='red'/>");
  EXPECT_EQ((std::vector<std::string>{"rectangle 10,10 13,30 pen5/0/0 brush0/255"}), Page(narrow.h));
  Document rounded("<rect x='10' y='20' width='100' height='50' rx='10' ry='5'/>");
  // The path starts and ends at x 10 + rx 10 = 20 on the top edge y 20.
  EXPECT_EQ((std::vector<std::string>{"polydraw 17 first 20,20 type 6 last 20,20 type 5"}), Page(rounded.h));
  // Radii are rounded to whole units: 0.4 becomes 0 and the circle is still written, 7.6 becomes
  // 8. The matrix scales each axis on its own, so centre 20,30 becomes 40,90 and radii 5/9 become
  // 10/27.
  Document circles("<circle cx='50' cy='40' r='0.4'/><circle cx='50' cy='40' r='7.6'/>"
                   "<ellipse cx='20' cy='30' rx='5' ry='9' transform='matrix(2 0 0 3 0 0)'/>");
  EXPECT_EQ((std::vector<std::string>{"ellipse 50,40 0/0 brush0/0", "ellipse 50,40 8/8 brush0/0",
                                      "ellipse 40,90 10/27 brush0/0"}),
            Page(circles.h));
}

TEST_F(SvgPageTest, OpacityBrackets) {
  Open(DOCUMENTFORMAT_RTF);
  // The closing "opacity 100" is part of what is tested here, so Page must not filter it.
  keepOpacity_ = true;
  Document faint("<polygon points='0,0 10,0 10,10' opacity='0.005'/>");
  // 0.005 is half a percent: no opacity call is made at all, and the polygon is still drawn.
  EXPECT_EQ((std::vector<std::string>{"polygon 0,0 10,0 10,10"}), Page(faint.h));
  Document half("<polygon points='0,0 10,0 10,10' opacity='0.5'/>");
  EXPECT_EQ((std::vector<std::string>{"opacity 50", "polygon 0,0 10,0 10,10", "opacity 100"}), Page(half.h));
  Document fill("<polygon points='0,0 10,0 10,10' fill-opacity='0.25'/>");
  // fill-opacity is bracketed like opacity: 0.25 gives 25 before the shape, and 100 afterwards
  // restores full opacity for what follows.
  EXPECT_EQ((std::vector<std::string>{"opacity 25", "polygon 0,0 10,0 10,10", "opacity 100"}), Page(fill.h));
}

TEST_F(SvgPageTest, TextRunsLinesAndRepeats) {
  Open(DOCUMENTFORMAT_RTF);
  Document twice("<text x='10' y='20' font-family='DejaVu Sans' font-size='12'>Hi</text>"
                 "<text x='10' y='20' font-family='DejaVu Sans' font-size='12'>Hi</text>");
  std::vector<std::string> drawn = Page(twice.h);
  // The same text at the same place is written once, not twice.
  ASSERT_EQ(1u, drawn.size()) << ::testing::PrintToString(drawn);
  EXPECT_EQ(0u, drawn[0].find("text 'Hi' 10.00,20.00 w"));
  // Glyphs on two lines become two runs; the first is written at its own start.
  Document lines("<text font-family='DejaVu Sans' font-size='10' x='5 12 40 47' y='30 30 60 60'>abcd</text>");
  drawn = Page(lines.h);
  ASSERT_EQ(2u, drawn.size()) << ::testing::PrintToString(drawn);
  EXPECT_EQ(0u, drawn[0].find("text 'ab' 5.00,30.00 "));
  EXPECT_EQ(0u, drawn[1].find("text 'cd' 40.00,60.00 "));
  EXPECT_NE(std::string::npos, drawn[1].find(" h10 esc0 DejaVu Sans 24/0"));
  // A turned text carries its escapement.
  Document turned("<text x='50' y='50' font-size='10' transform='rotate(-90 50 50)'>up</text>");
  drawn = Page(turned.h);
  ASSERT_EQ(1u, drawn.size());
  // Escapement counts tenths of a degree counterclockwise, while a positive SVG rotation turns
  // clockwise, so rotate(-90) becomes 900.
  EXPECT_NE(std::string::npos, drawn[0].find(" esc900 ")) << drawn[0];
}

TEST_F(SvgPageTest, ClipPathsOnFlowAndPdfWriters) {
  const std::string body =
      "<defs><clipPath id='far'><rect x='150' y='80' width='10' height='10'/></clipPath></defs>"
      "<rect x='0' y='0' width='20' height='20' clip-path='url(#far)'/>"
      "<text x='150' y='85' font-size='8' clip-path='url(#far)'>in</text>";
  Document document(body);
  Open(DOCUMENTFORMAT_HTML);
  std::vector<std::string> drawn = Page(document.h);
  // Four calls belong to the rectangle and five to the text. Unlike on the PDF writer, the clip
  // shape itself is not written between "clip 1" and "clip 0".
  ASSERT_EQ(9u, drawn.size()) << ::testing::PrintToString(drawn);
  // The rectangle lies away from the text: bracketed but not drawn; the text is.
  EXPECT_EQ((std::vector<std::string>{"state 1", "clip 1", "clip 0", "state 0", "state 1", "clip 1", "clip 0"}),
            std::vector<std::string>(drawn.begin(), drawn.begin() + 7));
  EXPECT_EQ(0u, drawn[7].find("text 'in' 150.00,85.00"));
  EXPECT_EQ("state 0", drawn[8]);
}

// The clip shape is written between "clip 1" and "clip 0" with null pen and brush, here 1,2 to 1 +
// 3,2 + 4. The clipped rectangle then follows at its full size, and "state 0" closes the saved
// state around both.
TEST_F(SvgPageTest, PdfClipsAreDrawnWithoutPenOrBrush) {
  Document document("<defs><clipPath id='c'><rect x='1' y='2' width='3' height='4'/></clipPath></defs>"
                    "<rect x='0' y='0' width='20' height='20' clip-path='url(#c)'/>");
  Open(DOCUMENTFORMAT_PDF);
  EXPECT_EQ((std::vector<std::string>{"state 1", "clip 1", "rectangle 1,2 4,6 nopen nobrush", "clip 0",
                                      "rectangle 0,0 20,20 pen5/0/0 brush0/0", "state 0"}),
            Page(document.h));
}

TEST_F(SvgPageTest, PagesWithoutDocumentAreRefusedWithoutRestriction) {
  Open(DOCUMENTFORMAT_RTF);
  Page(nullptr, VK_ERR_FILE_NOT_OPENED);
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, writer_->nStatus);
  // Not even the page call was made, so a refused page leaves no trace in the output calls.
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAddSvgPage(writer_, 0, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAddSvgPage(nullptr, 0, nullptr));
  // Clears the error left by the refused page before the second half of the test.
  writer_->nStatus = VK_SUCCESS;
  // With a restriction an empty page of the options' size is started.
  writer_->Options.common.PageRestriction = 1;
  writer_->Options.common.dEmptyPageWidth = 2;
  writer_->Options.common.dEmptyPageHeight = 0;
  // The width of 2 gives 2 * 72 = 144 points. The height of 0 falls back to 792 points, which is
  // 11 * 72, and the resolution is passed on for both axes. Comparing calls_ itself shows that the
  // page call is the only one.
  writer_->Options.common.nEmptyPageResolution = 100;
  Page(nullptr, VK_SUCCESS);
  EXPECT_EQ((std::vector<std::string>{"page 144x792 100/100"}), calls_);
}

TEST_F(SvgPageTest, SvgOutputKeepsTheLastPage) {
  Open(DOCUMENTFORMAT_SVG);
  Document first("<rect x='1' y='1' width='5' height='5'/>");
  Document second("<circle cx='9' cy='9' r='4'/>");
  Page(first.h);
  Page(second.h);
  std::string expected = TempPath("second.svg");
  ASSERT_EQ(VK_SUCCESS, V_SvgSaveDocumentA(expected.c_str(), second.h, 0));
  // The writer is not finished yet, so the output file must already be complete after each page
  // call.
  EXPECT_EQ(ReadBytes(expected), ReadBytes(out_));
  std::remove(expected.c_str());
}

TEST_F(SvgPageTest, OcrDocumentStoresTheSerialisedPage) {
  Open(DOCUMENTFORMAT_VKD);
  Document page("<rect x='1' y='1' width='5' height='5'/>");
  Page(page.h);
  // The file is opened for reading below, so the writer has to be finished here; clearing writer_
  // keeps TearDown from finishing it a second time.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer_));
  writer_ = nullptr;
  DocumentWriterLD* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(out_.c_str(), 1, 0));
  LdSvgEntry entry;
  std::memset(&entry, 0, sizeof entry);
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry1(1, &entry));
  EXPECT_EQ(LD_ENTRY_SVGPAGE, entry.Info.nKind);
  EXPECT_EQ(200, entry.Info.nWidth);
  EXPECT_EQ(100, entry.Info.nHeight);
  EXPECT_EQ(96, entry.Info.nXResolution);
  void* memory = nullptr;
  uint64_t bytes = 0;
  VKSVGSAVEOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  ASSERT_EQ(VK_SUCCESS, V_SvgSaveDocumentMemoryA(page.h, &options, &memory, &bytes));
  // Copied to a local so that the assertion binds its reference parameter to this variable and not
  // to the struct member.
  const uint64_t stored = entry.uDataBytes;
  // Must be fatal: memcmp below reads this many bytes from both buffers.
  ASSERT_EQ(bytes, stored);
  EXPECT_EQ(0, std::memcmp(memory, entry.pData, bytes));
  V_SvgFreeMemory(memory);
  doc->FreeEntry1(&entry);
  V_DocWriter_DestroyLDObject(doc);
}

}  // namespace

namespace {

TEST_F(SvgPageTest, PdfTextKeepsScaleFactorsAndWritesOtherCharactersAlone) {
  Open(DOCUMENTFORMAT_PDF);
  // The x list places each glyph and is scaled by 2: 10, 20, 30, 40 become 20, 40, 60, 80, and y
  // 50 * 4 is 200. The two escaped bytes are é in UTF-8; the escape ends before z only because z
  // is not a hex digit.
  Document document(
      "<text x='10 20 30 40' y='50' font-size='20' font-family='Subset[Bold]' original_font_name='Serif-Bold' "
      "transform='scale(2 4)'>Ab\xC3\xA9z</text>");
  std::vector<std::string> drawn = Page(document.h);
  // One run for "Ab", then é breaks it and stands alone, and z starts a new run. The face name
  // comes from original_font_name, not from font-family.
  ASSERT_EQ(3u, drawn.size()) << ::testing::PrintToString(drawn);
  // x, y of the glyph, then the x factor, 0, the extent and the y factor; flags 8.
  EXPECT_EQ(0u, drawn[0].find("text 'Ab' 20.00,200.00 w2.00 g0.00 e20.00 s4.00 h5 esc0 Serif-Bold 24/8")) << drawn[0];
  EXPECT_NE(std::string::npos, drawn[0].find(" adv"));
  EXPECT_EQ(0u, drawn[1].find("text '\xE9' 60.00,200.00 w2.00 g0.00 e")) << drawn[1];
  EXPECT_EQ(std::string::npos, drawn[1].find(" adv"));
  EXPECT_EQ(0u, drawn[2].find("text 'z' 80.00,200.00 w2.00 g0.00 e")) << drawn[2];
}

}  // namespace

}  // namespace unit_SvgPageTest
