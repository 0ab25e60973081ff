// Script-made decks whose slide placeholders state nothing of their own
// (no xfrm, lstStyle or rPr): every size, weight, slant and bullet comes
// from the presentation's defaultTextStyle, the master's txStyles and the
// list styles of the layout and master placeholders. Our words, read back
// from the document core, are judged against LibreOffice's PDF of the same
// deck: per-word size, bold and italic as mutool draw -F stext sees them,
// each line's first word where LibreOffice puts it (across and on its
// baseline), and the first token of
// every list line as pdftotext -layout shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PptxPlacedWords.h"
#include "PptxTestSupport.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace pptx_text_styles_host_test {

std::string MakeStylesDeck() {
  int status = 0;
  PptxTest_Shell("command -v soffice && command -v mutool && command -v pdftotext", &status);
  if (status != 0) return std::string();
  const std::string python = PptxTest_Env("VK_PYTHON", "/usr/bin/python3");
  const std::string scripts = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  return PptxTest_MadeFolder("styles_deck", [&](const std::string& out) {
    return python + " '" + scripts + "/make_pptx_styles.py' '" + out + "' && cd '" + out +
           "' && timeout 300 soffice -env:UserInstallation=file://" + out +
           "/lo_profile --headless --convert-to pdf styles_deck.pptx";
  });
}

using namespace pptx_placed_words;

// mutool's character text: XML references back to UTF-8.
std::string Unescape(const std::string& text) {
  if (text.empty() || text[0] != '&') return text;
  if (text == "&amp;") return "&";
  if (text == "&lt;") return "<";
  if (text == "&gt;") return ">";
  if (text == "&quot;") return "\"";
  if (text == "&apos;") return "'";
  if (text.compare(0, 3, "&#x") != 0) return text;
  const unsigned long cp = std::strtoul(text.c_str() + 3, nullptr, 16);
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// LibreOffice's words as mutool draw -F stext sees them: the first
// character's left edge and baseline, the font's size, boldness and slant.
std::vector<PlacedWord> MutoolWords(const std::string& pdf, int32_t page) {
  int status = 0;
  const std::string xml =
      PptxTest_Shell("mutool draw -F stext -o - '" + pdf + "' " + std::to_string(page) + " 2>/dev/null", &status);
  std::vector<PlacedWord> words;
  static const std::regex token("<font name=\"([^\"]*)\" size=\"([0-9.]+)\"|<char quad=\"[-0-9.]+ [-0-9.]+ "
                                "([-0-9.]+) [^\"]*\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*c=\"([^\"]*)\"|</line>");
  double size = 0;
  bool bold = false, italic = false, open = false, lineStart = true;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      size = std::stod(m[2].str());
      bold = m[1].str().find("Bold") != std::string::npos;
      italic = m[1].str().find("Italic") != std::string::npos || m[1].str().find("Oblique") != std::string::npos;
      open = false;  // a change of font ends the word: a bullet drawn larger than its text
      continue;
    }
    if (!m[3].matched || m[6].str() == " ") {  // a line end or a space ends the word
      open = false;
      if (!m[3].matched) lineStart = true;
      continue;
    }
    const double x = std::stod(m[4].str());
    if (!open) {
      PlacedWord w{std::string(), 0, 0, 0};
      w.left = x * 96 / 72;
      w.baseline = std::stod(m[5].str()) * 96 / 72;
      w.points = size;
      w.bold = bold;
      w.italic = italic;
      w.startsLine = lineStart;
      lineStart = false;
      words.push_back(w);
      open = true;
    }
    words.back().text += Unescape(m[6].str());
  }
  // A label joined to its word ("1.alpha", "(b)bravo", "»bigger") is two words:
  // the label keeps the place, the word follows it.
  static const std::regex joined("^(\\(?[0-9A-Za-z]{1,8}[.)])([a-z].*)$");
  std::vector<PlacedWord> split;
  for (const PlacedWord& w : words) {
    std::smatch m;
    // A bullet character joined to its word: one UTF-8 character, then letters.
    const unsigned char lead = w.text.empty() ? 0 : static_cast<unsigned char>(w.text[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    const bool bulletJoined = w.startsLine && length > 0 && w.text.size() > length &&
                              std::islower(static_cast<unsigned char>(w.text[length]));
    if (w.startsLine && (bulletJoined || std::regex_match(w.text, m, joined))) {
      PlacedWord label = w, rest = w;
      label.text = bulletJoined ? w.text.substr(0, length) : m[1].str();
      rest.text = bulletJoined ? w.text.substr(length) : m[2].str();
      rest.startsLine = false;
      rest.left = w.left + w.points * 96 / 72;  // about where it starts
      split.push_back(label);
      split.push_back(rest);
    } else {
      split.push_back(w);
    }
  }
  return split;
}

// A bullet character or number label: drawn in the text's weight and slant
// here, upright by LibreOffice; judged by its text and place instead.
bool IsBulletLabel(const std::string& text) {
  static const std::regex label("^[0-9]+[.)]?$|^[a-zA-Z]+[.)]$|^\\([0-9a-zA-Z]+\\)$");
  if (std::regex_match(text, label)) return true;
  return !text.empty() && !std::isalnum(static_cast<unsigned char>(text[0])) && text.size() <= 4;
}

// The slides' kinds from styles_deck.json, in order.
std::vector<std::string> SlideKinds(const std::string& dir) {
  int status = 0;
  const std::string json = PptxTest_Shell("cat '" + dir + "/styles_deck.json'", &status);
  std::vector<std::string> kinds;
  static const std::regex kind("\"kind\": \"([a-z]+)\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), kind); it != std::sregex_iterator(); ++it)
    kinds.push_back((*it)[1].str());
  return kinds;
}

// Rows of words by baseline (within 4 pixels), each row's words by their left edge.
std::vector<std::vector<PlacedWord>> Rows(std::vector<PlacedWord> words) {
  std::sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) { return a.baseline < b.baseline; });
  std::vector<std::vector<PlacedWord>> rows;
  for (const PlacedWord& w : words) {
    if (rows.empty() || std::fabs(rows.back().front().baseline - w.baseline) > 4) rows.emplace_back();
    rows.back().push_back(w);
  }
  for (auto& row : rows)
    std::sort(row.begin(), row.end(), [](const PlacedWord& a, const PlacedWord& b) { return a.left < b.left; });
  return rows;
}

