/*
 * Translates words between the page's polygonal lists and the linked records used for
 * segmentation. Going in, make_chop_word works down through blobs and outlines to the point rings;
 * each level frees its own partial work on failure and sets its output pointer only once complete.
 * Going back, each blob is converted directly, then again with its point marks cleared, and last
 * as a plain rectangle. The rotated variant changes a copy of the blob, so the page keeps its own.
 */
#include "ccmain/chop_conversions.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccmain/control_lists.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "wordrec/poly_copy.h"
#include "vkstatus.h"

// The cell width is read from the block's pitch and the cell height from its font_class; a null
// block gives 0 for both.
int16_t block_cell_width(const TEXT_BLOCK* block) { return block ? block->pitch : 0; }
int16_t block_cell_height(const TEXT_BLOCK* block) { return block ? block->font_class : 0; }

namespace {

// One segment spans the whole coordinate range and carries y in its third coefficient. The record
// is reset first, so nothing from an earlier use remains.
void flat_spline(FIXED_SPLINE* spline, double y) {
  *spline = FIXED_SPLINE();
  spline->segment_count = 1;
  spline->x_starts[0] = -32767;
  spline->x_starts[1] = 32767;
  spline->coefficients[0][2] = y;
}

// A float coordinate truncated toward zero into the 16-bit range.
int16_t truncate16(float v) {
  if (!(v > -32767.0f)) return -32767;  // also NaN
  if (v > 32767.0f) return 32767;
  // The limits above must come first, because converting an out-of-range float to int16_t is
  // undefined. 40000.0 ends as 32767, and -3.7 as -3.
  return static_cast<int16_t>(v);
}

// Handles both a closed ring, which ends on meeting first again, and an unfinished chain, which
// ends at null. The successor is read before the point is freed.
void free_loop(EDGE_POINT* first) {
  if (!first) return;
  EDGE_POINT* p = first;
  do {
    EDGE_POINT* next = p->next_point;
    free_edge_point(p);
    p = next;
  } while (p && p != first);
}

void free_blob_chain(CHOP_BLOB* blob) {
  while (blob) {
    CHOP_BLOB* next = blob->next_blob;
    free_chop_blob(blob);
    blob = next;
  }
}

// Visits each element of a circular list once. The callback cannot stop the walk, so the callers
// test their status at its start; it must not unlink the first element, whose return ends the
// loop.
template <typename F>
void each_slink(const SLINK_LIST& list, F f) {
  if (list.is_empty()) return;
  SLINK* first = list.first();
  SLINK* p = first;
  do {
    SLINK* next = p->next;
    f(p);
    p = next;
  } while (p != first);
}

}  // namespace

// The lines sit at fixed normalised heights, baseline 64 and x-height 192, hence the x-height of
// 128. Only the ascender and descender come from the row, multiplied by the transform's scale: a
// rise of 15 at scale 4 gives 60.
void make_norm_line_record(const NORM_TRANSFORM* transform, NORM_LINE_RECORD* out) {
  if (!out) return;
  flat_spline(&out->x_height_line, 192.0);
  flat_spline(&out->baseline, 64.0);
  out->x_height = 128.0f;
  const TEXT_ROW* row = transform ? static_cast<const TEXT_ROW*>(transform->row()) : nullptr;
  if (transform && row) {
    out->ascender_rise = transform->scale_factor() * row->ascender_rise;
    out->descender_drop = transform->scale_factor() * row->descender_drop;
  } else {
    // Without a row the standard extents apply: ascender 256 lies 64 above the x-height line,
    // descender 0 lies 64 below the baseline.
    out->ascender_rise = 64.0f;
    out->descender_drop = -64.0f;
  }
}

