// Page rendering through fltLoad: the rows and their flags, text where the
// layout put it, backgrounds, the host's own engine, and concurrent pages.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RtfLoad.h"
#include "RtfPageLoads.h"
#include "RtfTestSupport.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace {
using rtf_test::MemoryFile;
using rtf_test::LoadCall;
using rtf_test::LoadPagesTogether;
using rtf_test::Rows;

const char kTwoPages[] = "{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margt1440 First page text\\page Second\\par}";

TEST(RtfRender, RowFlags) {
  EXPECT_EQ(RtfLoad_RowFlags(0, 1), 15u);
  EXPECT_EQ(RtfLoad_RowFlags(0, 2), 7u);
  EXPECT_EQ(RtfLoad_RowFlags(1, 2), 11u);
  EXPECT_EQ(RtfLoad_RowFlags(5, 9), 3u);
}

TEST(RtfRender, TextWhereTheLayoutPutsIt) {
  MemoryFile file(kTwoPages);
  LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  const Rows& rows = call.rows;
  ASSERT_EQ(rows.height, 1056);
  ASSERT_EQ(rows.width, 816);
  ASSERT_EQ(rows.rows.size(), 1056u);
  EXPECT_EQ(rows.flags.front(), 7u);
  EXPECT_EQ(rows.flags[1], 3u);
  EXPECT_EQ(rows.flags.back(), 11u);
  // One line of 12-point text at the one-inch margins.
  EXPECT_GT(rows.Dark(96, 96, 300, 120), 50);
  EXPECT_EQ(rows.Dark(0, 0, 816, 90), 0);
  EXPECT_EQ(rows.Dark(0, 130, 816, 1056), 0);
  EXPECT_EQ(rows.Dark(0, 0, 90, 1056), 0);
}

TEST(RtfRender, SecondPageHoldsItsOwnText) {
  MemoryFile file(kTwoPages);
  LoadCall first(file, 1, 96), second(file, 2, 96);
  ASSERT_EQ(first.Run(), VK_SUCCESS);
  ASSERT_EQ(second.Run(), VK_SUCCESS);
  const int a = first.rows.Dark(96, 96, 400, 120), b = second.rows.Dark(96, 96, 400, 120);
  EXPECT_GT(b, 20);
  // "Second" is shorter than "First page text".
  EXPECT_LT(b, a);
}

TEST(RtfRender, CentredAndRightAlignedLines) {
  MemoryFile file("{\\rtf1\\paperw12240\\margl1440\\margr1440\\margt1440 \\pard\\qc Centre\\par\\pard\\qr Right\\par}");
  LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // The text width runs from 96 to 720 pixels: centre near 408, right near 720.
  EXPECT_EQ(call.rows.Dark(96, 96, 340, 120), 0);
  EXPECT_GT(call.rows.Dark(340, 96, 480, 120), 20);
  EXPECT_EQ(call.rows.Dark(96, 120, 600, 145), 0);
  EXPECT_GT(call.rows.Dark(620, 120, 722, 145), 20);
}

TEST(RtfRender, CutParagraphContinuesAtTheTopOfTheNextPage) {
  // Twelve exact lines of 300 twips with half an inch before; the body holds ten.
  std::string rtf = "{\\rtf1\\paperw12240\\paperh4820\\margt500\\margb500\\margl1440 \\pard\\nowidctlpar\\sl-300\\sb720 ";
  for (int i = 0; i < 12; ++i) rtf += std::string(i ? "\\line " : "") + "Line" + std::to_string(i);
  MemoryFile file(rtf + "\\par}");
  LoadCall second(file, 2, 96);
  ASSERT_EQ(second.Run(), VK_SUCCESS);
  // The margin is 33 pixels: the first line of the part right below it.
  EXPECT_EQ(second.rows.Dark(0, 0, 816, 33), 0);
  EXPECT_GT(second.rows.Dark(96, 33, 400, 55), 20);
}

TEST(RtfRender, BackgroundOfKind12FillsThePage) {
  MemoryFile file(kTwoPages);
  LoadCall red(file, 1, 48), white(file, 1, 48);
  red.load.BackgroundFlag = 12;
  red.load.BackgroundColor = 0x000000FF;  // red in the low byte
  white.load.BackgroundFlag = 12;
  white.load.BackgroundColor = 0x12FFFFFF;
  ASSERT_EQ(red.Run(), VK_SUCCESS);
  ASSERT_EQ(white.Run(), VK_SUCCESS);
  const uint8_t* corner = red.rows.rows.back().data();
  // Rows are blue, green, red.
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[2], 255);
  const uint8_t* plain = white.rows.rows.back().data();
  EXPECT_EQ(plain[0], 255);
  EXPECT_EQ(plain[1], 255);
}

