// A metafile picture (EMF, WMF, PICT) of the pictures stream, found by its
// store entry's offset: the record's UIDs, its 34-byte metafile head, then
// the picture, deflated or stored. Writers keep an embedded object's preview
// (a chart's) this way.
#include <cstring>

#include "CompoundFileStream.h"
#include "InflateBounded.h"
#include "PptPresentation.h"
#include "PptViwer.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint64_t kMaxMetafile = 64ull << 20;
constexpr uint32_t kHeadSize = 34;

uint32_t Le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }

}  // namespace

int32_t PptViwer_ReadMetafileBlip(PptPresentation* p, uint32_t blip, uint8_t** out, uint64_t* outSize) {
  if (!p || !out || !outSize) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  *outSize = 0;
  // Encrypted decks keep their pictures encrypted: not read here.
  if (blip < 1 || blip > static_cast<uint32_t>(p->blipCount) || !p->pictures || p->encrypted) return VK_SUCCESS;
  const PptBlipEntry& entry = p->blips[blip - 1];
  if (entry.length < 36) return VK_SUCCESS;
  const uint64_t offset = Le32(entry.data + 28);
  const uint64_t streamSize = CfbStream::Size(p->pictures);
  if (offset > streamSize || streamSize - offset < 8 + 16 + kHeadSize) return VK_SUCCESS;
  CfbStream_Seek(p->pictures, offset);
  uint8_t header[8];
  if (PptPrser_ReadBytes(p->pictures, header, sizeof header) != sizeof header) return VK_ERR_FILE_READ;
  const uint16_t instance = static_cast<uint16_t>((header[0] | header[1] << 8) >> 4);
  const uint16_t type = static_cast<uint16_t>(header[2] | header[3] << 8);
  const uint32_t length = Le32(header + 4);
  if (type < 0xF01A || type > 0xF01C || length > streamSize - offset - 8) return VK_SUCCESS;
  // A second UID when the instance's low bit is set.
  const uint32_t uids = (instance & 1) ? 32 : 16;
  if (length < uids + kHeadSize) return VK_SUCCESS;
  uint8_t head[32 + kHeadSize];
  if (PptPrser_ReadBytes(p->pictures, head, uids + kHeadSize) != uids + kHeadSize) return VK_ERR_FILE_READ;
  const uint8_t* meta = head + uids;
  const uint32_t saved = Le32(meta + 28);
  const uint8_t compression = meta[32];
  const uint32_t available = length - uids - kHeadSize;
  if (saved == 0 || saved > available || saved > kMaxMetafile) return VK_SUCCESS;
  auto* packed = static_cast<uint8_t*>(V_LocalAlloc(saved, 1, __LINE__, __FILE__));
  if (!packed) return VK_ERR_NO_MEMORY;
  if (PptPrser_ReadBytes(p->pictures, packed, saved) != saved) {
    V_LocalFree(packed, __LINE__, __FILE__);
    return VK_ERR_FILE_READ;
  }
  if (compression == 0xFE) {  // stored as it is
    *out = packed;
    *outSize = saved;
    return VK_SUCCESS;
  }
  int32_t status = VK_SUCCESS;
  if (compression == 0) status = Inflate_Bounded(packed, saved, kMaxMetafile, out, outSize);
  V_LocalFree(packed, __LINE__, __FILE__);
  // A damaged picture is left out; the rest of the slide is drawn.
  return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}
