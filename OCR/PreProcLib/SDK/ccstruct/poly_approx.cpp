// Polygonal approximation of a chain outline: the steps are compressed into
// runs of one direction (pairs of steps into diagonals), the corners that
// must survive are marked, stretches between them are split until every
// chord fits closely enough, and only the marked points are kept.
#include <math.h>
#include <stdlib.h>

#include <new>

#include "ccstruct/poly_blob.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

constexpr uint8_t kFixed = 4;
// A longer run starts a new point, so that no straight side longer than a
// chord may be is kept as one point.
constexpr int32_t kMaxRun = 125;

// All points of an outline sit in one array and are linked into a ring inside it, so a point must
// not be used once that array is released.
struct APPROX_POINT {
  int16_t x, y;    // position
  int16_t vx, vy;  // to the next point
  uint8_t flags;
  uint8_t dir;     // 0 (+1, 0), 1 (+1, -1), 2 (0, -1) ... 7 (+1, +1)
  int32_t run;     // moves merged into this point, at most kMaxRun
  APPROX_POINT* next;
  APPROX_POINT* prev;
};

// Change of direction modulo 8, in eighths of a full turn: from 7 to 1 gives 2, a right angle.
int turn(const APPROX_POINT* a, const APPROX_POINT* b) { return (b->dir - a->dir) & 7; }
int turn_dirs(int from, int to) { return (to - from) & 7; }
bool sharp(int t) { return t >= 2 && t <= 6; }
bool fixed(const APPROX_POINT* p) { return (p->flags & kFixed) != 0; }
void fix(APPROX_POINT* p) { p->flags |= kFixed; }
void unfix(APPROX_POINT* p) { p->flags &= static_cast<uint8_t>(~kFixed); }

int64_t dist2(const APPROX_POINT* a, const APPROX_POINT* b) {
  int64_t dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}

}  // namespace

namespace poly_approx {

// Each thread keeps its working arrays from one outline to the next (a
// page has a hundred thousand); one of a very long outline is not kept.
// Under AddressSanitizer every array is exact, so overruns are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kKeepBytes = 0;
#else
constexpr size_t kKeepBytes = size_t{1} << 20;
#endif

class Scratch {
 public:
  ~Scratch() { free(data_); }
  // Growing does not keep the old contents and invalidates the earlier pointer, so ask for the
  // full size before filling. On failure the old block stays in place.
  void* get(size_t bytes) {
    if (bytes > bytes_ || kKeepBytes == 0) {
      void* grown = malloc(bytes);
      if (!grown) return nullptr;
      free(data_);
      data_ = grown;
      bytes_ = bytes;
    }
    return data_;
  }
  void done() {
    if (bytes_ > kKeepBytes) {
      free(data_);
      data_ = nullptr;
      bytes_ = 0;
    }
  }

 private:
  void* data_ = nullptr;
  size_t bytes_ = 0;
};

thread_local Scratch t_points;
thread_local Scratch t_spans;

}  // namespace poly_approx

// Turns the unit steps into a ring of runs. A step m followed by m + 3 modulo 4 becomes one
// diagonal move, while a turn the other way does not pair: step 1 then 0 gives the single
// direction 3, step 0 then 1 starts with direction 4 alone. Each point uses up at least one step,
// so the array needs no more than stepcount entries.
APPROX_POINT* steps_to_edge_points(const CHAIN_OUTLINE* outline, APPROX_POINT* points, int32_t* count) {
  int32_t n = outline->stepcount;
  int32_t x = outline->start.x, y = outline->start.y;
  int32_t used = 0;
  // Each step's code is read once: the pair test's look ahead is the next
  // step's own.
  int ahead = n > 0 ? outline->step_code(0) : 0;
  for (int32_t i = 0; i < n;) {
    const int m = ahead;
    ICOORD u = kChainSteps[m];
    int dir, dx = u.x, dy = u.y;
    const int following = i + 1 < n ? outline->step_code(static_cast<int16_t>(i + 1)) : -1;
    if (following == ((m + 3) & 3)) {
      ICOORD w = kChainSteps[(m + 3) & 3];
      dx += w.x;
      dy += w.y;
      dir = (4 - (2 * m - 1)) & 7;
      i += 2;
      ahead = i < n ? outline->step_code(static_cast<int16_t>(i)) : 0;
    } else {
      dir = (4 - 2 * m) & 7;
      i += 1;
      ahead = following;
    }
    if (used > 0 && points[used - 1].dir == dir && points[used - 1].run < kMaxRun) {
      APPROX_POINT& run = points[used - 1];
      ++run.run;
      run.vx = static_cast<int16_t>(run.vx + dx);
      run.vy = static_cast<int16_t>(run.vy + dy);
    } else {
      APPROX_POINT& p = points[used++];
      p.x = static_cast<int16_t>(x);
      p.y = static_cast<int16_t>(y);
      p.vx = static_cast<int16_t>(dx);
      p.vy = static_cast<int16_t>(dy);
      p.flags = 0;
      p.dir = static_cast<uint8_t>(dir);
      p.run = 1;
    }
    x += dx;
    y += dy;
  }
  ENGINE_CHECK(x == outline->start.x && y == outline->start.y);
  for (int32_t i = 0; i < used; ++i) {
    points[i].next = &points[i + 1 < used ? i + 1 : 0];
    points[i].prev = &points[i > 0 ? i - 1 : used - 1];
  }
  *count = used;
  return used ? &points[0] : nullptr;
}

