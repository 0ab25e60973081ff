// Moving a polygonal word into the baseline-normalised space and back.
#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "vkstatus.h"

namespace {

// Recorded in the instance while normalisation still returns 1, so the status alone does not tell
// whether the word changed; W_NORMALISED does.
constexpr int32_t kWrongState = -1506;
constexpr float kNormXHeight = 128.0f;
constexpr float kNormBaseline = 64.0f;
constexpr float kSmallBlobFraction = 0.67f;

// An empty or inverted box has height 0 and so never counts as tall.
int box_height(const BOX16& box) { return box.left > box.right || box.top < box.bottom ? 0 : box.top - box.bottom; }
// Stricter than not being empty: the box must have some width. A default box, as for a missing
// neighbour, has none.
bool usable(const BOX16& box) { return box.left <= box.right && box.bottom <= box.top && box.right - box.left > 0; }
float centre_of(const BOX16& box) { return (box.right - box.left) * 0.5f + box.left; }

// The order matters: the point (centre, base) is brought to the origin before scaling, and the
// lift to 64 comes after it so that it is not scaled. With centre 200, base 50 and scale 4, the
// point (210, 60) becomes (10, 10), then (40, 40), then (40, 104).
void place(POLY_BLOB* blob, float centre, float base, float scale) {
  blob->move(FLOAT_POINT{-centre, -base});
  blob->scale(scale);
  blob->move(FLOAT_POINT{0.0f, kNormBaseline});
}

// Largest scale a tall blob may take: it stays at most 512/3 units high.
float tall_blob_scale(float word_scale, int height) {
  // For height 40 the cap is 512 / 120, about 4.27. A word scale of 2 is widened to 3, one of 4
  // would become 6 and is held to 4.27, and one of 5 is already over the cap and is returned as it
  // is. The height must be above 0.
  float cap = 512.0f / (3.0f * static_cast<float>(height));
  if (word_scale > cap) return word_scale;
  float wide = 1.5f * word_scale;
  return wide < cap ? wide : cap;
}

}  // namespace

