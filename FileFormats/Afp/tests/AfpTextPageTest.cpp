// Whole pages through fltLoad: rules drawn from presentation text at the
// model's pixels, font maps kept, and graphics orders gathered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AfpPendingDoubles.h"
#include "AfpTestSupport.h"
#include "AfpTextFixtures.h"

namespace {

// Big-endian, low 16 bits only: 14400 becomes 38 40.
std::string B16(int32_t v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
// Big-endian in three bytes: 12240 becomes 00 2F D0.
std::string B24(int32_t v) { return static_cast<char>((v >> 16) & 0xFF) + B16(v); }
// One control sequence. The length byte counts itself and the type, so Seq(0xC7, B16(1500)) is 04
// C7 05 DC. An odd type says another sequence follows directly; an even type ends the chain, and
// the next one would need 2B D3 again.
std::string Seq(uint8_t type, const std::string& params) {
  return std::string(1, static_cast<char>(params.size() + 2)) + static_cast<char>(type) + params;
}

// Letter page at 1440 L-units an inch.
std::string Geometry() { return std::string(2, '\0') + B16(14400) + B16(14400) + B24(12240) + B24(15840); }

// A 14-byte segment header: 0x70, then 0x0C for the twelve bytes that follow. Byte 7 carries the
// flags that decide whether the segment is new, appended or ignored.
std::string BeginSegment(uint8_t flags) {
  std::string s(14, '\0');
  s[0] = 0x70;
  s[1] = 0x0C;
  s[7] = static_cast<char>(flags);
  return s;
}

// The print position is (x, y); length runs along the rule and width across it, so for a rule with
// inline_ false the length goes down the page.
struct Rule {
  bool inline_;
  int32_t x, y, length, width;  // L-units
  uint16_t colour;
};

// The order matters: the test compares the walk's final colour and inline position with those of
// the last rule.
const Rule kRules[] = {{true, 1500, 3000, 1500, 45, 0x0002},
                       {false, 4500, 1500, 3000, 90, 0x0004},
                       {true, 7500, 9000, 2250, 150, 0x0001}};

// One page that feeds three checks: the rules for the pixels, one font group and one data resource
// for the list counts, and a graphics object for the gathered segments.
std::string RulePage() {
  std::string text(std::string("\x2B\xD3", 2));
  // 2B D3 opens the chain; every sequence in the loop has an odd type, so one prefix serves all
  // three rules.
  for (const Rule& r : kRules) {
    text += Seq(0x75, B16(r.colour) + std::string(1, '\0'));
    text += Seq(0xC7, B16(r.x)) + Seq(0xD3, B16(r.y));
    text += Seq(r.inline_ ? 0xE5 : 0xE7, B16(r.length) + B16(r.width) + std::string(1, '\0'));
  }
  text += Seq(0xF8, "");  // an unchained NOP ends the chain
  std::string s;
  AfpTest_Field(s, 0xA8A8, AfpTest_Name("DOC1"));
  AfpTest_Field(s, 0xA8AF, AfpTest_Name("PAGE1"));
  AfpTest_Field(s, 0xA6AF, Geometry());
  AfpTest_Field(s, 0xA69B, Geometry());
  // The group length 18 counts its own two bytes, then 8 + 4 + 2 + 2.
  AfpTest_Field(s, 0xAB8A,
                B16(18) + std::string("\x04\x24\x05\x01\x0C\x02\x84\x00", 8) + std::string(4, '\0') + B16(2304) +
                    B16(60));
  AfpTest_Field(s, 0xABC3, B16(7) + std::string("\x05\x02\xBE\x00\x03", 5));
  AfpTest_Field(s, 0xEE9B, text);
  AfpTest_Field(s, 0xA8BB, AfpTest_Name("G1"));
  // Twenty bytes starting with F6. MalformedGraphicsFieldsFailThePage breaks just these two
  // properties.
  AfpTest_Field(s, 0xA6BB, std::string("\xF6", 1) + std::string(4, '\0') + std::string(1, '\0') + B16(14400) +
                               B16(14400) + std::string(10, '\0'));
  AfpTest_Field(s, 0xEEBB, BeginSegment(0x00) + "ABC");
  AfpTest_Field(s, 0xEEBB, BeginSegment(0x06) + "DEF");
  AfpTest_Field(s, 0xEEBB, BeginSegment(0x80) + "XYZ");
  AfpTest_Field(s, 0xA9AF, AfpTest_Name("PAGE1"));
  AfpTest_Field(s, 0xA9A8, AfpTest_Name("DOC1"));
  return s;
}

// White sums to 765, and a fully drawn rule in a pure colour such as red only to 255, so the limit
// of 600 accepts coloured ink as well as black.
bool Inked(const AfpLoadCall& call, int32_t x, int32_t y) {
  const uint8_t* p = call.Pixel(x, y);
  return p[0] + p[1] + p[2] < 600;
}

TEST(AfpTextPage, RulesLandOnTheModelsPixelsAtEachResolution) {
  const std::string path = AfpTest_ScratchDir() + "/rules_page.afp";
  AfpTest_Write(path, RulePage());
  for (int32_t dpi : {96, 300}) {
    // L-units per pixel: 15 at 96 dpi and 4.8 at 300. The first rule, at (1500, 3000), then starts
    // at (100, 200) or, truncated, at (312, 625).
    const double f = 1440.0 / dpi;
    const int32_t width = static_cast<int32_t>(8.5 * dpi), height = 11 * dpi;
    AfpTest_WatchWalks();
    AfpLoadCall call(path, 1, width, height, dpi);
    ASSERT_EQ(call.Run(), 1) << dpi;
    // The observer stays installed until cleared, and would go on recording the loads of later
    // tests.
    Afp_SetWalkObserver(nullptr);
    ASSERT_EQ(call.pixels.size(), static_cast<size_t>(width) * height * 3);
    for (const Rule& r : kRules) {
      const double x = std::trunc(r.x / f), y = std::trunc(r.y / f);
      const double length = r.length / (r.inline_ ? f : f), w = r.width / f;
      // The probe lies halfway along the rule. At 96 dpi the first rule is 100 by 3 pixels, so it
      // is probed at (150, 201). The vertical rule is probed in the column of its print position,
      // x = 300.
      const double cx = r.inline_ ? x + length / 2 : x, cy = r.inline_ ? y + w / 2 : y + length / 2;
      EXPECT_TRUE(Inked(call, static_cast<int32_t>(cx), static_cast<int32_t>(cy))) << dpi << " rule at " << r.x;
      // Clear of the rule by twice its width on either side across it.
      const int32_t off = static_cast<int32_t>(w * 2 + 3);
      if (r.inline_) {
        EXPECT_FALSE(Inked(call, static_cast<int32_t>(cx), static_cast<int32_t>(cy) - off)) << dpi;
        EXPECT_FALSE(Inked(call, static_cast<int32_t>(cx), static_cast<int32_t>(cy) + off)) << dpi;
        // Three pixels past the end, which catches a rule drawn too long.
        EXPECT_FALSE(Inked(call, static_cast<int32_t>(x + length + 3), static_cast<int32_t>(cy))) << dpi;
      } else {
        EXPECT_FALSE(Inked(call, static_cast<int32_t>(cx) - off, static_cast<int32_t>(cy))) << dpi;
        EXPECT_FALSE(Inked(call, static_cast<int32_t>(cx) + off, static_cast<int32_t>(cy))) << dpi;
        EXPECT_FALSE(Inked(call, static_cast<int32_t>(cx), static_cast<int32_t>(y + length + 3))) << dpi;
      }
    }
    const AfpWalkSnapshot& walk = AfpTest_LastWalk();
    const Rule& last = kRules[2];
    // Drawing a rule does not move the print position: it is still the x set before the last rule,
    // 7500 / 15 = 500 at 96 dpi and 1562 at 300.
    EXPECT_EQ(walk.inlinePosition, static_cast<int32_t>(std::trunc(last.x / f)));
    EXPECT_EQ(walk.textColour, 0xFFFF0000u);
    EXPECT_EQ(walk.fontNames, 1);
    EXPECT_EQ(walk.dataResources, 1);
    EXPECT_EQ(walk.segments, "ABCDEF") << "new, appended, and a flagged segment that adds nothing";
    EXPECT_EQ(walk.graphicsUnitBase, 0);
  }
}

// Three ways to break a graphics object: a descriptor of 19 bytes instead of 20, one of full
// length that does not start with F6, and a segment that starts with 71 instead of 70. Each must
// end the load with kAfpBadGraphics, not with a page lacking its graphics.
TEST(AfpTextPage, MalformedGraphicsFieldsFailThePage) {
  const struct {
    uint16_t code;
    std::string data;
  } cases[] = {{0xA6BB, std::string("\xF6", 1) + std::string(18, '\0')},
               {0xA6BB, std::string(20, '\x01')},
               {0xEEBB, std::string("\x71", 1) + std::string(13, '\0')}};
  for (const auto& c : cases) {
    std::string s;
    AfpTest_Field(s, 0xA8A8, AfpTest_Name("DOC1"));
    AfpTest_Field(s, 0xA8AF, AfpTest_Name("PAGE1"));
    AfpTest_Field(s, 0xA6AF, Geometry());
    AfpTest_Field(s, 0xA8BB, AfpTest_Name("G1"));
    AfpTest_Field(s, c.code, c.data);
    AfpTest_Field(s, 0xA9AF, AfpTest_Name("PAGE1"));
    const std::string path = AfpTest_ScratchDir() + "/bad_graphics.afp";
    AfpTest_Write(path, s);
    AfpLoadCall call(path, 1, 816, 1056, 96);
    EXPECT_EQ(call.Run(), kAfpBadGraphics) << std::hex << c.code;
  }
}

}  // namespace

namespace {

struct GreyPage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Reads a binary PGM of one byte a pixel. If the header does not parse, the page comes back
// without pixels, so callers check the size before they index.
GreyPage ReadPgm(const std::string& path) {
  GreyPage page;
  const std::string bytes = AfpTest_Bytes(path);
  int maxValue = 0, consumed = 0;
  // %n stores how many characters the header took and is not counted in the result, hence 3 and
  // not 4.
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &page.width, &page.height, &maxValue, &consumed) != 3) return page;
  // One whitespace byte separates the header from the pixels; without the + 1 the whole picture
  // would shift by a pixel.
  page.pixels.assign(bytes.begin() + consumed + 1, bytes.end());
  return page;
}

