// The PDF row through the public writer API: files checked by qpdf and
// rendered by MuPDF.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "DocWrt/WriterContext.h"
#include "DocWrtPdf/PdfWriterData.h"
#include "DocWrtPdf/PdfWriterDraw.h"
#include "DocWrtPdf/PdfWriterOps.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "PdfTestSupport.h"
#include "vkbitmap.h"
#include "vkdocwrt.h"

namespace {

// Renders page 1 with MuPDF at dpi into RGB pixels.
Raster MuDraw(const std::string& pdf, int dpi, const std::string& password = "") {
  // This stays 0 x 0 when the tool fails. Raster::At does no bounds check, so the tests assert the
  // width before they sample a pixel.
  Raster raster;
  const std::string out = pdf + ".pnm";
  std::string command = "mutool draw -q -r " + std::to_string(dpi) + " -c rgb -o '" + out + "' ";
  if (!password.empty()) command += "-p '" + password + "' ";
  command += "'" + pdf + "' 1";
  if (RunCommand(command) != 0) return raster;
  return ReadPpm(out);
}

bool QpdfCheck(const std::string& pdf, const std::string& extra = "") {
  // The extra text goes into the command unquoted, so it can carry an option such as
  // --password=user. qpdf exits with a nonzero status for warnings as well as errors, so a file
  // that merely draws a warning fails too.
  std::string output;
  return RunCommand("qpdf --check " + extra + " '" + pdf + "'", &output) == 0;
}

// The tolerance is per channel and exclusive: a difference of 39 passes and 40 does not. The pure
// colours used here differ by 255 in at least one channel, so they cannot be mistaken for each
// other.
bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40; }

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

const LOGPEN kNoPen = {5, {0, 0}, 0};
const LOGBRUSH kNoBrush = {1, 0, 0};
// Pen and brush colours hold red in the low byte: 0x0000FF is red and 0xFF0000 is blue, the
// reverse of how Rgb lists its channels.
LOGPEN Pen(uint32_t color, int width = 1) { return {0, {width, 0}, color}; }
LOGBRUSH Brush(uint32_t color) { return {0, color, 0}; }

// Gives each test its own options, writer and output path. A test adjusts options_, then calls
// Open, AddPage, the drawing functions and Finish, and hands path_ to the external tools after
// Finish, when the document has been written out.
class PdfWriterRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&options_, 0, sizeof options_);
    options_.PdfOptions.Options.uStructSize = 260;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options_.PdfOptions.Options));
    // Set again so that Open passes 260 whatever the defaults call left in the field.
    options_.PdfOptions.Options.uStructSize = 260;
    // Naming the file after the running test keeps tests in one process from overwriting each
    // other's output.
    path_ = TempPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pdf");
    // A file left from an earlier run would let a render or existence check pass on stale output.
    // The result is ignored because the file is usually absent.
    std::remove(path_.c_str());
  }
  void TearDown() override {
    // A failed ASSERT returns from the test body before its Finish, so the writer is closed here.
    // After a normal Finish the pointer is null and nothing happens.
    if (writer_) V_DocWriterFinishA(writer_);
  }
  int Open(STATUSCALLBACK callback = nullptr, void* user = nullptr) {
    return V_DocWriterInitA(&writer_, path_.c_str(), DOCUMENTFORMAT_PDF, &options_.PdfOptions.Options, callback,
                            user);
  }
  // A page of inches x inches at dpi.
  int AddPage(double inches = 2.0, int dpi = 100) {
    // Two inches at 100 dpi give a page of 200 x 200 units. The tests also render at 100 dpi, so
    // drawing coordinates and pixel coordinates are the same numbers.
    DOCWRTEMPTYPAGE page = {{32, 0}, inches, inches, dpi, dpi};
    return V_DocWriterAddEmptyPage(writer_, 0, &page, nullptr);
  }
  int Finish() {
    int rc = V_DocWriterFinishA(writer_);
    // Cleared whatever the status, so that TearDown cannot finish the same writer a second time.
    writer_ = nullptr;
    return rc;
  }
  // Gives access to the PDF row's own state for tests that call PdfWriter functions directly. It
  // dereferences writer_, so it may be used only between a successful Open and Finish.
  PdfWriterData* Record() { return static_cast<PdfWriterData*>(writer_->pWriterData); }

  VKDOCWRTPDFOPTIONS options_;
  DocWriterContext* writer_ = nullptr;
  std::string path_;
};

