// Exported entry points of OCR pages: creation, zones, the zones file and
// the results XML.
#include <algorithm>
#include <cstring>
#include <vector>
#include <new>

#include "OcrApiGuard.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPageXml.h"
#include "OcrZoneCollection.h"
#include "OcrZonesFile.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkocr.h"
#include "vkstatus.h"

using namespace vkocr;

VK_API(int32_t) V_OcrPage_FromBitmap(VKOCRENGINE engine, VKOCRPAGE* page, const BITMAPHANDLE* bitmap,
                                     int32_t sharingMode, OcrProgressCallback callback, void* user) {
  if (!engine || !page || !bitmap) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine->CheckStarted();
  if (status != 1) return status;
  OCR_API_GUARD({
    // A free page: first, last and current page index are all 0.
    Internal::ProgressCallbackHelper progress;
    status = progress.SetCallback(callback, user, 0, 0);
    if (status != 1) return status;
    progress.SetCurrentStep(0);
    OcrPage* created = NewTracked<OcrPage>(__LINE__, __FILE__, engine);
    if (!created) return VK_ERR_NO_MEMORY;
    status = created->Create(bitmap, sharingMode, &progress);
    if (status != 1) {
      DeleteTracked(__LINE__, __FILE__, created);
      return status;
    }
    *page = created;
    return 1;
  })
}

VK_API(int32_t) V_OcrPage_Destroy(VKOCRPAGE page) {
  // A page of a document belongs to the document.
  if (!page || page->Document()) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD({
    DeleteTracked(__LINE__, __FILE__, page);
    return 1;
  })
}

VK_API(int32_t) V_OcrPage_GetZoneCount(VKOCRPAGE page, uint32_t* count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->GetCount(count);)
}

VK_API(int32_t) V_OcrPage_GetZoneAtA(VKOCRPAGE page, int32_t index, OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->GetZone(index, zone);)
}

VK_API(int32_t) V_OcrPage_IndexOfZoneA(VKOCRPAGE page, const OcrZoneRecord* zone, int32_t* index) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->IndexOf(zone, index);)
}

VK_API(int32_t) V_OcrPage_InsertZoneA(VKOCRPAGE page, int32_t index, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->Insert(index, zone);)
}

VK_API(int32_t) V_OcrPage_AddZoneA(VKOCRPAGE page, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->Add(zone);)
}

VK_API(int32_t) V_OcrPage_SetZoneAtA(VKOCRPAGE page, int32_t index, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->SetZone(index, zone);)
}

VK_API(int32_t) V_OcrPage_SwapZonesAtA(VKOCRPAGE page, int32_t first, int32_t second) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->Swap(first, second);)
}

VK_API(int32_t) V_OcrPage_RemoveZoneA(VKOCRPAGE page, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->Remove(zone);)
}

VK_API(int32_t) V_OcrPage_RemoveZoneAt(VKOCRPAGE page, int32_t index) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->RemoveAt(index);)
}

VK_API(int32_t) V_OcrPage_ClearZones(VKOCRPAGE page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->Clear();)
}

VK_API(int32_t) V_OcrPage_GetZoneCells(VKOCRPAGE page, int32_t index, OcrCellRecord** cells, uint32_t* count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->GetCells(index, cells, count);)
}

VK_API(int32_t) V_OcrPage_SetZoneCells(VKOCRPAGE page, int32_t index, const OcrCellRecord* cells, uint32_t count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->SetCells(index, cells, count);)
}

VK_API(int32_t) V_OcrPage_GetSortedZonesIndexMap(VKOCRPAGE page, const OcrSortedZonesOptions* options,
                                                 uint32_t** map, uint32_t* count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return page->Zones()->GetSortedIndexMap(options, map, count);)
}

VK_API(int32_t) V_OcrPage_SaveZonesFileA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber,
                                         const OcrXmlWriteOptions* options) {
  if (!page || !fileName) return VK_ERR_INVALID_PARAMETER;
  if (options && options->uStructSize != sizeof(OcrXmlWriteOptions)) return VK_ERR_RECORD_SIZE;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return OcrZonesXml_Write(page->Zones(), fileName, pageNumber, options);)
}

VK_API(int32_t) V_OcrPage_LoadZonesFileA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber) {
  if (!page || !fileName) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OcrZoneEntry* entries = nullptr;
  uint32_t count = 0;
  try {
    status = OcrZonesXml_Read(fileName, pageNumber, &entries, &count);
    // A file that cannot be read whole leaves the page's zones as they were.
    if (status != 1) {
      OcrZonesXml_FreeEntries(entries, count);
      return status;
    }
    status = page->ReplaceZones(entries, count);
    if (entries) OCR_FREE(entries);
    return status;
  } catch (const std::bad_alloc&) {
    OcrZonesXml_FreeEntries(entries, count);
    return VK_ERR_NO_MEMORY;
  }
}

