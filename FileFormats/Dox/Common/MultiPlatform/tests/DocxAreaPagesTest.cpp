// Headers, footers and footnotes on rendered pages: the words our render
// hands to a host engine, page by page, against pdftotext of LibreOffice's
// PDF of the same fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DocxLayout.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxStructs.h"
#include "DocxTestCore.h"
#include "DocxTestSupport.h"
#include "RecordingEngine.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_area_pages_test {

const std::string& AreaPagesDir() {
  static std::string dir;
  if (dir.empty()) {
    dir = DocxTest_MakeScriptFixtures("docx_area_pages", "make_docx_area_pages.py");
  }
  return dir;
}

// Letter words only: marks and page furniture are digits, and pdftotext
// glues a footnote mark to the word before it.
std::vector<std::string> LetterWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using AreaRender = DocxTestPageRender;

AreaRender RenderWords(const std::string& path, DocxLoadContext* context, int32_t page) {
  return DocxTest_RenderPage(path, context, page);
}

// Display equations of the fixture whose ink must agree (the rest differ by
// the math layout's own geometry, see the report).
constexpr int32_t kDisplayEquationsPlaced = 20;

struct InkBox {
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  bool Empty() const { return left < 0; }
  void Add(int32_t x, int32_t y) {
    if (left < 0 || x < left) left = x;
    if (x > right) right = x;
    if (top < 0 || y < top) top = y;
    if (y > bottom) bottom = y;
  }
};

// The box of a page's pixels of one colour: the test's channel rule on R, G, B.
template <typename IsColour>
InkBox ColourBox(const DocxTestRgbPage& page, IsColour isColour) {
  InkBox box;
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
      if (isColour(p[0], p[1], p[2])) box.Add(x, y);
    }
  return box;
}

// Dark pixels (below half grey) of a binary PGM as pdftoppm writes it.
InkBox PgmInk(const std::string& path) {
  InkBox box;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || width <= 0 || height <= 0) return box;
  std::vector<unsigned char> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    in.read(reinterpret_cast<char*>(row.data()), width);
    // A row's first and last dark pixel are all the box takes from it
    // (raw pointers: this code runs unoptimised).
    const unsigned char* p = row.data();
    int32_t first = 0, last = width - 1;
    while (first < width && p[first] >= 128) ++first;
    if (first == width) continue;
    while (p[last] >= 128) --last;
    box.Add(first, y);
    box.Add(last, y);
  }
  return box;
}

InkBox BitmapInk(const BITMAPHANDLE& bitmap) {
  InkBox box;
  std::vector<uint8_t> row(bitmap.BytesPerLine);
  const int32_t step = bitmap.BitsPerPixel / 8;
  const int32_t width = bitmap.Width;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    const uint8_t* p = row.data();
    auto dark = [p, step](int32_t x) {
      const uint8_t* q = p + static_cast<size_t>(x) * step;
      return 0.114 * q[0] + 0.587 * q[1] + 0.299 * q[2] < 128;
    };
    int32_t first = 0, last = width - 1;
    while (first < width && !dark(first)) ++first;
    if (first == width) continue;
    while (!dark(last)) --last;
    box.Add(first, y);
    box.Add(last, y);
  }
  return box;
}

// The words of "text 'WORD' at X,Y" / "in X,Y" calls with their places.
struct PlacedWord {
  std::string text;
  double x, y;
};
std::vector<PlacedWord> PlacedWords(const std::vector<std::string>& calls) {
  std::vector<PlacedWord> words;
  for (const std::string& call : calls) {
    const size_t end = call.rfind("' ");
    if (end == std::string::npos || end <= 6) continue;
    PlacedWord word{call.substr(6, end - 6), 0, 0};
    const size_t at = call.find_first_of("0123456789-", end + 2);
    if (at == std::string::npos || std::sscanf(call.c_str() + at, "%lf,%lf", &word.x, &word.y) != 2) continue;
    words.push_back(word);
  }
  return words;
}

}  // namespace docx_area_pages_test

