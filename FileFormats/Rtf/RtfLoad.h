// Page rendering: a page of the page list drawn into a bitmap (or the host's
// engine) at the output resolution, and its rows handed to the host.
#ifndef VK_RTF_RTFLOAD_H
#define VK_RTF_RTFLOAD_H

#include <cstdint>

#include "RtfLayout.h"
#include "vkfil.h"

namespace vkdrw {
class Engine;
}

struct RtfPageRenderContext {
  uint64_t fileHandle;
  uint32_t ownsEngine;
  vkdrw::Engine* measureEngine;
  vkdrw::Engine* engine;
  BITMAPHANDLE* bitmap;
  int32_t bitmapAllocated;
  double bodyHeight;
  double pageWidth, pageHeight;
  double bodyTop;
  double bottomMargin;
  double headerY;
  double footerTop;
  double resolution;
  double outputResolution;
  double curY, curX;
  double leftMargin;
  double topOfBody;
  int32_t sectionIndex;
  const RtfSection* section;
  int32_t pageNumber, pageCount;
  const RtfPage* page;
  int32_t hiddenFieldDepth;
  int32_t column;
  const StatusCallbackRecord* status;
  // Tables: the shaded cell being drawn (0: none), the nesting depth, and
  // the item index of the page's last row when the page ends inside a table.
  uint32_t background;
  int32_t tableDepth;
  int32_t measuring;
  int32_t pageLastRow;
  // The host's picture decoder, from the load record (null: no pictures).
  LoadFromMemoryFunction loadFromMemory;
  // The table cell whose content is being drawn: its pictures are cut to its
  // band (cellClipX, cellClipWidth) when cellClip is 1.
  int32_t cellClip;
  double cellClipX, cellClipWidth;
  // A header or footer draws its own paragraphs' shapes before and after
  // all its content, not each paragraph with its lines.
  int32_t storyShapesApart;
};

// Largest side of a page bitmap in pixels; larger pages are refused (-9).
constexpr int32_t kRtfMaxPagePixels = 20000;

int RtfLoad_RenderPage(FilterLoadRecord* load, uint64_t file, RtfDocument* document, int32_t pageNumber);
int RtfLoad_SetupPage(FilterLoadRecord* load, uint64_t file, RtfDocument* document, int32_t pageNumber,
                      RtfPageRenderContext* context);
int RtfLoad_DrawPage(RtfDocument* document, RtfPageRenderContext* context);
int RtfLoad_DeliverRows(FilterLoadRecord* load, BITMAPHANDLE* bitmap);
// The lines of a split (all lines without one) with the paragraph's top
// left at (x, y) from the left margin and the body top.
int RtfLoad_DrawParagraph(RtfDocument* document, RtfPageRenderContext* context, const RtfParagraph* paragraph,
                          const RtfParaSplit* split, int32_t continuation, double x, double y);
// Left edge of 1-based `column` from the left margin, and its width.
double RtfLoad_ColumnLeft(const RtfSectionProps& props, int32_t column, double r);
double RtfLoad_ColumnWidth(const RtfSectionProps& props, int32_t column, double r);
int RtfLoad_FillRect(RtfPageRenderContext* context, uint32_t color, double x, double y, double width, double height);
// Row flags of row r of a bitmap of the height: 3, plus 4 first, plus 8 last.
uint32_t RtfLoad_RowFlags(int32_t row, int32_t height);

#endif
