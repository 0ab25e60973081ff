// Presentation text read into the text state: control sequences escaped and
// chained, the runs handed to the text drawer, rules, and the font maps.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AfpDocument.h"
#include "AfpPendingDoubles.h"
#include "AfpTestSupport.h"

namespace {

// Keeps the low 16 bits, high byte first, so negative and unsigned values share one helper: -100
// becomes FF 9C and 65535 becomes FF FF.
std::string Be(int32_t v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

// An escaped control sequence, and one chained to the one before it.
std::string Esc(uint8_t type, const std::string& params) {
  // The length byte counts itself and the type byte but not the two prefix bytes, so a two-byte
  // parameter gives 4. Parameters may be at most 253 bytes long, or the length no longer fits its
  // byte.
  return std::string("\x2B\xD3", 2) + static_cast<char>(params.size() + 2) + static_cast<char>(type) + params;
}
// Carries no prefix bytes, so it makes sense only directly behind another sequence in the same
// field.
std::string Chain(uint8_t type, const std::string& params) {
  return std::string(1, static_cast<char>(params.size() + 2)) + static_cast<char>(type) + params;
}

// A document ready for text data, at 14400 units per ten inches. The text state lives as long as
// the object and Run does not reset it, so a second Run continues from the positions, shifts and
// suppression the first one left.
struct TextDoc {
  AfpDocument d;
  explicit TextDoc(int32_t dpi = 96, int32_t width = 816, int32_t height = 1056) {
    AfpDocument_Init(&d);
    // L-units per pixel: 15 at 96 dpi, 9.6 at 150 and 4.8 at 300. The expected pixel values in
    // these tests come from dividing by this factor.
    d.xFactor = d.yFactor = 1440.0 / dpi;
    d.pageGeometry.width = width;
    d.pageGeometry.height = height;
    d.textGeometry.xUnits = d.textGeometry.yUnits = 14400;
    ResetTextState(&d);
    // The recorder is shared by all documents, so a new one starts by emptying it. Run does not
    // empty it, and what several Run calls record adds up.
    AfpTest_Runs().Clear();
    AfpTest_RecordRuns(true);
  }
  ~TextDoc() {
    AfpTest_RecordRuns(false);
    AfpFreeLists(&d);
  }
  int Run(const std::string& data) {
    // The field length includes 8 bytes ahead of the data, so a length of 8 stands for an empty
    // field. It has to be set before PrepareTextBuffers, which is given nothing but the document.
    d.header.length = static_cast<uint16_t>(8 + data.size());
    d.header.extensionLength = 0;
    // -100 keeps a failed buffer setup apart from the 1 and -1 that tests expect of the walk
    // itself.
    if (PrepareTextBuffers(&d) != 1) return -100;
    std::memcpy(d.textData, data.data(), data.size());
    return AfpWalkTextData(&d);
  }
};

// The model places in pixels; the stream carries L-units at 1440 per inch.
int32_t LUnits(double pixels, int32_t dpi) { return static_cast<int32_t>(pixels * 1440.0 / dpi); }

TEST(AfpTextState, MovesPutThePrintPositionOnTheModelsPixel) {
  for (int32_t dpi : {96, 150, 300}) {
    for (double px : {0.0, 37.0, 123.5, 640.0}) {
      TextDoc t(dpi);
      const int32_t v = LUnits(px, dpi);
      // Computed from the truncated L-units, not from px, because the round trip can lose a pixel:
      // 37 px at 300 dpi is 177.6, sent as 177, and 177 / 4.8 = 36.9 reads back as 36.
      const int32_t expected = static_cast<int32_t>(v / (1440.0 / dpi));
      ASSERT_EQ(t.Run(Esc(0xC7, Be(v)) + Chain(0xD3, Be(v + 15)) + Chain(0xC8, Be(0))), 1);
      EXPECT_EQ(t.d.inlinePosition, expected) << dpi << " " << px;
      EXPECT_EQ(t.d.inlineOrigin, 0);
      EXPECT_EQ(t.d.baselinePosition, static_cast<int32_t>((v + 15) / (1440.0 / dpi)));
      // Relative moves add, truncated on their own.
      ASSERT_EQ(t.Run(Esc(0xC8, Be(LUnits(10, dpi))) + Chain(0xD5, Be(LUnits(4, dpi)))), 1);
      EXPECT_EQ(t.d.inlinePosition, expected + static_cast<int32_t>(LUnits(10, dpi) / (1440.0 / dpi)));
    }
  }
  TextDoc t(96);
  // -100 / 15 is -6.67; rounding down would give -7.
  ASSERT_EQ(t.Run(Esc(0xC6, Be(-100))), 1);
  EXPECT_EQ(t.d.inlinePosition, -6) << "a negative absolute move is taken, truncated toward zero";
}

TEST(AfpTextState, RelativeMovesLeftOfZeroAreIgnoredNotClamped) {
  TextDoc t(96);
  // The moves are 10, then -20, which would end at -10 and is dropped whole, leaving 10. On the
  // other axis 5 and then -6 would end at -1, so 5 stays. Clamping would have left 0 in both.
  ASSERT_EQ(t.Run(Esc(0xC6, Be(150)) + Chain(0xC9, Be(-300)) + Chain(0xD3, Be(75)) + Chain(0xD5, Be(-90))), 1);
  EXPECT_EQ(t.d.inlinePosition, 10);
  EXPECT_EQ(t.d.baselinePosition, 5);
  ASSERT_EQ(t.Run(Esc(0xC8, Be(-150))), 1);
  EXPECT_EQ(t.d.inlinePosition, 0) << "exactly to zero is allowed";
}

TEST(AfpTextState, MarginIncrementAndBeginLine) {
  {
    TextDoc t(96);
    // SIM 30 px, SBI 20 px, BLN: the line starts at the margin one increment down.
    ASSERT_EQ(t.Run(Esc(0xC1, Be(450)) + Chain(0xD1, Be(300)) + Chain(0xC7, Be(600)) + Chain(0xD8, "")), 1);
    EXPECT_EQ(t.d.inlineMargin, 30);
    EXPECT_EQ(t.d.baselineIncrement, 20);
    EXPECT_EQ(t.d.baselineOrigin, 20);
    EXPECT_EQ(t.d.inlineOrigin, 30);
    // The 40 pixels moved by C7 are dropped: a new line puts its start in the origin and begins
    // again at position 0.
    EXPECT_EQ(t.d.inlinePosition, 0);
  }
  {
    TextDoc t(96);
    // No increment: a quarter of the font height plus one (no font: 0 + 1).
    ASSERT_EQ(t.Run(Esc(0xC1, Be(450)) + Chain(0xD9, "")), 1);
    EXPECT_EQ(t.d.baselineOrigin, 1);
    EXPECT_EQ(t.d.inlineOrigin, 30);
  }
  for (int32_t orientation : {900, 2700}) {
    TextDoc t(96);
    t.d.textOrientation = static_cast<uint16_t>(orientation);
    ASSERT_EQ(t.Run(Esc(0xC1, Be(450)) + Chain(0xD1, Be(300)) + Chain(0xD9, "")), 1);
    EXPECT_EQ(t.d.baselineOrigin, 50) << "rotated: increment plus margin";
    EXPECT_EQ(t.d.inlineOrigin, 0);
    // With the increment gone the fallback step of 0 / 4 + 1 applies, and the margin is still
    // added on top of the 50 left by the first Run.
    t.d.baselineIncrement = 0;
    ASSERT_EQ(t.Run(Esc(0xD8, "")), 1);
    EXPECT_EQ(t.d.baselineOrigin, 50 + 30 + 1);
  }
  {
    // The page is 30 pixels high and the increment is 600 / 15 = 40, so a full step from 0 would
    // end below it.
    TextDoc t(96, 816, 30);
    // The next line would leave the page: the small step is taken instead.
    ASSERT_EQ(t.Run(Esc(0xD1, Be(600)) + Chain(0xD9, "")), 1);
    EXPECT_EQ(t.d.baselineOrigin, 1);
  }
  {
    TextDoc t(96, 100, 100);
    // 1500 units are exactly the 100 pixels of this page's width, so 1501 is one unit too far.
    ASSERT_EQ(t.Run(Esc(0xC0, Be(1501))), 1);
    EXPECT_EQ(t.d.inlineMargin, 0) << "a margin past the page width is refused";
  }
}

TEST(AfpTextState, TextOrientationPairs) {
  // Degrees sit above bit 7 and minutes in the six bits above the lowest one: 90 degrees is 2D00,
  // and 30 minutes adds 3C.
  auto o = [](int32_t degrees, int32_t minutes = 0) { return Be(degrees << 7 | minutes << 1); };
  const struct {
    int32_t i, b, minutes;
    uint16_t before, after;
  } cases[] = {{0, 90, 0, 1800, 0},   {0, 270, 0, 900, 0},   {90, 0, 0, 0, 2700},  {90, 90, 0, 900, 900},
               {45, 135, 0, 900, 0},  {180, 90, 0, 0, 1800}, {270, 180, 0, 0, 900}, {90, 0, 30, 2700, 0}};
  for (const auto& c : cases) {
    TextDoc t(96);
    // Except for 90,90, which starts and ends at 900, the starting orientation differs from the
    // expected one, so a pair that was merely ignored would fail.
    t.d.textOrientation = c.before;
    ASSERT_EQ(t.Run(Esc(0xF7, o(c.i, c.minutes) + o(c.b))), 1);
    EXPECT_EQ(t.d.textOrientation, c.after) << c.i << "," << c.b << " +" << c.minutes;
    // Rotations are kept in tenths of a degree, six minutes to a tenth: 90 degrees 30 minutes is
    // 900 + 5 = 905.
    EXPECT_EQ(t.d.inlineRotation, c.i * 10 + c.minutes / 6);
    EXPECT_EQ(t.d.baselineRotation, c.b * 10);
  }
  TextDoc t(96);
  ASSERT_EQ(t.Run(Esc(0xF6, "\xFF\xFF\xFF\xFF")), 1);
  EXPECT_EQ(t.d.textOrientation, 0) << "X'FFFF' has minutes";
}

TEST(AfpTextState, TemporaryBaselineSuppressionAndToggles) {
  TextDoc t(96);
  // The explicit length keeps the zero byte between the direction and the increment; a plain
  // literal would end there. Direction 2 shifts by +60 / 15 = 4.
  ASSERT_EQ(t.Run(Esc(0xD3, Be(150)) + Chain(0x79, std::string("\x02\x00", 2) + Be(60))), 1);
  EXPECT_EQ(t.d.baselineShift, 4);
  ASSERT_EQ(t.Run(Esc(0xD5, Be(30)) + Chain(0x79, std::string("\x03\x00", 2) + Be(90))), 1);
  // A new shift replaces the one before it: the result is -6, not 4 - 6 = -2.
  EXPECT_EQ(t.d.baselineShift, -6);
  ASSERT_EQ(t.Run(Esc(0x78, std::string("\x01\x00\x00\x00", 4))), 1);
  EXPECT_EQ(t.d.baselineShift, 0);
  // 10 from the first Run plus the relative move of 2. Neither shift has leaked into the baseline.
  EXPECT_EQ(t.d.baselinePosition, 12) << "back to the baseline the last shift saved";

  // Ending 5 while 6 is still open must not bring the text back; ending 6 does.
  ASSERT_EQ(t.Run(Esc(0xF3, "\x05") + Chain(0xF3, "\x06") + Chain(0xF5, "\x05")), 1);
  EXPECT_EQ(t.d.suppressed, 1);
  ASSERT_EQ(t.Run(Esc(0xF4, "\x06")), 1);
  EXPECT_EQ(t.d.suppressed, 0);

  // The parameter reads the other way round from the overstrike one below: 0 switches underlining
  // on and 1 switches it off, while a 1 in sequence 72 switches overstrike on.
  ASSERT_EQ(t.Run(Esc(0x76, std::string(1, '\0'))), 1);
  EXPECT_EQ(t.d.underlineOn, 1);
  ASSERT_EQ(t.Run(Esc(0x77, "\x01")), 1);
  EXPECT_EQ(t.d.underlineOn, 0);
  ASSERT_EQ(t.Run(Esc(0x72, std::string("\x01\x00\x40", 3))), 1);
  EXPECT_EQ(t.d.overstrikeOn, 1);
}

TEST(AfpTextState, TextColours) {
  // Colours are held as FF, blue, green, red from the high byte down, so components 10 20 30 give
  // FF302010. In the long sequences byte 1 picks the colour space, bytes 6 to 9 give the component
  // sizes in bits, and the components follow. A 4-bit component keeps its low four bits, so FF
  // becomes 0F, and a 16-bit size is answered with black.
  const struct {
    std::string sequence;
    uint32_t colour;
  } cases[] = {
      {Esc(0x74, Be(0xFF07) + "\x00"), 0xFF000000u},
      {Esc(0x74, Be(0x0008) + "\x00"), 0xFF000000u},
      {Esc(0x75, Be(0xFF08) + "\x00"), 0xFFFFFFFFu},
      {Esc(0x74, Be(0x0002) + "\x00"), 0xFF0000C8u},
      {Esc(0x80, std::string("\x00\x01\x00\x00\x00\x00\x08\x08\x08\x00\x10\x20\x30", 13) + std::string(1, '\0')),
       0xFF302010u},
      {Esc(0x81, std::string("\x00\x04\x00\x00\x00\x00\x08\x08\x08\x08\x00\xFF\x00\x00", 14)), 0xFFFF00FFu},
      {Esc(0x80, std::string("\x00\x40\x00\x00\x00\x00\x08\x08\x08\x08\x04\x00\x00\x00", 14)), 0xFF009600u},
      {Esc(0x80, std::string("\x00\x01\x00\x00\x00\x00\x04\x08\x08\x08\xFF\x01\x02\x00", 14)), 0xFF02010Fu},
      {Esc(0x80, std::string("\x00\x01\x00\x00\x00\x00\x10\x08\x08\x08\x10\x20\x30\x00", 14)), 0xFF000000u},
  };
  for (const auto& c : cases) {
    TextDoc t(96);
    ASSERT_EQ(t.Run(c.sequence), 1);
    EXPECT_EQ(t.d.textColour, c.colour) << std::hex << c.colour;
  }
}

TEST(AfpTextState, TransparentDataReachesTheDrawerEvenInASuppression) {
  const struct {
    int32_t codePage;
    char space;
  } pages[] = {{500, '\x40'}, {37, '\x40'}, {899, '\x20'}, {1004, '\x20'}, {1008, '\x20'}, {1029, '\x20'},
               {1038, '\x20'}, {1046, '\x20'}, {1092, '\x20'}, {1252, '\x40'}};
  for (const auto& p : pages) {
    TextDoc t(96);
    // The code page number is stored high byte first in bytes 1 and 2, so 500 is 01 F4. Byte 0 is
    // separate; the font test below puts a letter there.
    t.d.codePage[1] = static_cast<uint8_t>(p.codePage >> 8);
    t.d.codePage[2] = static_cast<uint8_t>(p.codePage & 0xFF);
    ASSERT_EQ(t.Run(Esc(0xF3, "\x01") + Chain(0xDB, std::string("\0\0AB\0C", 6))), 1);
    ASSERT_EQ(AfpTest_Runs().runs.size(), 1u);
    // Zero bytes at the start turn into the code page's space, while the zero between B and C
    // passes through unchanged. The explicit lengths are needed to compare it at all.
    EXPECT_EQ(AfpTest_Runs().runs[0], std::string(2, p.space) + std::string("AB\0C", 4)) << p.codePage;
    // The flag is recorded at the moment of drawing, so it shows suppression lifted for the run,
    // and the next check shows it set again afterwards.
    EXPECT_EQ(AfpTest_Runs().suppressed[0], 0);
    EXPECT_EQ(t.d.suppressed, 1) << "the suppression is restored";
  }
}

TEST(AfpTextState, RepeatStringsAndTheRunsInOrder) {
  TextDoc t(96);
  // The count is in bytes, not repeats, so 7 bytes of AB stop in the middle of a pair.
  ASSERT_EQ(t.Run(Esc(0xEE, Be(7) + "AB") + Chain(0xDA, "xy") + Chain(0xEF, Be(0) + "Q") + Esc(0xEE, Be(3)) +
                  Esc(0xDA, "")),
            1);
  EXPECT_EQ(AfpTest_Runs().runs, (std::vector<std::string>{"ABABABA", "xy"})) << "u 0 and L 4 draw nothing";
  // The longer first run would leave bytes behind the shorter second one if the buffer were not
  // wiped.
  for (int i = 0; i < kAfpRunBufferSize; ++i) ASSERT_EQ(t.d.runBuffer[i], 0);
}

TEST(AfpTextState, DispatcherResults) {
  {
    TextDoc t(96);
    EXPECT_EQ(t.Run(Esc(0xF2, "")), 1) << "a BSU too short changes nothing";
    EXPECT_EQ(t.d.suppressed, 0);
    EXPECT_EQ(t.Run(std::string("\x2B\xD3\x01\xF8", 4)), 1);
    for (const auto& nop : {std::make_pair(std::string("\x2B\xD3\x01\xF8", 4), 2),
                            std::make_pair(std::string("\x2B\xD3\x00\xF9", 4), 2), std::make_pair(Esc(0xF8, "ab"), 1)}) {
      // Run leaves the bytes in the text buffer, so the two steps of the walk can then be called
      // by hand at offset 0, recognition before dispatch.
      ASSERT_EQ(t.Run(nop.first), 1);
      ASSERT_EQ(RecogniseControlSequence(&t.d, 0), 2);
      EXPECT_EQ(AfpDispatchControlSequence(&t.d, 0), nop.second) << "NOP answers 2 for L up to 1";
    }
    // Reaching 30 / 15 = 2 shows that an unknown type is stepped over by its length and the chain
    // behind it still read.
    EXPECT_EQ(t.Run(Esc(0x6A, "zz") + Chain(0xC7, Be(30))), 1) << "unknown types are ignored";
    EXPECT_EQ(t.d.inlinePosition, 2);
  }
  {
    TextDoc t(96);
    AfpTest_Runs().selectResult = -1;
    EXPECT_EQ(t.Run(Esc(0xF1, "\x01")), -1);
    // A result of 2 does not stop the walk, whereas the negative one above ended it and became its
    // status.
    AfpTest_Runs().selectResult = 2;
    EXPECT_EQ(t.Run(Esc(0xF1, "\x01") + Esc(0xF0, "\x01\x02")), 1);
    // One selection comes from the failed Run and one from this Run; F0 with two parameter bytes
    // has length 4 and adds none.
    EXPECT_EQ(AfpTest_Runs().fontSelections.size(), 2u) << "SCFL of L other than 3 selects nothing";
  }
}

// Hostile text data: no read past the field, no endless loop.
TEST(AfpTextState, SequencesRunningPastTheDataEndTheField) {
  // Among these are a bare prefix, lengths of 0 and 1, and lengths larger than what is left: 06
  // asks for four parameter bytes where three follow, 0E for twelve where nine follow. The
  // 251-byte DB sequence is complete and has length 253.
  const std::string cases[] = {
      std::string("\x2B\xD3", 2),
      std::string("\x2B", 1),
      std::string("\x2B\xD3\xFF\xDB", 4) + "abc",
      std::string("\x2B\xD3\x00\xC7", 4),
      std::string("\x00\x00\x00", 3),
      std::string("\x01\x01\x01", 3),
      std::string("\x2B\xD3\x06\xEF\xFF\xFF\x41", 7),
      Esc(0xDB, std::string(251, 'T')),
      std::string("\x2B\xD3\x0E\x81", 4) + std::string(9, '\x10'),
  };
  for (const std::string& c : cases) {
    TextDoc t(96);
    const int status = t.Run(c);
    EXPECT_TRUE(status == 1 || status < 0) << c.size();
  }
  TextDoc t(96);
  // A TRN of length 253 in the last bytes: only the bytes present are drawn.
  ASSERT_EQ(t.Run(std::string("\x2B\xD3\xFD\xDB", 4) + "tail"), 1);
  // The length claims 251 bytes of text and four follow. No run reaches the drawer, and the walk
  // still answers 1.
  EXPECT_TRUE(AfpTest_Runs().runs.empty());
  // RPS with u 65535 and one repeat byte: a print position that does not
  // move leaves every character drawn.
  ASSERT_EQ(t.Run(Esc(0xEE, Be(65535) + "Z")), 1);
  // The repeat arrives in several runs, so they are joined before comparing. The count has to be
  // read as unsigned, since FFFF as a signed number is -1.
  std::string drawn;
  for (const std::string& run : AfpTest_Runs().runs) drawn += run;
  EXPECT_EQ(drawn, std::string(65535, 'Z'));
}

// A long repeat is drawn until the print position is well past the page's
// edge in its direction; the rest only moves the position, as far as
// drawing it would have.
TEST(AfpTextState, LongRepeatsAreDrawnOnlyUntilPastThePage) {
  // The limit is the bytes needed to cover twice the page's extent, plus some slack: at 3 pixels a
  // byte 2 * 816 / 3 + 128 = 672 of the 65535. Turned text is measured against the height of 1056
  // instead. The slack is built from 64, 66 or 126, which are even and hold whole repeats of their
  // row's string.
  const struct {
    const char* name;
    int32_t count;
    std::string repeat;
    int advance;
    uint16_t orientation;
    size_t most;  // bytes drawn at most
  } cases[] = {
      {"one byte", 65535, "Z", 1, 0, 2 * 816 + 2 * 64},
      {"two bytes, 3 pixels each", 65535, "AB", 3, 0, 2 * 816 / 3 + 2 * 64},
      {"turned: the page's height", 65535, "xyz", 1, 900, 2 * 1056 + 2 * 66},
      {"short: one run", 1000, "Q", 1, 0, 1000},
      {"odd stretch of double bytes", 65535, std::string("\x00\x41\x00", 3), 2, 0, 2 * 816 / 2 + 2 * 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextDoc t(96);
    t.d.textOrientation = c.orientation;
    AfpTest_Runs().advance = c.advance;
    ASSERT_EQ(t.Run(Esc(0xEE, Be(c.count) + c.repeat)), 1);
    std::string drawn;
    for (const std::string& run : AfpTest_Runs().runs) {
      // Each run starts on a whole repeat and on a pair.
      EXPECT_EQ(drawn.size() % c.repeat.size(), 0u);
      EXPECT_EQ(drawn.size() % 2, 0u);
      drawn += run;
    }
    EXPECT_LE(drawn.size(), c.most);
    // The lower bound keeps the cut from coming too early: more than 816 pixels' worth must be
    // drawn, which is 272 bytes at 3 pixels each. For the short row both bounds together demand
    // exactly 1000.
    EXPECT_GT(drawn.size(), c.count < 1024 ? size_t(c.count) - 1 : size_t(2 * 816 / (c.advance * 2)));
    // What was drawn is where the repeat starts; the position is where the whole puts it.
    std::string whole;
    while (whole.size() < size_t(c.count)) whole += c.repeat;
    // The count may end inside a repeat: 65535 bytes of AB finish on an A.
    whole.resize(size_t(c.count));
    EXPECT_EQ(whole.compare(0, drawn.size(), drawn), 0);
    EXPECT_EQ(t.d.inlinePosition, c.count * c.advance);
    if (c.count < 1024) {
      EXPECT_EQ(AfpTest_Runs().runs.size(), 1u);
    }
  }
}

TEST(AfpTextState, RulesMoveAndMeasureInEveryOrientation) {
  TextDoc t(96);
  // The width of 90 units is 6 pixels and half of it is 3. The rule's length of 300 units, or 20
  // pixels, does not move the position.
  ASSERT_EQ(t.Run(Esc(0xC7, Be(150)) + Chain(0xE7, Be(300) + Be(90) + std::string("\x80", 1))), 1);
  EXPECT_EQ(t.d.inlinePosition, 10 + 3) << "DBR in orientation 0 moves by half the width";
  t.d.textOrientation = 900;
  ASSERT_EQ(t.Run(Esc(0xE6, Be(300) + Be(90) + std::string("\x80", 1))), 1);
  EXPECT_EQ(t.d.inlinePosition, 13) << "rotated rules do not move";
  t.d.textOrientation = 1800;
  EXPECT_EQ(t.Run(Esc(0xE4, Be(300))), 1);
  EXPECT_EQ(t.Run(Esc(0xE4, "\x01")), 1) << "too short";
}

TEST(AfpTextState, TextFieldOfAnOverlayBeingDefinedIsOnlyRead) {
  TextDoc t(96);
  AfpResource r{};
  t.d.inResource = 1;
  t.d.overlayDefined = 1;
  t.d.currentResource = &r;
  t.d.header.length = 8;
  // No file: the empty field reads nothing.
  EXPECT_EQ(AfpProcessTextData(&t.d), 1);
  // The resource is marked as having text even though the field is empty.
  EXPECT_EQ(r.hasText, 1);
  // r is destroyed before t, so without this the document would still point at a dead object while
  // its destructor frees the lists.
  t.d.currentResource = nullptr;
}

TEST(AfpTextState, MakeTextFontSizesAndCharacterSets) {
  TextDoc t(96);
  DrawFontDesc font;
  ASSERT_EQ(MakeTextFont(&t.d, "Arial", 12, 1, 0, 1, 34, 700, 1, &font), 1);
  // 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels.
  EXPECT_DOUBLE_EQ(font.height, 16.0);
  EXPECT_EQ(font.logHeight, -16);
  EXPECT_EQ(font.charSet, 0);
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.underline, 1);
  EXPECT_STREQ(font.faceName, "Arial");
  t.d.codePage[0] = 'S';
  ASSERT_EQ(MakeTextFont(&t.d, "Symbol", 12, 0, 0, 0, 34, 700, 1, &font), 1);
  EXPECT_EQ(font.charSet, 186);
  // The same font object still held 700 from the first call, so 0 shows that the second call wrote
  // the weight anew.
  EXPECT_EQ(font.weight, 0) << "mode 0 leaves the style";
}

}  // namespace

namespace {

// The writer's text data, placed from model pixels at 96, 150 and 300 dpi,
// read back through the document's text state.
TEST(AfpTextState, TheWritersFieldsLeaveTheModelsState) {
  std::ifstream model(AfpTest_FixtureDir() + "/ptx_model.txt");
  ASSERT_TRUE(model.good());
  std::string name;
  int dpi, inlineOrigin, baselineOrigin, inlinePosition, baselinePosition, margin, increment, beforeLine;
  int rows = 0;
  // The read order has to match the columns of the model file. The name in the first column
  // selects the pair of data files for that row.
  while (model >> name >> dpi >> inlineOrigin >> baselineOrigin >> inlinePosition >> baselinePosition >> margin >>
         increment >> beforeLine) {
    ++rows;
    TextDoc t(dpi);
    ASSERT_EQ(t.Run(AfpTest_Bytes(AfpTest_FixtureDir() + "/ptx_" + name + ".bin")), 1) << name;
    EXPECT_EQ(t.d.inlineOrigin, inlineOrigin) << name;
    EXPECT_EQ(t.d.baselineOrigin, baselineOrigin) << name;
    EXPECT_EQ(t.d.inlinePosition, inlinePosition) << name;
    EXPECT_EQ(t.d.baselinePosition, baselinePosition) << name;
    EXPECT_EQ(t.d.inlineMargin, margin) << name;
    EXPECT_EQ(t.d.baselineIncrement, increment) << name;
    // A document of its own, so that nothing from the full field carries over. Its data shows the
    // inline position before a line is begun, with the baseline origin still 0.
    TextDoc cut(dpi);
    ASSERT_EQ(cut.Run(AfpTest_Bytes(AfpTest_FixtureDir() + "/ptx_" + name + "_noline.bin")), 1) << name;
    EXPECT_EQ(cut.d.inlinePosition, beforeLine) << name;
    EXPECT_EQ(cut.d.baselineOrigin, 0) << name;
  }
  // The loop also ends quietly at a row it can't parse, so the count is what makes a short or
  // damaged model file fail.
  EXPECT_EQ(rows, 3);
}

}  // namespace
