// The text of a book: records 1..T, stored as they are, PalmDOC-coded, or
// HUFF/CDIC-coded. The output never passes the header's text length, and
// that length never passes 4096 bytes per text record.
#include <cstring>
#include <new>
#include <vector>

#include "MobiReader.h"
#include "vkstatus.h"

namespace {

// The Huffman tables are read low byte first, unlike the record headers, which go through
// MobiBe32. The casts come before the shifts because a byte of 128 or more shifted by 24 would
// overflow an int.
uint32_t Le32(const uint8_t* b) {
  return static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[0];
}

// The text length the output may reach: a hostile header cannot make us
// reserve more than the records can hold.
uint64_t TextBudget(const MobiReader* reader) {
  // Multiplied in 64 bits so that a large record count cannot wrap. Three records allow 12288
  // bytes: a header claiming 20000 is cut to that, one claiming 10000 is believed.
  const uint64_t most = 4096ull * reader->textRecordCount;
  return reader->textLength < most ? reader->textLength : most;
}

// Sets the buffer to S zeroed bytes (plus spare zero bytes) and length 0.
int PrepareText(MobiReader* reader, uint64_t S, uint64_t spare) {
  // Length stays 0 until a decoder sets it, so the decoders write through Bytes() and must store
  // the final length on every way out. The spare bytes keep a zero behind a text that fills S
  // completely.
  GrowBuffer& text = reader->text;
  if (text.Resize(S + spare) != 1) return VK_ERR_NO_MEMORY;
  if (S + spare) std::memset(text.Bytes(), 0, S + spare);
  text.length = 0;
  return 1;
}

// An empty record returns 1 with nothing read, so callers must look at length before they use
// scratch. The scratch buffer only grows and is shared by all records of a book.
int ReadRecord(VKRHANDLE file, const MobiReader* reader, uint32_t i, GrowBuffer* scratch, int64_t* length) {
  *length = MobiReader_RecordLength(reader, i);
  if (*length <= 0) return 1;
  if (static_cast<uint64_t>(*length) > scratch->capacity && scratch->Reserve(static_cast<uint64_t>(*length)) != 1)
    return VK_ERR_NO_MEMORY;
  return MobiReader_ReadAt(file, reader->recordOffsets[i], scratch->Bytes(), *length);
}

struct Dictionary {
  // The whole CDIC record with its 16-byte header, which is why positions in it are counted from
  // 16.
  std::vector<uint8_t> bytes;
};

// cache is indexed by the next eight bits of input. base holds a pair for each code length from 1
// to 32, the smallest code and then the largest. bits says how many low bits of a phrase number
// select the entry within a dictionary. steps, produced and status run on over all records, and
// once status is not 1 Unpack does nothing more.
struct Huff {
  uint32_t cache[256];
  uint32_t base[64];
  std::vector<Dictionary> dictionaries;
  uint32_t bits = 0;
  uint64_t steps = 0;
  uint64_t produced = 0;  // over the whole book
  int status = 1;
};

// Every code costs a step; the steps allowed grow with the text produced, so
// a dictionary whose phrases fan out into nothing stops early.
constexpr uint64_t kFreeSteps = 1000000;
constexpr uint64_t kStepsPerByte = 64;

// Appends the decoded bytes to out and returns their number; errors go to h->status, with the
// bytes made so far still returned. Phrases may be coded themselves, so it calls itself on them.
// Nesting of 33 levels yields nothing but is not an error.
uint64_t Unpack(Huff* h, uint8_t* out, uint64_t room, const uint8_t* in, uint64_t n, int depth) {
  if (depth >= 33 || n == 0 || h->status != 1) return 0;
  const uint64_t totalBits = 8 * n;
  uint64_t consumed = 0;
  uint64_t made = 0;
  while (consumed < totalBits) {
    // After 1000 bytes of text the limit stands at 1064000 steps.
    if (++h->steps > kFreeSteps + kStepsPerByte * h->produced) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    uint64_t window = 0;
    const uint64_t byte = consumed >> 3;
    // Five bytes are needed because a 32-bit code may start at any bit: 7 + 32 = 39. With 11 bits
    // consumed, reading starts at byte 1 and the window is shifted right by 5; the cast drops the
    // 3 used bits. Bytes past the end read as zero.
    for (uint64_t k = 0; k < 5; ++k) window = window << 8 | (byte + k < n ? in[byte + k] : 0);
    const uint32_t code = static_cast<uint32_t>(window >> (8 - (consumed & 7)));
    const uint32_t v = h->cache[code >> 24];
    uint32_t len = v & 31;
    // Also keeps the shift below from being a shift by 32, which is undefined for a 32-bit value.
    if (len == 0) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    uint64_t q = code >> (32 - len);
    uint64_t max;
    if (v & 0x80) {
      max = v >> 8;
    } else {
      // The cache entry was not final, so len is only a lower bound. It grows until the code
      // reaches the smallest one of its length.
      while (q < h->base[2 * len - 2]) {
        if (++len > 32) {
          h->status = VK_ERR_FORMAT;
          return made;
        }
        q = static_cast<uint64_t>(code) >> (32 - len);
      }
      max = h->base[2 * len - 1];
    }
    consumed += len;
    // Such a code consists partly of the zeros added past the end, so it is padding and ends the
    // record normally. This has to come before the max test, which could report it as an error.
    if (consumed > totalBits) break;
    if (max < q) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    // Phrases are numbered downwards from the largest code. With bits = 10, r = 2500 gives
    // dictionary 2, entry 452 and slot 16 + 904 = 920.
    const uint64_t r = max - q;
    const uint64_t d = r >> h->bits;
    if (d >= h->dictionaries.size()) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    const std::vector<uint8_t>& dict = h->dictionaries[d].bytes;
    const uint64_t entry = r & ((1ull << h->bits) - 1);
    const uint64_t slot = 16 + 2 * entry;
    if (slot + 2 > dict.size()) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    const uint64_t at = 16ull + MobiBe16(&dict[slot]);
    if (at + 2 > dict.size()) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    // The top bit marks a phrase of plain bytes; without it the phrase is coded again. The other
    // 15 bits are its length.
    const uint16_t header = MobiBe16(&dict[at]);
    const uint64_t length = header & 0x7FFF;
    if (at + 2 + length > dict.size()) {
      h->status = VK_ERR_FORMAT;
      return made;
    }
    const uint8_t* phrase = &dict[at + 2];
    if (header & 0x8000) {
      // Strictly less than room must be used, so the caller passes one more than it has. A phrase
      // that does not fit is left out whole.
      if (made + length >= room) break;
      std::memcpy(out + made, phrase, length);
      made += length;
      // Counted only where bytes are copied, so nested calls do not count them twice.
      h->produced += length;
    } else {
      made += Unpack(h, out + made, room - made, phrase, length, depth + 1);
      if (h->status != 1) return made;
    }
  }
  return made;
}

int LoadHuff(VKRHANDLE file, const MobiReader* reader, Huff* h) {
  const uint32_t n = reader->recordCount;
  uint32_t index = 0;
  for (uint32_t i = 2; i < n; ++i)
    if (reader->recordKinds[i] == kMobiHuff) {
      index = i;
      break;
    }
  // The search starts at record 2, so 0 can stand for not found.
  if (index == 0) return VK_ERR_FORMAT;
  // The tables are read as one block of 1280 bytes from 1304, which ends at 2584 = 2328 + 256. The
  // header must name just these offsets.
  if (MobiReader_RecordLength(reader, index) < 2328 + 256) return VK_ERR_FORMAT;
  uint8_t head[24];
  if (MobiReader_ReadAt(file, reader->recordOffsets[index], head, 24) != 1) return VK_ERR_FORMAT;
  if (std::memcmp(head, "HUFF", 4) != 0 || MobiBe32(head + 4) != 24 || MobiBe32(head + 8) != 24 || MobiBe32(head + 12) != 1048 ||
      MobiBe32(head + 16) != 1304 || MobiBe32(head + 20) != 2328)
    return VK_ERR_FORMAT;
  uint8_t tables[1024 + 256];
  if (MobiReader_ReadAt(file, reader->recordOffsets[index] + 1304ull, tables, sizeof tables) != 1) return VK_ERR_FORMAT;
  for (int i = 0; i < 256; ++i) h->cache[i] = Le32(tables + 4 * i);
  for (int i = 0; i < 64; ++i) h->base[i] = Le32(tables + 1024 + 4 * i);
  if (reader->huffCdicCount < 1) return VK_ERR_FORMAT;
  // The count includes the HUFF record itself. Dictionaries are kept in record order, because
  // Unpack picks them by position.
  const uint32_t wanted = reader->huffCdicCount - 1;
  uint32_t found = 0;
  for (uint32_t i = 2; i < n && found < wanted; ++i) {
    if (reader->recordKinds[i] != kMobiCdic) continue;
    const int64_t length = MobiReader_RecordLength(reader, i);
    if (length < 16) return VK_ERR_FORMAT;
    Dictionary dict;
    dict.bytes.resize(static_cast<size_t>(length));
    if (MobiReader_ReadAt(file, reader->recordOffsets[i], dict.bytes.data(), length) != 1) return VK_ERR_FORMAT;
    if (std::memcmp(dict.bytes.data(), "CDIC", 4) != 0 || MobiBe32(&dict.bytes[4]) != 16) return VK_ERR_FORMAT;
    const uint32_t bits = MobiBe32(&dict.bytes[12]);
    // The first dictionary sets bits for all of them.
    if (found == 0) {
      if (bits > 31) return VK_ERR_FORMAT;
      h->bits = bits;
    }
    h->dictionaries.push_back(std::move(dict));
    ++found;
  }
  return found == wanted ? 1 : VK_ERR_FORMAT;
}

}  // namespace

