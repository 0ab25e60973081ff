/*
 * Keeps neighbour lists for layout nodes in which a link is entered and removed on both sides
 * together, ordered by distance with geometric tie-breaks. link_nodes works out both positions
 * before it writes, and a full list gives up its farthest entry to make room. The prune functions
 * and link_blocked share one test, shadows, which decides from the boxes, and in some layouts from
 * existing links, whether a nearer node hides a farther one. The scans rely on neighbour_distances
 * running parallel to neighbours and on y growing upwards.
 */
#include "layout/node_links.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"

namespace {

int32_t mid_x(const LAYOUT_NODE* n) { return (n->own_box.left + n->own_box.right) / 2; }
int32_t mid_y(const LAYOUT_NODE* n) { return (n->own_box.bottom + n->own_box.top) / 2; }

// Link measure used to order ties: the distance of the boxes along the axis
// they do not share, or the squared corner gap.
int64_t tie_gap(const LAYOUT_NODE* p, const LAYOUT_NODE* q) {
  int64_t hov = node_hov(p, q), vov = node_vov(p, q);
  // An overlap of 2 or more on one axis leaves the plain distance on the other: hov 10 and vov -5
  // give 6. Without one, hov -3 and vov -4 give 16 + 25 = 41, so diagonal gaps weigh far more in a
  // tie.
  if (hov >= 2) return 1 - vov;
  if (vov >= 2) return 1 - hov;
  return (hov - 1) * (hov - 1) + (vov - 1) * (vov - 1);
}

int32_t tie_overlap(const LAYOUT_NODE* p, const LAYOUT_NODE* q) {
  int32_t a = node_hov(p, q) - 1, b = node_vov(p, q) - 1;
  return a > b ? a : b;
}

bool holds(const LAYOUT_NODE* n, const LAYOUT_NODE* x) {
  for (int i = 0; i < n->neighbour_count; ++i)
    if (n->neighbours[i] == x) return true;
  return false;
}

// Relies on ascending distances: 3, 5, 9 with d 4 gives place 1. On equal distance b goes before
// the first entry with a larger gap or a smaller overlap, otherwise behind its equals. The result
// can be neighbour_count, which the caller must compare with its limit.
int insertion_place(const LAYOUT_NODE* a, const LAYOUT_NODE* b, int32_t d) {
  // b's measures are taken once, at the first tie.
  bool measured = false;
  int64_t gap = 0;
  int32_t overlap = 0;
  for (int i = 0; i < a->neighbour_count; ++i) {
    int32_t di = a->neighbour_distances[i];
    if (di > d) return i;
    if (di == d) {
      if (!measured) {
        gap = tie_gap(a, b);
        overlap = tie_overlap(a, b);
        measured = true;
      }
      const LAYOUT_NODE* x = a->neighbours[i];
      if (tie_gap(a, x) > gap || tie_overlap(a, x) < overlap) return i;
    }
  }
  return a->neighbour_count;
}

// Entries behind i move down by one in both arrays, so a caller looping over the list must stop or
// reindex.
void remove_at(LAYOUT_NODE* n, int i) {
  for (int k = i; k + 1 < n->neighbour_count; ++k) {
    n->neighbours[k] = n->neighbours[k + 1];
    n->neighbour_distances[k] = n->neighbour_distances[k + 1];
  }
  --n->neighbour_count;
  n->neighbours[n->neighbour_count] = nullptr;
  n->neighbour_distances[n->neighbour_count] = 0;
}

void remove_neighbour(LAYOUT_NODE* n, const LAYOUT_NODE* x) {
  for (int i = 0; i < n->neighbour_count; ++i)
    if (n->neighbours[i] == x) {
      remove_at(n, i);
      return;
    }
}

void insert_at(LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t d, int e, int limit) {
  // The farthest entry gives way, and a also leaves that node's list, or the pair would become
  // one-sided. The freed slot is overwritten by the shift or by b, because e is below limit.
  if (a->neighbour_count == limit) {
    LAYOUT_NODE* dropped = a->neighbours[limit - 1];
    if (dropped) remove_neighbour(dropped, a);
    --a->neighbour_count;
  }
  for (int k = a->neighbour_count; k > e; --k) {
    a->neighbours[k] = a->neighbours[k - 1];
    a->neighbour_distances[k] = a->neighbour_distances[k - 1];
  }
  a->neighbours[e] = b;
  a->neighbour_distances[e] = d;
  ++a->neighbour_count;
}

int32_t cross_overlap(const LAYOUT_NODE* p, const LAYOUT_NODE* q, int code) {
  return code <= 1 ? node_vov(p, q) : node_hov(p, q);
}

// Whether r, nearer to n in direction `code`, hides q from n.
bool shadows(const LAYOUT_NODE* n, const LAYOUT_NODE* r, const LAYOUT_NODE* q, int code) {
  // First r and q must lie mostly along the direction's own axis, with q beyond r and a positive
  // overlap across it.
  int64_t dx = abs(r->centre_x - q->centre_x), dy = abs(r->centre_y - q->centre_y);
  if (code <= 1) {
    if (!(dx > dy)) return false;
    if (code == 0 ? !(q->centre_x < r->centre_x) : !(q->centre_x > r->centre_x)) return false;
    if (node_vov(r, q) <= 0) return false;
  } else {
    if (!(dx <= dy)) return false;
    if (code == 2 ? !(q->centre_y < r->centre_y) : !(q->centre_y > r->centre_y)) return false;
    if (node_hov(r, q) <= 0) return false;
  }
  // If r, or failing that q, reaches lower than n, an existing link between r and q decides
  // instead of the geometry.
  if (r->own_box.bottom < n->own_box.bottom) return holds(r, q);
  if (q->own_box.bottom < n->own_box.bottom) return holds(q, r);
  const int64_t nx = mid_x(n), ny = mid_y(n), qx = mid_x(q), qy = mid_y(q);
  const int64_t rx = mid_x(r), ry = mid_y(r);
  if (code <= 1) {
    // The edge of r that faces the nearer of n and q (n on a tie).
    int64_t dn = llabs(nx - rx), dq = llabs(qx - rx);
    const LAYOUT_NODE* facing = dq < dn ? q : n;
    int64_t xr = mid_x(facing) < rx ? r->own_box.left : r->own_box.right;
    if (code == 0) {
      // Tests whether the line from n's middle to q's passes r's facing edge between bottom and
      // top. Both sides are multiplied by qx - nx, which avoids a division; it is negative for a q
      // on the left, hence the sense of the comparisons.
      int64_t k = (r->own_box.bottom - ny) * (qx - nx) - (qy - ny) * (xr - nx);
      return k >= 0 && (qx - nx) * (r->own_box.bottom - r->own_box.top) >= k;
    }
    int64_t k = (r->own_box.bottom - qy) * (nx - qx) - (ny - qy) * (xr - qx);
    return k >= 0 && (nx - qx) * (r->own_box.bottom - r->own_box.top) >= k;
  }
  if (code == 2) return false;
  int64_t dn = llabs(ny - ry), dq = llabs(qy - ry);
  const LAYOUT_NODE* facing = dq < dn ? q : n;
  int64_t yr = mid_y(facing) < ry ? r->own_box.bottom : r->own_box.top;
  // With n at (50,0), q at (60,100) and r spanning x 40 to 58 with its bottom at 40, the line
  // passes y 40 at x 54. Here k is 400 + 1000 = 1400, within 0 and 100 * 18 = 1800, so q is
  // hidden.
  int64_t k = (yr - ny) * (qx - nx) - (r->own_box.left - nx) * (qy - ny);
  return k >= 0 && (qy - ny) * (r->own_box.right - r->own_box.left) >= k;
}

// Clearing links_changed makes the wide prune pass over both nodes until link_nodes sets the flag
// again.
void drop_pair(LAYOUT_NODE* n, LAYOUT_NODE* q) {
  remove_neighbour(n, q);
  n->links_changed = 0;
  remove_neighbour(q, n);
  q->links_changed = 0;
}

// Drops at most one pair per call, trying near r first and, for each, the farthest q first. The
// list must hold at least size entries.
void prune_list(LAYOUT_NODE* n, int size, bool wide) {
  int codes[kLayoutMaxNeighbours];
  for (int i = 0; i < size; ++i) codes[i] = node_direction_code(n, n->neighbours[i]);
  for (int i = 0; i < size; ++i) {
    if (codes[i] == 4) continue;
    LAYOUT_NODE* r = n->neighbours[i];
    for (int j = size - 1; j >= 0; --j) {
      if (j == i || codes[j] != codes[i]) continue;
      if (!(n->neighbour_distances[j] > n->neighbour_distances[i])) continue;
      LAYOUT_NODE* q = n->neighbours[j];
      if (wide) {
        // r must cover at least 10/45 of q's overlap with n: against 90 an overlap of 20 is
        // enough, 19 is not.
        if (static_cast<int64_t>(cross_overlap(n, r, codes[i])) * 45 <
            static_cast<int64_t>(cross_overlap(n, q, codes[i])) * 10)
          continue;
        // After the test above this can hold only when r's x overlap with n is zero or negative,
        // for example 0 against 0.
        if (codes[i] == 3 && node_hov(n, q) >= 5 * node_hov(n, r)) continue;
      }
      if (shadows(n, r, q, codes[i])) {
        drop_pair(n, q);
        // The removal has shifted the list, so the cached codes no longer match their indices.
        return;
      }
    }
  }
}

}  // namespace

