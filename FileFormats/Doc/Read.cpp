// The streams of a Word binary document: the compound-file check, the
// copies of the streams the reader needs (decrypted when RC4-protected), the
// table stream that the FIB names, embedded objects' metafiles as placeable
// metafiles, the encrypted summary stream and the release of the reader.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "Decrypter.h"
#include "DecrypterBinary.h"
#include "FIBProp.h"
#include "FIBPropStream.h"
#include "MultiRedirectIO.h"
#include "PluginMutex.h"
#include "vkfil.h"

using namespace docread;

namespace {

constexpr int32_t kWordKind = 3;  // the detector's kind of a Word binary document

// Holders that release on every path.
struct CfbHolder {
  CfbFile* file = nullptr;
  ~CfbHolder() {
    if (file) CfbFile_Delete(&file);
  }
};

struct StreamHolder {
  CfbStream* stream = nullptr;
  ~StreamHolder() {
    if (stream) CfbStream_Free(stream);
  }
};

struct Block {
  uint8_t* data = nullptr;
  ~Block() { Free(data); }
};

bool IsTableStream(const std::string& name) {
  return name == "0Table" || name == "0TABLE" || name == "1Table" || name == "1TABLE";
}

bool NamesTable1(const std::string& name) { return name[0] == '1'; }

// Entry names as the compound file lists them, without an initial control character.
std::string Bare(const std::string& name) {
  return !name.empty() && static_cast<unsigned char>(name[0]) < 32 ? name.substr(1) : name;
}

int32_t RegisterTemp(MultiRedirectIO* redirect, const char* path) {
  if (!redirect) return VK_SUCCESS;
  return redirect->RegisterName(path, redirect->KernelTable(VK_REDIRECT_TEMP2)) == VK_SUCCESS ? VK_SUCCESS
                                                                                                : VK_ERR_NO_MEMORY;
}

void CloseAndDelete(VKRHANDLE* handle, char* path) {
  if (*handle != VK_INVALID_RHANDLE) V_RedirectedClose(*handle);
  *handle = VK_INVALID_RHANDLE;
  if (path[0]) std::remove(path);
  path[0] = 0;
}

// Makes a temporary name, registers it, copies the stream there and opens the copy.
int32_t CopyAndOpen(const std::string& listed, CfbFile** file, const char* prefix, DocReader* reader,
                    DocDecryptState* state, char* path, VKRHANDLE* handle, int flags, int share) {
  int32_t status = V_GetTempFileNameA(path, prefix);
  if (status != VK_SUCCESS) return status;
  status = RegisterTemp(reader->redirect, path);
  if (status != VK_SUCCESS) return status;
  status = DocRead_CopyStreamToTemp(listed.c_str(), file, path, state);
  if (status != VK_SUCCESS) return status;
  *handle = V_RedirectedOpenA(path, flags, share);
  return *handle == VK_INVALID_RHANDLE ? VK_ERR_FILE_OPEN : VK_SUCCESS;
}

int32_t DecryptPiece(const DocDecryptState* state, uint8_t* data, size_t length, uint32_t* block) {
  PluginMutexHold hold;
  if (state->cipher == Decrypter::kKeyKindRc4) return Decrypter::DecryptRc4Blocks(state->key, data, length, 512, block);
  return Decrypter::DecryptRc4CryptoApiBlocks(state->key, data, length, 512, state->cipher, block);
}

}  // namespace

DocDecryptState::~DocDecryptState() {
  if (key) V_LocalFree(key, __LINE__, __FILE__);
}

