/*
 * Reads a TrueType font from the drawing library (mode 1) or from an attached buffer or file (mode
 * -1) and writes it out as a new font. Reads go through ReadTableData, which keeps a separate
 * position for each table id in readPos; writes go through one buffered output. LoadTables reads
 * the tables in order of dependency, and Save writes them, then goes back to fill in the directory
 * and the checksums. Methods that return a status use 1 for success.
 */
#include "DocWrtTtf/FontObj.h"

#include <fcntl.h>

#include <algorithm>
#include <iterator>

#include "vkdrw.h"
#include "vkkrn.h"

namespace {

struct TableIdInfo {
  const char* tag;
  uint32_t drawingTable;
};
// Indexed by table id, so the order must follow the id constants. From head to cmap the drawing
// library's number is one less than the index, but post is 13 at index 13. The first entry has no
// tag, so TagOfId answers 0 for it.
constexpr TableIdInfo kTableIds[kTableIdCount] = {
    {nullptr, 12}, {"head", 0}, {"hhea", 1}, {"loca", 2}, {"maxp", 3}, {"cvt ", 4}, {"prep", 5},
    {"glyf", 6},   {"hmtx", 7}, {"fpgm", 8}, {"name", 9}, {"OS/2", 10}, {"cmap", 11}, {"post", 13},
};

uint32_t DrawingTableOf(uint32_t id) { return id < kTableIdCount ? kTableIds[id].drawingTable : 12; }
uint32_t TagOfId(uint32_t id) { return id < kTableIdCount && kTableIds[id].tag ? TtfTag(kTableIds[id].tag) : 0; }

// Zero for an unknown type, which makes ReadFields and WriteFields skip it without moving in the
// record or the stream.
uint32_t FieldSize(uint8_t type) {
  switch (type) {
    case kFieldU8: case kFieldByte: return 1;
    case kFieldU16: case kFieldI16: case kFieldFWord: case kFieldUFWord: case kFieldReserved: return 2;
    case kFieldU32: case kFieldI32: case kFieldFixed: return 4;
    case kFieldDateTime: return 8;
    default: return 0;
  }
}

}  // namespace

uint32_t TtfRequestStyle(const LOGFONT& request) {
  uint32_t style = 0;
  if (request.lfWeight >= 700) style |= vkdrw::FontStyleBold;
  if (request.lfItalic) style |= vkdrw::FontStyleItalic;
  if (request.lfUnderline) style |= vkdrw::FontStyleUnderline;
  if (request.lfStrikeOut) style |= vkdrw::FontStyleStrikeout;
  return style;
}

// Scales lfHeight from 72 units per inch to the engine's dpi and cuts toward zero: height 10 at 96
// dpi gives 13.33 and so 13, height -10 gives -13.
double TtfRequestEmSize(vkdrw::Engine* engine, const LOGFONT& request) {
  return static_cast<double>(static_cast<int64_t>(engine->GetDpi() * request.lfHeight / 72.0));
}

FontObj::~FontObj() {
  Release();
  // Release ignores a failed CloseOutput, which leaves outputOpen set. The failed flush has
  // already emptied the buffer count, so this second attempt can close the handle.
  if (outputOpen) CloseOutput();
  ReleaseSource();
  parser.Clear();
}

void FontObj::SetRequest(const LOGFONT* logFont, int32_t sourceMode) {
  if (logFont) request = *logFont;
  mode = sourceMode;
}

int FontObj::AttachBuffer(const uint8_t* data, uint64_t length, int32_t face) {
  if (!data) return VK_ERR_NULL_POINTER;
  if (length < 16) return VK_ERR_BUFFER_TOO_SMALL;
  mode = -1;
  recordsCached_ = 0;
  return parser.OpenBuffer(data, length, face);
}

int FontObj::AttachFile(const char* path, int32_t face) {
  if (!path) return VK_ERR_NULL_POINTER;
  mode = -1;
  recordsCached_ = 0;
  return parser.OpenFile(path, face);
}

