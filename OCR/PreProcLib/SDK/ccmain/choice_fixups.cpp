/*
 * Repairs a word's best reading in place, with its blobs and choice lists. The two pair joins scan
 * the reading from left to right and pass each match to join_pair, which shortens the ids, the
 * output word's blobs and the choice lists together. The text is rebuilt once at the end, and only
 * if a pair was joined. The repeated-character check leaves the reading as it is and writes the
 * reject map instead.
 */
#include "ccmain/choice_fixups.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "ccmain/list_positions.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

// The pieces that can form half of a double quote: apostrophe, grave accent, and left or right
// curly quote.
bool is_single_quote(const char* text) {
  if (!text) return false;
  return strcmp(text, "'") == 0 || strcmp(text, "`") == 0 || strcmp(text, "\xE2\x80\x98") == 0 ||
         strcmp(text, "\xE2\x80\x99") == 0;
}

bool is_dash_piece(const char* text) { return text && (strcmp(text, "-") == 0 || strcmp(text, "~") == 0); }

// An id counts only if its slot is enabled, so a join cannot produce a character that is switched
// off in the set; -1 makes the callers leave the word unchanged.
int32_t enabled_id(const CHAR_CODE_SET* set, const char* text) {
  int32_t id = set->unichar_to_id(text);
  if (id < 0 || id >= set->slot_count || !set->slots[id].enabled) return -1;
  return id;
}

// A missing or empty list ranks below every real certainty, so join_pair treats it as the less
// certain one.
float first_certainty(const BLOB_CHOICE_LIST* list) {
  const BLOB_CHOICE* c = list ? list->first_choice() : nullptr;
  return c ? c->certainty : -FLT_MAX;
}

// Joins character at+1 onto character at, which becomes joined_id.
void join_pair(WORD_CHOICE* choice, WERD* outword, BLOB_CHOICE_LIST_CLIST* blob_choices, int32_t at,
               int32_t joined_id) {
  choice->unichar_ids[at] = joined_id;
  choice->remove_unichar_ids(at + 1, 1);
  if (outword) {
    POLY_BLOB* keep = static_cast<POLY_BLOB*>(list_element_at(&outword->blobs, at));
    SLINK* gone = list_unlink_at(&outword->blobs, at + 1);
    // The outlines must move before the blob is destroyed, since the destroyer takes what the blob
    // still holds.
    if (keep && gone) move_blob_outlines(keep, static_cast<POLY_BLOB*>(gone));
    if (gone) POLY_BLOB::destroyer(gone);
  }
  if (blob_choices) {
    auto* first = static_cast<BLOB_CHOICE_LIST*>(ptr_list_data_at(blob_choices, at));
    auto* second = static_cast<BLOB_CHOICE_LIST*>(ptr_list_data_at(blob_choices, at + 1));
    // The less certain list stands for the joined character.
    bool keep_first = first_certainty(second) > first_certainty(first);
    // With certainties -1 and -4 the first list is dropped and the -4 list stays; on a tie the
    // second stays.
    void* dropped = ptr_list_take_at(blob_choices, keep_first ? at + 1 : at);
    BLOB_CHOICE_LIST::delete_list(dropped);
  }
}

int rebuild_text(const CHAR_CODE_SET* set, WORD_CHOICE* choice) {
  return choice->string_and_lengths(set, &choice->text, &choice->unichar_lengths);
}

}  // namespace

// Splices two circular lists through their last pointers without copying. A, B plus C, D: B is
// linked to C and D back to A, and D becomes the last element, giving A B C D.
void move_blob_outlines(POLY_BLOB* receiver, POLY_BLOB* giver) {
  if (!receiver || !giver || giver->outlines.is_empty() || receiver == giver) return;
  SLINK_LIST& to = receiver->outlines;
  SLINK_LIST& from = giver->outlines;
  if (to.is_empty()) {
    to.last = from.last;
  } else {
    SLINK* to_first = to.last->next;
    to.last->next = from.last->next;
    from.last->next = to_first;
    to.last = from.last;
  }
  // Emptying the giver leaves the receiver as sole owner, so the giver can then be destroyed
  // without its former outlines.
  from.last = nullptr;
}

