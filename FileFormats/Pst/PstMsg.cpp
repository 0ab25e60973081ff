// MSG files: the property streams of [MS-OXMSG], the message view with the
// attachments applied to its body, the attachment walk, and embedded
// messages copied out as MSG images in memory.
#include "PstMsg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ApiUtils.h"
#include "CompoundFile.h"
#include "PstBuffers.h"
#include "PstFilter.h"
#include "PstMessage.h"
#include "PstModel.h"
#include "PstRtf.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace pstmsg {
namespace {

// Reads a compound-file message into a MessageView, or hands its attachments to a callback, and
// copies storages from one compound file to another. Msg_LoadFile and Msg_LoadMemory both end in
// LoadOpen, which runs WalkAttachments when there is a request and ReadView when there is none.
// Message contents pass through MsgStream_ReadAll, whose status convention runs through the code:
// 1 is success, 2 means missing and is mostly tolerated, and anything below 1 is a failure to pass
// on. The PstBlock carries the attachment count and the inline pictures between these steps.
constexpr int kMaxStorageDepth = 64;
// Storages whose stream paths would not fit in this many characters, with the ending zero, are
// passed over without an error.
constexpr size_t kPathRoom = 264;

// The top byte is widened before its shift, since a byte of 0x80 or more shifted left by 24 does
// not fit a signed int.
uint32_t MsgLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t MsgLe64(const uint8_t* p) { return MsgLe32(p) | static_cast<uint64_t>(MsgLe32(p + 4)) << 32; }

// Callers put this in an inner scope so that the compound file is deleted before the handle or
// redirected buffer beneath it is closed.
struct FileCloser {
  CfbFile* file = nullptr;
  ~FileCloser() {
    if (file) CfbFile_Delete(&file);
  }
};

struct StreamCloser {
  CfbStream* stream = nullptr;
  ~StreamCloser() {
    if (stream) CfbStream_Free(stream);
  }
};

// A lone zero byte also counts as empty, because 8-bit string streams are returned raw and may
// hold just their terminator.
bool Empty(const std::string& s) { return s.empty() || (s.size() == 1 && s[0] == 0); }

// The size of a stream, or -1 when it is missing.
int64_t StreamSize(CfbFile** file, const std::string& path) {
  // An existing stream of zero length gives 0, not -1. WalkAttachments relies on the difference: 0
  // is an attachment with no bytes, while -1 sends it looking for an embedded object.
  if (CfbFile::IsStorage(file, path) || !CfbFile::Exists(file, path)) return -1;
  StreamCloser s;
  CfbFile_OpenStreamTo(&s.stream, file, path, false, 0);
  if (!s.stream) return -1;
  return static_cast<int64_t>(CfbStream::Size(s.stream));
}

// Entries of one property stream after its header, each 16 bytes.
struct PropertyEntry {
  uint16_t type, id;
  uint64_t value;
};

// Scans 16-byte entries from the end of the header; the first match on both id and type wins, and
// an incomplete entry at the end is ignored. A tag of 0x37140003 splits into id 0x3714 and type
// 0x0003. The value is read from offset 8, past the tag and the four bytes after it.
bool FindEntry(const std::string& stream, size_t header, uint16_t id, uint16_t type, PropertyEntry* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(stream.data());
  for (size_t at = header; at + 16 <= stream.size(); at += 16) {
    const uint32_t tag = MsgLe32(p + at);
    if ((tag >> 16) == id && (tag & 0xFFFF) == type) {
      out->type = type;
      out->id = id;
      out->value = MsgLe64(p + at + 8);
      return true;
    }
  }
  return false;
}

bool IsAttachmentStorage(CfbFile** file, const std::string& name) {
  // The prefix is 20 characters long, so more than 20 demands at least one character of numbering
  // after it.
  return name.size() > 20 && name.size() <= 255 && name.compare(0, 20, "__attach_version1.0_") == 0 &&
         CfbFile::IsStorage(file, "/" + name);
}

std::string Hex4(uint16_t id) {
  char b[8];
  // Stream names have a fixed width, so the id is padded: 0x0037 becomes "0037".
  snprintf(b, sizeof b, "%04X", id);
  return b;
}

// The attachment's file name: the long name, else the short one.
int ReadFileName(CfbFile** file, const std::string& storage, std::string& name) {
  // A missing name is not an error. When neither property exists the result is success with an
  // empty name, and callers test for that.
  int st = MsgStream_ReadString(file, storage, 0x3707, name);
  if (st < 1) return st;
  if (st == 2 || Empty(name)) {
    st = MsgStream_ReadString(file, storage, 0x3704, name);
    if (st < 1) return st;
  }
  if (Empty(name)) name.clear();
  return VK_SUCCESS;
}

// The MSG image of the embedded message under `storage` in memory.
int CopyEmbedded(CfbFile** src, const std::string& storage, AccountedBuffer& data) {
  char name[128] = {};
  if (V_GetUniqueRedirectFileNameA(name) != VK_SUCCESS) return VK_ERR_FILE_CREATE;
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
  if (V_StartRedirectToBuffer(&redirect, name, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 1 << 16) != VK_SUCCESS)
    return VK_ERR_FILE_CREATE;
  int st = VK_SUCCESS;
  {
    FileCloser out;
    CfbFile_NewFromPath(&out.file, name);
    if (!out.file || !CfbFile_OpenPtr(&out.file, true, true)) {
      st = VK_ERR_FILE_CREATE;
    } else {
      // Named properties are mapped once, at the root of the outer file. The embedded message gets
      // a copy of that mapping, or its ids from 0x8000 up would lose their meaning in the new
      // file.
      if (CfbFile::IsStorage(src, "/__nameid_version1.0")) {
        st = Msg_CopyStorage(&out.file, "/__nameid_version1.0/", src, "/__nameid_version1.0/", 1);
        // An empty mapping storage is acceptable, so it must not look like a special status
        // further on.
        if (st == 2) st = VK_SUCCESS;
      }
      // The destination is "/", which makes Msg_CopyStorage widen the property stream header to
      // the top-level form.
      if (st >= 1) st = Msg_CopyStorage(&out.file, "/", src, storage, 1);
      if (st >= 1 && !CfbFile_Flush(&out.file)) st = VK_ERR_FILE_WRITE;
    }
  }
  void* block = nullptr;
  int64_t size = 0, capacity = 0;
  // Runs after the scope above has deleted the compound file, and on failures too, since the
  // redirect has to end either way. The block it hands over is freed below whatever the status.
  V_StopRedirectToBuffer(redirect, &block, &size, &capacity);
  if (st >= 1 && block && size > 0 && data.AppendBytes(block, static_cast<size_t>(size)) != 1) st = VK_ERR_NO_MEMORY;
  if (block) V_GlobalFree(block);
  return st < 1 ? st : VK_SUCCESS;
}

// A property that is missing or holds just zeros adds no pair and still counts as success.
int AddString(PropertyList& props, CfbFile** file, const std::string& storage, uint16_t id, const char* name) {
  std::string v;
  const int st = MsgStream_ReadString(file, storage, id, v);
  if (st < 1) return st;
  while (!v.empty() && v.back() == 0) v.pop_back();
  if (!v.empty()) props.pairs.emplace_back(name, v);
  return VK_SUCCESS;
}

// Converts 100-nanosecond ticks since 1601 to whole seconds since 1970. A time 25,000,000 ticks
// after the epoch gives "2"; times at or before the epoch give "0", which also keeps the unsigned
// subtraction from wrapping.
std::string UnixSeconds(uint64_t ft) {
  const uint64_t epoch = 116444736000000000ull;
  return std::to_string(ft > epoch ? (ft - epoch) / 10000000ull : 0);
}

int WalkAttachments(CfbFile** file, const AttachmentRequest& req, PstBlock* block) {
  std::vector<std::string> names;
  CfbFile::ListEntries(names, file, "/");
  int32_t number = 0;
  for (const std::string& entry : names) {
    if (!IsAttachmentStorage(file, entry)) continue;
    // Numbers start at 1 and follow the listing order. They are given out before any skipping
    // below, so an attachment that is passed over still uses up its number.
    ++number;
    // Stored ahead of the filters, so a request without a callback serves as a plain count.
    block->attachmentCount = number;
    // A request number of -1 selects every attachment. After a match the loop goes on, which keeps
    // the total count complete.
    if (req.number != -1 && req.number != number) continue;
    if (!req.callback) continue;
    const std::string storage = "/" + entry + "/";
    std::string fileName;
    int st = ReadFileName(file, storage, fileName);
    if (st < 1) return st;
    if (storage.size() + 21 >= kPathRoom) continue;
    AccountedBuffer data(1024);
    const std::string bin = storage + "__substg1.0_37010102";
    const int64_t size = StreamSize(file, bin);
    // A present data stream is an ordinary file attachment, even when its size is 0.
    if (size >= 0) {
      if (req.withProperties) {
        // The information walk needs the size only: no bytes are read.
        data.length = static_cast<uint64_t>(size);
      } else {
        std::string bytes;
        if ((st = MsgStream_ReadAll(file, bin, bytes)) < 1) return st;
        if (!bytes.empty() && data.AppendBytes(bytes.data(), bytes.size()) != 1) return VK_ERR_NO_MEMORY;
      }
    } else {
      const std::string obj = storage + "__substg1.0_3701000D";
      std::vector<std::string> inner;
      CfbFile::ListEntries(inner, file, obj);
      // No children means there is no object storage to copy, so the attachment is skipped without
      // calling back.
      if (inner.empty()) continue;
      // An embedded message or an OLE object: its storage as a compound file.
      if ((st = CopyEmbedded(file, obj + "/", data)) < 1) return st;
    }
    PropertyList props;
    if (req.withProperties) {
      const std::pair<uint16_t, const char*> named[] = {
          {0x3712, "Content-ID:"}, {0x370E, "MimeType"}, {0x3703, "Extension"}, {0x3001, "MsgDisplayName"}};
      for (const auto& n : named)
        if ((st = AddString(props, file, storage, n.first, n.second)) < 1) return st;
      std::string ps;
      st = MsgStream_ReadAll(file, storage + "__properties_version1.0", ps);
      // A missing property stream passes this test with ps empty. The lookups below then find
      // nothing, and the disposition becomes "attachment".
      if (st < 1) return st;
      PropertyEntry e;
      // The header of an attachment's property stream is 8 bytes, against 32 at the root of the
      // file. Bit 4 of property 0x3714 selects "inline".
      const bool inl = FindEntry(ps, 8, 0x3714, 0x0003, &e) && (e.value & 4);
      // Put in front of the strings gathered above, so the disposition is the first pair the
      // callback sees.
      props.pairs.emplace(props.pairs.begin(), "Content-Disposition:", inl ? "inline" : "attachment");
      // A boolean occupies just the low byte of the 8-byte value field, hence the mask.
      if (FindEntry(ps, 8, 0x7FFE, 0x000B, &e)) props.pairs.emplace_back("Hidden", (e.value & 0xFF) ? "true" : "false");
      if (FindEntry(ps, 8, 0x3007, 0x0040, &e)) props.pairs.emplace_back("MsgCreationTime", UnixSeconds(e.value));
      if (FindEntry(ps, 8, 0x3008, 0x0040, &e)) props.pairs.emplace_back("MsgModificationTime", UnixSeconds(e.value));
    }
    PstText pname;
    if (!fileName.empty() && pname.Append(fileName.data(), static_cast<int64_t>(fileName.size())) != 1)
      return VK_ERR_NO_MEMORY;
    const int r = req.callback(req.user, &data, &pname, req.withProperties ? &props : nullptr);
    // The callback was given a length with no bytes behind it; the length returns to zero before
    // the buffer goes out of scope.
    if (req.withProperties && size >= 0) data.length = 0;  // nothing was allocated for it
    // The callback can end the walk with zero or a negative value, which becomes the result of the
    // whole load.
    if (r <= 0) return r;
  }
  return VK_SUCCESS;
}

// Names and data sizes of the attachment storages, for the header block.
int ListAttachments(CfbFile** file, MessageView& v) {
  std::vector<std::string> names;
  CfbFile::ListEntries(names, file, "/");
  for (const std::string& entry : names) {
    if (!IsAttachmentStorage(file, entry)) continue;
    v.attachments.emplace_back();
    AttachmentNote& note = v.attachments.back();
    // The empty note stays in the vector, so its size remains the true number of attachments.
    if (v.attachments.size() > kListedAttachments) continue;  // counted only
    const std::string storage = "/" + entry + "/";
    int st = ReadFileName(file, storage, note.name);
    if (st < 1) return st;
    if (note.name.empty() && (st = MsgStream_ReadString(file, storage, 0x3001, note.name)) < 1) return st;
    while (!note.name.empty() && note.name.back() == 0) note.name.pop_back();
    const std::string data = storage + "__substg1.0_37010102";
    // An embedded message has no such stream; its note keeps the size it was constructed with.
    if (CfbFile::IsStorage(file, data) || !CfbFile::Exists(file, data)) continue;
    StreamCloser s;
    CfbFile_OpenStreamTo(&s.stream, file, data, false, 0);
    if (s.stream) note.size = static_cast<int64_t>(CfbStream::Size(s.stream));
  }
  return VK_SUCCESS;
}

// Pictures of the HTML body and BMPs at the RTF placeholders; the first
// failure becomes the deferred status.
int ApplyAttachments(CfbFile** file, MessageView& v, PstBlock* block) {
  std::vector<std::string> names;
  CfbFile::ListEntries(names, file, "/");
  RtfPictInserter pict;
  pict.body = &v.body;
  // RTF placeholders are paired with object attachments in order. This position moves forward
  // alone, so a placeholder passed once is not used again.
  size_t scan = 0;
  bool more = true;
  for (const std::string& entry : names) {
    if (!IsAttachmentStorage(file, entry)) continue;
    ++block->attachmentCount;
    const std::string storage = "/" + entry + "/";
    std::string fileName;
    int st = ReadFileName(file, storage, fileName);
    if (st < 1) return st;
    if (v.kind == kBodyHtml) {
      // Without a file name the picture is not looked up, even if it has a content id.
      if (fileName.empty()) continue;
      std::string cid;
      if ((st = MsgStream_ReadString(file, storage, 0x3712, cid)) < 1) return st;
      while (!cid.empty() && cid.back() == 0) cid.pop_back();
      HtmlAttachmentLocator locator{&v.body};
      if (locator.Locate(fileName.c_str(), cid.c_str()) != 1) continue;
      std::string bytes;
      st = MsgStream_ReadAll(file, storage + "__substg1.0_37010102", bytes);
      // No binary data, as with an embedded message: nothing to show, and no failure.
      if (st == 2) continue;
      if (st < 1) return st;
      st = Body_StoreInlinePicture(block, v.body, locator.found, locator.offset, fileName, cid,
                                   reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      if (st < 1) return st;
    } else if (v.kind == kBodyRtf && more) {
      const std::string obj = storage + "__substg1.0_3701000D";
      // An attachment without an object storage takes no placeholder, so scan stays where it is
      // for the next one.
      if (!CfbFile::IsStorage(file, obj)) continue;
      size_t at = std::string::npos;
      // The text sought is 11 characters long, counting the space at each end, and its letters
      // match in either case.
      for (size_t k = scan; k + 11 <= v.body.size(); ++k)
        if (strncasecmp(v.body.data() + k, " \\objattph ", 11) == 0) {
          at = k;
          break;
        }
      if (at == std::string::npos) continue;
      // The placeholder is used up from here on, even if no bitmap gets inserted. With a match at
      // 100 the search resumes at 101, so the closing space at 110 can still open a placeholder
      // that follows directly.
      scan = at + 1;
      // The placeholder ends the body, so later attachments are counted but not searched for.
      if (at + 11 >= v.body.size()) more = false;
      if (obj.size() + 9 >= kPathRoom) continue;
      std::string bytes;
      st = MsgStream_ReadAll(file, obj + "/CONTENTS", bytes);
      if (st == 2) continue;
      if (st < 1) return st;
      pict.offset = static_cast<int64_t>(scan);
      // After an insertion the search continues from the offset left in pict, because the body has
      // changed around the placeholder.
      if (pict.InsertBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1) == 1)
        scan = static_cast<size_t>(pict.offset);
    }
  }
  return VK_SUCCESS;
}

int ReadView(CfbFile** file, MessageView& v, PstBlock* block) {
  std::string rtf;
  int st = MsgStream_ReadAll(file, "/__substg1.0_10090102", rtf);
  if (st < 1) return st;
  // Records that the RTF stream exists, not that it gave a body. Even an unreadable kind of RTF
  // keeps the HTML property from being tried.
  bool tookRtf = false;
  if (st == 1) {
    tookRtf = true;
    // The signature sits at offset 8, so 12 bytes are needed; comparing at an offset beyond the
    // end of the string would throw.
    const bool known = rtf.size() >= 12 && (rtf.compare(8, 4, "LZFu") == 0 || rtf.compare(8, 4, "MELA") == 0);
    if (known) {
      int32_t kind = 1;
      st = RtfBody_Load(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), v.body, &kind);
      if (st < 1) return st;
      // The stream can also unpack to HTML, so the opening characters of the result decide the
      // kind.
      if (v.body.compare(0, 5, "{\\rtf") == 0) {
        v.kind = kBodyRtf;
      } else {
        v.kind = kBodyHtml;
        Html_CleanRtfHtml(v.body);
      }
    } else {
      v.kind = kBodyRtf;  // an unknown compression: the body stays empty
      v.body.clear();
    }
  }
  if (!tookRtf) {
    if ((st = MsgStream_ReadString(file, "/", 0x1013, v.body)) < 1) return st;
    while (!v.body.empty() && v.body.back() == 0) v.body.pop_back();
    if (!v.body.empty()) {
      v.kind = kBodyHtml;
      // The text may still be in the charset its own meta tag names, while the rest of the view is
      // UTF-8.
      const uint64_t cs = Html_FindMetaCharset(v.body);
      if (cs && (cs & 0xF) != 4 && (st = Charset_ConvertToUtf8(v.body, cs)) != VK_SUCCESS) return st;
    }
  }
  const std::pair<uint16_t, std::string*> texts[] = {
      {0x1000, &v.plain}, {0x0037, &v.subject}, {0x0C1A, &v.sender}};
  for (const auto& t : texts)
    if ((st = MsgStream_ReadString(file, "/", t.first, *t.second)) < 1) return st;
  // The sender's address: the SMTP forms first, then the stored address
  // types (an Exchange "/O=..." address has no "@" and is passed over).
  for (uint16_t id : {0x5D01, 0x0C1F, 0x5D02, 0x0065}) {
    if ((st = MsgStream_ReadString(file, "/", id, v.address)) < 1) return st;
    while (!v.address.empty() && v.address.back() == 0) v.address.pop_back();
    if (v.address.find('@') != std::string::npos) break;
    // Drops a value without "@", so that the address ends up empty when none of the ids gives a
    // usable one.
    v.address.clear();
  }
  const std::pair<uint16_t, std::string*> more[] = {
      {0x004D, &v.author}, {0x0E04, &v.to}, {0x0E03, &v.cc}, {0x0E02, &v.bcc}};
  for (const auto& t : more)
    if ((st = MsgStream_ReadString(file, "/", t.first, *t.second)) < 1) return st;
  // Strings from 8-bit streams may still carry their terminator, which would make an empty text
  // look filled in the test below.
  for (std::string* t : {&v.plain, &v.subject, &v.sender, &v.author, &v.to, &v.cc, &v.bcc})
    while (!t->empty() && t->back() == 0) t->pop_back();
  // A subject or sender is not enough: with no body, plain text or recipient the file is refused
  // as a message.
  if (v.body.empty() && v.plain.empty() && v.to.empty() && v.cc.empty() && v.bcc.empty()) return VK_ERR_FORMAT;
  std::string props;
  st = MsgStream_ReadAll(file, "/__properties_version1.0", props);
  if (st < 1) return st;
  if (st == 1) {
    PropertyEntry e;
    // Entries in the root property stream begin after a 32-byte header.
    if (FindEntry(props, 32, 0x0039, 0x0040, &e)) v.date = Date_FormatFileTime(e.value);
    if (FindEntry(props, 32, 0x0017, 0x0003, &e)) {
      const uint16_t lang = V_GetLanguage();
      // A 4-byte integer fills the lower half of the value field. 0 and 2 get a label, while 1
      // leaves importance empty.
      if ((e.value & 0xFFFFFFFF) == 0) v.importance = HeaderLabel_Get(8, lang);
      if ((e.value & 0xFFFFFFFF) == 2) v.importance = HeaderLabel_Get(7, lang);
    }
  }
  if ((st = ListAttachments(file, v)) < 1) return st;
  // Pictures are applied once per block. When a block already holds inline items, they and its
  // attachment count are kept as they are.
  if (block->inlineItems.empty()) {
    block->attachmentCount = 0;
    const int a = ApplyAttachments(file, v, block);
    // A failure among the pictures does not fail the read. The first one is kept in the view, and
    // the text already collected is still returned.
    if (a < 1 && v.deferredStatus == 1) v.deferredStatus = a;
  }
  v.attachmentCount = block->attachmentCount;
  return VK_SUCCESS;
}

