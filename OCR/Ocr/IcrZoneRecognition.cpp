// A handwritten zone through the segmenter, the word model and the seven
// character models, then the zone assembly.
#include "IcrZoneRecognition.h"

#include <algorithm>
#include <cstring>

#include "IcrAssembly.h"
#include "OcrIcr.h"
#include "OcrMemory.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Largest number of vectors handed to a model in one call.
enum { kChunk = 500 };

int32_t NoModelText(void*, const float*, int32_t, char (*)[32], float*) { return VK_ERR_NOT_AVAILABLE; }
int32_t NoModelScores(void*, const float*, int32_t, float*, int32_t*, int32_t) { return VK_ERR_NOT_AVAILABLE; }

// The model parts behind the seven character-model outputs, in their order.
const int32_t kOutputParts[IcrModelOutputs::kCount] = {3, 2, 4, 7, 8, 5, 6};

// Everything a run allocates, released on every path.
struct RunState {
  // Held by reference, so the service table must outlive the run; the destructor calls through it.
  const IcrServices& services;
  void* handle = nullptr;
  IcrFeatureVectors vectors{};
  bool haveVectors = false;
  // Indexed by part number minus one, as are classes and the loadModel table.
  void* models[8] = {};
  int32_t classes[8] = {};
  char (*labels)[32] = nullptr;
  float* confidences = nullptr;
  IcrModelOutputs outputs{};

  explicit RunState(const IcrServices& s) : services(s) {}
  ~RunState() {
    for (void*& model : models)
      if (model) services.destroyModel(model), model = nullptr;
    if (handle) services.freeWordHandle(handle);
    // Guarded by a flag because the vectors may be released only after getWordVectors has
    // succeeded.
    if (haveVectors) services.freeWordVectors(&vectors);
    for (IcrModelOutputs::Model& m : outputs.models) {
      if (m.scores) OCR_FREE(m.scores);
      if (m.classes) OCR_FREE(m.classes);
    }
    if (labels) OCR_FREE(labels);
    if (confidences) OCR_FREE(confidences);
  }
  // Takes the part number, counted from 1. Clearing the pointer keeps the destructor from
  // destroying the same model again.
  void Destroy(int32_t part) {
    if (models[part - 1]) services.destroyModel(models[part - 1]);
    models[part - 1] = nullptr;
  }
};

}  // namespace

IcrServices IcrServices_Default() {
  IcrServices s{};
  s.segmentWordInfo = Icr_SegmentWordInfo;
  s.getWordVectors = Icr_SegmentGetWordVectors;
  s.freeWordHandle = Icr_SegmentWordFreeHandle;
  s.freeWordVectors = Icr_SegmentFreeWordVectors;
  s.loadModel[0] = Icr_LoadModelP1;
  s.loadModel[1] = Icr_LoadModelP2;
  s.loadModel[2] = Icr_LoadModelP3;
  s.loadModel[3] = Icr_LoadModelP4;
  s.loadModel[4] = Icr_LoadModelP5;
  s.loadModel[5] = Icr_LoadModelP6;
  s.loadModel[6] = Icr_LoadModelP7;
  s.loadModel[7] = Icr_LoadModelP8;
  s.destroyModel = Icr_DestroyModel;
  s.modelText = NoModelText;
  s.modelScores = NoModelScores;
  return s;
}

IcrZoneMode IcrZone_Mode(int32_t characterFilters) {
  // Compares the whole value, not single bits, so any other combination of filters falls back to
  // the general mode.
  switch (characterFilters) {
    case 1:
      return kIcrDigits;
    case 33:
      return kIcrNumbers;
    case 6:
      return kIcrLetters;
    default:
      return kIcrGeneral;
  }
}

// Tells whether a loaded part is run in a mode. In digits mode parts 3 and 4 are skipped; their
// outputs then keep null arrays and k = 0. A part outside 1 to 8 gives false.
bool IcrZone_ModelRuns(int32_t part, IcrZoneMode mode) {
  switch (part) {
    case 3:  // letters
      return mode == kIcrLetters || mode == kIcrGeneral;
    case 2:  // digits
    case 8:  // numeric
      return mode == kIcrDigits || mode == kIcrNumbers || mode == kIcrGeneral;
    case 4:  // symbols
      return mode == kIcrNumbers || mode == kIcrGeneral;
    default:  // word, alphanumeric, full and kind models
      return part >= 1 && part <= 8;
  }
}

