// Per-item work of the page's layout (pure for each item) spread over a few
// bands on threads of their own, where the page's analysis may use threads
// and there are enough items to pay for them.
#ifndef ENGINE_LAYOUT_BANDS_H
#define ENGINE_LAYOUT_BANDS_H

#include <stdint.h>

#include "Engine/sdk_instance.h"
#include "vkkrn_threads.h"
#include "vkworkthreads.h"

// Fewer items than this a band are done in one band: a thread's start costs
// more than the walks it would take over.
constexpr int32_t kLayoutItemsPerBand = 1024;

// The pairs within reach the banded link search may keep, per node scanned:
// past it (a crowded, hostile page) the one scan links as it goes instead,
// in bounded memory. A setting so tests can reach that road.
extern int32_t layout_reach_pairs_per_node;

inline int32_t layout_band_count(const sdk_instance* instance, int32_t count) {
  if (!instance || !instance->crack_scan_threads || count < 2 * kLayoutItemsPerBand) return 1;
  int32_t bands = VKThreadToolsManaged::GetCoreCount();
  if (bands > count / kLayoutItemsPerBand) bands = count / kLayoutItemsPerBand;
  return bands < 1 ? 1 : bands;
}

inline int32_t layout_band_start(int32_t count, int32_t bands, int32_t band) {
  return static_cast<int32_t>(static_cast<int64_t>(count) * band / bands);
}

// work(band, from, to) for `bands` disjoint bands covering [0, count), in
// any order, on the calling thread and on free band threads. The work must
// write only its own items. What a band throws is rethrown here.
template <typename Work>
void layout_in_bands(int32_t count, int32_t bands, Work work) {
  if (count <= 0 || bands <= 0) return;
  vk::OnWorkThreads(static_cast<size_t>(bands), [&](size_t b) {
    const int32_t band = static_cast<int32_t>(b);
    work(band, layout_band_start(count, bands, band), layout_band_start(count, bands, band + 1));
  });
}

#endif
