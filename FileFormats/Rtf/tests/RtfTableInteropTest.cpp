// Tables and frames judged against LibreOffice's PDF of the same RTF files:
// page counts, the words of every page (F1), and the pages on which the
// repeated header rows stand. Fixtures: make_rtf_table_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "DrawingCanvas.h"
#include "RecordingEngine.h"
#include "RtfFixtureFiles.h"
#include "RtfLayout.h"
#include "RtfPageLoads.h"
#include "RtfTableLayout.h"
#include "RtfTestSupport.h"
#include "VkFixtureCache.h"
#include "vkstatus.h"

namespace rtf_table_interop_test {

using rtf_test::EnvOr;
using rtf_test::FoldedWords;
using rtf_test::ReadLines;
using rtf_test::Slurp;

const std::string& TableFixtures() {
  static const std::string dir = rtf_test::ScriptFixtures("make_rtf_table_fixtures.py", "rtf_table_fixtures");
  return dir;
}

std::string Characters(const RtfParagraph* paragraph) {
  std::string text;
  for (int32_t i = 0; i < paragraph->runCount; ++i) {
    const RtfRun& run = paragraph->runs[i];
    if (run.deleted) continue;
    if (run.kind == kRtfRunText && run.text) text.append(run.text->utf8, run.text->length);
    else if (run.kind == kRtfRunTab || run.kind == kRtfRunPositionalTab) text += '\t';
  }
  return text;
}

// Words of lines [first, last] (last -1: to the end) of a measured paragraph.
void ParagraphWords(const RtfParagraph* paragraph, int32_t first, int32_t last, std::vector<std::string>* out) {
  const auto* layout = static_cast<const RtfParaLayout*>(paragraph->layout);
  if (!layout) return;
  const std::string chars = Characters(paragraph);
  int32_t index = 0;
  for (const RtfLine* line = layout->firstLine; line; line = line->next, ++index) {
    if (index < first || (last >= 0 && index > last)) continue;
    if (line->lastChar < line->firstChar || line->firstChar >= static_cast<int32_t>(chars.size())) continue;
    for (const std::string& w : FoldedWords(chars.substr(line->firstChar, line->lastChar - line->firstChar + 1)))
      out->push_back(w);
  }
}

void RowWords(const RtfContentItem* items, int32_t index, const RtfRowSplit* from, const RtfRowSplit* to,
              std::vector<std::string>* out);

// The lines of a cell that an exact row height leaves room for (-1 each
// paragraph's last line when all fit).
int32_t ShownLines(const RtfParagraph* paragraph, double* y, double limit) {
  const auto* layout = static_cast<const RtfParaLayout*>(paragraph->layout);
  if (!layout) return -1;
  *y += layout->spaceBefore;
  int32_t index = 0;
  for (const RtfLine* line = layout->firstLine; line; line = line->next, ++index) {
    if (!(*y < limit)) return index - 1;
    *y += line->height + line->verticalGap;
  }
  *y += layout->spaceAfter;
  return -1;
}

void CellWords(const RtfTableCell& cell, int32_t firstItem, int32_t firstLine, int32_t lastItem, int32_t lastLine,
               std::vector<std::string>* out, double limit = -1, const RtfRowSplit* firstNested = nullptr,
               const RtfRowSplit* lastNested = nullptr) {
  double y = 0;
  for (int32_t i = firstItem; i <= lastItem && i < cell.itemCount; ++i) {
    const RtfContentItem& item = cell.items[i];
    if (item.kind == kRtfItemParagraph && item.paragraph && limit >= 0) {
      const int32_t shown = ShownLines(item.paragraph, &y, limit);
      if (shown != -2) ParagraphWords(item.paragraph, 0, shown, out);
      if (shown != -1) return;
    } else if (item.kind == kRtfItemParagraph && item.paragraph)
      ParagraphWords(item.paragraph, i == firstItem ? firstLine : 0, i == lastItem ? lastLine : -1, out);
    else if (item.kind == kRtfItemRow && item.row) {
      const RtfRowSplit* from = i == firstItem ? firstNested : nullptr;
      if (from && from->headerRows > 0)
        for (int32_t k = from->firstHeaderRow; k < from->firstHeaderRow + from->headerRows; ++k)
          RowWords(cell.items, k, nullptr, nullptr, out);
      RowWords(cell.items, i, from, i == lastItem ? lastNested : nullptr, out);
    }
  }
}

void RowWords(const RtfContentItem* items, int32_t index, const RtfRowSplit* from, const RtfRowSplit* to,
              std::vector<std::string>* out) {
  const RtfTableRow* row = items[index].row;
  for (int32_t c = 0; row && c < row->cellCount; ++c) {
    const RtfTableCell& cell = row->cells[c];
    int32_t fi = 0, fl = 0, li = cell.itemCount - 1, ll = -1;
    const RtfRowSplit* fn = nullptr;
    const RtfRowSplit* ln = nullptr;
    if (from && c < from->cellCount && !from->cells[c].fresh) {
      if (from->cells[c].endsHere) continue;
      fi = from->cells[c].item;
      fl = from->cells[c].line;
      fn = from->cells[c].nested;
    }
    if (to && c < to->cellCount && !to->cells[c].endsHere) {
      li = to->cells[c].item;
      ll = to->cells[c].line;
      ln = to->cells[c].nested;
    }
    double limit = -1;
    const auto* rl = static_cast<const RtfRowLayout*>(row->layout);
    const auto* cl = static_cast<const RtfCellLayout*>(cell.layout);
    if (row->rowProps.height < 0 && rl && cl && !from && !to)
      limit = rl->height - rl->topBorderPart - rl->bottomBorderPart - cl->paddingTop - cl->paddingBottom;
    CellWords(cell, fi, fl, li, ll, out, limit, fn, ln);
  }
}

// Words of every page of our page list, repeated header rows included.
std::vector<std::vector<std::string>> OurPages(const RtfDocument* d) {
  std::vector<std::vector<std::string>> pages;
  const RtfLayoutContext* c = d->layout;
  const RtfContentItem* items = d->body->items;
  const int32_t count = d->body->itemCount;
  for (int32_t p = 0; p < c->pageCount; ++p) {
    const RtfPage& page = c->pages[p];
    std::vector<std::string> words;
    const bool lastPage = p == c->pageCount - 1;
    const int32_t last = lastPage || !page.end.valid ? count - 1 : page.end.index;
    for (int32_t i = page.start.index; i <= last && i < count; ++i) {
      if (i < 0) continue;
      const RtfContentItem& item = items[i];
      const bool atStart = i == page.start.index, atEnd = i == last && !lastPage;
      if (item.kind == kRtfItemParagraph && item.paragraph) {
        int32_t from = atStart && page.start.hasParaSplit ? page.start.paraSplit.firstLine : 0;
        int32_t to = atEnd && page.end.hasParaSplit ? page.end.paraSplit.lastLine : -1;
        ParagraphWords(item.paragraph, from, to, &words);
      } else if (item.kind == kRtfItemRow && item.row) {
        const RtfRowSplit* from = atStart && page.start.kind == 1 ? page.start.rowSplit : nullptr;
        const RtfRowSplit* to = atEnd && page.end.kind == 1 ? page.end.rowSplit : nullptr;
        if (from && from->headerRows > 0)
          for (int32_t k = from->firstHeaderRow; k < from->firstHeaderRow + from->headerRows; ++k)
            RowWords(items, k, nullptr, nullptr, &words);
        RowWords(items, i, from, to, &words);
      }
    }
    pages.push_back(words);
  }
  return pages;
}

double F1(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  std::map<std::string, int> left;
  for (const std::string& w : ours) ++left[w];
  int matched = 0;
  for (const std::string& w : theirs) {
    auto it = left.find(w);
    if (it != left.end() && it->second > 0) {
      --it->second;
      ++matched;
    }
  }
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1.0 : 0.0;
  const double p = static_cast<double>(matched) / ours.size(), r = static_cast<double>(matched) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
}

// Fixtures whose page count differs from LibreOffice's by one, with the reason.
const std::map<std::string, std::string>& KnownDifferences() {
  static const std::map<std::string, std::string> known = {
      {"tbl_nested", "LibreOffice writes tables nested three deep with stray \\cell words and the middle "
                     "table's cell definitions inside the inner one's; its PDF of that RTF holds 70 of the "
                     "document's 166 words (its PDF of the source document: all 166 on 1 page), ours 166 on 2"},
      {"rtf_vertical_tall", "LibreOffice clips a row with vertical text taller than a page at the end of the page it "
                            "starts; we cut it and show the rest on the next page"},
  };
  return known;
}

// Fixtures whose words stand on other pages than LibreOffice's for a listed
// cause; their words over the whole document still agree.
const std::map<std::string, std::string>& KnownWordPageDifferences() {
  static const std::map<std::string, std::string> known = {
      {"tbl_heights", "a row of minimum height is not cut where less than its minimum height is left, and moves "
                      "whole (8 words); LibreOffice cuts it after its first line. pdftotext also joins words of the "
                      "text that row draws clipped (basilhotel, quebecamber, saffronnectar)"},
  };
  return known;
}

TEST(RtfTableInterop, PagesAndWordsAgreeWithLibreOffice) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  const std::vector<std::string> names = ReadLines(dir + "/fixtures.list");
  ASSERT_GE(names.size(), 12u);
  int fixtures = 0, equalCounts = 0;
  double f1Sum = 0, judgedSum = 0;
  int f1Pages = 0, judgedPages = 0;
  const std::string detail = EnvOr("VK_RTF_TABLE_DETAIL", "");
  for (const std::string& name : names) {
    if (name.empty()) continue;
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    ++fixtures;
    const int32_t theirs = std::atoi(Slurp(dir + "/" + name + ".pages").c_str());
    if (detail == name) {
      const RtfDocument* d = parsed.document;
      for (int32_t i = 0; i < d->body->itemCount; ++i)
      {
        std::printf("  item %d kind %d height %.2f\n", i, d->body->items[i].kind, RtfPageCalc_ItemHeight(d->body->items[i]));
        const RtfTableRow* row = d->body->items[i].row;
        for (int32_t c = 0; row && c < row->cellCount; ++c) {
          const auto* cl = static_cast<const RtfCellLayout*>(row->cells[c].layout);
          if (!cl) continue;
          std::printf("    cell %d right %d merged %d w %.1f cw %.1f content %.1f total %.1f items %d\n", c, row->cells[c].cellDef.right, row->cells[c].mergedAway, cl->width, cl->contentWidth, cl->contentHeight, cl->totalHeight, row->cells[c].itemCount);
          for (int32_t k = 0; k < row->cells[c].itemCount; ++k) {
            const RtfContentItem& it = row->cells[c].items[k];
            const auto* pl = it.kind == 0 && it.paragraph ? static_cast<const RtfParaLayout*>(it.paragraph->layout) : nullptr;
            if (pl) std::printf("      para lines %d text %.1f before %.1f after %.1f width %.1f\n", pl->lineCount, pl->textHeight, pl->spaceBefore, pl->spaceAfter, pl->width);
            if (it.kind == kRtfItemRow && it.row) {
              std::printf("      row height %.1f cells %d:", RtfTables_RowHeight(it.row), it.row->cellCount);
              for (int32_t q = 0; q < it.row->cellCount; ++q) {
                const auto* ql = static_cast<const RtfCellLayout*>(it.row->cells[q].layout);
                std::printf(" [right %d w %.1f h %.1f items %d]", it.row->cells[q].cellDef.right, ql ? ql->width : -1, ql ? ql->totalHeight : -1, it.row->cells[q].itemCount);
              }
              std::printf("\n");
            }
          }
        }
      }
      for (int32_t p = 0; p < d->layout->pageCount; ++p)
        std::printf("  page %d: %d..%d\n", p + 1, d->layout->pages[p].start.index, d->layout->pages[p].end.index);
    }
    const int32_t ours = parsed.document->pageCount;
    equalCounts += ours == theirs;
    EXPECT_LE(std::abs(ours - theirs), 1) << name;
    if (!KnownDifferences().count(name)) EXPECT_EQ(ours, theirs) << name;
    const std::vector<std::string> theirPages = ReadLines(dir + "/" + name + ".words");
    const std::vector<std::vector<std::string>> ourPages = OurPages(parsed.document);
    double sum = 0;
    const size_t n = std::max(theirPages.size(), ourPages.size());
    for (size_t p = 0; p < n; ++p) {
      const std::vector<std::string> a = p < ourPages.size() ? ourPages[p] : std::vector<std::string>();
      const std::vector<std::string> b = p < theirPages.size() ? FoldedWords(theirPages[p]) : std::vector<std::string>();
      const double f = F1(a, b);
      sum += f;
      if (detail == name) {
        std::printf("  page %zu: ours %zu words, theirs %zu, F1 %.3f\n", p + 1, a.size(), b.size(), f);
        // The words one side has more of than the other.
        std::map<std::string, int> count;
        for (const std::string& w : a) ++count[w];
        for (const std::string& w : b) --count[w];
        for (const auto& entry : count)
          if (entry.second) std::printf("    %s %+d\n", entry.first.c_str(), entry.second);
      }
    }
    const double f1 = n ? sum / n : 1.0;
    f1Sum += sum;
    f1Pages += static_cast<int>(n);
    std::printf("%-20s pages %3d / %3d  words per page F1 %.3f\n", name.c_str(), ours, theirs, f1);
    if (KnownWordPageDifferences().count(name)) {
      std::vector<std::string> ourWords, theirWords;
      for (const std::vector<std::string>& page : ourPages) ourWords.insert(ourWords.end(), page.begin(), page.end());
      for (const std::string& page : theirPages)
        for (const std::string& w : FoldedWords(page)) theirWords.push_back(w);
      const double whole = F1(ourWords, theirWords);
      std::printf("%-20s words over the document F1 %.3f (%s)\n", name.c_str(), whole,
                  KnownWordPageDifferences().at(name).c_str());
      EXPECT_GE(whole, 0.97) << name;
    } else if (!KnownDifferences().count(name)) {
      EXPECT_GE(f1, 0.97) << name;
      judgedSum += sum;
      judgedPages += static_cast<int>(n);
    }
  }
  std::printf("page counts equal %d / %d, words per page F1 %.3f; over the fixtures of no listed difference %.3f\n",
              equalCounts, fixtures, f1Sum / f1Pages, judgedSum / judgedPages);
  // The goal over the fixtures whose differences are not explained.
  EXPECT_GE(judgedSum / judgedPages, 0.97);
}

