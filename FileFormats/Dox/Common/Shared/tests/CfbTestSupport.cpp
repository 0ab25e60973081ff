/*
 * Supplies compound files to tests: it builds them byte by byte, opens them through files held in
 * memory and reads their streams back. SyntheticCfb::Build flattens a tree of nodes into directory
 * entries, lays data, directory and allocation tables out as sectors, and then writes the header
 * that points to them. It also records where the tables and entries ended up, so a test can find
 * them in the bytes. MemoryFile puts such bytes behind a file handle, and OpenedCfb opens the
 * storage on that handle.
 */
#include "CfbTestSupport.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>
#include <unistd.h>

#include "vkkrn_io.h"

MemoryFile::MemoryFile() { Start(nullptr, true); }

// Start gets the address of the member copy, not of the argument, so the data lives as long as
// this object. Finish may need it too.
MemoryFile::MemoryFile(const Bytes& content, bool writable) : source_(content) { Start(&source_, writable); }

// The redirect is set up under a unique name before the open, because the open finds the buffer by
// that name. Empty content still sets the initial-data flag, but with a null pointer and size 0.
void MemoryFile::Start(const Bytes* content, bool writable) {
  char unique[64] = {0};
  V_GetUniqueRedirectFileNameA(unique);
  name_ = unique;
  int flags = VK_RTB_GROW | VK_RTB_KERNEL_BUFFER;
  if (writable) flags |= VK_RTB_WRITE;
  if (content) flags |= VK_RTB_INITIAL_DATA;
  const int64_t size = content ? static_cast<int64_t>(content->size()) : 0;
  V_StartRedirectToBuffer(&redirect_, name_.c_str(), flags, content && !content->empty() ? content->data() : nullptr,
                          size, size);
  handle_ = V_RedirectedOpenA(name_.c_str(), writable ? 0x8042 : 0x8000, 384);
}

// Closes the handle, then ends the redirect and takes its bytes. Both members are reset, so a
// second call, such as the destructor's after a test has called this, does nothing and returns an
// empty result.
Bytes MemoryFile::Finish() {
  if (handle_ != -1) V_RedirectedClose(handle_);
  handle_ = -1;
  Bytes out;
  if (redirect_) {
    void* buffer = nullptr;
    int64_t size = 0;
    V_StopRedirectToBuffer(redirect_, &buffer, &size, nullptr);
    redirect_ = 0;
    if (buffer) {
      // The bytes are copied before the buffer, which is ours to release, is freed.
      out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
      V_GlobalFree(buffer);
    } else {
      // With no buffer handed back, the result is the content the file started with.
      out = source_;
    }
  }
  return out;
}

MemoryFile::~MemoryFile() { Finish(); }

OpenedCfb::OpenedCfb(const Bytes& bytes, bool writable) : memory(bytes, writable) {
  CfbFile_NewFromHandle(&file, memory.handle());
  ok = file && CfbFile_OpenPtr(&file, writable, false);
}

// The body runs before the members are destroyed, so the storage is deleted while the memory
// file's handle is still open.
OpenedCfb::~OpenedCfb() { CfbFile_Delete(&file); }

Bytes OpenedCfb::Read(const std::string& path) { return ReadWholeStream(&file, path); }

// The process id keeps test processes running at once from sharing a file.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

// Repeatable xorshift bytes: one seed gives the same sequence each time. A state of zero would
// stay zero for ever; seed 0 starts from 12345.
Bytes PatternBytes(size_t count, uint32_t seed) {
  Bytes out(count);
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<uint8_t>(x);
  }
  return out;
}

uint32_t GetLe32(const Bytes& b, size_t o) {
  // Each byte is widened before its shift, since a byte of 0x80 or more moved up by 24 would
  // overflow an int. The caller must keep o + 3 inside the buffer.
  return static_cast<uint32_t>(b[o]) | static_cast<uint32_t>(b[o + 1]) << 8 | static_cast<uint32_t>(b[o + 2]) << 16 |
         static_cast<uint32_t>(b[o + 3]) << 24;
}