// Builds a doubly linked ring of integer points, each holding the step to its successor. Points
// (0.2, 0.9), (0.8, 0.1), (10, 0), (10, 10) truncate to three positions, with steps (10, 0), (0,
// 10) and (-10, -10). An empty list succeeds with a null loop and the corners still at their
// inverted start values.
int make_chop_outline(const POLY_POINT_LIST* points, TPOINT* top_left, TPOINT* bottom_right, EDGE_POINT** loop) {
  *loop = nullptr;
  *top_left = TPOINT{32767, -32767};
  *bottom_right = TPOINT{-32767, 32767};
  if (!points || points->is_empty()) return ENGINE_OK;
  EDGE_POINT* first = nullptr;
  EDGE_POINT* last = nullptr;
  const DLINK* start = points->first();
  const DLINK* p = start;
  do {
    const POLY_POINT* corner = static_cast<const POLY_POINT*>(p);
    int16_t x = truncate16(corner->pos.x);
    int16_t y = truncate16(corner->pos.y);
    if (x < top_left->x) top_left->x = x;
    if (y > top_left->y) top_left->y = y;
    if (x > bottom_right->x) bottom_right->x = x;
    if (y < bottom_right->y) bottom_right->y = y;
    // Truncation can bring neighbouring points together; a repeated position is skipped so that it
    // adds no zero step.
    if (!last || last->x != x || last->y != y) {
      EDGE_POINT* point = new_edge_point();
      if (!point) {
        // The chain is still open here, and free_loop needs a null to find its end.
        if (last) last->next_point = nullptr;
        free_loop(first);
        return ENGINE_NO_MEMORY;
      }
      point->x = x;
      point->y = y;
      if (last) {
        last->next_point = point;
        point->prev_point = last;
        last->step_x = static_cast<int16_t>(x - last->x);
        last->step_y = static_cast<int16_t>(y - last->y);
      } else {
        first = point;
      }
      last = point;
    }
    p = p->next;
  } while (p != start);
  if (first == last) {  // one distinct position: no loop
    free_edge_point(first);
    return ENGINE_OK;
  }
  // The loop fills a point's step only when the next point is known, so the last step, back to the
  // first point, is set here.
  last->next_point = first;
  first->prev_point = last;
  last->step_x = static_cast<int16_t>(first->x - last->x);
  last->step_y = static_cast<int16_t>(first->y - last->y);
  *loop = first;
  return ENGINE_OK;
}

// Recurses through the nested outlines. For A with inner outline a, followed by B, flattening
// gives the chain A, a, B; otherwise the chain is A, B and a hangs below A. An outline that yields
// no ring is dropped together with its children, and this is not a failure.
int make_chop_outlines(const OUTLINE_LIST* outlines, bool flatten, CHOP_OUTLINE** out) {
  *out = nullptr;
  if (!outlines) return ENGINE_OK;
  CHOP_OUTLINE* head = nullptr;
  CHOP_OUTLINE** tail = &head;
  int status = ENGINE_OK;
  each_slink(*outlines, [&](SLINK* element) {
    if (status != ENGINE_OK) return;
    const OUTLINE* outline = static_cast<const OUTLINE*>(element);
    CHOP_OUTLINE* made = new_outline_record();
    if (!made) {
      status = ENGINE_NO_MEMORY;
      return;
    }
    TPOINT top_left, bottom_right;
    EDGE_POINT* loop = nullptr;
    status = make_chop_outline(&outline->points, &top_left, &bottom_right, &loop);
    if (status != ENGINE_OK || !loop) {
      free_outline_record(made);
      return;
    }
    made->box_left = top_left.x;
    made->box_top = top_left.y;
    made->box_right = bottom_right.x;
    made->box_bottom = bottom_right.y;
    made->first_point = loop;
    made->start_point = TPOINT{loop->x, loop->y};
    CHOP_OUTLINE* children = nullptr;
    status = make_chop_outlines(&outline->children, flatten, &children);
    if (status != ENGINE_OK) {
      // The record already owns its point ring but is not yet in the list, so it is freed here
      // with its points; the list built so far is freed after the walk.
      free_chop_outline(made);
      return;
    }
    *tail = made;
    tail = &made->next_outline;
    if (flatten) {
      // The tail then has to run past the inserted children, or the next sibling would overwrite
      // the link to them.
      made->next_outline = children;
      while (*tail) tail = &(*tail)->next_outline;
    } else {
      made->child_outlines = children;
    }
  });
  if (status != ENGINE_OK) {
    free_chop_outline_tree(head);
    return status;
  }
  *out = head;
  return ENGINE_OK;
}

int make_chop_blob(const POLY_BLOB* blob, bool flatten, CHOP_BLOB** out) {
  *out = nullptr;
  if (!blob) return VK_ERR_INVALID_PARAMETER;
  CHOP_BLOB* made = new_blob_record();
  if (!made) return ENGINE_NO_MEMORY;
  int status = make_chop_outlines(&blob->outlines, flatten, &made->first_outline);
  if (status != ENGINE_OK) {
    // Only the bare record needs freeing, since a failed make_chop_outlines hands out nothing.
    free_blob_record(made);
    return status;
  }
  made->poly_value = blob->cell_mark;
  made->join_limit = blob->cell_join_count;
  made->split_hint = 0;
  made->poly_flag = static_cast<int8_t>(blob->all_reversed);
  *out = made;
  return ENGINE_OK;
}