// Page of every word that occurs once in a document (-1 for the others).
std::map<std::string, int> SinglePages(const std::vector<std::vector<std::string>>& pages) {
  std::map<std::string, int> page, seen;
  for (size_t p = 0; p < pages.size(); ++p)
    for (const std::string& w : pages[p]) {
      ++seen[w];
      page[w] = static_cast<int>(p);
    }
  for (auto& entry : page)
    if (seen[entry.first] != 1) entry.second = -1;
  return page;
}

TEST(RtfTableInterop, LabelledCellParagraphsLandOnLibreOfficesPages) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  // Nested rows cut between their lines and rows; rows with vertical text.
  for (const char* name : {"rtf_nested_cut", "rtf_vertical_cut", "rtf_vertical_tall"}) {
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    std::vector<std::vector<std::string>> theirs;
    for (const std::string& line : ReadLines(dir + "/" + name + ".words")) theirs.push_back(FoldedWords(line));
    const std::map<std::string, int> ourPage = SinglePages(OurPages(parsed.document));
    const std::map<std::string, int> theirPage = SinglePages(theirs);
    int labels = 0, same = 0;
    for (const auto& entry : theirPage) {
      if (entry.second < 0) continue;
      auto it = ourPage.find(entry.first);
      if (it == ourPage.end() || it->second < 0) continue;
      ++labels;
      if (it->second == entry.second) ++same;
      else std::printf("  %s: %s on page %d, LibreOffice's %d\n", name, entry.first.c_str(), it->second + 1, entry.second + 1);
    }
    std::printf("%-18s labelled paragraphs on LibreOffice's page %d / %d\n", name, same, labels);
    EXPECT_GE(labels, 50) << name;
    EXPECT_GE(same, labels * 97 / 100) << name;
  }
}

