// Pictures of the document-core output. A picture the builder can take as
// it is goes unchanged (metafiles inflated, a DIB given its file header);
// one that is turned, flipped or cropped (a metafile's crop aside) is drawn
// through the host's picture service first, so that every consumer of the
// document sees what the author saw.
#include "CpsPropDocCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "CpsPropLayout.h"
#include "DocBuilder.h"
#include "DocFloatingObject.h"
#include "DocLoad.h"
#include "DocPictures.h"
#include "DocShapeDrawing.h"
#include "DrawPicture.h"
#include "Read.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kFormatEmf = 116, kFormatWmf = 15, kFormatPict = 56, kFormatDib = 6;

int32_t BuilderStatus(int32_t status) { return status == VK_SUCCESS ? VK_SUCCESS : (status == 0 ? VK_ERR_NO_OUTPUT : status); }

// A kernel block, freed on every way out.
struct Block {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { Reset(); }
  void Reset() {
    if (data) V_LocalFree(data, VK_SRC);
    data = nullptr;
    size = 0;
  }
  bool Allocate(uint64_t bytes) {
    Reset();
    data = static_cast<uint8_t*>(V_LocalAllocInit(1, static_cast<size_t>(bytes ? bytes : 1), VK_SRC));
    if (data) size = bytes;
    return data != nullptr;
  }
  void Take(uint8_t* bytes, uint64_t count) {
    Reset();
    data = bytes;
    size = count;
  }
};

// The rendering a picture service made, released with it.
struct Rendered {
  DrawPictureInfo info{};
  ~Rendered() { DrawObjs_FreePictureHandle(&info); }
};

bool IsMetafile(int32_t format) { return format == kFormatEmf || format == kFormatWmf || format == kFormatPict; }

// A turn near a quarter or three quarters swaps the picture's sides.
bool Turned(double rotation) { return (rotation > 45 && rotation < 135) || (rotation > 225 && rotation < 315); }

// Reads count bytes at at of a redirected stream: -7 when the stream is
// shorter, found before anything is allocated.
int32_t ReadAt(VKRHANDLE h, int64_t at, uint64_t count, uint64_t lead, Block* out) {
  const int64_t size = V_RedirectedTempFileSeek(h, 0, VK_SEEK_END);
  if (size < 0 || at < 0 || at > size || count > static_cast<uint64_t>(size - at)) return VK_ERR_FILE_READ;
  if (count + lead > kDocPictureMaxInflate) return VK_ERR_FILE_READ;
  if (!out->Allocate(count + lead)) return Doc_ReportAllocationFailure(static_cast<size_t>(count + lead));
  if (V_RedirectedTempFileSeek(h, at, VK_SEEK_SET) != at ||
      V_RedirectedTempFileReadBig(h, out->data + lead, static_cast<int64_t>(count)) != static_cast<int64_t>(count))
    return VK_ERR_FILE_READ;
  return VK_SUCCESS;
}

// The prepared picture of the ObjectPool entry id; 1 with nothing when
// there is none or its file cannot be opened.
int32_t ReadObjectPicture(const DocLayout* layout, int32_t id, Block* out) {
  for (int32_t i = 0; layout && layout->embeddedObjects && i < layout->embeddedObjectCount; ++i) {
    const DocEmbeddedObject& o = layout->embeddedObjects[i];
    if (o.id != id) continue;
    const VKRHANDLE h = V_RedirectedTempFileOpenA(o.path, 0, 0x100);
    if (h == VK_INVALID_RHANDLE) return VK_SUCCESS;
    const int64_t size = V_RedirectedTempFileSeek(h, 0, VK_SEEK_END);
    const int32_t status = size > 0 ? ReadAt(h, 0, static_cast<uint64_t>(size), 0, out) : VK_SUCCESS;
    V_RedirectedTempFileClose(h);
    return status;
  }
  return VK_SUCCESS;
}

