// Store messages written as MSG files ([MS-OXMSG]) in memory: property
// streams, variable properties as streams, recipients, attachments,
// embedded messages to any depth and the named-property mapping.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "PstMessage.h"
#include "PstModel.h"
#include "PstMsg.h"
#include "PstMsgWriter.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace pstmsg {
namespace {

// Writes a store message, with its recipients, attachments and embedded messages, into a compound
// file held in a memory buffer and returns the bytes. Msg_WriteFile sets up the buffer and runs
// Writer::Message, which calls Properties for each property context and itself for each embedded
// message. Properties sends named properties through MapNamed, which collects one mapping shared
// by all levels, so NameStorage has to run after the whole tree is written.
// Attachment_EmbeddedToMsg uses the same path for an embedded message and returns stored bytes for
// an OLE object.
constexpr int kMaxEmbeddedDepth = 32;
// A property with this GUID gets GUID index 1, and one with the next GUID gets index 2. Neither is
// added to the GUID stream, so GUIDs stored there count from 3.
const uint8_t kPsMapi[16] = {0x28, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const uint8_t kPsPublicStrings[16] = {0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Has no index of its own; it marks the names that are lower-cased before hashing.
const uint8_t kPsInternetHeaders[16] = {0x86, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The casts keep one byte each, low byte first, so the output is little-endian on any host. Put32
// of 0x340D0003 appends 03 00 0D 34.
void Put16(std::string& b, uint32_t v) {
  b += static_cast<char>(v);
  b += static_cast<char>(v >> 8);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Put64(std::string& b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v));
  Put32(b, static_cast<uint32_t>(v >> 32));
}

// A result of -1 sends the value to a stream of its own; any other result keeps it inside the
// 16-byte property entry.
int FixedSize(uint16_t t) {
  switch (t) {
    case 0x0000: case 0x0001: return 0;
    case 0x0002: return 2;
    case 0x0003: case 0x0004: case 0x000A: return 4;
    case 0x0005: case 0x0006: case 0x0007: case 0x0014: case 0x0040: return 8;
    case 0x000B: return 1;
    default: return -1;
  }
}

std::string Utf8ToUtf16(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    // A byte that starts no complete sequence becomes U+FFFD and is stepped over alone, so the
    // loop always advances.
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) cp = (c & 0x1F) << 6 | (s[i + 1] & 0x3F), n = 2;
    else if ((c & 0xF0) == 0xE0 && i + 2 < s.size())
      cp = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F), n = 3;
    else if ((c & 0xF8) == 0xF0 && i + 3 < s.size())
      cp = (c & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F), n = 4;
    i += n;
    // Code points beyond 16 bits need a surrogate pair. For U+1F600 the remainder is 0xF600, which
    // gives D83D and DE00.
    if (cp >= 0x10000) {
      Put16(out, 0xD800 + ((cp - 0x10000) >> 10));
      Put16(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      Put16(out, cp);
    }
  }
  return out;
}

// A compound file read from bytes in memory; `file` stays null when the
// bytes are not one.
struct MemoryCompoundFile {
  CfbFile* file = nullptr;
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
  explicit MemoryCompoundFile(const std::vector<uint8_t>& bytes) {
    char name[128] = {};
    // A compound file header takes 512 bytes, so anything shorter is turned away before a redirect
    // is set up.
    if (bytes.size() < 512 || V_GetUniqueRedirectFileNameA(name) != VK_SUCCESS ||
        V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes.data(), static_cast<int64_t>(bytes.size()),
                                static_cast<int64_t>(bytes.size())) != VK_SUCCESS) {
      // The destructor goes by this value, so it is reset when no redirect is running.
      redirect = VK_INVALID_RHANDLE;
      return;
    }
    CfbFile_NewFromPath(&file, name);
    if (file && !CfbFile_OpenPtr(&file, false, false)) {
      CfbFile_Delete(&file);
      file = nullptr;
    }
  }
  ~MemoryCompoundFile() {
    // The compound file reads through the redirect and therefore has to go first.
    if (file) CfbFile_Delete(&file);
    if (redirect != VK_INVALID_RHANDLE) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  }
  // A copy would delete the same file and stop the same redirect a second time.
  MemoryCompoundFile(const MemoryCompoundFile&) = delete;
  MemoryCompoundFile& operator=(const MemoryCompoundFile&) = delete;
};

