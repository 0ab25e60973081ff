/*
 * Implements integer points and boxes, the quantised directions and the mapping from normalised
 * coordinates back to the page. Results too large for 16 bits are scaled down when a point is set
 * from 32-bit values and clamped when a box is rotated. The transform owns a sorted copy of its
 * segments. Each lookup by x first finds a segment, then falls back to the transform's own scale
 * and baseline where the segment gives none.
 */
#include "ccstruct/geometry.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/quad_spline.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {

// Vectors of length about 1000, counterclockwise from the positive x axis and truncated towards
// zero: entry 16 is (707, 707) and entry 32 is (0, 1000).
struct DIRECTION_TABLE {
  ICOORD entries[128];
  DIRECTION_TABLE() {
    for (int d = 0; d < 128; ++d) {
      double angle = 2 * M_PI * d / 128;
      entries[d] = ICOORD(static_cast<int16_t>(trunc(1000 * cos(angle))), static_cast<int16_t>(trunc(1000 * sin(angle))));
    }
  }
};
const DIRECTION_TABLE kDirections;

int sign_of(int v) { return (v > 0) - (v < 0); }

int16_t clamp16(double v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

}  // namespace

// Both coordinates are divided by the same number, which keeps the direction roughly. For (100000,
// 50) the divisor is 100000 / 32767 + 1 = 4, giving (25000, 12). Absolute values are taken in 64
// bits because the lowest 32-bit integer has no 32-bit negation.
void ICOORD::set_with_shrink(int32_t xin, int32_t yin) {
  int64_t ax = xin < 0 ? -int64_t(xin) : xin, ay = yin < 0 ? -int64_t(yin) : yin;
  int64_t largest = ax > ay ? ax : ay;
  if (largest < 32768) {
    x = static_cast<int16_t>(xin);
    y = static_cast<int16_t>(yin);
    return;
  }
  int64_t divisor = largest / 32767 + 1;
  x = static_cast<int16_t>(xin / divisor);
  y = static_cast<int16_t>(yin / divisor);
}

void ICOORD::render_steps(ICOORD* major_step, ICOORD* minor_step, int32_t* major, int32_t* minor) const {
  int32_t ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  // On a tie x becomes the major axis.
  if (ax < ay) {
    *major_step = ICOORD(0, static_cast<int16_t>(sign_of(y)));
    *minor_step = ICOORD(static_cast<int16_t>(sign_of(x)), 0);
    *major = ay;
    *minor = ax;
  } else {
    *major_step = ICOORD(static_cast<int16_t>(sign_of(x)), 0);
    *minor_step = ICOORD(0, static_cast<int16_t>(sign_of(y)));
    *major = ax;
    *minor = ay;
  }
}

int ICOORD::serialise_text(FILE* stream) const {
  int status = write_int_line(stream, x);
  return status == VK_SUCCESS ? write_int_line(stream, y) : status;
}

int ICOORD::de_serialise_text(FILE* stream) {
  int32_t xin, yin;
  // Both numbers are read before anything is stored, so a failed read leaves the point as it was.
  if (read_int_text(stream, &xin) != 1 || read_int_text(stream, &yin) != 1) return VK_ERR_FILE_READ;
  set_with_shrink(xin, yin);  // a value beyond 16 bits is scaled, never wrapped
  return VK_SUCCESS;
}

bool FLOAT_POINT::normalise() {
  float length = sqrtf(x * x + y * y);
  // A vector this short has no usable direction and is left unchanged.
  if (length < 1e-10f) return false;
  x /= length;
  y /= length;
  return true;
}

