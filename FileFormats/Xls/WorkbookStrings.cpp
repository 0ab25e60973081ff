// The shared string table (SST and its CONTINUE records).
#include <climits>
#include <cstring>

#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_strings_detail {

constexpr size_t kTextBlock = 256 * 1024;

// Room for bytes more bytes of text in the table's block chain.
char* TextRoom(XlsSharedStrings* table, size_t bytes) {
  if (!table->textBlocks || table->blockUsed + bytes > table->blockSize) {
    const size_t size = sizeof(void*) + (bytes > kTextBlock ? bytes : kTextBlock);
    auto* block = static_cast<uint8_t*>(V_LocalAlloc(size, 1, __LINE__, __FILE__));
    if (!block) return nullptr;
    std::memcpy(block, &table->textBlocks, sizeof(void*));
    table->textBlocks = block;
    table->blockUsed = sizeof(void*);
    table->blockSize = size;
  }
  return reinterpret_cast<char*>(table->textBlocks + table->blockUsed);
}

// rich: the table's one character buffer, reused from string to string.
int ReadSharedString(XlsSharedStrings* table, BiffRecordReader* reader, BiffRichString* rich,
                     XlsSharedString* entry) {
  const int status = BiffReadRichString(reader, rich);
  entry->runCount = rich->runCount;
  entry->runs = rich->runs;
  rich->runs = nullptr;
  rich->runCount = 0;
  if (status == VK_SUCCESS && rich->chars && rich->chars[0]) {
    // The whole string in one go; a 0 inside ends the text as before (the
    // table keeps zero-terminated texts only).
    const size_t units = rich->length;
    char* text = TextRoom(table, units * 3 + 1);
    if (!text) return VK_ERR_NO_MEMORY;
    table->blockUsed += XlsWideToUtf8Into(text, rich->chars, units) + 1;
    entry->text = text;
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
    status = workbook_strings_detail::ReadSharedString(this, &reader, &scratch, &entries[i]);
    if (status != VK_SUCCESS) break;
  }
  BiffFreeRichString(&scratch);
  return status;
}

void XlsSharedStrings::Free() {
  for (int32_t i = 0; entries && i < unique; ++i)
    if (entries[i].runs) V_LocalFree(entries[i].runs, __LINE__, __FILE__);
  if (entries) V_LocalFree(entries, __LINE__, __FILE__);
  entries = nullptr;
  while (textBlocks) {
    uint8_t* next = nullptr;
    std::memcpy(&next, textBlocks, sizeof(void*));
    V_LocalFree(textBlocks, __LINE__, __FILE__);
    textBlocks = next;
  }
  blockUsed = blockSize = 0;
  unique = total = 0;
}
