// Reading back a presentation this writer made, before a page is added:
// every record at its place, every length inside the stream and a whole
// number of entries, one master, one picture per slide, and our own user.
// Anything else is refused (-9) before a byte is written.
#include <cstring>

#include "CompoundFile.h"
#include "PptSave.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kEnvironmentAt = 56;
constexpr uint32_t kDrawingGroupAt = 360;

struct Bytes {
  const uint8_t* data;
  uint64_t size;
  uint32_t U16(uint64_t at) const { return data[at] | static_cast<uint32_t>(data[at + 1]) << 8; }
  uint32_t U32(uint64_t at) const { return U16(at) | U16(at + 2) << 16; }
  // A record header at `at` with this type (and version, instance when
  // given) whose data lies inside the bytes; its data length.
  bool Record(uint64_t at, uint32_t type, int32_t ver, int32_t instance, uint32_t* length) const {
    if (at + 8 > size) return false;
    const uint32_t first = U16(at);
    if (U16(at + 2) != type) return false;
    if (ver >= 0 && (first & 0xF) != static_cast<uint32_t>(ver)) return false;
    if (instance >= 0 && (first >> 4) != static_cast<uint32_t>(instance)) return false;
    *length = U32(at + 4);
    return *length <= size - at - 8;
  }
};

// A whole stream into kernel memory, never more than the file holds.
int32_t ReadStream(CfbFile** file, const char* name, uint64_t fileSize, uint8_t** out, uint64_t* size) {
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, file, name, false, 0);
  if (!s) return VK_ERR_FORMAT;
  *size = CfbStream::Size(s);
  int32_t status = *size == 0 || *size > fileSize ? VK_ERR_FORMAT : VK_SUCCESS;
  if (status == VK_SUCCESS) {
    *out = static_cast<uint8_t*>(V_LocalAllocInit(1, static_cast<size_t>(*size), __LINE__, __FILE__));
    if (!*out) status = VK_ERR_NO_MEMORY;
  }
  if (status == VK_SUCCESS) {
    CfbStream_Seek(s, 0);
    if (CfbStream_ReadIfOpen(s, *out, *size) != *size) status = VK_ERR_FILE_READ;
  }
  CfbStream_Free(s);
  return status;
}

uint8_t* Copy(const uint8_t* from, uint64_t n) {
  auto* to = static_cast<uint8_t*>(V_LocalAllocInit(1, n ? static_cast<size_t>(n) : 1, __LINE__, __FILE__));
  if (to && n) std::memcpy(to, from, static_cast<size_t>(n));
  return to;
}

