// Opening an existing compound file, laying out a new one, and flushing.
#include <algorithm>

#include "CompoundFile.h"
#include "vkkrn_io.h"

namespace {
constexpr int kOpenRead = 0x8000;
constexpr int kOpenReadWrite = 0x8002;
constexpr int kModeRead = 256;
}  // namespace

bool CfbFile::Open(bool want_writable, bool create) {
  if (!IsComplete()) {
    result = CfbResult::OpenFailed;
    return false;
  }
  if (opened) Close();
  if (create) {
    if (use_redirected)
      result = CfbResult::Ok;  // the caller's handle is used as given
    else
      CreateFile();
    InitNew();
    writable = true;
  } else {
    writable = want_writable;
    Load(writable);
  }
  return result == CfbResult::Ok;
}

void CfbFile::Load(bool want_writable) {
  result = CfbResult::OpenFailed;
  if (!IsComplete()) return;
  if (!use_redirected) {
    if (own_handle_ != -1 && own_handle_ != 0) V_RedirectedClose(own_handle_);
    own_handle_ = V_RedirectedOpenA(file_name.c_str(), want_writable ? kOpenReadWrite : kOpenRead, kModeRead);
    if (own_handle_ == 0 || own_handle_ == -1) {
      own_handle_ = -1;
      return;
    }
  } else if (handle == 0 || handle == -1) {
    return;
  }
  const int64_t end = V_RedirectedSeek(Io(), 0, 2);
  V_RedirectedSeek(Io(), 0, 0);
  file_size = end > 0 ? static_cast<uint64_t>(end) : 0;

  KernelBuffer bytes;
  if (!bytes.Allocate(kCfbHeaderBytes)) return;
  ReadFileBytes(0, bytes.data(), kCfbHeaderBytes);
  header->Load(bytes.data());
  bytes.Release();

  result = CfbResult::NotCompound;
  if (!header->SignatureMatches()) return;
  result = CfbResult::BadCompound;
  if (header->threshold != 0x1000 || !header->Valid()) return;
  // Any sector shift from 7 reads, but only the two sizes the format
  // defines (512 and 4096 bytes) are written to.
  if (want_writable && header->b_shift != 9 && header->b_shift != 12) return;
  if (!LoadParts()) return;
  result = CfbResult::Ok;
  opened = true;
}

// Reads the sectors of a table or of the directory. Only the part of the
// chain that lies in the file is kept: a sector past the end ends the read,
// and the zeros after the last byte of the file are not kept, so a damaged
// header cannot make the tables larger than the file.
bool CfbFile::ReadChain(const std::vector<uint64_t>& chain, KernelBuffer& out, uint64_t& length) {
  const uint64_t size = SectorSize();
  length = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    const uint64_t position = (chain[i] + 1) * size;
    if (position > file_size) break;
    const uint64_t inside = std::min(size, file_size - position);
    if (inside > 0) length = i * size + inside;
  }
  if (!out.Allocate(length)) return false;
  if (length > 0) ReadBigSectors(chain, out.data(), length);
  return true;
}

bool CfbFile::LoadParts() {
  const uint64_t size = SectorSize();
  // Every FAT and DIFAT sector must be a sector of this file.
  const uint64_t file_sectors = file_size > size ? (file_size - size + size - 1) / size : 0;
  if (header->num_bat > file_sectors || header->num_mbat > file_sectors) return false;

  fat->sector_bytes = size;
  *mini_fat = CfbFat();
  mini_fat->sector_bytes = MiniSectorSize();

  KernelBuffer bytes;
  uint64_t length = 0;
  if (!ReadChain(ListFatSectors(true), bytes, length)) return false;
  fat->Load(bytes.data(), length);

  const std::vector<uint64_t> mini_chain = fat->FollowChain(header->sbat_start);
  if (!mini_chain.empty()) {
    if (!ReadChain(mini_chain, bytes, length)) return false;
    mini_fat->Load(bytes.data(), length);
  }

  if (!ReadChain(fat->FollowChain(header->dirent_start), bytes, length)) return false;
  if (length < kCfbDirEntryBytes) return false;  // no root entry
  directory->Load(bytes.data(), length);

  ministream_sectors = fat->FollowChain(directory->entries[0].start);
  return true;
}

