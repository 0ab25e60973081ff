// Table building: tables as the stream states them, shared between components, working
// tables of the coders, quality scaling and optimal Huffman tables.
#include "Swcu/CUBUILD.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Ici/DctCodec.h"
#include "vkstatus.h"

// Huffman and quantiser tables exist here in two forms: the stated form of the stream (16 length
// counts and then symbols, or 64 quantisers in zigzag order) and the working tables that the
// coders index directly. DctCodec::BuildTables turns one into the other, sharing a slot between
// components with equal tables and keeping built tables for the next call. For optimal coding,
// ResetSymbolStats must run before symbols are counted; BuildOptimalScanTables then derives stated
// tables from the counts and passes them to BuildTables. The cache owns its copies and working
// tables until they drop out of use or ReleaseBuiltTables frees them.
const uint8_t kZigZagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The inverse of the table above, from row order to zigzag position: kZigZagToNatural[2] is 8 and
// kZigZagIndex[8] is 2.
const uint8_t kZigZagIndex[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                                  3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                                  10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                                  21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// These are in row order, unlike the stated tables, which are in zigzag order. ScaleQuantTable
// converts while it scales.
const int32_t kAnnexKQuant[2][64] = {
    {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40, 57,
     69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
     81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99},
    {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
     99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99},
};

// Sixteen counts of codes per length 1 to 16, then the symbols in code order. The counts must add
// up to the number of symbols, here 1 + 5 + 6 * 1 = 12.
const uint8_t kAnnexKDcLuminance[16 + 12] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
                                             0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAnnexKDcChrominance[16 + 12] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,
                                               0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAnnexKAcLuminance[16 + 162] = {
    0,    2,    1,    3,    3,    2,    4,    3,    5,    5,    4,    4,    0,    0,    1,    0x7d, 0x01, 0x02,
    0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32,
    0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
    0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85,
    0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4,
    0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t kAnnexKAcChrominance[16 + 162] = {
    0,    2,    1,    2,    4,    4,    3,    4,    7,    5,    4,    4,    0,    1,    2,    0x77, 0x00, 0x01,
    0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81,
    0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16,
    0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38,
    0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3,
    0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Joins the four tables, each behind its class and id byte, into one payload. The caller's buffer
// must hold 4 + 2 * 28 + 2 * 178 = 416 bytes, which is also the result.
int32_t AnnexKHuffmanPayload(uint8_t* payload) {
  struct Part {
    uint8_t id;
    const uint8_t* table;
    int32_t size;
  };
  const Part parts[4] = {{0x00, kAnnexKDcLuminance, sizeof kAnnexKDcLuminance},
                         {0x01, kAnnexKDcChrominance, sizeof kAnnexKDcChrominance},
                         {0x10, kAnnexKAcLuminance, sizeof kAnnexKAcLuminance},
                         {0x11, kAnnexKAcChrominance, sizeof kAnnexKAcChrominance}};
  int32_t n = 0;
  for (const Part& part : parts) {
    payload[n++] = part.id;
    memcpy(payload + n, part.table, part.size);
    n += part.size;
  }
  return n;
}

// Hands out pointers to the static luminance tables, which must not be freed. The quantisers come
// in row order and need ScaleQuantTable before they can serve as a stated table.
void DefaultCmpTables(const int32_t** quant, const uint8_t** dc, const uint8_t** ac) {
  *quant = kAnnexKQuant[0];
  *dc = kAnnexKDcLuminance;
  *ac = kAnnexKAcLuminance;
}

// The number of meaningful bytes in a stated table, used both to compare and to copy it. Kind 0 is
// a quantiser table, 1 a DC and 2 an AC Huffman table.
int32_t TableSpecLength(int32_t kind, const void* table, int32_t* length) {
  if (kind == 0) {
    const int32_t* q = static_cast<const int32_t*>(table);
    *length = 256;
    // A quantiser table ends at its first zero: if entry 10 is the first one, the length is 40
    // bytes.
    for (int i = 0; i < 64; i++)
      if (q[i] == 0) {
        *length = 4 * i;
        break;
      }
    return 0;
  }
  if (kind != 1 && kind != 2)
    return VK_ERR_CODEC_BAD_KIND;
  const uint8_t* h = static_cast<const uint8_t*>(table);
  int32_t sum = 16;
  for (int i = 0; i < 16; i++)
    sum += h[i];
  *length = sum;
  // Sixteen counts plus at most 18 symbols for DC; below, at most 256 symbols for AC.
  if (kind == 1 && sum > 34)
    return VK_ERR_CODEC_TABLE_MISSING;
  if (kind == 2 && sum > 272)
    return VK_ERR_CODEC_TOO_MANY_TABLES;
  return 0;
}

// Points each entry at the first one with the same content and turns *count into the number of
// distinct tables. Tables A, B, copy of A give the map 0, 1, 0 and a count of 2. Because the first
// one wins, BuildTables lists components ahead of cached tables.
int32_t DedupTables(int32_t* count, int32_t kind, const void* const* tables, int32_t* map) {
  int32_t n = *count, distinct = 0;
  for (int32_t i = 0; i < n; i++) {
    map[i] = i;
    bool found = false;
    // Equal pointers settle it without reading the tables; this also folds null entries together.
    for (int32_t j = 0; j < i && !found; j++)
      if (tables[j] == tables[i]) {
        map[i] = map[j];
        found = true;
      }
    if (!found && tables[i]) {
      int32_t li = 0;
      int32_t status = TableSpecLength(kind, tables[i], &li);
      if (status != 0)
        return status;
      for (int32_t j = 0; j < i && !found; j++) {
        // Only the first of each group is compared, so the map never chains: map[map[i]] equals
        // map[i].
        if (map[j] != j || !tables[j])
          continue;
        int32_t lj = 0;
        if (TableSpecLength(kind, tables[j], &lj) == 0 && lj == li && memcmp(tables[i], tables[j], li) == 0) {
          map[i] = j;
          found = true;
        }
      }
    }
    if (map[i] == i)
      distinct++;
  }
  *count = distinct;
  return 0;
}

// Quality 50 gives the base table and larger values coarser quantisers. With quality 20 a base of
// 16 becomes 320 / 50 = 6; with quality 5 a base of 10 would become 1 and is raised to 2.
int32_t ScaleQuantTable(const int32_t* baseNatural, int32_t quality, int32_t* resultZigZag) {
  if (quality < 1 || quality > 255)
    return VK_ERR_CODEC_36;
  for (int i = 0; i < 64; i++) {
    int64_t v = static_cast<int64_t>(quality) * baseNatural[kZigZagToNatural[i]] / 50;
    resultZigZag[i] = static_cast<int32_t>(std::max<int64_t>(2, std::min<int64_t>(32767, v)));
  }
  return 0;
}

// Builds a two-level table for codes of up to 16 bits. The first `lookup` bits index the first
// level; longer codes find a link there to a block indexed by the remaining bits up to 16. An
// entry is the code length shifted left by 8, plus the symbol. The caller frees the table with
// V_LocalFree.
int32_t BuildDecodeLookup(const uint8_t* stated, int32_t lookup, uint32_t** table, int32_t* entries) {
  *table = nullptr;
  const uint8_t* symbols = stated + 16;
  int32_t total = 0;
  // Checked before anything is assigned, because the arrays below hold 256 codes.
  for (int len = 1; len <= 16; len++) {
    total += stated[len - 1];
    if (total > 256)
      return VK_ERR_CODEC_TOO_MANY_TABLES;
  }
  // Codes and the distinct first-level prefixes of the long ones.
  uint32_t codes[256];
  uint8_t lengths[256];
  int32_t prefixes[256];
  int32_t prefixCount = 0;
  uint32_t code = 0;
  int32_t k = 0;
  for (int len = 1; len <= 16; len++) {
    for (int i = 0; i < stated[len - 1]; i++) {
      // Only 2^len codes of this length exist. Three codes of length 1 would give the third the
      // value 2, which does not fit in one bit.
      if (code >= (1u << len))
        return VK_ERR_CODEC_TOO_MANY_TABLES;  // over-subscribed lengths
      codes[k] = code;
      lengths[k] = static_cast<uint8_t>(len);
      // Codes are assigned in rising order, so codes with the same prefix are adjacent and
      // comparing with the last prefix is enough.
      if (len > lookup) {
        int32_t prefix = static_cast<int32_t>(code >> (len - lookup));
        if (prefixCount == 0 || prefixes[prefixCount - 1] != prefix)
          prefixes[prefixCount++] = prefix;
      }
      code++;
      k++;
    }
    code <<= 1;
  }
  // With a lookup of 8 bits the first level has 256 entries and each distinct long prefix adds a
  // block of 256.
  int32_t first = 1 << lookup, block = 1 << (16 - lookup);
  int32_t size = first + prefixCount * block;
  uint32_t* t = static_cast<uint32_t*>(V_LocalAlloc(size, sizeof(uint32_t), __LINE__, __FILE__));
  if (!t)
    return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < size; i++)
    t[i] = kDecodeNoCode;
  int32_t p = -1;
  for (int32_t i = 0; i < total; i++) {
    int32_t len = lengths[i];
    uint32_t entry = (static_cast<uint32_t>(len) << 8) | symbols[i];
    if (len <= lookup) {
      // A short code fills each index that begins with it. With lookup 8, code 5 of length 3
      // starts at 5 << 5 = 160 and fills 32 entries.
      uint32_t start = codes[i] << (lookup - len), run = 1u << (lookup - len);
      if (start + run > static_cast<uint32_t>(first)) {
        V_LocalFree(t, __LINE__, __FILE__);
        return VK_ERR_CODEC_TOO_MANY_TABLES;
      }
      for (uint32_t j = 0; j < run; j++)
        t[start + j] = entry;
      continue;
    }
    // This pass meets the prefixes in the same order as the first one, so advancing p on a change
    // selects the block reserved there.
    int32_t prefix = static_cast<int32_t>(codes[i] >> (len - lookup));
    if (p < 0 || prefixes[p] != prefix)
      p++;
    t[prefix] = kDecodeLink | static_cast<uint32_t>(p);
    // The bits behind the prefix select the run in the block. With lookup 8, the 10-bit code 1013
    // has prefix 253 and low bits 1, so it fills entries 64 to 127 of its block.
    uint32_t low = codes[i] & ((1u << (len - lookup)) - 1);
    uint32_t start = low << (16 - len), run = 1u << (16 - len);
    uint32_t* second = t + first + p * block;
    for (uint32_t j = 0; j < run; j++)
      second[start + j] = entry;
  }
  *table = t;
  if (entries)
    *entries = size;
  return 0;
}

// Stores a length and a code for each symbol, at 2 * symbol and 2 * symbol + 1. In
// kAnnexKDcLuminance symbol 0 gets 00 and symbols 1 to 5 get 010 to 110, so symbol 5 has length 3
// and code 6.
int32_t BuildEncodeCodes(const uint8_t* stated, int32_t symbols, uint32_t** table) {
  *table = nullptr;
  uint32_t* t = static_cast<uint32_t*>(V_LocalAllocInit(symbols * 2, sizeof(uint32_t), __LINE__, __FILE__));
  if (!t)
    return VK_ERR_NO_MEMORY;
  uint32_t code = 0;
  int32_t k = 0, total = 0;
  for (int len = 1; len <= 16; len++) {
    total += stated[len - 1];
    if (total > 256) {
      V_LocalFree(t, __LINE__, __FILE__);
      return VK_ERR_CODEC_TOO_MANY_TABLES;
    }
    for (int i = 0; i < stated[len - 1]; i++, k++, code++) {
      int32_t symbol = stated[16 + k];
      // A symbol outside the table is not stored but still uses up its code, since the codes
      // behind it depend on the count.
      if (symbol < symbols) {
        t[2 * symbol] = static_cast<uint32_t>(len);
        t[2 * symbol + 1] = code;
      }
    }
    code <<= 1;
  }
  *table = t;
  return 0;
}

namespace {

// Cosines of u * pi / 16 at a scale of 30000, with entry 0 being 1 / sqrt(2). Products of two are
// brought back to that scale by a rounded division by 30000.
const int32_t kCosines[8] = {21213, 29423, 27716, 24944, 21213, 16667, 11480, 5852};
const int32_t kHalvings[8] = {0, 2, 1, 2, 0, 2, 1, 2};

void NaturalOrder(const int32_t* specZigZag, int32_t* natural) {
  for (int i = 0; i < 64; i++)
    natural[kZigZagToNatural[i]] = specZigZag[i];
}

}  // namespace

// Folds the transform's scale factors into the reciprocal of each quantiser, so the table replaces
// a division by a multiplication. Entries are in row order, with the multiplier in the high half
// and 16384 divided by it in the low half.
int32_t BuildQuantEncoder(const int32_t* specZigZag, uint32_t** table) {
  int32_t q[64];
  NaturalOrder(specZigZag, q);
  uint32_t* t = static_cast<uint32_t*>(V_LocalAlloc(64, sizeof(uint32_t), __LINE__, __FILE__));
  if (!t)
    return VK_ERR_NO_MEMORY;
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++) {
      // A quantiser of zero or less counts as 1, which keeps the division below defined.
      int64_t qv = q[v * 8 + u] > 0 ? q[v * 8 + u] : 1;
      int64_t s = (static_cast<int64_t>(kCosines[u]) * kCosines[v] + 15000) / 30000;
      int64_t m = ((s << (11 + kHalvings[u] + kHalvings[v])) + 15000) / 30000;
      // Rounded division. At u = v = 0, s is 15000 and m is 1024, so a quantiser of 16 gives b =
      // 1032 / 16 = 64 and th = 256.
      int64_t b = (qv / 2 + m) / qv;
      // b reaches zero for very large quantisers, so the division is guarded.
      int64_t th = b ? 16384 / b : 0;
      if (b > 32767)
        b = 32767, th = 0;
      t[v * 8 + u] = static_cast<uint32_t>((b << 16) | (th & 0xFFFF));
    }
  *table = t;
  return 0;
}

// One allocation holds four tables of 64 entries in row order: normalised multipliers, their
// shifts, the two combined, and the plain quantisers.
int32_t BuildQuantDecoder(const int32_t* specZigZag, int32_t** table) {
  int32_t q[64];
  NaturalOrder(specZigZag, q);
  int32_t* t = static_cast<int32_t*>(V_LocalAlloc(4 * 64, sizeof(int32_t), __LINE__, __FILE__));
  if (!t)
    return VK_ERR_NO_MEMORY;
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++) {
      int64_t qv = q[v * 8 + u] > 0 ? q[v * 8 + u] : 0;
      t[192 + v * 8 + u] = static_cast<int32_t>(qv);
      int32_t a = 7;
      // a is 7 minus the position of the quantiser's highest set bit, so small and large
      // quantisers yield multipliers of similar size and precision.
      if (qv > 1) {
        int32_t log = 0;
        while ((qv >> (log + 1)) != 0)
          log++;
        a = 7 - log;
      }
      int64_t s = (static_cast<int64_t>(kCosines[u]) * kCosines[v] + 15000) / 30000;
      int64_t scaled = qv * s;
      // The exponent goes negative for quantisers from 32768 on, and shifting by a negative count
      // is undefined. At u = v = 0 a quantiser of 16 has a = 3, which gives n = 8192, shift 8 and
      // multiplier 2097152; a quantiser of 1 gives the same n with shift 4.
      scaled = a + 7 >= 0 ? scaled << (a + 7) : scaled >> -(a + 7);
      int64_t n = std::min<int64_t>((scaled + 15000) / 30000, 32767);
      // 16-bit quantisers of 12-bit streams would pass 32 bits: kept at the limit.
      int64_t multiplier = std::min<int64_t>(n << (11 - a), INT32_MAX);
      int i = v * 8 + u;
      t[i] = static_cast<int32_t>(n);
      t[64 + i] = 11 - a;
      t[128 + i] = static_cast<int32_t>(multiplier);
    }
  *table = t;
  return 0;
}

