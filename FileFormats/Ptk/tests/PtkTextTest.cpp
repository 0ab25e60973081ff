// PTK text: the loop collects text bytes between control sequences, the
// sequences move the print position, and runs reach the drawing exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "PtkTestSupport.h"

using namespace ptktest;

namespace {

struct Run {
  std::string text;
  int32_t x, y;
  uint32_t colour;
  std::string face;
};
std::vector<Run> g_runs;

// The text comes with a length, so it is copied by count. Colour and face are read from the
// document now, because later sequences may change them.
void Keep(const PtkDocument* d, const char* text, int32_t n, int32_t x, int32_t y) {
  g_runs.push_back({std::string(text, n), x, y, d->textColour, d->fontDesc.faceName});
}

// Writes the prefixed form. The length byte counts itself and the type: an AMI to 1440 is 2B D3 04
// C7 05 A0. Being one byte, it leaves room for at most 253 parameter bytes.
std::string Seq(uint8_t type, const std::string& params) {
  return std::string("\x2B\xD3", 2) + static_cast<char>(params.size() + 2) + static_cast<char>(type) + params;
}
std::string U16(int32_t v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

// Loads a one-page document at the 96 dpi set by LoadCall and returns the runs the observer saw.
// The page has 1440 units to the inch, so 15 units make a pixel. Without an mcf argument, local
// font 1 is FGID 2308.
std::vector<Run> Draw(const std::string& ptx, const std::string& mcf = "") {
  g_runs.clear();
  Ptk_SetRunObserver(Keep);
  std::string doc = Record(kBdt, std::string(10, '\0')) + Record(kBpg) +
                    Record(kPgd, Geometry(14400, 14400, 12240, 15840)) +
                    Record(kPtd, Geometry(14400, 14400, 12240, 15840)) +
                    Record(kMcf, mcf.empty() ? GridGroup(1, 2308, 80) : mcf) + Record(kPtx, ptx) + Record(kEpg) +
                    Record(kEdt);
  // Each call gets a file of its own, so no load reads the stream of an earlier one.
  static int n = 0;
  LoadCall load(WriteFile("text_" + std::to_string(++n) + ".ptk", doc));
  EXPECT_EQ(load.Run(), 1);
  // The observer is global; left in place, it would add the runs of later loads that do not go
  // through Draw.
  Ptk_SetRunObserver(nullptr);
  return g_runs;
}

// Most position checks below start here: 1500 / 15 = 100 and 1440 / 15 = 96.
const std::string kAt = Seq(0xD3, U16(1500)) + Seq(0xC7, U16(1440));  // baseline 100, inline 96

TEST(PtkText, TextBytesBetweenSequencesAreOneRunAtThePrintPosition) {
  const auto runs = Draw(kAt + Ebcdic("HELLO WORLD") + Seq(0xC7, U16(2880)) + Ebcdic("AGAIN"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "HELLO WORLD");
  EXPECT_EQ(runs[0].x, 96);
  EXPECT_EQ(runs[0].y, 100);
  EXPECT_EQ(runs[1].text, "AGAIN");
  EXPECT_EQ(runs[1].x, 192);
}

TEST(PtkText, ARecognisedBytePairInsideTextIsTakenAsASequence) {
  // X'04' X'C7' with length 4 is a chained AMI even in the middle of text.
  const auto runs = Draw(kAt + Ebcdic("AB") + std::string("\x04\xC7", 2) + U16(2880) + Ebcdic("CD"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "AB");
  EXPECT_EQ(runs[1].text, "CD");
  // 2880 / 15 = 192, so the two bytes after the pair were read as the new position and not as
  // text.
  EXPECT_EQ(runs[1].x, 192);
}

TEST(PtkText, TwoThousandBytesAreDrawnAsRunsOf1024And976) {
  // The AMI after the 2000 bytes ends the text, which forces out the remaining 976 before B starts
  // its own run.
  const auto runs = Draw(kAt + Ebcdic(std::string(2000, 'A')) + Seq(0xC7, U16(0)) + Ebcdic("B"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text.size(), 1024u);
  EXPECT_EQ(runs[1].text.size(), 976u);
  EXPECT_EQ(runs[2].text, "B") << "a short run after a full one carries nothing of it";
}

// The page is 816 by 1056 pixels, so 30000 units, or 2000 pixels, lie outside it both ways and the
// old position stays. Two RMBs of 150 and 300 give (1500 + 300) / 15 = 120; adding both would give
// 130. The RMI gives (1440 + 150) / 15 = 106.
TEST(PtkText, SequencesMoveThePositionByThePtkRules) {
  const struct {
    const char* name;
    std::string ptx;
    int32_t x;
    int32_t y;
  } cases[] = {
      {"AMI beyond the page is ignored", kAt + Seq(0xC7, U16(30000)) + Ebcdic("A"), 96, 100},
      {"AMI below 0 is ignored", kAt + Seq(0xC7, U16(-15)) + Ebcdic("A"), 96, 100},
      {"AMB beyond the page is ignored", kAt + Seq(0xD3, U16(30000)) + Ebcdic("A"), 96, 100},
      {"RMB replaces the displacement", kAt + Seq(0xD5, U16(150)) + Seq(0xD5, U16(300)) + Ebcdic("A"), 96, 120},
      {"RMI moves from the position", kAt + Seq(0xC9, U16(150)) + Ebcdic("A"), 106, 100},
  };
  for (const auto& c : cases) {
    const auto runs = Draw(c.ptx);
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_EQ(runs[0].x, c.x) << c.name;
    EXPECT_EQ(runs[0].y, c.y) << c.name;
  }
}

// F3 and F5 carry the same id, 1, and enclose HIDDEN, which must not reach the observer at all.
// The last check asks only that the position moved on, since the distance depends on the font.
TEST(PtkText, TransparentDataIsDrawnOutsideASuppressionOnly) {
  auto runs = Draw(kAt + Seq(0xDB, Ebcdic("SHOWN")) + Seq(0xF3, "\x01") + Seq(0xDB, Ebcdic("HIDDEN")) +
                   Seq(0xF5, "\x01") + Seq(0xDB, Ebcdic("AFTER")));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "SHOWN");
  EXPECT_EQ(runs[1].text, "AFTER");
  EXPECT_GT(runs[1].x, runs[0].x) << "a run advances the inline position";
}

TEST(PtkText, ColoursComeFromNamedAndExtendedSequences) {
  std::string sec(14, '\0');  // L 16: room for c1-c3 at bytes 10-12
  sec[1] = 0x01;  // RGB
  sec[10] = static_cast<char>(255);
  const auto runs = Draw(kAt + Seq(0x75, U16(2)) + Ebcdic("A") + Seq(0x81, sec) + Ebcdic("B"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].colour, 0xFF0000FFu) << "named blue";
  EXPECT_EQ(runs[1].colour, 0xFF0000FFu) << "SEC (255, 0, 0) is red, in full";
  std::string green = sec;
  // Only the second component is left: 200 is 0xC8 and lands in bits 8 to 15 below a top byte of
  // 0xFF, giving 0xFF00C800.
  green[10] = 0;
  green[11] = static_cast<char>(200);
  const auto more = Draw(kAt + Seq(0x81, green) + Ebcdic("C"));
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].colour, 0xFF00C800u);
}

TEST(PtkText, LocalFontsFollowTheGridAndTheFgidTable) {
  // The id must equal the local id given to GridGroup below, or the selection would not refer to
  // that font.
  const std::string select = Seq(0xF1, "\x01");
  const struct {
    uint16_t fgid;
    const char* face;
  } cases[] = {{2308, "Times New Roman"}, {33079, "SonoranSansSerif"}, {40, "Gothic"}, {9999, "WbTimesNewRoman"}};
  for (const auto& c : cases) {
    const auto runs = Draw(kAt + select + Ebcdic("A"), GridGroup(1, c.fgid, 80));
    ASSERT_EQ(runs.size(), 1u) << c.fgid;
    EXPECT_EQ(runs[0].face, c.face) << c.fgid;
  }
  PtkDocument d;
  PtkDocument_Init(&d);
  // Three sources of the size: an FGID outside the table gets 80 points, 697 is fixed at 8, and
  // 33079 takes the 12 requested.
  EXPECT_EQ(PtkSelectFontByFgid(&d, 9999, 12, 80), 1);
  EXPECT_EQ(d.fontSize, 80);
  EXPECT_EQ(PtkSelectFontByFgid(&d, 697, 12, 80), 1);
  EXPECT_EQ(d.fontSize, 8);
  EXPECT_EQ(PtkSelectFontByFgid(&d, 33079, 12, 80), 1);
  EXPECT_EQ(d.fontSize, 12);
}

// The PTK font table, written the way it is published: face, then style
// groups of FGIDs; every FGID outside it is WbTimesNewRoman at 80 points.
struct FaceRows {
  const char* face;
  const char* rows;  // "style family: fgid fgid; ..."; style r, b, i, bi, l; "=8" fixes 8 points
};
// PublishedFgids parses these rows, and an FGID may stand in only one of them. Adding or removing
// an FGID also changes the count of 126 checked in EveryFgidSelectsThePublishedRow.
const FaceRows kPublishedFgids[] = {
    {"OCRB", "r 48: 3 306"},
    {"Orator", "r 48: 5; b 48: 38"},
    {"WbCourier", "r 48: 11 85 223 245 252 302 416 417; i 48: 18 92 215 424 425; b 48: 46 108 214 420; bi 48: 428"},
    {"Prestige", "r 48: 12 86 432; b 48: 111 318; i 48: 112 319"},
    {"OCRA", "r 48: 19 305"},
    {"Times New Roman", "r 16: 26"},
    {"Symbols6670", "r 48: 30 80 225"},
    {"CourierOverstrike", "r 48: 37"},
    {"Gothic", "r 48: 40 66 204 222 230 231 275 281 290; b 48: 39 69; i 48: 68; l 48: 303"},
    {"Roman", "r 48: 41"},
    {"Serif", "r 48: 42 70 229 332; i 48: 43 71; b 48: 72"},
    {"APL", "r 48: 45 280 307; b 48: 322"},
    {"Script", "r 64: 84"},
    {"LetterGothic", "r 48: 87 400; b 48: 110 404"},
    {"Boldface", "bi 16: 155; b 16: 159 20224"},
    {"Essay", "r 32: 160 196; i 32: 162; b 32: 163; l 32: 173"},
    {"GothicProportional", "r 32: 174"},
    {"Book", "r 16: 175"},
    {"Data1", "b 48: 201; i 48: 202; r 48: 203"},
    {"GothicText", "r 48: 304"},
    {"GothicReverse", "r 48: 310"},
    {"GothicUppercase", "r 48: 311 312 398"},
    {"IBMLogo 13-Bar", "r 48: 313"},
    {"BookmasterScreenCorners", "r 48: 315"},
    {"PostNet", "r 48: 323"},
    {"Text", "r 48: 333 334"},
    {"BookmasterGothic", "r 48: 401; i 48: 408; b 48: 414; bi 48: 412"},
    {"FimCodes", "r 48: 764"},
    {"CourierSymbols", "r 48: 1416; b 48: 1420"},
    {"WbHelvetica", "r 32: 2304; b 32: 2305; i 32: 2306; bi 32: 2307"},
    {"WbTimesNewRoman", "r 16: 2308; b 16: 2309; i 16: 2310; bi 16: 2311; r=8 16: 697"},
    {"SonoranSerif", "r 16: 4407; b 16: 4427; i 16: 4535; bi 16: 4555"},
    {"HelveticaSymbols", "r 32: 12304; b 32: 12305"},
    {"TimesNewRomanSymbols", "r 16: 12308; b 16: 12309"},
    {"SonoranSansSerif", "r 32: 33079; b 32: 33099; i 32: 33207; bi 32: 33227"},
    {"SonoranDisplay", "r 80: 37431"},
    {"PiSerif", "r 16: 49463; b 16: 49483"},
    {"PiSansSerif", "r 32: 49719; b 32: 49739"},
    {"Symbols7", "r 48: 49975"},
    {"MathFormat", "r 16: 50231"},
    {"BarCode050", "r 32: 53047 53048"},
};

struct FgidExpectation {
  std::string face;
  int family, weight, italic, size;
};

// Splits each row at the semicolons, then reads style, family and colon before the FGIDs. The size
// is the requested one except in groups marked "=8".
std::map<int, FgidExpectation> PublishedFgids(int requestedSize) {
  std::map<int, FgidExpectation> out;
  for (const auto& f : kPublishedFgids) {
    std::istringstream groups(f.rows);
    std::string group;
    while (std::getline(groups, group, ';')) {
      std::istringstream in(group);
      std::string style;
      int family = 0;
      char colon = 0;
      in >> style >> family >> colon;
      // The size test comes first because a one-letter style has no position size() - 2, and
      // compare would throw. In "r=8 16: 697" the mark is cut off, leaving style "r" and a size of
      // 8.
      const bool fixed8 = style.size() > 2 && style.compare(style.size() - 2, 2, "=8") == 0;
      if (fixed8) style.resize(style.size() - 2);
      const int weight = style == "b" || style == "bi" ? 700 : style == "l" ? 300 : 500;
      const int italic = style == "i" || style == "bi";
      // Reading a number fails at the end of the group, which ends the loop.
      for (int fgid; in >> fgid;) {
        EXPECT_EQ(out.count(fgid), 0u) << "FGID " << fgid << " listed twice";
        out[fgid] = {f.face, family, weight, italic, fixed8 ? 8 : requestedSize};
      }
    }
  }
  return out;
}

TEST(PtkText, EveryFgidSelectsThePublishedRow) {
  const auto table = PublishedFgids(14);
  // Guards the parser as well as the rows: a group that was misread would lose FGIDs, and the loop
  // below would then expect the fallback for them.
  EXPECT_EQ(table.size(), 126u);
  // One document serves all 65536 selections, so a field left over from the previous FGID shows up
  // as a mismatch.
  PtkDocument d;
  PtkDocument_Init(&d);
  // Every 16-bit FGID: the rows as published, and the fallback elsewhere.
  for (int fgid = 0; fgid <= 0xFFFF; ++fgid) {
    // The last argument is 120 and not 80, so the fallback's 80 points cannot have come from it.
    ASSERT_EQ(PtkSelectFontByFgid(&d, fgid, 14, 120), 1);
    const auto row = table.find(fgid);
    const FgidExpectation want = row != table.end() ? row->second : FgidExpectation{"WbTimesNewRoman", 16, 500, 0, 80};
    SCOPED_TRACE("FGID " + std::to_string(fgid));
    ASSERT_STREQ(d.fontDesc.faceName, want.face.c_str());
    ASSERT_STREQ(d.faceName, want.face.c_str());
    ASSERT_EQ(d.fontDesc.pitchAndFamily, want.family);
    ASSERT_EQ(d.fontDesc.weight, want.weight);
    ASSERT_EQ(d.fontDesc.italic, want.italic);
    ASSERT_EQ(d.fontSize, want.size);
    ASSERT_EQ(d.fontReady, 1);
    // Points at 96 dpi: 14 points are 18.6 pixels, 80 are 106.6, 8 are 10.6.
    ASSERT_NEAR(d.fontDesc.height, static_cast<int>(want.size * 10 * 96 / 72) / 10.0, 1e-9);
  }
}

// The text here is plain ASCII. The other tests use GridGroup's default code page, 500, and write
// their text through Ebcdic.
TEST(PtkText, ACodePage437GridDrawsTheBytesUnconverted) {
  const auto runs = Draw(kAt + Seq(0xF1, "\x01") + "Plain", GridGroup(1, 2308, 80, 437));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "Plain");
}

// 15 units put the baseline at pixel 1, which leaves no room above it for the letter; the run must
// be drawn lower than asked.
TEST(PtkText, ARunTallerThanItsBaselineMovesTheBaselineOrigin) {
  const auto runs = Draw(Seq(0xD3, U16(15)) + Ebcdic("A"));  // baseline 1 pixel
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_GT(runs[0].y, 1);
}

TEST(PtkText, HostileSequencesEndCleanly) {
  const std::string cases[] = {
      std::string("\x2B", 1),
      std::string("\x2B\xD3", 2),
      std::string("\x2B\xD3\xFF\xDB", 4),
      Seq(0xEF, U16(65535) + Ebcdic("AB")),
      Seq(0xE5, U16(30000) + U16(-400) + "\x00"),
      std::string("\x00\x00\x00", 3),
  };
  // The runs are ignored. The check is inside Draw, which expects the load to return 1 even when a
  // sequence is cut short or its length runs past the data.
  for (const auto& ptx : cases) Draw(ptx);
}

}  // namespace