// The nearest word of the same text, or none beyond `within` pixels.
const PlacedWord* Nearest(const std::vector<PlacedWord>& words, const PlacedWord& to, double within) {
  const PlacedWord* best = nullptr;
  double distance = within;
  for (const PlacedWord& w : words) {
    const double d = std::hypot(w.left - to.left, w.baseline - to.baseline);
    if (w.text == to.text && d <= distance) {
      distance = d;
      best = &w;
    }
  }
  return best;
}

TEST(PptxTextStylesHost, InheritedWordsTakeLibreOfficesSizeWeightSlantAndPlace) {
  static const std::string dir = MakeStylesDeck();
  if (dir.empty()) GTEST_SKIP() << "no soffice, mutool or pdftotext here";
  const std::vector<std::string> kinds = SlideKinds(dir);
  ASSERT_GE(kinds.size(), 20u);
  size_t words = 0, sameStyle = 0, starts = 0, placedStarts = 0, firstWords = 0, placedFirstWords = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const int32_t page = static_cast<int32_t>(i + 1);
    const std::vector<PlacedWord> ours = DocumentCoreWords(dir + "/styles_deck.pptx", page);
    const std::vector<PlacedWord> theirs = MutoolWords(dir + "/styles_deck.pdf", page);
    ASSERT_FALSE(theirs.empty()) << page;
    size_t slideSame = 0, slideStarts = 0, slidePlaced = 0;
    double baselineDrift = 0;
    bool afterLabel = false;
    for (const PlacedWord& w : theirs) {
      // The footer placeholder takes the default footer frame and LibreOffice its own size: left out.
      if (w.baseline > 0.9 * 720) continue;
      const PlacedWord* mine = Nearest(ours, w, 60);
      const bool label = w.startsLine && IsBulletLabel(w.text);
      // A paragraph line's first word: the line's start, or the word after its label.
      if (!label && (w.startsLine || afterLabel)) {
        ++firstWords;
        const double drift = mine ? std::fabs(mine->baseline - w.baseline) : 1e9;
        baselineDrift = std::max(baselineDrift, drift);
        if (drift <= 3) ++placedFirstWords;
        else
          std::printf("  slide %d: first word '%s' at baseline %.1f, ours %.1f\n", page, w.text.c_str(), w.baseline,
                      mine ? mine->baseline : -1.0);
      }
      afterLabel = label;
      if (!label) ++words;
      if (label) {
      } else if (mine && std::fabs(mine->points - w.points) <= 0.5 && mine->bold == w.bold && mine->italic == w.italic)
        ++slideSame;
      else
        std::printf("  slide %d '%s': ours %s %.1f pt%s%s, LibreOffice %.1f pt%s%s\n", page, w.text.c_str(),
                    mine ? "" : "(none)", mine ? mine->points : 0.0, mine && mine->bold ? " bold" : "",
                    mine && mine->italic ? " italic" : "", w.points, w.bold ? " bold" : "", w.italic ? " italic" : "");
      if (!w.startsLine) continue;
      ++slideStarts;
      const PlacedWord* start = mine && std::fabs(mine->left - w.left) <= 3 ? mine : nullptr;
      if (start) ++slidePlaced;
      else
        std::printf("  slide %d: line start '%s' at %.1f, %.1f not within 3 px across (ours %.1f, %.1f)\n", page,
                    w.text.c_str(), w.left, w.baseline, mine ? mine->left : -1.0, mine ? mine->baseline : -1.0);
    }
    std::printf("slide %d (%s): %zu words, %zu in LibreOffice's size, weight and slant; line starts %zu of %zu "
                "within 3 px across, first words' baselines within %.1f px\n",
                page, kinds[i].c_str(), theirs.size(), slideSame, slidePlaced, slideStarts, baselineDrift);
    sameStyle += slideSame;
    starts += slideStarts;
    placedStarts += slidePlaced;
  }
  EXPECT_GE(double(sameStyle), 0.98 * words);
  EXPECT_GE(double(placedStarts), 0.95 * starts);
  // Each line's first word sits on LibreOffice's baseline within 3 pixels at 96 dpi.
  EXPECT_GT(firstWords, 0u);
  EXPECT_EQ(placedFirstWords, firstWords);
}

