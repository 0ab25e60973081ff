#include "TextLineReader.h"

#include <fcntl.h>
#include <string.h>

#include <new>

#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace {

const int64_t kGrowthStep = 1024;
const int64_t kAccountingThreshold = 8000000;

}  // namespace

struct TextLineReader {
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  int64_t startOffset = 0;
  int32_t ownsFile = 0;
  int32_t encoding = 0;
  int32_t codePage = -1;

  uint8_t* buffer = nullptr;
  int64_t filled = 0;
  int64_t capacity = 0;
  int64_t growthStep = kGrowthStep;
  int32_t lastError = 0;
  int64_t accounted = 0;
  int32_t accounting = 0;
  int32_t growthCount = 0;

  int64_t lineStart = -1;
  int64_t lineEnd = -1;
  int64_t bufferOffset = 0;
  bool started = false;
  bool atEnd = false;

  wchar_t* wide = nullptr;
  size_t wideBytes = 0;
  wchar_t* expanded = nullptr;
  size_t expandedChars = 0;
  int32_t* tabPositions = nullptr;
  int32_t tabCount = 0;
  int32_t tabCapacity = 0;

  int32_t hasMark = 0;
  int32_t markLength = 0;  // bytes before the first data offset
};

namespace {

bool IsSixteenBit(int32_t encoding) {
  return encoding >= TEXT_ENCODING_UTF16LE && encoding <= TEXT_ENCODING_UTF32BE;
}

// Bytes of one buffered unit.
int64_t UnitSize(int32_t encoding) {
  if (encoding == TEXT_ENCODING_UTF32LE || encoding == TEXT_ENCODING_UTF32BE) return 4;
  return IsSixteenBit(encoding) ? 2 : 1;
}

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(const uint8_t* b, int64_t n) {
  for (int64_t i = 0; i < n;) {
    const uint8_t c = b[i];
    int extra;
    uint32_t low;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) extra = 1, low = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, low = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, low = 0x10000;
    else return false;
    uint32_t v = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (b[i + k] & 0xC0) != 0x80) return false;
      v = v << 6 | (b[i + k] & 0x3F);
    }
    if (v < low || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

int32_t HintToEncoding(int32_t hint) {
  switch (hint) {
    case 1: return TEXT_ENCODING_HINTED;
    case 2: return TEXT_ENCODING_UTF7;
    case 3: return TEXT_ENCODING_UTF8;
    case 4: return TEXT_ENCODING_UTF16LE;
    case 5: return TEXT_ENCODING_UTF16BE;
    case 6: return TEXT_ENCODING_UTF32LE;
    case 7: return TEXT_ENCODING_UTF32BE;
    default: return hint < 0 ? 0 : TEXT_ENCODING_ANSI;
  }
}

int32_t MarkLengthOf(int32_t encoding) {
  switch (encoding) {
    case TEXT_ENCODING_UTF8:
    case TEXT_ENCODING_UTF7: return 3;
    case TEXT_ENCODING_UTF16LE:
    case TEXT_ENCODING_UTF16BE: return 2;
    case TEXT_ENCODING_UTF32LE:
    case TEXT_ENCODING_UTF32BE: return 4;
    default: return 0;
  }
}

// Reads until count bytes arrived or the file ends; -1 on a read error.
int64_t ReadFully(VKRHANDLE handle, uint8_t* out, int64_t count) {
  int64_t total = 0;
  while (total < count) {
    int64_t n = V_RedirectedReadBig(handle, out + total, count - total);
    if (n < 0) return -1;
    if (n == 0) break;
    total += n;
  }
  return total;
}

// Accounts a capacity change with the kernel once buffers grow large.
int AccountCapacity(TextLineReader* r, int64_t newCapacity) {
  if (!r->accounting) {
    if (newCapacity <= kAccountingThreshold) return VK_SUCCESS;
    int st = V_ManageMemory(VK_MEM_RESERVE, (intptr_t)newCapacity, 0);
    if (st != VK_SUCCESS) {
      r->lastError = st;
      return st;
    }
    r->accounting = 1;
    r->accounted = newCapacity;
    return VK_SUCCESS;
  }
  int64_t delta = newCapacity - r->accounted;
  if (delta > 0) {
    int st = V_ManageMemory(VK_MEM_RESERVE, (intptr_t)delta, 0);
    if (st != VK_SUCCESS) {
      r->lastError = st;
      return st;
    }
  } else if (delta < 0) {
    V_ManageMemory(VK_MEM_RELEASE, (intptr_t)-delta, 0);
  }
  r->accounted = newCapacity;
  return VK_SUCCESS;
}

void ReleaseBuffer(TextLineReader* r) {
  if (r->accounting) V_ManageMemory(VK_MEM_RELEASE, (intptr_t)r->accounted, 0);
  r->accounting = 0;
  r->accounted = 0;
  V_LocalFree(r->buffer, __LINE__, __FILE__);
  r->buffer = nullptr;
  r->filled = 0;
  r->capacity = 0;
}

int GrowBuffer(TextLineReader* r, int64_t newCapacity) {
  if (AccountCapacity(r, newCapacity) != VK_SUCCESS) {
    ReleaseBuffer(r);
    return VK_ERR_NO_MEMORY;
  }
  void* grown = V_LocalRealloc(r->buffer, (size_t)newCapacity, __LINE__, __FILE__);
  if (!grown) {
    V_ManageMemory(VK_MEM_REPORT_FAILURE, (intptr_t)newCapacity, 0);
    return VK_ERR_NO_MEMORY;
  }
  r->buffer = (uint8_t*)grown;
  r->capacity = newCapacity;
  if (++r->growthCount > 21) {
    r->growthStep *= 2;
    r->growthCount = 0;
  }
  return VK_SUCCESS;
}

// Turns freshly read bytes into native units: little-endian UTF-16 for the
// 16-bit encodings, little-endian 32-bit values for UTF-32. UTF-32 keeps its
// width so that data offsets stay file offsets (a page can start reading
// there); values that are no character become U+FFFD.
void ToNativeUnits(int32_t encoding, uint8_t* data, int64_t count) {
  if (encoding == TEXT_ENCODING_UTF16BE) {
    for (int64_t i = 0; i + 1 < count; i += 2) {
      uint8_t t = data[i];
      data[i] = data[i + 1];
      data[i + 1] = t;
    }
    return;
  }
  if (encoding != TEXT_ENCODING_UTF32LE && encoding != TEXT_ENCODING_UTF32BE) return;
  for (int64_t i = 0; i + 3 < count; i += 4) {
    uint32_t v = encoding == TEXT_ENCODING_UTF32LE
                     ? (uint32_t)data[i] | (uint32_t)data[i + 1] << 8 |
                           (uint32_t)data[i + 2] << 16 | (uint32_t)data[i + 3] << 24
                     : (uint32_t)data[i + 3] | (uint32_t)data[i + 2] << 8 |
                           (uint32_t)data[i + 1] << 16 | (uint32_t)data[i] << 24;
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    data[i] = (uint8_t)v;
    data[i + 1] = (uint8_t)(v >> 8);
    data[i + 2] = (uint8_t)(v >> 16);
    data[i + 3] = (uint8_t)(v >> 24);
  }
}

// Reads into the free capacity; answers the native bytes added, 0 at the end,
// -1 on a read error.
int64_t ReadMore(TextLineReader* r) {
  const int64_t unit = UnitSize(r->encoding);
  int64_t room = (r->capacity - r->filled) / unit * unit;
  if (room <= 0) return 0;
  int64_t n = ReadFully(r->handle, r->buffer + r->filled, room);
  if (n < 0) return -1;
  // A trailing partial unit at the end of the file cannot form a character.
  n = n / unit * unit;
  ToNativeUnits(r->encoding, r->buffer + r->filled, n);
  r->filled += n;
  return n;
}

int StartReading(TextLineReader* r) {
  r->started = true;
  int64_t skip = r->markLength + r->startOffset;
  if (skip > 0 && V_RedirectedSeek(r->handle, skip, VK_SEEK_CUR) < 0) return VK_ERR_FILE_SEEK;
  int st = GrowBuffer(r, r->growthStep + 1024);
  if (st != VK_SUCCESS) return st;
  r->growthCount = 0;
  r->filled = 0;
  if (ReadMore(r) < 0) return VK_ERR_FILE_READ;
  r->bufferOffset = r->startOffset;
  r->lineStart = r->lineEnd = -1;
  return VK_SUCCESS;
}

uint32_t UnitAt(const uint8_t* p, int64_t unit) {
  if (unit == 1) return p[0];
  if (unit == 2) return (uint32_t)p[0] | (uint32_t)p[1] << 8;
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

}  // namespace

int TextLineReader_DetectEncoding(const uint8_t* b, int32_t count, int32_t* code, int32_t hint,
                                  int32_t* hasMark) {
  if (!b || !code || !hasMark) return VK_ERR_INVALID_PARAMETER;
  uint8_t v[4] = {0, 0, 0, 0};
  bool present[4] = {false, false, false, false};
  for (int i = 0; i < 4 && i < count; ++i) {
    v[i] = b[i];
    present[i] = true;
  }
  *hasMark = 1;
  if (present[2] && v[0] == 0xEF && v[1] == 0xBB && v[2] == 0xBF) { *code = TEXT_ENCODING_UTF8; return 1; }
  if (present[2] && v[0] == '+' && v[1] == '/' && v[2] == 'v') { *code = TEXT_ENCODING_UTF7; return 1; }
  if (present[3] && v[0] == 0xFF && v[1] == 0xFE && v[2] == 0 && v[3] == 0) { *code = TEXT_ENCODING_UTF32LE; return 1; }
  if (present[3] && v[0] == 0 && v[1] == 0 && v[2] == 0xFE && v[3] == 0xFF) { *code = TEXT_ENCODING_UTF32BE; return 1; }
  if (present[1] && v[0] == 0xFF && v[1] == 0xFE) { *code = TEXT_ENCODING_UTF16LE; return 1; }
  if (present[1] && v[0] == 0xFE && v[1] == 0xFF) { *code = TEXT_ENCODING_UTF16BE; return 1; }
  // Zero-byte patterns of mark-less UTF-16 name the encoding, but the first
  // character is text, not a mark, so nothing is skipped.
  *hasMark = 0;
  if (present[2]) {
    if ((v[0] == 0xFF || v[0] == 0xFE) && v[1] == 0 && v[2] != 0) { *code = TEXT_ENCODING_UTF16LE; return 1; }
    if (v[0] == 0 && v[1] != 0 && v[2] == 0) { *code = TEXT_ENCODING_UTF16BE; return 1; }
    if (v[0] != 0 && v[1] == 0 && v[2] != 0) { *code = TEXT_ENCODING_UTF16LE; return 1; }
  }
  *code = HintToEncoding(hint);
  return 1;
}

int TextLineReader_ReadEncoding(VKRHANDLE handle, int32_t* code, int32_t hint, int32_t* hasMark) {
  if (handle == VK_INVALID_RHANDLE || handle == 0 || !code || !hasMark)
    return VK_ERR_INVALID_PARAMETER;
  uint8_t first[4];
  int64_t n = ReadFully(handle, first, 4);
  if (n < 0) return VK_ERR_FILE_READ;
  return TextLineReader_DetectEncoding(first, (int32_t)n, code, hint, hasMark);
}

int TextLineReader_Create(TextLineReader** out, VKRHANDLE handle, const char* path, int32_t hint) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if ((handle == VK_INVALID_RHANDLE || handle == 0) && !path) return VK_ERR_INVALID_PARAMETER;
  TextLineReader* r = new (std::nothrow) TextLineReader();
  if (!r) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_OBJECT, r, __LINE__, __FILE__);
  if (handle == VK_INVALID_RHANDLE || handle == 0) {
    r->handle = V_RedirectedOpenA(path, O_RDONLY, 0400);
    if (r->handle == VK_INVALID_RHANDLE || r->handle == 0) {
      r->handle = VK_INVALID_RHANDLE;
      TextLineReader_Free(r);
      return VK_ERR_FILE_OPEN;
    }
    r->ownsFile = 1;
  } else {
    r->handle = handle;
  }
  r->startOffset = V_RedirectedSeek(r->handle, 0, VK_SEEK_CUR);
  if (r->startOffset < 0) {
    TextLineReader_Free(r);
    return VK_ERR_FILE_SEEK;
  }
  int32_t code = 0, mark = 0;
  int st = TextLineReader_ReadEncoding(r->handle, &code, hint, &mark);
  if (st != VK_SUCCESS) {
    TextLineReader_Free(r);
    return st;
  }
  if (V_RedirectedSeek(r->handle, r->startOffset, VK_SEEK_SET) < 0) {
    TextLineReader_Free(r);
    return VK_ERR_FILE_SEEK;
  }
  if (code == 0) {
    TextLineReader_Free(r);
    return VK_ERR_FORMAT;
  }
  r->encoding = code;
  r->hasMark = mark;
  r->markLength = mark ? MarkLengthOf(code) : 0;
  if (code == TEXT_ENCODING_UTF7 && mark) {
    // "+/v8" ends the mark's bits when ASCII text follows ("+/v8-" or
    // "+/v8a"); skipping only "+/v" would show "8-" as text.
    uint8_t head[5] = {0};
    int64_t n = ReadFully(r->handle, head, 5);
    if (V_RedirectedSeek(r->handle, r->startOffset, VK_SEEK_SET) < 0) {
      TextLineReader_Free(r);
      return VK_ERR_FILE_SEEK;
    }
    auto base64 = [](uint8_t c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    if (n >= 4 && head[3] == '8') {
      if (n == 4) r->markLength = 4;
      else if (head[4] == '-') r->markLength = 5;
      else if (!base64(head[4])) r->markLength = 4;
    }
  }
  // Data offsets count from the first byte after the mark.
  r->startOffset = 0;
  *out = r;
  return VK_SUCCESS;
}