TEST(RtfTableInterop, HeaderRowsRepeatOnTheSamePages) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  const struct {
    const char* name;
    const char* word;
  } cases[] = {{"tbl_long_header", "heading0"}, {"tbl_docx_autofit", "title0"}};
  for (const auto& c : cases) {
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + c.name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
    const std::vector<std::vector<std::string>> ours = OurPages(parsed.document);
    const std::vector<std::string> theirs = ReadLines(dir + "/" + c.name + ".words");
    ASSERT_GE(theirs.size(), 4u) << c.name;
    ASSERT_EQ(ours.size(), theirs.size()) << c.name;
    for (size_t p = 0; p < ours.size(); ++p) {
      const std::vector<std::string> words = FoldedWords(theirs[p]);
      const bool theyRepeat = std::find(words.begin(), words.end(), c.word) != words.end();
      const bool weRepeat = std::find(ours[p].begin(), ours[p].end(), c.word) != ours[p].end();
      EXPECT_EQ(weRepeat, theyRepeat) << c.name << " page " << p + 1;
    }
  }
}

bool RenderPpm(const std::string& rtf, int32_t page, const std::string& out, int32_t resolution = 150) {
  return rtf_test::RenderPpm(rtf, page, out, resolution);
}

// Cell borders drawn where LibreOffice draws them: the long ruling lines of
// our pages at 150 dpi lie within 2 pixels of LibreOffice's.
TEST(RtfTableInterop, BordersLieWhereLibreOfficeDrawsThem) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  char pattern[] = "/tmp/rtf_table_lines_XXXXXX";
  const char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  const std::string out = made;
  const struct {
    const char* name;
    int32_t page;
  } pages[] = {{"tbl_borders", 1}, {"tbl_merges", 1}, {"tbl_heights", 1}, {"tbl_aligned", 1},
               {"tbl_long_header", 2}, {"tbl_docx_autofit", 2}, {"tbl_tall_rows", 2}};
  for (const auto& p : pages) {
    ASSERT_TRUE(RenderPpm(dir + "/" + p.name + ".rtf", p.page, out + "/" + p.name + ".p" + std::to_string(p.page) + ".ppm"))
        << p.name;
    const std::string link = out + "/" + p.name + ".pdf";
    if (access(link.c_str(), F_OK) != 0) ASSERT_EQ(symlink((dir + "/" + p.name + ".pdf").c_str(), link.c_str()), 0);
  }
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                              "/compare_rtf_table_lines.py " + out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  int hit = 0, total = 0, count = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    char stem[256];
    int page = 0, h = 0, t = 0;
    if (std::sscanf(line, "%255s %d %d %d", stem, &page, &h, &t) != 4) continue;
    std::printf("%-20s page %d  border runs matched %d / %d\n", stem, page, h, t);
    ++count;
    // Where neighbouring cells give one edge borders of different styles,
    // LibreOffice draws one of them and we draw both: that page is reported
    // but not judged.
    if (std::string(stem) == "tbl_borders") continue;
    hit += h;
    total += t;
  }
  EXPECT_EQ(pclose(pipe), 0);
  if (EnvOr("VK_RTF_TABLE_DETAIL", "").empty()) std::system(("rm -rf " + out).c_str());
  else std::printf("pages kept in %s\n", out.c_str());
  ASSERT_EQ(count, static_cast<int>(sizeof pages / sizeof pages[0]));
  ASSERT_GT(total, 0);
  std::printf("border runs matched %d / %d (%.3f)\n", hit, total, static_cast<double>(hit) / total);
  EXPECT_GE(static_cast<double>(hit) / total, 0.95);
}

