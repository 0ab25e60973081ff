/*
 * Turns a page into the description the document writer takes, and can even out its characters for
 * low resolutions. OcrPage_ExportForDocument reads the characters first, then picks zones, builds
 * the font name list and gives the characters indexes into it. The description points into vectors
 * and arrays held by the same data object, so that object must outlive it and its vectors must not
 * grow afterwards. Zones are appended, so data should be new for each export.
 * OcrPage_AdjustLowResolution runs after the export and edits the characters in place, which the
 * description sees through its pointers.
 */
#include "OcrPageExport.h"

#include <algorithm>
#include <cstring>

#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "OcrPageText.h"
#include "PageImage.h"
#include "vkstatus.h"

namespace vkocr {

// The bitmap is left alone, being a copied handle to pixels owned elsewhere.
DocPageExportData::~DocPageExportData() { OcrPage_FreePageCharacters(&characters); }

// Bits 4 and 5 count down from slot 3: with base 0, styles 0 give 3, 0x10 gives 2 and 0x30 gives
// 0.
int32_t OcrPage_FontIndex(int32_t base, uint32_t fontStyles) {
  return base + 3 - static_cast<int32_t>((fontStyles >> 4) & 3);
}

namespace {

// Characters in these zones take slot 5 of their font set whatever their style bits say.
bool IsLineZone(int32_t type) {
  return type == OcrZoneType_Micr || type == OcrZoneType_Cmc7 || type == OcrZoneType_OcrA;
}

}  // namespace

int32_t OcrPage_ExportForDocument(OcrPage* page, DocPageExportData* data, bool wantBitmap) {
  if (!page || !data) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OcrEngine* engine = page->Engine();
  DocPageExport& out = data->page;
  // The overlay, when there is one, is what output documents show.
  const BITMAPHANDLE* bitmap =
      (page->Overlay().Flags & 1) ? &page->Overlay() : page->Image()->PageBitmap();

  int32_t xResolution = bitmap->XResolution, yResolution = bitmap->YResolution;
  // Both resolutions must be below 300: 72 by 72 becomes 300 by 300, while 300 by 200 stays. The
  // bitmap handle copied at the end keeps its own values.
  if (xResolution <= 299 && yResolution <= 299 && page->Image()->MobilePrepared()) xResolution = yResolution = 300;
  out.width = bitmap->Width;
  out.height = bitmap->Height;
  out.xResolution = xResolution;
  out.yResolution = yResolution;
  out.recognized = page->IsRecognized();
  out.pageColor = page->PageColor();
  const OcrRect& box = page->ZonesBoundingBox();
  // Stored as margins, not as a rectangle. A box (100, 50, 900, 1200) on a page of 1000 by 1400
  // gives 100, 50, 100, 200. A box whose right or bottom is 0 counts as not set.
  if (box.right != 0 && box.bottom != 0) {
    out.textArea[0] = box.left;
    out.textArea[1] = box.top;
    out.textArea[2] = out.width - box.right;
    out.textArea[3] = out.height - box.bottom;
  }

  // Characters first: whether a zone has any decides whether an area keeps it.
  status = OcrPage_GetFilteredCharacters(page, &data->characters);
  if (status != 1) return status;

  // Zones: with an area, a text or table zone is written when it overlaps
  // the area and has characters, any other zone when it lies inside it.
  // The entry count is always the number of entries written, none included.
  OcrZoneCollection* zones = page->Zones();
  const size_t zoneCount = zones->Size();
  OcrRect effective;
  const bool restricted = page->EffectiveArea(&effective);
  // The zone tests use the rectangle as it was set; the clipped one only decides whether there is
  // a restriction.
  const OcrRect area = restricted ? page->AreaOptions()->Area : OcrRect{0, 0, 0, 0};
  std::vector<bool> written(zoneCount, !restricted);
  for (size_t i = 0; restricted && i < zoneCount; ++i) {
    const OcrZoneRecord& zone = zones->Entry(static_cast<int32_t>(i))->zone;
    const OcrRect& b = zone.Bounds;
    if (zone.ZoneType == OcrZoneType_Text || zone.ZoneType == OcrZoneType_Table) {
      // Touching edges do not overlap: an area ending at 500 leaves out a zone that starts at 500.
      // The inside test for other zones does accept equal edges.
      const bool overlaps = area.left < b.right && b.left < area.right && area.top < b.bottom && b.top < area.bottom;
      // The characters record can hold fewer lists than the page has zones, so the index is
      // checked first.
      const bool hasCharacters = i < data->characters.Count && data->characters.Zones[i].Count > 0;
      written[i] = overlaps && hasCharacters;
    } else {
      written[i] = b.left >= area.left && b.top >= area.top && b.right <= area.right && b.bottom <= area.bottom;
    }
  }
  for (size_t i = 0; i < zoneCount; ++i) {
    if (!written[i]) continue;
    OcrZoneEntry* entry = zones->Entry(static_cast<int32_t>(i));
    data->zones.push_back(entry->zone);
    // Added for zones without cells too, so that cells and zones share one index.
    data->cells.emplace_back();
    if (entry->zone.ZoneType == OcrZoneType_Table && entry->cellCount && entry->cells) {
      auto& cells = data->cells.back();
      cells.assign(entry->cells, entry->cells + entry->cellCount);
      // Line rectangles replace the bounds in the copied cells, not in the page's entry. Cells
      // beyond lineRectCount keep their own bounds.
      if (entry->lineRects && entry->lineRectCount > 0)
        for (uint32_t c = 0; c < entry->cellCount && c < static_cast<uint32_t>(entry->lineRectCount); ++c)
          cells[c].Bounds = entry->lineRects[c];
    }
  }
  // Pointers are taken only now that both vectors are complete; a later push_back could move the
  // records they point at.
  out.zones.resize(data->zones.size());
  for (size_t i = 0; i < data->zones.size(); ++i) {
    out.zones[i].zone = &data->zones[i];
    out.zones[i].cellCount = static_cast<uint32_t>(data->cells[i].size());
    out.zones[i].cells = data->cells[i].empty() ? nullptr : data->cells[i].data();
  }

  // Font sets: one per language met in zone order, the primary one for 0.
  const int32_t primary = engine->GetPrimaryLanguage();
  std::vector<int32_t> setLanguages;
  std::vector<int32_t> setBases;
  OcrDocumentManager* documents = engine->GetDocumentManager();
  // Gives the first font index of the language's set, or -1 if it has none yet. Languages with the
  // same set index share one set.
  auto setOf = [&](int32_t language) -> int32_t {
    const int32_t group = OcrDocumentManager_SetIndex(language);
    for (size_t s = 0; s < setLanguages.size(); ++s)
      if (setLanguages[s] == group) return setBases[s];
    return -1;
  };
  auto addSet = [&](int32_t language) {
    if (setOf(language) >= 0) return;
    setLanguages.push_back(OcrDocumentManager_SetIndex(language));
    // The base is the number of names so far: 0 for the first set, kFontSlotCount for the second.
    setBases.push_back(static_cast<int32_t>(out.fontNames.size()));
    const char* const* names = documents->FontSet(language);
    // A missing name becomes an empty string, because leaving it out would shift the later slots.
    for (int32_t slot = 0; slot < kFontSlotCount; ++slot) out.fontNames.push_back(names[slot] ? names[slot] : "");
  };
  // Zones that are not written count as well, since their characters also get font indexes.
  for (size_t i = 0; i < zoneCount; ++i) {
    const int32_t language = zones->Entry(static_cast<int32_t>(i))->zone.Language;
    addSet(language ? language : primary);
  }
  if (zoneCount == 0) addSet(primary);

  // Characters: one list per zone of the page, written or not.
  if (data->characters.Count) {
    out.hasLists = true;
    out.lists.resize(data->characters.Count);
    for (uint32_t z = 0; z < data->characters.Count; ++z) {
      const OcrZoneCharactersRecord& list = data->characters.Zones[z];
      // Here z is the zone's index on the page, which differs from its place in out.zones once an
      // area has left zones out.
      DocPageCharacters& target = out.lists[z];
      target.count = list.Count;
      target.characters = list.Characters;
      target.fontIndexes.resize(list.Count);
      const bool lineZone =
          z < zoneCount && written[z] && IsLineZone(zones->Entry(static_cast<int32_t>(z))->zone.ZoneType);
      for (uint32_t c = 0; c < list.Count; ++c) {
        const OcrCharacterRecord& character = list.Characters[c];
        int32_t base = setOf(character.Language ? character.Language : primary);
        // Sets come from zone languages, so a character's own language may have none. It then
        // takes the primary language's set, or failing that the first.
        if (base < 0) base = setOf(primary);
        if (base < 0) base = 0;
        target.fontIndexes[c] = lineZone ? base + 5 : OcrPage_FontIndex(base, character.FontStyles);
      }
    }
  }

  // Engine text zones carry two font indexes of their own in their engine
  // data (words at 12 and 32, from the style flags at 8 and 28), on the set
  // of the last character converted.
  int32_t lastBase = 0;
  // Bases are multiples of kFontSlotCount, so dropping the remainder gives the base: slot 2 of the
  // second set yields kFontSlotCount. Empty lists are passed over, and without characters the base
  // stays 0.
  for (const DocPageCharacters& list : out.lists)
    if (!list.fontIndexes.empty()) lastBase = list.fontIndexes.back() - list.fontIndexes.back() % kFontSlotCount;
  for (OcrZoneRecord& zone : data->zones) {
    if (zone.ZoneType != OcrZoneType_Text || !zone.IsEngineZone) continue;
    int32_t words[9];
    // This edits the copy in data->zones, so the page's own zone keeps its engine data.
    memcpy(words, zone.EngineData, sizeof(words));
    if (words[6] < 0) continue;
    words[3] = OcrPage_FontIndex(lastBase, static_cast<uint32_t>(words[2]));
    words[8] = OcrPage_FontIndex(lastBase, static_cast<uint32_t>(words[7]));
    memcpy(zone.EngineData, words, sizeof(words));
  }

  if (wantBitmap && (bitmap->Flags & 1)) {
    data->bitmap = *bitmap;
    out.bitmap = &data->bitmap;
  }
  return 1;
}

// Does nothing unless the export was made with its bitmap, has zones and has character lists. The
// lower of the two resolutions decides.
int32_t OcrPage_AdjustLowResolution(OcrPage* page, DocPageExportData* data) {
  int32_t mobile = 0;
  if (page->Engine()->GetSettingManager()->GetBooleanValue("Recognition.Preprocess.MobileImagePreprocess", &mobile) !=
          1 ||
      mobile != 1)
    return 1;
  const DocPageExport& out = data->page;
  if (out.zones.empty() || !out.hasLists || !out.bitmap) return 1;
  const int32_t resolution = std::min(out.xResolution, out.yResolution);
  if (resolution >= 150) return 1;
  for (uint32_t z = 0; z < data->characters.Count; ++z) {
    OcrZoneCharactersRecord& list = data->characters.Zones[z];
    // An empty list has no lines and would divide by zero below.
    if (!list.Count) continue;
    // Lines end at a character with flag 1, 2, 8 or 0x10, and at the last one.
    int64_t heights = 0, lines = 0;
    uint32_t first = 0;
    for (uint32_t i = 0; i < list.Count; ++i) {
      // The mask leaves out the end-of-word flag 4, so a line runs on across its words.
      if (!(list.Characters[i].Positions & 0x1B) && i + 1 != list.Count) continue;
      int32_t top = list.Characters[first].Bounds.top, bottom = list.Characters[first].Bounds.bottom;
      int64_t bases = 0;
      for (uint32_t k = first; k <= i; ++k) {
        top = std::min(top, list.Characters[k].Bounds.top);
        bottom = std::max(bottom, list.Characters[k].Bounds.bottom);
        bases += list.Characters[k].Base;
      }
      // The mean is cut to a whole number: bases 20, 21 and 24 give 65 / 3 = 21.
      const int32_t base = static_cast<int32_t>(bases / static_cast<int64_t>(i - first + 1));
      for (uint32_t k = first; k <= i; ++k) list.Characters[k].Base = base;
      heights += bottom - top;
      ++lines;
      first = i + 1;
    }
    // The last character always closes a line, so lines is at least 1. Heights 30 and 34 give 32,
    // which at 96 dpi is 32 * 72 / 96 = 24 points for the whole zone.
    const int32_t lineHeight = static_cast<int32_t>(heights / lines);
    const float size = static_cast<float>(lineHeight * 72) / static_cast<float>(out.xResolution);
    for (uint32_t i = 0; i < list.Count; ++i) list.Characters[i].FontSize = size;
  }
  return 1;
}

}  // namespace vkocr
