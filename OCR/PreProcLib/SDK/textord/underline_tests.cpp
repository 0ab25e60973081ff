/*
 * Decides in two independent ways whether a blob is an underline. The projection test counts
 * pixels per row from chain outlines and compares the fullest rows below, within and above the
 * x-height band. The occupancy test splits the page into horizontal zones, follows each polygon
 * outline from zone to zone and compares the widths covered. It writes its zones into the
 * instance's zone table, which the zone functions read, so they must be set before measuring, and
 * two runs must not use one instance at the same time.
 */
#include "textord/underline_tests.h"

#include <float.h>
#include <stdint.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "vkstatus.h"

// Projection test.

void add_row_pixel_counts(const CHAIN_OUTLINE* outline, HISTOGRAM* histogram) {
  if (!outline || !histogram) return;
  int32_t x = outline->start.x;
  int32_t y = outline->start.y;
  // Up steps add their x, down steps subtract it: with outer loops
  // anticlockwise and holes clockwise each row sums to its pixel count.
  for (int32_t i = 0; i < static_cast<int32_t>(outline->stepcount); ++i) {
    ICOORD v = CHAIN_OUTLINE::step_vector(outline->step_code(static_cast<int16_t>(i)));
    // A step up from y crosses row y, a step down crosses row y - 1. A bar over columns 2 to 4
    // adds 5 on its right side and subtracts 2 on its left, which makes 3 pixels.
    if (v.y > 0) histogram->add(y, x);
    if (v.y < 0) histogram->add(y - 1, -x);
    x += v.x;
    y += v.y;
  }
  for_each_element<CHAIN_OUTLINE>(outline->children,
                                   [&](CHAIN_OUTLINE* child) { add_row_pixel_counts(child, histogram); });
}

namespace {

int32_t fullest_row(const HISTOGRAM& histogram, int32_t from, int32_t to, int32_t bottom, int32_t top) {
  if (from < bottom) from = bottom;
  if (to > top) to = top;
  int32_t best = 0;
  for (int32_t row = from; row <= to; ++row) {
    int32_t count = histogram.pile_count(row);
    if (count > best) best = count;
  }
  return best;
}

}  // namespace

int test_underline_by_projection(sdk_instance* instance, uint8_t, const C_BLOB* blob, int16_t baseline,
                                 int16_t x_height, uint8_t* result) {
  if (!instance || !instance->engine || !blob || !result) return VK_ERR_INVALID_PARAMETER;
  BOX16 box = blob->bounding_box();
  int32_t bottom = 0, top = 0, w = 0, h = 0;
  if (!box.null_box()) {
    bottom = box.bottom;
    top = box.top;
    w = int32_t(box.right) - box.left;
    h = top - bottom;
  }
  HISTOGRAM histogram;
  if (histogram.init(bottom, top + 1) != ENGINE_OK) return ENGINE_NO_MEMORY;
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) { add_row_pixel_counts(o, &histogram); });

  const int32_t base = baseline;
  const int32_t xh = x_height;
  const int32_t below = fullest_row(histogram, bottom, base - 1, bottom, top);
  // Doubled, so that a bar must hold more than twice the pixels of the fullest text row.
  const int32_t middle = xh < 0 ? 0 : 2 * fullest_row(histogram, base, base + xh, bottom, top);
  const int32_t above = fullest_row(histogram, base + xh + 1, top, bottom, top);

  const sdk_engine* settings = instance->engine;
  const double wide = double(w) * settings->underline_width_fraction;
  // With a width of 200 and a fraction of 0.5, a fullest row of 180 below against 40 in the middle
  // passes: 80 < 180 and 180 > 100.
  bool underline = middle < below && below > wide;
  // A bar above the text is looked for only outside cjk_mode 1, and the blob must also be low:
  // under min_xheight or no taller than the x-height.
  if (!underline && instance->cjk_mode != 1)
    underline = middle < above && above > wide && (h < settings->min_xheight || h <= xh);
  *result = underline ? 1 : 0;
  return ENGINE_OK;
}

// Occupancy test.

namespace {

const ZONE_BOUNDS& bounds(const sdk_instance* instance, int zone) { return instance->zone_table.zones[zone]; }

int active_zones(const sdk_instance* instance) {
  int n = instance->engine ? instance->engine->zone_count : 4;
  if (n > 4) n = 4;
  if (n < 0) n = 0;
  return n;
}

// The outermost bounds stand for the page's limits, so nothing on a 16-bit
// page falls outside every zone.
bool below_upper(float y, int16_t upper) { return upper == INT16_MAX || y < upper; }

// Clamped because baseline plus x-height may pass the 16-bit range. All three slots get the same
// bound; the functions here read slot 0.
void set_zone(sdk_instance* instance, int zone, int32_t lower, int32_t upper) {
  auto clamp16 = [](int32_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); };
  ZONE_BOUNDS& z = instance->zone_table.zones[zone];
  for (int i = 0; i < 3; ++i) {
    z.upper[i] = clamp16(upper);
    z.lower[i] = clamp16(lower);
  }
}

