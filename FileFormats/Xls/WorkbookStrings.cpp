// The shared string table (SST and its CONTINUE records).
#include <climits>
#include <cstring>

#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_strings_detail {

// rich: the table's one character buffer, reused from string to string.
int ReadSharedString(BiffRecordReader* reader, BiffRichString* rich, XlsSharedString* entry) {
  const int status = BiffReadRichString(reader, rich);
  entry->runCount = rich->runCount;
  entry->runs = rich->runs;
  rich->runs = nullptr;
  rich->runCount = 0;
  if (status == VK_SUCCESS && rich->chars && rich->chars[0]) {
    const int converted = XlsWideToUtf8(&entry->text, rich->chars);
    return converted < 0 ? converted : converted == 0 ? 0 : VK_SUCCESS;
  }
  return status;
}

}  // namespace workbook_strings_detail

int XlsSharedStrings::Read(VKRHANDLE stream, const BiffHeader& header) {
  Free();
  BiffRecordReader reader;
  int status = reader.Init(stream, header);
  if (status != VK_SUCCESS) return status;
  uint8_t counts[8];
  status = reader.Read(counts, 8);
  if (status != VK_SUCCESS) return status;
  std::memcpy(&total, counts, 4);
  uint32_t stored = 0;
  std::memcpy(&stored, counts + 4, 4);
  if (stored == 0) return VK_SUCCESS;
  if (stored > INT32_MAX) return VK_ERR_FORMAT;
  const int32_t count = static_cast<int32_t>(stored);
  // Each string takes at least 3 bytes: a count beyond the record is a lie.
  if (uint64_t(count) * 3 > reader.Remaining()) return VK_ERR_FORMAT;
  entries = static_cast<XlsSharedString*>(
      V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsSharedString), __LINE__, __FILE__));
  if (!entries) return VK_ERR_NO_MEMORY;
  unique = count;
  BiffRichString scratch;
  for (int32_t i = 0; i < count; ++i) {
    status = workbook_strings_detail::ReadSharedString(&reader, &scratch, &entries[i]);
    if (status != VK_SUCCESS) break;
  }
  BiffFreeRichString(&scratch);
  return status;
}

void XlsSharedStrings::Free() {
  for (int32_t i = 0; entries && i < unique; ++i) {
    if (entries[i].runs) V_LocalFree(entries[i].runs, __LINE__, __FILE__);
    if (entries[i].text) V_LocalFree(entries[i].text, __LINE__, __FILE__);
  }
  if (entries) V_LocalFree(entries, __LINE__, __FILE__);
  entries = nullptr;
  unique = total = 0;
}
