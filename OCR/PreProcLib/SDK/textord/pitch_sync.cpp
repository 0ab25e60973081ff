#include "textord/pitch_sync.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "ccstruct/statistics.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

constexpr double kUnreachedCost = 3.4028234663852886e38;

int16_t to_int16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// An ink scale of 0 (a row without x-height) would divide by zero.
float usable_scale(float ink_scale) { return ink_scale > 0 ? ink_scale : 1.0f; }

void trim_blank_ends(const HISTOGRAM* projection, int32_t blank_level, int32_t* left, int32_t* right) {
  while (*left < *right && projection->pile_count(*left) <= blank_level) ++*left;
  while (*right > *left && projection->pile_count(*right) <= blank_level) --*right;
}

}  // namespace

void CUT_CANDIDATE::init_start(int32_t position, int16_t offset) {
  faked = 0;
  terminal = 0;
  fake_count = 0;
  cut_count = 0;
  mid_cuts = 0;
  x = position;
  pred = nullptr;
  pitch_sum = 0;
  sq_sum = static_cast<double>(offset) * offset;
  cost = sq_sum;
}

void CUT_CANDIDATE::assign(const sdk_instance* instance, CUT_CANDIDATE* candidates, int32_t origin, int32_t position,
                           bool is_faked, bool mid_cut, int16_t offset, const HISTOGRAM* projection,
                           int32_t blank_level, int32_t pitch, int32_t pitch_error, float ink_scale,
                           const uint8_t* blank_flags) {
  faked = is_faked;
  terminal = 0;
  fake_count = 32767;
  cut_count = 0;
  mid_cuts = 0;
  x = position;
  pred = nullptr;
  pitch_sum = 0;
  sq_sum = 0;
  cost = kUnreachedCost;
  const double weight = instance->engine->sync_symmetry_weight;
  const float scale = usable_scale(ink_scale);
  for (int32_t q = position - pitch - pitch_error; q <= position - pitch + pitch_error; ++q) {
    if (q < origin) continue;
    CUT_CANDIDATE& before = candidates[q - origin];
    if (before.terminal || before.fake_count == 32767) continue;
    int32_t o = offset;
    if (weight > 0 && q < position) {
      // Ink that is not mirrored about the cell's middle.
      int32_t s = 0;
      if (blank_flags) {
        // The same count over the search's blank flags (indexed from origin).
        const uint8_t* lo = blank_flags + (q - origin);
        const uint8_t* hi = blank_flags + (position - origin);
        for (int32_t k = 0; q + k < position - k; ++k) s += lo[k] != hi[-k];
      } else {
        for (int32_t k = 0; q + k < position - k; ++k) {
          bool a = projection->pile_count(q + k) <= blank_level;
          bool b = projection->pile_count(position - k) <= blank_level;
          if (a != b) ++s;
        }
      }
      o = to_int16(static_cast<int32_t>(weight * s / scale) + offset);
    }
    const int32_t d = position - q;
    const int32_t n = before.cut_count + 1;
    const double ps = before.pitch_sum + d;
    const double ss = before.sq_sum + static_cast<double>(d) * d + static_cast<double>(o) * o;
    const double mean = ps / n;
    const double c = (mean - pitch) * (mean - pitch) + (ss / n - mean * mean);
    if (c < cost && before.fake_count + (is_faked ? 1 : 0) <= fake_count) {
      cost = c;
      pred = &before;
      pitch_sum = ps;
      sq_sum = ss;
      fake_count = to_int16(before.fake_count + (is_faked ? 1 : 0));
      cut_count = to_int16(n);
      mid_cuts = to_int16(before.mid_cuts + (mid_cut ? 1 : 0));
    }
  }
}

void FPSEGPT::from_candidate(const CUT_CANDIDATE& c) {
  next = nullptr;
  x = c.x;
  faked = c.faked;
  terminal = c.terminal;
  fake_count = c.fake_count;
  mid_cuts = c.mid_cuts;
  pitch_sum = c.pitch_sum;
  sq_sum = c.sq_sum;
  cost = c.cost;
}

void FPSEGPT::destroyer(SLINK* segment) { delete static_cast<FPSEGPT*>(segment); }

