// Recording doubles of the field and picture helpers built elsewhere, for
// the tests and the fuzz target: weak, so a real definition wins once it
// lands.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "PendingRtfFields.h"
#include "RtfDrawing.h"
#include "RtfMemory.h"
#include "vkstatus.h"

// Counts every call, including those refused for bad arguments; atomic so that calls from several
// threads add up.
std::atomic<int> g_rtfPendingPictureReads{0};

__attribute__((weak)) int RtfFields_IsFieldKindChecked(const char* instruction, const char* name) {
  if (!instruction || !name) return 0;
  const size_t n = std::strlen(name);
  // An instruction shorter than the name is looked up at index 0 to stay inside the string. The
  // character after the match has to end the word, so PAGE does not match PAGEREF.
  const char next = instruction[std::strlen(instruction) < n ? 0 : n];
  return std::strncmp(instruction, name, n) == 0 && (next == ' ' || next == 0 || next == '}') ? 1 : 0;
}

// Returns 0 for a missing argument, -9 for another field and 1 otherwise. Outputs the instruction
// does not give keep the caller's values, so they need defaults before the call. Without a quoted
// font name the size is not looked for.
__attribute__((weak)) int RtfFields_ParseSymbolChecked(const char* instruction, int32_t, int32_t* code,
                                                       char* fontName, int32_t* size) {
  if (!instruction || !code || !fontName || !size) return 0;
  if (std::strncmp(instruction, "SYMBOL", 6) != 0) return -9;
  *code = std::atoi(instruction + 6);
  const char* quote = std::strchr(instruction, '"');
  if (!quote) return 1;
  const char* close = std::strchr(quote + 1, '"');
  // Names of up to 31 characters are copied, so fontName needs 32 bytes.
  if (close && close - quote - 1 < 32) {
    std::memcpy(fontName, quote + 1, static_cast<size_t>(close - quote - 1));
    fontName[close - quote - 1] = 0;
  }
  const char* s = std::strstr(instruction, " \\s ");
  if (s) *size = std::atoi(s + 4);
  return 1;
}

// Hexadecimal or raw data at the picture's offset, as the reader keeps it.
__attribute__((weak)) int RtfDrawing_ReadPictureData(VKRHANDLE file, RtfPicture* picture, uint8_t** data,
                                                     int64_t* length) {
  ++g_rtfPendingPictureReads;
  if (!picture || !data || !length || picture->dataOffset < 0 || picture->dataLength <= 0 ||
      picture->dataLength > (64 << 20))
    return VK_ERR_FILE_READ;
  auto* raw = static_cast<uint8_t*>(RtfMem_Alloc(static_cast<size_t>(picture->dataLength) * 2 + 2, __LINE__));
  if (!raw) return VK_ERR_NO_MEMORY;
  if (V_RedirectedSeek(file, picture->dataOffset, VK_SEEK_SET) < 0) {
    RtfMem_Free(raw, __LINE__);
    return VK_ERR_FILE_READ;
  }
  // For hexadecimal data twice dataLength is read, which leaves room for line breaks between the
  // digits. A dataLength of 8 reads up to 16 characters and decodes at most 4 bytes.
  const int64_t want = picture->binary ? picture->dataLength : picture->dataLength * 2;
  const int64_t got = V_RedirectedRead(file, raw, want);
  if (got <= 0) {
    RtfMem_Free(raw, __LINE__);
    return VK_ERR_FILE_READ;
  }
  if (picture->binary) {
    *data = raw;
    *length = got;
    return VK_SUCCESS;
  }
  auto* out = static_cast<uint8_t*>(RtfMem_Alloc(static_cast<size_t>(picture->dataLength / 2 + 1), __LINE__));
  if (!out) {
    RtfMem_Free(raw, __LINE__);
    return VK_ERR_NO_MEMORY;
  }
  int64_t n = 0;
  // Holds the first digit of a pair, or -1. Skipped characters leave it alone, so a pair may span
  // two lines, and a last digit without a partner is dropped.
  int half = -1;
  for (int64_t i = 0; i < got && n < picture->dataLength / 2; ++i) {
    const char c = static_cast<char>(raw[i]);
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (half < 0) {
      half = v;
    } else {
      out[n++] = static_cast<uint8_t>(half * 16 + v);
      half = -1;
    }
  }
  RtfMem_Free(raw, __LINE__);
  *data = out;
  *length = n;
  return VK_SUCCESS;
}
