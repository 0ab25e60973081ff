/*
 * Finds picture regions by the directions of their edges and merges neighbouring ones.
 * detect_picture_regions measures the blobs, turns edge histograms into shares, marks regions
 * whose shares do not resemble text, and then groups them. In a group one region survives with the
 * joint box, the others point to it through merged_into, and all of them lose their block. A null
 * block therefore tells later passes that a region is used up, and the flags touched, grouped and
 * absorbed carry the state of a group being built.
 */
#include "layout/picture_regions.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "layout/block_services.h"
#include "layout/edge_histogram.h"

namespace {

constexpr int32_t kBins = 180;

// A box of zero width or height is not empty here.
bool box_empty(const BOX16& b) { return b.right < b.left || b.top < b.bottom; }
bool meet(const BOX16& a, const BOX16& b) { return !box_empty(a.intersection(b)); }

bool live(const LAYOUT_REGION* r) {
  return r->block && !r->merged_into && r->first_node && !r->removed && !r->excluded;
}

BOX16 grown(const BOX16& b, int32_t by) {
  // Clamps while the value is still 32-bit, as 32760 + 20 would wrap in 16 bits; it becomes 32767.
  auto cut = [](int32_t v) { return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v)); };
  return BOX16(cut(b.left - by), cut(b.bottom - by), cut(b.right + by), cut(b.top + by));
}

void measure(LAYOUT_REGION* r) {
  int64_t widths = 0, heights = 0, sides = 0;
  int32_t n = 0;
  BOX16 box;
  for_each_element<BLOBNBOX>(r->block->blob_list, [&](BLOBNBOX* b) {
    box += b->box;
    ++n;
    if (box_empty(b->box)) return;
    const int32_t w = b->box.right - b->box.left, h = b->box.top - b->box.bottom;
    widths += w;
    heights += h;
    sides += w > h ? w : h;
  });
  // With no blobs the region keeps its former measures, and the divisions by n below are avoided.
  if (n == 0) return;
  r->blob_box = box;
  r->list_blob_count = n;
  // Blobs with an empty box count in n but add no size: widths 10 and 20 plus one empty blob
  // average 10.
  r->list_blob_width = static_cast<int32_t>(widths / n);
  r->list_blob_height = static_cast<int32_t>(heights / n);
  r->list_blob_side = static_cast<int32_t>(sides / n);
  r->list_blob_stroke = block_stroke_width(r->block);
  if (r->stroke_width == 0) r->stroke_width = r->list_blob_stroke;
}

void set_shares(LAYOUT_REGION* r, const int32_t* h, int32_t total) {
  if (total <= 0) {
    r->edge_share_steep_neg = r->edge_share_diag_neg = r->edge_share_flat = 0;
    r->edge_share_diag_pos = r->edge_share_steep_pos = 0;
    return;
  }
  // Shares are fractions of total: 84 edges in bins 80 to 100 out of 400 give a flat share of
  // 0.21.
  auto band = [&](int lo, int hi) {
    int64_t s = 0;
    for (int i = lo; i <= hi; ++i) s += h[i];
    return static_cast<double>(s) / total;
  };
  r->edge_share_steep_neg = band(0, 25);
  r->edge_share_diag_neg = band(26, 79);
  r->edge_share_flat = band(80, 100);
  r->edge_share_diag_pos = band(101, 154);
  r->edge_share_steep_pos = band(155, 179);
  r->edge_total = total;
}

void release_blobs(LAYOUT_REGION* r, SLINK_LIST* discard) {
  if (!r->block) return;
  // Must come before the block is destroyed, so that the blobs outlive it on the discard list.
  if (discard) move_list_to_end(&r->block->blob_list, discard);
  destroy_region_block(r->block);
  r->block = nullptr;
}

// Builds a group around each open picture s in three rounds, then either commits it or takes it
// back. Nothing is released until the outcome is known, which is what makes taking it back
// possible.
void group_pictures(LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard) {
  for (int32_t k = 0; k < count; ++k) {
    LAYOUT_REGION* s = regions[k];
    if (!s->block || s->merged_into || !s->picture || s->picture_done || s->absorbed || s->removed || s->excluded)
      continue;
    BOX16 g = s->grown_box, b = s->blob_box;
    // Repeats until a pass adds nothing, because the growing box can reach regions earlier in the
    // array. The flags set on joining keep a region from being added twice, so the loop ends.
    for (bool added = true; added;) {
      added = false;
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_REGION* p = regions[i];
        if (p == s || !p->block || p->merged_into || !p->picture || p->picture_done || p->absorbed || p->grouped ||
            !meet(p->grown_box, g))
          continue;
        p->touched = p->grouped = 1;
        g += p->grown_box;
        b += p->blob_box;
        added = true;
      }
    }
    for (bool added = true; added;) {
      added = false;
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_REGION* p = regions[i];
        if (p == s || !p->block || p->merged_into || p->picture_done || p->touched || p->absorbed ||
            !(p->picture || p->list_blob_count <= 49) || !meet(p->blob_box, b))
          continue;
        b += p->blob_box;
        p->touched = p->absorbed = p->picture = p->picture_by_texture = 1;
        added = true;
      }
    }
    bool rejected = false;
    for (bool added = true; added;) {
      added = false;
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_REGION* p = regions[i];
        // A region of 50 or more blobs that is no picture vetoes the group as soon as its box
        // meets the joint box.
        if (p == s || !p->block || p->merged_into || p->picture || p->list_blob_count <= 49 || !meet(p->box, b))
          continue;
        b += p->blob_box;
        p->touched = p->absorbed = p->picture = p->picture_by_texture = 1;
        added = rejected = true;
      }
    }
    if (rejected) {
      // The veto costs s its picture mark, and also the members marked by texture, including those
      // the second round marked. A first-round member that was a picture without that mark stays
      // one and can start its own group later.
      s->picture = s->picture_by_texture = 0;
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_REGION* p = regions[i];
        if (!p->touched) continue;
        p->touched = p->absorbed = p->grouped = 0;
        if (p->picture_by_texture) p->picture = p->picture_by_texture = 0;
      }
      continue;
    }
    for (int32_t i = 0; i < count; ++i) {
      LAYOUT_REGION* p = regions[i];
      p->grouped = 0;
      if (p == s || !p->touched) continue;
      p->touched = 0;
      p->absorbed = 1;
      if (!p->picture) p->picture = p->picture_by_texture = 1;
      p->merged_into = s;
      release_blobs(p, discard);
    }
    // The joint box is made of blob boxes; the grown boxes served only to find members.
    s->box = s->blob_box = b;
    s->picture_done = 1;
    release_blobs(s, discard);
  }
}