void CfbFile::InitNew() {
  *header = CfbHeader();
  header->bat_blocks[0] = 0;
  header->dirent_start = 1;
  header->sbat_start = 2;
  header->num_bat = 1;
  header->num_sbat = 1;
  header->dirty = true;
  const uint64_t size = SectorSize();
  *fat = CfbFat();
  fat->sector_bytes = size;
  *mini_fat = CfbFat();
  mini_fat->sector_bytes = MiniSectorSize();
  directory->Clear(size);
  fat->Set(0, kCfbFatSect);
  fat->MarkDirty(0, size);
  for (uint64_t s = 1; s <= 3; ++s) {
    fat->Set(s, kCfbEndOfChain);
    fat->MarkDirty(s, size);
  }
  ministream_sectors = fat->FollowChain(3);
  difat_sectors.clear();
  difat_entries.clear();
  difat_changed = false;
  file_size = 0;
}

namespace {
// Every changed table sector k must have its place: chain[k], a sector of the file.
bool ChangedSectorsPlaced(const std::vector<uint64_t>& changed, const std::vector<uint64_t>& chain,
                          const CfbFile& file) {
  for (uint64_t k : changed)
    if (k >= chain.size() || !file.IsPlaceable(chain[k])) return false;
  return true;
}
}  // namespace

// Checked before anything is written, so a refused flush leaves the file as
// it was rather than half updated.
bool CfbFile::FlushHasPlaces() {
  if (fat->IsDirty() && !ChangedSectorsPlaced(fat->changed_sectors, ListFatSectors(false), *this)) return false;
  if (mini_fat->IsDirty() &&
      !ChangedSectorsPlaced(mini_fat->changed_sectors, fat->FollowChain(header->sbat_start), *this))
    return false;
  if (directory->IsDirty() &&
      !ChangedSectorsPlaced(directory->changed_sectors, fat->FollowChain(header->dirent_start), *this))
    return false;
  if (difat_changed) {
    // FAT sectors past the header's 109 are listed only by DIFAT sectors.
    const uint64_t per_difat = SectorSize() / 4 - 1;
    if (difat_entries.size() > difat_sectors.size() * per_difat) return false;
    for (uint64_t d : difat_sectors)
      if (!IsPlaceable(d)) return false;
  }
  return true;
}

bool CfbFile::Flush() {
  // A file opened for reading, or one that failed to open, is never
  // written, whatever its handle allows.
  if (!IsComplete() || !writable || result != CfbResult::Ok) return false;
  if (!FlushHasPlaces()) return false;
  const uint64_t size = SectorSize();
  if (header->dirty) {
    KernelBuffer bytes;
    if (bytes.Allocate(kCfbHeaderBytes)) {
      header->Save(bytes.data());
      WriteFileBytes(0, bytes.data(), kCfbHeaderBytes);
    }
  }
  if (fat->IsDirty()) FlushFat();
  if (mini_fat->IsDirty()) FlushMiniFat();
  if (directory->IsDirty()) {
    directory->Flush(fat->FollowChain(header->dirent_start), *this, size,
                     ministream_sectors.empty() ? kCfbFreeSect : ministream_sectors[0],
                     ministream_sectors.size() * size);
  }
  FlushDifat();
  // Sector writes may leave the last sector short (a mini sector written at
  // the end of the mini stream); readers expect every listed sector whole.
  const uint64_t tail = file_size % size;
  if (tail != 0) {
    static const uint8_t kZeros[4096] = {0};
    uint64_t at = file_size, missing = size - tail;
    while (missing > 0) {
      const uint64_t piece = std::min<uint64_t>(missing, sizeof kZeros);
      WriteFileBytes(at, kZeros, piece);
      at += piece;
      missing -= piece;
    }
  }
  return true;
}
