// Exported entry points of documents, saving and page recognition.
#include <cstring>
#include <new>

#include "OcrDocWriterBridge.h"
#include "OcrDocument.h"
#include "OcrDocumentManager.h"
#include "OcrApiGuard.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPageText.h"
#include "OcrRecognition.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "vkbitmap.h"
#include "vkocr.h"
#include "vkstatus.h"

using namespace vkocr;

// The manager pointer is stored without a null test, so status 1 covers the arguments alone.
VK_API(int32_t) V_OcrEngine_GetDocumentManager(VKOCRENGINE engine, VKOCRDOCUMENTMANAGER* manager) {
  if (!engine || !manager) return VK_ERR_INVALID_PARAMETER;
  *manager = engine->GetDocumentManager();
  return 1;
}

// The default language is the engine's primary language at the time of the call.
VK_API(int32_t) V_OcrEngine_GetDefaultLanguage(VKOCRENGINE engine, int32_t* language) {
  if (!engine || !language) return VK_ERR_INVALID_PARAMETER;
  *language = engine->GetPrimaryLanguage();
  return 1;
}

// A null fileName is not refused here; it reaches CreateDocument along with the flags.
VK_API(int32_t) V_OcrDocumentManager_CreateDocumentA(VKOCRDOCUMENTMANAGER manager, VKOCRDOCUMENT* document,
                                                     int32_t flags, const char* fileName) {
  if (!manager || !document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->CreateDocument(document, flags, fileName);)
}

// The size is not checked at this level, so a zero goes on to the manager.
VK_API(int32_t) V_OcrDocumentManager_GetFontNameA(VKOCRDOCUMENTMANAGER manager, int32_t language, int32_t slot,
                                                  char* buffer, uint32_t size) {
  if (!manager || !buffer) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->GetFontName(language, slot, buffer, size);)
}

VK_API(int32_t) V_OcrDocumentManager_SetFontNameA(VKOCRDOCUMENTMANAGER manager, int32_t language, int32_t slot,
                                                  const char* name) {
  if (!manager || !name) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->SetFontName(language, slot, name);)
}

// The record is untyped, so the compiler cannot tell whether it suits the format; the caller must
// pair the two correctly. The same holds for the setter.
VK_API(int32_t) V_OcrDocumentManager_GetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format, void* options) {
  if (!manager || !options) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->GetFormatOptions(format, options);)
}

VK_API(int32_t) V_OcrDocumentManager_SetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format,
                                                      const void* options) {
  if (!manager || !options) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->SetFormatOptions(format, options);)
}

// Both documents need an underlying object, otherwise nothing is attempted. The bridge takes them
// in reverse, second before first, so keep that order when changing the call.
VK_API(int32_t) V_OcrDocumentManager_AppendDocuments(VKOCRDOCUMENT first, VKOCRDOCUMENT second) {
  if (!first || !second || !first->Object() || !second->Object()) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return DocWriterBridge_Append(second->Object(), first->Object());)
}

// Works on file names and needs no manager or document. Unlike the call above, the arguments keep
// their order.
VK_API(int32_t) V_OcrDocumentManager_AppendDocumentFilesA(const char* first, const char* second) {
  if (!first || !second) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return DocWriterBridge_CopyFile(first, second);)
}

// Null is an error, and the handle is dead after a successful call.
VK_API(int32_t) V_OcrDocument_Destroy(VKOCRDOCUMENT document) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD({
    DeleteTracked(__LINE__, __FILE__, document);
    return 1;
  })
}

// The output is zeroed before the engine check, so a failed check still leaves a defined value.
VK_API(int32_t) V_OcrDocument_IsInMemory(VKOCRDOCUMENT document, int32_t* inMemory) {
  if (!document || !inMemory) return VK_ERR_INVALID_PARAMETER;
  *inMemory = 0;
  int32_t status = document->CheckEngine();
  if (status != 1) return status;
  *inMemory = document->InMemory() ? 1 : 0;
  return 1;
}

// The buffer is emptied first, so every later error leaves an empty string and not old contents.
VK_API(int32_t) V_OcrDocument_GetFileNameA(VKOCRDOCUMENT document, char* buffer, uint32_t size) {
  if (!document || !buffer || size == 0) return VK_ERR_INVALID_PARAMETER;
  buffer[0] = '\0';
  int32_t status = document->CheckEngine();
  if (status != 1) return status;
  size_t length = strlen(document->FileName());
  // The terminator needs room too: a name of 7 characters takes a size of 8, and 7 is refused.
  if (length >= size) return VK_ERR_BUFFER_TOO_SMALL;
  memcpy(buffer, document->FileName(), length + 1);
  return 1;
}

