#include "DocxProps.h"

#include <cstring>

namespace docx_props_detail {
constexpr char kDefaultFace[] = "Times New Roman";
}

void DocxRunExtra_Clear(int32_t* toggles) {
  if (toggles) std::memset(toggles, 0, sizeof(int32_t) * kDocxToggleWords);
}

void DocxRunProps::Init(DocxRunProps* run) {
  if (!run) return;
  run->size = 20;
  run->sizeCs = 20;
  std::strcpy(run->asciiFont, docx_props_detail::kDefaultFace);
  std::strcpy(run->eastAsiaFont, docx_props_detail::kDefaultFace);
  std::strcpy(run->csFont, docx_props_detail::kDefaultFace);
  run->underline = 0;
  run->rtl = 0;
  run->colour = 0xFF000000u;
  run->colourAuto = 1;
  run->highlight = 0;
  run->hint = 0;
  run->vertAlign = 0;
  run->scale = 100;
  run->spacing = 0;
  run->shading = 0;
  run->border = 0;
  DocxRunExtra_Clear(run->toggles);
}

void DocxRunProps::CopyFrom(DocxRunProps* destination, const DocxRunProps* source, int32_t copyToggles) {
  if (!destination || !source || destination == source) return;
  int32_t kept[kDocxToggleWords];
  std::memcpy(kept, destination->toggles, sizeof kept);
  std::memcpy(destination, source, sizeof *destination);
  if (!copyToggles) std::memcpy(destination->toggles, kept, sizeof kept);
}

void DocxParaProps::Init(DocxParaProps* para, int32_t builderValue) {
  if (!para) return;
  std::memset(para, 0, sizeof *para);
  para->line = 240;
  para->justification = 1;
  para->textAlignment = 4;
  para->level = para->numId = -1;
  para->listReference[0] = para->listReference[1] = -1;
  para->shadingFill = -1;
  para->widowControl = 1;
  para->builderValue = builderValue;
}

void DocxParaProps::CopyFrom(DocxParaProps* destination, const DocxParaProps* source) {
  if (destination && source && destination != source) std::memcpy(destination, source, sizeof *destination);
}
