/*
 * Turns the edge loops of a blob into integer features, each a position and a direction in one
 * byte apiece, in a baseline and a normalised frame. ExtractIntFeat first walks the loops for the
 * centre, replays the steps it kept to make the baseline features and their square sums, turns
 * those sums into x and y scales, and walks the loops again with scaled points. The atan table has
 * to be filled before any direction is computed, and the length mask and moment limits are also
 * read from the state. Kept steps live in one array per thread, overwritten by each call.
 */
#include "classify/intfx.h"

#include <math.h>
#include <string.h>

#include "ccstruct/seg_records.h"

// Entry k is the angle of slope k / 64, in units of which 128 make a half turn: entry 32 is 19,
// about 26.6 degrees.
void init_atan_table(INTFX_STATE* state) {
  for (int k = 0; k < 64; ++k)
    state->atan_table[k] = static_cast<uint8_t>(static_cast<double>(atanf(k / 64.0f)) * 128.0 / 3.14159265359 + 0.5);
}

// Looks up the angle within one eighth of a turn from the smaller side over the larger, then
// mirrors it into the right octant. A full turn is 256 and the result is offset by half a turn:
// (10, 0) gives 128, (0, 10) gives 192, (-10, 0) gives 0 and (10, 5) gives 19 + 128 = 147. A step
// of (0, 0) would divide by zero; walk_loop passes on only steps long enough for a feature.
uint8_t direction_of_step(const INTFX_STATE* state, int32_t dx, int32_t dy) {
  uint32_t ax = static_cast<uint32_t>(dx < 0 ? -dx : dx);
  uint32_t ay = static_cast<uint32_t>(dy < 0 ? -dy : dy);
  uint32_t r = ax > ay ? ay * 64 / ax : ax * 64 / ay;
  // Equal sides give 64, one past the table; the last entry already rounds to 32, the exact value
  // for 45 degrees.
  if (r > 63) r = 63;
  int t = state->atan_table[r];
  int base;
  if (dx >= 0)
    base = dy >= 0 ? (ax > ay ? t : 64 - t) : (ax > ay ? 256 - t : 192 + t);
  else
    base = dy >= 0 ? (ax > ay ? 128 - t : 64 + t) : (ax > ay ? 128 + t : 192 - t);
  return static_cast<uint8_t>((base + 128) & 255);
}

// Rounds the length down: (3, 4) gives 5 and (10, 10) gives 14. The sides are widened to 64 bits
// before they are negated and squared, so neither can overflow.
int32_t int_step_length(const INTFX_STATE* state, int32_t dx, int32_t dy) {
  int64_t a = dx < 0 ? -static_cast<int64_t>(dx) : dx;
  int64_t b = dy < 0 ? -static_cast<int64_t>(dy) : dy;
  if (a > state->multiplier_mask) a = state->multiplier_mask;
  if (b > state->multiplier_mask) b = state->multiplier_mask;
  if (a == 0) return static_cast<int32_t>(b);
  if (b == 0) return static_cast<int32_t>(a);
  // The root is built from 11 bits: anything from 2047 up reads as 2047.
  constexpr int64_t kLongest = 2047;
  if (a > kLongest || b > kLongest) return static_cast<int32_t>(kLongest);
  const int64_t square = a * a + b * b;
  if (square >= (kLongest + 1) * (kLongest + 1)) return static_cast<int32_t>(kLongest);
  // Below 2^23 the rounded root is within one of the floor; the checks make
  // it exact.
  int64_t root = static_cast<int64_t>(sqrt(static_cast<double>(square)));
  while (root * root > square) --root;
  while ((root + 1) * (root + 1) <= square) ++root;
  return static_cast<int32_t>(root);
}

// About one feature per 12.8 units of length, rounded: 6 gives 0, 7 gives 1 and 20 gives 2.
static int32_t features_on_step(int32_t length) { return (length * 5 + 32) >> 6; }

