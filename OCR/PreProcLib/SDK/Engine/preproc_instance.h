// The wrapper through which the OCR library drives one engine instance:
// set-up from the engine-wide wrapper, the pipeline's settings, the progress
// hook, and what the last layout and recognition left.
#ifndef PREPROC_INSTANCE_H
#define PREPROC_INSTANCE_H

#include <stdint.h>

#include "Engine/sdk_instance.h"
#include "api/baseapi.h"

class PreProcEngine;
struct ENGINE_IMAGE_DESCRIPTOR;
class PreProcInstance;
class RecBaseAPI;
struct PREPROC_ADAPTED_STATE;
struct PAGE_RESULT;
struct TEXT_BLOCK_LIST;

// Called with (wrapper, step code, progress, engine value, context); a
// non-zero answer stops the engine's work.
typedef int32_t (*PREPROC_PROGRESS_HOOK)(PreProcInstance* wrapper, int32_t step, int32_t progress, int32_t value,
                                         void* context);

// What the zone work item hands the block and recognition operations: the
// block selector of its zone and the zone's own block list.
struct PREPROC_ZONE_RECORD {
  int32_t block_selector = 0;
  TEXT_BLOCK_LIST* blocks = nullptr;
};

// Characters the results replace: pairs (from, to).
extern const uint16_t kPreProcSubstitutions[12];

class PreProcInstance {
 public:
  PreProcInstance() = default;
  virtual ~PreProcInstance();
  PreProcInstance(const PreProcInstance&) = delete;
  PreProcInstance& operator=(const PreProcInstance&) = delete;

  // 1 set up; 0 already set up, or the engine left a status above 1 (the
  // instance stays for its status); 2 out of memory; else the failing
  // initialisation's status (instance status 20).
  int32_t SetupForLanguage(PreProcEngine* engine, uint8_t flag, int32_t mode, const char* language);
  int32_t SetupDefault(PreProcEngine* engine, uint8_t flag, int32_t mode);
  // Ends the API object, frees the last lists and the result buffer; the
  // instance record stays until destruction.
  void ReleaseEngine();
  void FreeResults();

  // 1 when installed, else the instance's status word (hook forgotten).
  int32_t SetProgressHook(int32_t step, PREPROC_PROGRESS_HOOK hook, void* context);
  // -100 when the hook asked to stop, else 1 (status word 0 or 1) or 0.
  int32_t ClearProgressHook(bool more_steps);
  int32_t GetStatus() const { return instance ? instance->status : 0; }

  int32_t GetBlobCount();
  int32_t GetSetAsideBlobCount();
  int32_t GetSecondPassScore() const { return instance ? instance->second_pass_score : 0; }
  int32_t GetPageRejectCount() const;

  // Stored only once set up (direct ones are called on a set-up instance).
  void SetDetectVerticalZones(int32_t value);
  void SetFavorGraphics(uint8_t flag);
  void SetScriptRulesOverride(int32_t value);
  void SetImageType(int32_t value);
  void SetDoubleZoning(uint8_t flag) { double_zoning = flag ? 1 : 0; }
  void SetDetectZoneRotationAngle(uint8_t flag);
  void SetDiscardNoiseLikeCharacters(uint8_t flag);
  void SetNotTableZone(uint8_t flag);
  void SetAutoSecondPass(uint8_t flag);
  void SetTradeoff(int32_t value);
  void SetEnableCapsCaps(uint8_t flag);
  void SetRecognizeFontAttributes(uint8_t flag);
  void SetRowMakingFlag(uint8_t flag);

