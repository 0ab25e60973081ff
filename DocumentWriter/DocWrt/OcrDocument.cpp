/*
 * Keeps a document file made of a fixed header followed by a chain of variable-length entries: OCR
 * pages, SVG pages, empty pages and raster pages. Opening a file checks the header, then walks the
 * chain once to fill entries_, a map from a 1-based index to a file offset. Reads look up the
 * offset, check the entry kind and fill a record that the caller later hands to the matching Free
 * method. Writes append at the end of the file and raise the count in the header after the entry's
 * body is complete. The methods share one file position, so a step that moves it must put it back
 * or be followed by an explicit seek. Appending one file to another copies raw entry bytes and
 * then reopens the target to rebuild the map.
 */
#include "OcrDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "vkfil.h"

namespace VkDocWrt {
namespace Internal {
namespace LD {

namespace {

// Also the upper limit of a single write in WriteExact, not just the size of the copy buffer.
constexpr uint32_t kCopyPiece = 65536;
constexpr int kOpenReadOnly = 0;
constexpr int kOpenReadWrite = 2;
constexpr int kOpenCreate = 0x242;  // read-write, create, truncate

// The permission words are the Windows ones (0x80 write, 0x100 read); the
// files must stay readable here too, so they become ordinary POSIX modes.
int PosixMode(int windowsPermission) { return (windowsPermission & 0x80) ? 0666 : 0444; }

// Installs the redirect functions of a handle around one call of the file host.
class RedirectScope {
 public:
  // Extraction can fail, so Status() has to be checked before the file host is called. The
  // destructor repeats the V_SetRedirectFunctions call with the same table_, and both calls are
  // skipped when extraction failed, which keeps them paired.
  explicit RedirectScope(VKRHANDLE handle) {
    std::memset(&table_, 0, sizeof table_);
    status_ = V_ExtractRedirectFunctions(handle, &table_);
    if (status_ == VK_SUCCESS) V_SetRedirectFunctions(&table_, 0, 0);
  }
  ~RedirectScope() {
    if (status_ == VK_SUCCESS) V_SetRedirectFunctions(&table_, 0, 0);
  }
  int Status() const { return status_; }

 private:
  VK_REDIRECT_TABLE table_;
  int status_;
};

// A null result means either a count of zero or a failed allocation. Callers rule out zero first,
// so that they can treat null as out of memory.
template <typename T>
T* AllocArray(uint64_t count) {
  if (count == 0) return nullptr;
  return static_cast<T*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(T), VK_SRC));
}

// Accepts null, which lets the Free methods run on records that were filled only in part.
void Release(void* block) {
  if (block) V_LocalFree(block, VK_SRC);
}

// Page coordinates are pixels of the page image. No real page comes near
// 2^24 pixels a side, and within it differences and sums of coordinates stay
// inside 32 bits; a record beyond it is damaged or hostile.
constexpr int32_t kLdCoordinateLimit = 1 << 24;

bool CoordinateFits(int32_t value) { return value >= -kLdCoordinateLimit && value <= kLdCoordinateLimit; }

// With each side held to 2^24, the widest difference between two coordinates is 2^25, well inside
// int32_t.
bool RectFits(const VK_RECT& r) {
  return CoordinateFits(r.left) && CoordinateFits(r.top) && CoordinateFits(r.right) && CoordinateFits(r.bottom);
}

// ReadPage runs this once the zones and characters are loaded. A null array counts as empty
// whatever its count says, and one coordinate out of range rejects the whole page.
bool PageGeometryFits(const LdPageRecord& page) {
  for (uint32_t z = 0; page.pZones && z < page.nZoneCount; ++z) {
    const LdZoneItem& zone = page.pZones[z];
    if (!RectFits(zone.Zone.Bounds)) return false;
    for (uint32_t i = 0; zone.Cells && i < zone.CellCount; ++i)
      if (!RectFits(zone.Cells[i].Bounds)) return false;
  }
  for (uint32_t l = 0; page.pCharLists && l < page.nCharListCount; ++l) {
    const LdCharacterList& list = page.pCharLists[l];
    for (uint32_t i = 0; list.Characters && i < list.Count; ++i)
      if (!RectFits(list.Characters[i].Bounds) || !CoordinateFits(list.Characters[i].Base)) return false;
  }
  return true;
}

}  // namespace

// Bits divided by 8192 gives KiB, rounded down: 2480 x 3508 pixels at 24 bits is 208796160 bits,
// recorded as 25487. The factors are multiplied as unsigned because overflow of a signed product
// would be undefined. A handle without flag bit 1 counts as having no image and gives 0.
uint64_t BitmapKiB(const BITMAPHANDLE* bitmap) {
  if (!bitmap || !(bitmap->Flags & 1u)) return 0;
  // A signed 32-bit product as the file has always recorded it.
  int32_t product = static_cast<int32_t>(static_cast<uint32_t>(bitmap->Width) * static_cast<uint32_t>(bitmap->Height) *
                                         static_cast<uint32_t>(bitmap->BitsPerPixel));
  return static_cast<uint64_t>(static_cast<int64_t>(product / 8192));
}

// Pixel data is freed only when the record owns it, but the handle structure itself is released
// either way, so it must come from V_LocalAllocInit. Returning null lets the caller clear its
// pointer in the same statement.
BITMAPHANDLE* FreeRecordBitmap(BITMAPHANDLE* bitmap, uint32_t owned) {
  if (!bitmap) return nullptr;
  if (owned && (bitmap->Flags & 1u)) V_FreeBitmap(bitmap);
  Release(bitmap);
  return nullptr;
}

// The four function pointers stay null until SelectFunctions runs. The invalid handle is what
// keeps Close, and so the destructor, from calling through a null close_.
DocumentWriterLDImpl::DocumentWriterLDImpl()
    : mode_(0), handle_(VK_INVALID_RHANDLE), read_(nullptr), write_(nullptr), seek_(nullptr), close_(nullptr),
      useTempFile_(0), memoryLimitKiB_(0) {
  std::memset(&header_, 0, sizeof header_);
  std::memset(path_, 0, sizeof path_);
}

DocumentWriterLDImpl::~DocumentWriterLDImpl() { DocumentWriterLDImpl::Close(); }

// Any value other than 1 selects the ordinary functions. The choice has to match the family that
// opened handle_, since later reads, writes, seeks and the close go through these pointers.
void DocumentWriterLDImpl::SelectFunctions(int32_t useTempFile) {
  if (useTempFile == 1) {
    read_ = V_RedirectedTempFileRead;
    write_ = V_RedirectedTempFileWrite;
    seek_ = V_RedirectedTempFileSeek;
    close_ = V_RedirectedTempFileClose;
  } else {
    read_ = V_RedirectedRead;
    write_ = V_RedirectedWrite;
    seek_ = V_RedirectedSeek;
    close_ = V_RedirectedClose;
  }
  useTempFile_ = useTempFile == 1 ? 1 : 0;
}

// Can be called repeatedly, as the handle is marked invalid after the first close. It also clears
// path_ and mode_, so a caller that wants to reopen the same file must copy both beforehand, as
// Append does.
void DocumentWriterLDImpl::Close() {
  if (handle_ != VK_INVALID_RHANDLE) {
    close_(handle_);
    handle_ = VK_INVALID_RHANDLE;
  }
  path_[0] = 0;
  mode_ = 0;
  entries_.clear();
  std::memset(&header_, 0, sizeof header_);
}

// Short reads are continued until the count is met; a result of zero or less, such as at end of
// file, is an error. Pieces are capped at 0x40000000 bytes so that the length fits the signed
// 32-bit argument.
int DocumentWriterLDImpl::ReadExact(void* buffer, uint64_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    int32_t piece = static_cast<int32_t>(std::min<uint64_t>(count, 0x40000000u));
    int32_t got = read_(handle_, bytes, piece);
    if (got <= 0) return VK_ERR_FILE_READ;
    bytes += got;
    count -= static_cast<uint64_t>(got);
  }
  return VK_SUCCESS;
}

