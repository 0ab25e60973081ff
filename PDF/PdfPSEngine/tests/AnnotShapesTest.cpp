// Cloudy polygon outlines as path text (rendered by pdftoppm) and the
// line-ending shapes with their boxes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "PdfAnnotShapes.h"
#include "PdfFixtures.h"
#include "vkpdfpsengine_annot.h"
#include "vkstatus.h"

namespace annot_shapes_test {

// Draws cloudy polygons and lines with endings, and checks the operators or calls they produce
// together with the box they report. Cloud gathers path text through AppendPathText, a
// printf-style callback whose user pointer is the string to append to. CloudPage wraps such text
// in a one-page PDF, so that inked pixels can be held against the reported box. The line-ending
// tests pass a table of callbacks instead, which log into a Recorder.
int AppendPathText(void* user, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  static_cast<std::string*>(user)->append(buffer);
  return n;
}

// Counts each place where the text occurs. Passing an operator with its leading space and line
// end, such as " l\n", keeps letters inside other tokens from being counted.
size_t CountLines(const std::string& text, const char* suffix) {
  size_t count = 0;
  for (size_t at = text.find(suffix); at != std::string::npos; at = text.find(suffix, at + 1)) ++count;
  return count;
}

// The box is left, bottom, right, top.
struct CloudRun {
  int status;
  std::string text;
  double box[4];
};

// Points are x, y pairs in one flat list, so the count passed on is half its size. An interior
// kind of 0 fills and a kind of 1 does not, as the paint operator test shows.
CloudRun Cloud(const std::vector<double>& points, int style, int kind, int intensity) {
  CloudRun run{};
  PdfEngineBorderStyle border = {};
  border.style = style;
  PdfEngineInteriorColor interior = {};
  interior.kind = kind;
  // The box starts inside out: a call that only widens it ends at the true extents, and one that
  // leaves it alone shows up as 1e9.
  run.box[0] = run.box[1] = 1e9;
  run.box[2] = run.box[3] = -1e9;
  run.status = V_PdfEngineDrawPolyLineCloudy(AppendPathText, &run.text, points.data(), int32_t(points.size() / 2),
                                             &border, &interior, intensity, run.box);
  return run;
}

const std::vector<double> kRectangle = {100, 100, 100, 150, 200, 150, 200, 100};  // clockwise

TEST(CloudyPolygon, BumpsAlongARectangleAndTheBox) {
  const CloudRun run = Cloud(kRectangle, PDF_ENGINE_BORDER_SOLID, 0, 1);
  ASSERT_EQ(VK_SUCCESS, run.status);
  // Spacing 7.6636: 13 bumps on each long edge, 7 on each short one.
  EXPECT_EQ(1u, CountLines(run.text, " m\n"));
  // 100 / 7.6636 is about 13.05 and 50 / 7.6636 about 6.5, taken as 13 and 7. That makes 2 * (13 +
  // 7) = 40 bumps, matched by one move and 39 lines.
  EXPECT_EQ(39u, CountLines(run.text, " l\n"));
  EXPECT_GT(CountLines(run.text, " c\n"), 40u);
  EXPECT_EQ("h\nB\n", run.text.substr(run.text.size() - 4));
  EXPECT_NEAR(100 - 4.6, run.box[0], 1e-4);
  EXPECT_NEAR(100 - 4.6, run.box[1], 1e-4);
  EXPECT_NEAR(200 + 4.6, run.box[2], 1e-4);
  EXPECT_NEAR(150 + 4.6, run.box[3], 1e-4);
}

TEST(CloudyPolygon, OrientationDoesNotMatter) {
  std::vector<double> reversed;
  // Walks back pair by pair, keeping x before y: (200, 100) comes first and (100, 100) last. The
  // unsigned index stops at 0 and does not wrap, because the loop needs at least 2.
  for (size_t i = kRectangle.size(); i >= 2; i -= 2) {
    reversed.push_back(kRectangle[i - 2]);
    reversed.push_back(kRectangle[i - 1]);
  }
  const std::vector<double> triangle = {10, 10, 60, 90, 110, 10};
  const std::vector<double> triangleBack = {110, 10, 60, 90, 10, 10};
  // The texts are compared whole, so both directions must also begin at the same point, although
  // the reversed list starts at another corner.
  EXPECT_EQ(Cloud(kRectangle, 0, 0, 2).text, Cloud(reversed, 0, 0, 2).text);
  EXPECT_EQ(Cloud(triangle, 0, 1, 1).text, Cloud(triangleBack, 0, 1, 1).text);
}

TEST(CloudyPolygon, PaintOperatorsStatusesAndArguments) {
  const CloudRun nothing = Cloud(kRectangle, PDF_ENGINE_BORDER_NONE, 1, 1);
  EXPECT_EQ("", nothing.text);
  EXPECT_EQ(VK_SUCCESS, nothing.status);
  const CloudRun fill = Cloud(kRectangle, PDF_ENGINE_BORDER_NONE, 0, 1);
  EXPECT_EQ("h\nf\n", fill.text.substr(fill.text.size() - 4));
  const CloudRun stroke = Cloud(kRectangle, 0, 1, 1);
  EXPECT_EQ("h\nS\n", stroke.text.substr(stroke.text.size() - 4));
  // No radius: no cloud, but the paint operator and the points' own box.
  const CloudRun flat = Cloud(kRectangle, 0, 0, 0);
  EXPECT_EQ(4, flat.status);
  EXPECT_EQ("B\n", flat.text);
  EXPECT_DOUBLE_EQ(100, flat.box[0]);
  EXPECT_DOUBLE_EQ(150, flat.box[3]);
  // Two numbers are a single point, too few for a polygon.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, Cloud({1, 2}, 0, 0, 1).status);
  PdfEngineInteriorColor interior = {};
  double box[4] = {};
  std::string text;
  // Called directly because Cloud always supplies a border.
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineDrawPolyLineCloudy(AppendPathText, &text, kRectangle.data(), 4, nullptr,
                                                               &interior, 1, box));
}

