// The JPEG marker reader: finds the start of the stream, walks its marker
// segments up to the first SOS and fills the codec context.
#include "Jfif/Jfifread.h"

#include <ctype.h>
#include <string.h>

#include "Ici/ArithmeticDecode.h"
#include "Ici/DctCodec.h"
#include "Swcu/CUBUILD.h"
#include "TifCom/TifCom.h"
#include "vkstatus.h"

namespace {

uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) {
  // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Restart markers, SOI and EOI stand alone in the stream. F0 to FD are treated the same way here,
// so the bytes after them are not taken for a length.
bool HasLength(int32_t marker) {
  return !((marker >= 0xD0 && marker <= 0xD9) || (marker >= 0xF0 && marker <= 0xFD));
}

// Loads one segment into SegmentBuffer. SegmentLength leaves out the two length bytes, and
// SegmentPosition is the stream offset of the first payload byte, which JpegParseDht and ParseCom
// need to seek back into the segment. Besides 0 and the error statuses it can return 1, a private
// signal for an impossible length that must not reach the outside.
int32_t ReadPayload(DctCodec* c) {
  uint8_t length[2];
  int32_t status = c->ReadBytes(length, 2);
  if (status != 0)
    return status;
  int32_t n = static_cast<int32_t>(Be16(length));
  if (n < 2) {
    c->SegmentLength = n;
    return 1;  // the caller resynchronises
  }
  c->SegmentLength = n - 2;
  c->SegmentPosition = c->IoPosition();
  return c->SegmentLength ? c->ReadBytes(c->SegmentBuffer, static_cast<uint32_t>(c->SegmentLength)) : 0;
}

// SOI search: FF D8 FF within the first window or the search limit.
int32_t FindSoi(DctCodec* c, int32_t requiredFirst) {
  int64_t start = c->IoPosition();
  uint8_t b = 0;
  int32_t status = c->ReadBytes(&b, 1);
  if (status != 0)
    return VK_ERR_FORMAT;
  // A requiredFirst of 0 or more pins the value of the very first byte; -1 accepts any.
  if (requiredFirst >= 0 && b != requiredFirst)
    return VK_ERR_FORMAT;
  // 0x100 is no byte value, so the three-byte pattern cannot match before three bytes have been
  // read.
  uint32_t last2 = 0x100, last1 = b;
  int64_t read = 1;
  for (;;) {
    // The first 32 bytes are searched in any case; going further needs a positive
    // MarkerSearchLimit, which counts from there.
    if (read > 32 && (c->MarkerSearchLimit <= 0 || read - 32 > c->MarkerSearchLimit))
      return VK_ERR_FORMAT;
    status = c->ReadBytes(&b, 1);
    if (status != 0)
      return VK_ERR_FORMAT;
    read++;
    if (last2 == 0xFF && last1 == 0xD8 && b == 0xFF)
      break;
    last2 = last1;
    last1 = b;
  }
  // Goes back to the FF of the SOI so that the caller reads FF D8 next. With two stray bytes in
  // front, the match comes at read = 5, and 5 - 3 = 2 is the offset of that FF.
  status = c->SeekRead(start + read - 3, 2);
  return status != 0 ? status : 0;
}

// Turns tables indexed by table number into tables indexed by component. With selectors 0, 1, 1
// the quantiser pointers become q0, q1, q1 and the selectors 0, 1, 2. Because the selectors end up
// as the identity, a second call, as happens when EndOfHeaders follows JpegParseSos, leaves the
// quantisers alone.
void PointTables(DctCodec* c) {
  int32_t* quant[4];
  // The loop overwrites QuantTable while it still needs the old order, so it reads from a copy.
  memcpy(quant, c->QuantTable, sizeof quant);
  for (int32_t i = 0; i < c->ComponentCount && i < 4; i++) {
    int32_t q = c->QuantSelector[i];
    // A component without a usable selector gets a null table.
    c->QuantTable[i] = (q >= 0 && q < 4) ? quant[q] : nullptr;
    c->QuantSelector[i] = i;
    c->DcTableSpec[i] = c->DcSpecStore[c->DcSelector[i] & 3];
    c->AcTableSpec[i] = c->AcSpecStore[c->AcSelector[i] & 3];
  }
}

void SeekFirstTileIfPassed(DctCodec* c) {
  if (!(c->Flags & kDctFlagInTiff) || c->TileCount <= 0 || !c->TileOffsets || !c->TileSizes)
    return;
  int64_t pos = c->IoPosition();
  // Moves when the position is beyond both the input length and the end of the first tile.
  if (pos >= c->InputLength && pos > static_cast<int64_t>(c->TileOffsets[0] + c->TileSizes[0]))
    c->SeekRead(static_cast<int64_t>(c->TileOffsets[0]), 0);
}

// Counts down the segments expected after a "WANG" comment, which sets the counter to 4. A
// one-component SOF takes 2 and a DHT takes 1, so SOF, DHT, DHT gives 4, 2, 1, 0. On reaching 0
// the reader jumps forward to the first tile, unless it is already there or beyond. A counter of 0
// means that no such comment was seen, or that the countdown is over.
void WangStep(DctCodec* c, int32_t amount) {
  if (c->WangCounter <= 0)
    return;
  c->WangCounter = c->WangCounter > amount ? c->WangCounter - amount : 0;
  if (c->WangCounter == 0 && c->TileCount > 0 && c->TileOffsets &&
      c->IoPosition() < static_cast<int64_t>(c->TileOffsets[0]))
    c->SeekRead(static_cast<int64_t>(c->TileOffsets[0]), 0);
}

// Recognises APPn segments by their name and records what they say in the context. Nothing is
// returned: an unknown or too short segment is passed over. The tests on n come first in each
// condition because SegmentBuffer may hold bytes of an earlier segment beyond the current length.
void ParseApp(DctCodec* c, int32_t marker) {
  const uint8_t* p = c->SegmentBuffer;
  int32_t n = c->SegmentLength;
  switch (marker) {
  case 0xE0:
    if (n >= 14 && memcmp(p, "JFIF\0", 5) == 0) {
      c->JfifSeen = 1;
      // A density that is already set wins over the JFIF one. The G3FAX and Photoshop branches
      // below overwrite it instead.
      if (c->DensityUnits == 0 && c->XDensity == 0 && c->YDensity == 0) {
        c->DensityUnits = p[7];
        c->XDensity = static_cast<int32_t>(Be16(p + 8));
        c->YDensity = static_cast<int32_t>(Be16(p + 10));
      }
      // The thumbnail counts as present when both its width and its height are non-zero.
      if (p[12] && p[13])
        c->Flags |= kDctFlagThumbnail;
    } else if (n >= 6 && memcmp(p, "JFXX\0", 5) == 0 && c->JfifSeen) {
      if (p[5] == 0x10)
        c->Flags |= kDctFlagThumbnail;
      else if ((p[5] == 0x11 || p[5] == 0x13) && n >= 8 && p[6] && p[7])
        c->Flags |= kDctFlagThumbnail;
    } else if (n >= 5 && memcmp(p, "AVI1", 4) == 0) {
      c->Flags |= kDctFlagAvi1;
      if (p[4] == 1 || p[4] == '1')
        c->Flags |= kDctFlagAviOddFirst;
      else if (p[4] == 2 || p[4] == '2')
        c->Flags |= kDctFlagAviEvenFirst;
      if (n > 13) {
        c->FieldSize = Be32(p + 6);
        c->FieldDataSize = Be32(p + 10);
        // When this text stands in the place of the second size, the big-endian values just read
        // mean nothing. Both sizes are then taken from the little-endian number at offset 6 for
        // odd-first fields, or set to 0.
        if (memcmp(p + 10, "96 A", 4) == 0) {
          uint32_t v = (c->Flags & kDctFlagAviOddFirst) ? Le32(p + 6) : 0;
          c->FieldSize = c->FieldDataSize = v;
        }
      } else {
        c->FieldSize = c->FieldDataSize = 0;
      }
    } else if (n >= 8 && memcmp(p, "VJIF", 4) == 0) {
      if (n > 12 && p[12] == 2)
        c->Flags |= kDctFlagVjif;
      // The local n keeps the full length; the shortened SegmentLength is what JpegReadHeaders
      // passes to MarkerCallback afterwards.
      c->SegmentLength -= 8;
    }
    break;
  case 0xE1:
    if (n >= 6 && memcmp(p, "Exif\0", 5) == 0) {
      c->Flags |= kDctFlagExif;
      // With a MarkerCallback the Exif data are left to it. The six bytes skipped are "Exif" and
      // its two zeros.
      if (!c->MarkerCallback)
        CmpParseExifIfd(c, p + 6, n - 6, 3, &c->Flags);
    } else if (n >= 6 && memcmp(p, "G3FAX", 5) == 0) {
      c->Flags |= kDctFlagG3Fax;
      // This leaves the switch, so with a MarkerCallback the flag is set but the resolution, gamut
      // and illuminant stay untouched.
      if (c->MarkerCallback)
        break;
      // The byte after the name gives the kind, matching what JpegWriteG3Fax writes: 0 has the
      // resolution at offset 8, behind the version word, 1 has six gamut words, and 2 has a
      // four-byte illuminant code.
      if (p[5] == 0 && n - 6 >= 4) {
        c->DensityUnits = 1;
        c->XDensity = c->YDensity = static_cast<int32_t>(Be16(p + 8));
      } else if (p[5] == 1 && n - 6 >= 12) {
        for (int i = 0; i < 6; i++)
          c->LabGamut[i] = static_cast<int32_t>(Be16(p + 6 + 2 * i));
      } else if (p[5] == 2 && n - 6 >= 4) {
        static const struct {
          char code[5];
          int32_t value;
        } kIlluminants[] = {{"\0D50", 0}, {"\0D65", 1}, {"\0D75", 2}, {"\0\0SA", 3},
                            {"\0\0SC", 4}, {"\0\0F2", 5}, {"\0\0F7", 6}, {"\0F11", 7}};
        // Stays 9 when the code matches no entry of the table.
        c->LabIlluminant = 9;
        for (const auto& k : kIlluminants)
          if (memcmp(p + 6, k.code, 4) == 0)
            c->LabIlluminant = k.value;
      }
    } else if (n >= 8 && memcmp(p + 4, "mjpg", 4) == 0) {
      c->Flags3 |= 0x08;
      if (!c->MarkerCallback && n >= 40) {
        c->FieldSize = Be32(p + 12);
        c->FieldDataSize = Be32(p + 8);
      }
    }
    break;
  case 0xE6:
    if (n >= 21 && memcmp(p, "NITF\0", 5) == 0) {
      c->Flags |= kDctFlagNitf;
      c->NitfImageMode = p[7];
      c->NitfQuality = p[16];
      c->NitfStreamColor = p[17];
      if (p[17] == 1)
        c->Flags |= kDctFlagRgb;
    }
    break;
  case 0xED: {
    const uint8_t* data = p;
    int32_t size = n;
    // Resource 1005 is Photoshop's resolution record. On success data and size describe the
    // resource instead of the segment. The resolutions are 16.16 fixed-point numbers at offsets 0
    // and 8, of which the whole part is used.
    if (TifComIsPhotoshopBlock(p, n) && TifComFindPhotoshopResource(&data, &size, 1005) && size >= 16) {
      c->DensityUnits = 1;
      c->XDensity = static_cast<int32_t>(Be16(data));
      c->YDensity = static_cast<int32_t>(Be16(data + 8));
    }
    break;
  }
  case 0xEE:
    if (n > 11 && !(c->Flags3 & 0x01)) {
      bool adobe = true;
      // The name is compared without regard to case.
      for (int i = 0; i < 5; i++)
        adobe = adobe && toupper(p[i]) == "ADOBE"[i];
      if (adobe) {
        c->Flags |= kDctFlagAdobe;
        c->AdobeVersion = static_cast<int32_t>(Be16(p + 5));
        c->AdobeTransform = p[11];
      }
    }
    break;
  default:
    break;
  }
}

int32_t ParseCom(DctCodec* c) {
  const uint8_t* p = c->SegmentBuffer;
  int32_t n = c->SegmentLength;
  if (n == 6 && memcmp(p, "WANG", 4) == 0)
    c->WangCounter = 4;
  // The 29 bytes are 28 characters and the terminating zero, so the comment must include its zero
  // to match.
  if (n == 29 && memcmp(p, "VORK Technologies Inc. V1.00", 29) == 0)
    c->Orientation = 4;
  if (n > 4 && memcmp(p, "AVID", 4) == 0)
    c->Flags2 |= 0x20;
  // A comment whose length is wrong does not hide the next marker.
  uint8_t next[4];
  // The two bytes behind the comment should start a marker. If not, the two after them are tried,
  // which covers a length that left out its own two bytes: ten characters stored with length 10
  // make ReadPayload take eight, and the marker is then found in next[2]. Either way the stream
  // ends up on the FF.
  if (c->ReadBytes(next, 2) == 0) {
    if (next[0] == 0xFF)
      return c->SeekReadRelative(-2);
    if (c->ReadBytes(next + 2, 2) == 0 && next[2] == 0xFF)
      return c->SeekReadRelative(-2);
  }
  // Neither place fits, so the length is not believed and the search starts again from the first
  // byte of the text.
  int32_t status = c->SeekRead(c->SegmentPosition, 0);
  if (status != 0)
    return status;
  return JpegResync(c);
}

// Feeds the standard tables through the normal DHT parser. It overwrites SegmentBuffer and
// SegmentLength, so it has to run after JpegParseSos has taken its values from there.
int32_t LoadDefaultHuffman(DctCodec* c) {
  c->SegmentLength = AnnexKHuffmanPayload(c->SegmentBuffer);
  // A negative position tells JpegParseDht that the payload does not come from the stream, which
  // lifts its length limit and rules out seeking back into it.
  c->SegmentPosition = -1;
  return JpegParseDht(c);
}

// DNL: the height follows the first scan's data.
int32_t ScanForDnl(DctCodec* c) {
  // The stream stands at the start of the scan data here and must be put back there for decoding.
  int64_t back = c->IoPosition();
  uint8_t b = 0, prev = 0;
  for (;;) {
    if (c->ReadBytes(&b, 1) != 0)
      return VK_ERR_FORMAT;
    // FF 00 is a stuffed data byte and FF FF is fill, so neither is a marker.
    if (prev == 0xFF && b != 0x00 && b != 0xFF) {
      if (b == 0xDC) {
        uint8_t seg[4];
        int32_t status = c->ReadBytes(seg, 4);
        if (status != 0)
          return status;
        // A DNL segment is a length of 4, counting itself, and a 16-bit height.
        if (Be16(seg) != 4)
          return VK_ERR_CODEC_62;
        c->ImageHeight = c->FrameHeight = static_cast<int32_t>(Be16(seg + 2));
        break;
      }
      if (HasLength(b)) {
        uint8_t len[2];
        if (c->ReadBytes(len, 2) != 0)
          return VK_ERR_FORMAT;
        if (Be16(len) < 2)
          return VK_ERR_CODEC_62;
        // Steps over the rest of the segment so that its payload is not searched for markers.
        int32_t status = c->SeekReadRelative(static_cast<int64_t>(Be16(len)) - 2);
        if (status != 0)
          return status;
      }
      // Keeps the marker code from serving as the first half of another marker in the next round.
      b = 0;
    }
    prev = b;
  }
  return c->SeekRead(back, 0);
}

// Checks, once the first SOS has been read, that decoding can start. A stream inside a TIFF is not
// refused for missing tables. Elsewhere a missing DHT is replaced by the standard tables for AVI1
// and NITF streams, and lossless frames need no DQT.
int32_t EndOfHeaders(DctCodec* c) {
  bool lossless = (c->Flags & kDctFlagLossless) != 0;
  if (!(c->Flags & kDctFlagInTiff)) {
    // Arithmetic coding needs no code tables.
    if (!c->DhtSeen && !c->Arithmetic) {
      if ((c->Flags & (kDctFlagAvi1 | kDctFlagNitf)) && !lossless) {
        int32_t status = LoadDefaultHuffman(c);
        if (status != 0)
          return status;
      } else {
        return VK_ERR_CODEC_TABLE_MISSING;
      }
    }
    if (!c->DqtSeen && !lossless) {
      // The NITF default tables are not held: such streams need their DQT.
      return (c->Flags & kDctFlagNitf) ? VK_ERR_CODEC_NO_TABLE : VK_ERR_FORMAT;
    }
  }
  // A height of 0 in the frame header means that a DNL segment behind the first scan gives it.
  if (c->ImageHeight == 0) {
    int32_t status = ScanForDnl(c);
    if (status != 0)
      return status;
    if (c->ImageHeight == 0)
      return VK_ERR_FORMAT;
  }
  PointTables(c);
  return 0;
}

}  // namespace

