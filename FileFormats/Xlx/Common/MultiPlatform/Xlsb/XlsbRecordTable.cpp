// Record streams of binary parts, the key map, and the wide-string readers.
#include <cstring>
#include <new>
#include <vector>

#include "../XlsxModel.h"
#include "../XlsxUnZip.h"
#include "ReaderWriterLock.h"
#include "XlsbReader.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace xlsb_record_table_detail {

// Counting, then copying: the record array is allocated once.
int CutRecords(XlsbRecordTable* table, const uint8_t* bytes, size_t size) {
  const uint8_t* end = bytes + size;
  const uint8_t* cursor = bytes;
  int64_t count = 0;
  // The counting pass moves over headers and data sizes without copying. It must stop at the same
  // record as the copying pass below, since the array has room for exactly the count found here.
  while (cursor < end) {
    int32_t key = 0, length = 0;
    if (!XlsbReadRecordKey(&cursor, end, &key) || !XlsbReadRecordSize(&cursor, end, &length)) return VK_ERR_FORMAT;
    if (key == 0 && length == 0) break;  // padding
    ++count;
    // A record that reaches or passes the end of the part is the last one, and stopping here keeps
    // the cursor from moving beyond end.
    if (size_t(end - cursor) <= size_t(length)) break;
    cursor += length;
  }
  if (count == 0) return VK_SUCCESS;
  if (count > INT32_MAX) return VK_ERR_FORMAT;
  table->records = static_cast<XlsbRecord*>(V_LocalAllocInit(size_t(count), sizeof(XlsbRecord), VK_SRC));
  if (!table->records) return VK_ERR_NO_MEMORY;
  cursor = bytes;
  int32_t stored = 0;
  while (stored < count && cursor < end) {
    XlsbRecord& record = table->records[stored];
    if (!XlsbReadRecordKey(&cursor, end, &record.key) || !XlsbReadRecordSize(&cursor, end, &record.size)) {
      table->count = stored;
      return VK_ERR_FORMAT;
    }
    if (record.key == 0 && record.size == 0) break;
    ++stored;
    // The count goes up before the data is allocated, so that after a failed allocation Clear
    // still visits each record that has been started.
    table->count = stored;
    const size_t left = size_t(end - cursor);
    // Only what the part holds is allocated; the rest reads as zeros.
    const size_t have = left < size_t(record.size) ? left : size_t(record.size);
    // A record that declares 100 bytes with 40 left in the part gets 40 bytes of data, stored 40
    // and size 100; one without bytes gets no allocation.
    if (have > 0) {
      record.data = static_cast<uint8_t*>(V_LocalAlloc(have, 1, VK_SRC));
      if (!record.data) return VK_ERR_NO_MEMORY;
      std::memcpy(record.data, cursor, have);
      record.stored = int32_t(have);
    }
    if (left <= size_t(record.size)) break;
    cursor += record.size;
  }
  return VK_SUCCESS;
}

int BuildKeyMap(XlsbRecordTable* table, XlsxWorkbook* workbook) {
  RwLockGuard hold;
  if (workbook && workbook->lock) hold.AcquireWrite(workbook->lock);
  try {
    if (!table->keyMap) table->keyMap = new std::map<int32_t, int32_t>();
    // emplace leaves an existing key alone, so the map holds the first index of each key, which is
    // where XlsbRunLength starts counting a run.
    for (int32_t i = 0; i < table->count; ++i) table->keyMap->emplace(table->records[i].key, i);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  if (hold.Held()) workbook->lock->PassTurn();
  return VK_SUCCESS;
}

}  // namespace xlsb_record_table_detail

// Joins up to four bytes, low byte first, and stops after a byte below 0x80. The high bits stay in
// the value: bytes 9C 01 give 0x019C, which is 412, kXlsbBundleSh. When the data ends first,
// neither the cursor nor the key changes.
int XlsbReadRecordKey(const uint8_t** cursor, const uint8_t* end, int32_t* key) {
  if (!cursor || !*cursor || !end || !key) return 0;
  uint32_t value = 0;
  const uint8_t* at = *cursor;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return 0;
    const uint8_t b = *at++;
    value |= uint32_t(b) << (8 * i);
    if (b < 0x80) break;
  }
  *key = int32_t(value);
  *cursor = at;
  return 1;
}

