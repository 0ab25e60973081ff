/*
 * Judges a word's reading after recognition and, where it looks weak, gets a second reading and
 * merges the two. check_word_result goes through its tests in order, and most outcomes return
 * early: a blank reading fails, and a doubtful word or one with a good enough reading is left as
 * it is. For the second reading it borrows shared state, namely the special-pass flag, the line
 * fit's x-height and the word's transform, so the order of saving and restoring matters.
 */
#include "ccmain/result_check.h"

#include <math.h>
#include <string.h>

#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/list_positions.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/second_opinion.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMrzMode = 2;

// Spaces are one byte each, so leading bytes can be compared with the character count; any other
// character keeps the count below the length.
bool blank_text(WORD_CHOICE* choice) {
  const char* text = choice->text.string();
  if (choice->length() == 0 || !text || !*text) return true;
  int32_t blanks = 0;
  while (text[blanks] == ' ') ++blanks;
  return blanks >= choice->length();
}

// Each list puts the reading's character first: the ids before its old
// place move one down, ratings and certainties stay where they are.
void rotate_choice_ids(const WORD_CHOICE* choice, BLOB_CHOICE_LIST_CLIST* lists) {
  for (int32_t i = 0; i < choice->length(); ++i) {
    int32_t c = choice->unichar_ids[i];
    auto* list = static_cast<BLOB_CHOICE_LIST*>(ptr_list_data_at(lists, i));
    if (c <= 0 || !list || list->is_empty()) continue;
    int32_t carried = -1;
    bool found = false;
    // The list is circular, so the walk ends on coming back to the first element. This first walk
    // only checks that the id is present; rotating without it would push the last id out of the
    // list.
    const SLINK* first = list->first();
    const SLINK* p = first;
    do {
      auto* b = const_cast<BLOB_CHOICE*>(static_cast<const BLOB_CHOICE*>(p));
      if (b->unichar_id == c) {
        found = true;
        break;
      }
      p = p->next;
    } while (p != first);
    if (!found) continue;
    p = first;
    // With ids 5, 8, 3, 9 and the reading's character 3, the 3 is written first and each old id is
    // carried one place down until the old 3 is met, giving 3, 5, 8, 9.
    carried = c;
    do {
      auto* b = const_cast<BLOB_CHOICE*>(static_cast<const BLOB_CHOICE*>(p));
      int32_t here = b->unichar_id;
      b->unichar_id = carried;
      carried = here;
      if (here == c) break;
      p = p->next;
    } while (p != first);
  }
}

// Trusts blob heights only for 16 to 49 blobs, averaging over 18, with more than 80 percent within
// 2 of that average. In all other cases the hint stands.
float reestimated_x_height(const WERD* source, float hint) {
  int32_t n = source->blobs.length();
  if (n <= 15 || n >= 50) return hint;
  float sum = 0;
  const SLINK* first = source->blobs.first();
  const SLINK* p = first;
  do {
    BOX16 b = static_cast<const C_BLOB*>(p)->bounding_box();
    sum += b.null_box() ? 0.0f : static_cast<float>(b.top - b.bottom);
    p = p->next;
  } while (p != first);
  float average = sum / n;
  if (average <= 18) return hint;
  int32_t near = 0;
  float near_sum = 0;
  p = first;
  do {
    BOX16 b = static_cast<const C_BLOB*>(p)->bounding_box();
    float h = b.null_box() ? 0.0f : static_cast<float>(b.top - b.bottom);
    if (fabsf(h - average) <= 2) {
      ++near;
      near_sum += h;
    }
    p = p->next;
  } while (p != first);
  if (near <= 0.8f * n) return hint;
  // The test above guarantees at least one near blob, so the division is sound. Heights near 30
  // give an estimate of 20: a hint of 30 is replaced, since 20/30 is below 0.7, but a hint of 25
  // is kept at 0.8.
  float estimate = 2.0f / 3.0f * (near_sum / near);
  float low = estimate < hint ? estimate : hint, high = estimate < hint ? hint : estimate;
  return high > 0 && low / high < 0.7f ? estimate : hint;
}

}  // namespace

