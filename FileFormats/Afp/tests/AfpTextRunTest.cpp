// Text on the page: code-page conversion, the fonts SCFL and the font maps
// choose, and runs drawn where the writer's model puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AfpTestSupport.h"
#include "AfpTextFixtures.h"
#include "RecordingEngine.h"
#include "vkbitmap.h"
#include "vkdrw.h"

namespace {

// A copy that can be changed, because ConvertCodePageText converts in place.
std::vector<uint8_t> RunBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(AfpTextRun, CodePagesConvertByTheirNumber) {
  // "Hello", a blank, an accented letter at 43 and the digit 1, so one string covers letters, a
  // space, an accent and a digit.
  const std::string ebcdic("\xC8\x85\x93\x93\x96\x40\x43\xF1", 8);
  struct Case {
    int32_t number;
    std::string expected;
  } cases[] = {
      {819, ebcdic},                            // ISO 8859-1: left as it is
      {37, std::string("Hello  1")},            // no converter: the default table, accents to spaces
      {1140, std::string("Hello  1")},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> text = RunBytes(ebcdic);
    ConvertCodePageText(text.data(), nullptr, static_cast<int32_t>(text.size()), c.number);
    EXPECT_EQ(std::string(text.begin(), text.end()), c.expected) << c.number;
  }
  // The national pages and their edge codes.
  const struct {
    int32_t number;
    uint8_t code, output;
  } edges[] = {{284, 0x7B, 0xD1}, {2062, 0x7B, 0xD1}, {284, 0x69, 0x23}, {277, 0x41, 0x20}, {284, 0x41, 0xA0},
               {500, 0x41, 0xA0}, {1141, 0x41, 0xA0}, {1025, 0x42, 0x90}, {1026, 0x5A, 0xD0}, {1141, 0x9F, 0x80},
               {1026, 0x9D, 0xB8}, {500, 0x27, 0xB7}, {500, 0x40, 0x20}, {1025, 0xFF, 0x20}, {500, 0x00, 0x00},
               {500, 0xC1, 0x41}, {1141, 0xC1, 0x41}, {1252, 0xFF, 0xFF}, {1004, 0xFF, 0xFF}, {1252, 0x81, 0x61},
               {1252, 0x7F, 0x22}, {1252, 0x8E, 0x00}, {1008, 0xD7, 0xD7}, {1029, 0xD7, 0x00}, {1046, 0x81, 0xD7},
               {1046, 0x88, 0x68}, {361, 0x5F, 0xAC}, {361, 0x9A, 0x97}, {361, 0x41, 0x20}, {395, 0xB0, 0x5B},
               {2065, 0x11, 0x7C}, {361, 0x11, 0x20}, {382, 0xCC, 0x7C}, {1002, 0x41, 0xA0}, {1068, 0xE1, 0x00},
               {1003, 0x9F, 0x2A}, {1028, 0x41, 0x00}, {1028, 0xB8, 0xBD}, {1069, 0xB4, 0x8A}, {395, 0x40, 0x20},
               {1069, 0xFF, 0x20}, {259, 0x81, 0x61}, {259, 0xC1, 0xD1}, {259, 0xF0, 0x00}, {259, 0xFA, 0x30},
               {1091, 0xFA, 0x00}, {2080, 0x6C, 0xE1}, {2080, 0x6D, 0xE1}, {1087, 0xDC, 0x20}, {1087, 0xDD, 0xF1},
               {1038, 0xF0, 0x30}, {1038, 0x81, 0x61}, {1038, 0xB9, 0xB9}, {899, 0x40, 0xB0}, {899, 0x20, 0x20},
               {1092, 0x40, 0xB0}, {1092, 0xDA, 0x30}, {2066, 0x4D, 0xE0}, {363, 0x4D, 0x44}, {1039, 0xF2, 0x97},
               {310, 0xF1, 0xB9}, {65278, 0x42, 0xAE}, {65279, 0xE0, 0x00}, {829, 0x42, 0xC0}};
  for (const auto& e : edges) {
    // One code at a time, so a row stands on its own. Many rows set pages against each other on
    // the same code: 0x41 becomes a plain space (20) on 277 but a no-break space (A0) on 284 and
    // 500.
    uint8_t byte = e.code;
    ConvertCodePageText(&byte, nullptr, 1, e.number);
    EXPECT_EQ(byte, e.output) << e.number << " " << int(e.code);
  }
  // The wide page writes code points only, and nothing past the length.
  std::vector<uint8_t> text = RunBytes(std::string("\xAB\xC1\xB5\x4F", 4));
  // Six slots for four codes: the -1 after the last code shows a write past the given length.
  int32_t wide[6] = {-1, -1, -1, -1, -1, -1};
  ConvertCodePageText(text.data(), wide, 4, 2063);
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("\xAB\xC1\xB5\x4F", 4));
  EXPECT_EQ(wide[0], 0x2514);
  EXPECT_EQ(wide[1], 0x41);
  EXPECT_EQ(wide[2], 0x2075);
  EXPECT_EQ(wide[3], 0x7C);
  EXPECT_EQ(wide[4], -1);
  // The wide symbol pages.
  const struct {
    int32_t number;
    uint8_t code;
    int32_t point;
  } symbols[] = {{2091, 0x00, 0x20}, {2091, 0xC1, 0x223C}, {2091, 0x4A, 0x3B1}, {2092, 0xC1, 0x2260},
                 {2092, 0x40, 0x20}, {2093, 0x4B, 0x3B2}, {2093, 0xF4, 0xF881}};
  for (const auto& e : symbols) {
    uint8_t byte = e.code;
    // One slot more than the single code, again to catch a write past the end.
    int32_t point[2] = {-1, -1};
    ConvertCodePageText(&byte, point, 1, e.number);
    EXPECT_EQ(point[0], e.point) << e.number << " " << int(e.code);
    EXPECT_EQ(point[1], -1);
    EXPECT_EQ(byte, e.code);
  }
  // Zero and negative lengths must leave both buffers alone. With a real length page 37 would turn
  // the C1 in text[1] into 41, which the check after the loop would notice.
  for (int32_t length : {0, -3}) {
    ConvertCodePageText(text.data(), wide, length, 2063);
    ConvertCodePageText(text.data(), nullptr, length, 37);
  }
  EXPECT_EQ(wide[4], -1);
  EXPECT_EQ(text[1], 0xC1);
  // EBCDIC for a code page name: letters and digits only, converted in place.
  uint8_t name[] = {0xE3, 0xF1, 0xC4, 0xF0, 0xC2, 0xC1, 0xE2, 0xC5};
  EbcdicToAscii(name, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 8), "T1D0BASE");
}

