// Text styles and their inheritance: the effective paragraph and run
// properties of the level being laid out, from the presentation's
// defaultTextStyle, the master's txStyles, the list styles of the matching
// layout and master placeholders and the shape's own list style; and the
// bullet run of a paragraph with its automatic-number labels.
#ifndef VK_PPX_PPTXTEXTSTYLES_H
#define VK_PPX_PPTXTEXTSTYLES_H

#include <cstdint>

#include <pugixml.hpp>

#include "PptxTextProperties.h"

struct PptxView;
struct TextLine;
struct TextRun;
namespace vkdrw {
class Engine;
}

void ParagraphProperties_Free(ParagraphProperties* properties);
// Merges the inherited chain for the view's paragraph level (1 to 9).
void PptxView_InheritParagraphProperties(PptxView* view, pugi::xml_node shape, ParagraphProperties* properties);
// Merges one rPr, defRPr or endParaRPr-like element. b and i read by the
// boolean rule; false, u "none", strike "noStrike" and cap "none" clear
// what the styles set.
void PptxView_ReadRunProperties(PptxView* view, pugi::xml_node element, RunProperties* properties);
// Clears the record and merges the inherited chain for the current level.
void PptxView_InheritRunProperties(PptxView* view, pugi::xml_node shape, RunProperties* properties);

// The label of the current level's counter into buffer (size bytes, always
// terminated); gapUnits gets the space widths put after it.
void PptxView_AutoNumberLabel(PptxView* view, const ParagraphProperties* properties, char* buffer, int32_t size,
                              int32_t* gapUnits);
// Fills run (which holds the text's font and colour) as the paragraph's
// bullet run and advances x by its width.
void PptxView_MakeBulletRun(PptxView* view, vkdrw::Engine* engine, const ParagraphProperties* properties,
                            TextLine* line, TextRun* run, int32_t bufferSize, double offset,
                            const RunProperties* textProperties, double* x);
// The text colour and bold flag of a table cell record (the table code's
// TableCellRecord): 1 when given.
int PptxView_CellTextDefaults(const void* cell, uint32_t* colour, int32_t* bold);

#endif