// Per page, the letter words of header, footer, body and footnotes that
// LibreOffice's PDF shows are the words our page draws.
TEST(DocxAreaPages, HeaderFooterAndFootnoteWordsMatchLibreOffice) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  for (const char* name : {"hdrpages", "footnotes", "hdrtables", "hdrtall"}) {
    const std::string path = dir + "/" + name + ".docx";
    const int32_t pages = std::atoi(FileText(dir + "/" + name + ".pages").c_str());
    ASSERT_GE(pages, 1) << name;
    DocxLoadContext* context = DocxTest_LoadForRenders(path);
    ASSERT_NE(context, nullptr) << name;
    EXPECT_EQ(context->pageCount, pages) << name;
    for (int32_t page = 1; page <= std::min(pages, context->pageCount); ++page) {
      const AreaRender ours = RenderWords(path, context, page);
      ASSERT_EQ(ours.status, VK_SUCCESS) << name << " page " << page;
      const std::string theirs = FileText(dir + "/" + name + "-" + std::to_string(page) + ".txt");
      EXPECT_EQ(LetterWords(ours.text), LetterWords(theirs)) << name << " page " << page << "\nours: " << ours.text
                                                             << "\ntheirs: " << theirs;
    }
    DocxLoadContext::Release(context);
  }
}

// Four threads render a page of one load at once (ThreadSanitizer too): each
// makes the text calls, places included, that one thread makes.
TEST(DocxAreaPages, ConcurrentRendersDrawTheSameWords) {
  using namespace docx_area_pages_test;
  for (const char* name : {"footnotes", "math_inline", "hdrtables"}) {
    const std::string path = AreaPagesDir() + "/" + name + ".docx";
    DocxLoadContext* context = DocxTest_LoadForRenders(path);
    ASSERT_NE(context, nullptr) << name;
    const AreaRender single = RenderWords(path, context, 1);
    ASSERT_EQ(single.status, VK_SUCCESS) << name;
    ASSERT_FALSE(single.text.empty()) << name;
    std::vector<AreaRender> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
      threads.emplace_back([&, i] { results[i] = RenderWords(path, context, 1); });
    for (auto& thread : threads) thread.join();
    for (const AreaRender& result : results) {
      EXPECT_EQ(result.status, VK_SUCCESS) << name;
      EXPECT_EQ(result.calls, single.calls) << name;
    }
    DocxLoadContext::Release(context);
  }
}

// Each display equation's ink box on our 96-dpi page against LibreOffice's:
// centre x (centred), left or right edge (m:jc left, right) within 6 px and
// the height within 25%.
TEST(DocxAreaPages, DisplayEquationInkBoxesAgainstLibreOffice) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const std::string path = dir + "/math_display.docx";
  std::vector<std::pair<std::string, std::string>> formulas;
  {
    std::ifstream in(dir + "/formulas.txt");
    for (std::string name, jc; in >> name >> jc;) formulas.emplace_back(name, jc);
  }
  ASSERT_GE(formulas.size(), 20u);
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, -1);
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  settings.XResolution = settings.YResolution = 96;
  ASSERT_EQ(context->pageCount, static_cast<int32_t>(formulas.size()));
  int32_t placed = 0;
  std::string report;
  for (int32_t page = 1; page <= context->pageCount; ++page) {
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    FilterLoadRecord load{};
    ASSERT_EQ(DocxRenderPage(file, &load, &bitmap, page, context, &settings), VK_SUCCESS) << page;
    const InkBox ours = BitmapInk(bitmap);
    V_FreeBitmap(&bitmap);
    const InkBox theirs = PgmInk(dir + "/math_display-" + std::to_string(page) + ".pgm");
    const std::string& name = formulas[page - 1].first;
    const std::string& jc = formulas[page - 1].second;
    EXPECT_FALSE(ours.Empty()) << name;
    if (ours.Empty() || theirs.Empty()) continue;
    double offset;
    if (jc == "left")
      offset = ours.left - theirs.left;
    else if (jc == "right")
      offset = ours.right - theirs.right;
    else
      offset = (ours.left + ours.right) / 2.0 - (theirs.left + theirs.right) / 2.0;
    const double heightRatio = (ours.bottom - ours.top + 1.0) / (theirs.bottom - theirs.top + 1.0);
    const bool ok = std::abs(offset) <= 6 && heightRatio >= 0.75 && heightRatio <= 1.25;
    placed += ok;
    char line[160];
    std::snprintf(line, sizeof line, "%-16s %-6s x offset %6.1f px, height ratio %.2f%s\n", name.c_str(), jc.c_str(),
                  offset, heightRatio, ok ? "" : "  (outside)");
    report += line;
  }
  V_RedirectedClose(file);
  DocxLoadContext::Release(context);
  std::printf("%s%d of %zu display equations within 6 px and 25%%\n", report.c_str(), placed, formulas.size());
  EXPECT_GE(placed, kDisplayEquationsPlaced) << report;
}

