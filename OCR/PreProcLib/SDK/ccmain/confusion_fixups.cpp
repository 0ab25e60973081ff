/*
 * Settles characters whose shapes nearly coincide, using their neighbours, the blob boxes, the
 * ranked blob choices and the dictionary hook. The fix-ups rewrite the ids of a word's best choice
 * in place; fix_zero_and_oh and fix_dotless_i can then rebuild the text and lengths from them,
 * while fix_bar_ell_one touches the ids alone. one_ell_conflict works mainly on the text, reached
 * through byte offsets, and pairs it with the ids by index, so both must describe the same
 * characters when it runs. It reports doubt through a flag and, on request, in the word's reject
 * map.
 */
#include "ccmain/confusion_fixups.h"

#include <string.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/text_pattern.h"
#include "ccmain/word_blob_boxes.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

const CHAR_CODE_SET* set_of(const sdk_instance* instance) { return instance->current_char_set; }

// A null set or an id outside 0 to slot_count - 1 gives null, which the tests below turn into
// false. They can therefore be handed a negative id without a check of their own.
const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}
bool is_letter(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_alpha;
}
bool is_digit(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_digit;
}
// Both the letter flag and the case flag are needed. A letter without case is thus neither upper
// nor lower, although is_letter accepts it.
bool is_upper(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_alpha && s->is_upper;
}
bool is_lower(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_alpha && s->is_lower;
}
bool usable(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->enabled;
}

// Boxes of the recognised word's blobs, one per character while they last.
std::vector<BOX16> blob_boxes(const WERD_RES* word) { return word_blob_boxes(word->outword); }

// Reaches from at most a quarter x-height above the baseline to the
// x-height line or higher (baseline 64, x-height 128).
bool full_height(const BOX16& box) { return box.top >= 192 && box.bottom <= 96; }

const char* conflict_chars(sdk_instance* instance) { return instance->settings.rej_conflict_chars.string(); }
// strchr also finds the terminating null, so without the first test a zero byte would count as
// listed. The comparison is by single byte, not by whole character.
bool in_conflict_chars(sdk_instance* instance, char c) {
  return c != 0 && strchr(conflict_chars(instance), c) != nullptr;
}

// Byte offsets of the characters of a choice's text.
std::vector<int32_t> char_offsets(WORD_CHOICE* choice) {
  // unichar_lengths holds one byte count per character: lengths 1, 3, 1 give offsets 0, 1, 4. The
  // walk stops once an offset reaches the end of the text, so the result can be shorter than the
  // number of lengths, and callers must bound their index by its size.
  std::vector<int32_t> offsets;
  const char* lengths = choice->unichar_lengths.string();
  int32_t n = choice->unichar_lengths.length(), text_length = choice->text.length(), at = 0;
  for (int32_t i = 0; i < n && at < text_length; ++i) {
    offsets.push_back(at);
    at += static_cast<uint8_t>(lengths[i]);
  }
  return offsets;
}

// The position counts characters, not bytes. One outside the reject map is ignored, so a map
// shorter than the text does no harm.
void mark_conflict(sdk_instance* instance, WERD_RES* word, int32_t position) {
  if (position >= 0 && position < word->reject_map.length())
    word->reject_map[static_cast<int16_t>(position)].setrej_conflict_char(instance->settings);
}
}  // namespace

std::vector<BOX16> word_blob_boxes(const WERD* w) {
  std::vector<BOX16> boxes;
  if (!w) return boxes;
  const SLINK* first = w->blobs.first();
  if (!first) return boxes;
  // The blob list is circular: the walk ends on returning to the first link, not at a null. An
  // empty list has to be caught before the do loop, which would otherwise dereference null.
  const SLINK* p = first;
  do {
    // The same list type holds either kind of blob, and polygonal() alone tells which cast is
    // right.
    boxes.push_back(w->polygonal() ? static_cast<const POLY_BLOB*>(p)->bounding_box()
                                   : static_cast<const C_BLOB*>(p)->bounding_box());
    p = p->next;
  } while (p != first);
  return boxes;
}