// A document with its text state set up but with no stream or engine, for calling the font and
// text functions directly. The font lists those functions build are freed with it.
struct RunFontDoc {
  AfpDocument d;
  RunFontDoc() {
    AfpDocument_Init(&d);
    ResetTextState(&d);
  }
  ~RunFontDoc() { AfpFreeLists(&d); }
  // The height MakeTextFont gives for a size in points. Tests compare with this instead of a
  // number, so they don't depend on the unit that fontDesc.height uses.
  double Points(double points) {
    DrawFontDesc f;
    MakeTextFont(&d, "x", points, 0, 0, 0, 0, 0, 0, &f);
    return f.height;
  }
};

TEST(AfpTextRun, FgidsAndCharacterSetNamesChooseFaceStyleAndSize) {
  // points is the size asked for and size the one expected. They differ where the FGID decides:
  // 697 gives 8 although 20 is asked, and the unlisted 9999 gives Times New Roman at 80. Bit
  // 0x10000 on an FGID asks for underlining. The family values are the Windows ones: 16 roman, 32
  // swiss, 48 modern, 64 script, 80 decorative.
  struct Case {
    int32_t fgid, points;
    const char* face;
    int weight, italic, family, size, underline;
  } cases[] = {
      {2304, 12, "Arial", 500, 0, 32, 12, 0},         {33227, 9, "Arial", 700, 1, 32, 9, 0},
      {2311, 10, "Times New Roman", 700, 1, 16, 10, 0}, {416, 11, "Courier New", 500, 0, 48, 11, 0},
      {697, 20, "Times New Roman", 500, 0, 16, 8, 0},  {9999, 12, "Times New Roman", 500, 0, 16, 80, 0},
      {0x10000 | 2308, 12, "Times New Roman", 500, 0, 16, 12, 1}, {40, 10, "Courier New", 500, 0, 48, 10, 0},
      {3, 10, "OCRB", 500, 0, 48, 10, 0},             {38, 10, "Orator", 700, 0, 48, 10, 0},
      {303, 10, "Courier New", 300, 0, 48, 10, 0},    {65282, 9, "Courier New", 700, 0, 16, 9, 0},
      {65288, 12, "Wingdings", 500, 0, 16, 12, 0},    {155, 12, "Boldface", 700, 1, 16, 12, 0},
      {37431, 12, "SonoranDisplay", 500, 0, 80, 12, 0}, {84, 12, "Script", 500, 0, 64, 12, 0},
  };
  for (const Case& c : cases) {
    // A fresh document for each case, so no font or flag is carried over from the one before.
    RunFontDoc t;
    ASSERT_EQ(SelectFontByFgid(&t.d, c.fgid, c.points, 0), 1);
    EXPECT_STREQ(t.d.fontDesc.faceName, c.face) << c.fgid;
    EXPECT_EQ(t.d.fontDesc.weight, c.weight) << c.fgid;
    EXPECT_EQ(t.d.fontDesc.italic, c.italic) << c.fgid;
    EXPECT_EQ(t.d.fontDesc.pitchAndFamily, c.family) << c.fgid;
    EXPECT_EQ(t.d.fontDesc.underline, c.underline) << c.fgid;
    EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(c.size)) << c.fgid;
    EXPECT_EQ(t.d.fontReady, 1);
  }
  // The name carries face, style and size: C0H200A0 is Arial at 11. Format 2 can take the size
  // from entryPoints instead, so the same name with 14 gives 14, yet C0D0GT18 stays at 6 although
  // 9 is passed. Names that match no table, such as C0H2999Q, give Times New Roman at 8.
  struct Name {
    const char* name;
    uint16_t entryPoints;
    int32_t format;
    const char* face;
    int weight, italic, size;
  } names[] = {
      {"C0H20080", 0, 1, "Arial", 500, 0, 8},           {"C0H40080", 0, 1, "Arial", 700, 0, 7},
      {"C0N300A0", 0, 1, "Times New Roman", 500, 1, 11}, {"C0N500Z0", 0, 1, "Times New Roman", 700, 1, 36},
      {"C0H200A0", 14, 2, "Arial", 500, 0, 14},          {"C0H200A0", 14, 1, "Arial", 500, 0, 11},
      {"C0H2999Q", 0, 1, "Times New Roman", 500, 0, 8},  {"C0?20080", 0, 1, "Times New Roman", 500, 0, 8},
      {"C0H20050", 0, 1, "Times New Roman", 500, 0, 8},  {"C0S0CR10", 0, 1, "Courier New", 500, 0, 12},
      {"C0D0GT18", 9, 2, "Courier New", 500, 0, 6},      {"C0A175Z0", 0, 1, "Arial", 700, 1, 36},
      {"C04400J0", 0, 1, "Courier New", 700, 0, 20},     {"C000014B", 0, 1, "Courier New", 700, 0, 14},
      {"C0N00001", 0, 1, "Arial", 700, 0, 12},           {"C0CZH200", 0, 1, "Arial", 500, 0, 0},
      {"C0BPOSB0", 0, 1, "PostNet", 500, 0, 12},         {"C0P075B0", 0, 1, "PiSansSerif", 700, 0, 12},
  };
  for (const Name& n : names) {
    RunFontDoc t;
    ASSERT_EQ(SelectFontByCharacterSetName(&t.d, n.name, n.entryPoints, n.format), 1);
    EXPECT_STREQ(t.d.fontDesc.faceName, n.face) << n.name;
    EXPECT_EQ(t.d.fontDesc.weight, n.weight) << n.name;
    EXPECT_EQ(t.d.fontDesc.italic, n.italic) << n.name;
    EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(n.size)) << n.name << " " << n.format;
  }
}

