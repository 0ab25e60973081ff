#include "layout/block_services.h"
#include "layout/layout_graph.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/layout_bands.h"
#include "layout/layout_blobs.h"
#include "layout/node_links.h"
#include "layout/stroke_filter.h"

int32_t layout_reach_pairs_per_node = 64;

namespace {

int16_t clamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

void destroy_all(BLOBNBOX_LIST* list) {
  filter_blob_list(list, [](BLOBNBOX* b) {
    destroy_layout_blob(b);
    return false;
  });
}

void free_work(LAYOUT_PASS* pass) {
  free_layout_nodes(pass->nodes);
  free_layout_regions(pass->regions);
  free(pass->visited);
  free(pass->stack);
  pass->nodes = nullptr;
  pass->regions = nullptr;
  pass->visited = nullptr;
  pass->stack = nullptr;
  pass->node_count = pass->region_count = 0;
  pass->heights.release();
}

bool same_box_holds(const LAYOUT_BOX& outer, const LAYOUT_BOX& inner) {
  return inner.top <= outer.top && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.left >= outer.left;
}

int32_t link_gap(const LAYOUT_NODE* a, const LAYOUT_NODE* m) {
  int32_t hov = node_hov(a, m), vov = node_vov(a, m);
  int32_t d;
  if (hov >= 2)
    d = 1 - vov;
  else if (vov >= 2)
    d = 1 - hov;
  else
    d = static_cast<int32_t>(sqrt(static_cast<double>(hov - 1) * (hov - 1) + static_cast<double>(vov - 1) * (vov - 1)));
  return d / 2;
}

// Nodes ordered by ascending bottom, ties in array order (counting sort over
// the rows the bottoms occupy).
int sort_by_bottom(LAYOUT_PASS* pass, LAYOUT_NODE** sorted) {
  const int32_t n = pass->node_count;
  int32_t low = pass->nodes[0].own_box.bottom, high = low;
  for (int32_t i = 1; i < n; ++i) {
    int32_t b = pass->nodes[i].own_box.bottom;
    if (b < low) low = b;
    if (b > high) high = b;
  }
  const int32_t rows = high - low + 1;
  int32_t* starts = static_cast<int32_t*>(calloc(static_cast<size_t>(rows) + 1, sizeof(int32_t)));
  if (!starts) return 2;
  for (int32_t i = 0; i < n; ++i) ++starts[pass->nodes[i].own_box.bottom - low + 1];
  for (int32_t r = 1; r <= rows; ++r) starts[r] += starts[r - 1];
  for (int32_t i = 0; i < n; ++i) sorted[starts[pass->nodes[i].own_box.bottom - low]++] = &pass->nodes[i];
  free(starts);
  return 1;
}

// The boxes and marks the pair scans read, packed in sorted order so that a
// scan over a band of rows stays in a few cache lines.
struct SCAN_NODE {
  LAYOUT_BOX box;
  uint8_t polarity;
};

void pack_scan_nodes(LAYOUT_NODE* const* sorted, int32_t n, bool search, SCAN_NODE* out) {
  for (int32_t k = 0; k < n; ++k) {
    out[k].box = search ? sorted[k]->search_box : sorted[k]->own_box;
    out[k].polarity = sorted[k]->polarity;
  }
}

// The packed nodes filed by columns of kColumnWidth pixels: a node with a
// box (left < right) in every column its pixels left .. right - 1 touch, in
// sorted order; the others (empty, turned or very wide boxes) in an odd
// list that every scan reads.
// Two boxes that overlap across x share a column, so a scan of a node's
// columns meets every node the plain scan of all nodes finds overlapping.
struct COLUMN_INDEX {
  static constexpr int32_t kColumnWidth = 64;
  static constexpr int32_t kMaxMerged = 9;  // lists merged by a scan: columns and the odd list
  int32_t origin = 0, columns = 0, odd_count = 0;
  int32_t* starts = nullptr;  // columns + 1
  int32_t* items = nullptr;
  int32_t* cursors = nullptr;  // columns + 1: the odd list last
  int32_t* odd = nullptr;
  ~COLUMN_INDEX() { release(); }
  void release() {
    free(starts);
    free(items);
    free(cursors);
    free(odd);
    starts = items = cursors = odd = nullptr;
  }
  static bool proper(const LAYOUT_BOX& b) { return b.left < b.right; }
  int32_t column_of(int32_t x) const { return (x - origin) / kColumnWidth; }

