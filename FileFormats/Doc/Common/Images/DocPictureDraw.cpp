// Drawing of DOC picture characters: the picture bytes from the Data stream
// (or an OLE object's prepared picture) decoded by the host, compressed
// metafiles inflated within a bound, colour modes, crops and clip bands;
// horizontal rules, check boxes and drop-down fields.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../Shapes/PendingShapeDrawing.h"
#include "DecrypterBinary.h"
#include "DocText.h"
#include "DocPageContext.h"
#include "DocPictures.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "GraphicsTable.h"
#include "InflateBounded.h"
#include "PluginMutex.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

// Draws the picture characters of a page at the pen position the page context holds. An inline
// picture goes through three stages: its place on the line is worked out and its bytes are found,
// a loader chosen by format turns them into a bitmap, and that bitmap is recoloured, cropped,
// clipped, resized and sent to a table cell or the page's engine. Rules, check boxes and drop-down
// fields skip the bitmap stages and draw through the engine or the text code. The host's status
// callback runs between stages, and a status other than success ends the drawing of that picture.
constexpr int32_t kFormatEmf = 116, kFormatWmf = 15, kFormatPict = 56, kFormatPng = 75, kFormatDib = 6;

void FreeBlock(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

int32_t Callback(const DocPageContext* page) { return Doc_CallStatusCallback(page ? page->status : nullptr); }

// Owns a bitmap and frees it when the scope ends, on early returns too. A plain copy of b shares
// the same pixels, so code that hands b over must clear one of the two handles, or the pixels are
// freed twice.
struct Bitmap {
  BITMAPHANDLE b{};
  ~Bitmap() {
    if (b.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&b);
  }
};

// Decodes a whole picture file held in memory. The caller passes info only when it needs what the
// load reports, such as the width and height InflateAndLoad looks at after a failure; otherwise a
// local one serves for the call.
int32_t LoadBytes(LoadFromMemoryFunction load, const uint8_t* bytes, uint64_t count, int32_t format,
                  BITMAPHANDLE* bitmap, FilterLoadOptions* options, FilterFileInfo* info) {
  if (!load) return VK_ERR_INDEX_RANGE;
  FilterFileInfo local{};
  FilterFileInfo* fi = info ? info : &local;
  fi->uStructSize = sizeof(FilterFileInfo);
  fi->Format = format;
  fi->Flags = 4096;
  return load(bytes, bitmap, sizeof(BITMAPHANDLE), 0, 1, count, options, fi);
}

// Declared ahead because DocPictures_DrawInlinePicture needs it before its definition further
// down.
bool LoadObjectPicture(DocPageContext* page, int32_t id, BITMAPHANDLE* bitmap);

// count bytes of the Data stream at at, behind 14 bytes left for a DIB's
// file header (*out freed by the caller); -7 when the stream is shorter.
// The stream's handle is the layout's, shared by pages drawn at once: its
// position is moved and read under the plug-in's lock (not held while
// allocating).
int32_t ReadDataBytes(VKRHANDLE data, int64_t at, uint64_t count, uint8_t** out) {
  int64_t streamSize;
  {
    PluginMutexHold hold;
    streamSize = V_RedirectedTempFileSeek(data, 0, VK_SEEK_END);
  }
  // The position is tested first, so the subtraction cannot go below zero. In a stream of 1000
  // bytes, 200 bytes at 900 fail here, as only 100 are left.
  if (streamSize < 0 || at > streamSize || static_cast<int64_t>(count) > streamSize - at) return VK_ERR_FILE_READ;
  auto* bytes = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(count + 14), 1, __LINE__, __FILE__));
  if (!bytes) return Doc_ReportAllocationFailure(static_cast<size_t>(count + 14));
  bool read;
  {
    PluginMutexHold hold;
    // Seek and read share one hold of the lock: if it were released between them, another page
    // could move the position and this one would read the wrong bytes.
    read = V_RedirectedTempFileSeek(data, at, VK_SEEK_SET) == at &&
           V_RedirectedTempFileReadBig(data, bytes + 14, static_cast<int64_t>(count)) == static_cast<int64_t>(count);
  }
  // *out is set only on success, so after an error the caller has nothing to free.
  if (!read) {
    FreeBlock(bytes);
    return VK_ERR_FILE_READ;
  }
  *out = bytes;
  return VK_SUCCESS;
}

