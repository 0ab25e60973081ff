// The lines of a page that hold East Asian text, by their first and last
// characters: tests that compare where such text breaks with another
// renderer's page (the DOC and DOCX readers' against LibreOffice's PDF).
#ifndef VK_TESTSUPPORT_EAST_ASIAN_LINES_H
#define VK_TESTSUPPORT_EAST_ASIAN_LINES_H

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace vk_east_asian {

inline std::string FirstCharacter(const std::string& word) {
  size_t n = 1;
  while (n < word.size() && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) ++n;
  return word.substr(0, n);
}

inline std::string LastCharacter(const std::string& word) {
  size_t at = word.empty() ? 0 : word.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) --at;
  return word.substr(at);
}

struct PlacedWord {
  std::string text;
  double x, y;
};

struct LineEnds {
  std::string first, last;
  bool latin;  // the line holds Latin letters too
};

// The lines that hold East Asian text, down the page; words within band of
// a line's first y share its line (East Asian glyphs stand a little off the
// Latin ones; justified text may fall into words of one character).
inline std::vector<LineEnds> EastAsianLineEnds(std::vector<PlacedWord> words, double band) {
  for (PlacedWord& w : words) {
    while (!w.text.empty() && w.text.back() == ' ') w.text.pop_back();
    while (!w.text.empty() && w.text.front() == ' ') w.text.erase(0, 1);
  }
  words.erase(std::remove_if(words.begin(), words.end(), [](const PlacedWord& w) { return w.text.empty(); }),
              words.end());
  std::stable_sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) { return a.y < b.y; });
  std::vector<LineEnds> out;
  for (size_t i = 0; i < words.size();) {
    size_t j = i + 1;
    while (j < words.size() && words[j].y - words[i].y < band) ++j;
    std::stable_sort(words.begin() + i, words.begin() + j,
                     [](const PlacedWord& a, const PlacedWord& b) { return a.x < b.x; });
    bool eastAsian = false, latin = false;
    for (size_t k = i; k < j; ++k) {
      eastAsian = eastAsian || static_cast<unsigned char>(words[k].text[0]) >= 0xE3;
      for (const char c : words[k].text) latin = latin || std::isalpha(static_cast<unsigned char>(c));
    }
    if (eastAsian) out.push_back({FirstCharacter(words[i].text), LastCharacter(words[j - 1].text), latin});
    i = j;
  }
  return out;
}

}  // namespace vk_east_asian

#endif  // VK_TESTSUPPORT_EAST_ASIAN_LINES_H