// Searches for FF followed by C0 to FE and leaves the stream on that FF. When the stream already
// stands on such a marker, two bytes are read and given back, so calling it behind a well-formed
// segment changes nothing. It gives up after MarkerSearchLimit + 10 bytes, and a limit of 0 or
// less fails without reading.
int32_t JpegResync(DctCodec* c) {
  if (c->MarkerSearchLimit <= 0)
    return VK_ERR_FORMAT;
  uint8_t prev = 0, b = 0;
  for (int32_t read = 0; read < c->MarkerSearchLimit + 10; read++) {
    int32_t status = c->ReadBytes(&b, 1);
    if (status != 0)
      return status;
    if (prev == 0xFF && b >= 0xC0 && b <= 0xFE)
      return c->SeekReadRelative(-2);
    prev = b;
  }
  return VK_ERR_FORMAT;
}

// Marks the components as not yet described by a frame header; JpegParseSos then takes its
// selectors as 1-based positions. ComponentCount must already be set. In CoefProgress 255 means
// that no scan has brought the coefficient yet.
int32_t JpegResetComponentIds(DctCodec* c) {
  if (c->ComponentCount < 1 || c->ComponentCount > 4)
    return VK_ERR_CODEC_39;
  for (int i = 0; i < 4; i++)
    c->ComponentIds[i] = 255;
  memset(c->CoefProgress, 255, sizeof c->CoefProgress);
  return 0;
}

