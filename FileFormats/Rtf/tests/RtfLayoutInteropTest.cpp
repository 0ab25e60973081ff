// Pagination judged against LibreOffice's PDF of the same RTF files: page
// counts, the first and last words of every page, and where the lines of
// the first page start. Fixtures: make_rtf_layout_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "DrawingCanvas.h"
#include "RecordingEngine.h"
#include "RtfFixtureFiles.h"
#include "RtfHeaders.h"
#include "RtfLayout.h"
#include "RtfPageLoads.h"
#include "RtfTestSupport.h"
#include "VkFixtureCache.h"
#include "vkstatus.h"

namespace {

using rtf_test::EnvOr;
using rtf_test::HaveSoffice;
using rtf_test::ReadLines;
using rtf_test::Slurp;

// Made on first use and then shared by the tests below, which take an empty path as a failure to
// make the fixtures.
const std::string& LayoutFixtures() {
  static const std::string dir = rtf_test::ScriptFixtures("make_rtf_layout_fixtures.py", "rtf_layout_fixtures");
  return dir;
}

// Words as the comparison sees them: lower case, without punctuation.
std::string LayoutClean(const std::string& word) {
  // Bytes from 0x80 up are kept, so UTF-8 letters stay whole, and so does punctuation outside
  // ASCII. "Don't," becomes "dont". The unsigned char keeps the arguments of isalnum and tolower
  // in their valid range.
  std::string out;
  for (unsigned char c : word)
    if (std::isalnum(c) || c >= 0x80) out += static_cast<char>(std::tolower(c));
  return out;
}

// A scratch folder under /tmp; VK_RTF_WORDS_KEEP=1 keeps it, with the
// placed words, for a look at a fixture.
struct LayoutScratch {
  std::string path;
  // mkdtemp writes the final name over the X's, so it needs a writable string. When it fails the
  // path stays empty, and the tests assert against that.
  explicit LayoutScratch(const std::string& stem) {
    std::string pattern = "/tmp/" + stem + "_XXXXXX";
    if (mkdtemp(&pattern[0])) path = pattern;
  }
  ~LayoutScratch() {
    // No folder was made, so there is nothing to keep or remove.
    if (path.empty()) return;
    if (std::getenv("VK_RTF_WORDS_KEEP")) std::printf("placed words kept in %s\n", path.c_str());
    else std::system(("rm -rf " + path).c_str());
  }
};

// The lines one of our comparison scripts prints over a folder; false when
// it cannot start or ends in failure.
bool LayoutCompare(const std::string& script, const std::string& folder, std::vector<std::string>* lines) {
  // The command goes through the shell, and each entry in the result keeps its newline. A printed
  // line of more than 511 characters would come back as several entries.
  const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " +
                              EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/" + script + " " + folder;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) lines->push_back(line);
  // The exit status is known only once the output has been read to its end. Lines read before a
  // failure stay in the result, so the callers print them first and check the return value
  // afterwards.
  return pclose(pipe) == 0;
}

std::vector<std::string> LayoutWords(const std::string& text) {
  // A word with nothing left after cleaning, such as a lone hyphen, is dropped; otherwise it would
  // shift the words compared at the ends of a page.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    const std::string c = LayoutClean(w);
    if (!c.empty()) out.push_back(c);
  }
  return out;
}

// The paragraph's characters as its lines count them.
std::string Characters(const RtfParagraph* paragraph) {
  // The lines hold character positions, and LineTexts cuts this string by them, so it must leave
  // out deleted runs and give a tab exactly one character. Runs of other kinds add nothing.
  std::string text;
  for (int32_t i = 0; i < paragraph->runCount; ++i) {
    const RtfRun& run = paragraph->runs[i];
    if (run.deleted) continue;
    if (run.kind == kRtfRunText && run.text) {
      std::string piece(run.text->utf8, run.text->length);
      // Capitals are made byte by byte, which keeps the length and so the positions of all that
      // follows.
      if (run.charProps.caps)
        for (char& c : piece) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      text += piece;
    } else if (run.kind == kRtfRunTab || run.kind == kRtfRunPositionalTab) {
      text += '\t';
    }
  }
  return text;
}

std::vector<std::string> LineTexts(const RtfParagraph* paragraph) {
  std::vector<std::string> out;
  // The layout hangs on the paragraph as an untyped pointer; a paragraph that was not laid out has
  // none and gives no lines.
  const auto* layout = static_cast<const RtfParaLayout*>(paragraph->layout);
  if (!layout) return out;
  const std::string chars = Characters(paragraph);
  for (const RtfLine* line = layout->firstLine; line; line = line->next) {
    // A line without characters still gets an empty entry, so that an index in the result is the
    // line's number in the layout. The page splits rely on those numbers.
    if (line->lastChar < line->firstChar || line->firstChar >= static_cast<int32_t>(chars.size())) {
      out.emplace_back();
      continue;
    }
    // lastChar is the last character of the line itself, hence the + 1: positions 3 to 7 are five
    // characters.
    out.push_back(chars.substr(line->firstChar, line->lastChar - line->firstChar + 1));
  }
  return out;
}

