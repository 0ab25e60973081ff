// A recognition pipeline for the tests: every zone "reads" the words the
// test scripted for it, laid out in one line across the zone. An optional
// CPU-bound loop per zone stands in for real recognition work.
#ifndef VKOCR_TESTS_OCRSCRIPTEDPIPELINE_H
#define VKOCR_TESTS_OCRSCRIPTEDPIPELINE_H

#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecognitionPipeline.h"

// The page runs' learning chain count (VK_OCR_LEARNING_CHAINS) for one
// test; the caller's value comes back at the end.
class ScopedLearningChains {
 public:
  explicit ScopedLearningChains(const char* count) {
    const char* saved = getenv("VK_OCR_LEARNING_CHAINS");
    had_ = saved != nullptr;
    if (saved) saved_ = saved;
    setenv("VK_OCR_LEARNING_CHAINS", count, 1);
  }
  ~ScopedLearningChains() {
    if (had_)
      setenv("VK_OCR_LEARNING_CHAINS", saved_.c_str(), 1);
    else
      unsetenv("VK_OCR_LEARNING_CHAINS");
  }
  ScopedLearningChains(const ScopedLearningChains&) = delete;
  ScopedLearningChains& operator=(const ScopedLearningChains&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

class ScriptedPipeline : public vkocr::RecognitionPipeline {
 public:
  // Words per zone index.
  std::map<int32_t, std::vector<std::wstring>> script;
  int32_t failZone = -1;        // this zone answers failStatus
  int32_t failStatus = -1;
  uint64_t workPerZone = 0;     // iterations of busy work per zone
  std::atomic<int32_t> running{0}, peak{0}, calls{0};
  std::mutex mutex;
  std::vector<int32_t> order;   // zone indexes in the order they started
  std::vector<std::thread::id> threads;
  std::vector<OcrRect> blackList;  // as the last job saw it
  std::map<int32_t, const void*> chainOf;  // each zone's learning chain

  int32_t RecognizeZone(vkocr::ZoneRecognitionJob& job) override {
    int32_t now = ++running;
    int32_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    ++calls;
    {
      std::lock_guard<std::mutex> hold(mutex);
      order.push_back(job.zoneIndex);
      threads.push_back(std::this_thread::get_id());
      blackList.assign(job.blackList, job.blackList + job.blackListCount);
      chainOf[job.zoneIndex] = job.learning;
    }
    volatile double sink = 0;
    for (uint64_t i = 0; i < workPerZone; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    int32_t status = 1;
    if (job.zoneIndex == failZone) {
      status = failStatus;
    } else {
      Lay(job);
    }
    --running;
    return status;
  }

 private:
  void Lay(vkocr::ZoneRecognitionJob& job) {
    auto found = script.find(job.zoneIndex);
    if (found == script.end()) return;
    const OcrRect& zone = job.zone.Bounds;
    const int32_t height = std::max(10, std::min(60, zone.bottom - zone.top - 4));
    const int32_t width = height * 6 / 10;
    int32_t x = zone.left + 2;
    const auto& words = found->second;
    for (size_t w = 0; w < words.size(); ++w) {
      for (size_t c = 0; c < words[w].size(); ++c) {
        OcrCharacterRecord record = {};
        record.uStructSize = sizeof(record);
        record.Code = static_cast<int32_t>(words[w][c]);
        record.Confidence = 100;
        record.Bounds = {x, zone.top + 2, x + width, zone.top + 2 + height};
        record.Base = height * 8 / 10;
        record.ActualBase = zone.top + 2 + record.Base;
        record.FontSize = static_cast<float>(height * 72.0 / 300.0);
        record.FontStyles = 0x30;
        record.Language = job.language;
        record.BackgroundColor = 0xFFFFFF;
        if (c + 1 == words[w].size()) record.Positions = w + 1 == words.size() ? (4 | 1 | 2) : 4;
        if (c == 0 && w > 0) record.LeadingSpaces = 1;
        job.characters.push_back(record);
        x += width;
      }
      x += width;
      ++job.wordCount;
    }
  }
};

#endif
