/*
 * Cuts a word's most doubtful blob in two, round after round, until the dictionary accepts the
 * reading, no blob yields a seam or the vector reaches 64 lists. A round picks a blob by its first
 * choice, has it cut, inserts the seam, classifies both pieces and puts their lists where the
 * blob's list stood; the dictionary then reads the word again. The blob chain, seam array and
 * choice vector describe the same word, so a cut at index i must reach all three at i. Generations
 * kept in the choices, together with the noted misses, limit which blobs are tried again.
 */
#include "wordrec/chop_loop.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "dict/choice_access.h"
#include "vkstatus.h"
#include "wordrec/chop_improve.h"
#include "wordrec/matchtab.h"

namespace {

// An id outside the set gives an empty string, not null, so callers can read its first byte
// without a check.
const char* text_of(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count ? set->slots[id].text : "";
}

// Whether a blob read as `c` is left alone by the chopper.
bool excluded(const BLOB_CHOICE* c, const char* text) {
  const char ch = text[0];
  const float k = c->certainty;
  // The test of ch comes first because strchr also finds the terminating zero, so empty text would
  // otherwise match this group. Certainties nearer zero are better: a 'K' at -4.2 is left alone,
  // one at -5.5 may be chopped.
  if (ch && strchr("AEGKPRTVXkvx", ch)) return k > -5.0f;
  switch (ch) {
    case 'M': return k > -2.25f;
    case 'N': case 'W': return k > -4.0f;
    case 'S': return k > -3.4f;
    case 'r':
      return k > -6.5f && abs(c->value_c - 192) <= 9 && abs(c->value_b - 64) <= 9 && abs(c->value_a - 105) <= 9;
    case 'w': return k > -3.0f;
    default:
      // These hold for uncut blobs alone: a '1' or 'l' is protected above -6, a '*' at whatever
      // certainty. A piece of an earlier cut has another generation and stays open to chopping.
      return choice_chop_generation(c) == 0 && (((ch == '1' || ch == 'l') && k > -6.0f) || ch == '*');
  }
}

// Grows the vector first, so when push_back fails nothing has been shifted and the list still
// belongs to the caller. Inserting x at 1 in a, b, c gives a, x, b, c.
int insert_list(BLOB_CHOICE_LIST_VECTOR* v, int32_t at, BLOB_CHOICE_LIST* list) {
  int status = v->push_back(nullptr);
  if (status != ENGINE_OK) return status;
  for (int32_t i = v->size() - 1; i > at; --i) (*v)[i] = (*v)[i - 1];
  (*v)[at] = list;
  return ENGINE_OK;
}

// The complement is negative for a g of zero or more, which is what pick_blob_to_chop skips:
// pieces of a generation 2 blob get 3, or -3 when frozen; from 0 they get 1 or -1.
void set_generations(BLOB_CHOICE_LIST* list, int32_t g, bool frozen) {
  for (BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c))
    set_choice_chop_generation(c, frozen ? ~g : g + 1);
}

bool missed_before(const CHOP_MISSES& misses, const CHOP_MISSES::MISS& now) {
  for (int32_t k = 0; k < misses.count; ++k) {
    const CHOP_MISSES::MISS& m = misses.misses[k];
    if (m.blob == now.blob && m.previous == now.previous && m.next == now.next && m.list == now.list &&
        m.char_id == now.char_id && m.generation == now.generation && m.rating == now.rating &&
        m.certainty == now.certainty)
      return true;
  }
  return false;
}

// A list about to be freed: its address may come back for another blob's.
void forget_list(CHOP_MISSES* misses, const BLOB_CHOICE_LIST* list) {
  // The last entry fills the gap, and k steps back so that the moved entry is tested too. The
  // order of misses carries no meaning.
  for (int32_t k = 0; k < misses->count; ++k)
    if (misses->misses[k].list == list) misses->misses[k--] = misses->misses[--misses->count];
}

// A blob just cut in place: its neighbours' misses were made beside the
// whole blob.
void forget_beside(CHOP_MISSES* misses, const CHOP_BLOB* blob) {
  for (int32_t k = 0; k < misses->count; ++k) {
    const CHOP_MISSES::MISS& m = misses->misses[k];
    if (m.blob == blob || m.previous == blob || m.next == blob) misses->misses[k--] = misses->misses[--misses->count];
  }
}

}  // namespace

