/* Huffman and quantisation tables: the standard defaults, comparison and
 * sharing between components, working tables for the coders, quality
 * scaling and optimal tables limited to 16-bit codes. */
#ifndef VK_CMP_CUBUILD_H
#define VK_CMP_CUBUILD_H

#include <stdint.h>

struct DctCodec;

extern const uint8_t kZigZagToNatural[64];
/* Zig-zag position of each natural position. */
extern const uint8_t kZigZagIndex[64];
/* The quantisation tables of the standard's Annex K.1 in natural order:
 * luminance, chrominance. */
extern const int32_t kAnnexKQuant[2][64];
/* The Huffman tables of Annex K.3 in DHT form (16 counts then the symbols):
 * DC luminance, DC chrominance, AC luminance, AC chrominance. */
extern const uint8_t kAnnexKDcLuminance[16 + 12];
extern const uint8_t kAnnexKDcChrominance[16 + 12];
extern const uint8_t kAnnexKAcLuminance[16 + 162];
extern const uint8_t kAnnexKAcChrominance[16 + 162];
/* The four tables as one DHT payload (class/id byte before each), 416 bytes. */
int32_t AnnexKHuffmanPayload(uint8_t* payload);

enum : int32_t {
  kDecodeLookupDc = 11,
  kDecodeLookupAc = 10,
  kDecodeNoCode = 0x10000,
  kDecodeLink = 0x8000,
};

int32_t TableSpecLength(int32_t kind, const void* table, int32_t* length);
int32_t DedupTables(int32_t* count, int32_t kind, const void* const* tables, int32_t* map);
int32_t ScaleQuantTable(const int32_t* baseNatural, int32_t quality, int32_t* resultZigZag);
void DefaultCmpTables(const int32_t** quant, const uint8_t** dc, const uint8_t** ac);

/* Decoder lookup table with first-level width `lookup` from a DHT-form table;
 * the table is a kernel block (V_LocalFree), its entry count in `entries`. */
int32_t BuildDecodeLookup(const uint8_t* stated, int32_t lookup, uint32_t** table, int32_t* entries);
/* Encoder code table: `symbols` pairs (length, code). */
int32_t BuildEncodeCodes(const uint8_t* stated, int32_t symbols, uint32_t** table);
/* Quantisation working tables: encoder 64 (multiplier << 16 | threshold) words,
 * decoder four arrays of 64 (factor, shift, multiplier, the stated step). */
int32_t BuildQuantEncoder(const int32_t* specZigZag, uint32_t** table);
int32_t BuildQuantDecoder(const int32_t* specZigZag, int32_t** table);

void ReleaseBuiltTables(DctCodec* codec);

#endif
