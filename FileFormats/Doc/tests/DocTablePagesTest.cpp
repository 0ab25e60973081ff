// Tables of LibreOffice's DOC files (scripts/fixtures/make_doc_table_fixtures.py)
// through the file host, page by page against LibreOffice's PDF of the same
// file: rows split over pages under their repeated header row, rows that may
// not split kept whole; shading, borders, merges, vertical text, nested,
// right-to-left and right-aligned tables, cells of their own margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "DocHostPages.h"
#include "DocLaidOutFile.h"
#include "VkFixtureCache.h"
#include "VkInkCompare.h"
#include "VkScratch.h"

namespace doc_table_pages_test {

using namespace doc_host_pages;

// The fixtures, made once per test program ("" when they cannot be).
const std::string& Folder() {
  // (The table script imports the page script.)
  static const std::string folder =
      ScriptFixtures("vk-doc-tables", "make_doc_table_fixtures.py", {"make_doc_page_fixtures.py"});
  return folder;
}

}  // namespace doc_table_pages_test

const std::string& doc_host_pages::TableFixtureFolder() { return doc_table_pages_test::Folder(); }

namespace doc_table_pages_test {

// The page (from 1) of each labelled paragraph's label: leftNN, rightNN, keepNN.
void Labels(const std::multiset<std::string>& words, int32_t page, std::map<std::string, int32_t>* out) {
  for (const std::string& w : words)
    for (const char* label : {"left", "right", "keep"})
      if (w.size() == std::strlen(label) + 2 && w.compare(0, std::strlen(label), label) == 0 &&
          std::isdigit(static_cast<unsigned char>(w.back())))
        out->emplace(w, page);
}

// Table rules of a page: the rows (horizontal) or columns (vertical) of the
// bitmap holding a run of dark pixels longer than any text makes (150 pixels
// across, 60 down); dark: channels summing below limit.
std::vector<int32_t> Rules(const BITMAPHANDLE& bitmap, bool horizontal, int32_t limit) {
  const bool bgr = bitmap.Order == VK_ORDER_BGR;
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  std::vector<std::vector<bool>> dark(static_cast<size_t>(bitmap.Height), std::vector<bool>(bitmap.Width));
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(const_cast<BITMAPHANDLE*>(&bitmap), row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x)
      dark[y][x] = row[3 * x + (bgr ? 2 : 0)] + row[3 * x + 1] + row[3 * x + (bgr ? 0 : 2)] < limit;
  }
  std::vector<int32_t> rules;
  const int32_t lines = horizontal ? bitmap.Height : bitmap.Width, along = horizontal ? bitmap.Width : bitmap.Height;
  for (int32_t i = 0; i < lines; ++i) {
    int32_t run = 0, longest = 0;
    for (int32_t k = 0; k < along; ++k) {
      run = (horizontal ? dark[i][k] : dark[k][i]) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= (horizontal ? 150 : 60)) rules.push_back(i);
  }
  return rules;
}

// The share of LibreOffice's rules that ours repeat within 2 pixels (ours
// are drawn with smoothing: a lighter grey counts as dark).
double RulesFound(const BITMAPHANDLE& ours, const BITMAPHANDLE& theirs, int32_t* count) {
  size_t found = 0, total = 0;
  for (bool horizontal : {true, false}) {
    const std::vector<int32_t> a = Rules(ours, horizontal, 600), b = Rules(theirs, horizontal, 384);
    for (int32_t line : b) {
      ++total;
      found += std::any_of(a.begin(), a.end(), [&](int32_t v) { return std::abs(v - line) <= 2; });
    }
  }
  *count += static_cast<int32_t>(total);
  return total ? static_cast<double>(found) / total : 1;
}

// A row whose cells hold more than a page splits over three pages, each
// page showing the header row again; the row that may not split moves to the
// next page whole. Every page's words and table rules are LibreOffice's,
// and every labelled paragraph of the split rows starts on LibreOffice's
// page, where LibreOffice's starts.
TEST(DocTablePages, SplitRowsMatchLibreOffice) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string path = Folder() + "/split.doc";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t expected = std::atoi(Read(Folder() + "/split.pages").c_str());
  ASSERT_GE(expected, 4);
  EXPECT_EQ(info.TotalPages, expected);
  std::map<std::string, int32_t> ours, theirs;
  std::map<int32_t, std::vector<std::string>> positions;
  int32_t rules = 0;
  std::vector<std::string> pairs;
  for (int32_t page = 1; page <= std::min(info.TotalPages, expected); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    positions[page] = drawn.calls;
    const std::multiset<std::string> mine = Words(drawn.text);
    const std::multiset<std::string> lo = Words(Read(Folder() + "/split-" + std::to_string(page) + ".txt"));
    EXPECT_GE(F1(mine, lo), 0.97) << mine.size() << " words drawn, " << lo.size() << " in LibreOffice's page";
    // The header row opens every page of the table after the first.
    if (page > 1 && page < expected) { EXPECT_EQ(mine.count("Head"), 2u) << drawn.text; }
    Labels(mine, page, &ours);
    Labels(lo, page, &theirs);
    FileHostLoadRequest request{};
    request.uStructSize = sizeof request;
    request.Page = page;
    request.BitsPerPixel = 24;
    request.Settings = At96();
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
    const std::string picture = vk_scratch::ProcessDir() + "/ours-split-" + std::to_string(page) + ".ppm";
    ASSERT_TRUE(WritePpm(bitmap, picture));
    // The table's rules: those of LibreOffice's raster are ours too.
    VkFileHostDocument* png = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/split-" + std::to_string(page) + ".png").c_str(), nullptr, nullptr, &png),
              VK_SUCCESS);
    FileHostLoadRequest plain = request;
    plain.Settings = RenderSettings{};
    plain.Page = 1;
    BITMAPHANDLE raster{};
    ASSERT_EQ(V_FileHostLoadPage(png, &plain, &raster), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(V_FileHostClose(png), VK_SUCCESS);
    EXPECT_GE(RulesFound(bitmap, raster, &rules), 0.95);
    V_FreeBitmap(&raster);
    V_FreeBitmap(&bitmap);
    pairs.push_back(picture);
    pairs.push_back(Folder() + "/split-" + std::to_string(page) + ".png");
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  EXPECT_GE(rules, 12) << "the table's rules on its four pages";
  ASSERT_GE(theirs.size(), 40u);
  for (const auto& label : theirs) EXPECT_EQ(ours[label.first], label.second) << label.first;
  // Where each labelled paragraph starts, against pdftotext -bbox at 150 dpi:
  // across within 2 pixels; down within 2 pixels of the one offset the page
  // has between a line's top and its glyphs' top, itself under 3 pixels.
  std::vector<double> across, down;
  for (int32_t page = 1; page <= std::min(info.TotalPages, expected); ++page) {
    const std::string bbox = Folder() + "/split-" + std::to_string(page) + ".bbox";
    ASSERT_EQ(std::system(("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                           Folder() + "/split.pdf' '" + bbox + "'").c_str()),
              0);
    std::map<std::string, std::array<double, 2>> lo;
    std::ifstream in(bbox);
    for (std::string line; std::getline(in, line);) {
      double x = 0, y = 0, x2 = 0, y2 = 0;
      char word[32] = {};
      if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%31[a-z0-9]", &x, &y, &x2,
                      &y2, word) == 5)
        lo[word] = {x * 150 / 72, y * 150 / 72};
    }
    for (const DrawnString& d : DrawnStrings(positions[page])) {
      const std::string first = d.text.substr(0, d.text.find(' '));
      const auto at = lo.find(first);
      if (at == lo.end() || theirs.count(first) == 0) continue;
      across.push_back(d.x - at->second[0]);
      down.push_back(d.y - at->second[1]);
    }
  }
  ASSERT_GE(across.size(), 40u);
  std::vector<double> sorted = down;
  std::sort(sorted.begin(), sorted.end());
  const double offset = sorted[sorted.size() / 2];
  EXPECT_LT(std::fabs(offset), 3);
  for (size_t k = 0; k < across.size(); ++k) {
    EXPECT_LE(std::fabs(across[k]), 2) << k;
    EXPECT_LE(std::fabs(down[k] - offset), 2) << k;
  }
  const std::vector<double> ssim = Similarities(pairs);
  ASSERT_EQ(ssim.size() * 2, pairs.size());
  for (size_t k = 0; k < ssim.size(); ++k) EXPECT_GE(ssim[k], 0.85) << "page " << k + 1;
}

// Pixels of the page within 3 per channel of the colour.
int64_t ColourPixels(const BITMAPHANDLE& bitmap, const std::array<int, 3>& rgb) {
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  int64_t count = 0;
  const bool bgr = bitmap.Order == VK_ORDER_BGR;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(const_cast<BITMAPHANDLE*>(&bitmap), row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const int r = row[3 * x + (bgr ? 2 : 0)], g = row[3 * x + 1], b = row[3 * x + (bgr ? 0 : 2)];
      count += std::abs(r - rgb[0]) <= 3 && std::abs(g - rgb[1]) <= 3 && std::abs(b - rgb[2]) <= 3;
    }
  }
  return count;
}

// Words of a page of LibreOffice's PDF with their top left corner at 150 dpi.
std::vector<std::pair<std::string, std::array<double, 2>>> PdfWords(const std::string& pdf, int32_t page,
                                                                    const std::string& bbox) {
  std::vector<std::pair<std::string, std::array<double, 2>>> words;
  const std::string command =
      "pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' '" + bbox + "'";
  if (std::system(command.c_str()) != 0) return words;
  std::ifstream in(bbox);
  for (std::string line; std::getline(in, line);) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char word[64] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]", &x0, &y0, &x1, &y1,
                    word) == 5)
      words.push_back({word, {x0 * 150 / 72, y0 * 150 / 72}});
  }
  return words;
}

// LibreOffice's nearest word, not yet used, that a drawn string starts
// with; words.size() when none stands within 80 pixels.
size_t NearestWord(const std::vector<std::pair<std::string, std::array<double, 2>>>& words,
                   const std::vector<bool>& used, const DrawnString& d) {
  const std::string first = d.text.substr(0, d.text.find(' '));
  size_t best = words.size();
  double distance = 80;
  for (size_t k = 0; k < words.size(); ++k) {
    const double v = std::fabs(words[k].second[0] - d.x) + std::fabs(words[k].second[1] - d.y);
    if (!used[k] && words[k].first == first && v < distance) {
      distance = v;
      best = k;
    }
  }
  return best;
}

