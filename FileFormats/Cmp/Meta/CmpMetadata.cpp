// The container check in front of every metadata export.
#include "Meta/CmpMetadata.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "TifCom/TifComIfd.h"

namespace {

// The file's first two bytes, or zeros.
void Head2(const char* path, uint8_t h[2]) {
  h[0] = h[1] = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  // A file shorter than two bytes can leave h[0] filled, so a short read clears both bytes again
  // and no caller matches on half a signature.
  if (fd >= 0 && read(fd, h, 2) != 2)
    h[0] = h[1] = 0;
  if (fd >= 0)
    close(fd);
}

}  // namespace

bool CmpIsCmpFile(const char* path) {
  uint8_t h[2];
  Head2(path, h);
  return h[0] == 'V' && (h[1] == 'O' || h[1] == 'o');
}

int32_t CmpReadMetaHead(const char* path, JpegHead* head, int32_t openFailure, bool cmp) {
  // Without `cmp`, a CMP file goes through JpegReadHead, and a format failure there becomes
  // VK_ERR_NOT_AVAILABLE below.
  const bool walkCmp = cmp && CmpIsCmpFile(path);
  int32_t status = walkCmp ? CmpReadMarkerHead(path, head) : JpegReadHead(path, head);
  if (status == VK_ERR_FILE_NOT_OPENED)
    return openFailure;
  if (walkCmp)
    return status;
  // Only a format failure is looked at again, so read errors keep their own status. A file
  // starting "II" turns into VK_ERR_NOT_AVAILABLE, the value on which ReadTags goes on to
  // CmpReadTiffPage.
  if (status == VK_ERR_FORMAT) {
    uint8_t h[2];
    Head2(path, h);
    if ((h[0] == 'V' && (h[1] == 'O' || h[1] == 'o')) || (h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'))
      return VK_ERR_NOT_AVAILABLE;
  }
  return status;
}

bool CmpIsExifSegment(const JpegSegment& s) {
  // 14 bytes are the 6-byte signature and an 8-byte TIFF header, so callers may hand payload + 6
  // to the IFD reader.
  return JpegSegmentIs(s, 0xE1, "Exif\0\0", 6) && s.payload.size() >= 14 &&
         ((s.payload[6] == 'I' && s.payload[7] == 'I') || (s.payload[6] == 'M' && s.payload[7] == 'M'));
}

int32_t CmpMetaFormat(const JpegHead& head) {
  for (const JpegSegment& s : head.segments)
    if (CmpIsExifSegment(s))
      return 98;
  return 10;
}

int32_t CmpReadTiffPage(const char* path, TifComExif* page, int32_t number) {
  uint8_t h[4] = {0, 0, 0, 0};
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  bool four = fd >= 0 && read(fd, h, 4) == 4;
  if (fd >= 0)
    close(fd);
  // Classic TIFF (42) and BigTIFF (43), either byte order.
  if (!four || !((h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
                 (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43))))
    return VK_ERR_NOT_AVAILABLE;
  // Callers test for 0, so VK_SUCCESS is mapped to it.
  int32_t status = TifComReadFileIfd(path, page, number < 1 ? 1 : number);
  return status == VK_SUCCESS ? 0 : status;
}