void TextLineReader_Free(TextLineReader* r) {
  if (!r) return;
  ReleaseBuffer(r);
  V_LocalFree(r->wide, __LINE__, __FILE__);
  V_LocalFree(r->expanded, __LINE__, __FILE__);
  V_LocalFree(r->tabPositions, __LINE__, __FILE__);
  if (r->ownsFile && r->handle != VK_INVALID_RHANDLE) V_RedirectedClose(r->handle);
  V_ResourceRemove(VK_RESOURCE_OBJECT, r, __LINE__, __FILE__);
  delete r;
}

void TextLineReader_Release(TextLineReader* r) { TextLineReader_Free(r); }

int TextLineReader_ReadLine(TextLineReader* r, TextLine* line) {
  if (!r || !line || r->encoding == 0) return VK_ERR_INVALID_PARAMETER;
  *line = TextLine{nullptr, 0, 0, 0};
  if (!r->started) {
    int st = StartReading(r);
    if (st != VK_SUCCESS) return st;
  }
  const int64_t unit = UnitSize(r->encoding);
  for (;;) {
    int64_t pos = r->lineEnd < 0 ? 0 : r->lineEnd;
    int64_t end = -1;
    bool needMore = false;
    for (int64_t i = pos; i + unit <= r->filled; i += unit) {
      uint32_t c = UnitAt(r->buffer + i, unit);
      if (c == 10) {
        end = i + unit;
        break;
      }
      if (c == 13) {
        if (i + 2 * unit <= r->filled) {
          end = UnitAt(r->buffer + i + unit, unit) == 10 ? i + 2 * unit : i + unit;
        } else if (r->atEnd) {
          end = i + unit;
        } else {
          needMore = true;  // may be the first half of CR LF
        }
        break;
      }
    }
    if (end >= 0) {
      line->data = r->buffer + pos;
      line->length = end - pos;
      line->offset = r->bufferOffset + pos;
      line->isLast = 0;
      r->lineStart = pos;
      r->lineEnd = end;
      return VK_SUCCESS;
    }
    (void)needMore;
    if (r->atEnd) {
      // The unterminated rest is the last line; nothing left gives an empty one.
      line->data = r->filled > pos ? r->buffer + pos : nullptr;
      line->length = r->filled - pos;
      line->offset = r->bufferOffset + pos;
      line->isLast = 1;
      r->lineStart = pos;
      r->lineEnd = r->filled;
      return VK_SUCCESS;
    }
    // Move the unfinished rest to the front and read more behind it.
    if (pos > 0) {
      memmove(r->buffer, r->buffer + pos, (size_t)(r->filled - pos));
      r->bufferOffset += pos;
      r->filled -= pos;
      r->lineEnd = 0;
      r->lineStart = -1;
    }
    if (r->filled + 4 > r->capacity) {
      int st = GrowBuffer(r, r->capacity + r->filled + r->growthStep);
      if (st != VK_SUCCESS) return st;
    }
    int64_t n = ReadMore(r);
    if (n < 0) return VK_ERR_FILE_READ;
    if (n == 0) r->atEnd = true;
  }
}

