#include "layout/multi_line.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "ccstruct/blob_box.h"

namespace {

constexpr int32_t kMaxPeaks = 4;  // a fourth peak already rules a line out

int32_t node_height(const LAYOUT_NODE* n) { return n->own_box.top - n->own_box.bottom; }
int32_t node_width(const LAYOUT_NODE* n) { return n->own_box.right - n->own_box.left; }
BOX16 node_box16(const LAYOUT_NODE* n) {
  return BOX16(n->own_box.left, n->own_box.bottom, n->own_box.right, n->own_box.top);
}
BOX16 blob_box(const LAYOUT_NODE* n) { return n->blob ? n->blob->box : BOX16(); }
int32_t vertical_overlap(const LAYOUT_NODE* a, const LAYOUT_NODE* b) {
  return std::min(a->own_box.top, b->own_box.top) - std::max(a->own_box.bottom, b->own_box.bottom);
}

bool degenerate(const BOX16& b) { return b.right < b.left || b.top <= b.bottom || b.right == b.left; }

int32_t window_sum(const int32_t* h, int32_t from, int32_t to_excl) {
  int32_t s = 0;
  for (int32_t i = std::max(0, from); i < to_excl; ++i) s += h[i];
  return s;
}

// Moves v to the fullest bin of the window around it; the window follows v.
int32_t climb(const int32_t* hist, int32_t v, int32_t u, int32_t h1) {
  for (int32_t a = std::max(0, v - u); a < std::min(v + u, h1); ++a)
    if (hist[a] > hist[v]) v = a;
  return v;
}

int32_t nearest_peak(const LAYOUT_NODE* n, const int32_t* peaks, int32_t count) {
  const int32_t c = (n->own_box.bottom + n->own_box.top) / 2;
  int32_t best = 0;
  for (int32_t p = 1; p < count; ++p)
    if (abs(peaks[p] - c) < abs(peaks[best] - c)) best = p;
  return best;
}

struct NodeList {
  LAYOUT_NODE* head = nullptr;
  LAYOUT_NODE* tail = nullptr;
  void append(LAYOUT_NODE* n) {
    n->next_in_line = nullptr;
    if (tail)
      tail->next_in_line = n;
    else
      head = n;
    tail = n;
  }
};

LAYOUT_LINE* open_line(LAYOUT_LINE** lines, int32_t* count, const LAYOUT_LINE* from, LAYOUT_NODE* first,
                       LAYOUT_NODE* last) {
  LAYOUT_LINE* m = lines[(*count)++];
  m->first_node = first;
  m->saved_first_node = nullptr;
  m->last_node = last;
  m->wide_flat = 0;
  m->node_box = BOX16();
  m->mean_stroke_width = from->mean_stroke_width;
  for (LAYOUT_NODE* n = first; n; n = n->next_in_line) n->line = m;
  return m;
}

}  // namespace

void line_sort_nodes(LAYOUT_LINE* line) {
  if (!line) return;
  if (!line->first_node) {
    line->last_node = nullptr;
    line->tall_mean_height = 0;
    return;
  }
  // Stable insertion sort of the chain: the order a bubble sort gives.
  LAYOUT_NODE* sorted = nullptr;
  for (LAYOUT_NODE* n = line->first_node; n;) {
    LAYOUT_NODE* next = n->next_in_line;
    LAYOUT_NODE** at = &sorted;
    while (*at && (*at)->own_box.left <= n->own_box.left) at = &(*at)->next_in_line;
    n->next_in_line = *at;
    *at = n;
    n = next;
  }
  line->first_node = sorted;
  int64_t sum = 0;
  int32_t tall = 0;
  LAYOUT_NODE* last = sorted;
  for (LAYOUT_NODE* n = sorted; n; n = n->next_in_line) {
    if (node_height(n) >= 2 * line->mean_stroke_width) {
      sum += node_height(n);
      ++tall;
    }
    last = n;
  }
  line->tall_mean_height = tall ? static_cast<int32_t>(sum / tall) : 0;
  const int32_t t = 2 * line->tall_mean_height / 3;
  if (node_height(sorted) <= t) {
    LAYOUT_NODE* anchor = sorted;
    while (anchor && node_height(anchor) <= t) anchor = anchor->next_in_line;
    if (anchor)
      for (LAYOUT_NODE* n = sorted; n != anchor; n = n->next_in_line) n->anchor_node = anchor;
  }
  line->last_node = last;
}

