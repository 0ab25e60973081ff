// What page recognition asks of the recognition pipeline: one zone at a
// time, over the page's processing bitmap. The pipeline installs itself on
// an engine; without one, recognition answers "not available".
#ifndef VKOCR_RECOGNITIONPIPELINE_H
#define VKOCR_RECOGNITIONPIPELINE_H

#include <cstdint>
#include <vector>

#include "vkocr.h"

namespace vkocr {

// One zone's work. Everything the zone's recognition depends on travels in
// the job, so concurrent jobs (of one page or of several pages) never share
// engine-wide values.
struct ZoneRecognitionJob {
  const BITMAPHANDLE* bitmap = nullptr;  // processing bitmap, read only
  OcrRect bounds = {0, 0, 0, 0};         // the zone on that bitmap
  OcrZoneRecord zone = {};               // the zone as the page holds it (page coordinates)
  int32_t zoneIndex = 0;
  int32_t language = 0;                  // the zone's language, else the engine's primary one
  int32_t tradeoff = 0;                  // "Recognition.RecognitionModuleTradeoff"
  int32_t enableCapsCaps = 0;            // "Recognition.Fonts.EnableCapsCaps"
  int32_t recognizeFontAttributes = 0;   // "Recognition.Fonts.RecognizeFontAttributes"
  const OcrRect* blackList = nullptr;    // excluded rectangles on the bitmap
  uint32_t blackListCount = 0;
  // Polled by long jobs; true when the run was stopped.
  const volatile int32_t* stop = nullptr;

  // Results, in page coordinates.
  std::vector<OcrCharacterRecord> characters;
  int32_t wordCount = 0;
  int32_t rejectedCount = 0;
};

class RecognitionPipeline {
 public:
  virtual ~RecognitionPipeline() = default;
  // 1, or a status. Called from several threads at once.
  virtual int32_t RecognizeZone(ZoneRecognitionJob& job) = 0;
};

// The pipeline of a started engine; null (the default) answers -16.
void OcrEngine_SetRecognitionPipeline(OcrEngine* engine, RecognitionPipeline* pipeline);
RecognitionPipeline* OcrEngine_GetRecognitionPipeline(const OcrEngine* engine);

}  // namespace vkocr

#endif