TEST(AfpTextRun, ScflFfSelectsCourierNewAtTenPoints) {
  RunFontDoc t;
  // The field length counts 8 bytes of introducer and the 5 data bytes. PrepareTextBuffers works
  // from it, so it is set first, and textData can be filled only after that call.
  t.d.header.length = 8 + 5;
  ASSERT_EQ(PrepareTextBuffers(&t.d), 1);
  // After 2B D3 comes a single SCFL, 03 F0 with the font id FF. No font list is loaded, so the
  // font cannot come from a map.
  std::memcpy(t.d.textData, "\x2B\xD3\x03\xF0\xFF", 5);
  ASSERT_EQ(AfpWalkTextData(&t.d), 1);
  EXPECT_STREQ(t.d.fontDesc.faceName, "Courier New");
  EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(10));
  EXPECT_EQ(t.d.fontReady, 1);
}

// One line of the model: font id, start of the baseline in pixels at 96 dpi, and the words.
struct TextModelRun {
  int font, x, y;
  std::string words;
};

std::vector<TextModelRun> ReadRuns() {
  std::vector<TextModelRun> runs;
  std::ifstream in(AfpTest_FixtureDir() + "/text_runs.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TextModelRun r;
    fields >> r.font >> r.x >> r.y;
    // The words may contain blanks, so the rest of the line is taken whole once the blanks after y
    // are skipped.
    std::getline(fields >> std::ws, r.words);
    runs.push_back(r);
  }
  return runs;
}

// Positions off the page count as paper, because the search windows around a run may reach over
// the edge.
bool RunInked(const AfpLoadCall& call, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= call.bitmap.Width || y >= call.bitmap.Height) return false;
  const uint8_t* p = call.Pixel(x, y);
  return p[0] + p[1] + p[2] < 500;
}

TEST(AfpTextRun, RunsInkTheModelsPositionsAtEachResolution) {
  const std::vector<TextModelRun> runs = ReadRuns();
  ASSERT_EQ(runs.size(), 4u);
  for (int32_t dpi : {96, 150, 300}) {
    // The model is in 96-dpi pixels; at 300 dpi its positions grow by 3.125.
    const double s = dpi / 96.0;
    AfpLoadCall call(AfpTest_Fixture("text_runs"), 1, static_cast<int32_t>(8.5 * dpi), 11 * dpi, dpi);
    ASSERT_EQ(call.Run(), 1) << dpi;
    ASSERT_FALSE(call.pixels.empty());
    for (const TextModelRun& r : runs) {
      const int32_t x = static_cast<int32_t>(r.x * s), y = static_cast<int32_t>(r.y * s);
      const int32_t slack = dpi >= 300 ? 4 : 2;
      // Ink lies above the baseline from the run's start on, none before it.
      int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
      for (int32_t j = y - static_cast<int32_t>(20 * s); j <= y + static_cast<int32_t>(6 * s); ++j)
        for (int32_t i = x - static_cast<int32_t>(30 * s); i <= x + static_cast<int32_t>(160 * s); ++i)
          if (RunInked(call, i, j)) {
            left = std::min(left, i), right = std::max(right, i);
            top = std::min(top, j), bottom = std::max(bottom, j);
          }
      ASSERT_GE(right, 0) << r.words << " at " << dpi;
      // The first letter has some blank of its own on the left, which grows with the resolution:
      // the tolerance is 3.5 pixels at 96 dpi and about 8.7 at 300.
      EXPECT_NEAR(left, x, slack + 1.5 * s) << r.words << " at " << dpi;
      EXPECT_LE(bottom, y + slack) << r.words << " at " << dpi;
      EXPECT_GE(top, y - static_cast<int32_t>(16 * s)) << r.words << " at " << dpi;
      // At least 4 pixels a character at 96 dpi, so a run of ten must span more than 40. This
      // catches glyphs drawn on top of one another or a run cut short.
      EXPECT_GT(right - left, static_cast<int32_t>(r.words.size() * 4 * s)) << r.words << " at " << dpi;
    }
  }
}