int FontObj::OpenSource() {
  if (mode == 1) {
    vkdrw::Engine* created = nullptr;
    int rc = TtfCreateEngine(&created);
    if (rc != 1 || !created) return rc;
    vkdrw::Font* font = nullptr;
    rc = created->CreateFont(&font, nullptr, request.lfFaceName, TtfRequestStyle(request),
                             TtfRequestEmSize(created, request));
    // The members are set only once engine and font both exist, so a failed font takes its engine
    // with it and leaves nothing for CloseSource to release.
    if (rc != 1) {
      TtfDestroyEngine(created);
      return rc;
    }
    engine = created;
    drawingFont = font;
  } else if (mode == -1) {
    if (!parser.buffer.length) return VK_ERR_NO_OUTPUT;
  }
  sourceOpened = 1;
  return 1;
}

// mode must still be the one used at opening, because it decides whether the font and engine are
// released. The font goes first, as it is disposed of through the engine.
void FontObj::CloseSource() {
  if (mode == 1) {
    if (drawingFont && engine) engine->DisposeObject(drawingFont);
    drawingFont = nullptr;
    if (engine) TtfDestroyEngine(engine);
    engine = nullptr;
  }
  // Dropping the copies makes the next opening fetch the tables afresh; a flag left set would let
  // DrawingRead answer from a freed buffer.
  for (uint32_t i = 0; i < kTableIdCount; ++i) {
    MemBuffer_Free(&drawingTables_[i]);
    drawingTableLoaded_[i] = 0;
  }
  sourceOpened = 0;
}

void FontObj::ReleaseSource() {
  if (sourceOpened) CloseSource();
}

void FontObj::BeginAccess() {
  busy = 1;
  std::fill(std::begin(readPos), std::end(readPos), 0u);
}

// The drawing library hands out whole tables; fetch each once per opening
// and answer reads at any position from the copy, as the library would.
int FontObj::DrawingRead(uint32_t id, void* out, uint32_t length, int64_t* count) {
  uint32_t table = DrawingTableOf(id);
  // One call asks for the size and a second fills the copy. The flag is set after both, so a
  // failed fetch is tried again, while an empty table counts as loaded.
  if (!drawingTableLoaded_[id]) {
    uint32_t size = 0;
    int rc = drawingFont->GetFontData(engine, table, 0, nullptr, &size);
    if (rc != 1) return rc;
    AccountedBuffer& copy = drawingTables_[id];
    rc = copy.Resize(size);
    if (rc != 1) return rc;
    if (size) {
      uint32_t got = size;
      rc = drawingFont->GetFontData(engine, table, 0, copy.Bytes(), &got);
      if (rc != 1) return rc;
    }
    drawingTableLoaded_[id] = 1;
  }
  const AccountedBuffer& copy = drawingTables_[id];
  uint32_t position = readPos[id];
  if (position > copy.length) return VK_ERR_BAD_POSITION;
  uint64_t available = copy.length - position;
  // A null out is a size query: it reports what lies beyond the current position and does not move
  // it.
  if (!out) {
    *count = static_cast<int64_t>(available);
    return 1;
  }
  if (length > available) return VK_ERR_FILE_READ;
  std::memcpy(out, copy.Bytes() + position, length);
  *count = length;
  readPos[id] += length;
  return 1;
}

// A result of 1 does not mean that bytes arrived: without a font or engine, and in modes other
// than 1 and -1, it answers 1 with count 0 and out untouched. Callers have to compare count with
// what they asked for.
int FontObj::ReadTableData(uint32_t id, void* out, uint32_t length, int64_t* count) {
  *count = 0;
  if (id >= kTableIdCount) id = kTableWhole;
  if (mode == 1) {
    if (!drawingFont || !engine) return 1;
    return DrawingRead(id, out, length, count);
  }
  if (mode == -1) {
    *count = parser.ReadTable(TagOfId(id), readPos[id], out, length);
    // The position moves by the length asked for, not by count, so after a short read the fields
    // that follow keep their offsets.
    if (out) readPos[id] += length;
    return 1;
  }
  if (out) readPos[id] += length;
  return 1;
}

