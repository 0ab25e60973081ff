// RecBaseAPI: the object through which the OCR pipeline drives the engine.
// One engine-wide object holds the language data every instance shares; one
// object per instance takes its pages, binarises them and owns the page's
// text blocks.
#ifndef ENGINE_BASEAPI_H
#define ENGINE_BASEAPI_H

#include <stdint.h>

#include "Engine/sdk_instance.h"

class Dawg;
class ImageThresholder;
class Recognizer;
class STRING;
struct ENGINE_IMAGE_DESCRIPTOR;
struct PAGE_CHARACTERS;
struct PAGE_RESULT;
struct TEXT_BLOCK_LIST;

struct BOX16;

// A zone request of the pipeline: what the zone segmentation reads, and the
// values it caches between requests for the same zone.
struct ZONE_REQUEST {
  void* source_list = nullptr;
  void* layout_cache = nullptr;  // none when nothing is cached
  void* cache_blocks = nullptr;  // the cache's block-list part
  int32_t zone_status = 0;
  float skew_gradient = 0.0f;
  float zone_size_scaled = 0.0f;
  float x_scale = 1.0f;
  float y_scale = 1.0f;
};

class RecBaseAPI {
 public:
  RecBaseAPI() = default;
  virtual ~RecBaseAPI();
  RecBaseAPI(const RecBaseAPI&) = delete;
  RecBaseAPI& operator=(const RecBaseAPI&) = delete;

  virtual int BinarizePage(sdk_instance* instance);

  int InitShared(sdk_engine* engine, const char* data_folder, const char* language);
  void EndShared();
  int InitForLanguage(sdk_instance* instance, uint8_t mode_flag, int32_t kind, const char* language);
  int InitForSpecialMode(sdk_instance* instance, uint8_t mode_flag, int32_t kind, RecBaseAPI* shared);
  int InitForMode(sdk_instance* instance, uint8_t mode_flag, int32_t kind);
  int InitRecognizer(sdk_instance* instance, int32_t layout_mode);
  void End(sdk_instance* instance);

  void SetProgressMonitor(sdk_instance* instance, SDK_PROGRESS_CALLBACK callback, void* context, int32_t step,
                          uint8_t callback_off);
  void FinishProgressMonitor(sdk_instance* instance, SDK_PROGRESS_CALLBACK callback, void* context, uint8_t final);
  int PrepareThresholder(uint8_t* ready);
  int AttachPageImage(const ENGINE_IMAGE_DESCRIPTOR* descriptor);
  int ResetPageState();

  // Layout. Each makes sure of a block list, a recogniser and a binarised
  // page, calls its segmentation entry (absent: -16) and keeps, hands over
  // or drops the blocks; a result other than 1 drops the recogniser.
  int SegmentZone(sdk_instance* instance, const BOX16* zone, ZONE_REQUEST* request, int32_t* zone_status,
                  uint8_t flag_a, uint8_t flag_b);
  int AnalyzeRegions(sdk_instance* instance, int32_t value, uint8_t flag);
  int AnalyseArea(sdk_instance* instance, void* layout_result, uint8_t flag);
  int DetectOrientation(sdk_instance* instance, int32_t value, float* angle, float* confidence, int32_t value_2,
                        uint8_t flag);
  int SegmentPageBlocks(sdk_instance* instance, const BOX16* zone, int32_t value, uint8_t flag);
  int SegmentSingleBlock(sdk_instance* instance, void* result);
  int SegmentWholePage(sdk_instance* instance, const BOX16* zone, uint8_t flag);
  int GetZoneBlocks(sdk_instance* instance, const BOX16* zone, int32_t* zone_status, ZONE_REQUEST* request,
                    TEXT_BLOCK_LIST** blocks, uint8_t flag_a, uint8_t flag_b);
  int GetPageBlocks(sdk_instance* instance, const BOX16* zone, int32_t value, TEXT_BLOCK_LIST** blocks, uint8_t flag);
  int GetBlocks(sdk_instance* instance, const BOX16* zone, TEXT_BLOCK_LIST** blocks, uint8_t flag);

  // Recognition of a block list the layout made: a new page result (the
  // caller's after a success, freed otherwise) through the page loop with
  // the instance's progress monitor. 11 without an out location.
  int Recognize(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT** out);
  int RecognizeThreaded(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT** out);
  int RecognizeBlock(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, int32_t index, PAGE_RESULT** out);
  int RecognizeBlockRows(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, int32_t index, int32_t percentage,
                         PAGE_RESULT** out);

  // Forwarded to the layout and counting services.
  int CollectAnalysisResults(sdk_instance* instance, int32_t mode, void* result);
  int GetBlobImages(sdk_instance* instance);
  void FreeLayoutResult(void* layout_result);
  int32_t GetBlobCounter(sdk_instance* instance);
  int32_t GetSetAsideBlobCounter(sdk_instance* instance);
  void ClearPageLists(sdk_instance* instance);
  uint8_t HasBlocksInRect(const BOX16* rect, void* layout_result);
  int CollectBlobsInRect(void* layout_result, const BOX16* rect, void* values, int32_t limit);

