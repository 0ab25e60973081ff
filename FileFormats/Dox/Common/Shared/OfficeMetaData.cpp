/*
 * Collects the core properties of an OOXML package and hands the non-empty ones to the host's
 * callback. MetaData_ReadCoreXml opens the file, swaps the handle for a decrypted temporary copy
 * when needed, and lets ReadProperties fill one fixed-size text slot per table row. Only then does
 * it count the filled slots and ask the host for room. Dates pass through MetaData_FormatDate on
 * the way into their slot. An empty slot means there is nothing to report, and small owner classes
 * release the handles and the temporary copy on early returns.
 */
#include "OfficeMetaData.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ApiUtils.h"
#include "Decrypter.h"
#include "ZipFiles.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Size of one value slot, terminator included, so longer texts are cut to 127 bytes. Slots are
// copied whole into MetaDataItem::Value, which must hold at least this many bytes.
constexpr size_t kValueBytes = 128;
constexpr size_t kEntryNameBytes = 256;
// core.xml is a few kilobytes; a larger claim is not read.
constexpr uint64_t kMaxCoreXmlBytes = 16u << 20;

struct Property {
  const char* element;
  const char* item;
  bool date;
};
// Row order is the order in which the host receives the items, and the row index is also the index
// of the value slot.
constexpr Property kProperties[] = {
    {"dc:creator", "author", false},          {"dcterms:created", "create_date", true},
    {"dcterms:modified", "modified_date", true}, {"cp:keywords", "keywords", false},
    {"cp:lastModifiedBy", "last_saved_by", false}, {"cp:revision", "revision_number", false},
    {"dc:subject", "subject", false},         {"dc:title", "title", false},
};
constexpr size_t kPropertyCount = sizeof(kProperties) / sizeof(kProperties[0]);

// Sole owner of one handle; copying is deleted because two owners would close it twice. Both 0 and
// VK_INVALID_RHANDLE count as not open, and Close can be repeated because it leaves the invalid
// value behind.
class RedirectedFile {
public:
  explicit RedirectedFile(VKRHANDLE handle) : handle_(handle) {}
  ~RedirectedFile() { Close(); }
  RedirectedFile(const RedirectedFile&) = delete;
  RedirectedFile& operator=(const RedirectedFile&) = delete;
  void Reset(VKRHANDLE handle) {
    Close();
    handle_ = handle;
  }
  bool IsOpen() const { return handle_ != 0 && handle_ != VK_INVALID_RHANDLE; }
  VKRHANDLE get() const { return handle_; }
  void Close() {
    if (IsOpen()) V_RedirectedClose(handle_);
    handle_ = VK_INVALID_RHANDLE;
  }

private:
  VKRHANDLE handle_;
};

// The decrypted package, deleted however the reading ends.
class TempPackage {
public:
  ~TempPackage() {
    if (path[0]) V_DeleteTempFileA(path);
  }
  char path[kTempNameCapacity] = {};
};

class Archive {
public:
  explicit Archive(unzFile archive) : archive_(archive) {}
  ~Archive() {
    if (archive_) unzClose(archive_);
  }
  unzFile get() const { return archive_; }

private:
  unzFile archive_;
};

