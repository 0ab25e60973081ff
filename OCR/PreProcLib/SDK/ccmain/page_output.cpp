/*
 * Sends a page's words to output_word one at a time, in the iterator's order, together with a code
 * for how the line ends after the word. output_pass drives the rest: it opens the optional map
 * file, lets mark_joined_lines settle the row-end flags unless the script is wide, walks the
 * words, then runs the corrections on the finished records. The flags must be settled before the
 * walk, because word_line_end_code reads them. While words are written the map file is shared
 * through instance->map_file.
 */
#include "ccmain/page_output.h"

#include <string.h>
#include <unistd.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/page_record_fixes.h"
#include "ccmain/page_style.h"
#include "ccmain/word_output.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "vkstatus.h"

namespace {

bool joins_lines(const TEXT_BLOCK* block) { return block && block->joins_lines != 0 && block->breaks_lines == 0; }

const TEXT_BLOCK* block_of(const BLOCK_RESULT* block) { return block ? block->block : nullptr; }

}  // namespace

uint8_t word_line_end_code(const WERD* word, const TEXT_BLOCK* block, const WERD* next_word,
                           const TEXT_BLOCK* next_block) {
  if (!word || !word->flag(W_LAST_IN_ROW)) return 0;
  // The page's last word and a change of block give 10 before boxes are compared, since room
  // measured in one block says nothing about a word in another.
  if (!next_word || !next_block || !block || next_block != block) return 10;
  if (next_word->blank_count > 0) return 13;
  BOX16 box = word->bounding_box(), next = next_word->bounding_box();
  // Block edge 1000, word edge 900 and spacing 10 leave room 90: a next word 80 wide would have
  // fitted and gives 13, while one 90 wide gives 10, because the test is strict.
  int16_t room = static_cast<int16_t>(block->outline.box.right - box.right - block->spacing);
  int16_t width = static_cast<int16_t>(next.right - next.left);
  return room > width ? 13 : 10;  // the next word would have fitted: a real break
}

int open_map_file(sdk_instance* instance, const char* extension, FILE** file) {
  if (!instance || !extension || !file) return VK_ERR_INVALID_PARAMETER;
  *file = nullptr;
  const char* name = instance->language_name.string();
  // The name is a language's, never a path: one that leads elsewhere is refused.
  bool plain_name = name && *name && !strchr(name, '/') && !strchr(name, '\\') && strcmp(name, ".") != 0 &&
                    strcmp(name, "..") != 0;
  // A refused name leaves *file null, so it is reported the same way as a failed open.
  if (plain_name) {
    std::string path = std::string(name) + extension;
    *file = sdk_fopen(path.c_str(), "w", __LINE__, __FILE__);
  }
  if (!*file) sdk_set_instance_error(instance, kMapFileError, L"cannot open the map file");
  return 1;
}

void api_hook_noop(WERD_RES*) {}

void mark_joined_lines(PAGE_RESULT_ITERATOR* it) {
  const TEXT_BLOCK* run = nullptr;
  WERD* previous = nullptr;
  for (WERD_RES* result = it->restart_page(); result; result = it->forward()) {
    WERD* word = result->source_word;
    if (!word) continue;
    const TEXT_BLOCK* block = block_of(it->block);
    // Taken before run changes below, while it still names the block of the preceding word.
    const bool leaves_run = run && run != block;
    if (joins_lines(block)) {
      word->set_flag(W_LAST_IN_ROW, false);
      word->joined_line = 1;
      run = block;
    } else {
      run = nullptr;
    }
    if (leaves_run) {
      word->joined_line = 0;
      // The row-end flag was cleared on the run's words, so its last one gets it back once a word
      // of another block turns up.
      if (previous) previous->set_flag(W_LAST_IN_ROW, true);
    }
    previous = word;
  }
  if (previous && !previous->flag(W_LAST_IN_ROW)) {
    previous->set_flag(W_LAST_IN_ROW, true);
    previous->joined_line = 0;
  }
}

int output_pass(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, bool send_at_end, const BOX16* area) {
  if (!instance || !instance->engine || !it) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  FILE* map = nullptr;
  if (s.write_map_file) {
    int status = open_map_file(instance, ".map", &map);
    if (status != 1) return status;
    if (!map) return 1;
  }
  instance->map_file = map;
  if (!instance->wide_script) mark_joined_lines(it);

  int status = 1;
  const TEXT_BLOCK* marked_block = nullptr;
  for (WERD_RES* word = it->restart_page(); word; word = it->forward()) {
    const WERD* source = word->source_word;
    if (area && source) {
      BOX16 box = source->bounding_box();
      int32_t x = (box.left + box.right) / 2, y = (box.bottom + box.top) / 2;
      if (x < area->left || x > area->right || y < area->bottom || y > area->top) continue;
    }
    const TEXT_BLOCK* block = block_of(it->block);
    const TEXT_BLOCK* next_block = block_of(it->next_block);
    if (s.write_block_marks && map && block != marked_block) {
      fprintf(map, "|^~tr%d\n", block ? block->index_value : 0);
      marked_block = block;
    }
    bool last_of_unit = !it->next_word || (s.write_block_marks && next_block != block);
    const WERD* next_source = it->next_word ? it->next_word->source_word : nullptr;
    uint8_t code = word_line_end_code(source, block, next_source, next_block);
    status = output_word(instance, it, code, last_of_unit, send_at_end);
    if (status != 1) break;
  }
  if (status == 1 && instance->script_class == 1) {
    // Has to run before the size fix, which sets char_id to -1 in records it resolves; the script
    // fix skips such ids and could no longer compare neighbours.
    status = kana_script_fix(instance);
    if (status == 1) status = kana_size_variant_fix(instance);
  }
  if (status == 1 && instance->script_class == 4) status = cyrillic_case_fix_page(instance, instance->current_char_set);
  if (status == 1 && instance->recognize_font_attributes) status = page_font_attribute_pass(instance);
  if (status == 1 && send_at_end) resbuf_send_text(instance, 0);  // the reader's answer changes nothing here

  // Reached after a failed word too, so the file is closed in either case. fflush comes before
  // fsync, which cannot see text still held in the stdio buffer.
  if (map) {
    if (s.write_block_marks) fputs("|^~tr\n", map);
    fputs("\n", map);
    fflush(map);
    fsync(fileno(map));
    sdk_fclose(map, __LINE__, __FILE__);
    instance->map_file = nullptr;
  }
  return status;
}
