// What tests and benchmarks read back from a recognised page, and the edit
// distance they score it with. No test framework here: benchmarks use it too.
#ifndef VKOCR_TESTS_OCRREADBACK_H
#define VKOCR_TESTS_OCRREADBACK_H

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vkocr.h"

// Each zone's characters as text (a '?' for a code past ASCII), a space after
// every word end.
inline std::vector<std::string> ZoneTexts(VKOCRPAGE page) {
  std::vector<std::string> texts;
  OcrPageCharactersRecord record = {sizeof(record), nullptr, 0};
  if (V_OcrPage_GetRecognizedCharacters(page, &record) != 1) return texts;
  for (uint32_t z = 0; z < record.Count; ++z) {
    std::string text;
    for (uint32_t c = 0; c < record.Zones[z].Count; ++c) {
      const OcrCharacterRecord& ch = record.Zones[z].Characters[c];
      text += ch.Code < 128 ? char(ch.Code) : '?';
      if (ch.Positions & 0x7) text += ' ';
    }
    texts.push_back(text);
  }
  V_OcrPage_FreePageCharacters(&record);
  return texts;
}

// Insertions, deletions and substitutions that turn a into b, one row of the
// table at a time. b takes whatever converts to a's string type (a literal,
// a character pointer).
template <typename Char>
struct EditDistanceText {
  using type = std::basic_string<Char>;
};
template <typename Char>
size_t EditDistance(const std::basic_string<Char>& a, const typename EditDistanceText<Char>::type& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

#endif
