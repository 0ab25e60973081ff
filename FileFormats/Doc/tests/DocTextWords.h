// The words of a text, for comparing ours with another renderer's.
#ifndef VK_DOC_TESTS_TEXT_WORDS_H
#define VK_DOC_TESTS_TEXT_WORDS_H

#include <sstream>
#include <string>
#include <vector>

namespace doc_fixtures {

// The runs between white space, a leading byte-order mark dropped.
inline std::vector<std::string> TextWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (w.rfind("\xEF\xBB\xBF", 0) == 0) w = w.substr(3);
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

}  // namespace doc_fixtures

#endif