// Marks the corners in four passes: a walk that fixes sharp turns and the ends of staircases, then
// the ends of long runs, then the release of isolated notches, and last the thinning of crowded
// points. The order matters, since the last two passes work on the marks set before them.
void mark_fixed_points(APPROX_POINT* start, int32_t area, int32_t ring_size) {
  // Every walk below is bounded by the ring so that no shape can keep it going.
  const int64_t guard_limit = 4 * int64_t(ring_size) + 16;
  APPROX_POINT* loop_start = start;
  APPROX_POINT* p = start;
  for (int32_t i = 0; i < ring_size; ++i, p = p->next) {
    if (sharp(turn(p->prev, p)) || ((p->next->dir - p->prev->dir) & 3) == 2) {
      loop_start = p;
      break;
    }
  }
  fix(loop_start);
  APPROX_POINT* last = loop_start;
  int dir = last->dir;
  APPROX_POINT* cur = last->next;
  bool stopped = false;
  for (int64_t guard = 0; !stopped && guard < guard_limit; ++guard) {
    if (sharp(turn_dirs(dir, cur->dir))) {
      fix(cur);
      if (cur == loop_start) break;
    } else {
      int qdir = cur->dir;
      int32_t sum1 = last->run, sum2 = cur->run;
      // Runs that alternate between two directions are treated as one slanted side. Follow them to
      // the end, adding up the moves in each direction; runs of 3, 1, 3, 1 give sums 6 and 2.
      for (int32_t k = 0; k < ring_size && cur->next->dir == cur->prev->dir; ++k) {
        cur = cur->next;
        if (cur == loop_start) stopped = true;  // the walk has come round
        if (cur->dir == dir)
          sum1 += cur->run;
        else
          sum2 += cur->run;
      }
      APPROX_POINT* n = cur->next;
      if (sum1 + sum2 > 2 && last->prev->dir == qdir && (last->run < last->prev->run || sum1 < sum2)) {
        last = last->prev;
        fix(last);
      }
      // The corner goes after the staircase when the turn there is sharp, or when its last run
      // lies in the dominant direction or is longer than the run before it; otherwise it goes to
      // the start of that last run.
      if (sharp(turn(cur, n)) || (cur->dir == dir && sum1 >= sum2) ||
          ((cur->prev->run < cur->run || (sum2 >= sum1 && cur->dir == qdir)) && cur != last->next)) {
        fix(n);
        cur = n;
        if (n == loop_start) break;
      } else {
        fix(cur);
        if (cur == loop_start) break;
      }
    }
    last = cur;
    dir = cur->dir;
    cur = cur->next;
  }

  p = start;
  for (int32_t i = 0; i < ring_size; ++i, p = p->next) {
    // Eight or more moves in one direction count as a real straight side, so both its ends are
    // kept.
    if (p->run > 7) {
      fix(p);
      fix(p->next);
    }
  }

  // Isolated notches.
  p = start;
  for (int32_t i = 0; i < ring_size; ++i, p = p->next) {
    if (!fixed(p) || p->run != 1 || !fixed(p->next) || fixed(p->prev) || fixed(p->next->next)) continue;
    int t = turn(p, p->prev);
    if (p->prev->dir == p->next->dir && p->next->next->dir == p->prev->prev->dir &&
        (t >= 5 || t <= 1)) {
      unfix(p);
      unfix(p->next);
    }
  }

  int32_t fixed_count = 0;
  p = start;
  for (int32_t i = 0; i < ring_size; ++i, p = p->next)
    if (fixed(p)) ++fixed_count;
  if (fixed_count < 4) return;

  // Merge fixed points that lie close together, four at a time.
  auto next_fixed = [&](APPROX_POINT* from) {
    APPROX_POINT* q = from->next;
    for (int32_t k = 0; k < ring_size && !fixed(q); ++k) q = q->next;
    return q;
  };
  APPROX_POINT* d = fixed(start) ? start : next_fixed(start);
  APPROX_POINT* e = next_fixed(d);
  APPROX_POINT* h = next_fixed(e);
  APPROX_POINT* g = next_fixed(h);
  APPROX_POINT* anchor = h;
  // A squared distance in whole numbers: area up to 450 gives 225 / 55 = 4, so points within two
  // pixels merge; area 900 gives 8.
  int64_t threshold = ((area > 450 ? area : 450) / 2) / 55;
  for (int64_t guard = 0; guard < guard_limit; ++guard) {
    if (dist2(e, h) <= threshold) {
      // Of the close pair, the point with the nearer outer neighbour goes: h if g is closer to it
      // than d is to e, otherwise e.
      if (dist2(h, g) < dist2(d, e)) {
        unfix(h);
        h = e;
      } else {
        unfix(e);
      }
      // The shift at the end of the loop moves e into d, so this keeps d as the window's first
      // point after a removal.
      e = d;
      --fixed_count;
    }
    APPROX_POINT* t = g->next;
    bool passed = false;
    for (int32_t k = 0; k < ring_size && !fixed(t); ++k) {
      if (t == anchor) passed = true;
      t = t->next;
    }
    if (passed && fixed(anchor->next)) return;
    // Stop when the window has come round to the anchor, also when the anchor itself was released
    // and stepped over, or when only three fixed points are left.
    if (g == anchor || passed || fixed_count <= 3) return;
    d = e;
    e = h;
    h = g;
    g = t;
  }
}