// Inline zones keep "before" and "after" on one line in LibreOffice's order,
// with the zone's room between them.
TEST(DocxAreaPages, InlineZonesKeepTheirWordsOnTheLine) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const std::string path = dir + "/math_inline.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  const int32_t pages = std::atoi(FileText(dir + "/math_inline.pages").c_str());
  EXPECT_EQ(context->pageCount, pages);
  int32_t cases = 0;
  for (int32_t page = 1; page <= std::min(pages, context->pageCount); ++page) {
    // LibreOffice's lines holding both words, in its order.
    std::istringstream theirs(FileText(dir + "/math_inline-" + std::to_string(page) + ".txt"));
    int32_t expected = 0;
    for (std::string line; std::getline(theirs, line);) {
      const size_t before = line.find("before"), after = line.find("after");
      if (before != std::string::npos && after != std::string::npos && before < after) ++expected;
    }
    const AreaRender ours = RenderWords(path, context, page);
    ASSERT_EQ(ours.status, VK_SUCCESS);
    std::vector<PlacedWord> befores, afters;
    for (const PlacedWord& word : PlacedWords(ours.calls)) {
      if (word.text.find("before") != std::string::npos) befores.push_back(word);
      if (word.text.find("after") != std::string::npos) afters.push_back(word);
    }
    ASSERT_EQ(befores.size(), afters.size()) << page;
    EXPECT_EQ(static_cast<int32_t>(befores.size()), expected) << page;
    for (size_t i = 0; i < befores.size(); ++i) {
      EXPECT_NEAR(befores[i].y, afters[i].y, 8.0) << "case " << cases + i;
      // "before " is followed by the zone: more than a space's room.
      EXPECT_GT(afters[i].x - befores[i].x, 40.0) << "case " << cases + i;
    }
    cases += static_cast<int32_t>(befores.size());
  }
  EXPECT_GT(cases, 3);
  DocxLoadContext::Release(context);
}

