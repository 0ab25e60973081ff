/*
 * Merges regions of small or faint print into areas that keep a box but no blobs. Both entry
 * points run the same stages: mark regions as excluded by blob height and stroke, give those a
 * grown box, let cluster_from join the ones whose grown boxes meet, then let swallow_into take
 * regions lying largely in an area. The stages communicate through flags and links in the shared
 * LAYOUT_REGION records, so excluded and grown_box must be set before clustering, and removed
 * before swallowing. Merged regions stay in the array and point to their area through merged_into.
 */
#include "layout/small_text_areas.h"

#include "Engine/sdk_instance.h"
#include "layout/block_services.h"
#include "layout/picture_regions.h"

namespace {

bool box_empty(const BOX16& b) { return b.right < b.left || b.top < b.bottom; }
bool meet(const BOX16& a, const BOX16& b) { return !box_empty(a.intersection(b)); }
bool live(const LAYOUT_REGION* r) { return !r->merged_into && !r->absorbed && r->first_node; }

// Clamps to 16 bits, since a margin near the coordinate limit would otherwise wrap to the opposite
// sign: a right edge of 32700 grown by 90 becomes 32767.
BOX16 grown(const BOX16& b, int32_t by) {
  auto cut = [](int32_t v) { return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v)); };
  return BOX16(cut(b.left - by), cut(b.bottom - by), cut(b.right + by), cut(b.top + by));
}

// Blobs wanted in discard must leave the list before the block is destroyed. Clearing the pointer
// makes a second call on the same region do nothing.
void release(LAYOUT_REGION* r, SLINK_LIST* discard) {
  if (!r->block) return;
  if (discard) move_list_to_end(&r->block->blob_list, discard);
  destroy_region_block(r->block);
  r->block = nullptr;
}

// Decile index along one axis; a page without extent gives 0 everywhere.
int32_t decile(int32_t v, int32_t origin, int32_t extent) {
  // The 64-bit product comes before the division to keep precision: 450 on an axis from 100 with
  // extent 1000 gives 3. The far edge itself gives 10, not 9.
  return extent > 0 ? static_cast<int32_t>((static_cast<int64_t>(v) - origin) * 10 / extent) : 0;
}

int64_t box_area(const BOX16& b) {
  return box_empty(b) ? 0 : static_cast<int64_t>(b.right - b.left) * (b.top - b.bottom);
}

// Clusters of small print from the seed at index n into one area.
void cluster_from(LAYOUT_REGION** regions, int32_t count, int32_t n, bool simple, int32_t ht, double st,
                  SLINK_LIST* discard) {
  LAYOUT_REGION* s = regions[n];
  BOX16 g = s->grown_box, a = s->box;
  const int32_t first = simple ? n + 1 : 0;
  bool any = false;
  // Repeats until a pass adds nothing, because each joined box enlarges g and may reach regions
  // already passed over. The clustered flag keeps a region from being added twice, which also ends
  // the loop.
  for (bool added = true; added;) {
    added = false;
    for (int32_t i = first; i < count; ++i) {
      LAYOUT_REGION* p = regions[i];
      if (p == s || (!simple && !live(p)) || !p->excluded || p->merged_large || p->clustered || !meet(p->grown_box, g))
        continue;
      p->clustered = 1;
      g += p->grown_box;
      a += p->box;
      added = any = true;
    }
  }
  if (any) {
    // The box a grows during this single pass, so a region early in the array is tested against a
    // smaller box than a later one.
    for (int32_t i = first; i < count; ++i) {
      LAYOUT_REGION* p = regions[i];
      if (p == s || (!simple && !live(p)) || p->merged_large || !meet(p->box, a)) continue;
      if (simple ? !p->excluded : (!p->excluded && s->list_blob_height > ht && s->list_blob_stroke < st)) continue;
      a += p->box;
      release(p, discard);
      p->merged_into = s;
      p->merged_large = 1;
      p->excluded = 1;
      p->picture = 0;
    }
  }
  // A seed that found no company becomes an area too. Its merged_into and first_node are left
  // alone, so it still counts as live and the swallow stage can find it by removed.
  s->box = a;
  if (!simple) s->blob_box = a;
  release(s, discard);
  s->removed = 1;
  s->picture = 0;
}

