// Password-protected presentations: the crypt session's header opens the
// key, every persist object and every picture record is decrypted into a
// temporary compound file, which is then read like any other. Every offset
// and length is checked against the stream and the image before use.
#include <algorithm>
#include <cstring>
#include <vector>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "Decrypter.h"
#include "DecrypterBinary.h"
#include "PluginMutex.h"
#include "PptPresentation.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

struct CryptKeyHolder {
  uint8_t* key = nullptr;
  ~CryptKeyHolder() {
    if (key) {
      std::memset(key, 0, Decrypter::kCryptoApiKeyBytes);
      V_LocalFree(key, __LINE__, __FILE__);
    }
  }
};

struct CryptBuffer {
  uint8_t* data = nullptr;
  ~CryptBuffer() { PptFree(data); }
};

bool CryptReadAt(CfbStream* s, uint64_t at, void* out, uint64_t n) {
  if (at + n > CfbStream::Size(s)) return false;
  CfbStream_Seek(s, at);
  return PptPrser_ReadBytes(s, out, n) == n;
}

int32_t DecryptUnit(const uint8_t* key, int32_t keyBits, uint8_t* data, uint64_t n, uint32_t block) {
  if (n == 0) return VK_SUCCESS;
  PluginMutexHold hold;
  return Decrypter::DecryptRc4CryptoApiBlock(key, data, static_cast<size_t>(n), keyBits, block);
}

// The crypt session: the persist directory's last entry. Its header and
// data must lie in the stream.
int32_t ReadCryptSession(PptPresentation* p, CryptBuffer* data, uint32_t* length, uint64_t* offset) {
  if (p->persistCount == 0) return VK_ERR_FORMAT;
  const PptPersistEntry& last = p->persist[p->persistCount - 1];
  // The first entry of that id, as the directory holds it.
  const int64_t at = PptPrser_FindPersistOffset(p, last.persistId);
  uint8_t head[8];
  if (at < 0 || !CryptReadAt(p->document, static_cast<uint64_t>(at), head, 8)) return VK_ERR_FORMAT;
  std::memcpy(length, head + 4, 4);
  if (static_cast<uint64_t>(at) + 8 + *length > p->documentSize) return VK_ERR_FORMAT;
  data->data = static_cast<uint8_t*>(PptAlloc(*length));
  if (!data->data) return VK_ERR_NO_MEMORY;
  if (!CryptReadAt(p->document, static_cast<uint64_t>(at) + 8, data->data, *length)) return VK_ERR_FORMAT;
  *offset = static_cast<uint64_t>(at);
  return VK_SUCCESS;
}

int32_t WriteTempStream(PptPresentation* p, const char* name, const uint8_t* data, uint64_t size, CfbStream** out) {
  if (size > 0x7FFFFFFF) return VK_ERR_FORMAT;
  CfbFile_OpenStreamTo(out, &p->tempFile, name, true, static_cast<int32_t>(size));
  if (!*out) return VK_ERR_FILE_READ;
  CfbStream_Seek(*out, 0);
  if (PptPrser_WriteBytes(*out, data, size) != size) return VK_ERR_FILE_WRITE;
  CfbStream_Seek(*out, 0);
  return VK_SUCCESS;
}

}  // namespace

int32_t PptPrser_DecryptPictureRecord(CfbStream* pictures, const uint8_t header[8], uint8_t* output,
                                      uint64_t outputSize, const uint8_t* key, int32_t keyBits, uint64_t* position,
                                      uint64_t streamSize) {
  const uint64_t at = *position;
  if (at + 8 > outputSize || at + 8 > streamSize) return VK_ERR_FORMAT;
  std::memcpy(output + at, header, 8);
  int32_t status = DecryptUnit(key, keyBits, output + at, 8, 0);
  if (status != VK_SUCCESS) return status;
  uint16_t type = 0;
  uint32_t recLen = 0;
  std::memcpy(&type, output + at + 2, 2);
  std::memcpy(&recLen, output + at + 4, 4);
  const uint64_t data = at + 8;
  if (data + recLen > outputSize || data + recLen > streamSize) return VK_ERR_FORMAT;
  if (!CryptReadAt(pictures, data, output + data, recLen)) return VK_ERR_FILE_READ;
  // Each field is a unit of its own under the block-0 key.
  std::vector<uint32_t> units;
  if (type == kODrawFbse) {
    units = {1, 1, 16, 2, 4, 4, 4, 1, 1, 1, 1};
  } else if (type >= kODrawBlipEmf && type <= kODrawBlipPict) {
    units = {16, 34};
  } else if (type >= kODrawBlipJpeg && type <= kODrawBlipLast) {
    units = {16, 1};
  }
  uint64_t fixed = 0;
  for (uint32_t u : units) fixed += u;
  if (fixed > recLen) return VK_ERR_FORMAT;
  uint64_t done = 0;
  for (uint32_t u : units) {
    if ((status = DecryptUnit(key, keyBits, output + data + done, u, 0)) != VK_SUCCESS) return status;
    done += u;
  }
  if ((status = DecryptUnit(key, keyBits, output + data + done, recLen - done, 0)) != VK_SUCCESS) return status;
  *position = data + recLen;
  return VK_SUCCESS;
}

