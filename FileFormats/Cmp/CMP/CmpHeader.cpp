// The CMP file form: header parse and codec set-up, the data-region
// scramble, and CMP files made from encoded JPEG streams.
#include "CMP/CmpHeader.h"

#include <string.h>

#include "Ici/DctCodec.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"
#include "vkstatus.h"

namespace {

// Translates between CMP bytes and codec state in both directions. For reading, a parse function
// fills a CmpHeaderInfo, and CmpReadHeader then readies a DctCodec from it, either by parsing the
// file's own marker segments or by feeding synthetic ones to the same parsers. For writing, the
// wrap functions take a finished JPEG stream, drop segments the form does not carry, put a header
// and optional stamp in front and scramble what follows. Header numbers are little-endian, while
// JPEG segment numbers are big-endian. State lives only in the caller's info, codec and vectors.
uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
void Put16(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v & 0xFFFF), Put16(p + 2, v >> 16); }

// The stream's segments after SOI, without APPn and COM, then all from the
// first SOS on, appended to `out`. 0 or -9.
int32_t AppendCodedPart(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& out) {
  size_t at = 2;
  for (;;) {
    // Four bytes cover the marker and its length, so a stream that ends without an SOS fails here
    // instead of being read past its end.
    if (at + 4 > jpeg.size() || jpeg[at] != 0xFF)
      return VK_ERR_FORMAT;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xDA)
      break;
    // The length is big-endian and counts its own two bytes but not the marker: FF DD 00 04 plus
    // two bytes has length 4 and takes 6 bytes.
    const size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size())
      return VK_ERR_FORMAT;
    const bool keep = !((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE);
    if (keep)
      out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.begin() + static_cast<ptrdiff_t>(at + 2 + length));
    at += 2 + length;
  }
  // From the first SOS marker to the end nothing is filtered, so tables between later scans of a
  // progressive stream survive.
  out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
  return 0;
}

// Layout, colour space and components of the mode byte; false for codes
// the form does not define.
bool SetLayout(CmpHeaderInfo* h) {
  // The mask drops bit 0x80, the two-field flag, and the low four bits. Mode 0x90 gives 0x10, thus
  // PixelType 3, and the callers read the field flag separately.
  switch (h->Mode & 0x70) {
  case 0x60: h->PixelType = 0, h->ColourSpace = 0, h->Components = 1; return true;
  case 0x00: h->PixelType = 1, h->ColourSpace = 2, h->Components = 3; return true;
  case 0x20: h->PixelType = 2, h->ColourSpace = 2, h->Components = 3; return true;
  case 0x10: h->PixelType = 3, h->ColourSpace = 2, h->Components = 3; return true;
  default: return false;
  }
}

// Bytes of the stamp block whose 3-byte head is given.
int64_t StampBlockSize(const uint8_t* head) {
  // An 80 x 60 stamp takes 3 + 768 + 4800 = 5571 bytes at 8 bits and 3 + 14400 = 14403 at 24 bits.
  const int64_t bpp = head[2];
  return 3 + (bpp == 8 ? 768 : 0) + int64_t{head[0]} * head[1] * (bpp / 8);
}

// One synthetic segment payload through the marker reader's parser.
int32_t ParseSegment(DctCodec* c, const uint8_t* payload, int32_t n, int32_t (*parse)(DctCodec*)) {
  // The payload starts after where a real segment's length field would be, and n counts payload
  // bytes only. The parser sees the same buffer state as for a segment read from a file.
  memcpy(c->SegmentBuffer, payload, static_cast<size_t>(n));
  c->SegmentLength = n;
  return parse(c);
}

