/*
 * Opens a font from a file or a memory buffer, finds where the chosen face starts and loads that
 * face's table directory. Both open methods set faceOffset and then call ReadDirectory, which
 * fills the records that FindRecord and ReadTable search. A non-empty buffer takes precedence over
 * the file wherever bytes are fetched. Record offsets count from the start of the source, not from
 * the face, so table reads do not add faceOffset. Methods returning int give 1 for success, while
 * ReadTable returns a byte count or length.
 */
#include "DocWrtTtf/TtfParser.h"

#include <fcntl.h>

#include <algorithm>

#include "vkkrn.h"

namespace {
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
}  // namespace

// Succeeds only when all count bytes arrive; a short read is an error, so callers never parse a
// partly filled header.
int TtfParser::ReadFileAt(int64_t position, void* out, int32_t count) const {
  if (V_RedirectedSeek(file, position, VK_SEEK_SET) != position) return V_OsGetLastError(VK_ERR_FILE_READ);
  int32_t got = V_RedirectedRead(file, out, count);
  if (got < 0) return got;
  if (got != count) return V_OsGetLastError(VK_ERR_FILE_READ);
  return 1;
}

int TtfParser::OpenFile(const char* path, int32_t face) {
  Clear();
  file = V_RedirectedOpenA(path, O_RDONLY, 0400);
  if (file == VK_INVALID_RHANDLE || file == 0) {
    // A handle of 0 is folded into the invalid value too, so that Clear and HasSource have one
    // value to test.
    file = VK_INVALID_RHANDLE;
    return V_OsGetLastError(VK_ERR_FILE_OPEN);
  }
  fileSize = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (fileSize < 0) fileSize = 0;
  uint8_t header[12];
  int rc = ReadFileAt(0, header, 12);
  if (rc != 1) return rc;
  faceIndex = face;
  if (std::memcmp(header, "ttcf", 4) == 0) {
    isCollection = 1;
    faceCount = static_cast<int32_t>(Be32(header + 8));
  } else {
    isCollection = 0;
    faceCount = 1;
  }
  // A negative face asks only for the collection flag and face count; no directory is loaded.
  if (face < 0) return 1;
  if (face >= faceCount) return VK_ERR_INVALID_PARAMETER;
  if (!isCollection) {
    faceOffset = 0;
    return ReadDirectory();
  }
  // The face's entry in the offset array must lie inside the file. Face 2 occupies bytes 20 to 23,
  // so at least 12 + 4 * 3 = 24 bytes are needed.
  if (fileSize < 12 + 4 * int64_t(face + 1)) return VK_ERR_TTF_DIRECTORY;
  uint8_t offset[4];
  rc = ReadFileAt(12 + 4 * int64_t(face), offset, 4);
  if (rc != 1) return rc;
  faceOffset = Be32(offset);
  return ReadDirectory();
}

int TtfParser::OpenBuffer(const uint8_t* data, uint64_t length, int32_t face) {
  if (!data || length < 12) return VK_ERR_INVALID_PARAMETER;
  bool collection = std::memcmp(data, "ttcf", 4) == 0;
  if (!collection && std::memcmp(data, "\0\1\0\0", 4) != 0 && std::memcmp(data, "OTTO", 4) != 0)
    return VK_ERR_FORMAT;
  faceIndex = face;
  buffer.length = 0;
  int rc = buffer.AppendBytes(data, length);
  if (rc != 1) return rc;
  if (!collection) {
    isCollection = 0;
    faceCount = 1;
    faceOffset = 0;
    return ReadDirectory();
  }
  uint16_t major = Be16(data + 4), minor = Be16(data + 6);
  if ((major != 1 && major != 2) || minor != 0) return VK_ERR_NOT_AVAILABLE;
  isCollection = 1;
  uint32_t fonts = Be32(data + 8);
  // A collection given as a buffer needs at least two fonts, and the upper limit keeps the cast to
  // int32_t below from going negative.
  if (fonts <= 1 || fonts > INT32_MAX) return VK_ERR_FORMAT;
  faceCount = static_cast<int32_t>(fonts);
  if (face < 0 || face >= faceCount) return VK_ERR_INVALID_PARAMETER;
  // Checked before the array is sized, so the font count from the header cannot ask for more
  // entries than the data holds.
  if (length < 12 + 4 * uint64_t(fonts)) return VK_ERR_TTF_DIRECTORY;
  faceOffsets.Clear();
  rc = faceOffsets.Resize(fonts);
  if (rc != 1) return rc;
  for (uint32_t i = 0; i < fonts; ++i) faceOffsets[i] = Be32(buffer.Bytes() + 12 + 4 * i);
  faceOffset = faceOffsets[face];
  return ReadDirectory();
}

