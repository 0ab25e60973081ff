#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "vkkrn.h"

// Random adds and removes against a reference set: every entry stays
// findable however the probe chains were shifted by earlier removals.
TEST(ResourceTracker, MatchesReferenceUnderRandomChurn) {
  const int64_t base = V_ResourceCount(0);
  std::vector<char> objects(4096);
  std::set<std::pair<int, const void*>> live;
  std::mt19937 rng(7);
  const int kinds[] = {VK_RESOURCE_HANDLE, VK_RESOURCE_OBJECT, VK_RESOURCE_ARRAY};
  for (int step = 0; step < 200000; ++step) {
    const void* obj = &objects[rng() % objects.size()];
    const int kind = kinds[rng() % 3];
    if (rng() % 2) {
      EXPECT_EQ(V_ResourceAdd(kind, obj, __LINE__, __FILE__), VK_SUCCESS);
      live.insert({kind, obj});
    } else {
      const bool had = live.erase({kind, obj}) > 0;
      EXPECT_EQ(V_ResourceRemove(kind, obj, VK_SRC), had ? VK_SUCCESS : VK_FALSE_OR_NOT_FOUND);
    }
  }
  EXPECT_EQ(V_ResourceCount(0), base + static_cast<int64_t>(live.size()));
  for (const auto& e : live) EXPECT_EQ(V_ResourceRemove(e.first, e.second, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), base);
}

TEST(ResourceTracker, ThreadsTrackTheirOwnObjects) {
  const int64_t base = V_ResourceCount(0);
  constexpr int kThreads = 8, kEach = 20000;
  std::vector<std::vector<int>> blocks(kThreads, std::vector<int>(kEach));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int& b : blocks[t]) V_ResourceAdd(VK_RESOURCE_OBJECT, &b, VK_SRC);
      for (int i = 0; i < kEach; i += 2) V_ResourceRemove(VK_RESOURCE_OBJECT, &blocks[t][i], VK_SRC);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(V_ResourceCount(0), base + kThreads * kEach / 2);
  for (auto& v : blocks)
    for (int i = 1; i < kEach; i += 2) EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &v[i], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), base);
}

// Registrations a live thread has not yet settled are counted and can be
// removed from any other thread.
TEST(ResourceTracker, OtherThreadsSeeAndRemoveWhatALiveThreadAdded) {
  const int64_t base = V_ResourceCount(0);
  int objects[10];
  std::mutex m;
  std::condition_variable cv;
  bool added = false, done = false;
  std::thread worker([&] {
    for (int& o : objects) EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &o, VK_SRC), VK_SUCCESS);
    std::unique_lock<std::mutex> lock(m);
    added = true;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return added; });
  }
  EXPECT_EQ(V_ResourceCount(0), base + 10);
  for (int& o : objects) EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &o, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), base);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  worker.join();
  EXPECT_EQ(V_ResourceCount(0), base);
}

// One thread adds while another removes each object as soon as it is
// announced: batches the adding thread is putting in the table at that moment
// must still be found.
TEST(ResourceTracker, RemovalRacingTheAddersOwnSettleFindsTheObject) {
  const int64_t base = V_ResourceCount(0);
  constexpr int kCount = 50000;
  std::vector<int> objects(kCount);
  std::atomic<int> announced{0};
  std::thread adder([&] {
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &objects[i], VK_SRC), VK_SUCCESS);
      announced.store(i + 1, std::memory_order_release);
    }
  });
  int missed = 0;
  for (int i = 0; i < kCount; ++i) {
    while (announced.load(std::memory_order_acquire) <= i) std::this_thread::yield();
    if (V_ResourceRemove(VK_RESOURCE_OBJECT, &objects[i], VK_SRC) != VK_SUCCESS) ++missed;
  }
  adder.join();
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(V_ResourceCount(0), base);
}

// An object registered again while its first registration is already in the
// table is one live entry: one removal takes both, a second finds nothing.
TEST(ResourceTracker, OneRemovalTakesASettledAndAWaitingRegistration) {
  const int64_t base = V_ResourceCount(0);
  int objects[3] = {};
  for (int& object : objects) {
    EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &object, VK_SRC), VK_SUCCESS);
    EXPECT_EQ(V_ResourceCount(0), base + (&object - objects) + 1);  // settles
    EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &object, VK_SRC), VK_SUCCESS);
    EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &object, VK_SRC), VK_SUCCESS);
  }
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &objects[1], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), base + 2);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &objects[1], VK_SRC), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_ARRAY, &objects[0], VK_SRC), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &objects[0], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &objects[2], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), base);
}

// Waiting registrations of objects whose addresses fall in one slot of the
// waiting list (16 KB apart), some twice and of two kinds: a removal takes
// every registration of its own object and kind, whether it came first or
// last, and leaves its neighbours.
TEST(ResourceTracker, RemovalsAmongWaitingNeighboursTakeOnlyTheirOwn) {
  const int64_t base = V_ResourceCount(0);
  std::vector<char> block(16 * 1024 * 6);
  const void* at[6];
  for (int i = 0; i < 6; ++i) at[i] = &block[size_t(i) * 16 * 1024];
  for (int i = 0; i < 6; ++i) EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, at[i], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, at[0], VK_SRC), VK_SUCCESS);  // the first again, last
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_HANDLE, at[3], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, at[0], VK_SRC), VK_SUCCESS);  // both of them
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, at[0], VK_SRC), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, at[5], VK_SRC), VK_SUCCESS);  // the newest
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, at[3], VK_SRC), VK_SUCCESS);  // its handle stays
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_HANDLE, at[3], VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), base + 3);  // settles what still waits
  for (int i : {1, 2, 4}) EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, at[i], VK_SRC), VK_SUCCESS) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, at[i], VK_SRC), VK_FALSE_OR_NOT_FOUND) << i;
  EXPECT_EQ(V_ResourceCount(0), base);
}

TEST(ResourceTracker, RefusesNullObjectsAndUnknownKinds) {
  int x = 0;
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, nullptr, VK_SRC), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceAdd(9, &x, VK_SRC), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceRemove(9, &x, VK_SRC), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &x, VK_SRC), VK_FALSE_OR_NOT_FOUND);
}