// The picture's bytes as the builder takes them: compressed metafiles
// inflated (a damaged stream leaves the picture out: *usable false), a DIB
// behind its file header (the caller left 14 bytes in front).
int32_t Prepare(int32_t format, Block* bytes, bool dibLead, bool* usable) {
  *usable = true;
  if (IsMetafile(format) && DocPictures_MetafileDeflated(bytes->data, bytes->size)) {
    uint8_t* inflated = nullptr;
    uint64_t inflatedSize = 0;
    const int32_t status =
        CpsProp_Inflate(bytes->data, static_cast<uint32_t>(bytes->size), 0, &inflated, &inflatedSize);
    if (status == VK_ERR_NO_MEMORY) return status;
    if (status != VK_SUCCESS) {
      *usable = false;
      return VK_SUCCESS;
    }
    bytes->Take(inflated, inflatedSize);
  } else if (format == kFormatDib && dibLead && bytes->size > 14) {
    DocPictures_MakeBmpFileHeader(bytes->data, bytes->data + 14, static_cast<uint32_t>(bytes->size - 14));
  }
  return VK_SUCCESS;
}

// Emits the picture: unchanged when nothing is to be shown that its bytes
// lack (a metafile keeps its crop as attributes; a floating one its turn
// too), else drawn by the host's picture service at its unturned box.
int32_t Emit(DocReader* reader, DocBuilderImage* image, int32_t format, const Block& bytes, double boxWidth,
             double boxHeight, bool floating) {
  const bool turned = image->rotation != 0 || image->flipHorizontal || image->flipVertical;
  const bool cropped = image->cropLeft != 0 || image->cropTop != 0 || image->cropRight != 0 || image->cropBottom != 0;
  const bool metafile = format == kFormatEmf || format == kFormatWmf;
  image->bytes = bytes.data;
  image->size = bytes.size;
  if ((floating && metafile) || (!turned && (!cropped || metafile))) return BuilderStatus(reader->docCore->AddImage(image));
  const FilterInfoRecord* host = reader->infoRecord;
  if (!host || !host->LoadFromMemory) return VK_SUCCESS;  // no service: the altered picture is left out
  if (!(boxWidth > 0 && boxHeight > 0) || !std::isfinite(boxWidth * boxHeight)) return VK_SUCCESS;
  // A box of any size gets a bitmap no larger than the page drawing's bound.
  double resolution = std::fmin(kDocLayoutDpi, kDocPictureMaxSide / std::fmax(boxWidth, boxHeight));
  resolution = std::fmin(resolution, std::sqrt(kDocPictureMaxPixels / (boxWidth * boxHeight)));
  // Every side keeps a pixel, however thin the box.
  boxWidth = std::fmax(boxWidth, 1 / resolution);
  boxHeight = std::fmax(boxHeight, 1 / resolution);
  Rendered rendered;
  rendered.info.rotation = image->rotation;
  rendered.info.mirror = image->flipHorizontal ? 1 : 0;
  rendered.info.flip = image->flipVertical ? 1 : 0;
  rendered.info.cropLeft = image->cropLeft;
  rendered.info.cropTop = image->cropTop;
  rendered.info.cropRight = image->cropRight;
  rendered.info.cropBottom = image->cropBottom;
  rendered.info.width = boxWidth;
  rendered.info.height = boxHeight;
  rendered.info.resolution = resolution;
  const int32_t status = DrawObjs_LoadPicture(host->LoadFromMemory, host->GetService, bytes.data, bytes.size,
                                              &rendered.info);
  if (status != VK_SUCCESS) return status;
  if (!rendered.info.handle || rendered.info.dataSize == 0) return VK_SUCCESS;  // undecodable: left out
  image->bytes = static_cast<const uint8_t*>(WinGlobalLock(rendered.info.handle));
  image->size = image->bytes ? rendered.info.dataSize : 0;
  image->rendered = 1;
  image->resolution = resolution;
  return image->bytes ? BuilderStatus(reader->docCore->AddImage(image)) : VK_SUCCESS;
}

// The turn (clockwise, 0 to 360) and the flips, kept as the shape states
// them: the picture service flips before it turns, as the shape does, so a
// flipped picture's turn is not mirrored.
void Turn(DocBuilderImage* image, double rotation, int32_t flipH, int32_t flipV) {
  double r = std::isfinite(rotation) ? std::fmod(rotation, 360.0) : 0;
  if (r < 0) r += 360;
  image->rotation = r;
  image->flipHorizontal = flipH ? 1 : 0;
  image->flipVertical = flipV ? 1 : 0;
}

