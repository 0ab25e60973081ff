// Registry of live objects by kind, with the source line and file that
// registered them, so tests and shutdown can report what leaked.
#include "vkkrn_memory.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Site {
  int line;
  const std::string* file;  // interned: the caller's text may be unloaded
};

struct Key {
  int kind;
  const void* object;
  bool operator==(const Key& o) const { return kind == o.kind && object == o.object; }
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<const void*>()(k.object) * 31u + static_cast<size_t>(k.kind);
  }
};

struct Shard {
  std::mutex mutex;
  std::unordered_map<Key, Site, KeyHash> live;
  std::unordered_set<std::string> files;
  // Callers pass the same __FILE__ literal again and again: remember the
  // interned copy by address so the hot path neither hashes nor allocates.
  std::unordered_map<const char*, const std::string*> filesByAddress;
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

const std::string* InternFile(Shard& shard, const char* file) {
  if (!file) file = "";
  auto found = shard.filesByAddress.find(file);
  // The text is compared too: a module loaded where an unloaded one was may
  // reuse the address for another name.
  if (found != shard.filesByAddress.end() && std::strcmp(found->second->c_str(), file) == 0)
    return found->second;
  const std::string* name = &*shard.files.insert(file).first;
  shard.filesByAddress[file] = name;
  return name;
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
    shard.live[Key{kind, object}] = Site{line, InternFile(shard, file)};
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int V_ResourceRemove(int kind, const void* object, int, const char*) {
  if (!ValidKind(kind) || !object) return VK_ERR_INVALID_PARAMETER;
  Shard& shard = ShardOf(object);
  std::lock_guard<std::mutex> lock(shard.mutex);
  return shard.live.erase(Key{kind, object}) ? VK_SUCCESS : VK_FALSE_OR_NOT_FOUND;
}

namespace {

template <typename Visit>
int64_t ForEachLive(int kind, Visit visit) {
  int64_t count = 0;
  for (size_t i = 0; i < kShards; ++i) {
    Shard& shard = Shards()[i];
    std::lock_guard<std::mutex> lock(shard.mutex);
    for (const auto& entry : shard.live) {
      if (kind != 0 && entry.first.kind != kind) continue;
      ++count;
      visit(entry.first, entry.second);
    }
  }
  return count;
}

}  // namespace

int64_t V_ResourceCount(int kind) {
  return ForEachLive(kind, [](const Key&, const Site&) {});
}

int64_t V_ResourceDump(int kind) {
  return ForEachLive(kind, [](const Key& key, const Site& site) {
    fprintf(stderr, "live resource kind %d at %p from %s:%d\n", key.kind, key.object,
            site.file->c_str(), site.line);
  });
}