TEST_F(PdfWriterRowTest, ShapesRenderWhereTheyWereDrawn) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  VK_POINT a{20, 20}, b{100, 100};
  LOGBRUSH red = Brush(0x0000FF);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &kNoPen, &red, nullptr));
  VK_POINT c{150, 50};
  LOGBRUSH green = Brush(0x00FF00);
  LOGPEN greenPen = Pen(0x00FF00);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddEllipse(writer_, &c, 30, 20, &greenPen, &green));
  VK_POINT l1{10, 170}, l2{190, 170};
  // Eight units wide, so the stroke at y = 170 covers roughly 166 to 174 and the sample at (100,
  // 170) lies well inside it.
  LOGPEN blue = Pen(0xFF0000, 8);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddLine(writer_, &l1, &l2, &blue));
  VK_POINT tri[3] = {{120, 120}, {190, 120}, {155, 150}};
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddPolygon(writer_, tri, 3, &blue, &red, nullptr));
  ASSERT_EQ(VK_SUCCESS, Finish());
  ASSERT_TRUE(QpdfCheck(path_));
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  ASSERT_EQ(200, r.height);
  // Samples keep clear of edges, where anti-aliasing blends colours. (60, 60) is the middle of the
  // square from 20 to 100, and (105, 60) is five pixels beyond its right side.
  EXPECT_TRUE(Near(kRed, r.At(60, 60)));
  EXPECT_TRUE(Near(kWhite, r.At(10, 10)));
  EXPECT_TRUE(Near(kWhite, r.At(105, 60)));
  EXPECT_TRUE(Near(kGreen, r.At(150, 50)));
  EXPECT_TRUE(Near(kWhite, r.At(150, 25)));  // outside the ellipse's y radius
  EXPECT_TRUE(Near(kBlue, r.At(100, 170)));
  // At y = 130 the triangle spans about x = 132 to 178, so this point shows the fill and not the
  // blue outline.
  EXPECT_TRUE(Near(kRed, r.At(155, 130)));
}

TEST_F(PdfWriterRowTest, ArcPieAndPolydraw) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  VK_POINT centre{50, 50};
  LOGPEN pen = Pen(0xFF0000);
  LOGBRUSH red = Brush(0x0000FF);
  // A quarter pie from 0 to pi/2 radians: PDF angles turn counter-clockwise,
  // so it lies up and right of the centre on the page.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddPie(writer_, &centre, 40, &pen, &red, 0.0, 1.5707963));
  VK_POINT arcCentre{150, 150};
  LOGPEN thick = Pen(0xFF0000, 6);
  // The radius is 30 and the pen 6 wide, so the ring lies 27 to 33 units from the centre. That
  // makes (180, 150) blue, while the centre stays white because an arc takes no brush.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddArc(writer_, &arcCentre, 30, &thick, 0.0, 360.0));
  VK_POINT pts[4] = {{10, 190}, {60, 190}, {60, 140}, {10, 140}};
  // One type per point: 6 starts the figure at (10, 190), each 2 adds a line, and 3 adds the last
  // line and closes the figure. The result is a 50 x 50 square centred on (35, 165).
  uint8_t types[4] = {6, 2, 2, 3};
  LOGBRUSH green = Brush(0x00FF00);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddPolydraw(writer_, pts, types, 4, &kNoPen, &green));
  ASSERT_EQ(VK_SUCCESS, Finish());
  ASSERT_TRUE(QpdfCheck(path_));
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  // Offset by (20, -20) from the centre, about 28 units away and so inside the radius of 40. The
  // next sample is its mirror image in the opposite quadrant, which the quarter pie must leave
  // empty.
  EXPECT_TRUE(Near(kRed, r.At(70, 30)));
  EXPECT_TRUE(Near(kWhite, r.At(30, 70)));
  EXPECT_TRUE(Near(kBlue, r.At(180, 150)));
  EXPECT_TRUE(Near(kWhite, r.At(150, 150)));
  EXPECT_TRUE(Near(kGreen, r.At(35, 165)));
}