namespace {

// Also called by BuildTables for slots whose pointers were moved out and set to null.
void FreeSlot(TableCache& cache, int32_t slot) {
  V_LocalFree(cache.CachedSpecs[slot], __LINE__, __FILE__);
  V_LocalFree(cache.BuiltTables[slot][0], __LINE__, __FILE__);
  V_LocalFree(cache.BuiltTables[slot][1], __LINE__, __FILE__);
  cache.CachedSpecs[slot] = nullptr;
  cache.BuiltTables[slot][0] = cache.BuiltTables[slot][1] = nullptr;
}

int32_t BuildWorking(int32_t direction, int32_t kind, const uint8_t* stated, void** out) {
  *out = nullptr;
  switch (kind) {
  case 0:
    if (direction == 1)
      return BuildQuantEncoder(reinterpret_cast<const int32_t*>(stated), reinterpret_cast<uint32_t**>(out));
    return BuildQuantDecoder(reinterpret_cast<const int32_t*>(stated), reinterpret_cast<int32_t**>(out));
  case 1:
    // DC tables keep symbols 0 to 16 only; AC tables keep all 256.
    if (direction == 1)
      return BuildEncodeCodes(stated, 17, reinterpret_cast<uint32_t**>(out));
    return BuildDecodeLookup(stated, kDecodeLookupDc, reinterpret_cast<uint32_t**>(out), nullptr);
  default:
    if (direction == 1)
      return BuildEncodeCodes(stated, 256, reinterpret_cast<uint32_t**>(out));
    return BuildDecodeLookup(stated, kDecodeLookupAc, reinterpret_cast<uint32_t**>(out), nullptr);
  }
}

}  // namespace

