// The floating object of one anchor character, drawn in the pass behind the
// text or the one in front of it: its picture from the reader's temporary
// file, then its shape by type, its group children and its freeform.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "DocPictures.h"
#include "DocShapeDrawing.h"
#include "DocShapeDrawInternal.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "PluginMutex.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"

namespace {

// Owns a bitmap handle for one drawing and frees it on whichever return is taken. The allocated
// flag decides, so a handle that was never filled is left alone. Do not copy it: both copies would
// free the same bitmap.
struct Bitmap {
  BITMAPHANDLE b{};
  ~Bitmap() {
    if (b.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&b);
  }
  bool Loaded() const { return (b.Flags & VK_BMF_ALLOCATED) != 0; }
};

// Holds kernel memory until it is handed on. A function that passes the bytes to its caller must
// set data to null first, or the caller gets freed memory.
struct FileBytes {
  uint8_t* data = nullptr;
  ~FileBytes() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
  }
};

// Closes the temporary file on early returns. Code that closes the handle itself must set h to
// VK_INVALID_RHANDLE afterwards, or the destructor closes it a second time.
struct TempFile {
  VKRHANDLE h;
  explicit TempFile(VKRHANDLE handle) : h(handle) {}
  ~TempFile() {
    if (h != VK_INVALID_RHANDLE) V_RedirectedTempFileClose(h);
  }
};

// Ties the process lock to a block, so the early returns inside it still release the lock.
struct LockHold {
  LockHold() { DocShapes_ProcessLock(); }
  ~LockHold() { DocShapes_ProcessUnlock(); }
};

constexpr int32_t kFormatDib = 6;
constexpr int32_t kShapeRect = 1, kShapeRoundRect = 2, kShapeEllipse = 3, kShapeLine = 20, kShapeWordArt = 136,
                  kShapeTextBox = 202;

// Scans the whole array instead of stopping at the first match, so of several anchors on one
// character the last wins: with positions 5, 9, 9 a search for 9 gives the third. Null when the
// array is missing or nothing matches.
const DocShapeRecord* FindLastAnchor(const DocShapeRecord* anchors, int32_t count, int64_t cp) {
  const DocShapeRecord* found = nullptr;
  for (int32_t i = 0; anchors && i < count; ++i)
    if (anchors[i].cp == cp) found = &anchors[i];
  return found;
}

// The page position block a header text box's paragraphs move.
struct SavedPosition {
  // A field added here must also be copied in the constructor and put back in Restore, or a header
  // text box leaves it changed.
  double currentX, penY, lineXOffset, lineHeight, ascent, descent, lineBoxHeight;
  uint8_t textRises;
  explicit SavedPosition(const DocPageContext* p)
      : currentX(p->currentX), penY(p->penY), lineXOffset(p->lineXOffset), lineHeight(p->lineHeight),
        ascent(p->ascent), descent(p->descent), lineBoxHeight(p->lineBoxHeight), textRises(p->textRises) {}
  void Restore(DocPageContext* p) const {
    p->textRises = textRises;
    p->currentX = currentX;
    p->penY = penY;
    p->lineXOffset = lineXOffset;
    p->lineHeight = lineHeight;
    p->ascent = ascent;
    p->descent = descent;
    p->lineBoxHeight = lineBoxHeight;
  }
};

}  // namespace

void DocShapes_ProcessLock() { PluginMutex_Lock(); }
void DocShapes_ProcessUnlock() { PluginMutex_Unlock(); }

// The comparison is written as t > 0 so that zero, negative and NaN values all fall back to
// kDocTwipsPerPixel; callers divide by the result without checking it.
double DocShapes_TwipsPerPixel(const DocPageContext* page) {
  const double t = page->unitMode == kDocFineUnitMode ? page->fineDivisor : page->twipsPerPixel;
  return t > 0 ? t : kDocTwipsPerPixel;
}

// The dpi is cut to a whole number before the division. Without a usable dpi or output resolution
// the scale is 1, so device and page pixels coincide.
double DocShapes_DeviceScale(const DocPageContext* page) {
  const double dpi = static_cast<int32_t>(page->dpi);
  return dpi > 0 && page->outputResolution > 0 ? page->outputResolution / dpi : 1.0;
}

