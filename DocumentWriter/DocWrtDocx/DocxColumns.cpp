#include "DocxColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vkdocx {

namespace {

struct Block {
  DocxItemRange range;
  double left, right, top, bottom;
  bool beside = false;  // another block stands beside it
};

struct Interval {
  double left, right;
};

bool SideBySide(const Block& a, const Block& b) {
  return a.top < b.bottom && b.top < a.bottom && (a.right <= b.left || b.right <= a.left);
}

// Readers need room for a column of a few words.
constexpr double kNarrowestColumn = 36;
// Room left between columns at most (points): the columns' own text keeps
// the gutter, and a line a little wider than its ink still fits.
constexpr double kColumnSpace = 7.2;
constexpr size_t kMostColumns = 10;
// Share of its width a block lays across a second column to span both.
constexpr double kSpanShare = 0.2;

}  // namespace

bool PlanColumns(const TxtOrg& org, const std::vector<TxtOrgItem>& items, int yResolution, double left,
                 double right, DocxColumnPlan* plan) {
  *plan = DocxColumnPlan{};
  if (items.empty() || items.size() != org.Count || yResolution <= 0 || !(right - left > kNarrowestColumn)) return false;
  std::vector<Block> blocks;
  std::vector<int32_t> seen;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const TxtOrgItem& it = items[i];
    const int32_t block = org.Items[i].nBlock;
    if (block == 0) return false;  // text that no recognised block holds
    const double height = std::abs(it.Font.lfHeight) * 72.0 / yResolution;
    // Recognised runs keep the extent they covered on the page.
    const double end = it.dX + (it.dUser4 > 0 ? it.dUser4 : it.dWidth);
    if (!org.StartsBlock(i)) {
      Block& b = blocks.back();
      b.range.end = i + 1;
      b.left = std::min(b.left, it.dX);
      b.right = std::max(b.right, end);
      b.top = std::min(b.top, it.dY);
      b.bottom = std::max(b.bottom, it.dY + height);
      continue;
    }
    // The organiser sorts by block: a block met again is no block of its own.
    if (std::find(seen.begin(), seen.end(), block) != seen.end()) return false;
    seen.push_back(block);
    blocks.push_back({{i, i + 1}, it.dX, end, it.dY, it.dY + height});
  }
  // Columns: the union of the blocks that have another beside them.
  std::vector<Interval> columns;
  bool any = false;
  double regionTop = 0, regionBottom = 0;
  for (size_t a = 0; a < blocks.size(); ++a) {
    bool beside = false;
    for (size_t b = 0; b < blocks.size() && !beside; ++b) beside = a != b && SideBySide(blocks[a], blocks[b]);
    if (!beside) continue;
    blocks[a].beside = true;
    columns.push_back({blocks[a].left, blocks[a].right});
    regionTop = any ? std::min(regionTop, blocks[a].top) : blocks[a].top;
    regionBottom = any ? std::max(regionBottom, blocks[a].bottom) : blocks[a].bottom;
    any = true;
  }
  if (columns.empty()) return false;
  std::sort(columns.begin(), columns.end(), [](const Interval& a, const Interval& b) { return a.left < b.left; });
  std::vector<Interval> merged;
  for (const Interval& c : columns) {
    if (!merged.empty() && c.left < merged.back().right) merged.back().right = std::max(merged.back().right, c.right);
    else merged.push_back(c);
  }
  if (merged.size() < 2 || merged.size() > kMostColumns) return false;
  plan->columns.resize(merged.size());
  for (const Block& b : blocks) {
    // Blocks with none beside them above or below the columns (a title, a
    // closing line) stand across them, wherever they are centred.
    if (!b.beside && b.bottom <= regionTop) {
      plan->before.push_back(b.range);
      continue;
    }
    if (!b.beside && b.top >= regionBottom) {
      plan->after.push_back(b.range);
      continue;
    }
    // A line reaching a little into the next column still belongs to its own.
    int overlaps = 0, most = -1;
    double best = 0;
    for (size_t c = 0; c < merged.size(); ++c) {
      const double shared = std::min(b.right, merged[c].right) - std::max(b.left, merged[c].left);
      if (shared > kSpanShare * (b.right - b.left)) ++overlaps;
      if (shared > best) {
        best = shared;
        most = static_cast<int>(c);
      }
    }
    if (overlaps > 1 || most < 0) return false;  // across the columns between them, or in a gutter
    plan->columns[most].push_back(b.range);
  }
  // Spanning blocks above and below keep their reading order only when
  // they come before and after every column block.
  for (const DocxItemRange& r : plan->before)
    for (const auto& column : plan->columns)
      if (!column.empty() && r.begin > column.front().begin) return false;
  for (const DocxItemRange& r : plan->after)
    for (const auto& column : plan->columns)
      if (!column.empty() && r.begin < column.back().begin) return false;
  // The first column starts at the text area's left edge, the others where
  // their text starts; each leaves a little room before the next.
  for (size_t c = 0; c < merged.size(); ++c) plan->starts.push_back(c == 0 ? left : merged[c].left);
  for (size_t c = 0; c < merged.size(); ++c) {
    const double end = c + 1 < merged.size() ? plan->starts[c + 1] : right;
    const double space =
        c + 1 < merged.size() ? std::max(0.0, std::min(kColumnSpace, merged[c + 1].left - merged[c].right)) : 0;
    const double width = end - plan->starts[c] - space;
    if (width < kNarrowestColumn) return false;
    plan->widths.push_back(width);
    if (c + 1 < merged.size()) plan->spaces.push_back(space);
  }
  return true;
}

}  // namespace vkdocx
