// Fields and pictures drawn on the page through the host's engine: computed
// page numbers in place of the stored ones, link targets as the alternative
// string of the link text, check boxes, drop-down entries on their grey,
// symbols, and inline pictures of every format the host decodes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DrawingCanvas.h"
#include "RecordingEngine.h"
#include "RtfPageLoads.h"
#include "RtfTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {
using rtf_test::MemoryFile;

int NoRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// The calls a page's drawing makes on a recording engine.
std::vector<std::string> DrawCalls(const std::string& rtf, int32_t page, bool pictures = false) {
  MemoryFile file(rtf);
  DrawingCanvas canvas(1275, 1650, false);
  RecordingEngine engine{canvas.engine};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = page;
  info.XResolution = info.YResolution = 150;
  FilterLoadRecord load{};
  load.FileName = file.name();
  load.FileInfo = &info;
  load.Callback = NoRows;
  load.Engine = &engine;
  if (pictures) load.LoadFromMemory = V_LoadBitmapMemoryA;
  EXPECT_EQ(fltLoad(&load), VK_SUCCESS);
  return engine.calls;
}

int Count(const std::vector<std::string>& calls, const std::string& part) {
  int n = 0;
  for (const std::string& c : calls) n += c.find(part) != std::string::npos;
  return n;
}

const char kHead[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fnil Symbol;}}"
                     "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 ";

TEST(RtfFieldPage, PageNumberDrawnForItsPage) {
  std::string body;
  for (int i = 1; i <= 4; ++i)
    body += "Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}" +
            std::string(i < 4 ? "\\page " : "\\par ");
  const std::vector<std::string> calls = DrawCalls(std::string(kHead) + body + "}", 4);
  // Page 4 of 4.
  EXPECT_EQ(Count(calls, "text '4' at"), 2);
  EXPECT_EQ(Count(calls, "text '1' at"), 0);
  EXPECT_EQ(Count(calls, "text '9' at"), 0);
  EXPECT_EQ(Count(calls, "'41'"), 0);
  EXPECT_EQ(Count(calls, "'14'"), 0);
  // In a header, each page draws its own number.
  const std::string header = std::string(kHead) +
                             "{\\header Page {\\field{\\*\\fldinst PAGE \\\\* ROMAN}{\\fldrslt I}}\\par}"
                             "one\\page two\\page three\\par}";
  EXPECT_EQ(Count(DrawCalls(header, 3), "text 'III' at"), 1);
  EXPECT_EQ(Count(DrawCalls(header, 2), "text 'II' at"), 1);
}

TEST(RtfFieldPage, ComputedResultsReplaceStoredOnes) {
  const std::vector<std::string> calls = DrawCalls(
      std::string(kHead) +
          "{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} = 1 \"first\" \"other\"}{\\fldrslt stale}} "
          "{\\field{\\*\\fldinst = 2+3}{\\fldrslt old}} {\\field{\\*\\fldinst COMPARE 2 = 2}{\\fldrslt x}} "
          "{\\field{\\*\\fldinst REF mark}{\\fldrslt kept}}\\par}",
      1);
  EXPECT_EQ(Count(calls, "text 'first' at"), 1);
  EXPECT_EQ(Count(calls, "text '5' at"), 1);
  EXPECT_EQ(Count(calls, "text '1' at"), 1);
  EXPECT_EQ(Count(calls, "text 'kept' at"), 1);
  EXPECT_EQ(Count(calls, "'stale'"), 0);
  EXPECT_EQ(Count(calls, "'old'"), 0);
}

// DATE fields read the clock, so the page is drawn by this program run again
// under faketime at one instant (crawling at a thousandth of real time), in
// UTC, and `date` under the same clock gives each picture's text. The stored
// results are stale; LibreOffice keeps an RTF field's stored result, so it
// cannot judge these.
constexpr const char* kFakeInstant = "@2026-03-05 16:07:09 x0.001";
// The pictures' tokens as the shared date-picture conversion maps them (one
// letter as two: "d" is "%d"; "am/pm" marks the hour as "AM" or "PM").
struct DatePicture {
  const char* word;  // the field's picture
  const char* date;  // the same for date(1)
};
const DatePicture kDatePictures[] = {
    {"dddd, MMMM d, yyyy", "%A, %B %d, %Y"}, {"d MMMM yyyy", "%d %B %Y"}, {"MM/dd/yy", "%m/%d/%y"},
    {"yyyy-MM-dd", "%Y-%m-%d"},              {"h:mm am/pm", "%I:%M %p"}, {"HH:mm:ss", "%H:%M:%S"},
    {"MMM d, yyyy", "%b %d, %Y"},
};

