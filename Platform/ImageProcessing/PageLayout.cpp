#include "PageLayout.h"

#include <cmath>

#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkworkthreads.h"

namespace vkimgcor {

namespace {

// Sizes in pixels, from the page's resolution and its text.
struct Scale {
  int32_t dpi = 150;
  int32_t textHeight = 12;  // median height of character-sized components
};

int32_t PageDpi(const BITMAPHANDLE& b) {
  const int32_t r = b.XResolution;
  return r >= 72 && r <= 2400 ? r : 150;
}

int32_t TextHeight(const std::vector<Component>& comps, int32_t dpi) {
  // Specks and halftone dots are far more numerous than letters: only
  // shapes at least as tall as the x-height of 6-point type count.
  const int32_t least = std::max(3, dpi / 36);
  std::vector<int32_t> heights;
  for (const Component& c : comps)
    if (c.pixels >= 3 && c.box.H() >= least && c.box.H() <= dpi && c.box.W() <= dpi) heights.push_back(c.box.H());
  if (heights.empty()) return std::max(6, dpi / 12);
  auto mid = heights.begin() + std::ptrdiff_t(heights.size() / 2);
  std::nth_element(heights.begin(), mid, heights.end());
  return std::max(4, *mid);
}

// Bands of boxes along y: the text lines of a block.
std::vector<Rect> Bands(std::vector<Rect> boxes, int32_t textHeight) {
  std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.t < b.t; });
  std::vector<Rect> bands;
  for (const Rect& b : boxes) {
    if (!bands.empty() && b.t < bands.back().b) bands.back().Add(b);
    else bands.push_back(b);
  }
  // A band much lower than a line (dots, accents, a hyphen's row) joins the
  // nearer neighbour when it is close.
  for (size_t i = 0; i < bands.size() && bands.size() > 1;) {
    if (bands[i].H() * 10 >= textHeight * 4) { ++i; continue; }
    const int32_t up = i > 0 ? bands[i].t - bands[i - 1].b : INT32_MAX;
    const int32_t down = i + 1 < bands.size() ? bands[i + 1].t - bands[i].b : INT32_MAX;
    const int32_t gap = std::min(up, down);
    if (gap * 10 >= textHeight * 6) { ++i; continue; }
    if (up <= down) {
      bands[i - 1].Add(bands[i]);
      bands.erase(bands.begin() + std::ptrdiff_t(i));
    } else {
      bands[i + 1].Add(bands[i]);
      bands.erase(bands.begin() + std::ptrdiff_t(i));
    }
  }
  return bands;
}

// Along x: how many separate columns of ink a cell holds.
size_t ColumnBands(std::vector<Rect> boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.l < b.l; });
  size_t n = 0;
  int32_t end = INT32_MIN;
  for (const Rect& b : boxes) {
    if (b.l >= end) ++n;
    end = std::max(end, b.r);
  }
  return n;
}

// Dark share of a line of pixels inside the mask.
double LineInk(const InkMask& mask, bool horizontal, int32_t at, int32_t from, int32_t to) {
  if (to <= from) return 0;
  int32_t n = 0;
  for (int32_t i = from; i < to; ++i) n += horizontal ? mask.At(i, at) : mask.At(at, i);
  return double(n) / double(to - from);
}

// A small square whose four sides are solid lines, empty or marked inside.
bool IsCheckBox(const InkMask& mask, const Component& c, const Scale& s, int32_t maxSide, bool strict) {
  const Rect& b = c.box;
  const int32_t w = b.W(), h = b.H();
  const int32_t minSide = std::max(6, s.dpi / 20);
  if (w < minSide || h < minSide || w > maxSide || h > maxSide) return false;
  const double aspect = double(std::max(w, h)) / double(std::min(w, h));
  if (aspect > (strict ? 1.12 : 1.25)) return false;
  const double solid = strict ? 0.95 : 0.85;
  auto side = [&](bool horizontal, bool first) {
    double best = 0;
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t at = horizontal ? (first ? b.t + k : b.b - 1 - k) : (first ? b.l + k : b.r - 1 - k);
      best = std::max(best, horizontal ? LineInk(mask, true, at, b.l, b.r) : LineInk(mask, false, at, b.t, b.b));
    }
    return best >= solid;
  };
  return side(true, true) && side(true, false) && side(false, true) && side(false, false);
}

}  // namespace

