// Items owned and found by a 64-bit hash of their key, for the template
// match cache.
#ifndef ENGINE_HASHED_ITEMS_H
#define ENGINE_HASHED_ITEMS_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

// Several items may share a hash. Open addressing in a power-of-two table,
// at most half full: a look-up is one short run of slots, without a
// standard map's division and node chain (every classification looks up
// twice, mostly in tables of thousands).
template <typename T>
class HASHED_ITEMS {
 public:
  HASHED_ITEMS() = default;
  HASHED_ITEMS(const HASHED_ITEMS&) = delete;
  HASHED_ITEMS& operator=(const HASHED_ITEMS&) = delete;
  ~HASHED_ITEMS() { clear(); }

  // An item of the hash that `same` accepts, or null.
  template <typename SAME>
  T* find(uint64_t hash, SAME same) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = start_of(hash);; i = (i + 1) & mask) {
      const SLOT& slot = slots_[i];
      if (!slot.item) return nullptr;
      if (slot.hash == hash && same(*slot.item)) return slot.item;
    }
  }
  // Takes the item in (throws std::bad_alloc, the item then freed).
  T* add(uint64_t hash, std::unique_ptr<T> item) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    T* taken = item.release();
    place(hash, taken);
    ++count_;
    return taken;
  }
  size_t size() const { return count_; }
  void clear() {
    for (SLOT& slot : slots_) delete slot.item;
    std::vector<SLOT>().swap(slots_);
    count_ = 0;
    shift_ = 64;
  }

 private:
  struct SLOT {
    uint64_t hash = 0;
    T* item = nullptr;
  };
  std::vector<SLOT> slots_;
  size_t count_ = 0;
  int shift_ = 64;  // 64 - log2 of the table's size

  // The hash's top bits after a multiplication: every bit of it counts.
  size_t start_of(uint64_t hash) const {
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void place(uint64_t hash, T* item) {
    const size_t mask = slots_.size() - 1;
    size_t i = start_of(hash);
    while (slots_[i].item) i = (i + 1) & mask;
    slots_[i].hash = hash;
    slots_[i].item = item;
  }
  void grow() {
    const size_t size = slots_.empty() ? 64 : 2 * slots_.size();
    std::vector<SLOT> old(size);
    old.swap(slots_);
    shift_ = 64 - __builtin_ctzll(size);
    for (const SLOT& slot : old)
      if (slot.item) place(slot.hash, slot.item);
  }
};

#endif