// Every string drawn on the page starts where LibreOffice's nearest word
// of the same text does on that page of STEM.pdf: across within 2 pixels,
// down within 3 of the page's median offset; nine in ten strings matched.
void ExpectStringsAtLibreOfficesWords(const std::string& stem, const std::vector<DrawnString>& strings,
                                      int32_t page = 1, const std::string& folder = Folder()) {
  const std::string n = std::to_string(page);
  const auto words = PdfWords(folder + "/" + stem + ".pdf", page, folder + "/" + stem + "-" + n + ".bbox");
  ASSERT_FALSE(words.empty()) << "pdftotext -bbox of " << stem << ".pdf";
  std::vector<bool> used(words.size());
  std::vector<double> across, down;
  std::vector<std::string> texts;
  for (const DrawnString& d : strings) {
    const size_t best = NearestWord(words, used, d);
    if (best == words.size()) continue;
    used[best] = true;
    across.push_back(d.x - words[best].second[0]);
    down.push_back(d.y - words[best].second[1]);
    texts.push_back(d.text);
  }
  ASSERT_GE(across.size() * 10, strings.size() * 9) << across.size() << " of " << strings.size() << " matched";
  std::vector<double> sorted = down;
  std::sort(sorted.begin(), sorted.end());
  const double offset = sorted[sorted.size() / 2];
  for (size_t k = 0; k < across.size(); ++k) {
    EXPECT_LE(std::fabs(across[k]), 2) << texts[k];
    EXPECT_LE(std::fabs(down[k] - offset), 3) << texts[k];
  }
}

// STEM.doc's first page drawn at 96 and 200 dpi holds LibreOffice's words,
// each string standing where LibreOffice's word does.
void ExpectFirstPageWordsAtLibreOfficesAt96And200(VkFileHostDocument* document, const std::string& stem) {
  for (const int dpi : {96, 200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const HostPage drawn = DrawIntoEngine(document, 1, dpi);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(Words(drawn.text), Words(Read(Folder() + "/" + stem + "-1.txt"))) << drawn.text;
    ExpectStringsAtLibreOfficesWords(stem, DrawnStrings(drawn.calls));
  }
}

void OpenAndDrawFirstPage(const std::string& stem, VkFileHostDocument** document, HostPage* drawn) {
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + stem + ".doc").c_str(), nullptr, nullptr, document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(*document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  EXPECT_EQ(info.TotalPages, std::atoi(Read(Folder() + "/" + stem + ".pages").c_str()));
  *drawn = DrawIntoEngine(*document, 1);
  ASSERT_EQ(drawn->status, VK_SUCCESS) << V_FileHostLastError();
}

// Page 1 as a 24-bit bitmap at 96 dpi (freed by the caller), the document
// closed, and the bitmap written as a PPM.
void LoadFirstPageAndClose(VkFileHostDocument* document, const std::string& picture, BITMAPHANDLE* ours) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.BitsPerPixel = 24;
  request.Settings = At96();
  ASSERT_EQ(V_FileHostLoadPage(document, &request, ours), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_TRUE(WritePpm(*ours, picture));
}

// Row labels (rNN, tNN) of a page's words, each with its page (from 1);
// a label met twice keeps its first page and is counted in doubled.
void RowLabels(const std::multiset<std::string>& words, int32_t page, std::map<std::string, int32_t>* out,
               int32_t* doubled) {
  for (const std::string& w : words)
    if (w.size() == 3 && (w[0] == 'r' || w[0] == 't') && std::isdigit(static_cast<unsigned char>(w[1])) &&
        std::isdigit(static_cast<unsigned char>(w[2])))
      if (!out->emplace(w, page).second && doubled) ++*doubled;
}

struct LaidOutFixture {
  int32_t pages = 0, theirPages = 0, doubled = 0;
  std::map<std::string, int32_t> ours, theirs;  // row label -> page
  std::vector<double> wordF1;                    // per page
  std::map<int32_t, std::vector<DrawnString>> strings;
  std::vector<std::string> pictures;  // ours at 96 dpi beside LibreOffice's, pairwise
};

// Every page of STEM.doc drawn through the file host beside LibreOffice's text of it.
void LayOut(const std::string& stem, LaidOutFixture* f) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + stem + ".doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  f->pages = info.TotalPages;
  f->theirPages = std::atoi(Read(Folder() + "/" + stem + ".pages").c_str());
  for (int32_t page = 1; page <= std::max(f->pages, f->theirPages) && page <= 64; ++page) {
    std::multiset<std::string> mine;
    if (page <= f->pages) {
      const HostPage drawn = DrawIntoEngine(document, page);
      ASSERT_EQ(drawn.status, VK_SUCCESS) << stem << " page " << page << ": " << V_FileHostLastError();
      mine = Words(drawn.text);
      RowLabels(mine, page, &f->ours, &f->doubled);
      f->strings[page] = DrawnStrings(drawn.calls);
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(LoadPage(document, page, nullptr, &bitmap), VK_SUCCESS) << V_FileHostLastError();
      const std::string picture = vk_scratch::ProcessDir() + "/ours-" + stem + "-" + std::to_string(page) + ".ppm";
      const bool written = WritePpm(bitmap, picture);
      V_FreeBitmap(&bitmap);
      ASSERT_TRUE(written);
      if (page <= f->theirPages) {
        f->pictures.push_back(picture);
        f->pictures.push_back(Folder() + "/" + stem + "-" + std::to_string(page) + ".png");
      }
    }
    if (page > f->theirPages) continue;
    const std::multiset<std::string> lo = Words(Read(Folder() + "/" + stem + "-" + std::to_string(page) + ".txt"));
    RowLabels(lo, page, &f->theirs, nullptr);
    f->wordF1.push_back(F1(mine, lo));
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// A table over two pages under its repeated header row, its rows' cells
// ending with a 0.2 in space after, moved against the page's foot by the
// paragraph before it. Where the last line of a row's cell fits only
// without its space after, the line goes on the next page, under the header
// row, and the row's other lines stay (lead 1), as LibreOffice splits it;
// a row whose one-line cell cannot keep its line with its space after moves
// whole (lead 2), where LibreOffice keeps that line and splits the row:
// the cell ends the walk with nothing fitted. Page count, each page's
// words, every row's page, page 2's strings (the header row's, the
// continued line's) where LibreOffice's words are at 150 dpi, and both
// pages' pictures beside LibreOffice's at 96 dpi.
TEST(DocTablePages, TableOverTwoPagesRepeatsItsHeaderRowAsLibreOffice) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const struct {
    int32_t lead;
    bool asLibreOffice;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    const std::string stem = "register" + std::to_string(c.lead);
    SCOPED_TRACE(stem);
    LaidOutFixture f;
    LayOut(stem, &f);
    if (HasFatalFailure()) return;
    ASSERT_EQ(f.theirPages, 2);
    EXPECT_EQ(f.pages, 2);
    EXPECT_EQ(f.doubled, 0);
    ASSERT_EQ(f.theirs.size(), 22u);
    for (size_t k = 0; k < f.wordF1.size(); ++k) EXPECT_GE(f.wordF1[k], c.asLibreOffice ? 0.98 : 0.95) << "page " << k + 1;
    for (const auto& label : f.theirs) {
      const bool moved = !c.asLibreOffice && label.first == "r12";
      EXPECT_EQ(f.ours[label.first], moved ? 2 : label.second) << label.first;
    }
    // The header row heads page 2 where LibreOffice's does.
    int32_t heads = 0;
    for (const DrawnString& d : f.strings[2]) heads += d.text == "Number" || d.text == "Asset" || d.text == "Description";
    EXPECT_EQ(heads, 3);
    if (!c.asLibreOffice) continue;
    ExpectStringsAtLibreOfficesWords(stem, f.strings[2], 2);
    // At 96 dpi too: both pages' pictures as LibreOffice's.
    const std::vector<double> ssim = Similarities(f.pictures);
    ASSERT_EQ(ssim.size() * 2, f.pictures.size());
    for (size_t k = 0; k < ssim.size(); ++k) EXPECT_GE(ssim[k], 0.95) << "page " << k + 1;
  }
  // The continued line: LibreOffice splits the row of lead 1 (r12 on page 1,
  // its cell's last line on page 2), and so does ours.
  LaidOutFixture one;
  LayOut("register1", &one);
  EXPECT_EQ(one.theirs["r12"], 1);
  EXPECT_EQ(one.ours["r12"], 1);
  EXPECT_EQ(one.ours["r13"], 2);
}

// Hostile tables end in bounded pages with every row drawn once: a row that
// may not split holding more than a page (it splits where it begins, as
// LibreOffice splits it, instead of losing what passes the page's foot),
// and a table whose every row is marked a header row (none repeats).
TEST(DocTablePages, HostileTablesEndInBoundedPages) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const char* stem : {"tallrow", "allheads"}) {
    SCOPED_TRACE(stem);
    LaidOutFixture f;
    LayOut(stem, &f);
    if (HasFatalFailure()) return;
    ASSERT_GE(f.theirPages, 4);
    EXPECT_GE(f.pages, f.theirPages - 1);
    EXPECT_LE(f.pages, f.theirPages + 1);
    EXPECT_EQ(f.doubled, 0);
    ASSERT_GE(f.theirs.size(), 60u);
    for (const auto& label : f.theirs) EXPECT_GT(f.ours.count(label.first), 0u) << label.first;
  }
  LaidOutFixture tall;
  LayOut("tallrow", &tall);
  EXPECT_EQ(tall.ours["t00"], 1);
  EXPECT_EQ(tall.theirs["t00"], 1);
  EXPECT_EQ(tall.ours["t30"], tall.theirs["t30"]);
}