int TtfParser::ReadDirectory() {
  int64_t size = SourceSize();
  // The sum is done in 64 bits; in 32 bits a large faceOffset could wrap and pass the test.
  if (size < int64_t(faceOffset) + 12) return VK_ERR_TTF_DIRECTORY;
  uint8_t header[12];
  if (buffer.length) {
    std::memcpy(header, buffer.Bytes() + faceOffset, 12);
  } else {
    int rc = ReadFileAt(faceOffset, header, 12);
    if (rc != 1) return rc;
  }
  uint16_t tables = Be16(header + 4);
  if (tables == 0) return VK_ERR_FORMAT;
  // The whole directory must be present before records are allocated: 10 tables at face offset 0
  // need 12 + 160 = 172 bytes.
  if (size < int64_t(faceOffset) + 12 + 16 * int64_t(tables)) return VK_ERR_TTF_DIRECTORY;
  records.Clear();
  int rc = records.Resize(tables);
  if (rc != 1) return rc;
  const uint8_t* raw;
  // Declared outside the branch because raw points into it until the loop below ends.
  AccountedBuffer fileBytes;
  if (buffer.length) {
    raw = buffer.Bytes() + faceOffset + 12;
  } else {
    rc = fileBytes.Resize(16u * tables);
    if (rc != 1) return rc;
    rc = ReadFileAt(int64_t(faceOffset) + 12, fileBytes.Bytes(), 16 * tables);
    if (rc != 1) return rc;
    raw = fileBytes.Bytes();
  }
  for (uint32_t i = 0; i < tables; ++i) {
    const uint8_t* p = raw + 16 * i;
    TtfTableRecord& r = records[i];
    // The tag is copied without a byte swap to match what TtfTag builds, so FindRecord can compare
    // plain integers. The other three fields are numbers and are converted.
    std::memcpy(&r.tag, p, 4);
    r.checkSum = Be32(p + 4);
    r.offset = Be32(p + 8);
    r.length = Be32(p + 12);
  }
  return 1;
}

const TtfTableRecord* TtfParser::FindRecord(uint32_t tag) const {
  for (uint64_t i = 0; i < records.Count(); ++i)
    if (records[i].tag == tag) return &records[i];
  return nullptr;
}

// Tag 0 addresses the whole source. The result may be smaller than the requested length, so
// callers must compare: a record of 100 bytes at 950 in a 1000-byte source counts as 50, and
// asking for 20 bytes at offset 40 returns 10.
int64_t TtfParser::ReadTable(uint32_t tag, uint32_t offset, void* out, uint32_t length) const {
  if (!buffer.length && file == VK_INVALID_RHANDLE) return -261;
  uint64_t start, tableLength;
  if (tag == 0) {
    start = 0;
    tableLength = static_cast<uint64_t>(SourceSize());
  } else {
    const TtfTableRecord* r = FindRecord(tag);
    if (!r) return 0;
    start = r->offset;
    // A record may claim more than the source holds: the table is what is there.
    uint64_t size = static_cast<uint64_t>(SourceSize());
    tableLength = start >= size ? 0 : std::min<uint64_t>(r->length, size - start);
  }
  if (!out) return static_cast<int64_t>(tableLength);
  if (offset >= tableLength) return VK_ERR_INVALID_PARAMETER;
  uint64_t count = std::min<uint64_t>(length, tableLength - offset);
  uint64_t from = start + offset;
  if (buffer.length) {
    if (from >= buffer.length) return 0;
    count = std::min<uint64_t>(count, buffer.length - from);
    std::memcpy(out, buffer.Bytes() + from, count);
    return static_cast<int64_t>(count);
  }
  if (V_RedirectedSeek(file, static_cast<int64_t>(from), VK_SEEK_SET) != static_cast<int64_t>(from)) return 0;
  int32_t got = V_RedirectedRead(file, out, static_cast<int32_t>(count));
  return got;
}

// Returns to the state without a source, so it can run again from the destructor or before another
// OpenFile. faceIndex keeps its old value.
void TtfParser::Clear() {
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  file = VK_INVALID_RHANDLE;
  fileSize = 0;
  MemBuffer_Free(&buffer);
  MemBuffer_Free(&faceOffsets);
  MemBuffer_Free(&records);
  isCollection = 0;
  faceCount = 0;
  faceOffset = 0;
}