// Makes the working tables of one kind for direction 1 (encoding) or 2 (decoding). It assembles a
// new cache from reusable slots and new copies, then frees what is left of the old one. Errors up
// to the comparison leave the cache as it was.
int32_t DctCodec::BuildTables(int32_t direction, int32_t kind) {
  if (kind < 0 || kind > 2)
    return VK_ERR_CODEC_BAD_KIND;
  if (direction != 1 && direction != 2)
    return VK_ERR_CODEC_59;
  TableCache& cache = Tables[kind];
  int32_t components = ComponentsInFrame > 0 ? ComponentsInFrame : ComponentCount;
  if (components < 1 || components > 4)
    return VK_ERR_CODEC_39;
  // Up to four components and up to four cached tables.
  const void* list[8];
  for (int32_t i = 0; i < components; i++) {
    list[i] = kind == 0 ? static_cast<const void*>(QuantTable[i])
                        : kind == 1 ? static_cast<const void*>(DcTableSpec[i]) : AcTableSpec[i];
    if (!list[i])
      return kind == 0 ? VK_ERR_CODEC_NO_TABLE : VK_ERR_CODEC_TABLE_MISSING;
  }
  int32_t cached = cache.CachedCount;
  // Cached copies are compared by content. A table rewritten in place at the same address, as
  // BuildOptimalScanTables does with its stores, is therefore recognised as changed.
  for (int32_t k = 0; k < cached; k++)
    list[components + k] = cache.CachedSpecs[k];
  int32_t map[8];
  int32_t count = components + cached;
  int32_t status = DedupTables(&count, kind, list, map);
  if (status != 0)
    return status;

  TableCache next = {};
  next.SpecBytes = cache.SpecBytes;
  bool taken[4] = {false, false, false, false};
  int32_t slotOf[8];
  for (int32_t i = 0; i < components && status == 0; i++) {
    // map[i] is an earlier component here, so its slot is already known.
    if (map[i] != i) {
      slotOf[i] = slotOf[map[i]];
      continue;
    }
    int32_t e = next.CachedCount++;
    slotOf[i] = e;
    int32_t reuse = -1;
    for (int32_t k = 0; k < cached; k++)
      if (map[components + k] == i && !taken[k])
        reuse = k;
    if (reuse >= 0) {
      // The slot's memory moves to the new cache; the old pointers are set to null so that
      // FreeSlot does not release it.
      taken[reuse] = true;
      next.CachedSpecs[e] = cache.CachedSpecs[reuse];
      next.BuiltTables[e][0] = cache.BuiltTables[reuse][0];
      next.BuiltTables[e][1] = cache.BuiltTables[reuse][1];
      cache.CachedSpecs[reuse] = nullptr;
      cache.BuiltTables[reuse][0] = cache.BuiltTables[reuse][1] = nullptr;
    } else {
      int32_t length = 0;
      TableSpecLength(kind, list[i], &length);
      // Copies are large enough for any table of the kind, whatever its counts say.
      uint8_t* copy = static_cast<uint8_t*>(V_LocalAllocInit(1, kDctAcSpecBytes + 4, __LINE__, __FILE__));
      if (!copy) {
        next.CachedCount--;
        status = VK_ERR_NO_MEMORY;
        break;
      }
      memcpy(copy, list[i], std::min(length, static_cast<int32_t>(kDctAcSpecBytes)));
      next.CachedSpecs[e] = copy;
    }
    // A reused slot may have been built for the other direction only. Both results can sit side by
    // side in one slot.
    if (!next.BuiltTables[e][direction - 1]) {
      void* built = nullptr;
      status = BuildWorking(direction, kind, next.CachedSpecs[e], &built);
      if (status != 0) {
        // A new copy without a working table is dropped. A reused slot stays, since its stated
        // table still matches what it holds.
        if (reuse < 0) {
          V_LocalFree(next.CachedSpecs[e], __LINE__, __FILE__);
          next.CachedSpecs[e] = nullptr;
          next.CachedCount--;
        }
        break;
      }
      next.BuiltTables[e][direction - 1] = built;
    }
  }
  // Cached tables no component uses any more are released.
  for (int32_t k = 0; k < cached; k++)
    FreeSlot(cache, k);
  for (int32_t i = 0; i < 4; i++)
    next.ComponentSlot[i] = 0;
  // After a failure every component refers to slot 0, because slotOf may be only partly filled.
  if (status == 0)
    for (int32_t i = 0; i < components; i++)
      next.ComponentSlot[i] = slotOf[i];
  // Stored on failure too: by now the old pointers have been moved or freed, and `next` is the
  // sole owner of the survivors.
  cache = next;
  return status;
}