// Splits first..last until each chord fits; an explicit stack keeps long
// outlines off the call stack.
int split_edge_run(APPROX_POINT* first, APPROX_POINT* last, int32_t area, int32_t wmax, int32_t wmean,
                   int32_t ring_size) {
  struct SPAN {
    APPROX_POINT* first;
    APPROX_POINT* last;
  };
  SPAN* stack = static_cast<SPAN*>(poly_approx::t_spans.get(sizeof(SPAN) * (static_cast<size_t>(ring_size) + 2)));
  if (!stack) return 2;
  int32_t top = 0;
  stack[top++] = {first, last};
  while (top > 0) {
    SPAN span = stack[--top];
    if (span.first->next == span.last) continue;  // nothing between
    int64_t cx, cy;
    // Ends on the same spot give no chord to measure from, so the reversed move leading into the
    // point stands in for it.
    if (span.first->x == span.last->x && span.first->y == span.last->y) {
      cx = -span.first->prev->vx;
      cy = -span.first->prev->vy;
    } else {
      cx = span.last->x - span.first->x;
      cy = span.last->y - span.first->y;
    }
    double perp = double(cx) * cx + double(cy) * cy;
    if (!ENGINE_CHECK(perp != 0)) perp = 1;
    double sum = 0, max = 0;
    int32_t count = 0;
    APPROX_POINT* max_point = span.first->next;
    for (APPROX_POINT* p = span.first->next; p != span.last && count <= ring_size; p = p->next) {
      int64_t ox = p->x - span.first->x, oy = p->y - span.first->y;
      // The cross product is distance times chord length, so its square over perp is the squared
      // distance. Chord (10, 0) and offset (5, 2): -20 squared over 100 is 4.
      double cross = double(cy * ox - cx * oy);
      if (cross != 0) {
        cross *= cross;
        sum += cross;
        if (cross > max) {
          max = cross;
          max_point = p;
        }
      }
      ++count;
    }
    // Deviations are squared distances scaled by 256, so 4 becomes 1024. Above the bound the
    // division comes first and the fraction is dropped. Count is at least 1, as spans with nothing
    // between were skipped.
    double maxdev = max * 256 > 8388351 ? floor(floor(max / perp) * 256) : floor(max * 256 / perp);
    double meandev = sum * 256 > 8388351 ? floor(floor(floor(sum / perp) * 256) / count)
                                         : floor(sum * 256 / (perp * count));
    int64_t chord_span = llabs(cx) > llabs(cy) ? llabs(cx) : llabs(cy);
    // With area 1200 and wmax 20, 20 * 1024 is not below 12000, so a point two pixels off splits
    // the chord. A chord over 125 in x or y is split even when it fits.
    if (wmax * maxdev < 10.0 * area && wmean * meandev < 10.0 * area && chord_span <= 125) continue;
    fix(max_point);
    if (top + 2 > ring_size + 2) break;  // cannot happen: each span holds an unsplit point
    stack[top++] = {max_point, span.last};
    stack[top++] = {span.first, max_point};
  }
  poly_approx::t_spans.done();
  return 1;
}