void swallow_into(LAYOUT_REGION** regions, int32_t count, int32_t j, bool simple, SLINK_LIST* discard) {
  LAYOUT_REGION* f = regions[j];
  BOX16 a = f->box;
  for (int32_t i = simple ? j + 1 : 0; i < count; ++i) {
    LAYOUT_REGION* p = regions[i];
    if (p == f || (!simple && !live(p)) || p->removed || p->excluded || p->merged_large) continue;
    const BOX16 inter = p->box.intersection(a);
    // At least half of the region's own surface must lie in the area: a 20 by 10 region needs an
    // overlap of 100.
    if (box_empty(inter) || box_area(inter) < box_area(p->box) / 2) continue;
    a += p->box;
    release(p, discard);
    p->merged_into = f;
    p->merged_large = 1;
    p->excluded = 1;
  }
  f->box = a;
  if (!simple) f->blob_box = a;
}

}  // namespace

int group_small_text_into_areas(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard,
                                int32_t recompute) {
  if (!instance || !regions || count <= 0) return 1;
  const BOX16 page = instance->page_content_box;
  const int32_t w = page.right < page.left ? 0 : page.right - page.left;
  const int32_t h = page.top < page.bottom ? 0 : page.top - page.bottom;
  auto counted = [](const LAYOUT_REGION* r) { return live(r) && !r->removed && !r->excluded; };
  int32_t c2 = 0;
  int64_t height_sum = 0;
  double stroke_sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!counted(r)) continue;
    if (recompute) measure_region_blobs(r, true);
    const BOX16& b = r->blob_box;
    const int32_t rx = decile(b.right, page.left, w), ry = decile(b.top, page.bottom, h);
    // The far edge is capped at decile 9, so a region from 850 to 1000 on a page 1000 wide spans 9
    // - 8 = 1 and is not counted; uncapped it would span 2.
    const int32_t xs = (rx < 9 ? rx : 9) - decile(b.left, page.left, w);
    const int32_t ys = (ry < 9 ? ry : 9) - decile(b.bottom, page.bottom, h);
    if (xs > 1 || ys > 1) {
      ++c2;
      height_sum += r->list_blob_height;
      stroke_sum += r->list_blob_stroke;
    }
  }
  int32_t ht = 16;
  double st = 4;
  // The means come from the regions spanning two deciles or more; a page
  // whose regions only cross one decile edge keeps the fixed limits rather
  // than limits of 0, under which no print would count as small.
  if (c2 > 0) {
    // Half the mean: heights 30 and 50 give 20, strokes 6 and 10 give 4.
    ht = static_cast<int32_t>(height_sum / c2 / 2);
    st = 0.5 * (stroke_sum / c2);
  }
  int32_t k = 0;
  int64_t half_heights = 0;
  double half_strokes = 0;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!counted(r) || !(r->list_blob_height <= ht || r->list_blob_stroke <= st)) continue;
    const BOX16& b = r->blob_box;
    const int32_t xs = decile(b.right, page.left, w) - decile(b.left, page.left, w);
    const int32_t ys = decile(b.top, page.bottom, h) - decile(b.bottom, page.bottom, h);
    // Regions under the limits that cross decile edges both ways, or hold at least 50 blobs, set
    // new limits from half their own size. One of height 18 and stroke 3 gives 9 and 1.5, so it no
    // longer counts as small. This test reads st, which therefore changes after the loop and not
    // within it.
    if ((xs > 0 && ys > 0 && r->list_blob_height > 10) ||
        (r->list_blob_count > 49 && r->list_blob_height >= 5 * st)) {
      ++k;
      half_heights += r->list_blob_height / 2;
      half_strokes += 0.5 * r->list_blob_stroke;
    }
  }
  if (k > 0 && half_strokes / k >= 1) {
    st = half_strokes / k;
    ht = static_cast<int32_t>(half_heights / k);
  }
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (counted(r) && (r->list_blob_height <= ht || r->list_blob_stroke <= st)) r->excluded = 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    r->merged_large = r->grouped = r->touched = r->outside_centre = 0;
    if (live(r) && r->excluded) r->grown_box = grown(r->box, 3 * r->list_blob_side);
  }
  for (int32_t n = 0; n < count; ++n) {
    LAYOUT_REGION* s = regions[n];
    if (live(s) && s->excluded && !s->merged_large) cluster_from(regions, count, n, false, ht, st, discard);
  }
  // An area taken in by a later cluster still has removed set but is no longer live, so it is
  // passed over.
  for (int32_t j = 0; j < count; ++j)
    if (live(regions[j]) && regions[j]->removed) swallow_into(regions, count, j, false, discard);
  const int32_t cl = static_cast<int32_t>(page.left + 0.12 * w), cr = static_cast<int32_t>(page.right - 0.12 * w);
  const int32_t cb = static_cast<int32_t>(page.bottom + 0.12 * h), ct = static_cast<int32_t>(page.top - 0.12 * h);
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!live(r) || !r->excluded) continue;
    const BOX16& b = r->box;
    const int32_t bw = box_empty(b) ? 0 : b.right - b.left, bh = box_empty(b) ? 0 : b.top - b.bottom;
    // Horizontally it is enough to reach the middle band, vertically the box must lie within it,
    // and one side must exceed twice the height limit.
    const bool central = b.right >= cl && b.left <= cr && b.bottom >= cb && b.top <= ct && (bh > 2 * ht || bw > 2 * ht);
    if (!central) r->outside_centre = 1;
  }
  return 1;
}

