// Helpers of the HTML writer tests: running the consumer tools, reading
// files, and writing small documents through the writer API.
#ifndef VK_DOCWRTHTM_TESTS_SUPPORT_H
#define VK_DOCWRTHTM_TESTS_SUPPORT_H

#include <string>
#include <vector>

#include "vkdocwrt.h"

// Runs a shell command (stderr merged); *exitCode gets its status.
std::string RunCommand(const std::string& command, int* exitCode);
bool HaveTool(const std::string& name);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);
// A fresh, empty directory under the system temporary directory.
std::string FreshDirectory(const std::string& name);
// The system Python, which carries the packaged tinycss2 and fontTools.
std::string SystemPython();
// The installed DejaVu Sans file, or "" when it is missing.
std::string DejaVuSansPath();

struct TextRun {
  std::wstring text;
  int x, y;  // pixels, top of the text
  int heightPx;
  int weight = 400;
  bool italic = false;
  const char* face = "DejaVu Sans";
};

struct TestDocument {
  int format = DOCUMENTFORMAT_HTML;
  DOCWRTHTMOPTIONS options{};
  bool useOptions = false;
  int resolution = 100;
  std::vector<std::vector<TextRun>> pages;
  int bitmapPage = -1;  // page that gets a 40x30 picture at (50, 400)
  // Writes the document; returns the status of the first failing call.
  int Write(const std::string& path);
};

DOCWRTHTMOPTIONS DefaultHtmlOptions();

#endif
