// The zones file: the zones of any number of pages, one element per page
// number, each zone a list of named field values.
#ifndef VKOCR_OCRZONESFILE_H
#define VKOCR_OCRZONESFILE_H

#include <cstdint>

#include <pugixml.hpp>

#include "OcrZone.h"

namespace vkocr {

class OcrPage;
class OcrZoneCollection;

// Writes the collection's zones as the page's element of the file.
int32_t OcrZonesXml_Write(OcrZoneCollection* zones, const char* fileName, uint32_t pageNumber,
                          const OcrXmlWriteOptions* options);
// The entries stored for the page (a kernel array, released entry by entry
// and then freed by the caller, also on failure) and their count.
int32_t OcrZonesXml_Read(const char* fileName, uint32_t pageNumber, OcrZoneEntry** entries, uint32_t* count);
// The same over a parsed document.
int32_t OcrZonesXml_ReadDocument(const pugi::xml_document& document, uint32_t pageNumber, OcrZoneEntry** entries,
                                 uint32_t* count);
void OcrZonesXml_FreeEntries(OcrZoneEntry* entries, uint32_t count);

}  // namespace vkocr

#endif