// The type is cleared before the hook is looked for, so a caller that gets the failure status
// still reads 0, no word.
int dict_word_type(sdk_instance* instance, const WORD_CHOICE* choice, int32_t* type) {
  *type = 0;
  if (!instance->dict_word_hook) return VK_ERR_NOT_AVAILABLE;
  return instance->dict_word_hook(instance->dict_word_context, instance, choice, type);
}

int32_t first_alnum_index(const sdk_instance* instance, const WORD_CHOICE* choice) {
  const CHAR_CODE_SET* set = set_of(instance);
  for (int32_t i = 0; i < choice->length(); ++i)
    if (is_letter(set, choice->unichar_ids[i]) || is_digit(set, choice->unichar_ids[i])) return i;
  return -1;
}

// Gives -1 as well when the character index lies beyond the offsets that the text and lengths
// yield.
int32_t first_alnum_offset(const sdk_instance* instance, const WORD_CHOICE* choice) {
  int32_t index = first_alnum_index(instance, choice);
  if (index < 0) return -1;
  std::vector<int32_t> offsets = char_offsets(const_cast<WORD_CHOICE*>(choice));
  return index < static_cast<int32_t>(offsets.size()) ? offsets[index] : -1;
}

int32_t count_alpha_chars(const sdk_instance* instance, const WORD_CHOICE* choice) {
  int32_t n = 0;
  for (int32_t i = 0; i < choice->length(); ++i) n += is_letter(set_of(instance), choice->unichar_ids[i]);
  return n;
}

// A 1 is left out because it may itself be a misread stroke; a digit such as 7 is firmer evidence
// that the word is a number.
bool has_digit_other_than_1(const sdk_instance* instance, const WORD_CHOICE* choice) {
  const CHAR_CODE_SET* set = set_of(instance);
  for (int32_t i = 0; i < choice->length(); ++i) {
    int32_t id = choice->unichar_ids[i];
    if (is_digit(set, id) && !set->eq(id, "1")) return true;
  }
  return false;
}