// Unlike ReadExact, a short write is not continued but reported as an error. 100000 bytes go out
// as 65536 and then 34464.
int DocumentWriterLDImpl::WriteExact(const void* buffer, uint64_t count) {
  auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    int32_t piece = static_cast<int32_t>(std::min<uint64_t>(count, kCopyPiece));
    int32_t put = write_(handle_, bytes, piece);
    if (put != piece) return VK_ERR_FILE_WRITE;
    bytes += put;
    count -= static_cast<uint64_t>(put);
  }
  return VK_SUCCESS;
}

// Measures by seeking to the end and back, so the position is unchanged for the caller. A failed
// Tell or end seek gives 0, which makes the size checks built on it refuse the data.
uint64_t DocumentWriterLDImpl::BytesLeft() {
  int64_t here = Tell();
  if (here < 0) return 0;
  int64_t end = seek_(handle_, 0, VK_SEEK_END);
  seek_(handle_, here, VK_SEEK_SET);
  return end > here ? static_cast<uint64_t>(end - here) : 0;
}

// The seek takes a signed offset, so a larger count would turn negative and move backwards.
// Callers compare the count with BytesLeft first where it comes straight from the file.
int DocumentWriterLDImpl::SkipForward(uint64_t count) {
  if (count > static_cast<uint64_t>(INT64_MAX)) return VK_ERR_FILE_SEEK;
  return seek_(handle_, static_cast<int64_t>(count), VK_SEEK_CUR) < 0 ? VK_ERR_FILE_SEEK : VK_SUCCESS;
}

// Expects that no file is open in this object, because it overwrites handle_ without closing it;
// Open calls Close first. An existing file at the path is truncated.
int DocumentWriterLDImpl::CreateFile(const char* path, int32_t useTempFile) {
  if (!path) return VK_ERR_INVALID_PARAMETER;
  // The comparison is >= because path_ also needs room for the terminating NUL.
  if (std::strlen(path) >= sizeof path_) return VK_ERR_INVALID_PARAMETER;
  SelectFunctions(useTempFile);
  entries_.clear();
  VKRHANDLE h = useTempFile == 1 ? V_RedirectedTempFileOpenA(path, kOpenCreate, PosixMode(0x80))
                                 : V_RedirectedOpenA(path, kOpenCreate, PosixMode(0x80));
  if (h == VK_INVALID_RHANDLE || h == 0) {
    handle_ = VK_INVALID_RHANDLE;
    return VK_ERR_FILE_CREATE;
  }
  std::strcpy(path_, path);
  // Stored as 2, not 0, so that the reopen in Append finds the file again instead of creating it
  // anew and losing its entries.
  mode_ = 2;
  handle_ = h;
  std::memset(&header_, 0, sizeof header_);
  std::memcpy(header_.signature, kLdSignature, sizeof header_.signature);
  header_.version = 1;
  if (WriteExact(&header_, sizeof header_) != VK_SUCCESS) return VK_ERR_FILE_WRITE;
  SeekTo(0);
  return VK_SUCCESS;
}

// Mode 0 creates, 1 opens read-only, 3 falls back to CreateFile when the open fails or a one-byte
// probe read gets nothing, and other values open for reading and writing. The path must not be
// this object's own path_, because Close empties that before the path is used.
int DocumentWriterLDImpl::Open(const char* path, int32_t mode, int32_t useTempFile) {
  Close();
  if (!path) return VK_ERR_INVALID_PARAMETER;
  if (std::strlen(path) >= sizeof path_) return VK_ERR_INVALID_PARAMETER;
  if (mode == 0) return CreateFile(path, useTempFile);
  int flags = mode == 1 ? kOpenReadOnly : kOpenReadWrite;
  int permission = mode == 1 ? 0x100 : 0x180;
  VKRHANDLE h = useTempFile == 1 ? V_RedirectedTempFileOpenA(path, flags, PosixMode(permission))
                                 : V_RedirectedOpenA(path, flags, PosixMode(permission));
  if (h == VK_INVALID_RHANDLE || h == 0) {
    if (mode == 3) return CreateFile(path, useTempFile);
    return VK_ERR_FILE_OPEN;
  }
  if (mode == 3) {
    uint8_t probe = 0;
    if (V_RedirectedRead(h, &probe, 1) <= 0) {
      V_RedirectedClose(h);
      return CreateFile(path, useTempFile);
    }
    V_RedirectedSeek(h, -1, VK_SEEK_CUR);
  }
  std::strcpy(path_, path);
  mode_ = mode;
  handle_ = h;
  SelectFunctions(useTempFile);

  int status = ReadExact(&header_, sizeof header_);
  if (status == VK_SUCCESS) {
    // The last signature byte is forced to NUL, so what the file holds there has no influence on
    // the comparison.
    header_.signature[15] = 0;
    if (std::memcmp(header_.signature, kLdSignature, sizeof kLdSignature) != 0) status = VK_ERR_FORMAT;
  }
  if (status == VK_SUCCESS) status = BuildEntryMap();
  // A file whose chain cannot be walked to the count in its header is refused as a whole, and the
  // object is left closed.
  if (status != VK_SUCCESS) Close();
  return status;
}

