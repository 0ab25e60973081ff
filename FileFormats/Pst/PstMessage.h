// The message loader: one store message as a body document (HTML, RTF or
// text with its header block), or its attachments handed to a callback.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PendingPstLoader.h"

struct PstBlock;

// Named values of one attachment, in the order they were added.
namespace pst {
struct PstStore;
struct PropertyContext;
}  // namespace pst

struct PropertyList {
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::string* Find(const char* name) const;
  // Appends a pair; the value (length -1: up to its zero) is cut to 127
  // bytes. 1, -814 for a null name, -1 out of memory.
  int Add(const char* name, const char* value, int64_t length);
  // The parameter `name` (with its "=", nameLength bytes) of the field value
  // in [start, end), encoded words or its RFC 2231 form decoded, added under
  // that name. 1 also when the parameter is absent; -1 or -814.
  int AddMimeParameter(const char* start, const char* end, const char* name, size_t nameLength);
  // A PtypString8 or PtypBinary value as it is, a PtypString one as UTF-8
  // (-1851 when it cannot be converted); absent, empty or of another type
  // adds nothing. Values are cut to 127 bytes, as a NameValuePair holds.
  int AddStringProperty(const char* name, pst::PstStore& store, pst::PropertyContext& context, uint16_t propId);
  // A PtypTime value as decimal Unix seconds; 2 when nothing is added.
  int AddTimeProperty(const char* name, pst::PstStore& store, pst::PropertyContext& context, uint16_t propId);
};

namespace pstmsg {

int LoadMessage(const char* fileName, PstBlock* block, int32_t* format, int32_t* index, int32_t* bodyKind,
                int32_t plainText, int64_t handle, const AttachmentRequest* request);
// The same over store bytes in memory (fuzzing, embedded stores).
int LoadMessageFromMemory(const uint8_t* data, size_t size, PstBlock* block, int32_t* index, int32_t* bodyKind,
                          int32_t plainText, const AttachmentRequest* request);
// An MSG image in memory (fuzzing, embedded messages).
int LoadMsgFromMemory(const uint8_t* data, size_t size, PstBlock* block, int32_t* bodyKind, int32_t plainText,
                      const AttachmentRequest* request);
int TakeAttachment(void* record, AccountedBuffer* data, PstText* name, PropertyList* properties);
int CollectAttachment(void* list, AccountedBuffer* data, PstText* name, PropertyList* properties);

// Charset kinds: 0 none, 1 iso-2022-jp, 2 iso-8859-1, 3 iso-8859-15, 4 utf-8,
// 5 us-ascii, 6 windows-N (code page in bits 32-63), 7 gb2312, 8 big5, 9 other.
uint64_t Charset_ParseName(const char* name, size_t n);
// The charset a "<meta" element declares, or 0.
uint64_t Html_FindMetaCharset(const std::string& html);
// Converts text from the charset to UTF-8 and relabels its name; 1 or a failure.
int Charset_ConvertToUtf8(std::string& text, uint64_t charset);
bool IsUtf8(const std::string& s);
int Html_InsertCharsetMeta(std::string& html);
const char* HeaderLabel_Get(int index, uint16_t language);

// An attachment as the header block names it; size -1 when not known.
struct AttachmentNote {
  std::string name;
  int64_t size = -1;
};
// The header row of the attachments, beside the nine labels of the header.
constexpr int kAttachmentsRow = 9;
// HeaderLabel_Get, and the attachments label for kAttachmentsRow.
const char* HeaderRowLabel(int index, uint16_t language);
// Attachments named in the header block; those past them are counted.
constexpr size_t kListedAttachments = 100;
// "a.pdf (12 KB); notes.txt (300 B)": names in order, sizes where known.
std::string Attachments_FormatList(const std::vector<AttachmentNote>& notes);
std::string Date_FormatFileTime(uint64_t fileTime);
std::string Html_Escape(const std::string& s);
std::string Base64_Encode(const uint8_t* data, size_t size);
// Bytes outside the alphabet are dropped; "=" ends the data. *size: room in,
// bytes written out. 1, -13 (short room, null) or -1 (empty input).
int Base64_Decode(const char* text, size_t length, uint8_t* out, size_t* size);
// "Wed, 01 Jan 2020 01:00:00 +0000" as local time (zone ignored); 0 for none.
int64_t Date_ParseRfc822(const char* text);
// RFC 2047 words decoded in place; *utf8 set when a word was brought to or
// declared as UTF-8. An unknown charset or encoding keeps the rest as it is.
int Mime_DecodeEncodedWords(std::string& text, int* utf8);
// Compressed RTF ([MS-OXRTFCP]) to RTF; 1, -9 or -1.
int CompressedRtf_Decode(const uint8_t* data, size_t size, std::string& out);
uint32_t CompressedRtf_Crc(const uint8_t* data, size_t size);
// Bytes in a Windows code page (65001 included) to UTF-8; bytes that do not
// convert become U+FFFD. 1, -1, or VK_ERR_NOT_AVAILABLE for a page the
// platform does not know (the Macintosh pages).
int CodePage_ToUtf8(uint32_t codePage, const std::string& in, std::string& out);
// The same by charset value (kinds 1-3 and 5-8); no relabelling.
int Charset_ConvertBytes(uint64_t charset, const std::string& in, std::string& out);
// Stores one picture an HTML body refers to (a file in the block's picture
// folder, or a data URL) and points the references from `offset` on at it.
// 1, or a failure status.
int Body_StoreInlinePicture(PstBlock* block, std::string& html, const std::string& found, size_t offset,
                            const std::string& fileName, const std::string& cid, const uint8_t* bytes,
                            size_t size);

}  // namespace pstmsg
