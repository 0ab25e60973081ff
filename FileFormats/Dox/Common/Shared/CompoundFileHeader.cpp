/*
 * Converts a compound file's header between its 512 on-disk bytes and the fields of CfbHeader, and
 * checks whether those fields hang together. Load takes over whatever the bytes say, so a caller
 * has to ask SignatureMatches and then Valid before relying on the counts and shifts. A new object
 * already carries the signature.
 */
#include "CompoundFileHeader.h"

namespace {
const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
}

CfbHeader::CfbHeader() {
  memcpy(id, kSignature, sizeof id);
  // Valid relies on this marker to spot a FAT sector that is counted but not listed.
  for (uint64_t& block : bat_blocks) block = kCfbFreeSect;
}

void CfbHeader::Load(const uint8_t* bytes) {
  CfbByteReader in(bytes, kCfbHeaderBytes);
  for (size_t i = 0; i < sizeof id; ++i) id[i] = in.U8(i);
  b_shift = in.U16(0x1E);
  s_shift = in.U16(0x20);
  num_bat = in.U32(0x2C);
  dirent_start = in.U32(0x30);
  threshold = in.U32(0x38);
  sbat_start = in.U32(0x3C);
  num_sbat = in.U32(0x40);
  mbat_start = in.U32(0x44);
  num_mbat = in.U32(0x48);
  for (size_t i = 0; i < kCfbHeaderFatSlots; ++i) bat_blocks[i] = in.U32(0x4C + 4 * i);
  dirty = false;
}

void CfbHeader::Save(uint8_t* bytes) {
  // Zeroed first because the writes below leave gaps, such as 0x34 to 0x37.
  memset(bytes, 0, kCfbHeaderBytes);
  memcpy(bytes, kSignature, sizeof kSignature);
  CfbPutLe16(bytes + 0x18, 0x003E);
  CfbPutLe16(bytes + 0x1A, 0x0003);
  CfbPutLe16(bytes + 0x1C, 0xFFFE);
  CfbPutLe16(bytes + 0x1E, b_shift);
  CfbPutLe16(bytes + 0x20, s_shift);
  CfbPutLe32(bytes + 0x2C, num_bat);
  CfbPutLe32(bytes + 0x30, dirent_start);
  CfbPutLe32(bytes + 0x38, threshold);
  CfbPutLe32(bytes + 0x3C, sbat_start);
  CfbPutLe32(bytes + 0x40, num_sbat);
  CfbPutLe32(bytes + 0x44, mbat_start);
  CfbPutLe32(bytes + 0x48, num_mbat);
  for (size_t i = 0; i < kCfbHeaderFatSlots; ++i) CfbPutLe32(bytes + 0x4C + 4 * i, bat_blocks[i]);
  dirty = false;
}

bool CfbHeader::SignatureMatches() const { return memcmp(id, kSignature, sizeof kSignature) == 0; }

bool CfbHeader::Valid() const {
  if (num_bat == 0) return false;
  if (num_bat <= 108 && num_mbat != 0) return false;
  // A shift of 7 gives 128 bytes, still one whole directory entry; a mini sector must fit inside a
  // sector.
  if (b_shift < 7 || b_shift > 30 || s_shift > b_shift) return false;
  const uint64_t listed = num_bat < kCfbHeaderFatSlots ? num_bat : kCfbHeaderFatSlots;
  for (uint64_t i = 0; i < listed; ++i)
    if (bat_blocks[i] == kCfbFreeSect) return false;
  return true;
}