  // Filed in columns: a box over at most kMaxMerged - 1 columns (wider
  // ones join the odd list, so that memory stays n x that).
  bool filed(const LAYOUT_BOX& b) const {
    return proper(b) && column_of(b.right - 1) - column_of(b.left) < kMaxMerged - 1;
  }

  int build(const SCAN_NODE* scan, int32_t n) {
    release();
    int32_t low = 0, high = -1;
    for (int32_t j = 0; j < n; ++j) {
      const LAYOUT_BOX& b = scan[j].box;
      if (!proper(b)) continue;
      if (high < low) {
        low = b.left;
        high = b.right - 1;
      }
      if (b.left < low) low = b.left;
      if (b.right - 1 > high) high = b.right - 1;
    }
    origin = low;
    columns = high < low ? 0 : (high - low) / kColumnWidth + 1;
    odd_count = 0;
    int64_t total = 0;
    for (int32_t j = 0; j < n; ++j)
      if (filed(scan[j].box))
        total += column_of(scan[j].box.right - 1) - column_of(scan[j].box.left) + 1;
      else
        ++odd_count;
    starts = static_cast<int32_t*>(calloc(static_cast<size_t>(columns) + 1, sizeof(int32_t)));
    cursors = static_cast<int32_t*>(calloc(static_cast<size_t>(columns) + 1, sizeof(int32_t)));
    odd = static_cast<int32_t*>(malloc(sizeof(int32_t) * (static_cast<size_t>(odd_count) + 1)));
    items = static_cast<int32_t*>(malloc(sizeof(int32_t) * (static_cast<size_t>(total) + 1)));
    if (!starts || !cursors || !odd || !items) return 2;
    for (int32_t j = 0; j < n; ++j)
      if (filed(scan[j].box))
        for (int32_t c = column_of(scan[j].box.left); c <= column_of(scan[j].box.right - 1); ++c) ++starts[c + 1];
    for (int32_t c = 0; c < columns; ++c) starts[c + 1] += starts[c];
    for (int32_t c = 0; c < columns; ++c) cursors[c] = starts[c];
    int32_t odd_fill = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!filed(scan[j].box)) {
        odd[odd_fill++] = j;
        continue;
      }
      for (int32_t c = column_of(scan[j].box.left); c <= column_of(scan[j].box.right - 1); ++c) items[cursors[c]++] = j;
    }
    rewind();
    return 1;
  }
  void rewind() {
    for (int32_t c = 0; c < columns; ++c) cursors[c] = starts[c];
    cursors[columns] = 0;
  }

  // Calls visit(j) for every j >= k, in ascending order and once each, whose
  // box bottom lies below a's top and which may overlap a across x: the
  // plain scan where a's box is empty or turned. k must not fall between
  // calls (until a rewind).
  template <typename F>
  void for_each_candidate(const SCAN_NODE* scan, int32_t n, int32_t k, const LAYOUT_BOX& a, F visit) {
    candidates(cursors, scan, n, k, a, visit);
  }
  // The same with cursors of the caller's (columns + 1, from rewound_cursors),
  // so that scans of disjoint ranges of k may run side by side.
  void rewound_cursors(int32_t* cur) const {
    for (int32_t c = 0; c < columns; ++c) cur[c] = starts[c];
    cur[columns] = 0;
  }
  template <typename F>
  void candidates(int32_t* cur, const SCAN_NODE* scan, int32_t n, int32_t k, const LAYOUT_BOX& a, F visit) const {
    if (!proper(a)) {
      for (int32_t j = k; j < n && scan[j].box.bottom < a.top; ++j) visit(j);
      return;
    }
    const int32_t first = column_of(a.left) < 0 ? 0 : column_of(a.left);
    const int32_t last = column_of(a.right - 1) >= columns ? columns - 1 : column_of(a.right - 1);
    // A merge of the lists of a's columns and the odd list.
    int32_t at[kMaxMerged];
    int32_t lists = 0;
    for (int32_t c = first; c <= last && lists < kMaxMerged - 1; ++c) at[lists++] = c;
    if (last - first + 1 > kMaxMerged - 1) {
      for (int32_t j = k; j < n && scan[j].box.bottom < a.top; ++j) visit(j);
      return;
    }
    at[lists++] = columns;
    // Each list's cursor moves past the entries below k (k only grows).
    int32_t pos[kMaxMerged];
    for (int32_t i = 0; i < lists; ++i) {
      const int32_t c = at[i];
      const int32_t end = c < columns ? starts[c + 1] : odd_count;
      const int32_t* list = c < columns ? items : odd;
      while (cur[c] < end && list[cur[c]] < k) ++cur[c];
      pos[i] = cur[c];
    }
    for (;;) {
      int32_t best = -1;
      for (int32_t i = 0; i < lists; ++i) {
        const int32_t c = at[i];
        const int32_t end = c < columns ? starts[c + 1] : odd_count;
        const int32_t* list = c < columns ? items : odd;
        if (pos[i] >= end || !(scan[list[pos[i]]].box.bottom < a.top)) continue;
        if (best < 0 || list[pos[i]] < best) best = list[pos[i]];
      }
      if (best < 0) return;
      for (int32_t i = 0; i < lists; ++i) {
        const int32_t c = at[i];
        const int32_t end = c < columns ? starts[c + 1] : odd_count;
        const int32_t* list = c < columns ? items : odd;
        if (pos[i] < end && list[pos[i]] == best) ++pos[i];
      }
      visit(best);
    }
  }
};

