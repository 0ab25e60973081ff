// Rotation and scaling of chain-coded outlines that keep them exact chain
// codes.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <new>

#include "ccstruct/chain_outline.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

// r holds the cosine in x and the sine in y: (0, 1) takes (3, 0) to (0, 3). Adding 0.5 before
// floor sends halves upward for either sign, so -2.5 becomes -2 and the rounding has no seam at
// zero.
ICOORD rotated(ICOORD p, FLOAT_POINT r) {
  float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  float rx = r.x * x - r.y * y, ry = r.y * x + r.x * y;
  return ICOORD(static_cast<int16_t>(floor(static_cast<double>(rx) + 0.5)),
                static_cast<int16_t>(floor(static_cast<double>(ry) + 0.5)));
}

// The offset from the centre is what gets rotated and rounded; the centre is added back as whole
// units. A null centre turns about the origin.
ICOORD rotated_about(ICOORD p, const ICOORD* centre, FLOAT_POINT r) {
  if (!centre) return rotated(p, r);
  ICOORD q = rotated(ICOORD(static_cast<int16_t>(p.x - centre->x), static_cast<int16_t>(p.y - centre->y)), r);
  return ICOORD(static_cast<int16_t>(q.x + centre->x), static_cast<int16_t>(q.y + centre->y));
}

ICOORD moved(ICOORD p, uint8_t code) {
  return ICOORD(static_cast<int16_t>(p.x + kChainSteps[code].x), static_cast<int16_t>(p.y + kChainSteps[code].y));
}

BOX16 point_box(ICOORD p) { return BOX16(p.x, p.y, p.x, p.y); }