TEST_F(PdfWriterRowTest, ClipPathLimitsLaterPainting) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  auto* row = Record();
  ASSERT_NE(nullptr, row);
  // In PDF a clip can only be narrowed within a graphics state, so the state is saved before the
  // clip is set and restored once the painting is done.
  EXPECT_EQ(VK_SUCCESS, PdfWriter_SaveRestoreState(row, 1));
  EXPECT_EQ(VK_SUCCESS, PdfWriter_ClipPath(row, 1));
  VK_POINT a{0, 0}, b{100, 200};
  LOGBRUSH red = Brush(0x0000FF);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &kNoPen, &red, nullptr));
  // Ends the path opened by the call with 1. The rectangle added in between, the left half of the
  // page, becomes the clip for what follows.
  EXPECT_EQ(VK_SUCCESS, PdfWriter_ClipPath(row, 0));
  VK_POINT c{0, 0}, d{200, 200};
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &c, &d, &kNoPen, &red, nullptr));
  EXPECT_EQ(VK_SUCCESS, PdfWriter_SaveRestoreState(row, 0));
  ASSERT_EQ(VK_SUCCESS, Finish());
  ASSERT_TRUE(QpdfCheck(path_));
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  // The second rectangle covers the whole page, so white at x = 150 can come only from the clip at
  // x = 100.
  EXPECT_TRUE(Near(kRed, r.At(50, 100)));
  EXPECT_TRUE(Near(kWhite, r.At(150, 100)));
}

TEST_F(PdfWriterRowTest, PenStylesAndWidths) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  PdfWriterData* row = Record();
  pdfwrtMemBuf* content = row->doc->currentContent;
  ASSERT_NE(nullptr, content);
  // Each check looks just at the bytes appended since a remembered length. Keeping offsets instead
  // of pointers means the check still holds if the buffer moves as it grows.
  const int32_t before = content->length;
  LOGPEN none = {5, {0, 0}, 0x0000FF};
  PdfWriter_ApplyPen(row, &none);
  std::string text(content->data + before, static_cast<size_t>(content->length - before));
  // Style 5 ignores the pen's red and strokes in white. Width 0 is written as one pixel: 72 / 100
  // dpi = 0.72 points.
  EXPECT_EQ("1.0000 1.0000 1.0000 RG\n0.7200 w\n", text);
  const int32_t mid = content->length;
  LOGPEN dashed = {1, {0, 0}, 0};
  PdfWriter_ApplyPen(row, &dashed);
  text.assign(content->data + mid, static_cast<size_t>(content->length - mid));
  // The dash pattern goes out between colour and width, and black is written as plain zeros rather
  // than with four decimals.
  EXPECT_EQ("0 0 0 RG\n[4 2 4 2] 0 d\n0.7200 w\n", text);
  // Opacity: the same state number twice.
  const int32_t third = content->length;
  EXPECT_EQ(VK_SUCCESS, PdfWriter_SetOpacity(row, 50));
  EXPECT_EQ(VK_SUCCESS, PdfWriter_SetOpacity(row, 50));
  text.assign(content->data + third, static_cast<size_t>(content->length - third));
  // Equal opacities share one named graphics state, yet the operator is written on both calls.
  EXPECT_EQ("/GS0 gs\n/GS0 gs\n", text);
  ASSERT_EQ(VK_SUCCESS, Finish());
  EXPECT_TRUE(QpdfCheck(path_));
}

TEST_F(PdfWriterRowTest, DroppedShapesDrawNothing) {
  options_.PdfOptions.uFlags = DOCWRTDROPOBJECTSMODE_DROPSHAPES;
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  VK_POINT a{0, 0}, b{200, 200};
  LOGBRUSH red = Brush(0x0000FF);
  // Dropping is silent: the call still reports success, and only the white page shows that the
  // shape was left out.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &kNoPen, &red, nullptr));
  ASSERT_EQ(VK_SUCCESS, Finish());
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  EXPECT_TRUE(Near(kWhite, r.At(100, 100)));
}

TEST_F(PdfWriterRowTest, DocumentWithoutPagesGetsALetterPage) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, Finish());
  EXPECT_TRUE(QpdfCheck(path_));
  // An ordinary document: its permissions are what the umask leaves of rw-rw-rw-.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(0, ::stat(path_.c_str(), &st));
  // A umask of 022 leaves 0644. The mask can be read only by setting it, so it is zeroed above and
  // put back at once.
  EXPECT_EQ(static_cast<mode_t>(0666 & ~mask), st.st_mode & 0777);
  std::string out;
  ASSERT_EQ(0, RunCommand("pdfinfo '" + path_ + "'", &out));
  // US Letter in points: 8.5 * 72 = 612 and 11 * 72 = 792.
  EXPECT_NE(std::string::npos, out.find("612 x 792"));
}

