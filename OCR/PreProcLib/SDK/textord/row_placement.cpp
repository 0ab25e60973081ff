#include "textord/row_placement.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "textord/row_fits.h"
#include "textord/row_lists.h"

namespace {

float band_overlap(const TO_ROW* r, float top, float bottom) {
  float h = top - bottom;
  float above = top - r->top_limit, below = r->bottom_limit - bottom;
  return h - (above > 0 ? above : 0) - (below > 0 ? below : 0);
}

bool overlaps_band(const TO_ROW* r, float top, float bottom) { return top >= r->bottom_limit && r->top_limit >= bottom; }

void row_x_range(const TO_ROW* row, float* leftmost, float* rightmost) {
  *leftmost = 9999999;
  *rightmost = -1;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b->box.left < *leftmost) *leftmost = b->box.left;
    if (b->box.right > *rightmost) *rightmost = b->box.right;
  });
}

// Nearest box of a row to the box: a signed vertical gap for boxes above or
// below it, else the distance between the boxes.
float nearest_gap(const TO_ROW* row, const BLOBNBOX* box, bool to_top_of_others, float* gap_value) {
  float best = 9999999.0f;
  *gap_value = 0;
  bool found = false;
  const BOX16& q = box->box;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b == box) return;
    float vertical = to_top_of_others ? static_cast<float>(q.bottom - b->box.top) : static_cast<float>(b->box.bottom - q.top);
    float distance;
    if (b->box.right >= q.left && b->box.left <= q.right) {
      distance = vertical;
    } else {
      float dx = b->box.left > q.right ? b->box.left - q.right : q.left - b->box.right;
      distance = sqrtf(dx * dx + vertical * vertical);
    }
    if (distance < best) {
      best = distance;
      *gap_value = vertical;
      found = true;
    }
  });
  return found ? best : -1;
}

}  // namespace

int find_best_row(sdk_instance* instance, TO_ROW_LIST* rows, TO_ROW** best_io, int16_t* weak, bool check_row_extents,
                  bool check_small_blob_neighbours, const BLOBNBOX* box, int32_t* verdict, float top, float bottom,
                  float middle_x, float s) {
  bool english = instance->language_code == 2;
  float h = top - bottom;
  *weak = 0;
  TO_ROW* best = *best_io;
  float v = band_overlap(best, top, bottom);
  float start_left = 9999999, start_right = -1;
  if (check_row_extents) row_x_range(best, &start_left, &start_right);
  bool ambiguous = false;
  float box_left = box->box.left;
  for (TO_ROW* r = row_after(*rows, best); r && overlaps_band(r, top, bottom);) {
    TO_ROW* next = row_after(*rows, r);
    if (english && r->left_limit < r->right_limit && (middle_x < r->left_limit || middle_x > r->right_limit)) {
      r = next;
      continue;
    }
    float union_top = r->top_limit > best->top_limit ? r->top_limit : best->top_limit;
    float union_bottom = r->bottom_limit < best->bottom_limit ? r->bottom_limit : best->bottom_limit;
    if (union_top - union_bottom <= s) {
      // One text line in two rows.
      r->top_limit = union_top;
      r->bottom_limit = union_bottom;
      append_blobs(&r->blob_list, &best->blob_list);
      int status = sort_blobs_by_left(&r->blob_list);
      delete_row(rows, best);
      best = r;
      v = -1;
      if (status != 1) {
        *best_io = best;
        return status;
      }
    }
    float u = band_overlap(r, top, bottom);
    if (v >= s - 1 && u >= s - 1) ambiguous = true;
    if (u > v) {
      best = r;
      v = u;
    } else if (check_row_extents && v == h && v != 0 && u / v > 0.33f) {
      float left = 0, right = 0;
      row_x_range(r, &left, &right);
      if ((start_left > right || start_right < left) && left < box_left && box_left < right &&
          (box_left - start_right > 10 * s || start_left - box_left > 10 * s)) {
        best = r;
        v = u;
      }
    }
    r = next;
  }
  *best_io = best;
  float outside = static_cast<float>(s * instance->engine->row_outside_fraction);
  if (ambiguous) {
    *verdict = 1;
    return 1;
  }
  if (h - v - outside > 0 && (!instance->engine->poor_overlap_required || v - outside < 0)) {
    *verdict = 2;
    *weak = v / s < 0.1f ? 1 : 0;
    return 1;
  }
  *verdict = 0;
  if (!check_small_blob_neighbours || h == 0 || !(v / h < 0.55f) || !(box_height(box->box) < 0.4f * s)) return 1;
  TO_ROW* above = row_before(*rows, best);
  TO_ROW* below = row_after(*rows, best);
  TO_ROW* other = nullptr;
  bool upwards;
  if (top >= best->top_limit) {
    upwards = true;
    if (below && below->top_limit > best->top_limit) other = below;
    else if (above && above->top_limit > best->top_limit) other = above;
  } else {
    upwards = false;
    if (best->bottom_limit < bottom) return 1;
    if (below && best->bottom_limit > below->bottom_limit) other = below;
    else if (above && best->bottom_limit > above->bottom_limit) other = above;
  }
  if (!other) return 1;
  float best_gap = 0, other_gap = 0;
  // Upwards: to best's tops and the other row's bottoms; downwards the reverse.
  float d1 = nearest_gap(best, box, upwards, &best_gap);
  float d2 = nearest_gap(other, box, !upwards, &other_gap);
  if (d1 < 0 || d2 < 0) return 1;
  if (best_gap > other_gap) *best_io = other;
  return 1;
}