  // Operations. Each answers -100 once the progress hook asked to stop; 4
  // when the engine judged the page to be noise; else 1 or the engine's
  // failure.
  int32_t SetImage(const ENGINE_IMAGE_DESCRIPTOR* image);
  // Skew in hundredths of a degree. The zone-list form hands over the
  // PREPROC_LAYOUT_LIST the layout left (free it with
  // PreProc_FreeCircularList); -16 when the layout left none.
  int32_t AnalyzeLayout(int32_t* skew, int32_t noise_request, uint8_t flag, void** zone_list);
  // Layout analysis (mode 1) or zone segmentation with the optional
  // collections; the record gets the skew and the orientation bytes.
  int32_t AnalyzePage(struct PREPROC_ANALYSIS_RECORD* record, uint8_t flag);
  // Area analysis into the caller's AREA_RESULT (emptied first; each record
  // freed with FreeSegmentationResult, the array with free).
  int32_t SegmentArea(void* result, uint8_t flag, int32_t area_value, int32_t area_value_2);
  int32_t SegmentPage(void* result);
  void FreeSegmentationResult(void* result);
  // Angle 0, 90, 180 or 270; confidence 0..100.
  int32_t DetectOrientation(int32_t* angle, int32_t* confidence, int32_t noise_request, int32_t value,
                            int32_t value_2);
  int32_t GetPageBlocks(const int32_t zone_box[4], int32_t zone_value, int32_t reset_mode,
                        const PREPROC_ZONE_RECORD* zone, const int32_t input_box[4], const int32_t inputs[3],
                        uint8_t flag, void* hand_over);
  int32_t GetPageBlocksAuto(const int32_t zone_box[4], int32_t zone_value, const PREPROC_ZONE_RECORD* zone,
                            const int32_t input_box[4], const int32_t inputs[3], uint8_t flag, void* hand_over);
  int32_t GetZoneBlocks(const int32_t zone_box[4], int32_t zone_value, int32_t reset_mode, ZONE_REQUEST* request,
                        uint8_t noise_flag, const int32_t inputs[4], int32_t* count, uint8_t flag, void* hand_over);
  int32_t GetZoneBlocksAuto(const int32_t zone_box[4], int32_t zone_value, ZONE_REQUEST* request, uint8_t noise_flag,
                            const int32_t inputs[4], int32_t* count, uint8_t flag, void* hand_over);
  // Recognition over the given zone's blocks (or the last layout's); the
  // page result stays in the wrapper and the characters in the result
  // buffer (ConvertResults). -100 after a stop request.
  int32_t Recognize(const PREPROC_ZONE_RECORD* zone);
  int32_t RecognizeThreaded(const PREPROC_ZONE_RECORD* zone);
  int32_t RecognizeBlockRows(int32_t block_selection, int32_t row_selection);
  uint8_t HasBlocksInRect(const int32_t rect[4], void* layout_result);
  int32_t CollectBlobsInRect(void* layout_result, const int32_t rect[4], void* values);
  // The zone rectangles layout left, moved by (dx, dy); free with FreeZoneRects.
  int32_t GetZoneRects(WRAPPER_RECT** rects, int32_t* count, int32_t dx, int32_t dy);
  static void FreeZoneRects(WRAPPER_RECT* rects) { delete[] rects; }
  double GetPageScale() const { return instance ? instance->page_scale : 1.0; }

  // The engine's result records as page characters (the caller frees the
  // array with free): 1 (an empty buffer gives none), 2 out of memory, -1
  // when the script check runs out of memory.
  int32_t ConvertResults(struct PreProcCharacter** output, int32_t* count, uint8_t filter, int32_t minimum_confidence,
                         int32_t x_offset, int32_t y_offset);

  // What the adaptive classifier learnt, detached from the instance so that
  // another instance of the same language data goes on from it (a page's
  // zones in reading order). Take: 1 with *state null when nothing was
  // learnt, 2 out of memory (the instance keeps its learning). Give: 1 when
  // the instance took the state over, 0 when it does not fit the instance's
  // character set or mode (the caller keeps it).
  int32_t TakeAdaptedTemplates(PREPROC_ADAPTED_STATE** state);
  int32_t GiveAdaptedTemplates(PREPROC_ADAPTED_STATE* state);
  static void FreeAdaptedTemplates(PREPROC_ADAPTED_STATE* state);
  // A deep copy of a state, for instances that each go on from the same
  // learning: 1, 2 out of memory (*copy null), VK_ERR_INVALID_PARAMETER.
  static int32_t CopyAdaptedTemplates(const PREPROC_ADAPTED_STATE* state, PREPROC_ADAPTED_STATE** copy);

  sdk_instance* instance = nullptr;  // owned
  int32_t setup = 0;
  PREPROC_PROGRESS_HOOK progress_hook = nullptr;
  void* progress_context = nullptr;
  int32_t hook_installed = 0;
  uint8_t abort_flag = 0;
  const uint16_t* substitutions = kPreProcSubstitutions;
  int32_t substitution_length = 12;  // in 16-bit units
  void* owned_buffer = nullptr;
  int32_t image_set = 0;
  int32_t double_zoning = 0;
  int32_t discard_noise = 0;
  TEXT_BLOCK_LIST* layout_blocks = nullptr;  // of the last layout call
  PAGE_RESULT* recognition = nullptr;        // of the last recognition
  RecBaseAPI* api = nullptr;
  uint8_t* result_buffer = nullptr;

 private:
  int32_t setup_common(PreProcEngine* engine, uint8_t flag, int32_t mode, const char* language, bool with_language);
  void free_lists();
  void destroy_instance();
  int32_t prepare_layout();
  int32_t verdict_result(int32_t status) const;
  int32_t reset_mode_for(bool has_zone) const;
  enum class RecognitionWay { kSerial, kThreaded, kBlockRows };
  int32_t run_recognition(TEXT_BLOCK_LIST* blocks, RecognitionWay way, int32_t block_selection,
                          int32_t row_selection);
};

int32_t PreProc_ProgressTrampoline(void* wrapper, int32_t progress, int32_t value);
// Frees the data of a count-and-data record when the count is positive.
void PreProc_FreeBuffer(int32_t count, void* data);

// Set-up of a fresh instance record from the engine record: the parameter
// copies, the wrapper's defaults, the script class from the language data
// file. 1, or 2 out of memory.
int32_t sdk_instance_init(sdk_instance* instance, sdk_engine* engine);
// An instance's zeroed result buffer of kResultBufferSize bytes (null when
// memory is short or over the limit), and its release.
uint8_t* PreProcInstance_MapResultBuffer();
void PreProcInstance_UnmapResultBuffer(uint8_t* buffer);

#endif