int check_word_result(const CHAR_CODE_SET* set, sdk_instance* instance, WERD_RES* word,
                      const RESULT_CHECK_INPUT* input, int32_t* next) {
  if (!set || !instance || !word || !word->best_choice || !input || !next) return VK_ERR_INVALID_PARAMETER;
  *next = kResultGoOn;
  WORD_CHOICE* best = word->best_choice;

  // 1. Empty or blank reading.
  if (blank_text(best)) {
    word->finished = 0;
    word->failed = 1;
    // The map's length is 16 bits wide, so a longer text is refused before the cast.
    if (best->length() > 32767) return VK_ERR_INVALID_PARAMETER;
    int status = word->reject_map.initialise(static_cast<int16_t>(best->length()));
    if (status != 1) return status;
    for (int16_t i = 0; i < word->reject_map.length(); ++i) word->reject_map[i].setrej_recog_failure();
    *next = kResultFailed;
    return 1;
  }
  word->failed = 0;
  // Characters, blobs and choice lists are matched by position from here on, so their counts must
  // agree.
  if (word->outword) ENGINE_CHECK(best->length() == word->outword->number_of_blobs());
  if (input->lists) ENGINE_CHECK(best->length() == input->lists->length());

  // 3. Doubtful words.
  const CHAR_ID_TABLE& id = instance->char_ids;
  if (instance->auto_second_pass && !word->doubtful && best->certainty < -7 && input->lists) {
    int32_t n = 0, semicolons = 0, colons = 0, equals = 0, tildes = 0, letters = 0, digits = 0;
    for (int32_t i = 0, count = input->lists->length(); i < count; ++i) {
      const BLOB_CHOICE* c = top_choice_at(input->lists, i);
      if (!c) continue;
      int32_t u = c->unichar_id;
      ++n;
      // The ids are compared only when not negative, so a negative choice id can never match a
      // table entry that is itself negative.
      if (u >= 0 && u == id.semicolon) ++semicolons;
      if (u >= 0 && u == id.colon) ++colons;
      if (u >= 0 && u == id.equals) ++equals;
      if (u >= 0 && u == id.tilde) ++tildes;
      if (u >= 0 && u < set->slot_count) {
        if (set->slots[u].is_alpha)
          ++letters;
        else if (set->slots[u].is_digit)
          ++digits;
      }
    }
    // The division is whole-numbered: of 8 top choices, 2 letters or digits make the word doubtful
    // and 3 do not. Below 4 choices, only a word with no letter or digit at all is caught by it.
    if (equals > 2 || tildes > 5 || semicolons > 5 || colons > 5 || n / 4 >= letters + digits) word->doubtful = 1;
  }

  // 4 and 5. Whether a second opinion is wanted.
  if (instance->special_pass) return 1;
  if (sdk_get_recognition_mode(instance) == kMrzMode || word->doubtful) return 1;
  const int32_t code = best->permuter;
  bool weak = (best->certainty < -4 || best->length() > 15) && (code == 10 || code <= 5);
  // A digit-six conflict asks for a second reading even when certainty, length and permuter give
  // no reason for one.
  if (!weak && !input->digit_six_conflict) return 1;
  if (!input->read || !input->row || !word->source_word || !word->source_word->current_line_fit || !word->outword ||
      !input->lists)
    return 1;

  // 6. The second reading.
  WERD* source = word->source_word;
  WORD_LINE_FIT* hint = source->current_line_fit;
  const float hint_x_height = hint->x_height;
  const uint8_t special_before = instance->special_pass;
  instance->special_pass = 1;
  NORM_TRANSFORM first_transform, second_transform;
  int status = (first_transform = word->denorm);
  WORD_CHOICE* choice = nullptr;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;
  WERD* copy = nullptr;
  if (status == 1) {
    choice = new (std::nothrow) WORD_CHOICE;
    lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
    if (!choice || !lists) status = ENGINE_NO_MEMORY;
  }
  if (status == 1) {
    // The new x-height applies to this copy alone and is put back at once, whether or not the copy
    // succeeded.
    hint->x_height = reestimated_x_height(source, hint_x_height);
    status = make_normalised_copy(instance, source, hint, input->row, input->block, &word->denorm, &copy);
    hint->x_height = hint_x_height;
  }
  // The copy was made through the word's own transform, so its result is saved here before the
  // first one returns.
  if (status == 1) status = (second_transform = word->denorm);
  if (status == 1) status = input->read(input->read_context, instance, copy, &second_transform, choice, &outword, lists);
  if (copy) WERD::destroyer(copy);
  if (status == 1) {
    rotate_choice_ids(choice, lists);
    instance->special_pass = 0;
    // The first reading refers to word->denorm by address, so its transform must be back in place
    // before the merge. Without a second output word there is no merge and the first reading
    // stands.
    status = (word->denorm = first_transform);
    if (status == 1 && outword) {
      WORD_READING one{best, word->outword, input->lists, &word->denorm};
      WORD_READING two{choice, outword, lists, &second_transform};
      status = merge_second_opinion(set, instance, hint, &one, &two);
    }
  }
  instance->special_pass = status == 1 ? 0 : special_before;
  // Everything the second reading produced is freed here on success and failure alike, so the
  // merge must not leave the word pointing into it. The lists' contents are cleared before the
  // container goes.
  if (lists) {
    lists->internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
    delete lists;
  }
  delete choice;
  if (outword) WERD::destroyer(outword);
  return status;
}