// Text flowing beside frames: the first and last words of the lines of
// page 1 agree with LibreOffice's.
// "^first" and "last$" of every line of our page `p` (0-based) that holds a word.
std::vector<std::string> OurLineEnds(const RtfDocument* d, int32_t p, const std::vector<int32_t>& skip = {}) {
  std::vector<std::string> ends;
  const RtfLayoutContext* c = d->layout;
  const RtfPage& page = c->pages[p];
  const bool lastPage = p == c->pageCount - 1;
  const int32_t last = !lastPage && page.end.valid ? page.end.index : d->body->itemCount - 1;
  for (int32_t i = page.start.index < 0 ? 0 : page.start.index; i <= last; ++i) {
    const RtfContentItem& item = d->body->items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph || !item.paragraph->layout) continue;
    if (std::find(skip.begin(), skip.end(), i) != skip.end()) continue;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    const int32_t from = i == page.start.index && page.start.hasParaSplit ? page.start.paraSplit.firstLine : 0;
    const int32_t to = i == last && !lastPage && page.end.hasParaSplit ? page.end.paraSplit.lastLine : -1;
    for (int32_t l = from; l < layout->lineCount && (to < 0 || l <= to); ++l) {
      std::vector<std::string> words;
      ParagraphWords(item.paragraph, l, l, &words);
      if (words.empty()) continue;
      ends.push_back("^" + words.front());
      ends.push_back(words.back() + "$");
    }
  }
  return ends;
}

// The same of LibreOffice's lines; words starting with `skip` (the labels of
// table cells that pdftotext joins with the body line beside them) are left out.
std::vector<std::string> TheirLineEnds(const std::string& path, const std::string& skip = "") {
  std::vector<std::string> ends;
  for (const std::string& line : ReadLines(path)) {
    std::vector<std::string> words;
    for (const std::string& w : FoldedWords(line))
      if (skip.empty() || w.compare(0, skip.size(), skip) != 0) words.push_back(w);
    if (words.size() < 2) continue;
    ends.push_back("^" + words.front());
    ends.push_back(words.back() + "$");
  }
  return ends;
}