namespace pagelayout_detail {

namespace {

// Adds `rows` mask rows from `first` into per-column sums.
template <typename Sum>
void AddColumns(const InkMask& mask, int32_t first, int32_t rows, std::vector<Sum>& col) {
  std::fill(col.begin(), col.end(), Sum(0));
  Sum* c = col.data();
  for (int32_t y = first; y < first + rows; ++y) {
    const uint8_t* row = mask.Row(y);
    for (int32_t x = 0; x < mask.width; ++x) c[x] = Sum(c[x] + row[x]);
  }
}

template <typename Sum>
void TileSums(const InkMask& mask, int32_t tile, int32_t gw, int32_t gh, size_t asked, std::vector<int32_t>& ink) {
  // Bands of tile rows, each with its own column sums.
  const size_t bands = PassBands(int64_t(mask.width) * mask.height, gh, asked);
  vk::OnWorkThreads(bands, [&](size_t band) {
    std::vector<Sum> col(size_t(mask.width));
    for (int32_t ty = BandRow(gh, bands, band); ty < BandRow(gh, bands, band + 1); ++ty) {
      AddColumns(mask, ty * tile, std::min(tile, mask.height - ty * tile), col);
      int32_t* line = ink.data() + size_t(ty) * size_t(gw);
      for (int32_t tx = 0, x0 = 0; tx < gw; ++tx, x0 += tile) {
        const int32_t x1 = std::min(mask.width, x0 + tile);
        int32_t sum = 0;
        for (int32_t x = x0; x < x1; ++x) sum += int32_t(col[size_t(x)]);
        line[tx] = sum;
      }
    }
  });
}

}  // namespace

std::vector<int32_t> TileInk(const InkMask& mask, int32_t tile, size_t bands) {
  const int32_t gw = (mask.width + tile - 1) / tile, gh = (mask.height + tile - 1) / tile;
  std::vector<int32_t> ink(size_t(gw) * size_t(gh), 0);
  // Each band of tile rows is summed down the columns first, then across
  // each tile: one pass of wide adds instead of a short sum per tile and row.
  if (tile <= 65535 / 255)
    TileSums<uint16_t>(mask, tile, gw, gh, bands, ink);
  else
    TileSums<uint32_t>(mask, tile, gw, gh, bands, ink);
  return ink;
}

// Regions where tiles of about a character's size are densely inked over
// several characters in both directions: halftone and dithered pictures,
// which fall apart into many small components.
std::vector<Rect> DenseRegions(const InkMask& mask, int32_t tile, double level, size_t bands) {
  const int32_t gw = (mask.width + tile - 1) / tile, gh = (mask.height + tile - 1) / tile;
  const std::vector<int32_t> ink = TileInk(mask, tile, bands);
  std::vector<uint8_t> dense(ink.size(), 0);
  for (int32_t ty = 0; ty < gh; ++ty)
    for (int32_t tx = 0; tx < gw; ++tx) {
      const int32_t tw = std::min(tile, mask.width - tx * tile), th = std::min(tile, mask.height - ty * tile);
      dense[size_t(ty) * size_t(gw) + size_t(tx)] = ink[size_t(ty) * size_t(gw) + size_t(tx)] >= level * tw * th;
    }
  std::vector<Rect> out;
  std::vector<int32_t> stack;
  for (size_t start = 0; start < dense.size(); ++start) {
    if (dense[start] != 1) continue;
    Rect cells;
    int64_t count = 0;
    dense[start] = 2;
    stack.assign(1, int32_t(start));
    while (!stack.empty()) {
      const int32_t i = stack.back();
      stack.pop_back();
      const int32_t tx = i % gw, ty = i / gw;
      cells.Add(Rect{tx, ty, tx + 1, ty + 1});
      ++count;
      const int32_t nb[4][2] = {{tx - 1, ty}, {tx + 1, ty}, {tx, ty - 1}, {tx, ty + 1}};
      for (const auto& p : nb)
        if (p[0] >= 0 && p[0] < gw && p[1] >= 0 && p[1] < gh && dense[size_t(p[1]) * size_t(gw) + size_t(p[0])] == 1) {
          dense[size_t(p[1]) * size_t(gw) + size_t(p[0])] = 2;
          stack.push_back(p[1] * gw + p[0]);
        }
    }
    if (cells.W() >= 4 && cells.H() >= 4 && count * 2 >= cells.Area())
      out.push_back(Rect{cells.l * tile, cells.t * tile, std::min(mask.width, cells.r * tile),
                         std::min(mask.height, cells.b * tile)});
  }
  return out;
}

// Marks as noise (1) each small text component with no larger one within a
// text height of it.
void DropLoneSpecks(const std::vector<Component>& comps, int32_t th, std::vector<uint8_t>& role) {
  const int32_t small = std::max(2, th / 3);
  auto isSmall = [&](const Component& c) { return c.box.W() <= small && c.box.H() <= small; };
  // Larger components by cell of a text height, in one array of cells (the
  // boxes lie on the page, so the grid is the page's in cells); each cell's
  // members in order, as counting then filling lays them out.
  int32_t gw = 0, gh = 0;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (role[i] != 0 || isSmall(comps[i])) continue;
    gw = std::max(gw, (comps[i].box.r - 1) / th + 1);
    gh = std::max(gh, (comps[i].box.b - 1) / th + 1);
  }
  const size_t cells = size_t(gw) * size_t(gh);
  std::vector<int32_t> start(cells + 1, 0);
  auto cellsOf = [&](const Rect& b, auto&& f) {
    for (int32_t gy = b.t / th; gy <= (b.b - 1) / th; ++gy)
      for (int32_t gx = b.l / th; gx <= (b.r - 1) / th; ++gx) f(size_t(gy) * size_t(gw) + size_t(gx));
  };
  for (size_t i = 0; i < comps.size(); ++i)
    if (role[i] == 0 && !isSmall(comps[i])) cellsOf(comps[i].box, [&](size_t c) { ++start[c + 1]; });
  for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  std::vector<int32_t> members(static_cast<size_t>(start[cells]));
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < comps.size(); ++i)
    if (role[i] == 0 && !isSmall(comps[i]))
      cellsOf(comps[i].box, [&](size_t c) { members[size_t(fill[c]++)] = int32_t(i); });
  for (size_t i = 0; i < comps.size(); ++i) {
    if (role[i] != 0 || !isSmall(comps[i])) continue;
    const Rect& b = comps[i].box;
    const Rect near{b.l - th, b.t - th, b.r + th, b.b + th};
    bool found = false;
    const int32_t gy1 = std::min(gh - 1, std::max(0, near.b - 1) / th);
    const int32_t gx1 = std::min(gw - 1, std::max(0, near.r - 1) / th);
    for (int32_t gy = std::max(0, near.t) / th; gy <= gy1 && !found; ++gy)
      for (int32_t gx = std::max(0, near.l) / th; gx <= gx1 && !found; ++gx) {
        const size_t c = size_t(gy) * size_t(gw) + size_t(gx);
        for (int32_t k = start[c]; k < start[c + 1]; ++k)
          if (near.Intersects(comps[size_t(members[size_t(k)])].box)) { found = true; break; }
      }
    if (!found) role[i] = 1;
  }
}

}  // namespace pagelayout_detail

