// V_OcrPage_Recognize with the library's own pipeline and the real engine on
// a drawn 300-dpi A4 page of prose in 8 text zones, threaded
// ("Recognition.Threading.MaximumThreads" 0: every core) against the anchor,
// the same call with MaximumThreads 1. Goal on 8 cores: at most 0.35 of the
// anchor's time (best of 5 each), with the same text in every zone.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ocr_common/OcrBenchTools.h"
#include "OcrReadBack.h"
#include "OcrTestLangData.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_threads.h"
#include "vkocr.h"

// Draws a page with a script, reads the line boxes the script reports, groups them into eight
// zones and times recognition with one thread and with the thread setting at 0. The zones are
// added once and both runs use the same page, so their texts can be compared directly. Differing
// text fails the run whatever the timing; the ratio decides the exit code only on 8 or more cores.
int main() {
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char pattern[] = "/tmp/bench-zones-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern, base = folder + "/page";
  int code = 0;
  vkbench::RunCommand("/usr/bin/python3 " VK_OCRTRUTH_SCRIPT " page --seed 11 --out " + base +
                          " --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":11,\"dpi\":300,"
                          "\"page_in\":[8.27,11.69],\"margin_in\":0.8}' >/dev/null 2>&1",
                      &code);
  // Prints four numbers per text line, separated by spaces, for the stream below to read. The line
  // break inside the Python text is needed, since a for statement cannot follow an import after a
  // semicolon. When the drawing failed, the result is empty and no boxes are read.
  const std::string boxes =
      code == 0 ? vkbench::RunCommand(
                      "/usr/bin/python3 -c 'import json,sys\nfor l in json.load(open(sys.argv[1]))[\"lines\"]: "
                      "print(*l[\"box\"])' " +
                          base + ".json",
                      &code)
                : "";
  std::vector<OcrRect> lines;
  std::istringstream in(boxes);
  // The loop ends when an extraction fails, so a rectangle is kept only once all four of its
  // numbers were read.
  for (OcrRect r; in >> r.left >> r.top >> r.right >> r.bottom;) lines.push_back(r);

  VKOCRENGINE engine = nullptr;
  VKOCRSETTINGMANAGER settings = nullptr;
  VKOCRPAGE page = nullptr;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  // At least 16 lines give each of the 8 zones two or more. code holds the result of the last
  // command that ran, so this one test covers both the drawing and the box listing.
  if (code != 0 || lines.size() < 16 || V_OcrEngineManager_CreateEngine(0, &engine) != 1 ||
      V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory().c_str()) != 1 ||
      V_LoadBitmapA((base + ".png").c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr) != 1) {
    printf("recognize zones: cannot draw the page or start an engine\n");
    vkbench::RunCommand("rm -rf " + folder, &code);
    return 1;
  }
  // The page is now in the bitmap, so its files can go before the timing starts.
  vkbench::RunCommand("rm -rf " + folder, &code);
  bitmap.XResolution = bitmap.YResolution = 300;
  const int32_t width = bitmap.Width, height = bitmap.Height;
  if (V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr) != 1) {
    printf("recognize zones: cannot make the page\n");
    return 1;
  }
  V_OcrEngine_GetSettingManager(engine, &settings);
  // 8 zones of consecutive lines, as even as the line count allows.
  const size_t zones = 8;
  for (size_t z = 0; z < zones; ++z) {
    // The end of one zone is the start of the next, so no line is lost or taken twice. With 45
    // lines the zones start at 0, 5, 11, 16, 22, 28, 33 and 39, which gives 5 or 6 lines each.
    const size_t first = z * lines.size() / zones, last = (z + 1) * lines.size() / zones;
    // Starts from a real line's box; starting from zeros would pull the left and top edges to the
    // page corner.
    OcrRect b = lines[first];
    for (size_t l = first; l < last; ++l)
      b = {std::min(b.left, lines[l].left), std::min(b.top, lines[l].top), std::max(b.right, lines[l].right),
           std::max(b.bottom, lines[l].bottom)};
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    // Widens the box by 8 pixels on each side, but not past the page edges.
    zone.Bounds = {std::max(0, b.left - 8), std::max(0, b.top - 8), std::min(width, b.right + 8),
                   std::min(height, b.bottom + 8)};
    V_OcrPage_AddZoneA(page, &zone);
  }

  // Sets the thread count once and then times the rounds. Collecting the texts is part of the
  // timed work in both runs, and each round overwrites the last, so the texts compared are those
  // of the final rounds.
  auto time = [&](int32_t threads, std::vector<std::string>* texts) {
    V_OcrSettingManager_SetIntegerValueA(settings, "Recognition.Threading.MaximumThreads", threads);
    return vkbench::Best(5, [&] {
      if (V_OcrPage_Recognize(page, nullptr, nullptr) != 1) printf("recognition failed\n");
      *texts = ZoneTexts(page);
    });
  };
  std::vector<std::string> one, all;
  const double anchor = time(1, &one);
  const double threaded = time(0, &all);
  const int cores = VKThreadToolsManaged::GetCoreCount();
  const double ratio = threaded / anchor;
  const double load = vkbench::LoadAverage();
  size_t characters = 0;
  for (const std::string& t : one) characters += t.size();
  // The count is checked too, because two equally empty or short lists would also compare equal.
  const bool same = one == all && one.size() == zones;
  printf("recognize zones: A4 at 300 dpi (%dx%d), %zu lines in %zu text zones, %zu characters read, %d cores, "
         "load average %.1f\n",
         width, height, lines.size(), zones, characters, cores, load);
  printf("  anchor: V_OcrPage_Recognize with Recognition.Threading.MaximumThreads 1: %.0f ms\n", anchor * 1000);
  printf("  ours:   V_OcrPage_Recognize with Recognition.Threading.MaximumThreads 0: %.0f ms\n", threaded * 1000);
  printf("  same text in every zone: %s\n", same ? "yes" : "NO");
  printf("  ratio %.2f (goal <= 0.35 on 8 cores)\n", ratio);

  V_OcrPage_Destroy(page);
  V_OcrEngine_Destroy(engine);
  // Tested before the core count, so a difference in text fails on small machines as well.
  if (!same) return 1;
  if (cores < 8) {
    printf("  fewer than 8 cores: the goal is not judged here\n");
    return 0;
  }
  return ratio <= 0.35 ? 0 : 1;
}