// Calls hold(k, j, holder) for the scan's pairs in which node j is held by
// node holder (scan index k: the node a's box is read from), over the scan
// positions [from, to); the cursors are the caller's.
template <typename Hold>
void scan_containers(const LAYOUT_PASS* pass, LAYOUT_NODE* const* sorted, const SCAN_NODE* own,
                     const COLUMN_INDEX& index, int32_t* cur, int32_t from, int32_t to, Hold hold) {
  const int32_t n = pass->node_count;
  if (!pass->grown_line_mode) {
    for (int32_t k = from + 1; k <= to; ++k) {
      const SCAN_NODE& a = own[k - 1];
      index.candidates(cur, own, n, k, a.box, [&](int32_t j) {
        if (own[j].polarity == a.polarity && same_box_holds(a.box, own[j].box)) hold(j, k - 1);
      });
    }
    return;
  }
  // From the first node of a's bottom row.
  int32_t start = from;
  while (start > 0 && own[start - 1].box.bottom == own[from].box.bottom) --start;
  for (int32_t k = from; k < to; ++k) {
    const SCAN_NODE& a = own[k];
    if (k > from && own[k - 1].box.bottom != a.box.bottom) start = k;
    index.candidates(cur, own, n, start, a.box, [&](int32_t j) {
      if (j == k) return;
      // The box test first: it reads only the packed record.
      if (own[j].polarity != a.polarity || !same_box_holds(a.box, own[j].box)) return;
      if (j < k) {
        float sm = sorted[j]->blob->stroke_width, sa = sorted[k]->blob->stroke_width;
        float lo = sm < sa ? sm : sa, hi = sm < sa ? sa : sm;
        if (!(lo > 0.5f * hi)) return;
      }
      hold(j, k);
    });
  }
}

