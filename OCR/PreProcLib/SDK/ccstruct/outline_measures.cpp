// Areas, perimeter, stroke width, turning, transitions, winding number and
// containment of chain-coded outlines.
#include <math.h>

#include "ccstruct/chain_outline.h"
#include "ccutil/error_code.h"

namespace {
template <typename COUNT, typename F>
void for_each_child(const CHAIN_OUTLINE_T<COUNT>& o, F f) {
  SLINK* first = o.children.first();
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) f(*static_cast<const CHAIN_OUTLINE_T<COUNT>*>(p));
}

// What a byte of four steps does to the area sum of a walk that enters it
// at height y: the sum grows by ys x y + sum, y by dy.
struct FOUR_STEPS {
  int8_t ys, sum, dy;
};
struct FOUR_STEP_TABLE {
  FOUR_STEPS of[256] = {};
  constexpr FOUR_STEP_TABLE() {
    for (int byte = 0; byte < 256; ++byte) {
      int ys = 0, sum = 0, dy = 0;
      for (int k = 0; k < 4; ++k) {
        switch ((byte >> (2 * k)) & 3) {
          case 0: ++ys; sum += dy; break;
          case 2: --ys; sum -= dy; break;
          case 1: --dy; break;
          default: ++dy; break;
        }
      }
      of[byte] = FOUR_STEPS{static_cast<int8_t>(ys), static_cast<int8_t>(sum), static_cast<int8_t>(dy)};
    }
  }
};
constexpr FOUR_STEP_TABLE kFourSteps;

// The move of a byte of four steps (codes 0 left, 1 down, 2 right, 3 up),
// and whether it moves each axis one way only.
struct FOUR_STEP_MOVES {
  int8_t dx[256] = {}, dy[256] = {};
  bool one_way[256] = {};
  constexpr FOUR_STEP_MOVES() {
    for (int byte = 0; byte < 256; ++byte) {
      bool seen[4] = {};
      for (int k = 0; k < 4; ++k) {
        const int code = (byte >> (2 * k)) & 3;
        seen[code] = true;
        dx[byte] = static_cast<int8_t>(dx[byte] + (code == 0 ? -1 : code == 2 ? 1 : 0));
        dy[byte] = static_cast<int8_t>(dy[byte] + (code == 1 ? -1 : code == 3 ? 1 : 0));
      }
      one_way[byte] = !(seen[0] && seen[2]) && !(seen[1] && seen[3]);
    }
  }
};
constexpr FOUR_STEP_MOVES kFourStepMoves;

// The turning of a byte of four steps entered after a step of code `prev`:
// the sum of the four direction differences and the last code, or bad
// where a step reverses the one before it.
struct FOUR_STEP_TURNS {
  int16_t sum[4][256] = {};
  bool bad[4][256] = {};
  constexpr FOUR_STEP_TURNS() {
    for (int prev = 0; prev < 4; ++prev)
      for (int byte = 0; byte < 256; ++byte) {
        int p = prev, s = 0;
        for (int k = 0; k < 4; ++k) {
          const int code = (byte >> (2 * k)) & 3, turn = (code - p) & 3;
          if (turn == 2) bad[prev][byte] = true;
          s += turn == 1 ? 32 : turn == 3 ? -32 : 0;
          p = code;
        }
        sum[prev][byte] = static_cast<int16_t>(s);
      }
  }
};
constexpr FOUR_STEP_TURNS kFourStepTurns;
}  // namespace

template <typename COUNT>
int32_t CHAIN_OUTLINE_T<COUNT>::outer_area() const {
  if (!steps || stepcount <= 0) {
    if (box.null_box()) return 0;
    return (box.right - box.left) * (box.top - box.bottom);
  }
  int32_t y = start.y, sum = 0;
  // Whole bytes through the table, the last few steps one by one.
  const COUNT whole = static_cast<COUNT>(stepcount & ~COUNT(3));
  for (COUNT b = 0; b < whole / 4; ++b) {
    const FOUR_STEPS& f = kFourSteps.of[steps[b]];
    sum += f.ys * y + f.sum;
    y += f.dy;
  }
  for (COUNT i = whole; i < stepcount; ++i) {
    switch (step_code(i)) {
      case 0: sum += y; break;
      case 2: sum -= y; break;
      case 1: --y; break;
      default: ++y; break;
    }
  }
  return sum;
}

template <typename COUNT>
int32_t CHAIN_OUTLINE_T<COUNT>::area() const {
  int32_t sum = steps && stepcount > 0 ? outer_area() : 0;
  for_each_child(*this, [&](const CHAIN_OUTLINE_T& c) { sum += c.area(); });
  return sum;
}

template <typename COUNT>
int32_t CHAIN_OUTLINE_T<COUNT>::perimeter() const {
  int32_t total = stepcount;
  for_each_child(*this, [&](const CHAIN_OUTLINE_T& c) { total += c.stepcount; });
  return total;
}

