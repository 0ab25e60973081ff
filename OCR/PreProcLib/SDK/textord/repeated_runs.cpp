/*
 * Walks a row's blob boxes in list order and looks, from a small one, for followers of nearly the
 * same width, gap and shape. A run that reaches the engine's minimum gets the next number in
 * group_id, and the row keeps the number of groups. Once the scratch text row and the box array
 * both exist, every exit goes through finish, which releases them.
 */
#include "textord/repeated_runs.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "textord/row_lists.h"

namespace {

bool is_small(const BLOBNBOX* b, float size) { return 2.0f * box_height(b->box) < size; }

// The blob box's shape for comparison: its polygonal blob, or a temporary
// one made from its outline blob (*made is then set and owned by the caller).
int shape_of(const BLOBNBOX* b, float size, bool prefer_polygon, POLY_BLOB** shape, POLY_BLOB** made) {
  *made = nullptr;
  // Without prefer_polygon the outline wins whenever there is one, so a run's first box is rebuilt
  // at the given size while its followers may use their stored polygon.
  if (!b->outline_blob || (prefer_polygon && b->polygon_blob)) {
    *shape = b->polygon_blob;
    return 1;
  }
  POLY_BLOB* p = new (std::nothrow) POLY_BLOB;
  if (!p) return ENGINE_NO_MEMORY;
  int status = p->from_c_blob(b->outline_blob, size);
  if (status != 1) {
    POLY_BLOB::destroyer(p);
    return status;
  }
  *shape = *made = p;
  return 1;
}

// Frees just the temporary in made; shape may point at a blob box's own polygon, which stays with
// that box.
struct SHAPE {
  POLY_BLOB* shape = nullptr;
  POLY_BLOB* made = nullptr;
  ~SHAPE() { POLY_BLOB::destroyer(made); }
};

// How alike two shapes are; without a comparer every shape passes, so runs
// go by width and spacing alone.
int rate(sdk_instance* instance, void* recogniser, POLY_BLOB* a, POLY_BLOB* b, TEXT_ROW* text_row, float* rating) {
  *rating = 0;
  if (!instance->compare_blobs) return 1;
  return instance->compare_blobs(recogniser, instance, a, text_row, b, text_row, rating);
}

}  // namespace

int mark_repeated_runs(sdk_instance* instance, TO_ROW* row, void* recogniser, float size) {
  const sdk_engine* engine = instance->engine;
  int32_t n = 0;
  BLOBNBOX** boxes = list_array<BLOBNBOX>(row->blob_list, &n);
  // Tested before the null check, so that an empty row is not reported as out of memory.
  if (n == 0) {
    row->group_count = 0;
    return 1;
  }
  if (!boxes) return ENGINE_NO_MEMORY;
  TEXT_ROW* text_row = new (std::nothrow) TEXT_ROW;
  if (!text_row) {
    free(boxes);
    return ENGINE_NO_MEMORY;
  }
  auto finish = [&](int status) {
    TEXT_ROW::destroyer(text_row);
    free(boxes);
    return status;
  };
  int status = text_row->init_from_row(row, static_cast<int16_t>(ceil(size * engine->repeat_kern_fraction)),
                                       static_cast<int16_t>(floor(size * engine->repeat_space_fraction)));
  if (status != 1) return finish(status);
  text_row->x_height = size;
  int32_t groups = 0;
  int32_t i = 0;
  while (i < n) {
    BLOBNBOX* b = boxes[i];
    if (!is_small(b, size) || b->joined || !b->has_blob()) {
      // With a minimum of one, a box that cannot start a run still counts as a group of its own.
      if (engine->min_repeat_run <= 1) b->group_id = ++groups;
      ++i;
      continue;
    }
    SHAPE first;
    status = shape_of(b, size, false, &first.shape, &first.made);
    if (status != 1) return finish(status);
    int32_t matched = 1, spanned = 1;
    if (engine->repeat_match_limit > 0 && i + 1 < n) {
      int32_t gap0 = 0, w0 = box_width(b->box), tol = 0;
      const BLOBNBOX* previous = b;
      for (int32_t j = i + 1; j < n;) {
        BLOBNBOX* q = boxes[j];
        if (!q->has_blob() || !is_small(q, size)) break;
        if (j == i + 1) {
          gap0 = q->box.left - b->box.right;
          int32_t larger = gap0 > w0 ? gap0 : w0;
          // With a first gap of 20, a width of 4 and a tolerance of 0.25 this gives 5; tiny dots
          // get at least 3.
          tol = static_cast<int32_t>(larger * engine->repeat_spacing_tolerance);
          if (tol < 3) tol = 3;
        }
        int32_t w = box_width(q->box);
        int32_t gap = q->box.left - previous->box.right;
        // Width and gap are held against the run's first pair, not the previous one, so slow drift
        // cannot build up.
        if (w < w0 - tol || w > w0 + tol || gap < gap0 - tol || gap > gap0 + tol) break;
        SHAPE other;
        status = shape_of(q, size, true, &other.shape, &other.made);
        if (status != 1) return finish(status);
        float rating = 0;
        status = rate(instance, recogniser, first.shape, other.shape, text_row, &rating);
        if (status != 1) return finish(status);
        if (rating >= engine->repeat_match_limit) break;
        ++matched;
        ++spanned;
        previous = q;
        ++j;
        // Joined and blobless boxes are spanned but not matched: they take the run's number
        // without helping it reach the minimum.
        while (j < n && (boxes[j]->joined || !boxes[j]->has_blob())) {
          ++spanned;
          ++j;
        }
      }
    }
    if (matched >= engine->min_repeat_run) {
      ++groups;
      for (int32_t k = 0; k < spanned; ++k) boxes[i + k]->group_id = groups;
      i += spanned;
    } else {
      // A run that is too short gives up its first box alone; the next box may still start a
      // longer one.
      ++i;
    }
  }
  row->group_count = groups;
  return finish(1);
}