TEST(AfpTextRun, WordsReachTheEngineAtTheirOrigins) {
  const std::vector<TextModelRun> runs = ReadRuns();
  ASSERT_EQ(runs.size(), 4u);
  BITMAPHANDLE page{};
  ASSERT_EQ(V_CreateBitmap(&page, sizeof page, 1, 816, 1056, 24, 0, nullptr, 1, nullptr, 0), 1);
  // The recorder passes its calls on to this real engine, which draws on the page bitmap.
  vkdrw::Engine* inner = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &inner, &page), 1);
  {
    RecordingEngine recorder(inner);
    AfpLoadCall call(AfpTest_Fixture("text_runs"), 1, 816, 1056, 96);
    call.record.Engine = &recorder;
    ASSERT_EQ(call.Run(), 1);
    // Each text call with the face of the last font made before it.
    std::vector<std::string> texts, faces;
    std::string face;
    for (const std::string& c : recorder.calls) {
      // The face stands between the quotes: "font '" is six characters long, so it starts at 6 and
      // ends before the next quote.
      if (c.compare(0, 6, "font '") == 0) face = c.substr(6, c.find('\'', 6) - 6);
      if (c.compare(0, 6, "text '") == 0) {
        texts.push_back(c);
        faces.push_back(face);
      }
    }
    ASSERT_EQ(texts.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::string prefix = "text '" + runs[i].words + "' ";
      ASSERT_EQ(texts[i].compare(0, prefix.size(), prefix), 0) << texts[i];
      double x = 0, y = 0;
      // Skips the field that follows the words and stops at the blank before the x,y pair.
      const char* at = std::strstr(texts[i].c_str() + prefix.size(), " ") ;
      ASSERT_NE(at, nullptr);
      ASSERT_EQ(std::sscanf(at, " %lf,%lf", &x, &y), 2) << texts[i];
      EXPECT_NEAR(x, runs[i].x, 1.0) << texts[i];
      // Font id FF stands for the default Courier New; the model's other runs use Arial.
      EXPECT_EQ(faces[i], runs[i].font == 0xFF ? "Courier New" : "Arial") << texts[i];
      EXPECT_LT(y, runs[i].y) << "placed by its top, above the baseline: " << texts[i];
      EXPECT_GT(y, runs[i].y - 16) << texts[i];
    }
  }
  V_Drw_Destroy(inner);
  V_FreeBitmap(&page);
}

// Draws the same run in three directions on a square page, then looks at the box of inked pixels
// and at the engine's transform, which must be back to no rotation for whatever is drawn next.
TEST(AfpTextRun, RotatedRunsStandUprightAndTheTransformIsRestored) {
  for (uint16_t orientation : {0, 900, 2700}) {
    BITMAPHANDLE page{};
    ASSERT_EQ(V_CreateBitmap(&page, sizeof page, 1, 400, 400, 24, 0, nullptr, 1, nullptr, 0), 1);
    // The ink search below needs a white page to start from.
    V_FillBitmap(&page, 0xFFFFFF);
    vkdrw::Engine* engine = nullptr;
    ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &page), 1);
    RunFontDoc t;
    t.d.engine = engine;
    t.d.resolution = 96;
    t.d.pageGeometry.width = t.d.pageGeometry.height = 400;
    t.d.textOrientation = orientation;
    t.d.inlinePosition = 150;
    t.d.baselinePosition = 200;
    SelectFontByFgid(&t.d, 416, 12, 0);
    const std::vector<uint8_t> run = RunBytes("\xC8\xC5\xD3\xD3\xD6\xC8\xC5\xD3\xD3\xD6");  // HELLOHELLO
    EXPECT_EQ(DrawTextRun(&t.d, static_cast<int32_t>(run.size()), run.data(), 11), 1);
    // Ten characters of 12-point Courier New take more than 60 pixels at 96 dpi.
    EXPECT_GT(t.d.inlinePosition, 150 + 60) << "the position advances along the line in every orientation";
    VK_MATRIX m{};
    engine->GetTransform(&m);
    EXPECT_NEAR(m.m12, 0.0, 1e-9) << orientation;
    EXPECT_NEAR(m.m11, 1.0, 1e-9) << orientation;
    int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    for (int32_t y = 0; y < 400; ++y)
      for (int32_t x = 0; x < 400; ++x) {
        // Rows are found by BytesPerLine, not Width * 3, since a bitmap row may be padded.
        const uint8_t* p = page.Data + static_cast<size_t>(y) * page.BytesPerLine + x * 3;
        if (p[0] + p[1] + p[2] < 500) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    ASSERT_GE(right, 0) << orientation;
    if (orientation == 0) {
      EXPECT_GT(right - left, bottom - top);
      EXPECT_NEAR(left, 150, 3);
    } else {
      EXPECT_GT(bottom - top, right - left) << orientation;
      // 900 puts the start at (y, H - x), 2700 at (W - y, x).
      const int32_t x0 = 200, y0 = orientation == 900 ? 250 : 150;
      // At 900 the run climbs from its start, so the start is the bottom of the ink; at 2700 it
      // descends, so it is the top.
      EXPECT_NEAR(orientation == 900 ? bottom : top, y0, 3) << orientation;
      // The baseline is the column x0, the glyphs' tops on its far side from the page's turn.
      if (orientation == 900) EXPECT_NEAR(right, x0, 3);
      else EXPECT_NEAR(left, x0, 3);
      EXPECT_LT(right - left, 16) << orientation;
    }
    V_Drw_Destroy(engine);
    V_FreeBitmap(&page);
  }
}

