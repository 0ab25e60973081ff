// What the reader's front end calls of the DOCX layout: the load of a package
// (pagination), the render of one page, the host's status callback, and the
// colour names of the layout.
#ifndef VK_DOCX_LAYOUT_H
#define VK_DOCX_LAYOUT_H

#include <cstdint>

#include "DocxStructs.h"

// 1, or a failure: -1 memory, -7 word/document.xml missing or malformed,
// -9 not a package or no w:document root, a status of the callback.
int DocxDocument_Load(VKRHANDLE file, DocxLoadContext* context, const RenderSettings* settings,
                      UnitConvertFunction unitConvert, StatusCallbackRecord* status, FilterInfoRecord* info);

// Draws page (1-based, already clamped) into bitmap (left unallocated when
// the host's engine drew it): 1 or a failure.
int DocxRenderPage(VKRHANDLE file, FilterLoadRecord* load, BITMAPHANDLE* bitmap, int32_t page,
                   DocxLoadContext* context, const RenderSettings* settings);

// The host's answer (1 to go on); 1 without a record or function. The test
// for no record is inline: the readers poll after every property list, and
// most loads have none.
int DocxPollHostStatus(const StatusCallbackRecord* status);
inline int DocxCallStatusCallback(const StatusCallbackRecord* status) {
  return status ? DocxPollHostStatus(status) : 1;
}

// 0xAABBGGRR with alpha 0xFF for a VML/HTML colour name.
uint32_t DocxColorFromName(const char* name);

#endif