namespace {

// Ink box of a loaded 1-bit page: {left, top, right, bottom}, or all -1.
std::vector<int32_t> InkBox(const LoadCall& load) {
  std::vector<int32_t> box = {-1, -1, -1, -1};
  for (int32_t y = 0; y < static_cast<int32_t>(load.rows.size()); ++y)
    for (int32_t x = 0; x < load.width; ++x)
      if (Black(load.rows[y], x)) {
        // Rows are visited from the top, so the first row with ink fixes the top edge and the last
        // one seen is the bottom. Left and right need comparing in every row.
        if (box[0] < 0 || x < box[0]) box[0] = x;
        if (box[1] < 0) box[1] = y;
        if (x > box[2]) box[2] = x;
        box[3] = y;
      }
  return box;
}

// HELLO stands on baseline 100, and a rule of 1440 by 60 units, 96 by 4 pixels at 96 dpi, starts
// at (96, 200). The same file is loaded at both resolutions, so only the scale may differ.
TEST(PtkText, RunsAndRulesPutInkAtThePrintPositionAtEveryResolution) {
  const std::string ptx = kAt + Seq(0xF1, "\x01") + Ebcdic("HELLO") + Seq(0xD3, U16(3000)) + Seq(0xC7, U16(1440)) +
                          Seq(0xE5, U16(1440) + U16(60) + std::string(1, '\0'));
  std::string doc = Record(kBdt, std::string(10, '\0')) + Record(kBpg) +
                    Record(kPgd, Geometry(14400, 14400, 12240, 15840)) +
                    Record(kPtd, Geometry(14400, 14400, 12240, 15840)) + Record(kMcf, GridGroup(1, 2308, 160)) +
                    Record(kPtx, ptx) + Record(kEpg) + Record(kEdt);
  const std::string path = WriteFile("ink.ptk", doc);
  for (int32_t dpi : {96, 300}) {
    // Expected positions are written for 96 dpi and scaled: at 300 dpi s is 3.125, so the page is
    // 3300 rows high and the left edge is near 300.
    const double s = dpi / 96.0;
    LoadCall load(path);
    // Replaces the 96 set by the constructor; it has to happen before Run.
    load.record.Resolution = dpi;
    ASSERT_EQ(load.Run(), 1) << dpi;
    ASSERT_EQ(load.height, static_cast<int32_t>(1056 * s)) << dpi;
    const auto box = InkBox(load);
    ASSERT_GE(box[0], 0) << "the page carries ink at " << dpi;
    EXPECT_NEAR(box[0], 96 * s, 4 * s) << dpi;
    // The letters may rise at most 40 pixels above their baseline of 100.
    EXPECT_GE(box[1], static_cast<int32_t>(60 * s)) << dpi;
    // The rule: one inch long on the baseline of 200 pixels (at 96 dpi).
    EXPECT_NEAR(box[3], 200 * s, 3 * s) << dpi;
    EXPECT_NEAR(box[2], 192 * s, 30 * s) << dpi;
    int32_t ruleInk = 0;
    // Row 200 * s lies on the rule, well below HELLO, so this count is the rule's length alone.
    for (int32_t x = 0; x < load.width; ++x) ruleInk += Black(load.rows[static_cast<size_t>(200 * s)], x);
    EXPECT_NEAR(ruleInk, 96 * s, 4 * s) << dpi;
  }
}

}  // namespace

