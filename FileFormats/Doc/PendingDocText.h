// Text primitives of the DOC drawing that the story reader measures with.
// Built elsewhere (the DOC text drawing); declared here until it lands.
#ifndef VK_DOC_PENDINGDOCTEXT_H
#define VK_DOC_PENDINGDOCTEXT_H

#include <cstddef>
#include <cstdint>

namespace vkdrw { class Engine; }
struct DocReader;
struct DocCharRecord;
struct DocRunRecord;
struct DocFont;
struct DocListLabel;

// Built elsewhere: sets the run's font height for the resolution, then measures.
int32_t DocText_MeasureRun(vkdrw::Engine* engine, const char* text, int32_t length, DocRunRecord* run,
                           double size[2], double resolution);
// Built elsewhere: fills the record's six metrics for its character in the run's font.
int32_t DocText_MeasureChar(DocReader* reader, DocCharRecord* record, DocRunRecord* run);
// Built elsewhere: a byte of an 8-bit piece to its Windows-1252 code point.
int32_t DocText_MapCp1252Char(uint16_t* ch);
// Built elsewhere: the negated whole-pixel font height of a half-point size.
int32_t DocText_FontHeightFromSize(const DocRunRecord* run, int32_t halfPoints, double* height, double resolution);
// Built elsewhere: the run's font description from a font-table entry.
int32_t DocText_SetupRunFont(DocReader* reader, const DocFont* font, DocRunRecord* run, uint16_t firstChar);
// Built elsewhere: the symbol-font mapping of a bullet label's text.
int32_t DocList_MapBulletFont(DocReader* reader, const DocFont* font, DocListLabel* label);
// Built elsewhere: a roman numeral into a zeroed buffer.
int DocxConv_FormatRomanNumber(int32_t number, int32_t upperCase, char* output, size_t capacity);

#endif
