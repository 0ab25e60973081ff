// Font attributes of words from the font configuration each character was
// matched with: italic and bold votes and the two most voted fonts per word,
// then per row and page, where words with too few votes take the page's.
#ifndef ENGINE_FONT_VOTES_H
#define ENGINE_FONT_VOTES_H

#include <stdint.h>

#include "ccstruct/choices.h"

class Classifier;
class HISTOGRAM;
struct sdk_instance;
struct WERD_RES;
struct ROW_RES;
struct PAGE_RESULT_ITERATOR;

// The word's votes from its best choice and per-character lists; 1, or 2.
int vote_word_fonts(const Classifier* recogniser, const sdk_instance* instance, WERD_RES* word,
                    BLOB_CHOICE_LIST_CLIST* lists);
// Row and page fonts, and the page's decision for words short of votes.
int vote_page_fonts(const Classifier* recogniser, PAGE_RESULT_ITERATOR* page);

void sum_row_font_votes(const ROW_RES* row, HISTOGRAM* fonts, int8_t* italic, int8_t* bold);
// The histogram's mode and its votes, or 255 and 0 when it is empty.
void take_font_vote_mode(HISTOGRAM* histogram, uint8_t* font_id, int8_t* votes);

#endif
