// The handwriting segmenter's packed records (little-endian, byte offsets
// fixed by the segmenter) read through small views, and the character
// models' outputs and one cell's reading.
#ifndef VKOCR_ICRRECORDS_H
#define VKOCR_ICRRECORDS_H

#include <cstdint>
#include <cstring>

#include "vkocr.h"

namespace vkocr {

namespace icr {

template <typename T>
T Read(const uint8_t* base, size_t offset) {
  T value;
  std::memcpy(&value, base + offset, sizeof(T));
  return value;
}

inline OcrRect ReadBox(const uint8_t* base, size_t offset) {
  return {Read<int32_t>(base, offset), Read<int32_t>(base, offset + 4), Read<int32_t>(base, offset + 8),
          Read<int32_t>(base, offset + 12)};
}

}  // namespace icr

// A connected component of the handwriting.
struct IcrComponentView {
  const uint8_t* p = nullptr;
  explicit operator bool() const { return p != nullptr; }
  int32_t ShapeFirst() const { return icr::Read<int32_t>(p, 16); }
  int32_t ShapeSecond() const { return icr::Read<int32_t>(p, 20); }
  OcrRect Box() const { return icr::ReadBox(p, 185); }
  int32_t Width() const { return icr::Read<int32_t>(p, 201); }
  int32_t Height() const { return icr::Read<int32_t>(p, 205); }
  int32_t Supported() const { return icr::Read<int32_t>(p, 233); }
  uint8_t Punctuation() const { return p[237]; }
};

namespace icr {

// Component i of a record that keeps its component array at 0 and their
// count at 8 (lines and segments alike); empty when out of range.
inline IcrComponentView ComponentAt(const uint8_t* p, int32_t i) {
  const uint8_t* const* array = Read<const uint8_t* const*>(p, 0);
  return {array && i >= 0 && i < Read<int32_t>(p, 8) ? array[i] : nullptr};
}

}  // namespace icr

// A line of handwriting (140 bytes).
struct IcrLineView {
  const uint8_t* p = nullptr;
  explicit operator bool() const { return p != nullptr; }
  int32_t ComponentCount() const { return icr::Read<int32_t>(p, 8); }
  IcrComponentView Component(int32_t i) const { return icr::ComponentAt(p, i); }
  int32_t Top() const { return icr::Read<int32_t>(p, 36); }
  int32_t Bottom() const { return icr::Read<int32_t>(p, 44); }
  int32_t UpperY() const { return icr::Read<int32_t>(p, 52); }
  int32_t LowerY() const { return icr::Read<int32_t>(p, 60); }
  int32_t BaseLine() const { return icr::Read<int32_t>(p, 80); }
  int32_t ReferenceHeight() const { return icr::Read<int32_t>(p, 84); }
};

// A segment of a word alternative (64 bytes).
struct IcrSegmentView {
  const uint8_t* p = nullptr;
  explicit operator bool() const { return p != nullptr; }
  int32_t ComponentCount() const { return icr::Read<int32_t>(p, 8); }
  IcrComponentView Component(int32_t i) const { return icr::ComponentAt(p, i); }
  IcrComponentView FirstComponent() const { return Component(0); }
  OcrRect Box() const { return icr::ReadBox(p, 12); }
  int32_t Index() const { return icr::Read<int32_t>(p, 28); }
  int32_t CellCount() const { return icr::Read<int32_t>(p, 44); }
  // The segment of cell i (52-byte cells, the first entry of their segment list).
  IcrSegmentView CellSegment(int32_t i) const {
    const uint8_t* cells = icr::Read<const uint8_t*>(p, 36);
    if (!cells || i < 0 || i >= CellCount()) return {};
    const uint8_t* const* list = icr::Read<const uint8_t* const*>(cells + 52 * i, 24);
    return {list ? list[0] : nullptr};
  }
  IcrLineView Line() const { return {icr::Read<const uint8_t*>(p, 48)}; }
  double Weight() const { return icr::Read<double>(p, 56); }
};

// Outputs of the seven character models for every cell: the classes of cell
// i in descending score order are classes[i * k .. i * k + k - 1].
struct IcrModelOutputs {
  struct Model {
    float* scores;
    int32_t* classes;
    int32_t k;
  };
  enum { kLetter, kDigit, kSymbol, kAlnum, kNumeric, kFull, kKind, kCount };
  Model models[kCount];
  // Cells the arrays hold: a cell index from the segmenter outside them reads nothing.
  int32_t cellCount;
};

// One cell's reading: the chosen code (32 undecided) and up to six
// alternatives tagged with the model that proposed them.
struct IcrCharCandidate {
  struct Alternative {
    int32_t code;
    float confidence;
    int32_t source;
  };
  int32_t code;
  float confidence;
  Alternative alternatives[6];
  int32_t count;
  int32_t kind;
  float kindConfidence;
};
static_assert(sizeof(IcrCharCandidate) == 92, "candidate record");

// Source tags of the alternatives.
enum : int32_t { kIcrSourceFull = 1, kIcrSourceLetter = 2, kIcrSourceDigit = 3, kIcrSourceSymbol = 4,
                 kIcrSourceAlnum = 5, kIcrSourceNumeric = 6 };

void IcrChar_Punctuation(IcrCharCandidate* candidate, int32_t mark);
void IcrChar_FromFullModel(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                           IcrSegmentView segment);
void IcrChar_FromAlnumModel(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                            IcrSegmentView segment);
void IcrChar_FromLetterModel(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                             IcrSegmentView segment, IcrLineView line);
IcrCharCandidate* IcrChar_FromLetterModelPair(const IcrModelOutputs* outputs, int32_t cell,
                                              IcrCharCandidate* candidate, IcrSegmentView segment, IcrLineView line);
void IcrChar_VoteNumeric(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate, int32_t mode);
void IcrChar_VoteDigitZone(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate, int32_t mode);
void IcrChar_VoteAllModels(const IcrModelOutputs* outputs, int32_t cell, IcrCharCandidate* candidate,
                           IcrSegmentView segment);

// The character of a model's class (0 for a class outside its table).
int32_t IcrModel_ClassCharacter(int32_t model, int32_t classIndex);

}  // namespace vkocr

#endif