// The name of the first entry whose name contains "core.xml", or false. The
// listing gives up at an encrypted or unreadable entry.
bool FindCoreXml(unzFile archive, char* name) {
  for (int step = unzGoToFirstFile(archive); step == UNZ_OK; step = unzGoToNextFile(archive)) {
    unz_file_info64 info;
    char entry[kEntryNameBytes + 1] = {};
    // A name that fills the buffer comes back without a terminator; the extra zeroed byte of entry
    // supplies it for strstr.
    if (unzGetCurrentFileInfo64(archive, &info, entry, kEntryNameBytes, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    if (info.flag & 1) return false;
    if (std::strstr(entry, "core.xml")) {
      std::memcpy(name, entry, sizeof(entry));
      return true;
    }
  }
  return false;
}

void ReadProperties(unzFile archive, char (*values)[kValueBytes]) {
  char name[kEntryNameBytes + 1];
  if (!FindCoreXml(archive, name)) return;
  uint8_t* text = nullptr;
  uint64_t size = 0;
  // A failed read may still have set text, so it is freed on this path too. The slots then stay
  // empty.
  if (Unzip_ReadEntry(archive, name, kMaxCoreXmlBytes, &text, &size) != VK_SUCCESS || size < 1) {
    if (text) V_LocalFree(text, __LINE__, __FILE__);
    return;
  }
  pugi::xml_document document;
  // The whitespace flag keeps a text of blanks when it is the element's only content, so a title
  // of one space counts as a value.
  const pugi::xml_parse_result parsed = document.load_buffer(
      text, static_cast<size_t>(size), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  // load_buffer parses its own copy, so the buffer can go before the document is used.
  V_LocalFree(text, __LINE__, __FILE__);
  if (!parsed) return;
  // pugixml does not resolve namespaces: the prefixes must match literally. A missing root gives a
  // null node, whose children are null as well, and the loop skips them.
  const pugi::xml_node properties = document.child("cp:coreProperties");
  for (size_t i = 0; i < kPropertyCount; ++i) {
    const pugi::xml_node element = properties.child(kProperties[i].element);
    if (!element) continue;
    char value[kValueBytes] = {};
    std::strncpy(value, element.child_value(), kValueBytes - 1);
    // A date that cannot be converted leaves its slot empty and is therefore not counted later.
    if (kProperties[i].date) MetaData_FormatDate(values[i], kValueBytes, value);
    else std::memcpy(values[i], value, kValueBytes);
  }
}

// Reads leading digits only: "05" gives 5, "12.5" gives 12, no digit gives 0. Digits are dropped
// once the value reaches nine significant ones, which keeps it within a 32-bit long.
long Number(const char* text, const char* end) {
  long value = 0;
  for (const char* c = text; c < end && *c >= '0' && *c <= '9'; ++c) {
    if (value < 100000000) value = value * 10 + (*c - '0');
  }
  return value;
}

// The parts of text between separators: at most `count` numbers.
void SplitNumbers(const char* text, const char* end, char separator, long* numbers, int count) {
  // Parts the text lacks stay 0: "14:30" split into three gives 14, 30, 0.
  for (int i = 0; i < count; ++i) numbers[i] = 0;
  const char* start = text;
  for (int i = 0; i < count && start <= end; ++i) {
    const char* stop = static_cast<const char*>(std::memchr(start, separator, static_cast<size_t>(end - start)));
    if (!stop) stop = end;
    numbers[i] = Number(start, stop);
    start = stop + 1;
  }
}

}  // namespace

// For "2024-03-05T14:30:00+02:00" the fields give 14:30 as if it were UTC, the offset takes off
// 7200 seconds, and 12:30 UTC is then written in the machine's own zone; where that is UTC,
// "03/05/2024 12:30:00 PM".
void MetaData_FormatDate(char* destination, size_t capacity, const char* text) {
  if (!destination || capacity == 0 || !text) return;
  const char* end = text + std::strlen(text);
  const char* t = std::strchr(text, 'T');
  const char* dateEnd = t ? t : end;
  long date[3];
  SplitNumbers(text, dateEnd, '-', date, 3);
  long hours = 0, minutes = 0, seconds = 0, offsetHours = 0, offsetMinutes = 0;
  char zone = 0;
  if (t) {
    const char* time = t + 1;
    const char* zoneAt = nullptr;
    // The search starts after the T, so the hyphens of the date cannot pass for a negative offset.
    if ((zoneAt = std::strchr(time, '+'))) zone = '+';
    else if ((zoneAt = std::strchr(time, '-'))) zone = '-';
    else if ((zoneAt = std::strchr(time, 'Z'))) zone = 'Z';
    const char* timeEnd = zoneAt ? zoneAt : end;
    long clock[3];
    SplitNumbers(time, timeEnd, ':', clock, 3);
    hours = clock[0];
    minutes = clock[1];
    seconds = clock[2];
    if (zone == '+' || zone == '-') {
      long offset[2];
      SplitNumbers(zoneAt + 1, end, ':', offset, 2);
      offsetHours = offset[0];
      offsetMinutes = offset[1];
    }
  }
  struct tm broken;
  std::memset(&broken, 0, sizeof(broken));
  broken.tm_sec = static_cast<int>(seconds);
  broken.tm_min = static_cast<int>(minutes);
  broken.tm_hour = static_cast<int>(hours);
  broken.tm_mday = static_cast<int>(date[2]);
  broken.tm_mon = static_cast<int>(date[1] - 1);
  broken.tm_year = static_cast<int>(date[0] - 1900);
  broken.tm_isdst = 0;
  time_t when = timegm(&broken);
  if (when == static_cast<time_t>(-1)) return;
  const time_t shift = static_cast<time_t>(offsetHours * 3600 + offsetMinutes * 60);
  if (zone == '+') when -= shift;
  else if (zone == '-') when += shift;
  struct tm local;
  if (!localtime_r(&when, &local)) return;
  char formatted[kValueBytes];
  if (std::strftime(formatted, sizeof(formatted), "%m/%d/%Y %I:%M:%S %p", &local) == 0) return;
  std::strncpy(destination, formatted, capacity - 1);
  destination[capacity - 1] = '\0';
}

int MetaData_ReadCoreXml(MetaDataRequest* request, int32_t askPassword, int32_t expectedKind) {
  if (!request || !request->FileName) return VK_ERR_INVALID_PARAMETER;
  RedirectedFile file(V_RedirectedOpenA(request->FileName, 0, 256));
  if (!file.IsOpen()) return VK_ERR_FILE_OPEN;
  int32_t kind = 0, encrypted = 0;
  const int detected = Decrypter::DetectEncryptedCompoundFile(file.get(), &kind, &encrypted);
  if (detected != VK_SUCCESS) return detected;
  TempPackage temp;
  // An encrypted file of another kind is not decrypted; it goes on to the archive step as it is.
  if (encrypted && kind == kOfficeOpenXml) {
    PasswordSource quiet;
    PasswordSource* source = request->Password;
    // The callback is removed from a copy, which leaves the host's own PasswordSource unchanged.
    if (source && !askPassword) {
      quiet = *source;
      quiet.Callback = nullptr;
      source = &quiet;
    }
    const int status = Decrypter_DecryptToTempFile(request->FileName, file.get(), expectedKind, source,
                                                   request->Slot, nullptr, temp.path);
    if (status != VK_SUCCESS) return status;
    file.Close();
    file.Reset(V_RedirectedTempFileOpenA(temp.path, 0, 256));
    if (!file.IsOpen()) return VK_ERR_FILE_OPEN;
  }
  char values[kPropertyCount][kValueBytes] = {};
  V_RedirectedSeek(file.get(), 0, SEEK_SET);
  {
    Archive archive(Unzip_OpenRedirected(file.get()));
    if (archive.get()) ReadProperties(archive.get(), values);
  }
  // temp is destroyed before file on return, so the handle is closed here, ahead of the deletion
  // of the package it reads.
  file.Close();
  int32_t count = 0;
  for (const auto& value : values)
    if (value[0]) ++count;
  // Finding no properties is a success, and the host is not called.
  if (count == 0) return detected;
  if (!request->Callback || !request->Holder) return VK_ERR_INVALID_PARAMETER;
  const int answer = request->Callback(request->Holder, count);
  if (answer != VK_SUCCESS) return answer;
  MetaDataItem* items = nullptr;
  // The callback is expected to leave a pointer to at least count items at byte 12 of the holder.
  // That offset is not a multiple of 8, hence memcpy instead of a pointer read.
  std::memcpy(&items, static_cast<uint8_t*>(request->Holder) + 12, sizeof(items));
  if (!items) return VK_ERR_INVALID_PARAMETER;
  int32_t at = 0;
  // The test is the one used for counting, so at stays below count. With only a revision and a
  // title, items 0 and 1 are filled in that order.
  for (size_t i = 0; i < kPropertyCount; ++i) {
    if (!values[i][0]) continue;
    std::memset(&items[at], 0, sizeof(MetaDataItem));
    std::strncpy(items[at].Name, kProperties[i].item, sizeof(items[at].Name) - 1);
    std::memcpy(items[at].Value, values[i], kValueBytes);
    ++at;
  }
  return VK_SUCCESS;
}