// m1 / 2^e1 compared with m2 / 2^e2: -1, 0 or 1.
static int compare_pairs(MOMENT_PAIR a, MOMENT_PAIR b) {
  if (a.mantissa == 0 && b.mantissa == 0) return 0;
  // Multiplies both sides out instead of dividing: 128 / 2^9 against 128 / 2^8 becomes 128 against
  // 256. The shift is bounded so that the 128-bit values keep all their bits.
  int shift = a.exponent - b.exponent;
  unsigned __int128 left = a.mantissa, right = b.mantissa;
  if (shift > 0) {
    if (shift > 80) return right == 0 ? 0 : -1;
    right <<= shift;
  } else if (shift < 0) {
    if (-shift > 80) return left == 0 ? 0 : 1;
    left <<= -shift;
  }
  return left > right ? 1 : (left < right ? -1 : 0);
}

// Caps both scales, then keeps them from drifting too far apart. This works one way only: a large
// first raises a small second, never the reverse.
void clip_moments(const INTFX_STATE* state, MOMENT_PAIR* first, MOMENT_PAIR* second) {
  if (compare_pairs(*first, state->clip_limit) > 0) *first = state->clip_limit;
  if (compare_pairs(*second, state->clip_limit) > 0) *second = state->clip_limit;
  if (compare_pairs(*first, state->balance_limit) > 0 && compare_pairs(*second, state->balance_limit) < 0)
    *second = state->balance_limit;
}

// Inverse spread of `count` features with square sum `square_sum`.
static MOMENT_PAIR inverse_spread(int32_t count, uint64_t square_sum) {
  // The result, mantissa / 2^exponent, is close to 51.2 divided by the root mean square distance.
  // Ten features with square sum 16000 have a spread of 40 and want 1.28; the code arrives at 81 /
  // 2^6, about 1.27.
  uint64_t num = static_cast<uint64_t>(count) * 41943u;
  uint64_t den = square_sum == 0 ? 1 : square_sum;
  int e = 9;
  // Sums of very large blobs pass 32 bits; quartering keeps the ratio's root
  // exact in the exponent.
  while (den > 0xFFFFFFFFull) {
    den >>= 2;
    e += 1;
  }
  if (num == 0) return MOMENT_PAIR{255, 0};
  // Shifting by two bits changes the root by a factor of two, which one step of the exponent makes
  // up for. Both numbers end up with one of their top two bits set, for the most precise quotient.
  while ((num & 0xC0000000u) == 0) {
    num <<= 2;
    e += 1;
  }
  while ((den & 0xC0000000u) == 0) {
    den <<= 2;
    e -= 1;
  }
  MOMENT_PAIR pair;
  if (e < 0) return MOMENT_PAIR{255, 0};
  if (num < 0x80000000u && den < 0x80000000u) {
    num <<= 1;
    den <<= 1;
  }
  uint32_t limit = static_cast<uint32_t>(((num & 0xFFFF0000u) / (den >> 14)) & 0xFFFF);
  uint32_t m = 0;
  // Builds the largest 8-bit root whose square does not exceed limit, from the top bit down.
  for (uint32_t bit = 128; bit > 0; bit >>= 1)
    if ((((m | bit) * (m | bit)) & 0xFFFF) <= limit) m |= bit;
  pair.mantissa = m;
  pair.exponent = e;
  return pair;
}

// Turns a scale back into a spread: 81 / 2^6 gives 64 * 51.2 / 81, cut to 40. A zero mantissa or a
// spread too large for 16 bits reads as INT16_MAX.
static int16_t moment_of(MOMENT_PAIR pair) {
  if (pair.mantissa == 0) return INT16_MAX;
  double value = ldexp(1.0, pair.exponent) * 51.2 / pair.mantissa;
  return value > INT16_MAX ? INT16_MAX : static_cast<int16_t>(value);
}

