/*
 * Measures, cuts, turns and projects the blobs behind text ordering's blob boxes. Polygon blobs
 * are handled through points with edge vectors, outline blobs through chains of unit steps packed
 * four to a byte. The extent functions report the range of a blob inside a band, with lo greater
 * than hi when nothing lies there; chopping uses them to fit a box to each slice of a wide
 * component. The projection gathers signed heights per column from a row's blobs and moves the
 * sums into the row's histogram at the end. Functions that return a status give 1 for success.
 */
#include "ccstruct/blob_box_geometry.h"

#include <math.h>
#include <stdint.h>

#include <memory>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/list_elements.h"
#include "vkstatus.h"

namespace {

// Start values for a minimum and a maximum, which is why kFarLow is the large positive one. The
// first value widened in replaces both, and an untouched pair keeps lo greater than hi.
constexpr float kFarLow = 2147483648.0f;  // 2^31
constexpr float kFarHigh = -2147483648.0f;

FLOAT_POINT turn(FLOAT_POINT p, FLOAT_POINT r) {
  // This is a complex product, with r holding the cosine and sine of the angle. The point (1, 0)
  // turned by (0, 1) becomes (0, 1), a quarter turn counterclockwise.
  return FLOAT_POINT{p.x * r.x - p.y * r.y, p.y * r.x + p.x * r.y};
}
bool is_identity(FLOAT_POINT r) { return r.x == 1.0f && r.y == 0.0f; }

void widen(float v, float* lo, float* hi) {
  // Two separate tests, since the first value has to set both ends.
  if (v < *lo) *lo = v;
  if (v > *hi) *hi = v;
}

template <typename F>
void for_each_poly_point(const OUTLINE& o, F f) {
  for_each_element<POLY_POINT>(o.points, f);
}

// The points of a chain outline: the start and the point after every step
// but the last.
template <typename F>
void for_each_chain_point(const CHAIN_OUTLINE& o, F f) {
  int32_t x = o.start.x, y = o.start.y;
  f(x, y);
  for (int32_t i = 0; i + 1 < o.stepcount; ++i) {
    ICOORD s = kChainSteps[o.step_code(static_cast<int16_t>(i))];
    x += s.x;
    y += s.y;
    f(x, y);
  }
}

void turn_own_points(POLY_BLOB* blob, FLOAT_POINT rotation) {
  for_each_element<OUTLINE>(blob->outlines, [&](OUTLINE* o) {
    for_each_poly_point(*o, [&](POLY_POINT* p) {
      p->pos = turn(p->pos, rotation);
      // The edge vector turns with its point, so that point plus vector still meets the next
      // point. The bounding box is computed again because the old one no longer fits.
      p->vec = turn(p->vec, rotation);
    });
    o->compute_bb();
  });
}

// A row's column sums, gathered before they go into its projection: one add
// per column instead of one per outline step. Columns outside the range go
// to its end columns, as the projection's own buckets would take them.
class COLUMN_SUMS {
 public:
  // 1, or 2 when out of memory.
  int init(int32_t low, int32_t high) {
    // Covers low up to but not including high, so high must be greater than low. The trailing
    // parentheses of the allocation set the sums to zero.
    low_ = low;
    last_ = high - low - 1;
    sums_.reset(new (std::nothrow) int32_t[static_cast<size_t>(high - low)]());
    return sums_ ? 1 : ENGINE_NO_MEMORY;
  }
  void add(int32_t x, int32_t count) {
    const int32_t at = x - low_;
    sums_[static_cast<size_t>(at < 0 ? 0 : (at > last_ ? last_ : at))] += count;
  }
  void add_to(HISTOGRAM* projection) const {
    for (int32_t i = 0; i <= last_; ++i)
      if (sums_[static_cast<size_t>(i)] != 0) projection->add(low_ + i, sums_[static_cast<size_t>(i)]);
  }