// One run drawn into a recording engine over a small page.
struct RecordedRun {
  // The engine draws on page and the recorder calls the engine, so they are built in that order
  // and released in reverse. The member t is destroyed after the destructor's body, when the
  // recorder is gone, so its clean-up must not use t.d.engine.
  BITMAPHANDLE page{};
  vkdrw::Engine* inner = nullptr;
  RecordingEngine* recorder = nullptr;
  RunFontDoc t;
  RecordedRun() {
    V_CreateBitmap(&page, sizeof page, 1, 400, 400, 24, 0, nullptr, 1, nullptr, 0);
    V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &inner, &page);
    recorder = new RecordingEngine(inner);
    t.d.engine = recorder;
    t.d.resolution = 96;
    t.d.pageGeometry.width = t.d.pageGeometry.height = 400;
    // Leaves room for the letters above the baseline; at 0 they would lie off the page.
    t.d.baselinePosition = 100;
  }
  ~RecordedRun() {
    delete recorder;
    V_Drw_Destroy(inner);
    V_FreeBitmap(&page);
  }
  std::vector<std::string> Texts() const { return recorder->With("text '"); }
  std::vector<std::string> Fonts() const { return recorder->With("font '"); }
};

TEST(AfpTextRun, RunsReachTheEngineAsUtf8OfTheirCodePage) {
  {
    // Double-byte text is UTF-16BE: an accented letter stays one character.
    RecordedRun r;
    r.t.d.doubleByteText = 1;
    // 0048, 00E9 and 0416 become the UTF-8 bytes 48, C3 A9 and D0 96: six bytes in, three
    // characters out.
    const std::vector<uint8_t> run = RunBytes(std::string("\x00H\x00\xE9\x04\x16", 6));
    ASSERT_EQ(DrawTextRun(&r.t.d, 6, run.data(), 7), 1);
    ASSERT_EQ(r.Texts().size(), 1u);
    EXPECT_EQ(r.Texts()[0].compare(0, 13, "text 'H\xC3\xA9\xD0\x96' "), 0) << r.Texts()[0];
  }
  {
    // Before any SCFL: Times New Roman at 7 points; 1025 is read as Windows-1251.
    RecordedRun r;
    // The page number is held in two bytes, high byte first: 1025 is 04 01.
    r.t.d.codePage[0] = 'A';
    r.t.d.codePage[1] = 1025 >> 8;
    r.t.d.codePage[2] = 1025 & 0xFF;
    const std::vector<uint8_t> run = RunBytes("\x42\xC1");
    ASSERT_EQ(DrawTextRun(&r.t.d, 2, run.data(), 3), 1);
    EXPECT_STREQ(r.t.d.fontDesc.faceName, "Times New Roman");
    EXPECT_DOUBLE_EQ(r.t.d.fontDesc.height, r.t.Points(7));
    ASSERT_EQ(r.Texts().size(), 1u);
    // On page 1025 the code 42 becomes 90, which Windows-1251 reads as U+0452, in UTF-8 D1 92. The
    // literal is split before A because A is a hex digit and would otherwise be taken into the
    // \x92 escape.
    EXPECT_EQ(r.Texts()[0].compare(0, 11, "text '\xD1\x92" "A' "), 0) << r.Texts()[0];
  }
  {
    // An adjustment of 0.0005 pixels is none: one call for the run.
    RecordedRun r;
    // A real adjustment splits the run into a call for each character, as the spaced run below
    // shows; one this small must not.
    r.t.d.charAdjustment = 0.0005;
    SelectFontByFgid(&r.t.d, 416, 12, 0);
    const std::vector<uint8_t> run = RunBytes("\xC1\xC2\xC3");
    ASSERT_EQ(DrawTextRun(&r.t.d, 3, run.data(), 4), 1);
    ASSERT_EQ(r.Texts().size(), 1u);
    const int32_t plain = r.t.d.inlinePosition;
    EXPECT_GT(plain, 10);
    // At 300 dpi the run advances by its width times 300 / 96.
    RecordedRun big;
    big.t.d.resolution = 300;
    SelectFontByFgid(&big.t.d, 416, 12, 0);
    ASSERT_EQ(DrawTextRun(&big.t.d, 3, run.data(), 4), 1);
    // plain is truncated at 96 dpi: up to one 96-dpi pixel of width is lost there.
    EXPECT_NEAR(big.t.d.inlinePosition, (plain + 0.5) * 300.0 / 96.0, 300.0 / 96.0 / 2 + 1);
    // Spaced at 300 dpi: one call a character.
    RecordedRun spaced;
    spaced.t.d.resolution = 300;
    spaced.t.d.charAdjustment = 3;
    SelectFontByFgid(&spaced.t.d, 416, 12, 0);
    ASSERT_EQ(DrawTextRun(&spaced.t.d, 3, run.data(), 4), 1);
    EXPECT_EQ(spaced.Texts().size(), 3u);
  }
}

