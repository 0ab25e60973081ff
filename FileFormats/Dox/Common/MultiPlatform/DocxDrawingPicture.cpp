// Pictures of DrawingML objects: bytes from the story's relationship (never
// an external target), decoded by the host, drawn cropped and turned.
#include <pugixml.hpp>

#include <cmath>
#include <cstring>

#include "DocBuilder.h"
#include "DocxBuilderExport.h"
#include "DocxDrawingObject.h"
#include "DocxImage.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxXml.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace docx_drawing_picture_detail {

// Larger package parts are not pictures worth decoding.
constexpr uint32_t kMaxPictureBytes = 256u << 20;
// The longest side of a picture rendered for the builder.
constexpr double kMaxBuilderPictureSide = 4096;

// One axis of a crop: the kept window [from, 1 - to] of the bitmap and where
// its part inside the bitmap lands in a box of length size.
bool CropAxis(double from, double to, double size, double* sourceStart, double* sourceLength, double* destStart,
              double* destLength) {
  if (!std::isfinite(from) || !std::isfinite(to)) return false;
  const double window = 1.0 - from - to;
  if (!(window > 1e-9)) return false;
  const double start = from > 0 ? from : 0;
  const double end = 1.0 - to < 1.0 ? 1.0 - to : 1.0;
  if (!(end - start > 1e-9)) return false;
  *sourceStart = start;
  *sourceLength = end - start;
  *destStart = (start - from) / window * size;
  *destLength = (end - start) / window * size;
  return true;
}

bool IsExternal(DocxDocument* document, const DocxPart* story, const char* id) {
  const pugi::xml_node entry(DocxDrawing_FindRelationship(document, story, id));
  return std::strcmp(entry.attribute("TargetMode").value(), "External") == 0;
}

}  // namespace docx_drawing_picture_detail

pugi::xml_node_struct* DocxDrawing_FindRelationship(DocxDocument* document, const DocxPart* part, const char* id) {
  if (!document || !part || !id || !part->relsPath[0]) return nullptr;
  DocxXmlPart* rels = part->relsPart ? part->relsPart : Docx_GetPart(document, part->relsPath);
  if (!rels || !rels->xml) return nullptr;
  for (pugi::xml_node entry = rels->xml->child("Relationships").child("Relationship"); entry;
       entry = entry.next_sibling("Relationship"))
    if (std::strcmp(entry.attribute("Id").value(), id) == 0) return entry.internal_object();
  return nullptr;
}

int DocxDrawing_CropWindow(double left, double top, double right, double bottom, double width, double height,
                           DocxCropWindow* out) {
  using docx_drawing_picture_detail::CropAxis;
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!CropAxis(left, right, width, &out->sourceX, &out->sourceWidth, &out->destX, &out->destWidth)) return 0;
  if (!CropAxis(top, bottom, height, &out->sourceY, &out->sourceHeight, &out->destY, &out->destHeight)) return 0;
  return 1;
}

int DocxDrawing_LoadPicture(DocxDocument* document, const DocxPart* story, const DocxDrawingObject* object,
                            DocxImageSource* source) {
  using namespace docx_drawing_picture_detail;
  if (!document || !story || !object || !source) return VK_ERR_INVALID_PARAMETER;
  std::memset(source, 0, sizeof *source);
  if (!object->imageRelId[0] || !document->pictureLoader) return 0;
  // Linked pictures would be read from the file system or the network.
  if (IsExternal(document, story, object->imageRelId)) return 0;
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  const int read = DocxXml_ReadRelatedPartBytes(document, story, object->imageRelId, &bytes, &size);
  if (read == VK_ERR_NO_MEMORY) return read;
  if (read != VK_SUCCESS || !bytes || size == 0 || size > kMaxPictureBytes) {
    V_LocalFree(bytes, VK_SRC);
    return 0;
  }
  const int32_t format = Docx_DetectImageFormat(bytes, size);
  int status = 0;
  // Metafiles are never rasterised; unknown bytes are left to the decoder.
  if (format != VK_FMT_EMF && format != VK_FMT_WMF)
    status = Docx_LoadImageFromMemory(bytes, size, source, document->pictureLoader);
  V_LocalFree(bytes, VK_SRC);
  if (status != VK_SUCCESS || source->kind != 1) {
    Docx_FreeImageSource(source);
    return status == VK_ERR_NO_MEMORY ? status : 0;
  }
  // A recolouring that fails leaves the picture as decoded.
  if (object->duotoneSet) OfficeDrawingML_Duotone(&source->bitmap, object->duotoneColor1, object->duotoneColor2);
  return VK_SUCCESS;
}