TEST_F(PdfWriterRowTest, ProtectedFileOpensWithItsPasswordOnly) {
  struct Case {
    // The inputs of one pass; p is the permission number qpdf should print for them.
    int mode, print, highQuality;
    const char* p;
  };
  // The numbers differ by their print bits. With nothing allowed the value is -3904; printing adds
  // 4, giving -3900, and high-quality printing adds a further 2048, giving -1852.
  for (const Case& c : {Case{0, 1, 0, "-3900"}, Case{1, 1, 1, "-1852"}, Case{1, 0, 0, "-3904"}}) {
    SCOPED_TRACE(c.p);
    // options_ and path_ carry over from pass to pass, so all the protection fields are assigned
    // again here and the passes write to the same path.
    options_.PdfOptions.bProtected = 1;
    options_.PdfOptions.pszUserPassword = const_cast<char*>("user");
    options_.PdfOptions.pszOwnerPassword = const_cast<char*>("owner");
    options_.PdfOptions.EncryptionMode = c.mode;
    options_.PdfOptions.bPrintEnabled = c.print;
    options_.PdfOptions.bHighQualityPrintEnabled = c.highQuality;
    // These four stay off so that the print settings alone change the permission number.
    options_.PdfOptions.bCopyEnabled = options_.PdfOptions.bEditEnabled = 0;
    options_.PdfOptions.bAnnotationsEnabled = options_.PdfOptions.bAssemblyEnabled = 0;
    ASSERT_EQ(VK_SUCCESS, Open());
    ASSERT_EQ(VK_SUCCESS, AddPage());
    VK_POINT a{20, 20}, b{100, 100};
    LOGBRUSH red = Brush(0x0000FF);
    EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &kNoPen, &red, nullptr));
    ASSERT_EQ(VK_SUCCESS, Finish());
    EXPECT_TRUE(QpdfCheck(path_, "--password=user"));
    // Without this check, a file whose encryption was never applied could pass the line above.
    EXPECT_FALSE(QpdfCheck(path_, "--password=wrong"));
    std::string out;
    // The exit status is not needed, since a failed command leaves no matching text in out and the
    // search below reports it.
    RunCommand("qpdf --show-encryption --password=owner '" + path_ + "'", &out);
    EXPECT_NE(std::string::npos, out.find(std::string("P = ") + c.p)) << out;
    // Drawing with the user password shows that the page content decrypts to the right shapes,
    // beyond the structure that qpdf checks.
    Raster r = MuDraw(path_, 100, "user");
    ASSERT_EQ(200, r.width);
    EXPECT_TRUE(Near(kRed, r.At(60, 60)));
  }
}

TEST_F(PdfWriterRowTest, LinearizedFilePassesLinearizationCheck) {
  options_.PdfOptions.bLinearized = 1;
  ASSERT_EQ(VK_SUCCESS, Open());
  // Linearization stores the first page's objects apart from those of the remaining pages, so
  // several pages are needed to exercise both parts. The left edge moves from 20 to 30 to 40,
  // which makes the page contents differ.
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(VK_SUCCESS, AddPage());
    VK_POINT a{20 + page * 10, 20}, b{100, 100};
    LOGBRUSH red = Brush(0x0000FF);
    EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &kNoPen, &red, nullptr));
  }
  ASSERT_EQ(VK_SUCCESS, Finish());
  std::string out;
  EXPECT_EQ(0, RunCommand("qpdf --check-linearization '" + path_ + "'", &out)) << out;
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  EXPECT_TRUE(Near(kRed, r.At(60, 60)));
}

// A progress callback that returns 0 to ask the writer to stop.
int Refuse(int, void*) { return 0; }

TEST_F(PdfWriterRowTest, RefusedProgressLeavesNoFile) {
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  // Installed after the page has been added, so the refusal takes effect in Finish. Finish then
  // returns the callback's 0 and must leave no file behind.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterSetCallBack(writer_, Refuse, nullptr));
  EXPECT_EQ(0, Finish());
  EXPECT_FALSE(FileExists(path_));
}

TEST_F(PdfWriterRowTest, UnwritableOutputIsRefusedAtTheStart) {
  path_ = "/nonexistent-folder/out.pdf";
  // Error codes are negative. The missing folder has to be noticed here, before the caller has
  // added any pages.
  EXPECT_GT(0, Open());
  // Whatever the failed Open left in the pointer must not reach the finish call in TearDown.
  writer_ = nullptr;
}