// Words of a header or footer story.
std::vector<std::string> StoryWords(const RtfHeaderFooter* record) {
  std::vector<std::string> words;
  // A story of height 0 counts as absent, like a missing one.
  if (!record || !record->story || record->height == 0) return words;
  for (int32_t i = 0; i < record->story->itemCount; ++i) {
    const RtfContentItem& item = record->story->items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    for (const std::string& line : LineTexts(item.paragraph))
      for (const std::string& w : LayoutWords(line)) words.push_back(w);
  }
  return words;
}

// The lines of one page, for VK_RTF_LAYOUT_PAGE=N when a fixture disagrees.
void DumpPageLines(const RtfDocument* d, const RtfPage& page) {
  // A page without a valid end runs to the last item of the body.
  const int32_t last = page.end.valid ? page.end.index : d->body->itemCount - 1;
  for (int32_t i = std::max(page.start.index, 0); i <= last && i < d->body->itemCount; ++i) {
    const RtfContentItem& item = d->body->items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    const std::vector<std::string> lines = LineTexts(item.paragraph);
    int32_t from = 0, to = static_cast<int32_t>(lines.size()) - 1;
    // A paragraph split between pages belongs to this page from firstLine to lastLine, both
    // included. A negative lastLine sets no limit, and the paragraph runs to its own last line.
    if (i == page.start.index && page.start.hasParaSplit) from = page.start.paraSplit.firstLine;
    if (i == page.end.index && page.end.hasParaSplit && page.end.paraSplit.lastLine >= 0) to = page.end.paraSplit.lastLine;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    // Counts the layout's lines in step with the texts, which hold one entry for each line.
    int32_t l = 0;
    for (const RtfLine* line = layout ? layout->firstLine : nullptr; line; line = line->next, ++l)
      if (l >= from && l <= to && l < static_cast<int32_t>(lines.size()))
        std::printf("  item %d line %d h %.2f: %s\n", i, l, line->height, lines[l].c_str());
  }
}

// Words of every page of our page list, its header first and footer last.
std::vector<std::vector<std::string>> OurPages(const RtfDocument* d) {
  // Pages are rebuilt from the layout's start and end marks rather than from drawing, so this
  // tests the pagination by itself. The words come in reading order, because SameEnds looks at
  // both ends of the list.
  std::vector<std::vector<std::string>> pages;
  const RtfLayoutContext* c = d->layout;
  for (int32_t p = 0; p < c->pageCount; ++p) {
    const RtfPage& page = c->pages[p];
    std::vector<std::string> words;
    RtfHeaderFooter* header = nullptr;
    RtfHeaderFooter* footer = nullptr;
    const RtfSection& section = d->sections[page.section];
    // Page numbers count from 1 here, the index from 0. Without a header or footer in the section
    // both pointers stay null, and StoryWords gives no words for them.
    if (section.hasHeaderOrFooter) RtfSection_ChooseHeaderFooter(d, &section, p + 1, 1, &header, &footer);
    words = StoryWords(header);
    const int32_t last = page.end.valid ? page.end.index : d->body->itemCount - 1;
    for (int32_t i = page.start.index; i <= last && i < d->body->itemCount; ++i) {
      // A start index can lie below zero; such positions name no item.
      if (i < 0) continue;
      const RtfContentItem& item = d->body->items[i];
      if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
      const std::vector<std::string> lines = LineTexts(item.paragraph);
      int32_t from = 0, to = static_cast<int32_t>(lines.size()) - 1;
      if (i == page.start.index && page.start.hasParaSplit) from = page.start.paraSplit.firstLine;
      if (i == page.end.index && page.end.hasParaSplit && page.end.paraSplit.lastLine >= 0)
        to = page.end.paraSplit.lastLine;
      for (int32_t l = from; l <= to && l < static_cast<int32_t>(lines.size()); ++l)
        for (const std::string& w : LayoutWords(lines[l])) words.push_back(w);
    }
    for (const std::string& w : StoryWords(footer)) words.push_back(w);
    pages.push_back(words);
  }
  return pages;
}

std::vector<std::string> OurFirstPageStarts(const RtfDocument* d) {
  std::vector<std::string> starts;
  const RtfLayoutContext* c = d->layout;
  if (c->pageCount < 1) return starts;
  const RtfPage& page = c->pages[0];
  const int32_t last = page.end.valid ? page.end.index : d->body->itemCount - 1;
  for (int32_t i = 0; i <= last && i < d->body->itemCount; ++i) {
    const RtfContentItem& item = d->body->items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    const std::vector<std::string> lines = LineTexts(item.paragraph);
    int32_t to = static_cast<int32_t>(lines.size()) - 1;
    if (i == page.end.index && page.end.hasParaSplit && page.end.paraSplit.lastLine >= 0) to = page.end.paraSplit.lastLine;
    for (int32_t l = 0; l <= to && l < static_cast<int32_t>(lines.size()); ++l) {
      const std::vector<std::string> w = LayoutWords(lines[l]);
      if (!w.empty()) starts.push_back(w[0]);
    }
  }
  return starts;
}