// Keeps the list's order and flattens every blob, so inner outlines follow their parent in one
// chain. An empty list gives a null chain and success.
int make_chop_blobs(const SLINK_LIST* blobs, CHOP_BLOB** out) {
  *out = nullptr;
  if (!blobs) return ENGINE_OK;
  CHOP_BLOB* head = nullptr;
  CHOP_BLOB** tail = &head;
  int status = ENGINE_OK;
  each_slink(*blobs, [&](SLINK* element) {
    if (status != ENGINE_OK) return;
    CHOP_BLOB* made = nullptr;
    status = make_chop_blob(static_cast<const POLY_BLOB*>(element), true, &made);
    if (status != ENGINE_OK) return;
    *tail = made;
    tail = &made->next_blob;
  });
  if (status != ENGINE_OK) {
    free_blob_chain(head);
    return status;
  }
  *out = head;
  return ENGINE_OK;
}

// Copies the word's text and blobs, but only stores the line record's pointer, so that record must
// outlive the result.
int make_chop_word(const WERD* word, NORM_LINE_RECORD* line_record, CHOP_WORD** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!word) return VK_ERR_INVALID_PARAMETER;
  // The blobs are cast to POLY_BLOB further down, so a word with blobs of the other kind is
  // refused. Without blobs the kind does not matter.
  if (!word->polygonal() && !word->blobs.is_empty()) return VK_ERR_INVALID_PARAMETER;
  CHOP_WORD* made = new_word_record();
  if (!made) return ENGINE_NO_MEMORY;
  made->line_record = line_record;
  const char* text = const_cast<STRING&>(word->text).string();
  if (text && *text) {
    size_t n = strlen(text) + 1;
    made->target_text = static_cast<char*>(malloc(n));
    if (!made->target_text) {
      free_word_record(made);
      return ENGINE_NO_MEMORY;
    }
    memcpy(made->target_text, text, n);
  }
  int status = make_chop_blobs(&word->blobs, &made->first_blob);
  if (status != ENGINE_OK) {
    free(made->target_text);
    free_word_record(made);
    return status;
  }
  made->match_value = 1;
  made->blob_count = word->blobs.length();
  made->word_flag = word_segmentation_mark(word) == 1 ? 1 : 0;
  *out = made;
  return ENGINE_OK;
}

// Turns a copy of the blob by the block's rotation and converts the copy. A blob that about fills
// its character cell is also scaled to a standard width and set on the baseline; any other keeps
// its size and stays centred on the origin.
int make_rotated_chop_blob(const sdk_instance* instance, const NORM_TRANSFORM* transform, const POLY_BLOB* blob,
                           bool flatten, CHOP_BLOB** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!blob) return VK_ERR_INVALID_PARAMETER;
  const TEXT_BLOCK* block = transform ? static_cast<const TEXT_BLOCK*>(transform->block()) : nullptr;
  // A zero y component means there is no turn to make, so the blob is converted as it stands.
  if (!block || block->rotation_b.y == 0.0f) return make_chop_blob(blob, flatten, out);
  BOX16 box = blob->bounding_box();
  int32_t width = box.null_box() ? 0 : box.right - box.left;
  int32_t height = box.null_box() ? 0 : box.top - box.bottom;
  SLINK* copied = nullptr;
  int status = POLY_BLOB::copier(blob, &copied);
  if (status != ENGINE_OK) return status;
  POLY_BLOB* copy = static_cast<POLY_BLOB*>(copied);
  // The centre is moved to the origin in whole units: left 10 and right 31 give a shift of -20.
  copy->move(FLOAT_POINT{static_cast<float>((box.left + box.right) / -2),
                         static_cast<float>((box.bottom + box.top) / -2)});
  copy->rotate(block->rotation_b);
  int32_t cell_w = block_cell_width(block);
  int32_t cell_h = block_cell_height(block);
  float s = transform->scale_factor();
  int32_t tolerance = cell_w / 8;
  if (s != 0.0f) {
    // Dividing by the scale brings the size back to the units of the cell, rounded to the nearest
    // whole number. Width 160 at scale 4 is 40, which for a cell width of 40 lies within the
    // tolerance of 5.
    int32_t w = static_cast<int32_t>(static_cast<float>(width) / s + 0.5f);
    int32_t h = static_cast<int32_t>(static_cast<float>(height) / s + 0.5f);
    const WORD_PASS_ENGINE_SETTINGS* settings = instance && instance->engine ? &instance->engine->word_pass : nullptr;
    float a = settings ? settings->rotated_cell_body : 0.5f;
    float b = settings ? settings->rotated_cell_margin : 0.25f;
    // A blob that fills its cell is scaled to a fixed width (a width of 0
    // cannot be scaled).
    if (abs(w - cell_w) <= tolerance && abs(h - cell_h) <= tolerance && width > 0 && a != 0.0f) {
      // With the default 0.5 and 0.25 the target width is 128 * 0.75 / 0.5 = 192, so a blob 160
      // wide is scaled by 1.2. The width is the one measured before the turn.
      copy->scale(128.0f * (a + b) / a / static_cast<float>(width));
      BOX16 scaled = copy->bounding_box_recomputed();
      // Puts the lowest point on the normalised baseline, 64.
      if (!scaled.null_box()) copy->move(FLOAT_POINT{0.0f, static_cast<float>(64 - scaled.bottom)});
    }
  }
  status = make_chop_blob(copy, flatten, out);
  // The converted blob has points of its own, so the copy goes on success and on failure alike.
  POLY_BLOB::destroyer(copy);
  return status;
}