LoadFromMemoryFunction Loader(const DocPageContext* page) { return DocPage_PictureLoader(page); }

// Page height in output pixels, or 0 without a section or a scale: 15840 twips at 15 twips a pixel
// give 1056. It sets the height of the clip band in DrawLoaded.
double PageHeight(const DocPageContext* page) {
  return page->section && page->twipsPerPixel > 0 ? static_cast<uint16_t>(page->section->pageHeight) / page->twipsPerPixel
                                                  : 0;
}

// Aligned by the line's used width, as its text is: the whole line width
// left a centred or right-aligned picture at the margin.
double StartX(DocPageContext* page, const DocParaRecord* paragraph, int32_t mode, double width) {
  return DocPage_LineStartX(page, paragraph, mode, 1, page->lineNaturalWidth, width, page->currentX);
}

}  // namespace

// Effects, position and drawing of a loaded picture, which it takes over.
static int32_t DrawLoaded(DocPageContext* page, const DocDrawTarget* target, const DocPictureRecord* p,
                          BITMAPHANDLE* loaded, double x, double y, const DocCharRecord* c);

// The common start 78 9C passes: the low nibble is 8, the high one 7, and 0x789C is 30876, which
// is 31 times 996. An EMF starts with the byte 01 and fails on the low nibble.
bool DocPictures_MetafileDeflated(const uint8_t* bytes, uint64_t size) {
  // A zlib header: deflate, a window of at most 32 KB, the check bits. No
  // metafile's first two bytes are one.
  return bytes && size > 2 && (bytes[0] & 0x0F) == 8 && (bytes[0] >> 4) <= 7 && (bytes[0] << 8 | bytes[1]) % 31 == 0;
}

// Builds the file header that a bare DIB lacks. The part that has to be worked out is the offset
// of the pixels, which follow this header, the DIB's own header and its palette. Only the 14
// header bytes are written, so header may lie directly in front of dib in one buffer. A DIB too
// short to read leaves the offset at 14.
int32_t DocPictures_MakeBmpFileHeader(uint8_t header[14], const uint8_t* dib, uint32_t dibSize) {
  if (!header) return VK_ERR_NULL_POINTER;
  std::memset(header, 0, 14);
  header[0] = 'B';
  header[1] = 'M';
  const uint32_t fileSize = dibSize + 14;
  std::memcpy(header + 2, &fileSize, 4);
  uint32_t offset = 14;
  if (dib && dibSize >= 12) {
    const uint32_t headerSize = U32(dib);
    // The 12-byte header has 3-byte palette entries and no count of used colours, so the palette
    // is full: at 4 bits the offset is 26 + 3 * 16 = 74.
    if (headerSize == 12) {
      const uint32_t bits = static_cast<uint32_t>(dib[10] | dib[11] << 8);
      offset = bits > 8 ? 26 : 26 + 3 * (1u << bits);
    } else if (dibSize >= 36) {
      const uint32_t bits = static_cast<uint32_t>(dib[14] | dib[15] << 8);
      // The colour count takes up bytes 32 to 35, hence the test for 36 bytes. With a 40-byte
      // header at 8 bits, a count of 16 gives 14 + 40 + 64 = 118, and a count of 0 means all 256
      // entries, giving 1078. The cap of 256 keeps a huge count from overflowing the product.
      const uint32_t used = U32(dib + 32);
      if (bits > 8)
        offset = 14 + headerSize;
      else if (used)
        offset = 14 + headerSize + 4 * std::min<uint32_t>(used, 256);
      else
        offset = 14 + headerSize + 4 * (1u << bits);
    }
  }
  std::memcpy(header + 10, &offset, 4);
  return VK_SUCCESS;
}

// Inflates into a new block that the caller frees with V_LocalFree. Output is bounded by limit,
// since a few compressed bytes can expand to a very large size.
int32_t DocPictures_Inflate(const uint8_t* data, uint32_t size, uint64_t limit, uint8_t** out, uint64_t* outSize) {
  return Inflate_Bounded(data, size, limit, out, outSize, &Doc_ReportAllocationFailure);
}

