/* The CMP file form: its 24-byte header and 22-byte extension, the byte
 * scramble of its data region, and the wrapping of an encoded JPEG stream
 * into a CMP file. */
#ifndef VK_CMP_CMPHEADER_H
#define VK_CMP_CMPHEADER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct DctCodec;

/* Header plus extension of the new form; the old form has no extension. */
constexpr int32_t kCmpHeaderBytes = 24;
constexpr int32_t kCmpExtensionBytes = 22;
constexpr int32_t kCmpNewFormBytes = kCmpHeaderBytes + kCmpExtensionBytes;

/* The scramble: every byte of the data region XOR 0xA5, its own inverse. */
inline uint8_t CmpScrambleByte(uint8_t b) { return static_cast<uint8_t>(b ^ 0xA5); }
/* Scrambles (or descrambles) the bytes of `bytes`, which start at stream
 * position `position`, that fall at or after `start` (none when negative). */
void CmpScrambleRange(uint8_t* bytes, size_t count, int64_t position, int64_t start);

struct CmpHeaderInfo {
  bool NewForm = false;
  int32_t Flags = 0, Mode = 0;
  int32_t XResolution = 0, YResolution = 0;
  int32_t Orientation = 1;
  int32_t Width = 0, Height = 0, BitsPerPixel = 0, Quality = 0;
  int32_t PixelType = 0, ColourSpace = 0, Components = 0;
  int32_t TwoFields = 0;
  int32_t ExtensionFlags = 0;
  int64_t StampOffset = 0, StampSize = 0;  // the stamp block (0 bytes without flag 0x10)
  int64_t DataStart = 0;                    // the scrambled region runs from here to the end
};

/* Parses the header from the stream's first bytes (at least 24; 46 for the
 * new form, plus the 3-byte stamp head when a stamp follows an old-form
 * header). 0, -7 when too few bytes were given, -9 for what the form refuses. */
int32_t CmpParseHeader(const uint8_t* bytes, size_t size, CmpHeaderInfo* info);

/* Sets the codec's frame, quality, orientation and resolution from the
 * header; a new-form file with marker segments then reads them (the codec
 * positioned at DataStart). Files without them answer -16. */
int32_t CmpReadHeader(DctCodec* codec, const CmpHeaderInfo& info);

struct CmpWriteParams {
  int32_t PixelType = 0;  // 0 grey, 1 4:2:2, 2 4:4:4, 3 4:2:0
  int32_t Width = 0, Height = 0, Quality = 25;
  int32_t XResolution = 0, YResolution = 0;  // dots per inch
  int32_t Orientation = 0;                   // 0 not given, else 1-8
  bool Progressive = false;
};

/* A CMP file of the new form from an encoded JPEG stream: header and
 * extension, then the stream's table, frame and scan segments (its SOI,
 * APPn and COM segments dropped) up to EOI, scrambled from byte 46 on.
 * 0, -9 for a stream that is not one, -11 beyond 65535 pixels. */
int32_t CmpWrapJpeg(const std::vector<uint8_t>& jpeg, const CmpWriteParams& params, std::vector<uint8_t>& out);

#endif