int DocxDrawing_ApplyLum(DocxImageSource* source, double contrast, double brightness) {
  if (!source || source->kind != 1) return VK_SUCCESS;
  auto bounded = [](double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(v > 1000 ? 1000 : v < -1000 ? -1000 : v);
  };
  const int32_t c = bounded(contrast), b = bounded(brightness);
  if (c == 0 && b == 0) return VK_SUCCESS;
  // The kernel's failures leave the picture as decoded.
  if (b > c) {
    V_ContBrightIntBitmap(&source->bitmap, c, b, 0, 0);
  } else {
    V_ContBrightIntBitmap(&source->bitmap, 0, b, 0, 0);
    V_ContBrightIntBitmap(&source->bitmap, c, 0, 0, 0);
  }
  return VK_SUCCESS;
}

int DocxDrawing_DrawPicture(DocxDocument* document, vkdrw::Engine* engine, const DocxDrawingObject* object,
                            DocxImageSource* source, double x, double y) {
  if (!document || !engine || !object || !source) return VK_ERR_INVALID_PARAMETER;
  if (source->kind != 1) return VK_SUCCESS;
  BITMAPHANDLE* bitmap = &source->bitmap;
  const double w = object->width, h = object->height;
  if (!(w > 0) || !(h > 0) || bitmap->Width <= 0 || bitmap->Height <= 0) return VK_SUCCESS;
  DocxCropWindow crop;
  const double l = object->cropSet ? object->cropLeft : 0, t = object->cropSet ? object->cropTop : 0;
  const double r = object->cropSet ? object->cropRight : 0, b = object->cropSet ? object->cropBottom : 0;
  // A crop that keeps nothing skips the picture; the page goes on.
  if (!DocxDrawing_CropWindow(l, t, r, b, w, h, &crop)) return VK_SUCCESS;
  const bool turned = object->rotation != 0 || object->flipH || object->flipV;
  double dx = x + crop.destX, dy = y + crop.destY, dw = crop.destWidth, dh = crop.destHeight;
  double sx = crop.sourceX * bitmap->Width, sy = crop.sourceY * bitmap->Height;
  double sw = crop.sourceWidth * bitmap->Width, sh = crop.sourceHeight * bitmap->Height;
  // The part off the page is not drawn: a picture of a file-given size of
  // any extent costs no more than the page.
  const double pageW = document->currentSection ? document->currentSection->pageWidth : document->resumeState.pageWidth;
  const double pageH = document->currentSection ? document->currentSection->pageHeight : document->resumeState.pageHeight;
  if (pageW > 0 && pageH > 0) {
    if (turned) {
      if (w > 4 * pageW || h > 4 * pageH) return VK_SUCCESS;
    } else {
      const double left = dx < 0 ? 0 : dx, top = dy < 0 ? 0 : dy;
      const double right = dx + dw > pageW ? pageW : dx + dw, bottom = dy + dh > pageH ? pageH : dy + dh;
      if (right <= left || bottom <= top) return VK_SUCCESS;
      const double kx = sw / dw, ky = sh / dh;
      sx += (left - dx) * kx;
      sy += (top - dy) * ky;
      sw = (right - left) * kx;
      sh = (bottom - top) * ky;
      dx = left, dy = top, dw = right - left, dh = bottom - top;
    }
  }
  vkdrw::Matrix saved{};
  if (turned) {
    engine->GetTransform(&saved);
    vkdrw::Matrix working = saved;
    const double cx = x + w / 2, cy = y + h / 2;
    V_Matrix_TranslatePrepend(&working, cx, cy);
    V_Matrix_RotatePrepend(&working, object->rotation);
    V_Matrix_ScalePrepend(&working, object->flipH ? -1 : 1, object->flipV ? -1 : 1);
    V_Matrix_TranslatePrepend(&working, -cx, -cy);
    engine->SetTransform(&working);
  }
  int status = DrawObjs_DrawBitmapRect(engine, bitmap, dx, dy, dw, dh, sx, sy, sw, sh);
  if (status == VK_SUCCESS && object->outlineSet && object->outlineWidth > 0) {
    // Inline, the stroke frames the picture from outside, half the width
    // beyond the box it is centred on; anchored, it lies inside the extent
    // over the picture's edge, as LibreOffice draws it.
    const double lw = std::floor(object->outlineWidth) > 0 ? std::floor(object->outlineWidth) : object->outlineWidth;
    vkdrw::Pen* pen = nullptr;
    vkdrw::Brush* brush = nullptr;
    const bool fills = object->outlineInside && !(2 * lw < std::fmin(w, h));
    if (fills)
      DrawObjs_MakeBrush(engine, object->outlineColor, 0, 0, &brush);
    else
      DrawObjs_MakePen(engine, object->outlineColor, 0, &pen, nullptr, lw);
    if (brush) {
      // Strokes meeting in the middle cover the whole box.
      status = DrawObjs_Rectangle(engine, nullptr, brush, x, y, w, h);
      DrawObjs_DisposeIfSet(engine, brush);
    } else if (pen) {
      const double at = object->outlineInside ? lw / 2 : -object->outlineWidth / 2;
      status = DrawObjs_Rectangle(engine, pen, nullptr, x + at, y + at, w - 2 * at, h - 2 * at);
      DrawObjs_DisposeIfSet(engine, pen);
    }
  }
  if (turned) engine->SetTransform(&saved);
  // The engine refusing a depth leaves the picture out, not the page.
  return status == VK_SUCCESS || status == 1 ? VK_SUCCESS : status == -100 ? status : VK_SUCCESS;
}

