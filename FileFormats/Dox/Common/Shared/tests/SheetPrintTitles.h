// Helpers of the print-title tests of the XLS and XLSX plug-ins: the words
// of each page of LibreOffice's PDF export that make_sheet_print_title_fixtures.py
// recorded, and the title words a printed page lacks.
#pragma once

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sheet_print_titles {

// fixture -> the words of each of its pages, for the fixtures whose names
// end in extension.
inline std::map<std::string, std::vector<std::set<std::string>>> LibreOfficePageWords(const std::string& tsvPath,
                                                                                      const std::string& extension) {
  std::ifstream in(tsvPath);
  std::map<std::string, std::vector<std::set<std::string>>> pages;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string fixture, page, word;
    std::getline(fields, fixture, '\t');
    std::getline(fields, page, '\t');
    if (fixture.size() < extension.size() ||
        fixture.compare(fixture.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    std::set<std::string> words;
    while (fields >> word) words.insert(word);
    pages[fixture].push_back(words);
  }
  return pages;
}

// The title words a printed page lacks: each cell word (column letters and
// row, "K47") needs its column's title words ("Head11", and "Unit11" under
// two title rows) and, under title columns, its row's ("Row47").
inline std::vector<std::string> MissingTitles(const std::set<std::string>& words, bool titleColumns) {
  std::vector<std::string> missing;
  for (const std::string& word : words) {
    size_t letters = 0;
    while (letters < word.size() && std::isupper(static_cast<unsigned char>(word[letters]))) ++letters;
    if (letters == 0 || letters == word.size() || word.compare(0, letters, "Row") == 0) continue;
    if (!std::all_of(word.begin() + letters, word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    int column = 0;
    for (size_t i = 0; i < letters; ++i) column = column * 26 + (word[i] - 'A' + 1);
    std::vector<std::string> needed = {"Head" + std::to_string(column)};
    if (titleColumns) needed.push_back("Row" + word.substr(letters));
    else needed.push_back("Unit" + std::to_string(column));
    for (const std::string& title : needed)
      if (!words.count(title)) missing.push_back(title + " for " + word);
  }
  return missing;
}

}  // namespace sheet_print_titles