// The new position stays in force for later sequential reads. Unlike ReadValue, this reports a
// short read as an error and does not fill with zeros.
int FontObj::ReadTableDataAt(uint32_t id, uint32_t offset, void* out, uint32_t length) {
  readPos[id] = offset;
  int64_t count = 0;
  int rc = ReadTableData(id, out, length, &count);
  if (rc != 1) return rc;
  return count < static_cast<int64_t>(length) ? VK_ERR_TTF_SHORT_DATA : 1;
}

int FontObj::TableLength(uint32_t id, uint32_t* length) {
  readPos[id] = 0;
  int64_t size = 0;
  int rc = ReadTableData(id, nullptr, 0, &size);
  if (rc != 1) return rc;
  *length = size > 0 ? static_cast<uint32_t>(size) : 0;
  return 1;
}

uint64_t FontObj::Remaining(uint32_t id) {
  int64_t size = 0;
  uint32_t position = readPos[id];
  if (mode == 1) {
    // DrawingRead counts from the current position and rejects one past the end, so the size is
    // asked for at 0 and the position put back. A table of 100 bytes at position 40 then has 60
    // remaining.
    readPos[id] = 0;
    if (ReadTableData(id, nullptr, 0, &size) != 1) size = 0;
    readPos[id] = position;
  } else if (ReadTableData(id, nullptr, 0, &size) != 1) {
    size = 0;
  }
  return size > static_cast<int64_t>(position) ? static_cast<uint64_t>(size) - position : 0;
}

int FontObj::ReadValue(uint32_t id, uint32_t size, uint32_t* value) {
  uint8_t b[4] = {0, 0, 0, 0};
  int64_t count = 0;
  int rc = ReadTableData(id, b, size, &count);
  if (rc != 1) return rc;
  // Bytes that did not arrive count as zero, and a negative count is taken as none. If only the
  // first byte, 0x12, of a two-byte value is there, the result is 0x1200.
  if (count < static_cast<int64_t>(size)) std::memset(b + std::max<int64_t>(count, 0), 0, size - std::max<int64_t>(count, 0));
  uint32_t v = 0;
  for (uint32_t i = 0; i < size; ++i) v = v << 8 | b[i];
  *value = v;
  return 1;
}

int FontObj::ReadU16(uint32_t id, uint16_t* value) {
  uint32_t v = 0;
  int rc = ReadValue(id, 2, &v);
  *value = static_cast<uint16_t>(v);
  return rc;
}

int FontObj::ReadArray16(uint32_t id, uint16_t* out, uint32_t count) {
  if (count == 0) return 1;
  uint8_t* raw = reinterpret_cast<uint8_t*>(out);
  int64_t got = 0;
  int rc = ReadTableData(id, raw, 2 * count, &got);
  if (rc != 1) return rc;
  uint64_t valid = got > 0 ? static_cast<uint64_t>(got) : 0;
  if (valid < 2ull * count) std::memset(raw + valid, 0, 2ull * count - valid);
  // Converted in place: element i is built from its own two bytes before it is stored, so no later
  // element is disturbed. Values past the end of the table come out as 0.
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
  return 1;
}

// The record must be laid out without padding, because host moves by the same sizes as the stream.
// A failure leaves the fields before it already stored.
int FontObj::ReadFields(uint32_t id, const uint8_t* types, uint32_t fieldCount, void* record) {
  uint8_t* host = static_cast<uint8_t*>(record);
  for (uint32_t i = 0; i < fieldCount; ++i) {
    uint8_t type = types[i];
    uint32_t size = FieldSize(type);
    if (size == 0) continue;
    // Kept as two halves, high half first, each in host byte order: a fixed 1.5 becomes the 16-bit
    // values 1 and 0x8000. WriteFields relies on the same layout.
    if (type == kFieldDateTime || type == kFieldFixed) {
      uint32_t halfSize = size / 2;
      for (int half = 0; half < 2; ++half) {
        uint32_t v = 0;
        int rc = ReadValue(id, halfSize, &v);
        if (rc != 1) return rc;
        if (halfSize == 4) std::memcpy(host, &v, 4);
        else { uint16_t s = static_cast<uint16_t>(v); std::memcpy(host, &s, 2); }
        host += halfSize;
      }
      continue;
    }
    uint32_t v = 0;
    int rc = ReadValue(id, size, &v);
    if (rc != 1) return rc;
    // The bytes are read to keep the position right, but their value is dropped.
    if (type == kFieldReserved) v = 0;
    if (size == 1) *host = static_cast<uint8_t>(v);
    else if (size == 2) { uint16_t s = static_cast<uint16_t>(v); std::memcpy(host, &s, 2); }
    else std::memcpy(host, &v, 4);
    host += size;
  }
  return 1;
}

