/*
 * Joins neighbouring blob boxes of a row that overlap sideways, as the pieces of one character do,
 * and hands each group to chop_blob_box with a pitch taken from the row size. Two entry points
 * share merge_row_plain, for a whole block or for one row. The extended one runs merge_row_ext on
 * each row, then micr_pass in mode 1, then remove_marked, which acts on the discard marks set by
 * the first step. Merged members stay in the row's list behind their group's first box. The first
 * status other than 1 ends the work and is returned.
 */
#include "textord/blob_merging.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box_geometry.h"
#include "ccstruct/c_blob.h"
#include "textord/row_lists.h"

namespace {

int16_t width16(const BOX16& b) { return static_cast<int16_t>(box_width(b)); }
int16_t height16(const BOX16& b) { return static_cast<int16_t>(box_height(b)); }
int16_t half(int16_t v) { return static_cast<int16_t>(v / 2); }

// Width of b less what sticks out of c on either side; negative when the two stand apart. For b
// 10..30 and c 25..50 it is 20 - 15 = 5; for b 10..20 it is 10 - 15 = -5.
int32_t overlap(const BOX16& b, const BOX16& c) {
  int32_t l = c.left - b.left, r = b.right - c.right;
  return width16(b) - (l > 0 ? l : 0) - (r > 0 ? r : 0);
}

// Half of either width is enough, so the narrower box decides: a dot 6 wide needs an overlap of 3
// with a letter 40 wide.
bool overlaps_enough(const BOX16& b, const BOX16& c) {
  int32_t o = overlap(b, c);
  return o >= half(width16(b)) || o >= half(width16(c));
}

float chop_pitch(const sdk_instance* instance, const TO_TEXT_BLOCK* block) {
  const sdk_engine* e = instance->engine;
  return static_cast<float>(e->xheight_fraction) * block->row_size * static_cast<float>(e->chop_pitch_factor);
}

// Negating y turns a rotation into its inverse, the form in which the chop calls here take it.
FLOAT_POINT conjugate(FLOAT_POINT r) { return FLOAT_POINT{r.x, -r.y}; }

// Callers test at_last() first, so that a next box exists.
BLOBNBOX* next_box(const BLOBNBOX_IT& it) { return static_cast<BLOBNBOX*>(it.data_relative(1)); }

// The walk shared by the block and the single-row forms.
int merge_row_plain(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, FLOAT_POINT rotation, bool in_row) {
  if (row->blob_list.is_empty()) return 1;
  float s = block->row_size;
  bool micr = instance->recognition_mode == 1;
  float pitch = chop_pitch(instance, block);
  BLOBNBOX_IT walk(&row->blob_list);
  // Each round handles one group: c is its first box, head stays there, and walk advances to its
  // last member. The chop needs both ends.
  for (;;) {
    BLOBNBOX* c = static_cast<BLOBNBOX*>(walk.data());
    BLOBNBOX_IT head = walk;
    bool chain = false;
    while (!walk.at_last()) {
      BLOBNBOX* b = next_box(walk);
      if (overlaps_enough(b->box, c->box)) {
        c->merge(b);
        chain = false;
      } else if (micr && (chain || (in_row ? s / 3 + 1 : s / 3) > width16(c->box)) &&
                 (in_row ? s * 0.5f + 3 : s * 0.5f) > b->box.right - c->box.right) {
        c->merge(b);
        chain = true;
      } else {
        break;
      }
      walk.forward();
    }
    // The single-row form leaves groups unchopped in CJK mode.
    if (!(in_row && instance->cjk_mode)) {
      int status = chop_blob_box(c, &head, &walk, conjugate(rotation), pitch);
      if (status != 1) return status;
    }
    if (walk.at_last()) return 1;
    walk.forward();
  }
}

// Both pointers must be valid, as they are written without a test. merged goes up once per group
// joined by overlap, however many members it takes in.
struct EXT_COUNTERS {
  int32_t* merged;
  int32_t* groups;
};

// Nine tenths of either box must be covered in both directions, so it does not matter which one is
// the inner box.
bool nested(const BOX16& b, const BOX16& c) {
  int32_t ho = (b.right < c.right ? b.right : c.right) - (b.left > c.left ? b.left : c.left);
  int32_t vo = (b.top < c.top ? b.top : c.top) - (b.bottom > c.bottom ? b.bottom : c.bottom);
  return (10 * ho >= 9 * width16(b) || 10 * ho >= 9 * width16(c)) &&
         (10 * vo >= 9 * height16(b) || 10 * vo >= 9 * height16(c));
}

// A twin mark right beside a mark over a much taller letter that stands on
// the row's baseline: the letter stays separate.
bool twin_mark(const TO_ROW* row, const BOX16& mark, const BOX16& twin, const BOX16& letter, int32_t gap) {
  // The tolerance grows with the mark: a twin 24 high allows differences below 8, one up to 8 high
  // allows differences below 3.
  int32_t t = height16(twin) > 8 ? height16(twin) / 3 : 3;
  bool on_base = abs(letter.bottom - static_cast<int32_t>(row->parallel_offset)) <= t ||
                 abs(letter.bottom - static_cast<int32_t>(row->bottom_limit)) <= t;
  return on_base && abs(width16(twin) - width16(mark)) < t && abs(height16(twin) - height16(mark)) < t &&
         abs(twin.top - mark.top) < t && abs(twin.bottom - mark.bottom) < t && abs(gap) < t &&
         twin.bottom > (letter.bottom + letter.top) / 2;
}

// Distance (doubled) from the doubled column x2 to the blob's outline
// points at or above floor_y; -1 without outlines.
int32_t top_ink_distance(const BLOBNBOX* box, int32_t floor_y, int32_t x2) {
  if (!box->outline_blob) return -1;
  int32_t best = -1;
  for_each_element<CHAIN_OUTLINE>(box->outline_blob->outlines, [&](CHAIN_OUTLINE* o) {
    if (!o->steps) return;
    int32_t x = o->start.x, y = o->start.y;
    // Each point is tested before its step is taken, so the start point counts as well. Doubled
    // columns keep half-pixel centres whole: a mark from 10 to 15 has its centre at 12.5, passed
    // as 25.
    for (int32_t i = 0; i < static_cast<int32_t>(o->stepcount); ++i) {
      if (y >= floor_y) {
        int32_t d = abs(2 * x - x2);
        if (best < 0 || d < best) best = d;
      }
      int code = o->step_code(i);
      x += kChainSteps[code].x;
      y += kChainSteps[code].y;
    }
  });
  return best;
}

// An i's dot that a tightly set italic leans over the next letter's box: a
// small squarish mark (no apostrophe) above the lower of the two tops whose
// centre stands nearer the body's top ink (the stem under it) than the next
// letter's. By overlap alone it would crown the next letter. The ink is
// taken from the lower top up, so that a t the stem touches hides no stem.
bool leaning_dot(const BLOBNBOX* mark, const BLOBNBOX* body, const BLOBNBOX* next) {
  const BOX16 &m = mark->box, &b = body->box;
  int32_t w = width16(m), h = height16(m), lower_top = b.top < next->box.top ? b.top : next->box.top;
  // The mark must be clear of the lower top, under half the body's height and within 3 to 2 in its
  // sides: 10 by 15 passes, 10 by 16 does not.
  if (m.bottom <= lower_top || 2 * h >= height16(b) || 2 * h > 3 * w || 2 * w > 3 * h) return false;
  int32_t x2 = m.left + m.right, band = h > 2 ? h : 2;
  int32_t floor_y = lower_top - band;
  int32_t to_body = top_ink_distance(body, floor_y, x2), to_next = top_ink_distance(next, floor_y, x2);
  // If either letter has no ink at that level, both distances are taken from the box centres
  // instead, so that like is compared with like.
  if (to_body < 0 || to_next < 0) {
    to_body = abs(x2 - (b.left + b.right));
    to_next = abs(x2 - (next->box.left + next->box.right));
  }
  return to_body < to_next;
}

// Such a dot that starts right of the next letter's left edge was sorted
// behind that letter: it moves back to follow its stem, where the walk
// meets it. Only a dot over enough of its stem for the merge to try it
// moves; another would stand out of left-edge order in a group of its own.
// `boxes` holds room for `capacity` blob boxes.
void walk_dots_after_stems(TO_ROW* row, BLOBNBOX** boxes, int32_t capacity) {
  // Too many boxes for the array leaves the row in its old order.
  if (row_blob_count(row) > capacity) return;
  int32_t n = 0;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) { boxes[n++] = b; });
  bool moved = false;
  // Looks at stem, next letter and dot in turn and makes them stem, dot, next letter. A dot moves
  // back one place at most, because the following round starts with it in the stem's place.
  for (int32_t i = 2; i < n; ++i) {
    BLOBNBOX *stem = boxes[i - 2], *next = boxes[i - 1], *dot = boxes[i];
    if (overlaps_enough(dot->box, stem->box) && dot->box.bottom > next->box.top && leaning_dot(dot, stem, next)) {
      boxes[i - 1] = dot;
      boxes[i] = next;
      moved = true;
    }
  }
  if (moved) relink_list(&row->blob_list, boxes, n);
}

