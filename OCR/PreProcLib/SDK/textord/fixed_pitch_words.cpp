/*
 * Cuts a row's blob boxes at each character-cell edge from left to right and gathers the pieces
 * left of the edge into the word in progress, while the pieces right of it wait for the next edge.
 * An edge with nothing to its left closes the word, and the gap becomes the blank count of the
 * word that follows. CELL_WALK carries this state from edge to edge, so the edges must be taken in
 * list order. Finished words stay in the walk's own list until the end, and only then move to a
 * new TEXT_ROW.
 */
#include "textord/fixed_pitch_words.h"

#include <math.h>

#include <algorithm>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/box_run_words.h"
#include "textord/cell_edge_chop.h"
#include "textord/pitch_fields.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

namespace {

constexpr uint16_t W_DONT_CHOP = 0x100;
constexpr uint16_t W_REP_CHAR = 0x200;

// Unlinks the element without freeing it; callers first make sure that the list is not empty.
SLINK* take_first(SLINK_LIST* list) {
  SLINK_ITERATOR it(list);
  return it.extract();
}

// Blank counts are a byte: a wide gap saturates instead of wrapping round.
uint8_t add_blanks(uint8_t blanks, int32_t from, int32_t to, float pitch) {
  if (from >= to) return blanks;
  // Rounds to the nearest whole cell: at a pitch of 20, a gap of 49 gives 2 and a gap of 50 gives
  // 3.
  const float cells = floorf(static_cast<float>(to - from) / pitch + 0.5f);
  if (!(cells < 255.0f - blanks)) return 255;  // also a pitch of 0
  return cells <= 0 ? blanks : static_cast<uint8_t>(blanks + static_cast<int32_t>(cells));
}

int16_t left_of_first(const WERD_LIST& words) {
  WERD* w = words.first_word();
  // No int16_t edge is greater than 32767, so the loops that test rep_left < edge stop once the
  // list is empty.
  return w ? w->bounding_box().left : 32767;
}

struct CELL_WALK {
  sdk_instance* instance;
  TO_ROW* row;
  float pitch;
  WERD_LIST repeated;
  WERD_LIST words;
  // Points at an element of words and does not own it.
  WERD* last = nullptr;
  // Left pieces belong to the cell being closed; right pieces are carried over its edge into the
  // next cell.
  OUTLINE_LIST left_polygons, right_polygons;
  CHAIN_OUTLINE_LIST left_outlines, right_outlines;
  PBLOB_LIST polygons;  // the word in progress
  C_BLOB_LIST outlines;
  // Everything left of this x is already accounted for: it is the last edge passed, or the right
  // edge of a repeated word reaching beyond it.
  int16_t prev_chop = 0;
  int16_t rep_left = 32767;
  uint8_t blanks = 0;
  bool start_pending = true;

  void place_repeated() {
    if (WERD* w = place_repeated_word(&repeated, &rep_left, &prev_chop, &blanks, pitch, &words)) last = w;
  }
  // The word in progress; nothing when it has no blobs.
  int finish_word() {
    if (polygons.is_empty() && outlines.is_empty()) return 1;
    // Two neighbouring words made from cells need at least one blank, even if the empty cell
    // between them was so narrow that it rounded to 0. After a repeated word, or at the row start,
    // 0 stands.
    if (blanks == 0 && last && !last->flag(W_REP_CHAR)) blanks = 1;
    WERD* word = new (std::nothrow) WERD;
    if (!word) return 2;
    int status = !polygons.is_empty() ? word->init_polygonal(&polygons, blanks, nullptr, 1)
                                      : word->init(&outlines, blanks, nullptr, 1);
    if (status != 1) {
      WERD::destroyer(word);
      return status;
    }
    word->set_flag(W_DONT_CHOP, true);
    if (start_pending) word->set_flag(W_FIRST_IN_ROW, true);
    start_pending = false;
    words.append_element(word);
    last = word;
    return 1;
  }
  // The pieces left of this edge as one blob of the word in progress.
  int take_cell_blob(uint8_t inverse) {
    if (!left_polygons.is_empty()) {
      POLY_BLOB* blob = new (std::nothrow)
          POLY_BLOB(&left_polygons, 0, 0, inverse, instance->image_scale_x, instance->image_scale_y);
      if (!blob) return 2;
      polygons.append_element(blob);
      return 1;
    }
    C_BLOB* blob = new (std::nothrow) C_BLOB(&left_outlines, instance->image_scale_x, instance->image_scale_y);
    if (!blob) return 2;
    blob->all_reversed = inverse;
    outlines.append_element(blob);
    return 1;
  }
  int cell(int16_t chop_x, float tolerance) {
    uint8_t inverse = 0;
    BLOBNBOX* box;
    // The loop stops at the first box that starts right of the edge, so the boxes must be in order
    // of their left edges.
    while ((box = row->blob_list.first_box()) != nullptr && box->box.left <= chop_x) {
      take_first(&row->blob_list);
      if (!box->outline_blob && !box->polygon_blob) {
        destroy_blob_box(box);
        continue;
      }
      if (box->outline_blob && box->outline_blob->all_reversed)
        inverse = box->outline_blob->all_reversed;
      else if (box->polygon_blob && box->polygon_blob->all_reversed)
        inverse = box->polygon_blob->all_reversed;
      int status = chop_blob_at_cell_edge(instance, box, chop_x, &left_polygons, &right_polygons, &left_outlines,
                                          &right_outlines, tolerance);
      if (status != 1) {
        // The box is already unlinked from the row, so on failure nothing else would free it.
        destroy_blob_box(box);
        return status;
      }
    }
    const bool pending = !right_polygons.is_empty() || !right_outlines.is_empty();
    // A blob can span several cells. With edges at 120 and 140, one from 105 to 135 leaves 120 to
    // 135 waiting after the first edge; if no new box starts before 140, this call without a box
    // handles those pieces. Otherwise the cell would count as empty and split the word.
    if (pending && left_polygons.is_empty() && left_outlines.is_empty()) {
      int status = chop_blob_at_cell_edge(instance, nullptr, chop_x, &left_polygons, &right_polygons,
                                          &left_outlines, &right_outlines, tolerance);
      if (status != 1) return status;
    }
    if (!left_polygons.is_empty() || !left_outlines.is_empty()) {
      int status = take_cell_blob(inverse);
      if (status != 1) return status;
    } else {
      // An empty cell ends the word in progress.
      const int16_t limit = std::min(chop_x, rep_left);
      const uint8_t new_blanks = add_blanks(0, prev_chop, limit, pitch);
      if (!polygons.is_empty() || !outlines.is_empty()) {
        // The closing word takes the blanks counted before it, so this cell's count may replace
        // them only afterwards.
        int status = finish_word();
        if (status != 1) return status;
        blanks = new_blanks;
      } else {
        blanks = add_blanks(blanks, prev_chop, limit, pitch);
      }
      while (rep_left < chop_x) place_repeated();
    }
    // A repeated word may end beyond this edge. If it ends at 180 and the edge is 140, prev_chop
    // stays 180 and no blanks are counted under the word.
    prev_chop = std::max(prev_chop, chop_x);
    return 1;
  }
};

}  // namespace