// With check set, the frame is compared with the image and tile sizes already known and nothing is
// stored. Otherwise the context takes its size, sample depth, components and colour flags from the
// frame. APP14 has to come first to count, since the Adobe flag and transform are evaluated here.
int32_t JpegParseSof(DctCodec* c, int32_t check) {
  const uint8_t* p = c->SegmentBuffer;
  int32_t n = c->SegmentLength;
  // Six fixed bytes and three for each of at most four components make 18.
  if (n > 18 || n < 6)
    return VK_ERR_FORMAT;
  int32_t precision = p[0];
  bool lossless = (c->Flags & kDctFlagLossless) != 0;
  bool wide = (c->Flags & kDctFlagLossless16) != 0;
  int32_t bits;
  if (precision > 16)
    return VK_ERR_FORMAT;
  // The output depth is 8, 12 or 16 bits, not the exact precision: a lossless frame of 14 bits
  // gives 16. kDctFlagLossless16 raises the shallower lossless frames to 16 as well.
  if (precision == 8)
    bits = lossless && wide ? 16 : 8;
  else if (precision <= 12)
    bits = lossless && wide ? 16 : 12;
  else
    bits = lossless ? 16 : 8;
  uint32_t height = Be16(p + 1), width = Be16(p + 3);
  int32_t count = p[5];
  if (count != 1 && count != 3 && count != 4)
    return VK_ERR_FORMAT;
  if (n < 6 + 3 * count || width == 0)
    return VK_ERR_FORMAT;
  if (check) {
    uint32_t tw = static_cast<uint32_t>(c->TileWidth), th = static_cast<uint32_t>(c->TileHeight);
    // A tile at the right edge may hold just the remainder: with an image 1000 wide and tiles of
    // 256, a width of 1000 % 256 = 232 passes too.
    bool widthOk = width == c->ImageWidth || width == tw || (tw && width == c->ImageWidth % tw);
    bool heightOk = height == c->ImageHeight || height == th || (th && height == c->ImageHeight % th) ||
                    height > th;
    if (!widthOk || !heightOk || count != c->ComponentCount)
      return VK_ERR_BAD_POSITION;
    return 0;
  }
  c->SamplePrecision = precision;
  c->BitsPerPixel = bits;
  if (!(c->Flags & kDctFlagInTiff)) {
    c->ImageWidth = width;
    if (c->TwoFields && (c->Flags & kDctFlagCmpImage)) {
      // a two-field CMP image keeps its height
    } else if (c->FrameHeight > 0 &&
               ((c->Flags & (kDctFlagAviOddFirst | kDctFlagAviEvenFirst)) || height < static_cast<uint32_t>(c->FrameHeight))) {
      // The frame holds one field of an already known frame height, so FrameHeight stays and
      // ImageHeight is capped at half of it, rounded up: 481 lines allow a field of 241.
      uint32_t half = (static_cast<uint32_t>(c->FrameHeight) + 1) / 2;
      c->ImageHeight = height < half ? height : half;
    } else {
      c->ImageHeight = height;
      c->FrameHeight = static_cast<int32_t>(height);
    }
  } else if (c->Flags & kDctFlagWholeTiffImage) {
    c->ImageWidth = width;
    c->ImageHeight = height;
    c->FrameHeight = static_cast<int32_t>(height);
    // With two or more tiles the tile size is left alone, since the frame then describes the whole
    // image.
    if (c->TileCount < 2) {
      c->TileWidth = static_cast<int32_t>(width);
      c->TileHeight = static_cast<int32_t>(height);
    }
  } else {
    c->TileWidth = static_cast<int32_t>(width);
    c->TileHeight = static_cast<int32_t>(height);
  }
  for (int32_t j = 0; j < 4; j++) {
    c->HSampling[j] = c->VSampling[j] = 0;
    c->ComponentIds[j] = 255;
  }
  for (int32_t j = 0; j < count; j++) {
    const uint8_t* comp = p + 6 + 3 * j;
    c->ComponentIds[j] = comp[0];
    c->HSampling[j] = comp[1] >> 4;
    c->VSampling[j] = comp[1] & 0x0F;
    c->QuantSelector[j] = comp[2];
    // The table number must be below the component count, so a one-component frame has to name
    // table 0.
    if (comp[2] >= count)
      return VK_ERR_CODEC_39;
  }
  c->ComponentCount = count;
  c->ComponentsInFrame = count;
  // Component ids spelling RGB mark the data as RGB even without an Adobe segment.
  if (count == 3 && c->ComponentIds[0] == 'R' && c->ComponentIds[1] == 'G' && c->ComponentIds[2] == 'B')
    c->Flags |= kDctFlagRgb;
  // The Adobe flag survives for four components, and for three with transform 0, which also means
  // RGB. For other three-component frames and for grey ones it is dropped.
  if (c->Flags & kDctFlagAdobe) {
    if (count == 3 && c->AdobeTransform == 0)
      c->Flags |= kDctFlagRgb;
    else if (count == 3 || count == 1)
      c->Flags &= ~kDctFlagAdobe;
  }
  // With a single component there is nothing to be subsampled against, so factors such as 2x2 are
  // replaced by 1x1.
  if (count == 1) {
    c->HSampling[0] = c->VSampling[0] = 1;
  }
  for (int32_t j = 0; j < count; j++)
    memset(c->CoefProgress[j], 255, 64);
  if (count == 1)
    WangStep(c, 2);
  return 0;
}

