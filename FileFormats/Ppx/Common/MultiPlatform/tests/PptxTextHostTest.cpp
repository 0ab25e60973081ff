// Script-made text boxes rendered through vkdoc at 96 dpi and judged against
// LibreOffice's PDF of the same deck rasterised by pdftoppm at 96 dpi: the
// same lines, each line's edges within a few pixels; vertical text on the
// page turned, turned boxes by the box of their ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "PptxPlacedWords.h"
#include "PptxTestSupport.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace pptx_text_host_test {

std::string MakeTextDeck() {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) return std::string();
  const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
  const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  return PptxTest_MadeFolder("text_deck", [&](const std::string& out) {
    return python + " '" + scripts + "/make_pptx_text.py' '" + out + "' && cd '" + out +
           "' && timeout 300 soffice -env:UserInstallation=file://" + out +
           "/lo_profile --headless --convert-to pdf text_deck.pptx && pdftoppm -r 96 -png text_deck.pdf lo";
  });
}

// A folder of the fixture folder that a fixture script of ours filled;
// empty when the script failed.
// Made in the process's own folder, where the test converts and renders it.
std::string DeckOfScript(const std::string& script, const std::string& folder) {
  const std::string dir = vk_scratch::ProcessDir() + "/" + folder;
  int status = 0;
  PptxTest_Shell(PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" +
                     PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/" + script + "' '" + dir + "'",
                 &status);
  return status == 0 ? dir : std::string();
}

// LibreOffice headless with a profile of the folder's own, its arguments to follow.
std::string LibreOffice(const std::string& dir) {
  return "timeout 300 soffice -env:UserInstallation=file://" + dir + "/lo_profile --headless ";
}

