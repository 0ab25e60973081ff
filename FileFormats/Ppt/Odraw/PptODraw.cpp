// Stream source of the OfficeArt reader: every read seeks the compound-file
// stream, reads and puts the position back, so a drawing read leaves the
// caller where it stood.
#include "PptODraw.h"

#include <algorithm>
#include <cstring>

#include "CompoundFileStream.h"
#include "PptPresentation.h"
#include "vkstatus.h"

namespace {

int32_t ReadStreamAt(void* context, int64_t at, void* buffer, uint32_t n) {
  auto* stream = static_cast<CfbStream*>(context);
  const uint64_t size = CfbStream::Size(stream);
  if (at < 0 || static_cast<uint64_t>(at) > size) return VK_ERR_FILE_READ;
  const uint64_t want = std::min<uint64_t>(n, size - static_cast<uint64_t>(at));
  const uint64_t noted = CfbStream_Tell(stream);
  CfbStream_Seek(stream, static_cast<uint64_t>(at));
  const uint64_t got = want ? CfbStream_ReadIfOpen(stream, buffer, want) : 0;
  CfbStream_Seek(stream, noted);
  return static_cast<int32_t>(got);
}

const uint8_t* PictureUid(const ODrawRecord& r) {
  if (r.recType == kODrawFbse) return r.bse && r.bse->blipType ? r.bse->blip.rgbUid1 : nullptr;
  if (r.recType >= kODrawBlipEmf && r.recType <= kODrawBlipLast) return r.blip ? r.blip->rgbUid1 : nullptr;
  return nullptr;
}

}  // namespace

int32_t PptODraw_ReadStream(CfbStream* stream, uint64_t start, uint32_t length, ODrawRecList* list) {
  if (!stream || !list) return VK_ERR_INVALID_PARAMETER;
  if (start + length > CfbStream::Size(stream)) return VK_ERR_FILE_READ;
  ODrawRec_Source source{};
  source.base = static_cast<int64_t>(start);
  source.length = length;
  source.readAt = ReadStreamAt;
  source.readContext = stream;
  return ODrawRec_ReadRecordList(&source, kODrawStream, list, 1);
}

int32_t ODrawRec_FindBlip(const PptBlipEntry* store, uint32_t storeCount, const ODrawRecList* list, int32_t blip,
                          ODrawRecord* out) {
  if (!list || !out) return VK_ERR_INVALID_PARAMETER;
  if (!list->records || list->count <= 0) return VK_ERR_FORMAT;
  for (int32_t i = 0; i < list->count; ++i) {
    const ODrawRecord& r = list->records[i];
    if (blip >= 1 && store && storeCount >= static_cast<uint32_t>(blip)) {
      // The store entry's UID sits after btWin32 and btMacOS.
      const uint8_t* wanted = store[blip - 1].data + 2;
      const uint8_t* uid = PictureUid(r);
      if (uid && std::memcmp(uid, wanted, 16) == 0) {
        std::memcpy(out, &r, sizeof *out);
        return VK_SUCCESS;
      }
      continue;
    }
    if (r.recType == kODrawBStoreContainer) {
      if (blip < 1 || r.container.childCount < blip) return VK_ERR_INVALID_PARAMETER;
      const ODrawRecord& child = r.container.children[blip - 1];
      if (child.recType == kODrawFbse) {
        std::memcpy(out, &child, sizeof *out);
        return VK_SUCCESS;
      }
      continue;
    }
    if (blip >= 1 && i == blip - 1 &&
        (r.recType == kODrawFbse || (r.recType >= kODrawBlipEmf && r.recType <= kODrawBlipLast))) {
      std::memcpy(out, &r, sizeof *out);
      return VK_SUCCESS;
    }
  }
  return VK_ERR_FORMAT;
}
