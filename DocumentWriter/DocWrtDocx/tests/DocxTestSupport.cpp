/*
 * Runs outside programs through one shell helper and hands their output back as text for the tests
 * to search. The tool lookup, the checker script, the part extraction and the LibreOffice
 * conversion all go through it. Commands are put together as plain strings, so a path must not
 * hold a single quote.
 */
#include "DocxTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace docxtest {

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The process number keeps test programs that run side by side
  // out of each other's files.
  return std::string(dir && *dir ? dir : "/tmp") + "/vkdocx-" + std::to_string(getpid()) + "-" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int rc = pclose(pipe);
  // A command ended by a signal has no exit code and gives -1, the same as a pipe that could not
  // be opened.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

bool HaveTool(const char* name) {
  int status = 0;
  Shell(std::string("command -v ") + name + " >/dev/null", &status);
  return status == 0;
}

std::string Check(const char* mode, const std::string& path, int* status) {
  const char* script = std::getenv("VK_DOCX_CHECK");
  // Without the variable the script is looked for in the working directory.
  return Shell(std::string("/usr/bin/python3 ") + (script ? script : "docx_check.py") + " " + mode + " '" + path + "'", status);
}

std::string Part(const std::string& docx, const std::string& name) {
  return Shell("unzip -p '" + docx + "' '" + name + "'");
}

bool ConvertWithLibreOffice(const std::string& docx, std::string* text, int* pages) {
  std::string dir = TempPath("lo");
  Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "/out'");
  int status = 0;
  // A profile directory of its own keeps the conversion apart from any other LibreOffice on the
  // machine. After 240 seconds the command is stopped and returns a status other than 0.
  Shell("timeout 240 soffice -env:UserInstallation=file://" + dir + "/profile --headless --convert-to pdf --outdir '" +
          dir + "/out' '" + docx + "'",
      &status);
  std::string base = docx.substr(docx.rfind('/') + 1);
  // The PDF takes the name of the input: "x.docx" becomes "out/x.pdf".
  std::string pdf = dir + "/out/" + base.substr(0, base.rfind('.')) + ".pdf";
  bool ok = status == 0 && FileExists(pdf);
  if (ok) {
    *text = Shell("pdftotext -layout '" + pdf + "' -");
    std::string info = Shell("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'");
    *pages = std::atoi(info.c_str());
  }
  Shell("rm -rf '" + dir + "'");
  return ok;
}

// Each search starts behind the previous hit, so a word listed twice must occur twice. Hits inside
// longer words count too.
bool WordsInOrder(const std::string& text, const std::vector<std::string>& words) {
  size_t at = 0;
  for (const std::string& w : words) {
    size_t found = text.find(w, at);
    if (found == std::string::npos) return false;
    at = found + w.size();
  }
  return true;
}

}  // namespace docxtest
