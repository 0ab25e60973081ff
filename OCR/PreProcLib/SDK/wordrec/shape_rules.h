// The main shape-rule base of the character classifier: measures the blob
// once (box, outlines, side mark, edge grid) and runs one ordered chain of
// rules that settle look-alike characters; the first rule that ends wins.
#ifndef ENGINE_SHAPE_RULES_H
#define ENGINE_SHAPE_RULES_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct CHAR_ID_TABLE;
struct CHOP_BLOB;
struct CHOP_OUTLINE;
struct sdk_instance;

struct SIDE_MARK {
  uint8_t present, low, far;
  int32_t part_gap;
};

// What the prologue measures, shared by every block of the chain.
struct SHAPE_RULE_FRAME {
  RECOGNIZER_CLASSIFY_FIELDS* recogniser;
  sdk_instance* instance;
  const CHOP_BLOB* blob;
  const CHOP_OUTLINE* first;
  CHOICE_SLOTS* slots;
  const CHAR_ID_TABLE* ids;
  int32_t left, top, right, bottom;
  int32_t width, height;  // W and H (+1 sizes)
  float scale;            // normalised units per image pixel
  float pixel_height;
  int32_t outline_count, large_count;
  int32_t ink_area, half_perimeter;
  SIDE_MARK side_mark;
  int32_t grid[4096];  // edge grid, rows of 64
};

enum RULE_OUTCOME { RULE_NEXT, RULE_END };

void apply_shape_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                       BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                       BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list);
// The same as a decision stage of the classification entry.
void shape_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                       CHOICE_SLOTS* slots);

// Points the frame at the blob, its choices and the instance's ids; every
// rule stage starts from here and measures what it reads.
void shape_frame_begin(SHAPE_RULE_FRAME* f, RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                       const CHOP_BLOB* blob, CHOICE_SLOTS* slots);
// The box and outline count of the frame's blob.
void shape_frame_box(SHAPE_RULE_FRAME* f);
// The box, scale, ink area, half perimeter, outline counts and side mark.
void shape_frame_measure(SHAPE_RULE_FRAME* f);
// A small mark apart beside the rest of a blob of two or more outlines
// (needs the box and outline count).
void side_mark_analysis(SHAPE_RULE_FRAME* f);
// Fills the frame; RULE_END when the prologue settled the blob.
RULE_OUTCOME shape_rule_prologue(SHAPE_RULE_FRAME* f);
// Rules of the first block (first choices f to Z, the h/n pair,
// punctuation, v/w, t/f and thin strokes).
RULE_OUTCOME shape_rules_first_block(SHAPE_RULE_FRAME* f);
// Round characters, '=', strokes against '/', E/F, i and | against their
// look-alikes, ':' against z, 2, Z, '=' and '-'.
RULE_OUTCOME shape_rules_round_block(SHAPE_RULE_FRAME* f);
// U, 0 against G and C, '*', 8, '&', 6, o against c, 3, e, S, 5, f, o
// against a, the sign group and ':' from I, 2, Z, z.
RULE_OUTCOME shape_rules_sign_block(SHAPE_RULE_FRAME* f);
// The second block's entry branch and stroke letters (i, l, I, 1, |, t, f,
// j, r, T), slashes, C/G, curved letters with a hole and 'E' against '6'.
RULE_OUTCOME shape_rules_second_block(SHAPE_RULE_FRAME* f);
// The third block: lower-case pairs, strokes and punctuation against
// letters, digits against letters (first choices n through 1 and J).
RULE_OUTCOME shape_rules_third_block(SHAPE_RULE_FRAME* f);
// The last block (u/n/B/3 to the image-type rules); it always ends the
// chain, for Japanese with the similar-character re-scoring.
RULE_OUTCOME shape_rules_last_block(SHAPE_RULE_FRAME* f);

// Crossings of the outline's ring at height y (points exactly at y do not count).
int32_t crossings_at_height(const CHOP_OUTLINE* outline, int32_t y);
// The blob's large outlines (both box sides above (W + H) / 20); the count
// of them, with the first `room` in out[0..room-1] (the rest null).
int32_t large_outlines(const SHAPE_RULE_FRAME* f, const CHOP_OUTLINE** out, int room = 2);

#endif