int FontObj::WriteFields(const uint8_t* types, uint32_t fieldCount, const void* record) {
  const uint8_t* host = static_cast<const uint8_t*>(record);
  for (uint32_t i = 0; i < fieldCount; ++i) {
    uint8_t type = types[i];
    uint32_t size = FieldSize(type);
    if (size == 0) continue;
    int rc = 1;
    if (type == kFieldDateTime) {
      uint32_t hi, lo;
      std::memcpy(&hi, host, 4);
      std::memcpy(&lo, host + 4, 4);
      rc = WriteU32(hi);
      if (rc == 1) rc = WriteU32(lo);
    } else if (type == kFieldFixed) {
      uint16_t in, fr;
      std::memcpy(&in, host, 2);
      std::memcpy(&fr, host + 2, 2);
      rc = WriteU16(in);
      if (rc == 1) rc = WriteU16(fr);
    } else if (type == kFieldReserved) {
      rc = WriteU16(0);
    } else if (size == 1) {
      rc = WriteU8(*host);
    } else if (size == 2) {
      uint16_t v;
      std::memcpy(&v, host, 2);
      rc = WriteU16(v);
    } else {
      uint32_t v;
      std::memcpy(&v, host, 4);
      rc = WriteU32(v);
    }
    if (rc != 1) return rc;
    host += size;
  }
  return 1;
}

// The integer writers shift the bytes out by hand, so the output is big-endian on any host.
int FontObj::WriteU8(uint32_t value) {
  uint8_t b = static_cast<uint8_t>(value);
  return Write(&b, 1);
}
int FontObj::WriteU16(uint32_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(b, 2);
}
int FontObj::WriteU24(uint32_t value) {
  uint8_t b[3] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(b, 3);
}
int FontObj::WriteU32(uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(b, 4);
}
int FontObj::WriteArray16(const uint16_t* values, uint32_t count) {
  uint8_t chunk[512];
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = std::min<uint32_t>(count - done, sizeof chunk / 2);
    for (uint32_t i = 0; i < n; ++i) {
      chunk[2 * i] = static_cast<uint8_t>(values[done + i] >> 8);
      chunk[2 * i + 1] = static_cast<uint8_t>(values[done + i]);
    }
    int rc = Write(chunk, 2 * n);
    if (rc != 1) return rc;
    done += n;
  }
  return 1;
}
int FontObj::WriteZeros(uint32_t count) {
  static const uint8_t zeros[16] = {};
  while (count) {
    uint32_t n = std::min<uint32_t>(count, sizeof zeros);
    int rc = Write(zeros, n);
    if (rc != 1) return rc;
    count -= n;
  }
  return 1;
}