// The outline tree as qpdf reads it: "title(kid,kid)" items, comma separated.
std::string Outlines(const std::string& pdf) {
  // The script sits inside double quotes on the shell command line, so its Python strings use
  // single quotes. t calls itself for an item's children, and end='' drops the newline so that the
  // result can be compared exactly.
  const std::string script =
      "import json,sys\n"
      "def t(items): return ','.join(i['title'] + ('(' + t(i['kids']) + ')' if i['kids'] else '') for i in items)\n"
      "print(t(json.load(sys.stdin)['outlines']), end='')\n";
  std::string out;
  // The status is dropped because a failure changes or empties out, and the comparison in the
  // calling test then fails.
  RunCommand("qpdf --json --json-key=outlines '" + pdf + "' | python3 -c \"" + script + "\"", &out);
  return out;
}

TEST_F(PdfWriterRowTest, AutomaticBookmarksMergeRunsOfOneLine) {
  DOCWRTPDFAUTOBOOKMARK levels[2] = {};
  // Size and face name decide the level: 20-point Arial is level 1 and 12-point Arial is level 2.
  levels[0] = {56, 0, 0, 0, 20.0, "Arial"};
  levels[1] = {56, 0, 0, 0, 12.0, "Arial"};
  // The automatic levels go in the second slot and the custom list stays null; the 2 matches the
  // number of entries in levels.
  options_.PdfOptions.PdfBookmark = {32, levels, nullptr, 1, 2, 0};
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  PdfWriterData* row = Record();
  // A level-2 run before any level-1 run is not bookmarked.
  PdfWriter_AddBookmarkCandidate(row, 0, "orphan", "Arial", 0, 0, 10, 140, 12.0);
  // Added before "Hello " although it stands to the right on the same line, and passed as wide
  // text, which the 1 announces. The expected title "Hello World" therefore needs the runs ordered
  // by x and joined across both character types.
  PdfWriter_AddBookmarkCandidate(row, 1, L"World", "Arial", 0, 0, 60, 100, 20.0);
  PdfWriter_AddBookmarkCandidate(row, 0, "Hello ", "Arial", 0, 0, 10, 100, 20.0);
  PdfWriter_AddBookmarkCandidate(row, 0, "Section", "Arial", 0, 0, 10, 60, 12.0);
  PdfWriter_AddBookmarkCandidate(row, 0, "too big", "Arial", 0, 0, 10, 40, 30.0);
  // The orphan still counts here: it matches a level, and is left out later when the tree is
  // built.
  ASSERT_EQ(4, row->pendingCount);  // the 30-point run is no candidate
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, Finish());
  ASSERT_TRUE(QpdfCheck(path_));
  // "Document" is the title the writer gives the root of an automatic tree. The 12-point run nests
  // under the 20-point line before it.
  EXPECT_EQ("Document(Hello World(Section))", Outlines(path_));
}

TEST_F(PdfWriterRowTest, CustomBookmarkOnPageOneIsTheRoot) {
  DOCWRTPDFCUSTOMBOOKMARK marks[4] = {};
  // {size, level, page, x, y, name}
  marks[0] = {128, 1, 1, 10, 10, "Root"};
  marks[1] = {128, 1, 2, 10, 20, "Child two"};
  marks[2] = {128, 1, 1, 10, 50, "Child one"};
  marks[3] = {128, 3, 2, 10, 60, "Too deep"};
  // The 2 is the deepest level accepted and the 4 is the number of marks, so the level-3 mark is
  // left out without an error.
  options_.PdfOptions.PdfBookmark = {32, nullptr, marks, 0, 2, 4};
  ASSERT_EQ(VK_SUCCESS, Open());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, AddPage());
  ASSERT_EQ(VK_SUCCESS, Finish());
  ASSERT_TRUE(QpdfCheck(path_));
  // The level-1 mark on page 1 that comes first becomes the root, and the other level-1 marks
  // become its children. "Child one" precedes "Child two" because page 1 comes before page 2,
  // despite their order in the array.
  EXPECT_EQ("Root(Child one,Child two)", Outlines(path_));
}

