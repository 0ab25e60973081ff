// The library's own post-processing steps, as the recognition pipeline's
// defaults: what the page run asks of a pipeline that brings none of its own.
#include "CharacterCalculator.h"
#include "OcrPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "RecognitionPipeline.h"
#include "ZonePostProcessing.h"

namespace vkocr {

// Steps up to kAnalyzeZoneFonts work on one zone and need a valid index, while the later steps
// take the whole result record and ignore the zone argument. The test below relies on that order
// of the enum, so a new per-zone step must sort at or before kAnalyzeZoneFonts. A step with no
// case answers 1.
int32_t RecognitionPipeline::PostProcess(PostStep step, OcrPage* page, OcrPageCharactersRecord* results,
                                         int32_t zone, Internal::CharacterCalculator* measuring, int32_t flags) {
  if (!page || !results) return -13;
  OcrZoneCharactersRecord* list = nullptr;
  OcrZoneEntry* entry = nullptr;
  if (step <= kAnalyzeZoneFonts) {
    // The index must exist both in the results and in the page's zone collection, because list and
    // entry are taken from the two separately.
    if (zone < 0 || static_cast<uint32_t>(zone) >= results->Count || static_cast<size_t>(zone) >= page->Zones()->Size())
      return -13;
    list = &results->Zones[zone];
    entry = page->Zones()->Entry(zone);
  }
  switch (step) {
    case kDetectFixedPitch:
      return PagesHelper_DetectFixedPitch(page, list);
    case kAssignFonts: {
      // Without a measuring calculator no fonts are assigned, and the step still counts as done.
      if (!measuring) return 1;
      Internal::CharacterSizeCalculator sizes(measuring);
      return PagesHelper_AssignFonts(page, &sizes, list, entry);
    }
    case kAnalyzeZoneFonts:
    {
      // The page's lines are the ruling lines zoning found (of no kind: underlines only).
      const std::vector<OcrRect>& ruling = page->Image()->RulingLines();
      // Flag 0x4 asks for underlines and 0x100 for strike-outs, the same bits the detection sets
      // in FontStyles.
      return PagesHelper_DetectUnderlineStrikeout(page, list, (flags & 0x4) != 0, (flags & 0x100) != 0, ruling.data(),
                                                  nullptr, static_cast<int32_t>(ruling.size()), entry->lineRects,
                                                  entry->lineRectCount);
    }
    case kNormalizeZoneFonts:
      return PagesHelper_NormalizeZoneFonts(page, results);
    case kNumberGroupedCharacters:
      return PagesHelper_NumberGroupedCharacters(page, results);
    case kComputeExactBounds:
      return PagesHelper_ComputeExactBounds(page, results);
    case kDetectColors:
      return PagesHelper_DetectColors(page, results);
  }
  return 1;
}

int32_t RecognitionPipeline::IsNoiseZone(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone,
                                         bool checked, int32_t* noise) {
  if (!noise) return 1;
  *noise = 0;
  // The result is already 0 here, so a test that returns early without writing it reports no
  // noise.
  return checked ? PagesHelper_IsNoiseZoneChecked(page, results, zone, noise)
                 : PagesHelper_IsNoiseZone(page, results, zone, noise);
}

}  // namespace vkocr
