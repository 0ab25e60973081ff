// What page recognition asks of the recognition pipeline: one zone at a
// time, over the page's processing bitmap. The pipeline installs itself on
// an engine; without one, recognition answers "not available".
#ifndef VKOCR_RECOGNITIONPIPELINE_H
#define VKOCR_RECOGNITIONPIPELINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vkocr.h"

class VKReaderWriterLock;
struct LAYOUT_RESULT;

namespace vkocr {

class OcrPage;
struct OcrZoneEntry;
class ZoneLearningChain;
namespace Internal {
class CharacterCalculator;
class ProgressCallbackHelper;
}

// One zone's work. Everything the zone's recognition depends on travels in
// the job, so concurrent jobs (of one page or of several pages) never share
// engine-wide values.
struct ZoneRecognitionJob {
  // The bitmap the zone is read from: the processing bitmap, or the run's
  // black-and-white working bitmap for pipelines that want one (whose
  // zone clean-up then writes to it under bitmapLock).
  BITMAPHANDLE* bitmap = nullptr;
  OcrRect bounds = {0, 0, 0, 0};         // the zone on that bitmap
  OcrZoneRecord zone = {};               // the zone as the page holds it (page coordinates)
  int32_t zoneIndex = 0;
  int32_t language = 0;                  // the zone's language, else the engine's primary one
  int32_t tradeoff = 0;                  // "Recognition.RecognitionModuleTradeoff"
  int32_t enableCapsCaps = 0;            // "Recognition.Fonts.EnableCapsCaps"
  int32_t recognizeFontAttributes = 0;   // "Recognition.Fonts.RecognizeFontAttributes"
  const OcrRect* blackList = nullptr;    // excluded rectangles on the bitmap
  uint32_t blackListCount = 0;
  // An engine zone's area record (its blocks in bitmap pixels) and the
  // other zones' content inside it that the page listed for the run.
  LAYOUT_RESULT* zoneRecord = nullptr;
  const OcrRect* overlaps = nullptr;
  uint32_t overlapCount = 0;
  // The run around the zone: its page and zone entry (only this job writes
  // the entry), bitmap pixels per page pixel, the page bitmap's size.
  OcrPage* page = nullptr;
  OcrZoneEntry* entry = nullptr;
  double scale = 1.0;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t lastZone = 0;
  int32_t multiThreaded = 0;
  int32_t cropZoneImage = 0;  // "Recognition.Zoning.CropZoneImage"
  VKReaderWriterLock* bitmapLock = nullptr;
  // The run's progress, whose slot zoneIndex the zone's engine reports.
  Internal::ProgressCallbackHelper* progress = nullptr;
  // Polled by long jobs; true when the run was stopped.
  const volatile int32_t* stop = nullptr;
  // What the classifier learnt in the earlier zones of this job's chain
  // (null: the zone learns alone), and the zone's place in the chain; the
  // chain's zones learn one after another.
  ZoneLearningChain* learning = nullptr;
  size_t learningTurn = 0;

  // Results, in page coordinates.
  // Shared text measuring of the page run (may have no drawing engine).
  Internal::CharacterCalculator* measuring = nullptr;

  std::vector<OcrCharacterRecord> characters;
  int32_t wordCount = 0;
  int32_t rejectedCount = 0;
};

// The end of a zone's reading, left by RecognizeZoneInTurn: run once, on
// any thread, before the job's results are read (or dropped unrun when
// the run stops or fails).
class ZoneFinish {
 public:
  virtual ~ZoneFinish() = default;
  // 1, or a status.
  virtual int32_t Run() = 0;
};

class RecognitionPipeline {
 public:
  virtual ~RecognitionPipeline() = default;
  // 1, or a status. Called from several threads at once.
  virtual int32_t RecognizeZone(ZoneRecognitionJob& job) = 0;
  // As RecognizeZone, but the pipeline may return once the zone's turn in
  // its learning chain has ended, leaving the rest of the reading in *rest
  // (null when it left nothing). The default reads the zone whole.
  virtual int32_t RecognizeZoneInTurn(ZoneRecognitionJob& job, std::unique_ptr<ZoneFinish>* rest) {
    rest->reset();
    return RecognizeZone(job);
  }
  // Whether the run should make the black-and-white working bitmap
  // (resampled and binarised by the settings) for the jobs.
  virtual bool WantsWorkingBitmap() const { return false; }
  // Whether a threaded run may start a zone of a learning chain while the
  // chain's zone before it is still read: the pipeline then waits for the
  // zone's turn (ZoneLearningChain::TakeInTurn) before it learns.
  virtual bool PreparesChainZonesAhead() const { return false; }

  // The pipeline's refinements of a recognised page, called in the order of
  // the steps. Zone steps get the zone index, page steps -1. A pipeline that
  // has no such step leaves the characters as they are.
  enum PostStep {
    kDetectFixedPitch, kAssignFonts, kAnalyzeZoneFonts,  // per zone
    kNormalizeZoneFonts, kNumberGroupedCharacters, kComputeExactBounds, kDetectColors,
  };
  // The default runs the library's own steps (ZonePostProcessing.h).
  virtual int32_t PostProcess(PostStep step, OcrPage* page, OcrPageCharactersRecord* results, int32_t zone,
                              Internal::CharacterCalculator* measuring, int32_t flags);
  // Whether a zone's recognised words look like noise; checked is the form
  // for ICR and mixed recognition.
  // The default is the library's own word tests (ZonePostProcessing.h).
  virtual int32_t IsNoiseZone(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone, bool checked,
                              int32_t* noise);
};

// The pipeline of a started engine; null gives back the library's own.
void OcrEngine_SetRecognitionPipeline(OcrEngine* engine, RecognitionPipeline* pipeline);
RecognitionPipeline* OcrEngine_GetRecognitionPipeline(const OcrEngine* engine);

}  // namespace vkocr

#endif
