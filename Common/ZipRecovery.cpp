#include "ZipRecovery.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vkkrn.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr uint64_t kDefaultMaxEntry = 1ull << 32;

// Bounds-checked little-endian reader over the damaged archive.
class Reader {
 public:
  Reader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  bool Has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8); }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(U16(at)) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  uint64_t U64(uint64_t at) const { return static_cast<uint64_t>(U32(at)) | static_cast<uint64_t>(U32(at + 4)) << 32; }
  const uint8_t* At(uint64_t at) const { return data_ + at; }
  uint64_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

struct Entry {
  std::string name;
  uint16_t method = 0;
  uint32_t dosDateTime = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t dataOffset = 0;
};

// Sizes from a zip64 extra field where the 32-bit fields say so.
void ApplyZip64Extra(const Reader& r, uint64_t extra, uint16_t extraLength, Entry* e, bool usizeWide, bool csizeWide) {
  uint64_t at = extra;
  const uint64_t end = extra + extraLength;
  while (at + 4 <= end) {
    const uint16_t id = r.U16(at), length = r.U16(at + 2);
    at += 4;
    if (length > end - at) return;
    if (id == 0x0001) {
      uint64_t field = at;
      if (usizeWide && field + 8 <= at + length) {
        e->uncompressedSize = r.U64(field);
        field += 8;
      }
      if (csizeWide && field + 8 <= at + length) e->compressedSize = r.U64(field);
      return;
    }
    at += length;
  }
}

// Finds the end of a deflated stream of unknown size: its compressed and
// uncompressed sizes and checksum. False when it does not end in the data or
// inflates beyond maxOutput.
bool MeasureDeflate(const Reader& r, Entry* e, uint64_t maxOutput) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  std::vector<uint8_t> out(64 * 1024);
  uint64_t consumed = 0, produced = 0;
  uLong crc = crc32(0, nullptr, 0);
  int result = Z_OK;
  while (result == Z_OK) {
    const uint64_t left = r.Size() - e->dataOffset - consumed;
    z.next_in = const_cast<Bytef*>(r.At(e->dataOffset + consumed));
    z.avail_in = static_cast<uInt>(left > 0x40000000 ? 0x40000000 : left);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const uInt before = z.avail_in;
    result = inflate(&z, Z_NO_FLUSH);
    consumed += before - z.avail_in;
    const uint64_t n = out.size() - z.avail_out;
    produced += n;
    crc = crc32(crc, out.data(), static_cast<uInt>(n));
    if (produced > maxOutput) result = Z_DATA_ERROR;
    if (result == Z_BUF_ERROR && left == 0) break;
    if (result == Z_BUF_ERROR) result = Z_OK;
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  e->compressedSize = consumed;
  e->uncompressedSize = produced;
  e->crc = static_cast<uint32_t>(crc);
  return true;
}

// The entry whose local header starts at `at`, and the offset after it.
bool ReadLocalEntry(const Reader& r, uint64_t at, uint64_t maxEntry, Entry* e, uint64_t* next) {
  if (!r.Has(at, 30) || r.U32(at) != kLocalSignature) return false;
  const uint16_t flags = r.U16(at + 6);
  e->method = r.U16(at + 8);
  e->dosDateTime = r.U32(at + 10);
  e->crc = r.U32(at + 14);
  e->compressedSize = r.U32(at + 18);
  e->uncompressedSize = r.U32(at + 22);
  const uint16_t nameLength = r.U16(at + 26), extraLength = r.U16(at + 28);
  if (!r.Has(at + 30, static_cast<uint64_t>(nameLength) + extraLength) || nameLength == 0) return false;
  if (flags & 1) return false;  // encrypted entries are not recovered
  if (e->method != 0 && e->method != Z_DEFLATED) return false;
  e->name.assign(reinterpret_cast<const char*>(r.At(at + 30)), nameLength);
  if (e->name.find('\0') != std::string::npos) return false;
  ApplyZip64Extra(r, at + 30 + nameLength, extraLength, e, e->uncompressedSize == kMax32, e->compressedSize == kMax32);
  e->dataOffset = at + 30 + nameLength + extraLength;
  uint64_t end;
  if (flags & 8) {
    // Sizes follow the data: only a deflated stream tells where it ends.
    if (e->method != Z_DEFLATED || !MeasureDeflate(r, e, maxEntry)) return false;
    end = e->dataOffset + e->compressedSize;
    if (r.Has(end, 4) && r.U32(end) == kDescriptorSignature) end += 4;
    end += 4;  // checksum, then the two sizes of 4 or 8 bytes each
    const bool wide = r.Has(end, 16) && r.U64(end) == e->compressedSize && r.U64(end + 8) == e->uncompressedSize;
    end += wide ? 16 : 8;
    if (end > r.Size()) end = r.Size();
  } else {
    if (e->method == 0 && e->compressedSize != e->uncompressedSize) return false;
    if (!r.Has(e->dataOffset, e->compressedSize) || e->uncompressedSize > maxEntry) return false;
    end = e->dataOffset + e->compressedSize;
  }
  *next = end;
  return true;
}

