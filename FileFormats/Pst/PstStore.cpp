#include "PstStore.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include <zlib.h>

#include "PstModel.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace pst {
namespace {
#include "PstCryptTables.inc"

// Reads through the kernel's redirected files, so that names the host
// redirects (memory files, its own file functions) open like any other.
// Small reads are served from one 512-byte buffer.
class FileSource : public PstSource {
 public:
  FileSource(VKRHANDLE h, bool owned) : h_(h), owned_(owned) {
    const int64_t end = V_RedirectedSeek(h_, 0, SEEK_END);
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  ~FileSource() override {
    if (owned_) V_RedirectedClose(h_);
  }
  int ReadAt(uint64_t offset, uint8_t* dst, size_t n) override {
    if (offset > size_ || n > size_ - offset) return VK_ERR_FILE_READ;
    if (n <= sizeof buffer_) {
      if (offset < bufferOffset_ || offset + n > bufferOffset_ + bufferValid_) {
        int st = Fill(offset, buffer_, sizeof buffer_ < size_ - offset ? sizeof buffer_ : size_ - offset);
        if (st != VK_SUCCESS) {
          bufferValid_ = 0;
          return st;
        }
        bufferOffset_ = offset;
        bufferValid_ = sizeof buffer_ < size_ - offset ? sizeof buffer_ : size_ - offset;
      }
      memcpy(dst, buffer_ + (offset - bufferOffset_), n);
      return VK_SUCCESS;
    }
    return Fill(offset, dst, n);
  }
  uint64_t Size() const override { return size_; }

 private:
  int Fill(uint64_t offset, uint8_t* dst, size_t n) {
    if (V_RedirectedSeek(h_, static_cast<int64_t>(offset), SEEK_SET) != static_cast<int64_t>(offset))
      return VK_ERR_FILE_SEEK;
    size_t done = 0;
    while (done < n) {
      const size_t ask = n - done < (1u << 30) ? n - done : (1u << 30);
      const int32_t got = V_RedirectedRead(h_, dst + done, static_cast<int32_t>(ask));
      if (got < 0) return got;
      if (got == 0) return VK_ERR_FILE_READ;
      done += static_cast<size_t>(got);
    }
    return VK_SUCCESS;
  }

  VKRHANDLE h_;
  bool owned_;
  uint64_t size_ = 0;
  uint8_t buffer_[512];
  uint64_t bufferOffset_ = 0;
  size_t bufferValid_ = 0;
};

class MemorySource : public PstSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int ReadAt(uint64_t offset, uint8_t* dst, size_t n) override {
    if (offset > size_ || n > size_ - offset) return VK_ERR_FILE_READ;
    if (n) memcpy(dst, data_ + offset, n);
    return VK_SUCCESS;
  }
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

constexpr size_t kPageSize = 512;
constexpr size_t kPageSize4K = 4096;

struct PageWalk {
  PstStore& store;
  std::unordered_set<uint64_t> visited;
};

struct PageFacts {
  uint8_t bytes[kPageSize4K];
  int cEnt = 0, cbEnt = 0, cLevel = 0;
};

int ReadPage(PageWalk& walk, uint64_t ib, int ptype, PageFacts& page) {
  PstStore& s = walk.store;
  if (!walk.visited.insert(ib).second) return VK_ERR_DUMP_CHUNKS;  // a page met twice: cycle
  int st = s.source->ReadAt(ib, page.bytes, s.fourK ? kPageSize4K : kPageSize);
  if (st != VK_SUCCESS) return st;
  // 4 KiB pages count their entries in 16 bits, with cbEnt and cLevel after
  // the two counts.
  const size_t trailer = s.fourK ? 4072 : s.unicode ? 496 : 500;
  const size_t counts = s.fourK ? 4056 : s.unicode ? 488 : 496;
  if (page.bytes[trailer] != ptype) return VK_ERR_DUMP_CHUNKS;
  if (s.fourK) {
    page.cEnt = page.bytes[counts] | (page.bytes[counts + 1] << 8);
    page.cbEnt = page.bytes[counts + 4];
    page.cLevel = page.bytes[counts + 5];
  } else {
    page.cEnt = page.bytes[counts];
    page.cbEnt = page.bytes[counts + 2];
    page.cLevel = page.bytes[counts + 3];
  }
  // The entries must lie within the page's entry area.
  if (static_cast<size_t>(page.cEnt) * page.cbEnt > counts) return VK_ERR_DUMP_CHUNKS;
  if (page.cLevel > kPstMaxTreeDepth) return VK_ERR_DUMP_CHUNKS;
  return VK_SUCCESS;
}

template <typename Node, typename Leaf>
int ReadTreePage(PageWalk& walk, uint64_t ib, int ptype, int expectLevel, Node& into,
                 size_t leafMin, Leaf readLeaf) {
  PageFacts page;
  int st = ReadPage(walk, ib, ptype, page);
  if (st != VK_SUCCESS) return st;
  // Each child page sits exactly one level below its parent.
  if (expectLevel >= 0 && page.cLevel != expectLevel) return VK_ERR_DUMP_CHUNKS;
  const int w = walk.store.width;
  try {
    into.children.resize(static_cast<size_t>(page.cEnt));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  for (int i = 0; i < page.cEnt; ++i) {
    const uint8_t* e = page.bytes + static_cast<size_t>(i) * page.cbEnt;
    Node& child = into.children[static_cast<size_t>(i)];
    if (page.cLevel > 0) {
      if (static_cast<size_t>(page.cbEnt) < static_cast<size_t>(3 * w)) return VK_ERR_DUMP_CHUNKS;
      child.key = ReadLittleEndian(e, w);
      uint64_t childIb = ReadLittleEndian(e + 2 * w, w);
      st = ReadTreePage(walk, childIb, ptype, page.cLevel - 1, child, leafMin, readLeaf);
      if (st != VK_SUCCESS) return st;
    } else {
      if (static_cast<size_t>(page.cbEnt) < leafMin) return VK_ERR_DUMP_CHUNKS;
      readLeaf(e, child);
    }
  }
  return VK_SUCCESS;
}

int ReadHeader(PstStore& s) {
  uint8_t h[564];
  const uint64_t size = s.source->Size();
  if (size < 12) return VK_ERR_FILE_READ;
  int st = s.source->ReadAt(0, h, 12);
  if (st != VK_SUCCESS) return st;
  // wMagicClient: "SM" for a PST, "SO" for an OST.
  if (memcmp(h, "!BDN", 4) != 0 || h[8] != 0x53 || (h[9] != 0x4D && h[9] != 0x4F)) return VK_ERR_FORMAT;
  const unsigned wVer = static_cast<unsigned>(h[10] | (h[11] << 8));
  s.unicode = wVer > 22 ? 1 : 0;
  s.fourK = wVer >= 36;
  s.width = s.unicode ? 8 : 4;
  const size_t headerSize = s.unicode ? 564 : 512;
  st = s.source->ReadAt(0, h, headerSize);
  if (st != VK_SUCCESS) return st;
  s.cryptMethod = h[s.unicode ? 513 : 461];
  if (s.cryptMethod == 0x10) return VK_ERR_UNSUPPORTED_LAYOUT;
  const size_t root = s.unicode ? 180 : 164;
  const uint64_t nbtIb = ReadLittleEndian(h + root + (s.unicode ? 44 : 24), s.width);
  const uint64_t bbtIb = ReadLittleEndian(h + root + (s.unicode ? 60 : 32), s.width);
  const int w = s.width;
  {
    PageWalk walk{s, {}};
    st = ReadTreePage(walk, nbtIb, 0x81, -1, s.nbtRoot, static_cast<size_t>(4 * w),
                      [w](const uint8_t* e, NbtNode& n) {
                        n.key = ReadLittleEndian(e, w);
                        n.bid = ReadLittleEndian(e + w, w);
                        n.sub = ReadLittleEndian(e + 2 * w, w);
                      });
    if (st != VK_SUCCESS) return st;
  }
  PageWalk walk{s, {}};
  const bool fourK = s.fourK;
  return ReadTreePage(walk, bbtIb, 0x80, -1, s.bbtRoot, static_cast<size_t>(3 * w),
                      [w, fourK](const uint8_t* e, BbtNode& n) {
                        n.key = ReadLittleEndian(e, w);
                        n.ib = ReadLittleEndian(e + w, w);
                        n.cb = static_cast<uint32_t>(e[2 * w] | (e[2 * w + 1] << 8));
                        // The inflated size follows the stored one.
                        n.cbInflated = fourK ? static_cast<uint32_t>(e[2 * w + 2] | (e[2 * w + 3] << 8)) : n.cb;
                      });
}

template <typename Node>
const Node* FindLeaf(const Node& root, uint64_t key) {
  const Node* node = &root;
  while (!node->children.empty()) {
    const auto& kids = node->children;
    if (kids.front().children.empty()) {
      for (const Node& k : kids)
        if (k.key == key) return &k;
      return nullptr;
    }
    const Node* next = nullptr;
    for (const Node& k : kids) {
      if (k.key > key) break;
      next = &k;
    }
    if (!next) return nullptr;
    node = next;
  }
  return nullptr;
}

}  // namespace

PstStore::PstStore() = default;
PstStore::~PstStore() = default;

uint64_t ReadLittleEndian(const uint8_t* b, int width) {
  uint64_t v = 0;
  if (width < 0) width = 0;
  if (width > 8) width = 8;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

void Block_DecodePermute(uint8_t* data, size_t n, bool encode) {
  const uint8_t* table = encode ? kPstTableR : kPstTableI;
  for (size_t i = 0; i < n; ++i) data[i] = table[data[i]];
}

void Block_DecodeCyclic(uint8_t* data, size_t n, uint32_t key) {
  uint16_t w = static_cast<uint16_t>(key ^ (key >> 16));
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = data[i];
    b = static_cast<uint8_t>(b + static_cast<uint8_t>(w));
    b = kPstTableR[b];
    b = static_cast<uint8_t>(b + static_cast<uint8_t>(w >> 8));
    b = kPstTableS[b];
    b = static_cast<uint8_t>(b - static_cast<uint8_t>(w >> 8));
    b = kPstTableI[b];
    b = static_cast<uint8_t>(b - static_cast<uint8_t>(w));
    data[i] = b;
    w = static_cast<uint16_t>(w + 1);
  }
}

int PstStore_DecodeBlock(const PstStore& store, uint8_t* data, size_t n, uint64_t bid) {
  switch (store.cryptMethod) {
    case 0x01: Block_DecodePermute(data, n, false); return VK_SUCCESS;
    case 0x02: Block_DecodeCyclic(data, n, static_cast<uint32_t>(bid)); return VK_SUCCESS;
    case 0x10: return VK_ERR_UNSUPPORTED_LAYOUT;
    default: return VK_SUCCESS;
  }
}

int PstStore_Open(PstStore& store, const char* path) {
  if (!path) return VK_ERR_NULL_POINTER;
  VKRHANDLE h = V_RedirectedOpenA(path, 0, 256);
  if (h == VK_INVALID_RHANDLE || h == 0) return VK_ERR_FILE_OPEN;
  try {
    store.source.reset(new FileSource(h, true));
  } catch (const std::bad_alloc&) {
    V_RedirectedClose(h);
    return VK_ERR_NO_MEMORY;
  }
  return ReadHeader(store);
}

int PstStore_OpenHandle(PstStore& store, int64_t handle) {
  const VKRHANDLE h = static_cast<VKRHANDLE>(handle);
  if (h == VK_INVALID_RHANDLE || h == 0) return VK_ERR_FILE_OPEN;
  try {
    store.source.reset(new FileSource(h, false));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return ReadHeader(store);
}

int PstStore_OpenMemory(PstStore& store, const uint8_t* data, size_t size) {
  if (!data && size) return VK_ERR_NULL_POINTER;
  try {
    store.source.reset(new MemorySource(data, size));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return ReadHeader(store);
}

void PstStore_Close(PstStore& store) {
  store.nameMap.reset();
  store.folders.clear();
  store.folderListBuilt = false;
  store.nbtRoot = NbtNode();
  store.bbtRoot = BbtNode();
  store.source.reset();
}

const NbtNode* Nbt_Find(const NbtNode& root, uint64_t nid) { return FindLeaf(root, nid); }
const BbtNode* Bbt_Find(const BbtNode& root, uint64_t bid) { return FindLeaf(root, bid); }

namespace {
// A compressed block of the 2013 OST form: one zlib stream that must give
// exactly the inflated size the tree records.
int InflateBlock(std::vector<uint8_t>& block, uint32_t inflated) {
  std::vector<uint8_t> out;
  try {
    out.resize(inflated);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  uLongf got = inflated;
  if (uncompress(out.data(), &got, block.data(), static_cast<uLong>(block.size())) != Z_OK || got != inflated)
    return VK_ERR_DUMP_CHUNKS;
  block.swap(out);
  return VK_SUCCESS;
}
}  // namespace

int PstStore_ReadBlockById(PstStore& s, uint64_t bid, std::vector<uint8_t>& out) {
  if (!s.source) return VK_ERR_NULL_POINTER;
  const BbtNode* e = Bbt_Find(s.bbtRoot, bid);
  if (!e) return VK_ERR_DUMP_CHUNKS;
  const size_t trailer = s.fourK ? 24 : s.unicode ? 16 : 12;
  const size_t align = s.fourK ? 512 : 64;
  const size_t total = (e->cb + trailer + align - 1) / align * align;
  try {
    out.resize(total);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  int st = s.source->ReadAt(e->ib, out.data(), total);
  if (st != VK_SUCCESS) return st;
  const uint8_t* t = out.data() + total - trailer;
  const uint64_t trailerBid = s.unicode ? ReadLittleEndian(t + 8, 8) : ReadLittleEndian(t + 4, 4);
  if (trailerBid != bid) return VK_ERR_DUMP_CHUNKS;
  out.resize(e->cb);
  // Inflated first, then decoded: the store encodes a block before it
  // compresses it.
  if (s.fourK && e->cbInflated != 0 && e->cbInflated != e->cb &&
      (st = InflateBlock(out, e->cbInflated)) != VK_SUCCESS) return st;
  if (!Bid_IsInternal(bid)) return PstStore_DecodeBlock(s, out.data(), out.size(), bid);
  return VK_SUCCESS;
}

namespace {
int CollectDataTree(PstStore& s, const uint8_t* b, size_t cb, std::vector<uint64_t>& list,
                    int allowedLevel) {
  if (cb < 8) return VK_ERR_UNSUPPORTED_LAYOUT;
  const int level = b[1];
  const size_t cEnt = static_cast<size_t>(b[2] | (b[3] << 8));
  const size_t w = static_cast<size_t>(s.width);
  if (b[0] != 0x01 || level == 0 || level > 2 || cEnt == 0 || cb < 8 + cEnt * w) return VK_SUCCESS;
  if (level > allowedLevel) return VK_ERR_DUMP_CHUNKS;  // an XXBLOCK below an XXBLOCK
  // Every listed block occupies at least 64 bytes of the file.
  const size_t limit = static_cast<size_t>(s.source->Size() / 64) + 1;
  if (level == 1) {
    if (list.size() + cEnt > limit) return VK_ERR_DUMP_CHUNKS;
    for (size_t i = 0; i < cEnt; ++i) list.push_back(ReadLittleEndian(b + 8 + i * w, s.width));
    return VK_SUCCESS;
  }
  std::vector<uint8_t> child;
  for (size_t i = 0; i < cEnt; ++i) {
    int st = PstStore_ReadBlockById(s, ReadLittleEndian(b + 8 + i * w, s.width), child);
    if (st != VK_SUCCESS) return st;
    st = CollectDataTree(s, child.data(), child.size(), list, 1);
    if (st != VK_SUCCESS) return st;
  }
  return VK_SUCCESS;
}

int CollectSubnodes(PstStore& s, const uint8_t* b, size_t cb, std::vector<SlEntry>& list,
                    int allowedLevel) {
  if (cb < 8) return VK_ERR_UNSUPPORTED_LAYOUT;
  const int level = b[1];
  const size_t cEnt = static_cast<size_t>(b[2] | (b[3] << 8));
  if (b[0] != 0x02 || level > 1) return VK_SUCCESS;
  if (level > allowedLevel) return VK_ERR_DUMP_CHUNKS;
  const size_t w = static_cast<size_t>(s.width);
  const size_t head = s.unicode ? 8 : 4;
  const size_t limit = static_cast<size_t>(s.source->Size() / 8) + 1;
  if (level == 0) {
    if (cb < head + cEnt * 3 * w) return VK_SUCCESS;
    if (list.size() + cEnt > limit) return VK_ERR_DUMP_CHUNKS;
    for (size_t i = 0; i < cEnt; ++i) {
      const uint8_t* e = b + head + i * 3 * w;
      list.push_back({ReadLittleEndian(e, s.width), ReadLittleEndian(e + w, s.width),
                      ReadLittleEndian(e + 2 * w, s.width)});
    }
    return VK_SUCCESS;
  }
  if (cb < head + cEnt * 2 * w) return VK_SUCCESS;
  std::vector<uint8_t> child;
  for (size_t i = 0; i < cEnt; ++i) {
    int st = PstStore_ReadBlockById(s, ReadLittleEndian(b + head + i * 2 * w + w, s.width), child);
    if (st != VK_SUCCESS) return st;
    st = CollectSubnodes(s, child.data(), child.size(), list, 0);
    if (st != VK_SUCCESS) return st;
  }
  return VK_SUCCESS;
}
}  // namespace

int PstStore_CollectDataTree(PstStore& s, const uint8_t* b, size_t cb, std::vector<uint64_t>& list) {
  if (!b || !s.source) return VK_ERR_NULL_POINTER;
  try {
    return CollectDataTree(s, b, cb, list, 2);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

int PstStore_CollectSubnodes(PstStore& s, const uint8_t* b, size_t cb, std::vector<SlEntry>& list) {
  if (!b || !s.source) return VK_ERR_NULL_POINTER;
  try {
    return CollectSubnodes(s, b, cb, list, 1);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

int PstStore_ReadStream(PstStore& s, uint64_t bid, std::vector<uint8_t>& out) {
  out.clear();
  std::vector<uint8_t> block;
  int st = PstStore_ReadBlockById(s, bid, block);
  if (st != VK_SUCCESS) return st;
  if (!Bid_IsInternal(bid)) {
    out.swap(block);
    return VK_SUCCESS;
  }
  std::vector<uint64_t> ids;
  st = PstStore_CollectDataTree(s, block.data(), block.size(), ids);
  if (st != VK_SUCCESS) return st;
  try {
    for (uint64_t id : ids) {
      st = PstStore_ReadBlockById(s, id, block);
      if (st != VK_SUCCESS) return st;
      if (out.size() + block.size() > kPstMaxAssembled) return VK_ERR_DUMP_CHUNKS;
      out.insert(out.end(), block.begin(), block.end());
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int PstStore_StreamSize(PstStore& s, uint64_t bid, uint64_t* size) {
  if (!size) return VK_ERR_NULL_POINTER;
  *size = 0;
  // A block's size once inflated: what ReadBlockById gives.
  const auto blockSize = [&s](const BbtNode& e) -> uint64_t {
    return s.fourK && e.cbInflated != 0 ? e.cbInflated : e.cb;
  };
  const BbtNode* e = Bbt_Find(s.bbtRoot, bid);
  if (!e) return VK_ERR_DUMP_CHUNKS;
  if (!Bid_IsInternal(bid)) {
    *size = blockSize(*e);
    return VK_SUCCESS;
  }
  std::vector<uint8_t> block;
  std::vector<uint64_t> ids;
  int st = PstStore_ReadBlockById(s, bid, block);
  if (st == VK_SUCCESS) st = PstStore_CollectDataTree(s, block.data(), block.size(), ids);
  if (st != VK_SUCCESS) return st;
  for (uint64_t id : ids) {
    const BbtNode* leaf = Bbt_Find(s.bbtRoot, id);
    if (!leaf) return VK_ERR_DUMP_CHUNKS;
    *size += blockSize(*leaf);
  }
  return VK_SUCCESS;
}

}  // namespace pst
