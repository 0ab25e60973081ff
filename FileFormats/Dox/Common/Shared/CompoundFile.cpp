// Construction of a compound file object and its sector I/O over the
// kernel's redirected files (a caller's handle, or one opened on a path).
#include "CompoundFile.h"

#include <algorithm>

#include "vkkrn_io.h"

namespace {
// Largest transfer handed to the kernel in one call (its counts are 32-bit).
constexpr uint64_t kMaxTransfer = uint64_t{1} << 30;

bool IsUsableHandle(CfbIoHandle handle) { return handle != 0 && handle != -1; }

// Calls transfer(file position, bytes done, run length) for each run of
// adjacent sectors that covers `length` bytes from chain[index] + offset.
// A transfer that handles less than its run ends the walk: what follows a
// gap is never counted.
template <class Transfer>
uint64_t ForEachRun(const std::vector<uint64_t>& chain, size_t index, uint64_t offset, uint64_t length,
                    uint64_t unit, Transfer transfer) {
  uint64_t done = 0;
  while (done < length && index < chain.size()) {
    uint64_t run = std::min(unit - offset, length - done);
    size_t next = index + 1;
    while (next < chain.size() && chain[next] == chain[next - 1] + 1 && done + run < length) {
      run += std::min(unit, length - done - run);
      ++next;
    }
    const uint64_t handled = transfer((chain[index] + 1) * unit + offset, done, run);
    done += handled;
    if (handled < run) break;
    offset = 0;
    index = next;
  }
  return done;
}
}  // namespace

CfbFile::CfbFile(const std::string& path, CfbDocKind kind) : file_name(path) { Construct(kind); }

CfbFile::CfbFile(CfbIoHandle io, CfbDocKind kind) : handle(io), use_redirected(true) { Construct(kind); }

void CfbFile::Construct(CfbDocKind kind) {
  header = KernelNew<CfbHeader>();
  directory = KernelNew<CfbDirectory>(uint64_t{512}, kind);
  fat = KernelNew<CfbFat>();
  mini_fat = KernelNew<CfbFat>();
  if (fat) fat->sector_bytes = 512;
  if (mini_fat) mini_fat->sector_bytes = 64;
}

CfbFile::~CfbFile() {
  if (opened) Close();
  if (IsUsableHandle(own_handle_)) V_RedirectedClose(own_handle_);
  KernelDelete(mini_fat);
  KernelDelete(fat);
  KernelDelete(directory);
  KernelDelete(header);
}

bool CfbFile::HasBackEnd() const { return IsUsableHandle(Io()); }

uint64_t CfbFile::ReadFileBytes(uint64_t position, uint8_t* buffer, uint64_t length) {
  const uint64_t inside = position < file_size ? std::min(length, file_size - position) : 0;
  uint64_t done = 0;
  if (inside > 0 && HasBackEnd() && V_RedirectedSeek(Io(), static_cast<int64_t>(position), 0) >= 0) {
    while (done < inside) {
      const uint64_t want = std::min(inside - done, kMaxTransfer);
      const int got = V_RedirectedRead(Io(), buffer + done, static_cast<int32_t>(want));
      if (got <= 0) break;
      done += static_cast<uint64_t>(got);
      if (static_cast<uint64_t>(got) < want) break;
    }
  }
  // Whatever could not be read holds zeros, never stale memory.
  if (done < length) memset(buffer + done, 0, length - done);
  return done;
}

uint64_t CfbFile::WriteFileBytes(uint64_t position, const uint8_t* data, uint64_t length) {
  if (!HasBackEnd() || length == 0) return 0;
  // Only sectors that the FAT describes are written (the header is "sector
  // -1"): a damaged file cannot make the file grow past its own tables.
  if ((position + length - 1) / SectorSize() > fat->Count()) return 0;
  if (V_RedirectedSeek(Io(), static_cast<int64_t>(position), 0) < 0) return 0;
  for (uint64_t done = 0; done < length;) {
    const uint64_t piece = std::min(length - done, kMaxTransfer);
    V_RedirectedWrite(Io(), data + done, static_cast<int32_t>(piece));
    done += piece;
  }
  if (position + length > file_size) file_size = position + length;
  return length;
}

uint64_t CfbFile::ReadBigSectors(const std::vector<uint64_t>& sectors, uint8_t* buffer, uint64_t max_length) {
  if (!HasBackEnd() || sectors.empty() || !buffer || max_length == 0) return 0;
  const uint64_t size = SectorSize();
  uint64_t slot = 0, count = 0;
  size_t i = 0;
  while (i < sectors.size() && slot < max_length) {
    const uint64_t position = (sectors[i] + 1) * size;
    if (position > file_size) {
      memset(buffer + slot, 0, max_length - slot);
      return 0;
    }
    // Adjacent sectors are read in one transfer.
    uint64_t run = std::min(size, max_length - slot);
    size_t j = i + 1;
    while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1 && slot + run < max_length &&
           (sectors[j] + 1) * size <= file_size) {
      run += std::min(size, max_length - slot - run);
      ++j;
    }
    count += ReadFileBytes(position, buffer + slot, run);
    slot += run;
    i = j;
  }
  if (slot < max_length) memset(buffer + slot, 0, max_length - slot);
  return count;
}

uint64_t CfbFile::ReadBigSector(uint64_t sector, uint8_t* buffer, uint64_t max_length) {
  return ReadBigSectors(std::vector<uint64_t>{sector}, buffer, max_length);
}

