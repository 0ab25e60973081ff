// Heap-on-node pages, HIDs, BTH records and table rows turned into the
// sorted property records every reader of the model works on.
#include <algorithm>
#include <cstring>
#include <new>

#include "PstBuffers.h"
#include "PstModel.h"
#include "vkstatus.h"

namespace pst {
namespace {

// Opens a heap stored in a node's data blocks and turns its B-tree into key and value records, on
// which the property readers then work. Opening a context reads the first heap page, parses its
// item map and then the tree header; for a table, one selected row is afterwards rewritten as
// property records. Lookups search the sorted records and follow a value either into the heap or
// into a subnode. The context carries the shared state: the first page, one further cached page,
// the records with their key and entry widths, and the subnode list. The readers load the context
// themselves, so callers need only set its ids.
constexpr uint32_t kTagLtpRowId = 0x67F20003;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(ReadLittleEndian(p, 4)); }

// The low five bits tell the two kinds of reference apart. For example 0x671 has 0x11 there and
// names a subnode, while 0x20 has zero there and names heap item 1.
bool IsNid(uint32_t hnid) { return (hnid & 0x1F) != 0; }

// Fixed size of a property type, or -1 when the value is variable.
int FixedSize(uint16_t type) {
  switch (type) {
    case 0x0000: case 0x0001: return 0;
    case 0x0002: return 2;
    case 0x0003: case 0x0004: case 0x000A: return 4;
    case 0x000B: return 1;
    case 0x0005: case 0x0006: case 0x0007: case 0x0014: case 0x0040: return 8;
    // Strings, binaries and unknown types land here. The 8-byte types above are fixed too, but a
    // record has four value bytes, so FindValue treats them like variable ones and follows the
    // reference.
    default: return -1;
  }
}

// Reads the item map of one heap page into page.offsets. Pass the context only for the first page,
// whose header also holds the client signature and the user root.
int HeapPage_Parse(HeapPage& page, PropertyContext* first) {
  const std::vector<uint8_t>& b = page.bytes;
  const size_t n = b.size();
  if (n <= 1) return VK_ERR_DUMP_CHUNKS;
  if (first) {
    if (n < 8) return VK_ERR_DUMP_CHUNKS;
    first->clientSig = b[3];
    first->userRoot = U32(&b[4]);
  }
  const size_t ib = U16(&b[0]);
  // Four bytes of map header and at least one offset must fit. With cAlloc items there are cAlloc
  // + 1 offsets, so three items need 4 + 2 * 4 = 12 bytes, the same as 6 + 2 * 3.
  if (ib + 6 > n) return VK_ERR_DUMP_CHUNKS;
  const size_t cAlloc = U16(&b[ib]);
  if (ib + 6 + 2 * cAlloc > n) return VK_ERR_DUMP_CHUNKS;
  page.offsets.resize(cAlloc + 1);
  uint16_t prev = 0;
  for (size_t k = 0; k <= cAlloc; ++k) {
    const uint16_t o = U16(&b[ib + 4 + 2 * k]);
    // Offsets must lie in the page and must not go backwards. ResolveHid relies on this when it
    // subtracts neighbouring offsets to get an item's length.
    if (o > n || o < prev) return VK_ERR_DUMP_CHUNKS;
    page.offsets[k] = prev = o;
  }
  return VK_SUCCESS;
}

// Finds the bytes of a heap item. The pointer stays valid until the next
// item of another heap block is resolved.
int ResolveHid(PropertyContext& pc, PstStore& s, uint32_t hid, const uint8_t** data, size_t* len) {
  if (IsNid(hid)) return VK_ERR_NOT_AVAILABLE;
  // A heap id packs the block index in the upper 16 bits and a one-based item index in bits 5 to
  // 15. For example 0x00010040 is item 2 of block 1.
  const size_t blockIndex = hid >> 16;
  const size_t index = (hid >> 5) & 0x7FF;
  HeapPage* page = &pc.firstPage;
  if (blockIndex != 0) {
    if (blockIndex >= pc.dataBlocks.size()) return VK_ERR_DUMP_CHUNKS;
    page = &pc.otherPage;
    const uint64_t bid = pc.dataBlocks[blockIndex];
    // One page besides the first is cached, so resolving an item in a third block overwrites it,
    // and pointers into it go stale.
    if (page->bid != bid || page->offsets.empty()) {
      // The cached id is spoiled before the read. If the read or the parse fails, the half-filled
      // page does not pass for a loaded one on the next call.
      page->bid = ~0ull;
      int st = PstStore_ReadBlockById(s, bid, page->bytes);
      if (st != VK_SUCCESS) return st;
      st = HeapPage_Parse(*page, nullptr);
      if (st != VK_SUCCESS) return st;
      page->bid = bid;
    }
  }
  // Item k lies between offsets k - 1 and k, so index 0 and indexes past the last item are
  // refused.
  if (index < 1 || index >= page->offsets.size()) return VK_ERR_DUMP_CHUNKS;
  *data = page->bytes.data() + page->offsets[index - 1];
  *len = static_cast<size_t>(page->offsets[index] - page->offsets[index - 1]);
  return VK_SUCCESS;
}

// For roots that must exist. Zero and all ones become VK_ERR_DUMP_CHUNKS here; ResolveHid would
// answer all ones with VK_ERR_NOT_AVAILABLE, since its low bits look like a node id.
int ResolveRequiredHid(PropertyContext& pc, PstStore& s, uint32_t hid, const uint8_t** d, size_t* n) {
  if (hid == 0 || hid == 0xFFFFFFFFu) return VK_ERR_DUMP_CHUNKS;
  return ResolveHid(pc, s, hid, d, n);
}

// Handles two shapes of heap. Normally the user root is the tree header itself; under signature
// 0x7C it is a table header, whose row index root leads to the tree header.
int OpenBth(PropertyContext& pc, PstStore& s) {
  const uint8_t* item = nullptr;
  size_t len = 0;
  int st = ResolveRequiredHid(pc, s, pc.userRoot, &item, &len);
  if (st != VK_SUCCESS) return st;
  uint32_t headerHid = pc.userRoot;
  pc.tableFlag = 0;
  pc.columns.clear();
  if (pc.clientSig == 0x7C) {
    if (len < 22 || item[0] != 0x7C) return VK_ERR_DUMP_CHUNKS;
    pc.columnCount = item[1];
    // SelectRow and CheckColumns use two of these: rgib[2] is where the existence bits start in a
    // row, and rgib[3] is the size of a whole row.
    for (int i = 0; i < 4; ++i) pc.rgib[i] = U16(item + 2 + 2 * i);
    pc.rowIndexRoot = U32(item + 10);
    pc.rowMatrix = U32(item + 14);
    // The fixed table header takes 22 bytes and a column descriptor 8, so two columns need 38
    // bytes.
    if (len < 22 + 8u * pc.columnCount) return VK_ERR_DUMP_CHUNKS;
    pc.columns.resize(pc.columnCount);
    for (size_t c = 0; c < pc.columnCount; ++c) {
      const uint8_t* d = item + 22 + 8 * c;
      pc.columns[c] = {U32(d), U16(d + 4), d[6], d[7]};
    }
    pc.tableFlag = 1;
    headerHid = pc.rowIndexRoot;
    // This reuses item and may load another page over the one holding the table header, so the
    // columns have to be copied out before it.
    st = ResolveRequiredHid(pc, s, headerHid, &item, &len);
    if (st != VK_SUCCESS) return st;
  }
  if (len != 8 || item[0] != 0xB5) return VK_ERR_DUMP_CHUNKS;
  const uint32_t cbKey = item[1], cbEnt = item[2];
  pc.indexLevels = item[3];
  pc.bthRoot = U32(item + 4);
  pc.keySize = cbKey;
  pc.entrySize = cbEnt;
  pc.records.clear();
  if (pc.bthRoot == 0 || pc.indexLevels != 0 || cbKey == 0 || cbEnt == 0) return VK_SUCCESS;
  // Keys wider than 32 bits or values wider than 64 have no home in a record.
  if (cbKey > 4 || cbEnt > 8) return VK_ERR_DUMP_CHUNKS;
  if (pc.bthRoot == 0xFFFFFFFFu) return VK_ERR_DUMP_CHUNKS;
  st = ResolveHid(pc, s, pc.bthRoot, &item, &len);
  if (st != VK_SUCCESS) return st;
  const size_t rec = cbKey + cbEnt;
  // A partial record at the end of the item is dropped by the division.
  pc.records.resize(len / rec);
  for (size_t i = 0; i < pc.records.size(); ++i) {
    const uint8_t* r = item + i * rec;
    pc.records[i].key = static_cast<uint32_t>(ReadLittleEndian(r, static_cast<int>(cbKey)));
    pc.records[i].value = ReadLittleEndian(r + cbKey, static_cast<int>(cbEnt));
  }
  // FindRecord searches two-byte property ids by halves and needs them sorted. Four-byte row ids
  // keep their stored order, which PstStore_ReadRowIds hands on.
  if (cbKey == 2)
    std::stable_sort(pc.records.begin(), pc.records.end(),
                     [](const PcRecord& a, const PcRecord& b) { return a.key < b.key; });
  return VK_SUCCESS;
}

// Resets the context, then loads pages and records in that order. The opened flag is set at the
// very end, so a failure at some step leaves the context closed.
int OpenHeap(PstStore& s, PropertyContext& pc, uint64_t dataBid) {
  pc.opened = false;
  pc.records.clear();
  pc.dataBlocks.clear();
  pc.otherPage = HeapPage();
  pc.firstPage = HeapPage();
  int st = PstStore_ReadBlockById(s, dataBid, pc.firstPage.bytes);
  if (st != VK_SUCCESS) return st;
  // An internal block holds a tree of block ids instead of heap bytes. Its bytes are moved aside,
  // the leaf blocks are collected, and the first leaf becomes heap page 0.
  if (Bid_IsInternal(dataBid)) {
    std::vector<uint8_t> tree;
    tree.swap(pc.firstPage.bytes);
    st = PstStore_CollectDataTree(s, tree.data(), tree.size(), pc.dataBlocks);
    if (st != VK_SUCCESS) return st;
    if (pc.dataBlocks.empty()) return VK_ERR_DUMP_CHUNKS;
    st = PstStore_ReadBlockById(s, pc.dataBlocks[0], pc.firstPage.bytes);
    if (st != VK_SUCCESS) return st;
  } else {
    // A single block is entered as a list of one, so that block indexes in heap ids are checked
    // the same way in both cases.
    pc.dataBlocks.push_back(dataBid);
  }
  pc.firstPage.bid = pc.dataBlocks[0];
  st = HeapPage_Parse(pc.firstPage, &pc);
  if (st != VK_SUCCESS) return st;
  st = OpenBth(pc, s);
  if (st != VK_SUCCESS) return st;
  pc.opened = true;
  return VK_SUCCESS;
}

// Bits count from the top of a byte: column bit 0 is mask 0x80 of the first byte, and bit 10 is
// mask 0x20 of the second.
bool CellBitSet(const PropertyContext& pc, const uint8_t* row, uint8_t iBit) {
  return (row[pc.rgib[2] + iBit / 8] >> (7 - iBit % 8)) & 1;
}

// Checks that every column's cell and existence bit lie inside the row.
int CheckColumns(const PropertyContext& pc) {
  const size_t rowSize = pc.rgib[3];
  // Keeps the subtraction rowSize - rgib[2] in SelectRow from wrapping below zero.
  if (pc.rgib[2] > rowSize) return VK_ERR_DUMP_CHUNKS;
  for (const TcColumn& c : pc.columns) {
    // Eight bytes is the widest cell a 64-bit read can return. SelectRow reads cells without
    // further checks because of this test.
    if (c.cbData > 8 || static_cast<size_t>(c.ibData) + c.cbData > rowSize) return VK_ERR_DUMP_CHUNKS;
    if (static_cast<size_t>(pc.rgib[2]) + c.iBit / 8 >= rowSize) return VK_ERR_DUMP_CHUNKS;
  }
  return VK_SUCCESS;
}

// Finds the row whose id cell equals pc.selectedRow and replaces the row index in pc.records with
// that row's cells as property records.
int SelectRow(PropertyContext& pc, PstStore& s) {
  if (pc.columns.empty()) return VK_ERR_NO_MEMORY;
  const size_t rowSize = pc.rgib[3];
  if (rowSize == 0) return VK_ERR_DUMP_CHUNKS;
  int st = CheckColumns(pc);
  if (st != VK_SUCCESS) return st;
  const TcColumn* idCol = nullptr;
  for (const TcColumn& c : pc.columns)
    if (c.tag == kTagLtpRowId) idCol = &c;
  if (!idCol) return VK_ERR_DUMP_CHUNKS;
  std::vector<uint8_t> matrix;
  st = PropertyContext_ReadHnid(pc, s, pc.rowMatrix, matrix);
  if (st != VK_SUCCESS) return st;
  const uint8_t* row = nullptr;
  for (size_t off = 0; off + rowSize <= matrix.size(); off += rowSize) {
    const uint8_t* r = matrix.data() + off;
    // The id cell counts only when its existence bit is set; otherwise its bytes mean nothing and
    // could match by chance.
    if (CellBitSet(pc, r, idCol->iBit) &&
        ReadLittleEndian(r + idCol->ibData, idCol->cbData) == static_cast<uint32_t>(pc.selectedRow)) {
      row = r;
      break;
    }
  }
  if (!row) return VK_ERR_PST_ABSENT;
  std::vector<PcRecord> recs;
  const size_t bits = static_cast<size_t>(rowSize - pc.rgib[2]) * 8;
  for (const TcColumn& c : pc.columns) {
    if (c.iBit >= bits || !CellBitSet(pc, row, c.iBit)) continue;
    if (c.cbData > 4) continue;  // 8-byte cells do not fit a record's 32-bit value
    const uint64_t cell = ReadLittleEndian(row + c.ibData, c.cbData);
    // Builds the layout of a stored property entry: type in the low 16 bits, value above it. Tag
    // 0x0E070003 with cell 0x10 gives key 0x0E07 and value 0x100003.
    recs.push_back({c.tag >> 16, (cell << 16) | (c.tag & 0xFFFF)});
  }
  std::stable_sort(recs.begin(), recs.end(),
                   [](const PcRecord& a, const PcRecord& b) { return a.key < b.key; });
  // Swapped in after the whole row was read. Widths 2 and 6 make LoadContext accept the context as
  // loaded, while PstStore_ReadRowIds can no longer get row ids from it.
  pc.records.swap(recs);
  pc.keySize = 2;
  pc.entrySize = 6;
  return VK_SUCCESS;
}

// Returns the first record with the id, or null. The pointer goes into pc.records and dies when
// the context is reloaded.
const PcRecord* FindRecord(const PropertyContext& pc, uint16_t propId) {
  auto it = std::lower_bound(pc.records.begin(), pc.records.end(), propId,
                             [](const PcRecord& r, uint32_t k) { return r.key < k; });
  return it != pc.records.end() && it->key == propId ? &*it : nullptr;
}

int Guard(int (*fn)(PropertyContext&, PstStore&), PropertyContext& pc, PstStore& s) {
  try {
    return fn(pc, s);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace

// Converts little-endian UTF-16. An odd last byte is ignored, a surrogate without its partner
// becomes U+FFFD, and zero units are kept, so callers strip terminators themselves.
std::string Utf16ToUtf8(const uint8_t* d, size_t bytes) {
  std::string out;
  out.reserve(bytes);
  const size_t units = bytes / 2;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = U16(d + 2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const uint32_t lo = U16(d + 2 * i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Keeps both block ids in the context, so that a later reload takes this route again instead of
// the node lookup.
int PstStore_OpenHeapByBlock(PstStore& s, PropertyContext& pc, uint64_t dataBid, uint64_t subBid) {
  if (!Bbt_Find(s.bbtRoot, dataBid)) return VK_ERR_DUMP_CHUNKS;
  pc.dataBid = dataBid;
  pc.subBid = subBid;
  try {
    return OpenHeap(s, pc, dataBid);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

// Takes the data and subnode blocks from the node's entry. It leaves pc.dataBid alone, and
// LoadContext comes back here while that is zero.
int PstStore_OpenHeapByNid(PstStore& s, PropertyContext& pc, uint32_t nid) {
  const NbtNode* n = Nbt_Find(s.nbtRoot, nid);
  if (!n || n->bid == 0) return VK_ERR_DUMP_CHUNKS;
  pc.nodeId = nid;
  pc.subBid = n->sub;
  try {
    return OpenHeap(s, pc, n->bid);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

static int LoadContext(PropertyContext& pc, PstStore& s, bool rows) {
  // Records of this shape are already property records, so repeated reads cost no block access.
  if (!pc.records.empty() && pc.keySize == 2 && pc.entrySize == 6) return VK_SUCCESS;
  int st = pc.dataBid ? PstStore_OpenHeapByBlock(s, pc, pc.dataBid, pc.subBid)
                      : PstStore_OpenHeapByNid(s, pc, pc.nodeId);
  if (st != VK_SUCCESS) return st;
  // A table's tree maps row ids to row numbers, both four bytes wide. The rows flag decides
  // whether the selected row is turned into properties or the table is refused below.
  if (rows && pc.tableFlag && pc.keySize == 4) {
    if (pc.entrySize != 4 || pc.selectedRow < 0) return VK_ERR_DUMP_CHUNKS;
    st = Guard(SelectRow, pc, s);
    if (st != VK_SUCCESS) return st;
  }
  if (pc.keySize != 2 || pc.entrySize != 6 || pc.records.empty()) return VK_ERR_DUMP_CHUNKS;
  return VK_SUCCESS;
}

int PropertyContext_Load(PropertyContext& pc, PstStore& s) { return LoadContext(pc, s, true); }
int PstStore_LoadAttachmentContext(PstStore& s, PropertyContext& pc) { return LoadContext(pc, s, false); }

int PropertyContext_ReadHnid(PropertyContext& pc, PstStore& s, uint32_t hnid, std::vector<uint8_t>& out) {
  out.clear();
  // A zero reference is an empty value, not an error.
  if (hnid == 0) return VK_SUCCESS;
  if (IsNid(hnid)) return PropertyContext_ReadSubnodeData(pc, s, hnid, out);
  const uint8_t* d = nullptr;
  size_t n = 0;
  int st = ResolveHid(pc, s, hnid, &d, &n);
  if (st != VK_SUCCESS) return st;
  try {
    out.assign(d, d + n);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

namespace {
// The record of a property: its type, its HNID (or inline value) and the
// size of a value kept inline (-1 when it is not).
int FindValue(PropertyContext& pc, PstStore& s, uint16_t propId, uint16_t* type, uint32_t* hnid, int* inlineSize) {
  int st = PropertyContext_Load(pc, s);
  if (st != VK_SUCCESS) return st;
  const PcRecord* r = FindRecord(pc, propId);
  if (!r) return VK_ERR_PST_ABSENT;
  const uint16_t t = static_cast<uint16_t>(r->value);
  *hnid = static_cast<uint32_t>(r->value >> 16);
  if (type) *type = t;
  // Types of up to four bytes keep their value in the reference field itself, so the field must
  // not be followed for them.
  const int fixed = FixedSize(t);
  *inlineSize = fixed >= 0 && fixed <= 4 ? fixed : -1;
  return VK_SUCCESS;
}
}  // namespace

int PropertyContext_ReadValue(PropertyContext& pc, PstStore& s, uint16_t propId,
                              std::vector<uint8_t>& out, uint16_t* type) {
  uint32_t hnid = 0;
  int fixed = -1;
  const int st = FindValue(pc, s, propId, type, &hnid, &fixed);
  if (st != VK_SUCCESS) return st;
  if (fixed >= 0) {
    uint8_t b[4];
    // Returns exactly as many bytes as the type has, lowest first; a boolean gives one byte.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(hnid >> (8 * i));
    out.assign(b, b + fixed);
    return VK_SUCCESS;
  }
  return PropertyContext_ReadHnid(pc, s, hnid, out);
}

// Tells the size without reading the value: a subnode's stream is asked for its length and a heap
// item has it from the page map.
int PropertyContext_ValueSize(PropertyContext& pc, PstStore& s, uint16_t propId, uint64_t* size,
                              uint16_t* type) {
  if (!size) return VK_ERR_NULL_POINTER;
  *size = 0;
  uint32_t hnid = 0;
  int fixed = -1;
  int st = FindValue(pc, s, propId, type, &hnid, &fixed);
  if (st != VK_SUCCESS) return st;
  if (fixed >= 0) {
    *size = static_cast<uint64_t>(fixed);
    return VK_SUCCESS;
  }
  if (hnid == 0) return VK_SUCCESS;
  if (IsNid(hnid)) {
    SlEntry e;
    if ((st = PropertyContext_FindSubnode(pc, s, hnid, &e)) != VK_SUCCESS) return st;
    return PstStore_StreamSize(s, e.bidData, size);
  }
  const uint8_t* d = nullptr;
  size_t n = 0;
  if ((st = ResolveHid(pc, s, hnid, &d, &n)) != VK_SUCCESS) return st;
  *size = n;
  return VK_SUCCESS;
}

int PropertyContext_ReadInteger(PropertyContext& pc, PstStore& s, uint16_t propId,
                                uint64_t* value, uint16_t* type) {
  if (!value) return VK_ERR_NULL_POINTER;
  int st = PropertyContext_Load(pc, s);
  if (st != VK_SUCCESS) return st;
  const PcRecord* r = FindRecord(pc, propId);
  if (!r) return VK_ERR_PST_ABSENT;
  const uint16_t t = static_cast<uint16_t>(r->value);
  if (type) *type = t;
  const int fixed = FixedSize(t);
  if (fixed >= 0 && fixed <= 4) {
    *value = static_cast<uint32_t>(r->value >> 16);
    // The four-byte field may hold more than the type uses. A boolean keeps its low 8 bits, and a
    // type of size 0 gives 0.
    if (fixed < 4) *value &= (1ull << (8 * fixed)) - 1;
    return VK_SUCCESS;
  }
  // Eight-byte types such as times live behind the reference. More than eight bytes cannot be an
  // integer and are refused.
  std::vector<uint8_t> bytes;
  st = PropertyContext_ReadHnid(pc, s, static_cast<uint32_t>(r->value >> 16), bytes);
  if (st != VK_SUCCESS) return st;
  if (bytes.size() > 8) return -1953;
  *value = ReadLittleEndian(bytes.data(), static_cast<int>(bytes.size()));
  return VK_SUCCESS;
}

int PropertyContext_GetType(PropertyContext& pc, PstStore& s, uint16_t propId, uint16_t* type) {
  if (!type) return VK_ERR_NULL_POINTER;
  int st = PropertyContext_Load(pc, s);
  if (st != VK_SUCCESS) return st;
  const PcRecord* r = FindRecord(pc, propId);
  if (!r) return VK_ERR_PST_ABSENT;
  *type = static_cast<uint16_t>(r->value);
  return VK_SUCCESS;
}

// A context that fails to load also answers 0, so 0 does not prove the property is absent.
int PropertyContext_HasProperty(PropertyContext& pc, PstStore& s, uint16_t propId) {
  uint16_t t = 0;
  return PropertyContext_GetType(pc, s, propId, &t) == VK_SUCCESS ? 1 : 0;
}

int PropertyContext_ReadText(PropertyContext& pc, PstStore& s, uint16_t propId, std::string& out) {
  std::vector<uint8_t> v;
  uint16_t t = 0;
  int st = PropertyContext_ReadValue(pc, s, propId, v, &t);
  if (st != VK_SUCCESS) return st;
  if (t != kPtypString) return VK_ERR_DUMP_CHUNKS;
  try {
    out = Utf16ToUtf8(v.data(), v.size());
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // A one-byte value, for instance, holds no full UTF-16 unit and is reported instead of passing
  // as empty text.
  if (out.empty() && !v.empty()) return VK_ERR_CONVERSION_EMPTY;
  return VK_SUCCESS;
}

int PropertyContext_ReadString(PstStore& s, PropertyContext& pc, PstText* text, uint16_t propId) {
  if (!text) return VK_ERR_NULL_POINTER;
  std::string utf8;
  int st = PropertyContext_ReadText(pc, s, propId, utf8);
  if (st != VK_SUCCESS) return st;
  // The old text is freed after the read succeeded, so a failed read leaves it as it was.
  text->Free();
  return text->Append(utf8.data(), static_cast<int64_t>(utf8.size()));
}

// Reads the node's subnode list once and keeps it in the context. The loaded flag is set after
// success, so a failed attempt is repeated on the next call.
int PropertyContext_LoadSubnodes(PropertyContext& pc, PstStore& s) {
  if (pc.subnodesLoaded) return VK_SUCCESS;
  if (!pc.opened && pc.dataBid == 0) {
    // Not opened yet: the node's subnode block comes from the NBT.
    const NbtNode* n = Nbt_Find(s.nbtRoot, pc.nodeId);
    if (!n) return VK_ERR_DUMP_CHUNKS;
    pc.subBid = n->sub;
  }
  pc.subnodes.clear();
  if (pc.subBid != 0) {
    std::vector<uint8_t> block;
    int st = PstStore_ReadBlockById(s, pc.subBid, block);
    if (st != VK_SUCCESS) return st;
    st = PstStore_CollectSubnodes(s, block.data(), block.size(), pc.subnodes);
    if (st != VK_SUCCESS) return st;
  }
  pc.subnodesLoaded = true;
  return VK_SUCCESS;
}

// A missing id counts as damage, because callers arrive here by following a reference in a record.
int PropertyContext_FindSubnode(PropertyContext& pc, PstStore& s, uint32_t nid, SlEntry* out) {
  if (!out) return VK_ERR_NULL_POINTER;
  int st = PropertyContext_LoadSubnodes(pc, s);
  if (st != VK_SUCCESS) return st;
  for (const SlEntry& e : pc.subnodes)
    if (e.nid == nid) {
      *out = e;
      return VK_SUCCESS;
    }
  return VK_ERR_DUMP_CHUNKS;
}

int PropertyContext_ReadSubnodeData(PropertyContext& pc, PstStore& s, uint32_t nid,
                                    std::vector<uint8_t>& out) {
  SlEntry e;
  int st = PropertyContext_FindSubnode(pc, s, nid, &e);
  if (st != VK_SUCCESS) return st;
  return PstStore_ReadStream(s, e.bidData, out);
}

// Lists row ids, the keys of a table's row index. Call it before a row is selected in the same
// context; an empty table gives an empty list and success.
int PstStore_ReadRowIds(PstStore& s, PropertyContext& pc, std::vector<uint32_t>& rows) {
  rows.clear();
  if (!pc.opened) {
    int st = pc.dataBid ? PstStore_OpenHeapByBlock(s, pc, pc.dataBid, pc.subBid)
                        : PstStore_OpenHeapByNid(s, pc, pc.nodeId);
    if (st != VK_SUCCESS) return st;
  }
  if (pc.records.empty()) return VK_SUCCESS;
  if (pc.keySize != 4 || pc.entrySize != 4) return VK_ERR_DUMP_CHUNKS;
  try {
    for (const PcRecord& r : pc.records) rows.push_back(r.key);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

}  // namespace pst
