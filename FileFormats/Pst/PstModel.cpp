// The message model: folder list of the IPM subtree, folder contents,
// attachments, recipients, embedded messages and named properties.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "PstModel.h"
#include "vkstatus.h"

namespace pst {
namespace {

constexpr uint32_t kNidMessageStore = 0x21;
constexpr uint32_t kNidNameToIdMap = 0x61;
constexpr int kMaxFolderDepth = 64;

uint32_t WithType(uint32_t nid, uint32_t type) { return (nid & ~0x1Fu) | type; }

int WalkFolders(PstStore& s, uint32_t nid, int depth, std::unordered_set<uint32_t>& seen) {
  if (depth > kMaxFolderDepth) return VK_ERR_DUMP_CHUNKS;
  PropertyContext table;
  int st = PstStore_OpenHeapByNid(s, table, WithType(nid, 0x0D));
  if (st != VK_SUCCESS) return st;
  std::vector<uint32_t> rows;
  st = PstStore_ReadRowIds(s, table, rows);
  if (st != VK_SUCCESS) return st;
  for (uint32_t row : rows) {
    if (row == 0) continue;
    if (!seen.insert(row).second) return VK_ERR_DUMP_CHUNKS;  // a folder listed twice: cycle
    std::unique_ptr<FolderRecord> f(new FolderRecord);
    f->nid = row;
    s.folders.push_back(std::move(f));
    st = WalkFolders(s, row, depth + 1, seen);
    if (st != VK_SUCCESS) return st;
  }
  return VK_SUCCESS;
}

int BuildFolderList(PstStore& s) {
  PropertyContext store;
  store.nodeId = kNidMessageStore;
  std::vector<uint8_t> entry;
  uint16_t type = 0;
  int st = PropertyContext_ReadValue(store, s, 0x35E0, entry, &type);
  if (st != VK_SUCCESS) return st;
  if (entry.size() != 24) return VK_ERR_DUMP_CHUNKS;
  const uint32_t root = static_cast<uint32_t>(ReadLittleEndian(entry.data() + 20, 4));
  if ((root & 0x1F) != 0x02) return VK_ERR_DUMP_CHUNKS;
  std::unique_ptr<FolderRecord> f(new FolderRecord);
  f->nid = root;
  s.folders.push_back(std::move(f));
  std::unordered_set<uint32_t> seen{root};
  return WalkFolders(s, root, 0, seen);
}

int LoadFolderMessages(PstStore& s, FolderRecord& f) {
  PropertyContext table;
  int st = PstStore_OpenHeapByNid(s, table, WithType(f.nid, 0x0E));
  if (st != VK_SUCCESS) return st;
  std::vector<uint32_t> rows;
  st = PstStore_ReadRowIds(s, table, rows);
  if (st != VK_SUCCESS) return st;
  f.messages.clear();
  f.messages.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) f.messages[i].pc.nodeId = rows[i];
  f.messageCount = static_cast<int32_t>(rows.size());
  return VK_SUCCESS;
}

// Opens the message's first subnode of a table type; 0 when there is none.
int OpenMessageTable(MessageObject& m, PstStore& s, uint32_t type, PropertyContext& table,
                     std::vector<PcRecord>& rows) {
  int st = PropertyContext_Load(m.pc, s);
  if (st != VK_SUCCESS) return st;
  st = PropertyContext_LoadSubnodes(m.pc, s);
  if (st != VK_SUCCESS) return st;
  const SlEntry* found = nullptr;
  for (const SlEntry& e : m.pc.subnodes)
    if ((e.nid & 0x1F) == type) {
      found = &e;
      break;
    }
  rows.clear();
  if (!found) return 0;
  st = PstStore_OpenHeapByBlock(s, table, found->bidData, found->bidSub);
  if (st != VK_SUCCESS) return st;
  rows = table.records;
  if (rows.size() > 1 && table.keySize == 4 && table.entrySize == 4)
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PcRecord& a, const PcRecord& b) { return a.value < b.value; });
  return 1;
}

void ContextForRow(MessageObject& m, PropertyContext& table, uint32_t rowId, PropertyContext& pc) {
  pc.nodeId = rowId;
  for (const SlEntry& e : m.pc.subnodes)
    if (e.nid == rowId) {
      pc.dataBid = e.bidData;
      pc.subBid = e.bidSub;
      return;
    }
  // The row itself holds the object: read it from the table's heap.
  pc.dataBid = table.dataBid;
  pc.subBid = table.subBid;
}