// Returns 0 for a usable result, and the calls in DocPictures_DrawInlinePicture compare with 0
// rather than VK_SUCCESS. A PICT the loader refuses with VK_ERR_FORMAT gives 1; other failures
// give their own status.
int32_t DocPictures_InflateAndLoad(LoadFromMemoryFunction load, const uint8_t* data, uint32_t size,
                                   DocPictureRecord* picture, BITMAPHANDLE* bitmap) {
  if (!picture || !bitmap) return VK_ERR_NULL_POINTER;
  if (size == 0) return VK_ERR_FORMAT;
  const bool pict = picture->format == kFormatPict;
  // A PICT gets its 512-byte file header in front of the inflated data.
  const uint64_t lead = pict ? 512 : 0;
  uint8_t* inflated = nullptr;
  uint64_t count = 0;
  int32_t status = DocPictures_Inflate(data, size, kDocPictureMaxInflate, &inflated, &count);
  if (status != VK_SUCCESS) return status;
  // Nothing here writes the 512 bytes in front of a PICT, so they hold what the initialising
  // allocation puts there. The inflated data is copied in behind them.
  auto* bytes = static_cast<uint8_t*>(V_LocalAllocInit(1, static_cast<size_t>(count + lead), __LINE__, __FILE__));
  if (!bytes) {
    FreeBlock(inflated);
    return Doc_ReportAllocationFailure(static_cast<size_t>(count + lead));
  }
  std::memcpy(bytes + lead, inflated, static_cast<size_t>(count));
  FreeBlock(inflated);
  FilterFileInfo info{};
  FilterLoadOptions options{};
  options.uStructSize = 84;
  // Metafiles are loaded with 150 as the resolution in both directions. A PICT is loaded without
  // these options.
  options.XResolution = options.YResolution = 150;
  options.PictureLoad = 1;
  status = LoadBytes(load, bytes, count + lead, picture->format, bitmap, pict ? nullptr : &options, &info);
  FreeBlock(bytes);
  if (status == VK_SUCCESS) return 0;
  // A metafile without width or height has nothing to show, so this failure counts as done. The
  // caller then finds no allocated bitmap and leaves a blank.
  if (!pict && status == VK_ERR_BAD_POSITION && (info.Width == 0 || info.Height == 0)) return 0;
  if (bitmap->Flags & VK_BMF_ALLOCATED) V_FreeBitmap(bitmap);
  return pict && status == VK_ERR_FORMAT ? 1 : status;
}

// Works the alpha channel into the colours, in place. Both bitmaps are first brought to 24 bits so
// that they match when combined. A failure on the way can leave the bitmap already converted,
// which is why DocPictures_DrawBitmap passes a copy.
int32_t DocPictures_ApplyAlpha(BITMAPHANDLE* bitmap) {
  if (!bitmap) return VK_ERR_NULL_POINTER;
  Bitmap alpha;
  int32_t status = V_GetBitmapAlpha(bitmap, &alpha.b, sizeof(BITMAPHANDLE));
  if (status != VK_SUCCESS) return status;
  if ((status = V_ColorResBitmap(&alpha.b, nullptr, sizeof(BITMAPHANDLE), 24, 4, nullptr, nullptr, 0)) != VK_SUCCESS)
    return status;
  if (bitmap->BitsPerPixel != 24 &&
      (status = V_ColorResBitmap(bitmap, nullptr, sizeof(BITMAPHANDLE), 24, 4, nullptr, nullptr, 0)) != VK_SUCCESS)
    return status;
  return V_CombineBitmapKrn(bitmap, 0, 0, bitmap->Width, bitmap->Height, &alpha.b, 0, 0, 769);
}