// Compares up to five words at each end and leaves the middle alone: pages of 80 and 81 words are
// equal when their first five and last five agree. Pages with fewer than five words must also have
// the same number of them, so three against four differ. Two empty pages are equal.
bool SameEnds(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = 5;
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  const size_t na = std::min(n, a.size()), nb = std::min(n, b.size());
  if (na != nb) return false;
  return std::equal(a.begin(), a.begin() + na, b.begin()) && std::equal(a.end() - na, a.end(), b.end() - nb);
}

// Compares the lists as bags of words, where order does not matter and each occurrence is matched
// once. Ours "a b b" against "b c" matches one word: precision 1/3, recall 1/2, F1 0.4.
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
  // Settled before the divisions, which would otherwise divide by zero: two empty lists agree
  // fully, one empty list not at all.
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1.0 : 0.0;
  const double p = static_cast<double>(matched) / ours.size(), r = static_cast<double>(matched) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
}

// Fixtures whose page count differs from LibreOffice's, with the reason.
const std::map<std::string, std::string>& KnownPageCountDifferences() {
  // With no entry here, each fixture must have exactly LibreOffice's page count.
  static const std::map<std::string, std::string> known = {
  };
  return known;
}

// Fixtures whose page ends differ by a rule or by how pdftotext reads them;
// the page-end figure is given with and without them.
const std::map<std::string, std::string>& KnownPageEndDifferences() {
  static const std::map<std::string, std::string> known = {
      {"char_formats", "super- and subscript at two thirds here, 58 % in LibreOffice; pdftotext spells expanded text letter by letter"},
      {"tabs", "pdftotext reads the tabbed columns in an order of its own"},
  };
  return known;
}

// Where pdftotext's lines are not the lines of the layout.
const std::set<std::string>& KnownLineStartDifferences() {
  static const std::set<std::string> known = {
      "tabs",  // pdftotext cuts a line at every wide tab gap
  };
  return known;
}