std::string UnderFakeClock(const std::string& command) {
  return std::string("TZ=UTC ASAN_OPTIONS=\"${ASAN_OPTIONS}:verify_asan_link_order=0\" faketime -f '") + kFakeInstant +
         "' " + command;
}

std::string Output(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// The second run, under faketime: prints the page's lines, words joined.
TEST(RtfFieldPage, DateLinesUnderFakeClock) {
  if (!std::getenv("VK_RTF_DATE_CHILD")) GTEST_SKIP() << "run by DatePicturesEqualDateUnderAFakedClock";
  std::string body;
  for (const DatePicture& d : kDatePictures)
    body += std::string("{\\field{\\*\\fldinst DATE \\\\@ \"") + d.word + "\"}{\\fldrslt stale}}\\par ";
  static const std::regex drawn("text '([^']*)' at ([-0-9.e]+),([-0-9.e]+)");
  struct Word {
    std::string text;
    double x, y;
  };
  std::vector<Word> words;
  for (const std::string& call : DrawCalls(std::string(kHead) + body + "}", 1)) {
    std::smatch m;
    if (std::regex_search(call, m, drawn)) words.push_back({m[1].str(), std::stod(m[2].str()), std::stod(m[3].str())});
  }
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    return std::fabs(a.y - b.y) > 2 ? a.y < b.y : a.x < b.x;
  });
  std::string line;
  double y = -1e9;
  for (const Word& w : words) {
    if (std::fabs(w.y - y) > 2 && !line.empty()) std::printf("LINE %s\n", line.c_str()), line.clear();
    line += (line.empty() ? "" : " ") + w.text;
    y = w.y;
  }
  if (!line.empty()) std::printf("LINE %s\n", line.c_str());
}

TEST(RtfFieldPage, DatePicturesEqualDateUnderAFakedClock) {
  int status = 0;
  Output("command -v faketime >/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "faketime is not installed";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string run = Output(
      "VK_RTF_DATE_CHILD=1 " + UnderFakeClock(std::string("'") + self + "' --gtest_filter=RtfFieldPage.DateLinesUnderFakeClock"),
      &status);
  ASSERT_EQ(status, 0) << run;
  std::vector<std::string> ours;
  static const std::regex printed("LINE ([^\\n]*)");
  for (auto it = std::sregex_iterator(run.begin(), run.end(), printed); it != std::sregex_iterator(); ++it)
    ours.push_back((*it)[1].str());
  ASSERT_EQ(ours.size(), std::size(kDatePictures)) << run;
  for (size_t i = 0; i < std::size(kDatePictures); ++i) {
    std::string expected = Output(UnderFakeClock(std::string("date '+") + kDatePictures[i].date + "'"), &status);
    ASSERT_EQ(status, 0);
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' ')) expected.pop_back();
    EXPECT_EQ(ours[i], expected) << kDatePictures[i].word;
  }
  EXPECT_NE(run.find("March"), std::string::npos);  // the faked month, not today's
}

TEST(RtfFieldPage, LinkTargetsReachTheEngine) {
  const std::vector<std::string> calls =
      DrawCalls(std::string(kHead) +
                    "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/a\"}{\\fldrslt secure link}} "
                    "{\\field{\\*\\fldinst HYPERLINK \"http://a\"}{\\fldrslt short}} "
                    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"mark\"}{\\fldrslt inside}} after\\par}",
                1);
  EXPECT_EQ(Count(calls, "textEx 'secure' 'https://example.com/a'"), 1);
  EXPECT_EQ(Count(calls, "textEx 'link' 'https://example.com/a'"), 1);
  // Eight characters or fewer, and bookmarks, keep no target.
  EXPECT_EQ(Count(calls, "text 'short' at"), 1);
  EXPECT_EQ(Count(calls, "text 'inside' at"), 1);
  EXPECT_EQ(Count(calls, "text 'after' at"), 1);
}

