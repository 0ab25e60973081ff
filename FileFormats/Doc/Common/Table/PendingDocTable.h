// Services of the layout that the table code calls and that are built
// elsewhere; declared here until they land.
#ifndef VK_DOC_TABLE_PENDING_H
#define VK_DOC_TABLE_PENDING_H

#include <cstdint>

#include "CpsProp.h"
#include "CpsPropLayout.h"

// Built elsewhere (the story reader's line metrics): the height of the line
// that holds the character by its paragraph's line-spacing rule.
double CpsProp_LineHeight(const DocStory* story, int32_t first, int32_t alternate, double* extra, double resolution,
                          const DocSection* section, int32_t mode);
// Built elsewhere (the story reader's line metrics): whether a line snaps to
// the grid, whether its text stands in the rows, and the drop of that text
// centred in the grid rows it fills.
bool CpsProp_SnapsToGrid(const DocSection* section, int32_t lineRule, int32_t mode);
bool CpsProp_PlacedOnGrid(const DocSection* section, int32_t lineRule, int32_t mode);
double CpsProp_GridTextLead(const DocSection* section, int32_t lineRule, int32_t mode, double lineHeight, double ascent,
                            double descent);
// Built elsewhere (the story reader's line metrics): the drop of a line's
// text below the room at-least and exact spacing add above it.
double CpsProp_RuleTextDrop(int32_t lineRule, double lineHeight, double ascent, double descent);
// Built elsewhere (the story reader's line metrics): the lead a following
// line of a paragraph under multiple spacing takes over the line before.
double CpsProp_LineLead(const DocStory* story, int32_t first, int32_t last, const DocSection* section, int32_t now,
                        int32_t before);
// Built elsewhere (the section records): the section that holds the position.
DocSection* DocSection_FindByPosition(int32_t cp, DocSection* sections, int32_t count);

#endif