// Counts, page ends and line starts are gathered over all fixtures, with a loose limit on each one
// inside the loop and the stricter shares at the end. The printed table shows which fixture pulled
// a share down.
TEST(RtfLayoutInterop, PagesAgreeWithLibreOffice) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = LayoutFixtures();
  ASSERT_FALSE(dir.empty());
  const std::vector<std::string> names = ReadLines(dir + "/fixtures.list");
  ASSERT_GE(names.size(), 20u);
  int equalCounts = 0, fixtures = 0, pagesCompared = 0, pagesEqual = 0, plainCompared = 0, plainEqual = 0;
  double f1Sum = 0;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    ++fixtures;
    const int32_t theirCount = std::atoi(Slurp(dir + "/" + name + ".pages").c_str());
    const int32_t ourCount = parsed.document->pageCount;
    if (ourCount == theirCount) ++equalCounts;
    // One line of this file holds the words of one page.
    const std::vector<std::string> theirPages = ReadLines(dir + "/" + name + ".words");
    const std::vector<std::vector<std::string>> ourPages = OurPages(parsed.document);
    int same = 0;
    const size_t n = std::min(theirPages.size(), ourPages.size());
    // VK_RTF_LAYOUT_DETAIL names one fixture and prints both ends of each page that differs. The
    // page number in VK_RTF_LAYOUT_PAGE has an effect just for that fixture, and a number outside
    // its pages is ignored.
    const std::string detail = EnvOr("VK_RTF_LAYOUT_DETAIL", "");
    const int32_t dumpPage = std::atoi(EnvOr("VK_RTF_LAYOUT_PAGE", "0").c_str());
    if (detail == name && dumpPage >= 1 && dumpPage <= parsed.document->layout->pageCount)
      DumpPageLines(parsed.document, parsed.document->layout->pages[dumpPage - 1]);
    for (size_t p = 0; p < n; ++p) {
      const std::vector<std::string> theirs = LayoutWords(theirPages[p]);
      const bool equal = SameEnds(ourPages[p], theirs);
      same += equal;
      if (!equal && detail == name) {
        auto ends = [](const std::vector<std::string>& w) {
          std::string s;
          for (size_t i = 0; i < w.size() && i < 5; ++i) s += w[i] + " ";
          s += "... ";
          // Up to five words start at 0, since the unsigned subtraction would wrap round.
          for (size_t i = w.size() > 5 ? w.size() - 5 : 0; i < w.size(); ++i) s += w[i] + " ";
          return s;
        };
        std::printf("  page %zu ours:   %s\n  page %zu theirs: %s\n", p + 1, ends(ourPages[p]).c_str(), p + 1,
                    ends(theirs).c_str());
      }
    }
    // Dividing by the longer page list makes a page that one side lacks count as unequal: three
    // matching pages against four give 3 / 4.
    pagesCompared += static_cast<int>(std::max(theirPages.size(), ourPages.size()));
    pagesEqual += same;
    if (!KnownPageEndDifferences().count(name)) {
      plainCompared += static_cast<int>(std::max(theirPages.size(), ourPages.size()));
      plainEqual += same;
    }
    std::vector<std::string> theirStarts;
    for (const std::string& w : ReadLines(dir + "/" + name + ".starts")) {
      const std::string c = LayoutClean(w);
      if (!c.empty()) theirStarts.push_back(c);
    }
    const double f1 = F1(OurFirstPageStarts(parsed.document), theirStarts);
    f1Sum += f1;
    // This limit holds for listed fixtures too; the list lifts just the demand for equal counts
    // below it.
    EXPECT_LE(std::abs(ourCount - theirCount), 1) << name;
    const auto known = KnownPageCountDifferences().find(name);
    if (known == KnownPageCountDifferences().end()) EXPECT_EQ(ourCount, theirCount) << name;
    // A low floor for a single fixture; the mean over all of them must reach 0.95 below.
    if (!KnownLineStartDifferences().count(name)) EXPECT_GE(f1, 0.75) << name;
    std::printf("%-24s pages %3d / %3d  page ends %3d / %3zu  first-page line starts F1 %.3f\n", name.c_str(),
                ourCount, theirCount, same, std::max(theirPages.size(), ourPages.size()), f1);
  }
  std::printf("page counts equal %d / %d, page ends equal %d / %d (%d / %d outside the listed differences), mean F1 %.3f\n",
              equalCounts, fixtures, pagesEqual, pagesCompared, plainEqual, plainCompared, f1Sum / fixtures);
  // The goals: page counts on 90 % of the fixtures, page ends on 95 % of
  // the pages (rule differences listed), line starts F1 0.95; and floors
  // under today's agreement on all pages, so that a regression shows.
  EXPECT_GE(static_cast<double>(equalCounts) / fixtures, 0.9);
  EXPECT_GE(static_cast<double>(plainEqual) / plainCompared, 0.95);
  EXPECT_GE(static_cast<double>(pagesEqual) / pagesCompared, 0.93);
  EXPECT_GE(f1Sum / fixtures, 0.95);
}

}  // namespace

namespace {
bool RenderToPpm(const std::string& rtf, int32_t page, const std::string& out) {
  return rtf_test::RenderPpm(rtf, page, out, 96);
}

// Words as the page draws them on the host's engine: each word's left edge
// and baseline (the origin is the line box's top; the font's ascent down),
// in pixels at 96 dpi (the page draws at 150 per inch under the engine's
// scale).
class WordPlaceEngine : public RecordingEngine {
 public:
  // 96 / 150 = 0.64, so a word at 300 on the page stands at pixel 192.
  static constexpr double kTo96 = 96.0 / 150.0;
  // `to` turns the page's 150 per inch into the pixels written (96 dpi by
  // default).
  explicit WordPlaceEngine(vkdrw::Engine* wrapped, double to = kTo96)
      : RecordingEngine(wrapped), to_(to), inner_(wrapped) {}
  std::string placed;  // "x baseline word" lines
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    if (t && n > 0 && f && p) {
      // The origin is the top of the line box, so the ascent is added to reach the baseline that
      // mutool reports.
      const double baseline = p->y + f->GetMetrics(inner_, 96).ascent;
      // The left edge comes relative to the start of the string, hence the sum with p->x. The
      // buffer takes just the two numbers, and the word is appended after it, so a long word is
      // not cut.
      rtf_test::ForEachDrawnWord(inner_, t, n, f, [&](double left, const std::string& word) {
        char line[64];
        std::snprintf(line, sizeof line, "%.2f %.2f ", (p->x + left) * to_, baseline * to_);
        placed += line + word + "\n";
      });
    }
    // The call goes on to the base with its arguments unchanged; noting the words takes nothing
    // away from the drawing.
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }

 private:
  double to_;
  // The same engine that the base is given, kept here to ask for font metrics and word positions.
  vkdrw::Engine* inner_;
};

