// Picture data: read again from the input file at every drawing (never kept
// between pages), hexadecimal digits decoded through one 4096-byte window,
// device-independent bitmaps given a BMP file header, and the signature that
// tells whether the host can decode the bytes.
#include "RtfPictures.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DrawPicture.h"
#include "RtfDrawing.h"
#include "RtfLayout.h"
#include "RtfLoad.h"
#include "RtfModel.h"
#include "RtfText.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "RtfMemory.h"
#include "RtfProps.h"
#include "RtfShapes.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kWindow = 4096;

// Little-endian on any host and free of alignment needs; the caller checks that four bytes are
// there.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Bytes of the file from offset to its end; -1 when the file cannot tell.
int64_t BytesLeft(VKRHANDLE file, int64_t offset) {
  // Leaves the file positioned at its end, so the caller has to seek before it reads.
  const int64_t end = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (end < 0) return -1;
  return end > offset ? end - offset : 0;
}

// The window over the hexadecimal data.
struct HexWindow {
  VKRHANDLE file;
  uint8_t bytes[kWindow];
  int32_t used, filled;
  int64_t left;  // file bytes still to be read into the window

  // Loads the next stretch when the window is used up. A short read is accepted and only lowers
  // `left` by what arrived; false means the end of the data or a failed read.
  bool Next(uint8_t* c) {
    if (used >= filled) {
      if (left <= 0) return false;
      const int32_t want = left < kWindow ? static_cast<int32_t>(left) : kWindow;
      const int32_t got = V_RedirectedRead(file, bytes, want);
      if (got <= 0) return false;
      left -= got;
      filled = got;
      used = 0;
    }
    *c = bytes[used++];
    return true;
  }
  bool Peek(uint8_t* c) {
    if (!Next(c)) return false;
    // Stepping back is possible even right after a reload, since Next has just taken a byte from
    // the current window.
    --used;
    return true;
  }
};

}  // namespace

// Builds the 14-byte header that a BMP file has in front of the bitmap data. The pixel offset is
// worked out from the bitmap's own header, and only fields that lie within dibLength are read.
int RtfDrawing_MakeBmpFileHeader(uint8_t* header14, const uint8_t* dib, int64_t dibLength) {
  if (!header14) return 1;
  std::memset(header14, 0, 14);
  header14[0] = 'B';
  header14[1] = 'M';
  const uint64_t fileSize = static_cast<uint64_t>(dibLength > 0 ? dibLength : 0) + 14;
  // A size beyond 32 bits is stored as the largest value the field can hold.
  WriteU32(header14 + 2, fileSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(fileSize));
  uint64_t offset = 14;
  if (dib && dibLength >= 4) {
    const uint32_t headerSize = ReadU32(dib);
    offset += headerSize;
    // The old 12-byte header keeps its bit count at byte 10 instead of 14, has no compression or
    // colour count, and uses palette entries of 3 bytes instead of 4.
    const bool core = headerSize == 12;
    uint32_t bits = 0, used = 0, compression = 0;
    if (core && dibLength >= 12) bits = static_cast<uint32_t>(dib[10] | dib[11] << 8);
    if (!core && dibLength >= 16) bits = static_cast<uint32_t>(dib[14] | dib[15] << 8);
    if (!core && dibLength >= 20) compression = ReadU32(dib + 16);
    if (!core && dibLength >= 36) used = ReadU32(dib + 32);
    // biClrUsed names a shorter (or, above 8 bits, an optional) palette.
    uint64_t entries = 0;
    // 8 bits and no stated count: 256 entries, so the offset is 14 + 40 + 1024 = 1078. 24 bits: no
    // palette, offset 54. The sum is 64 bits wide, so a huge count from the file cannot wrap it.
    if (used != 0 && !core) entries = used;
    else if (bits <= 8) entries = 1ull << bits;
    offset += entries * (core ? 3u : 4u);
    // BI_BITFIELDS after a 40-byte header: three masks before the pixels.
    if (compression == 3 && headerSize == 40) offset += 12;
    // A damaged header cannot point past the end of the data.
    if (offset > fileSize) offset = fileSize;
  }
  WriteU32(header14 + 10, static_cast<uint32_t>(offset));
  return 1;
}

