// Automatic zoning: the zoning settings turned into the image library's
// flags, its areas, tables and check boxes turned into zones of a page, and
// the detection of check lines and identity-card areas.
#ifndef VKOCR_OCRAUTOZONING_H
#define VKOCR_OCRAUTOZONING_H

#include <cstdint>
#include <vector>

#include "OcrZone.h"
#include "vkbitmap_handle.h"
#include "vkimgcor.h"

struct LAYOUT_RESULT;

namespace vkocr {

class OcrEngine;
class OcrZoneCollection;
class BilevelMemo;
namespace Internal {
class ProgressCallbackHelper;
}

// Zoning options (setting "Recognition.Zoning.Options").
enum : uint32_t {
  kZoneDetectText = 0x1, kZoneDetectGraphics = 0x2, kZoneDetectTable = 0x4, kZoneAllowOverlap = 0x8,
  kZoneAccurate = 0x10, kZoneOneCellTable = 0x20, kZoneTableCellsAsZones = 0x40, kZoneAdvancedTable = 0x80,
  kZoneTextExtractor = 0x100, kZoneCheckbox = 0x200, kZoneFavorGraphics = 0x400, kZoneDetectMicr = 0x800,
  kZoneDetectCmc7 = 0x1000, kZoneDetectOcrA = 0x2000
};

// Advanced table detection and the text extractor are always on; overlap
// and accuracy stay as the setting has them.
uint32_t ZoningOptions_Normalize(uint32_t options);
// The image library's flags from the engine's settings; the normalised options too.
// extraOptions are added for this call only (0x80000000: tables not plausible).
int32_t OcrZoning_ComputeFlags(OcrEngine* engine, uint32_t* flags, uint32_t* options, uint32_t extraOptions = 0);

// Entry from one area of a zoning result (text data taken over); Id, type, bounds.
void OcrZoning_ZoneFromResult(OcrZoneEntry* entry, VKZONEAREA* area, int32_t engineZone, int32_t id);
// The cells of a Table entry from result cells; -1769 for other zones, -1 without memory.
int32_t OcrZoning_CellsFromResult(OcrZoneEntry* entry, const VK_RECT* rects, const int32_t* kinds, int32_t count);

// What image-library zoning hands back besides zones; the caller releases it.
struct OcrZoningOutputs {
  BITMAPHANDLE outputBitmap;    // the library's output bitmap
  BITMAPHANDLE graphicsBitmap;  // the graphics of a page-sized one-cell table
  VK_RECT* rulingLines;
  int32_t rulingLineCount;
  int32_t minFilterAllowed;
};
void OcrZoningOutputs_Init(OcrZoningOutputs* outputs);
void OcrZoningOutputs_Release(OcrZoningOutputs* outputs);

// Measures the angle of a vertical table cell's text on an engine instance;
// the recognition engine fills it in, without it the answer is -16.
typedef int32_t (*OcrZoneRotationDetector)(OcrEngine* engine, const BITMAPHANDLE* bitmap, const VK_RECT& rect,
                                           int32_t* angle);
void OcrZoning_SetRotationDetector(OcrZoneRotationDetector detector);

// Zones of the image library added to the collection. scale: processing
// coordinate = page coordinate x scale; graphicRects: graphics the driver
// found beforehand (page coordinates).
int32_t OcrZoning_ImageLibrary(OcrEngine* engine, OcrZoneCollection* zones, const BITMAPHANDLE* bitmap,
                               double scale, Internal::ProgressCallbackHelper* progress,
                               const std::vector<OcrRect>& graphicRects, OcrZoningOutputs* outputs,
                               uint32_t extraOptions = 0);
// Graphic zones covering each other by more than 90 % of the smaller are
// merged, at most three times.
void OcrZoning_MergeGraphics(OcrZoneCollection* zones);
// One zoning run for its clean-up effect only; adds no zones.
int32_t OcrZoning_PrePass(OcrEngine* engine, const BITMAPHANDLE* bitmap, int32_t* status,
                          Internal::ProgressCallbackHelper* progress);

// One region of the engine's own page segmentation, as the recognition
// engine reports it (processing-bitmap coordinates).
struct OcrEngineRegion {
  int32_t kind;  // 6 image, 13 header, 14 footer, 15 heading, 16 hand print, others text
  OcrRect rect;
  float fontRatio;
  int32_t angle;  // 0, 90, 180 or 270
  int32_t confidence;
  int32_t vertical;
  int64_t values[2];  // kept in the engine data at bytes 0 and 40
  int32_t words[2];   // kept at bytes 24 and 56
  void* analysis;     // the region's analysis result, kept by text zones
};
// The entry of one region: image regions take imageType, hand print is Icr,
// the rest text with their style and orientation. threshold: the minimum
// confidence for turning text by 180 degrees. Answers whether the entry
// keeps the region's analysis result (the caller sets the engine's release
// function for it).
bool OcrZoning_EntryFromRegion(const OcrEngineRegion& region, int32_t number, double scale, int32_t threshold,
                               int32_t imageType, OcrZoneEntry* entry);
// The region of one record of the engine's area analysis.
OcrEngineRegion OcrZoning_RegionFromLayout(const LAYOUT_RESULT& record);
// The engine's own page segmentation of bitmap (the processing bitmap; scale
// as for the image library) turned into a new array of entries, released
// with OcrZoneEntry_Release and OCR_FREE. Text entries own their area record.
// memo, when given, keeps the black-and-white form of a deeper bitmap.
int32_t OcrZoning_Engine(OcrEngine* engine, BITMAPHANDLE* bitmap, double scale,
                         Internal::ProgressCallbackHelper* progress, int32_t allowThreads, OcrZoneEntry** entries,
                         uint32_t* count, BilevelMemo* memo = nullptr);

// A check line found on the working bitmap, with its pixels cut out.
struct OcrDetectedLine {
  OcrRect rect;
  BITMAPHANDLE bitmap;
  int32_t zoneType;  // OcrA, Micr or Cmc7
};
// MICR, CMC7 and OCR-A lines: zones added, areas painted white on the bitmap.
int32_t OcrZoning_DetectSpecialLines(OcrZoneCollection* zones, BITMAPHANDLE* bitmap, uint32_t options,
                                     std::vector<OcrDetectedLine>* lines, double scale);
void OcrDetectedLines_Release(std::vector<OcrDetectedLine>* lines);
// The text areas of an identity card.
int32_t OcrZoning_IdCard(OcrZoneCollection* zones, const BITMAPHANDLE* bitmap, double scale);

}  // namespace vkocr

#endif