// Hostile notes and headers with the layout's calls bound: a note that
// refers to itself, two that refer to each other, 10,000 footnotes on one
// page, header references to a missing part and to the main part: every page
// loads and renders, each note reference drawing its mark.
TEST(DocxAreaPages, HostileNotesAndHeadersRenderCleanly) {
  using namespace docx_area_pages_test;
  const DocxTestScratch scratch("docx_area_hostile");
  const std::string dir = scratch.path();
  DocxTest_Run(DocxTest_Python() + " " + std::getenv("VK_FIXTURE_SCRIPTS") + "/make_docx_notes_fixtures.py " + dir +
               " --no-libreoffice");
  struct HostileCase {
    const char* name;
    const char* drawn;  // a word the first page must draw
  };
  const HostileCase cases[] = {
      {"notes_selfref", "loop"}, {"notes_many", "n10000"}, {"hdr_missing", "body"}, {"notes_nosep", "Only"}};
  for (const HostileCase& c : cases) {
    const std::string path = dir + "/" + c.name + ".docx";
    DocxLoadContext* context = DocxTest_LoadForRenders(path);
    ASSERT_NE(context, nullptr) << c.name;
    bool found = false;
    for (int32_t page = 1; page <= context->pageCount; ++page) {
      const AreaRender ours = RenderWords(path, context, page);
      ASSERT_EQ(ours.status, VK_SUCCESS) << c.name << " page " << page;
      if (ours.text.find(c.drawn) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.name;
    DocxLoadContext::Release(context);
  }
}

// Tables and boxed paragraphs in a header, a footer and a footnote: each
// word where LibreOffice puts it, and each boxed paragraph between two
// lines of its box.
TEST(DocxAreaPages, TablesAndBoxedParagraphsOfHeadersFootersAndNotes) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const std::string path = dir + "/hdrtables.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  const AreaRender ours = RenderWords(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(ours.status, VK_SUCCESS);
  const std::vector<DocxTestWord> mine = DocxTest_DrawnWords(ours.calls);
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/hdrtables.pdf", 1);
  // The word before `next` (the boxed paragraphs share their first word).
  auto find = [](const std::vector<DocxTestWord>& words, const std::string& text,
                 const std::string& next) -> const DocxTestWord* {
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i].text == text && (next.empty() || (i + 1 < words.size() && words[i + 1].text == next)))
        return &words[i];
    return nullptr;
  };
  // LibreOffice counts the spacing after of a header's or footer's cell
  // paragraph twice (its rows stand 12 pt taller than ours, see
  // docs/limits.md): the words after a header's table and above a footer's
  // are checked for their order only, and the note's, placed from the note
  // area's bottom, more loosely down the page.
  const struct {
    const char* word;
    const char* next;
    double dx, dy;
  } places[] = {{"Header", "above", 3, 5}, {"Hcellone", "", 3, 5}, {"Hcelltwo", "", 3, 5},
                {"Body", "with", 3, 5},    {"Note", "above", 5, 10}, {"Ncellone", "", 3, 10},
                {"Ncelltwo", "", 3, 10},  {"Boxed", "note", 3, 5},  {"Boxed", "footer", 3, 5}};
  for (const auto& place : places) {
    const DocxTestWord* a = find(mine, place.word, place.next);
    const DocxTestWord* b = find(theirs, place.word, place.next);
    ASSERT_NE(b, nullptr) << place.word << " " << place.next;
    ASSERT_NE(a, nullptr) << place.word << " " << place.next;
    EXPECT_NEAR(a->x, b->x, place.dx) << place.word << " " << place.next;
    EXPECT_NEAR(a->y, b->y, place.dy) << place.word << " " << place.next;
  }
  const char* order[][2] = {{"Hcellone", ""}, {"Boxed", "header"}, {"Footer", "above"}, {"Fcellone", ""},
                            {"Boxed", "footer"}};
  for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i) {
    const DocxTestWord* upper = find(mine, order[i][0], order[i][1]);
    const DocxTestWord* lower = find(mine, order[i + 1][0], order[i + 1][1]);
    ASSERT_TRUE(upper && lower) << order[i][0];
    if (i != 1) { EXPECT_LT(upper->y + 20, lower->y) << order[i][0] << " above " << order[i + 1][0]; }
  }
  for (const char* kind : {"header", "note", "footer"}) {
    const DocxTestWord* boxed = find(mine, "Boxed", kind);
    ASSERT_NE(boxed, nullptr) << kind;
    int above = 0, below = 0;
    for (const std::vector<double>& line : ours.lines) {
      const double x1 = line[0], y1 = line[1], x2 = line[2], y2 = line[3];
      if (std::fabs(y1 - y2) > 0.5 || std::fabs(x2 - x1) < 600 || std::min(x1, x2) > boxed->x) continue;
      if (y1 < boxed->y && y1 > boxed->y - 15) ++above;
      if (y1 > boxed->y + 15 && y1 < boxed->y + 45) ++below;
    }
    EXPECT_GE(above, 1) << "box " << kind;
    EXPECT_GE(below, 1) << "box " << kind;
  }
}

namespace docx_area_pages_test {

// A horizontal rule of a page: its first row and the dark run's ends.
struct Rule {
  int32_t y, left, right;
};

// The rules between minWidth and maxWidth pixels long (each row's longest
// run of pixels darker than light grey: a half-point rule at 96 dpi is
// smeared grey), neighbouring rows of one run taken once.
std::vector<Rule> RulesOf(const DocxTestRgbPage& page, int32_t minWidth, int32_t maxWidth) {
  std::vector<Rule> rules;
  int32_t previous = -2;  // the last row taken
  for (int32_t y = 0; y < page.height; ++y) {
    Rule best{y, 0, -1};
    for (int32_t x = 0, start = 0; x <= page.width; ++x) {
      const bool dark = x < page.width && page.At(x, y)[0] < 200 && page.At(x, y)[2] < 200;
      if (!dark) {
        if (x - start > best.right - best.left + 1) best = {y, start, x - 1};
        start = x + 1;
      }
    }
    const int32_t width = best.right - best.left + 1;
    if (width < minWidth || width > maxWidth) continue;
    if (rules.empty() || previous + 1 != y || std::abs(rules.back().left - best.left) > 1) rules.push_back(best);
    previous = y;
  }
  return rules;
}

}  // namespace docx_area_pages_test