// Shaded cells, border styles, alignments, height rules, a vertical merge,
// vertical text, a nested table and a right-to-left table: the page's
// words and picture are LibreOffice's, and each shading covers the area
// LibreOffice's does, in its colour.
TEST(DocTablePages, TablesOfEveryKindMatchLibreOffice) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage("grid", &document, &drawn));
  const std::multiset<std::string> mine = Words(drawn.text), lo = Words(Read(Folder() + "/grid-1.txt"));
  EXPECT_GE(F1(mine, lo), 0.97) << drawn.text;
  // The right-to-left table's first cell stands rightmost, the nested
  // table's cells side by side inside the outer table's first cell.
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  const auto at = [&](const std::string& start) {
    for (const DrawnString& d : strings)
      if (d.text.compare(0, start.size(), start) == 0) return d.x;
    ADD_FAILURE() << "no string starts with " << start;
    return -1.0;
  };
  EXPECT_GT(at("first rtl"), at("second rtl"));
  EXPECT_GT(at("second rtl"), at("third rtl"));
  EXPECT_GE(at("inner one"), at("outer before"));
  EXPECT_LT(at("inner one"), at("inner two"));
  EXPECT_LT(at("inner two"), at("outer right"));
  // The turned cell's word runs along its row's height, broken in two as
  // LibreOffice breaks it (the letter at the break may differ).
  const double upper = at("upper");
  const auto turned = [&](const DrawnString& d) {
    return !d.text.empty() && d.text.size() < 6 && std::string("turned").find(d.text) != std::string::npos &&
           d.x > upper;
  };
  int32_t turnedParts = 0;
  for (const DrawnString& d : strings) turnedParts += turned(d);
  EXPECT_EQ(turnedParts, 2);
  // Every string starts where LibreOffice's first word of it does, against
  // pdftotext -bbox at 150 dpi (the turned cell's parts aside): across within 2 pixels; down within 3 pixels
  // of the page's offset between a line's top and its glyphs' top for nine
  // in ten (the bottom-aligned cell under a 2-point border sits lower).
  const std::string bbox = Folder() + "/grid-1.bbox";
  const auto words = PdfWords(Folder() + "/grid.pdf", 1, bbox);
  ASSERT_FALSE(words.empty()) << "pdftotext -bbox of grid.pdf";
  std::vector<bool> used(words.size());
  std::vector<double> across, down;
  for (const DrawnString& d : strings) {
    // The turned parts are placed under a rotation: their start is not a
    // point of the page.
    if (turned(d)) continue;
    const size_t best = NearestWord(words, used, d);
    if (best == words.size()) continue;
    used[best] = true;
    across.push_back(d.x - words[best].second[0]);
    down.push_back(d.y - words[best].second[1]);
  }
  ASSERT_GE(across.size(), 30u);
  std::vector<double> sorted = down;
  std::sort(sorted.begin(), sorted.end());
  const double offset = sorted[sorted.size() / 2];
  size_t close = 0;
  for (size_t k = 0; k < across.size(); ++k) {
    EXPECT_LE(std::fabs(across[k]), 2) << k;
    close += std::fabs(down[k] - offset) <= 3;
  }
  EXPECT_GE(close * 10, across.size() * 9) << close << " of " << across.size();
  const std::string picture = vk_scratch::ProcessDir() + "/ours-grid-1.ppm";
  BITMAPHANDLE ours{};
  ASSERT_NO_FATAL_FAILURE(LoadFirstPageAndClose(document, picture, &ours));
  // LibreOffice's raster, read back through the file host's PNG decoding.
  VkFileHostDocument* png = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/grid-1.png").c_str(), nullptr, nullptr, &png), VK_SUCCESS);
  BITMAPHANDLE theirs{};
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.BitsPerPixel = 24;
  ASSERT_EQ(V_FileHostLoadPage(png, &request, &theirs), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(png), VK_SUCCESS);
  for (const std::array<int, 3>& colour : {std::array<int, 3>{0xe0, 0x60, 0x40}, std::array<int, 3>{0x60, 0xc0, 0x80},
                                           std::array<int, 3>{0x60, 0x80, 0xe0}}) {
    const int64_t a = ColourPixels(ours, colour), b = ColourPixels(theirs, colour);
    EXPECT_GT(b, 1000) << colour[0];
    EXPECT_NEAR(static_cast<double>(a), static_cast<double>(b), 0.15 * b) << colour[0] << " " << colour[1];
  }
  V_FreeBitmap(&ours);
  V_FreeBitmap(&theirs);
  const std::vector<double> ssim = Similarities({picture, Folder() + "/grid-1.png"});
  ASSERT_EQ(ssim.size(), 1u);
  EXPECT_GE(ssim[0], 0.85);
}

// A report table: a column 0.6 in wide whose long words are cut where
// LibreOffice cuts them (the overflowing letter starts the next line, none
// runs past the border), and "Region" cells merged over two rows that show
// their text at the top of the merged cell. Every page's words as
// LibreOffice's (the cut words among them), and every
// string's start within 2 pixels across and 3 down of LibreOffice's word.
TEST(DocTablePages, ReportTableCellsWrapInsideTheirBorders) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage("report", &document, &drawn));
  const int32_t pages = std::atoi(Read(Folder() + "/report.pages").c_str());
  for (int32_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage each = page == 1 ? drawn : DrawIntoEngine(document, page);
    const std::multiset<std::string> mine = Words(each.text),
                                     lo = Words(Read(Folder() + "/report-" + std::to_string(page) + ".txt"));
    EXPECT_EQ(mine, lo) << each.text;
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  for (const char* region : {"North", "South"})
    EXPECT_EQ(std::count_if(strings.begin(), strings.end(), [&](const DrawnString& d) { return d.text == region; }), 1)
        << region;
  ExpectStringsAtLibreOfficesWords("report", strings);
}

// A table nested at the end of its cell leaves no empty line under it (the
// cell mark's own paragraph): from the nested table's last row down to the
// next outer row and to the paragraph below, the same distance as
// LibreOffice's within 3 pixels of 150 dpi (the empty line is 28).
TEST(DocTablePages, TableNestedAtTheEndOfItsCellAddsNoLine) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage("nestedend", &document, &drawn));
  EXPECT_EQ(std::atoi(Read(Folder() + "/nestedend.pages").c_str()), 1);
  EXPECT_EQ(Words(drawn.text), Words(Read(Folder() + "/nestedend-1.txt"))) << drawn.text;
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  const auto words = PdfWords(Folder() + "/nestedend.pdf", 1, Folder() + "/nestedend-1.bbox");
  const auto ours = [&](const std::string& start) {
    for (const DrawnString& d : strings)
      if (d.text.compare(0, start.size(), start) == 0) return d.y;
    ADD_FAILURE() << "no string starts with " << start;
    return 0.0;
  };
  const auto theirs = [&](const std::string& word) {
    for (const auto& w : words)
      if (w.first == word) return w.second[1];
    ADD_FAILURE() << "LibreOffice has no word " << word;
    return 0.0;
  };
  EXPECT_NEAR(ours("second row") - ours("inner2"), theirs("second") - theirs("inner2"), 3);
  EXPECT_NEAR(ours("Below") - ours("inner2"), theirs("Below") - theirs("inner2"), 3);
}

// LibreOffice's raster of the fixture's first page.
void LoadLibreOfficesFirstPage(const std::string& stem, BITMAPHANDLE* raster) {
  VkFileHostDocument* png = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + stem + "-1.png").c_str(), nullptr, nullptr, &png), VK_SUCCESS);
  FileHostLoadRequest plain{};
  plain.uStructSize = sizeof plain;
  plain.Page = 1;
  plain.BitsPerPixel = 24;
  ASSERT_EQ(V_FileHostLoadPage(png, &plain, raster), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(png), VK_SUCCESS);
}

// Every column rule of ours stands where LibreOffice's raster has one.
void ExpectNoColumnRuleLibreOfficeLacks(const BITMAPHANDLE& ours, const BITMAPHANDLE& raster) {
  const std::vector<int32_t> theirs = Rules(raster, false, 384);
  for (int32_t column : Rules(ours, false, 600))
    EXPECT_TRUE(std::any_of(theirs.begin(), theirs.end(), [&](int32_t v) { return std::abs(v - column) <= 2; }))
        << "a column rule at x " << column << " that LibreOffice does not draw";
}

// The one-page fixture's first page drawn (drawn) and loaded (ours) beside
// LibreOffice's (raster); the bitmaps are the caller's to free.
void LoadFirstPageBesideLibreOffices(const std::string& stem, HostPage* drawn, BITMAPHANDLE* ours, BITMAPHANDLE* raster) {
  VkFileHostDocument* document = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage(stem, &document, drawn));
  EXPECT_EQ(std::atoi(Read(Folder() + "/" + stem + ".pages").c_str()), 1);
  ASSERT_NO_FATAL_FAILURE(LoadFirstPageAndClose(document, vk_scratch::ProcessDir() + "/ours-" + stem + "-1.ppm", ours));
  ASSERT_NO_FATAL_FAILURE(LoadLibreOfficesFirstPage(stem, raster));
}

// The fixture's first page drawn and loaded beside LibreOffice's: its
// words, its strings at LibreOffice's words, LibreOffice's rules found in
// ours (rules counts ours).
void ExpectFirstPageAsLibreOffices(const std::string& stem, BITMAPHANDLE* ours, BITMAPHANDLE* raster, int32_t* rules) {
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(LoadFirstPageBesideLibreOffices(stem, &drawn, ours, raster));
  EXPECT_EQ(Words(drawn.text), Words(Read(Folder() + "/" + stem + "-1.txt"))) << drawn.text;
  ExpectStringsAtLibreOfficesWords(stem, DrawnStrings(drawn.calls));
  EXPECT_GE(RulesFound(*ours, *raster, rules), 0.95);
}

// The fixture's first page has no column rule LibreOffice's lacks.
void ExpectNoRuleLibreOfficeLacks(const std::string& stem) {
  HostPage drawn;
  BITMAPHANDLE ours{}, raster{};
  ASSERT_NO_FATAL_FAILURE(LoadFirstPageBesideLibreOffices(stem, &drawn, &ours, &raster));
  ExpectNoColumnRuleLibreOfficeLacks(ours, raster);
  V_FreeBitmap(&raster);
  V_FreeBitmap(&ours);
}

// A nested table wider than its cell is cut at the cell's right edge, its
// text kept on the lines of its own widths, as LibreOffice draws it: the
// words where LibreOffice's are, LibreOffice's rules, and no column rule of
// ours where LibreOffice has none (the uncut table's right edge).
TEST(DocTablePages, NestedTableWiderThanItsCellIsCutAtTheCellsEdge) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  BITMAPHANDLE ours{}, raster{};
  int32_t rules = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectFirstPageAsLibreOffices("nestedwide", &ours, &raster, &rules));
  ExpectNoColumnRuleLibreOfficeLacks(ours, raster);
  V_FreeBitmap(&raster);
  V_FreeBitmap(&ours);
}

