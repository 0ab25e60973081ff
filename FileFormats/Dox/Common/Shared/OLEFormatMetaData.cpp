/*
 * Reads the summary properties of a compound file and hands the non-empty ones to the host as
 * named strings. The bytes come straight from the summary stream or, when that is absent, from the
 * caller's decrypt function; the file is closed before they are parsed. The parser fills eight
 * fixed 128-byte slots, and the slot number is what links property identifiers, item names and
 * date handling. The host's callback is told the count first and provides the array that is then
 * filled.
 */
#include "OLEFormatMetaData.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace ole_metadata_detail {

// Indexed by the slot SlotOf returns, so both must change together; the parser also relies on
// slots 1 and 2 being the dates.
const char* const kItemNames[8] = {"author",        "create_date",     "modified_date", "keywords",
                                   "last_saved_by", "revision_number", "subject",       "title"};

// Property identifier to item slot (-1 dropped).
int SlotOf(uint32_t id) {
  switch (id) {
    case 2:
      return 7;
    case 3:
      return 6;
    case 4:
      return 0;
    case 5:
      return 3;
    case 8:
      return 4;
    case 9:
      return 5;
    case 12:
      return 1;
    case 13:
      return 2;
    default:
      return -1;
  }
}

// The top byte is widened to unsigned before its shift, since shifting a set high bit into an
// int's sign would go wrong.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Cuts UTF-8 to at most 127 bytes without splitting a character.
void StoreUtf8(char* slot, const std::string& text) {
  // 127 leaves room for the NUL. If the first byte cut off is a continuation byte, the cut moves
  // back to its character's start: a three-byte character at 126 to 128 is dropped whole and 126
  // bytes stay.
  size_t n = text.size() < 127 ? text.size() : 127;
  while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(slot, text.data(), n);
  slot[n] = 0;
}

void StoreCodePage(char* slot, const uint8_t* bytes, uint32_t length, uint32_t codePage) {
  uint32_t n = 0;
  while (n < length && bytes[n]) ++n;
  if (n == 0) return;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (codePage == VK_CP_UTF8) {
    StoreUtf8(slot, std::string(text, n));
    return;
  }
  std::vector<wchar_t> wide(n + 1);
  int units = MultiByteToWideChar(codePage, 0, text, static_cast<int>(n), wide.data(), static_cast<int>(n));
  // A code page the converter rejects falls back to 1252; if that fails too, the slot stays empty.
  if (units <= 0) units = MultiByteToWideChar(1252, 0, text, static_cast<int>(n), wide.data(), static_cast<int>(n));
  if (units <= 0) return;
  std::vector<char> utf8(static_cast<size_t>(units) * 4 + 1);
  const int bytesOut = V_WideToUTF8(wide.data(), units, utf8.data(), static_cast<int>(utf8.size()));
  if (bytesOut > 0) StoreUtf8(slot, std::string(utf8.data(), static_cast<size_t>(bytesOut)));
}

void StoreDate(char* slot, uint32_t low, uint32_t high) {
  const uint64_t ticks = (static_cast<uint64_t>(high) << 32) | low;
  // Ticks are 100 ns units since 1601, and 11644473600 seconds separate that from 1970. Earlier
  // times, including an unset zero, leave the slot empty, and the subtraction below cannot wrap.
  const uint64_t seconds = ticks / 10000000ull;
  if (seconds <= 11644473599ull) return;
  const time_t t = static_cast<time_t>(seconds - 11644473600ull);
  struct tm local {};
  if (!localtime_r(&t, &local)) return;
  std::strftime(slot, 128, "%m/%d/%Y %I:%M:%S %p", &local);
}

}  // namespace ole_metadata_detail

