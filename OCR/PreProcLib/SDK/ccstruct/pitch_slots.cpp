/*
 * Fills a table row by row, one row per position, with the lowest cost of placing that position
 * and those before it, then reads the chosen slots back from the last row to the first. A cell's
 * own cost is the squared distance to the slot plus a pull towards the slot of a nearby anchor.
 * Positions must not decrease, since the anchor search does not go back.
 */
#include "ccstruct/pitch_slots.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"

int assign_pitch_slots(int n, const int* positions, int* slots, int m, const int* anchors, float pitch,
                       const int* anchor_slots, int anchor_count) {
  if (n <= 0) return ENGINE_OK;
  if (!positions || !slots || n > m) return VK_ERR_INVALID_PARAMETER;
  if (anchor_count > 0 && (!anchors || !anchor_slots)) return VK_ERR_INVALID_PARAMETER;
  // Position i can use only slots i to i + width - 1, which leaves room for the others: 3
  // positions on 5 slots give width 3, so position 1 may take slots 1 to 3.
  const int width = m - n + 1;
  size_t cells = static_cast<size_t>(n) * static_cast<size_t>(width);
  float* best = static_cast<float*>(malloc(sizeof(float) * cells));
  int* back = static_cast<int*>(malloc(sizeof(int) * cells));
  int* anchor_of = static_cast<int*>(malloc(sizeof(int) * n));
  if (!best || !back || !anchor_of) {
    free(best);
    free(back);
    free(anchor_of);
    return ENGINE_NO_MEMORY;
  }
  // Nearest anchor of each position, the search going on from the last one found.
  int from = 0;
  for (int i = 0; i < n; ++i) {
    anchor_of[i] = -1;
    if (anchor_count <= 0) continue;
    int j = from;
    while (j < anchor_count && anchors[j] < positions[i]) ++j;
    int nearest = j < anchor_count ? j : -1;
    if (j > 0 && (nearest < 0 || positions[i] - anchors[j - 1] < anchors[j] - positions[i])) nearest = j - 1;
    anchor_of[i] = nearest;
    from = nearest;
  }
  auto cost = [&](int i, int k) {
    double d = positions[i] - k * static_cast<double>(pitch);
    double c = d * d;
    int a = anchor_of[i];
    if (a >= 0) {
      double dist = fabs(static_cast<double>(positions[i]) - anchors[a]);
      if (dist < pitch) {
        double s = anchor_slots[a] - k;
        c += s * s * pitch * pitch / (dist + 1);
      }
    }
    return c;
  };
  for (int i = 0; i < n; ++i) {
    float* row = best + static_cast<size_t>(i) * width;
    int* row_back = back + static_cast<size_t>(i) * width;
    const float* prev = i > 0 ? row - width : nullptr;
    for (int k = i; k < i + width; ++k) {
      // prev is indexed by (k - 1) - (i - 1) = k - i.
      float candidate = static_cast<float>(cost(i, k) + (prev ? prev[k - i] : 0.0));
      // A cell holds the best cost with position i at slot k or lower; on a tie the lower slot
      // stays.
      if (k == i || candidate < row[k - i - 1]) {
        row[k - i] = candidate;
        row_back[k - i] = k;
      } else {
        row[k - i] = row[k - i - 1];
        row_back[k - i] = row_back[k - i - 1];
      }
    }
  }
  slots[n - 1] = back[static_cast<size_t>(n - 1) * width + (m - 1) - (n - 1)];
  for (int i = n - 2; i >= 0; --i) slots[i] = back[static_cast<size_t>(i) * width + (slots[i + 1] - 1) - i];
  free(best);
  free(back);
  free(anchor_of);
  return ENGINE_OK;
}