// The count pointer is not checked here but goes to the document.
VK_API(int32_t) V_OcrDocument_GetPageCount(VKOCRDOCUMENT document, uint32_t* count) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->GetPageCount(count);)
}

// Shares InsertPage with the call below; -1 stands for no particular position.
VK_API(int32_t) V_OcrDocument_AddPage(VKOCRDOCUMENT document, VKOCRPAGE page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->InsertPage(-1, page);)
}

// The index is not checked against the page count here; InsertPage decides about it.
VK_API(int32_t) V_OcrDocument_InsertPage(VKOCRDOCUMENT document, int32_t index, VKOCRPAGE page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->InsertPage(index, page);)
}

VK_API(int32_t) V_OcrDocument_IndexOfPage(VKOCRDOCUMENT document, VKOCRPAGE page, int32_t* index) {
  if (!document || !page || !index) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->IndexOfPage(page, index);)
}

VK_API(int32_t) V_OcrDocument_GetPageAt(VKOCRDOCUMENT document, int32_t index, VKOCRPAGE* page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->GetPageAt(index, page);)
}

VK_API(int32_t) V_OcrDocument_RemovePage(VKOCRDOCUMENT document, VKOCRPAGE page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->RemovePage(page);)
}

// Looks the page up first and then removes it by handle, so both removal calls end in RemovePage.
// If the lookup fails, its status is returned and nothing is removed.
VK_API(int32_t) V_OcrDocument_RemovePageAt(VKOCRDOCUMENT document, int32_t index) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD({
    OcrPage* page = nullptr;
    int32_t status = document->GetPageAt(index, &page);
    return status == 1 ? document->RemovePage(page) : status;
  })
}

VK_API(int32_t) V_OcrDocument_ClearPages(VKOCRDOCUMENT document) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->ClearPages();)
}

VK_API(int32_t) V_OcrDocument_MovePage(VKOCRDOCUMENT document, VKOCRPAGE page, int32_t index) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return document->MovePage(page, index);)
}

// A null document also gives null, which looks the same as a document with no object set.
VK_API(void*) V_OcrDocument_GetManagedObject(VKOCRDOCUMENT document) {
  return document ? document->ManagedObject() : nullptr;
}

// There is no status to return, so a null document is silently ignored.
VK_API(void) V_OcrDocument_SetManagedObject(VKOCRDOCUMENT document, void* object) {
  if (document) document->SetManagedObject(object);
}

// Same path as V_OcrDocument_InternalSaveA, with null passed for the options.
VK_API(int32_t) V_OcrDocument_SaveA(VKOCRDOCUMENT document, const char* fileName, int32_t format,
                                    OcrProgressCallback callback, void* user) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrDocument_Save(document, fileName, format, nullptr, callback, user);)
}

VK_API(int32_t) V_OcrDocument_InternalSaveA(VKOCRDOCUMENT document, const char* fileName, int32_t format,
                                            const void* options, OcrProgressCallback callback, void* user) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrDocument_Save(document, fileName, format, options, callback, user);)
}

// Saves page by page into the same file name, numbering the pages from 1. A document without pages
// returns 1 and V_OcrPage_SaveXmlA is not called.
VK_API(int32_t) V_OcrDocument_SaveXmlA(VKOCRDOCUMENT document, const char* fileName,
                                       const OcrXmlWriteOptions* options, uint32_t flags) {
  if (!document || !fileName) return VK_ERR_INVALID_PARAMETER;
  // Null options are allowed. A record that is passed must carry its own size in uStructSize.
  if (options && options->uStructSize != sizeof(OcrXmlWriteOptions)) return VK_ERR_RECORD_SIZE;
  uint32_t count = 0;
  int32_t status = document->GetPageCount(&count);
  if (status != 1) return status;
  // Stops at the first page that fails and returns that status; nothing here undoes the pages
  // before it.
  for (uint32_t i = 0; i < count && status == 1; ++i) {
    OcrPage* page = nullptr;
    status = document->GetPageAt(static_cast<int32_t>(i), &page);
    if (status == 1) status = V_OcrPage_SaveXmlA(page, fileName, i + 1, options, flags);
  }
  return status;
}