BOX16 BOX16::from_corners(ICOORD a, ICOORD b) {
  return BOX16(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}

BOX16 BOX16::intersection(const BOX16& o) const {
  BOX16 r(left > o.left ? left : o.left, bottom > o.bottom ? bottom : o.bottom, right < o.right ? right : o.right,
          top < o.top ? top : o.top);
  // Every disjoint pair gives the same default empty box. Boxes that only touch give one of zero
  // width or height, which does not count as null.
  return r.null_box() ? BOX16() : r;
}

BOX16& BOX16::operator&=(const BOX16& o) { return *this = intersection(o); }

void BOX16::rotate(FLOAT_POINT v) {
  // v supplies the cosine and sine of the turn, so (0, 1) takes (x, y) to (-y, x). Adding 0.5
  // before floor rounds to the nearest integer.
  auto turn = [&](int16_t px, int16_t py) {
    return ICOORD(clamp16(floor(px * v.x - py * v.y + 0.5)), clamp16(floor(px * v.y + py * v.x + 0.5)));
  };
  ICOORD bl = turn(left, bottom), tr = turn(right, top), tl = turn(left, top), br = turn(right, bottom);
  BOX16 box(bl.x, bl.y, tr.x, tr.y);
  if (box.right == box.left) ++box.right;
  if (box.top == box.bottom) ++box.top;
  *this = box.bounding_union(from_corners(tl, br));
}

int BOX16::serialise_text(FILE* stream) const {
  int status = ICOORD(left, bottom).serialise_text(stream);
  return status == VK_SUCCESS ? ICOORD(right, top).serialise_text(stream) : status;
}

int BOX16::de_serialise_text(FILE* stream) {
  ICOORD bl, tr;
  int status = bl.de_serialise_text(stream);
  if (status == VK_SUCCESS) status = tr.de_serialise_text(stream);
  if (status != VK_SUCCESS) return status;
  *this = BOX16(bl.x, bl.y, tr.x, tr.y);
  return VK_SUCCESS;
}

DIR_STEP128::DIR_STEP128(FLOAT_POINT v) {
  // Horizontal vectors are settled here because their cross product with entry 64 is zero: the
  // search would put a vector pointing right into the upper half.
  if (v.y == 0) {
    dir = v.x >= 0 ? 0 : 64;
    return;
  }
  int low = 0, high = 128;
  while (high - low > 1) {
    int middle = (low + high) / 2;
    const ICOORD& t = kDirections.entries[middle];
    // A cross product of zero or more means v lies at or counterclockwise of the entry. The search
    // thus ends on the last direction not past v, not the nearest one. For (0, 1), entry 64 is
    // rejected, entry 32 accepted and all later ones rejected, leaving 32.
    if (t.x * v.y - t.y * v.x >= 0)
      low = middle;
    else
      high = middle;
  }
  dir = static_cast<int8_t>(low);
}

// The mask keeps the index inside the table even for a negative dir: -1 reads entry 127.
ICOORD DIR_STEP128::vector() const { return kDirections.entries[dir & 127]; }

NORM_TRANSFORM::NORM_TRANSFORM(const void* row, const QUAD_SPLINE* row_baseline, float x_centre, float scale)
    : x_centre_(x_centre), scale_factor_(scale), row_(row), row_baseline_(row_baseline) {}

NORM_TRANSFORM::~NORM_TRANSFORM() { free(segments_); }

// The sorted copy is complete before the old array is freed, so a rejected argument or failed
// allocation leaves the transform unchanged. The order by xstart is what segment_at_x() relies on.
int NORM_TRANSFORM::init_with_segments(int16_t segment_count, const DENORM_SEG* segments, bool uses_row_baseline,
                                       const void* row, const QUAD_SPLINE* row_baseline, float x_centre, float scale,
                                       double gradient, double intercept) {
  if (segment_count < 0 || (segment_count > 0 && !segments)) return VK_ERR_INVALID_PARAMETER;
  DENORM_SEG* copy = nullptr;
  if (segment_count > 0) {
    copy = static_cast<DENORM_SEG*>(malloc(sizeof(DENORM_SEG) * static_cast<size_t>(segment_count)));
    if (!copy) return ENGINE_NO_MEMORY;
    // Insertion sort: equal starts keep their given order.
    for (int i = 0; i < segment_count; ++i) {
      int at = i;
      while (at > 0 && copy[at - 1].xstart > segments[i].xstart) {
        copy[at] = copy[at - 1];
        --at;
      }
      copy[at] = segments[i];
    }
  }
  free(segments_);
  segments_ = copy;
  segment_count_ = segment_count;
  uses_row_baseline_ = uses_row_baseline;
  row_ = row;
  row_baseline_ = row_baseline;
  x_centre_ = x_centre;
  scale_factor_ = scale;
  gradient_ = gradient;
  intercept_ = intercept;
  return ENGINE_OK;
}

// The old segments go first, so after a failed copy the transform has none and works with the
// default scale and the baseline settings. The caller learns of this only from the returned
// status.
int NORM_TRANSFORM::operator=(const NORM_TRANSFORM& other) {
  if (&other == this) return ENGINE_OK;
  free(segments_);
  segments_ = nullptr;
  segment_count_ = 0;
  block_ = other.block_;
  int status = init_with_segments(other.segment_count_, other.segments_, other.uses_row_baseline_, other.row_,
                                  other.row_baseline_, other.x_centre_, other.scale_factor_, other.gradient_,
                                  other.intercept_);
  if (status != ENGINE_OK) {  // every field but the segments
    uses_row_baseline_ = other.uses_row_baseline_;
    row_ = other.row_;
    row_baseline_ = other.row_baseline_;
    x_centre_ = other.x_centre_;
    scale_factor_ = other.scale_factor_;
    gradient_ = other.gradient_;
    intercept_ = other.intercept_;
  }
  return status;
}

// Finds the last segment starting at or before x; an x before all starts gets the first segment.
// With starts 0, 100 and 200, x = 150 finds the second.
const DENORM_SEG* NORM_TRANSFORM::segment_at_x(float x) const {
  if (segment_count_ <= 0 || !segments_) return nullptr;
  int low = 0, high = segment_count_;
  while (high - low > 1) {
    int middle = (low + high) / 2;
    if (segments_[middle].xstart > x)
      high = middle;
    else
      low = middle;
  }
  return &segments_[low];
}

float NORM_TRANSFORM::scale_at_x(float x) const {
  const DENORM_SEG* segment = segment_at_x(x);
  if (segment && segment->scale_factor > 0) return segment->scale_factor;
  return scale_factor_;
}

float NORM_TRANSFORM::yshift_at_x(float x) const {
  const DENORM_SEG* segment = segment_at_x(x);
  if (segment && segment->ycoord != kNoSegmentY) return static_cast<float>(segment->ycoord);
  // The baseline is given in page coordinates, so x is mapped to the page before it is evaluated.
  float page_x = x / scale_at_x(x) + x_centre_;
  if (!uses_row_baseline_) return static_cast<float>(gradient_ * page_x + intercept_);
  return row_baseline_ ? static_cast<float>(row_baseline_->y(page_x)) : 0.0f;
}

float NORM_TRANSFORM::x(float x) const { return x / scale_at_x(x) + x_centre_; }

// A normalised y of 64 lands exactly on the shift. With scale 2 and shift 300, y = 80 gives 16 / 2
// + 300 = 308.
float NORM_TRANSFORM::y(float y, float x) const { return (y - 64) / scale_at_x(x) + yshift_at_x(x); }