// Walks the row like the plain form, but weighs each overlapping box before joining it: the box
// may belong to the next letter, be a far-off speck, or be one of a pair of marks. The specks
// found are only marked here, since unlinking them would disturb the walk.
int merge_row_ext(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, FLOAT_POINT rotation,
                  const EXT_COUNTERS& counters, BLOBNBOX** work, int32_t work_size) {
  if (row->blob_list.is_empty()) return 1;
  bool english = instance->language_code == 2;
  if (english) walk_dots_after_stems(row, work, work_size);
  float s = block->row_size;
  bool micr = instance->recognition_mode == 1;
  float pitch = chop_pitch(instance, block);
  BLOBNBOX_IT walk(&row->blob_list);
  BLOBNBOX* before_walk = nullptr;  // the blob box before the walk position
  for (;;) {
    BLOBNBOX* c = static_cast<BLOBNBOX*>(walk.data());
    BLOBNBOX_IT head = walk;
    bool chain = false, counted = false;
    // The group's reach leaves out leaning dots, so that a dot does not pull
    // the next letter in; body is its last member but those dots.
    BOX16 reach = c->box;
    BLOBNBOX* body = c;
    while (!walk.at_last()) {
      BLOBNBOX* w = static_cast<BLOBNBOX*>(walk.data());
      BLOBNBOX* b = next_box(walk);
      bool last_b = walk.data_relative(1) == row->blob_list.last;
      BLOBNBOX* d = last_b ? nullptr : static_cast<BLOBNBOX*>(walk.data_relative(2));
      bool candidate = overlaps_enough(b->box, reach), leaning = false;
      if (english && candidate && d) {
        int32_t bd = (b->box.right < d->box.right ? b->box.right : d->box.right) -
                     (b->box.left > d->box.left ? b->box.left : d->box.left);
        // A box between two letters goes with the one it overlaps more. If it shares 6 columns
        // with the group and 9 with the next box, it is refused, unless the next box overlaps the
        // group too or it is a leaning dot.
        candidate = overlaps_enough(d->box, reach) || overlap(b->box, reach) >= bd;
        if (!candidate) candidate = leaning = leaning_dot(b, body, d);
      }
      bool is_nested = english && nested(b->box, c->box);
      bool merge = false, skip = false;
      if (candidate) {
        int32_t top = c->box.top > b->box.top ? c->box.top : b->box.top;
        int32_t bottom = c->box.bottom < b->box.bottom ? c->box.bottom : b->box.bottom;
        int32_t upper_bottom = c->box.bottom > b->box.bottom ? c->box.bottom : b->box.bottom;
        int32_t lower_top = c->box.top < b->box.top ? c->box.top : b->box.top;
        int32_t area_b = width16(b->box) * height16(b->box), area_c = width16(c->box) * height16(c->box);
        auto larger_side = [](const BOX16& x) { return width16(x) > height16(x) ? width16(x) : height16(x); };
        // Singles out a speck far above or below the row's text. With s = 30 the pair must span
        // more than 33, stand at least 10 apart vertically, and the smaller one must have both
        // sides under 6. Equal areas leave no smaller one to choose.
        if (1.1f * s < top - bottom && s / 3 <= upper_bottom - lower_top && area_b != area_c &&
            ((area_b < area_c && larger_side(b->box) < s / 5) || (area_c < area_b && larger_side(c->box) < s / 5))) {
          BLOBNBOX* small = area_b < area_c ? b : c;
          if (small->outline_blob) small->outline_blob->discard_mark = 1;
          // The walk steps past b without joining it, and the group stays open for the box after
          // it.
          skip = true;
        } else if (english && !is_nested) {
          int32_t hc = height16(c->box), hb = height16(b->box);
          merge = true;
          // When the group is the tall letter, the twin is looked for after b; when b is the tall
          // one, it is looked for before the group. This way a pair of marks is recognised on
          // either side of a letter.
          if (hc > static_cast<int32_t>(1.7f * hb) && d) {
            if (twin_mark(row, b->box, d->box, c->box, d->box.left - b->box.right)) merge = false;
          } else if (hb > static_cast<int32_t>(1.7f * hc) && before_walk && w != row->blob_list.first()) {
            BLOBNBOX* p = before_walk;
            if (twin_mark(row, c->box, p->box, b->box, c->box.left - p->box.right)) merge = false;
          }
        } else {
          merge = true;
        }
      }
      if (merge) {
        c->merge(b);
        // A leaning dot is merged but widens neither reach nor body, so the next letter is still
        // measured against the stem.
        if (!leaning) {
          reach += b->box;
          body = b;
        }
        if (!counted) {
          ++*counters.merged;
          counted = true;
        }
        chain = false;
      } else if (micr && (chain || s / 3 > width16(c->box)) && s * 0.5f > b->box.right - c->box.right) {
        c->merge(b);
        reach += b->box;
        body = b;
        chain = true;
      } else if (skip) {
        chain = false;
      } else {
        break;
      }
      before_walk = w;
      walk.forward();
    }
    ++*counters.groups;
    int status = chop_blob_box(c, &head, &walk, conjugate(rotation), pitch);
    if (status != 1) return status;
    if (walk.at_last()) break;
    // The last box of the finished group becomes the left neighbour for the next group's twin
    // test.
    before_walk = static_cast<BLOBNBOX*>(walk.data());
    walk.forward();
  }
  return 1;
}