int32_t Doc_CheckCompoundFile(VKRHANDLE input) {
  try {
    CfbHolder cfb;
    V_RedirectedSeek(input, 0, VK_SEEK_SET);
    CfbFile_NewFromHandle(&cfb.file, input);
    if (!cfb.file) return VK_ERR_FILE_READ;
    if (!CfbFile_OpenPtr(&cfb.file, false, false)) return VK_ERR_FORMAT;
    if (CfbFile::Exists(&cfb.file, "WordDocument")) return VK_SUCCESS;
    if (CfbFile::Exists(&cfb.file, "EncryptionInfo") && CfbFile::Exists(&cfb.file, "EncryptedPackage"))
      return VK_ERR_PACKAGE_FORMAT;
    return VK_ERR_FORMAT;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int32_t DocRead_CopyStreamToTemp(const char* name, CfbFile** file, char* path, DocDecryptState* state) {
  if (!name || !file || !path) return VK_ERR_INVALID_PARAMETER;
  StreamHolder s;
  CfbFile_OpenStreamTo(&s.stream, file, name, false, 0);
  if (!s.stream) return VK_ERR_FILE_READ;
  const uint64_t size = CfbStream::Size(s.stream);
  // An empty stream is legal: it is copied as an empty file.
  const uint32_t piece = static_cast<uint32_t>(size < kDocCopyPiece ? size : kDocCopyPiece);
  int32_t status = VK_SUCCESS;
  Block buffer;
  if (piece) {
    buffer.data = static_cast<uint8_t*>(Alloc(piece, &status));
    if (!buffer.data) return status;
  }
  const VKRHANDLE out = V_RedirectedTempFileOpenA(path, 65, 128);
  if (out == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  const bool decrypt = state && state->encrypted && state->decryptStream && state->key;
  uint32_t block = 0;
  CfbStream_Seek(s.stream, 0);
  for (uint64_t done = 0; done < size && status == VK_SUCCESS;) {
    const uint32_t want = static_cast<uint32_t>(size - done < piece ? size - done : piece);
    if (CfbStream_ReadIfOpen(s.stream, buffer.data, want) != want) {
      status = VK_ERR_FILE_READ;
      break;
    }
    if (decrypt) {
      const int32_t d = DecryptPiece(state, buffer.data, want, &block);
      if (d != VK_SUCCESS) {
        status = d;
        break;
      }
    }
    if (V_RedirectedTempFileWrite(out, buffer.data, static_cast<int32_t>(want)) != static_cast<int32_t>(want))
      status = VK_ERR_FILE_WRITE;
    done += want;
  }
  V_RedirectedTempFileClose(out);
  return status;
}

int32_t DocRead_VerifyPassword(const char* fileName, FilterInfoRecord* info, PasswordSource* passwords,
                               FilterDataSlot* slot, CfbFile** file, DocDecryptState* state,
                               uint8_t fibHead[kDocFibHead], char** remembered) {
  if (!file || !state || !fibHead) return VK_ERR_INVALID_PARAMETER;
  if (!CfbFile::Exists(file, "WordDocument")) return VK_ERR_FORMAT;
  {
    StreamHolder word;
    CfbFile_OpenStreamTo(&word.stream, file, "WordDocument", false, 0);
    if (!word.stream || CfbStream::Size(word.stream) == 0) return VK_ERR_NO_MEMORY;
    CfbStream_Seek(word.stream, 0);
    if (CfbStream_ReadIfOpen(word.stream, fibHead, kDocFibHead) != kDocFibHead) return VK_ERR_FILE_READ;
  }
  state->encrypted = fibHead[11] & 1;
  state->lKey = static_cast<int32_t>(U32(fibHead + 14));
  // Only the table stream the FIB names holds the encryption header; a
  // stale one beside it would fail the right password.
  const bool wantsTable1 = (fibHead[11] & 2) != 0;
  std::vector<std::string> names;
  CfbFile::ListEntries(names, file, "/");
  std::string chosen;
  for (const std::string& listed : names) {
    const std::string name = Bare(listed);
    if (!IsTableStream(name)) continue;
    if (chosen.empty() || NamesTable1(name) == wantsTable1) chosen = listed;
  }
  if (!chosen.empty()) {
    if (state->lKey <= 0 || state->lKey > (1 << 20)) return VK_ERR_FILE_READ;
    StreamHolder table;
    CfbFile_OpenStreamTo(&table.stream, file, chosen, false, 0);
    int32_t status = VK_SUCCESS;
    Block header;
    header.data = static_cast<uint8_t*>(Alloc(static_cast<size_t>(state->lKey), &status));
    if (!header.data) return status;
    if (!table.stream) return VK_ERR_FILE_READ;
    CfbStream_Seek(table.stream, 0);
    if (CfbStream_ReadIfOpen(table.stream, header.data, static_cast<uint64_t>(state->lKey)) !=
        static_cast<uint64_t>(state->lKey))
      return VK_ERR_FILE_READ;
    PluginMutexHold hold;
    if (state->key) {
      V_LocalFree(state->key, __LINE__, __FILE__);
      state->key = nullptr;
    }
    status = Decrypter::PasswordLoopBinary(fileName, header.data, static_cast<size_t>(state->lKey), remembered,
                                           passwords, slot, info, &state->key, &state->cipher);
    if (status != VK_SUCCESS) return status;
  }
  return state->key ? VK_SUCCESS : VK_ERR_FORMAT;
}

int32_t DocRead_OpenStreams(VKRHANDLE input, DocReader* reader) {
  if (!reader || input == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  try {
    DocDecryptState state;
    int32_t kind = 0, encrypted = 0;
    if (Decrypter::DetectEncryptedCompoundFile(input, &kind, &encrypted) != VK_SUCCESS || kind != kWordKind)
      return VK_ERR_FORMAT;
    state.encrypted = encrypted;
    CfbHolder cfb;
    V_RedirectedSeek(input, 0, VK_SEEK_SET);
    CfbFile_NewFromHandle(&cfb.file, input);
    if (!cfb.file) return VK_ERR_FILE_READ;
    if (!CfbFile_OpenPtr(&cfb.file, false, false)) return VK_ERR_FORMAT;
    reader->tableStream = reader->wordStream = reader->dataStream = VK_INVALID_RHANDLE;
    reader->summaryStream = reader->docSummaryStream = VK_INVALID_RHANDLE;
    uint8_t fibHead[kDocFibHead] = {};
    int32_t status = VK_SUCCESS;
    if (state.encrypted) {
      status = DocRead_VerifyPassword(reader->fileName, reader->infoRecord, reader->passwords, reader->slot,
                                      &cfb.file, &state, fibHead, &reader->rememberedPassword);
      if (status != VK_SUCCESS) return status;
    }
    std::vector<std::string> names;
    CfbFile::ListEntries(names, &cfb.file, "/");
    for (const std::string& listed : names) {
      const std::string name = Bare(listed);
      if (IsTableStream(name)) {
        state.decryptStream = state.encrypted;
        bool take = reader->tableStream == VK_INVALID_RHANDLE;
        if (!take) {
          StreamHolder word;
          uint8_t base[32];
          CfbFile_OpenStreamTo(&word.stream, &cfb.file, "WordDocument", false, 0);
          if (!word.stream) return VK_ERR_FILE_READ;
          CfbStream_Seek(word.stream, 0);
          if (CfbStream_ReadIfOpen(word.stream, base, sizeof base) != sizeof base) return VK_ERR_FILE_READ;
          take = NamesTable1(name) == ((base[11] & 2) != 0);
          if (take) CloseAndDelete(&reader->tableStream, reader->tablePath);
        }
        if (take)
          status = CopyAndOpen(listed, &cfb.file, "TBL", reader, &state, reader->tablePath, &reader->tableStream, 0, 256);
      } else if (name == "WordDocument") {
        state.decryptStream = state.encrypted;
        status = CopyAndOpen(listed, &cfb.file, "WRD", reader, &state, reader->wordPath, &reader->wordStream, 2, 384);
        // The FIB's head is kept as stored in an encrypted document.
        if (status == VK_SUCCESS && state.encrypted) {
          if (V_RedirectedSeek(reader->wordStream, 0, VK_SEEK_SET) != 0 ||
              V_RedirectedWrite(reader->wordStream, fibHead, kDocFibHead) != kDocFibHead)
            status = VK_ERR_FILE_WRITE;
          V_RedirectedSeek(reader->wordStream, 0, VK_SEEK_SET);
        }
      } else if (name == "Data") {
        state.decryptStream = state.encrypted;
        status = CopyAndOpen(listed, &cfb.file, "DAT", reader, &state, reader->dataPath, &reader->dataStream, 0, 256);
      } else if (name == "SummaryInformation" || name == "DocumentSummaryInformation") {
        state.decryptStream = 0;
        const bool summary = name == "SummaryInformation";
        status = CopyAndOpen(listed, &cfb.file, summary ? "SIN" : "DSI", reader, &state,
                             summary ? reader->summaryPath : reader->docSummaryPath,
                             summary ? &reader->summaryStream : &reader->docSummaryStream, 0, 256);
      } else if (name == "ObjectPool") {
        status = DocRead_ReadObjectPool(listed.c_str(), &cfb.file, reader->layout, reader->redirect);
      }
      if (status != VK_SUCCESS) return status;
      const int32_t answer = Doc_CallStatusCallback(reader->status);
      if (answer != VK_SUCCESS) return answer;
    }
    if (reader->wordStream == VK_INVALID_RHANDLE || reader->tableStream == VK_INVALID_RHANDLE) return VK_ERR_FORMAT;
    return Doc_CallStatusCallback(reader->status);
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

namespace {

// Formula objects are few; a file listing more than this is not believed.
constexpr int32_t kMaxEquationIds = 65536;

// Drops the record appended last; the array goes at count 0.
void DropLast(DocLayout* layout) {
  if (--layout->embeddedObjectCount == 0) {
    Free(layout->embeddedObjects);
    layout->embeddedObjects = nullptr;
  }
}

// Room for one more of count items: at capacity the array doubles (least
// at first, most at the cap), so many items copy it a few times, not once each.
template <typename T>
int32_t GrowForOne(T** items, size_t count, size_t* capacity, size_t least, size_t most) {
  if (*items && count < *capacity) return VK_SUCCESS;
  const size_t wanted = std::min(count < least ? least : 2 * count, most);
  auto* more = static_cast<T*>(V_LocalReallocInit(*items, count * sizeof(T), wanted * sizeof(T), __LINE__, __FILE__));
  if (!more) return Doc_ReportAllocationFailure(wanted * sizeof(T));
  *items = more;
  *capacity = wanted;
  return VK_SUCCESS;
}

}  // namespace

int32_t DocRead_ReadObjectPool(const char* storage, CfbFile** file, DocLayout* layout, MultiRedirectIO* redirect) {
  if (!storage || !file || !layout) return VK_ERR_INVALID_PARAMETER;
  if (!CfbFile::IsStorage(file, storage)) return VK_SUCCESS;
  std::vector<std::string> entries;
  CfbFile::ListEntries(entries, file, storage);
  const std::string prefix = std::string(storage) + "/";
  // A dropped last record may free the array: it grows again from none.
  size_t capacity = static_cast<size_t>(layout->embeddedObjectCount);
  for (const std::string& entry : entries) {
    const size_t count = static_cast<size_t>(layout->embeddedObjectCount);
    const int32_t grown =
        GrowForOne(&layout->embeddedObjects, count, &capacity, 4, SIZE_MAX / sizeof(DocEmbeddedObject));
    if (grown != VK_SUCCESS) return grown;
    DocEmbeddedObject& added = layout->embeddedObjects[count];
    added = DocEmbeddedObject{};  // a dropped record's slot is reused
    ++layout->embeddedObjectCount;
    added.id = entry.size() > 1 ? static_cast<int32_t>(std::strtol(entry.c_str() + 1, nullptr, 10)) : 0;
    const int32_t status = DocRead_ReadEmbeddedObject(file, entry.c_str(), prefix.c_str(), layout, redirect);
    if (status != VK_SUCCESS) return status;
  }
  DocRead_SortEquations(layout);
  return VK_SUCCESS;
}

int32_t DocRead_NoteEquation(DocLayout* layout, int32_t id) {
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  if (layout->equationIdCount >= kMaxEquationIds) return VK_SUCCESS;
  if (layout->equationIdCount == layout->equationIdCapacity) {
    size_t capacity = static_cast<size_t>(layout->equationIdCapacity);
    const int32_t grown = GrowForOne(&layout->equationIds, static_cast<size_t>(layout->equationIdCount), &capacity, 8,
                                     static_cast<size_t>(kMaxEquationIds));
    if (grown != VK_SUCCESS) return grown;
    layout->equationIdCapacity = static_cast<int32_t>(capacity);
  }
  layout->equationIds[layout->equationIdCount++] = id;
  return VK_SUCCESS;
}

void DocRead_SortEquations(DocLayout* layout) {
  if (layout && layout->equationIds)
    std::sort(layout->equationIds, layout->equationIds + layout->equationIdCount);
}

bool DocLayout_IsEquation(const DocLayout* layout, int32_t id) {
  return layout && layout->equationIds &&
         std::binary_search(layout->equationIds, layout->equationIds + layout->equationIdCount, id);
}

int32_t DocRead_ReadEmbeddedObject(CfbFile** file, const char* entry, const char* prefix, DocLayout* layout,
                                   MultiRedirectIO* redirect) {
  if (!file || !entry || !prefix || !layout || layout->embeddedObjectCount < 1) return VK_ERR_INVALID_PARAMETER;
  const std::string path = std::string(prefix) + entry;
  if (!CfbFile::IsStorage(file, path)) return VK_SUCCESS;
  DocEmbeddedObject& object = layout->embeddedObjects[layout->embeddedObjectCount - 1];
  std::vector<std::string> children;
  CfbFile::ListEntries(children, file, path);
  const auto has = [&](const char* name) {
    for (const std::string& c : children)
      if (Bare(c) == name) return true;
    return false;
  };
  if (has("Equation Native")) {
    const int32_t status = DocRead_NoteEquation(layout, object.id);
    if (status != VK_SUCCESS) return status;
  }
  if (!has("ObjInfo") || !has("META")) {
    DropLast(layout);
    return VK_SUCCESS;
  }
  for (const std::string& child : children) {
    if (Bare(child) != "ObjInfo") continue;
    StreamHolder info;
    CfbFile_OpenStreamTo(&info.stream, file, path + "/" + child, false, 0);
    uint8_t bytes[6] = {};
    if (!info.stream || CfbStream_ReadIfOpen(info.stream, bytes, sizeof bytes) == 0) {
      DropLast(layout);
      return VK_ERR_FILE_READ;
    }
    if (bytes[2] != 3) {  // not a metafile picture
      DropLast(layout);
      return VK_SUCCESS;
    }
  }
  for (const std::string& child : children) {
    const std::string name = Bare(child);
    StreamHolder s;
    if (name == "PIC") {
      CfbFile_OpenStreamTo(&s.stream, file, path + "/" + child, false, 0);
      uint8_t pic[28];
      if (!s.stream || CfbStream_ReadIfOpen(s.stream, pic, sizeof pic) != sizeof pic) return VK_ERR_FILE_READ;
      object.width = static_cast<int32_t>(U32(pic + 20));
      object.height = static_cast<int32_t>(U32(pic + 24));
    } else if (name == "META") {
      CfbFile_OpenStreamTo(&s.stream, file, path + "/" + child, false, 0);
      if (!s.stream) return VK_ERR_FILE_READ;
      const uint64_t size = CfbStream::Size(s.stream);
      // The metafile follows an 8-byte header; a shorter stream holds none.
      const uint64_t body = size > 8 ? size - 8 : 0;
      if (body > 0x7FFFFFF0u) return VK_ERR_FILE_READ;
      int32_t status = VK_SUCCESS;
      Block buffer;
      buffer.data = static_cast<uint8_t*>(Alloc(static_cast<size_t>(body) + 22, &status));
      if (!buffer.data) return status;
      uint8_t* h = buffer.data;
      const auto put16 = [&](int at, uint32_t v) {
        h[at] = static_cast<uint8_t>(v);
        h[at + 1] = static_cast<uint8_t>(v >> 8);
      };
      put16(0, 0xCDD7);
      put16(2, 0x9AC6);
      put16(10, static_cast<uint32_t>(static_cast<int16_t>(object.width * 600 / 1440)));
      put16(12, static_cast<uint32_t>(static_cast<int16_t>(object.height * 600 / 1440)));
      put16(14, 600);
      if (body) {
        CfbStream_Seek(s.stream, 8);
        if (CfbStream_ReadIfOpen(s.stream, h + 22, body) != body) return VK_ERR_FILE_READ;
      }
      status = V_GetTempFileNameA(object.path, "IMG");
      if (status != VK_SUCCESS) return status;
      status = RegisterTemp(redirect, object.path);
      if (status != VK_SUCCESS) return status;
      const VKRHANDLE out = V_RedirectedTempFileOpenA(object.path, 65, 128);
      if (out == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
      const int32_t total = static_cast<int32_t>(body + 22);
      const bool written = V_RedirectedTempFileWrite(out, h, total) == total;
      V_RedirectedTempFileClose(out);
      if (!written) {
        std::remove(object.path);
        object.path[0] = 0;
        return VK_ERR_FILE_WRITE;
      }
      object.size = total;
    }
  }
  return VK_SUCCESS;
}

int32_t DocRead_DecryptIfEncrypted(const char* fileName, PasswordSource* passwords, FilterDataSlot* slot,
                                   CfbFile** file, uint8_t** output, uint32_t* outputSize) {
  if (!file || !output || !outputSize) return VK_ERR_INVALID_PARAMETER;
  try {
    DocDecryptState state;
    uint8_t fibHead[kDocFibHead];
    const int32_t status = DocRead_VerifyPassword(fileName, nullptr, passwords, slot, file, &state, fibHead, nullptr);
    if (status != VK_SUCCESS) return status;
    if (!state.encrypted) return VK_ERR_FORMAT;
    StreamHolder encryption;
    if (CfbFile::Exists(file, "encryption")) CfbFile_OpenStreamTo(&encryption.stream, file, "encryption", false, 0);
    if (!encryption.stream || CfbStream::Size(encryption.stream) == 0) return VK_ERR_NO_MEMORY;
    PluginMutexHold hold;
    return Decrypter::DecryptCryptoApiStream(encryption.stream, "\x05SummaryInformation", state.key, state.cipher,
                                             output, outputSize);
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

void DocRead_MoveDataToLayout(DocReader* reader, DocLayout* layout) {
  if (!reader || !layout) return;
  std::memcpy(layout->dataPath, reader->dataPath, sizeof layout->dataPath);
  layout->dataHandle = reader->dataStream;
  reader->dataPath[0] = 0;
  reader->dataStream = VK_INVALID_RHANDLE;
}

void DocLayout_FreeData(DocLayout* layout) {
  if (!layout) return;
  CloseAndDelete(&layout->dataHandle, layout->dataPath);
  for (int32_t i = 0; i < layout->embeddedObjectCount; ++i)
    if (layout->embeddedObjects[i].path[0]) std::remove(layout->embeddedObjects[i].path);
  Free(layout->embeddedObjects);
  layout->embeddedObjects = nullptr;
  layout->embeddedObjectCount = 0;
  Free(layout->equationIds);
  layout->equationIds = nullptr;
  layout->equationIdCount = 0;
  layout->equationIdCapacity = 0;
}

int32_t DocReader_Free(DocReader* reader, int32_t deleteReader) {
  if (!reader) return VK_SUCCESS;
  DocReader_FreeTables(reader);
  CloseAndDelete(&reader->tableStream, reader->tablePath);
  CloseAndDelete(&reader->wordStream, reader->wordPath);
  CloseAndDelete(&reader->summaryStream, reader->summaryPath);
  CloseAndDelete(&reader->docSummaryStream, reader->docSummaryPath);
  // A Data copy not yet handed to the layout goes with the reader.
  CloseAndDelete(&reader->dataStream, reader->dataPath);
  if (reader->rememberedPassword) {
    Decrypter_ReleasePassword(reader->rememberedPassword);
    reader->rememberedPassword = nullptr;
  }
  if (deleteReader) delete reader;
  return VK_SUCCESS;
}
