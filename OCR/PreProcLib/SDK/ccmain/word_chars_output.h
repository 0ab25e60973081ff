// The character records of one recognised word: each character blob mapped
// back to source-image pixels with its box, baselines, point size,
// confidence, blanks, end marks and (when asked) its style, a height class
// that lets the record writer correct upper/lower case, and a full record
// or a marker record for an unrecognised character.
#ifndef ENGINE_WORD_CHARS_OUTPUT_H
#define ENGINE_WORD_CHARS_OUTPUT_H

#include <stdint.h>

#include "ccstruct/geometry.h"
#include "ccutil/engine_string.h"
#include "ccutil/link_lists.h"

struct sdk_instance;
struct WERD_RES;
struct TEXT_BLOCK;
struct ROW_RES;
class CHAR_CODE_SET;

// 1, 2 when out of memory, or a style measurement's failure. text and
// lengths are the word's output text (UTF-8) and one length byte per
// character.
int output_word_chars(sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block, const ROW_RES* row,
                      STRING* text, STRING* lengths, const CHAR_CODE_SET* charset);

// Per blob of a baseline-normalised list (baseline 64, x-height line 192):
// its box's top and bottom, and the class bits 2 (below 50) and 1 (above 210).
void blob_height_classes(const SLINK_LIST* blobs, uint8_t* classes, int32_t* tops, int32_t* bottoms);

// Case classes of a word: n characters with their kinds (1 letter, 2 digit,
// 0 other), upper-case marks, bracket marks and blob tops and bottoms; the
// classes come in as blob_height_classes left them.
void word_height_classes(int32_t n, const uint8_t* kinds, const uint8_t* upper, const uint8_t* brackets,
                         const int32_t* tops, const int32_t* bottoms, uint8_t* classes);

int32_t point_size_from_pixels(int32_t pixels, int32_t resolution);
int32_t point_size_keep_close(int32_t pixels, int32_t resolution, int32_t previous);

// The spacing class a word's records carry.
uint8_t word_spacing_class(const WERD_RES* word, const ROW_RES* row);

#endif