  // Output and extra operations (baseapi_output.cpp). The renderings take a
  // page result, or recognise the page first (RecognizePage) when given none.
  int RecognizePage(sdk_instance* instance, SDK_PROGRESS_MONITOR* monitor, const BOX16* zone, uint8_t flag);
  char* BuildHocrPage(sdk_instance* instance, PAGE_RESULT* page, int32_t page_number, uint8_t flag);
  char* BuildPageText(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag);
  int BuildBoxText(sdk_instance* instance, PAGE_RESULT* page, char** text, int32_t page_number, uint8_t flag);
  char* BuildMarkedText(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag);
  int32_t* WordConfidenceList(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag);
  int32_t MeanConfidence(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag);
  int32_t GetTextSize(PAGE_RESULT* page, int32_t* count) const;
  int AttachRawImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel,
                     int32_t bytes_per_line);
  int SelectRectangle(int32_t left, int32_t top, int32_t width, int32_t height);
  void QueryBinarizedSizes(int32_t* left, int32_t* top, int32_t* width, int32_t* height) const;
  int SetImageName(const char* text);
  int SetTrainingOutputName(const char* text);
  int32_t GetLayoutMode() const;
  const char* GetLanguage() const;
  int GetSingleRowBaseline(TEXT_BLOCK_LIST* blocks, int32_t* offset, float* slope) const;
  static void FreeBlockList(TEXT_BLOCK_LIST* blocks);
  PAGE_RESULT* page_result() const { return page_results_; }
  // Extra operations (baseapi_extras.cpp).
  char* RecognizeRectText(sdk_instance* instance, PAGE_RESULT* page, const uint8_t* pixels, int32_t bytes_per_pixel,
                          int32_t bytes_per_line, int32_t left, int32_t top, int32_t width, int32_t height,
                          uint8_t flag);
  void ClearImage(sdk_instance* instance);
  // The page loop entry on a page result built from the blocks (or the one
  // given), pass 1 or 2; the page result, or none when it cannot be made.
  PAGE_RESULT* RecognizeFirstPass(sdk_instance* instance, TEXT_BLOCK_LIST* blocks);
  PAGE_RESULT* RecognizeSecondPass(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT* page);
  int RecognizeWithMonitor(sdk_instance* instance, PAGE_RESULT* page);
  int32_t ExtractCharacters(PAGE_RESULT* page, PAGE_CHARACTERS* characters);
  int32_t GetDictionaryCount() const;
  Dawg* GetDictionary(int32_t index) const;
  bool IsDictionaryWord(const char* word) const;
  void ForgetAdaptedTemplates(sdk_instance* instance);
  int ReloadDictionaries(sdk_instance* instance, int32_t mode);
  int ReinitLanguage(sdk_instance* instance, const char* data_file, const char* language, int32_t mode);
  int LoadConfigFile(const char* name, uint8_t flag) const;
  int DumpPageBitmap(sdk_instance* instance, const char* file_name) const;
  // Learning from the whole page bitmap (baseapi_learning.cpp): taught to
  // the adaptive classifier as one character under a row of the caller's
  // metrics, or written as a training sample labelled `text` in a font of
  // the classifier's font table. 1, -1 without a recogniser, or a failure.
  int LearnCharacterImage(sdk_instance* instance, const char* text, int32_t length, float baseline, float x_height,
                          float descender, float ascender);
  int LearnPageBlob(sdk_instance* instance, const char* text, int32_t font_index);
  // Every word of the page (or of the page segmented here) cut by the
  // chopper and read by the permutation alone (baseapi_chop_test.cpp); 0,
  // or -1 when it cannot run.
  int ChopTestPage(sdk_instance* instance, PAGE_RESULT* page, const BOX16* zone, uint8_t flag);

  Recognizer* recognizer() const { return recog_; }
  ImageThresholder* thresholder() const { return page_thresholder_; }
  bool is_binarized() const { return is_binarized_; }
  TEXT_BLOCK_LIST* page_blocks() const { return page_blocks_; }
  sdk_instance* bound_instance() const { return bound_instance_; }
  // The names InitShared stored, or none.
  const char* language_name() const;
  const char* language_data_file() const;
  void region(int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t* page_width,
              int32_t* page_height) const;

 protected:
  // Builds a recogniser into recog_ and sets it up for the instance (none:
  // engine-wide); a failed set-up leaves recog_ as it stands for the caller.
  int build_recognizer(sdk_instance* instance);
  // Ends the recogniser's state for the instance (or, engine-wide, its
  // language data) and drops it.
  void drop_recognizer(sdk_instance* instance, bool engine_wide);
  static void free_string(STRING** text);
  // The frame every segmenting operation shares; see baseapi_layout.cpp.
  enum class BlocksAfter { kKept, kFreed };
  enum class SizeCheck { kAlways, kAfterSuccess, kUnlessMapped };
  struct LayoutStep;
  template <typename ENTRY>
  int run_layout(sdk_instance* instance, const LayoutStep& step, ENTRY entry);
  void check_page_size(sdk_instance* instance) const;
  void free_page_blocks();
  // The instance's page bitmap, binarised now when it is not yet.
  int ensure_page_bitmap(sdk_instance* instance);
  const API_LAYOUT_ENTRIES* entries() const;
  static int copy_string(STRING** target, const char* text);
  enum class PageBuild { kWhole, kBlock, kBlockRows };
  int recognize_blocks(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PageBuild build, int32_t index,
                       int32_t percentage, bool threaded, PAGE_RESULT** out);
  PAGE_RESULT* run_page_loop(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT* page,
                             SDK_PROGRESS_MONITOR* monitor, int32_t pass);

  Recognizer* recog_ = nullptr;
  ImageThresholder* page_thresholder_ = nullptr;
  bool is_binarized_ = false;
  TEXT_BLOCK_LIST* page_blocks_ = nullptr;
  PAGE_RESULT* page_results_ = nullptr;
  STRING* image_name_ = nullptr;
  STRING* output_name_ = nullptr;
  STRING* lang_data_file_ = nullptr;
  STRING* lang_name_ = nullptr;
  sdk_instance* bound_instance_ = nullptr;
  int32_t rect_x_ = 0;
  int32_t rect_y_ = 0;
  int32_t rect_width_ = 0;
  int32_t rect_height_ = 0;
  int32_t page_width_ = 0;
  int32_t page_height_ = 0;
};

#endif
