// fltSetStampCMP: writes a stamp into an existing JPEG file: as the JPEG
// thumbnail of the Exif block's second IFD when the file has Exif, else as
// a JFXX extension of 24-bit pixels behind the JFIF segment. The file is
// rewritten beside itself and renamed, its image data untouched.
#include <string.h>

#include "CMP/CmpHeader.h"
#include "CMP/CmpSave.h"
#include "Meta/CmpMetaRecords.h"
#include "Meta/CmpMetadata.h"
#include "Meta/ExifWriter.h"
#include "TifCom/TifComIfd.h"
#include "vkbitmap.h"
#include "vkexport.h"

namespace {

int32_t ExifStamp(JpegSegment* s, BITMAPHANDLE* stamp) {
  TifComExif x;
  if (TifComReadIfdFromBuffer(s->payload.data() + 6, s->payload.size() - 6, &x) != VK_SUCCESS)
    return VK_ERR_CODEC_DAMAGED;
  std::vector<uint8_t> jpeg;
  int32_t status = ExifEncodeStamp(stamp, 0, &jpeg);
  if (status != VK_SUCCESS)
    return status;
  // A fresh thumbnail IFD: JPEG compression, the stamp's resolution.
  x.thumbnail.entries.clear();
  x.stripThumbnail.clear();
  x.hasThumbnail = true;
  int32_t dpi = stamp->XResolution > 0 ? stamp->XResolution : 72, ydpi = stamp->YResolution > 0 ? stamp->YResolution : 72;
  x.thumbnail.Set(ExifShort(x.motorola, 259, 6));
  x.thumbnail.Set(ExifRational(x.motorola, 282, static_cast<uint32_t>(dpi), 1));
  x.thumbnail.Set(ExifRational(x.motorola, 283, static_cast<uint32_t>(ydpi), 1));
  x.thumbnail.Set(ExifShort(x.motorola, 296, 2));
  x.jpegThumbnail = std::move(jpeg);
  std::vector<uint8_t> block;
  if ((status = TifComBuildPageIfd(x, &block)) != VK_SUCCESS)
    return status;
  s->payload.resize(6);
  s->payload.insert(s->payload.end(), block.begin(), block.end());
  return VK_SUCCESS;
}

// JFXX extension 0x13: width, height, then R, G, B rows top first.
int32_t JfxxStamp(JpegHead* head, BITMAPHANDLE* stamp) {
  JpegSegment s;
  s.marker = 0xE0;
  int32_t status = CmpBuildJfxxPayload(stamp, false, &s.payload);
  if (status != VK_SUCCESS)
    return status;
  // An earlier JFXX thumbnail goes; the new one follows the JFIF segment.
  std::vector<JpegSegment>& list = head->segments;
  size_t at = 0;
  for (size_t i = 0; i < list.size();) {
    if (JpegSegmentIs(list[i], 0xE0, "JFXX\0", 5)) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (JpegSegmentIs(list[i], 0xE0, "JFIF\0", 5))
      at = i + 1;
    i++;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
  return VK_SUCCESS;
}

int32_t SetStamp(CmpStampRecord* r) {
  if (!r || !r->FileName || !r->Bitmap)
    return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE* stamp = r->Bitmap;
  if (!(stamp->Flags & VK_BMF_ALLOCATED) || stamp->Width < 1 || stamp->Height < 1)
    return VK_ERR_NULL_POINTER;
  if (CmpIsCmpFile(r->FileName)) {
    // CMP files: the stamp block, the file written beside and renamed over.
    std::vector<uint8_t> file, block, out;
    int32_t status = CmpReadWholeFile(r->FileName, &file);
    if (status == 0)
      status = CmpBuildStampBlock(stamp, &block) == VK_SUCCESS ? CmpReplaceStamp(file, block, &out) : VK_ERR_CMP_141;
    if (status == 0)
      status = CmpWriteReplacing(r->FileName, out);
    return status == 0 ? VK_SUCCESS : status;
  }
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED);
  if (status != 0)
    return status;
  JpegSegment* exif = nullptr;
  for (JpegSegment& s : head.segments)
    if (!exif && CmpIsExifSegment(s))
      exif = &s;
  status = exif ? ExifStamp(exif, stamp) : JfxxStamp(&head, stamp);
  if (status != VK_SUCCESS)
    return status;
  return JpegRewriteFile(r->FileName, head);
}

}  // namespace

extern "C" VK_EXPORT int fltSetStampCMP(CmpStampRecord* record) {
  return CmpMetaGuard([&] { return SetStamp(record); });
}
