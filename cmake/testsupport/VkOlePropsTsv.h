// The expected summary items of a document-properties test, as the fixture
// scripts write them from python3-olefile's reading (scripts/fixtures/
// ole_props_tsv.py): NAME, tab, VALUE a line; a date is "@" and seconds
// since 1970, turned here into the local-time text the host is given.
#pragma once

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

inline std::map<std::string, std::string> VkReadOlePropsTsv(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> out;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string value = line.substr(tab + 1);
    if (!value.empty() && value[0] == '@') {
      const time_t t = static_cast<time_t>(std::atoll(value.c_str() + 1));
      struct tm local {};
      localtime_r(&t, &local);
      char text[64];
      std::strftime(text, sizeof text, "%m/%d/%Y %I:%M:%S %p", &local);
      value = text;
    }
    out[line.substr(0, tab)] = value;
  }
  return out;
}
