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

// What a match reads of one prototype, packed so that a blob's match
// against every class walks one array.
struct NORM_PROTO_ENTRY {
  float mean_y, mean_rx;
  float weight_y, weight_rx;
};

struct NORM_PROTO_SET {
  uint16_t param_count;
  PARAM_DESC* params;
  LIST* protos;  // one list of PROTOTYPE per class id
  int32_t class_count;
  // The lists packed by pack_norm_protos (null until then, or when memory
  // ran out): class c's prototypes with a mean are entries
  // first_entry[c] .. first_entry[c + 1] - 1, in list order.
  NORM_PROTO_ENTRY* entries;
  int32_t* first_entry;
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
// Packs the lists for norm_match_packed; the lists must not change after.
// 1; 2 with the set left unpacked; -13 for a null set.
int pack_norm_protos(NORM_PROTO_SET* set);
float norm_evidence(const CLASSIFY_SETTINGS* settings, float distance);
// 0 (a perfect match) .. 1; class 0 is the no-class entry.
float norm_match(const CLASSIFY_SETTINGS* settings, const NORM_PROTO_SET* set, int class_id,
                 const FLOAT_FEATURE* feature);
// norm_match from the packed entries; the set must be packed.
float norm_match_packed(const CLASSIFY_SETTINGS* settings, const NORM_PROTO_SET* set, int class_id,
                        const FLOAT_FEATURE* feature);

#endif