// Pages 1 to count of deck through vkdoc at dpi, as <prefix><page>.png.
void RenderEveryPage(const std::string& deck, int count, int dpi, const std::string& prefix) {
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  for (int page = 1; page <= count; ++page) {
    int status = 0;
    const std::string out = PptxTest_Shell(vkdoc + " render '" + deck + "' --dpi " + std::to_string(dpi) +
                                               " --page " + std::to_string(page) + " -o '" + prefix +
                                               std::to_string(page) + ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
}

TEST(PptxTextHost, TextBoxesMatchLibreOffice) {
  static const std::string dir = MakeTextDeck();
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  int status = 0;
  const int count =
      std::atoi(PptxTest_Shell("pdfinfo '" + dir + "/text_deck.pdf' | awk '/^Pages/{print $2}'", &status).c_str());
  ASSERT_EQ(count, 11);
  // The made folder is shared by every program reading it: ours go to this process's own.
  const std::string ours = vk_scratch::ProcessDir() + "/text_deck-ours_";
  RenderEveryPage(dir + "/text_deck.pptx", count, 96, ours);
  const std::string report = PptxTest_Shell(
      PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" + PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
          "/compare_pptx_text.py' '" + dir + "/text_deck.json' '" + ours + "{n}.png' '" + dir +
          "/lo-{n:02d}.png' 96",
      &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}

// Bullets sized every way a deck sizes them (the text's size, buSzPct as
// pptxgenjs writes it, 50 and 150 percent, a face of their own, a box's
// lstStyle, numbers) are as tall and wide as LibreOffice draws them, within
// a pixel at 96 dpi and its scale at 144.
TEST(PptxTextHost, BulletsAsLargeAsLibreOfficeDrawsThem) {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) GTEST_SKIP() << "no soffice or pdftoppm here";
  const std::string dir = DeckOfScript("make_pptx_bullets.py", "bullets");
  ASSERT_FALSE(dir.empty());
  PptxTest_Shell("cd '" + dir + "' && " + LibreOffice(dir) + "--convert-to pdf bullets.pptx", &status);
  ASSERT_EQ(status, 0);
  const int count =
      std::atoi(PptxTest_Shell("pdfinfo '" + dir + "/bullets.pdf' | awk '/^Pages/{print $2}'", &status).c_str());
  ASSERT_EQ(count, 9);
  for (int dpi : {96, 144}) {
    const std::string d = std::to_string(dpi);
    PptxTest_Shell("cd '" + dir + "' && pdftoppm -r " + d + " -png bullets.pdf lo" + d, &status);
    ASSERT_EQ(status, 0);
    RenderEveryPage(dir + "/bullets.pptx", count, dpi, dir + "/ours" + d + "_");
    const std::string report =
        PptxTest_Shell(PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" +
                           PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/compare_pptx_bullets.py' '" +
                           dir + "/bullets.json' '" + dir +
                           "/ours" + d + "_{n}.png' '" + dir + "/lo" + d + "-{n}.png' " + d,
                       &status);
    EXPECT_EQ(status, 0) << report;
    std::printf("%s", report.c_str());
  }
}

// Bar, line and pie charts with labelled axes that LibreOffice Impress wrote
// into PPTX from a flat ODP: our chart ink stays inside its frame and its
// box overlaps LibreOffice's by 0.9 (bar and line, 0.945 here). An automatic
// pie plot keeps a margin of 18 points on every side where LibreOffice keeps
// about 7 pixels, so its circle is 330 pixels across against 364: 0.85 is
// asked of the pie (0.878 here). A frame whose relationship names no part
// does not keep the charts after it from drawing.
TEST(PptxTextHost, ChartFramesMatchLibreOffice) {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftoppm", &status);
  if (status != 0) GTEST_SKIP() << "no soffice or pdftoppm here";
  const std::string dir = DeckOfScript("make_pptx_charts_odp.py", "chart_odp");
  ASSERT_FALSE(dir.empty());
  const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
  const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  const std::string soffice = LibreOffice(dir);
  PptxTest_Shell("cd '" + dir + "' && " + soffice + "--convert-to pptx chart_odp.fodp && " + soffice +
                     "--convert-to pdf chart_odp.pptx && pdftoppm -r 96 -png chart_odp.pdf lo",
                 &status);
  ASSERT_EQ(status, 0);
  const std::string vkdoc = PptxTest_Env("VK_BIN_DIR", ".") + "/vkdoc";
  for (int page = 1; page <= 3; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/chart_odp.pptx' --dpi 96 --page " +
                                               std::to_string(page) + " -o '" + dir + "/ours_" +
                                               std::to_string(page) + ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string report = PptxTest_Shell(python + " '" + scripts + "/compare_pptx_charts.py' '" + dir +
                                                "/chart_odp.pptx' '" + dir + "/ours_{n}.png' '" + dir +
                                                "/lo-{n}.png' 96 0.9,0.9,0.85",
                                            &status);
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());

  // A frame naming no part in front of each chart: the chart is still drawn.
  PptxTest_Shell(python + " '" + scripts + "/break_pptx_chart_rel.py' '" + dir + "/chart_odp.pptx' '" + dir +
                     "/chart_broken.pptx'",
                 &status);
  ASSERT_EQ(status, 0);
  for (int page = 1; page <= 3; ++page) {
    const std::string out = PptxTest_Shell(vkdoc + " render '" + dir + "/chart_broken.pptx' --dpi 96 --page " +
                                               std::to_string(page) + " -o '" + dir + "/broken_" +
                                               std::to_string(page) + ".png'",
                                           &status);
    ASSERT_EQ(status, 0) << page << ": " << out;
  }
  const std::string broken = PptxTest_Shell(python + " '" + scripts + "/compare_pptx_charts.py' '" + dir +
                                                "/chart_odp.pptx' '" + dir + "/broken_{n}.png' '" + dir +
                                                "/lo-{n}.png' 96 0.9,0.9,0.85",
                                            &status);
  EXPECT_EQ(status, 0) << broken;
}

// The document-core road: a page drawn through the file host into the
// document core's recording engine; its text elements read back, each word
// placed by measuring it with the recorded font, and judged against
// LibreOffice's pdftotext -bbox of the same page.
using namespace pptx_placed_words;

std::vector<PlacedWord> LibreOfficeWords(const std::string& pdf, int32_t page) {
  int status = 0;
  const std::string html = PptxTest_Shell("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                              std::to_string(page) + " '" + pdf + "' -",
                                          &status);
  std::vector<PlacedWord> words;
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back(PlacedWord{m[5].str(), (std::stod(m[1].str()) + std::stod(m[3].str())) / 2 * 96 / 72,
                               (std::stod(m[2].str()) + std::stod(m[4].str())) / 2 * 96 / 72,
                               (std::stod(m[4].str()) - std::stod(m[2].str())) * 96 / 72});
  }
  return words;
}

// A character of mutool's XML (an entity such as &#x65e5; for CJK) as UTF-8.
std::string XmlChar(const std::string& c) {
  if (c == "&amp;") return "&";
  if (c == "&lt;") return "<";
  if (c == "&gt;") return ">";
  if (c == "&quot;") return "\"";
  if (c == "&apos;") return "'";
  if (c.size() < 5 || c.compare(0, 2, "&#") || c.back() != ';') return c;
  const bool hex = c[2] == 'x';
  const unsigned long u = std::strtoul(c.c_str() + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
  std::string out;
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
  return out;
}

// LibreOffice's words as mutool draw -F stext sees them: the first
// character's left edge and baseline, the font's size and boldness.
std::vector<PlacedWord> MutoolWords(const std::string& pdf, int32_t page) {
  int status = 0;
  const std::string xml =
      PptxTest_Shell("mutool draw -F stext -o - '" + pdf + "' " + std::to_string(page) + " 2>/dev/null", &status);
  std::vector<PlacedWord> words;
  static const std::regex token("<font name=\"([^\"]*)\" size=\"([0-9.]+)\"|<char [^>]*x=\"([0-9.]+)\" "
                                "y=\"([0-9.]+)\"[^>]*c=\"([^\"]*)\"|</line>");
  double size = 0;
  bool bold = false, open = false, lineStart = true;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      size = std::stod(m[2].str());
      bold = m[1].str().find("Bold") != std::string::npos;
      continue;
    }
    if (!m[3].matched || m[5].str() == " ") {  // a line end or a space ends the word
      open = false;
      if (!m[3].matched) lineStart = true;
      continue;
    }
    if (!open) {
      PlacedWord w{std::string(), 0, 0, 0};
      w.left = std::stod(m[3].str()) * 96 / 72;
      w.baseline = std::stod(m[4].str()) * 96 / 72;
      w.points = size;
      w.bold = bold;
      w.startsLine = lineStart;
      lineStart = false;
      words.push_back(w);
      open = true;
    }
    words.back().text += XmlChar(m[5].str());
  }
  return words;
}