// The 4-inch tables of hdrtables.docx beside LibreOffice's at two
// resolutions: a header's table stands its cell margin left of the text (its
// first cell's text lines up with the paragraphs), a footnote's keeps its
// edge at the margin, as LibreOffice sets both.
TEST(DocxAreaPages, TableEdgesOfHeaderAndNoteAgainstLibreOffice) {
  using namespace docx_area_pages_test;
  const std::string stem = AreaPagesDir() + "/hdrtables";
  for (int32_t dpi : {96, 150}) {
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << dpi;
    const DocxTestRgbPage theirs = DocxTest_PdfRgbPage(stem, 1, dpi);
    ASSERT_GT(theirs.width, 0) << "LibreOffice made no PDF";
    const int32_t inch = dpi;
    // The tables' top and bottom rules, not the 6-inch boxes nor the separator.
    const std::vector<Rule> mine = RulesOf(ours.page, inch * 7 / 2, inch * 43 / 10);
    const std::vector<Rule> their = RulesOf(theirs, inch * 7 / 2, inch * 43 / 10);
    ASSERT_GE(mine.size(), 3u) << dpi;
    ASSERT_GE(their.size(), 3u) << dpi;
    auto firstBelow = [](const std::vector<Rule>& rules, int32_t y) -> const Rule* {
      for (const Rule& rule : rules)
        if (rule.y > y) return &rule;
      return nullptr;
    };
    const int32_t middle = ours.page.height / 2;
    const Rule *headerMine = &mine[0], *headerTheirs = &their[0];
    const Rule *noteMine = firstBelow(mine, middle), *noteTheirs = firstBelow(their, middle);
    ASSERT_TRUE(noteMine && noteTheirs) << dpi;
    EXPECT_NEAR(headerMine->left, headerTheirs->left, 2) << dpi;
    EXPECT_NEAR(headerMine->y, headerTheirs->y, 2) << dpi;
    EXPECT_NEAR(noteMine->left, noteTheirs->left, 2) << dpi;
    EXPECT_NEAR(noteMine->right, noteTheirs->right, 2) << dpi;
    EXPECT_NEAR(noteMine->y, noteTheirs->y, 3) << dpi;
    // 5.4 pt of cell margin between the two tables' edges.
    EXPECT_NEAR(noteMine->left - headerMine->left, 108 / 1440.0 * dpi, 2) << dpi;
  }
}

// The pictures a render of the page draws, as the recording engine saw them.
namespace docx_area_pages_test {

struct AnchorImage {
  double x = 0, y = 0, w = 0, h = 0;
};

std::vector<AnchorImage> RecordedImages(const std::string& path, DocxLoadContext* context, int32_t page) {
  std::vector<AnchorImage> found;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS) return found;
  {
    RecordingEngine engine(real);
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    RenderSettings settings{};
    settings.uStructSize = sizeof settings;
    FilterFileInfo info{};
    info.TotalPages = context->pageCount;
    FilterLoadRecord load{};
    load.Engine = &engine;
    load.FileInfo = &info;
    load.LoadFromMemory = V_LoadBitmapMemoryA;
    EXPECT_EQ(DocxRenderPage(file, &load, nullptr, page, context, &settings), VK_SUCCESS) << page;
    V_RedirectedClose(file);
    for (const std::string& call : engine.With("image ")) {
      AnchorImage image;
      if (std::sscanf(call.c_str(), "image %lf,%lf %lfx%lf", &image.x, &image.y, &image.w, &image.h) == 4)
        found.push_back(image);
    }
  }
  V_Drw_Destroy(real);
  return found;
}

}  // namespace docx_area_pages_test

// A header's inline picture is drawn from the header's own relationships,
// where LibreOffice's page shows it (its red box at 150 dpi).
TEST(DocxAreaPages, HeaderPictureDrawnWhereLibreOfficeShowsIt) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/hdrpicture-1.ppm");
  ASSERT_GT(theirs.width, 0);
  const InkBox red = ColourBox(theirs, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; });
  ASSERT_FALSE(red.Empty());
  const std::string path = dir + "/hdrpicture.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  const std::vector<AnchorImage> images = RecordedImages(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(images.size(), 1u);
  const double x = images[0].x, y = images[0].y, w = images[0].w, h = images[0].h;
  EXPECT_NEAR(y, red.top, 3);
  EXPECT_NEAR(y + h, red.bottom + 1, 3);
  EXPECT_NEAR(w, red.right + 1 - red.left, 3);
  // LibreOffice 7.4 leaves 9 pt more than the space after "Logo " before
  // the picture: ours follows the space, LibreOffice's edge lies right of it.
  const std::vector<DocxTestWord> words = DocxTest_PdfPageWords(dir + "/hdrpicture.pdf", 1);
  const DocxTestWord* logo = nullptr;
  for (const DocxTestWord& word : words)
    if (word.text == "Logo") logo = &word;
  ASSERT_NE(logo, nullptr);
  EXPECT_GT(x, logo->x + 40);
  EXPECT_LE(x, red.left + 1);
}

