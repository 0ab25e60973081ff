/* The JPEG marker writer: SOI, APP0 JFIF, COM, APP14 Adobe, DRI, DQT, DHT,
 * SOF, SOS and EOI into a byte vector. */
#ifndef VK_CMP_JFIFWRIT_H
#define VK_CMP_JFIFWRIT_H

#include <stdint.h>

#include <vector>

struct JpegFrameSpec {
  int32_t Width, Height;
  int32_t Precision;        // 8
  int32_t Components;       // 1, 3 or 4
  int32_t H[4], V[4];
  int32_t QuantIndex[4];    // table per component
  int32_t DcIndex[4], AcIndex[4];
  int32_t ComponentIds[4];
  int32_t Progressive;      // SOF2
  int32_t Lossless;         // SOF3
};

void JpegPutWord(std::vector<uint8_t>& out, uint32_t value);
void JpegPutMarker(std::vector<uint8_t>& out, int32_t marker);
/* APP0 JFIF with units 1 and the densities (capped as JpegPutDensity). */
void JpegWriteJfif(std::vector<uint8_t>& out, int32_t units, int32_t xDensity, int32_t yDensity);
/* COM: the given text or, without one, the toolkit's own signature. */
void JpegWriteComment(std::vector<uint8_t>& out, const char* text, uint32_t length);
/* APP14 Adobe: transform 0 (none), 1 (YCbCr) or 2 (YCCK). */
void JpegWriteAdobe(std::vector<uint8_t>& out, int32_t transform);
/* The three APP1 "G3FAX" segments of a CIELab stream: version 1994 with
 * the resolution, the default gamut (0, 100, 128, 170, 96, 200) and the
 * illuminant D50. */
void JpegWriteG3Fax(std::vector<uint8_t>& out, int32_t resolution);
void JpegWriteDri(std::vector<uint8_t>& out, int32_t interval);
/* DQT of `count` tables (zig-zag order); 8-bit entries, capped at 255. */
void JpegWriteDqt(std::vector<uint8_t>& out, const int32_t (*tables)[64], int32_t count);
/* DHT of one table in DHT form (16 counts then the symbols). */
void JpegWriteDht(std::vector<uint8_t>& out, int32_t tableClass, int32_t id, const uint8_t* table);
/* SOF0, SOF1 (precision above 8 or table numbers above 1), SOF2 or SOF3. */
int32_t JpegWriteSof(std::vector<uint8_t>& out, const JpegFrameSpec& frame);
/* SOS of the given frame components. */
int32_t JpegWriteSos(std::vector<uint8_t>& out, const JpegFrameSpec& frame, const int32_t* components,
                     int32_t count, int32_t ss, int32_t se, int32_t ah, int32_t al);

/* Whether the marker writer keeps a segment for itself, so that a marker
 * list never repeats it: APP0 "JFIF"/"JFXX", APP1 "Exif\0", APP14 "Adobe",
 * and every marker that is not APPn or COM. `segment` starts at its 0xFF;
 * `size` counts the whole segment. */
bool JpegIsCodecOwnedMarker(int32_t marker, uint32_t size, const uint8_t* segment);
/* Appends to out the segments of a "VMRK" marker list ("VMRK", 32-bit
 * byte count in host order, whole segments) that a save copies, as they
 * are and in order. 0, or -13 for a malformed list (out unchanged). */
int32_t JpegMarkerListSegments(const uint8_t* list, std::vector<uint8_t>& out);
/* Inserts whole segments behind the APPn and COM segments that follow SOI
 * (in front of DRI, DQT, DHT or SOF). 0, or -9 when jpeg has no SOI. */
int32_t JpegInsertAfterAppSegments(std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segments);

#endif