namespace {

// One sequence dispatched on a bare document: 15 units per pixel.
struct Bare {
  // textData points into this object's own copy of the bytes, so a Bare must not be copied or
  // moved. The page size is the usual one in pixels: 12240 / 15 = 816 and 15840 / 15 = 1056.
  explicit Bare(const std::string& bytes) : data(bytes) {
    PtkDocument_Init(&d);
    d.textData = reinterpret_cast<uint8_t*>(&data[0]);
    d.textDataLength = static_cast<int32_t>(data.size());
    d.xFactor = d.yFactor = 15;
    d.pageGeometry.width = 816;
    d.pageGeometry.height = 1056;
  }
  int Dispatch() {
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. Dispatch
    // therefore still runs after a failed recognition.
    EXPECT_GE(PtkRecogniseControlSequence(&d, 0), 0);
    return PtkDispatchControlSequence(&d, 0);
  }
  std::string data;
  PtkDocument d;
};

// The division drops the fraction: 44 / 15 gives 2 and 100 / 15 gives 6.
TEST(PtkText, IncrementsAreWholePixelsAndTheSpaceIncrementServesOneRun) {
  Bare sia(Seq(0xC3, U16(44)));
  EXPECT_EQ(sia.Dispatch(), 1);
  EXPECT_EQ(sia.d.charAdjustment, 2);
  Bare svi(Seq(0xC5, U16(100)));
  EXPECT_EQ(svi.Dispatch(), 1);
  EXPECT_EQ(svi.d.variableSpaceIncrement, 6);
  // The middle byte is an EBCDIC blank, the character a space increment applies to; after this run
  // the increment must be back at 0.
  const uint8_t text[] = {0xC1, 0x40, 0xC2};
  EXPECT_EQ(PtkDrawTextRun(&svi.d, 3, text), 1);
  EXPECT_EQ(svi.d.variableSpaceIncrement, 0);
}

// The first byte is the length, the second the type. A listed pair gives 0, 2B 00 gives 2, and
// anything else here -1: length 14 is accepted for type 81 but 15 is not. Several accepted cases
// end after these two bytes, so recognition does not need the parameters to be present.
TEST(PtkText, RecognitionTableAcceptsOnlyListedLengths) {
  const struct {
    std::string bytes;
    int kind;
  } cases[] = {
      {std::string("\x04\xC7\x00\x00", 4), 0}, {std::string("\x05\xC7\x00\x00\x00", 5), -1},
      {std::string("\x0E\x81", 2), 0},         {std::string("\x0F\x81", 2), -1},
      {std::string("\x02\xD9", 2), 0},         {std::string("\x02\xDB", 2), 0},
      {std::string("\x01\xDB", 2), -1},        {std::string("\x07\xE5", 2), 0},
      {std::string("\x2B\x00", 2), 2},         {std::string("\xC1", 1), -1},
  };
  for (const auto& c : cases) {
    PtkDocument d;
    PtkDocument_Init(&d);
    std::string data = c.bytes;
    d.textData = reinterpret_cast<uint8_t*>(&data[0]);
    d.textDataLength = static_cast<int32_t>(data.size());
    // For the one-byte case data[1] is the string's terminating null, which may be read, so the
    // message shows 0.
    EXPECT_EQ(PtkRecogniseControlSequence(&d, 0), c.kind) << static_cast<int>(static_cast<uint8_t>(data[1]));
  }
}

}  // namespace
