/*
 * Cuts closed chain-coded outlines at the line x = chop_x and closes the pieces again on each
 * side. chop_chain_blob hands each outline to split_chain_outline, which places it whole or has
 * cut_chain_outline break it, and the holes that meet the line, into open pieces. The two ends of
 * a piece go into a list sorted by y, and close_chain_fragments pairs neighbouring ends until that
 * list is empty, adding vertical steps along the line. A status of 1 lets the work go on; 2,
 * returned when an allocation fails, stops it.
 */
#include "textord/chain_chop.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "ccutil/error_code.h"
#include "textord/box_measures.h"
#include "vkstatus.h"

using box_measures::box_width;

namespace {

void check(bool condition, const char* text) {
  if (!condition) ASSERT_FAILED.error("textord/fpchop", ERR_CONTINUE, "%s", text);
}

// Direction bytes are the step code times 32: 32 one step down, 96 one up.
uint8_t vertical_step(int32_t fake) { return static_cast<uint8_t>(fake < 0 ? 32 : 96); }

// Moves the first element of a list out and returns it.
SLINK* take_first(SLINK_LIST* list) {
  // The list must not be empty; each caller tests that first.
  SLINK_ITERATOR it(list);
  return it.extract();
}

// One step along the outline: index and position after the step.
struct WALK {
  const CHAIN_OUTLINE* outline;
  int32_t length;
  // Moves by the step stored at the index, so index and position must be passed as a matching
  // pair; the index wraps to 0 after length - 1.
  void advance(int32_t* index, ICOORD* pos) const {
    ICOORD s = CHAIN_OUTLINE::step_vector(outline->step_code(static_cast<int16_t>(*index)));
    pos->x = static_cast<int16_t>(pos->x + s.x);
    pos->y = static_cast<int16_t>(pos->y + s.y);
    *index = *index + 1 == length ? 0 : *index + 1;
  }
  // The x part of the step about to be taken. At a point on the line its sign tells to which side
  // the outline goes on, and 0 means it runs along the line.
  int dx(int32_t index) const { return CHAIN_OUTLINE::step_vector(outline->step_code(static_cast<int16_t>(index))).x; }
};

// Stores the steps from head_index up to, but not including, tail_index. The outline is a ring, so
// a piece may run past its last step: with 20 steps, head 17 and tail 3 give n = -14 + 20 = 6.
int save_chain_fragment(int32_t head_index, ICOORD head_pos, int32_t tail_index, ICOORD tail_pos,
                        const CHAIN_OUTLINE* outline, CHAIN_FRAGMENT_LIST* frags) {
  const int32_t length = outline->stepcount;
  int32_t n = tail_index - head_index;
  if (n < 0) n += length;
  const int32_t rise = abs(tail_pos.y - head_pos.y);
  // A straight run along the line is no piece.
  if (static_cast<uint16_t>(n) == static_cast<uint16_t>(rise)) return 1;
  CHAIN_FRAGMENT* head = new (std::nothrow) CHAIN_FRAGMENT;
  CHAIN_FRAGMENT* tail = new (std::nothrow) CHAIN_FRAGMENT;
  uint8_t* steps = static_cast<uint8_t*>(malloc(static_cast<size_t>(n > 0 ? n : 1)));
  if (!head || !tail || !steps) {
    delete head;
    delete tail;
    free(steps);
    return 2;
  }
  for (int32_t i = 0, index = head_index; i < n; ++i, index = index + 1 == length ? 0 : index + 1)
    steps[i] = static_cast<uint8_t>(32 * outline->step_code(static_cast<int16_t>(index)));
  // Both records carry the start and end of the whole piece and differ in ycoord, the height of
  // their own end. Only the head owns steps; null steps mark the tail, and joining and pairing
  // rely on that.
  head->start = tail->start = head_pos;
  head->end = tail->end = tail_pos;
  head->steps = steps;
  head->stepcount = n;
  head->ycoord = head_pos.y;
  tail->ycoord = tail_pos.y;
  // The ends are linked before either is listed, because add_chain_fragment reads the ycoord of a
  // listed end's partner.
  head->other_end = tail;
  tail->other_end = head;
  add_chain_fragment(head, frags);
  add_chain_fragment(tail, frags);
  return 1;
}

// bottom's piece goes on along the line into top's; bottom keeps the whole.
int join_chain_segments(CHAIN_FRAGMENT* bottom, CHAIN_FRAGMENT* top) {
  check(bottom->end.x == top->start.x, "bottom->end.x() == top->start.x()");
  // The gap is filled with single vertical steps: an end at y 10 and a start at y 14 give four
  // steps up, so pieces of 30 and 12 steps become one of 46.
  const int32_t fake = top->start.y - bottom->end.y;
  const int32_t rise = abs(fake);
  const int32_t total = bottom->stepcount + rise + top->stepcount;
  uint8_t* steps = static_cast<uint8_t*>(malloc(static_cast<size_t>(total > 0 ? total : 1)));
  if (!steps) return 2;
  if (bottom->stepcount) memcpy(steps, bottom->steps, static_cast<size_t>(bottom->stepcount));
  memset(steps + bottom->stepcount, vertical_step(fake), static_cast<size_t>(rise));
  if (top->stepcount) memcpy(steps + bottom->stepcount + rise, top->steps, static_cast<size_t>(top->stepcount));
  // The old steps are freed only now, so a failed allocation leaves both pieces as they were.
  free(bottom->steps);
  bottom->steps = steps;
  bottom->stepcount = total;
  bottom->end = top->end;
  bottom->other_end->end = top->end;
  return 1;
}

// Joins two ends met on the line: a closed outline when they are one
// piece's two ends, else one longer piece. Both records are released.
int join_chain_fragments(CHAIN_FRAGMENT* bottom, CHAIN_FRAGMENT* top, CHAIN_OUTLINE** outline) {
  *outline = nullptr;
  int status = 1;
  if (top == bottom->other_end) {
    const CHAIN_FRAGMENT* holder = bottom->steps ? bottom : top;
    status = holder->close(outline);
  } else {
    if (bottom->steps) {
      check(top->steps == nullptr, "top->steps == 0");
      // The tail's piece ends where the head's piece starts, so it comes first in the joined
      // steps, whichever of the two ends is lower.
      status = join_chain_segments(top->other_end, bottom);
    } else {
      check(top->steps != nullptr, "top->steps != 0");
      status = join_chain_segments(bottom->other_end, top);
    }
    if (status == 1) {
      // The two outer ends now belong to one piece and become partners. After a failure they still
      // point at the records released below, so the list may then only be cleared.
      top->other_end->other_end = bottom->other_end;
      bottom->other_end->other_end = top->other_end;
    }
  }
  delete bottom;
  delete top;
  return status;
}

}  // namespace