// One page at 96 dpi (or `dpi`) through the host's engine: "x baseline
// word" lines, in pixels at that resolution.
std::string PlacedWords(const std::string& rtf, int32_t page, int32_t dpi = 96) {
  // A Letter page, 8.5 by 11 inches: 816 by 1056 pixels at 96 dpi. Multiplying before halving
  // keeps the half inch, which 17 / 2 in whole numbers would lose.
  DrawingCanvas canvas(dpi * 17 / 2, dpi * 11, false);
  // The factor follows the resolution, 0.64 at 96 dpi and 2 at 300, so the words come out in the
  // pixels of that canvas.
  WordPlaceEngine engine(canvas.engine, dpi / 150.0);
  // The first parameter is the path of the file, not its text. A page that fails to load gives an
  // empty string, the same as a page without words.
  return rtf_test::LoadOnEngine(Slurp(rtf), page, dpi, &engine) == VK_SUCCESS ? engine.placed : std::string();
}

// Each word's left edge and baseline against LibreOffice's PDF: pdftotext's
// left edges, mutool's glyph origins for the baselines.
TEST(RtfRenderInterop, WordsStandWhereLibreOfficesStand) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  if (std::system("command -v mutool >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mutool or pdftotext is missing";
  const std::string& dir = LayoutFixtures();
  ASSERT_FALSE(dir.empty());
  const LayoutScratch scratch("rtf_word_pos");
  ASSERT_FALSE(scratch.path.empty());
  const std::string& out = scratch.path;
  // Every page where the page counts agree, page 1 of the others.
  for (const std::string& name : ReadLines(dir + "/fixtures.list")) {
    if (name.empty() || name == "length_300") continue;
    const int32_t theirs = std::atoi(Slurp(dir + "/" + name + ".pages").c_str());
    const rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    // With differing page counts the later pages hold different text, and comparing their word
    // positions would tell nothing.
    const int32_t pages = parsed.document->pageCount == theirs ? theirs : 1;
    for (int32_t page = 1; page <= pages; ++page) {
      const std::string words = PlacedWords(dir + "/" + name + ".rtf", page);
      ASSERT_FALSE(words.empty()) << name << " page " << page;
      // The unnamed stream closes at the end of the statement, so the words are on disk before the
      // script starts.
      std::ofstream(out + "/" + name + ".p" + std::to_string(page) + ".words") << words;
    }
    // The PDF is linked under the same stem, which puts both sides of the comparison in the one
    // folder the script is given.
    ASSERT_EQ(symlink((dir + "/" + name + ".pdf").c_str(), (out + "/" + name + ".pdf").c_str()), 0);
  }
  std::vector<std::string> printed;
  const bool compared = LayoutCompare("compare_rtf_word_positions.py", out, &printed);
  long paired = 0, near = 0;
  int pages = 0, wordsAtGoal = 0, pdftotextAtGoal = 0;
  double lowestF1 = 1;
  for (const std::string& text : printed) {
    const char* line = text.c_str();
    char stem[256];
    int page = 0;
    long p = 0, n = 0;
    double f1 = 0, f1Pdftotext = 0;
    // Lines without all six fields, such as messages, are passed over. The width in %255s keeps
    // the stem inside its buffer.
    if (std::sscanf(line, "%255s %d %ld %ld %lf %lf", stem, &page, &p, &n, &f1, &f1Pdftotext) != 6) continue;
    std::printf("%-24s page %d  words paired %4ld, within 3 px %4ld (%5.1f %%), words F1 %.3f (pdftotext's %.3f)\n",
                stem, page, p, n, p ? 100.0 * n / p : 0.0, f1, f1Pdftotext);
    paired += p;
    near += n;
    ++pages;
    // Words as mutool reads LibreOffice's lines (pdftotext spells expanded
    // text letter by letter), parted at tab leaders; later pages of fixtures
    // whose page ends differ are listed.
    const std::string fixture = stem;
    // Page 1 is held to the goal for each fixture, even one listed for its page ends.
    if (page == 1 || !KnownPageEndDifferences().count(fixture)) EXPECT_GE(f1, 0.97) << fixture << " page " << page;
    if (f1 >= 0.97) ++wordsAtGoal;
    if (f1Pdftotext >= 0.97) ++pdftotextAtGoal;
    lowestF1 = std::min(lowestF1, f1);
  }
  EXPECT_TRUE(compared);
  // Together with the next check this keeps a script that printed little from passing, and it
  // rules out the division by zero in the summary.
  ASSERT_GE(pages, 40);
  ASSERT_GT(paired, 10000);
  std::printf("words paired %ld, left edge and baseline within 3 px: %ld (%.1f %%); pages with words F1 >= 0.97: "
              "%d / %d (against pdftotext's words %d), lowest F1 %.3f\n", paired, near, 100.0 * near / paired,
              wordsAtGoal, pages, pdftotextAtGoal, lowestF1);
  // The goal: nine words in ten within 3 px.
  EXPECT_GE(near * 100, paired * 90);
}

// Renders the first and last page of each fixture to image files, leaves the likeness to a script,
// and reads one score per page from its output.
TEST(RtfRenderInterop, PagesLookLikeLibreOffices) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = LayoutFixtures();
  ASSERT_FALSE(dir.empty());
  const LayoutScratch scratch("rtf_render_cmp");
  ASSERT_FALSE(scratch.path.empty());
  const std::string& out = scratch.path;
  int rendered = 0;
  for (const std::string& name : ReadLines(dir + "/fixtures.list")) {
    if (name.empty() || name == "length_300") continue;
    const int32_t pages = std::atoi(Slurp(dir + "/" + name + ".pages").c_str());
    ASSERT_TRUE(RenderToPpm(dir + "/" + name + ".rtf", 1, out + "/" + name + ".p1.ppm")) << name;
    // The last page is taken by LibreOffice's count. A one-page fixture has been rendered already
    // and gives a single image.
    if (pages > 1) ASSERT_TRUE(RenderToPpm(dir + "/" + name + ".rtf", pages, out + "/" + name + ".p" + std::to_string(pages) + ".ppm")) << name;
    ASSERT_EQ(symlink((dir + "/" + name + ".pdf").c_str(), (out + "/" + name + ".pdf").c_str()), 0);
    ++rendered;
  }
  ASSERT_GE(rendered, 20);
  std::vector<std::string> printed;
  const bool compared = LayoutCompare("compare_rtf_pages.py", out, &printed);
  int count = 0, atGoal = 0;
  double sum = 0, lowest = 1;
  for (const std::string& text : printed) {
    const char* line = text.c_str();
    char stem[256];
    int page = 0;
    double ssim = 0;
    if (std::sscanf(line, "%255s %d %lf", stem, &page, &ssim) != 3) continue;
    std::printf("%-24s page %3d  blurred SSIM %.3f\n", stem, page, ssim);
    ++count;
    if (ssim >= 0.85) ++atGoal;
    sum += ssim;
    lowest = std::min(lowest, ssim);
  }
  EXPECT_TRUE(compared);
  // Two pages for each fixture, with room for two fixtures of one page: 20 rendered fixtures need
  // at least 38 scores.
  ASSERT_GE(count, 2 * rendered - 2);
  std::printf("pages %d, mean blurred SSIM %.3f, lowest %.3f, %d at 0.85 or more\n", count, sum / count, lowest,
              atGoal);
  // Every page meets the goal, East-Asian text too.
  EXPECT_GE(sum / count, 0.95);
  // The next check sets the same limit again, and its failure message shows how low the worst page
  // fell.
  EXPECT_EQ(atGoal, count);
  EXPECT_GE(lowest, 0.85);
}
}  // namespace

