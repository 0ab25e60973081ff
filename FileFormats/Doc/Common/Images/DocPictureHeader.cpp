// Picture headers of DOC stories: the PICF of an inline picture with the
// OfficeArt records that follow it in the Data stream (shape properties and
// the BLIP's place), the FFData of check boxes and drop-downs, and the
// prepared pictures of OLE objects. Every length read is held to the
// picture's own extent.
#include <algorithm>
#include <cstring>

#include "DecrypterBinary.h"
#include "DocPictures.h"
#include "DocText.h"
#include "DrawText.h"
#include "Read.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

// Turns the header at a run's picture location into a DocPictureRecord and a size for the
// character. DocPictures_ReadPictureHeader attaches a fresh record to the character, then takes
// one of three paths: the size of a prepared OLE object, a PICF whose OfficeArt records FindBlip
// walks, or form field data read by ReadCheckBox or ReadDropDown. The helpers share one stream
// handle and its position, so each must leave that position where its caller expects to go on.
// Property tables are read whole before they change the record, and whatever is hung on the record
// is released by DocPictures_Free.
constexpr int kPicfSize = 68;
constexpr uint16_t kMmShape = 100;
constexpr uint32_t kFfDataVersion = 0xFFFFFFFFu;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, since a set high bit would not fit in a
// signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Succeeds only when the stream reports exactly the position asked for; a negative target is
// refused before the call.
bool Seek(VKRHANDLE h, int64_t at) { return at >= 0 && V_RedirectedTempFileSeek(h, at, VK_SEEK_SET) == at; }
// A short read counts as failure, and a read of zero bytes succeeds without touching the stream.
bool Read(VKRHANDLE h, void* buffer, uint32_t n) {
  return n == 0 || V_RedirectedTempFileRead(h, buffer, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
}
int64_t Tell(VKRHANDLE h) { return V_RedirectedTempFileSeek(h, 0, VK_SEEK_CUR); }
bool Skip(VKRHANDLE h, int64_t n) {
  const int64_t at = Tell(h);
  return at >= 0 && Seek(h, at + n);
}

// A request for zero bytes asks for one, so a null result means failure alone. The status is
// written only then, and callers must start it at success.
void* Alloc(size_t bytes, int32_t* status) {
  void* block = V_LocalAllocInit(1, bytes ? bytes : 1, __LINE__, __FILE__);
  if (!block) *status = Doc_ReportAllocationFailure(bytes);
  return block;
}

void FreeBlock(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

// Signed 16.16 fixed point: 0x00018000 gives 1.5 and 0xFFFF8000 gives -0.5.
double Fixed(uint32_t v) { return static_cast<int32_t>(v) / 65536.0; }

// Casting an out-of-range double to an integer is undefined, so such values become 0. The negated
// test catches NaN as well, because every comparison with it is false.
int32_t Truncate(double v) {
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}

// Properties are applied in table order, so a repeated value replaces the earlier one, while the
// flags are only ever set to 1 and never cleared by a later entry.
void ApplyProp(DocPictureRecord* p, const DocShapeProp& e) {
  const uint32_t v = e.value;
  switch (e.pid) {
    case 4: p->rotation = Fixed(v); break;
    case 192:
      if (e.complex && e.complexSize >= 2) {
        int32_t status = 0;
        auto* text = static_cast<uint16_t*>(Alloc(e.complexSize, &status));
        if (!text) break;
        std::memcpy(text, e.complex, e.complexSize);
        // The old text is released only once its replacement exists, so a repeated property
        // neither leaks nor leaves a dangling pointer.
        FreeBlock(p->wordArtText);
        p->wordArtText = text;
        p->wordArtLength = static_cast<int32_t>(e.complexSize / 2);
      }
      break;
    case 195: p->fontSize = static_cast<int32_t>(v / 65536); break;
    case 197:
      if (e.complex) {
        // fontName holds 32 units and gets no terminator when full, so a 40-unit name is cut to 32
        // and readers must go by fontNameLength.
        const int32_t units = static_cast<int32_t>(std::min<uint32_t>(e.complexSize / 2, 32));
        std::memcpy(p->fontName, e.complex, static_cast<size_t>(units) * 2);
        p->fontNameLength = units;
      }
      break;
    case 255: {
      // A boolean counts only when its own bit and the matching "in use" bit 16 places higher are
      // both set: 0x00200020 turns bold on, 0x00000020 alone does nothing.
      auto on = [v](int bit) { return ((v >> bit) & 1) && ((v >> (bit + 16)) & 1); };
      if (on(14)) p->gtext = 1;
      if (on(10)) p->stretch = 1;
      if (on(5)) p->bold = 1;
      if (on(4)) p->italic = 1;
      if (on(3)) p->underline = 1;
      break;
    }
    case 256: p->cropTop = Fixed(v); p->hasCrop = 1; break;
    case 257: p->cropBottom = Fixed(v); p->hasCrop = 1; break;
    case 258: p->cropLeft = Fixed(v); p->hasCrop = 1; break;
    case 259: p->cropRight = Fixed(v); p->hasCrop = 1; break;
    case 319:
      // The same pairing written as masks: 0x40004 is bit 2 together with bit 18, so both must be
      // present.
      if ((v & 0x40004u) == 0x40004u) p->grayscale = 1;
      if ((v & 0x20002u) == 0x20002u) p->bilevel = 1;
      break;
    case 384: p->fillType = static_cast<int32_t>(v); break;
    // Bit 28 marks a system colour index instead of an RGB value; it is stored as -1, the value
    // FindBlip also starts from.
    case 385: p->fillColor = (v & 0x10000000u) ? -1 : static_cast<int32_t>(v); break;
    case 915: p->pctHR = static_cast<int32_t>(v); break;
    case 916: p->alignHR = static_cast<int32_t>(v); break;
    case 917: p->heightHR = v; break;
    case 918: p->widthHR = v; break;
    case 959:
      if ((v & 0x20002000u) == 0x20002000u) p->standardHR = 1;
      if ((v & 0x10001000u) == 0x10001000u) p->noshadeHR = 1;
      if ((v & 0x8000800u) == 0x8000800u) p->horizRule = 1;
      break;
    default: break;
  }
}

}  // namespace

void DocPictures_FreeProps(DocShapeProp* props, int32_t count) {
  if (!props) return;
  for (int32_t i = 0; i < count; ++i) FreeBlock(props[i].complex);
  FreeBlock(props);
}

// Works in three passes: the six-byte entries, the complex data that follows them in the same
// order, then the application to the picture. A failure in the first two leaves the picture
// untouched. Once entries have been read, the stream is put back where it stood on success and
// failure alike, so the caller must step over the table itself.
int32_t DocPictures_ReadShapeProps(VKRHANDLE data, DocPictureRecord* picture, int32_t count, uint64_t limit) {
  if (!picture || count < 0) return VK_ERR_INVALID_PARAMETER;
  const int64_t noted = Tell(data);
  if (count == 0) return VK_SUCCESS;
  // The entries and their complex data share the record's bytes.
  if (static_cast<uint64_t>(count) * 6 > limit) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* props = static_cast<DocShapeProp*>(Alloc(sizeof(DocShapeProp) * static_cast<size_t>(count), &status));
  if (!props) return status;
  // Budget for complex data alone: with a limit of 100 and 10 entries, 40 bytes remain.
  uint64_t left = limit - static_cast<uint64_t>(count) * 6;
  auto fail = [&](int32_t code) {
    Seek(data, noted);
    DocPictures_FreeProps(props, count);
    return code;
  };
  for (int32_t i = 0; i < count; ++i) {
    uint8_t entry[6];
    if (!Read(data, entry, 6)) return fail(VK_ERR_FILE_READ);
    const uint16_t id = U16(entry);
    // The id word packs three things: 0x80C0 is property 192 with fComplex set and fBid clear.
    props[i].pid = id & 0x3FFF;
    props[i].fBid = (id >> 14) & 1;
    props[i].fComplex = (id >> 15) & 1;
    props[i].value = U32(entry + 2);
  }
  for (int32_t i = 0; i < count; ++i) {
    DocShapeProp& e = props[i];
    if (!e.fComplex || e.value <= 5) continue;
    uint8_t head[6];
    if (left < 6 || !Read(data, head, 6)) return fail(VK_ERR_FILE_READ);
    // The first six bytes are read ahead because an array's stated size may leave out its own
    // six-byte header. An element size of 0xFFF0 marks that case: a value of 40 then means 46
    // bytes in the stream.
    const uint64_t size = static_cast<uint64_t>(e.value) + (U16(head + 4) == 0xFFF0 ? 6 : 0);
    // A size the record cannot hold is a damaged table, never an allocation.
    if (size > left) return fail(VK_ERR_FILE_READ);
    e.complex = static_cast<uint8_t*>(Alloc(static_cast<size_t>(size), &status));
    if (!e.complex) return fail(status);
    e.complexSize = static_cast<uint32_t>(size);
    // The bytes read ahead go back in front of the rest. Size is at least 6 here, as values up to
    // 5 were passed over, so the subtraction below cannot wrap.
    std::memcpy(e.complex, head, 6);
    if (!Read(data, e.complex + 6, static_cast<uint32_t>(size - 6))) return fail(VK_ERR_FILE_READ);
    left -= size;
  }
  for (int32_t i = 0; i < count; ++i) ApplyProp(picture, props[i]);
  Seek(data, noted);
  DocPictures_FreeProps(props, count);
  return VK_SUCCESS;
}

// Searches for the type text as UTF-16LE, 22 characters in 44 bytes, at odd and even offsets
// alike, since nothing fixes its alignment in the block.
int32_t DocPictures_IsScriptObject(VKRHANDLE data, uint32_t count, const DocPictureRecord* picture) {
  if (count == 0 || !picture) return 0;
  static const char kType[] = "type=\"text/javascript\"";
  uint8_t wanted[44];
  for (int i = 0; i < 22; ++i) {
    wanted[2 * i] = static_cast<uint8_t>(kType[i]);
    wanted[2 * i + 1] = 0;
  }
  bool found = false;
  uint8_t buffer[4096];
  // Read in pieces with an overlap of the text's length, so that no block size is allocated.
  uint32_t kept = 0;
  while (count > 0 && !found) {
    const uint32_t n = std::min<uint32_t>(count, sizeof buffer - kept);
    if (!Read(data, buffer + kept, n)) break;
    count -= n;
    const uint32_t have = kept + n;
    for (uint32_t i = 0; i + 45 <= have && !found; ++i)
      if (buffer[i] == 't' && buffer[i + 2] == 'y' && buffer[i + 4] == 'p' && buffer[i + 6] == 'e')
        found = std::memcmp(buffer + i, wanted, 44) == 0;
    // The scan stops 45 bytes before the end of what is held, so the last 44 starting points are
    // untried. Moving them to the front lets a text split between two pieces be found, and leaves
    // room for 4052 new bytes.
    kept = std::min<uint32_t>(have, 44);
    std::memmove(buffer, buffer + have - kept, kept);
  }
  // After an early match the rest of the block is still stepped over.
  if (count > 0) Skip(data, count);
  // Relies on the goal sizes being set already; ReadPictureHeader stores them before it calls
  // FindBlip.
  return found && picture->goalWidth <= 350 && picture->goalHeight <= 250 ? 1 : 0;
}

// Walks the records as one flat list, with start and the stream position advancing together. start
// counts from the picture location, not from the beginning of the stream. Shape flags and
// properties are gathered on the way, so they are kept even when no BLIP turns up.
int64_t DocPictures_FindBlip(VKRHANDLE data, int64_t location, int64_t start, int64_t end, DocPictureRecord* p) {
  if (!p) return -1;
  p->fillColor = -1;
  p->fillOpacity = 1.0;
  p->format = 0;
  if (!Seek(data, location + start)) return -1;
  while (start + 8 <= end) {
    uint8_t head[8];
    if (!Read(data, head, 8)) return -1;
    const uint16_t instance = U16(head) >> 4;
    const uint16_t type = U16(head + 2);
    const uint32_t length = U32(head + 4);
    const int64_t bodyEnd = start + 8 + static_cast<int64_t>(length);
    // Seeks to an absolute end, so it does not matter how much of the body a branch has read.
    auto skipRest = [&]() { return Seek(data, location + bodyEnd) ? (start = bodyEnd, true) : false; };
    // Containers: only the 8-byte header is passed, so the next record read is the first child.
    if (type >= 0xF000 && type <= 0xF005) {
      start += 8;
    } else if (type == 0xF007) {
      uint8_t fixed[34];
      if (!Read(data, fixed, 34)) return -1;
      const uint8_t cbName = fixed[33];
      if (!Skip(data, 2 + cbName)) return -1;
      // The 8-byte header, 36 fixed bytes and the name. The BLIP stored inside the entry comes
      // right after, so with an empty name start moves by 44, not by the record's whole length.
      start += cbName + 44;
    } else if (type == 0xF008) {
      if (!Skip(data, 8)) return -1;
      start += 16;
    } else if (type == 0xF009) {
      if (!Skip(data, 16)) return -1;
      start += 24;
    } else if (type == 0xF00A) {
      uint8_t body[8];
      if (length < 8 || !Read(data, body, 8)) return -1;
      if (body[4] & 0x10) p->oleShape = 1;
      if (body[4] & 0x40) p->flipH = 1;
      if (body[4] & 0x80) p->flipV = 1;
      if (!skipRest()) return -1;
    } else if (type == 0xF00B || type == 0xF122) {
      // Bounded by the record's end and the picture's end, whichever comes first, and 0 when the
      // body starts beyond them.
      const uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(0, std::min(bodyEnd, end) - start - 8));
      const int32_t status = DocPictures_ReadShapeProps(data, p, instance, limit);
      // A bad 0xF00B table only loses its properties and the search goes on; a bad 0xF122 table
      // ends it.
      if (type == 0xF122 && status != VK_SUCCESS) return -1;
      if (type == 0xF122 && !p->scriptObject) {
        if (Seek(data, location + start + 8))
          p->scriptObject = DocPictures_IsScriptObject(data, static_cast<uint32_t>(limit), p);
      }
      if (!skipRest()) return -1;
    } else if (type == 0xF006 || (type >= 0xF00D && type <= 0xF011)) {
      if (!skipRest()) return -1;
    } else if (type >= 0xF01A && type <= 0xF01C) {
      static const int32_t kFormats[] = {116, 15, 56};
      static const uint16_t kTwoUid[] = {0x3D5, 0x217, 0x543};
      p->format = kFormats[type - 0xF01A];
      // Metafile data follows the 8-byte header, a 16-byte UID and a 34-byte metafile header, 58
      // in all. The listed instance values mean a second UID, which makes it 74.
      return start + (instance == kTwoUid[type - 0xF01A] ? 74 : 58);
    } else if (type == 0xF01D || type == 0xF01E || type == 0xF01F) {
      static const int32_t kFormats[] = {10, 75, 6};
      static const uint16_t kTwoUid[] = {0x46B, 0x6E1, 0x7A9};
      p->format = kFormats[type - 0xF01D];
      // Bitmaps have a single tag byte after the UID: 8 + 16 + 1 = 25, or 41 with a second UID.
      return start + (instance == kTwoUid[type - 0xF01D] ? 41 : 25);
    } else {
      // An unknown type ends the search, as its length cannot be relied on to lead to another
      // record.
      return -1;
    }
  }
  return -1;
}