// A nested table of three 1.5-inch columns in a 2-inch cell: the document
// core keeps its three columns at their own widths (the cut is the
// drawing's only: cut widths lost the third column, merged into the
// second's), and the drawn page has no column rule of ours where
// LibreOffice draws none (the cut-off columns' edges).
TEST(DocTablePages, NestedTablePastItsCellKeepsItsWidthsInTheCoreAndIsCutWhenDrawn) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string out = vk_scratch::ProcessDir() + "/nestedthree-ours.json";
  ASSERT_EQ(WriteDocCore(Folder() + "/nestedthree.doc", out), VK_SUCCESS) << V_FileHostLastError();
  const std::string json = Read(out);
  const size_t nested = json.find("\"rows\":2,\"columns\":3");
  ASSERT_NE(nested, std::string::npos) << "the nested table's three columns";
  size_t at = nested;
  for (int cell = 0; cell < 6; ++cell) {
    at = json.find("\"key\":\"width\"", at);
    ASSERT_NE(at, std::string::npos) << cell;
    const size_t value = json.rfind("\"value\":\"", at);
    EXPECT_NEAR(std::atof(json.c_str() + value + 9), 1.5, 0.01) << "cell " << cell;
    ++at;
  }
  // A third level in a cut cell is cut at the same edge.
  for (const char* stem : {"nestedthree", "nesteddeep"}) {
    SCOPED_TRACE(stem);
    ExpectNoRuleLibreOfficeLacks(stem);
  }
}

// Nested cells wholly past their outer cell's edge (nestedthree.doc's third
// column, nesteddeep.doc's third level's second) draw no text, as
// LibreOffice draws none: the page's words are LibreOffice's (nestedthree's
// third1 and third2 stood over the next outer cell), the cut cells' words
// still drawn.
TEST(DocTablePages, NestedCellsWhollyPastTheEdgeDrawNoText) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const char* stem : {"nestedthree", "nesteddeep"}) {
    SCOPED_TRACE(stem);
    VkFileHostDocument* document = nullptr;
    HostPage drawn;
    ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage(stem, &document, &drawn));
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    const std::multiset<std::string> ours = Words(drawn.text);
    EXPECT_EQ(ours, Words(Read(Folder() + "/" + stem + "-1.txt"))) << drawn.text;
    EXPECT_EQ(ours.count(std::string(stem) == "nestedthree" ? "second1" : "deep1"), 1u);
  }
}

// Occurrences of the text in the string.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A table of twelve columns whose row ends keep their properties in the
// Data stream (each too large for its formatted disk page): drawn as a table,
// with LibreOffice's words, every string where LibreOffice's word is, and
// LibreOffice's rules.
TEST(DocTablePages, RowsWhosePropertiesLieInTheDataStreamAreTables) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  BITMAPHANDLE ours{}, raster{};
  int32_t rules = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectFirstPageAsLibreOffices("wide", &ours, &raster, &rules));
  EXPECT_GE(rules, 8 + 13) << "the rows' and the columns' rules";
  V_FreeBitmap(&raster);
  V_FreeBitmap(&ours);
  // The document core holds it as one table of seven rows and twelve columns.
  const std::string out = vk_scratch::ProcessDir() + "/wide-ours.json";
  ASSERT_EQ(WriteDocCore(Folder() + "/wide.doc", out), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(Count(Read(out), "\"rows\":7,\"columns\":12"), 1u);
}


// The document core holds the same tables: every table with its rows and
// columns, the vertical merge over three rows as one cell, the table nested
// in its cell between the cell's paragraphs, the cells' shading colours and
// the thick border's colour.
// A table whose rows carry a position code (from the margin across, from
// the paragraph down: the script puts it in LibreOffice's DOC), which
// LibreOffice draws as a floating table with the next paragraph beside it.
// Page count, words, every string's start within 2 pixels across and 3 down
// of LibreOffice's (the lines beside the table among them), and the page's
// picture.
TEST(DocTablePages, PositionedTablesMatchLibreOffice) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage("positioned", &document, &drawn));
  EXPECT_GE(F1(Words(drawn.text), Words(Read(Folder() + "/positioned-1.txt"))), 0.97) << drawn.text;
  const auto words = PdfWords(Folder() + "/positioned.pdf", 1, Folder() + "/positioned-1.bbox");
  std::vector<bool> used(words.size());
  int32_t matched = 0, close = 0, beside = 0;
  for (const DrawnString& d : DrawnStrings(drawn.calls)) {
    const std::string first = d.text.substr(0, d.text.find(' '));
    const size_t best = NearestWord(words, used, d);
    ASSERT_LT(best, words.size()) << "no word of LibreOffice's page near " << d.text;
    used[best] = true;
    ++matched;
    const double across = d.x - words[best].second[0], down = d.y - words[best].second[1];
    close += std::fabs(across) <= 2 && std::fabs(down) <= 3;
    // Lines that start right of the 2.5-inch table run beside it.
    if (first.compare(0, 5, "Float") != 0 && d.x > 150 + 2.5 * 150 - 5) {
      ++beside;
      EXPECT_LE(std::fabs(across), 2) << d.text;
      EXPECT_LE(std::fabs(down), 3) << d.text;
    }
  }
  EXPECT_GE(matched, 20);
  EXPECT_GE(close * 10, matched * 9) << close << " of " << matched;
  EXPECT_GE(beside, 5);
  const std::string picture = vk_scratch::ProcessDir() + "/ours-positioned-1.ppm";
  BITMAPHANDLE ours{};
  ASSERT_NO_FATAL_FAILURE(LoadFirstPageAndClose(document, picture, &ours));
  V_FreeBitmap(&ours);
  const std::vector<double> ssim = Similarities({picture, Folder() + "/positioned-1.png"});
  ASSERT_EQ(ssim.size(), 1u);
  EXPECT_GE(ssim[0], 0.9);
}

// A box on the page at 150 dpi: left, top, right, bottom.
using Box = std::array<double, 4>;

void Grow(Box* box, const Box& more) {
  (*box)[0] = std::min((*box)[0], more[0]);
  (*box)[1] = std::min((*box)[1], more[1]);
  (*box)[2] = std::max((*box)[2], more[2]);
  (*box)[3] = std::max((*box)[3], more[3]);
}

// The words of a page of a PDF by mutool's structured text: each the union
// of its glyphs' boxes, which span the font's ascender to its descender
// (the same box a laid-out line takes at single spacing); at 150 dpi.
// Lines that do not run across (turned text) are left out.
std::vector<std::pair<std::string, Box>> GlyphWords(const std::string& pdf, int32_t page, const std::string& out) {
  std::vector<std::pair<std::string, Box>> words;
  const std::string command =
      "mutool draw -q -F stext -o '" + out + "' '" + pdf + "' " + std::to_string(page) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return words;
  std::ifstream in(out);
  bool open = false, across = true;
  for (std::string line; std::getline(in, line);) {
    const size_t quad = line.find("<char quad=\""), c = line.find(" c=\"");
    if (quad == std::string::npos || c == std::string::npos) {
      if (line.find("<line") != std::string::npos) {
        open = false;
        across = line.find("dir=\"1 0\"") != std::string::npos || line.find("dir=\"-1 0\"") != std::string::npos;
      }
      continue;
    }
    if (!across) continue;
    double q[8] = {};
    if (std::sscanf(line.c_str() + quad + 12, "%lf %lf %lf %lf %lf %lf %lf %lf", &q[0], &q[1], &q[2], &q[3], &q[4],
                    &q[5], &q[6], &q[7]) != 8)
      continue;
    const std::string ch = line.substr(c + 4, line.find('"', c + 4) - c - 4);
    if (ch == " ") {
      open = false;
      continue;
    }
    const double k = 150.0 / 72;
    Box glyph{1e9, 1e9, -1e9, -1e9};
    for (int i = 0; i < 8; i += 2) Grow(&glyph, {q[i] * k, q[i + 1] * k, q[i] * k, q[i + 1] * k});
    if (!open) words.push_back({"", glyph});
    open = true;
    words.back().first += ch.size() == 1 ? ch : "&";
    Grow(&words.back().second, glyph);
  }
  return words;
}

// The cells of LibreOffice's page: its raster at 150 dpi with its words'
// boxes blanked, and each point's cell found by walking from it to the
// table rules round it (dark runs of 40 pixels or more, gaps of up to 7
// bridged for dotted and dashed rules).
class CellMap {
 public:
  bool Load(const std::string& pdf, int32_t page, const std::string& stem,
            const std::vector<std::pair<std::string, Box>>& words) {
    const std::string p = std::to_string(page);
    if (std::system(("pdftoppm -r 150 -singlefile -f " + p + " -l " + p + " '" + pdf + "' '" + stem + "'").c_str()) !=
        0)
      return false;
    std::ifstream in(stem + ".ppm", std::ios::binary);
    int top = 0;
    std::string magic;
    in >> magic >> width_ >> height_ >> top;
    in.get();
    if (magic != "P6" || width_ <= 0 || height_ <= 0) return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(width_) * height_ * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    std::vector<uint8_t> dark(static_cast<size_t>(width_) * height_);
    for (size_t i = 0; i < dark.size(); ++i) dark[i] = rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2] < 300;
    // Long runs of the whole raster (a rule that clipped text overlaps) ...
    across_ = Runs(dark, true, 150, 3);
    down_ = Runs(dark, false, 150, 3);
    // ... and shorter ones once the words are blanked.
    for (const auto& w : words)
      for (int32_t y = std::max(0, int32_t(w.second[1]) - 1); y <= std::min(height_ - 1, int32_t(w.second[3]) + 1); ++y)
        for (int32_t x = std::max(0, int32_t(w.second[0]) - 1); x <= std::min(width_ - 1, int32_t(w.second[2]) + 1); ++x)
          dark[At(x, y)] = 0;
    const std::vector<uint8_t> across = Runs(dark, true, 40, 7), down = Runs(dark, false, 40, 7);
    for (size_t i = 0; i < dark.size(); ++i) {
      across_[i] |= across[i];
      down_[i] |= down[i];
    }
    return true;
  }

  // The cell round (x, y) as its four rules; false outside a table.
  // (Its left and top rules name it: rules below may be broken where clipped
  // text overlaps them.)
  bool Cell(double x, double y, std::array<int32_t, 4>* cell) const {
    int32_t cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
    if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) return false;
    int32_t l = cx, r = cx, t = cy, b = cy;
    while (l >= 0 && !down_[At(l, cy)]) --l;
    while (r < width_ && !down_[At(r, cy)]) ++r;
    while (t >= 0 && !across_[At(cx, t)]) --t;
    while (b < height_ && !across_[At(cx, b)]) ++b;
    *cell = {l, t, 0, 0};
    return l >= 0 && t >= 0 && r < width_ && b < height_;
  }

 private:
  size_t At(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width_ + x; }

  // Dark runs of at least `least` pixels, gaps of up to `bridged` bridged.
  std::vector<uint8_t> Runs(const std::vector<uint8_t>& dark, bool horizontal, int32_t least, int32_t bridged) const {
    std::vector<uint8_t> rule(dark.size());
    const int32_t lines = horizontal ? height_ : width_, along = horizontal ? width_ : height_;
    for (int32_t i = 0; i < lines; ++i) {
      auto at = [&](int32_t k) { return horizontal ? At(k, i) : At(i, k); };
      for (int32_t k = 0; k < along;) {
        if (!dark[at(k)]) {
          ++k;
          continue;
        }
        int32_t end = k, gap = 0;
        for (int32_t j = k; j < along && gap <= bridged; ++j) {
          gap = dark[at(j)] ? 0 : gap + 1;
          if (!gap) end = j;
        }
        if (end - k + 1 >= least)
          for (int32_t j = k; j <= end; ++j) rule[at(j)] = 1;
        k = end + 1;
      }
    }
    return rule;
  }

  int32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> across_, down_;
};

