// Font data of installed faces for the PDF library.
#ifndef VK_PDF_ENGINE_FONTS_H
#define VK_PDF_ENGINE_FONTS_H

#include <stddef.h>
#include <stdint.h>

namespace vkdrw {
class Engine;
class Font;
}  // namespace vkdrw

namespace pdfengine {

constexpr size_t kFontNameBytesPublic = 299;

// 1 with *font when the engine made a face that answers to the name, else 0.
int create_engine_font(vkdrw::Font** font, vkdrw::Engine* engine, const char* faceName, uint32_t style,
                       double height);
void* GetFontDataInfo(void* drawingEngine, void** fontMapper, const char* fontName, int bold, int italic,
                      uint32_t* size, uint32_t character);
void* FindCompatibleFontData(void* drawingEngine, void** fontMapper, uint32_t character, int bold, int italic,
                             uint32_t* size, char** faceName);

}  // namespace pdfengine

#endif