// Leaves out boxes already merged into another and those without outlines, so this pass works on
// what merge_row_ext left standing.
bool counts_for_micr(const BLOBNBOX* b) {
  return !b->joined && b->outline_blob && !b->outline_blob->outlines.is_empty();
}

// Magnetic-ink rows: narrow pieces of one symbol at the row's pitch.
int micr_pass(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, FLOAT_POINT rotation,
              const EXT_COUNTERS& counters) {
  float s = block->row_size;
  int64_t w = 0, h = 0, g = 0;
  int32_t n = 0, gaps = 0;
  const BLOBNBOX* previous = nullptr;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (!counts_for_micr(b)) return;
    if (!b->box.null_box()) {
      w += box_width(b->box);
      h += box_height(b->box);
      ++n;
    }
    if (previous) {
      g += b->box.left - previous->box.right;
      ++gaps;
    }
    previous = b;
  });
  // Without a usable box there is no mean to divide by, and the row is left alone.
  if (n == 0) return 1;
  int32_t mw = static_cast<int32_t>(w / n), mh = static_cast<int32_t>(h / n);
  int32_t mg = gaps ? static_cast<int32_t>(g / gaps) : 0;
  // Only rows of upright, fairly wide symbols go on: with s = 30 the mean width must be at least
  // 14 and below the mean height.
  if (!(1.1f * mw > 0.5f * s && mw < mh)) return 1;
  float pitch = chop_pitch(instance, block);
  BLOBNBOX_IT walk(&row->blob_list);
  for (;;) {
    BLOBNBOX* c = static_cast<BLOBNBOX*>(walk.data());
    if (counts_for_micr(c)) {
      BLOBNBOX_IT head = walk;
      bool chain = false;
      while (!walk.at_last()) {
        BLOBNBOX* b = next_box(walk);
        // All limits must hold to join. With s 30, mw 15, mh 24 and mg 9, the first box is under
        // 10 wide, the right edge grows by at most 16, the whole stays within 22, the gap is under
        // 6 and both boxes are higher than 8.
        if (!counts_for_micr(b) || !(chain || s / 3 > width16(c->box)) || !(1.1f * mw > b->box.right - c->box.right) ||
            !(b->box.right - c->box.right < 0.9f * mh) || !(1.5f * mw > b->box.right - c->box.left) ||
            !(b->box.left - c->box.right < (2 * mg) / 3) || !(height16(c->box) > mh / 3) ||
            !(height16(b->box) > mh / 3))
          break;
        c->merge(b);
        chain = true;
        walk.forward();
      }
      ++*counters.groups;
      int status = chop_blob_box(c, &head, &walk, conjugate(rotation), pitch);
      if (status != 1) return status;
    }
    if (walk.at_last()) return 1;
    walk.forward();
  }
}

