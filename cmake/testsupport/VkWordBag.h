// Texts compared as bags of words (lower-case letters and digits; markup
// between < and > dropped when asked), as F1 of the counts they share:
// tests that read our pages back (OCR) against another reader's text.
#ifndef VK_TESTSUPPORT_WORD_BAG_H
#define VK_TESTSUPPORT_WORD_BAG_H

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace vk_words {

inline std::map<std::string, int> Bag(const std::string& text, bool dropMarkup = false) {
  std::map<std::string, int> bag;
  std::string word;
  bool inTag = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (dropMarkup && c == '<') inTag = true;
    const bool letter = !inTag && std::isalnum(c);
    if (dropMarkup && c == '>') inTag = false;
    if (letter) {
      word += static_cast<char>(std::tolower(c));
    } else if (!word.empty()) {
      ++bag[word];
      word.clear();
    }
  }
  return bag;
}

inline double F1(const std::map<std::string, int>& a, const std::map<std::string, int>& b) {
  long common = 0, na = 0, nb = 0;
  for (const auto& kv : a) {
    na += kv.second;
    auto it = b.find(kv.first);
    if (it != b.end()) common += std::min(kv.second, it->second);
  }
  for (const auto& kv : b) nb += kv.second;
  return na + nb ? 2.0 * common / (na + nb) : 1.0;
}

}  // namespace vk_words

#endif
