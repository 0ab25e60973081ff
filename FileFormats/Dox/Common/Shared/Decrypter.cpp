// Classification of Office files and the decryption of encrypted packages,
// in memory and into a temporary file with the host's password protocol.
#include "Decrypter.h"

#include <pthread.h>

#include <pugixml.hpp>

#include <climits>
#include <cstring>
#include <ctime>
#include <new>

#include "ApiUtils.h"
#include "CompoundFile.h"
#include "CryptoLib.h"
#include "ModuleGlue.h"
#include "PluginMutex.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkkrn_sync.h"
#include "vkstatus.h"

namespace {

constexpr uint8_t kZipSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

pthread_mutex_t g_mutex;
int32_t g_mutexCreated = 0;
volatile int32_t g_mutexSpin = 0;

// A compound file over the host's handle, in a tracked holder.
class StorageHolder {
public:
  ~StorageHolder() { Decrypter_DeleteStorage(__LINE__, __FILE__, holder_); }
  // -7 when the holder cannot be made or the file does not open for reading.
  int Open(VKRHANDLE handle) {
    holder_ = new (std::nothrow) CfbFile*(nullptr);
    if (!holder_) return VK_ERR_FILE_READ;
    V_ResourceAdd(VK_RESOURCE_OBJECT, holder_, __LINE__, __FILE__);
    V_RedirectedSeek(handle, 0, SEEK_SET);
    CfbFile_NewFromHandle(holder_, handle);
    if (!*holder_ || !CfbFile_OpenPtr(holder_, false, false)) return VK_ERR_FILE_READ;
    return VK_SUCCESS;
  }
  bool Exists(const char* name) { return CfbFile::Exists(holder_, name); }
  CfbFile** get() { return holder_; }
  uint64_t FileSize() const { return holder_ && *holder_ ? (*holder_)->file_size : 0; }
  void Close() {
    Decrypter_DeleteStorage(__LINE__, __FILE__, holder_);
    holder_ = nullptr;
  }

private:
  CfbFile** holder_ = nullptr;
};

class StreamHolder {
public:
  ~StreamHolder() { Decrypter_DeleteStream(__LINE__, __FILE__, holder_); }
  // failure: the status for a holder that cannot be made or a missing stream.
  int Open(StorageHolder& storage, const char* name, int failure) {
    holder_ = new (std::nothrow) CfbStream*(nullptr);
    if (!holder_) return failure;
    V_ResourceAdd(VK_RESOURCE_OBJECT, holder_, __LINE__, __FILE__);
    CfbFile_OpenStreamTo(holder_, storage.get(), name, false, 0);
    return *holder_ ? VK_SUCCESS : failure;
  }
  uint64_t Size() const { return CfbStream::Size(*holder_); }
  // true when all length bytes at position were read.
  bool ReadAt(uint64_t position, void* buffer, uint64_t length) {
    CfbStream_Seek(*holder_, position);
    return CfbStream_ReadIfOpen(*holder_, buffer, length) == length;
  }

private:
  CfbStream** holder_ = nullptr;
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool IsAgile(uint16_t major, uint16_t minor) { return major == 4 && minor == 4; }
bool IsStandard(uint16_t major, uint16_t minor) { return major >= 2 && major <= 4 && minor == 2; }

// Reads a whole stream into a zero-filled kernel buffer. A stream larger
// than the file that holds it is cut short (-7, as a short read would be);
// one larger than the decryptors can address is refused (-9).
int ReadWholeStream(StorageHolder& storage, const char* name, uint8_t** out, int32_t* length) {
  StreamHolder stream;
  int status = stream.Open(storage, name, VK_ERR_FILE_READ);
  if (status != VK_SUCCESS) return status;
  const uint64_t size = stream.Size();
  if (size >= static_cast<uint64_t>(INT32_MAX)) return VK_ERR_FORMAT;
  if (size > storage.FileSize()) return VK_ERR_FILE_READ;
  *out = static_cast<uint8_t*>(V_LocalAllocInit(size + 1, 1, __LINE__, __FILE__));
  if (!*out) return VK_ERR_NO_MEMORY;
  *length = static_cast<int32_t>(size);
  return stream.ReadAt(0, *out, size) ? VK_SUCCESS : VK_ERR_FILE_READ;
}

class LocalBlock {
public:
  ~LocalBlock() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
  }
  uint8_t* data = nullptr;
  int32_t length = 0;
};

int DetectWord(StorageHolder& storage, int32_t* encrypted) {
  StreamHolder stream;
  int status = stream.Open(storage, "WordDocument", VK_ERR_NO_MEMORY);
  if (status != VK_SUCCESS) return status;
  uint8_t flags = 0;
  if (!stream.ReadAt(11, &flags, 1)) return VK_ERR_FILE_READ;
  *encrypted = (flags & 0x01) && !(flags & 0x80) ? 1 : 0;
  return VK_SUCCESS;
}

int DetectPowerPoint(StorageHolder& storage, int32_t* encrypted) {
  StreamHolder stream;
  int status = stream.Open(storage, "Current User", VK_ERR_NO_MEMORY);
  if (status != VK_SUCCESS) return status;
  uint8_t type[2];
  if (!stream.ReadAt(2, type, 2)) return VK_ERR_FILE_READ;
  if (Le16(type) != 0x0FF6) return VK_SUCCESS;
  uint8_t token[4];
  if (!stream.ReadAt(12, token, 4)) return VK_ERR_FILE_READ;
  const uint32_t value = static_cast<uint32_t>(Le16(token)) | static_cast<uint32_t>(Le16(token + 2)) << 16;
  *encrypted = value == 0xF3D1C4DF || storage.Exists("EncryptedSummary") ? 1 : 0;
  return VK_SUCCESS;
}

int DetectExcel(StorageHolder& storage, int32_t* encrypted) {
  StreamHolder stream;
  int status = stream.Open(storage, "Workbook", VK_ERR_NO_MEMORY);
  if (status != VK_SUCCESS) return status;
  uint8_t header[4];
  if (!stream.ReadAt(0, header, 4)) return VK_ERR_FILE_READ;
  if (Le16(header) != 0x0809) return VK_SUCCESS;
  // Each step moves at least 4 bytes on, and a read past the end fails.
  uint64_t position = 4 + uint64_t{Le16(header + 2)};
  for (;;) {
    if (!stream.ReadAt(position, header, 4)) return VK_ERR_FILE_READ;
    position += 4 + uint64_t{Le16(header + 2)};
    const uint16_t type = Le16(header);
    if (type == 0x002F) {
      *encrypted = 1;
      return VK_SUCCESS;
    }
    *encrypted = 0;
    if (type == 0x000A) return VK_SUCCESS;
  }
}

int DetectCompound(VKRHANDLE handle, int32_t* kind, int32_t* encrypted) {
  StorageHolder storage;
  int status = storage.Open(handle);
  if (status != VK_SUCCESS) return status;
  if (storage.Exists("EncryptionInfo") && storage.Exists("EncryptedPackage")) {
    *kind = kOfficeOpenXml;
    LocalBlock info;
    status = ReadWholeStream(storage, "EncryptionInfo", &info.data, &info.length);
    if (status != VK_SUCCESS) return status;
    if (info.length < 4) return VK_ERR_FILE_READ;
    const uint16_t major = Le16(info.data), minor = Le16(info.data + 2);
    *encrypted = IsAgile(major, minor) || IsStandard(major, minor) ? 1 : 0;
    return VK_SUCCESS;
  }
  if (storage.Exists("WordDocument")) {
    *kind = kOfficeWordBinary;
    return DetectWord(storage, encrypted);
  }
  if (storage.Exists("Current User")) {
    *kind = kOfficePowerPointBinary;
    return DetectPowerPoint(storage, encrypted);
  }
  if (storage.Exists("Workbook")) {
    *kind = kOfficeExcelBinary;
    return DetectExcel(storage, encrypted);
  }
  return VK_ERR_FORMAT;
}

}  // namespace

