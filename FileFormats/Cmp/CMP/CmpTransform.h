/* fltTransform: lossless rotations and flips of JPEG files. */
#ifndef VK_CMP_CMPTRANSFORM_H
#define VK_CMP_CMPTRANSFORM_H

#include <stddef.h>
#include <stdint.h>

/* Transform bits: a rotation (0x04 90, 0x08 180, 0x0C 270 degrees
 * clockwise), then 0x01 a vertical flip, then 0x02 a horizontal reverse
 * (0x06 transposes, 0x05 transverses). */
struct CmpTransformRecord {
  uint32_t uStructSize;     // sizeof(CmpTransformRecord)
  const char* FileName;     // the JPEG file
  const char* OutputName;   // null: the file is replaced
  uint32_t Transform;
  uint32_t Flags;           // 0
};

/* A CMP header's orientation (bytes 12-13, byte 21 marked top-down) after
 * the transform, on the file's first `size` bytes: 0, -7 for fewer than
 * 24 bytes, -9 without the CMP magic. */
int32_t CmpSetOrientation(uint8_t* header, size_t size, uint32_t transform);

extern "C" {
int fltTransform(CmpTransformRecord* record);
}

#endif
