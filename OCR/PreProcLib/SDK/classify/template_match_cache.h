// Template matches kept per instance. The word passes classify the same
// piece of ink many times over (every segmentation tried, the reading under
// the row hint, the second pass), and a match against a template set
// depends only on the blob's features and on data that stay fixed while the
// match is kept: the static templates for the whole page, the adapted ones
// until the next change to the set (see `ADAPTED_TEMPLATE_SET::version`).
#ifndef ENGINE_TEMPLATE_MATCH_CACHE_H
#define ENGINE_TEMPLATE_MATCH_CACHE_H

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "classify/intfx.h"
#include "classify/intmatcher.h"

class Classifier;
struct sdk_instance;
struct TEMPLATE_MATCH;
struct TEMPLATE_MATCH_CACHE;
struct SHARED_RAW_MATCHES;

// Raw static matches that every instance whose templates copy one set adds
// to and reads (under a lock of their own); null when out of memory.
std::shared_ptr<SHARED_RAW_MATCHES> new_shared_raw_matches();

enum TEMPLATE_SET_KIND { STATIC_TEMPLATE_SET = 0, ADAPTED_TEMPLATE_SET_KIND = 1 };

// The kept match of these inputs against the classifier's static or adapted
// templates: its pruner list once known (`kept_match_pruned` >= 0), then the
// raw match of each listed class as it is made. None when nothing can be
// kept (out of memory). The static match also reads the blob's
// normalisation factors, which follow from the summary's position, length
// and spreads (given for the static templates only, else none).
TEMPLATE_MATCH* find_template_match(sdk_instance* instance, const Classifier* classifier, TEMPLATE_SET_KIND kind,
                                    const INTEGER_FEATURE* features, int count, int32_t blob_length,
                                    const FEATURE_SUMMARY* summary);

// -1 until the pruner's list is kept; then its length, with the list.
int kept_match_pruned(const TEMPLATE_MATCH* match);
const PRUNER_RESULT* kept_match_list(const TEMPLATE_MATCH* match);
void keep_pruner_list(sdk_instance* instance, TEMPLATE_MATCH* match, const PRUNER_RESULT* list, int pruned);

// True when the list is kept with the answers of its first `entries`.
bool kept_match_complete(const TEMPLATE_MATCH* match, int entries);
// The matcher's answer for entry i of the list (before the miss penalty):
// false when not made yet.
bool known_class_match(const TEMPLATE_MATCH* match, int i, INT_RESULT* out);
void keep_class_match(TEMPLATE_MATCH* match, int i, const INT_RESULT& result);

// The raw match of a class kept for the match's features, met with any
// summary and blob length (an adapted class's while its counts and masks
// stay as they were, over the set's other changes).
bool known_raw_match(const TEMPLATE_MATCH* match, int class_id, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                     const uint32_t* config_mask, RAW_MATCH* out);
void keep_raw_match(sdk_instance* instance, TEMPLATE_MATCH* match, int class_id, const INTEGER_CLASS* cls,
                    const uint32_t* proto_mask, const uint32_t* config_mask, const RAW_MATCH& raw);

// The bytes an instance keeps of a set's matches before they start afresh
// (16 MB; tests lower it). Returns the previous limit.
size_t set_template_match_cache_limit(size_t bytes);

// Frees an instance's cache (with every match kept in it).
void free_template_match_cache(TEMPLATE_MATCH_CACHE* cache);
// Frees the instance's cache and leaves it without one; the next match starts
// a new cache.
void drop_template_matches(sdk_instance* instance);

#endif