CHAIN_FRAGMENT::~CHAIN_FRAGMENT() { free(steps); }

int CHAIN_FRAGMENT::close(CHAIN_OUTLINE** out) const {
  *out = nullptr;
  check(start.x == end.x, "start.x() == end.x()");
  // The end is led back to the start along the line: start y 9 and end y 14 give fake -5, five
  // steps down.
  const int32_t fake = start.y - end.y;
  const int32_t rise = abs(fake);
  const int32_t total = stepcount + rise;
  if (total > 32767) return 1;  // too long for an outline: dropped
  uint8_t* dirs = static_cast<uint8_t*>(malloc(static_cast<size_t>(total > 0 ? total : 1)));
  if (!dirs) return 2;
  if (stepcount) memcpy(dirs, steps, static_cast<size_t>(stepcount));
  memset(dirs + stepcount, vertical_step(fake), static_cast<size_t>(rise));
  CHAIN_OUTLINE* outline = new (std::nothrow) CHAIN_OUTLINE;
  if (!outline) {
    free(dirs);
    return 2;
  }
  int status = outline->from_directions(start, dirs, static_cast<int16_t>(total));
  free(dirs);
  if (status != 1) {
    CHAIN_OUTLINE::destroyer(outline);
    return status == 2 ? 2 : 1;  // a path that does not close is dropped
  }
  *out = outline;
  return 1;
}

// Keeps the ring in ascending ycoord. At equal height the new end goes in front of one whose
// partner lies lower: it is put before an end at 10 whose partner is at 2.
void add_chain_fragment(CHAIN_FRAGMENT* fragment, CHAIN_FRAGMENT_LIST* frags) {
  const int16_t y = fragment->ycoord;
  if (frags->is_empty()) {
    frags->append_element(fragment);
    return;
  }
  SLINK* previous = frags->last;
  SLINK* p = frags->last->next;
  do {
    CHAIN_FRAGMENT* f = static_cast<CHAIN_FRAGMENT*>(p);
    if (f->ycoord > y || (f->ycoord == y && f->other_end->ycoord < y)) {
      // previous begins as the last element, so inserting before the first one relinks last->next,
      // and last itself stays right.
      fragment->next = p;
      previous->next = fragment;
      return;
    }
    previous = p;
    p = p->next;
  } while (p != frags->last->next);
  frags->append_element(fragment);
}

