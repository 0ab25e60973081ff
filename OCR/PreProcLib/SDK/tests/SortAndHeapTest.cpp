/*
 * Checks engine_qsort against the C library's qsort and drives a priority heap of fixed capacity
 * through filling, popping and freeing. HeapPop gives the smallest key first and HeapPopLargest
 * takes from the other end, so the heap tests compare both with a known order. The data pointers
 * travel with their keys and are compared by address. The random numbers have fixed seeds, so a
 * failing run can be repeated.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Engine/sdk_instance.h"
#include "cutil/engine_qsort.h"
#include "cutil/priority_heap.h"

namespace {

// The bytes are copied out, so the elements need no alignment. Comparing instead of subtracting
// avoids overflow for keys far apart, such as the smallest int32_t and 1.
int CompareInt(const void* a, const void* b) {
  int32_t x, y;
  memcpy(&x, a, 4);
  memcpy(&y, b, 4);
  return x < y ? -1 : x > y;
}

struct Wide {
  int32_t key;
  char payload[96];
};
int CompareWide(const void* a, const void* b) {
  return CompareInt(&static_cast<const Wide*>(a)->key, &static_cast<const Wide*>(b)->key);
}

// The generator is passed by reference, so its sequence runs on from one call to the next and the
// data depends on the order of the calls.
std::vector<int32_t> Make(size_t n, int pattern, std::mt19937& rng) {
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    switch (pattern) {
      case 0: v[i] = int32_t(rng()); break;              // random
      case 1: v[i] = rng() % 10 ? 7 : int32_t(rng()); break;  // 90% duplicates
      case 2: v[i] = 3; break;                           // all equal
      case 3: v[i] = int32_t(i); break;                  // sorted
      case 4: v[i] = int32_t(n - i); break;              // reversed
      case 5: v[i] = int32_t(rng() % 3); break;          // few keys
    }
  }
  return v;
}

// The result must be what the C library's qsort gives.
TEST(EngineQsort, AgreesWithGlibcQsort) {
  std::mt19937 rng(12345);
  for (size_t n : {0, 1, 2, 3, 8, 9, 10, 17, 100, 1000, 65537}) {
    for (int pattern = 0; pattern < 6; ++pattern) {
      std::vector<int32_t> ours = Make(n, pattern, rng), theirs = ours;
      engine_qsort(ours.data(), ours.size(), 4, CompareInt);
      // The data pointer of an empty vector may be null, which qsort need not accept; engine_qsort
      // is called with it all the same.
      if (!theirs.empty()) qsort(theirs.data(), theirs.size(), 4, CompareInt);
      // Equal integers cannot be told apart, so the two results must match whatever order each
      // sort gives to ties.
      ASSERT_EQ(ours, theirs) << "n=" << n << " pattern=" << pattern;
    }
  }
}

TEST(EngineQsort, WideElementsKeepTheirPayload) {
  std::mt19937 rng(99);
  std::vector<Wide> v(500);
  for (Wide& w : v) {
    // With 500 elements and 50 keys there are many ties. The payload repeats the key, so an
    // element of 100 bytes that is moved only in part shows up as a mismatch.
    w.key = int32_t(rng() % 50);
    memset(w.payload, w.key & 0x7f, sizeof w.payload);
  }
  engine_qsort(v.data(), v.size(), sizeof(Wide), CompareWide);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) {
      ASSERT_LE(v[i - 1].key, v[i].key);
    }
    for (char c : v[i].payload) ASSERT_EQ(c, char(v[i].key & 0x7f));
  }
}

TEST(EngineQsort, RefusedArgumentsChangeNothing) {
  int32_t v[3] = {3, 2, 1};
  engine_qsort(nullptr, 3, 4, CompareInt);
  engine_qsort(v, 3, 0, CompareInt);
  engine_qsort(v, 3, 4, nullptr);
  // A single element needs no sorting, so this call leaves the array alone too.
  engine_qsort(v, 1, 4, CompareInt);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[2], 1);
  // Takes the element size and then two indices: swapping 0 and 2 turns 3, 2, 1 into 1, 2, 3.
  swap_entries(v, 4, 0, 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[2], 3);
}

TEST(PriorityHeap, FullHeapRefusesAndRecords) {
  sdk_instance instance;
  HEAP* heap = nullptr;
  ASSERT_EQ(MakeHeap(3, &heap), ENGINE_OK);
  int tags[4];
  EXPECT_EQ(HeapPush(&instance, heap, &tags[0], 5.0f), ENGINE_OK);
  EXPECT_EQ(HeapPush(&instance, heap, &tags[1], 1.0f), ENGINE_OK);
  HEAPENTRY entry{3.0f, &tags[2]};
  EXPECT_EQ(HeapStore(&instance, heap, &entry), ENGINE_OK);
  EXPECT_EQ(instance.error.code, 0);
  // A full heap refuses even a key smaller than all it holds, keeps its three entries and records
  // the code in the instance.
  EXPECT_EQ(HeapPush(&instance, heap, &tags[3], 0.5f), ENGINE_HEAP_FULL);
  EXPECT_EQ(instance.error.code, ENGINE_HEAP_FULL);
  EXPECT_EQ(HeapSize(heap), 3);
  float key;
  void* data;
  const float want[] = {1.0f, 3.0f, 5.0f};
  // The tags in key order: 1 belongs to tags[1], 3 to tags[2] and 5 to tags[0].
  void* want_data[] = {&tags[1], &tags[2], &tags[0]};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(HeapPop(heap, &key, &data), 0);
    EXPECT_EQ(key, want[i]);
    EXPECT_EQ(data, want_data[i]);
  }
  EXPECT_EQ(HeapPop(heap, &key, &data), ENGINE_EMPTY);
  EXPECT_EQ(GetTopOfHeap(heap, &entry), ENGINE_EMPTY);
  FreeHeap(heap);
  EXPECT_EQ(MakeHeap(-1, &heap), -13);
}

TEST(PriorityHeap, PopLargestAndOrderAgainstSort) {
  std::mt19937 rng(5);
  HEAP* heap = nullptr;
  ASSERT_EQ(MakeHeap(200, &heap), ENGINE_OK);
  std::vector<float> keys;
  for (int i = 0; i < 200; ++i) {
    float k = float(rng() % 1000);
    keys.push_back(k);
    // The instance may be null as long as the push succeeds, as it does here because the capacity
    // is 200.
    ASSERT_EQ(HeapPush(nullptr, heap, nullptr, k), ENGINE_OK);
  }
  std::sort(keys.begin(), keys.end());
  float key;
  for (int i = 0; i < 50; ++i) {  // the largest come off the top end
    ASSERT_EQ(HeapPopLargest(heap, &key, nullptr), 0);
    // After i pops the largest key left is the one i places before the end of the sorted list.
    EXPECT_EQ(key, keys[keys.size() - 1 - i]);
  }
  // Taking entries from the top end must leave the heap in order for the 150 smallest keys.
  for (int i = 0; i < 150; ++i) {  // and the rest still pop in order
    ASSERT_EQ(HeapPop(heap, &key, nullptr), 0);
    EXPECT_EQ(key, keys[i]);
  }
  EXPECT_EQ(HeapPopLargest(heap, &key, nullptr), ENGINE_EMPTY);
  int one;
  HeapPush(nullptr, heap, &one, 2.0f);
  void* data = nullptr;
  // A lone entry is smallest and largest at once, and taking it must leave the heap empty.
  EXPECT_EQ(HeapPopLargest(heap, &key, &data), 0);
  EXPECT_EQ(data, &one);
  EXPECT_EQ(HeapSize(heap), 0);
  FreeHeap(heap);
}

TEST(PriorityHeap, FreeHeapDataDestroysEveryEntry) {
  HEAP* heap = nullptr;
  ASSERT_EQ(MakeHeap(4, &heap), ENGINE_OK);
  for (int i = 0; i < 4; ++i) HeapPush(nullptr, heap, malloc(8), float(i));
  // Passes the data of each entry to the given function. It stands in place of FreeHeap here, so
  // the heap must not be used afterwards.
  FreeHeapData(heap, free);  // leak checker proves it
}

}  // namespace