int FontObj::ReadDirectory() {
  recordsCached_ = 0;
  if (parser.records.Count()) {
    uint64_t n = parser.records.Count();
    auto* copy = static_cast<TtfTableRecord*>(V_LocalAlloc(n, sizeof(TtfTableRecord), VK_SRC));
    if (!copy) return VK_ERR_NO_MEMORY;
    std::memcpy(copy, parser.records.Items(), n * sizeof(TtfTableRecord));
    // The old list is freed only after the new one is allocated, so running out of memory leaves
    // records usable.
    if (records) V_LocalFree(records, VK_SRC);
    records = copy;
    numTables = static_cast<uint16_t>(n);
    sfntVersion = 0;
    searchRange = entrySelector = rangeShift = 0;
    return 1;
  }
  readPos[kTableWhole] = 0;
  uint32_t version = 0;
  uint16_t tables = 0, a = 0, b = 0, c = 0;
  int rc = ReadU32(kTableWhole, &version);
  if (rc == 1) rc = ReadU16(kTableWhole, &tables);
  if (rc == 1) rc = ReadU16(kTableWhole, &a);
  if (rc == 1) rc = ReadU16(kTableWhole, &b);
  if (rc == 1) rc = ReadU16(kTableWhole, &c);
  if (rc != 1) return rc;
  sfntVersion = version;
  numTables = tables;
  searchRange = a;
  entrySelector = b;
  rangeShift = c;
  auto* list = static_cast<TtfTableRecord*>(V_LocalAlloc(tables ? tables : 1, sizeof(TtfTableRecord), VK_SRC));
  if (!list) return VK_ERR_NO_MEMORY;
  if (records) V_LocalFree(records, VK_SRC);
  // Stored before it is filled, so if a read fails halfway the list still has an owner and Release
  // frees it.
  records = list;
  for (uint32_t i = 0; i < tables; ++i) {
    rc = ReadU32(kTableWhole, &list[i].tag);
    if (rc == 1) rc = ReadU32(kTableWhole, &list[i].checkSum);
    if (rc == 1) rc = ReadU32(kTableWhole, &list[i].offset);
    if (rc == 1) rc = ReadU32(kTableWhole, &list[i].length);
    if (rc != 1) return rc;
  }
  return 1;
}

// Order matters: loca needs the offset format from head and the glyph count from maxp, and hmtx
// needs the metric count from hhea. After the first error the remaining steps do nothing, but
// EndAccess and ReleaseSource still run.
int FontObj::LoadTables() {
  BeginAccess();
  int rc = ReadDirectory();
  // A tolerated code lets an optional table fail to load without stopping the later steps, which
  // is why r is kept apart from rc. Passing 1 tolerates nothing beyond success.
  auto step = [&](VFontTable& table, int tolerated) {
    if (rc != 1) return;
    int r = table.Read(*this);
    if (r != 1 && r != tolerated) rc = r;
  };
  step(head, 1);
  step(hhea, 1);
  step(maxp, 1);
  if (rc == 1) {
    loca.format = head.loaded && head.rec.indexToLocFormat ? 1 : 0;
    loca.numGlyphs = maxp.rec.numGlyphs;
  }
  step(loca, 1);
  if (rc == 1) {
    hmtx.numGlyphs = maxp.rec.numGlyphs;
    hmtx.numberOfHMetrics = hhea.rec.numberOfHMetrics;
  }
  step(hmtx, 1);
  if (rc == 1) {
    glyf.numGlyphs = maxp.rec.numGlyphs;
    glyf.loca = &loca;
  }
  step(cmap, VK_ERR_TTF_NO_TABLE);
  step(fpgm, -32);
  step(cvt, -32);
  step(prep, -32);
  step(name, VK_ERR_TTF_NO_TABLE);
  if (rc == 1) rc = os2.Read(*this);
  EndAccess();
  ReleaseSource();
  return rc;
}