// Walks the outline once from its leftmost point and saves the stretches between meetings with the
// line. Nothing is saved before the first meeting, so an outline that is not cut leaves both lists
// untouched.
int cut_chain_outline(const CHAIN_OUTLINE* outline, int16_t chop_x, CHAIN_FRAGMENT_LIST* left_frags,
                      CHAIN_FRAGMENT_LIST* right_frags, float tolerance, bool* cut) {
  *cut = false;
  const int32_t length = outline->stepcount;
  if (length < 4 || !outline->steps) return 1;
  const WALK walk{outline, length};
  int32_t tail_index = 0;
  ICOORD tail_pos = outline->start;
  {
    int32_t index = 0;
    ICOORD pos = outline->start;
    for (int32_t i = 0; i < length; ++i) {
      if (pos.x < tail_pos.x) {
        tail_pos = pos;
        tail_index = index;
      }
      walk.advance(&index, &pos);
    }
  }
  // With chop_x 50 and tolerance 2, an outline whose leftmost x is 48 is not cut, while one that
  // starts at 47 may be.
  if (tail_pos.x >= chop_x - tolerance) return 1;
  const int32_t start_index = tail_index;
  int32_t head_index = tail_index, first_index = 0;
  ICOORD head_pos = tail_pos, first_pos;
  bool first = true;
  // Skips steps along the line, so that the next step shows the side the outline leaves to. The
  // skipped run belongs to no piece; guard ends the walk after one lap.
  auto over_vertical = [&]() {
    for (int32_t guard = 0; walk.dx(tail_index) == 0 && guard < length; ++guard) walk.advance(&tail_index, &tail_pos);
  };
  for (;;) {
    do {
      walk.advance(&tail_index, &tail_pos);
    } while (tail_pos.x != chop_x && tail_index != start_index);
    if (tail_index == start_index) {
      if (first) return 1;
      break;
    }
    check(head_index != tail_index, "head_index != tail_index");
    // The stretch from the starting point to the first meeting is only the latter part of a left
    // piece, so the meeting is remembered and the piece saved after the loop.
    if (first) {
      first_index = tail_index;
      first_pos = tail_pos;
      first = false;
    } else {
      int status = save_chain_fragment(head_index, head_pos, tail_index, tail_pos, outline, left_frags);
      if (status != 1) return status;
    }
    over_vertical();
    head_index = tail_index;
    head_pos = tail_pos;
    // A stretch on the right can come back to the line and leave to the right again. The loop ends
    // when the next step goes left, with the head set for the next left piece.
    while (walk.dx(tail_index) > 0) {
      do {
        walk.advance(&tail_index, &tail_pos);
      } while (tail_pos.x != chop_x);
      int status = save_chain_fragment(head_index, head_pos, tail_index, tail_pos, outline, right_frags);
      if (status != 1) return status;
      over_vertical();
      head_index = tail_index;
      head_pos = tail_pos;
    }
    if (tail_index == start_index) break;
  }
  // This piece runs from the last meeting through the starting point to the first meeting.
  int status = save_chain_fragment(head_index, head_pos, first_index, first_pos, outline, left_frags);
  if (status != 1) return status;
  *cut = true;
  return 1;
}

// Pairs the lowest two ends, round after round. With one piece from y 2 to 14 and another from 9
// to 5, ends 2 and 5 join them into one piece from 9 to 14, whose own two ends then close it.
// Holes that no new outline takes go to dest themselves.
int close_chain_fragments(CHAIN_FRAGMENT_LIST* frags, CHAIN_OUTLINE_LIST* children, float tolerance,
                          CHAIN_OUTLINE_LIST* dest) {
  while (!frags->is_empty()) {
    CHAIN_FRAGMENT* bottom = static_cast<CHAIN_FRAGMENT*>(take_first(frags));
    if (frags->is_empty()) {  // an unpaired end cannot be closed
      delete bottom;
      break;
    }
    SLINK_ITERATOR it(frags);
    CHAIN_FRAGMENT* top = static_cast<CHAIN_FRAGMENT*>(it.data());
    // A join needs one end with steps and one without. The sorting ignores that, so when both are
    // of one kind the next end is taken instead, provided it lies at the same height.
    if ((bottom->steps != nullptr) == (top->steps != nullptr) && !it.at_last()) {
      CHAIN_FRAGMENT* after = static_cast<CHAIN_FRAGMENT*>(it.data_relative(1));
      if (after->ycoord == top->ycoord) {
        it.forward();
        top = after;
      }
    }
    it.extract();
    const bool closing = top == bottom->other_end;
    CHAIN_OUTLINE* outline = nullptr;
    int status = join_chain_fragments(bottom, top, &outline);
    if (status != 1) return status;
    // The outer ends of the joined piece are still listed and wait for a later round. Each round
    // removes two ends, so the loop finishes.
    if (!closing) {
      check(outline == nullptr, "outline == NULL");
      continue;
    }
    if (!outline) continue;
    // Holes inside the new outline go with it.
    SLINK_ITERATOR hole_it(children);
    for (int32_t n = children->length(); n > 0; --n) {
      CHAIN_OUTLINE* hole = static_cast<CHAIN_OUTLINE*>(hole_it.data());
      if (*hole < *outline) {
        hole_it.extract();
        outline->children.append_element(hole);
      }
      hole_it.forward();
    }
    if (box_width(outline->box) > tolerance)
      dest->append_element(outline);
    else
      CHAIN_OUTLINE::destroyer(outline);
  }
  while (!children->is_empty()) dest->append_element(take_first(children));
  return 1;
}

