// Drawing text runs and choosing a local font are built with the text
// drawer; until it is linked in these are null and runs are not drawn.
#ifndef VK_AFP_PENDING_AFP_TEXT_H
#define VK_AFP_PENDING_AFP_TEXT_H

#include <cstdint>

struct AfpDocument;

__attribute__((weak)) int DrawTextRun(AfpDocument* document, int32_t count, const uint8_t* text,
                                      int32_t bufferLength);
__attribute__((weak)) int DrawBufferedRun(AfpDocument* document, int32_t count, const uint8_t* buffer,
                                          int32_t bufferLength);
__attribute__((weak)) int SelectLocalFont(AfpDocument* document, int32_t position);

#endif
