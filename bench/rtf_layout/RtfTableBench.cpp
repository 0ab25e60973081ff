// Pagination of a 60-page RTF table (2,000 rows of 6 cells under a repeated
// header row), once plain and once with its first column merged over every
// row, against LibreOffice converting the same file to PDF (20 copies in one
// call, so its start-up is spread thin). Goal: at most 0.2x LibreOffice's
// time per copy for both. Exits non-zero on a miss.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "RtfLayout.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {
// Generates the table as RTF text in memory, first plain and then merged, and times Paginate on
// each. Paginate hands the bytes to the parser through a redirected file name, so reading from
// disk is not part of the time. The same bytes are then written out as 20 files for a single
// LibreOffice call, whose time is divided by 20. One miss in either variant decides the exit
// status, but both are reported.
constexpr double kTimeGoal = 0.2;

std::string Table(bool merged) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\paperw12240\\paperh15840"
                    "\\margl1440\\margr1440\\margt1440\\margb1440 ";
  const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
  // The bound is inclusive: row 0 is the header, and rows 1 to 2000 are the body.
  for (int r = 0; r <= 2000; ++r) {
    rtf += "\\trowd\\trgaph108\\trleft-108";
    if (r == 0) rtf += "\\trhdr";
    for (int c = 0; c < 6; ++c) {
      // Row 1 opens the merged cell and rows 2 to 2000 continue it. The header row stays outside
      // the merge.
      if (merged && c == 0 && r > 0) rtf += r == 1 ? "\\clvmgf" : "\\clvmrg";
      // Each \cellx gives a right edge, measured like the row's left edge of -108: 1452 for the
      // first cell and 9252 for the sixth. Every cell is thus 1560 wide, and six make 9360, the
      // paper width of 12,240 less two margins of 1440.
      rtf += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" +
             std::to_string(1560 * (c + 1) - 108);
    }
    rtf += " ";
    for (int c = 0; c < 6; ++c) {
      rtf += "\\pard\\intbl ";
      if (r == 0) rtf += "Head" + std::to_string(c);
      else if (!(merged && c == 0 && r > 1)) rtf += std::string(words[(r + c) % 8]) + " " + words[(r * 3 + c) % 8];
      rtf += "\\cell ";
    }
    rtf += "\\row ";
  }
  return rtf + "\\pard\\par}";
}

// Returns the page count, or the parser's status if parsing failed. The count is read before the
// document is freed, and the file is closed before the redirect behind its name is stopped.
int Paginate(const std::string& bytes) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int64_t>(bytes.size()), static_cast<int64_t>(bytes.size()));
  const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
  RtfDocument* document = RtfDocument_New();
  // Stays as the result if no document could be created.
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
  char pattern[] = "/tmp/bench_rtf_table_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  bool met = true;
  for (const bool merged : {false, true}) {
    const std::string bytes = Table(merged);
    int pages = 0;
    const double ours = vkbench::Best(3, [&] { pages = Paginate(bytes); });
    // Catches both a failure and a document without pages.
    if (pages <= 0) return 2;
    std::string copies;
    for (int i = 0; i < 20; ++i) {
      const std::string copy = dir + "/copy" + std::to_string(i) + ".rtf";
      std::ofstream(copy, std::ios::binary) << bytes;
      copies += " " + copy;
    }
    // A profile inside the temporary directory keeps the run apart from the user's own LibreOffice
    // settings, and it is removed with the directory.
    const std::string convert = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                                "/profile --headless --convert-to pdf" + copies + " >/dev/null 2>&1";
    bool converted = false;
    const double anchor = vkbench::Best(1, [&] { converted = vkbench::RunChild(convert).ok; }) / 20;
    if (!converted) {
      std::system(("rm -rf " + dir).c_str());
      std::printf("rtf_table: LibreOffice did not convert (soffice missing?)\n");
      return 2;
    }
    const double ratio = ours / anchor;
    std::printf("rtf_table%s: %d pages paginated in %.1f ms, LibreOffice %.1f ms a copy: %.3fx (goal %.1fx)\n",
                merged ? " (merged column)" : "", pages, ours * 1e3, anchor * 1e3, ratio, kTimeGoal);
    met = met && ratio <= kTimeGoal;
  }
  std::system(("rm -rf " + dir).c_str());
  return met ? 0 : 1;
}