// Turns the regions that still own a block into pictures, merging those whose boxes meet. Regions
// consumed by group_pictures have no block left and are passed over.
void all_to_pictures(LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard) {
  for (int32_t k = 0; k < count; ++k) {
    LAYOUT_REGION* s = regions[k];
    if (!s->block || s->merged_into || s->absorbed || s->removed || s->excluded) continue;
    BOX16 b = s->blob_box;
    for (bool added = true; added;) {
      added = false;
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_REGION* p = regions[i];
        if (p == s || !p->block || p->merged_into || p->absorbed || p->removed || p->excluded || !meet(p->box, b))
          continue;
        b += p->blob_box;
        p->absorbed = p->picture = 1;
        p->merged_into = s;
        release_blobs(p, discard);
        added = true;
      }
    }
    s->picture = 1;
    s->box = s->blob_box = b;
    release_blobs(s, discard);
  }
}

}  // namespace

bool region_edges_look_like_text(const LAYOUT_REGION* r) {
  const double f = r->edge_share_flat, dn = r->edge_share_diag_neg, dp = r->edge_share_diag_pos;
  const double vn = r->edge_share_steep_neg, vp = r->edge_share_steep_pos;
  const BOX16& bb = r->blob_box;
  const double area = box_empty(bb) ? 0 : static_cast<double>(bb.right - bb.left) * (bb.top - bb.bottom);
  // An empty blob box has no density to speak of.
  const double density = area > 0 ? r->list_blob_count / area : 0;
  // 30 blobs in a box of 300 by 300 give 0.00033, so a flat share of 0.15 is enough.
  if (density > 0.0003 && f >= 0.15) return true;
  if (f > 0.24 && f <= 0.28 && !(dn >= 0.2 && dn + vn >= 0.4) && !(dp >= 0.2 && dp + vp >= 0.4)) return true;
  // Above 0.28 the limits on the negative side are tighter: dn 0.18 with vn 0.16 fails here at f
  // 0.3, yet would pass the line above at f 0.26.
  if (f > 0.28 && !(dn >= 0.16 && dn + vn >= 0.33) && !(dp >= 0.2 && dp + vp >= 0.4)) return true;
  if (vn > 0.3 && vp > 0.3 && dp < 0.1 && dn < 0.1) return true;
  return f >= 0.2 && vn < 0.15 && vp > 0.3 && vp < 0.45 && ((dp > 0.1 && dn > 0.1) || dn + dp > 0.26);
}

int detect_picture_regions(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard) {
  if (!instance || !regions || count <= 0) return 1;
  for (int32_t i = 0; i < count; ++i)
    if (live(regions[i])) measure(regions[i]);
  int32_t* bins = static_cast<int32_t*>(calloc(static_cast<size_t>(count) * kBins, sizeof(int32_t)));
  int32_t* totals = static_cast<int32_t*>(calloc(static_cast<size_t>(count), sizeof(int32_t)));
  if (!bins || !totals) {
    free(bins);
    free(totals);
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!live(regions[i])) continue;
    const int status = region_edge_histogram(instance, regions[i], bins + static_cast<size_t>(i) * kBins, kBins,
                                             &totals[i]);
    // Ends before shares or picture flags are touched; only the blob measures have been updated.
    if (status != 1) {
      free(bins);
      free(totals);
      return status;
    }
  }
  for (int32_t i = 0; i < count; ++i) set_shares(regions[i], bins + static_cast<size_t>(i) * kBins, totals[i]);
  free(bins);
  free(totals);
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (r->merged_into) continue;
    // group_pictures expects these flags cleared, since one left over would hide a region from
    // grouping.
    r->touched = r->picture_done = r->absorbed = r->grouped = 0;
    if (r->picture) {
      // The margin is twice the mean blob height on each side, so a height of 15 reaches 30 units
      // out.
      r->grown_box = grown(r->box, 2 * r->list_blob_height);
      continue;
    }
    // Without counted edges there is no evidence, and the region stays as it is.
    if (!r->block || r->removed || r->excluded || r->edge_total <= 0) continue;
    if (region_edges_look_like_text(r)) continue;
    r->picture = r->picture_by_texture = 1;
    r->grown_box = grown(r->blob_box, 2 * r->list_blob_height);
  }
  group_pictures(regions, count, discard);
  // Runs after the grouping, so it finds only the regions that grouping left with a block.
  if (instance->recognition_module_type == 1) all_to_pictures(regions, count, discard);
  return 1;
}