void widen(float x, float* min_x, float* max_x) {
  if (x < *min_x) *min_x = x;
  if (x > *max_x) *max_x = x;
}

POLY_POINT* next_point(const POLY_POINT* p) { return static_cast<POLY_POINT*>(p->next); }
POLY_POINT* prev_point(const POLY_POINT* p) { return static_cast<POLY_POINT*>(p->prev); }

void free_lists(ZONE_INTERVAL* lists[kZoneLists]) {
  for (int z = 0; z < kZoneLists; ++z) {
    while (lists[z]) {
      ZONE_INTERVAL* next = lists[z]->next;
      delete lists[z];
      lists[z] = next;
    }
  }
}

struct INTERVAL_LISTS {
  ZONE_INTERVAL* heads[kZoneLists] = {};
  ~INTERVAL_LISTS() { free_lists(heads); }
};

// A walk through one zone from the point the run starts on; the walk stops
// on the last point of the run, whose edge leaves the zone. A bounded walk:
// a run never passes every point of the outline.
void trace_zone_run(sdk_instance* instance, POLY_POINT** at, int zone, int32_t point_count, int* next_zone,
                    float* min_x, float* max_x, int* direction, float* exit_x) {
  POLY_POINT* p = next_point(*at);
  int z = zone_of_y(instance, p->pos.y);
  for (int32_t guard = 0; z == zone && guard < point_count; ++guard) {
    widen(p->pos.x, min_x, max_x);
    p = next_point(p);
    z = zone_of_y(instance, p->pos.y);
  }
  *next_zone = z;
  *direction = z > zone ? 1 : -1;
  *at = prev_point(p);
  float y = 0;
  zone_exit_x(instance, *at, zone, zone + *direction, exit_x, &y);
  widen(*exit_x, min_x, max_x);
}

// Compares the side the run came from with the side it leaves by: 1 passes through downward, 2
// upward. The others turn back, 3 and 4 to the zone above, 5 and 6 to the one below. On an
// anticlockwise outline 3 and 5 enclose ink, 4 and 6 a gap; add_zone_interval drops the gaps and
// type 0.
int run_type(int zone, int direction, int from_zone, float entry, float exit) {
  if (zone + direction < from_zone) return 1;
  if (zone + direction > from_zone) return 2;
  if (exit == entry) return 0;
  if (zone < from_zone) return exit > entry ? 3 : 4;
  return exit < entry ? 5 : 6;
}

// An outline inside a single zone is recorded whole as type 7. Otherwise the walk first looks for
// a place where the outline leaves a zone, then records one interval per run until it is back
// there.
int walk_outline(sdk_instance* instance, const OUTLINE* outline, ZONE_INTERVAL* lists[kZoneLists]) {
  POLY_POINT* first = outline->points.first_point();
  if (!first) return ENGINE_OK;
  int32_t count = 0;
  float min_x = FLT_MAX, max_x = -FLT_MAX, min_y = FLT_MAX, max_y = -FLT_MAX;
  POLY_POINT* p = first;
  do {
    ++count;
    widen(p->pos.x, &min_x, &max_x);
    widen(p->pos.y, &min_y, &max_y);
    p = next_point(p);
  } while (p != first);

  const int zones = active_zones(instance);
  for (int z = 0; z <= zones; ++z) {
    const ZONE_BOUNDS& b = bounds(instance, z);
    // The last condition passes over empty zones, such as zone 0 as the occupancy test sets it.
    if (b.lower[0] <= min_y && below_upper(max_y, b.upper[0]) && b.lower[0] < b.upper[0])
      return add_zone_interval(z, 7, lists, min_x, max_x);
  }

  POLY_POINT* at = first;
  int zone = first_zone_of_span(instance, at->pos.y, at->pos.y + at->vec.y);
  for (int32_t i = 1; zone == kNoZone && i < count; ++i) {
    at = next_point(at);
    zone = first_zone_of_span(instance, at->pos.y, at->pos.y + at->vec.y);
  }
  if (zone == kNoZone) return ENGINE_OK;  // touches no zone at all

  int next = 0, direction = 0;
  float exit = 0;
  // This first run may begin in its middle, so it is not recorded here; it is measured in full
  // when the walk comes round to end_mark.
  trace_zone_run(instance, &at, zone, count, &next, &min_x, &max_x, &direction, &exit);
  const POLY_POINT* end_mark = at;

  // Each run ends on a later point, so the walk is round after at most one
  // run per point.
  for (int32_t runs = 0; runs <= count; ++runs) {
    const int d = direction;
    float entry = exit;
    int from_zone = zone;
    // One long edge can jump over zones: from zone 1 to zone 4 it adds an upward crossing to zones
    // 2 and 3, and the run in zone 4 then counts as coming from 3.
    for (int z = zone + d; z != next && z >= 0 && z < kZoneLists - 1; z += d) {
      float out = 0, y = 0;
      zone_exit_x(instance, at, z, z + d, &out, &y);
      int status = add_zone_interval(z, d == -1 ? 1 : 2, lists, entry < out ? entry : out, entry < out ? out : entry);
      if (status != ENGINE_OK) return status;
      entry = out;
      from_zone = z;
    }
    float run_min = entry, run_max = entry;
    int after = 0, after_direction = 0;
    float after_exit = 0;
    trace_zone_run(instance, &at, next, count, &after, &run_min, &run_max, &after_direction, &after_exit);
    int status =
        add_zone_interval(next, run_type(next, after_direction, from_zone, entry, after_exit), lists, run_min, run_max);
    if (status != ENGINE_OK) return status;
    if (at == end_mark) break;
    zone = next;
    next = after;
    direction = after_direction;
    exit = after_exit;
  }
  return ENGINE_OK;
}

