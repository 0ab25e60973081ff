// Exif tags of JPEG files: fltGetTagCMP, fltSetTagCMP, fltEnumTagsCMP,
// fltDeleteTagCMP, and fltCompact, which writes the Exif block again
// without dead space.
#include <string.h>
#include <sys/stat.h>

#include "Meta/CmpMetaRecords.h"
#include "Meta/CmpMetadata.h"
#include "TifCom/TifComIfd.h"
#include "vkexport.h"

namespace {

// The first Exif segment, or null.
JpegSegment* ExifSegment(JpegHead& head) {
  for (JpegSegment& s : head.segments)
    if (CmpIsExifSegment(s))
      return &s;
  return nullptr;
}

int32_t ReadExif(const JpegSegment& s, TifComExif* x) {
  return TifComReadIfdFromBuffer(s.payload.data() + 6, s.payload.size() - 6, x) == VK_SUCCESS
             ? 0
             : VK_ERR_CODEC_DAMAGED;
}

// The segment's block replaced by the IFDs written again: 0 or a status.
int32_t StoreExif(JpegSegment* s, const TifComExif& x) {
  std::vector<uint8_t> block;
  int32_t status = TifComBuildPageIfd(x, &block);
  if (status != VK_SUCCESS)
    return status;
  s->payload.resize(6);
  s->payload.insert(s->payload.end(), block.begin(), block.end());
  return 0;
}

// The tags of a JPEG file's first Exif block or of a TIFF file's page
// `page`: 0, -404 without Exif (or beyond the last page), or a status.
int32_t ReadTags(const char* path, TifComExif* x, int32_t page = 1, bool cmp = false) {
  JpegHead head;
  int32_t status = CmpReadMetaHead(path, &head, VK_ERR_FILE_NOT_OPENED, cmp);
  if (status == VK_ERR_NOT_AVAILABLE)
    return CmpReadTiffPage(path, x, page);
  if (status != 0)
    return status;
  JpegSegment* s = ExifSegment(head);
  return s ? ReadExif(*s, x) : VK_ERR_TAG_ABSENT;
}

bool ExifFormat(int32_t format) { return format == 98 || format == 101; }

int32_t FormatOf(const FilterFileInfo* info, const JpegHead& head) {
  return info && info->Format > 0 ? info->Format : CmpMetaFormat(head);
}

// The first Exif block of a file whose format takes tags: 0, -1893 for JPEG
// formats without Exif, `missing` when there is no Exif segment.
int32_t EditableExif(const FilterFileInfo* info, JpegHead& head, int32_t missing, JpegSegment** s, TifComExif* x) {
  if (!ExifFormat(FormatOf(info, head)))
    return VK_ERR_CMP_1893;
  *s = ExifSegment(head);
  return *s ? ReadExif(**s, x) : missing;
}

bool IsPointerTag(uint16_t tag) {
  return tag == kTifIfdExif || tag == kTifIfdGps || tag == kTifIfdInterop || tag == 513 || tag == 514 || tag == 273 ||
         tag == 279;
}

int32_t GetTag(CmpTagRecord* r) {
  if (!r || !r->FileName || (r->DataSize && !r->Data))
    return VK_ERR_INVALID_PARAMETER;
  TifComExif x;
  // TIFF files: the page the information record names (the first without).
  // CMP files are walked too: they carry no Exif block (-404).
  int32_t status = ReadTags(r->FileName, &x, r->Info ? r->Info->PageNumber : 1, true);
  if (status != 0)
    return status;
  TifComIfd* ifd = x.Ifd(r->Ifd);
  TifComEntry* e = ifd ? ifd->Find(r->Tag) : nullptr;
  if (!e)
    return VK_ERR_TAG_ABSENT;
  std::vector<uint8_t> value = TifComValueToHost(x, *e);
  if (r->Data && !value.empty())
    memcpy(r->Data, value.data(), value.size() < r->DataSize ? value.size() : r->DataSize);
  r->Type = e->type, r->Count = e->count, r->DataSize = static_cast<uint32_t>(value.size());
  return VK_SUCCESS;
}

int32_t EnumTags(CmpTagRecord* r) {
  if (!r || !r->FileName || !r->Callback)
    return VK_ERR_INVALID_PARAMETER;
  TifComExif x;
  // TIFF files: the page the information record names (the first without).
  int32_t status = ReadTags(r->FileName, &x, r->Info ? r->Info->PageNumber : 1);
  if (status != 0)
    return status;
  for (int32_t which : {kTifIfdImage, kTifIfdExif, kTifIfdGps, kTifIfdInterop, kTifIfdThumbnail})
    for (const TifComEntry& e : x.Ifd(which)->entries) {
      std::vector<uint8_t> value = TifComValueToHost(x, e);
      if (r->Callback(which, e.tag, e.type, e.count, value.data(), static_cast<uint32_t>(value.size()), r->User) == 2)
        return VK_SUCCESS;
    }
  return VK_SUCCESS;
}

int32_t SetTag(CmpTagRecord* r) {
  if (!r || !r->FileName || !r->Data)
    return VK_ERR_INVALID_PARAMETER;
  uint32_t unit = TifComTypeSize(r->Type);
  if (unit == 0 || r->Count == 0 || uint64_t(unit) * r->Count != r->DataSize || IsPointerTag(r->Tag))
    return VK_ERR_INVALID_PARAMETER;
  JpegHead head;
  // A CMP file is a JPEG format without Exif (-1893).
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED, true);
  if (status != 0)
    return status;
  JpegSegment* s = nullptr;
  TifComExif x;
  if ((status = EditableExif(r->Info, head, VK_ERR_CMP_809, &s, &x)) != 0)
    return status;
  TifComIfd* ifd = x.Ifd(r->Ifd);
  if (!ifd || (r->Ifd == kTifIfdThumbnail && !x.hasThumbnail))
    return VK_ERR_INVALID_PARAMETER;
  TifComEntry e;
  e.tag = r->Tag, e.type = r->Type, e.count = r->Count;
  e.data = TifComValueFromHost(x.motorola, r->Type, r->Data, r->DataSize);
  ifd->Set(std::move(e));
  if ((status = StoreExif(s, x)) != 0)
    return status;
  return JpegRewriteFile(r->FileName, head);
}