namespace {

// An Xstz: its length, the characters and a two-byte terminator.
bool SkipXstz(VKRHANDLE h) {
  uint8_t n[2];
  return Read(h, n, 2) && Skip(h, 2 * static_cast<int64_t>(U16(n)) + 2);
}

bool ReadU16(VKRHANDLE h, uint16_t* v) {
  uint8_t b[2];
  if (!Read(h, b, 2)) return false;
  *v = U16(b);
  return true;
}

// Takes twips and stores them in the reader's fine and pixel units; baseHeight uses the fixed
// kDocTwipsPerPixel instead, so it does not follow the reader's resolution.
int32_t PictureSize(const DocReader* reader, DocCharRecord* c, double width, double height) {
  c->fineWidth = Truncate(width / reader->units.fineDivisor);
  c->width = Truncate(width / reader->units.pixelDivisor);
  c->baseHeight = Truncate(height / kDocTwipsPerPixel);
  c->height = Truncate(height / reader->units.pixelDivisor);
  return VK_SUCCESS;
}

vkdrw::Engine* MeasureEngine(const DocReader* reader) { return reader->layout ? reader->layout->engine : nullptr; }

// Expects the stream just after the version and bits words of the form field data.
int32_t ReadCheckBox(const DocReader* reader, VKRHANDLE h, DocCharRecord* c, const DocRunRecord* run,
                     DocPictureRecord* p, uint16_t bits) {
  uint16_t cch = 0, hps = 0, wDef = 0;
  if (!ReadU16(h, &cch) || !ReadU16(h, &hps) || !SkipXstz(h) || !ReadU16(h, &wDef)) return VK_ERR_FILE_READ;
  c->kind = kDocCharCheckBox;
  const int32_t iRes = (bits >> 2) & 31;
  p->checkBoxSize = ((bits >> 10) & 1) ? hps : run->size;
  // A result of 25 means the user has not changed the field, so the default decides. Bits of
  // 0x0065 give type 1 and result 25, hence wDef; 0x0005 gives result 1, checked.
  p->checked = static_cast<uint8_t>(iRes == 25 ? wDef : iRes);
  DrawFontDesc font = run->fontDesc;
  // Sizes are in half-points, so 24 is measured as 12 points.
  font.logHeight = DocText_PointsToPixelHeight(&font.height, p->checkBoxSize / 2.0, reader->units.dpi);
  DrawTextSize size{0, 0};
  DrawObjs_MeasureText(MeasureEngine(reader), "\r", 1, &font, &size);
  const double k = size.height;
  c->baseHeight = c->height = c->width = k;
  // Pixels go back to twips through pixelDivisor before the division into fine units, matching
  // PictureSize.
  c->fineWidth = k * reader->units.pixelDivisor / reader->units.fineDivisor;
  return VK_SUCCESS;
}

int32_t ReadDropDown(const DocReader* reader, VKRHANDLE h, DocCharRecord* c, const DocRunRecord* run,
                     DocPictureRecord* p, uint16_t bits) {
  uint16_t cch = 0, hps = 0, wDef = 0;
  if (!ReadU16(h, &cch) || !ReadU16(h, &hps) || !SkipXstz(h) || !ReadU16(h, &wDef)) return VK_ERR_FILE_READ;
  // Five more strings stand between the default value and the list of entries.
  for (int i = 0; i < 5; ++i)
    if (!SkipXstz(h)) return VK_ERR_FILE_READ;
  uint16_t mark = 0;
  if (!ReadU16(h, &mark)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  // Without this mark there is no list: the character is still a drop-down, but has no entries and
  // gets no size here.
  if (mark == 0xFFFF) {
    uint16_t count = 0;
    if (!ReadU16(h, &count) || !Skip(h, 2)) return VK_ERR_FILE_READ;
    if (count > 0) {
      p->entries = static_cast<DocDropDownEntry*>(Alloc(sizeof(DocDropDownEntry) * count, &status));
      if (!p->entries) return status;
    }
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t length = 0;
      if (!ReadU16(h, &length)) return VK_ERR_FILE_READ;
      auto* text = static_cast<uint16_t*>(Alloc((static_cast<size_t>(length) + 1) * 2, &status));
      if (!text) return status;
      if (!Read(h, text, 2u * length)) {
        // The text is not in the table yet, so DocPictures_Free would not reach it.
        FreeBlock(text);
        return VK_ERR_FILE_READ;
      }
      p->entries[i] = DocDropDownEntry{text, length};
      // Raised entry by entry, so after a failure part-way DocPictures_Free releases just the
      // texts already stored.
      p->entryCount = i + 1;
    }
  }
  c->kind = kDocCharDropDown;
  const int32_t iRes = (bits >> 2) & 31;
  p->selected = iRes == 25 ? wDef : iRes;
  // A selection outside the list leaves the character's size as it was.
  if (p->selected >= 0 && p->selected < p->entryCount) {
    const DocDropDownEntry& e = p->entries[p->selected];
    OfficeDecrypter::UINT16ORWIDE_2_UTF8 utf8;
    utf8.FromUtf16(e.text, e.length);
    // In the run's font at its size: no text character of the run may have
    // been measured yet to set its height.
    const DrawFontDesc font = DocText_RunFontAt(run, kDocLayoutDpi);
    DrawTextSize size{0, 0};
    if (utf8.Utf8())
      DrawObjs_MeasureText(MeasureEngine(reader), utf8.Utf8(), static_cast<int32_t>(utf8.Length()), &font, &size);
    c->baseHeight = c->height = size.height;
    c->width = size.width;
    c->fineWidth = size.width * reader->units.pixelDivisor / reader->units.fineDivisor;
  }
  return VK_SUCCESS;
}

}  // namespace

