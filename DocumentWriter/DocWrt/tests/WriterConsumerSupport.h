// Helpers of the flow-document writer tests: driving the writer API with
// positioned words, and running the independent programs that judge the
// files (LibreOffice, unrtf, xmllint, Python's xlrd).
#ifndef VK_DOCWRT_TESTS_WRITERCONSUMERSUPPORT_H
#define VK_DOCWRT_TESTS_WRITERCONSUMERSUPPORT_H

#include <string>
#include <vector>

#include "vkdocwrt.h"

// One positioned text run: pixel position of its top-left corner on a page
// of 72 dots per inch (so pixels are points), font height in pixels.
struct TestWord {
  std::wstring text;
  double x;
  double y;
  int height = 12;
  bool bold = false;
  bool italic = false;
  uint32_t colour = 0;
  const char* face = "Liberation Serif";
};

// An empty US-letter page at 72 dpi.
int AddTestPage(DocWriterContext* writer);
// Adds the run with widths from a simple estimate (0.5 em per character).
int AddTestWord(DocWriterContext* writer, const TestWord& word);
// Lines of words laid out left to right, one line every 20 pixels.
std::vector<TestWord> TestLines(const std::vector<std::vector<std::wstring>>& lines, double top = 72);

// Output of a shell command (stdout), with its exit code; commands run under
// `timeout` so a hung program cannot stall the suite.
std::string RunCommand(const std::string& command, int* exitCode = nullptr, int timeoutSeconds = 180);
bool HaveProgram(const std::string& name);
bool HavePythonModule(const std::string& module);
// The file converted by LibreOffice headless (private profile) with the
// filter, e.g. "txt:Text"; its content, or empty when the conversion failed.
std::string LibreOfficeConvert(const std::string& path, const std::string& filter, const std::string& extension);
// Words of a text (runs of non-space characters).
std::vector<std::string> WordsOf(const std::string& text);
std::string ReadText(const std::string& path);

#endif