int pitch_sync_search(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
                      int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                      FPSEGPT_LIST* segments, double* deviation) {
  if (!instance || !instance->engine || !projection || !occupied || !segments || !deviation || pitch < 1 ||
      pitch_error < 0)
    return VK_ERR_INVALID_PARAMETER;
  *occupied = 0;
  *deviation = 0;
  int32_t L = left, R = right;
  trim_blank_ends(projection, blank_level, &L, &R);
  if (R < L) return 1;
  const int32_t P = pitch, e = pitch_error;
  const int32_t origin = L - P;
  const int64_t count = static_cast<int64_t>(R) - L + 1 + 2 * P;
  CUT_CANDIDATE* cand = new (std::nothrow) CUT_CANDIDATE[static_cast<size_t>(count)];
  if (!cand) return 2;
  auto at = [&](int32_t x) -> CUT_CANDIDATE& { return cand[x - origin]; };
  // Blank columns from origin on, read by every candidate's symmetry count.
  uint8_t* flags = static_cast<uint8_t*>(malloc(static_cast<size_t>(count)));
  if (!flags) {
    delete[] cand;
    return 2;
  }
  for (int64_t i = 0; i < count; ++i)
    flags[i] = projection->pile_count(static_cast<int32_t>(origin + i)) <= blank_level ? 1 : 0;
  auto blank = [&](int32_t x) { return projection->pile_count(x) <= blank_level; };
  for (int32_t x = L - P; x < L; ++x) at(x).init_start(x, 0);
  for (int32_t j = 0; j <= e && L + j <= R + P - 1; ++j) at(L + j).init_start(L + j, static_cast<int16_t>(j));

  const float scale = usable_scale(ink_scale);
  const int32_t t = static_cast<int32_t>(P * instance->engine->sync_blank_reach);
  int32_t last_blank = L - 1;
  int32_t x = L + e + 1;
  for (; x < R - e; ++x) {
    const int32_t v = projection->pile_count(x);
    int32_t u = x + t + 1;
    for (int32_t y = x + t; y >= x; --y)
      if (blank(y)) {
        u = y;
        break;
      }
    bool faked = false, mid = false;
    int32_t offset = 0;
    if (v <= blank_level) {
      last_blank = x;
    } else {
      int32_t k = 1;
      for (; k <= e; ++k)
        if (blank(x + k) || blank(x - k)) break;
      if (k <= e) {
        offset = k;
      } else if (x - last_blank > t && u - x > t) {
        int32_t m = 0;
        for (; m <= e; ++m)
          if (projection->local_min(x + m) || projection->local_min(x - m)) break;
        if (m <= e) {
          mid = true;
          int32_t ink = static_cast<int16_t>(static_cast<int32_t>(v / scale));
          offset = m > ink ? m : ink;
        } else {
          faked = true;
          offset = v;
        }
      } else {
        faked = true;
        offset = v;
      }
    }
    at(x).assign(instance, cand, origin, x, faked, mid, to_int16(offset), projection, blank_level, P, e, ink_scale,
                 flags);
  }

  CUT_CANDIDATE* best = nullptr;
  int32_t run_first = 0, run_last = 0;
  int32_t best_sum = 32767 + 32767;
  for (x = x > L + e + 1 ? x : L + e + 1; x < R + P; ++x) {
    CUT_CANDIDATE& c = at(x);
    c.assign(instance, cand, origin, x, false, false, to_int16(x < R ? R - x : 0), projection, blank_level, P, e,
             ink_scale, flags);
    c.terminal = 1;
    if (c.fake_count == 32767) continue;
    const int32_t sum = c.cut_count + c.fake_count;
    if (sum > best_sum) continue;
    if (!best || c.fake_count < best->fake_count || (c.fake_count == best->fake_count && c.cost < best->cost)) {
      best = &c;
      best_sum = sum;
      run_first = run_last = x;
    } else if (c.fake_count == best->fake_count && c.cost == best->cost && x == run_last + 1) {
      run_last = x;
    }
  }
  free(flags);
  if (!best) {
    ASSERT_FAILED.error("pitch_sync_search", ERR_CONTINUE, "best_fake < MAX_INT16");
    delete[] cand;
    return 1;
  }
  const CUT_CANDIDATE& chosen = at((run_first + run_last) / 2);
  int32_t cells = -1;
  for (const CUT_CANDIDATE* c = &chosen; c; c = c->pred) {
    for (int32_t col = c->x + e - P; col < c->x - e; ++col)
      if (projection->pile_count(col) != 0) {
        ++cells;
        break;
      }
    FPSEGPT* segment = new (std::nothrow) FPSEGPT;
    if (!segment) {
      delete[] cand;
      return 2;
    }
    segment->from_candidate(*c);
    if (segments->is_empty()) {
      segments->append_element(segment);
    } else {
      segment->next = segments->last->next;
      segments->last->next = segment;
    }
  }
  *occupied = to_int16(cells);
  *deviation = best->cut_count > 0 ? chosen.sq_sum - chosen.pitch_sum * chosen.pitch_sum / best->cut_count : 0.0;
  delete[] cand;
  return 1;
}

int pitch_sync_row(const sdk_instance* instance, int32_t pitch, int32_t pitch_error, const HISTOGRAM* projection,
                   float ink_scale, int32_t left, int32_t right, int16_t* occupied, FPSEGPT_LIST* segments,
                   double* deviation) {
  if (!instance || !projection || !occupied || !segments || !deviation) return VK_ERR_INVALID_PARAMETER;
  const int32_t P = pitch > 3 ? pitch : 3;
  int32_t e = (P - 3) / 2;
  if (pitch_error < e) e = pitch_error;
  if (e < 0) e = 0;
  int32_t L = left, R = right;
  trim_blank_ends(projection, 0, &L, &R);
  if (R < L) {
    ASSERT_FAILED.error("pitch_sync_row", ERR_CONTINUE, "right_edge >= left_edge");
    *occupied = 0;
    *deviation = 0;
    return 1;
  }
  return pitch_sync_search(instance, L, R, 0, P, e, ink_scale, projection, occupied, segments, deviation);
}