TEST(AfpTextRun, SuppressedAndEmptyRunsDrawNothingAndHostileRunsStayInside) {
  RunFontDoc t;
  t.d.resolution = 96;
  // No engine: nothing is drawn, the position stays.
  const uint8_t run[] = {0xC1, 0xC2};
  // These calls return 1 as a drawn run does, so a run with nothing to draw does not end the page.
  EXPECT_EQ(DrawTextRun(&t.d, 2, run, 3), 1);
  EXPECT_EQ(t.d.inlinePosition, 0);
  EXPECT_EQ(DrawTextRun(&t.d, 0, run, 3), 1);
  EXPECT_EQ(DrawTextRun(&t.d, 2, nullptr, 3), 1);
  // DrawBufferedRun is called directly, so a negative length must be handled there as well.
  EXPECT_EQ(DrawBufferedRun(&t.d, -1, run, 3), 1);
  // Double-byte text: a first code of zero draws nothing; other codes are UTF-16BE.
  t.d.doubleByteText = 1;
  const uint8_t wide[] = {0x00, 0x00, 0x00, 0xE9};
  EXPECT_EQ(DrawTextRun(&t.d, 4, wide, 5), 1);
  const uint8_t odd[] = {0xD8, 0x00, 0x00};  // a lone high surrogate and half a code
  EXPECT_EQ(DrawTextRun(&t.d, 3, odd, 3), 1);
}

// Every row of the FGID table as the writer transcribed it: face, weight,
// italic flag, family, and the size (697 always 8 points).
TEST(AfpTextRun, EveryFgidRowGivesItsFaceStyleFamilyAndSize) {
  std::ifstream in(AfpTest_TextFixtureDir() + "/fgid_table.txt");
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    // Face names contain blanks, so only the first blank splits off the FGID; the remaining fields
    // are separated by bars.
    const size_t space = line.find(' ');
    const int32_t fgid = std::stoi(line.substr(0, space));
    std::istringstream fields(line.substr(space + 1));
    std::string face, weight, italic, family, points;
    std::getline(fields, face, '|');
    std::getline(fields, weight, '|');
    std::getline(fields, italic, '|');
    std::getline(fields, family, '|');
    std::getline(fields, points, '|');
    RunFontDoc t;
    // Always asks for 14 points. A negative size in the table means that the asked size is used; a
    // row with its own size must override the 14.
    ASSERT_EQ(SelectFontByFgid(&t.d, fgid, 14, 0), 1);
    EXPECT_STREQ(t.d.fontDesc.faceName, face.c_str()) << fgid;
    EXPECT_EQ(t.d.fontDesc.weight, std::stoi(weight)) << fgid;
    EXPECT_EQ(t.d.fontDesc.italic, std::stoi(italic)) << fgid;
    EXPECT_EQ(t.d.fontDesc.pitchAndFamily, std::stoi(family)) << fgid;
    EXPECT_EQ(t.d.fontDesc.underline, 0) << fgid;
    EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(std::stoi(points) < 0 ? 14 : std::stoi(points))) << fgid;
    ++rows;
  }
  // Without the count, a missing or cut-off table would pass with few rows or none.
  EXPECT_EQ(rows, 136);
  for (int32_t unlisted : {1, 9999, 65292}) {
    RunFontDoc t;
    SelectFontByFgid(&t.d, unlisted, 14, 0);
    EXPECT_STREQ(t.d.fontDesc.faceName, "Times New Roman") << unlisted;
    EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(80)) << unlisted;
  }
}

