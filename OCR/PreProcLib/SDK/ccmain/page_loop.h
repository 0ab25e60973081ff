// The page loops: every recognition step over the word results of one page
// (slant correction, first pass, adaption, page confidence, second pass,
// fuzzy spaces, final pass, quality rejection, font voting, output), on the
// calling thread or with the two passes spread over the kernel thread pool.
#ifndef ENGINE_PAGE_LOOP_H
#define ENGINE_PAGE_LOOP_H

#include <stdint.h>

#include "ccmain/page_loop_fields.h"

struct BOX16;
struct PAGE_RESULT;
class Recognizer;
struct sdk_instance;

// Pass selector: everything, the first pass only, all but the first pass.
constexpr uint16_t kPageAllPasses = 0;
constexpr uint16_t kPageFirstPassOnly = 1;
constexpr uint16_t kPageSkipFirstPass = 2;

// 1 (also when the deadline passes or abort_check asks to stop), 2 out of
// memory, or the first failing step's status unchanged. target: words whose
// box centre lies inside it (left, bottom, right, top) or all when null.
int recognize_page_words(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page,
                         PROGRESS_MONITOR* monitor, const BOX16* target, uint16_t passes);
int recognize_page_words_threaded(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page,
                                  PROGRESS_MONITOR* monitor, const BOX16* target, uint16_t passes);


#endif
