// Reader of the stored integer templates ("inttemp" component): six format
// versions in either byte order, the font tables that follow them, and the
// merge of five digit classes from the engine's MICR data.
#ifndef ENGINE_INTTEMP_FILE_H
#define ENGINE_INTTEMP_FILE_H

#include <stdint.h>

#include "classify/intproto.h"

class Classifier;
struct SDK_FILE;
struct sdk_instance;

constexpr int kIntTempNewestVersion = 5;
constexpr int kIntTempShortRead = -7;

// 1 done; 2 out of memory; 0 malformed (counts beyond the limits, ids that
// do not fit, an unknown version); -7 a short read. On failure nothing is
// handed back. micr_path may be null (no digit merge then).
int ReadIntegerTemplates(Classifier* classifier, sdk_instance* instance, SDK_FILE* file, const char* micr_path,
                         bool merge_digits, INTEGER_TEMPLATES** out);

// Adds the prototypes of the MICR classes for "3", "8", "4", "9" and "6" to
// the classifier's classes of the same characters; 1 or 2.
int MergeDigitProtos(const Classifier* classifier, const INTEGER_TEMPLATES* micr, INTEGER_TEMPLATES* templates);

#endif