// Walks the word from its second character and decides each 0 or O from its neighbours. The first
// character changes only through look-back, as in "0f" or "O.5". Returns -13 for missing input and
// 1 when the fix-up is switched off or does not apply.
int fix_zero_and_oh(sdk_instance* instance, WERD_RES* word) {
  if (!instance || !word || !word->best_choice || !instance->engine) return -13;
  const CHAR_CODE_SET* set = set_of(instance);
  if (!instance->engine->fix_confusions || !set) return 1;
  WORD_CHOICE* choice = word->best_choice;
  int32_t* w = choice->unichar_ids;
  const int32_t n = choice->length();
  // Outside caps_caps mode, one capital or digit that is not of full height leaves the whole word
  // as it is, since height then no longer separates capitals from small letters. Boxes pair with
  // characters by index, up to the shorter of the two.
  if (!instance->caps_caps) {
    std::vector<BOX16> boxes = blob_boxes(word);
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(boxes.size()); ++i)
      if ((is_upper(set, w[i]) || is_digit(set, w[i])) && !full_height(boxes[i])) return 1;
  }
  const int32_t Z = set->unichar_to_id("0"), O = set->unichar_to_id("O");
  if (!usable(set, Z) || !usable(set, O)) return 1;
  const int32_t small_o = set->unichar_to_id("o"), f = set->unichar_to_id("f");
  const CHAR_ID_TABLE& ids = instance->char_ids;
  auto zero_or_oh = [&](int32_t id) { return id == Z || id == O; };
  // U excludes O and D excludes 0, so a doubtful character is not taken as evidence for its
  // neighbour. C accepts a letter of either case, O included.
  auto U = [&](int32_t id) { return is_upper(set, id) && id != O; };
  auto D = [&](int32_t id) { return is_digit(set, id) && id != Z; };
  auto C = [&](int32_t id) { return is_upper(set, id) || is_lower(set, id); };
  auto stop_mark = [&](int32_t id) { return set->eq(id, ".") || set->eq(id, ","); };
  bool rebuild = false;
  int32_t i = 1;
  // k is the character being decided and moves ahead when a rule settles several at once; the next
  // round starts after it. The rules run in order on ids already rewritten, so moving one can
  // change what the later ones see.
  while (i < n) {
    int32_t k = i, r = i - 1;
    if (w[i - 1] == Z && w[i] == f && n == 2) {
      w[i - 1] = small_o;
      ++i;
      continue;
    }
    if (!zero_or_oh(w[i])) {
      ++i;
      continue;
    }
    // A 0 between two capitals is an O: "B0X" becomes "BOX".
    if (i + 1 < n && U(w[i - 1]) && U(w[i + 1])) {
      w[i] = O;
      rebuild = true;
    }
    if (U(w[i - 1]) && i + 2 < n && zero_or_oh(w[i + 1]) && U(w[i + 2])) {
      w[i] = O;
      k = i + 1;
      r = i;
      rebuild = true;
    }
    if (k > 1 && U(w[k - 2]) && U(w[k - 1]) &&
        (k == n - 1 || (k + 1 < n && !is_digit(set, w[k + 1]) && w[k + 1] != ids.l && w[k + 1] != ids.I))) {
      w[k] = O;
      rebuild = true;
    }
    // A code's letter prefix: one capital opening the word, the 0 or O, then
    // the hyphen before the code's figures ("PO-88315").
    if (k == 1 && U(w[0]) && k + 2 < n && w[k + 1] == ids.hyphen && is_digit(set, w[k + 2])) {
      w[k] = O;
      rebuild = true;
    }
    // A 0 still standing between letters takes the id of small o, as in "b0x". In a two-character
    // word the listed first letters do the same, as in "n0" or "T0".
    if (w[k] == Z) {
      if (C(w[k - 1]) && k + 1 < n && C(w[k + 1])) {
        w[k] = small_o;
      } else if (n == 2) {
        const char* starts[] = {"n", "N", "t", "T", "d", "D"};
        for (const char* s : starts)
          if (set->eq(w[0], s)) w[k] = small_o;
      }
    }
    // Between two digits other than 0 it is a zero: "1O5" becomes "105".
    if (D(w[k - 1]) && k + 1 < n && D(w[k + 1])) {
      w[k] = Z;
      rebuild = true;
    }
    // Three in a row after a digit are settled together: for "2OOO", k goes from 1 to 3 and the
    // word becomes "2000". Taken singly, the later ones would have a 0 before them, which D does
    // not accept.
    if (D(w[k - 1]) && k + 2 < n && zero_or_oh(w[k + 1]) && zero_or_oh(w[k + 2])) {
      w[k] = w[k + 1] = w[k + 2] = Z;
      r = k + 1;
      k += 2;
      rebuild = true;
    }
    // Two in a row after a digit become zeros unless a capital follows: "5OO%" becomes "500%".
    if (D(w[k - 1]) && k + 2 < n && zero_or_oh(w[k + 1]) && !is_upper(set, w[k + 2])) {
      w[k] = w[k + 1] = Z;
      r = k;
      k += 1;
      rebuild = true;
    }
    if (D(w[k - 1]) && k + 1 < n && !is_upper(set, w[k + 1])) w[k] = Z;
    // A full stop or comma before the character may be a decimal mark. An O in front of it becomes
    // 0, so "O.OO" ends as "0.00"; if neither a digit nor an O stands there, the character is left
    // alone.
    if (k > 1 && stop_mark(w[k - 1])) {
      int32_t& a = w[k - 2];
      if (a == O) {
        a = Z;
        rebuild = true;
      } else if (!is_digit(set, a)) {
        i = k + 1;
        continue;
      }
      // The whole run after the mark is turned to zeros and k ends just past it: in "7.OO5" it
      // stops at the 5.
      if (k < n && zero_or_oh(w[k])) {
        while (k < n && zero_or_oh(w[k])) w[k++] = Z;
        rebuild = true;
        i = k;
      } else {
        i = r + 1;
      }
      continue;
    }
    i = k + 1;
  }
  if (!rebuild) return 1;
  return choice->string_and_lengths(set, &choice->text, &choice->unichar_lengths);
}

