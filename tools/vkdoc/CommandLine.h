// Parsed vkdoc command line.
#pragma once

#include <string>

namespace vkdoc {

struct Options {
  std::string command;   // info, render, convert, version, help
  std::string input;
  std::string output;
  std::string password;
  bool hasPassword = false;
  bool acceptDamaged = false;  // --accept-damaged: PDF pages with damaged streams drawn
  int page = 0;          // 0 = not given
  int dpi = 0;           // 0 = default
  int dxfVersion = 13;   // --dxf-version: 12 writes AC1009 (format 58), 13 AC1012 (290)
  int quality = -1;      // --quality F: JPEG quality factor (0 lossless, 2-255); -1 = default
  bool progress = false; // "page N of M" on stderr even when it is no terminal
  int sheetPages = 2;    // VK_SHEET_PAGES_*: how spreadsheets become pages
  int message = 0;       // --message N: a mail store's Nth message (0 = the first)
  bool hiddenSlides = false;  // --hidden-slides: a presentation's hidden slides become pages too
};

// Empty string on success, else the message to print (usage error).
std::string ParseCommandLine(int argc, char** argv, Options& options);
const char* UsageText();
// The file name's extension in lower case, "" when it has none.
std::string LowerExtension(const std::string& name);

}  // namespace vkdoc