namespace {

struct PASS_STATE {
  float offset = 0;
  float smoothing = 1.0f;
  int32_t rows = 0;
};

// Keeps the rows in descending order of their bottom limits.
void restore_order(TO_ROW_LIST* list, TO_ROW* row) {
  for (TO_ROW* before = row_before(*list, row); before && row->bottom_limit > before->bottom_limit;
       before = row_before(*list, row)) {
    unlink_row(list, row);
    insert_row_before(list, before, row);
  }
  for (TO_ROW* after = row_after(*list, row); after && after->bottom_limit > row->bottom_limit;
       after = row_after(*list, row)) {
    unlink_row(list, row);
    insert_row_after(list, after, row);
  }
}

void after_join(TO_TEXT_BLOCK* block, TO_ROW* row, const BLOBNBOX* box, PASS_STATE* state) {
  restore_order(&block->row_list, row);
  state->offset = state->smoothing * (box->box.bottom - row->initial_bottom) + (1 - state->smoothing) * state->offset;
}

// The row search of English: rows by band, and in pass 3 by territory and
// extent.
TO_ROW* english_current_row(const TO_ROW_LIST& list, int32_t pass, float top, float middle_x) {
  TO_ROW* r = static_cast<TO_ROW*>(list.first());
  for (;;) {
    TO_ROW* next = row_after(list, r);
    if (top < r->bottom_limit) {
      if (!next) return r;
      r = next;
      continue;
    }
    if (pass != 3 || !next) return r;
    if (middle_x < r->left_limit || middle_x > r->right_limit) {
      r = next;
      continue;
    }
    if (top - r->bottom_limit < 2.0f && r->extent_bottom > top && (r->extent_bottom - top) > (top - next->extent_top)) {
      r = next;
      continue;
    }
    return r;
  }
}

TO_ROW* plain_current_row(const TO_ROW_LIST& list, float top) {
  TO_ROW* r = static_cast<TO_ROW*>(list.first());
  while (r->bottom_limit > top) {
    TO_ROW* next = row_after(list, r);
    if (!next) break;
    r = next;
  }
  return r;
}

enum PLACE { LEAVE, START, JOIN };

}  // namespace

