/*
 * Feeds positioned words into a writer and runs outside programs on the files that result. A test
 * adds a page, lays words out with TestLines and passes each one to AddTestWord; both use the same
 * half-em width estimate, so the runs do not overlap at the default height. Everything that starts
 * a program goes through RunCommand, which returns the standard output and an exit code. Failures
 * come back as empty strings or nonzero codes and are never thrown by these helpers themselves, so
 * callers must check for them.
 */
#include "WriterConsumerSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

int AddTestPage(DocWriterContext* writer) {
  DOCWRTEMPTYPAGE page = {{sizeof(DOCWRTEMPTYPAGE), 0}, 8.5, 11.0, 72, 72};
  return V_DocWriterAddEmptyPage(writer, 0, &page, nullptr);
}

int AddTestWord(DocWriterContext* writer, const TestWord& word) {
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = word.height;
  // 700 and 400 are the usual LOGFONT weights for bold and normal.
  font.lfWeight = word.bold ? 700 : 400;
  font.lfItalic = word.italic ? 1 : 0;
  font.lfPitchAndFamily = 0x12;
  // The copy stops one short of the array and the record was zeroed before, so even a name that is
  // cut off keeps its terminator.
  std::strncpy(font.lfFaceName, word.face, sizeof font.lfFaceName - 1);
  LOGPEN pen;
  std::memset(&pen, 0, sizeof pen);
  pen.lopnColor = word.colour;
  LOGBRUSH brush;
  std::memset(&brush, 0, sizeof brush);
  // Half the height for each character: "Hello" at height 12 is 12 x 0.5 x 5 = 30 pixels wide.
  double width = word.height * 0.5 * static_cast<double>(word.text.size());
  return V_DocWriterAddText(writer, word.text.c_str(), &font, &pen, &brush, nullptr, word.x, word.y, width,
                            word.height * 0.25, width, 1.0, 0, 0);
}

std::vector<TestWord> TestLines(const std::vector<std::vector<std::wstring>>& lines, double top) {
  std::vector<TestWord> words;
  double y = top;
  for (const auto& line : lines) {
    double x = 72;
    for (const auto& text : line) {
      // The members not named take their defaults, so each word has height 12, which the fixed
      // advance below relies on.
      TestWord word{text, x, y};
      words.push_back(word);
      // 6 is half of the default height 12, and 12 more pixels form the gap. After "Hello" at 72
      // the next word starts at 72 + 30 + 12 = 114.
      x += 6.0 * static_cast<double>(text.size()) + 12;
    }
    // Done for an empty line as well, which therefore leaves a blank row of 20 pixels.
    y += 20;
  }
  return words;
}

std::string RunCommand(const std::string& command, int* exitCode, int timeoutSeconds) {
  // The command is placed between single quotes for the inner shell, so it must do its own quoting
  // with double quotes. The inner shell also puts a whole chain joined by && under the one time
  // limit. Error output is discarded.
  std::string wrapped = "timeout " + std::to_string(timeoutSeconds) + " sh -c '" + command + "' 2>/dev/null";
  FILE* pipe = popen(wrapped.c_str(), "r");
  std::string out;
  if (!pipe) {
    if (exitCode) *exitCode = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The output has been read to its end by now, so the child cannot be stuck on a full pipe while
  // pclose waits for it.
  int status = pclose(pipe);
  // Only a normal exit gives a code of its own; death by a signal or a failed pclose gives -1. A
  // command that runs out of time shows the code of timeout itself, which is 124.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool HaveProgram(const std::string& name) {
  int code = 0;
  // "command -v" is built into the shell, so the probe needs no other program and does not start
  // the one asked about.
  RunCommand("command -v " + name, &code, 10);
  return code == 0;
}

bool HavePythonModule(const std::string& module) {
  int code = 0;
  RunCommand("/usr/bin/python3 -c \"import " + module + "\"", &code, 30);
  return code == 0;
}

// Reads in binary, so line ends arrive unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LibreOfficeConvert(const std::string& path, const std::string& filter, const std::string& extension) {
  static int serial = 0;
  // The process id separates test programs running at once and the counter separates calls within
  // one. Without a profile of its own, soffice could hand the job to an instance already running
  // or be blocked by it.
  std::string tag = std::to_string(getpid()) + "_" + std::to_string(++serial);
  std::string profile = "/tmp/vk_lo_profile_" + tag;
  std::string outdir = "/tmp/vk_lo_out_" + tag;
  std::string command = "mkdir -p " + outdir + " && soffice -env:UserInstallation=file://" + profile +
                        " --headless --norestore --convert-to " + filter + " --outdir " + outdir + " " + path;
  int code = 0;
  RunCommand(command, &code, 240);
  // For a path without a slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name
  // is kept.
  std::string base = path.substr(path.find_last_of('/') + 1);
  // Only the last extension goes: "a.b.rtf" becomes "a.b". This matches how soffice names its
  // output, to which the extension is added below.
  base = base.substr(0, base.find_last_of('.'));
  // Must be read before the directories are removed. The exit code is not looked at; a failed
  // conversion shows up as a missing file and so as empty text.
  std::string converted = ReadText(outdir + "/" + base + "." + extension);
  RunCommand("rm -rf " + profile + " " + outdir, nullptr, 60);
  return converted;
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}