template <typename Fn>
int Guarded(Fn fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace

int PstStore_GetFolderCount(PstStore& s, int* count) {
  if (!count) return VK_ERR_NULL_POINTER;
  int st = VK_SUCCESS;
  if (!s.folderListBuilt) {
    s.folderListBuilt = true;
    st = Guarded([&] { return BuildFolderList(s); });
  }
  *count = static_cast<int>(s.folders.size());
  return st;
}

int PstStore_GetFolder(PstStore& s, int index, FolderRecord** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  int count = 0;
  int st = PstStore_GetFolderCount(s, &count);
  if (st != VK_SUCCESS && count == 0) return st;
  if (index < 0 || index >= count) return VK_ERR_ATTRIBUTE_ABSENT;
  *out = s.folders[static_cast<size_t>(index)].get();
  return VK_SUCCESS;
}

int PstStore_GetMessageCount(PstStore& s, FolderRecord& f, int* count) {
  if (!count) return VK_ERR_NULL_POINTER;
  if (f.messageCount < 0) {
    int st = Guarded([&] { return LoadFolderMessages(s, f); });
    if (st != VK_SUCCESS) return st;
  }
  *count = f.messageCount;
  return VK_SUCCESS;
}

int PstStore_GetMessage(PstStore& s, FolderRecord& f, int index, MessageObject** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  int count = 0;
  int st = PstStore_GetMessageCount(s, f, &count);
  if (st != VK_SUCCESS) return st;
  if (index < 0 || index >= count) return VK_ERR_ATTRIBUTE_ABSENT;
  *out = &f.messages[static_cast<size_t>(index)];
  return VK_SUCCESS;
}

int Message_LoadAttachments(MessageObject& m, PstStore& s) {
  if (m.attachmentCount >= 0) return VK_SUCCESS;
  return Guarded([&] {
    PropertyContext table;
    std::vector<PcRecord> rows;
    int st = OpenMessageTable(m, s, 0x11, table, rows);
    if (st < 0) return st;
    m.attachments.clear();
    m.attachments.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) ContextForRow(m, table, rows[i].key, m.attachments[i].pc);
    m.attachmentCount = static_cast<int32_t>(rows.size());
    return static_cast<int>(VK_SUCCESS);
  });
}

int Message_LoadRecipients(MessageObject& m, PstStore& s) {
  if (m.recipientCount >= 0) return VK_SUCCESS;
  return Guarded([&] {
    PropertyContext table;
    std::vector<PcRecord> rows;
    int st = OpenMessageTable(m, s, 0x12, table, rows);
    if (st < 0) return st;
    m.recipients.clear();
    m.recipients.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      RecipientObject& r = m.recipients[i];
      r.rowId = rows[i].key;
      ContextForRow(m, table, r.rowId, r.pc);
      r.pc.selectedRow = static_cast<int32_t>(r.rowId);
    }
    m.recipientCount = static_cast<int32_t>(rows.size());
    return static_cast<int>(VK_SUCCESS);
  });
}

int Message_ReadSubject(MessageObject& m, PstStore& s, std::string& out) {
  std::vector<uint8_t> v;
  uint16_t t = 0;
  int st = PropertyContext_ReadValue(m.pc, s, 0x0037, v, &t);
  if (st != VK_SUCCESS) return st;
  return Guarded([&] {
    if (t == kPtypString8 || t == kPtypBinary) {
      size_t skip = v.size() > 1 && v[0] == 0x01 && v[1] <= 2 ? 2 : 0;
      out.assign(v.begin() + static_cast<long>(skip), v.end());
      return static_cast<int>(VK_SUCCESS);
    }
    if (t != kPtypString) return static_cast<int>(VK_ERR_DUMP_CHUNKS);
    size_t skip = 0;
    if (v.size() >= 4 && v[0] == 1 && v[1] == 0 && v[3] == 0 && v[2] <= 5) skip = 4;
    out = Utf16ToUtf8(v.data() + skip, v.size() - skip);
    if (out.empty() && v.size() > skip) return static_cast<int>(VK_ERR_CONVERSION_EMPTY);
    return static_cast<int>(VK_SUCCESS);
  });
}

int Attachment_ReadFileName(AttachmentObject& a, PstStore& s, std::string& out) {
  int st = PstStore_LoadAttachmentContext(s, a.pc);
  if (st != VK_SUCCESS) return st;
  st = PropertyContext_ReadText(a.pc, s, 0x3707, out);
  if (st == VK_ERR_PST_ABSENT) st = PropertyContext_ReadText(a.pc, s, 0x3704, out);
  return st;
}

int Attachment_IsEmbeddedMessage(AttachmentObject& a, PstStore& s) {
  if (PstStore_LoadAttachmentContext(s, a.pc) != VK_SUCCESS) return 0;
  uint16_t t = 0;
  return PropertyContext_GetType(a.pc, s, 0x3701, &t) == VK_SUCCESS && t == kPtypObject ? 1 : 0;
}

