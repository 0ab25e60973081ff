// Base64 for pictures inlined as data URIs, and the release of the layout
// record.
#include "HtmlLayout.h"
#include "HtmlPrepareTools.h"
#include "vkkrn.h"
#include "vkregion.h"

int HtmlPrep_Base64Encode(const uint8_t* data, uint64_t length, char* out, uint64_t outSize,
                          uint64_t* count) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!data || !out || length == 0 || outSize == 0) return VK_ERR_INVALID_PARAMETER;
  if (length > (UINT64_MAX - 1) / 4 * 3 - 3) return VK_ERR_BUFFER_TOO_SMALL;
  const uint64_t needed = (length + 2) / 3 * 4;
  if (outSize < needed + 1) return VK_ERR_BUFFER_TOO_SMALL;
  char* w = out;
  uint64_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = static_cast<uint32_t>(data[i]) << 16 | static_cast<uint32_t>(data[i + 1]) << 8 | data[i + 2];
    *w++ = kAlphabet[v >> 18];
    *w++ = kAlphabet[(v >> 12) & 63];
    *w++ = kAlphabet[(v >> 6) & 63];
    *w++ = kAlphabet[v & 63];
  }
  if (i < length) {
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < length) v |= static_cast<uint32_t>(data[i + 1]) << 8;
    *w++ = kAlphabet[v >> 18];
    *w++ = kAlphabet[(v >> 12) & 63];
    *w++ = i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
    *w++ = '=';
  }
  *w = 0;
  if (count) *count = static_cast<uint64_t>(w - out);
  return 1;
}

namespace {

template <typename T>
void FreeBlock(T*& block) {
  if (block) V_LocalFree(block, VK_SRC);
  block = nullptr;
}

void FreeStringList(HtmlStringList& list) {
  for (int32_t i = 0; list.arrays && i < list.count; ++i) {
    HtmlStringArray& array = list.arrays[i];
    for (int32_t k = 0; array.texts && k < array.count; ++k) FreeBlock(array.texts[k]);
    FreeBlock(array.texts);
    FreeBlock(array.extra);
    array.count = 0;
  }
  FreeBlock(list.arrays);
  list.count = 0;
}

void FreeTableList(HtmlTableList& list, int depth) {
  for (int32_t i = 0; list.records && i < list.count; ++i) {
    HtmlTableRecord& record = list.records[i];
    if (record.nested) {
      // Records come from our own plug-ins; the depth bound guards a cycle.
      if (depth < 64) FreeTableList(*record.nested, depth + 1);
      FreeBlock(record.nested);
    }
    MemBuffer_Free(&record.text);
    if (record.cell) {
      MemBuffer_Free(&record.cell->first);
      MemBuffer_Free(&record.cell->second);
      FreeStringList(record.cell->strings);
      FreeBlock(record.cell);
    }
  }
  FreeBlock(list.records);
  list.count = 0;
}

}  // namespace

void HtmlPrep_FreeLayout(HtmlLayout* layout) {
  if (!layout) return;
  HtmlStyleTable& styles = layout->styles;
  for (int32_t i = 0; styles.entries && i < styles.count; ++i) {
    HtmlStyleEntry& entry = styles.entries[i];
    MemBuffer_Free(&entry.first);
    MemBuffer_Free(&entry.second);
    if (entry.drawingObject) V_WinDeleteObject(entry.drawingObject);
    entry.drawingObject = nullptr;
    if (entry.font && entry.font != styles.defaultFont) V_WinDeleteObject(entry.font);
    entry.font = nullptr;
  }
  FreeBlock(styles.entries);
  styles.count = 0;
  if (styles.defaultFont) V_WinDeleteObject(styles.defaultFont);
  styles.defaultFont = nullptr;
  FreeTableList(layout->tables, 0);
  FreeStringList(layout->strings1);
  FreeStringList(layout->strings2);
}