// SCFL over the font lists: a GRID FGID whose face name carries its style
// gives the family with the weight and italic flag, and Map Data Resource
// sizes are points, the last entry of an id winning.
TEST(AfpTextRun, ScflGivesStyledGridFacesAndDataResourceSizesInPoints) {
  // The 18-byte group of a Map Coded Font field for any font id: 5 + 1 + 8 bytes, then FGID and
  // width, both high byte first.
  auto grid = [](uint8_t id, uint16_t fgid, uint16_t width) {
    std::string g("\x00\x12\x04\x24\x05", 5);
    g += static_cast<char>(id);
    g += std::string("\x0C\x02\x84\x00\x00\x00\x00\x00", 8);
    g += static_cast<char>(fgid >> 8);
    g += static_cast<char>(fgid & 0xFF);
    g += static_cast<char>(width >> 8);
    g += static_cast<char>(width & 0xFF);
    return g;
  };
  // Runs a text field holding only an SCFL for the given id. An ASSERT in here leaves just the
  // lambda, so the caller's checks still run after a failure.
  auto scfl = [](RunFontDoc& t, uint8_t id) {
    t.d.header.length = 8 + 5;
    ASSERT_EQ(PrepareTextBuffers(&t.d), 1);
    const char data[5] = {'\x2B', '\xD3', '\x03', '\xF0', static_cast<char>(id)};
    std::memcpy(t.d.textData, data, 5);
    ASSERT_EQ(AfpWalkTextData(&t.d), 1);
  };
  const struct {
    // The width sets the size. For Arial and Times New Roman the points are three times the width
    // in twentieths of a point: 80 / 20 * 3 = 12, 53 gives 7.95, so 8, and 240 gives 36. Courier
    // New characters are 0.6 of the size wide: 120 / 20 / 0.6 = 10. Regular faces have weight 0 on
    // this path, where SelectFontByFgid gives 500.
    uint16_t fgid, width;
    const char* face;
    int weight, italic, points;
  } styled[] = {{2304, 80, "Arial", 0, 0, 12},          {2305, 80, "Arial", 700, 0, 12},
                {2306, 53, "Arial", 0, 1, 8},           {2311, 240, "Times New Roman", 700, 1, 36},
                {428, 120, "Courier New", 700, 1, 10}};
  for (const auto& c : styled) {
    RunFontDoc t;
    const std::string g = grid(3, c.fgid, c.width);
    ASSERT_EQ(ReadCodedFontGroups(&t.d, reinterpret_cast<const uint8_t*>(g.data()), static_cast<int32_t>(g.size())), 1);
    scfl(t, 3);
    EXPECT_STREQ(t.d.fontDesc.faceName, c.face) << c.fgid;
    EXPECT_EQ(t.d.fontDesc.weight, c.weight) << c.fgid;
    EXPECT_EQ(t.d.fontDesc.italic, c.italic) << c.fgid;
    EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(c.points)) << c.fgid;
  }
  const struct {
    // 200 then 320 gives 320 / 20 = 16, and the reverse gives 10, so the later entry counts. FFFF
    // would be 3276.75 points and is held to 720; zero stays zero.
    uint16_t first, last;  // twentieths of a point in the two entries of id 5
    double points;
  } sizes[] = {{200, 320, 16}, {320, 200, 10}, {0xFFFF, 0xFFFF, 720}, {0, 0, 0}};
  for (const auto& c : sizes) {
    RunFontDoc t;
    std::string data;
    for (uint16_t twentieths : {c.first, c.last}) {
      std::string g = std::string("\x05\x02\xBE\x00\x05", 5) + std::string("\x08\x8B\x00\x20", 4);
      g += static_cast<char>(twentieths >> 8);
      g += static_cast<char>(twentieths & 0xFF);
      g += std::string("\x00\x00", 2);
      // The group length counts its own two bytes: 13 bytes of content give 00 0F.
      data += std::string(1, '\0') + static_cast<char>(g.size() + 2) + g;
    }
    ASSERT_EQ(ReadDataResourceGroups(&t.d, reinterpret_cast<const uint8_t*>(data.data()),
                                     static_cast<int32_t>(data.size())), 1);
    scfl(t, 5);
    EXPECT_DOUBLE_EQ(t.d.fontDesc.height, t.Points(c.points)) << c.first << " then " << c.last;
  }
}

// Every code 00-FF of each converter against the table the writer builds
// from the published code pages and the converters' rows; the pages without
// a converter take the default table, 819 leaves the text as it is.
TEST(AfpTextRun, EveryCodeOfEveryConverterMatchesTheWritersTable) {
  std::ifstream in(AfpTest_TextFixtureDir() + "/code_page_tables.txt");
  int pages = 0;
  std::vector<uint32_t> fallback;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int32_t number = 0;
    std::string kind;
    words >> number >> kind;
    std::vector<uint32_t> table;
    // The values are hexadecimal, one for each code in order, so the index in the table is the
    // input code.
    for (std::string v; words >> v;) table.push_back(static_cast<uint32_t>(std::stoul(v, nullptr, 16)));
    ASSERT_EQ(table.size(), 256u) << number;
    std::vector<uint8_t> all(256);
    // One slot more than there are codes; the -1 in it must survive the conversion.
    std::vector<int32_t> wide(257, -1);
    for (int c = 0; c < 256; ++c) all[c] = static_cast<uint8_t>(c);
    // Pages of kind W write code points to wide and leave the bytes alone; the others are
    // converted in place and get no wide buffer.
    ConvertCodePageText(all.data(), kind == "W" ? wide.data() : nullptr, 256, number);
    for (int c = 0; c < 256; ++c) {
      if (kind == "W") {
        EXPECT_EQ(static_cast<uint32_t>(wide[c]), table[c]) << number << " code " << std::hex << c;
        EXPECT_EQ(all[c], c) << number << ": the text buffer keeps its bytes";
      } else {
        EXPECT_EQ(all[c], table[c]) << number << " code " << std::hex << c;
      }
    }
    EXPECT_EQ(wide[256], -1) << number << ": nothing past the length";
    ++pages;
  }
  EXPECT_EQ(pages, 41) << "40 converters, 284 and 2062 sharing one";
  const uint8_t* table = nullptr;
  DefaultEbcdicTable(&table);
  for (int32_t number : {37, 273, 285, 297, 1140, 819}) {
    std::vector<uint8_t> all(256);
    for (int c = 0; c < 256; ++c) all[c] = static_cast<uint8_t>(c);
    ConvertCodePageText(all.data(), nullptr, 256, number);
    // The default table is the function's own, so this loop checks which pages use it; 819 must
    // return the code itself.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(all[c], number == 819 ? c : table[c]) << number << " " << c;
  }
}