VK_API(int32_t) V_OcrPage_SaveXmlA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber,
                                   const OcrXmlWriteOptions* options, uint32_t flags) {
  if (!page || !fileName) return VK_ERR_INVALID_PARAMETER;
  if (options && options->uStructSize != sizeof(OcrXmlWriteOptions)) return VK_ERR_RECORD_SIZE;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return OcrPageXml_Write(page, fileName, pageNumber, options, flags);)
}

VK_API(int32_t) V_OcrPage_SetBitmap(VKOCRPAGE page, const BITMAPHANDLE* bitmap, int32_t freeOld) {
  if (!page || !bitmap) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return page->SetBitmap(bitmap, freeOld);)
}

VK_API(int32_t) V_OcrPage_GetOverlayBitmap(VKOCRPAGE page, BITMAPHANDLE* bitmap, uint32_t size) {
  if (!page || !bitmap) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  memcpy(bitmap, &page->Overlay(), size < sizeof(BITMAPHANDLE) ? size : sizeof(BITMAPHANDLE));
  return 1;
}

VK_API(int32_t) V_OcrPage_SetOverlayBitmap(VKOCRPAGE page, const BITMAPHANDLE* bitmap) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  page->SetOverlay(bitmap);
  return 1;
}

VK_API(int32_t) V_OcrPage_SetBitmapChangedCallback(VKOCRPAGE page, OcrPageBitmapChangedCallback callback,
                                                   void* user) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  page->SetBitmapChangedCallback(reinterpret_cast<OcrBitmapChangedCallback>(callback), user);
  return 1;
}

VK_API(int32_t) V_OcrPage_IsInverted(VKOCRPAGE page, int32_t* inverted) {
  if (!page || !inverted) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  *inverted = 0;
  OCR_API_GUARD({
    const BITMAPHANDLE* tested = page->Image()->PageBitmap();
    if (tested->BitsPerPixel > 1 && page->Image()->ProcessingBitmap()) tested = page->Image()->ProcessingBitmap();
    OcrRect area;
    BITMAPHANDLE part;
    memset(&part, 0, sizeof(part));
    // An area is tested on its own pixels, cut out of the page.
    if (page->EffectiveArea(&area) && !page->AreaOptions()->UseTextZone && tested == page->Image()->PageBitmap()) {
      status = V_CopyBitmapRect(&part, tested, sizeof(part), area.left, area.top, area.right - area.left,
                                area.bottom - area.top);
      if (status != 1) return status;
      tested = &part;
    }
    int32_t result = V_InvertedPageBitmap(tested);
    if (part.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&part);
    if (result < 0) return result;
    *inverted = result ? 1 : 0;
    return 1;
  })
}

VK_API(int32_t) V_OcrPage_GetDeskewAngle(VKOCRPAGE page, int32_t* angle) {
  if (!page || !angle) return VK_ERR_INVALID_PARAMETER;
  *angle = 0;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD({
    int32_t hundredths = 0;
    status = page->Image()->MeasureSkew(page->Engine(), 1, &hundredths);
    if (status == 1) *angle = hundredths / -10;
    return status;
  })
}

VK_API(int32_t) V_OcrPage_GetRotateAngle(VKOCRPAGE page, int32_t* angle, int32_t* confidence) {
  if (!page || !angle) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return page->Image()->DetectOrientation(page->Engine(), angle, confidence);)
}