int OLEFormatMetaData_Parse(const uint8_t* data, size_t size, OleSummaryItems* items) {
  namespace d = ole_metadata_detail;
  if (!items) return VK_ERR_INVALID_PARAMETER;
  std::memset(items, 0, sizeof *items);
  // The smallest size that covers the fixed header reads, the last being the set's offset at bytes
  // 44 to 47.
  if (!data || size < 48) return VK_SUCCESS;
  if (d::U16(data) != 0xFFFE || d::U32(data + 24) != 1) return VK_SUCCESS;
  // Offsets are kept in 64 bits so that adding to a 32-bit value from the stream cannot wrap past
  // the bounds checks.
  const uint64_t set = d::U32(data + 44);
  if (set + 8 > size) return VK_SUCCESS;
  // Each property takes an 8-byte pair: a count beyond the stream is damage.
  uint64_t count = d::U32(data + set + 4);
  // With 100 bytes and the set at 48, (100 - 48 - 8) / 8 leaves room for 5 pairs.
  const uint64_t room = (size - set - 8) / 8;
  if (count > room) count = room;
  struct Pending {
    int slot;
    uint64_t at;
  };
  // Values wait until all pairs are seen, because the code page that decodes the strings may be
  // listed after them.
  std::vector<Pending> values;
  uint32_t codePage = 1252;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* pair = data + set + 8 + 8 * i;
    const uint32_t id = d::U32(pair);
    const uint64_t at = set + d::U32(pair + 4);
    if (id == 1) {
      if (at + 6 > size) return VK_ERR_FILE_READ;
      if ((d::U32(data + at) & 0xFFFF) == 2) codePage = d::U16(data + at + 4);
      continue;
    }
    const int slot = d::SlotOf(id);
    if (slot >= 0) values.push_back({slot, at});
  }
  // 1200 is UTF-16, which cannot describe byte strings, so it is treated like a missing code page.
  if (codePage == 0 || codePage == 1200) codePage = 1252;
  for (const Pending& v : values) {
    if (v.at + 4 > size) return VK_ERR_FILE_READ;
    const uint32_t type = d::U32(data + v.at) & 0xFFFF;
    const uint8_t* body = data + v.at + 4;
    const uint64_t left = size - v.at - 4;
    char* out = items->values[v.slot];
    // When an identifier is repeated the later pair wins, even if its value ends up empty.
    out[0] = 0;
    switch (type) {
      case 2:
        if (left < 2) return VK_ERR_FILE_READ;
        std::snprintf(out, 128, "%i", static_cast<int16_t>(d::U16(body)));
        break;
      case 3:
        if (left < 4) return VK_ERR_FILE_READ;
        std::snprintf(out, 128, "%i", static_cast<int32_t>(d::U32(body)));
        break;
      case 30: {
        if (left < 4) return VK_ERR_FILE_READ;
        const uint32_t length = d::U32(body);
        // Longer strings are dropped rather than cut, and without an error. Shorter ones can still
        // outgrow the slot in UTF-8: 100 two-byte characters are cut to 63.
        if (length >= 128) break;
        if (left - 4 < length) return VK_ERR_FILE_READ;
        d::StoreCodePage(out, body + 4, length, codePage);
        break;
      }
      case 31: {
        if (left < 4) return VK_ERR_FILE_READ;
        const uint32_t units = d::U32(body);
        if (units >= 128) break;
        if ((left - 4) / 2 < units) return VK_ERR_FILE_READ;
        std::vector<wchar_t> wide;
        for (uint32_t k = 0; k < units; ++k) {
          const uint16_t u = d::U16(body + 4 + 2 * k);
          if (!u) break;
          wide.push_back(static_cast<wchar_t>(u));
        }
        if (wide.empty()) break;
        char utf8[128 * 4 + 1];
        const int n = WideCharToMultiByte(VK_CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8,
                                          static_cast<int>(sizeof utf8 - 1), nullptr, nullptr);
        if (n > 0) d::StoreUtf8(out, std::string(utf8, static_cast<size_t>(n)));
        break;
      }
      case 64:
        if (left < 8) return VK_ERR_FILE_READ;
        // Only the two date slots get a formatted date; a time stored under another identifier is
        // written as two hex words, high first.
        if (v.slot == 1 || v.slot == 2)
          d::StoreDate(out, d::U32(body), d::U32(body + 4));
        else
          std::snprintf(out, 128, "%08x:%08x", d::U32(body + 4), d::U32(body));
        break;
      default:
        break;
    }
  }
  return VK_SUCCESS;
}

