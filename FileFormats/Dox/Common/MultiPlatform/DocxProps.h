// Run and paragraph properties of the DOCX model as the layout reads them,
// with their defaults and copies.
#ifndef VK_DOCX_PROPS_H
#define VK_DOCX_PROPS_H

#include <cstdint>

constexpr int kDocxFontNameCapacity = 64;
constexpr int kDocxToggleWords = 16;

struct DocxRunProps {
  int32_t size;    // half-points
  int32_t sizeCs;  // half-points, complex script
  char asciiFont[kDocxFontNameCapacity];
  char eastAsiaFont[kDocxFontNameCapacity];
  char hAnsiFont[kDocxFontNameCapacity];
  char csFont[kDocxFontNameCapacity];
  char thirdFont[kDocxFontNameCapacity];
  int32_t bold, italic, boldCs, italicCs;
  int32_t complexScript;
  int32_t rtl;
  int32_t underline;
  int64_t strike;  // single or double
  uint32_t colour;
  int32_t colourAuto;
  int32_t highlight;
  int32_t hint;
  int32_t vertAlign;  // 0 baseline, 1 superscript, 2 subscript
  int64_t scale;      // percent
  int32_t spacing;
  int32_t shading;
  int32_t border;
  int32_t pixelSize;  // written by the font description
  // Values the style levels give w:b, w:i, w:bCs and w:iCs.
  int32_t toggles[kDocxToggleWords];

  // The run defaults; fields not named keep their values.
  static void Init(DocxRunProps* run);
  // Everything; with copyToggles 0 the destination keeps its toggle block.
  static void CopyFrom(DocxRunProps* destination, const DocxRunProps* source, int32_t copyToggles);
};

struct DocxParaProps {
  int32_t line;      // w:spacing w:line, 240 = single
  int32_t lineRule;  // 0 auto
  int32_t spacingBefore, spacingAfter;
  int32_t justification;  // 1 start
  int32_t textAlignment;  // 4 auto
  int32_t bidi;
  int32_t level, numId;  // -1 none
  int32_t listReference[2];
  int32_t shading;
  int32_t shadingFill;  // -1 none
  int32_t widowControl;
  int32_t keepNext, keepLines, pageBreakBefore;
  double indentLeft, indentRight, indentFirst;
  int32_t builderValue;  // handed to the document builder unchanged

  // Zeroes the record, then the paragraph defaults.
  static void Init(DocxParaProps* para, int32_t builderValue);
  static void CopyFrom(DocxParaProps* destination, const DocxParaProps* source);
};

// Zeroes a toggle block.
void DocxRunExtra_Clear(int32_t* toggles);

#endif
