// State of the OCR text pass shared by run assembly and run fitting.
#ifndef VK_DOCWRT_OCRTEXTRUN_H
#define VK_DOCWRT_OCRTEXTRUN_H

#include "TxtOrg.h"
#include "vkdocwrt.h"

namespace vkdrw {
class Engine;
}

// Fitted heights and faces of one font-table entry.
struct OcrFitCacheEntry {
  int32_t sizeKey;  // font height before fitting; 0 marks an empty entry
  int32_t height;
  int32_t face;     // font-table entry, -1 for none
  int32_t styleKey;
};
constexpr int kOcrFitCacheEntries = 50;
struct OcrFitCache {
  OcrFitCacheEntry entries[kOcrFitCacheEntries];
};

// The page's font-name table: count slots of LD_FONTNAME_CHARS wide characters.
struct OcrFontTable {
  const uint32_t* names;
  uint32_t count;
};

struct OcrTextContext {
  DocWriterContext* writer = nullptr;
  int format = 0;
  int zoneWidth = 0;
  LOGFONT font{};
  OcrFitCache* caches = nullptr;  // one per font-table entry
  uint32_t cacheCount = 0;
  int alignment = 0;
  LOGPEN pen{};
  LOGBRUSH brush{};
  int anchoredDirect = 0;
  int imageOverText = 0;
  uint32_t runFlags = 0;
  int paragraphFlag = 0;
  int zoneLanguage = 0;
  int narrow = 0;
  int faceChoice = -1;
  int lastRun = 0;
  int styleKey = 0;
  int kept = 0;
  int endMark = 0;
  int framedOff = 0;
  int zoneIndex = 0;
  int blockFlags = 0;  // the zone's reading-order block, in run flags (TxtOrg_BlockFlags)
  int firstChar = -1;
  int cameraPages = 0;
  int fittedOnce = 0;
  int handwriting = 0;
  // Size key and fitted height of the latest PDF run measured over enough
  // characters; short runs of the same size keep that height.
  int steadyKey = 0;
  int steadyHeight = 0;
  TxtOrg organiser;
};

// Writes one run fitted to rect: the face and height are chosen, stepped
// until the measured text fills the run's extent, what is left is spread over
// the characters, and the run goes to the writer, the SVG engine or (in
// handwriting zones) the organiser. orientation holds one entry per character
// (degrees); rotation is in tenths of a degree.
void OcrFitTextRun(vkdrw::Engine* engine, int engineType, const VK_RECT& rect, const wchar_t* text,
                   const int16_t* orientation, double x, double y, int rotation, const OcrFontTable& fonts,
                   int fontIndex, OcrTextContext* context);
// Chooses among entry b and its related entries b + 6 and b + 10 the face
// whose measured text comes closest to the run's extent; sets face and
// height in the context and answers the chosen entry.
int OcrPickFontVariant(vkdrw::Engine* engine, int engineType, const VK_RECT& rect, const wchar_t* text,
                       const OcrFontTable& fonts, int fontIndex, OcrTextContext* context, int horizontal);
void OcrFontCacheSet(OcrFitCache* caches, uint32_t cacheCount, int fontIndex, int sizeKey, int height, int styleKey,
                     int face);
// Face name of a font-table entry into font (empty for an entry out of range).
void OcrSetFaceFromTable(const OcrFontTable& fonts, int index, LOGFONT* font);

#endif