// Ink covering its box all but completely, neither side under a quarter of
// the other nor under half a row: a glyph so solid is a thin bar (l, I, a
// dash) or a dot, so this is a flat-filled picture or shape, whose row would
// stand over the text lines beside it and join them.
bool is_filled_shape(const BOX16& box, uint32_t area, float row_size, bool cut_off) {
  int64_t w = box.right - box.left, h = box.top - box.bottom;
  if (w <= 0 || h <= 0 || 2 * w < row_size || 2 * h < row_size) return false;
  if (static_cast<double>(area) < kFilledShapeInk * static_cast<double>(w * h)) return false;
  // A solid bar half a row tall and at least four rows long is no dash either:
  // a filled picture's strip that its text zone's rectangle cut off. So is a
  // shorter one that the image's top or foot cuts: a dash stands clear of
  // them, a picture narrower than four rows leaves such a strip.
  return 4 * h >= w ? 4 * w >= h : cut_off || w >= 4 * row_size;
}

namespace {

// Whether the box reaches the top or the foot of the page image, in the
// blobs' frame: small-text pages scale the blobs up (image_scale_y 2).
bool cut_by_image_edge(const sdk_instance* instance, const BOX16& box) {
  const BITMAP_IMAGE* image = instance->page_image;
  if (!image || image->ysize <= 0) return false;
  const float scale = instance->image_scale_y > 0 ? instance->image_scale_y : 1.0f;
  return box.bottom <= 0 || box.top >= static_cast<float>(image->ysize) * scale;
}

}  // namespace