// Marks each node held by another's box (same polarity) with its holder;
// the last holder in scan order stays. The holders are found in bands where
// the page is large (each band's last one per node, the later band's
// winning), else in the one scan.
void find_containers(const sdk_instance* instance, LAYOUT_PASS* pass, LAYOUT_NODE** sorted, const SCAN_NODE* own,
                     const COLUMN_INDEX& index) {
  const int32_t n = pass->node_count;
  const int32_t count = pass->grown_line_mode ? n : n - 1;
  const int32_t bands = layout_band_count(instance, count);
  if (bands > 1) {
    try {
      std::vector<std::vector<int32_t>> holders(static_cast<size_t>(bands));
      layout_in_bands(count, bands, [&](int32_t band, int32_t from, int32_t to) {
        std::vector<int32_t>& last = holders[static_cast<size_t>(band)];
        last.assign(static_cast<size_t>(n), -1);
        std::vector<int32_t> cur(static_cast<size_t>(index.columns) + 1);
        index.rewound_cursors(cur.data());
        scan_containers(pass, sorted, own, index, cur.data(), from, to,
                        [&](int32_t j, int32_t holder) { last[static_cast<size_t>(j)] = holder; });
      });
      for (const std::vector<int32_t>& last : holders)
        for (int32_t j = 0; j < n; ++j)
          if (last[static_cast<size_t>(j)] >= 0) sorted[j]->container = sorted[last[static_cast<size_t>(j)]];
      return;
    } catch (const std::bad_alloc&) {
      // Nothing marked yet: the one scan below marks them all.
    }
  }
  scan_containers(pass, sorted, own, index, index.cursors, 0, count,
                  [&](int32_t j, int32_t holder) { sorted[j]->container = sorted[holder]; });
}

// Whether sorted[j], a candidate of sorted[i], is within reach for a link
// (same polarity and holder, overlapping across x): its gap in *d.
bool within_reach(const LAYOUT_PASS* pass, const SCAN_NODE* scan, LAYOUT_NODE* const* sorted, int32_t i, int32_t j,
                  int32_t* d) {
  const SCAN_NODE &sa = scan[i], &sm = scan[j];
  if (sm.polarity != sa.polarity || !(sm.box.left < sa.box.right && sm.box.right > sa.box.left)) return false;
  if (sorted[j]->container != sorted[i]->container) return false;
  *d = link_gap(sorted[i], sorted[j]);
  return *d < pass->link_distance;
}

struct REACH_PAIR {
  int32_t j, d;
};

// The pairs that pass `test` (scan positions k - 1 and j, the gap out),
// found in bands of the scan (boxes, marks and holders are settled by then:
// the search reads no link), then linked here in the order of the one scan.
// False, with nothing linked, when a band found more pairs than it may keep
// or memory ran out: the one scan then links as before.
template <typename Test, typename Link>
bool link_pairs_in_bands(const LAYOUT_PASS* pass, LAYOUT_NODE* const* sorted, const SCAN_NODE* scan,
                         const COLUMN_INDEX& index, int32_t bands, Test test, Link link) {
  const int32_t n = pass->node_count, count = n - 1;
  struct BAND {
    std::vector<REACH_PAIR> pairs;
    std::vector<size_t> ends;  // per scanned node: the end of its pairs
    bool crowded = false;
  };
  std::vector<BAND> found;
  try {
    found.resize(static_cast<size_t>(bands));
    layout_in_bands(count, bands, [&](int32_t band, int32_t from, int32_t to) {
      BAND& out = found[static_cast<size_t>(band)];
      const size_t most = static_cast<size_t>(to - from) * static_cast<size_t>(layout_reach_pairs_per_node);
      std::vector<int32_t> cur(static_cast<size_t>(index.columns) + 1);
      index.rewound_cursors(cur.data());
      out.ends.reserve(static_cast<size_t>(to - from));
      for (int32_t k = from + 1; k <= to; ++k) {
        index.candidates(cur.data(), scan, n, k, scan[k - 1].box, [&](int32_t j) {
          int32_t d = 0;
          if (test(k - 1, j, &d)) out.pairs.push_back(REACH_PAIR{j, d});
        });
        out.ends.push_back(out.pairs.size());
        if (out.pairs.size() > most) {
          out.crowded = true;
          return;
        }
      }
    });
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const BAND& in : found)
    if (in.crowded) return false;
  for (int32_t band = 0; band < bands; ++band) {
    const BAND& in = found[static_cast<size_t>(band)];
    const int32_t from = layout_band_start(count, bands, band);
    size_t at = 0;
    for (size_t e = 0; e < in.ends.size(); ++e)
      for (LAYOUT_NODE* a = sorted[from + static_cast<int32_t>(e)]; at < in.ends[e]; ++at)
        link(a, sorted[in.pairs[at].j], in.pairs[at].d);
  }
  return true;
}

