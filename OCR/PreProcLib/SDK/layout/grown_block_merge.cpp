// Merge tests of the grown-line pass's blocks: whether block B belongs to
// block A (by node-link distance, box overlap, strokes and heights, and the
// way their lines face each other), and the joins themselves.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/grown_blocks.h"
#include "layout/line_block_builder.h"
#include "layout/line_gutters.h"
#include "layout/margin_chains.h"

namespace {

constexpr int32_t kMaxSteps = 1 << 20;

int32_t nearest_distance(const LAYOUT_REGION* r) {
  return r->neighbour_block_count > 0 ? r->neighbour_region_distances[0] : 0;
}
// Shared height of two boxes; a negative result is the gap between them, as with 0 to 10 and 15 to
// 25, which gives -5.
int32_t vov(const BOX16& a, const BOX16& b) { return std::min(a.top, b.top) - std::max(a.bottom, b.bottom); }
int32_t hov(const BOX16& a, const BOX16& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }
// The product is formed in 64 bits, as two sides spanning the 16-bit range would overflow 32.
// Inverted boxes give 0 when the product is negative.
int64_t area0(const BOX16& b) {
  const int64_t a = static_cast<int64_t>(box_width0(b)) * box_height0(b);
  return a > 0 ? a : 0;
}
LAYOUT_NODE* line_start(const LAYOUT_LINE* l) { return l->first_node ? l->first_node : l->saved_first_node; }
// Saturates instead of wrapping: 40000 is stored as 32767.
int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::max<int64_t>(-32768, std::min<int64_t>(32767, v))); }

// Has to run before take_chains, which clears the first_node this walk starts from.
void set_node_regions(LAYOUT_REGION* from, LAYOUT_REGION* to) {
  int32_t guard = 0;
  for (LAYOUT_NODE* n = from->first_node; n && guard < kMaxSteps; n = n->next_in_line, ++guard) {
    n->region = to;
    if (n == from->last_node) break;
  }
}

// block_mark is scratch space for one test of one pair of blocks. Marks left from an earlier pair
// would be mistaken for partners in this one.
void clear_marks(LAYOUT_REGION* r) {
  int32_t guard = 0;
  for (LAYOUT_LINE* l = r->first_line; l && guard < kMaxSteps; l = l->next_in_block, ++guard) {
    l->block_mark = nullptr;
    if (l == r->last_line) break;
  }
}

// The node, line, link and merge chains of b go over to a.
void take_chains(LAYOUT_REGION* a, LAYOUT_REGION* b) {
  if (a->last_node)
    a->last_node->next_in_line = b->first_node;
  else
    a->first_node = b->first_node;
  if (b->last_node) a->last_node = b->last_node;
  const int64_t na = a->block_link_count, nb = b->block_link_count;
  // The sums are already means here, so they are weighted by link count: mean 6 over 2 links and
  // mean 12 over 4 give 60 / 6 = 10.
  if (na != 0 && nb != 0) {
    a->block_link_sum = clamp16((a->block_link_sum * na + b->block_link_sum * nb) / (na + nb));
    a->block_link_count = clamp16(na + nb);
  }
  // b stays in the outputs array as an empty shell. The null first_node marks it as absorbed, and
  // merged_into leads from it to the block that took its nodes.
  b->merged_into = a;
  b->first_node = nullptr;
  a->box += b->box;
  if (b->first_line) {
    if (a->last_line)
      a->last_line->next_in_block = b->first_line;
    else
      a->first_line = b->first_line;
    a->last_line = b->last_line;
  }
  a->line_count += b->line_count;
  // Whatever b had merged earlier comes along behind it. If a already took c and b already took d,
  // the chain becomes a, c, b, d, with d as its end.
  LAYOUT_REGION* tail = a->last_merged ? a->last_merged : a;
  tail->next_merged = b;
  a->last_merged = b->last_merged ? b->last_merged : b;
}