 private:
  int32_t low_ = 0, last_ = -1;
  std::unique_ptr<int32_t[]> sums_;
};

void add_chain_columns(const CHAIN_OUTLINE& o, bool subtract_right, COLUMN_SUMS* columns) {
  if (o.steps && o.stepcount > 0) {
    int32_t x = o.start.x, y = o.start.y;
    // Opposite horizontal steps carry opposite signs, so a closed outline leaves its height in
    // each column. With subtract_right, a box one column wide from y 2 to 5 adds -2 on its bottom
    // and 5 on its top, which makes 3. A child traced the other way round takes its height off
    // again.
    const int32_t sign = subtract_right ? 1 : -1;
    // Four steps a byte, first in the low bits: a horizontal step (code 0
    // left, 2 right) adds the height to the column it crosses, a vertical
    // one (1 down, 3 up) moves the height.
    const int32_t count = o.stepcount;
    for (int32_t i = 0; i < count; i += 4) {
      uint32_t codes = o.steps[i >> 2];
      const int32_t in_byte = count - i < 4 ? count - i : 4;
      for (int32_t k = 0; k < in_byte; ++k, codes >>= 2) {
        const int32_t code = static_cast<int32_t>(codes & 3);
        if (code & 1) {
          y += code - 2;
        } else if (code == 2) {
          columns->add(x, -sign * y);
          ++x;
        } else {
          // A step left from x crosses the column x - 1, so x moves before the add; a step right
          // adds first. Both then name a column by its left edge.
          --x;
          columns->add(x, sign * y);
        }
      }
    }
  }
  for_each_element<CHAIN_OUTLINE>(o.children, [&](CHAIN_OUTLINE* c) { add_chain_columns(*c, subtract_right, columns); });
}

void add_poly_columns(const OUTLINE& o, COLUMN_SUMS* columns) {
  for_each_poly_point(o, [&](POLY_POINT* p) {
    float x = p->pos.x, y = p->pos.y, dx = p->vec.x, dy = p->vec.y;
    // A vertical edge covers no column and would divide by zero below.
    if (dx == 0) return;
    float from = dx > 0 ? x : x + dx, to = dx > 0 ? x + dx : x;
    // Each column gets the trapezoid between the edge and y 0, rounded on its own. An edge from
    // (1.5, 4) with vector (2, 0) gives -2, -4 and -2 to columns 1, 2 and 3. Rightward edges
    // subtract here whatever the engine's setting for chain outlines.
    for (int32_t k = static_cast<int32_t>(floorf(from)); k < to; ++k) {
      float a = k > from ? static_cast<float>(k) : from;
      float b = k + 1 < to ? static_cast<float>(k + 1) : to;
      float ya = y + (a - x) * dy / dx, yb = y + (b - x) * dy / dx;
      float area = (ya + yb) / 2 * (b - a);
      columns->add(k, static_cast<int32_t>(floorf((dx > 0 ? -area : area) + 0.5f)));
    }
  });
  for_each_element<OUTLINE>(o.children, [&](OUTLINE* c) { add_poly_columns(*c, columns); });
}

}  // namespace

void poly_blob_y_extent(const POLY_BLOB* blob, float* lo, float* hi, float x0, float x1, FLOAT_POINT rotation) {
  *lo = kFarLow;
  *hi = kFarHigh;
  bool turning = !is_identity(rotation);
  for_each_element<OUTLINE>(blob->outlines, [&](OUTLINE* o) {
    for_each_poly_point(*o, [&](POLY_POINT* p) {
      FLOAT_POINT pos = turning ? turn(p->pos, rotation) : p->pos;
      FLOAT_POINT vec = turning ? turn(p->vec, rotation) : p->vec;
      float x = pos.x, end = pos.x + vec.x;
      // Where an edge crosses a side of the band, the height there is interpolated: from (0, 0)
      // with vector (10, 20), x0 = 4 gives 8. The strict comparisons keep vertical edges away from
      // the division; points exactly on a side are taken by the middle test.
      if ((x < x0 && x0 < end) || (end < x0 && x0 < x)) widen(pos.y + (x0 - x) * vec.y / vec.x, lo, hi);
      if (x0 <= x && x <= x1) widen(pos.y, lo, hi);
      if ((x < x1 && x1 < end) || (end < x1 && x1 < x)) widen(pos.y + (x1 - x) * vec.y / vec.x, lo, hi);
    });
  });
}

void outline_blob_y_extent(const C_BLOB* blob, float* lo, float* hi, float x0, float x1) {
  *lo = kFarLow;
  *hi = kFarHigh;
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
    for_each_chain_point(*o, [&](int32_t x, int32_t y) {
      // Chain points are one unit apart on whole coordinates, so no crossings are computed. A band
      // without a whole x, such as 3.2 to 3.8, finds nothing.
      if (x0 <= x && x <= x1) widen(static_cast<float>(y), lo, hi);
    });
  });
}