/* Page recognition and results. */

VK_API(int32_t) V_OcrPage_Recognize(VKOCRPAGE page, OcrProgressCallback callback, void* user) {
  // A null callback is not refused here; it is passed on with the user pointer.
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrPage_Recognize(page, callback, user);)
}

// Answers 1 whether or not there were results to clear.
VK_API(int32_t) V_OcrPage_Unrecognize(VKOCRPAGE page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  page->ClearResults();
  return 1;
}

// The flag is set to 0 before the engine check, so a failure reads as not recognized.
VK_API(int32_t) V_OcrPage_IsRecognized(VKOCRPAGE page, int32_t* recognized) {
  if (!page || !recognized) return VK_ERR_INVALID_PARAMETER;
  *recognized = 0;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  *recognized = page->IsRecognized();
  return 1;
}

VK_API(int32_t) V_OcrPage_GetRecognizeStatistics(VKOCRPAGE page, OcrRecognizeStatistics* statistics) {
  if (!page || !statistics) return VK_ERR_INVALID_PARAMETER;
  // The caller fills in uStructSize before the call; a record of another size is refused before
  // anything is written to it.
  if (statistics->uStructSize != sizeof(OcrRecognizeStatistics)) return VK_ERR_RECORD_SIZE;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  const OcrPage::Statistics& stored = page->RecognizeStatistics();
  // Copied field by field, which leaves the caller's uStructSize as it is.
  statistics->RecognizedCharacters = stored.RecognizedCharacters;
  statistics->RecognizedWords = stored.RecognizedWords;
  statistics->RejectedCharacters = stored.RejectedCharacters;
  return 1;
}

// The characters pointer is not tested here, in contrast to the setter below.
VK_API(int32_t) V_OcrPage_GetRecognizedCharacters(VKOCRPAGE page, OcrPageCharactersRecord* characters) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrPage_GetFilteredCharacters(page, characters);)
}

VK_API(int32_t) V_OcrPage_SetRecognizedCharacters(VKOCRPAGE page, const OcrPageCharactersRecord* characters) {
  if (!page || !characters) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrPage_SetCharacters(page, characters);)
}

// Needs no page handle, so the characters can be released without one.
VK_API(int32_t) V_OcrPage_FreePageCharacters(OcrPageCharactersRecord* characters) {
  return OcrPage_FreePageCharacters(characters);
}

VK_API(int32_t) V_OcrPage_GetZoneWords(const OcrPageCharactersRecord* characters, int32_t zone,
                                       OcrZoneWordsRecord* words) {
  if (!characters || !words) return VK_ERR_INVALID_PARAMETER;
  // A negative zone must be caught before the cast below, where -1 would turn into 4294967295.
  if (zone < 0) {
    // Reports a wrong record size ahead of the bad zone, so a caller with both mistakes hears
    // about the size.
    if (characters->uStructSize != sizeof(OcrPageCharactersRecord) || words->uStructSize != sizeof(OcrZoneWordsRecord))
      return VK_ERR_RECORD_SIZE;
    return VK_ERR_INVALID_PARAMETER;
  }
  OCR_API_GUARD(return OcrPage_GetZoneWords(characters, static_cast<uint32_t>(zone), words);)
}

VK_API(int32_t) V_OcrPage_FreeWords(OcrZoneWordsRecord* words) { return OcrPage_FreeWords(words); }

// The zone is not checked here; a negative value is passed on to OcrPage_GetText.
VK_API(int32_t) V_OcrPage_GetText(VKOCRPAGE page, int32_t zone, wchar_t** text, int32_t* length) {
  if (!page || !text || !length) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrPage_GetText(page, zone, text, length);)
}