// Feeds the vectors in chunks: 1200 vectors with a chunk of 500 make calls of 500, 500 and 200. A
// count of zero returns 1 without a call. The chunk must be positive, or remaining would not
// shrink. The first failing call ends the run with its status.
int32_t RecognitionData_RunModelText(const IcrServices& services, void* model, int32_t chunk, const float* vectors,
                                     int32_t count, int32_t floatsPerVector, char (*labels)[32], float* confidences) {
  int32_t status = 1;
  for (int32_t remaining = count; remaining > 0 && status == 1; remaining -= chunk) {
    const int32_t n = std::min(remaining, chunk);
    status = services.modelText(model, vectors, n, labels, confidences);
    if (status != 1) break;
    vectors += static_cast<size_t>(chunk) * static_cast<size_t>(floatsPerVector);
    labels += n;
    confidences += n;
  }
  return status;
}

int32_t RecognitionData_RunModelScores(const IcrServices& services, void* model, int32_t chunk, const float* vectors,
                                       int32_t count, int32_t rows, int32_t columns, float* scores, int32_t* classes,
                                       int32_t k) {
  int32_t status = 1;
  // Widened before multiplying, so that large sizes do not overflow 32 bits.
  const size_t floats = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  for (int32_t remaining = count; remaining > 0 && status == 1; remaining -= chunk) {
    const int32_t n = std::min(remaining, chunk);
    status = services.modelScores(model, vectors, n, scores, classes, k);
    if (status != 1) break;
    vectors += static_cast<size_t>(chunk) * floats;
    // Each vector owns k consecutive entries in both arrays, so vector i starts at i * k. With k =
    // 5 and chunks of 500, the third call writes from entry 1000 * 5 = 5000.
    scores += static_cast<size_t>(n) * static_cast<size_t>(k);
    classes += static_cast<size_t>(n) * static_cast<size_t>(k);
  }
  return status;
}

