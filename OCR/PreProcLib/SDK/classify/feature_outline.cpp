/*
 * Turns the edge-point loops of a blob into rings of float points and then measures, labels and
 * moves those points in place. ConvertBlob builds the list of rings and FreeOutlines takes it
 * back; loops without a usable step leave a null entry, which the code here skips.
 * AssignStepDirections has to come first among the labelling steps, because SmoothShortRuns and
 * MarkRunStarts compare the two directions it stores on each point. NextMarkedPoint and
 * JitterMarkedPoints in turn read the marks of MarkRunStarts. Ring nodes come from and return to
 * the kept-block list got through mine().
 */
#include "classify/feature_outline.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/seg_records.h"
#include "classify/classify_context.h"
#include "classify/protos.h"
#include "ccutil/kept_blocks.h"

namespace feature_outline {
// A ring's cell and its point in one block: a blob's rings are made and
// dropped each time it is classified.
struct RingNode {
  // Must stay the first member, since FreeOutline hands back the cell's address as the address of
  // the whole block.
  LIST_CELL cell;
  FLOAT_OUTLINE_POINT point;
};
struct RingNodeTag;
// 256 KB a thread at most.
using KeptNodes = KeptBlocks<RingNodeTag, sizeof(RingNode), 8192>;
}  // namespace feature_outline

// Accepts a closed ring as well as an open chain ending in null, which is what convert_outline
// holds when it runs out of memory halfway. The next link is read before the block is given up.
void FreeOutline(FLOAT_OUTLINE outline) {
  if (!outline) return;
  feature_outline::KeptNodes::List& kept = feature_outline::KeptNodes::mine();
  LIST_CELL* cell = outline;
  do {
    LIST_CELL* next = cell->next;
    feature_outline::KeptNodes::keep(kept, cell);  // the node starts with its cell
    cell = next;
  } while (cell && cell != outline);
}

void FreeOutlines(LIST outlines) {
  while (outlines) {
    FreeOutline(static_cast<FLOAT_OUTLINE>(outlines->data));
    outlines = pop(outlines);
  }
}

// Each new cell goes in front of the head, so the ring runs against the source order: A, B, C
// becomes C, B, A, with A linked back to C. A point at the same place as its successor is dropped,
// so no step of a closed loop has zero length. A loop whose points all coincide gives a null ring
// and still ENGINE_OK.
static int convert_outline(const CHOP_OUTLINE* source, FLOAT_OUTLINE* out) {
  *out = nullptr;
  const EDGE_POINT* first = source->first_point;
  if (!first) return ENGINE_OK;
  LIST_CELL* head = nullptr;
  LIST_CELL* tail = nullptr;
  const EDGE_POINT* point = first;
  feature_outline::KeptNodes::List& kept = feature_outline::KeptNodes::mine();
  int guard = 0;
  do {
    const EDGE_POINT* next = point->next_point;
    // A broken link or a walk of more than a million points ends the copy; what was gathered until
    // then is still closed into a ring.
    if (!next || ++guard > 1000000) break;
    if (next->x != point->x || next->y != point->y) {
      auto* node = static_cast<feature_outline::RingNode*>(feature_outline::KeptNodes::take(kept));
      if (!node) {
        if (tail) tail->next = nullptr;
        FreeOutline(head);
        return ENGINE_NO_MEMORY;
      }
      node->point = FLOAT_OUTLINE_POINT{};
      FLOAT_OUTLINE_POINT* p = &node->point;
      LIST_CELL* cell = &node->cell;
      p->x = point->x;
      p->y = point->y;
      p->hidden = point->hidden ? 1 : 0;
      cell->data = p;
      cell->next = head;
      if (!head) tail = cell;
      head = cell;
    }
    point = next;
  } while (point != first);
  if (tail) tail->next = head;
  *out = head;
  return ENGINE_OK;
}