namespace {

// A start-of-frame marker (C0-C3, C9-CA): progressive, lossless and
// arithmetic-coded frames are noted, then the frame is read.
int32_t ParseFrameMarker(DctCodec* c, int32_t marker) {
  // The flags must be set before JpegParseSof runs, as it picks the sample depth by
  // kDctFlagLossless.
  if (marker == 0xC2 || marker == 0xCA)
    c->Flags |= kDctFlagProgressive;
  c->Arithmetic = marker == 0xC9 || marker == 0xCA;
  if (marker == 0xC3)
    c->Flags |= kDctFlagLossless;
  return JpegParseSof(c, 0);
}

}  // namespace

// Reads which components and tables a scan uses and which coefficients it brings, then decides
// whether the image is complete and whether to deliver it after this scan.
int32_t JpegParseSos(DctCodec* c) {
  const uint8_t* p = c->SegmentBuffer;
  int32_t n = c->SegmentLength;
  // One count byte, two bytes for each of four components and three closing bytes make 12.
  if (n > 12 || n < 1)
    return VK_ERR_FORMAT;
  int32_t ns = p[0];
  bool progressive = (c->Flags & kDctFlagProgressive) != 0;
  bool lossless = (c->Flags & kDctFlagLossless) != 0;
  if (ns > 4 || ns > c->ComponentCount || n < 1 + 2 * ns + 3 || c->ComponentCount < 1)
    return VK_ERR_FORMAT;
  if (ns < c->ComponentCount) {
    if (ns == 0 && !progressive)
      return VK_ERR_FORMAT;
    // A sequential frame split over several scans is handled like a progressive one, with
    // coefficients gathered across scans. The local progressive keeps its old value, so this first
    // scan still takes the full range 0 to 63 further down.
    if (!progressive && !lossless) {
      if (!c->AllowMultiScan)
        return VK_ERR_CODEC_39;
      c->Flags |= kDctFlagProgressive | kDctFlagMultiScan;
    }
  }
  bool allUnknown = true;
  for (int32_t i = 0; i < c->ComponentCount; i++)
    allUnknown = allUnknown && c->ComponentIds[i] == 255;
  for (int32_t j = 0; j < ns; j++) {
    int32_t selector = p[1 + 2 * j], tables = p[2 + 2 * j];
    int32_t index = -1;
    if (allUnknown) {
      // No frame header has named the components, so selector 1 means the first one, 2 the second
      // and so on.
      index = selector - 1;
    } else {
      for (int32_t i = 0; i < c->ComponentCount && index < 0; i++)
        if (c->ComponentIds[i] == selector)
          index = i;
    }
    // Only a component of the frame may be named.
    if (index < 0 || index >= c->ComponentCount)
      return VK_ERR_FORMAT;
    if ((tables >> 4) > 3 || (tables & 0x0F) > 3)
      return VK_ERR_FORMAT;
    // ScanComponents[0] holds the number of components in the scan, and their indices follow from
    // 1 on.
    c->ScanComponents[1 + j] = index;
    c->DcSelector[index] = tables >> 4;
    c->AcSelector[index] = tables & 0x0F;
  }
  c->ScanComponents[0] = ns;
  if (progressive || lossless) {
    const uint8_t* tail = p + 1 + 2 * ns;
    // There are 64 coefficients, so a larger index is cut to 63. In a lossless scan this byte is
    // the predictor instead, which is set to 1 for NITF.
    c->ScanSs = tail[0] > 63 ? 63 : tail[0];
    c->ScanSe = tail[1] > 63 ? 63 : tail[1];
    c->ScanAh = tail[2] >> 4;
    c->ScanAl = tail[2] & 0x0F;
    if (lossless && (c->Flags & kDctFlagNitf))
      c->ScanSs = 1;
  } else {
    c->ScanSs = 0, c->ScanSe = 63, c->ScanAh = 0, c->ScanAl = 0;
  }
  // Must follow the loop above, which sets the Huffman selectors this call resolves.
  PointTables(c);
  // Lossless scans carry no coefficients, so the progress table below does not apply.
  if (lossless) {
    c->DeliverAfterScan = 1;
    c->ScanStateBits |= kScanComplete | kScanStateBit0;
    return 0;
  }
  // Notes for each coefficient of the scan how many low bits are still missing. A first DC scan
  // with Al = 1 sets entry 0 to 1, and its refinement with Al = 0 sets it to 0.
  for (int32_t j = 0; j < ns; j++)
    for (int32_t k = c->ScanSs; k <= c->ScanSe; k++)
      c->CoefProgress[c->ScanComponents[1 + j]][k] = static_cast<uint8_t>(c->ScanAl);
  // The image is complete once every coefficient of every component has reached 0. A sequential
  // scan of all components gets there at once.
  bool complete = true;
  for (int32_t i = 0; i < c->ComponentCount && complete; i++)
    for (int32_t k = 0; k < 64 && complete; k++)
      complete = c->CoefProgress[i][k] == 0;
  if (complete) {
    c->ScanStateBits |= kScanComplete;
    c->DeliverAfterScan = 1;
    return 0;
  }
  c->ScanStateBits &= ~kScanComplete;
  // A reference, so the changes below carry over to the next scan. 0 and 1 hold back delivery
  // until the image is complete. A count of 3 delivers after two incomplete scans, going 3, 2, 1,
  // and then waits. -2 delivers after each scan, and -1 turns into it for a multi-scan sequential
  // frame.
  int32_t& count = c->ScanCount;
  if (count == -1 && (c->Flags & kDctFlagMultiScan))
    count = -2;
  if (count == -2) {
    c->DeliverAfterScan = 1;
  } else if (count == 0) {
    count = 1;
    c->DeliverAfterScan = 0;
  } else if (count == 1) {
    c->DeliverAfterScan = 0;
  } else if (count > 1) {
    c->DeliverAfterScan = 1;
    count--;
  } else {
    // For -1 in a progressive frame, a scan is delivered when it includes the first component and
    // is not a refinement.
    bool hasFirst = false;
    for (int32_t j = 0; j < ns; j++)
      hasFirst = hasFirst || c->ScanComponents[1 + j] == 0;
    c->DeliverAfterScan = hasFirst && c->ScanAh == 0 && (c->ScanSs == 0 || c->ScanSe > 0);
  }
  return 0;
}

