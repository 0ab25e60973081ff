// PDB and MOBI headers, EXTH cover and thumbnail, the record table and the
// kind of every record.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "MobiReader.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {


// Reads exactly n bytes from the current position.
bool ReadExact(VKRHANDLE file, void* buffer, int32_t n) { return V_RedirectedRead(file, buffer, n) == n; }

struct Magic {
  char bytes[4];
  int32_t kind;
};
const Magic kMagics[] = {{{'H', 'U', 'F', 'F'}, kMobiHuff}, {{'C', 'D', 'I', 'C'}, kMobiCdic},
                         {{'I', 'N', 'D', 'X'}, kMobiIndx}, {{'T', 'A', 'G', 'X'}, kMobiTagx},
                         {{'F', 'L', 'I', 'S'}, kMobiFlis}, {{'F', 'C', 'I', 'S'}, kMobiFcis},
                         {{'S', 'R', 'C', 'S'}, kMobiSrcs}, {{'I', 'D', 'X', 'T'}, kMobiIdxt},
                         {{'O', 'R', 'D', 'T'}, kMobiOrdt}, {{'D', 'A', 'T', 'P'}, kMobiDatp},
                         {{'\xE9', '\x8E', '\x0D', '\x0A'}, kMobiEnd}};

int32_t KindOf(const uint8_t* head, int64_t length) {
  if (length >= 4)
    for (const Magic& m : kMagics)
      if (std::memcmp(head, m.bytes, 4) == 0) return m.kind;
  if (length >= 3 && ((head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) ||
                      (head[0] == 0x89 && head[1] == 0x50 && head[2] == 0x4E)))
    return kMobiImage;
  return kMobiUnknown;
}

}  // namespace

int MobiReader_ReadAt(VKRHANDLE file, uint64_t offset, void* buffer, int64_t length) {
  if (length <= 0) return 1;
  if (V_RedirectedSeek(file, static_cast<int64_t>(offset), VK_SEEK_SET) != static_cast<int64_t>(offset))
    return VK_ERR_FILE_READ;
  return V_RedirectedReadBig(file, buffer, length) == length ? 1 : VK_ERR_FILE_READ;
}

int64_t MobiReader_RecordLength(const MobiReader* reader, uint32_t index) {
  if (!reader->recordOffsets || index >= reader->recordCount) return 0;
  const uint64_t start = reader->recordOffsets[index];
  uint64_t end = index + 1u < reader->recordCount ? reader->recordOffsets[index + 1] : reader->fileSize;
  if (end > reader->fileSize) end = reader->fileSize;
  return static_cast<int64_t>(end) - static_cast<int64_t>(start);
}

