// The engine plug-in's cache block: the converted PDF of one HTML file and
// the host's description of it, kept in the host's filter-data slot.
#ifndef VK_WEBKITENGINE_VWKTBLOCK_H
#define VK_WEBKITENGINE_VWKTBLOCK_H

#include <cstdint>

#include "vkfil.h"

class ReaderWriterLock;

#define VK_VWKT_PATH_SIZE 264
#define VK_TAG_VWKT VK_TAG('V', 'W', 'K', 'T')

struct VwktBlock {
  uint32_t tag;               // "VWKT"
  ReaderWriterLock* lock;     // null: used without locking
  char pdfPath[VK_VWKT_PATH_SIZE];
  int32_t pdfKind;            // redirected temp-file kind of the PDF: 2, 3 while written
  FilterFileInfo info;        // the host's description of the PDF page
};

#endif