// Body paragraphs of page `p` (0-based) beside a frame without a wrap kind
// (not a drop cap): those whose lines reach into its band, and the first one
// after the frame's paragraph, which starts below it here.
std::vector<int32_t> BesideUnwrappedFrames(const RtfDocument* d, int32_t p) {
  const RtfLayoutContext* c = d->layout;
  const RtfPage& page = c->pages[p];
  const int32_t last = p < c->pageCount - 1 && page.end.valid ? page.end.index : d->body->itemCount - 1;
  const double bodyTop = d->sections[page.section].props.marginTop * 150.0 / 1440;
  auto layoutOf = [d](int32_t i) {
    const RtfContentItem& item = d->body->items[i];
    return item.kind == kRtfItemParagraph && item.paragraph ? static_cast<const RtfParaLayout*>(item.paragraph->layout)
                                                             : nullptr;
  };
  std::vector<int32_t> beside;
  for (int32_t f = std::max(page.start.index, 0); f <= last; ++f) {
    const RtfParaLayout* frame = layoutOf(f);
    if (!frame || !frame->isFramed || !frame->frame || frame->frame->wrap != 0 || frame->frame->hasDropCap) continue;
    const double bandTop = frame->frame->y - frame->frame->distY;
    const double bandBottom = frame->frame->y + frame->frame->height + frame->frame->distY;
    bool nextTaken = false;
    for (int32_t i = std::max(page.start.index, 0); i <= last; ++i) {
      const RtfParaLayout* layout = layoutOf(i);
      if (!layout || layout->isFramed) continue;
      const double top = layout->y - bodyTop, bottom = top + layout->spaceBefore + layout->textHeight;
      const bool next = i > f && !nextTaken;
      nextTaken |= next;
      if ((next || (top < bandBottom && bottom > bandTop)) && std::find(beside.begin(), beside.end(), i) == beside.end())
        beside.push_back(i);
    }
  }
  return beside;
}

// LibreOffice's lines ("first last" pairs, in page order from `from`) that
// tile `words` from `pos` on: each line starts with the next word and ends
// with a later one, and the next line starts after it (lines of other text,
// such as a frame's beside, may stand between). A last line of one word is
// not listed; the page may end before the paragraph. `used` gets the lines' indexes.
bool TileWords(const std::vector<std::pair<std::string, std::string>>& lines, size_t from,
               const std::vector<std::string>& words, size_t pos, std::vector<size_t>* used) {
  // The paragraph ends, or the page does (no later line goes on with it).
  if (pos + 1 >= words.size()) return true;
  bool goesOn = false;
  for (size_t k = from; k < lines.size() && !goesOn; ++k) goesOn = lines[k].first == words[pos];
  if (!goesOn) return true;
  for (size_t k = from; k < lines.size() && k < from + 8; ++k) {
    if (lines[k].first != words[pos]) continue;
    for (size_t b = pos + 1; b < words.size() && b < pos + 40; ++b) {
      if (words[b] != lines[k].second) continue;
      used->push_back(k);
      if (TileWords(lines, k + 1, words, b + 1, used)) return true;
      used->pop_back();
    }
  }
  return false;
}

TEST(RtfTableInterop, LinesBesideFramesStartAndEndAsLibreOffices) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  // rtf_frames has frames without a wrap kind, which block their column
  // here and which LibreOffice flows beside: its whole page sits at 0.87,
  // and its lines without the paragraphs beside those frames are judged at
  // the goal below.
  // rtf_frames_sections holds frames anchored below the text they stand
  // beside, on a page of two sections and on a page of two columns;
  // rtf_floating floating tables (LibreOffice's PDF of the same document as
  // DOCX, whose floating tables it reads).
  const struct {
    const char* name;
    int32_t page;
    const char* lines;
    double floor;
  } cases[] = {{"rtf_frames", 0, ".lines", 0.85},
               {"rtf_frames_sections", 0, ".lines", 0.9},
               {"rtf_frames_sections", 1, ".lines2", 0.9},
               {"rtf_floating", 0, ".lines", 0.9}};
  for (const auto& c : cases) {
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + c.name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
    ASSERT_GT(parsed.document->layout->pageCount, c.page) << c.name;
    const std::vector<std::string> ours = OurLineEnds(parsed.document, c.page);
    const std::vector<std::string> theirs = TheirLineEnds(dir + "/" + c.name + c.lines, "tc");
    ASSERT_GE(theirs.size(), 40u) << c.name;
    const double f1 = F1(ours, theirs);
    if (EnvOr("VK_RTF_TABLE_DETAIL", "") == c.name)
      for (size_t k = 0; k < std::max(ours.size(), theirs.size()); ++k)
        std::printf("  %-20s %s\n", k < ours.size() ? ours[k].c_str() : "", k < theirs.size() ? theirs[k].c_str() : "");
    std::printf("%s page %d: line starts and ends F1 %.3f (%zu / %zu)\n", c.name, c.page + 1, f1, ours.size(),
                theirs.size());
    EXPECT_GE(f1, c.floor) << c.name << " page " << c.page + 1;
    // Without the paragraphs beside frames without a wrap kind, which such
    // a frame keeps below it here and LibreOffice narrows beside it.
    const std::vector<int32_t> beside = BesideUnwrappedFrames(parsed.document, c.page);
    if (beside.empty()) continue;
    std::vector<std::pair<std::string, std::string>> lines;
    for (size_t k = 0; k + 1 < theirs.size(); k += 2) lines.emplace_back(theirs[k].substr(1), theirs[k + 1].substr(0, theirs[k + 1].size() - 1));
    std::vector<bool> drop(lines.size(), false);
    for (int32_t item : beside) {
      std::vector<std::string> words;
      ParagraphWords(parsed.document->body->items[item].paragraph, 0, -1, &words);
      bool tiled = false;
      for (size_t start = 0; start < lines.size() && !tiled; ++start) {
        std::vector<size_t> used;
        if (lines[start].first == words.front() && TileWords(lines, start, words, 0, &used) && !used.empty()) {
          for (size_t k : used) drop[k] = true;
          tiled = true;
        }
      }
      EXPECT_TRUE(tiled) << c.name << ": paragraph " << item << " not found among LibreOffice's lines";
    }
    std::vector<std::string> rest;
    for (size_t k = 0; k < lines.size(); ++k)
      if (!drop[k]) {
        rest.push_back("^" + lines[k].first);
        rest.push_back(lines[k].second + "$");
      }
    const std::vector<std::string> oursRest = OurLineEnds(parsed.document, c.page, beside);
    const double f1Rest = F1(oursRest, rest);
    if (EnvOr("VK_RTF_TABLE_DETAIL", "") == c.name)
      for (size_t k = 0; k < std::max(oursRest.size(), rest.size()); ++k)
        std::printf("  rest %-20s %s\n", k < oursRest.size() ? oursRest[k].c_str() : "", k < rest.size() ? rest[k].c_str() : "");
    std::printf("%s page %d without the %zu paragraphs beside a frame of no wrap kind: F1 %.3f (%zu / %zu)\n", c.name,
                c.page + 1, beside.size(), f1Rest, oursRest.size(), rest.size());
    EXPECT_GE(f1Rest, 0.9) << c.name << " page " << c.page + 1;
  }
}