// Keeps the centre and swaps the sides. A box of 200 by 100 at (0, 0) with rotation 90 becomes 100
// by 200 at (50, -50), centre still (100, 50); rotated by 90 it covers the original 200 by 100
// again. Exactly 45 or 135 degrees leaves the box as it is.
void DocShapes_TurnBox(double rotation, double* x, double* y, double* w, double* h) {
  const double b = rotation >= 0 ? rotation : -rotation;
  const double d90 = b - 90, d270 = b - 270;
  if ((d90 > -45 && d90 < 45) || (d270 > -45 && d270 < 45)) {
    *x += -(*h - *w) / 2;
    *y += (*h - *w) / 2;
    // The sides are swapped last because the two shifts above need the old width and height.
    std::swap(*w, *h);
  }
}

// Adds the rotation to the transform already in force instead of replacing it. A missing engine, a
// rotation that is not finite or a failed engine call leaves active_ false, and the drawing then
// goes on unrotated.
DocTransformHold::DocTransformHold(vkdrw::Engine* engine, double degrees, double cx, double cy) : engine_(engine) {
  if (!engine_ || degrees == 0 || !std::isfinite(degrees)) return;
  if (engine_->GetTransform(&saved_) != VK_SUCCESS) return;
  VK_MATRIX working = saved_;
  V_Matrix_RotateAt(&working, degrees, cx, cy);
  active_ = engine_->SetTransform(&working) == VK_SUCCESS;
}

// Restores only what the constructor changed. Holds that are nested must end in reverse order,
// which block scope gives, because each one puts back the transform it found.
DocTransformHold::~DocTransformHold() {
  if (!active_) return;
  engine_->ResetTransform();
  engine_->SetTransform(&saved_);
}

// Cuts the bitmap in place. The fractions are of the full size: a width of 400 with 0.25 off the
// left and 0.25 off the right starts at 100 and keeps 400 - (100 + 100) = 200 pixels.
int32_t DocShapes_CropBitmap(BITMAPHANDLE* bitmap, float cropTop, float cropLeft, float cropRight, float cropBottom) {
  const double w = bitmap->Width, h = bitmap->Height;
  const double left = w * cropLeft;
  // A bottom-left bitmap counts its rows from the bottom, so the offset to skip there is the
  // bottom crop.
  const double top = bitmap->ViewPerspective == VK_VIEW_BOTTOMLEFT ? h * cropBottom : h * cropTop;
  const double width = w - (w * cropRight + left);
  const double height = h - (h * cropBottom + h * cropTop);
  // When less than one whole pixel would remain, the bitmap stays uncropped and the answer is
  // still success, so the picture is drawn whole.
  if (width > 0 && height > 0 && left != width && top != height && std::fabs(top) < h && std::fabs(left) < w &&
      static_cast<int32_t>(width) > 0 && static_cast<int32_t>(height) > 0)
    return V_TrimBitmap(bitmap, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                        static_cast<int32_t>(height));
  return VK_SUCCESS;
}