double BagF1(const std::vector<PlacedWord>& ours, const std::vector<PlacedWord>& theirs) {
  std::map<std::string, int> bag;
  for (const PlacedWord& w : theirs) ++bag[w.text];
  int common = 0;
  for (const PlacedWord& w : ours)
    if (bag[w.text] > 0) {
      --bag[w.text];
      ++common;
    }
  if (ours.empty() || theirs.empty()) return 0;
  const double precision = double(common) / ours.size(), recall = double(common) / theirs.size();
  return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

// Words of the same text whose centres lie within `within` pixels across
// and, down, within that or 0.15 of the word's box: pdftotext's boxes are
// 1.3 em high around LibreOffice's baseline, ours are centred from the
// font's ascent and descent, which differ by up to a tenth of an em. Each
// used once.
size_t MatchedWords(const std::vector<PlacedWord>& ours, const std::vector<PlacedWord>& theirs, double within) {
  std::vector<bool> used(theirs.size(), false);
  size_t matched = 0;
  for (const PlacedWord& w : ours)
    for (size_t i = 0; i < theirs.size(); ++i)
      if (!used[i] && theirs[i].text == w.text && std::fabs(theirs[i].cx - w.cx) <= within &&
          std::fabs(theirs[i].cy - w.cy) <= std::max(within, 0.15 * theirs[i].height)) {
        used[i] = true;
        ++matched;
        break;
      }
  return matched;
}

// Letter-spaced runs are drawn a character at a time; mutool reads such a
// word whole. Consecutive pieces on one baseline closer than 0.15 em (a
// space is 0.22 em or more in these faces) are joined.
std::vector<PlacedWord> JoinTouching(const std::vector<PlacedWord>& words) {
  std::vector<PlacedWord> out;
  for (const PlacedWord& w : words) {
    if (!out.empty()) {
      PlacedWord& last = out.back();
      const double right = 2 * last.cx - last.left;
      if (std::fabs(last.baseline - w.baseline) < 0.5 && w.left >= last.left &&
          w.left - right < 0.15 * w.points * 96 / 72) {
        const double newRight = 2 * w.cx - w.left;
        last.text += w.text;
        last.cx = (last.left + newRight) / 2;
        continue;
      }
    }
    out.push_back(w);
  }
  return out;
}

TEST(PptxTextHost, DocumentCoreWordsMatchLibreOffice) {
  static const std::string dir = MakeTextDeck();
  if (dir.empty()) GTEST_SKIP() << "no soffice or pdftoppm here";
  // Every slide's words, and on the horizontal ones (faces, alignment,
  // anchors, wrap, sizes; tabs, breaks and a long word; letter spacing and
  // highlight; CJK) their places, sizes and weights. Autofit and a
  // fromWordArt body: the words only (LibreOffice fits the text again by
  // its own measure).
  // pdftotext cuts the words of the turned slide (7) into pieces: that one
  // is judged by its ink alone.
  for (int32_t page : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11}) {
    const std::vector<PlacedWord> drawn = DocumentCoreWords(dir + "/text_deck.pptx", page);
    const std::vector<PlacedWord> theirs = LibreOfficeWords(dir + "/text_deck.pdf", page);
    ASSERT_FALSE(theirs.empty()) << page;
    const double f1 = BagF1(drawn, theirs);
    const double placed = double(MatchedWords(drawn, theirs, 4)) / theirs.size();
    double dy = 0;
    for (size_t i = 0; i < std::min(drawn.size(), theirs.size()); ++i)
      dy = std::max(dy, std::fabs(drawn[i].cy - theirs[i].cy));
    std::printf("slide %d: %zu words, LibreOffice %zu, F1 %.3f, %.0f%% placed, largest dy %.1f\n", page, drawn.size(),
                theirs.size(), f1, placed * 100, dy);
    if (page == 11) {
      // The fromWordArt body is drawn as outlines, not text: LibreOffice's
      // words less ours are exactly its words.
      std::map<std::string, int> missing;
      for (const PlacedWord& w : theirs) ++missing[w.text];
      for (const PlacedWord& w : drawn) EXPECT_GT(missing[w.text]--, 0) << w.text;
      std::string left;
      for (const auto& entry : missing)
        for (int k = 0; k < entry.second; ++k) left += entry.first + " ";
      EXPECT_EQ(left, "art body word ");
      continue;
    }
    EXPECT_GE(f1, 0.98) << page;
    // Vertical text: the words; their places are judged by ink.
    if (page == 6) continue;
    EXPECT_GE(placed, 0.95) << page;

    // Size and weight of every word, and its left edge and baseline.
    const std::vector<PlacedWord> mutool = MutoolWords(dir + "/text_deck.pdf", page);
    const std::vector<PlacedWord> ours = JoinTouching(drawn);
    ASSERT_EQ(mutool.size(), ours.size()) << page;
    size_t styled = 0, based = 0;
    double worstLeft = 0, worstBaseline = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      // The same word nearest in place.
      size_t best = mutool.size();
      double distance = 1e9;
      for (size_t j = 0; j < mutool.size(); ++j)
        if (mutool[j].text == ours[i].text &&
            std::hypot(mutool[j].left - ours[i].left, mutool[j].baseline - ours[i].baseline) < distance) {
          distance = std::hypot(mutool[j].left - ours[i].left, mutool[j].baseline - ours[i].baseline);
          best = j;
        }
      if (best == mutool.size()) continue;
      const PlacedWord& theirs = mutool[best];
      styled += std::fabs(theirs.points - ours[i].points) <= 0.5 && theirs.bold == ours[i].bold;
      worstLeft = std::max(worstLeft, std::fabs(theirs.left - ours[i].left));
      worstBaseline = std::max(worstBaseline, std::fabs(theirs.baseline - ours[i].baseline));
      based += std::fabs(theirs.left - ours[i].left) <= 3 && std::fabs(theirs.baseline - ours[i].baseline) <= 3;
    }
    std::printf("  mutool: %zu of %zu words in LibreOffice's size and weight; left edges within %.1f px, "
                "baselines within %.1f px (%zu within 3 px)\n",
                styled, ours.size(), worstLeft, worstBaseline, based);
    // Lines: each of LibreOffice's lines starts with a word that starts one
    // of ours (no word of ours just before it on its baseline).
    size_t lines = 0, sameStart = 0;
    for (const PlacedWord& theirs : mutool) {
      if (!theirs.startsLine) continue;
      ++lines;
      for (const PlacedWord& w : ours) {
        if (w.text != theirs.text || std::fabs(w.left - theirs.left) > 3 || std::fabs(w.baseline - theirs.baseline) > 6)
          continue;
        const double reach = 2.5 * w.points * 96 / 72;
        bool before = false;
        for (const PlacedWord& other : ours)
          before = before || (&other != &w && std::fabs(other.baseline - w.baseline) <= 1 && other.left < w.left &&
                              other.left > w.left - reach);
        sameStart += !before;
        break;
      }
    }
    std::printf("  lines: %zu of LibreOffice's %zu start with the same word\n", sameStart, lines);
    EXPECT_GE(sameStart, 0.95 * lines) << page;
    EXPECT_EQ(styled, ours.size()) << page;
    EXPECT_LE(worstLeft, 3) << page;
    // Every word's baseline, CJK too, within 3 pixels of LibreOffice's.
    EXPECT_LE(worstBaseline, 3) << page;
  }
}