// Stores the tables of a segment, or of the built-in payload, in DcSpecStore and AcSpecStore as 16
// counts followed by the symbols. A class byte of 0 to 3 is a DC table and 0x10 to 0x13 an AC
// table.
int32_t JpegParseDht(DctCodec* c) {
  const uint8_t* p = c->SegmentBuffer;
  int32_t n = c->SegmentLength;
  if (n > 833 && c->SegmentPosition >= 0)
    return VK_ERR_FORMAT;
  int32_t pos = 0;
  while (pos < n) {
    if (n - pos < 17)
      return VK_ERR_FORMAT;
    int32_t classId = p[pos];
    bool dc = classId <= 3;
    if (!dc && (classId < 0x10 || classId > 0x13))
      return VK_ERR_FORMAT;
    int32_t total = 0;
    for (int i = 0; i < 16; i++)
      total += p[pos + 1 + i];
    if (!dc && total > 256)
      return VK_ERR_CODEC_TOO_MANY_TABLES;
    int32_t available = n - pos - 17;
    uint8_t counts[16];
    memcpy(counts, p + pos + 1, 16);
    int32_t kept = total;
    // A DC table has at most 17 useful symbols, the difference sizes 0 to 16.
    if (dc && total > 17) {
      // Some lossless writers pad a DC table with codes for sizes no
      // difference has (above 16): their codes come last and are dropped.
      bool padding = total <= available;
      for (int32_t k = 17; k < total && padding; k++)
        padding = p[pos + 17 + k] > 16;
      if (!padding)
        return VK_ERR_CODEC_TABLE_MISSING;
      // Symbols are ordered by code length, so dropping the last ones means lowering the counts
      // from the longest length down. With 20 symbols, 3 are taken off this way and the first 17
      // stay in step with the counts.
      for (int32_t len = 15, drop = total - 17; len >= 0 && drop > 0; len--) {
        int32_t d = counts[len] < drop ? counts[len] : drop;
        counts[len] = static_cast<uint8_t>(counts[len] - d);
        drop -= d;
      }
      kept = 17;
    }
    uint8_t* slot = dc ? c->DcSpecStore[classId & 3] : c->AcSpecStore[classId & 3];
    // Clears the slot first so that no symbols of a longer earlier table remain behind the new
    // ones.
    memset(slot, 0, dc ? kDctDcSpecBytes : kDctAcSpecBytes);
    memcpy(slot, counts, 16);
    memcpy(slot + 16, p + pos + 17, kept < available ? kept : available);
    // A 0xFF among the symbols is a marker the table swallowed: read on from it.
    int32_t scan = kept < available ? kept : available;
    for (int32_t k = 0; k < scan; k++) {
      // An FF as the last symbol of a complete table is accepted. This runs before the check for a
      // short segment, so a table cut off by a swallowed marker can still be recovered from.
      if (p[pos + 17 + k] == 0xFF && (k < kept - 1 || kept > available)) {
        c->DhtSeen = 1;
        if (c->SegmentPosition < 0)
          return VK_ERR_FORMAT;
        // The stream goes back to that FF: for the first table and k = 12 this is 29 bytes into
        // the payload. The rest of the segment is not parsed.
        return c->SeekRead(c->SegmentPosition + pos + 17 + k, 0);
      }
    }
    if (total > available)
      return VK_ERR_FORMAT;
    // Advances by total rather than kept, so dropped padding symbols are stepped over too.
    pos += 17 + total;
  }
  c->DhtSeen = 1;
  return 0;
}