// Rotates each point of the source path, rounds it to the grid and joins the rounded points with
// new chain steps. Only steps, start and box of out are written; children are left to the caller.
// out must not be the source, because its steps are released before the source is read. On a later
// failure out is left without steps.
template <typename COUNT>
int rotate_into(CHAIN_OUTLINE_T<COUNT>* out, const CHAIN_OUTLINE_T<COUNT>& source, const ICOORD* centre,
                FLOAT_POINT rotation) {
  int64_t n = source.stepcount;
  if (n < 0 || (n > 0 && !source.steps)) return VK_ERR_INVALID_PARAMETER;
  out->release_steps();
  out->stepcount = 0;
  // An outline without steps is only a box, so two opposite corners are rotated instead of a path.
  if (n == 0) {
    ICOORD a = rotated_about(ICOORD(source.box.left, source.box.bottom), nullptr, rotation);
    ICOORD b = rotated_about(ICOORD(source.box.right, source.box.top), nullptr, rotation);
    if (centre) {
      a = rotated(ICOORD(static_cast<int16_t>(source.box.left - centre->x),
                         static_cast<int16_t>(source.box.bottom - centre->y)),
                  rotation);
      b = rotated(ICOORD(static_cast<int16_t>(source.box.right - centre->x),
                         static_cast<int16_t>(source.box.top - centre->y)),
                  rotation);
    }
    // Corners that coincide on an axis are pushed one unit apart so that the box keeps some width
    // and height.
    if (b.x == a.x) ++b.x;
    if (b.y == a.y) ++b.y;
    BOX16 box = BOX16::from_corners(a, b);
    if (centre) {
      box.left = static_cast<int16_t>(box.left + centre->x);
      box.right = static_cast<int16_t>(box.right + centre->x);
      box.bottom = static_cast<int16_t>(box.bottom + centre->y);
      box.top = static_cast<int16_t>(box.top + centre->y);
    }
    out->box = box;
    return 1;
  }
  // Unpacked codes; every source step gives at most two.
  uint8_t* codes = static_cast<uint8_t*>(malloc(static_cast<size_t>(2 * n)));
  if (!codes) return 2;
  int64_t k = 0;
  ICOORD start;
  BOX16 box;
  // The passes differ only in which side of a diagonal move the path takes. The second runs when
  // the first leaves too short an outline, and its result is kept whatever its length.
  for (int pass = 0; pass < 2; ++pass) {
    start = rotated_about(source.start, centre, rotation);
    box = point_box(start);
    k = 0;
    ICOORD q = start, pos = source.start;
    for (COUNT i = 0; i < source.stepcount; ++i) {
      pos = moved(pos, source.step_code(i));
      ICOORD r = rotated_about(pos, centre, rotation);
      // A step whose end rounds to the same point adds no code; q stays at the last point reached.
      if (r == q) continue;
      FLOAT_POINT v;
      v.x = static_cast<float>(r.x - q.x);
      v.y = static_cast<float>(r.y - q.y);
      int d = DIR_STEP128(v).dir & 127;
      // Directions count 128 to the full turn, so multiples of 32 lie along an axis and need one
      // code.
      if (d % 32 == 0) {
        uint8_t code = chain_code_of_dir128(d);
        // code ^ 2 is the opposite step (0 left and 2 right, 1 down and 3 up). Going straight back
        // removes the previous step instead of leaving a spike.
        if (k > 0 && codes[k - 1] == (code ^ 2))
          --k;
        else
          codes[k++] = code;
      } else {
        // A diagonal becomes the two axis steps on either side of it: d = 16 gives directions 32
        // then 0 in the first pass, 0 then 32 in the second.
        uint8_t first = chain_code_of_dir128((d + (pass == 0 ? 16 : -16)) & 127);
        uint8_t second = chain_code_of_dir128((d + (pass == 0 ? -16 : 16)) & 127);
        // Taking the perpendicular step first keeps the path from reversing directly onto its
        // previous step.
        if (k > 0 && codes[k - 1] == (first ^ 2)) {
          uint8_t t = first;
          first = second;
          second = t;
        }
        codes[k++] = first;
        codes[k++] = second;
      }
      // The corner between the two steps of a diagonal lies in the box of its end points, so
      // adding r is enough.
      box += point_box(r);
      q = r;
    }
    // Holds when the source path is closed, since its last point is then its first and rounds to
    // the same place.
    ENGINE_CHECK(q == start);
    bool ended = false;
    // The same spike can sit across the seam, where the last step undoes the first. Both are
    // dropped and the start moves along the first step: 2, 3, 3, 0 becomes 3, 3 with the start one
    // unit to the right.
    while (k > 0 && codes[k - 1] == (codes[0] ^ 2)) {
      if (k < 2) {
        ended = true;
        break;
      }
      start = moved(start, codes[0]);
      memmove(codes, codes + 1, static_cast<size_t>(k - 2));
      k -= 2;
    }
    // A closed path that encloses anything needs at least four steps.
    if (!ended && k > 3) break;
  }
  ENGINE_CHECK(k <= 2 * n);
  // Two codes a step can outgrow a 16-bit step count even though the source fitted.
  if (k > std::numeric_limits<COUNT>::max()) {
    free(codes);
    return VK_ERR_INVALID_PARAMETER;
  }
  // Four steps share a byte; the extra byte keeps the size above zero even for k = 0, so null can
  // only mean no memory.
  uint8_t* packed = static_cast<uint8_t*>(calloc(static_cast<size_t>((k + 3) / 4) + 1, 1));
  if (!packed) {
    free(codes);
    return 2;
  }
  out->steps = packed;
  out->stepcount = static_cast<COUNT>(k);
  for (int64_t i = 0; i < k; ++i) out->set_step(static_cast<COUNT>(i), codes[i]);
  free(codes);
  out->start = start;
  out->box = box;
  // Walks the packed steps once more to confirm that they still close.
  ICOORD check = start;
  for (COUNT i = 0; i < out->stepcount; ++i) check = moved(check, out->step_code(i));
  ENGINE_CHECK(check == start);
  return 1;
}

// Replaces each outline by a rotated copy, children included. Finished copies gather in done while
// the originals leave the list one by one. After a failure the outlines not yet reached are still
// in the list, but those already taken out are gone.
template <typename COUNT>
int rotate_list(FLOAT_POINT rotation, CHAIN_OUTLINE_LIST_T<COUNT>* list, const ICOORD* centre) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  CHAIN_OUTLINE_LIST_T<COUNT> done;
  while (!list->is_empty()) {
    SLINK_ITERATOR it(list);
    auto* o = static_cast<CHAIN_OUTLINE_T<COUNT>*>(it.extract());
    auto* r = new (std::nothrow) CHAIN_OUTLINE_T<COUNT>;
    int status = r ? rotate_into(r, *o, centre, rotation) : 2;
    if (status == 1 && !o->children.is_empty()) {
      status = rotate_list(rotation, &o->children, centre);
      if (status == 1) {
        // The rotated children change owner through the list's last pointer. Clearing it on o is
        // needed because o is destroyed next and must not take them along.
        r->children.last = o->children.last;
        o->children.last = nullptr;
      }
    }
    CHAIN_OUTLINE_T<COUNT>::destroyer(o);
    if (status != 1) {
      if (r) CHAIN_OUTLINE_T<COUNT>::destroyer(r);
      return status;  // done's outlines go with it
    }
    done.append_element(r);
  }
  // The list is empty by now, so its pointer can be overwritten; clearing done keeps its
  // destructor away from the outlines just handed over.
  list->last = done.last;
  done.last = nullptr;
  return 1;
}

}  // namespace

