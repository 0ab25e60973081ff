/*
 * Runs external tools through the shell and turns their results into values a test can compare.
 * RenderPage chains the helpers: RunCommand starts pdftoppm, which writes a PPM beside the PDF,
 * and ReadPpm loads that through ReadFileBytes. Failures come back as values, not exceptions: -1
 * from RunCommand, an empty string from ReadFileBytes and a 0 x 0 Raster from the two raster
 * functions.
 */
#include "PdfTestSupport.h"

#include "../../../Common/tests/ProcessScratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer;
  std::string text;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
  const int status = pclose(pipe);
  if (output) *output = text;
  // A command ended by a signal has no exit status, so it yields -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TempPath(const std::string& name) { return ProcessScratchDir("docwrt_pdf") + "/" + name; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

Raster RenderPage(const std::string& pdf, int page, int dpi, const std::string& password) {
  Raster raster;
  const std::string prefix = pdf + ".render";
  std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " -singlefile ";
  if (!password.empty()) command += "-upw '" + password + "' ";
  command += "'" + pdf + "' '" + prefix + "'";
  if (RunCommand(command) != 0) return raster;
  return ReadPpm(prefix + ".ppm");
}

Raster ReadPpm(const std::string& path) {
  Raster raster;
  const std::string bytes = ReadFileBytes(path);
  int maxValue = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &raster.width, &raster.height, &maxValue, &consumed) != 3)
    return Raster{};
  // The %n count stops after the last header digit, and one whitespace byte precedes the pixels.
  // "P6\n200 200\n255\n" gives consumed 14, so pixels start at 15 and take 200 * 200 * 3 = 120000
  // bytes.
  const size_t start = static_cast<size_t>(consumed) + 1;
  const size_t size = static_cast<size_t>(raster.width) * raster.height * 3;
  if (bytes.size() < start + size) return Raster{};
  raster.pixels.assign(bytes.begin() + start, bytes.begin() + start + size);
  return raster;
}
