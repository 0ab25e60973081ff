/*
 * Turns the rows in progress of each block into text rows with words. Pitch is decided first and
 * spacing is measured second, since the row makers depend on both; each row then goes to the maker
 * that suits its pitch or script. Afterwards the words get their line sets, and the block's
 * spacing values are stored in its text block. A text row belongs to the code here until it is
 * appended to the target block, and is destroyed here if a step fails before that.
 */
#include "textord/word_making.h"

#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccutil/error_code.h"
#include "textord/blob_gap_estimate.h"
#include "textord/box_run_words.h"
#include "textord/fixed_pitch.h"
#include "textord/ja_zh_words.h"
#include "textord/ko_words.h"
#include "textord/pitch_fields.h"
#include "textord/prop_words.h"
#include "textord/row_lists.h"
#include "textord/vertical_columns.h"
#include "textord/word_lines.h"
#include "textord/word_revision.h"
#include "textord/word_spacing.h"
#include "vkstatus.h"

namespace {

constexpr uint16_t W_DONT_CHOP = 0x100;

// Corrected decisions count the same as the first ones, here and in is_proportional.
bool is_fixed(int32_t decision) { return decision == PITCH_FIXED || decision == PITCH_CORRECTED_FIXED; }
bool is_proportional(int32_t decision) {
  return decision == PITCH_PROPORTIONAL || decision == PITCH_CORRECTED_PROPORTIONAL;
}

void append_row(TEXT_BLOCK* block, TEXT_ROW* row) { block->rows.append_element(row); }

// The block's spacing values into its text block.
void write_block_values(TO_TEXT_BLOCK* block) {
  TEXT_BLOCK* text = block->source_block;
  // A fixed pitch of 0 means that the block has none, so it is proportional.
  text->proportional = block_fixed_pitch(block) == 0 ? 1 : 0;
  int16_t kern = truncate_to_int16(block_kern_size(block));
  // Clamped before the cast to a signed byte: a kern of 200 is stored as 127 and does not wrap to
  // a negative value.
  text->kerning = static_cast<int8_t>(kern > 127 ? 127 : (kern < -128 ? -128 : kern));
  text->spacing = truncate_to_int16(block_space_size(block));
  text->pitch = -1;
}

// A text row made now, with the row in progress it came from.
struct MADE_ROW {
  // Links the two so that the line fits, which run after all rows are made, can still read the
  // source row's mode and gradient.
  TEXT_ROW* text;
  TO_ROW* source;
};

// Finds the source by pointer and gives null for a row not made in this call. fit_row_word_lines
// refuses null, so the target block must hold no earlier rows.
TO_ROW* source_of(const MADE_ROW* made, int32_t count, const TEXT_ROW* text) {
  for (int32_t i = 0; i < count; ++i)
    if (made[i].text == text) return made[i].source;
  return nullptr;
}

}  // namespace

int make_row_from_ready_words(TO_ROW* row, TO_TEXT_BLOCK* block, TEXT_ROW** out) {
  if (!row || !block || !out) return VK_ERR_INVALID_PARAMETER;
  WERD_LIST& ready = row_repeated_words(row);
  // No ready words is a success with a null row, which the caller skips.
  if (ready.is_empty()) {
    *out = nullptr;
    return 1;
  }
  // Set before init_from_row, which is given this row.
  row->x_height = block->block_x_height;
  TEXT_ROW* text = new (std::nothrow) TEXT_ROW;
  if (!text) return ENGINE_NO_MEMORY;
  int status = text->init_from_row(row, truncate_to_int16(block_kern_size(block)),
                                   truncate_to_int16(block_space_size(block)));
  if (status == 1) {
    SLINK_ITERATOR it(&text->words);
    // The words move into the text row before its box is computed from them. If that fails, they
    // are destroyed together with the text row.
    it.add_list_after(&ready);
    status = text->recalc_bounding_box();
  }
  if (status != 1) {
    TEXT_ROW::destroyer(text);
    return status;
  }
  *out = text;
  return 1;
}

