/*
 * Keeps per-instance figures on the words read: a histogram of certainties for each of two passes,
 * and a capped heap of weak words that is allocated on first use and emptied by
 * release_weak_words.
 */
#include "ccmain/pass_tallies.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"

void SECOND_PASS_INSTANCE_FIELDS::release_weak_words() {
  for (int32_t i = 0; weak_words && i < weak_word_count; ++i) free(weak_words[i].text);
  free(weak_words);
  weak_words = nullptr;
  weak_word_count = 0;
}

double record_certainty(sdk_instance* instance, int32_t pass, float certainty) {
  if (!instance || pass < 1 || pass > 2) return 0;
  float scaled = -2.0f * certainty;
  int32_t bucket = 0;
  // The top is tested while the value is still a float, as casting one too large for int32_t is
  // undefined. A certainty of -3.2 gives 6.4 and bucket 6; a positive one stays in bucket 0.
  if (scaled >= static_cast<float>(kCertaintyTallySize - 1))
    bucket = kCertaintyTallySize - 1;
  else if (scaled > 0)
    bucket = static_cast<int32_t>(scaled);
  SECOND_PASS_INSTANCE_FIELDS& f = instance->second_pass;
  ++f.certainty_tally[pass - 1][bucket];
  return ++f.certainty_count[pass - 1];
}

int store_weak_word(sdk_instance* instance, const char* text, float certainty) {
  if (!instance || !text) return VK_ERR_INVALID_PARAMETER;
  SECOND_PASS_INSTANCE_FIELDS& f = instance->second_pass;
  if (!f.weak_words) {
    f.weak_words = static_cast<WEAK_WORD*>(calloc(kWeakWordCapacity, sizeof(WEAK_WORD)));
    if (!f.weak_words) return 2;
    f.weak_word_count = 0;
  }
  if (f.weak_word_count >= kWeakWordCapacity) return 1;
  char* copy = strdup(text);
  if (!copy) return 2;
  // The heap owns the copy until release_weak_words frees it.
  f.weak_words[f.weak_word_count].text = copy;
  f.weak_words[f.weak_word_count].certainty = certainty;
  ++f.weak_word_count;
  return 1;
}