// A file without marker segments (the old form, or a new-form file whose
// extension lacks flag 8): quantisation tables derived from the quality
// factor over Annex K.1 (entries 2..32767, so 16-bit DQT entries), the
// Annex K.3 Huffman tables, a baseline frame of the header's layout and one
// interleaved scan, as if their segments had been read.
int32_t SetDerivedFrame(DctCodec* c, const CmpHeaderInfo& h) {
  c->ComponentCount = h.Components;
  int32_t status = JpegResetComponentIds(c);
  if (status != 0)
    return status;
  // Selectors and seen flags left from an earlier frame must not mix with the tables supplied
  // below.
  for (int i = 0; i < 4; i++)
    c->QuantSelector[i] = c->DcSelector[i] = c->AcSelector[i] = 0;
  c->DhtSeen = c->DqtSeen = 0;
  // Grey needs the luminance table alone; colour adds table 1, shared by both chroma components.
  const int32_t comps = h.Components, tables = comps > 1 ? 2 : 1;
  uint8_t payload[2 * 129 + 16];
  int32_t n = 0;
  int32_t derived[2][64];
  if ((status = CmpDerivedQuantTables(h.Quality, derived)) != 0)
    return status;
  for (int32_t t = 0; t < tables; t++) {
    const int32_t* zigZag = derived[t];
    // The high nibble 1 announces 16-bit entries and the low nibble is the table id, so each table
    // takes 1 + 128 = 129 bytes.
    payload[n++] = static_cast<uint8_t>(0x10 | t);
    for (int k = 0; k < 64; k++)
      payload[n++] = static_cast<uint8_t>(zigZag[k] >> 8), payload[n++] = static_cast<uint8_t>(zigZag[k]);
  }
  if ((status = ParseSegment(c, payload, n, JpegParseDqt)) != 0)
    return status;
  // Four id bytes, two DC tables of 16 counts and 12 symbols, and two AC tables of 16 counts and
  // 162 symbols: 416 bytes.
  uint8_t dht[4 + 2 * (16 + 12) + 2 * (16 + 162)];
  // AnnexKHuffmanPayload fills dht while the arguments are evaluated, so the bytes are in place
  // before ParseSegment copies them.
  if ((status = ParseSegment(c, dht, AnnexKHuffmanPayload(dht), JpegParseDht)) != 0)
    return status;
  // Luminance 4:2:2 (PixelType 1) 2 x 1, 4:4:4 1 x 1, 4:2:0 2 x 2.
  const int32_t hs = h.PixelType == 1 || h.PixelType == 3 ? 2 : 1, vs = h.PixelType == 3 ? 2 : 1;
  // Sample precision 8, then height and width big-endian. The height is the coded field's, which
  // CmpReadHeader puts into its copy of the header.
  uint8_t sof[6 + 3 * 3] = {8, static_cast<uint8_t>(h.Height >> 8), static_cast<uint8_t>(h.Height),
                            static_cast<uint8_t>(h.Width >> 8), static_cast<uint8_t>(h.Width),
                            static_cast<uint8_t>(comps)};
  uint8_t sos[1 + 2 * 3 + 3] = {static_cast<uint8_t>(comps)};
  for (int32_t k = 0; k < comps; k++) {
    sof[6 + 3 * k] = static_cast<uint8_t>(k + 1);
    // The first component carries the sampling factors: 0x21 for 4:2:2, 0x22 for 4:2:0, 0x11
    // otherwise. Chroma is always 1 x 1.
    sof[7 + 3 * k] = static_cast<uint8_t>(k == 0 ? (hs << 4) | vs : 0x11);
    sof[8 + 3 * k] = static_cast<uint8_t>(k == 0 ? 0 : 1);
    sos[1 + 2 * k] = static_cast<uint8_t>(k + 1);
    sos[2 + 2 * k] = static_cast<uint8_t>(k == 0 ? 0x00 : 0x11);
  }
  // Coefficients 0 to 63 with no successive approximation: one full sequential scan.
  sos[1 + 2 * comps] = 0, sos[2 + 2 * comps] = 63, sos[3 + 2 * comps] = 0;
  memcpy(c->SegmentBuffer, sof, sizeof sof);
  // The copy takes the whole array, but the length counts only the used part: 9 bytes for grey, 15
  // for colour. The frame goes before the scan, whose component ids refer to it.
  c->SegmentLength = 6 + 3 * comps;
  if ((status = JpegParseSof(c, 0)) != 0)
    return status;
  memcpy(c->SegmentBuffer, sos, sizeof sos);
  c->SegmentLength = 4 + 2 * comps;
  if ((status = JpegParseSos(c)) != 0)
    return status;
  // The scan's tables, as the marker reader points them after an SOS.
  int32_t* quant[4];
  // The loop turns QuantTable from an index by table id into one by component. The copy keeps a
  // table reachable after its slot is overwritten; selectors 0, 1, 1 give the third component
  // table 1.
  memcpy(quant, c->QuantTable, sizeof quant);
  for (int32_t i = 0; i < c->ComponentCount && i < 4; i++) {
    const int32_t q = c->QuantSelector[i];
    c->QuantTable[i] = (q >= 0 && q < 4) ? quant[q] : nullptr;
    c->QuantSelector[i] = i;
    c->DcTableSpec[i] = c->DcSpecStore[c->DcSelector[i] & 3];
    c->AcTableSpec[i] = c->AcSpecStore[c->AcSelector[i] & 3];
  }
  // Without segments the entropy-coded data begins right at DataStart, so the reader must stand
  // there when decoding starts.
  return c->SeekRead(h.DataStart, 0);
}

