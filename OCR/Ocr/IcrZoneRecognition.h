// Recognition of a handwritten zone's image: the outside segmenter splits it
// into words, segments and cells with feature vectors, the word model and
// the character models read them in chunks, and the zone assembly writes
// the characters. The outside operations come through a table, so a run can
// be driven by the ICR codec and the kernel's machine-learning engines or by
// doubles of them.
#ifndef VKOCR_ICRZONERECOGNITION_H
#define VKOCR_ICRZONERECOGNITION_H

#include <cstddef>
#include <cstdint>

#include "IcrRecords.h"
#include "vkbitmap_handle.h"
#include "vkocr.h"

namespace vkspellchecker {
class ISpellChecker;
}

namespace vkocr {

class OcrEngine;
struct OcrZoneEntry;

// The segmenter's feature vectors of one zone (60 bytes, packed).
#pragma pack(push, 1)
struct IcrFeatureVectors {
  uint32_t size;  // 60
  float* wordVectors;
  int32_t wordCount;
  uint8_t reserved0[12];
  int32_t floatsPerWord;
  float* cellVectors;
  int32_t cellCount;
  int32_t reserved1;
  int32_t cellRows;
  int32_t cellColumns;
  int32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(IcrFeatureVectors) == 60, "feature-vector record");
static_assert(offsetof(IcrFeatureVectors, wordCount) == 12, "word count");
static_assert(offsetof(IcrFeatureVectors, floatsPerWord) == 28, "floats per word vector");
static_assert(offsetof(IcrFeatureVectors, cellVectors) == 32, "cell vectors");
static_assert(offsetof(IcrFeatureVectors, cellCount) == 40, "cell count");
static_assert(offsetof(IcrFeatureVectors, cellRows) == 48, "cell dimensions");

// The outside operations a handwriting run calls.
struct IcrServices {
  int32_t (*segmentWordInfo)(void* bitmap, void* options, void* handle);
  int32_t (*getWordVectors)(void* handle, void* vectors);
  int32_t (*freeWordHandle)(void* handle);
  int32_t (*freeWordVectors)(void* vectors);
  // Model parts 1 to 8 (index 0 to 7).
  int32_t (*loadModel[8])(OcrEngine* engine, void** model, void* unused, int32_t* classes);
  void (*destroyModel)(void* model);
  // The model's text operation: a 32-byte label and a confidence per vector.
  int32_t (*modelText)(void* model, const float* vectors, int32_t count, char (*labels)[32], float* confidences);
  // The model's score operation: k scores and class indices per vector.
  int32_t (*modelScores)(void* model, const float* vectors, int32_t count, float* scores, int32_t* classes,
                         int32_t k);
};

// The ICR codec's and the kernel's functions; the kernel's engines offer no
// run operation here, so the model operations answer -16.
IcrServices IcrServices_Default();

// The zone's character-set mode from its CharacterFilters.
enum IcrZoneMode : int32_t { kIcrGeneral, kIcrDigits, kIcrNumbers, kIcrLetters };
IcrZoneMode IcrZone_Mode(int32_t characterFilters);
// Whether a model part runs in a mode.
bool IcrZone_ModelRuns(int32_t part, IcrZoneMode mode);

// Chunked runs of a model over vectors (chunk vectors at a time).
int32_t RecognitionData_RunModelText(const IcrServices& services, void* model, int32_t chunk, const float* vectors,
                                     int32_t count, int32_t floatsPerVector, char (*labels)[32], float* confidences);
int32_t RecognitionData_RunModelScores(const IcrServices& services, void* model, int32_t chunk, const float* vectors,
                                       int32_t count, int32_t rows, int32_t columns, float* scores, int32_t* classes,
                                       int32_t k);

// One handwritten zone over its cropped image (crop: the zone's part of the
// working bitmap). stop answers true when the user stopped the run; the
// caller then sets the page's stop flag (*stopped). The zone's list is
// replaced. 1, or the first failing status of the segmenter, a model or
// the assembly.
struct IcrZoneRun {
  OcrEngine* engine = nullptr;
  const IcrServices* services = nullptr;
  BITMAPHANDLE* crop = nullptr;
  int32_t characterFilters = 0;
  vkspellchecker::ISpellChecker* checker = nullptr;
  double scale = 1.0;
  bool isLastZone = false;
  int32_t language = 0;
  OcrZoneEntry* zoneRecord = nullptr;
  bool (*stop)(void* context) = nullptr;
  void* stopContext = nullptr;
};
int32_t RecognitionData_RecognizeHandwriting(const IcrZoneRun& run, OcrZoneCharactersRecord* list,
                                             uint32_t* capacity, bool* stopped);

// Moves a zone's characters from its crop into page pixels (scale: working
// bitmap pixels per page pixel).
void RecognitionData_MoveHandwriting(OcrZoneCharactersRecord* list, int32_t cropLeft, int32_t cropTop,
                                     int32_t originX, int32_t originY, double scale);

}  // namespace vkocr

#endif
