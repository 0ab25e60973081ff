// The print-title judge of the XLS and XLSX plug-ins: the words of each page
// of LibreOffice's PDF export that make_sheet_print_title_fixtures.py
// recorded, the title words a printed page lacks, and the judge itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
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

// Printed, every page of each fixture of the table (whose path pathOf gives)
// shows the title rows and columns of the cells it prints, as every page of
// LibreOffice's does; the pages together hold every word of LibreOffice's,
// and there are as many pages (pageCount). samePages: each page holds the
// words of LibreOffice's page of its number (same cuts, same page order).
inline void ExpectTitlesOnEveryPage(const std::map<std::string, std::vector<std::set<std::string>>>& expected,
                                    const std::function<std::string(const std::string&)>& pathOf,
                                    const std::function<size_t(const std::string&)>& pageCount,
                                    const std::function<std::set<std::string>(const std::string&, int32_t)>& wordsOf,
                                    bool samePages) {
  for (const auto& entry : expected) {
    SCOPED_TRACE(entry.first);
    const bool titleColumns = entry.first.find("columns") != std::string::npos;
    const std::string path = pathOf(entry.first);
    const std::vector<std::set<std::string>>& theirs = entry.second;
    std::set<std::string> all, ours;
    for (const std::set<std::string>& page : theirs) {
      EXPECT_TRUE(MissingTitles(page, titleColumns).empty());  // the judge's own pages
      all.insert(page.begin(), page.end());
    }
    EXPECT_EQ(pageCount(path), theirs.size());
    for (size_t page = 0; page < theirs.size(); ++page) {
      const std::set<std::string> words = wordsOf(path, static_cast<int32_t>(page + 1));
      const std::vector<std::string> missing = MissingTitles(words, titleColumns);
      EXPECT_TRUE(missing.empty()) << "page " << page + 1 << ": " << missing.size() << " titles missing, e.g. "
                                   << missing.front();
      EXPECT_GT(words.size(), 20u) << "page " << page + 1;
      ours.insert(words.begin(), words.end());
      if (!samePages) continue;
      std::vector<std::string> absent;
      std::set_difference(theirs[page].begin(), theirs[page].end(), words.begin(), words.end(),
                          std::back_inserter(absent));
      EXPECT_TRUE(absent.empty()) << "page " << page + 1 << ": " << absent.size() << " of its words absent, e.g. "
                                  << absent.front();
    }
    std::vector<std::string> lost;
    std::set_difference(all.begin(), all.end(), ours.begin(), ours.end(), std::back_inserter(lost));
    EXPECT_TRUE(lost.empty()) << lost.size() << " words not printed, e.g. " << lost.front();
  }
}

// Printed, each fixture of the table has LibreOffice's page count and every
// page exactly the words of LibreOffice's page of its number: the pages are
// cut after the same rows and columns.
inline void ExpectLibreOfficePageCuts(const std::map<std::string, std::vector<std::set<std::string>>>& expected,
                                      const std::function<std::string(const std::string&)>& pathOf,
                                      const std::function<size_t(const std::string&)>& pageCount,
                                      const std::function<std::set<std::string>(const std::string&, int32_t)>& wordsOf) {
  for (const auto& entry : expected) {
    SCOPED_TRACE(entry.first);
    const std::string path = pathOf(entry.first);
    const std::vector<std::set<std::string>>& theirs = entry.second;
    EXPECT_EQ(pageCount(path), theirs.size());
    for (size_t page = 0; page < theirs.size(); ++page) {
      const std::set<std::string> ours = wordsOf(path, static_cast<int32_t>(page + 1));
      std::vector<std::string> absent, extra;
      std::set_difference(theirs[page].begin(), theirs[page].end(), ours.begin(), ours.end(), std::back_inserter(absent));
      std::set_difference(ours.begin(), ours.end(), theirs[page].begin(), theirs[page].end(), std::back_inserter(extra));
      EXPECT_TRUE(absent.empty()) << "page " << page + 1 << ": " << absent.size() << " of its words absent, e.g. "
                                  << absent.front();
      EXPECT_TRUE(extra.empty()) << "page " << page + 1 << ": " << extra.size() << " words LibreOffice prints elsewhere, e.g. "
                                 << extra.front();
    }
  }
}

}  // namespace sheet_print_titles