// A header and a footer taller than their margins push the body's top and
// bottom: every page's first and last body line where LibreOffice puts it.
TEST(DocxAreaPages, TallHeaderAndFooterPushTheBody) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const std::string path = dir + "/hdrtall.docx";
  const int32_t pages = std::atoi(FileText(dir + "/hdrtall.pages").c_str());
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->pageCount, pages);
  for (int32_t page = 1; page <= std::min(pages, context->pageCount); ++page) {
    const std::vector<DocxTestWord> mine = DocxTest_DrawnWords(RenderWords(path, context, page).calls);
    const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/hdrtall.pdf", page);
    auto bodyLines = [](const std::vector<DocxTestWord>& words) {
      std::vector<const DocxTestWord*> lines;
      for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].text == "Body" && words[i + 1].text == "line") lines.push_back(&words[i]);
      return lines;
    };
    const auto ours = bodyLines(mine), reference = bodyLines(theirs);
    ASSERT_FALSE(ours.empty() || reference.empty()) << page;
    EXPECT_EQ(ours.size(), reference.size()) << page;
    EXPECT_NEAR(ours.front()->y, reference.front()->y, 5) << page;
    EXPECT_NEAR(ours.back()->y, reference.back()->y, 5) << page;
  }
  DocxLoadContext::Release(context);
}

// The document-core road: the first section's default header and footer
// hold their paragraphs and tables in python-docx's order, each table with
// python-docx's cell texts.
namespace docx_area_pages_test {

std::string CoreParagraphText(DocCoreHandle block) {
  std::string text;
  for (const DocxTestCoreHandle& run : DocxTest_CoreMembers(block, "content")) text += DocxTest_CoreString(run.h, "text");
  return text;
}

// "P<TAB>text" or "T<TAB>cell|cell" per block of a marginal.
std::vector<std::string> CoreMarginalBlocks(DocCoreHandle doc, DocCoreHandle marginal) {
  std::vector<std::string> blocks;
  for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(marginal, "content")) {
    uint32_t type = 99;
    V_DC_GetUINT32(block.h, "blockType", &type);
    if (type == 0) {
      blocks.push_back("P\t" + CoreParagraphText(block.h));
      continue;
    }
    std::string cells;
    for (int32_t row = 0; row < 64; ++row) {
      DocxTestCoreHandle first;
      if (V_DCE_GetTableCell(doc, block.h, row, 0, first.out()) != VK_SUCCESS) break;
      for (int32_t column = 0; column < 64; ++column) {
        DocxTestCoreHandle cell;
        if (V_DCE_GetTableCell(doc, block.h, row, column, cell.out()) != VK_SUCCESS) break;
        std::string text;
        for (const DocxTestCoreHandle& p : DocxTest_CoreMembers(cell.h, "content")) text += CoreParagraphText(p.h);
        cells += (cells.empty() ? "" : "|") + text;
      }
    }
    blocks.push_back("T\t" + cells);
  }
  return blocks;
}

}  // namespace docx_area_pages_test

