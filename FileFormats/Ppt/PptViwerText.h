// Slide text: the text of a shape's client textbox laid out into lines of
// runs inside the shape's text area and drawn; the fonts of runs and
// bullets, automatic numbers, field texts and geometry text.
#ifndef VK_PPT_VIWER_TEXT_H
#define VK_PPT_VIWER_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "DrawText.h"
#include "PptPresentation.h"
#include "PptShapeContext.h"
#include "vkdrw.h"

struct PptTextRun {
  std::wstring text;
  DrawFontDesc font;
  uint32_t color;
  double width;
  int32_t isBullet;
  int32_t breakAfter;
  int32_t isTab;
};

struct PptTextLine {
  PptParaRun paragraph;  // tab stops borrowed from the text's runs
  PptCharRun character;
  std::vector<PptTextRun> runs;
  int32_t maxHeight;
  double width;
  double bulletWidth;
  int32_t endsParagraph;
  int32_t numbered;
  double tabTotal;
  int32_t pendingRightTab;
  int32_t pendingTabRun;
  double firstOffset;  // the first-line offset in force when the line opened
  // The height of the run whose integer height is maxHeight, in fractions
  // of a pixel (20 points at 96 dpi are 26.67 pixels, not 27): line heights
  // are its multiples.
  double maxHeightExact;
};

struct PptTextLines {
  std::vector<PptTextLine> lines;
};

// What the records of one client textbox hold.
struct PptShapeText {
  std::wstring text;
  int32_t hasText;
  const PptTextEntry* style;  // StyleTextPropAtom
  const PptTextEntry* header;  // TextHeaderAtom
  const PptTextEntry* ruler;
  const PptTextEntry* special;
  const PptTextEntry* prop9;
  int32_t outlineRef;  // -1 none
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // TextInteractiveInfoAtom
  std::vector<uint8_t> actions;  // InteractiveInfo (mouse click) actions
  int32_t dateField, dateFormat, slideNumberField;
};

// Lays out and draws one shape's text (fromOutline: fetched through an
// OutlineTextRefAtom). 1, -1 out of memory, or the last draw call's status.
int32_t PptViwer_DrawShapeText(PptPresentation* p, vkdrw::Engine* engine, const PptShapeContext* c,
                               const PptTextRecordList* records, int32_t fromOutline);
int32_t PptViwer_LayoutText(PptPresentation* p, vkdrw::Engine* engine, const PptShapeContext* c,
                            const std::wstring& text, const PptParaRun* paraRuns, uint32_t paraCount,
                            const PptCharRun* charRuns, uint32_t charCount, PptTextLines* lines,
                            const PptTextEntry* prop9, const PptTextRuler* ruler);
void PptViwer_LineOrigin(const PptPresentation* p, const PptShapeContext* c, const PptTextLines* lines, int32_t n,
                         double* x, double* y);
void PptViwer_TextArea(const PptPresentation* p, const PptShapeContext* c, double* left, double* right);
int32_t PptViwer_TextHeight(const PptPresentation* p, const PptTextLines* lines);
int32_t PptViwer_LinesHeight(const PptPresentation* p, const PptTextLines* lines, int32_t n);
// Splits character runs at hyperlink ranges; actions[i] pairs with ranges[i].
int32_t PptViwer_ApplyHyperlinkRuns(const PptPresentation* p, std::vector<PptCharRun>* runs,
                                    const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                                    const std::vector<uint8_t>& actions);
int32_t PptViwer_HasCjkText(const wchar_t* text, int32_t length);

// Fonts, bullets, numbers and dates.
void PptViwer_RunFont(PptPresentation* p, const PptCharFormat* format, int32_t eastAsian, DrawFontDesc* font);
void PptViwer_FontByIndex(const PptPresentation* p, uint32_t index, DrawFontDesc* font);
int32_t PptViwer_FormatAutoNumber(const PptBulletExtRun* scheme, wchar_t* text, int32_t capacity, int32_t number);
int32_t PptViwer_DateFormatIndex(int32_t formatIndex, int32_t languageId, int32_t hasSpecialInfo);
// The strftime format of a table index; "%m/%d/%Y" beyond the table.
const char* PptViwer_DateFormat(int32_t tableIndex);
// A colour of a text format (r, g, b, index): explicit RGB for index 0xFE,
// else the colour scheme's entry; 0xAABBGGRR, opaque.
uint32_t PptViwer_TextColor(const PptPresentation* p, const uint8_t color[4]);
// The face a character maps to in symbol fonts: 33-255 become 0xF000 + c.
int32_t PptViwer_IsSymbolFace(const char* face);

// Geometry text (shape types 136-175): the gtext string's outline stretched
// over the shape; the text at the corner when no outline can be built.
int32_t PptViwer_DrawGeometryText(PptPresentation* p, vkdrw::Engine* engine, const PptShapeContext* c);
// The font description of a gtextSize (16.16 points) and a face.
void PptViwer_GeometryTextFont(int32_t gtextSize, const char* face, DrawFontDesc* font);

#endif