// Must start at the first byte of an entry and, on success, ends at the first byte of the next.
// BuildEntryMap uses it to find where entries begin, CopyEntriesByIndex to find where one ends.
int DocumentWriterLDImpl::SkipEntry() {
  LdEntryInfo info;
  if (ReadExact(&info, sizeof info) != VK_SUCCESS) return VK_ERR_FILE_READ;
  uint64_t skip = 0;
  switch (info.nKind) {
    case LD_ENTRY_OCRPAGE: {
      uint8_t fixed[kLdPageFixedBytes];
      if (ReadExact(fixed, sizeof fixed) != VK_SUCCESS) return VK_ERR_FILE_READ;
      uint64_t bitmapBytes, extra;
      uint32_t zones, chars, fonts;
      std::memcpy(&bitmapBytes, fixed + 4, 8);
      std::memcpy(&zones, fixed + 20, 4);
      std::memcpy(&chars, fixed + 24, 4);
      std::memcpy(&fonts, fixed + 28, 4);
      std::memcpy(&extra, fixed + 32, 8);
      // Widening the first term makes the whole sum 64-bit; three large 32-bit sizes would
      // otherwise wrap to a small skip.
      uint64_t fixedParts = uint64_t{zones} + chars + fonts + kLdTrailerBytes;
      // With both sizes held to a quarter of the 64-bit range, adding them and the 32-bit block
      // sizes cannot overflow, so the comparison with BytesLeft below sees the true total.
      if (bitmapBytes > UINT64_MAX / 4 || extra > UINT64_MAX / 4) return VK_ERR_FILE_SEEK;
      skip = bitmapBytes + extra + fixedParts;
      break;
    }
    case LD_ENTRY_SVGPAGE: {
      uint64_t fields[3];
      if (ReadExact(fields, sizeof fields) != VK_SUCCESS) return VK_ERR_FILE_READ;
      if (fields[0] > UINT64_MAX / 4 || fields[2] > UINT64_MAX / 4) return VK_ERR_FILE_SEEK;
      // The middle field is the KiB figure and takes no room in the entry. An image of 1000 bytes
      // with 200 bytes of data gives a skip of 1200.
      skip = fields[2] + fields[0];
      break;
    }
    case LD_ENTRY_EMPTYPAGE:
      break;
    case LD_ENTRY_RASTERPAGE: {
      uint64_t fields[2];
      if (ReadExact(fields, sizeof fields) != VK_SUCCESS) return VK_ERR_FILE_READ;
      skip = fields[0];
      break;
    }
    default:
      return VK_ERR_INVALID_PARAMETER;
  }
  // An entry that claims more bytes than the file holds ends the scan.
  if (skip > BytesLeft()) return VK_ERR_FILE_READ;
  return SkipForward(skip);
}

// Expects the position just behind the header, where Open leaves it, and returns there. A count
// larger than the number of entries present stops at the first failed read, and that status goes
// back to the caller.
int DocumentWriterLDImpl::BuildEntryMap() {
  entries_.clear();
  if (header_.entryCount == 0) return VK_SUCCESS;
  int64_t first = Tell();
  int status = VK_SUCCESS;
  uint32_t last = 0;
  for (uint32_t i = 1; i <= header_.entryCount; ++i) {
    int64_t offset = Tell();
    if (offset < 0) {
      status = VK_ERR_FILE_SEEK;
      break;
    }
    LdEntryInfo info;
    status = ReadExact(&info, sizeof info);
    // The information was read here only for its nIndex. SkipEntry reads it again itself, so the
    // position has to return to the start of the entry.
    if (status == VK_SUCCESS) status = SeekTo(offset);
    if (status == VK_SUCCESS) status = SkipEntry();
    if (status != VK_SUCCESS) break;  // later entries cannot be located
    uint32_t stored = static_cast<uint32_t>(info.nIndex);
    // Zero means no stored index, and the entry follows the previous one. A stored index already
    // taken moves past both itself and the last key, which is how appended files line up: stored
    // 1, 2, 1, 2 become keys 1, 2, 3, 4.
    uint32_t key;
    if (stored == 0)
      key = last + 1;
    else if (entries_.find(stored) == entries_.end())
      key = stored;
    else
      key = std::max(stored, last) + 1;
    entries_[key] = static_cast<uint64_t>(offset);
    last = key;
  }
  if (first >= 0) SeekTo(first);
  RenumberEntries();
  return status;
}

// Closes gaps while keeping the key order, so lookups can run from 1 upwards: keys 2, 5 and 9
// become 1, 2 and 3. The offsets, and the indexes stored in the file, do not change.
void DocumentWriterLDImpl::RenumberEntries() {
  std::map<uint32_t, uint64_t> renumbered;
  uint32_t key = 1;
  for (const auto& entry : entries_) renumbered[key++] = entry.second;
  entries_.swap(renumbered);
}

// An index of -1 goes to the end of the file, where new entries are written; others are 1-based
// and 0 is refused. The header is read again from the file into a local copy, so the range check
// uses the count on disk and header_ stays as it is.
int DocumentWriterLDImpl::SeekToEntry(int64_t index) {
  if (index != -1 && index < 1) return VK_ERR_INVALID_PARAMETER;
  LdFileHeader fresh;
  if (SeekTo(0) != VK_SUCCESS) return VK_ERR_FILE_SEEK;
  if (ReadExact(&fresh, sizeof fresh) != VK_SUCCESS) return VK_ERR_FILE_READ;
  if (index == -1) return seek_(handle_, 0, VK_SEEK_END) < 0 ? VK_ERR_FILE_SEEK : VK_SUCCESS;
  if (index > static_cast<int64_t>(fresh.entryCount)) return VK_ERR_INVALID_PARAMETER;
  auto found = entries_.find(static_cast<uint32_t>(index));
  if (found == entries_.end()) return VK_ERR_PAGE_RANGE;
  return SeekTo(static_cast<int64_t>(found->second));
}