int split_chain_outline(CHAIN_OUTLINE** outline_ref, int16_t chop_x, float tolerance,
                        CHAIN_OUTLINE_LIST* left_outlines, CHAIN_OUTLINE_LIST* right_outlines) {
  CHAIN_OUTLINE* outline = *outline_ref;
  const BOX16 box = outline->box;
  const bool right_centre = chop_x * 2 < box.left + box.right;
  auto place_whole = [&](CHAIN_OUTLINE_LIST* list) {
    list->append_element(outline);
    *outline_ref = nullptr;
    return 1;
  };
  // With chop_x 50 and tolerance 2, a box from 49 to 70 goes whole to the right and one from 30 to
  // 51 whole to the left; one from 45 to 70 is cut.
  if (right_centre ? box.left > chop_x - tolerance : chop_x + tolerance > box.right)
    return place_whole(right_centre ? right_outlines : left_outlines);
  CHAIN_FRAGMENT_LIST left_frags, right_frags;
  bool cut = false;
  int status = cut_chain_outline(outline, chop_x, &left_frags, &right_frags, tolerance, &cut);
  if (status != 1) return status;
  if (!cut) return place_whole(right_centre ? right_outlines : left_outlines);
  CHAIN_OUTLINE_LIST left_holes, right_holes;
  // Pieces of holes go into the same lists as those of the outer outline, and closing waits for
  // all of them, because a hole's ends on the line change which ends are neighbours.
  while (!outline->children.is_empty()) {
    CHAIN_OUTLINE* hole = static_cast<CHAIN_OUTLINE*>(take_first(&outline->children));
    const BOX16 hb = hole->box;
    if (hb.right < chop_x) {
      left_holes.append_element(hole);
    } else if (chop_x < hb.left) {
      right_holes.append_element(hole);
    } else {
      bool hole_cut = false;
      status = cut_chain_outline(hole, chop_x, &left_frags, &right_frags, tolerance, &hole_cut);
      // The hole is in no list at this point, so it has to be released here.
      if (status != 1) {
        CHAIN_OUTLINE::destroyer(hole);
        return status;
      }
      if (hole_cut)
        CHAIN_OUTLINE::destroyer(hole);
      else if (chop_x * 2 < hb.left + hb.right)
        right_holes.append_element(hole);
      else
        left_holes.append_element(hole);
    }
  }
  status = close_chain_fragments(&left_frags, &left_holes, tolerance, left_outlines);
  if (status == 1) status = close_chain_fragments(&right_frags, &right_holes, tolerance, right_outlines);
  if (status != 1) return status;
  check(left_holes.is_empty() && right_holes.is_empty(), "left_ch.empty() && right_ch.empty()");
  CHAIN_OUTLINE::destroyer(outline);
  *outline_ref = nullptr;
  return 1;
}

int chop_chain_blob(C_BLOB** blob, int16_t chop_x, float tolerance, CHAIN_OUTLINE_LIST* left_outlines,
                    CHAIN_OUTLINE_LIST* right_outlines) {
  if (!left_outlines || !right_outlines) return VK_ERR_INVALID_PARAMETER;
  CHAIN_OUTLINE_LIST fresh;
  int status = 1;
  // Pieces to the right are collected in fresh; put back into right_outlines, they would be met
  // again by this same loop.
  while (status == 1 && !right_outlines->is_empty()) {
    CHAIN_OUTLINE* outline = static_cast<CHAIN_OUTLINE*>(take_first(right_outlines));
    status = split_chain_outline(&outline, chop_x, tolerance, left_outlines, &fresh);
    // split_chain_outline clears the pointer once the outline is placed or replaced by its pieces,
    // so it is still set only after a failure.
    if (outline) CHAIN_OUTLINE::destroyer(outline);
  }
  // The pieces right of this line wait for the next one.
  SLINK_ITERATOR(right_outlines).add_list_after(&fresh);
  if (blob && *blob) {
    while (status == 1 && !(*blob)->outlines.is_empty()) {
      CHAIN_OUTLINE* outline = static_cast<CHAIN_OUTLINE*>(take_first(&(*blob)->outlines));
      status = split_chain_outline(&outline, chop_x, tolerance, left_outlines, right_outlines);
      if (outline) CHAIN_OUTLINE::destroyer(outline);
    }
    // The blob is released and the caller's pointer cleared after a failure as well.
    C_BLOB::destroyer(*blob);
    *blob = nullptr;
  }
  return status;
}
