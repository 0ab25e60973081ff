// Pages and documents handed to the document writer. This file alone sees
// the writer's records (see OcrDocWriterBridge.h).
#include "OcrDocWriterBridge.h"

#include <cstring>

#include "OcrUtf8.h"
#include "vkdocwrt.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Byte sizes of the untyped records in a DocPageExport. FillRecord uses them both as copy lengths
// and as the step through the source arrays, so they must match the layouts of whoever fills the
// export.
constexpr uint32_t kZoneBytes = 400, kCellBytes = 80, kCharacterBytes = 180;
constexpr uint32_t kFontSlotBytes = LD_FONTNAME_CHARS * 4;

// UTF-8 into a slot of 4-byte characters; false when it does not fit with
// its terminator in 127 characters, or is not UTF-8.
bool Utf8ToSlot(const std::string& text, uint32_t* slot) {
  // Returns false before the slot is touched, so the caller decides what a bad name leaves behind.
  // The longest name that passes has 126 characters, with the terminator in slot[126].
  std::wstring codes;
  if (!OcrText_DecodeUtf8(text.data(), text.size(), &codes) || codes.size() >= 127) return false;
  for (size_t i = 0; i < codes.size(); ++i) slot[i] = static_cast<uint32_t>(codes[i]);
  slot[codes.size()] = 0;
  return true;
}

// Null means either a zero count or no memory, so callers rule out zero first and can then read
// null as VK_ERR_NO_MEMORY. Entries that FillRecord has not reached yet must hold null pointers,
// because ReleaseRecord tests each one.
template <typename T>
T* Allocate(uint64_t count, uint32_t size = sizeof(T)) {
  if (!count) return nullptr;
  return static_cast<T*>(V_LocalAllocInit(static_cast<size_t>(count), size, __LINE__, __FILE__));
}