// The share of a line's height that a Liberation Serif glyph box (ascender
// to descender) takes, from the face's hhea table; the rest is the line gap,
// which the engine leaves below the descender. 0 when the face is missing.
double GlyphShare() {
  FILE* pipe = popen("fc-match -f '%{file}' 'Liberation Serif' 2>/dev/null", "r");
  if (!pipe) return 0;
  char file[512] = {};
  const bool named = std::fgets(file, sizeof file, pipe) != nullptr;
  pclose(pipe);
  const std::string face = named ? Read(file) : std::string();
  auto u16 = [&](size_t at) { return at + 2 <= face.size() ? (uint8_t(face[at]) << 8) | uint8_t(face[at + 1]) : 0; };
  auto u32 = [&](size_t at) { return (uint32_t(u16(at)) << 16) | uint32_t(u16(at + 2)); };
  for (size_t k = 0, n = u16(4); k < n && face.size() > 12 + 16 * k + 16; ++k) {
    const size_t record = 12 + 16 * k;
    if (face.compare(record, 4, "hhea") != 0) continue;
    const size_t hhea = u32(record + 8);
    const double ascender = int16_t(u16(hhea + 4)), descender = int16_t(u16(hhea + 6)), gap = int16_t(u16(hhea + 8));
    return ascender - descender > 0 ? (ascender - descender) / (ascender - descender + gap) : 0;
  }
  return 0;
}

// The recording engine, which also measures each string it draws with the
// font it is drawn in (trailing spaces left out): where the text's box ends.
class MeasuringEngine : public RecordingEngine {
 public:
  explicit MeasuringEngine(vkdrw::Engine* real) : RecordingEngine(real), real_(real) {}
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    const int32_t status = RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
    int32_t used = n;
    while (used > 0 && t[used - 1] == ' ') --used;
    double size[2] = {};
    if (used > 0 && real_->MeasureString(t, used, f, size) == VK_SUCCESS)
      strings.push_back({std::string(t, static_cast<size_t>(used)), p->x, p->y, size[0], size[1]});
    return status;
  }
  std::vector<DrawnString> strings;

 private:
  vkdrw::Engine* real_;
};

// A page drawn into the measuring engine; its strings with their boxes.
std::vector<DrawnString> MeasuredStrings(VkFileHostDocument* document, int32_t page) {
  std::vector<DrawnString> out;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS) return out;
  {
    MeasuringEngine engine(real);
    if (LoadPage(document, page, &engine) == VK_SUCCESS) out = engine.strings;
  }
  V_Drw_Destroy(real);
  return out;
}

// Each table cell's text box, ours (the union of the strings drawn in it)
// against LibreOffice's (the union of its words' glyph boxes), cells found
// on LibreOffice's raster; turned text left out. Pairs of boxes.
std::vector<std::pair<Box, Box>> CellTextBoxes(const std::vector<DrawnString>& strings,
                                               const std::vector<std::pair<std::string, Box>>& words,
                                               const CellMap& cells, double glyphShare) {
  std::map<std::array<int32_t, 4>, std::pair<Box, Box>> boxes;
  const Box none{1e9, 1e9, -1e9, -1e9};
  std::array<int32_t, 4> cell{};
  for (const auto& w : words) {
    const Box& b = w.second;
    if (!cells.Cell((b[0] + b[2]) / 2, (b[1] + b[3]) / 2, &cell)) continue;
    auto& pair = boxes.emplace(cell, std::make_pair(none, none)).first->second;
    Grow(&pair.second, b);
  }
  for (const DrawnString& d : strings) {
    if (d.width <= 0 || d.height <= 0 || d.height > d.width * 2) continue;
    // The engine sets a string's ascender on its point.
    const Box b{d.x, d.y, d.x + d.width, d.y + d.height * glyphShare};
    if (!cells.Cell((b[0] + b[2]) / 2, (b[1] + b[3]) / 2, &cell)) continue;
    const auto at = boxes.find(cell);
    if (at != boxes.end()) Grow(&at->second.first, b);
  }
  std::vector<std::pair<Box, Box>> out;
  for (const auto& b : boxes)
    if (b.second.first[0] < 1e8) out.push_back(b.second);
  return out;
}

class CellAlignment : public ::testing::TestWithParam<int> {};

// The first row of grid.doc, of 0.7 in at least under its cells' 2-point
// top border, holds a top-aligned cell ("red"), a centred one ("green
// middle") and a bottom-aligned one ("blue bottom"), each with a 0.04 in
// margin on every side. The row's stated height holds the table's top
// border: the text moved below it aligns in the rest of the row, as
// LibreOffice centres between the border and the row's foot. The ink top
// of each word below that of "red", against LibreOffice's (pdftoppm's
// page, pdftotext's boxes) within a pixel at 96 and 200 dpi. Aligned in the
// whole row from below the border, centred text stood 1 pt and bottom text
// 2 pt low.
TEST_P(CellAlignment, CentredAndBottomTextStandsWhereLibreOfficesDoes) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const int dpi = GetParam();
  const std::string pdf = Folder() + "/grid.pdf";
  ScopedDocument doc(Folder() + "/grid.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  vk_ink::Grey ours, theirs;
  ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
  const std::string stem = vk_scratch::ProcessDir() + "/grid-align-" + std::to_string(dpi);
  ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, 1, dpi, stem, &theirs));
  ASSERT_EQ(ours.height, theirs.height);
  const std::vector<PdfWord> words = LibreOfficeBoxes(pdf, 1);
  const double px = dpi / 72.0;
  // The highest word of that text (the merged table below holds "middle").
  const auto box = [&](const std::string& text) {
    const PdfWord* best = nullptr;
    for (const PdfWord& w : words)
      if (w.text == text && (!best || w.yMin < best->yMin)) best = &w;
    return best;
  };
  // The first row of text ink (dark: the shading is mid-grey) from the
  // box's top to 3 pt below its foot: ours may stand lower.
  const auto inkTop = [&](const vk_ink::Grey& page, const PdfWord& w) {
    const int left = static_cast<int>(w.xMin * px) + 1, right = static_cast<int>(w.xMax * px);
    const int top = static_cast<int>(w.yMin * px), bottom = std::min(static_cast<int>((w.yMax + 3) * px), page.height);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (page.v[static_cast<size_t>(y) * page.width + x] < 64) return y;
    return -1;
  };
  const PdfWord* red = box("red");
  ASSERT_NE(red, nullptr);
  const int ourRed = inkTop(ours, *red), theirRed = inkTop(theirs, *red);
  ASSERT_TRUE(ourRed >= 0 && theirRed >= 0);
  for (const char* text : {"green", "middle", "blue", "bottom"}) {
    const PdfWord* w = box(text);
    ASSERT_NE(w, nullptr) << text;
    const int our = inkTop(ours, *w), their = inkTop(theirs, *w);
    ASSERT_TRUE(our >= 0 && their >= 0) << text;
    EXPECT_NEAR(our - ourRed, their - theirRed, 1) << text << " at " << dpi << " dpi";
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, CellAlignment, ::testing::Values(96, 200));

// Every cell's text box against LibreOffice's on the same page at 150 dpi,
// glyph boxes against glyph boxes (pdftotext -bbox spans the font's whole
// bounding box, 1.3 em, against a line's 1.15: its boxes end 3 to 4 pixels
// below any line's). grid.doc's page and split.doc's pages: every cell's
// left and right edges and its height within 2 pixels; split.doc's cells
// (single borders, top alignment) within 2 pixels on every edge.
// Every line of the page stands 1.1 pixels above LibreOffice's (it puts the
// font's line gap above the ascender). grid.doc's cells stand further off
// down where the table rules draw what LibreOffice does not (a row's
// border allowance takes the thickest border of its cells: LibreOffice's
// DOC sets no borders on the table itself, and allowances from those alone
// leave 1 cell of 38 within 2 pixels):
// - at-least row under a 2-point border (first row): the text moves below
//   the table's top border and middle- and bottom-aligned text aligns in
//   the rest of the row, as LibreOffice's (see CellAlignment);
// - the exact row under it: its text stands the top margin below the row's
//   top, 4.2 pixels above LibreOffice's, which keeps the 2-point border
//   above the text. Adding the border allowances (whole at the table's
//   edges, half between rows) to rows of a stated height as to automatic
//   ones puts this text within 1 pixel, but LibreOffice's stated rows hold
//   their borders, so everything below the table would stand 6 pixels low:
//   rows of a stated height keep their borders inside, as LibreOffice's do;
// - the merged table's first row: allowances are whole pixels (a 0.5-point
//   border counts 1, half of it 0.5 between rows): 0.5 pixels shorter;
// - the nested table: the outer cell moves on by the nested row's fitted
//   height, its border allowances left out: 2.1 pixels less than
//   LibreOffice's (two 0.5-point borders).
// The offsets add up down the page to 5.3 pixels at most.
TEST(DocTablePages, CellTextBoxesMatchLibreOffice) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const double share = GlyphShare();
  if (share <= 0) GTEST_SKIP() << "Liberation Serif unavailable";
  size_t cells = 0, within = 0;
  for (const auto& [stem, pages] : {std::make_pair(std::string("grid"), 1), std::make_pair(std::string("split"), 4)}) {
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + stem + ".doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
    for (int32_t page = 1; page <= pages; ++page) {
      SCOPED_TRACE(stem + " page " + std::to_string(page));
      const std::vector<DrawnString> strings = MeasuredStrings(document, page);
      ASSERT_FALSE(strings.empty());
      const std::string base = vk_scratch::ProcessDir() + "/cells-" + stem + "-" + std::to_string(page);
      const auto words = GlyphWords(Folder() + "/" + stem + ".pdf", page, base + ".stext");
      ASSERT_FALSE(words.empty());
      CellMap map;
      ASSERT_TRUE(map.Load(Folder() + "/" + stem + ".pdf", page, base, words));
      std::remove((base + ".ppm").c_str());
      for (const auto& [ours, theirs] : CellTextBoxes(strings, words, map, share)) {
        ++cells;
        const std::string at = std::to_string(theirs[0]) + "," + std::to_string(theirs[1]);
        EXPECT_LE(std::fabs(ours[0] - theirs[0]), 2) << at;
        EXPECT_LE(std::fabs(ours[2] - theirs[2]), 2) << at;
        EXPECT_LE(std::fabs((ours[3] - ours[1]) - (theirs[3] - theirs[1])), 2) << at;
        double worst = 0;
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(ours[k] - theirs[k]));
        within += worst <= 2;
        if (stem == "split") {
          EXPECT_LE(worst, 2) << at << " down " << ours[1] - theirs[1];
        } else {
          EXPECT_LE(std::fabs(ours[1] - theirs[1]), 6) << at;
        }
      }
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
  EXPECT_GE(cells, 30u);
  EXPECT_GE(within, 20u) << within << " of " << cells << " cells within 2 pixels";
  std::printf("cell text boxes within 2 pixels on every edge: %zu of %zu\n", within, cells);
}