// Spans 0..10 and 4..20 give 6, 0..10 and 15..20 give -5.
int32_t node_hov(const LAYOUT_NODE* a, const LAYOUT_NODE* b) {
  int32_t r = a->own_box.right < b->own_box.right ? a->own_box.right : b->own_box.right;
  int32_t l = a->own_box.left > b->own_box.left ? a->own_box.left : b->own_box.left;
  return r - l;
}

int32_t node_vov(const LAYOUT_NODE* a, const LAYOUT_NODE* b) {
  int32_t t = a->own_box.top < b->own_box.top ? a->own_box.top : b->own_box.top;
  int32_t bo = a->own_box.bottom > b->own_box.bottom ? a->own_box.bottom : b->own_box.bottom;
  return t - bo;
}

int node_direction_code(const LAYOUT_NODE* from, const LAYOUT_NODE* x) {
  if (x->container) return 4;
  int32_t dx = from->centre_x - x->centre_x, dy = from->centre_y - x->centre_y;
  // Equal offsets count as vertical, so (5,5) from (0,0) is 3, and so are coinciding centres.
  if (abs(dx) > abs(dy)) return x->centre_x >= from->centre_x ? 1 : 0;
  return x->centre_y < from->centre_y ? 2 : 3;
}

void link_nodes(sdk_instance*, LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t distance, bool small_limit) {
  if (!a || !b || a == b || holds(a, b)) return;
  const int limit = small_limit ? 8 : 14;
  // b's place is looked for only where a has room.
  int e = insertion_place(a, b, distance);
  if (e >= limit) return;
  // Nothing has been written yet, so a refusal on b's side leaves a's list as it was.
  int f = insertion_place(b, a, distance);
  if (f >= limit) return;
  a->links_changed = 1;
  b->links_changed = 1;
  // The entry a drops is never b (b is not in a's list), so b's list and
  // its place f stay as they were.
  insert_at(a, b, distance, e, limit);
  insert_at(b, a, distance, f, limit);
}

