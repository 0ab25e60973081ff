#include "layout/raster_growth.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"
#include "layout/node_links.h"
#include "layout/threaded_layout_pass.h"
#include "vkkrn_threads.h"

namespace {

const int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// A claim waiting in a band's queue: its cell in the band's raster, its
// owner (node index) and where it came from: the queue entry it was claimed
// from, or for a seeding claim its place in the serial seeding (node cell in
// page raster order, then step). Its place in the serial queue of its ring
// is (seed, steps since the seed), which a link made from it looks up.
struct BAND_CLAIM {
  uint32_t cell;
  uint32_t owner;
  uint32_t from;
};

// A link a band's own rows made, with its place in the serial order.
struct BAND_LINK {
  int32_t ring;
  uint8_t step;
  uint64_t seed;
  uint64_t path_high;
  uint64_t path_low;
  uint32_t a;
  uint32_t b;
};

bool link_before(const BAND_LINK& p, const BAND_LINK& q) {
  if (p.ring != q.ring) return p.ring < q.ring;
  if (p.seed != q.seed) return p.seed < q.seed;
  if (p.path_high != q.path_high) return p.path_high < q.path_high;
  if (p.path_low != q.path_low) return p.path_low < q.path_low;
  return p.step < q.step;
}

struct BAND_WORK {
  const LAYOUT_NODE* nodes;
  int32_t node_count;
  BOX16 page;
  int32_t rows;
  int32_t columns;
  int32_t first_row;  // rows of the band's raster: [first_row, end_row)
  int32_t end_row;
  int32_t own_first;  // the band's own rows: [own_first, own_end)
  int32_t own_end;
  int32_t link_distance;
  std::vector<BAND_LINK> paint_links;  // ring -1: (node, row, column) in seed, step 0
  std::vector<BAND_LINK> links;
  int status;
  volatile int* pending;
  VKWaitEvent* done;
};

// Grows the band's raster exactly as the serial form grows the page and
// keeps the first link of each pair made from the band's own rows (a pair
// refused once is refused again: lists never shrink). The raster holds node
// index + 1, 0 for an empty cell.
int grow_band(BAND_WORK* w) {
  const int32_t columns = w->columns, height = w->end_row - w->first_row;
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(height);
  uint32_t* raster = static_cast<uint32_t*>(malloc(cells * sizeof(uint32_t)));
  uint8_t* visited = static_cast<uint8_t*>(calloc(cells, 1));
  if (!raster || !visited) {
    free(raster);
    free(visited);
    return 2;
  }
  memset(raster, 0, cells * sizeof(uint32_t));
  const int32_t step_offset[4] = {-1, -columns, 1, columns};
  int status = 1;
  try {
    std::vector<BAND_CLAIM> queue;
    queue.reserve(cells);  // each cell is queued once at most
    std::unordered_set<uint64_t> pairs;
    // Painting, node after node: a cell keeps the first node painted on it;
    // a later node on it is linked to that one (an overlap).
    for (int32_t i = 0; i < w->node_count; ++i) {
      const BOX16& box = w->nodes[i].blob->box;
      if (!(box.top > box.bottom && box.right > box.left)) continue;
      const int32_t y0 = std::max(w->first_row, std::max(0, box.bottom - w->page.bottom));
      const int32_t y1 = std::min(w->end_row, std::min(w->rows, box.top - w->page.bottom));
      const int32_t x0 = std::max(0, box.left - w->page.left), x1 = std::min(columns, box.right - w->page.left);
      const uint32_t me = static_cast<uint32_t>(i) + 1;
      for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = raster + static_cast<size_t>(y - w->first_row) * columns;
        const bool own = y >= w->own_first && y < w->own_end;
        for (int32_t x = x0; x < x1; ++x) {
          if (!row[x]) {
            row[x] = me;
          } else if (row[x] != me && own) {
            const uint64_t a = row[x] - 1, b = static_cast<uint64_t>(i);
            if (pairs.insert(a < b ? (a << 32) | b : (b << 32) | a).second)
              w->paint_links.push_back(BAND_LINK{-1, 0, (static_cast<uint64_t>(i) << 32) | static_cast<uint32_t>(y),
                                                 0, static_cast<uint64_t>(x), row[x] - 1, static_cast<uint32_t>(i)});
          }
        }
      }
    }
    pairs.clear();
    const uint32_t own_first = static_cast<uint32_t>(w->own_first - w->first_row) * static_cast<uint32_t>(columns);
    const uint32_t own_end = static_cast<uint32_t>(w->own_end - w->first_row) * static_cast<uint32_t>(columns);
    size_t seeds = 0;
    auto is_new = [&](uint32_t a, uint32_t b) {
      const uint64_t i = a, j = b;
      return pairs.insert(i < j ? (i << 32) | j : (j << 32) | i).second;
    };
    // Seeding: the empty or foreign neighbours of every painted cell.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < columns; ++x) {
        const uint32_t here = static_cast<uint32_t>(y) * static_cast<uint32_t>(columns) + static_cast<uint32_t>(x);
        const uint32_t p = raster[here];
        if (!p) continue;
        for (int s = 0; s < 4; ++s) {
          const int32_t cx = x + kSteps[s][0], cy = y + kSteps[s][1];
          if (cx < 0 || cy < 0 || cx >= columns || cy >= height) continue;
          const uint32_t c = static_cast<uint32_t>(cy) * static_cast<uint32_t>(columns) + static_cast<uint32_t>(cx);
          if (visited[c]) continue;
          const uint64_t seed = (static_cast<uint64_t>(y + w->first_row) * columns + x) * 4 + s;
          const uint32_t q = raster[c];
          if (q && q != p && here >= own_first && here < own_end && is_new(p - 1, q - 1))
            w->links.push_back(BAND_LINK{0, static_cast<uint8_t>(s), seed, 0, 0, p - 1, q - 1});
          queue.push_back(BAND_CLAIM{c, p, static_cast<uint32_t>(seed)});
          visited[c] = 1;
        }
      }
    seeds = queue.size();
    // The place of a queued claim in the serial order: its seed and the
    // steps taken since, two bits each, first step highest.
    auto place = [&](size_t e, uint64_t* seed, uint64_t* high, uint64_t* low) {
      uint64_t h = 0, l = 0;
      int shift = 0;
      while (e >= seeds) {
        const BAND_CLAIM& child = queue[e];
        const BAND_CLAIM& parent = queue[child.from];
        const int32_t d = static_cast<int32_t>(child.cell) - static_cast<int32_t>(parent.cell);
        uint64_t s = 0;
        while (step_offset[s] != d) ++s;
        if (shift < 64)
          l |= s << shift;
        else
          h |= s << (shift - 64);
        shift += 2;
        e = child.from;
      }
      *seed = queue[e].from;
      *high = h;
      *low = l;
    };
    // Rings. Their lists may have another limit than the seeding's, so a
    // pair refused while seeding is tried again.
    pairs.clear();
    if (!queue.empty() && w->link_distance > 1) {
      size_t from = 0;
      for (int32_t k = 1;; ++k) {
        const size_t to = queue.size();
        for (size_t e = from; e < to; ++e) {
          const BAND_CLAIM entry = queue[e];
          raster[entry.cell] = entry.owner;
          const bool own = entry.cell >= own_first && entry.cell < own_end;
          const int32_t x = static_cast<int32_t>(entry.cell % static_cast<uint32_t>(columns));
          const int32_t y = static_cast<int32_t>(entry.cell / static_cast<uint32_t>(columns));
          for (int s = 0; s < 4; ++s) {
            const int32_t nx = x + kSteps[s][0], ny = y + kSteps[s][1];
            if (nx < 0 || ny < 0 || nx >= columns || ny >= height) continue;
            const uint32_t c = entry.cell + static_cast<uint32_t>(step_offset[s]);
            const uint32_t other = raster[c];
            if (other && other != entry.owner) {
              if (own && is_new(entry.owner - 1, other - 1)) {
                BAND_LINK link{k, static_cast<uint8_t>(s), 0, 0, 0, entry.owner - 1, other - 1};
                place(e, &link.seed, &link.path_high, &link.path_low);
                w->links.push_back(link);
              }
            } else if (!other && !visited[c]) {
              visited[c] = 1;
              queue.push_back(BAND_CLAIM{c, entry.owner, static_cast<uint32_t>(e)});
            }
          }
        }
        if (k + 1 >= w->link_distance || queue.size() == to) break;
        from = to;
      }
    }
  } catch (const std::bad_alloc&) {
    status = 2;
  }
  free(raster);
  free(visited);
  return status;
}

