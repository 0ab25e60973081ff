/*
 * Makes baseline-normalised polygon copies of words and maps normalised boxes back to the page.
 * Both copy functions run the same two steps, a polygonal copy and then its normalisation, and
 * differ in the baseline and x-heights they supply. The transform filled in on the way is what the
 * box functions later need to undo the scaling and shifting. The blob search uses the mapped box
 * to find the source blob, whose box is exact where the mapped one is rounded outwards.
 */
#include "ccmain/normalised_copies.h"

#include <math.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "vkstatus.h"

namespace {

int normalise_copy(sdk_instance* instance, const WERD* word, const QUAD_SPLINE* baseline, const TEXT_ROW* row,
                   const TEXT_BLOCK* block, NORM_TRANSFORM* transform, WERD** out, float copy_x_height,
                   float norm_x_height) {
  if (!instance || !word || !baseline || !row || !transform || !out) return VK_ERR_INVALID_PARAMETER;
  WERD* copy = nullptr;
  int status = word->poly_copy(&copy, copy_x_height);
  if (status != 1) return status;
  status = copy->baseline_normalise(instance, baseline, row, transform, norm_x_height);
  if (status != 1) {
    // Until *out is set the copy belongs to this function, so a failed normalisation has to free
    // it here.
    WERD::destroyer(copy);
    return status;
  }
  if (block) transform->set_block(block);
  *out = copy;
  return 1;
}

// Box coordinates are 16-bit, and converting a double outside that range is undefined, so values
// stop at the limits.
int16_t clamp16(double v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

}  // namespace

int make_normalised_copy(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, const TEXT_ROW* row,
                         const TEXT_BLOCK* block, NORM_TRANSFORM* transform, WERD** out) {
  if (!fit) return VK_ERR_INVALID_PARAMETER;
  return normalise_copy(instance, word, &fit->spline, row, block, transform, out, fit->x_height, fit->x_height);
}

int make_row_normalised_copy(sdk_instance* instance, const WERD* word, const TEXT_ROW* row, const TEXT_BLOCK* block,
                             NORM_TRANSFORM* transform, WERD** out, float x_height) {
  if (!row) return VK_ERR_INVALID_PARAMETER;
  // The polygon copy is made at the row's own x-height, while the normalisation uses the caller's;
  // the line-fit variant above uses one value for both.
  return normalise_copy(instance, word, &row->baseline, row, block, transform, out, row->x_height, x_height);
}

BOX16 denormalise_box(BOX16 box, const NORM_TRANSFORM* transform) {
  if (!transform) return box;
  float left = box.left, right = box.right;
  float bottom = static_cast<float>(box.bottom - 64), top = static_cast<float>(box.top - 64);
  // Scale and shift are taken at the left edge and serve the whole box. With scale 2 and centre
  // 100, left 10 and right 21 become 5 and 10.5, which round outwards to 105 and 111.
  float scale = transform->scale_at_x(left);
  if (scale == 0) scale = 1;  // a degenerate transform maps one to one
  float l = floorf(left / scale), b = floorf(bottom / scale);
  float r = ceilf(right / scale), t = ceilf(top / scale);
  float shift = transform->yshift_at_x(left);
  float centre = transform->x_centre();
  return BOX16(clamp16(floorf(l + centre)), clamp16(floorf(b + shift)), clamp16(ceilf(r + centre)),
               clamp16(ceilf(t + shift)));
}

BOX16 find_blob_at_box(const POLY_BLOB* blob, const WERD* word, const NORM_TRANSFORM* transform, uint8_t* found) {
  if (found) *found = 0;
  if (!blob || !transform) return BOX16();
  BOX16 mapped = denormalise_box(blob->bounding_box(), transform);
  // Only an outline-coded word holds C_BLOB elements; for a polygonal one the cast in the loop
  // would be wrong.
  if (!word || word->polygonal() || word->blobs.is_empty()) return mapped;
  int32_t outlines = blob->outlines.length();
  int32_t candidates = 0;
  const C_BLOB* match = nullptr;
  const SLINK* first = word->blobs.first();
  const SLINK* p = first;
  do {
    const C_BLOB* c = static_cast<const C_BLOB*>(p);
    BOX16 cb = c->bounding_box();
    BOX16 overlap = cb.intersection(mapped);
    int32_t ow = box_width(overlap), oh = box_height(overlap);
    int32_t max_w = box_width(cb) > box_width(mapped) ? box_width(cb) : box_width(mapped);
    int32_t max_h = box_height(cb) > box_height(mapped) ? box_height(cb) : box_height(mapped);
    // A candidate overlaps by at least a fifteenth of the larger width and height: at width 25 two
    // pixels count, one does not.
    if (15 * ow >= max_w && 15 * oh >= max_h) {
      ++candidates;
      // A match also needs the same number of outlines and about 85% overlap both ways: at width
      // 25 the limit is floor(21.25) = 21.
      if (c->outlines.length() == outlines && ow >= static_cast<int32_t>(floor(0.85 * max_w)) &&
          oh >= static_cast<int32_t>(floor(0.85 * max_h)))
        match = c;
    }
    p = p->next;
  } while (p != first);
  // A second candidate, even a poor one, makes the origin ambiguous, so the mapped box is returned
  // instead.
  if (match && candidates == 1) {
    if (found) *found = 1;
    return match->bounding_box();
  }
  return mapped;
}