// Words as the page draws them: each word's left edge and baseline in
// pixels at 96 dpi (the page draws at 150 per inch under the engine's scale).
class FrameWordEngine : public RecordingEngine {
 public:
  static constexpr double kTo96 = 96.0 / 150.0;
  struct Word {
    double x, baseline, top;
    std::string text;
  };
  explicit FrameWordEngine(vkdrw::Engine* wrapped) : RecordingEngine(wrapped), inner_(wrapped) {}
  std::vector<Word> words;
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    if (t && n > 0 && f && p) {
      const double baseline = p->y + f->GetMetrics(inner_, 96).ascent;
      rtf_test::ForEachDrawnWord(inner_, t, n, f, [&](double left, std::string word) {
        words.push_back({(p->x + left) * kTo96, baseline * kTo96, p->y * kTo96, std::move(word)});
      });
    }
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }

 private:
  vkdrw::Engine* inner_;
};

int DropRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// Frames whose place differs from LibreOffice's for a listed cause: their
// words are compared and printed, not judged.
struct ListedFrame {
  const char* name;
  int32_t page, item;
  const char* why;
};
const ListedFrame kListedFrames[] = {
    {"rtf_frames", 1, 4, "aligned right on the page: the frame's text box stands at the edge, LibreOffice keeps its "
                         "distance from text (\\dxfrtext180, 12 px) inside the page"},
    {"rtf_frames", 1, 7, "aligned to the page bottom: as above, \\dxfrtext90 (6 px)"},
    {"rtf_frames", 1, 10, "placed by its paragraph, which stands 88 px lower: the frame without a wrap kind above "
                          "blocks its column, where LibreOffice flows text beside it"},
};