// Every key of the seven character-set name tables gives the font of its
// FGID, size and underline flag.
TEST(AfpTextRun, EveryCharacterSetNameGivesItsFgidSizeAndUnderline) {
  std::ifstream in(AfpTest_TextFixtureDir() + "/name_table.txt");
  int keys = 0;
  for (std::string key; in >> key;) {
    int32_t fgid = 0, points = 0, underline = 0;
    in >> fgid >> points >> underline;
    RunFontDoc byName, byFgid;
    // Format 1 and zero entry points, so the size can come only from the name. The table leaves
    // out the C0 that begins the names.
    ASSERT_EQ(SelectFontByCharacterSetName(&byName.d, ("C0" + key).c_str(), 0, 1), 1);
    // The underline flag goes into bit 16 of the FGID, above the 16-bit number. Building the
    // expected font this way lets the test compare whole descriptions.
    SelectFontByFgid(&byFgid.d, fgid | underline << 16, points, 0);
    const DrawFontDesc &a = byName.d.fontDesc, &b = byFgid.d.fontDesc;
    EXPECT_STREQ(a.faceName, b.faceName) << key;
    EXPECT_EQ(a.weight, b.weight) << key;
    EXPECT_EQ(a.italic, b.italic) << key;
    EXPECT_EQ(a.pitchAndFamily, b.pitchAndFamily) << key;
    EXPECT_EQ(a.underline, underline) << key;
    EXPECT_DOUBLE_EQ(a.height, b.height) << key;
    ++keys;
  }
  EXPECT_EQ(keys, 972);
}

// Text of a symbol page (kind "S") reaches the engine as the Windows-1252
// reading of the symbol font's bytes, in a font description of character
// set 186; other pages keep character set 0.
TEST(AfpTextRun, SymbolPagesSelectCharacterSet186AndHandOverTheirBytes) {
  // The same eight bytes go through both pages. On 259 the codes C1 and FA become D1 and 30; on
  // 500 they become 41 and B3. Bytes above 7F then reach the engine as two-byte UTF-8, D1 as C3
  // 91.
  const struct {
    const char* codePage;
    uint8_t charSet;
    const char* expected;
  } cases[] = {{"T1000259", 186, "abe \xC3\x91\xC2\xB9\xC2\xA5" "0"}, {"T1V10500", 0, "abe A*B\xC2\xB3"}};
  for (const auto& c : cases) {
    RecordedRun r;
    // 1C is 28, the group's size: four bytes with id 1, then three names of eight. The code page's
    // number is in the last digits of its name, 259 or 500.
    const std::string group = std::string("\x1C\x00\x00\x00", 4) + std::string("\x01\x00\x01\x00", 4) +
                              AfpTest_Name("X0H200B0") + AfpTest_Name(c.codePage) + AfpTest_Name("C0H200B0");
    ASSERT_EQ(ReadMcf1Groups(&r.t.d, reinterpret_cast<const uint8_t*>(group.data()), static_cast<int32_t>(group.size())),
              1);
    r.t.d.header.length = 8 + 5;
    ASSERT_EQ(PrepareTextBuffers(&r.t.d), 1);
    // An SCFL for id 1, the id mapped by the group above. It must run before the text is drawn,
    // because it selects both the font and the code page.
    std::memcpy(r.t.d.textData, "\x2B\xD3\x03\xF0\x01", 5);
    ASSERT_EQ(AfpWalkTextData(&r.t.d), 1);
    EXPECT_EQ(r.t.d.fontDesc.charSet, c.charSet) << c.codePage;
    const std::vector<uint8_t> run = RunBytes(std::string("\x81\x82\x85\x40\xC1\x5C\xC2\xFA", 8));
    ASSERT_EQ(DrawTextRun(&r.t.d, 8, run.data(), 9), 1);
    ASSERT_EQ(r.Texts().size(), 1u) << c.codePage;
    const std::string prefix = std::string("text '") + c.expected + "' ";
    EXPECT_EQ(r.Texts()[0].compare(0, prefix.size(), prefix), 0) << r.Texts()[0];
  }
}

}  // namespace
