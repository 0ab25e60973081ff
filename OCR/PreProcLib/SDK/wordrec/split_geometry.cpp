/*
 * Finds places where an outline ring can be cut and rates the cuts. Walks over a ring push notches
 * and sharp bends onto a heap keyed by turn angle; the projection functions start from one such
 * point, look for ring segments that pass its x, and pick or create the opposite end; the grades
 * then turn a finished split into numbers. The ring is shared, changing state: the insertion and
 * projection functions add points to it while walking it. Limits and weights come from the
 * engine's settings, with built-in defaults when there is no instance or engine.
 */
#include "wordrec/split_geometry.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"

namespace {

constexpr int32_t kCandidateRoom = 49;  // offers push while the next free slot is below this

// Narrows to 16 bits, so a difference outside -32768 .. 32767 wraps; callers rely on points of one
// blob lying closer together than that.
int16_t diff16(int a, int b) { return static_cast<int16_t>(a - b); }

// In 64 bits: points far apart on a large page overflow 32.
int64_t squared_distance(const EDGE_POINT* p, const EDGE_POINT* q) {
  const int64_t dx = int64_t(p->x) - q->x, dy = int64_t(p->y) - q->y;
  return dx * dx + dy * dy;
}

// Positive when v turns left (counter-clockwise) from u with y upward, negative when it turns
// right, 0 when they are parallel.
int32_t cross16(int16_t ux, int16_t uy, int16_t vx, int16_t vy) {
  return static_cast<int32_t>(ux) * vy - static_cast<int32_t>(uy) * vx;
}

// The result refers to the engine's own settings or to one shared static default, so it is read in
// place and not owned by the caller.
const WORDREC_ENGINE_SETTINGS& settings_of(const sdk_instance* instance) {
  static const WORDREC_ENGINE_SETTINGS defaults;
  return instance && instance->engine ? *static_cast<const WORDREC_ENGINE_SETTINGS*>(instance->engine) : defaults;
}

bool heap_has_room(const HEAP* heap) { return heap->next_index < kCandidateRoom; }

bool same_sign(int32_t a, int32_t b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

}  // namespace

// The arcsine of the cross product gives only -90 .. 90, so the sign of the dot product decides
// whether the path doubles back. For u = (10, 0) and v = (-10, -10) the arcsine gives -45, the dot
// product is -100, 180 + 45 = 225, and 225 - 360 = -135.
int turn_angle(const EDGE_POINT* p1, const EDGE_POINT* p2, const EDGE_POINT* p3) {
  int16_t ux = diff16(p2->x, p1->x), uy = diff16(p2->y, p1->y);
  int16_t vx = diff16(p3->x, p2->x), vy = diff16(p3->y, p2->y);
  int64_t lu = static_cast<int64_t>(ux) * ux + static_cast<int64_t>(uy) * uy;
  int64_t lv = static_cast<int64_t>(vx) * vx + static_cast<int64_t>(vy) * vy;
  float length = sqrtf(static_cast<float>(lu) * static_cast<float>(lv));
  // A repeated point makes an edge of zero length; it counts as no turn and the division below is
  // avoided.
  if (static_cast<int64_t>(length) == 0) return 0;
  float sine = static_cast<float>(cross16(ux, uy, vx, vy)) / length;
  // Float rounding can push the ratio just past 1, where asinf would return NaN.
  if (sine > 1.0f) sine = 1.0f;
  if (sine < -1.0f) sine = -1.0f;
  int angle = static_cast<int>(floor(static_cast<double>(asinf(sine)) / 3.14159265359 * 180.0 + 0.5));
  int64_t dot = static_cast<int64_t>(ux) * vx + static_cast<int64_t>(uy) * vy;
  if (dot < 0) angle = 180 - angle;
  if (angle > 180) angle -= 360;
  if (angle < -179) angle += 360;
  return angle;
}

float point_turn_angle(const EDGE_POINT* point) {
  return static_cast<float>(turn_angle(point->prev_point, point, point->next_point));
}

// 1 when the ring passes the point rightward, -1 when leftward, and 0 at a left or right extreme
// or on a vertical run. One of the two edges may be vertical without changing the answer.
int x_direction(const EDGE_POINT* point) {
  int px = point->prev_point->x, x = point->x, nx = point->next_point->x;
  if ((px <= x && x < nx) || (px < x && x <= nx)) return 1;
  if ((px >= x && x > nx) || (px > x && x >= nx)) return -1;
  return 0;
}

// Pushes without checking the heap's fill, so the callers in this file test for room first.
void offer_split_point(sdk_instance* instance, HEAP* heap, EDGE_POINT* point) {
  HeapPush(instance, heap, point, point_turn_angle(point));
}

// On a ring walked counter-clockwise the bottom side runs right, so a low point passed leftward is
// a dip in the upper side, a natural place for a cut. At an x extreme the direction says nothing,
// and a right turn (negative angle) decides instead.
void offer_low_point(sdk_instance* instance, HEAP* heap, EDGE_POINT* point) {
  int direction = x_direction(point);
  if ((direction < 0 || (direction == 0 && point_turn_angle(point) < 0)) && heap_has_room(heap))
    offer_split_point(instance, heap, point);
}

// Mirror of the low case: on a counter-clockwise ring a high point passed rightward is an arch in
// the lower side.
void offer_high_point(sdk_instance* instance, HEAP* heap, EDGE_POINT* point) {
  int direction = x_direction(point);
  if ((direction > 0 || (direction == 0 && point_turn_angle(point) < 0)) && heap_has_room(heap))
    offer_split_point(instance, heap, point);
}

// `high` is set while the ring last rose and `low` while it last fell, so a change of slope offers
// the extreme just passed. Within a continued rise or fall, a point is offered only if its turn
// angle is below the inside-angle limit.
void collect_outline_split_points(sdk_instance* instance, const CHOP_OUTLINE* outline, HEAP* heap) {
  EDGE_POINT* start = outline->first_point;
  if (!start) return;
  const int32_t limit = settings_of(instance).inside_angle_limit;
  // Both start set because the slope leading into the start point is not looked at; the first step
  // settles which one stays.
  EDGE_POINT* high = start;
  EDGE_POINT* low = start;
  EDGE_POINT* p = start;
  do {
    if (p->step_y < 0) {
      if (high)
        offer_high_point(instance, heap, high);
      else if (point_turn_angle(p) < limit && heap_has_room(heap))
        offer_split_point(instance, heap, p);
      high = nullptr;
      low = p->next_point;
    } else if (p->step_y > 0) {
      if (low)
        offer_low_point(instance, heap, low);
      else if (point_turn_angle(p) < limit && heap_has_room(heap))
        offer_split_point(instance, heap, p);
      low = nullptr;
      high = p->next_point;
    } else if (!high) {
      // Offers the near end of a flat bottom; the far end follows when the ring rises again. With
      // a fall A-B, a flat B-C and a rise from C, B is offered here and C in the rising branch,
      // while points in the middle of the flat are passed over.
      if (low && low->prev_point->step_y != 0) offer_low_point(instance, heap, low);
      low = p->next_point;
    } else {
      if (high->prev_point->step_y != 0) offer_high_point(instance, heap, high);
      low = nullptr;
      high = p->next_point;
    }
    p = p->next_point;
  } while (p != start);
}

void add_split_points_at_x(sdk_instance* instance, const CHOP_OUTLINE* outline, HEAP* heap, int16_t x) {
  EDGE_POINT* start = outline->first_point;
  if (!start) return;
  EDGE_POINT* p = start;
  do {
    // Takes points whose next step goes right or straight up, so a place where the ring passes x
    // leftward is left out. Once the heap is full, further points are dropped silently.
    if (p->x == x && (p->step_x > 0 || (p->step_x == 0 && p->step_y > 0)) && heap->next_index <= 48)
      offer_split_point(instance, heap, p);
    p = p->next_point;
  } while (p != start);
}

// Each segment that touches the vertical line gets an insertion, including one that only ends on
// it. On failure the points inserted so far stay in the ring.
int insert_points_at_x(CHOP_OUTLINE* outline, int16_t x) {
  EDGE_POINT* start = outline->first_point;
  if (!start) return ENGINE_OK;
  EDGE_POINT* p = start;
  do {
    // Read before the insertion, so the walk steps over the new point and does not handle the
    // split segment twice.
    EDGE_POINT* n = p->next_point;
    bool between = (p->x <= x && x <= n->x) || (n->x <= x && x <= p->x);
    if (between || p->x == x) {
      int32_t y = p->y;
      // Interpolates along the step with truncating division: from (10, 20) with step (6, 9), x =
      // 12 gives 20 + 2 * 9 / 6 = 23. A vertical step keeps p's own y, which also avoids dividing
      // by zero.
      if (p->step_x != 0) y = p->y + (static_cast<int32_t>(x) - p->x) * p->step_y / p->step_x;
      if (insert_edge_point(x, static_cast<int16_t>(y), n, p, nullptr) != ENGINE_OK) return ENGINE_NO_MEMORY;
    }
    p = n;
  } while (p != start);
  return ENGINE_OK;
}

int insert_blob_points_at_x(CHOP_OUTLINE* first, int16_t x) {
  for (CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    int status = insert_points_at_x(o, x);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

// Sums cross products around `a`, which gives twice the signed area between the ring part and the
// chord back to `a`. For a = (0, 0), (10, 0), (10, 10), b = (0, 10) the sum is 100 + 100 = 200, so
// the setting is compared with doubled area. A clockwise part sums to a negative value.
bool ring_part_area_is_small(const sdk_instance* instance, const EDGE_POINT* a, const EDGE_POINT* b) {
  int32_t area = 0;
  const EDGE_POINT* first = a->next_point;
  const EDGE_POINT* p = first;
  do {
    area += static_cast<int32_t>(diff16(p->x, a->x)) * p->step_y - static_cast<int32_t>(diff16(p->y, a->y)) * p->step_x;
    p = p->next_point;
  } while (p != b && p != first);
  return area < settings_of(instance).small_piece_area;
}

// A piece counts as small when few points and little area go together. Both ways round the ring
// are tried, since either side of the split may be the sliver.
bool piece_is_small(const sdk_instance* instance, const EDGE_POINT* a, const EDGE_POINT* b) {
  const int32_t steps = settings_of(instance).small_piece_points + 1;
  // True when `to` is at most small_piece_points steps ahead of `from`; a ring shorter than that
  // ends the search after one round.
  auto meets = [steps](const EDGE_POINT* from, const EDGE_POINT* to) {
    const EDGE_POINT* p = from;
    for (int32_t i = 0; i < steps; ++i) {
      if (p == to) return true;
      p = p->next_point;
      if (p == from) break;
    }
    return false;
  };
  if (meets(a, b) && ring_part_area_is_small(instance, a, b)) return true;
  if (meets(b, a)) return ring_part_area_is_small(instance, b, a);
  return false;
}

// g and h agree in sign when a and b lie on opposite sides of the line c-d, k and m when c and d
// lie on opposite sides of a-b. A zero agrees with nothing, so segments that merely touch or share
// an end do not cross.
bool segments_cross(const EDGE_POINT* a, const EDGE_POINT* b, const EDGE_POINT* c, const EDGE_POINT* d) {
  int32_t g = cross16(diff16(b->x, c->x), diff16(b->y, c->y), diff16(d->x, c->x), diff16(d->y, c->y));
  int32_t h = cross16(diff16(d->x, c->x), diff16(d->y, c->y), diff16(a->x, c->x), diff16(a->y, c->y));
  int32_t k = cross16(diff16(d->x, b->x), diff16(d->y, b->y), diff16(a->x, b->x), diff16(a->y, b->y));
  int32_t m = cross16(diff16(b->x, c->x), diff16(b->y, c->y), diff16(a->x, b->x), diff16(a->y, b->y));
  return same_sign(g, h) && same_sign(k, m);
}

// Since touching does not count, a split whose ends are ring points is not reported for the edges
// that meet at those ends.
bool segment_crosses_ring(const EDGE_POINT* a, const EDGE_POINT* b, const EDGE_POINT* ring_point) {
  const EDGE_POINT* p = ring_point;
  do {
    if (segments_cross(a, b, p, p->next_point)) return true;
    p = p->next_point;
  } while (p != ring_point);
  return false;
}

bool points_coincide(const sdk_instance* instance, const EDGE_POINT* p, const EDGE_POINT* q) {
  const int32_t tolerance = settings_of(instance).point_tolerance;
  // The comparison is strict: with a tolerance of 2, points 1 apart coincide and points 2 apart do
  // not.
  return abs(p->x - q->x) < tolerance && abs(p->y - q->y) < tolerance;
}

// Drops a perpendicular from the point onto a-b, where b must follow a in the ring. For (0, 10)
// and the segment (0, 0)-(10, 10) the foot is (5, 5), which becomes a new ring point. If the foot
// falls outside the segment or coincides with an end, the nearer existing end is handed back, b on
// a tie.
int nearest_point_on_segment(sdk_instance* instance, const EDGE_POINT* point, EDGE_POINT* a, EDGE_POINT* b,
                             EDGE_POINT** out) {
  int32_t foot_x, foot_y;
  bool inside = true;
  if (a->x == b->x) {
    foot_x = a->x;
    foot_y = point->y;
  } else {
    float slope = static_cast<float>(a->y - b->y) / static_cast<float>(a->x - b->x);
    float intercept = b->y - b->x * slope;
    foot_x = static_cast<int32_t>((point->x + (point->y - intercept) * slope) / (slope * slope + 1));
    foot_y = static_cast<int32_t>(slope * foot_x + intercept);
    inside = foot_x >= (a->x < b->x ? a->x : b->x) && foot_x <= (a->x > b->x ? a->x : b->x);
  }
  if (inside && foot_y >= (a->y < b->y ? a->y : b->y) && foot_y <= (a->y > b->y ? a->y : b->y)) {
    EDGE_POINT foot = {};
    foot.x = static_cast<int16_t>(foot_x);
    foot.y = static_cast<int16_t>(foot_y);
    if (!points_coincide(instance, &foot, a) && !points_coincide(instance, &foot, b))
      return insert_edge_point(foot.x, foot.y, b, a, out);
  }
  *out = squared_distance(point, a) < squared_distance(point, b) ? a : b;
  return ENGINE_OK;
}

namespace {

// The walk from `candidate` along the ring toward the point nearest
// `split_point`. `exact` makes a point of the same coordinates (rather than
// one within the tolerance) end the walk in scripts of class 2; `shortest`
// stops creeping once the next point is farther.
EDGE_POINT* walk_to_closest_point(const sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* candidate,
                                  int64_t* best_distance, bool exact, bool shortest) {
  EDGE_POINT* result = nullptr;
  const bool creep = settings_of(instance).close_point_creep;
  // Steps between equally distant points pass the distance test, so the bound guarantees that the
  // walk ends.
  for (int guard = 0; guard < 32768; ++guard) {
    const int64_t d = squared_distance(candidate, split_point);
    // Only a candidate no farther than the best so far is accepted; if the first one fails, the
    // result is null and the caller's distance is unchanged.
    if (d > *best_distance) break;
    if (exact && instance->script_class == 2) {
      if (candidate->x == split_point->x && candidate->y == split_point->y) break;
    } else if (points_coincide(instance, candidate, split_point)) {
      break;
    }
    if (points_coincide(instance, candidate->next_point, split_point)) break;
    if (result && points_coincide(instance, result, candidate)) break;
    // A split to the point's own ring neighbour would run along the outline and cut nothing off.
    if (points_coincide(instance, split_point->prev_point, candidate) ||
        points_coincide(instance, split_point->next_point, candidate))
      break;
    // Compares the ring's own turn at the split point with the turn toward the candidate. A
    // candidate more than 20 degrees to the right of the outgoing edge is refused; on a
    // counter-clockwise ring that side is outside the shape. With a ring turn of 10 and a
    // candidate turn of -30 the difference is 40, so the walk stops.
    if (turn_angle(split_point->prev_point, split_point, split_point->next_point) -
            turn_angle(split_point->prev_point, split_point, candidate) >
        20)
      break;
    *best_distance = d;
    result = candidate;
    if (!creep || (shortest && squared_distance(candidate->next_point, split_point) > d)) break;
    candidate = candidate->next_point;
  }
  return result;
}

}  // namespace

EDGE_POINT* closest_point_along(const sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* candidate,
                                int64_t* best_distance, bool exact) {
  return walk_to_closest_point(instance, split_point, candidate, best_distance, exact, false);
}

EDGE_POINT* closest_point_along_plain(const sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* candidate,
                                      int64_t* best_distance) {
  return walk_to_closest_point(instance, split_point, candidate, best_distance, false, true);
}

namespace {

// Tries each ring segment whose x range holds the split point's x, and replaces *best only by a
// point at least as near. *best may come in null or hold an earlier find, so one search can
// continue over several rings.
int project_vertically(sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* ring_point, EDGE_POINT** best,
                       bool plain, bool exact) {
  int64_t best_distance = *best ? squared_distance(split_point, *best) : 100000;
  EDGE_POINT* p = ring_point;
  do {
    EDGE_POINT* n = p->next_point;
    int16_t sx = split_point->x;
    bool spans = (p->x <= sx && sx <= n->x) || (n->x <= sx && sx <= p->x);
    // After an insertion the walk goes on from the new foot; the first test skips the remaining
    // half when that foot has just become the best. The other two leave out segments that begin or
    // end at the split point itself.
    if (spans && !(*best && points_coincide(instance, *best, p)) && !points_coincide(instance, split_point, p) &&
        !points_coincide(instance, split_point, n)) {
      EDGE_POINT* foot = nullptr;
      int status = nearest_point_on_segment(instance, split_point, p, n, &foot);
      if (status != ENGINE_OK) return status;
      // With no best yet, the foot sets its own limit, so the first find is not refused for being
      // far away.
      if (!*best) best_distance = squared_distance(split_point, foot);
      EDGE_POINT* found = plain ? closest_point_along_plain(instance, split_point, foot, &best_distance)
                                : closest_point_along(instance, split_point, foot, &best_distance, exact);
      if (found) *best = found;
    }
    p = p->next_point;
  } while (p != ring_point);
  return ENGINE_OK;
}

}  // namespace

int project_point_vertically(sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* ring_point,
                             EDGE_POINT** best, bool exact) {
  return project_vertically(instance, split_point, ring_point, best, false, exact);
}

int project_point_vertically_plain(sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* ring_point,
                                   EDGE_POINT** best) {
  return project_vertically(instance, split_point, ring_point, best, true, false);
}

// Length of the split with horizontal distance weighted on its own. If the x weight were 3, a
// split with dx = 4 and dy = 4 would give sqrt(48 + 16) = 8 before the length weight.
float split_length_grade(const sdk_instance* instance, const CHOP_SPLIT* split) {
  const WORDREC_ENGINE_SETTINGS& s = settings_of(instance);
  int64_t dx = split->end_a->x - split->end_b->x, dy = split->end_a->y - split->end_b->y;
  int64_t v = dx * dx * s.x_distance_weight + dy * dy;
  if (v <= 0) return 0.0f;
  return static_cast<float>(sqrt(static_cast<double>(v))) * s.split_length_weight;
}

// Sharp right turns at both ends lower the grade: two ends of -90 give 360 - 180 = 180, two
// straight ends give 360, each times the weight.
float split_sharpness_grade(const sdk_instance* instance, const CHOP_SPLIT* split) {
  float s = point_turn_angle(split->end_a) + point_turn_angle(split->end_b);
  return (s < -360.0f ? 0.0f : s + 360.0f) * settings_of(instance).sharpness_weight;
}

// Low and high x of the part from a to b, then of the part from b to a. Both parts include both
// end points, so the two ranges share at least the split's own x span.
void piece_x_ranges(const EDGE_POINT* a, const EDGE_POINT* b, int16_t ranges[4]) {
  auto range = [](const EDGE_POINT* from, const EDGE_POINT* to, int16_t* low, int16_t* high) {
    *low = *high = from->x;
    const EDGE_POINT* p = from;
    do {
      if (p->x < *low) *low = p->x;
      if (p->x > *high) *high = p->x;
      if (p == to) break;
      p = p->next_point;
    } while (p != from);
  };
  range(a, b, &ranges[0], &ranges[1]);
  range(b, a, &ranges[2], &ranges[3]);
}

// One piece lying wholly over the other in x gets 100. Otherwise overlap beyond half of the
// narrower width counts extra: ranges 0-20 and 5-40 overlap by 15, extra is 30 - 20 = 10, and the
// grade is 25 times the weight.
float overlap_grade(const sdk_instance* instance, const int16_t r[4]) {
  int16_t w1 = diff16(r[1], r[0]), w2 = diff16(r[3], r[2]);
  int16_t overlap = diff16(r[1] < r[3] ? r[1] : r[3], r[0] > r[2] ? r[0] : r[2]);
  int16_t narrower = w1 < w2 ? w1 : w2;
  if (overlap == narrower) return 100.0f;
  int32_t extra = 2 * overlap - narrower;
  if (extra < 0) extra = 0;
  float grade = (overlap + extra) * settings_of(instance).overlap_weight;
  return grade < 0.0f ? 0.0f : grade;
}

// Measures the difference of the two widths, not of the centres: widths 20 and 35 give 15 times
// the weight, capped at 25.
float centre_grade(const sdk_instance* instance, const int16_t r[4]) {
  float grade = abs((r[1] - r[0]) - (r[3] - r[2])) * settings_of(instance).centre_weight;
  return grade > 25.0f ? 25.0f : grade;
}

// Penalises a split whose wider piece is nearly as wide as the whole. Ranges 0-20 and 15-40 span
// 40, the wider piece is 25, and (20 - 15) times the weight remains; a gain of 20 or more costs
// nothing.
float width_change_grade(const sdk_instance* instance, const int16_t r[4]) {
  int32_t w1 = r[1] - r[0], w2 = r[3] - r[2];
  int32_t span = (r[1] > r[3] ? r[1] : r[3]) - (r[0] < r[2] ? r[0] : r[2]);
  float grade = (20 - (span - (w1 > w2 ? w1 : w2))) * settings_of(instance).width_change_weight;
  return grade < 0.0f ? 0.0f : grade;
}

float split_box_grade(const sdk_instance* instance, const CHOP_SPLIT* split, int16_t low_x, int16_t high_x) {
  int16_t r[4];
  piece_x_ranges(split->end_a, split->end_b, r);
  // The two ranges together cover the whole ring. A ring that stays strictly inside the bounds on
  // both sides, such as an inner outline, gets a grade meant to lose against ordinary ones.
  if ((r[0] < r[2] ? r[0] : r[2]) > low_x && (r[1] > r[3] ? r[1] : r[3]) < high_x) return 999.0f;
  return overlap_grade(instance, r) + centre_grade(instance, r) + width_change_grade(instance, r);
}
