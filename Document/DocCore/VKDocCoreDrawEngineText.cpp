// Text and image recording: text is stored as UTF-8, an image as a copy of
// the bitmap with its source rectangle cut to the bitmap.
#include <algorithm>

#include "VKDocCoreDrawEngine.h"
#include "WideUTF8.h"
#include "vkbitmap_handle.h"

namespace {

struct TextObjects {
  CVKDocCoreFont* font;
  CVKDocCoreBrush* brush;
  CVKDocCoreStringFormat* format;

  int Write(const ElementPtr& e) const {
    VK_TRY(brush->WriteToElement(e));
    VK_TRY(font->WriteToElement(e));
    if (format) VK_TRY(format->WriteToElement(e));
    return VK_SUCCESS;
  }
};

// Font and brush are required; a format of another origin is left out.
bool TakeTextObjects(vkdrw::Font* font, vkdrw::Brush* brush, vkdrw::StringFormat* format, TextObjects* out) {
  out->font = dynamic_cast<CVKDocCoreFont*>(font);
  out->brush = dynamic_cast<CVKDocCoreBrush*>(brush);
  out->format = dynamic_cast<CVKDocCoreStringFormat*>(format);
  return out->font && out->brush;
}

int SetText(CVKDocCoreElement& e, const wchar_t* text, int32_t length) {
  return length >= 0 ? e.SetWideText(text, length) : e.SetWideSTRING(DrawKey(24), text);
}

// Wide characters the conversion produced, negative when the text ended at its NUL.
int32_t WideLength(const UTF8_2_WIDE& wide, int32_t given) {
  return !wide.text || given < 0 ? -1 : wide.length;
}

}  // namespace

int32_t CVKDocCoreDrawEngine::DrawStringInRectW(const wchar_t* text, int32_t length, vkdrw::Font* font,
                                                vkdrw::Brush* brush, const vkdrw::RectD* layout,
                                                vkdrw::StringFormat* format) {
  TextObjects objects;
  if (!TakeTextObjects(font, brush, format, &objects)) return VK_ERR_INVALID_PARAMETER;
  if (!text || length == 0) return VK_SUCCESS;
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  return Record(12, [&](const ElementPtr& e) {
    VK_TRY(objects.Write(e));
    VK_TRY(SetText(*e, text, length));
    return e->SetRECTD(DrawKey(13), &layout->x);
  });
}

int32_t CVKDocCoreDrawEngine::DrawStringAtW(const wchar_t* text, int32_t length, vkdrw::Font* font,
                                            vkdrw::Brush* brush, const vkdrw::PointD* origin,
                                            vkdrw::StringFormat* format) {
  TextObjects objects;
  if (!TakeTextObjects(font, brush, format, &objects)) return VK_ERR_INVALID_PARAMETER;
  if (!text || length == 0) return VK_SUCCESS;
  if (!origin) return VK_ERR_INVALID_PARAMETER;
  return Record(12, [&](const ElementPtr& e) {
    VK_TRY(objects.Write(e));
    VK_TRY(SetText(*e, text, length));
    return e->SetPOINTD(DrawKey(9), &origin->x);
  });
}

int32_t CVKDocCoreDrawEngine::DrawStringExW(const wchar_t* text, int32_t length, const wchar_t* extra,
                                            vkdrw::Font* font, vkdrw::Brush* brush, const vkdrw::RectD* layout,
                                            vkdrw::StringFormat* format) {
  TextObjects objects;
  if (!TakeTextObjects(font, brush, format, &objects)) return VK_ERR_INVALID_PARAMETER;
  if (!text || length == 0) return VK_SUCCESS;
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  return Record(13, [&](const ElementPtr& e) {
    VK_TRY(objects.Write(e));
    VK_TRY(SetText(*e, text, length));
    VK_TRY(e->SetWideSTRING(DrawKey(25), extra));
    return e->SetRECTD(DrawKey(13), &layout->x);
  });
}

int32_t CVKDocCoreDrawEngine::DrawStringInRect(const char* text, int32_t length, vkdrw::Font* font,
                                               vkdrw::Brush* brush, const vkdrw::RectD* layout,
                                               vkdrw::StringFormat* format) {
  UTF8_2_WIDE wide(text, length);
  return DrawStringInRectW(wide.text, WideLength(wide, length), font, brush, layout, format);
}

int32_t CVKDocCoreDrawEngine::DrawStringAt(const char* text, int32_t length, vkdrw::Font* font, vkdrw::Brush* brush,
                                           const vkdrw::PointD* origin, vkdrw::StringFormat* format) {
  UTF8_2_WIDE wide(text, length);
  return DrawStringAtW(wide.text, WideLength(wide, length), font, brush, origin, format);
}

int32_t CVKDocCoreDrawEngine::DrawStringEx(const char* text, int32_t length, const char* extra, vkdrw::Font* font,
                                           vkdrw::Brush* brush, const vkdrw::RectD* layout,
                                           vkdrw::StringFormat* format) {
  UTF8_2_WIDE wide(text, length);
  UTF8_2_WIDE wideExtra(extra, -1);
  return DrawStringExW(wide.text, WideLength(wide, length), wideExtra.text, font, brush, layout, format);
}

int32_t CVKDocCoreDrawEngine::DrawImage(BITMAPHANDLE* bitmap, const vkdrw::RectD* dest, const vkdrw::RectD* source,
                                        double opacity) {
  if (!bitmap || !dest || !source) return VK_ERR_INVALID_PARAMETER;
  double w = bitmap->Width, h = bitmap->Height;
  double x0 = std::min(std::max(0.0, source->x), w), y0 = std::min(std::max(0.0, source->y), h);
  double x1 = std::min(std::max(0.0, source->x + source->width), w);
  double y1 = std::min(std::max(0.0, source->y + source->height), h);
  double cut[4] = {x0, y0, x1 - x0, y1 - y0};
  return Record(14, [&](const ElementPtr& e) {
    VK_TRY(e->SetRECTD(DrawKey(15), &dest->x));
    VK_TRY(e->SetRECTD(DrawKey(14), cut));
    VK_TRY(e->SetDOUBLE(DrawKey(18), opacity));
    return e->SetBITMAP(DrawKey(26), bitmap);
  });
}