int place_blobs_in_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, const float* gradient,
                        const PLACEMENT_PASS& options) {
  const sdk_engine* engine = instance->engine;
  int status = sort_blobs_by_left(&block->blob_list);
  if (status != 1) return status;
  int32_t n = 0;
  BLOBNBOX** boxes = list_array<BLOBNBOX>(block->blob_list, &n);
  if (n > 0 && !boxes) return ENGINE_NO_MEMORY;
  bool english = instance->language_code == 2;
  float row_size = block->row_size;
  PASS_STATE state;
  state.rows = block->row_list.length();
  float anchor = n > 0 ? boxes[0]->box.left : (block->source_block ? block->source_block->outline.box.left : 0);
  float previous_left = anchor;
  int32_t left_count = 0;  // boxes left stay at the front of the array
  int32_t i = 0;
  for (; i < n; ++i) {
    BLOBNBOX* box = boxes[i];
    float L = box->box.left, B = box->box.bottom, R = box->box.right, T = box->box.top;
    if (gradient) {
      double g = *gradient;
      double root = sqrt(1 + g * g);
      state.offset = static_cast<float>(g / root * L + (1 - 1 / root) * B);
    } else if (L - previous_left > 0.5f * row_size && previous_left - anchor > 2 * row_size &&
               engine->row_offset_extrapolation) {
      state.offset = state.offset * (L - anchor) / (previous_left - anchor);
    }
    previous_left = L;
    float bottom = instance->cjk_mode ? B : B - state.offset;
    float top = instance->cjk_mode ? T : T - state.offset;
    float h = top - bottom;
    PLACE place = LEAVE;
    TO_ROW* target = nullptr;
    TO_ROW_LIST* list = &block->row_list;
    // Pass 0 sets the rows' bands only; pass 1 (normal-size blobs) leaves out
    // only the strip the image's top or foot cuts, so a solid bullet, a black
    // checkbox or a solid glyph keeps its row; passes 2 on every filled shape.
    if (english && options.pass >= 1) {
      const bool cut = cut_by_image_edge(instance, box->box);
      if ((options.pass >= 2 || cut) && is_filled_shape(box->box, box->area, row_size, cut)) {
        boxes[left_count++] = box;  // a picture's flat fill: no text row
        continue;
      }
    }
    if (list->is_empty()) {
      if (options.new_rows_allowed && h < block->blob_size_limit) place = START;
    } else {
      float middle_x = static_cast<float>((box->box.left + box->box.right) / 2);
      TO_ROW* current = english ? english_current_row(*list, options.pass, top, middle_x) : plain_current_row(*list, top);
      target = current;
      if (overlaps_band(current, top, bottom)) {
        if (english && options.pass >= 2 && !box->box.null_box() && T - B > 10 * (R - L) && T - B > 2 * row_size) {
          place = LEAVE;
        } else {
          int16_t weak = 0;
          int32_t verdict = 0;
          status = find_best_row(instance, list, &target, &weak, options.check_row_extents,
                                 options.check_small_blob_neighbours, box, &verdict, top, bottom, middle_x, row_size);
          if (status != 1) break;
          if (!options.poor_overlap_makes_new_row && verdict == 2) verdict = (weak && options.pass == 1) ? 1 : 0;
          if (verdict == 0)
            place = JOIN;
          else if (verdict == 2 && options.new_rows_allowed && h < block->blob_size_limit)
            place = START;
        }
      } else if (options.new_rows_allowed) {
        if (h < block->blob_size_limit) place = START;
      } else {
        TO_ROW* before = static_cast<TO_ROW*>(current->prev);  // the list wraps round here
        float gap = block->row_spacing - row_size;
        bool tried = false;
        if (current->bottom_limit > bottom) {
          if (current->bottom_limit - bottom <= gap * engine->descender_fraction) place = JOIN;
          else tried = true;
        } else if (before->bottom_limit - top > 0 && bottom - current->top_limit > before->bottom_limit - top) {
          if (before->bottom_limit - bottom <= gap * engine->descender_fraction) {
            place = JOIN;
            target = before;
          } else {
            tried = true;
          }
        } else if (top - current->top_limit <= gap * (engine->row_outside_fraction + engine->ascender_fraction)) {
          place = JOIN;
        } else {
          tried = true;
        }
        if (tried && english && options.pass == 3 && current->extent_top > top && bottom > current->extent_bottom) {
          TO_ROW* above = static_cast<TO_ROW*>(current->prev);
          TO_ROW* below = static_cast<TO_ROW*>(current->next);
          int32_t e = static_cast<int32_t>(current->extent_top - current->extent_bottom);
          int32_t p = 0, q = 0;
          if (above->extent_top > current->extent_top) {
            float lower = above->extent_bottom > current->extent_bottom ? above->extent_bottom : current->extent_bottom;
            p = static_cast<int32_t>(current->extent_top - lower);
            if (p < 0) p = 0;
          }
          if (current->extent_top > below->extent_top) {
            float lower = below->extent_bottom > current->extent_bottom ? below->extent_bottom : current->extent_bottom;
            q = static_cast<int32_t>(below->extent_top - lower);
            if (q < 0) q = 0;
          }
          if (e > 10 * p && e > 10 * q) place = JOIN;
        }
      }
    }
    if (place == LEAVE) {
      boxes[left_count++] = box;
      continue;
    }
    if (place == START) {
      float band_top = top, band_bottom = bottom;
      bool had_rows = !list->is_empty();
      if (had_rows && options.pad_small_new_rows && row_size > h) {
        float d = (row_size - h) * 0.25f;
        band_top += d;
        band_bottom -= d;
      }
      BLOBNBOX* taken = box;
      TO_ROW* row = new (std::nothrow) TO_ROW(&taken, band_top, band_bottom, row_size);
      if (!row) {
        destroy_blob_box(box);
        status = ENGINE_NO_MEMORY;
        ++i;
        break;
      }
      if (!had_rows)
        list->append_element(row);
      else if (bottom > target->bottom_limit)
        insert_row_before(list, target, row);
      else
        insert_row_after(list, target, row);
      ++state.rows;
      int32_t base = had_rows ? engine->row_smoothing_base : engine->first_row_smoothing_base;
      state.smoothing = static_cast<float>(1.0 / (state.rows * engine->row_smoothing_per_row + base));
      after_join(block, row, box, &state);
    } else {
      target->add_blob(box, top, bottom, row_size);
      after_join(block, target, box, &state);
    }
  }
  // Boxes not placed stay in the block's list, in their order.
  for (int32_t k = i; k < n; ++k) boxes[left_count++] = boxes[k];
  relink_list(&block->blob_list, boxes, left_count);
  free(boxes);
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (row->blob_list.is_empty()) delete_row(&block->row_list, row);
  });
  if (status != 1) return status;
  if (options.split_rows_at_end && english && (!gradient || fabsf(*gradient) <= 0.001f) &&
      !block->row_list.is_empty()) {
    TO_ROW_IT it(&block->row_list);
    return split_rows_at_gaps(instance, gradient, row_size, &it);
  }
  return 1;
}