// Frees the cached copies and working tables of all three kinds. The stated tables that the
// components point at are not touched, so BuildTables can build again from them.
void ReleaseBuiltTables(DctCodec* codec) {
  for (TableCache& cache : codec->Tables) {
    for (int32_t k = 0; k < 4; k++)
      FreeSlot(cache, k);
    cache.CachedCount = 0;
  }
}

// Optimal tables.

int32_t DctCodec::ResetSymbolStats(const int32_t* scanComponents, int32_t count, int32_t ss, int32_t se) {
  // The arrays are 0 for luminance DC, 1 for chrominance DC, 2 for luminance AC and 3 for
  // chrominance AC. They are allocated on first use and kept for later scans.
  for (int i = 0; i < 4; i++) {
    if (!SymbolStats[i])
      SymbolStats[i] = static_cast<HuffNode*>(V_LocalAlloc(256, sizeof(HuffNode), __LINE__, __FILE__));
    if (!SymbolStats[i])
      return VK_ERR_NO_MEMORY;
    StatsInUse[i] = 0;
  }
  for (int32_t c = 0; c < count; c++) {
    // Components 0 and 3 share the luminance statistics, 1 and 2 the chrominance ones. The choice
    // must match the one in BuildOptimalScanTables.
    bool luminance = scanComponents[c] == 0 || scanComponents[c] == 3;
    if (ss == 0)
      StatsInUse[luminance ? 0 : 1] = 1;
    if (se != 0)
      StatsInUse[luminance ? 2 : 3] = 1;
  }
  for (int i = 0; i < 4; i++) {
    if (!StatsInUse[i])
      continue;
    // Each node carries its symbol, because sorting by count later separates it from its index.
    for (int s = 0; s < 256; s++)
      SymbolStats[i][s] = HuffNode{-1, -1, -1, 0, 0, s};
  }
  return 0;
}

