/*
 * Turns an in-memory TestDocument into calls of the document writer API, and gives the tests a way
 * to run shell commands and look at files. RunCommand is the base of HaveTool and FreshDirectory.
 * Write opens a writer, feeds it pages in order and closes it again, even after a call in between
 * has failed.
 */
#include "HtmlTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "../../../Common/tests/ProcessScratch.h"
#include "DocWrtTestSupport.h"
#include "vkfil.h"
#include "vkkrn.h"

// Reads the pipe to its end before pclose, so a command with much output cannot block on a full
// pipe. The exit code is -1 both when the shell cannot be started and when it ends by a signal.
std::string RunCommand(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *exitCode = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool HaveTool(const std::string& name) {
  int code = 0;
  RunCommand("command -v " + name + " >/dev/null", &code);
  return code == 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string FreshDirectory(const std::string& name) {
  std::string dir = ProcessScratchDir("vkhtm") + "/" + name;
  int code = 0;
  RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'", &code);
  return dir;
}

std::string SystemPython() { return "/usr/bin/python3"; }

std::string DejaVuSansPath() {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  return FileExists(path) ? path : "";
}

DOCWRTHTMOPTIONS DefaultHtmlOptions() {
  DOCWRTHTMOPTIONS o;
  std::memset(&o, 0, sizeof o);
  o.Options.uStructSize = sizeof o;
  V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_HTML, &o.Options);
  // Written again after the call, so the returned options carry the size of the whole HTML
  // structure whatever the call left there.
  o.Options.uStructSize = sizeof o;
  o.nImageFormat = 75;
  o.bEmbedCSS = 1;
  return o;
}

int TestDocument::Write(const std::string& path) {
  DocWriterContext* writer = nullptr;
  int st = V_DocWriterInitA(&writer, path.c_str(), format, useOptions ? &options.Options : nullptr, nullptr,
                            nullptr);
  if (st != VK_SUCCESS) return st;
  for (size_t p = 0; p < pages.size(); ++p) {
    DOCWRTEMPTYPAGE empty = {{32, 0}, 8.5, 11.0, resolution, resolution};
    st = V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr);
    if (st != VK_SUCCESS) break;
    for (const TextRun& run : pages[p]) {
      LOGFONT font;
      std::memset(&font, 0, sizeof font);
      font.lfHeight = -run.heightPx;
      font.lfWeight = run.weight;
      font.lfItalic = run.italic;
      // One byte less than the array: the memset above leaves the last byte zero, so a long name
      // is cut but still terminated.
      std::strncpy(font.lfFaceName, run.face, sizeof font.lfFaceName - 1);
      LOGPEN pen = {0, {1, 0}, 0x000000};
      LOGBRUSH brush = {0, 0, 0};
      st = V_DocWriterAddText(writer, run.text.c_str(), &font, &pen, &brush, nullptr, run.x, run.y, 0, 0, 0, 1.0, 0,
                              0);
      if (st != VK_SUCCESS) break;
    }
    if (st == VK_SUCCESS && static_cast<int>(p) == bitmapPage) {
      BITMAPHANDLE bitmap;
      MakeBitmap(&bitmap, 40, 30, 24);
      // The right edge is exclusive and the bottom row inclusive: 90 - 50 = 40 wide, 429 - 400 + 1
      // = 30 high.
      VK_RECT r = {50, 400, 90, 429};
      st = V_DocWriterAddBitmap(writer, &r, &bitmap, 0);
      V_FreeBitmap(&bitmap);
    }
    if (st != VK_SUCCESS) break;
  }
  // Runs after a failed page too, so the writer is closed; the earlier error wins over the result
  // of this call.
  int finish = V_DocWriterFinishA(writer);
  return st != VK_SUCCESS ? st : finish;
}