namespace {

int32_t CopyPage(OcrPage* page, OcrPage** copy) {
  int32_t status = 1;
  const BITMAPHANDLE* source = page->Image()->PageBitmap();
  OcrRect area = {0, 0, source->Width, source->Height};
  int32_t percentage = 50;
  if (const OcrPageAreaOptions* options = page->AreaOptions()) {
    percentage = options->IntersectPercentage == 0 ? 50 : options->IntersectPercentage;
    if (percentage < 0 || percentage > 100) percentage = 100;
    const OcrRect& raw = options->Area;
    if (!page->EffectiveArea(&area) && (raw.left || raw.top || raw.right || raw.bottom)) {
      area = {std::max(raw.left, 0), std::max(raw.top, 0), std::min(raw.right, source->Width),
              std::min(raw.bottom, source->Height)};
      if (area.left >= area.right || area.top >= area.bottom) return VK_ERR_NO_BITMAP_DATA;
    }
  }
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  status = V_CopyBitmapRect(&bitmap, source, sizeof(bitmap), area.left, area.top, area.right - area.left,
                            area.bottom - area.top);
  if (status != 1) return status;
  OcrPage* created = nullptr;
  status = V_OcrPage_FromBitmap(page->Engine(), &created, &bitmap, 1, nullptr, nullptr);
  if (status != 1) {
    V_FreeBitmap(&bitmap);
    return status;
  }
  // Zones that overlap the area, moved with it; their characters follow
  // when at least the percentage of their box lies inside.
  OcrZoneCollection* zones = page->Zones();
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  if (page->IsRecognized()) status = page->GetCharacters(&characters);
  std::vector<std::vector<OcrCharacterRecord>> lists;
  for (size_t i = 0; status == 1 && i < zones->Size(); ++i) {
    OcrZoneRecord zone = zones->Entry(static_cast<int32_t>(i))->zone;
    OcrRect b = {std::max(zone.Bounds.left, area.left), std::max(zone.Bounds.top, area.top),
                 std::min(zone.Bounds.right, area.right), std::min(zone.Bounds.bottom, area.bottom)};
    if (b.left >= b.right || b.top >= b.bottom) continue;
    zone.Bounds = {b.left - area.left, b.top - area.top, b.right - area.left, b.bottom - area.top};
    zone.Id = static_cast<int32_t>(lists.size());
    zone.IsEngineZone = 0;
    memset(zone.EngineData, 0, sizeof(zone.EngineData));
    status = created->Zones()->Add(&zone);
    lists.emplace_back();
    if (status != 1 || i >= characters.Count) continue;
    const OcrZoneCharactersRecord& from = characters.Zones[i];
    std::vector<OcrCharacterRecord>& to = lists.back();
    bool marked = false;
    for (uint32_t c = 0; c < from.Count; ++c) {
      OcrCharacterRecord character = from.Characters[c];
      const OcrRect& box = character.Bounds;
      const int64_t w = std::min(box.right, area.right) - std::max(box.left, area.left);
      const int64_t h = std::min(box.bottom, area.bottom) - std::max(box.top, area.top);
      const int64_t whole = static_cast<int64_t>(box.right - box.left) * (box.bottom - box.top);
      if (w > 0 && h > 0 && w * h * 100 >= whole * percentage) {
        character.Bounds = {box.left - area.left, box.top - area.top, box.right - area.left, box.bottom - area.top};
        to.push_back(character);
        marked = false;
      } else if (!to.empty() && !marked) {
        to.back().Positions |= 4;
        if (character.Positions & 1) {
          to.back().Positions |= 1;
          marked = true;
        }
      }
    }
  }
  if (status == 1 && page->IsRecognized()) {
    std::vector<OcrZoneCharactersRecord> records(lists.size());
    for (size_t z = 0; z < lists.size(); ++z)
      records[z] = {sizeof(OcrZoneCharactersRecord), lists[z].empty() ? nullptr : lists[z].data(),
                    static_cast<uint32_t>(lists[z].size())};
    OcrPageCharactersRecord copied = {sizeof(copied), records.empty() ? nullptr : records.data(),
                                      static_cast<uint32_t>(records.size())};
    status = created->StoreCharacters(&copied);
  }
  OcrPage_FreePageCharacters(&characters);
  if (status != 1) {
    DeleteTracked(__LINE__, __FILE__, created);
    return status;
  }
  *copy = created;
  return 1;
}

}  // namespace

VK_API(int32_t) V_OcrPage_Copy(VKOCRPAGE page, VKOCRPAGE* copy) {
  if (!page || !copy) return VK_ERR_INVALID_PARAMETER;
  *copy = nullptr;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return CopyPage(page, copy);)
}

VK_API(int32_t) V_OcrPage_SetPageImageSharingMode(VKOCRPAGE page, int32_t mode) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  page->Image()->SetOwnCopy(mode == 1 ? 1 : 0);
  return 1;
}

VK_API(int32_t) OcrPage_SetBitmapSharingMode(VKOCRPAGE page, int32_t mode) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  page->SetSharingMode(mode);
  page->Image()->SetOwnCopy(mode == 1 ? 1 : 0);
  return 1;
}

VK_API(int32_t) OcrPage_GetBitmapSharingMode(VKOCRPAGE page) {
  return page ? page->SharingMode() : VK_ERR_INVALID_PARAMETER;
}

VK_API(int32_t) V_OcrPage_GetPreprocessedRotationAngle(VKOCRPAGE page, int32_t* angle) {
  if (!page || !angle) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  *angle = page->Image()->Preprocess().preprocessedRotation;
  return 1;
}