bool nodes_continue_line(const LAYOUT_NODE* b, const LAYOUT_NODE* a) {
  if (!a || !b) return false;
  const BOX16 bb = blob_box(b), ab = blob_box(a);
  double d;
  if (!bb.null_box() && !ab.null_box() && bb.top - bb.bottom > 13 && ab.top - ab.bottom > 13)
    d = std::max(10.0, 2 * b->stroke_width);
  else
    d = std::max(6.0, 2 * b->stroke_width);
  int64_t e = INT_MAX;
  for (int32_t i = 0; i < std::min(b->neighbour_count, kLayoutMaxNeighbours); ++i)
    if (b->neighbours[i] == a) {
      e = b->neighbour_distances[i];
      break;
    }
  if (e < d) return true;
  if (e > d + 2) return false;
  if (fabs(a->stroke_width - b->stroke_width) > 1) return false;
  if (abs(bb.bottom - ab.bottom) > 3) return false;
  const int32_t ha = box_height0(ab), hb = box_height0(bb);
  const int32_t hi = std::max(ha, hb);
  if (hi <= 0) return false;
  const float r = static_cast<float>(std::min(ha, hb)) / static_cast<float>(hi);
  return fabsf(r - 0.61f) <= 0.1f || fabsf(r - 1.0f) <= 0.1f;
}

void line_node_box_update(LAYOUT_LINE* line) {
  if (!line || !line->first_node || !degenerate(line->node_box)) return;
  BOX16 b(32767, 32767, 0, 0);
  for (const LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
    b.left = std::min(b.left, n->own_box.left);
    b.bottom = std::min(b.bottom, n->own_box.bottom);
    b.right = std::max(b.right, n->own_box.right);
    b.top = std::max(b.top, n->own_box.top);
  }
  line->node_box = b;
}