// Leaves the position at the start of the entry, whereas ReadInfo leaves it behind the
// information.
int DocumentWriterLDImpl::GetEntryInfo(int32_t index, LdEntryInfo* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof *out);
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  int status = SeekToEntry(index);
  if (status != VK_SUCCESS) return status;
  int64_t here = Tell();
  if (here < 0) return VK_ERR_FILE_SEEK;
  if (ReadExact(out, sizeof *out) != VK_SUCCESS) return VK_ERR_FILE_READ;
  // The stored index may be zero or differ after renumbering, so the caller gets the index it
  // asked for.
  out->nIndex = index;
  SeekTo(here);
  return VK_SUCCESS;
}

// On success the position is at the first kind-specific field, where the read methods carry on. An
// entry of a different kind is refused, because its fields would be misread.
int DocumentWriterLDImpl::ReadInfo(int64_t index, LdEntryInfo* out, int32_t kind) {
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  int status = SeekToEntry(index);
  if (status != VK_SUCCESS) return status;
  status = ReadExact(out, sizeof *out);
  out->nIndex = static_cast<int32_t>(index);
  if (status != VK_SUCCESS) return VK_ERR_FILE_READ;
  if (out->nKind != kind) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

// The new handle belongs to the caller on success, and *out is null on failure. The position must
// be at the first image byte.
int DocumentWriterLDImpl::LoadBitmap(uint64_t byteCount, uint64_t kib, BITMAPHANDLE** out) {
  auto* bitmap = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), VK_SRC));
  if (!bitmap) return VK_ERR_NO_MEMORY;
  *out = bitmap;
  int64_t position = Tell();
  // Checked before the loader runs, so a length field larger than the rest of the file is refused
  // here.
  if (position < 0 || byteCount > BytesLeft()) {
    Release(bitmap);
    *out = nullptr;
    return position < 0 ? VK_ERR_FILE_SEEK : VK_ERR_FILE_READ;
  }
  SeekTo(0);
  // A memory limit of 0 means no limit. Otherwise the recorded KiB figure, not the byte count in
  // the file, decides which flags the loader gets.
  uint32_t flags = (memoryLimitKiB_ != 0 && memoryLimitKiB_ < kib) ? 0x803u : 3u;
  intptr_t osHandle = V_ExtractRedirectedFileHandle(handle_);
  int status;
  {
    RedirectScope redirect(handle_);
    status = redirect.Status();
    if (status == VK_SUCCESS)
      status = V_LoadFileOffsetA(osHandle, position, byteCount, bitmap, sizeof(BITMAPHANDLE), 0, 1, flags, nullptr,
                                 nullptr, nullptr, nullptr);
  }
  if (status != VK_SUCCESS) {
    if (bitmap->Flags & 1u) V_FreeBitmap(bitmap);
    Release(bitmap);
    *out = nullptr;
    SeekTo(position);
    return status;
  }
  // The position is set outright, so the next block is found wherever the loader left the file.
  return SeekTo(position + static_cast<int64_t>(byteCount));
}

// Rounds the depth up to 1, 8, 24 or 32 bits: 4 becomes 8 and 16 becomes 24, while more than 32 is
// saved as 32. The position afterwards is not relied on; WriteBitmapField seeks explicitly.
int DocumentWriterLDImpl::SaveBitmap(BITMAPHANDLE* bitmap, uint64_t* savedBytes) {
  int32_t bits = bitmap->BitsPerPixel;
  int32_t format = 17;
  int32_t depth;
  if (bits == 1) {
    format = 29;
    depth = 1;
  } else if (bits <= 8) {
    depth = 8;
  } else if (bits <= 24) {
    depth = 24;
  } else {
    depth = 32;
  }
  int64_t position = Tell();
  if (position < 0) return VK_ERR_FILE_SEEK;
  SeekTo(0);
  intptr_t osHandle = V_ExtractRedirectedFileHandle(handle_);
  int status;
  {
    RedirectScope redirect(handle_);
    status = redirect.Status();
    if (status == VK_SUCCESS)
      status = V_SaveFileOffsetA(osHandle, position, savedBytes, bitmap, format, depth, 0, 0, nullptr, nullptr,
                                 nullptr);
  }
  return status;
}

// Reads a block's u32 count; each counted item needs at least itemBytes of the block.
int DocumentWriterLDImpl::ReadCount(uint64_t* blockLeft, uint64_t itemBytes, uint32_t* count) {
  *count = 0;
  // Even an empty block holds its four-byte count, so a block size below 4 is an error.
  if (*blockLeft < 4 || ReadExact(count, 4) != VK_SUCCESS) return VK_ERR_FILE_READ;
  *blockLeft -= 4;
  // Checked before anything is allocated. With 100 bytes in the block and items of 4 bytes, a
  // count of 30 needs 120 where 96 are left, and is refused.
  return uint64_t{*count} * itemBytes > *blockLeft ? VK_ERR_FILE_READ : VK_SUCCESS;
}

// Reads count records of T that the block must hold into a new zeroed kernel array.
template <typename T>
int DocumentWriterLDImpl::ReadRecords(uint64_t* blockLeft, uint64_t count, T** out) {
  *out = nullptr;
  uint64_t bytes = count * sizeof(T);
  if (bytes > *blockLeft) return VK_ERR_FILE_READ;
  if (count == 0) return VK_SUCCESS;
  *out = AllocArray<T>(count);
  if (!*out) return VK_ERR_NO_MEMORY;
  *blockLeft -= bytes;
  // If this read fails the array stays in *out. The callers store it in the record before they
  // look at the status, so FreePage can release it.
  return ReadExact(*out, bytes);
}