// The frames' word boxes: the words our pages draw inside the frames of
// their framed paragraphs lie within 4 px of LibreOffice's (left edge and
// baseline).
TEST(RtfTableInterop, FrameParagraphWordsStandWhereLibreOfficesStand) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  if (std::system("command -v mutool >/dev/null 2>&1") != 0) GTEST_SKIP() << "mutool is missing";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  // Removed however the test ends, unless its words are to be kept.
  struct Scratch {
    std::string path;
    Scratch() {
      char pattern[] = "/tmp/rtf_frame_words_XXXXXX";
      if (const char* made = mkdtemp(pattern)) path = made;
    }
    ~Scratch() {
      if (!path.empty() && EnvOr("VK_RTF_TABLE_DETAIL", "").empty()) std::system(("rm -rf " + path).c_str());
    }
  } scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& out = scratch.path;
  const struct {
    const char* name;
    int32_t page;
  } pages[] = {{"rtf_frames", 1}, {"rtf_frames", 2}, {"rtf_frames_sections", 1}, {"rtf_frames_sections", 2}};
  for (const auto& p : pages) {
    const std::string rtf = Slurp(dir + "/" + p.name + ".rtf");
    rtf_test::Parsed parsed = rtf_test::Parse(rtf);
    ASSERT_EQ(parsed.status, VK_SUCCESS) << p.name;
    const RtfDocument* d = parsed.document;
    ASSERT_GE(d->layout->pageCount, p.page) << p.name;
    // The page's frames, in pixels at 96 dpi on the page, with their words.
    const RtfPage& page = d->layout->pages[p.page - 1];
    const RtfSectionProps& props = d->sections[page.section].props;
    const double k = 96.0 / 150.0, left = props.marginLeft * 96.0 / 1440, top = props.marginTop * 96.0 / 1440;
    const int32_t last = p.page == d->layout->pageCount || !page.end.valid ? d->body->itemCount - 1 : page.end.index;
    struct Frame {
      double x0, y0, x1, y1;
      std::map<std::string, int> words;
      bool listed;
    };
    std::vector<Frame> frames;
    for (int32_t i = std::max(page.start.index, 0); i <= last && i < d->body->itemCount; ++i) {
      const RtfContentItem& item = d->body->items[i];
      if (item.kind != kRtfItemParagraph || !item.paragraph || !item.paragraph->layout) continue;
      const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
      if (!layout->isFramed || !layout->frame) continue;
      const RtfFrameLayout& f = *layout->frame;
      Frame frame{left + f.x * k - 1, top + f.y * k - 1, left + (f.x + f.width) * k + 1, top + (f.y + f.height) * k + 1,
                  {}, false};
      std::vector<std::string> words;
      ParagraphWords(item.paragraph, 0, -1, &words);
      for (const std::string& w : words) ++frame.words[w];
      for (const ListedFrame& listed : kListedFrames)
        frame.listed |= listed.name == std::string(p.name) && listed.page == p.page && listed.item == i;
      frames.push_back(frame);
    }
    ASSERT_FALSE(frames.empty()) << p.name << " page " << p.page;
    rtf_test::MemoryFile file(rtf);
    DrawingCanvas canvas(816, 1056, false);
    FrameWordEngine engine(canvas.engine);
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    info.PageNumber = p.page;
    info.XResolution = info.YResolution = 96;
    FilterLoadRecord load{};
    load.FileName = file.name();
    load.FileInfo = &info;
    load.Resolution = 96;
    load.Callback = DropRows;
    load.Engine = &engine;
    ASSERT_EQ(fltLoad(&load), VK_SUCCESS) << p.name;
    // Listed frames' words go to a stem of their own.
    const std::string page1 = ".p" + std::to_string(p.page) + ".words";
    std::ofstream judged(out + "/" + p.name + page1), listed(out + "/" + p.name + "_listed" + page1);
    for (const FrameWordEngine::Word& w : engine.words) {
      const std::vector<std::string> clean = FoldedWords(w.text);
      if (clean.size() != 1) continue;
      for (Frame& f : frames) {
        auto it = f.words.find(clean[0]);
        if (it == f.words.end() || it->second == 0 || w.x < f.x0 || w.x >= f.x1 || w.top < f.y0 || w.top >= f.y1)
          continue;
        --it->second;
        (f.listed ? listed : judged) << w.x << " " << w.baseline << " " << w.text << "\n";
        break;
      }
    }
    for (const std::string& stem : {std::string(p.name), std::string(p.name) + "_listed"}) {
      const std::string link = out + "/" + stem + ".pdf";
      if (access(link.c_str(), F_OK) != 0) ASSERT_EQ(symlink((dir + "/" + p.name + ".pdf").c_str(), link.c_str()), 0);
    }
  }
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                              "/compare_rtf_frame_words.py " + out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  int ours = 0, paired = 0, near = 0, count = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    char stem[256];
    int page = 0, o = 0, pa = 0, n = 0;
    if (std::sscanf(line, "%255s %d %d %d %d", stem, &page, &o, &pa, &n) != 5) continue;
    std::printf("%-20s page %d  frame words %d, paired %d, within 4 px %d\n", stem, page, o, pa, n);
    ++count;
    const std::string name = stem;
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "_listed") == 0) continue;
    ours += o;
    paired += pa;
    near += n;
  }
  EXPECT_EQ(pclose(pipe), 0);
  if (!EnvOr("VK_RTF_TABLE_DETAIL", "").empty()) std::printf("words kept in %s\n", out.c_str());
  ASSERT_EQ(count, 2 * static_cast<int>(sizeof pages / sizeof pages[0]));
  for (const ListedFrame& listed : kListedFrames)
    std::printf("listed: %s page %d, the frame of item %d: %s\n", listed.name, listed.page, listed.item, listed.why);
  std::printf("frame words %d, paired %d, within 4 px %d\n", ours, paired, near);
  ASSERT_GE(ours, 60);
  EXPECT_EQ(paired, ours);
  EXPECT_EQ(near, paired);
}

// Our cells of page 1: every word of a cell with the cell's rectangle on the
// page (pixels at 150 dpi), as the page is drawn, 1 for the words of lines
// that an exact row height clips (else 0) and the top of the word's line. A row cut at the page end ends
// where its piece on the page ends; the last line, "#bottom Y", is where the
// page's last row ends.
void DumpCells(const RtfDocument* d, const std::string& path) {
  std::ofstream out(path);
  const RtfLayoutContext* c = d->layout;
  const RtfSectionProps& props = d->sections[0].props;
  const double r = 150.0 / 1440.0;
  const double left = props.marginLeft * r, top = props.marginTop * r;
  const RtfContentItem* items = d->body->items;
  const int32_t count = d->body->itemCount;
  const bool cut = c->pageCount > 1 && c->pages[0].end.valid;
  const int32_t last = cut ? c->pages[0].end.index : count - 1;
  double y = 0, bottom = 0;
  for (int32_t i = 0; i <= last && i < count; ++i) {
    const RtfContentItem& item = items[i];
    if (item.kind != kRtfItemRow || !item.row || !item.row->layout) {
      y += RtfPageCalc_ItemHeight(item);
      continue;
    }
    const auto* rl = static_cast<const RtfRowLayout*>(item.row->layout);
    const RtfRowSplit* split = cut && i == last && c->pages[0].end.kind == 1 ? c->pages[0].end.rowSplit : nullptr;
    const double rowHeight = split ? split->height : rl->height;
    double x = left + rl->rowX + rl->alignOffset;
    for (int32_t k = 0; k < item.row->cellCount; ++k) {
      const RtfTableCell& cell = item.row->cells[k];
      const auto* cl = static_cast<const RtfCellLayout*>(cell.layout);
      if (cell.mergedAway || !cl) continue;
      double h = rowHeight;
      if (!split && cell.cellDef.vMergeFirst && !cell.cellDef.vMerged && cell.cellDef.vMergeSpan > 1)
        h = RtfTables_MergedHeight(items, count, i, k, last);
      // Lines below this height are clipped by an exact row height.
      const double limit = item.row->rowProps.height < 0
                               ? rl->height - rl->topBorderPart - rl->bottomBorderPart - cl->paddingTop - cl->paddingBottom
                               : -1;
      double lineY = 0;
      const double lineTop = top + y + rl->topBorderPart + cl->paddingTop;
      for (int32_t n = 0; n < cell.itemCount && !cell.cellDef.vMerged; ++n) {
        if (cell.items[n].kind != kRtfItemParagraph || !cell.items[n].paragraph) continue;
        const auto* layout = static_cast<const RtfParaLayout*>(cell.items[n].paragraph->layout);
        if (!layout) continue;
        lineY += layout->spaceBefore;
        int32_t index = 0;
        for (const RtfLine* line = layout->firstLine; line; line = line->next, ++index) {
          const bool clipped = limit >= 0 && lineY + line->height > limit + 0.5;
          std::vector<std::string> words;
          ParagraphWords(cell.items[n].paragraph, index, index, &words);
          for (const std::string& w : words)
            out << w << " " << x << " " << top + y << " " << x + cl->width << " " << top + y + h << " "
                << (clipped ? 1 : 0) << " " << lineTop + lineY << "\n";
          lineY += line->height + line->verticalGap;
        }
        lineY += layout->spaceAfter;
      }
      x += cl->width;
    }
    y += rowHeight;
    bottom = top + y;
  }
  out << "#bottom " << bottom << "\n";
}