int link_graph(sdk_instance* instance, LAYOUT_PASS* pass, LAYOUT_NODE** sorted, SCAN_NODE* scan,
               COLUMN_INDEX& index) {
  const int32_t n = pass->node_count;
  const bool small = pass->link_limit == 8;
  for (int32_t k = 0; k < n; ++k) sorted[k]->sorted_index = k;
  // Boxes that overlap link first, at no distance.
  auto overlapping = [&](int32_t i, int32_t j, int32_t* d) {
    const SCAN_NODE &a = scan[i], &m = scan[j];
    *d = 0;
    return m.polarity == a.polarity && m.box.left < a.box.right && m.box.right > a.box.left;
  };
  auto link_touching = [&](LAYOUT_NODE* a, LAYOUT_NODE* m, int32_t) { link_nodes(instance, a, m, 0, small); };
  const int32_t bands = layout_band_count(instance, n - 1);
  if (!(bands > 1 && link_pairs_in_bands(pass, sorted, scan, index, bands, overlapping, link_touching))) {
    index.rewind();
    for (int32_t k = 1; k < n; ++k)
      index.for_each_candidate(scan, n, k, scan[k - 1].box, [&](int32_t j) {
        int32_t d = 0;
        if (overlapping(k - 1, j, &d)) link_touching(sorted[k - 1], sorted[j], d);
      });
  }
  const int32_t grow = pass->link_distance - 1;
  for (int32_t k = 0; k < n; ++k) {
    LAYOUT_BOX& s = pass->nodes[k].search_box;
    s.bottom = clamp16(s.bottom - grow);
    s.left = clamp16(s.left - grow);
    s.top = clamp16(s.top + grow);
    s.right = clamp16(s.right + grow);
  }
  pack_scan_nodes(sorted, n, true, scan);
  if (index.build(scan, n) != 1) return 2;
  auto link = [&](LAYOUT_NODE* a, LAYOUT_NODE* m, int32_t d) {
    if (!pass->grown_line_mode) {
      if (a->neighbour_count == 8 && a->links_changed) prune_shadowed_neighbour(a);
      if (m->neighbour_count == 8 && m->links_changed) prune_shadowed_neighbour(m);
      link_nodes(instance, a, m, d, true);
    } else {
      // Most pairs meet lists that are not full: their calls, which would
      // return at once, are skipped here.
      if ((a->neighbour_count == 14 && link_blocked(a, m, d, false)) ||
          (m->neighbour_count == 14 && link_blocked(m, a, d, false)))
        return;
      if (a->neighbour_count == 14 && a->links_changed) prune_shadowed_neighbour_wide(a);
      if (m->neighbour_count == 14 && m->links_changed) prune_shadowed_neighbour_wide(m);
      link_nodes(instance, a, m, d, false);
    }
  };
  auto reach = [&](int32_t i, int32_t j, int32_t* d) { return within_reach(pass, scan, sorted, i, j, d); };
  if (bands > 1 && link_pairs_in_bands(pass, sorted, scan, index, bands, reach, link)) return 1;
  for (int32_t k = 1; k < n; ++k) {
    const SCAN_NODE& sa = scan[k - 1];
    LAYOUT_NODE* a = sorted[k - 1];
    index.for_each_candidate(scan, n, k, sa.box, [&](int32_t j) {
      int32_t d = 0;
      if (within_reach(pass, scan, sorted, k - 1, j, &d)) link(a, sorted[j], d);
    });
  }
  return 1;
}