// Averages by blob count: 10 blobs at stroke 3 and 30 at stroke 5 give 4.5. It also raises a's
// blob_count, so means weighted by the old counts must be worked out before this call.
void combine_strokes(LAYOUT_REGION* a, const LAYOUT_REGION* b) {
  const int64_t ca = a->blob_count, cb = b->blob_count;
  if (ca + cb > 0) a->stroke_width = (ca * a->stroke_width + cb * b->stroke_width) / static_cast<double>(ca + cb);
  a->blob_count = static_cast<int32_t>(ca + cb);
}

// Two rows beside one line: the taller may be no more than a few strokes
// high and must share most of its height with the other.
bool rows_apart_reject(const LAYOUT_LINE* x, const LAYOUT_LINE* q, double five, double three) {
  const int32_t ov = vov(x->box, q->box);
  const int32_t hx = box_height0(x->box), hq = box_height0(q->box);
  // Sharing 65% of either height is enough to pass. Otherwise heights 20 and 10 sharing 5 are
  // refused at stroke 5, since 20 - 5 reaches 15, but pass at stroke 6, where the limit is 18.
  if (!(ov < 0.65 * hx && ov < 0.65 * hq)) return false;
  const double b = std::max(q->mean_stroke_width, x->mean_stroke_width);
  const int32_t h = std::max(hx, hq);
  return h > five * b || h - ov >= three * b;
}

}  // namespace

// Touching edges count as inside, so a box contains itself. Each edge of the inner box must lie
// between both outer edges of its axis.
bool box_contains_box(const BOX16& outer, const BOX16& inner) {
  return inner.left >= outer.left && inner.left <= outer.right && inner.right >= outer.left &&
         inner.right <= outer.right && inner.bottom >= outer.bottom && inner.bottom <= outer.top &&
         inner.top >= outer.bottom && inner.top <= outer.top;
}

