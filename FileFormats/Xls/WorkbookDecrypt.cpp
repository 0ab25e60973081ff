// FILEPASS: the password, the whole workbook stream decrypted in memory
// with the key stream aligned to stream offsets, then the parts the format
// never encrypts put back from the file, and the plain stream written over
// the temporary stream copy (never over the user's file).
#include <algorithm>
#include <cstring>
#include <vector>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "DecrypterBinary.h"
#include "PluginMutex.h"
#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

const char* const kXlsDefaultPassword = "VelvetSweatshop";

namespace workbook_decrypt_detail {

// A chart substream nests in a sheet; anything deeper is refused.
constexpr int32_t kMaxPlainDepth = 4;

uint16_t CryptU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool NeverEncrypted(uint16_t type) {
  switch (type) {
    case 0x002F: case 0x00E1: case 0x0138: case 0x0194: case 0x0195: case 0x0196: case 0x0809: return true;
    default: return false;
  }
}

struct KeyHolder {
  uint8_t* key = nullptr;
  ~KeyHolder() {
    if (key) {
      std::memset(key, 0, Decrypter::kCryptoApiKeyBytes);
      V_LocalFree(key, __LINE__, __FILE__);
    }
  }
};

}  // namespace workbook_decrypt_detail

namespace wdd = workbook_decrypt_detail;

int XlsDecryptBlock(const uint8_t* key, int32_t kind, uint8_t* data, size_t length) {
  if (!key || (!data && length)) return VK_ERR_INVALID_PARAMETER;
  PluginMutexHold hold;
  if (kind == Decrypter::kKeyKindRc4) return Decrypter::DecryptRc4Blocks(key, data, length, 1024, nullptr);
  return Decrypter::DecryptRc4CryptoApiBlocks(key, data, length, 1024, kind, nullptr);
}