int TextLineReader_TrimLineEnd(TextLineReader* r, TextLine* line) {
  if (!r || !line || r->encoding == 0) return VK_ERR_INVALID_PARAMETER;
  if (!line->data) return VK_SUCCESS;
  const int64_t unit = UnitSize(r->encoding);
  while (line->length >= unit) {
    uint32_t c = UnitAt(line->data + line->length - unit, unit);
    if (c != 13 && c != 10) break;
    line->length -= unit;
    memset(line->data + line->length, 0, (size_t)unit);
  }
  return VK_SUCCESS;
}

int TextLineReader_LineToWide(TextLineReader* r, const TextLine* line, wchar_t** text, int32_t* count) {
  if (!r || !line || !text || !count || r->encoding == 0) return VK_ERR_INVALID_PARAMETER;
  *text = nullptr;
  *count = 0;
  if (!line->data || line->length <= 0) return VK_SUCCESS;
  if (line->length > 0x1FFFFFF0) return VK_ERR_NO_MEMORY;
  size_t need = (size_t)line->length * 4 + 4;
  if (r->wideBytes < need) {
    V_LocalFree(r->wide, __LINE__, __FILE__);
    r->wideBytes = 0;
    r->wide = (wchar_t*)V_LocalAlloc(need, 1, __LINE__, __FILE__);
    if (!r->wide) return VK_ERR_NO_MEMORY;
    r->wideBytes = need;
  }
  memset(r->wide, 0, need);
  int32_t n = 0;
  if (UnitSize(r->encoding) == 4) {
    // Characters above U+FFFF become a surrogate pair, as in UTF-16 text.
    for (int64_t i = 0; i + 4 <= line->length; i += 4) {
      uint32_t v = UnitAt(line->data + i, 4);
      if (v > 0xFFFF) {
        r->wide[n++] = (wchar_t)((v >> 10) + 0xD7C0);
        r->wide[n++] = (wchar_t)((v & 0x3FF) | 0xDC00);
      } else {
        r->wide[n++] = (wchar_t)v;
      }
    }
  } else if (IsSixteenBit(r->encoding)) {
    n = (int32_t)(line->length / 2);
    for (int32_t i = 0; i < n; ++i)
      r->wide[i] = (wchar_t)((unsigned)line->data[2 * i] | (unsigned)line->data[2 * i + 1] << 8);
  } else {
    r->codePage = r->encoding == TEXT_ENCODING_UTF7 ? VK_CP_UTF7 : VK_CP_UTF8;
    uint32_t lineCodePage = (uint32_t)r->codePage;
    // Plain ASCII is the same in UTF-8: widened without the converter.
    if (r->codePage == VK_CP_UTF8) {
      int64_t i = 0;
      while (i < line->length && line->data[i] < 0x80) ++i;
      if (i == line->length) {
        for (i = 0; i < line->length; ++i) r->wide[i] = (wchar_t)line->data[i];
        r->wide[line->length] = 0;
        *text = r->wide;
        *count = (int32_t)line->length;
        return VK_SUCCESS;
      }
      // Text without a mark that is no UTF-8 is taken as Windows-1252, the
      // code page such files are written in, rather than shown as U+FFFD.
      if (!r->hasMark && !IsValidUtf8(line->data + i, line->length - i)) lineCodePage = 1252;
    }
    n = MultiByteToWideChar(lineCodePage, 0, (const char*)line->data, (int)line->length,
                            r->wide, (int)(r->wideBytes / sizeof(wchar_t)) - 1);
    if (n <= 0) return VK_ERR_NO_MEMORY;
  }
  r->wide[n] = 0;
  *text = r->wide;
  *count = n;
  return VK_SUCCESS;
}