TEST(RtfFieldPage, FormFieldsDrawTheirBoxesAndChoices) {
  const std::string box = "{\\field{\\*\\fldinst {FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25\\ffdefres";
  const std::vector<std::string> calls = DrawCalls(
      std::string(kHead) + "A " + box + "1}}}}{\\fldrslt }} B " + box +
          "0\\ffsize1\\ffhps40}}}}{\\fldrslt }} C {\\field{\\*\\fldinst {FORMDROPDOWN "
          "{\\*\\formfield{\\fftype2\\ffdefres1{\\*\\ffl one}{\\*\\ffl two}{\\*\\ffl three}}}}}{\\fldrslt one}} "
          "{\\field{\\*\\fldinst {FORMTEXT {\\*\\formfield{\\fftype0}}}}{\\fldrslt typed}}\\par}",
      1);
  // Two boxes in the grey fill, the ticked one crossed.
  EXPECT_EQ(Count(calls, "brush ffc0c0c0"), 2);
  EXPECT_EQ(Count(calls, "text 'two' at"), 1);
  EXPECT_EQ(Count(calls, "text 'one' at"), 0);
  EXPECT_EQ(Count(calls, "text 'typed' at"), 1);
  EXPECT_GE(Count(calls, "brush ffd3d3d3"), 1);
}

TEST(RtfFieldPage, SymbolsTakeTheirStoredResultsPlace) {
  const std::vector<std::string> calls =
      DrawCalls(std::string(kHead) +
                    "x {\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 12}{\\fldrslt\\f1 \\'b7}} y "
                    "{\\field{\\*\\fldinst SYMBOL 0}{\\fldrslt z}}\\par}",
                1);
  EXPECT_EQ(Count(calls, "text '\xC2\xB7' at"), 1);
  EXPECT_EQ(Count(calls, "text 'y' at"), 1);
}

// A 40 x 20 picture encoded by the host in one of its formats.
std::vector<uint8_t> Encoded(int32_t format) {
  BITMAPHANDLE h{};
  EXPECT_EQ(V_CreateBitmap(&h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 40, 20, 24, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = h.Data + static_cast<size_t>(y) * h.BytesPerLine + 3 * x;
      p[0] = x < 20 ? 0 : 255;
      p[1] = 0;
      p[2] = x < 20 ? 255 : 0;
    }
  void* handle = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(V_SaveBitmapMemoryA(&handle, &h, format, format == VK_FMT_GIF ? 8 : 24, 90, &size), 1);
  std::vector<uint8_t> out;
  if (handle) out.assign(static_cast<const uint8_t*>(handle), static_cast<const uint8_t*>(handle) + size);
  V_GlobalFree(handle);
  V_FreeBitmap(&h);
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from = 0) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = from; i < bytes.size(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
    if (i % 64 == 63) out += "\r\n";
  }
  return out;
}

