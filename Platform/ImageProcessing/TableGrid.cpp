#include "TableGrid.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <numeric>

namespace vkimgcor {

namespace {

struct UnionFind {
  std::vector<int32_t> parent;
  explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int32_t Find(int32_t i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
  }
  void Unite(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
  }
};

bool Crosses(const Rect& h, const Rect& v, int32_t tol) {
  return v.l < h.r + tol && h.l - tol < v.r && h.t < v.b + tol && v.t - tol < h.b;
}

// One row (or column) boundary: lines whose centres lie close together.
struct Boundary {
  int32_t lo = 0, hi = 0;  // outer extent across the lines
  std::vector<int32_t> members;
};

std::vector<Boundary> Cluster(const std::vector<RulingLine>& lines, const std::vector<int32_t>& ids, bool horizontal,
                              int32_t tol) {
  std::vector<std::pair<int32_t, int32_t>> centres;  // centre x2, line
  for (int32_t id : ids) {
    const Rect& b = lines[size_t(id)].box;
    centres.emplace_back(horizontal ? b.t + b.b : b.l + b.r, id);
  }
  std::sort(centres.begin(), centres.end());
  std::vector<Boundary> out;
  int32_t last = 0;
  for (const auto& [c2, id] : centres) {
    const Rect& b = lines[size_t(id)].box;
    const int32_t lo = horizontal ? b.t : b.l, hi = horizontal ? b.b : b.r;
    if (out.empty() || c2 - last > 2 * tol) {
      out.push_back(Boundary{lo, hi, {id}});
    } else {
      out.back().lo = std::min(out.back().lo, lo);
      out.back().hi = std::max(out.back().hi, hi);
      out.back().members.push_back(id);
    }
    last = c2;
  }
  return out;
}

// Share of [from, to) covered by the boundary's lines (along their length).
double Coverage(const std::vector<RulingLine>& lines, const Boundary& b, bool horizontal, int32_t from, int32_t to) {
  if (to <= from) return 1.0;
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (int32_t id : b.members) {
    const Rect& r = lines[size_t(id)].box;
    const int32_t s = std::max(from, horizontal ? r.l : r.t), e = std::min(to, horizontal ? r.r : r.b);
    if (s < e) spans.emplace_back(s, e);
  }
  std::sort(spans.begin(), spans.end());
  int64_t covered = 0;
  int32_t end = from;
  for (const auto& [s, e] : spans) {
    const int32_t s2 = std::max(s, end);
    if (e > s2) { covered += e - s2; end = e; }
  }
  return double(covered) / double(to - from);
}

// Mostly inside a larger cell: a table (or a grid's cells) drawn in it.
bool Inside(const Rect& inner, const Rect& cell) {
  return inner.Area() < cell.Area() && cell.Intersect(inner).Area() * 10 >= inner.Area() * 9;
}

// The cell, or with holes in it the parts around them: above, beside and
// below each hole (holes side by side make one).
void AppendCarved(const TableCell& c, std::vector<Rect> holes, std::vector<TableCell>& out) {
  if (holes.empty()) {
    out.push_back(c);
    return;
  }
  std::sort(holes.begin(), holes.end(), [](const Rect& a, const Rect& b) { return a.t < b.t; });
  std::vector<Rect> merged;
  for (const Rect& h : holes)
    if (!merged.empty() && h.t < merged.back().b) merged.back().Add(h);
    else merged.push_back(h);
  auto part = [&](const Rect& r) {
    if (r.Empty()) return;
    TableCell piece = c;
    piece.box = r;
    piece.carved = true;
    out.push_back(piece);
  };
  int32_t y = c.box.t;
  for (const Rect& h : merged) {
    part(Rect{c.box.l, y, c.box.r, h.t});
    part(Rect{c.box.l, h.t, h.l, h.b});
    part(Rect{h.r, h.t, c.box.r, h.b});
    y = std::max(y, h.b);
  }
  part(Rect{c.box.l, y, c.box.r, c.box.b});
}

// Each cell carved around the boxes mostly inside it. A cell is never inside
// itself nor its own table (Inside wants a smaller area), so the boxes may
// include them.
std::vector<TableCell> CarvedAround(const std::vector<TableCell>& cells, const std::vector<Rect>& boxes) {
  std::vector<TableCell> out;
  for (const TableCell& c : cells) {
    std::vector<Rect> holes;
    for (const Rect& b : boxes)
      if (Inside(b, c.box)) holes.push_back(c.box.Intersect(b));
    AppendCarved(c, std::move(holes), out);
  }
  return out;
}

}  // namespace

std::vector<TableGrid> FindTables(const std::vector<RulingLine>& lines, int32_t tol, bool oneCell) {
  const size_t n = lines.size();
  UnionFind groups(n);
  for (size_t i = 0; i < n; ++i) {
    if (!lines[i].horizontal) continue;
    for (size_t j = 0; j < n; ++j)
      if (!lines[j].horizontal && Crosses(lines[i].box, lines[j].box, tol)) groups.Unite(int32_t(i), int32_t(j));
  }
  std::map<int32_t, std::vector<int32_t>> members;
  for (size_t i = 0; i < n; ++i) members[groups.Find(int32_t(i))].push_back(int32_t(i));

  std::vector<TableGrid> tables;
  for (const auto& [root, ids] : members) {
    std::vector<int32_t> hs, vs;
    for (int32_t id : ids) (lines[size_t(id)].horizontal ? hs : vs).push_back(id);
    if (hs.size() < 2 || vs.size() < 2) continue;
    std::vector<Boundary> rowsB = Cluster(lines, hs, true, tol);
    std::vector<Boundary> colsB = Cluster(lines, vs, false, tol);
    // Open tables: rules running well past the outermost crossing rules end
    // a row or column of cells of their own where the frame would be.
    auto extend = [&](std::vector<Boundary>& bounds, const std::vector<int32_t>& across, bool horizontal) {
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (int32_t id : across) {
        const Rect& b = lines[size_t(id)].box;
        lo = std::min(lo, horizontal ? b.t : b.l);
        hi = std::max(hi, horizontal ? b.b : b.r);
      }
      const int32_t reach = 4 * tol;
      if (lo < bounds.front().lo - reach) bounds.insert(bounds.begin(), Boundary{lo, lo, {}});
      if (hi > bounds.back().hi + reach) bounds.push_back(Boundary{hi, hi, {}});
    };
    extend(rowsB, vs, true);
    extend(colsB, hs, false);
    if (rowsB.size() < 2 || colsB.size() < 2) continue;
    const int32_t R = int32_t(rowsB.size()) - 1, C = int32_t(colsB.size()) - 1;
    if (R == 1 && C == 1 && !oneCell) continue;

    UnionFind cells(size_t(R) * size_t(C));
    for (int32_t i = 0; i < R; ++i)
      for (int32_t j = 0; j < C; ++j) {
        if (j + 1 < C && Coverage(lines, colsB[size_t(j + 1)], false, rowsB[size_t(i)].hi, rowsB[size_t(i + 1)].lo) < 0.5)
          cells.Unite(i * C + j, i * C + j + 1);
        if (i + 1 < R && Coverage(lines, rowsB[size_t(i + 1)], true, colsB[size_t(j)].hi, colsB[size_t(j + 1)].lo) < 0.5)
          cells.Unite(i * C + j, (i + 1) * C + j);
      }
    TableGrid grid;
    grid.rows = R;
    grid.columns = C;
    grid.lines = ids;
    for (int32_t id : ids) grid.box.Add(lines[size_t(id)].box);
    // Each merged group's grid bound, emitted at its top-left grid cell.
    std::map<int32_t, std::array<int32_t, 4>> span;  // root -> i0, j0, i1, j1
    for (int32_t i = 0; i < R; ++i)
      for (int32_t j = 0; j < C; ++j) {
        const int32_t root = cells.Find(i * C + j);
        auto it = span.find(root);
        if (it == span.end()) span[root] = {i, j, i, j};
        else {
          auto& s = it->second;
          s[0] = std::min(s[0], i); s[1] = std::min(s[1], j); s[2] = std::max(s[2], i); s[3] = std::max(s[3], j);
        }
      }
    std::vector<std::array<int32_t, 4>> ordered;
    for (const auto& [r, s] : span) ordered.push_back(s);
    std::sort(ordered.begin(), ordered.end());
    for (const auto& s : ordered) {
      TableCell cell;
      cell.row = s[0];
      cell.column = s[1];
      cell.box = Rect{colsB[size_t(s[1])].hi, rowsB[size_t(s[0])].hi, colsB[size_t(s[3] + 1)].lo,
                      rowsB[size_t(s[2] + 1)].lo};
      if (cell.box.Empty()) continue;
      grid.cells.push_back(cell);
    }
    // A merged cell that is not a rectangle of the grid (a cell holding a
    // smaller table whose rules meet its own) has the other cells inside its
    // bound: it keeps only the parts around them.
    std::vector<Rect> boxes;
    for (const TableCell& c : grid.cells) boxes.push_back(c.box);
    grid.cells = CarvedAround(grid.cells, boxes);
    if (!grid.cells.empty()) tables.push_back(std::move(grid));
  }
  return tables;
}

void CarveNestedTables(std::vector<TableGrid>& tables) {
  std::vector<Rect> boxes;
  for (const TableGrid& t : tables) boxes.push_back(t.box);
  for (TableGrid& t : tables) t.cells = CarvedAround(t.cells, boxes);
}

}  // namespace vkimgcor