TEST(PptxTextStylesHost, ListLinesStartWithLibreOfficesLabels) {
  static const std::string dir = MakeStylesDeck();
  if (dir.empty()) GTEST_SKIP() << "no soffice, mutool or pdftotext here";
  const std::vector<std::string> kinds = SlideKinds(dir);
  size_t lines = 0, same = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] != "bullets") continue;
    const int32_t page = static_cast<int32_t>(i + 1);
    int status = 0;
    const std::string layout = PptxTest_Shell("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                                  std::to_string(page) + " '" + dir + "/styles_deck.pdf' -",
                                              &status);
    std::vector<std::string> tokens;
    std::istringstream in(layout);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string first;
      if (words >> first) tokens.push_back(first);
    }
    std::vector<std::string> mine;
    for (const auto& row : Rows(DocumentCoreWords(dir + "/styles_deck.pptx", page))) mine.push_back(row.front().text);
    // pdftotext joins a label to its word when the gap is narrow ("1)alpha"): ours is the label alone.
    size_t slideSame = 0;
    const size_t n = std::min(tokens.size(), mine.size());
    for (size_t k = 0; k < n; ++k) {
      if (tokens[k].compare(0, mine[k].size(), mine[k]) == 0) ++slideSame;
      else std::printf("  slide %d line %zu: ours '%s', LibreOffice '%s'\n", page, k + 1, mine[k].c_str(), tokens[k].c_str());
    }
    EXPECT_EQ(mine.size(), tokens.size()) << page;
    std::printf("slide %d: %zu of %zu list lines start with LibreOffice's token\n", page, slideSame, tokens.size());
    lines += tokens.size();
    same += slideSame;
  }
  ASSERT_GT(lines, 0u);
  EXPECT_EQ(same, lines);
}

}  // namespace pptx_text_styles_host_test