bool split_multi_line(LAYOUT_LINE** lines, int32_t index, int32_t* count, LAYOUT_NODE** scratch, int32_t max_nodes,
                      int32_t* rows, int32_t* cols, int32_t* hist, LAYOUT_NODE** removed, int32_t* removed_count,
                      int32_t* peaks, int32_t hist_size, int32_t cols_size, bool test_only) {
  if (!lines || !count || index < 0 || index >= *count || !scratch || !rows || !cols || !hist || !peaks)
    return false;
  LAYOUT_LINE* line = lines[index];
  if (!line || !line->first_node) return false;
  if (line->node_box.top - line->node_box.bottom <= 14) return false;
  line_node_box_update(line);
  const BOX16 box0 = line->node_box;
  BOX16 study = box0;
  int32_t n = 0;
  for (LAYOUT_NODE* x = line->first_node; x; x = x->next_in_line) {
    x->removed = 0;
    scratch[n++] = x;
  }
  int32_t m = n;
  for (int32_t j = 0; j < *count && m < max_nodes; ++j) {
    LAYOUT_LINE* other = lines[j];
    if (j == index || !other || !other->first_node) continue;
    line_node_box_update(other);
    if (other->node_box.intersection(study).null_box()) continue;
    for (LAYOUT_NODE* x = other->first_node; x && m < max_nodes; x = x->next_in_line) {
      const BOX16 in = node_box16(x).intersection(box0);
      if (in.null_box() || in.top - in.bottom <= 2 * node_height(x) / 3) continue;
      scratch[m++] = x;
      study = study.bounding_union(node_box16(x));
    }
  }
  const int32_t w0 = box0.right - box0.left + 1, h0 = box0.top - box0.bottom + 1;
  const int32_t w1 = study.right - study.left + 1, h1 = study.top - study.bottom + 1;
  if (m > 3 * n || 3 * w0 / 2 < w1 || 3 * h0 / 2 < h1) m = n;
  if (m <= 5) return false;
  // The buffers must span the study box; a short one is a refusal, not a
  // write past its end.
  if (hist_size < h1 + 1 || cols_size < w1) return false;
  memset(rows, 0, sizeof(int32_t) * static_cast<size_t>(h1));
  memset(cols, 0, sizeof(int32_t) * static_cast<size_t>(w1));
  memset(hist, 0, sizeof(int32_t) * static_cast<size_t>(h1 + 1));
  int64_t sum = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = std::min(node_height(scratch[i]) + 1, hist_size - 1);
    if (k < 0) continue;
    ++hist[k];
    sum += k;
  }
  const int32_t u = sum / m > 14 ? 2 : 1;
  // Main node height: the fullest window of the height histogram.
  int32_t best_s = -1, v_sum = 0, v_count = 0;
  for (int32_t j = 1; j <= h1 - 2; ++j) {
    const int32_t s = window_sum(hist, j - u, std::min(j + u, h1));
    if (s > best_s) {
      best_s = s;
      v_sum = j;
      v_count = 1;
    } else if (s == best_s) {
      v_sum += j;
      ++v_count;
    }
  }
  if (v_count == 0) return false;
  int32_t v = climb(hist, v_sum / v_count, u, h1);
  const int32_t big = window_sum(hist, v - u, std::min(v + u, h1));
  if (big > 10 && static_cast<float>(big) / m > 0.25f && v / 3 > u) {
    const int32_t v0 = v;
    for (int32_t s = v0 - 2 * u; s > v0 - u - v0 / 3; --s) {
      if (window_sum(hist, s, std::min(s + 2 * u, h1)) > 0.8 * big) {
        v = s + u;
        break;
      }
    }
    v = climb(hist, v, u, h1);
  }
  const int32_t t1 = static_cast<int32_t>(0.7f * v), t2 = static_cast<int32_t>(1.2f * v);
  const int32_t t3 = static_cast<int32_t>(1.65f * v), t4 = static_cast<int32_t>(2.0f * v);
  int32_t normal = 0, tall = 0, taller = 0, too_tall = 0;
  for (int32_t i = 0; i < m; ++i) {
    const LAYOUT_NODE* x = scratch[i];
    const int32_t h = node_height(x) + 1;
    if (h < t1) continue;
    if (h < t2)
      ++normal;
    else if (h < t3)
      ++tall;
    else if (h < t4)
      ++taller;
    else {
      ++too_tall;
      continue;
    }
    for (int32_t c = std::max<int32_t>(x->own_box.left, study.left); c < std::min<int32_t>(x->own_box.right, study.right + 1); ++c)
      ++cols[c - study.left];
    for (int32_t r = std::max<int32_t>(x->own_box.bottom, study.bottom); r < std::min<int32_t>(x->own_box.top, study.top + 1); ++r)
      ++rows[r - study.bottom];
  }
  const int32_t k = normal + tall + taller;
  if (k < 8 || normal < 5 || (too_tall > 2 && k / 8 < too_tall) || static_cast<float>(k) / m < 0.5f ||
      2.25 * v > h1)
    return false;
  int32_t thin = 0;
  for (int32_t c = 0; c < w1; ++c)
    if (cols[c] <= 1) ++thin;
  const float f = static_cast<float>(thin) / w1;
  if (f > (test_only ? 0.9f : 0.7f)) return false;
  // Stacking: full-size nodes with others clearly above or below them.
  int32_t counted = 0, stacked = 0;
  int64_t width_sum = 0, stacked_overlap = 0;
  for (int32_t i = 0; i < m; ++i) {
    const LAYOUT_NODE* p = scratch[i];
    const int32_t hp = node_height(p);
    if (hp < t1 || hp > t4) continue;
    ++counted;
    width_sum += node_width(p);
    int64_t overlap = 0;
    for (int32_t j = 0; j < m; ++j) {
      const LAYOUT_NODE* q = scratch[j];
      if (j == i || node_height(q) < t1 || node_height(q) > t4) continue;
      const int32_t hov = std::min(p->own_box.right, q->own_box.right) - std::max(p->own_box.left, q->own_box.left);
      if (hov > 0 && vertical_overlap(p, q) < -(v / 10)) overlap += hov;
    }
    if (overlap > node_width(p) / 6) {
      ++stacked;
      stacked_overlap += overlap;
    }
  }
  if (test_only) {
    if (stacked <= 4) return false;
  } else if (counted / 2 > stacked || width_sum / 3 > stacked_overlap) {
    return false;
  }
  // Smoothed row profile, then its peaks.
  const int32_t dd = v / 3;
  if (h1 - dd > dd) {
    memset(hist, 0, sizeof(int32_t) * static_cast<size_t>(h1));
    for (int32_t j = 0; j <= h1 - 2 * dd - 1; ++j) hist[dd + j] = window_sum(rows, j, j + 2 * dd);
  }
  int32_t peak_count = 0;
  for (int32_t r = 1; r <= h1 - 2 && peak_count < kMaxPeaks;) {
    if (hist[r] == hist[r + 1]) {
      int32_t last = r + 1;
      while (last + 1 < h1 && hist[last + 1] == hist[r]) ++last;
      if (last + 1 >= h1) break;  // flat to the end: no peak
      if (hist[last + 1] < hist[r]) peaks[peak_count++] = study.bottom + ((r + last - 1) >> 1);
      r = last + 1;
      continue;
    }
    if (hist[r] > hist[r - 1] && hist[r] > hist[r + 1]) peaks[peak_count++] = study.bottom + r;
    ++r;
  }
  const int32_t g = static_cast<int32_t>(1.4f * v);
  if (g <= 0) return false;
  const float fl = static_cast<float>(h1) / g;
  const int32_t cap = fl > 3 ? 3 : static_cast<int32_t>(fl + 0.5f);
  if (peak_count > cap || peak_count <= 1) return false;
  for (int32_t p = 1; p < peak_count; ++p) {
    const double gap = peaks[p] - peaks[p - 1];
    if (gap < 1.2 * v || gap > 2.5 * v) return false;
  }
  int32_t per_peak[kMaxPeaks] = {}, tallest[kMaxPeaks] = {};
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = nearest_peak(scratch[i], peaks, peak_count);
    if (p > 2) return false;
    ++per_peak[p];
    tallest[p] = std::max(tallest[p], node_height(scratch[i]));
  }
  if (test_only) {
    for (int32_t p = 0; p < peak_count; ++p)
      if (per_peak[p] <= 4) return false;
    return true;
  }
  for (int32_t p = 0; p < peak_count; ++p)
    if (per_peak[p] == 0 || (per_peak[p] == 1 && tallest[p] < t1)) return false;
  // From here the nodes are handed out; this always completes.
  NodeList lists[kMaxPeaks];
  line->first_node = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_NODE* x = scratch[i];
    x->line = nullptr;
    x->anchor_node = nullptr;
    lists[nearest_peak(x, peaks, peak_count)].append(x);
  }
  if (removed && removed_count) {
    const int32_t first_removed = *removed_count;
    for (int32_t p = 0; p < peak_count; ++p)
      for (LAYOUT_NODE* x = lists[p].head; x; x = x->next_in_line) {
        if (node_height(x) <= 0.7f * t4) continue;
        int32_t positive = 0;
        for (int32_t q = 0; q < peak_count; ++q) {
          int64_t s = 0;
          for (const LAYOUT_NODE* y = lists[q].head; y; y = y->next_in_line)
            if (y != x) s += vertical_overlap(x, y);
          if (s > 0) ++positive;
        }
        if (positive > 1) {
          x->removed = 1;
          removed[(*removed_count)++] = x;
        }
      }
    if (*removed_count > first_removed)
      for (int32_t p = 0; p < peak_count; ++p) {
        NodeList kept;
        for (LAYOUT_NODE* x = lists[p].head; x;) {
          LAYOUT_NODE* next = x->next_in_line;
          if (x->removed == 1)
            x->next_in_line = nullptr;
          else
            kept.append(x);
          x = next;
        }
        lists[p] = kept;
      }
  }
  const int32_t first_new = *count;
  for (int32_t p = 0; p < peak_count; ++p) {
    if (!lists[p].head) continue;
    LAYOUT_LINE* cur = open_line(lines, count, line, lists[p].head, lists[p].tail);
    line_sort_nodes(cur);
    LAYOUT_NODE* tail = cur->last_node;
    for (LAYOUT_NODE* x = cur->first_node; x && x->next_in_line;) {
      LAYOUT_NODE* next = x->next_in_line;
      if (nodes_continue_line(next, x)) {
        x = next;
        continue;
      }
      cur->last_node = x;
      x->next_in_line = nullptr;
      cur = open_line(lines, count, line, next, tail);
      x = next;
    }
  }
  for (int32_t i = first_new; i < *count; ++i) line_node_box_update(lines[i]);
  return true;
}