int MobiReader_ReadHeader(VKRHANDLE file, MobiReader* reader) {
  if (!reader || file == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (size < 78) return VK_ERR_FORMAT;
  reader->fileSize = static_cast<uint64_t>(size);
  uint8_t head[78];
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0 || !ReadExact(file, head, 78)) return VK_ERR_FORMAT;
  if (std::memcmp(head + 60, "BOOKMOBI", 8) != 0) return VK_ERR_FORMAT;
  const uint16_t n = MobiBe16(head + 76);
  if (n == 0) return VK_ERR_FORMAT;
  // The table must fit in the file before anything is allocated for it.
  if (78 + 8ull * n > reader->fileSize) return VK_ERR_FORMAT;
  reader->recordOffsets = static_cast<uint32_t*>(V_LocalAllocInit(1, 4ull * n, VK_SRC));
  reader->recordKinds = static_cast<int32_t*>(V_LocalAllocInit(1, 4ull * n, VK_SRC));
  if (!reader->recordOffsets || !reader->recordKinds) return VK_ERR_NO_MEMORY;
  reader->recordCount = n;
  {
    GrowBuffer table;
    if (table.Resize(8ull * n) != 1) return VK_ERR_NO_MEMORY;
    if (V_RedirectedReadBig(file, table.Bytes(), 8ll * n) != 8ll * n) return VK_ERR_FORMAT;
    for (uint32_t k = 0; k < n; ++k) reader->recordOffsets[k] = MobiBe32(table.Bytes() + 8ull * k);
  }
  reader->recordKinds[0] = kMobiHeader;
  const uint64_t r0 = reader->recordOffsets[0];
  uint8_t h[132];
  if (MobiReader_ReadAt(file, r0, h, 16) != 1) return VK_ERR_FORMAT;
  const uint16_t compression = MobiBe16(h);
  if (compression == 1) reader->compression = 1;
  else if (compression == 2) reader->compression = 2;
  else if (compression == 17480) reader->compression = 3;
  else return VK_ERR_FORMAT;
  reader->textLength = MobiBe32(h + 4);
  reader->textRecordCount = MobiBe16(h + 8);
  if (MobiBe16(h + 10) != 4096) return VK_ERR_FORMAT;
  const uint16_t encryption = MobiBe16(h + 12);
  if (encryption == 1 || encryption == 2) return VK_ERR_NOT_AVAILABLE;
  if (encryption != 0) return VK_ERR_FORMAT;
  if (!ReadExact(file, h + 16, 116)) return VK_ERR_FORMAT;
  if (std::memcmp(h + 16, "MOBI", 4) != 0) return VK_ERR_FORMAT;
  const uint32_t headerLength = MobiBe32(h + 20);
  reader->utf8 = MobiBe32(h + 28) == 65001 ? 1 : 0;
  reader->version = MobiBe32(h + 36);
  reader->firstImageIndex = static_cast<int32_t>(MobiBe32(h + 108));
  reader->huffCdicCount = MobiBe32(h + 116);
  reader->exthPresent = (MobiBe32(h + 128) & 0x40) ? 1 : 0;
  reader->coverOffset = -1;
  reader->thumbnailOffset = -1;
  if (!reader->exthPresent) return 1;
  const uint64_t exth = r0 + 16 + headerLength;
  uint8_t e[12];
  if (MobiReader_ReadAt(file, exth, e, 12) != 1 || std::memcmp(e, "EXTH", 4) != 0) return VK_ERR_FORMAT;
  const uint32_t exthLength = MobiBe32(e + 4);
  const uint32_t count = MobiBe32(e + 8);
  uint64_t at = exth + 12;
  const uint64_t end = exth + exthLength < reader->fileSize ? exth + exthLength : reader->fileSize;
  // Every record takes at least 8 bytes, so the count is bounded by the block.
  for (uint32_t i = 0; i < count && at + 8 <= end; ++i) {
    uint8_t rec[12];
    if (MobiReader_ReadAt(file, at, rec, 8) != 1) return VK_ERR_FORMAT;
    const uint32_t type = MobiBe32(rec);
    const uint32_t length = MobiBe32(rec + 4);
    if (length > 8 && (type == 201 || type == 202)) {
      const uint32_t bytes = length - 8 < 4 ? length - 8 : 4;
      std::memset(rec + 8, 0, 4);
      if (!ReadExact(file, rec + 8, static_cast<int32_t>(bytes))) return VK_ERR_FORMAT;
      uint32_t value = 0;
      for (uint32_t b = 0; b < bytes; ++b) value = value << 8 | rec[8 + b];
      (type == 201 ? reader->coverOffset : reader->thumbnailOffset) = static_cast<int32_t>(value);
    }
    // A length under 8 cannot step back: the walk always moves on.
    at += length > 8 ? length : 8;
  }
  V_RedirectedSeek(file, static_cast<int64_t>(exth + exthLength), VK_SEEK_SET);
  return 1;
}

int MobiReader_ClassifyRecords(VKRHANDLE file, MobiReader* reader) {
  const uint32_t n = reader->recordCount;
  if (!reader->recordKinds) return 1;
  for (uint32_t i = 1; i <= reader->textRecordCount && i < n; ++i) reader->recordKinds[i] = kMobiText;
  for (uint32_t i = reader->textRecordCount + 1u; i < n; ++i) {
    if (reader->recordKinds[i] != kMobiUnknown) continue;
    const int64_t length = MobiReader_RecordLength(reader, i);
    if (length <= 0) continue;
    uint8_t head[4] = {0, 0, 0, 0};
    const int64_t want = length < 4 ? length : 4;
    if (MobiReader_ReadAt(file, reader->recordOffsets[i], head, want) != 1) continue;
    reader->recordKinds[i] = KindOf(head, want);
  }
  reader->imageCount = 0;
  if (reader->firstImageIndex <= 0) return 1;
  int32_t count = 0;
  for (uint32_t i = static_cast<uint32_t>(reader->firstImageIndex); i < n; ++i) {
    const int32_t kind = reader->recordKinds[i];
    if (kind != kMobiUnknown && kind != kMobiImage) break;
    reader->recordKinds[i] = kMobiImage;
    ++count;
  }
  const int64_t first = reader->firstImageIndex;
  if (reader->coverOffset != -1 && first + reader->coverOffset < n && first + reader->coverOffset >= 0) {
    reader->recordKinds[first + reader->coverOffset] = kMobiCover;
    --count;
  }
  if (reader->thumbnailOffset != -1 && first + reader->thumbnailOffset < n && first + reader->thumbnailOffset >= 0) {
    reader->recordKinds[first + reader->thumbnailOffset] = kMobiThumbnail;
    --count;
  }
  reader->imageCount = count < 0 ? 0 : count;
  return 1;
}

