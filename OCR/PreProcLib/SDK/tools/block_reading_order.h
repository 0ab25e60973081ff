// The page's text blocks in reading order, as an application of the engine
// API puts them before it recognises them: the layout hands its blocks over
// by the bottom of their boxes, so the paragraphs of columns that stand side
// by side interleave. The blocks are cut into columns read left to right,
// each column into bands read top down, and so on; where a block as wide as
// the columns keeps the page from being cut into columns, the page is cut
// into sections at such blocks first, so they split the sequence. Columns
// come first because the paragraph gaps of neighbouring columns often stand
// level: a cut into bands there would take the columns' paragraphs in turn.
#ifndef ENGINE_TOOLS_BLOCK_READING_ORDER_H
#define ENGINE_TOOLS_BLOCK_READING_ORDER_H

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "ccstruct/text_block.h"

namespace block_reading_order {

namespace detail {

typedef std::vector<TEXT_BLOCK*> BLOCKS;

// Bands: runs of blocks whose vertical extents overlap, top of the page
// (highest top, y grows upwards) first. Columns: runs whose horizontal
// extents overlap, leftmost first. Extents that only touch do not overlap.
inline std::vector<BLOCKS> cut(BLOCKS blocks, bool bands) {
  if (bands)
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const TEXT_BLOCK* a, const TEXT_BLOCK* b) { return a->outline.box.top > b->outline.box.top; });
  else
    std::stable_sort(blocks.begin(), blocks.end(), [](const TEXT_BLOCK* a, const TEXT_BLOCK* b) {
      return a->outline.box.left < b->outline.box.left;
    });
  std::vector<BLOCKS> parts;
  int reach = 0;  // lowest bottom, or rightmost right, of the part so far
  for (TEXT_BLOCK* b : blocks) {
    const BOX16& box = b->outline.box;
    bool joins = !parts.empty() && (bands ? box.top > reach : box.left < reach);
    if (!joins) {
      parts.emplace_back();
      reach = bands ? box.bottom : box.right;
    }
    parts.back().push_back(b);
    reach = bands ? std::min<int>(reach, box.bottom) : std::max<int>(reach, box.right);
  }
  return parts;
}

// Bands next to each other stay together while the blocks they hold
// together still fall into columns: only a block that spans the columns
// ends a run of them, not paragraph gaps that happen to stand level.
inline std::vector<BLOCKS> sections(const std::vector<BLOCKS>& bands) {
  std::vector<BLOCKS> parts;
  for (const BLOCKS& band : bands) {
    if (!parts.empty()) {
      BLOCKS joined = parts.back();
      joined.insert(joined.end(), band.begin(), band.end());
      if (cut(joined, false).size() > 1) {
        parts.back().swap(joined);
        continue;
      }
    }
    parts.push_back(band);
  }
  return parts;
}

// A part that neither axis cuts (blocks overlapping like tiles, as the
// lines of a skewed page can) keeps the layout's order.
typedef std::unordered_map<const TEXT_BLOCK*, size_t> RANKS;

inline void order(const BLOCKS& blocks, bool bands_first, const RANKS& layout_rank, BLOCKS* out) {
  if (blocks.size() < 2) {
    out->insert(out->end(), blocks.begin(), blocks.end());
    return;
  }
  for (bool bands : {bands_first, !bands_first}) {
    std::vector<BLOCKS> parts = bands ? sections(cut(blocks, true)) : cut(blocks, false);
    if (parts.size() < 2) continue;
    for (const BLOCKS& part : parts) order(part, !bands, layout_rank, out);
    return;
  }
  BLOCKS rest = blocks;
  std::sort(rest.begin(), rest.end(),
            [&](const TEXT_BLOCK* a, const TEXT_BLOCK* b) { return layout_rank.at(a) < layout_rank.at(b); });
  out->insert(out->end(), rest.begin(), rest.end());
}

}  // namespace detail

// Reorders the list in place; blocks without a box keep their order after
// the others. 1, or 2 when out of memory (the list unchanged).
inline int order_blocks_for_reading(TEXT_BLOCK_LIST* blocks) {
  if (!blocks || blocks->length() < 2) return 1;
  try {
    detail::BLOCKS boxed, unboxed, ordered;
    detail::RANKS layout_rank;
    TEXT_BLOCK* b = blocks->first_block();
    do {
      layout_rank.emplace(b, layout_rank.size());
      (b->outline.box.null_box() ? unboxed : boxed).push_back(b);
      b = static_cast<TEXT_BLOCK*>(b->next);
    } while (b != blocks->first_block());
    ordered.reserve(boxed.size() + unboxed.size());
    detail::order(boxed, false, layout_rank, &ordered);
    ordered.insert(ordered.end(), unboxed.begin(), unboxed.end());
    blocks->last = nullptr;
    for (TEXT_BLOCK* block : ordered) blocks->append_element(block);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

}  // namespace block_reading_order

#endif