int MetaData_ReadSummaryInformation(MetaDataRequest* request, OleSummaryDecrypt decrypt) {
  namespace d = ole_metadata_detail;
  if (!request || !request->FileName) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE handle = V_RedirectedOpenA(request->FileName, 0x8000, 0x100);
  if (handle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, handle);
  int status = VK_SUCCESS;
  std::vector<uint8_t> bytes;
  bool have = false;
  if (!file) {
    status = VK_ERR_FILE_READ;
  } else if (!CfbFile_OpenPtr(&file, false, false)) {
    status = VK_ERR_FILE_OPEN;
  } else if (CfbFile::Exists(&file, "SummaryInformation")) {
    CfbStream* stream = nullptr;
    CfbFile_OpenStreamTo(&stream, &file, "SummaryInformation", false, 0);
    if (!stream) {
      status = VK_ERR_FILE_READ;
    } else {
      const uint64_t size = CfbStream::Size(stream);
      // A summary is a few kilobytes; a huge one is not read whole.
      if (size > (16u << 20)) {
        status = VK_ERR_FILE_READ;
      } else {
        bytes.resize(static_cast<size_t>(size));
        // An empty stream skips the read and later parses to no items; a short read is an error.
        if (size && stream->ReadAt(0, bytes.data(), size) != size) status = VK_ERR_FILE_READ;
        have = status == VK_SUCCESS;
      }
      CfbStream_Free(stream);
    }
  } else if (decrypt && (CfbFile::Exists(&file, "encryption") || CfbFile::Exists(&file, "EncryptedSummary"))) {
    // Workbooks and documents keep the summary in "encryption", presentations in "EncryptedSummary".
    uint8_t* plain = nullptr;
    uint32_t plainSize = 0;
    // The file pointer is passed by address, hence the new null test before it is deleted below.
    status = decrypt(request->FileName, request->Password, request->Slot, &file, &plain, &plainSize);
    if (status == VK_SUCCESS && plain) {
      bytes.assign(plain, plain + plainSize);
      have = true;
    }
    if (plain) V_LocalFree(plain, __LINE__, __FILE__);
  }
  // The compound file goes before the handle it was built on.
  if (file) CfbFile_Delete(&file);
  V_RedirectedClose(handle);
  // A document with no summary at all ends here with success, and the host is not called.
  if (status != VK_SUCCESS || !have) return status;
  OleSummaryItems items;
  status = OLEFormatMetaData_Parse(bytes.data(), bytes.size(), &items);
  if (status != VK_SUCCESS) return status;
  int32_t count = 0;
  for (const auto& v : items.values)
    if (v[0]) ++count;
  // With nothing to deliver, a request lacking a callback or holder still succeeds.
  if (count == 0) return VK_SUCCESS;
  if (!request->Callback || !request->Holder) return VK_ERR_INVALID_PARAMETER;
  const int answer = request->Callback(request->Holder, count);
  if (answer != VK_SUCCESS) return answer;
  MetaDataItem* out = nullptr;
  // Read only after the callback, which has to leave its array's address at byte 12 of the holder.
  // That offset is not 8-byte aligned, so the pointer is copied bytewise.
  std::memcpy(&out, static_cast<uint8_t*>(request->Holder) + 12, sizeof out);
  if (!out) return VK_ERR_NO_MEMORY;
  int32_t at = 0;
  for (int i = 0; i < 8; ++i) {
    // The same test as in the count above, so the index stays within the number announced to the
    // host.
    if (!items.values[i][0]) continue;
    std::memset(&out[at], 0, sizeof(MetaDataItem));
    std::snprintf(out[at].Name, sizeof out[at].Name, "%s", d::kItemNames[i]);
    std::memcpy(out[at].Value, items.values[i], sizeof out[at].Value);
    ++at;
  }
  return VK_SUCCESS;
}
