// Normalisation prototypes per class and the match of a blob's
// character-normalisation feature against them.
#ifndef ENGINE_NORMMATCH_H
#define ENGINE_NORMMATCH_H

#include <stdint.h>

#include "ccstruct/prototypes.h"
#include "classify/protos.h"
#include "cutil/plain_list.h"

struct CLASSIFY_SETTINGS;
struct FLOAT_FEATURE;
struct SDK_FILE;
struct sdk_instance;
class CHAR_CODE_SET;

struct NORM_PROTO_SET {
  uint16_t param_count;
  PARAM_DESC* params;
  LIST* protos;  // one list of PROTOTYPE per class id
  int32_t class_count;
};

constexpr int kCharNormY = 0, kCharNormLength = 1, kCharNormRx = 2, kCharNormRy = 3;

int new_norm_proto_set(int class_count, uint16_t param_count, NORM_PROTO_SET** out);  // 1 or 2
void free_norm_protos(NORM_PROTO_SET* set);
// Reads the "normproto" component from the file's position up to `end`
// (negative: the file's end); the set has one list per character of the set.
// 1 (format errors recorded in the instance, the prototypes read so far
// kept), 2, or -7.
int read_norm_protos(sdk_instance* instance, const CHAR_CODE_SET* char_set, SDK_FILE* file, int64_t end, bool binary,
                     NORM_PROTO_SET** out);
// Deep copy sized for the character set; 2 when its size differs from the source's.
int copy_norm_protos(sdk_instance* instance, const CHAR_CODE_SET* char_set, const NORM_PROTO_SET* source,
                     NORM_PROTO_SET** out);
float norm_evidence(const CLASSIFY_SETTINGS* settings, float distance);
// 0 (a perfect match) .. 1; class 0 is the no-class entry.
float norm_match(const CLASSIFY_SETTINGS* settings, const NORM_PROTO_SET* set, int class_id,
                 const FLOAT_FEATURE* feature);

#endif