// Expects a zeroed record and returns 1 or VK_ERR_NO_MEMORY. Each array is hung on the record as
// soon as it exists, with its count set right after, so a failure halfway leaves a partial record
// that the caller can and must still release.
int32_t FillRecord(const DocPageExport& page, LdPageRecord* record) {
  record->Info.uStructSize = sizeof(LdEntryInfo);
  record->Info.nKind = LD_ENTRY_OCRPAGE;
  record->Info.nWidth = page.width;
  record->Info.nHeight = page.height;
  record->Info.nXResolution = page.xResolution;
  record->Info.nYResolution = page.yResolution;
  record->bRecognized = page.recognized ? 1 : 0;
  record->uPageFlags = 24;
  record->nMarginLeft = page.textArea[0];
  record->nMarginTop = page.textArea[1];
  record->nMarginRight = page.textArea[2];
  record->nMarginBottom = page.textArea[3];
  record->BackgroundColor = page.pageColor;

  // A running tally, not the size of an allocation made here: 4 to start, 404 for each zone and 80
  // for each cell. Two zones, one of them with 3 cells, give 4 + 808 + 240 = 1052.
  uint32_t zoneBytes = 4;
  if (!page.zones.empty()) {
    record->pZones = Allocate<LdZoneItem>(page.zones.size());
    if (!record->pZones) return VK_ERR_NO_MEMORY;
    record->nZoneCount = static_cast<uint32_t>(page.zones.size());
    for (size_t i = 0; i < page.zones.size(); ++i) {
      const DocPageZone& zone = page.zones[i];
      LdZoneItem& item = record->pZones[i];
      memcpy(&item.Zone, zone.zone, kZoneBytes);
      zoneBytes += 404;
      // A cell count without a cell pointer is treated as no cells: the item keeps a null Cells
      // and a zero CellCount, and adds nothing to the tally.
      if (zone.cellCount && zone.cells) {
        item.Cells = Allocate<OcrZoneCellRecord>(zone.cellCount);
        if (!item.Cells) return VK_ERR_NO_MEMORY;
        // The count is widened to 64 bits before the multiplication, so the length cannot wrap in
        // 32 bits.
        memcpy(item.Cells, zone.cells, uint64_t{zone.cellCount} * kCellBytes);
        item.CellCount = zone.cellCount;
        zoneBytes += kCellBytes * zone.cellCount;
      }
    }
  }
  record->uZoneBlockBytes = zoneBytes;

  // The same kind of tally: 4 to start, 4 for each list and 184 for each character, four more than
  // the 180 bytes copied. One list of 10 characters gives 4 + 4 + 1840 = 1848.
  uint32_t characterBytes = 4;
  // With hasLists false the lists are ignored even when present; the record then has no list array
  // and the tally stays 4.
  if (page.hasLists && !page.lists.empty()) {
    record->pCharLists = Allocate<LdCharacterList>(page.lists.size());
    if (!record->pCharLists) return VK_ERR_NO_MEMORY;
    record->nCharListCount = static_cast<uint32_t>(page.lists.size());
    for (size_t i = 0; i < page.lists.size(); ++i) {
      const DocPageCharacters& list = page.lists[i];
      LdCharacterList& out = record->pCharLists[i];
      characterBytes += 4 + 184 * list.count;
      // An empty list keeps its entry, with no characters, so list i of the page is still list i
      // of the record.
      if (!list.count) continue;
      out.Characters = Allocate<LdCharacterRecord>(list.count);
      if (!out.Characters) return VK_ERR_NO_MEMORY;
      out.Count = list.count;
      // The source is untyped and is stepped by 180 bytes: character 2 starts at byte 360.
      // Characters are copied one at a time because each output record also receives a FontIndex,
      // so the two arrays need not have the same stride.
      const auto* source = static_cast<const uint8_t*>(list.characters);
      for (uint32_t c = 0; c < list.count; ++c) {
        memcpy(&out.Characters[c], source + uint64_t{c} * kCharacterBytes, kCharacterBytes);
        // fontIndexes may be shorter than the list. With 3 characters and 2 indexes, the third
        // character gets font 0.
        out.Characters[c].FontIndex = c < list.fontIndexes.size() ? list.fontIndexes[c] : 0;
      }
    }
  }
  record->uCharBlockBytes = characterBytes;

  // Only whole sets of 14 names count toward the block size, while nFontCount below takes every
  // name. 28 names make 2 sets and 4 + 14336 = 14340 bytes.
  const uint32_t sets = static_cast<uint32_t>(page.fontNames.size() / 14);
  record->uFontBlockBytes = 4 + 7168 * sets;
  if (!page.fontNames.empty()) {
    // One flat array of fixed-size slots, so name i starts at i * LD_FONTNAME_CHARS and a single
    // free releases them all.
    record->pFontNames = Allocate<uint32_t>(uint64_t{LD_FONTNAME_CHARS} * page.fontNames.size(), 4);
    if (!record->pFontNames) return VK_ERR_NO_MEMORY;
    record->nFontCount = static_cast<uint32_t>(page.fontNames.size());
    for (size_t i = 0; i < page.fontNames.size(); ++i) {
      uint32_t* slot = record->pFontNames + i * LD_FONTNAME_CHARS;
      // A name that cannot be stored becomes an empty slot instead of failing the page, which
      // keeps the font indexes of the characters pointing at the right slots.
      if (!Utf8ToSlot(page.fontNames[i], slot)) memset(slot, 0, kFontSlotBytes);
    }
  }

  // The handle is copied so that the page's resolution can be set on the copy; the caller's own
  // handle keeps its values.
  if (page.bitmap) {
    record->pBitmap = Allocate<BITMAPHANDLE>(1);
    if (!record->pBitmap) return VK_ERR_NO_MEMORY;
    memcpy(record->pBitmap, page.bitmap, sizeof(BITMAPHANDLE));
    record->pBitmap->XResolution = page.xResolution;
    record->pBitmap->YResolution = page.yResolution;
    record->bBitmapOwned = 0;
  }
  return 1;
}