namespace {

struct POINT32 {
  int32_t x, y;
};

// Visits an outline before its children, and those before its next sibling. A false from the
// visitor ends the whole traversal; children below 64 levels are passed over.
template <typename VISIT>
bool visit_outlines(const CHOP_OUTLINE* outline, int depth, VISIT& visit) {
  for (; outline; outline = outline->next_outline) {
    if (!visit(outline)) return false;
    if (outline->child_outlines && depth < 64 && !visit_outlines(outline->child_outlines, depth + 1, visit))
      return false;
  }
  return true;
}

// Walks one loop: calls step(last, dx, dy, n, length) for every used step.
// Short steps accumulate into the next one; hidden edges are passed over.
template <typename MAP, typename STEP>
bool walk_loop(const INTFX_STATE* state, const EDGE_POINT* first, MAP& map, STEP& step) {
  // A loop of one point or with a broken link is refused, and that makes ExtractIntFeat give up
  // the whole blob.
  if (!first->next_point || first->next_point == first) return false;
  POINT32 last = map(first, true);
  const EDGE_POINT* before = first;
  const EDGE_POINT* point = first;
  int guard = 0;
  do {
    point = point->next_point;
    if (!point || ++guard > 1000000) return false;
    POINT32 here = map(point, false);
    // The hidden flag belongs to the edge that leaves a point. Moving last across it also drops
    // any short steps gathered before it.
    if (before->hidden) {
      last = here;
    } else {
      int32_t dx = here.x - last.x, dy = here.y - last.y;
      int32_t length = int_step_length(state, dx, dy);
      int32_t n = features_on_step(length);
      // When the step is too short, last stays put and the next point is measured from there:
      // three steps of (3, 0) yield nothing at 3 and 6, then one feature at 9. A short remainder
      // at the end of the loop is dropped.
      if (n > 0) {
        if (!step(last, dx, dy, n, length)) return false;
        last = here;
      }
    }
    before = point;
  } while (point != first);
  return true;
}

// The first walk's used steps, which the second walk repeats shifted by the
// centre. Each used step makes at least one feature, so no more than one
// past the feature limit can be reached before that walk stops.
struct INTFX_USED_STEP {
  POINT32 last;
  int32_t dx, dy, n, length;
};
constexpr int kIntfxKeptSteps = kMaxIntFeatures + 1;
thread_local INTFX_USED_STEP t_intfx_steps[kIntfxKeptSteps];

}  // namespace