// Appends one record to the text at *position and never writes at S or beyond. A zero byte, or a
// piece that does not fit in the input or output, ends the record without an error. As out is the
// whole text, copies may reach back into earlier records.
void Decompress_PalmDocRecord(const uint8_t* in, int64_t length, uint8_t* out, uint64_t* position, uint64_t S) {
  uint64_t p = *position;
  int64_t k = 0;
  while (k < length && p < S) {
    const uint8_t x = in[k];
    if (x == 0) break;
    if (x <= 8) {
      if (k + 1 + x > length || p + x > S) break;
      std::memcpy(out + p, in + k + 1, x);
      k += 1 + x;
      p += x;
    } else if (x < 0x80) {
      out[p++] = x;
      ++k;
    } else if (x < 0xC0) {
      if (k + 1 >= length) break;
      // The bytes 0x80 0x2D give distance 5 and count 8: eight bytes copied from five back, the
      // last three repeating the first three.
      const uint32_t pair = static_cast<uint32_t>(x) << 8 | in[k + 1];
      const uint32_t distance = (pair & 0x3FF8) >> 3;
      const uint32_t count = (pair & 7) + 3;
      if (distance == 0 || p + count > S) break;
      k += 2;
      // A distance reaching before the start of the text writes nothing, but its two bytes are
      // consumed.
      if (distance <= p) {
        // Byte by byte: the source may overlap what is being written.
        for (uint32_t c = 0; c < count; ++c, ++p) out[p] = out[p - distance];
      }
    } else {
      // One byte stands for a space and a character: 0xE1 gives a space and 'a'.
      if (p + 2 > S) break;
      out[p++] = ' ';
      out[p++] = static_cast<uint8_t>(x ^ 0x80);
      ++k;
    }
  }
  *position = p;
}