// Marked specks leave the row for the instance's small blobs.
void remove_marked(sdk_instance* instance, TO_ROW* row, const EXT_COUNTERS& counters) {
  int32_t n = 0;
  // Works on an array of the boxes, so that freeing one cannot break the walk. If the array cannot
  // be had, the row keeps all its boxes.
  BLOBNBOX** boxes = list_array<BLOBNBOX>(row->blob_list, &n);
  if (!boxes) return;
  int32_t kept = 0;
  bool removing = false;
  for (int32_t i = 0; i < n; ++i) {
    BLOBNBOX* b = boxes[i];
    // The first box of a group decides for the joined boxes behind it: a mark on a joined member
    // alone does not remove it.
    if (!b->joined) removing = b->outline_blob && b->outline_blob->discard_mark;
    if (removing) {
      POLY_BLOB::destroyer(b->polygon_blob);
      if (b->outline_blob) {
        b->outline_blob->discard_mark = 1;
        // The outline blob lives on in the instance's list, while its polygon form and the box
        // around it are destroyed.
        instance->small_blobs.append_element(b->outline_blob);
      }
      BLOBNBOX::destroyer(b);
      --*counters.groups;
    } else {
      // Kept blobs lose their mark, so a speck that ended up inside a kept group does not carry it
      // further.
      if (b->outline_blob) b->outline_blob->discard_mark = 0;
      boxes[kept++] = b;
    }
  }
  relink_list(&row->blob_list, boxes, kept);
  free(boxes);
}

}  // namespace