// Frees the arrays FillRecord made (the bitmap data stays the page's).
void ReleaseRecord(LdPageRecord* record) {
  // Cells and characters go first, since their pointers live in the arrays freed further down. The
  // null tests let this run on a record that FillRecord left partly filled.
  for (uint32_t i = 0; record->pZones && i < record->nZoneCount; ++i)
    if (record->pZones[i].Cells) V_LocalFree(record->pZones[i].Cells, __LINE__, __FILE__);
  for (uint32_t i = 0; record->pCharLists && i < record->nCharListCount; ++i)
    if (record->pCharLists[i].Characters) V_LocalFree(record->pCharLists[i].Characters, __LINE__, __FILE__);
  for (void* block : {static_cast<void*>(record->pZones), static_cast<void*>(record->pCharLists),
                      static_cast<void*>(record->pFontNames), static_cast<void*>(record->pBitmap)})
    if (block) V_LocalFree(block, __LINE__, __FILE__);
  // Clearing the record drops the freed pointers, so a second release would find nothing to free.
  memset(record, 0, sizeof(*record));
}

}  // namespace

// On success the caller owns the object and gives it back through DocWriterBridge_DestroyObject.
int32_t DocWriterBridge_CreateObject(OcrLdObject** object) { return V_DocWriter_CreateLDObject(object); }

void DocWriterBridge_DestroyObject(OcrLdObject* object) {
  if (object) V_DocWriter_DestroyLDObject(object);
}

int32_t DocWriterBridge_Open(OcrLdObject* object, const char* path, int32_t mode, int32_t temporary) {
  if (!object) return VK_ERR_INVALID_PARAMETER;
  return object->Open(path, mode, temporary);
}

// A null object counts as 0 pages, so the result alone does not tell it from an empty document.
uint32_t DocWriterBridge_PageCount(OcrLdObject* object) { return object ? object->GetPageCount() : 0; }

int32_t DocWriterBridge_Append(OcrLdObject* to, OcrLdObject* from) {
  if (!to || !from) return VK_ERR_INVALID_PARAMETER;
  return to->Append(from);
}

// Copying is a method of the writer's object, so one is created just for this call and destroyed
// whether or not the copy succeeds.
int32_t DocWriterBridge_CopyFile(const char* source, const char* destination) {
  OcrLdObject* object = nullptr;
  int32_t status = V_DocWriter_CreateLDObject(&object);
  if (status != 1) return status;
  status = object->CopyFile(source, 0, destination, 0);
  V_DocWriter_DestroyLDObject(object);
  return status;
}

void DocWriterBridge_SetMaxMemory(OcrLdObject* object, int32_t value) {
  if (object) object->SetMaxMemory(value);
}

int32_t DocWriterBridge_WritePage(OcrLdObject* object, const DocPageExport& page, int32_t position) {
  if (!object) return VK_ERR_INVALID_PARAMETER;
  LdPageRecord record;
  // FillRecord leaves unused fields alone and the cleanup reads them, so they have to start as
  // zero.
  memset(&record, 0, sizeof(record));
  int32_t status = FillRecord(page, &record);
  record.Info.nIndex = position;
  if (status == 1) status = object->WritePage(&record);
  // Runs after a failed fill or write as well, so the arrays built so far are handed back through
  // the object on every path.
  object->FreePage(&record);
  return status;
}

// No document object exists here to free the record, so ReleaseRecord does it, again on failure
// too.
int32_t DocWriterBridge_WriteSinglePage(const DocPageExport& page, const char* fileName, int32_t format,
                                        void* options) {
  LdPageRecord record;
  memset(&record, 0, sizeof(record));
  int32_t status = FillRecord(page, &record);
  if (status == 1) {
    // The record carries the page's bitmap handle, so no loader is asked.
    DOCWRTOCRPAGELOADER loader = {nullptr};
    DOCWRTOCREXTRA extra = {sizeof(DOCWRTOCREXTRA), 0};
    status = V_DocWriterFromOcrPage(&record, nullptr, &loader, fileName, format, static_cast<DOCWRTOPTIONS*>(options),
                                    &extra);
  }
  ReleaseRecord(&record);
  return status;
}