template <typename COUNT>
float CHAIN_OUTLINE_T<COUNT>::stroke_width() const {
  float p = static_cast<float>(perimeter());
  int32_t g = -1;
  if (steps && stepcount >= 2) {
    g = 0;
    for (COUNT i = 1; i < stepcount; ++i)
      if (step_code(i) != step_code(static_cast<COUNT>(i - 1))) ++g;
    g = (g - 4) / 3;
  }
  float a = static_cast<float>(area());
  float s = sqrtf(a);
  float m = p - 4 * s;
  float k = static_cast<float>(g) > m ? truncf(m) : static_cast<float>(g);
  float h = (p - k) * 0.5f;
  float d = h * h - 4 * a;
  float r = d < 0 ? h : h - sqrtf(d);
  return r * 0.5f + 0.5f;
}

template <typename COUNT>
int32_t CHAIN_OUTLINE_T<COUNT>::turn_direction() const {
  if (!steps || stepcount <= 0) return 128;
  int p = 32 * step_code(static_cast<COUNT>(stepcount - 1));
  int32_t count = 0;
  // Whole bytes through the table; a byte with a reversal, and the last
  // few steps, one by one (so that the check sees each bad step).
  const COUNT whole = static_cast<COUNT>(stepcount & ~COUNT(3));
  COUNT i = 0;
  for (; i < whole; i = static_cast<COUNT>(i + 4)) {
    const uint8_t byte = steps[i >> 2];
    const int prev = p / 32;
    if (kFourStepTurns.bad[prev][byte]) break;
    count += kFourStepTurns.sum[prev][byte];
    p = 32 * (byte >> 6);
  }
  for (; i < stepcount; ++i) {
    int dir = 32 * step_code(i);
    int dirdiff = normalised_dir_diff(dir, p);
    ENGINE_CHECK(dirdiff == 0 || dirdiff == 32 || dirdiff == -32);
    count += dirdiff;
    p = dir;
  }
  ENGINE_CHECK(count == 128 || count == -128);
  return count;
}

namespace {
struct AXIS {
  bool rising = true, falling = true;
  int32_t max, min, first_extreme;
  bool first_was_rise = false;
  explicit AXIS(int32_t v) : max(v), min(v), first_extreme(v) {}
  // One rise, or several in a row, ending at v: min stays, so only the
  // first crossing of min + t turns the axis.
  void rise_to(int32_t v, int32_t t, int32_t* count) {
    if (falling && v - min > t) {
      if (rising) {
        first_extreme = min;
        first_was_rise = true;
      }
      ++*count;
      rising = true;
      falling = false;
      max = v;
    } else if (rising && v > max) {
      max = v;
    }
  }
  // One fall, or several in a row, ending at v.
  void fall_to(int32_t v, int32_t t, int32_t* count) {
    if (rising && max - v > t) {
      if (falling) {
        first_extreme = max;
        first_was_rise = false;
      }
      ++*count;
      falling = true;
      rising = false;
      min = v;
    } else if (falling && v < min) {
      min = v;
    }
  }
  void wrap(int32_t t, int32_t* count) const {
    if (rising && first_was_rise)
      *count += max - first_extreme > t ? 1 : -1;
    else if (falling && !first_was_rise)
      *count += first_extreme - min > t ? 1 : -1;
  }
};
}  // namespace

namespace {
// One step of a transition count.
inline void transition_step(int code, AXIS* ax, AXIS* ay, int32_t* x, int32_t* y, int32_t t, int32_t* count) {
  switch (code) {
    case 2: ax->rise_to(++*x, t, count); break;
    case 0: ax->fall_to(--*x, t, count); break;
    case 3: ay->rise_to(++*y, t, count); break;
    default: ay->fall_to(--*y, t, count); break;
  }
}
}  // namespace

template <typename COUNT>
int32_t CHAIN_OUTLINE_T<COUNT>::count_transitions(int32_t t) const {
  if (!steps || stepcount <= 0) return t < 0 ? 2 : -2;
  AXIS ax(start.x), ay(start.y);
  int32_t x = start.x, y = start.y, count = 0;
  // The two axes count apart, so a byte of four steps that moves each axis
  // one way only is a run on each: one update per axis, not per step.
  const COUNT whole = static_cast<COUNT>(stepcount & ~COUNT(3));
  for (COUNT b = 0; b < whole / 4; ++b) {
    const uint8_t byte = steps[b];
    if (!kFourStepMoves.one_way[byte]) {
      for (int k = 0; k < 4; ++k) transition_step((byte >> (2 * k)) & 3, &ax, &ay, &x, &y, t, &count);
      continue;
    }
    const int dx = kFourStepMoves.dx[byte], dy = kFourStepMoves.dy[byte];
    if (dx > 0) ax.rise_to(x += dx, t, &count);
    if (dx < 0) ax.fall_to(x += dx, t, &count);
    if (dy > 0) ay.rise_to(y += dy, t, &count);
    if (dy < 0) ay.fall_to(y += dy, t, &count);
  }
  for (COUNT i = whole; i < stepcount; ++i) transition_step(step_code(i), &ax, &ay, &x, &y, t, &count);
  ax.wrap(t, &count);
  ay.wrap(t, &count);
  return count;
}