// Resizes the caller's bitmap in place and may replace its pixels with a blended copy. The caller
// stays the owner and frees whatever the handle holds afterwards.
int32_t DocPictures_DrawBitmap(DocPageContext* page, const DocDrawTarget* target, double x, double y,
                               BITMAPHANDLE* bitmap, int32_t format, double width, double height) {
  if (!page || !bitmap) return VK_ERR_NULL_POINTER;
  // Written as a negated test so that a NaN size is caught as well. An empty or endless box draws
  // nothing and is no error.
  if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) return VK_SUCCESS;
  // The bitmap's size is capped before any resize; the box keeps its size.
  double bw = std::min<double>(width, kDocPictureMaxSide), bh = std::min<double>(height, kDocPictureMaxSide);
  if (bw * bh > kDocPictureMaxPixels) {
    // The area grows with the square of the factor, so the root brings it down to the limit and
    // keeps the proportions. A box of four times the allowed pixels gets 0.5 on each side.
    const double f = std::sqrt(kDocPictureMaxPixels / (bw * bh));
    bw *= f;
    bh *= f;
  }
  // Rounds to whole pixels with an exact half going down: 10.5 becomes 10 and 10.6 becomes 11. A
  // side of 0.2 would become 0 and is raised to 1, since a bitmap needs at least one pixel each
  // way.
  const int32_t w = std::max(1, static_cast<int32_t>(bw + 0.49)), h = std::max(1, static_cast<int32_t>(bh + 0.49));
  int32_t status;
  if ((w != bitmap->Width || h != bitmap->Height) && (status = V_SizeBitmap(bitmap, w, h, 4)) <= 0) return status;
  if (format == kFormatPng && bitmap->BitsPerPixel == 32) {
    Bitmap copy;
    // The blend is tried on a copy, so if it fails the picture is still drawn from the untouched
    // bitmap.
    if (V_CopyBitmap(&copy.b, bitmap, sizeof(BITMAPHANDLE), 0) == VK_SUCCESS && DocPictures_ApplyAlpha(&copy.b) == 1) {
      V_FreeBitmap(bitmap);
      *bitmap = copy.b;
      // The pixels now belong to the caller's handle. Without this, the copy's destructor would
      // free them before they are drawn.
      copy.b = BITMAPHANDLE{};
    }
  }
  if (page->textOutput) return VK_SUCCESS;
  // A cell takes the image through its own drawing call; other targets, and a cell target without
  // a cell, go to the page's engine.
  if (target && target->kind == kDocTargetCell && target->cell) {
    const vkdrw::RectD dest{x, y, width, height};
    status = target->cell->DrawImage(bitmap, &dest, nullptr);
  } else {
    const vkdrw::RectD dest{x, y, width, height};
    const vkdrw::RectD source{0, 0, 0, 0};
    status = DrawObjs_DrawImage(page->engine, bitmap, &dest, &source);
  }
  return status == VK_SUCCESS ? Callback(page) : status;
}

int32_t DocPictures_DrawHorizontalRule(DocPageContext* page, const DocCharRecord* c, const DocParaRecord* paragraph,
                                       int32_t mode) {
  if (!page || !c || !DocChar_Extra(*c).picture) return VK_ERR_NULL_POINTER;
  const DocPictureRecord* p = DocChar_Extra(*c).picture;
  // The rule's height is in twips, 1440 to the inch: 30 twips at a resolution of 96 are 2 pixels.
  const double height = p->heightHR / 1440.0 * page->outputResolution;
  // The rule spans the whole line: aligned by the line's width, not by the
  // used width a picture is aligned by.
  const double width = page->lineWidth;
  const double x = DocPage_LineStartX(page, paragraph, mode, 1, width, width, page->currentX);
  // The top edge of the rule lies on the line's baseline.
  const double y = page->penY + page->ascent;
  vkdrw::Brush* brush = DrawObjs_CreateBrush(page->engine, 0xFFA0A0A0u, 0, 0);
  const int32_t status = DrawObjs_Rectangle(page->engine, nullptr, brush, x, y, width, height);
  if (brush) DrawObjs_DisposeObject(page->engine, brush);
  return status;
}