void remove_after(ZONE_INTERVAL** link) {
  ZONE_INTERVAL* gone = *link;
  *link = gone->next;
  delete gone;
}

// Joins each downward crossing with the next upward one; false after a
// pairing error, which is recorded.
bool pair_crossings(sdk_instance* instance, ZONE_INTERVAL** head) {
  ZONE_INTERVAL* held = nullptr;
  ZONE_INTERVAL** link = head;
  while (*link) {
    ZONE_INTERVAL* it = *link;
    if (it->type == 1) {
      if (held) {
        sdk_set_instance_error(instance, kZoneDoubleDown, L"second downward crossing in zone");
        return false;
      }
      held = it;
    } else if (it->type == 2) {
      if (!held) {
        sdk_set_instance_error(instance, kZoneUpWithoutDown, L"upward crossing without a downward one");
        return false;
      }
      // The pair becomes one interval, from the start of the downward crossing to the end of the
      // upward one.
      held->end = it->end;
      held = nullptr;
      remove_after(link);
      continue;
    }
    link = &it->next;
  }
  if (held) {
    sdk_set_instance_error(instance, kZoneDownUnpaired, L"downward crossing left unpaired");
    return false;
  }
  return true;
}

void merge_overlaps(ZONE_INTERVAL** head) {
  ZONE_INTERVAL* kept = nullptr;
  ZONE_INTERVAL** link = head;
  while (*link) {
    ZONE_INTERVAL* it = *link;
    // Intervals 0-10, 8-15 and 20-25 become 0-15 and 20-25, so shared columns count once.
    if (kept && it->start <= kept->end) {
      if (it->end > kept->end) kept->end = it->end;
      remove_after(link);
      continue;
    }
    kept = it;
    link = &it->next;
  }
}

}  // namespace

// Zones are half open: a y on a boundary belongs to the zone above it. A y in no zone records an
// error and gives 0.
int zone_of_y(sdk_instance* instance, float y) {
  const int zones = active_zones(instance);
  for (int z = 1; z <= zones; ++z) {
    const ZONE_BOUNDS& b = bounds(instance, z);
    if (b.lower[0] <= y && below_upper(y, b.upper[0])) return z;
  }
  sdk_set_instance_error(instance, kZonePointOutside, L"point in no zone");
  return 0;
}

// Takes the lowest zone the edge touches and, unlike zone_of_y, records no error if there is none.
int first_zone_of_span(sdk_instance* instance, float y1, float y2) {
  const float low = y1 < y2 ? y1 : y2;
  const float high = y1 < y2 ? y2 : y1;
  const int zones = active_zones(instance);
  for (int z = 1; z <= zones; ++z) {
    const ZONE_BOUNDS& b = bounds(instance, z);
    if (high >= b.lower[0] && below_upper(low, b.upper[0])) return z;
  }
  return kNoZone;
}