int chop_blob_to_poly_blob(const CHOP_BLOB* blob, POLY_BLOB** out, float x_scale, float y_scale) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  return make_poly_blob(blob, x_scale, y_scale, out);
}

namespace {

// The rectangle of the blob's first outline as a polygonal blob.
int rectangle_blob(const CHOP_BLOB* blob, float x_scale, float y_scale, POLY_BLOB** out) {
  *out = nullptr;
  const CHOP_OUTLINE* o = blob->first_outline;
  if (!o) return ENGINE_OK;
  const float l = o->box_left, t = o->box_top, r = o->box_right, b = o->box_bottom;
  // The corners run down the left side, along the bottom and up the right side. Each vec leads to
  // the next corner, and the last wraps round to the first.
  const FLOAT_POINT corners[4] = {{l, t}, {l, b}, {r, b}, {r, t}};
  OUTLINE* outline = new (std::nothrow) OUTLINE;
  if (!outline) return ENGINE_NO_MEMORY;
  for (int i = 0; i < 4; ++i) {
    POLY_POINT* point = new (std::nothrow) POLY_POINT;
    if (!point) {
      OUTLINE::destroyer(outline);
      return ENGINE_NO_MEMORY;
    }
    point->pos = corners[i];
    point->vec = FLOAT_POINT{corners[(i + 1) % 4].x - corners[i].x, corners[(i + 1) % 4].y - corners[i].y};
    outline->points.append_element(point);
  }
  outline->start = ICOORD(o->box_left, o->box_top);
  outline->compute_bb();
  OUTLINE_LIST list;
  list.append_element(outline);
  POLY_BLOB* made = new (std::nothrow) POLY_BLOB(&list, 0, 0, 0, x_scale, y_scale);
  if (!made) return ENGINE_NO_MEMORY;  // the list frees the outline
  *out = made;
  return ENGINE_OK;
}

void clear_point_marks(CHOP_BLOB* blob) {
  for (CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    EDGE_POINT* start = o->first_point;
    if (!start) continue;
    // Starting after the first point and testing for it only once its marks are cleared covers the
    // whole ring. The guard bounds the walk if the ring never comes back to its start.
    EDGE_POINT* p = start->next_point;
    for (int32_t guard = 0; p && guard < 1 << 20; ++guard) {
      p->hidden = 0;
      p->chop_mark = 0;
      p->mark_spare[0] = p->mark_spare[1] = 0;
      if (p == start) break;
      p = p->next_point;
    }
  }
}

}  // namespace

// Builds the page word from the blobs that could be converted. A blob without any outline may
// yield nothing even as a rectangle, so the result can have fewer blobs than the segmentation
// word.
int make_word_from_chop_word(CHOP_WORD* word, const WERD* source, WERD** out, float x_scale, float y_scale) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!word || !source) return VK_ERR_INVALID_PARAMETER;
  PBLOB_LIST blobs;
  for (CHOP_BLOB* b = word->first_blob; b; b = b->next_blob) {
    POLY_BLOB* poly = nullptr;
    int status = chop_blob_to_poly_blob(b, &poly, x_scale, y_scale);
    if (status != ENGINE_OK) return status;
    if (!poly) {
      // Marks left on the points can keep the outlines from closing. They are cleared in the
      // caller's own word, which is why it is not const.
      clear_point_marks(b);
      status = chop_blob_to_poly_blob(b, &poly, x_scale, y_scale);
      if (status != ENGINE_OK) return status;
    }
    if (!poly) {
      status = rectangle_blob(b, x_scale, y_scale, &poly);
      if (status != ENGINE_OK) return status;
    }
    if (poly) blobs.append_element(poly);
  }
  // No blobs is a success with a null word, so callers must test the pointer as well as the
  // status.
  if (blobs.is_empty()) return ENGINE_OK;
  WERD* made = new (std::nothrow) WERD;
  if (!made) return ENGINE_NO_MEMORY;
  int status = made->clone_with_blobs(&blobs, source);
  if (status != ENGINE_OK) {
    delete made;
    return status;
  }
  made->flags |= W_POLYGONAL;
  made->output_mark = source->output_mark;
  made->control_mark = source->control_mark;
  word_segmentation_mark(made) = word_segmentation_mark(source);
  made->extra_mark = source->extra_mark;
  *out = made;
  return ENGINE_OK;
}
