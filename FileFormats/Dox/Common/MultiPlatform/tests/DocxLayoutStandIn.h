// A stand-in for the layout's load and render entries, linked into the
// reader tests: it opens the package as the layout does, then fills a page
// table of a configured size and draws a known pattern on each page.
#ifndef VK_DOCX_LAYOUT_STAND_IN_H
#define VK_DOCX_LAYOUT_STAND_IN_H

#include <cstdint>

struct DocxStandInConfig {
  int32_t pages = 3;
  int32_t width = 1240;  // pixels at 150 dpi
  int32_t height = 1754;
  int loadStatus = 1;    // answered instead of a load when not 1
};

void DocxStandIn_Configure(const DocxStandInConfig& config);
// Loads that reached the page table since the last Configure.
int DocxStandIn_LoadCount();
// The byte the render writes at (row, byte) of page.
uint8_t DocxStandIn_Pattern(int32_t page, int32_t row, int32_t byte);

#endif