int32_t PptPrser_OpenStreams(PptPresentation* p) {
  int32_t kind = 0, encrypted = 0;
  int32_t status = Decrypter::DetectEncryptedCompoundFile(p->handle, &kind, &encrypted);
  if (status != VK_SUCCESS || kind != kOfficePowerPointBinary || !encrypted) return status;
  p->encrypted = 1;
  // The whole streams are decrypted into buffers of their directory sizes,
  // which come from the file: none can hold more than the file itself.
  const int64_t here = V_RedirectedSeek(p->handle, 0, VK_SEEK_CUR);
  const int64_t fileSize = V_RedirectedSeek(p->handle, 0, VK_SEEK_END);
  if (here >= 0) V_RedirectedSeek(p->handle, here, VK_SEEK_SET);
  const uint64_t limit = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
  if (p->documentSize > limit || CfbStream::Size(p->pictures) > limit) return VK_ERR_FORMAT;
  if ((status = PptPrser_ReadPersistDirectory(p)) != VK_SUCCESS) return status;
  CryptBuffer session;
  uint32_t sessionLength = 0;
  uint64_t sessionOffset = 0;
  if ((status = ReadCryptSession(p, &session, &sessionLength, &sessionOffset)) != VK_SUCCESS) return status;
  const uint64_t size = p->documentSize;
  CryptKeyHolder key;
  key.key = static_cast<uint8_t*>(V_LocalAllocInit(Decrypter::kCryptoApiKeyBytes, 1, __LINE__, __FILE__));
  if (!key.key) return VK_ERR_NO_MEMORY;
  int32_t keyBits = 0;
  {
    PluginMutexHold hold;
    status = p->infoMode
                 ? Decrypter::PasswordLoopBinary(p->fileName, session.data, sessionLength, &p->password,
                                                 p->info ? p->info->Password : nullptr,
                                                 p->info ? p->info->Slot : nullptr, p->info, &key.key, &keyBits)
                 : Decrypter::PasswordLoopBinary(p->fileName, session.data, sessionLength, &p->password,
                                                 p->load ? p->load->Password : nullptr,
                                                 p->load ? p->load->Slot : nullptr, nullptr, &key.key, &keyBits);
  }
  if (status != VK_SUCCESS) return status;
  if (keyBits == Decrypter::kKeyKindRc4) return VK_ERR_FORMAT;  // presentations use CryptoAPI only
  // The image keeps the stream's layout: each persist object decrypted in
  // place, the edits and directories (in the clear) as they are. Objects
  // must lie before the crypt session and must not overlap.
  if (sessionOffset + 8 + sessionLength > size) return VK_ERR_FORMAT;
  CryptBuffer image;
  image.data = static_cast<uint8_t*>(PptAlloc(static_cast<size_t>(size)));
  if (!image.data) return VK_ERR_NO_MEMORY;
  if (!CryptReadAt(p->document, 0, image.data, size)) return VK_ERR_FILE_READ;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (uint32_t i = 0; i + 1 < p->persistCount; ++i) {
    const PptPersistEntry& e = p->persist[i];
    if (static_cast<uint64_t>(e.offset) + 8 > sessionOffset) return VK_ERR_FORMAT;
    uint8_t head[8];
    std::memcpy(head, image.data + e.offset, 8);
    if ((status = DecryptUnit(key.key, keyBits, head, 8, e.persistId)) != VK_SUCCESS) return status;
    uint32_t recLen = 0;
    std::memcpy(&recLen, head + 4, 4);
    const uint64_t end = static_cast<uint64_t>(e.offset) + 8 + recLen;
    if (end > sessionOffset) return VK_ERR_FORMAT;
    spans.emplace_back(e.offset, end);
    if ((status = DecryptUnit(key.key, keyBits, image.data + e.offset, end - e.offset, e.persistId)) != VK_SUCCESS)
      return status;
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return VK_ERR_FORMAT;
  // Temporary compound file for the clear streams.
  if (V_GetTempFileNameA(p->tempName, "TEMP") != VK_SUCCESS) {
    p->tempName[0] = 0;
    return VK_ERR_FILE_READ;
  }
  p->tempHandle = V_RedirectedTempFileOpenA(p->tempName, 66, 384);
  if (p->tempHandle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  p->hasTempHandle = 1;
  CfbFile_NewFromHandle(&p->tempFile, p->tempHandle);
  if (!p->tempFile || !CfbFile_OpenPtr(&p->tempFile, true, true)) return VK_ERR_FILE_READ;
  CfbStream* plain = nullptr;
  status = WriteTempStream(p, "PowerPoint Document", image.data, size, &plain);
  if (!plain) return status;
  CfbStream_Free(p->document);
  p->document = plain;
  if (status != VK_SUCCESS) return status;
  if (p->pictures) {
    const uint64_t pictureSize = CfbStream::Size(p->pictures);
    CryptBuffer clear;
    clear.data = static_cast<uint8_t*>(PptAlloc(static_cast<size_t>(pictureSize)));
    if (!clear.data) return VK_ERR_NO_MEMORY;
    for (uint64_t at = 0; at < pictureSize;) {
      uint8_t head[8];
      if (!CryptReadAt(p->pictures, at, head, 8)) return VK_ERR_FORMAT;
      if ((status = PptPrser_DecryptPictureRecord(p->pictures, head, clear.data, pictureSize, key.key, keyBits, &at,
                                                  pictureSize)) != VK_SUCCESS)
        return status;
    }
    CfbStream* clearPictures = nullptr;
    status = WriteTempStream(p, "Pictures", clear.data, pictureSize, &clearPictures);
    CfbStream_Free(p->pictures);
    p->pictures = clearPictures;
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int32_t PptPrser_PrepareDecrypter(const char* fileName, PasswordSource* source, FilterDataSlot* slot,
                                  VKRHANDLE handle, uint8_t** key, int32_t* keyBits) {
  *key = nullptr;
  PptPresentation p{};
  p.handle = handle;
  std::snprintf(p.fileName, sizeof p.fileName, "%s", fileName ? fileName : "");
  int32_t status = PptPrser_OpenStorage(&p, 1);
  int32_t kind = 0, encrypted = 0;
  if (status == VK_SUCCESS) status = Decrypter::DetectEncryptedCompoundFile(handle, &kind, &encrypted);
  if (status == VK_SUCCESS && encrypted && kind == kOfficePowerPointBinary) {
    status = PptPrser_ReadPersistDirectory(&p);
    CryptBuffer session;
    uint32_t length = 0;
    uint64_t offset = 0;
    if (status == VK_SUCCESS) status = ReadCryptSession(&p, &session, &length, &offset);
    if (status == VK_SUCCESS) {
      *key = static_cast<uint8_t*>(V_LocalAllocInit(Decrypter::kCryptoApiKeyBytes, 1, __LINE__, __FILE__));
      if (!*key) {
        status = VK_ERR_NO_MEMORY;
      } else {
        PluginMutexHold hold;
        status = Decrypter::PasswordLoopBinary(p.fileName, session.data, length, nullptr, source, slot, nullptr, key,
                                               keyBits);
      }
      if (status != VK_SUCCESS && *key) {
        V_LocalFree(*key, __LINE__, __FILE__);
        *key = nullptr;
      }
    }
  }
  PptPresentation_Release(&p);
  return status;
}

int PptPrser_DecryptDocument(const char* fileName, PasswordSource* source, FilterDataSlot* slot, CfbFile** file,
                             uint8_t** output, uint32_t* outputSize) {
  if (!file || !*file || !output || !outputSize) return VK_ERR_INVALID_PARAMETER;
  *output = nullptr;
  *outputSize = 0;
  const VKRHANDLE handle = V_RedirectedOpenA(fileName, 0, 256);
  if (handle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  CryptKeyHolder key;
  int32_t keyBits = 0;
  int32_t status = PptPrser_PrepareDecrypter(fileName, source, slot, handle, &key.key, &keyBits);
  V_RedirectedClose(handle);
  if (status != VK_SUCCESS) return VK_SUCCESS;
  if (!key.key) return VK_ERR_FORMAT;
  if (!CfbFile::Exists(file, "EncryptedSummary")) return VK_ERR_NO_MEMORY;
  CfbStream* stream = nullptr;
  CfbFile_OpenStreamTo(&stream, file, "EncryptedSummary", false, 0);
  if (!stream || CfbStream::Size(stream) == 0) {
    CfbStream_Free(stream);
    return VK_ERR_NO_MEMORY;
  }
  {
    PluginMutexHold hold;
    status = Decrypter::DecryptCryptoApiStream(stream, "\x05SummaryInformation", key.key, keyBits, output, outputSize);
  }
  CfbStream_Free(stream);
  return status;
}