// Runs all tests before joining anything, so a refusal changes nothing but the lines' block_mark.
// On success b is emptied into a. The roles are not interchangeable: the distance limit uses b's
// stroke.
bool try_merge_regions(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, bool relaxed,
                       int32_t stroke_tolerance, bool overlap_ok, double near_distance) {
  if (!instance || !a || !b || a == b || !a->first_node || !b->first_node) return false;
  if ((a->first_line && a->first_line->wide_flat) || (b->first_line && b->first_line->wide_flat)) return false;
  const bool cjk = instance->cjk_mode == 1;
  const double sa = a->stroke_width, sb = b->stroke_width;
  // A lone blob less than 11 strokes high, such as height 40 at stroke 4, is judged in CJK mode by
  // stroke difference alone, since one character's strokes and height vary too much for the ratio
  // tests.
  auto single_of = [&](const LAYOUT_REGION* r) {
    return r->blob_count == 1 && r->stroke_width > 0 && r->max_blob_height / r->stroke_width < 11;
  };
  const bool single = cjk && (single_of(a) || single_of(b));
  const double s = std::min(sa, sb);
  bool short_blobs = false;
  if (sa <= sb && a->max_blob_height < 4 * s) short_blobs = true;
  if (sb <= sa && b->max_blob_height < 4 * s) short_blobs = true;
  // Margin by which b is grown to look for contact. Strokes 3 and 5 give 6; if the thinner block's
  // tallest blob is under 4 strokes, the margin is their sum, 8.
  const int32_t f = short_blobs ? static_cast<int32_t>(sa + sb) : 2 * static_cast<int32_t>(s);
  BOX16 grown = b->box;
  // Growing a box near the edge of the 16-bit range would wrap round, so each side is clamped.
  grown.left = clamp16(grown.left - f);
  grown.bottom = clamp16(grown.bottom - f);
  grown.right = clamp16(grown.right + f);
  grown.top = clamp16(grown.top + f);
  const BOX16 meet = grown.intersection(a->box);
  if (meet.null_box()) return false;

  // When the caller allows overlap and the ungrown boxes really do overlap, no link distance is
  // asked for.
  if (!(overlap_ok && !b->box.intersection(a->box).null_box())) {
    // Never below 10. With a tallest blob of 30 and b's stroke at 4, the limit is min(18, 20) =
    // 18.
    const double t = std::max(10.0, std::min(0.6 * std::max(a->max_blob_height, b->max_blob_height), 5 * sb));
    const int32_t d = block_link_distance(instance, b, a);
    if (d > t) return false;
    // With no distance from b to a, the other direction is tried. If that has none either, the
    // pair is refused, unless one block has more than 15 neighbours and a missing link says less.
    if (d == -1) {
      const int32_t d2 = block_link_distance(instance, a, b);
      if (d2 > t) return false;
      if (d2 == -1 && a->neighbour_block_count <= 15 && b->neighbour_block_count <= 15) return false;
    }
  }
  const int32_t gh = box_height0(meet), gw = box_width0(meet);
  // A compact block, its longer side under five strokes, must share half its height with the
  // contact area. A 15 by 12 box at stroke 4 qualifies (20 > 15) and needs a contact height of 6.
  for (const LAYOUT_REGION* r : {b, a})
    if (5 * r->stroke_width > std::max(box_width0(r->box), box_height0(r->box)) && gh < box_height0(r->box) / 2.0)
      return false;
  // A block whose nearest neighbour is far off is joined only when the contact area covers 65% of
  // the smaller box. The growth margin counts towards that area.
  if (relaxed || nearest_distance(b) > near_distance)
    if (static_cast<double>(gh) * gw < 0.65 * std::min(area0(a->box), area0(b->box))) return false;

  if (!single) {
    if (sa <= 0 || sb <= 0) return false;
    const double r = sa / sb;
    // For strokes under 3 a ratio swings too easily, so the plain difference is limited instead:
    // with a tolerance of 2, strokes 2 and 4.5 are refused.
    if ((sa < 3 || sb < 3) && fabs(sa - sb) > stroke_tolerance) return false;
    if (sa >= 3 && (r > 1.75 || r < 0.55)) return false;
    if (a->max_blob_height <= 0 || b->max_blob_height <= 0) return false;
    const float hr = static_cast<float>(a->max_blob_height) / static_cast<float>(b->max_blob_height);
    const int32_t ov = vov(a->box, b->box);
    const int32_t ha = box_height0(a->box), hb = box_height0(b->box);
    const int32_t m = std::min(ha, hb);
    bool applied = false;
    // When one block is clearly both bolder and taller, the two must share height. Strokes 8 and 5
    // (ratio 1.6), blob heights 40 and 20 and a lower box of 30 call for an overlap of 18.
    if (sb < sa) {
      if (r > 1.5 && hr > 1.6) {
        applied = true;
        if (ov < std::max(2.0, 0.6 * m)) return false;
      } else if (r > 1.35 && hr > 1.35) {
        applied = true;
        if (ov < std::max(2.0, 0.05 * m)) return false;
      }
    } else {
      // The same check with b as the bolder block, under its own limits. The order of the branches
      // matters, because the first that fits decides how much overlap is needed.
      const double r2 = sb / sa, hr2 = 1.0 / hr;
      if (r2 > 1.6 && hr2 > 1.5) {
        applied = true;
        if (ov < std::max(2.0, 0.6 * m)) return false;
      } else if (r2 > 1.5 && hr2 > 2) {
        applied = true;
        if (!(ov >= 0.9 * ha || ov >= 0.9 * hb)) return false;
      } else if (r2 > 1.35 && hr2 > 1.35) {
        applied = true;
        if (ov < std::max(2.0, 0.05 * m)) return false;
      }
    }
    // Reached when none of the overlap rules applied. A single tall blob is kept apart from a
    // block of five or more blobs under 0.4 of its height, for example 12 against 40.
    if (!applied) {
      if (a->blob_count == 1 && a->max_blob_height > b->max_blob_height && b->blob_count > 4 &&
          static_cast<double>(b->max_blob_height) / a->max_blob_height < 0.4)
        return false;
      if (b->blob_count == 1 && b->max_blob_height > a->max_blob_height && a->blob_count >= 5 &&
          static_cast<double>(a->max_blob_height) / b->max_blob_height < 0.4)
        return false;
    }
  } else if (fabs(sa - sb) > 3 * stroke_tolerance) {
    return false;
  }

  clear_marks(a);
  clear_marks(b);
  const LAYOUT_NODE* const region_nodes[2] = {a->first_node, b->first_node};
  int32_t gw_guard = 0;
  // Compares each line of b with each line of a; only pairs that share a row are tested further.
  for (LAYOUT_LINE* w = b->first_line; w && gw_guard < kMaxSteps; w = w->next_in_block, ++gw_guard) {
    if (line_start(w) && w->mean_stroke_width > 0) {
      const int32_t hw = static_cast<int32_t>(w->max_height / w->mean_stroke_width);
      int32_t gx_guard = 0;
      for (LAYOUT_LINE* x = a->first_line; x && gx_guard < kMaxSteps; x = x->next_in_block, ++gx_guard) {
        if (line_start(x) && x->mean_stroke_width > 0) {
          const int32_t ov = vov(w->box, x->box);
          const int32_t hx = box_height0(x->box), hwb = box_height0(w->box);
          // Sharing a tenth of either height puts two lines in one row: for heights 30 and 20 an
          // overlap of 2 is enough.
          if (!(10 * ov < hx && 10 * ov < hwb)) {
            if (!cjk) {
              // Measures each line's height in strokes, once with its own stroke and once with the
              // pair's mean. Height 40 at stroke 4 is 10; beside a line of stroke 8 it falls to 6,
              // and the change of 4 refuses the pair.
              const double s2 = w->mean_stroke_width + x->mean_stroke_width;
              if (abs(static_cast<int32_t>(2 * x->max_height / s2) -
                      static_cast<int32_t>(x->max_height / x->mean_stroke_width)) > 3 ||
                  abs(static_cast<int32_t>(2 * w->max_height / s2) - hw) > 3)
                return false;
            }
            const int32_t g = -hov(w->box, x->box);
            // For a gap about as wide as the lines are high, the margin chain is measured from the
            // start of the right-hand line. A chain longer than 4 whose gap comes within one unit
            // of g keeps the blocks apart.
            if (g >= 0 && g > std::max(hwb, hx) - 3) {
              const LAYOUT_LINE* right = w->box.left >= x->box.left ? w : x;
              LAYOUT_NODE* rn = line_start(right);
              int16_t length = 0;
              const int16_t gap = rn ? measure_margin_chain(instance, rn, &length, false) : kNoMarginGap;
              if (length > 4 && gap + 1 >= g) return false;
            }
            if (g > 0 && !cjk && gap_may_be_gutter(g, std::max(w->max_height, x->max_height)) &&
                lines_part_at_gutter(w, x, region_nodes, 2, true))
              return false;
            // Here the saved start takes precedence over the current one, the reverse of
            // line_start.
            const LAYOUT_NODE* ws = w->saved_first_node ? w->saved_first_node : w->first_node;
            const LAYOUT_NODE* xs = x->saved_first_node ? x->saved_first_node : x->first_node;
            const bool wf = ws && ws->chain_flag, xf = xs && xs->chain_flag;
            // Just one of the two lines starts on a flagged node. The unflagged line is refused if
            // more than one flagged line is stacked on the side where its partner lies; the upper
            // side is used when the partner is not listed below.
            if (wf != xf) {
              const LAYOUT_LINE* nl = wf ? x : w;
              const LAYOUT_LINE* cl = wf ? w : x;
              bool below = false;
              for (int32_t i = 0; i < std::min(nl->below_count, kLineStackNeighbours); ++i)
                if (nl->below_lines[i] == cl) below = true;
              int32_t count = 0;
              const int32_t listed = below ? nl->below_count : nl->above_count;
              LAYOUT_LINE* const* list = below ? nl->below_lines : nl->above_lines;
              for (int32_t i = 0; i < std::min(listed, kLineStackNeighbours); ++i) {
                const LAYOUT_NODE* st = list[i] ? (list[i]->saved_first_node ? list[i]->saved_first_node
                                                                              : list[i]->first_node)
                                                : nullptr;
                if (st && st->chain_flag) ++count;
              }
              if (count > 1) return false;
            }
            // Each line remembers the first partner it faced. When a second line turns up in the
            // same row, it is compared with that first partner, which belongs to the same block,
            // to see whether the two can be parts of one row.
            LAYOUT_LINE* q = w->block_mark;
            if (q && q != x) {
              if (rows_apart_reject(x, q, 5, 3)) return false;
            } else if (!q && x->block_mark && x->block_mark != w) {
              if (rows_apart_reject(w, x->block_mark, 5, 3)) return false;
            } else if (!q && !x->block_mark) {
              w->block_mark = x;
              x->block_mark = w;
            }
          }
        }
        if (x == a->last_line) break;
      }
    }
    if (w == b->last_line) break;
  }

  // Merge b into a.
  set_node_regions(b, a);
  // Tested before take_chains widens a's box, after which b would always seem to be inside. A b
  // already within a adds no line group.
  if (!box_contains_box(a->box, b->box) && !b->specks_only && b->blob_count > 1)
    a->line_group_count = clamp16(a->line_group_count + b->line_group_count);
  const int64_t ca = a->blob_count, cb = b->blob_count;
  // Uses a's old blob count as its weight, so it has to come before combine_strokes.
  if (ca + cb > 0) a->mean_blob_height = static_cast<int32_t>((ca * a->mean_blob_height + cb * b->mean_blob_height) / (ca + cb));
  a->margin_line_count = clamp16(a->margin_line_count + b->margin_line_count);
  combine_strokes(a, b);
  take_chains(a, b);
  return true;
}