bool line_is_multi_line(LAYOUT_LINE* line) {
  if (!line || !line->first_node) return false;
  int32_t c = 0;
  BOX16 b(32767, 32767, 0, 0);
  for (const LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
    b.left = std::min(b.left, n->own_box.left);
    b.bottom = std::min(b.bottom, n->own_box.bottom);
    b.right = std::max(b.right, n->own_box.right);
    b.top = std::max(b.top, n->own_box.top);
    ++c;
  }
  line->node_box = b;
  if (b.null_box()) return false;
  // Sized by the box itself, so that lines below or left of the origin fit.
  const int32_t rows_size = b.top - b.bottom + 2, cols_size = b.right - b.left + 2;
  int32_t* rows = static_cast<int32_t*>(malloc(sizeof(int32_t) * rows_size));
  int32_t* hist = static_cast<int32_t*>(malloc(sizeof(int32_t) * rows_size));
  int32_t* cols = static_cast<int32_t*>(malloc(sizeof(int32_t) * cols_size));
  int32_t* peaks = static_cast<int32_t*>(malloc(sizeof(int32_t) * std::max(c + 1, kMaxPeaks)));
  auto** scratch = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * (c + 1)));
  auto** removed = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * (c + 1)));
  bool result = false;
  if (rows && hist && cols && peaks && scratch && removed) {
    LAYOUT_LINE* one[1] = {line};
    int32_t count = 1;
    result = split_multi_line(one, 0, &count, scratch, 0, rows, cols, hist, removed, nullptr, peaks, rows_size,
                              cols_size, true);
  }
  free(rows);
  free(hist);
  free(cols);
  free(peaks);
  free(scratch);
  free(removed);
  return result;
}