namespace {

struct Item {
  Rect box;
  int32_t kind = 0;  // 0 text component, else VK_AREA_GRAPHIC or VK_AREA_TABLE
  int32_t ref = -1;  // table or graphic number
};

// Items merged along one axis: runs of overlapping extents.
struct Segment {
  std::vector<int32_t> members;
  int32_t start = 0, end = 0;
  bool hasArea = false;
};

std::vector<Segment> Segments(const std::vector<Item>& items, std::vector<int32_t>& group, bool alongY) {
  auto lo = [&](int32_t i) { return alongY ? items[size_t(i)].box.t : items[size_t(i)].box.l; };
  auto hi = [&](int32_t i) { return alongY ? items[size_t(i)].box.b : items[size_t(i)].box.r; };
  std::sort(group.begin(), group.end(), [&](int32_t a, int32_t b) { return lo(a) < lo(b); });
  std::vector<Segment> out;
  for (int32_t i : group) {
    if (out.empty() || lo(i) >= out.back().end) {
      out.emplace_back();
      out.back().start = lo(i);
      out.back().end = hi(i);
    }
    Segment& s = out.back();
    s.members.push_back(i);
    s.end = std::max(s.end, hi(i));
    s.hasArea = s.hasArea || items[size_t(i)].kind != 0;
  }
  return out;
}

// White columns at least `threshold` wide between the items.
std::vector<std::pair<int32_t, int32_t>> Gutters(const std::vector<Item>& items, std::vector<int32_t> group,
                                                 int32_t threshold) {
  std::vector<std::pair<int32_t, int32_t>> out;
  const std::vector<Segment> columns = Segments(items, group, false);
  for (size_t k = 1; k < columns.size(); ++k)
    if (columns[k].start - columns[k - 1].end >= threshold) out.emplace_back(columns[k - 1].end, columns[k].start);
  return out;
}

bool SharedGutter(const std::vector<std::pair<int32_t, int32_t>>& a, const std::vector<std::pair<int32_t, int32_t>>& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (x.first < y.second && y.first < x.second) return true;
  return false;
}

// Splits a group at white gaps along one axis; the score says how clear the
// best gap is (0: none qualifies).
double CutScore(const std::vector<Item>& items, std::vector<int32_t>& group, bool alongY, int32_t threshold,
                int32_t gutter, std::vector<std::vector<int32_t>>& parts) {
  const std::vector<Segment> segs = Segments(items, group, alongY);
  parts.clear();
  // Gaps wide enough to divide text, and the bands of text between them.
  std::vector<size_t> wide{0};
  for (size_t k = 1; k < segs.size(); ++k)
    if (segs[k].start - segs[k - 1].end >= threshold) wide.push_back(k);
  wide.push_back(segs.size());
  auto band = [&](size_t from, size_t to) {
    std::vector<int32_t> m;
    for (size_t k = from; k < to; ++k) m.insert(m.end(), segs[k].members.begin(), segs[k].members.end());
    return m;
  };
  double best = 0;
  std::vector<int32_t> current = segs.empty() ? std::vector<int32_t>{} : segs[0].members;
  size_t w = 1;  // wide[w] is the next wide gap at or after k
  for (size_t k = 1; k < segs.size(); ++k) {
    while (wide[w] < k) ++w;
    const int32_t gap = segs[k].start - segs[k - 1].end;
    double score = 0;
    if (segs[k].hasArea || segs[k - 1].hasArea) {
      // Pictures and tables stand apart from text at any gap.
      score = 1.0 + double(gap) / threshold;
    } else if (wide[w] == k) {
      score = double(gap) / threshold;
      // A gap across the page that falls between paragraphs of columns
      // running on below it is not where the page divides: the text on
      // either side shares a gutter.
      if (alongY && SharedGutter(Gutters(items, band(wide[w - 1], k), gutter),
                                 Gutters(items, band(k, wide[w + 1]), gutter)))
        score = 0;
    }
    if (score > 0) {
      best = std::max(best, score);
      parts.push_back(std::move(current));
      current.clear();
    }
    current.insert(current.end(), segs[k].members.begin(), segs[k].members.end());
  }
  parts.push_back(std::move(current));
  return parts.size() > 1 ? best : 0;
}

void CutIntoBlocks(const std::vector<Item>& items, int32_t hThreshold, int32_t vThreshold,
                   std::vector<std::vector<int32_t>>& leaves) {
  std::vector<std::vector<int32_t>> stack(1);
  for (size_t i = 0; i < items.size(); ++i) stack[0].push_back(int32_t(i));
  if (items.empty()) return;
  std::vector<std::vector<int32_t>> byRows, byColumns;
  while (!stack.empty()) {
    std::vector<int32_t> group = std::move(stack.back());
    stack.pop_back();
    if (group.size() < 2) { leaves.push_back(std::move(group)); continue; }
    std::vector<int32_t> g2 = group;
    const double rows = CutScore(items, group, true, hThreshold, vThreshold, byRows);
    const double columns = CutScore(items, g2, false, vThreshold, vThreshold, byColumns);
    if (rows == 0 && columns == 0) { leaves.push_back(std::move(group)); continue; }
    std::vector<std::vector<int32_t>>& parts = rows >= columns ? byRows : byColumns;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) stack.push_back(std::move(*it));
  }
}

