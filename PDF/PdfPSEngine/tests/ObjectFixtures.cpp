/*
 * Runs the Python scripts named by environment variables and gives their results to the tests. One
 * script fills the fixture directory, from which file objects are opened by name, and the other
 * prints findings that are split into words. A missing variable or a failed start shows up as an
 * empty string or list, so callers have to check for that.
 */
#include "ObjectFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "PdfFixtures.h"
#include "vkpdf.h"

namespace object_fixtures {

const std::string& ObjectFixtureDir() {
  static std::string dir;
  static std::once_flag once;
  // Made once per process. A failed run is not repeated, and the directory then stays empty for
  // every later caller.
  std::call_once(once, [] {
    const char* script = getenv("VK_PDF_OBJECT_FIXTURE_SCRIPT");
    const char* out = getenv("VK_PDF_OBJECT_FIXTURE_DIR");
    if (!script || !out) return;
    const std::string cmd = std::string("/usr/bin/python3 '") + script + "' '" + out + "' >'" + out + ".log' 2>&1";
    if (pdf_fixtures::RunCommand(cmd) == 0) dir = out;
  });
  return dir;
}

std::string ObjectPath(const std::string& name) { return ObjectFixtureDir() + "/" + name; }

PdfEngineFileObject* ObjectFile(const std::string& name) { return V_PdfFileCreateFromPath(ObjectPath(name).c_str()); }

std::vector<std::vector<std::string>> Judge(const std::string& arguments, bool keepRest) {
  std::vector<std::vector<std::string>> lines;
  const char* judge = getenv("VK_PDF_OBJECT_JUDGE");
  if (!judge) return lines;
  FILE* pipe = popen((std::string("/usr/bin/python3 '") + judge + "' " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return lines;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words;
    // With keepRest, "7 a b" gives "7" and "a b", otherwise three words. A blank line is kept as
    // one empty word here but dropped in the other mode.
    if (keepRest) {
      const size_t space = line.find(' ');
      words.push_back(line.substr(0, space));
      if (space != std::string::npos) words.push_back(line.substr(space + 1));
    } else {
      std::istringstream ws(line);
      for (std::string w; ws >> w;) words.push_back(w);
    }
    if (!words.empty()) lines.push_back(words);
  }
  return lines;
}

}  // namespace object_fixtures
