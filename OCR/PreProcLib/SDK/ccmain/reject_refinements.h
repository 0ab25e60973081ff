// A second stage of word rejection that no recognition pass calls: the image
// re-check of rejected characters (its classifier is absent, so it accepts
// nothing yet), the 1/I/l conflict re-check, doubtful neighbours of
// rejections, the mostly-rejected and no-alphanumeric rules; and the
// confusion sets read from the engine's data.
#ifndef ENGINE_REJECT_REFINEMENTS_H
#define ENGINE_REJECT_REFINEMENTS_H

#include <stdint.h>

struct sdk_instance;
struct WERD_RES;
struct ROW_RES;
class STRING;

// Instance error when the confusion-set file cannot be opened.
constexpr int32_t kConfusionFileError = -14;

// What the image re-check knows of a word.
struct RECHECK_CONTEXT {
  bool dict_permuter = false;
  bool dict_word = false;
  bool acceptable = false;
  bool good_quality = false;
};

// 1 or a failure status (-16 while a dictionary question has no answerer).
int refine_word_rejects(sdk_instance* instance, WERD_RES* word, ROW_RES* row);
int image_recheck_rejects(sdk_instance* instance, WERD_RES* word, ROW_RES* row);
int recheck_context(sdk_instance* instance, WERD_RES* word, ROW_RES* row, RECHECK_CONTEXT* context);
// The level (0 none .. 3) of a classifier answer (best a1 with score s1,
// second a2 with s2; 0 for no answer) for the word's character c.
int32_t image_recheck_decision(const sdk_instance* instance, char a1, double s1, char a2, double s2, char c,
                               const RECHECK_CONTEXT& context);
void conflict_recheck(sdk_instance* instance, WERD_RES* word);
void mark_dubious_neighbours(sdk_instance* instance, WERD_RES* word);
int no_alphanum_rule(sdk_instance* instance, WERD_RES* word, ROW_RES* row);

// out: the first confusion set (a whitespace-free token of the file
// "<data_prefix>confsets") holding the character, or empty. 1, or 2.
int read_confusion_sets(sdk_instance* instance, char character, STRING* out);

bool repeated_char_word(WERD_RES* word);
bool is_cased_letter(const sdk_instance* instance, int32_t unichar_id);

#endif