uint64_t CfbFile::WriteBigSectors(const std::vector<uint64_t>& sectors, uint64_t offset, const uint8_t* data,
                                  uint64_t length) {
  if (!data || !HasBackEnd() || sectors.empty() || length == 0 || offset >= SectorSize()) return 0;
  return WriteChainBytes(sectors, 0, offset, data, length);
}

uint64_t CfbFile::ReadChainBytes(const std::vector<uint64_t>& chain, size_t index, uint64_t offset,
                                 uint8_t* buffer, uint64_t length) {
  const uint64_t got = ForEachRun(chain, index, offset, length, SectorSize(),
                                  [&](uint64_t at, uint64_t done, uint64_t run) {
                                    return ReadFileBytes(at, buffer + done, run);
                                  });
  // A chain that ends early or runs past the end of the file leaves zeros.
  if (got < length) memset(buffer + got, 0, length - got);
  return got;
}

uint64_t CfbFile::WriteChainBytes(const std::vector<uint64_t>& chain, size_t index, uint64_t offset,
                                  const uint8_t* data, uint64_t length) {
  return ForEachRun(chain, index, offset, length, SectorSize(), [&](uint64_t at, uint64_t done, uint64_t run) {
    return WriteFileBytes(at, data + done, run);
  });
}

uint64_t CfbFile::WriteBigSector(uint64_t sector, uint64_t offset, const uint8_t* data, uint64_t length) {
  return WriteBigSectors(std::vector<uint64_t>{sector}, offset, data, length);
}

uint64_t CfbFile::ReadMiniSectors(const std::vector<uint64_t>& sectors, uint8_t* buffer, uint64_t max_length) {
  if (!buffer || !HasBackEnd() || sectors.empty() || max_length == 0) return 0;
  const uint64_t size = SectorSize(), mini = MiniSectorSize();
  uint64_t copied = 0;
  for (size_t i = 0; i < sectors.size() && copied < max_length; ++i) {
    const uint64_t offset = sectors[i] * mini;
    const uint64_t k = offset / size;
    if (k >= ministream_sectors.size()) break;
    const uint64_t piece = std::min({size - offset % size, mini, max_length - copied});
    const uint64_t got = ReadFileBytes((ministream_sectors[k] + 1) * size + offset % size, buffer + copied, piece);
    copied += got;
    if (got < piece) break;  // the mini stream runs past the end of the file
  }
  return copied;
}

uint64_t CfbFile::ReadMiniSector(uint64_t sector, uint8_t* buffer, uint64_t max_length) {
  return ReadMiniSectors(std::vector<uint64_t>{sector}, buffer, max_length);
}

uint64_t CfbFile::WriteMiniSectors(const std::vector<uint64_t>& chain, uint64_t offset, const uint8_t* data,
                                   uint64_t length, uint64_t first_index) {
  const uint64_t size = SectorSize(), mini = MiniSectorSize();
  if (!data || !HasBackEnd() || chain.empty() || length == 0 || first_index >= chain.size() || offset >= mini)
    return 0;
  uint64_t written = 0;
  for (uint64_t i = first_index; i < chain.size() && written < length; ++i) {
    const uint64_t position = chain[i] * mini;
    const uint64_t k = position / size;
    if (k >= ministream_sectors.size()) break;
    const uint64_t piece = std::min(length - written, mini - offset);
    WriteBigSector(ministream_sectors[k], offset + position % size, data + written, piece);
    written += piece;
    offset = 0;
  }
  return written;
}

uint64_t CfbFile::WriteMiniSector(uint64_t sector, uint64_t offset, const uint8_t* data, uint64_t length) {
  return WriteMiniSectors(std::vector<uint64_t>{sector}, offset, data, length, 0);
}

bool CfbFile::CreateFile() {
  if (IsUsableHandle(own_handle_)) V_RedirectedClose(own_handle_);
  own_handle_ = V_RedirectedOpenA(file_name.c_str(), 0x8242, 384);
  if (!IsUsableHandle(own_handle_)) {
    own_handle_ = -1;
    fprintf(stderr, "Can't create %s\n", file_name.c_str());
    result = CfbResult::OpenFailed;
    return false;
  }
  file_size = 0;
  opened = true;
  result = CfbResult::Ok;
  return true;
}

void CfbFile::Close() {
  if (IsUsableHandle(own_handle_)) V_RedirectedClose(own_handle_);
  own_handle_ = -1;
  opened = false;
}

void CfbFile::CloseIfOpen() {
  if (opened) Close();
}

void CfbFile_NewFromPath(CfbFile** out, const char* path) { CfbFile_NewFromPathMode(out, path, CfbDocKind::None); }

void CfbFile_NewFromPathMode(CfbFile** out, const char* path, CfbDocKind kind) {
  if (!out) return;
  CfbFile* file = KernelNew<CfbFile>(std::string(path ? path : ""), kind);
  if (file && !file->IsComplete()) {
    KernelDelete(file);
    file = nullptr;
  }
  *out = file;
}

void CfbFile_NewFromHandle(CfbFile** out, CfbIoHandle handle) {
  CfbFile_NewFromHandleMode(out, handle, CfbDocKind::None);
}

void CfbFile_NewFromHandleMode(CfbFile** out, CfbIoHandle handle, CfbDocKind kind) {
  if (!out) return;
  CfbFile* file = KernelNew<CfbFile>(handle, kind);
  if (file && !file->IsComplete()) {
    KernelDelete(file);
    file = nullptr;
  }
  *out = file;
}

void CfbFile_Delete(CfbFile** handle) {
  if (handle && *handle) KernelDelete(*handle);
}