int TextLineReader_LineToUtf16(TextLineReader* r, const TextLine* line, wchar_t** text, int32_t* count) {
  return TextLineReader_LineToWide(r, line, text, count);
}

int TextLineReader_ExpandTabs(TextLineReader* r, int32_t tabSize, wchar_t** text, int32_t* count) {
  if (!r || !text || !count) return VK_ERR_INVALID_PARAMETER;
  r->tabCount = 0;
  if (tabSize <= 0 || !*text || *count <= 0) return VK_SUCCESS;
  if (tabSize > 100) tabSize = 100;  // keeps the expansion within its buffer
  const wchar_t* firstTab = wmemchr(*text, L'\t', (size_t)*count);
  if (!firstTab) return VK_SUCCESS;
  int32_t tabs = 0;
  for (int32_t i = (int32_t)(firstTab - *text); i < *count; ++i)
    if ((*text)[i] == L'\t') ++tabs;
  size_t need = (size_t)*count + (size_t)tabs * 100 + 1;
  if (r->expandedChars < need) {
    V_LocalFree(r->expanded, __LINE__, __FILE__);
    r->expandedChars = 0;
    r->expanded = (wchar_t*)V_LocalAlloc(need, sizeof(wchar_t), __LINE__, __FILE__);
    if (!r->expanded) return VK_ERR_NO_MEMORY;
    r->expandedChars = need;
  }
  int32_t out = 0;
  for (int32_t i = 0; i < *count; ++i) {
    wchar_t c = (*text)[i];
    if (c != L'\t') {
      r->expanded[out++] = c;
      continue;
    }
    if (r->tabCount == r->tabCapacity) {
      int32_t cap = r->tabCapacity ? r->tabCapacity * 2 : 100;
      void* grown = V_LocalRealloc(r->tabPositions, (size_t)cap * sizeof(int32_t), __LINE__, __FILE__);
      if (!grown) return VK_ERR_NO_MEMORY;
      r->tabPositions = (int32_t*)grown;
      r->tabCapacity = cap;
    }
    r->tabPositions[r->tabCount++] = out;
    do {
      r->expanded[out++] = L' ';
    } while (out % tabSize != 0);
  }
  r->expanded[out] = 0;
  *text = r->expanded;
  *count = out;
  return VK_SUCCESS;
}

