// Run drawing of the page text, built elsewhere.
#ifndef VK_DOC_PENDING_TEXT_H
#define VK_DOC_PENDING_TEXT_H

#include <cstdint>

#include "CpsProp.h"

// Declares the calls that fill the background behind a run and draw the run's text on a page; the
// page context and draw target are only forward-declared, so a caller that touches their members
// must include their definitions itself.
struct DocPageContext;
struct DocDrawTarget;

int32_t DocText_FillRunBackground(DocPageContext* page, const DocParaRecord* paragraph, uint32_t colour, int32_t mode,
                                  int32_t flag, double y, double width, double height);
int32_t DocText_DrawRun(DocPageContext* page, const DocDrawTarget* target, const char* text, int32_t length,
                        const DrawFontDesc* font, uint32_t colour, double x, double y, int32_t autoColour,
                        const int32_t* box, int32_t options, int32_t justify, int32_t extraSpaces, int32_t spaceCount,
                        int32_t rightToLeft, int32_t extraSpacing);

#endif
