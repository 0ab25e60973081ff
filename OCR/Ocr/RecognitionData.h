// One zone's recognition work item of a page run. The page creates one item
// per zone in a single tracked array and frees the array after the run.
#ifndef VKOCR_RECOGNITIONDATA_H
#define VKOCR_RECOGNITIONDATA_H

#include <cstdint>

#include "vkbitmap_handle.h"

class VKReaderWriterLock;
class VKWaitEvent;

namespace vkspellchecker {
class ISpellChecker;
}

namespace vkocr {
class OcrPage;
struct OcrZoneCharacters;

namespace Internal {
class ProgressCallbackHelper;
class CharacterSizeCalculator;

class RecognitionData {
 public:
  RecognitionData() = default;
  // The item owns none of the objects it points to.
  virtual ~RecognitionData() = default;

  OcrPage* page = nullptr;
  int32_t cropZoneImage = 0;
  ProgressCallbackHelper* progress = nullptr;  // null: the item makes its own
  uint32_t zoneIndex = 0;
  vkspellchecker::ISpellChecker** spellCheckers = nullptr;
  int32_t spellCheckerCount = 0;
  BITMAPHANDLE* bitmap = nullptr;
  BITMAPHANDLE* pageBitmap = nullptr;
  int32_t multiThreaded = 0;
  int32_t* stopFlag = nullptr;
  VKReaderWriterLock* stopLock = nullptr;
  VKWaitEvent* doneEvent = nullptr;
  int32_t* activeCount = nullptr;
  void* activeMutex = nullptr;
  VKReaderWriterLock* bitmapLock = nullptr;
  int32_t maxActive = 1;
  int32_t originX = 0;
  int32_t originY = 0;
  OcrZoneCharacters* zoneCharacters = nullptr;
  CharacterSizeCalculator* characterCalculator = nullptr;
  int32_t done = 0;
  int32_t wordCount = 0;
  int32_t rejectedCount = 0;
  int32_t status = 1;
};

}  // namespace Internal
}  // namespace vkocr

#endif