void DocPictures_Free(DocPictureRecord* p) {
  if (!p) return;
  for (int32_t i = 0; i < p->entryCount && p->entries; ++i) FreeBlock(p->entries[i].text);
  FreeBlock(p->entries);
  FreeBlock(p->wordArtText);
  FreeBlock(p);
}

int32_t DocPictures_ReadPictureHeader(DocReader* reader, DocCharRecord* c, DocRunRecord* run) {
  if (!reader || !c || !run || !c->extra) return VK_ERR_NULL_POINTER;
  const DocLayout* layout = reader->layout;
  const VKRHANDLE h = layout ? layout->dataHandle : VK_INVALID_RHANDLE;
  if (h == VK_INVALID_RHANDLE || run->pictureLocation == -1) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  auto* p = static_cast<DocPictureRecord*>(Alloc(sizeof(DocPictureRecord), &status));
  if (!p) return status;
  // The old record goes only after the new one is allocated, so running out of memory keeps the
  // earlier picture. The new one is attached at once, and the later error returns therefore need
  // no clean-up.
  DocPictures_Free(c->extra->picture);
  c->extra->picture = p;
  p->dataOffset = -1;
  if (run->ole2) {
    // For an OLE run the location is an object's id, not a stream offset. When no object matches,
    // the character gets no size and the call still succeeds.
    for (int32_t i = 0; i < layout->embeddedObjectCount; ++i) {
      const DocEmbeddedObject& o = layout->embeddedObjects[i];
      if (o.id != run->pictureLocation) continue;
      PictureSize(reader, c, o.width, o.height);
      p->goalWidth = o.width;
      p->goalHeight = o.height;
      p->oleSize = o.size;
      p->dataOffset = 0;
      p->dataEnd = o.size;
      break;
    }
    return VK_SUCCESS;
  }
  // Widened through unsigned so that offsets of 2 GB and more, held as negative numbers, stay
  // valid; -1 was taken as "no picture" above.
  const int64_t location = static_cast<uint32_t>(run->pictureLocation);
  if (!Seek(h, location)) return VK_ERR_FILE_READ;
  // A picture's PICF, or the empty one in front of a form field's FFData.
  uint8_t picf[kPicfSize];
  if (!Read(h, picf, kPicfSize)) return VK_ERR_FILE_READ;
  if (!run->data) {
    const uint32_t lcb = U32(picf);
    const uint16_t cbHeader = U16(picf + 4);
    // A damaged header: the picture is skipped (no width), the story goes on.
    if (lcb <= kDocPictureMinLcb || cbHeader > lcb) return Doc_CallStatusCallback(reader->status);
    const int32_t dxaGoal = static_cast<int16_t>(U16(picf + 28)), dyaGoal = static_cast<int16_t>(U16(picf + 30));
    p->goalWidth = dxaGoal;
    p->goalHeight = dyaGoal;
    p->dataEnd = lcb;
    p->dataOffset = cbHeader;
    // Other mapping modes keep the data directly behind the header. For shapes the offset becomes
    // -1 when no BLIP is found, while the character is still given its size below.
    if (U16(picf + 6) == kMmShape) p->dataOffset = DocPictures_FindBlip(h, location, cbHeader, lcb, p);
    // An embedded object's preview stands at the object's own size, as
    // LibreOffice draws it, whatever scale the header gives.
    p->frameWidth = Truncate(dxaGoal * static_cast<double>(U16(picf + 32)) / 1000.0);
    p->frameHeight = Truncate(dyaGoal * static_cast<double>(U16(picf + 34)) / 1000.0);
    // Scales are in thousandths: a goal of 1440 at 500 gives 720 twips. oleShape is set during
    // FindBlip, so this must come after it; an object's character then stays 1440 wide while its
    // frameWidth is 720.
    const uint16_t mx = p->oleShape ? 1000 : U16(picf + 32), my = p->oleShape ? 1000 : U16(picf + 34);
    PictureSize(reader, c, dxaGoal * static_cast<double>(mx) / 1000.0, dyaGoal * static_cast<double>(my) / 1000.0);
    return Doc_CallStatusCallback(reader->status);
  }
  uint8_t ff[6];
  if (!Read(h, ff, 6)) return VK_ERR_FILE_READ;
  // Data of another version is passed over without a size, and the story goes on.
  if (U32(ff) != kFfDataVersion) return Doc_CallStatusCallback(reader->status);
  const uint16_t bits = U16(ff + 4);
  const int32_t iType = bits & 3;
  // Type 1 is a check box; type 2 needs bit 15, which tells that a list is present. Other fields
  // leave the character unchanged.
  if (iType == 1)
    status = ReadCheckBox(reader, h, c, run, p, bits);
  else if (iType == 2 && (bits & 0x8000))
    status = ReadDropDown(reader, h, c, run, p, bits);
  if (status != VK_SUCCESS) return status;
  return Doc_CallStatusCallback(reader->status);
}