// Children are pushed before their parent, and nesting deeper than 64 levels is left out. On
// failure the rings already pushed stay in *outlines, for ConvertBlob to free.
static int convert_chain(const CHOP_OUTLINE* outline, int depth, LIST* outlines) {
  for (; outline; outline = outline->next_outline) {
    if (outline->child_outlines && depth < 64) {
      int status = convert_chain(outline->child_outlines, depth + 1, outlines);
      if (status != ENGINE_OK) return status;
    }
    FLOAT_OUTLINE converted;
    int status = convert_outline(outline, &converted);
    if (status != ENGINE_OK) return status;
    LIST grown;
    if (push(*outlines, converted, &grown) != ENGINE_OK) {
      FreeOutline(converted);
      return ENGINE_NO_MEMORY;
    }
    *outlines = grown;
  }
  return ENGINE_OK;
}

int ConvertBlob(const CHOP_BLOB* blob, LIST* outlines) {
  *outlines = nullptr;
  if (!blob) return ENGINE_OK;
  LIST result = nullptr;
  int status = convert_chain(blob->first_outline, 0, &result);
  if (status != ENGINE_OK) {
    FreeOutlines(result);
    return status;
  }
  *outlines = result;
  return ENGINE_OK;
}

// Each step's direction is stored twice, on its start point and as previous_direction on its end
// point, so after a full lap every point knows the step before and after it. With limits 0.5 and
// 2, a step of (4, 1) has slope 0.25 and is east, (4, 4) is northeast and (1, 4) is north. Where
// dx and dy differ in sign the slope is negative, so the limits are negated.
void AssignStepDirections(FLOAT_OUTLINE outline, float min_slope, float max_slope) {
  if (!outline) return;
  LIST_CELL* cell = outline;
  do {
    FLOAT_OUTLINE_POINT* p = point_of(cell);
    FLOAT_OUTLINE_POINT* q = point_of(cell->next);
    float dx = q->x - p->x, dy = q->y - p->y;
    unsigned direction;
    // A vertical step has no finite slope, so it is settled before the division.
    if (dx == 0.0f) {
      p->slope = dy >= 0.0f ? FLT_MAX : -FLT_MAX;
      direction = dy >= 0.0f ? north : south;
    } else {
      float s = dy / dx;
      p->slope = s;
      if (dx > 0.0f && dy > 0.0f)
        direction = s >= max_slope ? north : (s <= min_slope ? east : northeast);
      else if (dx > 0.0f)
        direction = s <= -max_slope ? south : (s >= -min_slope ? east : southeast);
      else if (dy > 0.0f)
        direction = s <= -max_slope ? north : (s >= -min_slope ? west : northwest);
      else
        direction = s >= max_slope ? south : (s <= min_slope ? west : southwest);
    }
    p->direction = direction;
    q->previous_direction = direction;
    cell = cell->next;
  } while (cell != outline);
}

static bool is_run_start(LIST_CELL* cell) {
  FLOAT_OUTLINE_POINT* p = point_of(cell);
  return p->direction != p->previous_direction;
}

// Looks at the points after cell and tests stop last. With cell equal to stop this is one whole
// lap, which can return the starting cell itself, or null if the ring has a single direction all
// round.
static LIST_CELL* next_run_start(LIST_CELL* cell, LIST_CELL* stop) {
  for (LIST_CELL* c = cell->next; c != stop; c = c->next)
    if (is_run_start(c)) return c;
  return is_run_start(stop) ? stop : nullptr;
}