// A page holding the path text, written here, rendered by pdftoppm.
std::string CloudPage(const std::string& path) {
  // A half-point blue stroke and a yellow fill; the graphics state has to be set before the path
  // begins.
  const std::string content = "0.5 w 0 0 1 RG 1 1 0 rg\n" + path;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 250] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, since the cross-reference table needs the
    // byte where each object starts.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[32];
    // A cross-reference entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the
    // letter, a space and the line end.
    snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(CloudyPolygon, RenderedOutlineStaysInsideTheGrownBox) {
  const std::vector<double> pentagon = {150, 40, 60, 100, 90, 200, 210, 200, 240, 100};
  const CloudRun run = Cloud(pentagon, 0, 0, 2);
  ASSERT_EQ(VK_SUCCESS, run.status);
  const std::string dir = pdf_fixtures::ScratchDir();
  const std::string pdfPath = dir + "/cloud.pdf";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // pdftoppm opens it.
  std::ofstream(pdfPath, std::ios::binary) << CloudPage(run.text);
  // At 72 dots per inch one pixel is one point, so the image has the 300 by 250 size of the page
  // and pixel positions compare directly with the box.
  ASSERT_EQ(0, pdf_fixtures::RunCommand("pdftoppm -r 72 -gray -singlefile '" + pdfPath + "' '" + dir + "/cloud'"));
  pdf_fixtures::NetpbmImage image;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(dir + "/cloud.pgm", &image));
  ASSERT_EQ(300, image.w);
  ASSERT_EQ(250, image.h);
  size_t inked = 0, outside = 0;
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      // Yellow turns into a gray of about 227 out of 255 (0.3 + 0.59 of full white), so the fill
      // counts as ink as well as the blue outline.
      if (image.samples[size_t(y) * image.w + x] > 250) continue;
      ++inked;
      // Takes the pixel's centre and turns y over, as image rows run down from the top: row 0 lies
      // at 249.5.
      const double px = x + 0.5, py = 250 - (y + 0.5);
      // The slack of 1.5 points leaves room for half the stroke width and for pixels that are only
      // partly covered.
      if (px < run.box[0] - 1.5 || px > run.box[2] + 1.5 || py < run.box[1] - 1.5 || py > run.box[3] + 1.5) ++outside;
    }
  // The pentagon alone covers 20400 square points, so a blank page or a bare outline does not
  // reach this number.
  EXPECT_GT(inked, 10000u);
  EXPECT_EQ(0u, outside);
}

// Line endings drawn through a recording table.
struct Recorder {
  std::vector<std::string> calls;
};