// A node's blob and the list it came from, as taken from the block.
struct NODE_SOURCE {
  BLOBNBOX* blob;
  uint8_t source;
  const BLOB_OUTLINE_MEASURE* measure;  // the stroke filter's, or null
};

// The node of its blob (node->blob and its source list are set), as the
// graph starts it.
void make_node(LAYOUT_NODE* node, int32_t index, float scale, const BLOB_OUTLINE_MEASURE* measured) {
  BLOBNBOX* b = node->blob;
  node->index = index;
  b->layout_node = node;
  double stroke = 1.0;
  const C_BLOB* cb = b->outline_blob;
  node->outline_area_known = 0;
  if (cb) {
    const bool known = measured && measured->blob == b && measured->has_outlines;
    const int32_t perimeter = known ? measured->perimeter : cb->perimeter();
    const int32_t area = known ? measured->area : cb->area();
    if (perimeter != 0) stroke = fabs(2.0 * area / static_cast<double>(perimeter));
    node->outline_area = area;
    node->outline_area_known = 1;
  }
  node->stroke_width = scale * stroke;
  node->centre_x = (b->box.left + b->box.right) / 2;
  node->centre_y = (b->box.bottom + b->box.top) / 2;
  node->own_box = LAYOUT_BOX{b->box.top, b->box.bottom, b->box.right, b->box.left};
  node->search_box = node->own_box;
  node->links_changed = 1;
  node->container = nullptr;
  CHAIN_OUTLINE* first = cb ? cb->outlines.first_outline() : nullptr;
  node->polarity = first ? static_cast<uint8_t>(first->flags & 1) : 0;
}

}  // namespace

LAYOUT_PASS::~LAYOUT_PASS() { layout_pass_release(this); }

void layout_pass_release(LAYOUT_PASS* pass) {
  for (int32_t i = 0; i < pass->node_count; ++i)
    if (pass->nodes[i].blob) pass->nodes[i].blob->layout_node = nullptr;
  free_work(pass);
  destroy_all(&pass->oversized);
  destroy_all(&pass->discard);
}

void layout_pass_restore(LAYOUT_PASS* pass) {
  forget_list(&pass->discard);
  forget_list(&pass->small_parts);
  forget_list(&pass->split_off);
  if (pass->block)
    for (int32_t i = 0; i < pass->node_count; ++i) {
      BLOBNBOX* b = pass->nodes[i].blob;
      if (!b) continue;
      b->layout_node = nullptr;
      pass->block->blob_list.append_element(b);
      pass->nodes[i].blob = nullptr;
    }
  free_work(pass);
  // The blobs the stroke filter set aside go back too, so that a retry (or
  // the caller) sees the block as it was.
  if (pass->block)
    filter_blob_list(&pass->oversized, [&](BLOBNBOX* b) {
      pass->block->blob_list.append_element(b);
      return false;
    });
  destroy_all(&pass->oversized);
}

