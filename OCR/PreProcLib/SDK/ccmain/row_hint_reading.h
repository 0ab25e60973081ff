// Reading a word that already carries a row hint: once under the hint and
// once under the word's own hypothesis (unless the first reading is good
// enough), the choice between the two, and the installation of the
// winner's reading or a final reading under the reported winner.
#ifndef ENGINE_ROW_HINT_READING_H
#define ENGINE_ROW_HINT_READING_H

#include <stdint.h>

#include "ccmain/row_hint_choice.h"

// 1, 2, or the failing step's status (the tries freed). `conflict` gets the
// one-character "6" conflict of the choice.
int read_under_row_hint(Recognizer* recogniser, sdk_instance* instance, WERD* word, const HYPOTHESIS_INPUTS& inputs,
                        const PRECEDING_WORDS& preceding, READING_MIX_TEST mix_test, WERD_RES* result,
                        FIRST_PASS_PARTS* parts, bool* conflict);

// The placement measure of a row-hint reading (English): the summed
// position difference and the mismatch flag.
void measure_row_hint_try(const sdk_instance* instance, const WERD* word, const HYPOTHESIS_TRY& t,
                          HINT_TRY_COUNTS* counts);

// Whether a row-hint reading is good enough to stop after it.
bool row_hint_reading_is_good(const HYPOTHESIS_TRY& t);

#endif