// A solid 24-bit bitmap of width x height at dpi.
void SolidBitmap(BITMAPHANDLE* bitmap, int width, int height, int dpi, uint8_t b, uint8_t g, uint8_t r) {
  // The bitmap is an out parameter because gtest's ASSERT macros work only in functions returning
  // void. The caller frees it with V_FreeBitmap.
  std::memset(bitmap, 0, sizeof *bitmap);
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(bitmap, sizeof *bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr,
                                       1, nullptr, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are stepped by BytesPerLine, since a row may be padded beyond width * 3 bytes. Pixels
      // are stored as blue, green, red.
      uint8_t* p = bitmap->Data + static_cast<size_t>(y) * bitmap->BytesPerLine + x * 3;
      p[0] = b, p[1] = g, p[2] = r;
    }
  // The resolution sets the physical size of the page made from the bitmap: 200 pixels at 100 dpi
  // are two inches.
  bitmap->XResolution = bitmap->YResolution = dpi;
}

TEST_F(PdfWriterRowTest, RasterPageAndTextReachTheFile) {
  ASSERT_EQ(VK_SUCCESS, Open());
  BITMAPHANDLE bitmap;
  SolidBitmap(&bitmap, 200, 200, 100, 0, 0, 255);
  DOCWRTRASTERPAGE page = {{16, 0}, &bitmap};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer_, 0, &page, nullptr));
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = 20;
  font.lfWeight = 400;
  std::strcpy(font.lfFaceName, "Arial");
  LOGPEN pen = Pen(0);
  LOGBRUSH brush = Brush(0xFFFFFF);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer_, L"Hello", &font, &pen, &brush, nullptr, 10, 150, 80, 0, 0, 1, 24, 0));
  ASSERT_EQ(VK_SUCCESS, Finish());
  V_FreeBitmap(&bitmap);
  ASSERT_TRUE(QpdfCheck(path_));
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  // A point in the picture well away from the text, so it tests the image alone.
  EXPECT_TRUE(Near(kRed, r.At(100, 40)));
  std::string text;
  // The dash sends the text to standard output, where RunCommand captures it. Finding the word
  // shows it can be extracted as characters, not merely seen on the page.
  ASSERT_EQ(0, RunCommand("pdftotext '" + path_ + "' -", &text));
  EXPECT_NE(std::string::npos, text.find("Hello")) << text;
}

TEST_F(PdfWriterRowTest, ImageOverTextCoversThePage) {
  // Starts again from zeros so that nothing from SetUp remains. This test asks for defaults with
  // size 244 and opens with 292, where the fixture uses 260 for both.
  std::memset(&options_, 0, sizeof options_);
  options_.PdfOptions.Options.uStructSize = 244;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options_.PdfOptions.Options));
  options_.PdfOptions.Options.uStructSize = 292;
  options_.PdfOptions.bImageOverText = 1;
  ASSERT_EQ(VK_SUCCESS, Open());
  BITMAPHANDLE bitmap;
  SolidBitmap(&bitmap, 200, 200, 100, 255, 0, 0);
  DOCWRTRASTERPAGE page = {{16, 0}, &bitmap};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer_, 0, &page, nullptr));
  ASSERT_EQ(VK_SUCCESS, Finish());
  V_FreeBitmap(&bitmap);
  ASSERT_TRUE(QpdfCheck(path_));
  Raster r = MuDraw(path_, 100);
  ASSERT_EQ(200, r.width);
  EXPECT_TRUE(Near(kBlue, r.At(100, 100)));
  // Near the bottom left corner, to show that the image reaches the page edges and not just the
  // middle.
  EXPECT_TRUE(Near(kBlue, r.At(5, 195)));
}