int make_block_words(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  if (block->row_list.is_empty()) return 1;
  TEXT_BLOCK* target = block->source_block;
  if (!target) return VK_ERR_INVALID_PARAMETER;
  const int32_t row_count = block->row_list.length();
  bool blob_words = false;
  int32_t gap_limit = 10000;
  // Decides for the whole block whether proportional rows are split by the plain gap limit or by
  // the spacing rules.
  int status = estimate_block_blob_gap(instance, block, &blob_words, &gap_limit);
  if (status != 1) return status;
  // One entry per row is enough, as a row makes at most one text row.
  MADE_ROW* made = static_cast<MADE_ROW*>(malloc(sizeof(MADE_ROW) * static_cast<size_t>(row_count)));
  if (!made) return ENGINE_NO_MEMORY;
  int32_t made_count = 0;

  status = 1;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    // The loop goes on after a failure, so later rows are passed over here and the first error is
    // kept.
    if (status != 1) return;
    TEXT_ROW* text = nullptr;
    const int32_t decision = row_pitch_decision(row);
    if (!row->blob_list.is_empty()) {
      if (is_fixed(decision)) {
        // Fixed-pitch rows depend on the hook being installed; without it the block fails.
        status = instance->fixed_pitch_words_hook ? instance->fixed_pitch_words_hook(instance, row, &text)
                                                  : VK_ERR_NOT_AVAILABLE;
      } else if (is_proportional(decision)) {
        if (blob_words) {
          status = make_blob_words(instance, row, gap_limit, &text);
        } else {
          status = make_prop_words(instance, row, &text);
          if (status == 1 && text) review_fuzzy_non_spaces(instance, text);
        }
      } else {
        // A row with blobs needs a pitch decision of one of the two kinds. If the check returns,
        // the row gives no words and the status stays good.
        engine_check(false, "FALSE", __FILE__, __LINE__);
        return;
      }
    } else {
      status = make_row_from_ready_words(row, block, &text);
    }
    if (status != 1) {
      // Not yet appended, so no list owns it. Rows appended earlier remain in the block.
      if (text) TEXT_ROW::destroyer(text);
      return;
    }
    if (!text) return;
    // A single row of one short fixed-pitch word may be chopped after all.
    if (row_count == 1 && text->words.length() == 1 && is_fixed(decision)) {
      WERD* word = static_cast<WERD*>(text->words.first());
      if (word->blobs.length() <= 11) word->set_flag(W_DONT_CHOP, false);
    }
    made[made_count++] = MADE_ROW{text, row};
    append_row(target, text);
  });
  if (status != 1) {
    free(made);
    return status;
  }

  // Totals over the block, taken before any revision so that each row is revised against the same
  // figures. Rows of 3 and 5 words give 6 gaps and 8 words.
  int32_t gaps = 0, words = 0;
  for_each_element<TEXT_ROW>(target->rows, [&](TEXT_ROW* text) {
    int32_t n = text->words.length();
    if (n > 0) gaps += n - 1;
    words += n;
  });
  status = for_each_element_status<TEXT_ROW>(target->rows, [&](TEXT_ROW* text) {
    int s = revise_prop_row_words(instance, block, text, gaps, words);
    // Lines are fitted after the revision, so that they belong to the words the row ends up with.
    if (s == 1) s = fit_row_word_lines(instance, text, source_of(made, made_count, text), recogniser);
    return s;
  });
  free(made);
  if (status != 1) return status;
  write_block_values(block);
  return 1;
}

int make_wide_script_block_words(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  if (block->row_list.is_empty()) return 1;
  TEXT_BLOCK* target = block->source_block;
  if (!target) return VK_ERR_INVALID_PARAMETER;
  int status = 1;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    // Rows without blobs are skipped, and their ready words are not used on this path.
    if (status != 1 || row->blob_list.is_empty()) return;
    TEXT_ROW* text = nullptr;
    // The column test comes before the script, so a column is split the same way in each wide
    // script.
    if (row->is_column)
      status = make_column_words(instance, row, &text);
    else if (instance->script_class == 3)
      status = make_ko_words(instance, row, &text);
    else
      status = make_ja_zh_words(instance, row, &text);
    // Fitted before the row is appended, so that on failure the row can still be destroyed here.
    if (status == 1 && text) status = fit_row_word_lines(instance, text, row, recogniser);
    if (status != 1) {
      if (text) TEXT_ROW::destroyer(text);
      return;
    }
    if (text) append_row(target, text);
  });
  if (status != 1) return status;
  write_block_values(block);
  return 1;
}

int make_words(sdk_instance* instance, const ICOORD* page_size, TO_TEXT_BLOCK_LIST* blocks, void* recogniser,
               float gradient) {
  if (!instance || !page_size || !blocks) return VK_ERR_INVALID_PARAMETER;
  const int16_t size[2] = {page_size->x, page_size->y};
  // Has to come first: the row makers are picked by the pitch decisions, and a failure here stops
  // the whole page.
  int status = compute_fixed_pitch(instance, size, blocks, true, recogniser, gradient, 0.0);
  if (status != 1) return status;
  report_alive(instance, 25);
  status = compute_word_spacing(instance, blocks);
  if (status != 1) return status;
  const bool wide = instance->wide_script;
  return for_each_element_status<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    return wide ? make_wide_script_block_words(instance, block, recogniser)
                : make_block_words(instance, block, recogniser);
  });
}

int make_words_of_page(sdk_instance* instance, TEXT_BLOCK_LIST*, TO_TEXT_BLOCK_LIST*, TO_TEXT_BLOCK_LIST* working,
                       void* recogniser, float gradient) {
  if (!instance || !working) return VK_ERR_INVALID_PARAMETER;
  // Stays 0 by 0 when there is no page image.
  ICOORD size(0, 0);
  if (const BITMAP_IMAGE* image = instance->page_image) {
    // Limits the size to what a 16-bit coordinate holds: a width of 40000 becomes 32767 and not a
    // negative number.
    size.x = static_cast<int16_t>(image->xsize > INT16_MAX ? INT16_MAX : image->xsize);
    size.y = static_cast<int16_t>(image->ysize > INT16_MAX ? INT16_MAX : image->ysize);
  }
  return make_words(instance, &size, working, recogniser, gradient);
}