int Decompress_CopyRecords(VKRHANDLE file, MobiReader* reader) {
  const uint64_t S = TextBudget(reader);
  if (PrepareText(reader, S, 1) != 1) return VK_ERR_NO_MEMORY;
  uint8_t* out = reader->text.Bytes();
  uint64_t budget = S;
  uint64_t w = 0;
  for (uint32_t i = 1; i <= reader->textRecordCount && i < reader->recordCount && budget >= 1; ++i) {
    const int64_t length = MobiReader_RecordLength(reader, i);
    if (length <= 0) continue;
    const uint64_t take = static_cast<uint64_t>(length) < budget ? static_cast<uint64_t>(length) : budget;
    if (MobiReader_ReadAt(file, reader->recordOffsets[i], out + w, static_cast<int64_t>(take)) != 1) {
      reader->text.length = w;
      return VK_ERR_FILE_READ;
    }
    budget -= take;
    uint64_t end = w + take;
    // Trailing zeros are given back to the budget, so w + budget stays S. The bytes beyond w
    // remain zero, which the step below relies on.
    while (end > 0 && out[end - 1] == 0) {
      --end;
      ++budget;
    }
    w = end;
    const bool mark = S > 1 && ((out[0] == 0xFF && out[1] == 0xFE) || (out[0] == 0xFE && out[1] == 0xFF));
    // In UTF-16 the trimming may take half of the last character: FF FE 41 00 shrinks to 3 bytes.
    // Stepping over one zero byte restores the pair, so the next record starts at an even
    // position.
    if (mark && (w & 1) && budget >= 1) {
      ++w;
      --budget;
    }
  }
  reader->text.length = w;
  return 1;
}