// Linearized files of several kinds of content pass qpdf's linearization check.
TEST_F(PdfWriterRowTest, LinearizedContentKinds) {
  enum Kind { kOwnImages, kSharedImage, kTextRuns, kEncrypted, kBookmarks };
  for (Kind kind : {kOwnImages, kSharedImage, kTextRuns, kEncrypted, kBookmarks}) {
    SCOPED_TRACE(kind);
    // Rebuilt on every pass, otherwise the protection set for kEncrypted would still be on for
    // kBookmarks.
    std::memset(&options_, 0, sizeof options_);
    options_.PdfOptions.Options.uStructSize = 260;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options_.PdfOptions.Options));
    options_.PdfOptions.Options.uStructSize = 260;
    options_.PdfOptions.bLinearized = 1;
    // Declared outside the if below because options_ keeps a pointer to the array, which must stay
    // valid while the writer uses it.
    DOCWRTPDFCUSTOMBOOKMARK marks[2] = {{128, 1, 1, 10, 10, "One"}, {128, 1, 3, 10, 10, "Three"}};
    if (kind == kEncrypted) {
      options_.PdfOptions.bProtected = 1;
      options_.PdfOptions.pszUserPassword = const_cast<char*>("u");
      options_.PdfOptions.pszOwnerPassword = const_cast<char*>("o");
      options_.PdfOptions.EncryptionMode = 1;
    }
    if (kind == kBookmarks) options_.PdfOptions.PdfBookmark = {32, nullptr, marks, 0, 1, 2};
    ASSERT_EQ(VK_SUCCESS, Open());
    BITMAPHANDLE shared;
    // One bitmap serves all four pages of the kSharedImage pass, giving the linearized file an
    // object that several pages refer to.
    SolidBitmap(&shared, 50, 50, 100, 0, 255, 0);
    for (int p = 0; p < 4; ++p) {
      if (kind == kOwnImages) {
        BITMAPHANDLE own;
        // Blue takes the values 0, 60, 120 and 180, so no two pages have identical pixels and each
        // needs an image of its own. 100 pixels at 50 dpi again make a two-inch page.
        SolidBitmap(&own, 100, 100, 50, static_cast<uint8_t>(p * 60), 0, 255);
        DOCWRTRASTERPAGE page = {{16, 0}, &own};
        ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer_, 0, &page, nullptr));
        // Freed before Finish, so the page must not depend on the bitmap once it has been added.
        V_FreeBitmap(&own);
        continue;
      }
      ASSERT_EQ(VK_SUCCESS, AddPage());
      VK_RECT box = {10, 10, 60, 60};
      if (kind == kSharedImage) {
        EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer_, &box, &shared, 0.0f));
      }
      if (kind == kTextRuns || kind == kEncrypted) {
        LOGFONT font;
        std::memset(&font, 0, sizeof font);
        font.lfHeight = 20;
        // Together with the face name below, this gives three fonts over four pages: regular Arial
        // on the first two, bold Arial on the third and regular Times New Roman on the last.
        font.lfWeight = p == 2 ? 700 : 400;
        std::strcpy(font.lfFaceName, p == 3 ? "Times New Roman" : "Arial");
        LOGPEN pen = Pen(0);
        LOGBRUSH brush = Brush(0xFFFFFF);
        EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer_, L"Page text", &font, &pen, &brush, nullptr, 10, 100, 80, 0,
                                                  0, 1, 24, 0));
      }
      VK_POINT a{20, 120}, b{120, 180};
      LOGBRUSH red = Brush(0x0000FF);
      EXPECT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer_, &a, &b, &kNoPen, &red, nullptr));
    }
    V_FreeBitmap(&shared);
    ASSERT_EQ(VK_SUCCESS, Finish());
    std::string out;
    // The trailing space separates the option from the quoted path that follows it.
    const std::string password = kind == kEncrypted ? "--password=u " : "";
    EXPECT_EQ(0, RunCommand("qpdf --check-linearization " + password + "'" + path_ + "'", &out)) << out;
    EXPECT_EQ(0, RunCommand("qpdf --check " + password + "'" + path_ + "'", &out)) << out;
    if (kind == kOwnImages) {
      // A later page's own image follows the page and its content.
      ASSERT_EQ(0, RunCommand("qpdf --show-pages --with-images '" + path_ + "'", &out));
      int pageObject = 0, imageObject = 0, pages = 0, checked = 0;
      for (size_t at = 0; (at = out.find("page ", at)) != std::string::npos; ++at) {
        // Here pages receives the page number, not a count. Other places where "page " occurs do
        // not fit the pattern and are skipped.
        if (std::sscanf(out.c_str() + at, "page %d: %d 0 R", &pages, &pageObject) != 2) continue;
        const size_t image = out.find(": ", out.find("/IM", at));
        ASSERT_NE(std::string::npos, image) << out;
        ASSERT_EQ(1, std::sscanf(out.c_str() + image, ": %d 0 R", &imageObject));
        // The first page is exempt because linearization places its objects in a section of their
        // own. For a later page at object 7, the content would be 8 and the image 9, hence the +
        // 2.
        if (pages >= 2) {
          EXPECT_EQ(pageObject + 2, imageObject) << out;
        }
        ++checked;
      }
      // Guards the loop itself: if qpdf's listing did not match the patterns, no page would be
      // compared and the test would otherwise pass.
      EXPECT_EQ(4, checked) << out;
    }
  }
}

