// Helpers the text units share: UTF-16 to UTF-8, the line-start position
// and the baseline of the current line.
#ifndef VK_DOC_TEXT_INTERNAL_H
#define VK_DOC_TEXT_INTERNAL_H

#include <cstdint>

#include "DocText.h"

namespace doc_text {

// UTF-8 of count UTF-16 units (each widened to 32 bits), NUL-terminated, in
// kernel memory (*out, V_LocalFree); *bytes without the NUL. 1, or -1 when
// memory runs out or the text converts to nothing.
int32_t UnitsToUtf8(const uint16_t* units, int32_t count, char** out, int32_t* bytes);
// One code point's UTF-8 into out (8 bytes); the bytes, 0 when it has none.
int32_t CodeToUtf8(uint32_t code, char out[8]);
// The font-table entry's face (its alternative name when selected) as UTF-8
// cut to 31 bytes on a character boundary; -1 without a usable name.
int32_t EntryFace(const DocFont* entry, char (&face)[32]);
// -1 after the kernel was told of bytes it refused (or its answer).
int32_t NoMemory(size_t bytes);

// x of a piece of the given width on the current line from startX.
double ResolveX(DocPageContext* layout, const DocParaRecord* paragraph, int32_t context, double pieceWidth,
                double startX);
// The baseline's y: the line's bottom or its ascent below the pen, then the
// line-grid centring. scaled: the line-spacing scaling of plain segments.
double BaselineY(const DocPageContext* layout, const DocParaRecord* paragraph, double offset, bool scaled);
// How far below the top the layout gives it the engine draws a face's text
// (layout pixels): characters are measured with the face's line gap above
// the text, inside the line's ascent, but the engine draws from the top of
// its own ascent (the Windows or typographic one), so that the text stands
// on the line's baseline. 0 where the face gives no line metrics.
double FaceTextDrop(const DocPageContext* layout, const DrawFontDesc* font);
// The ascent a face's text is measured with, the line gap above the text
// within it (layout pixels); -1 when the engine gives no line metrics.
double DocText_FaceDrawnAscent(const DocPageContext* layout, const DrawFontDesc* font);
// The top a face's text is drawn from so that its baseline falls on the
// page's pixel row at or above its exact place (through the target's cell),
// as LibreOffice's pages are rastered; unchanged under a turned or mirrored
// transform or without the engine's ascent.
double BaselineOnPixelRow(const DocPageContext* layout, const DocDrawTarget* target, const DrawFontDesc* font,
                          double top);
// The run is drawn right to left.
bool RightToLeft(const DocPageContext* layout, const DocParaRecord* paragraph);
// The engine measuring is done on: the document's, else the page's.
vkdrw::Engine* MeasuringEngine(const DocPageContext* layout);
// The layout resolution (150 dpi unless the context says otherwise).
double LayoutDpi(const DocPageContext* layout);
// A run's character scale held to 1-600 percent (MS-DOC's range).
uint16_t ClampedScale(uint16_t scale);

const DocParaRecord* ParagraphOf(const DocStory* story, const DocCharRecord& record);
DocRunRecord* RunOf(DocStory* story, const DocCharRecord& record);

}  // namespace doc_text

#endif