int run_band(void* context) {
  BAND_WORK* w = static_cast<BAND_WORK*>(context);
  w->status = grow_band(w);
  VKWaitEvent* done = w->done;
  if (VKThreadToolsUnmanaged::VKInterlockedDecrement(w->pending) == 0) done->Set();
  return 0;
}

}  // namespace

int grow_raster_links_serial(sdk_instance* instance, LAYOUT_NODE*** node_rows, int32_t columns, int32_t rows,
                             int32_t link_distance, bool limit8) {
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  uint8_t* visited_cells = static_cast<uint8_t*>(calloc(cells, 1));
  uint8_t** visited = static_cast<uint8_t**>(malloc(sizeof(uint8_t*) * static_cast<size_t>(rows)));
  CELL_CLAIM* queue = static_cast<CELL_CLAIM*>(malloc(sizeof(CELL_CLAIM) * cells));
  if (!visited_cells || !visited || !queue) {
    free(visited_cells);
    free(visited);
    free(queue);
    return 2;
  }
  for (int32_t r = 0; r < rows; ++r) visited[r] = visited_cells + static_cast<size_t>(r) * columns;
  int32_t queued = 0;
  link_raster_neighbours_unsorted(instance, queue, &queued, visited, node_rows, columns, rows);
  if (queued > 0 && link_distance > 1) {
    int32_t from = 0;
    for (int32_t k = 1;; ++k) {
      const int32_t to = queued;
      for (int32_t e = from; e < to; ++e) {
        const CELL_CLAIM entry = queue[e];
        node_rows[entry.row][entry.column] = entry.owner;
        for (const auto& s : kSteps) {
          const int32_t x = entry.column + s[0], y = entry.row + s[1];
          if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
          LAYOUT_NODE* other = node_rows[y][x];
          if (other && other != entry.owner) {
            link_nodes_unsorted(instance, entry.owner, other, k, limit8);
          } else if (!other && !visited[y][x]) {
            visited[y][x] = 1;
            queue[queued++] = CELL_CLAIM{x, y, entry.owner};
          }
        }
      }
      if (k + 1 >= link_distance || queued == to) break;
      from = to;
    }
  }
  free(visited_cells);
  free(visited);
  free(queue);
  return 1;
}