// Here the high bit of a byte is dropped and seven bits are kept, low group first: bytes 90 01
// give 16 + 128 = 144. Four bytes hold at most 28 bits, so the size can't be negative.
int XlsbReadRecordSize(const uint8_t** cursor, const uint8_t* end, int32_t* size) {
  if (!cursor || !*cursor || !end || !size) return 0;
  uint32_t value = 0;
  const uint8_t* at = *cursor;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return 0;
    const uint8_t b = *at++;
    value |= uint32_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  *size = int32_t(value);
  *cursor = at;
  return 1;
}

int XlsbRecordTable::LoadBytes(XlsbRecordTable* table, XlsxWorkbook* workbook, const uint8_t* bytes, size_t size) {
  if (!table) return VK_ERR_INVALID_PARAMETER;
  if (!bytes || size == 0) return VK_SUCCESS;
  int status = xlsb_record_table_detail::CutRecords(table, bytes, size);
  // The map is built even when cutting failed, so the records before the damage can still be
  // looked up; the cutting error is the one returned.
  const int mapped = xlsb_record_table_detail::BuildKeyMap(table, workbook);
  return status == VK_SUCCESS ? mapped : status;
}

int XlsbRecordTable::Load(XlsbRecordTable* table, XlsxWorkbook* workbook, const char* partPath) {
  if (!table || !workbook || !partPath || !*partPath) return VK_ERR_INVALID_PARAMETER;
  // A related part the zip does not hold is an empty one (as for XML parts).
  if (workbook->package && workbook->package->partNames && !XlsxUnZip_HasPart(workbook->package, partPath))
    return VK_SUCCESS;
  uint8_t* buffer = nullptr;
  uint64_t size = 0;
  const int read = XlsxUnZip_ReadPart(workbook->packageFile, workbook->packageData, workbook->packageSize, partPath,
                                      &buffer, &size, workbook->package);
  if (read != VK_SUCCESS) {
    if (buffer) V_LocalFree(buffer, VK_SRC);
    return read;
  }
  int status = VK_SUCCESS;
  if (buffer && size > 0) status = LoadBytes(table, workbook, buffer, size_t(size));
  if (buffer) V_LocalFree(buffer, VK_SRC);
  return status;
}

void XlsbRecordTable::Clear(XlsbRecordTable* table) {
  if (!table) return;
  if (table->records) {
    for (int32_t i = 0; i < table->count; ++i) {
      XlsbRecord& record = table->records[i];
      if (record.data) V_LocalFree(record.data, VK_SRC);
      // The key tells which structure parsed points to, so it must stay unchanged once a reader
      // has filled parsed.
      XlsbParsed_Free(record.key, record.parsed);
    }
    V_LocalFree(table->records, VK_SRC);
  }
  delete table->keyMap;
  table->keyMap = nullptr;
  table->records = nullptr;
  table->count = 0;
}

XlsbRecordTable* XlsbRecordTable_New(int line, const char* file) {
  XlsbRecordTable* table = new (std::nothrow) XlsbRecordTable();
  if (table) V_ResourceAdd(VK_RESOURCE_OBJECT, table, line, file);
  return table;
}

void XlsbRecordTable_Free(int line, const char* file, XlsbRecordTable* table) {
  if (!table) return;
  XlsbRecordTable::Clear(table);
  V_ResourceRemove(VK_RESOURCE_OBJECT, table, line, file);
  delete table;
}

int XlsxMapLookupLocked(const XlsbRecordTable* table, XlsxWorkbook* workbook, int32_t key) {
  if (!workbook || !table || !table->keyMap) return -1;
  RwLockGuard hold;
  if (workbook->lock && hold.AcquireRead(workbook->lock) != VK_SUCCESS) return -1;
  const auto found = table->keyMap->find(key);
  return found == table->keyMap->end() ? -1 : found->second;
}

int32_t XlsbRunLength(const XlsbRecordTable* table, int32_t index, int32_t key) {
  // The -1 of a failed lookup may be passed straight in and gives 0. A different key ends the run:
  // keys 60, 60, 47, 60 from index 0 give 2.
  if (!table || index < 0) return 0;
  int32_t n = 0;
  while (index + n < table->count && table->records[index + n].key == key) ++n;
  return n;
}

