// Reading back a presentation this writer made, before a page is added:
// every record at its place, every length inside the stream and a whole
// number of entries, one master, one picture per slide filling "Pictures"
// in order, and our own user. Anything else is refused (-9) before a byte
// is written. Only the slide size and the pictures are taken over: the
// records are made again, so no damaged record travels into the new file.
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

// The blip record an FBSE points at: of its kind, its length and its id.
bool BlipMatches(CfbStream* pictures, uint64_t offset, uint32_t size, uint8_t blipType, const uint8_t* uid) {
  static const uint16_t kTypes[3] = {0xF01D, 0xF01E, 0xF01F};
  static const uint16_t kInstances[3] = {0x46A, 0x6E0, 0x7A8};
  uint8_t head[25];
  CfbStream_Seek(pictures, offset);
  if (CfbStream_ReadIfOpen(pictures, head, sizeof head) != sizeof head) return false;
  const Bytes h{head, sizeof head};
  return h.U16(0) == static_cast<uint32_t>(kInstances[blipType - 5] << 4) && h.U16(2) == kTypes[blipType - 5] &&
         h.U32(4) == size - 8 && std::memcmp(head + 8, uid, 16) == 0 && head[24] == 0xFF;
}

int32_t Check(PptSaveContext* c, const Bytes& doc, const Bytes& user, CfbStream* picturesStream) {
  const uint64_t picturesSize = CfbStream::Size(picturesStream);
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
  // One picture after the other, filling "Pictures" exactly.
  uint64_t picturesEnd = 0;
  for (uint32_t i = 0; i < pictures; ++i) {
    const uint64_t at = 424 + 44ull * i;
    const uint8_t blipType = doc.data[at + 8];
    if (blipType < 5 || blipType > 7 || doc.data[at + 9] != blipType) return VK_ERR_FORMAT;
    if (!doc.Record(at, 0xF007, 2, blipType, &len) || len != 36) return VK_ERR_FORMAT;
    const uint64_t offset = doc.U32(at + 36), size = doc.U32(at + 28);
    if (size < 26 || offset != picturesEnd || offset + size > picturesSize) return VK_ERR_FORMAT;
    picturesEnd += size;
  }
  if (picturesEnd != picturesSize) return VK_ERR_FORMAT;
  uint64_t at = 424 + 44ull * pictures;
  uint32_t foptLen;
  if (!doc.Record(at, 0xF00B, 3, -1, &foptLen) || foptLen % 6 != 0 || foptLen / 6 != (doc.U16(at) >> 4))
    return VK_ERR_FORMAT;
  at += 8 + foptLen;
  if (!doc.Record(at, 0xF11E, 0, -1, &len) || len != 16) return VK_ERR_FORMAT;
  at += 24;
  if (at != kDrawingGroupAt + 8 + groupLen) return VK_ERR_FORMAT;
  // One master, then the slide list with one picture per slide.
  if (!doc.Record(at, 4080, 0xF, 1, &len) || len != 28 || !doc.Record(at + 8, 1011, 0, 0, &len) || len != 20 ||
      doc.U32(at + 16) != 2)
    return VK_ERR_FORMAT;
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
  at += 8 + listLen;
  if (!doc.Record(at, 1002, 0, 0, &len) || len != 0 || at + 8 != 8ull + docLen) return VK_ERR_FORMAT;
  at += 8;
  if (!doc.Record(at, 1016, 0xF, -1, &len) || len != sizeof kPptSaveMainMaster - 8) return VK_ERR_FORMAT;
  at += sizeof kPptSaveMainMaster;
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

  // The pictures are taken over; every other record is made again from the
  // slide size and the counts, so nothing else of the old file is copied.
  for (uint32_t i = 0; i < pictures; ++i) {
    const uint64_t at = 424 + 44ull * i;
    if (!BlipMatches(picturesStream, doc.U32(at + 36), doc.U32(at + 28), doc.data[at + 8], doc.data + at + 10))
      return VK_ERR_FORMAT;
  }
  int32_t status = PptSave_InitLists(c);
  if (status != VK_SUCCESS) return status;
  PptSave_InitDocument(c, width, height);
  if ((status = PptSave_InitDrawingGroup(c)) != VK_SUCCESS) return status;
  for (uint32_t i = 0; i < pictures && status == VK_SUCCESS; ++i) {
    const uint64_t at = 424 + 44ull * i;
    status = PptSave_AddBlipEntry(c, doc.U32(at + 36), doc.data[at + 8], doc.U32(at + 28), doc.data + at + 10);
  }
  for (uint32_t k = 0; k < slides && status == VK_SUCCESS; ++k)
    if ((status = PptSave_AddSlideEntry(c)) == VK_SUCCESS) status = PptSave_AddSlide(c);
  return status;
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
    status = Check(c, Bytes{doc, docSize}, Bytes{user, userSize}, c->oldPictures);
  if (doc) V_LocalFree(doc, __LINE__, __FILE__);
  if (user) V_LocalFree(user, __LINE__, __FILE__);
  // A short read of a stream the directory lists is a damaged file too.
  return status == VK_ERR_FILE_READ ? VK_ERR_FORMAT : status;
}
