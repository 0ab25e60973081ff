// Registry of live objects by kind, with the source line and file that
// registered them, so tests and shutdown can report what leaked.
//
// Every tracked allocation of every library passes through here, so the
// table is a flat open-addressing hash per shard: no allocation per entry
// and one cache line per probe in the common case. That line is mostly cold,
// so a thread's registrations wait in a short list of its own and enter the
// table in batches, their slots fetched ahead. A removal takes a waiting
// registration straight off its thread's list; the calls that read the table
// settle the waiting registrations first.
#include "ResourceTracker.h"

#include "vkkrn_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Sixteen bytes, so a probe rarely crosses a cache line.
struct Entry {
  const void* object;  // null: free slot
  int32_t line;
  uint16_t file;  // index into the shard's interned names: the caller's text may be unloaded
  int16_t kind;
};
static_assert(sizeof(Entry) == 16, "one quarter of a cache line");

size_t HashOf(const void* object, int kind) {
  uint64_t x = reinterpret_cast<uintptr_t>(object) ^ (static_cast<uint64_t>(kind) << 59);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<size_t>(x);
}

// Linear probing with backward-shift deletion, so no tombstones build up.
class LiveTable {
 public:
  bool Insert(const Entry& e) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t i = HashOf(e.object, e.kind) & mask_;
    while (slots_[i].object) {
      if (slots_[i].object == e.object && slots_[i].kind == e.kind) {
        slots_[i] = e;
        return true;
      }
      i = (i + 1) & mask_;
    }
    slots_[i] = e;
    ++count_;
    return true;
  }

  // Asks for the home slot's cache line ahead of an Insert.
  void Prefetch(const void* object, int kind) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[HashOf(object, kind) & mask_], 1);
  }

  bool Erase(const void* object, int kind) {
    if (slots_.empty()) return false;
    size_t i = HashOf(object, kind) & mask_;
    while (slots_[i].object) {
      if (slots_[i].object == object && slots_[i].kind == kind) {
        ShiftBack(i);
        --count_;
        return true;
      }
      i = (i + 1) & mask_;
    }
    return false;
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Entry& e : slots_)
      if (e.object) visit(e);
  }

 private:
  // The bigger array is allocated before the table is touched, so a failed
  // growth leaves every entry in place.
  void Grow() {
    std::vector<Entry> old(slots_.empty() ? 64 : slots_.size() * 2, Entry{});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Entry& e : old)
      if (e.object) Insert(e);
  }

  void ShiftBack(size_t hole) {
    size_t i = hole;
    for (;;) {
      i = (i + 1) & mask_;
      if (!slots_[i].object) break;
      const size_t home = HashOf(slots_[i].object, slots_[i].kind) & mask_;
      // Move the entry into the hole unless its home lies cyclically in (hole, i].
      const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = Entry{};
  }

  std::vector<Entry> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

struct Shard {
  std::mutex mutex;
  LiveTable live;
  std::unordered_map<std::string, uint16_t> files;
  std::vector<const std::string*> names;  // by index; 0 is ""
  // Callers pass the same __FILE__ literal again and again: remember the
  // interned copy by address so the hot path neither hashes nor allocates.
  std::unordered_map<const char*, uint16_t> filesByAddress;
  const char* lastAddress = nullptr;
  uint16_t lastFile = 0;
};

constexpr size_t kShards = 16;

Shard* Shards() {
  static Shard* shards = new Shard[kShards];  // outlives every static destructor
  return shards;
}

Shard& ShardOf(const void* object) {
  const auto bits = reinterpret_cast<uintptr_t>(object);
  return Shards()[(bits >> 4 ^ bits >> 12) % kShards];
}

constexpr size_t kMaxFileNames = 65535;

const std::string& FileName(const Shard& shard, uint16_t index) {
  static const std::string kNone;
  return index < shard.names.size() ? *shard.names[index] : kNone;
}

uint16_t InternFile(Shard& shard, const char* file) {
  if (!file) file = "";
  // The text is compared too: a module loaded where an unloaded one was may
  // reuse the address for another name.
  if (file == shard.lastAddress && FileName(shard, shard.lastFile) == file) return shard.lastFile;
  auto found = shard.filesByAddress.find(file);
  uint16_t index = 0;
  if (found != shard.filesByAddress.end() && FileName(shard, found->second) == file) {
    index = found->second;
  } else {
    if (shard.names.empty()) shard.names.push_back(&shard.files.emplace("", 0).first->first);
    auto named = shard.files.find(file);
    if (named != shard.files.end()) {
      index = named->second;
    } else if (shard.names.size() < kMaxFileNames) {
      index = static_cast<uint16_t>(shard.names.size());
      shard.names.push_back(&shard.files.emplace(file, index).first->first);
    }  // beyond that many names, entries go unnamed
    shard.filesByAddress[file] = index;
  }
  shard.lastAddress = file;
  shard.lastFile = index;
  return index;
}

bool ValidKind(int kind) {
  return kind == VK_RESOURCE_HANDLE || kind == VK_RESOURCE_OBJECT || kind == VK_RESOURCE_ARRAY;
}

}  // namespace