int RtfDrawing_DetectPictureFormat(const uint8_t* bytes, int64_t length) {
  // Three bytes are enough for the BMP and JPEG tests; the longer signatures check the length
  // themselves. RtfDrawing_DrawPictureInBox skips a picture for which the result is 0.
  if (!bytes || length < 3) return 0;
  if (length >= 6 && (std::memcmp(bytes, "GIF89a", 6) == 0 || std::memcmp(bytes, "GIF87a", 6) == 0)) return 2;
  if (bytes[0] == 'B' && bytes[1] == 'M') return 6;
  if (length >= 4 && std::memcmp(bytes + 1, "PNG", 3) == 0) return 75;
  // Start-of-image: JFIF, Exif and plain JPEG alike.
  if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return 10;
  return 0;
}

// On success the caller owns *data and frees it with RtfMem_Free; on failure, once the arguments
// are accepted, it gets null and length 0. The file position is moved and not put back.
int RtfDrawing_ReadPictureData(VKRHANDLE file, RtfPicture* picture, uint8_t** data, int64_t* length) {
  if (!picture || !data || !length) return VK_ERR_INVALID_PARAMETER;
  *data = nullptr;
  *length = 0;
  if (picture->dataOffset < 0 || picture->dataLength <= 0) return VK_ERR_FILE_READ;
  // The length comes from the file: it may not claim more than the file holds.
  const int64_t left = BytesLeft(file, picture->dataOffset);
  if (left < picture->dataLength) return VK_ERR_FILE_READ;
  // Needed even though the offset was just checked: BytesLeft has moved the file to its end.
  if (V_RedirectedSeek(file, picture->dataOffset, VK_SEEK_SET) < 0) return VK_ERR_FILE_READ;
  // Two digits make a byte, so this is the most that hexadecimal data can yield; a single digit
  // yields nothing and is an error.
  int64_t size = picture->binary ? picture->dataLength : picture->dataLength / 2;
  if (size <= 0) return VK_ERR_FILE_READ;
  auto* out = static_cast<uint8_t*>(RtfMem_Alloc(static_cast<size_t>(size), __LINE__));
  if (!out) return RtfMem_Failed(static_cast<size_t>(size));
  if (picture->binary) {
    if (V_RedirectedReadBig(file, out, size) != size) {
      RtfMem_Free(out, __LINE__);
      return VK_ERR_FILE_READ;
    }
  } else {
    // The window holds its 4096 bytes inside itself and is kept on the heap. Only file and left
    // are set below, so used and filled must come zeroed from RtfMem_New for the first Next to
    // load.
    auto* window = RtfMem_New<HexWindow>(__LINE__);
    if (!window) {
      RtfMem_Free(out, __LINE__);
      return RtfMem_Failed(sizeof(HexWindow));
    }
    window->file = file;
    // The rest of the file, not dataLength: line breaks are skipped without counting as digits, so
    // the pairs can span more than twice `size` bytes.
    window->left = left;
    // Spaces are skipped only here, in front of the first digit.
    uint8_t c = 0;
    while (window->Peek(&c) && c == ' ') window->Next(&c);
    int64_t n = 0;
    for (; n < size; ++n) {
      uint32_t value = 0;
      int digits = 0;
      while (digits < 2 && window->Next(&c)) {
        if (c == '\r' || c == '\n') continue;
        const char ch = static_cast<char>(c);
        RtfHex_AppendDigit(&value, &ch);
        ++digits;
      }
      // The data ended early. A lone last digit is dropped and the picture keeps the complete
      // bytes read so far; only an empty result is an error.
      if (digits < 2) break;
      out[n] = static_cast<uint8_t>(value);
    }
    RtfMem_Free(window, __LINE__);
    size = n;
    if (size <= 0) {
      RtfMem_Free(out, __LINE__);
      return VK_ERR_FILE_READ;
    }
  }
  // This kind is a bitmap without a file header. The result is 14 bytes longer than the stored
  // data, and the first buffer is replaced by the new one.
  if (picture->kind == 7) {
    auto* bmp = static_cast<uint8_t*>(RtfMem_Alloc(static_cast<size_t>(size) + 14, __LINE__));
    if (!bmp) {
      RtfMem_Free(out, __LINE__);
      return RtfMem_Failed(static_cast<size_t>(size) + 14);
    }
    RtfDrawing_MakeBmpFileHeader(bmp, out, size);
    std::memcpy(bmp + 14, out, static_cast<size_t>(size));
    RtfMem_Free(out, __LINE__);
    out = bmp;
    size += 14;
  }
  *data = out;
  *length = size;
  return VK_SUCCESS;
}

