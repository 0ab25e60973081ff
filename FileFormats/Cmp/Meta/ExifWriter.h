/* The Exif block of saves and stamps: IFD0 with resolution and
 * orientation, the Exif IFD, and the stamp as the JPEG thumbnail of IFD1. */
#ifndef VK_CMP_META_EXIFWRITER_H
#define VK_CMP_META_EXIFWRITER_H

#include <stdint.h>

#include <vector>

#include "vkbitmap.h"
#include "vkfil.h"

struct TifComEntry;

/* Entries of one value in the given byte order. */
TifComEntry ExifShort(bool motorola, uint16_t tag, uint16_t value);
TifComEntry ExifRational(bool motorola, uint16_t tag, uint32_t numerator, uint32_t denominator);

/* The stamp as a 4:2:2 JPEG stream (quality factor 20 when 0). 1 or a status. */
int32_t ExifEncodeStamp(BITMAPHANDLE* stamp, int32_t quality, std::vector<uint8_t>* out);

/* The Exif TIFF block (without "Exif\0\0") of an image of this size saved by
 * this record, with the record's Extras->Thumbnail as IFD1 when there is
 * one. 1, -808 when it would not fit a segment, or the stamp's status. */
int32_t ExifBuildBlock(const FilterSaveRecord* record, int32_t width, int32_t height, std::vector<uint8_t>* block);

/* Puts the Exif APP1 segment right behind the SOI of an encoded stream. */
int32_t CmpInsertExifSegment(const FilterSaveRecord* record, std::vector<uint8_t>* stream);

/* A JFXX APP0 payload of the stamp: a JPEG stream (extension 0x10) when
 * `jpeg`, else 24-bit pixels (0x13, at most 255 x 255). 1, -141 when it
 * would not fit, or the encoder's status. */
int32_t CmpBuildJfxxPayload(BITMAPHANDLE* stamp, bool jpeg, std::vector<uint8_t>* payload);
/* The CMP stamp block of a thumbnail: width, height, 24, then R, G, B rows
 * top row first (colour order 0). -141 beyond 255 x 255 pixels. */
int32_t CmpBuildStampBlock(BITMAPHANDLE* stamp, std::vector<uint8_t>* block);

/* The save record's thumbnail as a JFXX segment behind the JFIF segment of
 * an encoded stream (JPEG-coded with save option 0x1000); nothing without
 * a thumbnail. 1 or a status. */
int32_t CmpInsertStampSegment(const FilterSaveRecord* record, std::vector<uint8_t>* stream);

#endif