int join_quote_pairs(const CHAR_CODE_SET* set, WORD_CHOICE* choice, WERD* outword,
                     BLOB_CHOICE_LIST_CLIST* blob_choices) {
  if (!set || !choice) return VK_ERR_INVALID_PARAMETER;
  int32_t quote = enabled_id(set, "\"");
  if (quote < 0 || choice->length() < 2) return 1;
  bool joined = false;
  for (int32_t n = 0; n + 1 < choice->length(); ++n) {
    // Position alone decides here; the blobs are not compared. A joined double quote is no longer
    // a single quote, so three in a row become a double quote followed by a single one.
    if (is_single_quote(set->id_to_unichar(choice->unichar_ids[n])) &&
        is_single_quote(set->id_to_unichar(choice->unichar_ids[n + 1]))) {
      join_pair(choice, outword, blob_choices, n, quote);
      joined = true;
    }
  }
  return joined ? rebuild_text(set, choice) : 1;
}

int join_dash_pairs(const CHAR_CODE_SET* set, WORD_CHOICE* choice, WERD* outword,
                    BLOB_CHOICE_LIST_CLIST* blob_choices) {
  if (!set || !choice) return VK_ERR_INVALID_PARAMETER;
  int32_t dash = enabled_id(set, "-");
  if (dash < 0 || choice->length() < 2) return 1;
  bool joined = false;
  for (int32_t n = 1; n < choice->length(); ++n) {
    if (!is_dash_piece(set->id_to_unichar(choice->unichar_ids[n - 1])) ||
        !is_dash_piece(set->id_to_unichar(choice->unichar_ids[n])))
      continue;
    if (!outword) continue;  // touching cannot be told without the blobs
    const POLY_BLOB* a = static_cast<const POLY_BLOB*>(list_element_at(&outword->blobs, n - 1));
    const POLY_BLOB* b = static_cast<const POLY_BLOB*>(list_element_at(&outword->blobs, n));
    // Boxes with a gap between them stay two dashes: a right edge of 20 and a left edge of 21 do
    // not join, 20 and 20 do.
    if (!a || !b || a->bounding_box().right < b->bounding_box().left) continue;
    join_pair(choice, outword, blob_choices, n - 1, dash);
    joined = true;
  }
  return joined ? rebuild_text(set, choice) : 1;
}

// Counts each distinct id, then rejects every position that does not hold the winner. In "--x--"
// the dash counts four and the x one, so only the x is rejected.
int reject_odd_repeated_chars(const CHAR_CODE_SET* set, WERD_RES* word) {
  if (!set || !word || !word->best_choice) return VK_ERR_INVALID_PARAMETER;
  const WORD_CHOICE* choice = word->best_choice;
  int32_t space = set->unichar_to_id(" ");
  int32_t length = choice->length();
  int32_t* ids = nullptr;
  int32_t* counts = nullptr;
  if (length > 0) {
    ids = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(length)));
    counts = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(length)));
    if (!ids || !counts) {
      free(ids);
      free(counts);
      return ENGINE_NO_MEMORY;
    }
  }
  int32_t distinct = 0;
  for (int32_t i = 0; i < length; ++i) {
    int32_t id = choice->unichar_ids[i];
    int32_t k = 0;
    while (k < distinct && ids[k] != id) ++k;
    if (k == distinct) {
      ids[distinct] = id;
      counts[distinct++] = 0;
    }
    ++counts[k];
  }
  int32_t majority = -1, best = 0;
  for (int32_t k = 0; k < distinct; ++k)
    if (ids[k] != space && counts[k] > best) {
      best = counts[k];
      majority = ids[k];
    }
  free(ids);
  free(counts);
  // The reject map is indexed with 16 bits, so a longer reading is refused before the casts below.
  if (length > 32767) return VK_ERR_INVALID_PARAMETER;
  int status = word->reject_map.initialise(static_cast<int16_t>(length));
  if (status != 1) return status;
  for (int32_t i = 0; i < length; ++i)
    if (choice->unichar_ids[i] != majority) word->reject_map[static_cast<int16_t>(i)].setrej_bad_repetition();
  word->finished = 1;
  return 1;
}