// Joins without any test; the caller has already decided. A null block or a block paired with
// itself is left alone, and the result is 1 in every case.
int absorb_region(LAYOUT_REGION* a, LAYOUT_REGION* b) {
  if (!a || !b || a == b) return 1;
  set_node_regions(b, a);
  const int64_t ca = a->blob_count, cb = b->blob_count;
  if (ca + cb > 0) a->mean_blob_height = static_cast<int32_t>((ca * a->mean_blob_height + cb * b->mean_blob_height) / (ca + cb));
  a->margin_line_count = clamp16(a->margin_line_count + b->margin_line_count);
  if (!box_contains_box(a->box, b->box) && !b->specks_only && b->first_node != b->last_node)
    a->line_group_count = clamp16(a->line_group_count + b->line_group_count);
  combine_strokes(a, b);
  take_chains(a, b);
  return 1;
}

// Second, separate merge test for blocks the sweeps left standing: it reaches further than
// try_merge_regions but is stricter about stroke difference. Returns 1 if b was emptied into a,
// otherwise 0.
int try_absorb_region(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, bool, int32_t k) {
  if (!instance || !a || !b || a == b || !a->first_node || !b->first_node) return 0;
  // Blocks marked by mark_column_blocks neither absorb nor get absorbed here.
  if (a->left_edge_column || b->left_edge_column) return 0;
  const bool cjk = instance->cjk_mode == 1;
  const double sa = a->stroke_width, sb = b->stroke_width;
  if (sa <= 0 || sb <= 0) return 0;
  const int32_t ha = a->max_blob_height, hb = b->max_blob_height;
  bool flag = false;
  double g = 0;
  // Set for a squat lone blob in CJK mode. It replaces the height ratios and the graded stroke
  // limits below with one limit of 3 * k.
  if (cjk && a->blob_count == 1) {
    flag = ha / sa < 11 || (b->blob_count == 1 && hb / sb < 11);
  } else if (cjk && b->blob_count == 1) {
    flag = hb / sb < 11;
  }
  if (flag) {
    g = 30 * std::min(sa, sb);
  } else {
    const LAYOUT_REGION* thin = sa < sb ? a : b;
    g = 30 * std::min(sa, sb);
    bool low = thin->max_blob_height / thin->stroke_width < 4;
    if (sa == sb) low = ha / sa < 4 || hb / sb < 4;
    if (low) g = 15 * (sa + sb);
  }
  (void)static_cast<int32_t>(g);  // the search margin bounds no search here

  double t;
  const double m = 0.6 * std::max(ha, hb);
  if (cjk) {
    const double u = std::min(m, 10 * sb);
    t = u < 10 ? 50 : 5 * u;
  } else {
    const bool tall = std::max(ha, hb) > 2;
    const double base_t = tall ? 50 : 15, base_u = tall ? 10 : 3;
    // With heights up to 30 and b's stroke at 4, u is min(18, 20) = 18 and t is 90. At stroke 1.5,
    // u is 7.5 and the floor of 50 applies; both forms agree at u = 10, so the limit does not
    // jump.
    const double u = std::min(m, 5 * sb);
    t = u < base_u ? base_t : 5 * u;
  }
  int32_t d = block_link_distance(instance, b, a);
  bool skip_distance_check = false;
  if (d == -1) {
    d = block_link_distance(instance, a, b);
    if (d > t) return 0;
    if (d == -1) {
      const int32_t ov = vov(a->box, b->box);
      // Without a link, blocks side by side use half their horizontal gap: a right edge at 100 and
      // a left edge at 141 give 21. Otherwise the distance is set to one and a half times t, which
      // cannot pass the next test.
      if (ov > 1)
        d = (std::max(a->box.left, b->box.left) - std::min(a->box.right, b->box.right) + 1) / 2;
      else
        d = static_cast<int32_t>(3 * t) / 2;
    }
    if (!(t > d && d != -1)) {
      // A block with more than 15 neighbours is not refused for lack of a usable distance, but d
      // then says nothing about spacing, so the comparison with the mean link distances is
      // skipped.
      if (a->neighbour_block_count > 15 || b->neighbour_block_count > 15)
        skip_distance_check = true;
      else
        return 0;
    }
  } else if (d > t) {
    return 0;
  }
  if (!skip_distance_check) {
    // These are means by now. The distance must stay below both together, rounded down to even: 7
    // and 6 give 12, so 11 passes and 12 does not. With only one known, twice that mean is the
    // limit.
    const int32_t ga = a->block_link_sum, gb = b->block_link_sum;
    if (ga > 0 && gb > 0) {
      if (!(d < ((ga + gb) & ~1))) return 0;
    } else if (ga > 0 || gb > 0) {
      if (!(d < 2 * std::max(ga, gb))) return 0;
    }
  }
  const double dd = fabs(sa - sb);
  if (!flag) {
    const double s = std::min(sa, sb);
    // The permitted difference grows with the thinner stroke: 1.1 up to 7, 1.5 up to 8, and 2
    // beyond.
    if ((s <= 7 && dd > 1.1) || (s > 7 && s <= 8 && dd > 1.5) || (s > 8 && dd > 2)) return 0;
    if (hb <= 0) return 0;
    const double h = static_cast<double>(ha) / hb;
    if (h > 2 || h < 0.5) return 0;
    // Between blocks of more than three blobs each, a ratio such as 1.9 is still accepted if the
    // line heights agree to within 0.6.
    if (a->blob_count > 3 && b->blob_count > 3 && (h > 1.81 || h < 0.55) &&
        std::min(a->line_height, b->line_height) < 0.6 * std::max(a->line_height, b->line_height))
      return 0;
  } else if (dd > 3 * k) {
    return 0;
  }

  clear_marks(a);
  clear_marks(b);
  bool any_overlap = false;
  int32_t gr = 0;
  for (LAYOUT_LINE* r = b->first_line; r && gr < kMaxSteps; r = r->next_in_block, ++gr) {
    if (r->mean_stroke_width > 0) {
      const int32_t rr = static_cast<int32_t>(r->max_height / r->mean_stroke_width);
      int32_t pairings = 0, gs = 0;
      for (LAYOUT_LINE* s = a->first_line; s && gs < kMaxSteps; s = s->next_in_block, ++gs) {
        if (s->mean_stroke_width > 0) {
          // Sharing either columns or rows is enough. This is noted before the row test, so lines
          // stacked one above the other count too.
          if (std::max(s->box.left, r->box.left) < std::min(s->box.right, r->box.right) || vov(s->box, r->box) > 0)
            any_overlap = true;
          const int32_t v = vov(s->box, r->box);
          const int32_t hs = box_height0(s->box), hr = box_height0(r->box);
          if (!(v < 0.1 * hs && v < 0.1 * hr)) {
            if (!cjk) {
              const double q = s->mean_stroke_width + r->mean_stroke_width;
              if (abs(static_cast<int32_t>(2 * s->max_height / q) -
                      static_cast<int32_t>(s->max_height / r->mean_stroke_width)) > 3 ||
                  abs(static_cast<int32_t>(2 * r->max_height / q) - rr) > 3)
                return 0;
            }
            // Stricter than rows_apart_reject, as it measures the lower line. Heights 12 and 10
            // sharing 2 pass at stroke 3 (12 and 9 against 10 and 8) but fail at stroke 2, where 8
            // is less than 10.
            auto reject = [](const LAYOUT_LINE* x, const LAYOUT_LINE* p) {
              const int32_t ov = vov(x->box, p->box);
              const int32_t hx = box_height0(x->box), hp = box_height0(p->box);
              if (!(ov < 0.65 * hx && ov < 0.65 * hp)) return false;
              const int32_t h = std::min(hx, hp);
              const double mm = std::max(x->mean_stroke_width, p->mean_stroke_width);
              return 4 * mm < h || 3 * mm <= h - ov;
            };
            if (r->block_mark) {
              if (r->block_mark != s && reject(s, r->block_mark)) return 0;
            } else if (s->block_mark) {
              if (s->block_mark != r && reject(r, s->block_mark)) return 0;
            } else {
              r->block_mark = s;
              s->block_mark = r;
              ++pairings;
            }
            if (pairings > 1) return 0;
          }
        }
        if (s == a->last_line) break;
      }
    }
    if (r == b->last_line) break;
  }
  // With no lines facing or stacked to support the join, a very small block must resemble the
  // other in height or stroke. Heights 10 and 18 (0.56) with strokes 2 and 3 (0.67) miss both
  // limits and are refused.
  if (!any_overlap || !a->first_line || !b->first_line) {
    if ((a->blob_count < 3 || b->blob_count <= 2) && ha > 0 && hb > 0 &&
        std::min(static_cast<double>(ha) / hb, static_cast<double>(hb) / ha) < 0.6 && std::min(sa / sb, sb / sa) < 0.7)
      return 0;
  }

  set_node_regions(b, a);
  combine_strokes(a, b);
  // Later pairs in the same sweep compare a by its tallest blob, so the extremes must include b's
  // from now on.
  a->max_blob_height = std::max(a->max_blob_height, b->max_blob_height);
  a->min_blob_height = std::min(a->min_blob_height, b->min_blob_height);
  take_chains(a, b);
  return 1;
}