TEST(RtfPicturePage, InlinePicturesInTheirBoxes) {
  const std::vector<uint8_t> png = Encoded(VK_FMT_PNG), jpeg = Encoded(VK_FMT_JPEG), bmp = Encoded(VK_FMT_BMP);
  std::vector<uint8_t> gif87 = Encoded(VK_FMT_GIF);
  ASSERT_GT(gif87.size(), 6u);
  std::memcpy(gif87.data(), "GIF87a", 6);
  ASSERT_GT(bmp.size(), 14u);
  const std::string size = "\\picw40\\pich20\\picwgoal1440\\pichgoal720 ";
  struct Case {
    std::string picture;
    const char* box;  // the drawn box, or null for none
  } cases[] = {
      {"\\pngblip" + size + Hex(png), " 150x75 from"},
      {"\\jpegblip" + size + Hex(jpeg), " 150x75 from"},
      {"\\pngblip" + size + Hex(gif87), " 150x75 from"},
      // A device-independent bitmap: the BMP without its file header.
      {"\\dibitmap0" + size + Hex(bmp, 14), " 150x75 from"},
      {"\\pngblip\\picscalex50" + size + Hex(png), " 75x75 from"},
      {"\\pngblip\\picw40\\pich20\\picwgoal2880\\pichgoal720\\piccropl720\\piccropr720 " + Hex(png),
       " 150x75 from"},
      {"{\\*\\picprop{\\sp{\\sn rotation}{\\sv 5898240}}}\\pngblip" + size + Hex(png), " 75x150 from"},
      {"\\emfblip" + size + "0100000000000000", nullptr},
      {"\\pngblip" + size + "0102030405060708", nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> calls =
        DrawCalls(std::string(kHead) + "Before {\\pict" + c.picture + "} after\\par}", 1, true);
    EXPECT_EQ(Count(calls, "text 'after' at"), 1) << c.picture.substr(0, 40);
    if (c.box) EXPECT_EQ(Count(calls, c.box), 1) << c.picture.substr(0, 40);
    else EXPECT_EQ(Count(calls, "image "), 0) << c.picture.substr(0, 40);
  }
  // Without the host's decoder nothing is drawn, and the text still is.
  const std::vector<std::string> none =
      DrawCalls(std::string(kHead) + "Before {\\pict\\pngblip" + size + Hex(png) + "} after\\par}", 1, false);
  EXPECT_EQ(Count(none, "image "), 0);
  EXPECT_EQ(Count(none, "text 'after' at"), 1);
}

TEST(RtfPicturePage, HostileSizesAndDataStayBounded) {
  const std::vector<uint8_t> png = Encoded(VK_FMT_PNG);
  for (const std::string& words :
       {std::string("\\picwgoal0\\pichgoal0 "), std::string("\\picwgoal-1\\pichgoal-1 "),
        std::string("\\picwgoal2147483647\\pichgoal2147483647 "),
        std::string("\\picwgoal1440\\pichgoal720\\piccropl32767\\piccropr32767 "),
        std::string("{\\*\\picprop{\\sp{\\sn rotation}{\\sv -2147483648}}}\\picwgoal1440\\pichgoal720 ")}) {
    const std::vector<std::string> calls = DrawCalls(
        std::string(kHead) + "a {\\pict\\pngblip" + words + Hex(png) + "} {\\pict\\pngblip" + words +
            "0g1z2} after\\par}",
        1, true);
    EXPECT_EQ(Count(calls, "text 'after' at"), 1) << words;
  }
}

TEST(RtfShapePage, TextBoxesDrawTheirParagraphsInside) {
  const std::vector<std::string> calls = DrawCalls(
      std::string(kHead) +
          "Anchor {\\shp{\\*\\shpinst\\shpleft2880\\shptop4320\\shpright7200\\shpbottom5760\\shpbxpage"
          "\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn posrelh}{\\sv 1}}"
          "{\\sp{\\sn posrelv}{\\sv 1}}{\\shptxt \\pard Boxed words\\par}}} after\\par}",
      1);
  double x = -1, y = -1;
  for (const std::string& c : calls)
    if (std::sscanf(c.c_str(), "text 'Boxed' at %lf,%lf", &x, &y) == 2) break;
  // Two inches in and three down at 150 per inch, inside the 0.1 inch inset.
  EXPECT_NEAR(x, 300 + 15, 1);
  EXPECT_GT(y, 450 + 7);
  EXPECT_LT(y, 450 + 40);
  EXPECT_EQ(Count(calls, "text 'after' at"), 1);
  EXPECT_EQ(Count(calls, "text 'Anchor' at"), 1);
}

// Words of the page with their places, from the recording engine.
struct PlacedWord {
  std::string word;
  double x, y;
};
std::vector<PlacedWord> Words(const std::vector<std::string>& calls) {
  std::vector<PlacedWord> out;
  for (const std::string& c : calls) {
    char word[128] = {};
    double x = 0, y = 0;
    if (std::sscanf(c.c_str(), "text '%127[^']' at %lf,%lf", word, &x, &y) == 3) out.push_back({word, x, y});
  }
  return out;
}

TEST(RtfShapePage, TextFlowsAroundAndPastShapes) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "word ";
  // Left half of the body, from 2 to 3.5 inches down the page (300..525).
  const std::string anchor = "\\shpleft1440\\shptop2880\\shpright5040\\shpbottom5040\\shpbxpage\\shpbxignore"
                             "\\shpbypage\\shpbyignore";
  const std::string props = "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}";
  struct Case {
    const char* wrap;
    int besideLeft, besideRight, inside;  // words in the band left of, right of and over the shape
  };
  for (const char* wrap : {"\\shpwr2", "\\shpwr1", "\\shpwr3"}) {
    const std::vector<PlacedWord> words = Words(DrawCalls(
        std::string(kHead) + "{\\shp{\\*\\shpinst" + anchor + wrap + props + "}}" + text + "\\par}", 1));
    int over = 0, right = 0;
    for (const PlacedWord& w : words) {
      if (w.word != "word" || w.y < 310 || w.y > 510) continue;
      if (w.x < 520) ++over;
      else ++right;
    }
    const std::string kind = wrap;
    if (kind == "\\shpwr2") {
      EXPECT_EQ(over, 0) << kind;
      EXPECT_GT(right, 10) << kind;
    } else if (kind == "\\shpwr1") {
      EXPECT_EQ(over + right, 0) << kind;
    } else {
      EXPECT_GT(over, 10) << kind;
    }
  }
}

int KeepRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  static_cast<std::vector<std::vector<uint8_t>>*>(user)->emplace_back(row, row + bitmap->BytesPerLine);
  return 1;
}

// Pages with fields, pictures and shapes loaded on eight threads from one
// cached parse equal the same pages loaded one after another.
TEST(RtfShapePage, PagesWithObjectsLoadedTogetherEqualPagesLoadedAlone) {
  const std::string png = Hex(Encoded(VK_FMT_PNG));
  std::string body = "{\\header Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}";
  for (int p = 0; p < 4; ++p)
    body += "Text {\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} = 2 \"two\" \"other\"}"
            "{\\fldrslt x}} {\\pict\\pngblip\\picw40\\pich20\\picwgoal1440\\pichgoal720 " + png +
            "} {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440\\shpwr2"
            "{\\sp{\\sn shapeType}{\\sv 3}}{\\sp{\\sn fillColor}{\\sv 255}}{\\shptxt \\pard boxed\\par}}}"
            " more text\\page ";
  rtf_test::LoadPagesTogether(std::string(kHead) + body + "end\\par}");
}

}  // namespace

namespace {

// A 2-inch picture (red left half, blue right half) in a table cell of the
// given right edge, drawn at 96 dpi: whether each half shows on its row.
struct CellPicture {
  bool red = false, blue = false;
};
CellPicture PictureInCell(const char* cellx) {
  const std::string rtf = std::string(kHead) + "\\trowd" + cellx + "\\pard\\intbl {\\pict\\pngblip\\picw40\\pich20"
                          "\\picwgoal2880\\pichgoal720 " + Hex(Encoded(VK_FMT_PNG)) + "}\\cell\\row\\pard after\\par}";
  MemoryFile file(rtf);
  std::vector<std::vector<uint8_t>> rows;
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = 1;
  info.XResolution = info.YResolution = 96;
  FilterLoadRecord record{};
  record.FileName = file.name();
  record.FileInfo = &info;
  record.Callback = KeepRows;
  record.UserData = &rows;
  record.LoadFromMemory = V_LoadBitmapMemoryA;
  EXPECT_EQ(fltLoad(&record), VK_SUCCESS);
  CellPicture out;
  for (const auto& row : rows)
    for (size_t x = 0; x + 2 < row.size() && x < 3 * 816; x += 3) {
      out.red |= row[x + 2] > 200 && row[x + 1] < 80 && row[x] < 80;
      out.blue |= row[x] > 200 && row[x + 1] < 80 && row[x + 2] < 80;
    }
  return out;
}

TEST(RtfPicturePage, PicturesInTableCellsAreCutAtTheCellEdge) {
  // The blue half lies beyond a one-inch cell and is cut off there; a
  // three-inch cell shows it.
  const CellPicture narrow = PictureInCell("\\cellx1440");
  EXPECT_TRUE(narrow.red);
  EXPECT_FALSE(narrow.blue);
  const CellPicture wide = PictureInCell("\\cellx4320");
  EXPECT_TRUE(wide.red);
  EXPECT_TRUE(wide.blue);
}

}  // namespace