int Attachment_OpenEmbeddedMessage(AttachmentObject& a, PstStore& s, MessageObject** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  if (a.embedded) {
    *out = a.embedded.get();
    return VK_SUCCESS;
  }
  int st = PstStore_LoadAttachmentContext(s, a.pc);
  if (st != VK_SUCCESS) return st;
  std::vector<uint8_t> v;
  uint16_t t = 0;
  st = PropertyContext_ReadValue(a.pc, s, 0x3701, v, &t);
  if (st != VK_SUCCESS) return st;
  if (v.size() <= 7) return VK_ERR_DUMP_CHUNKS;
  SlEntry e;
  st = PropertyContext_FindSubnode(a.pc, s, static_cast<uint32_t>(ReadLittleEndian(v.data(), 4)), &e);
  if (st != VK_SUCCESS) return st;
  return Guarded([&] {
    std::unique_ptr<MessageObject> m(new MessageObject);
    m->pc.nodeId = static_cast<uint32_t>(e.nid);
    m->pc.dataBid = e.bidData;
    m->pc.subBid = e.bidSub;
    if (m->pc.dataBid == 0) return static_cast<int>(VK_ERR_DUMP_CHUNKS);
    a.embedded = std::move(m);
    *out = a.embedded.get();
    return static_cast<int>(VK_SUCCESS);
  });
}

int PstStore_GetNameIdMap(PstStore& s, NameIdMap** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  if (!s.nameMap) {
    int st = Guarded([&] {
      s.nameMap.reset(new NameIdMap);
      s.nameMap->pc.nodeId = kNidNameToIdMap;
      return static_cast<int>(VK_SUCCESS);
    });
    if (st != VK_SUCCESS) return st;
  }
  NameIdMap& map = *s.nameMap;
  if (map.entryCount < 0) {
    uint16_t t = 0;
    int st = PropertyContext_ReadValue(map.pc, s, 0x0002, map.guids, &t);
    if (st == VK_ERR_PST_ABSENT) map.guids.clear();
    else if (st != VK_SUCCESS) return st;
    st = PropertyContext_ReadValue(map.pc, s, 0x0003, map.entries, &t);
    if (st == VK_ERR_PST_ABSENT) map.entries.clear();
    else if (st != VK_SUCCESS) return st;
    st = PropertyContext_ReadValue(map.pc, s, 0x0004, map.strings, &t);
    if (st == VK_ERR_PST_ABSENT) map.strings.clear();
    else if (st != VK_SUCCESS) return st;
    map.entryCount = static_cast<int32_t>(map.entries.size() / 8);
  }
  *out = &map;
  return VK_SUCCESS;
}

int NameIdMap_Lookup(NameIdMap& map, PstStore& s, uint16_t propId, NamedProperty* out) {
  if (!out) return VK_ERR_NULL_POINTER;
  (void)s;
  if (propId < 0x8000 || map.entryCount < 0) return VK_ERR_PST_ABSENT;
  const size_t index = propId - 0x8000u;
  if (index >= static_cast<size_t>(map.entryCount)) return VK_ERR_PST_ABSENT;
  const uint8_t* e = map.entries.data() + index * 8;
  const uint32_t dwPropertyId = static_cast<uint32_t>(ReadLittleEndian(e, 4));
  const uint16_t word = static_cast<uint16_t>(ReadLittleEndian(e + 4, 2));
  const unsigned wGuid = word >> 1;
  static const uint8_t kPsMapi[16] = {0x28, 0x03, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  static const uint8_t kPsPublic[16] = {0x29, 0x03, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  NamedProperty r;
  if (wGuid == 1) {
    memcpy(r.guid, kPsMapi, 16);
  } else if (wGuid == 2) {
    memcpy(r.guid, kPsPublic, 16);
  } else if (wGuid >= 3) {
    const size_t at = (wGuid - 3u) * 16u;
    if (at + 16 > map.guids.size()) return VK_ERR_DUMP_CHUNKS;
    memcpy(r.guid, map.guids.data() + at, 16);
  }
  if ((word & 1) == 0) {
    r.number = static_cast<uint16_t>(dwPropertyId);
  } else {
    const size_t off = dwPropertyId;
    if (off > map.strings.size() || map.strings.size() - off < 4) return VK_ERR_DUMP_CHUNKS;
    const size_t len = ReadLittleEndian(map.strings.data() + off, 4) & 0xFFFF;
    if (map.strings.size() - off - 4 < len) return VK_ERR_DUMP_CHUNKS;
    r.isString = true;
    try {
      r.name = Utf16ToUtf8(map.strings.data() + off + 4, len);
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
  }
  *out = std::move(r);
  return VK_SUCCESS;
}

}  // namespace pst
