// V_OcrAutoRecognizeManager_RunJob on a drawn 16-page TIFF with pages on the
// thread pool (UseThreads 1) against the anchor, the same job with UseThreads
// 0. Each page gets one zone and the pipeline does the same CPU-bound work
// per zone, so the ratio measures the job's own page distribution. Goal: at
// most 0.35 of the anchor's time.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "ocr_common/OcrBenchTools.h"
#include "OcrTestLangData.h"
#include "OcrScriptedPipeline.h"
#include "vkkrn_threads.h"
#include "vkocr.h"
#include "vkocr_jobs.h"

namespace {

// Every page gets one text zone before zoning, so no page is zoned automatically.
int32_t AddZone(OcrAutoRecognizeJobOperationCallbackData* data, void*) {
  if (data->Operation == 4 && !data->IsPostOperation && data->Page) {
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    zone.Bounds = {100, 100, 1500, 600};
    V_OcrPage_AddZoneA(data->Page, &zone);
  }
  return 1;
}

}  // namespace

int main() {
  char folder[] = "/tmp/benchjobsXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string tiff = std::string(folder) + "/pages.tif", output = std::string(folder) + "/out.txt";
  const std::string command =
      "/usr/bin/python3 " + std::string(VK_OCR_TESTS_DIR) + "/make_skewed_tiff.py " + tiff + " 16 0";
  VKOCRENGINE engine = nullptr;
  VKOCRAUTORECOGNIZEMANAGER manager = nullptr;
  if (system(command.c_str()) != 0 || V_OcrEngineManager_CreateEngine(0, &engine) != 1 ||
      V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory().c_str()) != 1 ||
      V_OcrEngine_GetAutoRecognizeManager(engine, &manager) != 1) {
    printf("jobs threads: cannot draw the pages or start an engine\n");
    return 1;
  }
  ScriptedPipeline pipeline;
  pipeline.workPerZone = 6000000;
  pipeline.script[0] = {L"a"};
  vkocr::OcrEngine_SetRecognitionPipeline(engine, &pipeline);
  V_OcrAutoRecognizeManager_SetJobOperationCallback(manager, AddZone, nullptr);
  OcrAutoRecognizeManagerOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  V_OcrAutoRecognizeManager_GetOptions(manager, &options);
  options.PreprocessPageCommands = 0;
  auto run = [&](int32_t threads) {
    options.UseThreads = threads;
    V_OcrAutoRecognizeManager_SetOptions(manager, &options);
    return vkbench::Best(3, [&] {
      if (V_OcrAutoRecognizeManager_RunA(manager, tiff.c_str(), output.c_str(), 5, nullptr) != 1)
        printf("job failed\n");
    });
  };
  const double anchor = run(0);
  pipeline.peak = 0;
  const double threaded = run(1);
  const int cores = VKThreadToolsManaged::GetCoreCount();
  const double ratio = threaded / anchor;
  const double load = vkbench::LoadAverage();
  printf("jobs threads: 16 pages, %d cores, load average %.1f\n", cores, load);
  printf("  anchor: V_OcrAutoRecognizeManager_RunA with UseThreads 0: %.1f ms\n", anchor * 1000);
  printf("  ours:   V_OcrAutoRecognizeManager_RunA with UseThreads 1: %.1f ms\n", threaded * 1000);
  printf("  pages recognised at once in the threaded run: at most %d\n", pipeline.peak.load());
  printf("  ratio %.2f (goal <= 0.35)\n", ratio);
  vkocr::OcrEngine_SetRecognitionPipeline(engine, nullptr);
  V_OcrEngine_Destroy(engine);
  unlink(tiff.c_str());
  unlink(output.c_str());
  rmdir(folder);
  if (cores < 4) {
    printf("  fewer than 4 cores: the goal cannot be reached here and is not judged\n");
    return 0;
  }
  return ratio <= 0.35 ? 0 : 1;
}