void zone_exit_x(sdk_instance* instance, const POLY_POINT* at, int zone_a, int zone_b, float* x, float* y) {
  if (zone_a < 0) zone_a = 0;
  if (zone_a > 4) zone_a = 4;
  const ZONE_BOUNDS& b = bounds(instance, zone_a);
  const float boundary = zone_b > zone_a ? b.upper[0] : b.lower[0];
  *y = boundary;
  // Upright and level edges are handled first, as the slope formula would divide by zero for
  // either.
  if (at->vec.x == 0) {
    *x = at->pos.x;
  } else if (at->vec.y == 0) {
    *x = at->pos.x + at->vec.x / 2;
  } else {
    // From (10, 5) with vector (4, 8) the slope is 2, and a boundary at 9 is met at x = (9 - (5 -
    // 20)) / 2 = 12.
    const float slope = at->vec.y / at->vec.x;
    *x = (boundary - (at->pos.y - at->pos.x * slope)) / slope;
  }
}

int add_zone_interval(int zone, int type, ZONE_INTERVAL* lists[kZoneLists], float start, float end) {
  if (type == 0 || type == 4 || type == 6) return ENGINE_OK;
  if (zone < 0 || zone >= kZoneLists) return ENGINE_OK;
  ZONE_INTERVAL* fresh = new (std::nothrow) ZONE_INTERVAL;
  if (!fresh) return ENGINE_NO_MEMORY;
  fresh->start = start;
  fresh->end = end;
  fresh->type = static_cast<int16_t>(type);
  // Ordering by start + end sorts the intervals by their middles, which gives pair_crossings its
  // left-to-right order.
  const float key = start + end;
  ZONE_INTERVAL** link = &lists[zone];
  while (*link && (*link)->start + (*link)->end < key) link = &(*link)->next;
  fresh->next = *link;
  *link = fresh;
  return ENGINE_OK;
}

int measure_zone_occupancy(sdk_instance* instance, const POLY_BLOB* blob, float totals[kZoneLists]) {
  if (!instance || !blob || !totals) return VK_ERR_INVALID_PARAMETER;
  INTERVAL_LISTS lists;
  int status = ENGINE_OK;
  for_each_element<OUTLINE>(blob->outlines, [&](OUTLINE* outline) {
    if (status == ENGINE_OK) status = walk_outline(instance, outline, lists.heads);
  });
  if (status != ENGINE_OK) return status;

  const int zones = active_zones(instance);
  for (int z = 0; z <= zones; ++z) {
    // A pairing error ends the joining, not the measurement: totals are then taken from the lists
    // as they stand, and the status is still ENGINE_OK.
    if (!pair_crossings(instance, &lists.heads[z])) break;
    merge_overlaps(&lists.heads[z]);
  }
  for (int z = 0; z < kZoneLists; ++z) {
    float total = 0;
    for (ZONE_INTERVAL* it = lists.heads[z]; it; it = it->next) total += it->end - it->start;
    totals[z] = total;
  }
  return ENGINE_OK;
}

int test_underline_by_occupancy(sdk_instance* instance, uint8_t, const POLY_BLOB* blob, float baseline,
                                float x_height, uint8_t* result) {
  if (!instance || !instance->engine || !blob || !result) return VK_ERR_INVALID_PARAMETER;
  const int32_t b = static_cast<int32_t>(baseline);
  const int32_t x = static_cast<int32_t>(x_height);
  const int32_t half = x / 2;
  // For baseline 100 and x-height 41, zone 1 lies below 100, zone 2 starts at 100, zone 3 at 120
  // and zone 4 at 141; zone 0 stays empty.
  set_zone(instance, 0, 0, 0);
  set_zone(instance, 1, INT16_MIN, b);
  set_zone(instance, 2, b, b + half);
  set_zone(instance, 3, b + half, b + x);
  set_zone(instance, 4, b + x, INT16_MAX);

  BOX16 box = blob->bounding_box();
  const int32_t w = box.null_box() ? 0 : int32_t(box.right) - box.left;
  float t[kZoneLists] = {};
  int status = measure_zone_occupancy(instance, blob, t);
  if (status != ENGINE_OK) return status;
  const double wide = double(w) * instance->engine->underline_width_fraction;
  // With t[1] = 180, t[2] = 60, t[3] = 50 and wide = 100 the bar below is accepted, as 180 exceeds
  // 120, 100 and 100. A bar above is compared with zone 2 but not with zone 3, which it borders.
  const bool below = t[1] > 2 * t[2] && t[1] > 2 * t[3] && t[1] > wide;
  const bool above = t[4] > 2 * t[2] && t[4] > wide;
  *result = below || above ? 1 : 0;
  return ENGINE_OK;
}