int32_t TextLineReader_TabExtra(TextLineReader* r, int32_t spanStart, int32_t position,
                                int32_t count, int32_t tabSize) {
  if (!r || tabSize <= 0 || r->tabCount == 0 || count <= 0) return 0;
  if (tabSize > 100) tabSize = 100;
  int32_t first = position - spanStart;
  int32_t last = first + count - 1;
  int32_t extra = 0;
  for (int32_t i = 0; i < r->tabCount; ++i) {
    int32_t d = r->tabPositions[i];
    if (d >= first && d <= last) extra += (d / tabSize + 1) * tabSize - d - 1;
  }
  return extra;
}

int TextLineReader_GetCharOffset(TextLineReader* r, const TextLine* line, const wchar_t* span,
                                 int32_t spanLength, int32_t tabExtra, int64_t* offset) {
  if (!r || !line || !offset) return VK_ERR_NULL_POINTER;
  if (r->encoding == 0) return VK_ERR_INVALID_PARAMETER;
  int64_t end = line->offset + line->length;
  if (!span || spanLength <= 0) {
    *offset = end;
    return VK_SUCCESS;
  }
  if (UnitSize(r->encoding) == 4) {
    // A surrogate pair of the wide text is one 4-byte value of the file.
    int64_t lows = 0;
    for (int32_t i = 0; i < spanLength; ++i)
      if (span[i] >= 0xDC00 && span[i] <= 0xDFFF) ++lows;
    *offset = end - ((int64_t)spanLength - tabExtra - lows) * 4;
    return VK_SUCCESS;
  }
  if (IsSixteenBit(r->encoding)) {
    *offset = end - ((int64_t)spanLength - tabExtra) * 2;
    return VK_SUCCESS;
  }
  uint32_t cp = r->codePage > 0 ? (uint32_t)r->codePage : VK_CP_UTF8;
  int bytes = WideCharToMultiByte(cp, 0, span, spanLength, nullptr, 0, nullptr, nullptr);
  *offset = end - ((int64_t)bytes - tabExtra);
  return VK_SUCCESS;
}

