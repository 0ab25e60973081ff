// Number formats: the built-in texts and FORMAT records.
#include <cstring>
#include <new>

#include "ReaderWriterLock.h"
#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_formats_detail {

// Keeps a map from number-format id to zero-terminated 32-bit text and answers lookups in it.
// AddBuiltInFormats fills only ids that are absent while ReadFormat replaces what it finds, so a
// text from the workbook wins whichever runs first. The map owns its texts, and GetNumberFormat
// lends them out or falls back to a static "General".
struct BuiltInFormat {
  int32_t id;
  const char* text;
};

// Ids 23 to 36 have no entry, so they show as General unless the workbook defines them. The \?
// escapes keep two question marks and a slash from forming a trigraph.
const BuiltInFormat kBuiltInFormats[] = {
    {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
    {5, "($#,##0_);($#,##0)"}, {6, "($#,##0_);[Red]($#,##0)"}, {7, "($#,##0.00);($#,##0.00)"},
    {8, "($#,##0.00_);[Red]($#,##0.00)"}, {9, "0%"}, {10, "0.00%"}, {11, "0.00E+00"}, {12, "# ?/?"},
    {13, "# ?\?/?\?"}, {14, "M/d/yyyy"}, {15, "d-mmm-yy"}, {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"}, {20, "H:mm"}, {21, "H:mm:ss"}, {22, "M/d/yyyy H:mm"}, {37, "#,##0_);(#,##0)"},
    {38, "#,##0_);[Red](#,##0)"}, {39, "#,##0.00_);(#,##0.00)"}, {40, "#,##0.00_);[Red](#,##0.00)"},
    {41, "_(*#,##0_);_(*(#,##0);_(* \"-\"_);_(@_)"}, {42, "_($*#,##0_);_($*(#,##0);_($* \"-\"_);_(@_)"},
    {43, "_(*#,##0.00_);_(*(#,##0.00);_(*\"-\"?\?_);_(@_)"},
    {44, "_($*#,##0.00_);_($*(#,##0.00);_($*\"-\"?\?_);_(@_)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"},
    {47, "mm:ss.0"}, {48, "##0.0E+0"}, {49, "@"},
};

// Static storage lets lookups return it without allocating; it must not be freed.
const int32_t kGeneral[] = {'G', 'e', 'n', 'e', 'r', 'a', 'l', 0};

int32_t* WideCopy(const char* text) {
  const size_t n = std::strlen(text);
  auto* out = static_cast<int32_t*>(V_LocalAlloc(n + 1, sizeof(int32_t), __LINE__, __FILE__));
  if (!out) return nullptr;
  // The bound includes the terminator. Going through uint8_t keeps bytes above 0x7F from turning
  // negative.
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}

}  // namespace workbook_formats_detail

namespace wfd = workbook_formats_detail;

// The map is private to the loading call until the parse is published, so
// loading and freeing take no lock; readers of a published parse do.
int XlsWorkbook::AddBuiltInFormats(XlsGlobals* globals, XlsWorkbook* workbook) {
  if (!workbook || !globals) return VK_ERR_INVALID_PARAMETER;
  try {
    for (const wfd::BuiltInFormat& format : wfd::kBuiltInFormats) {
      if (globals->formats.count(format.id)) continue;
      int32_t* text = wfd::WideCopy(format.text);
      if (!text) return VK_ERR_NO_MEMORY;
      globals->formats[format.id] = text;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int XlsGlobals::ReadFormat(XlsWorkbook* workbook, const BiffHeader& header) {
  if (!workbook || header.length < 2) return VK_ERR_INVALID_PARAMETER;
  uint8_t b[2];
  if (V_RedirectedRead(workbook->stream, b, 2) != 2) return VK_ERR_FILE_READ;
  const int32_t id = b[0] | b[1] << 8;
  BiffString text;
  text.maxLength = 255;
  // The id has taken 2 bytes of the record, so a length of 12 leaves the string reader 10.
  text.available = header.length - 2u;
  const int status = BiffReadString16(workbook->stream, &text, nullptr);
  if (status != VK_SUCCESS) {
    // A failed read may already have allocated characters, and nothing else refers to them yet.
    BiffFreeChars(&text.chars);
    return status;
  }
  try {
    auto found = formats.find(id);
    if (found != formats.end()) {
      // For a repeated id the last record counts; the old text is released before its entry
      // disappears.
      BiffFreeChars(&found->second);
      formats.erase(found);
    }
    // Ownership passes to the map here. If the insertion throws, the text is still local and is
    // freed below.
    formats[id] = text.chars;
  } catch (const std::bad_alloc&) {
    BiffFreeChars(&text.chars);
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

const int32_t* XlsWorkbook::GetNumberFormat(int32_t id) const {
  if (!globals) return wfd::kGeneral;
  ReaderWriterLock* published = globals->lock;
  if (published) published->LockRead();
  const auto found = globals->formats.find(id);
  // An entry with a null text counts as missing, so the result is never null.
  const int32_t* text = found != globals->formats.end() && found->second ? found->second : wfd::kGeneral;
  if (published) published->UnlockRead();
  return text;
}