// Returns 1 only if both walks finish within the limits. On 0 the summary and arrays may be partly
// filled. Both arrays need room for kMaxIntFeatures entries.
int ExtractIntFeat(const INTFX_STATE* state, const CHOP_BLOB* blob, INTEGER_FEATURE* baseline_features,
                   INTEGER_FEATURE* normalised_features, FEATURE_SUMMARY* summary) {
  memset(summary, 0, sizeof(*summary));
  if (!blob || !blob->first_outline) return 0;

  // Pass 1: the length-weighted centre. Sums in 64 bits: a large blob's
  // products pass 32.
  int64_t length_sum = 0, x_sum = 0, y_sum = 0;
  INTFX_USED_STEP* const used = t_intfx_steps;
  int used_count = 0;
  auto plain = [](const EDGE_POINT* p, bool) { return POINT32{p->x, p->y}; };
  auto centre_step = [&](POINT32 last, int32_t dx, int32_t dy, int32_t n, int32_t length) {
    if (used_count < kIntfxKeptSteps) used[used_count++] = INTFX_USED_STEP{last, dx, dy, n, length};
    length_sum += length;
    // This is twice the midpoint of the step, halved again when the mean is taken: from x 10 to 30
    // with length 20 the sum is 800, then 800 / 20 >> 1 = 20.
    x_sum += static_cast<int64_t>(2 * last.x + dx) * length;
    y_sum += static_cast<int64_t>(2 * last.y + dy) * length;
    return true;
  };
  auto pass1 = [&](const CHOP_OUTLINE* outline) {
    return outline->first_point && walk_loop(state, outline->first_point, plain, centre_step);
  };
  if (!visit_outlines(blob->first_outline, 0, pass1) || length_sum == 0) return 0;
  int16_t mean_x = static_cast<int16_t>((x_sum / length_sum) >> 1);
  int16_t mean_y = static_cast<int16_t>((y_sum / length_sum) >> 1);
  summary->mean_x = mean_x;
  summary->mean_y = mean_y;
  summary->length = static_cast<int32_t>(length_sum > INT32_MAX ? INT32_MAX : length_sum);

  // Pass 2: baseline features, x about the centre.
  int count = 0;
  uint64_t x_squares = 0, y_squares = 0;
  auto baseline_step = [&](POINT32 last, int32_t dx, int32_t dy, int32_t n, int32_t) {
    uint8_t direction = direction_of_step(state, dx, dy);
    // Positions carry 8 fraction bits and start half a part in, so features sit at the middle of
    // equal parts. A step of (20, 0) from x 0 makes two, at 5 and 15.
    int32_t sx = dx * 256 / n, sy = dy * 256 / n;
    int32_t X = last.x * 256 + (sx >> 1), Y = last.y * 256 + (sy >> 1);
    for (int32_t i = 0; i < n; ++i) {
      if (count >= kMaxIntFeatures) return false;
      int64_t fx = X >> 8, fy = Y >> 8;
      // The squares use the positions before they are clamped to a byte, so parts outside the
      // range still count towards the spread. Here x is already centred, while y is centred only
      // for its square.
      x_squares += static_cast<uint64_t>(fx * fx);
      y_squares += static_cast<uint64_t>((fy - mean_y) * (fy - mean_y));
      INTEGER_FEATURE& f = baseline_features[count++];
      f.x = static_cast<uint8_t>(fx + 128 < 0 ? 0 : (fx + 128 > 255 ? 255 : fx + 128));
      f.y = static_cast<uint8_t>(fy < 0 ? 0 : (fy > 255 ? 255 : fy));
      f.direction = direction;
      X += sx;
      Y += sy;
    }
    return true;
  };
  // The first walk's steps again, x about the centre.
  bool ok = true;
  for (int i = 0; ok && i < used_count; ++i) {
    const INTFX_USED_STEP& u = used[i];
    ok = baseline_step(POINT32{u.last.x - mean_x, u.last.y}, u.dx, u.dy, u.n, u.length);
  }
  summary->baseline_count = static_cast<int16_t>(count);
  if (!ok) return 0;

  // The first pair comes from the y distances and scales y; the second comes from the x distances
  // and scales x.
  MOMENT_PAIR first = inverse_spread(count, y_squares);
  MOMENT_PAIR second = inverse_spread(count, x_squares);
  clip_moments(state, &first, &second);
  summary->first_moment = moment_of(first);
  summary->second_moment = moment_of(second);

  // Pass 3: character-normalised features. Each point is scaled in 32 bits
  // and shifted before it is cut to 16, the first point of a loop included.
  auto scaled = [&](const EDGE_POINT* p, bool) {
    // With 81 / 2^6 an offset of 40 becomes 3240 >> 6 = 50.
    int32_t x = static_cast<int32_t>((static_cast<int64_t>(second.mantissa) * (p->x - mean_x)) >> second.exponent);
    int32_t y = static_cast<int32_t>((static_cast<int64_t>(first.mantissa) * (p->y - mean_y)) >> first.exponent);
    return POINT32{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  };
  count = 0;
  auto normalised_step = [&](POINT32 last, int32_t dx, int32_t dy, int32_t n, int32_t) {
    uint8_t direction = direction_of_step(state, dx, dy);
    int32_t sx = dx * 256 / n, sy = dy * 256 / n;
    int32_t X = last.x * 256 + (sx >> 1), Y = last.y * 256 + (sy >> 1);
    for (int32_t i = 0; i < n; ++i) {
      if (count >= kMaxIntFeatures) return false;
      int32_t fx = (X >> 8) + 128, fy = (Y >> 8) + 128;
      INTEGER_FEATURE& f = normalised_features[count++];
      f.x = static_cast<uint8_t>(fx < 0 ? 0 : (fx > 255 ? 255 : fx));
      f.y = static_cast<uint8_t>(fy < 0 ? 0 : (fy > 255 ? 255 : fy));
      f.direction = direction;
      X += sx;
      Y += sy;
    }
    return true;
  };
  // The kept steps cannot be reused here, because scaling changes each length and so which steps
  // merge and how many features they make. No test for a missing first point is needed, as the
  // first walk already refused such a blob.
  auto pass3 = [&](const CHOP_OUTLINE* outline) { return walk_loop(state, outline->first_point, scaled, normalised_step); };
  ok = visit_outlines(blob->first_outline, 0, pass3);
  summary->normalised_count = static_cast<int16_t>(count);
  return ok ? 1 : 0;
}
