/*
 * Reads, writes and resizes one stream of a compound file through the sector numbers in blocks.
 * The size in the directory entry decides where the data lives: below the header's threshold in
 * mini sectors, otherwise in regular sectors, and ReadAt and WriteAt choose their path by it. A
 * write past the end first goes through SetSize, which moves the data when the size crosses the
 * threshold, and then adds the blocks still lacking. Changes to the tables and the directory are
 * only marked dirty here. The free functions at the end wrap the methods for handles that may be
 * null.
 */
#include "CompoundFileStream.h"

#include <algorithm>

#include "CompoundFile.h"

namespace {
// Stream sizes are stored as 32-bit values.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFu;
}  // namespace

CfbStream::CfbStream(CfbFile* owner, CfbDirEntry* entry) : file(owner) {
  const int64_t index = file->directory->IndexOf(entry);
  entry_number = static_cast<uint64_t>(index);
  read_cache.Allocate(kCacheBytes);
  if (entry) {
    // The same test as IsMini: with a threshold of 4096, sizes 0 to 4095 follow the mini FAT and
    // 4096 the FAT.
    const bool mini = entry->size < file->header->threshold;
    blocks = (mini ? file->mini_fat : file->fat)->FollowChain(entry->start);
  }
}

CfbDirEntry* CfbStream::Entry() const { return file->directory->Entry(entry_number); }

uint64_t CfbStream::CurrentSize() const {
  const CfbDirEntry* entry = Entry();
  return entry ? entry->size : 0;
}

bool CfbStream::IsMini() const { return CurrentSize() < file->header->threshold; }

uint64_t CfbStream::ReadAt(uint64_t position, uint8_t* buffer, uint64_t length) {
  const uint64_t size = CurrentSize();
  if (position >= size || !buffer) return 0;
  // Cannot underflow, since position is below size here.
  length = std::min(length, size - position);
  return IsMini() ? ReadMini(position, buffer, length) : ReadBig(position, buffer, length);
}

uint64_t CfbStream::ReadBig(uint64_t position, uint8_t* buffer, uint64_t length) {
  const uint64_t unit = file->SectorSize();
  return file->ReadChainBytes(blocks, position / unit, position % unit, buffer, length);
}

// Goes from mini sector to place in the mini stream to sector of the file. With 64-byte mini
// sectors and 512-byte sectors, mini sector 10 starts at byte 640, which is byte 128 of
// ministream_sectors[1].
uint64_t CfbStream::ReadMini(uint64_t position, uint8_t* buffer, uint64_t length) {
  const uint64_t unit = file->MiniSectorSize(), sector = file->SectorSize();
  size_t i = position / unit;
  uint64_t offset = position % unit, copied = 0;
  const std::vector<uint64_t>& mini_stream = file->ministream_sectors;
  while (copied < length && i < blocks.size()) {
    const uint64_t piece = std::min(unit - offset, length - copied);
    const uint64_t at = blocks[i] * unit + offset;
    const uint64_t k = at / sector;
    // Bytes that the mini stream or the file does not hold end the read.
    const uint64_t got =
        k < mini_stream.size()
            ? file->ReadFileBytes((mini_stream[k] + 1) * sector + at % sector, buffer + copied, piece)
            : 0;
    copied += got;
    if (got < piece) break;
    offset = 0;
    ++i;
  }
  // The rest of the buffer is zeroed, but the return value counts just the bytes really read.
  if (copied < length) memset(buffer + copied, 0, length - copied);
  return copied;
}

uint64_t CfbStream::Read(uint8_t* buffer, uint64_t length) {
  if (!buffer || length == 0) return 0;
  const uint64_t got = ReadAt(pos, buffer, length);
  pos += got;
  return got;
}

void CfbStream::FillCache() {
  read_cache_length = 0;
  if (!read_cache) return;
  // Rounds down to a multiple of the cache size: position 5000 loads from 4096.
  read_cache_start = pos / kCacheBytes * kCacheBytes;
  const uint64_t size = CurrentSize();
  if (read_cache_start >= size) return;
  const uint64_t n = std::min(kCacheBytes, size - read_cache_start);
  read_cache_length = ReadAt(read_cache_start, read_cache.data(), n);
}

int CfbStream::GetByte() {
  if (pos >= CurrentSize()) return -1;
  const bool cached = read_cache_length != 0 && read_cache_start <= pos && pos < read_cache_start + read_cache_length;
  if (!cached) {
    FillCache();
    if (read_cache_length == 0 || pos < read_cache_start || pos >= read_cache_start + read_cache_length) return -1;
  }
  return read_cache.data()[pos++ - read_cache_start];
}

uint64_t CfbStream::WriteAt(uint64_t position, const uint8_t* data, uint64_t length) {
  CfbDirEntry* entry = Entry();
  if (length == 0 || !data || !file->writable || !entry) return 0;
  const uint64_t end = position + length;
  if (end < position || end > kMaxStreamSize) return 0;  // beyond what an entry can record
  // Must precede the choice of path below, as the new size may move the stream: 200 bytes written
  // at 4000 end at 4200, so a mini stream becomes a regular one first.
  if (end > entry->size) SetSize(end);
  entry = Entry();
  const uint64_t written = IsMini() ? WriteMini(position, data, length) : WriteBig(position, data, length);
  // A stream that had no blocks, or was just moved, has a new first block that the entry must
  // record.
  if (!blocks.empty() && blocks[0] != entry->start) {
    entry->start = blocks[0];
    file->directory->MarkDirty(entry_number, file->SectorSize());
  }
  pos += length;
  return written;
}