template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::from_rotation(const CHAIN_OUTLINE_T& source, FLOAT_POINT rotation) {
  // Rotating in place is refused because rotate_into frees the target's steps before reading the
  // source.
  if (&source == this) return VK_ERR_INVALID_PARAMETER;
  return rotate_into(this, source, nullptr, rotation);
}

template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::from_rotation(const CHAIN_OUTLINE_T& source, ICOORD centre, FLOAT_POINT rotation) {
  if (&source == this) return VK_ERR_INVALID_PARAMETER;
  return rotate_into(this, source, &centre, rotation);
}

template <typename COUNT>
int rotate_outline_list(FLOAT_POINT rotation, CHAIN_OUTLINE_LIST_T<COUNT>* list) {
  return rotate_list(rotation, list, nullptr);
}

template <typename COUNT>
int rotate_outline_list(FLOAT_POINT rotation, CHAIN_OUTLINE_LIST_T<COUNT>* list, ICOORD centre) {
  return rotate_list(rotation, list, &centre);
}

// Scales by repeating or dropping steps. Each column and row of the box gets a whole repeat count,
// and every step across it uses that count, so a closed path stays closed. *failed must be 0 on
// entry, or the children are not visited. A result too long for the step count sets it to -1 with
// status 1 and leaves that outline unchanged, though its ancestors are already scaled.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::scale(int32_t* failed, float fx, float fy) {
  // Written as !(f > 0) so that a NaN factor is refused too.
  if (!failed || !(fx > 0) || !(fy > 0)) return VK_ERR_INVALID_PARAMETER;
  if (!steps || stepcount <= 0) return 1;
  int32_t width = box.null_box() ? 0 : box.right - box.left, height = box.null_box() ? 0 : box.top - box.bottom;
  // Whole repeat counts in 32 bits: a factor of 128 or more must not wrap.
  int32_t* xs = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(width + 1)));
  int32_t* ys = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(height + 1)));
  if (!xs || !ys) {
    free(xs);
    free(ys);
    return 2;
  }
  // The fraction is carried to the next column, so the total stays near width x fx: a factor of
  // 1.5 gives counts 1, 2, 1, 2, and 0.5 gives 0, 1, 0, 1.
  float sum = 0;
  for (int32_t i = 0; i < width; ++i) {
    sum += fx;
    xs[i] = static_cast<int32_t>(sum);
    sum -= static_cast<float>(xs[i]);
  }
  sum = 0;
  for (int32_t i = 0; i < height; ++i) {
    sum += fy;
    ys[i] = static_cast<int32_t>(sum);
    sum -= static_cast<float>(ys[i]);
  }
  // First count, then write: the outline changes only when all fits.
  int64_t total = 0;
  int status = 1;
  for (int write = 0; write < 2 && status == 1; ++write) {
    uint8_t* packed = nullptr;
    if (write) {
      packed = static_cast<uint8_t*>(calloc(static_cast<size_t>((total + 3) / 4) + 1, 1));
      if (!packed) {
        status = 2;
        break;
      }
    }
    int64_t at = 0;
    // cx counts columns from the left of the box, ry counts rows down from its top, so ys[0]
    // belongs to the top row.
    int32_t cx = start.x - box.left, ry = box.top - start.y;
    for (COUNT i = 0; i < stepcount; ++i) {
      uint8_t code = step_code(i);
      // A left step crosses the column before cx and an up step the row above ry, hence the - 1
      // for both; opposite steps across one cell thus share an index.
      int32_t index = code == 2 ? cx : code == 0 ? cx - 1 : code == 3 ? ry - 1 : ry;
      int32_t limit = code == 0 || code == 2 ? width : height;
      if (index < 0 || index >= limit) {  // the path leaves its box
        status = VK_ERR_FORMAT;
        break;
      }
      int32_t m = code == 0 || code == 2 ? xs[index] : ys[index];
      if (write)
        for (int32_t j = 0; j < m; ++j, ++at) packed[at >> 2] |= static_cast<uint8_t>(code << ((at & 3) * 2));
      else
        total += m;
      cx += kChainSteps[code].x;
      ry -= kChainSteps[code].y;
    }
    if (!write && status == 1 && total > std::numeric_limits<COUNT>::max()) {
      *failed = -1;
      free(xs);
      free(ys);
      return 1;
    }
    if (write && status == 1) {
      // The old steps were needed for both walks and can go only now that the new ones are
      // complete.
      release_steps();
      steps = packed;
      stepcount = static_cast<COUNT>(total);
      start = ICOORD(static_cast<int16_t>(static_cast<float>(start.x) * fx),
                     static_cast<int16_t>(static_cast<float>(start.y) * fy));
      ICOORD p = start;
      BOX16 new_box = point_box(p);
      for (COUNT i = 0; i < stepcount; ++i) {
        p = moved(p, step_code(i));
        new_box += point_box(p);
      }
      box = new_box;
    } else if (write) {
      free(packed);
    }
  }
  free(xs);
  free(ys);
  if (status != 1) return status;
  SLINK* first = children.first();
  // Stops at the first child that reports a failure, leaving later siblings unscaled.
  for (SLINK* c = first; c && *failed == 0; c = c->next == first ? nullptr : c->next) {
    status = static_cast<CHAIN_OUTLINE_T*>(c)->scale(failed, fx, fy);
    if (status != 1) return status;
  }
  return 1;
}