// The header's mode byte of a pixel type; -1 for types it cannot carry.
int32_t CmpModeOfPixelType(int32_t type) {
  // The inverse of SetLayout; a new code has to go into both.
  switch (type) {
  case 0: return 0x60;
  case 1: return 0x00;
  case 2: return 0x20;
  case 3: return 0x10;
  default: return -1;
  }
}

}  // namespace

// Works on a buffer read from anywhere in the file: position is the file offset of bytes[0], start
// that of the first scrambled byte. With position 100 and start 130 the first 30 bytes stay as
// they are. A negative start turns scrambling off. Each byte is mapped without its offset, so a
// range may be split at will.
void CmpScrambleRange(uint8_t* bytes, size_t count, int64_t position, int64_t start) {
  if (start < 0 || !bytes)
    return;
  size_t from = position >= start ? 0 : static_cast<size_t>(start - position);
  for (size_t i = from; i < count; i++)
    bytes[i] = CmpScrambleByte(bytes[i]);
}

// A prefix of the file is enough, as only the header and the stamp's head are read. DataStart is
// therefore not checked against size; a caller holding the whole file does that, as
// CmpReplaceStamp does. On failure the info may be partly filled.
int32_t CmpParseHeader(const uint8_t* b, size_t size, CmpHeaderInfo* h) {
  if (!b || !h)
    return VK_ERR_INVALID_PARAMETER;
  *h = CmpHeaderInfo{};
  if (size < static_cast<size_t>(kCmpHeaderBytes))
    return VK_ERR_FILE_READ;
  if (memcmp(b, "Vork", 4) == 0)
    h->NewForm = true;
  else if (memcmp(b, "VORK", 4) != 0)
    return VK_ERR_FORMAT;
  h->Flags = b[5];
  h->Mode = b[6];
  if (!SetLayout(h))
    return VK_ERR_FORMAT;
  h->XResolution = static_cast<int32_t>(Le16(b + 7));
  h->YResolution = static_cast<int32_t>(Le16(b + 9));
  const int32_t stored = static_cast<int32_t>(Le16(b + 12));
  // A stored value of 1 to 8 wins. Otherwise bit 0x20 of byte 21 chooses: set gives 1, clear gives
  // 4.
  h->Orientation = stored >= 1 && stored <= 8 ? stored : (b[21] & 0x20) ? 1 : 4;
  h->Width = static_cast<int32_t>(Le16(b + 16));
  h->Height = static_cast<int32_t>(Le16(b + 18));
  h->BitsPerPixel = b[20];
  if (h->BitsPerPixel == 1 || h->Width == 0 || h->Height == 0)
    return VK_ERR_FORMAT;
  h->Quality = static_cast<int32_t>(Le16(b + 22));
  if (h->Quality < 1 || h->Quality > 255)
    return VK_ERR_FORMAT;
  h->TwoFields = (h->Mode & 0x80) ? 1 : 0;
  // Runs past each part in file order: header, extension, stamp, palette. Old-form files state no
  // data offset, so the final value is theirs.
  int64_t at = kCmpHeaderBytes;
  if (h->NewForm) {
    if (size < static_cast<size_t>(kCmpNewFormBytes))
      return VK_ERR_FILE_READ;
    h->ExtensionFlags = b[24];
    h->DataStart = Le32(b + 24 + 10);
    at = kCmpNewFormBytes;
  }
  if (h->Flags & 0x10) {
    h->StampOffset = at;
    // The new form takes the gap between extension and data as the stamp; the old form has to work
    // the size out from the stamp's head.
    if (h->NewForm) {
      h->StampSize = h->DataStart - at;
    } else {
      if (size < static_cast<size_t>(at) + 3)
        return VK_ERR_FILE_READ;
      h->StampSize = StampBlockSize(b + at);
    }
    // A new-form DataStart that lies inside the header makes this negative; anything under 3
    // cannot hold the stamp's head.
    if (h->StampSize < 3)
      return VK_ERR_FORMAT;
    at += h->StampSize;
  }
  if (!h->NewForm) {
    if (h->Flags & 0x01)
      at += 768;
    h->DataStart = at;
  } else if (h->DataStart < at) {
    return VK_ERR_FORMAT;
  }
  return 0;
}