int DocumentWriterLDImpl::ReadZoneBlock(LdPageRecord* out) {
  uint64_t left = out->uZoneBlockBytes;
  uint32_t count = 0;
  // A zone takes at least its fixed bytes plus the four-byte count of its cells, even without
  // cells.
  int status = ReadCount(&left, kLdZoneBytes + 4, &count);
  if (status != VK_SUCCESS || count == 0) return status;
  out->pZones = AllocArray<LdZoneItem>(count);
  if (!out->pZones) return VK_ERR_NO_MEMORY;
  // The array comes zeroed, so once the count is set FreePage can walk it even if reading stops
  // part-way: zones not reached have null Cells.
  out->nZoneCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    LdZoneItem& zone = out->pZones[i];
    // Cells of earlier zones may have used the room the count promised.
    if (left < kLdZoneBytes || ReadExact(&zone.Zone, kLdZoneBytes) != VK_SUCCESS) return VK_ERR_FILE_READ;
    left -= kLdZoneBytes;
    uint32_t cells = 0;
    OcrZoneCellRecord* records = nullptr;
    status = ReadCount(&left, kLdCellBytes, &cells);
    if (status == VK_SUCCESS) status = ReadRecords(&left, cells, &records);
    zone.Cells = records;
    zone.CellCount = records ? cells : 0;
    if (status != VK_SUCCESS) return status;
  }
  // Bytes the counts did not use are passed over, so that the next block is read from where the
  // page's size fields place it.
  return SkipForward(left);
}

int DocumentWriterLDImpl::ReadCharBlock(LdPageRecord* out) {
  uint64_t left = out->uCharBlockBytes;
  uint32_t count = 0;
  // A list without characters still takes its own four-byte count, which is the smallest size per
  // list.
  int status = ReadCount(&left, 4, &count);
  if (status != VK_SUCCESS || count == 0) return status;
  out->pCharLists = AllocArray<LdCharacterList>(count);
  if (!out->pCharLists) return VK_ERR_NO_MEMORY;
  out->nCharListCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t chars = 0;
    LdCharacterRecord* records = nullptr;
    status = ReadCount(&left, kLdCharBytes, &chars);
    if (status == VK_SUCCESS) status = ReadRecords(&left, chars, &records);
    out->pCharLists[i].Characters = records;
    out->pCharLists[i].Count = records ? chars : 0;
    if (status != VK_SUCCESS) return status;
  }
  return SkipForward(left);
}

int DocumentWriterLDImpl::ReadFontBlock(LdPageRecord* out) {
  uint64_t left = out->uFontBlockBytes;
  uint32_t count = 0;
  uint32_t* names = nullptr;
  int status = ReadCount(&left, kLdFontSlotBytes, &count);
  // The names are read as one flat array, with slot i starting at i * LD_FONTNAME_CHARS. The count
  // is widened first so that the product is formed in 64 bits.
  if (status == VK_SUCCESS) status = ReadRecords(&left, uint64_t{count} * LD_FONTNAME_CHARS, &names);
  out->pFontNames = names;
  out->nFontCount = names ? count : 0;
  if (status != VK_SUCCESS) return status;
  // Slots from a file end in a NUL whatever the file says.
  for (uint32_t i = 0; names && i < count; ++i) names[(i + 1) * LD_FONTNAME_CHARS - 1] = 0;
  return SkipForward(left);
}

// Fills the record in file order: fixed fields, image, zones, characters, fonts, trailer. The
// record is zeroed without being freed, so one in use must go through FreePage before it is passed
// in again. With skipImageAndText set, the image, zones and characters are jumped over and their
// pointers stay null, while fonts and page flags are still read.
int DocumentWriterLDImpl::ReadPage(int32_t index, LdPageRecord* out, int32_t skipImageAndText) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  std::memset(out, 0, sizeof *out);
  int status = ReadInfo(index, &out->Info, LD_ENTRY_OCRPAGE);
  // Read straight into the members from bRecognized on, so their layout has to match the bytes
  // that SkipEntry picks apart by offset.
  if (status == VK_SUCCESS) status = ReadExact(&out->bRecognized, kLdPageFixedBytes);
  if (status == VK_SUCCESS) {
    if (!skipImageAndText) {
      if (out->uBitmapBytes != 0) {
        BITMAPHANDLE* loaded = nullptr;
        status = LoadBitmap(out->uBitmapBytes, out->uBitmapKiB, &loaded);
        out->pBitmap = loaded;
      }
      if (status == VK_SUCCESS) out->bBitmapOwned = out->pBitmap ? 1 : 0;
      if (status == VK_SUCCESS) status = ReadZoneBlock(out);
      if (status == VK_SUCCESS) status = ReadCharBlock(out);
      if (status == VK_SUCCESS && !PageGeometryFits(*out)) status = VK_ERR_FORMAT;
    } else {
      uint64_t skip = out->uBitmapBytes + uint64_t{out->uZoneBlockBytes} + out->uCharBlockBytes;
      // The image size is tested by itself first because the sum could wrap for a huge value and
      // look small.
      status = out->uBitmapBytes > BytesLeft() || skip > BytesLeft() ? VK_ERR_FILE_READ : SkipForward(skip);
    }
  }
  if (status == VK_SUCCESS) status = ReadFontBlock(out);
  if (status == VK_SUCCESS) status = ReadExact(&out->uPageFlags, kLdTrailerBytes);
  // The caller gets a record with no memory left to release after a failure.
  if (status != VK_SUCCESS) FreePage(out);
  return status;
}

// The three fields are image bytes, image KiB and data bytes, followed by the image and then the
// data. As with ReadPage, earlier contents are overwritten and not released.
int DocumentWriterLDImpl::ReadEntry1(uint32_t index, LdSvgEntry* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  std::memset(out, 0, sizeof *out);
  int status = ReadInfo(index, &out->Info, LD_ENTRY_SVGPAGE);
  uint64_t fields[3] = {0, 0, 0};
  if (status == VK_SUCCESS) status = ReadExact(fields, sizeof fields);
  if (status == VK_SUCCESS) {
    out->uBitmapBytes = fields[0];
    out->uBitmapKiB = fields[1];
    out->uDataBytes = fields[2];
    if (out->uBitmapBytes != 0) {
        BITMAPHANDLE* loaded = nullptr;
        status = LoadBitmap(out->uBitmapBytes, out->uBitmapKiB, &loaded);
        out->pBitmap = loaded;
      }
    if (status == VK_SUCCESS) out->bBitmapOwned = out->pBitmap ? 1 : 0;
  }
  if (status == VK_SUCCESS && out->uDataBytes != 0) {
    // Comparing with the rest of the file first keeps a false size from causing a huge allocation.
    if (out->uDataBytes > BytesLeft()) {
      status = VK_ERR_FILE_READ;
    } else {
      out->pData = AllocArray<uint8_t>(out->uDataBytes);
      status = out->pData ? ReadExact(out->pData, out->uDataBytes) : VK_ERR_NO_MEMORY;
    }
  }
  if (status != VK_SUCCESS) FreeEntry1(out);
  return status;
}