int Decompress_PalmDoc(VKRHANDLE file, MobiReader* reader) {
  const uint64_t S = TextBudget(reader);
  if (PrepareText(reader, S, 1) != 1) return VK_ERR_NO_MEMORY;
  GrowBuffer scratch;
  uint64_t p = 0;
  for (uint32_t i = 1; i <= reader->textRecordCount && i < reader->recordCount; ++i) {
    if (p >= S) break;
    int64_t length = 0;
    const int st = ReadRecord(file, reader, i, &scratch, &length);
    if (st != 1) {
      // What was decoded before the failed read stays available.
      reader->text.length = p;
      return st;
    }
    if (length <= 0) continue;
    Decompress_PalmDocRecord(scratch.Bytes(), length, reader->text.Bytes(), &p, S);
  }
  reader->text.length = p;
  return 1;
}

int Decompress_HuffCdic(VKRHANDLE file, MobiReader* reader) {
  try {
    Huff h;
    // Loaded before the text buffer is touched, so bad tables leave reader->text as it was. The
    // vectors in Huff can throw, hence the try block.
    int st = LoadHuff(file, reader, &h);
    if (st != 1) return st;
    const uint64_t S = TextBudget(reader);
    if (PrepareText(reader, S, 2) != 1) return VK_ERR_NO_MEMORY;
    GrowBuffer scratch;
    uint64_t produced = 0;
    for (uint32_t i = 1; i <= reader->textRecordCount && i < reader->recordCount; ++i) {
      int64_t length = 0;
      st = ReadRecord(file, reader, i, &scratch, &length);
      if (st != 1) {
        reader->text.length = produced;
        return st;
      }
      // Once the text is full the remaining records are still read, so a read error among them is
      // reported.
      if (length <= 0 || produced >= S) continue;
      // One more than is left, to match the strict test in Unpack: with S = 100 and 95 produced,
      // room is 6 and a phrase of 5 still fits.
      produced += Unpack(&h, reader->text.Bytes() + produced, S - produced + 1, scratch.Bytes(),
                         static_cast<uint64_t>(length), 0);
      if (h.status != 1) {
        reader->text.length = produced;
        return h.status;
      }
    }
    reader->text.length = produced;
    return 1;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}
