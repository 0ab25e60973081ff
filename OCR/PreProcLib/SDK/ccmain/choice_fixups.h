// Repairs of a word's best reading before its reject map is made: two single
// quotes become one double quote, two touching dash pieces one dash, and in a
// word of one repeated character the odd ones out are rejected. The choice,
// the output word's blobs and the per-character blob-choice lists stay in
// step (one entry each per character).
#ifndef ENGINE_CHOICE_FIXUPS_H
#define ENGINE_CHOICE_FIXUPS_H

#include "ccstruct/choices.h"

class CHAR_CODE_SET;
struct WERD;
struct WERD_RES;
struct POLY_BLOB;

// 1, or the failure of rebuilding the choice's text (the joins stay made).
int join_quote_pairs(const CHAR_CODE_SET* set, WORD_CHOICE* choice, WERD* outword,
                     BLOB_CHOICE_LIST_CLIST* blob_choices);
int join_dash_pairs(const CHAR_CODE_SET* set, WORD_CHOICE* choice, WERD* outword,
                    BLOB_CHOICE_LIST_CLIST* blob_choices);
// Rejects every character other than the most frequent non-space one and
// marks the word finished; 1, or 2.
int reject_odd_repeated_chars(const CHAR_CODE_SET* set, WERD_RES* word);

// The giver's outlines go, in order, after the receiver's last one.
void move_blob_outlines(POLY_BLOB* receiver, POLY_BLOB* giver);

#endif