void Decrypter_DeleteStorage(int line, const char* file, CfbFile** holder) {
  if (!holder) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, holder, line, file);
  CfbFile_Delete(holder);
  delete holder;
}

void Decrypter_DeleteStream(int line, const char* file, CfbStream** holder) {
  if (!holder) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, holder, line, file);
  CfbStream_Free(*holder);
  delete holder;
}

void MemBuffer_Free(MemBuffer* buffer) {
  if (!buffer) return;
  if (buffer->managed) {
    if (buffer->inManaged) V_ManageMemory(3, buffer->managed, 0);
    buffer->managed = 0;
  }
  if (buffer->data) V_LocalFree(buffer->data, __LINE__, __FILE__);
  buffer->data = nullptr;
  buffer->size = 0;
  buffer->used = 0;
}

int Decrypter::DetectEncryptedCompoundFile(VKRHANDLE handle, int32_t* kind, int32_t* encrypted) {
  if (!kind || !encrypted) return VK_ERR_INVALID_PARAMETER;
  uint8_t head[8];
  V_RedirectedSeek(handle, 0, SEEK_SET);
  if (V_RedirectedRead(handle, head, 8) != 8) return VK_ERR_FILE_READ;
  if (std::memcmp(head, kZipSignature, 4) == 0) {
    *kind = kOfficeOpenXml;
    *encrypted = 0;
    return VK_SUCCESS;
  }
  if (std::memcmp(head, kCompoundSignature, 8) == 0) {
    const int status = DetectCompound(handle, kind, encrypted);
    return status == VK_SUCCESS ? VK_SUCCESS : status;
  }
  return VK_ERR_FORMAT;
}

