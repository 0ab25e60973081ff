// Statistical prototypes and feature-dimension descriptions in their text and
// binary file forms, read from a component of the language data, and their
// deep copies. Format errors are recorded in the instance's error record
// (-1512 to -1522) while the operation itself returns 1.
#ifndef ENGINE_PROTOTYPE_FILE_H
#define ENGINE_PROTOTYPE_FILE_H

#include <stdint.h>

#include "ccstruct/prototypes.h"
#include "classify/protos.h"

struct SDK_FILE;
struct sdk_instance;

constexpr int kProtoErrorSampleSize = -1512;
constexpr int kProtoErrorFirstWord = -1513;
constexpr int kProtoErrorSecondWord = -1514;
constexpr int kProtoErrorRange = -1515;
constexpr int kProtoErrorSamples = -1516;
constexpr int kProtoErrorMean = -1517;
constexpr int kProtoErrorVariance = -1518;
constexpr int kProtoErrorDistribution = -1519;
constexpr int kProtoErrorSignificance = -1520;
constexpr int kProtoErrorStyle = -1521;
constexpr int kProtoErrorValue = -1522;

// Reads a component from the file's current position through `end`, the
// absolute offset of its last byte as the language-data manager gives it
// (negative: to the file's end), in text or binary form.
class COMPONENT_READER {
 public:
  COMPONENT_READER(SDK_FILE* file, int64_t end, bool binary);
  bool binary() const { return binary_; }
  int get();  // next byte, or -1 at the end
  void unget(int c);
  bool at_end();
  // Text: a blank-delimited word (false at the end), a decimal, a float.
  bool word(char* out, int capacity);
  bool integer(int* out);
  bool number(float* out);
  // Binary: exactly n bytes.
  bool bytes(void* out, int64_t n);

 private:
  void skip_blanks();
  SDK_FILE* file_;
  int64_t left_;
  bool binary_;
  uint8_t buffer_[4096];
  int size_ = 0, at_ = 0;
  int pushed_ = -1;
};

int read_sample_size(sdk_instance* instance, COMPONENT_READER* in);
// 1 with the array (or null after a format error), 2, or -7.
int read_param_descs(sdk_instance* instance, COMPONENT_READER* in, uint16_t count, PARAM_DESC** out);
// 1 with the prototype (or null after a format error or at the end), 2, -7,
// or 0 for a binary vector count below 1.
int read_prototype(sdk_instance* instance, COMPONENT_READER* in, uint16_t count, PROTOTYPE** out);
int copy_param_descs(const PARAM_DESC* source, uint16_t count, PARAM_DESC** out);
int copy_prototype(sdk_instance* instance, const PROTOTYPE* source, uint16_t count, PROTOTYPE** out);

#endif