TEST(DocTablePages, DocumentCoreHoldsEveryTable) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string out = vk_scratch::ProcessDir() + "/grid-ours.json";
  ASSERT_EQ(WriteDocCore(Folder() + "/grid.doc", out), VK_SUCCESS) << V_FileHostLastError();
  const std::string json = Read(out);
  EXPECT_EQ(Count(json, "\"blockType\":2"), 5u);
  EXPECT_EQ(Count(json, "\"rows\":2,\"columns\":3"), 1u);
  EXPECT_EQ(Count(json, "\"rows\":3,\"columns\":3"), 1u);
  EXPECT_EQ(Count(json, "\"rows\":1,\"columns\":2"), 2u) << "the outer table and the one nested in it";
  EXPECT_EQ(Count(json, "\"rows\":1,\"columns\":3"), 1u);
  EXPECT_EQ(Count(json, "\"rowSpan\":3"), 1u);
  // The nested table lies inside the outer cell, between its paragraphs.
  const size_t before = json.find("outer before"), inner = json.find("inner one"), after = json.find("outer after");
  ASSERT_NE(inner, std::string::npos);
  EXPECT_LT(before, inner);
  EXPECT_LT(inner, after);
  for (const char* colour : {"rgba(224, 96, 64", "rgba(96, 192, 128", "rgba(96, 128, 224", "rgba(32, 32, 128"})
    EXPECT_NE(json.find(colour), std::string::npos) << colour;
  // Covered cells of the merge hold no text of their own; every text of the
  // tables is there once.
  for (const char* text : {"merged xray", "middle lima", "lower sierra", "turned", "first rtl", "third rtl", "inner two"})
    EXPECT_EQ(Count(json, text), 1u) << text;
}

// aligned.doc: a table aligned right stands against the right margin, and
// cells with margins of their own (0.4 in beside the row's 0.04 in: one,
// and one merged over two rows) keep their sides to themselves while their
// top and bottom margins are the whole row's, as LibreOffice lays them out.
// At 96 and 200 dpi every string starts where LibreOffice's word does (2
// pixels across at 150 dpi), and the document core holds each cell's own
// margins. The table stood at the left margin, and every cell of a row took
// the roomy cell's sides (its words two lines lower, its neighbours' lines
// broken short).
TEST(DocTablePages, RightTableAndCellsOfTheirOwnMarginsStandAsLibreOffices) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  {
    ScopedDocument doc(Folder() + "/aligned.doc");
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/aligned.pages").c_str()));
    ASSERT_NO_FATAL_FAILURE(ExpectFirstPageWordsAtLibreOfficesAt96And200(doc.document, "aligned"));
  }
  const std::string out = vk_scratch::ProcessDir() + "/aligned-ours.json";
  ASSERT_EQ(WriteDocCore(Folder() + "/aligned.doc", out), VK_SUCCESS) << V_FileHostLastError();
  const std::string json = Read(out);
  // The right table's six cells and five of the padded table's keep the
  // common sides; the roomy cell and both rows of the merged one their own;
  // the padded table's every cell takes the roomy cells' top.
  const struct {
    const char* key;
    const char* inches;
    size_t cells;
  } kMargins[] = {{"marginLeft", "0.4", 3}, {"marginRight", "0.4", 3}, {"marginLeft", "0.0402778", 11},
                  {"marginTop", "0.15", 8}};
  for (const auto& m : kMargins)
    EXPECT_EQ(Count(json, std::string("\"value\":\"") + m.inches + "\",\"key\":\"" + m.key + "\""), m.cells)
        << m.key << " " << m.inches;
}

// turnedmerge.doc: text turned bottom to top in a cell merged over three
// rows and top to bottom in one merged over two is laid out along the
// merge's height and drawn, as LibreOffice draws it; nestedturned.doc: the
// same merges in a table nested in a cell. At 96 and 200 dpi the page's
// words are LibreOffice's, and each turned word's ink lies where
// LibreOffice's does: within its box along the text, within 0.15 in
// across it (LibreOffice sets the paragraph's 0.1 in space after before
// the line, see docs/limits.md), as much ink give or take 40 %. Such cells
// were never laid out, and their text was lost.
TEST(DocTablePages, TurnedTextOfAVerticalMergeIsDrawnAsLibreOffices) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const char* name : {"turnedmerge", "nestedturned"}) {
    SCOPED_TRACE(name);
    const std::string base = Folder() + "/" + name, pdf = base + ".pdf";
    ScopedDocument doc(base + ".doc");
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    EXPECT_EQ(doc.pages, std::atoi(Read(base + ".pages").c_str()));
    const HostPage drawn = DrawIntoEngine(doc.document, 1);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(Words(drawn.text), Words(Read(base + "-1.txt"))) << drawn.text;
    const std::vector<PdfWord> words = LibreOfficeBoxes(pdf, 1);
    for (const int dpi : {96, 200}) {
      vk_ink::Grey ours, theirs;
      ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
      ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, 1, dpi,
                                           vk_scratch::ProcessDir() + "/" + name + "-" + std::to_string(dpi), &theirs));
      ASSERT_EQ(ours.width, theirs.width);
      ASSERT_EQ(ours.height, theirs.height);
      const double px = dpi / 72.0;
      int turned = 0;
      for (const PdfWord& w : words) {
        // Turned words stand taller than wide: two upward, two downward.
        if (w.yMax - w.yMin <= w.xMax - w.xMin) continue;
        ++turned;
        const int left = std::max(0, static_cast<int>((w.xMin - 10.8) * px)),
                  right = std::min(ours.width, static_cast<int>((w.xMax + 10.8) * px));
        const int top = std::max(0, static_cast<int>((w.yMin - 3) * px)),
                  bottom = std::min(ours.height, static_cast<int>((w.yMax + 3) * px));
        // Dark pixels of the box, the cell's rules (columns dark nearly
        // all the way down) left out.
        const auto ink = [&](const vk_ink::Grey& page) {
          int count = 0;
          for (int x = left; x < right; ++x) {
            int column = 0;
            for (int y = top; y < bottom; ++y) column += page.v[static_cast<size_t>(y) * page.width + x] < 128;
            if (column * 10 < (bottom - top) * 7) count += column;
          }
          return count;
        };
        const int mine = ink(ours), lo = ink(theirs);
        EXPECT_GE(mine * 10, lo * 6) << w.text << " at " << dpi << " dpi";
        EXPECT_LE(mine * 10, lo * 14) << w.text << " at " << dpi << " dpi";
      }
      EXPECT_EQ(turned, 4);
    }
  }
}

// turnedbreak.doc: a shaded merge of text turned top to bottom over
// fourteen rows that run over a page break. Its lines run along the whole
// merge, but like its shading they stop at the part of the merge on the
// page: at 96 and 200 dpi nothing is drawn past the table's foot on page 1,
// where LibreOffice's page is blank too. The text ran on to the paper's
// edge.
TEST(DocTablePages, TurnedMergeOverAPageBreakStopsAtThePagesFoot) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string pdf = Folder() + "/turnedbreak.pdf";
  ScopedDocument doc(Folder() + "/turnedbreak.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/turnedbreak.pages").c_str()));
  // The table's foot on LibreOffice's page: the lowest of its words.
  double foot = 0;
  for (const PdfWord& w : LibreOfficeBoxes(pdf, 1)) foot = std::max(foot, w.yMax);
  ASSERT_GT(foot, 600) << "the table runs down to the page's foot";
  for (const int dpi : {96, 200}) {
    vk_ink::Grey ours, theirs;
    ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
    ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, 1, dpi, vk_scratch::ProcessDir() + "/break-" + std::to_string(dpi),
                                         &theirs));
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    // From 0.1 in below the lowest word (the table's bottom rule lies
    // within) down to the paper's edge.
    const int from = static_cast<int>((foot + 7.2) * dpi / 72.0);
    ASSERT_LT(from, ours.height);
    const auto dark = [&](const vk_ink::Grey& page) {
      int count = 0;
      for (int y = from; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) count += page.v[static_cast<size_t>(y) * page.width + x] < 160;
      return count;
    };
    EXPECT_EQ(dark(theirs), 0) << dpi << " dpi";
    EXPECT_EQ(dark(ours), 0) << dpi << " dpi";
  }
}

// rightwide.doc: a right-aligned table 7.5 in wide in a 6.5 in column ends
// at the column's right edge and stands out an inch to its left, as
// LibreOffice draws it: each cell's words stand at LibreOffice's, at 96
// and 200 dpi.
TEST(DocTablePages, WideRightTableStandsAsLibreOffices) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ScopedDocument doc(Folder() + "/rightwide.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/rightwide.pages").c_str()));
  double left = 1e9;
  for (const PdfWord& w : LibreOfficeBoxes(Folder() + "/rightwide.pdf", 1))
    if (w.text.rfind("wide", 0) == 0) left = std::min(left, w.xMin);
  EXPECT_LT(left, 36) << "LibreOffice's table starts left of the 1 in margin";
  ExpectFirstPageWordsAtLibreOfficesAt96And200(doc.document, "rightwide");
}