// Each callback gets the Recorder as its first argument. Coordinates are cut to whole numbers, so
// 17.9 is logged as 17.
pdfannot::LineDrawOps RecordingOps(bool withShapes) {
  pdfannot::LineDrawOps ops = {};
  ops.moveTo = [](void* d, double x, double y) {
    static_cast<Recorder*>(d)->calls.push_back("m " + std::to_string(int(x)) + " " + std::to_string(int(y)));
  };
  ops.lineTo = [](void* d, double x, double y) {
    static_cast<Recorder*>(d)->calls.push_back("l " + std::to_string(int(x)) + " " + std::to_string(int(y)));
  };
  ops.curveTo = [](void* d, double, double, double, double, double, double) {
    static_cast<Recorder*>(d)->calls.push_back("c");
  };
  ops.paint = [](void* d, int closed, int fill, int) {
    static_cast<Recorder*>(d)->calls.push_back("paint " + std::to_string(closed) + std::to_string(fill));
  };
  // Without this entry the Square case logs only the line's own 3 calls, and with it 4; the
  // expected box is the same for both.
  if (withShapes) {
    ops.rectangle = [](void* d, pdfannot::LinePoint, int, double w, double) {
      static_cast<Recorder*>(d)->calls.push_back("re " + std::to_string(int(w)));
    };
  }
  return ops;
}

// A null name means no ending at that side. The number of calls includes the three that the bare
// line makes.
struct EndingCase {
  const char* start;
  const char* end;
  bool shapes;
  size_t calls;
  double box[4];
};

class LineEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LineEndingTest, CallsAndBox) {
  const EndingCase& c = GetParam();
  // A bare line of width 2 widens the box by half its width, from 10 - 1 = 9 to 110 + 1 = 111. The
  // "openarrow" case expects just that, so ending names are matched with their capitals.
  const pdfannot::LinePoint line[2] = {{10, 10}, {110, 10}};
  const pdfannot::LineDrawOps ops = RecordingOps(c.shapes);
  Recorder recorder;
  double box[4] = {1e9, 1e9, -1e9, -1e9};
  pdfannot::draw_line_with_endings(&ops, &recorder, line, 2, 0, 1, 2.0, 0, c.start, c.end, box);
  EXPECT_EQ(c.calls, recorder.calls.size());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.box[k], box[k], 1e-9) << k;
}

// Width 2: t = 6, s = 18; the closed arrow's points reach 0.866 * 18 back
// along the line and 9 to each side, with a margin of 1 + 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndingTest,
    ::testing::Values(EndingCase{"None", "None", false, 3, {9, 9, 111, 11}},
                      EndingCase{nullptr, "openarrow", false, 3, {9, 9, 111, 11}},
                      EndingCase{"None", "ClosedArrow", false, 7, {9, 10 - 9 - 6, 110 + 6, 10 + 9 + 6}},
                      EndingCase{"Square", nullptr, false, 3, {10 - 7, 10 - 7, 111, 10 + 7}},
                      EndingCase{"Square", nullptr, true, 4, {10 - 7, 10 - 7, 111, 10 + 7}},
                      EndingCase{"Circle", nullptr, false, 9, {10 - 7, 10 - 7, 111, 10 + 7}},
                      EndingCase{"Butt", "Butt", false, 9, {9, 3, 111, 17}},
                      EndingCase{"Diamond", nullptr, false, 8, {10 - 6 - 6, 10 - 6 - 6, 111, 10 + 6 + 6}}));

TEST(LineEndings, ReversedArrowPointsAwayFromTheLine) {
  const pdfannot::LinePoint line[2] = {{10, 10}, {110, 10}};
  pdfannot::LineDrawOps ops = RecordingOps(false);
  Recorder open, reversed;
  double box[4] = {1e9, 1e9, -1e9, -1e9};
  pdfannot::draw_line_with_endings(&ops, &open, line, 2, 0, 0, 1.0, 0, "OpenArrow", nullptr, box);
  pdfannot::draw_line_with_endings(&ops, &reversed, line, 2, 0, 0, 1.0, 0, "ROpenArrow", nullptr, box);
  // The arms of the open arrow reach into the line (x > 10), the reversed ones out of it.
  EXPECT_EQ("m 17 14", open.calls[3]);
  // Index 3 is the first call after the line's own move, line and paint.
  EXPECT_EQ("m 2 5", reversed.calls[3]);
}

}  // namespace annot_shapes_test