int FontObj::OpenOutput(const char* path) {
  // Read access is needed too, because SumOutput reads the written tables back for their
  // checksums.
  output = V_RedirectedOpenA(path, O_RDWR | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
  if (output == VK_INVALID_RHANDLE || output == 0) {
    output = VK_INVALID_RHANDLE;
    return VK_ERR_FILE_OPEN;
  }
  int rc = writeBuffer.Reserve(kTtfWriteBufferSize);
  if (rc != 1) {
    // outputOpen is not set yet, so no later CloseOutput would release this handle.
    V_RedirectedClose(output);
    output = VK_INVALID_RHANDLE;
    return rc;
  }
  writeBuffer.length = 0;
  writeFree = kTtfWriteBufferSize;
  outputOpen = 1;
  outputFilePos_ = 0;
  return 1;
}

// A write larger than the whole buffer goes straight to the file after a flush. One that exceeds
// the free space is split: with 10 bytes free, a write of 30 puts 10 into the buffer, which goes
// out full, and 20 start the next one.
int FontObj::Write(const void* bytes, uint32_t count) {
  if (!outputOpen) return VK_ERR_FILE_WRITE;
  if (count == 0) return 1;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (count > kTtfWriteBufferSize) {
    int rc = Flush();
    if (rc != 1) return rc;
    if (V_RedirectedWriteBig(output, p, count) != count) return VK_ERR_FILE_WRITE;
    outputFilePos_ += count;
    return 1;
  }
  if (count <= writeFree) {
    std::memcpy(writeBuffer.Bytes() + writeBuffer.length, p, count);
    writeBuffer.length += count;
    writeFree -= count;
    return 1;
  }
  uint32_t first = writeFree;
  std::memcpy(writeBuffer.Bytes() + writeBuffer.length, p, first);
  if (V_RedirectedWrite(output, writeBuffer.Bytes(), kTtfWriteBufferSize) != int32_t(kTtfWriteBufferSize))
    return VK_ERR_FILE_WRITE;
  outputFilePos_ += kTtfWriteBufferSize;
  std::memcpy(writeBuffer.Bytes(), p + first, count - first);
  writeBuffer.length = count - first;
  writeFree = kTtfWriteBufferSize - static_cast<uint32_t>(writeBuffer.length);
  return 1;
}

// The position as a caller sees it: 4096 bytes in the file and 100 still buffered give 4196.
int64_t FontObj::Tell() {
  if (!outputOpen) return 0;
  return outputFilePos_ + static_cast<int64_t>(writeBuffer.length);
}

int FontObj::Flush() {
  if (!outputOpen) return VK_ERR_FILE_WRITE;
  if (writeBuffer.length) {
    int32_t n = static_cast<int32_t>(writeBuffer.length);
    // Reset before the write, so a failed flush is not repeated: the next call finds nothing
    // pending and succeeds. The bytes themselves stay in place for the write below.
    writeBuffer.length = 0;
    writeFree = kTtfWriteBufferSize;
    if (V_RedirectedWrite(output, writeBuffer.Bytes(), n) != n) return V_OsGetLastError(VK_ERR_FILE_WRITE);
    outputFilePos_ += n;
  }
  return 1;
}

int FontObj::Seek(int64_t position) {
  // Pending bytes belong at the old position, so they must go out before the move.
  int rc = Flush();
  if (rc != 1) return rc;
  if (V_RedirectedSeek(output, position, VK_SEEK_SET) != position) return VK_ERR_FILE_SEEK;
  outputFilePos_ = position;
  return 1;
}

// Reads at the file position and knows nothing of buffered bytes, so a Seek, which flushes, has to
// come first.
int FontObj::ReadBack(void* out, uint32_t count) {
  if (!outputOpen) return VK_ERR_FILE_WRITE;
  int32_t got = V_RedirectedRead(output, out, static_cast<int32_t>(count));
  if (got > 0) outputFilePos_ += got;
  return got == int32_t(count) ? 1 : VK_ERR_FILE_READ;
}

int FontObj::CloseOutput() {
  int rc = Flush();
  if (rc != 1) return rc;
  outputOpen = 0;
  MemBuffer_Free(&writeBuffer);
  writeFree = kTtfWriteBufferSize;
  V_RedirectedClose(output);
  output = VK_INVALID_RHANDLE;
  return 1;
}

// Adds up big-endian 32-bit words of the written output, then returns to the earlier position. A
// length of 5 is rounded up to 8, since checksums include the zero padding. The answer is also 0
// on failure.
uint32_t FontObj::SumOutput(int64_t start, uint64_t length) {
  int64_t remembered = Tell();
  if (Seek(start) != 1) return 0;
  // The size is a multiple of 4, so no word straddles two full chunks.
  uint8_t chunk[1096];
  uint32_t sum = 0;
  uint64_t left = (length + 3) & ~uint64_t(3);
  bool failed = false;
  while (left && !failed) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, sizeof chunk));
    std::memset(chunk, 0, n);
    // The padding after the last table may not exist yet: read what is there.
    int64_t got = V_RedirectedReadBig(output, chunk, n);
    if (got < 0) failed = true;
    else outputFilePos_ += got;
    for (uint32_t i = 0; i + 4 <= n; i += 4)
      sum += uint32_t(chunk[i]) << 24 | uint32_t(chunk[i + 1]) << 16 | uint32_t(chunk[i + 2]) << 8 | chunk[i + 3];
    left -= n;
    if (got < n) break;
  }
  Seek(remembered);
  return failed ? 0 : sum;
}

