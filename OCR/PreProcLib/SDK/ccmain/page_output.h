// The last step of recognising a page: its words in reading order into the
// result buffer, each with how the line goes on after it, then the page
// corrections (Japanese script and size variants, Russian case, bold and
// italic), the final send, and optionally the map file beside the page.
#ifndef ENGINE_PAGE_OUTPUT_H
#define ENGINE_PAGE_OUTPUT_H

#include <stdint.h>
#include <stdio.h>

#include "ccstruct/geometry.h"

struct sdk_instance;
struct WERD;
struct WERD_RES;
struct TEXT_BLOCK;
struct PAGE_RESULT_ITERATOR;

// Instance error when the map file cannot be opened.
constexpr int32_t kMapFileError = -1490;

// send_at_end: the buffer had free slots when the page started; area: null,
// or only the words whose box centre lies inside it (edges included).
// 1, or the failure of a word or of a page correction.
int output_pass(sdk_instance* instance, PAGE_RESULT_ITERATOR* iterator, bool send_at_end, const BOX16* area);

// 0 (the line goes on), 10 (line feed) or 13 (a hard break).
uint8_t word_line_end_code(const WERD* word, const TEXT_BLOCK* block, const WERD* next_word,
                           const TEXT_BLOCK* next_block);

// Opens <language name><extension> in the current directory for writing;
// on failure records kMapFileError and leaves *file null. Always 1 unless
// the arguments are missing (-13).
int open_map_file(sdk_instance* instance, const char* extension, FILE** file);

// Words of blocks that hold one logical line over several rows end no line
// inside the block; the page's last word ends one.
void mark_joined_lines(PAGE_RESULT_ITERATOR* iterator);

// Called by the text export for each repeated-character word; nothing to do.
void api_hook_noop(WERD_RES* word);

#endif