// Both tables are filled even for grey images. If the first fails, the second stays untouched.
int32_t CmpDerivedQuantTables(int32_t quality, int32_t (*tables)[64]) {
  int32_t status = ScaleQuantTable(kAnnexKQuant[0], quality, tables[0]);
  return status != 0 ? status : ScaleQuantTable(kAnnexKQuant[1], quality, tables[1]);
}

// Every segment of the stream is dropped, tables included, leaving mode and quality as the only
// coding details in the output. The stream must therefore have been coded with the tables that
// this quality yields.
int32_t CmpWrapJpegFrame(const std::vector<uint8_t>& jpeg, const CmpWriteParams& p, std::vector<uint8_t>& out) {
  const int32_t mode = CmpModeOfPixelType(p.PixelType);
  if (mode < 0)
    return VK_ERR_CODEC_38;
  if (p.Quality < 1 || p.Quality > 255 || jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
    return VK_ERR_FORMAT;
  size_t at = 2;
  for (;;) {
    if (at + 4 > jpeg.size() || jpeg[at] != 0xFF)
      return VK_ERR_FORMAT;
    const size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size())
      return VK_ERR_FORMAT;
    at += 2 + length;
    // at has already moved on, so the marker is found by stepping back. An SOS at 600 with length
    // 12 puts at on 614, the first entropy byte, and tests jpeg[601].
    if (jpeg[at - 2 - length + 1] == 0xDA)
      break;
  }
  out.assign(kCmpFrameHeaderBytes, 0);
  out[5] = static_cast<uint8_t>(mode);
  Put16(out.data() + 6, static_cast<uint32_t>(p.Quality));
  out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
  // The size field includes the header itself, so it is written after the data is appended; the
  // header stays unscrambled.
  Put32(out.data(), static_cast<uint32_t>(out.size()));
  CmpScrambleRange(out.data() + kCmpFrameHeaderBytes, out.size() - kCmpFrameHeaderBytes, kCmpFrameHeaderBytes,
                   kCmpFrameHeaderBytes);
  return 0;
}

int32_t CmpReadHeader(DctCodec* c, const CmpHeaderInfo& h) {
  c->Container = 0;
  c->PixelType = h.PixelType;
  c->Quality = h.Quality;
  c->Orientation = h.Orientation;
  if (h.XResolution != 0 && h.YResolution != 0)
    c->DensityUnits = 1, c->XDensity = h.XResolution, c->YDensity = h.YResolution;
  if (h.Flags & 0x10)
    c->Flags |= kDctFlagThumbnail;
  // Two fields: the old form's header holds one field's height, the new
  // form's the frame's; the stream codes the field rows.
  const int32_t fieldRows = !h.TwoFields ? h.Height : h.NewForm ? (h.Height + 1) / 2 : h.Height;
  const int32_t frameRows = h.TwoFields && !h.NewForm ? 2 * h.Height : h.Height;
  if (frameRows > 65535 * 2)
    return VK_ERR_FORMAT;
  c->Flags |= kDctFlagCmpImage;
  // The frame segment states the coded rows; they are checked below.
  c->TwoFields = 0;
  c->FrameHeight = 0;
  int32_t status;
  if (!h.NewForm || !(h.ExtensionFlags & 0x08)) {
    // Without marker segments a progressive file has no scan script.
    if (h.NewForm && (h.ExtensionFlags & 0x04))
      return VK_ERR_FORMAT;
    // SetDerivedFrame builds its frame segment from Height, so it gets a copy holding the field
    // rows.
    CmpHeaderInfo coded = h;
    coded.Height = fieldRows;
    if ((status = SetDerivedFrame(c, coded)) != 0)
      return status;
  } else {
    if (h.ExtensionFlags & 0x04)
      c->Flags |= kDctFlagProgressive;
    if ((status = c->SeekRead(h.DataStart, 0)) != 0)
      return status;
    if ((status = JpegReadEmbeddedMarkers(c)) != 0)
      return status;
  }
  // The frame the markers state must be the header's.
  if (c->ImageWidth != static_cast<uint32_t>(h.Width) || c->ImageHeight != static_cast<uint32_t>(fieldRows) ||
      c->ComponentsInFrame != h.Components)
    return VK_ERR_FORMAT;
  // Set only after the comparison above, which is against field rows; from here the codec knows
  // the full frame.
  c->FrameHeight = frameRows;
  c->TwoFields = h.TwoFields;
  return 0;
}

