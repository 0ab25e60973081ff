/*
 * Keeps a sector allocation table as a vector in which each value is either the index of the next
 * sector in a chain or a marker. Chain walking, the search for free entries and saving all work on
 * that vector. Set lowers the search hint when it stores a free marker, so entries should be freed
 * through it. It does not record the change for saving: MarkDirty has to be called as well, or
 * Flush leaves that sector out.
 */
#include "CompoundFileFat.h"

#include <algorithm>

#include "CompoundFile.h"

namespace {
constexpr uint64_t kDefaultEntries = 128;

bool IsChainStop(uint64_t value) {
  return value == kCfbDifSect || value == kCfbFatSect || value == kCfbEndOfChain;
}
}  // namespace

CfbFat::CfbFat() : data(kDefaultEntries, static_cast<uint32_t>(kCfbFreeSect)) {}

void CfbFat::Resize(uint64_t count) {
  const uint32_t n = static_cast<uint32_t>(count);
  data.resize(n, static_cast<uint32_t>(kCfbFreeSect));
  if (free_hint_ > n) free_hint_ = n;
}

void CfbFat::Set(uint64_t index, uint64_t value) {
  if (index >= data.size()) data.resize(index + 1, static_cast<uint32_t>(kCfbFreeSect));
  data[index] = static_cast<uint32_t>(value);
  if ((value & 0xFFFFFFFFu) == kCfbFreeSect) {
    may_have_gaps = true;
    if (index < free_hint_) free_hint_ = index;
  }
}

// Does not reserve what it finds: until Set stores a value there, the next call gives the same
// index. A result equal to the table size means that nothing was found, and Set on that index
// grows the table.
uint32_t CfbFat::FindFree() {
  const uint64_t n = data.size();
  if (may_have_gaps && n > 0) {
    for (uint64_t i = std::min(free_hint_, n); i < n; ++i) {
      if (data[i] == kCfbFreeSect) {
        free_hint_ = i;
        return static_cast<uint32_t>(i);
      }
    }
  }
  may_have_gaps = false;
  free_hint_ = n;
  return static_cast<uint32_t>(n);
}

std::vector<uint64_t> CfbFat::FollowChain(uint64_t start) const {
  std::vector<uint64_t> chain;
  const uint64_t n = data.size();
  if (start >= n || IsChainStop(start)) return chain;
  // A visited bitmap instead of searching the chain: the same first repeat
  // is found in linear time, and the chain can never outgrow the table. The
  // first pass only counts, so the result is allocated once.
  std::vector<bool> seen(n, false);
  uint64_t length = 1;
  seen[start] = true;
  for (uint64_t current = start;;) {
    const uint64_t next = data[current];
    // With links 0 to 3, 3 to 5 and 5 back to 3, the walk stops at the repeat and the chain is 0,
    // 3, 5.
    if (next >= n || IsChainStop(next) || seen[next]) break;
    seen[next] = true;
    ++length;
    current = next;
  }
  chain.reserve(length);
  for (uint64_t current = start; chain.size() < length; current = data[current]) chain.push_back(current);
  return chain;
}

// For 4, 7, 9 this stores 7 at 4, 9 at 7 and the end marker at 9.
void CfbFat::SetChain(const std::vector<uint64_t>& chain) {
  for (size_t i = 0; i < chain.size(); ++i)
    Set(chain[i], i + 1 < chain.size() ? chain[i + 1] : kCfbEndOfChain);
}

// A 512-byte sector holds 128 links, so entry 300 marks position 2. `changed_mark_` answers the
// duplicate test without a search and must stay in step with `changed_sectors`.
void CfbFat::MarkDirty(uint64_t entry, uint64_t sector_size) {
  const uint64_t per_sector = sector_size / 4;
  if (per_sector == 0) return;
  const uint64_t k = entry / per_sector;
  if (k < changed_mark_.size() && changed_mark_[k]) return;
  if (k >= changed_mark_.size()) changed_mark_.resize(k + 1, false);
  changed_mark_[k] = true;
  changed_sectors.push_back(k);
}

void CfbFat::ClearChanged() {
  changed_sectors.clear();
  changed_mark_.clear();
}

void CfbFat::Load(const uint8_t* bytes, uint64_t length) {
  Resize(length / 4);
  free_hint_ = 0;
  CfbByteReader in(bytes, length);
  for (uint64_t i = 0; i < data.size(); ++i) Set(i, in.U32(4 * i));
}

void CfbFat::Save(uint8_t* bytes) const {
  for (size_t i = 0; i < data.size(); ++i) CfbPutLe32(bytes + 4 * i, data[i]);
}

uint64_t CfbFat::CountFree() const {
  return static_cast<uint64_t>(std::count(data.begin(), data.end(), static_cast<uint32_t>(kCfbFreeSect)));
}

void CfbFat::Flush(const std::vector<uint64_t>& sectors, CfbFile& file, uint64_t sector_size) {
  if (!changed_sectors.empty() && !sectors.empty()) {
    KernelBuffer buffer;
    if (buffer.Allocate(sectors.size() * sector_size)) {
      // Links past the end of the table are thus written as free sectors.
      memset(buffer.data(), 0xFF, buffer.size());
      const uint64_t fits = std::min<uint64_t>(data.size(), buffer.size() / 4);
      for (uint64_t i = 0; i < fits; ++i) CfbPutLe32(buffer.data() + 4 * i, data[i]);
      for (uint64_t k = 0; k < sectors.size() && k < changed_mark_.size(); ++k) {
        if (changed_mark_[k])
          file.WriteBigSector(sectors[k], 0, buffer.data() + k * sector_size, sector_size);
      }
    }
  }
  ClearChanged();
}
