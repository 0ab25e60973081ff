// Recording doubles of the converter library (weak: a real one wins).
#pragma once

#include <map>
#include <string>
#include <vector>

struct WkHtmlToXRecord {
  int initResult = 1;
  int convertResult = 1;
  std::string failSetting;  // a setting that answers 0
  std::vector<std::string> calls;
  std::map<std::string, std::string> global;
  std::multimap<std::string, std::string> object;
  std::string addedData;
  int outputCalls = 0;
  std::string output = "%PDF-1.4\n%%EOF\n";
};

WkHtmlToXRecord& WkHtmlToX();
