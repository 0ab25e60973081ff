// Text of Word binary pages: run fonts, measuring at the layout, output and
// fine resolutions, shading fills, drawing runs on the engine or into a cell,
// line segments (plain and justified), field results, positioned frames,
// stray ranges and the text items of text-output mode.
#ifndef VK_DOC_TEXT_H
#define VK_DOC_TEXT_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "DocTextTypes.h"
#include "DrawText.h"

namespace vkdrw { class Engine; }

// Placement contexts handed to the line-start position.
enum DocPlacementContext : int32_t {
  kDocPlaceBody = 1,
  kDocPlaceCell = 2,
  kDocPlaceFrame = 3,
  kDocPlaceIndent = 4,
};

// Field kinds of a field-begin record (DocCharRecord::fieldType).
enum DocFieldKind : int32_t {
  kDocFieldRef = 0,
  kDocFieldIf = 7,
  kDocFieldToc = 13,
  kDocFieldNumPages = 26,
  kDocFieldDate = 31,
  kDocFieldFormula = 32,
  kDocFieldPage = 33,
  kDocFieldDocVariable = 64,
  kDocFieldFormText = 70,
  kDocFieldFormCheckBox = 71,
  kDocFieldHyperlink = 88,
  kDocFieldShape = 95,
};

// ---- fonts and measuring ----
// size / 2 points (2/3 of it raised or lowered) at dpi into *pixels; returns
// the negative rounded pixel height.
int32_t DocText_FontHeightFromSize(const DocRunRecord* run, uint16_t halfPoints, double* pixels, double dpi);
int32_t DocText_PointsToPixelHeight(double* pixels, double points, double dpi);
// The run's font with its height at dpi; the run keeps its own. Drawing
// asks it again rather than trusting the run's: the run's font is scratch
// that each measure sets (a small-caps stretch leaves it reduced).
DrawFontDesc DocText_RunFontAt(const DocRunRecord* run, double dpi);
// Sets the run's font height for dpi and measures the text in its font.
int32_t DocText_MeasureRun(vkdrw::Engine* engine, const char* text, int32_t length, DocRunRecord* run,
                           DrawTextSize* out, double dpi);
int32_t DocText_SetScriptOffset(DocPageContext* layout, DocRunRecord* run, uint16_t ch, DrawFontDesc* font);
// The run's font from a font-table entry; -1 without a usable name.
int32_t DocText_SetupRunFont(DocPageContext* layout, const DocFont* entry, DocRunRecord* run, uint8_t firstChar);
// A face's own line metrics as lines are laid out from them (pixels at dpi):
// in whole twips (DrawObjs_RoundLineMetrics), without the gap in a document with a grid; false when
// the engine gives none.
bool DocText_FaceLineMetrics(const DocPageContext* layout, const DrawFontDesc* font, double dpi, double* ascent,
                             double* descent, double* gap);
// Widths and heights of one character at the output, fine and layout
// resolutions; -1 when it cannot be converted.
int32_t DocText_MeasureChar(DocPageContext* layout, DocCharRecord* record, DocRunRecord* run);
int32_t DocText_FillRunBackground(DocPageContext* layout, const DocParaRecord* paragraph, uint32_t colour,
                                  int32_t mode, int32_t flag, double y, double width, double height);
// Selects *run's font for character index of story. A link's character is
// drawn without the font's underline, black where the run is pure blue:
// *run then becomes copy, a copy of it with that look (the story's run is
// the layout's, which other pages' drawing reads).
int32_t DocText_SelectRunFont(DocPageContext* layout, DocRunRecord** run, DocRunRecord* copy, const DocStory* story,
                              int32_t index, int32_t* state);
// Draws a run at (x, y), or in box when one is given; 1 when there is nothing to draw.
int32_t DocText_DrawRun(DocPageContext* layout, const DocDrawTarget* target, const char* text, int32_t length,
                        const DrawFontDesc* font, uint32_t colour, double x, double y, int32_t autoColour,
                        const DocTextBox* box, int32_t formatOptions, int32_t justify, int32_t extraSpaces,
                        int32_t spaceCount, int32_t rightToLeft, int32_t extraSpacing);