int layout_build_graph(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box, int32_t band_factor,
                       LAYOUT_PASS* pass) {
  if (!instance || !block || !page_box || !pass) return -13;
  if (band_factor <= 2) return 1;
  pass->block = block;
  pass->grown_line_mode = instance->language_code == 2 && instance->recognition_module_type == 0;
  pass->link_limit = pass->grown_line_mode ? 14 : 8;
  if (page_box->null_box()) {
    pass->page_height = 1;
    pass->page_span = 0;
  } else {
    pass->page_span = page_box->top - page_box->bottom;
    pass->page_height = pass->page_span + 1;
  }
  pass->scale = 1.0f;
  // Outline measures the stroke filter took in bands, in blob order, for
  // the nodes of the blobs it kept.
  BLOB_OUTLINE_MEASURE* measures = nullptr;
  int32_t measure_count = 0;
  if (instance->cjk_mode != 1) {
    int status = filter_blobs_by_stroke_width_measured(instance, block, true, &pass->scale, &pass->oversized,
                                                       &measures, &measure_count);
    if (status != 1) return status;
  }
  BLOBNBOX_LIST* lists[4];
  layout_blob_lists(block, true, lists);
  int32_t n = 0;
  for (BLOBNBOX_LIST* l : lists) n += l->length();
  if (n == 0) {
    free(measures);
    destroy_all(&pass->oversized);
    return 1;
  }
  pass->nodes = new_layout_nodes(n);
  if (!pass->nodes) {
    free(measures);
    layout_pass_restore(pass);
    return 2;
  }
  // The blobs in node order; the nodes are then made in bands (the outline
  // walks, and the first writes to the fresh node records, whose page
  // faults are then spread too), the sums taken in node order.
  LAYOUT_NODE* nodes = pass->nodes;
  const int32_t bands = layout_band_count(instance, n);
  NODE_SOURCE* taken_blobs =
      bands > 1 ? static_cast<NODE_SOURCE*>(malloc(sizeof(NODE_SOURCE) * static_cast<size_t>(n))) : nullptr;
  int32_t taken = 0, measured = 0;
  // The kept blobs mostly follow the measured ones in order, past the ones
  // the filter dropped; one it moved to another list is looked up by blob
  // in an index made the first time, and one not found is measured again.
  constexpr int32_t kMeasureLookAhead = 64;
  using BLOB_AT = std::pair<const BLOBNBOX*, int32_t>;
  std::vector<BLOB_AT> by_blob;
  const auto by_pointer = [](const BLOB_AT& x, const BLOB_AT& y) {
    return std::less<const BLOBNBOX*>()(x.first, y.first);
  };
  bool indexed = false;
  auto measure_of = [&](const BLOBNBOX* b) -> const BLOB_OUTLINE_MEASURE* {
    const int32_t ahead = std::min(measure_count, measured + kMeasureLookAhead);
    for (int32_t at = measured; at < ahead; ++at)
      if (measures[at].blob == b) {
        measured = at + 1;
        return &measures[at];
      }
    if (!indexed) {
      indexed = true;
      try {
        by_blob.reserve(static_cast<size_t>(measure_count));
        for (int32_t at = 0; at < measure_count; ++at) by_blob.emplace_back(measures[at].blob, at);
        std::sort(by_blob.begin(), by_blob.end(), by_pointer);
      } catch (const std::bad_alloc&) {
        by_blob.clear();
      }
    }
    const auto it = std::lower_bound(by_blob.begin(), by_blob.end(), std::make_pair(b, int32_t(-1)), by_pointer);
    if (it == by_blob.end() || it->first != b) return nullptr;
    // Past a long run of dropped blobs the order picks up again from here.
    if (it->second >= measured) measured = it->second + 1;
    return &measures[it->second];
  };
  for (int source = 0; source < 4; ++source)
    filter_blob_list(lists[source], [&](BLOBNBOX* b) {
      if (taken_blobs) {
        taken_blobs[taken++] = NODE_SOURCE{b, static_cast<uint8_t>(source), measure_of(b)};
      } else {
        nodes[taken].source_list = static_cast<uint8_t>(source);
        nodes[taken++].blob = b;
      }
      return false;
    });
  const float scale = pass->scale;
  const auto make_nodes = [=](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
      const BLOB_OUTLINE_MEASURE* m = nullptr;
      if (taken_blobs) {
        nodes[i].blob = taken_blobs[i].blob;
        nodes[i].source_list = taken_blobs[i].source;
        m = taken_blobs[i].measure;
      }
      make_node(&nodes[i], i, scale, m);
    }
  };
  try {
    layout_in_bands(n, bands, [&](int32_t, int32_t from, int32_t to) { make_nodes(from, to); });
  } catch (const std::bad_alloc&) {
    // No band could start: the one walk makes them all.
    make_nodes(0, n);
  }
  free(taken_blobs);
  free(measures);
  double stroke_sum = 0;
  int64_t height_sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    stroke_sum += nodes[i].stroke_width;
    const BOX16& b = nodes[i].blob->box;
    if (!b.null_box()) height_sum += b.top - b.bottom;
  }
  pass->node_count = n;
  pass->mean_stroke = stroke_sum / n;
  pass->mean_height = static_cast<int32_t>(height_sum / n);
  layout_set_link_distance(instance, pass);

  int status = pass->heights.init(0, pass->page_span + 2);
  LAYOUT_NODE** sorted = status == 1 ? static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * n)) : nullptr;
  if (status == 1 && !sorted) status = 2;
  if (status == 1) {
    for (int32_t i = 0; i < n; ++i) {
      const BOX16& b = nodes[i].blob->box;
      pass->heights.add(b.null_box() ? 0 : b.top - b.bottom, 1);
    }
    status = sort_by_bottom(pass, sorted);
  }
  SCAN_NODE* scan = status == 1 ? static_cast<SCAN_NODE*>(malloc(sizeof(SCAN_NODE) * n)) : nullptr;
  if (status == 1 && !scan) status = 2;
  if (status == 1) {
    pack_scan_nodes(sorted, n, false, scan);
    COLUMN_INDEX index;
    status = index.build(scan, n);
    if (status == 1) {
      find_containers(instance, pass, sorted, scan, index);
      status = link_graph(instance, pass, sorted, scan, index);
    }
  }
  free(scan);
  free(sorted);
  if (status == 1) status = layout_group_regions(pass);
  if (status != 1) layout_pass_restore(pass);
  return status;
}

