// After the choice among the row-hypothesis tries: the confirmation
// reading of identity documents, the English re-checks of the winner (a "g"
// that should be "9", a lower rating, a better fit, case confusions, a
// joined "fi"), and the installation of the winning reading into the word
// result, taken over or read once more under the winning hypothesis.
#ifndef ENGINE_HYPOTHESIS_INSTALL_H
#define ENGINE_HYPOTHESIS_INSTALL_H

#include <stdint.h>

#include "ccmain/row_hypotheses.h"

struct WERD_RES;

// What the first pass keeps of a word beside its word result: the
// per-position blob-choice lists (in step with the best choice), and the
// flags the later passes read.
struct FIRST_PASS_PARTS {
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;  // owned
  bool doubtful = false;
  bool second_pass_chopping = true;
  FIRST_PASS_PARTS() = default;
  FIRST_PASS_PARTS(const FIRST_PASS_PARTS&) = delete;
  FIRST_PASS_PARTS& operator=(const FIRST_PASS_PARTS&) = delete;
  ~FIRST_PASS_PARTS() { release_lists(); }
  void release_lists();
};

// The try's reading becomes the word's: best and classifier choices, output
// word and choice lists move over; the word's old ones are freed.
void hand_over_try(HYPOTHESIS_TRY* t, WERD_RES* result, FIRST_PASS_PARTS* parts);

// The word results before this one in its row, nearest first (each with
// its best choice and source word), for the neighbour test.
struct PRECEDING_WORDS {
  const WERD_RES* const* results = nullptr;
  int32_t count = 0;
};

// The choice's outcome: the winning try and whether its reading is taken
// over (else the word is read once more under its hypothesis).
struct HYPOTHESIS_CHOICE {
  int32_t winner = 0;
  bool take_over = true;
};

// 1, 2, or the failing reading's status. The source word's row hint
// (current_line_fit) names the winning hypothesis afterwards; the tries'
// readings have moved into `result` and `parts` or are freed.
int confirm_and_install_hypothesis(Recognizer* recogniser, sdk_instance* instance, WERD* word,
                                   const HYPOTHESIS_INPUTS& inputs, const PRECEDING_WORDS& preceding,
                                   HYPOTHESIS_TRIES* tries, HYPOTHESIS_CHOICE choice, WERD_RES* result,
                                   FIRST_PASS_PARTS* parts);

// The English re-check of the winner (tries' working values as the choice
// left them); returns the winner it ends with. Changes only "I", "l" or "|"
// after "f" into "i" in the winner's best choice.
int32_t english_winner_check(const sdk_instance* instance, const CHAR_CODE_SET* set, const WERD* word,
                             const PRECEDING_WORDS& preceding, HYPOTHESIS_TRIES* tries, int32_t winner);

// Reads the word a final time under `fit` straight into the word result
// (chopping suspended, no reported values asked for).
int read_final_under(Recognizer* recogniser, sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit,
                     const HYPOTHESIS_INPUTS& inputs, WERD_RES* result, FIRST_PASS_PARTS* parts);

#endif