int DocumentWriterLDImpl::ReadEntry3(uint32_t index, LdRasterEntry* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  std::memset(out, 0, sizeof *out);
  int status = ReadInfo(index, &out->Info, LD_ENTRY_RASTERPAGE);
  uint64_t fields[2] = {0, 0};
  if (status == VK_SUCCESS) status = ReadExact(fields, sizeof fields);
  if (status == VK_SUCCESS) {
    out->uBitmapBytes = fields[0];
    out->uBitmapKiB = fields[1];
    if (out->uBitmapBytes != 0) {
        BITMAPHANDLE* loaded = nullptr;
        status = LoadBitmap(out->uBitmapBytes, out->uBitmapKiB, &loaded);
        out->pBitmap = loaded;
      }
    if (status == VK_SUCCESS) out->bBitmapOwned = out->pBitmap ? 1 : 0;
  }
  if (status != VK_SUCCESS) FreeEntry3(out);
  return status;
}

// An empty page consists of its information alone, so nothing is allocated and no Free method is
// needed.
int DocumentWriterLDImpl::ReadEntry2(uint32_t index, LdEntryInfo* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  std::memset(out, 0, sizeof *out);
  return ReadInfo(index, out, LD_ENTRY_EMPTYPAGE);
}

// Answers from memory without touching the file. It also renumbers the map, so indexes may shift
// here if entries were written with gaps between their indexes.
int DocumentWriterLDImpl::GetHeader(LdFileHeader* out) {
  if (header_.signature[0] == 0) return VK_ERR_NO_OUTPUT;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(out, &header_, sizeof header_);
  RenumberEntries();
  return VK_SUCCESS;
}

// Reads from disk and replaces header_ even when the signature does not match. The entry map is
// not rebuilt.
int DocumentWriterLDImpl::ReadHeader(LdFileHeader* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof *out);
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  if (SeekTo(0) != VK_SUCCESS) return VK_ERR_FILE_SEEK;
  if (ReadExact(out, sizeof *out) != VK_SUCCESS) return VK_ERR_FILE_READ;
  out->signature[15] = 0;
  std::memcpy(&header_, out, sizeof header_);
  int status = std::memcmp(out->signature, kLdSignature, sizeof kLdSignature) == 0 ? VK_SUCCESS : VK_ERR_FORMAT;
  SeekTo(0);
  return status;
}

