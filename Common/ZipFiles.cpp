#include "ZipFiles.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vkkrn.h"

namespace {

constexpr uint64_t kFirstWriteCapacity = 0x100000;  // 1 MiB

VKRHANDLE AsHandle(voidpf stream) { return static_cast<VKRHANDLE>(reinterpret_cast<intptr_t>(stream)); }

MemoryZipFile* AsState(voidpf opaque) { return static_cast<MemoryZipFile*>(opaque); }

}  // namespace

// --- Redirected set.

voidpf RedirectedZipFile_Open(voidpf, const void* name, int) { return const_cast<void*>(name); }

uLong RedirectedZipFile_Read(voidpf, voidpf stream, void* buffer, uLong count) {
  const int64_t n = V_RedirectedReadBig(AsHandle(stream), buffer, static_cast<int64_t>(count));
  return n < 0 ? 0 : static_cast<uLong>(n);
}

uLong RedirectedZipFile_Write(voidpf, voidpf stream, const void* buffer, uLong count) {
  const int64_t n = V_RedirectedWriteBig(AsHandle(stream), buffer, static_cast<int64_t>(count));
  return n < 0 ? 0 : static_cast<uLong>(n);
}

ZPOS64_T RedirectedZipFile_Tell(voidpf, voidpf stream) {
  return static_cast<ZPOS64_T>(V_RedirectedSeek(AsHandle(stream), 0, VK_SEEK_CUR));
}

long RedirectedZipFile_Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  if (origin < 0 || origin > 2) return -1;
  return V_RedirectedSeek(AsHandle(stream), static_cast<int64_t>(offset), origin) == -1 ? -1 : 0;
}

int RedirectedZipFile_Close(voidpf, voidpf) { return 0; }

// minizip asks the error test after every short read; a null entry would be
// called. Short reads are reported as the end of the data.
int ZipFile_TestError(voidpf, voidpf) { return 0; }

// --- Memory sets.

voidpf MemoryZipFile_Open(voidpf opaque, const void* name, int) {
  MemoryZipFile* state = AsState(opaque);
  if (!state) return nullptr;
  state->position = 0;
  if (!state->growable) {
    state->length = state->capacity;
    state->buffer = nullptr;
    state->owned = 0;
    return const_cast<void*>(name);
  }
  state->length = 0;
  if (state->capacity == 0) state->capacity = kFirstWriteCapacity;
  state->buffer = static_cast<uint8_t*>(std::calloc(1, state->capacity));
  if (!state->buffer) return nullptr;
  state->owned = 1;
  return state;
}

uLong MemoryZipFile_Read(voidpf opaque, voidpf stream, void* buffer, uLong count) {
  MemoryZipFile* state = AsState(opaque);
  if (!state || !stream || !buffer || count == 0 || state->position >= state->length) return 0;
  const uint8_t* source = state->growable ? state->buffer : static_cast<const uint8_t*>(stream);
  if (!source) return 0;
  const uint64_t n = count < state->length - state->position ? count : state->length - state->position;
  std::memcpy(buffer, source + state->position, n);
  state->position += n;
  return static_cast<uLong>(n);
}

uLong MemoryZipFile_Write(voidpf opaque, voidpf, const void* source, uLong count) {
  MemoryZipFile* state = AsState(opaque);
  if (!source || count == 0 || !state || !state->owned || !state->growable) return 0;
  const uint64_t needed = state->position + count;
  if (needed < state->position) return 0;
  if (state->capacity < needed) {
    const uint64_t grown = (state->capacity == 0 && needed <= 0xFFFFF) ? kFirstWriteCapacity : needed;
    auto* moved = static_cast<uint8_t*>(std::realloc(state->buffer, grown));
    if (!moved) return 0;
    std::memset(moved + state->capacity, 0, grown - state->capacity);
    state->buffer = moved;
    state->capacity = grown;
  }
  std::memcpy(state->buffer + state->position, source, count);
  state->position = needed;
  if (needed > state->length) state->length = needed;
  return count;
}

ZPOS64_T MemoryZipFile_Tell(voidpf opaque, voidpf) {
  MemoryZipFile* state = AsState(opaque);
  return state ? state->position : static_cast<ZPOS64_T>(-1);
}