// Form fields and floating pictures in the document core: the check boxes
// as ballot boxes, checked and not, the drop-down's chosen entry, and the
// floating picture anchored with its size.
TEST(DocTablePages, DocumentCoreHoldsFormFieldsAndFloatingPictures) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string out = vk_scratch::ProcessDir() + "/objects-ours.json";
  ASSERT_EQ(WriteDocCore(Folder() + "/objects.doc", out), VK_SUCCESS) << V_FileHostLastError();
  const std::string json = Read(out);
  const size_t checked = json.find("\xE2\x98\x92"), unchecked = json.find("\xE2\x98\x90");
  ASSERT_NE(checked, std::string::npos);
  ASSERT_NE(unchecked, std::string::npos);
  EXPECT_LT(json.find("Boxes:"), checked);
  EXPECT_LT(checked, unchecked);
  EXPECT_LT(unchecked, json.find("\"text\":\"second\""));
  EXPECT_EQ(json.find("\"text\":\"first\""), std::string::npos) << "only the chosen entry shows";
  EXPECT_EQ(Count(json, "data:image"), 1u);
  EXPECT_NE(json.find("\"value\":\"2\",\"key\":\"width\""), std::string::npos);
  EXPECT_NE(json.find("\"value\":\"1.25\",\"key\":\"height\""), std::string::npos);
}

// The boxes and the drop-down LibreOffice writes on their fields' separators
// are drawn on the page: two boxes (each a grey fill, then its black frame)
// after the label, the chosen entry past them and the text after the field
// past the entry's width.
TEST(DocTablePages, FormFieldsAreDrawnOnThePage) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(OpenAndDrawFirstPage("objects", &document, &drawn));
  V_FileHostClose(document);
  const DrawnString* boxes = nullptr;
  const DrawnString* entry = nullptr;
  const DrawnString* after = nullptr;
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  for (const DrawnString& d : strings) {
    if (d.text.rfind("Boxes:", 0) == 0) boxes = &d;
    if (d.text == "second") entry = &d;
    if (d.text.rfind("end.", 0) == 0) after = &d;
  }
  ASSERT_NE(boxes, nullptr) << drawn.text;
  ASSERT_NE(entry, nullptr) << drawn.text;
  ASSERT_NE(after, nullptr) << drawn.text;
  EXPECT_EQ(Count(drawn.text, "first"), 0u) << "only the chosen entry shows";
  size_t label = 0, chosen = 0, frames = 0;
  for (size_t i = 0; i < drawn.calls.size(); ++i) {
    if (drawn.calls[i].rfind("text 'Boxes:", 0) == 0) label = i;
    if (drawn.calls[i].rfind("text 'second'", 0) == 0) chosen = i;
  }
  for (size_t i = label; i + 1 < chosen; ++i)
    if (drawn.calls[i] == "brush ffc0c0c0" && drawn.calls[i + 1].rfind("pen ff000000 ", 0) == 0) ++frames;
  EXPECT_EQ(frames, 2u) << "the two check boxes between the label and the entry";
  // Layout pixels at 150 dpi: "Boxes: " and two 9 pt boxes, then "second"
  // (about 69 pixels wide).
  EXPECT_GT(entry->x, boxes->x + 90);
  EXPECT_GT(after->x, entry->x + 60);
}

}  // namespace doc_table_pages_test

namespace doc_table_pages_test {

// Solid cell rules stand on whole pixels as pdftoppm draws LibreOffice's:
// at 96 and 200 dpi nearly every near-black rule band of LibreOffice's page
// has one of ours near it, as many pixels thick give or take one (smeared
// over two grey pixels ours were lighter than the limit and were missed).
TEST(DocTablePages, CellRulesStandOnWholePixelsAsLibreOfficesPages) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const char* stem : {"grid", "report", "aligned"}) {
    for (const int dpi : {96, 200}) {
      VkFileHostDocument* document = nullptr;
      ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + stem + ".doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
          << V_FileHostLastError();
      vk_ink::Grey ours, theirs;
      ASSERT_TRUE(vk_ink::LoadGreyPage(document, 1, dpi, &ours)) << V_FileHostLastError();
      EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
      ASSERT_TRUE(vk_ink::PdftoppmGrey(Folder() + "/" + stem + ".pdf", dpi,
                                       vk_scratch::ProcessDir() + "/rules-" + stem + "-" + std::to_string(dpi), &theirs))
          << stem;
      ASSERT_EQ(ours.width, theirs.width);
      ASSERT_EQ(ours.height, theirs.height);
      // Rows may stand a few pixels apart (the rows' heights differ).
      int total = 0;
      const int found = vk_ink::RuleBandsFound(ours, theirs, dpi, 6, &total);
      std::printf("%s at %d dpi: %d of LibreOffice's %d rule bands found\n", stem, dpi, found, total);
      EXPECT_GE(total, 4) << stem << " " << dpi;
      EXPECT_GE(found * 10, total * 9) << stem << " at " << dpi << " dpi";
    }
  }
}

// The vertical-merge fixtures (make_doc_vmerge_fixtures.py), made once.
const std::string& VmergeFixtures() {
  static const std::string folder =
      ScriptFixtures("vk-doc-vmerge", "make_doc_vmerge_fixtures.py", {"make_doc_page_fixtures.py"});
  return folder;
}

// The vertical-merge fixture stem opened as doc: LibreOffice's page count in
// *pages, and ours the same.
void ExpectVmergeOpened(const ScopedDocument& doc, const std::string& stem, int* pages) {
  *pages = std::atoi(Read(VmergeFixtures() + "/" + stem + ".pages").c_str());
  ASSERT_NE(doc.document, nullptr) << stem << ": " << V_FileHostLastError();
  EXPECT_EQ(doc.pages, *pages) << stem;
}

// vmerge.doc (make_doc_vmerge_fixtures.py): rows holding cells merged over
// two and three rows (text shorter and longer than the rows), cells of no
// spacing and of 0.2 cm after, exact and at-least rows; each page under a
// header of two merged tables, over a footer of one. At 96 and 150 dpi
// every page has LibreOffice's table rules, and each body row stands as
// tall as LibreOffice's within 2 pixels: a merge takes no height of its
// own, and a cell's last space after is in its row once. LibreOffice gives
// a header's or footer's spaced row that space twice (docs/limits.md):
// ours are the body's rows. A merge's text longer than its exact rows is
// cut at the table's foot.
TEST(DocTablePages, RowsOfVerticalMergesStandAsLibreOffices) {
  const std::string& folder = VmergeFixtures();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const int pages = std::atoi(Read(folder + "/vmerge.pages").c_str());
  ASSERT_EQ(pages, 3);
  for (const int dpi : {96, 150}) {
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((folder + "/vmerge.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
        << V_FileHostLastError();
    int spacedRow = 0;  // a body row of page 2 (one spaced line)
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
      vk_ink::Grey ours, theirs;
      ASSERT_TRUE(vk_ink::LoadGreyPage(document, page, dpi, &ours)) << V_FileHostLastError();
      ASSERT_TRUE(vk_ink::PdftoppmGreyPage(folder + "/vmerge.pdf", page, dpi,
                                           vk_scratch::ProcessDir() + "/vmerge-" + std::to_string(dpi), &theirs));
      const auto a = vk_ink::BlackRuleBands(ours, true, dpi * 3 / 2), b = vk_ink::BlackRuleBands(theirs, true, dpi * 3 / 2);
      // Two header tables of three rows, the body's, the footer's.
      ASSERT_EQ(a.size(), b.size());
      ASSERT_GE(a.size(), 14u);
      const size_t bodyFirst = 8, bodyLast = a.size() - 5;
      for (size_t i = bodyFirst; i < bodyLast; ++i)
        EXPECT_NEAR(a[i + 1].first - a[i].first, b[i + 1].first - b[i].first, 2) << "rule " << i;
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i + 1].first - a[i].first, b[i + 1].first - b[i].first, 2) << "header rule " << i;
      if (page == 3) {
        // Below the exact rows only the paragraph after the table has ink:
        // the merge's longer text is cut at the table's foot, as
        // LibreOffice cuts it (it ran over that paragraph).
        const auto ink = [](const vk_ink::Grey& g, int from, int to) {
          size_t n = 0;
          for (int y = std::max(from, 0); y < std::min(to, g.height); ++y)
            for (int x = 0; x < g.width; ++x) n += g.v[static_cast<size_t>(y) * g.width + x] < 128;
          return n;
        };
        const size_t below = ink(ours, a[bodyLast].second + 1, a[bodyLast + 1].first);
        const size_t lo = ink(theirs, b[bodyLast].second + 1, b[bodyLast + 1].first);
        EXPECT_GT(lo, 0u);
        EXPECT_LE(below * 5, lo * 6) << below << " dark pixels below the table, LibreOffice's " << lo;
      }
      if (page == 2) spacedRow = a[bodyFirst + 2].first - a[bodyFirst + 1].first;
      if (page == 2) {
        // The spaced header rows and the footer's are the body's spaced rows.
        const int space = static_cast<int>(std::lround(0.2 / 2.54 * dpi));
        for (const size_t i : {size_t{4}, size_t{5}, size_t{6}, a.size() - 4, a.size() - 3, a.size() - 2}) {
          EXPECT_NEAR(a[i + 1].first - a[i].first, spacedRow, 2) << "rule " << i;
          EXPECT_NEAR(b[i + 1].first - b[i].first, spacedRow + space, 2) << "LibreOffice's rule " << i;
        }
      }
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
}


// The words of a page of a PDF, as pdftotext gives them.
std::multiset<std::string> PdfPageWords(const std::string& pdf, int page) {
  const std::string n = std::to_string(page);
  return Words(CommandOutput("pdftotext -q -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null"));
}

// vmergecut.doc (make_doc_vmerge_fixtures.py): merges cut by a page break,
// as LibreOffice sets them. The lines of the merged text that fit whole
// above the break stay there and the rest opens the merge's part on the next
// page: where the break falls between the merge's rows (pages 3-6, rows of
// automatic and of exact height), and where the merge's last row, grown by
// the text, is what passes the page's foot (pages 1-2: that row fills the
// page and goes on below). Each page holds LibreOffice's words (no part line
// at the cut, none lost), each word where LibreOffice's stands, at 96 and
// 200 dpi.
TEST(DocTablePages, MergesCutByAPageBreakCarryTheirLinesAsLibreOffices) {
  const std::string& folder = VmergeFixtures();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ScopedDocument doc(folder + "/vmergecut.doc");
  int pages = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectVmergeOpened(doc, "vmergecut", &pages));
  ASSERT_EQ(pages, 6);
  for (const int dpi : {96, 200}) {
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
      const HostPage drawn = DrawIntoEngine(doc.document, page, dpi);
      ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
      EXPECT_EQ(Words(drawn.text), PdfPageWords(folder + "/vmergecut.pdf", page)) << drawn.text;
      ExpectStringsAtLibreOfficesWords("vmergecut", DrawnStrings(drawn.calls), page, folder);
    }
  }
  // The carried lines are the pagination's: drawing the pages changes no
  // layout byte, and two threads draw them alike.
  std::vector<doc_laid_out_file::DrawnLaidOutPage> alike;
  EXPECT_EQ(doc_laid_out_file::DrawsAlike(folder + "/vmergecut.doc", &alike), "");
  EXPECT_EQ(alike.size(), 6u);
}