int32_t DeleteTag(CmpTagRecord* r) {
  if (!r || !r->FileName)
    return VK_ERR_INVALID_PARAMETER;
  if (IsPointerTag(r->Tag))
    return VK_ERR_UNSUPPORTED_LAYOUT;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED);
  if (status != 0)
    return status;
  JpegSegment* s = ExifSegment(head);
  TifComExif x;
  if (!s || ReadExif(*s, &x) != 0)
    return VK_ERR_UNSUPPORTED_LAYOUT;
  TifComIfd* ifd = x.Ifd(r->Ifd);
  if (!ifd || !ifd->Remove(r->Tag))
    return VK_ERR_UNSUPPORTED_LAYOUT;
  if ((status = StoreExif(s, x)) != 0)
    return status;
  return JpegRewriteFile(r->FileName, head);
}

// Whether two names are one file: compared by device and inode, so that
// "a.jpg", "./a.jpg" and a link to it are the same.
bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (strcmp(a, b) == 0)
    return true;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int32_t Compact(CmpCompactRecord* r) {
  if (!r || !r->Source)
    return VK_ERR_INVALID_PARAMETER;
  const char* target = r->Destination && *r->Destination ? r->Destination : r->Source;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->Source, &head, VK_ERR_FILE_NOT_OPENED);
  // CMP files cannot be compacted; TIFF files wait for the TIFF filter.
  if ((r->Info && r->Info->Format == 5) || (status == VK_ERR_NOT_AVAILABLE && CmpIsCmpFile(r->Source)))
    return VK_ERR_UNSUPPORTED_LAYOUT;
  if (status != 0)
    return status;
  JpegSegment* s = nullptr;
  TifComExif x;
  if ((status = EditableExif(r->Info, head, VK_ERR_CMP_1893, &s, &x)) != 0 || (status = StoreExif(s, x)) != 0)
    return status;
  // The compact file is written beside the target and renamed: a failure
  // leaves both the source and an existing target as they were.
  return SameFile(r->Source, target) ? JpegRewriteFile(r->Source, head) : JpegRewriteInto(r->Source, target, head);
}

}  // namespace

extern "C" {
VK_EXPORT int fltGetTagCMP(CmpTagRecord* record) { return CmpMetaGuard([&] { return GetTag(record); }); }
VK_EXPORT int fltSetTagCMP(CmpTagRecord* record) { return CmpMetaGuard([&] { return SetTag(record); }); }
VK_EXPORT int fltEnumTagsCMP(CmpTagRecord* record) { return CmpMetaGuard([&] { return EnumTags(record); }); }
VK_EXPORT int fltDeleteTagCMP(CmpTagRecord* record) { return CmpMetaGuard([&] { return DeleteTag(record); }); }
VK_EXPORT int fltCompact(CmpCompactRecord* record) { return CmpMetaGuard([&] { return Compact(record); }); }
}