int32_t DocText_StartsWith(const char* text, const char* pattern);
// Codes of 8-bit pieces to their Windows-1252 characters (0x80, 0x8E, 0x9E kept).
int32_t DocText_MapCp1252Char(uint16_t* ch);
// Small capitals are set at this share of the run's size, unrounded.
constexpr double kDocSmallCapScale = 0.8;

// An all-caps run's character: the Unicode upper case of a BMP unit.
uint16_t DocText_UpperCase(uint16_t ch);

// ---- segments, fields, frames ----
int32_t DocText_DrawSegment(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t first,
                            int32_t last, int32_t unused, int32_t context);
// Character index drawn as ch in run, the caller's copy of its run (a
// tab's leader): the story is left as it is.
int32_t DocText_DrawCharAs(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                           DocRunRecord* run, uint16_t ch, int32_t context);
int32_t DocText_DrawJustifiedSegment(DocPageContext* layout, const DocDrawTarget* target, DocStory* story,
                                     int32_t first, int32_t last, int32_t context, double boxWidth);
// The shading and highlight of character index's run over width more at
// the current position: the room a justified line gives the run's space.
int32_t DocText_FillSpaceBackground(DocPageContext* layout, DocStory* story, int32_t index, int32_t context,
                                    double width);
int32_t DocText_DrawScaledRun(DocPageContext* layout, const DocDrawTarget* target, const DocRunRecord* run,
                              const DocParaRecord* paragraph, const char* text, int32_t length, double x, double y,
                              int32_t extraSpacing);
// The field from its begin record at begin to its end record at end.
int32_t DocField_Draw(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t begin,
                      int32_t end, int32_t context, int32_t extra);
int32_t DocText_DrawPageNumber(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                               int32_t unused, int32_t number, int32_t context);
int32_t DocText_DrawFieldString(DocPageContext* layout, const DocDrawTarget* target, const char* text,
                                DocRunRecord* run, int32_t length, const DocParaRecord* paragraph, int32_t context);
// The section's PAGE number on the layout's page.
int32_t DocField_PageNumber(const DocPageContext* layout);
// A DATE field's code to today's date in its picture.
int32_t DocField_FormatDate(const char* code, char* out, size_t capacity);
// The clock DATE fields read; null restores the system clock.
void DocField_SetClock(time_t (*clock)());
// An "=" field's value as text into *result (kernel memory, the caller's).
int32_t DocField_EvaluateFormula(const char* code, char** result);
// The framed paragraphs whose frame record is held by frameRecord
// (its frame, frameFirst and frameLast).
int32_t DocText_DrawFrame(DocPageContext* layout, const DocDrawTarget* target, DocStory* story,
                          const DocCharRecord* frameRecord, int32_t extra, int32_t restore);
// Draws *first..last on the engine; *first moves past last.
int32_t DocText_DrawRange(DocPageContext* layout, DocStory* story, int32_t* first, int32_t last, int32_t extra);
// Inserts count units (source null: room only) at position into a kernel buffer.
int32_t DocText_InsertUnits(uint16_t** buffer, int32_t* length, int32_t position, const uint16_t* source,
                            int32_t count);

// ---- text-output items ----
int32_t DocObjs_AddTextItemFwd(DocPageContext* layout, uint32_t ch, const DocRunRecord* run, int32_t x, int32_t y,
                               double width, double height);
// The story's characters first .. first + count - 1 at their laid-out places
// from the pen on the current line.
int32_t DocObjs_AddLineTextItems(DocPageContext* layout, const DocStory* story, int32_t first, int32_t count);
// Frees the context's text items and hyperlink text.
void DocText_FreePageState(DocPageContext* layout);

#endif
