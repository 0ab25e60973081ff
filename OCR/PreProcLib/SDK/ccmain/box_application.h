// Box application, a training mode: the page's words are carved along the
// boxes of the image's box file (one character a line) into one-blob words
// labelled with the box's character, so that training can learn from them.
#ifndef ENGINE_BOX_APPLICATION_H
#define ENGINE_BOX_APPLICATION_H

#include <stdint.h>

#include "ccstruct/geometry.h"
#include "ccutil/link_lists.h"

class CHAR_CODE_SET;
class Recognizer;
class STRING;
struct TEXT_BLOCK_LIST;
struct TEXT_ROW;
struct sdk_instance;

// Box tests of the training modes (touching counts as overlap). Major
// overlap: in each direction twice the overlap reaches the smaller extent.
bool box_overlap(const BOX16& a, const BOX16& b);
bool box_major_overlap(const BOX16& a, const BOX16& b);
bool box_x_overlap(const BOX16& a, const BOX16& b);
int32_t box_width(const BOX16& box);  // 0 for an empty box
int32_t box_height(const BOX16& box);

// A word's blobs are C_BLOBs with chain outlines or, when it is polygonal,
// POLY_BLOBs with polygon outlines; these serve both.
BOX16 any_blob_box(const SLINK* blob, bool polygonal);
SLINK_LIST* any_blob_outlines(SLINK* blob, bool polygonal);
BOX16 any_outline_box(const SLINK* outline, bool polygonal);
int sort_any_blobs(SLINK_LIST* blobs, bool polygonal);  // by left edge; 1 or 2

// Carves the page along the box file of the image (its name cut at the last
// '.', then ".box"), lines of the engine's box_page. A missing box file
// records -14 on the instance and leaves the page as it is (1).
int apply_box_file(Recognizer* recogniser, sdk_instance* instance, STRING* image_name, TEXT_BLOCK_LIST* blocks);
// The same along boxes given in memory, every word labelled "*"; the boxes
// that were not applied are counted into *failures.
int apply_box_list(sdk_instance* instance, int32_t box_count, const BOX16* boxes, TEXT_BLOCK_LIST* blocks,
                   int32_t* failures);

int clear_word_texts(TEXT_BLOCK_LIST* blocks);
// The image name cut at its last '.' with the extension appended.
int training_file_name(STRING* image_name, const char* extension, STRING* out);
// The text's class id in the box set, added when absent; -1 past the
// 8,192 classes of box training (or for a text the set cannot hold).
int box_char_id(CHAR_CODE_SET* set, const char* text, int32_t* id);
// The row whose outlines the box majorly covers; none when none or two.
TEXT_ROW* find_box_row(TEXT_BLOCK_LIST* blocks, const BOX16& box);
// Rows sorted, short classes rebalanced by copies, unlabelled or
// many-blob words and then empty rows removed. box_counts: 8,192 or none.
int finish_box_labels(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, const int16_t* box_counts);

// Moves the outlines the box majorly covers out of the row's words into new
// words appended to the row. *failures: 0 when applied, otherwise the
// number of problems (the box then makes no word).
int make_box_words(sdk_instance* instance, TEXT_ROW* row, const BOX16& box, int32_t class_id, int16_t* box_counts,
                   bool learn_fragments, bool labelling, int32_t* failures);

#endif