// The offset is handed back before the first byte is written, so WriteEntry can cut the entry off
// even if writing the information fails. An index of 0 takes the next number after the header's
// count; another value is stored as given.
int DocumentWriterLDImpl::BeginEntry(const LdEntryInfo& info, int64_t* entryOffset, uint32_t* entryIndex) {
  if (handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_NOT_OPENED;
  int status = SeekToEntry(-1);
  if (status != VK_SUCCESS) return status;
  *entryOffset = Tell();
  if (*entryOffset < 0) return VK_ERR_FILE_SEEK;
  *entryIndex = info.nIndex != 0 ? static_cast<uint32_t>(info.nIndex) : header_.entryCount + 1;
  LdEntryInfo stored = info;
  stored.nIndex = static_cast<int32_t>(*entryIndex);
  return WriteExact(&stored, sizeof stored);
}

// Runs after the body is complete, so the count on disk does not include an entry that is still
// being written. Reusing an index makes the map point to the newer entry.
int DocumentWriterLDImpl::CommitEntry(int64_t entryOffset, uint32_t entryIndex) {
  ++header_.entryCount;
  SeekTo(0);
  if (WriteExact(&header_, sizeof header_) != VK_SUCCESS) {
    SeekTo(0);
    return VK_ERR_FILE_WRITE;
  }
  SeekTo(0);
  entries_[entryIndex] = static_cast<uint64_t>(entryOffset);
  return VK_SUCCESS;
}

// A failed entry is cut off again so that the file stays a chain of whole entries.
int DocumentWriterLDImpl::AbandonEntry(int64_t entryOffset, int status) {
  // The cut is a write of zero bytes at the entry's old start. The status passed in is returned
  // unchanged, so the caller sees the first error and not the outcome of the cut.
  if (entryOffset >= 0 && SeekTo(entryOffset) == VK_SUCCESS) write_(handle_, nullptr, 0);
  return status;
}

// The image size is known only after saving, so the length field is written first and filled in
// here afterwards. The final seek to the end matters: the blocks that follow would otherwise
// overwrite the bytes behind the length field.
int DocumentWriterLDImpl::WriteBitmapField(BITMAPHANDLE* bitmap, int64_t lengthFieldOffset, uint64_t* bitmapBytes) {
  if (!bitmap || !(bitmap->Flags & 1u)) return VK_SUCCESS;
  uint64_t saved = 0;
  int status = SaveBitmap(bitmap, &saved);
  if (status != VK_SUCCESS) return status;
  *bitmapBytes = saved;
  if (SeekTo(lengthFieldOffset) != VK_SUCCESS) return VK_ERR_FILE_SEEK;
  if (WriteExact(&saved, sizeof saved) != VK_SUCCESS) return VK_ERR_FILE_WRITE;
  return seek_(handle_, 0, VK_SEEK_END) < 0 ? VK_ERR_FILE_SEEK : VK_SUCCESS;
}

// Writes the layout that the three block readers expect, with a count of 0 for a null array. The
// block sizes in the fixed fields are not computed here and must already match: one zone with two
// cells takes 4 + kLdZoneBytes + 4 + 2 * kLdCellBytes bytes.
int DocumentWriterLDImpl::WritePageBlocks(const LdPageRecord* record) {
  uint32_t zoneCount = record->pZones ? record->nZoneCount : 0;
  int status = WriteExact(&zoneCount, 4);
  for (uint32_t i = 0; status == VK_SUCCESS && i < zoneCount; ++i) {
    const LdZoneItem& zone = record->pZones[i];
    uint32_t cells = zone.Cells ? zone.CellCount : 0;
    status = WriteExact(&zone.Zone, kLdZoneBytes);
    if (status == VK_SUCCESS) status = WriteExact(&cells, 4);
    if (status == VK_SUCCESS && cells) status = WriteExact(zone.Cells, uint64_t{cells} * kLdCellBytes);
  }
  uint32_t listCount = record->pCharLists ? record->nCharListCount : 0;
  if (status == VK_SUCCESS) status = WriteExact(&listCount, 4);
  for (uint32_t i = 0; status == VK_SUCCESS && i < listCount; ++i) {
    const LdCharacterList& list = record->pCharLists[i];
    uint32_t chars = list.Characters ? list.Count : 0;
    status = WriteExact(&chars, 4);
    if (status == VK_SUCCESS && chars) status = WriteExact(list.Characters, uint64_t{chars} * kLdCharBytes);
  }
  uint32_t fontCount = record->pFontNames ? record->nFontCount : 0;
  if (status == VK_SUCCESS) status = WriteExact(&fontCount, 4);
  if (status == VK_SUCCESS && fontCount)
    status = WriteExact(record->pFontNames, uint64_t{fontCount} * kLdFontSlotBytes);
  if (status == VK_SUCCESS) status = WriteExact(&record->uPageFlags, kLdTrailerBytes);
  return status;
}

// Appends one entry: the information, then what body writes; a failure cuts
// the entry off again, success counts it in the header.
template <typename Body>
int DocumentWriterLDImpl::WriteEntry(const LdEntryInfo& info, Body body) {
  int64_t offset = -1;
  uint32_t index = 0;
  int status = BeginEntry(info, &offset, &index);
  if (status == VK_SUCCESS) status = body();
  // An offset still at -1 means the entry was not begun, so there is nothing to cut off.
  if (status != VK_SUCCESS) return offset >= 0 ? AbandonEntry(offset, status) : status;
  return CommitEntry(offset, index);
}

// Writes an entry's fixed fields, then its image; the image length field at
// lengthAt (bytes into the fields) receives what the file host wrote.
int DocumentWriterLDImpl::WriteFieldsAndImage(const void* fields, size_t fieldBytes, size_t lengthAt,
                                              BITMAPHANDLE* bitmap, uint64_t* bitmapBytes) {
  // Taken before the fields are written, as the length field is found relative to it: 4 bytes in
  // for OCR pages, 0 for SVG and raster pages.
  int64_t fixedAt = Tell();
  if (fixedAt < 0) return VK_ERR_FILE_SEEK;
  int status = WriteExact(fields, fieldBytes);
  if (status == VK_SUCCESS) status = WriteBitmapField(bitmap, fixedAt + static_cast<int64_t>(lengthAt), bitmapBytes);
  return status;
}

int DocumentWriterLDImpl::WritePage(LdPageRecord* record) {
  if (!record || record->Info.nKind != LD_ENTRY_OCRPAGE) return VK_ERR_INVALID_PARAMETER;
  return WriteEntry(record->Info, [&] {
    record->uBitmapKiB = BitmapKiB(record->pBitmap);
    // Starts from the current value, so the record keeps its size when there is no image to save
    // or saving fails.
    uint64_t saved = record->uBitmapBytes;
    int status = WriteFieldsAndImage(&record->bRecognized, kLdPageFixedBytes, 4, record->pBitmap, &saved);
    record->uBitmapBytes = saved;
    return status == VK_SUCCESS ? WritePageBlocks(record) : status;
  });
}

int DocumentWriterLDImpl::WriteEntry1(LdSvgEntry* record) {
  if (!record || record->Info.nKind != LD_ENTRY_SVGPAGE) return VK_ERR_INVALID_PARAMETER;
  return WriteEntry(record->Info, [&] {
    record->uBitmapKiB = BitmapKiB(record->pBitmap);
    // Null data is recorded as length 0, so the stored length agrees with the bytes that follow.
    uint64_t dataBytes = record->pData ? record->uDataBytes : 0;
    uint64_t fields[3] = {record->uBitmapBytes, record->uBitmapKiB, dataBytes};
    uint64_t saved = record->uBitmapBytes;
    int status = WriteFieldsAndImage(fields, sizeof fields, 0, record->pBitmap, &saved);
    record->uBitmapBytes = saved;
    if (status == VK_SUCCESS && dataBytes) status = WriteExact(record->pData, dataBytes);
    return status;
  });
}

int DocumentWriterLDImpl::WriteEntry3(LdRasterEntry* record) {
  if (!record || record->Info.nKind != LD_ENTRY_RASTERPAGE) return VK_ERR_INVALID_PARAMETER;
  return WriteEntry(record->Info, [&] {
    record->uBitmapKiB = BitmapKiB(record->pBitmap);
    uint64_t fields[2] = {record->uBitmapBytes, record->uBitmapKiB};
    uint64_t saved = record->uBitmapBytes;
    int status = WriteFieldsAndImage(fields, sizeof fields, 0, record->pBitmap, &saved);
    record->uBitmapBytes = saved;
    return status;
  });
}

int DocumentWriterLDImpl::WriteEntry2(LdEntryInfo* record) {
  if (!record || record->nKind != LD_ENTRY_EMPTYPAGE) return VK_ERR_INVALID_PARAMETER;
  return WriteEntry(*record, [] { return VK_SUCCESS; });
}

// Info and the fields from uExtraBytes on are kept. Pointers and counts are reset, so a second
// call releases nothing twice. The cells and characters go before the arrays that hold their
// pointers.
void DocumentWriterLDImpl::FreePage(LdPageRecord* record) {
  if (!record) return;
  record->pBitmap = FreeRecordBitmap(record->pBitmap, record->bBitmapOwned);
  if (record->pZones) {
    for (uint32_t i = 0; i < record->nZoneCount; ++i) Release(record->pZones[i].Cells);
    Release(record->pZones);
  }
  if (record->pCharLists) {
    for (uint32_t i = 0; i < record->nCharListCount; ++i) Release(record->pCharLists[i].Characters);
    Release(record->pCharLists);
  }
  Release(record->pFontNames);
  // The nested arrays have to be released before this, since the fields it clears may be among
  // those describing them.
  std::memset(&record->bRecognized, 0, offsetof(LdPageRecord, uExtraBytes) - offsetof(LdPageRecord, bRecognized));
  record->pBitmap = nullptr;
  record->nZoneCount = 0;
  record->pZones = nullptr;
  record->nCharListCount = 0;
  record->pCharLists = nullptr;
  record->nFontCount = 0;
  record->pFontNames = nullptr;
}

void DocumentWriterLDImpl::FreeEntry1(LdSvgEntry* record) {
  if (!record) return;
  Release(record->pData);
  record->pData = nullptr;
  record->uDataBytes = 0;
  record->pBitmap = FreeRecordBitmap(record->pBitmap, record->bBitmapOwned);
  record->uBitmapBytes = 0;
  record->uBitmapKiB = 0;
}

void DocumentWriterLDImpl::FreeEntry3(LdRasterEntry* record) {
  if (!record) return;
  record->pBitmap = FreeRecordBitmap(record->pBitmap, record->bBitmapOwned);
  record->uBitmapBytes = 0;
  record->uBitmapKiB = 0;
}

// Tells whether going through the keys in order also goes forward through the file. If the first
// entry on disk has key 2 and the second key 1, the offsets fall and the result is false. Missing
// keys are passed over.
bool DocumentWriterLDImpl::IsStoredInOrder() const {
  uint64_t previous = 0;
  for (uint32_t key = 1; key <= header_.entryCount; ++key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) continue;
    if (found->second < previous) return false;
    previous = found->second;
  }
  return true;
}