struct NamedMap {
  std::string guids, entries, strings;
  // One bucket for each remainder modulo 31; bucket b is written as stream 0x1000 + b.
  std::string buckets[31];
  // Turned on by Message when a top-level attachment holds an object. From then on a store ID met
  // again gets the MSG ID it was first given.
  bool translate = false;
  std::map<uint16_t, uint16_t> known;  // store ID -> MSG ID
};

struct Writer {
  CfbFile** file;
  pst::PstStore& store;
  // Null when the store's map could not be opened. A message without named properties can still be
  // written then, but the first named one fails.
  pst::NameIdMap* names;
  NamedMap map;
  bool unicode;
  // Shared by all levels. The first Properties call, made for the top message, settles it, so
  // nothing is inserted for recipients, attachments or embedded messages.
  bool maskWritten = false;

  int Stream(const std::string& path, const std::string& bytes) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, file, path, true, static_cast<int32_t>(bytes.size()));
    if (!s) return VK_ERR_FILE_WRITE;
    // Empty bytes skip the write but leave an empty stream behind. The stream is freed before the
    // result is returned, whether or not the write was complete.
    const bool ok = bytes.empty() || CfbStream_WriteIfOpen(s, bytes.data(), bytes.size()) == bytes.size();
    CfbStream_Free(s);
    return ok ? VK_SUCCESS : VK_ERR_FILE_WRITE;
  }

  int MapNamed(uint16_t storeId, uint16_t* msgId) {
    if (map.translate) {
      auto it = map.known.find(storeId);
      if (it != map.known.end()) {
        *msgId = it->second;
        return VK_SUCCESS;
      }
    }
    if (!names) return VK_ERR_PST_ABSENT;
    pst::NamedProperty np;
    int st = pst::NameIdMap_Lookup(*names, store, storeId, &np);
    if (st != VK_SUCCESS) return st;
    uint32_t guidIndex;
    if (memcmp(np.guid, kPsMapi, 16) == 0) {
      guidIndex = 1;
    } else if (memcmp(np.guid, kPsPublicStrings, 16) == 0) {
      guidIndex = 2;
    } else {
      size_t k = 0;
      while (k * 16 < map.guids.size() && memcmp(map.guids.data() + k * 16, np.guid, 16) != 0) ++k;
      // Each GUID is stored once. The first new one has k = 0 and so gets index 3.
      if (k * 16 >= map.guids.size()) map.guids.append(reinterpret_cast<const char*>(np.guid), 16);
      guidIndex = 3 + static_cast<uint32_t>(k);
    }
    // An entry takes 8 bytes, so the length gives the next free index. The MSG ID is 0x8000 plus
    // that index, and the limit of 0x7FFF keeps it within 0xFFFF.
    const uint32_t index = static_cast<uint32_t>(map.entries.size() / 8);
    if (index > 0x7FFF) return VK_ERR_FORMAT;
    *msgId = static_cast<uint16_t>(0x8000 + index);
    uint32_t value, hash;
    const uint32_t kind = np.isString ? 1 : 0;
    if (np.isString) {
      while (map.strings.size() % 4) map.strings += '\0';
      // The offset of the length field, which the padding above keeps a multiple of 4. "ABC" at
      // offset 0 takes 4 + 6 = 10 bytes, so the next name starts at 12.
      value = static_cast<uint32_t>(map.strings.size());
      const std::string u16 = Utf8ToUtf16(np.name);
      Put32(map.strings, static_cast<uint32_t>(u16.size()));
      map.strings += u16;
      // Hashing works on a copy, so the string stream keeps the name's original case.
      std::string hashed = u16;
      if (memcmp(np.guid, kPsInternetHeaders, 16) == 0)
        for (size_t i = 0; i + 1 < hashed.size(); i += 2)
          if (hashed[i + 1] == 0 && hashed[i] >= 'A' && hashed[i] <= 'Z') hashed[i] = static_cast<char>(hashed[i] + 32);
      hash = CompressedRtf_Crc(reinterpret_cast<const uint8_t*>(hashed.data()), hashed.size());
    } else {
      // A numeric name serves as its own hash, so its bucket entry equals its entry in the main
      // stream.
      value = hash = np.number;
    }
    // The GUID index and the kind share one field: index 3 gives 6 for a number and 7 for a
    // string.
    const uint32_t gk = guidIndex << 1 | kind;
    Put32(map.entries, value);
    Put16(map.entries, gk);
    Put16(map.entries, index);
    // For number 0x8233 with gk 6, the exclusive or gives 0x8235, which is 33333, and modulo 31
    // that is bucket 8. Changing the formula would put entries where readers do not look.
    std::string& bucket = map.buckets[(hash ^ gk) % 31];
    // The bucket holds the hash where the main entry holds the value, so for a string this is the
    // checksum and not the offset.
    Put32(bucket, hash);
    Put16(bucket, gk);
    Put16(bucket, index);
    if (map.translate) map.known[storeId] = *msgId;
    return VK_SUCCESS;
  }

  int Properties(pst::PropertyContext& pc, const std::string& path, std::string& ps, size_t header) {
    int st = pst::PropertyContext_Load(pc, store);
    if (st != VK_SUCCESS) return st == VK_ERR_DUMP_CHUNKS ? VK_ERR_UNSUPPORTED_LAYOUT : st;
    bool mask = false;
    // A copy, because the calls in the loop take pc by non-const reference and iterating its own
    // vector would depend on their leaving it alone.
    const std::vector<pst::PcRecord> records = pc.records;
    for (const pst::PcRecord& r : records) {
      uint16_t id = static_cast<uint16_t>(r.key);
      const uint16_t type = static_cast<uint16_t>(r.value);
      if (id >= 0x8000) {
        // id becomes the MSG ID and goes into the tag and stream names, while r.key keeps the
        // store's ID, which the reads below still need.
        if ((st = MapNamed(id, &id)) != VK_SUCCESS) return st;
      } else if (id == 0x340D) {
        mask = true;
      }
      const uint32_t tag = static_cast<uint32_t>(id) << 16 | type;
      std::string entry;
      Put32(entry, tag);
      Put32(entry, 6);
      std::vector<uint8_t> v;
      uint16_t t = 0;
      const int fixed = FixedSize(type);
      // An object's content is not written here; Message writes it as a storage. The entry carries
      // a size of 0xFFFFFFFF and a second number taken from property 0x3705: 1 for method 5, 4 for
      // method 6, otherwise 0.
      if (type == pst::kPtypObject) {
        uint64_t method = 0;
        uint16_t mt = 0;
        const uint32_t reserved =
            pst::PropertyContext_ReadInteger(pc, store, 0x3705, &method, &mt) == VK_SUCCESS
                ? (method == 5 ? 1u : method == 6 ? 4u : 0u)
                : 0u;
        Put32(entry, 0xFFFFFFFFu);
        Put32(entry, reserved);
      } else if (fixed >= 0) {
        if ((st = pst::PropertyContext_ReadValue(pc, store, static_cast<uint16_t>(r.key), v, &t)) != VK_SUCCESS)
          return st;
        uint64_t value = 0;
        // Widens a shorter value to 8 bytes with zeros above it, so the bytes 02 00 00 00 give 2.
        for (size_t k = 0; k < v.size() && k < 8; ++k) value |= static_cast<uint64_t>(v[k]) << (8 * k);
        if (type == 0x0005) {
          double d;
          memcpy(&d, &value, 8);
          // A value that is not a number is dropped: skipping ahead here leaves no entry for it.
          if (std::isnan(d)) continue;
        }
        Put64(entry, value);
      } else {
        if ((st = pst::PropertyContext_ReadValue(pc, store, static_cast<uint16_t>(r.key), v, &t)) != VK_SUCCESS)
          return st;
        char name[48];
        snprintf(name, sizeof name, "__substg1.0_%08X", tag);
        if (type == pst::kPtypString) {
          size_t skip = 0;
          // A stored subject may begin with two 16-bit units, a 1 and a number up to 5, that are
          // not part of its text. With 01 00 04 00 in front, those four bytes are left out.
          if (id == 0x0037 && v.size() >= 4 && v[0] == 1 && v[1] == 0 && v[3] == 0 && v[2] <= 5) skip = 4;
          const std::string bytes(v.begin() + static_cast<long>(skip), v.end());
          // The entry counts a 2-byte terminator that the stream does not hold: "Hi" makes a
          // stream of 4 bytes and a size of 6. The 8-bit case below does the same with 1.
          Put32(entry, static_cast<uint32_t>(bytes.size() + 2));
          Put32(entry, 0);
          if ((st = Stream(path + name, bytes)) != VK_SUCCESS) return st;
        } else if (type == pst::kPtypString8) {
          Put32(entry, static_cast<uint32_t>(v.size() + 1));
          Put32(entry, 0);
          if ((st = Stream(path + name, std::string(v.begin(), v.end()))) != VK_SUCCESS) return st;
        } else if (type == 0x101F) {
          // Too short to hold the count, so the property is left out without failing the message.
          if (v.size() <= 3) continue;
          const uint64_t count = v[0] | v[1] << 8 | v[2] << 16 | static_cast<uint64_t>(v[3]) << 24;
          // 4 x (count + 1) in 64 bits, so a huge count cannot wrap the check.
          if (4 * (count + 1) > v.size()) return VK_ERR_PST_BAD_MULTIVALUE;
          std::string lengths;
          for (uint64_t j = 0; j < count; ++j) {
            auto at = [&](uint64_t k) {
              const size_t o = static_cast<size_t>(4 + 4 * k);
              return static_cast<uint64_t>(v[o] | v[o + 1] << 8 | v[o + 2] << 16 | static_cast<uint64_t>(v[o + 3]) << 24);
            };
            // A string ends where the next one starts, and the last ends with the value. With
            // count 2, offsets 12 and 16 and 22 bytes in all, the strings take 4 and 6 bytes.
            // Offsets below 4 x (count + 1) would point into the count and offset table and are
            // refused.
            const uint64_t from = at(j), to = j + 1 < count ? at(j + 1) : v.size();
            if (from < 4 * (count + 1) || from > to || to > v.size()) return VK_ERR_PST_BAD_MULTIVALUE;
            std::string value(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
            // Here the terminator is part of the stream, and the length recorded below includes
            // it.
            value.append(2, '\0');
            char vn[64];
            snprintf(vn, sizeof vn, "__substg1.0_%08X-%08u", tag, static_cast<unsigned>(j));
            if ((st = Stream(path + vn, value)) != VK_SUCCESS) return st;
            Put32(lengths, static_cast<uint32_t>(value.size()));
          }
          if ((st = Stream(path + name, lengths)) != VK_SUCCESS) return st;
          // The size of the stream of lengths, 4 bytes for each string, not the size of the
          // strings.
          Put32(entry, static_cast<uint32_t>(4 * count));
          Put32(entry, 0);
        } else {
          Put32(entry, static_cast<uint32_t>(v.size()));
          Put32(entry, 0);
          if ((st = Stream(path + name, std::string(v.begin(), v.end()))) != VK_SUCCESS) return st;
        }
      }
      // Reached just by complete properties, so a value skipped above leaves nothing in the
      // property stream.
      ps += entry;
    }
    if (mask) maskWritten = true;
    if (!maskWritten) {
      std::string entry;
      Put32(entry, 0x340D0003u);
      Put32(entry, 6);
      Put64(entry, unicode ? 0x00040000u : 0u);
      // Goes directly behind the header, in front of the entries already appended. header must
      // therefore be the length ps had when the call began.
      ps.insert(header, entry);
      maskWritten = true;
    }
    return VK_SUCCESS;
  }

  int Message(pst::MessageObject& m, const std::string& path, int depth) {
    // Depth 32 is still written and 33 is refused, which bounds the recursion through embedded
    // messages.
    if (depth > kMaxEmbeddedDepth) return VK_ERR_FORMAT;
    int st = pst::Message_LoadRecipients(m, store);
    if (st < 0) return st;
    st = pst::Message_LoadAttachments(m, store);
    if (st < 0) return st;
    // A count still at -1 becomes 0, both in the header and in the loops below.
    const uint32_t recips = m.recipientCount > 0 ? static_cast<uint32_t>(m.recipientCount) : 0;
    const uint32_t atts = m.attachmentCount > 0 ? static_cast<uint32_t>(m.attachmentCount) : 0;
    // The header is 8 zero bytes and four numbers, 24 bytes in all. The pair of counts appears
    // twice because recipients and attachments are numbered from 0, so the next free number equals
    // the count.
    std::string ps(8, '\0');
    Put32(ps, recips);
    Put32(ps, atts);
    Put32(ps, recips);
    Put32(ps, atts);
    // The top message has the path "/"; an embedded one has the path of its object storage and
    // keeps the 24-byte header.
    const bool top = path.size() <= 1;
    if (top) {
      ps.append(8, '\0');
      // Has to come before the first Properties call, since IDs mapped while translate is off are
      // not remembered. An attachment that fails to load here is passed over; the loop further
      // down reports it.
      for (auto& a : m.attachments) {
        uint16_t t = 0;
        if (pst::PstStore_LoadAttachmentContext(store, a.pc) == VK_SUCCESS &&
            pst::PropertyContext_GetType(a.pc, store, 0x3701, &t) == VK_SUCCESS && t == pst::kPtypObject)
          map.translate = true;
      }
    }
    const size_t header = ps.size();
    if ((st = Properties(m.pc, path, ps, header)) != VK_SUCCESS) return st;
    if ((st = Stream(path + "__properties_version1.0", ps)) != VK_SUCCESS) return st;
    char sub[64];
    for (uint32_t i = 0; i < recips; ++i) {
      snprintf(sub, sizeof sub, "__recip_version1.0_#%08X/", i);
      std::string rps(8, '\0');
      if ((st = Properties(m.recipients[i].pc, path + sub, rps, 8)) != VK_SUCCESS) return st;
      if ((st = Stream(path + sub + "__properties_version1.0", rps)) != VK_SUCCESS) return st;
    }
    for (uint32_t i = 0; i < atts; ++i) {
      snprintf(sub, sizeof sub, "__attach_version1.0_#%08X/", i);
      pst::AttachmentObject& a = m.attachments[i];
      if ((st = pst::PstStore_LoadAttachmentContext(store, a.pc)) != VK_SUCCESS) return st;
      std::string aps(8, '\0');
      if ((st = Properties(a.pc, path + sub, aps, 8)) != VK_SUCCESS) return st;
      if ((st = Stream(path + sub + "__properties_version1.0", aps)) != VK_SUCCESS) return st;
      uint16_t t = 0;
      if (pst::PropertyContext_GetType(a.pc, store, 0x3701, &t) == VK_SUCCESS && t == pst::kPtypObject) {
        pst::MessageObject* inner = nullptr;
        if ((st = pst::Attachment_OpenEmbeddedMessage(a, store, &inner)) != VK_SUCCESS) return st;
        const std::string object = path + sub + "__substg1.0_3701000D/";
        if (inner->pc.nodeId & 1) {
          // An OLE object is no message: its compound file is copied as the
          // object's storage; other bytes have no place there and are left out.
          std::vector<uint8_t> bytes;
          if ((st = pst::PstStore_ReadStream(store, inner->pc.dataBid, bytes)) != VK_SUCCESS) return st;
          MemoryCompoundFile ole(bytes);
          // An empty compound file gives 2, which is accepted; a result below 1 ends the write.
          if (ole.file && (st = Msg_CopyStorage(file, object, &ole.file, "/", 1)) < 1) return st;
          continue;
        }
        // The object path ends with "/", so the inner message writes its streams straight into the
        // attachment's object storage.
        if ((st = Message(*inner, object, depth + 1)) != VK_SUCCESS) return st;
      }
    }
    return VK_SUCCESS;
  }

  int NameStorage() {
    static const char kStorage[] = "/__nameid_version1.0/";
    int st = VK_SUCCESS;
    for (int b = 0; b < 31; ++b) {
      if (map.buckets[b].empty()) continue;
      char name[48];
      // The bucket number forms the last two hex digits of the stream id: bucket 8 becomes
      // "__substg1.0_10080102".
      snprintf(name, sizeof name, "%s__substg1.0_10%02X0102", kStorage, b);
      if ((st = Stream(name, map.buckets[b])) != VK_SUCCESS) return st;
    }
    if (!map.guids.empty() && (st = Stream(std::string(kStorage) + "__substg1.0_00020102", map.guids)) != VK_SUCCESS)
      return st;
    if (!map.entries.empty() &&
        (st = Stream(std::string(kStorage) + "__substg1.0_00030102", map.entries)) != VK_SUCCESS)
      return st;
    if (!map.strings.empty() &&
        (st = Stream(std::string(kStorage) + "__substg1.0_00040102", map.strings)) != VK_SUCCESS)
      return st;
    return VK_SUCCESS;
  }
};

}  // namespace