// A missing picture, run, stream or data range counts as success, so one bad picture does not end
// the page. A failed read of the Data stream and a callback status do reach the caller.
int32_t DocPictures_DrawInlinePicture(DocPageContext* page, const DocDrawTarget* target, VKRHANDLE data,
                                      DocCharRecord* c, const DocRunRecord* run, const DocParaRecord* paragraph,
                                      int32_t mode) {
  if (!page || !c) return VK_ERR_NULL_POINTER;
  DocPictureRecord* p = DocChar_Extra(*c).picture;
  if (!p) return VK_SUCCESS;
  // Only a standard rule is drawn as a plain bar. A rule without that flag goes on below as an
  // ordinary picture.
  if (p->horizRule && p->standardHR) {
    DocPictures_DrawHorizontalRule(page, c, paragraph, mode);
    return VK_SUCCESS;
  }
  const double x = StartX(page, paragraph, mode, c->width);
  // Normally the height above the baseline is taken off: with the pen at 100, an ascent of 20 and
  // a height of 12, y is 108 and the bottom falls at 120, on the baseline. For a formula,
  // c->height is already cut to the part above its baseline, so the rest hangs below. With
  // baselineAtBottom the picture stands on the bottom of the line instead, and one taller than the
  // line starts at the pen.
  double y = page->penY;
  if (!page->baselineAtBottom) y += page->ascent - c->height;
  else if (c->height < page->lineHeight) y += page->lineHeight - c->height;
  // WordArt is drawn from its text and needs no picture bytes, so it comes before the tests for
  // text output and for missing data.
  if (p->gtext && p->wordArtText)
    return DocShapes_DrawWordArt(page, x, y, x + c->width, y + c->height, p->rotation, p->wordArtText,
                                 p->wordArtLength, p->fillColor);
  if (page->textOutput || p->dataOffset == -1 || p->dataEnd - p->dataOffset <= 0) return VK_SUCCESS;
  const uint64_t count = static_cast<uint64_t>(p->dataEnd - p->dataOffset);
  if (!run) return VK_SUCCESS;
  Bitmap bitmap;
  int32_t status;
  // For an OLE object, pictureLocation is the id of an embedded object; for other pictures it is a
  // position in the Data stream.
  if (run->ole2) {
    // The reader's prepared picture of the object, decoded as whatever it is.
    if (!LoadObjectPicture(page, run->pictureLocation, &bitmap.b)) return VK_SUCCESS;
    return DrawLoaded(page, target, p, &bitmap.b, x, y, c);
  }
  if (data == VK_INVALID_RHANDLE) return VK_SUCCESS;
  // The header's lcb may claim any 32-bit size: what the stream does not
  // hold is a short read, found before anything is allocated.
  const int64_t at = static_cast<uint32_t>(run->pictureLocation) + p->dataOffset;
  uint8_t* bytes = nullptr;
  if ((status = ReadDataBytes(data, at, count, &bytes)) != VK_SUCCESS) return status;
  status = Callback(page);
  // bytes is a plain block without an owner, so this early return has to free it.
  if (status != VK_SUCCESS) {
    FreeBlock(bytes);
    return status;
  }
  bool loaded = false;
  if (p->format == kFormatPict) {
    loaded = DocPictures_InflateAndLoad(Loader(page), bytes + 14, static_cast<uint32_t>(count), p, &bitmap.b) == 0;
  } else if (p->format == kFormatDib) {
    // The file header goes into the 14 bytes ReadDataBytes left free in front of the data. Header
    // and DIB then form one complete file, so the load starts at bytes and covers count + 14.
    DocPictures_MakeBmpFileHeader(bytes, bytes + 14, static_cast<uint32_t>(count));
    loaded = LoadBytes(Loader(page), bytes, count + 14, p->format, &bitmap.b, nullptr, nullptr) == VK_SUCCESS;
  } else if (p->format == kFormatEmf || p->format == kFormatWmf) {
    // Decided from the bytes: a BLIP's are deflated unless stored as is, an
    // object's preview (a formula's) is plain.
    const bool stored = !DocPictures_MetafileDeflated(bytes + 14, count);
    loaded = stored ? LoadBytes(Loader(page), bytes + 14, count, p->format, &bitmap.b, nullptr, nullptr) == VK_SUCCESS
                    : DocPictures_InflateAndLoad(Loader(page), bytes + 14, static_cast<uint32_t>(count), p,
                                                 &bitmap.b) == 0;
  } else if (p->format != 0) {
    loaded = LoadBytes(Loader(page), bytes + 14, count, p->format, &bitmap.b, nullptr, nullptr) == VK_SUCCESS;
  }
  FreeBlock(bytes);
  // Unknown formats and failed loads leave a blank of the picture's size.
  if (!loaded || !(bitmap.b.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  // DrawLoaded empties this handle, so the destructor here has nothing left to free.
  return DrawLoaded(page, target, p, &bitmap.b, x, y, c);
}

namespace {

// Finds the object by id and decodes its prepared file. The first entry with that id decides: if
// its file cannot be opened or decoded, no later entry is tried. The file handle is opened here
// for this call alone, so it needs no lock, unlike the shared one in ReadDataBytes.
bool LoadObjectPicture(DocPageContext* page, int32_t id, BITMAPHANDLE* bitmap) {
  const DocLayout* layout = page->layout;
  for (int32_t i = 0; layout && i < layout->embeddedObjectCount; ++i) {
    const DocEmbeddedObject& o = layout->embeddedObjects[i];
    if (o.id != id) continue;
    const VKRHANDLE h = V_RedirectedTempFileOpenA(o.path, 0, 0x100);
    if (h == VK_INVALID_RHANDLE) return false;
    const int64_t size = V_RedirectedTempFileSeek(h, 0, VK_SEEK_END);
    uint8_t* bytes = nullptr;
    // An empty file, one over the limit or a failed seek leaves bytes null. The read is then
    // skipped, but the file is still closed.
    if (size > 0 && size <= static_cast<int64_t>(kDocPictureMaxInflate) &&
        V_RedirectedTempFileSeek(h, 0, VK_SEEK_SET) == 0)
      bytes = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(size), 1, __LINE__, __FILE__));
    const bool read = bytes && V_RedirectedTempFileReadBig(h, bytes, size) == size;
    V_RedirectedTempFileClose(h);
    const bool loaded = read && LoadBytes(Loader(page), bytes, static_cast<uint64_t>(size), 0, bitmap, nullptr,
                                          nullptr) == VK_SUCCESS;
    FreeBlock(bytes);
    return loaded && (bitmap->Flags & VK_BMF_ALLOCATED);
  }
  return false;
}

}  // namespace