int pick_blob_to_chop(const WORD_MATCH_DEPS& deps, sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices,
                      const char** text, int32_t* char_id, float ceiling, float* certainty, float* rating,
                      int32_t* generation, int32_t* index) {
  *index = -1;
  const double limit = instance && instance->engine ? instance->engine->chop_certainty_limit : -1.75;
  float best_rating = -FLT_MAX;
  for (int32_t i = 0; i < choices.size(); ++i) {
    const BLOB_CHOICE_LIST* list = choices[i];
    const BLOB_CHOICE* c = first_choice(list);
    // A missing list wins at once, even over a candidate found earlier in the scan and regardless
    // of the ceiling.
    if (!list) {
      *index = i;
      *text = "";
      *char_id = -1;
      *certainty = 0.0f;
      *rating = 0.0f;
      *generation = 0;
      return ENGINE_OK;
    }
    // A list without a choice gives nothing to judge: it is passed over.
    if (!c || choice_chop_generation(c) < 0) continue;
    const char* t = text_of(deps.charset, c->unichar_id);
    if (excluded(c, t)) continue;
    // Both bounds are strict and a tie keeps the earlier blob. With ratings 12, 30, 30 and a
    // ceiling of 30 the first blob is taken; with no ceiling it is the second.
    if (c->rating < ceiling && c->certainty < limit && (*index < 0 || c->rating > best_rating)) {
      best_rating = c->rating;
      *index = i;
      *text = t;
      *char_id = c->unichar_id;
      *certainty = c->certainty;
      *rating = c->rating;
      *generation = choice_chop_generation(c);
    }
  }
  return ENGINE_OK;
}

int chop_worst_blob(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word,
                    BLOB_CHOICE_LIST_VECTOR* choices, int32_t* index, SEAM_ARRAY** seams, bool* found,
                    CHOP_MISSES* misses) {
  *found = false;
  *index = -1;
  if (!instance || !word || !choices || !seams) return VK_ERR_INVALID_PARAMETER;
  float ceiling = FLT_MAX;
  for (;;) {
    const char* text = "";
    int32_t id = -1, generation = 0, i = -1;
    float certainty = 0.0f, rating = 0.0f;
    pick_blob_to_chop(deps, instance, *choices, &text, &id, ceiling, &certainty, &rating, &generation, &i);
    *index = i;
    if (i < 0) return ENGINE_OK;
    CHOP_IMPROVE_INPUT in;
    in.text = text;
    // Signed on purpose: a UTF-8 lead byte such as 0xC3 becomes -61, so codes outside ASCII are
    // negative.
    in.code = static_cast<int8_t>(text[0]);
    in.char_id = id;
    in.cw = certainty;
    in.rw = rating;
    in.generation = generation;
    CHOP_MISSES::MISS now{};
    if (misses) {
      now.blob = blob_at(word->first_blob, i);
      now.previous = i > 0 ? blob_at(word->first_blob, i - 1) : nullptr;
      now.next = now.blob ? now.blob->next_blob : nullptr;
      now.list = (*choices)[i];
      now.char_id = id;
      now.generation = generation;
      now.rating = rating;
      now.certainty = certainty;
    }
    CHOP_SEAM* seam = nullptr;
    uint8_t left_frozen = 0, right_frozen = 0;
    if (!misses || !missed_before(*misses, now)) {
      int status = improve_chop_of_blob(instance, word, i, *seams, in, deps.recognizer, deps.charset, &seam,
                                        &left_frozen, &right_frozen);
      if (status != ENGINE_OK) return status;
      // A blob without a list is not noted. Once the table is full, further misses are simply
      // tried again in later rounds.
      if (!seam && misses && now.list && misses->count < CHOP_MISSES::kKept) misses->misses[misses->count++] = now;
    }
    if (!seam) {
      const BLOB_CHOICE* first = first_choice((*choices)[i]);
      // A blob without a list would be picked again whatever the ceiling, so continuing would
      // never end. The step stops here with found still false.
      if (!(*choices)[i] || !first) return ENGINE_OK;
      // Because the ceiling is strict, this blob and others of equal rating drop out and the next
      // pick has a lower rating, which also makes the loop end.
      ceiling = first->rating;
      continue;
    }
    for (CHOP_BLOB* b = word->first_blob; b; b = b->next_blob) b->word_flag = static_cast<int8_t>(word->word_flag);
    CHOP_BLOB* blob = blob_at(word->first_blob, i);
    CHOP_BLOB* piece = blob->next_blob;
    CHOP_BLOB* previous = i > 0 ? blob_at(word->first_blob, i - 1) : nullptr;
    SEAM_ARRAY* grown = *seams;
    // The array handed back is stored before the status is looked at, so the caller holds the
    // current pointer on failure too.
    int status = insert_seam_at(instance, *seams, i, seam, piece, word->first_blob, &grown);
    *seams = grown;
    if (status != ENGINE_OK) {
      release_seam(seam);
      return status;
    }
    BLOB_CHOICE_LIST* old = (*choices)[i];
    if (misses) {
      forget_list(misses, old);
      forget_beside(misses, blob);
    }
    const BLOB_CHOICE* old_first = first_choice(old);
    // Read before the old list is freed below; both pieces derive their generation from it.
    const int32_t g = old_first ? choice_chop_generation(old_first) : 0;
    blob->chopped = 1;  // both pieces now come from a cut
    piece->chopped = 1;
    BLOB_CHOICE_LIST* left = nullptr;
    // The hint is instance state meant for this one call. It is cleared before the status check so
    // that a failure cannot leave it set for the next classification.
    instance->classify_piece_hint = static_cast<uint8_t>(blob->split_hint);
    status = classify_chopped_piece(deps.recognizer, instance, previous, blob, piece, &left);
    instance->classify_piece_hint = 0;
    if (status != ENGINE_OK) return status;
    set_generations(left, g, left_frozen != 0);
    if ((status = insert_list(choices, i, left)) != ENGINE_OK) {
      delete_blob_choice_list(left);
      return status;
    }
    // The insertion moved the old list to i + 1, the right piece's slot. It is nulled once freed,
    // so if classifying the right piece fails the vector holds no dangling pointer and still has a
    // slot for that piece.
    delete_blob_choice_list(old);
    (*choices)[i + 1] = nullptr;
    BLOB_CHOICE_LIST* right = nullptr;
    instance->classify_piece_hint = static_cast<uint8_t>(piece->split_hint);
    status = classify_chopped_piece(deps.recognizer, instance, blob, piece, piece->next_blob, &right);
    instance->classify_piece_hint = 0;
    if (status != ENGINE_OK) return status;
    set_generations(right, g, right_frozen != 0);
    (*choices)[i + 1] = right;
    *found = true;
    return ENGINE_OK;
  }
}