namespace {

// Both header forms take the same sizes, stream and pixel types.
int32_t CheckWrapInput(const std::vector<uint8_t>& jpeg, const CmpWriteParams& p, int32_t* mode) {
  // The limits are those of 16-bit fields. The embedded header stores no size, but its parser
  // holds the caller's values to the same range.
  if (p.Width < 1 || p.Height < 1 || p.Width > 65535 || p.Height > 65535)
    return VK_ERR_BAD_POSITION;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
    return VK_ERR_FORMAT;
  *mode = CmpModeOfPixelType(p.PixelType);
  if (*mode < 0)
    return VK_ERR_CODEC_38;
  return 0;
}

// The coded part behind the header and stamp, scrambled from its start on.
int32_t AppendScrambledPart(const std::vector<uint8_t>& jpeg, size_t start, std::vector<uint8_t>& out) {
  // out must already hold exactly start bytes of header and stamp, or scrambling would begin at
  // the wrong byte.
  const int32_t status = AppendCodedPart(jpeg, out);
  if (status != 0)
    return status;
  CmpScrambleRange(out.data() + start, out.size() - start, static_cast<int64_t>(start), static_cast<int64_t>(start));
  return 0;
}

}  // namespace

int32_t CmpWrapJpeg(const std::vector<uint8_t>& jpeg, const CmpWriteParams& p, std::vector<uint8_t>& out) {
  int32_t mode = 0;
  if (const int32_t status = CheckWrapInput(jpeg, p, &mode))
    return status;
  out.assign(kCmpNewFormBytes, 0);
  // Good only until the stamp is inserted, since growing the vector may move its storage; all
  // writes through h come before that.
  uint8_t* h = out.data();
  memcpy(h, "Vork", 4);
  h[6] = static_cast<uint8_t>(mode | (p.TwoFields ? 0x80 : 0));
  // Resolution is stored as a pair or left zero, matching CmpReadHeader, which ignores it when
  // either value is zero.
  if (p.XResolution > 0 && p.YResolution > 0 && p.XResolution <= 65535 && p.YResolution <= 65535)
    Put16(h + 7, static_cast<uint32_t>(p.XResolution)), Put16(h + 9, static_cast<uint32_t>(p.YResolution));
  if (p.Orientation >= 1 && p.Orientation <= 8)
    Put16(h + 12, static_cast<uint32_t>(p.Orientation));
  Put16(h + 16, static_cast<uint32_t>(p.Width));
  Put16(h + 18, static_cast<uint32_t>(p.Height));
  h[20] = p.PixelType == 0 ? 8 : 24;
  // With no valid orientation the word at 12 stays zero, and this bit makes CmpParseHeader report
  // 1.
  h[21] = 0x20;
  Put16(h + 22, static_cast<uint32_t>(p.Quality));
  h[24] = p.Progressive ? 12 : 8;
  const size_t stampBytes = p.Stamp ? p.Stamp->size() : 0;
  const size_t start = kCmpNewFormBytes + stampBytes;
  // The new form stores no stamp length: the parser subtracts the fixed header size from this
  // offset, so the two must agree.
  Put32(h + 24 + 10, static_cast<uint32_t>(start));
  if (p.Stamp) {
    h[5] |= 0x10;
    out.insert(out.end(), p.Stamp->begin(), p.Stamp->end());
  }
  return AppendScrambledPart(jpeg, start, out);
}