int32_t JpegParseDqt(DctCodec* c) {
  const uint8_t* p = c->SegmentBuffer;
  int32_t n = c->SegmentLength;
  // Four tables with 16-bit entries, at 1 + 128 bytes each, make 516.
  if (n > 516)
    return VK_ERR_CODEC_NO_TABLE;
  int32_t pos = 0;
  // 65 bytes is the size of the smallest table; a shorter rest is ignored.
  while (n - pos >= 65) {
    int32_t id = p[pos] & 0x0F;
    bool wide = (p[pos] >> 4) != 0;
    if (id >= 4)
      return VK_ERR_CODEC_NO_TABLE;
    if (!c->QuantTable[id])
      c->QuantTable[id] = c->QuantStore[id];
    int32_t* table = c->QuantTable[id];
    pos++;
    for (int k = 0; k < 64; k++) {
      // A table that runs past the segment is filled with zeros.
      int32_t v = 0;
      if (wide) {
        if (pos + 2 * k + 1 < n)
          v = static_cast<int32_t>(Be16(p + pos + 2 * k));
      } else if (pos + k < n) {
        v = p[pos + k];
      }
      table[k] = v;
    }
    // A wide table that was cut short takes pos beyond n, which makes the loop condition negative
    // and ends the walk.
    pos += wide ? 128 : 64;
  }
  c->DqtSeen = 1;
  return 0;
}

// Writes the interval through field, so the caller chooses where it goes; a segment too short to
// hold it leaves field alone.
int32_t JpegParseDri(DctCodec* c, int32_t* field) {
  if (c->SegmentLength < 2)
    return VK_ERR_FORMAT;
  *field = static_cast<int32_t>(Be16(c->SegmentBuffer));
  c->Flags3 &= static_cast<uint8_t>(~0x20);
  return 0;
}

