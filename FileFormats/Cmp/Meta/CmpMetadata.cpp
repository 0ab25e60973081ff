// The container check in front of every metadata export.
#include "Meta/CmpMetadata.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

int32_t CmpReadMetaHead(const char* path, JpegHead* head, int32_t openFailure) {
  int32_t status = JpegReadHead(path, head);
  if (status == VK_ERR_FILE_NOT_OPENED)
    return openFailure;
  if (status == VK_ERR_FORMAT) {
    uint8_t h[2] = {0, 0};
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    bool two = fd >= 0 && read(fd, h, 2) == 2;
    if (fd >= 0)
      close(fd);
    if (two && ((h[0] == 'V' && (h[1] == 'O' || h[1] == 'o')) || (h[0] == 'I' && h[1] == 'I') ||
                (h[0] == 'M' && h[1] == 'M')))
      return VK_ERR_NOT_AVAILABLE;
  }
  return status;
}

bool CmpIsExifSegment(const JpegSegment& s) {
  return JpegSegmentIs(s, 0xE1, "Exif\0\0", 6) && s.payload.size() >= 14 &&
         ((s.payload[6] == 'I' && s.payload[7] == 'I') || (s.payload[6] == 'M' && s.payload[7] == 'M'));
}

int32_t CmpMetaFormat(const JpegHead& head) {
  for (const JpegSegment& s : head.segments)
    if (CmpIsExifSegment(s))
      return 98;
  return 10;
}