// A form's labels: one line of text left of each of several rows of a ruled
// table (its boxes), and no other text beside it, read with their rows as
// the table's first column. The label components join the table (role 3).
void JoinRowLabels(const std::vector<Component>& comps, std::vector<uint8_t>& role, const Scale& s, TableGrid& t) {
  // The rows: the bands of the table's first cells.
  std::vector<Rect> rows;
  for (const TableCell& c : t.cells)
    if (c.column == 0) rows.push_back(c.box);
  if (rows.size() < 2) return;
  // A label ends within an inch and a half of the boxes; its words run
  // leftwards from there, parted by less than a text height.
  const int32_t reach = s.dpi * 3 / 2;
  std::vector<std::vector<int32_t>> byRow(rows.size());
  for (size_t i = 0; i < comps.size(); ++i) {
    const Rect& b = comps[i].box;
    if (role[i] != 0 || b.r > t.box.l) continue;
    const int32_t cy = (b.t + b.b) / 2;
    if (cy < t.box.t || cy >= t.box.b) continue;
    size_t row = rows.size();
    for (size_t r = 0; r < rows.size(); ++r)
      if (cy >= rows[r].t && cy < rows[r].b) row = r;
    if (row == rows.size()) {
      // Text near the boxes between their rows: no form's labels.
      if (b.r >= t.box.l - reach) return;
      continue;
    }
    byRow[row].push_back(int32_t(i));
  }
  std::vector<int32_t> labels;
  std::vector<Rect> found(rows.size());
  for (size_t row = 0; row < rows.size(); ++row) {
    std::vector<int32_t>& in = byRow[row];
    std::sort(in.begin(), in.end(),
              [&](int32_t a, int32_t b) { return comps[size_t(a)].box.r > comps[size_t(b)].box.r; });
    int32_t edge = t.box.l - reach;  // the next component must reach this far right
    std::vector<Rect> boxes;
    for (int32_t i : in) {
      const Rect& b = comps[size_t(i)].box;
      if (b.r < edge) break;
      // A line taller than its row: not a label.
      if (b.H() > rows[row].H() + s.textHeight / 2) return;
      found[row].Add(b);
      boxes.push_back(b);
      labels.push_back(i);
      edge = found[row].l - s.textHeight;
    }
    // Two lines beside one box: a paragraph, not a label.
    if (boxes.size() > 1 && Bands(std::move(boxes), s.textHeight).size() > 1) return;
  }
  size_t labelled = 0;
  for (const Rect& f : found) labelled += !f.Empty();
  if (labelled < 2) return;
  Rect column;
  for (const Rect& f : found) column.Add(f);
  const int32_t left = std::max(0, column.l - s.textHeight / 2);
  std::vector<TableCell> cells;
  size_t row = 0;  // the first cells come in the rows' order
  for (const TableCell& c : t.cells) {
    if (c.column == 0 && !found[row++].Empty()) {
      TableCell label;
      label.box = Rect{left, c.box.t, t.box.l, c.box.b};
      label.row = c.row;
      cells.push_back(label);
    }
    TableCell moved = c;
    ++moved.column;
    cells.push_back(moved);
  }
  t.cells = std::move(cells);
  ++t.columns;
  t.box.l = left;
  for (int32_t i : labels) role[size_t(i)] = 3;
}