// Width and height come from the caller because this header has no fields for them.
int32_t CmpParseEmbeddedHeader(const uint8_t* b, size_t size, int32_t width, int32_t height, CmpHeaderInfo* h) {
  if (!b || !h)
    return VK_ERR_INVALID_PARAMETER;
  *h = CmpHeaderInfo{};
  if (size < static_cast<size_t>(kCmpEmbeddedHeaderBytes))
    return VK_ERR_FILE_READ;
  const int64_t headerBytes = Le32(b);
  // A stated length below the minimum is malformed, while one beyond the buffer counts as a short
  // read.
  if (headerBytes < kCmpEmbeddedHeaderBytes || headerBytes > static_cast<int64_t>(size))
    return headerBytes < kCmpEmbeddedHeaderBytes ? VK_ERR_FORMAT : VK_ERR_FILE_READ;
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    return VK_ERR_FORMAT;
  h->NewForm = true;  // tables and scans as marker segments, as the new file form
  h->Flags = b[4];
  h->Mode = b[5];
  if (!SetLayout(h))
    return VK_ERR_FORMAT;
  h->ExtensionFlags = static_cast<int32_t>(Le16(b + 6));
  h->Quality = static_cast<int32_t>(Le16(b + 8));
  if (h->Quality < 1 || h->Quality > 255)
    return VK_ERR_FORMAT;
  h->Width = width;
  h->Height = height;
  h->BitsPerPixel = h->Components == 1 ? 8 : 24;
  h->TwoFields = (h->Mode & 0x80) ? 1 : 0;
  h->Orientation = 1;
  // The data position is worked out from the stated header length and the stamp's head, not read
  // from the word at offset 10.
  int64_t at = headerBytes;
  if (h->Flags & 0x10) {
    if (size < static_cast<size_t>(at) + 3)
      return VK_ERR_FILE_READ;
    h->StampOffset = at;
    h->StampSize = StampBlockSize(b + at);
    at += h->StampSize;
  }
  h->DataStart = at;
  return 0;
}

int32_t CmpReadEmbeddedHeader(DctCodec* c, const CmpHeaderInfo& h) {
  const int32_t status = CmpReadHeader(c, h);
  // Must follow the call, which sets Container to 0; it is set even when the call fails.
  c->Container = 4;
  return status;
}

int32_t CmpWrapJpegEmbedded(const std::vector<uint8_t>& jpeg, const CmpWriteParams& p, std::vector<uint8_t>& out) {
  int32_t mode = 0;
  if (const int32_t status = CheckWrapInput(jpeg, p, &mode))
    return status;
  if (p.Quality < 1 || p.Quality > 255)
    return VK_ERR_FORMAT;
  out.assign(kCmpEmbeddedHeaderBytes, 0);
  const size_t stampBytes = p.Stamp ? p.Stamp->size() : 0;
  // CmpParseEmbeddedHeader finds the data through the stamp's three-byte head, so the stamp's size
  // must equal what StampBlockSize gives for it.
  const size_t start = kCmpEmbeddedHeaderBytes + stampBytes;
  Put32(out.data(), kCmpEmbeddedHeaderBytes);
  out[4] = p.Stamp ? 0x10 : 0;
  out[5] = static_cast<uint8_t>(mode | (p.TwoFields ? 0x80 : 0));
  Put16(out.data() + 6, p.Progressive ? 0x0C : 0x08);
  Put16(out.data() + 8, static_cast<uint32_t>(p.Quality));
  Put32(out.data() + 10, static_cast<uint32_t>(start));
  if (p.Stamp)
    out.insert(out.end(), p.Stamp->begin(), p.Stamp->end());
  return AppendScrambledPart(jpeg, start, out);
}

// Swaps or adds the stamp without touching the coded data, which stays scrambled as it is. out
// must be a different vector from file and stamp, as it is overwritten while they are read.
int32_t CmpReplaceStamp(const std::vector<uint8_t>& file, const std::vector<uint8_t>& stamp, std::vector<uint8_t>* out) {
  CmpHeaderInfo h;
  int32_t status = CmpParseHeader(file.data(), file.size(), &h);
  if (status != 0)
    return status;
  if (h.DataStart > static_cast<int64_t>(file.size()))
    return VK_ERR_FILE_READ;
  const size_t head = h.NewForm ? kCmpNewFormBytes : kCmpHeaderBytes;
  // What follows the old stamp block: the palette (old form), then the data.
  const size_t rest = static_cast<size_t>(h.StampSize > 0 ? h.StampOffset + h.StampSize : static_cast<int64_t>(head));
  if (rest > file.size() || static_cast<int64_t>(rest) > h.DataStart)
    return VK_ERR_FORMAT;
  out->assign(file.begin(), file.begin() + static_cast<ptrdiff_t>(head));
  (*out)[5] |= 0x10;
  out->insert(out->end(), stamp.begin(), stamp.end());
  out->insert(out->end(), file.begin() + static_cast<ptrdiff_t>(rest), file.end());
  // The bytes kept before the data move along with it. Replacing a 5571-byte stamp by one of 14403
  // moves DataStart up by 8832. The old form stores no offset and relies on the new stamp's head
  // for its size.
  if (h.NewForm)
    Put32(out->data() + 24 + 10, static_cast<uint32_t>(h.DataStart - static_cast<int64_t>(rest) + head + stamp.size()));
  return 0;
}