int Msg_WriteFile(pst::PstStore& store, std::string& out, pst::MessageObject* m) {
  if (!m) return VK_ERR_NULL_POINTER;
  // Cleared early, so a failure from here on leaves no older content in out.
  out.clear();
  pst::NameIdMap* names = nullptr;
  if (pst::PstStore_GetNameIdMap(store, &names) != VK_SUCCESS) names = nullptr;  // no named properties then
  char redirectName[128] = {};
  if (V_GetUniqueRedirectFileNameA(redirectName) != VK_SUCCESS) return VK_ERR_FILE_CREATE;
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
  if (V_StartRedirectToBuffer(&redirect, redirectName, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 1 << 16) != VK_SUCCESS)
    return VK_ERR_FILE_CREATE;
  int st = VK_SUCCESS;
  try {
    CfbFile* file = nullptr;
    CfbFile_NewFromPath(&file, redirectName);
    if (!file || !CfbFile_OpenPtr(&file, true, true)) {
      st = VK_ERR_FILE_CREATE;
    } else {
      Writer w{&file, store, names, {}, store.unicode != 0, false};
      st = w.Message(*m, "/", 0);
      // Must follow Message, which fills the mapping while it writes properties at each level.
      if (st == VK_SUCCESS) st = w.NameStorage();
      // The storage is there even without named properties.
      if (st == VK_SUCCESS && !CfbFile::IsStorage(&file, "/__nameid_version1.0")) {
        CfbStream* probe = nullptr;
        // The stream is opened for the sake of its parent storage and deleted again right after.
        CfbFile_OpenStreamTo(&probe, &file, "/__nameid_version1.0/__substg1.0_00020102", true, 0);
        if (probe) CfbStream_Free(probe);
        CfbFile_DeleteEntry(&file, "/__nameid_version1.0/__substg1.0_00020102");
      }
      if (st == VK_SUCCESS && !CfbFile_Flush(&file)) st = VK_ERR_FILE_WRITE;
    }
    // Deleted before the redirect stops, so the buffer is collected after the compound file has
    // finished with it.
    if (file) CfbFile_Delete(&file);
  } catch (const std::bad_alloc&) {
    st = VK_ERR_NO_MEMORY;
  }
  void* block = nullptr;
  int64_t size = 0, capacity = 0;
  V_StopRedirectToBuffer(redirect, &block, &size, &capacity);
  // The bytes are handed out on success alone, but the block is freed below in either case.
  if (st == VK_SUCCESS && block && size > 0) {
    try {
      out.assign(static_cast<const char*>(block), static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      st = VK_ERR_NO_MEMORY;
    }
  }
  if (block) V_GlobalFree(block);
  return st;
}

int Attachment_EmbeddedToMsg(pst::PstStore& store, pst::AttachmentObject& a, std::string& out) {
  pst::MessageObject* inner = nullptr;
  int st = pst::Attachment_OpenEmbeddedMessage(a, store, &inner);
  if (st != VK_SUCCESS) return st;
  // An even node id marks a real message, which becomes a complete MSG file of its own with its
  // own named-property mapping.
  if (!(inner->pc.nodeId & 1)) return Msg_WriteFile(store, out, inner);
  // An OLE object: the bytes of its node, or the message its "MailStream"
  // stands for, held in "CONTENTS".
  std::vector<uint8_t> v;
  if ((st = pst::PstStore_ReadStream(store, inner->pc.dataBid, v)) != VK_SUCCESS) return st;
  try {
    // The node's raw bytes are the default result; they stand unless the steps below find
    // something better.
    out.assign(v.begin(), v.end());
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  MemoryCompoundFile ole(v);
  if (ole.file && CfbFile::Exists(&ole.file, "/MailStream") && !CfbFile::IsStorage(&ole.file, "/MailStream")) {
    std::string contents;
    st = MsgStream_ReadAll(&ole.file, "/CONTENTS", contents);
    // Running out of memory is the one failure passed on. If "CONTENTS" is missing or cannot be
    // read, out still holds the raw bytes.
    if (st == VK_ERR_NO_MEMORY) return st;
    if (st == VK_SUCCESS) out.swap(contents);
  }
  return VK_SUCCESS;
}

}  // namespace pstmsg