TEST(RtfRender, HostEngineGetsNoRows) {
  MemoryFile file(kTwoPages);
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &engine), VK_SUCCESS);
  LoadCall call(file, 1, 96);
  call.load.Engine = engine;
  EXPECT_EQ(call.Run(), VK_SUCCESS);
  EXPECT_TRUE(call.rows.rows.empty());
  V_Drw_Destroy(engine);
}

TEST(RtfRender, PagesLoadedTogetherEqualPagesLoadedAlone) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 300; ++i) rtf += "Paragraph " + std::to_string(i) + " of the concurrent page test.\\par ";
  rtf += "}";
  LoadPagesTogether(rtf);
}

// Tables with shaded cells, borders, a repeated header row and rows cut
// between pages, and a frame: concurrent pages share their layouts.
TEST(RtfRender, TablePagesLoadedTogetherEqualPagesLoadedAlone) {
  std::string rtf = "{\\rtf1{\\colortbl;\\red40\\green40\\blue40;} \\pard\\absw2000\\posx3000 frame\\par ";
  std::string tall;
  for (int k = 0; k < 80; ++k) tall += " words\\line";
  for (int i = 0; i < 200; ++i) {
    rtf += std::string("\\trowd") + (i == 0 ? "\\trhdr" : "") +
           "\\clbrdrt\\brdrdb\\brdrw30\\clbrdrb\\brdrs\\brdrw15\\clcbpat1\\cellx3000\\clvertalc\\cellx6000 "
           "\\pard\\intbl Cell " + std::to_string(i) + (i % 50 == 7 ? tall : std::string()) +
           "\\cell \\pard\\intbl second\\cell \\row ";
  }
  rtf += "\\pard after\\par}";
  LoadPagesTogether(rtf);
}

}  // namespace

namespace {
TEST(RtfRender, HeaderAndFooterAreDrawn) {
  MemoryFile file("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margt1440\\margb1440\\headery720\\footery720"
                  "{\\header \\pard Head\\par}{\\footer \\pard Foot\\par} Body\\par}");
  LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // \headery is 48 pixels from the top; the footer's line ends 48 above the bottom.
  EXPECT_GT(call.rows.Dark(96, 48, 300, 70), 20);
  EXPECT_GT(call.rows.Dark(96, 96, 300, 120), 20);
  EXPECT_GT(call.rows.Dark(96, 1056 - 48 - 24, 300, 1056 - 46), 20);
  EXPECT_EQ(call.rows.Dark(0, 130, 816, 1056 - 80), 0);
}
}  // namespace