int32_t Check(PptSaveContext* c, const Bytes& doc, const Bytes& user, uint64_t picturesSize) {
  uint32_t len = 0;
  // Current User: ours, pointing at the last edit.
  static const char kUser[] = "Vork Technologies, Inc";
  if (!user.Record(0, 4086, 0, 0, &len) || len != 56 || user.U32(12) != 0xE391C05Fu || user.U16(20) != 32 ||
      std::memcmp(user.data + 28, kUser, sizeof kUser - 1) != 0)
    return VK_ERR_FORMAT;
  const uint32_t editAt = user.U32(16);
  uint32_t docLen = 0;
  if (!doc.Record(0, 1000, 0xF, 0, &docLen)) return VK_ERR_FORMAT;
  if (!doc.Record(8, 1001, 1, 0, &len) || len != 40) return VK_ERR_FORMAT;
  const int32_t width = static_cast<int32_t>(doc.U32(16)), height = static_cast<int32_t>(doc.U32(20));
  if (width < 1 || height < 1 || width > kPptSaveMaxSlideUnits || height > kPptSaveMaxSlideUnits) return VK_ERR_FORMAT;
  if (!doc.Record(kEnvironmentAt, 1010, 0xF, -1, &len) || len != sizeof kPptSaveEnvironment - 8) return VK_ERR_FORMAT;
  uint32_t groupLen, dggLen, fdggLen, storeLen;
  if (!doc.Record(kDrawingGroupAt, 1035, 0xF, -1, &groupLen) || !doc.Record(368, 0xF000, 0xF, -1, &dggLen) ||
      !doc.Record(376, 0xF006, 0, -1, &fdggLen) || fdggLen != 32 || !doc.Record(416, 0xF001, 0xF, -1, &storeLen) ||
      storeLen % 44 != 0 || dggLen != groupLen - 8)
    return VK_ERR_FORMAT;
  const uint32_t pictures = storeLen / 44;
  if (doc.U32(388) != 3) return VK_ERR_FORMAT;  // cidcl: two clusters
  for (uint32_t i = 0; i < pictures; ++i) {
    const uint64_t at = 424 + 44ull * i;
    if (!doc.Record(at, 0xF007, 2, -1, &len) || len != 36) return VK_ERR_FORMAT;
    const uint64_t offset = doc.U32(at + 36), size = doc.U32(at + 28);
    if (size < 25 || offset + size > picturesSize) return VK_ERR_FORMAT;
  }
  uint64_t at = 424 + 44ull * pictures;
  uint32_t foptLen;
  if (!doc.Record(at, 0xF00B, 3, -1, &foptLen) || foptLen % 6 != 0 || foptLen / 6 != (doc.U16(at) >> 4))
    return VK_ERR_FORMAT;
  const uint64_t foptAt = at;
  at += 8 + foptLen;
  if (!doc.Record(at, 0xF11E, 0, -1, &len) || len != 16) return VK_ERR_FORMAT;
  const uint64_t splitAt = at;
  at += 24;
  if (at != kDrawingGroupAt + 8 + groupLen) return VK_ERR_FORMAT;
  // One master, then the slide list with one picture per slide.
  if (!doc.Record(at, 4080, 0xF, 1, &len) || len != 28 || !doc.Record(at + 8, 1011, 0, 0, &len) || len != 20 ||
      doc.U32(at + 16) != 2)
    return VK_ERR_FORMAT;
  const uint64_t masterAt = at;
  at += 36;
  uint32_t listLen;
  if (!doc.Record(at, 4080, 0xF, 0, &listLen) || listLen % 52 != 0 || listLen / 52 != pictures || pictures == 0)
    return VK_ERR_FORMAT;
  const uint32_t slides = listLen / 52;
  if (slides >= kPptSaveMaxSlides) return VK_ERR_FORMAT;
  for (uint32_t k = 0; k < slides; ++k) {
    const uint64_t e = at + 8 + 52ull * k;
    if (!doc.Record(e, 1011, 0, 0, &len) || len != 20 || doc.U32(e + 8) != k + 3 || doc.U32(e + 20) != k + 256 ||
        !doc.Record(e + 28, 3999, 0, 0, &len) || !doc.Record(e + 40, 3999, 0, 1, &len))
      return VK_ERR_FORMAT;
  }
  const uint64_t listAt = at;
  at += 8 + listLen;
  if (!doc.Record(at, 1002, 0, 0, &len) || len != 0 || at + 8 != 8ull + docLen) return VK_ERR_FORMAT;
  const uint64_t endAt = at;
  at += 8;
  if (!doc.Record(at, 1016, 0xF, -1, &len) || len != sizeof kPptSaveMainMaster - 8) return VK_ERR_FORMAT;
  at += sizeof kPptSaveMainMaster;
  const uint64_t slidesAt = at;
  for (uint32_t k = 0; k < slides; ++k, at += 328)
    if (!doc.Record(at, 1006, 0xF, -1, &len) || len != 320) return VK_ERR_FORMAT;
  // The edit records close the stream.
  if (!doc.Record(at, 6002, 0, 0, &len) || len != 4 + 4ull * (slides + 2) || doc.U32(at + 8) != (1u | (slides + 2) << 20))
    return VK_ERR_FORMAT;
  const uint64_t directoryAt = at;
  at += 8 + len;
  if (at != editAt || !doc.Record(at, 4085, 0, 0, &len) || len != 28 || doc.U32(at + 20) != directoryAt ||
      at + 36 != doc.size)
    return VK_ERR_FORMAT;

  // Taken over as they are; the rest is made again.
  std::memcpy(c->documentHeader, doc.data, 8);
  std::memcpy(c->documentAtom, doc.data + 8, 48);
  std::memcpy(c->drawingGroupHeader, doc.data + 360, 8);
  std::memcpy(c->dggHeader, doc.data + 368, 8);
  std::memcpy(c->fdgg, doc.data + 376, 40);
  std::memcpy(c->bstoreHeader, doc.data + 416, 8);
  c->fbse = Copy(doc.data + 424, 44ull * pictures);
  c->fbseCount = pictures;
  std::memcpy(c->foptHeader, doc.data + foptAt, 8);
  c->foptProperties = Copy(doc.data + foptAt + 8, foptLen);
  c->foptCount = foptLen / 6;
  std::memcpy(c->splitMenu, doc.data + splitAt, 24);
  std::memcpy(c->masterListHeader, doc.data + masterAt, 8);
  std::memcpy(c->masterPersist, doc.data + masterAt + 8, 28);
  std::memcpy(c->slideListHeader, doc.data + listAt, 8);
  c->slideEntries = Copy(doc.data + listAt + 8, listLen);
  c->slideEntryCount = slides;
  std::memcpy(c->endDocument, doc.data + endAt, 8);
  c->slides = Copy(doc.data + slidesAt, 328ull * slides);
  c->slideCount = slides;
  return c->fbse && c->foptProperties && c->slideEntries && c->slides ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

}  // namespace

int32_t PptSave_ReadBack(PptSaveContext* c) {
  const int64_t fileSize = V_RedirectedSeek(c->oldHandle, 0, VK_SEEK_END);
  if (fileSize <= 0) return VK_ERR_FORMAT;
  uint8_t* doc = nullptr;
  uint8_t* user = nullptr;
  uint64_t docSize = 0, userSize = 0;
  int32_t status = ReadStream(&c->oldFile, "PowerPoint Document", static_cast<uint64_t>(fileSize), &doc, &docSize);
  if (status == VK_SUCCESS)
    status = ReadStream(&c->oldFile, "Current User", static_cast<uint64_t>(fileSize), &user, &userSize);
  if (status == VK_SUCCESS) {
    CfbFile_OpenStreamTo(&c->oldPictures, &c->oldFile, "Pictures", false, 0);
    if (!c->oldPictures || CfbStream::Size(c->oldPictures) > static_cast<uint64_t>(fileSize)) status = VK_ERR_FORMAT;
  }
  if (status == VK_SUCCESS && userSize < 64) status = VK_ERR_FORMAT;
  if (status == VK_SUCCESS)
    status = Check(c, Bytes{doc, docSize}, Bytes{user, userSize}, CfbStream::Size(c->oldPictures));
  if (doc) V_LocalFree(doc, __LINE__, __FILE__);
  if (user) V_LocalFree(user, __LINE__, __FILE__);
  // A short read of a stream the directory lists is a damaged file too.
  return status == VK_ERR_FILE_READ ? VK_ERR_FORMAT : status;
}