uint64_t CfbStream::Write(const uint8_t* data, uint64_t length) { return WriteAt(pos, data, length); }

void CfbStream::AddMiniSector() {
  CfbFat& mini_fat = *file->mini_fat;
  CfbHeader& header = *file->header;
  const uint64_t sector = file->SectorSize(), unit = file->MiniSectorSize();
  const uint64_t s = mini_fat.FindFree();
  // FindFree does not reserve s, so it is linked and marked as the end of the chain before
  // anything else can ask for a free entry.
  if (!blocks.empty()) {
    mini_fat.Set(blocks.back(), s);
    mini_fat.MarkDirty(blocks.back(), sector);
  }
  mini_fat.Set(s, kCfbEndOfChain);
  mini_fat.MarkDirty(s, sector);
  blocks.push_back(s);
  // A table sector holds sector / 4 entries, 128 for 512 bytes, so s = 128 needs a second mini FAT
  // sector.
  while (header.num_sbat <= s / (sector / 4)) {
    std::vector<uint64_t> chain = file->fat->FollowChain(header.sbat_start);
    const bool was_empty = chain.empty();
    file->NewSector(chain);
    if (was_empty) header.sbat_start = chain[0];
    header.num_sbat += 1;
    header.dirty = true;
  }
  // The mini stream must also reach s: with sizes 64 and 512, s = 8 starts at byte 512 and needs a
  // second sector.
  while (file->ministream_sectors.size() <= s * unit / sector) {
    file->NewSector(file->ministream_sectors);
    file->directory->MarkDirty(0, sector);  // the root records the mini stream
  }
}

// Adds blocks up to the one holding the last byte, end - 1: 64 bytes at 0 need one mini sector, 65
// need two. WriteAt has turned away length 0, for which end - 1 could wrap.
uint64_t CfbStream::WriteMini(uint64_t position, const uint8_t* data, uint64_t length) {
  const uint64_t unit = file->MiniSectorSize();
  const uint64_t end = position + length;
  while (blocks.size() <= (end - 1) / unit) AddMiniSector();
  return file->WriteMiniSectors(blocks, position % unit, data, length, position / unit);
}

uint64_t CfbStream::WriteBig(uint64_t position, const uint8_t* data, uint64_t length) {
  const uint64_t unit = file->SectorSize();
  const uint64_t end = position + length;
  while (blocks.size() <= (end - 1) / unit) file->NewSector(blocks);
  return file->WriteChainBytes(blocks, position / unit, position % unit, data, length);
}

void CfbStream::SetSize(uint64_t new_size) {
  CfbDirEntry* entry = Entry();
  if (!file->writable || !entry || new_size > kMaxStreamSize) return;
  const uint64_t old_size = entry->size, cutoff = file->header->threshold;
  const uint64_t sector = file->SectorSize();
  // On the same side of the threshold just the recorded size changes; the blocks stay as they are,
  // even when the stream shrinks.
  if ((old_size < cutoff) == (new_size < cutoff)) {
    if (old_size != new_size) {
      entry->size = new_size;
      file->directory->MarkDirty(entry_number, sector);
    }
    return;
  }
  // Crossing the cutoff moves the data between mini sectors and sectors.
  const bool was_mini = old_size < cutoff;
  const uint64_t unit = was_mini ? file->MiniSectorSize() : sector;
  // Only what the chain holds can be kept, whatever size a damaged entry claims.
  const uint64_t keep = std::min({old_size, new_size, blocks.size() * unit});
  const uint64_t saved = pos;
  KernelBuffer kept;
  uint64_t got = 0;
  if (keep > 0 && kept.Allocate(keep)) {
    // Read must run before the entry changes, because the old size selects the table that blocks
    // belongs to. It also moves pos, hence the saved copy.
    pos = 0;
    got = Read(kept.data(), keep);
  }
  file->FreeChain(blocks, was_mini);
  blocks.clear();
  entry = Entry();
  entry->size = new_size;
  entry->start = kCfbFreeSect;
  file->directory->MarkDirty(entry_number, sector);
  // The entry already has the new size, so this call does not come back into SetSize.
  if (got > 0) WriteAt(0, kept.data(), got);
  if (saved <= new_size) pos = saved;
}

uint64_t CfbStream_Tell(CfbStream* handle) { return handle ? handle->Tell() : 0; }

void CfbStream_Seek(CfbStream* handle, uint64_t position) {
  if (handle) handle->Seek(position);
}

uint64_t CfbStream_ReadIfOpen(CfbStream* handle, void* buffer, uint64_t length) {
  return handle ? handle->Read(static_cast<uint8_t*>(buffer), length) : 0;
}

// A null handle yields 0, whereas the end of an open stream yields -1.
int CfbStream_GetByte(CfbStream* handle) { return handle ? handle->GetByte() : 0; }

uint64_t CfbStream_WriteIfOpen(CfbStream* handle, const void* data, uint64_t length) {
  return handle ? handle->Write(static_cast<const uint8_t*>(data), length) : 0;
}

void CfbStream_SetSize(CfbStream* handle, uint64_t size) {
  // Sizes with the top bit set, negative when seen as signed, are ignored.
  if (handle && static_cast<int64_t>(size) >= 0) handle->SetSize(size);
}

std::string CfbStream_Path(CfbStream* handle) { return handle ? handle->stream_path : std::string(); }

void CfbStream_Free(CfbStream* handle) { KernelDelete(handle); }