// Intersection over union of two coverage maps (0 paper .. 1 ink) inside a
// box: the sum of the smaller share over the sum of the larger.
double BoxIoU(const std::function<double(int, int)>& a, const std::function<double(int, int)>& b, int x0, int y0,
              int x1, int y1) {
  // Two pixels with shares 1, 1 against 1, 0.5 give 1.5 / 2 = 0.75.
  double both = 0, either = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double p = a(x, y), q = b(x, y);
      both += std::min(p, q);
      either += std::max(p, q);
    }
  // Two blank boxes agree fully, and the division by zero is avoided.
  return either > 0 ? both / either : 1.0;
}

TEST(AfpTextPage, RulesMatchTheReferencePageOfTheSameModel) {
  std::ifstream listing(AfpTest_FixtureDir() + "/text_rules.txt");
  if (!listing) GTEST_SKIP() << "the writer had no PIL for the reference pages";
  struct Box {
    int dpi, x0, y0, x1, y1;
    double width;
    int ink;  // RGB sum of the rule's colour
  };
  std::vector<Box> boxes;
  // Reading stops at the first entry that does not parse, so the count below also catches a
  // damaged listing.
  for (Box b; listing >> b.dpi >> b.x0 >> b.y0 >> b.x1 >> b.y1 >> b.width >> b.ink;) boxes.push_back(b);
  ASSERT_EQ(boxes.size(), 12u);
  for (int32_t dpi : {96, 300}) {
    const GreyPage expected = ReadPgm(AfpTest_FixtureDir() + "/text_rules_" + std::to_string(dpi) + ".pgm");
    ASSERT_GT(expected.width, 0);
    // The page is loaded at the reference's own size, so one (x, y) means the same place in both.
    AfpLoadCall call(AfpTest_Fixture("text_rules"), 1, expected.width, expected.height, dpi);
    ASSERT_EQ(call.Run(), 1);
    ASSERT_EQ(call.pixels.size(), static_cast<size_t>(expected.width) * expected.height * 3);
    // A box widened by its margin may reach past the page; both maps count that area as paper, so
    // it leaves the score alone.
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < expected.width && y < expected.height; };
    for (const Box& b : boxes) {
      if (b.dpi != dpi) continue;
      auto rendered = [&](int x, int y) {
        if (!inside(x, y)) return 0.0;
        const uint8_t* p = call.Pixel(x, y);
        // Scales by the rule's own colour so that it compares with a grey reference. With ink 255,
        // a pixel sum of 255 gives 1, 510 gives 0.5 and white gives 0; darker sums are cut to 1
        // below.
        const double share = (765.0 - (p[0] + p[1] + p[2])) / (765.0 - b.ink);
        return std::max(0.0, std::min(1.0, share));
      };
      auto reference = [&](int x, int y) {
        // The reference is black on white: 0 is full ink, 255 paper.
        return inside(x, y) ? 1.0 - expected.pixels[static_cast<size_t>(y) * expected.width + x] / 255.0 : 0.0;
      };
      // The margin brings stray ink beside the rule into the score, where it lowers the result.
      const int m = 4;
      const double iou = BoxIoU(rendered, reference, b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m);
      // In a rule up to 3 pixels wide the edge pixels make up much of the area, so the same small
      // edge difference costs more; hence the lower limit.
      EXPECT_GE(iou, b.width <= 3.0 ? 0.9 : 0.95) << dpi << " dpi rule at " << b.x0 << "," << b.y0;
    }
  }
}

}  // namespace

