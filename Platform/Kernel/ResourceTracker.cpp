// Registry of live objects by kind, with the source line and file that
// registered them, so tests and shutdown can report what leaked.
//
// Every tracked allocation of every library passes through here, so the
// table is a flat open-addressing hash per shard: no allocation per entry
// and one cache line per probe in the common case.
#include "vkkrn_memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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
  void Grow() {
    std::vector<Entry> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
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

int V_ResourceAdd(int kind, const void* object, int line, const char* file) {
  if (!ValidKind(kind) || !object) return VK_ERR_INVALID_PARAMETER;
  try {
    Shard& shard = ShardOf(object);
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.live.Insert(Entry{object, line, InternFile(shard, file), static_cast<int16_t>(kind)});
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int V_ResourceRemove(int kind, const void* object, int, const char*) {
  if (!ValidKind(kind) || !object) return VK_ERR_INVALID_PARAMETER;
  Shard& shard = ShardOf(object);
  std::lock_guard<std::mutex> lock(shard.mutex);
  return shard.live.Erase(object, kind) ? VK_SUCCESS : VK_FALSE_OR_NOT_FOUND;
}

namespace {

template <typename Visit>
int64_t ForEachLive(int kind, Visit visit) {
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