// Reads from the start of a stream up to its first SOS or to EOI and returns 0 for both;
// LastMarker is updated for neither. With strict set, a stream has to open with SOI, SOS or COM,
// or else an SOI is searched for.
int32_t JpegReadHeaders(DctCodec* c, int32_t strict) {
  c->JfifSeen = 0;
  for (int i = 0; i < 4; i++)
    c->QuantSelector[i] = c->DcSelector[i] = c->AcSelector[i] = 0;
  c->DhtSeen = c->DqtSeen = 0;
  c->LastMarker = 0;
  c->Arithmetic = 0;
  ArithmeticDefaultConditioning(c);
  if (!c->ReadCallback)
    return VK_ERR_CODEC_NO_READ_CALLBACK;
  uint8_t b[2];
  int32_t status = c->ReadBytes(b, 2);
  if (status != 0)
    return status;
  // D0 CF 11 E0 opens a compound file. If the second pair differs, the walk goes on with that
  // pair.
  if (b[0] == 0xD0 && b[1] == 0xCF) {
    if ((status = c->ReadBytes(b, 2)) != 0)
      return status;
    if (b[0] == 0x11 && b[1] == 0xE0)
      return VK_ERR_FORMAT;  // a compound file
  }
  auto startsLoop = [strict](const uint8_t* v) {
    return v[0] == 0xFF && (v[1] == 0xD8 || v[1] == 0xDA || v[1] == 0xFE || !strict);
  };
  if (!startsLoop(b)) {
    int32_t required = -1;
    // After 0x18 the next byte has to be 0x9C for the search to go on. Otherwise an FF in second
    // place may already belong to the SOI, so it is given back first.
    if (b[0] == 0x18)
      required = 0x9C;
    else if (b[1] == 0xFF && (status = c->SeekReadRelative(-1)) != 0)
      return status;
    if ((status = FindSoi(c, required)) != 0)
      return status;
    if ((status = c->ReadBytes(b, 2)) != 0)
      return status;
    if (!startsLoop(b))
      return VK_ERR_FORMAT;
  }
  // At the top of the loop b holds the next two bytes of the stream, so every path that continues
  // has to refill it.
  for (;;) {
    // A single zero in front of a marker is skipped by shifting the pair by one byte.
    if (b[0] == 0x00 && b[1] == 0xFF) {
      b[0] = 0xFF;
      if ((status = c->ReadBytes(b + 1, 1)) != 0)
        return status;
    }
    // Stray bytes are tolerated right behind a DHT, whose length may be wrong; elsewhere they are
    // an error. FF FF is fill. Stepping back one byte keeps a marker that starts at b[1] from
    // being missed.
    if (b[0] != 0xFF || b[1] == 0xFF) {
      if (b[0] != 0xFF && c->LastMarker != 0xC4)
        return VK_ERR_FORMAT;
      if ((status = c->SeekReadRelative(-1)) != 0 || (status = JpegResync(c)) != 0 ||
          (status = c->ReadBytes(b, 2)) != 0)
        return status;
      continue;
    }
    int32_t marker = b[1];
    c->SegmentLength = 0;
    if (HasLength(marker)) {
      status = ReadPayload(c);
      if (status == 1) {
        if ((status = JpegResync(c)) != 0 || (status = c->ReadBytes(b, 2)) != 0)
          return status;
        continue;
      }
      if (status != 0)
        return status;
    }
    int32_t resync = 0;
    switch (marker) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC9:
    case 0xCA:
      status = ParseFrameMarker(c, marker);
      resync = 1;
      break;
    case 0xCC:
      status = JpegParseDac(c);
      break;
    case 0xC4:
      if (c->SegmentLength > 833) {
        // As the last step of the "WANG" countdown an oversized DHT is passed over unparsed, and
        // the reader moves on to the first tile.
        if (c->WangCounter == 1 && c->TileCount > 0) {
          WangStep(c, 1);
          break;
        }
        return VK_ERR_FORMAT;
      }
      status = JpegParseDht(c);
      WangStep(c, 1);
      break;
    case 0xDB:
      status = JpegParseDqt(c);
      break;
    case 0xDC:
      if (c->SegmentLength < 2)
        return VK_ERR_FORMAT;
      c->ImageHeight = Be16(c->SegmentBuffer);
      c->FrameHeight = static_cast<int32_t>(c->ImageHeight);
      break;
    case 0xDD:
      status = JpegParseDri(c, &c->RestartInterval);
      c->RestartIntervalFromStream = 1;
      break;
    case 0xFE:
      status = ParseCom(c);
      break;
    case 0xD8:
      break;
    case 0xD9:
      return 0;
    case 0xDA:
      status = JpegParseSos(c);
      // JpegParseSos has to come first, as EndOfHeaders may overwrite the segment buffer and may
      // need the position of the scan data.
      if (status == 0)
        status = EndOfHeaders(c);
      if (status == 0 && c->MarkerCallback)
        status = c->MarkerCallback(c, marker, c->SegmentLength, c->SegmentBuffer, 0);
      return status;
    default:
      if (marker >= 0xE0 && marker <= 0xEF) {
        ParseApp(c, marker);
        if (marker == 0xE2 && c->IccChunkCallback &&
            (status = c->IccChunkCallback(c, marker, c->SegmentLength, c->SegmentBuffer, 0)) != 0)
          return status;
        // Has to be raised before the resync below, which fails with a limit of 0.
        c->MarkerSearchLimit = 150000;
        resync = 1;
      } else if ((marker >= 0xD0 && marker <= 0xD7) || (marker >= 0xF0 && marker <= 0xFD)) {
        resync = 1;
      } else {
        return VK_ERR_FORMAT;
      }
      break;
    }
    if (status != 0)
      return status;
    // SOI is not recorded, so LastMarker still names the segment before it.
    if (marker != 0xD8)
      c->LastMarker = marker;
    if (c->MarkerCallback) {
      status = c->MarkerCallback(c, marker, c->SegmentLength, c->SegmentBuffer, resync);
      if (status != 0)
        return status;
    } else if (marker == 0xD8 || marker == 0xDC || marker == 0xDD) {
      SeekFirstTileIfPassed(c);
    }
    // Comes after the callback, which also receives the resync flag.
    if (resync && (status = JpegResync(c)) != 0)
      return status;
    if ((status = c->ReadBytes(b, 2)) != 0)
      return status;
  }
}

