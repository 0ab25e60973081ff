// Growth of a compound file by sectors, FAT sectors and DIFAT sectors; the
// list of FAT sectors with the DIFAT; writing the tables; freeing chains.
#include "CompoundFile.h"

uint64_t CfbFile::NewSector(std::vector<uint64_t>& chain) {
  const uint64_t size = SectorSize();
  const uint64_t s = fat->FindFree();
  fat->Set(s, kCfbEndOfChain);
  // Keeps the FAT's capacity above twice the highest sector taken.
  while (header->num_bat <= s / (size / 8)) AddFatSector();
  fat->MarkDirty(s, size);
  if (!chain.empty()) {
    fat->Set(chain.back(), s);
    fat->MarkDirty(chain.back(), size);
  }
  chain.push_back(s);
  return s;
}

void CfbFile::AddFatSector() {
  const uint64_t size = SectorSize();
  const uint64_t f = fat->FindFree();
  fat->Set(f, kCfbFatSect);
  fat->MarkDirty(f, size);
  if (header->num_bat <= 108) {
    header->bat_blocks[header->num_bat] = f;
  } else {
    difat_changed = true;
    difat_entries.push_back(f);
    const uint64_t per_difat = size / 4 - 1;
    if ((header->num_bat - kCfbHeaderFatSlots) / per_difat == difat_sectors.size()) {
      const uint64_t d = fat->FindFree();
      fat->Set(d, kCfbDifSect);
      fat->MarkDirty(d, size);
      difat_sectors.push_back(d);
      if (header->num_mbat == 0) header->mbat_start = d;
      header->num_mbat += 1;
    }
  }
  header->num_bat += 1;
  header->dirty = true;
  // The new FAT sector is written whole at the next flush.
  fat->MarkDirty((header->num_bat - 1) * (size / 4), size);
}

std::vector<uint64_t> CfbFile::ListFatSectors(bool load) {
  const uint64_t num_bat = header->num_bat;
  std::vector<uint64_t> list(num_bat, 0);
  const uint64_t listed = std::min<uint64_t>(num_bat, kCfbHeaderFatSlots);
  for (uint64_t i = 0; i < listed; ++i) list[i] = header->bat_blocks[i];
  if (!load) {
    // FAT sectors that a damaged DIFAT did not name have no place to be
    // written to: FREESECT (never written) rather than sector 0.
    for (uint64_t i = kCfbHeaderFatSlots; i < num_bat; ++i) {
      const uint64_t k = i - kCfbHeaderFatSlots;
      list[i] = k < difat_entries.size() ? difat_entries[k] : kCfbFreeSect;
    }
    return list;
  }
  difat_sectors.clear();
  difat_entries.clear();
  if (num_bat <= kCfbHeaderFatSlots || header->num_mbat == 0) return list;
  const uint64_t size = SectorSize();
  const uint64_t per_sector = size / 4;
  KernelBuffer buffer;
  if (!buffer.Allocate(size)) return list;
  uint64_t i = kCfbHeaderFatSlots;
  bool previous_complete = true;
  for (uint64_t j = 0; j < header->num_mbat; ++j) {
    uint64_t sector = header->mbat_start;
    if (j > 0) {
      // The link slot was taken as the last value; it names the next DIFAT
      // sector. Without it (the table ended early) the chain ends here.
      if (!previous_complete || difat_entries.empty()) break;
      sector = difat_entries.back();
      difat_entries.pop_back();
      --i;
    }
    difat_sectors.push_back(sector);
    // A DIFAT sector cut off by the end of the file names nothing.
    if (ReadBigSector(sector, buffer.data(), size) < size) break;
    CfbByteReader in(buffer.data(), size);
    uint64_t taken = 0;
    for (uint64_t t = 0; t < per_sector && i < num_bat; ++t, ++i, ++taken) {
      list[i] = in.U32(4 * t);
      difat_entries.push_back(list[i]);
    }
    previous_complete = taken == per_sector;
  }
  // FAT sectors that the DIFAT did not name are missing, not sector 0.
  for (; i < num_bat; ++i) list[i] = kCfbFreeSect;
  return list;
}

void CfbFile::FlushFat() { fat->Flush(ListFatSectors(false), *this, SectorSize()); }

void CfbFile::FlushMiniFat() { mini_fat->Flush(fat->FollowChain(header->sbat_start), *this, SectorSize()); }

void CfbFile::FlushDifat() {
  if (!difat_changed || difat_sectors.empty()) return;
  const uint64_t size = SectorSize();
  const uint64_t per_difat = size / 4 - 1;
  KernelBuffer buffer;
  if (!buffer.Allocate(difat_sectors.size() * size)) return;
  for (size_t j = 0; j < difat_sectors.size(); ++j) {
    uint8_t* out = buffer.data() + j * size;
    for (uint64_t t = 0; t < per_difat; ++t) {
      const uint64_t k = j * per_difat + t;
      CfbPutLe32(out + 4 * t, k < difat_entries.size() ? difat_entries[k] : kCfbFreeSect);
    }
    CfbPutLe32(out + 4 * per_difat, j + 1 < difat_sectors.size() ? difat_sectors[j + 1] : kCfbEndOfChain);
  }
  WriteBigSectors(difat_sectors, 0, buffer.data(), buffer.size());
  difat_changed = false;
}

void CfbFile::FreeChain(const std::vector<uint64_t>& chain, bool mini) {
  CfbFat* table = mini ? mini_fat : fat;
  for (uint64_t s : chain) {
    table->Set(s, kCfbFreeSect);
    table->MarkDirty(s, SectorSize());
  }
}