long MemoryZipFile_Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  MemoryZipFile* state = AsState(opaque);
  if (!state) return -1;
  int64_t base;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = static_cast<int64_t>(state->position); break;
    case ZLIB_FILEFUNC_SEEK_END: base = static_cast<int64_t>(state->length); break;
    default: return -1;
  }
  // minizip passes negative moves as wrapped unsigned values.
  const int64_t target = static_cast<int64_t>(static_cast<uint64_t>(base) + offset);
  if (target < 0 || static_cast<uint64_t>(target) > state->length) return -1;
  state->position = static_cast<uint64_t>(target);
  return 0;
}

int MemoryZipFile_Close(voidpf opaque, voidpf) {
  MemoryZipFile* state = AsState(opaque);
  if (state && !state->growable) std::free(state);
  return 0;
}

// --- Tables.

void ZipFuncs_InitRedirected(ZipFileFuncs* table) {
  if (!table) return;
  *table = ZipFileFuncs{RedirectedZipFile_Open, RedirectedZipFile_Read,  RedirectedZipFile_Write,
                        RedirectedZipFile_Tell, RedirectedZipFile_Seek,  RedirectedZipFile_Close,
                        ZipFile_TestError,      nullptr};
}

void ZipFuncs_InitMemoryRead(ZipFileFuncs* table) {
  if (!table) return;
  *table = ZipFileFuncs{MemoryZipFile_Open, MemoryZipFile_Read,  nullptr, MemoryZipFile_Tell,
                        MemoryZipFile_Seek, MemoryZipFile_Close, ZipFile_TestError, nullptr};
}

void ZipFuncs_InitMemoryWrite(ZipFileFuncs* table) {
  if (!table) return;
  *table = ZipFileFuncs{MemoryZipFile_Open, MemoryZipFile_Read,  MemoryZipFile_Write, MemoryZipFile_Tell,
                        MemoryZipFile_Seek, MemoryZipFile_Close, ZipFile_TestError,   nullptr};
}

// --- Entry points.

unzFile Unzip_OpenMemory(const void* buffer, uint64_t size) {
  if (!buffer) return nullptr;
  auto* state = static_cast<MemoryZipFile*>(std::calloc(1, sizeof(MemoryZipFile)));
  if (!state) return nullptr;
  state->capacity = size;
  ZipFileFuncs table;
  ZipFuncs_InitMemoryRead(&table);
  table.opaque = state;
  // The stream always opens (it is the buffer), so a failed archive open has
  // already closed it, and the close freed the state.
  return unzOpen2_64(buffer, &table);
}

zipFile Zip_CreateInMemory(ZipFileFuncs** tableOut) {
  if (!tableOut) return nullptr;
  *tableOut = nullptr;
  auto* state = static_cast<MemoryZipFile*>(std::calloc(1, sizeof(MemoryZipFile)));
  auto* table = static_cast<ZipFileFuncs*>(std::calloc(1, sizeof(ZipFileFuncs)));
  if (!state || !table) {
    std::free(state);
    std::free(table);
    return nullptr;
  }
  state->growable = 1;
  ZipFuncs_InitMemoryWrite(table);
  table->opaque = state;
  zipFile archive = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, table);
  if (!archive) {
    std::free(state->buffer);
    std::free(state);
    std::free(table);
    return nullptr;
  }
  *tableOut = table;
  return archive;
}

void Zip_TakeMemoryResult(ZipFileFuncs* table, uint8_t** buffer, uint64_t* size) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  if (!table) return;
  auto* state = static_cast<MemoryZipFile*>(table->opaque);
  if (state) {
    if (buffer) {
      *buffer = state->buffer;
      state->buffer = nullptr;
    }
    if (size) *size = state->position;
    std::free(state->buffer);
    std::free(state);
  }
  std::free(table);
}

int Unzip_ReadEntry(unzFile archive, const char* name, uint64_t maxSize, uint8_t** buffer, uint64_t* size) {
  if (!archive || !name || !buffer || !size) return VK_ERR_INVALID_PARAMETER;
  *buffer = nullptr;
  *size = 0;
  if (unzLocateFile(archive, name, 2) != UNZ_OK) return VK_ERR_PAGE_RANGE;
  return Unzip_ReadCurrentEntry(archive, maxSize, buffer, size);
}

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

