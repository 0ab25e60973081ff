// WordArt of floating shapes and inline pictures: the text in its face,
// stretched horizontally to fill its box, turned with the shape.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DecrypterBinary.h"
#include "DocPageContext.h"
#include "DocShapeDrawInternal.h"
#include "DocShapeDrawing.h"
#include "DocText.h"
#include "PendingShapeDrawing.h"
#include "vkmatrix.h"

DrawFontDesc DocShapes_MakeWordArtFont(const DocPageContext* page, const DocWordArtText* wordArt) {
  DrawFontDesc font{};
  if (!page || !wordArt) return font;
  double pixels = 0;
  font.logHeight = DocText_PointsToPixelHeight(&pixels, wordArt->size * 0.5, static_cast<int32_t>(page->dpi));
  font.height = pixels;
  font.weight = wordArt->bold == 1 ? 700 : 400;
  font.italic = wordArt->italic ? 1 : 0;
  font.underline = wordArt->underline ? 1 : 0;
  font.outPrecision = 1;
  font.clipPrecision = 1;
  font.pitchAndFamily = 2;
  const int32_t units = std::min<int32_t>(std::max(wordArt->fontNameLength, 0), 32);
  int32_t n = 0;
  while (n < units && wordArt->fontName[n]) ++n;
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 face(wordArt->fontName, static_cast<size_t>(n));
  if (face.Utf8()) {
    size_t length = std::min<size_t>(face.Length(), sizeof font.faceName - 1);
    // Cut at a character boundary so the face stays UTF-8.
    while (length > 0 && length < face.Length() && (static_cast<unsigned char>(face.Utf8()[length]) & 0xC0) == 0x80)
      --length;
    std::memcpy(font.faceName, face.Utf8(), length);
  }
  return font;
}

int32_t DocShapes_DrawWordArt(DocPageContext* page, DocWordArtText* wordArt, const DocShapeFill* fill,
                              double rotation, double left, double top, double right, double bottom) {
  if (!page || !wordArt) return VK_ERR_NULL_POINTER;
  if (page->textOutput || !page->engine) return VK_SUCCESS;
  const double opacity = fill ? std::max(0.0, std::min(1.0, fill->opacity)) : 1.0;
  const uint32_t color = (fill ? static_cast<uint32_t>(fill->color) & 0xFFFFFFu : 0u) |
                         static_cast<uint32_t>(static_cast<int32_t>(255 * opacity)) << 24;
  // No text: nothing to draw, which is no failure.
  if (!wordArt->text || wordArt->textLength <= 0) return Doc_CallStatusCallback(page->status);
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 utf8(wordArt->text, static_cast<size_t>(wordArt->textLength));
  if (!utf8.Utf8()) return VK_ERR_NO_MEMORY;
  const double boxWidth = right - left, boxHeight = bottom - top;
  const double dpi = static_cast<int32_t>(page->dpi);
  if ((wordArt->stretch == 1 || wordArt->size == 1) && dpi > 0)
    wordArt->size = DocShapes_ClampToInt(boxHeight * 72 / dpi) * 2;
  const DrawFontDesc font = DocShapes_MakeWordArtFont(page, wordArt);
  const int32_t length = static_cast<int32_t>(std::min<size_t>(utf8.Length(), INT32_MAX));
  DrawTextSize measured{};
  DrawObjs_MeasureText(page->engine, utf8.Utf8(), length, &font, &measured);
  // A text that measures nothing (no face could be made, only blanks) has no
  // scale to fill its box with.
  const double scaleX = boxWidth / measured.width;
  if (!(measured.width > 0) || !std::isfinite(scaleX) || scaleX == 0) return Doc_CallStatusCallback(page->status);
  VK_MATRIX saved{};
  int32_t status = page->engine->GetTransform(&saved);
  if (status != VK_SUCCESS) return status;
  VK_MATRIX working = saved;
  V_Matrix_Scale(&working, scaleX, 1.0);
  const double r = saved.m11 != 0 ? working.m11 / saved.m11 : scaleX;
  const double k = DocShapes_DeviceScale(page);
  if (rotation != 0 && std::isfinite(rotation))
    V_Matrix_RotateAt(&working, rotation, (left + boxWidth / 2) * k, (top + boxHeight / 2) * k);
  status = page->engine->SetTransform(&working);
  if (status == VK_SUCCESS && r != 0 && std::isfinite(r))
    status = DrawObjs_DrawTextFlagged(page->engine, utf8.Utf8(), length, &font, color, 0, left / r, top, boxWidth / r,
                                      boxHeight, 0);
  page->engine->ResetTransform();
  page->engine->SetTransform(&saved);
  return status == VK_SUCCESS ? Doc_CallStatusCallback(page->status) : status;
}

int32_t DocShapes_DrawWordArt(DocPageContext* page, double x1, double y1, double x2, double y2, double rotation,
                              const uint16_t* text, int32_t length, int32_t fillColor) {
  // An inline picture's WordArt fills its character box.
  DocWordArtText wordArt{};
  wordArt.text = const_cast<uint16_t*>(text);
  wordArt.textLength = length;
  wordArt.stretch = 1;
  wordArt.textOn = 1;
  const DocShapeFill fill{1, fillColor, 1.0};
  return DocShapes_DrawWordArt(page, &wordArt, &fill, rotation, x1, y1, x2, y2);
}
