// Helpers of the DOCX tests: commands, files and the outside readers.
#ifndef VK_DOCWRTDOCX_TESTS_SUPPORT_H
#define VK_DOCWRTDOCX_TESTS_SUPPORT_H

#include <string>
#include <vector>

namespace docxtest {

std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Runs a shell command, returns its output (stdout and stderr); *status gets the exit code.
std::string Shell(const std::string& command, int* status = nullptr);
bool HaveTool(const char* name);
// The checker script in mode "zip", "schema" or "docx".
std::string Check(const char* mode, const std::string& path, int* status = nullptr);
// One part of a package, through unzip.
std::string Part(const std::string& docx, const std::string& name);
// LibreOffice's PDF of a document: its text (pdftotext) and page count; false when it could not convert.
bool ConvertWithLibreOffice(const std::string& docx, std::string* text, int* pages);
// Positions of words in text, in order; -1 where a word is missing or out of order.
bool WordsInOrder(const std::string& text, const std::vector<std::string>& words);

}  // namespace docxtest

#endif