int MobiReader_DecompressText(VKRHANDLE file, MobiReader* reader) {
  switch (reader->compression) {
    case 1: return Decompress_CopyRecords(file, reader);
    case 2: return Decompress_PalmDoc(file, reader);
    case 3: return Decompress_HuffCdic(file, reader);
    default: return VK_ERR_FORMAT;
  }
}

void MobiReader_Free(MobiReader* reader) {
  if (!reader) return;
  if (reader->recordOffsets) V_LocalFree(reader->recordOffsets, VK_SRC);
  if (reader->recordKinds) V_LocalFree(reader->recordKinds, VK_SRC);
  reader->recordOffsets = nullptr;
  reader->recordKinds = nullptr;
  reader->recordCount = 0;
}

namespace {

// The flows' [start, end) ranges from the FDST record, clipped to the text;
// empty when there is none.
std::vector<std::pair<uint64_t, uint64_t>> FlowRanges(VKRHANDLE file, const MobiReader* reader) {
  std::vector<std::pair<uint64_t, uint64_t>> flows;
  for (uint32_t i = reader->textRecordCount + 1u; i < reader->recordCount; ++i) {
    const int64_t length = MobiReader_RecordLength(reader, i);
    uint8_t head[12];
    if (length < 12 || MobiReader_ReadAt(file, reader->recordOffsets[i], head, 12) != 1) continue;
    if (std::memcmp(head, "FDST", 4) != 0) continue;
    const uint64_t start = MobiBe32(head + 4), count = MobiBe32(head + 8);
    // Every entry takes 8 bytes of the record: the count is bounded by it.
    if (start < 12 || count == 0 || start + 8 * count > static_cast<uint64_t>(length)) return flows;
    std::vector<uint8_t> table(static_cast<size_t>(8 * count));
    if (MobiReader_ReadAt(file, reader->recordOffsets[i] + start, table.data(), static_cast<int64_t>(table.size())) != 1)
      return flows;
    const uint64_t size = reader->text.length;
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t from = std::min<uint64_t>(MobiBe32(&table[8 * k]), size);
      const uint64_t to = std::min<uint64_t>(MobiBe32(&table[8 * k + 4]), size);
      flows.emplace_back(from, std::max(from, to));
    }
    return flows;
  }
  return flows;
}

// The flow number of "kindle:flow:NNNN?mime=text/css" (base 32 digits) in
// the tag, or -1.
int64_t StyleFlowOf(const std::string& tag) {
  static const char kLink[] = "kindle:flow:";
  const size_t at = tag.find(kLink);
  if (at == std::string::npos) return -1;
  size_t p = at + sizeof kLink - 1;
  int64_t number = 0;
  int digits = 0;
  for (; p < tag.size() && digits < 8; ++p, ++digits) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tag[p])));
    if (c >= '0' && c <= '9') number = number * 32 + (c - '0');
    else if (c >= 'A' && c <= 'V') number = number * 32 + (c - 'A' + 10);
    else break;
  }
  if (digits == 0 || tag.compare(p, 14, "?mime=text/css") != 0) return -1;
  return number;
}

}  // namespace

int MobiReader_InlineStyleFlows(VKRHANDLE file, MobiReader* reader) {
  if (!reader || reader->version < 8 || !reader->text.Bytes()) return 1;
  try {
    const auto flows = FlowRanges(file, reader);
    if (flows.size() < 2) return 1;
    const char* text = reinterpret_cast<const char*>(reader->text.Bytes());
    const std::string markup(text + flows[0].first, flows[0].second - flows[0].first);
    std::string out;
    out.reserve(markup.size());
    size_t at = 0;
    for (size_t link; (link = markup.find("<link", at)) != std::string::npos;) {
      const size_t close = markup.find('>', link);
      if (close == std::string::npos) break;
      const int64_t flow = StyleFlowOf(markup.substr(link, close + 1 - link));
      out.append(markup, at, link - at);
      if (flow > 0 && static_cast<uint64_t>(flow) < flows.size()) {
        const auto& range = flows[static_cast<size_t>(flow)];
        out += "<style>";
        out.append(text + range.first, range.second - range.first);
        out += "</style>";
      } else {
        out.append(markup, link, close + 1 - link);
      }
      at = close + 1;
    }
    out.append(markup, at, std::string::npos);
    reader->text.length = 0;
    return reader->text.AppendBytes(out.data(), out.size());
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}