bool WriteEntry(zipFile zip, const Reader& r, const Entry& e) {
  zip_fileinfo info{};
  info.dosDate = e.dosDateTime;
  const int zip64 = e.compressedSize >= kMax32 || e.uncompressedSize >= kMax32 ? 1 : 0;
  if (zipOpenNewFileInZip2_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                              Z_DEFAULT_COMPRESSION, 1, zip64) != ZIP_OK)
    return false;
  uint64_t written = 0;
  bool ok = true;
  while (ok && written < e.compressedSize) {
    const uint64_t left = e.compressedSize - written;
    const unsigned chunk = left > 0x40000000 ? 0x40000000u : static_cast<unsigned>(left);
    ok = zipWriteInFileInZip(zip, r.At(e.dataOffset + written), chunk) == ZIP_OK;
    written += chunk;
  }
  return zipCloseFileInZipRaw64(zip, e.uncompressedSize, e.crc) == ZIP_OK && ok;
}

}  // namespace

int Zip_RebuildFromLocalHeaders(const uint8_t* data, uint64_t size, uint64_t maxEntrySize, uint8_t** rebuilt,
                                uint64_t* rebuiltSize) {
  if (!data || !rebuilt || !rebuiltSize) return VK_ERR_INVALID_PARAMETER;
  *rebuilt = nullptr;
  *rebuiltSize = 0;
  const Reader r(data, size);
  ZipFileFuncs* table = nullptr;
  zipFile zip = Zip_CreateInMemory(&table);
  if (!zip) return VK_ERR_NO_MEMORY;
  int entries = 0;
  bool ok = true;
  uint64_t at = 0;
  Entry e;
  while (ok && ReadLocalEntry(r, at, maxEntrySize ? maxEntrySize : kDefaultMaxEntry, &e, &at)) {
    ok = WriteEntry(zip, r, e);
    if (ok) ++entries;
  }
  const bool closed = zipClose(zip, nullptr) == ZIP_OK;
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  Zip_TakeMemoryResult(table, &bytes, &length);
  if (!ok || !closed || entries == 0) {
    std::free(bytes);
    return ok && closed ? VK_ERR_FORMAT : VK_ERR_NO_MEMORY;
  }
  *rebuilt = bytes;
  *rebuiltSize = length;
  return VK_SUCCESS;
}

unzFile Unzip_OpenMemoryRecovering(const void* buffer, uint64_t size, uint8_t** rebuilt) {
  if (!rebuilt) return nullptr;
  *rebuilt = nullptr;
  if (!buffer) return nullptr;
  unzFile archive = Unzip_OpenMemory(buffer, size);
  if (archive && unzGoToFirstFile(archive) == UNZ_OK) return archive;
  if (archive) unzClose(archive);
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  if (Zip_RebuildFromLocalHeaders(static_cast<const uint8_t*>(buffer), size, 0, &bytes, &length) != VK_SUCCESS)
    return nullptr;
  archive = Unzip_OpenMemory(bytes, length);
  if (!archive) {
    std::free(bytes);
    return nullptr;
  }
  *rebuilt = bytes;
  return archive;
}
