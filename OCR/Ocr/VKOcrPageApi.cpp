// Exported entry points of OCR pages: creation, zones, the zones file and
// the results XML.
#include <cstring>
#include <new>

#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPageXml.h"
#include "OcrZoneCollection.h"
#include "OcrZonesFile.h"
#include "vkocr.h"
#include "vkstatus.h"

using namespace vkocr;

#define OCR_PAGE_GUARD(body)         \
  try {                              \
    body                             \
  } catch (const std::bad_alloc&) {  \
    return VK_ERR_NO_MEMORY;         \
  } catch (...) {                    \
    return VK_ERR_INVALID_PARAMETER; \
  }

VK_API(int32_t) V_OcrPage_FromBitmap(VKOCRENGINE engine, VKOCRPAGE* page, const BITMAPHANDLE* bitmap,
                                     int32_t sharingMode, OcrProgressCallback, void*) {
  if (!engine || !page || !bitmap) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine->CheckStarted();
  if (status != 1) return status;
  OCR_PAGE_GUARD({
    OcrPage* created = NewTracked<OcrPage>(__LINE__, __FILE__, engine);
    if (!created) return VK_ERR_NO_MEMORY;
    status = created->Create(bitmap, sharingMode);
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
  OCR_PAGE_GUARD({
    DeleteTracked(__LINE__, __FILE__, page);
    return 1;
  })
}

VK_API(int32_t) V_OcrPage_GetZoneCount(VKOCRPAGE page, uint32_t* count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->GetCount(count);)
}

VK_API(int32_t) V_OcrPage_GetZoneAtA(VKOCRPAGE page, int32_t index, OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->GetZone(index, zone);)
}

VK_API(int32_t) V_OcrPage_IndexOfZoneA(VKOCRPAGE page, const OcrZoneRecord* zone, int32_t* index) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->IndexOf(zone, index);)
}

VK_API(int32_t) V_OcrPage_InsertZoneA(VKOCRPAGE page, int32_t index, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->Insert(index, zone);)
}

VK_API(int32_t) V_OcrPage_AddZoneA(VKOCRPAGE page, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->Add(zone);)
}

VK_API(int32_t) V_OcrPage_SetZoneAtA(VKOCRPAGE page, int32_t index, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->SetZone(index, zone);)
}

VK_API(int32_t) V_OcrPage_SwapZonesAtA(VKOCRPAGE page, int32_t first, int32_t second) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->Swap(first, second);)
}

VK_API(int32_t) V_OcrPage_RemoveZoneA(VKOCRPAGE page, const OcrZoneRecord* zone) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->Remove(zone);)
}

VK_API(int32_t) V_OcrPage_RemoveZoneAt(VKOCRPAGE page, int32_t index) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->RemoveAt(index);)
}

VK_API(int32_t) V_OcrPage_ClearZones(VKOCRPAGE page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->Clear();)
}

VK_API(int32_t) V_OcrPage_GetZoneCells(VKOCRPAGE page, int32_t index, OcrCellRecord** cells, uint32_t* count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->GetCells(index, cells, count);)
}

VK_API(int32_t) V_OcrPage_SetZoneCells(VKOCRPAGE page, int32_t index, const OcrCellRecord* cells, uint32_t count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->SetCells(index, cells, count);)
}

VK_API(int32_t) V_OcrPage_GetSortedZonesIndexMap(VKOCRPAGE page, const OcrSortedZonesOptions* options,
                                                 uint32_t** map, uint32_t* count) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_PAGE_GUARD(return page->Zones()->GetSortedIndexMap(options, map, count);)
}

VK_API(int32_t) V_OcrPage_SaveZonesFileA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber,
                                         const OcrXmlWriteOptions* options) {
  if (!page || !fileName) return VK_ERR_INVALID_PARAMETER;
  if (options && options->uStructSize != sizeof(OcrXmlWriteOptions)) return VK_ERR_RECORD_SIZE;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_PAGE_GUARD(return OcrZonesXml_Write(page->Zones(), fileName, pageNumber, options);)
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
  OCR_PAGE_GUARD(return OcrPageXml_Write(page, fileName, pageNumber, options, flags);)
}