namespace {

// An absent child counts as -1, so it never decides the maximum.
int32_t HeightOf(const HuffNode* nodes, int32_t index) { return index < 0 ? -1 : nodes[index].Height; }

void RecomputeHeight(HuffNode* nodes, int32_t index) {
  HuffNode& n = nodes[index];
  if (n.Left >= 0 || n.Right >= 0)
    n.Height = std::max(HeightOf(nodes, n.Left), HeightOf(nodes, n.Right)) + 1;
}

// Rotations that shorten the deepest path of a subtree; true when its height went down.
bool Rebalance(HuffNode* nodes, int32_t x, int32_t depth) {
  HuffNode& node = nodes[x];
  // Leaves cannot be rotated, and the depth limit bounds the recursion.
  if (node.Left < 0 || node.Right < 0 || depth > 600)
    return false;
  int32_t before = node.Height;
  // The deeper side is improved first, since only it determines the height of x; on a tie both
  // sides have to shrink.
  int32_t hl = nodes[node.Left].Height, hr = nodes[node.Right].Height;
  if (hl > hr)
    Rebalance(nodes, node.Left, depth + 1);
  else if (hr > hl)
    Rebalance(nodes, node.Right, depth + 1);
  else {
    Rebalance(nodes, node.Left, depth + 1);
    Rebalance(nodes, node.Right, depth + 1);
  }
  RecomputeHeight(nodes, x);
  if (node.Height < before)
    return true;
  hl = nodes[node.Left].Height;
  hr = nodes[node.Right].Height;
  // With children this close in height, a swap at this level gains nothing.
  if (std::abs(hl - hr) <= 1)
    return false;
  int32_t t = hl > hr ? node.Left : node.Right;
  int32_t u = hl > hr ? node.Right : node.Left;
  HuffNode& tall = nodes[t];
  if (tall.Left < 0 || tall.Right < 0)
    return false;
  // With equally tall grandchildren, lifting one would leave the other at the same depth.
  int32_t gl = nodes[tall.Left].Height, gr = nodes[tall.Right].Height;
  if (gl == gr)
    return false;
  // Suppose U has height 3, T height 6 and T's children 5 and 3. Moving the 5 under X and U under
  // T gives T height 4 and X height 6 instead of 7.
  int32_t g = gl > gr ? tall.Left : tall.Right;
  // The grandchild takes U's place under X; U takes the grandchild's place under T.
  if (node.Left == u)
    node.Left = g;
  else
    node.Right = g;
  if (tall.Left == g)
    tall.Left = u;
  else
    tall.Right = u;
  nodes[g].Parent = x;
  nodes[u].Parent = t;
  // T comes before X, whose height depends on it. Counts need no update: X's total is unchanged,
  // and merges add only the counts of active roots.
  RecomputeHeight(nodes, t);
  RecomputeHeight(nodes, x);
  return node.Height < before;
}

}  // namespace

