#include "layout/margin_noise.h"

#include "Engine/sdk_instance.h"
#include "layout/block_services.h"

namespace {

constexpr double kWideFraction = 0.05, kWideCap = 150;
constexpr double kNarrowFraction = 0.025, kNarrowCap = 50;

bool live(const LAYOUT_REGION* r) {
  return !r->merged_into && !r->absorbed && r->first_node && !r->removed && !r->excluded;
}

bool takes_part(const LAYOUT_REGION* r) { return !r->merged_into && !r->absorbed && r->first_node; }

double box_area(const BOX16& b) {
  if (b.right < b.left || b.top < b.bottom) return 0;
  return static_cast<double>(b.right - b.left) * (b.top - b.bottom);
}

void dissolve(LAYOUT_REGION* r, SLINK_LIST* discard) {
  if (r->block) {
    if (discard) move_list_to_end(&r->block->blob_list, discard);
    destroy_region_block(r->block);
    r->block = nullptr;
  }
  r->removed = 1;
  r->picture = 0;
  r->outside_centre = 1;
  r->excluded = 1;
}

// Rules shared by both pages once the size rules have not kept the region.
bool kept_as_sparse_heavy(double h, double w, double n, double s, double area) {
  if (s >= 12 && h > 2 * s && w > 1.5 * s && n < 0.003 * area) return true;
  return s >= 7 && h > 2.5 * s && w > 2 * s && n < 0.003 * area;
}

}  // namespace

bool box_in_margin_band(const BOX16& content, double fraction, double cap, const BOX16& box) {
  double mx = 0, my = 0;
  if (content.right >= content.left && content.top >= content.bottom) {
    mx = fraction * (content.right - content.left);
    my = fraction * (content.top - content.bottom);
    if (mx > cap) mx = cap;
    if (my > cap) my = cap;
  }
  const int32_t left = static_cast<int32_t>(content.left + mx), right = static_cast<int32_t>(content.right - mx);
  const int32_t bottom = static_cast<int32_t>(content.bottom + my), top = static_cast<int32_t>(content.top - my);
  return box.right < left || box.left > right || box.top < bottom || box.bottom > top;
}

int remove_margin_noise_regions(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count,
                                SLINK_LIST* discard, uint8_t recompute, float) {
  if (!instance || !regions || count <= 0) return 1;
  const BOX16 content = instance->page_content_box;
  bool pictures = false;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!live(r)) continue;
    if (recompute) measure_region_blobs(r, false);
    if (r->picture) pictures = true;
  }
  if (!pictures) {
    for (int32_t i = 0; i < count; ++i) {
      LAYOUT_REGION* r = regions[i];
      if (!takes_part(r)) continue;
      const double h = r->list_blob_height, w = r->list_blob_width, n = r->list_blob_count, s = r->stroke_width;
      if (h <= 7) {
        dissolve(r, discard);
      } else if (h >= 3.5 * s && (w > 3 * s || h < 20 * s)) {
        continue;
      } else if (box_in_margin_band(content, kWideFraction, kWideCap, r->box)) {
        dissolve(r, discard);
      } else if (!kept_as_sparse_heavy(h, w, n, s, box_area(r->box))) {
        dissolve(r, discard);
      }
    }
    return 1;
  }
  int64_t smallest = 2147483647;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!takes_part(r)) continue;
    const double h = r->list_blob_height, w = r->list_blob_width, n = r->list_blob_count, s = r->stroke_width;
    const double q = r->picture ? 7 : 6.5, k = r->picture ? 4 : 3.5;
    bool keep = false, counts = true;
    if (h <= 7) {
      keep = false;
    } else if (s > 5 && h >= 4 * s && (w > 3 * s || h < 20 * s)) {
      keep = true;
    } else if (s <= 5 && h >= (q - s > k ? q - s : k) * s && (w > k * s || h < 20 * s)) {
      keep = true;
      counts = r->list_blob_count > 3;
    } else if (box_in_margin_band(content, kWideFraction, kWideCap, r->box)) {
      keep = false;
    } else {
      keep = kept_as_sparse_heavy(h, w, n, s, box_area(r->box));
    }
    if (!keep) {
      dissolve(r, discard);
      continue;
    }
    if (counts && r->list_blob_height < smallest) smallest = r->list_blob_height;
  }
  if (smallest == 2147483647) return 1;
  const uint32_t least = static_cast<uint32_t>(2 * static_cast<uint64_t>(smallest) / 3);
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (r->merged_into || !r->block || r->absorbed || !r->first_node || r->list_blob_count > 3) continue;
    const bool stays = !box_in_margin_band(content, kNarrowFraction, kNarrowCap, r->box) && r->list_blob_height >= 0 &&
                       static_cast<uint32_t>(r->list_blob_height) >= least;
    if (!stays) dissolve(r, discard);
  }
  return 1;
}
