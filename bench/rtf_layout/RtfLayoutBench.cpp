// Pagination of a 300-page RTF file that LibreOffice wrote, against
// LibreOffice converting the same file to PDF (20 copies in one call, so its
// start-up is spread thin). Goals: at most 0.2x LibreOffice's time per copy,
// and a peak memory of at most 400 MB. Exits non-zero on a miss.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "RtfLayout.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {
constexpr double kTimeGoal = 0.2;
constexpr long kMemoryGoalKb = 400 * 1024;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses and paginates the bytes; the page count, or a status below 0.
int Paginate(const std::string& bytes) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int64_t>(bytes.size()), static_cast<int64_t>(bytes.size()));
  const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
  RtfDocument* document = RtfDocument_New();
  int result = VK_ERR_NO_MEMORY;
  if (document) {
    result = RtfParser_ParseFile(file, document);
    if (result == VK_SUCCESS) result = document->pageCount;
    RtfDocument_Free(document);
  }
  V_RedirectedClose(file);
  if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return result;
}
}  // namespace

int main() {
  char pattern[] = "/tmp/bench_rtf_layout_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  const std::string make = std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_rtf_layout_fixtures.py " + dir;
  if (!vkbench::RunChild(make).ok) {
    std::printf("rtf_layout: fixtures not made (soffice missing?)\n");
    return 2;
  }
  const std::string rtf = dir + "/length_300.rtf";
  const std::string bytes = Slurp(rtf);
  int pages = 0;
  const double ours = vkbench::Best(3, [&] { pages = Paginate(bytes); });
  if (pages <= 0) return 2;
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const long peakKb = usage.ru_maxrss;
  std::string copies;
  for (int i = 0; i < 20; ++i) {
    const std::string copy = dir + "/copy" + std::to_string(i) + ".rtf";
    std::ofstream(copy, std::ios::binary) << bytes;
    copies += " " + copy;
  }
  const std::string convert = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to pdf" + copies + " >/dev/null 2>&1";
  bool converted = false;
  const double anchor = vkbench::Best(1, [&] { converted = vkbench::RunChild(convert).ok; }) / 20;
  std::system(("rm -rf " + dir).c_str());
  if (!converted) return 2;
  const double ratio = ours / anchor;
  std::printf("rtf_layout: %d pages paginated in %.1f ms, LibreOffice %.1f ms a copy: %.3fx (goal %.1fx); "
              "peak %ld MB (goal %ld MB)\n",
              pages, ours * 1e3, anchor * 1e3, ratio, kTimeGoal, peakKb / 1024, kMemoryGoalKb / 1024);
  return ratio <= kTimeGoal && peakKb <= kMemoryGoalKb ? 0 : 1;
}