// Debian's minizip misses the zip64 sizes of entries below 4 GiB on 64-bit
// systems (it compares the 32-bit fields with a 64-bit all-ones); take them
// from the entry's zip64 extra field. True when a size was corrected.
bool ApplyZip64Sizes(unzFile archive, unz_file_info64* info) {
  if (info->uncompressed_size != kMax32 && info->compressed_size != kMax32) return false;
  const uLong extraSize = info->size_file_extra;
  if (extraSize < 4) return false;
  std::vector<uint8_t> extra(extraSize);
  if (unzGetCurrentFileInfo64(archive, nullptr, nullptr, 0, extra.data(), extraSize, nullptr, 0) != UNZ_OK)
    return false;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    const uint16_t id = static_cast<uint16_t>(extra[at] | extra[at + 1] << 8);
    const uint16_t length = static_cast<uint16_t>(extra[at + 2] | extra[at + 3] << 8);
    at += 4;
    if (length > extra.size() - at) return false;
    if (id == 0x0001) {
      size_t field = at;
      auto take = [&](ZPOS64_T* value) {
        if (field + 8 > at + length) return false;
        ZPOS64_T v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | extra[field + static_cast<size_t>(i)];
        *value = v;
        field += 8;
        return true;
      };
      bool corrected = false;
      if (info->uncompressed_size == kMax32 && take(&info->uncompressed_size)) corrected = true;
      if (info->compressed_size == kMax32 && take(&info->compressed_size)) corrected = true;
      return corrected;
    }
    at += length;
  }
  return false;
}

}  // namespace

int Unzip_ReadCurrentEntry(unzFile archive, uint64_t maxSize, uint8_t** buffer, uint64_t* size) {
  if (!archive || !buffer || !size) return VK_ERR_INVALID_PARAMETER;
  *buffer = nullptr;
  *size = 0;
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return VK_ERR_FORMAT;
  // With corrected sizes minizip's own end and checksum tests are off: ours stay.
  const bool corrected = ApplyZip64Sizes(archive, &info);
  if (info.uncompressed_size > maxSize || info.uncompressed_size > SIZE_MAX - 1) return VK_ERR_FORMAT;
  if (unzOpenCurrentFile(archive) != UNZ_OK) return VK_ERR_FORMAT;
  const uint64_t declared = info.uncompressed_size;
  auto* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(declared) + 1, 1, VK_SRC));
  if (!data) {
    unzCloseCurrentFile(archive);
    return VK_ERR_NO_MEMORY;
  }
  uint64_t total = 0;
  int status = VK_SUCCESS;
  while (total < declared) {
    const uint64_t left = declared - total;
    const unsigned chunk = left > 0x40000000 ? 0x40000000u : static_cast<unsigned>(left);
    const int n = unzReadCurrentFile(archive, data + total, chunk);
    if (n <= 0) {
      status = VK_ERR_FORMAT;
      break;
    }
    total += static_cast<uint64_t>(n);
  }
  // More data than declared is damage too.
  uint8_t probe;
  if (status == VK_SUCCESS && !corrected && unzReadCurrentFile(archive, &probe, 1) != 0) status = VK_ERR_FORMAT;
  if (unzCloseCurrentFile(archive) != UNZ_OK && status == VK_SUCCESS) status = VK_ERR_FORMAT;
  // minizip checks the checksum on closing an entry read to its declared
  // end; with corrected sizes it cannot, and the check is ours.
  if (status == VK_SUCCESS && corrected) {
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t at = 0; at < declared;) {
      const uInt piece = declared - at > 0x40000000 ? 0x40000000u : static_cast<uInt>(declared - at);
      crc = crc32(crc, data + at, piece);
      at += piece;
    }
    if (crc != info.crc) status = VK_ERR_FORMAT;
  }
  if (status != VK_SUCCESS) {
    V_LocalFree(data, VK_SRC);
    return status;
  }
  data[declared] = 0;
  *buffer = data;
  *size = declared;
  return VK_SUCCESS;
}