namespace {

struct Waiting {
  const void* object;
  const char* file;
  int32_t line;
  int32_t kind;
};

// The registrations a thread has made and not yet put in the table, with a
// bit per hashed address that may be among them: most removals find their
// bit clear and skip the scan.
struct WaitingList {
  std::mutex mutex;
  std::vector<Waiting> items;
  // How many waiting items fall in each slot of their object's address: a
  // removal stops once it has seen them all.
  uint32_t counts[1024] = {};

  static size_t SlotOf(const void* object) { return (reinterpret_cast<uintptr_t>(object) >> 4) & 1023; }
  void Mark(const void* object) { ++counts[SlotOf(object)]; }
  uint32_t InSlot(const void* object) const { return counts[SlotOf(object)]; }
  // After a settle: the counts of what stays.
  void Settled() {
    std::memset(counts, 0, sizeof counts);
    for (const Waiting& w : items) Mark(w.object);
  }
};

constexpr size_t kBatch = 256;

std::mutex& ListsMutex() {
  static std::mutex* mutex = new std::mutex;  // outlives every static destructor
  return *mutex;
}

std::vector<WaitingList*>& Lists() {
  static auto* lists = new std::vector<WaitingList*>;
  return *lists;
}

// Puts a batch in the table, shard by shard, fetching slots a few entries
// ahead, and takes what it put there off the batch. Should an insertion fail,
// the entries not yet in the table stay on the batch.
void Settle(std::vector<Waiting>& batch) {
  while (!batch.empty()) {
    // Group by shard in one counting pass.
    uint16_t shardOf[kBatch * 2];
    uint16_t origin[kBatch * 2];  // grouped position -> batch position
    size_t start[kShards + 1] = {};
    const size_t n = std::min(batch.size(), sizeof shardOf / sizeof shardOf[0]);
    for (size_t k = 0; k < n; ++k) {
      shardOf[k] = static_cast<uint16_t>(&ShardOf(batch[k].object) - Shards());
      ++start[shardOf[k] + 1];
    }
    for (size_t s = 0; s < kShards; ++s) start[s + 1] += start[s];
    size_t next[kShards];
    std::copy(start, start + kShards, next);
    for (size_t k = 0; k < n; ++k) origin[next[shardOf[k]]++] = static_cast<uint16_t>(k);
    constexpr size_t kAhead = 12;
    size_t placed = 0;  // grouped positions below this are in the table
    try {
      for (size_t s = 0; s < kShards; ++s) {
        const size_t from = start[s], to = start[s + 1];
        if (from == to) continue;
        Shard& shard = Shards()[s];
        std::lock_guard<std::mutex> lock(shard.mutex);
        for (size_t k = from; k < std::min(to, from + kAhead); ++k)
          shard.live.Prefetch(batch[origin[k]].object, batch[origin[k]].kind);
        for (size_t k = from; k < to; ++k, ++placed) {
          if (k + kAhead < to) shard.live.Prefetch(batch[origin[k + kAhead]].object, batch[origin[k + kAhead]].kind);
          const Waiting& w = batch[origin[k]];
          shard.live.Insert(Entry{w.object, w.line, InternFile(shard, w.file), static_cast<int16_t>(w.kind)});
        }
      }
    } catch (...) {
      bool done[kBatch * 2] = {};
      for (size_t k = 0; k < placed; ++k) done[origin[k]] = true;
      size_t kept = 0;
      for (size_t k = 0; k < batch.size(); ++k)
        if (k >= n || !done[k]) batch[kept++] = batch[k];
      batch.resize(kept);
      throw;
    }
    batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// Settles under the list's own lock, so that a registration is always either
// waiting on its list or in the table, never between the two where another
// thread's removal would miss it.
void SettleList(WaitingList& list) {
  std::lock_guard<std::mutex> lock(list.mutex);
  Settle(list.items);
  list.Settled();
}

void SettleAll() {
  std::lock_guard<std::mutex> lock(ListsMutex());
  for (WaitingList* list : Lists()) SettleList(*list);
}

thread_local WaitingList* t_list = nullptr;
thread_local bool t_ended = false;  // plain flags stay readable while a thread ends

// The calling thread's list: registered while the thread lives, settled and
// withdrawn when it ends.
struct ThreadList {
  ThreadList() {
    std::unique_ptr<WaitingList> owned(new WaitingList);  // freed if registering it fails
    owned->items.reserve(kBatch);
    std::lock_guard<std::mutex> lock(ListsMutex());
    Lists().push_back(owned.get());
    list = owned.release();
  }
  ~ThreadList() {
    t_ended = true;
    t_list = nullptr;
    std::lock_guard<std::mutex> lock(ListsMutex());
    try {
      SettleList(*list);
    } catch (...) {
      return;  // out of memory: the list stays on for a later settle to empty
    }
    auto& lists = Lists();
    lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
    delete list;
  }
  WaitingList* list = nullptr;
};

// Null once the thread's own list is gone: destructors that run after it
// register straight into the table.
WaitingList* OwnList() {
  if (t_ended) return nullptr;
  if (!t_list) {
    thread_local ThreadList own;
    t_list = own.list;
  }
  return t_list;
}

}  // namespace

namespace {

// Takes every waiting registration of (kind, object) off the list; the order
// of the rest does not matter to a settle.
bool TakeWaiting(WaitingList& list, int kind, const void* object) {
  std::lock_guard<std::mutex> lock(list.mutex);
  uint32_t unseen = list.InSlot(object);
  if (unseen == 0) return false;
  const size_t slot = WaitingList::SlotOf(object);
  std::vector<Waiting>& items = list.items;
  bool found = false;
  // From the newest: short-lived objects go soon after they came.
  for (size_t k = items.size(); k-- > 0 && unseen > 0;) {
    if (WaitingList::SlotOf(items[k].object) != slot) continue;
    --unseen;
    if (items[k].object != object || items[k].kind != kind) continue;
    items[k] = items.back();  // an item already seen
    items.pop_back();
    --list.counts[slot];
    found = true;
  }
  return found;
}

}  // namespace

void vkkrn::SettleResourceRegistrations() {
  std::lock_guard<std::mutex> lock(ListsMutex());
  for (WaitingList* list : Lists()) {
    std::lock_guard<std::mutex> listLock(list->mutex);
    try {
      Settle(list->items);
      list->Settled();
    } catch (...) {
      // Out of memory: keep the registrations, without the names about to go.
      for (Waiting& w : list->items) w.file = nullptr;
    }
  }
}

int V_ResourceAdd(int kind, const void* object, int line, const char* file) {
  if (!ValidKind(kind) || !object) return VK_ERR_INVALID_PARAMETER;
  try {
    WaitingList* list = OwnList();
    if (!list) {
      Shard& shard = ShardOf(object);
      std::lock_guard<std::mutex> lock(shard.mutex);
      shard.live.Insert(Entry{object, line, InternFile(shard, file), static_cast<int16_t>(kind)});
      return VK_SUCCESS;
    }
    bool full;
    {
      std::lock_guard<std::mutex> lock(list->mutex);
      list->items.push_back(Waiting{object, file, line, kind});
      list->Mark(object);
      full = list->items.size() >= kBatch;
    }
    if (full) {
      try {
        SettleList(*list);
      } catch (...) {
        // The registration is kept on the list; a later call settles it.
      }
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int V_ResourceRemove(int kind, const void* object, int, const char*) {
  if (!ValidKind(kind) || !object) return VK_ERR_INVALID_PARAMETER;
  // Short-lived objects are usually still waiting on this thread's own list:
  // taking them off there spares settling the list into the table.
  bool waited = false;
  try {
    if (WaitingList* list = OwnList()) waited = TakeWaiting(*list, kind, object);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  Shard& shard = ShardOf(object);
  {
    std::lock_guard<std::mutex> lock(shard.mutex);
    // An earlier registration of the same object may sit in the table too:
    // settling would have merged the two into one entry.
    if (shard.live.Erase(object, kind) || waited) return VK_SUCCESS;
  }
  // Registered by another thread and still waiting there: settle every list.
  try {
    SettleAll();
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  std::lock_guard<std::mutex> lock(shard.mutex);
  return shard.live.Erase(object, kind) ? VK_SUCCESS : VK_FALSE_OR_NOT_FOUND;
}

namespace {

template <typename Visit>
int64_t ForEachLive(int kind, Visit visit) {
  vkkrn::SettleResourceRegistrations();  // never throws: these calls report no failure
  int64_t count = 0;
  for (size_t i = 0; i < kShards; ++i) {
    Shard& shard = Shards()[i];
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.live.ForEach([&](const Entry& e) {
      if (kind != 0 && e.kind != kind) return;
      ++count;
      visit(shard, e);
    });
  }
  return count;
}

}  // namespace

int64_t V_ResourceCount(int kind) {
  return ForEachLive(kind, [](const Shard&, const Entry&) {});
}

int64_t V_ResourceDump(int kind) {
  return ForEachLive(kind, [](const Shard& shard, const Entry& e) {
    fprintf(stderr, "live resource kind %d at %p from %s:%d\n", e.kind, e.object, FileName(shard, e.file).c_str(),
            e.line);
  });
}