// On every failure after the argument check *out is null and *outSize is 0, so the caller has
// nothing to free.
int32_t DocShapes_ReadPictureFile(const char* path, int32_t format, uint8_t** out, int64_t* outSize) {
  if (!path || !out || !outSize) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  *outSize = 0;
  if (!path[0]) return VK_SUCCESS;
  TempFile file(V_RedirectedTempFileOpenA(path, 0, 0x100));
  if (file.h == VK_INVALID_RHANDLE) return VK_SUCCESS;
  FileBytes bytes;
  int64_t size = 0;
  // A DIB lacks the 14-byte file header of a BMP, so room is left in front of it: a file of 1000
  // bytes is read to offset 14 of a buffer of 1014, and the header is written in afterwards.
  const int64_t lead = format == kFormatDib ? 14 : 0;
  {
    // Size, rewind and read form one step under the lock. The lock ends with this block, before
    // the file is closed and the header built.
    LockHold hold;
    size = V_RedirectedTempFileSeek(file.h, 0, VK_SEEK_END);
    if (size <= 0) return VK_SUCCESS;  // an empty file holds no picture
    // The bound is checked before the allocation, so an oversized file costs no memory.
    // DocShapes_DrawShape treats the answer 2 as a picture to leave out, not as a failure of the
    // page.
    if (size > static_cast<int64_t>(kDocPictureMaxInflate)) return 2;
    if (V_RedirectedTempFileSeek(file.h, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
    const size_t total = static_cast<size_t>(size + lead);
    bytes.data = static_cast<uint8_t*>(V_LocalAllocInit(1, total, __LINE__, __FILE__));
    if (!bytes.data) return Doc_ReportAllocationFailure(total);
    if (V_RedirectedTempFileReadBig(file.h, bytes.data + lead, size) != size) return VK_ERR_FILE_READ;
  }
  V_RedirectedTempFileClose(file.h);
  // Marks the file as closed for the TempFile destructor.
  file.h = VK_INVALID_RHANDLE;
  if (lead) DocPictures_MakeBmpFileHeader(bytes.data, bytes.data + lead, static_cast<uint32_t>(size));
  *out = bytes.data;
  *outSize = size + lead;
  // The buffer now belongs to the caller; clearing the pointer keeps FileBytes from freeing it on
  // return.
  bytes.data = nullptr;
  return VK_SUCCESS;
}

// Success does not promise a bitmap: a missing or empty file also answers VK_SUCCESS. Callers must
// look at the allocated flag before they draw.
int32_t DocShapes_LoadPictureFile(LoadFromMemoryFunction load, BITMAPHANDLE* bitmap, int32_t format,
                                  const char* path) {
  if (!bitmap || !path) return VK_ERR_NULL_POINTER;
  FileBytes bytes;
  int64_t size = 0;
  const int32_t read = DocShapes_ReadPictureFile(path, format, &bytes.data, &size);
  // Read failures and the case without a picture leave here, before the loader is looked at, so a
  // missing loader matters only when there are bytes to decode.
  if (read != VK_SUCCESS || !bytes.data) return read;
  if (!load) return 2;
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  info.Format = format;
  info.Flags = 4096;
  const int result = load(bytes.data, bitmap, sizeof(BITMAPHANDLE), 0, 1, static_cast<uint64_t>(size), nullptr, &info);
  // Every decoder error is turned into 2, which lets the shape around an undecodable picture still
  // be drawn. A partly loaded bitmap is freed first.
  if (result != VK_SUCCESS) {
    if (bitmap->Flags & VK_BMF_ALLOCATED) V_FreeBitmap(bitmap);
    return 2;
  }
  if (!(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  return DrawObjs_TransparencyToAlpha(bitmap);
}

namespace {

// Converts in place. Bilevel is asked first, so an object with both settings set to 1 becomes
// black and white.
int32_t ConvertColours(BITMAPHANDLE* bitmap, int32_t grayscale, int32_t bilevel) {
  if (bilevel == 1) {
    static const VK_RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return V_ColorResBitmap(bitmap, bitmap, sizeof(BITMAPHANDLE), 1, 0x602, kBlackWhite, nullptr, 2);
  }
  // 8-bit grey for every depth: the engine draws no 16-bit grey bitmap.
  if (grayscale == 1) return V_GrayScaleBitmap(bitmap, 8);
  return VK_SUCCESS;
}

// The box is turned before the rotation, so that the rotated picture fills the placement box
// again. The centre is scaled to device space for the transform, while the picture itself is
// placed in page pixels.
int32_t DrawRotatedPicture(DocPageContext* page, const DocDrawTarget* target, BITMAPHANDLE* bitmap,
                           const DocFloatingObject* f, double x, double y) {
  const double tpp = DocShapes_TwipsPerPixel(page), k = DocShapes_DeviceScale(page);
  double w = f->width / tpp, h = f->height / tpp;
  DocShapes_TurnBox(f->rotation, &x, &y, &w, &h);
  // Must stay a named object: the rotation lasts until the function returns and so covers the
  // drawing call below.
  DocTransformHold turn(page->engine, f->rotation, (x + w / 2) * k, (y + h / 2) * k);
  return DocPictures_DrawBitmap(page, target, x, y, bitmap, f->pictureFormat, w, h);
}

// Crops first, so the remaining part is stretched over the full placement box. The fill behind the
// picture is drawn on the unrotated path, beneath the picture.
int32_t DrawPicture(DocPageContext* page, const DocDrawTarget* target, BITMAPHANDLE* bitmap,
                    const DocFloatingObject* f, double x, double y) {
  int32_t status;
  if (f->hasCrop &&
      (status = DocShapes_CropBitmap(bitmap, f->cropTop, f->cropLeft, f->cropRight, f->cropBottom)) != VK_SUCCESS)
    return status;
  if (f->rotation != 0) return DrawRotatedPicture(page, target, bitmap, f, x, y);
  const double tpp = DocShapes_TwipsPerPixel(page);
  const double w = f->width / tpp, h = f->height / tpp;
  if (f->fillBehind == 1 && page->engine) {
    vkdrw::Brush* brush = DrawObjs_CreateBrush(page->engine, static_cast<uint32_t>(f->fillColor), 0, 0);
    // Without a brush the fill is skipped and the picture still drawn. The brush is disposed
    // before the status is tested, so a failed rectangle does not leak it.
    status = brush ? page->engine->DrawRectangle(nullptr, brush, x, y, w, h) : VK_SUCCESS;
    if (brush) DrawObjs_DisposeObject(page->engine, brush);
    if (status != VK_SUCCESS) return status;
  }
  return DocPictures_DrawBitmap(page, target, x, y, bitmap, f->pictureFormat, w, h);
}

// Types 202 and 0 with a story range: the frame, then the text laid into it.
int32_t DrawTextBoxShape(DocPageContext* page, DocShapeStyle* style, const DocShapeBox& r, bool header) {
  const DocStory* story = DocShapes_TextBoxStory(page);
  // An empty range, or one that starts outside the story, draws nothing at all, not even the
  // frame.
  if (!(style->textFirst < style->textLast) || !story || style->textFirst < 0 || style->textFirst >= story->charCount)
    return VK_SUCCESS;
  const DocShapeFill fill = DocShapes_FillOf(*style);
  const DocShapeLine line = DocShapes_LineOf(*style);
  int32_t status = DocShapes_DrawRect(page, &fill, &r, &line);
  if (status != VK_SUCCESS) return status;
  const SavedPosition saved(page);
  status = DocShapes_DrawTextBoxStory(page, style, r.left, r.top, r.right, r.bottom);
  // Restored after a failure too. DocShapes_DrawShape takes penY and currentX as the anchor line
  // of header objects, so a position moved by the box text would displace the next object.
  if (header) saved.Restore(page);
  return status;
}

// The head goes on the second point of each call, so the start head is drawn with the ends
// exchanged. The status is passed in and out: after an earlier failure nothing is drawn and that
// failure is kept.
void DrawLineArrows(DocPageContext* page, const DocShapeStyle& style, double x0, double y0, double x1, double y1,
                    int32_t* status) {
  const DocShapeLine line = DocShapes_LineOf(style);
  const int32_t dpi = static_cast<int32_t>(page->dpi);
  const DocArrowEnd endHead = DocShapes_EndArrowOf(style), startHead = DocShapes_StartArrowOf(style);
  if (*status == VK_SUCCESS) *status = DocShapes_DrawArrowEnd(page->engine, x0, y0, x1, y1, dpi, &line, &endHead);
  if (*status == VK_SUCCESS) *status = DocShapes_DrawArrowEnd(page->engine, x1, y1, x0, y0, dpi, &line, &startHead);
}

// Grows the text margins of an ellipse by the inset of its inscribed box.
void EllipseMargins(DocPageContext* page, DocShapeStyle* style, const DocShapeBox& r) {
  // Has to come first: it replaces the -1 margins with real values, to which the inset is then
  // added.
  DocShapes_DefaultMargins(page, style);
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
  const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
  // Works out to w / 2 * (1 - 0.7071), the gap between an ellipse's edge and its inscribed box:
  // about 29.3 pixels for a width of 200. It is added to the margin, so a second call on the same
  // style would inset the text twice.
  const float iw = (w / 2 + left + w / 2 * -0.7071036061339632f) - left;
  const float ih = (h / 2 + top - h / 2 * 0.7071099562248753f) - top;
  style->textLeft = iw + style->textLeft;
  style->textTop = ih + style->textTop;
}

// Rectangles, rounded rectangles and ellipses turn with their rotation as
// the presets do, about the centre of the box the rotated-box rule gives.
int32_t DrawTurnedShape(DocPageContext* page, int32_t type, DocShapeStyle* style, const DocShapeBox& r) {
  double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  DocShapes_TurnBox(style->rotation, &x, &y, &w, &h);
  const DocShapeBox box{x, y, x + w, y + h};
  const DocShapeFill fill = DocShapes_FillOf(*style);
  const DocShapeLine line = DocShapes_LineOf(*style);
  const double k = DocShapes_DeviceScale(page);
  // Stays in force to the end of the function, so the text is rotated together with the outline.
  DocTransformHold turn(page->engine, style->rotation, (x + w / 2) * k, (y + h / 2) * k);
  int32_t status;
  // Rectangles and ellipses lay their text into the full turned box; a rounded rectangle replaces
  // this with the inner box its drawing returns.
  DocShapeBox text = box;
  if (type == kShapeRoundRect) {
    status = DocShapes_DrawRoundRect(page, &fill, style->adjust[0], &text, &box, &line);
  } else if (type == kShapeEllipse) {
    status = DocShapes_DrawEllipse(page, &fill, &box, &line);
    EllipseMargins(page, style, box);
  } else {
    status = DocShapes_DrawRect(page, &fill, &box, &line);
  }
  if (status != VK_SUCCESS) return status;
  return DocShapes_DrawTextBoxStory(page, style, text.left, text.top, text.right, text.bottom);
}

// From a copy: the drawing sizes a stretched text, and the document's
// record stays as read. A shape without WordArt properties draws nothing.
int32_t DrawStyleWordArt(DocPageContext* page, const DocShapeStyle& style, const DocShapeFill& fill,
                         const DocShapeBox& r) {
  // With nothing to draw, the status callback is still asked when there is an engine, so its
  // answer can stop the page here too.
  if (!style.wordArt) return page->textOutput || !page->engine ? VK_SUCCESS : Doc_CallStatusCallback(page->status);
  DocWordArtText wordArt = *style.wordArt;
  return DocShapes_DrawWordArt(page, &wordArt, &fill, style.rotation, r.left, r.top, r.right, r.bottom);
}

int32_t DrawMainShape(DocPageContext* page, const DocShapeRecord* anchor, const DocShapeBox& r) {
  // Drawing writes margins into a copy: a page drawn again keeps its layout.
  DocShapeStyle style = anchor->style;
  const DocShapeFill fill = DocShapes_FillOf(style);
  const DocShapeLine line = DocShapes_LineOf(style);
  int32_t status = VK_SUCCESS;
  const int32_t type = anchor->shapeType;
  // Rotated basic shapes leave here, so the cases for them below deal with a rotation of 0 and set
  // no transform.
  if ((type == kShapeRect || type == kShapeRoundRect || type == kShapeEllipse) && style.rotation != 0)
    return DrawTurnedShape(page, anchor->shapeType, &style, r);
  switch (type) {
    case kShapeTextBox:
    case 0:
      return DrawTextBoxShape(page, &style, r, false);
    case kShapeRect:
      if ((status = DocShapes_DrawRect(page, &fill, &r, &line)) != VK_SUCCESS) return status;
      return DocShapes_DrawTextBoxStory(page, &style, r.left, r.top, r.right, r.bottom);
    case kShapeRoundRect: {
      DocShapeBox inner{};
      if ((status = DocShapes_DrawRoundRect(page, &fill, style.adjust[0], &inner, &r, &line)) != VK_SUCCESS)
        return status;
      return DocShapes_DrawTextBoxStory(page, &style, inner.left, inner.top, inner.right, inner.bottom);
    }
    case kShapeEllipse:
      if ((status = DocShapes_DrawEllipse(page, &fill, &r, &line)) != VK_SUCCESS) return status;
      EllipseMargins(page, &style, r);
      return DocShapes_DrawTextBoxStory(page, &style, r.left, r.top, r.right, r.bottom);
    case kShapeLine: {
      // Both extents must be zero for the line to be skipped; horizontal and vertical lines have
      // just one zero extent and are drawn.
      if (r.right == r.left && r.bottom == r.top) return VK_SUCCESS;
      // Flips exchange the end points, so the arrowheads follow the direction of the line: a box
      // from 10 to 110 with flipH 1 runs from x0 = 110 to x1 = 10.
      const double x0 = style.flipH == 1 ? r.right : r.left, x1 = style.flipH == 1 ? r.left : r.right;
      const double y0 = style.flipV == 1 ? r.bottom : r.top, y1 = style.flipV == 1 ? r.top : r.bottom;
      return DocShapes_DrawArrowLine(page, style, x0, y0, x1, y1);
    }
    case kShapeWordArt:
      return DrawStyleWordArt(page, style, fill, r);
    // The picture itself was already drawn by DocShapes_DrawShape before the shape step.
    case kDocPictureFrame:
      return VK_SUCCESS;
    default:
      break;
  }
  // Types 0 and 1 have returned from the switch, so this stops only a negative type from reaching
  // the preset drawing.
  if (anchor->shapeType <= 1) return VK_SUCCESS;
  double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  DocShapes_TurnBox(style.rotation, &x, &y, &w, &h);
  DocShapeBox box{x, y, x + w, y + h};
  // A flip is expressed by exchanged edges, so left may now be greater than right. The centre for
  // the rotation comes from x, y, w and h, which stay in order.
  if (style.flipH == 1) std::swap(box.left, box.right);
  if (style.flipV == 1) std::swap(box.top, box.bottom);
  DocShapeBox text{};
  {
    // The hold ends with this block, so the text and arrowheads after it are drawn without the
    // rotation.
    const double k = DocShapes_DeviceScale(page);
    DocTransformHold turn(page->engine, style.rotation, (x + w / 2) * k, (y + h / 2) * k);
    status = DocShapes_DrawPreset(page, &fill, style.adjust, anchor->shapeType, &text, &box, &line);
  }
  if (status != VK_SUCCESS) return status;
  // A flipped shape can give a text box with exchanged edges; the text layout is handed the edges
  // in ascending order.
  status = DocShapes_DrawTextBoxStory(page, &style, std::min(text.left, text.right), std::min(text.top, text.bottom),
                                      std::max(text.left, text.right), std::max(text.top, text.bottom));
  DrawLineArrows(page, style, box.left, box.top, box.right, box.bottom, &status);
  return status;
}

// Works in the placement box as given and sets no transform of its own. The style is a copy
// because the cases below and the text layout may write to it.
int32_t DrawHeaderShape(DocPageContext* page, const DocShapeRecord* anchor, const DocShapeBox& r) {
  DocShapeStyle style = anchor->style;
  const DocShapeFill fill = DocShapes_FillOf(style);
  int32_t status = VK_SUCCESS;
  switch (anchor->shapeType) {
    case kShapeTextBox:
    case 0:
      return DrawTextBoxShape(page, &style, r, true);
    case kShapeRect: {
      const DocShapeLine line = DocShapes_LineOf(style);
      if ((status = DocShapes_DrawRect(page, &fill, &r, &line)) != VK_SUCCESS) return status;
      return DocShapes_DrawTextBoxStory(page, &style, r.left, r.top, r.right, r.bottom);
    }
    case kShapeLine: {
      const DocShapeLine line = DocShapes_LineOf(style);
      const double x0 = style.flipH == 1 ? r.right : r.left, x1 = style.flipH == 1 ? r.left : r.right;
      const double y0 = style.flipV == 1 ? r.bottom : r.top, y1 = style.flipV == 1 ? r.top : r.bottom;
      return DocShapes_DrawLine(page, &line, x0, y0, x1, y1);
    }
    case kShapeWordArt:
      return DrawStyleWordArt(page, style, fill, r);
    case kShapeRoundRect: {
      // Header rounded rectangles are always outlined.
      style.lineOn = 1;
      // Taken after lineOn is set, because DocShapes_LineOf reads the style at the time of the
      // call.
      const DocShapeLine line = DocShapes_LineOf(style);
      DocShapeBox inner{};
      if ((status = DocShapes_DrawRoundRect(page, &fill, style.adjust[0], &inner, &r, &line)) != VK_SUCCESS)
        return status;
      return DocShapes_DrawTextBoxStory(page, &style, inner.left, inner.top, inner.right, inner.bottom);
    }
    default: {
      const DocShapeLine line = DocShapes_LineOf(style);
      DocShapeBox text{};
      if ((status = DocShapes_DrawPreset(page, &fill, style.adjust, anchor->shapeType, &text, &r, &line)) !=
          VK_SUCCESS)
        return status;
      return DocShapes_DrawTextBoxStory(page, &style, text.left, text.top, text.right, text.bottom);
    }
  }
}

int32_t DrawFreeform(DocPageContext* page, const DocShapeRecord* anchor, const DocShapeBox& r) {
  if (!anchor->geometry) return VK_SUCCESS;
  const DocShapeGeometry& g = *anchor->geometry;
  // The smaller of the two counts is used, so a vertex count of 12 with a capacity of 8 reads 8
  // vertices and stays inside the array.
  const int32_t count = g.vertices ? std::min<int32_t>(g.vertexCount, g.vertexCapacity) : 0;
  if (count <= 0) return VK_SUCCESS;
  // Converted to double before subtracting, so far-apart bounds cannot overflow an integer. A zero
  // extent has to leave below, since both are divisors.
  const double gw = double(g.geoRight) - g.geoLeft, gh = double(g.geoBottom) - g.geoTop;
  if (gw == 0 || gh == 0) return VK_SUCCESS;
  auto* points = static_cast<DocVertex*>(V_LocalAlloc(static_cast<size_t>(count) * sizeof(DocVertex), 1, __LINE__,
                                                      __FILE__));
  if (!points) return Doc_ReportAllocationFailure(static_cast<size_t>(count) * sizeof(DocVertex));
  const double w = r.right - r.left, h = r.bottom - r.top;
  for (int32_t i = 0; i < count; ++i) {
    // Scales from geometry units to page pixels: with a geometry from 0 to 200 and a box 100
    // pixels wide starting at 30, x = 50 becomes 50 / 200 * 100 + 30 = 55. The clamp keeps extreme
    // values within the integer range.
    points[i].x = DocShapes_ClampToInt(g.vertices[i].x / gw * w + r.left);
    points[i].y = DocShapes_ClampToInt(g.vertices[i].y / gh * h + r.top);
  }
  // The freeform points into the array allocated above, so the array may be freed only after the
  // drawing call.
  const DocFreeform f = DocShapes_FreeformOf(g, points, count);
  // Segments take precedence; without them the vertices are joined as a polyline or polygon.
  int32_t status = g.segments && g.segmentCount > 0 ? DocShapes_DrawPath(page, &f) : DocShapes_DrawPolygon(page, &f);
  V_LocalFree(points, __LINE__, __FILE__);
  DrawLineArrows(page, anchor->style, r.left, r.top, r.right, r.bottom, &status);
  return status;
}

// Body and header objects find their anchor differently: the body searches by character position,
// the header uses the index stored at attachment. No anchor means nothing to draw and counts as
// success.
int32_t DrawAnchorShape(DocPageContext* page, const DocDrawTarget* target, DocStory* story, int32_t charIndex,
                        int32_t drawFlag, bool inPass, bool header, double x, double y, const DocFloatingObject* f) {
  const DocLayout* layout = page->layout;
  if (!layout) return VK_SUCCESS;
  const double tpp = DocShapes_TwipsPerPixel(page);
  const DocShapeBox r{x, y, x + f->width / tpp, y + f->height / tpp};
  int32_t status = VK_SUCCESS;
  if (!header) {
    const DocShapeRecord* anchor = FindLastAnchor(layout->mainAnchors, layout->mainAnchorCount, charIndex);
    if (!anchor || !drawFlag || !inPass) return VK_SUCCESS;
    if ((status = DrawMainShape(page, anchor, r)) != VK_SUCCESS) return status;
    // Children come after the shape, so they lie on top of it.
    if (anchor->hasGroups == 1 && anchor->children &&
        (status = DocShapes_DrawGroupChildren(page, anchor, target, x, y)) != VK_SUCCESS)
      return status;
    // Type 0 has already been through the text box step, which draws nothing without a text range;
    // its freeform is added here, above any group children.
    if (anchor->shapeType == 0) status = DrawFreeform(page, anchor, r);
    return status;
  }
  // The anchor the object was attached from (header stories count their
  // positions from the header document, not from the file's text).
  const DocShapeRecord* anchor = f->anchorIndex >= 0 && f->anchorIndex < layout->headerAnchorCount
                                     ? &layout->headerAnchors[f->anchorIndex]
                                     : nullptr;
  // The pass is not asked here: a header object is drawn on every call with drawFlag set, so a
  // caller should set it in one pass only.
  if (!anchor || !drawFlag) return VK_SUCCESS;
  if ((status = DrawHeaderShape(page, anchor, r)) != VK_SUCCESS) return status;
  if (anchor->hasGroups == 1 && anchor->children) status = DocShapes_DrawGroupChildren(page, anchor, target, x, y);
  return status;
}

}  // namespace

// The order is picture, then shape, then children, each over the last. A character without a
// floating object answers success at once, so this may be called for any character.
int32_t DocShapes_DrawShape(DocPageContext* page, const DocDrawTarget* target, DocStory* story, int32_t charIndex,
                            int32_t drawFlag, int32_t pass) {
  if (!page || !story) return VK_ERR_NULL_POINTER;
  if (page->textOutput || !story->chars || charIndex < 0 || charIndex >= story->charCount) return VK_SUCCESS;
  const auto* f = static_cast<const DocFloatingObject*>(DocChar_Extra(story->chars[charIndex]).object);
  if (!f) return VK_SUCCESS;
  const bool header = page->inMarginal != 0;
  const bool inPass = f->behindText == pass;
  Bitmap bitmap;
  int32_t status;
  // The file is read and decoded only when this call will draw it, so the other pass does no
  // picture work.
  if (f->pictureFormat && drawFlag && (inPass || header)) {
    status = DocShapes_LoadPictureFile(DocPage_PictureLoader(page), &bitmap.b, f->pictureFormat, f->pictureFile);
    // An answer of 2 means the picture is oversized or cannot be decoded; the object goes on
    // without it. Other failures end the drawing.
    if (status != VK_SUCCESS && status != 2) return status;
    if (bitmap.Loaded() && (status = ConvertColours(&bitmap.b, f->grayscale, f->bilevel)) != VK_SUCCESS) return status;
  }
  // Asked even when this pass draws nothing, so a cancelled page stops at the next floating
  // object.
  if ((status = Doc_CallStatusCallback(page->status)) != VK_SUCCESS) return status;
  double lineY, lineX;
  if (!header) {
    // Body positions were stored at 150 dpi by the layout and are scaled to the page: 300 becomes
    // 192 at 96 dpi. Header objects have no such step and take the current pen position instead.
    lineY = f->posY * page->dpi / 150;
    lineX = f->posX * page->dpi / 150;
  } else {
    lineY = page->penY;
    lineX = page->currentX;
  }
  lineY -= page->lastSpaceBefore;
  const DocSection* section = page->section;
  // The section counts columns from 1 and the position function from 0, hence the subtraction;
  // without a section column 0 is used.
  const DocPointD at = DocShapes_ComputeFloatingPosition(section, section ? section->currentColumn - 1 : 0, story,
                                                         charIndex, lineY, lineX, page->unitMode, page->fineDivisor,
                                                         page->twipsPerPixel);
  if (bitmap.Loaded() && drawFlag && (inPass || header) &&
      (status = DrawPicture(page, target, &bitmap.b, f, at.x, at.y)) != VK_SUCCESS)
    return status;
  // Keeps exceptions thrown by the shape step from leaving this function, which reports through
  // status codes.
  try {
    return DrawAnchorShape(page, target, story, charIndex, drawFlag, inPass, header, at.x, at.y, f);
  } catch (const std::bad_alloc&) {
    // Running out of memory is a failure, not a drawn page.
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    // Any other exception ends this object only: what was already drawn stays and the page
    // continues.
    return VK_SUCCESS;
  }
}