// Rewrites ids only; text and unichar_lengths keep the earlier reading. Digits decide first, then
// the letters on either side of each stroke.
void fix_bar_ell_one(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count) {
  if (!instance || !word || !word->best_choice || !instance->engine) return;
  const CHAR_CODE_SET* set = set_of(instance);
  const CHAR_ID_TABLE& ids = instance->char_ids;
  if (!instance->engine->fix_confusions || !set || !usable(set, ids.vertical_bar) || !usable(set, ids.I)) return;
  WORD_CHOICE* choice = word->best_choice;
  int32_t* w = choice->unichar_ids;
  const int32_t n = choice->length();
  // Counted only when caps_caps is off. With it on, the counts stay 0, so neither rule that turns
  // strokes into 1 can apply and only the letter rules run.
  int32_t digits = 0, strokes = 0, others = 0;
  if (!instance->caps_caps) {
    std::vector<BOX16> boxes = blob_boxes(word);
    bool short_mark = false;
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(boxes.size()); ++i) {
      const int32_t id = w[i];
      const bool tall = full_height(boxes[i]);
      if (is_digit(set, id)) {
        ++digits;
        if (!short_mark && !tall) short_mark = true;
        if (short_mark && others > 0) return;
      } else if (id == ids.backslash || id == ids.slash || id == ids.full_stop || id == ids.hyphen ||
                 id == ids.comma) {
        if (short_mark && others > 0) return;
      } else if (id == ids.vertical_bar || id == ids.I || id == ids.l) {
        ++strokes;
        if (id == ids.I && !short_mark && !tall) short_mark = true;
        if (short_mark && others > 0) return;
      } else {
        if (short_mark) return;
        ++others;
        if (is_upper(set, id)) {
          if (!tall) return;  // short: the mark is set and others > 0
        } else {
          short_mark = false;
        }
      }
    }
  }
  // Digits with nothing but strokes and the listed punctuation make a number, so its strokes
  // become 1: "2l-I5" becomes "21-15".
  if (digits > 0 && others == 0) {
    for (int32_t i = 0; i < n; ++i)
      if (w[i] == ids.vertical_bar || w[i] == ids.I || w[i] == ids.l) w[i] = ids.digit_1;
    return;
  }
  if (n < 2) return;
  if (w[0] == ids.vertical_bar && is_letter(set, w[1])) {
    if (is_lower(set, w[1])) {
      // Before a small letter the opening bar takes the blob's second-ranked choice. The list is
      // circular, so with a single choice the next link is the same one, and a bar found there
      // becomes l. Without choices the bar stays. Before another letter it becomes I: "|N" gives
      // "IN".
      const BLOB_CHOICE* first = choices && count > 0 && choices[0] ? choices[0]->first_choice() : nullptr;
      if (first) {
        const BLOB_CHOICE* second = static_cast<const BLOB_CHOICE*>(first->next);
        int32_t id = second->unichar_id;  // the only choice when there is one
        w[0] = id == ids.vertical_bar ? ids.l : id;
      }
    } else {
      w[0] = ids.I;
    }
  }
  for (int32_t j = 1; j < n; ++j) {
    if (w[j] == ids.vertical_bar && is_letter(set, w[j - 1]) && j + 1 < n && is_lower(set, w[j + 1]))
      w[j] = ids.l;
    else if (w[j] == ids.I && is_lower(set, w[j - 1]) && j + 1 < n && is_lower(set, w[j + 1]))
      w[j] = ids.l;
    // In a mixed word a stroke between digits becomes 1 only if digits outnumber strokes and other
    // characters together. "12l4x" has 3 digits against 1 + 1, so it becomes "1214x".
    if ((w[j] == ids.l || w[j] == ids.vertical_bar) && strokes + others < digits && is_digit(set, w[j - 1])) {
      if (j + 1 == n) return;
      if (is_digit(set, w[j + 1])) w[j] = ids.digit_1;
    }
  }
}