// A crop fraction the picture can take: nothing added around it, at most all of it.
double Crop(double v) { return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0), 1.0) : 0; }

}  // namespace

int32_t CpsProp_OutputInlinePicture(DocReader* reader, const DocSection*, DocStory* story, int32_t index) {
  if (!reader || !reader->docCore || !reader->layout || !story || !story->chars || index < 0 ||
      index >= story->charCount)
    return VK_ERR_NULL_POINTER;
  const DocCharRecord& c = story->chars[index];
  const DocPictureRecord* pic = DocChar_Extra(c).picture;
  const DocRunRecord* run = story->runs && c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
  if (!pic || !run) return VK_SUCCESS;
  if (pic->horizRule && pic->standardHR) return BuilderStatus(reader->docCore->AddHorzLine());
  if (pic->dataOffset < 0 || pic->dataEnd <= pic->dataOffset) return VK_SUCCESS;
  const DocLayout* layout = reader->layout;
  Block bytes;
  int32_t format = pic->format;
  int32_t status;
  if (run->ole2) {
    // The object's prepared picture, decoded as whatever it is.
    if ((status = ReadObjectPicture(layout, run->pictureLocation, &bytes)) != VK_SUCCESS) return status;
    format = -1;
  } else {
    if (format == 0 || layout->dataHandle == VK_INVALID_RHANDLE) return VK_SUCCESS;
    const uint64_t lead = format == kFormatDib ? 14 : 0;
    const int64_t at = static_cast<uint32_t>(run->pictureLocation) + pic->dataOffset;
    status = ReadAt(layout->dataHandle, at, static_cast<uint64_t>(pic->dataEnd - pic->dataOffset), lead, &bytes);
    if (status != VK_SUCCESS) return status;
  }
  if (!bytes.data || bytes.size == 0) return VK_SUCCESS;
  bool usable = true;
  if ((status = Prepare(format, &bytes, true, &usable)) != VK_SUCCESS || !usable) return status;
  DocBuilderImage image{};
  // The line height is laid out only when pages are: without it the
  // picture's own height serves. An object keeps its frame's size.
  const double width = pic->oleShape ? pic->frameWidth / 1440.0 : c.width / kDocLayoutDpi;
  const double height = pic->oleShape ? pic->frameHeight / 1440.0
                                      : (c.lineHeight > 0 ? c.lineHeight : c.height) / kDocLayoutDpi;
  image.width = width;
  image.height = height;
  Turn(&image, pic->rotation, pic->flipH, pic->flipV);
  if (Turned(image.rotation)) std::swap(image.width, image.height);
  if (pic->hasCrop) {
    image.cropLeft = Crop(pic->cropLeft);
    image.cropTop = Crop(pic->cropTop);
    image.cropRight = Crop(pic->cropRight);
    image.cropBottom = Crop(pic->cropBottom);
  }
  return Emit(reader, &image, format, bytes, width, height, false);
}

double CpsProp_FloatPictureX(const DocSection* s, const DocFloatingObject* f, DocBuilderImage* image, double x) {
  if (!s || !f) return x / 1440.0;
  const int32_t P = f->posH, Q = f->posRelH, Q2 = f->bx;
  const double L = s->leftMargin, Rm = s->rightMargin, W = static_cast<uint16_t>(s->pageWidth), w = f->width;
  double v = x;
  int32_t relative = 0;
  if ((P == 0 || P == 1) && Q == 2) v = x;
  else if (P == 0 && Q2 == 1) v = x;
  else if (P == 0 && (Q == 3 || Q2 == 2)) v = x + L;
  else if (P == 0 && (Q == 4 || Q2 == 3)) relative = 1;
  else if (P == 0) v = x + L;
  else if (P == 1 && Q == 4) relative = 1;
  else if (P == 1) v = x + L;
  else if (P == 2 && Q == 2) v = 0;
  else if (P == 2 && (Q == 1 || Q == 3)) v = L;
  else if (P == 2 && Q == 4) v = 0, relative = 1;
  else if (P == 3 && Q == 2) v = W / 2 - w / 2;
  else if (P == 3 && (Q == 1 || Q == 3)) v = (W - Rm - L) / 2 - w / 2 + L;
  else if (P == 3 && Q == 4) v = -w / 2, relative = 1;
  else if (P == 4 && Q == 2) v = W - w;
  else if (P == 4 && (Q == 1 || Q == 3)) v = W - w - Rm;
  else if (P == 4 && Q == 4) v = -w, relative = 1;
  if (image) image->xRelative = relative;
  return v / 1440.0;
}