// Derives a stated table from symbol counts with Huffman's merging, limited to 16 bits. It sorts a
// copy of the statistics, merges the two rarest nodes until one is left, and reads code lengths as
// leaf depths. Counts of 5, 2 and 1 give lengths 1, 2 and 3, that is 0, 10 and 110, while 111
// stays unused.
int32_t DctCodec::BuildOptimalTable(const HuffNode* stats, uint8_t* outputTable) {
  HuffNode* nodes = HuffNodes;
  memcpy(nodes, stats, 256 * sizeof(HuffNode));
  memset(nodes + 256, 0, 256 * sizeof(HuffNode));
  for (int i = 0; i < 256; i++)
    nodes[i].Parent = nodes[i].Left = nodes[i].Right = -1, nodes[i].Height = 0;
  // Used symbols come first, the most frequent in front; the stable sort keeps equal counts in
  // symbol order.
  std::stable_sort(nodes, nodes + 256, [](const HuffNode& a, const HuffNode& b) {
    uint32_t ca = static_cast<uint32_t>(a.Count > 0 ? a.Count : 0), cb = static_cast<uint32_t>(b.Count > 0 ? b.Count : 0);
    return ca > cb;
  });
  int32_t n = 0;
  while (n < 256 && nodes[n].Count > 0)
    n++;
  // At most 254 used symbols: with the reserved leaf and the inner nodes they stay within the 512
  // nodes.
  if (n >= 255)
    return VK_ERR_CODEC_62;
  // The active list in descending count order; one zero-count leaf keeps a code reserved.
  int32_t active[512];
  int32_t activeCount = 0;
  // The bound includes node n, the reserved leaf. With no used symbols it is the only node, no
  // merge happens and the table comes out with all counts zero.
  for (int32_t i = 0; i <= n; i++)
    active[activeCount++] = i;
  int32_t next = n + 1;
  while (activeCount > 1) {
    // The list is in descending order, so the two smallest are at its end.
    int32_t right = active[activeCount - 1], left = active[activeCount - 2];
    activeCount -= 2;
    int32_t x = next++;
    int64_t sum = static_cast<int64_t>(nodes[left].Count) + nodes[right].Count;
    while (sum > INT32_MAX) {
      // Halving all counts keeps their order, and sparing those of 1 keeps used symbols from
      // dropping to zero.
      for (int i = 0; i < 512; i++)
        if (nodes[i].Count > 1)
          nodes[i].Count /= 2;
      sum = static_cast<int64_t>(nodes[left].Count) + nodes[right].Count;
    }
    nodes[x] = HuffNode{-1, left, right, static_cast<int32_t>(sum),
                        std::max(nodes[left].Height, nodes[right].Height) + 1, -1};
    nodes[left].Parent = nodes[right].Parent = x;
    // Active nodes are at most 16 high, so a merge reaches 17 at worst and lowering it by one
    // level is enough. If no rotation manages that, the table is refused.
    if (nodes[x].Height > 16 && !Rebalance(nodes, x, 0))
      return VK_ERR_CODEC_62;
    int32_t at = 0;
    // The new node goes ahead of equal counts and is therefore merged after them, which favours a
    // shallower tree.
    while (at < activeCount && nodes[active[at]].Count > nodes[x].Count)
      at++;
    memmove(active + at + 1, active + at, (activeCount - at) * sizeof(int32_t));
    active[at] = x;
    activeCount++;
  }
  // Depths from the root.
  int32_t root = active[0];
  int32_t stack[512], depth[512];
  int32_t top = 0;
  stack[top] = root, depth[top] = 0, top++;
  while (top > 0) {
    top--;
    int32_t i = stack[top], d = depth[top];
    // From here on Height holds the distance from the root, which is the code length, and no
    // longer the subtree height.
    nodes[i].Height = d;
    if (nodes[i].Left >= 0 && top < 510) {
      stack[top] = nodes[i].Left, depth[top] = d + 1, top++;
      stack[top] = nodes[i].Right, depth[top] = d + 1, top++;
    }
  }
  // Counted leaves by depth and symbol.
  int32_t leaves[256];
  for (int32_t i = 0; i < n; i++)
    leaves[i] = i;
  // A stated table lists symbols by rising code length; only then do the counts per length assign
  // each symbol its code.
  std::sort(leaves, leaves + n, [nodes](int32_t a, int32_t b) {
    if (nodes[a].Height != nodes[b].Height)
      return nodes[a].Height < nodes[b].Height;
    return nodes[a].Symbol < nodes[b].Symbol;
  });
  memset(outputTable, 0, 16);
  // The reserved leaf, node n, is left out, so the counts leave one code of the greatest length
  // free.
  for (int32_t i = 0; i < n; i++) {
    int32_t d = nodes[leaves[i]].Height;
    if (d < 1 || d > 16)
      return VK_ERR_CODEC_62;
    outputTable[d - 1]++;
    outputTable[16 + i] = static_cast<uint8_t>(nodes[leaves[i]].Symbol);
  }
  return 0;
}

