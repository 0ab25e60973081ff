/*
 * Each operation runs one engine call through the API object and turns what the engine leaves into
 * a wrapper answer. It refuses when set-up is missing, prepares the recogniser, fills the
 * instance's request fields, makes the call and then weighs the returned status, the instance's
 * status word and, where noise was asked for, the noise verdict. The page and zone block calls
 * leave their block list in layout_blocks, and a later recognition without a zone reads it from
 * there and leaves its page in recognition. SetImage therefore comes first, then a layout call,
 * then recognition. The last part moves learnt classifier templates between instances, with one
 * owner at a time.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "Engine/preproc_instance.h"
#include "Engine/preproc_layout_list.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "classify/adapted_templates.h"
#include "classify/classifier_state.h"
#include "ccmain/language_setup.h"
#include "ccmain/page_loop_fields.h"
#include "ccstruct/geometry.h"
#include "ccutil/result_protocol.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "layout/layout_result.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kAborted = -100;
constexpr int32_t kNoiseAnswer = 4;
constexpr int32_t kNotSetUp = -13;

// The corners are cut to 16 bits, so callers must pass page coordinates within -32768..32767.
BOX16 box_of(const int32_t corners[4]) {
  ICOORD a{int16_t(corners[0]), int16_t(corners[1])};
  ICOORD b{int16_t(corners[2]), int16_t(corners[3])};
  return BOX16::from_corners(a, b);
}

// A gradient of 0.01 gives 57.29 and so 57; -0.01 gives -57.
int32_t skew_hundredths(float gradient) {
  // Truncated toward zero; the nudge keeps exact angles (a gradient of 1 is
  // 4500) from landing a hair below themselves.
  double hundredths = atan(double(gradient)) * 18000.0 / 3.14159265359;
  return static_cast<int32_t>(hundredths + (hundredths >= 0 ? 1e-6 : -1e-6));
}

// The instance's status word counts both 0 and 1 as no failure, whereas an API call has succeeded
// only when it answers 1.
bool fine(int32_t status) { return status == 0 || status == 1; }

}  // namespace

// Common start of the layout calls. GetPageBlocks and GetZoneBlocks store into layout_blocks
// without deleting what it held, so they rely on the old lists being released here. A call that
// fails later has therefore already lost the previous layout.
int32_t PreProcInstance::prepare_layout() {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  free_lists();
  return 1;
}

// The noise verdict outranks the status passed in, even a failure. It is only meaningful after the
// caller cleared the verdict before its engine call, and the instance must exist.
int32_t PreProcInstance::verdict_result(int32_t status) const {
  if (instance->noise_page_verdict == 1) return kNoiseAnswer;
  return status;
}

// Picks the mode for InitRecognizer. With double zoning on, no zone given and a recognition mode
// other than the two named here the answer is 0; every other combination gives 2. The instance is
// read without a check, so callers test it first.
int32_t PreProcInstance::reset_mode_for(bool has_zone) const {
  if (!double_zoning || has_zone) return 2;
  return instance->recognition_mode == MODE_MICR || instance->recognition_mode == MODE_CMC7 ? 2 : 0;
}

// Unlike the layout and recognition calls this one ignores abort_flag, so an image can be attached
// after a stop request.
int32_t PreProcInstance::SetImage(const ENGINE_IMAGE_DESCRIPTOR* image) {
  if (!instance || !api) return kNotSetUp;
  int32_t status = api->InitRecognizer(instance, 2);
  if (status != 1) return status;
  status = api->AttachPageImage(image);
  if (status != 1) return status;
  image_set = 1;
  // image_set is already 1 here, so an answer of 0 means the image was attached but the engine's
  // status word shows a failure.
  return fine(instance->status) ? 1 : 0;
}

// Does not go through prepare_layout, so the blocks and the recognition of earlier calls stay as
// they are.
int32_t PreProcInstance::SegmentArea(void* result, uint8_t flag, int32_t area_value, int32_t area_value_2) {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  int32_t status = api->InitRecognizer(instance, 0);
  if (status != 1) return status;
  instance->noise_page_request = 0;
  instance->noise_page_verdict = 0;
  instance->area_values[0] = area_value;
  instance->area_values[1] = area_value_2;
  instance->zone_request_mode = 1;
  // The result must point to an AREA_RESULT. The early returns above leave it as the caller passed
  // it.
  if (result) *static_cast<AREA_RESULT*>(result) = AREA_RESULT{0, nullptr};
  return api->AnalyseArea(instance, result, flag);
}

int32_t PreProcInstance::SegmentPage(void* result) {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  int32_t status = api->InitRecognizer(instance, 0);
  if (status != 1) return status;
  instance->noise_page_request = 0;
  instance->noise_page_verdict = 0;
  return api->SegmentSingleBlock(instance, result);
}

// Without an API object nothing is freed, so results have to be given back while api still exists.
void PreProcInstance::FreeSegmentationResult(void* result) {
  if (api) api->FreeLayoutResult(result);
}

int32_t PreProcInstance::AnalyzeLayout(int32_t* skew, int32_t noise_request, uint8_t flag, void** zone_list) {
  if (zone_list) *zone_list = nullptr;
  int32_t status = prepare_layout();
  if (status != 1) return status;
  instance->zone_value = 0;
  instance->noise_page_request = noise_request ? 1 : 0;
  instance->noise_page_verdict = 0;
  status = api->InitRecognizer(instance, 2);
  if (status != 1) return status;
  // Cleared first, so that a list found after the call can only come from this run.
  instance->layout_output = nullptr;
  instance->zone_request_mode = zone_list ? 0 : 2;
  instance->layout_pass = 1;
  status = api->AnalyzeRegions(instance, 0, flag);
  // Reset before the status is looked at, so that a failed run does not leave the pass number
  // behind for the next call.
  instance->layout_pass = 0;
  if (zone_list) {
    auto* list = static_cast<PREPROC_LAYOUT_LIST*>(instance->layout_output);
    // The pointer is taken off the instance, which leaves a single owner: this method while it
    // checks the status, then the caller.
    instance->layout_output = nullptr;
    if (status != 1) {
      PreProc_FreeCircularList(&list);
      return status;
    }
    // The layout passes build no block records yet.
    if (!list) return VK_ERR_NOT_AVAILABLE;
    *zone_list = list;
  }
  // Reached with a failure only when no zone list was asked for. From here on a requested list
  // already belongs to the caller, who must free it even when the answer is 4 or an engine status
  // instead of 1.
  if (status != 1) return status;
  if (skew) *skew = skew_hundredths(instance->page_skew_gradient);
  if (instance->noise_page_verdict == 1) return kNoiseAnswer;
  // A status word of 0 becomes 1, and any other value is handed on: 1 stays 1, 3 comes back as 3.
  return instance->status != 0 ? instance->status : 1;
}

int32_t PreProcInstance::AnalyzePage(PREPROC_ANALYSIS_RECORD* record, uint8_t flag) {
  if (!record) return -13;
  record->angle = 0;
  record->collect_result = nullptr;
  // The mode is compared as a whole, not as a bit: 5 does not come here but segments and collects
  // through bit 4. Mode 1 leaves the orientation bytes untouched.
  if (record->mode == 1) return AnalyzeLayout(&record->angle, 0, flag, nullptr);
  int32_t status = prepare_layout();
  if (status != 1) return status;
  instance->zone_value = 0;
  status = api->InitRecognizer(instance, 2);
  if (status != 1) return status;
  instance->analysis_flag = 1;
  instance->noise_page_request = 0;
  instance->noise_page_verdict = 0;
  int32_t zone_status = 0;
  TEXT_BLOCK_LIST* blocks = nullptr;
  status = api->GetZoneBlocks(instance, nullptr, &zone_status, nullptr, &blocks, flag, 0);
  if (status == 1) {
    instance->analysis_flag = 0;
    // The collections run only after a good segmentation, and a failed first one skips the second.
    // Mode 6 asks for both, in this order.
    if (record->mode & 4) status = api->CollectAnalysisResults(instance, record->collect_mode, &record->collect_result);
    if (status == 1 && (record->mode & 2)) status = api->GetBlobImages(instance);
  }
  // The blocks served only this analysis and are not kept in layout_blocks, so a recognition
  // without a zone cannot build on this call.
  delete blocks;
  if (status != 1) return status;
  record->angle = skew_hundredths(instance->page_skew_gradient);
  record->orientation[0] = instance->orientation_bytes[0];
  record->orientation[1] = instance->orientation_bytes[1];
  return instance->status != 0 ? instance->status : 1;
}

int32_t PreProcInstance::DetectOrientation(int32_t* angle, int32_t* confidence, int32_t noise_request, int32_t value,
                                           int32_t value_2) {
  int32_t status = prepare_layout();
  if (status != 1) return status;
  instance->zone_value = 0;
  instance->orientation_request = 1;
  // Passed on unchanged, whereas AnalyzeLayout reduces its request to 0 or 1.
  instance->noise_page_request = noise_request;
  instance->noise_page_verdict = 0;
  status = api->InitRecognizer(instance, 2);
  if (status != 1) return status;
  float found_angle = 0.0f;
  float found_confidence = 0.0f;
  instance->layout_pass = 2;
  status = api->DetectOrientation(instance, value, &found_angle, &found_confidence, value_2, 0);
  instance->layout_pass = 0;
  if (status != 1) return status;
  // The engine's confidence is negative, with -1 the best. The sign is turned and the value
  // rounded to a percentage: -0.876 gives 87.6, plus 0.5 is 88.1, so 88.
  if (confidence) *confidence = static_cast<int32_t>(-found_confidence * 100.0f + 0.5f);
  // Angle and confidence are written before the noise check, so both are filled in even when the
  // answer is 4.
  if (angle) *angle = static_cast<int32_t>(lroundf(found_angle));
  if (instance->noise_page_verdict == 1) return kNoiseAnswer;
  return instance->status != 0 ? instance->status : 1;
}

int32_t PreProcInstance::GetPageBlocks(const int32_t zone_box[4], int32_t zone_value, int32_t reset_mode,
                                       const PREPROC_ZONE_RECORD* zone, const int32_t input_box[4],
                                       const int32_t inputs[3], uint8_t flag, void* hand_over) {
  int32_t status = prepare_layout();
  if (status != 1) return status;
  // Tested after prepare_layout, so a call with no box has still dropped the previous lists.
  if (!zone_box) return -13;
  instance->scale_x = 1.0f;
  instance->scale_y = 1.0f;
  instance->noise_page_request = 0;
  instance->noise_page_verdict = 0;
  BOX16 box = box_of(zone_box);
  instance->zone_value = zone_value;
  for (int k = 0; k < 4; ++k) instance->zone_input_box[k] = input_box ? input_box[k] : 0;
  // The caller gives three values but the instance holds four. The last is zeroed so that a value
  // from an earlier GetZoneBlocks does not carry over.
  for (int k = 0; k < 4; ++k) instance->zone_inputs[k] = inputs && k < 3 ? inputs[k] : 0;
  instance->hand_over = hand_over;
  status = api->InitRecognizer(instance, reset_mode);
  TEXT_BLOCK_LIST* blocks = nullptr;
  // Only the zone's block selector is used here; its own block list matters to recognition alone.
  if (status == 1) status = api->GetPageBlocks(instance, &box, zone ? zone->block_selector : 0, &blocks, flag);
  // The hand-over pointer is lent for this one call and cleared on success and failure alike, so
  // the instance never keeps the caller's memory.
  instance->hand_over = nullptr;
  // The wrapper takes the blocks over only when both the call and the status word are good;
  // otherwise they are deleted and the failing one of the two is answered.
  if (status == 1 && fine(instance->status)) {
    layout_blocks = blocks;
    return 1;
  }
  delete blocks;
  return status == 1 ? instance->status : status;
}

int32_t PreProcInstance::GetPageBlocksAuto(const int32_t zone_box[4], int32_t zone_value,
                                           const PREPROC_ZONE_RECORD* zone, const int32_t input_box[4],
                                           const int32_t inputs[3], uint8_t flag, void* hand_over) {
  // reset_mode_for reads the instance, so it has to be tested before GetPageBlocks makes its own
  // checks.
  if (!instance) return kNotSetUp;
  return GetPageBlocks(zone_box, zone_value, reset_mode_for(zone != nullptr), zone, input_box, inputs, flag,
                       hand_over);
}

int32_t PreProcInstance::GetZoneBlocks(const int32_t zone_box[4], int32_t zone_value, int32_t reset_mode,
                                       ZONE_REQUEST* request, uint8_t noise_flag, const int32_t inputs[4],
                                       int32_t* count, uint8_t flag, void* hand_over) {
  if (count) *count = 0;
  int32_t status = prepare_layout();
  if (status != 1) return status;
  if (!zone_box) return -13;
  instance->scale_x = 1.0f;
  instance->scale_y = 1.0f;
  BOX16 box = box_of(zone_box);
  instance->zone_value = zone_value;
  for (int k = 0; k < 4; ++k) instance->zone_inputs[k] = inputs ? inputs[k] : 0;
  instance->hand_over = hand_over;
  // The request is 2 here, where AnalyzeLayout uses 1.
  instance->noise_page_request = noise_flag ? 2 : 0;
  instance->noise_page_verdict = 0;
  status = api->InitRecognizer(instance, reset_mode);
  int32_t engine_count = 0;
  TEXT_BLOCK_LIST* blocks = nullptr;
  if (status == 1) status = api->GetZoneBlocks(instance, &box, &engine_count, request, &blocks, flag, 0);
  instance->hand_over = nullptr;
  // A non-zero engine count means no blocks are kept, although the call succeeded, so callers must
  // read *count as well as the answer. With a count of 3 and no noise they get *count 3 and answer
  // 1; with the noise verdict set, both are 4.
  if (status == 1 && engine_count != 0) {
    delete blocks;
    if (count) *count = instance->noise_page_verdict == 1 ? kNoiseAnswer : engine_count;
    status = 1;
  } else if (status == 1) {
    // A count of zero is the case that keeps the blocks for recognition. They stay in
    // layout_blocks even if the verdict below turns the answer into 4.
    if (fine(instance->status)) {
      layout_blocks = blocks;
    } else {
      delete blocks;
      status = instance->status;
    }
  } else {
    if (count) *count = engine_count;
    delete blocks;
  }
  return verdict_result(status);
}

int32_t PreProcInstance::GetZoneBlocksAuto(const int32_t zone_box[4], int32_t zone_value, ZONE_REQUEST* request,
                                           uint8_t noise_flag, const int32_t inputs[4], int32_t* count, uint8_t flag,
                                           void* hand_over) {
  // Cleared here too, because the missing-instance return comes before GetZoneBlocks could do it.
  if (count) *count = 0;
  if (!instance) return kNotSetUp;
  return GetZoneBlocks(zone_box, zone_value, reset_mode_for(false), request, noise_flag, inputs, count, flag,
                       hand_over);
}

namespace {

// The page loops write their output only under a monitor; the wrapper's own
// forwards their stop checks to the progress hook.
uint8_t monitor_abort_check(sdk_instance* instance, void*, int32_t, void*) {
  // Reports the progress the current monitor holds, or 0 without one, and turns a non-zero answer
  // into 1, which means stop.
  const PROGRESS_MONITOR* monitor = instance ? instance->progress_monitor : nullptr;
  return sdk_report_progress(instance, monitor ? monitor->progress : 0, 0) != 0 ? 1 : 0;
}

// run_recognition treats this answer as success after resetting the instance's status and error
// record.
constexpr int32_t kResultBufferState = -1503;

}  // namespace

// Shared body of the three recognition calls. The blocks are only lent and never deleted here,
// while the page the engine makes is owned by this method until it is stored in recognition.
int32_t PreProcInstance::run_recognition(TEXT_BLOCK_LIST* blocks, RecognitionWay way, int32_t block_selection,
                                         int32_t row_selection) {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  // Dropped before the run, so that a failure leaves no page rather than the one of an earlier
  // recognition.
  delete recognition;
  recognition = nullptr;
  PROGRESS_MONITOR own;
  own.abort_check = monitor_abort_check;
  PROGRESS_MONITOR* previous = instance->progress_monitor;
  // A monitor that is already installed is kept; the local one only fills the gap.
  if (!previous) instance->progress_monitor = &own;
  // The output pass appends character records only to a buffer that is
  // open for text.
  init_progress_record(instance);
  PAGE_RESULT* page = nullptr;
  int32_t status;
  switch (way) {
    case RecognitionWay::kThreaded:
      status = api->RecognizeThreaded(instance, blocks, &page);
      break;
    case RecognitionWay::kBlockRows:
      status = api->RecognizeBlockRows(instance, blocks, block_selection, row_selection, &page);
      break;
    default:
      status = api->Recognize(instance, blocks, &page);
      break;
  }
  // Must happen on every path: the local monitor dies with this call, and the instance would
  // otherwise point into a dead stack frame.
  instance->progress_monitor = previous;
  if (status == kResultBufferState) {
    // The status word has to be reset as well, or the check that follows would turn this success
    // back into a failure.
    instance->status = 1;
    instance->error.code = 1;
    instance->error.message[0] = 0;
    status = 1;
  }
  if (status == 1 && !fine(instance->status)) status = instance->status;
  // The engine may finish normally although the hook asked to stop during the run. That page is
  // discarded too.
  if (status == 1 && abort_flag) status = kAborted;
  if (status != 1) {
    delete page;
    // A stop request hides any other failure, so the caller sees -100 whichever status the engine
    // gave.
    return abort_flag ? kAborted : status;
  }
  recognition = page;
  return 1;
}

int32_t PreProcInstance::Recognize(const PREPROC_ZONE_RECORD* zone) {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  instance->recognise_in_zone = zone ? 1 : 0;
  // With a zone its own list is used even when it is null; there is no falling back to
  // layout_blocks. The two -1 values are fillers, since only the block-rows way reads the
  // selections.
  return run_recognition(zone ? zone->blocks : layout_blocks, RecognitionWay::kSerial, -1, -1);
}

int32_t PreProcInstance::RecognizeThreaded(const PREPROC_ZONE_RECORD* zone) {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  instance->recognise_in_zone = zone ? 1 : 0;
  return run_recognition(zone ? zone->blocks : layout_blocks, RecognitionWay::kThreaded, -1, -1);
}

int32_t PreProcInstance::RecognizeBlockRows(int32_t block_selection, int32_t row_selection) {
  if (abort_flag) return kAborted;
  if (!instance || !api) return kNotSetUp;
  instance->recognise_in_zone = 0;
  // Works on the last layout's blocks only, so a page or zone block call must have succeeded
  // before.
  return run_recognition(layout_blocks, RecognitionWay::kBlockRows, block_selection, row_selection);
}

uint8_t PreProcInstance::HasBlocksInRect(const int32_t rect[4], void* layout_result) {
  if (!api || !rect) return 0;
  BOX16 box = box_of(rect);
  // A missing API object or rectangle gives 0 as well, so 0 does not prove that the area is empty.
  return static_cast<uint8_t>(api->HasBlocksInRect(&box, layout_result) & 0xff);
}

int32_t PreProcInstance::CollectBlobsInRect(void* layout_result, const int32_t rect[4], void* values) {
  if (!api || !rect) return kNotSetUp;
  BOX16 box = box_of(rect);
  return api->CollectBlobsInRect(layout_result, &box, values, 50);
}

int32_t PreProcInstance::GetZoneRects(WRAPPER_RECT** rects, int32_t* count, int32_t dx, int32_t dy) {
  if (!rects || !count) return -13;
  *rects = nullptr;
  *count = 0;
  // No instance counts as no rectangles, not as an error.
  if (!instance) return 1;
  // The rules that layout erased from text (underlines touching letters)
  // are the zone's line rectangles: the page results hand them on.
  const bool erased = (instance->zone_rect_count <= 0 || !instance->zone_rects) && instance->erased_rule_boxes.count > 0;
  // The instance's own zone rectangles come first; the erased rules stand in only when there are
  // none, and the two are never mixed.
  const int32_t n = erased ? instance->erased_rule_boxes.count : instance->zone_rect_count;
  if (n <= 0 || (!erased && !instance->zone_rects)) return 1;
  auto* out = new (std::nothrow) WRAPPER_RECT[size_t(n)];
  if (!out) return ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < n; ++i) {
    WRAPPER_RECT r;
    if (erased) {
      const RULE_BOX& b = instance->erased_rule_boxes.items[i];
      r = WRAPPER_RECT{b.left, b.top, b.right, b.bottom};
    } else {
      r = instance->zone_rects[i];
    }
    // Moves both corners by the same offset: (10, 20, 110, 24) with dx 5 and dy 100 becomes (15,
    // 120, 115, 124).
    out[i] = WRAPPER_RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  }
  *rects = out;
  *count = n;
  return 1;
}

// The data must come from malloc. With a count of zero or less it is left alone, even when the
// pointer is not null.
void PreProc_FreeBuffer(int32_t count, void* data) {
  if (count > 0) free(data);
}

// ---- Adapted templates handed from one instance to the next --------------

struct PREPROC_ADAPTED_STATE {
  // Owned by whoever holds the record, but the record has no destructor: deleting it alone does
  // not free the set.
  ADAPTED_TEMPLATE_SET* set = nullptr;
  // This count and the two modes below are what GiveAdaptedTemplates compares to decide whether
  // the set fits another instance.
  int32_t class_count = 0;
  int32_t recognition_mode = 0;
  bool numeric_mode = false;
  int32_t failed_adaptations = 0;
  int16_t adapted_cutoffs[kClassCutoffCount] = {};
};

int32_t PreProcInstance::TakeAdaptedTemplates(PREPROC_ADAPTED_STATE** state) {
  if (!state) return VK_ERR_INVALID_PARAMETER;
  *state = nullptr;
  Recognizer* recogniser = instance && api ? api->recognizer() : nullptr;
  if (!recogniser || !recogniser->adapted_templates) return 1;
  auto* taken = new (std::nothrow) PREPROC_ADAPTED_STATE;
  // The record is allocated before anything is detached, so running out of memory costs the
  // instance nothing.
  if (!taken) return 2;
  const CLASSIFIER_INSTANCE_STATE& learnt = instance->classifier;
  taken->set = recogniser->adapted_templates;
  taken->class_count = recogniser->classes().slot_count;
  taken->recognition_mode = instance->recognition_mode;
  taken->numeric_mode = learnt.numeric_mode;
  taken->failed_adaptations = learnt.failed_adaptations;
  memcpy(taken->adapted_cutoffs, learnt.adapted_cutoffs, sizeof(taken->adapted_cutoffs));
  // Ends the recogniser's ownership, so the set is not released twice. The failure count and
  // cutoffs were copied, and the instance keeps its own values.
  recogniser->adapted_templates = nullptr;
  *state = taken;
  return 1;
}

int32_t PreProcInstance::GiveAdaptedTemplates(PREPROC_ADAPTED_STATE* state) {
  if (!state) return 0;
  Recognizer* recogniser = instance && api ? api->recognizer() : nullptr;
  if (!recogniser || state->class_count != recogniser->classes().slot_count ||
      state->recognition_mode != instance->recognition_mode ||
      state->numeric_mode != instance->classifier.numeric_mode)
    return 0;
  // Matches kept against the instance's own set are keyed by its version,
  // which the handed set never shares.
  recogniser->release_adapted_templates(instance);
  // The set moves without being copied. After an answer of 1 the caller's state pointer is dead
  // and must not be freed or given again.
  recogniser->adapted_templates = state->set;
  instance->classifier.failed_adaptations = state->failed_adaptations;
  memcpy(instance->classifier.adapted_cutoffs, state->adapted_cutoffs, sizeof(state->adapted_cutoffs));
  state->set = nullptr;
  delete state;
  return 1;
}

void PreProcInstance::FreeAdaptedTemplates(PREPROC_ADAPTED_STATE* state) {
  if (!state) return;
  // The set goes before the record that points to it. No instance is passed because a detached
  // state belongs to none.
  free_adapted_set(nullptr, state->set);
  delete state;
}

int32_t PreProcInstance::CopyAdaptedTemplates(const PREPROC_ADAPTED_STATE* state, PREPROC_ADAPTED_STATE** copy) {
  if (!copy) return VK_ERR_INVALID_PARAMETER;
  *copy = nullptr;
  if (!state || !state->set) return VK_ERR_INVALID_PARAMETER;
  // Copies the plain values, but also the set pointer, which for a moment is shared with the
  // source.
  auto* made = new (std::nothrow) PREPROC_ADAPTED_STATE(*state);
  if (!made) return 2;
  // Drops the shared pointer before the deep copy, so that the new record never refers to the
  // source's set if copying fails.
  made->set = nullptr;
  const int status = copy_adapted_set(state->set, &made->set);
  if (status != ENGINE_OK) {
    delete made;
    return status;
  }
  *copy = made;
  return 1;
}