namespace {
// At 300 dpi each word stands where it stands at 96 dpi, times 300 / 96,
// within 2 px: the page is laid out once at 150 per inch and only scaled.
TEST(RtfRenderInterop, WordsAt300DpiAreThoseAt96Scaled) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = LayoutFixtures();
  ASSERT_FALSE(dir.empty());
  long words = 0, near = 0;
  for (const char* name : {"alignments", "char_formats", "tabs", "columns2", "headers", "east_asian"}) {
    // The same page is placed twice, and the words are paired by their order in the two outputs;
    // the loop ends with the shorter one.
    std::istringstream low(PlacedWords(dir + "/" + name + ".rtf", 1)), high(PlacedWords(dir + "/" + name + ".rtf", 1, 300));
    long here = 0, close = 0;
    for (std::string a, b; std::getline(low, a) && std::getline(high, b);) {
      double x96 = 0, y96 = 0, x300 = 0, y300 = 0;
      char w96[128] = {0}, w300[128] = {0};
      if (std::sscanf(a.c_str(), "%lf %lf %127s", &x96, &y96, w96) != 3 ||
          std::sscanf(b.c_str(), "%lf %lf %127s", &x300, &y300, w300) != 3)
        continue;
      ++here;
      // A word at x = 100 at 96 dpi belongs at 312.5 at 300 dpi and may lie from 310.5 to 314.5.
      // The text must be the same as well, so one word too many on either side makes the pairs
      // after it fail.
      close += std::string(w96) == w300 && std::fabs(x96 * 300 / 96 - x300) <= 2 && std::fabs(y96 * 300 / 96 - y300) <= 2;
    }
    // Without a least number of pairs, two empty outputs would count as agreement.
    EXPECT_GT(here, 20) << name;
    EXPECT_EQ(close, here) << name;
    words += here;
    near += close;
  }
  std::printf("words at 300 dpi within 2 px of 96 dpi x 300 / 96: %ld / %ld\n", near, words);
}
}  // namespace

