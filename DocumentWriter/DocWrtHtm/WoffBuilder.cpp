// WOFF 1.0: the sfnt tables, each compressed with zlib when that shrinks it.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "WebFontPack.h"

namespace {

// Wraps an sfnt font held in memory as WOFF. WrEngine_MakeWoff checks the table directory first,
// and WrEngine_TableChecksum tells it whether the stored checksums still hold. Each table is then
// appended to the output, deflated or raw, and its directory entry is filled in at the same time.
// The header comes last because it needs the final size. The result is 1 on success, 0 for a font
// that cannot be wrapped and a negative status for bad arguments or lack of memory.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
uint32_t Round4(uint32_t v) { return (v + 3) & ~3u; }

bool IsHead(const uint8_t* tag) { return std::memcmp(tag, "head", 4) == 0 || std::memcmp(tag, "bhed", 4) == 0; }

struct Table {
  const uint8_t* entry;
  uint32_t tag, checksum, offset, length;
  size_t index;
};

}  // namespace

uint32_t WrEngine_TableChecksum(const uint8_t* entry, const uint8_t* font, size_t length) {
  uint32_t offset = Be32(entry + 8), size = Be32(entry + 12);
  uint64_t rounded = Round4(size);
  // Round4 wraps to 0 for sizes just below 2^32, so such sizes are refused here. A misaligned
  // table also yields 0, which is why the caller treats unaligned offsets separately.
  if (offset % 4 != 0 || offset + rounded > length || size > 0xFFFFFFF0u) return 0;
  uint32_t sum = 0;
  for (uint64_t i = 0; i < rounded; i += 4) sum += Be32(font + offset + i);
  if (IsHead(entry)) {
    if (rounded < 56) return 0;
    // The word at offset 8 of the head table depends on the checksum of the whole font, so it is
    // left out of the table's own sum.
    sum -= Be32(font + offset + 8);
  }
  return sum;
}

int WrEngine_MakeWoff(const uint8_t* font, size_t length, std::vector<uint8_t>* out) {
  if (!font || length == 0 || !out) return -13;
  try {
    if (length < 12 || length > 0x7FFFFFFF) return 0;
    uint16_t numTables = Be16(font + 4);
    if (numTables == 0 || 12 + 16ull * numTables > length) return 0;
    std::vector<Table> tables;
    bool pristine = Be32(font) == 0x00010000u, haveHead = false;
    uint32_t previous = 0;
    for (size_t i = 0; i < numTables; ++i) {
      const uint8_t* e = font + 12 + 16 * i;
      Table t{e, Be32(e), Be32(e + 4), Be32(e + 8), Be32(e + 12), i};
      // Tags must rise strictly, which also refuses duplicate tables.
      if (i > 0 && t.tag <= previous) return 0;
      previous = t.tag;
      if (IsHead(e)) {
        if (t.length < 54) return 0;
        haveHead = true;
      }
      if (uint64_t(t.offset) + t.length > length) return 0;
      if (t.checksum != WrEngine_TableChecksum(e, font, length)) pristine = false;
      tables.push_back(t);
    }
    if (!haveHead) return 0;
    // A signature covers the font as it was signed, so DSIG is dropped once checksums are
    // recomputed.
    if (!pristine)
      tables.erase(std::remove_if(tables.begin(), tables.end(),
                                  [](const Table& t) { return std::memcmp(t.entry, "DSIG", 4) == 0; }),
                   tables.end());
    const uint32_t n = static_cast<uint32_t>(tables.size());
    uint64_t sfntSize = 12 + 16ull * n;
    // Size of the unpacked font: two tables of 54 and 10 bytes give 12 + 32 + 56 + 12 = 112.
    for (const Table& t : tables) sfntSize += Round4(t.length);
    std::vector<uint8_t>& w = *out;
    w.assign(44 + 20 * size_t(n), 0);
    std::vector<size_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    // Data follows the offsets of the source font, while entry k of the directory keeps its place
    // in tag order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tables[a].offset < tables[b].offset; });
    std::vector<uint8_t> packed;
    for (size_t k : order) {
      const Table& t = tables[k];
      // Taken anew for each table, since the inserts below may move the buffer.
      uint8_t* d = w.data() + 44 + 20 * k;
      uint32_t checksum = pristine ? t.checksum : WrEngine_TableChecksum(t.entry, font, length);
      if (t.offset % 4 != 0) checksum = t.checksum;
      uLongf bound = compressBound(t.length);
      packed.resize(Round4(static_cast<uint32_t>(bound)));
      uLongf packedLength = bound;
      if (compress2(packed.data(), &packedLength, font + t.offset, t.length, 9) != Z_OK) return 0;
      uint32_t offset = static_cast<uint32_t>(w.size());
      Put32(d, t.tag);
      Put32(d + 4, offset);
      Put32(d + 12, t.length);
      Put32(d + 16, checksum);
      // Equal stored and original lengths mark a raw table, so deflated data must be strictly
      // shorter.
      if (packedLength < t.length) {
        Put32(d + 8, static_cast<uint32_t>(packedLength));
        w.insert(w.end(), packed.begin(), packed.begin() + packedLength);
      } else {
        Put32(d + 8, t.length);
        w.insert(w.end(), font + t.offset, font + t.offset + t.length);
      }
      w.resize(Round4(static_cast<uint32_t>(w.size())), 0);
    }
    uint8_t* h = w.data();
    std::memcpy(h, "wOFF", 4);
    std::memcpy(h + 4, font, 4);
    Put32(h + 8, static_cast<uint32_t>(w.size()));
    Put16(h + 12, static_cast<uint16_t>(n));
    Put32(h + 16, static_cast<uint32_t>(sfntSize));
    return 1;
  } catch (const std::bad_alloc&) {
    out->clear();
    return -1;
  }
}