// Date-time and slide-number fields read the clock, so both renderers run
// under faketime at one instant (its clock crawls at a thousandth of real
// time: LibreOffice does not start on a frozen one) in UTC. Our side is this
// program run again under faketime, drawing into the document core; the
// `date` tool under the same clock gives each picture's text on its own.
constexpr const char* kFakeInstant = "@2026-03-05 04:07:09 x0.001";

std::string UnderFakeClock(const std::string& command) {
  return std::string("TZ=UTC ASAN_OPTIONS=\"${ASAN_OPTIONS}:verify_asan_link_order=0\" faketime -f '") + kFakeInstant +
         "' " + command;
}

// Our lines of a page: words on one baseline, left to right.
std::vector<std::string> LinesOf(std::vector<PlacedWord> words) {
  std::stable_sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) {
    return std::fabs(a.baseline - b.baseline) > 2 ? a.baseline < b.baseline : a.left < b.left;
  });
  std::vector<std::string> lines;
  double baseline = -1e9;
  for (const PlacedWord& w : words) {
    if (std::fabs(w.baseline - baseline) > 2 || lines.empty()) lines.emplace_back();
    else lines.back() += ' ';
    lines.back() += w.text;
    baseline = w.baseline;
  }
  return lines;
}

// The second run, under faketime: prints each page's lines.
TEST(PptxTextHost, FieldLinesUnderFakeClock) {
  const char* deck = std::getenv("VK_FIELD_DECK");
  if (!deck || !*deck) GTEST_SKIP() << "run by FieldsMatchLibreOfficeUnderFaketime";
  for (int32_t page = 1; page <= 3; ++page)
    for (const std::string& line : LinesOf(DocumentCoreWords(deck, page))) std::printf("LINE %d %s\n", page, line.c_str());
}