namespace {

// A Map Coded Font format 2 group mapping id 1 to an FGID.
std::string GridGroup(int32_t fgid, int32_t width) {
  return B16(18) + std::string("\x04\x24\x05\x01\x0C\x02\x84\x00", 8) + std::string(4, '\0') + B16(fgid) +
         B16(width);
}

// A resource group with segment S1 of the given fields, then one letter
// page of the given fields, written to the scratch folder.
std::string WriteSegmentPage(const std::string& name, const std::string& segment, const std::string& page) {
  // The resource group comes before the document, so S1 is already known when the page includes
  // it. No text descriptor (0xA69B) is written here: a caller whose page needs one puts it in the
  // page argument.
  std::string s;
  AfpTest_Field(s, 0xA8C6, AfpTest_Name("GROUP"));
  AfpTest_Field(s, 0xA8CE, AfpTest_Name("S1"));
  AfpTest_Field(s, 0xA85F, AfpTest_Name("S1"));
  s += segment;
  AfpTest_Field(s, 0xA95F);
  AfpTest_Field(s, 0xA9CE);
  AfpTest_Field(s, 0xA9C6);
  AfpTest_Field(s, 0xA8A8, AfpTest_Name("DOC1"));
  AfpTest_Field(s, 0xA8AF, AfpTest_Name("PAGE1"));
  AfpTest_Field(s, 0xA6AF, Geometry());
  s += page;
  AfpTest_Field(s, 0xA9AF, AfpTest_Name("PAGE1"));
  AfpTest_Field(s, 0xA9A8, AfpTest_Name("DOC1"));
  // The name becomes the file name, so a second call with the same name overwrites the first
  // stream.
  const std::string path = AfpTest_ScratchDir() + "/" + name + ".afp";
  AfpTest_Write(path, s);
  return path;
}

std::string IncludeS1() {
  std::string s;
  // Six zero bytes are the two 3-byte offsets, so the segment lands at the page's origin.
  AfpTest_Field(s, 0xAF5F, AfpTest_Name("S1") + std::string(6, '\0'));
  return s;
}

// A page segment maps its own fonts; the page's maps are as before after it.
TEST(AfpTextPage, AnIncludedSegmentWorksOnACopyOfThePagesFontMaps) {
  const std::string grid = GridGroup(2304, 60);
  std::string segment, page;
  // The segment brings two groups of its own in this field and one more in the 0xB18A field,
  // against the page's single group. The final counts of 1 and 0 show that none of the three
  // reached the page's lists.
  AfpTest_Field(segment, 0xAB8A, grid + grid);
  // 1C is 28, the size of the one group that follows the four-byte head.
  AfpTest_Field(segment, 0xB18A, std::string("\x1C\x00\x00\x00", 4) + std::string(28, '\x46'));
  AfpTest_Field(page, 0xAB8A, grid);
  const std::string path = WriteSegmentPage("segment_fonts", segment, page + IncludeS1());
  AfpTest_WatchWalks();
  AfpLoadCall call(path, 1, 816, 1056, 96);
  ASSERT_EQ(call.Run(), 1);
  Afp_SetWalkObserver(nullptr);
  EXPECT_EQ(AfpTest_LastWalk().log.count, 1) << "the segment was drawn";
  EXPECT_EQ(AfpTest_LastWalk().fontNames, 1);
  EXPECT_EQ(AfpTest_LastWalk().codedFonts, 0);
}

// A segment's text starts from the page set-up's state, whether or not the
// page had a text object before the include (a rule the segment draws in
// the default colour is inked), and the page's colour and print position
// are as the page left them afterwards. The segment's text stands in its
// own space, placed at the include's offset.
TEST(AfpTextPage, AnIncludedSegmentStartsItsTextAfreshAndLeavesThePagesState) {
  // Sets no colour, so it shows which colour the segment begins with. At 96 dpi it is 100 pixels
  // long and 6 wide from (100, 200).
  const std::string segmentRule = std::string("\x2B\xD3", 2) + Seq(0xC7, B16(1500)) + Seq(0xD3, B16(3000)) +
                                  Seq(0xE5, B16(1500) + B16(90) + std::string(1, '\0')) + Seq(0xF8, "");
  // Leaves a colour and a print position of (300, 400) behind and draws nothing; the segment must
  // neither take these over nor change them.
  const std::string pageText = std::string("\x2B\xD3", 2) + Seq(0x75, B16(0x0002) + std::string(1, '\0')) +
                               Seq(0xC7, B16(4500)) + Seq(0xD3, B16(6000)) + Seq(0xF8, "");
  const struct {
    bool pageTextFirst;
    int32_t offset;  // L-units both ways; 1500 is 100 px at 96 dpi
  } cases[] = {{false, 0}, {true, 0}, {false, 1500}};
  for (const auto& c : cases) {
    const bool pageTextFirst = c.pageTextFirst;
    SCOPED_TRACE(testing::Message() << pageTextFirst << " at " << c.offset);
    std::string segment, page, include;
    AfpTest_Field(segment, 0xEE9B, segmentRule);
    AfpTest_Field(page, 0xA69B, Geometry());
    if (pageTextFirst) AfpTest_Field(page, 0xEE9B, pageText);
    AfpTest_Field(include, 0xAF5F, AfpTest_Name("S1") + std::string(1, '\0') + B16(c.offset) + std::string(1, '\0') +
                                       B16(c.offset));
    const std::string path = WriteSegmentPage("segment_text_state", segment, page + include);
    AfpTest_WatchWalks();
    AfpLoadCall call(path, 1, 816, 1056, 96);
    ASSERT_EQ(call.Run(), 1);
    Afp_SetWalkObserver(nullptr);
    // The rule from (100, 200) to (200, 200) of the segment, 6 px wide, in black.
    const int32_t shift = c.offset / 15;
    // The middle of the rule: half of its length of 100 and half of its width of 6.
    const uint8_t* p = call.Pixel(150 + shift, 203 + shift);
    EXPECT_LT(p[0] + p[1] + p[2], 100) << "the segment's rule is black";
    if (shift != 0) {
      p = call.Pixel(150, 203);
      EXPECT_EQ(p[0] + p[1] + p[2], 765) << "nothing where the rule would stand unmoved";
    }
    const AfpWalkSnapshot& walk = AfpTest_LastWalk();
    // With page text these are its own values, 4500 / 15 = 300 and 6000 / 15 = 400. Without it
    // they are the defaults, untouched by the segment's move to (100, 200).
    EXPECT_EQ(walk.textColour, pageTextFirst ? 0xFF0000C8u : 0u);
    EXPECT_EQ(walk.inlinePosition, pageTextFirst ? 300 : 0);
    EXPECT_EQ(walk.baselinePosition, pageTextFirst ? 400 : 0);
  }
}

// A font id the segment maps itself is the segment's, not the page's copy
// of it; the page's map of it is as before after the include.
TEST(AfpTextPage, ASegmentsOwnMapOfAnIdWinsOverThePages) {
  std::string segment, page, after;
  // Id 1 is mapped three times: to 2308 by the segment, and to 2304 and 416 by the page. The run
  // in the segment must get Times New Roman and the run after it Arial, so the first of the page's
  // two groups counts.
  AfpTest_Field(segment, 0xAB8A, GridGroup(2308, 80));
  // Selects font 1, then shows one byte. DA is even and so ends the chain.
  AfpTest_Field(segment, 0xEE9B, std::string("\x2B\xD3", 2) + Seq(0xF1, std::string(1, '\x01')) + Seq(0xDA, "\xC1"));
  AfpTest_Field(page, 0xAB8A, GridGroup(2304, 80) + GridGroup(416, 80));
  AfpTest_Field(after, 0xEE9B, std::string("\x2B\xD3", 2) + Seq(0xF1, std::string(1, '\x01')) + Seq(0xDA, "\xC2"));
  const std::string path = WriteSegmentPage("segment_font_id", segment, page + IncludeS1() + after);
  // Static because the hook is a lambda without captures and can reach no local of the test;
  // cleared so that a repeated run starts empty.
  static std::vector<std::string> faces;
  faces.clear();
  Afp_SetTextHooks([](AfpDocument* d, int32_t, const uint8_t*, int32_t) {
                     faces.push_back(d->fontDesc.faceName);
                     return 1;
                   },
                   nullptr);
  AfpTest_WatchWalks();
  AfpLoadCall call(path, 1, 816, 1056, 96);
  const int status = call.Run();
  Afp_SetWalkObserver(nullptr);
  // Hooks and observer are removed before the first assertion, since a failed ASSERT leaves the
  // test at once and would leave them set for later tests.
  Afp_SetTextHooks(nullptr, nullptr);
  ASSERT_EQ(status, 1);
  EXPECT_EQ(faces, (std::vector<std::string>{"Times New Roman", "Arial"}));
  EXPECT_EQ(AfpTest_LastWalk().fontNames, 2) << "the page's two entries";
}

}  // namespace