void PutLe32(Bytes& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A stream that cannot be opened gives an empty result, just as an empty stream does.
Bytes ReadWholeStream(CfbFile** file, const std::string& path) {
  Bytes out;
  CfbStream* stream = nullptr;
  CfbFile_OpenStreamTo(&stream, file, path, false, 0);
  if (!stream) return out;
  // Chunked, so a damaged size field does not make the test allocate it.
  uint8_t chunk[65536];
  for (uint64_t got; (got = CfbStream_ReadIfOpen(stream, chunk, sizeof chunk)) > 0;)
    out.insert(out.end(), chunk, chunk + got);
  CfbStream_Free(stream);
  return out;
}

// The shifts are powers of two: 9 gives 512-byte sectors and 6 gives 64-byte mini sectors.
SyntheticCfb::SyntheticCfb(int b, int s)
    : b_shift(b), s_shift(s), sector_size(uint64_t{1} << b), mini_size(uint64_t{1} << s) {}

// Valid after Build. If storages repeat a name, the entry added first wins; an unknown name gives
// 0.
uint64_t SyntheticCfb::EntryOffset(const std::string& name) const {
  for (const auto& e : entry_offsets)
    if (e.first == name) return e.second;
  return 0;
}

namespace {
// Values the format reserves in its tables: free, end of chain, and sectors that hold the FAT or
// the DIFAT.
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD, kDifMark = 0xFFFFFFFC;

// A directory entry before it is written out. The links are indices into the entry list, with
// kFree for none, and an empty stream keeps kEnd as its start.
struct FlatEntry {
  std::string name;
  uint8_t type;
  uint32_t left = kFree, right = kFree, child = kFree, start = kEnd, size = 0;
};

// Names are given as the storage's callers give them: Latin-1, or UTF-8 for
// a name with a character beyond U+00FF.
CfbName Units(const std::string& text) {
  CfbName wide;
  return CfbDirectory::Utf8Name(text, wide) ? wide : CfbDirectory::Latin1Name(text);
}

// Sorting uses the storage's own comparison, so the trees built here have the order its lookups go
// by.
bool NameLess(const std::string& a, const std::string& b) {
  return CfbDirectory::CompareNames(Units(a), Units(b)) < 0;
}

// sectors[i] and fat[i] describe the same sector, so whatever adds to one must add to the other.
struct Layout {
  uint64_t sector_size;
  std::vector<Bytes> sectors;
  std::vector<uint32_t> fat;

  // Adds consecutive sectors holding data; returns the first, or ENDOFCHAIN.
  uint32_t AddChain(const Bytes& data) {
    if (data.empty()) return kEnd;
    const size_t count = (data.size() + sector_size - 1) / sector_size;
    const uint32_t first = static_cast<uint32_t>(sectors.size());
    // 1100 bytes in 512-byte sectors take three: the FAT entries are first + 1, first + 2 and
    // kEnd, and the rest of the last sector stays zero.
    for (size_t i = 0; i < count; ++i) {
      Bytes s(sector_size, 0);
      const size_t from = i * sector_size;
      std::copy(data.begin() + from, data.begin() + std::min(data.size(), from + sector_size), s.begin());
      sectors.push_back(std::move(s));
      fat.push_back(i + 1 < count ? first + i + 1 : kEnd);
    }
    return first;
  }
};
}  // namespace

Bytes SyntheticCfb::Build(const std::vector<SynthNode>& root_children) {
  Layout layout{sector_size, {}, {}};
  // With sectors below 512 bytes the first sectors overlap the header.
  const size_t reserved = sector_size < 512 ? 512 / sector_size - 1 : 0;
  // With 128-byte sectors, 512 / 128 - 1 gives three, numbers 0 to 2, lying inside the header.
  // They are marked used so that no chain takes them, and are left out when the file is written.
  for (size_t i = 0; i < reserved; ++i) {
    layout.sectors.emplace_back(sector_size, 0);
    layout.fat.push_back(kEnd);
  }
  std::vector<FlatEntry> entries;
  // The root has to be entry 0; its child and mini stream are filled in below.
  entries.push_back({"Root Entry", 5});
  Bytes mini_stream;
  std::vector<uint32_t> mini_fat;

  // Flattens a storage's children into a balanced tree in name order.
  struct Flattener {
    SyntheticCfb& self;
    Layout& layout;
    std::vector<FlatEntry>& entries;
    Bytes& mini_stream;
    std::vector<uint32_t>& mini_fat;

    // Makes the middle of the range lo up to, but not including, hi the parent and splits the
    // rest: three nodes give the second as parent, the first on its left and the third on its
    // right.
    uint32_t Tree(std::vector<const SynthNode*> nodes, size_t lo, size_t hi) {
      if (lo >= hi) return kFree;
      const size_t mid = (lo + hi) / 2;
      const uint32_t index = Add(*nodes[mid]);
      const uint32_t left = Tree(nodes, lo, mid);
      const uint32_t right = Tree(nodes, mid + 1, hi);
      // Links are set by index after both recursions, because adding entries can move the vector
      // and leave a reference dangling.
      entries[index].left = left;
      entries[index].right = right;
      return index;
    }
    uint32_t Children(const std::vector<SynthNode>& children) {
      std::vector<const SynthNode*> nodes;
      for (const SynthNode& n : children) nodes.push_back(&n);
      std::sort(nodes.begin(), nodes.end(),
                [](const SynthNode* a, const SynthNode* b) { return NameLess(a->name, b->name); });
      return Tree(nodes, 0, nodes.size());
    }
    uint32_t Add(const SynthNode& node) {
      const uint32_t index = static_cast<uint32_t>(entries.size());
      entries.push_back({node.name, static_cast<uint8_t>(node.storage ? 1 : 2)});
      if (node.storage) {
        const uint32_t child = Children(node.children);
        entries[index].child = child;
      } else {
        entries[index].size = static_cast<uint32_t>(node.data.size());
        // The same limit of 4096 goes into the header, which tells a reader which table a stream's
        // start belongs to.
        if (node.data.size() >= 4096) {
          entries[index].start = layout.AddChain(node.data);
        } else if (!node.data.empty()) {
          // 100 bytes with 64-byte mini sectors take two and are padded to 128. This padding keeps
          // the mini stream in step with mini_fat, so the table's length is also the next free
          // mini sector.
          const size_t count = (node.data.size() + self.mini_size - 1) / self.mini_size;
          const uint32_t first = static_cast<uint32_t>(mini_fat.size());
          for (size_t i = 0; i < count; ++i) mini_fat.push_back(i + 1 < count ? first + i + 1 : kEnd);
          Bytes padded = node.data;
          padded.resize(count * self.mini_size, 0);
          mini_stream.insert(mini_stream.end(), padded.begin(), padded.end());
          entries[index].start = first;
        }
      }
      return index;
    }
  } flat{*this, layout, entries, mini_stream, mini_fat};
  // The whole tree must be flattened before the mini stream is laid out, since each small stream
  // adds to it.
  entries[0].child = flat.Children(root_children);

  const uint32_t mini_start = layout.AddChain(mini_stream);
  entries[0].start = mini_start;
  entries[0].size = static_cast<uint32_t>(mini_stream.size());
  Bytes mini_fat_bytes(mini_fat.size() * 4);
  for (size_t i = 0; i < mini_fat.size(); ++i) PutLe32(mini_fat_bytes, 4 * i, mini_fat[i]);
  const uint32_t sbat_start = layout.AddChain(mini_fat_bytes);
  const uint32_t num_sbat = static_cast<uint32_t>((mini_fat_bytes.size() + sector_size - 1) / sector_size);

  // Entries take 128 bytes each, rounded up to whole sectors: five need 640 bytes and get 1024
  // with 512-byte sectors.
  Bytes dir((entries.size() * 128 + sector_size - 1) / sector_size * sector_size, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const FlatEntry& e = entries[i];
    uint8_t* out = dir.data() + 128 * i;
    const CfbName units = Units(e.name);
    for (size_t c = 0; c < units.size() && c < 31; ++c) {
      out[2 * c] = static_cast<uint8_t>(units[c]);
      out[2 * c + 1] = static_cast<uint8_t>(units[c] >> 8);
    }
    const size_t chars = std::min<size_t>(units.size(), 31);
    // The length is in bytes and includes the terminator, so "Root Entry" gives 22. At most 31
    // units are written, which leaves room for the terminator in the 64-byte field.
    out[0x40] = static_cast<uint8_t>(2 * chars + 2);
    out[0x42] = e.type;
    out[0x43] = 1;
    Bytes tmp(4);
    auto put = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k)); };
    put(0x44, e.left);
    put(0x48, e.right);
    put(0x4C, e.child);
    put(0x74, e.start);
    put(0x78, e.size);
  }
  // Spare entries need "none" in their three links, because zero would point to the root.
  for (size_t i = entries.size(); i < dir.size() / 128; ++i) {
    uint8_t* out = dir.data() + 128 * i;
    for (int k = 0; k < 12; ++k) out[0x44 + k] = 0xFF;
  }
  dirent_start = layout.AddChain(dir);
  dir_chain.clear();
  for (uint32_t s = dirent_start; s != kEnd; s = layout.fat[s]) dir_chain.push_back(s);

  // FAT and DIFAT sectors go at the end, sized to cover themselves.
  const uint64_t per_fat = sector_size / 4, per_difat = sector_size / 4 - 1;
  uint64_t num_fat = 0, num_difat = 0;
  // The tables need FAT entries for their own sectors, so the counts are repeated until they
  // settle. With 512-byte sectors and 128 of them in use, one FAT sector makes 129, which needs
  // two; 130 still fits in two. The header lists 109 FAT sectors, and only those beyond it need a
  // DIFAT.
  for (;;) {
    const uint64_t total = layout.sectors.size() + num_fat + num_difat;
    const uint64_t need_fat = (total + per_fat - 1) / per_fat;
    const uint64_t need_difat = need_fat > 109 ? (need_fat - 109 + per_difat - 1) / per_difat : 0;
    if (need_fat == num_fat && need_difat == num_difat) break;
    num_fat = need_fat;
    num_difat = need_difat;
  }
  fat_sectors.clear();
  difat_sectors.clear();
  for (uint64_t i = 0; i < num_fat; ++i) {
    fat_sectors.push_back(static_cast<uint32_t>(layout.sectors.size()));
    layout.sectors.emplace_back(sector_size, 0);
    layout.fat.push_back(kFatMark);
  }
  for (uint64_t i = 0; i < num_difat; ++i) {
    difat_sectors.push_back(static_cast<uint32_t>(layout.sectors.size()));
    layout.sectors.emplace_back(sector_size, 0);
    layout.fat.push_back(kDifMark);
  }
  // The 0xFF fill leaves entries past the last sector marked as free.
  fat.assign(num_fat * sector_size, 0xFF);
  for (size_t i = 0; i < layout.fat.size(); ++i) PutLe32(fat, 4 * i, layout.fat[i]);
  for (uint64_t i = 0; i < num_fat; ++i)
    std::copy(fat.begin() + i * sector_size, fat.begin() + (i + 1) * sector_size,
              layout.sectors[fat_sectors[i]].begin());
  for (uint64_t j = 0; j < num_difat; ++j) {
    Bytes& s = layout.sectors[difat_sectors[j]];
    // The last slot of a DIFAT sector links to the next one, so 512-byte sectors list 127 FAT
    // sectors each, carrying on from the header's 109.
    for (uint64_t t = 0; t < per_difat; ++t) {
      const uint64_t k = 109 + j * per_difat + t;
      PutLe32(s, 4 * t, k < num_fat ? fat_sectors[k] : kFree);
    }
    PutLe32(s, 4 * per_difat, j + 1 < num_difat ? difat_sectors[j + 1] : kEnd);
  }

  // The header takes a whole sector when sectors are larger than 512 bytes, and 512 bytes
  // otherwise.
  Bytes file(std::max<uint64_t>(sector_size, 512), 0);
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, file.begin());
  file[0x18] = 0x3E;
  file[0x1A] = b_shift == 12 ? 4 : 3;
  file[0x1C] = 0xFE;
  file[0x1D] = 0xFF;
  file[0x1E] = static_cast<uint8_t>(b_shift);
  file[0x20] = static_cast<uint8_t>(s_shift);
  PutLe32(file, 0x2C, static_cast<uint32_t>(num_fat));
  PutLe32(file, 0x30, dirent_start);
  PutLe32(file, 0x38, 4096);
  PutLe32(file, 0x3C, sbat_start);
  PutLe32(file, 0x40, num_sbat);
  PutLe32(file, 0x44, num_difat ? difat_sectors[0] : kEnd);
  PutLe32(file, 0x48, static_cast<uint32_t>(num_difat));
  for (size_t i = 0; i < 109; ++i) PutLe32(file, 0x4C + 4 * i, i < num_fat ? fat_sectors[i] : kFree);
  // Skipping the reserved sectors keeps numbers and positions in step: with 128-byte sectors,
  // number 3 starts at byte 512, just after the header.
  for (size_t i = reserved; i < layout.sectors.size(); ++i)
    file.insert(file.end(), layout.sectors[i].begin(), layout.sectors[i].end());

  entry_offsets.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    // With 512-byte sectors entry 6 is in the second directory sector, 256 bytes in. Going through
    // dir_chain finds that sector. Sectors must hold at least 128 bytes, or this division gives 0.
    const uint64_t per = sector_size / 128;
    entry_offsets.emplace_back(entries[i].name, SectorOffset(dir_chain[i / per]) + 128 * (i % per));
  }
  return file;
}