int RtfDrawing_ReadPictureDataChecked(VKRHANDLE file, RtfPicture* picture, uint8_t** data, int64_t* length) {
  // Missing output pointers give 0 here, not VK_ERR_INVALID_PARAMETER; a null picture is still
  // caught by the call below.
  if (!data || !length) return 0;
  return RtfDrawing_ReadPictureData(file, picture, data, length);
}

// --- inline pictures on the page ---

namespace {

int32_t PictureProp(const RtfShapeProps& props, const char* name, int32_t fallback) {
  // Searched from the end, so the last of several entries with one name wins. An entry without a
  // value is passed over; a value that is not a number reads as 0, not as the fallback.
  for (int32_t i = props.count - 1; i >= 0; --i) {
    const RtfShapePropEntry& e = props.entries[i];
    if (e.value && std::strcmp(e.name, name) == 0) {
      const long long v = std::strtoll(e.value, nullptr, 10);
      // Clamped, because strtoll can return more than 32 bits.
      return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
    }
  }
  return fallback;
}

double PictureFinite(double v) { return std::isfinite(v) ? v : 0.0; }

// The share of the bitmap to cut from one side: 360 of a goal of 1440 gives 0.25. Negative crops
// give 0, as they widen the box in RtfDrawing_PictureBox and cut nothing; so does a crop of the
// whole side.
double CropFraction(int32_t crop, int32_t goal) {
  if (goal <= 0) return 0;
  const double f = static_cast<double>(crop) / goal;
  return f > 0 && f < 1 ? f : 0;
}

}  // namespace

void RtfDrawing_PictureBox(const RtfPicture* picture, double resolution, double* width, double* height) {
  // Goal sizes are in twips, 1440 to the inch. A goal of 2880 at 50 percent and a resolution of 96
  // gives 2880 * 0.5 * 96 / 1440 = 96. A scale of zero or less counts as 100 percent.
  const double r = resolution / 1440.0;
  const double sx = picture->picscalex > 0 ? picture->picscalex / 100.0 : 1.0;
  const double sy = picture->picscaley > 0 ? picture->picscaley / 100.0 : 1.0;
  // The goal size less its crops (negative crops widen the box, as padding).
  double w = (static_cast<double>(picture->picwgoal) - picture->piccropl - picture->piccropr) * sx * r;
  double h = (static_cast<double>(picture->pichgoal) - picture->piccropt - picture->piccropb) * sy * r;
  // Written as a negation so that it also catches NaN. A side of 0 tells the callers to leave the
  // picture out.
  if (!(w > 0) || w > kRtfMaxPictureSide) w = 0;
  if (!(h > 0) || h > kRtfMaxPictureSide) h = 0;
  *width = w;
  *height = h;
}

