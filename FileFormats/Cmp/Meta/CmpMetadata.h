/* What the metadata exports share: the head read with the container check,
 * the Exif segment test and the exception guard of an export. */
#ifndef VK_CMP_META_CMPMETADATA_H
#define VK_CMP_META_CMPMETADATA_H

#include <new>

#include "Meta/JpegSegments.h"
#include "vkstatus.h"

/* 0, openFailure when the file cannot be opened, -16 for CMP and TIFF
 * files (read by their own engines), -9 for anything else not JPEG. With
 * `cmp`, a CMP file gives its marker part instead (the exports that choose
 * by format id walk it; those that choose by probe answer -16). */
int32_t CmpReadMetaHead(const char* path, JpegHead* head, int32_t openFailure, bool cmp = false);

struct TifComExif;

/* The first page of a TIFF file ("II*\0", "MM\0*"): 0, -16 when the file is
 * not a classic TIFF file, or the reader's status. */
/* Page `number` of a TIFF or BigTIFF file (1 when below 1): 0, -16 when the
 * file is no TIFF file, -404 beyond its last page, or a status. */
int32_t CmpReadTiffPage(const char* path, TifComExif* page, int32_t number = 1);

/* Whether the file starts as a CMP file ("VO", "Vo"). */
bool CmpIsCmpFile(const char* path);

/* APP1 "Exif\0\0" followed by a TIFF header's byte order. */
bool CmpIsExifSegment(const JpegSegment& s);

/* 98 with an Exif segment, else 10: the format id of a file read here. */
int32_t CmpMetaFormat(const JpegHead& head);

template <typename F>
int CmpMetaGuard(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_FORMAT;
  }
}

#endif