double CpsProp_FloatPictureY(const DocSection* s, const DocFloatingObject* f, DocBuilderImage* image, double y) {
  if (!s || !f) return y / 1440.0;
  const int32_t P = f->posV, Q = f->posRelV, Q2 = f->by;
  const double T = std::fabs(static_cast<double>(s->topMargin)), B = std::fabs(static_cast<double>(s->bottomMargin));
  const double H = static_cast<uint16_t>(s->pageHeight), h = f->height;
  double v = y;
  int32_t relative = 0;
  if ((P == 0 || P == 1) && Q == 2) v = y;
  else if (P == 0 && Q2 == 1) v = y;
  else if (P == 0 && (Q == 1 || Q2 == 0)) v = y + T;
  else if (P == 0 && (Q == 3 || Q == 4 || Q2 == 2 || Q2 == 3)) relative = 1;
  else if (P == 1 && Q == 1) v = y + T;
  else if (P == 1 && (Q == 3 || Q == 4)) relative = 1;
  else if (P == 2 && Q == 2) v = 0;
  else if (P == 2 && Q == 1) v = T;
  else if (P == 2 && (Q == 3 || Q == 4)) v = 0, relative = 1;
  else if (P == 3 && Q == 2) v = H / 2 - h / 2;
  else if (P == 3 && Q == 1) v = (H - T - B) / 2 - h / 2 + T;
  else if (P == 3 && (Q == 3 || Q == 4)) v = -h / 2, relative = 1;
  else if (P == 4 && Q == 2) v = H - h;
  else if (P == 4 && Q == 1) v = H - h - B;
  else if (P == 4 && (Q == 3 || Q == 4)) v = -h, relative = 1;
  if (image) image->yRelative = relative;
  return v / 1440.0;
}

int32_t CpsProp_OutputFloatingPicture(DocReader* reader, const DocSection* section, const DocFloatingObject* f) {
  if (!reader || !reader->docCore) return VK_ERR_NULL_POINTER;
  if (!f || !f->pictureFormat || !f->pictureFile[0] || f->width <= 0 || f->height <= 0) return VK_SUCCESS;
  Block bytes;
  uint8_t* read = nullptr;
  int64_t size = 0;
  const int32_t status = DocShapes_ReadPictureFile(f->pictureFile, f->pictureFormat, &read, &size);
  bytes.Take(read, read ? static_cast<uint64_t>(size) : 0);
  // A file that cannot be opened shows nothing; one past the bound neither.
  if (status == 2) return VK_SUCCESS;
  if (status != VK_SUCCESS || !bytes.data) return status;
  bool usable = true;
  const int32_t prepared = Prepare(f->pictureFormat, &bytes, false, &usable);
  if (prepared != VK_SUCCESS || !usable) return prepared;
  DocBuilderImage image{};
  image.anchored = 1;
  image.x = CpsProp_FloatPictureX(section, f, &image, f->xaLeft);
  image.y = CpsProp_FloatPictureY(section, f, &image, f->yaTop);
  image.width = f->width / 1440.0;
  image.height = f->height / 1440.0;
  Turn(&image, f->rotation, f->flipH, f->flipV);
  if (f->hasCrop) {
    image.cropLeft = Crop(f->cropLeft);
    image.cropTop = Crop(f->cropTop);
    image.cropRight = Crop(f->cropRight);
    image.cropBottom = Crop(f->cropBottom);
  }
  // The anchor rectangle of a turned shape is its turned box.
  double boxWidth = image.width, boxHeight = image.height;
  if (Turned(image.rotation)) std::swap(boxWidth, boxHeight);
  return Emit(reader, &image, f->pictureFormat, bytes, boxWidth, boxHeight, true);
}