int RtfDrawing_LayoutObjectRun(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                               int32_t runIndex) {
  if (!document || !context || !paragraph || runIndex < 0 || runIndex >= paragraph->runCount)
    return VK_ERR_INVALID_PARAMETER;
  RtfRun& run = paragraph->runs[runIndex];
  // Cleared first, so every early return leaves a run of zero width, which
  // RtfDrawing_DrawInlinePicture skips.
  run.layoutChars = 0;
  run.layoutWidth = 0;
  const auto* object = static_cast<const RtfDrawingObject*>(run.object);
  RtfParaLayout* layout = context->curLayout;
  // A shape takes no room as a character: its text is laid out first, then its wrapping is placed.
  if (object && object->kind == 1 && object->shape) {
    const int status = RtfDrawing_LayoutShapeText(document, context, object->shape, 0);
    return status == VK_SUCCESS ? RtfDrawing_PlaceShapeWrap(context, object->shape, runIndex) : status;
  }
  if (!object || object->kind != 0 || !object->picture || !layout || !layout->lastLine) return VK_SUCCESS;
  const RtfPicture* picture = object->picture;
  // Metafiles and Macintosh pictures are never handed to the host.
  if (picture->kind == 1 || picture->kind == 4 || picture->kind == 5 || picture->kind == 6) return VK_SUCCESS;
  double width = 0, height = 0;
  RtfDrawing_PictureBox(picture, context->layoutResolution, &width, &height);
  if (!(width > 0) || !(height > 0)) return VK_SUCCESS;
  RtfLine* line = layout->lastLine;
  // A new line is started only if this one already holds something, so a picture wider than the
  // page goes on an empty line instead of asking for new ones. A negative right limit means the
  // line has none.
  if (line->lastChar >= line->firstChar && line->rightLimit >= 0 && line->curX + width > line->rightLimit) {
    const int status = RtfText_NewLine(document, context, paragraph, &run.charProps, layout, 1);
    if (status != VK_SUCCESS) return status;
    // RtfText_NewLine changes the last line, so the old pointer must not be used on.
    line = layout->lastLine;
  }
  return RtfDrawing_PlaceInlineBox(document, context, paragraph, line, &run, width, height);
}

int RtfDrawing_PlaceInlineBox(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                              RtfLine* line, RtfRun* run, double width, double height) {
  RtfParaLayout* layout = context->curLayout;
  // Comes first because the descent read below has to include this run's font.
  const int status = RtfText_UpdateLineMetrics(document, context, line, &run->charProps);
  if (status != VK_SUCCESS) return status;
  // An exactly spaced line keeps its height.
  const bool exact = paragraph->props.lineSpacing < 0 && paragraph->props.lineSpacingMultiple == 0;
  if (!exact) {
    line->objectFlag = 1;
    // The picture stands on the baseline, so the line needs its height plus the descent: 50 with a
    // descent of 4 asks for 54. The tallest object of the line counts.
    if (height + line->descent > line->objectHeight) line->objectHeight = height + line->descent;
  }
  line->curX += width;
  line->widthWithSpaces += width;
  line->widthWithoutSpaces += width;
  // Spaces before the picture no longer end the line.
  line->trailingWidth = 0;
  // The picture counts as one character, and lastChar is the index of that character.
  ++layout->charCount;
  line->lastChar = layout->charCount - 1;
  run->layoutChars = 1;
  run->layoutWidth = width;
  return VK_SUCCESS;
}

int RtfDrawing_DrawInlinePicture(RtfDocument* document, const RtfPageRenderContext* context, const RtfRun& run,
                                 double x, double baseline) {
  (void)document;
  const auto* object = static_cast<const RtfDrawingObject*>(run.object);
  if (!object || object->kind != 0 || !object->picture || !(run.layoutWidth > 0)) return VK_SUCCESS;
  RtfPicture* picture = object->picture;
  double width = 0, height = 0;
  // Worked out again for the page's resolution, which need not be the one used for layout. Below,
  // baseline - height puts the lower edge on the baseline.
  RtfDrawing_PictureBox(picture, context->resolution, &width, &height);
  if (!(width > 0) || !(height > 0)) return VK_SUCCESS;
  return RtfDrawing_DrawPictureInBox(context, picture, picture->props, x, baseline - height, width, height, 1);
}

