// Static-template matches kept per instance. The word passes classify the
// same piece of ink many times over (every segmentation tried, the reading
// under the row hint, the second pass), and matching against the static
// templates depends only on the blob's features and on data that stay fixed
// while a page is read. The adapted templates change as the page is read,
// so their matches are never kept.
#ifndef ENGINE_STATIC_MATCH_CACHE_H
#define ENGINE_STATIC_MATCH_CACHE_H

#include <stdint.h>

#include "classify/intfx.h"
#include "classify/intmatcher.h"

class Classifier;
struct sdk_instance;
struct STATIC_MATCH;
struct STATIC_MATCH_CACHE;

// The kept match of these inputs (the normalisation factors stand for the
// rest of the blob's summary, which the match reads only through them): its pruner list once known
// (`static_match_pruned` >= 0), then the raw match of each listed class as
// it is made. None when nothing can be kept (out of memory).
STATIC_MATCH* find_static_match(sdk_instance* instance, const Classifier* classifier,
                                const INTEGER_FEATURE* features, int count, int32_t blob_length,
                                const uint8_t* norm_array);

// -1 until the pruner's list is kept; then its length, with the list.
int static_match_pruned(const STATIC_MATCH* match);
const PRUNER_RESULT* static_match_list(const STATIC_MATCH* match);
void keep_static_pruner_list(sdk_instance* instance, STATIC_MATCH* match, const PRUNER_RESULT* list, int pruned);

// The matcher's answer for entry i of the list (before the miss penalty):
// false when not made yet.
bool known_static_class_match(const STATIC_MATCH* match, int i, INT_RESULT* out);
void keep_static_class_match(STATIC_MATCH* match, int i, const INT_RESULT& result);

// Frees an instance's cache (with every match kept in it).
void free_static_match_cache(STATIC_MATCH_CACHE* cache);

#endif