// vmergecut.doc page 1: the merge's last row, grown by its text, fills the
// page, so the merge runs on through that row; no rule crosses the merged
// column between the rows above it and that row, as none does in
// LibreOffice's page (one stood there, the rows above closed as when the
// row moved whole to the next page).
TEST(DocTablePages, AMergeFillingThePageDrawsNoRuleAcrossItself) {
  const std::string& folder = VmergeFixtures();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ScopedDocument doc(folder + "/vmergecut.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int dpi = 96;
  const HostPage drawn = DrawIntoEngine(doc.document, 1, dpi);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  const DrawnString *fifth = nullptr, *sixth = nullptr;
  for (const DrawnString& d : strings) {
    if (!fifth && d.text.find("r5c2") != std::string::npos) fifth = &d;
    if (!sixth && d.text.find("r6c2") != std::string::npos) sixth = &d;
  }
  ASSERT_TRUE(fifth && sixth) << drawn.text;
  // The second column's text starts with the row's label; the merged
  // column (2 in, 192 pixels) stands left of it.
  double second = fifth->x;
  for (const DrawnString& d : strings)
    if (std::abs(d.y - fifth->y) < 1 && d.x < second) second = d.x;
  vk_ink::Grey ours, theirs;
  ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
  const std::string stem = vk_scratch::ProcessDir() + "/vmergecut-rules";
  ASSERT_TRUE(vk_ink::PdftoppmGreyPage(folder + "/vmergecut.pdf", 1, dpi, stem, &theirs));
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  // Rows of the merged column between the fifth row's text and the sixth's
  // dark over nine tenths of the column's inside (no text line is).
  // The recording engine's places are 150 dpi pixels.
  const double at = dpi / 150.0;
  const int left = static_cast<int>(second * at) - 180, right = static_cast<int>(second * at) - 12;
  ASSERT_GT(left, 0);
  const auto rulesAcross = [&](const vk_ink::Grey& g) {
    int rules = 0;
    for (int y = static_cast<int>(fifth->y * at); y < static_cast<int>(sixth->y * at) && y < g.height; ++y) {
      int dark = 0;
      for (int x = left; x < right && x < g.width; ++x) dark += g.v[static_cast<size_t>(y) * g.width + x] < 160;
      rules += dark * 10 >= (right - left) * 9;
    }
    return rules;
  };
  EXPECT_EQ(rulesAcross(theirs), 0);
  EXPECT_EQ(rulesAcross(ours), 0);
}

// vmergelong.doc: a merge over 1200 rows holding a text of 3000 words, and
// one over two exact rows of 31680 twips (taller than the page): LibreOffice's
// page count, every page drawn, the merged text carried page after page
// (page 2, the merge's last page and the tall rows' first hold LibreOffice's words).
TEST(DocTablePages, HostileMergesEndBounded) {
  const std::string& folder = VmergeFixtures();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ScopedDocument doc(folder + "/vmergelong.doc");
  int pages = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectVmergeOpened(doc, "vmergelong", &pages));
  ASSERT_GT(pages, 20);
  for (int page = 1; page <= doc.pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(doc.document, page, 96);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    if (page != 2 && page != pages - 2 && page != pages - 3) continue;
    const auto theirs = PdfPageWords(folder + "/vmergelong.pdf", page);
    const double f1 = F1(Words(drawn.text), theirs);
    std::printf("vmergelong page %d: words F1 %.3f\n", page, f1);
    EXPECT_GE(f1, page == 2 ? 1.0 : 0.9) << drawn.text;
  }
}

// vmergetall.doc: merges holding a line of 700 pt type (taller than the
// page): one cut by a page break below filler text, its last row grown by
// the text, and one over rows that run on over three pages. As LibreOffice
// draws it the tall line opens the merge's last part on a page of its own,
// drawn cut at the page's foot (it was carried on as a whole line that no
// page holds and never drawn): LibreOffice's page count and every word of
// its pages, each page's words where the merges' rows stand alike.
TEST(DocTablePages, AMergedLineTallerThanThePageIsDrawnClipped) {
  const std::string& folder = VmergeFixtures();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ScopedDocument doc(folder + "/vmergetall.doc");
  int pages = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectVmergeOpened(doc, "vmergetall", &pages));
  ASSERT_EQ(pages, 9);
  for (const int dpi : {96, 200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    std::multiset<std::string> ours, theirs;
    std::string all;
    for (int page = 1; page <= doc.pages; ++page) {
      const HostPage drawn = DrawIntoEngine(doc.document, page, dpi);
      ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
      for (const std::string& w : Words(drawn.text)) ours.insert(w);
      all += drawn.text + "\n";
      if (page <= pages)
        for (const std::string& w : PdfPageWords(folder + "/vmergetall.pdf", page)) theirs.insert(w);
    }
    std::vector<std::string> missing;
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << missing.size() << " of LibreOffice's words missing, first "
                                 << (missing.empty() ? "" : missing[0]) << "\n" << all;
    // The tall lines: "H" of "Huge" and the lone "H", once each.
    EXPECT_EQ(ours.count("H"), 2u) << all;
    // The cut merge's pages and the long merge's first two.
    for (int page = 1; page <= 5; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const HostPage drawn = DrawIntoEngine(doc.document, page, dpi);
      EXPECT_EQ(Words(drawn.text), PdfPageWords(folder + "/vmergetall.pdf", page)) << drawn.text;
      // Page 2's lone letter is cut at the foot: pdftotext's box of it is
      // the glyph's, not its line's.
      if (page != 2) ExpectStringsAtLibreOfficesWords("vmergetall", DrawnStrings(drawn.calls), page, folder);
    }
  }
  // The kept tall lines and the grown row are the pagination's: drawing
  // changes no layout byte, and two threads draw the pages alike.
  std::vector<doc_laid_out_file::DrawnLaidOutPage> alike;
  EXPECT_EQ(doc_laid_out_file::DrawsAlike(folder + "/vmergetall.doc", &alike), "");
  EXPECT_EQ(alike.size(), static_cast<size_t>(pages));
}

// coltable-letter.doc and coltable-a5.doc (make_doc_coltable_fixtures.py):
// tables wider than their column in sections of two and three columns.
// LibreOffice's page count; each page holds nearly LibreOffice's words, and
// page 1 (two columns) LibreOffice's lines where LibreOffice's stand, at 96
// and 200 dpi. A table keeps its width, as LibreOffice keeps it, drawn over
// the column beside it: LibreOffice cuts the part in the first column at
// that column's edge, hiding the cells past it (docs/limits.md), so ours has
// the words of row 1's later cells there.
TEST(DocTablePages, TablesWiderThanTheirColumnKeepTheirWidth) {
  static const std::string folder =
      ScriptFixtures("vk-doc-coltable", "make_doc_coltable_fixtures.py", {"make_doc_page_fixtures.py"});
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  // Each page's text edge on the right (150 dpi pixels): pdftotext leaves
  // out the words of cells that run off the page past it.
  const std::pair<const char*, double> files[] = {{"coltable-letter", 7.5 * 150}, {"coltable-a5", 13.3 / 2.54 * 150}};
  for (const auto& [stem, edge] : files) {
    const int pages = std::atoi(Read(folder + "/" + stem + ".pages").c_str());
    ASSERT_EQ(pages, 2) << stem;
    ScopedDocument doc(folder + "/" + stem + ".doc");
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    EXPECT_EQ(doc.pages, pages) << stem;
    for (const int dpi : {96, 200}) {
      for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(std::string(stem) + " page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
        const HostPage drawn = DrawIntoEngine(doc.document, page, dpi);
        ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
        const auto ours = Words(drawn.text);
        const auto theirs = PdfPageWords(folder + "/" + stem + ".pdf", page);
        const double f1 = F1(ours, theirs);
        std::printf("%s page %d at %d dpi: words F1 %.3f\n", stem, page, dpi, f1);
        EXPECT_GE(f1, 0.85) << drawn.text;
        if (page != 1) continue;
        EXPECT_EQ(ours.count("r1c2"), 1u);
        EXPECT_EQ(theirs.count("r1c2"), 0u);
        // Row 1's cells past the first column, hidden in LibreOffice's page,
        // and what starts past the text's right edge.
        std::vector<DrawnString> shown;
        for (const DrawnString& d : DrawnStrings(drawn.calls))
          if (d.text.find("r1c2") == std::string::npos && d.text.find("r1c3") == std::string::npos && d.x < edge)
            shown.push_back(d);
        ExpectStringsAtLibreOfficesWords(stem, shown, page, folder);
      }
    }
  }
}

// coltable-huge.doc: a table fifty times its column's width, past what the
// DOC's cell edges hold (LibreOffice writes them wrapped): the pages end
// bounded, each drawn, the table's first cell and the text after it shown.
TEST(DocTablePages, ATableFiftyColumnsWideEndsBounded) {
  static const std::string folder =
      ScriptFixtures("vk-doc-coltable", "make_doc_coltable_fixtures.py", {"make_doc_page_fixtures.py"});
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ScopedDocument doc(folder + "/coltable-huge.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  ASSERT_GE(doc.pages, 1);
  EXPECT_LE(doc.pages, 4);
  std::multiset<std::string> words;
  for (int page = 1; page <= doc.pages; ++page) {
    const HostPage drawn = DrawIntoEngine(doc.document, page, 96);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const auto w = Words(drawn.text);
    words.insert(w.begin(), w.end());
  }
  EXPECT_EQ(words.count("r1c1"), 1u);
  EXPECT_EQ(words.count("Huge"), 3u);  // the heading and the section's text before and after the table
}

}  // namespace doc_table_pages_test