// Copies from the current position to the end the file has now: when both
// objects hold the same file, the copy must not chase its own output.
int DocumentWriterLDImpl::CopyToEnd(DocumentWriterLDImpl* other) {
  int64_t start = other->Tell();
  int64_t end = other->seek_(other->handle_, 0, VK_SEEK_END);
  if (start < 0 || end < start || other->SeekTo(start) != VK_SUCCESS) return VK_ERR_FILE_SEEK;
  return CopyBytes(other, static_cast<uint64_t>(end - start));
}

// Both files are used at their current positions. A short read is carried on from where it
// stopped, but running out of input before length bytes is an error.
int DocumentWriterLDImpl::CopyBytes(DocumentWriterLDImpl* other, uint64_t length) {
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(length, 1), kCopyPiece)));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  while (length > 0) {
    int32_t piece = static_cast<int32_t>(std::min<uint64_t>(length, buffer.size()));
    int32_t got = other->read_(other->handle_, buffer.data(), piece);
    if (got <= 0) return VK_ERR_FILE_READ;
    if (write_(handle_, buffer.data(), got) != got) return VK_ERR_FILE_WRITE;
    length -= static_cast<uint64_t>(got);
  }
  return VK_SUCCESS;
}

// Slower than CopyToEnd but writes the entries in index order, so the target's chain follows the
// source's numbering and not its layout on disk.
int DocumentWriterLDImpl::CopyEntriesByIndex(DocumentWriterLDImpl* other) {
  for (uint32_t key = 1; key <= other->header_.entryCount; ++key) {
    auto found = other->entries_.find(key);
    if (found == other->entries_.end()) continue;
    int64_t start = static_cast<int64_t>(found->second);
    int status = other->SeekTo(start);
    // Skipping serves to measure the entry: its end is where the position lands, and the seek back
    // to start below is needed before copying.
    if (status == VK_SUCCESS) status = other->SkipEntry();
    int64_t end = other->Tell();
    if (status == VK_SUCCESS && end < start) status = VK_ERR_FILE_SEEK;
    if (status == VK_SUCCESS) status = other->SeekTo(start);
    if (status == VK_SUCCESS) status = CopyBytes(other, static_cast<uint64_t>(end - start));
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Null, another implementation and the object itself are refused. A source without entries adds
// nothing, but the file is still closed and reopened.
int DocumentWriterLDImpl::Append(DocumentWriterLD* otherObject) {
  auto* other = dynamic_cast<DocumentWriterLDImpl*>(otherObject);
  if (!other || other == this) return VK_ERR_INVALID_PARAMETER;
  if (handle_ == VK_INVALID_RHANDLE || other->handle_ == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  if (other->header_.entryCount != 0) {
    if (header_.version != other->header_.version) return VK_ERR_FORMAT;
    // The source is placed at key 1 for CopyToEnd, which copies from the current position;
    // CopyEntriesByIndex seeks for itself.
    int status = other->SeekToEntry(1);
    if (status == VK_SUCCESS) status = SeekToEntry(-1);
    if (status != VK_SUCCESS) return status;
    int64_t oldEnd = Tell();
    status = other->IsStoredInOrder() ? CopyToEnd(other) : CopyEntriesByIndex(other);
    // A copy that stops half-way is cut off again: the file keeps its entries.
    if (status != VK_SUCCESS) return AbandonEntry(oldEnd, status);
    header_.entryCount += other->header_.entryCount;
    SeekTo(0);
    if (WriteExact(&header_, sizeof header_) != VK_SUCCESS) return VK_ERR_FILE_WRITE;
  }
  char path[sizeof path_];
  // Close clears path_ and mode_, so both are saved first. A lost mode would be 0, which tells
  // Open to create the file and would wipe what was just appended.
  std::memcpy(path, path_, sizeof path);
  int32_t mode = mode_;
  int32_t temp = read_ == V_RedirectedTempFileRead ? 1 : 0;
  Close();
  // Copied entries keep their stored indexes, which may repeat those already here. Reopening runs
  // BuildEntryMap over the joined chain and gives the repeats new keys.
  return Open(path, mode, temp);
}

// An existing destination is extended, not replaced: the source entries go behind those it has.
// Both objects are local, so their destructors close the files on every return.
int DocumentWriterLDImpl::CopyFile(const char* sourcePath, int32_t sourceTemp, const char* destinationPath,
                                   int32_t destinationTemp) {
  if (!sourcePath || !destinationPath) return VK_ERR_INVALID_PARAMETER;
  DocumentWriterLDImpl source;
  DocumentWriterLDImpl destination;
  int status = source.Open(sourcePath, 1, sourceTemp);
  if (status != VK_SUCCESS) return status;
  status = destination.Open(destinationPath, 2, destinationTemp);
  if (status == VK_ERR_FILE_OPEN) {
    // The file may exist and yet refuse to open for writing. CreateFile truncates, so it is used
    // only when this plain read-only open fails too.
    FILE* probe = std::fopen(destinationPath, "rb");
    if (probe) {
      std::fclose(probe);
      return VK_ERR_FILE_OPEN;
    }
    status = destination.CreateFile(destinationPath, destinationTemp);
    if (status == VK_SUCCESS) status = destination.Open(destinationPath, 2, destinationTemp);
  }
  if (status != VK_SUCCESS) return status;
  return destination.Append(&source);
}

}  // namespace LD
}  // namespace Internal
}  // namespace VkDocWrt