// The same context reaches the step, bitmap and percentage callbacks. The casts switch off type
// checking, so the callback types in the header must be kept in step with the writer's by hand.
int32_t DocWriterBridge_Convert(OcrLdObject* object, void* context, DocWriterStepCallback step,
                                DocWriterBitmapCallback bitmap, const char* fileName, int32_t format, void* options,
                                DocWriterPercentCallback percent, int32_t mobileImages) {
  DOCWRTOCRCALLBACKS callbacks = {reinterpret_cast<DOCWRTOCRPROGRESS>(step),
                                  reinterpret_cast<DOCWRTOCRLOADPAGEBITMAP>(bitmap)};
  DOCWRTOCREXTRA extra = {sizeof(DOCWRTOCREXTRA), mobileImages};
  return V_DocWriterFromOcr(object, context, 0, &callbacks, fileName, format, static_cast<DOCWRTOPTIONS*>(options),
                            reinterpret_cast<STATUSCALLBACK>(percent), context, &extra);
}

// Callers use this to size and stamp records without seeing the writer's types. The document
// manager keeps each record in kOptionsStorageBytes, so no size returned here may exceed that.
uint32_t DocWriterBridge_OptionsSize(int32_t format) {
  switch (format) {
    case DOCUMENTFORMAT_VKD: case DOCUMENTFORMAT_DOC: case DOCUMENTFORMAT_RTF: case DOCUMENTFORMAT_EMF:
    case DOCUMENTFORMAT_DOCX: case DOCUMENTFORMAT_EPUB: case DOCUMENTFORMAT_MOBI: case DOCUMENTFORMAT_SVG:
      return 44;
    case DOCUMENTFORMAT_PDF: return sizeof(DOCWRTPDFOPTIONS);
    case DOCUMENTFORMAT_HTML: return sizeof(DOCWRTHTMOPTIONS);
    case DOCUMENTFORMAT_TEXT: return sizeof(DOCWRTTXTOPTIONS);
    case DOCUMENTFORMAT_XPS: case DOCUMENTFORMAT_XLS: return sizeof(DOCWRTXLSOPTIONS);
    case DOCUMENTFORMAT_ALTOXML: return sizeof(DOCWRTALTOXMLOPTIONS);
    case DOCUMENTFORMAT_JSON: return sizeof(DOCWRTJSONOPTIONS);
    default: return 0;
  }
}

// Lets a caller that sees a record only as bytes reach its flags. The -1 must not be added to a
// record pointer.
int32_t DocWriterBridge_OptionsFlagsOffset(int32_t format) {
  switch (format) {
    case DOCUMENTFORMAT_PDF: return offsetof(DOCWRTPDFOPTIONS, uFlags);
    case DOCUMENTFORMAT_DOC: case DOCUMENTFORMAT_RTF: case DOCUMENTFORMAT_DOCX:
      return offsetof(DOCWRTDOCOPTIONS, uFlags);
    case DOCUMENTFORMAT_HTML: return offsetof(DOCWRTHTMOPTIONS, uFlags);
    case DOCUMENTFORMAT_TEXT: return offsetof(DOCWRTTXTOPTIONS, uFlags);
    case DOCUMENTFORMAT_XPS: case DOCUMENTFORMAT_XLS: return offsetof(DOCWRTXLSOPTIONS, uFlags);
    default: return -1;
  }
}

int32_t DocWriterBridge_DefaultOptions(int32_t format, void* record) {
  return V_DocWriterGetDefaultOptions(format, static_cast<DOCWRTOPTIONS*>(record));
}

// Both calls in the document manager pass a destination that already carries its size in the first
// four bytes and is zero after them.
int32_t DocWriterBridge_CopyOptions(int32_t format, const void* source, void* destination) {
  return V_DocWriterCopyOptions(format, static_cast<const DOCWRTOPTIONS*>(source),
                                static_cast<DOCWRTOPTIONS*>(destination));
}

// Frees what the record refers to, not the record itself; the manager passes records that lie
// inside its own arrays.
int32_t DocWriterBridge_FreeOptions(int32_t format, void* record) {
  return V_DocWriterFreeOptions(format, static_cast<DOCWRTOPTIONS*>(record));
}

}  // namespace vkocr