static int32_t DrawLoaded(DocPageContext* page, const DocDrawTarget* target, const DocPictureRecord* p,
                          BITMAPHANDLE* loaded, double x, double y, const DocCharRecord* c) {
  Bitmap owned;
  // Takes over the pixels and clears the caller's handle, so each return below frees them exactly
  // once.
  owned.b = *loaded;
  *loaded = BITMAPHANDLE{};
  Bitmap& bitmap = owned;
  int32_t status;
  DrawObjs_TransparencyToAlpha(&bitmap.b);
  if ((status = Callback(page)) != VK_SUCCESS) return status;
  // Black and white wins when both colour flags are set.
  if (p->bilevel) {
    static const VK_RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    V_ColorResBitmap(&bitmap.b, nullptr, sizeof(BITMAPHANDLE), 1, 0x602, kBlackWhite, nullptr, 2);
  } else if (p->grayscale) {
    // 8-bit grey for every depth: the engine draws no 16-bit grey bitmap.
    V_GrayScaleBitmap(&bitmap.b, 8);
  }
  if ((status = Callback(page)) != VK_SUCCESS) return status;
  // The crops are fractions of the bitmap's own size. With a width of 200, a left crop of 0.1 and
  // a right one of 0.2, left is 20 and 140 columns are kept.
  if (p->hasCrop) {
    const double W = bitmap.b.Width, H = bitmap.b.Height;
    const double left = p->cropLeft * W;
    const double keptW = W - (p->cropRight * W + left);
    const double keptH = H - (p->cropBottom * H + p->cropTop * H);
    // A bottom-left bitmap counts its rows from the bottom, so the bottom crop is the one to skip
    // first. At a height of 100 with 0.3 off the top and 0.1 off the bottom, the offset is 10
    // there and 30 otherwise; 60 rows are kept either way.
    const double yOffset = bitmap.b.ViewPerspective == VK_VIEW_BOTTOMLEFT ? p->cropBottom * H : p->cropTop * H;
    if (keptW >= 1 && keptH >= 1 && keptH != yOffset && left != keptW && std::fabs(left) < W &&
        std::fabs(yOffset) < H)
      V_TrimBitmap(&bitmap.b, static_cast<int32_t>(left), static_cast<int32_t>(yOffset), static_cast<int32_t>(keptW),
                   static_cast<int32_t>(keptH));
  }
  // The band limits the drawing sideways only, as it runs the full height of the page. No return
  // may be added between setting it and the reset below, or the clip would stay on for whatever is
  // drawn next.
  if (p->clipBand && page->engine) {
    const vkdrw::RectD band{p->clipLeft, 0, p->clipWidth, PageHeight(page)};
    page->engine->SetClipRect(&band, 0);
  }
  // DocPictures_SetFormulaBaseline keeps the full height here when it cuts c->height. A formula 40
  // high with its baseline at 0.75 was placed by 30 but is drawn 40 high, with 10 below the
  // baseline.
  const double height = p->formulaHeight > 0 ? p->formulaHeight : c->height;
  status = DocPictures_DrawBitmap(page, target, x, y, &bitmap.b, p->format, c->width, height);
  if (p->clipBand && page->engine) page->engine->ResetClip();
  return status;
}