int DocxDrawing_RenderForBuilder(DocxDocument* document, const DocxDrawingObject* object, const uint8_t* bytes,
                                 uint32_t size, DrawPictureInfo* info) {
  if (!document || !object || !bytes || !info) return VK_ERR_INVALID_PARAMETER;
  std::memset(info, 0, sizeof *info);
  const int32_t format = Docx_DetectImageFormat(bytes, size);
  // Metafiles go as they are, cropped or not.
  if (format == VK_FMT_EMF || format == VK_FMT_WMF) return VK_SUCCESS;
  const bool cropped = object->cropSet && (object->cropLeft != 0 || object->cropTop != 0 || object->cropRight != 0 ||
                                           object->cropBottom != 0);
  if (!cropped && !object->flipH && !object->flipV && object->rotation == 0) return VK_SUCCESS;
  if (!document->pictureLoader) return VK_SUCCESS;
  // Signed crops pad when drawn; a rendered picture keeps at most all of
  // itself, and a crop that keeps nothing leaves the picture out.
  auto kept = [](float v) { return std::isfinite(v) && v > 0 ? static_cast<double>(v) : 0.0; };
  if (cropped) {
    info->cropLeft = kept(object->cropLeft), info->cropRight = kept(object->cropRight);
    info->cropTop = kept(object->cropTop), info->cropBottom = kept(object->cropBottom);
    if (!(info->cropLeft + info->cropRight < 1) || !(info->cropTop + info->cropBottom < 1)) return 0;
  }
  info->rotation = object->rotation;
  info->mirror = object->flipH ? 1 : 0;
  info->flip = object->flipV ? 1 : 0;
  info->width = object->width / kDocxLayoutDpi;
  info->height = object->height / kDocxLayoutDpi;
  if (!(info->width > 0) || !(info->height > 0)) return 0;
  // A turned picture is rendered at the object's size: a file-given size of
  // any extent renders at most kMaxBuilderPictureSide pixels a side, the
  // box in inches unchanged.
  using docx_drawing_picture_detail::kMaxBuilderPictureSide;
  const double longest = std::fmax(object->width, object->height);
  info->resolution = longest > kMaxBuilderPictureSide ? kDocxLayoutDpi * kMaxBuilderPictureSide / longest
                                                      : kDocxLayoutDpi;
  const int32_t status = DrawObjs_LoadPicture(document->pictureLoader, document->getService, bytes, size, info);
  if (status != VK_SUCCESS) {
    DrawObjs_FreePictureHandle(info);
    return status;
  }
  // Without the host's encoder the bytes go as they are; with it, no
  // result means the bytes were no picture.
  if (!info->handle) return document->getService ? 0 : VK_SUCCESS;
  return VK_SUCCESS;
}

int DocxDrawing_ExportHyperlink(DocxDocument* document, pugi::xml_node_struct* hlinkClick) {
  if (!document || !hlinkClick) return VK_ERR_INVALID_PARAMETER;
  if (!document->builder) return VK_SUCCESS;
  const pugi::xml_node link(hlinkClick);
  const char* id = link.attribute("r:id").value();
  if (!id[0]) return VK_SUCCESS;
  const DocxPart* story = nullptr;
  switch (document->areaKind) {
    case 0: story = document->mainPart; break;
    case 1: story = document->currentHeader; break;
    case 2: story = document->currentFooter; break;
    case 3: story = document->footnotesPart; break;
    case 4: story = document->endnotesPart; break;
    default: return VK_SUCCESS;
  }
  const pugi::xml_node entry(DocxDrawing_FindRelationship(document, story, id));
  // The target is only text for the builder: it is never opened.
  const char* target = entry.attribute("Target").value();
  const size_t length = std::strlen(target);
  if (length == 0) return VK_SUCCESS;
  DocBuilderTextProps record;
  std::memset(&record, 0, sizeof record);
  if (document->currentRun) DocxRunProps_ToTextProps(document->currentRun, &record);
  if (length >= sizeof record.hyperlink) return VK_SUCCESS;
  std::memcpy(record.hyperlink, target, length + 1);
  return document->builder->SetTextProps(&record);
}