// Gives the word one centre and scale, then places its blobs either against the baseline curve or,
// with per_blob_normalisation, each on a base line of its own. Wrong-state checks come before any
// blob moves.
int WERD::baseline_normalise(sdk_instance* instance, const QUAD_SPLINE* baseline, const TEXT_ROW* row,
                             NORM_TRANSFORM* out_transform, float x_height) {
  if (!instance || !baseline || !row) return VK_ERR_INVALID_PARAMETER;
  BOX16 box = bounding_box();
  float centre = (box.right - box.left) * 0.5f + box.left;
  float scale = kNormXHeight / x_height;
  // A word that would leave the 16-bit range is scaled to fit its width.
  double low = (box.left - centre) * static_cast<double>(scale);
  double high = (box.right - centre) * static_cast<double>(scale);
  // A box 10000 wide at scale 4 would span 40000, so the scale drops to 32667 / 10001, about 3.27.
  // An x-height of 0 gives an infinite scale and takes the same way out. The added 1 keeps the
  // divisor above zero for a box without width.
  if (!isfinite(scale) || low <= -32768.0 || high >= 32767.0 || high - low >= 32767.0)
    scale = 32667.0f / static_cast<float>(box.right - box.left + 1);
  // Catches what the fallback does not mend, such as a negative x-height; written as a negation so
  // that NaN fails as well.
  if (!(scale > 0.0f) || !isfinite(scale)) {
    sdk_set_instance_error(instance, kWrongState, L"word normalisation: no usable scale");
    return 1;
  }
  if (!polygonal() || flag(W_NORMALISED)) {
    sdk_set_instance_error(instance, kWrongState, L"word normalisation: word is not polygonal or already normalised");
    return 1;
  }
  NORM_TRANSFORM* transform = new (std::nothrow) NORM_TRANSFORM(row, baseline, centre, scale);
  if (!transform) return ENGINE_NO_MEMORY;

  if (!instance->per_blob_normalisation) {
    const SLINK_LIST* lists[2] = {&blobs, &rejected_blobs};
    for (const SLINK_LIST* list : lists)
      for_each_element<POLY_BLOB>(*list, [&](POLY_BLOB* blob) {
        // The curve is read at each blob's own centre, so a sloping or bent baseline comes out
        // level while all blobs share one scale.
        float x = centre_of(blob->bounding_box());
        place(blob, centre, static_cast<float>(baseline->y(static_cast<double>(x))), scale);
      });
  } else {
    int32_t count = blobs.length();
    // At least one slot, because malloc of 0 bytes may return null and would look like a lack of
    // memory.
    size_t slots = static_cast<size_t>(count > 0 ? count : 1);
    DENORM_SEG* segments = static_cast<DENORM_SEG*>(malloc(sizeof(DENORM_SEG) * slots));
    POLY_BLOB** order = static_cast<POLY_BLOB**>(malloc(sizeof(POLY_BLOB*) * slots));
    if (!segments || !order) {
      free(segments);
      free(order);
      delete transform;
      return ENGINE_NO_MEMORY;
    }
    int32_t filled = 0;
    // The array gives access by index, which the search for a following tall blob needs.
    for_each_element<POLY_BLOB>(blobs, [&](POLY_BLOB* blob) { order[filled++] = blob; });
    float small_limit = kSmallBlobFraction * row->x_height;
    // Boxes used as neighbours are in the word's original coordinates: this one is saved from
    // before its blob was moved, and blobs further ahead have not been moved yet.
    BOX16 previous;  // last tall blob, empty at first
    for (int32_t index = 0; index < count; ++index) {
      POLY_BLOB* blob = order[index];
      BOX16 own = blob->bounding_box();
      int height = box_height(own);
      DENORM_SEG& segment = segments[index];
      // A tall blob stands on its own bottom edge, which lands on 64 whatever the curve says
      // there.
      if (height > 0 && height >= small_limit) {
        float blob_scale = tall_blob_scale(scale, height);
        place(blob, centre, own.bottom, blob_scale);
        // The start is taken after placing, in normalised space, while ycoord is in original
        // space; the segment ties the two together.
        segment.xstart = blob->bounding_box().left;
        segment.ycoord = own.bottom;
        segment.scale_factor = blob_scale;
        previous = own;
        continue;
      }
      // The next tall blob before the text turns back to the left.
      BOX16 next;
      for (int32_t ahead = index + 1; ahead < count; ++ahead) {
        BOX16 other = order[ahead]->bounding_box();
        // A blob starting further left ends the search, so no base is borrowed from beyond that
        // point.
        if (other.left < own.left) break;
        if (box_height(other) > small_limit) {
          next = other;
          break;
        }
      }
      // A small blob, such as a dot or a dash, cannot show where the line runs, so its tall
      // neighbours do: bottoms of 40 and 43 give 41.5, stored in the segment as 42. One neighbour
      // serves alone, and the curve is the last resort.
      float base;
      if (usable(previous) && usable(next))
        base = (previous.bottom + next.bottom) * 0.5f;
      else if (usable(previous))
        base = previous.bottom;
      else if (usable(next))
        base = next.bottom;
      else
        base = static_cast<float>(baseline->y(static_cast<double>(centre_of(own))));
      place(blob, centre, base, scale);
      segment.xstart = blob->bounding_box().left;
      // The baseline actually used, so that denormalising puts the blob back.
      segment.ycoord = static_cast<int32_t>(floorf(base + 0.5f));
      segment.scale_factor = scale;
    }
    free(order);
    NORM_TRANSFORM* segmented = new (std::nothrow) NORM_TRANSFORM;
    int status = segmented ? segmented->init_with_segments(static_cast<int16_t>(count < 32767 ? count : 32767),
                                                           segments, true, row, baseline, centre, scale, 0.0, 0.0)
                           : ENGINE_NO_MEMORY;
    free(segments);
    // The segmented transform takes the place of the whole-word one, so the code after both
    // branches can use the same pointer. If its allocation failed, the status reports it and
    // deleting null does nothing.
    delete transform;
    transform = segmented;
    if (status != 1) {
      delete segmented;
      return status;
    }
    // Rejected blobs get no segments. Small ones follow the curve, and tall ones are scaled to
    // exactly 512/3 units: height 40 takes a scale of about 4.27.
    for_each_element<POLY_BLOB>(rejected_blobs, [&](POLY_BLOB* blob) {
      BOX16 own = blob->bounding_box();
      int height = box_height(own);
      if (height <= 0 || height < small_limit)
        place(blob, centre, static_cast<float>(baseline->y(static_cast<double>(centre_of(own)))), scale);
      else
        place(blob, centre, own.bottom, 512.0f / (3.0f * static_cast<float>(height)));
    });
  }
  // The transform is optional for the caller, who needs it to bring the word back with
  // baseline_denormalise.
  if (out_transform) {
    int status = (*out_transform = *transform);
    if (status != 1) {
      delete transform;
      return status;
    }
  }
  // Set once the blobs are placed; it makes a second normalisation refuse the word.
  set_flag(W_NORMALISED, true);
  delete transform;
  return 1;
}

int WERD::baseline_normalise_x(sdk_instance* instance, const TEXT_ROW* row, NORM_TRANSFORM* out_transform,
                               float x_height) {
  // Checked here already, because the address of the row's baseline is formed before the call. The
  // caller supplies the x-height, where baseline_normalise_row uses the row's own.
  if (!row) return VK_ERR_INVALID_PARAMETER;
  return baseline_normalise(instance, &row->baseline, row, out_transform, x_height);
}

int WERD::baseline_normalise_row(sdk_instance* instance, const TEXT_ROW* row, NORM_TRANSFORM* out_transform) {
  if (!row) return VK_ERR_INVALID_PARAMETER;
  return baseline_normalise(instance, &row->baseline, row, out_transform, row->x_height);
}

// Needs the transform that normalisation handed out for this word. The flag test also covers the
// blob kind, since baseline_normalise sets the flag on polygonal words only.
void WERD::baseline_denormalise(sdk_instance* instance, const NORM_TRANSFORM* transform) {
  if (!instance || !transform) return;
  if (!flag(W_NORMALISED)) {
    sdk_set_instance_error(instance, kWrongState, L"word denormalisation: word is not normalised");
    return;
  }
  for_each_element<POLY_BLOB>(blobs, [&](POLY_BLOB* blob) {
    blob->baseline_denormalise(transform);
    BOX16 box = blob->bounding_box_recomputed();
    // A blob that ends up below zero is lifted until its bottom is at 0: a bottom of -3 moves it
    // up by 3. The box is recomputed first because the points have just changed.
    if (box.bottom < 0) blob->move(FLOAT_POINT{0.0f, static_cast<float>(-box.bottom)});
  });
  for_each_element<POLY_BLOB>(rejected_blobs, [&](POLY_BLOB* blob) { blob->baseline_denormalise(transform); });
  // Lets the word be normalised again, for instance with another x-height.
  set_flag(W_NORMALISED, false);
}