namespace {

// Builds one optimal table from a statistics array into a store slot.
int32_t OptimalInto(DctCodec* c, const HuffNode* stats, uint8_t* slot, int32_t slotBytes) {
  if (!stats)
    return VK_ERR_NO_MEMORY;
  // Built aside and copied only when it fits, so a failure leaves the slot's previous table in
  // place.
  uint8_t table[kDctAcSpecBytes] = {};
  int32_t status = c->BuildOptimalTable(stats, table);
  if (status != 0)
    return status;
  int32_t length = 16;
  for (int i = 0; i < 16; i++)
    length += table[i];
  if (length > slotBytes)
    return slotBytes == kDctDcSpecBytes ? VK_ERR_CODEC_TABLE_MISSING : VK_ERR_CODEC_TOO_MANY_TABLES;
  memset(slot, 0, slotBytes);
  memcpy(slot, table, length);
  return 0;
}

}  // namespace

// Turns the statistics gathered for a scan into stated tables, points the scan's components at
// them and builds the encoder's working tables. Stores are chosen by position in the scan, not by
// component number, so a later scan overwrites those of an earlier one.
int32_t DctCodec::BuildOptimalScanTables(const int32_t* components, int32_t count, int32_t ss, int32_t se, int32_t ah) {
  if (se == 0 && ah != 0)
    return 0;  // a DC refinement scan codes raw bits
  if (count < 1 || count > 4)
    return VK_ERR_CODEC_39;
  for (int32_t j = 0; j < count; j++)
    if (components[j] < 0 || components[j] > 3)
      return VK_ERR_CODEC_39;
  bool lossless = (Flags & kDctFlagLossless) != 0;
  bool losslessOptimised = lossless && (Flags2 & 0x04);
  int32_t status = 0;
  if (ss == 0 || losslessOptimised) {
    // Two components that do not start with component 0 share one chrominance table in store 0.
    if (count == 2 && components[0] != 0) {
      status = OptimalInto(this, SymbolStats[1], DcSpecStore[0], kDctDcSpecBytes);
      DcTableSpec[components[0]] = DcTableSpec[components[1]] = DcSpecStore[0];
    } else {
      bool chroma = components[0] == 1 || components[0] == 2;
      status = OptimalInto(this, SymbolStats[chroma ? 1 : 0], DcSpecStore[0], kDctDcSpecBytes);
      DcTableSpec[components[0]] = DcSpecStore[0];
      for (int32_t j = 1; j < count && status == 0; j++) {
        // In this mode one table, made from the first component's statistics, serves all
        // components of the scan.
        if (losslessOptimised) {
          DcTableSpec[components[j]] = DcSpecStore[0];
          continue;
        }
        status = OptimalInto(this, SymbolStats[components[j] == 3 ? 0 : 1], DcSpecStore[j], kDctDcSpecBytes);
        DcTableSpec[components[j]] = DcSpecStore[j];
      }
    }
    // This covers all components of the frame, not just those of the scan, so each of them must
    // already have a DC table.
    if (status == 0)
      status = BuildTables(1, 1);
    if (status != 0)
      return status;
  }
  // Same pattern for AC, with statistics 2 and 3. A scan with se of 0 has no AC part and keeps its
  // AC tables.
  if (se != 0) {
    if (count == 2 && components[0] != 0) {
      status = OptimalInto(this, SymbolStats[3], AcSpecStore[0], kDctAcSpecBytes);
      AcTableSpec[components[0]] = AcTableSpec[components[1]] = AcSpecStore[0];
    } else {
      bool luminance = components[0] == 0 || components[0] == 3;
      status = OptimalInto(this, SymbolStats[luminance ? 2 : 3], AcSpecStore[0], kDctAcSpecBytes);
      AcTableSpec[components[0]] = AcSpecStore[0];
      for (int32_t j = 1; j < count && status == 0; j++) {
        status = OptimalInto(this, SymbolStats[components[j] == 3 ? 2 : 3], AcSpecStore[j], kDctAcSpecBytes);
        AcTableSpec[components[j]] = AcSpecStore[j];
      }
    }
    if (status == 0)
      status = BuildTables(1, 2);
  }
  return status;
}
