// The handle space: slots in lazily made chunks, each with its own lock and a
// generation so a stale handle never reaches a newer file. A handle is
// generation << 21 | (slot + 1): never 0, never negative.
#include <atomic>
#include <vector>

#include "KernelFiles.h"

namespace vkkrn {
namespace {

constexpr int kChunkBits = 10;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kChunkCount = 1024;
constexpr int kSlotBits = 21;
constexpr int64_t kSlotMask = (INT64_C(1) << kSlotBits) - 1;

struct Slot {
  std::mutex mutex;
  FileObject* file = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::atomic<Slot*> chunks[kChunkCount] = {};
  std::mutex freeMutex;
  std::vector<int> freeSlots;
  int nextSlot = 0;
  std::atomic<int64_t> open{0};
};

Table& Handles() {
  static Table* table = new Table();  // handles may be closed during exit
  return *table;
}

Slot* SlotAt(Table& t, int index) {
  Slot* chunk = t.chunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk ? &chunk[index & (kChunkSize - 1)] : nullptr;
}

Slot* SlotOf(VKRHANDLE h, uint32_t* generation) {
  if (h <= 0) return nullptr;
  const int64_t index = (h & kSlotMask) - 1;
  if (index < 0 || index >= int64_t(kChunkSize) * kChunkCount) return nullptr;
  *generation = static_cast<uint32_t>(h >> kSlotBits);
  return SlotAt(Handles(), static_cast<int>(index));
}

}  // namespace

VKRHANDLE RegisterFile(std::unique_ptr<FileObject> file) {
  Table& t = Handles();
  int index;
  {
    std::lock_guard<std::mutex> lock(t.freeMutex);
    if (!t.freeSlots.empty()) {
      index = t.freeSlots.back();
      t.freeSlots.pop_back();
    } else {
      if (t.nextSlot >= kChunkSize * kChunkCount) return VK_INVALID_RHANDLE;
      index = t.nextSlot;
      auto& chunk = t.chunks[index >> kChunkBits];
      if (!chunk.load(std::memory_order_relaxed)) {
        Slot* fresh = new (std::nothrow) Slot[kChunkSize];
        if (!fresh) return VK_INVALID_RHANDLE;
        chunk.store(fresh, std::memory_order_release);
      }
      ++t.nextSlot;
    }
  }
  Slot* slot = SlotAt(t, index);
  std::lock_guard<std::mutex> lock(slot->mutex);
  slot->file = file.release();
  t.open.fetch_add(1, std::memory_order_relaxed);
  return (static_cast<VKRHANDLE>(slot->generation) << kSlotBits) | (index + 1);
}

FileRef AcquireFile(VKRHANDLE h) {
  uint32_t generation;
  Slot* slot = SlotOf(h, &generation);
  if (!slot) return FileRef();
  std::unique_lock<std::mutex> lock(slot->mutex);
  if (!slot->file || slot->generation != generation) return FileRef();
  return FileRef(std::move(lock), slot->file);
}

int CloseFile(VKRHANDLE h) {
  uint32_t generation;
  Slot* slot = SlotOf(h, &generation);
  if (!slot) return -1;
  std::unique_ptr<FileObject> file;
  {
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->file || slot->generation != generation) return -1;
    file.reset(slot->file);
    slot->file = nullptr;
    // Generations stay below 2^31 so handles stay positive.
    slot->generation = slot->generation >= 0x7FFFFFFFu ? 1 : slot->generation + 1;
  }
  const int result = file->Close();
  file.reset();
  Table& t = Handles();
  t.open.fetch_sub(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(t.freeMutex);
  try {
    t.freeSlots.push_back(static_cast<int>((h & kSlotMask) - 1));
  } catch (...) {
    // Out of memory: the slot stays unused, nothing else is lost.
  }
  return result;
}

int64_t OpenFileCount() { return Handles().open.load(std::memory_order_relaxed); }

}  // namespace vkkrn