namespace {
// A ruled one-row table in a header and in a footer: its text and borders
// where the rows stand (96 dpi: \headery 48 pixels down, lines of 20
// pixels (\sl-300), rows of 40 (\trrh-600)).
TEST(RtfRender, TablesOfHeaderAndFooterAreDrawn) {
  const std::string row = "\\trowd\\trrh-600\\clbrdrt\\brdrs\\brdrw20\\clbrdrb\\brdrs\\brdrw20\\cellx4320"
                          "\\pard\\intbl\\sl-300 Cell\\cell\\row ";
  MemoryFile file("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margt1440\\margb1440\\headery720\\footery720"
                  "{\\header \\pard\\sl-300 Head\\par " + row + "\\pard\\sl-300 After\\par}"
                  "{\\footer " + row + "\\pard\\sl-300 Foot\\par}\\pard\\sl-300 Body\\par}");
  LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // The row's top and bottom borders run across its cell, 288 pixels wide.
  EXPECT_GT(call.rows.Dark(96, 66, 384, 70), 250);
  EXPECT_GT(call.rows.Dark(96, 106, 384, 110), 250);
  EXPECT_GT(call.rows.Dark(96, 72, 200, 104), 20);   // its text
  EXPECT_GT(call.rows.Dark(96, 110, 200, 130), 20);  // the paragraph after it
  // The footer's row stands above its last line, which ends 48 above the bottom.
  const int bottom = 1056 - 48;
  EXPECT_GT(call.rows.Dark(96, bottom - 62, 384, bottom - 58), 250);
  EXPECT_GT(call.rows.Dark(96, bottom - 22, 384, bottom - 18), 250);
  EXPECT_GT(call.rows.Dark(96, bottom - 20, 200, bottom), 20);
}

// The header's shapes are drawn behind all its text first and in front of
// it last: a white rectangle anchored in the second paragraph and standing
// over the first hides the first's text only in front of the text.
TEST(RtfRender, HeaderShapesBehindAndInFrontOfAllItsText) {
  auto page = [](int behind) {
    const std::string shape = std::string("{\\shp{\\*\\shpinst\\shpleft0\\shptop-300\\shpright4320\\shpbottom0") +
                              "\\shpwr3\\shpfblwtxt" + std::to_string(behind) +
                              "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 2}}{\\sp{\\sn fillColor}"
                              "{\\sv 16777215}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fBehindDocument}{\\sv " +
                              std::to_string(behind) + "}}}}";
    MemoryFile file("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margt1440\\headery720"
                    "{\\header \\pard\\sl-300 Hidden words\\par \\pard\\sl-300 " + shape + "Second\\par}"
                    "\\pard\\sl-300 Body\\par}");
    LoadCall call(file, 1, 96);
    EXPECT_EQ(call.Run(), VK_SUCCESS);
    // The first line: 48 to 68 pixels down; the second below it.
    return std::make_pair(call.rows.Dark(96, 48, 384, 68), call.rows.Dark(96, 68, 384, 88));
  };
  const auto behind = page(1), front = page(0);
  EXPECT_GT(behind.first, 20);
  EXPECT_EQ(front.first, 0);
  EXPECT_GT(behind.second, 20);
  EXPECT_GT(front.second, 20);
}

// Pages with a header table loaded on eight threads from one parse.
TEST(RtfRender, PagesWithAHeaderTableLoadTogether) {
  std::string rtf = "{\\rtf1{\\header \\trowd\\clbrdrb\\brdrs\\cellx3000\\cellx6000\\pard\\intbl Left\\cell "
                    "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\cell\\row \\pard\\par}";
  for (int i = 0; i < 4; ++i) rtf += "\\pard Page " + std::to_string(i) + "\\page ";
  rtf += "\\pard last\\par}";
  LoadPagesTogether(rtf);
}
}  // namespace

namespace {
TEST(RtfRender, SpaceBeforeOnceAndBordersAroundTheText) {
  MemoryFile file("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440 "
                  "\\pard\\sb1440\\brdrb\\brdrs\\brdrw30\\brsp20 Text\\par}");
  LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // The margin and the space before: the line starts 192 pixels down.
  EXPECT_EQ(call.rows.Dark(0, 0, 816, 190), 0);
  EXPECT_GT(call.rows.Dark(96, 192, 200, 215), 20);
  // The bottom border runs across the text width below the line.
  EXPECT_GT(call.rows.Dark(500, 205, 700, 222), 100);
  EXPECT_EQ(call.rows.Dark(500, 150, 700, 205), 0);
}

// Writers name all four sides and mark the unused ones \brdrnone: only the
// sides with a style are drawn, and only they take room.
TEST(RtfRender, ParagraphBorderDrawsOnlyItsStyledSides) {
  struct Case {
    const char* words;
    bool top, right, bottom;
  } cases[] = {
      {"\\brdrt\\brdrnone\\brdrl\\brdrnone\\brdrb\\brdrs\\brdrw30\\brsp20\\brdrr\\brdrnone", false, false, true},
      {"\\brdrb\\brdrs\\brdrw30", false, false, true},
      {"\\box\\brdrs\\brdrw30", true, true, true},
      {"\\brdrt\\brdrs\\brdrw30\\brdrb\\brdrnone\\brdrr\\brdrs\\brdrw30", true, true, false},
  };
  for (const Case& c : cases) {
    MemoryFile file(std::string("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440 \\pard\\sb960") +
                    c.words + " Text\\par}");
    LoadCall call(file, 1, 96);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    // Far from the word: the top edge at y 160, the right edge at x 720.
    EXPECT_EQ(call.rows.Dark(500, 156, 700, 164) > 100, c.top) << c.words;
    EXPECT_EQ(call.rows.Dark(714, 164, 726, 176) > 5, c.right) << c.words;
    EXPECT_EQ(call.rows.Dark(500, 166, 700, 200) > 100, c.bottom) << c.words;
  }
}

TEST(RtfRender, ShadedParagraph) {
  MemoryFile file("{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\paperw12240\\margl1440\\margr1440\\margt1440 "
                  "\\pard\\cbpat1 Shaded\\par}");
  LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  // A black background over the line's box.
  EXPECT_GT(call.rows.Dark(400, 100, 700, 112), 3000);
}
}  // namespace