uint32_t FontObj::ComputeFileChecksum() { return SumOutput(0, fontLength); }

uint32_t VFontTable::ComputeWrittenChecksum(FontObj& font) const {
  return font.SumOutput(savedOffset, savedLength);
}

namespace {
// Written tables in directory order, with whether each is listed.
struct WrittenTable {
  const char* tag;
  const VFontTable* table;
};
}  // namespace

// Save calls this twice. The first pass only reserves space, since offsets and checksums are not
// known yet; the second returns to fontStart, writes the real entries and goes back to where it
// was.
int FontObj::WriteDirectory(const TtfSaveOptions& options, bool secondPass) {
  auto optional = [&](const VFontTable& t, uint32_t omit) { return !omit && t.savedLength != 0; };
  if (!secondPass) {
    fontStart = static_cast<uint32_t>(Tell());
    // The eight are head, hhea, maxp, hmtx, glyf, loca, cmap and name. Four optional tables bring
    // the count to at most 12, which is the room in spaces.
    uint32_t count = 8;
    if (!options.omitFpgm && fpgm.length) ++count;
    if (!options.omitCvt && cvt.length) ++count;
    if (!options.omitPrep && prep.length) ++count;
    if (os2.length) ++count;
    uint8_t spaces[12 + 16 * 12];
    std::memset(spaces, 0x20, sizeof spaces);
    return Write(spaces, 12 + 16 * count);
  }
  int64_t remembered = Tell();
  const WrittenTable all[] = {
      {"head", &head}, {"hhea", &hhea}, {"maxp", &maxp}, {"hmtx", &hmtx}, {"glyf", &glyf}, {"loca", &loca},
      {"cmap", &cmap}, {optional(fpgm, options.omitFpgm) ? "fpgm" : nullptr, &fpgm},
      {optional(cvt, options.omitCvt) ? "cvt " : nullptr, &cvt},
      {optional(prep, options.omitPrep) ? "prep" : nullptr, &prep}, {"name", &name},
      {os2.savedLength ? "OS/2" : nullptr, &os2},
  };
  AccountedArray<TtfTableRecord> list(16);
  int rc = 1;
  for (const WrittenTable& w : all) {
    if (!w.tag) continue;
    TtfTableRecord r;
    // Tags are copied in and written out as raw bytes, so host byte order cannot reverse them.
    std::memcpy(&r.tag, w.tag, 4);
    r.checkSum = w.table->ComputeWrittenChecksum(*this);
    r.offset = w.table->savedOffset;
    r.length = w.table->savedLength;
    rc = list.Append(r);
    if (rc != 1) break;
  }
  if (rc == 1) {
    // Readers may search the directory by halves, so entries must be in byte order of their tags:
    // OS/2 comes before cmap, as capitals sort first.
    std::sort(list.Items(), list.Items() + list.Count(),
              [](const TtfTableRecord& a, const TtfTableRecord& b) { return std::memcmp(&a.tag, &b.tag, 4) < 0; });
    uint32_t count = static_cast<uint32_t>(list.Count());
    rc = Seek(fontStart);
    if (rc == 1) rc = WriteU32(0x00010000);
    if (rc == 1) rc = WriteU16(count);
    // These search values hold for 8 to 15 tables: 128 is 16 * 8, and 3 is the base-2 logarithm of
    // 8. With 12 tables the range shift is 192 - 128 = 64.
    if (rc == 1) rc = WriteU16(128);
    if (rc == 1) rc = WriteU16(3);
    if (rc == 1) rc = WriteU16(16 * count - 128);
    for (uint64_t i = 0; rc == 1 && i < list.Count(); ++i) {
      uint8_t tag[4];
      std::memcpy(tag, &list[i].tag, 4);
      rc = Write(tag, 4);
      if (rc == 1) rc = WriteU32(list[i].checkSum);
      if (rc == 1) rc = WriteU32(list[i].offset);
      if (rc == 1) rc = WriteU32(list[i].length);
    }
  }
  int back = Seek(remembered);
  return rc == 1 ? back : rc;
}

