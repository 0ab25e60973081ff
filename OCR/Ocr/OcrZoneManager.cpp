/*
 * Holds one set of mark recognition options and copies it in and out as a whole record, after
 * checking the pointer, the record size and that the engine is started.
 */
#include "OcrZoneManager.h"

#include "OcrEngine.h"

namespace vkocr {

// Needs no started engine, because the constructor calls it to give options_ its first values,
// including the record size.
int32_t OcrZoneManager::Reset() {
  options_.uStructSize = sizeof(OcrOmrOptions);
  options_.FrameDetectionMethod = 0;
  options_.Sensitivity = 0;
  options_.StateRecognitionCharacters[0] = L'0';
  options_.StateRecognitionCharacters[1] = L'1';
  return 1;
}

int32_t OcrZoneManager::GetOMROptions(OcrOmrOptions* options) const {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(OcrOmrOptions)) return VK_ERR_RECORD_SIZE;
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  *options = options_;
  return 1;
}

int32_t OcrZoneManager::SetOMROptions(const OcrOmrOptions* options) {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(OcrOmrOptions)) return VK_ERR_RECORD_SIZE;
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  options_ = *options;
  return 1;
}

}  // namespace vkocr