// Decodes the path into sheared codes, finds the shift that fits it between x_min and x_max, and
// only then replaces the steps. Until that point a failure, or a shape that cannot fit, leaves the
// outline and its children as they were.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::shear(int16_t x_min, int16_t x_max, ICOORD* work, int32_t reference_row, BOX16* box_out,
                                  float slope, int16_t fixed_shift, const int32_t* stop) {
  (void)work;  // the steps are decoded where they lie; no caller buffer is trusted with them
  if (!steps || stepcount <= 0) return 1;
  if (box.null_box()) return VK_ERR_FORMAT;
  int32_t b = box.bottom, t = box.top;
  int32_t y0 = reference_row == -1000 ? b : reference_row;
  int32_t rows = t - b + 2;
  int16_t* offsets = static_cast<int16_t*>(malloc(sizeof(int16_t) * static_cast<size_t>(rows)));
  if (!offsets) return 2;
  float c = static_cast<float>(b - y0) * slope;
  // Offset of each row from the bottom up: with a slope of 0.25 and y0 at the bottom they run 0,
  // 0, 1, 1, 1, 1, 2.
  for (int32_t i = 0; i < rows; ++i, c += slope) offsets[i] = static_cast<int16_t>(lroundf(c));
  // Only a first guess; append doubles the buffer when the sheared path needs more.
  int64_t capacity = slope > 0 ? 2 * static_cast<int64_t>(stepcount) + 2 : static_cast<int64_t>(stepcount) + 1;
  int64_t count = 0;
  uint8_t* codes = static_cast<uint8_t*>(malloc(static_cast<size_t>(capacity)));
  auto release = [&](int status) {
    free(offsets);
    free(codes);
    return status;
  };
  if (!codes) return release(2);
  auto append = [&](uint8_t code, int64_t times) -> bool {
    if (count + times > capacity) {
      int64_t grown = capacity;
      while (count + times > grown) grown *= 2;
      uint8_t* bigger = static_cast<uint8_t*>(realloc(codes, static_cast<size_t>(grown)));
      // The old buffer is still valid when realloc fails, and release frees it.
      if (!bigger) return false;
      codes = bigger;
      capacity = grown;
    }
    memset(codes + count, code, static_cast<size_t>(times));
    count += times;
    return true;
  };
  int32_t x = start.x, y = start.y;
  if (y - b < 0 || y - b >= rows) return release(VK_ERR_FORMAT);
  // p is the sheared x that the written codes have reached, and p0 the sheared start.
  int32_t p0 = x + offsets[y - b], p = p0, lo = start.x, hi = start.x;
  for (COUNT i = 0; i < stepcount; ++i) {
    uint8_t code = step_code(i);
    bool horizontal = code == 0 || code == 2;
    if (horizontal) {
      x += kChainSteps[code].x;
    } else {
      y += kChainSteps[code].y;
      if (y - b < 0 || y - b >= rows) return release(VK_ERR_FORMAT);
      if (!append(code, 1)) return release(2);
    }
    // Vertical steps are written as they come, and the sideways move caused by changing rows waits
    // for the next horizontal step. The last step settles what is still owed, so that the path
    // closes.
    if (horizontal || i == stepcount - 1) {
      int32_t g = x + offsets[y - b];
      lo = g < lo ? g : lo;
      hi = g > hi ? g : hi;
      // The source move and the change of row offset are paid together: one right plus an offset
      // grown by 1 writes two right steps, while an offset shrunk by 1 cancels it and writes none.
      if (g != p && !append(g > p ? 2 : 0, g > p ? g - p : p - g)) return release(2);
      p = g;
    }
  }
  // Reported before any shift, and also when the outline turns out not to fit.
  if (box_out) *box_out = BOX16(static_cast<int16_t>(lo), static_cast<int16_t>(b), static_cast<int16_t>(hi),
                                static_cast<int16_t>(t));
  int32_t shift;
  if (fixed_shift != 0) {
    if (hi + fixed_shift > x_max || lo + fixed_shift < x_min) return release(1);
    shift = fixed_shift;
  } else {
    shift = 0;
    // With limits 0 .. 100, an extent of -5 .. 90 is shifted by 5. An extent of -5 .. 98 becomes 0
    // .. 103, is pulled back to -3 .. 100 and is given up, since it is wider than the limits.
    if (lo < x_min) {
      shift = x_min - lo;
      lo = x_min;
      hi += shift;
    }
    if (hi > x_max) {
      int32_t d = x_max - hi;
      lo += d;
      shift += d;
    }
    if (lo < x_min) return release(1);
  }
  // Checked before the old steps are released, so a result that is too long changes nothing.
  if (count > std::numeric_limits<COUNT>::max()) return release(VK_ERR_INVALID_PARAMETER);
  uint8_t* packed = static_cast<uint8_t*>(calloc(static_cast<size_t>((count + 3) / 4) + 1, 1));
  if (!packed) return release(2);
  release_steps();
  steps = packed;
  stepcount = static_cast<COUNT>(count);
  for (int64_t i = 0; i < count; ++i) set_step(static_cast<COUNT>(i), codes[i]);
  // Frees the scratch buffers; the status it returns is not needed here.
  release(1);
  start = ICOORD(static_cast<int16_t>(p0 + shift), start.y);
  ICOORD q = start;
  BOX16 new_box = point_box(q);
  for (COUNT i = 0; i < stepcount; ++i) {
    q = moved(q, step_code(i));
    new_box += point_box(q);
  }
  box = new_box;
  SLINK* first = children.first();
  for (SLINK* ch = first; ch; ch = ch->next == first ? nullptr : ch->next) {
    // Children get the resolved y0, not the -1000 mark, which would make each shear about its own
    // bottom. They also get the parent's shift, so that holes move with their outline.
    int status = static_cast<CHAIN_OUTLINE_T*>(ch)->shear(x_min, x_max, work, y0, nullptr, slope,
                                                          static_cast<int16_t>(shift), stop);
    if (status != 1) return status;
    // *stop is read after each child; once set, the remaining children stay unsheared and the
    // status is still 1.
    if (stop && *stop) break;
  }
  return 1;
}

#define INSTANTIATE_TRANSFORM(C)                                                              \
  template int CHAIN_OUTLINE_T<C>::from_rotation(const CHAIN_OUTLINE_T<C>&, FLOAT_POINT);     \
  template int CHAIN_OUTLINE_T<C>::from_rotation(const CHAIN_OUTLINE_T<C>&, ICOORD, FLOAT_POINT); \
  template int CHAIN_OUTLINE_T<C>::scale(int32_t*, float, float);                             \
  template int CHAIN_OUTLINE_T<C>::shear(int16_t, int16_t, ICOORD*, int32_t, BOX16*, float, int16_t, const int32_t*); \
  template int rotate_outline_list(FLOAT_POINT, CHAIN_OUTLINE_LIST_T<C>*);                    \
  template int rotate_outline_list(FLOAT_POINT, CHAIN_OUTLINE_LIST_T<C>*, ICOORD);
// The template bodies are visible only in this source, so both step count types are instantiated
// here for other callers to link against.
INSTANTIATE_TRANSFORM(int16_t)
INSTANTIATE_TRANSFORM(int32_t)
