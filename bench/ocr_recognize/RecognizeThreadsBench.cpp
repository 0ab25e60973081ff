// V_OcrPage_Recognize on a page of 8 equal text zones, threaded
// ("Recognition.Threading.MaximumThreads" 0: every core) against the anchor,
// the same call with MaximumThreads 1. The pipeline is a CPU-bound stand-in
// (the same arithmetic per zone), so the ratio measures the page's own work
// distribution. Goal: at most 0.35 of the anchor's time.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "BenchTiming.h"
#include "ocr_common/OcrBenchTools.h"
#include "OcrScriptedPipeline.h"
#include "vkbitmap.h"
#include "vkkrn_threads.h"
#include "OcrTestLangData.h"
#include "vkocr.h"

namespace {

// Recognizes one page of eight zones with the thread setting at 1 and then at 0, and exits with 0
// when the second time is at most 0.35 of the first. Both measurements go through this helper with
// the same page, engine and pipeline, so the setting changed between the calls is what differs.
double TimeRecognition(VKOCRPAGE page) {
  return vkbench::Best(5, [&] {
    if (V_OcrPage_Recognize(page, nullptr, nullptr) != 1) printf("recognition failed\n");
  });
}

}  // namespace

int main() {
  VKOCRENGINE engine = nullptr;
  VKOCRSETTINGMANAGER settings = nullptr;
  VKOCRPAGE page = nullptr;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  bitmap.XResolution = bitmap.YResolution = 300;
  // The || chain stops at the first failure, so the engine exists before it is started and is
  // started before a page is made from it. 2480 x 3508 pixels at 300 dpi is A4.
  if (V_OcrEngineManager_CreateEngine(0, &engine) != 1 || V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory().c_str()) != 1 ||
      V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 2480, 3508, 1, VK_ORDER_BGR, nullptr, 1, nullptr,
                     0) != 1 ||
      V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr) != 1) {
    printf("recognize threads: cannot set up an engine and a page\n");
    return 1;
  }
  V_OcrEngine_GetSettingManager(engine, &settings);
  ScriptedPipeline pipeline;
  pipeline.workPerZone = 6000000;
  // Each zone index gets its own one-letter text, from a for zone 0 to h for zone 7.
  for (int32_t zone = 0; zone < 8; ++zone) pipeline.script[zone] = {std::wstring(1, static_cast<wchar_t>(L'a' + zone))};
  vkocr::OcrEngine_SetRecognitionPipeline(engine, &pipeline);
  for (int i = 0; i < 8; ++i) {
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    // Left, top, right, bottom: zone 7 runs from row 2900 to 3250, inside the 3508 rows, and 50
    // rows stay free between neighbours.
    zone.Bounds = {100, 100 + 400 * i, 2300, 450 + 400 * i};
    V_OcrPage_AddZoneA(page, &zone);
  }

  V_OcrSettingManager_SetIntegerValueA(settings, "Recognition.Threading.MaximumThreads", 1);
  const double anchor = TimeRecognition(page);
  V_OcrSettingManager_SetIntegerValueA(settings, "Recognition.Threading.MaximumThreads", 0);
  // Cleared after the anchor run, so the printed peak belongs to the threaded run alone.
  pipeline.peak = 0;
  const double threaded = TimeRecognition(page);
  const int cores = VKThreadToolsManaged::GetCoreCount();
  const double ratio = threaded / anchor;
  const double load = vkbench::LoadAverage();
  printf("recognize threads: 8 zones, %d cores, load average %.1f\n", cores, load);
  printf("  anchor: V_OcrPage_Recognize with Recognition.Threading.MaximumThreads 1: %.1f ms\n", anchor * 1000);
  printf("  ours:   V_OcrPage_Recognize with Recognition.Threading.MaximumThreads 0: %.1f ms\n", threaded * 1000);
  printf("  zones read at once in the threaded run: at most %d\n", pipeline.peak.load());
  printf("  ratio %.2f (goal <= 0.35)\n", ratio);

  V_OcrPage_Destroy(page);
  V_OcrEngine_Destroy(engine);
  // Eight equal zones on 3 cores need three rounds, 3/8 = 0.375 of the anchor at best, which is
  // over the goal. On 4 cores two rounds give 0.25.
  if (cores < 4) {
    printf("  fewer than 4 cores: the goal cannot be reached here and is not judged\n");
    return 0;
  }
  return ratio <= 0.35 ? 0 : 1;
}