int chop_until_acceptable(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word,
                          BLOB_CHOICE_LIST_VECTOR* choices, SegmentationState* state, WORD_CHOICE* best,
                          WORD_CHOICE* raw, SEAM_ARRAY** seams, int16_t* ambiguity) {
  if (!deps.dict || !instance || !word || !choices || !state || !best || !raw || !seams)
    return VK_ERR_INVALID_PARAMETER;
  // improved starts true so that a word in which nothing can be cut leaves the ambiguity as the
  // caller passed it.
  bool changed = false, improved = true;
  CHOP_MISSES misses;
  for (;;) {
    const float before = best->rating;
    int32_t index = -1;
    bool found = false;
    int status = chop_worst_blob(deps, instance, word, choices, &index, seams, &found, &misses);
    if (status != ENGINE_OK) return status;
    if (!found) break;
    deps.dict->note_chunk_split(index);
    float limit = before;
    if ((status = deps.dict->permute_characters(instance, *choices, best, raw, &limit)) != ENGINE_OK) return status;
    improved = best->rating < before;
    // Sizes are taken after the cut: going from 3 to 4 lists passes 3, the joins there are now, to
    // set_n_ones, or 2, the joins before the cut, to insert_new_chunk.
    if (improved) set_n_ones(state, choices->size() - 1);
    else insert_new_chunk(state, index, choices->size() - 2);
    bool acceptable = false;
    changed = false;
    status = deps.dict->AcceptableChoice(instance, choices, best, ambiguity, false, &changed, &acceptable);
    if (status != ENGINE_OK) return status;
    if (acceptable || choices->size() > 63) break;
    if (changed && (status = store_match_choices(deps.recognizer, instance, word, choices)) != ENGINE_OK)
      return status;
    if (!improved && ambiguity) *ambiguity = -1;
  }
  // Leaving the loop on acceptance or on size skips the store inside it, so changes made by the
  // last AcceptableChoice are stored here.
  if (changed) {
    int status = store_match_choices(deps.recognizer, instance, word, choices);
    if (status != ENGINE_OK) return status;
  }
  if (!improved && ambiguity) *ambiguity = -1;
  return ENGINE_OK;
}