void outline_blob_x_extent(const C_BLOB* blob, float* lo, float* hi, float y0, float y1) {
  *lo = kFarLow;
  *hi = kFarHigh;
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
    for_each_chain_point(*o, [&](int32_t x, int32_t y) {
      if (y0 <= y && y <= y1) widen(static_cast<float>(x), lo, hi);
    });
  });
}

namespace {

constexpr int32_t kMostTableRows = 1024;
// One bit of a 32-bit row set for each band, so this cannot grow without a wider set type.
constexpr int kMostMaskedBands = 32;

// Each band's least and most x over the outline's points (least > most when
// none lies in it), for at most kMostMaskedBands bands. Every row of the
// outline's box gets the set of bands it lies in (an integer y lies in
// [y0, y1] when ceil(y0) <= y <= floor(y1)); the walk then only follows a
// run of points on rows of one set and hands it over where the set changes.
// False for an outline too tall for the table or with a point outside its
// box: the caller then walks the points itself.
bool chain_band_extents(const CHAIN_OUTLINE& o, int count, const float* bands, int32_t* least, int32_t* most) {
  // Both limits are checked before anything is written, which keeps the sets table and the
  // caller's arrays within bounds.
  if (o.box.null_box() || count > kMostMaskedBands) return false;
  const int32_t bottom = o.box.bottom, top = o.box.top;
  const uint32_t rows = static_cast<uint32_t>(top - bottom + 1);
  if (rows > static_cast<uint32_t>(kMostTableRows)) return false;
  uint32_t sets[kMostTableRows];
  for (uint32_t r = 0; r < rows; ++r) sets[r] = 0;
  for (int i = 0; i < count; ++i) {
    least[i] = INT32_MAX;
    most[i] = INT32_MIN;
    const float y0 = bands[2 * i], y1 = bands[2 * i + 1];
    // Written as a negation so that a NaN limit is skipped along with a reversed band.
    if (!(y0 <= y1)) continue;
    // The limits are compared as doubles before they are cast, so a far-off band never overflows
    // an integer. For a box from 10 to 20, the band 11.5 to 14.2 becomes y 12 to 14 and marks rows
    // 2 to 4.
    const double from = ceil(static_cast<double>(y0)), to = floor(static_cast<double>(y1));
    if (from > top || to < bottom) continue;
    const int32_t first = from < bottom ? 0 : static_cast<int32_t>(from) - bottom;
    const int32_t last = to > top ? top - bottom : static_cast<int32_t>(to) - bottom;
    for (int32_t r = first; r <= last; ++r) sets[r] |= 1u << i;
  }
  int32_t x = o.start.x, y = o.start.y;
  // A y below the bottom wraps to a huge unsigned value, so the single comparison with rows
  // catches both sides.
  uint32_t r = static_cast<uint32_t>(y - bottom);
  if (r >= rows) return false;
  uint32_t set = sets[r];
  int32_t run_lo = x, run_hi = x;
  auto hand_over = [&]() {
    // Clearing the lowest set bit each time visits just the bands in the set; the loop test keeps
    // zero away from the bit count.
    for (uint32_t s = set; s != 0; s &= s - 1) {
      const int i = __builtin_ctz(s);
      if (run_lo < least[i]) least[i] = run_lo;
      if (run_hi > most[i]) most[i] = run_hi;
    }
  };
  // Codes 0 left and 2 right move x along a row; 1 down and 3 up keep x, so
  // a point after them widens nothing while the set stays the same.
  auto step = [&](int code) {
    if ((code & 1) == 0) {
      x += code - 1;
      run_lo = x < run_lo ? x : run_lo;
      run_hi = x > run_hi ? x : run_hi;
      return true;
    }
    y += code - 2;
    r = static_cast<uint32_t>(y - bottom);
    if (r >= rows) return false;
    if (sets[r] != set) {
      hand_over();
      set = sets[r];
      // The new run starts at the current x alone, since the points before it lay on rows of
      // another set.
      run_lo = run_hi = x;
    }
    return true;
  };
  // Every step but the last (it closes the outline), four codes a byte.
  const int32_t steps = o.stepcount - 1;
  int32_t i = 0;
  for (; i + 4 <= steps; i += 4) {
    const uint8_t b = o.steps[i >> 2];
    if (!step(b & 3) || !step((b >> 2) & 3) || !step((b >> 4) & 3) || !step(b >> 6)) return false;
  }
  for (; i < steps; ++i)
    if (!step((o.steps[i >> 2] >> ((i & 3) * 2)) & 3)) return false;
  // The last run has met no change of set, so it is still waiting here.
  hand_over();
  return true;
}

}  // namespace