int FontObj::Save(const char* path, const TtfSaveOptions& options) {
  // Tables already in memory are written as they stand, edits included. LoadTables ends by
  // releasing the source, so it is opened again below.
  if (!head.loaded) {
    int rc = LoadTables();
    if (rc != 1) return rc;
  }
  OpenSource();
  int rc = OpenOutput(path);
  if (rc != 1) {
    ReleaseSource();
    return rc;
  }
  rc = WriteDirectory(options, false);
  if (rc == 1) {
    // Selects long loca offsets. head is the first table written, so this has to be set before the
    // loop.
    head.rec.indexToLocFormat = 1;
    glyf.loca = &loca;
    VFontTable* order[] = {&head, &hhea, &maxp, &hmtx, &glyf, &loca, &cmap,
                           options.omitFpgm ? nullptr : &fpgm, options.omitCvt ? nullptr : &cvt,
                           options.omitPrep ? nullptr : &prep, &name, &os2};
    for (VFontTable* table : order) {
      if (!table) continue;
      // The second directory pass lists these tables by savedLength, so a value from an earlier
      // save must not survive.
      if (table == &cvt || table == &fpgm || table == &prep) table->savedLength = 0;
      rc = table->Write(*this);
      if (rc != 1) break;
    }
  }
  if (rc == 1) {
    // Taken before the padding, so a font of 1001 bytes keeps that length and gets 3 zero bytes
    // after it.
    fontLength = static_cast<uint32_t>(Tell());
    if (fontLength % 4) rc = WriteZeros(4 - fontLength % 4);
  }
  if (rc == 1) rc = WriteDirectory(options, true);
  if (rc == 1) {
    // The sum covers the directory, so it has to wait for the second pass. The result goes to the
    // adjustment field 8 bytes into head: a sum of 1 gives 0xB1B0AFB9. On 0, which is also
    // SumOutput's failure answer, the field stays as head wrote it.
    uint32_t sum = ComputeFileChecksum();
    if (sum != 0) {
      rc = Seek(head.savedOffset + 8);
      if (rc == 1) rc = WriteU32(0xB1B0AFBAu - sum);
      if (rc == 1) rc = Seek(fontLength);
    }
  }
  int closed = CloseOutput();
  if (outputOpen) {
    // A failed flush keeps the output open; drop it without writing.
    outputOpen = 0;
    writeBuffer.length = 0;
    V_RedirectedClose(output);
    output = VK_INVALID_RHANDLE;
  }
  ReleaseSource();
  return rc == 1 ? closed : rc;
}

// Save does its output through the V_Redirected calls, so it runs unchanged between the start and
// stop of the redirection. The caller's pointers are passed on for the results only after a
// success.
int FontObj::SaveToBuffer(void** buffer, int64_t* size, const TtfSaveOptions& options) {
  VKRHANDLE redirect = 0;
  int flags = *size ? 29 : 25;
  int rc = V_StartRedirectToBuffer(&redirect, nullptr, flags, *buffer, *size, *size);
  if (rc != 1) return rc;
  rc = Save("Memory", options);
  if (rc == 1) {
    V_StopRedirectToBuffer(redirect, buffer, size, nullptr);
    return 1;
  }
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return rc;
}

// Can be called again, as the destructor does after an explicit call: each step checks its own
// state first, and records is set to null.
int FontObj::Release() {
  if (busy) EndAccess();
  if (outputOpen) CloseOutput();
  ReleaseSource();
  if (records) V_LocalFree(records, VK_SRC);
  records = nullptr;
  return 1;
}