int reduce_to_fixed_points(APPROX_POINT* start, int32_t area, int32_t ring_size, APPROX_POINT** out) {
  int32_t limit = area > 1200 ? area : 1200;
  APPROX_POINT* loop_start = nullptr;
  APPROX_POINT* p = start;
  int32_t fixed_count = 0;
  for (int32_t i = 0; i < ring_size; ++i, p = p->next) {
    if (fixed(p)) ++fixed_count;
    if (!loop_start && fixed(p) && !fixed(p->next)) loop_start = p;
  }
  if (fixed_count == ring_size) {
    *out = start;
    return 1;
  }
  // No such point here means none is fixed at all, as the case of all fixed has returned; one mark
  // gives the split a place to start.
  if (!loop_start) {
    fix(start->next);
    loop_start = start;
  }
  // Halving limit tightens the fit until more than two corners survive. From 1200 it reaches 0 at
  // the eleventh halving, and then no chord with a point inside passes the test.
  for (int guard = 0; guard < 40; ++guard) {
    APPROX_POINT* first = loop_start;
    while (!fixed(first)) first = first->next;
    APPROX_POINT* begin = first;
    int32_t visited = 0;
    do {
      APPROX_POINT* q = first->next;
      int32_t runs = first->run;
      while (!fixed(q) && q != begin) {
        runs += q->run;
        if (runs > 125) break;
        q = q->next;
      }
      int status = split_edge_run(first, q, limit, 20, 30, ring_size);
      if (status != 1) return status;
      first = q;
    } while (first != begin && ++visited <= ring_size);
    fixed_count = 0;
    p = start;
    for (int32_t i = 0; i < ring_size; ++i, p = p->next)
      if (fixed(p)) ++fixed_count;
    if (fixed_count > 2 || fixed_count == ring_size) break;
    limit /= 2;
  }
  // Relink the ring through its fixed points only.
  APPROX_POINT* first = loop_start;
  while (!fixed(first)) first = first->next;
  APPROX_POINT* a = first;
  do {
    APPROX_POINT* b = a->next;
    while (!fixed(b)) b = b->next;
    // Points between drop out of the ring but stay in the array; the vectors must be set anew to
    // span the gap.
    a->next = b;
    b->prev = a;
    a->vx = static_cast<int16_t>(b->x - a->x);
    a->vy = static_cast<int16_t>(b->y - a->y);
    a = b;
  } while (a != first);
  *out = first;
  return 1;
}

// Returns 1 with a null out when the outline has no steps or keeps two corners or fewer, so
// callers must test the result as well as the status. The new outline belongs to the caller.
int approximate_outline(const CHAIN_OUTLINE* outline, float, OUTLINE** out) {
  if (!outline || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  int32_t steps = outline->stepcount;
  if (steps <= 0 || !outline->steps) return 1;
  size_t capacity = steps < 256 ? 256 : static_cast<size_t>(steps);
  APPROX_POINT* points = static_cast<APPROX_POINT*>(poly_approx::t_points.get(sizeof(APPROX_POINT) * capacity));
  if (!points) return 2;
  // Square of the box height, the measure of size that the tolerances scale with.
  int32_t area = outline->box.null_box() ? 0 : outline->box.top - outline->box.bottom;
  area *= area;
  int32_t ring_size = 0;
  APPROX_POINT* ring = steps_to_edge_points(outline, points, &ring_size);
  int status = 1;
  APPROX_POINT* reduced = nullptr;
  if (ring) {
    mark_fixed_points(ring, area, ring_size);
    status = reduce_to_fixed_points(ring, area, ring_size, &reduced);
  }
  POLY_POINT_LIST corners;
  if (status == 1 && reduced) {
    APPROX_POINT* p = reduced;
    POLY_POINT_MAKER maker;
    int32_t guard = 0;
    do {
      POLY_POINT* corner = maker.make();
      if (!corner) {
        status = 2;
        break;
      }
      corner->pos = FLOAT_POINT{static_cast<float>(p->x), static_cast<float>(p->y)};
      corner->vec = FLOAT_POINT{static_cast<float>(p->vx), static_cast<float>(p->vy)};
      corners.append_element(corner);
      p = p->next;
    } while (p != reduced && ++guard < ring_size);
  }
  // From here points, ring and reduced may be dangling, which is why the corners were copied into
  // a list first.
  poly_approx::t_points.done();
  if (status != 1) return status;
  if (corners.length() <= 2) return 1;
  OUTLINE* result = new (std::nothrow) OUTLINE;
  if (!result) return 2;
  DLINK_ITERATOR it(&corners);
  it.move_to_last();
  result->from_points(&it);
  *out = result;
  return 1;
}