// Characters, blobs and choice lists are matched by index, hence the exit when the character count
// differs from count. Inputs that are missing or do not apply give 1, not a failure.
int fix_dotless_i(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count) {
  if (!instance || !word || !word->best_choice || !word->outword || !instance->engine || !choices) return 1;
  const CHAR_CODE_SET* set = set_of(instance);
  const CHAR_ID_TABLE& ids = instance->char_ids;
  if (!instance->engine->fix_confusions || !set || !word->outword->polygonal() || !usable(set, ids.i)) return 1;
  WORD_CHOICE* choice = word->best_choice;
  const int32_t n = choice->length();
  if (n != count) return 1;
  const SLINK* first = word->outword->blobs.first();
  const SLINK* p = first;
  bool changed = false;
  // The list is circular, so p is set to null after the last blob; a word with fewer blobs than
  // characters then ends the loop early.
  for (int32_t i = 0; i < n && p; ++i, p = p->next == first ? nullptr : p->next) {
    if (choice->unichar_ids[i] != ids.i || !choices[i]) continue;
    const POLY_BLOB* blob = static_cast<const POLY_BLOB*>(p);
    const BOX16 box = blob->bounding_box();
    // With the baseline at 64 and the x-height line at 192, 224 is a quarter x-height of 32 above
    // that line. A top of exactly 224 does not qualify, nor does a bottom of 96.
    if (blob->outlines.length() != 1 || box.top <= 224 || box.bottom >= 96) continue;
    // Only the choice ranked next: a stroke ranked lower is no nearer
    // reading than the i's dot that touches its stem.
    const SLINK* head = choices[i]->first();
    // When the head is also the last entry there is no second choice, and its next link would lead
    // back to the i itself.
    if (!head || head == choices[i]->last) continue;
    const int32_t id = static_cast<const BLOB_CHOICE*>(head->next)->unichar_id;
    if ((id == ids.digit_1 || id == ids.l || id == ids.I) && usable(set, id)) {
      choice->unichar_ids[i] = id;
      changed = true;
    }
  }
  if (!changed) return 1;
  return choice->string_and_lengths(set, &choice->text, &choice->unichar_lengths);
}

// Judges a character by its first byte only, then marks it by character index, not by byte offset.
void reject_conflict_chars(sdk_instance* instance, WERD_RES* word) {
  if (!instance || !word || !word->best_choice) return;
  WORD_CHOICE* choice = word->best_choice;
  std::vector<int32_t> offsets = char_offsets(choice);
  const char* text = choice->text.string();
  for (int32_t i = 0; i < static_cast<int32_t>(offsets.size()); ++i)
    if (in_conflict_chars(instance, text[offsets[i]])) mark_conflict(instance, word, i);
}

