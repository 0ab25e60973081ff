// The library's own recognition pipeline: every zone is one work item that
// drives a private engine instance over the page run's black-and-white
// working bitmap and turns the engine's characters into the zone's list in
// page coordinates.
#ifndef VKOCR_ZONEPIPELINE_H
#define VKOCR_ZONEPIPELINE_H

#include <cstdint>
#include <vector>

#include "RecognitionPipeline.h"

struct PreProcCharacter;
struct LAYOUT_RESULT;
struct PREPROC_ADAPTED_STATE;
class VKReaderWriterLock;

namespace vkocr {

class OcrEngine;

// Settings of one zone's run, read from the engine's setting manager.
struct ZoneRunSettings {
  int32_t fontStyles = 0;
  int32_t doubleZoning = 0;
  int32_t detectZoneRotation = 0;
  int32_t discardNoiseLike = 0;
  int32_t autoSecondPass = 0;
  int32_t discardLowConfidenceZones = 0;
  int32_t postprocessMicr = 0;
  int32_t detectVerticalZones = 0;
  int32_t imageType = 0;
  int32_t discardLowConfidenceWords = 0;
  int32_t lowWordConfidence = 0;
  int32_t moduleType = 0;
  // The run's engine-wide values, which travel in the job.
  int32_t tradeoff = 0;
  int32_t enableCapsCaps = 0;
  int32_t recognizeFontAttributes = 0;
};

// The engine side of one zone: what the work item asks of its instance. The
// default drives a PreProcInstance; tests put a double in its place.
class ZoneEngine {
 public:
  virtual ~ZoneEngine() = default;
  // Sets up an instance (language 0 = the engine's own data) over bitmap.
  virtual int32_t Begin(OcrEngine* engine, int32_t digits, int32_t mode, int32_t language, BITMAPHANDLE* bitmap,
                        VKReaderWriterLock* bitmapLock) = 0;
  // Reports the engine's progress in slot step of the run's progress.
  virtual void AttachProgress(Internal::ProgressCallbackHelper* progress, int32_t step) {
    (void)progress, (void)step;
  }
  virtual void Configure(const ZoneRunSettings& settings, int32_t tableZone) = 0;
  // The fast set-up of a language trial.
  virtual void ConfigureTrial(int32_t tableZone, int32_t detectVerticalZones) = 0;
  // The set-up of the second reading of raised and lowered characters.
  virtual void ConfigureSecondPass(int32_t autoSecondPass) = 0;
  // The zone's area record from the engine's own zoning, for the analyses
  // and the recognition that follow (its blocks and blobs in working-bitmap
  // pixels); null gives it up, and the zone is laid out from its pixels.
  virtual void UseZoneRecord(LAYOUT_RESULT* record) { (void)record; }
  // Other zones' content inside this one (working-bitmap pixels), left out
  // of every layout of the zone's pixels.
  virtual void LeaveOut(const OcrRect* rects, uint32_t count) { (void)rects, (void)count; }
  // Whether the zone record's layout has blobs in r (working-bitmap pixels).
  virtual bool HasBlocksInRect(const OcrRect& r) {
    (void)r;
    return false;
  }
  // Layout of the working rectangle; code is the analysis code (4 asks for
  // a thicker image, 10 to 16 for a clean-up).
  virtual int32_t AnalyzeZone(const OcrRect& working, int32_t tableZone, int32_t noiseRequest, int32_t* code) = 0;
  // Layout of the whole working rectangle after a clean-up.
  virtual int32_t AnalyzeBlocks(const OcrRect& working, int32_t tableZone) = 0;
  virtual int32_t Recognize(int32_t threaded) = 0;
  // What earlier zones of the page learnt, for the next Recognize: true
  // when the engine took the state over (else the caller keeps it).
  virtual bool GiveLearning(PREPROC_ADAPTED_STATE* state) {
    (void)state;
    return false;
  }
  // What the engine has learnt, taken out of it (null for nothing).
  virtual PREPROC_ADAPTED_STATE* TakeLearning() { return nullptr; }
  // The recognised characters in working-bitmap pixels (free with free()).
  virtual int32_t Results(PreProcCharacter** characters, int32_t* count, int32_t discardLowWords,
                          int32_t lowWordConfidence) = 0;
  // The line rectangles the layout left, in working-bitmap pixels (an
  // empty list when there are none).
  virtual int32_t LineRects(std::vector<OcrRect>* rects) = 0;
  virtual int32_t SecondPassScore() = 0;
  virtual int32_t RejectCount() = 0;
  // The instance's own status as an API status (1 when it reports none).
  virtual int32_t MappedStatus() = 0;
  virtual void End() = 0;
};

// Makes the engine side of one zone run.
typedef ZoneEngine* (*ZoneEngineFactory)();

class ZonePipeline : public RecognitionPipeline {
 public:
  explicit ZonePipeline(ZoneEngineFactory factory = nullptr) : factory_(factory) {}
  int32_t RecognizeZone(ZoneRecognitionJob& job) override;
  int32_t RecognizeZoneInTurn(ZoneRecognitionJob& job, std::unique_ptr<ZoneFinish>* rest) override;
  bool WantsWorkingBitmap() const override { return true; }
  bool PreparesChainZonesAhead() const override { return true; }
  // The character post-processing of text zones (on by default); off only
  // to measure what it does.
  void SetCharacterPostProcessing(bool on) { postProcessCharacters_ = on; }

 private:
  int32_t ReadZone(ZoneRecognitionJob& job, std::unique_ptr<ZoneFinish>* rest);
  ZoneEngineFactory factory_;
  bool postProcessCharacters_ = true;
};

// The pipeline engines use when the application installs none.
RecognitionPipeline* OcrEngine_BuiltInPipeline();

// Whether a zone's engine reads digits only: its filters hold Digit or
// Plus, but not every filter (a zone that allows everything reads text).
int32_t RecognitionData_DigitsFlag(int32_t characterFilters);

// Blocks of a zone's characters (runs of lines, a new one where a line
// starts above the line before it) whose boxes overlap are one text that
// the layout cut in parts beside each other:
// their lines are read row by row, left to right, each row as one line.
// Other blocks keep their order. 1, or VK_ERR_NO_MEMORY (nothing changed).
int32_t RecognitionData_ReadOverlappingBlocksByRows(OcrZoneCharactersRecord* list);

// Clean-up of a zone's area of the working bitmap for an analysis code:
// 1, 0 when the code asks for none, or the failing kernel status.
// keep: parts of other zones inside the area that stay as they are.
int32_t RecognitionData_CleanZoneArea(BITMAPHANDLE* bitmap, const OcrRect& area, int32_t code,
                                      const std::vector<OcrRect>* keep = nullptr);
// Turns a point of a turned copy (W x H after the turn) back into the copy
// before the turn; degrees 90, 180 or 270.
void RecognitionData_TurnBack(int32_t degrees, int32_t width, int32_t height, int32_t x, int32_t y, int32_t* outX,
                              int32_t* outY);

}  // namespace vkocr

#endif
