// Fields on the page: the layout of a field-start run and what the line
// drawer draws for it (computed texts, SYMBOL characters, form check boxes,
// drop-down entries, form-text shading and link targets).
#ifndef VK_RTF_RTFFIELDPAGE_H
#define VK_RTF_RTFFIELDPAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "DrawText.h"
#include "RtfFields.h"

struct RtfDocument;
struct RtfLayoutContext;
struct RtfPageRenderContext;
struct RtfParagraph;
struct RtfRun;
struct RtfSection;
namespace vkdrw {
class Engine;
}

// What a field shows, decided from its (substituted) instruction.
struct RtfFieldChoice {
  uint8_t show;  // kRtfFieldShow*
  std::string text;        // computed text or the chosen drop-down entry
  std::string linkTarget;  // web address of a HYPERLINK
};

constexpr uint32_t kRtfFormShading = 0xFFD3D3D3u;

// The instruction copied, nested fields replaced, its leading "{" and blanks
// dropped; empty for a field without instruction.
int RtfFields_PrepareInstruction(const RtfFieldInst* field, const RtfSection* section, int32_t pageNumber,
                                 int32_t pageCount, std::string* body);
int RtfFields_Decide(const RtfFieldInst* field, const std::string& body, const RtfSection* section,
                     int32_t pageNumber, int32_t pageCount, RtfFieldChoice* choice);
// Page-calculation step of a field-start run; 1 or a status.
int RtfFields_LayoutField(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                          int32_t runIndex);
// The drawing's choice for a laid-out field-start run, with the page's numbers.
int RtfFields_DrawChoice(RtfDocument* document, const RtfPageRenderContext* context, const RtfRun& run,
                         RtfFieldChoice* choice, std::string* body);
// The SYMBOL character (UTF-8, 8 bytes) and the font it is drawn in.
int RtfFields_SymbolOf(const RtfDocument* document, const RtfRun& run, const std::string& body, double resolution,
                       DrawFontDesc* desc, char* utf8);
int RtfFields_DrawCheckBox(const RtfPageRenderContext* context, double x, double top, int32_t state,
                           uint32_t color, double side);
int RtfFields_CheckBoxState(const RtfRun& run);
double RtfFields_CheckBoxSide(RtfDocument* document, vkdrw::Engine* engine, const RtfRun& run,
                              const RtfFieldInst* field, double lineHeight, double resolution);
// At most maxLength characters of name, never more than dstSize - 1; 0.
int RtfDrawing_CopyName(char* dst, size_t dstSize, const char* name, size_t maxLength);

#endif