// A run is measured by the straight distance between its ends, not along its steps. Runs shorter
// than noise_run_length take the direction of the run before them: long north, short east, long
// north becomes one north run. The ring is left unchanged unless it has two long runs of different
// directions.
void SmoothShortRuns(FLOAT_OUTLINE outline, float noise_run_length) {
  if (!outline) return;
  LIST_CELL* first = next_run_start(outline, outline);
  if (!first) return;
  // Find a long run, then a later long run of another direction: the walk
  // starts there so every short run lies between two long ones.
  LIST_CELL* run = first;
  int long_direction = -1;
  LIST_CELL* anchor = nullptr;
  do {
    LIST_CELL* end = next_run_start(run, run);
    if (!end) return;
    if (DistanceBetween(point_of(run), point_of(end)) >= noise_run_length) {
      if (long_direction < 0) {
        long_direction = point_of(run)->direction;
      } else if (static_cast<int>(point_of(run)->direction) != long_direction) {
        anchor = run;
        break;
      }
    }
    run = end;
  } while (run != first);
  if (!anchor) return;
  run = anchor;
  do {
    LIST_CELL* end = next_run_start(run, run);
    if (!end) return;
    if (DistanceBetween(point_of(run), point_of(end)) < noise_run_length) {
      // Walking forward from a long run means that this value is already smoothed, so several
      // short runs in a row all take the direction of the long run before them.
      unsigned direction = point_of(run)->previous_direction;
      for (LIST_CELL* c = run; c != end; c = c->next) {
        point_of(c)->direction = direction;
        // Also reaches the point at end, which stops being a run start if its own direction now
        // matches. The walk goes on from end either way.
        point_of(c->next)->previous_direction = direction;
      }
    }
    run = end;
  } while (run != anchor);
}

void MarkRunStarts(FLOAT_OUTLINE outline) {
  if (!outline) return;
  LIST_CELL* cell = outline;
  do {
    point_of(cell)->extremity = is_run_start(cell) ? 1 : 0;
    cell = cell->next;
  } while (cell != outline);
}

// Comes back to cell itself after a full lap when no other point is marked, so the loop ends even
// on a ring without marks.
LIST_CELL* NextMarkedPoint(LIST_CELL* cell) {
  for (LIST_CELL* c = cell->next;; c = c->next) {
    if (point_of(c)->extremity || c == cell) return c;
  }
}

// Moves marked points by up to half the amount either way. Slopes and directions are not
// recomputed. Each marked point draws x before y, so changing that order changes the result for a
// given random state.
void JitterMarkedPoints(ENGINE_RANDOM& random, FLOAT_OUTLINE outline, float x_amount, float y_amount) {
  if (!outline) return;
  LIST_CELL* cell = outline;
  do {
    FLOAT_OUTLINE_POINT* p = point_of(cell);
    if (p->extremity) {
      p->x += uniform_random(random, -x_amount / 2, x_amount / 2);
      p->y += uniform_random(random, -y_amount / 2, y_amount / 2);
    }
    cell = cell->next;
  } while (cell != outline);
}

// The centre becomes the origin and is not added back: with centre 100 and scale 0.01, an x of 150
// becomes 0.5.
void ScaleOutlineAbout(FLOAT_OUTLINE outline, float centre_x, float centre_y, float x_scale, float y_scale) {
  if (!outline) return;
  LIST_CELL* cell = outline;
  do {
    FLOAT_OUTLINE_POINT* p = point_of(cell);
    p->x = (p->x - centre_x) * x_scale;
    p->y = (p->y - centre_y) * y_scale;
    cell = cell->next;
  } while (cell != outline);
}

// Treats the outline as a thin wire and sums exact integrals over each step. During the loop m_x
// and m_y hold twice the first moments, and i_x and i_y three times the second moments about the
// origin. The names follow the axis of rotation, so r_x is the spread in y and r_y the spread in
// x. A ring from (0, 0) to (2, 0) and back has length 4, m_y 8, x 1 and r_y of about 0.577.
void ComputeOutlineMoments(LIST outlines, OUTLINE_MOMENTS* m) {
  *m = OUTLINE_MOMENTS{};
  for (LIST list = outlines; list; list = list->next) {
    FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(list->data);
    if (!outline) continue;
    LIST_CELL* cell = outline;
    do {
      const FLOAT_OUTLINE_POINT* p = point_of(cell);
      const FLOAT_OUTLINE_POINT* q = point_of(cell->next);
      float dx = q->x - p->x, dy = q->y - p->y;
      double L = sqrtf(dx * dx + dy * dy);
      double sy = static_cast<double>(p->y) + q->y, sx = static_cast<double>(p->x) + q->x;
      m->length += L;
      m->m_x += L * sy;
      m->m_y += L * sx;
      m->i_x += L * sy * sy - L * p->y * q->y;
      m->i_y += L * sx * sx - L * p->x * q->x;
      cell = cell->next;
    } while (cell != outline);
  }
  if (m->length <= 0.0) return;
  m->x = m->m_y / (2.0 * m->length);
  m->y = m->m_x / (2.0 * m->length);
  // Shifts the second moment to the centre. This relies on m_x and m_y still being doubled, so
  // they are halved only at the end.
  m->i_x = m->i_x / 3.0 - m->m_x * m->y + m->y * m->y * m->length;
  m->i_y = m->i_y / 3.0 - m->m_y * m->x + m->x * m->x * m->length;
  // Rounding can leave a tiny negative value for a flat outline, which the square root below could
  // not take.
  if (m->i_x < 0.0) m->i_x = 0.00001;
  if (m->i_y < 0.0) m->i_y = 0.00001;
  m->r_x = sqrt(m->i_x / m->length);
  m->r_y = sqrt(m->i_y / m->length);
  m->m_x /= 2.0;
  m->m_y /= 2.0;
}

