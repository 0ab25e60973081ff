// A formula's preview picture sits with the formula's baseline on the line's
// baseline, as LibreOffice places formula objects, not with its bottom there.
// The baseline is read from the preview metafile: the line most of its text
// is written on (text aligned on its baseline).
#include <cmath>
#include <cstring>
#include <map>

#include "DocPictures.h"
#include "Read.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

constexpr uint32_t kEmrHeader = 1, kEmrSetWindowExtEx = 9, kEmrSetWindowOrgEx = 10, kEmrSetViewportExtEx = 11,
                   kEmrSetViewportOrgEx = 12, kEmrEof = 14, kEmrSetMapMode = 17, kEmrSetTextAlign = 22,
                   kEmrExtTextOutA = 83, kEmrExtTextOutW = 84;
constexpr uint32_t kTaBaseline = 24, kMmText = 1, kMmIsotropic = 7, kMmAnisotropic = 8;
constexpr int32_t kFormatEmf = 116;
// A preview is small; a larger one is not read for its baseline.
constexpr uint64_t kMaxPreview = 4u << 20;
constexpr uint32_t kMaxRecords = 100000;

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

}  // namespace

double DocPictures_MetafileBaseline(const uint8_t* emf, uint64_t size) {
  if (!emf || size < 88 || U32(emf) != kEmrHeader || std::memcmp(emf + 40, " EMF", 4) != 0) return -1;
  const double top = S32(emf + 12), height = static_cast<double>(S32(emf + 20)) - top + 1;
  if (!(height > 0)) return -1;
  uint32_t mapMode = kMmText, align = 0;
  double windowOrg = 0, windowExt = 1, viewOrg = 0, viewExt = 1;
  std::map<int64_t, uint64_t> lines;  // device y, in 1/256 pixel -> characters written there
  uint64_t at = 0;
  for (uint32_t n = 0; n < kMaxRecords && at + 8 <= size; ++n) {
    const uint8_t* r = emf + at;
    const uint32_t type = U32(r), length = U32(r + 4);
    if (length < 8 || length % 4 != 0 || length > size - at) break;
    if (type == kEmrEof) break;
    if (type == kEmrSetMapMode && length >= 12) mapMode = U32(r + 8);
    if (type == kEmrSetTextAlign && length >= 12) align = U32(r + 8);
    if (length >= 16) {
      if (type == kEmrSetWindowOrgEx) windowOrg = S32(r + 12);
      if (type == kEmrSetWindowExtEx && S32(r + 12) != 0) windowExt = S32(r + 12);
      if (type == kEmrSetViewportOrgEx) viewOrg = S32(r + 12);
      if (type == kEmrSetViewportExtEx && S32(r + 12) != 0) viewExt = S32(r + 12);
    }
    if ((type == kEmrExtTextOutW || type == kEmrExtTextOutA) && length >= 48 && (align & kTaBaseline) == kTaBaseline) {
      const uint32_t chars = U32(r + 44);
      double y = S32(r + 40);
      if (mapMode == kMmIsotropic || mapMode == kMmAnisotropic)
        y = (y - windowOrg) * viewExt / windowExt + viewOrg;
      else if (mapMode == kMmText)
        y = y - windowOrg + viewOrg;  // one unit a pixel, the origins still shift
      else
        return -1;  // fixed-unit map modes: no device mapping is kept here
      if (chars > 0 && y > -1e6 && y < 1e6) lines[std::llround(y * 256)] += chars;
    }
    at += length;
  }
  const std::pair<const int64_t, uint64_t>* best = nullptr;
  for (const auto& line : lines)
    if (!best || line.second > best->second) best = &line;
  if (!best) return -1;
  const double fraction = (best->first / 256.0 - top) / height;
  return fraction > 0 && fraction <= 1 ? fraction : -1;
}

int32_t DocPictures_SetFormulaBaseline(const DocReader* reader, DocCharRecord* c, const DocRunRecord* run) {
  if (!reader || !c || !run || !DocChar_Extra(*c).picture) return VK_ERR_NULL_POINTER;
  DocPictureRecord* p = DocChar_Extra(*c).picture;
  const VKRHANDLE h = reader->layout ? reader->layout->dataHandle : VK_INVALID_RHANDLE;
  if (h == VK_INVALID_RHANDLE || !p->oleShape || p->format != kFormatEmf || p->dataOffset < 0 ||
      p->dataEnd <= p->dataOffset || static_cast<uint64_t>(p->dataEnd - p->dataOffset) > kMaxPreview)
    return VK_SUCCESS;
  const uint64_t count = static_cast<uint64_t>(p->dataEnd - p->dataOffset);
  const int64_t from = static_cast<int64_t>(static_cast<uint32_t>(run->pictureLocation)) + p->dataOffset;
  auto* bytes = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(count), 1, __LINE__, __FILE__));
  if (!bytes) return Doc_ReportAllocationFailure(static_cast<size_t>(count));
  const bool read = V_RedirectedTempFileSeek(h, from, VK_SEEK_SET) == from &&
                    V_RedirectedTempFileReadBig(h, bytes, static_cast<int64_t>(count)) == static_cast<int64_t>(count);
  double fraction = -1;
  if (read && DocPictures_MetafileDeflated(bytes, count)) {
    uint8_t* plain = nullptr;
    uint64_t plainSize = 0;
    if (DocPictures_Inflate(bytes, static_cast<uint32_t>(count), kMaxPreview, &plain, &plainSize) == VK_SUCCESS) {
      fraction = DocPictures_MetafileBaseline(plain, plainSize);
      V_LocalFree(plain, __LINE__, __FILE__);
    }
  } else if (read) {
    fraction = DocPictures_MetafileBaseline(bytes, count);
  }
  V_LocalFree(bytes, __LINE__, __FILE__);
  if (fraction < 0) return VK_SUCCESS;
  // The line sees the part above the baseline; the drawing, the whole height.
  p->formulaHeight = c->height;
  c->height *= fraction;
  c->baseHeight *= fraction;
  return VK_SUCCESS;
}