int LoadOpen(CfbFile** file, MessageView& v, PstBlock* block, const AttachmentRequest* request) {
  if (!CfbFile_OpenPtr(file, false, false)) return VK_SUCCESS;  // not a compound file: the view stays empty
  // Running out of memory becomes a status here, so the callers go on to close the handle or stop
  // the redirect.
  try {
    if (request) {
      block->attachmentCount = 0;
      return WalkAttachments(file, *request, block);
    }
    return ReadView(file, v, block);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace

int HtmlAttachmentLocator::Locate(const char* fileName, const char* contentId) {
  offset = std::string::npos;
  found.clear();
  if (!body || body->empty() || (!fileName && !contentId)) return 2;
  if (contentId && *contentId) {
    // found keeps the exact text that matched, so the caller knows what stands at offset and how
    // long it is.
    found = std::string("cid:") + contentId;
    offset = body->find(found);
    if (offset != std::string::npos) return 1;
  }
  // An empty name has to be skipped, because searching for an empty string matches at offset 0.
  if (fileName && *fileName) {
    found = fileName;
    offset = body->find(found);
    if (offset != std::string::npos) return 1;
  }
  found.clear();
  offset = std::string::npos;
  return 2;
}

int MsgStream_ReadAll(CfbFile** file, const std::string& path, std::string& out) {
  // Cleared first, so each return other than success leaves out empty.
  out.clear();
  if (!file || !*file) return VK_ERR_NULL_POINTER;
  if (CfbFile::IsStorage(file, path) || !CfbFile::Exists(file, path)) return 2;
  StreamCloser s;
  CfbFile_OpenStreamTo(&s.stream, file, path, false, 0);
  if (!s.stream) return 2;
  const uint64_t size = CfbStream::Size(s.stream);
  // A size beyond the file itself is a lie, whatever the stream claims.
  if (size > (*file)->file_size + 4096) return VK_ERR_FILE_READ;
  try {
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // A stream of zero length is a success and is not read at all.
  if (size && CfbStream_ReadIfOpen(s.stream, &out[0], size) != size) {
    out.clear();
    return VK_ERR_FILE_READ;
  }
  return VK_SUCCESS;
}

int MsgStream_ReadString(CfbFile** file, const std::string& storage, uint16_t id, std::string& out) {
  std::string base = storage;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string name = base + "__substg1.0_" + Hex4(id);
  std::string raw;
  int st = MsgStream_ReadAll(file, name + "001F", raw);
  if (st < 1) return st;
  if (st == 1) {
    // Drops an odd last byte and then zero units from the end. The 7 bytes 41 00 42 00 00 00 00
    // are cut to 6, then to 4, and give "AB".
    size_t n = raw.size() & ~size_t(1);
    while (n >= 2 && raw[n - 1] == 0 && raw[n - 2] == 0) n -= 2;
    out = pst::Utf16ToUtf8(reinterpret_cast<const uint8_t*>(raw.data()), n);
    return VK_SUCCESS;
  }
  // These bytes are returned as stored, without conversion and with any terminator, so callers
  // strip trailing zeros themselves. An existing but empty Unicode stream has already won at this
  // point.
  for (const char* type : {"001E", "0102"}) {
    st = MsgStream_ReadAll(file, name + type, raw);
    if (st < 1) return st;
    if (st == 1) {
      out.swap(raw);
      return VK_SUCCESS;
    }
  }
  out.clear();
  return 2;
}

int Msg_CopyStorage(CfbFile** dst, const std::string& dstPath, CfbFile** src, const std::string& srcPath,
                    int depth) {
  // Each nested storage adds one level; the limit bounds the recursion on files nested very
  // deeply.
  if (depth > kMaxStorageDepth) return VK_ERR_FORMAT;
  std::string from = srcPath, to = dstPath;
  if (from.empty() || from.back() != '/') from += '/';
  if (to.empty() || to.back() != '/') to += '/';
  std::vector<std::string> names;
  CfbFile::ListEntries(names, src, from);
  // For a nested storage the caller accepts this 2 and goes on, so an empty storage is not created
  // in the destination.
  if (names.empty()) return 2;
  const bool root = to == "/";
  for (const std::string& n : names) {
    if (CfbFile::IsStorage(src, from + n)) {
      const int st = Msg_CopyStorage(dst, to + n + "/", src, from + n + "/", depth + 1);
      if (st <= 0) return st;
      continue;
    }
    std::string bytes;
    int st = MsgStream_ReadAll(src, from + n, bytes);
    if (st == 2) continue;
    if (st < 1) return st == VK_ERR_NO_MEMORY ? st : VK_ERR_FILE_READ;
    // Applies at the destination root alone, since nested calls pass a longer path. The first 24
    // bytes stay, 8 zeros follow, and the entries move from offset 24 to 32: a stream with three
    // entries grows from 72 to 80 bytes.
    if (root && n == "__properties_version1.0" && bytes.size() >= 24) {
      std::string top = bytes.substr(0, 24);
      top.append(8, '\0');
      top.append(bytes, 24, std::string::npos);
      bytes.swap(top);
    }
    StreamCloser out;
    // The stream is created even when there are no bytes, so empty streams survive the copy.
    CfbFile_OpenStreamTo(&out.stream, dst, to + n, true, static_cast<int32_t>(bytes.size()));
    if (!out.stream) return VK_ERR_FILE_WRITE;
    if (!bytes.empty() && CfbStream_WriteIfOpen(out.stream, bytes.data(), bytes.size()) != bytes.size())
      return VK_ERR_FILE_WRITE;
  }
  return VK_SUCCESS;
}

int64_t File_OpenForReading(const char* path) {
  // Host tables may answer 0 for a failed open.
  auto failed = [](VKRHANDLE h) { return h == VK_INVALID_RHANDLE || h == 0; };
  if (!path) return -1;
  VKRHANDLE h = V_RedirectedOpenA(path, 0, 0400);
  if (failed(h)) {
    const int why = GetLastError();
    if (why == VK_ERR_LOCK_VIOLATION || why == VK_ERR_SHARING_VIOLATION) h = V_RedirectedOpenA(path, 0, 0600);
  }
  // Both failure values become -1, which is what Msg_LoadFile tests for.
  return failed(h) ? -1 : static_cast<int64_t>(h);
}

int Msg_LoadFile(MessageView& view, PstBlock* block, const char* fileName, int64_t handle,
                 const AttachmentRequest* request) {
  if (!block) return VK_ERR_INVALID_PARAMETER;
  int64_t own = -1;
  // A usable handle takes precedence; the file name matters just when the handle is -1 or 0.
  if (handle == -1 || handle == 0) {
    if (!fileName) return VK_ERR_INVALID_PARAMETER;
    own = File_OpenForReading(fileName);
    if (own == -1) return VK_ERR_FILE_OPEN;
    handle = own;
  }
  // This status stands if the compound file object cannot be created.
  int st = VK_ERR_NO_MEMORY;
  {
    FileCloser f;
    CfbFile_NewFromHandle(&f.file, static_cast<CfbIoHandle>(handle));
    if (f.file) st = LoadOpen(&f.file, view, block, request);
  }
  // Only the handle opened here is closed; a caller's stays open.
  FileHandle_Close(0, &own);
  return st;
}

int Msg_LoadMemory(MessageView& view, PstBlock* block, const uint8_t* data, size_t size,
                   const AttachmentRequest* request) {
  if (!block || !data || size == 0) return VK_ERR_INVALID_PARAMETER;
  char name[128] = {};
  if (V_GetUniqueRedirectFileNameA(name) != VK_SUCCESS) return VK_ERR_FILE_NOT_OPENED;
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
  int st = V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, data, static_cast<int64_t>(size),
                                   static_cast<int64_t>(size));
  if (st != VK_SUCCESS) return st;
  {
    FileCloser f;
    CfbFile_NewFromPath(&f.file, name);
    st = f.file ? LoadOpen(&f.file, view, block, request) : VK_ERR_NO_MEMORY;
  }
  // The image was read and not changed, so no buffer is asked for. The compound file is already
  // gone, as its scope has ended.
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return st;
}

}  // namespace pstmsg