// Baseline mode only shifts and divides, so y 64 becomes 0 and y 192 becomes 0.5. Otherwise the
// outline is centred and each axis is scaled on its own towards the target spread.
void NormalizeFeatureOutlines(const CLASSIFY_CONTEXT* context, LIST outlines, float* x_scale, float* y_scale) {
  if (context->outline_norm_mode == kBaselineNormMode) {
    for (LIST list = outlines; list; list = list->next) {
      FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(list->data);
      if (!outline) continue;
      LIST_CELL* cell = outline;
      do {
        FLOAT_OUTLINE_POINT* p = point_of(cell);
        p->x = p->x / 256.0f;
        p->y = (p->y - 64.0f) / 256.0f;
        cell = cell->next;
      } while (cell != outline);
    }
    *x_scale = *y_scale = 1.0f / 256.0f;
    return;
  }
  const CLASSIFY_SETTINGS* s = context->settings;
  OUTLINE_MOMENTS m;
  ComputeOutlineMoments(outlines, &m);
  float x_spread = static_cast<float>(m.r_y / 256.0);
  float y_spread = static_cast<float>(m.r_x / 256.0);
  // The lower limits keep a thin stroke, such as an upright bar with almost no x spread, from
  // being blown up to full width.
  if (x_spread < s->min_x_norm_spread) x_spread = s->min_x_norm_spread;
  if (y_spread < s->min_y_norm_spread) y_spread = s->min_y_norm_spread;
  // A wide, low outline has its x spread capped, which makes the scale larger than its true spread
  // would give, so it stays wider than the target.
  if (x_spread > s->x_norm_spread_cap && y_spread <= s->y_norm_spread_limit) x_spread = s->x_norm_spread_cap;
  // An outline of no length has no spread; it stays where it is.
  *x_scale = x_spread > 0.0f ? s->normalised_spread_target / 256.0f / x_spread : 1.0f;
  *y_scale = y_spread > 0.0f ? s->normalised_spread_target / 256.0f / y_spread : 1.0f;
  for (LIST list = outlines; list; list = list->next)
    ScaleOutlineAbout(static_cast<FLOAT_OUTLINE>(list->data), static_cast<float>(m.x), static_cast<float>(m.y),
                      *x_scale, *y_scale);
}

float DistanceBetween(const FLOAT_OUTLINE_POINT* a, const FLOAT_OUTLINE_POINT* b) {
  float dx = b->x - a->x, dy = b->y - a->y;
  return static_cast<float>(sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// Gives the angle from a to b in [0, full_turn). With full_turn 1, b straight below a gives -pi/2,
// which is moved up to 3pi/2 and returned as 0.75.
float NormalizedAngleFrom(const FLOAT_OUTLINE_POINT* a, const FLOAT_OUTLINE_POINT* b, float full_turn) {
  float angle = atan2f(b->y - a->y, b->x - a->x);
  if (angle < 0.0f) angle += 6.2831855f;
  float result = full_turn / 6.2831855f * angle;
  // A tiny negative angle can round up to a whole turn, which means the same as 0.
  if (result < 0.0f || result >= full_turn) result = 0.0f;
  return result;
}