namespace {
const std::string& NoteFixtures() {
  static const std::string dir = [] {
    const std::string script = EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_rtf_note_fixtures.py";
    // The script's hash goes into the folder and into the mark given to MakeOnceByCommand, so
    // fixtures made by an earlier state of the script are not taken for the present ones. A failed
    // command turns into an empty path.
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string out = vk_fixture_cache::KeyedFolder("rtf_note_fixtures", key);
    const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + script + " " + out;
    return vk_fixture_cache::MakeOnceByCommand(out, vk_fixture_cache::Hex(key), command) ? out : std::string();
  }();
  return dir;
}

// Each note's word ("Note7", "Endnote3") with the number before it and its
// page: "Note7 3 p2".
std::map<std::string, std::string> NotePlaces(const std::vector<std::string>& words, int page) {
  std::map<std::string, std::string> out;
  // Starts at the second word, since the number is the word before the note's own.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const size_t digits = w.find_first_of("0123456789");
    // Takes words made of "note" or "endnote" right before the first digit. The words arrive
    // cleaned, hence the lower case: "3" followed by "note7" on page 2 gives "note7" the place "3
    // p2". When a word comes twice on a page, the later one wins.
    if (digits == std::string::npos || (w.compare(0, digits, "note") != 0 && w.compare(0, digits, "endnote") != 0))
      continue;
    out[w] = words[i - 1] + " p" + std::to_string(page);
  }
  return out;
}

// Footnote numbers (running, or again on every page) and endnotes after the
// body: each note on LibreOffice's page with LibreOffice's number, and the
// words of every page drawn on the host's engine as LibreOffice's.
TEST(RtfRenderInterop, NotesStandOnLibreOfficesPagesWithItsNumbers) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string& dir = NoteFixtures();
  ASSERT_FALSE(dir.empty());
  const std::vector<std::string> names = ReadLines(dir + "/fixtures.list");
  ASSERT_GE(names.size(), 4u);
  int allSame = 0, allNotes = 0;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const int32_t pages = std::atoi(Slurp(dir + "/" + name + ".pages").c_str());
    rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    EXPECT_EQ(parsed.document->pageCount, pages) << name;
    const std::vector<std::string> theirPages = ReadLines(dir + "/" + name + ".words");
    std::map<std::string, std::string> ours, theirs;
    std::map<std::string, double> ourLefts;  // "note7 p1" -> its left edge
    double lowest = 1;
    // Stops at the shorter of the two, as the word file may hold fewer lines than the page count
    // says.
    for (int32_t p = 1; p <= pages && p <= static_cast<int32_t>(theirPages.size()); ++p) {
      std::vector<std::string> drawn;
      const std::string words = PlacedWords(dir + "/" + name + ".rtf", p);
      // VK_RTF_NOTES_DUMP=FOLDER keeps each page's placed words.
      if (const char* dump = std::getenv("VK_RTF_NOTES_DUMP"))
        std::ofstream(std::string(dump) + "/" + name + ".p" + std::to_string(p) + ".words") << words;
      std::istringstream placed(words);
      for (std::string line; std::getline(placed, line);) {
        // Finds the second blank, behind the two numbers: in "12.00 34.50 Note7" it is at position
        // 11 and the word starts at 12.
        const size_t cut = line.find(' ', line.find(' ') + 1);
        if (cut == std::string::npos) continue;
        const std::string w = LayoutClean(line.substr(cut + 1));
        if (w.empty()) continue;
        drawn.push_back(w);
        // emplace keeps the first place of a word on the page, and atof reads the left edge,
        // stopping at the blank behind it.
        if (w.compare(0, 4, "note") == 0 || w.compare(0, 7, "endnote") == 0)
          ourLefts.emplace(w + " p" + std::to_string(p), std::atof(line.c_str()));
      }
      const std::vector<std::string> their = LayoutWords(theirPages[p - 1]);
      // insert leaves an entry that is already there, so a note found on several pages keeps the
      // first; both sides are gathered alike.
      for (const auto& place : NotePlaces(drawn, p)) ours.insert(place);
      for (const auto& place : NotePlaces(their, p)) theirs.insert(place);
      const double f1 = F1(drawn, their);
      lowest = std::min(lowest, f1);
      EXPECT_GE(f1, 0.97)
          << name << " page " << p << ": " << drawn.size() << " words here, " << their.size() << " in LibreOffice's";
    }
    ASSERT_GE(theirs.size(), 12u) << name;
    int same = 0;
    // Goes through LibreOffice's notes, so one that was not drawn here appears as "missing" in the
    // failure message. The shared total is checked once more after the loop.
    for (const auto& place : theirs) {
      const auto it = ours.find(place.first);
      same += it != ours.end() && it->second == place.second;
      EXPECT_EQ(it != ours.end() ? it->second : std::string("missing"), place.second) << name << " " << place.first;
    }
    // Each footnote's text under LibreOffice's column: its left edge within
    // 4 px. (LibreOffice sets endnote pages with margins of 2 cm.)
    int near = 0, placedNotes = 0;
    for (const std::string& line : ReadLines(dir + "/" + name + ".notes")) {
      char word[64];
      int page = 0;
      double left = 0;
      // Endnotes are left out by their first letter, since their pages have other margins in
      // LibreOffice.
      if (std::sscanf(line.c_str(), "%63s %d %lf", word, &page, &left) != 3 || word[0] == 'e') continue;
      // The key holds the page as well, so a note drawn on another page counts as not found.
      const auto it = ourLefts.find(std::string(word) + " p" + std::to_string(page));
      ++placedNotes;
      near += it != ourLefts.end() && std::fabs(it->second - left) <= 4;
      // A note that was not found is given -100, far from a left edge on the page, so the check
      // fails for it too.
      EXPECT_NEAR(it != ourLefts.end() ? it->second : -100, left, 4) << name << " " << word;
    }
    std::printf("%-24s note texts at LibreOffice's left edge: %d / %d\n", name.c_str(), near, placedNotes);
    allSame += same;
    allNotes += static_cast<int>(theirs.size());
    std::printf("%-24s pages %d, notes with LibreOffice's number and page %d / %zu, lowest page words F1 %.3f\n",
                name.c_str(), pages, same, theirs.size(), lowest);
  }
  std::printf("notes with LibreOffice's number and page: %d / %d\n", allSame, allNotes);
  EXPECT_EQ(allSame, allNotes);
}
}  // namespace