// Runs segmentation, feature vectors, model loading, the models and the assembly in that order,
// each step only if the ones before it succeeded. A return of 1 does not prove that text was
// found: a user stop, a tiny crop or a zone without words can also return 1 and leaves the list as
// it was passed in.
int32_t RecognitionData_RecognizeHandwriting(const IcrZoneRun& run, OcrZoneCharactersRecord* list,
                                             uint32_t* capacity, bool* stopped) {
  if (!run.services || !list || !capacity) return VK_ERR_INVALID_PARAMETER;
  if (stopped) *stopped = false;
  // Too small a crop holds no handwriting.
  if (!run.crop || run.crop->Width <= 6 || run.crop->Height <= 6) return 1;
  const IcrServices& services = *run.services;
  const IcrZoneMode mode = IcrZone_Mode(run.characterFilters);
  // Created before the first allocation, so every return below releases what was acquired.
  RunState state(services);
  auto userStop = [&] { return run.stop && run.stop(run.stopContext); };

  uint8_t options[24] = {};
  const uint32_t optionsSize = sizeof(options);
  // The first four bytes carry the size of the block; the rest stays zero.
  std::memcpy(options, &optionsSize, sizeof(optionsSize));
  int32_t status = services.segmentWordInfo(run.crop, options, &state.handle);
  bool stop = userStop();
  // Without a handle the vectors stay zeroed, so both counts are zero: the models are loaded but
  // none is run, and the assembly is skipped.
  if (!stop && status == 1 && state.handle) {
    state.vectors.size = sizeof(IcrFeatureVectors);
    status = services.getWordVectors(state.handle, &state.vectors);
    state.haveVectors = status == 1;
  }
  // Once a stop was requested, the callback is not asked again.
  stop = stop || userStop();
  if (!stop && status == 1) {
    // All eight parts are loaded whatever the mode, which only decides which of them run. Part 1
    // returns text instead of class scores, so no class count is requested. If one fails to load,
    // the destructor frees those before it.
    for (const int32_t part : {1, 2, 3, 4, 7, 8, 5, 6}) {
      status = services.loadModel[part - 1](run.engine, &state.models[part - 1], nullptr,
                                            part == 1 ? nullptr : &state.classes[part - 1]);
      if (status != 1) break;
    }
  }
  bool ran = false;
  const IcrFeatureVectors& v = state.vectors;
  if (!stop && status == 1) {
    ran = true;
    if (v.wordCount > 0) {
      state.labels = static_cast<char(*)[32]>(OCR_ALLOC_ZERO(v.wordCount, 32));
      state.confidences = static_cast<float*>(OCR_ALLOC_ZERO(v.wordCount, sizeof(float)));
      if (!state.labels || !state.confidences) status = VK_ERR_NO_MEMORY;
      else
        status = RecognitionData_RunModelText(services, state.models[0], kChunk, v.wordVectors, v.wordCount,
                                              v.floatsPerWord, state.labels, state.confidences);
    }
    // Released right after its pass, even a failed one, so that it does not take up memory while
    // the character models run.
    state.Destroy(1);
    state.outputs.cellCount = std::max(0, v.cellCount);
    // Keeps going after a failure, but only to destroy the remaining models; the status test stops
    // further runs.
    for (int32_t entry = 0; entry < IcrModelOutputs::kCount; ++entry) {
      const int32_t part = kOutputParts[entry];
      IcrModelOutputs::Model& out = state.outputs.models[entry];
      const int32_t k = state.classes[part - 1];
      if (status == 1 && v.cellCount > 0 && IcrZone_ModelRuns(part, mode) && k > 0) {
        const size_t entries = static_cast<size_t>(v.cellCount) * static_cast<size_t>(k);
        out.scores = static_cast<float*>(OCR_ALLOC_ZERO(entries, sizeof(float)));
        out.classes = static_cast<int32_t*>(OCR_ALLOC_ZERO(entries, sizeof(int32_t)));
        // An allocation that succeeded while the other failed is still freed, since both pointers
        // already sit in state.
        out.k = k;
        if (!out.scores || !out.classes) status = VK_ERR_NO_MEMORY;
        else
          status = RecognitionData_RunModelScores(services, state.models[part - 1], kChunk, v.cellVectors,
                                                  v.cellCount, v.cellRows, v.cellColumns, out.scores, out.classes, k);
      }
      state.Destroy(part);
    }
  }
  if (!stop && status == 1 && ran && v.wordCount > 0) {
    // The assembly reads the segmenter's records through the handle and looks up labels by segment
    // index. The handle and arrays are released only when state goes out of scope, after this
    // call.
    status = PagesHelper_AssembleIcrZone(run.scale, run.checker, run.isLastZone, state.labels, state.confidences,
                                         v.wordCount, &state.outputs, state.handle, list, capacity, run.zoneRecord,
                                         run.language, mode == kIcrDigits, mode == kIcrNumbers, mode == kIcrLetters);
  }
  if (stop && stopped) *stopped = true;
  return status;
}

// Shifts the boxes by the crop and origin offsets divided by scale. It adds to the present values,
// so a second call would move them again. Base needs no change because it is relative to the top
// of the box.
void RecognitionData_MoveHandwriting(OcrZoneCharactersRecord* list, int32_t cropLeft, int32_t cropTop,
                                     int32_t originX, int32_t originY, double scale) {
  if (!list || !list->Characters || scale <= 0) return;
  const double r = 1.0 / scale;
  // Each part is truncated separately: with scale 2, 11 and 5 give 5 + 2 = 7, not 8.
  const int32_t dx = static_cast<int32_t>(cropLeft * r) + static_cast<int32_t>(originX * r);
  const int32_t dy = static_cast<int32_t>(cropTop * r) + static_cast<int32_t>(originY * r);
  for (uint32_t i = 0; i < list->Count; ++i) {
    OcrRect& b = list->Characters[i].Bounds;
    b.left += dx;
    b.right += dx;
    b.top += dy;
    b.bottom += dy;
  }
}

}  // namespace vkocr