int Decrypter_DecryptPackage(VKRHANDLE handle, const char* password, uint8_t** output, uint64_t* size,
                             int32_t* kind) {
  if (!password) return VK_ERR_NO_PASSWORD;
  if (!output || !size || !kind) return VK_ERR_INVALID_PARAMETER;
  int status = CryptoLib_Load();
  if (status != VK_SUCCESS) {
    CryptoLib_Unload();
    return status;
  }
  LocalBlock info, package;
  {
    StorageHolder storage;
    status = storage.Open(handle);
    if (status == VK_SUCCESS && !(storage.Exists("EncryptionInfo") && storage.Exists("EncryptedPackage")))
      status = VK_ERR_FORMAT;
    if (status == VK_SUCCESS) status = ReadWholeStream(storage, "EncryptionInfo", &info.data, &info.length);
    if (status == VK_SUCCESS) status = ReadWholeStream(storage, "EncryptedPackage", &package.data, &package.length);
  }
  if (status == VK_SUCCESS && info.length < 8) status = VK_ERR_FORMAT;
  if (status == VK_SUCCESS) {
    const uint16_t major = Le16(info.data), minor = Le16(info.data + 2);
    if (IsAgile(major, minor)) {
      pugi::xml_document descriptor;
      // A descriptor that does not load stays empty and is refused below.
      descriptor.load_buffer(info.data + 8, static_cast<size_t>(info.length - 8), pugi::parse_default,
                             pugi::encoding_utf8);
      status = Decrypter_AgileDeriveKey(&descriptor, package.data, package.length, password, kind, output, size);
    } else if (IsStandard(major, minor)) {
      status = Decrypter_StandardDeriveKey(info.data + 8, info.length - 8, package.data, package.length, password,
                                           kind, output, size);
    } else {
      status = VK_ERR_FORMAT;
    }
  }
  CryptoLib_Unload();
  return status;
}

void Decrypter_MutexCleanup(void* mutex, void* createdFlag) {
  if (!mutex) return;
  int32_t* flag = static_cast<int32_t*>(createdFlag);
  if (!flag) {
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
  } else if (*flag) {
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
    *flag = 0;
  }
}