// The target is not used: the box goes to the page's engine even when a cell is being drawn.
int32_t DocPictures_DrawFormCheckBox(DocPageContext* page, const DocDrawTarget*, DocStory* story, int32_t index,
                                     int32_t mode) {
  if (!page || !story || !story->chars || index < 0 || index >= story->charCount) return VK_ERR_NULL_POINTER;
  const DocCharRecord& c = story->chars[index];
  if (!DocChar_Extra(c).picture) return VK_SUCCESS;
  const DocParaRecord* paragraph =
      story->paras && c.paragraph >= 0 && c.paragraph < story->paraCount ? &story->paras[c.paragraph] : nullptr;
  const DocRunRecord* run = story->runs && c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
  const double x = StartX(page, paragraph, mode, 20);
  // The box's own ascent is set against the line's, so its baseline meets that of the text,
  // shifted by the run's baseline offset if there is a run.
  const double y = page->penY + (run ? run->baselineOffset : 0) + (page->ascent - c.ascentPart);
  // The box is white only when the layout turns form shading off; without a layout it is grey.
  const uint32_t fill = page->layout && page->layout->noFormShading == 1 ? 0xFFFFFFFFu : 0xFFC0C0C0u;
  const int32_t status = DrawObjs_DrawCheckBox(page->engine, DocChar_Extra(c).picture->checked, 0xFF000000u, fill,
                                               page->outputResolution, x, y, c.height, c.height);
  return status == VK_SUCCESS ? Callback(page) : status;
}

// Draws the chosen entry as text on a shaded strip as high as the line. A selection outside the
// list of entries draws nothing and is no error.
int32_t DocPictures_DrawDropDown(DocPageContext* page, const DocDrawTarget* target, DocStory* story, int32_t index,
                                 int32_t mode) {
  if (!page || !story || !story->chars || index < 0 || index >= story->charCount) return VK_ERR_NULL_POINTER;
  const DocCharRecord& c = story->chars[index];
  const DocPictureRecord* p = DocChar_Extra(c).picture;
  if (!p || !p->entries || p->selected < 0 || p->selected >= p->entryCount) return VK_SUCCESS;
  const DocParaRecord* paragraph =
      story->paras && c.paragraph >= 0 && c.paragraph < story->paraCount ? &story->paras[c.paragraph] : nullptr;
  const DocRunRecord* run = story->runs && c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
  if (!run) return VK_SUCCESS;
  // The field's marks are never measured, so their run's font may have no height yet.
  const DrawFontDesc font =
      DocText_RunFontAt(run, page->layoutResolution > 0 ? page->layoutResolution : kDocLayoutDpi);
  const double x = StartX(page, paragraph, mode, c.width);
  // The shading has to come before the text, which it would otherwise cover.
  int32_t status =
      DocText_FillRunBackground(page, paragraph, 0xFFC0C0C0u, mode, 1, page->penY, c.width, page->lineHeight);
  if (status != VK_SUCCESS) return status;
  const DocDropDownEntry& e = p->entries[p->selected];
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 utf8;
  utf8.FromUtf16(e.text, e.length);
  // No converted text for an entry that has characters is taken as a lack of memory. An empty
  // entry just leaves the shaded strip.
  if (!utf8.Utf8()) return e.length > 0 ? VK_ERR_NO_MEMORY : VK_SUCCESS;
  return DocText_DrawRun(page, target, utf8.Utf8(), static_cast<int32_t>(utf8.Length()), &font,
                         run->colour, x, page->penY, run->autoColour, nullptr, 0, 0, 0, 0, 0, 1);
}
