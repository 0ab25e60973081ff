// Text styles and their inheritance, and bullet runs: built elsewhere. Until
// then PendingPptxTextStyles.cpp gives weak forms that inherit nothing and
// make no bullet, and read a run's and paragraph's own properties.
#ifndef VK_PPX_PENDINGPPTXTEXTSTYLES_H
#define VK_PPX_PENDINGPPTXTEXTSTYLES_H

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
void PptxView_InheritParagraphProperties(PptxView* view, pugi::xml_node shape, ParagraphProperties* properties);
void PptxView_ReadRunProperties(PptxView* view, pugi::xml_node element, RunProperties* properties);
void PptxView_InheritRunProperties(PptxView* view, pugi::xml_node shape, RunProperties* properties);
void PptxView_MakeBulletRun(PptxView* view, vkdrw::Engine* engine, const ParagraphProperties* properties,
                            TextLine* line, TextRun* run, int32_t bufferSize, double offset,
                            const RunProperties* textProperties, double* x);
// The text colour and bold flag of a table cell record (the table code's
// TableCellRecord): 1 when given.
int PptxView_CellTextDefaults(const void* cell, uint32_t* colour, int32_t* bold);

#endif