void XlsbText_Free(char** text) {
  if (!text || !*text) return;
  V_LocalFree(*text, VK_SRC);
  *text = nullptr;
}

int XlsbUtf16ToUtf8(const uint8_t* units, size_t count, char** text) {
  if (!text) return VK_ERR_INVALID_PARAMETER;
  XlsbText_Free(text);
  if (!units || count == 0) return VK_SUCCESS;
  // One wide character per unit plus the terminator is enough, as joining a pair only shortens the
  // text.
  wchar_t* wide = static_cast<wchar_t*>(V_LocalAlloc(count + 1, sizeof(wchar_t), VK_SRC));
  if (!wide) return VK_ERR_NO_MEMORY;
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit = uint32_t(units[2 * i]) | uint32_t(units[2 * i + 1]) << 8;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
      const uint32_t low = uint32_t(units[2 * i + 2]) | uint32_t(units[2 * i + 3]) << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is
        // copied as it is.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    wide[n++] = wchar_t(unit);
  }
  wide[n] = 0;
  int status = VK_SUCCESS;
  // Length -1 makes the call run up to the terminator and count it, so a zero unit inside the
  // string ends the text there.
  const int needed = WideCharToMultiByte(65001, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed > 0) {
    char* out = static_cast<char*>(V_LocalAlloc(size_t(needed) + 1, 1, VK_SRC));
    if (!out) {
      status = VK_ERR_NO_MEMORY;
    } else if (WideCharToMultiByte(65001, 0, wide, -1, out, needed, nullptr, nullptr) > 0) {
      out[needed] = 0;
      *text = out;
    } else {
      V_LocalFree(out, VK_SRC);
    }
  }
  V_LocalFree(wide, VK_SRC);
  return status;
}

int XlsbReadWideString(int nullable, int skip, const uint8_t** cursor, const uint8_t* end, char** text) {
  if (!cursor || !*cursor || !end || *cursor >= end) return VK_ERR_INVALID_PARAMETER;
  if (text) XlsbText_Free(text);
  // Too few bytes for a count is no error: the cursor goes to the end and the text stays null. A
  // further call at the end returns VK_ERR_INVALID_PARAMETER, which stops a caller reading a list.
  if (size_t(end - *cursor) < 4) {
    *cursor = end;
    return VK_SUCCESS;
  }
  const uint8_t* at = *cursor;
  const uint32_t count = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
  at += 4;
  *cursor = at;
  if (nullable && count == 0xFFFFFFFFu) return VK_SUCCESS;
  // The byte count needs 64 bits: a count of 0x80000000 doubled in 32 bits would be 0 and pass the
  // check.
  const uint64_t bytes = uint64_t(count) * 2;
  if (bytes > uint64_t(end - at)) {
    *cursor = end;
    return VK_SUCCESS;
  }
  *cursor = at + bytes;
  if (skip || !text || count == 0) return VK_SUCCESS;
  const int status = XlsbUtf16ToUtf8(at, count, text);
  return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

int XlsbReadShortWideString(const uint8_t** cursor, const uint8_t* end, char** text) {
  if (!cursor || !*cursor || !end || !text) return VK_ERR_INVALID_PARAMETER;
  XlsbText_Free(text);
  const uint8_t* at = *cursor;
  if (at >= end || size_t(end - at) < 2) return VK_ERR_FORMAT;
  const uint32_t count = uint32_t(at[0]) | uint32_t(at[1]) << 8;
  at += 2;
  // Unlike the 32-bit form, a cut string is an error here, and the cursor stays where it was.
  if (uint64_t(count) * 2 > uint64_t(end - at)) return VK_ERR_FORMAT;
  *cursor = at + size_t(count) * 2;
  if (count == 0) return VK_SUCCESS;
  return XlsbUtf16ToUtf8(at, count, text);
}

XlsbRecordTable* XlsbWorkbookTable(const XlsxWorkbook* workbook) {
  return workbook && workbook->package ? workbook->package->workbookTable : nullptr;
}