int layout_group_regions(LAYOUT_PASS* pass) {
  const int32_t n = pass->node_count;
  pass->regions = new_layout_regions(n);
  pass->stack = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * n));
  pass->visited = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!pass->regions || !pass->stack || !pass->visited) return 2;
  int32_t r = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (pass->visited[i]) continue;
    LAYOUT_REGION* region = &pass->regions[r++];
    LAYOUT_NODE* current = &pass->nodes[i];
    pass->visited[i] = 1;
    current->region_next = nullptr;
    region->first_node = current;
    int32_t top = 0;
    for (;;) {
      current->region = region;
      for (int k = 0; k < current->neighbour_count; ++k) {
        LAYOUT_NODE* q = current->neighbours[k];
        if (pass->visited[q->index]) continue;
        pass->visited[q->index] = 1;
        pass->stack[top++] = q;
      }
      if (top == 0) break;
      LAYOUT_NODE* next = pass->stack[--top];
      next->region_next = nullptr;
      current->region_next = next;
      current = next;
    }
  }
  pass->region_count = r;
  return 1;
}

void layout_set_link_distance(const sdk_instance* instance, LAYOUT_PASS* pass) {
  int32_t base;
  if (instance->cjk_mode != 1) {
    base = (pass->mean_height * 4) / 3;
    if (8 * pass->mean_stroke > base) base = static_cast<int32_t>(8 * pass->mean_stroke);
  } else {
    base = (pass->mean_height * 3) / 2;
    if (10 * pass->mean_stroke > base) base = static_cast<int32_t>(10 * pass->mean_stroke);
  }
  const float reach = instance->scale_x > instance->scale_y ? instance->scale_x : instance->scale_y;
  pass->link_distance = static_cast<int32_t>(static_cast<float>(base) * reach);
}

float region_scale_estimate(sdk_instance*, const LAYOUT_REGION* region) {
  if (!region || !region->first_node) return 1.0f;
  float sum = 0;
  int32_t count = 0;
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next) {
    const BOX16& b = node->blob->box;
    if (b.null_box() || node->stroke_width == 0) continue;
    int32_t w = b.right - b.left, h = b.top - b.bottom;
    float ratio = static_cast<float>(w > h ? w : h) / static_cast<float>(node->stroke_width);
    if (ratio > 5) {
      sum += ratio;
      ++count;
    }
  }
  float mean = count ? sum / count : 0.0f;
  return mean >= 9 ? mean / 8 : 1.0f;
}