template <typename COUNT>
int32_t CHAIN_OUTLINE_T<COUNT>::count_transitions_stepwise(int32_t t) const {
  if (!steps || stepcount <= 0) return t < 0 ? 2 : -2;
  AXIS ax(start.x), ay(start.y);
  int32_t x = start.x, y = start.y, count = 0;
  for (COUNT i = 0; i < stepcount; ++i) transition_step(step_code(i), &ax, &ay, &x, &y, t, &count);
  ax.wrap(t, &count);
  ay.wrap(t, &count);
  return count;
}

template <typename COUNT>
int16_t CHAIN_OUTLINE_T<COUNT>::winding_number(ICOORD point) const {
  if (!steps || stepcount <= 0) return 0;
  int32_t ddx = start.x - point.x, ddy = start.y - point.y, sum = 0;
  // Only a vertical step entered at ddy 0 or 1 meets the point's row; a
  // byte entered more than four rows above or three below has none.
  const COUNT whole = static_cast<COUNT>(stepcount & ~COUNT(3));
  for (COUNT i = 0; i < stepcount; ++i) {
    if ((i & 3) == 0) {
      // Byte after byte while far from the point's row.
      while (i < whole && (ddy > 4 || ddy < -3)) {
        const uint8_t byte = steps[i >> 2];
        ddx += kFourStepMoves.dx[byte];
        ddy += kFourStepMoves.dy[byte];
        i = static_cast<COUNT>(i + 4);
      }
      if (i >= stepcount) break;
    }
    ICOORD s = kChainSteps[step_code(i)];
    int32_t cross = s.y * ddx - ddy * s.x;
    if (ddy > 0 && ddy + s.y <= 0) {
      if (cross == 0) return 32767;
      if (cross < 0) --sum;
    } else if (ddy <= 0 && ddy + s.y > 0) {
      if (cross == 0) return 32767;
      if (cross > 0) ++sum;
    }
    ddx += s.x;
    ddy += s.y;
  }
  return static_cast<int16_t>(sum);
}

template <typename COUNT>
bool CHAIN_OUTLINE_T<COUNT>::operator<(const CHAIN_OUTLINE_T& b) const {
  const CHAIN_OUTLINE_T& a = *this;
  if (!(b.box.left <= a.box.right && a.box.left <= b.box.right && b.box.bottom <= a.box.top &&
        a.box.bottom <= b.box.top))
    return false;
  if (a.stepcount < 0) return false;
  if (!a.steps || a.stepcount == 0) {
    return b.box.left <= a.box.left && a.box.left <= b.box.right && b.box.bottom <= a.box.bottom &&
           a.box.bottom <= b.box.top && b.box.left <= a.box.right && a.box.right <= b.box.right &&
           b.box.bottom <= a.box.top && a.box.top <= b.box.top;
  }
  ICOORD pos = a.start;
  for (COUNT i = 0; i < a.stepcount; ++i) {
    int16_t w = b.winding_number(pos);
    if (w != 32767) return w != 0;
    ICOORD s = kChainSteps[a.step_code(i)];
    pos = ICOORD(static_cast<int16_t>(pos.x + s.x), static_cast<int16_t>(pos.y + s.y));
  }
  if (b.steps && b.stepcount > 0) {
    pos = b.start;
    for (COUNT i = 0; i < b.stepcount; ++i) {
      int16_t w = a.winding_number(pos);
      if (w != 32767) return w == 0;
      ICOORD s = kChainSteps[b.step_code(i)];
      pos = ICOORD(static_cast<int16_t>(pos.x + s.x), static_cast<int16_t>(pos.y + s.y));
    }
  }
  return true;
}

#define INSTANTIATE_MEASURES(C)                                   \
  template int32_t CHAIN_OUTLINE_T<C>::outer_area() const;        \
  template int32_t CHAIN_OUTLINE_T<C>::area() const;              \
  template int32_t CHAIN_OUTLINE_T<C>::perimeter() const;         \
  template int32_t CHAIN_OUTLINE_T<C>::turn_direction() const;    \
  template int32_t CHAIN_OUTLINE_T<C>::count_transitions(int32_t) const; \
  template int32_t CHAIN_OUTLINE_T<C>::count_transitions_stepwise(int32_t) const; \
  template int16_t CHAIN_OUTLINE_T<C>::winding_number(ICOORD) const; \
  template bool CHAIN_OUTLINE_T<C>::operator<(const CHAIN_OUTLINE_T<C>&) const;
INSTANTIATE_MEASURES(int16_t)
INSTANTIATE_MEASURES(int32_t)
// The wide outline has no stroke width.
template float CHAIN_OUTLINE_T<int16_t>::stroke_width() const;