void paint_raster_node(sdk_instance* instance, LAYOUT_NODE* node, const BOX16& page, LAYOUT_NODE*** node_rows,
                       int32_t columns, int32_t rows, bool limit8) {
  const BOX16& box = node->blob->box;
  if (!(box.top > box.bottom && box.right > box.left)) return;
  const int32_t y0 = std::max(0, box.bottom - page.bottom), y1 = std::min(rows, box.top - page.bottom);
  const int32_t x0 = std::max(0, box.left - page.left), x1 = std::min(columns, box.right - page.left);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      LAYOUT_NODE*& cell = node_rows[y][x];
      if (!cell)
        cell = node;
      else if (cell != node)
        link_nodes_unsorted(instance, cell, node, 0, limit8);
    }
}

int grow_raster_links_banded(sdk_instance* instance, LAYOUT_NODE* nodes, int32_t node_count, const BOX16& page,
                             int32_t columns, int32_t rows, int32_t link_distance, bool limit8, bool seed_limit8,
                             int32_t band_count, bool* banded) {
  *banded = false;
  // A claim of the last ring descends through link_distance - 1 steps; its
  // path must fit 128 bits. A band reads its neighbours' rows out to the
  // farthest ring and one more (a claim there is made from one row further).
  // Bands at least twice the overlap high, so the work grows by half at most.
  // Seeds are counted in 32 bits.
  if (link_distance > 64 || columns <= 0 || node_count <= 0 ||
      static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) * 4 >= (1ull << 32))
    return 1;
  const int32_t overlap = (link_distance > 1 ? link_distance : 1) + 2;
  band_count = std::min(band_count, rows / (2 * overlap));
  if (band_count < 2) return 1;
  const int32_t own_rows = (rows + band_count - 1) / band_count;
  std::vector<BAND_WORK> work;
  try {
    work.resize(static_cast<size_t>(band_count));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  VKWaitEvent done;
  if (done.Create(0, 0) != 1) return 2;
  volatile int pending = 0;
  int32_t bands = 0;
  for (int32_t first = 0; first < rows; first += own_rows, ++bands) {
    BAND_WORK& w = work[static_cast<size_t>(bands)];
    w.nodes = nodes;
    w.node_count = node_count;
    w.page = page;
    w.rows = rows;
    w.columns = columns;
    w.own_first = first;
    w.own_end = std::min(rows, first + own_rows);
    w.first_row = std::max(0, first - overlap);
    w.end_row = std::min(rows, w.own_end + overlap);
    w.link_distance = link_distance;
    w.status = 1;
    w.pending = &pending;
    w.done = &done;
  }
  pending = bands;
  for (int32_t b = 0; b < bands; ++b)
    if (VKThreadPool::QueueUserWorkItem(run_band, &work[static_cast<size_t>(b)], 0) != 1)
      run_band(&work[static_cast<size_t>(b)]);  // not queued: grown here
  done.WaitOne(VK_INFINITE);
  for (int32_t b = 0; b < bands; ++b)
    if (work[static_cast<size_t>(b)].status != 1) return work[static_cast<size_t>(b)].status;
  *banded = true;
  // Overlaps first, in painting order (node, row, column).
  {
    std::vector<size_t> at(static_cast<size_t>(bands), 0);
    for (;;) {
      int32_t pick = -1;
      for (int32_t b = 0; b < bands; ++b) {
        const std::vector<BAND_LINK>& links = work[static_cast<size_t>(b)].paint_links;
        const size_t i = at[static_cast<size_t>(b)];
        if (i >= links.size()) continue;
        if (pick < 0 ||
            link_before(links[i], work[static_cast<size_t>(pick)].paint_links[at[static_cast<size_t>(pick)]]))
          pick = b;
      }
      if (pick < 0) break;
      const BAND_LINK& l = work[static_cast<size_t>(pick)].paint_links[at[static_cast<size_t>(pick)]++];
      link_nodes_unsorted(instance, &nodes[l.a], &nodes[l.b], 0, limit8);
    }
  }
  // Seeding links next, in raster order: band after band.
  std::vector<size_t> next(static_cast<size_t>(bands), 0);
  for (int32_t b = 0; b < bands; ++b) {
    const std::vector<BAND_LINK>& links = work[static_cast<size_t>(b)].links;
    size_t& i = next[static_cast<size_t>(b)];
    for (; i < links.size() && links[i].ring == 0; ++i) link_nodes_unsorted(instance, &nodes[links[i].a], &nodes[links[i].b], 0, seed_limit8);
  }
  // Ring links from every band, merged in the serial order.
  for (;;) {
    int32_t pick = -1;
    for (int32_t b = 0; b < bands; ++b) {
      const std::vector<BAND_LINK>& links = work[static_cast<size_t>(b)].links;
      const size_t i = next[static_cast<size_t>(b)];
      if (i >= links.size()) continue;
      if (pick < 0 ||
          link_before(links[i], work[static_cast<size_t>(pick)].links[next[static_cast<size_t>(pick)]]))
        pick = b;
    }
    if (pick < 0) break;
    const BAND_LINK& l = work[static_cast<size_t>(pick)].links[next[static_cast<size_t>(pick)]++];
    link_nodes_unsorted(instance, &nodes[l.a], &nodes[l.b], l.ring, limit8);
  }
  return 1;
}