TEST(PptxTextHost, FieldsMatchLibreOfficeUnderFaketime) {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v pdftotext && command -v faketime", &status);
  if (status != 0) GTEST_SKIP() << "no soffice, pdftotext or faketime here";
  // Made at each run under the faked clock, in this process's own folder:
  // the fixture folder is shared by both build trees.
  std::string dir = PptxTest_Env("TMPDIR", "/tmp") + "/field_deck_XXXXXX";
  ASSERT_NE(mkdtemp(&dir[0]), nullptr);
  struct RemovedAtEnd {
    std::string dir;
    ~RemovedAtEnd() {
      int ignored = 0;
      PptxTest_Shell("rm -rf '" + dir + "'", &ignored);
    }
  } removed{dir};
  PptxTest_Shell(PptxTest_Env("VK_PYTHON", "/usr/bin/python3") + " '" +
                     PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_pptx_fields.py' '" + dir + "'",
                 &status);
  ASSERT_EQ(status, 0);
  PptxTest_Shell("cd '" + dir + "' && " +
                     UnderFakeClock("timeout 300 soffice -env:UserInstallation=file://" + dir +
                                    "/lo_profile --headless --convert-to pdf field_deck.pptx"),
                 &status);
  ASSERT_EQ(status, 0);
  std::map<int, std::vector<std::string>> theirs, ours;
  for (int page = 1; page <= 3; ++page) {
    const std::string text = PptxTest_Shell(
        "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + dir + "/field_deck.pdf' -",
        &status);
    ASSERT_EQ(status, 0);
    static const std::regex line("[^\\n\\f]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
      theirs[page].push_back(it->str());
  }
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string run = PptxTest_Shell(
      "VK_FIELD_DECK='" + dir + "/field_deck.pptx' " +
          UnderFakeClock(std::string("'") + self + "' --gtest_filter=PptxTextHost.FieldLinesUnderFakeClock"),
      &status);
  ASSERT_EQ(status, 0) << run;
  static const std::regex printed("LINE (\\d) ([^\\n]*)");
  for (auto it = std::sregex_iterator(run.begin(), run.end(), printed); it != std::sregex_iterator(); ++it)
    ours[std::stoi((*it)[1].str())].push_back((*it)[2].str());

  // Each picture's text as `date` prints it under the same clock; where
  // LibreOffice maps a type to the same picture its text must be ours too.
  static const char* const kPictures[13] = {"%m/%d/%Y",       "%A, %B %d, %Y",        "%d %B, %Y", "%B %d, %Y",
                                            "%d-%b-%y",       "%B %y",                "%B-%y",     "%m/%d/%Y %I:%M %p",
                                            "%m/%d/%Y %I:%M:%S %p", "%H:%M",          "%H:%M:%S",  "%I:%M %p",
                                            "%I:%M:%S %p"};
  static const std::set<int> kSamePicture = {1, 8, 9, 10, 12, 13};
  ASSERT_EQ(ours[1].size(), 13u) << run;
  ASSERT_EQ(theirs[1].size(), 13u);
  int same = 0;
  for (int n = 1; n <= 13; ++n) {
    std::string expected = PptxTest_Shell(UnderFakeClock(std::string("date +'") + kPictures[n - 1] + "'"), &status);
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    const std::string label = "d" + std::to_string(n) + " ";
    EXPECT_EQ(ours[1][size_t(n - 1)], label + expected) << n;
    if (kSamePicture.count(n)) {
      EXPECT_EQ(ours[1][size_t(n - 1)], theirs[1][size_t(n - 1)]) << n;
    }
    same += ours[1][size_t(n - 1)] == theirs[1][size_t(n - 1)];
    std::printf("datetime%-2d ours \"%s\", LibreOffice \"%s\"\n", n, ours[1][size_t(n - 1)].c_str() + label.size(),
                theirs[1][size_t(n - 1)].c_str() + std::min(label.size(), theirs[1][size_t(n - 1)].size()));
  }
  std::printf("%d of 13 date-time fields read as LibreOffice's\n", same);
  // Slide 2 is hidden: the pages show the slides' own numbers, 3 and 4.
  for (int page = 2; page <= 3; ++page) {
    ASSERT_EQ(ours[page].size(), 1u) << page;
    EXPECT_EQ(ours[page][0], "slide " + std::to_string(page + 1));
    EXPECT_EQ(ours[page], theirs[page]) << page;
  }
}

}  // namespace pptx_text_host_test
