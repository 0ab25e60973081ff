// The engine-wide options of optical mark recognition.
#ifndef VKOCR_OCRZONEMANAGER_H
#define VKOCR_OCRZONEMANAGER_H

#include "vkocr.h"

namespace vkocr {

// Keeps a plain pointer to the engine without owning it, so the engine must outlive the calls made
// here. Shutdown has nothing to free.
class OcrZoneManager {
 public:
  explicit OcrZoneManager(OcrEngine* engine) : engine_(engine) { Reset(); }
  virtual ~OcrZoneManager() = default;

  int32_t Reset();
  int32_t Shutdown() { return 1; }
  int32_t GetOMROptions(OcrOmrOptions* options) const;
  int32_t SetOMROptions(const OcrOmrOptions* options);

 private:
  OcrEngine* engine_;
  OcrOmrOptions options_;
};

}  // namespace vkocr

#endif