namespace {

// Text state lives in each call's document: loads of one page with rules in
// several threads draw the same pixels.
TEST(AfpTextPage, ConcurrentLoadsOfATextPageDrawAlike) {
  // Both vectors have their full size before a thread starts, and each thread writes only element
  // t, so no lock is needed.
  std::vector<std::vector<uint8_t>> pages(4);
  std::vector<int> results(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      AfpLoadCall load(AfpTest_Fixture("text_rules"), 1, 816, 1056, 96);
      results[t] = load.Run();
      pages[t] = load.pixels;
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(results[t], 1) << t;
    EXPECT_EQ(pages[t], pages[0]) << t;
  }
  // Four blank pages would also be equal, so at least one byte must differ from white.
  EXPECT_NE(std::count(pages[0].begin(), pages[0].end(), 0xFF), static_cast<long>(pages[0].size()));
}

}  // namespace

namespace {

// Rules in rotated text: orientation 2700 (STO 90, 0) measures the baseline
// from the right edge, 900 (STO 270, 180) the inline position from the
// bottom; 1800 draws nothing.
TEST(AfpTextPage, RotatedRulesLandWhereTheirOrientationPutsThem) {
  // All cases print at inline 1500 and baseline 3000, 100 and 200 pixels. At 2700 the column is
  // 816 - 200 = 616 and the rule runs down rows 100 to 200. At 900 it is column 200, starting 100
  // above the bottom and running up, rows 956 to 856. In the third case x is the left end, 616 -
  // 100 = 516.
  const struct {
    int32_t i, b;
    bool inlineRule;
    int32_t x, y0, y1;  // the rule's column and rows at 96 dpi, or x -1 for none
  } cases[] = {{90, 0, true, 816 - 200, 100, 200},
               {270, 180, true, 200, 1056 - 200, 1056 - 100},
               {90, 0, false, 816 - 200 - 100, 0, 0},
               {180, 90, true, -1, 0, 0}};
  for (const auto& c : cases) {
    // The degrees sit above the low seven bits: 90 << 7 is 2D 00 and 270 << 7 is 87 00.
    const std::string text = std::string("\x2B\xD3", 2) + Seq(0xF7, B16(c.i << 7) + B16(c.b << 7)) +
                             Seq(0xC7, B16(1500)) + Seq(0xD3, B16(3000)) +
                             Seq(c.inlineRule ? 0xE4 : 0xE6, B16(1500) + B16(90) + std::string(1, '\0'));
    std::string s;
    AfpTest_Field(s, 0xA8A8, AfpTest_Name("DOC1"));
    AfpTest_Field(s, 0xA8AF, AfpTest_Name("PAGE1"));
    AfpTest_Field(s, 0xA6AF, Geometry());
    AfpTest_Field(s, 0xA69B, Geometry());
    AfpTest_Field(s, 0xEE9B, text);
    AfpTest_Field(s, 0xA9AF, AfpTest_Name("PAGE1"));
    AfpTest_Field(s, 0xA9A8, AfpTest_Name("DOC1"));
    const std::string path = AfpTest_ScratchDir() + "/rotated_rule.afp";
    AfpTest_Write(path, s);
    AfpLoadCall call(path, 1, 816, 1056, 96);
    ASSERT_EQ(call.Run(), 1);
    int inked = 0;
    // Counts over the whole page, so a rule at 1800 is noticed wherever it might land.
    for (int32_t y = 0; y < 1056; ++y)
      for (int32_t x = 0; x < 816; ++x) inked += Inked(call, x, y);
    if (c.x < 0) {
      EXPECT_EQ(inked, 0) << "orientation 1800 draws no rule";
      continue;
    }
    if (c.inlineRule) {
      EXPECT_TRUE(Inked(call, c.x, (c.y0 + c.y1) / 2)) << c.i;
      EXPECT_FALSE(Inked(call, c.x, c.y0 - 10)) << c.i;
      EXPECT_FALSE(Inked(call, c.x, c.y1 + 10)) << c.i;
      // Twenty pixels clear the rule's width of 6, so this fails if the rule lies along the row
      // instead of the column.
      EXPECT_FALSE(Inked(call, c.x + 20, (c.y0 + c.y1) / 2)) << c.i;
    } else {
      // A B-axis rule at 2700 runs left from the print position along the row.
      EXPECT_TRUE(Inked(call, c.x + 50, 100)) << c.i;
      // Column 506 is past the left end at 516, and row 130 below is well clear of a 6-pixel rule
      // at row 100.
      EXPECT_FALSE(Inked(call, c.x - 10, 100)) << c.i;
      EXPECT_FALSE(Inked(call, c.x + 50, 130)) << c.i;
    }
  }
}

}  // namespace

namespace {

// Loads of the text pages in several threads draw the same pixels: fonts,
// code pages and text state are per call.
TEST(AfpTextPage, ConcurrentLoadsOfTheTextPagesDrawAlike) {
  // Asked for here, so the pages are made before any thread starts.
  const std::string path = AfpTest_TextFixtureDir() + "/text_pages.afp";
  constexpr int kPages = 6, kLoads = 12;
  std::vector<std::vector<uint8_t>> pages(kLoads);
  std::vector<int> results(kLoads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kLoads; ++t)
    threads.emplace_back([&, t] {
      // Load t takes page 1 + t % 6, so loads 6 to 11 repeat the pages of loads 0 to 5 and are
      // compared with them below.
      AfpLoadCall load(path, 1 + t % kPages, 816, 1056, 96);
      results[t] = load.Run();
      pages[t] = load.pixels;
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kLoads; ++t) {
    EXPECT_EQ(results[t], 1) << t;
    EXPECT_EQ(pages[t], pages[t % kPages]) << "page " << 1 + t % kPages;
  }
  for (int t = 0; t < kPages; ++t)
    EXPECT_NE(std::count(pages[t].begin(), pages[t].end(), 0xFF), static_cast<long>(pages[t].size())) << t;
}

}  // namespace