void AnalyseCell(const InkMask& ink, const std::vector<Component>& comps, const std::vector<int32_t>& inside,
                 const Scale& s, bool wantOrientation, LayoutCell& cell) {
  std::vector<Rect> boxes;
  int64_t pixels = 0;
  for (int32_t i : inside) {
    boxes.push_back(comps[size_t(i)].box);
    cell.ink.Add(comps[size_t(i)].box);
    pixels += comps[size_t(i)].pixels;
  }
  cell.ink = cell.ink.Intersect(cell.box);
  if (cell.ink.Empty()) { cell.ink = Rect{}; return; }
  const int32_t big = 3 * s.textHeight;
  if (cell.ink.W() >= big && cell.ink.H() >= big && pixels * 100 >= cell.ink.Area() * 45) {
    cell.kind = VK_CELL_GRAPHIC;
    // A cell filled dark with light text in it (a title band) is read.
    std::vector<Rect> holes;
    for (int32_t i : inside) {
      std::vector<Rect> more = InverseTextHoles(ink, comps[size_t(i)], s.dpi);
      holes.insert(holes.end(), more.begin(), more.end());
    }
    if (!holes.empty()) {
      cell.kind = VK_CELL_TEXT;
      cell.lines = Bands(holes, s.textHeight);
      for (Rect& l : cell.lines) l = l.Intersect(cell.box);
    }
  } else {
    cell.lines = Bands(boxes, s.textHeight);
    for (Rect& l : cell.lines) l = l.Intersect(cell.box);
  }
  if (wantOrientation && cell.kind == VK_CELL_TEXT && cell.ink.H() * 2 > cell.ink.W() * 3 && cell.lines.size() >= 3 &&
      ColumnBands(boxes) <= 2)
    cell.orientation = 0;
}

}  // namespace