void prune_shadowed_neighbour(LAYOUT_NODE* n) {
  // Longer lists are accepted too, but only their nearest 8 entries are examined.
  if (!n || n->neighbour_count < 8) return;
  prune_list(n, 8, false);
}

void prune_shadowed_neighbour_wide(LAYOUT_NODE* n) {
  if (!n || n->neighbour_count != 14 || !n->links_changed) return;
  prune_list(n, 14, true);
}

// Asks whether b would be hidden from a by a strictly nearer entry, without changing a list. It
// answers 0 while a still has room, and speaks for a's side only.
int link_blocked(const LAYOUT_NODE* a, const LAYOUT_NODE* b, int32_t distance, bool small_limit) {
  const int limit = small_limit ? 8 : 14;
  if (!a || !b || a->neighbour_count != limit) return 0;
  int code = node_direction_code(a, b);
  if (code == 4) return 0;
  for (int i = 0; i < a->neighbour_count; ++i) {
    const LAYOUT_NODE* r = a->neighbours[i];
    if (a->neighbour_distances[i] >= distance || node_direction_code(a, r) != code) continue;
    if (static_cast<int64_t>(cross_overlap(a, r, code)) * 45 < static_cast<int64_t>(cross_overlap(a, b, code)) * 10)
      continue;
    if (shadows(a, r, b, code)) return 1;
  }
  return 0;
}

void link_raster_neighbours(sdk_instance* instance, CELL_CLAIM* claims, int32_t* claim_count, uint8_t** visited,
                            LAYOUT_NODE*** nodes, int32_t columns, int32_t rows) {
  static const int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  const bool small = instance && instance->cjk_mode == 1;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      LAYOUT_NODE* p = nodes[r][c];
      if (!p) continue;
      for (const auto& s : kSteps) {
        int32_t cc = c + s[0], rr = r + s[1];
        if (cc < 0 || rr < 0 || cc >= columns || rr >= rows || visited[rr][cc]) continue;
        LAYOUT_NODE* other = nodes[rr][cc];
        // With distance 0 these links tie with one another, so the tie rules alone set their
        // order.
        if (other && other != p) link_nodes(instance, p, other, 0, small);
        // nodes is left unchanged, so a claimed cell does not spread further within this call.
        // Marking it visited gives a contested cell to the first claimant in scan order and keeps
        // it to one claim.
        claims[*claim_count] = CELL_CLAIM{cc, rr, p};
        visited[rr][cc] = 1;
        ++*claim_count;
      }
    }
}