void PluginMutex_Lock() {
  if (!g_mutexCreated) {
    while (InterlockedIncrement(&g_mutexSpin) > 1) {
      InterlockedDecrement(&g_mutexSpin);
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
    if (!g_mutexCreated) {
      pthread_mutexattr_t attributes;
      pthread_mutexattr_init(&attributes);
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
      pthread_mutex_init(&g_mutex, &attributes);
      pthread_mutexattr_destroy(&attributes);
      g_mutexCreated = 1;
      Module_RegisterCleanup(Module_Identifier(), Decrypter_MutexCleanup, &g_mutex, &g_mutexCreated);
    }
    InterlockedDecrement(&g_mutexSpin);
  }
  pthread_mutex_lock(&g_mutex);
}

void PluginMutex_Unlock() { pthread_mutex_unlock(&g_mutex); }

// Texts that held a password are wiped before they are released.
void Decrypter_ReleasePassword(char* text) {
  if (!text) return;
  std::memset(text, 0, std::strlen(text));
  V_FreeBuffer(text);
}

void Decrypter_RememberPassword(FilterDataSlot* slot, char* text) {
  if (slot->Password != text) Decrypter_ReleasePassword(slot->Password);
  slot->Password = text;
}

namespace {

enum class Source { None, Slot, Options, Callback };
// How the password loop stopped, for the mapping onto the error record.
enum class Stop { Success, Password, CallbackStatus, DecryptFailure, OtherKind };

}  // namespace

int Decrypter_DecryptToTempFile(const char* fileName, VKRHANDLE handle, int32_t expectedKind,
                                PasswordSource* source, FilterDataSlot* slot, FilterInfoRecord* errorRecord,
                                char* tempPath) {
  if (!tempPath) return VK_ERR_INVALID_PARAMETER;
  tempPath[0] = '\0';
  PluginMutex_Lock();
  MemBuffer buffer;
  Source last = Source::None;
  char* held = nullptr;
  int result = VK_ERR_NO_PASSWORD;
  Stop stop = Stop::Password;
  bool firstPass = true;
  int32_t kind = -1;
  for (;;) {
    const char* attempt = nullptr;
    if (firstPass && slot && slot->Password) {
      attempt = slot->Password;
      last = Source::Slot;
    }
    firstPass = false;
    if (!attempt) {
      if (!source) {
        result = VK_ERR_NO_PASSWORD;
        stop = Stop::Password;
        break;
      }
      const bool hasOptions = source->Password && *source->Password;
      if ((last == Source::None || last == Source::Slot) && hasOptions) {
        attempt = source->Password;
        last = Source::Options;
      } else if (!source->Callback) {
        result = hasOptions ? VK_ERR_WRONG_PASSWORD : VK_ERR_NO_PASSWORD;
        stop = Stop::Password;
        break;
      } else {
        char* text = nullptr;
        const int answer = source->Callback(fileName, &text, source->UserData);
        if (answer == 1 && text && text != held) {
          Decrypter_ReleasePassword(held);
          held = text;
          attempt = held;
          last = Source::Callback;
        } else if (answer == 1) {
          result = hasOptions || text ? VK_ERR_WRONG_PASSWORD : VK_ERR_NO_PASSWORD;
          stop = Stop::Password;
          break;
        } else {
          result = answer;
          stop = Stop::CallbackStatus;
          break;
        }
      }
    }
    kind = -1;
    const int status = Decrypter_DecryptPackage(handle, attempt, &buffer.data, &buffer.size, &kind);
    if (status == VK_SUCCESS && (expectedKind == kAnyPackage || kind == expectedKind)) {
      stop = Stop::Success;
      break;
    }
    if (status == VK_SUCCESS) {
      result = VK_ERR_PACKAGE_FORMAT;
      stop = Stop::OtherKind;
      if (errorRecord) errorRecord->DecryptedFormat = Decrypter_HostFormat(kind);
      break;
    }
    MemBuffer_Free(&buffer);
    if (status != VK_ERR_WRONG_PASSWORD) {
      result = status;
      stop = Stop::DecryptFailure;
      break;
    }
  }

  if (stop == Stop::Success) {
    if (held && last == Source::Callback && slot) Decrypter_RememberPassword(slot, held);
    else Decrypter_ReleasePassword(held);
    PluginMutex_Unlock();
    const int written = ApiUtils_WriteToTempFile(buffer.data, buffer.size, tempPath,
                                                 Decrypter_TempPrefix(kind), 0, kApiFileTemp2);
    MemBuffer_Free(&buffer);
    if (written == VK_SUCCESS) return VK_SUCCESS;
    // Nothing of a failed write stays behind.
    if (tempPath[0]) V_DeleteTempFileA(tempPath);
    tempPath[0] = '\0';
    return VK_ERR_FILE_OPEN;
  }

  if (errorRecord) {
    bool store = false;
    switch (stop) {
      case Stop::Password: store = true; break;
      case Stop::CallbackStatus: store = result <= 0 && result != VK_ERR_DETAIL_STORED; break;
      case Stop::DecryptFailure: store = result != VK_ERR_FORMAT; break;
      default: break;
    }
    if (store) {
      errorRecord->DetailStatus = result;
      result = VK_ERR_DETAIL_STORED;
    }
  }
  const bool keep = (stop == Stop::DecryptFailure || stop == Stop::OtherKind) && last == Source::Callback && slot;
  if (held && keep) Decrypter_RememberPassword(slot, held);
  else Decrypter_ReleasePassword(held);
  PluginMutex_Unlock();
  MemBuffer_Free(&buffer);
  return result;
}