namespace {
const std::string& RtlFixtures() {
  static const std::string dir = [] {
    // Keyed by the script's hash in the same way as the note fixtures, in a folder of its own.
    const std::string script = EnvOr("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_rtf_rtl_fixtures.py";
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string out = vk_fixture_cache::KeyedFolder("rtf_rtl_fixtures", key);
    const std::string command = EnvOr("VK_PYTHON", "/usr/bin/python3") + " " + script + " " + out;
    return vk_fixture_cache::MakeOnceByCommand(out, vk_fixture_cache::Hex(key), command) ? out : std::string();
  }();
  return dir;
}

// Right-to-left paragraphs in Hebrew and Arabic: each line's words in
// LibreOffice's visual order (right-to-left words from right to left, a run
// of Latin words and numbers in its own order, end marks on the left), and
// the lines where LibreOffice sets them.
TEST(RtfRenderInterop, RightToLeftLinesRunAsLibreOffices) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing";
  const std::string& dir = RtlFixtures();
  ASSERT_FALSE(dir.empty());
  const LayoutScratch scratch("rtf_rtl");
  ASSERT_FALSE(scratch.path.empty());
  const std::string& out = scratch.path;
  int fixtures = 0;
  for (const std::string& name : ReadLines(dir + "/fixtures.list")) {
    if (name.empty()) continue;
    const rtf_test::Parsed parsed = rtf_test::Parse(Slurp(dir + "/" + name + ".rtf"));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    // Our own page count decides which pages are written; LibreOffice's is not consulted here.
    for (int32_t page = 1; page <= parsed.document->pageCount; ++page)
      std::ofstream(out + "/" + name + ".p" + std::to_string(page) + ".words")
          << PlacedWords(dir + "/" + name + ".rtf", page);
    ASSERT_EQ(symlink((dir + "/" + name + ".pdf").c_str(), (out + "/" + name + ".pdf").c_str()), 0);
    ++fixtures;
  }
  ASSERT_GE(fixtures, 2);
  std::vector<std::string> printed;
  const bool compared = LayoutCompare("compare_rtf_rtl_lines.py", out, &printed);
  long lines = 0, ordered = 0, words = 0, near = 0, sameWords = 0, sameOrder = 0;
  for (const std::string& text : printed) {
    const char* line = text.c_str();
    char stem[256];
    int page = 0;
    long l = 0, o = 0, w = 0, n = 0, b = 0, bo = 0;
    // After stem and page come lines, lines in order, words, words near, lines holding the same
    // words, and those of them in the same order. A line without all eight fields is not counted.
    if (std::sscanf(line, "%255s %d %ld %ld %ld %ld %ld %ld", stem, &page, &l, &o, &w, &n, &b, &bo) != 8) continue;
    std::printf("%-12s page %d  lines %ld, in LibreOffice's word order %ld; words %ld, left edge within 3 px %ld; "
                "lines of LibreOffice's words %ld, in its order %ld\n", stem, page, l, o, w, n, b, bo);
    lines += l;
    ordered += o;
    words += w;
    near += n;
    sameWords += b;
    sameOrder += bo;
  }
  EXPECT_TRUE(compared);
  // Guards the percentages below against division by zero and the test against an almost empty
  // comparison.
  ASSERT_GT(lines, 10);
  std::printf("lines %ld, in LibreOffice's word order %ld (%.1f %%); words %ld, within 3 px %ld (%.1f %%)\n", lines,
              ordered, 100.0 * ordered / lines, words, near, 100.0 * near / words);
  // The other lines end a word apart from LibreOffice's (the widths of the
  // right-to-left words); every line holding LibreOffice's words shows them
  // in its order.
  ASSERT_GE(sameWords * 2, lines);
  EXPECT_EQ(sameOrder, sameWords);
}
}  // namespace
