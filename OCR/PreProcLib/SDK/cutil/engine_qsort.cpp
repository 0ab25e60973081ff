/*
 * Sorts fixed-size elements in place with a quicksort that calls the caller's comparator. Ranges
 * of up to 8 elements go to a selection sort; longer ones are split around a median-of-three
 * pivot. One part is worked on at once while the other waits on a small explicit stack, so there
 * is no recursion.
 */
#include "cutil/engine_qsort.h"

#include <string.h>

namespace {

constexpr size_t kSelectionLimit = 8;
// The part worked on next is at most half of its range whenever the other is pushed, so 62 entries
// are enough for 2^62 elements.
constexpr int kStackDepth = 62;

// Elements of 4 and 8 bytes are swapped as words; others in bounded blocks.
inline void swap_bytes(char* a, char* b, size_t size) {
  if (a == b) return;
  if (size == 4) {
    uint32_t t;
    memcpy(&t, a, 4);
    memcpy(a, b, 4);
    memcpy(b, &t, 4);
  } else if (size == 8) {
    uint64_t t;
    memcpy(&t, a, 8);
    memcpy(a, b, 8);
    memcpy(b, &t, 8);
  } else {
    char t[64];
    while (size > 0) {
      size_t n = size < sizeof t ? size : sizeof t;
      memcpy(t, a, n);
      memcpy(a, b, n);
      memcpy(b, t, n);
      a += n;
      b += n;
      size -= n;
    }
  }
}

// Both ends are inclusive: hi is the last element, not one past it. Each pass moves the largest
// element to hi and shortens the range.
void selection_sort(char* lo, char* hi, size_t size, ENGINE_COMPARE compare) {
  while (hi > lo) {
    char* largest = lo;
    for (char* p = lo + size; p <= hi; p += size)
      if (compare(p, largest) > 0) largest = p;
    swap_bytes(largest, hi, size);
    hi -= size;
  }
}

}  // namespace

void swap_entries(void* base, size_t size, size_t i, size_t j) {
  if (!base || size == 0) return;
  swap_bytes(static_cast<char*>(base) + i * size, static_cast<char*>(base) + j * size, size);
}

void engine_qsort(void* base, size_t count, size_t size, ENGINE_COMPARE compare) {
  if (!base || !compare || size == 0 || count < 2) return;
  char* lo_stack[kStackDepth];
  char* hi_stack[kStackDepth];
  int depth = 0;
  char* lo = static_cast<char*>(base);
  char* hi = lo + size * (count - 1);
  for (;;) {
    size_t n = static_cast<size_t>(hi - lo) / size + 1;
    if (n <= kSelectionLimit) {
      selection_sort(lo, hi, size, compare);
    } else {
      char* mid = lo + (n / 2) * size;
      // These three steps leave lo <= mid <= hi: 9, 5, 1 becomes 5, 9, 1, then 1, 9, 5, then 1, 5,
      // 9.
      if (compare(lo, mid) > 0) swap_bytes(lo, mid, size);
      if (compare(lo, hi) > 0) swap_bytes(lo, hi, size);
      if (compare(mid, hi) > 0) swap_bytes(mid, hi, size);

      char* low_cursor = lo;
      char* high_cursor = hi;
      for (;;) {
        if (mid > low_cursor) {
          do low_cursor += size;
          while (low_cursor < mid && compare(low_cursor, mid) <= 0);
        }
        if (mid <= low_cursor) {
          do low_cursor += size;
          while (low_cursor <= hi && compare(low_cursor, mid) <= 0);
        }
        do high_cursor -= size;
        while (high_cursor > mid && compare(high_cursor, mid) > 0);
        if (high_cursor < low_cursor) break;
        swap_bytes(low_cursor, high_cursor, size);
        // The pivot is compared in place, not copied, so mid must follow it when a swap moves it.
        if (mid == high_cursor) mid = low_cursor;
      }
      // Leave the run of elements equal to the pivot out of both parts.
      high_cursor += size;
      // With nine equal elements low_cursor ends at index 9 and high_cursor backs down to 0, so
      // neither part needs more work.
      if (mid < high_cursor) {
        do high_cursor -= size;
        while (high_cursor > mid && compare(high_cursor, mid) == 0);
      }
      if (mid >= high_cursor) {
        do high_cursor -= size;
        while (high_cursor > lo && compare(high_cursor, mid) == 0);
      }

      // Recurse into the smaller part first so the stack stays logarithmic.
      if (high_cursor - lo >= hi - low_cursor) {
        if (lo < high_cursor) {
          lo_stack[depth] = lo;
          hi_stack[depth] = high_cursor;
          ++depth;
        }
        if (low_cursor < hi) {
          lo = low_cursor;
          continue;
        }
      } else {
        if (low_cursor < hi) {
          lo_stack[depth] = low_cursor;
          hi_stack[depth] = hi;
          ++depth;
        }
        if (lo < high_cursor) {
          hi = high_cursor;
          continue;
        }
      }
    }
    if (depth == 0) return;
    --depth;
    lo = lo_stack[depth];
    hi = hi_stack[depth];
  }
}