void outline_blob_x_extents(const C_BLOB* blob, int count, const float* bands, float* lo, float* hi) {
  for (int i = 0; i < count; ++i) {
    lo[i] = kFarLow;
    hi[i] = kFarHigh;
  }
  int32_t least[kMostMaskedBands], most[kMostMaskedBands];
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
    // least and most are set afresh for each outline and merged below. After a false return they
    // may be half filled and are not read; the slower walk also serves more than 32 bands.
    if (!chain_band_extents(*o, count, bands, least, most)) {
      for_each_chain_point(*o, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        for (int i = 0; i < count; ++i)
          if (bands[2 * i] <= fy && fy <= bands[2 * i + 1]) widen(fx, lo + i, hi + i);
      });
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (least[i] > most[i]) continue;
      widen(static_cast<float>(least[i]), lo + i, hi + i);
      widen(static_cast<float>(most[i]), lo + i, hi + i);
    }
  });
}

// The first and last iterators must stand in one list, with last reached by going forward from
// first, or the walk below would not end. Running out of memory part way leaves the pieces already
// inserted in the list and c's box unchanged.
int chop_blob_box(BLOBNBOX* c, BLOBNBOX_IT* first, BLOBNBOX_IT* last, FLOAT_POINT rotation, float pitch) {
  if (!c || !first || !last || !first->data() || !last->data() || !(pitch > 0)) return VK_ERR_INVALID_PARAMETER;
  int32_t w = c->box.null_box() ? 0 : c->box.right - c->box.left;
  int32_t n = static_cast<int32_t>(floorf(w / pitch));
  if (n <= 1 || !c->has_blob()) return 1;
  // Slices are cut from the right. A box from 0 to 29 with pitch 10 has w 29, so n is 2 and each
  // slice is 15 wide: 29 to 14, then 14 to -1, whose left end is brought back to 0 below.
  float piece = c->box.null_box() ? 1.0f / n : static_cast<float>(w + 1) / n;
  float xr = c->box.right;
  SLINK* last_box = last->data();
  SLINK_LIST* list = last->list();
  for (int32_t i = 0; i < n; ++i) {
    float xl = xr - piece;
    float lo = kFarLow, hi = kFarHigh;
    // A copy, so the caller's first iterator stays put and each slice measures the whole group
    // again.
    SLINK_ITERATOR walk = *first;
    for (;;) {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(walk.data());
      float l, h;
      if (b->polygon_blob) {
        poly_blob_y_extent(b->polygon_blob, &l, &h, xl, xr, rotation);
        if (h >= l) {
          widen(l, &lo, &hi);
          widen(h, &lo, &hi);
        }
      } else if (b->outline_blob) {
        outline_blob_y_extent(b->outline_blob, &l, &h, xl, xr);
        if (h >= l) {
          widen(l, &lo, &hi);
          widen(h, &lo, &hi);
        }
      }
      if (walk.data() == last_box) break;
      walk.forward();
    }
    // A slice without ink, or with no height, produces no box.
    if (hi > lo) {
      int32_t left = static_cast<int32_t>(floorf(xl));
      if (left < c->box.left) left = c->box.left;
      BOX16 box(static_cast<int16_t>(left), static_cast<int16_t>(floorf(lo)), static_cast<int16_t>(ceilf(xr)),
                static_cast<int16_t>(ceilf(hi)));
      if (i + 1 < n) {
        BLOBNBOX* made = new (std::nothrow) BLOBNBOX;
        if (!made) return ENGINE_NO_MEMORY;
        made->box = box;
        // Right after the group's last box, which stays where it is.
        made->next = last_box->next;
        // Later slices lie further left and go in directly after last_box, ahead of the earlier
        // ones, so the pieces end up in left to right order. They have no blob, which is how
        // box_next_united recognises them.
        last_box->next = made;
        if (list->last == last_box) list->last = made;
        // The links were changed behind the iterator's back, so it is attached afresh and walked
        // to last_box again for the caller.
        last->attach(list);
        while (last->data() != last_box) last->forward();
      } else {
        // The leftmost slice goes to c itself. This is the final pass, so the clamp above has used
        // the uncut left edge throughout.
        c->box = box;
      }
    }
    xr = xl;
  }
  return 1;
}