int AnalysePage(const BITMAPHANDLE& bitmap, uint32_t flags, bool wantCleaned, PageLayout& layout) {
  layout = PageLayout{};
  Scale s;
  s.dpi = PageDpi(bitmap);
  // Whole-page passes go by bands on the band threads unless the caller
  // wants none started.
  const size_t bands = (flags & VK_AZ_SINGLE_THREADED) ? 1 : 0;
  InkMask mask;
  BuildInkMask(bitmap, InkThreshold(bitmap, bands), mask, bands);
  // A region limits zoning to an area of the page.
  std::vector<VK_RECT> region;
  const int status = RegionRects(bitmap, region);
  if (status != VK_SUCCESS) return status;
  if (V_BitmapHasRgn(&bitmap)) KeepRegion(region, mask);

  // Ruling lines come out first: they cut through text and tie tables
  // together, and on their own they are neither text nor picture.
  const LineLimits limits{std::max(20, s.dpi * 35 / 100), std::max(3, s.dpi / 40)};
  std::vector<RulingLine> lines = FindRulingLines(mask, limits, bands);
  KeepLinesAlongPaper(mask, limits, lines);
  // Dashed and dotted rules (and hairlines drawn broken, solid in stretches):
  // their pieces bridged across gaps of up to a 24th of an inch, solid
  // stretches among them. A solid stretch of such a rule is the rule's.
  std::vector<RulingLine> broken = FindBrokenLines(mask, limits, std::max(2, s.dpi / 24), bands, &lines);
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const RulingLine& l) {
                               for (const RulingLine& b : broken)
                                 if (b.horizontal == l.horizontal && b.box.Intersect(l.box).Area() * 2 >= l.box.Area())
                                   return true;
                               return false;
                             }),
              lines.end());
  for (RulingLine& l : broken) lines.push_back(std::move(l));
  for (const RulingLine& l : lines) layout.rulingLines.push_back(l.box);
  // The lines are erased in place: the cleaned mask, which keeps all but
  // the tables' lines, is made from it at the end instead of from a copy.
  InkMask& ink = mask;
  EraseLines(ink, lines);

  std::vector<Run> runs;
  std::vector<Component> comps;
  FindComponents(ink, runs, comps, bands);
  s.textHeight = TextHeight(comps, s.dpi);

  const bool wantTables = (flags & VK_AZ_TABLE) && !(flags & VK_AZ_NO_TABLES);
  std::vector<TableGrid> tables;
  if (wantTables) tables = FindTables(lines, limits.maxThickness + 2, (flags & VK_AZ_ONE_CELL_TABLE) != 0);

  // What each component is: 0 text, 1 noise or frame, 2 check box, 3 in a
  // table, 4 in a picture, 5 a dark block holding light text (read as a
  // text area of its own: its lines are the bands of its light letters).
  std::vector<uint8_t> role(comps.size(), 0);
  const bool favour = (flags & VK_AZ_FAVOR_GRAPHICS) != 0;
  const int32_t th = s.textHeight;
  const int32_t maxBox = std::min(limits.minLength - 1, s.dpi / 3);
  std::vector<Rect> graphics;
  struct InverseBlock {
    size_t component;
    std::vector<Rect> lines;
  };
  std::vector<InverseBlock> inverse;
  for (size_t i = 0; i < comps.size(); ++i) {
    const Component& c = comps[i];
    if (c.pixels < 3) { role[i] = 1; continue; }
    if ((flags & VK_AZ_CHECKBOX) && IsCheckBox(ink, c, s, maxBox, (flags & VK_AZ_LOW_CHECKBOX_SENSITIVITY) != 0)) {
      role[i] = 2;
      layout.checkBoxes.push_back(c.box);
      continue;
    }
    for (const TableGrid& t : tables)
      if (t.box.ContainsCentre(c.box)) { role[i] = 3; break; }
    if (role[i]) continue;
    const int32_t bigSide = (favour ? 2 : 3) * th;
    const double fill = c.Fill();
    if (c.box.W() >= bigSide && c.box.H() >= bigSide) {
      if (fill >= (favour ? 0.30 : 0.45) || (c.box.W() >= 6 * th && c.box.H() >= 6 * th && fill >= 0.15)) {
        std::vector<Rect> holes = (flags & VK_AZ_TEXT) ? InverseTextHoles(ink, c, s.dpi) : std::vector<Rect>();
        if (!holes.empty()) {
          role[i] = 5;
          inverse.push_back({i, Bands(std::move(holes), th)});
          continue;
        }
        role[i] = 4;
      } else if (fill < 0.12) {
        role[i] = 1;  // a frame or a circle around something: a separator
      }
    }
  }
  // Large bold letters (often touching, so several in one shape) are as
  // dense as a picture: a shape no taller than an inch with a neighbour of
  // like height beside it on its line is type.
  std::vector<size_t> candidates;
  for (size_t i = 0; i < comps.size(); ++i)
    if (role[i] == 4) candidates.push_back(i);
  std::vector<size_t> byTop;
  if (!candidates.empty())
    for (size_t j = 0; j < comps.size(); ++j)
      if (role[j] == 0 || role[j] == 4) byTop.push_back(j);
  std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) { return comps[a].box.t < comps[b].box.t; });
  for (size_t i : candidates) {
    const Rect& b = comps[i].box;
    if (b.H() > s.dpi) continue;
    // A neighbour at most 1.6 times as tall, overlapping half the height,
    // starts no higher than 1.1 heights above the top.
    const int32_t from = b.t - b.H() * 11 / 10;
    auto first = std::lower_bound(byTop.begin(), byTop.end(), from,
                                  [&](size_t a, int32_t v) { return comps[a].box.t < v; });
    for (auto it = first; it != byTop.end() && comps[*it].box.t < b.b; ++it) {
      const size_t j = *it;
      if (j == i) continue;
      const Rect& o = comps[j].box;
      const int32_t overlap = std::min(b.b, o.b) - std::max(b.t, o.t);
      const int32_t gap = std::max(o.l - b.r, b.l - o.r);
      if (overlap * 2 >= b.H() && o.H() * 10 >= b.H() * 6 && o.H() * 10 <= b.H() * 16 && gap <= b.H()) {
        role[i] = 0;
        break;
      }
    }
  }
  for (size_t i : candidates)
    if (role[i] == 4) graphics.push_back(comps[i].box);

  // The dark counters of light letters (inside an o or an a) belong to
  // their block, not to the page's text.
  for (const InverseBlock& block : inverse)
    for (size_t i = 0; i < comps.size(); ++i)
      if (role[i] == 0 && comps[block.component].box.ContainsCentre(comps[i].box)) role[i] = 1;

  // A form's labels beside its boxes read with them, row by row.
  for (TableGrid& t : tables) JoinRowLabels(comps, role, s, t);
  CarveNestedTables(tables);

  // Specks far from any letter are dust, not periods or dots of an i.
  pagelayout_detail::DropLoneSpecks(comps, th, role);

  // Check boxes take what lies inside them (the mark).
  for (size_t i = 0; i < comps.size(); ++i)
    if (role[i] == 0)
      for (const Rect& b : layout.checkBoxes)
        if (b.ContainsCentre(comps[i].box)) { role[i] = 2; break; }

  {
    const int32_t tile = std::max(8, th);
    const std::vector<Rect> dense = pagelayout_detail::DenseRegions(ink, tile, favour ? 0.25 : 0.35, bands);
    // A halftone is many dots; heavy type is a few large letters. Each
    // component counts for the region whose tiles hold its centre.
    const int32_t gw = (ink.width + tile - 1) / tile, gh = (ink.height + tile - 1) / tile;
    std::vector<int32_t> owner(dense.empty() ? 0 : size_t(gw) * size_t(gh), -1);
    for (size_t k = 0; k < dense.size(); ++k)
      for (int32_t ty = dense[k].t / tile; ty < (dense[k].b + tile - 1) / tile; ++ty)
        for (int32_t tx = dense[k].l / tile; tx < (dense[k].r + tile - 1) / tile; ++tx)
          owner[size_t(ty) * size_t(gw) + size_t(tx)] = int32_t(k);
    std::vector<size_t> dots(dense.size(), 0), all(dense.size(), 0);
    if (!dense.empty())
      for (const Component& c : comps) {
        const int32_t cx = (c.box.l + c.box.r) / 2, cy = (c.box.t + c.box.b) / 2;
        const int32_t k = owner[size_t(cy / tile) * size_t(gw) + size_t(cx / tile)];
        if (k < 0) continue;
        ++all[size_t(k)];
        dots[size_t(k)] += c.box.W() < th && c.box.H() < th;
      }
    for (size_t k = 0; k < dense.size(); ++k) {
      const Rect& r = dense[k];
      bool inTable = false;
      for (const TableGrid& t : tables) inTable = inTable || t.box.Intersect(r).Area() * 2 > r.Area();
      if (!inTable && dots[k] >= 16 && dots[k] * 3 >= all[k] * 2) graphics.push_back(r);
    }
  }
  // Pictures swallow the components they hold and grow to them; pictures
  // that touch or nearly touch become one.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < comps.size(); ++i) {
      if (role[i] != 0 && role[i] != 1) continue;
      for (Rect& g : graphics) {
        const Rect& b = comps[i].box;
        // Dots at a picture's edge belong to it (a halftone's rim).
        const Rect grown{g.l - th / 2, g.t - th / 2, g.r + th / 2, g.b + th / 2};
        const bool dot = b.W() * 2 < th && b.H() * 2 < th;
        if (g.ContainsCentre(b) || g.Intersect(b).Area() * 2 > b.Area() || (dot && grown.Intersects(b))) {
          if (role[i] == 0) { g.Add(b); changed = true; }
          role[i] = 4;
          break;
        }
      }
    }
    const int32_t near = th / 2;
    for (size_t a = 0; a < graphics.size(); ++a)
      for (size_t b = a + 1; b < graphics.size(); ++b) {
        Rect grown{graphics[a].l - near, graphics[a].t - near, graphics[a].r + near, graphics[a].b + near};
        if (grown.Intersects(graphics[b])) {
          graphics[a].Add(graphics[b]);
          graphics.erase(graphics.begin() + std::ptrdiff_t(b));
          changed = true;
          b = a;
        }
      }
  }

  // A picture found by its dense tiles ends where its ink ends.
  for (Rect& g : graphics) {
    Rect tight;
    for (size_t i = 0; i < comps.size(); ++i)
      if (role[i] == 4 && g.Intersects(comps[i].box)) tight.Add(comps[i].box);
    if (!tight.Empty()) g = tight;
  }

  // Reading order over text components, pictures and tables.
  std::vector<Item> items;
  // Text areas are left to the text extractor when one follows.
  if ((flags & VK_AZ_TEXT) && !(flags & VK_AZ_TEXT_EXTRACTOR))
    for (size_t i = 0; i < comps.size(); ++i)
      if (role[i] == 0) items.push_back(Item{comps[i].box, 0, int32_t(i)});
  if (flags & VK_AZ_GRAPHICS)
    for (size_t g = 0; g < graphics.size(); ++g) items.push_back(Item{graphics[g], VK_AREA_GRAPHIC, int32_t(g)});
  for (size_t t = 0; t < tables.size(); ++t) items.push_back(Item{tables[t].box, VK_AREA_TABLE, int32_t(t)});
  for (size_t k = 0; k < inverse.size(); ++k)
    items.push_back(Item{DenseCore(ink, comps[inverse[k].component].box), VK_AREA_TEXT, int32_t(k)});

  std::vector<std::vector<int32_t>> leaves;
  CutIntoBlocks(items, th * 16 / 10, th * 2, leaves);

  std::vector<std::vector<int32_t>> tableCells(tables.size());
  for (size_t i = 0; i < comps.size(); ++i) {
    if (role[i] != 3) continue;
    // The innermost table holding it: a nested table's text is its own.
    size_t owner = tables.size();
    for (size_t t = 0; t < tables.size(); ++t)
      if (tables[t].box.ContainsCentre(comps[i].box) &&
          (owner == tables.size() || tables[t].box.Area() < tables[owner].box.Area()))
        owner = t;
    if (owner < tables.size()) tableCells[owner].push_back(int32_t(i));
  }

  for (const std::vector<int32_t>& leaf : leaves) {
    std::vector<LayoutArea> found;
    std::vector<Rect> text;
    for (int32_t id : leaf) {
      const Item& item = items[size_t(id)];
      if (item.kind == 0) { text.push_back(item.box); continue; }
      LayoutArea area;
      area.kind = item.kind;
      area.box = item.box;
      if (item.kind == VK_AREA_TEXT) area.lines = inverse[size_t(item.ref)].lines;
      if (item.kind == VK_AREA_TABLE) {
        const TableGrid& t = tables[size_t(item.ref)];
        area.rows = t.rows;
        area.columns = t.columns;
        for (const TableCell& tc : t.cells) {
          LayoutCell cell;
          cell.box = tc.box;
          std::vector<int32_t> inside;
          for (int32_t ci : tableCells[size_t(item.ref)])
            if (tc.box.ContainsCentre(comps[size_t(ci)].box)) inside.push_back(ci);
          if (tc.carved) {
            if (inside.empty()) continue;
            // A part ends where its text does: the parts' edges may cross a
            // word that lies across them, which no part's zone should cut.
            // The slack around the text stays inside the part, so that it
            // reaches into no neighbouring part or inner table.
            Rect held;
            for (int32_t ci : inside) held.Add(comps[size_t(ci)].box);
            cell.box = Rect{std::min(held.l, std::max(tc.box.l, held.l - 2)),
                            std::min(held.t, std::max(tc.box.t, held.t - 2)),
                            std::max(held.r, std::min(tc.box.r, held.r + 2)),
                            std::max(held.b, std::min(tc.box.b, held.b + 2))};
          }
          AnalyseCell(ink, comps, inside, s, (flags & VK_AZ_VERTICAL_ZONES) != 0, cell);
          area.cells.push_back(std::move(cell));
        }
      }
      found.push_back(std::move(area));
    }
    if (!text.empty()) {
      LayoutArea area;
      area.kind = VK_AREA_TEXT;
      for (const Rect& r : text) area.box.Add(r);
      // A lone speck is not a block of text.
      if (area.box.W() * 2 >= th || area.box.H() * 2 >= th) {
        area.lines = Bands(text, th);
        found.push_back(std::move(area));
      }
    }
    std::stable_sort(found.begin(), found.end(), [](const LayoutArea& a, const LayoutArea& b) { return a.box.t < b.box.t; });
    for (LayoutArea& a : found) layout.areas.push_back(std::move(a));
  }

  // Stroke weight: the median run of text ink is about a stroke's width.
  // Counted by width, by bands of runs: the middle of the sorted widths
  // without sorting them.
  const size_t widthBands = PassBands(int64_t(runs.size()) * 16, int32_t(std::min<size_t>(runs.size(), 1 << 20)), bands);
  const size_t span = size_t(ink.width) + 1;
  std::vector<int64_t> counted(widthBands * span, 0);
  vk::OnWorkThreads(widthBands, [&](size_t band) {
    int64_t* byWidth = counted.data() + band * span;
    for (size_t i = runs.size() * band / widthBands; i < runs.size() * (band + 1) / widthBands; ++i)
      if (role[size_t(runs[i].label)] == 0) ++byWidth[size_t(runs[i].x1 - runs[i].x0)];
  });
  std::vector<int64_t> byWidth(span, 0);
  int64_t textRuns = 0;
  for (size_t band = 0; band < widthBands; ++band)
    for (size_t w = 0; w < span; ++w) byWidth[w] += counted[band * span + w], textRuns += counted[band * span + w];
  if (textRuns > 0) {
    int32_t median = 0;
    for (int64_t below = 0; (below += byWidth[size_t(median)]) <= textRuns / 2;) ++median;
    layout.minFilterAllowed = median < std::max(3, th / 4);
  }

  if (wantCleaned) {
    // Every line pixel was ink: the other lines go back, then the tables'
    // lines (which may cross them) are cleared, as if erased from the page's mask.
    std::vector<uint8_t> inTable(lines.size(), 0);
    for (const TableGrid& t : tables)
      for (int32_t id : t.lines) inTable[size_t(id)] = 1;
    for (size_t id = 0; id < lines.size(); ++id)
      if (!inTable[id])
        for (const Run& r : lines[id].pixels) std::fill(ink.Row(r.y) + r.x0, ink.Row(r.y) + r.x1, uint8_t(1));
    for (size_t id = 0; id < lines.size(); ++id)
      if (inTable[id])
        for (const Run& r : lines[id].pixels) std::fill(ink.Row(r.y) + r.x0, ink.Row(r.y) + r.x1, uint8_t(0));
    layout.cleaned = std::move(ink);
  }
  return VK_SUCCESS;
}

}  // namespace vkimgcor