int TextLineReader_SetStart(TextLineReader* r, int64_t offset) {
  if (!r) return VK_ERR_NULL_POINTER;
  if (r->handle == VK_INVALID_RHANDLE || r->encoding == 0 || offset < 0) return VK_ERR_INVALID_PARAMETER;
  if (!r->started) {
    r->startOffset = offset;
    return VK_SUCCESS;
  }
  return TextLineReader_Reset(r, offset);
}

int TextLineReader_Reset(TextLineReader* r, int64_t offset) {
  if (!r) return VK_ERR_NULL_POINTER;
  if (r->handle == VK_INVALID_RHANDLE || r->encoding == 0 || offset < 0) return VK_ERR_INVALID_PARAMETER;
  ReleaseBuffer(r);
  if (V_RedirectedSeek(r->handle, 0, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
  r->startOffset = offset;
  r->started = false;
  r->atEnd = false;
  r->growthStep = kGrowthStep;
  r->growthCount = 0;
  r->lineStart = r->lineEnd = -1;
  return VK_SUCCESS;
}

int TextLineReader_HasMark(const TextLineReader* r) { return r ? r->hasMark : 0; }

int32_t TextLineReader_MarkLength(const TextLineReader* r) { return r ? r->markLength : 0; }

VKRHANDLE TextLineReader_GetHandle(const TextLineReader* r) {
  return r ? r->handle : VK_INVALID_RHANDLE;
}

int32_t TextLineReader_GetEncoding(const TextLineReader* r) { return r ? r->encoding : 0; }