int turned_poly_blob_copy(const POLY_BLOB* blob, POLY_BLOB** out, FLOAT_POINT rotation) {
  if (!blob || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  POLY_BLOB* made = new (std::nothrow) POLY_BLOB;
  if (!made) return ENGINE_NO_MEMORY;
  int status = made->outlines.deep_copy(blob->outlines);
  if (status != 1) {
    POLY_BLOB::destroyer(made);
    return status;
  }
  // The deep copy covers the outlines only, so these values are carried over one by one; a new
  // field of the blob that must survive turning has to be added here.
  made->flag0 = blob->flag0;
  made->x_scale = blob->x_scale;
  made->y_scale = blob->y_scale;
  made->cell_mark = blob->cell_mark;
  made->cell_join_count = blob->cell_join_count;
  made->all_reversed = blob->all_reversed;
  turn_own_points(made, rotation);
  *out = made;
  return 1;
}

int turned_poly_blob_from_outline_blob(const C_BLOB* blob, POLY_BLOB** out, float x_height, FLOAT_POINT rotation) {
  if (!blob || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  POLY_BLOB* made = new (std::nothrow) POLY_BLOB;
  if (!made) return ENGINE_NO_MEMORY;
  // The polygon is made in the blob's own orientation, using x_height, and turned afterwards. The
  // output stays null until both steps are done.
  int status = made->from_c_blob(blob, x_height);
  if (status != 1) {
    POLY_BLOB::destroyer(made);
    return status;
  }
  turn_own_points(made, rotation);
  *out = made;
  return 1;
}

int turned_outline_blob_copy(const C_BLOB* blob, C_BLOB** out, FLOAT_POINT rotation) {
  if (!blob || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  CHAIN_OUTLINE_LIST turned;
  int status = 1;
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
    // The element walk has no early exit, so after a failure the remaining outlines are passed
    // over here and the first error status is kept.
    if (status != 1) return;
    CHAIN_OUTLINE* copy = new (std::nothrow) CHAIN_OUTLINE;
    if (!copy) {
      status = ENGINE_NO_MEMORY;
      return;
    }
    status = copy->from_rotation(*o, rotation);
    if (status != 1) {
      // The failed copy has not joined the list yet, so the list would not free it.
      CHAIN_OUTLINE::destroyer(copy);
      return;
    }
    turned.append_element(copy);
  });
  if (status != 1) return status;  // the list frees the copies
  C_BLOB* made = new (std::nothrow) C_BLOB(&turned, blob->x_scale, blob->y_scale);
  if (!made) return ENGINE_NO_MEMORY;
  *out = made;
  return 1;
}

int compute_projection(sdk_instance* instance, TO_ROW* row) {
  if (!instance || !instance->engine || !row) return VK_ERR_INVALID_PARAMETER;
  BOX16 all;
  for_each_element<BLOBNBOX>(row->blob_list, [&](BLOBNBOX* b) { all += b->box; });
  // Ten spare columns on either side: boxes spanning 100 to 200 give 90 to 210, and the exclusive
  // end 211 makes 121 columns. An empty row gets the single column 0.
  int32_t low = all.null_box() ? 0 : all.left - 10, high = all.null_box() ? 0 : all.right + 10;
  bool ok = false;
  int status = row->projection.set_range(low, high + 1, &ok);
  if (status != 1) return status;
  row->projection_left = static_cast<int16_t>(low);
  row->projection_right = static_cast<int16_t>(high);
  if (!ok) return 1;
  COLUMN_SUMS columns;
  status = columns.init(low, high + 1);
  if (status != 1) return status;
  bool subtract = instance->engine->rightward_steps_subtract;
  // A polygon blob takes precedence over an outline blob. Joined boxes still count, because
  // merging leaves them their blobs, while chopped pieces have none and add nothing.
  for_each_element<BLOBNBOX>(row->blob_list, [&](BLOBNBOX* b) {
    if (b->polygon_blob)
      for_each_element<OUTLINE>(b->polygon_blob->outlines, [&](OUTLINE* o) { add_poly_columns(*o, &columns); });
    else if (b->outline_blob)
      for_each_element<CHAIN_OUTLINE>(b->outline_blob->outlines,
                                      [&](CHAIN_OUTLINE* o) { add_chain_columns(*o, subtract, &columns); });
  });
  columns.add_to(&row->projection);
  return 1;
}
