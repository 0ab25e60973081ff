/* The CMP file form: its 24-byte header and 22-byte extension, the byte
 * scramble of its data region, and the wrapping of an encoded JPEG stream
 * into a CMP file. */
#ifndef VK_CMP_CMPHEADER_H
#define VK_CMP_CMPHEADER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "Buffer/CmpBuffer.h"  // the caller's frame descriptor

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

constexpr int32_t kCmpFrameHeaderBytes = 8;

/* Parses the header from the stream's first bytes (at least 24; 46 for the
 * new form, plus the 3-byte stamp head when a stamp follows an old-form
 * header). 0, -7 when too few bytes were given, -9 for what the form refuses. */
int32_t CmpParseHeader(const uint8_t* bytes, size_t size, CmpHeaderInfo* info);

/* Sets the codec's frame, quality, orientation and resolution from the
 * header; a new-form file with marker segments then reads them (the codec
 * positioned at DataStart); files and frames without them get the tables
 * derived from the quality factor. Two-field images (mode bit 0x80) code
 * field rows: `ImageHeight` counts them, `FrameHeight` the frame's rows. */
int32_t CmpReadHeader(DctCodec* codec, const CmpHeaderInfo& info);

struct CmpWriteParams {
  int32_t PixelType = 0;  // 0 grey, 1 4:2:2, 2 4:4:4, 3 4:2:0
  int32_t Width = 0, Height = 0, Quality = 25;
  int32_t XResolution = 0, YResolution = 0;  // dots per inch
  int32_t Orientation = 0;                   // 0 not given, else 1-8
  bool Progressive = false;
  bool TwoFields = false;  // the stream codes the even rows; Height is the frame's
  const std::vector<uint8_t>* Stamp = nullptr;  // a stamp block after the extension (header flag 0x10)
};

/* A CMP file of the new form from an encoded JPEG stream: header and
 * extension, then the stream's table, frame and scan segments (its SOI,
 * APPn and COM segments dropped) up to EOI, scrambled from byte 46 on.
 * 0, -9 for a stream that is not one, -11 beyond 65535 pixels. */
int32_t CmpWrapJpeg(const std::vector<uint8_t>& jpeg, const CmpWriteParams& params, std::vector<uint8_t>& out);

/* A CMP file (either form) with its stamp block replaced by `stamp` (or
 * one added): header flag 0x10, the new form's marker position moved, the
 * palette and the coded data kept as they are (the scramble does not
 * depend on the position). 0, -9 or -7 for a file the header reader
 * refuses or that is cut short. */
int32_t CmpReplaceStamp(const std::vector<uint8_t>& file, const std::vector<uint8_t>& stamp, std::vector<uint8_t>* out);

/* The quantisation tables a CMP stream without marker segments is coded
 * with: Annex K.1 scaled by the quality factor, entries 2..32767, zig-zag
 * order (luminance, chrominance). 0 or -36 for a quality outside 1..255. */
int32_t CmpDerivedQuantTables(int32_t quality, int32_t (*tables)[64]);

/* A frame-form CMP stream from a JPEG stream coded with the derived tables
 * and Annex K.3's Huffman tables: the 8-byte frame header (the frame's
 * length, field flags 0, the layout's mode, the quality factor), then the
 * entropy-coded data up to EOI, scrambled from byte 8. 0 or -9. */
int32_t CmpWrapJpegFrame(const std::vector<uint8_t>& jpeg, const CmpWriteParams& params, std::vector<uint8_t>& out);

/* The form embedded in TIFF strips: a 14-byte header, little-endian as the
 * file form's (uint32 header length,
 * 14 or more; flags, 0x10 a stamp block follows; mode; uint16 extension
 * flags, 0x04 progressive, 0x08 marker segments follow; uint16 quality
 * factor; uint32 offset of the marker segments), the stamp block, then the
 * marker segments and coded data, scrambled from the end of the stamp
 * block on. Width and height come from the TIFF file. */
constexpr int32_t kCmpEmbeddedHeaderBytes = 14;

/* Parses a strip's header; `width` and `height` are the TIFF image's. 0,
 * -7 when too few bytes were given, -9 for what the form refuses. */
int32_t CmpParseEmbeddedHeader(const uint8_t* bytes, size_t size, int32_t width, int32_t height, CmpHeaderInfo* info);
/* The codec set up from a parsed strip header as CmpReadHeader sets it
 * up, `Container` 4. */
int32_t CmpReadEmbeddedHeader(DctCodec* codec, const CmpHeaderInfo& info);
/* A strip of the embedded form from an encoded JPEG stream: the header
 * (extension flags 0x08, 0x0C when progressive), the stamp block, then
 * the stream's table, frame and scan segments up to EOI, scrambled. 0,
 * -9 for a stream that is not one, -11 beyond 65535 pixels. */
int32_t CmpWrapJpegEmbedded(const std::vector<uint8_t>& jpeg, const CmpWriteParams& params, std::vector<uint8_t>& out);

#endif
