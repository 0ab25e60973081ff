// Labels of numbered and bulleted paragraphs, and the number formatters that
// also draw page numbers: decimal, Roman, letters and dashed.
#ifndef VK_DOC_LIST_H
#define VK_DOC_LIST_H

#include <cstdint>

#include "DocTextTypes.h"

// The label font and the raw width of the level text; -1 without a face
// name or when conversion or memory fails.
int32_t DocList_PrepareLabel(const DocReader* reader, const DocFont* entry, DocListLabel* label);
// Measures (draw 0) or draws the label of the paragraph starting at index;
// the label width in pixels.
int32_t DocList_DrawNumber(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                           int32_t draw, int32_t context, double labelWidth);
// One label character (its full code) at the pen plus offset; its width.
int32_t DocList_DrawLabelChar(DocPageContext* layout, const DocDrawTarget* target, uint32_t ch, int32_t offset,
                              const DocParaRecord* paragraph, DocListLabel* label, double labelWidth,
                              int32_t context, int32_t draw);
// The formatters draw at the pen plus *width and add what they drew.
int32_t DocList_DrawDecimal(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                            const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                            int32_t context, int32_t draw);
int32_t DocList_DrawLetters(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                            const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                            int32_t context, int32_t draw);
int32_t DocList_DrawRoman(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                          const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                          int32_t context, int32_t draw, int32_t noParagraphShift);
int32_t DocList_DrawDashed(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                           const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                           int32_t context, int32_t draw);

// The label texts the formatters draw, NUL-terminated; the bytes written
// (at most capacity - 1). Letters repeat at most kDocMaxLabelLetters times.
constexpr int kDocMaxLabelLetters = 26;
int32_t DocList_FormatDecimal(int32_t number, char* out, int32_t capacity);
int32_t DocList_FormatLetters(int32_t number, int32_t upperCase, char* out, int32_t capacity);
int32_t DocList_FormatRomanText(int32_t number, int32_t upperCase, char* out, int32_t capacity);
// The number in a list number format: Roman, letters, or else decimal.
int32_t DocList_FormatNumber(int32_t number, int32_t format, char* out, int32_t capacity);

// A Symbol or Wingdings bullet code (U+F0xx or its low byte) to the Unicode
// character drawn for it, 0 when the code is not one of them.
uint32_t DocList_BulletCodePoint(uint32_t code, int32_t wingdings);
// Maps the label's level text from a Symbol or Wingdings face (by name or
// symbol charset) to Unicode bullets and names an installed face for them
// in bulletFace; 1, also when nothing is mapped.
int32_t DocList_MapBulletFont(const DocReader* reader, const DocFont* entry, DocListLabel* label);
// The face the mapped bullets are drawn in.
extern const char kDocBulletFace[];

#endif
