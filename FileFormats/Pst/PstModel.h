// Heap-on-node, BTH, property and table contexts, and the message model
// (folders, messages, attachments, recipients, named properties).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PstStore.h"

// Holds the working state for reading a store's nodes and declares the functions that fill and
// query it. A PropertyContext is opened by node or by block, loaded into records, and then asked
// for values by property id. Messages, recipients and attachments each wrap one such context, and
// messages nest through their attachments. The functions return an int status and hand values or
// found objects back through out parameters. Counts start at -1, so an object that has not been
// loaded can be told from one that holds nothing.
struct PstText;

namespace pst {

enum : uint16_t {
  kPtypInteger16 = 0x0002, kPtypInteger32 = 0x0003, kPtypBoolean = 0x000B,
  kPtypObject = 0x000D, kPtypInteger64 = 0x0014, kPtypString8 = 0x001E,
  kPtypString = 0x001F, kPtypTime = 0x0040, kPtypBinary = 0x0102,
};

struct HeapPage {
  uint64_t bid = ~0ull;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> offsets;  // cAlloc + 1
};

// The MSG writer takes the property id from the low 16 bits of key and the property type from the
// low 16 bits of value. A value ending in 0x001F is therefore a kPtypString property.
struct PcRecord {
  uint32_t key = 0;
  uint64_t value = 0;
};

struct TcColumn {
  uint32_t tag = 0;
  uint16_t ibData = 0;
  uint8_t cbData = 0;
  uint8_t iBit = 0;
};

struct PropertyContext {
  uint32_t nodeId = 0;
  uint64_t dataBid = 0;
  uint64_t subBid = 0;
  uint8_t clientSig = 0;
  uint8_t indexLevels = 0;
  uint32_t keySize = 0, entrySize = 0;
  std::vector<PcRecord> records;
  int32_t selectedRow = -1;
  uint32_t userRoot = 0;
  uint32_t bthRoot = 0;
  std::vector<uint64_t> dataBlocks;
  std::vector<SlEntry> subnodes;
  // An empty subnodes vector could mean either none or not read yet; this flag tells the two
  // apart.
  bool subnodesLoaded = false;
  HeapPage firstPage, otherPage;
  bool opened = false;
  int tableFlag = 0;
  uint8_t columnCount = 0;
  uint16_t rgib[4] = {0, 0, 0, 0};
  uint32_t rowIndexRoot = 0;
  uint32_t rowMatrix = 0;
  std::vector<TcColumn> columns;
};

struct MessageObject;

// The embedded message sits behind a pointer because MessageObject holds a vector of these objects
// and is still incomplete here. The attachment owns it, so code that receives the inner message
// must not delete it.
struct AttachmentObject {
  PropertyContext pc;
  std::unique_ptr<MessageObject> embedded;
};

struct RecipientObject {
  PropertyContext pc;
  uint32_t rowId = 0;
};

struct MessageObject {
  PropertyContext pc;
  // The MSG writer treats a count below 1 as zero and otherwise indexes attachments up to this
  // count, so the vector must hold at least that many elements. The same holds for recipientCount
  // and recipients.
  int32_t attachmentCount = -1;
  std::vector<AttachmentObject> attachments;
  int32_t recipientCount = -1;
  std::vector<RecipientObject> recipients;
};

struct FolderRecord {
  uint32_t nid = 0;
  int32_t messageCount = -1;
  // Messages are stored by value, so resizing this vector moves them and invalidates pointers to
  // its elements.
  std::vector<MessageObject> messages;
};

// isString decides which field identifies the property: name when it is set, number when it is
// not. The guid applies in both cases.
struct NamedProperty {
  uint16_t number = 0;
  uint8_t guid[16] = {};
  bool isString = false;
  std::string name;  // UTF-8
};

struct NameIdMap {
  PropertyContext pc;
  int32_t entryCount = -1;
  std::vector<uint8_t> guids, entries, strings;
};

int PstStore_OpenHeapByNid(PstStore& s, PropertyContext& pc, uint32_t nid);
int PstStore_OpenHeapByBlock(PstStore& s, PropertyContext& pc, uint64_t dataBid, uint64_t subBid);
int PropertyContext_Load(PropertyContext& pc, PstStore& s);
int PstStore_LoadAttachmentContext(PstStore& s, PropertyContext& pc);
int PropertyContext_ReadValue(PropertyContext& pc, PstStore& s, uint16_t propId,
                              std::vector<uint8_t>& out, uint16_t* type);
int PropertyContext_ReadInteger(PropertyContext& pc, PstStore& s, uint16_t propId,
                                uint64_t* value, uint16_t* type);
// The byte count ReadValue would give, without reading a subnode's data.
int PropertyContext_ValueSize(PropertyContext& pc, PstStore& s, uint16_t propId, uint64_t* size,
                              uint16_t* type);
int PropertyContext_GetType(PropertyContext& pc, PstStore& s, uint16_t propId, uint16_t* type);
int PropertyContext_HasProperty(PropertyContext& pc, PstStore& s, uint16_t propId);
int PropertyContext_ReadText(PropertyContext& pc, PstStore& s, uint16_t propId, std::string& out);
// The same text into a zero-ended PstText.
int PropertyContext_ReadString(PstStore& s, PropertyContext& pc, PstText* text, uint16_t propId);
int PropertyContext_ReadHnid(PropertyContext& pc, PstStore& s, uint32_t hnid, std::vector<uint8_t>& out);
int PropertyContext_FindSubnode(PropertyContext& pc, PstStore& s, uint32_t nid, SlEntry* out);
int PropertyContext_ReadSubnodeData(PropertyContext& pc, PstStore& s, uint32_t nid,
                                    std::vector<uint8_t>& out);
int PropertyContext_LoadSubnodes(PropertyContext& pc, PstStore& s);
int PstStore_ReadRowIds(PstStore& s, PropertyContext& pc, std::vector<uint32_t>& rows);

int Message_ReadSubject(MessageObject& m, PstStore& s, std::string& out);
int Attachment_ReadFileName(AttachmentObject& a, PstStore& s, std::string& out);
int Attachment_IsEmbeddedMessage(AttachmentObject& a, PstStore& s);
int Attachment_OpenEmbeddedMessage(AttachmentObject& a, PstStore& s, MessageObject** out);
int Message_LoadAttachments(MessageObject& m, PstStore& s);
int Message_LoadRecipients(MessageObject& m, PstStore& s);

int PstStore_GetFolderCount(PstStore& s, int* count);
int PstStore_GetFolder(PstStore& s, int index, FolderRecord** out);
int PstStore_GetMessageCount(PstStore& s, FolderRecord& f, int* count);
int PstStore_GetMessage(PstStore& s, FolderRecord& f, int index, MessageObject** out);
int PstStore_GetNameIdMap(PstStore& s, NameIdMap** out);
int NameIdMap_Lookup(NameIdMap& map, PstStore& s, uint16_t propId, NamedProperty* out);

// UTF-16LE to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const uint8_t* data, size_t bytes);

}  // namespace pst