// Tests run from cheapest to most costly, and the first that decides returns. A return of 1 means
// only that the test ran; the doubt is in conflict. update_map governs the reject map alone: a
// swapped first letter can stay in the text even when it is false.
int one_ell_conflict(sdk_instance* instance, WERD_RES* word, bool update_map, uint8_t* conflict) {
  if (!conflict) return -13;
  *conflict = 0;
  if (!instance || !word || !word->best_choice || !instance->engine) return -13;
  const CHAR_CODE_SET* set = set_of(instance);
  const sdk_engine& engine = *instance->engine;
  WORD_CHOICE* choice = word->best_choice;
  char* T = choice->text.string();
  const char* L = choice->unichar_lengths.string();
  std::vector<int32_t> offsets = char_offsets(choice);
  const int32_t n = static_cast<int32_t>(offsets.size());

  bool any_conflict_byte = false;
  for (const char* p = T; *p; ++p) any_conflict_byte |= in_conflict_chars(instance, *p);
  if (!any_conflict_byte) return 1;

  // Looks for one letter or digit outside the conflict list. If there is none, nothing in the word
  // can vouch for the doubtful characters, so it counts as doubtful as a whole.
  bool plain_alnum = false;
  for (int32_t i = 0; i < n && i < choice->length() && !plain_alnum; ++i) {
    int32_t id = choice->unichar_ids[i];
    plain_alnum = (is_letter(set, id) || is_digit(set, id)) && !in_conflict_chars(instance, T[offsets[i]]);
  }
  if (!plain_alnum) {
    if (update_map) reject_conflict_chars(instance, word);
    *conflict = 1;
    return 1;
  }

  // Code 7 counts only while conflict_doc_dict_counts is on, both as the permuter here and as the
  // dictionary type below.
  const uint8_t permuter = choice->permuter;
  const bool P = permuter == 6 || permuter == 8 || permuter == 9 || (permuter == 7 && engine.conflict_doc_dict_counts);
  int32_t type = 0;
  int status = dict_word_type(instance, choice, &type);
  if (status != 1) return status;
  const bool dictionary_word = type > 0 && (type != 7 || engine.conflict_doc_dict_counts);
  const int32_t f = first_alnum_index(instance, choice);
  const int32_t b = f >= 0 && f < n ? offsets[f] : -1;
  const bool one_byte = f >= 0 && f < n && static_cast<uint8_t>(L[f]) == 1;

  if ((dictionary_word && (engine.conflict_dict_word_any || P)) ||
      (!dictionary_word && engine.conflict_dict_perm_only && P)) {
    if (!one_byte) return 1;
    const char held = T[b];
    if (held != 'I' && held != 'l') return 1;
    T[b] = held == 'I' ? 'l' : 'I';
    status = dict_word_type(instance, choice, &type);
    T[b] = held;
    if (status != 1) return status;
    if (type == 7 || type <= 0) return 1;
    if (update_map) mark_conflict(instance, word, f);
    *conflict = 1;
    return 1;
  }

  // Here the reading was not accepted above, so the swap serves as a repair rather than a test. If
  // it makes no word, or only one of type 7, the held letter is put back and the later tests see
  // the original text.
  if (one_byte && (T[b] == 'l' || T[b] == 'I')) {
    const char held = T[b];
    T[b] = held == 'l' ? 'I' : 'l';
    status = dict_word_type(instance, choice, &type);
    if (status != 1) return status;
    if (type > 0 && type != 7) return 1;  // the swapped letter makes a word: it stays
    T[b] = held;
  }

  // Without a firm digit the word is judged by its letter pattern. In a lower-case or capitalised
  // word only the first letter or digit can be doubtful; an upper-case word passes; in other
  // patterns the listed characters are rejected throughout.
  if (!has_digit_other_than_1(instance, choice)) {
    int32_t pattern = 0;
    status = classify_word_text_pattern(set, instance, T, L, &pattern);
    if (status != 1) return status;
    if (pattern == TEXT_PATTERN_LOWER || pattern == TEXT_PATTERN_CAPITALISED) {
      if (b >= 0 && in_conflict_chars(instance, T[b])) {
        if (update_map) mark_conflict(instance, word, f);
        *conflict = 1;
      }
      return 1;
    }
    if (pattern == TEXT_PATTERN_UPPER) return 1;
    if (update_map) reject_conflict_chars(instance, word);
    *conflict = 1;
    return 1;
  }

  // With another digit present, a 1 is accepted if the word has no letters or its permuter is 5.
  // In "215" the 1 then passes, while in "A127" under another permuter it is marked if the
  // conflict list holds it.
  const bool ones_ok = count_alpha_chars(instance, choice) == 0 || permuter == 5;
  for (int32_t i = 0; i < n; ++i) {
    if (!in_conflict_chars(instance, T[offsets[i]])) continue;
    if (ones_ok && static_cast<uint8_t>(L[i]) == 1 && T[offsets[i]] == '1') continue;
    *conflict = 1;
    if (update_map) mark_conflict(instance, word, i);
  }
  return 1;
}
