// Training sample output: in training mode every recognised character blob
// is appended, with its text and full character description, to a training
// file named after the instance's base name.
#ifndef ENGINE_TRAINING_OUTPUT_H
#define ENGINE_TRAINING_OUTPUT_H

#include <stdio.h>

#include "ccutil/engine_string.h"

struct sdk_instance;
struct CLASSIFY_CONTEXT;
struct CHOP_BLOB;
struct TEXT_ROW;

// The instance's share: the base name the language-data set-up stores, and
// the training file, open from the first sample until the instance ends.
struct TRAINING_OUTPUT {
  STRING base_name;
  FILE* file = nullptr;
  TRAINING_OUTPUT() = default;
  ~TRAINING_OUTPUT();
  TRAINING_OUTPUT(const TRAINING_OUTPUT&) = delete;
  TRAINING_OUTPUT& operator=(const TRAINING_OUTPUT&) = delete;
};

// Appends "\nUnknownFont <text> " and the blob's character description to
// "<base name>.tr". A file that cannot be opened records -5 in the instance
// and writes nothing (1 is still returned; the next sample tries again).
// `row` is the blob's text row; the blob is already baseline-normalised.
int LearnBlob(sdk_instance* instance, const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, const TEXT_ROW* row,
              const char* text);
// The same under a font name of the caller's: spaces become '_' (the
// sample line is split at spaces); an empty or null name is "UnknownFont".
int LearnBlobOfFont(sdk_instance* instance, const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob,
                    const TEXT_ROW* row, const char* font, const char* text);
void close_training_file(sdk_instance* instance);

#endif