VK_API(int32_t) V_OcrPage_GetBitmap(VKOCRPAGE page, int32_t type, BITMAPHANDLE* bitmap, uint32_t size) {
  // A larger size is accepted, but no more than sizeof(BITMAPHANDLE) bytes are written.
  if (!page || !bitmap || size < sizeof(BITMAPHANDLE)) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  // Cleared before the type is looked at, so an unknown type or an absent processing bitmap leaves
  // an all-zero handle.
  memset(bitmap, 0, sizeof(BITMAPHANDLE));
  if (type == 0) {
    // The caller may write through the handle: the processing bitmap keeps its pixels.
    status = page->Image()->OwnProcessing();
    if (status != 1) return status;
    // Copies the handle structure itself and duplicates no pixels, which is why the step above has
    // to succeed first.
    memcpy(bitmap, page->Image()->PageBitmap(), sizeof(BITMAPHANDLE));
    return 1;
  }
  if (type != 1) return VK_ERR_INVALID_PARAMETER;
  const BITMAPHANDLE* processing = page->Image()->ProcessingBitmap();
  // No processing bitmap is not an error: the answer is 1 with a zeroed handle, so callers must
  // look at the handle and not at the status alone.
  if (!processing) return 1;
  // Unlike type 0, this goes through V_CopyBitmap and does not hand out the page's handle.
  return V_CopyBitmap(bitmap, processing, sizeof(BITMAPHANDLE), 0);
}

VK_API(void*) V_OcrPage_GetManagedObject(VKOCRPAGE page) { return page ? page->ManagedObject() : nullptr; }

VK_API(void) V_OcrPage_SetManagedObject(VKOCRPAGE page, void* object) {
  if (page) page->SetManagedObject(object);
}

// Null options pass the size check and reach SetAreaOptions as null.
VK_API(int32_t) V_OcrPage_SetAreaOptions(VKOCRPAGE page, const OcrPageAreaOptions* options) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  if (options && options->uStructSize != sizeof(OcrPageAreaOptions)) return VK_ERR_RECORD_SIZE;
  page->SetAreaOptions(options);
  return 1;
}

VK_API(int32_t) V_OcrPage_GetAreaOptions(VKOCRPAGE page, OcrPageAreaOptions* options) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  // Tested after the engine check, so a failing engine status takes precedence over null options.
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(OcrPageAreaOptions)) return VK_ERR_RECORD_SIZE;
  // Without stored options the caller's record stays unchanged and the status is still 1, so fill
  // in defaults before calling.
  if (page->AreaOptions()) *options = *page->AreaOptions();
  return 1;
}

// Replaces the whole list with a copy of the rectangles. A null pointer is accepted with count 0,
// which empties the list.
VK_API(int32_t) V_OcrPage_SetBlackListZones(VKOCRPAGE page, const OcrRect* rectangles, uint32_t count) {
  if (!page || (count && !rectangles)) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD({
    page->BlackList().assign(rectangles, rectangles + count);
    return 1;
  })
}

// Gives the first zone in collection order that holds the point. No hit is not an error: the index
// is -1 and the status 1.
VK_API(int32_t) V_OcrPage_HitTestZone(VKOCRPAGE page, int32_t x, int32_t y, int32_t* index) {
  if (!page || !index) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  *index = -1;
  OcrZoneCollection* zones = page->Zones();
  for (size_t i = 0; i < zones->Size(); ++i) {
    const OcrRect& b = zones->Entry(static_cast<int32_t>(i))->zone.Bounds;
    // All four edges count as inside. If one zone ends at x 10 and the next starts there, a point
    // at x 10 fits both and the earlier one is taken.
    if (b.left <= x && x <= b.right && b.top <= y && y <= b.bottom) {
      *index = static_cast<int32_t>(i);
      break;
    }
  }
  return 1;
}

// The pointer is treated as an OcrZoneWordsData record, so data of any other type must not be
// passed.
VK_API(int32_t) V_OcrPage_SetZoneCustomData(VKOCRPAGE page, int32_t index, void* data) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  // Entry is reached with a checked index, from 0 to one below the zone count.
  if (index < 0 || static_cast<size_t>(index) >= page->Zones()->Size()) return VK_ERR_INVALID_PARAMETER;
  return OcrZoneCollection::SetWordsRecord(page->Zones()->Entry(index), static_cast<OcrZoneWordsData*>(data));
}

// Hands out the zone's words pointer itself and not a copy, so the caller sees the same record the
// zone refers to.
VK_API(int32_t) V_OcrPage_GetZoneCustomData(VKOCRPAGE page, int32_t index, void** data) {
  if (!page || !data) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  if (index < 0 || static_cast<size_t>(index) >= page->Zones()->Size()) return VK_ERR_INVALID_PARAMETER;
  *data = page->Zones()->Entry(index)->words;
  return 1;
}