// Every word found in both lies in the same cell: our cells against
// LibreOffice's, found from its ruling lines around its words.
TEST(RtfTableInterop, WordsStandInTheSameCells) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  char pattern[] = "/tmp/rtf_table_cells_XXXXXX";
  const char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  const std::string out = made;
  const char* names[] = {"tbl_borders", "tbl_merges", "tbl_aligned", "tbl_heights", "tbl_shading",
                         "tbl_docx_autofit", "tbl_long_header"};
  for (const char* name : names) {
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    DumpCells(parsed.document, out + "/" + name + ".cells");
    ASSERT_EQ(symlink((dir + "/" + name + ".pdf").c_str(), (out + "/" + name + ".pdf").c_str()), 0);
  }
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                              "/compare_rtf_table_cells.py " + out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  int hit = 0, total = 0, count = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    char stem[256];
    int h = 0, t = 0, hidden = 0, later = 0;
    if (std::sscanf(line, "%255s %d %d %d %d", stem, &h, &t, &hidden, &later) != 5) continue;
    // Left out by the script: words pdftotext reads from text that an exact
    // row height clips, and words of rows that stand on our next page (see
    // KnownWordPageDifferences).
    std::printf("%-20s words in the same cell %d / %d (clipped text left out %d, rows on our next page %d)\n", stem,
                h, t, hidden, later);
    ++count;
    // Reported only: LibreOffice gives an edge between two cells the wider
    // of their borders and counts that width in both rows' heights, where
    // each row here takes its own cells' border parts, so its rows drift
    // down by up to 25 px by the table's end; and its coloured borders are
    // no near-black ruling lines.
    if (std::string(stem) == "tbl_borders") continue;
    EXPECT_EQ(h, t) << stem;
    hit += h;
    total += t;
  }
  EXPECT_EQ(pclose(pipe), 0);
  if (EnvOr("VK_RTF_TABLE_DETAIL", "").empty()) std::system(("rm -rf " + out).c_str());
  ASSERT_EQ(count, static_cast<int>(sizeof names / sizeof names[0]));
  ASSERT_GT(total, 1200);
  std::printf("words in the same cell %d / %d (%.3f)\n", hit, total, static_cast<double>(hit) / total);
}

// The first and last pages of every fixture look like LibreOffice's
// (blurred SSIM at 96 dpi, compare_rtf_pages.py).
TEST(RtfTableInterop, PagesLookLikeLibreOffices) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = TableFixtures();
  ASSERT_FALSE(dir.empty());
  char pattern[] = "/tmp/rtf_table_ssim_XXXXXX";
  const char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  const std::string out = made;
  int rendered = 0;
  for (const std::string& name : ReadLines(dir + "/fixtures.list")) {
    if (name.empty()) continue;
    const int32_t pages = std::atoi(Slurp(dir + "/" + name + ".pages").c_str());
    ASSERT_TRUE(RenderPpm(dir + "/" + name + ".rtf", 1, out + "/" + name + ".p1.ppm", 96)) << name;
    // Fixtures of rows cut at page ends: every page, the continued pieces too.
    const bool cuts = name.size() > 4 && name.compare(name.size() - 4, 4, "_cut") == 0;
    for (int32_t p = cuts ? 2 : pages; p <= pages && p > 1; ++p)
      ASSERT_TRUE(RenderPpm(dir + "/" + name + ".rtf", p, out + "/" + name + ".p" + std::to_string(p) + ".ppm", 96))
          << name;
    ASSERT_EQ(symlink((dir + "/" + name + ".pdf").c_str(), (out + "/" + name + ".pdf").c_str()), 0);
    ++rendered;
  }
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                              "/compare_rtf_pages.py " + out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  int count = 0;
  double sum = 0, lowest = 1;
  while (std::fgets(line, sizeof line, pipe)) {
    char stem[256];
    int page = 0;
    double ssim = 0;
    if (std::sscanf(line, "%255s %d %lf", stem, &page, &ssim) != 3) continue;
    std::printf("%-20s page %3d  blurred SSIM %.3f\n", stem, page, ssim);
    ++count;
    sum += ssim;
    lowest = std::min(lowest, ssim);
  }
  EXPECT_EQ(pclose(pipe), 0);
  if (EnvOr("VK_RTF_TABLE_DETAIL", "").empty()) std::system(("rm -rf " + out).c_str());
  else std::printf("pages kept in %s\n", out.c_str());
  ASSERT_GE(count, rendered);
  std::printf("pages %d, mean blurred SSIM %.3f, lowest %.3f\n", count, sum / count, lowest);
  EXPECT_GE(sum / count, 0.85);
  EXPECT_GE(lowest, 0.5);
}

}  // namespace rtf_table_interop_test