TEST(DocxAreaPages, HeaderAndFooterTablesReachTheDocumentCore) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  std::vector<std::string> expected[2];
  std::ifstream in(dir + "/hdrtables.marginals");
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    expected[line.compare(0, tab, "header") == 0 ? 0 : 1].push_back(line.substr(tab + 1));
  }
  ASSERT_EQ(expected[0].size(), 3u);
  ASSERT_EQ(expected[1].size(), 3u);
  const std::string json = dir + "/hdrtables.core.json";
  VkFileHostDocument* host = nullptr;
  ASSERT_EQ(V_FileHostOpenA((dir + "/hdrtables.docx").c_str(), nullptr, nullptr, &host), VK_SUCCESS);
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  ASSERT_EQ(V_FileHostLoadDocCore(host, &output), VK_SUCCESS) << V_FileHostLastError();
  V_FileHostClose(host);
  DocxTestCoreHandle doc, section;
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS);
  ASSERT_EQ(V_DCE_GetSection(doc.h, 0, section.out()), VK_SUCCESS);
  for (int kind = 0; kind < 2; ++kind) {
    DocxTestCoreHandle marginal;
    ASSERT_EQ(V_DCE_GetMarginal(doc.h, section.h, kind, 0, marginal.out()), VK_SUCCESS);
    EXPECT_EQ(CoreMarginalBlocks(doc.h, marginal.h), expected[kind]) << (kind == 0 ? "header" : "footer");
  }
  // The body keeps its own content: no marginal table lands there.
  for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(section.h, "content")) {
    uint32_t type = 99;
    V_DC_GetUINT32(block.h, "blockType", &type);
    EXPECT_EQ(type, 0u);
  }
  std::remove(json.c_str());
}

// Anchored pictures of a header (to the page) and of a footer (to its
// paragraph): drawn on every page, where LibreOffice draws them.

TEST(DocxAreaPages, AnchoredPicturesOfHeaderAndFooterOnEveryPage) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const std::string path = dir + "/hdranchor.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->pageCount, 2);
  for (int32_t page = 1; page <= 2; ++page) {
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/hdranchor-" + std::to_string(page) + ".ppm");
    ASSERT_GT(theirs.width, 0) << page;
    const InkBox boxes[2] = {  // red (header), blue (footer)
        ColourBox(theirs, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }),
        ColourBox(theirs, [](int r, int g, int b) { return b > 200 && r < 60 && g < 60; })};
    ASSERT_FALSE(boxes[0].Empty() || boxes[1].Empty()) << page;
    const std::vector<AnchorImage> ours = RecordedImages(path, context, page);
    ASSERT_EQ(ours.size(), 2u) << page;
    for (const InkBox& box : boxes) {
      const AnchorImage* near = nullptr;
      for (const AnchorImage& image : ours)
        if (!near || std::fabs(image.y - box.top) < std::fabs(near->y - box.top)) near = &image;
      EXPECT_NEAR(near->x, box.left, 3) << page;
      EXPECT_NEAR(near->y, box.top, 3) << page;
      EXPECT_NEAR(near->w, box.right + 1 - box.left, 3) << page;
      EXPECT_NEAR(near->h, box.bottom + 1 - box.top, 3) << page;
    }
  }
  DocxLoadContext::Release(context);
}

// A picture anchored to its paragraph inside a footnote: drawn once, with
// the note at the page's bottom, where LibreOffice draws it.
TEST(DocxAreaPages, APictureAnchoredInAFootnoteIsDrawnWithTheNote) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  const std::string path = dir + "/noteanchor.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->pageCount, 1);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/noteanchor-1.ppm");
  ASSERT_GT(theirs.width, 0);
  const InkBox box = ColourBox(theirs, [](int r, int g, int b) { return g > 150 && r < 60 && b < 60; });
  ASSERT_FALSE(box.Empty());
  const std::vector<AnchorImage> ours = RecordedImages(path, context, 1);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_NEAR(ours[0].x, box.left, 3);
  EXPECT_NEAR(ours[0].w, box.right + 1 - box.left, 3);
  EXPECT_NEAR(ours[0].h, box.bottom + 1 - box.top, 3);
  // Against its note's paragraph within 3 px; the note itself lies within
  // the 5 px of the note lines' pitch.
  EXPECT_NEAR(ours[0].y, box.top, 5);
  const std::vector<DocxTestWord> mine = DocxTest_DrawnWords(RenderWords(path, context, 1).calls);
  const std::vector<DocxTestWord> lo = DocxTest_PdfPageWords(dir + "/noteanchor.pdf", 1);
  const auto word = [](const std::vector<DocxTestWord>& words) -> const DocxTestWord* {
    for (const DocxTestWord& w : words)
      if (w.text == "Anchored") return &w;
    return nullptr;
  };
  ASSERT_TRUE(word(mine) && word(lo));
  EXPECT_NEAR(ours[0].y - word(mine)->y, box.top - word(lo)->y, 3);
  DocxLoadContext::Release(context);
}