int RtfDrawing_DrawPictureInBox(const RtfPageRenderContext* context, RtfPicture* picture,
                                const RtfShapeProps& turnProps, double x, double y, double width, double height,
                                int32_t exchangeTurnedBox) {
  // Without an engine to draw on or a loader there is nothing to do, and that is not an error.
  if (!context || !picture || !context->engine || !context->loadFromMemory) return VK_SUCCESS;
  uint8_t* data = nullptr;
  int64_t length = 0;
  int status = RtfDrawing_ReadPictureData(static_cast<VKRHANDLE>(context->fileHandle), picture, &data, &length);
  // A picture that cannot be read is left out; only memory stops the page.
  if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  if (!RtfDrawing_DetectPictureFormat(data, length)) {
    RtfMem_Free(data, __LINE__);
    return VK_SUCCESS;
  }
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  context->loadFromMemory(data, &bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, static_cast<uint64_t>(length), nullptr, nullptr);
  RtfMem_Free(data, __LINE__);
  // Success is judged by the bitmap itself; the loader's return value is not used. A picture the
  // host cannot decode is left out, and the page goes on.
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || !bitmap.Data) {
    if (bitmap.Data) V_FreeBitmap(&bitmap);
    return VK_SUCCESS;
  }
  status = DrawObjs_TransparencyToAlpha(&bitmap);
  if (status == VK_SUCCESS) {
    const double l = CropFraction(picture->piccropl, picture->picwgoal), r = CropFraction(picture->piccropr, picture->picwgoal);
    const double t = CropFraction(picture->piccropt, picture->pichgoal), b = CropFraction(picture->piccropb, picture->pichgoal);
    // Cropped only if something would remain between opposite sides. The goal size is the
    // reference, so the fractions hold whatever the bitmap's size in pixels.
    if (l + r < 1 && t + b < 1 && (l || r || t || b)) status = Bitmap_CropFractions(&bitmap, l, t, r, b);
  }
  // Whole degrees; a picture turned near a quarter takes the box turned with it.
  double angle = PictureFinite(std::fmod(static_cast<double>(PictureProp(turnProps, "rotation", 0)) / 65536.0, 360.0));
  if (angle < 0) angle += 360;
  const bool flipH = PictureProp(turnProps, "fFlipH", 0) != 0, flipV = PictureProp(turnProps, "fFlipV", 0) != 0;
  double bx = x, by = y, bw = width, bh = height;
  // The box is exchanged around its own centre. A box of 100 by 40 at 0, 0 turned by 90 degrees
  // becomes 40 by 100 at 30, -30; the centre stays at 50, 20, and after the turn the picture
  // covers the original 100 by 40.
  if (exchangeTurnedBox && ((angle > 45 && angle < 135) || (angle > 225 && angle < 315))) {
    bx = x - (height - width) / 2;
    by = y + (height - width) / 2;
    bw = height;
    bh = width;
  }
  vkdrw::Engine* engine = context->engine;
  // In a table cell: cut to the cell's band, before any turn, so the band stays upright.
  uint64_t clipState = 0;
  if (status == VK_SUCCESS && context->cellClip && context->cellClipWidth > 0) {
    clipState = engine->SaveState();
    // The band limits only the sides; it runs over the full page height.
    const vkdrw::RectD band{context->cellClipX, 0, context->cellClipWidth, context->pageHeight};
    if (clipState) engine->SetClipRect(&band, 1);
  }
  vkdrw::Matrix saved{};
  const bool turned = angle != 0 || flipH || flipV;
  if (status == VK_SUCCESS && turned) {
    engine->GetTransform(&saved);
    vkdrw::Matrix m = saved;
    VK_POINTD centre{x + width / 2, y + height / 2};
    // The turn is added to a copy of the current transform, so its centre is first taken through
    // that transform.
    V_Matrix_TransformPoint(&saved, &centre);
    if (angle != 0) V_Matrix_RotateAt(&m, angle, centre.x, centre.y);
    // Mirroring is a scale of -1 about the same centre, so the picture stays in its box.
    if (flipH || flipV) V_Matrix_ScaleAt(&m, flipH ? -1 : 1, flipV ? -1 : 1, centre.x, centre.y);
    engine->SetTransform(&m);
  }
  if (status == VK_SUCCESS) {
    const vkdrw::RectD dest{bx, by, bw, bh};
    status = DrawObjs_DrawImage(engine, &bitmap, &dest, nullptr);
    if (status == 1) status = VK_SUCCESS;
  }
  if (turned) {
    engine->ResetTransform();
    engine->SetTransform(&saved);
  }
  // Lifts the cell's clip again; 0 means no state was saved.
  if (clipState) engine->RestoreState(clipState);
  V_FreeBitmap(&bitmap);
  return status;
}
