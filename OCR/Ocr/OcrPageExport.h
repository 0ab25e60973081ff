// A page in the form the document writer's page record takes: size and
// resolution, zones with cells, characters with a font index each, the font
// names they refer to, text area and page colour.
#ifndef VKOCR_OCRPAGEEXPORT_H
#define VKOCR_OCRPAGEEXPORT_H

#include <cstdint>
#include <vector>

#include "OcrDocWriterBridge.h"
#include "vkocr.h"

namespace vkocr {

// Owns what the neutral page description points at.
struct DocPageExportData {
  DocPageExportData() = default;
  ~DocPageExportData();
  DocPageExportData(const DocPageExportData&) = delete;
  DocPageExportData& operator=(const DocPageExportData&) = delete;

  DocPageExport page;
  std::vector<OcrZoneRecord> zones;
  std::vector<std::vector<OcrCellRecord>> cells;
  OcrPageCharactersRecord characters = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  BITMAPHANDLE bitmap = {};
};

// Fills data from the page; the bitmap handle is included when wanted (the
// pixels stay the page's).
int32_t OcrPage_ExportForDocument(OcrPage* page, DocPageExportData* data, bool wantBitmap);
// For a file document: pages from mobile devices below 150 dpi get each
// line's characters on one base line and a font size from the zone's mean
// line height.
int32_t OcrPage_AdjustLowResolution(OcrPage* page, DocPageExportData* data);
// Font index of a character: slot 0-3 of its set by the serif and
// proportional style bits.
int32_t OcrPage_FontIndex(int32_t base, uint32_t fontStyles);

}  // namespace vkocr

#endif
