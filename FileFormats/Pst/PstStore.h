// Node database of a PST/OST mail store: header, both B-trees held in
// memory, blocks with their encodings, data trees and subnode trees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pst {

struct NbtNode {
  uint64_t key = 0;   // nid of a leaf, btkey of a child page
  uint64_t bid = 0;   // bidData of a leaf
  uint64_t sub = 0;   // bidSub of a leaf
  std::vector<NbtNode> children;
};

struct BbtNode {
  uint64_t key = 0;   // bid
  uint64_t ib = 0;    // file offset of the block
  uint32_t cb = 0;    // byte count of a leaf, as stored
  uint32_t cbInflated = 0;  // its size once inflated (the 2013 OST form)
  std::vector<BbtNode> children;
};

struct SlEntry {
  uint64_t nid = 0, bidData = 0, bidSub = 0;
};

// Where the store's bytes come from: a file or a buffer in memory.
class PstSource {
 public:
  virtual ~PstSource() = default;
  virtual int ReadAt(uint64_t offset, uint8_t* dst, size_t n) = 0;  // 1 or status
  virtual uint64_t Size() const = 0;
};

struct FolderRecord;
struct NameIdMap;

struct PstStore {
  PstStore();
  ~PstStore();
  PstStore(const PstStore&) = delete;
  PstStore& operator=(const PstStore&) = delete;

  std::unique_ptr<PstSource> source;
  int unicode = 1;
  int cryptMethod = 0;
  int width = 8;
  // The 2013 OST form: 4096-byte pages, 512-byte block slots, data blocks
  // that may be zlib-compressed.
  bool fourK = false;
  NbtNode nbtRoot;
  BbtNode bbtRoot;
  // Message model, built lazily.
  std::vector<std::unique_ptr<FolderRecord>> folders;
  bool folderListBuilt = false;
  std::unique_ptr<NameIdMap> nameMap;
};

// Largest data a data tree or subnode stream may assemble.
constexpr size_t kPstMaxAssembled = 64u << 20;
constexpr int kPstMaxTreeDepth = 8;

int PstStore_Open(PstStore& store, const char* path);
// Reads through a redirected handle that the caller keeps open.
int PstStore_OpenHandle(PstStore& store, int64_t handle);
int PstStore_OpenMemory(PstStore& store, const uint8_t* data, size_t size);
void PstStore_Close(PstStore& store);
int PstStore_ReadBlockById(PstStore& store, uint64_t bid, std::vector<uint8_t>& out);
int PstStore_CollectDataTree(PstStore& store, const uint8_t* block, size_t cb,
                             std::vector<uint64_t>& list);
int PstStore_CollectSubnodes(PstStore& store, const uint8_t* block, size_t cb,
                             std::vector<SlEntry>& list);
// Reads a node's whole data stream: one block, or the blocks of its data tree.
int PstStore_ReadStream(PstStore& store, uint64_t bid, std::vector<uint8_t>& out);
// The byte count of that stream, from the block tree (only the data tree's
// lists are read).
int PstStore_StreamSize(PstStore& store, uint64_t bid, uint64_t* size);

const NbtNode* Nbt_Find(const NbtNode& root, uint64_t nid);
const BbtNode* Bbt_Find(const BbtNode& root, uint64_t bid);

uint64_t ReadLittleEndian(const uint8_t* bytes, int width);
void Block_DecodePermute(uint8_t* data, size_t n, bool encode);
void Block_DecodeCyclic(uint8_t* data, size_t n, uint32_t key);
int PstStore_DecodeBlock(const PstStore& store, uint8_t* data, size_t n, uint64_t bid);

inline bool Bid_IsInternal(uint64_t bid) { return (bid & 2) != 0; }

}  // namespace pst
