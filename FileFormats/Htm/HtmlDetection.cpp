// Whether a file is HTML, whether a text is a saved mail message, and the
// decoding of UTF-16 text into the UTF-8 every scanner works on.
#include <algorithm>
#include <cstring>

#include "HtmlBytes.h"
#include "HtmlPrepareTools.h"
#include "vkkrn.h"

namespace {

constexpr int64_t kBlock8 = 1024;
constexpr int64_t kBlock16 = 2048;
constexpr uint32_t kUtf8CodePage = 65001;

const char* const kStrongTags[] = {"body", "div", "head", "title"};
const char* const kTagTexts[] = {
    "<br", "<i", "</i", "<b", "</b", "<strong", "</strong", "<u", "</u", "<a", "</a", "<small",
    "</small", "<big", "</big", "<center", "</center", "<p", "<font", "</font", "<img", "<h1",
    "</h1", "<div", "</div", "<hr", "<table", "</table", "<tr", "</tr", "<td", "</td", "<h2",
    "</h2", "<h3", "</h3", "<pre", "</pre", "<input", "<ul", "<ol", "<li", "</ul", "</ol", "<sub",
    "</sub", "<sup", "</sup", "<strike", "</strike", "<select", "</select", "<option", "<textarea",
    "</textarea", "<th", "</th", "<form", "</form", "<blockquote", "</blockquote", "</p", "<image"};
const char* const kBareNames[] = {"br/", "caption", "col",   "colgroup", "header", "meta", "script",
                                  "table", "tbody", "td",    "tfoot",   "th",     "thead", "tr"};
const char* const kMailHeaders[] = {"Received:", "From:", "To:", "Message-ID:", "CC:", "Subject:"};

using htmlbytes::Lower;

template <size_t N>
bool InTable(const char* const (&table)[N], const char* text, size_t n) {
  for (const char* entry : table)
    if (std::strlen(entry) == n && std::memcmp(entry, text, n) == 0) return true;
  return false;
}

// Puts the file back where the caller had it, on every way out.
struct PositionKeeper {
  VKRHANDLE file;
  int64_t position;
  ~PositionKeeper() {
    if (position >= 0) V_RedirectedSeek(file, position, VK_SEEK_SET);
  }
};

int32_t ReadSome(VKRHANDLE file, void* buffer, int64_t count) {
  return V_RedirectedRead(file, buffer, static_cast<int32_t>(count));
}

int ScanBytes(VKRHANDLE file, int64_t size) {
  char block[kBlock8];
  int64_t total = 0;
  while (total < size) {
    int32_t got = ReadSome(file, block, std::min<int64_t>(kBlock8, size - total));
    if (got <= 0) return VK_ERR_FILE_READ;
    total += got;
    const char* stop = static_cast<const char*>(std::memchr(block, 0, static_cast<size_t>(got)));
    int64_t limit = stop ? stop - block : got;
    for (int64_t i = 0; i + 5 <= limit; ++i) {
      if (block[i] != '<') continue;
      if (Lower(block[i + 1]) == 'h' && Lower(block[i + 2]) == 't' && Lower(block[i + 3]) == 'm' &&
          Lower(block[i + 4]) == 'l')
        return 1;
    }
  }
  return 0;
}

int ScanUnits(VKRHANDLE file, int64_t size, bool bigEndian) {
  uint8_t block[kBlock16];
  int64_t total = 0;
  static const uint16_t kWanted[5] = {'<', 'h', 't', 'm', 'l'};
  while (total < size) {
    int32_t got = ReadSome(file, block, std::min<int64_t>(kBlock16, size - total));
    if (got <= 0) return VK_ERR_FILE_READ;
    if (got < 10) return VK_ERR_FORMAT;
    total += got;
    int32_t units = got / 2;
    int32_t limit = units;
    for (int32_t i = 0; i < units; ++i) {
      uint16_t u = bigEndian ? static_cast<uint16_t>(block[2 * i] << 8 | block[2 * i + 1])
                             : static_cast<uint16_t>(block[2 * i] | block[2 * i + 1] << 8);
      if (u == 0) {
        limit = i;
        break;
      }
    }
    for (int32_t i = 0; i + 5 <= limit; ++i) {
      bool match = true;
      for (int32_t k = 0; k < 5 && match; ++k) {
        int32_t j = 2 * (i + k);
        uint16_t u = bigEndian ? static_cast<uint16_t>(block[j] << 8 | block[j + 1])
                               : static_cast<uint16_t>(block[j] | block[j + 1] << 8);
        if (u < 128) u = Lower(static_cast<uint8_t>(u));
        match = u == kWanted[k];
      }
      if (match) return 1;
    }
  }
  return 0;
}

// Scores the tags of the first kilobyte: 1 when it looks like HTML.
int StructureTest(VKRHANDLE file) {
  char block[kBlock8];
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
  int32_t got = ReadSome(file, block, kBlock8);
  if (got <= 0) return VK_ERR_FORMAT;
  const char* to = block + got;
  int score = 0;
  const char* nameEnd = nullptr;
  for (const char* tag = HtmlPrep_NextTag(block, to, &nameEnd); tag;
       tag = HtmlPrep_NextTag(nameEnd, to, &nameEnd)) {
    size_t n = static_cast<size_t>(nameEnd - tag);
    if (n > 19) continue;
    const char* gt = static_cast<const char*>(std::memchr(tag, '>', n));
    if (gt) n = static_cast<size_t>(gt - tag);
    const char* bare = tag + 1;
    size_t bareLength = n - 1;
    if (bareLength && *bare == '/') {
      ++bare;
      --bareLength;
    }
    if (InTable(kStrongTags, bare, bareLength))
      score += 2;
    else if (InTable(kTagTexts, tag, n) || InTable(kBareNames, bare, bareLength))
      score += 1;
    if (score > 5) return 1;
  }
  return VK_ERR_FORMAT;
}

}  // namespace

