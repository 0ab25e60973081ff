/*
 * Builds a text row from a row's blob boxes in one walk round the circular box list. Box contents
 * collect in the walk state until a gap counts as a space, a repeated word lies before the next
 * box, or the walk returns to the first box; then they become a word. Blanks and fuzzy flags found
 * at a gap describe the word after it, so they wait in the state until that word is finished.
 * Repeated words are taken off the row at the start and merged back by position. Both public
 * makers share this walk and differ in how they judge a gap.
 */
#include "textord/prop_words.h"

#include <math.h>

#include <new>

#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "Engine/sdk_instance.h"
#include "textord/box_run_words.h"
#include "textord/pitch_fields.h"
#include "textord/spacing_measures.h"
#include "textord/word_break.h"
#include "vkstatus.h"

namespace {

void append_all(SLINK_LIST* to, SLINK_LIST* from) {
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

// Takes 64 bits so that the callers' coordinate differences cannot overflow before they are
// limited.
int16_t gap16(int64_t g) { return static_cast<int16_t>(g > 32767 ? 32767 : (g < -32767 ? -32767 : g)); }

struct WALK_STATE {
  sdk_instance* instance;
  TO_ROW* row;
  WERD_LIST repeated;   // taken from the row
  WERD_LIST words;      // made so far
  PBLOB_LIST polygons;  // the word in progress
  C_BLOB_LIST outlines;
  int32_t prev_x = -32767;
  // Right edge of the first waiting repeated word. The maximum stands for none left, which makes
  // every "lies before this box" test fail.
  int64_t next_rep_right = 2147483647;
  uint8_t blanks = 0;
  bool fuzzy_space = false, fuzzy_non_space = false;
  // True until the first break is passed; a word finished while it holds is marked first in the
  // row.
  bool start_pending = true;

  void next_repeated() {
    WERD* w = repeated.first_word();
    next_rep_right = w ? w->bounding_box().right : 2147483647;
  }
  // Moves the first repeated word to the words, its blanks from the gap
  // before it.
  void place_repeated(int32_t gap_before) {
    SLINK_ITERATOR it(&repeated);
    WERD* w = static_cast<WERD*>(it.extract());
    w->blank_count = repeated_word_blanks(instance, w, gap_before, row->spacing, true);
    w->set_flag(W_FUZZY_SPACE, false);
    w->set_flag(W_FUZZY_NON_SPACE, false);
    // The next gap is measured from this word's right edge, so prev_x must move before another
    // repeated word is placed.
    prev_x = w->bounding_box().right;
    words.append_element(w);
    next_repeated();
  }
  // The word in progress, with the pending values; nothing when it is empty.
  int finish_word() {
    // Having nothing gathered is a success, so the walk goes on without an empty word.
    if (polygons.is_empty() && outlines.is_empty()) return 1;
    WERD* word = new (std::nothrow) WERD;
    if (!word) return 2;
    // Tag 0: the word is proportional text. The tag byte reaches the result
    // records, where a set tag marks fixed-pitch (cell-made) words.
    int status = polygons.is_empty() ? word->init(&outlines, blanks, nullptr, 0)
                                     : word->init_polygonal(&polygons, blanks, nullptr, 0);
    if (status != 1) {
      WERD::destroyer(word);
      return status;
    }
    if (start_pending) word->set_flag(W_FIRST_IN_ROW, true);
    if (fuzzy_space)
      word->set_flag(W_FUZZY_SPACE, true);
    else if (fuzzy_non_space)
      word->set_flag(W_FUZZY_NON_SPACE, true);
    words.append_element(word);
    return 1;
  }
};

// One walk for both makers; gap_limit < 0 asks the word-break decision.
int make_row_words(sdk_instance* instance, TO_ROW* row, int32_t gap_limit, TEXT_ROW** out) {
  if (!instance || !instance->engine || !row || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  // An empty row succeeds with a null result, and returning here keeps the walk from reading a
  // first box that does not exist.
  if (row->blob_list.is_empty()) return 1;
  const bool decide = gap_limit < 0;
  WALK_STATE s{instance, row};
  append_all(&s.repeated, &row_repeated_words(row));
  s.next_repeated();

  BLOBNBOX_IT it(&row->blob_list);
  BLOBNBOX* first = static_cast<BLOBNBOX*>(it.data());
  int16_t prev_gap = 32767;
  if (s.next_rep_right < first->box.left) {
    // The row starts with a repeated word.
    WERD* w = s.repeated.first_word();
    s.place_repeated(0);
    // Nothing precedes the row's first word, so the blanks worked out by place_repeated are
    // overwritten.
    w->blank_count = 0;
    w->set_flag(W_FIRST_IN_ROW, true);
    s.start_pending = false;
    prev_gap = gap16(first->box.left - static_cast<int64_t>(w->bounding_box().right));
    // These blanks belong to the first word made from boxes and stay in the state until
    // finish_word.
    s.blanks = repeated_word_blanks(instance, w, prev_gap, row->spacing, true);
  }
  BOX16 next_box, prev_box;
  int16_t next_gap = 32767, next_xgap = 32767;
  // The walk looks one gap ahead, because the word-break decision wants the gaps on both sides of
  // the one being judged. This call supplies the first.
  peek_next_gap(row, it, &next_box, &next_gap, &next_xgap);

  int status = 1;
  for (;;) {
    BLOBNBOX* box = static_cast<BLOBNBOX*>(it.data());
    // A joined box leaves prev_x alone, so later gaps are measured from the last box that was not
    // joined.
    if (!box->joined) s.prev_x = box->box.right;
    take_box_blob(box, box->joined != 0, &s.polygons, &s.outlines);
    box = static_cast<BLOBNBOX*>(it.forward());
    // The list is circular, so meeting the first box again means the row is used up.
    const bool back = box == first;
    // Joined boxes and boxes without a blob never start a word; no gap is judged in front of them.
    if (!back && (box->joined || !box->has_blob())) continue;

    prev_box = next_box;
    // The gap to judge is copied out before the next peek overwrites it.
    int16_t gap = next_gap;
    int16_t xgap = next_xgap;
    if (!back) peek_next_gap(row, it, &next_box, &next_gap, &next_xgap);
    const bool repeated_here = s.next_rep_right < box->box.left;
    uint8_t blanks = 0;
    bool fuzzy_space = false, fuzzy_non_space = false, is_space = false;
    if (!repeated_here) {
      if (decide)
        is_space = make_word_break(instance, row, prev_gap, prev_box, gap, xgap, next_box, next_gap, &blanks,
                                   &fuzzy_space, &fuzzy_non_space);
      else
        is_space = gap > gap_limit;
    }
    if (!(repeated_here || is_space || back)) {
      prev_gap = gap;
      continue;
    }
    // Must run before the new blanks and flags are stored below, since the word being finished
    // still needs those from the gap in front of it.
    status = s.finish_word();
    if (status != 1) break;
    if (repeated_here) {
      // Every repeated word that lies before this box, in order.
      while (s.next_rep_right < box->box.left)
        s.place_repeated(s.repeated.first_word()->bounding_box().left - s.prev_x);
      // The gap now runs from the last repeated word: with its right edge at 120 and the box's
      // left at 150 it is 30. That sets the next word's blanks and later serves as the previous
      // gap.
      gap = gap16(box->box.left - static_cast<int64_t>(s.prev_x));
      WERD* last = static_cast<WERD*>(s.words.last);
      blanks = repeated_word_blanks(instance, last, gap, row->spacing, false);
      fuzzy_space = fuzzy_non_space = false;
    } else if (!decide) {
      blanks = 0;
    }
    // With no repeated words waiting, the last word made ends the row. The pointer is tested
    // because boxes without blobs may have produced no word.
    if (back && s.repeated.is_empty()) {
      if (WERD* last = static_cast<WERD*>(s.words.last)) last->set_flag(W_LAST_IN_ROW, true);
      break;
    }
    s.blanks = blanks;
    s.fuzzy_space = fuzzy_space;
    s.fuzzy_non_space = fuzzy_non_space;
    s.start_pending = false;
    prev_gap = gap;
    if (back) break;
  }
  // Repeated words beyond the last box are placed here, each gap measured from the word before it,
  // and the final one ends the row.
  if (status == 1 && !s.repeated.is_empty()) {
    while (!s.repeated.is_empty()) s.place_repeated(s.repeated.first_word()->bounding_box().left - s.prev_x);
    static_cast<WERD*>(s.words.last)->set_flag(W_LAST_IN_ROW, true);
  }
  if (status != 1) return status;  // the state's lists free what was gathered

  TEXT_ROW* text_row = new (std::nothrow) TEXT_ROW;
  if (!text_row) return 2;
  status = text_row->init_from_row(row, truncate_to_int16(row->kerning), truncate_to_int16(row->spacing));
  if (status == 1) {
    // The words move over only once the row is initialised, and the bounding box is recalculated
    // after they have arrived.
    append_all(&text_row->words, &s.words);
    status = text_row->recalc_bounding_box();
  }
  if (status != 1) {
    TEXT_ROW::destroyer(text_row);
    return status;
  }
  *out = text_row;
  return 1;
}

}  // namespace

uint8_t repeated_word_blanks(const sdk_instance* instance, const WERD* word, int32_t gap, float space_size,
                             bool before_word) {
  float spacing = mean_blob_spacing(word);
  // The limit scales with the word's own mean letter spacing: with a factor of 2 and a spacing of
  // 5, gaps up to 10 give no blanks.
  if (gap <= instance->engine->repeat_space_factor * spacing) return 0;
  if (!(space_size > 0)) return 1;
  double n = gap / static_cast<double>(space_size);
  n = before_word ? floor(n) : trunc(n);
  // Limited before the cast to fit uint8_t. A gap of 30 with a space size of 12 gives 2.5 and so 2
  // blanks; a gap of 6 gives 0.5, raised to 1.
  if (n >= 255) return 255;
  return n < 1 ? 1 : static_cast<uint8_t>(n);
}

int make_prop_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out) {
  return make_row_words(instance, row, -1, out);
}

int make_blob_words(sdk_instance* instance, TO_ROW* row, int32_t gap_limit, TEXT_ROW** out) {
  // A negative limit would select the word-break decision in the shared walk, so it becomes 0,
  // where every positive gap splits.
  if (gap_limit < 0) gap_limit = 0;
  return make_row_words(instance, row, gap_limit, out);
}