namespace {
TEST(RtfRender, TabLeaderFillsTheTab) {
  MemoryFile plain("{\\rtf1\\paperw12240\\margl1440\\margt1440 \\pard\\tx7200 Name\\tab 12\\par}");
  MemoryFile dotted("{\\rtf1\\paperw12240\\margl1440\\margt1440 \\pard\\tldot\\tx7200 Name\\tab 12\\par}");
  MemoryFile ruled("{\\rtf1\\paperw12240\\margl1440\\margt1440 \\pard\\tlth\\tx7200 Name\\tab 12\\par}");
  LoadCall a(plain, 1, 96), b(dotted, 1, 96), c(ruled, 1, 96);
  ASSERT_EQ(a.Run(), VK_SUCCESS);
  ASSERT_EQ(b.Run(), VK_SUCCESS);
  ASSERT_EQ(c.Run(), VK_SUCCESS);
  // Between the name and the stop at 5 inches (480 pixels from the left edge).
  EXPECT_EQ(a.rows.Dark(200, 96, 560, 125), 0);
  EXPECT_GT(b.rows.Dark(200, 96, 560, 125), 30);
  EXPECT_GT(c.rows.Dark(200, 96, 560, 125), b.rows.Dark(200, 96, 560, 125));
}
}  // namespace

namespace {
struct PageBorderCase {
  const char* options;
  bool onFirst, onSecond;
};

TEST(RtfRender, PageBorderOptions) {
  const PageBorderCase cases[] = {{"", true, true}, {"\\pgbrdropt1", true, false}, {"\\pgbrdropt2", false, true},
                                  {"\\pgbrdropt3", true, true}, {"\\pgbrdropt39", false, false}};
  for (const PageBorderCase& c : cases) {
    // A top border 0.25 inch above the 1-inch margin: at 72 pixels of 96.
    MemoryFile file(std::string("{\\rtf1\\paperw12240\\paperh15840\\margt1440\\margl1440\\margr1440 ") + c.options +
                    "\\pgbrdrt\\brdrs\\brdrw30\\brsp360 One\\page Two\\par}");
    LoadCall first(file, 1, 96), second(file, 2, 96);
    ASSERT_EQ(first.Run(), VK_SUCCESS);
    ASSERT_EQ(second.Run(), VK_SUCCESS);
    EXPECT_EQ(first.rows.Dark(200, 68, 700, 76) > 200, c.onFirst) << c.options;
    EXPECT_EQ(second.rows.Dark(200, 68, 700, 76) > 200, c.onSecond) << c.options;
  }
}
}  // namespace

namespace {
TEST(RtfRender, ListLabelLeftOfTheText) {
  const std::string tables =
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
      "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  MemoryFile listed("{\\rtf1\\margl1440\\margt1440" + tables + "\\pard\\ls1\\fi-360\\li720 One\\par}");
  MemoryFile plain("{\\rtf1\\margl1440\\margt1440" + tables + "\\pard\\li720 One\\par}");
  LoadCall a(listed, 1, 96), b(plain, 1, 96);
  ASSERT_EQ(a.Run(), VK_SUCCESS);
  ASSERT_EQ(b.Run(), VK_SUCCESS);
  // The label between 0.25 and 0.5 inch from the margin, the text at 0.5.
  EXPECT_GT(a.rows.Dark(96 + 22, 96, 96 + 46, 120), 5);
  EXPECT_EQ(b.rows.Dark(96 + 22, 96, 96 + 46, 120), 0);
  EXPECT_GT(a.rows.Dark(96 + 47, 96, 96 + 100, 120), 20);
  EXPECT_EQ(a.rows.Dark(96 + 47, 96, 96 + 100, 120), b.rows.Dark(96 + 47, 96, 96 + 100, 120));
}
}  // namespace