int HtmlPrep_SniffHtml(VKRHANDLE file) {
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_READ;
  PositionKeeper keeper{file, V_RedirectedSeek(file, 0, VK_SEEK_CUR)};
  if (keeper.position < 0) return VK_ERR_FILE_READ;
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (size < 0 || V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
  uint8_t head[2];
  if (ReadSome(file, head, 2) < 2) return VK_ERR_FORMAT;
  const uint16_t start = static_cast<uint16_t>(head[0] | head[1] << 8);
  int found = 0;
  if (start == 0xFEFF || start == 0xFFFE || start == 0x003C || start == 0x3C00) {
    const bool bigEndian = start == 0xFFFE || start == 0x3C00;
    int64_t remaining = size - 2;
    if (start == 0x003C || start == 0x3C00) {
      if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
      remaining = size;
    }
    if (remaining <= 0) return VK_ERR_FILE_READ;  // a mark and nothing behind it
    found = ScanUnits(file, remaining, bigEndian);
  } else {
    if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
    if (size > 0) found = ScanBytes(file, size);
  }
  if (found != 0) return found;
  return StructureTest(file);
}

const char* HtmlPrep_FindNoCase(const char* from, const char* to, const char* text) {
  if (!from || !to || !text) return nullptr;
  const size_t n = std::strlen(text);
  if (n == 0 || to - from < static_cast<ptrdiff_t>(n)) return nullptr;
  const uint8_t first = Lower(static_cast<uint8_t>(text[0]));
  for (const char* p = from; p + n <= to; ++p) {
    if (Lower(static_cast<uint8_t>(*p)) != first) continue;
    size_t k = 1;
    while (k < n && Lower(static_cast<uint8_t>(p[k])) == Lower(static_cast<uint8_t>(text[k]))) ++k;
    if (k == n) return p;
  }
  return nullptr;
}

int HtmlPrep_IsMailMessage(const char* text, uint64_t length) {
  if (!text || length == 0) return 0;
  const char* end = text + length;
  if (length >= 5 && HtmlPrep_FindNoCase(text, text + 5, "<html") == text) return 0;
  const char* headerEnd = HtmlPrep_FindNoCase(text, end, "\r\n\r\n");
  if (!headerEnd) return 0;
  int counted = 0;
  for (const char* name : kMailHeaders) {
    const char* at = HtmlPrep_FindNoCase(text, headerEnd, name);
    if (at && (at == text || at[-1] == '\r' || at[-1] == '\n')) ++counted;
  }
  return counted >= 2 ? 1 : 0;
}

void HtmlPrep_NulToSpace(char* data, uint64_t length) {
  if (!data || length == 0) return;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(data);
  if (length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return;
  for (uint64_t i = 0; i < length; ++i)
    if (data[i] == 0) data[i] = ' ';
}

namespace {

// UTF-16 units (host order) to UTF-8 behind the mark, replacing the buffer.
int StoreAsUtf8(GrowBuffer* buffer, const uint16_t* units, uint64_t count) {
  if (count > 0x7FFFFFFFull / 4) return VK_ERR_TEXT_TOO_LONG;
  const uint64_t room = 4 * count + 1;
  char* scratch = static_cast<char*>(V_LocalAlloc(room, 1, VK_SRC));
  if (!scratch) return VK_ERR_NO_MEMORY;
  int produced = count ? UTF16ToMultiByte(kUtf8CodePage, units, static_cast<int>(count), scratch,
                                          static_cast<int>(room))
                       : 0;
  if (count && produced <= 0) {
    V_LocalFree(scratch, VK_SRC);
    return VK_ERR_CONVERSION_EMPTY;
  }
  buffer->length = 0;
  int rc = buffer->AppendBytes("\xEF\xBB\xBF", 3);
  if (rc == 1) rc = buffer->AppendBytes(scratch, static_cast<size_t>(produced));
  V_LocalFree(scratch, VK_SRC);
  return rc;
}

}  // namespace

int GrowBuffer_Utf16ToUtf8(GrowBuffer* buffer, int* changed) {
  if (!buffer) return VK_ERR_NULL_POINTER;
  if (!buffer->data || buffer->length <= 2) return 1;
  uint8_t* b = buffer->Bytes();
  bool swap = false;
  bool insertMark = false;
  uint8_t mark[2] = {0xFF, 0xFE};
  if (b[0] == 0x3C && b[1] == 0x00) {
    insertMark = true;
  } else if (b[0] == 0x00 && b[1] == 0x3C) {
    insertMark = true;
    mark[0] = 0xFE;
    mark[1] = 0xFF;
    swap = true;
  } else if (b[0] == 0xFE && b[1] == 0xFF) {
    swap = true;
  } else if (!(b[0] == 0xFF && b[1] == 0xFE)) {
    return 1;
  }
  // Checked before any byte moves: the length may be a claim only.
  if (buffer->length > 0xFFFFFFFFull) return VK_ERR_TEXT_TOO_LONG;
  if (buffer->length > buffer->capacity) return VK_ERR_INVALID_PARAMETER;
  if (insertMark) {
    int rc = buffer->Insert(0, mark, 2, 1);
    if (rc != 1) return rc;
    if (changed) *changed = 1;
    b = buffer->Bytes();
  }
  uint64_t count = (buffer->length - 2) / 2;
  if (swap)
    for (uint64_t i = 0; i < count; ++i) std::swap(b[2 + 2 * i], b[3 + 2 * i]);
  // Units are little-endian now; copy them into aligned host order.
  uint16_t* units = static_cast<uint16_t*>(V_LocalAlloc(count ? count * 2 : 2, 1, VK_SRC));
  if (!units) return VK_ERR_NO_MEMORY;
  uint64_t used = 0;
  for (; used < count; ++used) {
    units[used] = static_cast<uint16_t>(b[2 + 2 * used] | b[3 + 2 * used] << 8);
  }
  if (count == 0) {
    V_LocalFree(units, VK_SRC);
    return 1;
  }
  int rc = StoreAsUtf8(buffer, units, used);
  V_LocalFree(units, VK_SRC);
  if (rc == 1 && changed) *changed = 1;
  return rc;
}

int HtmlPrep_ReadBytes(VKRHANDLE file, GrowBuffer* buffer, int64_t size, uint64_t spare) {
  if (!buffer || size < 0) return VK_ERR_INVALID_PARAMETER;
  if (buffer->Reserve(static_cast<uint64_t>(size) + spare) != 1) return VK_ERR_NO_MEMORY;
  int64_t total = 0;
  while (total < size) {
    const int64_t got = V_RedirectedReadBig(file, buffer->Bytes() + total, size - total);
    if (got <= 0) return VK_ERR_FILE_READ;
    total += got;
  }
  buffer->length = static_cast<uint64_t>(size);
  std::memset(buffer->Bytes() + size, 0, static_cast<size_t>(spare));
  return 1;
}

int HtmlPrep_ReadFileAsText(VKRHANDLE file, GrowBuffer* buffer, int* flag) {
  if (file == VK_INVALID_RHANDLE || !buffer) return VK_ERR_INVALID_PARAMETER;
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (size < 0 || V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
  uint8_t head[2] = {0, 0};
  if (size < 2 || ReadSome(file, head, 2) != 2) return VK_ERR_FILE_READ;
  const bool le = (head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0x3C && head[1] == 0);
  const bool be = (head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0 && head[1] == 0x3C);
  buffer->length = 0;
  if (!le && !be) {
    if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
    const int rc = HtmlPrep_ReadBytes(file, buffer, size, 11);
    if (rc != 1) return rc;
    if (flag) *flag = size >= 3 && std::memcmp(buffer->Bytes(), "\xEF\xBB\xBF", 3) == 0;
    return 1;
  }
  if (flag) *flag = 1;
  const bool marked = head[0] == 0xFF || head[0] == 0xFE;
  if (!marked && V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
  const uint64_t bytes = static_cast<uint64_t>(size) - (marked ? 2 : 0);
  const uint64_t count = bytes / 2;
  if (count > 0x7FFFFFFFull / 4) return VK_ERR_TEXT_TOO_LONG;
  uint16_t* units = static_cast<uint16_t*>(V_LocalAlloc(count * 2 + 2, 1, VK_SRC));
  if (!units) return VK_ERR_NO_MEMORY;
  uint64_t total = 0;
  while (total < count * 2) {
    int64_t got = V_RedirectedReadBig(file, reinterpret_cast<uint8_t*>(units) + total, count * 2 - total);
    if (got <= 0) {
      V_LocalFree(units, VK_SRC);
      return VK_ERR_FILE_READ;
    }
    total += static_cast<uint64_t>(got);
  }
  if (be)
    for (uint64_t i = 0; i < count; ++i) units[i] = static_cast<uint16_t>(units[i] << 8 | units[i] >> 8);
  int rc = count ? StoreAsUtf8(buffer, units, count) : buffer->AppendBytes("\xEF\xBB\xBF", 3);
  V_LocalFree(units, VK_SRC);
  return rc;
}

int HtmlPrep_EnsureCharsetMeta(char** text, uint64_t* length) {
  if (!text || !*text || !length) return VK_ERR_INVALID_PARAMETER;
  static const char kMeta[] = "<meta charset=\"UTF-8\">";
  const size_t metaLength = sizeof kMeta - 1;
  char* data = *text;
  if (HtmlPrep_FindBytes(data, data + *length, "charset=", 8)) return 1;
  const char* at = HtmlPrep_AfterTag(data, *length, "head", 4);
  if (!at || static_cast<uint64_t>(at - data) + 1 >= *length) return VK_ERR_FORMAT;
  const uint64_t offset = static_cast<uint64_t>(at - data);
  char* made = static_cast<char*>(V_LocalAlloc(*length + metaLength + 1, 1, VK_SRC));
  if (!made) return VK_ERR_NO_MEMORY;
  std::memcpy(made, data, offset);
  std::memcpy(made + offset, kMeta, metaLength);
  std::memcpy(made + offset + metaLength, data + offset, *length - offset);
  made[*length + metaLength] = 0;
  V_LocalFree(data, VK_SRC);
  *text = made;
  *length += metaLength;
  return 1;
}
