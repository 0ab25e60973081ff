// Our drawing of every legacy preset shape type against LibreOffice's
// rendering of the same shapes, one filled shape without outline per page,
// compared as filled masks. An RTF document written here holds every type
// with its defaults and every type again mirrored and turned; LibreOffice
// reads no adjust values from RTF, so a drawing (flat ODF, the shapes named
// by the type names LibreOffice itself writes for them) holds the adjusted
// shapes and the text rectangles, found through letters set in their
// corners.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DrawObjects.h"
#include "DrawingCanvas.h"
#include "PresetFigures.h"
#include "PresetShape.h"
#include "RenderedPages.h"
#include "VkFixtureCache.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"

namespace {

constexpr int kDpi = 96;
constexpr int kPage = 4 * kDpi;  // 4-inch square pages without margins
// The shape's box: 0.5 in from the top left, 3 in wide and 2.5 in high.
constexpr double kX = 48, kY = 48, kW = 288, kH = 240;

// Types below 0.97 against LibreOffice 7.4, held at what they reach now.
// Where it comes from (figures in the notes of the comparison):
// - LibreOffice's own default adjust values: wave 64 (about 1400 where ours
//   is 2809), bentArrow 91 (about 15100 and 2900), verticalScroll 97 (about
//   2250), bracePair 186 (about 1500), leftUpArrow 89 (about 9400, 18570,
//   6230). Given the same values, the two drawings agree (the adjusted
//   cases below pass).
// - LibreOffice's own figures: octagon 10 and plus 11 keep their corner cut
//   and arm inset a fraction of the shorter side; arc 19 is a pie of the
//   ellipse inscribed in the box where ours is the quarter ellipse filling
//   it; blockArc 95 and circularArrow 99 are its adjustable figures; its
//   leftRightUpArrow 182 sets the horizontal arrow higher; star16 59,
//   star32 60 and irregularSeal1 71 differ by a pixel along the spikes.
struct Known {
  int32_t type;
  double least;
};
const Known kKnown[] = {
    {10, 0.96}, {11, 0.94}, {19, 0.08}, {59, 0.96}, {60, 0.95}, {64, 0.84}, {71, 0.92},
    {89, 0.96}, {91, 0.85}, {95, 0.86}, {97, 0.95}, {99, 0.41}, {182, 0.28}, {186, 0.96},
};

double Least(int32_t type) {
  for (const Known& k : kKnown)
    if (k.type == type) return k.least;
  return 0.97;
}

const Known kKnownTurned[] = {
    {10, 0.96}, {11, 0.94}, {19, 0.25}, {59, 0.96}, {60, 0.95}, {64, 0.84}, {91, 0.84},
    {95, 0.80}, {97, 0.94}, {99, 0.35}, {182, 0.65}, {186, 0.96},
};
// With adjust values given, LibreOffice 7.4 fills the whole inner ellipse of
// the curved arrows 102-105 (their defaults agree); the sun 183 with a thin
// ray ring (7000) differs along the rays.
const Known kKnownAdjusted[] = {
    {19, 0.19}, {102, 0.51}, {103, 0.52}, {104, 0.50}, {105, 0.43}, {182, 0.72}, {183, 0.95},
};

double TurnedLeast(int32_t type) {
  for (const Known& k : kKnownTurned)
    if (k.type == type) return k.least;
  return Least(type);
}

double AdjustedLeast(int32_t type) {
  for (const Known& k : kKnownAdjusted)
    if (k.type == type) return k.least;
  return Least(type);
}

// Text rectangles that LibreOffice 7.4 places elsewhere, in points on the
// 3 x 2.5 inch box (its own text frames: boxes that follow the adjust values
// where ours are fixed, or the whole width where ours stop at the middle).
const Known kTextKnown[] = {
    {7, 22.5},  {8, 30},   {9, 22.5},  {10, 27},   {11, 45.5}, {15, 108.5}, {16, 9.5},
    {21, 4.5},  {55, 108.5}, {59, 3},  {60, 3},    {64, 25},   {71, 6},     {72, 5},
    {76, 74},   {84, 5},   {85, 3},    {86, 3},    {89, 31.5}, {90, 72.5},  {92, 3},
    {97, 10},   {98, 9.5}, {133, 4},   {182, 104}, {184, 108.5}, {186, 3.5},
};

double TextTolerance(int32_t type) {
  for (const Known& k : kTextKnown)
    if (k.type == type) return k.least;
  return 2.5;  // the words' boxes are the font's, not the ink's
}

// With adjust values at 60 %: the same types, and some whose boxes follow
// the values differently in LibreOffice (the bent-up arrow's and the
// left-up arrow's values at 60 % no longer make a consistent figure).
const Known kAdjustedTextKnown[] = {
    {65, 9.5},   {76, 45},   {84, 3},    {89, 134.5}, {90, 222}, {97, 5.5},
    {98, 5.5},   {176, 3.5}, {182, 53.5}, {184, 151.5},
};

double AdjustedTextTolerance(int32_t type) {
  for (const Known& k : kAdjustedTextKnown)
    if (k.type == type) return k.least;
  return TextTolerance(type);
}

struct Canvas : DrawingCanvas {
  vkdrw::Brush* brush = nullptr;
  Canvas() : DrawingCanvas(kPage, kPage, true) {
    DrawObjs_MakeBrush(engine, 0xFF000000, 0, 0, &brush);
  }
  ~Canvas() { DrawObjs_DisposeIfSet(engine, brush); }
  // The turn about the box's centre, then the mirrors, as LibreOffice
  // places the shapes of an RTF document.
  std::vector<uint8_t> Draw(int32_t type, const int32_t* adjusts = nullptr, int flipH = 0,
                            int flipV = 0, double rotation = 0, double dx = 0, double dy = 0) {
    const int32_t none[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    vkdrw::Matrix m{};
    V_Matrix_Identity(&m);
    V_Matrix_Translate(&m, -(kX + kW / 2), -(kY + kH / 2));
    V_Matrix_Rotate(&m, rotation);
    V_Matrix_Scale(&m, flipH ? -1 : 1, flipV ? -1 : 1);
    V_Matrix_Translate(&m, kX + kW / 2 + dx, kY + kH / 2 + dy);
    engine->SetTransform(&m);
    EXPECT_EQ(PresetShape_Draw(engine, brush, nullptr, adjusts ? adjusts : none, 0, type, kX, kY,
                               kW, kH, nullptr, nullptr, nullptr, kDpi),
              1);
    // Raw pointers: the test code is unoptimised and this runs per pixel.
    std::vector<uint8_t> mask(size_t(kPage) * kPage);
    const uint8_t* from = bytes.data();
    uint8_t* to = mask.data();
    for (size_t i = 0, n = mask.size(); i < n; ++i) to[i] = from[i * 3] < 128;
    return mask;
  }
};

// A rendered page of the canvas's size.
bool ReadPageMask(const std::string& path, std::vector<uint8_t>* mask) {
  int w = 0, h = 0;
  return ReadPgmMask(path, mask, &w, &h) && w == kPage && h == kPage;
}

struct Case {
  int32_t type;
  int32_t adjusts[8];
  int flipH, flipV;
  int rotation;  // degrees
};

constexpr Case Plain(int32_t type) { return {type, {-1, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0}; }

// Every type again: one mirror and a turn of its own, kept to 0-45 and
// 135-225 degrees. Between 45 and 135 and between 225 and 315 the file
// stores the turned box; from 315 degrees on LibreOffice 7.4 turns RTF
// shapes by other angles than the file gives (358 degrees comes out near 27
// with the box's sides swapped).
Case TurnedCase(int32_t type, size_t i) {
  Case c = Plain(type);
  c.flipH = int(i % 2);
  c.flipV = int((i + 1) % 2);
  int rot = int((17 + 53 * i) % 360);
  if ((rot >= 45 && rot < 135) || (rot >= 225 && rot < 315)) rot = (rot + 90) % 360;
  if (rot >= 315) rot -= 180;
  c.rotation = rot;
  return c;
}

// The adjust values of a type at 60 % of its defaults; false when it has none.
bool AdjustedCase(int32_t type, Case* c) {
  *c = Plain(type);
  for (int32_t f = 0; f < kPresetFigureCount; ++f) {
    const PresetFigure& figure = kPresetFigures[f];
    if (figure.type != type || figure.defaultMask == 0) continue;
    for (int k = 0; k < 8; ++k)
      if (figure.defaultMask & (1u << k))
        c->adjusts[k] = int32_t(int64_t(figure.defaults[k]) * 3 / 5);
    return true;
  }
  return false;
}

// Chosen adjust values beyond the 60 % rule.
const Case kChosen[] = {
    {5, {4000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},      // triangle, apex moved left
    {5, {0, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},         // apex in the corner
    {7, {9000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},      // parallelogram
    {9, {2000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},      // hexagon
    {13, {12000, 3000, -1, -1, -1, -1, -1, -1}, 0, 0, 0},  // right arrow
    {22, {8000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},     // can
    {23, {3000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},     // donut
    {61, {-4000, 26000, -1, -1, -1, -1, -1, -1}, 0, 0, 0}, // rectangular callout
    {63, {20000, -3000, -1, -1, -1, -1, -1, -1}, 0, 0, 0}, // oval callout
    {96, {15000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},    // smiley
    {183, {7000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},    // sun
    {184, {6000, -1, -1, -1, -1, -1, -1, -1}, 0, 0, 0},    // moon
};

struct OdfName {
  int32_t type;
  const char* name;
};
// The names LibreOffice 7.4 gives the legacy shape types when it writes them
// to ODF (read off its own conversion of the RTF document above).
const OdfName kOdfNames[] = {
    {1, "rectangle"}, {4, "diamond"}, {5, "isosceles-triangle"}, {6, "right-triangle"},
    {7, "parallelogram"}, {8, "trapezoid"}, {9, "hexagon"}, {10, "octagon"}, {11, "cross"},
    {12, "star5"}, {13, "right-arrow"}, {15, "pentagon-right"}, {16, "cube"}, {19, "mso-spt19"},
    {21, "mso-spt21"}, {22, "can"}, {23, "ring"}, {32, "mso-spt32"}, {33, "mso-spt33"},
    {34, "mso-spt34"}, {35, "mso-spt35"}, {38, "mso-spt38"}, {41, "mso-spt41"}, {42, "mso-spt42"},
    {43, "mso-spt43"}, {44, "mso-spt44"}, {45, "mso-spt45"}, {46, "mso-spt46"},
    {47, "line-callout-1"}, {48, "line-callout-2"}, {49, "mso-spt49"}, {50, "mso-spt50"},
    {51, "mso-spt51"}, {52, "mso-spt52"}, {53, "mso-spt53"}, {54, "mso-spt54"}, {55, "chevron"},
    {56, "pentagon"}, {57, "forbidden"}, {58, "star8"}, {59, "mso-spt59"}, {60, "mso-spt60"},
    {61, "rectangular-callout"}, {62, "round-rectangular-callout"}, {63, "round-callout"},
    {64, "mso-spt64"}, {65, "paper"}, {66, "left-arrow"}, {67, "down-arrow"}, {68, "up-arrow"},
    {69, "left-right-arrow"}, {70, "up-down-arrow"}, {71, "mso-spt71"}, {72, "bang"},
    {73, "lightning"}, {74, "heart"}, {76, "quad-arrow"}, {77, "left-arrow-callout"},
    {78, "right-arrow-callout"}, {79, "up-arrow-callout"}, {80, "down-arrow-callout"},
    {81, "left-right-arrow-callout"}, {82, "up-down-arrow-callout"}, {83, "quad-arrow-callout"},
    {84, "quad-bevel"}, {85, "left-bracket"}, {86, "right-bracket"}, {87, "left-brace"},
    {88, "right-brace"}, {89, "mso-spt89"}, {90, "mso-spt90"}, {91, "mso-spt91"}, {92, "star24"},
    {93, "striped-right-arrow"}, {94, "notched-right-arrow"}, {95, "block-arc"}, {96, "smiley"},
    {97, "vertical-scroll"}, {98, "horizontal-scroll"}, {99, "circular-arrow"}, {101, "mso-spt101"},
    {102, "mso-spt102"}, {103, "mso-spt103"}, {104, "mso-spt104"}, {105, "mso-spt105"},
    {106, "cloud-callout"}, {107, "mso-spt107"}, {108, "mso-spt108"}, {109, "flowchart-process"},
    {110, "flowchart-decision"}, {111, "flowchart-data"}, {112, "flowchart-predefined-process"},
    {113, "flowchart-internal-storage"}, {114, "flowchart-document"},
    {115, "flowchart-multidocument"}, {116, "flowchart-terminator"}, {117, "flowchart-preparation"},
    {118, "flowchart-manual-input"}, {119, "flowchart-manual-operation"},
    {120, "flowchart-connector"}, {121, "flowchart-card"}, {122, "flowchart-punched-tape"},
    {123, "flowchart-summing-junction"}, {124, "flowchart-or"}, {125, "flowchart-collate"},
    {126, "flowchart-sort"}, {127, "flowchart-extract"}, {128, "flowchart-merge"},
    {130, "flowchart-stored-data"}, {131, "flowchart-sequential-access"},
    {132, "flowchart-magnetic-disk"}, {133, "flowchart-direct-access-storage"},
    {134, "flowchart-display"}, {135, "flowchart-delay"}, {176, "flowchart-alternate-process"},
    {177, "flowchart-off-page-connector"}, {178, "mso-spt178"}, {179, "mso-spt179"},
    {180, "mso-spt180"}, {181, "line-callout-3"}, {182, "mso-spt182"}, {183, "sun"}, {184, "moon"},
    {185, "bracket-pair"}, {186, "brace-pair"}, {187, "star4"}, {188, "mso-spt188"},
    {202, "mso-spt202"},
};

const char* OdfNameOf(int32_t type) {
  for (const OdfName& n : kOdfNames)
    if (n.type == type) return n.name;
  return nullptr;
}

void WriteRtfShape(std::ostream& rtf, const Case& c) {
  rtf << "{\\shp{\\*\\shpinst\\shpleft720\\shptop720\\shpright5040\\shpbottom4320\\shpfhdr0"
         "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0"
         "\\shpz0{\\sp{\\sn shapeType}{\\sv "
      << c.type << "}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 0}}"
                   "{\\sp{\\sn fLine}{\\sv 0}}";
  if (c.flipH) rtf << "{\\sp{\\sn fFlipH}{\\sv 1}}";
  if (c.flipV) rtf << "{\\sp{\\sn fFlipV}{\\sv 1}}";
  if (c.rotation) rtf << "{\\sp{\\sn rotation}{\\sv " << c.rotation * 65536 << "}}";
  rtf << "}}\\par\n";
}

// 0.5 in from the top left, 3 in wide, 2.5 in high, as kX..kH.
const char* const kOdfBox = "svg:x=\"0.5in\" svg:y=\"0.5in\" svg:width=\"3in\" svg:height=\"2.5in\"";

void WriteModifiers(std::ostream& odf, const Case& c) {
  int last = -1;
  for (int k = 0; k < 8; ++k)
    if (c.adjusts[k] != -1) last = k;
  if (last >= 0) {
    // Slots before the last given one keep their defaults.
    int32_t defaults[8] = {};
    for (int32_t f = 0; f < kPresetFigureCount; ++f)
      if (kPresetFigures[f].type == c.type)
        std::copy(kPresetFigures[f].defaults, kPresetFigures[f].defaults + 8, defaults);
    odf << " draw:modifiers=\"";
    for (int k = 0; k <= last; ++k) odf << (k ? " " : "") << (c.adjusts[k] != -1 ? c.adjusts[k] : defaults[k]);
    odf << "\"";
  }
}

void WriteOdfShape(std::ostream& odf, const Case& c) {
  odf << "<draw:page draw:name=\"p\" draw:master-page-name=\"M\"><draw:custom-shape "
         "draw:style-name=\"fill\" "
      << kOdfBox << "><draw:enhanced-geometry draw:type=\"" << OdfNameOf(c.type) << "\"";
  WriteModifiers(odf, c);
  odf << "/></draw:custom-shape></draw:page>\n";
}

// The type twice, unfilled: "L" set top left, "R" bottom right of its text
// rectangle, no insets, no growing.
void WriteOdfText(std::ostream& odf, const Case& c) {
  odf << "<draw:page draw:name=\"t\" draw:master-page-name=\"M\">";
  const char* const letters[2][3] = {{"tl", "left", "L"}, {"br", "right", "R"}};
  for (const auto& l : letters) {
    odf << "<draw:custom-shape draw:style-name=\"" << l[0] << "\" " << kOdfBox
        << "><text:p text:style-name=\"" << l[1] << "\">" << l[2]
        << "</text:p><draw:enhanced-geometry draw:type=\"" << OdfNameOf(c.type) << "\"";
    WriteModifiers(odf, c);
    odf << "/></draw:custom-shape>";
  }
  odf << "</draw:page>\n";
}

void WriteOdfHead(std::ostream& odf) {
  const char* const text =
      "draw:stroke=\"none\" draw:fill=\"none\" draw:auto-grow-height=\"false\" "
      "draw:auto-grow-width=\"false\" fo:padding-top=\"0in\" fo:padding-bottom=\"0in\" "
      "fo:padding-left=\"0in\" fo:padding-right=\"0in\" fo:wrap-option=\"no-wrap\"";
  odf << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.graphics\">\n"
         "<office:styles><style:default-style style:family=\"graphic\"/></office:styles>"
         "<office:automatic-styles><style:page-layout style:name=\"PM\">"
         "<style:page-layout-properties fo:margin-top=\"0in\" fo:margin-bottom=\"0in\" "
         "fo:margin-left=\"0in\" fo:margin-right=\"0in\" fo:page-width=\"4in\" "
         "fo:page-height=\"4in\"/></style:page-layout>"
         "<style:style style:name=\"fill\" style:family=\"graphic\"><style:graphic-properties "
         "draw:stroke=\"none\" draw:fill=\"solid\" draw:fill-color=\"#000000\"/></style:style>"
         "<style:style style:name=\"tl\" style:family=\"graphic\"><style:graphic-properties "
      << text
      << " draw:textarea-horizontal-align=\"left\" draw:textarea-vertical-align=\"top\"/>"
         "</style:style><style:style style:name=\"br\" style:family=\"graphic\">"
         "<style:graphic-properties "
      << text
      << " draw:textarea-horizontal-align=\"right\" draw:textarea-vertical-align=\"bottom\"/>"
         "</style:style>"
         "<style:style style:name=\"left\" style:family=\"paragraph\"><style:paragraph-properties "
         "fo:text-align=\"start\"/><style:text-properties fo:font-size=\"10pt\" "
         "fo:font-family=\"Liberation Sans\"/></style:style>"
         "<style:style style:name=\"right\" style:family=\"paragraph\"><style:paragraph-properties "
         "fo:text-align=\"end\"/><style:text-properties fo:font-size=\"10pt\" "
         "fo:font-family=\"Liberation Sans\"/></style:style></office:automatic-styles>"
         "<office:master-styles><style:master-page style:name=\"M\" style:page-layout-name=\"PM\"/>"
         "</office:master-styles><office:body><office:drawing>\n";
}

struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

std::vector<std::vector<Word>> ReadWords(const std::string& html) {
  std::vector<std::vector<Word>> pages;
  std::ifstream in(html);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("<page ") != std::string::npos) pages.emplace_back();
    const size_t at = line.find("<word ");
    if (at == std::string::npos || pages.empty()) continue;
    Word w{};
    char text[16] = {};
    if (std::sscanf(line.c_str() + at,
                    "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%15[^<]",
                    &w.xMin, &w.yMin, &w.xMax, &w.yMax, text) == 5) {
      w.text = text;
      pages.back().push_back(w);
    }
  }
  return pages;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// LibreOffice turns the documents into PDFs (one run for all: its start is
// much of the cost) and pdftoppm their pages into masks named
// <stem>-NNN.pgm, the stems given beside the files.
bool Render(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  std::string command = "cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" + dir +
                        "/profile --headless --convert-to pdf --outdir " + dir;
  for (const auto& f : files) command += " " + f.first;
  if (Shell(command + " >/dev/null 2>&1") != 0 || Shell("rm -rf " + dir + "/profile") != 0) return false;
  for (const auto& f : files) {
    const std::string pdf = dir + "/" + f.first.substr(0, f.first.rfind('.')) + ".pdf";
    if (Shell("pdftoppm -gray -r 96 " + pdf + " " + dir + "/" + f.second) != 0) return false;
  }
  return true;
}

struct Tally {
  double worst = 1, sum = 0;
  int compared = 0, empty = 0, below = 0;
};

bool Centroid(const std::vector<uint8_t>& mask, double* x, double* y) {
  double sx = 0, sy = 0, n = 0;
  const uint8_t* p = mask.data();
  for (int y = 0; y < kPage; ++y)
    for (int x = 0; x < kPage; ++x)
      if (*p++) {
        sx += double(x);
        sy += double(y);
        ++n;
      }
  if (n == 0) return false;
  *x = sx / n;
  *y = sy / n;
  return true;
}

// One page of LibreOffice's against our drawing of the case. A turned shape
// is placed by LibreOffice's own rule (its box moves by an amount that
// depends on the figure and the angle); its outline is what is compared, so
// ours is moved to put the two centroids together.
void ComparePage(const std::string& dir, const std::string& work, const std::string& stem, size_t page,
                 const Case& c, double least, bool keep, Tally* tally) {
  char name[96];
  std::snprintf(name, sizeof name, "/%s-%03zu.pgm", stem.c_str(), page);
  std::vector<uint8_t> theirs;
  ASSERT_TRUE(ReadPageMask(dir + name, &theirs)) << name;
  std::vector<uint8_t> ours;
  {
    Canvas canvas;
    ours = canvas.Draw(c.type, c.adjusts, c.flipH, c.flipV, c.rotation);
  }
  double ox, oy, tx, ty;
  if (c.rotation != 0 && Centroid(ours, &ox, &oy) && Centroid(theirs, &tx, &ty)) {
    Canvas canvas;
    ours = canvas.Draw(c.type, c.adjusts, c.flipH, c.flipV, c.rotation, tx - ox, ty - oy);
  }
  size_t both = 0, either = 0;
  const uint8_t* a = ours.data();
  const uint8_t* b = theirs.data();
  for (size_t k = 0, n = ours.size(); k < n; ++k) {
    both += a[k] && b[k];
    either += a[k] || b[k];
  }
  if (either == 0) {
    ++tally->empty;  // lines and connectors: nothing filled on either side
    return;
  }
  const double iou = double(both) / double(either);
  ++tally->compared;
  tally->sum += iou;
  tally->worst = std::min(tally->worst, iou);
  tally->below += iou < 0.97;
  if (iou < least || keep) {  // kept in this run's folder for a look beside LibreOffice's page
    std::snprintf(name, sizeof name, "/ours-%s-%03zu.pgm", stem.c_str(), page);
    std::ofstream out(work + name, std::ios::binary);
    out << "P5\n" << kPage << " " << kPage << "\n255\n";
    for (uint8_t v : ours) out.put(char(v ? 0 : 255));
  }
  if (keep)
    std::printf("%s %zu type %d flip %d%d rot %d adj %d iou %.4f\n", stem.c_str(), page, c.type,
                c.flipH, c.flipV, c.rotation, c.adjusts[0], iou);
  EXPECT_GE(iou, least) << stem << " page " << page << ": shape type " << c.type << " flipH "
                        << c.flipH << " flipV " << c.flipV << " rotation " << c.rotation
                        << " adjust " << c.adjusts[0] << " iou " << iou;
}

void Report(const char* what, const Tally& t) {
  std::printf("%s: compared %d shapes (%d outline-only), %d below 0.97, filled-mask IoU worst "
              "%.4f mean %.4f\n",
              what, t.compared, t.empty, t.below, t.worst, t.compared ? t.sum / t.compared : 0.0);
}

TEST(PresetLibreOfficeCompare, EveryShapeTypeCoversWhatLibreOfficeCovers) {
  if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  // The types with a figure.
  std::vector<int32_t> types;
  for (int32_t type = 1; type <= 202; ++type) {
    PresetShapeRecord r{};
    double t[4] = {};
    const double box[4] = {0, 0, 21600, 21600};
    PresetShape_BuildGeometry(&r, t, type, box);
    if (r.path != nullptr) {
      types.push_back(type);
      V_LocalFree(r.path, __LINE__, __FILE__);
      ASSERT_NE(OdfNameOf(type), nullptr) << type;
    }
  }
  ASSERT_EQ(types.size(), 128u);
  std::vector<Case> rtfCases;
  for (int32_t type : types) rtfCases.push_back(Plain(type));
  for (size_t i = 0; i < types.size(); ++i) rtfCases.push_back(TurnedCase(types[i], i));
  std::vector<Case> odfCases;
  for (int32_t type : types) {
    Case c;
    if (AdjustedCase(type, &c)) odfCases.push_back(c);
  }
  for (const Case& c : kChosen) odfCases.push_back(c);
  // Text rectangles: every type with its defaults, then those with adjust
  // values at 60 %.
  std::vector<Case> textCases;
  for (int32_t type : types) textCases.push_back(Plain(type));
  const size_t textDefaults = textCases.size();
  for (int32_t type : types) {
    Case c;
    if (AdjustedCase(type, &c)) textCases.push_back(c);
  }

  const char* keep = std::getenv("VK_KEEP_LO_PAGES");  // a folder: keep every page there
  char dirTemplate[] = "/tmp/vk_preset_lo_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string work = dirTemplate;
  std::ostringstream rtf, odf;
  {
    rtf << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
           "\\paperw5760\\paperh5760\\margl0\\margr0\\margt0\\margb0\n";
    for (size_t i = 0; i < rtfCases.size(); ++i) {
      if (i > 0) rtf << "\\page\n";
      WriteRtfShape(rtf, rtfCases[i]);
    }
    rtf << "}";
    WriteOdfHead(odf);
    for (const Case& c : odfCases) WriteOdfShape(odf, c);
    for (const Case& c : textCases) WriteOdfText(odf, c);
    odf << "</office:drawing></office:body></office:document>\n";
  }
  // LibreOffice's pages of these two documents depend on them and the tools
  // alone: made once for both trees (the conversion, pdftoppm and pdftotext)
  // and read from there; our pictures go to this run's folder.
  uint64_t key = vk_fixture_cache::HashBytes(rtf.str());
  key = vk_fixture_cache::HashBytes(odf.str(), key);
  key = vk_fixture_cache::HashBytes(vk_fixture_cache::FileStamps({"/usr/lib/libreoffice/program/libmergedlo.so",
                                                                  "/usr/bin/pdftoppm", "/usr/bin/pdftotext"}),
                                    key);
  const std::string dir = vk_fixture_cache::KeyedFolder("vk-preset-lo-pages", key);
  ASSERT_TRUE(vk_fixture_cache::MakeOnce(dir, "made", [&](const std::string& to) {
    std::ofstream(to + "/shapes.rtf", std::ios::binary) << rtf.str();
    std::ofstream(to + "/drawing.fodg", std::ios::binary) << odf.str();
    return Render(to, {{"shapes.rtf", "rtf"}, {"drawing.fodg", "odf"}}) &&
           Shell("pdftotext -bbox " + to + "/drawing.pdf " + to + "/words.html 2>/dev/null") == 0;
  })) << dir;

  Tally defaults, turned, adjusted;
  for (size_t i = 0; i < rtfCases.size(); ++i) {
    const bool plain = i < types.size();
    const Case& c = rtfCases[i];
    ComparePage(dir, work, "rtf", i + 1, c, plain ? Least(c.type) : TurnedLeast(c.type), keep != nullptr,
                plain ? &defaults : &turned);
  }
  for (size_t i = 0; i < odfCases.size(); ++i)
    ComparePage(dir, work, "odf", i + 1, odfCases[i], AdjustedLeast(odfCases[i].type), keep != nullptr,
                &adjusted);
  Report("defaults", defaults);
  Report("mirrored and turned", turned);
  Report("adjusted", adjusted);

  // Text rectangles: "L" starts at the top left, "R" ends at the bottom right.
  const std::vector<std::vector<Word>> pages = ReadWords(dir + "/words.html");
  ASSERT_EQ(pages.size(), odfCases.size() + textCases.size());
  constexpr double kPointsPerPixel = 72.0 / kDpi;
  double worstOffset = 0;
  int texts = 0, merged = 0;
  for (size_t i = 0; i < textCases.size(); ++i) {
    const Case& c = textCases[i];
    const std::vector<Word>& words = pages[odfCases.size() + i];
    const Word* l = nullptr;
    const Word* r = nullptr;
    for (const Word& w : words) {
      if (w.text == "L") l = &w;
      if (w.text == "R") r = &w;
    }
    // A text rectangle lower than a line sets both letters on one line
    // (pdftotext reads them as one word) or leaves one out.
    if (i >= textDefaults && (l == nullptr || r == nullptr)) {
      ++merged;
      continue;
    }
    ASSERT_TRUE(l != nullptr && r != nullptr) << "shape type " << c.type;
    Canvas canvas;
    double rect[4] = {};
    ASSERT_EQ(PresetShape_Draw(canvas.engine, nullptr, nullptr, c.adjusts, 0, c.type, kX, kY, kW,
                               kH, rect, nullptr, nullptr, kDpi),
              1);
    const double offsets[4] = {l->xMin - rect[0] * kPointsPerPixel,
                               l->yMin - rect[1] * kPointsPerPixel,
                               r->xMax - (rect[0] + rect[2]) * kPointsPerPixel,
                               r->yMax - (rect[1] + rect[3]) * kPointsPerPixel};
    double largest = 0;
    for (double d : offsets) largest = std::max(largest, std::fabs(d));
    worstOffset = std::max(worstOffset, largest);
    if (keep != nullptr)
      std::printf("text type %d adj %d off %.2f %.2f %.2f %.2f\n", c.type, c.adjusts[0],
                  offsets[0], offsets[1], offsets[2], offsets[3]);
    EXPECT_LE(largest, i < textDefaults ? TextTolerance(c.type) : AdjustedTextTolerance(c.type))
        << "shape type " << c.type << " adjust " << c.adjusts[0] << " text rectangle off by "
        << offsets[0] << " " << offsets[1] << " " << offsets[2] << " " << offsets[3];
    ++texts;
  }
  EXPECT_LE(merged, 3);
  std::printf("compared %d text rectangles (%d too low to find both letters), largest "
              "offset %.2f pt\n",
              texts, merged, worstOffset);
  if (keep != nullptr)
    Shell("rm -rf " + std::string(keep) + " && cp -R " + dir + " " + keep + " && cp " + work + "/* " + keep + "/");
  if (!HasFailure()) Shell("rm -rf " + work);
}

}  // namespace