// Reads a block of tables confined to length bytes from position. seenBits collects 1 for a DHT, 2
// for a DQT and 4 for an SOS. Unlike JpegReadHeaders it does not reset the selectors or the seen
// flags, so tables add to what the context already holds.
int32_t JpegReadTables(DctCodec* c, int64_t position, int64_t length, int32_t* seenBits) {
  *seenBits = 0;
  int32_t status = c->SeekRead(position, length);
  if (status != 0)
    return status;
  int64_t end = position + length;
  // A marker with nothing behind it has no use here, so the walk stops at two bytes or fewer.
  while (end - c->IoPosition() > 2) {
    uint8_t b[2];
    if ((status = c->ReadBytes(b, 2)) != 0)
      return status;
    if (b[0] != 0xFF)
      return VK_ERR_FORMAT;
    int32_t marker = b[1];
    if (marker == 0xFF) {
      if ((status = c->SeekReadRelative(-1)) != 0 || (status = JpegResync(c)) != 0)
        return status;
      continue;
    }
    if (marker == 0xD8)
      continue;
    if (marker == 0xD9)
      return 0;
    if (marker == 0xF7 || marker == 0xF8)
      return VK_ERR_CMP_1588;
    if (marker >= 0xD0 && marker <= 0xD7) {
      if ((status = JpegResync(c)) != 0)
        return status;
      continue;
    }
    uint8_t len[2];
    if ((status = c->ReadBytes(len, 2)) != 0)
      return status;
    int64_t n = Be16(len);
    // The position is already past the length word, hence the -2. A segment has to end within the
    // block.
    if (n < 2 || c->IoPosition() - 2 + n > end)
      return VK_ERR_FORMAT;
    c->SegmentLength = static_cast<int32_t>(n - 2);
    c->SegmentPosition = c->IoPosition();
    if (c->SegmentLength && (status = c->ReadBytes(c->SegmentBuffer, static_cast<uint32_t>(n - 2))) != 0)
      return status;
    switch (marker) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
      if ((status = ParseFrameMarker(c, marker)) != 0)
        return status;
      if (end - c->IoPosition() <= 2)
        return 0;
      break;
    case 0xC4:
      if (c->SegmentLength > 833)
        return VK_ERR_FORMAT;
      if ((status = JpegParseDht(c)) != 0)
        return status;
      *seenBits |= 1;
      break;
    case 0xDB:
      if ((status = JpegParseDqt(c)) != 0)
        return status;
      *seenBits |= 2;
      break;
    case 0xDC:
      if (c->SegmentLength >= 2)
        c->ImageHeight = Be16(c->SegmentBuffer), c->FrameHeight = static_cast<int32_t>(c->ImageHeight);
      break;
    case 0xDD:
      if ((status = JpegParseDri(c, &c->RestartInterval)) != 0)
        return status;
      break;
    case 0xFE:
      if ((status = ParseCom(c)) != 0)
        return status;
      break;
    case 0xDA:
      *seenBits |= 4;
      // Ends the walk with the stream at the start of the scan data.
      return JpegParseSos(c);
    default:
      if (marker >= 0xE0 && marker <= 0xEF) {
        ParseApp(c, marker);
        if ((status = JpegResync(c)) != 0)
          return status;
        break;
      }
      return VK_ERR_FORMAT;
    }
  }
  return 0;
}

// Reads a stream that may lack its own frame header. The reset makes JpegParseSos accept selectors
// by position, so ComponentCount has to be set beforehand. Misplaced bytes are errors here, except
// behind a comment, where ParseCom may search for the next marker.
int32_t JpegReadEmbeddedMarkers(DctCodec* c) {
  int32_t status = JpegResetComponentIds(c);
  if (status != 0)
    return status;
  for (int i = 0; i < 4; i++)
    c->QuantSelector[i] = c->DcSelector[i] = c->AcSelector[i] = 0;
  c->DhtSeen = c->DqtSeen = 0;
  bool first = true;
  for (;;) {
    uint8_t b[2];
    if ((status = c->ReadBytes(b, 2)) != 0)
      return status;
    if (b[0] != 0xFF)
      return VK_ERR_FORMAT;
    int32_t marker = b[1];
    // The callback is told of an SOI once, before the first segment, whether or not the stream has
    // one.
    if (first && c->MarkerCallback) {
      first = false;
      if ((status = c->MarkerCallback(c, 0xD8, 0, c->SegmentBuffer, 0)) != 0)
        return status;
    }
    if (marker == 0xFF) {
      if ((status = c->SeekReadRelative(-1)) != 0)
        return status;
      continue;
    }
    if (marker == 0xD8)
      continue;
    if (marker == 0xD9)
      return 0;
    if (!HasLength(marker))
      return VK_ERR_FORMAT;
    status = ReadPayload(c);
    if (status == 1)
      return VK_ERR_FORMAT;
    if (status != 0)
      return status;
    switch (marker) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
      if (marker == 0xC2)
        c->Flags |= kDctFlagProgressive;
      status = JpegParseSof(c, 0);
      break;
    case 0xC4:
      status = c->SegmentLength > 833 ? VK_ERR_FORMAT : JpegParseDht(c);
      break;
    case 0xDB:
      status = JpegParseDqt(c);
      break;
    case 0xDC:
      if (c->SegmentLength >= 2)
        c->ImageHeight = Be16(c->SegmentBuffer), c->FrameHeight = static_cast<int32_t>(c->ImageHeight);
      break;
    case 0xDD:
      status = JpegParseDri(c, &c->RestartInterval);
      break;
    case 0xFE:
      // Called before ParseCom, which may move the stream position away from the end of the
      // comment.
      if (c->MarkerCallback &&
          (status = c->MarkerCallback(c, marker, c->SegmentLength, c->SegmentBuffer, 1)) != 0)
        return status;
      status = ParseCom(c);
      break;
    case 0xDA:
      // One kind of table is enough, as the other may already be in the context.
      if (!c->DhtSeen && !c->DqtSeen)
        return VK_ERR_FORMAT;
      status = JpegParseSos(c);
      if (status == 0)
        PointTables(c);
      return status;
    default:
      return VK_ERR_FORMAT;
    }
    if (status != 0)
      return status;
  }
}

// Leaves the stream on the FF of the marker, so the next read returns it whole. Both of its bytes
// must lie within byteLimit, and prev starts at 0 so that a lone second byte at the start does not
// match.
int32_t JpegFindMarker(DctCodec* c, int32_t byteLimit, int32_t marker) {
  uint8_t prev = 0, b = 0;
  for (int32_t read = 0; read < byteLimit; read++) {
    int32_t status = c->ReadBytes(&b, 1);
    if (status != 0)
      return status;
    if (prev == 0xFF && b == marker)
      return c->SeekReadRelative(-2);
    prev = b;
  }
  return VK_ERR_FORMAT;
}