int group_small_text_into_areas_simple(sdk_instance*, LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard) {
  if (!regions || count <= 0) return 1;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!r->block && !r->picture) continue;
    r->excluded = 0;
    if (!r->first_node) continue;
    int64_t hs = 0, ws = 0, sides = 0;
    double strokes = 0;
    int32_t nodes = 0;
    for (LAYOUT_NODE* n = r->first_node; n; n = n->next_in_line) {
      // Nodes with an empty box still count in the divisor: a height of 20 and an empty box
      // average to 10.
      ++nodes;
      strokes += n->stroke_width;
      const LAYOUT_BOX& b = n->own_box;
      if (b.right < b.left || b.top < b.bottom) continue;
      const int32_t w = b.right - b.left, h = b.top - b.bottom;
      ws += w;
      hs += h;
      sides += w > h ? w : h;
    }
    const int32_t h = static_cast<int32_t>(hs / nodes), w = static_cast<int32_t>(ws / nodes);
    const double s = strokes / nodes;
    r->list_blob_height = h;
    r->list_blob_width = w;
    r->list_blob_side = static_cast<int32_t>(sides / nodes);
    r->list_blob_stroke = s;
    if (r->stroke_width == 0) {
      r->stroke_width = s;
      r->mean_blob_height = h;
    }
    const double rs = r->stroke_width;
    // A stroke of 0 makes the ratios infinite: the shape test passes on size.
    auto at_least_three = [](double v, double by) { return by <= 0 ? v > 0 : v / by >= 3; };
    // Height 8, width 9 and strokes of 2.5 pass with ratios 3.2 and 3.6. With strokes of 3 the
    // height ratio drops to 2.67 and the region is excluded, as the second test needs a height
    // over 9.
    const bool normal = (h > 7 && at_least_three(h, s) && at_least_three(w, s) && at_least_three(h, rs) &&
                         at_least_three(w, rs)) ||
                        (h > 9 && (rs > s ? rs : s) >= 3);
    if (!normal) {
      r->excluded = 1;
      r->picture = 0;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    r->merged_large = r->grouped = r->touched = 0;
    if (r->first_node && r->excluded) r->grown_box = grown(r->box, 3 * r->list_blob_side);
  }
  for (int32_t n = 0; n < count; ++n)
    if (regions[n]->excluded && !regions[n]->merged_large) cluster_from(regions, count, n, true, 0, 0, discard);
  for (int32_t j = 0; j < count; ++j)
    if (regions[j]->removed) swallow_into(regions, count, j, true, discard);
  return 1;
}