TEST(PdfWriterSlotsTest, NullRecordIsRefused) {
  // Real points and types, so that in the drawing calls a refusal cannot be put down to a missing
  // point array.
  const VK_POINT p[2] = {{0, 0}, {1, 1}};
  const uint8_t types[2] = {6, 2};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Polyline(nullptr, p, 2, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Polygon(nullptr, p, 2, nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Vertex(nullptr, p, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Line(nullptr, p, p + 1, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Arc(nullptr, p, 1, nullptr, 0, 90));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Ellipse(nullptr, p, 1, 1, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Rectangle(nullptr, p, p + 1, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Pie(nullptr, p, 1, nullptr, nullptr, 0, 1));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_Polydraw(nullptr, p, types, 2, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_ClipPath(nullptr, 1));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_SaveRestoreState(nullptr, 1));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_SetOpacity(nullptr, 50));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_FinishDocument(nullptr, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_FreeDocument(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfWriter_BeginPage(nullptr, nullptr, 72, 72));
}

TEST(PdfWriterSlotsTest, RotatesPointsAboutACentre) {
  // Results are truncated, so a coordinate that lands on an integer may
  // come out one below it.
  VK_POINT p[2] = {{110, 10}, {10, 110}};
  // A positive angle turns +x towards +y: the offset (100, 0) becomes (0, 100), and (0, 100)
  // becomes (-100, 0).
  PdfWriter_RotatePoints(p, 2, 10, 10, 90.0);
  EXPECT_NEAR(10, p[0].x, 1);
  EXPECT_NEAR(110, p[0].y, 1);
  EXPECT_NEAR(-90, p[1].x, 1);
  EXPECT_NEAR(10, p[1].y, 1);
  VK_POINT q = {40, 10};
  PdfWriter_RotatePoints(&q, 1, 10, 10, 45.0);
  EXPECT_EQ(31, q.x);  // 10 + 30 cos 45 = 31.21
  // 10 + 30 sin 45 is also 31.21, far enough from a whole number for an exact comparison after
  // truncation.
  EXPECT_EQ(31, q.y);
}

TEST(PdfWriterImageStoreTest, StoresComparesAndFreesImageData) {
  // A zeroed record is enough for the image store; no writer or open document is needed.
  PdfWriterData data{};
  std::string bytes(5000, 'x');
  // The odd byte lies deep in the data, so a comparison that stopped after the first part would
  // not notice the change made to it below.
  bytes[4000] = 'y';
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  int status = 0;
  // The 42 is a key chosen by the caller and kept with the entry for later comparisons. The null
  // stands for no previous entry, so this becomes the head of the list.
  StoredImage* entry = PdfWriter_StoreImage(&data, b, 5000, 42, nullptr, &status);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(VK_SUCCESS, status);
  EXPECT_EQ(1, entry->serial);
  EXPECT_EQ(0, PdfWriter_CompareStoredImage(b, 5000, 42, entry));
  // Zero means equal. Data shorter than the stored image gives -1, while a different key or
  // different bytes give 1.
  EXPECT_EQ(-1, PdfWriter_CompareStoredImage(b, 4999, 42, entry));
  EXPECT_EQ(1, PdfWriter_CompareStoredImage(b, 5000, 43, entry));
  std::string other = bytes;
  other[4000] = 'z';
  // Size and key both match here, so the difference can be found only by comparing the stored
  // bytes.
  EXPECT_EQ(1, PdfWriter_CompareStoredImage(reinterpret_cast<const uint8_t*>(other.data()), 5000, 42, entry));
  // The sense is the reverse of PdfWriter_CompareStoredImage: 1 means the same. A shorter length
  // is no match even though its bytes agree, and a file that cannot be opened counts as different.
  EXPECT_EQ(1, PdfWriter_SameContent(b, entry->path, 5000));
  EXPECT_EQ(0, PdfWriter_SameContent(b, entry->path, 4999));
  EXPECT_EQ(0, PdfWriter_SameContent(b, "/nonexistent/file", 5000));
  // Passing the first entry as the previous one links the new entry behind it.
  StoredImage* second = PdfWriter_StoreImage(&data, b, 10, 1, entry, &status);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(entry->next, second);
  EXPECT_EQ(2, data.storedImageCount);
  // Copied first, because the entry that holds the path is released by the next call, which also
  // deletes the file on disk.
  const std::string path = entry->path;
  PdfWriter_FreeStoredImages(&data);
  EXPECT_EQ(nullptr, data.storedImages);
  EXPECT_FALSE(FileExists(path));
  // With no entry to compare against, the answer is "different", not an error.
  EXPECT_EQ(1, PdfWriter_CompareStoredImage(b, 1, 1, nullptr));
}

}  // namespace