namespace {
TEST(RtfRender, FootnotesAtThePageBottom) {
  MemoryFile file(
      "{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 Body{\\super\\chftn}"
      "{\\footnote\\pard{\\super\\chftn} The note text of some length.}\\par\\page Second page without notes\\par}");
  LoadCall first(file, 1, 96), second(file, 2, 96);
  ASSERT_EQ(first.Run(), VK_SUCCESS);
  ASSERT_EQ(second.Run(), VK_SUCCESS);
  // The body bottom is at 10 inches: the note just above it, a rule of a
  // quarter of the text width above the note.
  EXPECT_GT(first.rows.Dark(96, 940, 400, 960), 60);
  EXPECT_GT(first.rows.Dark(96, 900, 400, 940), 100);
  EXPECT_LT(first.rows.Dark(96, 900, 400, 940), 200);
  EXPECT_EQ(first.rows.Dark(0, 130, 816, 880), 0);
  EXPECT_EQ(second.rows.Dark(0, 130, 816, 1056), 0);
}
}  // namespace

namespace {
// Highlight and character shading fill the run's part of the line only.
TEST(RtfRender, HighlightBehindTheRun) {
  for (const char* word : {"\\highlight1", "\\chcbpat1", "\\cb1"}) {
    MemoryFile file(std::string("{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\margl1440\\margt1440 plain {") + word +
                    " marked words} plain\\par}");
    LoadCall call(file, 1, 96);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    // Dark across the marked words' box, light before them and above.
    EXPECT_GT(call.rows.Dark(96, 96, 300, 116), 1200) << word;
    EXPECT_LT(call.rows.Dark(96, 96, 120, 116), 200) << word;
    EXPECT_EQ(call.rows.Dark(0, 0, 816, 90), 0) << word;
  }
}
}  // namespace

namespace {
// A character border boxes the run's part of the line; \brdrnone draws none.
TEST(RtfRender, CharacterBorderBoxesTheRun) {
  struct Case {
    const char* words;
    bool boxed;
  } cases[] = {{"", false}, {"\\chbrdr\\brdrs\\brdrw30", true}, {"\\chbrdr\\brdrnone", false},
               {"\\chbrdr\\brdrdb\\brdrw30\\brdrcf1", true}};
  for (const Case& c : cases) {
    MemoryFile file(std::string("{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\margl1440\\margt1440 plain {") + c.words +
                    " boxed words} plain\\par}");
    LoadCall call(file, 1, 96);
    ASSERT_EQ(call.Run(), VK_SUCCESS);
    // The box's top edge runs along the line's top over the run only.
    const int top = call.rows.Dark(96, 94, 400, 98);
    if (c.boxed) {
      EXPECT_GT(top, 60) << c.words;
      EXPECT_LT(call.rows.Dark(96, 94, 120, 98), 5) << c.words;
    } else {
      EXPECT_LT(top, 5) << c.words;
    }
    EXPECT_EQ(call.rows.Dark(0, 0, 816, 90), 0) << c.words;
  }
}
}  // namespace

namespace {
// A right-to-left paragraph sets its first word rightmost: the narrow word
// that follows a wide one stands first from the left; left to right the wide
// one does.
TEST(RtfRender, RightToLeftLineStartsFromTheRight) {
  const std::string wide = "\\u1513?\\u1513?\\u1513?\\u1513?\\u1513?\\u1513?\\u1513?\\u1513?";
  const std::string narrow = "\\u1500?";
  auto firstWordWidth = [&](const char* direction) {
    MemoryFile file(std::string("{\\rtf1\\margl1440\\margt1440\\pard") + direction + "\\rtlch " + wide + " " + narrow +
                    "\\par}");
    LoadCall call(file, 1, 96);
    EXPECT_EQ(call.Run(), VK_SUCCESS) << direction;
    int first = -1;
    for (int x = 90; x < 700; ++x) {
      const bool dark = call.rows.Dark(x, 90, x + 1, 125) > 0;
      if (first < 0 && dark) first = x;
      // A gap of three columns is the space between the words.
      if (first >= 0 && !dark && call.rows.Dark(x, 90, x + 3, 125) == 0) return x - first;
    }
    return -1;
  };
  const int leftToRight = firstWordWidth("\\ltrpar");
  const int rightToLeft = firstWordWidth("\\rtlpar");
  EXPECT_GT(leftToRight, 40);
  EXPECT_GT(rightToLeft, 0);
  EXPECT_LT(rightToLeft, 15);
}
}  // namespace