WERD* place_repeated_word(WERD_LIST* repeated, int16_t* rep_left, int16_t* prev_chop, uint8_t* blanks, float pitch,
                          WERD_LIST* words) {
  if (!repeated || !rep_left || !prev_chop || !blanks || !words || repeated->is_empty()) return nullptr;
  *blanks = add_blanks(*blanks, *prev_chop, *rep_left, pitch);
  // The blank count has already read the old prev_chop and rep_left, so both may move on from
  // here.
  WERD* word = static_cast<WERD*>(take_first(repeated));
  *prev_chop = word->bounding_box().right;
  word->blank_count = *blanks;
  words->append_element(word);
  *rep_left = left_of_first(*repeated);
  *blanks = 0;
  return word;
}

int fixed_pitch_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out) {
  if (!instance || !instance->engine || !row || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  ICOORDELT_LIST& cells = row_char_cells(row);
  if (row->blob_list.is_empty() || cells.length() < 2) return 1;
  try {
    CELL_WALK walk{instance, row, row_fixed_pitch(row)};
    SLINK_ITERATOR(&walk.repeated).add_list_after(&row_repeated_words(row));
    walk.rep_left = left_of_first(walk.repeated);
    const float tolerance = static_cast<float>(instance->engine->chop_tolerance + 0.5);

    SLINK* first = cells.first();
    const int16_t first_x = static_cast<ICOORDELT*>(first)->pos.x;
    walk.prev_chop = first_x;
    while (walk.rep_left < first_x) walk.place_repeated();
    // The first edge only opens a cell, so the walk normally starts at the second. If a repeated
    // word ended short of the first edge, that edge is walked too, to count the space in between.
    SLINK* e = walk.prev_chop >= first_x ? (first == cells.last ? nullptr : first->next) : first;
    int status = 1;
    // The list is circular, so the end is found by comparing with last, not by a null next.
    for (; status == 1 && e; e = e == cells.last ? nullptr : e->next)
      status = walk.cell(static_cast<ICOORDELT*>(e)->pos.x, tolerance);
    // A word that runs up to the last edge has no empty cell after it to close it.
    if (status == 1) status = walk.finish_word();
    while (status == 1 && !walk.repeated.is_empty()) walk.place_repeated();
    if (status != 1) return status;  // the walk's lists free what was gathered
    if (walk.last) walk.last->set_flag(W_LAST_IN_ROW, true);

    TEXT_ROW* text_row = new (std::nothrow) TEXT_ROW;
    if (!text_row) return 2;
    status = text_row->init_from_row(row, truncate_to_int16(row->kerning), truncate_to_int16(row->spacing));
    if (status == 1) {
      // The words must be in the row before its bounding box is recalculated.
      SLINK_ITERATOR(&text_row->words).add_list_after(&walk.words);
      status = text_row->recalc_bounding_box();
    }
    if (status != 1) {
      TEXT_ROW::destroyer(text_row);
      return status;
    }
    *out = text_row;
    return 1;
  } catch (const std::bad_alloc&) {
    return 2;
  }
}