int merge_overlapping_blobs(sdk_instance* instance, const int32_t*, TO_TEXT_BLOCK* block, int32_t,
                            FLOAT_POINT rotation) {
  int status = 1;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status == 1) status = merge_row_plain(instance, block, row, rotation, false);
  });
  return status;
}

int merge_overlapping_blobs_in_row(sdk_instance* instance, void*, TO_TEXT_BLOCK* block, int32_t, TO_ROW* row,
                                   FLOAT_POINT rotation) {
  return merge_row_plain(instance, block, row, rotation, true);
}

// Either counter may be null. The counts are added to what the caller's variables already hold, as
// nothing is set to zero here.
int merge_overlapping_blobs_ext(sdk_instance* instance, void*, TO_TEXT_BLOCK* block, int32_t* merged_groups,
                                int32_t* groups, FLOAT_POINT rotation) {
  // The longest row sets the size of the one work array, which every row then reuses for
  // reordering its dots.
  int32_t largest = 0;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    int32_t n = row_blob_count(row);
    if (n > largest) largest = n;
  });
  BLOBNBOX** work = static_cast<BLOBNBOX**>(malloc(sizeof(BLOBNBOX*) * static_cast<size_t>(largest > 0 ? largest : 1)));
  if (!work) return ENGINE_NO_MEMORY;
  int32_t unused_merged = 0, unused_groups = 0;
  EXT_COUNTERS counters{merged_groups ? merged_groups : &unused_merged, groups ? groups : &unused_groups};
  int status = 1;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status != 1) return;
    status = merge_row_ext(instance, block, row, rotation, counters, work, largest);
    if (status == 1 && instance->recognition_mode == 1) status = micr_pass(instance, block, row, rotation, counters);
    // Comes last because it frees boxes that the two merging steps still walk over.
    if (status == 1) remove_marked(instance, row, counters);
  });
  free(work);
  return status;
}