int XlsRestorePlainRecords(const uint8_t* file, int64_t length, uint8_t* buffer, int64_t* position) {
  if (!file || !buffer || !position) return VK_ERR_INVALID_PARAMETER;
  try {
    // Walked without recursion: depth counts the open nested substreams.
    int32_t depth = 1;
    int64_t at = *position;
    while (depth > 0) {
      if (at < 0 || at > length - 4) return VK_ERR_FILE_READ;
      const uint16_t type = wdd::CryptU16(file + at), size = wdd::CryptU16(file + at + 2);
      std::memcpy(buffer + at, file + at, 4);
      at += 4;
      if (at + size > length) return VK_ERR_FILE_READ;
      if (wdd::NeverEncrypted(type)) std::memcpy(buffer + at, file + at, size);
      at += size;
      if (type == 0x0809 && ++depth > wdd::kMaxPlainDepth) return VK_ERR_FORMAT;
      if (type == 0x000A) --depth;
    }
    *position = at;
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsWorkbook::ReadFilePass(const BiffHeader& header, int64_t recordStart) {
  if (!streamBytes || recordStart < 0 || recordStart + 4 + header.length > streamLength)
    return VK_ERR_FILE_READ;
  // The stream is plain after the first FILEPASS: a second one is not applied again.
  if (plainStream) return VK_SUCCESS;
  const uint8_t* body = streamBytes + recordStart + 4;
  if (header.length < 2) return VK_ERR_FILE_READ;
  if (wdd::CryptU16(body) == 0) return VK_ERR_FORMAT;  // XOR obfuscation is not read
  const uint8_t* info = body + 2;
  const size_t infoLength = header.length - 2u;
  wdd::KeyHolder key;
  // Both schemes write their key into this block (5 or 20 bytes).
  key.key = static_cast<uint8_t*>(V_LocalAllocInit(Decrypter::kCryptoApiKeyBytes, 1, __LINE__, __FILE__));
  if (!key.key) return VK_ERR_NO_MEMORY;
  int32_t kind = 0;
  int status;
  try {
    PluginMutexHold hold;
    // The format's published default password first, on both paths: a
    // workbook saved without a user password opens without asking.
    status = Decrypter::VerifyPasswordBinary(info, infoLength, &key.key, &kind, kXlsDefaultPassword);
    if (status == VK_ERR_WRONG_PASSWORD)
      status = Decrypter::PasswordLoopBinary(fileName, info, infoLength, &password, passwords, slot,
                                             infoMode ? infoRecord : nullptr, &key.key, &kind);
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
  if (status != VK_SUCCESS) return status;
  uint8_t* plain = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(streamLength), 1, __LINE__, __FILE__));
  if (!plain) return VK_ERR_NO_MEMORY;
  std::memcpy(plain, streamBytes, static_cast<size_t>(streamLength));
  try {
    status = XlsDecryptBlock(key.key, kind, plain, static_cast<size_t>(streamLength));
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  if (status != VK_SUCCESS) {
    V_LocalFree(plain, __LINE__, __FILE__);
    return status;
  }
  // Restore the globals' headers and plain bodies, then each sheet's.
  const uint8_t* file = streamBytes;
  const int64_t length = streamLength;
  std::vector<int64_t> restored;  // sheet offsets already walked
  bool ok = true;
  for (int64_t at = 0; ok;) {
    if (at > length - 4) {
      ok = false;
      break;
    }
    const uint16_t type = wdd::CryptU16(file + at), size = wdd::CryptU16(file + at + 2);
    std::memcpy(plain + at, file + at, 4);
    const int64_t data = at + 4;
    if (data + size > length) {
      ok = false;
      break;
    }
    if (wdd::NeverEncrypted(type)) std::memcpy(plain + data, file + data, size);
    if (type == 0x0085 && size >= 4) {
      std::memcpy(plain + data, file + data, 4);
      const int64_t sheet = static_cast<int64_t>(static_cast<uint32_t>(file[data] | file[data + 1] << 8 |
                                                                      file[data + 2] << 16)) |
                            static_cast<int64_t>(file[data + 3]) << 24;
      if (std::find(restored.begin(), restored.end(), sheet) == restored.end()) {
        restored.push_back(sheet);
        if (sheet < 0 || sheet > length - 4 || wdd::CryptU16(file + sheet) != 0x0809) {
          ok = false;
          break;
        }
        const uint16_t bofSize = wdd::CryptU16(file + sheet + 2);
        if (sheet + 4 + bofSize > length) {
          ok = false;
          break;
        }
        std::memcpy(plain + sheet, file + sheet, 4u + bofSize);
        int64_t position = sheet + 4 + bofSize;
        if (XlsRestorePlainRecords(file, length, plain, &position) != VK_SUCCESS) ok = false;
      }
    }
    at = data + size;
    if (type == 0x000A) break;
  }
  if (ok) {
    const VKRHANDLE copy = cfile.workbookStream.handle;
    const int64_t base = cfile.workbookStream.base;
    ok = copy != 0 && copy != VK_INVALID_RHANDLE && V_RedirectedSeek(copy, base, VK_SEEK_SET) == base;
    for (int64_t done = 0; ok && done < length;) {
      const int32_t part = static_cast<int32_t>(std::min<int64_t>(length - done, 1 << 20));
      ok = V_RedirectedWrite(copy, plain + done, part) == part;
      done += part;
    }
  }
  if (!ok) {
    V_LocalFree(plain, __LINE__, __FILE__);
    return VK_ERR_FILE_WRITE;
  }
  if (plainStream) V_LocalFree(plainStream, __LINE__, __FILE__);
  plainStream = plain;
  streamBytes = plain;
  return VK_SUCCESS;
}

namespace workbook_decrypt_detail {

struct SummaryStreams {
  CfbStream* workbook = nullptr;
  CfbStream* encryption = nullptr;
  ~SummaryStreams() {
    if (workbook) CfbStream_Free(workbook);
    if (encryption) CfbStream_Free(encryption);
  }
};

bool ReadAt(CfbStream* stream, uint64_t at, void* out, uint64_t n) {
  CfbStream_Seek(stream, at);
  return CfbStream_ReadIfOpen(stream, out, n) == n;
}

}  // namespace workbook_decrypt_detail

int XlsDecryptSummaryStream(const char* fileName, PasswordSource* source, FilterDataSlot* slot, CfbFile** file,
                            uint8_t** output, uint32_t* outputSize) {
  if (!file || !*file || !output || !outputSize) return VK_ERR_INVALID_PARAMETER;
  *output = nullptr;
  *outputSize = 0;
  try {
    wdd::SummaryStreams streams;
    if (!CfbFile::Exists(file, "Workbook")) return VK_SUCCESS;
    CfbFile_OpenStreamTo(&streams.workbook, file, "Workbook", false, 0);
    const uint64_t size = CfbStream::Size(streams.workbook);
    uint8_t head[4];
    if (!streams.workbook || size == 0 || !wdd::ReadAt(streams.workbook, 0, head, 4)) return VK_SUCCESS;
    if (wdd::CryptU16(head) != 0x0809) return VK_ERR_FORMAT;
    wdd::KeyHolder key;
    key.key = static_cast<uint8_t*>(V_LocalAllocInit(Decrypter::kCryptoApiKeyBytes, 1, __LINE__, __FILE__));
    if (!key.key) return VK_ERR_NO_MEMORY;
    int32_t kind = 0;
    bool found = false;
    for (uint64_t at = 4u + wdd::CryptU16(head + 2); at < size && !found;) {
      uint8_t h[4];
      if (!wdd::ReadAt(streams.workbook, at, h, 4)) return VK_SUCCESS;
      const uint16_t type = wdd::CryptU16(h), length = wdd::CryptU16(h + 2);
      if (type == 0x000A) break;
      if (type == 0x002F) {
        std::vector<uint8_t> body(length);
        if (length < 2 || !wdd::ReadAt(streams.workbook, at + 4, body.data(), length)) return VK_SUCCESS;
        if (wdd::CryptU16(body.data()) == 0) return VK_SUCCESS;  // XOR obfuscation keeps no summary there
        PluginMutexHold hold;
        int status = Decrypter::VerifyPasswordBinary(body.data() + 2, length - 2u, &key.key, &kind, kXlsDefaultPassword);
        if (status == VK_ERR_WRONG_PASSWORD)
          status = Decrypter::PasswordLoopBinary(fileName, body.data() + 2, length - 2u, nullptr, source, slot, nullptr,
                                                 &key.key, &kind);
        if (status != VK_SUCCESS) return VK_SUCCESS;
        found = true;
      }
      at += 4u + length;
    }
    if (!found) return VK_ERR_FORMAT;
    if (CfbFile::Exists(file, "encryption")) CfbFile_OpenStreamTo(&streams.encryption, file, "encryption", false, 0);
    if (!streams.encryption || CfbStream::Size(streams.encryption) == 0) return VK_ERR_NO_MEMORY;
    return Decrypter::DecryptCryptoApiStream(streams.encryption, "\x05SummaryInformation", key.key, kind, output,
                                             outputSize);
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
