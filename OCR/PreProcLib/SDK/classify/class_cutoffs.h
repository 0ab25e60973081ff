// Class cut-offs: the expected feature count of each class, which the class
// pruner uses to scale down classes that a blob has too few features for.
#ifndef ENGINE_CLASS_CUTOFFS_H
#define ENGINE_CLASS_CUTOFFS_H

#include <stdint.h>

#include "Engine/sdk_instance.h"

class Classifier;

constexpr int kDefaultClassCutoff = 1000;

// Sets all MAX_NUM_CLASSES entries to 1000, then reads the "pffmtable"
// component from the file's position through `end` (its last byte; negative:
// the file's end): text lines "<character> <value>" until the first line
// that does not give both, or a 32-bit count of entries of 24 bytes of text
// and a 32-bit value. "NULL" is the blank; characters outside the character
// set are skipped. 1, 0 for null arguments, -7 a short binary entry.
int read_class_cutoffs(const Classifier* classifier, SDK_FILE* file, int64_t end, bool binary, int16_t* cutoffs);

#endif
